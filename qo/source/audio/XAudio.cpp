#include "Qo/XAudio.h"

#include "Qo/Fatal.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Qo {

void AudioOutput::pull(short* out, int frames) {
    Xbox360_::XAudio::renderMix(out, frames);
}

namespace Xbox360_ {

SourceVoice* XAudio::sourceVoices[XAudio::maxSourceVoices] = {};
Mutex XAudio::mutex;
AudioOutput* XAudio::output = nullptr;
short XAudio::tmpChannelBuffer[XAudio::decodeBufferFrames * 2];
int XAudio::tmpMixBuffer[XAudio::maxChunkFrames * 2];
BigTime XAudio::startDelay = 0;
BigTime XAudio::interruptionEndDelay = 0;
void (*XAudio::sleepFunction)(BigTime) = &Qo::sleep;
bool XAudio::noDeviceSaid = false;
bool XAudio::s_deviceLost = false;

namespace {

// 4096 / 44,100: a source rate times this is the read head's advance per output frame.
constexpr float stepPerHertz = 0.09287982f;
// Four times the output rate: the needed frames of a whole chunk still fit the decode buffer.
constexpr int maxStep = 4 * 4096;

int formatOf(const SimpleWav& wav) {
    if (wav.samplesPerBlock)
        return SourceVoice::Format_MsAdpcm;
    return wav.bitsPerSample == 8 ? SourceVoice::Format_Pcm8 : SourceVoice::Format_Pcm16;
}

inline short readS16(const unsigned char* p) {
    return short(uint16_t(p[0] | p[1] << 8));
}

// Mono frames at the start of buffer become stereo, from the last frame backward.
void widen(short* buffer, int frames) {
    for (int i = frames - 1; i >= 0; --i)
        buffer[2 * i] = buffer[2 * i + 1] = buffer[i];
}

void rememberOgg(SourceVoice& v, const short* area, int count, bool contiguous) {
    if (count >= 2) {
        std::memcpy(v.lastFrames, area + 2 * (count - 2), 4 * sizeof(short));
        v.oggRemembered = 2;
    } else if (count == 1) {
        v.lastFrames[0] = v.lastFrames[2];
        v.lastFrames[1] = v.lastFrames[3];
        v.lastFrames[2] = area[0];
        v.lastFrames[3] = area[1];
        v.oggRemembered = contiguous && v.oggRemembered > 0 ? 2 : 1;
    }
}

// Stream frames [start, start + count) into out. The decoder is read in sequence; the
// frames it gave last are reused when the area begins just before where it stands, and it
// seeks when it stands anywhere else.
bool decodeOgg(SourceVoice& v, int start, int count, short* out) {
    if (!v.oggDecoder.isOpen()) {
        if (!v.oggDecoder.open(v.data, v.dataSize))
            return false;
        v.oggPosition = 0;
        v.oggRemembered = 0;
    }
    int placed = 0;
    bool contiguous = v.oggPosition == start;
    if (count >= 2 && v.oggRemembered >= 2 && v.oggPosition == start + 2) {
        std::memcpy(out, v.lastFrames, 4 * sizeof(short));
        placed = 2;
    } else if (v.oggRemembered >= 1 && v.oggPosition == start + 1) {
        out[0] = v.lastFrames[2];
        out[1] = v.lastFrames[3];
        placed = 1;
    } else if (!contiguous) {
        if (!v.oggDecoder.seek(start))
            return false;
        v.oggPosition = start;
        v.oggRemembered = 0;
    }
    if (placed < count) {
        if (!v.oggDecoder.readStereo(out + 2 * placed, count - placed))
            return false;
        v.oggPosition += count - placed;
    }
    if (placed == 0)
        rememberOgg(v, out, count, contiguous);
    else if (count >= 2)
        rememberOgg(v, out, count, true);
    return true;
}

bool decodeArea(SourceVoice& v, int start, int count, short* out) {
    const int channels = v.stereo ? 2 : 1;
    switch (v.format) {
    case SourceVoice::Format_Pcm16: {
        const unsigned char* p = v.data + (long long)start * channels * 2;
        for (int i = 0; i < count; ++i, p += 2 * channels) {
            out[2 * i] = readS16(p);
            out[2 * i + 1] = readS16(p + 2 * (channels - 1));
        }
        return true;
    }
    case SourceVoice::Format_Pcm8: {
        const unsigned char* p = v.data + (long long)start * channels;
        for (int i = 0; i < count; ++i, p += channels) {
            out[2 * i] = short((p[0] - 128) * 256);
            out[2 * i + 1] = short((p[channels - 1] - 128) * 256);
        }
        return true;
    }
    case SourceVoice::Format_MsAdpcm:
        v.adpcmDecoder.decode(out, start, count);
        if (!v.stereo)
            widen(out, count);
        return true;
    case SourceVoice::Format_OggVorbis:
        return decodeOgg(v, start, count, out);
    default:
        return false;
    }
}

struct Area {
    int start;
    int count;
};

// Frames [first, first + count) of a sound, held one after the other: frame f at
// data + (f - first) * channels (1: the one sample feeds both sides; 2: left, right).
struct Span {
    const short* data = nullptr;
    int first = 0;
    int count = 0;
};

// The interpolated sample between a and b at the fraction, as
// (a (4096 - fraction) + b fraction + 2048) >> 12: a times 4096 is a whole multiple of the
// divisor, so the sum equals a plus the rounded share of the difference.
inline int between(int a, int b, int fraction) {
    return a + (((b - a) * fraction + 2048) >> 12);
}

inline int scaled(int sample, int gain) {
    return (sample * gain + 512) >> 10;
}

// One output frame from frames a and b at the fraction, added to both accumulators.
template <int channels>
inline void mixFrame(const short* a, const short* b, int fraction, int gain, int* acc) {
    if (channels == 2) {
        acc[0] += scaled(between(a[0], b[0], fraction), gain);
        acc[1] += scaled(between(a[1], b[1], fraction), gain);
    } else {
        const int v = scaled(between(a[0], b[0], fraction), gain);
        acc[0] += v;
        acc[1] += v;
    }
}

// `count` output frames whose frames a and b all lie in the run starting at base, the read
// head at `fraction` past base. At the output rate the fraction stays where it is, and at
// fraction 0 the sample is the frame itself: those cases run as plain loops over the samples.
template <int channels>
void mixRun(const short* base, int fraction, int step, int gain, int* acc, int count) {
    if (step == 4096 && fraction == 0) {
        if (channels == 2) {
            for (int j = 0; j < 2 * count; ++j)
                acc[j] += scaled(base[j], gain);
        } else {
            for (int j = 0; j < count; ++j) {
                const int v = scaled(base[j], gain);
                acc[2 * j] += v;
                acc[2 * j + 1] += v;
            }
        }
        return;
    }
    if (step == 4096) {
        if (channels == 2) {
            for (int j = 0; j < 2 * count; ++j)
                acc[j] += scaled(between(base[j], base[j + 2], fraction), gain);
        } else {
            for (int j = 0; j < count; ++j) {
                const int v = scaled(between(base[j], base[j + 1], fraction), gain);
                acc[2 * j] += v;
                acc[2 * j + 1] += v;
            }
        }
        return;
    }
    int phase = fraction;
    for (int j = 0; j < count; ++j, phase += step) {
        const short* a = base + channels * (phase >> 12);
        mixFrame<channels>(a, a + channels, phase & 4095, gain, acc + 2 * j);
    }
}

// Mixes n frames of one voice from the spans that hold the frames it reads into the
// accumulators; false when the voice ended.
template <int channels>
bool mixSpans(SourceVoice& v, int step, int loopStart, const Span* spans, int spanCount, int n,
              int* accumulators) {
    const int frameCount = v.frameCount;
    const int gain = (1024 * v.volume + 512) >> 10;
    auto spanOf = [&](int frame) -> const Span& {
        for (int k = 0; k < spanCount; ++k)
            if (frame >= spans[k].first && frame < spans[k].first + spans[k].count)
                return spans[k];
        fatal("mixer: a frame outside the decoded areas");
    };
    auto at = [&](const Span& s, int frame) { return s.data + channels * (frame - s.first); };
    // The read head moves on by one output frame; false past the end of a sound that does not loop.
    auto advance = [&](int& pos, int& fraction) {
        fraction += step;
        while (fraction > 4095) {
            fraction -= 4096;
            if (++pos >= frameCount) {
                if (loopStart < 0)
                    return false;
                pos = loopStart;
            }
        }
        return true;
    };
    int pos = v.position;
    int fraction = v.fraction;
    for (int i = 0; i < n;) {
        const Span& s = spanOf(pos);
        // While both frames lie in this span, a run; the frame before a span's end on its own.
        const int limit = s.first + s.count - 1 < frameCount - 1 ? s.first + s.count - 1 : frameCount - 1;
        if (pos < limit) {
            const long long room = (long long)(limit - pos) * 4096 - fraction;
            long long count = step > 0 ? (room + step - 1) / step : n - i;
            if (count > n - i)
                count = n - i;
            const int k = int(count);
            mixRun<channels>(at(s, pos), fraction, step, gain, accumulators + 2 * i, k);
            i += k;
            const int phase = fraction + (k - 1) * step;
            pos += phase >> 12;
            fraction = phase & 4095;
        } else {
            const short* a = at(s, pos);
            const short* b = pos + 1 < frameCount ? at(spanOf(pos + 1), pos + 1)
                             : loopStart >= 0     ? at(spanOf(loopStart), loopStart)
                                                  : a;
            mixFrame<channels>(a, b, fraction, gain, accumulators + 2 * i);
            ++i;
        }
        if (!advance(pos, fraction))
            return false;
    }
    v.position = pos;
    v.fraction = fraction;
    return true;
}

// 16-bit PCM is read where it lies when the machine's order is the file's and the samples are
// aligned.
bool readsInPlace(const SourceVoice& v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return v.format == SourceVoice::Format_Pcm16 && (reinterpret_cast<uintptr_t>(v.data) & 1) == 0 &&
           (long long)v.frameCount * (v.stereo ? 4 : 2) <= v.dataSize;
#else
    return false;
#endif
}

// Mixes n frames of one voice into the accumulators; false when the voice ended.
bool mixVoice(SourceVoice& v, int n, short* buffer, int* accumulators) {
    if (!v.data || v.frameCount <= 0 || v.position < 0 || v.position >= v.frameCount)
        return false;
    int step = int(std::lround(v.frequencyRatio * float(v.sampleRate) * stepPerHertz));
    step = step < 0 ? 0 : step > maxStep ? maxStep : step;
    const int frameCount = v.frameCount;
    const int position = v.position;
    int loopStart = v.loop ? v.loopStart : -1;
    if (loopStart >= frameCount)
        loopStart = 0;

    if (readsInPlace(v)) {
        const Span whole = {reinterpret_cast<const short*>(v.data), 0, frameCount};
        return v.stereo ? mixSpans<2>(v, step, loopStart, &whole, 1, n, accumulators)
                        : mixSpans<1>(v, step, loopStart, &whole, 1, n, accumulators);
    }

    const int needed = ((v.fraction + (n - 1) * step) >> 12) + 2;
    const int remaining = frameCount - position;
    Area areas[2] = {{position, needed}, {0, 0}};
    if (needed <= remaining) {
        // one area from the read head
    } else if (loopStart < 0) {
        areas[0].count = remaining;
    } else if (loopStart + (needed - remaining) < position) {
        areas[0].count = remaining;
        areas[1] = {loopStart, needed - remaining};
    } else if (loopStart < position) {
        // a loop shorter than the chunk: the whole loop, which holds the read head
        areas[0] = {loopStart, frameCount - loopStart};
    } else {
        areas[0].count = remaining;
    }
    if (!decodeArea(v, areas[0].start, areas[0].count, buffer))
        return false;
    if (areas[1].count && !decodeArea(v, areas[1].start, areas[1].count, buffer + 2 * areas[0].count))
        return false;
    const Span spans[2] = {{buffer, areas[0].start, areas[0].count},
                           {buffer + 2 * areas[0].count, areas[1].start, areas[1].count}};
    return mixSpans<2>(v, step, loopStart, spans, areas[1].count ? 2 : 1, n, accumulators);
}

} // namespace

// ---- SourceVoice ------------------------------------------------------------------------------

SourceVoice::~SourceVoice() {
    MutexLock lock(XAudio::mutex);
    for (SourceVoice*& slot : XAudio::sourceVoices)
        if (slot == this)
            slot = nullptr;
    oggDecoder.close();
}

void SourceVoice::initialize(const SimpleWav& wav) {
    MutexLock lock(XAudio::mutex);
    format = formatOf(wav);
    stereo = wav.stereo;
    sampleRate = wav.sampleRate;
    playing = paused = false;
    volume = 1024;
    frequencyRatio = 1.0f;
}

void SourceVoice::initialize(const OggVorbis& ogg) {
    MutexLock lock(XAudio::mutex);
    format = Format_OggVorbis;
    stereo = ogg.channels == 2;
    sampleRate = ogg.sampleRate;
    oggDecoder.close();
    playing = paused = false;
    volume = 1024;
    frequencyRatio = 1.0f;
}

bool SourceVoice::submit(const SimpleWav& wav, bool looping) {
    MutexLock lock(XAudio::mutex);
    // The format follows the data, so that the mixer never reads one kind as another.
    format = formatOf(wav);
    stereo = wav.stereo;
    sampleRate = wav.sampleRate;
    oggDecoder.close();
    data = wav.data;
    dataSize = wav.dataSize;
    if (format == Format_MsAdpcm)
        adpcmDecoder.initialize(wav);
    position = 0;
    frameCount = wav.frameCount;
    loopStart = wav.loopStart;
    fraction = 0;
    loop = looping;
    if (loop && loopStart < 0)
        loopStart = 0;
    return enterTable();
}

bool SourceVoice::submit(const OggVorbis& ogg, bool looping) {
    MutexLock lock(XAudio::mutex);
    format = Format_OggVorbis;
    stereo = ogg.channels == 2;
    sampleRate = ogg.sampleRate;
    oggDecoder.close(); // it may stand over other data
    data = ogg.data;
    dataSize = ogg.dataSize;
    position = 0;
    frameCount = ogg.frameCount;
    fraction = 0;
    loopStart = looping ? 0 : -1;
    loop = looping;
    return enterTable();
}

bool SourceVoice::enterTable() {
    SourceVoice** empty = nullptr;
    for (SourceVoice*& slot : XAudio::sourceVoices) {
        if (slot == this)
            return true;
        if (!slot && !empty)
            empty = &slot;
    }
    if (!empty)
        return false;
    *empty = this;
    return true;
}

void SourceVoice::start() {
    MutexLock lock(XAudio::mutex);
    if (data) {
        playing = true;
        paused = false;
    }
}

void SourceVoice::pause() {
    MutexLock lock(XAudio::mutex);
    playing = false;
    paused = true;
}

void SourceVoice::resume() {
    MutexLock lock(XAudio::mutex);
    if (data)
        playing = true;
    paused = false;
}

void SourceVoice::stop() {
    MutexLock lock(XAudio::mutex);
    playing = paused = false;
}

bool SourceVoice::isPlaying() {
    MutexLock lock(XAudio::mutex);
    return playing;
}

bool SourceVoice::isReusable() {
    MutexLock lock(XAudio::mutex);
    return !playing && !paused;
}

void SourceVoice::setVolume(float v) {
    // Bounded so that 96 voices at full scale still sum inside the accumulators.
    float scaled = v * 1024.0f;
    int value = !(scaled > 0.0f) ? 0 : scaled >= 65536.0f ? 65536 : int(std::lround(scaled));
    MutexLock lock(XAudio::mutex);
    volume = value;
}

void SourceVoice::destroy() {
    MutexLock lock(XAudio::mutex);
    if (format == Format_OggVorbis)
        oggDecoder.close();
    format = Format_None;
    data = nullptr;
}

// ---- XAudio -----------------------------------------------------------------------------------

void XAudio::mixChannels(short* out, int n, short* decodeBuffer, int* accumulators) {
    if (n < 0 || n > maxChunkFrames)
        fatal("XAudio::mixChannels: more than 512 frames");
    std::memset(accumulators, 0, sizeof(int) * size_t(2 * n));
    {
        MutexLock lock(mutex);
        for (SourceVoice*& slot : sourceVoices) {
            SourceVoice* v = slot;
            if (!v || !v->playing)
                continue;
            if (!mixVoice(*v, n, decodeBuffer, accumulators)) {
                v->data = nullptr;
                v->playing = false;
                if (v->format == SourceVoice::Format_OggVorbis)
                    v->oggDecoder.close();
                slot = nullptr;
            }
        }
    }
    for (int i = 0; i < 2 * n; ++i) {
        int s = accumulators[i];
        out[i] = short(s < -32768 ? -32768 : s > 32767 ? 32767 : s);
    }
}

void XAudio::renderMix(short* out, int frames) {
    while (frames > 0) {
        int n = frames < maxChunkFrames ? frames : maxChunkFrames;
        mixChannels(out, n, tmpChannelBuffer, tmpMixBuffer);
        out += 2 * n;
        frames -= n;
    }
}

void XAudio::initialize_simple(AudioOutput* given) {
    shutdown(); // a second start replaces the output rather than leaking it
    AudioOutput* chosen = given;
    if (!chosen) {
        SdlAudioOutput* device = new SdlAudioOutput;
        const char* error = "";
        if (device->open(error)) {
            chosen = device;
        } else {
            log_audio.log_(LogLevel_WARNING, "No audio output (%n): the game runs silent", error);
            // The player hears nothing and is told why, once a process however often the
            // output is started again.
            if (!noDeviceSaid) {
                noDeviceSaid = true;
                std::fputs("no audio device: playing without sound\n", stderr);
            }
            delete device;
            chosen = new NullAudioOutput;
        }
    }
    output = chosen;
    s_deviceLost = false;
    if (startDelay > 0)
        sleepFunction(startDelay);
    output->start();
}

void XAudio::shutdown() {
    if (!output)
        return;
    output->stop();
    delete output;
    output = nullptr;
}

void XAudio::handleInterruption(int type) {
    if (!output)
        return;
    if (type == Interruption_Began) {
        output->stop();
    } else if (type == Interruption_Ended) {
        if (interruptionEndDelay > 0)
            sleepFunction(interruptionEndDelay);
        output->start();
    }
}

void XAudio::checkOutput() {
    if (!output || s_deviceLost || !output->hasLostDevice())
        return;
    s_deviceLost = true;
    log_audio.log_(LogLevel_WARNING, "Audio device lost: %n", "output stopped");
    handleInterruption(Interruption_Began);
}

} // namespace Xbox360_
} // namespace Qo
