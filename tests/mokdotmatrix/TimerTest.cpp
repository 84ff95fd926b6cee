// Message timers: the fixed span, the endless one, the plain base, the one that follows an
// animation's movie, and Start across a save and a load.

#include "glcore/support/SaveHarness.h"
#include "mokdotmatrix/DisplayFixture.h"

namespace dmtest {
namespace {

class Timers : public DisplayTest {
protected:
    // Creates the target by its class name under the one id "t_timer" and takes ownership through
    // the returned pointer. The cast is unchecked, so `type` must name a class derived from
    // TimerBase. T plays no part in the creation; it only shows at the call which class is meant.
    template <class T> GLPtr<TimerBase> Timer(const char* type) {
        GLTarget* made = GLTarget::Create(&engine, GLStr::Ref(type), GLStr::Ref("t_timer"), true);
        EXPECT_NE(made, nullptr) << type;
        return GLPtr<TimerBase>(static_cast<TimerBase*>(made));
    }
};

TEST_F(Timers, ASimpleTimerRunsUpToItsEndInclusive) {
    GLPtr<TimerBase> timer = Timer<SimpleTimer>("SimpleTimer");
    auto* simple = static_cast<SimpleTimer*>(timer.Get());
    simple->SetStart(10.0f);
    simple->SetLength(2.0f);
    // The end is start plus length, 10 + 2 = 12. At exactly 12 the timer still counts as running;
    // a thousandth later it is over.
    SetTime(12.0f);
    EXPECT_TRUE(timer->Before());
    EXPECT_FALSE(timer->After());
    SetTime(12.001f);
    EXPECT_FALSE(timer->Before());
    EXPECT_TRUE(timer->After());
    EXPECT_EQ(timer->Length(), 2.0f);
}

TEST_F(Timers, EndlessBaseAndBareVideoTimersAnswerTheirFixedValues) {
    struct Case {
        const char* type;
        bool after, before;
        float length;
    };
    // A video timer without an animation is over at once and has no length.
    for (const Case& c : {Case{"EndlessTimer", false, true, 100000000.0f},
                          Case{"TimerBase", false, false, 0.0f}, Case{"VideoTimer", true, false, 0.0f}}) {
        GLPtr<TimerBase> timer = Timer<TimerBase>(c.type);
        // One late moment serves all three cases. The plain base answers false to both questions,
        // so a caller must not take After as the negation of Before.
        SetTime(1e6f);
        EXPECT_EQ(timer->After(), c.after) << c.type;
        EXPECT_EQ(timer->Before(), c.before) << c.type;
        EXPECT_EQ(timer->Length(), c.length) << c.type;
    }
}

TEST_F(Timers, AVideoTimerFollowsItsMovie) {
    // Three frames at 10 fps make the 0.3 seconds expected as the timer's length below.
    files["blink.dmm"] = countingMovie(3);
    gltest::Snippet s = MakeSnippet();
    s.Object("blink", "DotmatrixAnimation")
        .Text("blink", "filename", "blink.dmm")
        .Property("blink", "fps", "10");
    Load(s);
    auto* blink = Find<DotmatrixAnimation>("blink");
    GLPtr<TimerBase> timer = Timer<VideoTimer>("VideoTimer");
    static_cast<VideoTimer*>(timer.Get())->SetAnim(blink);
    EXPECT_TRUE(timer->After()) << "not played yet";
    // Setting the animation alone leaves the timer over, as just checked. The movie has to be
    // rewound and started before the timer reports itself running.
    blink->ReInit();
    blink->movie->reset();
    blink->movie->playForward(0);
    EXPECT_TRUE(timer->Before());
    EXPECT_FLOAT_EQ(timer->Length(), 0.3f);
    // Three steps of 0.1 use up the whole 0.3, yet the timer still runs because the last frame is
    // showing. It takes a fourth step to end it.
    for (int i = 0; i < 3; ++i)
        device.process(0.1f);
    EXPECT_TRUE(timer->Before()) << "on its last frame";
    device.process(0.1f);
    EXPECT_TRUE(timer->After());
}

TEST_F(Timers, StartIsSavedRelativeAndTheLiveTimerKeepsItsOwn) {
    gltest::Snippet s = MakeSnippet({"DisplayMsgHolder"});
    s.Object("font", "Font").Text("font", "font_file", "font.dmf");
    s.Object("m", "Message")
        .Property("m", "font", "font")
        .Text("m", "msg", "HELLO")
        .Property("m", "time", "2");
    s.Object("holder", "DisplayMsgHolder");
    Load(s);
    SetTime(10.0f);
    auto* holder = Find<DisplayMsgHolder>("holder");
    // Made at time 10, so the message and its timer both start at 10.
    holder->held = Make("m");
    auto* live = static_cast<SimpleTimer*>(holder->held->GetTimer().Get());
    SetTime(11.0f);
    // The save happens one second into the message. Writing the start in relative form must not
    // touch the running objects, hence the two checks for an unchanged 10.
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    EXPECT_EQ(live->GetStart(), 10.0f);
    EXPECT_EQ(holder->held->GetStartTime(), 10.0f);

    SetTime(50.0f);
    // The clock now stands at 50. With one second already elapsed at the save, the loaded start
    // has to be 50 - 1 = 49, which leaves the message its remaining second.
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes, false));
    // Read from the holder again, since `live` belongs to the message from before the load.
    MsgBase* loaded = holder->held.Get();
    ASSERT_NE(loaded, nullptr);
    auto* timer = static_cast<SimpleTimer*>(loaded->GetTimer().Get());
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->GetStart(), 49.0f);
    EXPECT_EQ(timer->GetLength(), 2.0f);
    EXPECT_EQ(loaded->GetStartTime(), 49.0f);
    EXPECT_EQ(Ascii(loaded->GetTxt()), "HELLO");
    EXPECT_EQ(loaded->TextWidth, 5 * 3.0f + 4 * 0.0f) << "laid out again";
}

TEST_F(Timers, ReleasingTheLastReferenceReturnsMessageAndTimerToTheirPools) {
    gltest::Snippet s = MakeSnippet();
    s.Object("m", "Message").Text("m", "msg", "A");
    Load(s);
    // The pools are shared by the whole process, so the test compares against the counts found
    // here and not against zero.
    const int liveMsgs = Msg::GetObjectPool().GetLiveCount();
    const int liveTimers = SimpleTimer::GetObjectPool().GetLiveCount();
    // A raw pointer holds no reference, so leaving the block below drops the last one. Afterwards
    // it serves only as an address to compare and must not be dereferenced.
    MsgBase* first = nullptr;
    {
        GLPtr<MsgBase> made = Make("m");
        first = made.Get();
        EXPECT_EQ(Msg::GetObjectPool().GetLiveCount(), liveMsgs + 1);
        EXPECT_EQ(SimpleTimer::GetObjectPool().GetLiveCount(), liveTimers + 1);
    }
    EXPECT_EQ(Msg::GetObjectPool().GetLiveCount(), liveMsgs);
    EXPECT_EQ(SimpleTimer::GetObjectPool().GetLiveCount(), liveTimers);
    GLPtr<MsgBase> again = Make("m");
    // This holds only as long as nothing else takes a message from the pool between the release
    // and this second Make.
    EXPECT_EQ(again.Get(), first) << "the freed block is reused";
}

} // namespace
} // namespace dmtest
