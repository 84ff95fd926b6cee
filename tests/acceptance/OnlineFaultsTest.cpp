// Faults on the online road: the program (headless, fixed frame time, a fresh home) against the
// loopback servers, one of them failing one way per test, run only up to its fault and what
// follows it. Each test starts the program once, so each runs in a process of its own.

#include "acceptance/GameScript.h"
#include "acceptance/OnlineRig.h"
#include "acceptance/OnlineShop.h"
#include "netserver/TelemetryRecords.h"

#include "PlatformLib/GameServer.h"
#include "PlatformLib/GameServerConnection.h"
#include "PlatformLib/GameServerTransaction.h"
#include "PlatformLib/NetworkIO.h"
#include "PlatformLib/Socket.h"
#include "Process/OrskGameServer/ORSKGameServer.h"
#include "Qo/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace acceptance {
namespace {

using qotest::ControlServer;
using qotest::TelemetryServer;

const char* const noKeys = "online_idle_input.txt";
constexpr long framesPerSecond = 60;

// The network log's lines while it lives. The program silences every log when it starts (a
// player has nobody reading them); Listen, called once it runs, turns the network log back on as
// a developer's build would.
class NetworkLog : public Qo::LogOutput {
public:
    NetworkLog() {
        Qo::Log::update();
        PlatformLib::log_network.addOutput(*this);
    }
    ~NetworkLog() override { PlatformLib::log_network.removeOutput(*this); }
    void Listen() {
        if (Qo::log.level == Qo::LogLevel_NOTICE)
            return;
        Qo::log.setLevel(Qo::LogLevel_NOTICE);
        PlatformLib::log_network.setLevel(Qo::LogLevel_NOTICE);
    }
    NetworkLog(const NetworkLog&) = delete;
    NetworkLog& operator=(const NetworkLog&) = delete;
    void onMessage(const Qo::LogMessage& message) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.emplace_back(message.text, size_t(message.length));
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

PlatformLib::GameServerConnection* ProgramConnection() {
    PlatformLib::GameServer* root = PlatformLib::GameServer::Peek();
    return root ? root->GetConnection().Get() : nullptr;
}

// The program's link to the game server, seen after each frame.
struct LinkWatch {
    // Frames at which the link became signed in, and at which it went down after that.
    std::vector<long> signIns, losses;
    // Frames at which the program began a connection.
    std::vector<long> connects;
    // Every error code the program's channel ended with.
    std::set<int> channelErrors;
    bool signedIn = false;
    int state = PlatformLib::Disconnected;

    void Frame(long frame) {
        const bool now = gORSKGameServer.IsSignedIn();
        if (now && !signedIn)
            signIns.push_back(frame);
        if (!now && signedIn)
            losses.push_back(frame);
        signedIn = now;
        PlatformLib::GameServerConnection* connection = ProgramConnection();
        const int nowState = connection ? connection->GetConnectionState() : PlatformLib::Disconnected;
        if (nowState == PlatformLib::Connecting && state != PlatformLib::Connecting)
            connects.push_back(frame);
        state = nowState;
        PlatformLib::DefaultTCPChannel* channel = connection ? connection->GetTCPChannel() : nullptr;
        if (channel && channel->HasError())
            channelErrors.insert(channel->GetErrorCode());
    }
};

// Telemetry data packets by group id: how often each came, and how often it was accepted.
std::map<uint32_t, int> PacketsByGroup(const std::vector<qotest::TelemetryPacket>& packets) {
    std::map<uint32_t, int> groups;
    for (const qotest::TelemetryPacket& p : packets)
        ++groups[p.groupID];
    return groups;
}

// The telemetry types of a session's beginning and end.
constexpr uint16_t sessionBegin = 1321, sessionEnd = 1002;

// A data packet's records, in order.
std::vector<qotest::TelemetryRecord> Records(const qotest::TelemetryPacket& packet) {
    std::vector<qotest::TelemetryRecord> records;
    for (size_t at = 0; at < packet.data.size();) {
        qotest::TelemetryRecord r;
        size_t used = 0;
        if (!qotest::decodeTelemetryRecord(packet.data.data() + at, packet.data.size() - at, r, &used) ||
            used == 0) {
            ADD_FAILURE() << "a record does not decode at " << at;
            break;
        }
        records.push_back(r);
        at += used;
    }
    return records;
}

// The first file of that name under the folder, or empty.
fs::path FindFile(const fs::path& folder, const std::string& name) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename() == name)
            return e.path();
    return {};
}

