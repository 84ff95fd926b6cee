// The popup layer and its screens on the product's popup movies, headless at 320 x 240: channel-0
// boxes shown as screens, drawn only in the pass after the post effect, keys swallowed, Back,
// pre-emption on a second screen, the orientation handshake, the picture notice, the progress
// popup (goldens in both orientations over an empty frame) and the terms popups.

#include "MsgBoxFixture.h"
#include "kelgui/support/GUISoundDouble.h"
#include "kelgui/support/OSFeatureSpy.h"
#include "kelgui/support/PopupLayerFixture.h"

#include "App/Applet.h"
#include "App/DisplayManager.h"
#include "App/OSFeatures.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIEvents.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/Layers/PopupScreenLayer.h"
#include "KEL_GUI/MsgBox/GUIDefaultMsgBox.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/MenuScreen.h"
#include "KEL_GUI/Screens/PopupScreens.h"
#include "PlatformLib/Event.h"
#include "Qo/Model.h"

#include "gui/support/GoldenImage.h"
#include "gui/support/GuiData.h"
#include "gui/support/HeadlessGuiFixture.h"
#include "gui/support/PopupScreens.h"
#include "writers/GuiFontWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;
using msgboxtest::MsgBoxRig;
using PlatformLib::RCOReference;

// The popup-activated events, by screen name.
class PopupEventRecord {
public:
    // Names are kept in order of arrival with repeats, so a test can check both the sequence and
    // that a re-entry sent nothing.
    std::vector<std::string> names;
    // The delegate is bound to this object, so the record has to exist before the box is opened
    // and stay in place while it listens.
    PopupEventRecord() {
        m_Handler.Register(
            cVudavivPopupScreenActivatedEvent::s_ClassRTI.GetEvent(),
            Qo::Delegate<void(cObjectPtr)>::create<PopupEventRecord, &PopupEventRecord::On>(*this));
    }

private:
    // The downcast relies on the handler being registered for this one event class. The name is
    // copied by length, so it outlives the event.
    void On(cObjectPtr object) {
        auto* e = static_cast<cVudavivPopupScreenActivatedEvent*>(object.object);
        names.emplace_back(e->m_ScreenName.getText(), size_t(e->m_ScreenName.getLength()));
    }
    PlatformLib::EventHandler<void(cObjectPtr)> m_Handler;
};

struct RecordingPopupServices : cPopupServices {
    // Null stands for a picture that is not available, which is the case in these tests.
    cGUIQOTexture* texture = nullptr;
    std::vector<std::string> asked;
    // Each request is noted as picture and style joined by a slash, such as "pic/1", so one
    // comparison covers both arguments.
    cGUIQOTexture* GetTextureForNotification(const Qo::PureString& picture, int style) override {
        asked.push_back(std::string(picture.getText(), size_t(picture.getLength())) + "/" +
                        std::to_string(style));
        return texture;
    }
    // Only the privacy key gets an https link; any other key gets a plain http one. The terms test
    // uses the pair to see one link opened and the other refused.
    Qo::String GetCatalogueLink(const Qo::PureString& key) override {
        if (key == Qo::PureString("PrivacyPolicyLink"))
            return Qo::String(Qo::PureString("https://legal.example.com/privacy"));
        return Qo::String(Qo::PureString("http://legal.example.com/conduct"));
    }
};

struct EulaViewSpy : cMenuScreenServices {
    int views = 0;
    void OpenEulaView() override { ++views; }
};

