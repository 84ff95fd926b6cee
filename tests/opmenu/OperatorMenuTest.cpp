// The operator menu on the demo table: the tree its logic builds, the actions read from the
// scripted controller, sounds, idle ticks and blinking, focus moves, messages, questions,
// opening and closing, and the pages it draws.

#include "opmenu/OpMenuFixture.h"

#include "App/UserProfile.h"
#include "DotMatrix/dotmatrix_movie.h"
#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"

namespace omtest {
namespace {

// Narrows each 16-bit unit to a char, which fits the plain ASCII tags compared here; a unit above
// 127 would lose its value.
std::string Ascii(const Qo::PureUcs2& text) {
    std::string out;
    for (int i = 0; i < text.getLength(); ++i)
        out += char(text.getUnits()[i]);
    return out;
}

// Records what the menu asks of it while it holds the focus.
class IdleRecorder : public GUIElement {
    // The class must be a registered target, not just a C++ type, because the idle test creates it
    // through the table by its name.
    GL_DECLARE_TARGET(IdleRecorder)
public:
    void Idle() override {
        // Keeps the tick count of the first call only, with -1 meaning not called yet, so later
        // calls raise idles without moving the recorded start.
        if (firstIdleTick < 0)
            firstIdleTick = GetMenu()->idleTicks;
        ++idles;
    }
    // One pair per drawn frame. Two frames can share a tick count, so the same first value may
    // occur more than once.
    void Render(GUIDisplay& display) override { blink.push_back({display.menu->idleTicks, display.blinkOn}); }
    int idles = 0;
    int firstIdleTick = -1;
    std::vector<std::pair<int, bool>> blink;
};

GL_IMPLEMENT_TARGET(IdleRecorder)

void IdleRecorder::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The description starts from that of GUIElement and adds the name and the creator; it has to
    // be filled before RegisterTarget is given its address.
    desc.SetupFrom(*GUIElement::GetDescStatic(), registered, "IdleRecorder", &IdleRecorder::Create, false);
    GLTarget::RegisterTarget(&desc);
}

const GLTypeRegistrar opMenuRecorderClasses[] = {GL_TYPE_REGISTRAR(IdleRecorder)};
GL_REGISTER_TYPES(opMenuRecorderClasses);

// Three plain entries under a menu with "default" 5, a one-item folder, an empty folder and
// an item that nothing parents, all after the demo's children.
void ExtraChildren(qotest::DemoLogic& logic) {
    logic.object("om_three", "GUIMenu").text("om_three", "tag", "C").number("om_three", "default", "5");
    logic.object("om_three_rep", "ReplicatorFocus");
    logic.connect("om_three", "Childs", "om_three_rep", "input");
    // The replicator's outputs count from 1 and the keys from 0, so om_three_0 hangs on Signal1
    // and om_three_2 on Signal3.
    for (int i = 0; i < 3; ++i) {
        const std::string key = "om_three_" + std::to_string(i);
        logic.object(key, "GUIEntry");
        logic.connect("om_three_rep", "Signal" + std::to_string(i + 1), key, "parent");
    }
    logic.object("om_one", "GUIItemFolder");
    logic.object("om_one_item", "GUIFolderElement");
    logic.connect("om_one", "Childs", "om_one_item", "parent");
    logic.object("om_none", "GUIItemFolder");
    logic.object("om_lonely", "GUIFolderElement");
    // The demo already gives om_main five children, at 0 to 4. These higher outputs fire after
    // theirs, so om_three, om_one and om_none become children 5, 6 and 7, the values the test
    // writes to act.
    logic.connect("om_main_rep", "Signal7", "om_three", "parent");
    logic.connect("om_main_rep", "Signal8", "om_one", "parent");
    logic.connect("om_main_rep", "Signal9", "om_none", "parent");
}

// Returns the ids in child order, so one comparison checks both which children there are and how
// they are ordered.
std::vector<std::string> Keys(const Qo::DynamicArray<GUIElement*>& children) {
    std::vector<std::string> out;
    for (GUIElement* child : children)
        out.push_back(std::string(child->id.GetText(), size_t(child->id.GetLength())));
    return out;
}

// ---- the tree ----------------------------------------------------------------------------------

TEST_F(OpMenuTest, TheReplicatorsBuildTheTreeInOutputOrderAndTheGateLetsNothingThrough) {
    // Start only loads the table and leaves the menu closed, which is why no element has the focus
    // at the end.
    Start();
    OperatorMenu& menu = Menu();
    EXPECT_EQ(Keys(menu.children), std::vector<std::string>{"om_main"});
    auto* main = Find<GUIMenu>("om_main");
    EXPECT_EQ(Keys(main->children),
              (std::vector<std::string>{"om_entry", "om_sub", "om_folder", "om_msg", "om_question"}))
        << "made after the menu, initialised before it fired Childs";
    EXPECT_EQ(main->parent, &menu);
    auto* folder = Find<GUIItemFolder>("om_folder");
    ASSERT_EQ(folder->children.count, 12);
    EXPECT_EQ(folder->children[11], Node("om_item_11"));
    EXPECT_EQ(Find<GUIElement>("om_item_0")->parent, folder);
    EXPECT_EQ(Find<GUIElement>("om_hidden")->parent, nullptr) << "behind the gate";
    EXPECT_EQ(Find<GUIMenu>("om_sub")->children.count, 0);
    EXPECT_EQ(Menu().focus, nullptr) << "closed";
}

TEST_F(OpMenuTest, TagsNumberTheParentsSelection) {
    Start();
    auto* main = Find<GUIMenu>("om_main");
    EXPECT_EQ(Ascii(main->GetTag()), "A");
    EXPECT_EQ(Ascii(Find<GUIEntry>("om_entry")->GetTag()), "  00") << "an entry leaves the parent's tag out";
    // No child 11 exists, and om_msg itself is child 3. The tag follows the parent's act as it
    // stands, printed with two digits after two spaces, and is not checked against the number of
    // children.
    main->act = 11;
    EXPECT_EQ(Ascii(Find<GUIMessage>("om_msg")->GetTag()), "A  11");
    EXPECT_EQ(Ascii(Find<GUIEntry>("om_hidden")->GetTag()), "") << "no parent, no tag";
}

// ---- actions ------------------------------------------------------------------------------------

TEST_F(OpMenuTest, OpeningFocusesTheFirstChildInMode1AtTheLargeCentredSize) {
    Open();
    EXPECT_EQ(Focused(), Node("om_main"));
    EXPECT_EQ(Menu().activeTable, table.get());
    EXPECT_EQ(table->GetPlayTable()->operatorMenuMode, 1);
    EXPECT_EQ(table->GetPlayTable()->operatorMenuDmdSize, 3);
    EXPECT_EQ(table->GetPlayTable()->operatorMenuDmdPosition, -1);
    EXPECT_TRUE(table->IsOperatorMenuMode());
    EXPECT_FALSE(table->IsActive());
}

TEST_F(OpMenuTest, AHeldStickStepsOnceAndTheThresholdItselfIsNoStep) {
    Open();
    auto* main = Find<GUIMenu>("om_main");
    // The first argument holds the button bits and the second the stick, so this frame pushes Left
    // with no button down. From child 0 the selection wraps to 4.
    Frame(0, -1.0f);
    EXPECT_EQ(main->act, 4) << "Left on the first child selects the last";
    Frame(0, -1.0f);
    Frame(0, -1.0f);
    EXPECT_EQ(main->act, 4) << "held";
    // A step needs the stick to come back inside the threshold first. This frame does that, so the
    // next push moves from 4 to 3.
    Frame(0, 0.0f);
    Frame(0, -1.0f);
    EXPECT_EQ(main->act, 3) << "returned and pushed again";
    // Sounds() hands over what was played since its last call and empties the list. Two sounds for
    // four pushed frames show that the held ones were silent too.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"om_snd_left", "om_snd_left"}));
    Frame(0, 0.0f);
    // The comparison is strict: a swing from one threshold value to the other must neither step
    // nor count as a held push.
    Frame(0, -0.9f);
    Frame(0, 0.9f);
    Frame(0, 0.0f);
    EXPECT_EQ(main->act, 3) << "exactly -0.9 and 0.9 are no action";
    Frame(0, 0.95f);
    EXPECT_EQ(main->act, 4);
    // Moving from 0.95 to 1.0 stays beyond the threshold, so it is still the same push and act
    // remains 4.
    Frame(0, 0.95f);
    Frame(0, 1.0f);
    EXPECT_EQ(main->act, 4);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"om_snd_right"});
}

