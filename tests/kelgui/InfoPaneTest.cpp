// The info-pane layer over scripted panes: its states and the shared spot, which pane is current,
// the automatic advance, the input table, the pane base's slide protocol, the two dials, the
// table icon, orientation changes and the online services that reach the layers by name.

#include "kelgui/support/InfoPaneRig.h"

#include "App/TableInfoHolder.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUIEvents.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/IndicatorComponents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELAutoNav.h"
#include "Network/OnlineSeams.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Space.h"
#include "Qo/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace qotest;

Qo::Ucs2 Ucs2Of(const char* text) {
    Qo::Ucs2 out;
    out.set(text, int(std::strlen(text)));
    return out;
}

class InfoPaneTest : public InfoPaneRig {
protected:
    std::vector<int> states;
    void note() {
        if (states.empty() || states.back() != info->GetState())
            states.push_back(info->GetState());
    }
    void run(int n) {
        for (int i = 0; i < n; ++i) {
            frames(1);
            note();
        }
    }
    cGameGUIQOAnim* layerAnim(cInfoPaneLayer* l) const {
        return KELWidgets::AnimOf(l->m_Nodes[cInfoPaneLayer::Node_Anim]);
    }
    static std::string three() { return pane("P0", 0) + pane("P1", 1) + pane("P2", 2); }
    int page(int code) const { return code; }
};

TEST_F(InfoPaneTest, RunsItsStatesAndSharesTheSpotWithTheOtherLayer) {
    createInfo(three());
    ASSERT_EQ(info->GetPaneCount(), 3);
    EXPECT_FALSE(info->IsActive());
    note();
    info->Activate(0);
    note();
    run(40);
    ASSERT_EQ(info->GetState(), cInfoPaneLayer::State_Shown);
    info->OnNextPane(true);
    note();
    EXPECT_TRUE(settle());
    note();
    info->Deactivate(0);
    note();
    run(40);
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3, 5, 3, 6, 0}));
    EXPECT_EQ(currentName(), "P1");

    // The group layer holds the spot: "InfoPane" waits in 1, and closing it there drops its claim.
    open(group);
    info->Activate(0);
    run(5);
    EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Requested);
    info->Deactivate(0);
    EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Idle);
    group->Deactivate(0);
    for (int i = 0; i < 40 && group->IsActive(); ++i)
        frames(1);
    EXPECT_TRUE(layer->LockInfoPaneSpot(this)) << "the spot is free again";
    layer->UnlockInfoPaneSpot(this);
    open();
}

TEST_F(InfoPaneTest, ClosingDuringTheOpeningPlaysItBackwardsFromWhereItStands) {
    createInfo(three());
    info->Activate(0);
    frames(6);
    ASSERT_EQ(info->GetState(), cInfoPaneLayer::State_Opening);
    cGameGUIQOAnim* anim = layerAnim(info);
    ASSERT_NE(anim, nullptr);
    const float at = anim->GetTime();
    ASSERT_GT(at, 0.0f);
    info->Deactivate(0);
    EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Closing);
    EXPECT_TRUE(anim->m_Playing);
    EXPECT_TRUE(anim->m_Backward);
    EXPECT_FLOAT_EQ(anim->GetTime(), at);
    frames(1);
    EXPECT_LT(anim->GetTime(), at);
    for (int i = 0; i < 40 && info->IsActive(); ++i)
        frames(1);
    EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Idle);
    EXPECT_FALSE(info->GetMovie()->m_Shown);
}

TEST_F(InfoPaneTest, TheCurrentPaneFollowsValidity) {
    createInfo(three());
    for (int i = 0; i < 3; ++i)
        paneOf(i)->m_DataValid = false;
    open();
    EXPECT_EQ(currentName(), "P0") << "none valid at opening: the first pane";
    EXPECT_EQ(info->GetDial()->GetOptionNum(), 1) << "the current pane is the dial's only option";

    // One valid pane: the arrows start a switch that comes back to it.
    info->OnNextPane(true);
    EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Shown) << "no valid pane: nothing";
    paneOf(0)->m_DataValid = true;
    frames(1);
    info->OnNextPane(true);
    EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Switching);
    EXPECT_TRUE(settle());
    EXPECT_EQ(currentName(), "P0");

    // The valid set rebuilds the dial only when it changed (a rebuild brings the pane in again).
    const int arrivals = paneOf(0)->arrivals;
    frames(3);
    EXPECT_EQ(paneOf(0)->arrivals, arrivals);
    paneOf(2)->m_DataValid = true;
    frames(3);
    EXPECT_EQ(info->GetDial()->GetOptionNum(), 2);
    EXPECT_EQ(info->GetDial()->m_OptionSet, 0x5u);
    EXPECT_GT(paneOf(0)->arrivals, arrivals);

    // The current pane turning invalid: the next valid one, that frame.
    paneOf(0)->m_DataValid = false;
    frames(1);
    EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Switching);
    EXPECT_TRUE(settle());
    EXPECT_EQ(currentName(), "P2");
    // No other valid pane: it stays.
    frames(2);
    paneOf(2)->m_DataValid = false;
    frames(1);
    EXPECT_TRUE(settle());
    EXPECT_EQ(currentName(), "P2");
}

