// The telemetry service against the loopback server's channel 'M', on the injected clock:
// when packets go, which replies remove them, refusals and silence, offline filling, the
// configuration reply and its files, users, the forced report, the state file and the stop
// and pause flushes.

#include "TransactionFixture.h"

#include "PlatformLib/GameServerEvent.h"
#include "PlatformLib/GameServerTelemetry.h"
#include "PlatformLib/GameServerTelemetryMessages.h"
#include "PlatformLib/GameServerTime.h"
#include "PlatformLib/GameServerValues.h"
#include "PlatformLib/SaveFileJob.h"
#include "netserver/TelemetryServer.h"
#include "writers/PackageWriter.h"

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace connectiontest {
namespace telemetryservicetest {

using qotest::TelemetryServer;
using Bytes = std::vector<uint8_t>;
using Reply = TelemetryServer::DataReply;

// The user id that packets and configuration requests are expected to carry after the fixture's
// sign-in.
const uint64_t FirstUser = 1000;

// Both arguments are finished lines with their own tabs and line ends, put in unchanged. Either
// may be empty, which leaves an empty block.
std::string ConfigText(const std::string& system, const std::string& game) {
    return "TelemetryClient:TelemetryClient = {\n\tSystemParameters = {\n" + system +
           "\t}\n\tGameParameters = {\n" + game + "\t}\n}\n";
}

bool FileExists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// Joins the service singleton, the injected clock and the loopback server. Where both are needed,
// the telemetry server is made before the service starts, so that the first tick already finds it.
// Tests that hand the service local states or parameters call release() before those go out of
// scope, because TearDown runs only after the test body's locals are destroyed.
class TelemetryServiceTest : public SignedInTest {
protected:
    // The service goes first, while the event type and this fixture, which it knows through the
    // sleep callback, still exist. The telemetry server refers to *server, so it goes before the
    // base class tears down.
    void TearDown() override {
        release();
        telemetry.reset();
        SignedInTest::TearDown();
    }

    std::string cachePath(const char* name) {
        const Qo::EmbeddedString<1024> path = System::Get()->GetExternalCacheFilePath(Qo::PureString(name));
        return str(path.getPureString());
    }

    // The service as the sink, with the test's own event type, through its start sequence.
    void startService() {
        // After release() this gives a service that runs its start sequence anew, which is how the
        // tests imitate a second run of the program.
        service = GameServerTelemetry::Get();
        service->SetSleepFunction(&PumpSleep, this);
        SetTelemetrySink(service);
        // The first time, the event type is constructed with the service already set as the sink.
        // On a later start the same object still exists but the new service doesn't know it, so it
        // is registered by hand.
        if (!eventType)
            eventType = std::make_unique<GameServerEventType>(77, Qo::PureString("TestEvent"),
                                                              Qo::PureString("Test"));
        else
            service->RegisterEventType(eventType.get());
        ASSERT_TRUE(runUntil([&] { return service->GetStartStep() == 4; }, 50));
    }

    // Lets go of the service; objects registered with it stay the test's.
    void release() {
        // Does nothing when there is no service, so a test may call release() itself and TearDown
        // may call it again.
        if (service)
            GameServerTelemetry::Release();
        service = nullptr;
        // Puts the fixture's own sink back, so that events created from here on don't reach the
        // released service.
        SetTelemetrySink(&sink);
    }

    void signInWithTelemetry() {
        // Comes first because the telemetry server is built on *server, which has to exist by
        // then.
        signIn();
        telemetry = std::make_unique<TelemetryServer>(*server);
    }

    // One 20-byte record: the type's header and one float.
    void sendEvent(float value = 1.0f) { GameServerEvent event(*eventType, GSEParam(value)); }

    // Counts arrivals, not different packets: one that is sent twice counts twice. It needs the
    // telemetry server, so offline tests can't use it.
    size_t packets() const { return telemetry->Packets().size(); }

    // Stands in for a real sleep while the service blocks in a flush. The clock moves on and the
    // server is pumped, so replies can arrive although the test itself can't tick. It is static to
    // fit a plain function pointer, and the fixture comes back through the context.
    static void PumpSleep(void* context, double seconds) {
        TelemetryServiceTest* test = static_cast<TelemetryServiceTest*>(context);
        ++test->sleeps;
        channeltest::advance(seconds);
        if (test->server)
            test->server->Pump();
    }

    // Ticks of dt seconds until the server has n packets; the clock time of the last one.
    bool waitPackets(size_t n, double dt = 0.5, int maxTicks = 400) {
        // n is the total since the server was made, not the number of new packets. With the
        // defaults it gives up after 400 * 0.5 = 200 seconds of test time.
        return runUntil([&] { return packets() >= n; }, maxTicks, dt);
    }

    // Not owned through this pointer: Get() and Release() manage the object, and null means that
    // no service is running.
    GameServerTelemetry* service = nullptr;
    // Kept across release(), so one event type serves several runs of the service.
    std::unique_ptr<GameServerEventType> eventType;
    std::unique_ptr<TelemetryServer> telemetry;
    // Rounds slept in a flush. A test that checks a second flush has to set it back to 0 itself.
    int sleeps = 0;
};

TEST_F(TelemetryServiceTest, OneEventGoesThirtySecondsAfterTheLastAckAndALongGapAddsASecond) {
    signInWithTelemetry();
    startService();
    const double start = channeltest::clockSeconds();
    sendEvent();
    ASSERT_TRUE(waitPackets(1, 0.5, 200));
    const double sentAt = channeltest::clockSeconds();
    // The bounds leave room around 30 seconds for the ticks of 0.5 seconds.
    EXPECT_GT(sentAt - start, 29.0);
    EXPECT_LE(sentAt - start, 31.5);
    const qotest::TelemetryPacket& first = telemetry->Packets()[0];
    EXPECT_EQ(first.groupID, 0u);
    EXPECT_EQ(first.eventNum, 1);
    EXPECT_EQ(first.retryCount, 0);
    EXPECT_EQ(first.userID, FirstUser);
    EXPECT_EQ(first.telemetryVersion, 2020);
    // 3 + 31 + 20 bytes: the decoder takes no more and no fewer.
    EXPECT_EQ(first.data.size(), 20u);
    EXPECT_EQ(telemetry->BadMessages(), 0);
    // The next wait counts from the ack, so the ack has to be in before the second event is
    // created.
    ASSERT_TRUE(
        runUntil([&] { return service->GetQueuedPacketCount() == 0 && !service->IsWaitingForAck(); }, 50));

    // The next event waits 30 s after that ack; a gap of over 10 s between two checks holds it
    // one more second.
    sendEvent();
    // These 20 seconds and the jump of 11 make 31, past the 30 second wait, so the packet would be
    // due if the long gap didn't hold it back.
    for (int i = 0; i < 20; ++i)
        tick(1.0);
    tick(11.0);
    EXPECT_EQ(packets(), 1u);
    // Half of the extra second: still nothing may go. The next ticks of 0.6 pass the other half.
    tick(0.5);
    EXPECT_EQ(packets(), 1u);
    ASSERT_TRUE(waitPackets(2, 0.6, 3));
    EXPECT_EQ(telemetry->Packets()[1].groupID, 1u);
    // The one event of the first packet was sent before this packet.
    EXPECT_EQ(telemetry->Packets()[1].previousEvents, 1u);
}

TEST_F(TelemetryServiceTest, AnAckRemovesTheHeadOnlyForItsGroup) {
    struct Case {
        const char* label;
        Reply reply;
    };
    const Case cases[] = {{"another group", Reply::AcceptOtherGroup},
                          {"no group id", Reply::AcceptWithoutGroup}};
    signInWithTelemetry();
    startService();
    size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The wrong ack is used up by the first sending and the right one by the second.
        telemetry->ScriptDataReplies({c.reply, Reply::Accept});
        sendEvent();
        // Closes the open buffer into a packet at once, so the test doesn't have to sit through
        // the 30 second wait.
        service->AddEventsToSendQueue();
        ASSERT_TRUE(waitPackets(expected + 2, 0.2));
        // The same packet twice; the second ack names it and it goes.
        EXPECT_EQ(telemetry->Packets()[expected].groupID, telemetry->Packets()[expected + 1].groupID);
        ASSERT_TRUE(runUntil([&] { return service->GetQueuedPacketCount() == 0; }, 50, 0.2));
        // Both sendings stay in the server's list, so the next case starts two further on: its
        // packets are at 2 and 3.
        expected += 2;
    }
    EXPECT_EQ(packets(), expected);
}

TEST_F(TelemetryServiceTest, SixteenRefusalsAreRetriedAndTheSeventeenthDropsThePacket) {
    signInWithTelemetry();
    startService();
    telemetry->SetDefaultDataReply(Reply::Refuse);
    sendEvent();
    service->AddEventsToSendQueue();
    std::vector<double> times;
    // The condition runs on each tick and notes the clock for packets that are new since the last
    // look. Sending times are therefore known only to within a tick of 0.25 seconds, which the
    // bounds below have to allow for.
    ASSERT_TRUE(runUntil(
        [&] {
            while (times.size() < packets())
                times.push_back(channeltest::clockSeconds());
            return service->GetQueuedPacketCount() == 0;
        },
        2000, 0.25));
    // One first sending with retry count 0 and sixteen retries with counts 1 to 16. The refusal of
    // the last one empties the queue.
    ASSERT_EQ(packets(), 17u);
    EXPECT_EQ(telemetry->BadMessages(), 0);
    for (size_t i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(telemetry->Packets()[i].retryCount, i);
        if (i > 0) {
            // The retry count is part of what is hashed, so the hash has to be made anew for each
            // sending.
            EXPECT_NE(telemetry->Packets()[i].hash, telemetry->Packets()[i - 1].hash);
        }
        // From the third sending on, each waits the resend delay after the one before.
        if (i >= 2) {
            EXPECT_GE(times[i] - times[i - 1], 4.75);
        } else if (i == 1) {
            // The first retry goes almost at once; the delay starts with the second.
            EXPECT_LT(times[i] - times[i - 1], 1.0);
        }
    }
}

TEST_F(TelemetryServiceTest, ASilentServerCountsAsARefusalAfterThirtySeconds) {
    signInWithTelemetry();
    startService();
    // Only the first sending meets silence. Later ones get the server's default reply, so the
    // queue can empty at the end.
    telemetry->ScriptDataReplies({Reply::Silence});
    sendEvent();
    service->AddEventsToSendQueue();
    ASSERT_TRUE(waitPackets(1));
    const double sentAt = channeltest::clockSeconds();
    // Never two packets outstanding: nothing else goes while the reply is awaited.
    sendEvent();
    service->AddEventsToSendQueue();
    ASSERT_TRUE(waitPackets(2, 0.5, 200));
    EXPECT_GT(channeltest::clockSeconds() - sentAt, 30.0);
    // The second arrival is the first packet again, now with retry count 1. The later event's
    // packet, group 1, has to wait until this one is acknowledged.
    EXPECT_EQ(telemetry->Packets()[1].groupID, 0u);
    EXPECT_EQ(telemetry->Packets()[1].retryCount, 1);
    ASSERT_TRUE(runUntil([&] { return service->GetQueuedPacketCount() == 0; }, 50, 0.2));
    EXPECT_EQ(telemetry->Packets().back().groupID, 1u);
}

TEST_F(TelemetryServiceTest, APacketCutOffByADroppedLinkIsSentAgainAfterReconnecting) {
    signInWithTelemetry();
    startService();
    // Silence keeps the packet outstanding, so that the link drops between sending and ack.
    telemetry->ScriptDataReplies({Reply::Silence});
    sendEvent();
    service->AddEventsToSendQueue();
    ASSERT_TRUE(waitPackets(1, 0.1));
    server->Close(0);
    ASSERT_TRUE(runUntil([&] { return !stateIs(SignedIn); }, 500));
    // Losing the link ends the wait for a reply but leaves the packet in the queue. If the flag
    // stayed set, the packet could not go out after reconnecting.
    EXPECT_FALSE(service->IsWaitingForAck());
    EXPECT_EQ(service->GetQueuedPacketCount(), 1);
    ASSERT_TRUE(reach(SignedIn, 6000, 0.05));
    ASSERT_TRUE(runUntil([&] { return service->GetQueuedPacketCount() == 0; }, 200, 0.1));
    ASSERT_EQ(packets(), 2u);
    EXPECT_EQ(telemetry->Packets()[1].groupID, 0u);
    // A lost link is no refusal.
    EXPECT_EQ(telemetry->Packets()[1].retryCount, 0);
}

TEST_F(TelemetryServiceTest, OfflinePacketsFillTheRingLimitThenTheOpenBufferThenEventsDrop) {
    startService();
    // The limit is given in kilobytes, while the ring reports bytes.
    const int limit = service->GetQueueLimitKB() * 1024;
    int sent = 0;
    // Far more events than the ring holds.
    for (int i = 0; i < 120000; ++i) {
        // 120000 records of 20 bytes are 2400000 bytes, before any packet overhead.
        sendEvent();
        ++sent;
    }
    GameServerTelemetryStore& store = service->GetStore();
    const int64_t held = store.GetRecordRing().GetBytesInUse();
    // The ring may run past its limit, but by less than two packet sizes.
    EXPECT_GE(held, limit);
    EXPECT_LT(held, limit + 2 * service->GetPacketSize());
    const unsigned recorded = store.GetState().GetNextEventID();
    // Dropped events take no event id, so the next id tells how many were recorded.
    EXPECT_LT(recorded, unsigned(sent));
    // The open buffer filled to the last record that fit.
    EXPECT_GT(store.GetEventBuffer().GetLength() + 20, service->GetPacketSize());
    // Taken before the ack below, which is checked against this count.
    const int queued = service->GetQueuedPacketCount();
    EXPECT_GT(queued, 90);

    // An ack of the head frees its room: the next event closes the full buffer and opens one.
    Bytes reply = {2, 0, 0, 0, 0, 0};
    // Command 2, status 0 for accepted, then group id 0, which is the head because nothing has
    // left the queue yet. The reply goes straight to the service, without a channel byte, as there
    // is no server in this test.
    ReadBuffer rb(PPtr<DataBuffer>(DataBuffer::Copy(reinterpret_cast<const char*>(reply.data()), 6)));
    service->OnDataReceived(rb);
    EXPECT_EQ(service->GetQueuedPacketCount(), queued - 1);
    sendEvent();
    EXPECT_EQ(store.GetState().GetNextEventID(), recorded + 1);
    // The ack took one packet away and closing the full buffer added one, so the count is back
    // where it was. The new event is alone in the fresh buffer.
    EXPECT_EQ(service->GetQueuedPacketCount(), queued);
    EXPECT_EQ(service->GetOpenEventCount(), 1);
}

TEST_F(TelemetryServiceTest, TheConfigurationReplyIsAppliedOnlyWhenWholeAndMine) {
    // A dimensioned parameter is looked up by "name:dimension" first, an empty entry there
    // falls back to the name; system parameters win.
    GameServerParameter<int64_t> alpha(Qo::PureString("Alpha"), 9001, kTelemetryNoDimension, 1);
    // The parameters are made before the service is the sink, so each is registered by hand below.
    // All three start at 1, which none of the configured values equals.
    GameServerParameter<int64_t> beta(Qo::PureString("Beta"), 9002, 3, 1);
    GameServerParameter<int64_t> gamma(Qo::PureString("Gamma"), 9003, 4, 1);
    signInWithTelemetry();
    startService();
    service->RegisterParameter(&alpha);
    service->RegisterParameter(&beta);
    service->RegisterParameter(&gamma);
    {
        // The inner block closes the file before the service goes on. This older cache has to
        // disappear once the server's configuration is applied.
        std::ofstream old(cachePath("TelemetryConfigCache.qop"), std::ios::binary);
        old << "old";
    }
    // The first tick took the signed-in user, and asked for the configuration.
    ASSERT_EQ(telemetry->ConfigRequests().size(), 1u);
    EXPECT_EQ(telemetry->ConfigRequests()[0].userID, FirstUser);
    // Alpha is in both blocks and the system's 5 beats the game's 9. Beta has dimension 3 and
    // finds 7 under "Beta:3". Gamma has dimension 4, but "Gamma:4" is empty, so it takes the 11 of
    // plain "Gamma".
    const std::string text = ConfigText("\t\tAlpha = \"5\"\n\t\tBeta:3 = \"7\"\n",
                                        "\t\tAlpha = \"9\"\n\t\tGamma = \"11\"\n\t\tGamma:4 = \"\"\n");
    const Bytes data(text.begin(), text.end());
    struct Case {
        const char* label;
        Bytes reply;
        int generation;
        eTitleConfigSource source;
    };
    // The order matters: the rejected replies come first, while generation 0 and no source can
    // still show that nothing was taken. "15" changes the source alone, and the last case is the
    // first to apply anything.
    const Case cases[] = {
        {"foreign user", qotest::telemetryConfigReply(FirstUser + 1, uint32_t(data.size()), data), 0,
         TitleConfigSource_None},
        {"length 0", qotest::telemetryConfigReply(FirstUser, 0, data), 0, TitleConfigSource_None},
        {"short", qotest::telemetryConfigReply(FirstUser, uint32_t(data.size()) + 1, data), 0,
         TitleConfigSource_None},
        {"twelve bytes", Bytes(12, 0), 0, TitleConfigSource_None},
        // Only marks the configuration in use as the server's.
        {"15", TelemetryServer::Unchanged(), 0, TitleConfigSource_Server},
        {"length 5 of the whole", qotest::telemetryConfigReply(FirstUser, 5, data), 1,
         TitleConfigSource_Server},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        telemetry->ScriptConfigReply(c.reply);
        // Read before the request, so that the wait below ends with this case's own request and
        // not an earlier one.
        const size_t before = telemetry->ConfigRequests().size();
        service->SendConfigRequest();
        ASSERT_TRUE(runUntil([&] { return telemetry->ConfigRequests().size() == before + 1; }, 20));
        // The server has the request at this point, but its reply still needs a few ticks to
        // arrive and be handled.
        for (int i = 0; i < 5; ++i)
            tick(0.01);
        EXPECT_EQ(service->GetConfigGeneration(), c.generation);
        EXPECT_EQ(service->GetConfigSource(), c.source);
        // Nothing applied: the request still carries 0.
        if (c.generation == 0) {
            EXPECT_EQ(telemetry->ConfigRequests().back().configHash, 0u);
        }
    }
    EXPECT_EQ(alpha.Get(), 5);
    EXPECT_EQ(beta.Get(), 7);
    EXPECT_EQ(gamma.Get(), 11);
    // The reply declared a length of 5, yet the digest covers the whole text.
    EXPECT_EQ(service->GetConfigHash(), qotest::TelemetryDecoder::configHash(data));
    EXPECT_TRUE(FileExists(cachePath("SystemConfigCache.dat")));
    EXPECT_FALSE(FileExists(cachePath("TelemetryConfigCache.qop")));
    // The next request carries the digest of every byte after the header.
    const size_t requests = telemetry->ConfigRequests().size();
    service->SendConfigRequest();
    ASSERT_TRUE(runUntil([&] { return telemetry->ConfigRequests().size() == requests + 1; }, 20));
    EXPECT_EQ(telemetry->ConfigRequests().back().configHash, qotest::TelemetryDecoder::configHash(data));

    // A packed package gives its first file.
    qotest::PackageWriter writer;
    writer.add("telemetry.cfg", ConfigText("\t\tAlpha = \"6\"\n", ""));
    telemetry->ScriptConfigReply(TelemetryServer::Full(FirstUser, writer.build()));
    service->SendConfigRequest();
    ASSERT_TRUE(runUntil([&] { return service->GetConfigGeneration() == 2; }, 20));
    EXPECT_EQ(alpha.Get(), 6);
    // The service knows alpha, beta and gamma, which are destroyed when this body ends.
    release();
}

TEST_F(TelemetryServiceTest, ConfigurationRequestsGoOnSignInAndHourly) {
    // Set up by hand instead of through signInWithTelemetry(), because the service has to be
    // running before the user signs in.
    startControl();
    transactions = std::make_unique<qotest::TransactionServer>(*server);
    telemetry = std::make_unique<TelemetryServer>(*server);
    startService();
    GameServerConnectionParams p = params(GSAT_DeviceID, "device-1");
    connection->Connect(p);
    ASSERT_TRUE(reach(SignedIn));
    ASSERT_TRUE(runUntil([&] { return telemetry->ConfigRequests().size() == 1; }, 20));
    // Sent for the user who signed in, with no configuration applied: hash 0.
    EXPECT_EQ(telemetry->ConfigRequests()[0].userID, FirstUser);
    EXPECT_EQ(telemetry->ConfigRequests()[0].configHash, 0u);
    // 718 ticks of 5 seconds are 3590 seconds, just short of an hour. The 20 ticks of one second
    // that follow pass 3600.
    for (int i = 0; i < 3590; i += 5)
        tick(5);
    EXPECT_EQ(telemetry->ConfigRequests().size(), 1u);
    for (int i = 0; i < 20; ++i)
        tick(1);
    EXPECT_EQ(telemetry->ConfigRequests().size(), 2u);
}

TEST_F(TelemetryServiceTest, EventsOfNobodyGoOutUnderTheNextUserButThePacketInFlight) {
    // Connected without signing in: user 0.
    startControl();
    transactions = std::make_unique<qotest::TransactionServer>(*server);
    telemetry = std::make_unique<TelemetryServer>(*server);
    connectPlain();
    ASSERT_TRUE(reach(Connected));
    startService();
    // Keeps the first packet in flight while the user changes.
    telemetry->ScriptDataReplies({Reply::Silence});
    sendEvent();
    service->AddEventsToSendQueue();
    ASSERT_TRUE(waitPackets(1, 0.1));
    EXPECT_EQ(telemetry->Packets()[0].userID, 0u);
    // One packet waiting and the open buffer, both of user 0.
    sendEvent();
    service->AddEventsToSendQueue();
    sendEvent();
    ASSERT_TRUE(service->IsWaitingForAck());
    // As the work tick does when the user signs in (it follows the connection's user).
    service->SwitchUser(FirstUser);
    GameServerTelemetryStore& store = service->GetStore();
    ASSERT_EQ(service->GetQueuedPacketCount(), 3);
    tTelemetrySendQueue& queue = store.GetState().m_SendQueue;
    // This packet has already been sent under user 0. With a new user id, a repeat would differ
    // from what the server may already hold.
    EXPECT_EQ(queue.ElementAt(0)->GetUserID(), 0u);
    EXPECT_EQ(queue.ElementAt(1)->GetUserID(), FirstUser);
    EXPECT_EQ(queue.ElementAt(2)->GetUserID(), FirstUser);
}

TEST_F(TelemetryServiceTest, EachUsersValuesSurviveASwitchAndBack) {
    startService();
    GameServerState<int64_t> state(Qo::PureString("TestCount"), 9100, Qo::PureString("Test"),
                                   kTelemetryNoDimension, 1, 999999, 0);
    // Called by hand because the state is made after the start sequence, which initialises the
    // states it knows by then.
    state.OnInitialized();
    // Nobody is signed in, so this 5 belongs to user 0 and is what the last switch has to bring
    // back.
    state.Set(5);
    service->SwitchUser(21);
    state.Set(7);
    // A detour through a third user, so that 7 can't simply have been left in the state since it
    // was set.
    service->SwitchUser(22);
    service->SwitchUser(21);
    EXPECT_EQ(state.Get(), 7);
    service->SwitchUser(0);
    EXPECT_EQ(state.Get(), 5);
    release();
}

// The device's UTC clock, which stands in for the server's until that is synchronised.
int64_t g_utcUnits = 0;
// A free function over a global, because the clock source is set as a plain function pointer.
int64_t utcClock() {
    return g_utcUnits;
}

TEST_F(TelemetryServiceTest, TheForcedReportFollowsItsPeriodOnTheServerClock) {
    // A whole number of days in clock units. From here the clock stands still until the test moves
    // it.
    g_utcUnits = int64_t(739966) * 86400 * Qo::bigTimeUnitsPerSecond;
    Qo::BigTime::setUtcSource(&utcClock);
    signInWithTelemetry();
    telemetry->SetDefaultDataReply(Reply::Silence);
    startService();
    // Without a parameter of that name the period is one day.
    EXPECT_EQ(service->GetForceStateSendFreqSec(), 86400.0);
    struct Case {
        const char* label;
        float period;
        bool reported;
    };
    const Case cases[] = {{"period 100", 100.0f, true}, {"period 0", 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GameServerParameter<float> period(Qo::PureString("Force_state_send_freq_sec"), 9200,
                                          kTelemetryNoDimension, c.period);
        // The value is taken over in a tick, so the period can't be checked straight after the
        // parameter is made.
        tick(0.01);
        EXPECT_EQ(service->GetForceStateSendFreqSec(), double(c.period));
        // Makes the period begin now, so the steps of 99 and 2 seconds give exactly 99 and 101
        // seconds, one on each side of 100.
        service->GetStore().GetCurrentUser().SetLastForcedStateTime(GameServerTime::DeviceUTCTime());
        const TelemetryStateSection& state = service->GetStore().GetState();
        const unsigned before = state.GetNextEventID();
        g_utcUnits += 99 * Qo::bigTimeUnitsPerSecond;
        tick(0.01);
        EXPECT_EQ(state.GetNextEventID(), before);
        g_utcUnits += 2 * Qo::bigTimeUnitsPerSecond;
        tick(0.01);
        // The parameter itself is reported.
        if (c.reported) {
            EXPECT_GT(state.GetNextEventID(), before);
        } else {
            // A period of 0 switches the forced report off; it doesn't mean a report on each tick.
            EXPECT_EQ(state.GetNextEventID(), before);
        }
        // The parameter ends with this round of the loop, so the service has to let go of it
        // first. The next round starts a new service.
        release();
        startService();
    }
    release();
    // Without this, later tests would run on the clock that stands still here.
    Qo::BigTime::setUtcSource(nullptr);
}

TEST_F(TelemetryServiceTest, AFirstRunRecordsItsChangesAndTheStateFileKeepsThem) {
    using CountState = GameServerState<int64_t>;
    auto makeState = [] {
        return std::make_unique<CountState>(Qo::PureString("TestCount"), 9100, Qo::PureString("Test"),
                                            kTelemetryNoDimension, 1, 999999, 0);
    };
    // No state file, no configuration file: the states known at the start are initialised,
    // so this run's changes are recorded.
    service = GameServerTelemetry::Get();
    // Not startService(), because the state has to be made between setting the sink and running
    // the start steps.
    SetTelemetrySink(service);
    std::unique_ptr<CountState> state = makeState();
    ASSERT_TRUE(runUntil([&] { return service->GetStartStep() == 4; }, 50));
    EXPECT_FALSE(FileExists(cachePath("GameStateCache.dat")));
    EXPECT_TRUE(state->IsInitialized());
    state->Set(42);
    // The changed value is the one event in the open buffer. Had the state not been initialised,
    // the change would not have been recorded.
    EXPECT_EQ(service->GetOpenEventCount(), 1);
    service->Save();
    ASSERT_TRUE(FileExists(cachePath("GameStateCache.dat")));
    // The service goes before the state it knows; both are then made anew, so 42 can come back
    // only from the file.
    release();
    state.reset();

    // The next run reads the value and the open buffer back.
    service = GameServerTelemetry::Get();
    SetTelemetrySink(service);
    state = makeState();
    ASSERT_TRUE(runUntil([&] { return service->GetStartStep() == 4; }, 50));
    EXPECT_EQ(state->Get(), 42);
    EXPECT_EQ(service->GetOpenEventCount(), 1);
    EXPECT_EQ(service->GetConfigHash(), 0u);
    EXPECT_EQ(service->GetConfigSource(), TitleConfigSource_None);
    release();
}

TEST_F(TelemetryServiceTest, AFirstRunTakesTheFirstConfigurationFileThatExists) {
    // The game data folder is the working folder.
    qotest::TempDir gameData;
    struct WorkingFolder {
        // The folder is changed only if the current one could be read, since otherwise there would
        // be no way back.
        explicit WorkingFolder(const std::string& path) {
            ok = ::getcwd(previous, sizeof previous) && ::chdir(path.c_str()) == 0;
        }
        // Runs before the destructor of gameData, which was declared earlier, so the temporary
        // folder is no longer the working folder when it is removed.
        ~WorkingFolder() {
            if (ok)
                (void)!::chdir(previous);
        }
        char previous[4096];
        bool ok;
    } folder(gameData.path());
    ASSERT_TRUE(folder.ok);
    const std::string cache = cachePath("SystemConfigCache.dat");
    const std::string old = cachePath("TelemetryConfigCache.qop");
    const std::string defaults = gameData.path() + "/SystemConfig.dat";
    auto write = [](const std::string& path, const std::string& text, eFileSecurityLevel level) {
        // Starts as a failure, so a save that never reports a result doesn't pass for success.
        eFileErrorCodes error = FileErrorAccess;
        SaveFileJob::SaveData(Qo::PureString(path.c_str()), DataBuffer::Copy(text.data(), int(text.size())),
                              level, &error);
        ASSERT_EQ(error, FileErrorNone) << path;
    };
    // The cache folder is made by the first save into it.
    auto writeCache = [](const char* name, const std::string& text, eFileSecurityLevel level) {
        SaveFileToCacheJob job(Qo::PureString(name), DataBuffer::Copy(text.data(), int(text.size())), level);
        // Runs the job directly on this thread, so the file is in place when the call returns.
        job.OnRun();
        ASSERT_EQ(job.GetErrorCode(), FileErrorNone) << name;
    };
    auto config = [](const char* value) {
        return ConfigText(std::string("\t\tAlpha = \"") + value + "\"\n", "");
    };
    struct Case {
        const char* label;
        bool cache, old, defaults;
        int64_t alpha;
    };
    // Each source has its own value: 2 for the cache, 3 for the older cache, 4 for the default,
    // and 1 is the parameter's own. Alpha thus tells which file was taken.
    const Case cases[] = {
        {"all three", true, true, true, 2},
        {"the older cache and the default", false, true, true, 3},
        {"the default alone", false, false, true, 4},
        {"none", false, false, false, 1},
    };
    // The files are removed at the start of each round, because applying a configuration writes
    // the cache, which would win in the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ::unlink(cache.c_str());
        ::unlink(old.c_str());
        ::unlink(defaults.c_str());
        if (c.cache)
            writeCache("SystemConfigCache.dat", config("2"), SecurityEncrypted);
        if (c.old)
            writeCache("TelemetryConfigCache.qop", config("3"), SecurityNone);
        if (c.defaults)
            write(defaults, config("4"), SecurityEncrypted);
        service = GameServerTelemetry::Get();
        SetTelemetrySink(service);
        // Made before the start steps, so that the configuration read there already finds it.
        GameServerParameter<int64_t> alpha(Qo::PureString("Alpha"), 9001, kTelemetryNoDimension, 1);
        ASSERT_TRUE(runUntil([&] { return service->GetStartStep() == 4; }, 50));
        EXPECT_EQ(alpha.Get(), c.alpha);
        const bool applied = c.cache || c.old || c.defaults;
        EXPECT_EQ(service->GetConfigSource(), applied ? TitleConfigSource_File : TitleConfigSource_None);
        EXPECT_EQ(service->GetConfigGeneration(), applied ? 1 : 0);
        // What was applied is the cache now; the older cache is gone; the game data's default
        // stays.
        EXPECT_EQ(FileExists(cache), applied);
        EXPECT_FALSE(FileExists(old));
        EXPECT_EQ(FileExists(defaults), c.defaults);
        // Alpha is local to this round, so the service is released before it is destroyed.
        release();
    }

    // A file without "TelemetryClient" applies nothing: the request carries 0.
    ::unlink(cache.c_str());
    write(defaults, "Other:TelemetryClient = {\n}\n", SecurityEncrypted);
    service = GameServerTelemetry::Get();
    SetTelemetrySink(service);
    ASSERT_TRUE(runUntil([&] { return service->GetStartStep() == 4; }, 50));
    // The hash is set although nothing was applied, so a hash other than 0 doesn't show that a
    // configuration is in use. The source does.
    EXPECT_NE(service->GetConfigHash(), 0u);
    EXPECT_EQ(service->GetConfigSource(), TitleConfigSource_None);
    release();
}

TEST_F(TelemetryServiceTest, TheStopSavesOnceAndFlushesForAtMostTwoSeconds) {
    signInWithTelemetry();
    startService();
    // Without replies the queue can't empty, so the flush has to end by its time limit.
    telemetry->SetDefaultDataReply(Reply::Silence);
    sendEvent();
    service->AddEventsToSendQueue();
    sendEvent();
    service->AddEventsToSendQueue();
    const double stopAt = channeltest::clockSeconds();
    service->Stop();
    ASSERT_TRUE(runUntil([&] { return service->IsSavedOnStop(); }, 500, 0.1));
    // Two seconds for the flush and half a second for the ticks of 0.1 around it.
    EXPECT_LE(channeltest::clockSeconds() - stopAt, 2.5);
    // The silent server got the head once: never two outstanding.
    EXPECT_EQ(packets(), 1u);
    EXPECT_TRUE(FileExists(cachePath("GameStateCache.dat")));
    ::unlink(cachePath("GameStateCache.dat").c_str());
    // After the stop has saved, a further save does nothing: the file that was just removed must
    // not come back.
    service->Save();
    EXPECT_FALSE(FileExists(cachePath("GameStateCache.dat")));
}

TEST_F(TelemetryServiceTest, ThePauseFlushEmptiesTheQueueAgainstAnAnsweringServerInAtMostTwoHundredRounds) {
    signInWithTelemetry();
    startService();
    for (int i = 0; i < 3; ++i) {
        sendEvent();
        service->AddEventsToSendQueue();
    }
    // Stays in the open buffer, so the flush has to close it too. That makes the fourth packet.
    sendEvent();
    // The flush runs inside this call and waits through PumpSleep, so its results can be checked
    // right after it.
    System::Get()->EnterBackgroundEvent.Trigger();
    EXPECT_EQ(service->GetQueuedPacketCount(), 0);
    EXPECT_EQ(service->GetOpenEventCount(), 0);
    EXPECT_EQ(packets(), 4u);
    EXPECT_LE(sleeps, 200);

    telemetry->SetDefaultDataReply(Reply::Silence);
    sendEvent();
    sleeps = 0;
    System::Get()->EnterBackgroundEvent.Trigger();
    // Silence uses up all 200 rounds. The packet stays queued, so a pause without an answer
    // doesn't lose it.
    EXPECT_EQ(sleeps, 200);
    EXPECT_EQ(service->GetQueuedPacketCount(), 1);
}

} // namespace telemetryservicetest
} // namespace connectiontest