TEST_F(OpMenuTest, DirectionBitsStepAndEnterWinsOverBackInOneFrame) {
    Open();
    auto* main = Find<GUIMenu>("om_main");
    // The rows depend on each other, since each starts from the selection the last one left: 0
    // wraps to 4, then 3, then 4, then back to 0. Up steps as Left does, and Down as Right.
    const struct {
        unsigned bits;
        int act;
        const char* sound;
    } steps[] = {{leftBit, 4, "om_snd_left"},
                 {upBit, 3, "om_snd_left"},
                 {rightBit, 4, "om_snd_right"},
                 {downBit, 0, "om_snd_right"}};
    for (const auto& step : steps) {
        Press(step.bits);
        EXPECT_EQ(main->act, step.act) << step.bits;
        EXPECT_EQ(Sounds(), std::vector<std::string>{step.sound}) << step.bits;
    }
    // The last row left act at 0, so Enter reaches om_entry. If Back had been handled as well,
    // om.needAnExit would appear among the signals.
    Press(enterBit | backBit);
    EXPECT_EQ(Signals(), std::vector<std::string>{"om_entry.activated"}) << "Back was lost";
    EXPECT_EQ(Focused(), main) << "an entry never holds the focus";
    EXPECT_EQ(Sounds(), std::vector<std::string>{"om_snd_enter"});
}

