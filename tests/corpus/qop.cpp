/*
 * Writes package files as seeds: plain and compressed packages in formats 1 to 3, then an empty
 * one and one of raw entries. The emit lambda builds a package and numbers it, which gives seed0
 * to seed10.
 */
#include "corpus/Corpus.h"
#include "writers/PackageWriter.h"

#include <string>

namespace {

using qotest::Bytes;
using qotest::PackageWriter;

void seeds(const std::string& directory) {
    int index = 0;
    auto emit = [&](PackageWriter& w) {
        qotest::writeSeed(directory, "seed" + std::to_string(index++), w.build());
    };
    const Bytes text = qotest::repetitiveBytes(8000, 11);
    for (int format = 1; format <= 3; ++format) {
        PackageWriter plain(format);
        plain.add("a.txt", "alpha").add("a/b.cfg", "config").add("a/deep/c.bin", qotest::randomBytes(40, 1));
        emit(plain);
        for (unsigned guard : {0u, 0x80u}) {
            PackageWriter packed(format);
            // Each mode gets a longer piece of the text: mode 1 takes 2000 bytes and mode 4 all
            // 8000, so the text must not be shorter. With the guard, mode 3 is passed as 0x83.
            for (unsigned mode = 1; mode <= 4; ++mode)
                packed.addCompressed(std::string("m").append(std::to_string(mode)),
                                     Bytes(text.begin(), text.begin() + 2000 * mode), mode | guard, mode == 3,
                                     int(mode * 2));
            packed.add("stored", "s");
            emit(packed);
        }
    }
    PackageWriter empty(3);
    emit(empty);
    PackageWriter odd(2);
    odd.addRaw("", 0x40, 3, Bytes{1, 2, 3}).addRaw("x|y", 0x81, 100, Bytes(20, 0x41));
    emit(odd);
}

qotest::CorpusGenerator generator("qop", seeds);

} // namespace
