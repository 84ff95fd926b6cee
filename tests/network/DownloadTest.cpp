// The package download's decisions by tables: which mirror it keeps, when it turns to the
// fallback, the server-state text, header lines, package validation, and how completion,
// validation failures, transfer errors and file errors end it. The transfer is a test hook
// fed by hand; the clock is the test's.

#include "DownloadEvents.h"
#include "PlatformLib/HTTPDownloadFileEx.h"
#include "PlatformLib/TelemetrySink.h"
#include "support/TestSupport.h"
#include "writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace downloadtest {

using namespace PlatformLib;
using downloadevents::Events;

std::string str(const Qo::PureString& s) {
    return s.getText() ? std::string(s.getText(), size_t(s.getLength())) : std::string();
}

// Sets a download up as a caller would; the transfer only records what it was told.
class TestDownload : public HTTPDownloadFileExBase {
public:
    // The interval of 1 is shorter than the 2 second steps the tests measure, so each such step is
    // long enough to count as a measurement. The event value 77 comes back as the last parameter
    // of the telemetry rows.
    TestDownload(const std::vector<std::string>& mirrors, const std::string& fallback, uint32_t threshold,
                 uint32_t minimum) {
        for (const std::string& url : mirrors) {
            HTTPDownloadProvider p;
            p.url = Qo::String(url.c_str());
            m_providers.add(p);
        }
        m_fallback.url = Qo::String(fallback.c_str());
        m_fallbackThreshold = threshold;
        m_fallbackMinimum = minimum;
        m_interval = 1;
        m_remotePath = Qo::String("/pkg.qop");
        m_eventValue = 77;
    }
    void setPaths(const std::string& temporary, const std::string& target) {
        m_temporaryPath = Qo::String(temporary.c_str());
        m_targetPath = Qo::String(target.c_str());
    }
    // Bytes arriving over `seconds`, measured as one step.
    void measure(uint32_t kib, double seconds) {
        // The call with no bytes comes before the clock moves, so the next one sees the bytes and
        // the seconds as a single step. For example, measure(20, 2) is 20 KiB in 2 seconds and
        // shows up as a speed of 10.
        UpdateSpeedTest(0);
        now += seconds;
        UpdateSpeedTest(kib * 1024);
    }
    // No transfer runs behind this. The list of addresses is how the tests see each start,
    // including a return to a mirror used before.
    void StartTransfer(const Qo::PureString& url) override { started.push_back(str(url)); }
    void StopTransfer() override { ++stops; }
    void OnTargetReady(const Qo::PureString& path) override { ready.push_back(str(path)); }
    double Now() const override { return now; }

    double now = 100;
    std::vector<std::string> started;
    std::vector<std::string> ready;
    int stops = 0;
};

// The sink is a member of the fixture, so the global pointer is cleared in TearDown before the
// member is destroyed.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override { SetTelemetrySink(&events); }
    void TearDown() override { SetTelemetrySink(nullptr); }
    Events events;
};

// Each measurement moves on to the next mirror, and after the last one the best is started again,
// hence four starts for three mirrors. b and c tie at 300 and the earlier one wins, so index 1 is
// kept and the switch threshold becomes 300 / 2 = 150. The start event is sent once, after the
// choice, and carries all three speeds.
TEST_F(DownloadTest, TheFastestMirrorIsKeptWithHalfItsSpeedAsTheSwitchThreshold) {
    PPtr<TestDownload> d(new TestDownload({"https://a", "https://b", "https://c"}, "", 50, 10));
    d->StartDownloadInternal("https://a");
    // Twice the speed in KiB over 2 seconds gives back the speed itself, for example 200 KiB in 2
    // seconds is 100.
    for (uint32_t speed : {100u, 300u, 300u})
        d->measure(speed * 2, 2);
    EXPECT_EQ(d->GetPhase(), 1);
    EXPECT_EQ(d->GetCurrent(), 1);
    EXPECT_EQ(d->GetSwitchThreshold(), 150u);
    EXPECT_EQ(str(d->GetCurrentProviderURL()), "https://b");
    EXPECT_EQ(d->started, (std::vector<std::string>{"https://a/pkg.qop", "https://b/pkg.qop",
                                                    "https://c/pkg.qop", "https://b/pkg.qop"}));
    ASSERT_EQ(events.rows.size(), 1u);
    EXPECT_EQ(events.rows[0], (std::vector<std::string>{"CM_DownloadStart", "https://b",
                                                        "{ \"https://a\": 100, \"https://b\": 300, "
                                                        "\"https://c\": 300 }",
                                                        "77"}));
    d->Unregister();
}