// One link the whole run, signed in once, and every telemetry packet taken once.
void ExpectOneLinkAndEveryPacketOnce(OnlineRig& rig, const LinkWatch& link) {
    EXPECT_EQ(rig.game.ConnectionCount(), 1u);
    EXPECT_EQ(link.signIns.size(), 1u);
    EXPECT_TRUE(link.losses.empty());
    ASSERT_FALSE(rig.telemetry->Packets().empty());
    for (const auto& [group, count] : PacketsByGroup(rig.telemetry->Packets()))
        EXPECT_EQ(count, 1) << group;
}

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The game server closes the link part-way through a packet it writes, while a telemetry packet
// waits for its answer: the program reconnects within its back-off, signs in again and sends the
// packet again, which the server then takes once.
TEST(OnlineFaults, AServerClosingMidPacketIsRejoinedAndTheUnansweredPacketSentAgain) {
    OnlineRig rig("close");
    rig.telemetry->ScriptConfigReply(TelemetryServer::Unchanged());
    rig.telemetry->ScriptDataReplies({TelemetryServer::DataReply::Silence});
    LinkWatch link;
    long closedAt = 0;
    uint32_t unanswered = 0;
    const int status = rig.Run(20 * framesPerSecond, noKeys, [&](long frame) {
        link.Frame(frame);
        if (closedAt == 0 && !rig.telemetry->Packets().empty()) {
            unanswered = rig.telemetry->Packets().front().groupID;
            // A packet's first bytes, then the end of the link.
            rig.game.CloseAfterWritten(rig.game.WireWritten(0) + 3);
            rig.game.SendPacket(0, {'Z', 1, 2, 3, 4, 5, 6, 7, 8});
            closedAt = frame;
        }
        if (closedAt != 0 && rig.game.IsClosed(0))
            rig.game.CloseAfterWritten(0);
    });
    ASSERT_EQ(status, 0);
    ASSERT_GT(closedAt, 0) << "no telemetry packet came";
    EXPECT_TRUE(rig.game.IsClosed(0));
    ASSERT_GE(rig.game.ConnectionCount(), 2u);
    ASSERT_EQ(link.signIns.size(), 2u);
    EXPECT_LT(link.signIns[1] - closedAt, 120 * framesPerSecond);
    EXPECT_EQ(rig.ControlRequests(ControlServer::Signin).size(), 2u);
    const std::map<uint32_t, int> groups = PacketsByGroup(rig.telemetry->Packets());
    // Sent on the first link, unanswered, then once more on the second, answered.
    EXPECT_EQ(groups.at(unanswered), 2);
    for (const auto& [group, count] : groups)
        if (group != unanswered)
            EXPECT_EQ(count, 1) << group;
    EXPECT_EQ(rig.telemetry->BadMessages(), 0);
    if (!HasFailure())
        fs::remove_all(rig.home);
}

// Every answer held for 12 s after sign-in: the program's keep-alive goes out meanwhile, the late
// answers arrive and the link stays; the packet they answer is not sent again.
TEST(OnlineFaults, AnAnswerAfterTenSecondsArrivesAndAKeepAliveWentOutMeanwhile) {
    OnlineRig rig("late");
    LinkWatch link;
    double heldUntil = 0;
    size_t keepAlivesBefore = 0;
    const int status = rig.Run(20 * framesPerSecond, noKeys, [&](long frame) {
        link.Frame(frame);
        if (heldUntil == 0 && link.signedIn) {
            heldUntil = ProgramSeconds() + 12;
            keepAlivesBefore = rig.ControlRequests(ControlServer::KeepAlive).size();
            rig.game.HoldRepliesUntil(heldUntil);
        }
    });
    ASSERT_EQ(status, 0);
    ASSERT_GT(heldUntil, 0) << "no sign-in";
    EXPECT_GT(rig.ControlRequests(ControlServer::KeepAlive).size(), keepAlivesBefore);
    ExpectOneLinkAndEveryPacketOnce(rig, link);
    if (!HasFailure())
        fs::remove_all(rig.home);
}