TEST_F(InfoPaneTest, ReopensOnThePaneCurrentAtTheCloseAlsoAfterAMidSwitchClose) {
    createInfo(three());
    open();
    info->OnNextPane(true);
    EXPECT_TRUE(settle());
    ASSERT_EQ(currentName(), "P1");
    info->Deactivate(0);
    run(40);
    open();
    EXPECT_EQ(currentName(), "P1");

    // Closed while switching to P2, past the half way: P2 had become current.
    info->OnNextPane(true);
    for (int i = 0; i < 20 && currentName() != "P2"; ++i)
        frames(1);
    ASSERT_EQ(info->GetState(), cInfoPaneLayer::State_Switching);
    ASSERT_EQ(currentName(), "P2");
    info->Deactivate(0);
    EXPECT_TRUE(info->GetMovingPanes().getCount() == 0) << "the moving panes go at once";
    run(40);
    ASSERT_EQ(info->GetState(), cInfoPaneLayer::State_Idle);
    open();
    EXPECT_EQ(currentName(), "P2");
    EXPECT_TRUE(info->GetPane(2)->IsActive());
    EXPECT_FALSE(info->GetPane(1)->IsActive());
}

TEST_F(InfoPaneTest, AdvancesTwentySecondsAfterOpeningThenEveryTwoMinutes) {
    createInfo(three());
    open();
    EXPECT_LE(info->m_AdvanceTimer, 20.0f);
    EXPECT_GT(info->m_AdvanceTimer, 19.0f);
    // Run out the clock: an automatic switch, and 120 s from then on.
    info->m_AdvanceTimer = 0.05f;
    frames(4);
    EXPECT_TRUE(settle());
    EXPECT_EQ(currentName(), "P1");
    EXPECT_TRUE(info->m_SwitchFlag) << "every switch sets the flag, automatic ones too";
    EXPECT_NEAR(info->m_AdvanceTimer, 120.0f, 1.0f);

    // A user action (a pad code handed to the pane) resets it.
    info->m_AdvanceTimer = 5.0f;
    GUI::sButtonEventData e = press(31);
    EXPECT_TRUE(info->OnButtonEvent(e));
    EXPECT_EQ(info->m_AdvanceTimer, 120.0f);
    // Closing sets it back to 20 s for the next opening.
    info->Deactivate(0);
    EXPECT_EQ(info->m_AdvanceTimer, 20.0f);
}

struct ButtonCase {
    int code;
    int flags;
    bool consumed;
    const char* effect; // "prev", "next", "pane N" (the code the pane got) or "" (nothing)
};

