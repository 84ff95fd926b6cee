// One display pass through a direct-draw channel whose replicator feeds 16 painters: twelve
// texts in a font (letters and numbers for positions, some blinking, one scrolling) and four
// animations at different places.

#include "App/Applet.h"
#include "DotMatrix/dotmatrix_device.h"
#include "DotMatrix/dotmatrix_movie.h"
#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/DotMatrix/DMINGAnimation.h"
#include "ZIvozo/MOK/DotMatrix/DMINGRouting.h"
#include "ZIvozo/MOK/DotMatrix/DMINGText.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "writers/DotMatrixWriter.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Builds a font and a short movie in memory, wires a small table around them and times whole
// display passes. On a pass the channel's render signal goes to the replicator, which hands it on
// through Signal1 to Signal16, one painter each. File names must be set before the load repository
// step, the data loaded after it, and the engine initialised before the painters are placed and
// connected. In the loop the engine's clock and the device move on before each pass, so successive
// passes run at different times.
std::vector<uint8_t> Font() {
    std::vector<qotest::DotGlyph> glyphs;
    for (int c = 32; c < 127; ++c)
        glyphs.push_back({uint16_t(c), 3, {"232", "323", "222", "323", "232"}});
    return qotest::DotMatrixWriter::font(glyphs);
}

// Frames of a 16 x 8 checker on transparent ground.
std::vector<uint8_t> Movie() {
    // The frame number in the parity test flips the checker each time: the top left dot is '2' in
    // frame 0 and '3' in frame 1.
    std::vector<qotest::DotRows> frames;
    for (int f = 0; f < 8; ++f) {
        qotest::DotRows rows(8, std::string(16, '3'));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                if ((x + y + f) % 2 == 0)
                    rows[size_t(y)][size_t(x)] = '2';
        frames.push_back(rows);
    }
    return qotest::DotMatrixWriter::movie(frames);
}

// The engine keeps the keys by reference: `keys` outlives the engine.
template <class T>
T* Add(GLEngine& engine, std::deque<std::string>& keys, const char* type, const std::string& id) {
    // A deque leaves its elements in place when it grows at the end, so keys taken earlier still
    // point at their characters; a vector could move them.
    keys.push_back(id);
    const GLStr key = GLStr::Ref(keys.back().c_str());
    return static_cast<T*>(engine.AddObject(GLStr::Ref(type), key, key, false));
}

void Connect(GLEngine& engine, GLTarget* source, const std::string& signal, GLTarget* target,
             const char* slot = "render") {
    GLTarget::Connect(source, GLStr::Ref(signal.c_str()), target, GLStr::Ref(slot),
                      unsigned(engine.GetConnectorCount()));
}

