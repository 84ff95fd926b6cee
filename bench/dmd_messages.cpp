// Display messages per frame: 20 messages made from their templates, laid out in a font
// and drawn into the dot buffer, then released (their blocks and texts go back to the pools).

#include "App/Applet.h"
#include "DotMatrix/dotmatrix_device.h"
#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/DotMatrix/DMMessage.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "writers/DotMatrixWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Font() {
    std::vector<qotest::DotGlyph> glyphs;
    // Codes 32 to 126 give 95 glyphs, which covers every character in the keys and the argument.
    // All share one pattern of five rows by three dots, so no letter is cheaper to draw by its
    // shape.
    for (int c = 32; c < 127; ++c)
        glyphs.push_back({uint16_t(c), 3, {"232", "323", "222", "323", "232"}});
    return qotest::DotMatrixWriter::font(glyphs);
}

GLTarget* Add(GLEngine& engine, const char* type, const char* key) {
    // Callers static_cast the result, which checks nothing at run time, so type must name the
    // class being cast to.
    return engine.AddObject(GLStr::Ref(type), GLStr::Ref(key), GLStr::Ref(key), false);
}

void BM_TwentyMessagesPerFrame(benchmark::State& state) {
    DotMatrixDevice device;
    GLEngine engine(100, 20, 0);
    engine.SetLocalizedTexts(false);
    auto* dm = static_cast<DotMatrix*>(Add(engine, "DotMatrix", "DotMatrix"));
    dm->SetDMD(&device);
    auto* font = static_cast<GLFont*>(Add(engine, "Font", "font"));
    font->Setfont_file(GLStr::Ref("font.dmf"));
    font->Setspace1(1);
    std::vector<Message*> templates;
    static const char* const keys[] = {"JACKPOT $", "SUPER JACKPOT", "EXTRA BALL", "MULTIBALL $"};
    static const char* const places[] = {"Center", "Left", "WideRight", "P20"};
    // One index picks the id, key text and place, so the three tables must keep four entries each.
    for (int i = 0; i < 4; ++i) {
        static const char* const ids[] = {"m0", "m1", "m2", "m3"};
        auto* m = static_cast<Message*>(Add(engine, "Message", ids[i]));
        m->Setfont(font);
        m->Setmsg(GLStr::Ref(keys[i]));
        m->Sethorizontal(GLStr::Ref(places[i]));
        m->Settime(2.0f);
        templates.push_back(m);
    }
    engine.AddToLoadRepository(Qo::PureString(), Qo::PureString());
    const std::vector<uint8_t> bytes = Font();
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    // Loads the font from memory under the name given to Setfont_file, before the three initialise
    // calls run.
    font->deviceFont->loadableLoad(Qo::PureString("font.dmf"), stream, nullptr);
    engine.PreInitialize();
    engine.Initialize();
    engine.PostInitialize();
    GLUcs2 argument;
    argument.Set("1,250,000");
    for (auto _ : state) {
        device.clearPresentBuffer(0);
        for (int i = 0; i < 20; ++i) {
            // Each template serves five of the 20 messages: i = 1, 5, 9, 13 and 17 all use m1. The
            // pointer leaves scope at the end of each pass, so its reference is dropped before the
            // next message is made.
            GLPtr<MsgBase> message = templates[size_t(i % 4)]->GetMsg(nullptr, nullptr, argument);
            message->Display(dm);
        }
        benchmark::DoNotOptimize(device.presentBuffer[0]);
    }
    dotMatrixImageRepository.destroy();
}
BENCHMARK(BM_TwentyMessagesPerFrame);

} // namespace
