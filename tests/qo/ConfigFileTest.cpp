/*
 * Checks how a Config is loaded through a file system: from a plain file, from a package entry,
 * and when getting the size, opening or reading fails. The fixture writes files into a temporary
 * directory and opens them through its own FileSystem_General, while BrokenFileSystem plays out
 * failures that real files do not easily give. Message texts are compared exactly, and the calls
 * counted by the error handler tell loadFromFile, which reaches it on such failures, from
 * eloadFromFile, which does not.
 */
#include "Qo/Config.h"
#include "Qo/FileSystem.h"
#include "Qo/Qop.h"

#include "support/TestSupport.h"
#include "writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Null becomes an empty string, and the length is passed along so that the text needs no
// terminator.
std::string str(const Qo::PureString& s) {
    return s.isNull() ? std::string() : std::string(s.getText(), size_t(s.getLength()));
}

class CountingErrorHandler : public Qo::InputStreamErrorHandler {
public:
    int calls = 0;
    void onError() override { ++calls; }
};

// Makes three top-level entries, title, balls and table; tilt is nested inside table.
const char* const gameCfg = "title = \"Pinball\"\nballs = 3\ntable.tilt = on\n";

class ConfigFileTest : public testing::Test {
protected:
    qotest::TempDir dir;
    Qo::FileSystem_General fs;
    CountingErrorHandler handler;
    Qo::TextFileMessages messages;
    Qo::Config config;

    void SetUp() override {
        fs.setNMaxOpenedFiles(8);
        fs.errorHandler = &handler;
        // The manager is global and outlives the fixture, so it is sized only while it is still
        // empty.
        if (Qo::qopManager.nodes.count == 0)
            Qo::qopManager.setSize(16);
    }
    // Runs before the members are destroyed, so the handler that fs points to still exists here.
    void TearDown() override { fs.destroy(); }

    std::string writeFile(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        FILE* f = fopen(path.c_str(), "wb");
        // ASSERT_NE cannot be used in a function that returns a value, so the pointer is tested
        // again before use.
        EXPECT_NE(f, nullptr);
        if (f) {
            fwrite(text.data(), 1, text.size(), f);
            fclose(f);
        }
        return path;
    }
    std::string tree() const {
        // An absent table.tilt gives a null pointer and prints as "-", the same as a value that
        // reads as false.
        const Qo::ConfigValue* tilt = config.findConfigValue("table.tilt");
        return str(config["title"].getString()) + "/" + str(config["balls"].getString()) + "/" +
               (tilt && bool(*tilt) ? "tilt" : "-");
    }
};

TEST_F(ConfigFileTest, LoadsAPlainFile) {
    const std::string path = writeFile("game.cfg", gameCfg);
    EXPECT_TRUE(config.loadFromFile(Qo::ConstString(path.c_str()), messages, &fs));
    EXPECT_EQ(tree(), "Pinball/3/tilt");
    EXPECT_EQ(str(messages.text), "");
    EXPECT_EQ(str(messages.fileName), path);
}

TEST_F(ConfigFileTest, LoadsACompressedPackageEntryThroughTheGlobalFileSystem) {
    std::string text(gameCfg);
    for (int i = 0; i < 200; ++i)
        text += "filler" + std::to_string(i) + " = \"some repeated filler text\"\n";
    qotest::PackageWriter package;
    package.addCompressed("cfg/game.cfg", qotest::Bytes(text.begin(), text.end()), 2);
    ASSERT_TRUE(package.write(dir.file("data.qop")));
    // The part before the bar names the package on disk, the part after it the entry inside.
    const std::string name = dir.file("data.qop") + "|cfg/game.cfg";

    Qo::FileSystem* previous = Qo::fileSystem;
    Qo::fileSystem = &fs;
    const bool loaded = config.loadFromFile(Qo::ConstString(name.c_str()), messages);
    Qo::Config again;
    const bool eloaded = again.eloadFromFile(Qo::ConstString(name.c_str()), messages);
    // The pointer is put back before the checks, since fs dies with this test and must not stay
    // reachable through the global.
    Qo::fileSystem = previous;

    EXPECT_TRUE(loaded);
    EXPECT_TRUE(eloaded);
    EXPECT_EQ(tree(), "Pinball/3/tilt");
    // 200 filler entries plus title, balls and table make 203; table counts once, whatever it
    // contains.
    EXPECT_EQ(config.getCount(), 203);
    EXPECT_TRUE(config == again);
    EXPECT_EQ(str(messages.text), "");
}

