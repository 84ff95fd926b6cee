/*
 * Tests lamps that follow one of several competing controllers, and controllers that switch their
 * lamps on timers. A controller keeps a data record per lamp; the lamp picks its owner among the
 * registered controllers, moves its brightness towards the owner's power and passes it to a
 * material parameter or to its node's visibility. A currentKey of -1 marks a lamp whose owner has
 * to be chosen again, which happens at its next process. A controller therefore has to be
 * initialised with its lamps before a pattern starts, and a lamp processed before its owner is
 * checked.
 */
#include "Table/Lights.h"

#include "Qo/Space.h"

#include "TableFixtures.h"
#include "support/RecordingOutputStream.h"

#include <memory>

namespace {

using namespace tabletest;

// Lamps on the nodes of a model; a controller over all of them.
class LightsTest : public qotest::ModelFixture {
protected:
    // Held by pointer, since controllers keep the addresses of the lamps while more are added.
    std::vector<std::unique_ptr<Light1>> lamps;

    Light1& lamp() {
        lamps.push_back(std::make_unique<Light1>());
        return *lamps.back();
    }
    // The lights have to be listed before initialize, which registers the controller with them.
    // The order of own calls is thus the order that settles ties.
    static void own(SimpleLightController& c, std::vector<Light*> lights, int priority = 0) {
        for (Light* l : lights)
            c.lights.add(l);
        c.priority = priority;
        c.initialize();
    }
    static std::string saved(const Processable& p) {
        qotest::RecordingOutputStream out;
        p.saveState(out);
        return out.text();
    }
    // on / off of light 0 after each of n frames of dt
    static std::string onOff(SimpleLightController& c, int n, float dt, int light = 0) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            // The state is read after the step, so character i shows the light at (i + 1) * dt and
            // not at time 0.
            c.process(dt);
            s += c.data[light].on ? '1' : '0';
        }
        return s;
    }
};

TEST_F(LightsTest, TheOwnerIsTheEnabledActiveControllerOfHighestPriority) {
    Light1& l = lamp();
    SimpleLightController low, first, second, disabled;
    own(low, {&l}, 1);
    own(first, {&l}, 5);
    own(second, {&l}, 5);
    own(disabled, {&l}, 9);
    disabled.enabled = false;
    for (SimpleLightController* c : {&low, &first, &second, &disabled})
        c->setActive(0);
    // The light is switched on in second alone, so a power of 1 further down shows that ownership
    // has passed to it.
    second.data[0].on = true;
    l.updateCurrentController();
    EXPECT_EQ(l.currentController, &first) << "ties go to the earlier registration";
    EXPECT_EQ(l.currentKey, 0);
    first.data[0].active = false;
    // The record was changed directly and not through the controller, so the lamp has to be told
    // that its owner may be out of date.
    l.setDirty();
    EXPECT_EQ(l.powerFromController(), 1.0f);
    EXPECT_EQ(l.currentController, &second);
    // with no owner the lamp keeps approaching the last power
    second.enabled = false;
    low.enabled = false;
    l.setDirty();
    // The last power was 1, from second. A rate of 10 over 1 s covers more than the whole range,
    // so brightness arrives in one step and stops at 1.
    l.riseRate = 10;
    l.process(1);
    EXPECT_EQ(l.currentController, nullptr);
    EXPECT_EQ(l.currentKey, 0) << "no longer dirty";
    EXPECT_EQ(l.brightness, 1.0f);
    // registering twice keeps one entry
    first.initialize();
    // The disabled controller counts too: it cannot own the lamp but stays in the list.
    EXPECT_EQ(l.controllers.getCount(), 4);
}

TEST_F(LightsTest, BrightnessRampsAndReachesTheMaterial) {
    Light1& l = lamp();
    Qo::EffectMaterial material, second, bare;
    // alpha is added first, so finding amount at index 1 shows that the name decides and not the
    // position.
    for (const char* name : {"alpha", "amount"}) {
        Qo::EffectMaterial::Parameter& p = material.parameters.add();
        p.name = Qo::IString(Qo::PureString(name));
        p.kind = Qo::EffectMaterial::Kind_Float;
    }
    second.parameters.add().name = Qo::IString(Qo::PureString("additiveAmount"));
    l.setMaterial(material, second);
    EXPECT_EQ(l.amountParam, 1) << "amount before alpha";
    EXPECT_EQ(l.amount2Param, 0);
    l.onValue = 3;
    l.offValue = 1;
    l.riseRate = 4;
    l.lastPower = 1;
    l.currentKey = 0; // no owner: approaches lastPower
    std::vector<float> seen;
    // Each step adds riseRate * dt = 4 * 0.1 = 0.4: brightness goes 0.4, 0.8 and then stops at 1
    // instead of 1.2. At full brightness the parameter holds onValue, 3.
    for (int i = 0; i < 3; ++i) {
        l.process(0.1f);
        seen.push_back(l.brightness);
    }
    EXPECT_NEAR(seen[0], 0.4f, 1e-6f);
    EXPECT_NEAR(seen[1], 0.8f, 1e-6f);
    EXPECT_EQ(seen[2], 1.0f);
    EXPECT_EQ(material.parameters[1].floatAt(0), 3.0f);
    EXPECT_EQ(second.parameters[0].floatAt(0), 3.0f);
    EXPECT_EQ(material.parameters[0].floatAt(0), 0.0f);

    Light1& plain = lamp();
    plain.setMaterial(bare);
    EXPECT_EQ(plain.amountParam, -1);
    plain.process(0.1f); // writes nothing, breaks nothing
}

