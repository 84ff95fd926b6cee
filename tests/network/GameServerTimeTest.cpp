/*
 * Tests the client's server-time synchronisation and timers against a loopback time server, with
 * both sides reading one fake UTC clock. utcClock turns the fixture's tick clock into a date, and
 * anchor moves that date without touching the ticks. A test calls startTime to connect and create
 * the server, sets the offsets or timers it wants, ticks until a step or state is reached, and
 * compares the result with the device's own reading. Ticks of zero length let messages travel
 * while no time passes, which allows exact comparisons.
 */
#include "TransactionFixture.h"

#include "PlatformLib/GameServerTime.h"
#include "netserver/TimeServer.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace connectiontest {
namespace servertimetest {

using qotest::TimeServer;
using qotest::TransactionServer;
using qotest::WireBytes;

// One second is 2^24 units, so a microsecond is about 16.8 units and survives the trip to units
// and back: 1 µs becomes 17 units, which rounds back to 1 µs.
const int64_t Units = int64_t(1) << 24;
const int64_t Day = 86400;

// The device's UTC clock: an anchor date and the fake clock's time since the anchor, in whole
// microseconds, so that every reading is a whole microsecond.
int64_t g_anchorUnits = 0;
// The tick clock's reading when the anchor was set. It has to change together with g_anchorUnits,
// or utcClock would add the wrong elapsed time to the date.
int64_t g_anchorClock = 0;
// Rounds to the nearest unit, halves away from zero, so negative offsets mirror positive ones: 1
// gives 17 and -1 gives -17. The product overflows int64_t beyond 2^39 µs, about 6.4 days, so a
// whole date in microseconds must not go through here.
int64_t UnitsOfMicroseconds(int64_t us) {
    return (us * Units + (us >= 0 ? 500000 : -500000)) / 1000000;
}
int64_t utcClock() {
    // Elapsed time in units. The product on the next line sets the same limit of about 6.4 days
    // after an anchor.
    const int64_t passed = channeltest::g_clockUnits.load() - g_anchorClock;
    return g_anchorUnits + UnitsOfMicroseconds((passed * 1000000 + Units / 2) / Units);
}

// Days from 0001-01-01 to 2026-12-17.
const int64_t AnchorDay = 739966;

class ServerTimeTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // The date is set before the source is installed, so the first reading through it is
        // already 10:00:00 on the anchor day.
        anchor(AnchorDay * Day + 10 * 3600, 0);
        Qo::BigTime::setUtcSource(&utcClock);
    }
    // The client's object goes first, then the time server, which was built on server and
    // transactions and must not outlive them. The fake UTC source is removed last, so the base
    // class still tears down on the fake clock.
    void TearDown() override {
        time = nullptr;
        GameServerTime::Release();
        timeServer.reset();
        SignedInTest::TearDown();
        Qo::BigTime::setUtcSource(nullptr);
    }

    // From now on the device's UTC clock reads seconds and microseconds since year one.
    static void anchor(int64_t seconds, int64_t microseconds) {
        // Taking the tick clock anew restarts the elapsed part at zero. The seconds convert
        // exactly; just the microseconds are rounded.
        g_anchorClock = channeltest::g_clockUnits.load();
        g_anchorUnits = seconds * Units + UnitsOfMicroseconds(microseconds);
    }

    void startTime(bool signedIn = true) {
        if (signedIn)
            signIn();
        else {
            // The plain connection stops at Connected, so transactions that require a sign-in fail
            // on it.
            startControl();
            transactions = std::make_unique<TransactionServer>(*server);
            connectPlain();
            ASSERT_TRUE(reach(Connected));
        }
        // The server gets the same utcClock as the client, so with no offset set the two sides
        // agree and a measured offset comes from SetOffsets, the field's limit or the turnaround.
        timeServer =
            std::make_unique<TimeServer>(*server, *transactions, &utcClock, &channeltest::clockSeconds);
        // The server's sub-second field holds 65,535 µs at most: the device's clock starts
        // where the offsets of the tests stay below it.
        anchor(AnchorDay * Day + 10 * 3600, 10000);
        time = GameServerTime::Get();
        // Registered on the instance fetched here. The tests that call Release and Get again do
        // not register anew and so must not rely on expired.
        time->GetTimerExpiredEvent().RegisterEventHandler(
            Qo::Delegate<void(const Qo::PureString&)>::create<ServerTimeTest, &ServerTimeTest::OnExpired>(
                *this));
    }

    void OnExpired(const Qo::PureString& name) { expired.push_back(str(name)); }

    // Ticks without moving the clock: no turnaround.
    bool syncStill() {
        // The clock stands still, so no timeout can end a synchronisation that hangs; the limit of
        // 200 ticks does.
        return runUntil([&] { return time->IsSynced(); }, 200, 0.0);
    }
    // With the default dt of 0 a step is reached without using up any of its waiting time.
    bool reachStep(eTimeSyncStep step, int maxTicks = 400, double dt = 0.0) {
        return runUntil([&] { return time->GetSyncStep() == step; }, maxTicks, dt);
    }

    // Positive when a is the later time.
    static int64_t microsecondsBetween(const PlatformLib::DateTime& a, const PlatformLib::DateTime& b) {
        return (a - b).GetMicroseconds();
    }

    void writeConfig(const std::string& text) {
        const Qo::EmbeddedString<1024> path =
            System::Get()->GetExternalCacheFilePath(Qo::PureString("GameServerTime.cfg"));
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the next GameServerTime is fetched. Existing text is replaced.
        std::ofstream(str(path)) << text;
    }

    std::unique_ptr<TimeServer> timeServer;
    RCOReference<GameServerTime> time;
    // Names in the order their events came, so a repeated event shows up as a repeated name.
    std::vector<std::string> expired;
};

