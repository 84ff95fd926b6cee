/*
 * Holds a layer's screens, updates and draws the open ones, and passes navigation requests to a
 * navigator. The navigator writes m_CurrentScreen, m_Stack, m_History and m_ClosingScreens
 * directly, so this shared state can change inside a call to a screen whose handler navigates. A
 * screen that leaves goes to m_ClosingScreens, and Process drops it once it is inactive. When
 * nothing is open any more, Process also clears the stack and the history. m_Screens owns the
 * screens; the other lists only borrow them.
 */
#include "GUI/GUIScreenCollection.h"

#include "GUI/GUI.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/RTISystem/RTILog.h"
#include "Qo/Camera.h"
#include "Qo/Scene.h"

namespace GUI {

tAbstractClassRTI cGUIScreenCollection::s_ClassRTI(Qo::PureString("cGUIScreenCollection"));

static int indexOf(const Qo::DynamicArray<cGUIScreen*>& list, const cGUIScreen* screen) {
    for (int i = 0; i < list.getCount(); ++i)
        if (list[i] == screen)
            return i;
    return -1;
}

cGUIScreenCollection::cGUIScreenCollection() {
    SetNavigator(new cDefaultGUIScreenCollectionNavigator());
}

cGUIScreenCollection::cGUIScreenCollection(const Qo::PureString& name) : cGUILayer(name) {
    SetNavigator(new cDefaultGUIScreenCollectionNavigator());
}

cGUIScreenCollection::~cGUIScreenCollection() {
    Destroy();
    // The navigator is shared and may outlive the collection. With a null back pointer its Find
    // returns null and its navigation methods do nothing.
    if (m_Navigator)
        m_Navigator->SetCollection(nullptr);
    m_Navigator = nullptr;
}

void cGUIScreenCollection::SetNavigator(
    const Qo::SharedPointer<cGUIScreenCollectionNavigationInterface>& navigator) {
    m_Navigator = navigator;
    if (m_Navigator)
        m_Navigator->SetCollection(this);
}

// The screens get their Deactivated call while all of them still exist, and only then are they
// deleted.
void cGUIScreenCollection::Destroy() {
    Deactivated();
    for (int i = 0; i < m_Screens.getCount(); ++i)
        delete m_Screens[i];
    m_Screens.removeAll();
}

// The screens receive the scene as it is now, so SetScene and AddScreen have to come before this
// call.
void cGUIScreenCollection::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) {
    for (int i = 0; i < m_Screens.getCount(); ++i)
        m_Screens[i]->Initialize(repository, graphics, m_Scene);
}

void cGUIScreenCollection::Upload(Qo::UploadRepository& repository) {
    for (int i = 0; i < m_Screens.getCount(); ++i)
        m_Screens[i]->Upload(repository);
}

void cGUIScreenCollection::PostInitialize() {
    for (int i = 0; i < m_Screens.getCount(); ++i)
        m_Screens[i]->PostInitialize();
}

void cGUIScreenCollection::Process(float dt) {
    // Handlers may navigate from any update, moving screens between the current place and
    // the closing list: each screen is updated at most once, and the walk starts over after
    // every update so that no screen is skipped.
    Qo::DynamicArray<cGUIScreen*> updated;
    // Example: with A and B closing, updating A sets i to -1 and the loop resumes at index 0. A is
    // then skipped through the updated list and B gets its turn. The walk ends because no screen
    // is updated twice.
    for (int i = 0; i < m_ClosingScreens.getCount(); ++i) {
        cGUIScreen* screen = m_ClosingScreens[i];
        if (indexOf(updated, screen) >= 0)
            continue;
        updated.add(screen);
        if (screen->IsActive()) {
            screen->Update(dt);
            i = -1;
        }
    }
    // The sweep follows the updates, so a screen that finishes in this frame is also dropped in
    // this frame. After a removal slot i holds another screen, so i stays.
    for (int i = 0; i < m_ClosingScreens.getCount();) {
        if (!m_ClosingScreens[i]->IsActive())
            m_ClosingScreens.removeAt(i);
        else
            ++i;
    }
    if (m_CurrentScreen != nullptr && indexOf(updated, m_CurrentScreen) < 0)
        m_CurrentScreen->Update(dt);
    // Deactivate keeps the stack, but only until the last closing screen is swept; from then on
    // this call empties the stack and the history.
    if (!IsActive())
        Deactivated();
}

