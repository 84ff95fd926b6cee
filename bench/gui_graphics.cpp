// The graphics library's pools and the renderable text's shrinking layout:
// - SetScaleText of a 200-character text that fits only at the minimum, from 40 down to 12
//   points (15 layouts), with the project's bitmap font and with DejaVu Sans;
// - one GetModel / ReleaseModel cycle on a loaded node's pool.
// The host's context is the recording GL fake, so quads go to recorded buffers.

#include "GUI/Font/GUIFont.h"
#include "GUI/GUI.h"
#include "GUI/GraphicsLib.h"
#include "GUI/RenderableTextObject.h"
#include "Qo/BitmapManager.h"
#include "Qo/Config.h"
#include "Qo/EffectMaterial.h"
#include "Qo/FileSystem.h"
#include "Qo/FontManager.h"
#include "Qo/Graphics.h"
#include "Qo/Model.h"
#include "Qo/TransformableKinds.h"
#include "Qo/TypeRegistry.h"

#include "gui/support/RecordingHost.h"
#include "support/FileSystemSupport.h"
#include "support/TestSupport.h"
#include "support/gl/RecordedContext.h"
#include "writers/GuiFontWriter.h"
#include "writers/GuiModelBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened is passed over silently. For the bitmap font this shows later as a
// font count below 2, and the text benchmark then skips itself.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Everything both benchmarks share: a recorded GL context, a GUI host and a graphics library
// loaded with two fonts and one model file. The order of the members counts, since graphics is
// built from the context inside gl.
struct Rig {
    qotest::RecordedContext gl;
    Qo::Graphics graphics{gl.context};
    qotest::TempDir dir;
    qotest::RecordingHost* host = new qotest::RecordingHost;
    qotest::GUIScope* scope = nullptr;
    Qo::Fp::Model model;
    Qo::Fp::Transformable_MaxRectangle* box = nullptr;
    Qo::Material* material = nullptr;
    GUI::cGUIBasicFont* fonts[2] = {nullptr, nullptr};
    std::vector<unsigned short> text;

    // The steps depend on each other. The host needs its context and paths before GUIScope takes
    // it, and the fonts and the library are loaded through the GUI that the scope sets up.
    Rig() {
        Qo::TypeInfo::update();
        qotest::sizeDefaultFileSystem();
        Qo::bitmapRepository.initialize();
        host->context = &gl.context;
        host->graphics = &graphics;
        host->freeTextures = false;
        host->vertexToPixelScale = 100.0f;
        host->fontPath = dir.path() + "/";
        host->gfxPath = dir.path() + "/";
        scope = new qotest::GUIScope(host);
        Qo::fontManager.construct(gl.context, 1024, 1024, false);
        cGraphicsLib& lib = GUI::gGUI.m_GraphicsLib;

        writeFile(dir.file("dejavu.qofnt"), qotest::writeGuiFont(qotest::dejaVuSansGuiFont()));
        lib.m_FontStorage.CreateQOFont(Qo::PureString("dejavu.qofnt"));
        // The font is asked for by file name alone, so the path has to change from the temporary
        // directory to the system's font directory before the next call.
        host->fontPath = "/usr/share/fonts/truetype/dejavu/";
        lib.m_FontStorage.CreateQOTTFFont(Qo::PureString("DejaVuSans.ttf"), false, Qo::Point2_float{0, 0}, 0);
        // Fonts are numbered in the order they were created: 0 is the bitmap font and 1 the
        // TrueType one, as in the benchmark's argument. If either failed to load, both pointers
        // stay null.
        if (lib.m_FontStorage.GetCount() == 2)
            for (int i = 0; i < 2; ++i)
                fonts[i] = lib.m_FontStorage.ClaimFont(i);

        qotest::GuiModelDescription d;
        // The rectangle is wide and low, 2.0 by 0.3, which forces the long text to shrink. Its
        // name is the one searched for below.
        d.root.children = {qotest::guiTextRectangle("Box", 2.0f, 0.3f)};
        qotest::GuiMaterial m;
        // The name must match the TextMaterial entry in the configuration text below, which is how
        // the library picks this material for text.
        m.name = "Text";
        m.effectSource = "technique Main { pass P0 { } pass Restore { } }\n";
        m.parameters = {qotest::floatsParameter("outlineColor", 2, {0, 0, 0, 1}),
                        qotest::floatsParameter("dropshadowOffsetX", 1, {0}),
                        qotest::floatsParameter("dropshadowOffsetY", 1, {0})};
        d.materials = {m};
        const qotest::Bytes bytes = qotest::buildGuiModel(d);
        writeFile(dir.file("text.qom"), bytes);
        Qo::Config cfg;
        Qo::TextFileMessages messages;
        // The same model file serves both lists: it becomes model node 0 and also supplies text
        // material 0, the two entries read after loading.
        const std::string preinit =
            "Models = { File = text.qom CopyFlags = 1 CopyMaterial = 0 NoReload = 0 Num = 4 }\n"
            "MaterialLib = { File = text.qom TextMaterial = Text }\n";
        cfg.load(Qo::ConstString(preinit.data(), int(preinit.size())), messages);
        lib.PreInit(Qo::PureString(host->gfxPath.c_str()), cfg);
        lib.Initialize(false);
        lib.Upload();
        // The material and the model can be read only now, after PreInit, Initialize and Upload
        // have run in that order.
        material = lib.m_TextMaterials[0].m_Material;
        Qo::Fp::Model* master = lib.m_ModelNodes[0].m_Model;
        // The cast gives null when the space is missing or of another kind, and the text benchmark
        // tests for that before it uses the box.
        box =
            dynamic_cast<Qo::Fp::Transformable_MaxRectangle*>(master->findSpaceByName(Qo::PureString("Box")));
        // Words of seven letters with a space in every eighth place: "abcdefg", then "ijklmno", as
        // the letter due at a space is skipped. The spaces give the layout places to break lines.
        for (int i = 0; i < 200; ++i)
            text.push_back(i % 8 == 7 ? ' ' : static_cast<unsigned short>('a' + i % 26));
    }
};

