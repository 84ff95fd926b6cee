// The direct-draw channel: switching and priorities, its place in the display pass, the
// blink phase, the layout of TextAt (letters, numbers, scrolling), the drawing services and
// the restore at an engine reset.

#include <algorithm>
#include <cstring>
#include <functional>

#include "ZIvozo/MOK/DotMatrix/DMING.h"
#include "mokdotmatrix/ChannelFixture.h"

namespace dmtest {

// Paints through whatever the test puts in `paint` when its "render" slot fires.
class DirectPainter : public GLTarget {
    GL_DECLARE_TARGET(DirectPainter)
public:
    // The count goes up even when no function is set, so a painter without one still records that
    // its slot fired.
    void Onrender(DMING* const& channel) {
        ++calls;
        if (paint)
            paint(channel);
    }
    // The tests capture their locals by reference, so they can change the text, window or blinking
    // between passes without connecting another painter.
    std::function<void(DMING*)> paint;
    int calls = 0;
};

GL_IMPLEMENT_TARGET(DirectPainter)

void DirectPainter::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DirectPainter", &DirectPainter::Create, false);
    desc.AddSlot<&DirectPainter::Onrender>("render");
    GLTarget::RegisterTarget(&desc);
}

namespace {

// Counts over the whole 128 by 32 buffer, so zero means an entirely dark display.
int LitDots(const ChannelRig& rig) {
    return int(std::count_if(rig.device.presentBuffer, rig.device.presentBuffer + 128 * 32,
                             [](unsigned char d) { return d != 0; }));
}

GLStr S(const char* text) {
    GLStr s;
    s.Set(text, unsigned(std::strlen(text)));
    return s;
}

// Direct makes a channel that is initialised and linked but still off, and Painter hangs a
// function on its "render" signal. A test then calls OnsetOn and runs a display pass to have the
// function called.
struct DirectRig : ChannelRig {
    explicit DirectRig(int debugVersion = 1) : ChannelRig(20, debugVersion) {}

