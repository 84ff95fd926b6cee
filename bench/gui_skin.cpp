// The menus' skins over 300 skinnable materials (tinted as well):
// - the load of a 64-texture skin (the frame hitch), alternating between two tables;
// - one frame of the changers' Process while the cross-fade and the colour blend run, with
//   the allocations per frame as a counter.

#include "KEL_GUI/Skin/GUISkinChangers.h"
#include "KEL_GUI/Skin/GUISkinHandler.h"

#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "Qo/BitmapManager.h"
#include "Qo/EffectMaterial.h"
#include "Qo/MaterialManager.h"

#include "gui/support/RTITestClasses.h"
#include "support/CountingNew.h"
#include "support/FileSystemSupport.h"
#include "writers/TextureFileWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace qotest;

constexpr int kMaterials = 300;
// The skin files are named g0, g4 and so on up to g252, so 64 of the 300 materials have a
// counterpart in a skin.
constexpr int kSkinTextures = 64;

// Only the low byte of the seed counts. Table 3 uses the seeds 192 to 255 and table 4 uses 256 to
// 319, which act as 0 to 63, so no two skin textures share a seed byte.
std::vector<uint8_t> qot(int seed) {
    TextureBytes pixels = patternPixels(32, 4, 4, 1);
    for (uint8_t& b : pixels)
        b = uint8_t(b ^ uint8_t(seed));
    return qotPlaneFile(22, 4, 4, 1, pixels);
}

struct Rig {
    qotest::TempDir dir;
    std::vector<Qo::SharedPointer<Qo::EffectMaterial>> materials;
    int table = 3;

    Rig() {
        qotest::initializeRTIOnce();
        qotest::sizeDefaultFileSystem();
        qotest::writeTreeFile(dir, "skin_handlers.cfg",
                              "Textures = { Class = cGUISkinTextureChanger }\n"
                              "Colours = { Class = cGUISkinColorChanger }\n");
        gGUISkinHandler.Initialize(Qo::PureString(dir.file("skin_handlers.cfg").c_str()));
        for (int i = 0; i < kMaterials; ++i) {
            const std::string name = "gui/g" + std::to_string(i) + ".qot";
            qotest::writeTreeFile(dir, name, qot(i));
            const int slot = Qo::bitmapRepository.addTexture(Qo::PureString(dir.file(name).c_str()), true);
            Qo::bitmapRepository.loadTextures_(nullptr, false);
            auto* m = new Qo::EffectMaterial;
            // Parameters 2 to 4 are textures and the rest floats; below, 7 and 8 get their names,
            // 8 becomes a Float4, and 4 takes the texture loaded just above.
            for (int p = 0; p < 9; ++p) {
                Qo::EffectMaterial::Parameter& parameter = m->parameters.add();
                parameter.kind =
                    p >= 2 && p <= 4 ? Qo::EffectMaterial::Kind_Texture : Qo::EffectMaterial::Kind_Float;
            }
            m->parameters[7].name = Qo::PureString("tw3");
            m->parameters[8].name = Qo::PureString("skinColor1");
            m->parameters[8].kind = Qo::EffectMaterial::Kind_Float4;
            m->parameters[4].texture = Qo::bitmapRepository.texture(slot);
            materials.emplace_back(m);
            Qo::materialRepository.add(*m, false);
        }
        // Called once the 300 materials are in the repository, before the first skin is set.
        gGUISkinHandler.UpdateMaterials(nullptr, true);
        // Each table is entered twice, in the holder and in the global table list, with the same
        // id and skin path. The second colour component is 0 for table 3 and 1 for table 4, so
        // every switch gives the colour blend a change to run.
        for (int id : {3, 4}) {
            auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(id));
            entry->installed = true;
            entry->record.contextId = id;
            const std::string folder = dir.path() + "/t" + std::to_string(id) + "/meta/skin/";
            entry->record.skinPath = Qo::String(Qo::PureString(folder.c_str()));
            entry->record.skinColor1[1] = id == 3 ? 0.0f : 1.0f;
            gTableInfoHolder.entries.add(entry);
            TableInfo& record = tableInfo.add();
            record.contextId = id;
            record.skinPath = entry->record.skinPath;
            for (int k = 0; k < kSkinTextures; ++k)
                qotest::writeTreeFile(
                    dir, "t" + std::to_string(id) + "/meta/skin/g" + std::to_string(k * 4) + ".qot",
                    qot(id * 64 + k));
        }
    }

    // The next table's skin, loaded in this frame.
    void switchSkin() {
        // The table starts as 3, so the first switch goes to 4. The Process call below is already
        // the first step of the new fade.
        table = table == 3 ? 4 : 3;
        gGUISkinHandler.SetGuiSkin(table);
        gGUISkinHandler.Process(1.0f / 60);
    }
};

// Both benchmarks share one rig that is never deleted. Its constructor fills global repositories
// and table lists, and a second rig would add the same entries again.
Rig& rig() {
    static Rig* instance = new Rig;
    return *instance;
}

// The next switch comes after a single Process, so the fades never run to their end here.
void BM_SkinLoad64Textures300Materials(benchmark::State& state) {
    Rig& r = rig();
    for (auto _ : state)
        r.switchSkin();
}
BENCHMARK(BM_SkinLoad64Textures300Materials)->Unit(benchmark::kMillisecond);

void BM_SkinChangersProcessPerFrame(benchmark::State& state) {
    Rig& r = rig();
    long long allocations = 0, frames = 0;
    int frame = 0;
    for (auto _ : state) {
        // A fade runs 34 frames: start the next one outside the measured time.
        if (frame++ % 34 == 0) {
            // Reached at frames 0, 34, 68 and so on. Both the skin load and the fade's first
            // Process inside switchSkin stay out of the measured time.
            state.PauseTiming();
            r.switchSkin();
            state.ResumeTiming();
        }
        // Created after the switch and anew for each frame, so the allocations of loading a skin
        // are not counted.
        qotest::AllocationCounter counter;
        gGUISkinHandler.Process(1.0f / 60);
        allocations += counter.allocations();
        ++frames;
    }
    state.counters["allocations_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
}
BENCHMARK(BM_SkinChangersProcessPerFrame);

} // namespace
