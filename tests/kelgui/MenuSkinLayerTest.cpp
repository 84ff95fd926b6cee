// The menu skin layer and its texture changer, headless on kit movies ("skin.cfg", "skin_p.cfg":
// clip 0 hides the model, clip 1 reveals it) and kit tables whose "meta/skin/" folders hold the
// skin textures: hide, swap, reveal; a second load while hiding; a load while hidden; the
// orientation's movie; the changer's materials, sets and freed textures.

#include "KEL_GUI/Layers/TabletJDSkinLayer.h"
#include "KEL_GUI/Skin/GUISkinChangers.h"
#include "KEL_GUI/Skin/GUISkinHandler.h"

#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/GameGUIQOAnim.h"
#include "Qo/BitmapManager.h"
#include "Qo/EffectMaterial.h"
#include "Qo/MaterialManager.h"
#include "Qo/Texture.h"

#include "gui/support/HeadlessGuiFixture.h"
#include "writers/GuiModelBuilder.h"
#include "writers/TextureFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// The seed is mixed into each pixel byte so that textures get different contents. Since 29 is odd,
// the products differ modulo 256 for any 256 consecutive seeds: seed 30 gives 870 mod 256 = 102
// and seed 31 gives 131.
std::vector<uint8_t> qot(int seed) {
    TextureBytes pixels = patternPixels(32, 4, 4, 1);
    for (uint8_t& b : pixels)
        b = uint8_t(b ^ uint8_t(seed * 29));
    return qotPlaneFile(22, 4, 4, 1, pixels);
}

// Four of the seven entries become definitions, numbered 0 to 3: Body, Trim, Plain and the second
// Body. The overlong name, the entry without a Material and the bare word are dropped. Two
// definitions share body.qot, and second.qot is in none of the skin folders.
const char* const kChanger = R"(Menu = { Class = cTabletJDTextureChanger
  Materials = [
    { Material = Body
      Texture = body.qot }
    { Material = Trim
      Texture = trim.qot }
    { Material = Plain
      Texture = body.qot }
    { Material = Body
      Texture = second.qot }
    { Material = AVeryLongMaterialNameThatGoesOnAndOnPastTheSixtyFourCharactersAllowedHere
      Texture = body.qot }
    { Texture = missing_material.qot }
    Loose
  ]
}
)";

// Works on process-wide objects: the skin handler, the table lists and the material and bitmap
// repositories. SetUp fills them and TearDown empties them, so a test must not keep pointers into
// them beyond its end.
class MenuSkinLayer : public HeadlessGuiFixture {
protected:
    MenuSkinLayer() : HeadlessGuiFixture(320, 240, 100) {}

    // Table entries point at these previews without owning them. Each is allocated separately, so
    // its address stays valid when the vector grows.
    std::vector<std::unique_ptr<cTableInfoBase::Preview>> previews;
    // Held by an owner reference, as a model holds its materials.
    std::vector<Qo::EffectMaterial*> materials;
    // These are the textures the materials start with, and what the tests expect back when a skin
    // has nothing for a material. Trim has none, so its default is null.
    Qo::Texture* ownBody = nullptr;
    Qo::Texture* ownPlain = nullptr;

