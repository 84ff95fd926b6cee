/*
 * Shows one table's trophies as a row of icons, with the name and description of the selected one,
 * and lets a table switch change the table. A change goes through RequestTableChange and a delay
 * to ProcessTableChange, which lets the old icons leave before ActivateTableTrophies fills the row
 * again. Each icon reads a social trophy group if one has the table's id, else the table info, and
 * needs OnTableChanged before Activate. Focused icons report back by event, which sets m_Selected;
 * an m_InfoState of 0 marks the texts as due for rewriting.
 */
#include "KEL_GUI/Screens/TrophyScreen.h"

#include "App/Applet.h"
#include "App/GameObject.h"
#include "App/ShellSeams.h"
#include "App/SocialSeams.h"
#include "App/TableInfoHolder.h"
#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/Layout/GUILayout.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELGUILog.h"
#include "PlatformLib/Utils.h"

QO_RTI_DEFINE(cTrophyIconComponent, "cTrophyIconComponent");
QO_RTI_DEFINE(cTrophyScreen, "cTrophyScreen");

namespace {

// Null when no social group has this id; callers take that as the sign to use the installed
// table's data instead.
const SocialTrophyGroup* FindGroup(int id) {
    Seams::Online& online = *Seams::current.online;
    const int index = online.findSocialTrophyGroup(id);
    return index >= 0 ? online.socialTrophyGroup(index) : nullptr;
}

// A key counts only when the string table knows it, so a key built by format can be tested before
// it is shown.
bool HasText(const Qo::PureString& key) {
    return key.getLength() > 0 && KELWidgets::StringIndex(key) >= 0;
}

} // namespace

// ---- the icon ---------------------------------------------------------------------------------------

cTrophyIconComponent::~cTrophyIconComponent() {
    m_TrophyTexture.Destroy();
}

void cTrophyIconComponent::PostInitialize() {
    cGUIButtonComponent::PostInitialize();
    // The screen activates an icon itself, once OnTableChanged has found an achievement for its
    // slot. Left on, the flag would let slots without a trophy come up too.
    m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
}

void cTrophyIconComponent::SetupNodes() {
    cGUIButtonComponent::SetupNodes();
    Bind(m_Anim, "Anim");
    Bind(m_Icon, "Icon");
    Bind(m_FocusAnim, "FocusAnim");
}

// Accepts 1 to MaxPicturePath characters that also pass the relative path check. An empty path is
// refused as well, so a group entry without a picture ends with the default one and a warning in
// the log.
bool cTrophyIconComponent::IsSafePicturePath(const Qo::PureString& path) {
    return path.getLength() > 0 && path.getLength() <= MaxPicturePath &&
           PlatformLib::IsSafeRelativePath(path);
}

void cTrophyIconComponent::ClearKeys() {
    m_NameKey = Qo::String();
    m_DescriptionKey = Qo::String();
    m_DoneKey = Qo::String();
}

// Fills the achievement id and text keys for m_SlotIndex. An m_AchievementID of -1 afterwards
// means the slot has no trophy, and the screen then hides the icon. The picture is not loaded here
// but in ChangeTrophyTexture, which Activate calls.
void cTrophyIconComponent::OnTableChanged(int tableId, int tableIndex) {
    m_TableID = tableId;
    m_TableIndex = tableIndex;
    const SocialTrophyGroup* group = FindGroup(tableId);
    // A slot past the group's entries falls through to the table lookup. For a group the screen
    // passes a table index of -1, so such a slot ends up with no achievement.
    if (group != nullptr && m_SlotIndex >= 0 && m_SlotIndex < group->entries.getCount()) {
        const SocialTrophyGroup::Entry& entry = group->entries[m_SlotIndex];
        m_AchievementID = entry.achievementId;
        m_NameKey = entry.nameKey;
        m_DescriptionKey = entry.descriptionKey;
        // An entry without its own text for the unlocked state shows the plain description in both
        // states.
        m_DoneKey = entry.doneKey.getLength() > 0 ? entry.doneKey : entry.descriptionKey;
        return;
    }
    cGUIQOPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr;
    if (tableIndex == -1) {
        m_TrophyTexture.Destroy();
        if (plane != nullptr)
            plane->SetTexture(nullptr);
        m_AchievementID = -1;
        ClearKeys();
        return;
    }
    const Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.GetTableInfo(tableIndex);
    m_AchievementID = table.get() != nullptr ? table->GetAchivementId(m_SlotIndex) : -1;
    if (m_AchievementID == -1) {
        if (plane != nullptr)
            plane->SetDefaultTexture(true);
        ClearKeys();
        return;
    }
    const Qo::PureString shortName = table->GetShortName();
    // Text keys count from 1 while slots count from 0: slot 0 of a table with the short name ABC
    // gives TRP_ABC_01_NAME. The picture files in ChangeTrophyTexture use the slot number itself.
    const Qo::fs32 number(m_SlotIndex + 1);
    m_NameKey.format("TRP_%n_0%n_NAME", shortName, number);
    m_DescriptionKey.format("TRP_%n_0%n_DESC", shortName, number);
    m_DoneKey.format("TRP_%n_0%n_DONE", shortName, number);
    if (!HasText(m_DoneKey))
        m_DoneKey = m_DescriptionKey;
}

