#pragma once

// What the telemetry value tests share: a recording sink installed for each test, a fixed
// record time stamp and a settable user number, and byte helpers.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/GameServerEvent.h"
#include "PlatformLib/GameServerValues.h"
#include "PlatformLib/TelemetrySink.h"
#include "netserver/TelemetryRecords.h"
#include "support/RecordingTelemetrySink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace telemetrytest {

using Bytes = std::vector<uint8_t>;

// The time stamp every record carries in these tests: synchronised, 0x11223344 seconds and
// a fraction of 0x556677.
const int64_t kTimeStamp = 0x0000001122334455ll;

inline uint32_t& UserNumber() {
    static uint32_t number = 0;
    return number;
}

inline int64_t FixedTimeStamp() {
    return kTimeStamp;
}
inline uint32_t CurrentUserNumber() {
    return UserNumber();
}

inline std::string THex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

inline std::string TStr(const Qo::PureString& s) {
    return qotest::RecordingTelemetrySink::str(s);
}

inline Bytes TBytesOf(const PlatformLib::WriteBuffer& wb) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(wb.GetData());
    return Bytes(p, p + wb.GetLength());
}

inline PlatformLib::ReadBuffer TReaderOf(const Bytes& bytes) {
    return PlatformLib::ReadBuffer(PlatformLib::PPtr<PlatformLib::DataBuffer>(
        PlatformLib::DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))));
}

// The persisted form of a value, written into a buffer of exactly its declared size.
template <class V> Bytes TPersisted(const V& value) {
    PlatformLib::RCOReference<PlatformLib::WriteBuffer> wb(
        new PlatformLib::WriteBuffer(int(value.GetDataSize())));
    value.Write(*wb);
    return TBytesOf(*wb);
}

class TelemetryTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserNumber() = 0;
        previousSink = PlatformLib::SetTelemetrySink(&sink);
        previousTime = PlatformLib::SetTelemetryTimeStampSource(&FixedTimeStamp);
        previousUser = PlatformLib::SetTelemetryUserNumberSource(&CurrentUserNumber);
    }
    void TearDown() override {
        PlatformLib::SetTelemetryUserNumberSource(previousUser);
        PlatformLib::SetTelemetryTimeStampSource(previousTime);
        PlatformLib::SetTelemetrySink(previousSink);
    }

    // The records written so far, decoded; each must be exactly its declared size.
    std::vector<qotest::TelemetryRecord> Decoded() const {
        std::vector<qotest::TelemetryRecord> out;
        for (const auto& r : sink.records) {
            qotest::TelemetryRecord record;
            size_t used = 0;
            EXPECT_TRUE(qotest::decodeTelemetryRecord(r.bytes, record, &used)) << r.type;
            EXPECT_EQ(used, r.bytes.size()) << r.type;
            EXPECT_EQ(r.declaredSize, r.bytes.size()) << r.type;
            out.push_back(record);
        }
        return out;
    }

    qotest::RecordingTelemetrySink sink;
    PlatformLib::TelemetrySink* previousSink = nullptr;
    PlatformLib::TelemetryTimeStampSource previousTime = nullptr;
    PlatformLib::TelemetryUserNumberSource previousUser = nullptr;
};

} // namespace telemetrytest
