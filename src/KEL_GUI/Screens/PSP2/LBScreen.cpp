/*
 * Runs the leaderboards screen: a horizontal dial holds one option per configured category, and a
 * few movie pages are lent to the categories that the dial has in view. Configuration nodes fill
 * the categories and extra table entries; OnInitialize then creates the components and pages,
 * OnPostInitialize binds their nodes, and StartActivation sets filter, table and starting
 * category. From then on the dial drives the screen through ActivateLB, SetLBPosition, SetActiveLB
 * and OnScrollFinished, while m_Shown records which category has which page. Table and filter
 * changes are passed on to the categories, and one timer, which input sets back, moves the dial on
 * by itself.
 */
#include "KEL_GUI/Screens/PSP2/LBScreen.h"

#include "App/Applet.h"
#include "App/GameObject.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GraphicsLib.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/Components/IndicatorComponents.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/Components/PreloadedTexture.h"
#include "KEL_GUI/Events/DownloadEvents.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/Layers/ScreenLayerHandler.h"
#include "KEL_GUI/Screens/CollectionScreen.h"

#include <cmath>

QO_RTI_DEFINE(cLBScreenExtraTableListEntry, "cLBScreenExtraTableListEntry");
QO_RTI_DEFINE(cLBScreenDialSwitch, "cLBScreenDialSwitch");
tLBScreenClass cLBScreen::s_ClassRTI(Qo::PureString("cLBScreen"), &cLBScreen::InitClassRTI,
                                     &cLBScreen::CreateObject, &cLBScreen::DestroyObject);

namespace {

// An owner that is not bound is skipped, so callers can pass nodes the movie may lack without a
// test of their own.
void ShowIf(cGUIQOMovieNodeOwner& owner, bool show) {
    if (!owner.IsValid())
        return;
    if (show)
        owner.Show();
    else
        owner.Hide();
}

// No text is drawn smaller than this (pixels).
constexpr float kMinTextSize = 12.0f;

// The text is dropped silently when the owner has no text node or the node has no text object yet.
void SetNodeText(cGUIQOMovieNodeOwner& owner, const Qo::PureUcs2& text) {
    cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
    if (node != nullptr && node->m_TextObject != nullptr)
        owner.SetScaleText(text, 0, kMinTextSize);
}

} // namespace

// ---- extra entries ----------------------------------------------------------------------------------

cGUIQOTexture* cLBScreenExtraTableListEntry::GetTexture() const {
    // An entry without a texture name gives null, and AddExtraLBs leaves such an entry out of the
    // table switch.
    return m_Texture.getLength() == 0 ? nullptr : KELWidgets::PreloadedTexture(m_Texture.getPureString());
}

// ---- configuration ----------------------------------------------------------------------------------

void tLBScreenClass::SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                                     cConfigSerializer* serializer) {
    if (object.object == nullptr || serializer == nullptr || !node.value.isStruct())
        return;
    cLBScreen* screen = static_cast<cLBScreen*>(object.object);
    // The new object belongs to this function until AddCategory or AddExtraEntry accepts it. A
    // refusal, an unknown category class or an unrelated type ends in Delete, so a new branch has
    // to do the same.
    cObjectPtr created = serializer->CreateObject(node);
    if (created.IsNull())
        return;
    if (created.IsInstanceOf(&cBasicLeaderboardData::s_ClassRTI)) {
        // The category's own record says where its base lies within it.
        auto* category = static_cast<cBasicLeaderboardData*>(
            static_cast<cGUIListBox::cHandlerInterface*>(static_cast<cOnlineHighscoreData*>(created.object)));
        // The pointer above was reached through cOnlineHighscoreData, so a category of another
        // class is dropped before that pointer is used.
        if (!created.IsInstanceOf(&cOnlineHighscoreData::s_ClassRTI)) {
            KELGUILogWarning("leaderboards: category \"%n\" of an unknown class dropped", node.name);
            created.Delete();
            return;
        }
        if (!screen->AddCategory(category))
            created.Delete();
        return;
    }
    if (created.IsInstanceOf(&cLBScreenExtraTableListEntry::s_ClassRTI)) {
        if (!screen->AddExtraEntry(static_cast<cLBScreenExtraTableListEntry*>(created.object)))
            created.Delete();
        return;
    }
    created.Delete();
}

// Takes ownership when it returns true. On false the category is untouched and the caller still
// has to delete it. The position in m_Categories becomes the category number used by the dial, the
// saved list positions and the filter event.
bool cLBScreen::AddCategory(cBasicLeaderboardData* category) {
    // The limit also keeps category numbers within m_SavedTop and m_SavedRow, which Activate
    // clears over MaxCategories entries.
    if (m_Categories.getCount() >= MaxCategories) {
        KELGUILogWarning("leaderboards: category %n refused (at most %n)", m_Categories.getCount() + 1,
                         int(MaxCategories));
        return false;
    }
    // The screen is set before OnPostSerialize runs, so the category can already reach it there.
    category->m_Screen = this;
    m_Categories.add(Qo::SharedPointer<cBasicLeaderboardData>(category));
    category->OnPostSerialize();
    return true;
}

// Follows the same ownership rule as AddCategory: true means the screen keeps the raw pointer and
// deletes it in its destructor, false leaves it with the caller.
bool cLBScreen::AddExtraEntry(cLBScreenExtraTableListEntry* entry) {
    if (m_ExtraEntries.getCount() >= MaxExtraEntries) {
        KELGUILogWarning("leaderboards: extra entry %n refused (at most %n)", m_ExtraEntries.getCount() + 1,
                         int(MaxExtraEntries));
        return false;
    }
    m_ExtraEntries.add(entry);
    return true;
}

// Searches in order of configuration, so the first of several entries with the same id wins. Null
// means that no entry has the id.
const cLBScreenExtraTableListEntry* cLBScreen::FindExtraEntry(int id) const {
    for (int i = 0; i < m_ExtraEntries.getCount(); ++i)
        if (m_ExtraEntries[i]->m_ID == id)
            return m_ExtraEntries[i];
    return nullptr;
}

// ---- the carousel -----------------------------------------------------------------------------------

cLBScreenDialSwitch::cLBScreenDialSwitch(GUI::cGUIComponentGroup* group,
                                         const Qo::SharedPointer<cGUIQOMovie>& movie,
                                         const Qo::PureString& nodeName, int id)
    : cDialSwitchBaseComponent(group, movie, nodeName, id) {
    m_Axis = Axis_Horizontal;
    m_ButtonSwitchSpeed = kButtonSpeed;
    m_Scroller.m_MaxSpeed = kMaxSpeed;
    m_Scroller.m_Acceleration = 50.0f;
    m_Scroller.m_Deceleration = 50.0f;
    // The dial must not start by itself: StartActivation first writes m_InitialOption and then
    // calls Activate.
    m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
}

// Repeats the settings of the constructor above without a group or node. A change to one belongs
// in the other too, or the dial would move differently depending on how it was created.
cLBScreenDialSwitch::cLBScreenDialSwitch() {
    m_Axis = Axis_Horizontal;
    m_ButtonSwitchSpeed = kButtonSpeed;
    m_Scroller.m_MaxSpeed = kMaxSpeed;
    m_Scroller.m_Acceleration = 50.0f;
    m_Scroller.m_Deceleration = 50.0f;
    m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
}