TEST_F(OpMenuTest, RefusedActionsPlayTheFailureSoundUnsetSoundsAreSkippedAndIdleTicksRestart) {
    Open();
    // Right selects child 1, the submenu, and Enter moves the focus into it. It has no children,
    // so the next Enter there has nothing to choose and is refused.
    Press(rightBit);
    Press(enterBit);
    EXPECT_EQ(Focused(), Node("om_sub"));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"om_snd_right", "om_snd_enter"}));
    // The bound is 38 and not 40 because the count restarted with the last press and a tick needs
    // more than a full sixtieth.
    Frames(40);
    EXPECT_GE(Menu().idleTicks, 38);
    Press(enterBit);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"om_snd_failed"}) << "a menu without children";
    EXPECT_LE(Menu().idleTicks, 1) << "a refused action counts as one";
    // With both sounds unset, the refused Enter and the accepted Back must each pass without a
    // sound and still have their usual effect.
    Menu().Setsnd_failed(nullptr);
    Menu().Setsnd_back(nullptr);
    Press(enterBit);
    Press(backBit);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(Focused(), Node("om_main")) << "Back from the submenu, silently";
}

TEST_F(OpMenuTest, IdleTicksCountWholeSixtiethsAndDriveBlinkingAndTheIdleHook) {
    Open();
    GLTarget* object =
        table->AddObject(GLStr::Ref("IdleRecorder"), GLStr::Ref("rec"), GLStr::Ref("rec"), true);
    auto* recorder = dynamic_cast<IdleRecorder*>(object);
    ASSERT_NE(recorder, nullptr);
    // Writing focus directly skips the normal focus path, so the recorder needs no parent and no
    // signal fires.
    Menu().focus = recorder;
    Menu().idleTicks = 0;
    // The part of a tick left from opening would shift the count, so it is cleared together with
    // the ticks; only then are the numbers below exact.
    Menu().tickRemainder = 0.0f;
    Frames(60);
    EXPECT_EQ(Menu().idleTicks, 59) << "the remainder must exceed 1/60";
    // With the 60 frames before, this takes the count well past 241, leaving over a hundred frames
    // in which the hook has to be called again.
    Frames(300);
    EXPECT_EQ(recorder->firstIdleTick, 241) << "IdleCount 240";
    EXPECT_GT(recorder->idles, 1) << "every frame from then on";
    // Keyed by tick, so the last frame drawn at a tick decides. Reading with at() also fails the
    // test if a sampled tick was never drawn.
    std::map<int, bool> blinkAt;
    for (const auto& [ticks, on] : recorder->blink)
        blinkAt[ticks] = on;
    // The samples sit on the edges of the phases: shown up to tick 21, hidden from 22 to 43, shown
    // again at 44.
    for (int t : {0, 21, 44})
        EXPECT_TRUE(blinkAt.at(t)) << t;
    for (int t : {22, 43})
        EXPECT_FALSE(blinkAt.at(t)) << t;
    EXPECT_TRUE(Signals().empty()) << "\"idle\" never fires";
}

