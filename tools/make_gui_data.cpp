// Builds the GUI's packages from data/gui/ into a folder: gui_cfg.qop (every file of cfg/,
// and again under "mirrored/" for the right-to-left languages),
// gui.qop (the GUI models made from the effect sources of effects/, the effect sources
// themselves under "effects/", the fonts of fonts/ and the project's bitmap font, DejaVu Sans
// rasterised, under "fonts/"; the message box's and the popup screens' models and clips; the table's GUI
// model "tablegui.qom", its counter pictures "gui_counter_1..3.qot", the common trophy
// "achievement/trophy.qom/.qoa", the shortcut bar's images "button_0..7.tga"; the in-game layers' models and
// clips "ingame_*.qom", "ingame_gui.qoa", "meta_game_gui.qom", "tablegui_challenge.qoa" and the HUD's icons
// "gui_icon_*.qot"; the table collection's icon "gui_table_icon.qom/.qoa/.qot" and "icon_status_play.qot";
// the book screen's "book_screen.qom", "book_panel.qom", "book_page.qom", the table guide's
// "table_guide.qom", their clips and "htp_general_0N.qot"; the scripted menu screens' "menu_screen.qom/.qoa"
// and their widgets' "menu_button/_chooser/_slider.qom" over "gui_white.tga"; the tutorial's "tutorial.qom",
// "tutorial_hint.qom/.qoa" and its pictures; the splash "gui_splash_screen(_p).qom/.qoa", the main menu's
// "menu_bg.qom/.qoa" and the loading screen's "loading_screen.qom/.qoa"; the pause screens'
// "pause_screen.qom/.qoa"; the trophy and publish-score screens' "trophy_screen", "trophy_icon",
// "switch_icon" and "publish_screen" models and clips; the info box's "info_pane*.qom" and its panes'
// "info_lb/goal/desc.qom"; the result screens' models, see
// addResultModels; the menus' pictures, drawn from the SVG files of art/ by the table builder's
// renderer, see addArt), txt.qop (every file of strings/, the common
// table texts under "Common/") and gui_sfx.qop (a short generated tone for each GUI sound; no menu
// music); beside them game_cfg.qop (every file of the sibling folder game/, when there is one) and
// the built-in catalogue pack PTSData.qop (every file of the sibling folder catalogue/) and the
// built-in push data PushNotifData.qop (every file of the sibling folder push/).
// Entries are stored in name order, so the same data gives the same bytes.
//
//     make_gui_data DATA_FOLDER OUT_FOLDER

#include "demo/DemoTable.h"
#include "gui/support/MsgBoxScreen.h"
#include "gui/support/PopupScreens.h"
#include "table_builder/Art.h"
#include "writers/AnimationWriter.h"
#include "writers/GuiFontWriter.h"
#include "writers/GuiModelBuilder.h"
#include "writers/GuiPackageWriter.h"
#include "writers/WavWriter.h"

#include <algorithm>
#include <array>
#include <cctype>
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

// Draw order in the menus' one scene: the background movie's materials (0 and 1) first, the screens'
// panels and frames over them, the pictures on those, small marks over the pictures and the texts
// over everything (materials of one priority draw in no set order). The collection's icons sit far
// above the screens: their staggered selection raises and their deselection lowers every icon's
// priorities by twice the frame count of the clip (the icons share their materials), and a deselected
// icon sunk under the screen's panel vanished from the matrix.
constexpr uint32_t kScreenPriority = 2, kWidgetPriority = 3, kMarkPriority = 4;
constexpr uint32_t kIconPriority = 32, kTextPriority = 64;
// Where a widget's focused plate waits while it does not show: far above the screen.
constexpr float kFocusAway = 20.0f;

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

// The text nodes' alignments the layout knows (vertical: keep, top, centre, bottom; horizontal:
// keep, centre, left, right, centred block, list). Any other value reads, is only logged when the text
// is laid out and leaves the lines where they were, so a typing slip in the data fails the build here,
// naming the file and line. Only groups whose class is a text node are checked: a linear layout's
// "HAlign" means something else.
void checkTextAlignments(const fs::path& file, const std::string& name) {
    const std::string text = readText(file);
    struct Group {
        bool textNode = false;
    };
    std::vector<Group> groups{Group{}};
    int line = 1;
    auto fail = [&](const std::string& why) {
        throw std::runtime_error(name + ":" + std::to_string(line) + ": " + why);
    };
    auto word = [&](size_t at) {
        size_t end = at;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            ++end;
        return text.substr(at, end - at);
    };
    auto valueAfterEquals = [&](size_t at) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        if (at >= text.size() || text[at] != '=')
            return std::string();
        ++at;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
               text[end] != '}' && text[end] != ']')
            ++end;
        return text.substr(at, end - at);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (c == '#') {
            while (i + 1 < text.size() && text[i + 1] != '\n')
                ++i;
        } else if (c == '"') {
            // quoted texts and scripts: their braces are not groups
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
                else if (text[i] == '\n')
                    ++line;
            }
        } else if (c == '{') {
            groups.push_back(Group{});
        } else if (c == '}') {
            if (groups.size() > 1)
                groups.pop_back();
        } else if (std::isalpha(static_cast<unsigned char>(c)) &&
                   (i == 0 ||
                    !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
            const std::string key = word(i);
            const std::string value = valueAfterEquals(i + key.size());
            if (key == "Class")
                groups.back().textNode = value.rfind("cGUIQO", 0) == 0 && value.size() > 8 &&
                                         value.compare(value.size() - 8, 8, "TextNode") == 0;
            else if ((key == "HAlign" || key == "VAlign") && groups.back().textNode) {
                const bool horizontal = key == "HAlign";
                static const std::vector<std::string> across{"0", "2", "4", "5", "6", "7"};
                static const std::vector<std::string> down{"0", "1", "2", "3"};
                const std::vector<std::string>& known = horizontal ? across : down;
                if (std::find(known.begin(), known.end(), value) == known.end())
                    fail("unknown text alignment " + key + " = " + value + " (known: " +
                         (horizontal ? "0, 2 centre, 4 left, 5 right, 6 centred block, 7 list"
                                     : "0, 1 top, 2 centre, 3 bottom") +
                         ")");
            }
            i += key.size() - 1;
        }
    }
}

void addConfigFolder(qotest::PackageWriter& package, const fs::path& folder, const std::string& prefix) {
    for (const std::string& name : filesOf(folder)) {
        checkTextAlignments(folder / name, "cfg/" + name);
        package.add(prefix + name, readFile(folder / name));
    }
}

// The GUI models: a unit plane with the plane material, the text material on a text
// rectangle, and the message box's models and clips in flat colours.
// A plane material over "gui_white.tga" in one colour, drawn at that priority.
qotest::GuiMaterial tintedPlane(const fs::path& effects, const std::string& name, std::array<float, 4> rgba,
                                uint32_t priority) {
    qotest::GuiMaterial m;
    m.name = name;
    m.effectSource = readText(effects / "gui_plane.fx");
    m.priority = priority;
    m.texture = "gui_white.tga";
    m.parameters = {qotest::floatsParameter("color", 2, {rgba[0], rgba[1], rgba[2], rgba[3]})};
    return m;
}

void addModels(qotest::PackageWriter& package, const fs::path& effects) {
    // the box's models are art, not the kit's flat colours (addMsgBoxModels); its clips are the kit's
    for (const auto& [name, bytes] : qotest::msgBoxScreenModels(readText(effects / "gui_flat.fx")))
        if (name.rfind("msgbox_button", 0) != 0 && name.rfind(".qom") != name.size() - 4)
            package.add(name, bytes);
    for (const auto& [name, bytes] :
         qotest::popupScreenModels(readText(effects / "gui_flat.fx"), readText(effects / "gui_plane.fx")))
        package.add(name, bytes);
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
    textMaterial.priority = kTextPriority;
    textMaterial.parameters = {qotest::floatsParameter("outlineColor", 2, {0, 0, 0, 1}),
                               qotest::floatsParameter("dropshadowOffsetX", 1, {0}),
                               qotest::floatsParameter("dropshadowOffsetY", 1, {0})};
    text.materials = {textMaterial};
    package.add("gui_text.qom", qotest::buildGuiModel(text));
}

// An effect's source (a file of effects/); `opaque`: drawing unblended. Both keep the same
// shaders, so they make one GL program and the scene orders their planes by material as it
// orders blended ones (the icon's darkening after its highlights).
std::string effectSource(const fs::path& effects, const std::string& file, bool opaque) {
    std::string source = readText(effects / file);
    const std::string blended = "BlendEnable = true;";
    const size_t at = source.find(blended);
    if (at == std::string::npos)
        throw std::runtime_error(file + " states no \"" + blended + "\"");
    if (opaque)
        source.replace(at, blended.size(), "BlendEnable = false;");
    return source;
}

std::string tintSource(const fs::path& effects, bool opaque) {
    return effectSource(effects, "gui_tint.fx", opaque);
}

// A picture material: `texture` through the plain picture effect, untinted; `opaque`: drawn
// unblended (a picture that covers its whole plane).
qotest::GuiMaterial pictureMaterial(const fs::path& effects, const std::string& name,
                                    const std::string& texture, uint32_t priority, bool opaque) {
    qotest::GuiMaterial m;
    m.name = name;
    m.effectSource = effectSource(effects, "gui_picture.fx", opaque);
    m.priority = priority;
    m.texture = texture;
    m.parameters = {qotest::floatsParameter("color", 2, {1, 1, 1, 1}),
                    qotest::floatsParameter("alpha", 1, {1})};
    return m;
}

// A picture as it is (gui_backdrop.fx), untinted; `opaque` (the default): unblended, for a picture
// that covers its plane.
qotest::GuiMaterial backdropMaterial(const fs::path& effects, const std::string& name,
                                     const std::string& texture, uint32_t priority, bool opaque = true) {
    qotest::GuiMaterial m;
    m.name = name;
    m.effectSource = effectSource(effects, "gui_backdrop.fx", opaque);
    m.priority = priority;
    m.texture = texture;
    return m;
}

// The menus' pictures from the SVG files of art/, each drawn at the size it is shown at on a
// 1024 x 768 screen or a little under (sides powers of two), with every smaller level for the
// small screens. An SVG states the proportions of the plane it covers (its view box) and is
// stretched to the texture's; "preserveAspectRatio="none"" keeps it filling the texture.
// The icons of art/icons/ become "menu_icon_<name>.qot" and, for the collection's row of buttons,
// whose faces are drawn 83 pixels across on that screen, "menu_face_<name>.qot" at 64: a face
// drawn from the larger picture blends two of its levels at every pixel, one drawn from this
// is a single magnified level, about half the texture reads for a software rasteriser.
void addArt(qotest::PackageWriter& package, const fs::path& art) {
    const struct {
        const char* source;
        const char* entry;
        int width, height;
    } pictures[] = {{"lighthouse.svg", "gui_lighthouse.qot", 128, 256},
                    {"title.svg", "gui_title.qot", 512, 256},
                    {"frame.svg", "gui_table_icon.qot", 128, 128},
                    {"plate_normal.svg", "gui_plate.qot", 256, 32},
                    {"plate_focused.svg", "gui_plate_focused.qot", 256, 32},
                    {"plate_pressed.svg", "gui_plate_pressed.qot", 256, 32},
                    {"plate_short_normal.svg", "gui_plate_short.qot", 128, 32},
                    {"plate_short_focused.svg", "gui_plate_short_focused.qot", 128, 32},
                    {"plate_short_pressed.svg", "gui_plate_short_pressed.qot", 128, 32},
                    // the message box's panels: 768 x 448 and 512 x 576 pixels at 1024 x 768
                    {"msgbox_panel.svg", "gui_msgbox_panel.qot", 512, 256},
                    {"msgbox_panel_tall.svg", "gui_msgbox_panel_p.qot", 512, 512},
                    // the info box: 314 x 419 pixels at 1024 x 768
                    {"info_pane.svg", "gui_info_pane.qot", 256, 512},
                    {"arrow_left.svg", "gui_arrow_left.qot", 32, 32},
                    {"arrow_right.svg", "gui_arrow_right.qot", 32, 32},
                    {"arrow_up.svg", "gui_arrow_up.qot", 32, 32},
                    {"arrow_down.svg", "gui_arrow_down.qot", 32, 32},
                    {"icons/play.svg", "icon_status_play.qot", 64, 64},
                    // the wizard-score trophies' picture (game_cfg.qop's trophy list)
                    {"trophies/wizard.svg", "gui_trophy_wizard.qot", 64, 64},
                    // the tutorial's veils over the running table, about the screen's size
                    {"tutorial/flippers.svg", "tutorial.qot", 1024, 512},
                    {"tutorial/flippers_p.svg", "tutorial_p.qot", 512, 1024},
                    {"tutorial/plunger.svg", "tutorial_plunger.qot", 1024, 512},
                    {"tutorial/plunger_p.svg", "tutorial_plunger_p.qot", 512, 1024},
                    // the general how-to-play book's chapters
                    {"book/flippers.svg", "htp_general_01.qot", 256, 256},
                    {"book/plunger.svg", "htp_general_02.qot", 256, 256},
                    {"book/scoring.svg", "htp_general_03.qot", 256, 256},
                    // the high-score result's medals
                    {"medals/gold.svg", "gui_rank_gold.qot", 64, 64},
                    {"medals/silver.svg", "gui_rank_silver.qot", 64, 64},
                    {"medals/bronze.svg", "gui_rank_bronze.qot", 64, 64},
                    // the special offer's sale badge (preloaded: preinit.cfg), 84 pixels across
                    {"sale_badge_33.svg", "upsell_image_percent_33.qot", 128, 128}};
    const auto draw = [&](const std::string& source, const std::string& entry, int width, int height) {
        const std::vector<uint8_t> rgba =
            tablebuilder::renderSvg((art / source).string(), width, height, "art/" + source);
        package.add(entry, tablebuilder::mipmappedTexture(rgba, width, height));
    };
    for (const auto& p : pictures)
        draw(p.source, p.entry, p.width, p.height);
    for (const std::string& name : filesOf(art / "icons"))
        if (fs::path(name).extension() == ".svg") {
            draw("icons/" + name, "menu_icon_" + fs::path(name).stem().string() + ".qot", 128, 128);
            draw("icons/" + name, "menu_face_" + fs::path(name).stem().string() + ".qot", 64, 64);
        }
}

