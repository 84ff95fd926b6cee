/*
 * Produces font seeds: one for each format code that guiFontFormatCodes returns, then one with no
 * glyphs and one with a glyph moved into the far corner.
 */
#include "corpus/Corpus.h"
#include "writers/GuiFontWriter.h"

#include <string>

namespace {

void seeds(const std::string& directory) {
    int index = 0;
    auto emit = [&](const qotest::GuiFont& font) {
        qotest::writeSeed(directory, "seed" + std::to_string(index++), qotest::writeGuiFont(font));
    };
    const std::vector<uint16_t> codes = {'?', 'A', 'b', 32, 160, 0xE9, 0x3042};
    for (int code : qotest::guiFontFormatCodes())
        emit(qotest::gridGuiFont(code, codes, 8, 12, 4));
    emit(qotest::gridGuiFont(2, {}, 4, 4, 1)); // no glyphs at all
    qotest::GuiFont edge = qotest::gridGuiFont(2, codes, 8, 12, 4);
    // The cell ends exactly on the font's border: x plus its width equals the font's width, and
    // the 12 below is the cell height given to gridGuiFont.
    edge.glyphs.back().x = uint16_t(edge.width - edge.glyphs.back().width); // a cell at the edges
    edge.glyphs.back().y = uint16_t(edge.height - 12);
    emit(edge);
}

qotest::CorpusGenerator generator("gui_bitmap_font", seeds);

} // namespace
