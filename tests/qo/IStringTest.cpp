/*
 * Checks that equal texts share one reference-counted node in a repository, that nodes go away
 * with their last reference, and that null and empty stay different. Tests watch text pointers,
 * countOf and the number of stored strings while strings are copied, moved, cleared and read from
 * streams. Scopes matter: strings must be destroyed before a final count is compared. Later tests
 * use a private IStringRepository to look at its table, dropping and shutdown directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Qo/IString.h"
#include "Qo/InputStream.h"
#include "support/FakeInputStream.h"

namespace {

// Counts the distinct texts in the shared repository. Others may already be held elsewhere, so
// tests compare with a value taken first and not with zero.
int interned() {
    return Qo::istringRepository.getStringCount();
}

TEST(IString, SameTextSharesOneCountedNode) {
    int before = interned();
    {
        Qo::IString a(Qo::PureString("material"));
        Qo::IString b;
        b = Qo::PureString("material");
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(Qo::IStringRepository::countOf(a.text), 2);
        EXPECT_EQ(interned(), before + 1);
        // Gives up one of the two references. The node stays until b goes at the end of the scope,
        // which is why the block closes before the last check.
        a.clear();
        EXPECT_EQ(Qo::IStringRepository::countOf(b.text), 1);
        EXPECT_EQ(interned(), before + 1);
    }
    EXPECT_EQ(interned(), before);
}

TEST(IString, TextsDifferingOnlyInLengthAreDifferentStrings) {
    Qo::IString whole, prefix, empty;
    // All three calls get the same characters, so only the length tells them apart; the text is
    // not read up to its terminator. A length of 0 gives an empty string, which is not a null one.
    whole.set("abc", 3);
    prefix.set("abc", 2);
    empty.set("abc", 0);
    EXPECT_NE(whole.text, prefix.text);
    EXPECT_NE(prefix.text, empty.text);
    EXPECT_EQ(whole.getLength(), 3);
    EXPECT_EQ(prefix.getLength(), 2);
    EXPECT_TRUE(prefix == "ab");
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.getLength(), 0);
}

TEST(IString, NullStringsAndComparisons) {
    Qo::IString s;
    EXPECT_TRUE(s.isNull());
    EXPECT_TRUE(s == Qo::PureString());
    EXPECT_FALSE(s == Qo::PureString("", 0));

    s = Qo::PureString("x");
    EXPECT_TRUE(s == "x");
    EXPECT_FALSE(s == Qo::PureString());
    EXPECT_FALSE(s == "xy");

    int before = interned();
    s.set(nullptr, 5); // a null pointer makes it null and drops the old text
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(interned(), before - 1);
    s = Qo::PureString("y");
    s = Qo::PureString();
    EXPECT_TRUE(s.isNull());
    Qo::PureString view = s;
    EXPECT_TRUE(view.isNull());
}

TEST(IString, CopiesAndAssignmentsCountReferences) {
    int before = interned();
    {
        Qo::IString a(Qo::PureString("pass"));
        Qo::IString b(a);
        Qo::IString c;
        c = b;
        EXPECT_EQ(Qo::IStringRepository::countOf(a.text), 3);
        Qo::IString& alias = c;
        c = alias; // self-assignment keeps the text alive
        EXPECT_EQ(Qo::IStringRepository::countOf(a.text), 3);
        // The move hands over c's reference without adding one, so the count stays 3 for a, b and
        // d. Giving b another text then leaves a and d.
        Qo::IString d(std::move(c));
        EXPECT_TRUE(c.isNull());
        EXPECT_EQ(Qo::IStringRepository::countOf(a.text), 3);
        b = Qo::PureString("technique");
        EXPECT_EQ(Qo::IStringRepository::countOf(a.text), 2);
        EXPECT_TRUE(a == d);
        EXPECT_TRUE(a != b);
    }
    EXPECT_EQ(interned(), before);
}

TEST(IString, PrintsItsTextAndNothingWhenNull) {
    Qo::IString name(Qo::PureString("shader"));
    Qo::IString none;
    Qo::String out;
    out.format("[%n|%n]", name, none);
    EXPECT_TRUE(out == "[shader|]");
}

// ---- stream readers -------------------------------------------------------------------------

std::vector<uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<uint8_t> v;
    for (int x : values)
        v.push_back(uint8_t(x));
    return v;
}

TEST(IStringReaders, OneByteLengthWith255AsNullOrAsAFullLength) {
    // A byte of 255 followed by 255 letters, read in two ways: fread_1ln takes the 255 as null and
    // uses up one byte, fread_1l takes it as a length and uses 1 + 255 = 256.
    std::vector<uint8_t> data = {255};
    for (int i = 0; i < 255; ++i)
        data.push_back(uint8_t('a' + i % 26));
    {
        Qo::MemoryInputStream stream(data.data(), int(data.size()));
        Qo::IString s(Qo::PureString("old"));
        stream.fread_1ln(s);
        EXPECT_TRUE(s.isNull());
        EXPECT_EQ(stream.position(), 1); // no text bytes follow
    }
    {
        Qo::MemoryInputStream stream(data.data(), int(data.size()));
        Qo::IString s;
        stream.fread_1l(s);
        EXPECT_EQ(s.getLength(), 255);
        EXPECT_EQ(std::memcmp(s.getText(), data.data() + 1, 255), 0);
        EXPECT_EQ(stream.position(), 256);
        EXPECT_FALSE(stream.hasFailed());
    }
    std::vector<uint8_t> named = bytesOf({3, 'a', 'b', 'c', 2, 'a', 'b'});
    Qo::MemoryInputStream stream(named.data(), int(named.size()));
    Qo::IString first, second;
    stream.fread_1ln(first);
    stream.fread_1l(second);
    EXPECT_TRUE(first == "abc");
    EXPECT_TRUE(second == "ab");
}

TEST(IStringReaders, FourByteLengthNullShortAndLong) {
    // Four 0xFF bytes are -1 as a signed length, the mark for null. The 'z' must stay unread.
    std::vector<uint8_t> nullText = bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 'z'});
    Qo::MemoryInputStream stream(nullText.data(), int(nullText.size()));
    Qo::IString s(Qo::PureString("old"));
    stream.fread_4ln(s);
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(stream.position(), 4);

    // Longer than the local buffer.
    std::string longText(3000, 'q');
    // Low byte first, this is 0x0BB8 = 3000, the size of longText.
    std::vector<uint8_t> data = bytesOf({0xB8, 0x0B, 0, 0});
    data.insert(data.end(), longText.begin(), longText.end());
    Qo::MemoryInputStream longStream(data.data(), int(data.size()));
    longStream.fread_4ln(s);
    EXPECT_TRUE(s == Qo::PureString(longText.c_str()));
    EXPECT_FALSE(longStream.hasFailed());
}

TEST(IStringReaders, BadLengthsFailTheStreamAndLeaveTheStringNull) {
    // The length 0x40000000 claims over a billion bytes where one is present. 0xFFFFFFFE is -2,
    // negative but not the null mark, so it is an error. The bytes 1, 0 are only half of a length.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int reader; // 0: 1l, 1: 1ln, 2: 4ln
    } cases[] = {
        {"1l text cut short", bytesOf({5, 'a', 'b'}), 0},
        {"1ln text cut short", bytesOf({5, 'a'}), 1},
        {"1l no length", {}, 0},
        {"4ln length beyond the data", bytesOf({0x00, 0x00, 0x00, 0x40, 'a'}), 2},
        {"4ln negative length", bytesOf({0xFE, 0xFF, 0xFF, 0xFF}), 2},
        {"4ln length cut short", bytesOf({1, 0}), 2},
    };
    for (const Case& c : cases) {
        qotest::FakeInputStream stream(c.bytes, 16);
        qotest::CountingErrorHandler handler;
        stream.errorHandler = &handler;
        Qo::IString s(Qo::PureString("old"));
        if (c.reader == 0)
            stream.fread_1l(s);
        else if (c.reader == 1)
            stream.fread_1ln(s);
        else
            stream.fread_4ln(s);
        EXPECT_TRUE(s.isNull()) << c.what;
        EXPECT_TRUE(stream.hasFailed()) << c.what;
        // One report per string: a failed length must not be followed by a second failed read for
        // the text.
        EXPECT_EQ(handler.count, 1) << c.what;
    }
}

// ---- threads --------------------------------------------------------------------------------

TEST(IStringThreads, InterningAndDroppingFromTwoThreadsLeavesNothingBehind) {
    int before = interned();
    std::vector<std::string> texts;
    for (int i = 0; i < 50; ++i)
        texts.push_back("name" + std::to_string(i));
    // Both threads intern the same 50 texts and drop them at the end of each round, so one may
    // release a last reference just as the other asks for that text.
    auto work = [&texts] {
        for (int round = 0; round < 200; ++round) {
            std::vector<Qo::IString> held;
            for (const std::string& t : texts)
                held.emplace_back(Qo::PureString(t.c_str()));
            for (size_t i = 0; i < held.size(); i += 2) {
                // Holds the old text while held[i] is overwritten, then lets it go at the end of
                // the step. With 50 entries, i + 1 stays in range.
                Qo::IString copy = held[i];
                held[i] = held[i + 1];
            }
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(interned(), before);
}

} // namespace

#include "Qo/TypeRegistry.h"

namespace {

TEST(IStringRepository, ShutdownIsInTheExitTableAtPriority10000) {
    // Entries are matched by the repository's address; a final count of 1 rules out a missing
    // registration as well as a double one.
    int found = 0;
    for (int i = 0; i < Qo::getExitTableCount(); ++i) {
        const Qo::StartExitEntry& e = Qo::getExitTable()[i];
        if (e.argument == &Qo::istringRepository) {
            EXPECT_EQ(e.priority, 10000);
            EXPECT_EQ(e.function, &Qo::wrapper_shutdown<Qo::IStringRepository>);
            ++found;
        }
    }
    EXPECT_EQ(found, 1);
}

TEST(IStringRepository, ShutdownFreesEveryNodeWhateverTheReferences) {
    Qo::IStringRepository repository;
    EXPECT_EQ(repository.buckets, nullptr); // the table comes with the first add
    const char* a = repository.add("alpha", 5);
    repository.add("alpha", 5);
    repository.add("beta", 4);
    EXPECT_EQ(repository.bucketCount, 8192);
    EXPECT_EQ(repository.getStringCount(), 2);
    EXPECT_EQ(Qo::IStringRepository::countOf(a), 2);
    // Three references are outstanding, two on "alpha" and one on "beta", and none is dropped
    // first. Afterwards a points to freed memory and must not be used.
    repository.shutdown(); // the leak checker sees anything left behind
    EXPECT_EQ(repository.getStringCount(), 0);
    EXPECT_EQ(repository.buckets, nullptr);
}

TEST(IStringRepository, DropRemovesTheNodeFromItsChain) {
    Qo::IStringRepository repository;
    const char* a = repository.add("x", 1);
    const char* b = repository.add("y", 1);
    repository.drop(a);
    EXPECT_EQ(repository.getStringCount(), 1);
    const char* again = repository.add("y", 1);
    EXPECT_EQ(again, b);
    // "y" was added twice, so the first drop only lowers its count and the second removes the
    // node.
    repository.drop(b);
    repository.drop(b);
    EXPECT_EQ(repository.getStringCount(), 0);
}

} // namespace

#include "Qo/Array.h"

namespace {

TEST(IString, MovesWithinEngineArraysKeepTheCounts) {
    int before = interned();
    {
        Qo::DynamicArray<Qo::IString> names;
        for (int i = 0; i < 100; ++i) {
            Qo::IString s;
            // 100 strings but ten texts, n0 to n9, with ten references each. s is destroyed in
            // each round, and moving elements as the array grows must neither add nor lose a
            // reference.
            std::string text = std::string("n").append(std::to_string(i % 10));
            s.set(text.c_str(), int(text.size()));
            names.add(s);
        }
        EXPECT_EQ(interned(), before + 10);
        EXPECT_EQ(Qo::IStringRepository::countOf(names[0].text), 10);
    }
    EXPECT_EQ(interned(), before);
}

} // namespace
