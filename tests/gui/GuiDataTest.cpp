// tools/make_gui_data: the GUI's packages from data/gui, the same bytes on every run, and
// what the GUI reads out of them.

#include "Qo/Config.h"
#include "Qo/EffectMaterial.h"
#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/Model.h"

#include "GUI/Font/GUIFont.h"
#include "GUI/Font/GUIFontLog.h"
#include "GUIFontRig.h"
#include "gui/support/RecordingHost.h"
#include "support/FileSystemSupport.h"
#include "support/LogLines.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using namespace qotest;

// A file that cannot be opened gives an empty vector and no error, so a caller that compares two
// files has to check for emptiness as well.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the tool through the shell. The single quotes keep paths with spaces together, so a path
// must not hold a single quote itself. Error output goes to a file named after the output folder
// plus ".err", beside the folder and not in it. Callers compare the result with 0 only, since the
// form of any other status depends on the platform.
int makeGuiData(const std::string& data, const std::string& out) {
    const std::string command =
        std::string(QO_MAKE_GUI_DATA) + " '" + data + "' '" + out + "' 2>'" + out + ".err'";
    return std::system(command.c_str());
}

// Reads one packed file whole; "package|entry" is the name under which the file system opens it.
// An entry that cannot be opened gives an empty string, which is why the tests take an empty
// result to mean missing. Each call uses a file system of its own and closes the stream and the
// cached files before returning, so nothing stays open between calls.
std::string entryText(const std::string& package, const std::string& entry) {
    Qo::FileSystem_General files;
    files.setNMaxOpenedFiles(4);
    const std::string name = package + "|" + entry;
    Qo::InputStream* stream = files.eopen(Qo::PureString(name.data(), int(name.size())));
    if (!stream)
        return {};
    std::vector<uint8_t> bytes = readAll(*stream);
    files.close(*stream);
    files.closeCached();
    return std::string(bytes.begin(), bytes.end());
}

class GuiData : public ModelFixture {
protected:
    // Two folders, so that a test can compare two builds, or keep changed source data in the first
    // and send the output to the second.
    TempDir first, second;
};

TEST_F(GuiData, TheSameDataGivesTheSameBytesTwice) {
    ASSERT_EQ(makeGuiData(QO_GUI_DATA, first.path()), 0);
    ASSERT_EQ(makeGuiData(QO_GUI_DATA, second.path()), 0);
    for (const char* name : {"gui_cfg.qop", "gui.qop", "txt.qop", "gui_sfx.qop"}) {
        const std::vector<uint8_t> a = fileBytes(first.file(name));
        // Two missing files would both read as empty and compare equal, so the comparison below
        // means nothing without this check.
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, fileBytes(second.file(name))) << name;
    }
}

