// The menus' skins: the handler's loads and refreshes, the texture changer's binding by base
// name and its cross-fade, the colour changer's tints, the hardened skin listing and the
// product's "skin_handlers.cfg".

#include "KEL_GUI/Skin/GUISkinHandler.h"
#include "KEL_GUI/Skin/GUISkinChangers.h"

#include "App/Applet.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "KEL_GUI/KELGUILog.h"
#include "demo/DemoTable.h"
#include "demo/DemoTableHost.h"
#include "gui/support/RTITestClasses.h"
#include "support/CountingNew.h"
#include "support/FileSystemSupport.h"
#include "support/LogLines.h"
#include "writers/TextureFileWriter.h"

#include "Qo/BitmapManager.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Light.h"
#include "Qo/MaterialManager.h"
#include "Qo/Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Stands in for the frame's answer on whether a flow change is running. Tests set the flag to hold
// back a load and clear it to let the load go.
struct FlowChangeSeam : Seams::GuiFrame {
    bool changing = false;
    bool flowChangeRunning() override { return changing; }
};

// A listing of entries no folder of plain files can hold.
class CraftedListing : public Qo::FileSystem_General {
public:
    std::vector<std::string> entries;
    // Ignores the folder and the filter and hands out the prepared entries. Names are built with
    // an explicit length so that one with a zero byte inside arrives whole. Opening and reading
    // files still goes to the real file system of the base class.
    int getFileList(Qo::PureString, Qo::DynamicArray<Qo::String>& names, int) override {
        for (const std::string& name : entries)
            names.add(Qo::String(Qo::PureString(name.data(), int(name.size()))));
        return 0;
    }
};

// Mixes the seed into each pixel byte so that textures with different seeds differ. Seed 30 gives
// 870, which cut to 8 bits is 102, the value XORed in. As 29 is odd, no two seeds below 256 share
// a value.
std::vector<uint8_t> qot(int seed) {
    TextureBytes pixels = patternPixels(32, 4, 4, 1);
    for (uint8_t& b : pixels)
        b = uint8_t(b ^ uint8_t(seed * 29));
    return qotPlaneFile(22, 4, 4, 1, pixels);
}

// Parameters keep raw words, so the bits are copied rather than converted. The word picks the
// channel of a four-part colour: 0 is red and 1 is green.
float floatOf(const Qo::EffectMaterial& m, int index, int word = 0) {
    float v;
    std::memcpy(&v, &m.parameters[index].words[word], sizeof v);
    return v;
}

// The usual configuration: textures first, then colours. Only the first colour gets a default, so
// the second shows what happens without one.
const char* const kChangers = "Textures = { Class = cGUISkinTextureChanger }\n"
                              "Colours = { Class = cGUISkinColorChanger\n"
                              "    DefaultColor1 = 0x336699 }\n";

// Works on the global gGUISkinHandler. A test calls initialize, adds materials and has
// UpdateMaterials register them, adds tables, requests a skin and then runs frames, since a
// request made with SetGuiSkin is loaded in Process. Each finished load adds its id to loads.
class GUISkin : public testing::Test {
protected:
    void SetUp() override {
        initializeRTIOnce();
        sizeDefaultFileSystem();
        // The seam pointer is global, so the earlier one is kept and put back in TearDown, before
        // the fixture's own seam is destroyed.
        m_PreviousFrame = Seams::current.guiFrame;
        Seams::current.guiFrame = &seam;
        // The table lists and the device flag are globals too and are emptied on both sides of a
        // test, so that no table or limit carries over.
        gTableInfoHolder.Reset();
        tableInfo.removeAll();
        gApplet.limitedDevice = 0;
        loads.clear();
        gGUISkinHandler.m_SkinLoadedEvent.RegisterEventHandler(
            Qo::Delegate<void(int)>::create<GUISkin, &GUISkin::OnLoaded>(*this));
    }
    // The event handler goes first because the global handler outlives this fixture. The changers
    // shut down while the materials they refer to still exist, and the repositories are emptied
    // after that.
    void TearDown() override {
        gGUISkinHandler.m_SkinLoadedEvent.UnregisterEventHandler(this);
        gGUISkinHandler.Shutdown();
        materials.clear();
        Qo::materialRepository.cleanup();
        Qo::bitmapRepository.cleanup();
        gTableInfoHolder.Reset();
        tableInfo.removeAll();
        gApplet.limitedDevice = 0;
        Seams::current.guiFrame = m_PreviousFrame;
    }

