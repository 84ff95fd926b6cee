#pragma once

// Writer of RIFF WAVE files: PCM (8- and 16-bit, mono and stereo), the extensible
// header, Microsoft ADPCM (from raw block headers and nibbles, or from a small encoder),
// sampler chunks with loops and sampler data, and raw chunks of any id, size and body.

#include "writers/PackageWriter.h" // putU32

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

void putU16(Bytes& out, uint32_t v);

// The standard seven ADPCM coefficient pairs.
extern const int16_t msAdpcmCoefficients[7][2];

struct WavFormat {
    int tag = 1; // 1 PCM, 2 Microsoft ADPCM, 0xFFFE extensible
    int channels = 1;
    int rate = 22050;
    int bitsPerSample = 16;  // 4 for ADPCM
    int blockAlign = 0;      // 0: channels × bytes per sample (PCM), 512 (ADPCM)
    int samplesPerBlock = 0; // ADPCM; 0: as many as the block holds
    // Lying fields for the rejection cases (-1: the correct value).
    int chunkSize = -1;
    int extraSize = -1;
    int coefficientCount = -1;

    static WavFormat pcm16(int channels, int rate) { return WavFormat{1, channels, rate, 16}; }
    static WavFormat pcm8(int channels, int rate) { return WavFormat{1, channels, rate, 8}; }
    static WavFormat adpcm(int channels, int rate, int blockAlign, int samplesPerBlock = 0) {
        return WavFormat{2, channels, rate, 4, blockAlign, samplesPerBlock};
    }
    int effectiveBlockAlign() const;
    int effectiveSamplesPerBlock() const;
};

// The chunks of one file, in the order they are added.
class WavWriter {
public:
    WavWriter& format(const WavFormat& format);
    WavWriter& pcm16(const std::vector<int16_t>& interleaved);
    WavWriter& pcm8(const std::vector<uint8_t>& interleaved);
    WavWriter& data(const Bytes& bytes) { return chunk("data", bytes); }
    // A sampler chunk: its loops (start, end pairs), then samplerData bytes.
    WavWriter& sampler(const std::vector<std::pair<int, int>>& loops, int samplerData = 0);
    // Any chunk; an odd body gets its pad byte. declaredSize >= 0 writes that size instead.
    WavWriter& chunk(const std::string& id, const Bytes& body, long long declaredSize = -1);

    // "RIFF", the size (that of the body plus riffSizeDelta), "WAVE", the chunks.
    Bytes finish(long long riffSizeDelta = 0) const;

    Bytes chunks;
};

// Samples 0 .. n-1 of a few mixed sines, interleaved for the channels (deterministic).
std::vector<int16_t> testSignal(int frames, int channels, int amplitude = 12000, int seed = 1);

// ---- Microsoft ADPCM --------------------------------------------------------------------------

struct AdpcmHeader {
    int predictor = 0;
    int delta = 16;
    int sample1 = 0;
    int sample2 = 0;
};

// One block: the headers (one per channel) and the 4-bit codes in file order (stereo: left,
// right, left, ...), packed high nibble first, padded with zeros to blockAlign.
Bytes adpcmBlock(const std::vector<AdpcmHeader>& headers, const std::vector<uint8_t>& codes, int blockAlign);

struct AdpcmEncoded {
    Bytes data;
    std::vector<int16_t> decoded; // what a decoder must give back for every whole-block frame
};
// Encodes interleaved samples in whole blocks (a last partial block is padded with
// silence); block b uses predictor b % 7 so that every coefficient pair is exercised.
AdpcmEncoded encodeAdpcm(const std::vector<int16_t>& interleaved, int channels, int blockAlign,
                         int samplesPerBlock);
// A whole ADPCM file of the samples in blocks as full as blockAlign allows; `decoded` (when
// given) gets what a decoder must give back.
Bytes adpcmWav(const std::vector<int16_t>& interleaved, int channels, int rate, int blockAlign,
               std::vector<int16_t>* decoded = nullptr);

} // namespace qotest
