// Table downloads against a real HTTPS server on the loopback address: a purchase group fetched
// requested-table-last with its boxes and events, the size warning, quiet and named boxes, a
// package already present, the failures with their codes, boxes and kept or dropped ".tmp", no
// connection, and the server the uptime picks.

#include "App/Application.h"
#include "Catalogue/DownloadTableProcess.h"
#include "Catalogue/PTSHandler.h"
#include "Events/SessionEvents.h"
#include "PlatformLib/HTTP.h"
#include "PlatformLib/HTTPConnection.h"
#include "PlatformLib/SSLConf.h"
#include "SwitchedProbe.h"

#include "Qo/Texture.h"
#include "Qo/Time.h"

#include "app/TablesFixture.h"
#include "kelgui/MsgBoxFixture.h"
#include "netserver/HttpsServer.h"
#include "netserver/TestCertificates.h"
#include "writers/DownloadReplyWriter.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace downloadtabletest {
namespace {

using namespace tablestest;
using Preview = CatalogueSeams::PreviewTableRecord;
using qotest::downloadReply;
using qotest::HttpAnswer;
using qotest::httpAnswer;
using qotest::HttpRequestRecord;
using qotest::HttpsServer;

// At file level because the uptime source is a plain function pointer that can carry no object. It
// moves only when a test moves it.
int64_t fakeUptime = 0;
int64_t readUptime() {
    return fakeUptime;
}

// Binary mode keeps each byte as it is. A file that cannot be opened also reads as "", so an
// expected empty content needs its own check that the file exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every event the download fires, in order: "start 5", "finished 5 0", "failed 5 KEY -2", "skipped 0".
struct EventLog {
    std::vector<std::string> lines;
    // Kept apart from the text lines because the times are checked against a lower bound and not
    // for equality.
    std::vector<float> failedElapsed;
    PlatformLib::EventHandler<void(cObjectPtr)> start, finished, failed, skipped;
    // Each handler casts the object to the one class it was registered for, so a registration and
    // its cast must be changed together.
    void OnStart(cObjectPtr p) {
        lines.push_back("start " +
                        std::to_string(static_cast<cVudavivDownloadTableEvent*>(p.object)->m_ContextID));
    }
    void OnFinished(cObjectPtr p) {
        auto* e = static_cast<cVudavivDownloadTableFinishedEvent*>(p.object);
        lines.push_back("finished " + std::to_string(e->m_ContextID) + " " + std::to_string(e->m_ResultCode));
    }
    void OnFailed(cObjectPtr p) {
        auto* e = static_cast<cVudavivDownloadTableFailedEvent*>(p.object);
        lines.push_back("failed " + std::to_string(e->m_ContextID) + " " + str(e->m_ErrorText) + " " +
                        std::to_string(e->m_ErrorCode));
        failedElapsed.push_back(e->m_ElapsedSeconds);
    }
    void OnSkipped(cObjectPtr p) {
        lines.push_back("skipped " +
                        std::to_string(static_cast<cVudavivTableDownloadSkippedEvent*>(p.object)->m_Source));
    }
    // The delegates point to this object, so it must stay where it is while they are registered; a
    // copy would not receive the events.
    EventLog() {
        using D = Qo::Delegate<void(cObjectPtr)>;
        start.Register(cVudavivDownloadTableEvent::s_ClassRTI.GetEvent(),
                       D::create<EventLog, &EventLog::OnStart>(*this));
        finished.Register(cVudavivDownloadTableFinishedEvent::s_ClassRTI.GetEvent(),
                          D::create<EventLog, &EventLog::OnFinished>(*this));
        failed.Register(cVudavivDownloadTableFailedEvent::s_ClassRTI.GetEvent(),
                        D::create<EventLog, &EventLog::OnFailed>(*this));
        skipped.Register(cVudavivTableDownloadSkippedEvent::s_ClassRTI.GetEvent(),
                         D::create<EventLog, &EventLog::OnSkipped>(*this));
    }
};

// What a download tells its creator's progress delegate.
struct ProgressSink {
    std::vector<float> seen;
    void On(float v) { seen.push_back(v); }
    // The delegate refers to this sink, which therefore has to outlive the download that reports
    // to it.
    Qo::DelegateBaseVoid1<float> delegate() {
        return Qo::Delegate<void(float)>::create<ProgressSink, &ProgressSink::On>(*this);
    }
};

class DownloadTableTest : public TablesTest {
protected:
    // The probe is declared before app and so exists by the time app is built from it.
    DownloadTableTest() : app(probe) {}
    void SetUp() override {
        TablesTest::SetUp();
        previousDelegate = appDelegate;
        appDelegate = &app;
        online(true);
        ASSERT_TRUE(
            PlatformLib::SSLConf::Get()->SetTrustFile(qotest::TestCertificates::get().authority.c_str()));
        // Time is now the test's own: timeouts and elapsed seconds follow fakeUptime, so a case
        // that takes 30 seconds needs no real wait.
        Qo::BigTime::setUptimeSource(&readUptime);
        fakeUptime = 0;
        rig.addTexts({"DOWNLOAD_SIZE_WARNING", "DOWNLOADING_TABLE=Fetching", "MBCANCEL", "MBOK", "GUI_YES",
                      "DOWNLOAD_ERROR_GENERAL", "DOWNLOAD_UNKNOWN_ERROR", "DOWNLOAD_REFUSED",
                      "DOWNLOAD_CORRUPT", "GO_ONLINE"});
        // Boxes that the process closes are reported gone at once, so it does not wait for the
        // test on each of them.
        rig.layer->autoGone = true;
        https = std::make_unique<HttpsServer>();
        https->Route("POST", "/tables/", [this](const HttpRequestRecord& request) { return serve(request); });
        // With a single server in the list any uptime picks it: the remainder of a division by 1
        // is 0.
        gPTSHandler.m_DLCServers.removeAll();
        gPTSHandler.m_DLCServers.add(Qo::String(("https://" + https->Address() + "/tables/").c_str()));
        std::filesystem::create_directories(platform.library);
    }
    void TearDown() override {
        // Transfers are stopped first, while the server and the objects they report to still
        // exist.
        PlatformLib::IphoneHTTP::AbortAll();
        gPTSHandler.m_DLCServers.removeAll();
        Qo::BigTime::setUptimeSource(nullptr);
        appDelegate = previousDelegate;
        TablesTest::TearDown();
    }
    // Writes the result straight into the status, without running the probe, so it holds at once.
    void online(bool up) { app.networkStatus.hasActiveInternetConnection.store(up ? 1 : 0); }

