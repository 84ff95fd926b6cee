// The online road: the program as the run command starts it (headless, 320x240, the key script
// tests/acceptance/data/online_road_input.txt, so a fixed frame time; a fresh profile) against
// the loopback game server and HTTPS server, pumped between its ticks on its clock.

#include "acceptance/GameScript.h"
#include "acceptance/OnlineRig.h"
#include "acceptance/Records.h"
#include "acceptance/RoadWatch.h"

#include "App/TableInfoHolder.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/StoreService.h"
#include "Events/TelemetrySchema.h"
#include "KEL_GUI/Events/DownloadEvents.h"
#include "KEL_GUI/MsgBox/GUIDefaultMsgBox.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "Network/LocalPlayerService.h"
#include "Process/OrskGameServer/ORSKGameServer.h"
#include "netserver/TelemetryRecords.h"
#include "netserver/TestCertificates.h"
#include "online/LoopbackStore.h"
#include "writers/CataloguePackWriter.h"
#include "writers/DownloadReplyWriter.h"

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

// The second table: the demo's values under another name, number and package.
constexpr int secondContextId = 6;
const std::string secondPackage = "lantern", secondOffer = "sku.lantern";

std::string Text(const qotest::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string SecondTablePackage() {
    qotest::DemoTable table = qotest::DemoTable::playable();
    table.meta.name = "Lantern Reach";
    table.meta.shortName = "LANTERN";
    table.meta.contextId = secondContextId;
    return Text(table.packageBytes("demo.qop"));
}

// The downloaded catalogue, version 2: the demo, free, and the second table for sale; the
// tables come from the HTTPS server.
std::string CatalogueV2(const std::string& tablesAddress) {
    qotest::CataloguePack pack;
    pack.version("2")
        .icon("lantern.tga", 0xC0)
        .previewTables(
            "Demo = { Class = cPreviewTableInfo\n ContextID = 5\n FreeTable = 1\n PackageName = demo\n}\n"
            "Lantern = { Class = cPreviewTableInfo\n ContextID = 6\n PackageName = lantern\n"
            " IconTexture = lantern.tga\n OfferIDs_ = [ { Type = 1\n ID = sku.lantern } ]\n}\n")
        .config("AppVersion = 1\nGameVersion = 56\n")
        .servers(tablesAddress + "\n");
    return Text(pack.build());
}

// The servers' side of the road.
struct OnlineServices {
    qotest::LoopbackStore store;
    std::string catalogue, table;
    // How the table's answer goes: by default in four pieces a tenth of a second apart, so
    // that the progress box rises over frames.
    std::function<void(qotest::HttpAnswer&)> tableAnswer = [](qotest::HttpAnswer& a) {
        a.splitEvery = a.body.size() / 4 + 1;
        a.slowSeconds = 0.1;
    };

    explicit OnlineServices(OnlineRig& rig) {
        const std::string tables = "https://" + rig.https.Address() + "/tables/";
        catalogue = CatalogueV2(tables);
        table = SecondTablePackage();
        rig.https.Route("POST", "/catalogue", [this](const HttpRequestRecord& q) {
            const size_t from = std::min<size_t>(
                std::strtoul(qotest::requestField(q.body, "offset").c_str(), nullptr, 10), catalogue.size());
            return qotest::httpAnswer(
                200, qotest::downloadReply(qotest::newVersionHeader(catalogue, 2), catalogue.substr(from)));
        });
        rig.https.Route("POST", "/tables/", [this](const HttpRequestRecord& q) {
            const size_t from = std::min<size_t>(
                std::strtoul(qotest::requestField(q.body, "offset").c_str(), nullptr, 10), table.size());
            return qotest::httpAnswer(
                200, qotest::downloadReply(qotest::okTableHeader(table), table.substr(from)), tableAnswer);
        });
        store.serve(rig.https);
    }
};

// The message box shown ("box" and its text, "progress" and its value as it changes).
struct BoxWatch {
    const void* shown = nullptr;
    float progress = -1;
    std::vector<std::string> lines;

    void Frame(long frame) {
        cGUIDefaultMsgBoxInstance* now = nullptr;
        for (int i = 0; i < GUI::gGUI.m_Layers.getCount() && now == nullptr; ++i)
            if (auto* layer = dynamic_cast<cGUIMsgBoxLayer*>(GUI::gGUI.m_Layers[i].get()))
                now = layer->GetShownInstance();
        if (now != shown) {
            shown = now;
            progress = -1;
            Qo::Ucs2 text;
            if (now != nullptr)
                now->GetDisplayText(text);
            lines.push_back(std::to_string(frame) + (now ? " box " + qotest::Utf8(text) : " box none"));
        }
        auto* bar = dynamic_cast<cGUIProgressWaitMsgBox::cProgressMsgBoxInstance*>(now);
        if (bar != nullptr && bar->m_Progress != progress) {
            progress = bar->m_Progress;
            std::ostringstream value;
            value << progress;
            lines.push_back(std::to_string(frame) + " progress " + value.str());
        }
    }
};

// The road's frames: the last, and the one whose result screen shows the counted score.
constexpr long roadFrames = 2330, resultFrame = 2013;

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

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int ModeOf(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Start, guest sign-in, a game of the demo to game over, the counted result, the collection with
// the downloaded catalogue's second table, its purchase and download, its page.
TEST(OnlineRoad, AGuestPlaysTheDemoThenBuysAndInstallsTheSecondTable) {
    unsetenv("QO_UPDATE_GOLDENS");
    OnlineRig rig("road");
    OnlineServices services(rig);
    RoadWatch watch;
    BoxWatch boxes;
    long signedIn = 0;
    std::string score;
    const int status = rig.Run(roadFrames, "online_road_input.txt", [&](long frame) {
        watch.Frame(frame);
        boxes.Frame(frame);
        if (signedIn == 0 && gORSKGameServer.IsSignedIn())
            signedIn = frame;
        if (frame == resultFrame)
            score = ResultScoreText();
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(watch.frame, roadFrames);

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
    std::stable_sort(record.begin(), record.end(), [](const std::string& a, const std::string& b) {
        return std::atol(a.c_str()) < std::atol(b.c_str());
    });
    record.push_back("score " + score);
    record.push_back("signed in " + std::to_string(signedIn));
    ExpectRecord(record, "online_events.txt");
    ExpectRecord(RequestLines(rig.https.Requests()), "online_requests.txt");
    ExpectRecord(GameTelemetryLines(rig.telemetry->Packets()), "online_telemetry.txt");
    if (Writing())
        return;

    // Telemetry: every packet decoded, none refused or doubled.
    EXPECT_EQ(rig.telemetry->BadMessages(), 0);
    std::set<std::pair<uint32_t, uint16_t>> seen;
    for (const qotest::TelemetryPacket& packet : rig.telemetry->Packets())
        EXPECT_TRUE(seen.insert({packet.previousEvents, packet.eventNum}).second)
            << "a packet came twice: " << packet.previousEvents;

    // One payment, its receipt validated and finished.
    EXPECT_EQ(services.store.payments, std::vector<std::string>{secondOffer});
    EXPECT_TRUE(services.store.unfinished[std::to_string(account.userId)].empty());
    ASSERT_EQ(services.store.completed[std::to_string(account.userId)].size(), 1u);

    // The second table installed from the download, byte for byte.
    const fs::path library = rig.home / "pinball" / "Library";
    EXPECT_EQ(ReadFile(library / (secondPackage + ".qop")), services.table);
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
    bool scoreSaved = false;
    for (int i = 0; i < saved.boards.count; ++i)
        scoreSaved = scoreSaved || saved.boards[i].best == std::atoll(digits.c_str());
    EXPECT_TRUE(scoreSaved) << "no board holds " << digits;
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

// The download's failures as the table's failed event gives them: "code text".
struct DownloadFailures {
    std::vector<std::string> lines;
    PlatformLib::EventHandler<void(cObjectPtr)> handler;
    DownloadFailures() {
        handler.Register(
            cVudavivDownloadTableFailedEvent::s_ClassRTI.GetEvent(),
            Qo::Delegate<void(cObjectPtr)>::create<DownloadFailures, &DownloadFailures::On>(*this));
    }
    void On(cObjectPtr p) {
        const auto* e = static_cast<cVudavivDownloadTableFailedEvent*>(p.object);
        lines.push_back(std::to_string(e->m_ErrorCode) + " " + qotest::ScreenEventText(e->m_ErrorText));
    }
};

// Each case from a clean start on the road's key script up to the download
// (online_faults_input.txt: the road's without its last Enter, which would cancel a download
// still under way), bounded in frames.
struct FaultCase {
    const char* name;
    std::function<void(OnlineServices&)> arrange;
    long frames;
    std::vector<std::string> failures; // the download's failed events
    std::string box;                   // a box the case must show
    bool tmpKept;
};

class OnlineFaults : public ::testing::TestWithParam<int> {};

const std::vector<FaultCase>& FaultCases() {
    static const std::vector<FaultCase> cases = {
        // The table's answer comes 31 s after the request: the download gives up at 30 s of
        // silence; the ".tmp" stays for the retry; the purchase is not paid again.
        {"an HTTPS answer past 30 s",
         [](OnlineServices& s) { s.tableAnswer = [](qotest::HttpAnswer& a) { a.slowSeconds = 31; }; },
         4100,
         {"-2 DOWNLOAD_ERROR_GENERAL"},
         "The table could not be downloaded.",
         true},
        // The body stops half-way and the connection closes: the bytes that came stay in the
        // ".tmp" to resume from.
        {"a body cut mid-way",
         [](OnlineServices& s) {
             s.tableAnswer = [&s](qotest::HttpAnswer& a) {
                 a.closeAfterBodyBytes = long(a.body.size() - s.table.size() / 2);
             };
         },
         2300,
         {"-2 DOWNLOAD_ERROR_GENERAL"},
         "The table could not be downloaded.",
         true},
        // The body is shorter than its header says: the CRC cannot hold; nothing is kept.
        {"a truncated body",
         [](OnlineServices& s) {
             s.tableAnswer = [](qotest::HttpAnswer& a) { a.body.resize(a.body.size() - 100); };
         },
         2300,
         {"-5 DOWNLOAD_CORRUPT"},
         "The downloaded table was damaged on its way.",
         false},
    };
    return cases;
}

TEST_P(OnlineFaults, TheTableDownloadFailsCleanlyAndThePurchaseStaysPaidOnce) {
    const FaultCase& c = FaultCases()[size_t(GetParam())];
    SCOPED_TRACE(c.name);
    OnlineRig rig("fault" + std::to_string(GetParam()));
    OnlineServices services(rig);
    c.arrange(services);
    DownloadFailures failures;
    BoxWatch boxes;
    ASSERT_EQ(rig.Run(c.frames, "online_faults_input.txt", [&](long frame) { boxes.Frame(frame); }), 0);
    EXPECT_EQ(failures.lines, c.failures);
    bool shown = false;
    for (const std::string& line : boxes.lines)
        shown = shown || line.find(" box " + c.box) != std::string::npos;
    EXPECT_TRUE(shown) << "no box \"" << c.box << "\"";
    const fs::path library = rig.home / "pinball" / "Library";
    EXPECT_FALSE(fs::exists(library / (secondPackage + ".qop")));
    EXPECT_EQ(fs::exists(library / (secondPackage + ".qop.tmp")), c.tmpKept);
    EXPECT_EQ(services.store.payments, std::vector<std::string>{secondOffer});
    if (!HasFailure())
        fs::remove_all(rig.home);
}

INSTANTIATE_TEST_SUITE_P(Cases, OnlineFaults, ::testing::Range(0, 3));

// A server showing a certificate the program must refuse: the second authority's, or one for
// another host. Refused, the program stays offline on that service without a hang: no sign-in
// byte reaches a refused game server, no request reaches a refused HTTPS server.
struct CertificateCase {
    const char* name;
    bool gameServer; // else the HTTPS server
    qotest::CertificateFiles qotest::TestCertificates::*certificate;
};

class OnlineCertificates : public ::testing::TestWithParam<int> {};

const std::vector<CertificateCase>& CertificateCases() {
    static const std::vector<CertificateCase> cases = {
        {"game server, second authority", true, &qotest::TestCertificates::otherAuthority},
        {"game server, wrong host", true, &qotest::TestCertificates::wrongHost},
        {"HTTPS server, second authority", false, &qotest::TestCertificates::otherAuthority},
        {"HTTPS server, wrong host", false, &qotest::TestCertificates::wrongHost},
    };
    return cases;
}

TEST_P(OnlineCertificates, ARefusedCertificateLeavesThatServiceOfflineWithoutAHang) {
    const CertificateCase& c = CertificateCases()[size_t(GetParam())];
    SCOPED_TRACE(c.name);
    const qotest::CertificateFiles* refused = &(qotest::TestCertificates::get().*c.certificate);
    OnlineRig rig("certificate" + std::to_string(GetParam()), c.gameServer ? refused : nullptr,
                  c.gameServer ? nullptr : refused);
    OnlineServices services(rig);
    bool signedIn = false;
    ASSERT_EQ(rig.Run(600, "online_faults_input.txt",
                      [&](long) { signedIn = signedIn || gORSKGameServer.IsSignedIn(); }),
              0);
    EXPECT_EQ(rig.frame, 600);
    if (c.gameServer) {
        EXPECT_FALSE(signedIn);
        EXPECT_TRUE(rig.control->Requests().empty()) << "a sign-in byte reached the server";
        EXPECT_TRUE(rig.telemetry->Packets().empty());
        EXPECT_GE(rig.game.ConnectionCount(), 1u) << "the program did not try";
    } else {
        EXPECT_TRUE(signedIn);
        EXPECT_TRUE(rig.https.Requests().empty()) << "a request reached the server";
        EXPECT_GT(rig.https.Connections(), 0) << "the program did not try";
        EXPECT_NE(gPTSHandler.m_Version, 2) << "the catalogue came through";
        EXPECT_TRUE(services.store.payments.empty());
    }
    if (!HasFailure())
        fs::remove_all(rig.home);
}

INSTANTIATE_TEST_SUITE_P(Cases, OnlineCertificates, ::testing::Range(0, 4));

} // namespace
} // namespace acceptance
