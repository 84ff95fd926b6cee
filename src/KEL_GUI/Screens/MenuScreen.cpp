/*
 * Builds a menu page from the numbered button, chooser and slider nodes found in its movie, and
 * lets a menu set fill them. A component's id is its position in m_MenuComponents, and events go
 * to the menu set under that id. Changing to another menu is put off: ActivateMenu notes the
 * target, and OnUpdate makes the switch when the old components have come to rest. Most actions a
 * menu can call go on to a replaceable services object. A game starts in two steps, with the
 * tutorial offer between them and m_GameStart guarding against a second start.
 */
#include "KEL_GUI/Screens/MenuScreen.h"

#include "App/OSFeatures.h"
#include "App/PlatformUtilities.h"
#include "App/PlatformViews.h"
#include "App/ShellSeams.h"
#include "App/SmallProcesses.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovie.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/Components/GUISlider.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/MenuSets/GUIMenuOptions.h"
#include "KEL_GUI/MsgBox/GUIDefaultMsgBox.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/BookScreen.h"
#include "Process/PlatformLib/Process.h"
#include "Qo/Texture.h"

QO_RTI_DEFINE(cBookScreenOpenParams, "cBookScreenOpenParams");
QO_RTI_DEFINE(cMenuScreenInterface, "cMenuScreenInterface");
QO_RTI_DEFINE(cMenuScreen, "cMenuScreen");

namespace {

// Stands in whenever no services were set, so GetMenuScreenServices can return a reference without
// a null case.
cMenuScreenServices gDefaultMenuScreenServices;
cMenuScreenServices* gMenuScreenServices = nullptr;

// Node names of the generic components: the prefix, then "0" and the number.
bool NodeExists(const Qo::SharedPointer<cGUIQOMovie>& movie, const char* prefix, int n,
                Qo::EmbeddedString<64>& name) {
    // The name stays in the caller's buffer, because the component is then made with it. Number 1
    // with the prefix "Root.Buttons.Menu" gives "Root.Buttons.Menu01".
    name.format("%n0%n", Qo::PureString(prefix), Qo::fs32(n));
    cGUIQOMovieNodeOwner probe;
    probe.Set(movie, name);
    return probe.IsValid();
}

// Empty while the GUI has no host.
Qo::PureString GraphicsPath() {
    return GUI::gGUI.m_Host != nullptr ? GUI::gGUI.m_Host->GetGFxPath() : Qo::PureString();
}

} // namespace

// ---- services ----

cMenuScreenServices& GetMenuScreenServices() {
    return gMenuScreenServices != nullptr ? *gMenuScreenServices : gDefaultMenuScreenServices;
}

// The pointer is stored and not owned, so the object must live until another is set. Null brings
// the default services back.
void SetMenuScreenServices(cMenuScreenServices* services) {
    gMenuScreenServices = services;
}

// The false ends up as the answer of CheckOnline, so with the default services that check fails.
bool cMenuScreenServices::ForceSignInIfNeeded() {
    KELGUILogWarning("menu screen: no sign-in service; the player stays offline");
    return false;
}

// The delegate is what leads back to the screen's StartGame() when the offer ends.
PlatformLib::RCOReference<PlatformLib::Process>
cMenuScreenServices::StartTutorialProcess(const Qo::Delegate<void()>& startGame) {
    // registers itself with the process manager, which keeps it running
    return PlatformLib::RCOReference<PlatformLib::Process>(new cTutorialProcess(startGame));
}

void cMenuScreenServices::ActivateTutorialLayer() {
    KELGUILogWarning("menu screen: no tutorial layer");
}

void cMenuScreenServices::StartBuyTable(int tableId, bool, bool, bool) {
    KELGUILogWarning("menu screen: no store; buying table %n dropped", Qo::fs32(tableId));
}

void cMenuScreenServices::StartDeleteTable(int tableId) {
    KELGUILogWarning("menu screen: no store; deleting table %n dropped", Qo::fs32(tableId));
}

void cMenuScreenServices::FeedbackMail() {
    KELGUILogWarning("menu screen: no mail; feedback dropped");
}

void cMenuScreenServices::WatchTrailer() {
    watchTrailer(-1);
}