    DMING* Direct(const std::string& name, long long priorityDelta, bool run = false) {
        DMING* channel = engine.Make<DMING>(name);
        // The delta and Run are set before CheckInitialized, which takes the priority from the one
        // and clears the other.
        channel->SetpriorityDelta(priorityDelta);
        channel->SetRun(run);
        channel->CheckInitialized();
        dm->LinkInterface(channel);
        return channel;
    }
    DirectPainter* Painter(DMING* channel, std::function<void(DMING*)> paint) {
        // The running number gives each painter of a rig its own name.
        DirectPainter* painter =
            engine.Make<DirectPainter>(std::string("painter") + std::to_string(++painters));
        painter->paint = std::move(paint);
        Connect(channel, "render", painter, "render");
        return painter;
    }
    // Lays the text out in the rig's font, so the expected positions follow the font and no width
    // is written into the tests.
    int Width(const std::string& text) {
        const GLDotMatrixTextRef laidOut = DotMatrix::Text(font, Ucs2(text));
        return laidOut->width;
    }
    int painters = 0;
};

TEST(DirectChannel, RegistersItsPropertiesSlotsAndSignal) {
    DirectRig rig;
    DMING* d = rig.Direct("d", 1);
    EXPECT_GE(d->FindSlot(Qo::PureString("setOn")), 0);
    EXPECT_GE(d->FindSlot(Qo::PureString("setOff")), 0);
    EXPECT_GE(d->FindSlot(Qo::PureString("setStopProcess")), 0);
    EXPECT_GE(d->FindSlot(Qo::PureString("setPriority")), 0);
    EXPECT_TRUE(GLTarget::IsInstanceOf(d->desc, Qo::PureString("DMING_Interface")));
    EXPECT_TRUE(GLTarget::IsInstanceOf(d->desc, Qo::PureString("DMInterfaceBase")));
    EXPECT_EQ(std::string(GLArgumentType<DMING*>::Name()), "PDMING");
}

TEST(DirectChannel, SwitchingKeepsOneEntryAndRestartsTheTimeBase) {
    DirectRig rig;
    DMING* d = rig.Direct("d", 7, /*run*/ true);
    // The logic file's Run does not survive Initialize.
    EXPECT_FALSE(d->GetRun());
    EXPECT_TRUE(rig.Running().empty());
    rig.engine.SetTime(2.0f);
    d->OnsetOn(0);
    // Each entry reads name:priority. Switching on a channel that already runs must not add a
    // second one, though it does move the start time from 2 to 5.
    EXPECT_EQ(rig.Running(), std::vector<std::string>({"d:7"}));
    EXPECT_FLOAT_EQ(d->GetStartTime(), 2.0f);
    rig.engine.SetTime(5.0f);
    d->OnsetOn(0);
    EXPECT_EQ(rig.Running(), std::vector<std::string>({"d:7"}));
    EXPECT_FLOAT_EQ(d->GetStartTime(), 5.0f);
    d->OnsetOff(0);
    EXPECT_TRUE(rig.Running().empty());
    d->OnsetOff(0);
    EXPECT_FALSE(d->GetRun());
    EXPECT_TRUE(rig.Running().empty());
}

TEST(DirectChannel, PriorityIsTheDeltaWithoutADefault) {
    // The same priorities are expected under both debug versions, so the setting must not bring in
    // a default.
    for (int debugVersion : {0, 1}) {
        SCOPED_TRACE(debugVersion);
        DirectRig rig(debugVersion);
        EXPECT_EQ(rig.Direct("zero", 0)->GetPriority(), 0);
        // The delta is 2^32 + 5, and the priority keeps its low 32 bits, 5.
        EXPECT_EQ(rig.Direct("wide", 0x100000005LL)->GetPriority(), 5);
        EXPECT_EQ(rig.Direct("neg", -3)->GetPriority(), -3);
        auto* owner = rig.engine.Make<GLResourceOwnerBase>("owner");
        owner->priority = 100;
        DMING* owned = rig.engine.Make<DMING>("owned");
        // The owner is set before initialising, and its priority is added to the delta: 100 - 5 =
        // 95.
        owned->SetOwner(owner);
        owned->SetpriorityDelta(-5);
        owned->CheckInitialized();
        EXPECT_EQ(owned->GetPriority(), 95);
    }
}

TEST(DirectChannel, AnUnconnectedChannelStillClaimsTheDisplay) {
    DirectRig rig;
    DMInterface* low = rig.Channel("low", 10);
    low->SetstopProcess(false);
    low->Play(rig.Animation("la", bandMovie(20, 29, '1', 50)));
    low->On();
    DMING* d = rig.Direct("d", 20);
    d->OnsetOn(0);
    rig.dm->Process();
    // The channel is above "low" and stops the pass by default, so the display stays dark although
    // it has no painter itself.
    EXPECT_EQ(LitDots(rig), 0);
    EXPECT_EQ(d->GetPaintCount(), 1);
    EXPECT_EQ(rig.dm->topChannel, d);
    // Now the pass goes on to the lower channel, whose band covers columns 20 to 29. The direct
    // channel still counts the pass, though it draws nothing.
    d->OnsetStopProcess(false);
    rig.dm->Process();
    EXPECT_EQ(rig.Dot(25, 3), 1);
    EXPECT_EQ(d->GetPaintCount(), 2);
    // Between passes there is no matrix to paint on.
    EXPECT_EQ(d->GetPaintMatrix(), nullptr);
}

// Three bands overlap and are drawn from the highest priority down: columns 0 to 9 with value 1,
// then 0 to 14 with value 2, then 12 to 29 with value 1. Each covers what came before, so column 3
// ends as 2 and column 13 as 1.
TEST(DirectChannel, PaintersDrawOverHigherChannelsAndLowerOnesOverThem) {
    DirectRig rig;
    DMInterface* high = rig.Channel("high", 30);
    high->SetstopProcess(false);
    high->Play(rig.Animation("ha", bandMovie(0, 9, '1', 50)));
    high->On();
    DMInterface* low = rig.Channel("low", 10);
    low->Play(rig.Animation("la", bandMovie(12, 29, '1', 50)));
    low->On();
    DotmatrixAnimation* anim = rig.Animation("mine", bandMovie(0, 14, '2', 1));
    DMING* d = rig.Direct("d", 20);
    d->OnsetStopProcess(false);
    // Starts as true so that the false found after the pass proves the painter ran and got its
    // answer from DrawAnimXY.
    bool playing = true;
    rig.Painter(d, [&](DMING* c) { playing = c->DrawAnimXY(anim, 0, 0); });
    d->OnsetOn(0);
    rig.dm->Process();
    EXPECT_FALSE(playing);       // never played: the current frame is drawn all the same
    EXPECT_EQ(rig.Dot(3, 0), 2); // the direct channel over the higher one
    EXPECT_EQ(rig.Dot(11, 0), 2);
    EXPECT_EQ(rig.Dot(13, 0), 1); // the lower channel over the direct one
    EXPECT_EQ(rig.Dot(40, 0), 0);
}

TEST(DirectChannel, BlinkingFollowsThePassesThatReachTheChannel) {
    DirectRig rig;
    DMING* d = rig.Direct("d", 20);
    bool blink = true;
    int width = 128;
    rig.Painter(
        d, [&](DMING* c) { c->TextAt(S("L"), S("U"), Ucs2("AB"), rig.font, blink, width, 32, 0, 1.0f); });
    d->OnsetOn(0);
    std::string shown;
    for (int pass = 1; pass <= 30; ++pass) {
        rig.dm->Process();
        shown += LitDots(rig) > 0 ? '1' : '0';
    }
    // The text shows while the pass count divided by ten is odd: passes 1 to 9 are dark, 10 to 19
    // lit, 20 to 29 dark, and 30 is lit again.
    EXPECT_EQ(shown, "000000000"
                     "1111111111"
                     "0000000000"
                     "1");
    // A pass that does not reach the channel does not count.
    d->OnsetOff(0);
    rig.dm->Process();
    d->OnsetOn(0);
    // The count is still 30 after a pass with the channel off, and switching it on again does not
    // start it over.
    EXPECT_EQ(d->GetPaintCount(), 30);
    // A text exactly as wide as the window scrolls (offset 0) and never blinks.
    DirectRig fresh;
    DMING* e = fresh.Direct("e", 20);
    const int exact = fresh.Width("AB");
    fresh.Painter(
        e, [&](DMING* c) { c->TextAt(S("L"), S("U"), Ucs2("AB"), fresh.font, true, exact, 32, 0, 1.0f); });
    e->OnsetOn(0);
    // This is the first pass, in which a blinking text would be hidden, so any lit dot shows that
    // the scrolling case ignores the blink flag.
    fresh.dm->Process();
    EXPECT_GT(LitDots(fresh), 0);
}

TEST(DirectChannel, TextAtPlacesByLettersAndNumbers) {
    struct Case {
        const char* x;
        int width;
        int minX;
        int expectedX;
    };
    DirectRig rig;
    const int w = rig.Width("AB");
    // R gives width - w and C half of that, both held at minX or above: "r" with minX 127 gives
    // 127. A number stands as written, so "-5" gives -5 although minX is 0. Octal and hex are read
    // too, "010" as 8 and "0x10" as 16. Text that is neither falls to the left edge.
    const Case cases[] = {
        {"L", 128, 0, 0},
        {"l", 128, 0, 0},
        {"Left", 128, 0, 0},
        {"?", 128, 0, 0},
        {"", 128, 0, 0},
        {"R", 128, 0, 128 - w},
        {"r", 128, 127, 127},
        {"C", 20, 0, (20 - w) / 2},
        {"c", 3, 0, 0}, // (3 - w) / 2 is negative: clamped to 0
        {"C", 20, 15, 15},
        {"010", 128, 0, 8},
        {"0x10", 128, 0, 16},
        {"-5", 128, 0, -5},
        {"00000000000000001", 128, 0, 0}, // over 16 characters: no number
    };
    DMING* d = rig.Direct("d", 20);
    const Case* current = nullptr;
    int answer = 0;
    rig.Painter(d, [&](DMING* c) {
        answer = c->TextAt(S(current->x), S("U"), Ucs2("AB"), rig.font, false, current->width, 32,
                           current->minX, 1.0f);
    });
    d->OnsetOn(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("x \"") + c.x + "\"");
        current = &c;
        rig.dm->Process();
        // The answer is the column one past the end of the text, its start plus its width plus
        // one: for "010" that is 8 + w + 1.
        EXPECT_EQ(answer, c.expectedX + w + 1);
    }
    // Outside "render" nothing is drawn, and it still answers.
    rig.device.clearPresentBuffer(0);
    EXPECT_EQ(d->TextAt(S("L"), S("U"), Ucs2("AB"), rig.font, false, 128, 32, 0, 1.0f), w + 1);
    EXPECT_EQ(LitDots(rig), 0);
}