TEST_F(GuiData, TheGuiReadsTextsConfigurationAndModelsFromThePackages) {
    ASSERT_EQ(makeGuiData(QO_GUI_DATA, first.path()), 0);
    RecordingHost host;
    ASSERT_TRUE(host.loadTexts(first.file("txt.qop")));
    const Qo::PureUcs2 play = host.GetText(Qo::PureString("GUI_PLAY"));
    // The engine's string holds 16-bit units. They are viewed as char16_t to be compared with a
    // u"" literal, with the length taken from the string.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(play.getUnits()), size_t(play.getLength())),
              u"Play");

    PackageManagerScope packages;
    for (const char* cfgName : {"preinit.cfg", "palette.cfg", "colors.cfg", "layers.cfg", "ingame_gui.cfg",
                                "meta_game_gui.cfg", "skin_handlers.cfg"}) {
        const std::string text = entryText(first.file("gui_cfg.qop"), cfgName);
        // Stops here because a missing file would match a missing mirrored copy in the next check.
        ASSERT_FALSE(text.empty()) << cfgName;
        EXPECT_EQ(entryText(first.file("gui_cfg.qop"), std::string("mirrored/") + cfgName), text)
            << "the right-to-left copy of " << cfgName;
        Qo::Config config;
        Qo::TextFileMessages messages;
        // Loading must succeed and also leave the message text empty, so a configuration that
        // loads with a remark still fails.
        EXPECT_TRUE(config.load(Qo::ConstString(text.data(), int(text.size())), messages)) << cfgName;
        EXPECT_EQ(messages.text.getLength(), 0) << cfgName;
        // The cast to const makes the call use the const form of operator[]. The 7 has to be
        // changed along with the colours in the data.
        if (std::string(cfgName) == "colors.cfg")
            EXPECT_EQ((*const_cast<const Qo::Config*>(&config))[Qo::ConstString("Colors")].getCount(), 7);
        // These are lists that the graphics library takes in PreInit, so the packed file must
        // define them; a missing key gives a null value.
        if (std::string(cfgName) == "preinit.cfg")
            for (const char* key : {"Models", "MaterialLib", "Fonts"})
                EXPECT_NE(config.findConfigValue(Qo::ConstString(key)), nullptr) << key;
    }

    // Each model is paired with a material that it must hold. The cast below gives null both for a
    // missing material and for one that is not an effect material.
    for (const auto& [file, material] :
         {std::pair{"gui_plane.qom", "GuiPlane"}, std::pair{"gui_text.qom", "GuiText"},
          std::pair{"msgbox_window.qom", "Window"}, std::pair{"msgbox_button_portrait.qom", "Face"}}) {
        const std::string bytes = entryText(first.file("gui.qop"), file);
        ASSERT_FALSE(bytes.empty()) << file;
        Qo::Fp::Model model;
        ASSERT_TRUE(loadModel(model, Bytes(bytes.begin(), bytes.end()))) << file;
        auto* m = dynamic_cast<Qo::EffectMaterial*>(model.findMaterialByName(Qo::PureString(material)));
        ASSERT_NE(m, nullptr) << file;
        // The lookup gives an index, and a negative one means that the material has no such
        // parameter.
        EXPECT_GE(m->findParameterIndexByName(Qo::PureString("textureSampler")), 0) << file;
    }
    EXPECT_FALSE(entryText(first.file("gui.qop"), "effects/gui_plane.fx").empty());

    // What a table shows over its own models: the GUI model and counters at the package's root
    // (the GUI graphics path), the common trophy, the common table texts.
    for (const auto& [file, node] :
         {std::pair{"tablegui.qom", "dotMatrix"}, std::pair{"achievement/trophy.qom", "trophy_3"}}) {
        const std::string bytes = entryText(first.file("gui.qop"), file);
        Qo::Fp::Model model;
        ASSERT_TRUE(loadModel(model, Bytes(bytes.begin(), bytes.end()))) << file;
        EXPECT_NE(model.findSpaceByName(Qo::PureString(node)), nullptr) << file;
    }
    for (const char* file :
         {"gui_counter_1.qot", "gui_counter_2.qot", "gui_counter_3.qot", "achievement/trophy.qoa"})
        EXPECT_FALSE(entryText(first.file("gui.qop"), file).empty()) << file;
    // Every image the layers configuration names is in the graphics package.
    {
        const std::string layers = entryText(first.file("gui_cfg.qop"), "layers.cfg");
        Qo::Config config;
        Qo::TextFileMessages messages;
        ASSERT_TRUE(config.load(Qo::ConstString(layers.data(), int(layers.size())), messages));
        // The path to an image is ButtonLayer, its list Buttons, then the Texture string of each
        // element. Each step is checked for null before the next uses it, up to the list itself.
        const Qo::ConfigValue* bar = config.findConfigValue(Qo::ConstString("ButtonLayer"));
        ASSERT_NE(bar, nullptr);
        const Qo::ConfigValue* buttons = bar->getStruct()->findConfigValue(Qo::ConstString("Buttons"));
        ASSERT_NE(buttons, nullptr);
        // Fixes the number of buttons, so that a lost one is noticed; it has to change when the
        // configuration gains or loses a button.
        EXPECT_EQ(buttons->getCount(), 8);
        for (int i = 0; i < buttons->getCount(); ++i) {
            const Qo::PureString image = (*buttons)[i].getStruct()->findConfigValue("Texture")->getString();
            const std::string name(image.getText(), size_t(image.getLength()));
            // The name is used as an entry of gui.qop just as the configuration writes it, with no
            // folder put before it.
            EXPECT_FALSE(entryText(first.file("gui.qop"), name).empty()) << name;
        }
    }
    EXPECT_NE(entryText(first.file("txt.qop"), "Common/common_txt_eng.lst").find("[OK]"), std::string::npos);
}