TEST_F(ServerTimeTest, FiveExchangesGiveTheTruncatedMeanOffset) {
    struct Case {
        const char* what;
        // A list of one serves all five exchanges. Each offset has to keep the server's sub-second
        // within its field: 10,000 µs at the start plus 40,000 from 2.04 s gives 50,000.
        std::vector<int64_t> offsets;
        // The sum divided by five and cut toward zero: 6 / 5 gives 1, and -6 / 5 gives -1 where
        // rounding down would give -2.
        int64_t mean;
        // The mean as telemetry prints it, in seconds with three decimals. A mean of -1 µs keeps
        // its sign and prints as -0.000.
        const char* seconds;
    } cases[] = {
        {"2.04 s ahead", {2040000}, 2040000, "2.040"},
        {"a rounding-down mean", {1, 1, 1, 1, 2}, 1, "0.000"},
        {"a negative mean goes toward zero", {-1, -1, -1, -1, -2}, -1, "-0.000"},
        {"behind by a day", {-Day * 1000000}, -Day * 1000000, "-86400.000"},
    };
    startTime();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an unsynced client, while the connection and the time server stay. That
        // is why requests are counted as a difference below.
        GameServerTime::Release();
        anchor(AnchorDay * Day + 10 * 3600, 10000);
        time = GameServerTime::Get();
        timeServer->SetOffsets(c.offsets);
        const int requestsBefore = timeServer->Requests();
        // Before the synchronisation the stamp is the device's, negated.
        EXPECT_EQ(time->GetTimeStamp(false), -int64_t(GameServerTime::DeviceUTCTime().ToExactQoTime()));
        // Cleared so that the single event expected below is the one this synchronisation sends.
        sink.events.clear();
        ASSERT_TRUE(syncStill());
        EXPECT_EQ(timeServer->Requests() - requestsBefore, 5);
        EXPECT_EQ(time->GetMeanOffset(), c.mean);
        EXPECT_EQ(time->GetMeanTurnaround(), 0.0);
        // No time passes on the fake clock: the corrected clock is exact to the microsecond.
        EXPECT_EQ(microsecondsBetween(time->GetUTCTime(false), GameServerTime::DeviceUTCTime()), c.mean);
        EXPECT_EQ(time->GetTimeStamp(false), int64_t(time->GetUTCTime(false).ToExactQoTime()));
        // The sign of the stamp tells the two states apart: negative before the synchronisation,
        // positive after it.
        EXPECT_GT(time->GetTimeStamp(false), 0);
        // Telemetry records carry the same stamp.
        EXPECT_EQ(PlatformLib::GetTelemetryTimeStamp(), time->GetTimeStamp(false));
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(sink.events[0].name, "TimeSync");
        // The mean offset comes first, then the mean turnaround, which is zero because the clock
        // stood still.
        EXPECT_EQ(sink.events[0].parameters, (std::vector<std::string>{c.seconds, "0.000"}));
        // Offsets of later replies count no more.
        timeServer->SetOffsets({0});
    }
}

