/*
 * Builds small TrueType fonts and writes each as a numbered seed: two ready-made ones, one for
 * each character map format, and one with a single glyph of many points. The fonts from withFormat
 * share their glyphs, so they differ only in the map format and the width of the glyph offsets.
 */
#include "corpus/Corpus.h"
#include "writers/TrueTypeWriter.h"

#include <string>

namespace {

using qotest::FontBytes;
using qotest::TrueTypeWriter;
using qotest::TtfComponent;
using qotest::TtfContour;

const TtfContour square = {{0, 0}, {0, 512}, {512, 512}, {512, 0}};
const TtfContour bowl = {{0, 0},   {0, 400, false},   {400, 400}, {800, 400, false},
                         {800, 0}, {400, -200, false}};

// Glyphs are numbered in the order they are added: 0 empty, 1 the square, 2 bowl and square, 3 the
// composite. The map and the kerning pairs use these numbers, so a glyph inserted earlier shifts
// them.
FontBytes withFormat(int format, bool longLoca) {
    TrueTypeWriter w;
    w.metrics(768, -256, 100).longLoca(longLoca);
    w.emptyGlyph(500);
    w.simpleGlyph({square}, 600);
    w.simpleGlyph({bowl, square}, 900, 0);
    TtfComponent scaled{1, 30, -40, true};
    scaled.transform = TtfComponent::Matrix;
    scaled.a = 0.5;
    scaled.b = 0.25;
    scaled.c = -0.25;
    scaled.d = 0.75;
    TtfComponent matched{2, 1, 2, false, true};
    w.compositeGlyph({scaled, matched, TtfComponent{1, 100, 5}}, 700, -200, -300, 1000, 700);
    // 0x1F600 does not fit in 16 bits, unlike the other characters.
    w.cmap(format, {{32, 0}, {65, 1}, {66, 2}, {67, 3}, {0x25A0, 1}, {0x1F600, 3}});
    w.kern({{{1, 2}, -11}, {{2, 1}, 40}, {{3, 3}, -2}});
    return w.finish();
}

void seeds(const std::string& directory) {
    int index = 0;
    auto emit = [&](const FontBytes& font) {
        qotest::writeSeed(directory, "seed" + std::to_string(index++), font);
    };
    emit(qotest::simpleTestFont(false));
    emit(qotest::simpleTestFont(true));
    // Formats 0, 4 and 12 get long offsets; 2, 6 and 13 get short ones.
    for (int format : {0, 2, 4, 6, 12, 13})
        emit(withFormat(format, format % 4 == 0));
    TrueTypeWriter many;
    many.emptyGlyph(500);
    TtfContour polygon;
    // Neither 37 nor 91 shares a factor with 1000, so the 200 points are all different.
    for (int i = 0; i < 200; ++i)
        polygon.push_back({(i * 37) % 1000, (i * 91) % 1000, i % 3 != 0});
    many.simpleGlyph({polygon}, 1000);
    many.cmap(4, {{65, 1}}, 3, 1, true);
    emit(many.finish());
}

qotest::CorpusGenerator generator("truetype", seeds);

} // namespace
