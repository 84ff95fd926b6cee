#pragma once

// Test-only builders of installed tables: table.cfg texts, a small icon file, and table
// packages or folders holding "meta/table.cfg", "meta/icon.qot" and, for a skin variant,
// "meta/base/table.cfg".

#include "writers/PackageWriter.h"
#include "writers/TextureFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

class TableCfgBuilder {
public:
    // "key=value" on a line of its own (the key without its "=").
    TableCfgBuilder& set(const std::string& key, const std::string& value) {
        m_text += key + "=" + value + "\n";
        return *this;
    }
    // Bytes as they are (a byte-order mark, malformed lines, "\r\n" endings).
    TableCfgBuilder& raw(const std::string& bytes) {
        m_text += bytes;
        return *this;
    }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// The description of a table with that context id (and name, when given).
inline TableCfgBuilder tableCfg(int contextId, const std::string& name = "") {
    TableCfgBuilder cfg;
    cfg.set("name", name.empty() ? "Table " + std::to_string(contextId) : name);
    cfg.set("contextId", std::to_string(contextId));
    return cfg;
}

// A 2 x 2 RGBA icon in the engine's texture format.
inline std::vector<uint8_t> tableIcon() {
    return qotPlaneFile(22, 2, 2, 1, patternPixels(32, 2, 2, 1));
}

// The entries of one table, by their names inside the table's root.
struct TableFiles {
    std::string cfg;
    bool icon = true;
    std::string baseCfg; // "meta/base/table.cfg" when not empty
    std::vector<std::pair<std::string, std::string>> extra;

    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries() const {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
        out.push_back({"meta/table.cfg", std::vector<uint8_t>(cfg.begin(), cfg.end())});
        if (icon)
            out.push_back({"meta/icon.qot", tableIcon()});
        if (!baseCfg.empty())
            out.push_back({"meta/base/table.cfg", std::vector<uint8_t>(baseCfg.begin(), baseCfg.end())});
        for (const auto& e : extra)
            out.push_back({e.first, std::vector<uint8_t>(e.second.begin(), e.second.end())});
        return out;
    }
};

inline std::vector<uint8_t> tablePackage(const TableFiles& files) {
    PackageWriter writer;
    for (const auto& e : files.entries())
        writer.add(e.first, e.second);
    return writer.build();
}

} // namespace qotest
