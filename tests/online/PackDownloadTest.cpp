// The versioned pack download against a real HTTPS server on the loopback address: the request,
// replies cut anywhere, resuming, the checks before a pack goes in place, the one-rename
// replacement under injected failures, and the reply reader's bounds.

#include "App/OSFeatures.h"
#include "Catalogue/CatalogueLog.h"
#include "Catalogue/CatalogueSeam.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/PackDownloader.h"
#include "Catalogue/PushNotificationManager.h"
#include "Catalogue/UpdatePTSDataProcess.h"
#include "Catalogue/UpdatePushNotifDataProcess.h"
#include "PlatformLib/HTTP.h"
#include "PlatformLib/HTTPConnection.h"
#include "PlatformLib/ShellServices.h"

#include "ChannelFixture.h"
#include "netserver/HttpsServer.h"
#include "support/FileSystemSupport.h"
#include "support/LogLines.h"
#include "support/TestSupport.h"
#include "writers/CataloguePackWriter.h"
#include "writers/DownloadReplyWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace packdownloadtest {
namespace {

using qotest::downloadReply;
using qotest::HttpAnswer;
using qotest::httpAnswer;
using qotest::HttpRequestRecord;
using qotest::HttpsServer;
using qotest::newVersionHeader;

// A file that can't be opened reads as an empty string, so a comparison with expected content
// fails in the test instead of throwing.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// The version goes in as text, and the one preview table has ContextID 1, which the catalogue test
// reads back after loading the pack.
std::string pack(int version) {
    qotest::CataloguePack p;
    p.version(std::to_string(version))
        .previewTables("Table_1 = { Class = cPreviewTableInfo\n ContextID = 1 }\n");
    const qotest::Bytes bytes = p.build();
    return std::string(bytes.begin(), bytes.end());
}

// The offset a request body names.
size_t offsetOf(const HttpRequestRecord& request) {
    // The key with its quotes, colon and space is 10 characters long, hence the step of 10 to the
    // digits; stoul stops at the first character that is no digit. A body without the key counts
    // as offset 0.
    const size_t at = request.body.find("\"offset\": ");
    return at == std::string::npos ? 0 : size_t(std::stoul(request.body.substr(at + 10)));
}

// A service holding one pack: a newer one from the offset asked, else "noNewVersion".
HttpsServer::Responder service(const std::string& bytes, int version, size_t splitEvery = 0) {
    // The captures are copies because the server calls the responder long after the caller's
    // arguments may be gone.
    return [=](const HttpRequestRecord& request) {
        // The clamp keeps substr() from throwing when the offset lies past the end. An offset
        // equal to the size gives an empty remainder, so the reply is a header alone. The header
        // describes the whole pack whichever part follows it.
        const size_t from = std::min(offsetOf(request), bytes.size());
        return httpAnswer(200, downloadReply(newVersionHeader(bytes, version), bytes.substr(from)),
                          [&](HttpAnswer& a) { a.splitEvery = splitEvery; });
    };
}

// The request body against its golden file (QO_UPDATE_GOLDENS=1 rewrites it).
void expectGoldenBody(const std::string& body, const char* name) {
    const std::string path = std::string(QO_ONLINE_DATA) + "/" + name;
    // In update mode the body is written first and then compared with itself, so the check passes
    // and the new golden is left to be looked over in the working tree.
    if (const char* update = std::getenv("QO_UPDATE_GOLDENS"); update && std::string(update) == "1")
        writeFile(path, body);
    ASSERT_TRUE(exists(path)) << "no golden at " << path << " (QO_UPDATE_GOLDENS=1 writes it)";
    EXPECT_EQ(body, readFile(path)) << "golden " << path;
}

// Stands in for the flush: it takes a descriptor and reports failure as fsync does, without
// touching the file.
int failAlways(int) {
    return -1;
}
int failRename(const char*, const char*) {
    return -1;
}
// Fails for folders only: the flush that follows the rename.
int failFolderFlush(int fd) {
    // The kind of descriptor tells the two flushes apart. The pack file gets a real fsync, so the
    // placing reaches the rename, and only the folder's flush after it reports -1.
    struct stat file;
    return ::fstat(fd, &file) == 0 && S_ISDIR(file.st_mode) ? -1 : ::fsync(fd);
}

// Gives each test its own document folder, an HTTPS server and a catalogue address that names it.
// The process under test runs only while run() turns the loop, so a test can set up routes and
// files first and look at the results afterwards without races.
class PackDownloadTest : public channeltest::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        setDocumentPath(Qo::PureString(dir.path().c_str()));
        restartServer();
        library = dir.path() + "/Library";
        std::filesystem::create_directories(library);
        // These paths have to match the ones the process builds itself from the document path: the
        // installed pack under Library, and beside it the ".tmp" that collects a transfer until it
        // is verified.
        cached = library + "/PTSData.qop";
        temporary = cached + ".tmp";
    }
    // The file operations, both addresses, the allowed hosts and the document path are global to
    // the program, so each is put back here. Connections still open are aborted before the base
    // fixture, which was set up first, is taken down last.
    void TearDown() override {
        SetDownloadFileOps(nullptr);
        cUpdatePTSDataProcess::SetEndpoint(Qo::PureString());
        cUpdatePushNotifDataProcess::SetEndpoint(Qo::PureString());
        GetOSFeatures().SetAllowedHosts(Qo::DynamicArray<Qo::String>());
        PlatformLib::IphoneHTTP::AbortAll();
        setDocumentPath(Qo::PureString());
        ChannelTest::TearDown();
    }

    // A fresh server (no routes, no requests) that the catalogue address names.
    void restartServer() {
        // The server takes its time from the fixture's clock, the one run() advances, so both ends
        // of a connection agree on it.
        HttpsServer::Options options;
        options.clock = &channeltest::clockSeconds;
        https = std::make_unique<HttpsServer>(options);
        GetOSFeatures().AddAllowedHost(Qo::PureString("127.0.0.1"));
        // The address is read from the new server, so it has to be set again after each
        // replacement; the old one would point at a server that is gone.
        cUpdatePTSDataProcess::SetEndpoint(Qo::PureString(url().c_str()));
    }
    std::string url() const { return "https://" + https->Address() + "/PTSData/"; }

    // Runs one update for the version and returns it finished.
    PlatformLib::PPtr<cUpdatePTSDataProcess> run(int version, bool push = false) {
        PlatformLib::PPtr<cUpdatePTSDataProcess> process =
            push ? cUpdatePushNotifDataProcess::Create(version) : cUpdatePTSDataProcess::Create(version);
        // The limit is in real time while the loop advances the fixture's clock by 0.01 a turn. A
        // process that hangs therefore ends the loop after 20 seconds and fails the state check
        // below instead of blocking the test run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (process->GetState() != PlatformLib::eProcessState::Finished &&
               std::chrono::steady_clock::now() < deadline) {
            // Client and server share this one thread: the process manager moves the client a
            // step, then Pump() lets the server take what was sent and answer. Without either call
            // the transfer would stand still.
            channeltest::advance(0.01);
            PlatformLib::gProcessManager.Update();
            https->Pump();
        }
        EXPECT_EQ(process->GetState(), PlatformLib::eProcessState::Finished);
        return process;
    }
    // The buffer is copied by its count, since a pack is binary and may hold zero bytes.
    std::string data(const PlatformLib::PPtr<cUpdatePTSDataProcess>& p) const {
        return std::string(p->m_Data.items, p->m_Data.items + p->m_Data.count);
    }

    qotest::TempDir dir;
    std::unique_ptr<HttpsServer> https;
    std::string library, cached, temporary;
};