// The table collection's icon: "gui_table_icon.qom" (a unit hit area, the icon and pack planes,
// the selection, mark, status and trophy planes, and the place "dummy_icon_back" where a pack
// frame's ends sit), its clips "default" and "select" and the marks' three clips, the
// empty-cell picture "gui_table_icon.qot" and the play status "icon_status_play.qot".
void addCollectionIcon(qotest::PackageWriter& package, const fs::path& effects) {
    // Each plane has a material of its own: a plane node's picture is its material's. The planes
    // that take a picture (the icon, the group, the play status) sample one as it is (nothing
    // tints them, and a tint costs a software rasteriser a product a pixel), blended for the
    // pictures' rounded corners; the highlights and marks are flat colours, the darkening a
    // blended one.
    qotest::GuiModelDescription icon;
    const auto tint = [&](const std::string& name, std::array<float, 4> rgba, uint32_t priority) {
        const bool picture = name == "IconM" || name == "GroupM" || name == "StatusPlaneM";
        qotest::GuiMaterial m;
        m.name = name;
        // A highlight in full colour draws unblended: blending it costs a software rasteriser a
        // read of every pixel for nothing.
        const bool opaque = !picture && rgba[3] == 1;
        m.effectSource =
            picture ? effectSource(effects, "gui_backdrop.fx", false) : tintSource(effects, opaque);
        if (picture)
            m.texture = "gui_white.tga";
        m.priority = priority;
        if (!picture)
            m.parameters = {qotest::floatsParameter("color", 2, {rgba[0], rgba[1], rgba[2], 1}),
                            qotest::floatsParameter("alpha", 1, {rgba[3]})};
        icon.materials.push_back(m);
        return int(icon.materials.size() - 1);
    };
    icon.root.children = {
        qotest::guiRectangle("AreaRect", 1, 1),
        qotest::guiPlane("IconPlane", 0.92f, 0.92f, tint("IconM", {1, 1, 1, 1}, kIconPriority + 1)),
        qotest::guiPlane("GroupPlane", 0.92f, 0.92f, tint("GroupM", {1, 1, 1, 1}, kIconPriority + 1)),
        qotest::guiDummy("dummy_icon_back").at(-0.5f, 0, -0.01f)};
    const struct {
        const char* name;
        float size, x, y;
        std::array<float, 4> rgba;
        uint32_t priority;
    } marks[] = {{"SelectionPlane", 1.0f, 0, 0, {1, 0.84f, 0.4f, 1}, kScreenPriority},
                 {"SelectionGroupPlane", 1.0f, 0, 0, {0.3f, 0.8f, 0.4f, 1}, kScreenPriority},
                 {"PackSelectionPlane", 1.0f, 0, 0, {0.05f, 0.12f, 0.18f, 1}, kScreenPriority},
                 // under the selection frame, which stays bright over the darkened matrix
                 {"DarkenPlane", 1.0f, 0, 0, {0, 0, 0, 0.1f}, kScreenPriority - 1},
                 {"RestorePlane", 0.3f, 0.3f, 0.3f, {0.4f, 0.7f, 1, 1}, kMarkPriority},
                 {"UpdatePlane", 0.3f, 0.3f, 0.3f, {0.4f, 1, 0.5f, 1}, kMarkPriority},
                 {"TournamentPlane", 0.3f, -0.3f, 0.3f, {1, 0.5f, 0.2f, 1}, kMarkPriority},
                 {"FirstPlacePlane", 0.3f, -0.3f, -0.3f, {1, 0.9f, 0.2f, 1}, kMarkPriority},
                 {"NewPlane", 0.4f, 0, 0.35f, {1, 0.3f, 0.3f, 1}, kMarkPriority},
                 {"GroupNewPlane", 0.4f, 0, 0.35f, {1, 0.3f, 0.3f, 1}, kMarkPriority},
                 {"StatusPlane", 0.3f, 0.3f, -0.3f, {1, 1, 1, 1}, kMarkPriority},
                 {"Trophy1", 0.15f, -0.3f, -0.4f, {0.9f, 0.8f, 0.3f, 1}, kMarkPriority},
                 {"Trophy2", 0.15f, -0.15f, -0.4f, {0.9f, 0.8f, 0.3f, 1}, kMarkPriority},
                 {"Trophy3", 0.15f, 0, -0.4f, {0.9f, 0.8f, 0.3f, 1}, kMarkPriority},
                 {"Trophy4", 0.15f, 0.15f, -0.4f, {0.9f, 0.8f, 0.3f, 1}, kMarkPriority},
                 {"Trophy5", 0.15f, 0.3f, -0.4f, {0.9f, 0.8f, 0.3f, 1}, kMarkPriority}};
    for (const auto& m : marks)
        icon.root.children.push_back(qotest::guiPlane(m.name, m.size, m.size,
                                                      tint(std::string(m.name) + "M", m.rgba,
                                                           m.priority - kScreenPriority + kIconPriority))
                                         .at(m.x, m.y, 0.01f));
    package.add("gui_table_icon.qom", qotest::buildGuiModel(icon));
    package.add("gui_table_icon.qoa", qotest::buildGuiAnimation({{"default", 0, 6}, {"select", 6, 12}}, 12));
    package.add("gui_table_icon_mark.qoa",
                qotest::buildGuiAnimation({{"appear", 0, 6}, {"idle", 6, 30}, {"disappear", 30, 36}}, 36));
    // The empty-cell picture "gui_table_icon.qot" and the play status "icon_status_play.qot" are
    // art (addArt).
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

// The in-game layers' models, read by their movies in cfg/ ("ingame_gui.cfg",
// "meta_game_gui.cfg"): the Launch button (icon, selection, touch area, "in"/"out"/"loop"
// clips), the notify window and its text, the competition text, the plunger hint for either
// side, the timer and "time's up"/"race over" banners, the camera button's icon; the hot-seat
// labels. Sizes are in GUI units of the 3.2 × 2.4 screen.
void addInGameModels(qotest::PackageWriter& package, const fs::path& effects) {
    qotest::GuiMaterial plane;
    plane.name = "GuiPlane";
    plane.effectSource = readText(effects / "gui_plane.fx");

    // The animated parts are models of their own, so that their clips play on them: the Launch
    // button, the plunger hint and the banners.
    const auto model = [&](const std::string& name, std::vector<qotest::GuiNode> nodes) {
        qotest::GuiModelDescription description;
        description.root.children = std::move(nodes);
        description.materials = {plane};
        package.add(name, qotest::buildGuiModel(description));
    };
    model("ingame_gui.qom",
          {qotest::guiPlane("NotifyBack", 1.6f, 0.3f), qotest::guiTextRectangle("NotifyText", 1.5f, 0.4f),
           qotest::guiTextRectangle("CompText", 1.0f, 0.15f), qotest::guiPlane("CameraIcon", 0.2f, 0.2f)});
    model("ingame_launch.qom",
          {qotest::guiPlane("LaunchIcon", 0.3f, 0.3f), qotest::guiPlane("LaunchSelection", 0.34f, 0.34f),
           qotest::guiRectangle("LaunchArea", 0.4f, 0.4f)});
    model("ingame_help.qom",
          {qotest::guiPlane("HelpRight", 0.2f, 0.4f), qotest::guiPlane("HelpLeft", 0.2f, 0.4f)});
    model("ingame_banner.qom", {qotest::guiPlane("Banner", 1.2f, 0.3f)});
    // Clips in the order the layers play them by index: 0 shows, 1 hides.
    package.add("ingame_gui.qoa",
                qotest::buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}, {"loop", 20, 40}}, 40));
    package.add("tablegui_challenge.qoa", qotest::buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}}, 20));

    model("meta_game_gui.qom",
          {qotest::guiTextRectangle("Penalty", 1.0f, 0.15f), qotest::guiTextRectangle("Goal", 1.0f, 0.15f)});

    // The HUD's own icons: the camera in general and from the top, the refusal picture of a
    // Launch button whose icon cannot be read, and the operator menu's confirm and cancel.
    const std::pair<const char*, int> icons[] = {{"gui_icon_cam.qot", 31},
                                                 {"gui_icon_camtop.qot", 32},
                                                 {"gui_icon_not_ok.qot", 33},
                                                 {"gui_icon_ok.qot", 34},
                                                 {"gui_icon_cancel.qot", 35}};
    for (const auto& [name, seed] : icons)
        package.add(name, qotest::DemoTable::picture(seed));
}

void addIconButton(qotest::PackageWriter& package, const fs::path& effects, const std::string& file,
                   const std::string& icon, float iconSize, float rectW, float rectH);

