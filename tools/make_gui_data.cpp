// Builds the GUI's packages from data/gui/ into a folder: gui_cfg.qop (every file of cfg/,
// and again under "mirrored/" for the right-to-left languages),
// gui.qop (the GUI models made from the effect sources of effects/, the effect sources
// themselves under "effects/", the fonts of fonts/ and the project's bitmap font, DejaVu Sans
// rasterised, under "fonts/"; the table's GUI model "tablegui.qom", its counter pictures
// "gui_counter_1..3.qot" and the common trophy "achievement/trophy.qom/.qoa"), txt.qop (every
// file of strings/, the common table texts under "Common/") and gui_sfx.qop (a short generated tone for each
// GUI sound; no menu music). Entries are stored in name order, so the same data gives the same bytes.
//
//     make_gui_data DATA_FOLDER OUT_FOLDER

#include "demo/DemoTable.h"
#include "writers/GuiFontWriter.h"
#include "writers/GuiModelBuilder.h"
#include "writers/GuiPackageWriter.h"
#include "writers/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

qotest::Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return qotest::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readText(const fs::path& path) {
    const qotest::Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Regular files of the folder (and below), relative names with "/", sorted; none when the
// folder is missing.
std::vector<std::string> filesOf(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder))
        return names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            names.push_back(fs::relative(e.path(), folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

void addFolder(qotest::PackageWriter& package, const fs::path& folder, const std::string& prefix) {
    for (const std::string& name : filesOf(folder))
        package.add(prefix + name, readFile(folder / name));
}

// The GUI models: a unit plane with the plane material, and the text material on a text
// rectangle.
void addModels(qotest::PackageWriter& package, const fs::path& effects) {
    qotest::GuiModelDescription plane;
    plane.root.children = {qotest::guiPlane("Plane", 1, 1)};
    qotest::GuiMaterial planeMaterial;
    planeMaterial.name = "GuiPlane";
    planeMaterial.effectSource = readText(effects / "gui_plane.fx");
    plane.materials = {planeMaterial};
    package.add("gui_plane.qom", qotest::buildGuiModel(plane));

    qotest::GuiModelDescription text;
    text.root.children = {qotest::guiTextRectangle("Text", 1, 1)};
    qotest::GuiMaterial textMaterial;
    textMaterial.name = "GuiText";
    textMaterial.effectSource = readText(effects / "gui_text.fx");
    textMaterial.parameters = {qotest::floatsParameter("outlineColor", 2, {0, 0, 0, 1}),
                               qotest::floatsParameter("dropshadowOffsetX", 1, {0}),
                               qotest::floatsParameter("dropshadowOffsetY", 1, {0})};
    text.materials = {textMaterial};
    package.add("gui_text.qom", qotest::buildGuiModel(text));
}

// What a table shows over its own models: the table GUI model and its counter pictures where
// the GUI graphics path points (the package's root), and the common trophy, taken by tables
// that bring none of their own (three trophy nodes, a "show" and a "hide" clip).
void addTableModels(qotest::PackageWriter& package) {
    package.add("tablegui.qom", qotest::DemoTable::tableGuiModel());
    for (int i = 1; i <= 3; ++i)
        package.add("gui_counter_" + std::to_string(i) + ".qot", qotest::DemoTable::picture(20 + i));
    const std::vector<std::string> trophies = {"trophy_1", "trophy_2", "trophy_3"};
    package.add("achievement/trophy.qom", qotest::DemoTable::trophyModel(trophies));
    package.add("achievement/trophy.qoa", qotest::DemoTable::spinClips(trophies, {"show", "hide"}));
}

// The GUI's sound samples: a tone of its own pitch for each, a tenth of a second long.
void addSounds(qotest::GuiPackageWriter& packages) {
    const char* const names[] = {"failed",
                                 "failed02",
                                 "gomb_navigalas",
                                 "gomb_navigalas2",
                                 "gomb_megnyomas",
                                 "lapozas02",
                                 "lapozas02r",
                                 "lapozas04",
                                 "lapozas04r",
                                 "hotseat_result",
                                 "trophy",
                                 "settings_onoff",
                                 "sr_count",
                                 "sr_csatt2",
                                 "sr_csatt1",
                                 "popup",
                                 "home"};
    int index = 0;
    for (const char* name : names) {
        const double pitch = 440.0 * std::pow(2.0, index++ / 12.0);
        std::vector<int16_t> samples(4410);
        for (size_t i = 0; i < samples.size(); ++i) {
            const double fade = 1.0 - double(i) / double(samples.size());
            samples[i] =
                int16_t(6000.0 * fade * std::sin(2.0 * 3.14159265358979 * pitch * double(i) / 44100.0));
        }
        qotest::WavWriter writer;
        writer.format(qotest::WavFormat::pcm16(1, 44100));
        packages.sound(std::string(name) + ".wav", writer.pcm16(samples).finish());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_gui_data DATA_FOLDER OUT_FOLDER\n");
        return 2;
    }
    try {
        const fs::path data = argv[1];
        const fs::path out = argv[2];
        if (!fs::is_directory(data))
            throw std::runtime_error("no data folder " + data.string());
        fs::create_directories(out);

        qotest::GuiPackageWriter packages;
        addFolder(packages.cfg, data / "cfg", "");
        addFolder(packages.cfg, data / "cfg", "mirrored/");
        addModels(packages.gui, data / "effects");
        addTableModels(packages.gui);
        addFolder(packages.gui, data / "effects", "effects/");
        addFolder(packages.gui, data / "fonts", "fonts/");
        // The project's bitmap font: DejaVu Sans (the system's copy) in 32-pixel cells.
        const qotest::GuiFont font = qotest::dejaVuSansGuiFont(32);
        if (font.glyphs.empty())
            throw std::runtime_error(std::string("cannot rasterise ") + qotest::dejaVuSansPath);
        packages.graphics("fonts/dejavu_sans_32.qof", qotest::writeGuiFont(font));
        addFolder(packages.txt, data / "strings", "");
        addSounds(packages);
        if (!packages.write(out.string()))
            throw std::runtime_error("cannot write the packages into " + out.string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_gui_data: %s\n", e.what());
        return 1;
    }
    return 0;
}
