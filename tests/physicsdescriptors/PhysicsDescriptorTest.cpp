/*
 * Loads small descriptor snippets into a script engine and checks what the table factory makes of
 * them. A snippet creates objects, sets their properties and links them by name; the factory then
 * either hands back table-wide values or writes one material record in a physics scene for a
 * filled slot. Sound numbers have to be set on the loaded sample before the factory runs, because
 * it reads them while filling the records. The tests pin defaults, slot order, clamping of bad
 * numbers, links to the wrong class and the order in which properties are registered. The last
 * test leaves scripts aside and checks how the factory finds nodes by name in a loaded model.
 */
#include "Physics/Scene.h"
#include "PhysicsDescriptors/PhysicsDescriptors.h"
#include "Qo/Model.h"
#include "Qo/Transformable.h"
#include "Qo/TypeRegistry.h"
#include "glcore/support/SnippetLoader.h"
#include "support/ModelTestKinds.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gltest::Find;
using gltest::LoadSnippet;
using gltest::Snippet;
using gltest::TestEngine;

// These names go to the snippet as text, so they must match the script class names letter by
// letter, odd spelling included.
const std::vector<std::string> classes = {"TablePyhicsDescriptor", "MaterialPhysicsDescriptor", "SampleBase"};

// Runs the factory once over a descriptor, inside the constructor, so a test can read the finished
// records straight away. The factory is given the address of the scene in the same object, so the
// results have to be read from that object while it lives.
struct Applied {
    Physics::Scene scene;
    TableFactoryInterface factory;
    explicit Applied(TablePyhicsDescriptor* d) {
        factory.physicsDescriptor = d;
        factory.scene = &scene;
        // Must come last: the descriptor and the scene have to be in place before the records are
        // filled.
        factory.SetPhysicsParameters();
    }
};

TEST(PhysicsDescriptors, DefaultsOfBothClassesAndTheTableValuesTheyGive) {
    TestEngine engine;
    Snippet s(classes);
    s.Object("t", "TablePyhicsDescriptor").Object("m", "MaterialPhysicsDescriptor");
    ASSERT_EQ(LoadSnippet(engine, s), 0);
    auto* t = Find<TablePyhicsDescriptor>(engine, "t");
    auto* m = Find<MaterialPhysicsDescriptor>(engine, "m");
    ASSERT_TRUE(t && m);
    TableFactoryInterface f;
    f.physicsDescriptor = t;
    // The factory has a descriptor but no scene here; reading the table values works without one.
    const TablePhysicsValues v = f.GetTablePhysicsValues();
    EXPECT_EQ(v.physicsSlice, 0.0012f);
    EXPECT_EQ(v.nSnappingIterations, 3);
    EXPECT_EQ(v.nBluntIterations, 3);
    EXPECT_EQ(v.nSeparationIterations, 3);
    EXPECT_EQ(v.ballCollisionNudgeLimit, 1.5f);
    EXPECT_EQ(v.gravityNode, nullptr);
    // Expected and actual values are paired by position, so a getter added or moved in one list
    // must be added or moved in the other, and the 14 in the loop kept in step. The index printed
    // on failure is the position in both lists.
    const float expected[] = {0.15f, 0.12f, 0.1f, 0.05f, 2.0f, 0.05f, 0.05f,
                              0.2f,  1.0f,  0.6f, -0.4f, 0.8f, -0.5f, 100};
    const float actual[] = {m->GetRestitutionCoefficient(),
                            m->GetStaticFriction(),
                            m->GetKineticFriction(),
                            m->GetSfxMinVelocity(),
                            m->GetSfxMaxVelocity(),
                            m->GetSfxMinVolume(),
                            m->GetRollingSfxVelocityDotNormalMax(),
                            m->GetRollingSfxMinVelocity(),
                            m->GetRollingSfxVolumeDelta(),
                            m->GetRollingSfxMaxVolume(),
                            m->GetRollingSfxPitchOffset(),
                            m->GetRollingSfxPitchMultiplier(),
                            m->GetRollingSfxContactNormalYMax(),
                            m->GetRollingSfxDecayCounter()};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(actual[i], expected[i]) << i;
    // No factory has filled a scene from this descriptor yet, so it still has no record index.
    EXPECT_EQ(m->materialIndex, -1);
    // Without a descriptor: the scene's values.
    TableFactoryInterface none;
    EXPECT_EQ(none.GetTablePhysicsValues().physicsSlice, 0.0012f);
    EXPECT_EQ(none.GetTablePhysicsValues().nBluntIterations, 3);
}

