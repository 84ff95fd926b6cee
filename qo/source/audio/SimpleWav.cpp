/*
 * Loads WAV files and decodes Microsoft ADPCM to 16-bit PCM. SimpleWav::load clears the object and
 * lets WavReader walk the chunks, reading forward only and filling the fields as it goes. ADPCM
 * stays compressed after loading, marked by a nonzero samplesPerBlock. MsAdpcmDecoder then decodes
 * a range of frames after initialize, or decodeToPcm16 converts the whole sound. The decoder
 * borrows the sample bytes, so the source must outlive its use.
 */
#include "Qo/SimpleWav.h"

#include "Qo/InputStream.h"

#include <climits>
#include <cstdint>

namespace Qo {

namespace {

// Puts the first character in the lowest byte, so RIFF becomes 0x46464952.
constexpr uint32_t chunkId(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

enum : int { FormatTag_Pcm = 1, FormatTag_MsAdpcm = 2, FormatTag_Extensible = 0xFFFE };

// Bytes of one ADPCM block header per channel: predictor, delta, sample 1, sample 2.
constexpr int adpcmHeaderBytes = 7;

// Every size in the file is checked against what holds it before it is used.
class WavReader {
public:
    WavReader(SimpleWav& wav, InputStream& stream) : m_wav(wav), m_stream(stream) {}

    bool read(void* buffer, int bufferSize) {
        // Measured before the header is read, because riffSize leaves out the first 8 bytes: with
        // 108 bytes available it may be at most 100. A negative value skips this check.
        long long available = m_stream.remainingBytes();
        if (m_stream.fread_u32() != chunkId("RIFF"))
            return false;
        uint32_t riffSize = m_stream.fread_u32();
        if (m_stream.fread_u32() != chunkId("WAVE") || m_stream.hasFailed())
            return false;
        if (riffSize < 4 || (available >= 0 && (long long)riffSize > available - 8))
            return false;
        // riffSize includes the 4 bytes of the WAVE mark just read, hence the step back: at
        // position 12 a riffSize of 36 puts the end at 44.
        long long bodyEnd = m_stream.position() - 4 + riffSize;
        bool haveFormat = false;
        bool haveData = false;
        while (bodyEnd - m_stream.position() >= 8) {
            uint32_t id = m_stream.fread_u32();
            uint32_t size = m_stream.fread_u32();
            long long start = m_stream.position();
            if (m_stream.hasFailed() || (long long)size > bodyEnd - start)
                return false;
            // Chunks are padded to even length: 5 bytes starting at 44 put the next chunk at 50.
            // If the pad byte of the last chunk is absent, the end of the body is used instead.
            long long next = start + size + (size & 1);
            if (next > bodyEnd)
                next = bodyEnd;
            if (id == chunkId("fmt ")) {
                if (haveFormat || !readFormat(size))
                    return false;
                haveFormat = true;
            } else if (id == chunkId("data")) {
                // The format has to come first, since the frame count is worked out from it.
                if (!haveFormat || haveData || !readData(size, buffer, bufferSize))
                    return false;
                haveData = true;
            } else if (id == chunkId("smpl")) {
                if (!readSampler(size))
                    return false;
            }
            // Passes over whatever the chunk's reader left, which for an unknown chunk is all of
            // it.
            if (m_stream.hasFailed() || !skipTo(next))
                return false;
        }
        if (!haveData)
            return false;
        // Checked only after the last chunk, because the loop may be read before the frame count
        // is known. A start outside the sound means no loop.
        if (m_wav.loopStart < 0 || m_wav.loopStart >= m_wav.frameCount) {
            m_wav.loopStart = -1;
            m_wav.loopEnd = -1;
        }
        return true;
    }

private:
    SimpleWav& m_wav;
    InputStream& m_stream;
    int m_channels = 0;

    // Reads up to the target: compressed package entries cannot seek.
    bool skipTo(long long target) {
        unsigned char scratch[256];
        for (long long left = target - m_stream.position(); left > 0;) {
            int n = m_stream.read(scratch, left < 256 ? int(left) : 256);
            if (n <= 0)
                return false;
            left -= n;
        }
        // Also fails if the position was already past the target, that is, if a reader took more
        // than its chunk held.
        return m_stream.position() == target;
    }

    bool readFormat(uint32_t size) {
        if (size < 2)
            return false;
        int tag = m_stream.fread_u16();
        uint32_t expectedSize = tag == FormatTag_Pcm ? 16 : tag == FormatTag_MsAdpcm ? 50 : 40;
        if ((tag != FormatTag_Pcm && tag != FormatTag_MsAdpcm && tag != FormatTag_Extensible) ||
            size != expectedSize)
            return false;
        m_channels = m_stream.fread_u16();
        uint32_t rate = m_stream.fread_u32();
        uint32_t bytesPerSecond = m_stream.fread_u32();
        m_wav.blockAlign = m_stream.fread_u16();
        m_wav.bitsPerSample = m_stream.fread_u16();
        if (m_channels != 1 && m_channels != 2)
            return false;
        if (rate < 1 || rate > uint32_t(maxSoundSampleRate))
            return false;
        m_wav.stereo = m_channels == 2;
        m_wav.sampleRate = int(rate);
        // Dropping the top bit keeps the value from turning negative as an int.
        m_wav.bytesPerSecond = int(bytesPerSecond & 0x7FFFFFFF);
        if (tag == FormatTag_MsAdpcm)
            return readAdpcmFormat();
        if (tag == FormatTag_Extensible && m_stream.fread_u16() != 22)
            return false; // valid bits, channel mask and sub-format are not used
        if (m_wav.bitsPerSample != 8 && m_wav.bitsPerSample != 16)
            return false;
        // A block must hold at least one whole frame, which is 4 bytes for 16-bit stereo.
        return m_wav.blockAlign >= m_channels * m_wav.bitsPerSample / 8;
    }

    bool readAdpcmFormat() {
        // The extension holds two 2-byte counts and seven pairs of 2-byte coefficients: 2 + 2 + 28
        // = 32 bytes.
        if (m_stream.fread_u16() != 32)
            return false;
        int samplesPerBlock = m_stream.fread_u16();
        if (m_stream.fread_u16() != 7)
            return false;
        for (auto& pair : m_wav.coefficients) {
            pair[0] = short(m_stream.fread_u16());
            pair[1] = short(m_stream.fread_u16());
        }
        // Room for the block header also guarantees a nonzero blockAlign, by which readData
        // divides.
        if (m_wav.bitsPerSample != 4 || m_wav.blockAlign < adpcmHeaderBytes * m_channels)
            return false;
        // The header gives two frames, every further byte two samples.
        int capacity = 2 + (m_wav.blockAlign - adpcmHeaderBytes * m_channels) * 2 / m_channels;
        // A mono block of 256 bytes holds at most 2 + 249 * 2 = 500 frames. A larger claim would
        // send the decoder past the end of the block.
        if (samplesPerBlock < 2 || samplesPerBlock > capacity)
            return false;
        m_wav.samplesPerBlock = samplesPerBlock;
        return true;
    }

    bool readData(uint32_t size, void* buffer, int bufferSize) {
        if (size > uint32_t(INT_MAX) || (buffer && size > uint32_t(bufferSize)))
            return false;
        long long frames;
        if (m_wav.samplesPerBlock) {
            // Only whole blocks count: 600 bytes in blocks of 256 with 500 frames each give 1000
            // frames, and the last 88 bytes add none.
            frames = (long long)m_wav.samplesPerBlock * (size / uint32_t(m_wav.blockAlign));
            if (frames > INT_MAX)
                return false;
        } else {
            frames = size / uint32_t(m_channels * m_wav.bitsPerSample / 8);
        }
        // A buffer from the caller is used directly and stays the caller's: ownsData remains
        // false, so destroy will not free it.
        if (buffer) {
            m_wav.data = static_cast<unsigned char*>(buffer);
        } else {
            m_wav.data = new unsigned char[size];
            m_wav.ownsData = true;
        }
        m_wav.dataSize = int(size);
        m_wav.frameCount = int(frames);
        m_stream.fread(m_wav.data, int(size));
        if (m_stream.hasFailed())
            return false;
        if (m_wav.samplesPerBlock) {
            // Predictor indices select one of the seven coefficient pairs.
            int blocks = int(size / uint32_t(m_wav.blockAlign));
            // The first bytes of a block are the indices, one per channel. Checking them all here
            // rejects a bad file at load time, before any of it is decoded.
            for (int b = 0; b < blocks; ++b)
                for (int c = 0; c < m_channels; ++c)
                    if (m_wav.data[(long long)b * m_wav.blockAlign + c] >= 7)
                        return false;
        }
        return true;
    }

    bool readSampler(uint32_t size) {
        // manufacturer, product, sample period, MIDI unity note and pitch fraction, SMPTE
        // format and offset, loop count, sampler data size; then 24 bytes per loop
        if (size < 36)
            return false;
        // These seven fields and the two counts after them make up the 36 bytes required above.
        for (int i = 0; i < 7; ++i)
            m_stream.fread_u32();
        uint32_t loops = m_stream.fread_u32();
        uint32_t samplerData = m_stream.fread_u32();
        // Computed in 64 bits, because 24 times a large loop count would wrap around in 32. One
        // loop without further data needs 60 bytes.
        if (36 + 24 * (long long)loops + samplerData > size)
            return false;
        // Only the first loop is used; read skips the rest of the chunk.
        if (loops > 0) {
            m_stream.fread_u32(); // identifier
            m_stream.fread_u32(); // type
            m_wav.loopStart = m_stream.fread_s32();
            m_wav.loopEnd = m_stream.fread_s32();
        }
        return true;
    }
};

} // namespace

bool SimpleWav::load(InputStream& stream, void* buffer, int bufferSize) {
    destroy();
    stereo = false;
    sampleRate = bitsPerSample = dataSize = bytesPerSecond = blockAlign = frameCount = 0;
    loopStart = loopEnd = -1;
    // A PCM file never sets this field, so a value left from an earlier ADPCM sound would make the
    // new data pass for ADPCM.
    samplesPerBlock = 0;
    if (WavReader(*this, stream).read(buffer, bufferSize))
        return true;
    // The reader may have stopped halfway with some fields filled in, so the data and the counts
    // that describe it are cleared again.
    destroy();
    frameCount = dataSize = samplesPerBlock = 0;
    loopStart = loopEnd = -1;
    return false;
}

// Prepares a silent 16-bit sound that owns its memory, for a decoder to fill. On failure the
// object is left empty, since the old contents are released first.
bool SimpleWav::makePcm16(int channels, int rate, int frames) {
    destroy();
    stereo = false;
    sampleRate = bitsPerSample = dataSize = bytesPerSecond = blockAlign = frameCount = samplesPerBlock = 0;
    loopStart = loopEnd = -1;
    const long long bytes = (long long)frames * channels * 2;
    if (frames < 0 || (channels != 1 && channels != 2) || bytes > 0x7FFFFFFF)
        return false;
    // At least one byte is allocated, so data is not null even for a sound of no frames; the
    // parentheses set the bytes to zero.
    data = new unsigned char[size_t(bytes > 0 ? bytes : 1)]();
    ownsData = true;
    stereo = channels == 2;
    sampleRate = rate;
    bitsPerSample = 16;
    dataSize = int(bytes);
    blockAlign = 2 * channels;
    bytesPerSecond = rate * blockAlign;
    frameCount = frames;
    return true;
}

bool decodeToPcm16(const SimpleWav& adpcm, SimpleWav& out) {
    // PCM input is refused, as its samplesPerBlock is 0. The output must be another object than
    // the source, because makePcm16 releases what it held.
    if (!adpcm.samplesPerBlock || !adpcm.data ||
        !out.makePcm16(adpcm.stereo ? 2 : 1, adpcm.sampleRate, adpcm.frameCount)) {
        out.destroy();
        return false;
    }
    MsAdpcmDecoder decoder;
    decoder.initialize(adpcm);
    if (adpcm.frameCount > 0)
        decoder.decode(reinterpret_cast<short*>(out.data), 0, adpcm.frameCount);
    // Loop points count frames, not bytes, so they hold for the decoded sound unchanged.
    out.loopStart = adpcm.loopStart;
    out.loopEnd = adpcm.loopEnd;
    return true;
}

void SimpleWav::destroy() {
    if (ownsData)
        delete[] data;
    data = nullptr;
    ownsData = false;
}

bool LoadableSimpleWav::loadableLoad(const PureString&, InputStream& stream, LoadEvents*) {
    return load(stream);
}

// ---- Microsoft ADPCM --------------------------------------------------------------------------

namespace {

// Step factors in 256ths, indexed by the raw code. Codes near zero shrink the step, 230 / 256
// being about 0.9, while code 8, which stands for -8, triples it.
const int adoptionTable[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                               768, 614, 512, 409, 307, 230, 230, 230};

// A delta that grows on a clamped signal stays below the point where delta × 768 overflows.
constexpr int maxAdpcmDelta = INT_MAX / 768;

// Running state of one channel within a block; sample1 is the latest sample and sample2 the one
// before it.
struct AdpcmChannel {
    const short* coefficients;
    int delta;
    int sample1;
    int sample2;

