#pragma once

// The game GUI frame's shared codes: render flags and the layers' tests on them, screen
// activation flags, component event kinds, pad codes, orientations, message-box priorities,
// game types, the GUI sound fields and the result screens' leaderboard constants.

#include <cstdint>

namespace KELGUI {

// Render flags handed from the menu objects to every flagged-renderable layer.
enum : uint32_t {
    RenderFlag_Primary = 0x1,
    RenderFlag_Secondary = 0x2,
    RenderFlag_SceneOnPrimary = 0x4,
    RenderFlag_SceneOnSecondary = 0x8,
    RenderFlag_PrimaryOnly = 0x10,
    RenderFlag_PrimaryLayerPass = 0x80,
    RenderFlag_SecondaryLayerPass = 0x100,
    // The frame buffer is already prepared: no binding, no post effect.
    RenderFlag_Prepared = 0x200,
    RenderFlag_AfterPostPass = 0x800,
    RenderFlag_ClearDepth = 0x1000,
    // Clear depth before the after-post pass (when post effects are on).
    RenderFlag_ClearDepthAfterPost = 0x2000,
};

// The layers' own tests on the flags.
enum : uint32_t {
    RenderTest_ScreenLayerPrimary = 0x84,
    RenderTest_ScreenLayerSecondary = 0x108,
    RenderTest_AfterPost = 0x800,
};

// The passes the menu objects render with.
enum : uint32_t {
    RenderPass_MainMenu = 0x3085,
    RenderPass_MainMenuAfterPost = 0x3885,
    RenderPass_Splash = 0x1005,
};

// Screen activation flags.
enum : int {
    Activation_None = 0,
    Activation_First = 128,
    Activation_Reorientation = 255,
    Activation_TableGuide = 1981,
};

// Component event kinds.
enum : int {
    ComponentEvent_Pressed = 0,
    ComponentEvent_Focused = 1,
    ComponentEvent_FocusLost = 2,
    ComponentEvent_ValueChanged = 4,
    // Kind 5, a slide ended, is the GUI library's GUI::ComponentEvent_SlideFinished.
    ComponentEvent_Kind1001 = 1001,
    ComponentEvent_Kind1002 = 1002,
};

// Pad button codes beyond the GUI library's own.
enum : int {
    PadCode_SystemBack = 12,
    PadCode_ListPrev = 30,
    PadCode_ListNext = 31,
};

enum : int {
    Orientation_Landscape = 0,
    Orientation_Portrait = 1,
    Orientation_LandscapeTurned = 2,
    Orientation_PortraitUpsideDown = 3,
};
inline bool IsLandscape(int orientation) {
    return orientation == Orientation_Landscape || orientation == Orientation_LandscapeTurned;
}

// Message-box priorities: smaller is more urgent.
enum : int8_t {
    BoxPriority_Urgent = 0,
    BoxPriority_Question = 1,
    BoxPriority_Wait = 10,
    BoxPriority_Store = 100,
};

// Game type of a running game.
enum : int32_t {
    GameType_SplitScreen = -1,
    GameType_Single = 0,
    GameType_Online = 1,
    GameType_HotSeat2 = 2,
    GameType_HotSeat3 = 3,
    GameType_HotSeat4 = 4,
};

// The GUI sound fields (cGUISFX).
enum : int {
    SFX_Failed = 0,
    SFX_Failed02 = 1,
    SFX_Navigation = 2,
    SFX_Navigation2 = 3,
    SFX_ButtonPress = 4,
    SFX_ButtonPress2 = 5,
    SFX_Popup = 6,
    SFX_Home = 7,
    SFX_PageTurn = 8,
    SFX_PageTurnR = 9,
    SFX_PageTurn4 = 10,
    SFX_PageTurn4R = 11,
    SFX_HotSeatResult = 12,
    SFX_HotSeatResult2 = 13,
    SFX_Trophy = 14,
    SFX_SettingsOnOff = 15,
    SFX_ButtonPress3 = 16,
    SFX_Slingshot = 17,
    SFX_SrCount = 18,
    SFX_SrCsatt2 = 19,
    SFX_SrCsatt1 = 20,
    SFX_Music = 21,
    SFX_Count = 22,
};

// The friends' leaderboard of the super score, and the rank an entry added for the player gets
// (below every friend with the same score).
enum : int32_t {
    SuperScoreLeaderboard = 978836,
    PlayerEntryRank = 101,
};

} // namespace KELGUI
