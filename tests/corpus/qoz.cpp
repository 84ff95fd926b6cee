/*
 * Writes compressed streams as seeds, each packed with its flags, expected size, plan byte and
 * optional base data. The loops pair modes 1 to 4 with both guard values, once without a base and
 * once with one. Three hand-built block streams follow.
 */
#include "corpus/Corpus.h"
#include "corpus/QozFuzzInput.h"
#include "writers/QozWriter.h"

#include <string>

namespace {

using qotest::Bytes;
using qotest::QozWriter;

void seeds(const std::string& directory) {
    const Bytes base = qotest::randomBytes(3000, 1);
    const Bytes text = qotest::repetitiveBytes(9000, 2);
    const Bytes noise = qotest::randomBytes(600, 3);
    int index = 0;
    auto emit = [&](const QozWriter& writer, uint8_t plan, bool withBase) {
        // The 0x40 flag and the base bytes both depend on withBase, so the flag is set here
        // exactly when base data is packed.
        unsigned flags = writer.flags() | (withBase ? 0x40u : 0u);
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          qotest::QozFuzzInput::pack(uint8_t(flags), uint32_t(writer.expected.size()), plan,
                                                     withBase ? base : Bytes(), writer.stream));
    };
    for (unsigned guard : {0u, 0x80u}) {
        for (unsigned mode = 1; mode <= 4; ++mode) {
            QozWriter plain(mode | guard);
            plain.encode(Bytes(text.begin(), text.begin() + 5000), true, 5);
            emit(plain, uint8_t(mode), false);

            QozWriter mixed(mode | guard, &base);
            mixed.span(10, 5);
            mixed.encode(Bytes(text.begin() + 1000, text.end()), true, int(mode * 3));
            mixed.span(700, 100, true);
            mixed.encode(noise, false, 0);
            // Mode 3 with the guard gives plan 4 | 3 | 8 = 15; mode 4 without it gives 4, as its
            // low two bits are zero.
            emit(mixed, uint8_t(4 | (mode & 3) | (guard ? 8 : 0)), true);
        }
    }
    // hand-made corner cases: LZ distance 1, a short T2 item group, every T1 chunk header
    QozWriter lz(1);
    // One literal and a match of 18 make the 19 bytes; at distance 1 the match repeats the byte it
    // has just written.
    lz.rawBlock(1, 19, qotest::encodeLzTokens({qotest::Token::lit('x'), qotest::Token::match(18, 1)}),
                Bytes(19, 'x'));
    emit(lz, 1, false);
    QozWriter t2(4 | 0x80);
    t2.rawBlock(14, 14, {7, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x01, 0x50, 0x01, 0x03, 0x0C}, {});
    emit(t2, 0, false);
    std::vector<qotest::T1Chunk> chunks(2);
    chunks[0].stored = true;
    chunks[0].bytes = Bytes(text.begin(), text.begin() + 1024);
    chunks[1].longHeader = true;
    // The second match starts at 1024 + 41 = 1065 and reaches back 1000 to offset 65, inside the
    // stored chunk.
    chunks[1].tokens = {qotest::Token::lit('a'), qotest::Token::match(40, 1), qotest::Token::match(5, 1000)};
    QozWriter t1(2 | 0x80);
    // The size is the stored 1024 bytes plus 1 + 40 + 5 from the tokens.
    t1.rawBlock(4, 1024 + 46, qotest::encodeT1Chunks(chunks), {});
    emit(t1, 2, false);
}

qotest::CorpusGenerator generator("qoz", seeds);

} // namespace
