#include "corpus/Corpus.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The target's first byte picks the reader to start with (the readers then take turns);
// the rest is read as text and binary records, and converted as UTF-8 and UCS-2 templates.
Bytes input(uint8_t selector, const std::string& body) {
    // Sized once: g++ 12 misreports a copy into a grown one-byte vector.
    Bytes out(1 + body.size());
    out[0] = selector;
    std::copy(body.begin(), body.end(), out.begin() + 1);
    return out;
}

std::string u32(uint32_t v) {
    std::string s(4, '\0');
    std::memcpy(&s[0], &v, 4);
    return s;
}

void seeds(const std::string& directory) {
    std::vector<Bytes> inputs;
    // lines of UTF-8 with every sequence length, CR LF and a last line without its end
    inputs.push_back(input(0, "first line\r\nsecond \xC3\xA9t\xC3\xA9\n\xE2\x82\xAC euro\n"
                              "\xF0\x9F\x98\x80 beyond U+FFFF\n\nlast"));
    // malformed UTF-8: overlong, surrogate, above U+10FFFF, lone continuation, cut sequence
    inputs.push_back(input(3, "\xC0\xAF overlong \xED\xA0\x80 surrogate \xF4\x90\x80\x80 big\n"
                              "\x80 lone \xFE\xFF bad lead \xE2\x82"));
    // a line longer than every reader's limit
    inputs.push_back(input(1, std::string(2100, 'x') + "\nshort\n"));
    // length-prefixed strings: 1l, 4ln with text, 4ln null, then typed values
    inputs.push_back(input(4, std::string("\x05hello") + u32(3) + "abc" + u32(0xFFFFFFFFu) + u32(0x01020304) +
                                  "\x12\x34" + std::string("\x80\0\0\0\0\0\0\x01", 8) + "\x02hi"));
    // a 4ln length far beyond the data, and one below -1
    inputs.push_back(input(5, u32(0x7FFFFFFF) + "abc" + u32(0xFFFFFFFEu) + "xyz"));
    // templates for the 8-bit and UCS-2 formatters
    inputs.push_back(input(7, "value %n and %n, %n%n end %"));
    int index = 0;
    for (const Bytes& bytes : inputs)
        qotest::writeSeed(directory, "seed" + std::to_string(index++), bytes);
}

qotest::CorpusGenerator generator("input_stream_text", seeds);

} // namespace
