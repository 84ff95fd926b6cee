// The bundle page's carousel on a kit movie: three bundles, five icon slots ("Root.Bundle01" …)
// placed on the anchor spaces "dummy_bundle_icon01" …, the reference announced once with the
// navigation sound, icon presses while another scroll runs, and the icons' clip times.

#include "Catalogue/BundleSwitchComponent.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/GUICodes.h"
#include "Qo/Model.h"

#include "BundleKit.h"
#include "kelgui/support/WidgetRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace onlinetest {
namespace {

using namespace qotest;

constexpr int kSlots = 5;

// Builds a small page on disk in SetUp and leaves the component to start(), so that a test can
// choose the bundle it opens on.
class BundleSwitch : public WidgetRig {
protected:
    Qo::DynamicArray<Qo::SharedPointer<cBundleDefinition>> bundles;
    cBundleSwitchComponent* sw = nullptr; // owned by the screen's group

    void SetUp() override {
        WidgetRig::SetUp();
        for (const auto& [name, bytes] : bundleIconFiles())
            write(name, bytes);
        GuiModelDescription page;
        // The five anchors stand one unit apart at x = -2 to 2 (n - 3), with slot 3 in the centre.
        // Tests that compute clip times rely on this unit spacing.
        page.root.children = {guiRectangle("SwitchRect", 3.0f, 1.0f).at(0, 0, -5)};
        for (int n = 1; n <= kSlots; ++n)
            page.root.children.push_back(
                guiDummy("dummy_bundle_icon0" + std::to_string(n)).at(float(n - 3), 0, -5));
        page.materials = {movieMaterial("M")};
        write("bundles.qom", buildGuiModel(page));
        write("bundles.qoa", buildGuiAnimation({{"left", 0, 30}, {"right", 30, 60}}, 60));
        const std::string text = "Class = cGUIQODynamicTextNode\n FontSize = 16\n Rectangle = ";
        std::string cfg = "Root = { Class = cGUIQOModelNode\n File = bundles.qom\n"
                          "  Bundles = { Class = cGUIQOGroupNode\n"
                          "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = SwitchRect }\n"
                          "    Anim = { Class = cGUIQOAnimNode\n File = bundles.qoa } }\n";
        // Every slot gets its own instance of the same icon movie under the names Bundle01 to
        // Bundle05, so one icon's clip or text can change without touching its neighbours.
        for (int n = 1; n <= kSlots; ++n)
            cfg += "  Bundle0" + std::to_string(n) +
                   " = { Class = cGUIQOModelNode\n File = bundle_icon.qom\n"
                   "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect }\n"
                   "    Anim = { Class = cGUIQOAnimNode\n File = bundle_icon.qoa }\n"
                   "    Icon = { Class = cGUIQOPlaneNode\n Plane = IconPlane }\n"
                   "    NameBG = { Class = cGUIQOPlaneNode\n Plane = NameBGPlane }\n"
                   "    Name = { " +
                   text +
                   "NameRect }\n"
                   "    Percent = { " +
                   text + "PercentRect } }\n";
        cfg += "}\n";
        write("bundles.cfg", cfg);
        build({{"S", "bundles.cfg"}});
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            Qo::SharedPointer<cBundleDefinition> bundle(new cBundleDefinition);
            bundle->m_Name = Qo::String(Qo::PureString(name));
            bundles.add(bundle);
        }
    }

    // Runs the component's start-up in order: build and initialise it, connect it to the screen's
    // touch handler, then give it the bundles. initial is an index into bundles, not into the
    // padded option list.
    cBundleSwitchComponent* start(int initial) {
        GUI::cGUIScreen* s = screen("S");
        sw = new cBundleSwitchComponent(&s->m_ComponentGroup, s->m_Movie, Qo::PureString("Root.Bundles"), 2);
        sw->PostInitialize();
        sw->AddTo(&s->m_TouchHandler);
        sw->Start(bundles, initial);
        return sw;
    }
    // Builds the string from pointer and length, and answers "none" when there is no reference
    // bundle, so a failed comparison prints something readable.
    std::string reference() const {
        auto bundle = sw->GetReferenceBundle();
        return bundle ? std::string(bundle->m_Name.getText(), bundle->m_Name.getLength()) : "none";
    }
    // Steps at 60 frames a second until the dial is idle. The cap of 600 steps, ten seconds of
    // dial time, makes a scroll that never ends fail the following checks instead of hanging the
    // run.
    void settle() {
        for (int i = 0; i < 600 && sw->m_State != cDialSwitchBaseComponent::State_Idle; ++i)
            sw->Update(1.0f / 60.0f);
    }
    static float clipTime(const cBundleIcon& icon) { return KELWidgets::AnimOf(icon.m_Anim)->GetTime(); }
};

