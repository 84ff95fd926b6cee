/*
 * Builds WAVE files as byte vectors, along with test samples to put in them. Each WavWriter call
 * appends one chunk to the shared chunk buffer and returns the writer, so the order of calls is
 * the order in the file; finish then wraps the buffer in the RIFF header. For ADPCM, encodeAdpcm
 * turns samples into headers and nibbles, adpcmBlock packs them, and adpcmWav joins the result
 * with a matching format chunk. The encoder also records the samples its own reconstruction
 * yields, as a reference for a decoder.
 */
#include "writers/WavWriter.h"

#include <cmath>

namespace qotest {

// Low byte first; bits above 16 are dropped, so a negative value cast to unsigned comes out as
// two's complement: -256 becomes 00 FF.
void putU16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

namespace {
// An identifier is exactly four bytes: a shorter one is filled with spaces, a longer one cut.
void putId(Bytes& out, const std::string& id) {
    for (size_t i = 0; i < 4; ++i)
        out.push_back(uint8_t(i < id.size() ? id[i] : ' '));
}
} // namespace

const int16_t msAdpcmCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                           {240, 0}, {460, -208}, {392, -232}};

int WavFormat::effectiveBlockAlign() const {
    if (blockAlign)
        return blockAlign;
    return tag == 2 ? 512 : channels * bitsPerSample / 8;
}

int WavFormat::effectiveSamplesPerBlock() const {
    if (samplesPerBlock)
        return samplesPerBlock;
    // Each channel spends 7 header bytes, which carry two samples, and every remaining byte holds
    // two nibbles. With 512-byte blocks, mono gives 2 + 505 * 2 = 1012 and stereo 2 + 498 * 2 / 2
    // = 500 frames.
    return 2 + (effectiveBlockAlign() - 7 * channels) * 2 / channels;
}

WavWriter& WavWriter::format(const WavFormat& f) {
    Bytes body;
    putU16(body, uint32_t(f.tag));
    putU16(body, uint32_t(f.channels));
    putU32(body, uint32_t(f.rate));
    int align = f.effectiveBlockAlign();
    // Average bytes per second. Multiplying before dividing keeps the precision: 22050 * 512 /
    // 1012 gives 11155.
    putU32(body, uint32_t(f.tag == 2 ? f.rate * align / f.effectiveSamplesPerBlock() : f.rate * align));
    putU16(body, uint32_t(align));
    putU16(body, uint32_t(f.bitsPerSample));
    if (f.tag == 2) {
        // 32 counts the bytes after this field: two 16-bit values and seven pairs of 4 bytes. A
        // false size or count changes only its field; all seven pairs are still written.
        putU16(body, uint32_t(f.extraSize >= 0 ? f.extraSize : 32));
        putU16(body, uint32_t(f.effectiveSamplesPerBlock()));
        putU16(body, uint32_t(f.coefficientCount >= 0 ? f.coefficientCount : 7));
        for (const auto& pair : msAdpcmCoefficients) {
            putU16(body, uint16_t(pair[0]));
            putU16(body, uint16_t(pair[1]));
        }
    } else if (f.tag == 0xFFFE) {
        // 22 is 2 bytes of valid bits, 4 of channel mask and 16 of identifier.
        putU16(body, uint32_t(f.extraSize >= 0 ? f.extraSize : 22));
        putU16(body, uint32_t(f.bitsPerSample)); // valid bits
        putU32(body, f.channels == 2 ? 3 : 4);   // channel mask
        // the PCM sub-format identifier
        const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        body.insert(body.end(), pcm, pcm + 16);
    }
    return chunk("fmt ", body, f.chunkSize);
}

WavWriter& WavWriter::pcm16(const std::vector<int16_t>& interleaved) {
    Bytes body;
    for (int16_t s : interleaved)
        putU16(body, uint16_t(s));
    return chunk("data", body);
}

WavWriter& WavWriter::pcm8(const std::vector<uint8_t>& interleaved) {
    return chunk("data", interleaved);
}

WavWriter& WavWriter::sampler(const std::vector<std::pair<int, int>>& loops, int samplerData) {
    Bytes body;
    // Seven fixed words, the loop count and the extra data size make 36 bytes before the first
    // loop; each loop adds 24.
    for (uint32_t v : {0u, 0u, 22676u, 60u, 0u, 0u, 0u})
        putU32(body, v);
    putU32(body, uint32_t(loops.size()));
    putU32(body, uint32_t(samplerData));
    for (size_t i = 0; i < loops.size(); ++i) {
        putU32(body, uint32_t(i)); // identifier
        putU32(body, 0);           // type: forward
        putU32(body, uint32_t(loops[i].first));
        putU32(body, uint32_t(loops[i].second));
        putU32(body, 0); // fraction
        putU32(body, 0); // play count: for ever
    }
    for (int i = 0; i < samplerData; ++i)
        body.push_back(uint8_t(0xA0 + i));
    return chunk("smpl", body);
}

WavWriter& WavWriter::chunk(const std::string& id, const Bytes& body, long long declaredSize) {
    putId(chunks, id);
    // The size leaves out the pad byte, while the RIFF size in finish includes it because it
    // counts the whole buffer.
    putU32(chunks, uint32_t(declaredSize >= 0 ? declaredSize : (long long)body.size()));
    chunks.insert(chunks.end(), body.begin(), body.end());
    if (body.size() & 1)
        chunks.push_back(0);
    return *this;
}

