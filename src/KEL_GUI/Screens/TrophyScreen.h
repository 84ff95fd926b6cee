/*
 * Declares a button component for one trophy and the screen that arranges five of them. Icons and
 * the screen's other parts share one range of component ids, by which events reach the screen.
 * Besides the fixed array of icons the screen keeps a shorter list of active ones with its own
 * count. The chosen table is held as an id and an index both in the screen and in each icon, so a
 * table change has to reach both. That change runs through the states of eChange, with either an
 * animation or a counted delay.
 */
#pragma once

// The trophy screen ("TrophyScreen"): up to five trophy icons of one table (or social trophy
// group) with the selected trophy's name and description, and a table switch above them that
// chooses the table. A table's trophies are its achievement ids, their texts string-table keys
// made from its short name, their pictures files of its package; a group's come from the
// leaderboards seam. Pictures switch between locked and unlocked as the achievements change.

#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/Components/TableSwitchComponent.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"

#include "Qo/String.h"

class cDynamicTextComponent;
class cGUIAreaLayoutComponent;

class cTrophyIconComponent : public cGUIButtonComponent {
public:
    QO_RTI_CONCRETE(cTrophyIconComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIButtonComponent>(record, p);
        AddAutoNavInterface<D>(record);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // Component event: the icon took the focus.
    enum { Event_Focused = 1001 };
    // Longest picture path taken from the social trophy list.
    enum { MaxPicturePath = 255 };

    cTrophyIconComponent() {}
    cTrophyIconComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                         const Qo::PureString& nodeName, int id)
        : cGUIButtonComponent(group, movie, nodeName, id) {}
    ~cTrophyIconComponent() override;

    void PostInitialize() override;
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnTouchEnter(int touchId) override;
    // The empty override also keeps any base class handling from running, so a touch that leaves
    // the icon has no effect here.
    void OnTouchLeave(int) override {}

    void OnTableChanged(int tableId, int tableIndex);
    void ChangeTrophyTexture();
    void SetSelected(bool selected, bool immediate);
    Qo::PureUcs2 GetName() const;
    Qo::PureUcs2 GetDescription() const;
    bool IsBusy() const { return m_Busy; }
    // Reads a flag of the base component, so the answer is independent of m_Selected, m_Unlocked
    // and m_Busy.
    bool IsActive() const { return IsFlagSet(GUI::ComponentFlag_Active); }
    // A picture path of the social trophy list may be opened: relative, no "..", no NUL, bounded.
    static bool IsSafePicturePath(const Qo::PureString& path);

    int32_t m_SlotIndex = 0;
    // Starts at -1, as the table id and index below do, so that a fresh icon cannot be mistaken
    // for one that shows entry 0.
    int32_t m_AchievementID = -1;
    int32_t m_SeenChanges = 0;
    int32_t m_TableID = -1;
    int32_t m_TableIndex = -1;
    // Clip indices start at -1, outside the valid range, which tells a clip that was not resolved
    // from clip 0.
    int16_t m_SelectClip = -1, m_DefaultClip = -1, m_InClip = -1, m_OutClip = -1, m_FocusOnClip = -1,
            m_FocusOffClip = -1;
    cGUIQOMovieNodeOwner m_Anim, m_Icon, m_FocusAnim;
    cGUIQOTexture m_TrophyTexture;
    Qo::String m_NameKey, m_DescriptionKey, m_DoneKey;
    // The picture last decided on (empty: none).
    Qo::String m_PicturePath;
    bool m_Selected = false;
    bool m_Unlocked = false;
    bool m_Busy = false;
    // Bound to this icon's address at construction, so an icon has to stay at one address for its
    // whole life.
    tKELAutoNavInterface<cTrophyIconComponent> m_AutoNav{this};

private:
    void ShowPicture();
    void ClearKeys();
};

