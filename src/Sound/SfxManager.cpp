/*
 * Plays sounds through a fixed pool of voices. A name is resolved to a file, whose data live in a
 * wave slot; the slot's index is the Sfx number that callers keep. Loading may also decode a wave
 * to PCM within a byte budget. Playing claims an idle voice, submits the wave's data, sets the
 * gain and returns a counted handle. Voices can be claimed only after initialize, and process must
 * run regularly to move fades and give finished voices back. One mutex guards voices and handle
 * counts.
 */
#include "Sound/SfxManager.h"

#include "App/GameFlow.h"
#include "App/UserProfile.h"
#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"

SfxManager sfxManager;
// The lock has to be recursive: initialize calls shutdown and playMusic calls pauseAllByType while
// holding it, and both take it again.
Qo::Mutex SfxManager::mutex(true);

namespace {

struct Extension {
    const char* text;
    int length;
    bool ogg;
};
// Tried in this order for every prefix.
const Extension extensions[] = {{".ogg", 4, true}, {".wav", 4, false}, {".xma.wav", 8, false}};
// Index 0 serves the GUI style and index 1 the others, as resolve picks them. The number is the
// prefix's length, with the "|" included.
const Qo::PureString stylePrefixes[SfxManager::styleCount] = {Qo::PureString("gui_sfx.qop|", 12),
                                                              Qo::PureString("sfx.qop|", 8)};

// Moves value toward target by step; true when it arrived (or passed, and was set to it).
bool approach(float& value, float target, float step) {
    // Clamping keeps the value from swinging around the target: 0.9 moved toward 1.0 by 0.25
    // passes it and ends at exactly 1.0. A step of 0 reports arrival only when the value is
    // already there.
    if (value < target) {
        value += step;
        if (value >= target) {
            value = target;
            return true;
        }
        return false;
    }
    if (value > target) {
        value -= step;
        if (value <= target) {
            value = target;
            return true;
        }
        return false;
    }
    return true;
}

// False until a load has delivered something, which lets submit turn down a wave that is
// registered but not yet loaded.
bool hasData(const SfxManager::WaveNode& wave) {
    return wave.pcm.data != nullptr || wave.wav.data != nullptr || wave.ogg.data != nullptr;
}

} // namespace

// ---- voice node --------------------------------------------------------------------------------

bool SfxManager::SourceVoiceNode::isPlaying() const {
    return const_cast<Qo::Xbox360_::SourceVoice&>(sourceVoice).isPlaying();
}

void SfxManager::SourceVoiceNode::stop() {
    Qo::MutexLock lock(SfxManager::mutex);
    sourceVoice.stop();
    // The mark keeps resumeAllByType from restarting a voice that was stopped while it was paused.
    stopped = 1;
}

// ---- handle ------------------------------------------------------------------------------------

SfxInstance::SfxInstance(const SfxInstance& other) {
    Qo::MutexLock lock(SfxManager::mutex);
    m_node = other.m_node;
    if (m_node)
        ++m_node->referenceCount;
}

SfxInstance& SfxInstance::operator=(const SfxInstance& other) {
    if (this == &other)
        return *this;
    Qo::MutexLock lock(SfxManager::mutex);
    // The new reference is taken before the old one is dropped, so a node shared by both handles
    // goes from 2 to 3 and back without passing through a lower count.
    if (other.m_node)
        ++other.m_node->referenceCount;
    if (m_node)
        --m_node->referenceCount;
    m_node = other.m_node;
    return *this;
}

SfxInstance& SfxInstance::operator=(SfxInstance&& other) noexcept {
    if (this != &other) {
        reset();
        // The reference moves over with the pointer, so the count stays as it is.
        m_node = other.m_node;
        other.m_node = nullptr;
    }
    return *this;
}

// Letting go does not stop the sound. It plays on, and process frees the voice once it has
// finished and no handle counts on it.
void SfxInstance::reset() {
    if (!m_node)
        return;
    Qo::MutexLock lock(SfxManager::mutex);
    --m_node->referenceCount;
    m_node = nullptr;
}

