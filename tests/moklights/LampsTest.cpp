// Lamps, lamp lists, the per-lamp controller factory and the all-lamps registry over the
// demo table.

#include "moklights/LampsFixture.h"

#include "ZIvozo/Common/Core/GLRegistrationOrder.h"

namespace lamptest {
namespace {

TEST_F(LampsTest, ALampFadesAtItsRatesToItsIntensityAndHidesAtZero) {
    GLLight* shoot = Light("light_shoot"); // onTime 0.05, offTime 0.1, intensity 1.4
    ASSERT_TRUE(shoot->IsBound());
    Frame();
    EXPECT_FLOAT_EQ(Shown(shoot), 0.0f);
    EXPECT_FALSE(Visible(shoot));

    SimpleLightController* c = Own(shoot, 20);
    c->setFlashing(0, 0, 0, 0, true, 0, true);
    Frame(0.01f);
    // One step of 0.01 s at an onTime of 0.05 s raises the level by 0.2, which shows as 0.2 * 1.4
    // = 0.28. Four more steps reach the full level.
    EXPECT_NEAR(Shown(shoot), 0.2f * 1.4f, 1e-5f); // rises at 1 / onTime
    EXPECT_TRUE(Visible(shoot));
    Frames(4, 0.01f);
    EXPECT_NEAR(Shown(shoot), 1.4f, 1e-5f);
    Frame(0.01f);
    EXPECT_NEAR(Shown(shoot), 1.4f, 1e-5f) << "full is the intensity";

    // The level is already full and does not move, so the lamp must notice the new intensity by
    // itself.
    shoot->OnsetIntensity(2.0f); // shows on the next frame, even without a change of level
    EXPECT_NEAR(Shown(shoot), 1.4f, 1e-5f);
    Frame(0.01f);
    EXPECT_NEAR(Shown(shoot), 2.0f, 1e-5f);

    // With this controller off, the base layer at priority 1 decides. One step of 0.01 s at an
    // offTime of 0.1 s takes 0.1 off the level, leaving 0.9 * 2.0 = 1.8.
    AllLightController::SwitchOn(c, false); // the base layer holds it dark
    Frame(0.01f);
    EXPECT_NEAR(Shown(shoot), 0.9f * 2.0f, 1e-5f); // falls at 1 / offTime
    Frames(9, 0.01f);
    // Ten steps of 0.1 may leave a tiny remainder through rounding. One more frame takes the level
    // to exactly 0, which the exact comparison and the hiding both need.
    Frame(0.01f);
    EXPECT_EQ(Shown(shoot), 0.0f);
    EXPECT_FALSE(Visible(shoot)) << "hidden at exactly 0";
}

TEST_F(LampsTest, ZeroTimesChangeAtOnceAndAResetDarkensTheLamp) {
    GLLight* insert = Light("light_insert"); // onTime 0, offTime 0, no auto hide
    SimpleLightController* c = Own(insert, 20);
    c->setFlashing(0, 0, 0, 0, true, 0, true);
    Frame();
    EXPECT_NEAR(Shown(insert), 1.4f, 1e-5f);
    insert->Reset();
    // Read from the lamp and not through Shown, because no frame has run since the reset and the
    // material may still hold the old value.
    EXPECT_EQ(insert->GetLamp()->brightness, 0.0f);
    AllLightController::SwitchOn(c, false);
    Frame();
    EXPECT_EQ(Shown(insert), 0.0f);
    // Without auto hide the node stays visible at brightness 0, unlike light_shoot.
    EXPECT_TRUE(Visible(insert));
}

TEST_F(LampsTest, AnEmptyGeometryTakesTheAlternativeNameAndAMissingNodeShowsNothing) {
    GLLight* pair = Light("light_pair");
    EXPECT_EQ(std::string(pair->Getgeometry().GetText()), "lamp_pair");
    EXPECT_TRUE(pair->IsBound());
    EXPECT_NE(pair->GetLamp()->material, nullptr);

    GLLight* ghost = Light("light_ghost");
    // The lamp object exists even though its node was not found, so callers must check IsBound or
    // the material and not only the pointer.
    ASSERT_NE(ghost->GetLamp(), nullptr);
    EXPECT_FALSE(ghost->IsBound());
    EXPECT_EQ(ghost->GetLamp()->material, nullptr);
    int mentions = 0;
    for (const std::string& line : initLog)
        mentions += line.find("no_such_lamp") != std::string::npos;
    EXPECT_EQ(mentions, 1);
    // Numbered by the registry all the same, and no frame fails over it.
    const auto& lamps = engine->all.GetLamps();
    bool listed = false;
    for (GLLight* l : lamps)
        listed |= l == ghost;
    EXPECT_TRUE(listed);
    // The table's list is what Frame steps and SaveTable writes. The unbound lamp is kept out of
    // it, although the registry above lists it.
    for (Processable* p : table->lamps)
        EXPECT_NE(p, static_cast<Processable*>(ghost->GetLamp()));
    Frame();
}

TEST_F(LampsTest, ListsFlattenNestedListsAndCutCyclesAtTheRepeat) {
    LampList* mixed = Find<LampList>("list_mixed");
    ASSERT_EQ(mixed->GetLampNum(), 4);
    EXPECT_EQ(mixed->GetLamp(0), Light("light_row0"));
    EXPECT_EQ(mixed->GetLamp(1), Light("light_row1"));
    EXPECT_EQ(mixed->GetLamp(2), Light("light_row2"));
    EXPECT_EQ(mixed->GetLamp(3), Light("light_row3"));
    // An index past the end gives null, so a caller may ask one too far without an error.
    EXPECT_EQ(mixed->GetLamp(4), nullptr);

    LampList* three = Find<LampList>("list_three");
    // The size comes from the list's type and is its number of places. Only three are filled, and
    // GetLampNum counts those.
    EXPECT_EQ(three->size, 16) << "LampListX16";
    EXPECT_EQ(three->GetLampNum(), 3);
    // Numbers below 100 are written with two digits and larger ones with three. "Lamp_7" is
    // therefore unknown while "Lamp_07" is found, and the names go past this list's 16 places.
    for (const char* name : {"Lamp_00", "Lamp_07", "Lamp_99", "Lamp_100", "Lamp_255"})
        EXPECT_GE(three->FindProperty(Qo::PureString(name)), 0) << name;
    EXPECT_LT(three->FindProperty(Qo::PureString("Lamp_7")), 0);

    LampList* self = Find<LampList>("list_self");
    // The list contains itself. The repeat is left out and the lamp beside it is kept.
    ASSERT_EQ(self->GetLampNum(), 1);
    EXPECT_EQ(self->GetLamp(0), Light("light_row4"));
    // list_a starts first: list_b, flattened inside it, leaves list_a out.
    LampList* a = Find<LampList>("list_a");
    LampList* b = Find<LampList>("list_b");
    ASSERT_EQ(a->GetLampNum(), 2);
    EXPECT_EQ(a->GetLamp(0), Light("light_row5"));
    EXPECT_EQ(a->GetLamp(1), Light("light_row6"));
    ASSERT_EQ(b->GetLampNum(), 1);
    int cycles = 0;
    for (const std::string& line : initLog)
        cycles += line.find("repeats") != std::string::npos;
    // One message for list_self and one for the pair list_a and list_b.
    EXPECT_EQ(cycles, 2);
    EXPECT_EQ(Find<LampList>("list_empty")->GetLampNum(), 0);
    EXPECT_EQ(Light("light_row0")->GetLamp(7u), Light("light_row0")) << "a light is every number";
}

TEST_F(LampsTest, AnonymousRequestsShareAControllerAndNamedOnesGetTheirOwn) {
    GLLight* row7 = Light("light_row7");
    SimpleLightController* first = SingleLightController::GetController(row7, row7, 7, GLStr());
    // An empty name means that any controller of this lamp at that priority will do, so the second
    // request gets the first one back.
    SimpleLightController* second = SingleLightController::GetController(row7, row7, 7, GLStr());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // A new controller starts switched off, so asking for one does not change what the lamp shows.
    // The caller has to switch it on.
    EXPECT_FALSE(first->enabled);
    EXPECT_EQ(first->priority, 7);
    ASSERT_EQ(first->lights.getCount(), 1);
    EXPECT_EQ(first->lights[0], row7->GetLamp());
    EXPECT_EQ(first->data.getCount(), 1);

    SimpleLightController* named = SingleLightController::GetController(row7, row7, 9, GLStr::Ref("mine"));
    SimpleLightController* named2 = SingleLightController::GetController(row7, row7, 9, GLStr::Ref("mine"));
    // A named request makes a new controller each time, even when the name and priority are the
    // same, so two users cannot disturb each other.
    EXPECT_NE(named, named2);
    EXPECT_NE(named, first);
    // An anonymous request also accepts a controller that was made under a name. Only the priority
    // has to match.
    SimpleLightController* later = SingleLightController::GetController(row7, row7, 9, GLStr());
    EXPECT_TRUE(later == named || later == named2);
    EXPECT_EQ(later, row7->GetController(9)) << "the lowest entry among equal priorities";
    // The lookup wants the exact priority. 7 and 9 exist, but neither stands in for 8.
    EXPECT_EQ(row7->GetController(8), nullptr);
    const auto& entries = row7->GetControllers();
    for (int i = 1; i < entries.count; ++i)
        EXPECT_LE(entries[i - 1].priority, entries[i].priority);
    // These requests went straight to the factory. The fixture's Own would have called
    // InitAllCtrl2 and hidden that a new controller clears the base layer.
    EXPECT_FALSE(engine->all.GetBaseController()->enabled) << "off until the next InitAllCtrl2";
}

TEST_F(LampsTest, TheBaseLayerHoldsEveryLampDarkAndATiltDarkensLowerLayers) {
    const auto& lamps = engine->all.GetLamps();
    ASSERT_EQ(lamps.count, 12);
    ASSERT_EQ(engine->all.GetFlasherNumbers().count, 1);
    // The flasher and lamp numbers are indices into GetLamps. The one flasher and the 11 other
    // lamps make up the 12.
    EXPECT_EQ(lamps[engine->all.GetFlasherNumbers()[0]], Light("light_insert"));
    EXPECT_EQ(engine->all.GetLampNumbers().count, 11);
    SimpleLightController* base = engine->all.GetBaseController();
    EXPECT_TRUE(base->enabled);
    EXPECT_EQ(base->priority, 1);
    for (int i = 0; i < base->data.getCount(); ++i) {
        // Active with on false means that the layer claims the lamp and keeps it dark. An inactive
        // entry would leave the lamp to other layers.
        EXPECT_TRUE(base->data[i].active);
        EXPECT_FALSE(base->data[i].on);
    }

    GLLight* row0 = Light("light_row0");
    GLLight* row1 = Light("light_row1");
    Own(row0, 500)->setFlashing(0, 0, 0, 0, true, 0, true);
    Own(row1, 20000)->setFlashing(0, 0, 0, 0, true, 0, true);
    Frame();
    EXPECT_GT(Shown(row0), 0.0f);
    // At 10000 the dark layer covers the controller at 500 but stays under the one at 20000.
    // InitAllCtrl2 below puts it under 500 again, and row0 lights without a new command.
    AllLightController::SetPriority(base, 10000); // the tilt
    Frame();
    EXPECT_EQ(Shown(row0), 0.0f);
    EXPECT_GT(Shown(row1), 0.0f) << "above the tilt layer";
    engine->all.InitAllCtrl2();
    Frame();
    EXPECT_GT(Shown(row0), 0.0f);
}

TEST_F(LampsTest, ResetAllBringsTheBaseLayerBackAndLeavesTheButtonLamps) {
    auto* buttons = Find<GlobalLampOnOffHandler>("buttons");
    GLLight* row7 = Light("light_row7");
    buttons->AddHandler(row7);
    EXPECT_EQ(buttons->On(row7), 1);
    SimpleLightController* base = engine->all.GetBaseController();
    // Both the switch and the priority are set wrong first, so the checks show that ResetAll
    // restores each of them.
    AllLightController::SwitchOn(base, false);
    AllLightController::SetPriority(base, 10000);
    engine->all.ResetAll();
    EXPECT_TRUE(base->enabled);
    EXPECT_EQ(base->priority, 1);
    Frame();
    // Still at full intensity after ResetAll, with no second On. light_row6 has no controller of
    // its own here and shows the base layer's darkness.
    EXPECT_NEAR(Shown(row7), 1.4f, 1e-5f);
    EXPECT_EQ(Shown(Light("light_row6")), 0.0f);
}

TEST_F(LampsTest, TheUnitsClassesRegisterInTheirFixedOrder) {
    const char* const order[] = {"LampFx",
                                 "Flash",
                                 "RunningLight_idx",
                                 "RunningLight_radial",
                                 "RunningLight_linear",
                                 "LampListBase",
                                 "LampHandler",
                                 "LampHandlerX1",
                                 "LampHandlerX2",
                                 "LampHandlerX4",
                                 "LampHandlerX8",
                                 "GlobalLampOnOffHandler",
                                 "GLLight",
                                 "GLLightControllerBase",
                                 "SingleLightController",
                                 "LampList",
                                 "GLLightController",
                                 "ProcessableLightControllerForBetterFXs"};
    // One run of places in the shared order.
    const int first = GLRegistrationOrder::Rank(order[0]);
    // Stops here if the first class has no rank, since the loop below counts up from this value.
    ASSERT_GE(first, 0);
    for (int i = 0; i < int(std::size(order)); ++i)
        EXPECT_EQ(GLRegistrationOrder::Rank(order[i]), first + i) << order[i];

    // The initializer puts every one of them there, and the type names are the registered ones.
    GLTypeInitializer& types = GLTypeInitializer::Get();
    types.InitializeTypes();
    std::vector<std::string> seen;
    // Keeps only the wanted names, in the order the initializer holds them. A class that is
    // missing, doubled or out of place makes the final comparison fail.
    for (int i = 0; i < types.GetCount(); ++i)
        if (const char* name = types.GetClassName(i))
            for (const char* wanted : order)
                if (std::string(name) == wanted)
                    seen.push_back(name);
    EXPECT_EQ(seen, std::vector<std::string>(std::begin(order), std::end(order)));
    // Type names can differ from class names: GLLightController is registered as "LightController"
    // and GLLightControllerBase as "LightControllerBase". Logic that names a type needs the
    // registered form.
    for (const char* type : {"LampHandlerX8", "LightControllerBase", "SingleLightController",
                             "LightController", "ProcessableLightControllerForBetterFXs"})
        EXPECT_NE(GLTarget::GetRegistry().Find(GLStr::Ref(type)), nullptr) << type;
}

} // namespace
} // namespace lamptest
