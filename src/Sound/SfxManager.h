#pragma once

// The game's one sound manager. It keeps the table of loaded sounds (waves, addressed by an
// Sfx index) and a fixed table of voices, each owning one source voice of the mixer. Voices
// are classified by type (effects, physical effects, music), take the user's volume of their
// type, fade once per frame, and are paused, resumed and killed by type. Every sound of the
// game is registered and played through the global sfxManager; the shell's sound seam, the
// profile's volume seam and the physics scene's sound player all reach it.
//
// The voice table is shared between the main thread and split-screen tables: claiming a
// voice, a handle's stop and fade, reference counting and the per-frame processing run under
// one recursive manager lock (the mixer's own mutex guards the source voices below it).

#include "App/ShellSeams.h"
#include "App/UserProfileSeams.h"
#include "Physics/Sound.h"
#include "Qo/Array.h"
#include "Qo/Loadable.h"
#include "Qo/OggVorbis.h"
#include "Qo/PageArray.h"
#include "Qo/SimpleWav.h"
#include "Qo/String.h"
#include "Qo/Thread.h"
#include "Qo/XAudio.h"

#include <cstdint>

namespace Qo {
class FileSystem;
class AudioOutput;
} // namespace Qo

// Index of a wave slot; -1 for no sound.
typedef int32_t Sfx;

// 0: a GUI sound ("gui_sfx.qop|", survives cleanupNonGui); 1: a game sound ("sfx.qop|").
typedef int SfxStyle;
enum : int { SfxStyle_Gui = 0, SfxStyle_Game = 1 };

class SfxManager;

class SfxInstance;

class SfxManager : public Seams::Sound, public ProfileSeams::Sound, public Physics::SoundPlayer {
public:
    // 0 effects, 1 physical effects, 2 music; a node of type 3 is free.
    typedef int SourceVoiceType;
    enum : int { Type_Sfx = 0, Type_PhysicalSfx = 1, Type_Music = 2, Type_Free = 3 };

    // A sound whose 16-bit PCM takes at most this many bytes (5.9 s of stereo at 44,100 Hz) is
    // decoded once when it loads and played from memory; a longer one (music) is decoded
    // while it plays.
    static constexpr int decodeAtLoadBytes = 1 << 20;
    // The decoded sounds together take at most this many bytes; a sound that would pass it
    // is decoded while it plays.
    static constexpr long long decodedBudgetBytes = 24ll << 20;

    struct WaveNode;
    // The loadables of a wave slot: once a sound has loaded, its manager decodes it when it
    // is short (Ogg Vorbis, Microsoft ADPCM); destroying one frees that copy as well.
    class WaveWav : public Qo::LoadableSimpleWav {
    public:
        SfxManager* manager = nullptr;
        WaveNode* node = nullptr;
        bool loadableLoad(const Qo::PureString& path, Qo::InputStream& stream,
                          Qo::LoadEvents* events) override;
        void loadableDestroy() override;
    };
    class WaveOgg : public Qo::LoadableOggVorbis {
    public:
        SfxManager* manager = nullptr;
        WaveNode* node = nullptr;
        bool loadableLoad(const Qo::PureString& path, Qo::InputStream& stream,
                          Qo::LoadEvents* events) override;
        void loadableDestroy() override;
    };

    struct WaveNode {
        Qo::String path; // empty: a free slot
        WaveWav wav;
        WaveOgg ogg;
        Qo::SimpleWav pcm; // the sound decoded at load, when it is short
        SfxStyle style = SfxStyle_Game;
    };

    // One voice. The physics scene's voice record is this node: the reference count, the
    // wave (sound), the fade target and rate, the stopped-by-owner and stop-at-target flags
    // are the record's fields; a pitch the scene sets is kept and not used.
    class SourceVoiceNode : public Physics::SoundVoice {
    public:
        int32_t voiceType = Type_Free;
        float volume = 0;
        uint8_t pausedByType = 0;
        Qo::Xbox360_::SourceVoice sourceVoice;