TEST_F(ServerTimeTest, TheSyncedClockRunsOnThePlatformClock) {
    startTime();
    timeServer->SetOffsets({2040000});
    ASSERT_TRUE(syncStill());
    // With time passing, the platform clock's millisecond steps allow a millisecond.
    for (int i = 0; i < 100; ++i)
        tick(0.1);
    // Ten seconds have passed for both clocks, so the distance between them must still be the
    // 2,040,000 µs the server set.
    const int64_t ahead = microsecondsBetween(time->GetUTCTime(false), GameServerTime::DeviceUTCTime());
    EXPECT_NEAR(double(ahead), 2040000.0, 1000.0);
}

TEST_F(ServerTimeTest, HalfTheTurnaroundIsAddedToTheServersTime) {
    startTime();
    // The server reads its time when the request arrives and its reply is held 0.2 s: the
    // estimate adds half the turnaround to what the server said. Each offset puts the
    // server's sub-second at 10,000 µs, within its field.
    server->HoldRepliesUntil(1e9);
    int64_t offsetSum = 0;
    for (int exchange = 0; exchange < 5; ++exchange) {
        // The device's microseconds within the current second. If they are 210,000, the offset
        // becomes -200,000 and the server's time lands on 10,000 µs.
        const int64_t subSecond = ((utcClock() % Units) * 1000000 + Units / 2) / Units;
        offsetSum += 10000 - subSecond;
        timeServer->SetOffsets({10000 - subSecond});
        const int replies = timeServer->Replies();
        // Waits with the clock still until the server has made its reply. The server's time is
        // then known to be read at the moment the offset was worked out for.
        ASSERT_TRUE(runUntil([&] { return timeServer->Replies() > replies; }, 100, 0.0));
        // Lets the held reply go 0.2 s from now; the 0.01 s ticks that follow are what the client
        // measures as turnaround.
        server->HoldRepliesUntil(channeltest::clockSeconds() + 0.2);
        ASSERT_TRUE(runUntil([&] { return time->GetSyncStep() != eTimeSyncStep::WaitForReply; }, 100, 0.01));
        // Held again before the next request goes out, or its reply could slip through without the
        // delay.
        server->HoldRepliesUntil(1e9);
    }
    // A moment already past, so nothing is held back any longer.
    server->HoldRepliesUntil(-1);
    ASSERT_TRUE(runUntil([&] { return time->IsSynced(); }, 10, 0.0));
    const double turnaround = time->GetMeanTurnaround();
    EXPECT_NEAR(turnaround, 0.2, 0.025);
    // The client takes the server's time plus half the turnaround and subtracts its own time on
    // arrival, a full turnaround after the request. What is left is the offset less half the
    // turnaround: with 0.2 s, an offset of 0 is measured as -100,000 µs.
    EXPECT_NEAR(double(time->GetMeanOffset()), double(offsetSum) / 5 - turnaround * 1e6 / 2, 2000.0);
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events.back().parameters[1].substr(0, 3), "0.2");
}

