/*
 * Pins down the byte format and loading rules of PermanentStorage, then the conversions,
 * comparisons, sums and provider of BookingValue. A saved record is a two-byte version, a 32-byte
 * hash and the values, group after group in name order, with no group names or counts. Load
 * therefore depends on the receiving storage: its groups must be grown and their hashes fed before
 * the call, and the record is taken only if the stored hash matches. A refused record leaves the
 * existing values as they were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/Common/Core/Settings.h"
#include "glcore/support/HexBytes.h"

using namespace gltest;

namespace {

typedef PlatformLib::RCOReference<DataBuffer> BufferRef;

GLUcs2 Ucs2(const char* text) {
    GLUcs2 result;
    result.Set(text);
    return result;
}

// The length is passed explicitly, so the copy does not stop at an embedded zero character.
std::string Utf8(const GLUcs2& text) {
    GLStr utf8;
    utf8.Set(text.GetPureUcs2());
    return std::string(utf8.GetText(), size_t(utf8.GetLength()));
}

std::string Bytes(const BufferRef& buffer) {
    return ToHex(buffer->GetData(), buffer->GetSize());
}

BufferRef BufferOf(const std::vector<unsigned char>& bytes) {
    BufferRef buffer(new DataBuffer(unsigned(bytes.size())));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(buffer->GetData(), bytes.data(), bytes.size());
    return buffer;
}

// The storage form of one value.
std::string SavedValue(const BookingValue& value) {
    PermanentStorage storage;
    PermanentStorageGroup* group = storage.GetSettings("settings");
    group->Grow(1);
    group->values[0] = value;
    BufferRef buffer;
    storage.Save(38, buffer);
    // The first 34 bytes are the header, two for the version and 32 for the hash, so only the
    // value's own bytes remain.
    return ToHex(buffer->GetData() + 34, buffer->GetSize() - 34);
}

// A storage laid out as an owner would: both hashes fed with the layout's description.
void Layout(PermanentStorage& storage, const char* name, int count, const char* hashText,
            const char* legacyText) {
    // Storages laid out with the same name, count and texts end up with equal hashes, which is
    // what lets a record saved by one load into another. The two texts are separate so that a test
    // can make the current and legacy hashes differ.
    PermanentStorageGroup* group = storage.GetSettings(name);
    group->Grow(count);
    group->hash.Add(hashText, int(std::strlen(hashText)));
    group->legacyHash.Add(legacyText, int(std::strlen(legacyText)));
}

// Version 38 is 0x26 and is written low byte first, giving 26 00. With no group to contribute, the
// hash stays at 32 zero bytes, for 34 bytes in total.
TEST(PermanentStorage, WithoutGroupsSavesVersionAndAnEmptyHashAndLoadsBack) {
    PermanentStorage storage;
    BufferRef buffer;
    storage.Save(38, buffer);
    ASSERT_TRUE(buffer);
    EXPECT_TRUE(buffer->IsFilled());
    EXPECT_EQ(Bytes(buffer), ToHex(HexBytes("26 00")) + " " + ToHex(std::vector<unsigned char>(32, 0)));
    EXPECT_EQ(buffer->GetSize(), 34u);
    EXPECT_TRUE(storage.Load(buffer));
}

// Type byte 0 precedes an eight-byte integer, 1 a four-byte float and 2 a text, which is a unit
// count followed by two bytes per unit. Numbers are little-endian: 1.5f is 0x3FC00000, stored as
// 00 00 c0 3f.
TEST(PermanentStorage, ValuesHaveTheirTypeBytesAndPayloads) {
    EXPECT_EQ(SavedValue(BookingValue(5LL)), "00 05 00 00 00 00 00 00 00");
    EXPECT_EQ(SavedValue(BookingValue(1.5f)), "01 00 00 c0 3f");
    EXPECT_EQ(SavedValue(BookingValue(Ucs2("ab"))), "02 02 61 00 62 00");
}

TEST(PermanentStorage, GroupsAreWrittenInNameOrder) {
    PermanentStorage storage;
    const char* names[] = {"settings", "camera", "perm_booking", "booking"};
    for (int i = 0; i < 4; ++i) {
        PermanentStorageGroup* group = storage.GetSettings(names[i]);
        group->Grow(1);
        // The stored integer is the creation index, so the saved bytes reveal the order in which
        // the groups were written.
        group->values[0] = BookingValue((long long)i);
    }
    // Asking twice for one name must return the same group and not add a second one, or the count
    // below would be five.
    EXPECT_EQ(storage.GetSettings("camera"), storage.GetSettings("camera"));
    EXPECT_EQ(storage.GetGroupCount(), 4);
    BufferRef buffer;
    storage.Save(38, buffer);
    // An integer value takes nine bytes, a type byte and eight of payload, so the low bytes of the
    // four integers sit at offsets 1, 10, 19 and 28.
    ASSERT_EQ(buffer->GetSize(), 34u + 4 * 9);
    // booking (3), camera (1), perm_booking (2), settings (0).
    const unsigned char* values = buffer->GetData() + 34;
    EXPECT_EQ(values[1], 3);
    EXPECT_EQ(values[10], 1);
    EXPECT_EQ(values[19], 2);
    EXPECT_EQ(values[28], 0);
}

TEST(PermanentStorage, RoundTripRestoresEveryTypeIntoAFreshStorage) {
    PermanentStorage saved;
    Layout(saved, "settings", 3, "s3", "legacy");
    saved.GetSettings("settings")->values[0] = BookingValue(-7LL);
    saved.GetSettings("settings")->values[1] = BookingValue(0.25f);
    saved.GetSettings("settings")->values[2] = BookingValue(Ucs2("h\xC3\xA9"));
    BufferRef buffer;
    saved.Save(38, buffer);

    PermanentStorage loaded;
    // The layout has to be in place before Load, since the record itself does not say which group
    // or slot a value belongs to.
    Layout(loaded, "settings", 3, "s3", "legacy");
    ASSERT_TRUE(loaded.Load(buffer));
    const Qo::DynamicArray<BookingValue>& values = loaded.GetSettings("settings")->values;
    EXPECT_EQ(values[0].type, BookingValue::Type_Int);
    EXPECT_EQ(values[0].integer, -7);
    EXPECT_EQ(values[1].type, BookingValue::Type_Float);
    EXPECT_EQ(values[1].value, 0.25f);
    EXPECT_EQ(values[2].type, BookingValue::Type_Str);
    EXPECT_EQ(Utf8(values[2].text), "h\xC3\xA9");
}

// The first save leaves a 34-byte buffer. Two fresh values are integers of nine bytes, so saving
// into the same buffer again must yield 34 + 18 = 52 bytes.
TEST(PermanentStorage, SavingAgainIntoAShortenedBufferUsesItsWholeArea) {
    PermanentStorage storage;
    BufferRef buffer;
    storage.Save(38, buffer);
    ASSERT_EQ(buffer->GetSize(), 34u);
    storage.GetSettings("camera")->Grow(2);
    storage.Save(38, buffer);
    EXPECT_EQ(buffer->GetSize(), 34u + 18);
}

TEST(PermanentStorage, VersionAtOrBelowTheThresholdIsCheckedAgainstTheLegacyHash) {
    PermanentStorage saved;
    Layout(saved, "booking", 1, "new", "old");
    saved.GetSettings("booking")->values[0] = BookingValue(9LL);
    BufferRef buffer;
    // Save writes the version it is given but stores the current hash regardless, so this record
    // is labelled 26 without carrying the legacy hash.
    saved.Save(26, buffer);
    // The written hash is the current one, so a version-26 record only loads when its
    // stored hash is the legacy one.
    {
        PermanentStorage loaded;
        Layout(loaded, "booking", 1, "new", "old");
        EXPECT_FALSE(loaded.Load(buffer));
        EXPECT_EQ(loaded.GetSettings("booking")->values[0].integer, 0);
    }
    // Overwrites the stored hash in place. Position 2 skips the version, and the values behind the
    // 32 hash bytes stay untouched.
    DataBufferIOHandler io(buffer);
    io.SetPosition(2);
    PermanentStorage reference;
    Layout(reference, "booking", 1, "new", "old");
    reference.GetLegacyHash().Write(io);
    PermanentStorage loaded;
    Layout(loaded, "booking", 1, "new", "old");
    EXPECT_TRUE(loaded.Load(buffer));
    EXPECT_EQ(loaded.GetSettings("booking")->values[0].integer, 9);
}

TEST(PermanentStorage, OlderLayoutWithoutVersionLoadsOnALegacyMatch) {
    PermanentStorage layout;
    Layout(layout, "settings", 2, "current", "legacy");
    std::vector<unsigned char> bytes(32);
    {
        // The handler writes straight into the vector's memory. Its scope ends before the insert
        // below, which may reallocate and leave it pointing at freed storage.
        DataBufferIOHandler io(bytes.data(), 32);
        layout.GetLegacyHash().Write(io);
    }
    // An integer 0x2a, which is 42, followed by a float 0x3F800000, which is 1.0. They start at
    // offset 32 because this form has no version in front.
    const std::vector<unsigned char> values = HexBytes("00 2a 00 00 00 00 00 00 00 01 00 00 80 3f");
    bytes.insert(bytes.end(), values.begin(), values.end());
    PermanentStorage loaded;
    Layout(loaded, "settings", 2, "current", "legacy");
    ASSERT_TRUE(loaded.Load(BufferOf(bytes)));
    EXPECT_EQ(loaded.GetSettings("settings")->values[0].integer, 42);
    EXPECT_EQ(loaded.GetSettings("settings")->values[1].value, 1.0f);
}

// The differing hash texts make the record foreign to the grown storage, so even the slot both
// layouts share keeps its 100.
TEST(PermanentStorage, AGroupThatGainedAValueLoadsNothing) {
    PermanentStorage saved;
    Layout(saved, "settings", 1, "one value", "one value");
    saved.GetSettings("settings")->values[0] = BookingValue(3LL);
    BufferRef buffer;
    saved.Save(38, buffer);

    PermanentStorage grown;
    Layout(grown, "settings", 2, "two values", "two values");
    grown.GetSettings("settings")->values[0] = BookingValue(100LL);
    EXPECT_FALSE(grown.Load(buffer));
    EXPECT_EQ(grown.GetSettings("settings")->values[0].integer, 100);
}

TEST(PermanentStorage, DamagedValuesLoadNothing) {
    PermanentStorage layout;
    Layout(layout, "settings", 2, "h", "l");
    BufferRef good;
    layout.Save(38, good);
    // The hash depends on the layout and not on the values, so this header matches in the cases
    // below and only the value bytes can cause the refusal.
    const std::vector<unsigned char> header(good->GetData(), good->GetData() + 34);
    const char* const damaged[] = {
        "00 01 00 00 00 00 00 00 00 07 00 00 00 00 00 00 00 00", // type byte 7
        "00 01 00 00 00 00 00 00 00 00 01 00",                   // integer cut short
        "00 01 00 00 00 00 00 00 00 01 00 00",                   // float cut short
        "00 01 00 00 00 00 00 00 00 02 05 61 00",                // text claims 5 units, holds 1
        "00 01 00 00 00 00 00 00 00",                            // second value missing
    };
    for (const char* tail : damaged) {
        std::vector<unsigned char> bytes = header;
        const std::vector<unsigned char> values = HexBytes(tail);
        bytes.insert(bytes.end(), values.begin(), values.end());
        PermanentStorage loaded;
        Layout(loaded, "settings", 2, "h", "l");
        // The first value in the damaged records is well formed. Finding 55 still there afterwards
        // shows that nothing is assigned until the whole record has been read.
        loaded.GetSettings("settings")->values[0] = BookingValue(55LL);
        loaded.GetSettings("settings")->values[1] = BookingValue(66LL);
        EXPECT_FALSE(loaded.Load(BufferOf(bytes))) << tail;
        EXPECT_EQ(loaded.GetSettings("settings")->values[0].integer, 55) << tail;
        EXPECT_EQ(loaded.GetSettings("settings")->values[1].integer, 66) << tail;
    }
}

TEST(PermanentStorage, EmptyOrMissingBuffersLoadNothing) {
    PermanentStorage storage;
    Layout(storage, "settings", 1, "h", "l");
    // The inputs are a null reference, a buffer of no bytes and one too short to hold even the
    // version.
    EXPECT_FALSE(storage.Load(BufferRef()));
    EXPECT_FALSE(storage.Load(BufferOf({})));
    EXPECT_FALSE(storage.Load(BufferOf({0x26})));
    // Without groups both hashes are all zero: a short zero record is still refused.
    PermanentStorage empty;
    EXPECT_FALSE(empty.Load(BufferOf({0x26, 0x00, 0x00})));
}

// The groups are created in opposite orders, yet the combined hashes agree, so creation order
// cannot invalidate a saved record.
TEST(PermanentStorage, HashesCoverEveryGroupsHashInNameOrder) {
    PermanentStorage a;
    Layout(a, "settings", 1, "x", "p");
    Layout(a, "camera", 1, "y", "q");
    PermanentStorage b;
    Layout(b, "camera", 1, "y", "q");
    Layout(b, "settings", 1, "x", "p");
    EXPECT_EQ(GLHash::Compare(a.GetHash(), b.GetHash()), 0);
    EXPECT_EQ(GLHash::Compare(a.GetLegacyHash(), b.GetLegacyHash()), 0);
    EXPECT_NE(GLHash::Compare(a.GetHash(), a.GetLegacyHash()), 0);
    PermanentStorage none;
    EXPECT_EQ(none.GetHash().AsInt(), 0);
}

// ---- BookingValue ------------------------------------------------------------------------

TEST(BookingValue, AsIntRoundsFloatsByAddingAHalfAndTruncating) {
    // Adding a half and cutting toward zero treats negatives differently from positives: -2.5
    // becomes -2.0 and then -2, and -2.6 becomes -2.1 and then also -2.
    EXPECT_EQ(BookingValue(2.5f).AsInt(), 3);
    EXPECT_EQ(BookingValue(-2.5f).AsInt(), -2);
    EXPECT_EQ(BookingValue(-2.6f).AsInt(), -2);
    // Texts accept a hexadecimal prefix, but trailing characters make the whole text count as 0
    // instead of keeping the leading 12.
    EXPECT_EQ(BookingValue(Ucs2("0x10")).AsInt(), 16);
    EXPECT_EQ(BookingValue(Ucs2("12abc")).AsInt(), 0);
    // A float beyond the 64-bit range gives the largest integer.
    EXPECT_EQ(BookingValue(1e30f).AsInt(), 0x7FFFFFFFFFFFFFFFLL);
    EXPECT_EQ(BookingValue(Ucs2("1.5")).AsFloat(), 1.5f);
    EXPECT_EQ(BookingValue(Ucs2("x")).AsFloat(), 0.0f);
    EXPECT_EQ(BookingValue(7LL).AsFloat(), 7.0f);
}

TEST(BookingValue, AsStrFormatsNumbers) {
    EXPECT_EQ(Utf8(BookingValue(-15LL).AsStr()), "-15");
    EXPECT_EQ(Utf8(BookingValue(1.5f).AsStr()), "1.500000");
    EXPECT_EQ(Utf8(BookingValue(Ucs2("t")).AsStr()), "t");
}

TEST(BookingValue, EqualAndLessCompareNumbersAsFloatsAndMixedPairsAsTexts) {
    EXPECT_TRUE(BookingValue::Equal(BookingValue(1LL), BookingValue(1.0f)));
    EXPECT_TRUE(BookingValue::Equal(BookingValue(1LL), BookingValue(Ucs2("1"))));
    // A float prints with six decimals, so this compares 1.000000 with 1. Equality is thus not
    // transitive: the integer 1 equals both the float and the text, which differ from each other.
    EXPECT_FALSE(BookingValue::Equal(BookingValue(1.0f), BookingValue(Ucs2("1"))));
    EXPECT_TRUE(BookingValue::Less(BookingValue(1LL), BookingValue(1.5f)));
    // A text on either side makes this a text comparison, where 10 sorts before 9 because its
    // first character is lower.
    EXPECT_TRUE(BookingValue::Less(BookingValue(Ucs2("10")), BookingValue(9LL)));
    EXPECT_TRUE(BookingValue::Less(BookingValue(Ucs2("a")), BookingValue(Ucs2("b"))));
}

TEST(BookingValue, AdditionFollowsTheTypes) {
    const BookingValue f = BookingValue(2LL) + BookingValue(0.5f);
    EXPECT_EQ(f.type, BookingValue::Type_Float);
    EXPECT_EQ(f.value, 2.5f);
    const BookingValue i = BookingValue(2LL) + BookingValue(40LL);
    EXPECT_EQ(i.type, BookingValue::Type_Int);
    EXPECT_EQ(i.integer, 42);
    // The sum wraps past the largest integer to the most negative one, which is also
    // GLConstants::invalidS64, so an overflowing sum cannot be told from that constant.
    const BookingValue wrapped = BookingValue(0x7FFFFFFFFFFFFFFFLL) + BookingValue(1LL);
    EXPECT_EQ(wrapped.integer, GLConstants::invalidS64);
    // With a text operand the number is converted to text and appended, so the result is a text
    // even though the other side is an integer.
    const BookingValue t = BookingValue(Ucs2("a")) + BookingValue(1LL);
    EXPECT_EQ(t.type, BookingValue::Type_Str);
    EXPECT_EQ(Utf8(t.text), "a1");
    EXPECT_EQ(Utf8((BookingValue(Ucs2("a")) + BookingValue(Ucs2("b"))).text), "ab");
}

TEST(BookingValueProvider, TextsParseToTextValuesAndPrintNoneOnlyForTheInvalidValue) {
    GLBookingValuePVP provider;
    EXPECT_EQ(provider.GetSignature(), "BookingValue");
    const BookingValue& parsed =
        *static_cast<const BookingValue*>(provider.Parse(nullptr, Qo::PureString("\xC3\xA9!")));
    EXPECT_EQ(parsed.type, BookingValue::Type_Str);
    // The input has three bytes, but the first two are the UTF-8 form of one character, 0xE9,
    // leaving two units.
    EXPECT_EQ(parsed.text.GetLength(), 2);
    EXPECT_EQ(parsed.text.GetText()[0], 0xE9);
    const BookingValue& none = *static_cast<const BookingValue*>(provider.Parse(nullptr, Qo::PureString()));
    EXPECT_EQ(provider.ToString(nullptr, none), "None");
    // ToString gives an empty text for a valid value; the printable form comes from ToStringValue.
    EXPECT_EQ(provider.ToString(nullptr, BookingValue(3LL)), "");
    EXPECT_EQ(provider.ToStringValue(nullptr, BookingValue(3LL)), "3");
    // The sign is the reverse of strcmp: 1 means the first value is the smaller one. Callers that
    // sort by this result depend on that direction.
    EXPECT_EQ(provider.Compare(BookingValue(1LL), BookingValue(2LL)), 1);
    EXPECT_EQ(provider.Compare(BookingValue(2LL), BookingValue(1LL)), -1);
    EXPECT_EQ(provider.Compare(BookingValue(1LL), BookingValue(1.0f)), 0);
}

} // namespace
