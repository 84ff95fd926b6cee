#pragma once

// The table builder: a table's source folder (data/tables/<name>/: table.cfg, the rules,
// SVG art, sounds) into the package the game installs, "<name>.qop" in the output folder.
//
//     tablebuilder::BuildResult r = tablebuilder::buildTable("data/tables/mini", "out");
//
// The package is written to a temporary file beside it and renamed over it when complete,
// so a failed build leaves the folder as it was. The same source gives the same bytes.

#include "table_builder/Params.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tablebuilder {

struct PackageEntries {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries; // in name order
};

// Every entry of the table's package; throws BuildError.
PackageEntries buildEntries(const std::string& sourceFolder);
std::vector<uint8_t> packageBytes(const PackageEntries& entries);

enum class BuildResult { Built, UpToDate };

// Builds `sourceFolder` into `outFolder`/<folder name>.qop unless the package is newer than
// every file of the source and than `tool` (the builder's own program; empty: not checked),
// or `force`. Throws BuildError.
BuildResult buildTable(const std::string& sourceFolder, const std::string& outFolder, bool force = false,
                       const std::string& tool = "");

// The package's name for a source folder.
std::string packageName(const std::string& sourceFolder);

} // namespace tablebuilder