    void SetUp() override {
        HeadlessGuiFixture::SetUp();
        // Both table lists are global and are emptied first, so that tables 3 to 5 are the ones a
        // test sees.
        gTableInfoHolder.Reset();
        tableInfo.removeAll();
        // The skinned model with its hide (0) and reveal (1) clips of 0.3 s each.
        GuiModelDescription model;
        model.root.children = {guiPlane("Plane", 1, 1, 0)};
        GuiMaterial flat;
        flat.name = "Model";
        flat.effectSource = readGuiDataFile("effects/gui_plane.fx");
        model.materials = {flat};
        write("skin_model.qom", buildGuiModel(model));
        // Nine frames per clip at 0.3 s each means 30 frames a second. The two clips share one
        // animation and meet at frame 9.
        write("skin_model.qoa", buildGuiAnimation({{"hide", 0, 9}, {"reveal", 9, 18}}, 18));
        for (const char* movie : {"skin.cfg", "skin_p.cfg"})
            write(
                movie,
                "Root = { Class = cGUIQOGroupNode\n SkinnedModel = { Class = cGUIQOModelNode\n"
                "  File = skin_model.qom\n  Anim = { Class = cGUIQOAnimNode\n File = skin_model.qoa } } }\n");
        write("skin_handlers.cfg", kChanger);
        ownBody = guiTexture("own_body.qot", 1);
        ownPlain = guiTexture("own_plain.qot", 2);
        // The order of these three calls fixes the indices used by sampler(): 0 is Body, 1 is Trim
        // and 2 is Plain.
        material("Body", true, ownBody);
        material("Trim", true, nullptr);
        material("Plain", false, ownPlain); // no "textureSampler": never changed
        // Table 3 has both files, table 4 lacks trim.qot and table 5 has an empty folder. Together
        // they cover a full skin, a partial one and one that changes nothing.
        table(3, {"body.qot", "trim.qot"});
        table(4, {"body.qot"});
        table(5, {});
        // The handler starts last, when its configuration file, the materials and the tables are
        // already in place.
        gGUISkinHandler.Initialize(Qo::PureString(dir.file("skin_handlers.cfg").c_str()));
    }
    // The handler is shut down first, while the materials and textures it works on still exist.
    // The owner references are dropped before the material repository is cleaned up, and the
    // textures follow the materials that use them. The base class comes last because it was set up
    // first.
    void TearDown() override {
        gGUISkinHandler.Shutdown();
        for (Qo::EffectMaterial* m : materials)
            m->dropOwnerReference();
        Qo::materialRepository.cleanup();
        materials.clear();
        Qo::bitmapRepository.cleanup();
        gTableInfoHolder.Reset();
        tableInfo.removeAll();
        HeadlessGuiFixture::TearDown();
    }

    Qo::Texture* guiTexture(const std::string& relative, int seed) {
        // The offset of 100 keeps these seeds apart from those of the skins, which are 30, 31 and
        // 40, so a material's own texture never has the same bytes as a skin's.
        std::vector<uint8_t> bytes = qot(100 + seed);
        write(relative, std::string(bytes.begin(), bytes.end()));
        const int slot = Qo::bitmapRepository.addTexture(Qo::PureString(dir.file(relative).c_str()), true);
        Qo::bitmapRepository.loadTextures_(nullptr, false);
        // The pointer is fetched after loading and is not owned by the caller; the repository slot
        // is what it is read from.
        return Qo::bitmapRepository.texture(slot);
    }
    // The colour parameter comes first so that the texture parameter is not at index 0 and has to
    // be found by its name. The first reference is no longer used once the second parameter is
    // added, as adding may move the array.
    Qo::EffectMaterial* material(const std::string& name, bool sampler, Qo::Texture* own) {
        auto* m = new Qo::EffectMaterial;
        m->name = Qo::PureString(name.c_str());
        Qo::EffectMaterial::Parameter& colour = m->parameters.add();
        colour.name = Qo::PureString("color");
        colour.kind = Qo::EffectMaterial::Kind_Float;
        Qo::EffectMaterial::Parameter& p = m->parameters.add();
        p.name = Qo::PureString(sampler ? "textureSampler" : "otherSampler");
        p.kind = Qo::EffectMaterial::Kind_Texture;
        p.texture = own;
        p.resolved = true;
        // This reference is balanced by dropOwnerReference in TearDown.
        m->addOwnerReference();
        materials.push_back(m);
        Qo::materialRepository.add(*m, false);
        return m;
    }
    // Index 1 is the texture parameter, as material() adds it second.
    Qo::Texture* sampler(int i) const { return materials[size_t(i)]->parameters[1].texture.get(); }
    // The same id and skin path go into two lists, the shared entries of the holder and the plain
    // records, and the two must agree. The seed is id * 10 plus the file's index, so table 3 uses
    // 30 and 31.
    void table(int id, const std::vector<std::string>& files) {
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(id));
        previews.push_back(std::make_unique<cTableInfoBase::Preview>());
        previews.back()->ContextID = id;
        entry->preview = previews.back().get();
        entry->installed = true;
        entry->type = cTableInfoBase::kInstalled;
        entry->record.contextId = id;
        const std::string folder = dir.path() + "/t" + std::to_string(id) + "/meta/skin/";
        entry->record.skinPath = Qo::String(Qo::PureString(folder.c_str()));
        // The folder is made even when there are no files, so table 5 has an existing but empty
        // one.
        std::filesystem::create_directories(folder);
        for (size_t i = 0; i < files.size(); ++i) {
            std::vector<uint8_t> bytes = qot(id * 10 + int(i));
            write("t" + std::to_string(id) + "/meta/skin/" + files[i],
                  std::string(bytes.begin(), bytes.end()));
        }
        gTableInfoHolder.entries.add(entry);
        TableInfo& record = tableInfo.add();
        record.contextId = id;
        record.skinPath = entry->record.skinPath;
    }
    cTabletJDTextureChanger* changer() const {
        // The cast is unchecked. It fits because the handler is looked up by the class information
        // of the very type it is cast to.
        return static_cast<cTabletJDTextureChanger*>(
            gGUISkinHandler.GetHandler(&cTabletJDTextureChanger::s_ClassRTI).object);
    }
    // The skin is requested and loaded (the event fires within the frame of the load).
    void load(int id) {
        gGUISkinHandler.SetGuiSkin(id);
        for (int i = 0; i < 3; ++i)
            gGUISkinHandler.Process(1.0f / 60);
        // A failed ASSERT in a helper returns from the helper alone; the calling test goes on.
        ASSERT_TRUE(gGUISkinHandler.IsGuiSkinChangePrepared());
    }
    // Counts the slots that hold a texture, not the slots themselves, since a slot can be empty.
    static int liveTextures() {
        int n = 0;
        for (int i = 0; i < Qo::bitmapRepository.slots.getCount(); ++i)
            n += Qo::bitmapRepository.slots[i].texture.get() != nullptr ? 1 : 0;
        return n;
    }
    // The layer is initialised with the library before the library is initialised and uploaded,
    // and PostInitialize follows once that is done. Callers must not swap these steps.
    void build(cTabletJDSkinLayer& layer) {
        layer.SetScene(&scene);
        layer.Initialize(host->loadRepository, &lib());
        lib().Initialize(false);
        lib().Upload();
        layer.PostInitialize();
    }
};

