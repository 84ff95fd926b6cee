// Display channels: the order of the running list, the per-frame and drawing passes, a
// message channel's processing, adding and clearing, its end reports under re-entry, saving,
// and the lifetime of the messages it holds.

#include <algorithm>

#include "glcore/support/SaveHarness.h"
#include "mokdotmatrix/ChannelFixture.h"
#include "support/CountingNew.h"

namespace dmtest {
namespace {

// Probes share one static log, so the entries of several probes stand in the order their signals
// arrived. Most tests compare the whole list, which checks the order and the absence of extra
// reports at once.
std::vector<std::string>& Log() {
    return ChannelProbe::Log();
}

// ---- order ---------------------------------------------------------------------------------

TEST(ChannelOrder, InsertsAsTheSearchMeetsEqualPriorities) {
    struct Case {
        std::vector<int> existing;
        int added;
        int expectedIndex;
    };
    // Lists run from high to low. A new priority goes to the slot that keeps that order, and among
    // equals to where a halving search first hits one. With 30, 20, 20, 20, 10 the middle index is
    // (0+4)/2 = 2 and already holds 20, so the result is 2. With four entries the middle is
    // (0+3)/2 = 1, so the result is 1, not the end of the equal run.
    const Case cases[] = {
        {{}, 5, 0},
        {{20}, 20, 0},
        {{30, 20, 10}, 25, 1},
        {{30, 20, 10}, 5, 3},
        {{30, 20, 10}, 40, 0},
        {{30, 20, 20, 20, 10}, 20, 2},
        {{30, 20, 20, 10}, 20, 1},
        {{30, 30, 30}, 10, 3},
    };
    ChannelRig rig;
    // The counter runs on across the cases because one rig serves them all, which keeps the
    // channel names distinct. The trace therefore shows 0, 1, 3, 7 and so on, not the index of the
    // case.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(made));
        GLSortedArray<DMInterfaceBase, DMICompare> list;
        for (int p : c.existing) {
            auto* channel = rig.engine.Make<DMInterfaceBase>("c" + std::to_string(made++));
            channel->StorePriority(p);
            // Adding straight to the items skips the search, so the starting order is exactly the
            // one written in the case. Each case must therefore list its priorities from high to
            // low.
            list.items.add(channel);
        }
        auto* added = rig.engine.Make<DMInterfaceBase>("c" + std::to_string(made++));
        added->StorePriority(c.added);
        EXPECT_EQ(list.Insert(added), c.expectedIndex);
        // The lookup must return the very channel just added, even when its neighbours have the
        // same priority.
        EXPECT_EQ(list.ExactFind(added), c.expectedIndex);
    }
}

TEST(ChannelOrder, ExactFindTellsEqualPrioritiesApart) {
    ChannelRig rig;
    GLSortedArray<DMInterfaceBase, DMICompare> list;
    std::vector<DMInterfaceBase*> channels;
    for (const char* name : {"a", "b", "c"}) {
        channels.push_back(rig.engine.Make<DMInterfaceBase>(name));
        channels.back()->StorePriority(7);
        list.items.add(channels.back());
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.ExactFind(channels[size_t(i)]), i);
    // Same priority as the three entries, but not in the list. A lookup that compared priorities
    // alone would find one of them, and Remove would then take out the wrong channel.
    auto* stranger = rig.engine.Make<DMInterfaceBase>("d");
    stranger->StorePriority(7);
    EXPECT_EQ(list.ExactFind(stranger), -1);
    EXPECT_FALSE(list.Remove(stranger));
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(ChannelOrder, SetPriorityMovesARunningChannelAtBothDebugVersions) {
    for (int debugVersion : {0, 1}) {
        SCOPED_TRACE("debugVersion " + std::to_string(debugVersion));
        ChannelRig rig(20, debugVersion);
        DMInterface* a = rig.Channel("a", 10);
        DMInterface* b = rig.Channel("b", 20);
        DMInterface* c = rig.Channel("c", 30);
        // Given a priority but not switched on, so it stays out of the running list until the last
        // step looks at it.
        DMInterface* idle = rig.Channel("idle", 15);
        for (DMInterface* channel : {a, b, c})
            channel->On();
        EXPECT_EQ(rig.Running(), (std::vector<std::string>{"c:30", "b:20", "a:10"}));
        a->SetPriority(40);
        EXPECT_EQ(rig.Running(), (std::vector<std::string>{"a:40", "c:30", "b:20"}));
        // The slot cuts the value to 32 bits.
        const long long wide = (1LL << 32) + 25;
        // 2^32 + 25 keeps its low 32 bits, 25, so the channel drops from the top to between 30 and
        // 20. Taken at full width it would have stayed first.
        a->OnsetPriority(wide);
        EXPECT_EQ(rig.Running(), (std::vector<std::string>{"c:30", "a:25", "b:20"}));
        // A channel that does not run only stores its priority.
        idle->SetPriority(50);
        EXPECT_EQ(idle->GetPriority(), 50);
        // Had the idle channel been inserted, 50 would have put it on top and made the count four.
        EXPECT_EQ(rig.Running().size(), 3u);
    }
}

TEST(ChannelOrder, InitialisationTakesThePriorityFromOwnerOrDelta) {
    ChannelRig rig;
    auto* owner = rig.engine.Make<GLResourceOwnerBase>("owner");
    owner->priority = 100;
    DMInterface* owned = rig.engine.Make<DMInterface>("owned");
    owned->SetOwner(owner);
    owned->SetpriorityDelta(-5);
    owned->SetPriority(1000); // a logic-file Priority is always replaced
    // Initialisation computes the owner's priority plus the delta, 100 - 5 = 95, and overwrites
    // the 1000. The owner and the delta must be set before this call.
    owned->CheckInitialized();
    EXPECT_EQ(owned->GetPriority(), 95);

    // Without an owner the delta itself becomes the priority. A delta of 0 ends up as 25, and the
    // stored delta changes with it. The -3 below passes through unchanged, so negative values are
    // not replaced by that default.
    DMInterface* plain = rig.Channel("plain", 0);
    EXPECT_EQ(plain->GetPriority(), 25);
    EXPECT_EQ(plain->GetpriorityDelta(), 25);
    DMInterface* delta = rig.Channel("delta", 25);
    EXPECT_EQ(delta->GetPriority(), 25);
    DMInterface* low = rig.Channel("low", -3);
    EXPECT_EQ(low->GetPriority(), -3);
    EXPECT_EQ(plain->postPostLoadOrder, 42);
}

// ---- the passes ----------------------------------------------------------------------------

TEST(DisplayPass, WithoutRunningChannelsTheBufferIsBlankAndTheTopStays) {
    ChannelRig rig;
    DMInterface* channel = rig.Channel("a", 10);
    rig.dm->topChannel = channel;
    // The buffer starts full of 2s, so the zeros counted afterwards can only come from the pass
    // having blanked it.
    std::fill(rig.device.presentBuffer, rig.device.presentBuffer + 128 * 32, (unsigned char)2);
    rig.dm->Process();
    EXPECT_EQ(std::count(rig.device.presentBuffer, rig.device.presentBuffer + 128 * 32, 0), 128 * 32);
    EXPECT_TRUE(rig.Frame("channels_blank"));
    EXPECT_EQ(rig.dm->topChannel, channel);
}

TEST(DisplayPass, AChannelThatDoesNotStopLetsLowerOnesDraw) {
    ChannelRig rig;
    DMInterface* high = rig.Channel("high", 20);
    DMInterface* low = rig.Channel("low", 10);
    high->SetstopProcess(false);
    low->SetstopProcess(false);
    high->Play(rig.Animation("ha", bandMovie(0, 9, '2', 50)));
    low->Play(rig.Animation("la", bandMovie(20, 29, '1', 50)));
    high->On();
    low->On();
    rig.dm->Process();
    EXPECT_EQ(rig.Dot(5, 3), 2);
    EXPECT_EQ(rig.Dot(25, 3), 1);
    EXPECT_TRUE(rig.Frame("channels_no_stop"));
    EXPECT_EQ(rig.dm->topChannel, nullptr); // nobody covered the display
    // Although "high" runs above it and draws, it is "low" that becomes the top once it stops the
    // pass: the top is the channel that covers the display, not simply the first in the list.
    low->SetstopProcess(true);
    rig.dm->Process();
    EXPECT_EQ(rig.dm->topChannel, low);
}

TEST(DisplayPass, ADelayedChannelDrawsOverAnOpaqueOneBelowItOnly) {
    ChannelRig rig;
    DMInterface* delayed = rig.Channel("delayed", 30);
    DMInterface* opaque = rig.Channel("opaque", 20);
    DMInterface* below = rig.Channel("below", 10);
    // A delayed channel is set aside on the way down and drawn after the walk has ended, which is
    // how its 2 at column 5 replaces the opaque channel's 1. "below" is delayed as well, but the
    // walk stops at the opaque channel before reaching it, so being delayed does not get it drawn.
    delayed->SetdelayedPaint(true);
    below->SetdelayedPaint(true);
    delayed->Play(rig.Animation("da", bandMovie(0, 9, '2', 50)));
    opaque->Play(rig.Animation("oa", bandMovie(0, 19, '1', 50)));
    below->Play(rig.Animation("ba", bandMovie(40, 49, '2', 50)));
    for (DMInterface* channel : {delayed, opaque, below})
        channel->On();
    rig.dm->Process();
    EXPECT_EQ(rig.Dot(5, 0), 2);  // the delayed channel over the opaque one
    EXPECT_EQ(rig.Dot(15, 0), 1); // the opaque one
    EXPECT_EQ(rig.Dot(45, 0), 0); // below the opaque one: not drawn
    EXPECT_TRUE(rig.Frame("channels_delayed"));
    EXPECT_EQ(rig.dm->topChannel, delayed);
}

TEST(DisplayPass, SetAsideChannelsDrawInTheOrderTheDiridVersionSays) {
    // Three set-aside channels over columns 0..19; the last to draw a column shows.
    struct Case {
        int diridVersion;
        unsigned char column5;
        unsigned char column15;
    };
    // At version 9 the channels draw first, second, third: column 5 ends with the third's 0, and
    // column 15, which the third does not reach, with the second's 2. At version 10 the first
    // channel draws last and its 1 shows in both columns.
    for (const Case& c : {Case{9, 0, 2}, Case{10, 1, 1}}) {
        SCOPED_TRACE("diridVersion " + std::to_string(c.diridVersion));
        ChannelRig rig(c.diridVersion, 1);
        DMInterface* first = rig.Channel("first", 30);
        DMInterface* second = rig.Channel("second", 20);
        DMInterface* third = rig.Channel("third", 10);
        for (DMInterface* channel : {first, second, third}) {
            channel->SetdelayedPaint(true);
            channel->SetstopProcess(false);
            channel->On();
        }
        first->Play(rig.Animation("fa", bandMovie(0, 19, '1', 50)));
        second->Play(rig.Animation("sa", bandMovie(0, 19, '2', 50)));
        // The value '0' is a drawn dark dot, not a transparent one, so at column 5 it can cover
        // the bands under it. Its shorter band is what lets the two columns tell the orders apart.
        third->Play(rig.Animation("ta", bandMovie(0, 9, '0', 50)));
        rig.dm->Process();
        EXPECT_EQ(rig.Dot(5, 0), c.column5);
        EXPECT_EQ(rig.Dot(15, 0), c.column15);
        EXPECT_TRUE(rig.Frame("channels_set_aside_dirid" + std::to_string(c.diridVersion)));
    }
}

TEST(DisplayPass, ATakeoverClearsTheOldTopOnlyWhenItAsksForIt) {
    for (bool clearIfNotVisible : {true, false}) {
        SCOPED_TRACE(clearIfNotVisible ? "clears" : "keeps");
        ChannelRig rig;
        DMInterface* high = rig.Channel("high", 20);
        DMInterface* low = rig.Channel("low", 10);
        low->SetClearIfNotVisible(clearIfNotVisible);
        low->AddMsg(rig.Message("lowmsg", 100.0f));
        low->On();
        // This pass makes "low" the top channel. The takeover acts on the top left by the previous
        // pass, so without this step there would be no old top to clear.
        rig.dm->Process();
        ASSERT_EQ(rig.dm->topChannel, low);
        high->AddMsg(rig.Message("highmsg", 100.0f));
        high->On();
        rig.dm->Process();
        EXPECT_EQ(rig.dm->topChannel, high);
        EXPECT_EQ(low->Messages.count, clearIfNotVisible ? 0 : 1);
        // Clearing also takes the channel out of the running state. When it is not asked for, the
        // covered channel keeps both its message and its run flag. The 100-second messages rule
        // out a timeout as the cause.
        EXPECT_EQ(low->GetRun(), !clearIfNotVisible);
    }
}

TEST(DisplayPass, TopAnimationsDrawOverMessagesOthersUnder) {
    ChannelRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    channel->AddMsg(rig.Message("m", 100.0f, "A"));
    channel->On();
    rig.dm->Process();
    // Looks up the first dot the text lights with 2, so the test needs no knowledge of the glyphs.
    // Both movies fill the whole display with 1, so the value at this dot tells whether the
    // message or an animation was drawn last.
    int lit = -1;
    for (int i = 0; i < 128 * 32 && lit < 0; ++i)
        if (rig.device.presentBuffer[i] == 2)
            lit = i;
    ASSERT_GE(lit, 0) << "the message draws";
    DotmatrixAnimation* under = rig.Animation("under", bandMovie(0, 127, '1', 50));
    channel->Play(under);
    rig.dm->Process();
    EXPECT_EQ(rig.device.presentBuffer[lit], 2);
    EXPECT_TRUE(rig.Frame("channels_message_over_animation"));
    DotmatrixAnimation* over = rig.Animation("over", bandMovie(0, 127, '1', 50));
    over->Settop(true);
    channel->Play(over);
    rig.dm->Process();
    EXPECT_EQ(rig.device.presentBuffer[lit], 1);
    EXPECT_TRUE(rig.Frame("channels_top_animation_over_message"));
}

TEST(DisplayPass, TheDumpPrintsNothingAndAResetForgetsTheTop) {
    ChannelRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    channel->AddMsg(rig.Message("m", 100.0f, "AB"));
    channel->Play(rig.Animation("a", bandMovie(0, 3, '2', 5)));
    channel->On();
    rig.dm->Process();
    rig.dm->Dump();
    EXPECT_EQ(rig.dm->topChannel, channel);
    // The pass above set the top channel, so the null checked next is the reset's doing. The reset
    // also empties the channel and takes it off the running list.
    rig.ResetEngine();
    EXPECT_EQ(rig.dm->topChannel, nullptr);
    EXPECT_TRUE(channel->IsEmpty());
    EXPECT_FALSE(channel->GetRun());
    EXPECT_TRUE(rig.Running().empty());
}

// ---- processing a message channel ----------------------------------------------------------

TEST(ChannelProcess, AStoppedMovieReportsItsEnd) {
    ChannelRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    Event* event = rig.MakeEvent("E");
    DotmatrixAnimation* animation = rig.Animation("a", bandMovie(0, 3, '2', 3));
    channel->AnimEnd.Add(animation, rig.Entry(event, "d"));
    channel->Play(animation);
    channel->On();
    rig.dm->Process();
    EXPECT_TRUE(Log().empty());
    // Three frames at 15 per second last 0.2 seconds, so ten seconds is well past the end.
    rig.device.process(10.0f); // past the last frame
    rig.dm->Process();
    EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.anim_end(c,d)"}));
    EXPECT_EQ(channel->Anims.count, 0);
    // The link between channel and animation is held on both sides, and ending the movie must
    // remove both. With nothing left to show, the channel also stops running.
    EXPECT_EQ(animation->channels.count, 0);
    EXPECT_FALSE(channel->GetRun());
    // An entry a load could not resolve ends the same way.
    channel->Anims.add(nullptr);
    // The channel left the running list when it emptied, so it has to be switched on again for the
    // next pass to reach the null entry.
    channel->On();
    rig.dm->Process();
    EXPECT_EQ(channel->Anims.count, 0);
    EXPECT_FALSE(channel->GetRun());
}

TEST(ChannelProcess, ALockedFrameHolds) {
    ChannelRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    DotmatrixAnimation* animation = rig.Animation("a", bandMovie(0, 3, '2', 10));
    channel->Play(animation);
    channel->On();
    animation->SetLockedFrame(2);
    // Each step of 0.2 seconds is worth 3 frames at 15 per second. The three steps make 9 frames
    // of a 10-frame movie, so an unlocked movie would have moved on without reaching its end.
    for (int i = 0; i < 3; ++i) {
        rig.device.process(0.2f);
        rig.dm->Process();
        EXPECT_EQ(animation->movie->frameToShow(), 2);
    }
}

TEST(ChannelProcess, TheSoundStartsOncePerPlayAtOrPastItsFrame) {
    ChannelRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    auto* sample = rig.engine.Make<CountingSample>("s");
    DotmatrixAnimation* animation = rig.Animation("a", bandMovie(0, 3, '2', 20));
    animation->Setsound(sample);
    animation->Setsound_delay_idx(3);
    channel->Play(animation);
    channel->On();
    DotMatrixMovie* movie = animation->movie;
    movie->speed = 0.0f; // the test moves the frame
    const float frames[] = {0.0f, 2.0f, 3.0f, 4.0f, 9.0f};
    // The sound is due at frame 3: frames 0 and 2 are too early, frame 3 starts it, and at frames
    // 4 and 9 the channel already knows it as played, so the count stays at 1.
    const int expected[] = {0, 0, 1, 1, 1};
    for (int i = 0; i < 5; ++i) {
        movie->position = frames[i];
        rig.dm->Process();
        EXPECT_EQ(sample->plays, expected[i]) << "frame " << frames[i];
    }
    // Again after the next play; a movie that jumps over the frame still starts it.
    channel->Play(animation);
    // Set again after Play so that the positions written by hand hold.
    movie->speed = 0.0f;
    movie->position = 1.0f;
    rig.dm->Process();
    EXPECT_EQ(sample->plays, 1);
    // Frame 3 itself is never shown in this play. The test is whether the position has reached the
    // mark, not whether it equals it, so 7.5 starts the sound. The count reaching 2 also shows
    // that Play forgot the earlier start.
    movie->position = 7.5f;
    rig.dm->Process();
    EXPECT_EQ(sample->plays, 2);
}

TEST(ChannelProcess, AnEmptiedChannelFiresFinishedOnceAndLeaves) {
    ChannelRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    auto* probe = rig.engine.Make<ChannelProbe>("P");
    rig.Connect(channel, "finished", probe, "finished");
    Event* event = rig.MakeEvent("E");
    GLPtr<MsgBase> message = rig.Message("m", 1.0f);
    channel->MsgEnd.Add(message, rig.Entry(event, "x"));
    channel->AddMsg(message);
    // Gives up the test's own reference, so from here on the message is kept alive by the
    // channel's list and by the key in MsgEnd.
    message = GLPtr<MsgBase>();
    channel->On();
    rig.dm->Process();
    EXPECT_TRUE(Log().empty());
    // Two seconds is past the one-second message. The first pass ends it, reports it and lets the
    // channel leave; the second pass is there to prove that "finished" is not fired again.
    rig.engine.SetTime(rig.engine.GetTime() + 2.0f);
    rig.dm->Process();
    rig.dm->Process();
    EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.msg_end(c,x)", "EProbe.last_message_end(c,x)",
                                               "P.finished"}));
    EXPECT_TRUE(rig.Running().empty());

    // Switched on without content: it leaves at the next pass.
    Log().clear();
    channel->On();
    // On puts the channel on the running list at once, even without content. It is the pass that
    // finds it empty, fires "finished" and drops it.
    EXPECT_EQ(rig.Running().size(), 1u);
    rig.dm->Process();
    EXPECT_TRUE(rig.Running().empty());
    EXPECT_EQ(Log(), (std::vector<std::string>{"P.finished"}));
}