// The trophy's own picture needs both an unlocked achievement and a loaded texture; a locked
// trophy or a failed load shows the plane's default picture.
void cTrophyIconComponent::ShowPicture() {
    cGUIQOPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr;
    if (plane == nullptr)
        return;
    if (m_Unlocked && m_TrophyTexture.GetTexture() != nullptr)
        plane->SetTexture(&m_TrophyTexture);
    else
        plane->SetDefaultTexture(true);
}

// Picks the picture path by the same order as OnTableChanged, group first and table second, then
// reloads the texture and reads the unlock state. With no usable path the texture stays empty and
// ShowPicture falls back to the default.
void cTrophyIconComponent::ChangeTrophyTexture() {
    m_PicturePath = Qo::String();
    const SocialTrophyGroup* group = FindGroup(m_TableID);
    if (group != nullptr && m_SlotIndex >= 0 && m_SlotIndex < group->entries.getCount()) {
        const Qo::String& path = group->entries[m_SlotIndex].picturePath;
        if (IsSafePicturePath(path))
            m_PicturePath = path;
        else
            KELGUILogWarning("trophies: the picture path of group %n, trophy %n is refused",
                             Qo::fs32(m_TableID), Qo::fs32(m_SlotIndex));
    } else if (m_TableIndex >= 0 && m_TableIndex < gTableInfoHolder.GetTableInfoCount()) {
        const Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.GetTableInfo(m_TableIndex);
        // The file number is the slot itself, so slot 0 loads meta/achievement_00.qot below the
        // table's data path.
        m_PicturePath.format("%nmeta/achievement_0%n.qot", table->GetDataPath(), Qo::fs32(m_SlotIndex));
    }
    // The plane may still point at m_TrophyTexture from an earlier ShowPicture, so it is moved to
    // the default picture before that texture is destroyed.
    if (cGUIQOPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
        plane->SetDefaultTexture(true);
    m_TrophyTexture.Destroy();
    if (m_PicturePath.getLength() > 0) {
        m_TrophyTexture.Create(m_PicturePath, true);
        if (m_TrophyTexture.GetTexture() != nullptr)
            m_TrophyTexture.Upload();
    }
    // The counter is read before the unlock state: a change that falls between the two reads
    // leaves m_SeenChanges behind, and the next Update asks again.
    m_SeenChanges = Seams::current.online->achievementChangeCounter();
    m_Unlocked = Seams::current.online->isAchievementUnlocked(m_AchievementID);
    ShowPicture();
}

// Looks up the clips by name, poses the icon at rest and starts the "in" clip if the movie has
// one. Does nothing on an active icon, so an icon to be reused must first go through Deactivate or
// Deactivated.
void cTrophyIconComponent::Activate() {
    if (IsActive())
        return;
    m_Flags |= GUI::ComponentFlag_Active;
    m_NodeOwner.Show();
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    m_SelectClip = int16_t(KELWidgets::ClipIndex(anim, "select"));
    m_DefaultClip = int16_t(KELWidgets::ClipIndex(anim, "default"));
    m_InClip = int16_t(KELWidgets::ClipIndex(anim, "in"));
    m_OutClip = int16_t(KELWidgets::ClipIndex(anim, "out"));
    cGameGUIQOAnim* focus = KELWidgets::AnimOf(m_FocusAnim);
    m_FocusOnClip = int16_t(KELWidgets::ClipIndex(focus, "select"));
    // The focus animation may name its clips "select" and "default" or "on" and "off"; the second
    // pair is tried when a name of the first is not found.
    if (m_FocusOnClip < 0)
        m_FocusOnClip = int16_t(KELWidgets::ClipIndex(focus, "on"));
    m_FocusOffClip = int16_t(KELWidgets::ClipIndex(focus, "default"));
    if (m_FocusOffClip < 0)
        m_FocusOffClip = int16_t(KELWidgets::ClipIndex(focus, "off"));
    KELWidgets::PoseAtEnd(anim, m_DefaultClip);
    if (m_InClip >= 0) {
        // While m_Busy is set, SetSelected, OnFocused and OnFocusLost just record the new state,
        // so that they don't cut off the "in" clip. Update plays what is due when the clip ends.
        m_Busy = true;
        KELWidgets::PlayClip(anim, m_InClip);
    }
    KELWidgets::PoseAtEnd(focus, m_FocusOffClip);
    if (m_AchievementID != -1)
        ChangeTrophyTexture();
}

// Ends the busy phase once the "in" or "out" clip has finished, then polls for achievement
// changes. The screen's ProcessTableChange waits for this through IsBusy, so an icon that gets no
// updates would hold up a table change.
void cTrophyIconComponent::Update(float) {
    if (m_Busy) {
        if (!KELWidgets::Finished(KELWidgets::AnimOf(m_Anim)))
            return;
        m_Busy = false;
        // After an "out" clip the icon is no longer active and nothing more is played. After an
        // "in" clip, the selection and focus that arrived meanwhile are shown now.
        if (IsActive()) {
            if (m_Selected)
                KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim), m_SelectClip);
            if (IsFocused())
                KELWidgets::PlayClip(KELWidgets::AnimOf(m_FocusAnim), m_FocusOnClip);
        }
    }
    if (!IsActive() || m_AchievementID == -1)
        return;
    // Comparing a counter keeps the unlock query to the updates where something has changed; a
    // trophy won while the page is open then swaps its picture here.
    const int changes = Seams::current.online->achievementChangeCounter();
    if (changes == m_SeenChanges)
        return;
    m_SeenChanges = changes;
    m_Unlocked = Seams::current.online->isAchievementUnlocked(m_AchievementID);
    ShowPicture();
}

