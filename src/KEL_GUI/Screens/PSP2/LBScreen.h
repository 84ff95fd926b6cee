#pragma once

// The leaderboards screen ("LBScreen"): for one table at a time, a carousel of leaderboard
// categories (LBData.h), each a scrolling list of ranked players. A table switch picks the table
// (a change applies 45 frames after the switch last moved), the carousel or the arrows the
// category, the filter button or chooser the filter (overall or friends). With two or more
// categories the carousel turns by itself after 20 s without input, and waits 120 s after the
// player's last action. Categories are drawn on a small pool of pages, one per list node
// "Root.Leaderboards.Leaderboard0N" of the movie; a turning carousel shows at most three.
// Every table, filter and category change the player makes is reported to telemetry.

#include "GUI/Components/DialSwitchBaseComponent.h"
#include "GUI/Components/GUIListBox.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUIModelAnimation.h"
#include "KEL_GUI/Components/TableSwitchComponent.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"
#include "KEL_GUI/Screens/PSP2/LBData.h"

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"

class cLBScreen;
class cGUIChooserBase;
class cGUIScrollBar;
class cIndicatorInterface;
class cDynamicTextComponent;
class cMenuButtonComponent;
class cGUIQOTexture;

// An extra entry of the screen's table switch: a board that belongs to no table.
class cLBScreenExtraTableListEntry {
public:
    QO_RTI_CONCRETE(cLBScreenExtraTableListEntry)
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, int>("ID", &D::m_ID));
        record->AddProperty(new tSimpleRTIProperty<D, int>("AllTimeLBID", &D::m_AllTimeLBID));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("Texture", &D::SetTexture, nullptr));
    }
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cLBScreenExtraTableListEntry() {}

    void SetTexture(const Qo::String& name) { m_Texture.set(name); }
    // Its icon among the preloaded GUI textures (the GUI's graphics path first); null when not loaded.
    cGUIQOTexture* GetTexture() const;

    int32_t m_ID = -2;
    int32_t m_AllTimeLBID = -1;
    Qo::EmbeddedString<64> m_Texture;
};

// The category carousel: one option per category, each one area width wide.
class cLBScreenDialSwitch : public cDialSwitchBaseComponent {
public:
    QO_RTI_CONCRETE(cLBScreenDialSwitch)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDialSwitchBaseComponent>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    struct sOption {
        float m_Centre = 0.0f;
        float m_Width = 0.0f;
        int32_t m_Category = -1;
    };
    static constexpr float kButtonSpeed = 25.0f;
    static constexpr float kMaxSpeed = 15.0f;
    static constexpr float kSizeChangeSpeed = 40.0f;
    // A turn faster than this plays the page-turn sound.
    static constexpr float kSoundSpeed = 20.0f;

    cLBScreenDialSwitch(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                        const Qo::PureString& nodeName, int id);
    cLBScreenDialSwitch();

    void OnScrollStarted() override;
    void OnSwitchAnimStart() override;
    void OnScrollFinished() override;
    void OnSizeChangeFinished(bool animated) override;
    void InitOptions() override;
    void DeactivateVisibleOptions(bool all) override;
    void DeactivateVisibleOption(int visibleIndex) override;
    void SetupVisibleOption(sVisibleOption& option, float offset) override;
    void UpdateVisibleOption(const sVisibleOption& option, float offset, float reference) override;
    int GetOptionNum() const override { return m_OptionCount; }
    Qo::Point2_float GetOptionInfo(int i) const override;

    void SetOptionNum(int n);
    // The move was started by the player (a touch or the screen's arrows).
    bool MadeByPlayer() const { return m_TouchSwitch || m_PlayerMove; }

    Qo::DynamicArray<sOption> m_Options;
    cLBScreen* m_LBScreen = nullptr;
    int32_t m_InitialOption = -1;
    int32_t m_OptionCount = 0;
    int32_t m_TargetOptionCount = 0;
    float m_PageRatio = 0.8f;
    bool m_Switching = false;
    bool m_PlayerMove = false;
};

class tLBScreenClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                         cConfigSerializer* serializer) override;
};

