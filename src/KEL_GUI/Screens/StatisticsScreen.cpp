/*
 * Lists the statistics of the running table in a scrolling list, either for all time or since the
 * last reset. cStatisticsData feeds the list: it holds the table, the row nodes of the movie and
 * the period flag, and fills a row when the list asks for it. The screen keeps its own copy of the
 * period in m_Filter; the filter button, the chooser and the filter key change it and go through
 * OnFilterChanged, which passes it to the data and updates the label. The table is fetched again
 * at each activation, and without one the list is empty. Keys are split between two handlers, one
 * for the list and one for the rest of the screen.
 */
#include "KEL_GUI/Screens/StatisticsScreen.h"

#include "App/Applet.h"
#include "App/TableInfoHolder.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"
#include "ZIvozo/MOK/MOKServices.h"

QO_RTI_DEFINE(cStatisticsScreen, "cStatisticsScreen");

namespace {

// The list is told to answer to kListPrev and kListNext, and OnKeyEvent translates raw keys into
// the same two codes, so the descriptor and the key mapping have to agree.
enum { kQuestionKind = 4, kBoxPriority = 1, kListPrev = 30, kListNext = 31 };

const char* const kAllTimeKey = "STATISTICS_ALL_TIME";
const char* const kLastResetKey = "STATISTICS_LAST_RESET";

// Used to make the optional controls depend on the layout: a movie without the node simply gets no
// such component.
bool Exists(const Qo::SharedPointer<cGUIQOMovie>& movie, const char* path) {
    cGUIQOMovieNodeOwner probe;
    probe.Set(movie, Qo::PureString(path));
    return probe.IsValid();
}

// A null text is shown as empty. At most 255 bytes are taken, and since UTF-8 never yields more
// UCS-2 units than it has bytes, the result fits the 256-unit buffer.
void ScaleText(cGUIQOMovieNodeOwner& node, const char* text) {
    if (!node.IsValid())
        return;
    Qo::EmbeddedUcs2<256> wide;
    const char* t = text != nullptr ? text : "";
    int n = 0;
    while (t[n] != 0 && n < 255)
        ++n;
    wide.setAsUtf8(t, n);
    node.SetScaleText(wide.getPureUcs2(), 0, 0);
}

} // namespace

// ---- the data source ------------------------------------------------------------------------------

int cStatisticsData::GetDataSize() const {
    return m_Table != nullptr ? m_Table->GetStatsNum() : 0;
}

int cStatisticsData::Initialize(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch,
                                cGUIQOMovieNodeOwner& owner) {
    m_FocusedRow = -1;
    return OnMovieChanged(group, touch, owner);
}

void cStatisticsData::ReleaseRows() {
    m_Rows.removeAll();
}

// The old rows refer to nodes of the previous movie, so they are released before new ones are
// bound. The returned count is the number of row slots found in the movie, not the number of
// statistics.
int cStatisticsData::OnMovieChanged(GUI::cGUIComponentGroup&, GUI::cGUITouchHandler&,
                                    cGUIQOMovieNodeOwner& owner) {
    m_ClipArea.Set(owner.m_Movie, Qo::PureString("Root.Leaderboard.ClipArea"));
    ReleaseRows();
    KELWidgets::BindRows<sRow>(
        owner,
        [](sRow& row) {
            KELWidgets::BindBelow(row.m_Node, row.m_BackgroundOn, "BackgroundOn");
            KELWidgets::BindBelow(row.m_Node, row.m_BackgroundOff, "BackgroundOff");
            KELWidgets::BindBelow(row.m_Node, row.m_Name, "Name");
            KELWidgets::BindBelow(row.m_Node, row.m_Value, "Value");
        },
        [&](const Qo::SharedPointer<sRow>& row) { m_Rows.add(row); });
    // The focus is pulled back into the new range: row 7 becomes 4 when only five rows exist, and
    // -1 when there are none.
    if (m_FocusedRow >= m_Rows.getCount())
        m_FocusedRow = m_Rows.getCount() - 1;
    return m_Rows.getCount();
}

