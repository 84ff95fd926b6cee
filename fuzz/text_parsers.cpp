// Untrusted text through the 8-bit text parsers: the number parsers, the comment and
// white-space skipper, Base64 decoding (checked against a fresh encoding) and "%n" templates
// read from data.

#include "Qo/Format.h"
#include "Qo/OutputStream.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Takes the summed results of the parsers. The volatile store is an effect the compiler must keep,
// so it can't drop the calls as unused.
static volatile uint64_t g_sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    // The input carries no terminating null, so its length is passed along with it.
    const Qo::ConstString text(reinterpret_cast<const char*>(data), int(size));
    if (size > 0)
        fuzzReached();

    uint64_t sink = 0;
    sink += text.isS32() + text.isU32() + text.isS64() + text.isU64() + text.isFloat();
    // The signed results are cast to unsigned before adding, so a negative number or a large sum
    // wraps instead of overflowing a signed type.
    sink += uint64_t(text.asS64()) + text.asU64() + uint32_t(text.asS32()) + text.asU32();
    // Only a comparison goes into the sum: converting a NaN or a huge float to an integer would be
    // undefined.
    sink += text.asFloat() < 0.0f;

    Qo::ConstString rest;
    sink += uint32_t(text.chopS32(rest));
    if (rest.getLength() > text.getLength())
        abort();

    Qo::ConstString skipped = text;
    int line = 0;
    skipped.removeLeading_wsnlhc(line);
    if (line < 0 || skipped.getLength() > text.getLength())
        abort();

    // A negative length means the text does not decode, and the round trip is skipped.
    const int decodedLength = Qo::getBase64DecodedLength(text);
    if (decodedLength >= 0) {
        char* decoded = new char[size_t(decodedLength) + 1];
        if (Qo::getBase64Decoded(decoded, text) != decodedLength)
            abort();
        const Qo::String again = Qo::getBase64Encoded(decoded, decodedLength, 76);
        if (Qo::getBase64DecodedLength(again) != decodedLength)
            abort();
        char* back = new char[size_t(decodedLength) + 1];
        Qo::getBase64Decoded(back, again);
        // The decoded bytes are compared and not the two texts, which may differ and still decode
        // alike.
        if (decodedLength > 0 && memcmp(back, decoded, size_t(decodedLength)) != 0)
            abort();
        delete[] back;
        delete[] decoded;
    }

    // An odd size gives the second half the extra byte: 5 bytes split into 2 and 3.
    const int half = int(size / 2);
    sink += uint32_t(Qo::directoryExtensionFilenameCompare(text.subString(0, half),
                                                           text.subString(half, int(size) - half)) +
                     1);

    // The template may be up to 65536 bytes long, far more than these 4096, so print also gets to
    // meet a full stream.
    Qo::FixedArrayOutputStream out(4096);
    const int number = -12;
    const Qo::fu32 hex(0xBEEF, 8, 2, 16);
    const Qo::PureString word("word");
    const Qo::FormatParameter parameters[] = {number, hex, word};
    Qo::print(out, text, 3, parameters);
    sink += uint32_t(out.position());
    g_sink = sink;
    return 0;
}
