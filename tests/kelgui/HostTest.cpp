// The game's GUI host: package paths, mirroring, colours, texts, sounds, the key dispatchers,
// the font scale and the vertex-to-pixel scale.

#include "KEL_GUI/VAVOZIParamHolder.h"

#include "App/Applet.h"
#include "App/DisplayManager.h"
#include "App/ShellSeams.h"
#include "App/StringTable.h"
#include "GUI/GUI.h"
#include "KEL_GUI/GUISFX.h"
#include "gui/support/ConfigFixtures.h"

#include "Qo/Camera.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The stored length bounds the copy, not a terminator. A null text pointer is replaced by "",
// which holds only if its length is 0.
std::string Text(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// Records the GUI sounds the game plays.
class SoundDouble : public cGUISFXInterface {
public:
    std::vector<int> plays;
    void PlaySFX(int sound) override { plays.push_back(sound); }
    bool IsSFXPlaying(int) const override { return false; }
    void StartMenuMusic() override {}
    void CheckMenuMusic() override {}
    void StopMenuMusic() override {}
    void LoadMenuMusicIfNotLoaded() override {}
    // Offsetting the field by 100 makes a looked-up sound differ from a number passed straight
    // through: field 2 is recorded as 102, a direct 5 stays 5.
    int GetSound(int field) const override { return 100 + field; }
};

// Puts an in-memory set of packages in place of the global file system for as long as the rig
// lives. The member order matters: global is initialised from files.fs, so files must be built
// first and destroyed last. Create the rig before the host, which reads its colours and text
// direction while it is constructed.
struct HostRig {
    qotest::ConfigFiles files;
    qotest::GlobalFileSystemScope global{files.fs};
    explicit HostRig(bool rightToLeft)
        : files({}, {{"colors.cfg", "Colors = [ 7 8 ]\n"}, {"preinit.cfg", "\n"}},
                {{"colors.cfg", "Colors = [ 1 0xFF00FF -3 ]\n"}}) {
        // The two colour files differ in length, two entries for the mirrored folder and three for
        // the plain one, so the count alone tells which was read.
        DevConfig.rightToLeft = rightToLeft ? 1 : 0;
    }
    ~HostRig() { DevConfig.rightToLeft = 0; }
};

TEST(GameHost, PathsFollowTheTextDirectionAndColoursComeFromTheMatchingFolder) {
    {
        HostRig rig(false);
        cVAVOZIParamHolder host;
        EXPECT_EQ(Text(host.GetConfigPath()), "gui_cfg.qop|");
        EXPECT_EQ(Text(host.GetFontPath()), "gui.qop|");
        EXPECT_EQ(Text(host.GetGFxPath()), "gui.qop|");
        EXPECT_EQ(Text(host.GetInitCfgName()), "gui_cfg.qop|preinit.cfg");
        // The table's GUI model and counters are asked from the host through the shell's seam.
        GUI::cGUIParamHolder* const previous = GUI::gGUI.m_Host;
        // The host is local to this block, so gGUI borrows it for one call and gets its previous
        // host back before the block ends.
        GUI::gGUI.m_Host = &host;
        const Qo::String gfx = Seams::current.gui->gfxPath();
        GUI::gGUI.m_Host = previous;
        EXPECT_EQ(std::string(gfx.getText(), size_t(gfx.getLength())), "gui.qop|");
        EXPECT_FALSE(host.IsMirrored());
        EXPECT_EQ(host.m_Colors.count, 3);
        // The array mixes decimal, hexadecimal and negative entries, and each must arrive as the
        // same int.
        EXPECT_EQ(host.m_Colors[1], 0xFF00FF);
        EXPECT_EQ(host.m_Colors[2], -3);
        EXPECT_EQ(gGUIConfigLoader, &host.m_ConfigLoader);
        EXPECT_EQ(host.m_ConfigLoader.GetRefCount(0), 0) << "colours released after reading";
    }
    // The global loader pointer refers to a member of the host, so it must be null again once the
    // host is destroyed.
    EXPECT_EQ(gGUIConfigLoader, nullptr);
    {
        HostRig rig(true);
        cVAVOZIParamHolder host;
        EXPECT_EQ(Text(host.GetConfigPath()), "gui_cfg.qop|mirrored/");
        EXPECT_EQ(Text(host.GetInitCfgName()), "gui_cfg.qop|mirrored/preinit.cfg");
        EXPECT_TRUE(host.IsMirrored());
        ASSERT_EQ(host.m_Colors.count, 2);
        EXPECT_EQ(host.m_Colors[0], 7);
    }
}

TEST(GameHost, ColoursAreASingleValueAnArrayOrNothing) {
    // A lone value counts as an array of one. A file without the Colors key and no file at all
    // both give an empty list, not an error.
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"Colors = 42\n", {42}},
        {"Colors = [ 1 2 ]\n", {1, 2}},
        {"Other = 1\n", {}},
        {nullptr, {}},
    };
    for (const auto& [text, expected] : cases) {
        std::map<std::string, std::string> plain;
        // A null text adds no entry to the map, so the file itself is absent, unlike the case
        // where it exists without the key.
        if (text)
            plain["colors.cfg"] = text;
        qotest::ConfigFiles files({}, {}, plain);
        qotest::GlobalFileSystemScope global(files.fs);
        cVAVOZIParamHolder host;
        std::vector<int> got(host.m_Colors.items, host.m_Colors.items + host.m_Colors.count);
        EXPECT_EQ(got, expected) << (text ? text : "(no file)");
    }
}