TEST(DirectChannel, TextAtRowsAndTheClip) {
    struct Case {
        const char* y;
        bool drawn;
    };
    // Rows know top, bottom and numbers but, unlike columns, have no centre and no fallback, so
    // "C" and an empty text draw nothing.
    const Case cases[] = {{"U", true}, {"t", true},  {"D", true}, {"b", true},
                          {"3", true}, {"C", false}, {"", false}};
    DirectRig rig;
    DMING* d = rig.Direct("d", 20);
    const char* y = nullptr;
    const char* x = "L";
    rig.Painter(d, [&](DMING* c) { c->TextAt(S(x), S(y), Ucs2("AB"), rig.font, false, 128, 32, 0, 1.0f); });
    d->OnsetOn(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("y \"") + c.y + "\"");
        y = c.y;
        rig.dm->Process();
        EXPECT_EQ(LitDots(rig) > 0, c.drawn);
    }
    // The same dots as drawing the text by hand: "D" at the bottom edge, a negative column
    // with the clip starting there.
    const GLDotMatrixTextRef laidOut = DotMatrix::Text(rig.font, Ucs2("AB"));
    const int bottom = 32 - laidOut->height;
    struct Placed {
        const char* x;
        const char* y;
        int px;
        int py;
    };
    for (const Placed& p : {Placed{"L", "D", 0, bottom}, Placed{"-5", "U", -5, 0}}) {
        SCOPED_TRACE(std::string(p.x) + "," + p.y);
        x = p.x;
        y = p.y;
        rig.dm->Process();
        // The painted dots are copied first because the reference is then drawn by hand into the
        // same buffer.
        std::vector<unsigned char> painted(rig.device.presentBuffer, rig.device.presentBuffer + 128 * 32);
        rig.device.clearPresentBuffer(0);
        // The clip starts at the text's own corner, also when that is column -5.
        rig.device.drawText(*laidOut.Get(), p.px, p.py, p.px, p.py, 128, 32);
        EXPECT_TRUE(std::equal(painted.begin(), painted.end(), rig.device.presentBuffer));
    }
}

