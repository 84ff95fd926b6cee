#pragma once

// A screen collection: a GUI layer holding named screens of which at most one is current
// (processed, drawn on top, given the input). Screens that are leaving stay in the closing
// list, processed and drawn but given no input, until their deactivation has finished. A
// navigator decides which screen becomes current and what the stack remembers; the game
// derives its screen layers from this class, adds the screens and sets the scene.

#include "GUI/GUILayer.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollectionNavigator.h"
#include "Qo/Array.h"
#include "Qo/SharedPointer.h"

namespace Qo::Fp {
class Camera;
class Scene;
} // namespace Qo::Fp

namespace GUI {

class cGUIScreenCollection : public cGUILayer {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUILayer>(record, p);
    }

    cGUIScreenCollection();
    explicit cGUIScreenCollection(const Qo::PureString& name);
    // Destroy, then the navigator is released.
    ~cGUIScreenCollection() override;

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void Destroy() override;
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void Upload(Qo::UploadRepository& repository) override;
    void PostInitialize() override;
    void Process(float dt) override;
    void PreRender() override;
    void Render() override;
    bool IsActive() const override { return m_CurrentScreen != nullptr || m_ClosingScreens.getCount() > 0; }
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(sButtonEventData& event) override;
    bool OnTouchEvent(sTouchEventData& event) override;
    void OnGestureEvent(sGestureData& gesture) override;

    virtual void Activate(const Qo::PureString& name, unsigned int flags);
    // The current screen starts closing; the stack is kept.
    virtual void Deactivate(unsigned int flags);
    // Every screen told at once; the stack and the history are emptied.
    virtual void Deactivated();
    virtual void ActivateLastScreenStack(const Qo::PureString& name, unsigned int flags);

    void NavToEntryPoint(const Qo::PureString& name, unsigned int flags, unsigned int param);
    void NavForward(const Qo::PureString& name, unsigned int flags, unsigned int param);
    void NavBack(unsigned int count, unsigned int flags, unsigned int param);
    void NavBackToEntryPoint(unsigned int flags, unsigned int param);
    void NavBackTo(const Qo::PureString& name, unsigned int flags, unsigned int param);
    void NavBackPrevious(unsigned int flags, unsigned int param);
    void NavForwardFromEntryPoint(const Qo::PureString& entry, const Qo::PureString& name, unsigned int flags,
                                  unsigned int param);

    // Takes the screen (deleted by Destroy). A screen whose name is over 32 characters is
    // refused, logged and deleted: a cut name would be another screen's key.
    bool AddScreen(cGUIScreen* screen);

    cGUIScreen* GetScreenByName(const Qo::PureString& name) const;
    int FindScreenByName(const Qo::PureString& name) const;
    int GetActiveScreenNum() const {
        return m_ClosingScreens.getCount() + (m_CurrentScreen != nullptr ? 1 : 0);
    }
    void RemoveFromActiveList(cGUIScreen* screen);
    int GetOrientation() const;

    // Releases the old navigator and binds the new one to this collection.
    void SetNavigator(const Qo::SharedPointer<cGUIScreenCollectionNavigationInterface>& navigator);
    cGUIScreenCollectionNavigationInterface* GetNavigator() const { return m_Navigator.get(); }
    cGUIScreen* GetCurrentScreen() const { return m_CurrentScreen; }
    void SetScene(Qo::Fp::Scene* scene) { m_Scene = scene; }

    Qo::DynamicArray<cGUIScreen*> m_Screens;
    Qo::DynamicArray<cGUIScreen*> m_Stack;
    Qo::DynamicArray<cGUIScreen*> m_History;
    cGUIScreen* m_CurrentScreen = nullptr;
    Qo::DynamicArray<cGUIScreen*> m_ClosingScreens;
    Qo::Fp::Scene* m_Scene = nullptr;
    Qo::SharedPointer<cGUIScreenCollectionNavigationInterface> m_Navigator;

private:
    // The scene's camera that turns touches into rays; null without a scene.
    const Qo::Fp::Camera* TouchCamera() const;
};

} // namespace GUI