// Two plain popups with Back and the terms popups on a small kit movie, beside the product's.
const char* const kKitLayer = R"(P = { Class = cGUIPopupScreenLayer
  Priority = 210
  LandscapeMovie = popup_background.cfg
  PortraitMovie = popup_background_p.cfg
  Plain = { Handler = { Class = cPopupScreenBase }
    Movie = popup_progress.cfg
    MovieP = popup_progress_p.cfg }
  First = { Handler = { Class = cPopupScreenBase
      BackEnabled = 1 }
    Movie = popup_progress.cfg
    MovieP = popup_progress_p.cfg }
  Second = { Handler = { Class = cPopupScreenBase
      BackEnabled = 1 }
    Movie = popup_inform.cfg
    MovieP = popup_inform_p.cfg }
  TermsStart = { Handler = cShowEULAStartPopupScreen
    Movie = terms_start.cfg
    MovieP = terms_start.cfg }
  Terms = { Handler = cShowEULAPopupScreen
    Movie = terms.cfg
    MovieP = terms.cfg }
}
)";

// Builds the text of one button node, indented to sit inside the Window group. The caption's alpha
// of 0.8 is the value the terms test later reads back from an enabled button.
std::string TermsButton(const char* name) {
    return std::string("    ") + name +
           R"( = { Class = cGUIQOModelNode
      File = popup_button.qom
      Area = { Class = cGUIQORectangleAreaNode
        Rectangle = FaceArea }
      Caption = { Class = cGUIQODynamicTextNode
        Rectangle = CaptionRect
        FontSize = 14
        Alpha = 0.8 }
      Anim = { Class = cGUIQOAnimNode
        File = popup_button.qoa } }
)";
}

class PopupScreens : public PopupLayerFixture {
protected:
    RecordingPopupServices services;

    void SetUp() override {
        PopupLayerFixture::SetUp();
        // The text stops with both Root and Window still open. The buttons are appended next, and
        // the two closing braces come last.
        std::string start =
            "Root = { Class = cGUIQOModelNode\n  File = popup_progress.qom\n  Window = { Class = "
            "cGUIQOGroupNode\n";
        // Copied before any button is added, so the two movies share the opening but not each
        // other's buttons.
        std::string terms = start;
        // There are just two buttons and no Exit node, which is why the start popup is expected to
        // have two components.
        start += TermsButton("Continue") + TermsButton("Info") + "  }\n}\n";
        terms += TermsButton("ButtonEULA") + TermsButton("ButtonCodeOfConduct") +
                 TermsButton("ButtonPrivacyPolicy") + TermsButton("Accept") + "  }\n}\n";
        write("terms_start.cfg", start);
        write("terms.cfg", terms);
        // Eight more plain screens for a stack deeper than a box keeps.
        std::string kit(kKitLayer);
        std::string deep;
        for (int i = 1; i <= 8; ++i)
            deep += "  N" + std::to_string(i) +
                    " = { Handler = { Class = cPopupScreenBase }\n    Movie = popup_progress.cfg\n"
                    "    MovieP = popup_progress_p.cfg }\n";
        // The last closing brace belongs to the layer itself, so inserting in front of it places
        // N1 to N8 among the layer's screens.
        kit.insert(kit.rfind('}'), deep);
        write("kit_layers.cfg", kit);
        addTexts({"DOWNLOADING=Downloading tables", "MBCANCEL=Cancel", "PUSH_TEXT=A new table",
                  "EULA_ENFORCE=Accept the terms", "GUI_BACK=Back"});
        // Tear-down withdraws these services before the base class takes the layer apart.
        SetPopupServices(&services);
    }
    void TearDown() override {
        SetPopupServices(nullptr);
        PopupLayerFixture::TearDown();
    }
};