TEST_F(InfoPaneTest, ButtonsFollowTheInputTable) {
    createInfo(three());
    const ButtonCase cases[] = {
        {28, 0, true, "prev"},   {29, 0, true, "next"},   {28, 2, false, ""},
        {29, 2, false, ""},      {30, 0, true, "pane 7"}, {31, 0, true, "pane 4"},
        {30, 2, true, "pane 7"}, {4, 0, false, ""},       {7, 0, false, ""},
    };
    open();
    for (const ButtonCase& c : cases) {
        ScriptedPane* current = dynamic_cast<ScriptedPane*>(info->GetCurrentPaneHandler());
        current->codes.clear();
        const std::string before = currentName();
        GUI::sButtonEventData e = press(c.code, c.flags);
        EXPECT_EQ(info->OnButtonEvent(e), c.consumed) << c.code << "/" << c.flags;
        const std::string effect = c.effect;
        if (effect == "prev" || effect == "next") {
            EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Switching) << c.code;
            EXPECT_EQ(info->GetDial()->m_Scroller.m_Speed, effect == "next" ? 25.0f : -25.0f) << c.code;
            EXPECT_TRUE(settle());
        } else if (!effect.empty()) {
            EXPECT_EQ(current->codes, (std::vector<int>{std::stoi(effect.substr(5))})) << c.code;
        } else {
            EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Shown) << c.code;
            EXPECT_TRUE(current->codes.empty()) << c.code;
        }
    }
    // 30 and 31 are consumed outside state 3 too, and reach no pane then.
    info->OnNextPane(true);
    ScriptedPane* current = dynamic_cast<ScriptedPane*>(info->GetCurrentPaneHandler());
    current->codes.clear();
    GUI::sButtonEventData e = press(30);
    EXPECT_TRUE(info->OnButtonEvent(e));
    EXPECT_TRUE(current->codes.empty());
    EXPECT_TRUE(settle());

    // Keys: 5 on, 6 back; any other goes to the pane's screen; nothing outside state 3.
    GUI::sButtonEventData key = press(5);
    EXPECT_TRUE(info->OnKeyEvent(key));
    EXPECT_EQ(info->GetDial()->m_Scroller.m_Speed, 25.0f);
    EXPECT_TRUE(settle());
    key = press(6);
    EXPECT_TRUE(info->OnKeyEvent(key));
    EXPECT_EQ(info->GetDial()->m_Scroller.m_Speed, -25.0f);
    GUI::sButtonEventData other = press(3);
    EXPECT_FALSE(info->OnKeyEvent(other)) << "switching: not consumed";
    EXPECT_TRUE(settle());
    current = dynamic_cast<ScriptedPane*>(info->GetCurrentPaneHandler());
    current->codes.clear();
    EXPECT_TRUE(info->OnKeyEvent(other));
    EXPECT_EQ(current->codes, (std::vector<int>{3}));

    // The arrow components switch.
    info->OnComponentEvent(0, cInfoPaneLayer::Id_ArrowRight);
    EXPECT_EQ(info->GetDial()->m_Scroller.m_Speed, 25.0f);
    EXPECT_TRUE(settle());
    info->OnComponentEvent(0, cInfoPaneLayer::Id_ArrowLeft);
    EXPECT_EQ(info->GetDial()->m_Scroller.m_Speed, -25.0f);
    EXPECT_TRUE(settle());
}

TEST_F(InfoPaneTest, GesturesOnTheSideAreasSwitchAndTouchesNeedTwoPanesAndAnOpenLayer) {
    createInfo(three(), "Movie = ip.cfg\n", pane("G0", 3));
    // Touches are ignored before state 2 and with fewer than two panes.
    GUI::sTouchEventData touch;
    touch.x = 160;
    touch.y = 120;
    EXPECT_FALSE(info->OnTouchEvent(touch));
    open(group);
    EXPECT_FALSE(group->OnTouchEvent(touch)) << "one pane";
    group->Deactivate(0);
    for (int i = 0; i < 40 && group->IsActive(); ++i)
        frames(1);
    open();
    // The right area (x 0.8 to 1.0 of the kit camera's 3.2 units: pixels 240 to 260 of 320) goes on,
    // the left one back.
    GUI::sGestureData right = gestureAt(250, 120);
    info->OnGestureEvent(right);
    EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Switching);
    EXPECT_EQ(info->GetDial()->m_Scroller.m_Speed, 25.0f);
    EXPECT_TRUE(settle());
    GUI::sGestureData left = gestureAt(70, 120);
    info->OnGestureEvent(left);
    EXPECT_EQ(info->GetDial()->m_Scroller.m_Speed, -25.0f);
    EXPECT_TRUE(settle());
    GUI::sGestureData middle = gestureAt(160, 120);
    info->OnGestureEvent(middle);
    EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Shown);
}