TEST(DirectChannel, TextWiderThanItsWindowScrollsToAndFro) {
    DirectRig rig;
    DMING* d = rig.Direct("d", 20);
    const std::string text = "ABCDEFGH";
    const int w = rig.Width(text);
    // The window is nine dots narrower than the text, so the scroll runs between offset 0 and 9.
    const int window = w - 9;
    float scrollTime = 2.0f;
    rig.Painter(d, [&](DMING* c) {
        c->TextAt(S("4"), S("U"), Ucs2(text), rig.font, true, window, 32, 0, scrollTime);
    });
    const GLDotMatrixTextRef laidOut = DotMatrix::Text(rig.font, Ucs2(text));
    auto expectOffset = [&](int offset) {
        rig.dm->Process();
        std::vector<unsigned char> painted(rig.device.presentBuffer, rig.device.presentBuffer + 128 * 32);
        rig.device.clearPresentBuffer(0);
        // The text moves left by the offset while the clip stays at column 4, so dots that scroll
        // out are cut off at the window's edge.
        rig.device.drawText(*laidOut.Get(), 4 - offset, 0, 4, 0, window, 32);
        EXPECT_TRUE(std::equal(painted.begin(), painted.end(), rig.device.presentBuffer)) << offset;
    };
    // The time is set before switching on, because OnsetOn takes it as the start. With a scroll
    // time of 2, time 11 is half a period in and time 12 a whole one.
    rig.engine.SetTime(10.0f);
    d->OnsetOn(0);
    expectOffset(0); // at StartTime the left part, and never hidden by blinking
    rig.engine.SetTime(11.0f);
    expectOffset(w - window); // half a period later the right end
    rig.engine.SetTime(12.0f);
    expectOffset(0);
    // A scroll time of 0 holds the text at its left end. It is checked at time 11, where the
    // scrolling text stood at its right end.
    scrollTime = 0.0f;
    rig.engine.SetTime(11.0f);
    expectOffset(0);
}