TEST_F(PackDownloadTest, TheRequestIsAPostOfFourLinesAndTheNewerPackIsInstalledAndReadBack) {
    const std::string newer = pack(5);
    https->Route("POST", "/PTSData/", service(newer, 5));
    writeFile(cached, "old");
    auto process = run(3);
    // This has to be an ASSERT, as the next line indexes the first request.
    ASSERT_EQ(https->Requests().size(), 1u);
    const HttpRequestRecord request = https->Requests()[0];
    EXPECT_EQ(request.header("Content-Type"), "application/octet-stream");
    expectGoldenBody(request.body, "pack_request.golden");
    EXPECT_FALSE(process->HasError());
    EXPECT_EQ(process->m_NewVersion, 5);
    EXPECT_EQ(data(process), newer);
    EXPECT_EQ(readFile(cached), newer);
    EXPECT_FALSE(exists(temporary));
}

TEST_F(PackDownloadTest, SingleByteChunksAndAResumedTransferInstallTheSamePack) {
    const std::string newer = pack(7);
    struct Case {
        const char* name;
        // The length of the ".tmp" is what the request must name as its offset. A third of the
        // pack makes the server send the other two thirds; the whole pack makes it send no pack
        // bytes, and the file must still be verified and installed.
        size_t kept; // bytes of a previous transfer in the ".tmp"
        size_t splitEvery;
    } cases[] = {
        {"one byte a chunk", 0, 1}, {"resumed", newer.size() / 3, 0}, {"complete .tmp", newer.size(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartServer();
        https->Route("POST", "/PTSData/", service(newer, 7, c.splitEvery));
        // Each case installs the same bytes, so the pack of the case before has to go, or a
        // transfer that installed nothing would still pass.
        std::filesystem::remove(cached);
        if (c.kept)
            writeFile(temporary, newer.substr(0, c.kept));
        auto process = run(2);
        ASSERT_EQ(https->Requests().size(), 1u);
        EXPECT_EQ(offsetOf(https->Requests()[0]), c.kept);
        EXPECT_FALSE(process->HasError());
        EXPECT_EQ(readFile(cached), newer);
        EXPECT_EQ(data(process), newer);
        EXPECT_FALSE(exists(temporary));
    }
}

TEST_F(PackDownloadTest, EveryReplyEndsWithTheRightFilesAndError) {
    const std::string newer = pack(9);
    const std::string header = newVersionHeader(newer, 9);
    const std::string crc = std::to_string(qotest::downloadCrc(newer));
    const std::string size = std::to_string(newer.size());
    const std::string garbage(600, 'g');
    enum Tmp { Gone, Kept, Grown }; // the ".tmp" afterwards
    // One reply and what it must leave behind. Each case asks with version 4 and starts with an
    // installed pack that reads "old", which has to survive.
    struct Case {
        const char* name;
        std::string reply;
        // Counted in pack bytes, after the reply's own header. The server wants a count over the
        // whole body, so the length of what precedes the pack is added when the route is set up.
        long cutAfter; // body bytes before the connection closes (-1: never)
        int error;
        Tmp tmp;
        bool installed;
        // The default is no beginning of the pack, so a ".tmp" that still reads "abc" was neither
        // written to nor deleted. The "not newer" case needs a real beginning: it keeps the first
        // 3 bytes, the reply brings the rest, and the joined file passes its checks before version
        // 4 is found equal to the version asked with.
        std::string before = "abc"; // the ".tmp" at the start
    } cases[] = {
        {"noNewVersion deletes a partial file", downloadReply("status = noNewVersion\n", ""), -1, 0, Gone,
         false},
        {"another first word writes nothing more", downloadReply(header, newer, 0x12345678u), -1, -1, Kept,
         false},
        {"verified but not newer", downloadReply(newVersionHeader(newer, 4), newer.substr(3)), -1, 0, Gone,
         false, newer.substr(0, 3)},
        {"no status", downloadReply("size = 3\n", newer), -1, -1, Gone, false},
        {"a strange status", downloadReply("status = later\n", newer), -1, -1, Gone, false},
        {"no size", downloadReply("status = newVersion\ncrc = " + crc + "\nversion = 9\n", newer), -1, -1,
         Gone, false},
        {"no crc", downloadReply("status = newVersion\nsize = " + size + "\nversion = 9\n", newer), -1, -1,
         Gone, false},
        {"no version", downloadReply("status = newVersion\nsize = " + size + "\ncrc = " + crc + "\n", newer),
         -1, -1, Gone, false},
        {"a size that is no number",
         downloadReply("status = newVersion\nsize = 12ab\ncrc = " + crc + "\nversion = 9\n", newer), -1, -1,
         Gone, false},
        {"a size over 2^31 - 1",
         downloadReply("status = newVersion\nsize = 0x80000000\ncrc = " + crc + "\nversion = 9\n", newer), -1,
         -1, Gone, false},
        {"bytes beyond size", downloadReply(header, newer + "xx"), -1, -1, Gone, false},
        {"a CRC mismatch",
         downloadReply("status = newVersion\nsize = " + size + "\ncrc = 1\nversion = 9\n", newer), -1, -1,
         Gone, false},
        {"no package behind a right CRC", downloadReply(newVersionHeader(garbage, 9), garbage), -1, -1, Gone,
         false},
        {"a header over 64 KiB",
         qotest::downloadReplyPreamble(qotest::kDownloadReplySignature, 64 * 1024 + 1), -1, -1, Kept, false},
        {"cut mid-body keeps the bytes for the next try", downloadReply(header, newer), 40, -1, Grown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartServer();
        const std::string reply = c.reply;
        const long cut = c.cutAfter;
        // The part before the pack is the reply's length less the pack's. With a cut of 40 the
        // connection closes 40 bytes into the pack, so the ".tmp" ends as "abc" plus those 40
        // bytes. That sum holds only for a reply that carries the whole pack.
        https->Route("POST", "/PTSData/", std::vector<HttpAnswer>{httpAnswer(200, reply, [&](HttpAnswer& a) {
                         if (cut >= 0)
                             a.closeAfterBodyBytes = long(reply.size() - newer.size()) + cut;
                     })});
        writeFile(cached, "old");
        writeFile(temporary, c.before);
        auto process = run(4);
        EXPECT_EQ(process->GetErrorCode(), c.error);
        // Without an installation the process hands out no bytes and keeps the version it was
        // created with, even where the error is 0, so a caller can't tell a new pack from the
        // error code alone.
        EXPECT_EQ(process->m_Data.count, 0);
        EXPECT_EQ(process->m_NewVersion, 4);
        EXPECT_EQ(readFile(cached), c.installed ? newer : "old");
        if (c.tmp == Gone)
            EXPECT_FALSE(exists(temporary));
        else if (c.tmp == Kept)
            EXPECT_EQ(readFile(temporary), "abc");
        else
            EXPECT_EQ(readFile(temporary), "abc" + newer.substr(0, 40));
    }
}

TEST_F(PackDownloadTest, AFailureAtEachStepOfThePlacingLeavesTheOldPackOrTheNew) {
    const std::string newer = pack(6);
    const struct Case {
        const char* name;
        // The flush comes first and the rename second. The same flush function serves the file and
        // then its folder, which is why the first case needs one that looks at the descriptor.
        DownloadFileOps ops;
        bool installed; // else the old pack stays and the verified download with it
    } cases[] = {{"the folder's flush fails after the rename", {&failFolderFlush, &::rename}, true},
                 {"the file's flush fails", {&failAlways, &::rename}, false},
                 {"the rename fails", {&::fsync, &failRename}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartServer();
        https->Route("POST", "/PTSData/", service(newer, 6));
        // A failed case leaves its complete download behind. Without this the next case would
        // resume from it and no longer go through a full transfer.
        std::filesystem::remove(temporary);
        writeFile(cached, "old");
        // Only the address is handed over, so the case must outlive the run; the array does. The
        // override is taken back before the checks.
        SetDownloadFileOps(&c.ops);
        auto process = run(1);
        SetDownloadFileOps(nullptr);
        // The rename is the dividing line. Once it has succeeded the new pack is in place, and a
        // failing folder flush is no error; a failure before or at the rename reports -1 and
        // leaves the old pack.
        EXPECT_EQ(process->GetErrorCode(), c.installed ? 0 : -1);
        EXPECT_EQ(readFile(cached), c.installed ? newer : "old");
        if (c.installed)
            EXPECT_FALSE(exists(temporary));
        else
            EXPECT_EQ(readFile(temporary), newer) << "the verified download stays for the next try";
    }
    // The next try sends the whole file's length and installs it without pack bytes.
    auto process = run(1);
    // The last case failed at its rename, so the ".tmp" holds the whole pack and its server is
    // still up. The offset equals the full length, the reply brings no pack bytes, and the real
    // rename now succeeds.
    EXPECT_EQ(offsetOf(https->Requests().back()), newer.size());
    EXPECT_FALSE(process->HasError());
    EXPECT_EQ(readFile(cached), newer);
}

TEST_F(PackDownloadTest, WithoutAnAllowedAddressNothingIsSent) {
    // The route would answer with a newer pack, so a request that did go out would be recorded and
    // show up in the last check.
    https->Route("POST", "/PTSData/", service(pack(2), 2));
    {
        // No address at all (the default): said once, however often an update is due.
        qotest::LogLines log(log_catalogue);
        cUpdatePTSDataProcess::SetEndpoint(Qo::PureString());
        run(1);
        run(1);
        EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                                [](const std::string& line) {
                                    return line.find("no catalogue address") != std::string::npos;
                                }),
                  1);
    }
    // The second address names the allowed server but with plain http; the third uses https but
    // names a host that was not added to the list. Each has one thing wrong, so each refusal is
    // tested by itself.
    for (const std::string& address : {std::string(""), "http://" + https->Address() + "/PTSData/",
                                       std::string("https://elsewhere.test/PTSData/")}) {
        SCOPED_TRACE(address);
        cUpdatePTSDataProcess::SetEndpoint(Qo::PureString(address.c_str()));
        auto process = run(1);
        EXPECT_EQ(process->GetErrorCode(), -1);
    }
    EXPECT_TRUE(https->Requests().empty());
}

TEST_F(PackDownloadTest, ABadCertificateIsAConnectionFailureWithNothingSentOrWritten) {
    // Built by hand because restartServer() has no way to pass a certificate. The host stays
    // allowed from SetUp, which leaves the certificate as the only reason to refuse.
    HttpsServer::Options options;
    options.clock = &channeltest::clockSeconds;
    options.certificate = &qotest::TestCertificates::get().selfSigned;
    https = std::make_unique<HttpsServer>(options);
    cUpdatePTSDataProcess::SetEndpoint(Qo::PureString(url().c_str()));
    https->Route("POST", "/PTSData/", service(pack(8), 8));
    writeFile(temporary, "abc");
    writeFile(cached, "old");
    auto process = run(1);
    EXPECT_EQ(process->GetErrorCode(), -1);
    EXPECT_TRUE(https->Requests().empty()) << "no body went out";
    // Both files are as they were: a failed connection doesn't cost the partial transfer, so a
    // later try can go on from its 3 bytes.
    EXPECT_EQ(readFile(temporary), "abc");
    EXPECT_EQ(readFile(cached), "old");
}

TEST_F(PackDownloadTest, PushDataUseTheirOwnFileAndAddressAndAnUnreadableVersionAsksForAny) {
    const std::string push = pack(3);
    https->Route("POST", "/PushNotifData/", service(push, 3));
    // The push data have an address of their own, set apart from the catalogue's; the host is the
    // same and is already allowed.
    cUpdatePushNotifDataProcess::SetEndpoint(
        Qo::PureString(("https://" + https->Address() + "/PushNotifData/").c_str()));
    // A version of -1 stands for one that could not be read. The golden body is the one the
    // catalogue and the push manager are also held to when they have no version.
    auto process = run(-1, true);
    ASSERT_EQ(https->Requests().size(), 1u);
    expectGoldenBody(https->Requests()[0].body, "any_version_request.golden");
    EXPECT_TRUE(process->GetName() == "cUpdatePushNotifDataProcess");
    EXPECT_EQ(process->m_NewVersion, 3);
    EXPECT_EQ(data(process), push);
    EXPECT_EQ(readFile(library + "/PushNotifData.qop"), push);
    // Both processes share their download code, so this guards against the push data landing in
    // the catalogue's file.
    EXPECT_FALSE(exists(cached));
    Qo::DynamicArray<unsigned char> cachedPush;
    ASSERT_TRUE(loadCachedPushData(cachedPush));
    EXPECT_EQ(cachedPush.count, int(push.size()));

    // The same version again: verified, not newer, discarded.
    writeFile(library + "/PushNotifData.qop", "kept");
    // The server offers version 3 and 3 is asked with, so the pack is not newer. The text "kept"
    // would be overwritten if an equal version were installed.
    process = run(3, true);
    EXPECT_FALSE(process->HasError());
    EXPECT_EQ(process->m_Data.count, 0);
    EXPECT_EQ(readFile(library + "/PushNotifData.qop"), "kept");
    EXPECT_FALSE(exists(library + "/PushNotifData.qop.tmp"));
}

TEST_F(PackDownloadTest, TheProgramsCatalogueFetchesFromItsSettingAndLoadsTheNewerPack) {
    qotest::sizeDefaultFileSystem();
    qotest::PackageManagerScope packages;
    const std::string newer = pack(6);
    https->Route("POST", "/PTSData/", service(newer, 6, 97));
    // The address and the allowed hosts from SetUp are cleared, so the request at the end can only
    // come from the environment variable, and the program itself has to allow the host.
    cUpdatePTSDataProcess::SetEndpoint(Qo::PureString());
    GetOSFeatures().SetAllowedHosts(Qo::DynamicArray<Qo::String>());
    ASSERT_EQ(setenv("QO_CATALOGUE_URL", url().c_str(), 1), 0);
    gPTSHandler.Reset();
    gameCatalogueSeam().init();
    // The setting is needed only through init(); it goes right away so that no later test inherits
    // it.
    unsetenv("QO_CATALOGUE_URL");
    int changes = 0;
    struct Counter {
        int* changes;
        void Changed() { ++*changes; }
    } counter{&changes};
    gPTSHandler.changed.RegisterEventHandler(
        Qo::Delegate<void()>::create<Counter, &Counter::Changed>(counter));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop ends after the turn in which the first change is seen. The count of 2 further down
    // therefore also says that both changes come within a single turn.
    while (changes == 0 && std::chrono::steady_clock::now() < deadline) {
        channeltest::advance(0.01);
        gPTSHandler.Update(0.01f);
        PlatformLib::gProcessManager.Update();
        https->Pump();
    }
    // The handler is global and the counter is a local, so it must be taken off before the test
    // ends, or a later change would call into a dead object.
    gPTSHandler.changed.UnregisterEventHandler(&counter);
    ASSERT_EQ(https->Requests().size(), 1u) << "one update an hour";
    expectGoldenBody(https->Requests()[0].body, "any_version_request.golden");
    EXPECT_EQ(changes, 2) << "the load's change and the update's, as every newer pack";
    EXPECT_EQ(gPTSHandler.m_Version, 6);
    ASSERT_EQ(gPTSHandler.previewTableCount(), 1);
    EXPECT_EQ(gPTSHandler.previewTable(0)->ContextID, 1);
    EXPECT_EQ(readFile(cached), newer);
    gPTSHandler.Reset();
}

// The push manager's download cycle: a built-in pack without a readable version asks for any
// version, a failure changes nothing, a newer pack loads from the process's buffer, idle waits
// for the main menu, a queued notification starts a new cycle.
TEST_F(PackDownloadTest, PushManagerCyclesThroughTheRealDownload) {
    struct Menu : cPushEnvironment {
        bool started = false;
        bool MainMenuStarted() override { return started; }
        double Uptime() override { return 1.0; }
        int CampaignCount() override { return 0; }
    } environment;
    qotest::PackageManagerScope packages;
    Qo::FileSystem_General files;
    files.setNMaxOpenedFiles(16);
    files.setRootPath(Qo::PureString((dir.path() + "/").c_str()));
    // Makes the test's folder the file system the program reads from, so that the built-in pack
    // written below is found. It is declared after the file system it refers to and so is released
    // before it.
    qotest::GlobalFileSystemScope global{files};
    qotest::CataloguePack builtIn;
    // "soon" is no number, so the manager has a pack but no version to compare and must ask for
    // any.
    builtIn.version("soon").config("Data = []");
    const qotest::Bytes builtInBytes = builtIn.build();
    writeFile(dir.path() + "/PushNotifData.qop", std::string(builtInBytes.begin(), builtInBytes.end()));
    cQPPushNotificationManager::SetEnvironment(&environment);
    https->Route("POST", "/PushNotifData/", [](const HttpRequestRecord&) { return httpAnswer(500, "no"); });
    cUpdatePushNotifDataProcess::SetEndpoint(
        Qo::PureString(("https://" + https->Address() + "/PushNotifData/").c_str()));
    // The test holds its own reference, since the manager is still used after Forget() at the end.
    PlatformLib::RCOReference<cQPPushNotificationManager> manager(cQPPushNotificationManager::Get());
    manager->SetPopupsEnabled(true);
    // Turns the loop as run() does, but until the manager reaches a state. The ASSERT leaves only
    // this lambda, so the test goes on after a failure. If the state is already reached, no turn
    // is made.
    const auto tickUntil = [&](int state) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (manager->m_State != state && std::chrono::steady_clock::now() < deadline) {
            channeltest::advance(0.01);
            PlatformLib::gProcessManager.Update();
            https->Pump();
        }
        ASSERT_EQ(manager->m_State, state);
    };
    tickUntil(2);
    ASSERT_EQ(https->Requests().size(), 1u);
    expectGoldenBody(https->Requests()[0].body, "any_version_request.golden");
    EXPECT_EQ(manager->m_DataVersion, -1) << "the failed download changed nothing";
    EXPECT_FALSE(manager->HasError());
    // Ten turns with the menu not started show that state 2 is held by the menu and not merely
    // slow to pass.
    for (int i = 0; i < 10; ++i)
        PlatformLib::gProcessManager.Update();
    EXPECT_EQ(manager->m_State, 2) << "waits for the main menu";
    environment.started = true;
    tickUntil(3);

    qotest::CataloguePack newer;
    newer.version("6").config("Data = [ { ID = \"p\"\n DialogType = 1\n BackgroundTexture = \"b.tga\"\n "
                              "TrailerTexture = \"t.tga\" } ]");
    const qotest::Bytes bytes = newer.build();
    // The same path is routed again, so the failing answer from above gives way to a pack of
    // version 6.
    https->Route("POST", "/PushNotifData/", service(std::string(bytes.begin(), bytes.end()), 6));
    manager->Inform(Qo::String("n"), Qo::String("KEY"));
    // The manager stood in state 3 before the notification. Without this check tickUntil(3) could
    // return at once on the old state and no new cycle would be seen.
    EXPECT_EQ(manager->m_State, 0);
    tickUntil(3);
    EXPECT_EQ(manager->m_DataVersion, 6);
    EXPECT_NE(manager->GetUpsellDataByUniqueID(Qo::PureString("p")), nullptr);
    // The first download failed and left the version at -1, so the second request can't name one
    // either.
    expectGoldenBody(https->Requests().back().body, "any_version_request.golden");

    // The environment is a local of this test, so the manager is dropped and unregistered first
    // and the pointer cleared last, before the object it names goes away.
    cQPPushNotificationManager::Forget();
    manager->Unregister();
    cQPPushNotificationManager::SetEnvironment(nullptr);
}

TEST(DownloadReplyReader, PreambleAndHeaderMayBeCutAtAnyByte) {
    const std::string reply = downloadReply("status = ok\nsize = 0x10\n", "BODY");
    // Both ends are included: at 0 the first piece is empty and at the full length the second is,
    // so an empty feed must change nothing.
    for (size_t cut = 0; cut <= reply.size(); ++cut) {
        cDownloadReplyReader reader;
        std::string body;
        for (const std::string& piece : {reply.substr(0, cut), reply.substr(cut)}) {
            const char* at = nullptr;
            int n = 0;
            reader.Feed(piece.data(), int(piece.size()), at, n);
            // A piece that ends inside the preamble or header yields no pack bytes and leaves the
            // pointer null, which append() must not be given. The pieces' bytes are joined, so a
            // cut inside "BODY" has to give the same text.
            body.append(at ? at : "", size_t(n));
        }
        ASSERT_EQ(reader.GetState(), cDownloadReplyReader::Body) << cut;
        EXPECT_EQ(body, "BODY");
        int64_t size = 0;
        EXPECT_TRUE(GetReplyNumber(reader.GetHeader(), "size", 0, 100, size));
        EXPECT_EQ(size, 16);
        EXPECT_TRUE(IsReplyWord(reader.GetHeader(), "status", "ok"));
    }
}

TEST(DownloadReplyReader, HeaderNumbersAreDecimalHexOrOctalAndBounded) {
    // The allowed range is -5 to 100. "052" is octal, 5 * 8 + 2 = 42, and "09" fails because 9 is
    // no octal digit. "101" is a good number one past the upper bound; the last entry doesn't fit
    // 64 bits.
    const struct {
        const char* text;
        bool ok;
        int64_t value;
    } cases[] = {{"42", true, 42},
                 {"0x2A", true, 42},
                 {"052", true, 42},
                 {"-1", true, -1},
                 {"0", true, 0},
                 {"", false, 0},
                 {"4 2", false, 0},
                 {"09", false, 0},
                 {"0x", false, 0},
                 {"101", false, 0},
                 {"99999999999999999999", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Qo::Config header;
        header[Qo::ConstString("n")].setString(Qo::ConstString(c.text));
        // 7 is the expected value of no case, so finding it again proves that a refused number
        // leaves the caller's variable alone and a default set beforehand survives.
        int64_t value = 7;
        EXPECT_EQ(GetReplyNumber(header, "n", -5, 100, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 7);
    }
}

} // namespace
} // namespace packdownloadtest