// The mirrors reach 10 and 20, both under the threshold of 50, so phase 2 begins on the fallback.
// That brings 10 KiB in 2 seconds, a speed of 5 and under its minimum of 8, so it is marked as
// failed and b, the faster mirror, is started again.
TEST_F(DownloadTest, SlowMirrorsTurnToTheFallbackUntilItFallsBelowItsMinimum) {
    PPtr<TestDownload> d(new TestDownload({"https://a", "https://b"}, "https://fb", 50, 8));
    d->StartDownloadInternal("https://a");
    d->measure(20, 2);
    d->measure(40, 2);
    EXPECT_EQ(d->GetPhase(), 2);
    EXPECT_EQ(d->started.back(), "https://fb/pkg.qop");
    d->measure(10, 2);
    EXPECT_TRUE(d->GetFallbackFailed());
    EXPECT_EQ(d->GetPhase(), 1);
    EXPECT_EQ(d->started.back(), "https://b/pkg.qop");
    // A fallback that has failed is not taken up again: asking for another provider leaves the
    // phase at 1, although b's 20 is still under 50.
    d->TryNewProvider();
    EXPECT_EQ(d->GetPhase(), 1);
    EXPECT_EQ(str(d->EventGetServerState(false)),
              "{ \"https://a\": 10, \"https://b\": 20, \"https://fb\": 5 }");
    d->Unregister();
}

// With a threshold of 0 no mirror counts as too slow, so the fallback is listed but never started
// and stays at 0. The argument picks the figure: false gives the last speed, true the mean. For b,
// measured at 20 and then 60, that is 60 or 40.
TEST_F(DownloadTest, TheServerStateListsLastOrMeanSpeedsAndIsCutAt1024Characters) {
    PPtr<TestDownload> d(new TestDownload({"https://a", "https://b"}, "https://fb", 0, 0));
    EXPECT_EQ(str(d->EventGetServerState(true)), "{ \"https://a\": 0, \"https://b\": 0, \"https://fb\": 0 }");
    d->StartDownloadInternal("https://a");
    d->measure(20, 2);  // a: 10
    d->measure(40, 2);  // b: 20, then b kept
    d->measure(120, 2); // b: 60
    EXPECT_EQ(str(d->EventGetServerState(false)),
              "{ \"https://a\": 10, \"https://b\": 60, \"https://fb\": 0 }");
    EXPECT_EQ(str(d->EventGetServerState(true)),
              "{ \"https://a\": 10, \"https://b\": 40, \"https://fb\": 0 }");
    d->Unregister();

    // Eight addresses of 208 characters make 1664 before any speeds or punctuation, well over the
    // limit, so the length must come out exactly at the limit.
    PPtr<TestDownload> wide(
        new TestDownload(std::vector<std::string>(8, "https://" + std::string(200, 'm')), "", 0, 0));
    EXPECT_EQ(wide->EventGetServerState(false).getLength(), HTTPDownloadFileExBase::MaxStateText);
    wide->Unregister();
}

// With no mirrors there is no entry to store a speed in, so the measured 10 is dropped and the
// fallback still reads 0. As 10 is above the minimum of 8, the one transfer goes on without a
// second start.
TEST_F(DownloadTest, ADownloadWithOnlyAFallbackMeasuresWithoutAMirrorToRecord) {
    PPtr<TestDownload> d(new TestDownload({}, "https://fb", 50, 8));
    d->StartDownloadInternal("https://fb");
    d->measure(20, 2);
    d->measure(20, 2);
    EXPECT_EQ(d->started, (std::vector<std::string>{"https://fb/pkg.qop"}));
    EXPECT_EQ(str(d->EventGetServerState(false)), "{ \"https://fb\": 0 }");
    d->Unregister();
}

