#pragma once

// The operator-menu mode layer ("OpMenuLayer"): while the table's operator menu is open, four
// touch buttons on icon nodes of the table's GUI model stand in for a pad's left, right,
// confirm and cancel, and the table's own touch controls are switched off.

#include "GUI/GUIComponent.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUIQOTexture.h"
#include "GUI/GUITouchInputHandler.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/KELMenuObject.h"
#include "Qo/Texture.h"

// A plane button of the table model's icons.
class cOpMenuIconButton : public cGUIQOPlaneButton {
public:
    QO_RTI_CONCRETE(cOpMenuIconButton)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        static_cast<tChildRTIClass*>(record)->m_Parents.add(&cGUIQOPlaneButton::s_ClassRTI);
        cGUIQOPlaneButton::InitClass(record, p);
    }
    using cGUIQOPlaneButton::cGUIQOPlaneButton;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
};

class cOpMenuModeLayer : public cVAVOZILayer {
public:
    QO_GUI_LAYER_RTI(cOpMenuModeLayer)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        cVAVOZILayer::InitClass(record, p);
    }

    enum { KeyHandlerId = 127, ButtonCount = 4 };
    struct sButtonDesc {
        int id;
        const char* icon;
        const char* select;
        const char* rectangle;
    };
    static const sButtonDesc s_Buttons[ButtonCount];
    // The controller bit a button id sends.
    static uint32_t BitOf(int id) { return id == 0 ? 0x1u : id == 2 ? 0x2u : (1u << id); }

    cOpMenuModeLayer();
    ~cOpMenuModeLayer() override;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void Destroy() override;
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void Upload(Qo::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return true; }
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& gesture) override;
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void SetOwner(cKELMenuObject*) override {}

    void Activate(int flags);
    void Deactivate(int flags);
    // Each button on its icon, selected icon and touch rectangle of the table's GUI model
    // (unbound without a model or where a node is missing).
    void BindToModel(Qo::Fp::Model* model);
    void OnComponentEvent(int kind, int id);
    // Every key event is swallowed while the layer has the keys.
    bool OnKeyEvent(GUI::sButtonEventData&) { return true; }

    GUI::cGUIComponentGroup m_Group;
    GUI::cGUITouchHandler m_TouchHandler;
    cOpMenuIconButton* m_ButtonsByIndex[ButtonCount] = {};
    cGUIQOTexture m_OkTexture;
    cGUIQOTexture m_CancelTexture;
    GUI::tGUIKeyboardEventHandler<cOpMenuModeLayer> m_KeyHandler{this};
    bool m_Active = false;

private:
    void RemoveKeyHandler();
};