    void OnLoaded(int id) { loads.push_back(id); }

    // An empty text writes no file, so the handler is pointed at a path that does not exist.
    void initialize(const std::string& cfg) {
        if (!cfg.empty())
            writeTreeFile(dir, "skin_handlers.cfg", cfg);
        gGUISkinHandler.Initialize(Qo::PureString(dir.file("skin_handlers.cfg").c_str()));
    }

    // An entry of the table list and, when installed, its table record with the skin folder
    // "t<id>/meta/skin/" holding the named files.
    cTableInfoBase* table(int id, bool installed, const std::vector<std::string>& skinFiles = {},
                          const float* colour1 = nullptr, const float* colour2 = nullptr) {
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(id));
        // The entry holds a plain pointer to its preview, so the fixture owns the preview. Holding
        // it through unique_ptr keeps its address fixed when the vector grows.
        previews.push_back(std::make_unique<cTableInfoBase::Preview>());
        previews.back()->ContextID = id;
        entry->preview = previews.back().get();
        entry->installed = installed;
        entry->type = installed ? cTableInfoBase::kInstalled : cTableInfoBase::kObtainable;
        entry->record.contextId = id;
        const std::string folder = dir.path() + "/t" + std::to_string(id) + "/meta/skin/";
        entry->record.skinPath = Qo::String(Qo::PureString(folder.c_str()));
        // A colour that is not passed leaves the record's own values alone.
        for (int c = 0; c < 3; ++c) {
            if (colour1)
                entry->record.skinColor1[c] = colour1[c];
            if (colour2)
                entry->record.skinColor2[c] = colour2[c];
        }
        // The seed joins table id and file position, so the second file of table 3 gets seed 31
        // and looks different from the first.
        for (size_t i = 0; i < skinFiles.size(); ++i)
            writeTreeFile(dir, "t" + std::to_string(id) + "/meta/skin/" + skinFiles[i],
                          qot(id * 10 + int(i)));
        gTableInfoHolder.entries.add(entry);
        // The same id and folder also go into the global tableInfo list. A test that changes the
        // skin path later has to change both copies.
        TableInfo& record = tableInfo.add();
        record.contextId = id;
        record.skinPath = entry->record.skinPath;
        return entry.get();
    }

    // A GUI texture read into a named repository slot, as a model's material gets it.
    Qo::Texture* guiTexture(const std::string& relative, int seed) {
        // The file has to be on disk before the load pass, and the texture is fetched from its
        // slot only after that pass.
        writeTreeFile(dir, relative, qot(100 + seed));
        const int slot = Qo::bitmapRepository.addTexture(Qo::PureString(dir.file(relative).c_str()), true);
        Qo::bitmapRepository.loadTextures_(nullptr, false);
        return Qo::bitmapRepository.texture(slot);
    }

    // A material in the repository: textures at 2, 3 and 4 (the own one at 4), weights at 5, 6
    // and 7, the last named "tw3" when skinnable; extra parameters after them.
    Qo::EffectMaterial* material(const std::string& name, Qo::Texture* own, bool tw3 = true) {
        // The changer counts slots from the own texture: slot 0 is texture 4 with weight 5, slot 1
        // is texture 2 with weight 6, and slot 2 is texture 3 with weight 7. Textures 2 and 3
        // start empty here and are filled by UpdateMaterials. The fixture's list keeps the
        // material alive.
        auto* m = new Qo::EffectMaterial;
        m->name = Qo::PureString(name.c_str());
        for (int i = 0; i < 8; ++i) {
            Qo::EffectMaterial::Parameter& p = m->parameters.add();
            p.kind = i >= 2 && i <= 4 ? Qo::EffectMaterial::Kind_Texture : Qo::EffectMaterial::Kind_Float;
            if (i == 7 && tw3)
                p.name = Qo::PureString("tw3");
        }
        m->parameters[4].texture = own;
        materials.emplace_back(m);
        Qo::materialRepository.add(*m, false);
        return m;
    }
    // Appends behind the eight standard parameters, so the first extra one has index 8 and the
    // second index 9.
    Qo::EffectMaterial::Parameter& addParameter(Qo::EffectMaterial* m, const char* name, int kind) {
        Qo::EffectMaterial::Parameter& p = m->parameters.add();
        p.name = Qo::PureString(name);
        p.kind = kind;
        return p;
    }

    // The cast holds because the handler is looked up by this very class. It needs a configuration
    // that names the changer, and node, skinTexture and names rely on it as well.
    cGUISkinTextureChanger* textures() const {
        return static_cast<cGUISkinTextureChanger*>(
            gGUISkinHandler.GetHandler(&cGUISkinTextureChanger::s_ClassRTI).object);
    }
    cGUISkinColorChanger* colours() const {
        return static_cast<cGUISkinColorChanger*>(
            gGUISkinHandler.GetHandler(&cGUISkinColorChanger::s_ClassRTI).object);
    }
    // Searched anew on each call, so tests see the node's state after the latest frame. Null means
    // the changer did not take the material.
    const cGUISkinTextureChanger::sMaterialNode* node(const Qo::EffectMaterial* m) const {
        for (const auto& n : textures()->GetNodes())
            if (n.m_Material == m)
                return &n;
        return nullptr;
    }
    // Names and loaded textures run in parallel, so the position of the name is the position of
    // its texture. The comparison is exact in case, and a name that is not loaded gives null.
    Qo::Texture* skinTexture(const std::string& base) const {
        const auto& names = textures()->GetNames();
        for (int i = 0; i < names.getCount(); ++i)
            if (std::string(names[i].getText(), size_t(names[i].getLength())) == base)
                return textures()->GetLoadedTexture(i);
        return nullptr;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Qo::String& n : textures()->GetNames())
            out.emplace_back(n.getText(), size_t(n.getLength()));
        return out;
    }
    // One frame is a sixtieth of a second. The first frame after a request both loads the skin and
    // takes the first step of its fade.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            gGUISkinHandler.Process(1.0f / 60);
    }

    TempDir dir;
    FlowChangeSeam seam;
    std::vector<int> loads;
    std::vector<std::unique_ptr<cTableInfoBase::Preview>> previews;
    std::vector<Qo::SharedPointer<Qo::EffectMaterial>> materials;