TEST(ChannelProcess, TheStateTellsContentAndClearing) {
    ChannelRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    // An animation counts 1 and a message 2, so both together give 3. The value follows the
    // content directly: the channel is never switched on here and no pass runs.
    EXPECT_EQ(channel->GetState(), 0);
    channel->Play(rig.Animation("a", bandMovie(0, 3, '2', 50)));
    EXPECT_EQ(channel->GetState(), 1);
    channel->AddMsg(rig.Message("m", 10.0f));
    EXPECT_EQ(channel->GetState(), 3);
    EXPECT_FLOAT_EQ(channel->GetStateF(), 3.0f);
    channel->AnimsReset();
    EXPECT_EQ(channel->GetState(), 2);
    Event* event = rig.MakeEvent("E");
    channel->MsgEnd.Add(channel->Messages[0], rig.Entry(event, ""));
    std::vector<int> seen;
    // Samples the state from inside each report. During the clear it reads exactly 4, whatever the
    // content was, so a handler can tell a clear from ordinary play.
    gltest::Find<ChannelProbe>(rig.engine, "EProbe")->reaction = [&](const std::string&) {
        seen.push_back(channel->GetState());
    };
    channel->Clear();
    // msg_end inside the clear, last_message_end once it is over.
    EXPECT_EQ(seen, (std::vector<int>{4, 0}));
    EXPECT_EQ(channel->GetState(), 0);
}

