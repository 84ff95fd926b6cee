// The display's per-frame pass with 10 and 20 running message channels, each showing a
// message in a font: every channel is processed and, none stopping the pass, every one draws.

#include "App/Applet.h"
#include "DotMatrix/dotmatrix_device.h"
#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/DotMatrix/DMInterface.h"
#include "ZIvozo/MOK/DotMatrix/DMTimers.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "writers/DotMatrixWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Times DotMatrix::Process alone, with everything it draws prepared beforehand: a small font
// generated in memory, and one message with its own timer in each channel. The setup order
// matters: objects and the font's file name come first, then the load repository, then the font's
// data, then the engine's initialisation, and only then the messages that use the font. The
// engine's time is not advanced in the loop, so each pass runs at the same engine time.
std::vector<uint8_t> Font() {
    std::vector<qotest::DotGlyph> glyphs;
    for (int c = 32; c < 127; ++c)
        glyphs.push_back({uint16_t(c), 3, {"232", "323", "222", "323", "232"}});
    return qotest::DotMatrixWriter::font(glyphs);
}

void BM_DisplayPass(benchmark::State& state) {
    const int channels = int(state.range(0));
    // Declared before the engine, so it is destroyed after the display that is given its address.
    DotMatrixDevice device;
    GLEngine engine(100, 20, 1);
    engine.SetLocalizedTexts(false);
    auto* dm = static_cast<DotMatrix*>(
        engine.AddObject(GLStr::Ref("DotMatrix"), GLStr::Ref("DotMatrix"), GLStr::Ref("DotMatrix"), false));
    dm->SetDMD(&device);
    auto* font = static_cast<GLFont*>(
        engine.AddObject(GLStr::Ref("Font"), GLStr::Ref("font"), GLStr::Ref("font"), false));
    font->Setfont_file(GLStr::Ref("font.dmf"));
    // All ids are made before a key is taken from one: a growing vector moves its strings, and a
    // key refers to their characters in place.
    std::vector<std::string> ids;
    for (int i = 0; i < channels; ++i)
        ids.push_back("channel" + std::to_string(i));
    std::vector<DMInterface*> list;
    for (const std::string& id : ids) {
        const GLStr key = GLStr::Ref(id.c_str());
        list.push_back(
            static_cast<DMInterface*>(engine.AddObject(GLStr::Ref("DMInterface"), key, key, false)));
    }
    engine.AddToLoadRepository(Qo::PureString(), Qo::PureString());
    const std::vector<uint8_t> bytes = Font();
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    // Reads the generated bytes under the name set above, so no font file is needed on disk.
    font->deviceFont->loadableLoad(Qo::PureString("font.dmf"), stream, nullptr);
    engine.PreInitialize();
    engine.Initialize();
    engine.PostInitialize();
    GLUcs2 text;
    text.Set("SCORE 1,250,000");
    for (size_t i = 0; i < list.size(); ++i) {
        DMInterface* channel = list[i];
        dm->LinkInterface(channel);
        channel->SetPriority(int(i));
        // A channel that stopped the pass would keep others from drawing, and the count would no
        // longer tell the load.
        channel->SetstopProcess(false);
        auto* timer = static_cast<EndlessTimer*>(
            GLTarget::Create(&engine, GLStr::Ref("EndlessTimer"), GLStr::Ref("timer"), true));
        GLPtr<MsgBase> message(
            static_cast<MsgBase*>(GLTarget::Create(&engine, GLStr::Ref("Msg"), GLStr::Ref("msg"), true)));
        message->Create(font, text, GLPtr<TimerBase>(timer), GLStr::Ref("Center"), GLStr::Ref("Center"),
                        nullptr);
        channel->AddMsg(message);
        channel->On();
    }
    for (auto _ : state) {
        dm->Process();
        benchmark::DoNotOptimize(device.presentBuffer[0]);
    }
    // Messages go while the font and engine they use still exist.
    for (DMInterface* channel : list)
        channel->Clear();
    // The repository outlives this function, so it is emptied before the next run loads the same
    // file name.
    dotMatrixImageRepository.destroy();
}
BENCHMARK(BM_DisplayPass)->Arg(10)->Arg(20);

} // namespace
