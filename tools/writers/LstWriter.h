#pragma once

// Builder of string-table texts (".lst"): the header line, entries and any raw
// bytes, in the order added.

#include <string>

namespace qotest {

class LstBuilder {
public:
    // With the "<UTF-8>" header line (and what follows it on that line), or none at all.
    explicit LstBuilder(bool withHeader = true, const std::string& headerRest = "")
        : m_text(withHeader ? "<UTF-8>" + headerRest + "\r\n" : "") {}

    LstBuilder& entry(const std::string& key, const std::string& text) {
        m_text += "[" + key + "]\r\n{" + text + "}\r\n";
        return *this;
    }
    // Bytes as they are (malformed UTF-8, stray brackets, comments).
    LstBuilder& raw(const std::string& bytes) {
        m_text += bytes;
        return *this;
    }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

} // namespace qotest