// ---- adding messages -----------------------------------------------------------------------

TEST(ChannelAddMsg, TheSameKeyIsReplacedSilently) {
    ChannelRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    Event* event = rig.MakeEvent("E");
    GLPtr<MsgBase> first = rig.Message("k", 10.0f);
    channel->MsgEnd.Add(first, rig.Entry(event, ""));
    channel->AddMsg(first);
    // Processing makes the first message count as shown rather than new, so the replacement is
    // tested on a message that an ordinary new one could displace.
    channel->ProcessDMI();
    GLPtr<MsgBase> second = rig.Message("k", 10.0f);
    channel->AddMsg(second);
    EXPECT_TRUE(Log().empty());
    ASSERT_EQ(channel->Messages.count, 1);
    EXPECT_EQ(channel->Messages[0].Get(), second.Get());
    // The replaced message takes its end entry with it. Were the entry left behind, its event
    // would stay tied to a message that is no longer in the channel.
    EXPECT_EQ(channel->MsgEnd.GetCount(), 0);
}

TEST(ChannelAddMsg, ADisplacedMessageReportsBeforeTheNewOneIsAppended) {
    for (bool naturalOnly : {false, true}) {
        SCOPED_TRACE(naturalOnly ? "natural ends only" : "every end");
        ChannelRig rig;
        DMInterface* channel = rig.Channel("c", 10);
        Event* event = rig.MakeEvent("E", naturalOnly);
        GLPtr<MsgBase> shown = rig.Message("a", 10.0f);
        channel->MsgEnd.Add(shown, rig.Entry(event, "1"));
        channel->AddMsg(shown);
        // Needed for the displacement: a message that has not been processed yet counts as new and
        // would stay beside "b".
        channel->ProcessDMI();
        std::vector<int> countsSeen;
        gltest::Find<ChannelProbe>(rig.engine, "EProbe")->reaction = [&](const std::string&) {
            countsSeen.push_back(channel->Messages.count);
        };
        channel->AddMsg(rig.Message("b", 10.0f));
        // Being displaced is not a natural end. An event that wants natural ends only gets
        // msg_cleared and no last_message_end, while any other event gets both end reports.
        if (naturalOnly)
            EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.msg_cleared(c,1)"}));
        else
            EXPECT_EQ(Log(),
                      (std::vector<std::string>{"EProbe.msg_end(c,1)", "EProbe.last_message_end(c,1)"}));
        // During the reports the old message is already gone and the new one not yet added, so a
        // handler sees an empty channel.
        for (int count : countsSeen)
            EXPECT_EQ(count, 0);
        ASSERT_EQ(channel->Messages.count, 1);
        EXPECT_EQ(channel->Messages[0]->GetKey(), GLStr::Ref("b"));
    }
}