TEST(GameHost, TextsSoundsAndTheKeyDispatchers) {
    HostRig rig(false);
    cVAVOZIParamHolder host;
    StringTable* previous = StringTable::sInstance;
    StringTable table;
    // The global instance points at a local, empty table, so any key is missing. The text comes
    // back by reference and is read before the previous table is restored.
    StringTable::sInstance = &table;
    const Qo::PureUcs2& missing = host.GetText(Qo::PureString("NO_SUCH_KEY"));
    std::string ascii;
    for (int i = 0; i < missing.getLength(); ++i)
        ascii += char(missing.getUnits()[i]);
    EXPECT_EQ(ascii, "NOT_LOCALIZED_YET");
    EXPECT_EQ(host.GetEmptyText().getLength(), 0);
    StringTable::sInstance = previous;

    SoundDouble sounds;
    SetGUISFX(&sounds);
    host.PlaySFX(-1);
    host.PlaySFX(5);
    host.PlayDefaultStepSFX();
    SetGUISFX(nullptr);
    EXPECT_EQ(sounds.plays, (std::vector<int>{5, 102})) << "-1 silent; the step sound is field 2";

    ASSERT_NE(host.GetKeyEventHandlersRoot(), nullptr);
    // The root starts with exactly one handler, the host's own member, so the dispatcher needs no
    // separate registration.
    ASSERT_EQ(host.GetKeyEventHandlersRoot()->m_Handlers.count, 1);
    EXPECT_EQ(host.GetKeyEventHandlersRoot()->m_Handlers[0], &host.m_FocusableDispatcher);
    EXPECT_EQ(host.m_FocusableDispatcher.m_Priority, 10);
    EXPECT_EQ(host.m_FocusableDispatcher.m_Id, 1);
    EXPECT_TRUE(host.OSRotateDisplay());
    EXPECT_TRUE(host.FreeTexturesFromMainMemory());
}

TEST(GameHost, FontScaleFollowsTheDisplayHeightAndDensity) {
    HostRig rig(false);
    cVAVOZIParamHolder host;
    struct Case {
        // The third and fourth cases are the same screen turned: 768 x 1024 gives 0.8 but 1024 x
        // 768 gives 0.96, so swapping width and height changes the result.
        int width, height;
        float screenScale, expected;
    } cases[] = {
        {2048, 1536, 2.0f, 2.0f}, {480, 320, 1.0f, 0.6f}, {768, 1024, 1.0f, 0.8f}, {1024, 768, 1.0f, 0.96f}};
    // displayManager is global, so its size is saved here and put back for the tests that follow.
    const int savedWidth = displayManager.width, savedHeight = displayManager.height;
    for (const Case& c : cases) {
        displayManager.width = c.width;
        displayManager.height = c.height;
        // One host answers all the cases, so the scale has to follow the current size and screen
        // scale, not values kept from an earlier call.
        host.m_MainScreenScale = c.screenScale;
        EXPECT_FLOAT_EQ(host.GetFontScale(), c.expected) << c.width << "x" << c.height;
    }
    displayManager.width = savedWidth;
    displayManager.height = savedHeight;
}

TEST(GameHost, VertexToPixelScaleNeedsACameraAndASpan) {
    HostRig rig(false);
    cVAVOZIParamHolder host;
    const int savedWidth = displayManager.width, savedHeight = displayManager.height;
    displayManager.width = 1024;
    displayManager.height = 768;

    // Without a camera the update has nothing to measure: the scale stays invalid and the getter
    // falls back on the starting base of 1, times 100.
    host.UpdateVertexToPixelScale();
    EXPECT_FALSE(host.IsVertextToPixelScaleValid());
    EXPECT_FLOAT_EQ(host.GetVertexToPixelScale(), 100.0f) << "the last base times 100";

    Qo::Fp::OrthoCamera camera;
    // The vertical span runs from -3.84 to 3.84, that is 7.68 units, and 768 pixels / 7.68 gives
    // 100 pixels per unit.
    camera.orthoFrustum.set(-5.12f, 5.12f, -3.84f, 3.84f, 1.0f, 10.0f);
    host.m_Scene.camera = &camera;
    // A base of 3 would read as 300, so the 100 expected below proves that the update computed a
    // new value.
    host.m_VertexToPixelBase = 3.0f;
    // The restore counter belongs to the global graphics library, so only its growth from this
    // point is compared.
    const int restored = GUI::gGUI.m_GraphicsLib.m_ManualRestoreCount;
    host.UpdateVertexToPixelScale();
    EXPECT_EQ(GUI::gGUI.m_GraphicsLib.m_ManualRestoreCount, restored + 1) << "texts restored once";
    EXPECT_TRUE(host.IsVertextToPixelScaleValid());
    EXPECT_NEAR(host.GetVertexToPixelScale(), 100.0f, 1e-3f) << "7.68 units on 768 pixels";

    // Bottom and top are both 0, which would mean dividing by a zero height. The update must mark
    // the scale invalid and restore no texts.
    camera.orthoFrustum.set(-1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 10.0f);
    host.UpdateVertexToPixelScale();
    EXPECT_FALSE(host.IsVertextToPixelScaleValid()) << "a zero span keeps the scale invalid";
    EXPECT_EQ(GUI::gGUI.m_GraphicsLib.m_ManualRestoreCount, restored + 1);
    // The camera is declared after the host and so is destroyed first; clearing the pointer keeps
    // the host from holding a dead camera.
    host.m_Scene.camera = nullptr;
    displayManager.width = savedWidth;
    displayManager.height = savedHeight;
}

} // namespace