// ---- focus moves ---------------------------------------------------------------------------------

TEST_F(OpMenuTest, BackFromAFolderItemFocusesItsMenuAndFromTheTopAsksForAnExit) {
    Open();
    auto* main = Find<GUIMenu>("om_main");
    // Two steps select child 2, the folder. On Enter the folder passes the focus on to its first
    // item and does not keep it.
    Press(rightBit);
    Press(rightBit);
    Press(enterBit);
    EXPECT_EQ(Focused(), Node("om_item_0"));
    EXPECT_EQ(Signals(), std::vector<std::string>{"om_folder.focused"});
    Press(leftBit);
    EXPECT_EQ(Focused(), Node("om_item_11")) << "Left walks the folder, wrapping";
    // Back skips the folder and lands on the menu above it, since the folder is not a place where
    // the focus can rest.
    Press(backBit);
    EXPECT_EQ(Focused(), main);
    EXPECT_EQ(main->act, 2) << "showing the folder";
    EXPECT_TRUE(Signals().empty()) << "FocusBack fires no \"focused\"";
    // Drops the sounds of the five presses so far, so that the check at the end sees the last Back
    // alone.
    Sounds();
    Press(backBit);
    EXPECT_EQ(Signals(), std::vector<std::string>{"om.needAnExit"});
    EXPECT_EQ(Focused(), main) << "the focus stays";
    EXPECT_EQ(Sounds(), std::vector<std::string>{"om_snd_back"});
}