TEST_F(ServerTimeTest, TheSubSecondFieldStopsAt65535Microseconds) {
    anchor(AnchorDay * Day, 500000);
    // The year is big-endian, 0x07EA for 2026, then month, day, hour, minute and second in a byte
    // each. The half second does not fit in the last two bytes, which stay at 0xFFFF.
    EXPECT_EQ(TimeServer::Reply(utcClock()), (WireBytes{0x07, 0xEA, 12, 17, 0, 0, 0, 0xFF, 0xFF}));
    startTime();
    // startTime has moved the clock to 10,000 µs past the second, so the half second is set again.
    anchor(AnchorDay * Day, 500000);
    timeServer->SetOffsets({0});
    ASSERT_TRUE(syncStill());
    // The server says 65,535 µs while the device reads 500,000, so the client measures -434,465 µs
    // although the clocks agree.
    EXPECT_EQ(time->GetMeanOffset(), 65535 - 500000);
}

TEST_F(ServerTimeTest, ADropBelowConnectedDiscardsTheSamples) {
    startTime();
    timeServer->AnswerOnly(2);
    // The third request goes out after the first two replies have been taken, so two samples exist
    // while the third exchange hangs.
    ASSERT_TRUE(runUntil([&] { return timeServer->Requests() == 3; }, 200, 0.0));
    ASSERT_TRUE(reachStep(eTimeSyncStep::WaitForReply));
    EXPECT_EQ(time->GetSampleCount(), 2);
    connection->Disconnect(false);
    ASSERT_TRUE(reach(Disconnected, 100));
    // One more tick lets the client see the lost connection and return to Start.
    tick(0.0);
    EXPECT_EQ(time->GetSampleCount(), 0);
    EXPECT_EQ(time->GetSyncStep(), eTimeSyncStep::Start);
    EXPECT_FALSE(time->IsSynced());
}

TEST_F(ServerTimeTest, ASilentServerIsGivenUpAfter3000Seconds) {
    startTime();
    timeServer->AnswerOnly(1);
    ASSERT_TRUE(runUntil([&] { return timeServer->Requests() == 2; }, 200, 0.0));
    ASSERT_TRUE(reachStep(eTimeSyncStep::WaitForReply));
    EXPECT_EQ(time->GetSampleCount(), 1);
    // The link stays up (the server's idle pings) while the clock runs on in 5 s steps.
    for (int i = 0; i < 599; ++i)
        tick(5.0);
    ASSERT_TRUE(stateIs(SignedIn));
    EXPECT_EQ(time->GetSyncStep(), eTimeSyncStep::WaitForReply);
    EXPECT_EQ(time->GetSampleCount(), 1);
    tick(5.0);
    // The tick before this one brings the wait to 3,000 s; a still tick gives the client another
    // pass at that time. The sample from the answered exchange is dropped too.
    tick(0.0);
    EXPECT_EQ(time->GetSampleCount(), 0);
}

TEST_F(ServerTimeTest, ShortAndUnexpectedRepliesAreIgnored) {
    startTime();
    timeServer->AnswerOnly(0);
    ASSERT_TRUE(reachStep(eTimeSyncStep::WaitForReply));
    const WireBytes good = TimeServer::Reply(utcClock());
    WireBytes shortReply{'D'};
    // A whole reply has nine bytes after the letter; this one has eight and must not end the wait.
    shortReply.insert(shortReply.end(), good.begin(), good.end() - 1);
    server->SendPacket(0, shortReply);
    for (int i = 0; i < 5; ++i)
        tick(0.0);
    EXPECT_EQ(time->GetSyncStep(), eTimeSyncStep::WaitForReply);
    EXPECT_EQ(time->GetSampleCount(), 0);

    // Synced and done: a reply then is no sample.
    timeServer->AnswerOnly(-1);
    // A fresh instance synchronises from the start, now that the server answers without limit.
    GameServerTime::Release();
    time = GameServerTime::Get();
    ASSERT_TRUE(reachStep(eTimeSyncStep::Done));
    // This reply is whole and would count as a sample during WaitForReply, so the step alone
    // decides that it is ignored.
    WireBytes late{'D'};
    late.insert(late.end(), good.begin(), good.end());
    server->SendPacket(0, late);
    for (int i = 0; i < 5; ++i)
        tick(0.0);
    EXPECT_EQ(time->GetSyncStep(), eTimeSyncStep::Done);
    EXPECT_EQ(time->GetSampleCount(), 0);
}

