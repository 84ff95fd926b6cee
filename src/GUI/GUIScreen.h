#pragma once

// A screen: one page of a screen collection. Its movie, its components, its pad-focus layout
// and its touch input handlers; what it does comes from its handler, which the game derives
// per screen. The screen runs the activation and deactivation life cycle that lets it animate
// in and out over several frames and routes input to the handler, the layout and the touch
// handlers.

#include "GUI/GUIComponent.h"
#include "GUI/GUIEvents.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUITouchInputHandler.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Qo/String.h"

#include <cstdint>

namespace Qo {
class LoadRepository;
class UploadRepository;
namespace Fp {
class Scene;
} // namespace Fp
} // namespace Qo

class cGraphicsLib;

namespace GUI {

class cGUIScreen;
class cGUIScreenCollection;

class cGUIScreenHandler {
public:
    QO_RTI_CONCRETE(cGUIScreenHandler)
    template <class D> static void InitClass(cClassRTIBase*, D*) {}

    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUIScreenHandler() {}
    virtual void OnInitialize(Qo::LoadRepository&) {}
    virtual void OnUpload(Qo::UploadRepository&) {}
    virtual void OnPostInitialize() {}
    // As the screen starts activating.
    virtual void Activate(int flags) { (void)flags; }
    // False keeps the screen waiting, its movie not shown yet.
    virtual bool OnPreActivate(float) { return true; }
    // Once, after the movie is shown and the components are activated.
    virtual void StartActivation() {}
    // False keeps the screen activating (an animation in).
    virtual bool OnActivate(float) { return true; }
    virtual void OnUpdate(float) {}
    // As the screen starts deactivating.
    virtual void Deactivate(int flags) { (void)flags; }
    // Done once no component still animates out.
    virtual bool OnDeactivate(float dt);
    virtual void Deactivated() {}
    virtual void OnComponentEvent(int kind, int id) {
        (void)kind;
        (void)id;
    }
    virtual bool OnButtonEvent(sButtonEventData&) { return false; }
    virtual bool OnTouchEvent(sTouchEventData&) { return false; }
    virtual void OnGestureEvent(sGestureData&) {}
    virtual void OnPreRender() {}
    virtual void OnRender() {}

    // The component group's receiver.
    void ComponentCallback(int kind, int id) { OnComponentEvent(kind, id); }

    // Set by the screen's constructor; none owned.
    cGUIScreen* m_Screen = nullptr;
    cGUIComponentGroup* m_ComponentGroup = nullptr;
    cGUINavigationLayout* m_NavigationLayout = nullptr;
    cGUITouchHandler* m_TouchHandler = nullptr;
    cGUIScreenCollection* m_Collection = nullptr;
};

// The screen is the node owner of its movie's root node.
class cGUIScreen : public cGUIQOMovieNodeOwner {
public:
    enum { NameLength = 32 };

    enum eState : uint8_t {
        State_Idle = 0,
        State_PreActivating = 1, // waiting for the handler's OnPreActivate
        State_Activating = 2,
        State_Deactivating = 3,
        State_Active = 4,
    };

    // Takes the handler (deleted with the screen). A name over 32 characters is kept cut and
    // marked: collections refuse such screens.
    cGUIScreen(cGUIScreenHandler* handler, const Qo::PureString& name, const Qo::PureString& movieName,
               cGUIScreenCollection* collection);
    cGUIScreen(const cGUIScreen&) = delete;
    cGUIScreen& operator=(const cGUIScreen&) = delete;

    ~cGUIScreen() override;
    virtual void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics, Qo::Fp::Scene* scene);
    virtual void Upload(Qo::UploadRepository& repository);
    virtual void PostInitialize();
    virtual void Activate(unsigned int flags);
    virtual void Deactivate(unsigned int flags);
    virtual void Deactivated();
    virtual void Update(float dt);
    // Input is taken only while active (state 4).
    virtual bool OnButtonEvent(sButtonEventData& event);
    virtual bool OnTouchEvent(sTouchEventData& event);
    virtual void OnGestureEvent(sGestureData& gesture);
    virtual void PreRender();
    virtual void Render();
    virtual bool IsActive() const { return m_Active; }

    // Registers every component whose class offers the touch-input interface with the
    // screen's touch handler; true empties the handler's list first.
    void AutoRegisterTouchableComponents(bool clear);

    Qo::PureString GetName() const { return m_Name.getPureString(); }
    uint8_t GetState() const { return m_State; }
    cGUIScreenHandler* GetHandler() const { return m_Handler; }
    cGUIScreenCollection* GetCollection() const { return m_Collection; }
    // Shown by this screen (an empty movie counts, though it draws nothing).
    bool IsMovieShown() const { return m_MovieShown; }

    cGUIComponentGroup m_ComponentGroup;
    cGUINavigationLayout m_NavigationLayout;
    cGUITouchHandler m_TouchHandler;
    cGUIScreenHandler* m_Handler;
    cGUIScreenCollection* m_Collection;
    bool m_Active = false;
    uint8_t m_State = State_Idle;
    Qo::EmbeddedString<NameLength> m_Name;
    bool m_Independent = true;
    bool m_PlayBackgroundAnim = true;
    bool m_NameTooLong = false;

private:
    void ShowMovie();
    void HideMovie();

    bool m_MovieShown = false;
};

} // namespace GUI