// Starts the leaving phase and leaves the node visible for the "out" clip. Without such a clip
// m_Busy is not set here, and an icon that was not already busy counts as gone at once.
void cTrophyIconComponent::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    if (m_OutClip >= 0) {
        m_Busy = true;
        KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim), m_OutClip);
    }
}

// Ends the icon's use at once, without a clip: the node is hidden, and selection, focus and
// achievement are forgotten. The icon needs OnTableChanged again before the next Activate, since
// with an id of -1 no picture is loaded.
void cTrophyIconComponent::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | ComponentFlag_Focused);
    m_Busy = false;
    m_Selected = false;
    m_Unlocked = false;
    m_AchievementID = -1;
    m_TableID = -1;
    if (cGUIQOPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
        plane->SetDefaultTexture(true);
    m_NodeOwner.Hide();
    m_FocusOnClip = m_FocusOffClip = -1;
}

// Records the state even when the icon is inactive or busy, and plays the clip for it otherwise.
// With immediate set, the icon jumps to the clip's last pose, and a focus clip still running is
// brought to its end too.
void cTrophyIconComponent::SetSelected(bool selected, bool immediate) {
    if (selected == m_Selected)
        return;
    m_Selected = selected;
    if (!IsActive() || m_Busy)
        return;
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    const int clip = selected ? m_SelectClip : m_DefaultClip;
    if (immediate) {
        KELWidgets::PoseAtEnd(anim, clip);
        cGameGUIQOAnim* focus = KELWidgets::AnimOf(m_FocusAnim);
        if (focus != nullptr && focus->m_Playing)
            KELWidgets::PoseAtEnd(focus, focus->m_Clip);
    } else {
        KELWidgets::PlayClip(anim, clip);
    }
}

// Repeated calls have no effect, so FocusIcon and OnSwitchFocus may call this without causing a
// second pair of events.
void cTrophyIconComponent::OnFocused() {
    if (IsFocused())
        return;
    m_Flags |= ComponentFlag_Focused;
    if (IsActive() && !m_Busy)
        KELWidgets::PlayClip(KELWidgets::AnimOf(m_FocusAnim), m_FocusOnClip);
    // The two events serve different parts of OnComponentEvent: the general one updates
    // m_FocusOnTrophies when m_UseFocusToSwitch is set, and Event_Focused makes this icon the
    // selected one.
    GenerateEvent(KELGUI::ComponentEvent_Focused);
    GenerateEvent(Event_Focused);
}

void cTrophyIconComponent::OnFocusLost() {
    if (!IsFocused())
        return;
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    if (IsActive() && !m_Busy)
        KELWidgets::PlayClip(KELWidgets::AnimOf(m_FocusAnim), m_FocusOffClip);
}

void cTrophyIconComponent::OnTouchEnter(int) {
    KELWidgets::PlaySound(KELGUI::SFX_Navigation);
    m_NavNode.SetFocused();
}

Qo::PureUcs2 cTrophyIconComponent::GetName() const {
    return HasText(m_NameKey) ? KELWidgets::Text(m_NameKey) : Qo::PureUcs2();
}

// m_DoneKey already holds the description key when there is no separate text for an unlocked
// trophy, so no further fallback is needed here.
Qo::PureUcs2 cTrophyIconComponent::GetDescription() const {
    const Qo::String& key = m_Unlocked ? m_DoneKey : m_DescriptionKey;
    return key.getLength() > 0 ? KELWidgets::Text(key) : Qo::PureUcs2();
}