// A row out of range is ignored, which lets SetFocused pass -1 while no row has the focus yet.
void cStatisticsData::SetLook(int row, bool focused) {
    if (row < 0 || row >= m_Rows.getCount())
        return;
    sRow& r = *m_Rows[row];
    for (cGUIQOMovieNodeOwner* text : {&r.m_Name, &r.m_Value}) {
        if (!text->IsValid() || text->AsText() == nullptr)
            continue;
        if (focused)
            text->SetSelectionTextColor(true);
        else
            text->SetDefaultTextColor(true);
    }
    cGUIQOMovieNodeOwner& on = r.m_BackgroundOn;
    cGUIQOMovieNodeOwner& off = r.m_BackgroundOff;
    if (on.IsValid())
        focused ? on.Show() : on.Hide();
    if (off.IsValid())
        focused ? off.Hide() : off.Show();
}

// Here row is the slot on the screen and index the statistic shown in it; scrolling gives the same
// slot different indices. An index outside the table's statistics clears both texts.
void cStatisticsData::SetupRow(GUI::cGUIComponentGroup&, int row, int index, bool focused) {
    if (row < 0 || row >= m_Rows.getCount())
        return;
    sRow& r = *m_Rows[row];
    const bool inside = m_Table != nullptr && index >= 0 && index < GetDataSize();
    ScaleText(r.m_Name, inside ? m_Table->GetStatName(index) : "");
    ScaleText(r.m_Value, inside ? m_Table->GetStatValue(index, m_AllTime ? 1 : 0) : "");
    // This must come before the plates are hidden below, because SetLook shows one of them again.
    SetLook(row, focused);
    // A row past the statistics shows nothing: no empty plate under a list that has ended.
    if (!inside)
        for (cGUIQOMovieNodeOwner* plate : {&r.m_BackgroundOn, &r.m_BackgroundOff})
            if (plate->IsValid())
                plate->Hide();
}

// The old row is unlit before the new one is lit; in the other order, focusing the same row twice
// would leave it dark.
void cStatisticsData::SetFocused(GUI::cGUIComponentGroup&, int row, int) {
    SetLook(m_FocusedRow, false);
    m_FocusedRow = row;
    SetLook(m_FocusedRow, true);
}

// The border is applied to each row node separately, so it has to be renewed while the rows or the
// clip area move.
void cStatisticsData::UpdateClipArea() {
    if (!m_ClipArea.IsValid())
        return;
    for (int i = 0; i < m_Rows.getCount(); ++i)
        m_Rows[i]->m_Node.SetWorldBorder(m_ClipArea, 0);
}

// Changed() is called even if the flag keeps its value. The profile change and the reset rely on
// this to have the numbers read again.
void cStatisticsData::SetAllTime(bool allTime) {
    m_AllTime = allTime;
    Changed();
}

// ---- the screen -------------------------------------------------------------------------------------

cStatisticsScreen::cStatisticsScreen() : m_Data(new cStatisticsData) {}

// The handler is a member registered by address, so it must be taken off the keyboard list before
// the screen's memory goes.
cStatisticsScreen::~cStatisticsScreen() {
    if (m_ListKeysAdded)
        RemoveKeyboardEventHandler(&m_ListKeys);
}

// Null while no table is in play; the data source then reports a size of 0.
GLTable* cStatisticsScreen::RunningTable() const {
    GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
    return flow != nullptr ? flow->GetTable() : nullptr;
}

