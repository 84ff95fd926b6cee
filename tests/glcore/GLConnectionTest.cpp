// Signals and slots: making connections by name and index, delivery of every value type,
// replacement, nesting, the loop bound and the connector limit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glcore/support/FixtureClasses.h"
#include "glcore/support/LogicHarness.h"

namespace {

using gltest::HarnessProbe;
using gltest::HarnessRelay;
using gltest::HarnessSource;
using Lines = std::vector<std::string>;

GLStr R(const char* text) {
    return GLStr::Ref(text);
}

class GLConnectionTest : public ::testing::Test {
protected:
    // The log is static and shared by all probes, so lines left by one test would show up in the
    // next.
    void SetUp() override { HarnessProbe::Log().clear(); }
    void TearDown() override { HarnessProbe::Log().clear(); }

    // Members are initialised in declaration order, so the engine has to stay above the objects it
    // makes.
    gltest::TestEngine engine;
    HarnessSource* source = engine.Make<HarnessSource>("src");
    HarnessProbe* probe = engine.Make<HarnessProbe>("probe");
};

TEST_F(GLConnectionTest, EveryValueTypeArrivesByNameAndByIndex) {
    // The position each new connector takes in the engine's list. The caller keeps this count and
    // passes it in.
    unsigned made = 0;
    // By name, as the text reader connects.
    EXPECT_TRUE(GLTarget::Connect(source, R("outBool"), probe, R("bool"), made++));
    EXPECT_TRUE(GLTarget::Connect(source, R("outFloat"), probe, R("float"), made++));
    EXPECT_TRUE(GLTarget::Connect(source, R("outUcs2"), probe, R("GLUcs2"), made++));
    // By index, as the binary reader connects.
    EXPECT_TRUE(GLTarget::Connect(source, HarnessSource::SignaloutS64Index(), probe,
                                  probe->FindSlot(R("Qo::s64")), made++));
    EXPECT_TRUE(GLTarget::Connect(source, HarnessSource::SignaloutVoidIndex(), probe,
                                  probe->FindSlot(R("void")), made++));
    EXPECT_EQ(engine.GetConnectorCount(), 5);
    // The signal table stores a connector position: this was the fourth connection made, so it
    // holds 3.
    EXPECT_EQ(source->connections[HarnessSource::SignaloutS64Index()], 3);

    GLUcs2 text;
    text.Set("h\xC3\xA9");
    source->FireBool(true);
    // This value does not fit in 32 bits, so a slot or signal that narrowed it would log another
    // number.
    source->FireS64(-9000000000LL);
    source->FireFloat(0.25f);
    source->FireUcs2(text);
    source->FireVoid();
    EXPECT_EQ(HarnessProbe::LogLines(),
              (Lines{"probe.bool=true", "probe.Qo::s64=-9000000000", "probe.float=0.25",
                     "probe.GLUcs2=h\xC3\xA9", "probe.void=0"}));
    // The connector names the target and the two indices.
    const GLConnector* connector = source->GetConnection(unsigned(HarnessSource::SignaloutFloatIndex()));
    EXPECT_EQ(connector->target, probe);
    EXPECT_EQ(connector->signal, HarnessSource::SignaloutFloatIndex());
    EXPECT_EQ(connector->slot, probe->FindSlot(R("float")));
}

TEST_F(GLConnectionTest, VoidSignalDeliversAPointerToA64BitZero) {
    ASSERT_TRUE(GLTarget::Connect(source, R("outVoid"), probe, R("void"), 0));
    source->FireVoid();
    ASSERT_EQ(HarnessProbe::Log().size(), 1u);
    // A signal without a value still passes a valid pointer, so a slot may read 64 bits through it
    // without a null check.
    EXPECT_EQ(*static_cast<const long long*>(HarnessProbe::Log()[0].pointer), 0);
}

TEST_F(GLConnectionTest, TheValueTravelsByPointerWithoutACopy) {
    ASSERT_TRUE(GLTarget::Connect(source, R("outS64"), probe, R("Qo::s64"), 0));
    long long value = 5;
    // The reaction writes through the pointer it receives. Casting away const is allowed here
    // because the value itself is not const, and the 77 seen by the emitter proves that both sides
    // share one variable.
    probe->reactions["Qo::s64"] = [](HarnessProbe&, const void* p) {
        *static_cast<long long*>(const_cast<void*>(p)) = 77;
    };
    source->FireS64At(&value);
    ASSERT_EQ(HarnessProbe::Log().size(), 1u);
    EXPECT_EQ(HarnessProbe::Log()[0].pointer, &value);
    EXPECT_EQ(value, 77);
}

TEST_F(GLConnectionTest, MissingNamesOrObjectsAddNoConnectorAndTheNextKeepsItsPosition) {
    auto* other = engine.Make<HarnessProbe>("other");
    unsigned made = 0;
    struct Case {
        GLTarget* source;
        const char* signal;
        GLTarget* target;
        const char* slot;
    };
    // In order: unknown slot, unknown signal, a signal differing only in case, no source and no
    // target. Names must match exactly, including case.
    const Case skipped[] = {
        {source, "outBool", probe, "nosuch"}, {source, "nosuch", probe, "bool"},
        {source, "OutBool", probe, "bool"},   {nullptr, "outBool", probe, "bool"},
        {source, "outBool", nullptr, "bool"},
    };
    for (const Case& c : skipped) {
        // The position advances only on success. If it also advanced on a failure, later table
        // entries would point past the connectors they belong to.
        if (GLTarget::Connect(c.source, R(c.signal), c.target, R(c.slot), made))
            ++made;
    }
    // The index form must reject both ends of the range, since a bad index would otherwise reach
    // outside the signal table or the slots.
    EXPECT_EQ(GLTarget::Connect(source, 99, probe, 0, made), false);
    EXPECT_EQ(GLTarget::Connect(source, 0, probe, 99, made), false);
    EXPECT_EQ(GLTarget::Connect(source, -1, probe, 0, made), false);
    EXPECT_EQ(made, 0u);
    EXPECT_EQ(engine.GetConnectorCount(), 0);
    EXPECT_EQ(source->connections[HarnessSource::SignaloutBoolIndex()], GLConstants::noConnection);

    ASSERT_TRUE(GLTarget::Connect(source, R("outBool"), other, R("bool"), made++));
    // After eight refusals the first success still takes position 0.
    EXPECT_EQ(source->connections[HarnessSource::SignaloutBoolIndex()], 0);
    source->FireBool(false);
    EXPECT_EQ(HarnessProbe::LogLines(), (Lines{"other.bool=false"}));
}

TEST_F(GLConnectionTest, ReconnectingASignalReplacesItsConnection) {
    auto* second = engine.Make<HarnessProbe>("second");
    ASSERT_TRUE(GLTarget::Connect(source, R("outBool"), probe, R("bool"), 0));
    // A signal has room for one position, so this overwrites 0 with 1 and the first probe hears
    // nothing more.
    ASSERT_TRUE(GLTarget::Connect(source, R("outBool"), second, R("bool"), 1));
    source->FireBool(true);
    EXPECT_EQ(HarnessProbe::LogLines(), (Lines{"second.bool=true"}));
    // The earlier connector stays in the list, unreferenced.
    EXPECT_EQ(engine.GetConnectorCount(), 2);
    EXPECT_EQ(engine.GetConnectors()[0].target, probe);
}

TEST_F(GLConnectionTest, UnconnectedSignalsRunNothingAndOutOfRangeGivesTheEmptyConnector) {
    source->FireVoid();
    source->FireBool(true);
    source->FireS64(1);
    source->FireFloat(1.0f);
    source->FireUcs2(GLUcs2());
    EXPECT_TRUE(HarnessProbe::Log().empty());

    // Runs from a valid but unconnected index up to the largest unsigned value. The result is
    // never null, so a caller can test the target without checking the connector first.
    for (unsigned index : {0u, 4u, 5u, 0xFFFFu, 0xFFFFFFFFu}) {
        GLConnector* connector = source->GetConnection(index);
        ASSERT_NE(connector, nullptr);
        EXPECT_EQ(connector->target, nullptr);
    }
    // A class without signals has no table at all.
    auto* bare = engine.Make<gltest::FixtureBare>("bare");
    // Compared by address: the missing table leads to the one shared empty connector.
    EXPECT_EQ(bare->GetConnection(0), GLConnector::GetEmpty());
    // An entry naming a position the engine does not have delivers nothing.
    ASSERT_TRUE(GLTarget::Connect(source, R("outBool"), probe, R("bool"), 7));
    // The table now says 7 while the engine holds far fewer connectors, so delivery has to check
    // the position against the list before using it.
    source->FireBool(true);
    EXPECT_TRUE(HarnessProbe::Log().empty());
}

TEST_F(GLConnectionTest, AHandlerEmittingBackRunsNestedInsideTheFirstDelivery) {
    auto* echo = engine.Make<HarnessSource>("echo");
    ASSERT_TRUE(GLTarget::Connect(source, R("outBool"), probe, R("bool"), 0));
    ASSERT_TRUE(GLTarget::Connect(echo, R("outS64"), probe, R("Qo::s64"), 1));
    std::vector<int> depths;
    // Delivery is a direct call, so each emission from inside a handler finishes before the next
    // statement. The hand-written "after" line must therefore come last, behind both nested
    // deliveries.
    probe->reactions["bool"] = [&](HarnessProbe& self, const void*) {
        depths.push_back(self.engine->GetDeliveryDepth());
        echo->FireS64(1);
        echo->FireS64(2);
        HarnessProbe::Log().push_back({"probe", "after", "", nullptr});
    };
    probe->reactions["Qo::s64"] = [&](HarnessProbe& self, const void*) {
        depths.push_back(self.engine->GetDeliveryDepth());
    };
    source->FireBool(true);
    EXPECT_EQ(HarnessProbe::LogLines(),
              (Lines{"probe.bool=true", "probe.Qo::s64=1", "probe.Qo::s64=2", "probe.after="}));
    // The outer handler runs at depth 1. Both nested ones run at depth 2, not 2 and 3, because the
    // depth drops again when the first returns.
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(engine.GetDeliveryDepth(), 0);
}

TEST_F(GLConnectionTest, ALoopOfTwoObjectsStopsAtTheNestingBound) {
    auto* a = engine.Make<HarnessRelay>("a");
    auto* b = engine.Make<HarnessRelay>("b");
    unsigned made = 0;
    ASSERT_TRUE(GLTarget::Connect(source, R("outS64"), a, R("in"), made++));
    ASSERT_TRUE(GLTarget::Connect(a, R("out"), b, R("in"), made++));
    ASSERT_TRUE(GLTarget::Connect(b, R("out"), a, R("in"), made++));
    // The source starts the loop at a, which passes to b, which passes back to a. So a runs at odd
    // depths and b at even ones.
    source->FireS64(0);
    // The bound works out as 256: 128 calls of a and as many of b. The value starts at 0 and grows
    // by one per hop, so b last sees 255 at depth 256.
    EXPECT_EQ(a->calls + b->calls, GLConstants::maxSignalDepth);
    EXPECT_EQ(a->calls, 128);
    EXPECT_EQ(b->deepest, GLConstants::maxSignalDepth);
    EXPECT_EQ(b->lastValue, GLConstants::maxSignalDepth - 1);
    // Only the one delivery beyond the bound is dropped. The handlers then return one by one,
    // which brings the depth back to 0.
    EXPECT_EQ(engine.GetDroppedDeliveries(), 1);
    EXPECT_EQ(engine.GetDeliveryDepth(), 0);
    // The engine still delivers afterwards, to the same depth.
    source->FireS64(0);
    // The counters add up over both firings: 512 calls and two drops. A depth left above 0 by the
    // first run would make this total smaller.
    EXPECT_EQ(a->calls + b->calls, 2 * GLConstants::maxSignalDepth);
    EXPECT_EQ(engine.GetDroppedDeliveries(), 2);
}

TEST_F(GLConnectionTest, TheConnectionAfterTheLast16BitPositionIsRefused) {
    // Both indices are looked up once, ahead of a loop that makes 65535 connections.
    const int signal = HarnessSource::SignaloutBoolIndex();
    const int slot = probe->FindSlot(R("bool"));
    for (unsigned i = 0; i < unsigned(GLConstants::maxConnectors); ++i)
        ASSERT_TRUE(GLTarget::Connect(source, signal, probe, slot, i)) << i;
    EXPECT_EQ(engine.GetConnectorCount(), 65535);
    // Positions run from 0 to 65534. Each connection replaced the one before, so the table names
    // only the last.
    EXPECT_EQ(source->connections[signal], 65534);
    EXPECT_FALSE(GLTarget::Connect(source, signal, probe, slot, 65535));
    EXPECT_EQ(engine.GetConnectorCount(), 65535);
    EXPECT_EQ(source->connections[signal], 65534);
    // The refused call left the table entry alone, so the last good connector still delivers, and
    // only once despite the long list.
    source->FireBool(true);
    EXPECT_EQ(HarnessProbe::LogLines(), (Lines{"probe.bool=true"}));
}

TEST_F(GLConnectionTest, ArraySignalElementsAndArraySlotsAreAddressedByOffset) {
    auto* arrays = engine.Make<gltest::FixtureArrays>("arrays", "", 8);
    auto* target = engine.Make<gltest::FixtureArrays>("target", "", 8);
    ASSERT_TRUE(GLTarget::Connect(arrays, R("Out_3"), target, R("Select_5"), 0));
    const int value = 42;
    // "Out_3" resolves to the array's first signal index plus 3, so emitting at that offset
    // reaches the connection made by name. The slot learns its own element number, 5, apart from
    // the value 42.
    arrays->EmitSignal(gltest::FixtureArrays::SignalOut_sIndex() + 3, &value);
    EXPECT_EQ(target->lastSelected, 5);
    EXPECT_EQ(target->lastValue, 42);
}

} // namespace