TEST_F(InfoPaneTest, PaneBaseArrivalAndHeaders) {
    createInfo(pane("P0", 0) + pane("Q", 1, "UseQOA = 1\n") +
               " L = { Movie = labelled.cfg\n Handler = { Class = ScriptedPane } }\n");
    ScriptedPane* slide = paneOf(0);
    ScriptedPane* qoa = paneOf(1);
    ScriptedPane* labelled = paneOf(2);
    ASSERT_NE(labelled->m_HeaderLabel, nullptr);
    EXPECT_EQ(slide->m_HeaderLabel, nullptr);

    // Flags 2: no arrival before TouchActivationFinished; then on the next update.
    GUI::cGUIScreen* s = info->GetPane(0);
    s->Activate(2);
    for (int i = 0; i < 5; ++i)
        s->Update(1.0f / 60);
    EXPECT_EQ(slide->arrivals, 0);
    EXPECT_EQ(s->GetState(), GUI::cGUIScreen::State_Activating);
    slide->TouchActivationFinished();
    s->Update(1.0f / 60);
    EXPECT_EQ(slide->arrivals, 1);
    EXPECT_EQ(s->GetState(), GUI::cGUIScreen::State_Active);
    EXPECT_FLOAT_EQ(slide->m_Slide.m_Position, 0.5f);

    // "UseQOA": arrival at once.
    info->GetPane(1)->Activate(1);
    EXPECT_EQ(qoa->arrivals, 1);
    EXPECT_EQ(info->GetPane(1)->GetState(), GUI::cGUIScreen::State_Active);

    // Without its own label a pane writes the layer's header, current or not.
    slide->SetHeaderText(Ucs2Of("Left"));
    EXPECT_EQ(Utf8(info->m_Header->GetText()), "Left");
    qoa->SetHeaderText(Ucs2Of("Mid"));
    EXPECT_EQ(Utf8(info->m_Header->GetText()), "Mid");
    // With one it shows its own header text; the argument is not used.
    labelled->header = "Own";
    info->GetPane(2)->Activate(1);
    const int reads = labelled->headerReads;
    labelled->SetHeaderText(Ucs2Of("Ignored"));
    EXPECT_EQ(Utf8(info->m_Header->GetText()), "Mid");
    EXPECT_EQ(labelled->headerReads, reads + 1) << "the label shows the pane's own header";
    s->Deactivate(1);
    info->GetPane(1)->Deactivate(1);
    info->GetPane(2)->Deactivate(1);
}

TEST_F(InfoPaneTest, TheDefaultDialSlidesThePanesAndSoundsOnlyFastSwitches) {
    createInfo(three());
    open();
    cInfoPaneDialSwitchBase* dial = info->GetDial();
    const float w = dial->GetOptionInfo(0).y;
    ASSERT_GT(w, 0.0f);
    ScriptedPane* a = paneOf(0);
    ScriptedPane* b = paneOf(1);
    // At rest on P0: centred.
    EXPECT_FLOAT_EQ(a->m_Slide.m_Position, 0.5f);
    // P1 one option to the right: 0; P0 one to the left of the dial: 1; half way: 0.25 and 0.75.
    const cDialSwitchBaseComponent::sVisibleOption right{1, w, 1.5f * w, nullptr};
    dial->UpdateVisibleOption(right, w, 0.5f * w);
    EXPECT_NEAR(b->m_Slide.m_Position, 0.0f, 1e-5f);
    const cDialSwitchBaseComponent::sVisibleOption left{0, w, 0.5f * w, nullptr};
    dial->UpdateVisibleOption(left, -w, 1.5f * w);
    EXPECT_NEAR(a->m_Slide.m_Position, 1.0f, 1e-5f);
    dial->UpdateVisibleOption(right, 0.5f * w, w);
    EXPECT_NEAR(b->m_Slide.m_Position, 0.25f, 1e-5f);

    // A button switch at speed 25: the page-turn sound once; a slow drag past the middle: none.
    sounds.plays.clear();
    info->OnNextPane(true);
    EXPECT_TRUE(settle());
    EXPECT_EQ(soundCount(KELGUI::SFX_PageTurnR), 1);
    EXPECT_EQ(soundCount(KELGUI::SFX_PageTurn), 0);
    info->OnPrevPane(true);
    EXPECT_TRUE(settle());
    EXPECT_EQ(soundCount(KELGUI::SFX_PageTurn), 1);
    sounds.plays.clear();
    dial->m_UserSwitch = true;
    dial->m_Scroller.m_Speed = 10.0f;
    dial->m_Position += 0.6f * w;
    dial->OnDialPositionChanged();
    EXPECT_EQ(currentName(), "P1");
    EXPECT_TRUE(sounds.plays.empty());
}