TEST(ChannelAddMsg, ReplaceOnlyAndNewMessagesKeepOthers) {
    ChannelRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    channel->AddMsg(rig.Message("a", 10.0f));
    channel->AddMsg(rig.Message("b", 10.0f)); // "a" is still new: it stays
    EXPECT_EQ(channel->Messages.count, 2);
    channel->ProcessDMI();
    GLPtr<MsgBase> replacing = rig.Message("c", 10.0f);
    // A replace-only message removes just a message with its own key. No "c" is held, so "a" and
    // "b" stay and the count goes from 2 to 3, although both have been processed.
    replacing->SetReplaceOnly(true);
    channel->AddMsg(replacing);
    EXPECT_EQ(channel->Messages.count, 3);
    channel->AddMsg(GLPtr<MsgBase>());
    EXPECT_EQ(channel->Messages.count, 3);
    // After this pass all three are no longer new, so the ordinary message "d" displaces them
    // together and the count falls from 3 to 1.
    channel->ProcessDMI();
    channel->AddMsg(rig.Message("d", 10.0f));
    EXPECT_EQ(channel->Messages.count, 1);
}

// ---- re-entry ------------------------------------------------------------------------------

TEST(ChannelReentry, AClearReenteredFromAnEndReportReportsTheLastMessageOnce) {
    ChannelRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    Event* animEvent = rig.MakeEvent("A");
    Event* msgEvent = rig.MakeEvent("M");
    DotmatrixAnimation* animation = rig.Animation("a", bandMovie(0, 3, '2', 50));
    channel->AnimEnd.Add(animation, rig.Entry(animEvent, "x"));
    channel->Play(animation);
    GLPtr<MsgBase> message = rig.Message("m", 10.0f);
    channel->MsgEnd.Add(message, rig.Entry(msgEvent, "y"));
    channel->AddMsg(message);
    message = GLPtr<MsgBase>();
    // The outer clear ends the animation first, and its report starts a second clear while the
    // message is still held. The message must then be reported once in all, not by both levels.
    gltest::Find<ChannelProbe>(rig.engine, "AProbe")->reaction = [&](const std::string&) {
        channel->Clear();
    };
    channel->Clear();
    EXPECT_EQ(Log(), (std::vector<std::string>{"AProbe.anim_end(c,x)", "MProbe.msg_end(c,y)",
                                               "MProbe.last_message_end(c,y)"}));
    // The depth counts nested clears. Back at zero, it shows that both levels have unwound and
    // that the channel no longer counts as being cleared.
    EXPECT_EQ(channel->clearDepth, 0);
    EXPECT_TRUE(channel->IsEmpty());
}