private:
    Seams::GuiFrame* m_PreviousFrame = nullptr;
};

// ---- requests and refreshes ---------------------------------------------------------------

TEST_F(GUISkin, WithoutTheFileEveryRequestCompletesAtOnceAndRaisesTheEvent) {
    // With no changers there is nothing to load, so this test shows the request logic by itself.
    initialize("");
    EXPECT_EQ(gGUISkinHandler.GetChangers().getCount(), 0);
    EXPECT_TRUE(gGUISkinHandler.IsGuiSkinChangePrepared()) << "skin 0 counts as loaded";
    frames(1);
    EXPECT_TRUE(loads.empty()) << "the loaded id while idle: no load";

    gGUISkinHandler.SetGuiSkin(5);
    EXPECT_FALSE(gGUISkinHandler.IsGuiSkinChangePrepared());
    // The same id again before any frame has run must not queue a second load.
    gGUISkinHandler.SetGuiSkin(5);
    frames(3);
    EXPECT_EQ(loads, std::vector<int>{5}) << "one id twice: one load";
    EXPECT_TRUE(gGUISkinHandler.IsGuiSkinChangePrepared());
    EXPECT_EQ(gGUISkinHandler.GetCurrentId(), 5);

    // No load starts while a flow change runs; the request waits for the first frame after it.
    gGUISkinHandler.SetGuiSkin(-1);
    seam.changing = true;
    frames(2);
    EXPECT_EQ(loads, std::vector<int>{5});
    EXPECT_FALSE(gGUISkinHandler.IsGuiSkinChangePrepared());
    seam.changing = false;
    frames(1);
    EXPECT_EQ(loads, (std::vector<int>{5, -1}));
    EXPECT_TRUE(gGUISkinHandler.IsGuiSkinChangePrepared());
}

TEST_F(GUISkin, ALimitedDeviceChangesNothing) {
    initialize(kChangers);
    table(3, true);
    // Set after initialize, so the changers and the table exist and the flag alone is what blocks
    // the request. Even the forced refresh leaves both ids at 0.
    gApplet.limitedDevice = 1;
    gGUISkinHandler.SetGuiSkin(3);
    gGUISkinHandler.RefreshGUISkin(3, true);
    frames(2);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(gGUISkinHandler.GetCurrentId(), 0);
    EXPECT_EQ(gGUISkinHandler.GetRequestedId(), 0);
}

