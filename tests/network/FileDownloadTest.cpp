// File downloads against a real HTTPS server on the loopback address: the file downloader's
// offsets, ranges and failures, and the package download end to end (events, the target
// replaced, refetches, transfer errors, the request it sends, stopping) on the process clock.

#include "ChannelFixture.h"

#include "DownloadEvents.h"
#include "PlatformLib/HTTP.h"
#include "PlatformLib/HTTPConnection.h"
#include "PlatformLib/IphoneFileDownloader.h"
#include "PlatformLib/TelemetrySink.h"
#include "netserver/HttpsServer.h"
#include "support/TestSupport.h"
#include "writers/PackageWriter.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace filedownloadtest {

using namespace PlatformLib;
using downloadevents::Events;
using qotest::HttpAnswer;
using qotest::httpAnswer;
using qotest::HttpRequestRecord;
using qotest::HttpsServer;

std::string str(const Qo::PureString& s) {
    return s.getText() ? std::string(s.getText(), size_t(s.getLength())) : std::string();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string patterned(size_t n) {
    channeltest::WireBytes bytes = channeltest::patternedBytes(n, 5);
    return std::string(bytes.begin(), bytes.end());
}

// Serves a resource as a server with ranges does: "Range: bytes=N-" gets 206 and the bytes from
// N on (startShift moves the announced and sent start: a server that answers another range).
HttpsServer::Responder ranged(const std::string& resource, long startShift = 0) {
    // The responder outlives this call, so it holds copies of the resource and the shift. A
    // request without a range gets the whole resource with 200. For "bytes=1234-" the number
    // parser stops at the dash and yields 1234, and a resource of 50000 bytes is announced as
    // "bytes 1234-49999/50000". A start equal to the size gives an empty body; one beyond it would
    // make substr throw.
    return [resource, startShift](const HttpRequestRecord& request) {
        const std::string range = request.header("Range");
        if (range.rfind("bytes=", 0) != 0)
            return httpAnswer(200, resource);
        const size_t from = size_t(std::stol(range.substr(6)) + startShift);
        return httpAnswer(206, resource.substr(from), [&](HttpAnswer& a) {
            a.headers = {{"Content-Range", "bytes " + std::to_string(from) + "-" +
                                               std::to_string(resource.size() - 1) + "/" +
                                               std::to_string(resource.size())}};
        });
    };
}

// Client and server share the injected clock, and both move only when a test ticks them. Waiting
// times of many seconds therefore pass at once and end on an exact tick.
class FileDownloadTest : public channeltest::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        SetTelemetrySink(&events);
        HttpsServer::Options options;
        // The server measures its delays on the same clock that step advances, so a slow answer
        // becomes due through ticks and not through real time.
        options.clock = &channeltest::clockSeconds;
        https = std::make_unique<HttpsServer>(options);
    }
    // Transfers still running are aborted before the base class tears down, while the server
    // member still exists.
    void TearDown() override {
        SetTelemetrySink(nullptr);
        IphoneHTTP::AbortAll();
        ChannelTest::TearDown();
    }

    std::string url(const std::string& path) const { return "https://" + https->Address() + path; }

    // One tick: the time moves first, then the client's processes run, then the server handles
    // what has reached it. With dt 0 the network work goes on while the clock stands still.
    void step(double dt) {
        channeltest::advance(dt);
        gProcessManager.Update();
        https->Pump();
    }
    // The limit is 20 seconds of real time, because with the default dt of 0 the injected clock
    // would never reach one. The condition is checked before the first tick, so one that already
    // holds costs nothing. A timeout records a failure and returns false, which lets callers stop
    // with ASSERT_TRUE.
    bool runUntil(const std::function<bool()>& condition, double dt = 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "condition not met in time";
                return false;
            }
            step(dt);
        }
        return true;
    }
    // Ticks until the server has seen n requests and no transfer is running any more.
    bool settle(size_t requests) {
        // Seeing the request is not enough, since its answer is still on the way; the second wait
        // lasts until the transfer is over. If the first wait fails, the second is skipped.
        return runUntil([&] { return https->Requests().size() >= requests; }) &&
               runUntil([] { return HTTPConnection::GetRunningCount() == 0; });
    }

    Events events;
    std::unique_ptr<HttpsServer> https;
    qotest::TempDir dir;
};