TEST_F(LightsTest, HideWhenOffHidesOnlyAtExactlyZero) {
    Qo::Fp::Model model;
    ASSERT_TRUE(qotest::loadModel(model, modelBytes({"lamp"})));
    Light1& l = lamp();
    l.space = model.findSpaceByName(Qo::PureString("lamp"));
    l.hideWhenOff = true;
    l.brightness = 0.01f;
    l.setPowerOnMaterial();
    EXPECT_TRUE(l.space->visible);
    // Cleared so that the visibility flag found below has to come from the second call.
    l.space->dirtyFlags = 0;
    l.brightness = 0;
    l.setPowerOnMaterial();
    EXPECT_FALSE(l.space->visible);
    EXPECT_NE(l.space->dirtyFlags & Qo::Fp::Space::dirtyVisibility, 0u);
}

TEST_F(LightsTest, FlashingTogglesThenReleasesTheLight) {
    Light1& l = lamp();
    SimpleLightController c;
    own(c, {&l}, 3);
    c.setFlashing(0, 0.5f, 0.5f, 4, true, 0, false);
    EXPECT_TRUE(c.data[0].on);
    EXPECT_EQ(l.currentKey, -1);
    // A step of 0 s chooses the owner without moving the brightness.
    l.process(0);
    EXPECT_EQ(l.currentController, &c);
    // Phases of 0.5 s in steps of 0.25 s: off at 0.5, on at 1.0, off at 1.5. The eighth step, at
    // 2.0 s, makes the fourth switch and ends the pattern.
    EXPECT_EQ(onOff(c, 7, 0.25f), "1001100");
    EXPECT_TRUE(c.data[0].active);
    EXPECT_EQ(onOff(c, 1, 0.25f), "1") << "the fourth switch";
    EXPECT_FALSE(c.data[0].active) << "released at 2.0 s";
    EXPECT_TRUE(c.isFinished(0));
    EXPECT_EQ(l.currentKey, -1);
    l.process(0);
    EXPECT_EQ(l.currentController, nullptr);
}

TEST_F(LightsTest, ADelayCarriesItsOvershootIntoTheFirstPhase) {
    Light1& l = lamp();
    SimpleLightController c;
    own(c, {&l});
    c.setFlashing(0, 0.5f, 0.5f, 4, true, 0.3f, false);
    // During the delay the light is off and not active, so it claims nothing yet, but
    // hasControlledLights already counts it.
    EXPECT_FALSE(c.data[0].on);
    EXPECT_FALSE(c.isActive(0));
    EXPECT_TRUE(c.hasControlledLights());
    // The step overruns the 0.3 s delay by 0.1 s. That rest counts towards the on phase, so long
    // frames do not stretch the pattern.
    c.process(0.4f);
    EXPECT_TRUE(c.data[0].on);
    EXPECT_TRUE(c.isActive(0));
    EXPECT_NEAR(c.data[0].phaseTime, 0.1f, 1e-6f);
    EXPECT_EQ(onOff(c, 1, 0.4f), "0") << "0.1 + 0.4 ends the first on phase";
}

TEST_F(LightsTest, NegativeTogglesFlashForever) {
    Light1& l = lamp();
    SimpleLightController c;
    own(c, {&l});
    c.setFlashing(0, 0.5f, 0.5f, -1, true, 0, false);
    EXPECT_EQ(onOff(c, 8, 0.5f), "01010101");
    EXPECT_TRUE(c.data[0].active);
    // An endless light does not hold up the controller as a whole, though asked about by index it
    // is still running.
    EXPECT_TRUE(c.isFinished());
    EXPECT_FALSE(c.isFinished(0));
}