TEST_F(InfoPaneTest, TheAnimatedDialPlacesThePanesOnPageSpacesAndColoursThem) {
    createInfo(pane("P0", 0, "UseQOA = 1\n") + pane("P1", 1, "UseQOA = 1\n") + pane("P2", 2, "UseQOA = 1\n"),
               "Movie = iq.cfg\n DialSwitch = cInfoPaneQOADialSwitch\n");
    auto* dial = dynamic_cast<cInfoPaneQOADialSwitch*>(info->GetDial());
    ASSERT_NE(dial, nullptr);
    for (int32_t colour : {0xFF8000, 0x000010})
        dial->m_Colors.add(colour);
    open();
    EXPECT_EQ(dial->m_Spaces.getCount(), 3);
    ASSERT_EQ(dial->m_Materials.getCount(), 3);
    auto colourOf = [](Qo::Material* m, int channel) {
        auto* effect = dynamic_cast<Qo::EffectMaterial*>(m);
        const int index = effect->findParameterIndexByName(Qo::PureString("color"));
        float rgb[3];
        std::memcpy(rgb, effect->parameters[index].words, sizeof rgb);
        return rgb[channel];
    };
    dial->SetColors(0);
    EXPECT_FLOAT_EQ(colourOf(dial->m_Materials[0], 0), 1.0f);
    EXPECT_NEAR(colourOf(dial->m_Materials[0], 1), 0.502f, 1e-3f);
    EXPECT_FLOAT_EQ(colourOf(dial->m_Materials[0], 2), 0.0f);
    EXPECT_NEAR(colourOf(dial->m_Materials[1], 2), 16 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(colourOf(dial->m_Materials[2], 0), 1.0f) << "(first + 2) mod 2";
    dial->SetColors(-1);
    EXPECT_NEAR(colourOf(dial->m_Materials[0], 2), 16 / 255.0f, 1e-6f) << "a non-negative remainder";

    // A quarter option on: the current pane on page 1 at priority 0, the next on page 2 at -10.
    const float w = dial->GetOptionInfo(0).y;
    dial->m_Position += 0.25f * w;
    dial->OnDialPositionChanged();
    ASSERT_GE(dial->m_VisibleOptions.getCount(), 2);
    auto modelOf = [](GUI::cGUIScreen* s) { return cGUIQOMovieNode::AsModelNode(s->m_Node); };
    EXPECT_EQ(modelOf(info->GetPane(0))->m_PosSpace, dial->m_Spaces[0]);
    EXPECT_EQ(modelOf(info->GetPane(1))->m_PosSpace, dial->m_Spaces[1]);
    // "Anim" from u = -0.25: clip 0 ("left", 0-1 s) at a quarter.
    cGameGUIQOAnim* anim = dial->m_Anim.AsAnim();
    ASSERT_NE(anim, nullptr);
    EXPECT_NEAR(anim->GetTime(), 0.25f, 1e-4f);
    // Past the half way P1 is current: u > 0 reads clip 1 from its start.
    dial->m_Position += 0.5f * w;
    dial->OnDialPositionChanged();
    EXPECT_EQ(currentName(), "P1");
    EXPECT_NEAR(anim->GetTime(), 1.0f + 0.25f, 1e-4f);
    // At rest: time 0, the current pane on the first page.
    dial->UpdateDialPos_Silent(info->GetPane(1), true);
    EXPECT_NEAR(anim->GetTime(), 0.0f, 1e-6f);
    EXPECT_EQ(modelOf(info->GetPane(1))->m_PosSpace, dial->m_Spaces[0]);
    EXPECT_FLOAT_EQ(colourOf(dial->m_Materials[0], 2), 16 / 255.0f)
        << "colours from the current pane's index";

    // No colours: the materials stay as they are.
    dial->m_Colors.removeAll();
    dial->SetColors(0);
    EXPECT_FLOAT_EQ(colourOf(dial->m_Materials[0], 2), 16 / 255.0f);
}

Qo::SharedPointer<Qo::Texture> Picture(unsigned char value) {
    auto* picture = new Qo::PlaneTexture();
    picture->createPixels(1, 1, Qo::PixelFormat_RGBA8888, 1);
    std::fill(picture->pixels, picture->pixels + 4, value);
    Qo::bitmapRepository.add(*picture, true);
    return Qo::SharedPointer<Qo::Texture>(picture);
}

TEST_F(InfoPaneTest, TheTableIconShowsTheTablesOrTheGroupsIconUnlessAPaneOverridesIt) {
    std::vector<std::unique_ptr<cTableInfoBase::Preview>> previews;
    auto entry = [&](int id, bool installed, int category, bool isGroup) {
        auto e = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(id));
        previews.push_back(std::make_unique<cTableInfoBase::Preview>());
        previews.back()->ContextID = id;
        previews.back()->IsGroup = isGroup;
        e->preview = previews.back().get();
        e->installed = installed;
        e->guiCategory = static_cast<signed char>(category);
        e->icon = Picture(static_cast<unsigned char>(id));
        e->iconUnlocked = Picture(static_cast<unsigned char>(100 + id));
        gTableInfoHolder.entries.add(e);
        return e.get();
    };
    gTableInfoHolder.Reset();
    cTableInfoBase* table = entry(1, true, 4, false);
    cTableInfoBase* groupEntry = entry(2, false, 4, true);
    entry(3, false, 4, false);
    createInfo(three());
    cTableIconComponent* icon = info->m_TableIcon;
    ASSERT_NE(icon, nullptr);
    icon->SetTableID(-1);
    EXPECT_EQ(icon->ChosenTexture(), nullptr) << "no table: the plane's default";
    icon->SetTableID(1);
    EXPECT_EQ(icon->ChosenTexture(), table->icon.get());
    icon->SetTableID(2);
    EXPECT_EQ(icon->ChosenTexture(), groupEntry->icon.get()) << "one of the group's tables is not installed";
    gTableInfoHolder.entries[2]->installed = true;
    EXPECT_EQ(icon->ChosenTexture(), groupEntry->iconUnlocked.get()) << "all installed: the unlocked icon";
    gTableInfoHolder.entries[2]->installed = false;
    icon->SetTableID(9);
    EXPECT_EQ(icon->ChosenTexture(), nullptr) << "not in the list";
    // An explicit texture replaces the table; setting a table drops it.
    const Qo::SharedPointer<Qo::Texture> custom = Picture(7);
    icon->SetTexture(custom);
    EXPECT_EQ(icon->GetTableID(), -1);
    EXPECT_EQ(icon->ChosenTexture(), custom.get());
    icon->SetTableID(1);
    EXPECT_EQ(icon->ChosenTexture(), table->icon.get());
    icon->SetTableID(-1);

    // Opened on the active table: the panes hear it and the icon shows it.
    gActiveTableID = 2;
    open();
    EXPECT_EQ(paneOf(0)->lastTable, 2);
    EXPECT_EQ(paneOf(0)->lastIndex, gTableInfoHolder.FindTableInfoByContextID(2));
    EXPECT_EQ(icon->GetTableID(), 2);
    auto wanted = [&]() {
        return icon->m_State == cAnimatedPlaneComponent::State_Idle ? icon->m_Shown.GetTexture()
                                                                    : icon->m_Pending.GetTexture();
    };
    EXPECT_EQ(wanted(), groupEntry->icon.get());
    // The table list changes (the group's last table installed): shown again.
    gTableInfoHolder.entries[2]->installed = true;
    gTableInfoHolder.changed.Trigger();
    EXPECT_EQ(wanted(), groupEntry->iconUnlocked.get());
    // Another table while the current pane keeps its own icon: the icon stays.
    paneOf(0)->iconOverride = true;
    const Qo::SharedPointer<Qo::Texture> own = Picture(9);
    info->SetTableIcon(own);
    gActiveTableID = 1;
    frames(2);
    EXPECT_EQ(paneOf(0)->lastTable, 1);
    EXPECT_EQ(icon->GetTableID(), -1);
    EXPECT_EQ(wanted(), own.get());
    // Without the override the next table change shows the table.
    paneOf(0)->iconOverride = false;
    gActiveTableID = 3;
    frames(1);
    EXPECT_EQ(icon->GetTableID(), 3);
    info->Deactivate(0);
    frames(40);
    gTableInfoHolder.Reset();
}

