/*
 * Writes generated Ogg files that differ in channels, rate and length, each behind one leading
 * selector byte.
 */
#include "corpus/Corpus.h"
#include "writers/OggWriter.h"

#include <string>

namespace {

void seeds(const std::string& directory) {
    int index = 0;
    struct Seed {
        int channels;
        int rate;
        int frames;
    } files[] = {{1, 22050, 400}, {2, 44100, 1500}, {2, 8000, 50}, {1, 48000, 3000}};
    for (const Seed& s : files) {
        // The selector alternates 0, 1, 0, 1. The index is raised only in the writeSeed call, so
        // this byte, the last oggFile argument and the file name agree.
        qotest::Bytes seed{uint8_t(index & 1)};
        qotest::Bytes file = qotest::oggFile(s.channels, s.rate, s.frames, index + 1);
        seed.insert(seed.end(), file.begin(), file.end());
        qotest::writeSeed(directory, "seed" + std::to_string(index++), seed);
    }
}

qotest::CorpusGenerator generator("ogg_vorbis", seeds);

} // namespace