// Status 0 is before the start, 1 running, 2 finished and 4 failed. A 206 answer must begin at the
// offset asked for: when 100 is asked and 107 arrives, the download fails and the first 100 bytes
// stay as they were. A 200 answer to a range request means the whole resource, so the file is
// written anew from its beginning, and an empty one leaves an empty file.
TEST_F(FileDownloadTest, TheFileDownloaderKeepsTheBytesBeforeItsOffsetAndWritesTheRestFromThere) {
    const std::string resource = patterned(50000);
    // Longer than the resource, so in the case at offset 1234 old bytes would remain after the end
    // if the file were not cut to its new length.
    const std::string stale(60000, 's');
    struct Case {
        const char* name;
        std::string before; // the file's bytes at the start; "<none>": no file
        int64_t offset;
        HttpsServer::Responder responder;
        int status;
        std::string after;
        const char* range; // the Range the server saw
    } cases[] = {
        {"a new file", "<none>", 0, ranged(resource), 2, resource, ""},
        {"continued at an offset, the stale tail cut", resource.substr(0, 1234) + stale, 1234,
         ranged(resource), 2, resource, "bytes=1234-"},
        {"an offset at the file's end", resource.substr(0, 4000), 4000, ranged(resource), 2, resource,
         "bytes=4000-"},
        {"a server without ranges sends it whole", std::string(100, 'x'), 100,
         [&](const HttpRequestRecord&) { return httpAnswer(200, resource); }, 2, resource, "bytes=100-"},
        {"an answer for another range", resource.substr(0, 100), 100, ranged(resource, 7), 4,
         resource.substr(0, 100), "bytes=100-"},
        {"an empty resource at an offset", "12345", 3,
         [](const HttpRequestRecord&) { return httpAnswer(200, ""); }, 2, "", "bytes=3-"},
        {"404", "kept", 0, [](const HttpRequestRecord&) { return httpAnswer(404, "missing"); }, 4, "", ""},
        {"a redirect is not followed", "<none>", 0,
         [](const HttpRequestRecord&) {
             return httpAnswer(302, "moved", [](HttpAnswer& a) { a.headers = {{"Location", "/other"}}; });
         },
         4, "", ""},
        {"closed mid-body", "<none>", 0,
         [&](const HttpRequestRecord&) {
             return httpAnswer(200, resource, [](HttpAnswer& a) { a.closeAfterBodyBytes = 20000; });
         },
         4, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("file.bin");
        std::filesystem::remove(path);
        // The marker keeps a file that doesn't exist apart from one that is empty.
        if (c.before != "<none>")
            writeFile(path, c.before);
        https->Route("GET", "/file", c.responder);
        // The server's record of requests grows over all the cases, so each one counts from where
        // it began.
        const size_t seen = https->Requests().size();
        cIphoneFileDownloader downloader;
        EXPECT_EQ(downloader.GetStatus(), 0);
        ASSERT_TRUE(downloader.downloadSimple(Qo::PureString(url("/file").c_str()),
                                              Qo::PureString(path.c_str()), c.offset));
        EXPECT_EQ(downloader.GetStatus(), 1);
        ASSERT_TRUE(settle(seen + 1));
        EXPECT_EQ(downloader.GetStatus(), c.status);
        const std::vector<HttpRequestRecord> requests = https->Requests();
        ASSERT_EQ(requests.size(), seen + 1);
        EXPECT_EQ(requests.back().path, "/file");
        EXPECT_EQ(requests.back().header("Range"), c.range);
        // After a failure from offset 0 the content is left open: some of the new body may have
        // been written already. After a failure at a later offset the bytes before it must have
        // survived.
        if (c.status == 2 || c.offset > 0) {
            EXPECT_EQ(readFile(path), c.after);
        }
        struct stat mode;
        ASSERT_EQ(::stat(path.c_str(), &mode), 0);
        // The file exists even when the download failed, as the stat above requires. If the
        // downloader created it, only its owner may read and write it; the mask strips the file
        // type bits from the mode.
        if (c.before == "<none>") {
            EXPECT_EQ(mode.st_mode & 0777, 0600u);
        }
    }
}

// These are turned down inside the call: it returns false, the status is 4 without a tick and no
// connection is opened. An offset may equal the file's length but not exceed it, so 6 is refused
// for a file of 5 bytes and 1 for a file that doesn't exist yet.
TEST_F(FileDownloadTest, TheFileDownloaderRefusesAtOnceWhatItCannotFetch) {
    writeFile(dir.file("short.bin"), "12345");
    struct Case {
        const char* name;
        std::string url;
        std::string path;
        int64_t offset;
    } cases[] = {
        {"an offset past the file's end", url("/file"), dir.file("short.bin"), 6},
        {"an offset past the end of a new file", url("/file"), dir.file("new.bin"), 1},
        {"a negative offset", url("/file"), dir.file("short.bin"), -1},
        {"plain http", "http://" + https->Address() + "/file", dir.file("short.bin"), 0},
        {"not an address", "nothing here", dir.file("short.bin"), 0},
        {"a folder for a file", url("/file"), dir.path(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cIphoneFileDownloader downloader;
        EXPECT_FALSE(downloader.downloadSimple(Qo::PureString(c.url.c_str()), Qo::PureString(c.path.c_str()),
                                               c.offset));
        EXPECT_EQ(downloader.GetStatus(), 4);
        EXPECT_EQ(HTTPConnection::GetRunningCount(), 0);
    }
    // A refused download must leave no trace: no new file is created, and the existing one keeps
    // its five bytes.
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.bin")));
    // A few ticks give a request begun by mistake the chance to reach the server, so the empty
    // record below means something.
    for (int i = 0; i < 5; ++i)
        step(0);
    EXPECT_TRUE(https->Requests().empty());
    EXPECT_EQ(readFile(dir.file("short.bin")), "12345");
}

// 30 s of the process clock without a byte end the transfer; 29 s do not. No real time passes.
TEST_F(FileDownloadTest, TheFileDownloaderGivesUpAfterThirtySecondsWithoutBytes) {
    https->Route("GET", "/hang",
                 std::vector<HttpAnswer>{httpAnswer(200, "", [](HttpAnswer& a) { a.hang = true; })});
    cIphoneFileDownloader downloader;
    ASSERT_TRUE(downloader.downloadSimple(Qo::PureString(url("/hang").c_str()),
                                          Qo::PureString(dir.file("f").c_str()), 0));
    // Waits with the clock at rest, so all of the 30 seconds are counted by the steps below.
    ASSERT_TRUE(runUntil([&] { return https->Requests().size() == 1; }));
    for (int second = 0; second < 29; ++second)
        step(1);
    EXPECT_EQ(downloader.GetStatus(), 1);
    // The thirtieth second ends it, and the connection is already gone within the same tick.
    step(1);
    EXPECT_EQ(downloader.GetStatus(), 4);
    EXPECT_EQ(HTTPConnection::GetRunningCount(), 0);
}

// The answer is held back for one second, and the 20 ticks of 0.5 let 10 seconds pass, so it would
// have arrived long before the checks. Stopping is neither success nor failure: the status stays
// at 1, as it was while running.
TEST_F(FileDownloadTest, AStoppedFileDownloaderKeepsItsStatusAndWritesNothingMore) {
    https->Route("GET", "/slow", std::vector<HttpAnswer>{httpAnswer(200, "late bytes", [](HttpAnswer& a) {
                     a.slowSeconds = 1;
                 })});
    cIphoneFileDownloader downloader;
    ASSERT_TRUE(downloader.downloadSimple(Qo::PureString(url("/slow").c_str()),
                                          Qo::PureString(dir.file("f").c_str()), 0));
    ASSERT_TRUE(runUntil([&] { return https->Requests().size() == 1; }));
    downloader.stopDownload();
    for (int i = 0; i < 20; ++i)
        step(0.5);
    EXPECT_EQ(downloader.GetStatus(), 1);
    EXPECT_EQ(readFile(dir.file("f")), "");
}

// Spaces around the value, any letter case of the unit and an unknown total "*" are accepted.
// Positions count from 0, so the last byte of 6 is 5 and "5-5/6" is valid, while "0-10/10" names a
// byte past the end. Also refused are a last byte before the first, a missing total, a number too
// large for 64 bits and text after the total.
TEST(ContentRange, GivesTheFirstByteOfAWellFormedRangeOnly) {
    struct Case {
        const char* value;
        bool ok;
        int64_t first;
    } cases[] = {
        {" bytes 1234-49999/50000", true, 1234},
        {"bytes 0-9/*", true, 0},
        {"BYTES 5-5/6 ", true, 5},
        {"bytes 9-0/10", false, 0},
        {"bytes 0-10/10", false, 0},
        {"bytes */10", false, 0},
        {"bytes 1-2", false, 0},
        {"items 1-2/3", false, 0},
        {"bytes 99999999999999999999-1/2", false, 0},
        {"bytes 1-2/3 x", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Starts at a value no accepted range can give, so a call that reports success without
        // setting it would show.
        int64_t first = -1;
        EXPECT_EQ(ParseContentRangeStart(Qo::PureString(c.value), first), c.ok);
        if (c.ok) {
            EXPECT_EQ(first, c.first);
        }
    }
}

std::string package(const std::string& text) {
    qotest::PackageWriter writer;
    writer.add("readme.txt", text);
    writer.add("data.bin", patterned(30000));
    const std::vector<uint8_t> bytes = writer.build();
    return std::string(bytes.begin(), bytes.end());
}

// Sets a package download up as a creator would: one mirror, the paths, header lines and an
// optional body.
class TestPackageDownload : public IphoneHTTPDownloadFileEx {
public:
    // The constructor itself starts the transfer and sends the start event, so the paths, header
    // lines and body are filled in first, and the telemetry sink must be installed before an
    // object is made.
    TestPackageDownload(const std::string& mirror, const std::string& temporary, const std::string& target,
                        const std::vector<std::string>& headers, const std::string& body) {
        HTTPDownloadProvider provider;
        provider.url = Qo::String(mirror.c_str());
        m_providers.add(provider);
        // Far longer than the clock time that passes in these tests, so no speed is measured and
        // the server state keeps the 0 that state() expects.
        m_interval = 1000;
        m_remotePath = Qo::String("/pkg.qop");
        m_temporaryPath = Qo::String(temporary.c_str());
        m_targetPath = Qo::String(target.c_str());
        m_eventValue = 42;
        for (const std::string& line : headers)
            m_requestHeaders.add(Qo::String(line.c_str()));
        m_postData.addArray(body.data(), int(body.size()));
        // The seconds in the finish event count from here; with the clock at rest they come out as
        // "0s".
        m_downloadStartTime = Now();
        StartDownloadInternal(m_providers[0].url);
        TriggerDownloadStartEvent(m_providers[0].url);
    }
    void OnTargetReady(const Qo::PureString& path) override { ready.push_back(str(path)); }
    void stopNow() { StopDownloadInternal(); }

    std::vector<std::string> ready;
};

class PackageDownloadTest : public FileDownloadTest {
protected:
    // Writes the old target anew for each download, so a test can tell a replaced file from a kept
    // one. The mirror is the bare server address, to which the download adds its remote path. The
    // reference kept in the list lets TearDown unregister the download even when an assertion ends
    // the test early.
    PPtr<TestPackageDownload> start(const std::vector<std::string>& headers = {},
                                    const std::string& body = "") {
        writeFile(target(), "old");
        PPtr<TestPackageDownload> d(
            new TestPackageDownload(url(""), dir.file("pkg.part"), target(), headers, body));
        downloads.push_back(d);
        return d;
    }
    std::string target() const { return dir.file("pkg.qop"); }
    std::string state() const { return "{ \"" + url("") + "\": 0 }"; }
    // The downloads are unregistered and released while the sink and the server are still there;
    // the base class then clears the sink and aborts what is left.
    void TearDown() override {
        for (auto& d : downloads)
            d->Unregister();
        downloads.clear();
        FileDownloadTest::TearDown();
    }
    std::vector<PPtr<TestPackageDownload>> downloads;
};

TEST_F(PackageDownloadTest, AValidPackageIsAnnouncedAndReplacesTheTarget) {
    const std::string bytes = package("the package");
    https->Route("GET", "/pkg.qop",
                 std::vector<HttpAnswer>{httpAnswer(200, bytes, [](HttpAnswer& a) { a.splitEvery = 4000; })});
    auto d = start();
    ASSERT_TRUE(runUntil([&] { return d->GetResult() != 0; }));
    EXPECT_EQ(d->GetResult(), 1);
    EXPECT_EQ(d->GetErrorCode(), 0);
    EXPECT_EQ(readFile(target()), bytes);
    EXPECT_FALSE(std::filesystem::exists(dir.file("pkg.part")));
    EXPECT_EQ(d->ready, (std::vector<std::string>{target()}));
    // The rows are compared as a whole, so an extra or repeated event fails the test as well as a
    // wrong one.
    EXPECT_EQ(events.rows, (std::vector<std::vector<std::string>>{
                               {"CM_DownloadStart", url(""), state(), "42"},
                               {"CM_DownloadFinished", "", "0s", state(), "42"},
                           }));
    ASSERT_EQ(https->Requests().size(), 1u);
    EXPECT_EQ(https->Requests()[0].method, "GET");
}

// The single answer on the route serves all five requests. The six event rows are one start and
// five finishes, each with the reason "Validation failed". After the end neither the temporary
// file nor a changed target is left.
TEST_F(PackageDownloadTest, AnInvalidPackageIsFetchedAgainAndTheFifthFailureEndsIt) {
    std::string bad = package("the package");
    bad[40] ^= 0x5a;
    https->Route("GET", "/pkg.qop", std::vector<HttpAnswer>{httpAnswer(200, bad)});
    auto d = start();
    ASSERT_TRUE(runUntil([&] { return d->GetResult() != 0; }));
    EXPECT_EQ(d->GetResult(), 4);
    EXPECT_EQ(d->GetErrorCode(), -1);
    EXPECT_EQ(https->Requests().size(), 5u);
    ASSERT_EQ(events.rows.size(), 6u);
    for (size_t i = 1; i < events.rows.size(); ++i)
        EXPECT_EQ(events.rows[i][1], "Validation failed");
    EXPECT_EQ(readFile(target()), "old");
    EXPECT_FALSE(std::filesystem::exists(dir.file("pkg.part")));
    // Ten more seconds of ticks show that no sixth request follows later.
    for (int i = 0; i < 10; ++i)
        step(1);
    EXPECT_EQ(https->Requests().size(), 5u);
}

// Unlike a package that fails validation, a failed transfer is not tried again: each case ends
// with one request, one start event and one finish event. A redirect counts as an error too and is
// not followed.
TEST_F(PackageDownloadTest, ATransferErrorEndsItWithHttpError) {
    struct Case {
        const char* name;
        HttpAnswer answer;
        int ticks; // of 1 s before the end
    } cases[] = {
        {"500", httpAnswer(500, "broken"), 0},
        {"closed mid-body", httpAnswer(200, package("x"), [](HttpAnswer& a) { a.closeAfterBodyBytes = 100; }),
         0},
        {"a redirect",
         httpAnswer(301, "",
                    [](HttpAnswer& a) {
                        a.headers = {{"Location", "/elsewhere"}};
                    }),
         0},
        {"30 s without bytes", httpAnswer(200, "", [](HttpAnswer& a) { a.hang = true; }), 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.rows.clear();
        https->Route("GET", "/pkg.qop", std::vector<HttpAnswer>{c.answer});
        const size_t seen = https->Requests().size();
        auto d = start();
        ASSERT_TRUE(runUntil([&] { return https->Requests().size() == seen + 1; }));
        if (c.ticks) {
            // 29 steps leave the download running and the step after the check makes 30, the limit
            // for silence. The request was awaited with the clock at rest, so no time has been
            // used up before.
            for (int second = 1; second < c.ticks; ++second)
                step(1);
            EXPECT_EQ(d->GetResult(), 0);
            step(1);
        }
        ASSERT_TRUE(runUntil([&] { return d->GetResult() != 0; }));
        EXPECT_EQ(d->GetResult(), 4);
        EXPECT_EQ(d->GetErrorCode(), -1);
        ASSERT_EQ(events.rows.size(), 2u);
        EXPECT_EQ(events.rows[1][0], "CM_DownloadFinished");
        EXPECT_EQ(events.rows[1][1], "Http error");
        EXPECT_EQ(readFile(target()), "old");
        EXPECT_EQ(https->Requests().size(), seen + 1);
    }
}

TEST_F(PackageDownloadTest, HeaderLinesGoAlongAndABodyGoesAsAnOctetStreamPost) {
    const std::string bytes = package("posted");
    https->Route("GET", "/pkg.qop", std::vector<HttpAnswer>{httpAnswer(200, bytes)});
    https->Route("POST", "/pkg.qop", std::vector<HttpAnswer>{httpAnswer(200, bytes)});
    // The length is given because the body begins with a zero byte, at which a plain C string
    // would end. The nine bytes check that the body is sent by its size and unchanged.
    const std::string body("\x00\x01 body \xff", 9);
    // The first download is finished before the second starts, so the order of the two recorded
    // requests is fixed.
    auto get = start({"Accept: x", "X-Token: a: b"});
    ASSERT_TRUE(runUntil([&] { return get->GetResult() != 0; }));
    auto post = start({"Content-Type: text/plain"}, body);
    ASSERT_TRUE(runUntil([&] { return post->GetResult() != 0; }));
    EXPECT_EQ(post->GetResult(), 1);
    const std::vector<HttpRequestRecord> requests = https->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("Accept"), "x");
    EXPECT_EQ(requests[0].header("X-Token"), "a: b");
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[1].method, "POST");
    // The caller's "text/plain" gives way to the type that goes with the body.
    EXPECT_EQ(requests[1].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(requests[1].body, body);
    int types = 0;
    // Looking a header up by name could hide a second one, so they are counted. The comparison
    // ignores case because HTTP header names do.
    for (const auto& [name, value] : requests[1].headers)
        types += strcasecmp(name.c_str(), "Content-Type") == 0;
    EXPECT_EQ(types, 1);
}

// A bad header line doesn't make the start fail: the result is still 0 after construction, and the
// error comes through the ticks like any other transfer error. No request reaches the server, so
// not even the valid part of the first line is sent.
TEST_F(PackageDownloadTest, ARefusedHeaderLineOrAddressEndsItOnTheNextTick) {
    for (const std::vector<std::string>& headers :
         {std::vector<std::string>{"Accept: x\r\nEvil: y"}, std::vector<std::string>{"NoColon"}}) {
        SCOPED_TRACE(headers[0]);
        events.rows.clear();
        auto d = start(headers);
        EXPECT_EQ(d->GetResult(), 0);
        ASSERT_TRUE(runUntil([&] { return d->GetResult() != 0; }));
        EXPECT_EQ(d->GetResult(), 4);
        EXPECT_EQ(events.rows.back()[1], "Http error");
    }
    EXPECT_TRUE(https->Requests().empty());
}

// The server has the request when the transfer is stopped, and its answer is due after one second;
// the loop lets ten pass. The download must then show no received bytes, no result and no finish
// event, so the one row left is the start event.
TEST_F(PackageDownloadTest, NoOwnerCallComesAfterTheTransferIsStopped) {
    https->Route(
        "GET", "/pkg.qop",
        std::vector<HttpAnswer>{httpAnswer(200, package("late"), [](HttpAnswer& a) { a.slowSeconds = 1; })});
    auto d = start();
    ASSERT_TRUE(runUntil([&] { return https->Requests().size() == 1; }));
    d->stopNow();
    for (int i = 0; i < 20; ++i)
        step(0.5);
    EXPECT_EQ(d->GetReceived(), 0u);
    EXPECT_EQ(d->GetResult(), 0);
    EXPECT_EQ(events.rows.size(), 1u);
    EXPECT_EQ(readFile(target()), "old");
}

} // namespace filedownloadtest