TEST_F(LightsTest, RunningLightPatternsSetDelaysFromPositions) {
    qotest::ModelWriter w;
    // Elements 12 to 14 are the translation, so the lamps stand at x 0, 1 and 3.
    float at1[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    float at3[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
    w.root = qotest::transformable(
        "root", nullptr,
        {qotest::transformable("a"), qotest::transformable("b", at1), qotest::transformable("c", at3)});
    Qo::Fp::Model model;
    ASSERT_TRUE(qotest::loadModel(model, w.build()));
    std::vector<Light*> lights;
    for (const char* name : {"a", "b", "c"}) {
        Light1& l = lamp();
        l.space = model.findSpaceByName(Qo::PureString(name));
        lights.push_back(&l);
    }
    SimpleLightController c;
    own(c, lights);
    auto delays = [&] { return std::vector<float>{c.data[0].delay, c.data[1].delay, c.data[2].delay}; };
    // The delay is the distance from the centre over the speed: 0 / 2, 1 / 2 and 3 / 2.
    c.setRunningLight_radial(1, 1, 2, true, Qo::Point3_float(0, 0, 0), 2, false);
    EXPECT_EQ(delays(), (std::vector<float>{0, 0.5f, 1.5f}));
    // A negative speed starts at the farthest lamp: (3 - distance) / 2.
    c.setRunningLight_radial(1, 1, 2, true, Qo::Point3_float(0, 0, 0), -2, false);
    EXPECT_EQ(delays(), (std::vector<float>{1.5f, 1.0f, 0})) << "outside in";
    c.setRunningLight_radial(1, 1, 2, true, Qo::Point3_float(0, 0, 0), 0, false);
    EXPECT_EQ(delays(), (std::vector<float>{0, 0, 0}));
    // Positions along the direction are 0, -1 and -3. They are measured from the smallest so that
    // no delay is negative: 3, 2, 0.
    c.setRunningLight_linear(1, 1, 2, true, Qo::Vector3_float(-1, 0, 0), 1, false);
    EXPECT_EQ(delays(), (std::vector<float>{3, 2, 0}));
    // Unlike the radial form, a negative speed gives no delays here; the sweep is turned round by
    // the direction, as above.
    c.setRunningLight_linear(1, 1, 2, true, Qo::Vector3_float(1, 0, 0), -1, false);
    EXPECT_EQ(delays(), (std::vector<float>{0, 0, 0}));
    c.setRunningLight_idx(1, 1, 2, true, 0.25f, false);
    EXPECT_EQ(delays(), (std::vector<float>{0, 0.25f, 0.5f}));
}

TEST_F(LightsTest, ADisabledControllerFinishesItsFlashesOwningNothing) {
    Light1& l = lamp();
    SimpleLightController low, c;
    own(low, {&l}, 0);
    low.setActive(0);
    own(c, {&l}, 5);
    c.setFlashing(0, 0.5f, 0.5f, 2, true, 0, false);
    c.enabled = false;
    // enabled is a plain field, so the lamp learns of the change through this call.
    c.setLightsDirty();
    l.process(0);
    EXPECT_EQ(l.currentController, &low);
    EXPECT_EQ(onOff(c, 2, 0.5f), "01");
    EXPECT_FALSE(c.data[0].active);
    EXPECT_EQ(l.currentController, &low);
    // Switches left to do but neither active nor delayed: process finds nothing to advance and
    // leaves the record alone.
    c.data[0].on = false;
    c.data[0].toggles = 2;
    c.process(1);
    EXPECT_FALSE(c.busy) << "nothing active or delayed";
    EXPECT_FALSE(c.data[0].on) << "nothing moves";
}

TEST_F(LightsTest, StateRecords) {
    Light1& l = lamp();
    l.brightness = 0.5f;
    // The length is given because the bytes contain zeros, which would end a plain C string early.
    EXPECT_EQ(saved(l), std::string("\x3F\x00\x00\x00", 4));
    Light1& other = lamp();
    other.currentKey = 0;
    const std::string lampBytes = saved(l);
    Qo::MemoryInputStream lampIn(lampBytes.data(), 4);
    // Loading sets the applied brightness as well and marks the lamp dirty, so the owner chosen
    // before the load is not kept.
    other.loadState(lampIn);
    EXPECT_EQ(other.brightness, 0.5f);
    EXPECT_EQ(other.appliedBrightness, 0.5f);
    EXPECT_EQ(other.currentKey, -1);

    SimpleLightController c;
    own(c, {&l});
    c.setFlashing(0, 0.5f, 0.25f, 3, true, 1.5f, true);
    const std::string bytes = saved(c);
    const std::string expected("\x01"
                               "\x3F\x00\x00\x00\x3E\x80\x00\x00\x00\x00\x00\x03"
                               "\x00\x00\x00\x00\x3F\xC0\x00\x00"
                               "\x00\x00\x01",
                               1 + 23);
    EXPECT_EQ(bytes, expected);

    SimpleLightController disabledC;
    own(disabledC, {&l});
    disabledC.enabled = false;
    EXPECT_EQ(saved(disabledC), std::string("\x00", 1));
    // loading an enabled record enables; a disabled one writes nothing into the records
    Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
    disabledC.loadState(in);
    EXPECT_TRUE(disabledC.enabled);
    EXPECT_EQ(disabledC.data[0].toggles, 3);
    const std::string off("\x00", 1);
    Qo::MemoryInputStream offIn(off.data(), 1);
    disabledC.loadState(offIn);
    EXPECT_FALSE(disabledC.enabled);
    EXPECT_EQ(disabledC.data[0].delay, 1.5f);
    // a cut record changes nothing
    SimpleLightController fresh;
    own(fresh, {&l});
    // The missing byte is the last one, after toggles. That toggles stays 0 shows that values are
    // taken over once the whole record has been read.
    const std::string cut = bytes.substr(0, bytes.size() - 1);
    Qo::MemoryInputStream cutIn(cut.data(), int(cut.size()));
    fresh.loadState(cutIn);
    EXPECT_TRUE(cutIn.hasFailed());
    EXPECT_EQ(fresh.data[0].toggles, 0);
}

} // namespace