TEST_F(MenuSkinLayer, TheChangerMapsNamedMaterialsToTheSkinsFilesAndFreesTheSetItLeaves) {
    cTabletJDTextureChanger* c = changer();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetDefinitions().getCount(), 4) << "bad entries skipped";
    gGUISkinHandler.UpdateMaterials(nullptr, false);
    // The two definitions for Body yield one node, and the check below shows that it belongs to
    // the first of them, definition 0.
    ASSERT_EQ(c->GetNodes().getCount(), 2) << "Body and Trim; Plain has no sampler";
    EXPECT_EQ(c->GetNodes()[0].m_Definition, 0);

    load(3);
    Qo::SharedPointer<cTabletJDSkinTextureSet> first = c->GetLoadedSet();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_Entries.getCount(), 3) << "body, trim and body again; second.qot is missing";
    EXPECT_EQ(sampler(0), ownBody) << "loaded, not applied";
    first->Apply();
    EXPECT_TRUE(first->m_Applied);
    EXPECT_EQ(sampler(0), first->Find(0));
    EXPECT_EQ(sampler(1), first->Find(1));
    EXPECT_EQ(sampler(2), ownPlain);

    // Taken while the first skin is applied, so it includes that skin's two textures. Body and
    // Plain use the same file, which is why three entries make two textures.
    const int before = liveTextures();
    first->Apply(); // the applied set again: nothing changes, nothing is freed
    EXPECT_EQ(liveTextures(), before);
    EXPECT_EQ(sampler(0), first->Find(0));

    // Another skin: table 4 has no trim, so Trim goes back to its own (no) texture; the first
    // set's textures are freed once nothing holds them.
    load(4);
    Qo::SharedPointer<cTabletJDSkinTextureSet> second = c->GetLoadedSet();
    ASSERT_TRUE(second);
    // The test's own reference has to go before the second set is applied. Otherwise it would keep
    // the first set alive and its textures would still be counted.
    first = Qo::SharedPointer<cTabletJDSkinTextureSet>();
    second->Apply();
    EXPECT_EQ(sampler(0), second->Find(0));
    EXPECT_EQ(sampler(1), nullptr);
    // Two textures leave and one arrives: before - 2 + 1.
    EXPECT_EQ(liveTextures(), before - 1) << "the first skin's two textures went, the second's one came";

    // No skin folder files: the defaults come back.
    c->SetDefaultTextures();
    EXPECT_EQ(sampler(0), ownBody);
    EXPECT_EQ(c->GetAppliedSet().get(), nullptr);
}

