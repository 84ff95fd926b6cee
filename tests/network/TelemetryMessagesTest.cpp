// The messages of the telemetry channel 'M' byte by byte, against the game server's own
// reading of them (netserver/TelemetryDecoder, with its own SHA-256): the configuration
// request, one event's packet, the hash again after a refusal, and every form of the two
// server replies.

#include "PlatformLib/GameServerTelemetryMessages.h"
#include "netserver/TelemetryDecoder.h"
#include "netserver/TelemetryRecords.h"
#include "support/FileSystemSupport.h"
#include "writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace PlatformLib;
using Bytes = std::vector<uint8_t>;

// Writes two lowercase digits per byte, high nibble first, so 0x4d becomes "4d". A position in the
// text is therefore twice the byte offset, which the packet test relies on when it cuts at 8 and
// 16.
std::string Hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Copies the bytes out so that a test can compare them as values after the buffer is gone. The
// pointer is dereferenced at once, so it must not be null.
Bytes BytesOf(const DataBuffer* b) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(b->GetData());
    return Bytes(p, p + b->GetLength());
}

RCOReference<DataBuffer> BufferOf(const Bytes& bytes) {
    return DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

ReadBuffer ReaderOf(const Bytes& bytes) {
    return ReadBuffer(PPtr<DataBuffer>(BufferOf(bytes)));
}

// A message as the channel sends it: its byte, then what the writer added.
RCOReference<WriteBuffer> ChannelBuffer(int payload) {
    // Room for the payload and the channel byte in front of it: a payload of 18 gives a capacity
    // of 19.
    RCOReference<WriteBuffer> wb(new WriteBuffer(1 + payload));
    // Has to be written first. The tests hand the decoder the message from begin() + 1, because it
    // reads what follows this byte.
    wb->WriteUInt8(uint8_t(kTelemetryChannel));
    return wb;
}

// Eighteen bytes behind the channel byte.
TEST(TelemetryMessages, TheConfigurationRequestIsEighteenBigEndianBytes) {
    RCOReference<WriteBuffer> wb = ChannelBuffer(kTelemetryConfigRequestSize);
    // All sixteen argument bytes differ, so a swapped field or a reversed byte order shows in the
    // expected text. Two leading bytes and two 8-byte numbers make the 18.
    WriteTelemetryConfigRequest(*wb, 0x0102030405060708ull, 0x1112131415161718ull);
    const Bytes message = BytesOf(wb.Get());
    ASSERT_EQ(message.size(), 1u + 18u);
    EXPECT_EQ(Hex(message), "4d"
                            "00"
                            "03"
                            "0102030405060708"
                            "1112131415161718");
    qotest::TelemetryConfigRequest decoded;
    // The second check goes through the server's own reader, so the writer and the literal above
    // can't share a mistake unnoticed.
    ASSERT_TRUE(
        qotest::TelemetryDecoder::decodeConfigRequest(Bytes(message.begin() + 1, message.end()), decoded));
    EXPECT_EQ(decoded.kind, 3);
    EXPECT_EQ(decoded.userID, 0x0102030405060708ull);
    EXPECT_EQ(decoded.configHash, 0x1112131415161718ull);
}

// One record of 20 bytes: type 7, sequence 0, a time stamp, one float value.
Bytes TwentyByteRecord() {
    // Fields are big-endian: 2 bytes of type, 4 of sequence, 8 of time stamp, then 2 more bytes
    // and the float, whose 3f 80 00 00 is 1.0. That is 2 + 4 + 8 + 2 + 4 = 20.
    return {0x00, 0x07, 0,    0,    0,    0,    0x00, 0x00, 0x00, 0x11,
            0x22, 0x33, 0x44, 0x55, 0x01, 0x01, 0x3f, 0x80, 0x00, 0x00};
}

// Builds the packet the layout test spells out. The values make byte order visible: 2020 is
// 0x07e4, 41 is 0x29, and the user id has different upper and lower halves.
TelemetryDataSectionClient OneEventPacket() {
    TelemetryDataSectionClient packet;
    packet.SetGroupID(6);
    packet.SetUserID(0x0000000100000002ull);
    packet.SetTelemetryVersion(2020);
    packet.SetConnectionType(GSConnectionType_Wifi);
    packet.SetPreviousEvents(41);
    packet.SetEventNum(1);
    packet.SetData(BufferOf(TwentyByteRecord()));
    // Must come after the setters, because the hash covers what they store. A field changed later
    // needs another call, as the retry test does.
    packet.SetSectionHash();
    return packet;
}

// Sizes the buffer from the packet itself, so it works with and without records. The check is an
// EXPECT because ASSERT macros can't be used in a function that returns a value.
Bytes PacketMessage(const TelemetryDataSectionClient& packet) {
    RCOReference<WriteBuffer> wb = ChannelBuffer(TelemetryDataPacketSize(packet));
    EXPECT_TRUE(WriteTelemetryDataPacket(*wb, packet));
    return BytesOf(wb.Get());
}

TEST(TelemetryMessages, OneTwentyByteEventMakesAFiftyFourBytePacket) {
    qotest::TelemetryRecord record;
    size_t used = 0;
    // Proves first that the hand-written bytes are one complete record with nothing left over. A
    // later failure then points at the packet around it.
    ASSERT_TRUE(qotest::decodeTelemetryRecord(TwentyByteRecord(), record, &used));
    ASSERT_EQ(used, 20u);

    const TelemetryDataSectionClient packet = OneEventPacket();
    const Bytes message = PacketMessage(packet);
    // 4 bytes up to the section version, 4 of hash, 22 from group to event count, 4 of record
    // length and the 20 of the record make 54.
    ASSERT_EQ(message.size(), 54u);
    // In this text the range from 0 to 8 covers four bytes, and position 16 is byte offset 8. The
    // hash between them is compared as a number instead. Most fields behind it are little-endian,
    // so 2020 reads "e407", while the record length 20 is big-endian and reads "00000014".
    const std::string hex = Hex(message);
    // channel, command, format, section version
    EXPECT_EQ(hex.substr(0, 8), "4d020c01");
    // offset 4: the hash, little-endian
    const uint32_t hash = packet.GetHash();
    // The top byte is cast before its shift: a value of 0x80 or more, promoted to int, would be
    // shifted into the sign bit.
    EXPECT_EQ(message[4] | message[5] << 8 | message[6] << 16 | uint32_t(message[7]) << 24, hash);
    // offset 8 on: group, retry, user, client number, connection type, earlier events, count,
    // then the record's length (big-endian) and the record
    EXPECT_EQ(hex.substr(16), "06000000"
                              "00"
                              "0200000001000000"
                              "e407"
                              "04"
                              "29000000"
                              "0100"
                              "00000014" +
                                  Hex(TwentyByteRecord()));

    qotest::TelemetryPacket decoded;
    ASSERT_TRUE(qotest::TelemetryDecoder::decodePacket(Bytes(message.begin() + 1, message.end()), decoded));
    // expectedHash is the decoder's own calculation over the bytes it received, so equality means
    // that both sides hash the same fields in the same form.
    EXPECT_EQ(decoded.hash, decoded.expectedHash);
    EXPECT_EQ(decoded.eventNum, 1);
    EXPECT_EQ(decoded.data, TwentyByteRecord());
}

TEST(TelemetryMessages, TheHashFollowsEveryRefusal) {
    TelemetryDataSectionClient packet = OneEventPacket();
    // Starts with the hash for retry count 0, so that the first retry is compared with the first
    // sending.
    uint32_t previous = packet.GetHash();
    for (int retry = 1; retry <= 3; ++retry) {
        packet.SetRetryCount((unsigned char)retry);
        // Without this the packet would carry the hash of the previous retry count, and the
        // decoder's calculation would disagree.
        packet.SetSectionHash();
        const Bytes message = PacketMessage(packet);
        qotest::TelemetryPacket decoded;
        ASSERT_TRUE(
            qotest::TelemetryDecoder::decodePacket(Bytes(message.begin() + 1, message.end()), decoded));
        EXPECT_EQ(decoded.retryCount, retry);
        EXPECT_EQ(decoded.hash, decoded.expectedHash) << retry;
        EXPECT_NE(decoded.hash, previous);
        previous = decoded.hash;
    }
    // A packet without records hashes a single zero byte for them.
    TelemetryDataSectionClient empty;
    // No field has been set, so this also shows that a default packet can be hashed, written and
    // decoded.
    empty.SetSectionHash();
    const Bytes message = PacketMessage(empty);
    qotest::TelemetryPacket decoded;
    ASSERT_TRUE(qotest::TelemetryDecoder::decodePacket(Bytes(message.begin() + 1, message.end()), decoded));
    EXPECT_FALSE(decoded.hasData);
    EXPECT_EQ(decoded.hash, decoded.expectedHash);
}

TEST(TelemetryMessages, ConfigurationRepliesAreTakenOnlyWhole) {
    const uint64_t user = 0x42;
    const Bytes forty(40, 'x');
    struct Case {
        const char* label;
        Bytes reply;
        TelemetryConfigReply::Kind kind;
    };
    // The declared length has to be at least 1 and no more than the bytes that follow the header.
    // With 40 bytes present, 0 and 41 are ignored while 5 and 40 are taken. A reply of one byte
    // counts only if it is 15.
    const Case cases[] = {
        {"15", {15}, TelemetryConfigReply::Unchanged},
        {"one other byte", {14}, TelemetryConfigReply::Ignored},
        {"empty", {}, TelemetryConfigReply::Ignored},
        {"twelve bytes", Bytes(12, 0), TelemetryConfigReply::Ignored},
        {"header alone", qotest::telemetryConfigReply(user, 1, {}), TelemetryConfigReply::Ignored},
        {"length 0", qotest::telemetryConfigReply(user, 0, forty), TelemetryConfigReply::Ignored},
        {"foreign user", qotest::telemetryConfigReply(user + 1, 40, forty), TelemetryConfigReply::Ignored},
        {"length over the data", qotest::telemetryConfigReply(user, 41, forty),
         TelemetryConfigReply::Ignored},
        {"length 5 of 40", qotest::telemetryConfigReply(user, 5, forty), TelemetryConfigReply::Full},
        {"length 40", qotest::telemetryConfigReply(user, 40, forty), TelemetryConfigReply::Full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new reader for each case, so that what one case has consumed can't affect the next.
        ReadBuffer rb = ReaderOf(c.reply);
        const TelemetryConfigReply reply = ReadTelemetryConfigReply(rb, user);
        EXPECT_EQ(reply.kind, c.kind);
        if (c.kind == TelemetryConfigReply::Full) {
            // Every byte after the header counts, for the digest too.
            EXPECT_EQ(BytesOf(reply.data.Get()), forty);
            EXPECT_EQ(reply.hash, qotest::TelemetryDecoder::configHash(forty));
        }
    }
}

TEST(TelemetryMessages, APackedConfigurationGivesItsFirstFile) {
    // Declared first and so destroyed last, after the buffers that come out of the package.
    qotest::PackageManagerScope packages;
    const std::string text = "TelemetryClient:TelemetryClient = {\n}\n";
    qotest::PackageWriter writer;
    writer.add("telemetry.cfg", text);
    // The second entry shows that the first is picked, and that the contents aren't joined.
    writer.add("other.cfg", std::string("other"));
    const Bytes package = writer.build();
    RCOReference<DataBuffer> content = TelemetryConfigContent(BufferOf(package));
    // An ASSERT, because BytesOf below would dereference a null result.
    ASSERT_TRUE(content.Get());
    EXPECT_EQ(BytesOf(content.Get()), Bytes(text.begin(), text.end()));
    // Text is used as it is.
    RCOReference<DataBuffer> plain = BufferOf(Bytes(text.begin(), text.end()));
    // Compares pointers, not contents: text comes back as the very same buffer, without a copy.
    EXPECT_EQ(TelemetryConfigContent(plain).Get(), plain.Get());
    // A package that does not read gives nothing.
    Bytes broken(package.begin(), package.begin() + 12);
    // Twelve bytes are still taken for a package. Had they passed for text, the same buffer would
    // have come back instead of null.
    EXPECT_FALSE(TelemetryConfigContent(BufferOf(broken)).Get());
}

TEST(TelemetryMessages, DataRepliesNameTheirPacketOnlyWhenAccepted) {
    struct Case {
        const char* label;
        Bytes reply;
        bool valid, accepted, hasGroupID;
        uint32_t groupID;
    };
    // The first byte is the status, 0 for accepted, followed by a big-endian group id of four
    // bytes: 0 0 0 7 is 7. With three bytes left the reply still counts as accepted, but names no
    // group. After a refusal the id is not reported even though it is there. An empty reply is not
    // valid.
    const Case cases[] = {
        {"accepted 7", {0, 0, 0, 0, 7}, true, true, true, 7},
        {"accepted without id", {0, 0, 0, 7}, true, true, false, 0},
        {"refused", {1, 0, 0, 0, 7}, true, false, false, 0},
        {"no status", {}, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ReadBuffer rb = ReaderOf(c.reply);
        const TelemetryDataReply reply = ReadTelemetryDataReply(rb);
        EXPECT_EQ(reply.valid, c.valid);
        EXPECT_EQ(reply.accepted, c.accepted);
        EXPECT_EQ(reply.hasGroupID, c.hasGroupID);
        EXPECT_EQ(reply.groupID, c.groupID);
    }
}

} // namespace