class cLBScreen : public cDelayedActivationScreen {
public:
    static tLBScreenClass s_ClassRTI;
    static void InitClassRTI(cClassRTIBase* record) { InitClass(record, static_cast<cLBScreen*>(nullptr)); }
    static cObjectPtr CreateObject() { return cObjectPtr(new cLBScreen(), &s_ClassRTI); }
    static void DestroyObject(cObjectPtr& p) {
        delete static_cast<cLBScreen*>(p.object);
        p = cObjectPtr();
    }
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, int>("Type", &D::m_Type));
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
            "Indicator", &D::SetIndicatorClass, nullptr));
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
            "ScrollBar", &D::SetScrollBarClass, nullptr));
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
            "TableSwitch", &D::SetTableSwitchClass, nullptr));
        record->AddProperty(new tSimpleRTIProperty<D, float>("PageRatio", &D::m_PageRatio));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum {
        Id_TableSwitch = 0,
        Id_CategorySwitch = 1,
        Id_ScrollBar = 2,
        Id_FilterChooser = 3,
        Id_Indicator = 4,
        Id_Category = 5,
        Id_FilterBtn = 6,
        Id_Dashboard = 7,
        Id_ArrowLeft = 8,
        Id_ArrowRight = 9,
        Id_ArrowUp = 10,
        Id_ArrowDown = 11,
        Id_List = 128,
        Id_Connect = 256,
    };
    enum { MaxCategories = 16, MaxExtraEntries = 4, MaxFilterOptions = 5, MaxShown = 3 };
    // Frames a table change waits for the switch to rest.
    enum { TableChangeDelay = 45 };
    static constexpr float kAutoSwitchTime = 20.0f;
    static constexpr float kIdleAfterInput = 120.0f;

    struct sLBComponent {
        cGUIListBox* m_List = nullptr;
        cGUIBasicModelAnimation m_Position;
        cGUIQOMovieNodeOwner m_Page, m_CategoryText, m_FilterText, m_Overlay;
        cMenuButtonComponent* m_Connect = nullptr;
        Qo::SharedPointer<cBasicLeaderboardData> m_Category;
        bool m_InUse = false;
    };
    struct sActiveLB {
        int32_t m_Category = -1;
        int32_t m_Page = -1;
    };

    cLBScreen();
    ~cLBScreen() override;

    // ---- screen handler ----
    void OnInitialize(Qo::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void Activate(int flags) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void OnPreRender() override;
    void Deactivate(int flags) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int kind, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool OnKeyEvent(GUI::sButtonEventData& event) override;
    void OnGainKeyboardFocus() override;
    void OnLoseKeyboardFocus() override {}
    void OnOrientationChanged(int orientation) override;
    const char* RefusedConfiguration() const override {
        return m_Type != 1 ? "its type is not 1, the only one there is" : nullptr;
    }

    // The screen's own keyboard handler's owner interface.
    void OnFocused() { OnGainKeyboardFocus(); }
    void OnFocusLost() {}

    // ---- filters and tables ----
    void OnFilterChanged(bool fromChooser);
    void UpdateFilterText(bool fromChooser);
    void UpdateFilter();
    void OnTableChanged();
    int OnFilterStep(int current, int step, cGUIChooserBase* chooser);
    void SwitchCategoryLeft();
    void SwitchCategoryRight();
    void ScrollLeaderboardUp();
    void ScrollLeaderboardDown();
    static Qo::PureUcs2 GetFilterName(int code);

    // ---- pages ----
    void ActivateLB(int category);
    void DeactivateLB(int category);
    void DeactivateLBByIndex(int i);
    void SetLBPosition(int category, float position);
    void SetActiveLB(int category);
    void OnScrollStarted();
    void OnScrollFinished(bool madeByPlayer);
    void SetIndicatorSize(int n);
    void SetupLBs();
    void SetupLBAnim();
    static void AddExtraLBs(void* owner, Qo::DynamicArray<cTableSwitchComponent::sOption>& options);

    // ---- configuration ----
    bool AddCategory(cBasicLeaderboardData* category);
    bool AddExtraEntry(cLBScreenExtraTableListEntry* entry);
    const cLBScreenExtraTableListEntry* FindExtraEntry(int id) const;
    void SetIndicatorClass(const Qo::String& name) { m_IndicatorClass = name; }
    void SetScrollBarClass(const Qo::String& name) { m_ScrollBarClass = name; }
    void SetTableSwitchClass(const Qo::String& name) { m_TableSwitchClass = name; }

    int GetCategoryCount() const { return m_Categories.getCount(); }
    cBasicLeaderboardData* GetCategory(int i) const {
        return i >= 0 && i < m_Categories.getCount() ? m_Categories[i].get() : nullptr;
    }
    int GetShownCount() const { return m_Shown.getCount(); }
    const sActiveLB& GetShown(int i) const { return m_Shown[i]; }
    int FindShown(int category) const;
    bool HasFilters() const;

    int32_t m_Type = 1;
    Qo::String m_TableSwitchClass{Qo::PureString("cTableSwitchComponent")};
    Qo::String m_IndicatorClass;
    Qo::String m_ScrollBarClass;
    float m_PageRatio = 0.8f;

    cTableSwitchInterface* m_TableSwitch = nullptr;
    cBasicGUIComponent* m_TableSwitchComponent = nullptr;
    cIndicatorInterface* m_Indicator = nullptr;
    cGUIScrollBar* m_ScrollBar = nullptr;
    cLBScreenDialSwitch* m_CategorySwitch = nullptr;
    cGUIChooserBase* m_FilterChooser = nullptr;
    cDynamicTextComponent* m_CategoryText = nullptr;
    cMenuButtonComponent* m_FilterButton = nullptr;
    int32_t m_TableID = -1;
    int32_t m_TableIndex = -1;
    int32_t m_TableCountdown = 0;
    int32_t m_ActiveCategory = -1;
    int32_t m_Filter = 2;
    Qo::DynamicArray<int32_t> m_FilterOptions;
    int32_t m_LastTable = -1, m_LastFilter = -1, m_LastCategory = -1;
    Qo::DynamicArray<Qo::SharedPointer<cBasicLeaderboardData>> m_Categories;
    Qo::DynamicArray<cLBScreenExtraTableListEntry*> m_ExtraEntries; // owned
    Qo::DynamicArray<sLBComponent*> m_Pages;                        // owned
    Qo::DynamicArray<sActiveLB> m_Shown;
    int32_t m_SavedTop[MaxCategories] = {};
    int32_t m_SavedRow[MaxCategories] = {};
    int32_t m_Switching = 0;
    float m_Timer = kAutoSwitchTime;
    cGUIQOMovieNodeOwner m_Anim, m_Leaderboards, m_ScrollArea, m_CategoryClip, m_FilterNode, m_IndicatorLine;
    GUI::tGUIFocusableKeyboardEventHandler<cLBScreen> m_LBKeyHandler{this};

private:
    cBasicGUIComponent* CreateByClass(const Qo::String& name, const cClassRTIBase* base, int id,
                                      const char* node);
    void ReportChange();
    void FilterStep();
    void BuildPages();
    // A turn the player asked for, when resting with two categories or more.
    void SwitchCategory(bool next);
    // The page's category and filter texts clipped to the captions' area.
    void ClipCaptions(sLBComponent& page);
    bool m_NoPageLogged = false;
};
