#pragma once

// Sounds read whole into memory: RIFF WAVE files (16-bit or 8-bit PCM, Microsoft ADPCM, the
// extensible header read as PCM) with the first loop of their sampler chunk, and the decoder
// that turns any run of ADPCM frames back into samples.

#include "Qo/Loadable.h"

namespace Qo {

class InputStream;

// The highest source rate the mixer takes: one chunk of output must fit its decode buffer.
constexpr int maxSoundSampleRate = 176400;

class SimpleWav {
public:
    bool stereo = false;
    int sampleRate = 0;
    int bitsPerSample = 0; // 16, 8, or 4 for ADPCM
    int dataSize = 0;
    int bytesPerSecond = 0;
    int blockAlign = 0;
    int frameCount = 0;
    unsigned char* data = nullptr;
    int loopStart = -1; // first sampler loop, -1 when none (or outside the frames)
    int loopEnd = -1;
    int samplesPerBlock = 0; // ADPCM frames per block; 0 for PCM
    short coefficients[7][2] = {};
    bool ownsData = false;

    SimpleWav() {}
    ~SimpleWav() { destroy(); }
    SimpleWav(const SimpleWav&) = delete;
    SimpleWav& operator=(const SimpleWav&) = delete;

    // Reads a whole RIFF WAVE stream. The sample bytes go into the given buffer when one is
    // given (not owned; a data chunk larger than bufferSize is refused), else into a new
    // allocation. False for anything outside the accepted forms or a short stream; the
    // object is then empty.
    bool load(InputStream& stream, void* buffer = nullptr, int bufferSize = 0);
    void destroy();
    // Empties this and makes it `frames` frames of 16-bit PCM in a new owned buffer of
    // frames x channels samples (zeros), to be filled by a decoder in the machine's order
    // (little-endian, as in a WAV, on every machine the game runs on). False, empty, for a size
    // beyond what a WAV can hold.
    bool makePcm16(int channels, int sampleRate, int frames);
};

// The whole of a Microsoft ADPCM sound as 16-bit PCM in out, with the same channels, rate and
// sampler loop: the mixer plays it without decoding again. False (out empty) when the
// sound is not ADPCM.
bool decodeToPcm16(const SimpleWav& adpcm, SimpleWav& out);

class LoadableSimpleWav : public Loadable, public SimpleWav {
public:
    bool loadableLoad(const PureString& path, InputStream& stream, LoadEvents* events) override;
    void loadableDestroy() override { destroy(); }
};

// Decodes frames of a Microsoft ADPCM stream from the start of their block; keeps no state
// between calls. The block layout was checked when the WAV loaded.
class MsAdpcmDecoder {
public:
    const unsigned char* data = nullptr;
    int dataSize = 0;
    int blockAlign = 0;
    bool stereo = false;
    int samplesPerBlock = 0;
    short coefficients[7][2] = {};

    void initialize(const SimpleWav& wav);
    // Frames first .. first + count - 1: one sample per frame for mono, left and right for
    // stereo. The frames must lie in the WAV's whole blocks.
    void decode(short* out, int first, int count) const;
};

} // namespace Qo