TEST_F(MenuSkinLayer, ASkinIsSwappedWhileTheModelIsAwayAndTheLatestOfTwoLoadsWins) {
    gGUISkinHandler.UpdateMaterials(nullptr, false);
    cTabletJDSkinLayer layer(Qo::PureString("MenuSkin"));
    build(layer);
    // Loaded while the layer is hidden: applied at once.
    load(5);
    EXPECT_EQ(layer.GetSkinChangeState(), cTabletJDSkinLayer::Change_None);
    ASSERT_TRUE(layer.GetAppliedSet());
    // A skin without files still yields a set, just an empty one, so an applied set does not mean
    // that a material was changed.
    EXPECT_EQ(layer.GetAppliedSet()->m_Entries.getCount(), 0);

    layer.Activate();
    ASSERT_TRUE(layer.GetMovie()->m_Shown);
    EXPECT_EQ(layer.GetMovie().get(), layer.GetLandscapeMovie().get());
    load(3);
    EXPECT_EQ(layer.GetSkinChangeState(), cTabletJDSkinLayer::Change_Hiding);
    // Skin 5 brought no files, so Body still has its own texture at this point.
    EXPECT_EQ(sampler(0), ownBody) << "not swapped while the model is still in sight";
    // One step of 0.1 s is a third of the hide clip, so the next load falls in the middle of it.
    layer.Process(0.1f);
    load(4); // a second skin while the hide clip plays
    EXPECT_EQ(layer.GetSkinChangeState(), cTabletJDSkinLayer::Change_Hiding);
    std::vector<int> states{layer.GetSkinChangeState()};
    // The two clips last 0.6 s together, and 20 steps of 0.1 s leave ample room. The limit keeps
    // the loop from running forever if the state never returns to none.
    for (int i = 0; i < 20 && layer.GetSkinChangeState() != cTabletJDSkinLayer::Change_None; ++i) {
        layer.Process(0.1f);
        if (states.back() != layer.GetSkinChangeState())
            states.push_back(layer.GetSkinChangeState());
    }
    // Just the changes of state are noted: 2 while hiding, 1 while the model comes back, 0 when
    // done. The second load must not add another round.
    EXPECT_EQ(states, (std::vector<int>{2, 1, 0}));
    ASSERT_TRUE(layer.GetAppliedSet());
    EXPECT_EQ(layer.GetAppliedSet().get(), changer()->GetLoadedSet().get()) << "the latest set";
    EXPECT_EQ(sampler(0), layer.GetAppliedSet()->Find(0));

    // Upright shows the portrait movie; between the landscape ones nothing is hidden.
    Qo::SharedPointer<cGUIQOMovie> landscape = layer.GetMovie();
    // Orientation 2 is the other landscape one, so the same movie object has to stay in place and
    // shown.
    layer.ChangeOrientation(2);
    EXPECT_EQ(layer.GetMovie().get(), landscape.get());
    EXPECT_TRUE(landscape->m_Shown);
    layer.ChangeOrientation(3);
    EXPECT_EQ(layer.GetMovie().get(), layer.GetPortraitMovie().get());
    EXPECT_TRUE(layer.GetMovie()->m_Shown);
    EXPECT_FALSE(landscape->m_Shown);
    layer.Deactivate();
    EXPECT_FALSE(layer.GetMovie()->m_Shown);
    layer.Destroy();
}

TEST_F(MenuSkinLayer, WithoutTheChangerTheModelKeepsItsDefaults) {
    write("skin_handlers.cfg", "");
    // This second Initialize replaces the configuration from SetUp with an empty file, so no
    // changer exists.
    gGUISkinHandler.Initialize(Qo::PureString(dir.file("skin_handlers.cfg").c_str()));
    cTabletJDSkinLayer layer(Qo::PureString("MenuSkin"));
    build(layer);
    layer.Activate();
    load(3);
    // One second is longer than both clips together, so a skin change, had one begun, would have
    // run its course by now.
    for (int i = 0; i < 10; ++i)
        layer.Process(0.1f);
    EXPECT_EQ(layer.GetSkinChangeState(), cTabletJDSkinLayer::Change_None);
    EXPECT_FALSE(layer.GetAppliedSet());
    EXPECT_EQ(sampler(0), ownBody);
}

} // namespace