TEST_F(GUISkin, ARefreshReloadsForAChangedStartableFlagAnotherTableOrForce) {
    initialize(kChangers);
    cTableInfoBase* three = table(3, true);
    table(4, true);
    // Ids past 16 bits compare whole: they neither reload at every refresh nor alias id 3.
    cTableInfoBase* wide = table(0x10003, true);
    // This load does not go through RefreshGUISkin, so the refresh has no table to compare with
    // yet. That is why the first step below reloads although skin 3 is already current.
    gGUISkinHandler.SetGuiSkin(3);
    frames(1);
    ASSERT_EQ(loads, std::vector<int>{3});

    struct Step {
        int id;
        bool force;
        bool startable3;
        bool startableWide;
        bool reloads;
        const char* why;
    };
    // The steps run in order on one handler and each is judged against the refresh before it, so
    // moving or removing a step changes what the later ones should expect. The wide id 0x10003 has
    // 3 in its low 16 bits, which is how it could be mistaken for table 3.
    const Step steps[] = {
        {3, false, true, true, true, "first refresh of the table"},
        {3, false, true, true, false, "same table, same flag"},
        {3, false, false, true, true, "the startable flag changed"},
        {3, false, false, true, false, "and stays"},
        {3, true, false, true, true, "force"},
        {4, false, false, true, true, "another table"},
        {3, false, false, true, true, "back: the last refresh was for another table"},
        {0x10003, false, false, true, true, "a wide id"},
        {0x10003, false, false, true, false, "the wide id again"},
        {0x10003, false, false, false, true, "the wide id's flag changed"},
        {3, false, false, false, true, "id 3 after the wide id"},
        {-1, false, false, false, true, "no table: the last table's skin goes"},
        {-1, false, false, false, false, "no table again"},
        {-1, true, false, false, true, "no table, forced"},
    };
    for (const Step& step : steps) {
        // The installed fields of both tables are set before each refresh, as they provide the
        // startable flag it compares.
        three->installed = step.startable3;
        wide->installed = step.startableWide;
        const size_t before = loads.size();
        gGUISkinHandler.RefreshGUISkin(step.id, step.force);
        // No frame runs in between: outside a flow change the refresh loads within the call
        // itself.
        EXPECT_EQ(loads.size() - before, step.reloads ? 1u : 0u) << step.why;
        EXPECT_TRUE(gGUISkinHandler.IsGuiSkinChangePrepared()) << step.why;
    }

    // During a flow change the refresh waits, unprepared.
    seam.changing = true;
    gGUISkinHandler.RefreshGUISkin(4, false);
    EXPECT_FALSE(gGUISkinHandler.IsGuiSkinChangePrepared());
    // The last step above ended on no table, and that stays current while the refresh waits.
    EXPECT_EQ(gGUISkinHandler.GetCurrentId(), -1);
    const size_t before = loads.size();
    frames(1);
    EXPECT_EQ(loads.size(), before);
    seam.changing = false;
    frames(1);
    EXPECT_EQ(loads.back(), 4);
}

// ---- textures ------------------------------------------------------------------------------

