// The keychain file: every item in one private file saved whole, items of the older per-item
// files moved in once, a damaged file kept aside, the bounded reader.

#include "PlatformLib/LinuxPlatform.h"

#include "support/Environment.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using namespace PlatformLib::Linux;

// Reads in binary, so the bytes compare exactly. A file that can't be opened gives an empty
// string, the same as an empty file.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The file's form, written by hand so that the reader is checked against the documented layout.
std::string item(const std::string& service, const std::string& account, const std::string& value) {
    // Names carry a one-byte length and the value a two-byte one, high byte first: a value of 300
    // bytes is written as 1, 44.
    std::string b;
    b += char(service.size());
    b += service;
    b += char(account.size());
    b += account;
    b += char(value.size() >> 8);
    b += char(value.size() & 0xff);
    b += value;
    return b;
}
// The count is the caller's claim and isn't checked against items, which lets the damaged cases
// state a false one.
std::string file(int count, const std::string& items) {
    return std::string("QOKEYCH1") + char(count >> 8) + char(count & 0xff) + items;
}

class KeychainTest : public ::testing::Test {
protected:
    // Sends the keychain into this test's temporary folder, so the user's own is left alone and
    // path() finds the file.
    void SetUp() override { env.set("XDG_DATA_HOME", data.path().c_str()); }

    std::string folder() const { return data.path() + "/pinball"; }
    std::string path() const { return folder() + "/keychain"; }
    // Nullopt-free: an empty text with found false when missing.
    std::string read(const char* service, const char* account, bool* found = nullptr) const {
        char value[kKeychainMaxValue];
        int length = 0;
        const bool ok = KeychainRead(service, account, value, int(sizeof(value)), length);
        if (found)
            *found = ok;
        // Built from the reported length, so the value needs no terminator and may hold zero
        // bytes.
        return ok ? std::string(value, size_t(length)) : std::string();
    }

    qotest::TempDir data;
    qotest::Environment env;
};

} // namespace

TEST_F(KeychainTest, ItemsShareOnePrivateFileAndAreReplacedAndErasedOneByOne) {
    ASSERT_TRUE(KeychainStore("svc.a", "user", "first", 5));
    ASSERT_TRUE(KeychainStore("svc.b", "user", "other", 5));
    // An empty value is a real item. The found flag below is what tells it from a missing one, as
    // both read as "".
    ASSERT_TRUE(KeychainStore("svc.a", "key", "", 0));
    ASSERT_TRUE(KeychainStore("svc.a", "user", "second", 6));
    EXPECT_EQ(read("svc.a", "user"), "second");
    EXPECT_EQ(read("svc.b", "user"), "other");
    bool found = false;
    EXPECT_EQ(read("svc.a", "key", &found), "");
    EXPECT_TRUE(found);
    // The replaced item keeps its first place although it was stored last, so a store overwrites
    // in position instead of appending.
    EXPECT_EQ(fileBytes(path()), file(3, item("svc.a", "user", "second") + item("svc.b", "user", "other") +
                                             item("svc.a", "key", "")));

    struct stat info;
    ASSERT_EQ(stat(path().c_str(), &info), 0);
    // The mask removes the file type bits, leaving the permissions: owner only, for the file and,
    // below, its folder.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    EXPECT_TRUE(KeychainErase("svc.a", "user"));
    // Erasing an item that is already gone counts as success.
    EXPECT_TRUE(KeychainErase("svc.a", "user"));
    read("svc.a", "user", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(read("svc.b", "user"), "other");

    // A value that does not fit the caller's buffer is not read; bad names are refused.
    char small[3];
    int length = 0;
    // "other" has five bytes and the buffer three: the read fails rather than returning a
    // shortened value.
    EXPECT_FALSE(KeychainRead("svc.b", "user", small, 3, length));
    EXPECT_FALSE(KeychainStore("a/b", "user", "x", 1));
    EXPECT_FALSE(KeychainStore("svc", "..", "x", 1));
    EXPECT_FALSE(
        KeychainStore("svc", "user", std::string(kKeychainMaxValue + 1, 'v').c_str(), kKeychainMaxValue + 1));
}

TEST_F(KeychainTest, ItemsOfTheOlderPerItemFilesMoveInOnceWithTheirValues) {
    // Nothing has been stored yet, so the folder must exist before the old files can be written
    // into it.
    ASSERT_EQ(mkdir(folder().c_str(), 0700), 0);
    const std::string deviceFile = folder() + "/keychain-org.x-user";
    // An older file is named after service and account joined by a dash. This account has a dash
    // of its own, so the name alone doesn't show where the service ends.
    const std::string playerFile = folder() + "/keychain-org.x-local-player";
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the read below.
    std::ofstream(deviceFile, std::ios::binary) << "0123ABCD-4567-89EF-0123-456789ABCDEF";
    std::ofstream(playerFile, std::ios::binary) << "G:1234";
    EXPECT_EQ(read("org.x", "user"), "0123ABCD-4567-89EF-0123-456789ABCDEF");
    EXPECT_FALSE(exists(deviceFile));
    // Only the item asked for has moved; the other old file waits for its own read.
    EXPECT_TRUE(exists(playerFile));
    EXPECT_EQ(read("org.x", "local-player"), "G:1234");
    EXPECT_FALSE(exists(playerFile));

    // Once in, the keychain's item holds: a stray old file no longer counts.
    std::ofstream(deviceFile, std::ios::binary) << "stale";
    EXPECT_EQ(read("org.x", "user"), "0123ABCD-4567-89EF-0123-456789ABCDEF");
    EXPECT_EQ(fileBytes(path()), file(2, item("org.x", "user", "0123ABCD-4567-89EF-0123-456789ABCDEF") +
                                             item("org.x", "local-player", "G:1234")));
}

TEST_F(KeychainTest, ADamagedFileIsKeptAsideItsItemsMissingAndANewOneStartsAfresh) {
    // A sound seven-byte item: one length byte and one letter for each name, two length bytes and
    // one letter for the value. Cases built on it thus fail through their framing, such as a count
    // of 2 over one item, or six bytes where seven are announced.
    const std::string good = item("s", "a", "v");
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"wrong magic", std::string("QOKEYCH2") + '\0' + '\1' + good},
        {"count past the items", file(2, good)},
        {"count above the limit", file(kKeychainMaxItems + 1, good)},
        {"bytes after the last item", file(1, good + "x")},
        {"value running past the end", file(1, good.substr(0, good.size() - 1))},
        {"value above the limit", file(1, item("s", "a", std::string(kKeychainMaxValue + 1, 'v')))},
        {"empty service", file(1, item("", "a", "v"))},
        {"name with a slash", file(1, item("s/t", "a", "v"))},
        {"the same item twice", file(2, good + good)},
        {"larger than any good file", file(1, good) + std::string(kKeychainMaxBytes, 'x')},
    };
    ASSERT_EQ(mkdir(folder().c_str(), 0700), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path(), std::ios::binary | std::ios::trunc) << c.bytes;
        // Starts true, so the check fails unless the read itself reports the item missing.
        bool found = true;
        read("s", "a", &found);
        EXPECT_FALSE(found);
        // The read moves the file aside with its bytes unchanged, even when it is empty, and
        // leaves no keychain until the next store.
        EXPECT_EQ(fileBytes(path() + ".damaged"), c.bytes);
        EXPECT_FALSE(exists(path()));
        ASSERT_TRUE(KeychainStore("s", "b", "new", 3));
        EXPECT_EQ(read("s", "b"), "new");
        // Removed so that the next round's copy can't be mistaken for this one. The new keychain
        // needs no removal, as the next case overwrites it.
        std::remove((path() + ".damaged").c_str());
    }
}