// The first request after sign-in is never answered: after 30 s its transaction ends with 13 and
// is closed; the link stays and the telemetry goes on.
TEST(OnlineFaults, ATransactionUnansweredForThirtySecondsEndsWithThirteenAndNothingIsLost) {
    OnlineRig rig("unanswered");
    std::optional<qotest::TransactionServer::Message> silenced;
    rig.transactions->SetResponder([&](const qotest::TransactionServer::Message& m) {
        if (!silenced && m.command == PlatformLib::GSTC_Request) {
            silenced = m;
            return std::vector<qotest::WireBytes>{};
        }
        return std::vector<qotest::WireBytes>{qotest::TransactionServer::Result(m, 0, {})};
    });
    LinkWatch link;
    PlatformLib::RCOReference<PlatformLib::GameServerTransaction> waiting;
    long sentAt = 0, endedAt = 0;
    int code = -1;
    const int status = rig.Run(35 * framesPerSecond, noKeys, [&](long frame) {
        link.Frame(frame);
        PlatformLib::GameServer* root = PlatformLib::GameServer::Peek();
        PlatformLib::GameServerTransactionManager* manager =
            root ? root->GetTransactionManager().Get() : nullptr;
        if (silenced && sentAt == 0 && manager) {
            waiting = manager->FindTransaction(silenced->transactionId, silenced->secondId);
            sentAt = frame;
        }
        if (waiting.Get() && endedAt == 0 && waiting->HasError()) {
            code = waiting->GetErrorCode();
            endedAt = frame;
        }
    });
    ASSERT_EQ(status, 0);
    ASSERT_GT(sentAt, 0) << "no request went unanswered";
    EXPECT_EQ(code, PlatformLib::GSTransaction_TimedOut);
    EXPECT_NEAR(double(endedAt - sentAt) / framesPerSecond, 30.0, 1.0);
    ExpectOneLinkAndEveryPacketOnce(rig, link);
    // The program closed the transaction.
    const std::vector<qotest::TransactionServer::Message> messages = rig.transactions->Messages();
    EXPECT_TRUE(
        std::any_of(messages.begin(), messages.end(), [&](const qotest::TransactionServer::Message& m) {
            return m.command == PlatformLib::GSTC_Finish && m.transactionId == silenced->transactionId;
        }));
    if (!HasFailure())
        fs::remove_all(rig.home);
}

// Nothing at all from the server for 31 s: the program drops the link and tries again, a bounded
// number of times while the silence lasts.
TEST(OnlineFaults, ThirtyOneSecondsOfSilenceDropTheLinkAndTheReconnectsStayBounded) {
    OnlineRig rig("silence");
    LinkWatch link;
    double silentFrom = 0;
    const int status = rig.Run(60 * framesPerSecond, noKeys, [&](long frame) {
        link.Frame(frame);
        if (silentFrom == 0 && link.signedIn) {
            silentFrom = ProgramSeconds();
            rig.game.HoldRepliesUntil(1e9);
        }
    });
    ASSERT_EQ(status, 0);
    ASSERT_GT(silentFrom, 0) << "no sign-in";
    ASSERT_EQ(link.losses.size(), 1u);
    const double lostAfter = double(link.losses[0] - link.signIns[0]) / framesPerSecond;
    // Counted from the frame the last answer came in.
    EXPECT_NEAR(lostAfter, 31.0, 0.25);
    EXPECT_EQ(link.signIns.size(), 1u);
    // The half minute after: a few new links, none signed in.
    EXPECT_GE(rig.game.ConnectionCount(), 2u);
    EXPECT_LE(rig.game.ConnectionCount(), 10u);
    if (!HasFailure())
        fs::remove_all(rig.home);
}

// The table's download failing one way, after the purchase's one payment: the error box of its
// code, the ".tmp" kept or not, and where the offered retry (if the script takes it) starts.
struct DownloadCase {
    const char* name;
    const char* input;
    long frames;
    OnlineShop::TableAnswer answer;
    // The download's failure code (-2 the connection, -5 a damaged table) and its box.
    int code;
    const char* errorBox;
    // The ".tmp" when the failure shows: -1 none, 0 empty, 1 holding what came.
    int tmp;
    // The retry resumes at the kept bytes (else from the start); it installs the table.
    bool resumes;
    bool retried;
    // The tables come from a server showing a certificate for another host.
    bool tablesRefused = false;
};

void PrintTo(const DownloadCase& c, std::ostream* out) {
    *out << c.name;
}

const char* const connectionBox =
    "The table could not be downloaded. Please check the connection and try again.";
const char* const damagedBox = "The downloaded table was damaged on its way. Please try again.";