// Only the first colon splits, so a value may contain more of them, and an empty value is allowed.
// A carriage return or line feed is refused because it would start a further header line in the
// request. Name and value are compared only for accepted lines.
TEST(DownloadHeaderLine, SplitsAtTheFirstColonAndRefusesLineBreaks) {
    struct Case {
        const char* line;
        bool ok;
        const char* name;
        const char* value;
    } cases[] = {
        {"Accept: x", true, "Accept", "x"},      {"Range: bytes=0-9: y", true, "Range", "bytes=0-9: y"},
        {"Empty:", true, "Empty", ""},           {"NoColon", false, "", ""},
        {"Accept: x\r\nEvil: y", false, "", ""}, {"Accept: x\n", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Qo::String name, value;
        EXPECT_EQ(SplitHeaderLine(Qo::PureString(c.line), name, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(str(name), c.name);
            EXPECT_EQ(str(value), c.value);
        }
    }
}

std::vector<uint8_t> package() {
    qotest::PackageWriter writer;
    writer.add("readme.txt", std::string("a package for the download tests"));
    writer.add("data.bin", std::string(3000, 'd'));
    return writer.build();
}

// The stream is a temporary and closes at the end of the statement, so the bytes are on file
// before the next call reads them. Opening it truncates, so a short case keeps nothing of a longer
// one before it.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Each case damages its own copy of the good package, so the changes don't add up. Both directions
// of a wrong length are covered, one byte too many and half the file, and a file that doesn't
// exist is invalid as well.
TEST(DownloadValidation, OnlyAWholeUnchangedPackageIsValid) {
    qotest::TempDir dir;
    const std::vector<uint8_t> good = package();
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        bool valid;
    } cases[] = {
        {"as written", nullptr, true},
        {"a byte more", [](std::vector<uint8_t>& b) { b.push_back(0); }, false},
        {"a fingerprint word flipped", [](std::vector<uint8_t>& b) { b[24] ^= 0x01; }, false},
        {"a content byte flipped", [](std::vector<uint8_t>& b) { b.back() ^= 0x01; }, false},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, false},
        {"not a package", [](std::vector<uint8_t>& b) { b.assign(100, 'x'); }, false},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        // The first case has no change, and calling an empty std::function would throw.
        if (c.change)
            c.change(bytes);
        writeFile(dir.file("p.qop"), bytes);
        EXPECT_EQ(ValidatePackageFile(Qo::PureString(dir.file("p.qop").c_str())), c.valid);
    }
    EXPECT_FALSE(ValidatePackageFile(Qo::PureString(dir.file("missing.qop").c_str())));
}