void cMenuScreenServices::ShowTableFeatures(int tableId) {
    const Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(tableId);
    const Qo::PureString features = table ? table->GetFeatures() : Qo::PureString();
    // A table without a features text, or one that is not found, opens no box, but the view is
    // still reported to the telemetry below.
    if (features.getLength() > 0) {
        PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
            new cGUIMsgBoxProcess(features, 1, 0, 0, new cGUIMsgBoxListInstance()));
        box->AddFunction(Qo::PureString("CONTINUE"), 0, cGUIMsgBoxProcess::Callback());
    }
    Seams::current.telemetry->viewTableFeatures(tableId);
}

void cMenuScreenServices::OpenEulaView() {
    // registers itself with the process manager, which keeps it running
    PlatformLib::PPtr<ciOSViewEULAProcess> process(new ciOSViewEULAProcess());
    (void)process;
}

// ---- interface ----

cObjectPtr cMenuScreenInterface::ScreenCast(cObjectPtr p) {
    // The pointer is cast without a check, so p must hold a cMenuScreenInterface. Until
    // OnInitialize has set m_Screen the result is an empty pointer.
    auto* self = static_cast<cMenuScreenInterface*>(p.object);
    if (self == nullptr || self->m_Screen == nullptr)
        return cObjectPtr();
    return cObjectPtr(self->m_Screen, &cMenuScreen::s_ClassRTI);
}

// ---- screen ----

cMenuScreen::cMenuScreen() {}

cMenuScreen::~cMenuScreen() {
    // The offer would call StartGame on this screen once the player has answered it.
    PlatformLib::CancelProcess(m_TutorialProcess);
    // A set that is not owned is just let go. The set goes before the custom interface, since
    // OnInitialize may have given it that interface to call.
    if (m_MenuSetOwned)
        delete m_MenuSet;
    m_MenuSet = nullptr;
    m_CustomInterface.Delete();
}

void cMenuScreen::OnInitialize(Qo::LoadRepository& repository) {
    cDelayedActivationScreen::OnInitialize(repository);
    // The list is built anew from the nodes, so ids start at 0 again.
    m_MenuComponents.removeAll();
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    const Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    Qo::EmbeddedString<64> name;
    // ids above the highest a menu set can record are never made
    for (int n = 1;
         m_MenuComponents.count <= kMenuSetMaxComponentId && NodeExists(movie, "Root.Buttons.Menu", n, name);
         ++n) {
        // The number starts at 1 and the id at 0, so the id equals the position in the list. Each
        // delay is one step longer than the one before, beginning with 0.
        auto* button = new cMenuButtonComponent(m_ComponentGroup, movie, name, n - 1,
                                                float(n - 1) * kComponentDelayStep, false);
        m_MenuComponents.add(button);
    }
    // Choosers carry on with the ids after the buttons: with three buttons the first chooser gets
    // id 3. Their delays begin at 0 again. The loop ends at the first missing number, so a gap in
    // the node names hides what comes after it.
    for (int n = 1; m_MenuComponents.count <= kMenuSetMaxComponentId &&
                    NodeExists(movie, "Root.Buttons.Chooser", n, name);
         ++n) {
        cGUIChooserBase::sDescriptor descriptor;
        descriptor.m_NextButton = GUI::Button_Right;
        descriptor.m_PrevButton = GUI::Button_Left;
        descriptor.m_ConfirmDoesNotStep = false;
        auto* chooser = new cGUIChooser(m_ComponentGroup, movie, name, descriptor, m_MenuComponents.count,
                                        float(n - 1) * kComponentDelayStep);
        // Without this flag the component does not come up by itself with the group; it is left to
        // the menu set, which gets the list in ActivateMenu.
        chooser->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
        m_MenuComponents.add(chooser);
    }
    for (int n = 1; m_MenuComponents.count <= kMenuSetMaxComponentId &&
                    NodeExists(movie, "Root.Buttons.Slider", n, name);
         ++n) {
        auto* slider = new cGUISlider(m_ComponentGroup, movie, name, cGUISlider::sDescriptor(),
                                      m_MenuComponents.count, float(n - 1) * kComponentDelayStep);
        slider->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
        m_MenuComponents.add(slider);
    }
    if (m_TouchHandler != nullptr) {
        // The old handlers are dropped first, so that initializing again does not leave handlers
        // of earlier components behind.
        m_TouchHandler->m_Handlers.removeAll();
        for (GUI::cGUIComponent* component : m_MenuComponents) {
            if (auto* nav = dynamic_cast<cBasicNavComponent*>(component))
                nav->AddTo(m_TouchHandler);
            else if (auto* slider = dynamic_cast<cGUISlider*>(component))
                slider->AddTo(m_TouchHandler);
        }
    }
    // Made once by its class name; a later initialization keeps the existing object.
    if (m_CustomInterfaceName.getLength() > 0 && m_CustomInterface.IsNull()) {
        cClassRTIBase* record = cClassRTIRegistry::GetInstance()->GetClass(m_CustomInterfaceName);
        // An abstract class cannot be created, so it is reported like an unknown one.
        if (record == nullptr || record->IsAbstract()) {
            KELGUILogWarning("menu screen: no class \"%n\" for the custom interface", m_CustomInterfaceName);
        } else {
            m_CustomInterface = record->CreateObject();
            // The way back to the screen is set just for classes derived from
            // cMenuScreenInterface, the type that has m_Screen.
            if (m_CustomInterface.IsInstanceOf(&cMenuScreenInterface::s_ClassRTI))
                static_cast<cMenuScreenInterface*>(m_CustomInterface.object)->m_Screen = this;
        }
    }
    if (m_MenuSet != nullptr) {
        // The built-in interface answers the menu set unless a fitting custom one exists.
        cGUIMenuInterface* menuInterface = &m_MenuInterface;
        if (m_CustomInterface.IsInstanceOf(&cGUIMenuInterface::s_ClassRTI))
            menuInterface = static_cast<cMenuScreenInterface*>(m_CustomInterface.object);
        m_MenuSet->SetInterface(menuInterface);
    }
}