    // The service: each product's package from the offset asked, unless a case scripts the reply.
    HttpAnswer serve(const HttpRequestRecord& request) {
        const std::string product = qotest::requestField(request.body, "productId"); // "\"Name\","
        // The field comes raw, with its quotes and the comma. "Comet", in that form has 8
        // characters, so 5 are taken from position 1. JSON escapes stay in, and the maps must use
        // them in their keys.
        const std::string name = product.size() > 3 ? product.substr(1, product.size() - 3) : product;
        // A scripted reply wins over the real package, and it stays in force until the test
        // replaces or clears it.
        if (scripted.count(name))
            return scripted[name];
        const std::string& bytes = packages[name];
        // Limited to the package's size, because substr throws for a start beyond the end. An
        // offset equal to the size gives an empty rest.
        const size_t from =
            std::min<size_t>(std::stoul(qotest::requestField(request.body, "offset")), bytes.size());
        // The header describes the whole package even when only its rest is sent. Pieces of 700
        // bytes make the body arrive in steps, so that progress is seen between them.
        return httpAnswer(200, downloadReply(qotest::okTableHeader(bytes), bytes.substr(from)),
                          [](HttpAnswer& a) { a.splitEvery = 700; });
    }
    // A catalogue table not installed, its package on the service.
    Preview* offered(int contextId, const std::string& name, int group = -1) {
        Preview* p = new Preview;
        p->ContextID = p->GUIIndex = contextId;
        p->PackageName = name.c_str();
        // Tables with the same group number are fetched together; the default of -1 leaves a table
        // on its own.
        p->GroupID = group;
        p->icon = new Qo::PlaneTexture;
        p->offerIDs.add(offer(1, ("sku." + name).c_str()));
        catalogue.records.push_back(p);
        const std::vector<uint8_t> bytes = qotest::tablePackage(tableFiles(contextId, name));
        // Stored under the name a request will ask for. A test that changes PackageName afterwards
        // has to script the reply under the new name.
        packages[name] = std::string(bytes.begin(), bytes.end());
        return p;
    }
    static qotest::TableFiles tableFiles(int contextId, const std::string& name) {
        qotest::TableFiles files;
        files.cfg = qotest::tableCfg(contextId, name).text();
        files.icon = true;
        return files;
    }
    // Also needed after a file is removed by hand: the list shows what the last scan found.
    void start() {
        refreshFsTableInfo();
        gTableInfoHolder.Init();
    }
    PlatformLib::RCOReference<cVudavivDownloadTableProcess> run(cVudavivDownloadTableProcess::sParams params,
                                                                int answer = -1) {
        auto process = cVudavivDownloadTableProcess::Create(params);
        // The limit ends a download that never finishes, so callers check the state or its effects
        // and do not rely on the return alone.
        for (int i = 0; i < 4000; ++i) {
            const auto state = process->GetState();
            if (state == PlatformLib::eProcessState::Finished || state == PlatformLib::eProcessState::Stopped)
                break;
            // With an answer of -1 the question is left alone. The text is compared as well,
            // because the layer may be showing some other box while the size box exists.
            if (answer >= 0 && process->m_SizeBox.Get() && rig.layer->shown.Get() &&
                msgboxtest::Utf8(rig.layer->shown->m_Text) == "DOWNLOAD_SIZE_WARNING") {
                rig.layer->Answer(answer);
                rig.layer->Gone();
            }
            // Each round moves the clock by the same step as the frame, so a transfer that stays
            // silent reaches its time limit after a fixed number of rounds.
            fakeUptime += int64_t(rig.dt * double(Qo::bigTimeUnitsPerSecond));
            rig.Tick();
            // The server works only when pumped; without this call no request would be answered.
            https->Pump();
        }
        // Lets the last box close and the rescan come in before the entries are looked at.
        rig.Ticks(3);
        gTableInfoHolder.Update();
        return process;
    }
    // The raw fields, quotes and comma included, in the order the requests arrived.
    std::vector<std::string> products() {
        std::vector<std::string> out;
        for (const auto& r : https->Requests())
            out.push_back(qotest::requestField(r.body, "productId"));
        return out;
    }
    std::vector<std::string> boxes() {
        std::vector<std::string> out;
        for (const auto& line : rig.log)
            if (line.rfind("Boxes activate ", 0) == 0 || line.rfind("activate ", 0) == 0)
                out.push_back(line.substr(line.find("activate ") + 9));
        return out;
    }
    Qo::SharedPointer<cTableInfoBase> entry(int id) {
        return gTableInfoHolder.FindTableInfoPtrByContextID(id);
    }
    std::string library(const std::string& name) { return platform.library + "/" + name; }