Bytes WavWriter::finish(long long riffSizeDelta) const {
    Bytes out;
    putId(out, "RIFF");
    // The 4 stands for the "WAVE" identifier, which the RIFF size covers along with the chunks.
    putU32(out, uint32_t(4 + (long long)chunks.size() + riffSizeDelta));
    putId(out, "WAVE");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

std::vector<int16_t> testSignal(int frames, int channels, int amplitude, int seed) {
    std::vector<int16_t> out;
    out.reserve(size_t(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // The frequency depends on the channel, so swapped channels show up in a comparison.
            // The weights 0.7 and 0.3 keep the peak within the amplitude, which must itself fit 16
            // bits.
            double t = i * (0.031 + 0.007 * seed + 0.013 * c);
            double v = 0.7 * std::sin(t) + 0.3 * std::sin(t * 5.3 + c);
            out.push_back(int16_t(std::lround(v * amplitude)));
        }
    return out;
}

// ---- Microsoft ADPCM --------------------------------------------------------------------------

Bytes adpcmBlock(const std::vector<AdpcmHeader>& headers, const std::vector<uint8_t>& codes, int blockAlign) {
    // Header fields are grouped by kind, not by channel: all predictors, then all deltas, all
    // first samples, all second samples.
    Bytes out;
    for (const AdpcmHeader& h : headers)
        out.push_back(uint8_t(h.predictor));
    for (const AdpcmHeader& h : headers)
        putU16(out, uint16_t(h.delta));
    for (const AdpcmHeader& h : headers)
        putU16(out, uint16_t(h.sample1));
    for (const AdpcmHeader& h : headers)
        putU16(out, uint16_t(h.sample2));
    // An odd last code gets a zero low nibble.
    for (size_t i = 0; i < codes.size(); i += 2)
        out.push_back(uint8_t(codes[i] << 4 | (i + 1 < codes.size() ? codes[i + 1] & 15 : 0)));
    // This also cuts a block whose codes exceed blockAlign.
    out.resize(size_t(blockAlign), 0);
    return out;
}

namespace {
// Step factors in 1/256, indexed by the unsigned nibble: small codes shrink the step, large ones
// grow it. Nibble 8, which is code -8, triples it (768 / 256).
const int adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
} // namespace

AdpcmEncoded encodeAdpcm(const std::vector<int16_t>& interleaved, int channels, int blockAlign,
                         int samplesPerBlock) {
    AdpcmEncoded result;
    size_t frames = interleaved.size() / size_t(channels);
    // Rounds up: 1100 frames at 1012 per block make 2 blocks. Empty input makes none.
    size_t blocks = (frames + size_t(samplesPerBlock) - 1) / size_t(samplesPerBlock);
    auto sampleAt = [&](size_t frame, int c) -> int {
        return frame < frames ? interleaved[frame * size_t(channels) + size_t(c)] : 0;
    };
    for (size_t b = 0; b < blocks; ++b) {
        size_t base = b * size_t(samplesPerBlock);
        int predictor = int(b % 7);
        std::vector<AdpcmHeader> headers(static_cast<size_t>(channels), AdpcmHeader{});
        // Room for two channels, so channels must be 1 or 2.
        int s1[2], s2[2], delta[2];
        for (int c = 0; c < channels; ++c) {
            // sample1 is the later of the two starting samples, as the predictor weighs it as the
            // most recent. Every block restarts from its own header, so no state crosses blocks.
            headers[size_t(c)] = AdpcmHeader{predictor, 16 + 8 * c, sampleAt(base + 1, c), sampleAt(base, c)};
            s1[c] = headers[size_t(c)].sample1;
            s2[c] = headers[size_t(c)].sample2;
            delta[c] = headers[size_t(c)].delta;
        }
        // The older sample is played first, hence s2 before s1.
        for (int c = 0; c < channels; ++c)
            result.decoded.push_back(int16_t(s2[c]));
        for (int c = 0; c < channels; ++c)
            result.decoded.push_back(int16_t(s1[c]));
        std::vector<uint8_t> codes;
        for (int f = 2; f < samplesPerBlock; ++f)
            for (int c = 0; c < channels; ++c) {
                const int16_t* k = msAdpcmCoefficients[predictor];
                // The prediction uses reconstructed samples, not the input, so encoder and decoder
                // stay in step and errors do not build up.
                int prediction = (s1[c] * k[0] + s2[c] * k[1]) >> 8;
                int error = sampleAt(base + size_t(f), c) - prediction;
                int code = int(std::lround(double(error) / delta[c]));
                // Limits the code to a signed nibble. With delta 16, an error of 50 gives code 3
                // and adds 48; an error of 200 is held at 7 and adds 112.
                code = code < -8 ? -8 : code > 7 ? 7 : code;
                int value = prediction + code * delta[c];
                value = value < -32768 ? -32768 : value > 32767 ? 32767 : value;
                int nibble = code & 15;
                delta[c] = (delta[c] * adaptation[nibble]) >> 8;
                // The floor keeps the division above from meeting zero and lets the step grow
                // again: 16 * 230 >> 8 is 14, raised to 16.
                if (delta[c] < 16)
                    delta[c] = 16;
                s2[c] = s1[c];
                s1[c] = value;
                codes.push_back(uint8_t(nibble));
                result.decoded.push_back(int16_t(value));
            }
        Bytes block = adpcmBlock(headers, codes, blockAlign);
        result.data.insert(result.data.end(), block.begin(), block.end());
    }
    return result;
}

Bytes adpcmWav(const std::vector<int16_t>& interleaved, int channels, int rate, int blockAlign,
               std::vector<int16_t>* decoded) {
    WavFormat format = WavFormat::adpcm(channels, rate, blockAlign);
    // The frame count comes from the same format that writes the header, so the two agree.
    AdpcmEncoded encoded = encodeAdpcm(interleaved, channels, blockAlign, format.effectiveSamplesPerBlock());
    if (decoded)
        *decoded = encoded.decoded;
    return WavWriter().format(format).data(encoded.data).finish();
}

} // namespace qotest