TEST(DirectChannel, DrawTextXYClipTakesWholeNumbersOnly) {
    DirectRig rig;
    DMING* d = rig.Direct("d", 20);
    const GLDotMatrixTextRef laidOut = DotMatrix::Text(rig.font, Ucs2("AB"));
    struct Case {
        const char* x;
        int expectedX;
    };
    // The letter "R" counts as 0 here, while TextAt would align the text to the right.
    for (const Case& c : {Case{"7", 7}, Case{"0x10", 16}, Case{"R", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.x);
        rig.device.clearPresentBuffer(0);
        // The channel is neither on nor inside "render", yet this call draws straight away, where
        // TextAt would draw nothing.
        d->DrawTextXYClip(S(c.x), S("2"), Ucs2("AB"), rig.font, 0, 0, 128, 32);
        std::vector<unsigned char> painted(rig.device.presentBuffer, rig.device.presentBuffer + 128 * 32);
        rig.device.clearPresentBuffer(0);
        rig.device.drawText(*laidOut.Get(), c.expectedX, 2, 0, 0, 128, 32);
        EXPECT_TRUE(std::equal(painted.begin(), painted.end(), rig.device.presentBuffer));
    }
    // Without a font nothing is drawn.
    rig.device.clearPresentBuffer(0);
    d->DrawTextXYClip(S("0"), S("0"), Ucs2("AB"), nullptr, 0, 0, 128, 32);
    EXPECT_EQ(LitDots(rig), 0);
    EXPECT_FALSE(d->DrawAnimXY(nullptr, 0, 0));
}

TEST(DirectChannel, ResetRestoresTheStateOfInitialize) {
    DirectRig rig;
    // The channel is initialised at time 1.5, so the start time of 0 after the reset cannot be
    // mistaken for the time of initialising.
    rig.engine.SetTime(1.5f);
    DMING* d = rig.Direct("d", 12);
    rig.engine.SetTime(4.0f);
    d->OnsetOn(0);
    d->OnsetPriority(40);
    d->OnsetStopProcess(false);
    rig.dm->Process();
    // An ASSERT, because the checks after the reset mean nothing unless the channel was really
    // running at its changed priority.
    ASSERT_EQ(rig.Running(), std::vector<std::string>({"d:40"}));
    d->Reset();
    EXPECT_FALSE(d->GetRun());
    EXPECT_TRUE(rig.Running().empty());
    EXPECT_EQ(d->GetPriority(), 12);
    EXPECT_FLOAT_EQ(d->GetStartTime(), 0.0f);
    EXPECT_FALSE(d->GetstopProcess()); // not part of the snapshot
    // The one pass painted before the reset is still counted, so the blink phase carries on across
    // a reset.
    EXPECT_EQ(d->GetPaintCount(), 1);
}

} // namespace
} // namespace dmtest