    // Predicts from the last two samples and adds the signed code times the step. With samples 100
    // and 50, coefficients 256 and 0, delta 16 and code 15, which means -1, the result is 100 - 16
    // = 84; delta falls to 14 and is raised to 16.
    short next(int code) {
        // Each product can reach 2 to the power of 30, so the sum of two may not fit an int.
        long long prediction =
            ((long long)sample1 * coefficients[0] + (long long)sample2 * coefficients[1]) >> 8;
        long long value = prediction + (long long)(code >= 8 ? code - 16 : code) * delta;
        int sample = value < -32768 ? -32768 : value > 32767 ? 32767 : int(value);
        delta = (delta * adoptionTable[code]) >> 8;
        if (delta < 16)
            delta = 16;
        if (delta > maxAdpcmDelta)
            delta = maxAdpcmDelta;
        sample2 = sample1;
        sample1 = sample;
        return short(sample);
    }
};

inline short readS16(const unsigned char* p) {
    // Joining single bytes works at odd addresses and in either machine byte order; FF FF gives
    // -1.
    return short(uint16_t(p[0] | p[1] << 8));
}

} // namespace

void MsAdpcmDecoder::initialize(const SimpleWav& wav) {
    data = wav.data;
    dataSize = wav.dataSize;
    blockAlign = wav.blockAlign;
    stereo = wav.stereo;
    samplesPerBlock = wav.samplesPerBlock;
    for (int i = 0; i < 7; ++i) {
        coefficients[i][0] = wav.coefficients[i][0];
        coefficients[i][1] = wav.coefficients[i][1];
    }
}

// Writes count frames from frame first on, interleaved for stereo. The range must lie within the
// sound's frames. Each block carries its own starting state, so decoding can begin at the block
// that holds first.
void MsAdpcmDecoder::decode(short* out, int first, int count) const {
    if (count <= 0 || samplesPerBlock <= 0)
        return;
    const int channels = stereo ? 2 : 1;
    // With 500 frames per block, frame 1200 lies in block 2, with 200 frames to skip.
    int block = first / samplesPerBlock;
    int skip = first - block * samplesPerBlock; // frames decoded before `first`, not written
    while (count > 0) {
        const unsigned char* p = data + (long long)block * blockAlign;
        AdpcmChannel state[2];
        for (int c = 0; c < channels; ++c) {
            state[c].coefficients = coefficients[p[c] < 7 ? p[c] : 0];
            // The header groups values by kind, not by channel. In stereo the indices take bytes 0
            // and 1, the deltas 2 to 5, sample1 6 to 9 and sample2 10 to 13.
            state[c].delta = readS16(p + channels + 2 * c);
            state[c].sample1 = readS16(p + 3 * channels + 2 * c);
            state[c].sample2 = readS16(p + 5 * channels + 2 * c);
        }
        const unsigned char* codes = p + adpcmHeaderBytes * channels;
        for (int f = 0; f < samplesPerBlock && count > 0; ++f) {
            short frame[2];
            for (int c = 0; c < channels; ++c) {
                // The header's two samples are the first two frames, the older one, sample2,
                // coming first. Codes begin with frame 2.
                if (f == 0) {
                    frame[c] = short(state[c].sample2);
                } else if (f == 1) {
                    frame[c] = short(state[c].sample1);
                } else {
                    // high nibble first; in stereo the high nibble is the left channel
                    int nibble = (f - 2) * channels + c;
                    // For the right side of stereo frame 3 the nibble is (3 - 2) * 2 + 1 = 3, the
                    // low half of byte 1.
                    int byte = codes[nibble >> 1];
                    frame[c] = state[c].next((nibble & 1) ? byte & 15 : byte >> 4);
                }
            }
            // Skipped frames still have to be decoded, since each sample depends on the ones
            // before it.
            if (skip > 0) {
                --skip;
                continue;
            }
            for (int c = 0; c < channels; ++c)
                *out++ = frame[c];
            --count;
        }
        ++block;
    }
}

} // namespace Qo