// The book screen's models ("book_screen.cfg"): "book_screen.qom" (the picture window),
// "book_panel.qom" (the dial area, clip area, side areas, the arrows' places, background pages, header,
// selection and the page places "dummy_list", "dummy_list_right", "dummy_list_left"), the arrows
// "book_arrow_left/right/up/down.qom" (icon buttons, lit while focused), "book_page.qom" (one
// page: plane, text and content clip), the clips "in"/"out" of the screen and the window, and a plain
// picture per chapter of the general how-to-play book ("htp_general_01.qot" to "_03", art).
void addBookModels(qotest::PackageWriter& package, const fs::path& effects) {
    qotest::GuiMaterial plane;
    plane.name = "GuiPlane";
    plane.effectSource = readText(effects / "gui_plane.fx");
    plane.priority = kScreenPriority;
    const auto model = [&](const std::string& name, std::vector<qotest::GuiNode> nodes) {
        qotest::GuiModelDescription description;
        description.root.children = std::move(nodes);
        description.materials = {plane};
        package.add(name, qotest::buildGuiModel(description));
    };
    // the window's rectangle is where the table guide shows the live table
    model("book_screen.qom", {qotest::guiPlane("WindowPlane", 0.9f, 0.9f).at(1.05f, 0.2f, -0.1f),
                              qotest::guiPlane("ViewPlane", 0.9f, 0.9f).at(1.05f, 0.2f, -0.1f),
                              qotest::guiRectangle("WindowRect", 0.9f, 0.9f).at(1.05f, 0.2f, -0.1f)});
    // The table guide's window ("table_guide.qom"): the live table is drawn over the menu's scene, in the
    // window's rectangle, so the window's planes lie under it, a brass rim round a dark ground that fills
    // what the table leaves of the rectangle (untextured, the book's plain planes would show white).
    {
        qotest::GuiModelDescription description;
        description.root.children = {qotest::guiPlane("WindowPlane", 0.96f, 0.96f, 0).at(1.05f, 0.2f, -0.11f),
                                     qotest::guiPlane("ViewPlane", 0.9f, 0.9f, 1).at(1.05f, 0.2f, -0.1f),
                                     qotest::guiRectangle("WindowRect", 0.9f, 0.9f).at(1.05f, 0.2f, -0.1f)};
        description.materials = {
            tintedPlane(effects, "GuideRim", {0.85f, 0.68f, 0.3f, 1}, kScreenPriority - 1),
            tintedPlane(effects, "GuideGround", {0.04f, 0.08f, 0.12f, 1}, kScreenPriority)};
        package.add("table_guide.qom", qotest::buildGuiModel(description));
    }
    // Every plane of the panel and the page has a texture of its own: a material without one samples
    // whatever picture was bound last (the menus' backdrop, the chapter's picture) over the whole
    // page. The background pages under the focus frame (a thin brass rim round the page while the
    // arrows turn it), that under the page.
    const auto panelModel = [&](const std::string& name, std::vector<qotest::GuiNode> nodes,
                                std::vector<qotest::GuiMaterial> materials) {
        qotest::GuiModelDescription description;
        description.root.children = std::move(nodes);
        description.materials = std::move(materials);
        package.add(name, qotest::buildGuiModel(description));
    };
    panelModel("book_panel.qom",
               {qotest::guiDummy("dummy_list").at(-0.35f, 0, 0),
                qotest::guiDummy("dummy_list_right").at(1.65f, 0, 0),
                qotest::guiDummy("dummy_list_left").at(-2.35f, 0, 0),
                qotest::guiRectangle("BookArea", 2.0f, 1.6f),
                qotest::guiRectangle("ClipRect", 1.8f, 1.5f).at(-0.35f, 0, 0),
                qotest::guiRectangle("LeftRect", 0.3f, 1.6f).at(-1.45f, 0, 0),
                qotest::guiRectangle("RightRect", 0.3f, 1.6f).at(0.75f, 0, 0),
                // the chapter's header between the page's top and the title bar (0.91 up)
                qotest::guiTextRectangle("HeaderRect", 1.6f, 0.16f).at(-0.35f, 0.83f, 0.01f),
                qotest::guiPlane("SelectionPlane", 1.76f, 1.56f, 0).at(-0.35f, 0, -0.02f),
                qotest::guiPlane("BGPage1Plane", 1.7f, 1.5f, 1).at(-0.3f, -0.03f, -0.03f),
                qotest::guiPlane("BGPage2Plane", 1.7f, 1.5f, 1).at(-0.25f, -0.06f, -0.04f),
                // the arrows are icon buttons of their own ("book_arrow_*.qom"), for their clips
                qotest::guiDummy("ArrowLeftPos").at(-1.45f, -0.95f, 0.01f),
                qotest::guiDummy("ArrowRightPos").at(0.75f, -0.95f, 0.01f),
                qotest::guiDummy("ArrowUpPos").at(0.55f, 0.6f, 0.01f),
                qotest::guiDummy("ArrowDownPos").at(0.55f, -0.6f, 0.01f)},
               {tintedPlane(effects, "BookFocus", {0.85f, 0.68f, 0.3f, 1}, kScreenPriority),
                tintedPlane(effects, "BookBackPage", {0.14f, 0.28f, 0.37f, 1}, kScreenPriority - 1)});
    for (const char* way : {"left", "right", "up", "down"})
        addIconButton(package, effects, std::string("book_arrow_") + way + ".qom",
                      std::string("gui_arrow_") + way + ".qot", 0.15f, 0.2f, 0.2f);
    panelModel("book_page.qom",
               {qotest::guiPlane("PagePlane", 1.7f, 1.5f),
                qotest::guiTextRectangle("PageText", 1.5f, 1.3f).at(0, 0, 0.01f),
                qotest::guiRectangle("ContentRect", 1.5f, 1.3f).at(0, 0, 0.01f)},
               {tintedPlane(effects, "BookPage", {0.07f, 0.15f, 0.22f, 1}, kWidgetPriority)});
    package.add("book_screen.qoa", qotest::buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}}, 20));
    // Clip 0 shows the window, clip 1 hides it (the picture holder plays them by index).
    package.add("book_window.qoa", qotest::buildGuiAnimation({{"in", 0, 8}, {"out", 8, 16}}, 16));
}

// The menu screens' models: "menu_screen.qom" (the panel and the widget places "Pos00" to "Pos11", top
// to bottom) with its clips "in"/"out", the table page's "table_screen.qom" (the same with the
// page's picture and the rectangles of its high scores), and one plain widget each for the menus' buttons,
// choosers and sliders ("menu_button.qom", "menu_chooser.qom", "menu_slider.qom"), every plane a flat tint;
// the plain white picture "gui_white.tga" for the planes elsewhere that tint it.
void addMenuModels(qotest::PackageWriter& package, const fs::path& effects) {
    package.add("gui_white.tga", qotest::buildGuiTexture(1, 1, {{255, 255, 255, 255}}));
    // `pictures`: materials after the tints
    const auto model = [&](const std::string& name, std::vector<qotest::GuiNode> nodes,
                           std::vector<std::array<float, 3>> colours,
                           std::vector<qotest::GuiMaterial> pictures = {}) {
        qotest::GuiModelDescription description;
        description.root.children = std::move(nodes);
        for (size_t i = 0; i < colours.size(); ++i) {
            qotest::GuiMaterial m;
            m.name = "GuiPlane" + std::to_string(i);
            // in full colour: drawn unblended
            m.effectSource = tintSource(effects, true);
            // the panel under its widgets, a widget's plate under its focused plate (kMarkPriority)
            // and that under its arrows, a slider's thumb over its track
            m.priority =
                name == "menu_screen.qom" || name == "table_screen.qom" || name == "controls_screen.qom"
                    ? kScreenPriority
                : i == 0 ? kWidgetPriority
                : i == 1 ? kMarkPriority + 1
                         : kMarkPriority + 2;
            m.parameters = {
                qotest::floatsParameter("color", 2, {colours[i][0], colours[i][1], colours[i][2], 1})};
            description.materials.push_back(m);
        }
        for (qotest::GuiMaterial& m : pictures)
            description.materials.push_back(std::move(m));
        package.add(name, qotest::buildGuiModel(description));
    };
    // the panel and the widget places; the table page's own model adds its picture under its
    // buttons (2:1, as the table's loading picture) and its high scores beside the picture: a
    // title, then a name and a score a row
    std::vector<qotest::GuiNode> screen = {qotest::guiPlane("MenuPanel", 2.7f, 1.2f).at(0, 0, -0.1f)};
    for (int i = 0; i < 12; ++i)
        screen.push_back(qotest::guiDummy((i < 10 ? "Pos0" : "Pos") + std::to_string(i))
                             .at(0, 0.55f - 0.1f * float(i), 0));
    std::vector<qotest::GuiNode> page = screen;
    page.push_back(qotest::guiPlane("PicturePlane", 0.9f, 0.45f, 1).at(-0.6f, -0.3f, -0.05f));
    page.push_back(qotest::guiTextRectangle("ScoresTitleRect", 1.25f, 0.17f).at(0.65f, -0.12f, 0.01f));
    for (int row = 1; row <= 3; ++row) {
        const float y = -0.12f - 0.14f * float(row);
        page.push_back(qotest::guiTextRectangle("ScoreNameRect" + std::to_string(row), 0.4f, 0.17f)
                           .at(0.225f, y, 0.01f));
        page.push_back(qotest::guiTextRectangle("ScoreValueRect" + std::to_string(row), 0.85f, 0.17f)
                           .at(0.85f, y, 0.01f));
    }
    model("menu_screen.qom", std::move(screen), {{0.1f, 0.2f, 0.28f}});
    model("table_screen.qom", std::move(page), {{0.1f, 0.2f, 0.28f}},
          {pictureMaterial(effects, "GuiPlane1", "gui_table_icon.qot", kWidgetPriority, false)});
    package.add("menu_screen.qoa", qotest::buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}}, 20));
    // The controls screen's panel: taller, from just under the title bar, its six widgets' places
    // higher, and below them the key map's five rows (the action's text on the left, its keys' on
    // the right), each a little higher than a text at its smallest in portrait (0.16) and 0.15
    // apart (a row's box reaches into the next one's margin): the last row ends 0.1 above the
    // screen's bottom edge (1.2 under the middle) in both orientations.
    std::vector<qotest::GuiNode> controls = {qotest::guiPlane("MenuPanel", 2.7f, 2.0f).at(0, -0.12f, -0.1f)};
    for (int i = 0; i < 12; ++i)
        controls.push_back(qotest::guiDummy((i < 10 ? "Pos0" : "Pos") + std::to_string(i))
                               .at(0, 0.87f - 0.1f * float(i), 0));
    for (int row = 1; row <= 5; ++row) {
        const float y = -0.4f - 0.15f * float(row - 1);
        controls.push_back(qotest::guiTextRectangle("KeyActionRect" + std::to_string(row), 1.0f, 0.17f)
                               .at(-0.72f, y, 0.01f));
        controls.push_back(
            qotest::guiTextRectangle("KeyKeysRect" + std::to_string(row), 1.5f, 0.17f).at(0.55f, y, 0.01f));
    }
    model("controls_screen.qom", std::move(controls), {{0.1f, 0.2f, 0.28f}});
    // A widget is one line of text high on a 240-pixel screen: the menus' rows are 0.2 apart and a
    // text is never drawn under 12 pixels (0.12 units there, 0.16 in portrait). The widths hold the
    // longest caption on one line in portrait at that size.
    // The button's plate is art; its focused and pressed plates are "gui_plate_focused.qot" and
    // "gui_plate_pressed.qot" (addArt), drawn over it by the "Selection" and "Pressed" nodes.
    qotest::GuiModelDescription button;
    button.root.children = {qotest::guiPlane("ButtonPlane", 1.7f, 0.18f),
                            qotest::guiRectangle("ButtonRect", 1.7f, 0.18f),
                            qotest::guiTextRectangle("CaptionRect", 1.6f, 0.17f).at(0, 0, 0.01f),
                            // the lit plate over the plain one while the button is selected
                            qotest::guiPlane("SelectionPlane", 1.7f, 0.18f, 1).at(0, 0, 0.005f),
                            // the pressed plate over both while Enter or a touch holds it
                            qotest::guiPlane("PressedPlane", 1.7f, 0.18f, 2).at(0, 0, 0.007f)};
    button.materials = {
        pictureMaterial(effects, "GuiPlane0", "gui_plate.qot", kWidgetPriority, false),
        pictureMaterial(effects, "GuiPlane1", "gui_plate_focused.qot", kMarkPriority, false),
        pictureMaterial(effects, "GuiPlane2", "gui_plate_pressed.qot", kMarkPriority + 1, false)};
    package.add("menu_button.qom", qotest::buildGuiModel(button));
    // A chooser or slider with the focus shows the buttons' lit plate over its own, as a button does:
    // the clip "select" of "menu_focus.qoa" brings its "FocusPlane" in, "default" takes it away.
    const auto focusPlane = [] {
        return qotest::guiPlane("FocusPlane", 2.5f, 0.18f, 3).at(0, kFocusAway, 0.005f);
    };
    // The chooser's arrows are art ("gui_arrow_left/right.qot", addArt) over its plate.
    model("menu_chooser.qom",
          {qotest::guiPlane("ChooserPlane", 2.5f, 0.18f), focusPlane(),
           qotest::guiPlane("NextPlane", 0.14f, 0.14f, 2).at(1.15f, 0, 0.01f),
           qotest::guiPlane("PrevPlane", 0.14f, 0.14f, 1).at(-1.15f, 0, 0.01f),
           // the chooser sets its name and its option side by side within the name's width, the
           // option's place an offset from the name's; the option's rectangle stands where the
           // name's does, so that a text placed again from its own rectangle (as when the focus clip
           // moves the model) keeps that place
           qotest::guiTextRectangle("NameRect", 2.1f, 0.17f).at(0, 0, 0.01f),
           qotest::guiTextRectangle("OptionRect", 1.05f, 0.17f).at(0, 0, 0.01f)},
          {{0.16f, 0.36f, 0.46f}},
          {pictureMaterial(effects, "GuiPlane1", "gui_arrow_left.qot", kMarkPriority + 1, false),
           pictureMaterial(effects, "GuiPlane2", "gui_arrow_right.qot", kMarkPriority + 1, false),
           pictureMaterial(effects, "GuiPlaneFocus", "gui_plate_focused.qot", kMarkPriority, false)});
    // The slider shows its value by its thumb: the clip "scroll" of "menu_slider.qoa" (one second)
    // moves the thumb from the track's left end to its right end, and the slider poses it at the value.
    model("menu_slider.qom",
          {qotest::guiPlane("SliderPlane", 2.5f, 0.18f),
           qotest::guiRectangle("BarRect", 0.7f, 0.12f).at(0.8f, 0, 0.01f),
           qotest::guiPlane("TrackPlane", 0.7f, 0.03f, 1).at(0.8f, 0, 0.01f),
           qotest::guiPlane("ThumbPlane", 0.07f, 0.14f, 2).at(0.45f, 0, 0.02f),
           qotest::guiTextRectangle("SliderCaptionRect", 1.6f, 0.17f).at(-0.4f, 0, 0.01f), focusPlane()},
          {{0.18f, 0.42f, 0.52f}, {0.08f, 0.16f, 0.22f}, {0.94f, 0.75f, 0.31f}},
          {pictureMaterial(effects, "GuiPlaneFocus", "gui_plate_focused.qot", kMarkPriority, false)});
    {
        // "select" then "default", in that order: the slider plays its clips by their places
        qotest::AnimationWriter focus;
        focus.length = 2;
        focus.speed = 30;
        focus.clips.push_back({"select", 0, 1});
        focus.clips.push_back({"default", 1, 2});
        focus.nodes.push_back({0x200000, "FocusPlane", 0,
                               qotest::floatKeysRecord(qotest::channel::translationRotation,
                                                       {{0, 0, kFocusAway, 0.005f, 0, 0, 0, 1},
                                                        {0.01f, 0, 0, 0.005f, 0, 0, 0, 1},
                                                        {1, 0, 0, 0.005f, 0, 0, 0, 1},
                                                        {1.01f, 0, kFocusAway, 0.005f, 0, 0, 0, 1},
                                                        {2, 0, kFocusAway, 0.005f, 0, 0, 0, 1}})});
        package.add("menu_focus.qoa", focus.build());
    }
    {
        qotest::AnimationWriter scroll;
        scroll.length = 1;
        scroll.speed = 1;
        scroll.clips.push_back({"scroll", 0, 1});
        scroll.nodes.push_back(
            {0x200000, "ThumbPlane", 0,
             qotest::floatKeysRecord(qotest::channel::translationRotation,
                                     {{0, 0.45f, 0, 0.02f, 0, 0, 0, 1}, {1, 1.15f, 0, 0.02f, 0, 0, 0, 1}})});
        package.add("menu_slider.qoa", scroll.build());
    }
}