    msgboxtest::MsgBoxRig rig;
    onlinetest::SwitchedProbe probe;
    AppDelegate app;
    AppDelegate* previousDelegate = nullptr;
    std::unique_ptr<HttpsServer> https;
    std::map<std::string, std::string> packages;
    // Looked up by the name exactly as it stands in the request, so a quote in it is written with
    // its backslash.
    std::map<std::string, HttpAnswer> scripted;
    EventLog events;
};

TEST_F(DownloadTableTest, AGroupOfThreeComesRequestedTableLastEachWithItsBoxAndEvents) {
    offered(5, "Comet", 2);
    offered(6, "Nebula", 2);
    offered(7, "Quasar", 2);
    start();
    cVudavivDownloadTableProcess::sParams params;
    params.contextID = 5;
    // 0 accepts the size warning; the process would otherwise stay at the question.
    auto process = run(params, 0);
    ASSERT_EQ(process->GetState(), PlatformLib::eProcessState::Finished);
    EXPECT_FALSE(process->HasError());
    // Asked for table 5 of the group 5, 6, 7, the process fetches 7, then 6, then 5. A failure on
    // the way thus ends it before the table the player wanted is fetched.
    ASSERT_EQ(products(), (std::vector<std::string>{"\"Quasar\",", "\"Nebula\",", "\"Comet\","}));
    // Compared byte by byte, with the comma at the start of its line. The offset is 0 because no
    // ".tmp" from an earlier try exists.
    EXPECT_EQ(https->Requests()[0].body,
              "{\n\"productId\": \"Quasar\",\n\"offset\": 0\n,\"fileSizeOnly\": 0\n}\n");
    EXPECT_EQ(events.lines, (std::vector<std::string>{"start 7", "finished 7 0", "start 6", "finished 6 0",
                                                      "start 5", "finished 5 0"}));
    // The warning covers the whole group and comes once, while each table has a progress box of
    // its own.
    EXPECT_EQ(boxes(),
              (std::vector<std::string>{"DOWNLOAD_SIZE_WARNING", "Fetching", "Fetching", "Fetching"}));
    for (const char* name : {"Comet", "Nebula", "Quasar"})
        EXPECT_EQ(readFile(library(std::string(name) + ".qop")), packages[name]) << name;
    for (int id : {5, 6, 7})
        EXPECT_TRUE(entry(id)->IsStartable()) << "the rescan lists " << id << " as startable";
}

TEST_F(DownloadTableTest, PresentDeclinedQuietAndNamedDownloads) {
    offered(8, "Orbit");
    start();
    ProgressSink progress;

    cVudavivDownloadTableProcess::sParams declined;
    declined.contextID = 8;
    // 1 declines the warning. The download ends with a "skipped" event only: no "start", no
    // "failed" and nothing sent.
    run(declined, 1);
    EXPECT_TRUE(https->Requests().empty());
    EXPECT_EQ(events.lines, (std::vector<std::string>{"skipped 0"}));

    cVudavivDownloadTableProcess::sParams quiet;
    quiet.contextID = 8;
    quiet.quiet = true;
    quiet.onProgress = progress.delegate();
    const size_t boxesBefore = boxes().size();
    run(quiet);
    EXPECT_EQ(boxes().size(), boxesBefore) << "no size warning, no progress box";
    ASSERT_FALSE(progress.seen.empty());
    EXPECT_EQ(progress.seen.back(), 1.0f);
    // Progress may repeat a value but never falls, and it ends at exactly 1.
    EXPECT_TRUE(std::is_sorted(progress.seen.begin(), progress.seen.end()));
    EXPECT_EQ(https->Requests().size(), 1u);

    // Present under the name the download installs: the list is refreshed, nothing is asked.
    run(quiet);
    // The count is still 1: with the file in place the second run did not turn to the server.
    EXPECT_EQ(https->Requests().size(), 1u);

    std::filesystem::remove(library("Orbit.qop"));
    // The file was removed behind the list's back. Without a new scan the table would still count
    // as installed.
    start();
    cVudavivDownloadTableProcess::sParams named;
    named.contextID = 8;
    named.showTableName = true;
    // No answer is passed, and the progress box comes all the same, so a named download does not
    // stop at the size question.
    run(named);
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes().back(), "Orbit\n\nFetching");
}

