// A whole game of the demo table through the program's own wiring and its metric events
// configuration, with the telemetry service signed in to the loopback server (pumped between
// frames): the game's start, begin and end reach the server as records of their types, the end
// with the game's score, time and speed, no buy-in, the logic's checksum and usage report and
// the stamp of the game's start.

#include "acceptance/GameScript.h"

#include "Events/TelemetrySchema.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "glcore/support/LogicHarness.h"
#include "netserver/TelemetryRecords.h"
#include "online/ServedTelemetry.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace acceptance {
namespace {

using qotest::TelemetryRecord;
using qotest::TelemetryValue;

// The served telemetry with the loopback server pumped on the rig's frames: the clock the
// service's process runs on moves with each frame, and the server answers what came in.
class ServedGame : public onlinetest::ServedParameters {
public:
    // The service's clock starts at the rig's fixed uptime: the program's start sets that uptime,
    // and a jump of the clock under a signed-in connection would time it out.
    void SetUp() override {
        ServedParameters::SetUp();
        channeltest::g_clockUnits = fixedUptime();
    }
    void Pump(double dt) {
        channeltest::advance(dt);
        server->Pump();
    }
    // The records of every packet the server decoded, in order.
    std::vector<TelemetryRecord> Records() {
        std::vector<TelemetryRecord> records;
        for (const qotest::TelemetryPacket& packet : telemetry->Packets()) {
            size_t at = 0, used = 0;
            TelemetryRecord record;
            while (at < packet.data.size() &&
                   qotest::decodeTelemetryRecord(packet.data.data() + at, packet.data.size() - at, record,
                                                 &used)) {
                at += used;
                records.push_back(record);
            }
            EXPECT_EQ(at, packet.data.size()) << "a record did not decode";
        }
        EXPECT_EQ(telemetry->BadMessages(), 0);
        return records;
    }
    PlatformLib::GameServerTelemetry& Service() { return *service; }
};

// What the table's end event carried, read while it is raised.
struct EndSeen {
    bool seen = false;
    long long score = 0, time = 0, speed = 0;
    long long crc = 0;
    std::string report;
    EndSeen() {
        cVudavivSingleGameEndEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qo::Delegate<void(cObjectPtr)>::create<EndSeen, &EndSeen::On>(*this));
    }
    ~EndSeen() { cVudavivSingleGameEndEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    void On(cObjectPtr p) {
        const auto* e = static_cast<cVudavivSingleGameEndEvent*>(p.object);
        seen = true;
        score = e->m_Score;
        time = e->m_Time;
        speed = e->m_ScoreSpeed;
        crc = (long long)e->GetGLCRC();
        const Qo::String r = e->GetUsedResourceOwners();
        report.assign(r.getText() ? r.getText() : "", size_t(r.getLength()));
    }
};

TEST(TelemetryGame, TheGamesStartBeginAndEndReachTheServerInItsPackets) {
    gltest::HarnessProbe::Log().clear();
    ServedGame served;
    served.Up("");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EndSeen end;
    // The rig's program has no folder of its own: the working one stands in for it, where the
    // program's metric events configuration is (in its game configuration package).
    const fs::path working = fs::current_path();
    fs::current_path(QO_PROGRAM_FOLDER);
    struct BackTo {
        fs::path folder;
        ~BackTo() { fs::current_path(folder); }
    } back{working};
    {
        GameRig rig(fs::temp_directory_path() / ("qo-acceptance-" + std::to_string(getpid()) + "-telemetry"));
        ASSERT_TRUE(rig.start());
        Player player{rig, {}, 0, 0, {}, {}};
        player.take();
        while (rig.frame < gameFrames && !player.firstSeen.count("game.gameOver 0")) {
            player.frame();
            served.Pump(GameRig::dt);
        }
        ASSERT_TRUE(player.firstSeen.count("game.gameOver 0")) << "the game did not end";
        ASSERT_TRUE(end.seen);
        // The open buffer closes into a packet; the frames go on until the server has it.
        served.Service().AddEventsToSendQueue();
        // The rig held the uptime (the table's seed) still through the game; the service times
        // its sends on it, so it follows the served clock from here on.
        Qo::BigTime::setUptimeSource(&channeltest::uptimeClock);
        for (int f = 0; f < 600 && served.Service().GetQueuedPacketCount() > 0; ++f) {
            rig.step();
            served.Pump(0.1);
        }
        EXPECT_EQ(served.Service().GetQueuedPacketCount(), 0) << "the packets were not accepted";
    }

    std::map<int, std::vector<TelemetryRecord>> byType;
    for (const TelemetryRecord& r : served.Records())
        byType[r.type].push_back(r);
    const auto& starts = byType[PlatformLib::GameServerGameStartEvent::GetType().GetID()];
    const auto& begins = byType[PlatformLib::GameServerGameBeginEvent::GetType().GetID()];
    const auto& ends = byType[PlatformLib::GameServerGameEndEvent::GetType().GetID()];
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(begins.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    const TelemetryRecord& e = ends[0];
    ASSERT_EQ(e.values.size(), 11u);
    // The stamp of the game's start ties the three records.
    ASSERT_GE(starts[0].values.size(), 2u);
    ASSERT_GE(begins[0].values.size(), 2u);
    EXPECT_EQ(e.values[1], starts[0].values[1]);
    EXPECT_NE(starts[0].values[1], TelemetryValue::Int(0)) << "the start has its stamp";
    EXPECT_EQ(begins[0].values[1], starts[0].values[1]);
    EXPECT_EQ(e.values[2], TelemetryValue::Int(1)) << "one player";
    EXPECT_EQ(e.values[4], TelemetryValue::Int(finalScore));
    EXPECT_EQ(e.values[4], TelemetryValue::Int(end.score));
    EXPECT_EQ(e.values[6], TelemetryValue::Float(float(end.time)));
    EXPECT_EQ(e.values[7], TelemetryValue::Float(float(end.speed)));
    EXPECT_GT(end.time, 0) << "the game lasted";
    EXPECT_EQ(e.values[8], TelemetryValue::Int(0)) << "no buy-in";
    EXPECT_EQ(e.values[9], TelemetryValue::Int(end.crc));
    EXPECT_NE(end.crc, 0) << "the demo's logic has resource owners";
    EXPECT_EQ(e.values[10], TelemetryValue::Text(end.report));
}

} // namespace
} // namespace acceptance