// An icon that is a button of its own model ("file"): the icon, a brass frame round it while it has the
// focus and a pale one in the brass one's place while pressed (the clips of "icon_button.qoa", shared
// by every such model), and its touch area (rectW x rectH). The frames over the screen's panel, the
// icon over the frames.
void addIconButton(qotest::PackageWriter& package, const fs::path& effects, const std::string& file,
                   const std::string& icon, float iconSize, float rectW, float rectH) {
    const float frame = iconSize + 0.04f;
    qotest::GuiModelDescription button;
    button.root.children = {qotest::guiPlane("IconPlane", iconSize, iconSize, 0).at(0, 0, 0.01f),
                            qotest::guiPlane("SelectionPlane", frame, frame, 1),
                            qotest::guiPlane("PressedPlane", frame, frame, 2).at(0, kFocusAway, 0),
                            qotest::guiRectangle("IconRect", rectW, rectH).at(0, 0, 0.01f)};
    button.materials = {pictureMaterial(effects, "IconButton", icon, kMarkPriority, false),
                        tintedPlane(effects, "IconButtonFocused", {0.94f, 0.75f, 0.31f, 1}, kWidgetPriority),
                        tintedPlane(effects, "IconButtonPressed", {1.0f, 0.95f, 0.8f, 1}, kWidgetPriority)};
    package.add(file, qotest::buildGuiModel(button));
}

// The statistics screen's model ("statistics_screen.cfg"): "statistics_screen.qom" with the list and
// clip areas, six rows (backgrounds, name and value rectangles), the filter chooser, the filter and
// reset buttons, the arrows and the table icon; the clips "in"/"out".
void addStatisticsModels(qotest::PackageWriter& package, const fs::path& effects) {
    // rows and plates in one tint, the icon in another (the screen puts the table's picture on it)
    const qotest::GuiMaterial plane =
        tintedPlane(effects, "GuiPlane", {0.1f, 0.22f, 0.3f, 1}, kScreenPriority);
    // without a running table the icon shows the statistics icon
    const qotest::GuiMaterial marks =
        pictureMaterial(effects, "GuiPlaneMarks", "menu_icon_statistics.qot", kScreenPriority, false);
    std::vector<qotest::GuiNode> nodes = {
        qotest::guiRectangle("ListRect", 2.2f, 1.5f).at(0, -0.1f, 0),
        qotest::guiRectangle("ClipRect", 2.2f, 1.5f).at(0, -0.1f, 0),
        // the table's icon beside the list's top, under the title bar
        qotest::guiPlane("IconPlane", 0.3f, 0.3f, 1).at(-1.3f, 0.72f, 0),
        // the filter's option has half the name's width: "All time" at 12 pixels on a narrow screen
        qotest::guiTextRectangle("ChooserName", 1.44f, 0.2f).at(0.77f, 0.85f, 0),
        qotest::guiTextRectangle("ChooserOption", 0.72f, 0.2f).at(1.13f, 0.85f, 0),
        qotest::guiRectangle("ChooserNext", 0.12f, 0.2f).at(1.54f, 0.85f, 0),
        qotest::guiRectangle("ChooserPrev", 0.12f, 0.2f).at(-0.01f, 0.85f, 0),
        // the scroll arrows are icon buttons of their own ("statistics_arrow_up/_down.qom"), for their clips
        qotest::guiDummy("ArrowUpPos").at(1.3f, 0.5f, 0.01f),
        qotest::guiDummy("ArrowDownPos").at(1.3f, -0.7f, 0.01f)};
    for (const char* button : {"Filter", "Reset"}) {
        const float x = button[0] == 'F' ? -0.6f : 0.6f;
        nodes.push_back(
            qotest::guiTextRectangle(std::string(button) + "Caption", 1.1f, 0.2f).at(x, -1.0f, 0.01f));
        nodes.push_back(qotest::guiRectangle(std::string(button) + "Rect", 1.1f, 0.2f).at(x, -1.0f, 0.01f));
    }
    for (int r = 1; r <= 6; ++r) {
        const float y = 0.55f - 0.25f * float(r - 1);
        const std::string n = std::to_string(r);
        nodes.push_back(qotest::guiPlane("RowOn" + n, 2.1f, 0.22f).at(0, y, -0.02f));
        nodes.push_back(qotest::guiPlane("RowOff" + n, 2.1f, 0.22f).at(0, y, -0.02f));
        nodes.push_back(qotest::guiTextRectangle("RowName" + n, 1.3f, 0.2f).at(-0.35f, y, 0.01f));
        nodes.push_back(qotest::guiTextRectangle("RowValue" + n, 0.6f, 0.2f).at(0.7f, y, 0.01f));
    }
    qotest::GuiModelDescription description;
    description.root.children = std::move(nodes);
    description.materials = {plane, marks};
    package.add("statistics_screen.qom", qotest::buildGuiModel(description));
    addIconButton(package, effects, "statistics_arrow_up.qom", "gui_arrow_up.qot", 0.15f, 0.2f, 0.2f);
    addIconButton(package, effects, "statistics_arrow_down.qom", "gui_arrow_down.qot", 0.15f, 0.2f, 0.2f);
    package.add("statistics_screen.qoa", qotest::buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}}, 20));
}

// The trophy and publish-score screens' models ("trophy_screen.cfg", "publish_screen.cfg"):
// "trophy_screen.qom" (the trophy row's area, the switch's area, the name, description and no-trophy
// rectangles) with "in"/"out", "trophy_icon.qom/.qoa" (area and picture plane; "in", "out", "select",
// "default"), "switch_icon.qom/.qoa" (the switch's table icon with three trophy marks; "default",
// "select"), and "publish_screen.qom/.qoa" (panel, message and story rectangles, three buttons).
void addTrophyAndPublishModels(qotest::PackageWriter& package, const fs::path& effects) {
    const qotest::GuiMaterial plane =
        tintedPlane(effects, "GuiPlane", {0.1f, 0.22f, 0.3f, 1}, kScreenPriority);
    const qotest::GuiMaterial marks =
        tintedPlane(effects, "GuiPlaneMarks", {0.85f, 0.68f, 0.3f, 1}, kMarkPriority);
    const auto model = [&](const char* name, std::vector<qotest::GuiNode> nodes) {
        qotest::GuiModelDescription description;
        description.root.children = std::move(nodes);
        description.materials = {plane, marks};
        package.add(name, qotest::buildGuiModel(description));
    };
    model("trophy_screen.qom", {qotest::guiRectangle("TrophyArea", 2.5f, 0.5f).at(0, 0, 0),
                                qotest::guiRectangle("SwitchArea", 2.4f, 0.5f).at(0, 0.7f, 0),
                                qotest::guiTextRectangle("NoTrophyRect", 2.4f, 0.3f).at(0, 0, 0.01f),
                                qotest::guiTextRectangle("NameRect", 2.4f, 0.25f).at(0, -0.5f, 0.01f),
                                qotest::guiTextRectangle("DescRect", 2.4f, 0.4f).at(0, -0.85f, 0.01f)});
    package.add("trophy_screen.qoa", qotest::buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}}, 20));
    model("trophy_icon.qom", {qotest::guiRectangle("TrophyRect", 0.45f, 0.45f).at(0, 0, 0),
                              qotest::guiPlane("TrophyPlane", 0.4f, 0.4f, 1).at(0, 0, 0.01f)});
    package.add("trophy_icon.qoa",
                qotest::buildGuiAnimation(
                    {{"in", 0, 6}, {"out", 6, 12}, {"select", 12, 18}, {"default", 18, 24}}, 24));
    // the switch shows its icons at half size: the area is one unit wide
    model("switch_icon.qom", {qotest::guiRectangle("SwitchIconRect", 1, 1).at(0, 0, 0),
                              qotest::guiPlane("SwitchIconPlane", 0.9f, 0.9f).at(0, 0, 0.01f),
                              qotest::guiPlane("Mark1", 0.2f, 0.2f, 1).at(-0.3f, -0.35f, 0.02f),
                              qotest::guiPlane("Mark2", 0.2f, 0.2f, 1).at(0, -0.35f, 0.02f),
                              qotest::guiPlane("Mark3", 0.2f, 0.2f, 1).at(0.3f, -0.35f, 0.02f)});
    package.add("switch_icon.qoa", qotest::buildGuiAnimation({{"default", 0, 6}, {"select", 6, 12}}, 12));
    std::vector<qotest::GuiNode> publish = {
        qotest::guiPlane("PanelPlane", 2.8f, 2.0f).at(0, 0, -0.02f),
        qotest::guiTextRectangle("MessageRect", 2.4f, 0.4f).at(0, 0.6f, 0.01f),
        qotest::guiTextRectangle("StoryRect", 2.4f, 0.6f).at(0, 0, 0.01f)};
    for (int i = 0; i < 3; ++i) {
        const float x = -0.9f + 0.9f * float(i);
        const std::string n = std::to_string(i);
        publish.push_back(qotest::guiRectangle("ButtonRect" + n, 0.8f, 0.25f).at(x, -0.7f, 0.01f));
        publish.push_back(qotest::guiPlane("ButtonPlane" + n, 0.8f, 0.25f, 1).at(x, -0.7f, 0));
        publish.push_back(qotest::guiTextRectangle("CaptionRect" + n, 0.7f, 0.2f).at(x, -0.7f, 0.02f));
    }
    model("publish_screen.qom", std::move(publish));
    package.add("publish_screen.qoa", qotest::buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}}, 20));
}