class cTrophyScreen : public cDelayedActivationScreen {
public:
    QO_RTI_CONCRETE(cTrophyScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, bool>("UseLayout", &D::m_UseLayout));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("UseFocusToSwitch", &D::m_UseFocusToSwitch));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("UseAnimatedChange", &D::m_UseAnimatedChange));
        // This property goes through the setter and passes no getter, so the class name can be
        // configured but not read back through it.
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
            "TableSwitch", &D::SetTableSwitchClass, nullptr));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // The icons take the component ids 0 to 4, so the other parts start at 5. The two groups must
    // not overlap: with Icons raised to 6 and the rest unchanged, IsIconId(5) would accept the id
    // of the area.
    enum { Icons = 5, Id_Area = 5, Id_Switch = 6, Id_Name = 7, Id_Description = 8 };
    enum eChange { Change_Appearing = 0, Change_Shown = 1, Change_Leaving = 2, Change_Ready = 3 };
    // Updates a requested table change waits without "UseAnimatedChange".
    enum { ChangeDelay = 45 };

    cTrophyScreen();
    ~cTrophyScreen() override;

    void OnInitialize(Qo::LoadRepository& repository) override;
    void OnUpload(Qo::UploadRepository&) override {}
    void OnPostInitialize() override;
    void SetupNodes() override;
    void Activate(int flags) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int flags) override;
    bool OnDeactivate(float dt) override;
    void OnComponentEvent(int kind, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void AddArtificalNavNodes(cKELAutoNavCandidates& candidates) override;

    void OnTableChanged();
    void ProcessTableChange();
    void ActivateTableTrophies();
    void UpdateSelectedTrophyInfo();
    void OnSwitchFocus(bool toggle);
    void SetupArtificalNavNodes();
    // Static with an untyped owner, so that it fits a plain callback; the owner has to be cast
    // back before use.
    static void AddSocialTrophiesOption(void* owner,
                                        Qo::DynamicArray<cTableSwitchComponent::sOption>& options);

    void SetTableSwitchClass(const Qo::String& name) { m_TableSwitchClass = name; }
    // Covers all five places, whether or not the icon is active, and gives null for an index
    // outside 0 to 4.
    cTrophyIconComponent* GetIcon(int i) const { return i >= 0 && i < Icons ? m_Icons[i] : nullptr; }
    int GetActiveIconCount() const { return m_ActiveCount; }
    // Bounded by the active count and not by Icons: with three active icons GetActiveIcon(3) is
    // null, although GetIcon(3) still looks up the fourth place.
    cTrophyIconComponent* GetActiveIcon(int i) const {
        return i >= 0 && i < m_ActiveCount ? m_Active[i] : nullptr;
    }

    // ---- configuration ----
    bool m_UseLayout = true;
    bool m_UseFocusToSwitch = true;
    bool m_UseAnimatedChange = false;
    Qo::String m_TableSwitchClass{Qo::PureString("cTableSwitchComponent")};

    // ---- state ----
    int32_t m_Table = -1;
    int32_t m_TableIndex = -1;
    int32_t m_InfoState = 0;
    cTrophyIconComponent* m_Selected = nullptr;
    bool m_FocusOnTrophies = false;
    bool m_FocusSide = true;
    cGUIQOMovieNodeOwner m_Anim, m_NoTrophyText, m_Area;
    cTableSwitchInterface* m_TableSwitch = nullptr;
    cBasicGUIComponent* m_SwitchComponent = nullptr;
    int32_t m_ChangeState = Change_Ready;
    // Only the first m_ActiveCount entries are meaningful; a reader that goes on to Icons would
    // meet null or outdated pointers.
    cTrophyIconComponent* m_Active[Icons] = {};
    int m_ActiveCount = 0;
    // Counted in updates, not in seconds, so the wait depends on the update rate: the 45 of
    // ChangeDelay last 0.75 seconds at 60 updates per second and 1.5 seconds at 30.
    int32_t m_ChangeDelay = 0;
    GUI::cGUIEmbeddedNavigationLayout m_TrophyRow;
    cKELArtificalAutoNavGroupNode m_ArtificialGroup;
    cTrophyIconComponent* m_Icons[Icons] = {};
    cGUIAreaLayoutComponent* m_AreaLayout = nullptr;
    cDynamicTextComponent* m_Name = nullptr;
    cDynamicTextComponent* m_Description = nullptr;

private:
    void RequestTableChange();
    void NextTableStep(GUI::sButtonEventData& event, bool next);
    void FocusIcon(cTrophyIconComponent* icon);
    bool IsIconId(int id) const { return id >= 0 && id < Icons; }
};