bool SfxInstance::isPlaying() const {
    return m_node && m_node->isPlaying();
}

void SfxInstance::stop() {
    if (m_node)
        m_node->stop();
}

// Only sets the goal; process does the moving, by rate times its dt. From volume 1 to 0 at rate
// 0.5 the fade takes 2 units of dt. With stopAtTarget, a voice already at the target stops at the
// next process that finds it playing.
void SfxInstance::fade(float target, float rate, bool stopAtTarget) {
    if (!m_node)
        return;
    Qo::MutexLock lock(SfxManager::mutex);
    m_node->targetVolume = target;
    m_node->volumeRate = rate;
    m_node->stopAtTarget = stopAtTarget ? 1 : 0;
}

Sfx SfxInstance::wave() const {
    return m_node ? m_node->sound : -1;
}

// ---- decoding at load --------------------------------------------------------------------------

bool SfxManager::WaveWav::loadableLoad(const Qo::PureString& path, Qo::InputStream& stream,
                                       Qo::LoadEvents* events) {
    if (!LoadableSimpleWav::loadableLoad(path, stream, events))
        return false;
    // Both pointers are set by takeSlot, so a wave outside a manager's slot loads without being
    // decoded.
    if (manager && node)
        manager->decodeAtLoad(*node);
    return true;
}

void SfxManager::WaveWav::loadableDestroy() {
    // The decoded copy goes together with its source, which also returns its bytes to the budget.
    if (manager && node)
        manager->freeDecoded(*node);
    LoadableSimpleWav::loadableDestroy();
}

bool SfxManager::WaveOgg::loadableLoad(const Qo::PureString& path, Qo::InputStream& stream,
                                       Qo::LoadEvents* events) {
    if (!LoadableOggVorbis::loadableLoad(path, stream, events))
        return false;
    if (manager && node)
        manager->decodeAtLoad(*node);
    return true;
}

void SfxManager::WaveOgg::loadableDestroy() {
    if (manager && node)
        manager->freeDecoded(*node);
    LoadableOggVorbis::loadableDestroy();
}

void SfxManager::decodeAtLoad(WaveNode& node) {
    // A reload first gives up the earlier copy, or its bytes would be counted twice.
    freeDecoded(node);
    int channels = 0;
    long long frames = 0;
    // Ogg Vorbis is decoded in any case, WAV only when it is stored in blocks of samples.
    if (node.ogg.data) {
        channels = node.ogg.channels;
        frames = node.ogg.frameCount;
    } else if (node.wav.data && node.wav.samplesPerBlock) {
        channels = node.wav.stereo ? 2 : 1;
        frames = node.wav.frameCount;
    } else {
        return; // PCM already
    }
    // Two bytes per 16-bit sample: 44100 stereo frames make 176400 bytes.
    const long long bytes = frames * channels * 2;
    // A wave too large for the limit keeps its stored form, and submit plays it from there.
    if (bytes > m_decodeAtLoadBytes)
        return;
    // The budget is taken before decoding, so that two loader threads cannot both pass it.
    long long held = __atomic_load_n(&m_decodedBytes, __ATOMIC_RELAXED);
    // A failed exchange writes the current total into held, so the budget is tested afresh each
    // round. With a budget of 1000 and 900 held, 100 more bytes pass and 101 do not. Relaxed order
    // is enough because the total guards no other data.
    do {
        if (held + bytes > m_decodedBudgetBytes)
            return;
    } while (!__atomic_compare_exchange_n(&m_decodedBytes, &held, held + bytes, true, __ATOMIC_RELAXED,
                                          __ATOMIC_RELAXED));
    const bool decoded =
        node.ogg.data ? Qo::decodeToPcm16(node.ogg, node.pcm) : Qo::decodeToPcm16(node.wav, node.pcm);
    if (!decoded)
        __atomic_sub_fetch(&m_decodedBytes, bytes, __ATOMIC_RELAXED); // it plays as it is
}

