// The online road: the program as the run command starts it (headless, 320x240, the key script
// tests/acceptance/data/online_road_input.txt, so a fixed frame time; a fresh profile) against
// the loopback game server and HTTPS server, pumped between its ticks on its clock.

#include "acceptance/GameScript.h"
#include "acceptance/OnlineRig.h"
#include "acceptance/OnlineShop.h"
#include "acceptance/Records.h"
#include "acceptance/RoadWatch.h"

#include "App/TableInfoHolder.h"
#include "Catalogue/StoreService.h"
#include "Events/TelemetrySchema.h"
#include "KEL_GUI/MsgBox/GUIDefaultMsgBox.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/PSP2/LBScreen.h"
#include "Network/LocalPlayerService.h"
#include "Process/OrskGameServer/ORSKGameServer.h"
#include "netserver/TelemetryRecords.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace acceptance {
namespace {

using qotest::HttpRequestRecord;

using shop::ReadFile;
using shop::secondContextId;
using shop::secondOffer;
using shop::secondPackage;

// The table's answer on the road: four pieces a tenth of a second apart, so that the progress
// box rises over frames.
void InPieces(qotest::HttpAnswer& a, int, size_t) {
    a.splitEvery = a.body.size() / 4 + 1;
    a.slowSeconds = 0.1;
}

// The message boxes shown, in order (their frames follow the HTTP transfers' real timing, so
// none is kept), and the progress values of the download's box.
struct BoxWatch {
    const void* shown = nullptr;
    std::vector<std::string> lines;
    std::vector<float> progress;

