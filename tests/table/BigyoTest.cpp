/*
 * Checks a set of flip-book geometries, of which at most one is shown, whose parts draw a
 * foreground frame each over a shared background. Tests build a small model, add geometries and
 * texture names, call initialize_, then make a geometry visible, play parts and step time. Each
 * step moves the frame numbers, and the matching textures end up in the sampler parameters of the
 * part's material, where the tests read them. The last test saves this state, loads it back and
 * tries damaged records.
 */
#include "Table/Bigyo.h"

#include "Qo/BitmapManager.h"
#include "Qo/MaterialManager.h"
#include "Qo/Mesh.h"
#include "Qo/Space.h"
#include "Qo/Texture.h"

#include "TableFixtures.h"
#include "support/MeshTestKinds.h"
#include "support/RecordingOutputStream.h"

#include <array>
#include <memory>

namespace {

using namespace tabletest;

// Supplies the model in which parts are found by name, and the directory: with "t/" the name "f0"
// stands for the texture "t/f0".
struct StandInOwner : BigyoOwner {
    Qo::Fp::Model model;
    Qo::Fp::Model& getTableModel() override { return model; }
    Qo::PureString getDirectory() const override { return Qo::PureString("t/"); }
};

// Textures named "t/<name>", held by the test and by a repository slot.
struct NamedTexture {
    Qo::PlaneTexture texture;
    explicit NamedTexture(const std::string& name) {
        // The texture is a plain member and not a heap object, so the test keeps its own reference
        // for as long as others take and drop theirs.
        texture.addOwnerReference();
        texture.name = Qo::String(("t/" + name).c_str());
        Qo::bitmapRepository.add(texture, false);
    }
    ~NamedTexture() {
        // Leaves the repository first, so no slot refers to the texture once the test's reference
        // is gone.
        Qo::bitmapRepository.remove(texture);
        texture.dropOwnerReference();
    }
};

// dial_00..02 and gear_00..01, each with a mesh of its own (one surface); the first part draws
// with an effect material holding the samplers asked for and "amount".
class BigyoTest : public qotest::ModelFixture {
protected:
    StandInOwner owner;
    std::vector<std::unique_ptr<NamedTexture>> textures;
    std::unique_ptr<Bigyo> bigyo;
    Qo::UploadRepository uploads;
    // The textures the samplers hold before any frame is bound, and the ones reset has to put
    // back.
    NamedTexture initial{"initial"}, initial2{"initial2"};

    void TearDown() override {
        // The order matters: bigyo keeps pointers to the model's nodes, so it goes before the
        // model. Leaving this to the destructors would be too late, since initial and initial2 are
        // declared last and would be destroyed first.
        bigyo.reset();
        owner.model.destroy();
        // the repository's clones hold texture references until it shuts down
        qotest::ModelFixture::TearDown();
        textures.clear();
    }

    // Creates the texture on first use and returns the same one afterwards, so tests can compare
    // bindings by pointer. The pointers stay valid while the list grows, because it holds them
    // through unique_ptr.
    Qo::Texture* tex(const std::string& name) {
        for (auto& t : textures)
            if (t->texture.name == Qo::PureString(("t/" + name).c_str()))
                return &t->texture;
        textures.push_back(std::make_unique<NamedTexture>(name));
        return &textures.back()->texture;
    }