TEST_F(GuiData, TheGuiPackageHoldsTheProjectsBitmapFont) {
    FontRig rig;
    // The packages go into the rig's own folder, because the font is opened below through a path
    // that the rig makes.
    ASSERT_EQ(makeGuiData(QO_GUI_DATA, rig.dir.path()), 0);
    // Read in place from the package: the entry is sized by its own bytes, not the package's.
    Qo::FileSystem_General files;
    files.setNMaxOpenedFiles(4);
    Qo::FileSystem* const saved = Qo::fileSystem;
    // The font is created through the global file system, so the local one takes its place for
    // that call only. The old pointer must be back before the ASSERT on the result, which leaves
    // the test on failure; otherwise the global would go on pointing to a destroyed local object.
    Qo::fileSystem = &files;
    const std::string name = rig.path("gui.qop") + "|fonts/dejavu_sans_32.qof";
    GUI::cGUIQOFont font;
    LogLines lines(log_guifont);
    const bool created = font.Create_NoUpload(rig.graphics, Qo::PureString(name.data(), int(name.size())));
    files.closeCached();
    Qo::fileSystem = saved;
    ASSERT_TRUE(created) << ::testing::PrintToString(lines.lines);
    EXPECT_EQ(font.m_NativeSize, 32.0f);
    EXPECT_FALSE(font.m_TrueType);
    // The glyphs run from plain letters to U+00FF, the last character of Latin-1. The euro sign,
    // U+20AC, lies outside and must be reported as absent.
    for (unsigned short c : {u'A', u'z', u'~', u'\u00E9', u'\u00FF'})
        EXPECT_TRUE(font.HasGlyph(c)) << c;
    EXPECT_FALSE(font.HasGlyph(u'\u20AC'));
}

TEST_F(GuiData, TheCollectionIconsModelHoldsEveryPartItsMovieNames) {
    ASSERT_EQ(makeGuiData(QO_GUI_DATA, first.path()), 0);
    PackageManagerScope packages;
    const std::string cfg = entryText(first.file("gui_cfg.qop"), "table_icon.cfg");
    ASSERT_FALSE(cfg.empty());
    Qo::Config config;
    Qo::TextFileMessages messages;
    // Only shows that the file is valid. The names are then searched in the raw text, which finds
    // a key at whatever depth it stands.
    ASSERT_TRUE(config.load(Qo::ConstString(cfg.data(), int(cfg.size())), messages));
    const std::string bytes = entryText(first.file("gui.qop"), "gui_table_icon.qom");
    Qo::Fp::Model model;
    ASSERT_TRUE(loadModel(model, Bytes(bytes.begin(), bytes.end())));
    EXPECT_NE(model.findSpaceByName(Qo::PureString("dummy_icon_back")), nullptr);
    // Every plane and rectangle the movie binds, and every file it names.
    int parts = 0;
    for (const char* key : {"Plane = ", "Rectangle = ", "File = ", "DefaultTextureName = "}) {
        for (size_t at = cfg.find(key); at != std::string::npos; at = cfg.find(key, at + 1)) {
            if (at > 0 && cfg[at - 1] != ' ' && cfg[at - 1] != '\n')
                continue; // the end of a longer name ("DarkenPlane = ")
            // The value runs from behind the key to the next space, newline or closing brace:
            // "Plane = back }" gives "back". If none follows, the count passed to substr is larger
            // than the rest of the text, and substr stops at the end.
            const size_t start = at + std::string(key).size();
            const std::string value = cfg.substr(start, cfg.find_first_of(" \n}", start) - start);
            // These two keys name files, which must be entries of gui.qop. The other two name
            // parts, which must be nodes of the icon model.
            if (std::string(key) == "File = " || std::string(key) == "DefaultTextureName = ")
                EXPECT_FALSE(entryText(first.file("gui.qop"), value).empty()) << value;
            else
                EXPECT_NE(model.findSpaceByName(Qo::PureString(value.c_str())), nullptr) << value;
            ++parts;
        }
    }
    // If the spelling of the keys changed, the loops would find nothing and pass; the minimum
    // prevents that.
    EXPECT_GE(parts, 20) << "the parts were found";
    EXPECT_FALSE(entryText(first.file("gui.qop"), "icon_status_play.qot").empty());
}