// The leaderboards screen's models ("lb_screen.cfg", "lb_screen_p.cfg"): "lb_screen(_p).qom" (the places
// a page turns between, the carousel's, list's and clip areas, the filter button, the arrows' places and
// the table switch's area) with "in"/"out", the page "lb_page(_p).qom" (panel, caption rectangles, nine
// rows of two backgrounds, a plate for rank and name and a score rectangle, the empty text) and the
// arrows "lb_arrow_left/right.qom". A row is one line of the least text size (0.12 units, 0.16 in
// portrait) with a little room; the player's own row is lit brass.
void addLeaderboardModels(qotest::PackageWriter& package, const fs::path& effects) {
    for (const bool portrait : {false, true}) {
        const std::string suffix = portrait ? "_p" : "";
        const float w = portrait ? 2.2f : 2.4f;      // page width
        const float step = portrait ? 0.15f : 0.14f; // row pitch
        const float rowH = portrait ? 0.14f : 0.13f; // row height
        const float top = portrait ? 0.4f : 0.33f;   // the first (spare) row
        const float caption = top + 0.17f;
        const float pageY = portrait ? -0.06f : -0.1f; // the page's place on the screen
        const float bottom = top - 8 * step;           // the last (spare) row
        // text boxes a line of their font size high (they may reach over the row's plate)
        const float textH = 0.18f;
        std::vector<qotest::GuiNode> page = {
            qotest::guiPlane("PagePlane", w, caption - bottom + 0.25f)
                .at(0, (caption + bottom) / 2 + 0.03f, -0.03f),
            qotest::guiTextRectangle("CategoryRect", w * 0.6f, textH + 0.06f).at(-w * 0.17f, caption, 0.01f),
            qotest::guiTextRectangle("FilterRect", w * 0.32f, textH).at(w * 0.31f, caption, 0.01f),
            qotest::guiTextRectangle("EmptyRect", w - 0.2f, textH * 2).at(0, top - 3 * step, 0.01f)};
        const float plateW = w * 0.62f, scoreW = w * 0.3f;
        for (int r = 1; r <= 9; ++r) {
            const float y = top - step * float(r - 1);
            const std::string n = std::to_string(r);
            page.push_back(qotest::guiPlane("RowOff" + n, w - 0.08f, rowH, 1).at(0, y, -0.02f));
            page.push_back(qotest::guiPlane("RowOn" + n, w - 0.08f, rowH, 2).at(0, y, -0.02f));
            const float plateX = -w / 2 + 0.06f + plateW / 2;
            page.push_back(qotest::guiTextRectangle("RowRank" + n, plateW, textH).at(plateX, y, 0.01f));
            page.push_back(qotest::guiTextRectangle("RowName" + n, plateW, textH).at(plateX, y, 0.01f));
            page.push_back(qotest::guiTextRectangle("RowScore" + n, scoreW, textH)
                               .at(w / 2 - 0.06f - scoreW / 2, y, 0.01f));
        }
        qotest::GuiModelDescription pageModel;
        pageModel.root.children = std::move(page);
        pageModel.materials = {tintedPlane(effects, "LBPage", {0.1f, 0.22f, 0.3f, 1}, kScreenPriority),
                               tintedPlane(effects, "LBRow", {0.15f, 0.3f, 0.4f, 1}, kWidgetPriority),
                               tintedPlane(effects, "LBRowOwn", {0.55f, 0.42f, 0.16f, 1}, kWidgetPriority)};
        package.add("lb_page" + suffix + ".qom", qotest::buildGuiModel(pageModel));

        const float listTop = pageY + top - step + rowH / 2, listBottom = pageY + bottom + step - rowH / 2;
        // portrait keeps within 1.2 units of the middle both ways: the arrows flank the filter button
        const float arrowX = portrait ? 0.85f : 1.38f,
                    arrowY = portrait ? -1.08f : pageY + (top + bottom) / 2;
        const float filterY = portrait ? -1.08f : -1.08f, switchY = portrait ? 1.0f : 0.88f;
        const float pageH = caption - bottom + 0.25f;
        // A turning page moves 0.8 (the handler's "PageRatio") of the way to a side place while the
        // next one comes the same way after it: the side places lie far enough out that two pages
        // one option apart stand a gap apart, never over each other.
        const float side = w / 0.8f + 0.15f;
        std::vector<qotest::GuiNode> screen = {
            qotest::guiDummy("dummy_list").at(0, pageY, 0),
            qotest::guiDummy("dummy_list_left").at(-side, pageY, -0.3f),
            qotest::guiDummy("dummy_list_right").at(side, pageY, -0.3f),
            qotest::guiRectangle("PageRect", w, pageH).at(0, pageY + (caption + bottom) / 2, 0.02f),
            qotest::guiRectangle("ListRect", w, listTop - listBottom)
                .at(0, (listTop + listBottom) / 2, 0.02f),
            qotest::guiRectangle("RowClipRect", w, listTop - listBottom)
                .at(0, (listTop + listBottom) / 2, 0.02f),
            qotest::guiRectangle("CaptionClipRect", w, rowH + 0.1f).at(0, pageY + caption, 0.02f),
            qotest::guiRectangle("FilterRect", 1.2f, 0.22f).at(0, filterY, 0.02f),
            qotest::guiPlane("FilterPlane", 1.2f, 0.22f, 1).at(0, filterY, 0),
            qotest::guiTextRectangle("FilterCaption", 1.1f, 0.26f).at(0, filterY, 0.03f),
            qotest::guiDummy("ArrowLeftPos").at(-arrowX, arrowY, 0.01f),
            qotest::guiDummy("ArrowRightPos").at(arrowX, arrowY, 0.01f),
            qotest::guiRectangle("SwitchArea", w, 0.45f).at(0, switchY, 0)};
        qotest::GuiModelDescription screenModel;
        screenModel.root.children = std::move(screen);
        screenModel.materials = {tintedPlane(effects, "GuiPlane", {0.1f, 0.22f, 0.3f, 1}, kScreenPriority),
                                 tintedPlane(effects, "LBButton", {0.2f, 0.36f, 0.46f, 1}, kWidgetPriority)};
        package.add("lb_screen" + suffix + ".qom", qotest::buildGuiModel(screenModel));
    }
    package.add("lb_screen.qoa", qotest::buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}}, 20));
    // the table switch's icon without the trophy screen's marks
    qotest::GuiModelDescription icon;
    icon.root.children = {qotest::guiRectangle("SwitchIconRect", 1, 1).at(0, 0, 0),
                          qotest::guiPlane("SwitchIconPlane", 0.9f, 0.9f).at(0, 0, 0.01f)};
    icon.materials = {tintedPlane(effects, "GuiPlane", {0.1f, 0.22f, 0.3f, 1}, kScreenPriority)};
    package.add("lb_switch_icon.qom", qotest::buildGuiModel(icon));
    addIconButton(package, effects, "lb_arrow_left.qom", "gui_arrow_left.qot", 0.15f, 0.2f, 0.3f);
    addIconButton(package, effects, "lb_arrow_right.qom", "gui_arrow_right.qot", 0.15f, 0.2f, 0.3f);
}

// The clips of a button that shows its press by a plate ("in", "out", "select", "default", "hit", a
// fifth of a second each): the plate waits far away and "hit" brings it to its place at depth z; "hit"
// played backwards, as the button does when the press ends, takes it away again. The lit plate at
// depth litZ, when named, makes way for it meanwhile (the two share a draw priority).
qotest::Bytes pressClips(const std::string& plate, float z, const std::string& lit = {}, float litZ = 0) {
    qotest::AnimationWriter clips;
    clips.length = 30;
    clips.speed = 30;
    for (const auto& [name, first] :
         {std::pair<const char*, float>{"in", 0}, {"out", 6}, {"select", 12}, {"default", 18}, {"hit", 24}})
        clips.clips.push_back({name, first, first + 6});
    clips.nodes.push_back(
        {0x200000, plate, 0,
         qotest::floatKeysRecord(qotest::channel::translationRotation, {{0, 0, kFocusAway, z, 0, 0, 0, 1},
                                                                        {24, 0, kFocusAway, z, 0, 0, 0, 1},
                                                                        {24.01f, 0, 0, z, 0, 0, 0, 1},
                                                                        {30, 0, 0, z, 0, 0, 0, 1}})});
    if (!lit.empty())
        clips.nodes.push_back({0x200000, lit, 0,
                               qotest::floatKeysRecord(qotest::channel::translationRotation,
                                                       {{0, 0, 0, litZ, 0, 0, 0, 1},
                                                        {24, 0, 0, litZ, 0, 0, 0, 1},
                                                        {24.01f, 0, kFocusAway, litZ, 0, 0, 0, 1},
                                                        {30, 0, kFocusAway, litZ, 0, 0, 0, 1}})});
    return clips.build();
}

// The message box's window and buttons on the kit's places. The window's panel is art
// ("gui_msgbox_panel(_p).qot", addArt: a brass-rimmed plate drawn at the panel's proportions), its
// button line brass (the layer hides it while a box shows). A button: the short plate, the
// lit plate its clip "select" brings over it while the button has the focus ("default" takes it
// away), the touch areas and the caption; the portrait box's buttons are narrower.
void addMsgBoxModels(qotest::PackageWriter& package, const fs::path& effects) {
    const std::string flat = readText(effects / "gui_flat.fx");
    for (const bool portrait : {false, true}) {
        qotest::GuiModelDescription window = qotest::msgBoxWindowLayout(portrait);
        window.materials = {
            qotest::msgBoxColour(flat, "Blackness", 0.03f, 0.06f, 0.1f, 1, 0),
            pictureMaterial(effects, "Window", portrait ? "gui_msgbox_panel_p.qot" : "gui_msgbox_panel.qot",
                            1, false),
            // drawn by no plane: the layout's line is its fourth material
            qotest::msgBoxColour(flat, "Button", 0xb8 / 255.0f, 0x91 / 255.0f, 0x3e / 255.0f, 1, 2),
            qotest::msgBoxColour(flat, "Line", 0xb8 / 255.0f, 0x91 / 255.0f, 0x3e / 255.0f, 1, 2)};
        package.add(portrait ? "msgbox_window_portrait.qom" : "msgbox_window.qom",
                    qotest::buildGuiModel(window));
    }
    for (const bool portrait : {false, true}) {
        const float w = portrait ? 0.6f : 0.8f;
        qotest::GuiModelDescription button;
        button.root.children = {qotest::guiPlane("Face", w, 0.3f, 0).at(0, 0, -4),
                                qotest::guiPlane("LitPlane", w, 0.3f, 1).at(0, kFocusAway, -3.95f),
                                qotest::guiRectangle("FaceArea", w, 0.3f).at(0, 0, -4),
                                qotest::guiRectangle("BackArea", w + 0.1f, 0.36f).at(0, 0, -4.1f),
                                qotest::guiTextRectangle("CaptionRect", w - 0.1f, 0.2f).at(0, 0, -3.9f)};
        button.materials = {
            pictureMaterial(effects, "Face", "gui_plate_short.qot", kWidgetPriority, false),
            pictureMaterial(effects, "Lit", "gui_plate_short_focused.qot", kMarkPriority, false)};
        package.add(portrait ? "msgbox_button_portrait.qom" : "msgbox_button.qom",
                    qotest::buildGuiModel(button));
    }
    qotest::AnimationWriter clips;
    clips.length = 6;
    clips.speed = 30;
    clips.clips.push_back({"default", 0, 3});
    clips.clips.push_back({"select", 3, 6});
    clips.nodes.push_back({0x200000, "LitPlane", 0,
                           qotest::floatKeysRecord(qotest::channel::translationRotation,
                                                   {{0, 0, kFocusAway, -3.95f, 0, 0, 0, 1},
                                                    {3, 0, kFocusAway, -3.95f, 0, 0, 0, 1},
                                                    {3.01f, 0, 0, -3.95f, 0, 0, 0, 1},
                                                    {6, 0, 0, -3.95f, 0, 0, 0, 1}})});
    package.add("msgbox_button.qoa", clips.build());
}