void SfxManager::freeDecoded(WaveNode& node) {
    // Makes a repeated call harmless, so freeWave and the loaders' own destroy methods may both
    // come here.
    if (!node.pcm.data)
        return;
    // The size must equal what decodeAtLoad reserved for this wave, or the total would drift from
    // the memory really held.
    __atomic_sub_fetch(&m_decodedBytes, (long long)node.pcm.dataSize, __ATOMIC_RELAXED);
    node.pcm.destroy();
}

void SfxManager::freeWave(WaveNode& node) {
    freeDecoded(node);
    node.wav.destroy();
    node.ogg.destroy();
}

// ---- manager -----------------------------------------------------------------------------------

SfxManager::SfxManager() {}

SfxManager::~SfxManager() {
    shutdown();
}

void SfxManager::initialize(int voiceCount, int musicReserve, int guiReserve, Qo::AudioOutput* output) {
    Qo::MutexLock lock(mutex);
    // Clearing the old state first lets initialize be called again with other counts.
    shutdown();
    m_musicReserve = musicReserve;
    m_guiReserve = guiReserve;
    m_disabled = false;
    Qo::Xbox360_::XAudio::initialize_simple(output);
    m_voices.allocate(voiceCount > 0 ? voiceCount : 0);
    for (SourceVoiceNode& node : m_voices) {
        node.voiceType = Type_Free;
        node.referenceCount = 0;
        node.volume = 0;
        node.targetVolume = 0;
        node.volumeRate = 0;
        node.stopped = 1;
        node.pausedByType = 0;
        node.stopAtTarget = 0;
    }
    for (float& v : m_volumes)
        v = 1.0f;
    m_musicLevel = 1.0f;
    m_musicLevelTarget = 1.0f;
    m_musicLevelRate = 0.0f;
    m_pinballPitch = 1.0f;
    // The order has to follow the voice type numbers, because the index is passed to setVolume as
    // the type.
    const float profile[3] = {userProfile.sfxVolume(), userProfile.physicalSfxVolume(),
                              userProfile.musicVolume()};
    for (int type = 0; type < 3; ++type)
        if (profile[type] != 1.0f)
            setVolume(type, profile[type]);
}

void SfxManager::shutdown() {
    Qo::MutexLock lock(mutex);
    // Voices go before the waves, since a running voice may still be reading a wave's samples.
    // Handles point into m_voices, so they have to be dropped before this runs.
    for (SourceVoiceNode& node : m_voices) {
        node.sourceVoice.stop();
        node.sourceVoice.destroy();
    }
    m_voices.free();
    for (int i = 0; i < m_waves.getCount(); ++i)
        freeDecoded(m_waves[i]);
    m_waves.destroy();
}

// The pool is split by index: typed voices first, then the GUI reserve, then the music reserve.
// With 32 voices, 4 for music and 8 for the GUI, typed sounds get 0 to 19, the GUI 20 to 27 and
// music 28 to 31. Reserves larger than the pool leave no typed voices.
int SfxManager::typedRangeEnd() const {
    const int end = m_voices.count - m_musicReserve - m_guiReserve;
    return end < 0 ? 0 : end;
}

// Paths are tried in the order they were added. resolve puts the name directly behind the path, so
// a path must bring its own separator at the end.
void SfxManager::addSearchPath(const Qo::PureString& path) {
    for (const Qo::String& existing : m_searchPaths)
        if (existing == path)
            return;
    m_searchPaths.add(Qo::String(path));
}

void SfxManager::removeSearchPath(const Qo::PureString& path) {
    for (int i = 0; i < m_searchPaths.count; ++i)
        if (m_searchPaths[i] == path) {
            // One removal is enough, because addSearchPath refuses duplicates.
            m_searchPaths.removeAt(i);
            return;
        }
}