// The second value is exactly kKeychainMaxValue long, which shows that the limit itself is
// allowed; one byte more is refused below.
TEST_F(KeychainTest, TheFormRoundTripsAndTheEncoderRefusesWhatTheReaderWould) {
    const std::string bytes =
        file(2, item("svc", "user", "v1") + item("svc", "key", std::string(kKeychainMaxValue, 'k')));
    KeychainItem items[kKeychainMaxItems];
    ASSERT_EQ(ParseKeychain(bytes.data(), int(bytes.size()), items, kKeychainMaxItems), 2);
    std::vector<char> again(kKeychainMaxBytes);
    ASSERT_EQ(EncodeKeychain(items, 2, again.data(), int(again.size())), int(bytes.size()));
    EXPECT_EQ(std::string(again.data(), bytes.size()), bytes);
    // One byte short of the needed size gives -1, not a cut-off file.
    EXPECT_EQ(EncodeKeychain(items, 2, again.data(), int(bytes.size()) - 1), -1);

    // Each bad item is a valid one with a single field spoiled, so the refusal can only come from
    // that field.
    KeychainItem bad = items[0];
    bad.accountLength = 0;
    EXPECT_EQ(EncodeKeychain(&bad, 1, again.data(), int(again.size())), -1);
    bad = items[0];
    bad.valueLength = kKeychainMaxValue + 1;
    EXPECT_EQ(EncodeKeychain(&bad, 1, again.data(), int(again.size())), -1);
}

// Every store saves the whole file, so two overlapping ones could each write back a list without
// the other's item. Forty different accounts, ten from each of four threads, must all be there
// afterwards.
TEST_F(KeychainTest, StoresFromSeveralThreadsAllLand) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 10; ++i) {
                const std::string account = "a" + std::to_string(t) + "-" + std::to_string(i);
                // The result isn't checked here; the reads after the join show whether it landed.
                // With the account as its own value, a mix-up between items would show too.
                KeychainStore("svc", account.c_str(), account.c_str(), int(account.size()));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i) {
            const std::string account = "a" + std::to_string(t) + "-" + std::to_string(i);
            EXPECT_EQ(read("svc", account.c_str()), account);
        }
}