TEST_F(InfoPaneTest, OrientationChangesCloseAndReopenInTheNewMovie) {
    createInfo(three(), "SupportOrientationChange = 1\n LandscapeMovie = ip.cfg\n PortraitMovie = ipp.cfg\n");
    // In 1 (the spot claimed while the GUI turns) the claim goes; the state stays.
    info->Activate(0);
    GUI::gGUI.m_OrientationChanging = true;
    info->Process(1.0f / 60);
    GUI::gGUI.m_OrientationChanging = false;
    ASSERT_EQ(info->GetState(), cInfoPaneLayer::State_Requested);
    EXPECT_TRUE(info->IsReadyForOrientationChange());
    EXPECT_FALSE(layer->LockInfoPaneSpot(this)) << "claimed";
    info->PrepareForOrientationChange();
    EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Requested);
    EXPECT_TRUE(layer->LockInfoPaneSpot(this)) << "released";
    layer->UnlockInfoPaneSpot(this);
    open();
    EXPECT_FALSE(info->IsReadyForOrientationChange());

    // Shown: it closes with a reopening pending; ready now, it waits in 1 for the new orientation.
    info->PrepareForOrientationChange();
    EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Closing);
    EXPECT_EQ(info->m_PendingState, cInfoPaneLayer::State_Requested);
    info->BeReadyForOrientationChangeNow();
    EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Requested);
    EXPECT_FALSE(info->GetMovie()->m_Shown);
    host->orientation = 1;
    open();
    EXPECT_EQ(info->GetMovie().get(), info->m_PortraitMovie.get());
    EXPECT_EQ(info->GetOrientation(), 1);
    host->orientation = 0;
}