void cLBScreenDialSwitch::OnScrollStarted() {
    m_Switching = true;
    if (m_LBScreen != nullptr)
        m_LBScreen->OnScrollStarted();
}

void cLBScreenDialSwitch::OnSwitchAnimStart() {
    // Slow moves stay silent. The sign of the speed picks the sound, so a move towards lower
    // positions plays SFX_PageTurn and one towards higher positions SFX_PageTurnR.
    if (std::fabs(m_Scroller.m_Speed) > kSoundSpeed)
        KELWidgets::PlaySound(m_Scroller.m_Speed < 0.0f ? KELGUI::SFX_PageTurn : KELGUI::SFX_PageTurnR);
}

void cLBScreenDialSwitch::OnScrollFinished() {
    m_Switching = false;
    // Asked before m_PlayerMove is cleared below, because the screen reports a category change
    // only for the player's own moves.
    const bool player = MadeByPlayer();
    if (m_LBScreen != nullptr)
        m_LBScreen->OnScrollFinished(player);
    m_PlayerMove = false;
    // The list is emptied directly, not through DeactivateVisibleOption, so the page of the active
    // category, which the screen has just centred, stays up.
    m_VisibleOptions.removeAll();
    m_State = State_Idle;
}

// Puts the count that SetOptionNum left in m_TargetOptionCount into force. The options past it
// stay in m_Options but no longer add to the length: five options of width 2 cut to three give a
// total of 6.
void cLBScreenDialSwitch::OnSizeChangeFinished(bool) {
    m_OptionCount = m_TargetOptionCount;
    float total = 0.0f;
    for (int i = 0; i < m_OptionCount && i < m_Options.getCount(); ++i)
        total += m_Options[i].m_Width;
    m_TotalLength = total;
    // Pages are released and the visible list is emptied before the dial is placed again, so no
    // page stays bound to an option beyond the new count.
    DeactivateVisibleOptions(true);
    m_VisibleOptions.removeAll();
    OnDialPositionChanged();
    m_Switching = false;
    // Ends the special speed that SetOptionNum sets for the scroll back from removed options.
    m_Scroller.m_MaxSpeed = kMaxSpeed;
    if (m_LBScreen != nullptr)
        m_LBScreen->SetIndicatorSize(m_OptionCount);
    // With the dial idle there is no scroll whose end would tidy up, so the screen is told here.
    // The false marks it as not the player's move, which keeps the category event from being
    // raised.
    if (m_State == State_Idle) {
        if (m_LBScreen != nullptr)
            m_LBScreen->OnScrollFinished(false);
        m_VisibleOptions.removeAll();
    }
}

// Lays the categories out side by side, each as wide as the visible area. With a width of 4 and
// three categories the centres are 2, 6 and 10, the total length is 12 and the step threshold is
// 6.
void cLBScreenDialSwitch::InitOptions() {
    m_Options.removeAll();
    // An area that has no length yet counts as 1, so widths are not zero and later divisions by
    // them hold.
    const float w = m_AreaLength > 0.0f ? m_AreaLength : 1.0f;
    const int n = m_LBScreen != nullptr ? m_LBScreen->GetCategoryCount() : 0;
    for (int i = 0; i < n; ++i) {
        sOption& option = m_Options.add();
        option.m_Centre = (float(i) + 0.5f) * w;
        option.m_Width = w;
        option.m_Category = i;
    }
    m_TotalLength = float(n) * w;
    // With fewer than two categories there is nothing to turn to.
    m_Locked = n < 2;
    m_StepThreshold = 1.5f * w;
    // StartActivation passes the former category after a reorientation and -1 otherwise. A number
    // outside the options falls back to the first one.
    const int initial = m_InitialOption >= 0 && m_InitialOption < n ? m_InitialOption : 0;
    if (n > 0)
        m_Position = m_Options[initial].m_Centre;
    m_FirstActivation = false;
    // The request holds for one setup; without a new one the next setup starts at the first
    // option.
    m_InitialOption = -1;
    m_OptionCount = m_TargetOptionCount = n;
}

void cLBScreenDialSwitch::DeactivateVisibleOptions(bool) {
    if (m_LBScreen == nullptr)
        return;
    // Works on the screen's shown pages, not on m_VisibleOptions. Each call removes the last entry
    // of m_Shown, which is what ends the loop.
    while (m_LBScreen->GetShownCount() > 0)
        m_LBScreen->DeactivateLBByIndex(m_LBScreen->GetShownCount() - 1);
}

void cLBScreenDialSwitch::DeactivateVisibleOption(int visibleIndex) {
    if (m_LBScreen == nullptr || visibleIndex < 0 || visibleIndex >= m_VisibleOptions.getCount())
        return;
    const int option = m_VisibleOptions[visibleIndex].m_OptionIndex;
    // One option can be listed more than once, and its entries share a single page. The entry
    // being removed is counted too, so 1 means nothing else needs the page, while 2 means another
    // entry still shows it.
    int refs = 0;
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i)
        if (m_VisibleOptions[i].m_OptionIndex == option)
            ++refs;
    if (refs == 1 && option >= 0 && option < m_Options.getCount())
        m_LBScreen->DeactivateLB(m_Options[option].m_Category);
}

// Places the entry at the option's centre plus the offset and asks for a page. ActivateLB ignores
// a category that already has one, so repeated calls do no harm. An index outside the options
// leaves the entry as it was.
void cLBScreenDialSwitch::SetupVisibleOption(sVisibleOption& option, float offset) {
    if (option.m_OptionIndex < 0 || option.m_OptionIndex >= m_Options.getCount())
        return;
    const sOption& o = m_Options[option.m_OptionIndex];
    option.m_Position = o.m_Centre + offset;
    option.m_Size = o.m_Width;
    if (m_LBScreen != nullptr)
        m_LBScreen->ActivateLB(o.m_Category);
}

void cLBScreenDialSwitch::UpdateVisibleOption(const sVisibleOption& option, float offset, float reference) {
    if (m_LBScreen == nullptr || option.m_OptionIndex < 0 || option.m_OptionIndex >= m_Options.getCount())
        return;
    const sOption& o = m_Options[option.m_OptionIndex];
    const float width = o.m_Width > 0.0f ? o.m_Width : 1.0f;
    // Turns the distance from the middle into a page position where 0.5 is the resting place. With
    // a page ratio of 1 and a width of 4, an offset of 0 gives 0.5, an offset of 4 gives 1.0 and
    // one of -4 gives 0.0.
    m_LBScreen->SetLBPosition(o.m_Category, m_PageRatio * offset / (2.0f * width) + 0.5f);
    // Finds out whether the reference point lies on this option, taking off one turn when the
    // distance is a full turn or more. With width 4 and total 12, a reference of 13 and an option
    // at 1 differ by 12, which becomes 0.
    float d = reference - option.m_Position;
    if (m_TotalLength > 0.0f && d >= m_TotalLength)
        d -= m_TotalLength;
    // The comparison is strict, so exactly halfway between two options neither takes over and the
    // active category stays as it is.
    if (std::fabs(d) < width / 2.0f)
        m_LBScreen->SetActiveLB(o.m_Category);
}

Qo::Point2_float cLBScreenDialSwitch::GetOptionInfo(int i) const {
    // An index outside the options yields a zero point; otherwise x is the centre and y the width.
    if (i < 0 || i >= m_Options.getCount())
        return Qo::Point2_float{0.0f, 0.0f};
    return Qo::Point2_float{m_Options[i].m_Centre, m_Options[i].m_Width};
}