TEST_F(ServerTimeTest, GameResumedUnsyncsAndSyncsAgain) {
    startTime();
    timeServer->SetOffsets({1000});
    ASSERT_TRUE(syncStill());
    const int requests = timeServer->Requests();
    // The event acts at once: the checks below hold without a tick in between.
    System::Get()->EnterForegroundEvent.Trigger();
    EXPECT_FALSE(time->IsSynced());
    EXPECT_EQ(time->GetSyncStep(), eTimeSyncStep::Start);
    EXPECT_LT(time->GetTimeStamp(false), 0);
    // The device's time again until five new samples.
    EXPECT_EQ(microsecondsBetween(time->GetUTCTime(false), GameServerTime::DeviceUTCTime()), 0);
    ASSERT_TRUE(syncStill());
    EXPECT_EQ(timeServer->Requests() - requests, 5);
}

TEST_F(ServerTimeTest, TheRecordCarriesTheOffsetIntoAnUnsyncedClock) {
    startTime();
    // The server stays silent, so an offset seen below can come from the record alone.
    timeServer->AnswerOnly(0);
    // Eight bytes hold the whole record, one 64-bit offset in microseconds.
    RCOReference<WriteBuffer> record(new WriteBuffer(8));
    record->WriteInt64(-250000);
    ReadBuffer in(record);
    time->Load(in);
    EXPECT_EQ(time->GetMeanOffset(), -250000);
    EXPECT_EQ(microsecondsBetween(time->GetUTCTime(false), GameServerTime::DeviceUTCTime()), -250000);
    RCOReference<WriteBuffer> out(new WriteBuffer(8));
    time->Save(out);
    EXPECT_EQ(ReadBuffer(out).ReadInt64(), -250000);
    // A cut record changes nothing.
    ReadBuffer cut = ReadBuffer::Attach("\x01\x02", 2);
    // Two of the eight bytes are there, so the offset loaded before has to stay as it was.
    time->Load(cut);
    EXPECT_EQ(time->GetMeanOffset(), -250000);
}