// ---- the screen -------------------------------------------------------------------------------------

cTrophyScreen::cTrophyScreen() {}

cTrophyScreen::~cTrophyScreen() {}

// Builds the icons, the optional area layout, the optional table switch and the two text fields.
// Without a screen or component group nothing is created, which is why later code tests these
// pointers.
void cTrophyScreen::OnInitialize(Qo::LoadRepository&) {
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    for (int i = 0; i < Icons; ++i) {
        Qo::EmbeddedString<48> path;
        path.format("Root.TrophyPanel.Trophy0%n", Qo::fs32(i + 1));
        // The node names count from 1, so icon 0 is bound to Trophy01. The component id is the
        // index itself, and OnComponentEvent relies on that when it uses the id to index m_Icons.
        m_Icons[i] = new cTrophyIconComponent(m_ComponentGroup, movie,
                                              Qo::PureString(path.getText(), path.getLength()), i);
        m_Icons[i]->m_SlotIndex = i;
        m_Icons[i]->m_NavNode.m_Layout = &m_TrophyRow.m_InnerLayout;
    }
    if (m_UseLayout) {
        // The trophy row: centred on both axes, no padding, filling the area.
        auto* layout = new GUI::cGUILayoutLinear;
        layout->SetOrientation(0);
        layout->SetVAlign(1);
        layout->SetHAlign(1);
        layout->m_Padding = 0;
        layout->m_FillParent = true;
        auto* params = new GUI::cGUILayoutParam;
        params->SetWeight(1.0f);
        layout->SetParams(params);
        m_AreaLayout = new cGUIAreaLayoutComponent(m_ComponentGroup, movie,
                                                   Qo::PureString("Root.TrophyPanel.Area"), Id_Area, layout);
    }
    if (m_TableSwitchClass.getLength() > 0) {
        // The switch class is chosen by name and created through the class registry. It must offer
        // cTableSwitchInterface and also be a cBasicGUIComponent; if either is missing, the object
        // is destroyed and the screen runs without a switch.
        cClassRTIBase* record = cClassRTIRegistry::GetInstance()->GetClass(m_TableSwitchClass);
        cObjectPtr object = record != nullptr ? record->CreateObject() : cObjectPtr();
        cObjectPtr face =
            object.IsNull() ? cObjectPtr() : object.GetInterface(&cTableSwitchInterface::s_ClassRTI);
        // An object that could not be created gives a null face, so the test stops there and
        // IsInstanceOf is not asked of a null object.
        if (face.IsNull() || !object.IsInstanceOf(&cBasicGUIComponent::s_ClassRTI)) {
            KELGUILogWarning("trophies: %n is not a table switch class",
                             static_cast<const Qo::PureString&>(m_TableSwitchClass));
            if (!object.IsNull())
                object.rti->DestroyObject(object);
        } else {
            auto* component = static_cast<cBasicGUIComponent*>(object.object);
            component->m_ID = Id_Switch;
            // StartActivation activates the switch itself, after giving it the table to select, so
            // it must not come up on its own before that.
            component->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
            m_ComponentGroup->AddComponent(component);
            component->SetNode(movie, Qo::PureString("Root.TrophyPanel.TableSwitch"));
            // Both pointers lead to the same object: m_SwitchComponent for its component side,
            // m_TableSwitch for the table interface.
            m_SwitchComponent = component;
            m_TableSwitch = static_cast<cTableSwitchInterface*>(face.object);
            if (object.IsInstanceOf(&cTableSwitchComponent::s_ClassRTI)) {
                auto* sw = static_cast<cTableSwitchComponent*>(component);
                sw->SetFilter(cDialSwitchBaseComponent::Axis_Horizontal);
                sw->SetAutoChangeFilter(false);
                sw->m_TableFilter = cTableSwitchComponent::Filter_Startable;
                sw->m_ShowTrophies = true;
                sw->m_FocusClips = m_UseFocusToSwitch;
                sw->m_Owner = this;
                sw->m_OptionCallback = &cTrophyScreen::AddSocialTrophiesOption;
            }
        }
    }
    m_Name = new cDynamicTextComponent(m_ComponentGroup, movie, Qo::PureString("Root.TrophyPanel.TrophyName"),
                                       Id_Name);
    m_Description = new cDynamicTextComponent(m_ComponentGroup, movie,
                                              Qo::PureString("Root.TrophyPanel.TrophyDesc"), Id_Description);
}