TEST_F(DownloadTableTest, ProgressAboveNinetyNinePercentIsOneAndTheNameGoesJsonEscaped) {
    // Renamed after its package was stored under "Hi", so the service has nothing under the new
    // name and the reply has to be scripted.
    offered(13, "Hi")->PackageName = "Say \"Hi\"";
    start();
    // 99.5 % of the announced bytes come at once; the rest never does.
    const std::string bytes(100000, 'x');
    const std::string reply = downloadReply(qotest::okTableHeader(bytes), bytes);
    scripted["Say \\\"Hi\\\""] = httpAnswer(200, reply, [&](HttpAnswer& a) {
        // The first piece is all but the last 500 bytes. Those 500 belong to the package, so
        // 99,500 of its 100,000 bytes arrive, which is 0.995.
        a.splitEvery = reply.size() - 500;
        a.firstPieceAtOnce = true;
        a.slowSeconds = 1; // the server's clock stands still
    });
    ProgressSink progress;
    cVudavivDownloadTableProcess::sParams params;
    params.contextID = 13;
    params.showTableName = true;
    params.onProgress = progress.delegate();
    // Started by hand, because run() would move the clock and go on to the end, while this test
    // looks at a transfer halfway.
    auto process = cVudavivDownloadTableProcess::Create(params);
    // Well within the 30 s after which a silent transfer fails.
    for (int i = 0; i < 250 && process->m_LastProgress < 1.0f; ++i) {
        rig.Tick();
        https->Pump();
    }
    ASSERT_EQ(https->Requests().size(), 1u);
    EXPECT_EQ(qotest::requestField(https->Requests()[0].body, "productId"), "\"Say \\\"Hi\\\"\",");
    ASSERT_NE(process->m_Downloader, nullptr);
    // A reported progress of 1 does not mean that the download is done: it is still running and
    // bytes are missing, but a share above 0.99 is shown as full.
    EXPECT_EQ(process->m_Downloader->m_status, int(cTableDownloader::StatusDownloading));
    EXPECT_LT(process->m_Downloader->m_done, process->m_Downloader->m_size);
    EXPECT_GT(double(process->m_Downloader->m_done) / double(process->m_Downloader->m_size), 0.99);
    EXPECT_EQ(process->m_LastProgress, 1.0f);
    ASSERT_FALSE(progress.seen.empty());
    EXPECT_EQ(progress.seen.back(), 1.0f);
    // The rest of the reply never comes, so the test has to end the transfer itself.
    process->Cancel();
    rig.Ticks(3);
}