TEST_F(GUISkin, ASkinFileReplacesEveryGuiTextureOfTheSameBaseNameWithACrossFade) {
    initialize(kChangers);
    // The three GUI textures lie in different folders and one has a capital letter, so the test
    // separates matching by base name from matching by path or without case.
    Qo::Texture* a = guiTexture("gui/a.qot", 1);
    Qo::Texture* b = guiTexture("gui/deep/er/b.qot", 2);
    Qo::Texture* c = guiTexture("gui/C.qot", 3);
    Qo::EffectMaterial* ma = material("ma", a);
    Qo::EffectMaterial* mb = material("mb", b);
    Qo::EffectMaterial* mc = material("mc", c);
    Qo::EffectMaterial* plain = material("plain", a, false);
    // Registers the materials added so far. It also puts the own texture into the two spare slots
    // and gives the first slot the full weight, so the picture is unchanged before any skin
    // arrives.
    gGUISkinHandler.UpdateMaterials(nullptr, true);
    ASSERT_NE(node(ma), nullptr);
    ASSERT_NE(node(mb), nullptr);
    ASSERT_NE(node(mc), nullptr);
    EXPECT_EQ(node(plain), nullptr) << "without \"tw3\" a material is not skinnable";
    EXPECT_EQ(ma->parameters[2].texture.get(), a);
    EXPECT_EQ(ma->parameters[3].texture.get(), a);
    EXPECT_EQ(floatOf(*ma, 5), 1.0f);

    // The files are given out of order and with one of another kind, to show both the sorting and
    // the filter.
    table(3, true, {"b.qot", "a.qot", "c.qot", "readme.txt"});
    gGUISkinHandler.SetGuiSkin(3);
    frames(1);
    ASSERT_EQ(loads, std::vector<int>{3});
    EXPECT_EQ(names(), (std::vector<std::string>{"a.qot", "b.qot", "c.qot"})) << "sorted, only .qot";
    Qo::Texture* skinA = skinTexture("a.qot");
    ASSERT_NE(skinA, nullptr);
    // Slots 1 and 2 both have weight 0 at this point, and the tie goes to the lower slot.
    EXPECT_EQ(ma->parameters[2].texture.get(), skinA) << "equal weights: slot 1";
    EXPECT_EQ(mb->parameters[2].texture.get(), skinTexture("b.qot")) << "wherever the GUI texture lies";
    EXPECT_EQ(mc->parameters[2].texture.get(), c) << "\"C.qot\" is not \"c.qot\"";
    EXPECT_EQ(node(ma)->m_ActiveSlot, 1);
    EXPECT_EQ(node(mc)->m_ActiveSlot, 0);

    // The load frame is the first step of the fade.
    frames(32);
    // Each step moves the weights by 0.03. The load frame and 32 more make 33 steps, so 33 x 0.03
    // = 0.99 and the rest is 0.01. The next step would reach 1.02 and is held at 1.
    EXPECT_NEAR(floatOf(*ma, 6), 0.99f, 1e-4f) << "after 33 steps";
    EXPECT_NEAR(floatOf(*ma, 5), 0.01f, 1e-4f);
    EXPECT_NE(node(ma)->m_DoneMask, cGUISkinTextureChanger::DoneAll);
    frames(1);
    EXPECT_EQ(floatOf(*ma, 6), 1.0f) << "the 34th step";
    EXPECT_EQ(floatOf(*ma, 5), 0.0f);
    EXPECT_EQ(node(ma)->m_DoneMask, cGUISkinTextureChanger::DoneAll);
    EXPECT_EQ(ma->parameters[3].texture.get(), a) << "the unused slot gets the own texture back";
    EXPECT_EQ(node(ma)->m_Textures[2], nullptr) << "and its reference goes";

    // No skin: everything fades back to the GUI's own textures; the old skin's textures go
    // once nothing shows them.
    const int slotA = skinA->repositoryIndex;
    // The repository index was read first because skinA may be gone by the end of the fade. The
    // later checks use the index and leave the pointer alone.
    gGUISkinHandler.SetGuiSkin(-1);
    frames(1);
    // The changer drops its list at once, but a texture lives on while a material still shows it.
    // The own texture is already in slot 0, so fading back needs no new binding.
    EXPECT_EQ(textures()->GetLoadedCount(), 0);
    EXPECT_EQ(node(ma)->m_ActiveSlot, 0);
    EXPECT_TRUE(Qo::bitmapRepository.hasTexture(slotA)) << "still shown while it fades out";
    // With the load frame these make the 34 steps a whole fade takes, after which the old skin's
    // texture can be released.
    frames(33);
    EXPECT_EQ(floatOf(*ma, 5), 1.0f);
    EXPECT_EQ(floatOf(*ma, 6), 0.0f);
    EXPECT_EQ(ma->parameters[2].texture.get(), a);
    EXPECT_FALSE(Qo::bitmapRepository.hasTexture(slotA));
}