TEST_F(OpMenuTest, DefaultsOneItemAndEmptyFoldersAndUnparentedItems) {
    // The extra objects have to be part of the logic when it is loaded, so the test passes them to
    // Start and then opens the menu itself.
    Start(ExtraChildren);
    table->StartOpMenu();
    auto* main = Find<GUIMenu>("om_main");
    auto* three = Find<GUIMenu>("om_three");
    ASSERT_EQ(main->children.count, 8);
    ASSERT_EQ(three->children.count, 3);

    // "default" 5 of three children: the third at every focus.
    main->act = 5;
    Press(enterBit);
    EXPECT_EQ(Focused(), three);
    EXPECT_EQ(three->act, 2);
    // Left moves from 2 to 1. Leaving and entering again brings back 2, which shows that the
    // default is applied at each focus and not only at the first.
    Press(leftBit);
    Press(backBit);
    Press(enterBit);
    EXPECT_EQ(three->act, 2);
    Sounds();
    Press(enterBit);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"om_snd_enter"}) << "an entry with nothing connected";
    // Unset, or negative in its low 32 bits: the selection stays.
    for (long long value : {GLConstants::invalidS64, 0x80000000ll}) {
        three->Setdefault(value);
        Press(leftBit);
        Press(backBit);
        Press(enterBit);
        EXPECT_EQ(three->act, 1) << value;
        // Puts the selection back to 2 so that the next value is tried from the same start.
        Press(rightBit);
    }
    Press(backBit);

    // A folder of one: Left and Right hand the focus to the same item, accepted.
    main->act = 6;
    Press(enterBit);
    EXPECT_EQ(Focused(), Node("om_one_item"));
    Sounds();
    Press(leftBit);
    Press(rightBit);
    EXPECT_EQ(Focused(), Node("om_one_item"));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"om_snd_left", "om_snd_right"}));
    Press(backBit);
    EXPECT_EQ(Focused(), main);

    // An empty folder cannot take the focus; it still says it was chosen.
    main->act = 7;
    Press(enterBit);
    EXPECT_EQ(Focused(), main);

    // An item nothing parents refuses what needs its parent and draws a cleared page.
    Menu().focus = Node("om_lonely");
    Sounds();
    Press(leftBit);
    Press(rightBit);
    Press(backBit);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"om_snd_failed", "om_snd_failed", "om_snd_failed"}));
    // -1 means that no column is lit at all.
    EXPECT_EQ(FirstLitColumn(), -1);
    EXPECT_EQ(Focused(), Node("om_lonely"));
}

TEST_F(OpMenuTest, ACyclicFolderStopsAtTheNestingBound) {
    Start([](qotest::DemoLogic& logic) {
        logic.object("om_loop", "GUIItemFolder");
        logic.connect("om_main_rep", "Signal7", "om_loop", "parent");
        // The folder becomes its own child, so handing the focus to the first child leads straight
        // back to the folder.
        logic.connect("om_loop", "Childs", "om_loop", "parent");
    });
    table->StartOpMenu();
    Find<GUIMenu>("om_main")->act = 5;
    Press(enterBit);
    Press(backBit);
    SUCCEED() << "no endless recursion";
    // A depth of 0 shows that the nested signal deliveries have all returned and none was left
    // open when the bound cut the chain.
    EXPECT_EQ(table->GetDeliveryDepth(), 0);
}

// ---- messages and questions ----------------------------------------------------------------------

TEST_F(OpMenuTest, AMessageEndsOnAKeyAfterMinTimeOrByItselfAfterMaxTime) {
    Open();
    auto* main = Find<GUIMenu>("om_main");
    auto* msg = Find<GUIMessage>("om_msg");
    main->act = 3;
    Press(enterBit);
    ASSERT_EQ(Focused(), msg);
    // The message remembers who had the focus, since that is where it must return it when it ends.
    EXPECT_EQ(msg->savedFocus, main);
    EXPECT_EQ(msg->lineCount, 2);
    Sounds();
    // A key exactly at MinTime is refused.
    msg->SetMinTime((table->GetTime() + dt) - msg->startTime);
    Press(backBit);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"om_snd_failed"});
    EXPECT_EQ(Focused(), msg);
    // One frame further on the time has passed MinTime. Left ends the message as well, so the key
    // need not be Back or Enter.
    Press(leftBit);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"om_snd_left"});
    EXPECT_EQ(Signals(), std::vector<std::string>{"om_msg.cancel"});
    EXPECT_EQ(Focused(), main);

    // MaxTime 0: the first frame in which the clock advanced ends it.
    msg->SetMaxTime(0.0f);
    Press(enterBit);
    EXPECT_EQ(Focused(), msg) << "drawn in the frame it took the focus";
    Frame();
    EXPECT_EQ(Signals(), std::vector<std::string>{"om_msg.done"});
    EXPECT_EQ(Focused(), main);
}