// The result screens' models: "result_screen.qom/.qoa" (the panel, the table icon, the score, message and
// count-line texts, the leaderboard excerpt's list, title, eight rows and divider, the buttons and their
// layout area) and the hot-seat screen's "hs_result_screen.qom/.qoa", "hs_result_panel.qom" (the seven
// places "dummy_pos01".."07" and the clip area), the player panel "hs_player.qom/.qoa" and
// "hs_player_panel1..4.qom" (its colour material "PanelColour"), and the medals "gui_rank_*.qot" (art).
void addResultModels(qotest::PackageWriter& package, const fs::path& effects) {
    const qotest::GuiMaterial plane =
        tintedPlane(effects, "GuiPlane", {0.07f, 0.15f, 0.22f, 1}, kScreenPriority);
    const qotest::GuiMaterial marks =
        tintedPlane(effects, "GuiPlaneMarks", {0.85f, 0.68f, 0.3f, 1}, kMarkPriority);
    const qotest::GuiMaterial light =
        tintedPlane(effects, "GuiPlaneLight", {0.12f, 0.27f, 0.36f, 1}, kWidgetPriority);
    auto text = [](const std::string& name, float w, float h, float x, float y) {
        return qotest::guiTextRectangle(name, w, h).at(x, y, 0.01f);
    };
    std::vector<qotest::GuiNode> nodes = {
        qotest::guiPlane("BackPlane", 3.1f, 2.3f).at(0, 0, -0.1f),
        // the table's icon has a material of its own: the screen puts the table's picture on it,
        // which on a shared material would cover the list's plate too, tinted dark
        qotest::guiPlane("IconPlane", 0.3f, 0.3f, 4).at(-1.35f, 1.0f, 0),
        text("ScoreRect", 1.3f, 0.18f, -0.55f, 1.0f), text("DisabledMsgRect", 1.4f, 0.12f, -0.75f, 0.84f),
        text("SumScoreRect", 0.65f, 0.12f, -0.275f, 0.38f),
        text("SuperScoreBoxTextRect", 1.4f, 0.12f, -0.75f, -0.52f),
        // the offline notices take two lines at 12 pixels on a small screen
        text("DisabledWizardScoreRect", 1.4f, 0.34f, -0.75f, -0.08f),
        text("DisabledLBRect", 1.4f, 0.34f, 0.8f, 0.3f),
        qotest::guiRectangle("ListRect", 1.5f, 1.4f).at(0.8f, 0.3f, 0),
        qotest::guiPlane("ListPlane", 1.5f, 1.3f, 2).at(0.8f, 0.32f, -0.05f),
        text("ListTitleRect", 1.4f, 0.2f, 0.8f, 1.0f),
        qotest::guiPlane("DividerPlane", 1.3f, 0.015f, 1).at(0.8f, 0.625f, 0.01f)};
    const struct {
        const char* title;
        const char* value;
        float y;
    } lines[] = {{"TableNameRect", "TableTopScoreRect", 0.66f},
                 {"OtherTablesRect", "OtherTablesScoreRect", 0.52f},
                 {"SuperScoreRect", "SuperScoreScoreRect", 0.24f},
                 {"SuperScore2Rect", "SuperScore2ScoreRect", 0.06f},
                 {"FriendsSuperScoreRect", "FriendsSuperScoreScoreRect", -0.08f},
                 {"OwnedTablesRect", "OwnedTablesScoreRect", -0.22f},
                 {"WizardScoreRect", "WizardScoreScoreRect", -0.36f}};
    // a title of one line at 12 pixels on a small screen ("Friends' total"), the value up to the list
    for (const auto& line : lines) {
        nodes.push_back(text(line.title, 0.9f, 0.12f, -1.05f, line.y));
        nodes.push_back(text(line.value, 0.65f, 0.12f, -0.275f, line.y));
    }
    for (int r = 1; r <= 8; ++r) {
        const float y = 0.85f - 0.15f * float(r - 1);
        const std::string n = std::to_string(r);
        nodes.push_back(text("RowRank" + n, 0.25f, 0.13f, 0.2f, y));
        nodes.push_back(text("RowName" + n, 0.65f, 0.13f, 0.65f, y));
        nodes.push_back(text("RowScore" + n, 0.55f, 0.13f, 1.25f, y));
    }
    const struct {
        const char* name;
        float x, y, w;
    } buttons[] = {{"Restart", -1.2f, -0.95f, 0.6f},
                   {"Leaderboards", -0.55f, -0.95f, 0.6f},
                   {"Facebook", 0.1f, -0.95f, 0.6f},
                   {"Home", 1.2f, -0.95f, 0.6f},
                   {"CrossPromotion", 1.2f, -0.62f, 0.5f}};
    for (const auto& b : buttons) {
        const std::string name = b.name;
        if (name == "CrossPromotion") {
            nodes.push_back(qotest::guiPlane(name + "Plane", b.w, 0.2f, 3).at(b.x, b.y, 0));
            nodes.push_back(qotest::guiRectangle(name + "Rect", b.w, 0.2f).at(b.x, b.y, 0));
            nodes.push_back(text(name + "Caption", b.w, 0.2f, b.x, b.y));
        } else {
            // the button is a model of its own (resultButton) standing on this place
            nodes.push_back(qotest::guiDummy(name + "Pos").at(b.x, b.y, 0));
        }
    }
    qotest::GuiModelDescription result;
    result.root.children = std::move(nodes);
    const qotest::GuiMaterial plate =
        pictureMaterial(effects, "GuiPlanePlate", "gui_plate_short.qot", kMarkPriority, false);
    const qotest::GuiMaterial icon =
        pictureMaterial(effects, "GuiPlaneIcon", "gui_table_icon.qot", kWidgetPriority, false);
    result.materials = {plane, marks, light, plate, icon};
    package.add("result_screen.qom", qotest::buildGuiModel(result));
    package.add("result_screen.qoa", qotest::buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}}, 20));

    // A result button: its short plate, the lit plate while it has the focus and the pressed plate
    // its "hit" clip brings in, its touch area and caption; a model each, for the clips.
    const auto resultButton = [&](const char* file, float w, float h) {
        qotest::GuiModelDescription button;
        button.root.children = {qotest::guiPlane("ButtonPlane", w, h, 0),
                                qotest::guiPlane("SelectionPlane", w, h, 1).at(0, 0, 0.005f),
                                qotest::guiPlane("PressedPlane", w, h, 2).at(0, kFocusAway, 0.005f),
                                qotest::guiRectangle("ButtonRect", w, h), text("CaptionRect", w, h, 0, 0)};
        button.materials = {
            pictureMaterial(effects, "GuiPlanePlate", "gui_plate_short.qot", kWidgetPriority, false),
            pictureMaterial(effects, "GuiPlaneLit", "gui_plate_short_focused.qot", kMarkPriority, false),
            pictureMaterial(effects, "GuiPlanePressed", "gui_plate_short_pressed.qot", kMarkPriority, false)};
        package.add(file, qotest::buildGuiModel(button));
    };
    resultButton("result_button.qom", 0.6f, 0.2f);
    resultButton("hs_result_button.qom", 0.8f, 0.22f);
    package.add("result_button.qoa", pressClips("PressedPlane", 0.005f, "SelectionPlane", 0.005f));

    qotest::GuiModelDescription hs;
    hs.root.children = {qotest::guiPlane("BackPlane", 3.1f, 2.3f).at(0, 0, -0.1f)};
    for (const char* name : {"Restart", "Home"})
        hs.root.children.push_back(
            qotest::guiDummy(std::string(name) + "Pos").at(name[0] == 'R' ? -0.5f : 0.5f, -0.95f, 0));
    hs.materials = {plane, marks};
    package.add("hs_result_screen.qom", qotest::buildGuiModel(hs));
    package.add("hs_result_screen.qoa", qotest::buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}}, 20));
    qotest::GuiModelDescription places;
    places.root.children = {qotest::guiRectangle("ClipRect", 3.2f, 1.5f).at(0, 0.2f, 0),
                            qotest::guiPlane("PlacesPlane", 3.0f, 1.3f, 0).at(0, 0.2f, -0.08f)};
    for (int n = 1; n <= 7; ++n)
        places.root.children.push_back(
            qotest::guiDummy("dummy_pos0" + std::to_string(n)).at(-1.6f + 0.4f * float(n), 0.2f, 0.01f));
    places.materials = {light};
    package.add("hs_result_panel.qom", qotest::buildGuiModel(places));
    qotest::GuiModelDescription player;
    player.root.children = {qotest::guiDummy("Anchor")};
    player.materials = {plane};
    package.add("hs_player.qom", qotest::buildGuiModel(player));
    package.add("hs_player.qoa", qotest::buildGuiAnimation({{"in", 0, 6}, {"out", 6, 12}}, 12));
    qotest::GuiMaterial colour = plane;
    colour.name = "PanelColour";
    colour.parameters = {qotest::floatsParameter("color", 2, {0.5f, 0.5f, 0.55f, 1})};
    // over the places' plane (kWidgetPriority), the medal over the panel
    colour.priority = kMarkPriority;
    qotest::GuiMaterial rank = plane;
    rank.name = "RankPicture";
    rank.priority = kMarkPriority + 1;
    // the medal's picture as it is, untinted
    rank.parameters = {qotest::floatsParameter("color", 2, {1, 1, 1, 1})};
    qotest::GuiModelDescription panel;
    panel.root.children = {qotest::guiPlane("PanelPlane", 0.38f, 0.9f, 0).at(0, 0, 0),
                           qotest::guiPlane("RankPlane", 0.2f, 0.2f, 1).at(0, 0.3f, 0.01f),
                           text("NameRect", 0.36f, 0.16f, 0, 0.05f),
                           text("ScoreRect", 0.36f, 0.16f, 0, -0.15f)};
    panel.materials = {colour, rank};
    // one file per player: the panels' colour materials are not shared
    for (int n = 1; n <= 4; ++n)
        package.add("hs_player_panel" + std::to_string(n) + ".qom", qotest::buildGuiModel(panel));
}

// The info box beside the collection ("info_pane.cfg") and its panes: "info_pane.qom" (the layer's
// root) with the clips "in"/"out", "info_pane_box.qom" (the box's picture, its header, its touch
// areas and the places a pane stands at: in the box, or out of the camera's sight while it is
// switched away), and the panes' contents placed from the box's centre: "info_lb.qom" (four rows of
// a rank and name over a score, the lit and plain row backgrounds, the status text), "info_goal.qom"
// (the challenge and king texts above one another and the leader's medal) and "info_desc.qom" (the
// description). Sizes are in GUI units of the 3.2 x 2.4 screen; the box spans from under the title's
// rule to above the captions of the button row, right of the collection's icons.
constexpr float kInfoBoxX = 1.07f, kInfoBoxY = 0.205f, kInfoBoxW = 0.98f, kInfoBoxH = 1.31f;
constexpr float kInfoContentY = 0.13f;
// The collection's icons stand left of the box.
constexpr float kIconAreaX = -0.5f;
void addInfoPaneModels(qotest::PackageWriter& package, const fs::path& effects) {
    qotest::GuiModelDescription root;
    root.root.children = {qotest::guiDummy("InfoAnchor")};
    package.add("info_pane.qom", qotest::buildGuiModel(root));
    package.add("info_pane.qoa", qotest::buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}}, 20));

    const float top = kInfoBoxY + kInfoBoxH / 2;
    qotest::GuiModelDescription box;
    box.root.children = {
        qotest::guiPlane("BoxPlane", kInfoBoxW, kInfoBoxH).at(kInfoBoxX, kInfoBoxY, -0.2f),
        qotest::guiRectangle("AreaRect", kInfoBoxW, kInfoBoxH).at(kInfoBoxX, kInfoBoxY, 0),
        qotest::guiRectangle("LeftRect", 0.2f, 1.0f).at(kInfoBoxX - 0.39f, kInfoContentY, 0),
        qotest::guiRectangle("RightRect", 0.2f, 1.0f).at(kInfoBoxX + 0.39f, kInfoContentY, 0),
        qotest::guiTextRectangle("HeaderRect", 0.84f, 0.14f).at(kInfoBoxX, top - 0.105f, 0.01f),
        qotest::guiDummy("pos_main").at(kInfoBoxX, kInfoContentY, 0),
        // A pane slides from the right place through the box's to the left one (the box's place
        // is halfway). They lie far behind and far before the camera (at 5, seeing from 4 to -5):
        // the panes swap in the box in the last and first twentieth of the slide and never cross
        // the collection's icons.
        qotest::guiDummy("pos_left").at(kInfoBoxX, kInfoContentY, 60),
        qotest::guiDummy("pos_right").at(kInfoBoxX, kInfoContentY, -60)};
    box.materials = {pictureMaterial(effects, "InfoBox", "gui_info_pane.qot", kWidgetPriority, false)};
    package.add("info_pane_box.qom", qotest::buildGuiModel(box));

    // Four rows of two lines (12 pixels a line at 320 x 240).
    qotest::GuiModelDescription lb;
    lb.root.children = {qotest::guiTextRectangle("StatusRect", 0.86f, 0.6f)};
    for (int row = 1; row <= 4; ++row) {
        const float y = 0.39f - 0.26f * float(row - 1);
        const std::string n = std::to_string(row);
        lb.root.children.push_back(qotest::guiPlane("RowOn" + n, 0.86f, 0.24f, 0).at(0, y, -0.1f));
        lb.root.children.push_back(qotest::guiPlane("RowOff" + n, 0.86f, 0.24f, 1).at(0, y, -0.1f));
        lb.root.children.push_back(
            qotest::guiTextRectangle("RowRank" + n, 0.16f, 0.12f).at(-0.34f, y + 0.055f, 0));
        lb.root.children.push_back(
            qotest::guiTextRectangle("RowName" + n, 0.66f, 0.12f).at(0.09f, y + 0.055f, 0));
        lb.root.children.push_back(qotest::guiTextRectangle("RowScore" + n, 0.8f, 0.12f).at(0, y - 0.06f, 0));
    }
    lb.materials = {tintedPlane(effects, "RowLit", {0.72f, 0.57f, 0.24f, 0.45f}, kMarkPriority),
                    tintedPlane(effects, "RowPlain", {0.04f, 0.11f, 0.17f, 0.55f}, kMarkPriority)};
    package.add("info_lb.qom", qotest::buildGuiModel(lb));

    qotest::GuiModelDescription goal;
    goal.root.children = {qotest::guiTextRectangle("GoalTopRect", 0.84f, 0.42f).at(0, 0.27f, 0),
                          qotest::guiTextRectangle("GoalCentreRect", 0.84f, 0.6f).at(0, 0, 0),
                          qotest::guiTextRectangle("GoalBottomRect", 0.84f, 0.34f).at(0, -0.3f, 0),
                          qotest::guiPlane("MedalPlane", 0.26f, 0.26f).at(0, -0.3f, 0)};
    goal.materials = {pictureMaterial(effects, "InfoMedal", "gui_rank_gold.qot", kMarkPriority, false)};
    package.add("info_goal.qom", qotest::buildGuiModel(goal));

    qotest::GuiModelDescription desc;
    desc.root.children = {qotest::guiTextRectangle("DescRect", 0.8f, 0.98f)};
    package.add("info_desc.qom", qotest::buildGuiModel(desc));
}

