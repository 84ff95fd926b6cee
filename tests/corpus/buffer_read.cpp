#include "corpus/Corpus.h"
#include "writers/PackageWriter.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The target reads a command byte (its value modulo 16 picks a read), then what that read
// takes; integers are big-endian unless the read's name ends in L, floats little-endian.
struct Script {
    Bytes bytes;
    Script& op(int command) { return u8(uint8_t(command)); }
    Script& u8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Script& be(uint64_t v, int width) {
        for (int i = width - 1; i >= 0; --i)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Script& le(uint64_t v, int width) {
        for (int i = 0; i < width; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Script& f32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return le(bits, 4);
    }
    Script& f64(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return le(bits, 8);
    }
    Script& text(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Script& raw(const Bytes& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
};

void seeds(const std::string& directory) {
    std::vector<Script> inputs(5);
    // every typed read once
    Script& typed = inputs[0];
    typed.op(0).u8(0xFF);
    typed.op(1).be(0x8001, 2).be(0xFFFE, 2);
    typed.op(2).be(0x80000000u, 4).be(0x12345678u, 4);
    typed.op(3).be(0x8000000000000000ull, 8).be(0x0102030405060708ull, 8);
    typed.op(4).le(0x1234, 2).le(0x12345678u, 4).le(0x0102030405060708ull, 8);
    typed.op(5).f32(-1.5f).f64(2.25);
    // the string forms: NUL-ended, one- and two-byte lengths, a length past the data's end
    Script& strings = inputs[1];
    strings.op(8).text("table").u8(0);
    strings.op(9).u8(5).text("flips");
    strings.op(10).be(11, 2).text("hello world");
    strings.op(15).u8(0);
    strings.op(10).be(0xFFFF, 2).text("cut short");
    // raw copies, a sub-buffer, a copy of the reader and reads through the view by position
    Script& copies = inputs[2];
    copies.op(6).u8(70).text("0123456789");
    copies.op(7).u8(4).text("abcd");
    copies.op(12).be(7, 4);
    copies.op(13).be(2, 2);
    copies.op(7).u8(200).text("short");
    // a package header where the signature check looks, then everything copied out
    const Bytes package = qotest::PackageWriter(1).add("a.txt", "hi").build();
    inputs[3].op(11).raw(Bytes(package.begin(), package.begin() + 16)).op(14);
    // a value cut off at the end
    inputs[4].op(3).u8(1).u8(2).u8(3);
    int index = 0;
    for (const Script& input : inputs)
        qotest::writeSeed(directory, "seed" + std::to_string(index++), input.bytes);
}

qotest::CorpusGenerator generator("buffer_read", seeds);

} // namespace