TEST_F(BundleSwitch, IconsFillTheWindowAroundTheReferenceOnTheirAnchorSpaces) {
    start(1);
    ASSERT_EQ(sw->m_Icons.count, kSlots);
    EXPECT_EQ(sw->m_Icons[0]->m_Id, 65);
    EXPECT_EQ(sw->m_Icons[4]->m_Id, 69);
    ASSERT_EQ(sw->m_Spaces.count, kSlots);
    // The fillers let the first and last bundle reach the centre: of the 7 options, 0 and 1 are
    // fillers, 2 to 4 the bundles, and 5 and 6 fillers again.
    EXPECT_EQ(sw->m_Options.count, 2 + 3 + 2) << "half the icon count of fillers a side";
    EXPECT_EQ(reference(), "Beta");
    EXPECT_TRUE(events().empty()) << "the start is not a change";
    EXPECT_TRUE(sounds.plays.empty());
    // Window: options 1..5 hold fillers 1 and 5 (no icon) and the three bundles at slots 1..3.
    std::vector<std::string> names(kSlots, "-");
    for (cBundleIcon* icon : sw->m_Icons) {
        // Icons standing for a filler are not in use; their slots keep the "-" that names was
        // filled with.
        if (!icon->m_InUse)
            continue;
        auto* model = cGUIQOMovieNode::AsModelNode(icon->m_Node.m_Node);
        // Turns an option index into a window slot. With Beta as reference at option 3 the window
        // begins at option 1, so Alpha, option 2, lands in slot 1.
        const int slot = icon->m_OptionIndex - (sw->m_Reference - 2);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->m_PosSpace, sw->m_Spaces[slot]);
        EXPECT_TRUE(icon->m_NameBG.IsVisible());
        names[slot] = utf8(KELWidgets::TextNodeOf(icon->m_Name)->m_TextObject->m_Content.GetText());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"-", "Alpha", "Beta", "Gamma", "-"}));
}

TEST_F(BundleSwitch, ANewReferenceIsAnnouncedOnceWithTheSelectionSound) {
    start(0);
    // Reading the events also empties the record, so this drops whatever the start left behind
    // before the scroll is measured.
    events();
    // Going from Alpha to Gamma passes Beta, so the reference changes twice and each change brings
    // one event and one sound.
    ASSERT_TRUE(sw->SwitchTo(bundles[2].get()));
    settle();
    EXPECT_EQ(reference(), "Gamma");
    EXPECT_EQ(events(), (std::vector<std::string>{"4,2", "4,2"})) << "Beta, then Gamma";
    EXPECT_EQ(sounds.plays, (std::vector<int>{KELGUI::SFX_Navigation, KELGUI::SFX_Navigation}));
    // Past the last bundle the reference stays clamped to it: nothing new.
    sw->m_Position = sw->m_MaxPosition;
    // The position was written directly, so the handler has to be called by hand to make the
    // component work out its reference again.
    sw->OnDialPositionChanged();
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(sounds.plays.size(), 2u);
}

TEST_F(BundleSwitch, AnIconPressWhileScrollingToAnotherBundleIsIgnored) {
    start(0);
    ASSERT_TRUE(sw->SwitchTo(bundles[2].get()));
    // One frame puts the scroll under way; the two calls after it are judged against a dial that
    // is no longer idle.
    sw->Update(1.0f / 60.0f);
    EXPECT_FALSE(sw->SwitchTo(bundles[1].get()));
    EXPECT_TRUE(sw->SwitchTo(bundles[2].get())) << "the same target goes on";
    settle();
    EXPECT_EQ(reference(), "Gamma");
    // The bundle refused in mid-scroll is accepted now, which shows that the refusal depended on
    // the running scroll and not on the bundle.
    EXPECT_TRUE(sw->SwitchTo(bundles[1].get())) << "idle again";
    settle();
    EXPECT_EQ(reference(), "Beta");
}

TEST_F(BundleSwitch, AnIconsClipFollowsItsDistanceFromThePosition) {
    // The time grows with the distance on either side and reaches the clip's full length at half a
    // width: 0.25 of width 1 gives 0.5, and 0.5 or more gives 1. A width of zero gives the full
    // length as well.
    struct Case {
        float distance, width, time;
    } cases[] = {{0.0f, 1.0f, 0.0f}, {0.25f, 1.0f, 0.5f}, {-0.25f, 1.0f, 0.5f},
                 {0.5f, 1.0f, 1.0f}, {3.0f, 1.0f, 1.0f},  {0.1f, 0.0f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(BundleIconClipTime(1.0f, c.distance, c.width), c.time)
            << c.distance << " " << c.width;
    start(1);
    // Moving by 0.125 puts the middle icon at 2 * 0.125 = 0.25 of its clip. The neighbours are now
    // 0.875 and 1.125 away, both beyond half a width, so their clips stand at the end.
    sw->m_Position += 0.125f; // an option is one unit wide; the clip one second long
    sw->OnDialPositionChanged();
    cBundleIcon* middle = sw->GetReferenceIcon();
    ASSERT_NE(middle, nullptr);
    EXPECT_FLOAT_EQ(clipTime(*middle), 0.25f);
    for (cBundleIcon* icon : sw->m_Icons)
        if (icon->m_InUse && icon != middle)
            EXPECT_FLOAT_EQ(clipTime(*icon), 1.0f);
}

} // namespace
} // namespace onlinetest