TEST(ChannelReentry, ClearWithoutMessageQueueRestoresTheQueueFlag) {
    ChannelRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    channel->SetusingEventQueue(true);
    Event* event = rig.MakeEvent("E");
    GLPtr<MsgBase> message = rig.Message("m", 10.0f);
    channel->MsgEnd.Add(message, rig.Entry(event, ""));
    channel->AddMsg(message);
    // Starts as true so that the test also fails if the reaction never runs.
    bool during = true;
    gltest::Find<ChannelProbe>(rig.engine, "EProbe")->reaction = [&](const std::string&) {
        during = channel->GetusingEventQueue();
    };
    // The queue flag is off only while this call clears, and the end report arrives inside that
    // span. Afterwards the flag must have its earlier value again.
    channel->OnclearWithoutMessageQueue();
    EXPECT_FALSE(during);
    EXPECT_TRUE(channel->GetusingEventQueue());
}

TEST(ChannelReentry, EndReportsThatClearAnotherChannelSkipNoneAndRunNoneTwice) {
    ChannelRig rig;
    // The priorities fix the order of the pass: a, then b, then d. All three messages have run out
    // by then, so each channel has an end to report.
    std::vector<DMInterface*> channels = {rig.Channel("a", 30), rig.Channel("b", 20), rig.Channel("d", 10)};
    for (DMInterface* channel : channels) {
        Event* event =
            rig.MakeEvent("E" + Str(Qo::PureString(channel->id.GetText(), int(channel->id.GetLength()))));
        GLPtr<MsgBase> message = rig.Message("m", 1.0f);
        channel->MsgEnd.Add(message, rig.Entry(event, ""));
        channel->AddMsg(message);
        channel->On();
    }
    gltest::Find<ChannelProbe>(rig.engine, "EaProbe")->reaction = [&](const std::string& line) {
        // The reaction runs for a's last_message_end too; the comparison keeps the clear to the
        // first report.
        if (line == "EaProbe.msg_end(a,)")
            channels[1]->Clear();
    };
    rig.engine.SetTime(rig.engine.GetTime() + 2.0f);
    rig.dm->Process();
    // b's two reports stand between a's two because b is cleared from inside a's msg_end. The pass
    // must then not report b again, although b was still due, and must still reach d after the
    // running list changed under it.
    EXPECT_EQ(Log(), (std::vector<std::string>{"EaProbe.msg_end(a,)", "EbProbe.msg_end(b,)",
                                               "EbProbe.last_message_end(b,)", "EaProbe.last_message_end(a,)",
                                               "EdProbe.msg_end(d,)", "EdProbe.last_message_end(d,)"}));
    EXPECT_TRUE(rig.Running().empty());
}