void cMenuScreen::SetupNodes() {
    if (m_Screen != nullptr)
        m_Anim.Set(m_Screen->m_Movie, Qo::PureString("Root.Anim"));
}

void cMenuScreen::StartActivation() {
    ActivateButtonLayer();
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim)) {
        // The page appears in its final pose at once; the animation is not played.
        KELWidgets::PoseAtEnd(anim, KELWidgets::ClipIndex(anim, "in"));
        // The world matrices are brought in line with the new pose before the menu is activated.
        if (m_Screen != nullptr && m_Screen->m_Movie)
            if (m_Screen->m_Movie->m_Root != nullptr)
                m_Screen->m_Movie->m_Root->ValidateWorldMatrix();
    }
    // a re-activation that keeps the screen's state shows the menu it was on (or going to)
    int first = 0;
    if (m_ActivationFlags == 255 && m_MenuSet != nullptr) {
        // A switch that was still waiting wins: on the way from menu 1 to menu 2, menu 2 is shown.
        // A set without a current menu gives a negative index, which becomes 0.
        first = m_MenuSwitchPending ? m_PendingMenu : m_MenuSet->GetCurrentMenu();
        if (first < 0)
            first = 0;
    }
    // While this is set, SetDefaultFocused notes the default node but does not force the focus
    // onto it.
    m_InActivation = true;
    if (m_MenuSet != nullptr)
        m_MenuSet->ActivateMenu(first, GetOrientation(), m_MenuComponents);
    m_InActivation = false;
    // The menu a waiting switch was heading for has been shown by now, so OnUpdate must not switch
    // again.
    m_PendingMenu = -1;
    m_MenuSwitchPending = false;
    if (m_NavigationLayout != nullptr)
        m_NavigationLayout->SetFocused(nullptr);
}

void cMenuScreen::Deactivated() {
    // The page is gone once the game it handed over is on its way: shown again (the loading
    // screen gave up on the table), Play works again. An offer still running keeps the start busy:
    // the tutorial takes the page away and brings it back before the offer ends.
    if (m_GameStart == GameStart_HandedOver)
        m_GameStart = GameStart_Idle;
    cDelayedActivationScreen::Deactivated();
}

// Starts the switch by sending the present components out. A second call before the switch just
// replaces the target: ActivateMenu(1) followed by ActivateMenu(2) shows menu 2, and the group is
// deactivated once.
void cMenuScreen::ActivateMenu(int index) {
    m_PendingMenu = index;
    if (!m_MenuSwitchPending) {
        if (m_ComponentGroup != nullptr)
            m_ComponentGroup->Deactivate();
        m_MenuSwitchPending = true;
    }
}

void cMenuScreen::OnUpdate(float dt) {
    cDelayedActivationScreen::OnUpdate(dt);
    // The switch waits until the group has stopped processing, so the old components can finish
    // leaving.
    if (!m_MenuSwitchPending || m_ComponentGroup == nullptr || m_ComponentGroup->IsProcessing())
        return;
    // The order matters: the group is closed and opened again before the menu set fills it with
    // the new menu.
    m_ComponentGroup->Deactivated();
    m_ComponentGroup->Activate();
    if (m_MenuSet != nullptr)
        m_MenuSet->ActivateMenu(m_PendingMenu, GetOrientation(), m_MenuComponents);
    m_MenuSwitchPending = false;
}