// Limits the dial to its first n options. A count that grows, stays the same or is zero takes
// effect at once; a smaller one may first need a scroll away from an option that is about to go.
void cLBScreenDialSwitch::SetOptionNum(int n) {
    m_TargetOptionCount = n;
    if (n >= m_OptionCount || n <= 0) {
        OnSizeChangeFinished(false);
        return;
    }
    // The centre of the last option that remains. With width 4 and a cut from four options to two
    // it is 6: a dial at 10 is 4 too far and scrolls back, while a dial at 2 or 6 can take the new
    // count right away.
    const float p = m_Options[n - 1].m_Centre;
    float d = m_Position - p;
    if (m_TotalLength > 0.0f && d >= m_TotalLength)
        d -= m_TotalLength;
    if (d <= 0.0f) {
        OnSizeChangeFinished(true);
        return;
    }
    // The move runs from the present position down to that centre, hence the negative speed. Until
    // OnSizeChangeFinished runs, m_OptionCount keeps the old number and the new one waits in
    // m_TargetOptionCount.
    m_Scroller.m_MaxSpeed = kSizeChangeSpeed;
    m_Scroller.m_Pos = m_Position;
    m_Scroller.m_Speed = -kSizeChangeSpeed;
    m_Scroller.m_Target = p;
    m_TargetFixed = true;
    if (m_LinkedSwitch != nullptr)
        m_LinkedSwitch->StartLinkedSwitch();
    OnScrollStarted();
    OnSwitchAnimStart();
    m_State = State_SizeChange;
}

// ---- the screen -------------------------------------------------------------------------------------

cLBScreen::cLBScreen() {
    // The filter codes the player can step through: 0 overall and 2 friends. The order matters,
    // since FilterStep walks the list backwards and OnScrollFinished falls back to its last entry.
    m_FilterOptions.add(0);
    m_FilterOptions.add(2);
}

cLBScreen::~cLBScreen() {
    // Before the pages go: the dispatcher hands the focus on to the next handler, a page's.
    RemoveKeyHandler();
    // Extra entries and pages are held as raw pointers, so they are deleted here by hand; the
    // categories sit in shared pointers.
    for (int i = 0; i < m_ExtraEntries.getCount(); ++i)
        delete m_ExtraEntries[i];
    for (int i = 0; i < m_Pages.getCount(); ++i)
        delete m_Pages[i];
}

cBasicGUIComponent* cLBScreen::CreateByClass(const Qo::String& name, const cClassRTIBase* base, int id,
                                             const char* node) {
    // Builds a component from a configured class name, gives it its id, adds it to the group and
    // binds it to the node. A wrong name or type costs a warning and returns null, and the screen
    // then runs without that part.
    cClassRTIBase* record = cClassRTIRegistry::GetInstance()->GetClass(name);
    cObjectPtr object = record != nullptr ? record->CreateObject() : cObjectPtr();
    // The wanted base may be an interface the class offers or a class it derives from, so both are
    // tried. A null base skips that test, but the object must be a cBasicGUIComponent in any case.
    if (object.IsNull() || !object.IsInstanceOf(&cBasicGUIComponent::s_ClassRTI) ||
        (base != nullptr && object.GetInterface(base).IsNull() && !object.IsInstanceOf(base))) {
        KELGUILogWarning("leaderboards: %n is no class for %n", static_cast<const Qo::PureString&>(name),
                         Qo::PureString(node));
        object.Delete();
        return nullptr;
    }
    auto* component = static_cast<cBasicGUIComponent*>(object.object);
    component->m_ID = id;
    m_ComponentGroup->AddComponent(component);
    component->SetNode(m_Screen->m_Movie, Qo::PureString(node));
    return component;
}

void cLBScreen::OnInitialize(Qo::LoadRepository&) {
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    if (m_TableSwitchClass.getLength() > 0) {
        cBasicGUIComponent* component = CreateByClass(m_TableSwitchClass, &cTableSwitchInterface::s_ClassRTI,
                                                      Id_TableSwitch, "Root.Leaderboards.TableSwitch");
        if (component != nullptr) {
            // Activated by StartActivation instead, after the table to show has been selected.
            component->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
            m_TableSwitchComponent = component;
            m_TableSwitch = component->GetInterface<cTableSwitchInterface>();
            // The settings below exist only on cTableSwitchComponent. Another class that offers
            // the interface is used through m_TableSwitch alone.
            cObjectPtr self(component, component->GetClass());
            if (self.IsInstanceOf(&cTableSwitchComponent::s_ClassRTI)) {
                auto* sw = static_cast<cTableSwitchComponent*>(component);
                sw->SetFilter(cDialSwitchBaseComponent::Axis_Horizontal);
                sw->SetAutoChangeFilter(false);
                sw->m_TableFilter = cTableSwitchComponent::Filter_Startable;
                sw->m_FocusClips = true;
                // AddExtraLBs is static and gets this pointer back as its untyped owner, so it has
                // to be the screen itself.
                sw->m_Owner = this;
                sw->m_OptionCallback = &cLBScreen::AddExtraLBs;
            }
        }
    }
    m_CategorySwitch = new cLBScreenDialSwitch(
        m_ComponentGroup, movie, Qo::PureString("Root.Leaderboards.CategorySwitch"), Id_CategorySwitch);
    m_CategorySwitch->m_LBScreen = this;
    m_CategorySwitch->m_PageRatio = m_PageRatio;
    if (m_ScrollBarClass.getLength() > 0) {
        cBasicGUIComponent* component = CreateByClass(m_ScrollBarClass, &cGUIScrollBar::s_ClassRTI,
                                                      Id_ScrollBar, "Root.Leaderboards.ScrollBar");
        if (component != nullptr) {
            m_ScrollBar = static_cast<cGUIScrollBar*>(component);
            m_ScrollBar->SetPlayAnimOnDeactivate(false);
        }
    }
    // Tests whether the movie has a node. The parts below are made only where it does, so their
    // members can stay null and are checked wherever they are used.
    auto has = [&](const char* path) {
        cGUIQOMovieNodeOwner probe;
        probe.Set(movie, Qo::PureString(path));
        return probe.IsValid();
    };
    if (has("Root.Leaderboards.FilterBtn"))
        m_FilterButton =
            new cMenuButtonComponent(m_ComponentGroup, movie, Qo::PureString("Root.Leaderboards.FilterBtn"),
                                     Id_FilterBtn, -1.0f, true);
    if (has("Root.Leaderboards.Category"))
        m_CategoryText = new cDynamicTextComponent(m_ComponentGroup, movie,
                                                   Qo::PureString("Root.Leaderboards.Category"), Id_Category);
    // No member keeps this button; its presses come back by id in OnComponentEvent.
    if (has("Root.Dashboard"))
        new cButtonSetButton(m_ComponentGroup, movie, Qo::PureString("Root.Dashboard"), Id_Dashboard, -1.0f);
    if (has("Root.Leaderboards.FilterChooser")) {
        cGUIChooserBase::sDescriptor descriptor;
        descriptor.m_StepCallback =
            cGUIChooserBase::tStepCallback::create<cLBScreen, &cLBScreen::OnFilterStep>(*this);
        auto* chooser =
            new cGUIChooser(m_ComponentGroup, movie, Qo::PureString("Root.Leaderboards.FilterChooser"),
                            descriptor, Id_FilterChooser, -1.0f);
        static const char* const keys[4] = {"SCOREBOARD_OVERALL", "LBMYSELF", "LBFRIENDS", "MY_COUNTRY"};
        // A code doubles as the index of its text key, so one outside 0 to 3 gets no option. The
        // code is also stored as the option's data, from which OnComponentEvent later reads the
        // new filter.
        for (int i = 0; i < m_FilterOptions.getCount(); ++i)
            if (m_FilterOptions[i] >= 0 && m_FilterOptions[i] < 4)
                chooser->AddOption(Qo::PureString(keys[m_FilterOptions[i]]), m_FilterOptions[i]);
        m_FilterChooser = chooser;
    }
    if (m_IndicatorClass.getLength() > 0) {
        cBasicGUIComponent* component = CreateByClass(m_IndicatorClass, &cIndicatorInterface::s_ClassRTI,
                                                      Id_Indicator, "Root.Leaderboards.Indicator");
        if (component != nullptr)
            m_Indicator = component->GetInterface<cIndicatorInterface>();
    }
    static const char* const arrows[4] = {"Root.Leaderboards.ArrowLeft", "Root.Leaderboards.ArrowRight",
                                          "Root.Leaderboards.ArrowUp", "Root.Leaderboards.ArrowDown"};
    // The ids are counted up from Id_ArrowLeft, so the order of the paths must match the order of
    // the arrow ids: left, right, up, down.
    for (int i = 0; i < 4; ++i)
        if (has(arrows[i]))
            new cPressableGUIButton(m_ComponentGroup, movie, Qo::PureString(arrows[i]), Id_ArrowLeft + i,
                                    -0.5f);
    BuildPages();
    // Touches reach only the components the screen registers: all of them, once built.
    m_Screen->AutoRegisterTouchableComponents(true);
}