TEST_F(GUISkin, TheDemoTablesSkinFolderIsListedInsideItsPackage) {
    initialize(kChangers);
    Qo::Texture* a = guiTexture("gui/icons/skin_a.qot", 1);
    Qo::Texture* b = guiTexture("gui/skin_b.qot", 2);
    Qo::EffectMaterial* ma = material("ma", a);
    Qo::EffectMaterial* mb = material("mb", b);
    gGUISkinHandler.UpdateMaterials(nullptr, true);

    DemoTable demo;
    // Two of the names differ only in case, and a package can hold both even where a folder on
    // disk could not.
    demo.skinTextures = {"skin_b.qot", "skin_a.qot", "Skin_B.qot"};
    DemoTableHost host(demo, DemoTableHost::Gpu::None);
    ASSERT_TRUE(host.scan()) << host.error();
    gGUISkinHandler.SetGuiSkin(host.info()->contextId);
    frames(1);
    // The order is by character code, in which capital letters come before small ones.
    EXPECT_EQ(names(), (std::vector<std::string>{"Skin_B.qot", "skin_a.qot", "skin_b.qot"}));
    ASSERT_NE(skinTexture("skin_a.qot"), nullptr);
    EXPECT_EQ(ma->parameters[2].texture.get(), skinTexture("skin_a.qot"));
    EXPECT_EQ(mb->parameters[2].texture.get(), skinTexture("skin_b.qot")) << "exact case";
    EXPECT_NE(skinTexture("skin_b.qot"), skinTexture("Skin_B.qot"));
}

TEST_F(GUISkin, ASkinTextureInTheThirdSlotFadesInWithoutBeingBoundAgain) {
    initialize(kChangers);
    Qo::Texture* a = guiTexture("gui/a.qot", 1);
    Qo::EffectMaterial* ma = material("ma", a);
    gGUISkinHandler.UpdateMaterials(nullptr, true);
    table(3, true, {"a.qot"});
    gGUISkinHandler.SetGuiSkin(3);
    // More than the 34 steps of a fade, so slot 1 has the full weight and slot 2 none before the
    // textures are swapped by hand.
    frames(40);
    Qo::Texture* skinA = skinTexture("a.qot");
    ASSERT_EQ(node(ma)->m_ActiveSlot, 1);

    // The skin's texture sits, invisible, in the third slot; the second shows the own one.
    ma->parameters[2].texture = a;
    ma->parameters[3].texture = skinA;
    // Kept to show that the update switches the active slot without replacing the reference held
    // for slot 1.
    cGUIQOTexture* secondReference = node(ma)->m_Textures[1];
    textures()->UpdateMaterialNodes(0);
    EXPECT_EQ(node(ma)->m_ActiveSlot, 2);
    EXPECT_EQ(node(ma)->m_Textures[2], nullptr) << "no new reference";
    EXPECT_EQ(node(ma)->m_Textures[1], secondReference);
    // The weight of slot 2 starts from 0, so it needs the full 34 steps.
    frames(34);
    EXPECT_EQ(floatOf(*ma, 7), 1.0f);
    EXPECT_EQ(ma->parameters[3].texture.get(), skinA);
}

TEST_F(GUISkin, TheChangersProcessAFrameWithoutAllocating) {
    initialize(kChangers);
    std::vector<Qo::EffectMaterial*> ms;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "gui/m" + std::to_string(i) + ".qot";
        Qo::EffectMaterial* m = material("m" + std::to_string(i), guiTexture(name, i));
        addParameter(m, "skinColor1", Qo::EffectMaterial::Kind_Float4);
    }
    gGUISkinHandler.UpdateMaterials(nullptr, true);
    const float red[3] = {1, 0, 0};
    // Three of the eight materials find a skin file and the other five keep their own textures, so
    // both cases run while allocations are counted. The red gives the colour changer something to
    // blend as well.
    table(3, true, {"m0.qot", "m3.qot", "m5.qot"}, red, red);
    gGUISkinHandler.SetGuiSkin(3);
    frames(1);
    // Counting starts after the load frame, which may allocate. The 60 frames cover the whole
    // texture fade and the longest colour blend, which takes one second.
    AllocationCounter counter;
    frames(60);
    EXPECT_EQ(counter.allocations(), 0) << "fades and colour blends run on what the load prepared";
}

// ---- colours -------------------------------------------------------------------------------