        bool isPlaying() const override;
        // Stops the source voice and marks the node stopped by its owner.
        void stop() override;
    };

    static constexpr int styleCount = 2;

    SfxManager();
    ~SfxManager() override;
    SfxManager(const SfxManager&) = delete;
    SfxManager& operator=(const SfxManager&) = delete;

    // Reserves at the end of the voice array: the last musicReserve voices only music takes,
    // the guiReserve before them only GUI sounds. Starts the given output (none: the
    // program's device). Calling it again frees the voices first.
    void initialize(int voiceCount, int musicReserve, int guiReserve, Qo::AudioOutput* output);
    // Stops every voice, frees the voices and the waves; the output stays.
    void shutdown();

    void addSearchPath(const Qo::PureString& path) override;
    void removeSearchPath(const Qo::PureString& path);
    // Registers a sound for the next load pass of the load repository; def when the name
    // resolves to no file.
    Sfx addWave(const Qo::PureString& name, SfxStyle style, Sfx def);
    // Loads a sound at once from the file system; -1 when it cannot be found or opened.
    Sfx loadWave(const Qo::PureString& name, Qo::FileSystem& fileSystem, SfxStyle style);
    void destroyWave(Sfx sfx);
    void cleanupNonGui();
    // The resolved path of a wave; empty for an unknown or free slot.
    Qo::PureString wavePath(Sfx sfx) const;
    // Nothing is allocated.
    SfxInstance play(Sfx sfx, float volume, SourceVoiceType type, bool gui);
    // The position and the channel volumes do not change the output. (The positioned play
    // that hands back a counted handle is playAt: play with a position is the physics
    // scene's.)
    SfxInstance playAt(Sfx sfx, float volume, SourceVoiceType type, bool gui,
                       const Qo::Point3_float& position);
    SfxInstance play(Sfx sfx, float volume, SourceVoiceType type, bool gui, const float (&channels)[8]);
    SfxInstance playMusic(Sfx sfx);
    void pauseAllByType(SourceVoiceType type);
    void resumeAllByType(SourceVoiceType type);
    void killAllByType(int type) override;
    void freeNonGuiSounds() override { cleanupNonGui(); }
    void setVolume(int type, float volume) override;
    float volume(int type) const override;
    void setVudavivPitch(float pitch) { m_pinballPitch = pitch; }
    float getVudavivPitch() const { return m_pinballPitch; }
    void process(float dt) override;

    // Music level: moves toward its target by rate per second.
    void setMusicLevelTarget(float target) { m_musicLevelTarget = target; }
    void setMusicLevelRate(float rate) { m_musicLevelRate = rate; }
    float getMusicLevel() const { return m_musicLevel; }
    bool isDisabled() const { return m_disabled; }
    void setDisabled(bool disabled) { m_disabled = disabled; }
    bool isMusicMuted() const { return m_musicMuted; }
    void setMusicMuted(bool muted) { m_musicMuted = muted; }
    // Where addWave registers its loadables; null: the game flow's repository.
    void setLoadRepository(Qo::LoadRepository* repository) { m_loadRepository = repository; }
    // The sizes that decide decoding at load (decodeAtLoadBytes and decodedBudgetBytes unless
    // set); sounds loaded before keep what they have.
    void setDecodeLimits(int perSound, long long total) {
        m_decodeAtLoadBytes = perSound;
        m_decodedBudgetBytes = total;
    }
    // Bytes of the sounds decoded at load that are held now.
    long long decodedBytes() const { return __atomic_load_n(&m_decodedBytes, __ATOMIC_RELAXED); }

    // ---- inspection (the operator menu, the table flow, tests) ----
    int getVoiceCount() const { return m_voices.count; }
    SourceVoiceNode& getVoice(int index) { return m_voices[index]; }
    int getWaveCount() const { return m_waves.getCount(); }
    const WaveNode& getWave(Sfx sfx) const { return m_waves[sfx]; }
    // The gain sent to the mixer for a node.
    float gainOf(const SourceVoiceNode& node) const;

