/*
 * Checks player ids, length-limited player names and the scoreboard cache through their public
 * calls. Names are built from raw bytes with an explicit length, so that malformed and cut-off
 * UTF-8 reaches the constructors, and are read back by their count before they are compared. The
 * main scoreboard test takes one cache through filling, ranking, remaking and clearing; its steps
 * depend on that order, because later checks look for values that earlier steps left behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "PlatformLib/OnlineID.h"
#include "PlatformLib/ReferenceCountedObject.h"
#include "PlatformLib/ScoreboardCache.h"
#include "PlatformLib/UserNameString.h"

using namespace PlatformLib;

namespace {

// U+2026 takes three bytes here, so a cut name of at most 24 bytes has 21 left for its text.
const std::string kEllipsis = "\xE2\x80\xA6";

std::string NameBytes(const tVudavivUtf8UserNameString<24>& name) {
    return std::string(name.GetBytes(), size_t(name.GetCount()));
}

template <int N> std::u16string Chars(const tVudavivUserNameString<N>& name) {
    return std::u16string(reinterpret_cast<const char16_t*>(name.GetChars()), size_t(name.GetCount()));
}

// True when the bytes decode whole, character by character, to their end.
bool IsWholeUtf8(const std::string& bytes) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    // A negative result marks a malformed or truncated character; otherwise the call has moved p
    // past the character it read.
    while (p < end)
        if (Qo::Utf8Util::getAndAdvance(p, end) < 0)
            return false;
    return true;
}

// Has every glyph but 'x'.
struct FontWithoutX {
    bool HasGlyph(unsigned short c) const { return c != 'x'; }
};

} // namespace

TEST(OnlineId, TheThreeFormsCompareByTheNumberAlone) {
    const OnlineID none;
    EXPECT_EQ(none.id, -1);
    EXPECT_TRUE(none.text.isEmpty());
    EXPECT_FALSE(none.IsSet());

    const OnlineID number(int64_t(123456));
    EXPECT_EQ(number.id, 123456);
    EXPECT_TRUE(number.text.isEmpty());

    const OnlineID text(Qo::PureString("123456"));
    EXPECT_EQ(text.text, "123456");
    // The hash is an unsigned 32-bit value. Going straight to int64_t keeps a set top bit
    // positive, so the id of a text cannot come out as -1, the unset id.
    const uint32_t hash = Qo::PureString("123456").hashcode_fast();
    EXPECT_EQ(text.id, int64_t(hash)) << "widened without sign";
    EXPECT_GE(text.id, 0);

    // The same hash from a number is the same player; a different text is not.
    EXPECT_EQ(text, OnlineID(int64_t(hash)));
    EXPECT_NE(text, OnlineID(Qo::PureString("123457")));
    // The digits are hashed, not parsed, so the text "123456" does not get the id 123456.
    EXPECT_NE(text, number);
}

TEST(UserNameString, Utf8NamesAreCutAtCharactersAndEndInTheEllipsis) {
    // Twelve of these fill 24 bytes exactly, and one more byte forces a cut. Of the 21 bytes then
    // left for text, ten characters use 20; the eleventh would end at 22, so it is dropped whole
    // and the result is 23 bytes long.
    const std::string e2 = "\xC3\xA9"; // two bytes
    std::string twelveE;
    for (int i = 0; i < 12; ++i)
        twelveE += e2;
    // The replacement character counts with its own three bytes, not the four it stands for: 3 +
    // 18 + 3 fills the 24.
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"30 ASCII bytes", std::string(30, 'a'), std::string(21, 'a') + kEllipsis},
        {"24 bytes unchanged", std::string(24, 'b'), std::string(24, 'b')},
        {"25 bytes of two-byte characters", twelveE + "z", twelveE.substr(0, 20) + kEllipsis},
        {"two-byte characters and a dangling lead byte", twelveE + "\xC3", twelveE.substr(0, 20) + kEllipsis},
        {"malformed throughout keeps the ellipsis alone", std::string(25, '\xFF'), kEllipsis},
        {"a character above U+FFFF becomes the replacement", "\xF0\x9F\x8E\xB1" + std::string(24, 'c'),
         "\xEF\xBF\xBD" + std::string(18, 'c') + kEllipsis},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        const tVudavivUtf8UserNameString<24> name{Qo::PureString(c.in.data(), int(c.in.size()))};
        const std::string got = NameBytes(name);
        EXPECT_EQ(got, c.out) << c.what;
        EXPECT_LE(got.size(), 24u) << c.what;
        // Names that fit are left out, since the empty one has no last three bytes and size() - 3
        // would wrap round.
        if (c.in.size() > 24) {
            EXPECT_TRUE(IsWholeUtf8(got)) << c.what;
            EXPECT_EQ(got.substr(got.size() - 3), kEllipsis) << c.what;
        }
    }
    EXPECT_EQ(tVudavivUtf8UserNameString<24>(Qo::PureString()).GetCount(), 0) << "null text";
}

TEST(UserNameString, Ucs2NamesKeepOneCharacterLessThanTheirRoomAndMarkTheCut) {
    // With room for 32, 31 characters stay and the ellipsis takes the last place, so a text of
    // exactly 32 is already cut. The ellipsis also marks a decoding that stopped early, however
    // short the result.
    struct Case {
        const char* what;
        std::string utf8;
        std::u16string out;
    } cases[] = {
        {"40 characters", std::string(40, 'n'), std::u16string(31, u'n') + u"\u2026"},
        {"32 characters", std::string(32, 'n'), std::u16string(31, u'n') + u"\u2026"},
        {"31 characters unchanged", std::string(31, 'n'), std::u16string(31, u'n')},
        {"decoding stops at a malformed byte",
         "ab\xFF"
         "cd",
         u"ab\u2026"},
        {"a truncated last character", "ab\xE2\x80", u"ab\u2026"},
        {"two- and three-byte characters", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Chars(tVudavivUserNameString<32>(Qo::PureString(c.utf8.data(), int(c.utf8.size())))), c.out)
            << c.what;

    // The same rules from UCS-2, and a font's missing glyphs shown as '?'.
    const std::u16string forty(40, u'x');
    const Qo::PureUcs2 ucs2(reinterpret_cast<const unsigned short*>(forty.data()), int(forty.size()));
    EXPECT_EQ(Chars(tVudavivUserNameString<32>(ucs2)), std::u16string(31, u'x') + u"\u2026");
    const FontWithoutX font;
    // The font check replaces characters one for one and leaves the count alone; the ellipsis
    // passes because the font lacks just 'x'.
    EXPECT_EQ(Chars(tVudavivUserNameString<32>(ucs2, &font)), std::u16string(31, u'?') + u"\u2026");
    EXPECT_EQ(Chars(tVudavivUserNameString<24>(Qo::PureString("axb"), &font)), u"a?b");
}

TEST(ScoreboardCache, EntriesAreMadeEmptyAndOnlyThoseInUseChange) {
    // 500 comes back as the size, while 3 is the number of entries in use, the bound that SetEntry
    // checks below.
    RCOReference<ScoreboardCache> cache = new ScoreboardCache(500, 3);
    EXPECT_EQ(cache->GetSize(), 500);
    ASSERT_EQ(cache->GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cache->GetEntry(i).user.id, -1);
        EXPECT_EQ(cache->GetEntry(i).rank, 0);
        EXPECT_EQ(cache->GetEntry(i).score, 0);
        EXPECT_EQ(cache->GetEntry(i).name.GetCount(), 0);
    }

    const OnlineID player(Qo::PureString("987"));
    cache->SetEntry(1, player, 7, "Somebody", 4200);
    EXPECT_EQ(cache->GetEntry(1).user, player);
    EXPECT_EQ(cache->GetEntry(1).user.text, "987");
    EXPECT_EQ(cache->GetEntry(1).rank, 7);
    EXPECT_EQ(cache->GetEntry(1).score, 4200);
    EXPECT_EQ(NameBytes(cache->GetEntry(1).name), "Somebody");
    cache->SetEntry(1, player, 7, nullptr, 4200);
    EXPECT_EQ(cache->GetEntry(1).name.GetCount(), 0) << "no name is an empty name";

    // At count, or negative (wrapping far above it): nothing changes anywhere.
    cache->SetEntry(3, player, 1, "Nobody", 1);
    cache->SetEntry(-1, player, 1, "Nobody", 1);
    // Entry 3 is past the count but can still be read, and shows the values of an entry that was
    // not set.
    EXPECT_EQ(cache->GetEntry(3).user.id, -1);
    EXPECT_EQ(cache->GetEntry(3).rank, 0);
    EXPECT_EQ(cache->GetCount(), 3);

    // Ranks follow position, so entry 1 trades the 7 it was given for 2.
    cache->ReAssignRanks();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cache->GetEntry(i).rank, i + 1);

    // Remaking it empties what the last page held.
    cache->Create(10, 2);
    // Entry 1 held the player above and is inside the new count of 2, so leftovers would show
    // here.
    EXPECT_EQ(cache->GetEntry(1).user.id, -1);
    EXPECT_TRUE(cache->GetEntry(1).user.text.isEmpty());

    cache->Clear();
    EXPECT_EQ(cache->GetCount(), 0);
    EXPECT_EQ(cache->GetSize(), 0);
}

TEST(ScoreboardCache, CountsOutsideItsRoomAreClamped) {
    // Too high a count drops to the maximum; a negative count or size becomes 0.
    EXPECT_EQ(ScoreboardCache(1000, 200).GetCount(), ScoreboardCache::kMaxEntries);
    EXPECT_EQ(ScoreboardCache(5, -4).GetCount(), 0);
    EXPECT_EQ(ScoreboardCache(-5, 1).GetSize(), 0);
}