// The first five slots, Plastic, Rubber, Arms, Glass and Metal, belong to records 2 to 6. One
// descriptor may sit in several slots.
TEST(PhysicsDescriptors, SlotsFillTheirRecordsInOrderAndAnEmptySlotConsumesItsIndex) {
    TestEngine engine;
    Snippet s(classes);
    s.Object("t", "TablePyhicsDescriptor")
        .Object("shared", "MaterialPhysicsDescriptor")
        .Object("arms", "MaterialPhysicsDescriptor")
        .Property("shared", "RestitutionCoefficient", "0.7")
        .Property("arms", "RestitutionCoefficient", "0.3")
        .Property("t", "Plastic", "shared")
        .Property("t", "Metal", "shared")
        .Property("t", "Arms", "arms");
    ASSERT_EQ(LoadSnippet(engine, s), 0);
    Applied a(Find<TablePyhicsDescriptor>(engine, "t"));
    EXPECT_EQ(a.scene.materials[2].restitution, 0.7f);
    EXPECT_EQ(a.scene.materials[6].restitution, 0.7f);
    EXPECT_EQ(a.scene.materials[4].restitution, 0.3f); // Rubber empty: Arms still 4
    // Record 3 belongs to the empty Rubber slot. It reads 0 and not 0.15, the restitution a
    // default descriptor would have brought.
    EXPECT_EQ(a.scene.materials[3].restitution, 0.0f);
    // The shared descriptor fills record 2 and then record 6, and its index field keeps the last
    // one written.
    EXPECT_EQ(Find<MaterialPhysicsDescriptor>(engine, "shared")->materialIndex, 6);
    EXPECT_EQ(Find<MaterialPhysicsDescriptor>(engine, "arms")->materialIndex, 4);
}

// The speed scale is 1 / (max - min): speeds 0.5 and 2.5 give 1 / 2 = 0.5. With equal speeds that
// would divide by zero, so the scale is 0 instead.
TEST(PhysicsDescriptors, ContactSoundsAndTheirSpeedMapping) {
    struct Case {
        const char* name;
        bool sound;
        const char *min, *max;
        float scale;
    };
    const Case cases[] = {
        {"only C", true, "0.5", "2.5", 0.5f},
        {"equal min and max", true, "1.0", "1.0", 0},
        {"no sound", false, "0.5", "2.5", 0},
    };
    for (const Case& k : cases) {
        TestEngine engine;
        Snippet s(classes);
        // The sample object exists in all three cases; what differs is whether the material links
        // to it.
        s.Object("t", "TablePyhicsDescriptor")
            .Object("m", "MaterialPhysicsDescriptor")
            .Object("snd", "SampleBase")
            .Property("m", "SfxMinVelocity", k.min)
            .Property("m", "SfxMaxVelocity", k.max)
            .Property("t", "Plastic", "m");
        if (k.sound)
            s.Property("m", "ContactSound_C", "snd");
        ASSERT_EQ(LoadSnippet(engine, s), 0) << k.name;
        // Set after loading but before the factory runs, since the record receives the number and
        // not the sample.
        Find<SampleBase>(engine, "snd")->SetSfx(41);
        Applied a(Find<TablePyhicsDescriptor>(engine, "t"));
        const Physics::MaterialProperties& r = a.scene.materials[2];
        EXPECT_EQ(r.contactSfxCount, k.sound ? 1 : 0) << k.name;
        if (k.sound) {
            // The sound sits in field C, yet its number lands at index 0: the empty fields A and B
            // leave no gaps in the list.
            EXPECT_EQ(r.contactSfx[0], 41) << k.name;
            EXPECT_EQ(r.sfxMinVelocity, std::stof(k.min)) << k.name;
            EXPECT_EQ(r.sfxMaxVelocity, std::stof(k.max)) << k.name;
            EXPECT_EQ(r.sfxMinVolume, 0.05f) << k.name;
        } else {
            // Without a contact sound the speeds 0.5 and 2.5 from the descriptor do not reach the
            // record. It holds 1000 and 2000, and its scale is 0 rather than 1 / 1000.
            EXPECT_EQ(r.sfxMinVelocity, 1000) << k.name;
            EXPECT_EQ(r.sfxMaxVelocity, 2000) << k.name;
        }
        EXPECT_FLOAT_EQ(r.sfxVelocityScale, k.scale) << k.name;
    }
}

