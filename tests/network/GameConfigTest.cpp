// The game-configuration service over a real HTTPS server on the loopback address: cache
// files per user, the default package, the announced download checked against its hash, and
// what a failed download leaves behind.

#include "ConnectionFixture.h"

#include "PlatformLib/GameServerConfig.h"
#include "PlatformLib/HTTP.h"
#include "PlatformLib/SaveFileJob.h"
#include "netserver/HttpsServer.h"

#include <filesystem>
#include <fstream>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gameconfigtest {

using namespace PlatformLib;
using connectiontest::str;
using qotest::HttpAnswer;
using qotest::HttpsServer;

// Each digest byte becomes two digits with a leading zero, so 0x0A gives "0a", or "0A" with upper
// set. The array of three leaves room for the terminating zero.
std::string md5Hex(const std::string& bytes, bool upper = false) {
    unsigned char digest[16];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned i = 0; i < n; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, upper ? "%02X" : "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

RCOReference<DataBuffer> bufferOf(const std::string& bytes) {
    return DataBuffer::Copy(bytes.data(), int(bytes.size()));
}

// Keeps the announcements in order as pairs of source and bytes, so a test can compare the whole
// history at once and notice an extra or repeated one.
struct Announcements {
    void On(eGSConfigSource source, ReadBuffer buffer) {
        std::string bytes(size_t(buffer.GetRemaining()), '\0');
        // An empty package is still recorded, just without a read.
        if (!bytes.empty())
            buffer.Read(int(bytes.size()), bytes.data());
        seen.emplace_back(int(source), bytes);
    }
    std::vector<std::pair<int, std::string>> seen;
};

const std::string defaultPackage = "default package bytes";

// Runs the service in a temporary working folder, with the clock, the client's processes and the
// server all moved by hand through step(). Time passes for the service only as far as a test
// advances it.
class GameConfigTest : public connectiontest::ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        // With a null buffer getcwd allocates the result itself, so it has to be freed here after
        // the copy.
        char* cwd = ::getcwd(nullptr, 0);
        previousFolder = cwd;
        std::free(cwd);
        ASSERT_EQ(::chdir(gameData.path().c_str()), 0);
        config = GameServer::Get()->GetConfig();
        // Registered before the test's first step, so the announcement of the package loaded at
        // the start is recorded too.
        config->m_configSourceEvent.RegisterEventHandler(
            Qo::Delegate<void(eGSConfigSource, ReadBuffer)>::create<Announcements, &Announcements::On>(
                announced));
        HttpsServer::Options options;
        // The server shares the test clock, so its notion of time advances with step() as well.
        options.clock = &channeltest::clockSeconds;
        https = std::make_unique<HttpsServer>(options);
    }
    void TearDown() override {
        // Order matters: requests are ended while their server still exists, the configuration is
        // released before the base fixture is taken down, and the working folder is restored
        // before the temporary one is destroyed with the members.
        IphoneHTTP::AbortAll();
        config = nullptr;
        ConnectionTest::TearDown();
        https.reset();
        EXPECT_EQ(::chdir(previousFolder.c_str()), 0);
    }

    void writeDefault() { qotest::writeTreeFile(gameData, "DefaultGameConfig.qop", defaultPackage); }
    static std::string cachePath(const std::string& name) {
        return str(System::Get()->GetExternalCacheFilePath(Qo::PureString(name.c_str())));
    }
    static void writeCache(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(cachePath(name)).parent_path());
        // Saved at the hash level, the same level readCache() loads with; a plain write would not
        // produce the same kind of file.
        SaveFileJob::SaveData(Qo::PureString(cachePath(name).c_str()), bufferOf(bytes), SecurityHash,
                              nullptr);
    }
    // The file's content at the hash level, or "<none>".
    static std::string readCache(const std::string& name) {
        RCOReference<DataBuffer> data =
            LoadFileJob::LoadData(Qo::PureString(cachePath(name).c_str()), SecurityHash, false, nullptr);
        // The marker stands for a load that gave no buffer, which keeps it apart from a file with
        // empty content.
        return data.Get() ? std::string(data->GetData(), size_t(data->GetLength())) : "<none>";
    }

    // Only the user id differs between calls; key and player name stay the same.
    void signIn(uint64_t userId) {
        GameServerConnectionParams p;
        p.m_UserID = userId;
        p.m_UserKey = Qo::String("key");
        p.m_AuthID = Qo::String("player");
        connection->Connect(p);
    }
    // Only changes the stored parameter. The service notices it when it next reads the value, so a
    // test has to step on afterwards.
    void announce(const std::string& url) { sink.parameters["Game_config_url"] = url; }
    std::string url(const std::string& hash) {
        return "https://" + https->Address() + "/cfg/config_" + hash + ".qop";
    }

    // Moves the clock first, then lets the client work, then the server. With dt = 0 both still
    // make progress while the test clock stands still.
    void step(double dt) {
        channeltest::advance(dt);
        gProcessManager.Update();
        https->Pump();
    }
    // Checks the condition before each step, so one that already holds costs no step. The limit of
    // 20 seconds is real time, because with the default dt of 0 the test clock would never reach
    // it.
    bool until(const std::function<bool()>& condition, double dt = 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "condition not met";
                return false;
            }
            step(dt);
        }
        return true;
    }
    // Steps without waiting for anything, which is how tests show that something does not happen.
    // run(3) makes 12 steps of 0.25 seconds.
    void run(double seconds, double dt = 0.25) {
        for (double t = 0; t < seconds; t += dt)
            step(dt);
    }
    // The service is also back at this step after a failed download, so it means that no load is
    // under way, not that a package was found.
    bool loaded() { return config->GetStep() == 2; }

    qotest::TempDir gameData;
    std::string previousFolder;
    RCOReference<GameServerConfig> config;
    Announcements announced;
    std::unique_ptr<HttpsServer> https;
};

