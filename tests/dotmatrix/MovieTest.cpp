// Movie playback: position and speed, loops, the playing and idle lists, the device's
// processing, and the state records.

#include "DotMatrixFixtures.h"
#include "support/RecordingOutputStream.h"

using namespace qotest;

namespace {

// Plays movies through a device and checks position, lists and saved state. A movie sits on the
// device's playing list while it plays and on the idle list otherwise, and process advances the
// playing ones by seconds times speed, so a position counts frames. Passing the end stops a movie
// and moves it over, unless a loop takes it back first. Loading a state record sets the fields and
// also puts the movie on the list that fits.
class Movies : public DotMatrixTest {
protected:
    DotMatrixDevice device;
    // Makes a movie of one-dot frames, as the tests look at timing and not at pixels. It belongs
    // to the device, so callers must not delete it.
    DotMatrixMovie* movie(int frames, float fps) {
        DotMatrixMovie* m = device.createMovie(Qo::ConstString("m"), fps);
        std::vector<DotRows> f(size_t(frames), DotRows{"2"});
        EXPECT_TRUE(loadFile(*m, DotMatrixWriter::movie(f)));
        return m;
    }
    bool inList(const DmxProcessDump& list, const DotMatrixMovie* m) const {
        for (const DmxProcessDump::Node* n = list.head; n; n = n->next)
            if (n == m)
                return true;
        return false;
    }
    std::string record(const DotMatrixMovie& m) {
        RecordingOutputStream out;
        m.saveState(out);
        return out.text();
    }
};

TEST_F(Movies, PlaysToItsLastFrameAndStopsPastIt) {
    DotMatrixMovie* m = movie(10, 10);
    m->playForward(0);
    // Four steps of 0.25 s at 10 frames a second give exactly 10. That is not yet past the end, so
    // the movie still plays and shows its last frame, index 9.
    for (int i = 0; i < 4; ++i)
        device.process(0.25f);
    EXPECT_FLOAT_EQ(m->position, 10);
    EXPECT_TRUE(m->playing) << "position 10 is not past 10 frames";
    EXPECT_TRUE(inList(device.playingMovies, m));
    EXPECT_EQ(m->frameToShow(), 9);
    device.process(0.01f);
    EXPECT_FALSE(m->playing);
    EXPECT_TRUE(inList(device.idleMovies, m));
    EXPECT_FALSE(inList(device.playingMovies, m));
    device.process(1);
    EXPECT_FLOAT_EQ(m->position, 10.1f) << "idle movies are not advanced";
}

TEST_F(Movies, LoopsJumpBackTheirCount) {
    DotMatrixMovie* m = movie(10, 10);
    m->playForward(0);
    m->position = 5.5f;
    m->loopStart = 2;
    m->loopEnd = 5;
    m->loopCount = 1;
    // 5.5 + 0.1 x 10 = 6.5 is past loop end 5, whose frame lasts until 6. The loop from 2 to 5
    // counts 4 frames, so the position goes back to 2.5.
    m->update(0.1f);
    EXPECT_FLOAT_EQ(m->position, 2.5f);
    EXPECT_EQ(m->loopCount, 0);
    m->update(0.4f); // past frame 6 again
    EXPECT_FLOAT_EQ(m->position, 6.5f);

    m->position = 5.5f;
    m->loopCount = -1;
    for (int i = 0; i < 20; ++i)
        m->update(0.1f);
    EXPECT_LT(m->position, 6.0f);
    EXPECT_LT(m->loopCount, -1) << "a negative count keeps looping";
    EXPECT_TRUE(m->playing);
    // The count goes down with each jump, and the lowest value has nothing below it. Half a second
    // moves the position 5 frames on, well past the loop end, so a jump is due here.
    m->loopCount = INT32_MIN;
    m->update(0.5f);
    EXPECT_EQ(m->loopCount, INT32_MIN) << "stays endless without overflow";
}

TEST_F(Movies, ProcessSurvivesAMovieLeavingThePlayingList) {
    DotMatrixMovie* a = movie(2, 10);
    DotMatrixMovie* b = movie(20, 10);
    DotMatrixMovie* c = movie(2, 10);
    for (DotMatrixMovie* m : {a, b, c})
        m->playForward(0);
    // Five frames take a and c past their 2 frames but not b past its 20. Both neighbours leave
    // the list while process walks it, and b must still be advanced exactly once.
    device.process(0.5f);
    EXPECT_FALSE(a->playing);
    EXPECT_TRUE(b->playing);
    EXPECT_FALSE(c->playing);
    EXPECT_FLOAT_EQ(b->position, 5);
    EXPECT_EQ(device.playingMovies.head, b);
    EXPECT_EQ(b->next, nullptr);
}

TEST_F(Movies, StateRecordsRoundTripAndMoveTheMovieBetweenLists) {
    DotMatrixMovie* m = movie(4, 12);
    // The first byte holds the flags, here just the one for the speed, followed by 12.0 as a
    // big-endian float, 41 40 00 00. The position 0 is left out. The length 5 keeps the zero bytes
    // in the expected string.
    EXPECT_EQ(record(*m), std::string("\x04\x41\x40\x00\x00", 5)) << "stopped at 0, speed 12";

    DotMatrixMovie* one = movie(4, 12);
    DotMatrixMovie* two = movie(4, 8);
    one->playForward(2);
    two->loopStart = 1;
    two->loopEnd = 3;
    two->loopCount = -2;
    two->position = 1.5f;
    RecordingOutputStream out;
    device.saveState(out);
    const std::string saved = out.text();

    DotMatrixDevice other;
    DotMatrixMovie* copies[3];
    // All movies are named m, so their order of creation pairs them with the originals. They start
    // with speed 1, which shows that the speeds compared below come from the record.
    for (DotMatrixMovie*& c : copies)
        c = other.createMovie(Qo::ConstString("m"), 1);
    Qo::MemoryInputStream in(saved.data(), int(saved.size()));
    other.loadState(in);
    EXPECT_FALSE(in.hasFailed());
    EXPECT_EQ(in.getAvailable(), 0);
    const DotMatrixMovie* originals[3] = {m, one, two};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copies[i]->playing, originals[i]->playing) << i;
        EXPECT_EQ(copies[i]->position, originals[i]->position) << i;
        EXPECT_EQ(copies[i]->speed, originals[i]->speed) << i;
        EXPECT_EQ(copies[i]->loopStart, originals[i]->loopStart) << i;
        EXPECT_EQ(copies[i]->loopEnd, originals[i]->loopEnd) << i;
        EXPECT_EQ(copies[i]->loopCount, originals[i]->loopCount) << i;
        EXPECT_EQ(inList(other.playingMovies, copies[i]), originals[i]->playing) << i;
    }

    // Bit 0 clear moves a playing movie back; absent fields load as 0.
    const uint8_t stop[1] = {0};
    Qo::MemoryInputStream stopIn(stop, 1);
    copies[1]->loadState(stopIn);
    EXPECT_FALSE(copies[1]->playing);
    EXPECT_TRUE(inList(other.idleMovies, copies[1]));
    EXPECT_EQ(copies[1]->speed, 0);
    EXPECT_EQ(copies[1]->position, 0);
}

TEST_F(Movies, AMovieWithoutFramesShowsNothingAndStops) {
    DotMatrixMovie* m = movie(0, 10);
    EXPECT_EQ(m->frameToShow(), -1);
    m->playForward(0);
    // With no frames the end is at 0, so the first step to 0.1 is already past it.
    device.process(0.01f);
    EXPECT_FALSE(m->playing);
}

TEST_F(Movies, LoadingTakesTheSpeedsMagnitude) {
    DotMatrixMovie* m = device.createMovie(Qo::ConstString("m"), -5);
    ASSERT_TRUE(loadFile(*m, DotMatrixWriter::movie({{"2"}})));
    EXPECT_EQ(m->speed, 5);
    m->loadableDestroy();
    EXPECT_EQ(m->frameCount, 0);
}

} // namespace