// The decay counter is a float in the script and a whole number in the record. 2.5 gives 3, so
// halves go up and not to the nearest even number; 2.4 gives 2; -0.7 gives 0 where plain rounding
// would give -1.
TEST(PhysicsDescriptors, RollingValuesReachTheSceneOnlyWithARollingSoundAndTheDecayRounds) {
    struct Case {
        const char* decay;
        bool sound;
        int32_t count;
    };
    for (const Case& k :
         {Case{"2.5", true, 3}, Case{"2.4", true, 2}, Case{"-0.7", true, 0}, Case{"2.5", false, 0}}) {
        TestEngine engine;
        Snippet s(classes);
        s.Object("t", "TablePyhicsDescriptor")
            .Object("m", "MaterialPhysicsDescriptor")
            .Object("snd", "SampleBase")
            .Property("m", "RollingSfxDecayCounter", k.decay)
            .Property("m", "RollingSfxMaxVolume", "0.9")
            .Property("t", "Glass", "m");
        if (k.sound)
            s.Property("m", "RollingSfx", "snd");
        ASSERT_EQ(LoadSnippet(engine, s), 0);
        Find<SampleBase>(engine, "snd")->SetSfx(7);
        Applied a(Find<TablePyhicsDescriptor>(engine, "t"));
        const Physics::MaterialProperties& r = a.scene.materials[5];
        EXPECT_EQ(r.rollingSfxDecayCount, k.count) << k.decay;
        // -1 marks a record without a rolling sound, so 0 stays usable as a sound number.
        EXPECT_EQ(r.rollingSfx, k.sound ? 7 : -1) << k.decay;
        // The descriptor says 0.9 in each case, so the 0 without a sound shows that the value was
        // held back, not that it was missing.
        EXPECT_EQ(r.rollingSfxMaxVolume, k.sound ? 0.9f : 0.0f) << k.decay;
    }
}

TEST(PhysicsDescriptors, TableValuesAreHardenedCountsTakeTheirLow32Bits) {
    struct Case {
        const char *slice, *count;
        float wantSlice;
        int32_t wantCount;
    };
    // A slice that is not above zero falls back to 0.0012. NaN needs care, since a test such as
    // "slice <= 0" is false for it and would let it through. Counts are cut to 32 bits first and
    // limited afterwards: 4294967295 becomes -1 and then 0, while 2147483647 survives the cut and
    // is brought down to the maximum.
    const Case cases[] = {
        {"0.002", "4294967299", 0.002f, 3}, // 2^32 + 3
        {"0", "-5", 0.0012f, 0},
        {"-1", "4294967295", 0.0012f, 0}, // low bits -1
        {"nan", "2147483647", 0.0012f, Qo::Constants::Physics::maxIterations},
    };
    for (const Case& k : cases) {
        TestEngine engine;
        Snippet s(classes);
        s.Object("t", "TablePyhicsDescriptor")
            .Property("t", "PhysicsSlice", k.slice)
            .Property("t", "NBluntIterations", k.count)
            .Text("t", "gravity", "Gravity");
        ASSERT_EQ(LoadSnippet(engine, s), 0) << k.slice;
        TableFactoryInterface f;
        f.physicsDescriptor = Find<TablePyhicsDescriptor>(engine, "t");
        const TablePhysicsValues v = f.GetTablePhysicsValues();
        EXPECT_EQ(v.physicsSlice, k.wantSlice) << k.slice;
        EXPECT_EQ(v.nBluntIterations, k.wantCount) << k.count;
        ASSERT_NE(v.gravityNode, nullptr);
        // The text is compared through its length, so nothing here depends on a closing zero.
        EXPECT_EQ(std::string(v.gravityNode->getText(), size_t(v.gravityNode->getLength())), "Gravity");
    }
}