// The collection screen's models ("collection_screen.cfg"): "collection_screen.qom" (the matrix's
// icon area and the buttons' layout area) with the clips "in"/"out", "collection_button.qom"
// (touch area, icon plane, caption) with the button clips, and "collection_promotion.qom", the
// same button for the cross promotion, whose plane shows the promotion's picture.
void addCollectionScreenModels(qotest::PackageWriter& package, const fs::path& effects) {
    qotest::GuiMaterial plane;
    plane.name = "GuiPlane";
    plane.effectSource = readText(effects / "gui_plane.fx");
    plane.priority = kScreenPriority;
    qotest::GuiModelDescription screen;
    // The icon area is as large as the matrix needs: the darkening behind a selected icon spans
    // it, so it stays between the title's rule and the horizon and covers no more pixels than the
    // cells and their gaps.
    screen.root.children = {qotest::guiRectangle("IconAreaRect", 2.0f, 1.22f).at(kIconAreaX, 0.225f, 0),
                            qotest::guiRectangle("ButtonsRect", 3.0f, 0.35f).at(0, -0.86f, 0)};
    screen.materials = {plane};
    package.add("collection_screen.qom", qotest::buildGuiModel(screen));
    package.add("collection_screen.qoa", qotest::buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}}, 20));
    // The row spreads its buttons over the layout area; their captions alternate below and above
    // the row, so each has the room of two buttons and its words whole on the smallest screens.
    const auto button = [](bool captionAbove) {
        qotest::GuiModelDescription d;
        d.root.children = {
            qotest::guiRectangle("ButtonRect", 0.28f, 0.28f),
            qotest::guiPlane("ButtonPlane", 0.26f, 0.26f).at(0, 0, 0.01f),
            qotest::guiTextRectangle("ButtonCaption", 0.9f, 0.2f).at(0, captionAbove ? 0.24f : -0.24f, 0.01f),
            // the focus: a brass frame round the face while the button is selected
            qotest::guiPlane("SelectionPlane", 0.3f, 0.3f, 1).at(0, 0, 0),
            // the press: a pale frame in the brass one's place, brought in by the clip "hit"
            qotest::guiPlane("PressedPlane", 0.3f, 0.3f, 2).at(0, kFocusAway, 0.005f)};
        return d;
    };
    qotest::GuiMaterial pressed;
    pressed.name = "GuiPlanePressed";
    pressed.effectSource = tintSource(effects, true);
    pressed.priority = kScreenPriority;
    pressed.parameters = {qotest::floatsParameter("color", 2, {1.0f, 0.95f, 0.8f, 1})};
    qotest::GuiMaterial selection;
    selection.name = "GuiPlaneSelection";
    selection.effectSource = tintSource(effects, true);
    selection.priority = kScreenPriority;
    selection.parameters = {qotest::floatsParameter("color", 2, {0.94f, 0.75f, 0.31f, 1})};
    // Each menu button's face is its icon (a model per button: a plane's picture is its
    // material's); the promotion's shows the promotion's picture over its star.
    // In the row's order; the table packs button takes the game service's place when shown.
    const struct {
        const char* file;
        const char* icon;
        bool captionAbove;
    } faces[] = {{"collection_button.qom", "menu_face_options.qot", false},
                 {"collection_button_trophy.qom", "menu_face_trophy.qot", true},
                 {"collection_button_leaderboards.qom", "menu_face_leaderboards.qot", false},
                 {"collection_button_help.qom", "menu_face_help.qot", true},
                 {"collection_button_statistics.qom", "menu_face_statistics.qot", false},
                 {"collection_button_tournament.qom", "menu_face_tournament.qot", true},
                 {"collection_button_bundles.qom", "menu_face_bundles.qot", false},
                 {"collection_button_exit.qom", "menu_face_exit.qot", false},
                 {"collection_promotion.qom", "menu_face_promotion.qot", false}};
    for (const auto& face : faces) {
        qotest::GuiModelDescription d = button(face.captionAbove);
        // untinted (nothing tints a face), blended for its round edge
        d.materials = {backdropMaterial(effects, "GuiPlane", face.icon, kWidgetPriority, false), selection,
                       pressed};
        package.add(face.file, qotest::buildGuiModel(d));
    }
    package.add("collection_button.qoa", pressClips("PressedPlane", 0.005f, "SelectionPlane", 0));
}

// The tutorial's models ("tutorial.cfg"): "tutorial.qom" (the landscape and portrait pictures'
// planes), "tutorial_hint.qom" (one hint plane, placed per dummy), the highlight clips
// "tutorial_hint.qoa" (in, out, loop); the pictures "tutorial(_p).qot" and
// "tutorial_plunger(_p).qot" the layer blends between are art (addArt).
void addTutorialModels(qotest::PackageWriter& package, const fs::path& effects) {
    qotest::GuiMaterial plane;
    plane.name = "GuiPlane";
    plane.effectSource = readText(effects / "gui_plane.fx");
    qotest::GuiModelDescription background;
    background.root.children = {qotest::guiPlane("BGPlane", 3.2f, 2.4f).at(0, 0, -1),
                                qotest::guiPlane("BGPPlane", 2.4f, 3.2f).at(0, 0, -1)};
    background.materials = {plane};
    package.add("tutorial.qom", qotest::buildGuiModel(background));
    qotest::GuiModelDescription hint;
    hint.root.children = {qotest::guiPlane("HintPlane", 0.3f, 0.3f)};
    hint.materials = {plane};
    package.add("tutorial_hint.qom", qotest::buildGuiModel(hint));
    package.add("tutorial_hint.qoa",
                qotest::buildGuiAnimation({{"in", 0, 8}, {"out", 8, 16}, {"loop", 16, 40}}, 40));
}

