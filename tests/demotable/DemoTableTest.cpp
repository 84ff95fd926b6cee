// The demo table read back through the engine's own readers: the packages, the models with
// their collision blocks, the dot-matrix files, the sounds, the texts and both logic forms.

#include "demo/DemoTable.h"

#include "App/StringTable.h"
#include "DotMatrix/dotmatrix_device.h"
#include "DotMatrix/dotmatrix_font.h"
#include "DotMatrix/dotmatrix_movie.h"
#include "Physics/Collidable.h"
#include "Physics/Scene.h"
#include "PhysicsDescriptors/PhysicsDescriptors.h"
#include "PhysicsDescriptors/SampleBase.h"
#include "Qo/Animation.h"
#include "Qo/Config.h"
#include "Qo/FileSystem.h"
#include "Qo/Mesh.h"
#include "Qo/Model.h"
#include "Qo/OggVorbis.h"
#include "Qo/SimpleWav.h"
#include "Qo/Space.h"
#include "Qo/TransformableKinds.h"
#include "Qo/TypeRegistry.h"

#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "support/FileSystemSupport.h"
#include "support/ModelFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace demo_table_test {

namespace {

using namespace qotest;
namespace names = qotest::demo;

// Copies by the stored length instead of looking for a terminator; a null text becomes an empty
// literal, so unnamed nodes can be compared and printed too.
std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// The demo written into a temporary game folder, read through a file system rooted there.
class DemoFiles : public ModelFixture {
protected:
    // Member order matters: the folder is made first and removed last, and the file system is
    // built before the global scope that refers to it and destroyed after it.
    TempDir dir;
    Qo::FileSystem_General fs;
    PackageManagerScope packages;
    GlobalFileSystemScope global{fs};
    DemoTable demo;

    void SetUp() override {
        ModelFixture::SetUp();
        fs.setNMaxOpenedFiles(16);
        // Entry names in the tests are relative, such as "demo.qop|t2.qot"; the slash added here
        // joins them to the temporary folder.
        fs.setRootPath(Qo::PureString((dir.path() + "/").c_str()));
    }

    // The entry loaded as a model (null, and a failure, when it does not load).
    std::unique_ptr<Qo::Fp::Model> model(const std::string& package, const std::string& entry) {
        const Bytes bytes = read(package, entry);
        auto m = std::make_unique<Qo::Fp::Model>();
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        // The third argument is the loader for collision blocks. It is null here, so models read
        // this way tell nothing about their blocks; the table model's test passes a BlockReader
        // instead.
        if (!m->loadWithHeader(Qo::PureString(entry.c_str()), stream, nullptr, nullptr)) {
            ADD_FAILURE() << entry << " does not load";
            return nullptr;
        }
        return m;
    }

    // The entry's bytes as the engine reads them; empty and a failure when it does not open.
    Bytes read(const std::string& package, const std::string& entry) {
        const std::string name = package + "|" + entry;
        // The bar separates the package file from the entry inside it, as in "demo.qop|ball.qom".
        Qo::InputStream* stream = fs.eopen(Qo::PureString(name.c_str()));
        if (stream == nullptr) {
            ADD_FAILURE() << name << " does not open";
            return {};
        }
        Bytes bytes = readAll(*stream);
        // Streams go back to the file system that opened them. SetUp allows 16 open files, and one
        // test reads at least 23 entries in a row.
        fs.close(*stream);
        return bytes;
    }
};

// Reads each node's block the way the table does: a collision mesh for a mesh placement,
// else the material number first.
class BlockReader : public Qo::tModelAppLoader<Qo::Fp::Tc> {
public:
    // The defaults mark what was not read: material -1 is no material a block can be expected to
    // hold, while 0 is a real one, used by the guide.
    struct Block {
        int length = 0;
        int material = -1;                   // spheres and strips
        std::unique_ptr<Physics::Mesh> mesh; // mesh placements
    };
    std::map<std::string, Block> blocks;

