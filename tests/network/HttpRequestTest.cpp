// HTTP requests against a real HTTPS server on the loopback address: the outcomes by answer,
// by address and by certificate, the faults that must end a request, the process clock's
// time-out, Cancel and a request its owner dropped.

#include "ChannelFixture.h"

#include "PlatformLib/HTTP.h"
#include "PlatformLib/HTTPLimits.h"
#include "netserver/HttpsServer.h"

namespace httptest {

using PlatformLib::eProcessState;
using PlatformLib::IphoneHTTP;
using PlatformLib::RCOReference;
using qotest::HttpAnswer;
using qotest::httpAnswer;
using qotest::HttpsServer;

// A missing body reads as "<null>", so a table can tell it from an empty one. The length comes
// from the buffer, so zero bytes inside a body do not cut it short.
std::string bodyOf(IphoneHTTP& request) {
    RCOReference<PlatformLib::DataBuffer> body = request.GetResponseBody();
    return body.Get() ? std::string(body->GetData(), size_t(body->GetLength())) : std::string("<null>");
}

std::string patterned(size_t n) {
    channeltest::WireBytes bytes = channeltest::patternedBytes(n, 3);
    return std::string(bytes.begin(), bytes.end());
}

class HttpRequestTest : public channeltest::ChannelTest {
protected:
    // Requests still under way, such as the one a hanging answer leaves behind, are aborted before
    // the base fixture is taken down. The server is a member, so it still exists at this point and
    // goes only with the fixture object.
    void TearDown() override {
        IphoneHTTP::AbortAll();
        ChannelTest::TearDown();
    }

    // Puts the server on the test's clock, replacing any clock in the options, so its delays pass
    // only as step() moves time. A second call destroys the server before it, and references to
    // that one are then invalid.
    HttpsServer& startHttps(HttpsServer::Options options = {}) {
        options.clock = &channeltest::clockSeconds;
        https = std::make_unique<HttpsServer>(std::move(options));
        return *https;
    }

    // Nothing else has to start the request: once constructed, it is carried forward by the
    // manager's updates in step().
    RCOReference<IphoneHTTP> request(const std::string& url) {
        return RCOReference<IphoneHTTP>(new IphoneHTTP(Qo::PureString(url.c_str()), nullptr));
    }

    // One update of the manager and one pass of the server, the clock moved by dt first.
    void step(double dt) {
        channeltest::advance(dt);
        PlatformLib::gProcessManager.Update();
        if (https)
            https->Pump();
    }

    // Tests the condition before each step, so one that already holds costs no step. With dt at 0
    // the process clock stands still, and waiting for the network uses up none of a request's
    // time-out. The limit is therefore taken from the real clock. ADD_FAILURE does not leave the
    // calling test, so callers wrap the result in ASSERT_TRUE.
    bool runUntil(const std::function<bool()>& condition, double dt = 0, int maxTicks = 50000000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int ticks = 0; !condition(); ++ticks) {
            if (ticks >= maxTicks || std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "condition not met after " << ticks << " ticks";
                return false;
            }
            step(dt);
        }
        return true;
    }

    static bool finished(const RCOReference<IphoneHTTP>& r) {
        return r->GetState() == eProcessState::Finished;
    }

    std::unique_ptr<HttpsServer> https;
};

// What a finished request reports. The tests expect three shapes: {0, 200, body} for an answer
// taken, {-1, 404, "<null>"} for a success without a body, and {-2, 0, "<null>"} for every other
// end.
struct Outcome {
    int error;
    int code;
    std::string body;
};

void expectOutcome(IphoneHTTP& request, const Outcome& expected) {
    EXPECT_EQ(request.GetErrorCode(), expected.error);
    EXPECT_EQ(request.GetResponseCode(), expected.code);
    EXPECT_EQ(bodyOf(request), expected.body);
}