TEST_F(GuiData, TheMainMenuItsMoviesAndTheSplashModelsAreInThePackages) {
    ASSERT_EQ(makeGuiData(QO_GUI_DATA, first.path()), 0);
    PackageManagerScope packages;
    // Loads a packed model into the caller's object. A missing entry gives false without a try at
    // loading, so one check covers both cases.
    const auto model = [&](const std::string& file, Qo::Fp::Model& into) {
        const std::string bytes = entryText(first.file("gui.qop"), file);
        return !bytes.empty() && loadModel(into, Bytes(bytes.begin(), bytes.end()));
    };
    // Both splash versions with their camera and clips.
    for (const char* name : {"gui_splash_screen", "gui_splash_screen_p"}) {
        Qo::Fp::Model splash;
        ASSERT_TRUE(model(std::string(name) + ".qom", splash)) << name;
        EXPECT_NE(splash.findSpaceByName(Qo::PureString("Cam_GUI")), nullptr) << name;
        EXPECT_FALSE(entryText(first.file("gui.qop"), std::string(name) + ".qoa").empty()) << name;
    }
    // The menu's screens, each handler in its own file, and every part the movies bind.
    const std::string menu = entryText(first.file("gui_cfg.qop"), "main_menu.cfg");
    Qo::Config config;
    Qo::TextFileMessages messages;
    ASSERT_TRUE(config.load(Qo::ConstString(menu.data(), int(menu.size())), messages));
    for (const char* file :
         {"collection_screen_handler.cfg", "loading_screen_handler.cfg", "menu_screen.cfg"})
        EXPECT_NE(menu.find(file), std::string::npos) << file;
    // Each movie configuration goes with the model it is played on; two of them share menu_bg.qom.
    for (const auto& [cfgName, modelName] :
         {std::pair{"menu_bg.cfg", "menu_bg.qom"}, std::pair{"main_menu_bg.cfg", "menu_bg.qom"},
          std::pair{"loading_screen.cfg", "loading_screen.qom"}}) {
        const std::string cfg = entryText(first.file("gui_cfg.qop"), cfgName);
        ASSERT_FALSE(cfg.empty()) << cfgName;
        // the movie's model and the models of its model nodes (the Home and Back buttons)
        std::vector<std::unique_ptr<Qo::Fp::Model>> models;
        // Index 0 is the movie's own model, and others are added as they are found. Holding them
        // by pointer means that a growing list does not move a loaded model.
        models.push_back(std::make_unique<Qo::Fp::Model>());
        ASSERT_TRUE(model(modelName, *models.back())) << modelName;
        // Collects the value behind each occurrence of the key. The character before the key is
        // not looked at, so "Plane = " also matches the end of a longer key such as "DarkenPlane =
        // ", and the part named there is checked as well.
        const auto values = [&](const std::string& key) {
            std::vector<std::string> out;
            for (size_t at = cfg.find(key); at != std::string::npos; at = cfg.find(key, at + 1)) {
                const size_t start = at + key.size();
                out.push_back(cfg.substr(start, cfg.find_first_of(" \n}", start) - start));
            }
            return out;
        };
        for (const std::string& file : values("File = ")) {
            EXPECT_FALSE(entryText(first.file("gui.qop"), file).empty()) << file;
            // The length is tested first because size() - 4 would wrap round for a shorter name.
            // The movie's own model is left out, being loaded already.
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".qom") == 0 && file != modelName) {
                models.push_back(std::make_unique<Qo::Fp::Model>());
                EXPECT_TRUE(model(file, *models.back())) << file;
            }
        }
        // A part may belong to the movie's model or to one of its model nodes, so it is enough
        // that one of the loaded models has it.
        for (const char* key : {"Plane = ", "Rectangle = ", "PosDummy = "})
            for (const std::string& value : values(key))
                EXPECT_TRUE(std::any_of(models.begin(), models.end(), [&](const auto& m) {
                    return m->findSpaceByName(Qo::PureString(value.c_str())) != nullptr;
                })) << value;
    }
    // The loading screen's tips and the stand-in's title are English texts.
    const std::string tips = entryText(first.file("gui_cfg.qop"), "loading_screen_handler.cfg");
    EXPECT_NE(tips.find("TIP_05"), std::string::npos);
    RecordingHost host;
    ASSERT_TRUE(host.loadTexts(first.file("txt.qop")));
    // What counts is that the key has a text at all; the wording is free to change.
    for (const char* key : {"MENU_COLLECTION", "TIP_01", "TIP_05"})
        EXPECT_GT(host.GetText(Qo::PureString(key)).getLength(), 0) << key;
    // Every box a table purchase, restore or bundle purchase may show has its text.
    for (const char* key :
         {"PLEASEWAIT", "MBCANCEL", "MBOK", "PATCH_REQUIRED", "GO_ONLINE", "OGS_SIGNIN_ERROR",
          "PURCHASE_UNEXPECTED_ERROR", "STORE_UNAVAILABLE", "DOWNLOAD_CORRUPT", "DOWNLOAD_UNKNOWN_ERROR",
          "DOWNLOAD_ERROR_GENERAL", "DOWNLOAD_REFUSED", "RETRY", "DOWNLOAD_SIZE_WARNING", "GUI_YES", "GUI_NO",
          "DOWNLOAD_RESTORE_NOTABLE", "CONTINUE"})
        EXPECT_GT(host.GetText(Qo::PureString(key)).getLength(), 0) << key;
}