Rig& rig() {
    // Built on first use and never deleted, so both benchmarks share one setup and the GUI's
    // global state is not torn down at exit.
    static Rig* r = new Rig;
    return *r;
}

void SetScaleText(benchmark::State& state) {
    Rig& r = rig();
    GUI::cGUIBasicFont* font = r.fonts[state.range(0)];
    if (!font || !r.box || !r.material) {
        state.SkipWithError("the fonts or the text material did not load");
        return;
    }
    cRenderableTextObject* t = GUI::gGUI.m_GraphicsLib.GetTextObject(0, false);
    t->Init(font, r.box, 40, r.material, true);
    // A view of the rig's characters and not a copy, which is fine because the rig lives until the
    // program ends.
    const Qo::PureUcs2 view(r.text.data(), int(r.text.size()));
    for (auto _ : state) {
        t->SetScaleText(view, 1, 4, 40, 12, 1, true, 0);
        benchmark::DoNotOptimize(t->m_TextInfo.m_LineCount);
    }
    // The size that the shared text creator was left with after the last pass. It shows whether
    // the text really shrank to the minimum.
    state.counters["pixelSize"] = GUI::gGUI.m_TextCreator.m_PixelSize;
    // Gives the text object back to the library, since the function may run several times for each
    // font.
    t->Release();
}
BENCHMARK(SetScaleText)->ArgName("trueType")->Arg(0)->Arg(1);

void GetAndReleaseModel(benchmark::State& state) {
    cGraphicsLib& lib = GUI::gGUI.m_GraphicsLib;
    // Called for its effect: when this benchmark runs alone, nothing else has loaded the library
    // yet. The reference above only names a member of the global GUI object, so it can be bound
    // first.
    rig();
    for (auto _ : state) {
        const cGraphicsLib::sModelRef ref = lib.GetModel(0);
        benchmark::DoNotOptimize(ref.m_Instance);
        // The model is returned in the same pass that took it, so at most one instance of node 0
        // is out and the pool cannot run dry.
        lib.ReleaseModel(ref);
    }
}
BENCHMARK(GetAndReleaseModel);

} // namespace