// Adds one option per social trophy group to the switch's list. The option carries the group's id
// in place of a table id, and RequestTableChange and FindGroup later recognise it by that id.
void cTrophyScreen::AddSocialTrophiesOption(void*,
                                            Qo::DynamicArray<cTableSwitchComponent::sOption>& options) {
    Seams::Online& online = *Seams::current.online;
    for (int i = 0; i < online.socialTrophyGroupCount(); ++i) {
        const SocialTrophyGroup* group = online.socialTrophyGroup(i);
        if (group == nullptr)
            continue;
        cTableSwitchComponent::sOption& option = options.add();
        option.m_TableID = group->id;
        option.m_Icon = group->texture;
    }
}

void cTrophyScreen::SetupNodes() {
    if (m_Screen == nullptr)
        return;
    m_Anim.Set(m_Screen->m_Movie, Qo::PureString("Root.Anim"));
    m_NoTrophyText.Set(m_Screen->m_Movie, Qo::PureString("Root.TrophyPanel.NoTrophyText"));
    m_Area.Set(m_Screen->m_Movie, Qo::PureString("Root.TrophyPanel.Area"));
}

void cTrophyScreen::OnPostInitialize() {
    cDelayedActivationScreen::OnPostInitialize();
    SetupNodes();
    GUI::cGUINavigationNode* switchNode = m_TableSwitch != nullptr ? m_TableSwitch->GetNavNode() : nullptr;
    if (m_NavigationLayout != nullptr) {
        // On a TV device the focus starts at the switch, elsewhere at the trophy row. The links
        // below join switch, row and whichever of the home and back buttons are in use; with
        // neither button, switch and row are linked in a ring.
        m_NavigationLayout->m_DefaultNode = gApplet.IsTVDevice() ? switchNode : &m_TrophyRow;
        if (!gApplet.IsTVDevice() && m_UseFocusToSwitch && switchNode != nullptr) {
            if (m_UseHomeButton) {
                m_NavigationLayout->SetVLink(switchNode, &m_TrophyRow);
                m_NavigationLayout->SetVLink(&m_TrophyRow, &m_HomeNode);
                if (m_UseBackButton)
                    m_NavigationLayout->SetHLink(&m_HomeNode, &m_BackNode);
            } else if (m_UseBackButton) {
                m_NavigationLayout->SetVLink(switchNode, &m_TrophyRow);
                m_NavigationLayout->SetVLink(&m_TrophyRow, &m_BackNode);
            } else {
                m_NavigationLayout->SetVLink(switchNode, &m_TrophyRow);
                m_NavigationLayout->SetVLink(&m_TrophyRow, switchNode);
            }
        }
    }
    m_FocusSide = true;
}

void cTrophyScreen::Activate(int flags) {
    cDelayedActivationScreen::Activate(flags);
    // A reorientation keeps the table and the selected icon; any other activation starts from the
    // active table with nothing selected.
    if (flags != KELGUI::Activation_Reorientation) {
        m_Table = gActiveTableID;
        m_Selected = nullptr;
    }
    m_InfoState = 0;
    // Starting from Change_Ready lets the OnTableChanged in StartActivation fill the row in the
    // same call, with no old icons to wait for.
    m_ChangeState = Change_Ready;
}

void cTrophyScreen::StartActivation() {
    ActivateButtonLayer();
    if (m_TableSwitch != nullptr) {
        m_TableSwitch->SetSelectedTable(m_Table);
        // RequestTableChange ignores an id equal to m_Table. Clearing it lets a change that the
        // switch reports for this same table through, so that m_TableIndex gets set.
        m_Table = -1;
        if (m_SwitchComponent != nullptr)
            m_SwitchComponent->Activate();
    }
    KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim), 0);
    // Drops any delay that a request has just started; the first table is shown without waiting.
    m_ChangeDelay = 0;
    OnTableChanged();
    UpdateSelectedTrophyInfo();
    if (m_NavigationLayout != nullptr)
        m_NavigationLayout->SetFocused(nullptr);
}

// Navigation stays off until the opening clip has ended, so no input reaches the row while it is
// still moving in.
bool cTrophyScreen::OnActivate(float) {
    if (!KELWidgets::Finished(KELWidgets::AnimOf(m_Anim)))
        return false;
    if (m_NavigationLayout != nullptr)
        m_NavigationLayout->Enable();
    m_TrophyRow.m_InnerLayout.Enable();
    if (m_TableSwitch != nullptr)
        m_TableSwitch->RefreshList();
    return true;
}

void cTrophyScreen::OnUpdate(float) {
    // Without the animated change the old icons stay until the delay has run out. Each new request
    // restarts the count, so turning quickly through several tables loads just the last one.
    if (!m_UseAnimatedChange && m_ChangeDelay > 0) {
        --m_ChangeDelay;
        if (m_ChangeDelay == 0)
            OnTableChanged();
    }
    ProcessTableChange();
    UpdateSelectedTrophyInfo();
}