TEST_F(DownloadTableTest, FailuresEndTheGroupWithTheirCodeKeyAndBox) {
    offered(5, "Comet", 2);
    offered(6, "Nebula", 2);
    start();
    // Nebula is the table to fail because it is fetched first; Comet, the requested one, must then
    // not be asked for.
    const std::string bytes = packages["Nebula"];
    const std::string header = qotest::okTableHeader(bytes);
    const std::string size = std::to_string(bytes.size());
    // As long as the real package and sent with its own correct CRC, so only the check of the
    // content can reject it.
    const std::string garbage(bytes.size(), 'g');
    // Syncing works as usual and only the rename fails, so the complete, checked file is left
    // under its ".tmp" name.
    const DownloadFileOps failRename = {&::fsync, [](const char*, const char*) { return -1; }};
    enum Tmp { Gone, Kept, Whole }; // the ".tmp" afterwards (Whole: the checked package)
    struct Case {
        const char* name;
        HttpAnswer answer;
        const char* key;
        // The code in the event: -2 when the transfer or a file operation fails, -3 for a reply
        // that cannot be read, -4 for a refusal and -5 for wrong content. Only -5 removes the
        // ".tmp".
        int code;
        Tmp tmp;
        bool boxes;
        const DownloadFileOps* ops = nullptr;
        // In the cut case the body ends after header.size() + 8 + 100 bytes. The first 8 and the
        // header text are not part of the package, so 100 bytes reach the file.
        size_t keptBytes = 0; // package bytes of a cut transfer
    } cases[] = {
        {"cut mid-body",
         httpAnswer(200, downloadReply(header, bytes),
                    [&](HttpAnswer& a) { a.closeAfterBodyBytes = long(header.size() + 8 + 100); }),
         "DOWNLOAD_ERROR_GENERAL", -2, Kept, true, nullptr, 100},
        {"30 s without bytes", httpAnswer(200, "", [](HttpAnswer& a) { a.hang = true; }),
         "DOWNLOAD_ERROR_GENERAL", -2, Kept, false},
        {"a server error's answer is not read", httpAnswer(500, downloadReply(header, bytes)),
         "DOWNLOAD_ERROR_GENERAL", -2, Kept, false},
        {"bad signature", httpAnswer(200, downloadReply(header, bytes, 7u)), "DOWNLOAD_UNKNOWN_ERROR", -3,
         Kept, false},
        {"a header over 64 KiB",
         httpAnswer(200, qotest::downloadReplyPreamble(qotest::kDownloadReplySignature, 64 * 1024 + 1)),
         "DOWNLOAD_UNKNOWN_ERROR", -3, Kept, false},
        {"refused, its bytes not kept", httpAnswer(200, downloadReply("status = later\n", "no such table")),
         "DOWNLOAD_REFUSED", -4, Kept, true},
        {"short", httpAnswer(200, downloadReply(header, bytes.substr(0, 50))), "DOWNLOAD_CORRUPT", -5, Gone,
         false},
        {"size 0", httpAnswer(200, downloadReply("status = ok\nsize = 0\ncrc = 0\n", "")), "DOWNLOAD_CORRUPT",
         -5, Gone, false},
        {"no crc", httpAnswer(200, downloadReply("status = ok\nsize = " + size + "\n", bytes)),
         "DOWNLOAD_CORRUPT", -5, Gone, false},
        {"bytes past size", httpAnswer(200, downloadReply(header, bytes + "xx")), "DOWNLOAD_CORRUPT", -5,
         Gone, false},
        {"CRC mismatch", httpAnswer(200, downloadReply("status = ok\nsize = " + size + "\ncrc = 1\n", bytes)),
         "DOWNLOAD_CORRUPT", -5, Gone, true},
        {"no package behind a right CRC",
         httpAnswer(200, downloadReply(qotest::okTableHeader(garbage), garbage)), "DOWNLOAD_CORRUPT", -5,
         Gone, false},
        {"the rename fails", httpAnswer(200, downloadReply(header, bytes)), "DOWNLOAD_ERROR_GENERAL", -2,
         Whole, false, &failRename},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a partial file. One left by the case before would make the next
        // request resume from it.
        std::filesystem::remove(library("Nebula.qop.tmp"));
        scripted["Nebula"] = c.answer;
        events.lines.clear();
        events.failedElapsed.clear();
        const size_t boxesBefore = boxes().size();
        const size_t requestsBefore = https->Requests().size();
        cVudavivDownloadTableProcess::sParams params;
        params.contextID = 5;
        params.quiet = true;
        // quiet leaves out the question and the progress box but not the failure box; that one has
        // its own switch.
        params.noMessageBoxes = !c.boxes;
        // Most cases pass null, which stands for the usual file operations. Null is set again
        // after the run because failRename lives only in this test.
        SetDownloadFileOps(c.ops);
        auto process = run(params);
        SetDownloadFileOps(nullptr);
        // The process itself reports -1 for each of these failures; the cause is told only in the
        // event.
        EXPECT_EQ(process->GetErrorCode(), -1);
        EXPECT_EQ(https->Requests().size(), requestsBefore + 1) << "the rest of the group is not fetched";
        ASSERT_EQ(events.lines.size(), 2u);
        EXPECT_EQ(events.lines[1], "failed 6 " + std::string(c.key) + " " + std::to_string(c.code));
        ASSERT_EQ(events.failedElapsed.size(), 1u);
        // By the test's clock: the silent server is given up after 30 seconds, and 29.9 leaves
        // room for the frame steps. The others need at least a frame or so.
        EXPECT_GE(events.failedElapsed[0], c.answer.hang ? 29.9f : 0.05f) << "seconds since its start";
        EXPECT_EQ(boxes().size(), boxesBefore + (c.boxes ? 1 : 0));
        if (c.boxes) {
            EXPECT_EQ(boxes().back(), c.key);
        }
        // Checked apart from the content, because readFile gives "" for a missing file and for an
        // empty one alike.
        EXPECT_EQ(std::filesystem::exists(library("Nebula.qop.tmp")), c.tmp != Gone);
        if (c.tmp == Whole) {
            EXPECT_EQ(readFile(library("Nebula.qop.tmp")), bytes);
        } else if (c.tmp == Kept) {
            EXPECT_EQ(readFile(library("Nebula.qop.tmp")), bytes.substr(0, c.keptBytes))
                << "only package bytes reach the file";
        }
        EXPECT_FALSE(std::filesystem::exists(library("Nebula.qop")));
        // A box left open would still be on the layer when the next case runs and would upset its
        // count.
        if (rig.layer->shown.Get()) { // the player closes the failure box
            rig.layer->Answer(0);
            rig.layer->Gone();
            rig.Ticks(3);
        }
    }
    // The next try resumes the cut transfer's file.
    scripted.clear();
    std::filesystem::remove(library("Nebula.qop.tmp"));
    // The first 100 bytes of the right package, just what the cut case leaves behind.
    std::ofstream(library("Nebula.qop.tmp"), std::ios::binary) << bytes.substr(0, 100);
    cVudavivDownloadTableProcess::sParams params;
    params.contextID = 5;
    params.quiet = true;
    run(params);
    // Nebula's request is the last but one: this time it succeeds and Comet's follows. Offset 100
    // is the size of the partial file.
    EXPECT_EQ(qotest::requestField(https->Requests()[https->Requests().size() - 2].body, "offset"), "100");
    // The 100 old bytes and the rest from the server have to join without a gap or an overlap to
    // match the package.
    EXPECT_EQ(readFile(library("Nebula.qop")), bytes);
    EXPECT_EQ(readFile(library("Comet.qop")), packages["Comet"]);
}