    void load(Qo::Fp::Space& node, int length, Qo::InputStream& stream) override {
        // The entry is made before the length is looked at, so a node with an empty block is in
        // the map with length 0, while a node the model never offered is absent.
        Block& b = blocks[str(node.name)];
        b.length = length;
        // Nothing may be read for an empty block: the stream would move on into data that belongs
        // to whatever follows.
        if (length == 0)
            return;
        if (node.getTypeInfo().typeId == 0x1002) {
            b.mesh = std::make_unique<Physics::Mesh>();
            EXPECT_TRUE(b.mesh->load(stream)) << str(node.name);
        } else {
            // Four bytes, big-endian, so 00 00 00 05 is material 5. The table model's test expects
            // exactly this length for spheres and strips.
            b.material = stream.fread_be_s32();
        }
    }
};

TEST_F(DemoFiles, EveryEntryOpensThroughTheEngineAsWritten) {
    // Turning both flags on puts the script and the binary form of the logic into the package;
    // both are in the list below.
    demo.logic = demoLogic({"physics"}, true, true);
    demo.write(dir.path());
    const std::map<std::string, std::vector<std::string>> listed = {
        {names::demoPackage,
         {"meta/table.cfg",
          "table.qom",
          "score.qom",
          "ball.qom",
          "trophy.qom",
          "trophy.qoa",
          "toy.qoa",
          "kick.qoa",
          "spring.qoa",
          "t0.qot",
          "t1.qot",
          "gadgets/bg_0000.qot",
          "dotmatrix/font.dmf",
          "dotmatrix/menu.dmf",
          "dotmatrix/blink.dmm",
          "table_txt_eng.lst",
          "table_txt_ger.lst",
          "HTP_eng.lst",
          "table.cfg",
          "sfx/bumper.wav",
          "sfx/music.ogg",
          "game/GL/1/skeleton_00.py",
          "game/GL/1/skeleton.bgl"}},
    };
    for (const auto& [package, entries] : listed) {
        std::map<std::string, Bytes> written;
        for (auto& [name, bytes] : demo.entries(package))
            written[name] = bytes;
        // The two loops check different things. This one catches a listed entry that is no longer
        // written; the next reads back whatever was written, listed or not, so a new entry has its
        // bytes compared without being added to the list.
        for (const std::string& entry : entries)
            EXPECT_EQ(written.count(entry), 1u) << package << "|" << entry;
        for (const auto& [name, bytes] : written)
            EXPECT_EQ(read(package, name), bytes) << package << "|" << name;
    }
    // eexists answers 1 for a missing entry and 0 for one that is there, the reverse of what its
    // name suggests.
    EXPECT_EQ(fs.eexists(Qo::PureString("demo.qop|t2.qot")), 1) << "pictures stop after t1";
}

// The GUI's packages beside the table's are the program's own, as built; the table's package
// alone leaves them out.
TEST_F(DemoFiles, TheGuiPackagesAreTheProgramsOwn) {
    demo.write(dir.path());
    for (const char* package : {names::guiPackage, names::txtPackage}) {
        std::ifstream a(dir.file(package), std::ios::binary),
            b(DemoTable::guiPackagesFolder() + "/" + package, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string copied((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
        const std::string built((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
        // Two files that both failed to open would compare equal as empty strings, so emptiness is
        // ruled out first.
        EXPECT_FALSE(built.empty()) << package;
        // Compared inside EXPECT_TRUE so that a mismatch prints the package name and not two
        // binary files.
        EXPECT_TRUE(copied == built) << package;
    }
    TempDir alone;
    demo.writeTable(alone.path());
    EXPECT_TRUE(std::filesystem::exists(alone.file(names::demoPackage)));
    EXPECT_FALSE(std::filesystem::exists(alone.file(names::guiPackage)));
    EXPECT_FALSE(std::filesystem::exists(alone.file(names::txtPackage)));
    // Entries can be set only in the table's own package; the GUI packages are copied whole, so an
    // attempt to change one throws.
    EXPECT_THROW(demo.set(names::guiPackage, "tablegui.qom", std::string("x")), std::invalid_argument);
}

TEST_F(DemoFiles, ValuesAndEntriesCanBeChangedOrLeftOut) {
    // The changes must come before the write, which takes the table as it stands at that moment.
    demo.meta.appVersion = 62;
    demo.pictureCount = 20;
    demo.set(names::demoPackage, "extra/notes.txt", std::string("hello"));
    demo.erase(names::demoPackage, "trophy.qom");
    // With no fragments and both flags off, neither form of the logic is asked for; the check on
    // skeleton_00.py below relies on it.
    demo.logic = demoLogic({}, false, false);
    demo.write(dir.path());
    const Bytes cfg = read(names::demoPackage, "meta/table.cfg");
    // The newline is part of the search, so a value such as 620 would not match.
    EXPECT_NE(std::string(cfg.begin(), cfg.end()).find("appVersion=62\n"), std::string::npos);
    // Pictures count from zero, so 20 of them end at t19; the answer 0 means the entry exists.
    EXPECT_EQ(fs.eexists(Qo::PureString("demo.qop|t19.qot")), 0);
    EXPECT_EQ(fs.eexists(Qo::PureString("demo.qop|trophy.qom")), 1);
    EXPECT_EQ(fs.eexists(Qo::PureString("demo.qop|game/GL/1/skeleton_00.py")), 1);
    EXPECT_EQ(read(names::demoPackage, "extra/notes.txt"), Bytes({'h', 'e', 'l', 'l', 'o'}));
}

TEST_F(DemoFiles, TwoWritesGiveEqualBytes) {
    demo.logic = demoLogic({"physics"}, true, true);
    TempDir other;
    demo.write(dir.path());
    // A second table is built from scratch, so the comparison covers the building of the entries
    // as well as the packing: an order or a value that varied between runs would show up in the
    // bytes.
    DemoTable again;
    again.logic = demoLogic({"physics"}, true, true);
    again.write(other.path());
    for (const char* package : {names::demoPackage}) {
        std::ifstream a(dir.file(package), std::ios::binary), b(other.file(package), std::ios::binary);
        const std::string first((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
        const std::string second((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(first.empty()) << package;
        EXPECT_TRUE(first == second) << package;
    }
}

TEST_F(DemoFiles, TheTableModelHoldsEveryRowWithItsBlock) {
    demo.write(dir.path());
    const Bytes bytes = read(names::demoPackage, names::tableModel);
    Qo::Fp::Model model;
    // Collects the collision blocks while the model loads; it must be passed to the load, as the
    // blocks are handed out only during it.
    BlockReader blocks;
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(model.loadWithHeader(Qo::PureString("table.qom"), stream, &blocks, nullptr));
    for (const DemoNode& row : demo.nodes) {
        Qo::Fp::Space* node = model.findSpaceByName(Qo::PureString(row.name.c_str()));
        ASSERT_NE(node, nullptr) << row.name;
        const std::string parent = node->parent ? str(node->parent->name) : "";
        // A row without a parent is expected under "table_root". A node with no parent at all
        // yields an empty string and fails here instead of being dereferenced.
        EXPECT_EQ(parent, row.parent.empty() ? "table_root" : row.parent) << row.name;
    }
    // collision blocks: meshes by their triangles' material, spheres and strips by the number
    struct Case {
        const char* node;
        int material; // -1: an empty block
    };
    const Case cases[] = {
        {names::playfield, 2},
        {names::walls, 3},
        {names::flipper_left, 4},
        {names::flipper_right, 4},
        {names::sling_left, 5},
        {names::vari_target, 5},
        {names::sensor_drain, 1},
        {names::wire_2, 1},
        {names::bumper_1, 5},
        {names::post_1, 3},
        {names::poly_sphere, 1},
        {names::ramp_wire, 2},
        {names::guide, 0},
        {names::deco, -1},
        {names::lamp_shoot, -1},
        {names::camera, -1},
        {names::playfieldTopLeft, -1},
    };
    for (const Case& c : cases) {
        // Looked up with count first, since the index operator on the next line would quietly add
        // a missing node with an empty block, and the -1 cases would then pass.
        ASSERT_EQ(blocks.blocks.count(c.node), 1u) << c.node;
        const BlockReader::Block& b = blocks.blocks[c.node];
        if (c.material < 0) {
            EXPECT_EQ(b.length, 0) << c.node;
        } else if (b.mesh) {
            // Without this a mesh with no triangles would pass, as the loop below would have
            // nothing to check.
            ASSERT_GT(b.mesh->triangles.getCount(), 0) << c.node;
            for (const Physics::Mesh::Triangle& t : b.mesh->triangles)
                EXPECT_EQ(t.material, c.material) << c.node;
        } else {
            // A sphere or strip block is a single 32-bit material number, so its length is 4; a
            // longer block would mean data that BlockReader leaves unread.
            EXPECT_EQ(b.length, 4) << c.node;
            EXPECT_EQ(b.material, c.material) << c.node;
        }
    }
    // The cast checks the node's kind as well as its presence: a node that came back as another
    // kind gives null.
    auto* sphere = dynamic_cast<Qo::Fp::Transformable_Sphere*>(
        model.findSpaceByName(Qo::PureString(names::poly_sphere)));
    ASSERT_NE(sphere, nullptr);
    // Exact comparison is intended: the radius is expected back as the same float, without
    // rounding on the way.
    EXPECT_EQ(sphere->radius(), 0.02f);
    auto* ramp =
        dynamic_cast<Qo::Fp::Transformable_LineStrips3*>(model.findSpaceByName(Qo::PureString("ramp_wire")));
    ASSERT_NE(ramp, nullptr);
    ASSERT_EQ(ramp->strips.count, 1);
    EXPECT_EQ(ramp->strips[0].points.count, 3);
    EXPECT_EQ(str(model.findSpaceByName(Qo::PureString(names::cam_end))->userString), "useOwnClipPlanes");
    // the lamp row shares one mesh
    auto meshOf = [&](const char* name) {
        return dynamic_cast<Qo::Fp::Transformable_Mesh*>(model.findSpaceByName(Qo::PureString(name)));
    };
    // All three are checked before they are dereferenced below; a missing node and one that is not
    // a mesh both give null.
    ASSERT_TRUE(meshOf("lamp_00") && meshOf("lamp_07") && meshOf(names::lamp_pair));
    // Compares addresses, so it asks for one shared mesh object and not merely equal shapes; the
    // pair lamp must have a different one.
    EXPECT_EQ(meshOf("lamp_00")->mesh(), meshOf("lamp_07")->mesh());
    EXPECT_NE(meshOf("lamp_00")->mesh(), meshOf(names::lamp_pair)->mesh());
    for (const char* material :
         {"playfield", names::lamp_red, "lamp_white", "insert_a", "insert_b", names::pf_dotmatrix_01})
        EXPECT_NE(model.findMaterialByName(Qo::PureString(material)), nullptr) << material;
}

TEST_F(DemoFiles, TheOtherModelsHoldTheirNodes) {
    demo.write(dir.path());
    struct Case {
        std::string package, entry;
        std::vector<std::string> nodes;
    };
    // The glyph nodes are numbered from "Text0" up to one less than the count, so the list follows
    // the constant in the names header.
    std::vector<std::string> glyphs;
    for (int i = 0; i < names::scoreGlyphCount; ++i)
        glyphs.push_back("Text" + std::to_string(i));
    const Case cases[] = {
        {names::demoPackage, "score.qom", glyphs},
        {names::demoPackage, "ball.qom", {names::ball, names::shadow, names::spark, names::trail}},
        {names::demoPackage, "trophy.qom", {names::trophy_1, names::trophy_2, "trophy_camera"}},
        {names::guiPackage, "achievement/trophy.qom", {names::trophy_1, names::trophy_2}},
        {names::guiPackage,
         "tablegui.qom",
         {names::dotMatrix, names::rectangle_counter, names::PiP, names::icon_pause, "multi_arrow_yellow",
          "videochat3", "p4_plane", "p1_tl", "p4_br", "dummy_nudge_right", "dmx_back", "gui_camera"}},
    };
    // Each model is loaded afresh from its own package. The assert ends the whole test at the
    // first that does not load, while a missing node only adds a failure and the loop goes on.
    for (const Case& c : cases) {
        const Bytes bytes = read(c.package, c.entry);
        Qo::Fp::Model model;
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(model.loadWithHeader(Qo::PureString(c.entry.c_str()), stream, nullptr, nullptr))
            << c.entry;
        for (const std::string& n : c.nodes)
            EXPECT_NE(model.findSpaceByName(Qo::PureString(n.c_str())), nullptr) << c.entry << ": " << n;
    }
    // The two trophy models share a base name, so this node tells that the GUI's was read. The
    // temporary model lives until the end of the statement, long enough for the pointer to be
    // compared.
    EXPECT_NE(model(names::guiPackage, "achievement/trophy.qom")->findSpaceByName(Qo::PureString("trophy_3")),
              nullptr)
        << "the common trophy differs from the table's";
    // The clip counts have to match what the toys refer to: toy.qoa holds toy_up, toy_down and
    // toy_shake.
    const std::pair<const char*, int> animations[] = {
        {"trophy.qoa", 1}, {"toy.qoa", 3}, {"kick.qoa", 1}, {"spring.qoa", 2}};
    for (const auto& [entry, clips] : animations) {
        const Bytes bytes = read(names::demoPackage, entry);
        Qo::Fp::Animation animation;
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(animation.loadableLoad(Qo::PureString(entry), stream, nullptr)) << entry;
        EXPECT_EQ(animation.clips.count, clips) << entry;
    }
}

TEST_F(DemoFiles, FontsMovieSoundsAndTextsDecode) {
    demo.write(dir.path());
    DotMatrixDevice device;
    // Both fonts are handed the device's list of owned nodes, so the device is declared first and
    // outlives them.
    DotMatrixFont font(&device.ownedNodes, 1, 1, 0), menu(&device.ownedNodes, 1, 1, 0);
    for (auto [f, entry] : {std::pair<DotMatrixFont*, const char*>{&font, "dotmatrix/font.dmf"},
                            {&menu, "dotmatrix/menu.dmf"}}) {
        const Bytes bytes = read(names::demoPackage, entry);
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(f->loadableLoad(Qo::PureString(entry), stream, nullptr)) << entry;
        // The menu font has 8 glyphs more than the big one, 46 against 38.
        EXPECT_EQ(f->glyphCount, f == &menu ? 46 : 38) << entry << ": the menu font adds blank and its marks";
    }
    // Rearranged, the big font's line must be 5 higher than the menu's, the same as the difference
    // between glyphs of 10 and 5. A menu line of 6 would need a big line of 11.
    EXPECT_EQ(menu.lineHeight + 4, font.lineHeight - 1) << "menu glyphs 5 high, the big font 10";
    {
        const Bytes bytes = read(names::demoPackage, "dotmatrix/blink.dmm");
        // The device creates the movie and the test only borrows it by reference, so there is
        // nothing to delete here.
        DotMatrixMovie& movie = *device.createMovie(Qo::ConstString("blink"), 10);
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(movie.loadableLoad(Qo::PureString("blink"), stream, nullptr));
        EXPECT_EQ(movie.frameCount, 3);
    }
    {
        const Bytes bytes = read(names::demoPackage, names::bumperSound);
        Qo::SimpleWav wav;
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(wav.load(stream));
        EXPECT_FALSE(wav.stereo);
        EXPECT_EQ(wav.bitsPerSample, 16);
        EXPECT_EQ(wav.frameCount, 2205);
        wav.destroy();
    }
    {
        const Bytes bytes = read(names::demoPackage, names::music);
        Qo::OggVorbisDecoder ogg;
        ASSERT_TRUE(ogg.open(bytes.data(), int(bytes.size())));
        int channels = 0, rate = 0;
        long long frames = 0;
        ASSERT_TRUE(ogg.describe(channels, rate, frames));
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(rate, 44100);
        // Vorbis counts a frame once for all channels, so 8820 frames at 44100 per second are 0.2
        // seconds of stereo.
        EXPECT_EQ(frames, 8820);
    }
    Qo::Config cfg;
    Qo::TextFileMessages messages;
    // Goes through the file system by name, unlike the memory streams above. This is the table.cfg
    // at the package's root, not meta/table.cfg; the messages collected while parsing are shown on
    // failure.
    ASSERT_TRUE(cfg.loadFromFile(Qo::ConstString("demo.qop|table.cfg"), messages, &fs)) << str(messages.text);
    Qo::ConfigValue* pe = cfg.findConfigValue(Qo::ConstString("pe"));
    ASSERT_TRUE(pe && pe->getStruct());
    // Starts at a value other than the expected 0.8, so the check passes only if the read really
    // stores something.
    float threshold = 0;
    pe->getStruct()->getl(Qo::ConstString("glowThreshold"), threshold);
    EXPECT_EQ(threshold, 0.8f);

    StringTable english, german, common;
    // The name is given without language or extension, while the package holds table_txt_eng.lst
    // and table_txt_ger.lst. Finding the English-only key shows which of them was read.
    english.addFile_enghack(Qo::ConstString("demo.qop|table_txt"), true);
    EXPECT_GE(english.getIndex(Qo::ConstString("DEMO_ENGLISH_ONLY")), 0);
    EXPECT_GE(english.getIndex(Qo::ConstString("DEMO_TITLE")), 0);
    const Bytes ger = read(names::demoPackage, "table_txt_ger.lst");
    Qo::MemoryInputStream gerStream(ger.data(), int(ger.size()));
    ASSERT_TRUE(german.load(gerStream));
    EXPECT_GE(german.getIndex(Qo::ConstString("DEMO_TITLE")), 0);
    // A negative index means the key is unknown. The German file is loaded directly, so no other
    // language can fill the gap.
    EXPECT_LT(german.getIndex(Qo::ConstString("DEMO_ENGLISH_ONLY")), 0) << "a key only in English";
    common.addFile_enghack(Qo::ConstString("txt.qop|Common/common_txt"), false);
    EXPECT_GE(common.getIndex(Qo::ConstString("OK")), 0);
}

TEST(DemoLogic, TextAndBinaryFormsReadIntoEqualEngines) {
    const DemoLogic logic = composeDemoLogic({"physics"});
    // Both engines are filled from the same DemoLogic, one from the script and one from the binary
    // form, so a difference in their dumps comes from the writing or reading of a form.
    gltest::TestEngine text, binary;
    const std::string script = logic.script();
    Qo::MemoryInputStream stream(script.data(), int(script.size()));
    // ParseTxt returns 0 on success; the whole script is printed on failure so that the offending
    // line can be found.
    EXPECT_EQ(text.ParseTxt(stream, true), 0) << script;
    ASSERT_TRUE(gltest::ParseBinary(binary, logic.binary()));
    // Two engines that read nothing would have equal dumps, so the comparison below counts only
    // with objects present.
    EXPECT_GT(text.GetObjectCount(), 5);
    EXPECT_EQ(gltest::DumpEngine(text), gltest::DumpEngine(binary));

    // The descriptors give the node materials their responses and the bumper its sound.
    auto* sample = static_cast<SampleBase*>(binary.FindObjectByShortID(GLStr::Ref("bumper_sound")));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(std::string(sample->Getsample().GetText(), size_t(sample->Getsample().GetLength())), "bumper");
    // Gives the sample a number that can be recognised: the same 3 must turn up in the contact
    // sounds of material 5 further down.
    sample->SetSfx(3);
    Physics::Scene scene;
    TableFactoryInterface factory;
    factory.physicsDescriptor =
        static_cast<TablePyhicsDescriptor*>(binary.FindObjectByShortID(GLStr::Ref("table_physics")));
    ASSERT_NE(factory.physicsDescriptor, nullptr);
    factory.scene = &scene;
    // Needs the descriptor and the scene set above: it carries the descriptor's values over into
    // the scene's materials, which the checks below read.
    factory.SetPhysicsParameters();
    // The indexes are the material numbers stored in the table model's blocks: 2 for the
    // playfield, 3 for walls and posts, 4 for flippers, 5 for the bumper and the sling.
    // Renumbering on one side needs the same on the other.
    EXPECT_EQ(scene.materials[2].restitution, 0.3f);
    EXPECT_EQ(scene.materials[3].restitution, 0.7f);
    EXPECT_EQ(scene.materials[4].restitution, 0.45f);
    EXPECT_EQ(scene.materials[5].restitution, 0.9f);
    ASSERT_EQ(scene.materials[5].contactSfxCount, 1);
    EXPECT_EQ(scene.materials[5].contactSfx[0], 3);
    const TablePhysicsValues values = factory.GetTablePhysicsValues();
    ASSERT_NE(values.gravityNode, nullptr);
    EXPECT_EQ(std::string(values.gravityNode->getText(), size_t(values.gravityNode->getLength())),
              names::gravity);
}

// Every kind of value and a connection, over the harness's fixture classes.
TEST(DemoLogic, EveryValueKindAndConnectionsReadAlikeInBothForms) {
    DemoLogic logic;
    logic.object("b1", "FixtureScalars", "Bumpers/Left")
        .object("b2", "FixtureScalars")
        .object("h", "HarnessHolder")
        .number("b1", "count", "5")
        .number("b1", "ratio", "-0.25")
        .text("b1", "name", "hello world")
        .none("b2", "total")
        .reference("h", "scalars", "b1")
        .text("h", "queue", "QUEUE")
        .connect("b1", "changed", "b2", "setCount")
        .connect("b2", "Else", "b1", "reset");
    // Each class is listed once however many objects use it: b1 and b2 share FixtureScalars, so
    // three objects give two types.
    EXPECT_EQ(logic.types(), (std::vector<std::string>{"FixtureScalars", "HarnessHolder"}));
    gltest::TestEngine text, binary;
    const std::string script = logic.script();
    Qo::MemoryInputStream stream(script.data(), int(script.size()));
    EXPECT_EQ(text.ParseTxt(stream, true), 0) << script;
    ASSERT_TRUE(gltest::ParseBinary(binary, logic.binary()));
    EXPECT_EQ(text.GetObjectCount(), 3);
    EXPECT_EQ(text.GetConnectorCount(), binary.GetConnectorCount());
    // Equal counts alone would also hold if both forms had lost their connections.
    EXPECT_GT(text.GetConnectorCount(), 0);
    EXPECT_EQ(gltest::DumpEngine(text), gltest::DumpEngine(binary));
}

TEST(DemoLogic, FragmentsComposeInRegistrationOrderWithUniqueKeys) {
    EXPECT_EQ(demoFragmentNames().front(), "physics");
    // An unknown fragment name throws instead of being skipped, so a misspelt name cannot leave a
    // test with less logic than it asked for.
    EXPECT_THROW(composeDemoLogic({"no_such_fragment"}), std::invalid_argument);
    DemoLogic logic;
    logic.object("a", "SampleBase");
    // Reusing a key throws at once. Fragments share one key space when composed, so two of them
    // cannot define the same object unless the second asks has() first, as the tilt fragment does
    // for its sensors.
    EXPECT_THROW(logic.object("a", "SampleBase"), std::invalid_argument);
    EXPECT_THROW(logic.object("not a key", "SampleBase"), std::invalid_argument);
    // Accepted here although nothing is called "missing": targets are checked only when the script
    // is written, so an object may be referred to before it is made.
    logic.reference("a", "x", "missing");
    EXPECT_THROW(logic.script(), std::invalid_argument);
}

} // namespace

} // namespace demo_table_test
