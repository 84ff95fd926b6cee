/*
 * Runs the whole build of a table: reads the layout, makes each package entry in memory, packs
 * them and puts the package in place in one step. buildTable first compares file times and may
 * stop there; otherwise buildEntries collects named byte vectors, packageBytes joins them and
 * writeAtomically stores the result. The layout is the shared state, and the order of steps on it
 * counts: logic and settings are settled before meshes are merged, and fonts are made before the
 * animations that draw with them.
 */
#include "table_builder/Build.h"

#include "Qo/Config.h"
#include "table_builder/Art.h"
#include "table_builder/DotMatrixArt.h"
#include "table_builder/Layout.h"
#include "table_builder/Logic.h"
#include "table_builder/Merge.h"
#include "table_builder/Models.h"
#include "table_builder/Sounds.h"
#include "writers/LstWriter.h"
#include "writers/PackageWriter.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tablebuilder {

namespace {

std::vector<uint8_t> bytesOf(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// "meta/table.cfg": what the installed-tables scan reads.
std::string metaText(const Layout& l) {
    std::string t;
    t += "name=" + l.meta.name + "\n";
    t += "shortName=" + l.meta.shortName + "\n";
    t += "description_eng=" + l.meta.description + "\n";
    t += "contextId=" + std::to_string(l.meta.contextId) + "\n";
    // -1 stands for no leaderboard, and then the key is left out.
    if (l.meta.leaderboard != -1)
        t += "leaderboardId_allTime=" + std::to_string(l.meta.leaderboard) + "\n";
    t += "version=1\n";
    t += "diridVersion=20\n";
    t += "debugVersion=2\n";
    t += "gfxVersion=3\n";
    // From 63 on the table's own trophy is taken.
    t += "appVersion=68\n";
    for (const std::string& h : l.meta.highScores)
        t += "highScore=" + h + "\n";
    return t;
}

} // namespace

// A path with a slash at its end has an empty last part, so "data/tables/mini/" steps up to its
// parent path and gives "mini.qop" just as "data/tables/mini" does.
std::string packageName(const std::string& sourceFolder) {
    fs::path p = fs::path(sourceFolder);
    if (p.filename().empty())
        p = p.parent_path();
    return p.filename().string() + ".qop";
}

// Entries gather in a map, which sorts them by name whatever order they are made in. A second put
// under the same name replaces the first without a word, so a clash has to be checked before the
// put.
PackageEntries buildEntries(const std::string& folder) {
    std::shared_ptr<Qo::Config> config;
    SourceText source;
    Layout layout = readLayout(folder, config, source);
    std::map<std::string, std::vector<uint8_t>> entries;
    auto put = [&](const std::string& name, std::vector<uint8_t> bytes) { entries[name] = std::move(bytes); };

    put("meta/table.cfg", bytesOf(metaText(layout)));
    put("table.cfg", bytesOf(layout.runtimeConfig));
    // The logic is composed before the merge below, because its words decide which nodes must keep
    // their names.
    const std::string logic = composeLogic(layout, folder, source);
    put("game/GL/1/skeleton_00.py", bytesOf(logic));
    // The logic and the settings find nodes by name: those nodes stay as they are.
    std::set<std::string> named = wordsOf(logic);
    named.merge(wordsOf(layout.runtimeConfig));
    // Has to come before tableModel, which builds from the layout as the merge leaves it.
    mergeStillMeshes(layout, named);
    put("table.qom", tableModel(layout));
    put("ball.qom", ballModel());
    put("score.qom", scoreModel());
    put("trophy.qom", trophyModel());
    put("trophy.qoa", trophyClips());
    for (const ClipSpec& c : layout.clips)
        put(c.name + ".qoa", holdClip(c));
    for (const ToySpec& t : layout.toys)
        put(t.name + ".qoa", toyClips(t));
    for (const PictureSpec& p : layout.pictures) {
        const std::vector<uint8_t> rgba =
            renderSvg((fs::path(folder) / p.source).string(), p.width, p.height, p.where + ": " + p.source);
        put(p.entry, mipmappedTexture(rgba, p.width, p.height));
    }
    for (const SoundSpec& s : layout.sounds) {
        // makeSound chooses the entry name itself, so the check looks at every entry put so far;
        // without it the later sound would replace the earlier one.
        auto made = makeSound(s, folder);
        if (entries.count(made.first))
            fail(s.where, "two sounds make " + made.first);
        put(made.first, std::move(made.second));
    }
    std::map<std::string, DotFontGlyphs> fonts;
    for (const DotFontSpec& f : layout.fonts) {
        // The glyphs are kept as well as written, since the animations below draw their texts from
        // them.
        fonts[f.name] = rasteriseFont(f);
        put("dotmatrix/" + f.name + ".dmf", fontFile(fonts[f.name]));
    }
    for (const DotAnimationSpec& a : layout.animations)
        put("dotmatrix/" + a.name + ".dmm", animationFile(a, folder, fonts));
    for (const auto& [language, texts] : layout.meta.strings) {
        // The keys in byte order; a text a language lacks falls back to English.
        qotest::LstBuilder lst;
        // Only keys in stringOrder are written. With a key that only English has, "eng" writes its
        // text and other languages repeat it; with a key English lacks, "eng" leaves it out and a
        // language without its own text writes the key itself.
        std::set<std::string> keys(layout.meta.stringOrder.begin(), layout.meta.stringOrder.end());
        for (const std::string& key : keys) {
            const auto own = texts.find(key);
            if (own != texts.end())
                lst.entry(key, own->second);
            else if (language == "eng")
                continue;
            else
                lst.entry(key, layout.meta.strings.at("eng").count(key)
                                   ? layout.meta.strings.at("eng").at(key)
                                   : key);
        }
        put("table_txt_" + language + ".lst", bytesOf(lst.text()));
    }
    // Walking the map gives the name order that PackageEntries promises; the bytes are moved out,
    // not copied.
    PackageEntries out;
    for (auto& [name, bytes] : entries)
        out.entries.push_back({name, std::move(bytes)});
    return out;
}

std::vector<uint8_t> packageBytes(const PackageEntries& entries) {
    qotest::PackageWriter w;
    for (const auto& [name, bytes] : entries.entries)
        w.add(name, bytes);
    return w.build();
}

namespace {

// Folder times count along with file times, the source folder's own included: deleting or renaming
// a file changes no remaining file's time, but it does change that of the folder it was in.
fs::file_time_type newestSource(const fs::path& folder) {
    fs::file_time_type newest = fs::last_write_time(folder);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        newest = std::max(newest, e.last_write_time());
    }
    return newest;
}

// Writes the file through a temporary one in the same folder, flushed and renamed over it.
void writeAtomically(const fs::path& target, const std::vector<uint8_t>& bytes) {
    // In the target's own folder, so that the rename stays on one file system and replaces the old
    // package in one step.
    const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".part");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        fail(target.string(), "cannot be written");
    size_t done = 0;
    bool ok = true;
    // write() may take only part of the bytes, so the loop goes on from where it stopped.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    // The call stands before `&& ok` so that the file is still flushed and closed after a failed
    // write; the other way round the descriptor would stay open.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // After a failure the rename is not tried, the old package stays and the partial file is
    // removed.
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        fail(target.string(), "cannot be written");
    }
    // Flushing the folder makes the rename itself last through a power cut. The package is in
    // place by now, so a failure here is not reported.
    const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

BuildResult buildTable(const std::string& sourceFolder, const std::string& outFolder, bool force,
                       const std::string& tool) {
    const fs::path source(sourceFolder);
    if (!fs::is_directory(source))
        fail(sourceFolder, "is not a table's source folder");
    const fs::path out(outFolder);
    const fs::path target = out / packageName(sourceFolder);
    std::error_code error;
    if (!force && fs::exists(target, error)) {
        fs::file_time_type newest = newestSource(source);
        if (!tool.empty() && fs::exists(tool, error))
            newest = std::max(newest, fs::last_write_time(tool));
        // Strictly newer: a package with the same time as the newest source file is built again,
        // as the edit may have come after it.
        if (fs::last_write_time(target) > newest)
            return BuildResult::UpToDate;
    }
    // Everything is made in memory before the output folder is touched, so a bad source throws
    // with nothing written.
    const std::vector<uint8_t> bytes = packageBytes(buildEntries(sourceFolder));
    // The error code is not looked at; the check below decides, and it also covers a plain file
    // standing at that path.
    fs::create_directories(out, error);
    if (!fs::is_directory(out))
        fail(outFolder, "cannot be made");
    writeAtomically(target, bytes);
    return BuildResult::Built;
}

} // namespace tablebuilder
