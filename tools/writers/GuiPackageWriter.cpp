/*
 * Writes each GUI package to its own file in a folder, with entries sorted by name.
 */
#include "writers/GuiPackageWriter.h"

#include <algorithm>

namespace qotest {

namespace {

// The package is a copy, so the caller's entries keep their order; equal names stay in the order
// added.
bool writeSorted(PackageWriter package, const std::string& path) {
    std::stable_sort(package.entries.begin(), package.entries.end(),
                     [](const PackageEntry& a, const PackageEntry& b) { return a.name < b.name; });
    return package.write(path);
}

} // namespace

bool GuiPackageWriter::write(const std::string& folder) {
    // Stops at the first failure, leaving earlier files written; an empty optional package counts
    // as success.
    return writeSorted(cfg, folder + "/gui_cfg.qop") && writeSorted(gui, folder + "/gui.qop") &&
           writeSorted(txt, folder + "/txt.qop") &&
           (sfx.entries.empty() || writeSorted(sfx, folder + "/gui_sfx.qop")) &&
           (game.entries.empty() || writeSorted(game, folder + "/game_cfg.qop")) &&
           (catalogue.entries.empty() || writeSorted(catalogue, folder + "/PTSData.qop")) &&
           (push.entries.empty() || writeSorted(push, folder + "/PushNotifData.qop"));
}

} // namespace qotest