// Builds the components in the order they depend on each other: the list comes first, because the
// scroll bar needs its scroll target and the selector set up at the end belongs to it. Without a
// screen or a component group nothing is built, so m_ListBox can stay null and later users check
// it.
void cStatisticsScreen::OnInitialize(Qo::LoadRepository&) {
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    cGUIListBox::sDescriptor descriptor;
    descriptor.m_SelectButton = 0;
    descriptor.m_PrevButton = kListPrev;
    descriptor.m_NextButton = kListNext;
    descriptor.m_Wrap = true;
    descriptor.m_Animated = true;
    descriptor.m_CursorOnlyWhenFocused = true;
    descriptor.m_NoCursor = gApplet.IsTVDevice();
    descriptor.m_FirstRowThreshold = 0.8f;
    descriptor.m_LastRowThreshold = -1.0f;
    Qo::SharedPointer<cGUIListBox::cHandlerInterface> source(m_Data.get());
    m_ListBox = new cGUIListBox(m_ComponentGroup, descriptor, source, movie,
                                Qo::PureString("Root.Leaderboard.ListBox"), Id_ListBox);
    // The scroll bar's class is chosen by name in the configuration and created through the class
    // registry. An empty name means no scroll bar.
    if (m_ScrollBarClass.getLength() > 0) {
        cClassRTIBase* record = cClassRTIRegistry::GetInstance()->GetClass(m_ScrollBarClass);
        cObjectPtr object = record != nullptr ? record->CreateObject() : cObjectPtr();
        // The type is checked before the cast, since the configured name could belong to any
        // registered class.
        auto* bar = object.IsNull() || !object.IsInstanceOf(&cGUIScrollBar::s_ClassRTI)
                        ? nullptr
                        : static_cast<cGUIScrollBar*>(object.object);
        if (bar == nullptr) {
            KELGUILogWarning("statistics: %n is not a scroll bar class",
                             static_cast<const Qo::PureString&>(m_ScrollBarClass));
            // A rejected object was never added to the component group, so it has to be destroyed
            // here.
            if (!object.IsNull())
                object.rti->DestroyObject(object);
        } else {
            bar->m_ID = Id_ScrollBar;
            m_ComponentGroup->AddComponent(bar);
            bar->SetNode(movie, Qo::PureString("Root.Leaderboard.ScrollBar"));
            bar->SetTarget(&m_ListBox->m_ScrollTarget);
            bar->SetPlayAnimOnDeactivate(false);
            m_ScrollBar = bar;
        }
    }
    if (Exists(movie, "Root.Leaderboard.FilterBtn"))
        m_FilterBtn = new cMenuButtonComponent(
            m_ComponentGroup, movie, Qo::PureString("Root.Leaderboard.FilterBtn"), Id_FilterBtn, -0.5f, true);
    if (Exists(movie, "Root.Leaderboard.FilterChooser")) {
        cGUIChooserBase::sDescriptor chooser;
        m_Chooser = new cGUIChooser(m_ComponentGroup, movie, Qo::PureString("Root.Leaderboard.FilterChooser"),
                                    chooser, Id_FilterChooser, -0.5f);
        // The data values 1 and 0 stand for m_Filter true and false. OnFilterChanged selects by
        // them and OnComponentEvent compares with 1, so all three places must change together.
        m_Chooser->AddOption(Qo::PureString(kAllTimeKey), 1);
        m_Chooser->AddOption(Qo::PureString(kLastResetKey), 0);
    }
    // No pointer is kept to this button or the arrows; their clicks come back through
    // OnComponentEvent by id.
    if (Exists(movie, "Root.Leaderboard.ResetBtn"))
        new cMenuButtonComponent(m_ComponentGroup, movie, Qo::PureString("Root.Leaderboard.ResetBtn"),
                                 Id_ResetBtn, -0.5f, true);
    if (Exists(movie, "Root.Leaderboard.ArrowUp"))
        new cPressableGUIButton(m_ComponentGroup, movie, Qo::PureString("Root.Leaderboard.ArrowUp"),
                                Id_ArrowUp, -0.5f);
    if (Exists(movie, "Root.Leaderboard.ArrowDown"))
        new cPressableGUIButton(m_ComponentGroup, movie, Qo::PureString("Root.Leaderboard.ArrowDown"),
                                Id_ArrowDown, -0.5f);
    // The nodes must be bound by now, because the selector below takes the touch scroll area only
    // if it is valid.
    BindNodes();
    // The list scrolls vertically; drags over the touch scroll area move it.
    cAbstractSelector::sDescriptor selector;
    selector.m_Selector = {0.1f, 50.0f, 0.3f, 20.0f, 8.0f, 50.0f, 4.5f, 0.2f, 10, false};
    selector.m_Scroller.m_ItemWidth = 8.0f;
    selector.m_Scroller.m_ItemHeight = 0.25f;
    selector.m_Scroller.m_Reserved0 = 0.1f;
    selector.m_Scroller.m_Reserved1 = 0.0f;
    selector.m_Scroller.m_AreaNode = m_TouchScrollArea.IsValid() ? &m_TouchScrollArea : nullptr;
    selector.m_Scroller.m_Filter = 2;
    selector.m_Vertical = true;
    m_ListBox->m_Selector.Init(selector);
}

