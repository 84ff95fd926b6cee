// The property kinds the telemetry sections use, at their edges, byte for byte: the text map,
// the little-endian counter map, the user map, the send queue and the event buffer.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CompositeFixtures.h"
#include "PlatformLib/CompositeProperty.h"
#include "PlatformLib/ConfigFile.h"
#include "PlatformLib/Property.h"

namespace telemetrykindstest {

using namespace PlatformLib;
using compositetest::InnerSection;
using Bytes = std::vector<uint8_t>;

Bytes BytesOfBuffer(const WriteBuffer& wb) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(wb.GetData());
    return Bytes(p, p + wb.GetLength());
}

// The reader works on a DataBuffer made with Copy, not on the vector itself, which is why callers
// may pass a braced list that is gone at the end of the statement.
ReadBuffer ReaderOf(const Bytes& bytes) {
    return ReadBuffer(
        PPtr<DataBuffer>(DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))));
}

// Captures what save writes. The ConfigFile gets a fresh WriteBuffer as its output, and the bytes
// in it become the returned string, so save must finish its writing before it returns.
std::string Text(const std::function<void(ConfigFile&)>& save) {
    ConfigFile file;
    RCOReference<WriteBuffer> out(new WriteBuffer(256));
    file.SetOutput(out);
    save(file);
    const Bytes b = BytesOfBuffer(*out);
    return std::string(b.begin(), b.end());
}

