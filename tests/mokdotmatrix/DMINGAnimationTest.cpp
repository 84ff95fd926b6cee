// The direct-draw animation and the manual animation controller: what "render" draws and
// that it never moves the movie, starting, stopping and rewinding, the reports, the frame
// lock on a message channel, and the restore at an engine reset.

#include "ZIvozo/MOK/DotMatrix/DMINGAnimation.h"
#include "mokdotmatrix/ChannelFixture.h"

namespace dmtest {
namespace {

// Puts one direct channel on the display, switched on, with its "render" signal wired to the
// painter. The ten-frame movie runs at 10 frames a second and lights one dot more on each frame,
// so the count from LitInRow minus one is the frame that was drawn.
struct AnimationRig : ChannelRig {
    AnimationRig() {
        channel = engine.Make<DMING>("d");
        channel->SetpriorityDelta(20);
        channel->CheckInitialized();
        dm->LinkInterface(channel);
        // The switch comes after CheckInitialized because a Run set earlier does not survive
        // Initialize.
        channel->OnsetOn(0);
        // Frame k lights k + 1 dots of row 0 and darkens the rest.
        anim = Animation("anim", countingMovie(10), 10.0f);
        // The painter is left uninitialised here, so a test can set properties first and choose
        // when CheckInitialized fixes the values a reset returns to.
        painter = engine.Make<DMING_Animation>("painter");
        painter->Setanim(anim);
        Connect(channel, "render", painter, "render");
    }
    // Lit dots of the row after one display pass.
    int LitInRow(int y) {
        // Only a display pass is run; the device clock stays where it is, so repeated calls must
        // give the same count even for a playing movie.
        dm->Process();
        int lit = 0;
        for (int x = 0; x < 128; ++x)
            lit += Dot(x, y) != 0;
        return lit;
    }
    // This stays the rig's own movie after a test gives the painter another animation or none, so
    // it can show that the movie was left alone.
    DotMatrixMovie* Movie() const { return anim->movie; }