TEST_F(PopupScreens, TheProgressPopupShowsAboveTheMessageBoxesInBothOrientations) {
    // Without an argument the layer has the product's own screens; the tests that pass false work
    // on the small kit's screens instead.
    build();
    EXPECT_GT(layer->GetPriority(), 200) << "above the channel-1 message boxes";
    EXPECT_NE(layer->FindScreenByName(Qo::PureString("TexturedInformScreen")), -1);
    RCOReference<cProgressWaitMBoxInstance> box(new cProgressWaitMBoxInstance(Qo::PureString("DOWNLOADING")));
    EXPECT_EQ(box->m_Priority, 100);
    // The progress and the cancel caption are set before the box is opened, so the screen has to
    // pick both up from the box when it comes in. The value 0.506 is 50.6 percent and shows as
    // 51%.
    box->UpdateProgress(0.506f);
    box->SetCancelable(Qo::PureString("MBCANCEL"), cProgressWaitMBoxInstance::Callback());
    // The counter is shared by the whole program, so the popup's effect is measured as one more
    // than before, not as a fixed value.
    const int cursor = gApplet.cursorCounter;
    open(box.Get());
    EXPECT_EQ(currentName(), "ProgressPopupScreen");
    EXPECT_EQ(gApplet.cursorCounter, cursor + 1);
    untilActive();
    EXPECT_EQ(textOf("Root.Window.Title"), "Downloading tables");
    EXPECT_EQ(textOf("Root.Window.ProgressText"), "51%");
    EXPECT_EQ(textOf("Root.Window.Cancel.Caption"), "Cancel");
    draw();
    ExpectImage("popup_progress_landscape");

    // Turned upright: the screen goes out, the layer waits, then comes back on the upright movies.
    layer->PrepareForOrientationChange();
    // The wait is limited to ten frames, so a handshake that never finishes fails the next check
    // instead of hanging the test.
    for (int i = 0; i < 10 && !layer->IsReadyForOrientationChange(); ++i)
        frame();
    ASSERT_TRUE(layer->IsReadyForOrientationChange());
    // The global orientation is changed before the layer is told, in the gap where the layer has
    // no screen up.
    GUI::gGUI.m_Orientation = 1;
    layer->ChangeOrientation(1);
    untilActive();
    // The text is on a different movie now, so it must have been filled in again from the box.
    EXPECT_EQ(textOf("Root.Window.ProgressText"), "51%");
    draw();
    ExpectImage("popup_progress_portrait");
}

TEST_F(PopupScreens, ProgressRoundsHalvesToEvenAndReachesOnlyAShowingScreen) {
    // The value 0.125 is exact in binary and gives 12.5 percent, a true half, which goes to the
    // even 12. The value 0.994 gives 99.4 and stays at 99%, so 100% is not shown early here.
    for (const auto& [progress, text] :
         {std::pair{0.506f, "51%"}, std::pair{0.994f, "99%"}, std::pair{0.125f, "12%"}, std::pair{0.0f, "0%"},
          std::pair{1.0f, "100%"}}) {
        Qo::Ucs2 out;
        cProgressWaitPopupScreen::FormatPercent(progress, out);
        EXPECT_EQ(msgboxtest::Utf8(out), text) << progress;
    }
    build();
    RCOReference<cProgressWaitMBoxInstance> box(new cProgressWaitMBoxInstance(Qo::PureString("DOWNLOADING")));
    // No screen is showing yet, so the value can only be stored in the box.
    box->UpdateProgress(0.3f);
    EXPECT_EQ(box->m_Screen, nullptr);
    open(box.Get());
    untilActive();
    auto* screen = handlerOf<cProgressWaitPopupScreen>("ProgressPopupScreen");
    EXPECT_EQ(box->m_Screen, screen);
    box->UpdateProgress(0.75f);
    // No frame runs between the update and this check, so the box has to write to its screen
    // directly.
    EXPECT_EQ(textOf("Root.Window.ProgressText"), "75%") << "at once on the showing screen";
    EXPECT_FALSE(screen->m_CancelButton->IsFlagSet(GUI::ComponentFlag_Active)) << "no caption, no button";

    // A caption set while shown adds the button at once; cancel calls back, then answers 0.
    struct Cancel {
        // Keeps the boxes it was called with, which shows both how often the callback ran and for
        // which box.
        std::vector<cGUIMsgBoxInstance*> calls;
        void On(cGUIMsgBoxInstance* box) { calls.push_back(box); }
    } cancel;
    box->SetCancelable(Qo::PureString("MBCANCEL"),
                       cProgressWaitMBoxInstance::Callback::create<Cancel, &Cancel::On>(cancel));
    EXPECT_TRUE(screen->m_CancelButton->IsFlagSet(GUI::ComponentFlag_Active));
    EXPECT_EQ(textOf("Root.Window.Cancel.Caption"), "Cancel");
    // The press goes straight to the handler, without a touch or a button animation, so its
    // results can be checked on the next lines.
    screen->OnComponentEvent(KELGUI::ComponentEvent_Pressed, cProgressWaitPopupScreen::CancelId);
    EXPECT_EQ(cancel.calls, std::vector<cGUIMsgBoxInstance*>{box.Get()});
    EXPECT_EQ(box->m_Result, 0);
    untilGone();
    // The link must be cut when the screen goes, because the box is still referenced here and is
    // updated once more below.
    EXPECT_EQ(box->m_Screen, nullptr) << "the screen forgot the box";
    box->UpdateProgress(0.9f); // nothing shows it any more
    EXPECT_FALSE(box->m_Open);
    EXPECT_EQ(box->m_Result, 0);
}