bool SfxManager::resolve(const Qo::PureString& name, SfxStyle style, Qo::String& path, bool& ogg) const {
    // Endings are cut in this order so that "boom.xma.wav" becomes "boom"; the loop then puts each
    // known ending back on.
    Qo::PureString stem = name;
    if (stem.endsWith(Qo::PureString(".wav", 4)))
        stem = stem.subString(0, stem.getLength() - 4);
    if (stem.endsWith(Qo::PureString(".xma", 4)))
        stem = stem.subString(0, stem.getLength() - 4);
    // Tries the bare name first, then the search paths, then the style's package. For "boom" that
    // is "boom.ogg", "boom.wav", "boom.xma.wav" and, at the very end, "sfx.qop|boom.xma.wav". A
    // loose file therefore wins over a packed one. On failure path and ogg stay untouched.
    const int prefixCount = 1 + m_searchPaths.count + 1;
    for (int p = 0; p < prefixCount; ++p) {
        Qo::PureString prefix;
        if (p > 0 && p <= m_searchPaths.count)
            prefix = m_searchPaths[p - 1];
        else if (p == prefixCount - 1)
            prefix = stylePrefixes[style == SfxStyle_Gui ? 0 : 1];
        for (const Extension& e : extensions) {
            Qo::String candidate(prefix);
            candidate += stem;
            candidate += Qo::PureString(e.text, e.length);
            if (Qo::fileSystem->exists(candidate)) {
                path = static_cast<Qo::String&&>(candidate);
                ogg = e.ogg;
                return true;
            }
        }
    }
    return false;
}

int SfxManager::findWave(const Qo::PureString& path) {
    // An empty path marks a free slot, so it must not match one.
    if (path.isEmpty())
        return -1;
    for (int i = 0; i < m_waves.getCount(); ++i)
        if (m_waves[i].path == path)
            return i;
    return -1;
}

Qo::PureString SfxManager::wavePath(Sfx sfx) const {
    if (sfx < 0 || sfx >= m_waves.getCount())
        return Qo::PureString("", 0);
    return m_waves[sfx].path;
}

// Takes the first free slot before growing the list. Slots are not shifted, because callers hold
// their indices as Sfx numbers.
int SfxManager::takeSlot(const Qo::PureString& path, SfxStyle style) {
    int index = -1;
    for (int i = 0; i < m_waves.getCount(); ++i)
        if (m_waves[i].path.isEmpty()) {
            index = i;
            break;
        }
    if (index < 0)
        index = m_waves.addI();
    WaveNode& node = m_waves[index];
    node.path = path;
    node.style = style;
    // loadableLoad needs these links to decode, so they are set before any load starts. The node's
    // address is kept, so m_waves must not move its elements as it grows.
    node.wav.manager = node.ogg.manager = this;
    node.wav.node = node.ogg.node = &node;
    return index;
}

// Returns the number as soon as the wave is handed to the load repository. Until its data are
// there, play answers with an empty handle. def comes back only when no file is found; a wave
// already registered keeps its first style.
Sfx SfxManager::addWave(const Qo::PureString& name, SfxStyle style, Sfx def) {
    Qo::String path;
    bool ogg = false;
    if (!resolve(name, style, path, ogg))
        return def;
    const int existing = findWave(path);
    if (existing >= 0)
        return existing;
    Qo::MutexLock lock(mutex);
    const int index = takeSlot(path, style);
    WaveNode& node = m_waves[index];
    Qo::LoadRepository& repository = m_loadRepository ? *m_loadRepository : gameFlow.loadRepository;
    if (ogg)
        repository.add(node.path, node.ogg);
    else
        repository.add(node.path, node.wav);
    return index;
}

// A name found nowhere answers -1 at once (rather than opening a last candidate and reading a
// WAV name as Ogg Vorbis).
Sfx SfxManager::loadWave(const Qo::PureString& name, Qo::FileSystem& fs, SfxStyle style) {
    Qo::String path;
    bool ogg = false;
    if (!resolve(name, style, path, ogg))
        return -1;
    const int existing = findWave(path);
    if (existing >= 0)
        return existing;
    Qo::InputStream* stream = fs.eopen(path);
    if (!stream)
        return -1;
    Qo::MutexLock lock(mutex);
    const int index = takeSlot(path, style);
    WaveNode& node = m_waves[index];
    bool loaded;
    if (ogg) {
        node.ogg.setName(node.path);
        loaded = node.ogg.loadableLoad(node.path, *stream, nullptr);
    } else {
        node.wav.setName(node.path);
        loaded = node.wav.loadableLoad(node.path, *stream, nullptr);
    }
    // The stream's state has to be read before it is closed. A load that reports success on a
    // failed stream counts as failed.
    loaded = loaded && !stream->hasFailed();
    fs.close(*stream);
    if (!loaded) {
        // Nothing half-loaded stays registered.
        freeWave(node);
        // The empty path returns the slot to takeSlot.
        node.path = Qo::PureString("", 0);
        return -1;
    }
    return index;
}

