#include "GUI/GUIScreen.h"

#include "GUI/GUI.h"
#include "GUI/GUIQOMovie.h"

namespace GUI {

QO_RTI_DEFINE(cGUIScreenHandler, "cGUIScreenHandler");

bool cGUIScreenHandler::OnDeactivate(float) {
    return m_ComponentGroup == nullptr || !m_ComponentGroup->IsProcessing();
}

cGUIScreen::cGUIScreen(cGUIScreenHandler* handler, const Qo::PureString& name,
                       const Qo::PureString& movieName, cGUIScreenCollection* collection)
    : m_Handler(handler), m_Collection(collection), m_Name(name),
      m_NameTooLong(name.getLength() > NameLength) {
    m_Movie = new cGUIQOMovie(movieName);
    if (m_Handler != nullptr) {
        m_Handler->m_Screen = this;
        m_Handler->m_ComponentGroup = &m_ComponentGroup;
        m_Handler->m_NavigationLayout = &m_NavigationLayout;
        m_Handler->m_TouchHandler = &m_TouchHandler;
        m_Handler->m_Collection = collection;
        m_ComponentGroup.SetEventReceiver(
            Qo::DelegateBaseVoid2<int, int>::create<cGUIScreenHandler, &cGUIScreenHandler::ComponentCallback>(
                *m_Handler));
    }
}

cGUIScreen::~cGUIScreen() {
    if (m_MovieShown)
        HideMovie();
    delete m_Handler;
    m_Handler = nullptr;
}

void cGUIScreen::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics, Qo::Fp::Scene* scene) {
    m_Movie->Initialize(repository, graphics, scene);
    Set(m_Movie, m_Movie->m_Root);
    if (m_Handler)
        m_Handler->OnInitialize(repository);
    m_ComponentGroup.Initialize();
}

void cGUIScreen::Upload(Qo::UploadRepository& repository) {
    if (m_Handler)
        m_Handler->OnUpload(repository);
}

void cGUIScreen::PostInitialize() {
    m_Movie->PostInitialize();
    if (m_Handler)
        m_Handler->OnPostInitialize();
    m_ComponentGroup.PostInitialize();
}

void cGUIScreen::Activate(unsigned int flags) {
    m_Active = true;
    m_State = State_PreActivating;
    if (m_Handler)
        m_Handler->Activate(int(flags));
    // A handler that accepts pre-activation at once has its movie shown within this call.
    Update(0.0f);
}

void cGUIScreen::Deactivate(unsigned int flags) {
    if (!m_Active)
        return;
    if (m_State == State_PreActivating) {
        Deactivated();
        return;
    }
    m_ComponentGroup.Deactivate();
    if (m_Handler)
        m_Handler->Deactivate(int(flags));
    m_State = State_Deactivating;
    Update(0.0f);
}

void cGUIScreen::Deactivated() {
    if (m_Handler)
        m_Handler->Deactivated();
    m_ComponentGroup.Deactivated();
    m_NavigationLayout.OnDeactivate();
    m_Active = false;
    m_State = State_Idle;
    if (m_MovieShown)
        HideMovie();
}

void cGUIScreen::Update(float dt) {
    m_TouchHandler.Update(dt);
    m_ComponentGroup.Update(dt);
    if (m_Handler == nullptr)
        return;
    switch (m_State) {
    case State_PreActivating:
        if (!m_Handler->OnPreActivate(dt))
            return;
        if (!m_MovieShown)
            ShowMovie();
        m_ComponentGroup.Activate();
        // Places the nodes before the first frame is drawn.
        m_Movie->Process(0.0f);
        m_Handler->StartActivation();
        // The handler may have deactivated the screen from StartActivation.
        if (m_State != State_PreActivating)
            return;
        m_NavigationLayout.OnActivate();
        m_State = State_Activating;
        [[fallthrough]];
    case State_Activating:
        if (m_Handler->OnActivate(dt)) {
            m_State = State_Active;
            m_NavigationLayout.CheckFocusedObject(false);
        }
        return;
    case State_Deactivating:
        if (m_Handler->OnDeactivate(dt))
            Deactivated();
        return;
    case State_Active:
        m_Handler->OnUpdate(dt);
        // The handler may have left this state (deactivated or navigated away).
        if (m_State == State_Active && m_NavigationLayout.IsFocusShown())
            m_NavigationLayout.CheckFocusedObject(false);
        return;
    default:
        return;
    }
}

bool cGUIScreen::OnButtonEvent(sButtonEventData& event) {
    if (m_State != State_Active || m_Handler == nullptr)
        return false;
    if (m_Handler->OnButtonEvent(event))
        return true;
    return m_NavigationLayout.OnButtonEvent(event);
}

bool cGUIScreen::OnTouchEvent(sTouchEventData& event) {
    if (m_State != State_Active || m_Handler == nullptr)
        return false;
    if (m_Handler->OnTouchEvent(event))
        return true;
    return m_TouchHandler.OnTouch(event);
}

void cGUIScreen::OnGestureEvent(sGestureData& gesture) {
    if (m_State != State_Active || m_Handler == nullptr)
        return;
    m_Handler->OnGestureEvent(gesture);
    m_TouchHandler.OnGesture(gesture);
}

void cGUIScreen::PreRender() {
    if (!m_MovieShown)
        return;
    m_Movie->Process(gGUI.m_FrameTime);
    if (m_Handler != nullptr)
        m_Handler->OnPreRender();
}

void cGUIScreen::Render() {
    if (!m_MovieShown || m_Handler == nullptr)
        return;
    m_Handler->OnRender();
}

void cGUIScreen::AutoRegisterTouchableComponents(bool clear) {
    if (clear)
        m_TouchHandler.m_Handlers.removeAll();
    for (int i = 0; i < m_ComponentGroup.GetComponentCount(); ++i) {
        cGUIComponent* component = m_ComponentGroup.GetComponentByIndex(i, nullptr);
        if (cGUITouchInputHandler* handler = component->GetInterface<cGUITouchInputHandler>())
            handler->AddTo(&m_TouchHandler);
    }
}

void cGUIScreen::ShowMovie() {
    m_MovieShown = true;
    m_Movie->Show();
}

void cGUIScreen::HideMovie() {
    m_MovieShown = false;
    m_Movie->Hide();
}

} // namespace GUI