TEST_F(OpMenuTest, AQuestionAnswersOnceAfterGivingTheFocusBack) {
    Open();
    auto* main = Find<GUIMenu>("om_main");
    auto* question = Find<GUIQuestion>("om_question");
    GUIParent* focusWhenAnswered = nullptr;
    // The probes note who holds the focus at the moment the answer arrives. An answer sent before
    // the focus went back would record the question itself.
    for (const char* probe : {"om_question_True", "om_question_False"})
        Find<gltest::HarnessProbe>(probe)->reactions["void"] = [&](gltest::HarnessProbe&, const void*) {
            focusWhenAnswered = Focused();
        };
    main->act = 4;
    Press(enterBit);
    ASSERT_EQ(Focused(), question);
    EXPECT_FALSE(question->answer) << "Default false";
    Sounds();
    Press(leftBit);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"om_snd_failed"}) << "no is already selected";
    Press(rightBit);
    Press(enterBit);
    EXPECT_EQ(Signals(), std::vector<std::string>{"om_question.True"});
    EXPECT_EQ(focusWhenAnswered, main);
    // The menu still has child 4 selected, so Enter opens the question again. It starts once more
    // at the default, no, and Back then answers yes without any step.
    Press(enterBit);
    Press(backBit);
    EXPECT_EQ(Signals(), std::vector<std::string>{"om_question.True"}) << "Back answers against the default";
}

// ---- opening and closing --------------------------------------------------------------------------

TEST_F(OpMenuTest, EndResetsTheTableAndClosesAFocuslessFrameClosesWithoutReset) {
    Open();
    // Moves the clock off 0; without these frames the later check for time 0 would not prove a
    // reset.
    Frames(3);
    Menu().OnDMD_size_Small();
    Menu().OnDMD_Position_bottomRight();
    EXPECT_EQ(table->GetPlayTable()->operatorMenuDmdSize, 1);
    EXPECT_EQ(table->GetPlayTable()->operatorMenuDmdPosition, 4);
    sTableNodeBase* node = userProfile.tableNodeAlt(table->GetTableInfo()->contextId);
    // Empties the stored state first, so that finding one afterwards can only come from the commit
    // made on closing.
    node->savedState = PlatformLib::RCOReference<DataBuffer>();
    Menu().Onend();
    EXPECT_FALSE(Menu().IsOpen());
    EXPECT_EQ(Menu().focus, nullptr);
    EXPECT_EQ(table->GetPlayTable()->operatorMenuMode, 0);
    EXPECT_EQ(table->GetTime(), 0.0f) << "the table was reset";
    EXPECT_TRUE(node->savedState) << "and its storage committed";

    // Closed, the display slots do nothing.
    Menu().OnDMD_size_Medium();
    Menu().OnDMD_OperatorMenuMode(true);
    EXPECT_EQ(table->GetPlayTable()->operatorMenuDmdSize, 1);
    EXPECT_EQ(table->GetPlayTable()->operatorMenuMode, 0);

    // The reset ended the game; as opening the menu does, mark it running so that the next
    // frame does not start a new game (which resets the table).
    table->GetServices().ballManager->SetRun(true);
    table->StartOpMenu();
    Frames(2);
    // Remembered to tell the two ways of closing apart: after a reset the clock would be back at 0
    // and not beyond this time.
    const float time = table->GetTime();
    // An open menu with no focus closes itself in the next frame. The table keeps mode 1 because
    // only the closing with a reset sets it to 0.
    Menu().focus = nullptr;
    Frame();
    EXPECT_FALSE(Menu().IsOpen());
    EXPECT_EQ(table->GetPlayTable()->operatorMenuMode, 1) << "no reset";
    EXPECT_GT(table->GetTime(), time);

    // Open, the mode slot reaches the table; a restart closes the menu as "end" does.
    table->StartOpMenu();
    Menu().OnDMD_OperatorMenuMode(false);
    EXPECT_EQ(table->GetPlayTable()->operatorMenuMode, 0);
    Menu().OnDMD_OperatorMenuMode(true);
    EXPECT_EQ(table->GetPlayTable()->operatorMenuMode, 1);
    table->Restart();
    EXPECT_FALSE(Menu().IsOpen());
    EXPECT_EQ(Menu().focus, nullptr);
    EXPECT_EQ(table->GetPlayTable()->operatorMenuMode, 0);
}