// ---- saving --------------------------------------------------------------------------------

class ChannelSave : public ::testing::Test {
protected:
    // A channel showing two messages (one keyed in MsgEnd), an animation with a sound mark.
    void Fill() {
        channel = rig.Channel("c", 10);
        event = rig.MakeEvent("E");
        // 200 frames at 15 per second last over 13 seconds, longer than either message, so the
        // animation is still playing in every state the tests compare.
        animation = rig.Animation("a", bandMovie(0, 3, '2', 200));
        sample = rig.engine.Make<CountingSample>("s");
        animation->Setsound(sample);
        // The messages start at 5, so "k" is due at 8 and "plain" at 7. A start other than zero
        // lets the load tests tell remaining time from absolute time.
        rig.engine.SetTime(5.0f);
        GLPtr<MsgBase> keyed = rig.Message("k", 3.0f);
        channel->MsgEnd.Add(keyed, rig.Entry(event, "data"));
        channel->AddMsg(keyed);
        channel->AddMsg(rig.Message("plain", 2.0f));
        channel->Play(animation);
        channel->On();
        rig.dm->Process(); // the sound starts and is marked
        ASSERT_EQ(sample->plays, 1);
        ASSERT_TRUE(channel->GetRun());
    }

    ChannelRig rig;
    // These pointers stay in use across a reset and a load: both change what the objects hold,
    // while the tests go on reading the same objects.
    DMInterface* channel = nullptr;
    Event* event = nullptr;
    DotmatrixAnimation* animation = nullptr;
    CountingSample* sample = nullptr;
};

