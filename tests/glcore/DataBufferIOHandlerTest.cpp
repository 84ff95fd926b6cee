/*
 * Checks DataBufferIOHandler, which writes and reads integers, length-prefixed texts and raw
 * blocks at a moving position in a fixed byte area. The write tests run a pass over a fresh area
 * and compare the bytes, the position and the failure mark; the read tests start from given bytes
 * and also check the values and buffers handed out. An integer that does not fit leaves the
 * position where it was and sets the mark, and later calls carry on from there. The last tests
 * join a writing and a reading handler over one reference-counted buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "glcore/support/HexBytes.h"

namespace {

using gltest::HexBytes;
using gltest::ToHex;

// ---- writing: a fresh area of `size` bytes filled with EE, one pass, then the bytes ----------

struct WriteCase {
    const char* name;
    int size;
    // Each row holds its own sequence of typed calls. The handler is passed by reference because
    // its position and failure mark are read after the pass.
    std::function<void(DataBufferIOHandler&)> pass;
    const char* bytes; // the whole area afterwards
    // When something did not fit, this is the end of the last piece that did.
    unsigned position;
    bool failed;
};

// Bytes that still read ee were not touched, so a row shows what was stored and also what was left
// alone.
TEST(DataBufferIOHandlerWrite, StoresLittleEndianAndSkipsWhatDoesNotFit) {
    const WriteCase cases[] = {
        {"int fits", 4, [](DataBufferIOHandler& h) { h.se_write<int>(1); }, "01 00 00 00", 4, false},
        {"second int skipped", 4,
         [](DataBufferIOHandler& h) {
             // The first int moves the position to 4, so the second finds no room. It is dropped
             // whole, the position stays at 4, and only the failure mark tells that a value is
             // missing.
             h.se_write<int>(1);
             h.se_write<int>(2);
         },
         "01 00 00 00", 4, true},
        {"short, ushort, int64", 12,
         [](DataBufferIOHandler& h) {
             // As 16 bits -2 is fffe, stored low byte first as fe ff. The values follow each other
             // without padding: 2 + 2 + 8 = 12 bytes.
             h.se_write<short>(-2);
             h.se_write<unsigned short>(0x1234);
             h.se_write<long long>(0x0102030405060708LL);
         },
         "fe ff 34 12 08 07 06 05 04 03 02 01", 12, false},
        {"int does not fit in 3", 3, [](DataBufferIOHandler& h) { h.se_write<unsigned>(7); }, "ee ee ee", 0,
         true},
        {"byte order 2", 2,
         [](DataBufferIOHandler& h) {
             // Byte order 2 turns the bytes round: 0x0102 would be 02 01 in the default order and
             // becomes 01 02. It has to be set before the value is written.
             h.SetByteOrder(2);
             h.se_write<short>(0x0102);
         },
         "01 02", 2, false},
        {"byte order 2, u64", 8,
         [](DataBufferIOHandler& h) {
             h.SetByteOrder(2);
             h.se_write<unsigned long long>(0x0102030405060708ULL);
         },
         "01 02 03 04 05 06 07 08", 8, false},
        {"str fits", 5, [](DataBufferIOHandler& h) { h.Write_str("abc"); }, "03 61 62 63 ee", 4, false},
        {"str: only the length byte fits", 3, [](DataBufferIOHandler& h) { h.Write_str("abc"); }, "03 ee ee",
         1, true},
        {"str: nothing fits", 0, [](DataBufferIOHandler& h) { h.Write_str("abc"); }, "", 0, true},
        {"empty str", 2, [](DataBufferIOHandler& h) { h.Write_str(""); }, "00 ee", 1, false},
        {"ucs2 in machine order even with byte order 2", 6,
         [](DataBufferIOHandler& h) {
             // The byte order is set here to show that it has no effect on the units: 0x00E9 is
             // still stored as e9 00. One count byte and two units take 1 + 2 * 2 = 5 bytes.
             h.SetByteOrder(2);
             const unsigned short units[] = {0x00E9, 0x4E2D};
             h.Write_ucs2(Qo::PureUcs2(units, 2));
         },
         "02 e9 00 2d 4e ee", 5, false},
        {"ucs2: only the count fits", 4,
         [](DataBufferIOHandler& h) {
             // After the count byte 3 bytes are left, but two units need 4. Neither unit is
             // stored, although one would fit, so the area then holds a count without its text.
             const unsigned short units[] = {1, 2};
             h.Write_ucs2(Qo::PureUcs2(units, 2));
         },
         "02 ee ee ee", 1, true},
        {"ldata u8", 4,
         [](DataBufferIOHandler& h) {
             // The template argument is the type of the length field, not of the data: here one
             // byte of length, then the two data bytes.
             const unsigned char data[] = {9, 8};
             h.Write_ldata<unsigned char>(data, 2);
         },
         "02 09 08 ee", 3, false},
        {"ldata u8 of length 0", 2, [](DataBufferIOHandler& h) { h.Write_ldata<unsigned char>(nullptr, 0); },
         "00 ee", 1, false},
        {"ldata u32, length never reversed", 7,
         [](DataBufferIOHandler& h) {
             // The 4-byte length stays 02 00 00 00 under byte order 2, unlike an integer written
             // with se_write, and the data bytes keep their order too.
             h.SetByteOrder(2);
             const unsigned char data[] = {0xAA, 0xBB};
             h.Write_ldata<unsigned int>(data, 2);
         },
         "02 00 00 00 aa bb ee", 6, false},
        {"ldata u32: only the length fits", 5,
         [](DataBufferIOHandler& h) {
             // The length takes 4 of the 5 bytes. The block needs 2 and finds 1, so none of it is
             // stored and the position stays behind the length.
             const unsigned char data[] = {0xAA, 0xBB};
             h.Write_ldata<unsigned int>(data, 2);
         },
         "02 00 00 00 ee", 4, true},
    };
    for (const WriteCase& c : cases) {
        std::vector<unsigned char> area(size_t(c.size), 0xEE);
        DataBufferIOHandler h(area.data(), c.size);
        c.pass(h);
        // Both sides go through ToHex, so a mismatch prints as readable hex, and c.name tells
        // which row it came from.
        EXPECT_EQ(ToHex(area), ToHex(HexBytes(c.bytes))) << c.name;
        EXPECT_EQ(h.GetPosition(), c.position) << c.name;
        EXPECT_EQ(h.HasFailed(), c.failed) << c.name;
    }
}

// The length field is a single byte here, so 255 is the most it can state. The inputs are longer
// to show that they are cut, not that the length wraps: 300 kept to 8 bits would be 44, and 256
// would be 0.
TEST(DataBufferIOHandlerWrite, LongTextsAreCutTo255) {
    const std::string text(300, 'x');
    std::vector<unsigned char> area(600, 0);
    DataBufferIOHandler h(area.data(), 600);
    h.Write_str(text.c_str());
    EXPECT_EQ(area[0], 255);
    EXPECT_EQ(h.GetPosition(), 256u);
    // Byte 0 is the length and bytes 1 to 255 are the text. An x at index 256 would mean that the
    // text ran on past the cut.
    EXPECT_EQ(area[256], 0);

    std::vector<unsigned short> units(256, 'u');
    // A new handler starts at position 0 again, so each pass overwrites the one before it in the
    // same area.
    DataBufferIOHandler w(area.data(), 600);
    w.Write_ucs2(Qo::PureUcs2(units.data(), 256));
    EXPECT_EQ(area[0], 255);
    // The limit counts units, not bytes: one count byte and 255 units of 2 bytes. Cutting a text
    // does not set the failure mark.
    EXPECT_EQ(w.GetPosition(), 1u + 510u);
    EXPECT_FALSE(w.HasFailed());

    std::vector<unsigned char> block(256, 7);
    DataBufferIOHandler l(area.data(), 600);
    l.Write_ldata<unsigned char>(block.data(), 256);
    EXPECT_EQ(area[0], 255);
    EXPECT_EQ(l.GetPosition(), 256u);

    // What was written reads back as the cut text.
    DataBufferIOHandler r(area.data(), 600);
    unsigned length = 0;
    // Read_str hands over an array made with new[], which the caller has to free with delete[].
    char* read = r.Read_str(length);
    EXPECT_EQ(length, 255u);
    delete[] read;
}

// ---- reading ------------------------------------------------------------------------------------

TEST(DataBufferIOHandlerRead, IntegersWithTheirSignAndByteOrder) {
    // The bytes are laid out for the reads below: an int, a 16-bit and a 64-bit value in the
    // default order, then a short in reversed order, 4 + 2 + 8 + 2 = 16.
    std::vector<unsigned char> bytes = HexBytes("fe ff ff ff 34 12 08 07 06 05 04 03 02 01 01 02");
    DataBufferIOHandler h(bytes.data(), int(bytes.size()));
    EXPECT_EQ(h.se_read<int>(), -2);
    EXPECT_EQ(h.se_read<unsigned short>(), 0x1234);
    EXPECT_EQ(h.se_read<unsigned long long>(), 0x0102030405060708ULL);
    // The order can change in the middle of a pass. From here on 01 02 reads as 0x0102 instead of
    // 0x0201.
    h.SetByteOrder(2);
    EXPECT_EQ(h.se_read<short>(), 0x0102);
    EXPECT_EQ(h.GetPosition(), 16u);
    EXPECT_FALSE(h.HasFailed());
}

TEST(DataBufferIOHandlerRead, ShortReadGivesZeroAndStays) {
    unsigned char bytes[] = {0x01, 0x02, 0x03, 0x7F};
    DataBufferIOHandler h(bytes, 4);
    // One byte is left from here, too few for a 16-bit value.
    h.SetPosition(3);
    EXPECT_EQ(h.se_read<unsigned short>(), 0);
    EXPECT_EQ(h.GetPosition(), 3u);
    EXPECT_TRUE(h.HasFailed());
    EXPECT_EQ(h.se_read<unsigned char>(), 0x7F); // the byte is still there
    EXPECT_EQ(h.se_read<unsigned char>(), 0);
    EXPECT_EQ(h.GetPosition(), 4u);
}

// Adding the size to such a position overflows 32 bits: 0xFFFFFFFF + 4 gives 3, which looks as if
// it lay within the 8 bytes. The fit has to be judged without that sum.
TEST(DataBufferIOHandlerRead, PositionNearTheTopNeverWrapsIntoTheArea) {
    unsigned char bytes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    DataBufferIOHandler h(bytes, 8);
    // The first three wrap for a 4-byte access. The last wraps only for the 8-byte one: 0xFFFFFFF9
    // + 8 = 1.
    const unsigned positions[] = {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFCu, 0xFFFFFFF9u};
    for (unsigned position : positions) {
        h.SetPosition(position);
        EXPECT_EQ(h.se_read<int>(), 0) << position;
        EXPECT_EQ(h.se_read<long long>(), 0) << position;
        h.se_write<int>(0x22222222);
        EXPECT_EQ(h.GetPosition(), position);
        // Starts at a value other than 0, so the check below proves that Read_str sets the length
        // even when it returns null.
        unsigned length = 99;
        EXPECT_EQ(h.Read_str(length), nullptr);
        EXPECT_EQ(length, 0u);
    }
    // The bytes are all still 1, so none of the writes of 0x22222222 reached the area.
    for (unsigned char b : bytes)
        EXPECT_EQ(b, 1);
    EXPECT_TRUE(h.HasFailed());
}

// When fewer characters are left than the length byte claims, the rest is taken, the length
// reports what was really read, and the mark is set. For 0a with 4 bytes left that is abcd, length
// 4, position 5.
TEST(DataBufferIOHandlerRead, StringsAndTheirShortenedForms) {
    struct Case {
        const char* name;
        const char* bytes;
        std::string text;
        unsigned position;
        bool failed;
    } cases[] = {
        {"whole", "03 61 62 63 ff", "abc", 4, false},
        {"empty", "00 61", "", 1, false},
        {"claims 10, 4 left", "0a 61 62 63 64", "abcd", 5, true},
        {"nothing left", "", "", 0, true},
        {"claims 2, none left", "02", "", 1, true},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = HexBytes(c.bytes);
        DataBufferIOHandler h(bytes.data(), int(bytes.size()));
        unsigned length = 1234;
        char* text = h.Read_str(length);
        // The text may be null when nothing could be read. The length must then be 0, or the
        // string would be built from beyond the empty literal.
        EXPECT_EQ(std::string(text ? text : "", length), c.text) << c.name;
        if (text) {
            // The text is terminated although the stored form has no terminator.
            EXPECT_EQ(text[length], '\0') << c.name;
        }
        EXPECT_EQ(h.GetPosition(), c.position) << c.name;
        EXPECT_EQ(h.HasFailed(), c.failed) << c.name;
        delete[] text;
    }
}

// Only whole units are returned. In the second row 5 bytes follow the count: two units use 4, and
// the odd byte is consumed as well, so the position ends at 6.
TEST(DataBufferIOHandlerRead, Ucs2UnitsAndTheirShortenedForms) {
    struct Case {
        const char* name;
        const char* bytes;
        std::u16string units;
        unsigned position;
        bool failed;
    } cases[] = {
        {"whole", "02 e9 00 2d 4e", u"\u00E9\u4E2D", 5, false},
        {"claims 3, 2.5 left", "03 41 00 42 00 43", u"AB", 6, true},
        {"count 0", "00", u"", 1, false},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = HexBytes(c.bytes);
        DataBufferIOHandler h(bytes.data(), int(bytes.size()));
        h.SetByteOrder(2); // units are never reversed
        unsigned count = 99;
        unsigned short* units = h.Read_ucs2(count);
        std::u16string got;
        for (unsigned i = 0; i < count; ++i)
            got += char16_t(units[i]);
        EXPECT_EQ(got, c.units) << c.name;
        EXPECT_EQ(h.GetPosition(), c.position) << c.name;
        EXPECT_EQ(h.HasFailed(), c.failed) << c.name;
        delete[] units;
    }
}

TEST(DataBufferIOHandlerRead, LengthPrefixedBlocks) {
    {
        std::vector<unsigned char> bytes = HexBytes("00 55");
        DataBufferIOHandler h(bytes.data(), 2);
        // A marker that is not null and is never dereferenced. It shows that the call itself sets
        // the pointer to null for an empty block.
        unsigned char* block = reinterpret_cast<unsigned char*>(1);
        unsigned n = 9;
        h.Read_ldata<unsigned char>(block, n);
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(h.GetPosition(), 1u);
        EXPECT_FALSE(h.HasFailed());
    }
    {
        // With no area at all even the length cannot be read. The outputs are the same as for an
        // empty block, so only the failure mark tells the two apart.
        DataBufferIOHandler h(nullptr, 0);
        unsigned char* block = reinterpret_cast<unsigned char*>(1);
        unsigned n = 9;
        h.Read_ldata<unsigned char>(block, n);
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(n, 0u);
        EXPECT_TRUE(h.HasFailed());
    }
    {
        // The length byte claims 5 and 3 bytes are there: the block is shortened to 3, and n gives
        // the real size.
        std::vector<unsigned char> bytes = HexBytes("05 01 02 03");
        DataBufferIOHandler h(bytes.data(), 4);
        unsigned char* block = nullptr;
        unsigned n = 0;
        h.Read_ldata<unsigned char>(block, n);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(ToHex(block, n), "01 02 03");
        EXPECT_EQ(h.GetPosition(), 4u);
        EXPECT_TRUE(h.HasFailed());
        delete[] block;
    }
    {
        // A 32-bit length claiming far more than the area: only what is there is taken.
        std::vector<unsigned char> bytes = HexBytes("ff ff ff 7f 0a 0b");
        // The length reads as 0x7FFFFFFF. It has to be limited to the 2 bytes left before it is
        // used as a size.
        DataBufferIOHandler h(bytes.data(), 6);
        unsigned char* block = nullptr;
        unsigned n = 0;
        h.Read_ldata<unsigned int>(block, n);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(ToHex(block, n), "0a 0b");
        EXPECT_EQ(h.GetPosition(), 6u);
        EXPECT_TRUE(h.HasFailed());
        delete[] block;
    }
    {
        std::vector<unsigned char> bytes = HexBytes("02 0a 0b 0c");
        DataBufferIOHandler h(bytes.data(), 4);
        // 255 is the largest length a one-byte field can state, so the buffer is big enough for
        // whatever the data claims. Nothing is allocated, so there is nothing to free.
        unsigned char buffer[255];
        unsigned n = 0;
        h.Read_ldata_ToBuffer<unsigned char>(buffer, n);
        EXPECT_EQ(ToHex(buffer, n), "0a 0b");
        EXPECT_EQ(h.GetPosition(), 3u);
    }
}

// The buffer has the requested size even when the area is shorter: asking for 5 of 3 bytes gives
// 01 02 03 00 00 and sets the mark. Zero and negative counts give an empty buffer, not null, and
// are no failure.
TEST(DataBufferIOHandlerRead, ReadOfNBytesCopiesWhatIsThereAndZeroFills) {
    struct Case {
        int n;
        const char* bytes;
        unsigned position;
        bool failed;
    } cases[] = {
        {2, "01 02", 2, false},
        {5, "01 02 03 00 00", 3, true},
        {0, "", 0, false},
        {-4, "", 0, false},
    };
    for (const Case& c : cases) {
        unsigned char area[] = {1, 2, 3};
        DataBufferIOHandler h(area, 3);
        PlatformLib::RCOReference<DataBuffer> buffer = h.Read(c.n);
        ASSERT_NE(buffer.Get(), nullptr);
        EXPECT_EQ(ToHex(buffer->GetData(), buffer->GetSize()), ToHex(HexBytes(c.bytes))) << c.n;
        EXPECT_EQ(h.GetPosition(), c.position) << c.n;
        EXPECT_EQ(h.HasFailed(), c.failed) << c.n;
        EXPECT_FALSE(buffer->IsFilled());
    }
}

// ---- buffers and passes -----------------------------------------------------------------------

TEST(DataBufferIOHandler, KeepsItsBufferAliveAndASavePassReadsBack) {
    PlatformLib::RCOReference<DataBuffer> buffer(new DataBuffer(32));
    DataBuffer* raw = buffer.Get();
    {
        DataBufferIOHandler save(buffer);
        buffer = nullptr; // the handler's reference keeps it
        // The count lives in the buffer itself. With the local reference cleared, the handler
        // holds the only one.
        EXPECT_EQ(raw->GetRefCount(), 1);
        save.se_write<int>(-5);
        save.Write_str("id");
        save.se_write<unsigned long long>(42);
        // An int of 4 bytes, a length byte with two characters, and a 64-bit value.
        EXPECT_EQ(save.GetPosition(), 4u + 3u + 8u);
        // The reference must be taken back before the block ends, because the handler releases its
        // own there and the buffer would go with it.
        buffer = raw;
    }
    DataBufferIOHandler load(buffer);
    // The size is that of the whole buffer, not the 15 bytes written, so the reader must know what
    // to read and when to stop.
    EXPECT_EQ(load.GetSize(), 32u);
    EXPECT_EQ(load.se_read<int>(), -5);
    unsigned length = 0;
    char* id = load.Read_str(length);
    EXPECT_EQ(std::string(id, length), "id");
    delete[] id;
    EXPECT_EQ(load.se_read<unsigned long long>(), 42u);
    EXPECT_FALSE(load.HasFailed());
}

// A pass can therefore run to its end and be checked once, since a later success does not hide an
// earlier failure.
TEST(DataBufferIOHandler, FailureMarkIsStickyAndLoadersCanSetIt) {
    unsigned char area[4] = {};
    DataBufferIOHandler h(area, 4);
    EXPECT_FALSE(h.HasFailed());
    h.se_write<long long>(1);
    EXPECT_TRUE(h.HasFailed());
    h.se_write<int>(1); // fits, but the mark stays
    EXPECT_TRUE(h.HasFailed());

    DataBufferIOHandler loader(area, 4);
    // For a loader that finds the content wrong although the bytes themselves could be read.
    loader.SetFailed();
    EXPECT_TRUE(loader.HasFailed());
}

} // namespace