void cStatisticsScreen::OnPostInitialize() {
    // This priority does not last: StartActivation sets it to 0 before it registers the handler.
    m_ListKeys.m_Priority = 20;
    m_ListKeys.m_Id = 20;
    cDelayedActivationScreen::OnPostInitialize();
    // The filter button takes the focus first (Back would otherwise): the screen comes in lit on
    // what it offers to do.
    if (m_NavigationLayout != nullptr && m_FilterBtn != nullptr)
        if (auto* node = m_FilterBtn->GetInterface<GUI::cGUINavigationNode>())
            m_NavigationLayout->m_DefaultNode = node;
    // The all-time view is the starting choice. Activation does not reset it, so a later visit to
    // the same screen object keeps the last selection.
    m_Filter = true;
    m_Data->SetTable(RunningTable());
    BindNodes();
}

void cStatisticsScreen::SetupNodes() {
    BindNodes();
}

// Runs at initialization, after it and from SetupNodes. The selector holds the address of
// m_TouchScrollArea, so the node is rebound in that same member.
void cStatisticsScreen::BindNodes() {
    if (m_Screen == nullptr)
        return;
    const Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    m_TouchScrollArea.Set(movie, Qo::PureString("Root.Leaderboard.TouchScrollArea"));
    m_TableIcon.Set(movie, Qo::PureString("Root.Leaderboard.TableIcon"));
    m_Anim.Set(movie, Qo::PureString("Root.Anim"));
    m_FilterText.Set(movie, Qo::PureString("Root.Leaderboard.FilterText"));
}

// The running table can differ from one visit to the next, so both the id and the data source's
// table are looked up again here, before StartActivation fills the list.
void cStatisticsScreen::Activate(int flags) {
    cDelayedActivationScreen::Activate(flags);
    m_TableId = GetPlayTableID();
    m_TableIndex = -1;
    if (m_TableId >= 0) {
        Qo::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableId);
        if (info)
            m_TableIndex = info->GetGUIIndex();
    }
    m_Data->SetTable(RunningTable());
}

// The default texture is used when there is no table id, no entry for it, no running table or no
// icon, so the icon of an earlier table does not remain.
void cStatisticsScreen::ShowTableIcon() {
    cGUIQOPlaneNode* plane = m_TableIcon.IsValid() ? m_TableIcon.AsPlane() : nullptr;
    if (plane == nullptr)
        return;
    Qo::SharedPointer<cTableInfoBase> info = m_TableId >= 0
                                                 ? gTableInfoHolder.FindTableInfoPtrByContextID(m_TableId)
                                                 : Qo::SharedPointer<cTableInfoBase>();
    Qo::Texture* icon = info && m_Data->GetTable() != nullptr ? info->GetIconTexture() : nullptr;
    if (icon == nullptr) {
        plane->SetDefaultTexture(true);
        return;
    }
    // The plane is given the address of this wrapper, which is why it is a member and not a local.
    m_IconTexture.m_Texture = icon;
    plane->SetTexture(&m_IconTexture);
}

void cStatisticsScreen::StartActivation() {
    // An activation that follows another without a Deactivate between them would otherwise
    // register the handler twice.
    if (m_ListKeysAdded)
        RemoveKeyboardEventHandler(&m_ListKeys);
    m_ListKeys.m_Priority = 0;
    AddKeyboardEventHandler(&m_ListKeys, true);
    m_ListKeysAdded = true;
    ActivateButtonLayer();
    ShowTableIcon();
    // Brings the label and the chooser in line with the remembered m_Filter before the screen
    // comes in.
    OnFilterChanged(false);
    m_Data->UpdateClipArea();
    m_Data->SetAllTime(m_Filter);
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    KELWidgets::PlayClip(anim, 0);
    m_ProfileListener.Listen(true);
}