void cGUIScreenCollection::PreRender() {
    for (int i = 0; i < m_ClosingScreens.getCount(); ++i)
        m_ClosingScreens[i]->PreRender();
    if (m_CurrentScreen != nullptr)
        m_CurrentScreen->PreRender();
}

void cGUIScreenCollection::Render() {
    // A screen that was both closing and current would be drawn twice, so navigators take the new
    // current screen off this list.
    for (int i = 0; i < m_ClosingScreens.getCount(); ++i)
        m_ClosingScreens[i]->Render();
    if (m_CurrentScreen != nullptr)
        m_CurrentScreen->Render();
}

const Qo::Fp::Camera* cGUIScreenCollection::TouchCamera() const {
    // A camera set on the scene itself wins, then the active index if it is in range. An index
    // such as -1 falls back to the first camera, and a scene without cameras gives null.
    if (m_Scene == nullptr)
        return nullptr;
    if (m_Scene->camera != nullptr)
        return m_Scene->camera;
    const int active = m_Scene->activeCameraIndex;
    if (active >= 0 && active < m_Scene->cameras.getCount())
        return m_Scene->cameras[active];
    return m_Scene->cameras.getCount() > 0 ? m_Scene->cameras[0] : nullptr;
}

bool cGUIScreenCollection::OnButtonEvent(sButtonEventData& event) {
    return m_CurrentScreen != nullptr && m_CurrentScreen->OnButtonEvent(event);
}

bool cGUIScreenCollection::OnTouchEvent(sTouchEventData& event) {
    const Qo::Fp::Camera* camera = TouchCamera();
    // Without a camera or a host the event still reaches the screen, but unconverted.
    if (camera != nullptr && gGUI.m_Host != nullptr)
        cGUIInput::ConvertTouchTo(event, *camera, gGUI.m_Host->GetDisplayWidth(),
                                  gGUI.m_Host->GetDisplayHeight());
    return m_CurrentScreen != nullptr && m_CurrentScreen->OnTouchEvent(event);
}

void cGUIScreenCollection::OnGestureEvent(sGestureData& gesture) {
    const Qo::Fp::Camera* camera = TouchCamera();
    if (camera != nullptr && gGUI.m_Host != nullptr)
        cGUIInput::ConvertTouchTo(gesture, *camera, gGUI.m_Host->GetDisplayWidth(),
                                  gGUI.m_Host->GetDisplayHeight());
    if (m_CurrentScreen != nullptr)
        m_CurrentScreen->OnGestureEvent(gesture);
}

void cGUIScreenCollection::Activate(const Qo::PureString& name, unsigned int flags) {
    NavToEntryPoint(name, flags, 0);
}

void cGUIScreenCollection::Deactivate(unsigned int flags) {
    cGUIScreen* screen = m_CurrentScreen;
    if (screen == nullptr)
        return;
    // No current screen before the call: a handler navigating from its deactivation keeps
    // the screen it chose.
    m_CurrentScreen = nullptr;
    screen->Deactivate(flags);
    // A screen made current again during its own deactivation must not be listed as closing. One
    // that is already inactive is added all the same and goes at the next sweep.
    if (screen != m_CurrentScreen && indexOf(m_ClosingScreens, screen) < 0)
        m_ClosingScreens.add(screen);
}

