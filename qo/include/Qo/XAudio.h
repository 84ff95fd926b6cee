#pragma once

// The engine's software mixer: up to 96 source voices, each a sound held in memory (8- or
// 16-bit PCM, Microsoft ADPCM or Ogg Vorbis, mono or stereo, any rate up to
// maxSoundSampleRate), resampled to 44,100 Hz by linear interpolation in fixed point,
// scaled by its volume and summed with saturation into 16-bit stereo that an audio output
// pulls. Voices are driven from the main thread; the output's thread mixes; one recursive
// mutex guards the voice table and every voice field the mixing reads.

#include "Qo/Log.h"
#include "Qo/OggVorbis.h"
#include "Qo/SimpleWav.h"
#include "Qo/Thread.h"
#include "Qo/Time.h"

namespace Qo {

// Where the mixed 44,100 Hz 16-bit interleaved stereo goes.
class AudioOutput {
public:
    virtual ~AudioOutput() {}
    virtual void start() = 0;
    virtual void stop() = 0;
    // True once the device went away while the output ran.
    virtual bool hasLostDevice() { return false; }
    // Mixes `frames` frames into out (what a device callback does).
    void pull(short* out, int frames);
};

// Plays nothing: tests and benchmarks pull it, a machine without a sound device runs on it.
class NullAudioOutput : public AudioOutput {
public:
    bool running = false;
    void start() override { running = true; }
    void stop() override { running = false; }
};

// The SDL2 device: 44,100 Hz, native-endian signed 16-bit, 2 channels, 256-frame buffers,
// no changes allowed (SDL converts when the device differs). Its callback thread pulls.
class SdlAudioOutput : public AudioOutput {
public:
    static constexpr int bufferFrames = 256;
    unsigned deviceId = 0;
    int frequency = 0; // what the device was opened with
    int format = 0;
    int channels = 0;

    ~SdlAudioOutput() override;
    // Opens the device paused; false (with the reason in `error`) when there is none.
    bool open(const char*& error);
    void start() override;
    void stop() override;
    bool hasLostDevice() override;

private:
    bool m_started = false;
    bool m_subsystem = false;
};

namespace Xbox360_ {

class SourceVoice {
public:
    enum : int {
        Format_None = 0,
        Format_Pcm8 = 1,
        Format_Pcm16 = 2,
        Format_MsAdpcm = 3,
        Format_OggVorbis = 4
    };

    int format = Format_None;
    bool stereo = false;
    int sampleRate = 0;
    bool playing = false;
    bool paused = false;
    const unsigned char* data = nullptr; // owned by the wave; null once ended or destroyed
    int dataSize = 0;
    int position = 0; // source frame under the read head
    int frameCount = 0;
    int fraction = 0;   // 1/4096 frames past position
    int volume = 1024;  // 1/1024 steps
    int loopStart = -1; // -1: no loop
    bool loop = false;
    float frequencyRatio = 1.0f;
    MsAdpcmDecoder adpcmDecoder;
    OggVorbisDecoder oggDecoder; // opened by the mixer on first use
    int oggPosition = 0;         // stream frame the decoder stands at
    int oggRemembered = 0;       // how many of lastFrames end at oggPosition
    short lastFrames[4] = {};    // the two frames before oggPosition, stereo

    SourceVoice() {}
    // Leaves the table, so that the mixer never reaches a voice that is gone.
    ~SourceVoice();
    SourceVoice(const SourceVoice&) = delete;
    SourceVoice& operator=(const SourceVoice&) = delete;

    void initialize(const SimpleWav& wav);
    void initialize(const OggVorbis& ogg);
    // Arm the voice and put it in the table (keeping its slot when it has one). False when
    // every slot is taken.
    bool submit(const SimpleWav& wav, bool loop);
    bool submit(const OggVorbis& ogg, bool loop);
    void start();
    void pause();
    void resume();
    void stop();
    bool isPlaying();
    bool isReusable();
    void setVolume(float v);
    void destroy();

private:
    bool enterTable();
};

class XAudio {
public:
    static constexpr int maxSourceVoices = 96;
    static constexpr int maxChunkFrames = 512;
    static constexpr int decodeBufferFrames = 2049;
    static constexpr int outputRate = 44100;
    // Interruption types.
    enum : int { Interruption_Ended = 0, Interruption_Began = 1 };

    static SourceVoice* sourceVoices[maxSourceVoices];
    static Mutex mutex;
    static AudioOutput* output;
    static short tmpChannelBuffer[decodeBufferFrames * 2];
    static int tmpMixBuffer[maxChunkFrames * 2];

    // Waits before the output starts and before it restarts after an interruption: none
    // on Linux (a mobile audio session needed 2 s each). Tests replace the sleep.
    static BigTime startDelay;
    static BigTime interruptionEndDelay;
    static void (*sleepFunction)(BigTime);

    // Starts the given output, or (none given) the SDL2 device; without a device one log
    // line says so and the mixer runs on a null output, silent. The player is told on
    // standard error ("no audio device: playing without sound") the first time only.
    static void initialize_simple(AudioOutput* given = nullptr);
    // The player was told that there is no device (tests put it back).
    static bool noDeviceSaid;
    // Stops and deletes the output (it is owned once started), so that no callback runs
    // when sound data go.
    static void shutdown();
    // Began: the output stops. Ended: after interruptionEndDelay it starts again. Voices
    // keep their places.
    static void handleInterruption(int type);
    // Polled from the main thread: a device that went away counts as an interruption that
    // began (logged once; the device is not reopened).
    static void checkOutput();

    // The output callback: frames of interleaved stereo, mixed in chunks of 512.
    static void renderMix(short* out, int frames);
    // One chunk of n <= 512 frames.
    static void mixChannels(short* out, int n, short* decodeBuffer, int* accumulators);

private:
    static bool s_deviceLost;
};

} // namespace Xbox360_
} // namespace Qo
