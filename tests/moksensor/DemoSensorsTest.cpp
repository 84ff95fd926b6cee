// The demo table's "sensors" fragment, read as text and as binary logic: both give one
// state, which a save round trip in either byte order keeps, a ramp among the listeners.

#include "moksensor/SensorFixtures.h"

#include "demo/DemoLogic.h"
#include "glcore/support/SaveHarness.h"

#include <gtest/gtest.h>

namespace {

using gltest::Find;
using gltest::TestEngine;

void Phases(GLEngine& engine) {
    engine.AddToLoadRepository(Qo::PureString(), Qo::PureString());
    engine.PreInitialize();
    engine.InitializeGeometry();
    engine.Initialize();
    engine.PostInitialize();
    engine.Reset();
}

// Main mode on, its ramp switched on, a bag ball on the drain.
void Play(GLEngine& engine) {
    Find<GLResourceOwner>(engine, "mode_main")->Onactivate();
    Find<Ramp>(engine, "ramp_left")->OnsetOn();
    Find<GLSensorInterface>(engine, "drain_main")->OninsertToBag(3);
}

TEST(DemoSensors, TextAndBinaryLogicGiveOneStateThatASaveKeepsInBothByteOrders) {
    const qotest::DemoLogic logic = qotest::composeDemoLogic({"sensors"});
    TestEngine text, binary;
    EXPECT_EQ(gltest::LoadScript(text, logic.script()), 0);
    ASSERT_TRUE(gltest::ParseBinary(binary, logic.binary()));
    Phases(binary);
    for (GLEngine* engine : {static_cast<GLEngine*>(&text), static_cast<GLEngine*>(&binary)}) {
        Play(*engine);
        GLSensor* drain = Find<GLSensor>(*engine, "sensor_drain");
        ASSERT_EQ(drain->Listeners.count, 2);
        EXPECT_EQ(drain->Listeners[0], Find<GLTarget>(*engine, "drain_main"));
        EXPECT_EQ(drain->Listeners[1], Find<GLTarget>(*engine, "ramp_left"));
        EXPECT_EQ(drain->Bag, 0x8008);
    }
    const std::string dump = gltest::DumpEngine(text);
    EXPECT_EQ(gltest::DumpEngine(binary), dump);
    for (unsigned order : {0u, 1u}) {
        for (GLEngine* source : {static_cast<GLEngine*>(&text), static_cast<GLEngine*>(&binary)}) {
            const std::vector<unsigned char> bytes = gltest::SaveEngine(*source, order);
            TestEngine fresh;
            ASSERT_TRUE(gltest::ParseBinary(fresh, logic.binary()));
            Phases(fresh);
            ASSERT_TRUE(gltest::LoadEngine(fresh, bytes)) << order;
            EXPECT_EQ(gltest::DumpEngine(fresh), dump) << order;
            EXPECT_TRUE(Find<GLSensor>(fresh, "sensor_outlane")->HasListener(Find<Ramp>(fresh, "ramp_left")));
        }
    }
}

} // namespace