    // Builds the model and its effect material but does not call initialize_, because geometries
    // have to be added first. "amount" is parameter 0, so textureSampler is 1 when present and
    // texture2Sampler is 2, or 1 if it is the only sampler.
    void build(bool sampler1, bool sampler2) {
        qotest::ModelWriter w;
        w.materials = {qotest::testMaterialRecord("m")};
        std::vector<qotest::TypedRecord> meshes;
        std::vector<qotest::ModelNode> nodes;
        const char* names[] = {"dial_00", "dial_01", "dial_02", "gear_00", "gear_01"};
        for (uint32_t i = 0; i < 5; ++i) {
            // One mesh per node, so that giving a material to one part's surface leaves the other
            // parts' surfaces alone.
            meshes.push_back(qotest::testMeshRecord({0, 0, 0, 1}, {{0, {}}}));
            nodes.push_back(qotest::meshPlacement(names[i], i));
        }
        w.components = {qotest::meshCollectionRecord(meshes)};
        w.root = qotest::transformable("root", nullptr, nodes);
        ASSERT_TRUE(qotest::loadModel(owner.model, w.build()));
        auto* material = new Qo::EffectMaterial;
        auto addSampler = [&](const char* name, Qo::Texture* texture) {
            Qo::EffectMaterial::Parameter& p = material->parameters.add();
            p.name = Qo::IString(Qo::PureString(name));
            p.kind = Qo::EffectMaterial::Kind_Texture;
            p.texture = texture;
            p.resolved = true;
        };
        Qo::EffectMaterial::Parameter& amount = material->parameters.add();
        amount.name = Qo::IString(Qo::PureString("amount"));
        amount.kind = Qo::EffectMaterial::Kind_Float;
        if (sampler1)
            addSampler("textureSampler", &initial.texture);
        if (sampler2)
            addSampler("texture2Sampler", &initial2.texture);
        // Only the first part gets the effect material; initialize_ is expected to clone it for
        // the others.
        part("dial_00")->renderable->surface(0)->setMaterial(*material);
        Qo::materialRepository.add(*material, false);
        bigyo = std::make_unique<Bigyo>();
        bigyo->owner = &owner;
    }
    Qo::Fp::Space* part(const char* name) { return owner.model.findSpaceByName(Qo::PureString(name)); }