// The bundle store page ("Bundles"): "bundle_page.qom" (landscape, 3.2 x 2.4) and "bundle_page_p.qom"
// (portrait, 2.4 x 3.2) hold a dark backdrop, the carousel's touch area with five anchor spaces
// ("dummy_bundle_icon01".."05") in a row near the top, the description under it, the three price
// texts (full, bundle, saving) with the red line across the full price, three rows of table names
// and the back and buy buttons at the bottom; "bundle_icon.qom" is one icon slot: its touch area,
// picture, the name on its band and the saving in percent.
void addBundlePageModels(qotest::PackageWriter& package, const fs::path& effects) {
    for (const bool portrait : {false, true}) {
        // The backdrop fills the page; the content keeps to the 2.4 high middle a display shows
        // in either orientation.
        const float w = portrait ? 2.4f : 3.2f, h = portrait ? 3.2f : 2.4f, shown = 2.4f;
        const float row = shown / 2 - 0.45f, pitch = portrait ? 0.46f : 0.62f;
        const float desc = row - 0.6f, prices = desc - 0.45f, tables = prices - 0.25f, buttons = -0.98f;
        const float priceW = portrait ? 0.7f : 0.9f, buttonX = portrait ? 0.75f : 1.1f;
        qotest::GuiModelDescription page;
        page.root.children = {
            qotest::guiPlane("BackdropPlane", w, h, 0).at(0, 0, -0.5f),
            qotest::guiRectangle("SwitchRect", w, 0.7f).at(0, row, 0),
            qotest::guiTextRectangle("DescRect", w - 0.3f, 0.4f).at(0, desc, 0),
            qotest::guiTextRectangle("FullRect", priceW, 0.18f).at(-priceW, prices, 0),
            qotest::guiTextRectangle("BundleRect", priceW, 0.18f).at(0, prices, 0),
            qotest::guiTextRectangle("SaveRect", priceW, 0.18f).at(priceW, prices, 0),
            qotest::guiPlane("RedLinePlane", priceW * 0.45f, 0.02f, 1).at(-priceW, prices, 0.01f),
            qotest::guiRectangle("TablesClipRect", w - 0.4f, 0.42f).at(0, tables - 0.14f, 0),
            qotest::guiRectangle("BackRect", 0.7f, 0.22f).at(-buttonX, buttons, 0),
            qotest::guiPlane("BackPlate", 0.7f, 0.22f, 2).at(-buttonX, buttons, 0),
            qotest::guiTextRectangle("BackCaptionRect", 0.66f, 0.18f).at(-buttonX, buttons, 0.01f),
            qotest::guiRectangle("BuyRect", 0.7f, 0.22f).at(buttonX, buttons, 0),
            qotest::guiPlane("BuyPlate", 0.7f, 0.22f, 2).at(buttonX, buttons, 0),
            qotest::guiTextRectangle("BuyCaptionRect", 0.66f, 0.18f).at(buttonX, buttons, 0.01f)};
        for (int n = 1; n <= 3; ++n)
            page.root.children.push_back(
                qotest::guiTextRectangle("TableRowRect0" + std::to_string(n), w - 0.4f, 0.14f)
                    .at(0, tables - 0.14f * float(n - 1), 0));
        for (int n = 1; n <= 5; ++n)
            page.root.children.push_back(
                qotest::guiDummy("dummy_bundle_icon0" + std::to_string(n)).at(pitch * float(n - 3), row, 0));
        page.materials = {tintedPlane(effects, "BundleBackdrop", {0.12f, 0.03f, 0.05f, 1}, kScreenPriority),
                          tintedPlane(effects, "BundleRedLine", {0.86f, 0.1f, 0.1f, 1}, kMarkPriority),
                          tintedPlane(effects, "BundleButton", {0.3f, 0.1f, 0.12f, 1}, kWidgetPriority)};
        package.add(portrait ? "bundle_page_p.qom" : "bundle_page.qom", qotest::buildGuiModel(page));
    }
    qotest::GuiModelDescription icon;
    icon.root.children = {qotest::guiRectangle("AreaRect", 0.44f, 0.5f),
                          qotest::guiPlane("IconPlane", 0.4f, 0.4f, 0).at(0, 0.04f, 0),
                          qotest::guiPlane("NameBGPlane", 0.44f, 0.1f, 1).at(0, -0.2f, 0.01f),
                          qotest::guiTextRectangle("NameRect", 0.42f, 0.09f).at(0, -0.2f, 0.02f),
                          qotest::guiTextRectangle("PercentRect", 0.2f, 0.09f).at(0.12f, 0.17f, 0.02f)};
    icon.materials = {tintedPlane(effects, "BundleIcon", {0.55f, 0.42f, 0.2f, 1}, kWidgetPriority),
                      tintedPlane(effects, "BundleNameBand", {0.05f, 0.05f, 0.08f, 0.8f}, kMarkPriority)};
    package.add("bundle_icon.qom", qotest::buildGuiModel(icon));
    package.add("bundle_icon.qoa", qotest::buildGuiAnimation({{"distance", 0, 10}}, 10));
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

// The shortcut bar's eight button images ("button_0.tga" to "button_7.tga"), plain colours:
// confirm, cancel, then the other pad buttons.
void addButtonImages(qotest::PackageWriter& package) {
    const std::array<uint8_t, 4> colours[8] = {{40, 160, 60, 255},  {200, 50, 50, 255},   {50, 90, 200, 255},
                                               {220, 190, 40, 255}, {150, 150, 150, 255}, {120, 60, 170, 255},
                                               {40, 170, 170, 255}, {230, 120, 30, 255}};
    for (int i = 0; i < 8; ++i)
        package.add("button_" + std::to_string(i) + ".tga",
                    qotest::buildGuiTexture(16, 16, std::vector<std::array<uint8_t, 4>>(256, colours[i])));
}

// The splash ("gui_splash_screen.qom/.qoa" and the portrait "gui_splash_screen_p.qom/.qoa"): a
// camera "Cam_GUI" over a dark backdrop, a logo panel and a bar under it, in flat colours; two clips
// of one second each. The menus' background movie ("menu_bg.cfg" for the pause menu,
// "main_menu_bg.cfg" for the main menu, whose layer clears to the night's colour and hides the
// night's planes "BGPlane" and "NightPlane"): "menu_bg.qom" with the cameras "Cam_GUI" and
// "3D_Cam_GUI", the backdrop "BGPlane" with the night, sea and lighthouse planes under it, the
// title bar and its text rectangle, the Home and Back areas with their icons and the clips of
// "menu_bg.qoa" ("loop", "in", "out"). The loading screen shows the game's title picture.
void addSplashAndMenuModels(qotest::PackageWriter& package, const fs::path& effects) {
    const std::string flat = readText(effects / "gui_flat.fx");
    for (const bool portrait : {false, true}) {
        const float w = portrait ? 2.4f : 3.2f, h = portrait ? 3.2f : 2.4f;
        qotest::GuiModelDescription splash;
        splash.root.children = {qotest::guiOrthoCamera("Cam_GUI", w, h),
                                qotest::guiPlane("SplashBack", w, h, 0).at(0, 0, -9),
                                qotest::guiPlane("SplashLogo", w * 0.5f, h * 0.3f, 1).at(0, 0.15f, -5),
                                qotest::guiPlane("SplashBar", w * 0.6f, 0.08f, 2).at(0, -h * 0.2f, -5)};
        splash.materials = {qotest::msgBoxColour(flat, "SplashBack", 0.03f, 0.06f, 0.1f, 1, 0),
                            // flat: the splash is drawn before the GUI's pictures are uploaded
                            qotest::msgBoxColour(flat, "SplashLogo", 0.08f, 0.23f, 0.31f, 1, 1),
                            qotest::msgBoxColour(flat, "SplashBar", 0.72f, 0.57f, 0.24f, 1, 1)};
        const std::string suffix = portrait ? "_p" : "";
        package.add("gui_splash_screen" + suffix + ".qom", qotest::buildGuiModel(splash));
        package.add("gui_splash_screen" + suffix + ".qoa",
                    qotest::buildGuiAnimation({{"logo", 0, 30}, {"title", 30, 60}}, 60));
    }
    // The backdrop is flat colour, which a software rasteriser fills fastest: the night above
    // the horizon, the title band with its brass rule over it, the sea below; the one picture
    // is the headland with its lighthouse (art/lighthouse.svg) at the foot's right, which repeats
    // the flat colours around it and so draws unblended. The planes do not overlap (but for the
    // rule, a priority above the band): every pixel is drawn once.
    constexpr float kHorizon = -0.45f, kPictureLeft = 0.9f, kPictureTop = -0.2f;
    const float leftWidth = kPictureLeft + 1.6f, leftX = (kPictureLeft - 1.6f) / 2;
    qotest::GuiModelDescription menu;
    menu.root.children = {
        qotest::guiOrthoCamera("Cam_GUI", 3.2f, 2.4f).at(0, 0, 5), qotest::guiDummy("3D_Cam_GUI"),
        qotest::guiPlane("BGPlane", 3.2f, 0.9f - kPictureTop, 0).at(0, (0.9f + kPictureTop) / 2, -4),
        qotest::guiPlane("NightPlane", leftWidth, kPictureTop - kHorizon, 0)
            .at(leftX, (kPictureTop + kHorizon) / 2, -4),
        qotest::guiPlane("SeaPlane", leftWidth, kHorizon + 1.2f, 2).at(leftX, (kHorizon - 1.2f) / 2, -4),
        qotest::guiPlane("TitleBar", 3.2f, 0.3f, 1).at(0, 1.05f, -4),
        qotest::guiPlane("TitleRule", 3.2f, 0.025f, 3).at(0, 0.9125f, -3),
        qotest::guiPlane("LighthousePlane", 1.6f - kPictureLeft, kPictureTop + 1.2f, 4)
            .at((1.6f + kPictureLeft) / 2, (kPictureTop - 1.2f) / 2, -4),
        qotest::guiTextRectangle("TitleRect", 2.0f, 0.22f).at(0, 1.05f, -2),
        // Home and Back are icon buttons of their own ("menu_home.qom", "menu_back.qom"), for their clips
        qotest::guiDummy("HomePos").at(-1.45f, 1.05f, -2), qotest::guiDummy("BackPos").at(1.45f, 1.05f, -2)};
    menu.materials = {
        qotest::msgBoxColour(flat, "MenuBack", 0x0f / 255.0f, 0x22 / 255.0f, 0x32 / 255.0f, 1, 0),
        qotest::msgBoxColour(flat, "MenuTitleBar", 0x12 / 255.0f, 0x2a / 255.0f, 0x3e / 255.0f, 1, 0),
        qotest::msgBoxColour(flat, "MenuSea", 0x12 / 255.0f, 0x38 / 255.0f, 0x4c / 255.0f, 1, 0),
        qotest::msgBoxColour(flat, "MenuRule", 0xb8 / 255.0f, 0x91 / 255.0f, 0x3e / 255.0f, 1, 1),
        backdropMaterial(effects, "MenuLighthouse", "gui_lighthouse.qot", 0)};
    package.add("menu_bg.qom", qotest::buildGuiModel(menu));
    addIconButton(package, effects, "menu_home.qom", "menu_icon_home.qot", 0.24f, 0.3f, 0.3f);
    addIconButton(package, effects, "menu_back.qom", "menu_icon_back.qot", 0.24f, 0.3f, 0.3f);
    package.add("icon_button.qoa", pressClips("PressedPlane", 0, "SelectionPlane", 0));
    package.add("menu_bg.qoa",
                qotest::buildGuiAnimation({{"loop", 0, 6}, {"in", 6, 12}, {"out", 12, 18}}, 18));
    // The loading screen ("loading_screen.cfg"): a panel, the logo, the tip and "loading" texts.
    qotest::GuiModelDescription loading;
    // Within the menu camera's depth, over the menus' background like the other screens.
    loading.root.children = {qotest::guiPlane("LoadingPanel", 2.8f, 1.6f, 0).at(0, -0.1f, -0.2f),
                             qotest::guiPlane("LoadingLogo", 0.9f, 0.5f, 1).at(0, 0.3f, -0.1f),
                             // a tip takes two lines at the least text size on a small portrait display
                             qotest::guiTextRectangle("TipRect", 2.6f, 0.36f).at(0, -0.35f, 0),
                             qotest::guiTextRectangle("LoadingRect", 1.2f, 0.2f).at(0, -0.7f, 0)};
    loading.materials = {qotest::msgBoxColour(flat, "LoadingPanel", 0.04f, 0.09f, 0.14f, 1, kScreenPriority),
                         pictureMaterial(effects, "LoadingLogo", "gui_title.qot", kWidgetPriority, false)};
    package.add("loading_screen.qom", qotest::buildGuiModel(loading));
    package.add("loading_screen.qoa", qotest::buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}}, 20));
}

// The pause screens' model ("pause_screen.cfg"): "pause_screen.qom" with the panel, the main buttons'
// plates (plain, lit and pressed: the short plates of addArt), touch areas and caption rectangles in one
// column ("RuleSheet", "Resume", "Restart", "OpMenu", "Statistics", top to bottom) under their clip area, the
// shortcut row's area with the Options and Help places; the clips "in"/"out" in "pause_screen.qoa"; the
// shortcuts "pause_shortcut_options/_help.qom" (icon buttons, addIconButton).
// The panel stands left of the middle: the info box shows beside it, right of the screen's middle.
constexpr float kPauseX = -0.35f;
void addPauseModels(qotest::PackageWriter& package, const fs::path& effects) {
    const std::string flat = readText(effects / "gui_flat.fx");
    std::vector<qotest::GuiNode> nodes = {
        qotest::guiPlane("PausePanel", 1.6f, 2.0f, 0).at(kPauseX, 0, -0.02f),
        qotest::guiRectangle("ButtonsClipRect", 1.4f, 1.5f).at(kPauseX, 0.05f, 0.01f),
        qotest::guiRectangle("ShortcutsRect", 1.4f, 0.3f).at(kPauseX, -0.82f, 0.01f)};
    const char* const buttons[] = {"RuleSheet", "Resume", "Restart", "OpMenu", "Statistics"};
    for (int i = 0; i < 5; ++i) {
        const float y = 0.6f - 0.28f * float(i);
        const std::string name = buttons[i];
        nodes.push_back(qotest::guiPlane(name + "Plate", 1.3f, 0.22f, 1).at(kPauseX, y, 0));
        // the lit plate over the plain one while the button has the focus, the pressed one over both
        nodes.push_back(qotest::guiPlane(name + "Selection", 1.3f, 0.22f, 2).at(kPauseX, y, 0.005f));
        nodes.push_back(qotest::guiPlane(name + "Pressed", 1.3f, 0.22f, 3).at(kPauseX, y, 0.007f));
        nodes.push_back(qotest::guiRectangle(name + "Rect", 1.3f, 0.22f).at(kPauseX, y, 0.01f));
        // a line of the least text size (0.16 units in portrait) with room above and below
        nodes.push_back(qotest::guiTextRectangle(name + "Text", 1.2f, 0.2f).at(kPauseX, y, 0.01f));
    }
    for (const auto& [name, x] : {std::pair<std::string, float>{"Options", -0.2f}, {"Help", 0.2f}})
        nodes.push_back(qotest::guiDummy(name + "Pos").at(kPauseX + x, -0.82f, 0));
    qotest::GuiModelDescription pause;
    pause.root.children = std::move(nodes);
    pause.materials = {
        qotest::msgBoxColour(flat, "PausePanel", 0.05f, 0.07f, 0.15f, 1, kScreenPriority),
        pictureMaterial(effects, "PauseButton", "gui_plate_short.qot", kWidgetPriority, false),
        pictureMaterial(effects, "PauseButtonFocused", "gui_plate_short_focused.qot", kMarkPriority, false),
        pictureMaterial(effects, "PauseButtonPressed", "gui_plate_short_pressed.qot", kMarkPriority + 1,
                        false)};
    package.add("pause_screen.qom", qotest::buildGuiModel(pause));
    package.add("pause_screen.qoa", qotest::buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}}, 20));
    // the shortcuts: icon buttons as wide as the row's step (the row lays its buttons side by side)
    addIconButton(package, effects, "pause_shortcut_options.qom", "menu_icon_options.qot", 0.22f, 0.4f,
                  0.26f);
    addIconButton(package, effects, "pause_shortcut_help.qom", "menu_icon_help.qot", 0.22f, 0.4f, 0.26f);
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
        addConfigFolder(packages.cfg, data / "cfg", "");
        addFolder(packages.cfg, data / "cfg", "mirrored/");
        addModels(packages.gui, data / "effects");
        addTableModels(packages.gui);
        addButtonImages(packages.gui);
        addInGameModels(packages.gui, data / "effects");
        addCollectionIcon(packages.gui, data / "effects");
        addBookModels(packages.gui, data / "effects");
        addMenuModels(packages.gui, data / "effects");
        addStatisticsModels(packages.gui, data / "effects");
        addTrophyAndPublishModels(packages.gui, data / "effects");
        addLeaderboardModels(packages.gui, data / "effects");
        addResultModels(packages.gui, data / "effects");
        addMsgBoxModels(packages.gui, data / "effects");
        addCollectionScreenModels(packages.gui, data / "effects");
        addInfoPaneModels(packages.gui, data / "effects");
        addTutorialModels(packages.gui, data / "effects");
        addSplashAndMenuModels(packages.gui, data / "effects");
        addPauseModels(packages.gui, data / "effects");
        addBundlePageModels(packages.gui, data / "effects");
        addArt(packages.gui, data / "art");
        addFolder(packages.gui, data / "effects", "effects/");
        addFolder(packages.gui, data / "fonts", "fonts/");
        // The project's bitmap font: DejaVu Sans (the system's copy) in 32-pixel cells.
        const qotest::GuiFont font = qotest::dejaVuSansGuiFont(32);
        if (font.glyphs.empty())
            throw std::runtime_error(std::string("cannot rasterise ") + qotest::dejaVuSansPath);
        packages.graphics("fonts/dejavu_sans_32.qof", qotest::writeGuiFont(font));
        // The menus' text font: DejaVu Sans itself, which the engine rasterises at the size each
        // text is drawn in pixels, whatever the screen's size.
        packages.graphics("fonts/dejavu_sans.ttf", readFile(qotest::dejaVuSansPath));
        addFolder(packages.txt, data / "strings", "");
        addSounds(packages);
        const fs::path game = data.parent_path() / "game";
        if (fs::is_directory(game))
            addFolder(packages.game, game, "");
        const fs::path catalogue = data.parent_path() / "catalogue";
        if (fs::is_directory(catalogue))
            addFolder(packages.catalogue, catalogue, "");
        const fs::path push = data.parent_path() / "push";
        if (fs::is_directory(push))
            addFolder(packages.push, push, "");
        if (!packages.write(out.string()))
            throw std::runtime_error("cannot write the packages into " + out.string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_gui_data: %s\n", e.what());
        return 1;
    }
    return 0;
}