void cGUIScreenCollection::Deactivated() {
    // The open screens are copied and the collection is emptied before any screen is told, so a
    // handler that navigates from here cannot disturb the list being walked.
    Qo::DynamicArray<cGUIScreen*> open;
    if (m_CurrentScreen != nullptr)
        open.add(m_CurrentScreen);
    for (int i = 0; i < m_ClosingScreens.getCount(); ++i)
        open.add(m_ClosingScreens[i]);
    m_CurrentScreen = nullptr;
    m_ClosingScreens.removeAll();
    m_Stack.removeAll();
    m_History.removeAll();
    for (int i = 0; i < open.getCount(); ++i)
        open[i]->Deactivated();
}

void cGUIScreenCollection::ActivateLastScreenStack(const Qo::PureString& name, unsigned int flags) {
    // With cDO3GUIScreenCollectionNavigator this has no effect, because its NavBackToScreenInStack
    // is empty.
    if (m_Navigator)
        m_Navigator->NavBackToScreenInStack(name, flags);
}

void cGUIScreenCollection::NavToEntryPoint(const Qo::PureString& name, unsigned int flags,
                                           unsigned int param) {
    if (m_Navigator)
        m_Navigator->NavToEntryPoint(name, flags, param);
}

void cGUIScreenCollection::NavForward(const Qo::PureString& name, unsigned int flags, unsigned int param) {
    if (m_Navigator)
        m_Navigator->NavForward(name, flags, param);
}

void cGUIScreenCollection::NavBack(unsigned int count, unsigned int flags, unsigned int param) {
    if (m_Navigator)
        m_Navigator->NavBack(count, flags, param);
}

void cGUIScreenCollection::NavBackToEntryPoint(unsigned int flags, unsigned int param) {
    if (m_Navigator)
        m_Navigator->NavBackToEntryPoint(flags, param);
}

void cGUIScreenCollection::NavBackTo(const Qo::PureString& name, unsigned int flags, unsigned int param) {
    if (m_Navigator)
        m_Navigator->NavBackTo(name, flags, param);
}

void cGUIScreenCollection::NavBackPrevious(unsigned int flags, unsigned int param) {
    if (m_Navigator)
        m_Navigator->NavBackPrevious(flags, param);
}

void cGUIScreenCollection::NavForwardFromEntryPoint(const Qo::PureString& entry, const Qo::PureString& name,
                                                    unsigned int flags, unsigned int param) {
    if (m_Navigator)
        m_Navigator->NavForwardFromEntryPoint(entry, name, flags, param);
}

bool cGUIScreenCollection::AddScreen(cGUIScreen* screen) {
    if (screen == nullptr)
        return false;
    if (screen->m_NameTooLong) {
        // The log call reads the name from the screen, so it has to precede the delete. After a
        // refusal the caller's pointer is dangling.
        RTILogWarning("screens: the screen name \"%n...\" is longer than 32 characters; refused",
                      screen->GetName());
        delete screen;
        return false;
    }
    m_Screens.add(screen);
    return true;
}

cGUIScreen* cGUIScreenCollection::GetScreenByName(const Qo::PureString& name) const {
    const int i = FindScreenByName(name);
    return i >= 0 ? m_Screens[i] : nullptr;
}

int cGUIScreenCollection::FindScreenByName(const Qo::PureString& name) const {
    // The first match wins, so of two screens with the same name only the one added earlier can be
    // found.
    for (int i = 0; i < m_Screens.getCount(); ++i)
        if (m_Screens[i]->GetName() == name)
            return i;
    return -1;
}

// The list meant is the closing list. One entry is removed, so code that adds screens must avoid
// duplicates.
void cGUIScreenCollection::RemoveFromActiveList(cGUIScreen* screen) {
    const int i = indexOf(m_ClosingScreens, screen);
    if (i >= 0)
        m_ClosingScreens.removeAt(i);
}

int cGUIScreenCollection::GetOrientation() const {
    return gGUI.m_Orientation;
}

} // namespace GUI