class OnlineFaultDownloads : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(OnlineFaultDownloads, TheFailedDownloadShowsItsCodeAndTheRetryInstallsWithoutPayingAgain) {
    const DownloadCase& c = GetParam();
    OnlineRig rig(std::string("download-") + c.name);
    qotest::HttpsServer refused(HttpsOptions(&qotest::TestCertificates::get().wrongHost));
    OnlineShop shop(rig, c.answer, c.tablesRefused ? &refused : nullptr);
    DownloadFailureCodes failures;
    BoxTexts boxes;
    const fs::path library = rig.home / "pinball" / "Library";
    const fs::path installed = library / (shop::secondPackage + ".qop"),
                   temporary = installed.string() + ".tmp";
    long failedAt = 0, keptBytes = -1;
    const int status = rig.Run(c.frames, c.input, [&](long frame) {
        refused.Pump();
        boxes.Frame(frame);
        if (failedAt == 0 && !boxes.lines.empty() &&
            boxes.lines.back().find(c.errorBox) != std::string::npos) {
            failedAt = frame;
            keptBytes = fs::exists(temporary) ? long(fs::file_size(temporary)) : -1;
        }
    });
    ASSERT_EQ(status, 0);
    ASSERT_GT(failedAt, 0) << testing::PrintToString(boxes.lines);
    EXPECT_EQ(failures.codes, std::vector<int>{c.code});
    EXPECT_EQ(shop.store.payments, std::vector<std::string>{shop::secondOffer});
    EXPECT_EQ(keptBytes > 0 ? 1 : keptBytes, c.tmp) << keptBytes;
    if (c.tablesRefused) {
        // Refused in the handshake: no request reached the server.
        EXPECT_GE(refused.Connections(), 1);
        EXPECT_TRUE(refused.Requests().empty());
        EXPECT_FALSE(fs::exists(installed));
    } else if (!c.retried) {
        EXPECT_EQ(shop.tableOffsets, std::vector<size_t>{0});
        EXPECT_FALSE(fs::exists(installed));
        EXPECT_TRUE(fs::exists(temporary));
    } else {
        EXPECT_EQ(shop.tableOffsets, (std::vector<size_t>{0, c.resumes ? size_t(keptBytes) : 0}));
        EXPECT_EQ(shop::ReadFile(installed), shop.table);
        EXPECT_FALSE(fs::exists(temporary));
    }
    if (!HasFailure())
        fs::remove_all(rig.home);
}

INSTANTIATE_TEST_SUITE_P(OnlineFaults, OnlineFaultDownloads,
                         ::testing::Values(
                             // Half the table, then nothing for 31 s.
                             DownloadCase{"AnswerPastThirtySeconds", "online_buy_input.txt", 2400,
                                          [](qotest::HttpAnswer& a, int, size_t) {
                                              a.splitEvery = a.body.size() / 2 + 1;
                                              a.slowSeconds = 31;
                                              a.firstPieceAtOnce = true;
                                          },
                                          -2, connectionBox, 1, false, false},
                             // A whole answer 1000 bytes short of the table's size.
                             DownloadCase{"TruncatedBody", "online_buy_retry_input.txt", 800,
                                          [](qotest::HttpAnswer& a, int request, size_t) {
                                              if (request == 0)
                                                  a.body.resize(a.body.size() - 1000);
                                          },
                                          -5, damagedBox, -1, false, true},
                             // The link closed half-way through the table.
                             DownloadCase{"BodyCutMidway", "online_buy_retry_input.txt", 800,
                                          [](qotest::HttpAnswer& a, int request, size_t) {
                                              if (request == 0)
                                                  a.closeAfterBodyBytes = long(a.body.size() / 2);
                                          },
                                          -2, connectionBox, 1, true, true},
                             // The tables' server refused for its certificate.
                             DownloadCase{"TablesServerRefused", "online_buy_input.txt", 700, nullptr, -2,
                                          connectionBox, 0, false, false, true}),
                         [](const ::testing::TestParamInfo<DownloadCase>& info) {
                             return std::string(info.param.name);
                         });

// A server certificate the program must refuse, on the game server or on the HTTPS server.
struct CertificateCase {
    const char* name;
    bool gameServer;
    // Else a leaf for another host.
    bool otherAuthority;
    // What the refusal's log line names.
    const char* reason;
};

// Named in test listings by its name alone.
void PrintTo(const CertificateCase& c, std::ostream* out) {
    *out << c.name;
}

class OnlineFaultCertificates : public ::testing::TestWithParam<CertificateCase> {};

