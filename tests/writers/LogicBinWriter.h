#pragma once

// Test-only writer of binary logic files. Strings that go through the dictionary (class,
// property, signal and slot names, value texts) are introduced with 0xFFFF the first time
// and written as their index afterwards; the raw writers let a test build broken files.
//
//     LogicBinWriter w;
//     w.Name("Table");
//     w.Object("Timer", "t1");
//     w.EndObjects();
//     w.BeginProperties(0); w.Property("delay", "1.5"); w.EndObjectProperties();
//     w.EndProperties();
//     w.Connection(0, "done", 1, "start");
//     w.EndConnections();

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qotest {

class LogicBinWriter {
public:
    // The logic's name; null writes the length byte 255.
    void Name(const std::string& name) { Str(name); }
    void NullName() { U8(255); }

    void Object(const std::string& className, const std::string& id) {
        Dict(className);
        Str(id);
    }
    void ObjectNullId(const std::string& className) {
        Dict(className);
        U8(255);
    }
    void EndObjects() { Dict("END"); }

    void BeginProperties(uint16_t objectIndex) { U16(objectIndex); }
    // A value as its text (a dictionary string).
    void Property(const std::string& name, const std::string& text) {
        Dict(name);
        Dict(text);
    }
    // The script's None: a new dictionary string with the length byte 255.
    void PropertyNull(const std::string& name) {
        Dict(name);
        U16(0xFFFF);
        U8(255);
    }
    // An object reference: the u16 object index (0xFFFF for none).
    void PropertyObject(const std::string& name, uint16_t objectIndex) {
        Dict(name);
        U16(objectIndex);
    }
    void EndObjectProperties() { Dict("END"); }
    void EndProperties() { U16(0xFFFF); }

    void Connection(uint16_t source, const std::string& signal, uint16_t destination,
                    const std::string& slot) {
        U16(source);
        Dict(signal);
        U16(destination);
        Dict(slot);
    }
    void EndConnections() { U16(0xFFFF); }

    // ---- raw pieces --------------------------------------------------------------------
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        bytes.push_back(uint8_t(v & 0xFF));
        bytes.push_back(uint8_t(v >> 8));
    }
    // A length byte and the bytes (the length is the low 8 bits of the size).
    void Str(const std::string& s) {
        U8(uint8_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    // A dictionary string: its index when seen before, else 0xFFFF and the string.
    void Dict(const std::string& s) {
        const auto found = m_Indices.find(s);
        if (found != m_Indices.end()) {
            U16(found->second);
            return;
        }
        const uint16_t index = uint16_t(m_Indices.size());
        m_Indices[s] = index;
        U16(0xFFFF);
        Str(s);
    }

    std::vector<uint8_t> bytes;

private:
    std::map<std::string, uint16_t> m_Indices;
};

} // namespace qotest