TEST_F(PopupScreens, APopupSwallowsKeysAndButtonsAndTouchesGoThroughTheLayersCamera) {
    build();
    // The style passed is 7, which the box replaces with 1 on construction. The picture request
    // further down therefore reads "pic/1".
    RCOReference<cTexturedInformMsgBoxInstance> box(
        new cTexturedInformMsgBoxInstance(Qo::PureString("pic"), 7, Qo::PureString("PUSH_TEXT")));
    EXPECT_EQ(box->m_Style, 1) << "a style outside 1..3";
    EXPECT_EQ(box->m_ActivationFlags, 128);
    open(box.Get());
    // The count is asserted before the key is sent, since the swallowed key would prove nothing if
    // the popup had not joined.
    ASSERT_EQ(keys.m_Handlers.count, 1) << "joined the root key dispatcher";
    GUI::sButtonEventData key;
    key.button = 5;
    EXPECT_TRUE(keys.OnKeyEvent(key)) << "every key swallowed";
    EXPECT_TRUE(pad(GUI::Button_Face3)) << "every button consumed";
    untilActive();
    EXPECT_EQ(services.asked, std::vector<std::string>{"pic/1"});
    EXPECT_EQ(textOf("Root.Panel.Text"), "A new table");
    // Offline there is no picture: the icon keeps its movie's texture.
    auto* inform = handlerOf<cTexturedInformScreen>("TexturedInformScreen");
    ASSERT_NE(inform->m_Icon.AsPlane(), nullptr);
    EXPECT_EQ(inform->m_Icon.AsPlane()->m_CustomTexture, nullptr);

    draw();
    // The frame after this tap gives a wrong close time to show before the result is checked.
    tap(140, 100); // inside the panel (off its diagonal, where the halves meet)
    frame();
    EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::kResultNone);
    EXPECT_EQ(currentName(), "TexturedInformScreen");
    // A tap beside the panel answers 0 at once, while the screen still needs some frames to leave.
    tap(5, 5); // outside
    EXPECT_EQ(box->m_Result, 0);
    untilGone();
    EXPECT_FALSE(box->m_Open);
    EXPECT_EQ(box->m_Result, 0);
    // A popup that stayed joined would go on swallowing keys meant for the screens below.
    EXPECT_EQ(keys.m_Handlers.count, 0) << "the keys are free again";
    EXPECT_EQ(layer->GetState(), cGUIPopupScreenLayer::State_Idle);
}