void cLBScreen::BuildPages() {
    Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    // Makes a page for each numbered node and stops at the first number missing: with
    // Leaderboard01 and Leaderboard02 present but no 03 there are two pages. Their number limits
    // how many categories can be on view together.
    for (int i = 0;; ++i) {
        Qo::EmbeddedString<64> path;
        path.format(Qo::PureString("Root.Leaderboards.Leaderboard0%n"), i + 1);
        cGUIQOMovieNodeOwner probe;
        probe.Set(movie, path.getPureString());
        if (!probe.IsValid())
            break;
        auto* page = new sLBComponent;
        Qo::EmbeddedString<96> connect;
        connect.format(Qo::PureString("%n.FacebookOverlay.ConnectBtn"), path.getPureString());
        cGUIQOMovieNodeOwner connectProbe;
        connectProbe.Set(movie, connect.getPureString());
        if (connectProbe.IsValid() && !gApplet.IsTVDevice())
            page->m_Connect = new cMenuButtonComponent(m_ComponentGroup, movie, connect.getPureString(),
                                                       Id_Connect + i, -1.0f, false);
        cGUIListBox::sDescriptor descriptor;
        // Buttons 30 and 31 are the ones the screen's OnButtonEvent hands on to the list, so the
        // two places must agree.
        descriptor.m_SelectButton = 0;
        descriptor.m_PrevButton = 30;
        descriptor.m_NextButton = 31;
        descriptor.m_Wrap = descriptor.m_Animated = descriptor.m_CursorOnlyWhenFocused =
            descriptor.m_NoCursor = true;
        descriptor.m_FirstRowThreshold = 0.8f;
        descriptor.m_LastRowThreshold = -1.0f;
        // The list starts without a data source; ActivateLB gives it one and DeactivateLBByIndex
        // takes it away again.
        page->m_List =
            new cGUIListBox(m_ComponentGroup, descriptor, Qo::SharedPointer<cGUIListBox::cHandlerInterface>(),
                            movie, path.getPureString(), Id_List + i);
        page->m_List->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
        cAbstractSelector::sDescriptor selector;
        selector.m_Selector = {0.1f, 50.0f, 0.3f, 20.0f, 8.0f, 50.0f, 4.5f, 0.2f, 10, false};
        selector.m_Scroller.m_ItemWidth = 8.0f;
        selector.m_Scroller.m_ItemHeight = 0.7f;
        selector.m_Scroller.m_Reserved0 = 0.1f;
        // The address is passed, not the node, because m_ScrollArea is bound only later, in
        // SetupNodes.
        selector.m_Scroller.m_AreaNode = &m_ScrollArea;
        selector.m_Scroller.m_Filter = 2;
        selector.m_Scroller.m_Wrap = false;
        selector.m_Vertical = true;
        page->m_List->m_Selector.Init(selector);
        m_Pages.add(page);
    }
}

void cLBScreen::SetupNodes() {
    if (m_Screen == nullptr)
        return;
    Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    m_Anim.Set(movie, Qo::PureString("Root.Anim"));
    m_Leaderboards.Set(movie, Qo::PureString("Root.Leaderboards"));
    m_ScrollArea.Set(movie, Qo::PureString("Root.Leaderboards.LBScrollArea"));
    m_CategoryClip.Set(movie, Qo::PureString("Root.Leaderboards.CategoryNameClipArea"));
    m_FilterNode.Set(movie, Qo::PureString("Root.Leaderboards.Filter"));
    m_IndicatorLine.Set(movie, Qo::PureString("Root.Leaderboards.IndicatorLine"));
}

void cLBScreen::SetupLBs() {
    for (int i = 0; i < m_Pages.getCount(); ++i) {
        sLBComponent& page = *m_Pages[i];
        // The page's node is the list's own node, and the captions and overlay are found below it.
        // OnOrientationChanged therefore repeats this before it hands the node to m_Position
        // again.
        page.m_Page = page.m_List->m_NodeOwner;
        KELWidgets::BindBelow(page.m_Page, page.m_CategoryText, "Category");
        KELWidgets::BindBelow(page.m_Page, page.m_FilterText, "Filter");
        KELWidgets::BindBelow(page.m_Page, page.m_Overlay, "FacebookOverlay");
    }
}

// Measures where a page goes at either side of the screen from three placeholder nodes. If one of
// them is missing, the pages keep the offsets they had.
void cLBScreen::SetupLBAnim() {
    if (!m_Leaderboards.IsValid())
        return;
    cGUIQOMovieNodeOwner middle, left, right;
    KELWidgets::BindBelow(m_Leaderboards, middle, "dummy_list");
    KELWidgets::BindBelow(m_Leaderboards, left, "dummy_list_left");
    KELWidgets::BindBelow(m_Leaderboards, right, "dummy_list_right");
    const Qo::Fp::Transformable* m = middle.AsSpace();
    const Qo::Fp::Transformable* l = left.AsSpace();
    const Qo::Fp::Transformable* r = right.AsSpace();
    if (m == nullptr || l == nullptr || r == nullptr)
        return;
    // Row vectors: the offset that carries the middle place onto a side place.
    Qo::Matrix_float inverse, toLeft, toRight;
    // The inverse of the middle place times a side place carries a page from one to the other. For
    // plain shifts, a middle at x = 10 and a left place at x = -5 give an offset of -15.
    m->currentWorldMatrix().getInverse(inverse);
    Qo::multiply(&toLeft, &inverse, &l->currentWorldMatrix());
    Qo::multiply(&toRight, &inverse, &r->currentWorldMatrix());
    for (int i = 0; i < m_Pages.getCount(); ++i)
        m_Pages[i]->m_Position.Init(toLeft, toRight);
}