TEST_F(ConfigFileTest, DiagnosticsOfTheTextCarryTheFileName) {
    const std::string path = writeFile("bad.cfg", "a = 1\n}\n");
    EXPECT_FALSE(config.eloadFromFile(Qo::ConstString(path.c_str()), messages, &fs));
    EXPECT_EQ(str(messages.text), path + ":2: syntax error\n");
}

// A failure before parsing has no line number in its report, and a package entry is named in full,
// bar included. Both kinds of load leave the same text, but only loadFromFile reaches the handler.
TEST_F(ConfigFileTest, AMissingFileFailsWithAReport) {
    const std::string path = dir.file("missing.cfg");
    config["kept"].setString("x");
    EXPECT_FALSE(config.eloadFromFile(Qo::ConstString(path.c_str()), messages, &fs));
    EXPECT_EQ(str(messages.text), path + ": cannot get size of file\n");
    EXPECT_EQ(handler.calls, 0);
    EXPECT_EQ(config.getCount(), 1); // nothing was parsed, nothing was emptied

    Qo::TextFileMessages mustMessages;
    EXPECT_FALSE(config.loadFromFile(Qo::ConstString(path.c_str()), mustMessages, &fs));
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(str(mustMessages.text), path + ": cannot get size of file\n");

    const std::string entry = dir.file("none.qop") + "|a.cfg";
    Qo::TextFileMessages entryMessages;
    EXPECT_FALSE(config.eloadFromFile(Qo::ConstString(entry.c_str()), entryMessages, &fs));
    EXPECT_EQ(str(entryMessages.text), entry + ": cannot get size of file\n");
}

// A file system that knows a size but cannot deliver the file.
class BrokenFileSystem : public Qo::FileSystem {
public:
    bool openFails = false;
    std::string data = "a = 1\n";
    // The data is six bytes long, so the default size promises 94 that never arrive.
    long long claimedSize = 100;
    // Keeps the stream alive after eopen has handed out a bare pointer. Closing only counts, and
    // the next successful eopen replaces the stream.
    std::unique_ptr<Qo::MemoryInputStream> stream;
    int closes = 0;

    void setNMaxOpenedFiles(int) override {}
    int getFileList(Qo::PureString, Qo::DynamicArray<Qo::String>&, int) override { return 2; }
    void getInformation(Qo::PureString, Qo::FileSystemEntryInformation& information) override {
        information.kind = 1;
        information.size = claimedSize;
    }
    bool exists(Qo::PureString) override { return true; }
    int eexists(Qo::PureString) override { return 0; }
    Qo::InputStream* open(Qo::PureString name) override {
        Qo::InputStream* s = eopen(name);
        if (!s)
            errorHandler->onError();
        return s;
    }
    Qo::InputStream* eopen(Qo::PureString) override {
        if (openFails)
            return nullptr;
        stream = std::make_unique<Qo::MemoryInputStream>(data.data(), int(data.size()));
        stream->errorHandler = errorHandler;
        return stream.get();
    }
    void close(Qo::InputStream&) override { ++closes; }
    void destroy() override {}
    void closeCached() override {}
};

TEST(ConfigFileReports, CannotOpenAndCannotReadAreReported) {
    for (bool mustSucceed : {false, true}) {
        BrokenFileSystem broken;
        CountingErrorHandler handler;
        broken.errorHandler = &handler;
        Qo::Config config;
        Qo::TextFileMessages messages;
        broken.openFails = true;
        EXPECT_FALSE(mustSucceed ? config.loadFromFile("x.cfg", messages, &broken)
                                 : config.eloadFromFile("x.cfg", messages, &broken));
        EXPECT_EQ(str(messages.text), "x.cfg: cannot open file\n");

        messages.destroy();
        broken.openFails = false; // six bytes where a hundred were promised
        EXPECT_FALSE(mustSucceed ? config.loadFromFile("x.cfg", messages, &broken)
                                 : config.eloadFromFile("x.cfg", messages, &broken));
        EXPECT_EQ(str(messages.text), "x.cfg: cannot read file\n");
        // The failed open gave nothing to close, while the short read must still close its stream.
        // The six bytes alone would parse, so the empty config shows that a partial read is not
        // accepted.
        EXPECT_EQ(broken.closes, 1);
        EXPECT_EQ(config.getCount(), 0);
        EXPECT_EQ(handler.calls, mustSucceed ? 2 : 0);

        messages.destroy();
        // With the promised size equal to the data the same file system loads, so the failure
        // before came from the size alone.
        broken.claimedSize = 6;
        EXPECT_TRUE(config.eloadFromFile("x.cfg", messages, &broken));
        EXPECT_EQ(str(config["a"].getString()), "1");
    }
}

} // namespace
