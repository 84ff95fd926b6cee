#pragma once

// The physics scene's seam to the sound manager: it plays a sound and hands back a counted
// voice record, which the scene holds, steers (target volume, fade rate, pitch) and stops.

#include "Qo/Math.h"

#include <cstdint>

namespace Physics {

class SoundVoice {
public:
    int32_t referenceCount = 0; // the holders count themselves in and out
    int32_t sound = -1;
    float targetVolume = 0;
    float volumeRate = 0; // per second, toward the target
    float pitch = 1;
    uint8_t stopped = 0;      // set by a holder that stops the voice
    uint8_t stopAtTarget = 0; // the voice stops once the target volume is reached

    virtual ~SoundVoice() {}
    virtual bool isPlaying() const = 0;
    virtual void stop() = 0;
};

class SoundPlayer {
public:
    // Voice type of the effect sounds the scene plays.
    static constexpr int effectVoiceType = 1;

    virtual ~SoundPlayer() {}
    // Null when the sound is not loaded or no voice is free.
    virtual SoundVoice* play(int32_t sound, float volume, int voiceType, bool flag,
                             const Qo::Point3_float& position) = 0;
};

// One counted hold on a voice.
class VoiceHandle {
public:
    VoiceHandle() {}
    ~VoiceHandle() { release(); }
    VoiceHandle(const VoiceHandle&) = delete;
    VoiceHandle& operator=(const VoiceHandle&) = delete;

    SoundVoice* get() const { return voice; }
    explicit operator bool() const { return voice != nullptr; }
    SoundVoice* operator->() const { return voice; }
    void hold(SoundVoice* v) {
        release();
        voice = v;
        if (voice)
            ++voice->referenceCount;
    }
    void release() {
        if (voice)
            --voice->referenceCount;
        voice = nullptr;
    }
    // Stops the voice, marks it stopped and lets it go.
    void stopAndRelease() {
        if (voice) {
            voice->stop();
            voice->stopped = 1;
        }
        release();
    }

private:
    SoundVoice* voice = nullptr;
};

} // namespace Physics