// The pictures a menu model names (its materials' texture files, read out of the model's bytes).
std::vector<std::string> picturesNamed(const std::string& model) {
    std::vector<std::string> names;
    // The two endings are searched one after the other, so the names come grouped by ending and
    // not in file order. A picture named twice is listed twice.
    for (const std::string ext : {".qot", ".tga"})
        for (size_t at = model.find(ext); at != std::string::npos; at = model.find(ext, at + 1)) {
            size_t start = at;
            // The start of a name is not marked in the bytes, so the loop walks back from the
            // ending over letters, digits, "_" and "/" and stops at the first other byte. With
            // "art/pic.qot" after a zero byte it stops at the "a"; a hyphen in a name would cut it
            // short. The cast is needed because isalnum must not get a negative value, which a
            // byte above 127 can be in a plain char.
            while (start > 0 && (std::isalnum(static_cast<unsigned char>(model[start - 1])) ||
                                 model[start - 1] == '_' || model[start - 1] == '/'))
                --start;
            names.push_back(model.substr(start, at + ext.size() - start));
        }
    return names;
}

TEST_F(GuiData, EveryPictureAMenuModelNamesIsDrawnIntoThePackage) {
    ASSERT_EQ(makeGuiData(QO_GUI_DATA, first.path()), 0);
    PackageManagerScope packages;
    int pictures = 0;
    // The source folder only supplies the file names; the text is read from the built package. A
    // name that is not packed gives an empty text and adds nothing to the count.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QO_GUI_DATA) + "/cfg")) {
        const std::string cfg = entryText(first.file("gui_cfg.qop"), entry.path().filename().string());
        for (size_t at = cfg.find("File = "); at != std::string::npos; at = cfg.find("File = ", at + 1)) {
            // 7 is the length of "File = ".
            const size_t start = at + 7;
            const std::string file = cfg.substr(start, cfg.find_first_of(" \n}", start) - start);
            // Other files are passed over, since only models are searched for pictures. The length
            // test comes first so that size() - 4 cannot wrap round.
            if (file.size() < 4 || file.compare(file.size() - 4, 4, ".qom") != 0)
                continue;
            const std::string model = entryText(first.file("gui.qop"), file);
            for (const std::string& picture : picturesNamed(model)) {
                EXPECT_FALSE(entryText(first.file("gui.qop"), picture).empty())
                    << picture << " of " << file << " in " << entry.path().filename().string();
                ++pictures;
            }
        }
    }
    // Without this the test would pass when no model or no picture name was found at all.
    EXPECT_GT(pictures, 0) << "no model names a picture";
    // The art: the menus' pictures are textures drawn from art/, with their smaller levels.
    for (const char* name :
         {"gui_lighthouse.qot", "gui_title.qot", "gui_plate_focused.qot", "menu_icon_options.qot"}) {
        const std::string bytes = entryText(first.file("gui.qop"), name);
        // 64 * 64 * 4 is 16384 bytes, and each picture must be larger than that.
        EXPECT_GT(bytes.size(), 64u * 64u * 4u) << name;
    }
}