// A layout without the animation counts as finished at once; otherwise the activation would never
// end.
bool cStatisticsScreen::OnActivate(float) {
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    return anim == nullptr || KELWidgets::Finished(anim);
}

bool cStatisticsScreen::OnDeactivate(float dt) {
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    if (!KELWidgets::Finished(anim))
        return false;
    return cDelayedActivationScreen::OnDeactivate(dt);
}

// Starts the leaving clip (1, where StartActivation plays 0) and undoes both registrations of
// StartActivation: the list keys and the profile listener.
void cStatisticsScreen::Deactivate(int flags) {
    KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim), 1);
    if (m_ListKeysAdded)
        RemoveKeyboardEventHandler(&m_ListKeys);
    // Clearing the flag keeps the destructor and the next activation from removing the handler a
    // second time.
    m_ListKeysAdded = false;
    cDelayedActivationScreen::Deactivate(flags);
    m_ProfileListener.Listen(false);
}

// The one place where a changed period reaches the rows, the label and the chooser. A change made
// in the chooser passes true, since the chooser already shows it and must not be set again. With
// m_Filter false, the label gets the last-reset text and the chooser the option with data 0.
void cStatisticsScreen::OnFilterChanged(bool fromChooser) {
    m_Data->SetAllTime(m_Filter);
    if (m_FilterText.IsValid() && m_FilterText.AsText() != nullptr)
        m_FilterText.SetScaleText(KELWidgets::Text(Qo::PureString(m_Filter ? kAllTimeKey : kLastResetKey)), 0,
                                  0);
    if (!fromChooser && m_Chooser != nullptr)
        m_Chooser->SetSelectedByData(m_Filter ? 1 : 0);
}

// The period stays the same, but the values behind it may not, so the rows are made to read them
// again.
void cStatisticsScreen::OnUserProfileChanged() {
    m_Data->SetAllTime(m_Filter);
    OnFilterChanged(false);
}

// Only asks the question. The reset itself happens in OnClearAudits_Yes, and the cancel button has
// an empty callback, so it changes nothing.
void cStatisticsScreen::OnClearAudits() {
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
        new cGUIMsgBoxProcess(Qo::PureString("AUDITS_AREYOUSURE"), kQuestionKind, kBoxPriority, 0));
    box->AddFunction(
        Qo::PureString("CLEAR_AUDITS"), 0,
        cGUIMsgBoxProcess::Callback::create<cStatisticsScreen, &cStatisticsScreen::OnClearAudits_Yes>(*this));
    box->AddFunction(Qo::PureString("MBCANCEL"), 1, cGUIMsgBoxProcess::Callback());
}

// Switches to the view since the last reset, where the effect can be seen. The bookings are reset
// before the data is refreshed, so the rows do not read the old values. Without a table or a
// settings handler only the view changes.
void cStatisticsScreen::OnClearAudits_Yes(cGUIMsgBoxProcess*) {
    m_Filter = false;
    GLTable* table = m_Data->GetTable();
    if (table != nullptr && table->GetServices().settingsHandler != nullptr)
        table->GetServices().settingsHandler->ResetBookings();
    m_Data->SetAllTime(m_Filter);
    OnFilterChanged(false);
}

void cStatisticsScreen::OnComponentEvent(int event, int id) {
    // The chooser reports ValueSet and not Clicked, so it has to be handled before the test that
    // drops everything except clicks.
    if (id == Id_FilterChooser && event == GUI::ComponentEvent_ValueSet && m_Chooser != nullptr) {
        m_Filter = m_Chooser->GetSelectedData() == 1;
        OnFilterChanged(true);
        return;
    }
    if (event != GUI::ComponentEvent_Clicked)
        return;
    switch (id) {
    case Id_FilterBtn:
        m_Filter = !m_Filter;
        OnFilterChanged(false);
        break;
    case Id_ResetBtn:
        OnClearAudits();
        break;
    // The arrows use the same single steps as the scroll bar, so both ways of scrolling behave
    // alike.
    case Id_ArrowUp:
        if (m_ListBox != nullptr)
            m_ListBox->ScrollBar_OnPrev();
        break;
    case Id_ArrowDown:
        if (m_ListBox != nullptr)
            m_ListBox->ScrollBar_OnNext();
        break;
    default:
        break;
    }
}