TEST_F(ServerTimeTest, TheConfigurationFileShiftsOrReplacesTheAdjustedTime) {
    struct Case {
        const char* what;
        const char* file;      // null: no file
        int64_t adjustedAhead; // of the corrected clock, in microseconds; -1: the device's time
    } cases[] = {
        {"no file", nullptr, 0},
        {"no section", "Other:GameServerTime = {\n\tEnableDebugTime = \"true\"\n\tOffset = \"1d\"\n}\n", 0},
        {"a section of another type", "GameServerTime:ScoreboardFilter = {\n}\n", 0},
        {"debug off", "GameServerTime:GameServerTime = {\n\tUseLocalTime = \"false\"\n\tOffset = \"1d\"\n}\n",
         0},
        {"local time",
         "GameServerTime:GameServerTime = {\n\tEnableDebugTime = \"true\"\n\tUseLocalTime = \"true\"\n}\n",
         -1},
        {"a day ahead",
         "GameServerTime:GameServerTime = {\n\tEnableDebugTime = \"true\"\n\tUseLocalTime = \"false\"\n"
         "\tOffset = \"1d\"\n}\n",
         Day * 1000000},
    };
    // The section's properties, in order, with their defaults.
    const GameServerTimeSection defaults(Qo::PureString("x"), true);
    EXPECT_FALSE(defaults.GetEnableDebugTime());
    // True by default, so a file that wants its Offset applied has to set UseLocalTime to false,
    // as the last case does.
    EXPECT_TRUE(defaults.GetUseLocalTime());
    EXPECT_EQ(defaults.GetOffset().getLength(), 0);
    const SectionDesc* desc = GameServerTimeSection::GetDescStatic();
    ASSERT_EQ(desc->properties.count, 3);
    EXPECT_EQ(str(desc->properties[0]->GetName()), "EnableDebugTime");
    EXPECT_EQ(str(desc->properties[1]->GetName()), "UseLocalTime");
    EXPECT_EQ(str(desc->properties[2]->GetName()), "Offset");
    EXPECT_EQ(str(desc->name), "GameServerTime");
    EXPECT_EQ(desc->version, 1);

    startTime();
    timeServer->SetOffsets({3000000});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Qo::EmbeddedString<1024> path =
            System::Get()->GetExternalCacheFilePath(Qo::PureString("GameServerTime.cfg"));
        // Takes away the previous case's file, so that the case without one really finds none.
        std::remove(str(path).c_str());
        if (c.file)
            writeConfig(c.file);
        // The file is in place before the new instance is fetched, so it is there whenever the
        // instance reads it.
        GameServerTime::Release();
        time = GameServerTime::Get();
        // Before the synchronisation no offset applies.
        if (c.adjustedAhead >= 0) {
            // Even the day-ahead case gives 0 here: the configured shift waits for the
            // synchronisation too.
            EXPECT_EQ(microsecondsBetween(time->GetUTCTime(true), time->GetUTCTime(false)), 0);
        }
        ASSERT_TRUE(syncStill());
        const PlatformLib::DateTime device = GameServerTime::DeviceUTCTime();
        // The unadjusted time is never shifted.
        EXPECT_EQ(microsecondsBetween(time->GetUTCTime(false), device), 3000000);
        // Local time drops the server's 3 s as well and equals the device's. A day ahead comes on
        // top of them: 86,403 s past the device's time.
        if (c.adjustedAhead < 0)
            EXPECT_EQ(microsecondsBetween(time->GetUTCTime(true), device), 0);
        else
            EXPECT_EQ(microsecondsBetween(time->GetUTCTime(true), time->GetUTCTime(false)), c.adjustedAhead);
    }
}

TEST_F(ServerTimeTest, TimersFollowTheServer) {
    startTime();
    timeServer->SetTimer("daily", 5.0);
    // Zero seconds left means the timer has already ended, so its event comes with the first
    // answer.
    timeServer->SetTimer("bonus", 0.0);
    ASSERT_TRUE(reachStep(eTimeSyncStep::Done));
    // The all-timers request, then the ended timer's event at once.
    ASSERT_EQ(timeServer->TimerRequests().size(), 1u);
    EXPECT_EQ(timeServer->TimerRequests()[0], (WireBytes{1, 1}));
    EXPECT_EQ(expired, std::vector<std::string>{"bonus"});
    const GameServerTimer* daily = time->FindTimer(Qo::PureString("daily"));
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(daily->m_state, GameServerTimer::Running);
    EXPECT_NEAR(time->GetRemainingTime(Qo::PureString("daily")), 5.0, 0.001);

    // At its end the client asks the server once and the server's 0 raises the event once.
    ASSERT_TRUE(runUntil([&] { return daily->m_state == GameServerTimer::WaitingForServer; }, 700, 0.01));
    ASSERT_TRUE(runUntil([&] { return daily->m_state == GameServerTimer::NotRunning; }, 100, 0.01));
    // Two more seconds in which a second question or a second event would show up in the checks
    // below.
    for (int i = 0; i < 20; ++i)
        tick(0.1);
    EXPECT_EQ(expired, (std::vector<std::string>{"bonus", "daily"}));
    ASSERT_EQ(timeServer->TimerRequests().size(), 2u);
    // The 5 before the name is its length in bytes.
    EXPECT_EQ(timeServer->TimerRequests()[1], (WireBytes{1, 3, 5, 'd', 'a', 'i', 'l', 'y'}));
}