    void Frame(long) {
        cGUIDefaultMsgBoxInstance* now = nullptr;
        for (int i = 0; i < GUI::gGUI.m_Layers.getCount() && now == nullptr; ++i)
            if (auto* layer = dynamic_cast<cGUIMsgBoxLayer*>(GUI::gGUI.m_Layers[i].get()))
                now = layer->GetShownInstance();
        if (now != shown) {
            shown = now;
            Qo::Ucs2 text;
            if (now != nullptr)
                now->GetDisplayText(text);
            lines.push_back(now ? "box " + qotest::Utf8(text) : "box none");
        }
        auto* bar = dynamic_cast<cGUIProgressWaitMsgBox::cProgressMsgBoxInstance*>(now);
        if (bar != nullptr && (progress.empty() || bar->m_Progress != progress.back()))
            progress.push_back(bar->m_Progress);
    }
};

// The road's frames: the last, the one whose result screen shows the counted score, the one
// whose leaderboards screen shows the game's score on the demo's all-time board (read back
// against its golden), and the one after taps on its right arrow and its filter button.
constexpr long onlineRoadFrames = 2460, onlineResultFrame = 2013, onlineLeaderboardsFrame = 2150,
               onlineLeaderboardsTappedFrame = 2178;

cLBScreen* LeaderboardsScreen() {
    for (int i = 0; i < GUI::gGUI.m_Layers.getCount(); ++i) {
        auto* collection = dynamic_cast<GUI::cGUIScreenCollection*>(GUI::gGUI.m_Layers[i].get());
        GUI::cGUIScreen* screen =
            collection != nullptr ? collection->GetScreenByName(Qo::PureString("LBScreen")) : nullptr;
        if (auto* lbs = screen != nullptr ? dynamic_cast<cLBScreen*>(screen->GetHandler()) : nullptr)
            return lbs;
    }
    return nullptr;
}

// The rows of the leaderboards screen's first category (the table's all-time board) that show
// a player: "rank name score", the lit one led by "*".
std::vector<std::string> LeaderboardRows() {
    std::vector<std::string> rows;
    cLBScreen* lbs = LeaderboardsScreen();
    cBasicLeaderboardData* allTime = lbs != nullptr ? lbs->GetCategory(0) : nullptr;
    if (allTime != nullptr) {
        for (int r = 0; r < allTime->GetRowCount(); ++r) {
            auto* row = dynamic_cast<cBasicLeaderboardDataDefaultRow*>(allTime->GetRow(r));
            if (row != nullptr && row->m_State == cBasicLeaderboardDataDefaultRow::State_Data)
                rows.push_back((row->m_Focused ? "*" : "") + qotest::Utf8(row->m_RankText.getPureUcs2()) +
                               " " + qotest::Utf8(row->m_NameText.getPureUcs2()) + " " +
                               qotest::Utf8(row->m_ScoreText.getPureUcs2()));
        }
    }
    return rows;
}

// The HTTPS requests as "METHOD path body", the receipts' signatures (made with a key of the
// run) masked.
std::vector<std::string> RequestLines(const std::vector<HttpRequestRecord>& requests) {
    std::vector<std::string> lines;
    for (const HttpRequestRecord& r : requests) {
        std::string body = std::regex_replace(r.body, std::regex("\"signature\":\"[0-9a-f]*\""),
                                              "\"signature\":\"<signature>\"");
        for (char& c : body)
            if (c == '\n')
                c = ' ';
        lines.push_back(r.method + " " + r.path + " " + body);
    }
    return lines;
}

std::string ValueText(const qotest::TelemetryValue& v) {
    switch (v.tag) {
    case 0:
        return std::to_string(v.integer);
    case 1: {
        std::ostringstream out;
        out << v.number << "f";
        return out.str();
    }
    case 3:
        return v.flag ? "true" : "false";
    default:
        return "\"" + v.text + "\"";
    }
}

// The game's records as the server's own decoder reads them: "Name value ...", the stamp of
// the game's start (a date) shown as "<start>".
std::vector<std::string> GameTelemetryLines(const std::vector<qotest::TelemetryPacket>& packets) {
    const std::map<int, std::string> names = {
        {PlatformLib::GameServerGameStartEvent::GetType().GetID(), "GameStart"},
        {PlatformLib::GameServerGameBeginEvent::GetType().GetID(), "GameBegin"},
        {PlatformLib::GameServerGameEndEvent::GetType().GetID(), "GameEnd"}};
    std::vector<std::string> lines;
    for (const qotest::TelemetryPacket& packet : packets) {
        size_t at = 0, used = 0;
        qotest::TelemetryRecord record;
        while (
            at < packet.data.size() &&
            qotest::decodeTelemetryRecord(packet.data.data() + at, packet.data.size() - at, record, &used)) {
            at += used;
            const auto name = names.find(record.type);
            if (name == names.end())
                continue;
            std::string line = name->second;
            for (size_t i = 0; i < record.values.size(); ++i) {
                line += ' ';
                line += i == 1 ? "<start>" : ValueText(record.values[i]);
            }
            lines.push_back(line);
        }
        EXPECT_EQ(at, packet.data.size()) << "a record did not decode";
    }
    return lines;
}

int ModeOf(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Start, guest sign-in, a game of the demo to game over, the counted result, the collection, the
// leaderboards screen with the game's score, the collection with the downloaded catalogue's second
// table, its purchase and download, its page.
TEST(OnlineRoad, AGuestPlaysTheDemoThenBuysAndInstallsTheSecondTable) {
    unsetenv("QO_UPDATE_GOLDENS");
    OnlineRig rig("road");
    OnlineShop services(rig, InPieces);
    RoadWatch watch;
    BoxWatch boxes;
    long signedIn = 0;
    std::string score;
    std::vector<std::string> leaderboard;
    const int status = rig.Run(onlineRoadFrames, "online_road_input.txt", [&](long frame) {
        watch.Frame(frame);
        boxes.Frame(frame);
        if (signedIn == 0 && gORSKGameServer.IsSignedIn())
            signedIn = frame;
        if (frame == onlineResultFrame)
            score = ResultScoreText();
        if (frame == onlineLeaderboardsFrame) {
            leaderboard = LeaderboardRows();
            ExpectRoadFrame("online_leaderboards", frame);
        }
        if (frame == onlineLeaderboardsTappedFrame) {
            const cLBScreen* lbs = LeaderboardsScreen();
            leaderboard.push_back(lbs == nullptr
                                      ? "no screen"
                                      : "tapped: category " + std::to_string(lbs->m_ActiveCategory) +
                                            " filter " + std::to_string(lbs->m_Filter));
        }
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(watch.frame, onlineRoadFrames);

    // The guest signed in over TLS 1.2, the server's certificate verified against the test
    // authority alone.
    EXPECT_GT(signedIn, 0) << "no sign-in";
    ASSERT_GE(rig.game.ConnectionCount(), 1u);
    EXPECT_TRUE(rig.game.HandshakeDone(0));
    EXPECT_EQ(rig.game.TlsVersion(0), "TLSv1.2");
    ASSERT_EQ(rig.ControlRequests(qotest::ControlServer::Register).size(), 1u);
    ASSERT_EQ(rig.control->Accounts().size(), 1u);
    const qotest::ControlServer::Account account = rig.control->Accounts().begin()->second;

    std::vector<std::string> record = watch.Record();
    record.insert(record.end(), boxes.lines.begin(), boxes.lines.end());
    record.push_back("score " + score);
    for (const std::string& row : leaderboard)
        record.push_back("leaderboard " + row);
    record.push_back("signed in " + std::to_string(signedIn));
    ExpectRecord(record, "online_events.txt");
    ExpectRecord(RequestLines(rig.https.Requests()), "online_requests.txt");
    ExpectRecord(GameTelemetryLines(rig.telemetry->Packets()), "online_telemetry.txt");
    if (Writing())
        return;

    // The download's box rose, step by step, to 1.
    ASSERT_GE(boxes.progress.size(), 2u);
    EXPECT_LT(boxes.progress.front(), 1.0f);
    EXPECT_EQ(boxes.progress.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(boxes.progress.begin(), boxes.progress.end()));

    // Telemetry: every packet decoded, none refused or doubled, and the server acknowledged
    // each exactly once.
    using Place = std::pair<uint32_t, uint16_t>;
    EXPECT_EQ(rig.telemetry->BadMessages(), 0);
    std::set<Place> seen;
    for (const qotest::TelemetryPacket& packet : rig.telemetry->Packets())
        EXPECT_TRUE(seen.insert({packet.previousEvents, packet.eventNum}).second)
            << "a packet came twice: " << packet.previousEvents;
    const std::vector<Place>& acks = rig.telemetry->Acks();
    EXPECT_EQ(std::set<Place>(acks.begin(), acks.end()), seen);
    EXPECT_EQ(acks.size(), seen.size()) << "a packet was acknowledged twice";

    // One payment, its receipt validated and finished.
    EXPECT_EQ(services.store.payments, std::vector<std::string>{secondOffer});
    EXPECT_TRUE(services.store.unfinished[std::to_string(account.userId)].empty());
    ASSERT_EQ(services.store.completed[std::to_string(account.userId)].size(), 1u);

    // The second table installed from the download, byte for byte.
    const fs::path library = rig.home / "pinball" / "Library";
    EXPECT_TRUE(ReadFile(library / (secondPackage + ".qop")) == services.table) << "not the served package";
    EXPECT_FALSE(fs::exists(library / (secondPackage + ".qop.tmp")));
    EXPECT_EQ(int(gTableInfoHolder.FindTableInfoPtrByContextID(secondContextId)->type),
              int(cTableInfoBase::kInstalled));

    // The player's side: the score in the player service's file (owner-only, read afresh), the
    // profile and the credit in the entitlement file.
    std::string digits;
    for (char c : score)
        if (c >= '0' && c <= '9')
            digits += c;
    ASSERT_FALSE(digits.empty()) << "the result showed no score: " << score;
    const fs::path playerFile = rig.home / "pinball" / "player" / LocalPlayerService::kFileName;
    EXPECT_EQ(ModeOf(playerFile), 0600);
    const std::string player = ReadFile(playerFile);
    LocalPlayerService::Record saved;
    ASSERT_TRUE(LocalPlayerService::ParseRecord(player.data(), int(player.size()), saved));
    std::map<std::string, long long> boards;
    for (int i = 0; i < saved.boards.count; ++i)
        boards[std::string(saved.boards[i].name.getText(), size_t(saved.boards[i].name.getLength()))] =
            saved.boards[i].best;
    EXPECT_EQ(boards["VN_LB_" + std::to_string(qotest::demo::leaderboardId)], std::atoll(digits.c_str()))
        << "the demo's all-time board";
    EXPECT_EQ(boards.count("VN_LB_-1"), 0u) << "a score went to no board";
    const fs::path profile = FindProfile(rig.home);
    ASSERT_FALSE(profile.empty());
    EXPECT_EQ(ModeOf(profile), 0600);
    // The profile read by a fresh program, as the menu road's is.
    EXPECT_TRUE(RunInFreshProcess({{"QO_MENU_ROAD_HOME", rig.home.string()}, {"QO_MENU_ROAD_SCORE", digits}},
                                  "MenuRoad.AFreshProcessReadsTheRoadsProfile", rig.home / "fresh.txt"))
        << "see " << (rig.home / "fresh.txt");
    const fs::path entitlements = rig.home / "pinball" / "entitlements";
    EXPECT_EQ(ModeOf(entitlements), 0600);
    EXPECT_NE(ReadFile(entitlements).find(secondOffer), std::string::npos) << "no credit for the table";

    // The user key went nowhere but the keychain file: no other file, no HTTPS request.
    ASSERT_FALSE(account.key.empty());
    for (const auto& entry : fs::recursive_directory_iterator(rig.home))
        if (entry.is_regular_file() && entry.path().filename() != "keychain") {
            EXPECT_EQ(ReadFile(entry.path()).find(account.key), std::string::npos) << entry.path();
        }
    EXPECT_EQ(ModeOf(rig.home / "pinball" / "keychain"), 0600);
    for (const HttpRequestRecord& r : rig.https.Requests())
        EXPECT_EQ(r.body.find(account.key), std::string::npos) << r.path;
    if (!HasFailure())
        fs::remove_all(rig.home);
}

} // namespace
} // namespace acceptance