void BM_DirectPassSixteenPainters(benchmark::State& state) {
    DotMatrixDevice device;
    // Declared before the engine and therefore destroyed after it.
    std::deque<std::string> keys;
    GLEngine engine(100, 20, 1);
    engine.SetLocalizedTexts(false);
    auto* dm = Add<DotMatrix>(engine, keys, "DotMatrix", "DotMatrix");
    dm->SetDMD(&device);
    auto* font = Add<GLFont>(engine, keys, "Font", "font");
    font->Setfont_file(GLStr::Ref("font.dmf"));
    auto* channel = Add<DMING>(engine, keys, "DMING", "direct");
    auto* replicator = Add<ReplicatorDMING_Interface>(engine, keys, "ReplicatorDMING_Interface", "painters");
    // Each row is text, x and y. Positions are strings because letters, decimal, hexadecimal and
    // negative numbers are all tried. The last row gives only a text, which leaves its x and y
    // null.
    static const char* const positions[12][3] = {
        {"SCORE", "L", "U"},    {"1,250,000", "R", "U"}, {"BALL 3", "C", "D"},   {"EXTRA", "10", "8"},
        {"JACKPOT", "C", "12"}, {"X2", "R", "D"},        {"LOCK", "0x20", "20"}, {"MULTI", "-5", "B"},
        {"BONUS", "L", "T"},    {"HOLD", "90", "14"},    {"TILT", "C", "U"},     {""}};
    std::vector<DMING_Text*> texts;
    for (int i = 0; i < 12; ++i) {
        auto* text = Add<DMING_Text>(engine, keys, "DMING_Text", "text" + std::to_string(i));
        text->Setfont(font);
        GLUcs2 msg;
        // The twelfth text is the wide one and replaces the empty string in its row.
        if (i == 11)
            msg.Set("A TEXT WIDER THAN THE WHOLE DISPLAY SCROLLS ALONG");
        else
            msg.Set(positions[i][0]);
        text->Setmsg(msg);
        // Row 11 has null positions, so this text keeps its default place.
        if (i < 11) {
            text->Setx(GLStr::Ref(positions[i][1]));
            text->Sety(GLStr::Ref(positions[i][2]));
        }
        // Texts 3, 7 and 11 blink, the wide one among them.
        text->Setblink(i % 4 == 3);
        texts.push_back(text);
    }
    std::vector<DotmatrixAnimation*> animations;
    std::vector<DMING_Animation*> painters;
    for (int i = 0; i < 4; ++i) {
        const std::string id = "anim" + std::to_string(i);
        auto* animation = Add<DotmatrixAnimation>(engine, keys, "DotmatrixAnimation", id);
        animation->Setfilename(GLStr::Ref("checker.dmm"));
        animations.push_back(animation);
        auto* painter = Add<DMING_Animation>(engine, keys, "DMING_Animation", "painter" + std::to_string(i));
        painter->Setanim(animation);
        painters.push_back(painter);
    }
    // Follows the file names set above and comes before deviceFont and movie are first used below.
    engine.AddToLoadRepository(Qo::PureString(), Qo::PureString());
    const std::vector<uint8_t> fontBytes = Font();
    Qo::MemoryInputStream fontStream(fontBytes.data(), int(fontBytes.size()));
    font->deviceFont->loadableLoad(Qo::PureString("font.dmf"), fontStream, nullptr);
    const std::vector<uint8_t> movieBytes = Movie();
    for (DotmatrixAnimation* animation : animations) {
        // All four animations name checker.dmm and share its movie. Once the first has loaded it,
        // the frame count is above zero and the others must not load into it again.
        if (animation->movie->frameCount > 0)
            continue; // one movie per file name
        Qo::MemoryInputStream movieStream(movieBytes.data(), int(movieBytes.size()));
        animation->movie->loadableLoad(Qo::PureString("checker.dmm"), movieStream, nullptr);
    }
    engine.PreInitialize();
    engine.Initialize();
    engine.PostInitialize();
    for (int i = 0; i < 4; ++i) {
        // The painters step down and to the right, at x 8, 38, 68, 98 and y 4, 10, 16, 22.
        painters[size_t(i)]->OnsetX(8 + 30 * i);
        painters[size_t(i)]->OnsetY(4 + 6 * i);
    }
    dm->LinkInterface(channel);
    Connect(engine, channel, "render", replicator, "input");
    // Animations first, texts over them.
    for (int k = 0; k < 16; ++k) {
        // Signals 1 to 4 go to the animations and 5 to 16 to the texts, so k = 4 connects Signal5
        // to text 0. The cast gives both branches a common pointer type.
        GLTarget* painter = k < 4 ? static_cast<GLTarget*>(painters[size_t(k)]) : texts[size_t(k - 4)];
        Connect(engine, replicator, "Signal" + std::to_string(k + 1), painter);
    }
    channel->OnsetOn(0);
    painters[0]->Onplay(0);
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60;
        // The clock is set before the pass, which then draws for the new time; the device gets the
        // same step of a sixtieth of a second.
        engine.SetTime(t);
        device.process(1.0f / 60);
        dm->Process();
        benchmark::DoNotOptimize(device.presentBuffer[0]);
    }
    // The repository is shared by the whole process, so the font and movie are dropped before
    // another run loads them under the same names.
    dotMatrixImageRepository.destroy();
}
BENCHMARK(BM_DirectPassSixteenPainters);

} // namespace