using Seen = std::vector<std::pair<int, std::string>>;

TEST_F(GameConfigTest, WithoutACacheTheDefaultPackageIsAnnounced) {
    writeDefault();
    ASSERT_TRUE(until([&] { return loaded(); }));
    EXPECT_EQ(announced.seen, (Seen{{GSConfigSource_Default, defaultPackage}}));
    EXPECT_EQ(config->GetSource(), GSConfigSource_Default);
    // The default package is also written to the cache of the last package used.
    EXPECT_EQ(readCache("GameConfigCache_Last.dat"), defaultPackage);
}

TEST_F(GameConfigTest, WithoutCacheOrDefaultNothingIsAnnounced) {
    ASSERT_TRUE(until([&] { return loaded(); }));
    // The service gets as far as loaded() even with nothing to load; the extra seconds would
    // reveal a late announcement.
    run(3);
    EXPECT_TRUE(announced.seen.empty());
    EXPECT_EQ(config->GetSource(), GSConfigSource_None);
    EXPECT_EQ(config->GetPackageHash().getLength(), 0);
}

TEST_F(GameConfigTest, AHashInCapitalsIsTheSamePackage) {
    writeDefault();
    announce(url(md5Hex(defaultPackage, true)));
    ASSERT_TRUE(until([&] { return loaded(); }));
    // Long enough for several reads of the value. The announced hash equals that of the current
    // package apart from case, so no connection may be opened.
    run(5);
    EXPECT_EQ(https->Connections(), 0);
    EXPECT_EQ(announced.seen, (Seen{{GSConfigSource_Default, defaultPackage}}));
}

TEST_F(GameConfigTest, EachUserHasItsOwnCacheAndSwitchingBackLoadsItFirst) {
    writeCache("GameConfigCache_0.dat", "for nobody");
    writeCache("GameConfigCache_1.dat", "for one");
    writeCache("GameConfigCache_2.dat", "for two");
    ASSERT_TRUE(until([&] { return loaded(); }));
    // User 1 signs in twice: the second time its own file must be loaded again, although user 2's
    // package was current in between. The file for 0 is loaded before anyone has signed in.
    for (uint64_t user : {1, 2, 1}) {
        signIn(user);
        run(3);
    }
    EXPECT_EQ(announced.seen, (Seen{{GSConfigSource_Cache, "for nobody"},
                                    {GSConfigSource_Cache, "for one"},
                                    {GSConfigSource_Cache, "for two"},
                                    {GSConfigSource_Cache, "for one"}}));
    // The cache of the last package follows each switch, so it ends with user 1's bytes.
    EXPECT_EQ(readCache("GameConfigCache_Last.dat"), "for one");
    EXPECT_EQ(https->Connections(), 0);
}

