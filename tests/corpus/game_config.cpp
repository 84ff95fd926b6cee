/*
 * Writes two configuration texts, one with plain settings and a list, one with nested blocks, as
 * raw bytes named seed0 and seed1.
 */
#include "corpus/Corpus.h"

#include <string>

namespace {

void seeds(const std::string& directory) {
    // Adjacent literals join and a comma ends a text, so there are two here however many lines
    // they span. The bytes C3 A9 are one UTF-8 letter.
    const std::string texts[] = {
        "TitleName = \"Caf\xC3\xA9\"\nFacebookAppID = 123\nTitleID = T1\nBOSSCode = "
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"
        "AccessKey = abcdefghijkl\nMinDisplayWidth = 800\nPreviewTables = [ { ContextID = 3\n IsGroup = 1 } "
        "]\n",
        "First = { Class = cPreviewTableInfo\n ContextID = 12\n SkinColor1 = 0xFF8000\n IconTexture = "
        "icon.qot\n"
        "  OfferIDs_T1 = [ { Type = 1\n ID = sku } { Type = 2 } text ] }\nSecond = { GuiCategory = 4\n "
        "IsGroup = 1 }\n",
    };
    int index = 0;
    for (const std::string& text : texts)
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          std::vector<uint8_t>(text.begin(), text.end()));
}

qotest::CorpusGenerator generator("game_config", seeds);

} // namespace