TEST_F(PopupScreens, BackClosesOrGoesBackOnlyWhereEnabled) {
    build(false);
    // Each case opens one screen, adds Second on top when asked, and presses Back. The name
    // "(none)" means that the box is expected to close; otherwise the named screen must be showing
    // and the box must still have no result.
    struct Case {
        const char* what;
        const char* screen;
        bool second;
        std::string after;
        int result;
        std::vector<int> sounds;
    };
    const Case cases[] = {
        {"without BackEnabled nothing", "Plain", false, "Plain", cGUIMsgBoxInstance::kResultNone, {}},
        {"one screen closes",
         "First",
         false,
         "(none)",
         cGUIMsgBoxInstance::kResultClosed,
         {KELGUI::SFX_Failed}},
        {"two screens go back one",
         "First",
         true,
         "First",
         cGUIMsgBoxInstance::kResultNone,
         {KELGUI::SFX_Failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder is shared by the cases, so the sounds of the previous one are dropped
        // first.
        sounds.plays.clear();
        RCOReference<cGUIPopupScreenMBoxInstance> box(
            new cGUIPopupScreenMBoxInstance(Qo::PureString(c.screen), 3));
        open(box.Get());
        untilActive();
        if (c.second) {
            layer->NavForward(Qo::PureString("Second"), 4, 0);
            untilActive();
        }
        // The press counts as consumed in all three cases, even on the screen where Back does
        // nothing.
        EXPECT_TRUE(pad(KELGUI::PadCode_SystemBack));
        EXPECT_EQ(sounds.plays, c.sounds);
        if (c.after == "(none)") {
            untilGone();
            EXPECT_EQ(box->m_Result, c.result);
            EXPECT_FALSE(box->m_Open);
            continue;
        }
        // These frames let a change of screen get under way before the name is read, including an
        // unwanted one in the case where nothing should happen.
        frame(5);
        untilActive();
        EXPECT_EQ(currentName(), c.after);
        EXPECT_EQ(box->m_Result, c.result);
        // The box is still open in these cases and is closed here, so that the next case begins
        // with an empty layer.
        cGUIMsgBoxHandler::Get()->CloseMsgBox(box.Get());
        untilGone();
    }
}

TEST_F(PopupScreens, APreemptedPopupComesBackOnItsSecondScreenWithItsFlags) {
    build(false);
    // Created before the first box opens, because an activation that happens earlier would be
    // missed.
    PopupEventRecord events;
    RCOReference<cGUIPopupScreenMBoxInstance> first(
        new cGUIPopupScreenMBoxInstance(Qo::PureString("First"), 3));
    // A lower number is more urgent: the box with priority 1 opened below pushes out this one with
    // 5.
    first->m_Priority = 5;
    open(first.Get());
    untilActive();
    layer->NavForward(Qo::PureString("Second"), 9, 0);
    untilActive();
    RCOReference<cGUIPopupScreenMBoxInstance> urgent(
        new cGUIPopupScreenMBoxInstance(Qo::PureString("Plain"), 1));
    urgent->m_Priority = 1;
    open(urgent.Get());
    // The pre-emption is marked during the open itself, before any frame runs. Both First and
    // Second are saved at that moment, hence the count of 2.
    EXPECT_EQ(first->m_Result, cGUIMsgBoxInstance::kResultPreempted);
    EXPECT_EQ(first->m_SavedScreenCount, 2);
    // The old screen has to go out before the urgent one comes in, so the name is polled for at
    // most ten frames.
    for (int i = 0; i < 10 && currentName() != "Plain"; ++i)
        frame();
    untilActive();
    EXPECT_EQ(currentName(), "Plain");
    // The answer belongs to the urgent box alone; the waiting box comes back once this one is
    // gone.
    handlerOf<cPopupScreenBase>("Plain")->Close(2);
    EXPECT_EQ(urgent->m_Result, 2);
    for (int i = 0; i < 10 && currentName() != "Second"; ++i)
        frame();
    untilActive();
    EXPECT_EQ(currentName(), "Second");
    // The 9 was given when Second was navigated to, and it has to be saved together with the
    // screen to be there again.
    EXPECT_EQ(handlerOf<cPopupScreenBase>("Second")->GetActivationFlags(), 9) << "its own flags";
    EXPECT_TRUE(first->m_Open);
    // This also shows that the stack was restored and not just its top: Back finds First
    // underneath.
    EXPECT_TRUE(pad(KELGUI::PadCode_SystemBack));
    for (int i = 0; i < 10 && currentName() != "First"; ++i)
        frame();
    untilActive();
    EXPECT_EQ(currentName(), "First");
    // Coming back counts as an activation too, so Second and First each appear twice, while Plain
    // appears once.
    EXPECT_EQ(events.names, (std::vector<std::string>{"First", "Second", "Plain", "Second", "First"}));
    cGUIMsgBoxHandler::Get()->CloseMsgBox(first.Get());
    untilGone();

    // A late click after the box is gone is logged and changes nothing.
    handlerOf<cPopupScreenBase>("First")->Close(4);
    // The result stays at the closed value and does not become 4, because the handler no longer
    // has an open box to answer.
    EXPECT_EQ(first->m_Result, cGUIMsgBoxInstance::kResultClosed);
}

TEST_F(PopupScreens, APreemptedStackDeeperThanEightKeepsItsTopEight) {
    build(false);
    RCOReference<cGUIPopupScreenMBoxInstance> deep(
        new cGUIPopupScreenMBoxInstance(Qo::PureString("First"), 3));
    deep->m_Priority = 5;
    open(deep.Get());
    untilActive();
    for (int i = 1; i <= 8; ++i) {
        // The temporary string lives until the whole call is finished, so the name remains valid
        // while the layer looks it up.
        layer->NavForward(Qo::PureString(("N" + std::to_string(i)).c_str()), 0, 0);
        untilActive();
    }
    // First and the eight numbered screens make nine, one more than a box can save.
    ASSERT_EQ(layer->m_Stack.getCount(), 9);
    RCOReference<cGUIPopupScreenMBoxInstance> urgent(
        new cGUIPopupScreenMBoxInstance(Qo::PureString("Plain"), 1));
    urgent->m_Priority = 1;
    open(urgent.Get());
    ASSERT_EQ(deep->m_SavedScreenCount, 8);
    // The saved screens run from bottom to top. With First dropped, slot 0 holds N1 and slot 7
    // holds N8, so the screen the user was looking at is kept.
    EXPECT_EQ(deep->m_SavedScreens[0], layer->GetScreenByName(Qo::PureString("N1")))
        << "the bottom one is cut";
    EXPECT_EQ(deep->m_SavedScreens[7], layer->GetScreenByName(Qo::PureString("N8")));
    for (int i = 0; i < 10 && currentName() != "Plain"; ++i)
        frame();
    handlerOf<cPopupScreenBase>("Plain")->Close(0);
    for (int i = 0; i < 10 && currentName() != "N8"; ++i)
        frame();
    untilActive();
    EXPECT_EQ(currentName(), "N8");
    // First was cut when the stack was saved, so it does not return: the restored stack has eight
    // screens, not nine.
    EXPECT_EQ(layer->m_Stack.getCount(), 8);
    cGUIMsgBoxHandler::Get()->CloseMsgBox(deep.Get());
    untilGone();
}

TEST_F(PopupScreens, TheOrientationHandshakeBringsTheSameScreenBackWithoutASecondEvent) {
    build(false);
    PopupEventRecord events;
    // Opened while the device turns: ready for the change at once.
    GUI::gGUI.m_OrientationChanging = true;
    // The orientation is already the new one while the change is still marked as running, so the
    // layer holds the screen back instead of bringing it in.
    GUI::gGUI.m_Orientation = 1;
    RCOReference<cGUIPopupScreenMBoxInstance> box(
        new cGUIPopupScreenMBoxInstance(Qo::PureString("First"), 3));
    open(box.Get());
    EXPECT_EQ(layer->GetState(), cGUIPopupScreenLayer::State_ReadyForOrientation);
    // The mark is cleared before the layer is told, so that the layer can now bring the screen in.
    GUI::gGUI.m_OrientationChanging = false;
    layer->ChangeOrientation(1);
    untilActive();
    // The held-back opening and the real one together must send a single event.
    EXPECT_EQ(events.names, std::vector<std::string>{"First"});

    // Turned back while the screen still comes in: 2, 3, 4, then 1 again.
    cGUIMsgBoxHandler::Get()->CloseMsgBox(box.Get());
    untilGone();
    // Back to landscape, so that the second half has a turn left to make.
    GUI::gGUI.m_Orientation = 0;
    layer->ChangeOrientation(0);
    RCOReference<cGUIPopupScreenMBoxInstance> again(
        new cGUIPopupScreenMBoxInstance(Qo::PureString("First"), 3));
    open(again.Get());
    // Two frames are enough to start the screen but not to finish it, which the assertion below
    // confirms.
    frame(2);
    ASSERT_EQ(current()->GetState(), GUI::cGUIScreen::State_Activating);
    layer->PrepareForOrientationChange();
    // Starts with the state right after the request and adds a state only when it differs from the
    // last one. How many frames each state lasts therefore does not matter, just the order.
    std::vector<int> states{layer->GetState()};
    for (int i = 0; i < 20 && !layer->IsReadyForOrientationChange(); ++i) {
        frame();
        if (states.back() != layer->GetState())
            states.push_back(layer->GetState());
    }
    EXPECT_EQ(states, (std::vector<int>{2, 3, 4}));
    // The layer has already put the re-entry flags in place while it waits, and the screen
    // receives them as 255 after the turn.
    EXPECT_EQ(layer->GetActivationFlags(), unsigned(cGUIPopupScreenLayer::ReactivationFlags));
    GUI::gGUI.m_Orientation = 1;
    layer->ChangeOrientation(1);
    // The layer is active as soon as it is told of the change, while its screen may still need
    // frames to come in.
    EXPECT_EQ(layer->GetState(), cGUIPopupScreenLayer::State_Active);
    EXPECT_EQ(handlerOf<cPopupScreenBase>("First")->GetActivationFlags(), 255);
    untilActive();
    // There were two boxes and so two events. The return after the turn is the same showing of the
    // second box and adds none.
    EXPECT_EQ(events.names, (std::vector<std::string>{"First", "First"})) << "none for the re-entry";
    ASSERT_EQ(keys.m_Handlers.count, 1) << "keys are still swallowed after the turn";
    GUI::sButtonEventData key;
    key.button = 5;
    EXPECT_TRUE(keys.OnKeyEvent(key));
    cGUIMsgBoxHandler::Get()->CloseMsgBox(again.Get());
    untilGone();
}

TEST_F(PopupScreens, TheTermsPopupsAnswerTheirButtonsAndTheTermsMustBeAccepted) {
    build(false);
    OSFeatureSpy os;
    // Both links are on this host, so the host cannot be the reason for the http one being
    // refused.
    os.AddAllowedHost(Qo::PureString("legal.example.com"));
    SetOSFeatures(&os);
    EulaViewSpy views;
    SetMenuScreenServices(&views);

    EXPECT_EQ(layer->GetScreenByName(Qo::PureString("TermsStart"))->m_ComponentGroup.GetComponentCount(), 2)
        << "no Exit node, no Exit button";
    // The two button ids, 0 and 1, are also the answers the box must get. A new box is needed for
    // each, because a press ends it.
    for (int id = 0; id < 2; ++id) {
        RCOReference<cShowEULAStartMBoxInstance> box(
            new cShowEULAStartMBoxInstance(Qo::PureString("TermsStart"), 0));
        open(box.Get());
        untilActive();
        handlerOf<cShowEULAStartPopupScreen>("TermsStart")
            ->OnComponentEvent(KELGUI::ComponentEvent_Pressed, id);
        EXPECT_EQ(box->m_Result, id);
        untilGone();
    }

    RCOReference<cShowEULAMBoxInstance> box(new cShowEULAMBoxInstance(Qo::PureString("Terms"), 0));
    open(box.Get());
    untilActive();
    auto* terms = handlerOf<cShowEULAPopupScreen>("Terms");
    // The privacy and conduct buttons go to the system's link opener. The third asks the menu
    // services for a view instead, so it is missing from the opened list and is counted
    // separately.
    terms->OnComponentEvent(KELGUI::ComponentEvent_Pressed, cShowEULAPopupScreen::PrivacyPolicyId);
    terms->OnComponentEvent(KELGUI::ComponentEvent_Pressed, cShowEULAPopupScreen::CodeOfConductId);
    terms->OnComponentEvent(KELGUI::ComponentEvent_Pressed, cShowEULAPopupScreen::EULAId);
    EXPECT_EQ(os.opened, (std::vector<std::string>{"open https://legal.example.com/privacy",
                                                   "refused http://legal.example.com/conduct"}));
    EXPECT_EQ(views.views, 1);
    EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::kResultNone) << "the popup stays";

    // Back: the notice box on channel 1, the popup still open.
    EXPECT_TRUE(pad(KELGUI::PadCode_SystemBack));
    frame();
    // The popup is on channel 0 and the notice on channel 1, so the notice can appear without
    // pre-empting the popup.
    cGUIMsgBoxInstance* notice = cGUIMsgBoxHandler::Get()->GetChannel(1)->GetShownBox();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(msgboxtest::Utf8(notice->m_Text), "Accept the terms");
    auto* defaultBox = static_cast<cGUIDefaultMsgBoxInstance*>(notice);
    // Asserted, not just expected, because the first button is read right after it.
    ASSERT_EQ(defaultBox->m_ButtonCount, 1);
    // The caption is still the text key at this point, whereas the notice's own text has already
    // been looked up.
    EXPECT_EQ(std::string(defaultBox->m_Buttons[0].caption.getText(),
                          size_t(defaultBox->m_Buttons[0].caption.getLength())),
              "GUI_BACK");
    frame();
    EXPECT_EQ(currentName(), "Terms");

    // A disabled terms button dims its caption.
    cEULAPopupScreenButton* accept = nullptr;
    // The group may hold other kinds of component, so each one is tested for the terms button type
    // before its id is compared.
    for (int i = 0; i < current()->m_ComponentGroup.GetComponentCount(); ++i)
        if (auto* b = dynamic_cast<cEULAPopupScreenButton*>(
                current()->m_ComponentGroup.GetComponentByIndex(i, nullptr));
            b != nullptr && b->GetID() == cShowEULAPopupScreen::AcceptId)
            accept = b;
    ASSERT_NE(accept, nullptr);
    // This is the alpha given to the caption in the kit movie, read before anything has dimmed it.
    EXPECT_FLOAT_EQ(accept->CaptionAlpha(), 0.8f);
    accept->Disable();
    EXPECT_FLOAT_EQ(accept->CaptionAlpha(), cEULAPopupScreenButton::kDisabledAlpha);
    // The button is enabled again so that the Accept press below acts on the popup in its normal
    // state.
    accept->Enable();

    terms->OnComponentEvent(KELGUI::ComponentEvent_Pressed, cShowEULAPopupScreen::AcceptId);
    // Accept is the one button pressed here that ends this popup; the three links and Back all
    // left it open.
    EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::kResultClosed) << "accepted";
    untilGone();
    // Both objects are local to this test, so the global pointers to them must be cleared before
    // they are destroyed.
    SetMenuScreenServices(nullptr);
    SetOSFeatures(nullptr);
}

} // namespace