TEST_F(HttpRequestTest, EachAnswerEndsTheRequestWithItsCodeAndBody) {
    const std::string big = patterned(40000);
    // One byte over the limit, the smallest body that must be refused.
    const HttpAnswer overCap = httpAnswer(200, std::string(size_t(PlatformLib::kHTTPMaxBodyBytes) + 1, 'x'));
    // The expected code is the request's own and not always the server's: an empty 200 or 204
    // gives 404, while a real 404 or 500 gives 0. A declared length decides where the body ends.
    // Eight bytes declared as 5 yield "abcde", but 40000 bytes declared as 40007 leave the body
    // incomplete, and the request fails without handing over the part it got.
    struct Case {
        const char* name;
        HttpAnswer answer;
        Outcome expected;
    } cases[] = {
        {"200 with a body", httpAnswer(200, "hello"), {0, 200, "hello"}},
        {"200 in 1-byte pieces",
         httpAnswer(200, "hello, world", [](HttpAnswer& a) { a.splitEvery = 1; }),
         {0, 200, "hello, world"}},
        {"200 chunked",
         httpAnswer(200, big, [](HttpAnswer& a) { a.chunked = true, a.splitEvery = 999; }),
         {0, 200, big}},
        {"204 empty", httpAnswer(204, ""), {-1, 404, "<null>"}},
        {"200 empty", httpAnswer(200, ""), {-1, 404, "<null>"}},
        {"404 with a body", httpAnswer(404, "missing"), {-2, 0, "<null>"}},
        {"500 with a body", httpAnswer(500, "broken"), {-2, 0, "<null>"}},
        {"302 is not followed",
         httpAnswer(302, "x",
                    [](HttpAnswer& a) {
                        a.headers = {{"Location", "/ok"}};
                    }),
         {-2, 0, "<null>"}},
        {"closed mid-body",
         httpAnswer(200, big, [](HttpAnswer& a) { a.closeAfterBodyBytes = 1000; }),
         {-2, 0, "<null>"}},
        {"Content-Length above the bytes",
         httpAnswer(200, big, [](HttpAnswer& a) { a.contentLengthDelta = 7; }),
         {-2, 0, "<null>"}},
        {"Content-Length below the bytes",
         httpAnswer(200, "abcdefgh", [](HttpAnswer& a) { a.contentLengthDelta = -3; }),
         {0, 200, "abcde"}},
        {"a 200 KiB header line",
         httpAnswer(200, "x", [](HttpAnswer& a) { a.hugeHeaderBytes = 200 * 1024; }),
         {-2, 0, "<null>"}},
        {"a body over the cap", overCap, {-2, 0, "<null>"}},
    };
    HttpsServer& server = startHttps();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Route("GET", "/file", std::vector<HttpAnswer>{c.answer});
        auto r = request("https://" + server.Address() + "/file");
        ASSERT_TRUE(runUntil([&] { return finished(r); }));
        expectOutcome(*r, c.expected);
        EXPECT_FALSE(r->IsBusy());
    }
}