void cTrophyScreen::Deactivate(int flags) {
    cDelayedActivationScreen::Deactivate(flags);
    // Browsing changes the GUI skin to that of the table on show; leaving the page restores the
    // active table's skin. A reorientation stays on the page and keeps it.
    if (flags != KELGUI::Activation_Reorientation)
        ActivateGUISkin(gActiveTableID);
    KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim), 1);
    m_TrophyRow.m_InnerLayout.Disable();
    for (int i = 0; i < m_ActiveCount; ++i)
        if (m_Active[i]->IsActive())
            m_Active[i]->Deactivate();
}

bool cTrophyScreen::OnDeactivate(float) {
    return KELWidgets::Finished(KELWidgets::AnimOf(m_Anim));
}

// ---- table changes ----------------------------------------------------------------------------------

void cTrophyScreen::RequestTableChange() {
    if (m_TableSwitch == nullptr)
        return;
    const int id = m_TableSwitch->GetSelectedTable();
    if (id == -1 || id == m_Table)
        return;
    m_Table = id;
    m_TableIndex = gTableInfoHolder.FindTableInfoByContextID(id);
    // A social group wins over a table with the same id. An index of -1 keeps the icons from
    // falling back to that table for slots the group doesn't fill.
    if (Seams::current.online->findSocialTrophyGroup(id) >= 0)
        m_TableIndex = -1;
    m_ChangeDelay = ChangeDelay;
    if (m_UseAnimatedChange)
        OnTableChanged();
}

// Sends the shown icons away and gives ProcessTableChange a first step. The skin changes here in
// the plain mode; in the animated mode it waits until the old icons have gone.
void cTrophyScreen::OnTableChanged() {
    if (m_ChangeState == Change_Appearing || m_ChangeState == Change_Shown) {
        for (int i = 0; i < m_ActiveCount; ++i)
            m_Active[i]->Deactivate();
        m_ChangeState = Change_Leaving;
    }
    if (!m_UseAnimatedChange)
        ActivateGUISkinByIndex(m_TableIndex);
    else
        m_TrophyRow.m_InnerLayout.m_DefaultNode = nullptr;
    ProcessTableChange();
}

// Moves the row through its states: Ready fills it, Appearing waits for the "in" clips, Shown
// rests until OnTableChanged sets Leaving, and Leaving waits until no icon is active or busy.
// Leaving runs on into Ready, so icons without an "out" clip are replaced within one call.
void cTrophyScreen::ProcessTableChange() {
    switch (m_ChangeState) {
    case Change_Appearing: {
        bool busy = false;
        for (int i = 0; i < m_ActiveCount; ++i)
            busy = busy || m_Active[i]->IsBusy();
        if (!busy)
            m_ChangeState = Change_Shown;
        return;
    }
    case Change_Shown:
        return;
    case Change_Leaving: {
        for (int i = 0; i < m_ActiveCount; ++i)
            if (m_Active[i]->IsActive() || m_Active[i]->IsBusy())
                return;
        m_ChangeState = Change_Ready;
        [[fallthrough]];
    }
    case Change_Ready:
        if (m_UseAnimatedChange) {
            // Counts calls, not time. From 3, the first two calls return and the third goes on;
            // from 0 or 1 the first call goes on.
            const int before = m_ChangeDelay;
            if (m_ChangeDelay > 0)
                --m_ChangeDelay;
            if (before > 1)
                return;
            ActivateGUISkinByIndex(m_TableIndex);
        }
        for (int i = 0; i < m_ActiveCount; ++i)
            m_Active[i]->Deactivated();
        ActivateTableTrophies();
        return;
    default:
        return;
    }
}