TEST_F(ChannelSave, TheContentComesBackSharedAndEndsOnTime) {
    Fill();
    const std::vector<unsigned char> bytes = gltest::SaveEngine(rig.engine);
    rig.ResetEngine();
    ASSERT_TRUE(channel->IsEmpty());
    ASSERT_TRUE(rig.Running().empty());
    // The clock is far past the saved end times of 7 and 8. Had absolute times been restored, both
    // messages would end at the first pass.
    rig.engine.SetTime(100.0f);
    ASSERT_TRUE(gltest::LoadEngine(rig.engine, bytes, false));
    EXPECT_TRUE(channel->GetRun());
    EXPECT_EQ(rig.Running(), (std::vector<std::string>{"c:10"}));
    ASSERT_EQ(channel->Messages.count, 2);
    ASSERT_EQ(channel->MsgEnd.GetCount(), 1);
    // The list entry and the MsgEnd key must come back as one object, not two equal copies,
    // because end entries are found by the message they were added for. Two holders make a
    // reference count of 2.
    EXPECT_EQ(channel->MsgEnd[0].key.Get(), channel->Messages[0].Get());
    EXPECT_EQ(channel->Messages[0]->refCount, 2u);
    EXPECT_EQ(channel->Anims.count, 1);
    EXPECT_EQ(animation->channels.count, 1);
    // The restored mark is what keeps the sound from starting again at the next pass, where the
    // play count is still 1.
    EXPECT_EQ(channel->AnimSoundsPlayed.GetCount(), 1);
    // The game goes on from the load: the messages end three seconds after their start.
    rig.dm->Process();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(sample->plays, 1);
    // From 100, "plain" ends at 102 and "k" at 103. At 102.5 the first is over but has no end
    // entry, and "k" is still held, so nothing is logged yet.
    rig.engine.SetTime(102.5f);
    rig.dm->Process();
    EXPECT_TRUE(Log().empty());
    rig.engine.SetTime(103.5f);
    rig.dm->Process();
    EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.msg_end(c,data)", "EProbe.last_message_end(c,data)"}));
}

TEST_F(ChannelSave, AHotseatLoadClearsTheChannelAsNotNatural) {
    Fill();
    event->SetendReport_Only_NaturalDeath(true);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(rig.engine);
    // Set after saving, so the bytes are an ordinary save and the clearing happens on the load
    // side.
    rig.engine.userFlags.insert("HotseatSaveMode");
    ASSERT_TRUE(gltest::LoadEngine(rig.engine, bytes));
    // One entry, because "plain" has no event, and msg_cleared rather than msg_end, because the
    // event now accepts natural ends only.
    EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.msg_cleared(c,data)"}));
    EXPECT_TRUE(channel->IsEmpty());
    EXPECT_FALSE(channel->GetRun());
}

TEST_F(ChannelSave, ThreeHundredReferencesToOneMessageLoadAndRelease) {
    channel = rig.Channel("c", 10);
    GLPtr<MsgBase> message = rig.Message("m", 10.0f);
    for (int i = 0; i < 300; ++i)
        channel->Messages.add(message);
    message = GLPtr<MsgBase>();
    EXPECT_EQ(channel->Messages[0]->refCount, 300u);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(rig.engine);
    rig.ResetEngine();
    ASSERT_TRUE(gltest::LoadEngine(rig.engine, bytes));
    ASSERT_EQ(channel->Messages.count, 300);
    EXPECT_EQ(channel->Messages[0].Get(), channel->Messages[299].Get());
    EXPECT_EQ(channel->Messages[0]->refCount, 300u);
    const int live = Msg::GetObjectPool().GetLiveCount();
    rig.ResetEngine();
    // All 300 entries shared one object, so releasing them lowers the live count by one.
    EXPECT_EQ(Msg::GetObjectPool().GetLiveCount(), live - 1);
}

// ---- lifetime ------------------------------------------------------------------------------