    // dial: 3 parts, the backgrounds and foregrounds named; gear: 2 parts, one foreground.
    void addDial(int backgrounds, int foregrounds, float backgroundFps, float foregroundFps, bool looped) {
        bigyo->addGeometry(Qo::PureString("dial"), 3, backgroundFps, foregroundFps, looped);
        for (int i = 0; i < backgrounds; ++i) {
            // Puts the texture into the repository before its name is handed over.
            tex("b" + std::to_string(i));
            bigyo->addBackground(Qo::PureString(("b" + std::to_string(i)).c_str()));
        }
        for (int i = 0; i < foregrounds; ++i) {
            tex("f" + std::to_string(i));
            bigyo->addForeground(Qo::PureString(("f" + std::to_string(i)).c_str()));
        }
    }
    void addGear() {
        bigyo->addGeometry(Qo::PureString("gear"), 2, 0, 1, false);
        tex("g0");
        bigyo->addForeground(Qo::PureString("g0"));
    }
    // A negative index means that the material lacks the sampler. It gives null, so the
    // expectations can use null for "no such sampler".
    Qo::Texture* bound(int material, int parameter) {
        return parameter < 0 ? nullptr : bigyo->materials[material]->parameters[parameter].texture.get();
    }
    // Steps several times and lists the frame of the first geometry's first part after each step.
    std::vector<int> frames(int steps, float dt) {
        std::vector<int> out;
        for (int i = 0; i < steps; ++i) {
            bigyo->process(dt);
            out.push_back(bigyo->geometries[0]->nodes[0].frame);
        }
        return out;
    }
};

TEST_F(BigyoTest, SetUpFindsPartsClonesMaterialsAndHidesEverything) {
    build(true, true);
    addDial(0, 2, 0, 4, false);
    addGear();
    // Counted before the set-up, so that the difference is the number of clones alone.
    const int slots = Qo::materialRepository.getSlotCount();
    bigyo->initialize_(uploads);
    // As many materials as the largest geometry has parts: dial has three and gear two. The first
    // is the original, and two clones are added to the repository.
    ASSERT_EQ(bigyo->materials.getCount(), 3);
    EXPECT_EQ(Qo::materialRepository.getSlotCount(), slots + 2);
    EXPECT_EQ(bigyo->textureParam, 1);
    EXPECT_EQ(bigyo->texture2Param, 2);
    EXPECT_EQ(bigyo->initialTexture.get(), &initial.texture);
    const char* names[] = {"dial_00", "dial_01", "dial_02", "gear_00", "gear_01"};
    // Parts with the same number in different geometries share a material. That works because only
    // one geometry is visible at a time.
    const int materialOf[] = {0, 1, 2, 0, 1};
    for (int i = 0; i < 5; ++i) {
        Qo::Fp::Space* node = part(names[i]);
        EXPECT_EQ(node->renderable->surface(0)->material(), bigyo->materials[materialOf[i]].get()) << i;
        EXPECT_FALSE(node->visible) << i;
    }
    EXPECT_NE(bigyo->materials[1].get(), bigyo->materials[0].get());
    EXPECT_EQ(bigyo->geometries[0]->foregrounds[1].texture.get(), tex("f1"));
    EXPECT_EQ(bigyo->geometries[1]->nodes[1].space, part("gear_01"));
    EXPECT_EQ(bigyo->visibleGeometry, -1);
}

TEST_F(BigyoTest, TexturesAreBoundByWhichSamplersTheMaterialHas) {
    struct Case {
        bool backgrounds, sampler1, sampler2;
        const char *first, *second; // what each sampler gets
    };
    // With backgrounds and both samplers, the background goes to the first and the foreground to
    // the second. In the other rows the foreground goes to each sampler there is, except that with
    // backgrounds and only one sampler the background is not drawn at all.
    const Case cases[] = {
        {true, true, true, "b0", "f0"},         {true, true, false, "f0", nullptr},
        {true, false, true, nullptr, "f0"},     {false, true, true, "f0", "f0"},
        {false, true, false, "f0", nullptr},    {false, false, true, nullptr, "f0"},
        {true, false, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Gives each case a fresh fixture by hand. The framework's own SetUp comes before the
        // first of these calls and its TearDown after the last, so the pairs still match.
        TearDown();
        SetUp();
        build(c.sampler1, c.sampler2);
        addDial(c.backgrounds ? 2 : 0, 2, 1, 1, false);
        bigyo->initialize_(uploads);
        bigyo->setVisibleGeometry(0);
        SCOPED_TRACE(testing::Message() << c.backgrounds << c.sampler1 << c.sampler2);
        // Each of the three parts has to be bound as soon as the geometry is shown, before
        // anything is played.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(bound(k, bigyo->textureParam), c.first ? tex(c.first) : nullptr);
            EXPECT_EQ(bound(k, bigyo->texture2Param), c.second ? tex(c.second) : nullptr);
        }
        EXPECT_EQ(bigyo->textureParam, c.sampler1 ? 1 : -1);
        EXPECT_EQ(bigyo->texture2Param, c.sampler2 ? (c.sampler1 ? 2 : 1) : -1);
    }
}

TEST_F(BigyoTest, ForegroundsStepStopAndLoop) {
    build(true, false);
    addDial(0, 5, 0, 4, false);
    bigyo->initialize_(uploads);
    bigyo->setVisibleGeometry(0);
    bigyo->play(0);
    // Four frames a second make a frame time of 0.25, so each call is one step. Quarters are exact
    // in binary, so no rounding adds up.
    EXPECT_EQ(frames(4, 0.25f), (std::vector<int>{1, 2, 3, 4}));
    // Reaching the last frame does not stop the part yet; it stops in a later step, when there is
    // no further frame to go to.
    EXPECT_TRUE(bigyo->geometries[0]->nodes[0].running);
    EXPECT_EQ(frames(2, 0.25f), (std::vector<int>{4, 4}));
    EXPECT_FALSE(bigyo->geometries[0]->nodes[0].running);
    EXPECT_EQ(bound(0, bigyo->textureParam), tex("f4"));
    EXPECT_EQ(bigyo->geometries[0]->nodes[1].frame, 0) << "parts not played stay";

    bigyo->geometries[0]->looped = true;
    bigyo->reset(0);
    bigyo->play(0);
    // A loop goes from the last frame back to 1, not to 0: frame 0 shows only until the first
    // step.
    EXPECT_EQ(frames(10, 0.25f), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
    // eight frames a second: half a second steps four at once
    bigyo->reset(0);
    bigyo->geometries[0]->foregroundFrameTime = 1.0f / 8;
    bigyo->play(0);
    EXPECT_EQ(frames(1, 0.5f), (std::vector<int>{4}));
}

TEST_F(BigyoTest, OddFrameCountsAndRates) {
    build(true, true);
    addDial(3, 1, 2, 4, true);                                 // a single looped frame
    bigyo->addGeometry(Qo::PureString("gear"), 2, 0, 0, true); // a foreground rate of 0
    bigyo->addForeground(Qo::PureString("f0"));
    bigyo->addForeground(Qo::PureString("b0"));
    bigyo->initialize_(uploads);
    bigyo->setVisibleGeometry(0);
    bigyo->play(0);
    // With one foreground there is no frame to step to, so the part stays at 0 and stops even
    // though it is looped.
    EXPECT_EQ(frames(8, 0.25f), (std::vector<int>(8, 0)));
    EXPECT_FALSE(bigyo->geometries[0]->nodes[0].running);
    // The background runs at two frames a second, and 8 × 0.25 s makes four steps: 4 % 3 = 1.
    // Unlike the foreground loop it does come back to 0.
    EXPECT_EQ(bigyo->geometries[0]->backgroundFrame, 1) << "four steps in two seconds, modulo 3";
    EXPECT_EQ(bound(2, bigyo->textureParam), tex("b1")) << "the background reaches every part";

    bigyo->setVisibleGeometry(1);
    bigyo->play(1);
    bigyo->process(1.0f); // holds instead of stepping forever
    EXPECT_EQ(bigyo->geometries[1]->nodes[1].frame, 0);
}

TEST_F(BigyoTest, TinyFrameTimesAndLongPausesStepAtOnce) {
    // Frame times far under the frame's rounding, and a pause of many frames: the steps are taken
    // at once, with the same frame as one at a time would give.
    struct Case {
        float foregroundFrameTime, backgroundFrameTime, dt;
        bool looped;
        int frame, background;
        bool running;
    };
    // In a float, 1/60 - 1e-30 is 1/60 again, so taking off one frame time after another would
    // never end. At 1e-12 there are about 1.7e10 steps, more than a 32-bit int can count.
    const Case cases[] = {
        {1e-30f, 1e-30f, 1.0f / 60, false, 4, -1, false}, // ends on the last frame
        {1e-12f, 1e-12f, 1.0f / 60, true, -1, -1, true},  // loops somewhere, running
        {0.25f, 0.5f, 1000.25f, true, 1, 2, true},        // 4001 steps: 1 + 4000 % 4; 2000 % 3
        {0.25f, 0.5f, 1000.25f, false, 4, 2, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        build(true, true);
        addDial(3, 5, 1, 1, c.looped);
        // Replaces the frame times that came from the rates given to addDial, before the set-up
        // and the first step.
        bigyo->geometries[0]->foregroundFrameTime = c.foregroundFrameTime;
        bigyo->geometries[0]->backgroundFrameTime = c.backgroundFrameTime;
        bigyo->initialize_(uploads);
        bigyo->setVisibleGeometry(0);
        bigyo->play(0);
        bigyo->process(c.dt);
        SCOPED_TRACE(testing::Message() << c.foregroundFrameTime << " " << c.dt);
        const Bigyo::Node& part = bigyo->geometries[0]->nodes[0];
        EXPECT_GE(part.frame, c.looped ? 1 : 0);
        EXPECT_LE(part.frame, 4);
        if (c.frame >= 0) {
            EXPECT_EQ(part.frame, c.frame);
        }
        EXPECT_EQ(part.running, c.running);
        // What is left after the steps has to be less than one frame time, or the next call would
        // start with a step already due.
        EXPECT_GE(part.time, 0.0f);
        EXPECT_LT(part.time, c.foregroundFrameTime);
        const int background = bigyo->geometries[0]->backgroundFrame;
        EXPECT_GE(background, 0);
        EXPECT_LT(background, 3);
        if (c.background >= 0) {
            EXPECT_EQ(background, c.background);
        }
    }
}

TEST_F(BigyoTest, SwitchingShowsExactlyTheVisibleGeometrysParts) {
    build(true, true);
    addDial(0, 1, 0, 1, false);
    addGear();
    bigyo->initialize_(uploads);
    // One digit for each part in the order of the names, so "11100" means that dial is shown and
    // gear hidden.
    auto shown = [&] {
        std::string s;
        for (const char* name : {"dial_00", "dial_01", "dial_02", "gear_00", "gear_01"})
            s += part(name)->visible ? '1' : '0';
        return s;
    };
    bigyo->setVisibleGeometry(0);
    EXPECT_EQ(shown(), "11100");
    // Cleared so that the flag seen after the switch can only come from hiding the part.
    part("dial_00")->dirtyFlags = 0;
    bigyo->setVisibleGeometry(1);
    EXPECT_EQ(shown(), "00011");
    EXPECT_NE(part("dial_00")->dirtyFlags & Qo::Fp::Space::dirtyVisibility, 0u);
    bigyo->setVisibleGeometry(-1);
    EXPECT_EQ(shown(), "00000");
    // indices outside the set-up and play with nothing shown do nothing
    bigyo->setVisibleGeometry(2);
    bigyo->setVisibleGeometry(-2);
    bigyo->play(0);
    EXPECT_EQ(shown(), "00000");
    EXPECT_EQ(bigyo->visibleGeometry, -1);
    bigyo->setVisibleGeometry(1);
    // Gear has parts 0 and 1, so 2 is the first number past the end.
    bigyo->play(2);
    bigyo->play(-1);
    EXPECT_FALSE(bigyo->geometries[1]->nodes[0].running);
}

TEST_F(BigyoTest, ResetRestoresTheInitialTextures) {
    build(true, true);
    addDial(2, 2, 1, 1, false);
    bigyo->initialize_(uploads);
    bigyo->setVisibleGeometry(0);
    bigyo->play(1);
    // At one frame a second, one second takes part 1 to its second foreground, f1, so reset has
    // something to undo.
    bigyo->process(1.0f);
    ASSERT_EQ(bound(1, bigyo->texture2Param), tex("f1"));
    // Without an argument, reset also hides everything. The form with an index, used for the
    // looping test, leaves the geometry ready to play.
    bigyo->reset();
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(bound(k, bigyo->textureParam), &initial.texture);
        EXPECT_EQ(bound(k, bigyo->texture2Param), &initial2.texture);
    }
    EXPECT_EQ(bigyo->visibleGeometry, -1);
    EXPECT_FALSE(bigyo->geometries[0]->nodes[1].running);
    EXPECT_EQ(bigyo->geometries[0]->backgroundFrame, 0);
}

TEST_F(BigyoTest, StateRecordsAndBadRecords) {
    build(true, true);
    addDial(2, 3, 2, 4, true);
    addGear();
    bigyo->initialize_(uploads);
    bigyo->setVisibleGeometry(0);
    bigyo->play(1);
    // Half a second is two foreground steps of 0.25 s and one background step of 0.5 s, with no
    // time left over.
    bigyo->process(0.5f); // part 1 at frame 2, background 1
    qotest::RecordingOutputStream out;
    bigyo->saveState(out);
    const std::string bytes = out.text();
    // The visible index takes 4 bytes. Each part takes 9: frame, time and the running flag. Each
    // geometry ends with 17: background and foreground frame times, the looped flag, background
    // frame and background time. That makes 83 in all.
    ASSERT_EQ(bytes.size(), 4u + 3 * 9 + 17 + 2 * 9 + 17);
    const std::string expected("\x00\x00\x00\x00"                     // visible 0
                               "\x00\x00\x00\x00\x00\x00\x00\x00\x00" // part 0
                               "\x00\x00\x00\x02\x00\x00\x00\x00\x01" // part 1: frame 2, running
                               "\x00\x00\x00\x00\x00\x00\x00\x00\x00" // part 2
                               "\x3F\x00\x00\x00\x3E\x80\x00\x00\x01" // 0.5, 0.25, looped
                               "\x00\x00\x00\x01\x00\x00\x00\x00",    // background 1, time 0
                               4 + 27 + 17);
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);

    // a record naming the geometry already visible binds its textures again
    bigyo->materials[1]->setParameterValue(bigyo->texture2Param, nullptr);
    Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
    bigyo->loadState(in);
    EXPECT_FALSE(in.hasFailed());
    EXPECT_EQ(bound(1, bigyo->texture2Param), tex("f2"));

    std::string badVisible = bytes;
    // Each of these three values is the first one out of range: there are two geometries, three
    // foregrounds and two backgrounds. The offsets point at the low byte of the big-endian number.
    badVisible[3] = 2;
    std::string badFrame = bytes;
    badFrame[4 + 9 + 3] = 3;
    std::string badBackground = bytes;
    badBackground[4 + 27 + 12] = 2;
    for (const std::string& bad : {bytes.substr(0, bytes.size() - 1), badVisible, badFrame, badBackground}) {
        // The record names geometry 0, so showing geometry 1 first makes a partly applied record
        // visible.
        bigyo->setVisibleGeometry(1);
        Qo::MemoryInputStream badIn(bad.data(), int(bad.size()));
        bigyo->loadState(badIn);
        EXPECT_TRUE(badIn.hasFailed());
        EXPECT_EQ(bigyo->visibleGeometry, 1);
        // Hiding the geometry did not rewind its part, and the refused record did not change it.
        EXPECT_EQ(bigyo->geometries[0]->nodes[1].frame, 2);
    }
}

} // namespace
