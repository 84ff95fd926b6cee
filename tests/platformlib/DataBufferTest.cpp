/*
 * Pins down how the byte buffers behave: byte order and string forms, how storage grows, is
 * attached or changes hands, and what views see when their buffer changes. WriteBuffer appends at
 * a write position of its own, calls with a pos argument work at the caller's position and move
 * it, and ReadBuffer keeps a read position over bytes it shares. Reading past the data is not an
 * error but gives zeros or null strings, so the tests check positions as closely as values.
 */
#include "PlatformLib/DataBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using PlatformLib::DataBuffer;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::SubBuffer;
using PlatformLib::WriteBuffer;

namespace {

using Bytes = std::vector<unsigned char>;

// Goes by the length, so zero bytes are compared too. A buffer without storage, with a null
// pointer and length 0, gives an empty vector.
Bytes bytesOf(const DataBuffer& buffer) {
    const unsigned char* p = (const unsigned char*)buffer.GetData();
    return Bytes(p, p + buffer.GetLength());
}

std::string textOf(const Qo::PureString& s) {
    return s.getText() ? std::string(s.getText(), s.getLength()) : std::string();
}

RCOReference<WriteBuffer> newWriteBuffer() {
    return RCOReference<WriteBuffer>(new WriteBuffer());
}

} // namespace

