/*
 * Writes table configuration texts as seeds, numbered through the emit lambda: a well-formed one,
 * one of irregular lines and one with very long values.
 */
#include "corpus/Corpus.h"
#include "writers/TableCfgWriter.h"

#include <string>

namespace {

void seeds(const std::string& directory) {
    int index = 0;
    auto emit = [&](const qotest::TableCfgBuilder& b) {
        const std::string& text = b.text();
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          std::vector<uint8_t>(text.begin(), text.end()));
    };
    emit(qotest::tableCfg(5, "Base")
             .set("packName", "Pack")
             .set("description_eng", "A table")
             .set("guiIndex", "0x10")
             .set("skinColor1", "0xFF8000")
             .set("systemachievement03", "12")
             .set("achievementNFriends14", "7")
             .set("highScore", "ABC:1500000")
             .set("plunger", "soft:1.5:2:3:4")
             .set("hideForMirror", "glass"));
    // Starts with a byte order mark and a CRLF line. The first high score has three letters of two
    // bytes each, so six bytes stand before the colon, and the second has no colon. The last line
    // has no equals sign, which is why it goes through raw().
    emit(qotest::TableCfgBuilder()
             .raw("\xEF\xBB\xBFname=\xC3\x84\xE2\x82\xAC\r\n")
             .set("skinOfTable", "261")
             .set("highScore", "\xC3\x84\xC3\x84\xC3\x84:9")
             .set("highScore", "NOCOLON")
             .set("systemachievement99", "1")
             .set("contextId", "")
             .raw("description_noequals\n"));
    // Long values try the limits of fixed-size buffers.
    emit(qotest::TableCfgBuilder()
             .set("name", std::string(1500, 'n'))
             .set("plunger", std::string(200, 'p') + ":1"));
}

qotest::CorpusGenerator generator("table_cfg", seeds);

} // namespace