// Fills the row for m_Table: gives each icon its slot, activates those with an achievement, then
// rebuilds links, layout, focus and selection. m_Active holds the icons in use, in row order, and
// its first m_ActiveCount entries are the valid ones.
void cTrophyScreen::ActivateTableTrophies() {
    m_ActiveCount = 0;
    for (int i = 0; i < Icons; ++i) {
        cTrophyIconComponent* icon = m_Icons[i];
        if (icon == nullptr)
            continue;
        // The slot is set anew because the placing of one or two trophies below may have left
        // another slot number on the icon.
        icon->m_SlotIndex = i;
        icon->OnTableChanged(m_Table, m_TableIndex);
        if (icon->m_AchievementID == -1) {
            icon->Deactivated();
            continue;
        }
        icon->Activate();
        m_Active[m_ActiveCount++] = icon;
    }
    if (m_ActiveCount == 1 || m_ActiveCount == 2) {
        // one trophy stands in the middle, two at the right end
        const int count = m_ActiveCount;
        for (int i = 0; i < count; ++i)
            m_Active[i]->Deactivated();
        // A single trophy moves to m_Icons[1]; two move to m_Icons[3] and m_Icons[4]. The icon
        // then shows slot k rather than its own index, so m_Icons[3] gets slot 0 and m_Icons[4]
        // slot 1. This takes the trophies to be in the first slots.
        const int first = count == 1 ? 1 : 3;
        m_ActiveCount = 0;
        for (int k = 0; k < count; ++k) {
            cTrophyIconComponent* icon = m_Icons[first + k];
            if (icon == nullptr)
                continue;
            icon->m_SlotIndex = k;
            icon->OnTableChanged(m_Table, m_TableIndex);
            icon->Activate();
            m_Active[m_ActiveCount++] = icon;
        }
    }
    // The modulo closes the row into a ring: with three icons the links are 0 to 1, 1 to 2 and 2
    // to 0. TV devices use the artificial nodes set up further down.
    if (!gApplet.IsTVDevice())
        for (int i = 0; i < m_ActiveCount; ++i)
            m_TrophyRow.m_InnerLayout.SetHLink(&m_Active[i]->m_NavNode,
                                               &m_Active[(i + 1) % m_ActiveCount]->m_NavNode);
    if (m_UseLayout && m_AreaLayout != nullptr && m_ActiveCount > 0)
        if (GUI::cGUILayoutContainer* layout = m_AreaLayout->GetLayout()) {
            layout->m_Objects.removeAll();
            for (int i = 0; i < m_ActiveCount; ++i)
                layout->AddObject(&m_Active[i]->m_Layout);
            m_AreaLayout->UpdateLayout();
        }
    if (m_ActiveCount == 0) {
        m_TrophyRow.m_InnerLayout.Disable();
        m_NoTrophyText.Show();
        if (m_NavigationLayout != nullptr) {
            m_NavigationLayout->m_DefaultNode =
                m_UseFocusToSwitch && m_TableSwitch != nullptr ? m_TableSwitch->GetNavNode() : nullptr;
            m_NavigationLayout->SetFocused(nullptr);
        }
        m_Selected = nullptr;
        if (m_Name != nullptr)
            m_Name->SetText(Qo::PureUcs2());
        if (m_Description != nullptr)
            m_Description->SetText(Qo::PureUcs2());
    } else {
        m_NoTrophyText.Hide();
        m_TrophyRow.m_InnerLayout.m_DefaultNode = &m_Active[0]->m_NavNode;
        // m_Selected names a place in the row, not a trophy. If the new table uses the same icon,
        // the selection stays there, and focus moves to it only when the trophies had it.
        bool kept = false;
        for (int i = 0; i < m_ActiveCount; ++i)
            kept = kept || m_Active[i] == m_Selected;
        if (kept) {
            if (m_FocusOnTrophies)
                FocusIcon(m_Selected);
        } else {
            // Cleared first so that the focus event doesn't deselect an icon of the previous
            // table. That event normally sets m_Selected again; the test below covers the case
            // where it doesn't.
            m_Selected = nullptr;
            FocusIcon(m_Active[0]);
            if (m_Selected == nullptr)
                m_Selected = m_Active[0];
            m_FocusOnTrophies = true;
        }
        m_InfoState = 0;
    }
    if (gApplet.IsTVDevice())
        SetupArtificalNavNodes();
    // Deactivated has cleared the icon's own selected flag, so it is set again even for a kept
    // selection. If the "in" clip is running, the flag is stored and Update plays the clip later.
    if (m_Selected != nullptr)
        m_Selected->SetSelected(true, true);
    m_ChangeState = Change_Appearing;
}

// Rebuilds the group from the active icons after each refill, since its members change with the
// table. Without an area node the group gets a null rectangle.
void cTrophyScreen::SetupArtificalNavNodes() {
    Qo::DynamicArray<cKELAutoNavInterfaceBase*> members;
    for (int i = 0; i < m_ActiveCount; ++i)
        members.add(&m_Active[i]->m_AutoNav);
    cGUIQORectangleAreaNode* area = m_Area.IsValid() ? m_Area.AsArea() : nullptr;
    m_ArtificialGroup.Setup(&m_TrophyRow.m_InnerLayout, &m_TrophyRow,
                            area != nullptr ? area->m_Rectangle : nullptr, members);
}

void cTrophyScreen::AddArtificalNavNodes(cKELAutoNavCandidates& candidates) {
    if (gApplet.IsTVDevice() && m_ActiveCount > 0)
        candidates.Add(&m_ArtificialGroup);
}

// If moving the layout's focus hasn't focused the icon, OnFocused is called directly, so its
// events, and with them the selection, still follow.
void cTrophyScreen::FocusIcon(cTrophyIconComponent* icon) {
    if (icon == nullptr)
        return;
    m_TrophyRow.m_InnerLayout.SetFocused(&icon->m_NavNode);
    if (!icon->IsFocused())
        icon->OnFocused();
}