void cMenuScreen::OnComponentEvent(int kind, int id) {
    cDelayedActivationScreen::OnComponentEvent(kind, id);
    if (m_MenuSet != nullptr)
        m_MenuSet->OnEvent(id, kind);
}

// A null component leaves the present default in place.
void cMenuScreen::SetDefaultFocused(GUI::cGUIComponent* component) {
    if (m_NavigationLayout == nullptr || component == nullptr)
        return;
    GUI::cGUINavigationNode* node = component->GetInterface<GUI::cGUINavigationNode>();
    m_NavigationLayout->m_DefaultNode = node;
    // Forcing clears the focus before it is set, even if the node had it already. Otherwise the
    // layout just checks the object that is focused now.
    if (m_ForceDefaultFocused && !m_InActivation) {
        m_NavigationLayout->SetFocused(nullptr);
        m_NavigationLayout->SetFocused(node);
    } else {
        m_NavigationLayout->CheckFocusedObject(false);
    }
}

bool cMenuScreen::CheckOnline(cGUIMenuOption*) {
    return GetMenuScreenServices().ForceSignInIfNeeded();
}

bool cMenuScreen::CheckTable() {
    Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
    // For a base table with an active skin, the skin's required version is the one that counts.
    if (table && table->IsBaseTable()) {
        Qo::SharedPointer<cTableInfoBase> skin = table->GetActiveSkin();
        if (skin)
            table = skin;
    }
    // Without table information the check fails.
    if (!table)
        return false;
    return CheckTableVersion(table->GetRequiredAppVersion());
}

// Does nothing while the screen has no layer.
void cMenuScreen::NavToScreen(const Qo::PureString& name, int flags) {
    if (cKELScreenLayer* layer = GetLayer())
        layer->NavForward(name, flags, 0);
}

void cMenuScreen::StartPurchase(int flag) {
    GetMenuScreenServices().StartBuyTable(gActiveTableID, flag != 0, false, true);
}

void cMenuScreen::UpdateTable(int) {
    // The same service call as in StartPurchase, with the third argument set and no flag of its
    // own.
    GetMenuScreenServices().StartBuyTable(gActiveTableID, false, true, true);
}

// Opens the tutorial offer and returns; the game is started later by StartGame(). While an offer
// runs, or after the game was handed over, further calls are ignored, so pressing Play twice
// starts one game.
void cMenuScreen::StartGame(int players) {
    if (m_GameStart != GameStart_Idle)
        return;
    m_GameStart = GameStart_Offer;
    // Kept for StartGame(), which takes no arguments.
    m_LocalPlayers = players;
    // The cast picks the StartGame without arguments out of the two overloads. The delegate points
    // to this screen, which is why the destructor cancels the process.
    m_TutorialProcess = GetMenuScreenServices().StartTutorialProcess(
        Qo::Delegate<void()>::create<cMenuScreen,
                                     static_cast<void (cMenuScreen::*)()>(&cMenuScreen::StartGame)>(*this));
}

void cMenuScreen::StartGame() {
    // Called by the offer as it ends: it is not cancelled, only let go.
    m_TutorialProcess = nullptr;
    // If the change is refused the state goes back to idle, and Play can be tried again. After a
    // hand-over it stays busy until Deactivated.
    m_GameStart = ChangeToGame(gActiveTableID, m_LocalPlayers, 4, 0) ? GameStart_HandedOver : GameStart_Idle;
}

