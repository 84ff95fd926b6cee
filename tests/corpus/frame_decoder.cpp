#include "corpus/Corpus.h"
#include "netserver/GoldenFrames.h"

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace golden = qotest::golden;

// The target's input: flags (bit 0 AES), the count of cut lengths, the big-endian 16-bit cut
// lengths, then the stream.
Bytes input(bool aes, const std::vector<unsigned>& cuts, const std::vector<Bytes>& frames) {
    Bytes bytes = {uint8_t(aes ? 1 : 0), uint8_t(cuts.size())};
    for (unsigned cut : cuts) {
        bytes.push_back(uint8_t(cut >> 8));
        bytes.push_back(uint8_t(cut));
    }
    for (const Bytes& frame : frames)
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}

void seeds(const std::string& directory) {
    const std::vector<Bytes> plain = {golden::plain5, golden::plain13, golden::paddedPlain, golden::plain14};
    const std::vector<Bytes> enciphered = {golden::aes5, golden::aes13, golden::aes14};
    // A packet of the largest plain payload, and a header the reader refuses (P = 16).
    Bytes largest = {0xFF, 0xFF, 0x00};
    largest.resize(3 + 65535, 'L');
    const Bytes malformed = {0x00, 0x14, 0x10, 'x', 'y', 'z'};

    const std::vector<Bytes> inputs = {
        input(false, {}, plain),
        input(false, {1, 2, 3}, plain),
        input(false, {5, 11}, {golden::plain5, malformed, golden::plain13}),
        input(false, {40000}, {golden::plain13, largest}),
        input(true, {}, enciphered),
        input(true, {1, 7, 15, 17, 6536}, enciphered),
        input(true, {16}, {golden::aes14, golden::aes5}),
    };
    int index = 0;
    for (const Bytes& bytes : inputs)
        qotest::writeSeed(directory, "seed" + std::to_string(index++), bytes);
}

qotest::CorpusGenerator generator("frame_decoder", seeds);

} // namespace