// Writes the texts once per request: 0 means they are due, 2 that they are done. Code that changes
// the selected trophy must set m_InfoState back to 0.
void cTrophyScreen::UpdateSelectedTrophyInfo() {
    if (m_Selected == nullptr || m_InfoState != 0)
        return;
    if (m_Name != nullptr)
        m_Name->SetText(m_Selected->GetName());
    if (m_Description != nullptr)
        m_Description->SetText(m_Selected->GetDescription());
    m_InfoState = 2;
}

// ---- events and input -------------------------------------------------------------------------------

void cTrophyScreen::OnComponentEvent(int kind, int id) {
    if (id == Id_Switch && kind == KELGUI::ComponentEvent_ValueChanged) {
        RequestTableChange();
        return;
    }
    if (IsIconId(id) && kind == cTrophyIconComponent::Event_Focused) {
        cTrophyIconComponent* icon = m_Icons[id];
        // The old icon is deselected before the new one is selected; when both are the same,
        // SetSelected finds nothing to change.
        if (m_Selected != nullptr && m_Selected != icon)
            m_Selected->SetSelected(false, false);
        icon->SetSelected(true, false);
        m_Selected = icon;
        m_InfoState = 0;
        return;
    }
    if (IsIconId(id) && kind == KELGUI::ComponentEvent_Pressed) {
        if (gApplet.IsTVDevice() && m_NavigationLayout != nullptr) {
            m_NavigationLayout->SetFocused(&m_Icons[id]->m_NavNode);
        } else {
            if (m_NavigationLayout != nullptr)
                m_NavigationLayout->SetFocused(&m_TrophyRow);
            FocusIcon(m_Icons[id]);
        }
        if (m_UseFocusToSwitch)
            m_FocusOnTrophies = true;
        return;
    }
    if (m_UseFocusToSwitch && kind == KELGUI::ComponentEvent_Focused)
        m_FocusOnTrophies = IsIconId(id);
}

// Moves control between the trophies and the table switch. m_FocusSide tells which of two button
// sets was used last: true for 4 to 7, false for the list buttons, 28 and 29. toggle is set when
// the other set takes over.
void cTrophyScreen::OnSwitchFocus(bool toggle) {
    if (toggle)
        m_FocusSide = !m_FocusSide;
    m_FocusOnTrophies = !m_FocusOnTrophies;
    if (m_UseFocusToSwitch) {
        if (m_NavigationLayout == nullptr)
            return;
        if (!m_FocusOnTrophies && m_TableSwitch != nullptr)
            m_NavigationLayout->SetFocused(m_TableSwitch->GetNavNode());
        else if (m_FocusOnTrophies && m_Selected != nullptr)
            m_NavigationLayout->SetFocused(&m_TrophyRow);
        return;
    }
    if (!m_FocusOnTrophies) {
        if (m_TableSwitch != nullptr)
            m_TableSwitch->RefreshSelection();
    } else if (m_Selected != nullptr) {
        m_Selected->OnFocused();
    }
}

void cTrophyScreen::NextTableStep(GUI::sButtonEventData& event, bool next) {
    if (m_FocusOnTrophies) {
        m_TrophyRow.m_InnerLayout.OnButtonEvent(event);
        return;
    }
    if (m_TableSwitch != nullptr && m_TableSwitch->IsActive()) {
        if (next)
            m_TableSwitch->Next();
        else
            m_TableSwitch->Prev();
    }
}

bool cTrophyScreen::OnButtonEvent(GUI::sButtonEventData& event) {
    // With m_UseFocusToSwitch the navigation layout moves the focus, so these buttons are left
    // unhandled here.
    if (m_UseFocusToSwitch || event.flags == GUI::ButtonFlag_Held)
        return false;
    switch (event.button) {
    case 4:
    case 7:
        OnSwitchFocus(!m_FocusSide);
        KELWidgets::PlaySound(KELGUI::SFX_Navigation);
        return true;
    case KELGUI::PadCode_ListPrev:
    case KELGUI::PadCode_ListNext:
        OnSwitchFocus(m_FocusSide);
        KELWidgets::PlaySound(KELGUI::SFX_Navigation);
        return true;
    case 5:
    case 6:
        // Each button set keeps its own target. With trophies in control and m_FocusSide true, 5
        // steps the trophies; 29 then hands control to the switch and picks the next table;
        // another 5 returns to the trophies and steps them.
        if (!m_FocusSide)
            OnSwitchFocus(true);
        NextTableStep(event, event.button == 5);
        return true;
    case 29:
    case 28:
        if (m_FocusSide)
            OnSwitchFocus(true);
        // Translated to 5 or 6 because the row's layout receives this same event in NextTableStep.
        event.button = event.button == 29 ? 5 : 6;
        NextTableStep(event, event.button == 5);
        return true;
    default:
        return false;
    }
}