// Runs one-mirror downloads to their end with real files in a temporary folder. The test plays the
// transfer: it feeds the bytes and then calls the completion or error hook itself.
class DownloadEndTest : public DownloadTest {
public:
    PPtr<TestDownload> start(const std::string& temporary) {
        PPtr<TestDownload> d(new TestDownload({"https://a"}, "", 0, 0));
        d->setPaths(temporary, dir.file("target.qop"));
        d->StartDownloadInternal("https://a");
        // With the events sent by hand here, the start row is in place before any finish row, as
        // the tests that count or index the rows expect.
        d->TriggerDownloadStartEvent("https://a");
        downloads.push_back(d);
        return d;
    }
    // Passes the bytes on in slices of 1000 with a shorter last one, as a transfer would deliver
    // them. Empty input makes no call at all.
    void feed(TestDownload& d, const std::vector<uint8_t>& bytes) {
        for (size_t at = 0; at < bytes.size(); at += 1000)
            d.OnChunkReceived(reinterpret_cast<const char*>(bytes.data()) + at,
                              int(std::min<size_t>(1000, bytes.size() - at)));
    }
    // A missing file reads as an empty string, so comparing with "old" also shows that the file is
    // still there.
    std::string target() {
        std::ifstream in(dir.file("target.qop"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The downloads are unregistered while the sink is still installed; the base class removes it
    // afterwards.
    void TearDown() override {
        for (auto& d : downloads)
            d->Unregister();
        DownloadTest::TearDown();
    }
    qotest::TempDir dir;
    std::vector<PPtr<TestDownload>> downloads;
};

TEST_F(DownloadEndTest, AValidPackageReplacesTheTarget) {
    std::ofstream(dir.file("target.qop")) << "old";
    auto d = start(dir.file("part.tmp"));
    const std::vector<uint8_t> bytes = package();
    d->now += 4;
    feed(*d, bytes);
    d->OnDownloadCompleted();
    EXPECT_EQ(d->GetResult(), 1);
    EXPECT_EQ(target(), std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("part.tmp")));
    EXPECT_EQ(d->ready, (std::vector<std::string>{dir.file("target.qop")}));
    ASSERT_EQ(events.rows.size(), 2u);
    EXPECT_EQ(events.rows[0],
              (std::vector<std::string>{"CM_DownloadStart", "https://a", "{ \"https://a\": 0 }", "77"}));
    // The finish row holds the name, the reason, the seconds, the server state and the event
    // value. An empty reason stands for success.
    EXPECT_EQ(events.rows[1][0], "CM_DownloadFinished");
    EXPECT_EQ(events.rows[1][1], "");
    EXPECT_EQ(events.rows[1][4], "77");
}

// A package that fails validation starts the same mirror again, so after attempt 1 there are two
// starts and after attempt 4 there are five. The fifth failure starts nothing more and ends the
// download with result 4. Each attempt reports its own finish event, and the old target stays
// untouched throughout.
TEST_F(DownloadEndTest, AnInvalidPackageIsFetchedAgainAndTheFifthFailureEndsIt) {
    std::ofstream(dir.file("target.qop")) << "old";
    auto d = start(dir.file("part.tmp"));
    std::vector<uint8_t> bad = package();
    bad[30] ^= 0xff;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        feed(*d, bad);
        d->OnDownloadCompleted();
        EXPECT_EQ(events.rows.back()[1], "Validation failed");
        EXPECT_EQ(int(d->started.size()), attempt < 5 ? attempt + 1 : 5);
    }
    EXPECT_EQ(d->GetResult(), 4);
    EXPECT_EQ(d->GetErrorCode(), -1);
    EXPECT_EQ(target(), "old");
}

TEST_F(DownloadEndTest, TransferAndFileErrorsEndItAndKeepTheTarget) {
    struct Case {
        const char* name;
        std::function<void(DownloadEndTest&, PPtr<TestDownload>&)> run;
        const char* result;
    } cases[] = {
        {"transfer error", [](DownloadEndTest&, PPtr<TestDownload>& d) { d->OnDownloadError(); },
         "Http error"},
        {"30 s without bytes",
         [](DownloadEndTest&, PPtr<TestDownload>& d) {
             // The idle time adds up over the calls: 29 seconds leave the download running and one
             // more reaches the limit of 30.
             d->OnWork(29);
             EXPECT_EQ(d->GetResult(), 0);
             d->OnWork(1);
         },
         "Http error"},
        {"no temporary file",
         [](DownloadEndTest& t, PPtr<TestDownload>& d) {
             d->setPaths(t.dir.file("no/such/folder/part.tmp"), t.dir.file("target.qop"));
             // Started again because start() has already begun with the usual paths; the new
             // temporary path lies in a folder that doesn't exist, so it can't be created.
             d->StartDownloadInternal("https://a");
             t.feed(*d, package());
             d->OnDownloadCompleted();
         },
         "File error"},
        {"target cannot be replaced",
         [](DownloadEndTest& t, PPtr<TestDownload>& d) {
             d->setPaths(t.dir.file("part.tmp"), t.dir.file("busy"));
             // The target is a folder with something in it, which a file can't replace. The
             // package itself is valid, so the error arises only in the last step.
             std::filesystem::create_directories(t.dir.file("busy/inside"));
             d->StartDownloadInternal("https://a");
             t.feed(*d, package());
             d->OnDownloadCompleted();
         },
         "File error"},
    };
    std::ofstream(dir.file("target.qop")) << "old";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sink is shared by the cases, so old rows are dropped and the checks below see this
        // case alone.
        events.rows.clear();
        auto d = start(dir.file("part.tmp"));
        c.run(*this, d);
        EXPECT_EQ(d->GetResult(), 4);
        EXPECT_EQ(d->GetErrorCode(), -1);
        ASSERT_FALSE(events.rows.empty());
        EXPECT_EQ(events.rows.back()[0], "CM_DownloadFinished");
        EXPECT_EQ(events.rows.back()[1], c.result);
        EXPECT_EQ(target(), "old");
        // Nothing after the end reaches the download.
        d->OnDownloadCompleted();
        EXPECT_EQ(d->GetResult(), 4);
    }
}

} // namespace downloadtest
