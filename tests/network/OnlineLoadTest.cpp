// Sixty-four guests, each on its own connection with its own telemetry service, send a hundred
// telemetry packets each to the loopback game server over the game's transport: every packet
// reaches the server's decoder once and is acked once, none lost, none doubled. The run ends
// when the count is reached; the suite's CTest time limit is the hard stop. No speed is
// asserted (the load benchmark measures it).

#include "LoadClients.h"
#include "netserver/TelemetryRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

namespace {

TEST(OnlineLoad, SixtyFourGuestsEachHaveAHundredPacketsDecodedAndAckedOnce) {
    loadtest::LoadOptions options;
    loadtest::LoadRun run(options);
    ASSERT_TRUE(run.Start());
    run.RunToCount();
    run.StopServer();

    const int total = options.clients * options.packetsPerClient;
    // Each guest registered and signed in once, on a connection of its own.
    EXPECT_EQ(run.control->Accounts().size(), size_t(options.clients));
    EXPECT_EQ(run.server->ConnectionCount(), size_t(options.clients));
    std::map<uint64_t, size_t> clientOfUser;
    for (size_t i = 0; i < run.ClientCount(); ++i) {
        SCOPED_TRACE(i);
        loadtest::CountingTelemetry& client = run.Telemetry(i);
        EXPECT_EQ(client.sends, options.packetsPerClient);
        EXPECT_EQ(client.dataReplies, options.packetsPerClient);
        EXPECT_EQ(client.acked, options.packetsPerClient);
        EXPECT_EQ(client.GetQueuedPacketCount(), 0);
        EXPECT_TRUE(clientOfUser.emplace(run.Connection(i).GetUserID(), i).second) << "a user id twice";
    }

    // The server's decoder: every packet's hash right, one event in each naming its guest and
    // its number, which is its group id; each (user, group) once.
    EXPECT_EQ(run.telemetry->BadMessages(), 0);
    const std::vector<qotest::TelemetryPacket>& packets = run.telemetry->Packets();
    EXPECT_EQ(packets.size(), size_t(total));
    std::set<std::pair<uint64_t, uint32_t>> seen;
    int doubled = 0, resent = 0, misread = 0;
    for (const qotest::TelemetryPacket& packet : packets) {
        doubled += seen.emplace(packet.userID, packet.groupID).second ? 0 : 1;
        resent += packet.retryCount != 0 ? 1 : 0;
        qotest::TelemetryRecord record;
        size_t used = 0;
        const auto found = clientOfUser.find(packet.userID);
        if (found == clientOfUser.end() || !packet.hasData ||
            !qotest::decodeTelemetryRecord(packet.data.data(), packet.data.size(), record, &used) ||
            used != packet.data.size() || packet.eventNum != 1 || record.type != 901 ||
            record.values.size() != 2 ||
            record.values[0] != qotest::TelemetryValue::Int(int64_t(found->second)) ||
            record.values[1] != qotest::TelemetryValue::Int(int64_t(packet.groupID)))
            ++misread;
    }
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(resent, 0);
    EXPECT_EQ(misread, 0);
    int lost = 0;
    for (const auto& [user, client] : clientOfUser)
        for (uint32_t group = 0; group < uint32_t(options.packetsPerClient); ++group)
            lost += seen.count({user, group}) ? 0 : 1;
    EXPECT_EQ(lost, 0);
}

} // namespace