TEST_F(GuiData, AnSvgThatDoesNotParseFailsNamingItsFile) {
    const std::string data = first.file("data");
    // Works on a copy, so that the broken picture never reaches the project's own data.
    std::filesystem::copy(QO_GUI_DATA, data, std::filesystem::copy_options::recursive);
    // The element is cut off in the middle. The unnamed stream is closed at the end of the
    // statement, so the file is written out before the tool starts.
    std::ofstream(data + "/art/icons/options.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect";
    EXPECT_NE(makeGuiData(data, second.path()), 0);
    std::ifstream err(second.path() + ".err");
    std::string line;
    // Only the first line is read, so the message that names the file has to come first.
    std::getline(err, line);
    EXPECT_NE(line.find("art/icons/options.svg"), std::string::npos) << line;
    // A failed build must not leave a graphics package behind that could be taken for a finished
    // one.
    EXPECT_FALSE(std::filesystem::exists(second.file("gui.qop")));
    // The error file lies beside the temporary folder, not in it, so it is removed by hand.
    std::remove((second.path() + ".err").c_str());
}

// A text alignment the layout does not know would leave the lines where they happen to be: the build
// refuses it naming the file and line; a linear layout's own "HAlign" is not a text's and passes.
TEST_F(GuiData, AnUnknownTextAlignmentFailsNamingItsFileAndLine) {
    const std::string data = first.file("data");
    std::filesystem::copy(QO_GUI_DATA, data, std::filesystem::copy_options::recursive);
    const struct {
        const char* group;
        const char* error;
    } cases[] = {
        {"T = { Class = cGUIQOStaticTextNode\n  Text = \"{ }\"\n  HAlign = 1 }\n",
         "cfg/zz_align.cfg:4: unknown text alignment HAlign = 1"},
        {"T = { Class = cGUIQODynamicTextNode\n  VAlign = 4 }\n",
         "cfg/zz_align.cfg:3: unknown text alignment VAlign = 4"},
        {"L = { Class = cGUILayoutLinear\n  HAlign = 1 }\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        // Opening the file empties it, so each case replaces the group of the one before and the
        // tool sees a single test group per run.
        std::ofstream(data + "/cfg/zz_align.cfg") << "# a test group\n" << c.group;
        const int status = makeGuiData(data, second.path());
        std::ifstream err(second.path() + ".err");
        std::string line;
        std::getline(err, line);
        if (c.error == nullptr) {
            EXPECT_EQ(status, 0) << line;
        } else {
            // Both checks are needed: the build has to fail, and for the expected reason, with
            // file, line and value in its first message.
            EXPECT_NE(status, 0);
            EXPECT_NE(line.find(c.error), std::string::npos) << line;
        }
        std::remove((second.path() + ".err").c_str());
    }
}

TEST_F(GuiData, AMissingDataFolderFailsWithItsName) {
    // The folder is never created. The output path is a valid one, so only the missing data can be
    // the reason for the failure.
    EXPECT_NE(makeGuiData(first.file("nowhere"), second.path()), 0);
    std::ifstream err(second.path() + ".err");
    std::string line;
    std::getline(err, line);
    EXPECT_NE(line.find("no data folder"), std::string::npos) << line;
    std::remove((second.path() + ".err").c_str());
}

} // namespace