TEST_F(ServerTimeTest, ShortTimerResultsEndWith4) {
    startTime();
    // The client's own timers request is out of the way by now, so the scripted result goes to the
    // transaction made below.
    ASSERT_TRUE(reachStep(eTimeSyncStep::Done));
    EXPECT_TRUE(expired.empty());
    auto manager = [] { return GameServer::Get()->GetTransactionManager(); };
    auto finish = [&](const RCOReference<GameServerTransaction>& t) {
        return runUntil([&] { return t->GetState() == eProcessState::Finished; }, 300, 0.01);
    };
    {
        // One whole entry, then one cut in its seconds: the first stays.
        WireBytes body{3, 1, 'a'};
        TimeServer::AppendFloat64(body, 30.0);
        // Timer b has seven bytes where its seconds take eight.
        body.insert(body.end(), {1, 'b', 0, 0, 0, 0, 0, 0, 0});
        timeServer->ScriptTimerResult(body);
        RCOReference<GameServerTransaction> t(
            new GameServerSyncAllTimersTransaction(manager(), PPtr<GameServerTime>(time.Get())));
        ASSERT_TRUE(finish(t));
        EXPECT_EQ(t->GetErrorCode(), GSTransaction_BadReply);
        ASSERT_NE(time->FindTimer(Qo::PureString("a")), nullptr);
        EXPECT_NEAR(time->GetRemainingTime(Qo::PureString("a")), 30.0, 0.1);
        EXPECT_EQ(time->FindTimer(Qo::PureString("b")), nullptr);
    }
    for (const WireBytes& body : {WireBytes{}, WireBytes{2}}) {
        timeServer->ScriptTimerResult(body);
        RCOReference<GameServerTransaction> t(
            new GameServerSyncAllTimersTransaction(manager(), PPtr<GameServerTime>(time.Get())));
        ASSERT_TRUE(finish(t));
        EXPECT_EQ(t->GetErrorCode(), GSTransaction_BadReply);
    }
    {
        // Seven zero bytes again fall short of a float64. Read as 0 they would end timer a, so its
        // state, its time left and the missing event are checked.
        timeServer->ScriptTimerResult(WireBytes(7, 0));
        RCOReference<GameServerTransaction> t(new GameServerSyncTimerTransaction(
            manager(), PPtr<GameServerTime>(time.Get()), Qo::PureString("a")));
        ASSERT_TRUE(finish(t));
        EXPECT_EQ(t->GetErrorCode(), GSTransaction_BadReply);
        EXPECT_EQ(time->FindTimer(Qo::PureString("a"))->m_state, GameServerTimer::Running);
        EXPECT_GT(time->GetRemainingTime(Qo::PureString("a")), 25.0);
    }
    EXPECT_TRUE(expired.empty());
}

TEST_F(ServerTimeTest, TheFloat64IsReadInItsPinnedByteOrder) {
    WireBytes bytes;
    TimeServer::AppendFloat64(bytes, 1.5);
    // Little-endian: 1.5 is 0x3FF8000000000000, so its two non-zero bytes come last.
    EXPECT_EQ(bytes, (WireBytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
}

TEST_F(ServerTimeTest, WithoutSignInTheTimersAreAskedAgainAndAgain) {
    startTime(false);
    timeServer->SetTimer("daily", 50.0);
    // Synchronising the clock works without a sign-in; just the timers need one.
    ASSERT_TRUE(syncStill());
    // Every attempt fails with 3 after the 2 s grace and is made again; none reaches the server.
    int attempts = 0;
    eTimeSyncStep last = time->GetSyncStep();
    for (int i = 0; i < 100; ++i) {
        tick(0.1);
        // Counts entries into the step and not the ticks spent in it. In the 10 s of this loop,
        // attempts of about 2 s each give at least three.
        if (time->GetSyncStep() == eTimeSyncStep::WaitForTimers && last != eTimeSyncStep::WaitForTimers)
            ++attempts;
        last = time->GetSyncStep();
    }
    EXPECT_GE(attempts, 3);
    EXPECT_NE(time->GetSyncStep(), eTimeSyncStep::Done);
    EXPECT_TRUE(transactions->Messages().empty());
    EXPECT_EQ(time->FindTimer(Qo::PureString("daily")), nullptr);
}

} // namespace servertimetest
} // namespace connectiontest