int SfxManager::loadWave(const Qo::PureString& name) {
    return loadWave(name, *Qo::fileSystem, SfxStyle_Gui);
}

// Stops the sound's voices before freeing the samples they read. Handle counts stay, so a voice
// still held is not reused until its handles let go. The number may later be given to another
// sound.
void SfxManager::destroyWave(Sfx sfx) {
    if (sfx < 0 || sfx >= m_waves.getCount())
        return;
    Qo::MutexLock lock(mutex);
    for (SourceVoiceNode& node : m_voices)
        if (node.sound == sfx && node.voiceType != Type_Free) {
            node.sourceVoice.stop();
            node.sourceVoice.destroy();
            node.pausedByType = 0;
            node.voiceType = Type_Free;
        }
    WaveNode& wave = m_waves[sfx];
    wave.path = Qo::PureString("", 0);
    freeWave(wave);
}

void SfxManager::cleanupNonGui() {
    Qo::MutexLock lock(mutex);
    for (int i = 0; i < m_waves.getCount(); ++i) {
        WaveNode& wave = m_waves[i];
        if (wave.path.isEmpty() || wave.style == SfxStyle_Gui)
            continue;
        bool used = false;
        // A wave is kept while a voice is busy with it or a handle still refers to such a voice.
        for (SourceVoiceNode& node : m_voices)
            if (node.sound == i && (!node.sourceVoice.isReusable() || node.referenceCount > 0)) {
                used = true;
                break;
            }
        if (used)
            continue;
        wave.path = Qo::PureString("", 0);
        freeWave(wave);
    }
}

// Searches [first, end) and returns -1 when no voice is idle. Callers hold the mutex.
int SfxManager::getFreeSourceVoiceIndex(int first, int end) {
    if (m_disabled || first >= end)
        return -1;
    for (int i = first; i < end; ++i) {
        SourceVoiceNode& node = m_voices[i];
        // A finished voice is not enough: a handle could still control it, or a pause mark could
        // still await resumeAllByType.
        if (node.sourceVoice.isReusable() && node.referenceCount == 0 && !node.pausedByType) {
            // The count of 1 claims the voice while the caller sets it up; freeNode takes the
            // claim back when submit fails.
            node.referenceCount = 1;
            node.sourceVoice.destroy();
            return i;
        }
    }
    return -1;
}

// Multiplies the voice's own volume by its type's volume and a fixed half; music also follows
// m_musicLevel. A music voice at 1.0, type volume 0.8 and level 0.5 gives 0.2. A free voice is
// silent.
float SfxManager::gainOf(const SourceVoiceNode& node) const {
    if (node.voiceType == Type_Music)
        return node.volume * m_volumes[Type_Music] * m_musicLevel * 0.5f;
    if (node.voiceType == Type_Sfx || node.voiceType == Type_PhysicalSfx)
        return node.volume * m_volumes[node.voiceType] * 0.5f;
    return 0.0f;
}

void SfxManager::applyGain(SourceVoiceNode& node) {
    node.sourceVoice.setVolume(gainOf(node));
}

void SfxManager::freeNode(SourceVoiceNode& node) {
    node.referenceCount = 0;
    node.voiceType = Type_Free;
}

