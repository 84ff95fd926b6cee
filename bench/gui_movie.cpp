// A GUI movie of about 500 nodes (83 models placed at dummies of an outer model, each with
// two planes, a space owner, a clip area and a group): one Process with its validation pass
// while nothing moved, and one after the outer model moved (every placed model and clip area
// is recomputed). The host's context is the recording GL fake.

#include "GUI/GUI.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "Qo/Model.h"
#include "Qo/Scene.h"
#include "Qo/Transformable.h"
#include "Qo/TypeRegistry.h"

#include "gui/support/RTITestClasses.h"
#include "gui/support/RecordingHost.h"
#include "support/FileSystemSupport.h"
#include "support/TestSupport.h"
#include "support/gl/RecordedContext.h"
#include "writers/GuiModelBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 83;

// Opens in binary mode so the model bytes reach the disk unchanged on every platform.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

qotest::GuiMaterial material(const std::string& name) {
    qotest::GuiMaterial m;
    m.name = name;
    m.effectSource = "technique Main { pass P0 { } pass Restore { } }\n";
    return m;
}

// The members are destroyed in reverse order after the destructor's body, so the GL context and
// the temporary folder, declared first, outlive the scene and everything else here.
struct Rig {
    qotest::RecordedContext gl;
    qotest::TempDir dir;
    qotest::RecordingHost* host = new qotest::RecordingHost;
    qotest::GUIScope* scope = nullptr;
    Qo::Fp::Scene scene;
    Qo::SharedPointer<cGUIQOMovie> movie;
    cGUIQOModelNode* outer = nullptr;

    Rig() {
        Qo::TypeInfo::update();
        qotest::initializeRTIOnce();
        qotest::sizeDefaultFileSystem();
        host->context = &gl.context;
        host->freeTextures = false;
        // Both paths point into the temporary folder, where the two models and big.cfg are written
        // below under the bare names that the configuration uses.
        host->configPath = dir.path() + "/";
        host->gfxPath = dir.path() + "/";
        scope = new qotest::GUIScope(host);

        qotest::GuiModelDescription panel;
        // The dummies stand on a grid ten wide: the remainder gives the column and the integer
        // division the row, so D27 lies at (7, 2) and the last, D82, at (2, 8).
        for (int i = 0; i < kItems; ++i)
            panel.root.children.push_back(
                qotest::guiDummy("D" + std::to_string(i)).at(float(i % 10), float(i / 10)));
        writeFile(dir.file("panel.qom"), qotest::buildGuiModel(panel));
        qotest::GuiModelDescription item;
        item.root.children = {qotest::guiPlane("Face", 1, 1, 0), qotest::guiRectangle("Area", 1, 1)};
        item.materials = {material("FaceMat")};
        writeFile(dir.file("item.qom"), qotest::buildGuiModel(item));

        // Each item adds six nodes (the model, Face, Owner, Clip, Group and Copy), so 83 items and
        // the root make 499.
        std::string cfg = "Root = { Class = cGUIQOModelNode\n File = panel.qom\n";
        for (int i = 0; i < kItems; ++i) {
            const std::string n = std::to_string(i);
            // The names tie the configuration to the models built above: D and the number is a
            // dummy of panel.qom, Face and Area are the plane and the rectangle of item.qom.
            // Rename them in both places.
            cfg += "  I" + n + " = { Class = cGUIQOModelNode\n File = item.qom\n PosDummy = D" + n + "\n" +
                   "    Face = { Class = cGUIQOPlaneNode\n Plane = Face }\n" +
                   "    Owner = { Class = cGUIQOSpaceOwnerNode\n SpaceName = Face }\n" +
                   "    Clip = { Class = cGUIQOClipAreaNode\n Rectangle = Area }\n" +
                   "    Group = { Class = cGUIQOGroupNode\n Copy = { Class = cGUIQOPlaneNode\n Plane = Face "
                   "} } }\n";
        }
        cfg += "}\n";
        writeFile(dir.file("big.cfg"), std::vector<uint8_t>(cfg.begin(), cfg.end()));

        cGraphicsLib& lib = GUI::gGUI.m_GraphicsLib;
        // The movie receives the graphics library first, then the library is initialised and
        // uploaded, and PostInitialize and Show follow the upload.
        movie = new cGUIQOMovie();
        movie->Initialize(Qo::PureString("big.cfg"), host->loadRepository, &lib, &scene);
        lib.Initialize(false);
        lib.Upload();
        movie->PostInitialize();
        movie->Show();
        // The cast leaves null when there is no root or it is of another class; both benchmarks
        // test for that before they use it.
        outer = dynamic_cast<cGUIQOModelNode*>(movie->m_Root);
    }
    // The movie was initialised with the graphics library, so it is hidden and its reference
    // dropped before the library is reset and the scope deleted.
    ~Rig() {
        movie->Hide();
        movie = nullptr;
        GUI::gGUI.m_GraphicsLib.Reset();
        delete scope;
    }
};

// The rig is built before the loop, so loading is not timed, and nothing is invalidated between
// the calls.
void BM_MovieProcessStill(benchmark::State& state) {
    Rig rig;
    if (!rig.outer) {
        state.SkipWithError("the movie did not load");
        return;
    }
    for (auto _ : state)
        rig.movie->Process(0.016f);
}
BENCHMARK(BM_MovieProcessStill);

void BM_MovieProcessOuterModelMoved(benchmark::State& state) {
    Rig rig;
    if (!rig.outer || !rig.outer->GetModel()) {
        state.SkipWithError("the movie did not load");
        return;
    }
    auto* root = dynamic_cast<Qo::Fp::Transformable*>(rig.outer->GetModel()->root);
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    float x = 0;
    for (auto _ : state) {
        // Only this element moves, to 0.001, 0.002 and so on; the rest stays the identity.
        m.m[12] = (x += 0.001f);
        root->setWorldMatrix(m);
        // The matrix was set on the model's root directly and not through the node, so the node is
        // told separately before Process runs.
        rig.outer->InvalidateWorldMatrix();
        rig.movie->Process(0.016f);
    }
}
BENCHMARK(BM_MovieProcessOuterModelMoved);

} // namespace
