#pragma once

// Reads telemetry event records as the game server does: the header (type id u16, sequence
// u32, time stamp i64), the value count (u8), then that many tagged values (0 i64, 1 f32,
// 3 one byte, 4 u16 length and text), every field big-endian. Test-only.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qotest {

struct TelemetryValue {
    uint8_t tag = 0;
    int64_t integer = 0;
    float number = 0;
    bool flag = false;
    std::string text;
    bool operator==(const TelemetryValue& o) const {
        return tag == o.tag && integer == o.integer && std::memcmp(&number, &o.number, sizeof number) == 0 &&
               flag == o.flag && text == o.text;
    }
    static TelemetryValue Int(int64_t v) {
        TelemetryValue t;
        t.tag = 0;
        t.integer = v;
        return t;
    }
    static TelemetryValue Float(float v) {
        TelemetryValue t;
        t.tag = 1;
        t.number = v;
        return t;
    }
    static TelemetryValue Bool(bool v) {
        TelemetryValue t;
        t.tag = 3;
        t.flag = v;
        return t;
    }
    static TelemetryValue Text(const std::string& v) {
        TelemetryValue t;
        t.tag = 4;
        t.text = v;
        return t;
    }
};

struct TelemetryRecord {
    uint16_t type = 0;
    uint32_t sequence = 0;
    int64_t timeStamp = 0;
    uint8_t count = 0;
    std::vector<TelemetryValue> values;
};

// Decodes one record from the front of [p, p + n); used receives its length. False for a
// short record or an unknown tag.
inline bool decodeTelemetryRecord(const uint8_t* p, size_t n, TelemetryRecord& out, size_t* used = nullptr) {
    size_t at = 0;
    auto be = [&](int width, uint64_t& v) {
        if (n - at < size_t(width))
            return false;
        v = 0;
        for (int i = 0; i < width; ++i)
            v = (v << 8) | p[at++];
        return true;
    };
    uint64_t v = 0;
    if (n < 15)
        return false;
    be(2, v);
    out.type = uint16_t(v);
    be(4, v);
    out.sequence = uint32_t(v);
    be(8, v);
    out.timeStamp = int64_t(v);
    be(1, v);
    out.count = uint8_t(v);
    out.values.clear();
    for (int i = 0; i < out.count; ++i) {
        TelemetryValue value;
        if (!be(1, v))
            return false;
        value.tag = uint8_t(v);
        switch (value.tag) {
        case 0:
            if (!be(8, v))
                return false;
            value.integer = int64_t(v);
            break;
        case 1: {
            if (!be(4, v))
                return false;
            const uint32_t bits = uint32_t(v);
            std::memcpy(&value.number, &bits, sizeof bits);
            break;
        }
        case 3:
            if (!be(1, v))
                return false;
            value.flag = v != 0;
            break;
        case 4:
            if (!be(2, v) || n - at < v)
                return false;
            value.text.assign(reinterpret_cast<const char*>(p + at), size_t(v));
            at += size_t(v);
            break;
        default:
            return false;
        }
        out.values.push_back(value);
    }
    if (used)
        *used = at;
    return true;
}

inline bool decodeTelemetryRecord(const std::vector<uint8_t>& bytes, TelemetryRecord& out,
                                  size_t* used = nullptr) {
    return decodeTelemetryRecord(bytes.data(), bytes.size(), out, used);
}

} // namespace qotest