void cMenuScreen::NavToBookScreen(cObjectPtr params) {
    // The object comes in untyped, so its class is checked before the cast below.
    if (!params.IsInstanceOf(&cBookScreenOpenParams::s_ClassRTI)) {
        KELGUILogWarning("menu screen: NavToBookScreen needs a cBookScreenOpenParams object");
        return;
    }
    const auto* book = static_cast<const cBookScreenOpenParams*>(params.object);
    if (!book->m_TableGuide) {
        // the help book is entered whatever it holds
        FillBook(Qo::PureString("BookScreen"), GraphicsPath(), book->m_Prefix, book->m_Title, book->m_HAlign,
                 book->m_VAlign);
        NavToScreen(Qo::PureString("BookScreen"), 0);
        return;
    }
    // The guide goes by the table to be played, GetPlayTableID, and not by gActiveTableID.
    Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(GetPlayTableID());
    Qo::EmbeddedString<64> prefix;
    // The prefix is a pattern that takes the table's short name: "%n_guide" with "abc" becomes
    // "abc_guide", and the loop below turns that into "ABC_GUIDE". An unknown table puts in
    // nothing.
    prefix.format(book->m_Prefix, table ? table->GetShortName() : Qo::PureString());
    for (int i = 0; i < prefix.getLength(); ++i) {
        char& c = prefix.getBuffer()[i];
        // Changes just the letters a to z; digits, underscores and other characters stay.
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    // Unlike the help book, the guide is opened only if it has at least one page.
    if (FillBook(Qo::PureString("TableGuide"), Qo::PureString(), prefix, book->m_Title, book->m_HAlign,
                 book->m_VAlign))
        NavToScreen(Qo::PureString("TableGuide"), 0);
}

// Hands the text source to a book screen of this layer without opening it. The result tells
// whether the book now has pages; it is false as well when the layer, the screen or a fitting
// handler is missing.
bool cMenuScreen::FillBook(const Qo::PureString& screen, const Qo::PureString& path,
                           const Qo::PureString& prefix, const Qo::PureString& title, int hAlign,
                           int vAlign) {
    cKELScreenLayer* layer = GetLayer();
    GUI::cGUIScreen* target = layer ? layer->GetScreenByName(screen) : nullptr;
    GUI::cGUIScreenHandler* handler = target ? target->GetHandler() : nullptr;
    // The handler's class has to be proved before the cast, because the name alone does not say
    // what kind of screen it is.
    if (handler == nullptr || !handler->GetClass()->IsInstanceOf(&cBookScreen::s_ClassRTI)) {
        KELGUILogWarning("menu screen: no book screen \"%n\"", screen);
        return false;
    }
    auto* book = static_cast<cBookScreen*>(handler);
    book->SetInfo(path, prefix, StringTable::sInstance, title, hAlign, vAlign);
    return book->GetBookPageCount() > 0;
}

// The result of FillBook is not used, so the screen is entered even if the book has no pages.
void cMenuScreen::NavToHTPScreen() {
    FillBook(Qo::PureString("BookScreen"), GraphicsPath(), Qo::PureString("HTP_GENERAL"),
             Qo::PureString("HOWTOPLAY"), 2, 2);
    NavToScreen(Qo::PureString("BookScreen"), 0);
}

void cMenuScreen::NavToTutorialScreen() {
    // Both buttons are hidden before the tutorial layer is activated.
    HideHomeButton();
    HideBackButton();
    GetMenuScreenServices().ActivateTutorialLayer();
}

bool cMenuScreen::IsTutorialEnabled() {
    // Both conditions must hold: the service allows the tutorial and the device is not a TV.
    return GetMenuScreenServices().IsTutorialEnabledOnline() && !GetMenuScreenServices().IsTVDevice();
}

bool cMenuScreen::IsLegalScreenEnabled() {
    return !GetMenuScreenServices().IsTVDevice();
}

void cMenuScreen::FeedbackMail() {
    GetMenuScreenServices().FeedbackMail();
}

void cMenuScreen::TableFeatures(int) {
    // The argument is not used; the active table is the one shown.
    GetMenuScreenServices().ShowTableFeatures(gActiveTableID);
}

void cMenuScreen::WatchTrailer(int) {
    GetMenuScreenServices().WatchTrailer();
}

void cMenuScreen::DeleteTable() {
    GetMenuScreenServices().StartDeleteTable(gActiveTableID);
}

void cMenuScreen::OpenEula() {
    // With a connection the text is opened at its address, without one in the app's own view.
    if (GetMenuScreenServices().IsInternet())
        GetOSFeatures().OpenAddress(GetMenuScreenServices().GetLegalAddress(cMenuScreenServices::Legal_Eula));
    else
        GetMenuScreenServices().OpenEulaView();
}

void cMenuScreen::OpenPrivacyPolicy() {
    // Goes to the address without asking for a connection first, unlike OpenEula.
    GetOSFeatures().OpenAddress(
        GetMenuScreenServices().GetLegalAddress(cMenuScreenServices::Legal_PrivacyPolicy));
}

void cMenuScreen::OpenCodeOfConduct() {
    GetOSFeatures().OpenAddress(
        GetMenuScreenServices().GetLegalAddress(cMenuScreenServices::Legal_CodeOfConduct));
}