TEST_F(GUISkin, ColoursTintSkinMaterialsAndLampLightsTowardsTheTable) {
    initialize(kChangers);
    // None of these materials has "tw3", so the texture changer passes them by. The colour changer
    // goes by the names of the parameters instead.
    Qo::EffectMaterial* tinted = material("gui_button", nullptr, false);
    addParameter(tinted, "skinColor1", Qo::EffectMaterial::Kind_Float4);
    addParameter(tinted, "skinColor2", Qo::EffectMaterial::Kind_Float4);
    Qo::EffectMaterial* back = material("gui_table_icon_back", nullptr, false);
    addParameter(back, "skinColor1", Qo::EffectMaterial::Kind_Float4);
    Qo::Fp::DirectionalLight light;
    Qo::EffectMaterial* lamp = material("gui_skin_lamp_top", nullptr, false);
    addParameter(lamp, "skinColor2", Qo::EffectMaterial::Kind_Float4);
    addParameter(lamp, "lampLight", Qo::EffectMaterial::Kind_ScaledLightColour).node = &light;
    // Points at the same light as the lamp above, to show that a light shared by two materials is
    // registered once. Having no colour parameter keeps the material itself off the list, but its
    // light still counts.
    Qo::EffectMaterial* lightsOnly = material("gui_skin_lamp_side", nullptr, false);
    addParameter(lightsOnly, "lampLight", Qo::EffectMaterial::Kind_ScaledLightColour).node = &light;
    gGUISkinHandler.UpdateMaterials(nullptr, true);

    cGUISkinColorChanger* changer = colours();
    ASSERT_NE(changer, nullptr);
    auto nodeOf = [&](const Qo::EffectMaterial* m) {
        for (const auto& n : changer->GetMaterialNodes())
            if (n.m_Material == m)
                return true;
        return false;
    };
    EXPECT_TRUE(nodeOf(tinted));
    EXPECT_TRUE(nodeOf(lamp));
    EXPECT_FALSE(nodeOf(back)) << "the icon back is never tinted";
    EXPECT_FALSE(nodeOf(lightsOnly)) << "no colour parameters";
    ASSERT_EQ(changer->GetLightNodes().getCount(), 1) << "one light, registered once";
    EXPECT_NEAR(changer->m_Current1[1], 0x66 / 255.0f, 1e-6f) << "the configured default";
    EXPECT_EQ(changer->m_Current2[0], 1.0f) << "white without a default";

    const float colour1[3] = {0.2f, 0.4f, 0.6f};
    const float colour2[3] = {0.0f, 0.5f, 1.0f};
    table(3, true, {}, colour1, colour2);
    gGUISkinHandler.SetGuiSkin(3);
    gGUISkinHandler.Process(0.1f);
    // Colour 2 from white: differences -1, -0.5, 0; the largest moves 0.1.
    EXPECT_NEAR(changer->m_Current2[0], 0.9f, 1e-5f);
    // Green has half the distance of red to cover, so it moves half as far: 0.5 x 0.1 = 0.05.
    // Moving in proportion lets the channels arrive together.
    EXPECT_NEAR(changer->m_Current2[1], 0.95f, 1e-5f);
    EXPECT_EQ(changer->m_Current2[2], 1.0f);
    // Index 9 is the second extra parameter, skinColor2, and word 1 its green channel. The lamp
    // has skinColor2 as its first extra parameter, hence index 8 on the next line.
    EXPECT_NEAR(floatOf(*tinted, 9, 1), 0.95f, 1e-5f);
    EXPECT_NEAR(floatOf(*lamp, 8, 0), 0.9f, 1e-5f);
    EXPECT_NEAR(light.colours[1][1], 0.95f, 1e-5f) << "lights take colour 2";
    EXPECT_EQ(floatOf(*back, 8), 0.0f);
    // The largest difference is 1 and shrinks by 0.1 a step, so about ten steps are enough. The
    // exact comparison below requires the blend to land on the target itself.
    for (int i = 0; i < 20; ++i)
        gGUISkinHandler.Process(0.1f);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(changer->m_Current1[c], colour1[c]) << "reached without passing";
        EXPECT_EQ(changer->m_Current2[c], colour2[c]);
    }

    // The store's colours hold over a skin change until cleared and refreshed.
    changer->SetSkinColors(0xC80000, 0xC80000);
    table(4, true, {}, colour2, colour2);
    gGUISkinHandler.SetGuiSkin(4);
    for (int i = 0; i < 20; ++i)
        gGUISkinHandler.Process(0.1f);
    EXPECT_NEAR(changer->m_Current1[0], 200 / 255.0f, 1e-6f);
    EXPECT_NEAR(changer->m_Current1[1], 0.0f, 1e-6f);
    // Clearing the flag does not touch the colours being aimed at, so the red stays through the
    // next frames until the forced refresh reads the table again.
    changer->m_Override = false;
    for (int i = 0; i < 5; ++i)
        gGUISkinHandler.Process(0.1f);
    EXPECT_NEAR(changer->m_Current1[0], 200 / 255.0f, 1e-6f) << "only a refresh takes the table's again";
    gGUISkinHandler.RefreshGUISkin(4, true);
    for (int i = 0; i < 20; ++i)
        gGUISkinHandler.Process(0.1f);
    EXPECT_NEAR(changer->m_Current1[2], colour2[2], 1e-6f);
}