    DMING* channel = nullptr;
    DotmatrixAnimation* anim = nullptr;
    DMING_Animation* painter = nullptr;
};

TEST(DirectAnimation, RenderDrawsTheFrameShownNowAndNeverMovesTheMovie) {
    AnimationRig rig;
    rig.painter->CheckInitialized();
    // Before any play: the frame at the movie's position.
    EXPECT_EQ(rig.LitInRow(0), 1);
    // Position 4.2 truncates to frame 4, which lights 4 + 1 = 5 dots. The position is read again
    // afterwards because drawing must not round it either.
    rig.Movie()->position = 4.2f;
    EXPECT_EQ(rig.LitInRow(0), 5);
    EXPECT_FLOAT_EQ(rig.Movie()->position, 4.2f);
    EXPECT_FALSE(rig.Movie()->playing);

    // The lock is set on purpose so that Onplay has something to undo; -1 is the value for no
    // lock.
    rig.anim->SetLockedFrame(6);
    rig.painter->Onplay(0);
    EXPECT_TRUE(rig.Movie()->playing);
    EXPECT_EQ(rig.anim->GetLockedFrame(), -1) << "play puts the animation's timing back";
    EXPECT_EQ(rig.LitInRow(0), 1);
    // 0.3 s at 10 frames a second moves the movie from frame 0 to frame 3, which lights four dots.
    rig.device.process(0.3f); // 10 frames a second
    EXPECT_EQ(rig.LitInRow(0), 4);

    // A stopped movie keeps showing where it stopped, pass after pass.
    rig.painter->Onstop(0);
    EXPECT_FALSE(rig.Movie()->playing);
    // Had the movie still been playing, half a second would have moved it five frames on and the
    // row would light nine dots instead of four.
    rig.device.process(0.5f);
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(rig.LitInRow(0), 4);
    rig.painter->Onstop(0); // stopping a stopped movie changes nothing
    EXPECT_FALSE(rig.Movie()->playing);

    // A movie that ran past its end shows its last frame.
    rig.painter->Onplay(0);
    // Five seconds are worth fifty frames, far past the ten there are, so the movie stops itself
    // and frame 9 stays up with ten dots.
    rig.device.process(5.0f);
    EXPECT_FALSE(rig.Movie()->playing);
    EXPECT_EQ(rig.LitInRow(0), 10);
}

// Draws a five-dot line at x and y given as text and looks for it in the expected row. Text that
// is not wholly a number, such as "abc", "" or "1x", counts as 0.
TEST(DirectAnimation, PositionsAreWholeNumbersElseZero) {
    struct Case {
        const char* x;
        const char* y;
        int firstColumn; // of row y
        int row;
    };
    const Case cases[] = {
        {"5", "3", 5, 3}, {"0", "31", 0, 31}, {"abc", "", 0, 0}, {"-2", "2", 0, 2}, {"7", "1x", 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + "," + c.y);
        // A new rig for each case keeps the position text and dots of the previous case out of
        // this one.
        AnimationRig rig;
        rig.Movie()->position = 4.0f; // five dots
        rig.painter->Setx(GLStr::Ref(c.x));
        rig.painter->Sety(GLStr::Ref(c.y));
        rig.dm->Process();
        // At x = -2 the five dots cover columns -2 to 2, and only 0 to 2 are on the display.
        // Counting four on from the first visible column would wrongly give 4.
        const int lastColumn = std::string(c.x) == "-2" ? 2 : c.firstColumn + 4;
        // The rightmost case starts at column 7 and ends at 11, so twelve columns take in every
        // dot expected.
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(rig.Dot(x, c.row) != 0, x >= c.firstColumn && x <= lastColumn) << x;
    }
    // The slots store the decimal text.
    AnimationRig rig;
    rig.painter->OnsetX(-12);
    rig.painter->OnsetY(30);
    EXPECT_EQ(Str(Qo::PureString(rig.painter->Getx().GetText(), int(rig.painter->Getx().GetLength()))),
              "-12");
    EXPECT_EQ(Str(Qo::PureString(rig.painter->Gety().GetText(), int(rig.painter->Gety().GetLength()))), "30");
}

TEST(DirectAnimation, WithoutAnAnimationNothingHappens) {
    AnimationRig rig;
    rig.painter->Setanim(nullptr);
    rig.painter->Onplay(0);
    rig.painter->Onstop(0);
    // The channel is still on and still fires "render", so the empty row comes from the painter
    // having nothing to draw.
    EXPECT_EQ(rig.LitInRow(0), 0);
    EXPECT_FALSE(rig.Movie()->playing);
    rig.painter->Onrender(nullptr);
}

TEST(DirectAnimation, ResetRestoresThePropertiesAndLeavesTheMovie) {
    AnimationRig rig;
    rig.painter->Setx(GLStr::Ref("5"));
    // The values held at this call are what the reset brings back: x "5" and the rig's animation.
    // y was not set by then and comes back as "0".
    rig.painter->CheckInitialized();
    DotmatrixAnimation* other = rig.Animation("other", countingMovie(3));
    rig.painter->OnsetX(20);
    rig.painter->OnsetY(4);
    rig.painter->Setanim(other);
    // This plays the movie of the second animation. The reset takes that animation away from the
    // painter, yet its movie must go on playing.
    rig.painter->Onplay(0);
    rig.device.process(0.1f);
    rig.ResetEngine();
    EXPECT_EQ(*rig.painter->Getanim(), rig.anim);
    EXPECT_EQ(Str(Qo::PureString(rig.painter->Getx().GetText(), int(rig.painter->Getx().GetLength()))), "5");
    EXPECT_EQ(Str(Qo::PureString(rig.painter->Gety().GetText(), int(rig.painter->Gety().GetLength()))), "0");
    EXPECT_TRUE(other->movie->playing) << "the movie is not the painter's to reset";
}

// ---- the manual controller ---------------------------------------------------------------

struct ControllerRig : AnimationRig {
    // Wires the three report signals to one probe. Both frame signals use the same "Qo::s64" slot
    // and log the same prefix, so only their order tells the frame count from the current frame.
    ControllerRig() {
        controller = engine.Make<DotmatrixAnimationManualController>("ctl");
        controller->Setanim(anim);
        controller->CheckInitialized();
        probe = engine.Make<gltest::HarnessProbe>("probe");
        Connect(controller, "rolls", probe, "bool");
        Connect(controller, "numFrames", probe, "Qo::s64");
        Connect(controller, "curFrameIdx", probe, "Qo::s64");
        gltest::HarnessProbe::Log().clear();
    }
    // The values the three report slots fire now.
    std::vector<std::string> Report() {
        // The log is shared by all probes, so it is emptied first and the result holds only what
        // these three calls fired.
        gltest::HarnessProbe::Log().clear();
        controller->OnisRolls(0);
        controller->OngetNumFrames(0);
        controller->OngetCurrFrameIdx(0);
        return gltest::HarnessProbe::LogLines();
    }
    DotmatrixAnimationManualController* controller = nullptr;
    gltest::HarnessProbe* probe = nullptr;
};

// Builds the log Report should return, in the order it calls the slots: rolls, frame count,
// current frame.
std::vector<std::string> Lines(const char* rolls, int frames, int current) {
    return {std::string("probe.bool=") + rolls, "probe.Qo::s64=" + std::to_string(frames),
            "probe.Qo::s64=" + std::to_string(current)};
}

TEST(AnimationController, ReportsWhetherItRollsItsFramesAndTheFrameShown) {
    ControllerRig rig;
    struct Case {
        float position;
        int expected;
    };
    // The current frame is the position truncated, so 3.9 gives 3, and it is held at the last
    // frame, so 25.0 gives 9.
    for (const Case& c :
         {Case{0.0f, 0}, Case{0.7f, 0}, Case{1.0f, 1}, Case{3.9f, 3}, Case{9.5f, 9}, Case{25.0f, 9}}) {
        SCOPED_TRACE(c.position);
        rig.Movie()->position = c.position;
        EXPECT_EQ(rig.Report(), Lines("false", 10, c.expected));
    }
    rig.controller->OnplayAt(3);
    EXPECT_TRUE(rig.Movie()->playing);
    EXPECT_FLOAT_EQ(rig.Movie()->position, 3.0f);
    EXPECT_EQ(rig.Report(), Lines("true", 10, 3));

    // "play" is registered and does nothing.
    rig.controller->Onstop(0);
    // With the movie stopped at 2.0, a "play" that did anything would show as a changed flag or
    // position.
    rig.Movie()->position = 2.0f;
    rig.controller->Onplay(0);
    EXPECT_FALSE(rig.Movie()->playing);
    EXPECT_FLOAT_EQ(rig.Movie()->position, 2.0f);
}

TEST(AnimationController, ResetRewindsWithoutChangingWhetherItPlays) {
    for (bool playing : {true, false}) {
        SCOPED_TRACE(playing);
        ControllerRig rig;
        rig.controller->OnplayAt(5);
        if (!playing)
            rig.controller->Onstop(0);
        rig.anim->SetLockedFrame(4);
        // The speed is turned negative by hand to show that the reset makes it positive again,
        // besides rewinding and dropping the lock.
        rig.Movie()->speed = -rig.Movie()->speed;
        rig.controller->OnReset(0);
        EXPECT_EQ(rig.Movie()->playing, playing);
        EXPECT_FLOAT_EQ(rig.Movie()->position, 0.0f);
        EXPECT_GT(rig.Movie()->speed, 0.0f);
        EXPECT_EQ(rig.anim->GetLockedFrame(), -1);
    }
}

TEST(AnimationController, ALockHoldsOnTheMessageChannelUntilPlayAtRestarts) {
    ControllerRig rig;
    DMInterface* messages = rig.Channel("messages", 10);
    messages->Play(rig.anim);
    messages->On();
    rig.controller->OnplayAt(0);
    rig.controller->OnlockFrame(2);
    EXPECT_EQ(rig.anim->GetLockedFrame(), 2);
    for (int pass = 0; pass < 3; ++pass) {
        // Each step is worth 2.5 frames, 7.5 over the three passes, so an unlocked movie would
        // have left frame 2.
        rig.device.process(0.25f);
        rig.dm->Process();
        EXPECT_EQ(rig.Movie()->frameToShow(), 2) << pass;
    }
    rig.controller->OnplayAt(0);
    EXPECT_EQ(rig.anim->GetLockedFrame(), -1);
    // With the lock gone, 0.3 s from frame 0 gives frame 3.
    rig.device.process(0.3f);
    rig.dm->Process();
    EXPECT_EQ(rig.Movie()->frameToShow(), 3) << "playing again from frame 0";

    // Locking the current frame truncates as the report does: 4.6 locks frame 4.
    rig.Movie()->position = 4.6f;
    rig.controller->OnlockCurrentFrame(0);
    EXPECT_EQ(rig.anim->GetLockedFrame(), 4);
    rig.controller->OnunLockCurrentFrame(0);
    EXPECT_EQ(rig.anim->GetLockedFrame(), -1);
    // The argument is 2^32 + 7, so keeping the low 32 bits leaves 7.
    rig.controller->OnlockFrame(0x100000007LL);
    EXPECT_EQ(rig.anim->GetLockedFrame(), 7) << "the low 32 bits";
}

TEST(AnimationController, WithoutAnAnimationItsSlotsDoNothingAndFireNothing) {
    ControllerRig rig;
    rig.controller->Setanim(nullptr);
    // The lock is set straight on the animation. It must still read 3 at the end, which shows that
    // no slot reached the animation the controller used to have.
    rig.anim->SetLockedFrame(3);
    EXPECT_TRUE(rig.Report().empty());
    rig.controller->OnplayAt(2);
    rig.controller->OnReset(0);
    rig.controller->OnlockFrame(1);
    rig.controller->OnlockCurrentFrame(0);
    rig.controller->OnunLockCurrentFrame(0);
    rig.controller->Onstop(0);
    EXPECT_FALSE(rig.Movie()->playing);
    EXPECT_EQ(rig.anim->GetLockedFrame(), 3);
}

} // namespace
} // namespace dmtest