TEST_F(DownloadTableTest, NoConnectionNoServerOrABadNameSendsNothing) {
    offered(9, "Pulsar");
    // The name would lead out of the Library folder.
    Preview* bad = offered(10, "../escape");
    start();
    cVudavivDownloadTableProcess::sParams params;
    params.contextID = 9;
    params.quiet = true;

    online(false);
    auto process = run(params);
    // Without a connection the process counts as cancelled, and the box asking to go online
    // appears even though the download is quiet.
    EXPECT_TRUE(process->IsCancelled());
    EXPECT_EQ(events.lines, (std::vector<std::string>{"failed 9 NO_INTERNET -1"}));
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes().back(), "GO_ONLINE");
    online(true);

    // An empty list leaves no server to pick. The download fails at once with the code of a failed
    // transfer.
    gPTSHandler.m_DLCServers.removeAll();
    events.lines.clear();
    process = run(params);
    EXPECT_EQ(process->GetErrorCode(), -1);
    EXPECT_EQ(events.lines.back(), "failed 9 DOWNLOAD_ERROR_GENERAL -2");

    gPTSHandler.m_DLCServers.add(Qo::String(("https://" + https->Address() + "/tables/").c_str()));
    params.contextID = 10;
    (void)bad;
    process = run(params);
    // The same key and code as a refusal by the server, but decided before anything is sent, as
    // the next check shows.
    EXPECT_EQ(events.lines.back(), "failed 10 DOWNLOAD_REFUSED -4");
    EXPECT_TRUE(https->Requests().empty());
}