TEST_F(InfoPaneTest, ThePositionsComeFromTheDummyNodesOrTheBoxModelsOwnSpaces) {
    createInfo(three());
    open();
    cGUIQOModelNode* box = cGUIQOMovieNode::AsModelNode(info->m_Nodes[cInfoPaneLayer::Node_PaneBox].m_Node);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(info->GetDummySpaceMain(), nullptr);
    EXPECT_EQ(info->GetDummySpaceMain(), box->FindSpaceByName(Qo::PureString("pos_main")));
    EXPECT_EQ(info->GetDummySpaceLeft(), box->FindSpaceByName(Qo::PureString("pos_left")));
    // The layers go while open: their claim on the spot goes with them, so the new ones open.
    dropInfoLayers();
    createInfo(three(), "Movie = ipf.cfg\n");
    open();
    box = cGUIQOMovieNode::AsModelNode(info->m_Nodes[cInfoPaneLayer::Node_PaneBox].m_Node);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(info->GetDummySpaceMain(), nullptr);
    EXPECT_EQ(info->GetDummySpaceLeft(), box->FindSpaceByName(Qo::PureString("dummy_list_left")));
    EXPECT_EQ(info->GetDummySpaceMain(), box->FindSpaceByName(Qo::PureString("dummy_list")));
    EXPECT_EQ(info->GetDummySpaceRight(), box->FindSpaceByName(Qo::PureString("dummy_list_right")));
}

TEST_F(InfoPaneTest, TheOnlineServicesReachTheLayersByName) {
    createInfo(three());
    cScreenServices& online = onlineScreenServices();
    online.ActivateInfoPane(Qo::PureString("GroupInfoPane"));
    EXPECT_EQ(group->GetState(), cInfoPaneLayer::State_Requested);
    online.DeactivateInfoPane(Qo::PureString("GroupInfoPane"));
    EXPECT_EQ(group->GetState(), cInfoPaneLayer::State_Idle);
    online.ActivateInfoPane(Qo::PureString("NoSuchLayer"));
    online.ActivateInfoPane(Qo::PureString("InfoPane"));
    for (int i = 0; i < 60 && info->GetState() != cInfoPaneLayer::State_Shown; ++i)
        frames(1);
    ASSERT_EQ(info->GetState(), cInfoPaneLayer::State_Shown);
    cKELAutoNavCandidates candidates;
    online.AddInfoPaneNavNodes(candidates);
    EXPECT_EQ(candidates.GetCount(), 2) << "the two arrows";
}

TEST_F(InfoPaneTest, RefusesWhatItCannotHold) {
    // No panes: never opens. A 33rd pane is refused.
    std::string many;
    for (int i = 0; i < 33; ++i)
        many += pane("P" + std::to_string(i), i % 3);
    createInfo(many, "Movie = ip.cfg\n", "");
    EXPECT_EQ(info->GetPaneCount(), 32);
    group->Activate(0);
    frames(2);
    EXPECT_EQ(group->GetState(), cInfoPaneLayer::State_Idle);
    group->SetOwner(nullptr);
    EXPECT_EQ(group->GetState(), cInfoPaneLayer::State_Idle);
    open();
    EXPECT_EQ(info->GetDial()->GetOptionNum(), 32);

    // No movie: it never opens either.
    dropInfoLayers();
    createInfo(three(), "");
    info->Activate(0);
    frames(2);
    EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Idle);
    EXPECT_EQ(info->GetDial(), nullptr);
}

} // namespace
