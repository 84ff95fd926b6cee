#pragma once

// The HUD's controls that drive the table's controller directly: the on-screen Launch button,
// whose look and presence follow the "Launch" on-screen button of the table logic, and the
// on-screen analog stick. Both lock the finger that uses them in the controller and lay a
// blank area over themselves, so that the table's own touch controls ignore that finger.

#include "GUI/Components/OnScreenStick.h"
#include "GUI/GUIBasicComponent.h"
#include "GUI/GUIQOTexture.h"
#include "ZIvozo/MOK/GLTable.h"

// The blank rectangle (display fractions) over a rectangle area node, projected through the
// camera of the node's movie: false when the node, its movie's camera or the host is missing.
bool InGameBlankArea(const cGUIQOMovieNodeOwner& area, float& xMin, float& xMax, float& yMin, float& yMax);

class cInGamePlaneButton : public tBasicTouchComponent<tBasicTouchNode<cInGamePlaneButton, true>> {
public:
    QO_RTI_CONCRETE(cInGamePlaneButton)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicGUIComponent>(record, p);
        record->AddInterface(
            new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI, &TouchCast<D>));
    }
    enum { Anim_Hidden = 0, Anim_In = 1, Anim_Shown = 2, Anim_Out = 3 };
    enum { Position_Top = 3, Position_Bottom = 4 };

    cInGamePlaneButton(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                       const Qo::PureString& node, int id);
    cInGamePlaneButton();
    ~cInGamePlaneButton() override;

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;

    bool OnTouchEvent(GUI::sTouchEventData&) override { return false; }
    void OnTouchEnter(int) override;
    void OnTouchLeave(int) override;
    void OnGesture(GUI::sGestureData& gesture) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    void SetGLState(const OSBState& state);
    void OnGLStateChanged();
    // The icon name the state shows: its texture when enabled, else its disabled texture.
    static const GLStr& IconName(const OSBState& state) {
        return state.enabled ? state.texture : state.disabledTexture;
    }

    cGUIQOMovieNodeOwner m_Icon, m_Selection, m_Area, m_Anim;
    int32_t m_ClipIn = -1, m_ClipOut = -1, m_ClipLoop = -1;
    int32_t m_AnimState = Anim_Hidden;
    OSBState m_Applied;
    OSBState m_New;
    cGUIQOTexture* m_IconTexture = nullptr; // owned
    // The icon path loaded last (empty: the node's default picture).
    Qo::String m_IconPath;
    bool m_Pressed = false;
    int32_t m_TouchID = -1;
    // Activated again while "out" played: the button comes back when "out" ends.
    bool m_Reactivated = false;

private:
    template <class D> static cObjectPtr TouchCast(cObjectPtr p) {
        if (p.object == nullptr)
            return cObjectPtr();
        GUI::cGUITouchInputHandler* node = &static_cast<D*>(p.object)->m_TouchNode;
        return cObjectPtr(node, &GUI::cGUITouchInputHandler::s_ClassRTI);
    }
    void ApplyState();
    void SetBlankArea(const OSBState& state);
    void SetIcon(const OSBState& state);
    void ReleaseIcon();
    void EndPress();
    bool Over(const GUI::sGestureData& gesture) const;
    void Play(int clip, bool loop);
    bool AnimStopped() const;
};

class cInGameStickComponent : public cOnScreenStickBaseComponent {
public:
    QO_RTI_CONCRETE(cInGameStickComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        static_cast<tChildRTIClass*>(record)->m_Parents.add(&cOnScreenStickBaseComponent::s_ClassRTI);
        cOnScreenStickBaseComponent::InitClass(record, p);
    }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivated() override;
    void StartEmulation() override;
    void FinishEmulation() override;
    void OnStickPositionChanged() override;
    void MoveStickToPosition() override;

    cGUIQOMovieNodeOwner m_Size, m_Stick;
    float m_AreaHalfWidth = 0;
    float m_SizeHalfWidth = 0;
    int32_t m_TouchID = -1;

private:
    void RegisterBlankArea();
    void ReleaseTouch();
};