TEST_F(OpMenuTest, ATableWithoutSettingsRunsOnFactorySettings) {
    Start();
    EXPECT_TRUE(Menu().IsFactorySettings());
    EXPECT_TRUE(table->IsFactorySettings());
    // There is nothing to compare here: the call passes by returning on a table that has no
    // settings.
    Menu().ResetBookings();
}

TEST_F(OpMenuTest, AnAnimationFrameCoversTheDisplayAndTellsWhetherItsMoviePlays) {
    Start([](qotest::DemoLogic& logic) { qotest::demoFragment_dmd_messages(logic); });
    auto* blink = Find<DotmatrixAnimation>("dmd_blink");
    ASSERT_NE(blink, nullptr);
    ASSERT_NE(blink->movie, nullptr);
    ASSERT_EQ(blink->movie->frameCount, 3);
    GUIDisplay display = Display();
    // Starts from an empty buffer, so a lit pixel must come from the frame drawn next.
    Device().clearPresentBuffer(0);
    blink->movie->position = 0.7f;
    blink->movie->playing = false;
    EXPECT_FALSE(display.DisaplyAnim(blink));
    EXPECT_EQ(Device().presentBuffer[0], 1) << "below 1: frame 0";
    // The position is cut to a whole frame number, so 1.5 draws frame 1. The result follows the
    // playing flag alone, whichever frame is drawn.
    blink->movie->position = 1.5f;
    blink->movie->playing = true;
    Device().clearPresentBuffer(0);
    EXPECT_TRUE(display.DisaplyAnim(blink));
    EXPECT_EQ(Device().presentBuffer[16], 2) << "frame 1";
    EXPECT_EQ(Device().presentBuffer[0], 0);
    EXPECT_FALSE(display.DisaplyAnim(nullptr));
}

// ---- pages --------------------------------------------------------------------------------------

TEST_F(OpMenuTest, PagesOfTheMenuTheFolderTheMessagesAndTheQuestion) {
    Open();
    Frame();
    EXPECT_TRUE(Page("menu_blink_on"));
    // Waits for a tick count and not for a number of frames, because a frame does not always add a
    // tick.
    while (Menu().idleTicks < 22)
        Frame();
    EXPECT_TRUE(Page("menu_blink_off"));

    // The first two steps select the folder and Enter lands on item 0; the next two reach item 2,
    // the third of twelve.
    Press(rightBit);
    Press(rightBit);
    Press(enterBit);
    Press(rightBit);
    Press(rightBit);
    EXPECT_EQ(Focused(), Node("om_item_2"));
    EXPECT_TRUE(Page("folder_item_3_of_12"));
    Press(backBit);

    auto* msg = Find<GUIMessage>("om_msg");
    // With no minimum time, the Back after the page check is accepted in the very next frame.
    msg->SetMinTime(0.0f);
    Find<GUIMenu>("om_main")->act = 3;
    Press(enterBit);
    EXPECT_TRUE(Page("message_two_lines_rows_8_16"));
    Press(backBit);
    // Empty texts do not count as lines: with only the third one set, lineCount is 1 after the
    // message is opened again.
    msg->SetLine(0, GLStr());
    msg->SetLine(1, GLStr());
    msg->SetLine(2, GLStr::Ref("OM_MSG_3"));
    Press(enterBit);
    EXPECT_EQ(msg->lineCount, 1);
    EXPECT_TRUE(Page("message_line3_row_28"));
    Press(backBit);

    Find<GUIMenu>("om_main")->act = 4;
    Press(enterBit);
    while (Menu().idleTicks < 22)
        Frame();
    EXPECT_TRUE(Page("question_no_blinking")) << "Default false: the no answer is hidden in the off phase";
}

} // namespace
} // namespace omtest