void cLBScreen::OnPostInitialize() {
    m_LBKeyHandler.m_Priority = 20;
    // The screen starts on the friends filter, and the categories get the same value before the
    // base class finishes its setup.
    m_Filter = 2;
    m_ActiveCategory = 0;
    m_TableID = m_TableIndex = -1;
    for (int i = 0; i < m_Categories.getCount(); ++i)
        m_Categories[i]->SetFilter(2);
    cDelayedActivationScreen::OnPostInitialize();
    SetupNodes();
    SetupLBs();
    m_Timer = kAutoSwitchTime;
    // Has to follow SetupLBs, which fills the m_Page node used as the target.
    for (int i = 0; i < m_Pages.getCount(); ++i)
        m_Pages[i]->m_Position.SetTarget(m_Screen->m_Movie,
                                         cGUIQOMovieNode::AsModelNode(m_Pages[i]->m_Page.m_Node));
    if (m_NavigationLayout != nullptr) {
        // Focus starts on the table switch if it has a navigation node, otherwise on the filter
        // button. With neither, the layout has no default.
        GUI::cGUINavigationNode* first = m_TableSwitch != nullptr ? m_TableSwitch->GetNavNode() : nullptr;
        if (first == nullptr && m_FilterButton != nullptr)
            first = &m_FilterButton->m_NavNode;
        m_NavigationLayout->m_DefaultNode = first;
    }
}

void cLBScreen::Activate(int flags) {
    cDelayedActivationScreen::Activate(flags);
    // A reorientation keeps table and list positions so that the player returns to the same place;
    // any other activation starts afresh.
    if (flags != KELGUI::Activation_Reorientation) {
        m_TableID = m_TableIndex = -1;
        for (int i = 0; i < MaxCategories; ++i)
            m_SavedTop[i] = m_SavedRow[i] = 0;
    }
}

void cLBScreen::StartActivation() {
    const int flags = m_ActivationFlags;
    m_Switching = 0;
    AddKeyboardEventHandler(&m_LBKeyHandler, false);
    ActivateButtonLayer();
    SetupLBAnim();
    KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim), KELWidgets::ClipIndex(KELWidgets::AnimOf(m_Anim), "in"));
    // Pages begin hidden and free; ActivateLB claims and shows them as the dial asks.
    for (int i = 0; i < m_Pages.getCount(); ++i) {
        sLBComponent& page = *m_Pages[i];
        ShowIf(page.m_Page, false);
        page.m_Position.Seek(0.0f);
        page.m_InUse = false;
        ShowIf(page.m_Overlay, false);
    }
    for (int i = 0; i < m_Categories.getCount(); ++i) {
        // Categories are activated but left disabled, because ActivateLB enables each one when it
        // gets a page.
        m_Categories[i]->Activate(flags);
        m_Categories[i]->Disable();
    }
    if (m_Indicator != nullptr) {
        ShowIf(m_IndicatorLine, true);
        m_Indicator->SetSize(m_Categories.getCount());
    } else {
        ShowIf(m_IndicatorLine, false);
    }
    // Gives the filter to the categories and texts. On a fresh start m_TableID is still -1, so
    // this raises no event; the one at the end of this method does.
    OnFilterChanged(false);
    const bool back = flags == KELGUI::Activation_Reorientation;
    const int table = back ? m_TableID : gActiveTableID;
    if (m_TableSwitch != nullptr) {
        m_TableSwitch->SetSelectedTable(table);
        // Clearing the id after the selection makes the table that the switch reports next count
        // as a change in OnComponentEvent, which then starts the delayed update.
        m_TableID = -1;
        if (m_TableSwitchComponent != nullptr)
            m_TableSwitchComponent->Activate();
    } else {
        m_TableID = table;
    }
    if (m_CategorySwitch != nullptr) {
        // The former category must be read before the next line clears it. Clearing it lets
        // SetActiveLB see a change and write the caption even if the same category comes up again.
        m_CategorySwitch->m_InitialOption = back ? m_ActiveCategory : -1;
        m_ActiveCategory = -1;
        m_CategorySwitch->Activate();
    }
    // The table is applied directly below, so a delayed change still waiting from before is
    // dropped.
    m_TableCountdown = 0;
    m_TableIndex = gTableInfoHolder.FindTableInfoByContextID(m_TableID);
    OnTableChanged();
    if (m_NavigationLayout != nullptr) {
        m_NavigationLayout->Enable();
        m_NavigationLayout->SetFocused(nullptr);
    }
    m_Timer = kAutoSwitchTime;
    cLeaderboardFilterChangedEvent(m_TableID, m_Filter, m_ActiveCategory).Trigger();
}

bool cLBScreen::OnActivate(float) {
    if (!KELWidgets::Finished(KELWidgets::AnimOf(m_Anim)))
        return false;
    // StartActivation measured the placeholders before the clip had played, so they are measured
    // again now that it has ended.
    SetupLBAnim();
    OnPreRender();
    return true;
}

void cLBScreen::OnUpdate(float dt) {
    for (int i = 0; i < m_Categories.getCount(); ++i)
        m_Categories[i]->Update();
    // Applies a table change once the player has settled, since each new choice restarts the
    // count. Set to 3, it drops to 2, then to 1, and the third update calls OnTableChanged and
    // leaves 0.
    if (m_TableCountdown != 0) {
        if (m_TableCountdown == 1)
            OnTableChanged();
        --m_TableCountdown;
    }
    if (m_Switching == 0) {
        // A value of -0.5 or less does not count down, so no automatic turn comes from it. The
        // timer also stands still while the dial is moving.
        if (m_Timer > -0.5f) {
            m_Timer -= dt;
            if (m_Timer <= 0.0f) {
                // Calls the dial directly rather than through SwitchCategory, so m_PlayerMove is
                // not set here. With fewer than two categories the timer merely starts again.
                if (m_Categories.getCount() >= 2 && m_CategorySwitch != nullptr)
                    m_CategorySwitch->Next();
                m_Timer = kAutoSwitchTime;
            }
        }
    } else if (m_Indicator != nullptr && m_CategorySwitch != nullptr) {
        m_Indicator->SetPosition(m_CategorySwitch->m_Position, m_CategorySwitch->m_TotalLength);
    }
}

void cLBScreen::OnPreRender() {
    for (int i = 0; i < m_Shown.getCount(); ++i) {
        sLBComponent& page = *m_Pages[m_Shown[i].m_Page];
        if (page.m_Category)
            page.m_Category->UpdateClipArea();
        ClipCaptions(page);
    }
}

void cLBScreen::ClipCaptions(sLBComponent& page) {
    // Without a clip node the captions stay unclipped. Moving pages need this again after each
    // change of place, so SetLBPosition calls it as well.
    if (!m_CategoryClip.IsValid())
        return;
    if (page.m_CategoryText.IsValid())
        page.m_CategoryText.SetWorldBorder(m_CategoryClip, 0);
    if (page.m_FilterText.IsValid())
        page.m_FilterText.SetWorldBorder(m_CategoryClip, 0);
}

void cLBScreen::Deactivate(int flags) {
    KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim),
                         KELWidgets::ClipIndex(KELWidgets::AnimOf(m_Anim), "out"));
    if (flags != KELGUI::Activation_Reorientation) {
        // OnTableChanged put on the skin of the table being browsed, so leaving restores that of
        // the active table. A reorientation comes straight back and keeps the browsed one.
        ActivateGUISkin(gActiveTableID);
        m_Timer = kAutoSwitchTime;
    }
    cDelayedActivationScreen::Deactivate(flags);
}