// The sound's data decide the format: the copy decoded at load when there is one, else WAV
// when it holds samples, else Ogg Vorbis. A wave whose data have not loaded (or failed to)
// does not take a voice.
bool SfxManager::submit(SourceVoiceNode& node, Sfx sfx, bool loop) {
    WaveNode& wave = m_waves[sfx];
    if (!hasData(wave))
        return false;
    if (wave.pcm.data) {
        node.sourceVoice.initialize(wave.pcm);
        return node.sourceVoice.submit(wave.pcm, loop);
    }
    if (wave.wav.data) {
        node.sourceVoice.initialize(wave.wav);
        return node.sourceVoice.submit(wave.wav, loop);
    }
    node.sourceVoice.initialize(wave.ogg);
    return node.sourceVoice.submit(wave.ogg, loop);
}

SfxInstance SfxManager::play(Sfx sfx, float volume, SourceVoiceType type, bool gui) {
    if (sfx < 0 || sfx >= m_waves.getCount() || type < 0 || type > Type_Music)
        return SfxInstance();
    Qo::MutexLock lock(mutex);
    if (m_waves[sfx].path.isEmpty())
        return SfxInstance();
    // GUI sounds search only their reserve and other sounds only the typed range, so neither can
    // use up the other's voices.
    const int typed = typedRangeEnd();
    const int guiEnd = m_voices.count - m_musicReserve < 0 ? 0 : m_voices.count - m_musicReserve;
    const int index = gui ? getFreeSourceVoiceIndex(typed, guiEnd) : getFreeSourceVoiceIndex(0, typed);
    if (index < 0)
        return SfxInstance();
    SourceVoiceNode& node = m_voices[index];
    // The type has to be set before applyGain, because gainOf chooses its formula by it.
    node.voiceType = type;
    node.sound = sfx;
    // Looping is decided by the file: "LOOP" in any part of the resolved path is enough.
    const bool loop = m_waves[sfx].path.firstIndexOf(Qo::PureString("LOOP", 4)) >= 0;
    if (!submit(node, sfx, loop)) {
        freeNode(node);
        return SfxInstance();
    }
    node.volume = volume;
    // A target equal to the volume means no fade is pending from the voice's previous use.
    node.targetVolume = volume;
    node.volumeRate = 0;
    node.pitch = 1.0f;
    node.stopped = 0;
    node.pausedByType = 0;
    node.stopAtTarget = 0;
    // The gain is set before the start, so the sound does not begin at an old level.
    applyGain(node);
    node.sourceVoice.start();
    return SfxInstance(&node);
}

// The position is ignored, so the sound plays as it would without one.
SfxInstance SfxManager::playAt(Sfx sfx, float volume, SourceVoiceType type, bool gui,
                               const Qo::Point3_float&) {
    return play(sfx, volume, type, gui);
}

SfxInstance SfxManager::play(Sfx sfx, float volume, SourceVoiceType type, bool gui, const float (&)[8]) {
    return play(sfx, volume, type, gui);
}

Physics::SoundVoice* SfxManager::play(int32_t sound, float volume, int voiceType, bool flag,
                                      const Qo::Point3_float&) {
    // Held across the inner play and the change of count, so no other thread can see the steps
    // between.
    Qo::MutexLock lock(mutex);
    SfxInstance instance = play(sound, volume, voiceType, flag);
    SourceVoiceNode* node = instance.m_node;
    if (node) {
        // The scene's holder counts itself in; the claim's reference goes.
        --node->referenceCount;
        // Emptied so that the handle does not drop the same reference again when it goes out of
        // scope.
        instance.m_node = nullptr;
    }
    return node;
}

SfxInstance SfxManager::playMusic(Sfx sfx) {
    if (sfx < 0 || sfx >= m_waves.getCount())
        return SfxInstance();
    Qo::MutexLock lock(mutex);
    if (m_waves[sfx].path.isEmpty())
        return SfxInstance();
    // Music may take any idle voice. The last m_musicReserve voices are out of play's reach, so
    // other sounds cannot fill them.
    const int index = getFreeSourceVoiceIndex(0, m_voices.count);
    if (index < 0)
        return SfxInstance();
    SourceVoiceNode& node = m_voices[index];
    node.voiceType = Type_Music;
    node.sound = sfx;
    if (!submit(node, sfx, true)) {
        freeNode(node);
        return SfxInstance();
    }
    node.volume = 1.0f;
    node.targetVolume = 1.0f;
    node.volumeRate = 0;
    node.pitch = 1.0f;
    node.stopped = 0;
    node.pausedByType = 0;
    node.stopAtTarget = 0;
    applyGain(node);
    node.sourceVoice.start();
    // Muted music still takes a voice; pauseAllByType holds the music voices below typedRangeEnd
    // until unmuteMusic resumes them.
    if (m_musicMuted)
        pauseAllByType(Type_Music);
    return SfxInstance(&node);
}