// The game server: no application byte reaches it, the channel ends with 4 and the refusal is
// logged; the program runs on offline, retrying at its back-off, with its telemetry on disk.
// The HTTPS server: the handshake fails, so no request (and no body) reaches it.
TEST_P(OnlineFaultCertificates, ABadCertificateKeepsTheProgramOfflineWithoutAHang) {
    const CertificateCase& c = GetParam();
    const qotest::TestCertificates& certificates = qotest::TestCertificates::get();
    const qotest::CertificateFiles* bad =
        c.otherAuthority ? &certificates.otherAuthority : &certificates.wrongHost;
    OnlineRig rig(std::string("certificate-") + c.name, c.gameServer ? bad : nullptr,
                  c.gameServer ? nullptr : bad);
    NetworkLog log;
    LinkWatch link;
    const int status = rig.Run(20 * framesPerSecond, noKeys, [&](long frame) {
        log.Listen();
        link.Frame(frame);
    });
    ASSERT_EQ(status, 0);
    const std::vector<std::string> lines = log.Lines();
    if (c.gameServer) {
        EXPECT_TRUE(link.signIns.empty());
        EXPECT_EQ(link.channelErrors, std::set<int>{PlatformLib::TransportClosed});
        ASSERT_GE(rig.game.ConnectionCount(), 1u);
        for (size_t i = 0; i < rig.game.ConnectionCount(); ++i) {
            EXPECT_FALSE(rig.game.HandshakeDone(i)) << i;
            EXPECT_TRUE(rig.game.Packets(i).empty()) << i;
        }
        EXPECT_TRUE(rig.control->Requests().empty());
        EXPECT_TRUE(AnyLineHas(lines, c.reason)) << testing::PrintToString(lines);
        // Tries at the back-off's times: from the third on never closer than its first delay,
        // and few of them.
        ASSERT_EQ(link.connects.size(), rig.game.ConnectionCount());
        for (size_t i = 2; i < link.connects.size(); ++i)
            EXPECT_GE(link.connects[i] - link.connects[i - 1], framesPerSecond / 2) << i;
        EXPECT_LE(link.connects.size(), 12u);
        // The telemetry waits on disk; a fresh process with a good server sends it.
        const fs::path kept = FindFile(rig.home, "GameStateCache.dat");
        ASSERT_FALSE(kept.empty());
        EXPECT_TRUE(RunInFreshProcess({{"QO_FAULTS_HOME", rig.home.string()}},
                                      "OnlineFaults.AFreshProcessSendsWhatARefusedServerDidNotGet",
                                      rig.home / "fresh.txt"))
            << "see " << (rig.home / "fresh.txt");
    } else {
        EXPECT_FALSE(link.signIns.empty());
        EXPECT_GE(rig.https.Connections(), 1);
        EXPECT_TRUE(rig.https.Requests().empty());
        // The catalogue and the store asked and failed.
        for (const char* path : {"/catalogue)", "/store/"}) {
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const std::string& line) {
                                        return line.find(c.reason) != std::string::npos &&
                                               line.find(path) != std::string::npos;
                                    }))
                << path << " " << testing::PrintToString(lines);
        }
    }
    if (!HasFailure())
        fs::remove_all(rig.home);
}

// Run by the game-server certificate cases in a process of its own: the home they left, now
// with a good server.
TEST(OnlineFaults, AFreshProcessSendsWhatARefusedServerDidNotGet) {
    const char* home = std::getenv("QO_FAULTS_HOME");
    if (!home)
        GTEST_SKIP() << "started by the game-server certificate cases";
    OnlineRig rig("kept", nullptr, nullptr, home);
    LinkWatch link;
    const int status = rig.Run(15 * framesPerSecond, noKeys, [&](long frame) { link.Frame(frame); });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(link.signIns.size(), 1u);
    // The refused run's session, begun and ended, ahead of this one's beginning.
    std::vector<uint16_t> types;
    for (const qotest::TelemetryPacket& p : rig.telemetry->Packets())
        for (const qotest::TelemetryRecord& r : Records(p))
            types.push_back(r.type);
    const auto begun = [&](auto from) { return std::find(from, types.end(), sessionBegin); };
    const auto first = begun(types.begin());
    ASSERT_NE(first, types.end());
    const auto ended = std::find(first, types.end(), sessionEnd);
    ASSERT_NE(ended, types.end());
    EXPECT_NE(begun(ended), types.end());
    EXPECT_EQ(std::count(types.begin(), types.end(), sessionBegin), 2);
}

INSTANTIATE_TEST_SUITE_P(
    OnlineFaults, OnlineFaultCertificates,
    ::testing::Values(CertificateCase{"GameServerSecondAuthority", true, true, "local issuer"},
                      CertificateCase{"GameServerWrongHost", true, false, "mismatch"},
                      CertificateCase{"HttpsSecondAuthority", false, true, "peer certificate"},
                      CertificateCase{"HttpsWrongHost", false, false, "peer certificate"}),
    [](const ::testing::TestParamInfo<CertificateCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace acceptance