TEST_F(DownloadTableTest, CancellingTheProgressBoxStopsTheTransferAndKeepsTheTmp) {
    offered(12, "Meteor");
    start();
    const std::string bytes = packages["Meteor"];
    // A partial file from an earlier try, and a server that keeps silent.
    std::ofstream(library("Meteor.qop.tmp"), std::ios::binary) << bytes.substr(0, 100);
    // Silence keeps the transfer open for as long as the test needs, and no byte is added to the
    // partial file.
    scripted["Meteor"] = httpAnswer(200, "", [](HttpAnswer& a) { a.hang = true; });
    cVudavivDownloadTableProcess::sParams params;
    params.contextID = 12;
    params.showTableName = true;
    auto process = cVudavivDownloadTableProcess::Create(params);
    // Waits for both, the request at the server and the box on screen, so that the cancel meets a
    // running transfer. The clock stands still here, so no time limit can end it first.
    for (int i = 0; i < 2000 && (https->Requests().empty() || !rig.layer->shown.Get()); ++i) {
        rig.Tick();
        https->Pump();
    }
    ASSERT_TRUE(rig.layer->shown.Get());
    rig.layer->Answer(0); // its one button: cancel
    rig.layer->Gone();
    for (int i = 0; i < 20; ++i) {
        rig.Tick();
        https->Pump();
    }
    EXPECT_TRUE(process->IsCancelled());
    // The downloader is released and no connection is left running, so nothing can write to the
    // file after the cancel.
    EXPECT_EQ(process->m_Downloader, nullptr);
    EXPECT_EQ(PlatformLib::HTTPConnection::GetRunningCount(), 0);
    // The 100 bytes stay as they were, and a later try can resume from them.
    EXPECT_EQ(readFile(library("Meteor.qop.tmp")), bytes.substr(0, 100));
    EXPECT_FALSE(std::filesystem::exists(library("Meteor.qop")));
}

TEST_F(DownloadTableTest, TheUptimePicksTheServer) {
    offered(11, "Zenith");
    start();
    HttpsServer other;
    // Both servers offer the same packages, so the download succeeds with either one and only the
    // request counts tell which was picked.
    other.Route("POST", "/tables/", [this](const HttpRequestRecord& request) { return serve(request); });
    gPTSHandler.m_DLCServers.add(Qo::String(("https://" + other.Address() + "/tables/").c_str()));
    // A third entry to make the remainder meaningful. Were it picked, the download would fail.
    gPTSHandler.m_DLCServers.add(Qo::String("https://127.0.0.1:1/tables/"));
    // The one extra unit shows that only whole seconds count: the uptime is cut to 7 before the
    // division. Places count from 0, so a remainder of 1 is the second entry.
    fakeUptime = 7 * Qo::bigTimeUnitsPerSecond + 1; // 7 mod 3 = 1: the second
    cVudavivDownloadTableProcess::sParams params;
    params.contextID = 11;
    params.quiet = true;
    // run() is no use here: it moves the clock and pumps only the first server, so a request to
    // the other one would stay unanswered.
    auto process = cVudavivDownloadTableProcess::Create(params);
    for (int i = 0; i < 4000 && process->GetState() != PlatformLib::eProcessState::Finished; ++i) {
        rig.Tick();
        https->Pump();
        other.Pump();
    }
    EXPECT_FALSE(process->HasError());
    EXPECT_TRUE(https->Requests().empty());
    EXPECT_EQ(other.Requests().size(), 1u);
}

} // namespace
} // namespace downloadtabletest