bool cLBScreen::OnDeactivate(float dt) {
    // Deactivation is held up until the "out" clip has played to its end.
    if (!KELWidgets::Finished(KELWidgets::AnimOf(m_Anim)))
        return false;
    return cDelayedActivationScreen::OnDeactivate(dt);
}

void cLBScreen::Deactivated() {
    RemoveKeyboardEventHandler(&m_LBKeyHandler);
    const bool shown = m_Screen != nullptr && m_Screen->IsVisible();
    for (int i = 0; i < m_Pages.getCount(); ++i) {
        // Looks at m_InUse before the next line clears it, so pages that are in use are not
        // touched here; they are released by the loop below.
        if (shown && !m_Pages[i]->m_InUse)
            ShowIf(m_Pages[i]->m_Page, true);
        m_Pages[i]->m_InUse = false;
    }
    // Releasing a page also stores its list position, which ActivateLB uses again after a
    // reorientation.
    while (m_Shown.getCount() > 0)
        DeactivateLBByIndex(m_Shown.getCount() - 1);
    cDelayedActivationScreen::Deactivated();
}

void cLBScreen::OnOrientationChanged(int orientation) {
    cDelayedActivationScreen::OnOrientationChanged(orientation);
    SetupLBs();
    for (int i = 0; i < m_Pages.getCount(); ++i)
        m_Pages[i]->m_Position.SetTarget(m_Screen->m_Movie,
                                         cGUIQOMovieNode::AsModelNode(m_Pages[i]->m_Page.m_Node));
    SetupLBAnim();
    for (int i = 0; i < m_Shown.getCount(); ++i) {
        sLBComponent& page = *m_Pages[m_Shown[i].m_Page];
        // Seeking to the position the page already has applies it to the new target and the newly
        // measured offsets.
        page.m_Position.Seek(page.m_Position.m_Position);
    }
}

// ---- filters ----------------------------------------------------------------------------------------

Qo::PureUcs2 cLBScreen::GetFilterName(int code) {
    // The order must match the key table in OnInitialize, as the filter code indexes both.
    static const char* const keys[4] = {"SCOREBOARD_OVERALL", "LBMYSELF", "LBFRIENDS", "MY_COUNTRY"};
    if (code < 0 || code > 3)
        return KELWidgets::EmptyText();
    return KELWidgets::Text(Qo::PureString(keys[code]));
}

bool cLBScreen::HasFilters() const {
    const cBasicLeaderboardData* active = GetCategory(m_ActiveCategory);
    // With no active category the filter controls stay available.
    return active == nullptr || active->HasFilters();
}

void cLBScreen::UpdateFilterText(bool fromChooser) {
    SetNodeText(m_FilterNode, HasFilters() ? GetFilterName(m_Filter) : KELWidgets::EmptyText());
    // A change that came from the chooser is not written back to it, since it already holds the
    // value.
    if (!fromChooser && m_FilterChooser != nullptr)
        m_FilterChooser->SetSelectedByData(m_Filter);
}

void cLBScreen::UpdateFilter() {
    UpdateFilterText(false);
    const bool on = HasFilters();
    if (m_FilterButton != nullptr) {
        if (on)
            m_FilterButton->Enable();
        else
            m_FilterButton->Disable();
    }
    if (m_FilterChooser != nullptr) {
        if (on)
            m_FilterChooser->Enable();
        else
            m_FilterChooser->Disable();
    }
}

void cLBScreen::OnFilterChanged(bool fromChooser) {
    // Passes the filter to every category, shown or not, so a page opened later needs no extra
    // step for it.
    for (int i = 0; i < m_Categories.getCount(); ++i)
        m_Categories[i]->SetFilter(m_Filter);
    UpdateFilterText(fromChooser);
    for (int i = 0; i < m_Shown.getCount(); ++i)
        SetNodeText(m_Pages[m_Shown[i].m_Page]->m_FilterText, GetFilterName(m_Filter));
    m_Timer = kIdleAfterInput;
    // The event is raised only for a filter that differs from the last one reported, and not
    // before a table is known. In that case m_LastFilter stays as it is, so the change can still
    // be reported later.
    if (m_Filter != m_LastFilter && m_TableID != -1) {
        m_LastFilter = m_Filter;
        cLeaderboardFilterChangedEvent(m_TableID, m_Filter, m_ActiveCategory).Trigger();
    }
}

int cLBScreen::OnFilterStep(int current, int step, cGUIChooserBase*) {
    const int n = m_FilterOptions.getCount();
    // Steps one option and wraps at both ends: with two options, 1 plus 1 gives 0 and 0 minus 1
    // gives 1.
    int next = current + step;
    if (next < 0)
        next = n - 1;
    else if (next >= n)
        next = 0;
    return next;
}

void cLBScreen::FilterStep() {
    const int n = m_FilterOptions.getCount();
    if (n == 0)
        return;
    int index = 0;
    for (int i = 0; i < n; ++i)
        if (m_FilterOptions[i] == m_Filter)
            index = i;
    // Goes backwards with wrap-around. With the codes 0 and 2, filter 2 sits at index 1 and
    // becomes 0, and the next step returns to 2. A filter not in the list counts as index 0 and so
    // moves to the last entry.
    index = index == 0 ? n - 1 : index - 1;
    m_Filter = m_FilterOptions[index];
    KELWidgets::PlaySound(KELGUI::SFX_SettingsOnOff);
    OnFilterChanged(false);
}

// ---- tables -----------------------------------------------------------------------------------------

void cLBScreen::OnTableChanged() {
    int visible = 0;
    // The categories learn of the table first, because their visibility may depend on it.
    for (int i = 0; i < m_Categories.getCount(); ++i)
        m_Categories[i]->OnTableChanged(m_TableID, m_TableIndex);
    // Counts the unbroken run of visible categories from the start, as the dial can only be cut at
    // its end. Visible, visible, hidden, visible gives 2, so the fourth is out of reach as well.
    while (visible < m_Categories.getCount() && m_Categories[visible]->IsVisible())
        ++visible;
    if (m_CategorySwitch != nullptr)
        m_CategorySwitch->SetOptionNum(visible);
    m_Timer = kIdleAfterInput;
    ActivateGUISkinByIndex(m_TableIndex);
    if (m_TableID != m_LastTable) {
        m_LastTable = m_TableID;
        cLeaderboardFilterChangedEvent(m_TableID, m_Filter, m_ActiveCategory).Trigger();
    }
}

void cLBScreen::AddExtraLBs(void* owner, Qo::DynamicArray<cTableSwitchComponent::sOption>& options) {
    const cLBScreen* screen = static_cast<const cLBScreen*>(owner);
    if (screen == nullptr)
        return;
    for (int i = 0; i < screen->m_ExtraEntries.getCount(); ++i) {
        cGUIQOTexture* texture = screen->m_ExtraEntries[i]->GetTexture();
        // Entries whose texture is not available are left out, so the switch is given no extra
        // option without an icon.
        if (texture == nullptr)
            continue;
        cTableSwitchComponent::sOption& option = options.add();
        // The entry's id stands in for a table id, so choosing it reaches OnComponentEvent like a
        // table.
        option.m_TableID = screen->m_ExtraEntries[i]->m_ID;
        option.m_Icon = static_cast<Qo::PlaneTexture*>(texture->GetTexture());
    }
}