    // ---- the shell's seam ----
    void initialize(int voices, int musicReserve, int guiReserve) override {
        initialize(voices, musicReserve, guiReserve, nullptr);
    }
    void setMusicFactor(float target, float rate) override {
        setMusicLevelTarget(target);
        setMusicLevelRate(rate);
    }
    int loadWave(const Qo::PureString& name) override;
    float musicVolume() override { return m_volumes[Type_Music]; }
    void setPinballPitch(float pitch) override { setVudavivPitch(pitch); }
    void setMusicVolume(float v) override { setVolume(Type_Music, v); }
    void unmuteMusic() override;
    // The slot whose path equals it, -1 when none.
    int findWave(const Qo::PureString& path) override;
    Qo::String waveName(int sfx) override { return Qo::String(wavePath(sfx)); }

    // ---- the physics scene's player: the claim's reference goes to the scene's holder ----
    Physics::SoundVoice* play(int32_t sound, float volume, int voiceType, bool flag,
                              const Qo::Point3_float& position) override;

    // The manager lock (recursive).
    static Qo::Mutex mutex;

private:
    friend class SfxInstance;

    // Decodes a short sound that has just loaded into its node's PCM, within the budget; may
    // run on a loader thread.
    void decodeAtLoad(WaveNode& node);
    void freeDecoded(WaveNode& node);
    void freeWave(WaveNode& node);
    bool resolve(const Qo::PureString& name, SfxStyle style, Qo::String& path, bool& ogg) const;
    int takeSlot(const Qo::PureString& path, SfxStyle style);
    int getFreeSourceVoiceIndex(int first, int end);
    bool submit(SourceVoiceNode& node, Sfx sfx, bool loop);
    void applyGain(SourceVoiceNode& node);
    void freeNode(SourceVoiceNode& node);
    int typedRangeEnd() const;

    Qo::PageArray<WaveNode, 6> m_waves;
    Qo::Array<SourceVoiceNode> m_voices;
    int m_musicReserve = 0;
    int m_guiReserve = 0;
    Qo::DynamicArray<Qo::String> m_searchPaths;
    float m_volumes[3] = {1, 1, 1};
    float m_musicLevel = 1;
    float m_musicLevelRate = 0;
    float m_musicLevelTarget = 1;
    float m_pinballPitch = 1;
    bool m_disabled = true;
    bool m_musicMuted = false;
    Qo::LoadRepository* m_loadRepository = nullptr;
    int m_decodeAtLoadBytes = decodeAtLoadBytes;
    long long m_decodedBudgetBytes = decodedBudgetBytes;
    long long m_decodedBytes = 0; // changed atomically: loader threads decode
};

// A counted handle of a playing voice; null when nothing plays.
class SfxInstance {
public:
    SfxInstance() {}
    SfxInstance(const SfxInstance& other);
    SfxInstance& operator=(const SfxInstance& other);
    SfxInstance(SfxInstance&& other) noexcept : m_node(other.m_node) { other.m_node = nullptr; }
    SfxInstance& operator=(SfxInstance&& other) noexcept;
    ~SfxInstance() { reset(); }

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    SfxManager::SourceVoiceNode* get() const { return m_node; }
    bool isPlaying() const;
    // Stops the voice and marks it stopped by its owner; the handle stays.
    void stop();
    void fade(float target, float rate, bool stopAtTarget);
    Sfx wave() const;
    // Drops the reference.
    void reset();

private:
    friend class SfxManager;
    // Takes over the claim's reference.
    explicit SfxInstance(SfxManager::SourceVoiceNode* node) : m_node(node) {}
    SfxManager::SourceVoiceNode* m_node = nullptr;
};

extern SfxManager sfxManager;