void SfxManager::pauseAllByType(SourceVoiceType type) {
    Qo::MutexLock lock(mutex);
    // GUI sounds started by play lie above this range and go on while others are paused.
    const int end = typedRangeEnd();
    for (int i = 0; i < end; ++i) {
        SourceVoiceNode& node = m_voices[i];
        if (node.voiceType != type)
            continue;
        node.sourceVoice.pause();
        // Keeps the voice from being claimed or freed while it waits.
        node.pausedByType = 1;
    }
}

void SfxManager::resumeAllByType(SourceVoiceType type) {
    Qo::MutexLock lock(mutex);
    const int end = typedRangeEnd();
    for (int i = 0; i < end; ++i) {
        SourceVoiceNode& node = m_voices[i];
        if (node.voiceType != type || !node.pausedByType)
            continue;
        // A voice stopped during the pause stays silent, but its mark is still cleared so that
        // process can free it.
        if (!node.stopped)
            node.sourceVoice.resume();
        node.pausedByType = 0;
    }
}

void SfxManager::killAllByType(int type) {
    Qo::MutexLock lock(mutex);
    const int end = typedRangeEnd();
    for (int i = 0; i < end; ++i) {
        SourceVoiceNode& node = m_voices[i];
        // Ends only voices that are paused by type; one that is still playing is left alone.
        if (node.voiceType != type || !node.pausedByType)
            continue;
        node.sourceVoice.stop();
        node.pausedByType = 0;
        node.voiceType = Type_Free;
    }
}

void SfxManager::unmuteMusic() {
    Qo::MutexLock lock(mutex);
    // Cleared as well as resuming, or the next playMusic would pause the music again.
    m_musicMuted = false;
    resumeAllByType(Type_Music);
}

void SfxManager::setVolume(int type, float v) {
    if (type < 0 || type > Type_Music)
        return;
    Qo::MutexLock lock(mutex);
    // Stored before the loop, since applyGain reads it back through gainOf. Sounds already playing
    // change at once.
    m_volumes[type] = v;
    for (SourceVoiceNode& node : m_voices)
        if (node.voiceType == type)
            applyGain(node);
}

float SfxManager::volume(int type) const {
    return type >= 0 && type <= Type_Music ? m_volumes[type] : 0.0f;
}

void SfxManager::process(float dt) {
    Qo::MutexLock lock(mutex);
    // The shared music level moves first, so the music voices below pick up this step's value.
    approach(m_musicLevel, m_musicLevelTarget, m_musicLevelRate * dt);
    for (SourceVoiceNode& node : m_voices) {
        if (node.sourceVoice.isPlaying()) {
            const float before = node.volume;
            float v = node.volume;
            // At volume 1.0, rate 0.5 and dt 0.1 the step is 0.05, giving 0.95 on the way to 0.
            if (approach(v, node.targetVolume, node.volumeRate * dt) && node.stopAtTarget)
                node.sourceVoice.stop();
            // Music gets its gain set each time because m_musicLevel may have moved while the
            // voice's own volume stood still.
            if (node.voiceType == Type_Music || v != before) {
                node.volume = v;
                applyGain(node);
            }
        }
        if (node.sourceVoice.isReusable()) {
            // A voice with a handle or a pause mark keeps its type, although the finished source
            // voice itself is given up below.
            if (node.referenceCount == 0 && !node.pausedByType)
                node.voiceType = Type_Free;
            node.sourceVoice.destroy();
        }
    }
}