// Plastic gets a sample, and a sound field gets the table itself. Both must read as null, while
// the correct link in Rubber, set in the same snippet, must survive.
TEST(PhysicsDescriptors, AWrongClassInASlotOrSoundFieldIsNoneAtEveryDebugVersion) {
    for (int debug : {0, 1, 2}) {
        TestEngine engine(20, debug);
        Snippet s(classes);
        s.Object("t", "TablePyhicsDescriptor")
            .Object("m", "MaterialPhysicsDescriptor")
            .Object("snd", "SampleBase")
            .Property("t", "Plastic", "snd")
            .Property("t", "Rubber", "m")
            .Property("m", "ContactSound_A", "t");
        // The return code is not checked, so the test holds whether or not the load reports the
        // wrong classes.
        LoadSnippet(engine, s);
        auto* t = Find<TablePyhicsDescriptor>(engine, "t");
        auto* m = Find<MaterialPhysicsDescriptor>(engine, "m");
        EXPECT_EQ(t->GetMaterial(0), nullptr) << debug;
        EXPECT_EQ(t->GetMaterial(1), m) << debug;
        // The getter gives access to the sound field itself, hence the extra dereference to reach
        // the link.
        EXPECT_EQ(*m->GetContactSound_A(), nullptr) << debug;
    }
}

// The property lists include inherited entries, so the flag check covers those as well.
TEST(PhysicsDescriptors, NoDescriptorPropertyIsSavedAndTheSlotsComeInTheirOrder) {
    for (GLTargetDesc* desc :
         {MaterialPhysicsDescriptor::GetDescStatic(), TablePyhicsDescriptor::GetDescStatic()})
        for (const GLPropertyDesc& p : desc->properties)
            EXPECT_EQ(p.flags & GLConstants::propertyFlagSerializable, 0)
                << std::string(p.name.getText(), size_t(p.name.getLength()));
    // The table's own properties in registration order, after the inherited ones.
    std::vector<std::string> names;
    for (const GLPropertyDesc& p : TablePyhicsDescriptor::GetDescStatic()->properties)
        names.push_back(std::string(p.name.getText(), size_t(p.name.getLength())));
    const std::vector<std::string> own = {"gravity",
                                          "Plastic",
                                          "Rubber",
                                          "Arms",
                                          "Glass",
                                          "Metal",
                                          "BluntPlastic",
                                          "BluntRubber",
                                          "BluntMetal",
                                          "Blunt",
                                          "Wood",
                                          "BluntWood",
                                          "RampPlastic",
                                          "RampMetal",
                                          "SuperRubber",
                                          "SpecMat1",
                                          "SpecMat2",
                                          "SpecMat3",
                                          "SpecMat4",
                                          "SpecMat5",
                                          "PhysicsSlice",
                                          "NSnappingIterations",
                                          "NBluntIterations",
                                          "NSeparationIterations",
                                          "BallCollisionNudgeLimit"};
    // Without this check a shorter list would make the iterator below start before the beginning
    // of names.
    ASSERT_GE(names.size(), own.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - long(own.size()), names.end()), own);
}

// FindSpaceByName is the lenient look-up: it gives null without a model and for an unknown name.
TEST(TableFactoryInterface, NodeLookUpsOfTheTableModel) {
    Qo::TypeInfo::update();
    Qo::Fp::Model model;
    qotest::ModelWriter w;
    w.root = qotest::transformable("root", nullptr, {qotest::transformable("FlipperLeft")});
    ASSERT_TRUE(qotest::loadModel(model, w.build()));
    TableFactoryInterface f;
    EXPECT_EQ(f.FindSpaceByName(Qo::PureString("FlipperLeft", 11)), nullptr); // no model yet
    f.tableModel = &model;
    Qo::Fp::Space* s = f.GetSpaceByName(Qo::PureString("FlipperLeft", 11));
    ASSERT_NE(s, nullptr);
    // The general look-up must return the very same node as the one for spaces, not merely one
    // with an equal name.
    EXPECT_EQ(static_cast<Qo::Fp::Space*>(f.GetTransformableByName(Qo::PureString("FlipperLeft", 11))), s);
    EXPECT_EQ(f.FindSpaceByName(Qo::PureString("FlipperLeft", 11)), s);
    EXPECT_EQ(f.FindSpaceByName(Qo::PureString("Missing", 7)), nullptr);
    // The strict look-ups log the missing name and give null: the caller skips the element.
    EXPECT_EQ(f.GetSpaceByName(Qo::PureString("Missing", 7)), nullptr);
    EXPECT_EQ(f.GetTransformableByName(Qo::PureString("Missing", 7)), nullptr);
}

} // namespace