bool cStatisticsScreen::OnButtonEvent(GUI::sButtonEventData& event) {
    // Repeats are accepted along with presses, so holding a list button goes on scrolling.
    if (event.flags != GUI::ButtonFlag_Press && event.flags != GUI::ButtonFlag_Repeat)
        return false;
    if (event.button == kListPrev || event.button == kListNext)
        return m_ListBox != nullptr && m_ListBox->OnButtonEvent(event);
    // Does the same as a click on the filter button, but no component is involved here, so the
    // sound is played by hand.
    if (event.button == FilterCode) {
        m_Filter = !m_Filter;
        OnFilterChanged(false);
        cGUISFXInterface& sfx = GetGUISFX();
        sfx.PlaySFX(sfx.GetSound(KELGUI::SFX_SettingsOnOff));
        return true;
    }
    return false;
}

// Renewed before each rendering, because scrolling and the screen's clips can move the rows
// between updates of the list.
void cStatisticsScreen::OnPreRender() {
    m_Data->UpdateClipArea();
}

// A handler without a parent has no focus; otherwise the parent names the one handler that does.
bool cStatisticsScreen::HasKeyFocus(const GUI::cGUIFocusableKeyboardEventHandler& handler) const {
    return handler.m_Parent != nullptr && handler.m_Parent->m_Focused == &handler;
}

// Chooses the route by the handler that has the focus. The general handler passes keys on as
// buttons, except 4 and those above 5. The list handler takes 4 as next and 7 as previous: key 7
// reaches the list as button 30. What is left goes to the layer, and the result is false whatever
// the layer did with it.
bool cStatisticsScreen::OnKeyEvent(GUI::sButtonEventData& event) {
    if (HasKeyFocus(m_KeyHandler)) {
        if (event.button == 4 || event.button > 5)
            return false;
        return PassKeyAsButton(event, false);
    }
    if (HasKeyFocus(m_ListKeys) && (event.button == 4 || event.button == 7)) {
        // The mapping works on a copy, so the caller's event keeps its original button.
        GUI::sButtonEventData mapped = event;
        mapped.button = event.button == 4 ? kListNext : kListPrev;
        return m_ListBox != nullptr && m_ListBox->OnButtonEvent(mapped);
    }
    if (cKELScreenLayer* layer = GetLayer())
        layer->OnButtonEvent(event);
    return false;
}

// Carries the keyboard focus over to the navigation layout, so that the highlighted node matches
// the handler receiving keys. The list handler lights the list; the general one lights Back, or
// Home if Back is not used; with neither focused the highlight is removed. Below screen state 2
// the navigation focus is left as it is.
void cStatisticsScreen::OnGainKeyboardFocus() {
    if (m_Screen == nullptr || m_Screen->GetState() < 2 || m_NavigationLayout == nullptr)
        return;
    if (HasKeyFocus(m_ListKeys)) {
        if (m_ListBox != nullptr)
            m_NavigationLayout->SetFocused(&m_ListBox->m_NavNode);
    } else if (HasKeyFocus(m_KeyHandler)) {
        if (m_UseBackButton)
            m_NavigationLayout->SetFocused(&m_BackNode);
        else if (m_UseHomeButton)
            m_NavigationLayout->SetFocused(&m_HomeNode);
    } else {
        m_NavigationLayout->SetFocused(nullptr);
    }
}

void cStatisticsScreen::TriggerActivationEvent() {
    if (m_Screen == nullptr)
        return;
    cVudavivOnEnterScreenEvent event(m_Screen->GetName());
    event.Trigger();
}
