/*
 * Writes WAV files as seeds, four for mono and four for stereo: 16-bit with a sampler loop, 8-bit,
 * the extensible format tag and ADPCM. Each seed starts with a loop flag byte, followed by the
 * file.
 */
#include "corpus/Corpus.h"
#include "writers/WavWriter.h"

#include <string>

namespace {

using qotest::Bytes;
using qotest::WavFormat;
using qotest::WavWriter;

void seeds(const std::string& directory) {
    int index = 0;
    auto emit = [&](bool loop, const Bytes& file) {
        Bytes seed{uint8_t(loop)};
        seed.insert(seed.end(), file.begin(), file.end());
        qotest::writeSeed(directory, "seed" + std::to_string(index++), seed);
    };
    for (int channels : {1, 2}) {
        std::vector<int16_t> signal = qotest::testSignal(700, channels);
        // The 5-byte LIST chunk has an odd length, which RIFF pads to an even one, so a reader
        // must skip the pad byte to find the next chunk.
        emit(true, WavWriter()
                       .format(WavFormat::pcm16(channels, 22050))
                       .chunk("LIST", Bytes(5, 'i'))
                       .sampler({{300, 699}}, 3)
                       .pcm16(signal)
                       .finish());
        emit(false, WavWriter().format(WavFormat::pcm8(channels, 11025)).pcm8(Bytes(300, 100)).finish());
        WavFormat extensible = WavFormat::pcm16(channels, 48000);
        extensible.tag = 0xFFFE;
        emit(true, WavWriter().format(extensible).pcm16(signal).finish());
        // The block size grows with the channel count, 64 bytes for mono and 128 for stereo; only
        // the mono file asks for looping.
        emit(channels == 1, qotest::adpcmWav(signal, channels, 44100, 64 * channels));
    }
}

qotest::CorpusGenerator generator("wav", seeds);

} // namespace