// All these addresses end with the same error, code and body; only the cancelled flag tells them
// apart. It is set where the address itself is turned down (no URL, no host, a scheme other than
// https) and stays clear where a well-formed https address fails on the network.
TEST_F(HttpRequestTest, AnAddressThatCannotBeFetchedEndsFailed) {
    HttpsServer& server = startHttps();
    const int refused = qotest::LoopbackListener::closedPort(qotest::LoopbackFamily::IPv4);
    struct Case {
        std::string url;
        bool cancelled;
    } cases[] = {
        {"not a url at all", true},
        {"http:", true},
        {"file:///etc/hostname", true},
        {"http://" + server.Address() + "/file", true},
        {"https://127.0.0.1:" + std::to_string(refused) + "/file", false},
        {"https://no-such-host.invalid/file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto r = request(c.url);
        ASSERT_TRUE(runUntil([&] { return finished(r); }));
        expectOutcome(*r, {-2, 0, "<null>"});
        EXPECT_EQ(r->IsRequestCancelled(), c.cancelled);
    }
    // The plain http case names this running server, so the empty list shows that no request was
    // sent to it without TLS.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpRequestTest, APeerThatFailsTheChecksNeverSeesTheRequest) {
    const qotest::TestCertificates& certificates = qotest::TestCertificates::get();
    struct Case {
        const char* name;
        const qotest::CertificateFiles* certificate;
        bool closeBeforeTls;
    } cases[] = {
        {"unknown authority", &certificates.otherAuthority, false},
        {"another host", &certificates.wrongHost, false},
        {"expired", &certificates.expired, false},
        {"self-signed", &certificates.selfSigned, false},
        {"closed before TLS", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpsServer::Options options;
        options.certificate = c.certificate;
        options.closeBeforeTls = c.closeBeforeTls;
        // A new server for each case, so the counts of requests and connections below start from
        // zero.
        HttpsServer& server = startHttps(options);
        server.Route("GET", "/file", std::vector<HttpAnswer>{httpAnswer(200, "secret")});
        auto r = request("https://" + server.Address() + "/file");
        ASSERT_TRUE(runUntil([&] { return finished(r); }));
        expectOutcome(*r, {-2, 0, "<null>"});
        EXPECT_TRUE(server.Requests().empty());
        // The one connection shows that the peer was reached and that the failure came after that,
        // with no second try.
        EXPECT_EQ(server.Connections(), 1);
    }
}

// The code is -1 both before the first update and while the answer is outstanding, which keeps a
// running request apart from a failed one, whose code is 0.
TEST_F(HttpRequestTest, AnUnfinishedRequestHasNoCodeAndNoBody) {
    HttpsServer& server = startHttps();
    server.Route("GET", "/file",
                 std::vector<HttpAnswer>{httpAnswer(200, "", [](HttpAnswer& a) { a.hang = true; })});
    auto r = request("https://" + server.Address() + "/file");
    EXPECT_EQ(r->GetResponseCode(), -1);
    // Waiting until the server holds the request makes sure the checks below meet one in flight,
    // not one still connecting.
    ASSERT_TRUE(runUntil([&] { return server.Requests().size() == 1; }));
    EXPECT_TRUE(r->IsBusy());
    EXPECT_EQ(r->GetResponseCode(), -1);
    EXPECT_EQ(bodyOf(*r), "<null>");
}

// The process clock decides: 30 s without an answer ends it, an answer at 29 s is taken. No
// real time passes.
TEST_F(HttpRequestTest, ThirtySecondsOfTheProcessClockWithoutAnAnswerEndIt) {
    HttpsServer& server = startHttps();
    server.Route("GET", "/hang",
                 std::vector<HttpAnswer>{httpAnswer(200, "", [](HttpAnswer& a) { a.hang = true; })});
    server.Route("GET", "/late",
                 std::vector<HttpAnswer>{httpAnswer(200, "late", [](HttpAnswer& a) { a.slowSeconds = 29; })});
    for (const char* path : {"/hang", "/late"}) {
        SCOPED_TRACE(path);
        // The server keeps the requests of the earlier path, so the wait is for one more than it
        // has already seen.
        const size_t seen = server.Requests().size();
        auto r = request("https://" + server.Address() + path);
        ASSERT_TRUE(runUntil([&] { return server.Requests().size() == seen + 1; }));
        // Connecting ran with the clock standing still, so the whole 30 seconds are still ahead
        // here.
        const double start = channeltest::clockSeconds();
        // step() updates the manager before it pumps the server. The answer due at 29 s is
        // therefore sent only at the end of the last of these steps, and neither path can have
        // finished yet.
        for (int second = 0; second < 29; ++second)
            step(1);
        ASSERT_FALSE(finished(r));
        if (std::string(path) == "/hang") {
            // One more step of a second should be enough: the code leaves -1 at exactly 30 s, and
            // the request then finishes without the clock moving again.
            ASSERT_TRUE(runUntil([&] { return r->GetResponseCode() != -1; }, 1));
            EXPECT_EQ(channeltest::clockSeconds() - start, 30);
            ASSERT_TRUE(runUntil([&] { return finished(r); }));
            expectOutcome(*r, {-2, 0, "<null>"});
        } else {
            // The clock is held at 29 s while the answer travels, so the time-out cannot overtake
            // it.
            ASSERT_TRUE(runUntil([&] { return finished(r); }));
            expectOutcome(*r, {0, 200, "late"});
        }
    }
}

TEST_F(HttpRequestTest, CancelOnlyFlagsAndTheAnswerStillCounts) {
    HttpsServer& server = startHttps();
    server.Route("GET", "/file",
                 std::vector<HttpAnswer>{httpAnswer(200, "kept", [](HttpAnswer& a) { a.slowSeconds = 1; })});
    auto r = request("https://" + server.Address() + "/file");
    ASSERT_TRUE(runUntil([&] { return server.Requests().size() == 1; }));
    // Cancel leaves the request in its Work state. The answer is not due until the clock moves, so
    // the flag is certainly set before it arrives.
    r->Cancel();
    EXPECT_TRUE(r->IsRequestCancelled());
    EXPECT_EQ(r->GetState(), eProcessState::Work);
    step(1);
    ASSERT_TRUE(runUntil([&] { return finished(r); }));
    expectOutcome(*r, {0, 200, "kept"});
}

TEST_F(HttpRequestTest, ARequestItsOwnerDroppedIsNotWrittenByItsCompletion) {
    HttpsServer& server = startHttps();
    server.Route("GET", "/file", std::vector<HttpAnswer>{httpAnswer(200, patterned(5000), [](HttpAnswer& a) {
                     a.slowSeconds = 1;
                 })});
    {
        auto r = request("https://" + server.Address() + "/file");
        ASSERT_TRUE(runUntil([&] { return server.Requests().size() == 1; }));
        r->Unregister();
    }
    step(1);
    // The transfer outlives its owner: it counts as running until its completion has been handled.
    ASSERT_TRUE(runUntil([] { return IphoneHTTP::GetRunningCount() == 0; }));
}

TEST_F(HttpRequestTest, LogsNameSchemeHostAndPathButNeverTheQuery) {
    HttpsServer& server = startHttps();
    server.Route("GET", "/cfg/file", std::vector<HttpAnswer>{httpAnswer(500, "x")});
    auto r = request("https://" + server.Address() + "/cfg/file?token=s3cr3t&user=42");
    ASSERT_TRUE(runUntil([&] { return finished(r); }));
    ASSERT_EQ(server.Requests().size(), 1u);
    // The query must reach the server whole; it is only the log that has to leave it out.
    EXPECT_EQ(server.Requests()[0].query, "token=s3cr3t&user=42");
    bool named = false;
    for (const std::string& line : log.take()) {
        EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
        // One line naming the address is enough, while the check above holds for every line. The
        // text looked for has the path directly after the host, with no port between.
        named |= line.find("https://127.0.0.1/cfg/file") != std::string::npos;
    }
    EXPECT_TRUE(named);
}

} // namespace httptest