// Damaged message records in a saved channel: a class that is no message or none at all, a
// cut record, a reference to a key never written. The load is refused and no message is left
// behind.
TEST_F(ChannelSave, DamagedMessageRecordsAreRefusedWithoutLeftovers) {
    Fill();
    const std::vector<unsigned char> bytes = gltest::SaveEngine(rig.engine);
    // The class name is stored as its length followed by its letters. The search finds the first
    // message record, and the cases below damage the bytes around this point.
    const unsigned char msg[] = {3, 'M', 's', 'g'};
    const auto found = std::search(bytes.begin(), bytes.end(), msg, msg + 4);
    ASSERT_NE(found, bytes.end());
    const size_t at = size_t(found - bytes.begin());
    // The five bytes before the name are read and changed below, so they must exist.
    ASSERT_GE(at, 5u);
    ASSERT_EQ(bytes[at - 5], 1);
    // Swaps the four bytes of the name for another name and keeps the rest. The new name carries
    // its own length, so the result may be longer: "Event" takes six bytes and adds two.
    const auto replaced = [&](std::vector<unsigned char> with) {
        std::vector<unsigned char> out(bytes.begin(), bytes.begin() + long(at));
        out.insert(out.end(), with.begin(), with.end());
        out.insert(out.end(), bytes.begin() + long(at) + 4, bytes.end());
        return out;
    };
    std::vector<unsigned char> unknownKey = bytes;
    // A 1 here marks a record written out in full. With 0 it becomes a reference by key, and the
    // changed key byte points it at an object the save does not contain.
    unknownKey[at - 5] = 0;
    unknownKey[at - 4] = 0x77;
    const struct {
        const char* name;
        std::vector<unsigned char> state;
    } cases[] = {
        {"an event's class", replaced({5, 'E', 'v', 'e', 'n', 't'})},
        {"an unknown class", replaced({6, 'N', 'o', 'S', 'u', 'c', 'h'})},
        {"a cut record", std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(at) + 4)},
        {"a key never written", unknownKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the channel before counting, so the number is taken without the messages of Fill
        // or of the case before. The reset after the refused load drops whatever part was read,
        // and a higher count then means a message was left behind.
        rig.ResetEngine();
        const int liveBefore = Msg::GetObjectPool().GetLiveCount();
        EXPECT_FALSE(gltest::LoadEngine(rig.engine, c.state));
        rig.ResetEngine();
        EXPECT_TRUE(channel->IsEmpty());
        EXPECT_EQ(Msg::GetObjectPool().GetLiveCount(), liveBefore);
    }
}

TEST(ChannelLifetime, AMessageHeldTwiceDiesAtTheSecondRemoval) {
    ChannelRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    Event* event = rig.MakeEvent("E");
    GLPtr<MsgBase> message = rig.Message("m", 10.0f);
    channel->AddMsg(message);
    channel->MsgEnd.Add(message, rig.Entry(event, ""));
    // With the test's reference gone, the list and the MsgEnd key are the two holders left.
    // Removing the first must not free the message, and removing the second must.
    message = GLPtr<MsgBase>();
    const int live = Msg::GetObjectPool().GetLiveCount();
    channel->Messages.removeAt(0);
    EXPECT_EQ(Msg::GetObjectPool().GetLiveCount(), live);
    channel->MsgEnd.RemoveAt(0);
    EXPECT_EQ(Msg::GetObjectPool().GetLiveCount(), live - 1);
}

TEST(ChannelLifetime, ASteadyMessageLoopAllocatesNothingAfterWarmUp) {
    ChannelRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    channel->On();
    // Unconnected: the reports themselves cost nothing.
    Event* event = rig.engine.Make<Event>("E");
    // The vector keeps both messages alive through all rounds, so the loop reuses the same two
    // objects.
    std::vector<GLPtr<MsgBase>> messages = {rig.Message("a", 0.5f, "AB"), rig.Message("b", 0.5f, "C")};
    auto round = [&] {
        for (GLPtr<MsgBase>& message : messages) {
            // Restarts the timer so that a message that has already ended can be shown again. The
            // cast relies on the rig giving its messages a SimpleTimer.
            static_cast<SimpleTimer*>(message->GetTimer().Get())->SetStart(rig.engine.GetTime());
            // Added anew each time because the entry goes when its message ends.
            channel->MsgEnd.Add(message, rig.Entry(event, ""));
            channel->AddMsg(message);
            channel->On();
            // Four steps of 0.25 make one second, twice the message's 0.5, so each message ends
            // within its turn and the channel empties and leaves. That is why On is called again
            // for the next one.
            for (int i = 0; i < 4; ++i) {
                rig.engine.SetTime(rig.engine.GetTime() + 0.25f);
                rig.dm->Process();
            }
        }
    };
    // The first rounds let arrays and pools grow to the size they need. The counter starts after
    // them, so the 20 measured rounds, 40 message showings, must get by with the memory already
    // held.
    for (int i = 0; i < 3; ++i)
        round();
    qotest::AllocationCounter counter;
    for (int i = 0; i < 20; ++i)
        round();
    EXPECT_EQ(counter.allocations(), 0);
}

} // namespace
} // namespace dmtest