// ---- outside data --------------------------------------------------------------------------

TEST_F(GUISkin, SkinEntriesWithPathPartsAndOverlongFoldersAreSkipped) {
    CraftedListing listing;
    listing.setNMaxOpenedFiles(16);
    // Puts the crafted listing in place of the global file system until the end of the test. The
    // scope is declared after the listing and so ends before it.
    GlobalFileSystemScope scope(listing);
    initialize(kChangers);
    // A file named "..b.qot" really exists in the folder, so its skipping below is due to the name
    // and not to a missing file.
    table(3, true, {"a.qot", "..b.qot", "d.qot"});
    // Seven entries, of which only the first survives once its leading separators are cut, which
    // leaves the six skipped lines counted below. The last name is given its length of 7 because a
    // plain literal would end at the zero byte.
    listing.entries = {
        "\\/a.qot", "..b.qot", "sub/d.qot", "e\\f.qot", "g|h.qot", "../i.qot", std::string("j\0k.qot", 7)};
    LogLines log(log_kelgui);
    gGUISkinHandler.SetGuiSkin(3);
    frames(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.qot"}))
        << "one leading separator of each kind is cut; the rest are skipped";
    int skipped = 0;
    for (const std::string& line : log.lines)
        skipped += line.find("skipped") != std::string::npos ? 1 : 0;
    EXPECT_EQ(skipped, 6);

    // A skin folder past 1,024 characters is not read.
    cTableInfoBase* far = table(5, true);
    // The 1,030 letters alone exceed the limit, however short the temporary folder's own path is.
    std::string longFolder = dir.path() + "/" + std::string(1030, 'x') + "/";
    far->record.skinPath = Qo::String(Qo::PureString(longFolder.c_str()));
    // The last record is the one that table just added, so both copies of the path hold the long
    // folder.
    tableInfo[tableInfo.getCount() - 1].skinPath = far->record.skinPath;
    gGUISkinHandler.SetGuiSkin(5);
    frames(1);
    // The load still completes and raises its event; it just ends with no textures.
    EXPECT_EQ(loads.back(), 5);
    EXPECT_TRUE(names().empty());
    EXPECT_NE(log.lines.back().find("too long"), std::string::npos);
}

TEST_F(GUISkin, TheProductFileMakesTheTextureAndColourChangers) {
    // Reads the product's own file directly rather than through the helper, which would look in
    // the temporary folder.
    gGUISkinHandler.Initialize(Qo::PureString(QO_GUI_DATA "/cfg/skin_handlers.cfg"));
    const tSkinChangerList& changers = gGUISkinHandler.GetChangers();
    ASSERT_EQ(changers.getCount(), 2);
    EXPECT_EQ(changers[0]->GetClass(), &cGUISkinTextureChanger::s_ClassRTI);
    EXPECT_EQ(changers[1]->GetClass(), &cGUISkinColorChanger::s_ClassRTI);
    // These two numbers match the layout that material builds: own texture at 4, first weight at
    // 5. If the configured values change, that helper has to follow.
    EXPECT_EQ(textures()->m_FirstTexture, 4);
    EXPECT_EQ(textures()->m_FirstTextureW, 5);
    EXPECT_EQ(colours()->m_Current1[0], 1.0f);
    EXPECT_TRUE(gGUISkinHandler.GetHandler(&cGUISkinModelChanger::s_ClassRTI).IsNull());
}

} // namespace