TEST_F(GameConfigTest, AnEmptyValueIsReadAgainEverySecondAndFetchesNothing) {
    writeDefault();
    ASSERT_TRUE(until([&] { return loaded(); }));
    const int before = sink.parameterReads;
    // Adding 0.1 repeatedly falls just short of 10 after 100 steps, so a 101st is made. The bounds
    // of 9 and 11 reads leave room for this and for where in its second the service starts.
    run(10, 0.1);
    EXPECT_GE(sink.parameterReads - before, 9);
    EXPECT_LE(sink.parameterReads - before, 11);
    EXPECT_EQ(https->Connections(), 0);
}

TEST_F(GameConfigTest, ADownloadBecomesCurrentAndIsCachedForTheUser) {
    writeDefault();
    // These two names carry no user and must be gone once the new package is cached.
    writeCache("GameConfigCache.dat", "old layout");
    std::ofstream(cachePath("GameConfigCache.qop")) << "old layout";
    const std::string fresh = "the server's package";
    https->Route("GET", "/cfg/config_" + md5Hex(fresh) + ".qop", std::vector<HttpAnswer>{[&] {
                     HttpAnswer a;
                     a.body = fresh;
                     return a;
                 }()});
    announce(url(md5Hex(fresh)));
    // The source is awaited first because loaded() may already hold for the default package. The
    // second wait lets the service finish its work on the downloaded one.
    ASSERT_TRUE(until([&] { return config->GetSource() == GSConfigSource_Server; }));
    ASSERT_TRUE(until([&] { return loaded(); }));
    EXPECT_EQ(announced.seen,
              (Seen{{GSConfigSource_Default, defaultPackage}, {GSConfigSource_Server, fresh}}));
    for (const char* name : {"GameConfigCache_0.dat", "GameConfigCache_Last.dat"}) {
        EXPECT_EQ(readCache(name), fresh) << name;
        struct stat info {};
        ASSERT_EQ(::stat(cachePath(name).c_str(), &info), 0);
        // The mask drops the file type bits; only the owner may read and write the cache.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
    for (const char* name : {"GameConfigCache.dat", "GameConfigCache.qop"})
        EXPECT_NE(::access(cachePath(name).c_str(), F_OK), 0) << name;
    run(5);
    // The value stays announced, but its hash now matches the current package, so later reads open
    // no second connection.
    EXPECT_EQ(https->Connections(), 1);
}

TEST_F(GameConfigTest, AFailedDownloadChangesNothingAndIsTriedAgainAfterAPause) {
    const std::string fresh = "the server's package";
    const std::string path = "/cfg/config_" + md5Hex(fresh) + ".qop";
    // A null change leaves the answer correct, so that case can fail only through its certificate.
    // The dt is the clock step while waiting for the failure: it is 1 for the server that never
    // answers, since only passing time can end that request, and 0 for the others, so a timeout
    // cannot stand in for the failure being tested.
    struct Case {
        const char* name;
        std::function<void(HttpAnswer&)> change;
        const qotest::CertificateFiles* certificate;
        double dt;
    } cases[] = {
        {"404", [](HttpAnswer& a) { a.status = 404; }, nullptr, 0},
        {"no answer", [](HttpAnswer& a) { a.hang = true; }, nullptr, 1},
        {"cut short", [](HttpAnswer& a) { a.closeAfterBodyBytes = 4; }, nullptr, 0},
        {"a certificate for another host", nullptr, &qotest::TestCertificates::get().wrongHost, 0},
        {"a body of another hash", [](HttpAnswer& a) { a.body = "something else"; }, nullptr, 0},
    };
    writeDefault();
    ASSERT_TRUE(until([&] { return loaded(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpsServer::Options options;
        options.clock = &channeltest::clockSeconds;
        options.certificate = c.certificate;
        // A new server for each case starts its connection count at zero, which the waits for 1
        // and 2 rely on.
        https = std::make_unique<HttpsServer>(options);
        HttpAnswer answer;
        answer.body = fresh;
        if (c.change)
            c.change(answer);
        https->Route("GET", path, std::vector<HttpAnswer>{answer});
        // The suffix makes each case a new value with its own set of tries. It adds no underscore
        // or dot, so the hash is still found in the address.
        announce(url(md5Hex(fresh)) + "?case=" + std::to_string(&c - cases));
        // The service may be in its pause: the clock moves until the request goes out.
        ASSERT_TRUE(until([&] { return https->Connections() == 1; }, 0.5));
        // Back at step 2, the failed attempt is over; the pause is measured from here.
        ASSERT_TRUE(until([&] { return config->GetStep() == 2; }, c.dt));
        const double failedAt = channeltest::clockSeconds();
        ASSERT_TRUE(until([&] { return https->Connections() == 2; }, 0.5));
        // The second connection must not come before the full pause has passed on the test clock.
        EXPECT_GE(channeltest::clockSeconds() - failedAt, GameServerConfig::RetryPauseSeconds);
        EXPECT_EQ(announced.seen, (Seen{{GSConfigSource_Default, defaultPackage}}));
        EXPECT_EQ(config->GetSource(), GSConfigSource_Default);
        // Nothing from a failed attempt may reach the user's cache, not even the bytes that did
        // arrive.
        EXPECT_EQ(readCache("GameConfigCache_0.dat"), "<none>");
    }
}

TEST_F(GameConfigTest, OneValueGetsFiveTriesAndAChangedValueFiveMore) {
    writeDefault();
    https->Route("GET", "/cfg/config_" + md5Hex("x") + ".qop", std::vector<HttpAnswer>{[] {
                     HttpAnswer a;
                     a.status = 500;
                     a.body = "down";
                     return a;
                 }()});
    announce(url(md5Hex("x")));
    ASSERT_TRUE(until([&] { return https->Connections() == 5; }, 0.5));
    // Two more minutes on the test clock, during which a sixth try would show up.
    run(120, 1);
    EXPECT_EQ(https->Connections(), 5);
    // The hash is unchanged and only the text after it differs, so tries are counted per announced
    // value, not per hash.
    announce(url(md5Hex("x")) + "?again");
    ASSERT_TRUE(until([&] { return https->Connections() == 6; }, 0.5));
}

TEST_F(GameConfigTest, AnAddressWithoutAHashIsNeverFetched) {
    announce("https://" + https->Address() + "/cfg/config");
    ASSERT_TRUE(until([&] { return loaded(); }));
    run(30, 1);
    EXPECT_EQ(https->Connections(), 0);
    int refusals = 0;
    // Counts matching log lines. The value is read many times in 30 seconds, but the refusal must
    // be logged once.
    for (const std::string& line : ChannelTest::log.take())
        refusals += line.find("announces no hash") != std::string::npos;
    EXPECT_EQ(refusals, 1);
}

// The rule works on the whole address, not on the file name. In "config_1_2.tar.gz" the last
// underscore precedes the 2 and the last dot precedes "gz", which gives "2.tar". With
// "h.x/config_ABC" the last dot comes before the underscore, so nothing is announced, while
// "config_.qop" announces an empty hash.
TEST(GameConfigHash, TheAnnouncedHashIsBetweenTheLastUnderscoreAndTheLastDot) {
    struct Case {
        const char* url;
        bool announces;
        const char* hash;
    } cases[] = {
        {"https://h/a_b/config_ABC.qop", true, "ABC"},
        {"https://h/config_1_2.tar.gz", true, "2.tar"},
        {"https://h/config_.qop", true, ""},
        {"https://h/config.qop", false, ""},
        {"https://h/configABC", false, ""},
        {"https://h.x/config_ABC", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Qo::PureString hash;
        EXPECT_EQ(GameServerConfig::AnnouncedHash(Qo::PureString(c.url), hash), c.announces);
        // The output is checked only when a hash was announced; otherwise just the false result
        // counts.
        if (c.announces) {
            EXPECT_EQ(str(hash), c.hash);
        }
    }
    // Letter case is ignored, but a hash that is only the beginning of the other does not match.
    EXPECT_TRUE(GameServerConfig::SameHash("abcdef0129", "ABCDEF0129"));
    EXPECT_FALSE(GameServerConfig::SameHash("abc", "abd"));
    EXPECT_FALSE(GameServerConfig::SameHash("abc", "abcd"));
}

} // namespace gameconfigtest
