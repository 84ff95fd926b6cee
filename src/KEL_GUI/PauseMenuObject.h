#pragma once

// The menu object of a running table: owns the layers the table shows (the in-game HUD, the pause
// collection with the pause screens, the optional info panes and bundle layer), decides whether
// a pause menu shows and whether the table is paused and drawn, draws the GUI over or instead of
// the table, and offers the table its pause, notice and custom-viewport entry points.

#include "KEL_GUI/KELMenuObject.h"

class cInGameGUILayer;
namespace GUI {
class cGUIScreen;
class cGUIScreenCollection;
} // namespace GUI

class cGUIPauseMenuObject : public cKELMenuObject {
public:
    static tKELMenuObjectClassRTI s_ClassRTI;
    static void InitClassRTI(cClassRTIBase*) {}
    static cObjectPtr CreateObject() { return cObjectPtr(new cGUIPauseMenuObject(), &s_ClassRTI); }
    static void DestroyObject(cObjectPtr& p) {
        delete static_cast<cGUIPauseMenuObject*>(p.object);
        p = cObjectPtr();
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { PrimaryFlags = 0x1, MenuFlags = 0x1005 };

    cGUIPauseMenuObject() {}

    void postInitialize() override;
    void destroy() override;
    void process(float dt) override;
    void render() override;
    Qo::Fp::Space* Get3DCameraSpace() override;

    // ---- queries of the table ----
    bool IsActive() const { return true; }
    bool IsPauseMenuActive() const;
    bool IsTablePaused() const { return IsPauseMenuActive() && !m_TableGuideShown; }
    bool RenderTable() const { return !IsPauseMenuActive() || m_TableGuideShown; }
    int GetRenderTargetFlags() const;
    void GetViewportInfo(float& aspect, bool& custom) const;
    // As GetViewportInfo; in the custom case (the table seen through a window of the menu, the table
    // guide) the menu's backdrop is drawn first, under the table, and the graphics viewport becomes
    // the custom rectangle.
    void SetTableViewport(float& aspect, bool& custom);
    void SetTableViewport(int x, int y, int width, int height);
    void ResetTableViewport() { m_CustomViewport = false; }
    void SetTableGuideShown(bool shown) { m_TableGuideShown = shown; }
    void RenderGUIToPrimary(int flags);

    // ---- the HUD's notices ----
    void PreRenderTableGUI();
    bool IsNotifyWindowRdy() const;
    bool IsNotifyCounterActive() const;
    void SetNotify(const Qo::PureUcs2& text);
    void ResetNotify();
    void OnResetTable();

    // ---- pause ----
    void OnPause();
    void OnPauseToAvatar();
    void OnDeactivatePauseMenu();
    void ChangeToMainMenu();

    GUI::cGUIScreenCollection* GetPauseCollection() const { return m_PauseCollection; }
    cInGameGUILayer* GetHUD() const { return m_HUD; }
    bool IsInitialised() const { return m_Initialised; }

    int m_GameType = 0;
    int m_RenderFlags = 0;

private:
    void Open(const char* screen);

    GUI::cGUIScreenCollection* m_PauseCollection = nullptr;
    cInGameGUILayer* m_HUD = nullptr;
    GUI::cGUILayer* m_InfoPane = nullptr;
    GUI::cGUILayer* m_GroupInfoPane = nullptr;
    GUI::cGUILayer* m_Bundles = nullptr;
    GUI::cGUIScreen* m_SkinOnlyScreen = nullptr;
    bool m_TableGuideShown = false;
    // The backdrop was drawn under the table this frame: the GUI's pass leaves it out.
    bool m_SceneUnderTable = false;
    bool m_CustomViewport = false;
    bool m_Initialised = false;
    int m_ViewportX = 0;
    int m_ViewportY = 0;
    int m_ViewportWidth = 0;
    int m_ViewportHeight = 0;
};