// ---- the carousel's moves ---------------------------------------------------------------------------

void cLBScreen::SwitchCategory(bool next) {
    // A request during a move is ignored, so moves do not pile up.
    if (m_Switching != 0 || m_Categories.getCount() < 2 || m_CategorySwitch == nullptr)
        return;
    // Marks the screen as switching before the dial starts, which stops the timer and blocks
    // another request at once.
    OnScrollStarted();
    // Marks the move as the player's, which lets OnScrollFinished raise the category event.
    m_CategorySwitch->m_PlayerMove = true;
    if (next)
        m_CategorySwitch->Next();
    else
        m_CategorySwitch->Prev();
}

void cLBScreen::SwitchCategoryLeft() {
    SwitchCategory(false);
}

void cLBScreen::SwitchCategoryRight() {
    SwitchCategory(true);
}

// A list without a cursor steps its visible range without telling its group: the screen's own
// scroll keys and arrows count as the player's action here.
void cLBScreen::ScrollLeaderboardUp() {
    m_Timer = kIdleAfterInput;
    for (int i = 0; i < m_Shown.getCount(); ++i)
        m_Pages[m_Shown[i].m_Page]->m_List->ScrollBar_OnPrev();
}

void cLBScreen::ScrollLeaderboardDown() {
    m_Timer = kIdleAfterInput;
    for (int i = 0; i < m_Shown.getCount(); ++i)
        m_Pages[m_Shown[i].m_Page]->m_List->ScrollBar_OnNext();
}

void cLBScreen::OnScrollStarted() {
    m_Switching = 1;
    // The bar lets go of its list for the length of the move, and OnScrollFinished connects it to
    // the page that remains.
    if (m_ScrollBar != nullptr)
        m_ScrollBar->SetTarget(nullptr);
    m_Timer = kIdleAfterInput;
    if (m_Shown.getCount() == 1)
        m_Pages[m_Shown[0].m_Page]->m_List->OnFocusLost();
}

void cLBScreen::OnScrollFinished(bool madeByPlayer) {
    m_Switching = 0;
    // Runs from the end because DeactivateLBByIndex removes entries; counting upwards would skip
    // the one that moves into the gap.
    for (int i = m_Shown.getCount() - 1; i >= 0; --i)
        if (m_Shown[i].m_Category != m_ActiveCategory)
            DeactivateLBByIndex(i);
    // Puts the remaining page exactly in the middle, whatever rounding the scroll ended with.
    SetLBPosition(m_ActiveCategory, 0.5f);
    if (m_Shown.getCount() > 0) {
        // The loop above left no category but the active one, so the first entry is its page.
        cGUIListBox* list = m_Pages[m_Shown[0].m_Page]->m_List;
        if (m_ScrollBar != nullptr)
            m_ScrollBar->SetTarget(&list->m_ScrollTarget);
        list->OnFocused();
    }
    bool offered = false;
    for (int i = 0; i < m_FilterOptions.getCount(); ++i)
        offered = offered || m_FilterOptions[i] == m_Filter;
    // A filter that is not on offer is replaced by the last one that is: with codes 0 and 2, a
    // filter of 3 becomes 2.
    if (!offered && m_FilterOptions.getCount() > 0)
        m_Filter = m_FilterOptions[m_FilterOptions.getCount() - 1];
    UpdateFilter();
    if (m_Indicator != nullptr && m_CategorySwitch != nullptr)
        m_Indicator->SetPosition(m_CategorySwitch->m_Position, m_CategorySwitch->m_TotalLength);
    // Automatic turns and size changes raise no event, and neither does a player's move that ends
    // on the category reported last.
    if (madeByPlayer && m_ActiveCategory != m_LastCategory) {
        m_LastCategory = m_ActiveCategory;
        cLeaderboardFilterChangedEvent(m_TableID, m_Filter, m_ActiveCategory).Trigger();
    }
}

void cLBScreen::SetIndicatorSize(int n) {
    if (m_Indicator == nullptr)
        return;
    m_Indicator->SetSize(n);
    if (m_CategorySwitch != nullptr)
        m_Indicator->SetPosition(m_CategorySwitch->m_Position, m_CategorySwitch->m_TotalLength);
}

// ---- pages ------------------------------------------------------------------------------------------

int cLBScreen::FindShown(int category) const {
    // Returns an index into m_Shown, not a page or category number, or -1. A category appears
    // there at most once, because ActivateLB refuses a second time.
    for (int i = 0; i < m_Shown.getCount(); ++i)
        if (m_Shown[i].m_Category == category)
            return i;
    return -1;
}

void cLBScreen::ActivateLB(int category) {
    // The dial may ask for the same category repeatedly, so a request for one already on view does
    // nothing.
    if (FindShown(category) >= 0 || m_Shown.getCount() >= MaxShown)
        return;
    int free = -1;
    for (int i = 0; i < m_Pages.getCount() && free < 0; ++i)
        if (!m_Pages[i]->m_InUse)
            free = i;
    if (free < 0) {
        // The request can come back again and again during a scroll, so the warning is written
        // once for the screen's lifetime.
        if (!m_NoPageLogged) {
            m_NoPageLogged = true;
            KELGUILogWarning("leaderboards: no free page for category %n", category);
        }
        return;
    }
    sLBComponent& page = *m_Pages[free];
    sActiveLB& shown = m_Shown.add();
    shown.m_Category = category;
    shown.m_Page = free;
    page.m_InUse = true;
    ShowIf(page.m_Page, true);
    cBasicLeaderboardData* data = GetCategory(category);
    SetNodeText(page.m_CategoryText, data != nullptr ? data->GetName() : KELWidgets::EmptyText());
    SetNodeText(page.m_FilterText, GetFilterName(m_Filter));
    // A number without a category still occupies its page, which then shows an empty category
    // caption and no list data.
    if (data == nullptr)
        return;
    page.m_Category = m_Categories[category];
    data->SetFBOverlay(page.m_Overlay, page.m_Connect);
    // List and category are linked both ways before the category is enabled and the list
    // activated, so both find their partner in place.
    data->m_ListBox = page.m_List;
    page.m_List->SetLBData(page.m_Category);
    data->Enable();
    page.m_List->Activate();
    // The page stays without focus while it slides in; OnScrollFinished gives the focus to the one
    // that remains.
    page.m_List->OnFocusLost();
    const int rows = page.m_List->m_Desc.m_Rows;
    int top = category < MaxCategories ? m_SavedTop[category] : 0;
    int row = category < MaxCategories ? m_SavedRow[category] : 0;
    // The data may have shrunk since the position was saved. With 10 rows and 25 entries a saved
    // top of 20 becomes 15; with 4 entries the limit is -6 and the next test raises it to 0.
    if (top > data->GetDataSize() - rows)
        top = data->GetDataSize() - rows;
    if (top < 0)
        top = 0;
    // The selected row is limited separately: with 10 visible rows a saved row of 9 becomes 8.
    if (row > rows - 2)
        row = rows - 2;
    page.m_List->SetSelection(top, row);
}

void cLBScreen::DeactivateLB(int category) {
    const int i = FindShown(category);
    if (i >= 0)
        DeactivateLBByIndex(i);
}