// The expected stream form of an InnerSection: a version byte of 1, the value as four big-endian
// bytes, then the label with a closing zero. Section(5, "first") gives 1, 0, 0, 0, 5, the five
// letters and 0, which is 11 bytes.
Bytes Section(uint32_t value, const std::string& label) {
    Bytes b = {1, uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    b.insert(b.end(), label.begin(), label.end());
    b.push_back(0);
    return b;
}

// One const instance of each property serves the whole file, because the value to write, measure
// or fill is passed in with the call.
const HashMapProperty<StringProperty, StringProperty> textMap;
const HashMapProperty<UInt32LEProperty, UInt32LEProperty> counterMap;
const HashMapProperty<UInt64LEProperty, ObjectProperty<InnerSection>> userMap;
const QueueProperty<ObjectProperty<InnerSection>> sendQueue;
const WriteBufferProperty eventBuffer;

TEST(TelemetryPropertyKinds, EdgesByteForByte) {
    // write returns the property's GetSize as a single byte, and the loop below puts that byte in
    // front of what was really written. The first number in bytes is therefore the announced size,
    // so a new case must stay under 256 bytes.
    struct Case {
        const char* label;
        std::function<Bytes(WriteBuffer&)> write;
        Bytes bytes;
    };
    const Case cases[] = {
        {"an empty map",
         [](WriteBuffer& wb) {
             HashMap<Qo::String, Qo::String> m;
             textMap.Write(wb, m);
             return Bytes{uint8_t(textMap.GetSize(m))};
         },
         {4, 0, 0, 0, 0}},
        {"an empty queue",
         [](WriteBuffer& wb) {
             CopyableQueue<InnerSection> q;
             sendQueue.Write(wb, q);
             return Bytes{uint8_t(sendQueue.GetSize(q))};
         },
         {4, 0, 0, 0, 0}},
        {"a map of a to b",
         [](WriteBuffer& wb) {
             HashMap<Qo::String, Qo::String> m;
             // The size of 8 is four bytes of big-endian count plus two bytes for each one-letter
             // text with its closing zero.
             m[Qo::String("a")] = Qo::String("b");
             textMap.Write(wb, m);
             return Bytes{uint8_t(textMap.GetSize(m))};
         },
         {8, 0, 0, 0, 1, 'a', 0, 'b', 0}},
        {"a little-endian counter map",
         [](WriteBuffer& wb) {
             HashMap<unsigned int, unsigned int> m;
             // 0x0102 comes out as 2, 1, 0, 0 while the entry count in front stays big-endian as
             // 0, 0, 0, 1. The little-endian order belongs to the key and value properties, not to
             // the map around them.
             m[0x0102u] = 3u;
             counterMap.Write(wb, m);
             return Bytes{uint8_t(counterMap.GetSize(m))};
         },
         {12, 0, 0, 0, 1, 2, 1, 0, 0, 3, 0, 0, 0}},
        {"a null write buffer",
         [](WriteBuffer& wb) {
             // A null buffer still takes the full 12-byte header. Capacity and length are both -1
             // and the position is 0, which keeps it apart from an empty buffer, whose length
             // would be 0.
             RCOReference<WriteBuffer> none;
             eventBuffer.Write(wb, none);
             return Bytes{uint8_t(eventBuffer.GetSize(none))};
         },
         {12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RCOReference<WriteBuffer> wb(new WriteBuffer(64));
        Bytes got = c.write(*wb);
        const Bytes written = BytesOfBuffer(*wb);
        got.insert(got.end(), written.begin(), written.end());
        EXPECT_EQ(got, c.bytes);
    }

    // The null buffer reads back as null.
    RCOReference<WriteBuffer> back(new WriteBuffer(4));
    // The target was given a real buffer beforehand, so the check for null below shows that the
    // read clears it.
    ReadBuffer rb = ReaderOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    ASSERT_TRUE(eventBuffer.Read(rb, back));
    EXPECT_FALSE(back);
}

TEST(TelemetryPropertyKinds, AnEventBufferKeepsCapacityLengthAndPosition) {
    RCOReference<WriteBuffer> events(new WriteBuffer(10240));
    for (int i = 0; i < 30; ++i)
        events->WriteUInt8(uint8_t(i));
    ASSERT_EQ(events->GetWritePos(), 30);
    RCOReference<WriteBuffer> out(new WriteBuffer(64));
    eventBuffer.Write(*out, events);
    const Bytes bytes = BytesOfBuffer(*out);
    EXPECT_EQ(eventBuffer.GetSize(events), 42u);
    ASSERT_EQ(bytes.size(), 42u);
    // The header is capacity, length and write position, four big-endian bytes each. 10240 is
    // 0x2800, hence 0, 0, 0x28, 0, and the 30 event bytes bring the total to 42.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), (Bytes{0, 0, 0x28, 0, 0, 0, 0, 30, 0, 0, 0, 30}));

    RCOReference<WriteBuffer> back;
    ReadBuffer rb = ReaderOf(bytes);
    ASSERT_TRUE(eventBuffer.Read(rb, back));
    ASSERT_TRUE(back);
    // The capacity survives although the stream holds just 30 content bytes, so it has to come
    // from the header and not from the amount of data.
    EXPECT_EQ(back->GetMaxLength(), 10240);
    EXPECT_EQ(back->GetLength(), 30);
    EXPECT_EQ(back->GetWritePos(), 30);
    EXPECT_EQ(BytesOfBuffer(*back), Bytes(bytes.begin() + 12, bytes.end()));
}

TEST(TelemetryPropertyKinds, AQueueCutInItsSecondPacketKeepsTheFirstAndFails) {
    Bytes bytes = {0, 0, 0, 3};
    const Bytes first = Section(5, "first"), second = Section(6, "second");
    bytes.insert(bytes.end(), first.begin(), first.end());
    // The count promises three packets, but the second stops after its version byte and two of the
    // four value bytes. Read reports failure and still leaves the first packet in the queue, so a
    // false result does not mean an untouched queue.
    bytes.insert(bytes.end(), second.begin(), second.begin() + 3);
    CopyableQueue<InnerSection> q;
    ReadBuffer rb = ReaderOf(bytes);
    EXPECT_FALSE(sendQueue.Read(rb, q));
    ASSERT_EQ(q.GetCount(), 1);
    InnerSection head;
    ASSERT_TRUE(q.Pop(head));
    EXPECT_EQ(head.GetValue(), 5u);
}

TEST(TelemetryPropertyKinds, ConfigurationTextsOfTheUserAndCounterMaps) {
    HashMap<unsigned long long, InnerSection> users;
    InnerSection user;
    user.SetValue(6);
    user.SetLabel(Qo::String("x"));
    users[5ull] = user;
    // Section values need the long form, an Item with Key and Value, where Value also names the
    // section type. The counter map below has plain values and gets one line per entry, with the
    // key as the name.
    EXPECT_EQ(Text([&](ConfigFile& f) { userMap.SaveToConfig(f, "Users", users); }),
              "Users = [\n\tItem = {\n\t\tKey = \"5\"\n\t\tValue:TestInner = {\n\t\t\tValue = \"6\"\n"
              "\t\t\tLabel = \"x\"\n\t\t}\n\t}\n]\n");
    HashMap<unsigned int, unsigned int> counters;
    counters[1u] = 12u;
    EXPECT_EQ(Text([&](ConfigFile& f) { counterMap.SaveToConfig(f, "EventIDMap", counters); }),
              "EventIDMap = [\n\t1 = \"12\"\n]\n");
}

} // namespace telemetrykindstest
