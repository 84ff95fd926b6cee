// The graphics library: the pre-initialisation configuration, model pools, loading in steps,
// uploads and the skin hook.

#include "GUI/GraphicsLib.h"
#include "GUI/Font/GUIFontLog.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOTexture.h"

#include "Qo/Config.h"
#include "Qo/FileSystem.h"
#include "Qo/Model.h"
#include "Qo/TypeRegistry.h"

#include "gui/support/ConfigFixtures.h"
#include "gui/support/RecordingHost.h"
#include "rendering/FlowFixtures.h"
#include "support/FileSystemSupport.h"
#include "support/LogLines.h"
#include "support/ModelTestKinds.h"
#include "support/TestSupport.h"
#include "support/gl/RecordedContext.h"
#include "writers/ModelWriter.h"
#include "writers/TextureFileWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace graphics_lib_test {

namespace {

using namespace qotest;

// The library is a member of the global GUI root, not of the fixture, so what one test configures
// stays there until Reset is called. TearDown calls it, and so does a test that runs several
// configurations in a row.
cGraphicsLib& lib() {
    return GUI::gGUI.m_GraphicsLib;
}

// The length comes from the string itself, so the text need not end in a zero. A null text pointer
// is replaced by "" because std::string must not be built from null; its length then has to be 0.
std::string textOf(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// Binary mode keeps the bytes from newline translation, and trunc replaces an older file of the
// same name. The stream closes on return, so the file is complete before the library opens it.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Loose model and texture files under a GFx path of a temporary folder (each model read is
// one plain open of the counting file system), the GUI root on a recording context and the
// hook doubles.
class GraphicsLib : public testing::Test {
protected:
    RecordedContext gl;
    RepositoryScope repositories;
    TempDir dir;
    CountingFileSystem files;
    // The three scopes are held by pointer because SetUp has to prepare the file system and the
    // host before it makes them, and TearDown has to end them in a chosen order.
    std::unique_ptr<GlobalFileSystemScope> global;
    // Handed to GUIScope in SetUp; the fixture keeps the pointer for its path and does not delete
    // it.
    RecordingHost* host = new RecordingHost;
    std::unique_ptr<GUIScope> gui;
    std::unique_ptr<HookRecorder> hooks;

    void SetUp() override {
        Qo::TypeInfo::update();
        sizeDefaultFileSystem(); // textures are read through the default file system
        files.setNMaxOpenedFiles(8);
        global = std::make_unique<GlobalFileSystemScope>(files);
        host->context = &gl.context;
        host->freeTextures = false;
        // The slash is needed because file names are appended to this path as they stand: "t.qot"
        // is later looked up as gfxPath + "t.qot".
        host->gfxPath = dir.path() + "/";
        gui = std::make_unique<GUIScope>(host);
        hooks = std::make_unique<HookRecorder>();
        // These files are there for every test, but a test loads only those that its configuration
        // or a lookup names.
        for (const char* name : {"a.qom", "b.qom", "c.qom"})
            model(name);
        writeFile(dir.file("t.qot"), qotPlaneFile(22, 2, 2, 1, TextureBytes(16, 3)));
    }
    // Undoes SetUp backwards. The library is reset first, while the GUI root, the recording
    // context and the file system are still in place; the context, the folder and the other plain
    // members go only after this method has returned.
    void TearDown() override {
        lib().Reset();
        hooks.reset();
        gui.reset();
        global.reset();
    }
    // A model whose root holds the material "text" in its library.
    void model(const std::string& name) {
        ModelWriter w;
        w.materials = {testMaterialRecord(std::string("text"))};
        // The root's library lists index 0, the single record set above, which is how a search for
        // "text" in the loaded model finds it.
        w.root = transformableNode(materialLibTypeId, TransformableFields(), writeMaterialLib({0}));
        writeFile(dir.file(name), w.build());
    }
    // The parsed configuration is gone when this returns, so Initialize and Upload can use only
    // what PreInit took from it. The ASSERT leaves this helper, not the calling test, when the
    // text does not parse.
    void preInit(const std::string& text) {
        Qo::Config cfg;
        ASSERT_TRUE(loadText(cfg, text)) << text;
        lib().PreInit(Qo::PureString(host->gfxPath.c_str()), cfg);
    }
    // Ends in a newline so that a further key can be appended directly. Several elements are
    // separated by a space.
    static std::string models(const std::string& elements) { return "Models = [" + elements + "]\n"; }
    // Num comes before CopyFlags in the arguments: element("a.qom", 1, 3) writes CopyFlags = 3 and
    // Num = 1.
    static std::string element(const std::string& file, int num = 1, int copyFlags = 1) {
        return "{ File = " + file + " CopyFlags = " + std::to_string(copyFlags) +
               " CopyMaterial = 0 NoReload = 0 Num = " + std::to_string(num) + " }";
    }
    // Indexes follow the order in which nodes were made: with a.qom listed and b.qom named later,
    // node(1) is b.qom.
    const cGraphicsLib::sModelNode& node(int i) { return lib().m_ModelNodes[i]; }
};

// ---- the pre-initialisation configuration ------------------------------------------------------

TEST_F(GraphicsLib, TwoModelsOfOneFileMakeTwoNodesAndFindingGivesTheFirst) {
    preInit(models(element("a.qom", 1, 3) + " " + element("a.qom", 2, 5)));
    ASSERT_EQ(lib().GetModelNodeCount(), 2);
    EXPECT_EQ(node(0).m_CopyFlags, 3);
    EXPECT_EQ(node(1).m_CopyFlags, 5);
    EXPECT_EQ(node(1).m_InstancesToPrepare, 2);
    EXPECT_EQ(lib().FindModelNode(Qo::PureString("a.qom")), 0);
    // FindModelNode makes a node for a name it does not know, so the unchanged count shows that
    // this lookup matched an existing one.
    EXPECT_EQ(lib().GetModelNodeCount(), 2);
    EXPECT_EQ(textOf(lib().m_GFxPath), host->gfxPath);
}

TEST_F(GraphicsLib, ATextMaterialOfAnUnlistedModelMakesItsNode) {
    // Only a.qom is in Models and becomes node 0. The first text material names b.qom, which adds
    // node 1; the other three find a.qom again.
    preInit(models(element("a.qom", 3)) + "MaterialLib = [{ File = b.qom TextMaterial = text RenderP = 0x10 }"
                                          " { File = a.qom TextMaterial = text RenderP = high }"
                                          " { File = a.qom TextMaterial = text RenderP = { x = 1 } }"
                                          " { File = a.qom TextMaterial = text }]\n");
    ASSERT_EQ(lib().GetModelNodeCount(), 2);
    EXPECT_EQ(textOf(node(1).m_FileName), "b.qom");
    // The added node gets default values, one instance among them, and takes nothing from a.qom,
    // which asks for 3.
    EXPECT_EQ(node(1).m_CopyFlags, 1);
    EXPECT_FALSE(node(1).m_CopyMaterial);
    EXPECT_EQ(node(1).m_InstancesToPrepare, 1);
    ASSERT_EQ(lib().m_TextMaterials.getCount(), 4);
    // 0x10 is read as hexadecimal and gives 16. A word, a struct and a missing RenderP all end as
    // -1, and the entry is kept.
    const int priorities[] = {16, -1, -1, -1};
    const int nodes[] = {1, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lib().m_TextMaterials[i].m_RenderPriority, priorities[i]) << i;
        EXPECT_EQ(lib().m_TextMaterials[i].m_ModelNodeIndex, nodes[i]) << i;
    }
}

TEST_F(GraphicsLib, ASingleValueIsAListOfOneAndAnEmptyConfigurationOnlySetsThePath) {
    // None of the three values is in brackets. No x.qoa is written to the folder: PreInit only
    // makes a node for it, whereas t.qot is already loaded when PreInit returns, with no
    // Initialize call.
    preInit("Models = " + element("c.qom") + "\nAnimations = { File = x.qoa }\nTextures = t.qot\n");
    EXPECT_EQ(lib().GetModelNodeCount(), 1);
    EXPECT_EQ(lib().GetAnimNodeCount(), 1);
    ASSERT_EQ(lib().m_PreloadedTextures.getCount(), 1);
    EXPECT_TRUE(lib().m_PreloadedTextures[0]->IsLoaded());

    lib().Reset();
    preInit("");
    EXPECT_EQ(lib().GetModelNodeCount(), 0);
    EXPECT_EQ(lib().GetAnimNodeCount(), 0);
    EXPECT_EQ(lib().m_TextMaterials.getCount(), 0);
    EXPECT_EQ(lib().m_PreloadedTextures.getCount(), 0);
    EXPECT_EQ(textOf(lib().m_GFxPath), host->gfxPath);
}

TEST_F(GraphicsLib, ABadElementIsLoggedOnceAndSkipped) {
    // The counts are what the library holds after PreInit has met the bad element. Each case must
    // add exactly one log line.
    struct Case {
        std::string cfg;
        int models, textMaterials, fonts;
    } cases[] = {
        {models("{ File = a.qom CopyFlags = 1 CopyMaterial = 0 }"), 0, 0, 0},                // no NoReload
        {models("{ File = a.qom CopyFlags = one CopyMaterial = 0 NoReload = 0 }"), 0, 0, 0}, // not a number
        {models("{ CopyFlags = 1 CopyMaterial = 0 NoReload = 0 }"), 0, 0, 0},                // no File
        {models("{ File = a.qom CopyFlags = 1 CopyMaterial = 0 NoReload = 0 Num = 1.5 }"), 0, 0, 0},
        {"Animations = [{ Name = x.qoa }]\n", 0, 0, 0},
        {"Fonts = [{ Type = Vector File = f.vec }]\n", 0, 0, 0},
        // a skipped text material keeps its index, unresolved
        {"MaterialLib = [{ File = a.qom }]\n", 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cfg);
        // Without this the counts of one case would include what an earlier one left behind. The
        // log recorders are new in each turn for the same reason.
        lib().Reset();
        LogLines guigfx(log_guigfx);
        LogLines guifont(log_guifont);
        preInit(c.cfg);
        // The sum lets a case report to either log, the graphics or the font one, while still
        // allowing a single line in total.
        EXPECT_EQ(guigfx.lines.size() + guifont.lines.size(), 1u);
        EXPECT_EQ(lib().GetModelNodeCount(), c.models);
        EXPECT_EQ(lib().GetAnimNodeCount(), 0);
        EXPECT_EQ(lib().m_TextMaterials.getCount(), c.textMaterials);
        // The entry names a.qom, yet no model node is made for it, so its index stays -1.
        if (c.textMaterials) {
            EXPECT_EQ(lib().m_TextMaterials[0].m_ModelNodeIndex, -1);
        }
        EXPECT_EQ(lib().m_FontStorage.GetCount(), c.fonts);
    }
}

TEST_F(GraphicsLib, NumIsClampedToEightBitsWithALogLine) {
    LogLines lines(log_guigfx);
    // 300 is cut to 255 and -2 is raised to 0, with one log line for each.
    preInit(models(element("a.qom", 300) + " " + element("b.qom", -2)));
    EXPECT_EQ(lines.lines.size(), 2u);
    EXPECT_EQ(node(0).m_InstancesToPrepare, 255);
    EXPECT_EQ(node(1).m_InstancesToPrepare, 0);
}

// ---- pools ----------------------------------------------------------------------------------

TEST_F(GraphicsLib, NumZeroKeepsOnlyTheMasterAndThreeAddTwoCopiesUploadedOnlyByUpload) {
    // The master always stays in the pool, so Num = 0 still leaves one instance, and Num = 3 means
    // the master and two copies.
    preInit(models(element("a.qom", 0) + " " + element("b.qom", 3)));
    lib().Initialize(false);
    EXPECT_TRUE(lib().IsModelNodeLoaded(0));
    EXPECT_EQ(lib().GetFreeInstanceCount(0), 1);
    EXPECT_TRUE(node(0).m_FreeInstances[0]->m_Master);
    ASSERT_EQ(lib().GetFreeInstanceCount(1), 3);
    EXPECT_FALSE(node(1).m_FreeInstances[1]->m_Master);
    // A copy has its content as soon as Initialize returns, before anything has been uploaded.
    EXPECT_FALSE(node(1).m_FreeInstances[1]->m_Model->isEmpty());
    for (cGUIManagedModelResource* instance : node(1).m_FreeInstances)
        EXPECT_FALSE(instance->IsUploaded());
    lib().Upload();
    for (cGUIManagedModelResource* instance : node(1).m_FreeInstances)
        EXPECT_TRUE(instance->IsUploaded());
}

TEST_F(GraphicsLib, AnEmptyPoolMakesAnUploadedCopyForTheSkinAndInstancesComeBackLastInFirstOut) {
    // Num = 2 gives a pool of the master and one copy. Instances are taken from the end, so the
    // copy comes out before the master.
    preInit(models(element("a.qom", 2)));
    lib().Initialize(false);
    lib().Upload();
    const cGraphicsLib::sModelRef first = lib().GetModel(0);  // the copy, pushed last
    const cGraphicsLib::sModelRef second = lib().GetModel(0); // the master
    EXPECT_FALSE(first.m_Instance->m_Master);
    EXPECT_TRUE(second.m_Instance->m_Master);
    EXPECT_TRUE(hooks->calls.empty());

    // The pool is empty now, so a new copy is made. It arrives uploaded without another Upload
    // call and is passed to the skin hook once, which the two pooled instances were not.
    const cGraphicsLib::sModelRef third = lib().GetModel(0);
    ASSERT_NE(third.m_Instance, nullptr);
    EXPECT_EQ(third.m_NodeIndex, 0);
    EXPECT_TRUE(third.m_Instance->IsUploaded());
    EXPECT_FALSE(third.m_Instance->m_Model->isEmpty());
    char expected[64];
    // The expected text is printed with the same %p form as the recorded one, as the look of a
    // pointer differs between platforms.
    std::snprintf(expected, sizeof expected, "skin %p", static_cast<void*>(third.m_Instance->m_Model));
    EXPECT_EQ(hooks->calls, std::vector<std::string>{expected});

    // The copy made on demand joins the pool like the others. Released last, third is handed out
    // first, and then first.
    lib().ReleaseModel(first);
    lib().ReleaseModel(third);
    EXPECT_EQ(lib().GetModel(0).m_Instance, third.m_Instance);
    EXPECT_EQ(lib().GetModel(0).m_Instance, first.m_Instance);
}

TEST_F(GraphicsLib, ASecondInitializeOpensOnlyTheFilesNamedSince) {
    preInit(models(element("a.qom")) + "Animations = []\n");
    lib().Initialize(false);
    EXPECT_EQ(files.opens.load(), 1);
    // b.qom is unknown, so this adds a node that stays unloaded until the next Initialize; a.qom
    // is known and gives index 0.
    const int b = lib().FindModelNode(Qo::PureString("b.qom"));
    const int again = lib().FindModelNode(Qo::PureString("a.qom"));
    EXPECT_EQ(again, 0);
    EXPECT_FALSE(lib().IsModelNodeLoaded(b));
    lib().Initialize(false);
    // The count is a running total: 1 from the first pass plus 1 for b.qom, so a.qom was not
    // opened again.
    EXPECT_EQ(files.opens.load(), 2);
    EXPECT_TRUE(lib().IsModelNodeLoaded(b));
    lib().Initialize(false);
    EXPECT_EQ(files.opens.load(), 2);
}

TEST_F(GraphicsLib, PostInitializeUploadsPreloadedTexturesOnceAndRefreshesSkinsEachTime) {
    preInit("Textures = [t.qot]\n");
    // Drops the calls recorded so far, so that the count below covers only the two PostInitialize
    // calls.
    gl.gl.clear();
    lib().PostInitialize();
    lib().PostInitialize();
    EXPECT_EQ(gl.gl.count("glTexImage2D"), 1);
    EXPECT_EQ(hooks->calls, (std::vector<std::string>{"skin all", "skin all"}));
    // A preloaded texture is found by its full path; the bare name from the configuration finds
    // nothing, as the last check shows.
    cGUIQOTexture* texture =
        lib().GetPreloadedTextureByName(Qo::PureString((host->gfxPath + "t.qot").c_str()));
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->m_Uploaded);
    EXPECT_EQ(lib().GetPreloadedTextureByName(Qo::PureString("t.qot")), nullptr);
}

TEST_F(GraphicsLib, TextMaterialsResolveAtTheFirstUploadAfterLoading) {
    preInit(models(element("a.qom")) + "MaterialLib = [{ File = a.qom TextMaterial = text RenderP = 7 } { "
                                       "File = a.qom TextMaterial = none }]\n");
    LogLines lines(log_guigfx);
    lib().Upload(); // not loaded yet: nothing to resolve, nothing logged
    EXPECT_EQ(lib().m_TextMaterials[0].m_Material, nullptr);
    lib().Initialize(false);
    lib().Upload();
    lib().Upload();
    Qo::Material* material = lib().m_TextMaterials[0].m_Material;
    ASSERT_NE(material, nullptr);
    // The pointers must be equal: the entry refers to the material inside the node's own model, so
    // the priority from RenderP is set there.
    EXPECT_EQ(material, node(0).m_Model->findMaterialByName(Qo::PureString("text")));
    EXPECT_EQ(material->priority, 7u);
    EXPECT_EQ(lib().m_TextMaterials[1].m_Material, nullptr);
    EXPECT_EQ(lines.lines.size(), 1u); // the missing one, once
}

} // namespace

} // namespace graphics_lib_test