void cLBScreen::DeactivateLBByIndex(int i) {
    if (i < 0 || i >= m_Shown.getCount())
        return;
    const sActiveLB shown = m_Shown[i];
    sLBComponent& page = *m_Pages[shown.m_Page];
    // Saved before the list is deactivated and loses its data source, while top and selection
    // still belong to this category.
    if (shown.m_Category >= 0 && shown.m_Category < MaxCategories) {
        m_SavedTop[shown.m_Category] = page.m_List->m_Top;
        m_SavedRow[shown.m_Category] = page.m_List->m_Selected;
    }
    page.m_List->Deactivated();
    page.m_List->SetLBData(Qo::SharedPointer<cGUIListBox::cHandlerInterface>());
    if (page.m_Category) {
        // The category's link to the list is cut because the page, now free, may go to another
        // category.
        page.m_Category->m_ListBox = nullptr;
        page.m_Category->Disable();
    }
    page.m_Category = Qo::SharedPointer<cBasicLeaderboardData>();
    page.m_InUse = false;
    if (page.m_Connect != nullptr)
        page.m_Connect->Deactivate();
    ShowIf(page.m_Page, false);
    // Later entries move down by one, so indexes into m_Shown held by a caller are no longer
    // valid.
    m_Shown.removeAt(i);
}

void cLBScreen::SetLBPosition(int category, float position) {
    const int i = FindShown(category);
    if (i < 0)
        return;
    sLBComponent& page = *m_Pages[m_Shown[i].m_Page];
    page.m_Position.Seek(position);
    // The page's world matrix is marked stale after the move, before the captions are clipped, so
    // that the clipping works from the new place.
    page.m_Page.InvalidateWorldMatrix();
    ClipCaptions(page);
}

void cLBScreen::SetActiveLB(int category) {
    // Called on every dial update for the option in the middle, so the caption is rewritten only
    // when the category changes.
    if (category == m_ActiveCategory)
        return;
    m_ActiveCategory = category;
    if (m_CategoryText != nullptr) {
        const cBasicLeaderboardData* data = GetCategory(category);
        m_CategoryText->SetText(data != nullptr ? data->GetName() : KELWidgets::EmptyText());
    }
}

// ---- input ------------------------------------------------------------------------------------------

void cLBScreen::OnComponentEvent(int kind, int id) {
    if (kind == KELGUI::ComponentEvent_Pressed) {
        switch (id) {
        case Id_FilterBtn:
            FilterStep();
            return;
        case Id_Dashboard:
            GetCollectionScreenServices().OpenDashboard();
            cOpenDashboardMenuEvent().Trigger();
            return;
        case Id_ArrowLeft:
            SwitchCategoryLeft();
            return;
        case Id_ArrowRight:
            SwitchCategoryRight();
            return;
        case Id_ArrowUp:
            ScrollLeaderboardUp();
            return;
        case Id_ArrowDown:
            ScrollLeaderboardDown();
            return;
        default:
            return;
        }
    }
    // Scrolling reported by a list counts as activity and puts off the next automatic turn.
    if (kind == cGUIListBox::Event_Changed) {
        m_Timer = kIdleAfterInput;
        return;
    }
    if (kind != KELGUI::ComponentEvent_ValueChanged)
        return;
    if (id == Id_FilterChooser && m_FilterChooser != nullptr) {
        m_Filter = m_FilterChooser->GetSelectedData();
        OnFilterChanged(true);
    } else if (id == Id_TableSwitch && m_TableSwitch != nullptr) {
        const int table = m_TableSwitch->GetSelectedTable();
        // A value of -1 means that no table is selected. The same table again is ignored, so it
        // does not restart the delay.
        if (table != -1 && table != m_TableID) {
            m_TableID = table;
            m_TableIndex = gTableInfoHolder.FindTableInfoByContextID(table);
            // The id and index change now, but categories, dial and skin follow when OnUpdate has
            // counted this down.
            m_TableCountdown = TableChangeDelay;
        }
    }
}

bool cLBScreen::OnButtonEvent(GUI::sButtonEventData& event) {
    if ((event.flags & 2) != 0)
        return false;
    switch (event.button) {
    case 3:
        // The button is consumed even when there is no filter to step, so it does not reach
        // another handler.
        if (HasFilters() && m_FilterOptions.getCount() >= 2)
            FilterStep();
        return true;
    case 28:
        SwitchCategoryLeft();
        return true;
    case 29:
        SwitchCategoryRight();
        return true;
    case 30:
    case 31:
        // The list gets the button only when a single page is at rest. If the list refuses it, the
        // event stays unhandled and the timer runs on.
        if (m_Switching == 0 && m_Shown.getCount() == 1 &&
            m_Pages[m_Shown[0].m_Page]->m_List->OnButtonEvent(event)) {
            m_Timer = kIdleAfterInput;
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool cLBScreen::OnKeyEvent(GUI::sButtonEventData& event) {
    cTabletScreenLayerHandler* handler = GetLayerHandler();
    const GUI::cGUIFocusableKeyboardEventHandler* focused =
        handler != nullptr ? handler->m_Dispatcher.m_Focused : nullptr;
    // Keys are handled according to who holds the keyboard focus: the navigation bar's handler
    // passes them on as buttons, the leaderboard's handler maps them below, and with any other
    // focus they are refused.
    if (focused == &m_KeyHandler)
        return PassKeyAsButton(event, false);
    if (focused != &m_LBKeyHandler)
        return false;
    static const int codes[4] = {31, 29, 28, 30};
    // Keys 4 to 7 become 31, 29, 28 and 30, so 4 and 7 scroll the list while 5 and 6 turn the dial
    // right and left. Working on a copy leaves the caller's event unchanged for other handlers.
    if (event.button >= 4 && event.button <= 7) {
        GUI::sButtonEventData mapped = event;
        mapped.button = codes[event.button - 4];
        return OnButtonEvent(mapped);
    }
    cKELScreenLayer* layer = GetLayer();
    return layer != nullptr && layer->OnButtonEvent(event);
}

void cLBScreen::OnGainKeyboardFocus() {
    // Focus changes that arrive before the screen starts activating are ignored, since no page is
    // up yet.
    if (m_Screen == nullptr || m_Screen->GetState() < GUI::cGUIScreen::State_Activating)
        return;
    cTabletScreenLayerHandler* handler = GetLayerHandler();
    const GUI::cGUIFocusableKeyboardEventHandler* focused =
        handler != nullptr ? handler->m_Dispatcher.m_Focused : nullptr;
    // The on-screen focus follows the dispatcher: the leaderboard's handler highlights the dial,
    // the other one the home or back node, and with neither focused the highlight is cleared.
    if (focused == &m_LBKeyHandler) {
        if (m_NavigationLayout != nullptr && m_CategorySwitch != nullptr)
            m_NavigationLayout->SetFocused(&m_CategorySwitch->m_NavNode);
        // During a move the list is left alone here, because OnScrollFinished focuses it when the
        // dial stops.
        if (m_Switching == 0 && m_Shown.getCount() == 1)
            m_Pages[m_Shown[0].m_Page]->m_List->OnFocused();
    } else if (focused == &m_KeyHandler) {
        if (m_NavigationLayout != nullptr)
            m_NavigationLayout->SetFocused(m_UseHomeButton ? &m_HomeNode : &m_BackNode);
        if (m_Shown.getCount() == 1)
            m_Pages[m_Shown[0].m_Page]->m_List->OnFocusLost();
    } else if (m_NavigationLayout != nullptr) {
        m_NavigationLayout->SetFocused(nullptr);
    }
}