// The plain integer forms put the highest byte first, the L forms the lowest: 258 is 0x0102,
// written as 00 00 01 02 or as 02 01 00 00. Float32 has no L in its name yet goes lowest byte
// first, so 1.0, with the bits 0x3F800000, becomes 00 00 80 3F.
TEST(DataBufferWrite, TypedValuesHaveTheirByteOrder) {
    struct Case {
        const char* name;
        void (*write)(WriteBuffer&);
        Bytes expected;
    };
    const Case cases[] = {
        {"UInt32 258", [](WriteBuffer& b) { b.WriteUInt32(258); }, {0x00, 0x00, 0x01, 0x02}},
        {"UInt32L 258", [](WriteBuffer& b) { b.WriteUInt32L(258); }, {0x02, 0x01, 0x00, 0x00}},
        {"Float32 1.0", [](WriteBuffer& b) { b.WriteFloat32(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"Int8 -2", [](WriteBuffer& b) { b.WriteInt8(-2); }, {0xFE}},
        {"UInt8 200", [](WriteBuffer& b) { b.WriteUInt8(200); }, {0xC8}},
        {"Int16 -2", [](WriteBuffer& b) { b.WriteInt16(-2); }, {0xFF, 0xFE}},
        {"UInt16 0x1234", [](WriteBuffer& b) { b.WriteUInt16(0x1234); }, {0x12, 0x34}},
        {"UInt16L 0x1234", [](WriteBuffer& b) { b.WriteUInt16L(0x1234); }, {0x34, 0x12}},
        {"Int32 -1", [](WriteBuffer& b) { b.WriteInt32(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"Int64 -2",
         [](WriteBuffer& b) { b.WriteInt64(-2); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"UInt64",
         [](WriteBuffer& b) { b.WriteUInt64(0x0102030405060708ULL); },
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
        {"UInt64L",
         [](WriteBuffer& b) { b.WriteUInt64L(0x0102030405060708ULL); },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
    };
    for (const Case& c : cases) {
        WriteBuffer buffer;
        c.write(buffer);
        EXPECT_EQ(bytesOf(buffer), c.expected) << c.name;
        EXPECT_EQ(buffer.GetWritePos(), (int)c.expected.size()) << c.name;
    }
}

TEST(DataBufferRead, TypedValuesReadBackWhatWasWritten) {
    WriteBuffer b;
    b.WriteInt8(-5);
    b.WriteUInt8(250);
    b.WriteInt16(-300);
    b.WriteUInt16(65000);
    b.WriteInt32(-70000);
    b.WriteUInt32(4000000000u);
    b.WriteInt64(-5000000000LL);
    b.WriteUInt64(0xF00DFACE12345678ULL);
    b.WriteUInt16L(0xBEEF);
    b.WriteUInt32L(0xDEADBEEF);
    b.WriteUInt64L(0x1122334455667788ULL);
    b.WriteFloat32(-2.5f);
    const double d = 3.25;
    unsigned char dbytes[8];
    // The double goes in as its raw bytes in memory order, not through a typed write, and
    // ReadFloat64 has to take it in that order.
    memcpy(dbytes, &d, 8);
    b.Write(8, (const char*)dbytes);

    // One position runs through the reads, which must repeat the order of the writes: the buffer
    // holds no type marks, so a read of the wrong size would shift those after it.
    int pos = 0;
    EXPECT_EQ(b.ReadInt8(pos), -5);
    EXPECT_EQ(b.ReadUInt8(pos), 250);
    EXPECT_EQ(b.ReadInt16(pos), -300);
    EXPECT_EQ(b.ReadUInt16(pos), 65000);
    EXPECT_EQ(b.ReadInt32(pos), -70000);
    EXPECT_EQ(b.ReadUInt32(pos), 4000000000u);
    EXPECT_EQ(b.ReadInt64(pos), -5000000000LL);
    EXPECT_EQ(b.ReadUInt64(pos), 0xF00DFACE12345678ULL);
    EXPECT_EQ(b.ReadUInt16L(pos), 0xBEEF);
    EXPECT_EQ(b.ReadUInt32L(pos), 0xDEADBEEFu);
    EXPECT_EQ(b.ReadUInt64L(pos), 0x1122334455667788ULL);
    EXPECT_EQ(b.ReadFloat32(pos), -2.5f);
    EXPECT_EQ(b.ReadFloat64(pos), 3.25);
    // The thirteen values take 56 bytes, and the reads have to end exactly there.
    EXPECT_EQ(pos, b.GetLength());
}

TEST(DataBufferRead, ShortTypedReadTakesWhatRemainsAndFillsZeros) {
    RCOReference<DataBuffer> b = DataBuffer::Copy("\x01\x02", 2);
    int pos = 0;
    // The bytes present fill the top of the number and the missing ones count as zero, so 01 02
    // gives 0x01020000 and not 0x0102. The position moves by the two bytes taken, not by four.
    EXPECT_EQ(b->ReadUInt32(pos), 0x01020000u);
    EXPECT_EQ(pos, 2);
    // At the length nothing is read and the position stays.
    EXPECT_EQ(b->ReadUInt64(pos), 0u);
    EXPECT_EQ(b->ReadUInt8(pos), 0u);
    EXPECT_EQ(pos, 2);
    pos = 1;
    // With the lowest byte first, the single 02 left at position 1 is the bottom of the number and
    // the zeros go above it.
    EXPECT_EQ(b->ReadUInt32L(pos), 0x02u);
    EXPECT_EQ(pos, 2);
    // A position outside the data reads nothing, even a negative one.
    pos = -4;
    EXPECT_EQ(b->ReadUInt32(pos), 0u);
    EXPECT_EQ(pos, -4);
}

TEST(DataBufferRead, ReadIntoMemoryAndIntoANewBuffer) {
    RCOReference<DataBuffer> b = DataBuffer::Copy("abcdef", 6);
    char out[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    int pos = 4;
    // Only e and f are left at position 4. The caller's memory behind them is not filled with
    // zeros, as the remaining x shows.
    b->Read(pos, 8, out);
    EXPECT_EQ(std::string(out, 3), "efx");
    EXPECT_EQ(pos, 6);

    pos = 3;
    // The form that returns a buffer differs: it has the full length asked for, with zeros behind
    // the three bytes that were left.
    RCOReference<DataBuffer> part = b->Read(pos, 5);
    EXPECT_EQ(part->GetLength(), 5);
    EXPECT_EQ(bytesOf(*part), (Bytes{'d', 'e', 'f', 0, 0}));
    EXPECT_EQ(pos, 6);
}

TEST(DataBufferStrings, WrittenForms) {
    struct Case {
        const char* name;
        void (*write)(WriteBuffer&, const Qo::PureString&);
        std::string text;
        Bytes expected;
    };
    const std::string nulInside("a\0b", 3);
    // A NUL inside a NUL-terminated text would end it early for a reader, so it is written as a
    // question mark. The 1L and 2L forms put the length in front instead, in one byte or in two
    // with the higher first.
    const Case cases[] = {
        {"NUL-terminated",
         [](WriteBuffer& b, const Qo::PureString& s) { b.WriteQoString(s); },
         "ab",
         {'a', 'b', 0}},
        {"NUL inside becomes ?",
         [](WriteBuffer& b, const Qo::PureString& s) { b.WriteQoString(s); },
         nulInside,
         {'a', '?', 'b', 0}},
        {"NUL-terminated empty",
         [](WriteBuffer& b, const Qo::PureString& s) { b.WriteQoString(s); },
         "",
         {0}},
        {"1L",
         [](WriteBuffer& b, const Qo::PureString& s) { b.WriteQoString1L(s); },
         "hey",
         {3, 'h', 'e', 'y'}},
        {"1L empty", [](WriteBuffer& b, const Qo::PureString& s) { b.WriteQoString1L(s); }, "", {0}},
        {"2L",
         [](WriteBuffer& b, const Qo::PureString& s) { b.WriteQoString2L(s); },
         "hey",
         {0, 3, 'h', 'e', 'y'}},
        {"2L empty", [](WriteBuffer& b, const Qo::PureString& s) { b.WriteQoString2L(s); }, "", {0, 0}},
    };
    for (const Case& c : cases) {
        WriteBuffer buffer;
        c.write(buffer, Qo::PureString(c.text.data(), (int)c.text.size()));
        EXPECT_EQ(bytesOf(buffer), c.expected) << c.name;
    }

    // A null text writes the same as an empty one.
    WriteBuffer nulls;
    nulls.WriteQoString(Qo::PureString());
    nulls.WriteQoString1L(Qo::PureString());
    nulls.WriteQoString2L(Qo::PureString());
    EXPECT_EQ(bytesOf(nulls), (Bytes{0, 0, 0, 0}));
}

TEST(DataBufferStrings, LongTextsAreCutAtTheirPrefixLimit) {
    std::string text300(300, 'x');
    // The marks sit on both sides of the cut. One length byte counts to 255, so indexes 0 to 254
    // are kept: L is the last character written, at buffer index 255 behind the length byte, and N
    // is the first one dropped.
    text300[254] = 'L';
    text300[255] = 'N';
    WriteBuffer one;
    one.WriteQoString1L(Qo::PureString(text300.data(), 300));
    ASSERT_EQ(one.GetLength(), 256);
    EXPECT_EQ((unsigned char)one.GetData()[0], 255);
    EXPECT_EQ(one.GetData()[255], 'L');

    std::string text70k(70000, 'y');
    WriteBuffer two;
    two.WriteQoString2L(Qo::PureString(text70k.data(), 70000));
    ASSERT_EQ(two.GetLength(), 2 + 65535);
    EXPECT_EQ((unsigned char)two.GetData()[0], 0xFF);
    EXPECT_EQ((unsigned char)two.GetData()[1], 0xFF);

    // Lengths above 32767 read back whole: the two-byte length is unsigned.
    int pos = 0;
    Qo::PureString back = two.ReadQoString2L(pos);
    EXPECT_EQ(back.getLength(), 65535);
    EXPECT_EQ(pos, 2 + 65535);
}

TEST(DataBufferStrings, ReadsReturnViewsAndMoveThePosition) {
    WriteBuffer b;
    b.WriteQoString("first");
    b.WriteQoString1L("second");
    b.WriteQoString2L("");
    b.WriteQoString2L("third");
    b.WriteQoString1L("");

    int pos = 0;
    Qo::PureString first = b.ReadQoPureString(pos);
    EXPECT_EQ(textOf(first), "first");
    EXPECT_EQ(first.getText(), b.GetData()); // a view, not a copy
    // Five characters and the NUL. The later positions follow the same way: 1 + 6 more bytes give
    // 13, and the two length bytes of the empty text give 15.
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(textOf(b.ReadQoString1L(pos)), "second");
    EXPECT_EQ(pos, 13);
    Qo::PureString empty = b.ReadQoString2L(pos);
    // An empty text was written but a null view comes back: the stored form keeps no difference
    // between the two.
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(empty.getLength(), 0);
    EXPECT_EQ(pos, 15);
    EXPECT_EQ(textOf(b.ReadQoString2L(pos)), "third");
    EXPECT_TRUE(b.ReadQoString1L(pos).isNull());
    EXPECT_EQ(pos, b.GetLength());

    // At the length a one-byte-length read returns the empty view and keeps the position.
    EXPECT_TRUE(b.ReadQoString1L(pos).isNull());
    EXPECT_EQ(pos, b.GetLength());
    EXPECT_TRUE(b.ReadQoString2L(pos).isNull());
    EXPECT_EQ(pos, b.GetLength());
}

TEST(DataBufferStrings, NulTerminatedReadWithoutNulTakesTheRest) {
    RCOReference<DataBuffer> b = DataBuffer::Copy("abc", 3);
    int pos = 1;
    EXPECT_EQ(textOf(b->ReadQoPureString(pos)), "bc");
    // The position counts the NUL that is not there, so it lands one past the length of 3. The
    // typed read that follows gives 0 and leaves it.
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(b->ReadUInt8(pos), 0);
    EXPECT_EQ(pos, 4);
    // At or beyond the length: empty, and the position becomes length + 1.
    pos = 3;
    EXPECT_TRUE(b->ReadQoPureString(pos).isNull());
    EXPECT_EQ(pos, 4);
}

TEST(DataBufferStrings, DeclaredLengthPastTheDataIsCutAtTheLength) {
    // The literal is split because a hex escape takes in every hex digit that follows, and a, b
    // and c are such digits. The length byte claims nine characters where three remain.
    RCOReference<DataBuffer> one = DataBuffer::Copy("\x09"
                                                    "abc",
                                                    4);
    int pos = 0;
    EXPECT_EQ(textOf(one->ReadQoString1L(pos)), "abc");
    EXPECT_EQ(pos, 4);

    // With the higher byte first, 01 00 claims 256 characters where two remain.
    RCOReference<DataBuffer> two = DataBuffer::Copy("\x01\x00"
                                                    "ab",
                                                    4);
    pos = 0;
    EXPECT_EQ(textOf(two->ReadQoString2L(pos)), "ab");
    EXPECT_EQ(pos, 4);
}

TEST(DataBufferStorage, ConstructionAndFactories) {
    DataBuffer sized(16, false);
    EXPECT_EQ(sized.GetLength(), 16);
    EXPECT_EQ(sized.GetMaxLength(), 16);

    EXPECT_FALSE(DataBuffer::Copy(nullptr, 4));
    EXPECT_FALSE(WriteBuffer::Copy(nullptr, 4));

    RCOReference<WriteBuffer> copy = WriteBuffer::Copy("0123456789", 10);
    // Copy leaves the write position behind the copied bytes, so the next write appends.
    EXPECT_EQ(copy->GetWritePos(), 10);
    EXPECT_EQ(copy->GetLength(), 10);
    copy->WriteUInt8('!');
    EXPECT_EQ(std::string(copy->GetData(), copy->GetLength()), "0123456789!");

    char memory[4] = {'w', 'x', 'y', 'z'};
    RCOReference<DataBuffer> attached = DataBuffer::Attach(memory, 4);
    EXPECT_EQ(attached->GetData(), memory);
    EXPECT_FALSE(attached->OwnsStorage());
    attached = nullptr; // must not release the caller's memory
    EXPECT_EQ(memory[0], 'w');
}

// A write that needs more room doubles the maximum length: 52 plus one byte goes to 104, not to
// the next power of two. Starting without storage, 5 bytes get 8 and 9 bytes get 16.
TEST(DataBufferStorage, GrowthDoublesFromTheMaximumLength) {
    struct Case {
        int startMax;
        int startLength;
        int writeAt;
        int bytes;
        int expectedMax;
    };
    const Case cases[] = {
        {0, 0, 0, 5, 8},      {0, 0, 0, 9, 16},   {16, 16, 16, 1, 32},
        {52, 52, 52, 1, 104}, {16, 0, 0, 16, 16}, // covered already: no growth
    };
    for (const Case& c : cases) {
        DataBuffer b(c.startMax, false);
        b.SetLength(c.startLength);
        int pos = c.writeAt;
        std::string fill(c.bytes, 'q');
        b.Write(pos, c.bytes, fill.data());
        EXPECT_EQ(b.GetMaxLength(), c.expectedMax) << c.startMax << " + " << c.bytes;
        EXPECT_EQ(b.GetLength(), c.writeAt + c.bytes);
    }
}

TEST(DataBufferStorage, GrowthKeepsTheBytesAndSetLengthGrowsExactly) {
    DataBuffer b(0, false);
    int pos = 0;
    b.WriteUInt32(pos, 0xA1B2C3D4);
    b.WriteUInt32(pos, 0x01020304);
    // The two writes filled 8 bytes. SetLength makes room for exactly 20, where growth by doubling
    // would end at 32.
    b.SetLength(20);
    EXPECT_EQ(b.GetMaxLength(), 20);
    EXPECT_EQ(b.GetLength(), 20);
    pos = 0;
    EXPECT_EQ(b.ReadUInt32(pos), 0xA1B2C3D4u);
    EXPECT_EQ(b.ReadUInt32(pos), 0x01020304u);
    b.SetLength(3);
    EXPECT_EQ(b.GetMaxLength(), 20);
    EXPECT_EQ(b.GetLength(), 3);

    // Writing past the length extends it to the end of the write.
    pos = 10;
    b.WriteUInt16(pos, 7);
    // The write covers bytes 10 and 11, so the length goes from 3 straight to 12, within the room
    // of 20.
    EXPECT_EQ(b.GetLength(), 12);

    b.Clear();
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetLength(), 0);
    EXPECT_EQ(b.GetMaxLength(), 0);
}

TEST(DataBufferStorage, SetAndResizeReplaceTheStorage) {
    DataBuffer b(4, false);
    char* adopted = new char[6];
    memcpy(adopted, "sixsix", 6);
    // The buffer keeps using this very array instead of a copy, so the test does not delete it
    // after the call.
    b.Set(adopted, 6);
    EXPECT_EQ(b.GetData(), adopted);
    EXPECT_EQ(b.GetLength(), 6);
    b.Resize(12);
    EXPECT_EQ(b.GetMaxLength(), 12);
    EXPECT_EQ(std::string(b.GetData(), 6), "sixsix");
}

TEST(DataBufferPackage, IsQOPNeedsTheSignatureVersionAndEightBytes) {
    const char header[] = {'Q', 'O', 0x1A, (char)0xCD, 0x05, 0x00, 0x00, 0x00, 0x01};
    RCOReference<DataBuffer> b = DataBuffer::Copy(header, 9);
    EXPECT_TRUE(b->IsQOP(0));
    // Eight bytes remain at offset 1, so this refusal comes from the signature. The 7-byte copy
    // below starts correctly and fails by its size alone.
    EXPECT_FALSE(b->IsQOP(1));
    EXPECT_FALSE(DataBuffer::Copy(header, 7)->IsQOP(0));
    EXPECT_FALSE(b->IsQOP(-1));
    char version4[9];
    memcpy(version4, header, 9);
    version4[4] = 0x04;
    EXPECT_FALSE(DataBuffer::Copy(version4, 9)->IsQOP(0));
}

TEST(DataBufferDigest, MD5HashHexCoversTheLength) {
    RCOReference<DataBuffer> b = DataBuffer::Copy("abcdef", 6);
    // Cuts the data to abc, so the digest below has to be the well-known MD5 of those three
    // letters, in capital hex digits.
    b->SetLength(3);
    Qo::String hex = b->GetMD5HashHex();
    EXPECT_EQ(textOf(hex), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(WriteBufferTest, AttachWritesIntoCallerMemoryUntilItIsFull) {
    char memory[8];
    memset(memory, '.', sizeof(memory));
    // The limit of 4 is half the array, so the dots in the other half would reveal a write past
    // it.
    RCOReference<WriteBuffer> w = WriteBuffer::Attach(memory, 4);
    EXPECT_EQ(w->GetLength(), 0);
    EXPECT_EQ(w->GetMaxLength(), 4);
    w->WriteUInt32(0x41424344);
    EXPECT_EQ(std::string(memory, 4), "ABCD");
    EXPECT_EQ(w->GetData(), memory);

    // One byte more moves the buffer to storage of its own; the caller's memory keeps what
    // it had and receives no more.
    w->WriteUInt8('E');
    EXPECT_NE(w->GetData(), memory);
    EXPECT_TRUE(w->OwnsStorage());
    EXPECT_EQ(std::string(w->GetData(), w->GetLength()), "ABCDE");
    EXPECT_EQ(std::string(memory, 8), "ABCD....");
}

TEST(WriteBufferTest, TakeOverMovesTheStorage) {
    RCOReference<DataBuffer> src = DataBuffer::Copy("payload", 7);
    const char* storage = src->GetData();
    RCOReference<WriteBuffer> w = WriteBuffer::TakeOver(src);
    EXPECT_EQ(w->GetData(), storage);
    EXPECT_EQ(w->GetLength(), 7);
    EXPECT_EQ(w->GetMaxLength(), 7);
    // The position starts at 0 although 7 bytes are there, unlike after Copy, where it stands at
    // the end.
    EXPECT_EQ(w->GetWritePos(), 0);
    EXPECT_EQ(src->GetData(), nullptr);
    EXPECT_EQ(src->GetLength(), 0);
    EXPECT_EQ(src->GetMaxLength(), 0);
}

TEST(WriteBufferTest, AppendsOtherBuffersAndServesAsAnOutputStream) {
    RCOReference<WriteBuffer> w = newWriteBuffer();
    w->Write(DataBuffer::Copy("ab", 2));
    w->Write(WriteBuffer::Copy("cd", 2));
    // Through the base class the same buffer goes on at the same write position: the four bytes
    // already there plus ef and g make 7.
    Qo::OutputStream& stream = *w;
    stream.writeSafe("ef", 2);
    EXPECT_EQ(stream.writeRaw("g", 1), 1);
    EXPECT_EQ(stream.position(), 7);
    stream.close();
    EXPECT_EQ(std::string(w->GetData(), w->GetLength()), "abcdefg");

    // Writing at an explicit position does not move the write position.
    int pos = 0;
    w->WriteUInt8(pos, 'A');
    EXPECT_EQ(w->GetWritePos(), 7);
    EXPECT_EQ(w->GetData()[0], 'A');
}

TEST(WriteBufferTest, AppendingABufferToItselfSurvivesGrowth) {
    RCOReference<WriteBuffer> w = WriteBuffer::Copy("abcd", 4);
    // Without spare room the next write has to allocate, which is the case under test. With room
    // left over, the check would prove nothing about growth.
    ASSERT_EQ(w->GetMaxLength(), 4);
    w->Write(w); // grows while the source is its own storage
    EXPECT_EQ(std::string(w->GetData(), w->GetLength()), "abcdabcd");
}

TEST(WriteBufferTest, WriteRandomAppendsTheCount) {
    for (int n : {0, 1, 4, 7, 32}) {
        WriteBuffer w;
        w.WriteUInt8(9);
        w.WriteRandom(n);
        EXPECT_EQ(w.GetLength(), 1 + n);
        EXPECT_EQ(w.GetWritePos(), 1 + n);
    }
    WriteBuffer a, b;
    a.WriteRandom(32);
    b.WriteRandom(32);
    // Two independent draws of 32 random bytes match with a chance of 1 in 2 to the 256th, so
    // equal contents would mean a repeated sequence.
    EXPECT_NE(bytesOf(a), bytesOf(b));
}

TEST(WriteBufferTest, ReleasedBuffersReturnToTheirPool) {
    // The pools are reached through static calls and shared between tests, so counts are compared
    // with what was live before, not with zero.
    int live = WriteBuffer::GetObjectPool().GetLiveCount();
    int liveData = DataBuffer::GetObjectPool().GetLiveCount();
    {
        RCOReference<WriteBuffer> w = newWriteBuffer();
        RCOReference<DataBuffer> d = DataBuffer::Copy("x", 1);
        EXPECT_EQ(WriteBuffer::GetObjectPool().GetLiveCount(), live + 1);
        EXPECT_EQ(DataBuffer::GetObjectPool().GetLiveCount(), liveData + 1);
    }
    EXPECT_EQ(WriteBuffer::GetObjectPool().GetLiveCount(), live);
    EXPECT_EQ(DataBuffer::GetObjectPool().GetLiveCount(), liveData);
}

TEST(ReadBufferTest, KeepsItsBufferAlive) {
    ReadBuffer reader;
    {
        RCOReference<WriteBuffer> w = newWriteBuffer();
        w->WriteUInt32(0xCAFEBABE);
        // The last outside reference goes at the end of the block, so the read below works only if
        // the reader holds one itself.
        reader.Set(w);
    }
    EXPECT_EQ(reader.GetLength(), 4);
    EXPECT_EQ(reader.ReadUInt32(), 0xCAFEBABEu);

    SubBuffer sub;
    {
        RCOReference<DataBuffer> d = DataBuffer::Copy("hello", 5);
        // Offset 1 and length 3 select ell. There is no NUL in that range, so the string read
        // takes all of it and must stop before the o.
        sub.Set(d, 1, 3);
    }
    int pos = 0;
    EXPECT_EQ(textOf(sub.View().ReadQoPureString(pos)), "ell");
}

TEST(ReadBufferTest, DoesNotFollowGrowthOfItsBuffer) {
    RCOReference<WriteBuffer> w = newWriteBuffer();
    w->WriteUInt32(0x01020304);
    ReadBuffer reader(w);
    SubBuffer sub(RCOReference<DataBuffer>(w.Get()));
    // Growing moves the bytes to new storage; the views keep their length and still read
    // the same bytes.
    for (int i = 0; i < 1000; ++i)
        w->WriteUInt32(0xEEEEEEEE);
    EXPECT_EQ(reader.GetLength(), 4);
    EXPECT_EQ(sub.GetLength(), 4);
    EXPECT_EQ(reader.ReadUInt32(), 0x01020304u);
    // The buffer holds 4004 bytes by now, but the reader's length was fixed at 4 when it was made.
    // This read finds nothing and the position stays.
    EXPECT_EQ(reader.ReadUInt32(), 0u);
    EXPECT_EQ(reader.GetReadPos(), 4);

    // A cleared buffer leaves the view empty instead of dangling.
    w->Clear();
    reader.SetReadPos(0);
    EXPECT_EQ(reader.ReadUInt32(), 0u);
    EXPECT_EQ(reader.GetReadPos(), 0);
}

TEST(ReadBufferTest, CopiesShareBytesAndKeepTheirOwnPosition) {
    ReadBuffer a(PlatformLib::PPtr<DataBuffer>(DataBuffer::Copy("\x00\x01\x00\x02", 4)));
    EXPECT_EQ(a.ReadUInt16(), 1);
    ReadBuffer b = a;
    // The copy starts where the original stood, at 2, and moves on alone, so the original still
    // reads the same value afterwards.
    EXPECT_EQ(b.ReadUInt16(), 2);
    EXPECT_EQ(a.GetReadPos(), 2);
    EXPECT_EQ(a.ReadUInt16(), 2);

    SubBuffer s(RCOReference<DataBuffer>(DataBuffer::Copy("abcdef", 6)));
    SubBuffer part;
    part.Set(s.GetBuffer(), 2, 3);
    SubBuffer copy(part);
    int pos = 0;
    EXPECT_EQ(textOf(copy.View().ReadQoPureString(pos)), "cde");
}

TEST(ReadBufferTest, NullAndAttachedViews) {
    // A reader over no buffer acts like one of length 0, so reading from it needs no null check
    // first.
    ReadBuffer empty{PlatformLib::PPtr<DataBuffer>()};
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.ReadUInt32(), 0u);
    EXPECT_EQ(empty.GetReadPos(), 0);

    const char memory[] = {0x00, 0x00, 0x00, 0x2A};
    ReadBuffer attached = ReadBuffer::Attach(memory, 4);
    // The same address shows that Attach copies nothing, so the memory has to outlive the reader.
    EXPECT_EQ(attached.GetSubBuffer().View().GetData(), memory);
    EXPECT_EQ(attached.ReadInt32(), 42);
}

TEST(ReadBufferTest, CopyAllToWritesTheRestAndMovesToTheEnd) {
    ReadBuffer reader = ReadBuffer::Attach("0123456789", 10);
    reader.SetReadPos(6);
    RCOReference<WriteBuffer> w = WriteBuffer::Copy("ab", 2);
    reader.CopyAllTo(w);
    EXPECT_EQ(std::string(w->GetData(), w->GetLength()), "ab6789");
    EXPECT_EQ(reader.GetReadPos(), 10);
    // The reader already stands at the end, so a second call adds nothing.
    reader.CopyAllTo(w);
    EXPECT_EQ(w->GetLength(), 6);
}
