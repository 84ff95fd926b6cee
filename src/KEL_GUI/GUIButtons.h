#pragma once

// The game's push buttons: components bound to a node of a GUI movie that click on a tap or the
// pad's confirm button, take the pad focus, play their node's clips, sounds and selection
// particles, may show a tooltip after a finger rests on them, and lay themselves out through
// cLayoutButton. cButtonSetButton is the animated menu button; the pressable one repeats its
// click while held.

#include "GUI/GUIBasicComponent.h"
#include "GUI/GUIQOTexture.h"
#include "GUI/GUITouchButton.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/KELAutoNav.h"
#include "KEL_GUI/LayoutButton.h"

namespace Qo::Fp {
class Space;
class Transformable_MaxRectangle;
} // namespace Qo::Fp

class cGameGUIQOAnim;

// Button bits of cGUIComponent::m_Flags, beside the component and basic-component bits (the busy
// bit is GUI::ComponentFlag_Deactivating, the enabled bit ComponentFlag_NavEnabled).
enum : uint32_t {
    ButtonFlag_PressSound = 0x80,    // a click plays the press sound
    ButtonFlag_ClickPending = 0x100, // a click waits for the press sound to end
};

// Component events a button raises.
enum {
    ButtonEvent_Click = 0,
    ButtonEvent_Focused = 1,
    ButtonEvent_FocusLost = 2,
};

class cGUIButtonComponent : public cBasicNavComponent, public cLayoutButtonOwner {
public:
    static tAbstractClassRTI s_ClassRTI;

    cGUIButtonComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                        const Qo::PureString& nodeName, int id);
    cGUIButtonComponent();

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnGesture(GUI::sGestureData& gesture) override;
    // The touch ray's nearest hit on "Area" is nearer than 1.5.
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    // Layout hooks: the "Area" rectangle in GUI units; the node is re-parented to the space and
    // offset by the matrix.
    float GetWidth() const override;
    float GetHeight() const override;
    void SetLayoutPosition(Qo::Fp::Space* parent, const Qo::Matrix_float& matrix) override;
    bool NeedPivotCorrection() const override { return true; }

    // The rectangle of "Area", for directional navigation; null without one.
    const Qo::Fp::Transformable_MaxRectangle* GetAutoNavRectangle() const;
    bool IsTouchTracked() const { return m_TouchNode.m_TrackedTouch != GUI::TouchId_None; }

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicNavComponent>(record, p);
        record->AddInterface(
            new cInterfaceDefinitionBase(GUI::cGUILayoutObjectInterface::s_ClassRTI, &LayoutCast<D>));
    }

    cGUIQOMovieNodeOwner m_Area;
    cLayoutButton m_Layout;
    GUI::cGUILayoutParam m_LayoutParams;

protected:
    // Binds a node below the component's node; false (and unbound) when it is missing.
    bool Bind(cGUIQOMovieNodeOwner& owner, const char* path);
    bool IsTrackedGesture(const GUI::sGestureData& gesture) const;

private:
    template <class D> static cObjectPtr LayoutCast(cObjectPtr p) {
        if (p.object == nullptr)
            return cObjectPtr();
        GUI::cGUILayoutObjectInterface* layout = &static_cast<D*>(p.object)->m_Layout;
        return cObjectPtr(layout, &GUI::cGUILayoutObjectInterface::s_ClassRTI);
    }
};

// Publishes the directional-navigation interface of a button class.
template <class D> void AddAutoNavInterface(cClassRTIBase* record) {
    record->AddInterface(new cInterfaceDefinitionBase(cKELAutoNavInterfaceBase::s_ClassRTI, [](cObjectPtr p) {
        if (p.object == nullptr)
            return cObjectPtr();
        cKELAutoNavInterfaceBase* nav = &static_cast<D*>(p.object)->m_AutoNav;
        return cObjectPtr(nav, &cKELAutoNavInterfaceBase::s_ClassRTI);
    }));
}

class cButtonSetButton : public cGUIButtonComponent {
public:
    QO_RTI_CONCRETE(cButtonSetButton)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIButtonComponent>(record, p);
        AddAutoNavInterface<D>(record);
    }

    enum eStates {
        State_Idle = 0,
        State_Delay = 1, // waiting for the appearance (or disappearance) delay
        State_InOut = 2, // the in or out clip plays
        State_Selected = 3,
        State_Held = 4,    // held by a touch
        State_Pressed = 5, // pressed by the pad
        State_WaitSound = 6,
    };
    enum eTooltipStates {
        Tooltip_Hidden = KELWidgets::TooltipMachine::Hidden,
        Tooltip_Waiting = KELWidgets::TooltipMachine::Waiting,
        Tooltip_Showing = KELWidgets::TooltipMachine::Showing,
        Tooltip_Shown = KELWidgets::TooltipMachine::Shown,
        Tooltip_Hiding = KELWidgets::TooltipMachine::Hiding,
    };
    // A delay this long or longer skips the in clip.
    static constexpr float kInClipDelayLimit = 0.5f;

    cButtonSetButton(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                     const Qo::PureString& nodeName, int id, float delay);
    cButtonSetButton();

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    // Kept doing nothing: a set button stays enabled.
    void Disable() override {}
    void Enable() override;
    const Qo::PureUcs2& GetTooltip() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& gesture) override;

    virtual void OnActivate();
    virtual void OnDeactivate();
    virtual void ChangeState(int state) { m_State = state; }

    // Fits the text into "Caption".
    void SetText(const Qo::PureUcs2& text);
    void SetFocusState(int target);
    const Qo::Fp::Transformable_MaxRectangle* GetAutoNavRectangle() const {
        return cGUIButtonComponent::GetAutoNavRectangle();
    }

    cGUIQOMovieNodeOwner m_Anim, m_Icon, m_Selection, m_Tooltip, m_TooltipAnim, m_Data, m_Caption;
    float m_Delay = 0;
    float m_DelayLeft = 0;
    int m_HitClip = -1, m_DefaultClip = -1, m_SelectClip = -1;
    int m_State = State_Idle;
    bool m_UseInOutAnims = true;
    Qo::Fp::Space* m_Particles = nullptr;
    int32_t m_TooltipState = Tooltip_Hidden;
    float m_TooltipTimer = 0;
    bool WaitForPressSound = false;
    tKELAutoNavInterface<cButtonSetButton> m_AutoNav{this};

protected:
    cGameGUIQOAnim* Anim() const;
    void PlayClip(int clip, bool reversed = false);
    void StartTooltip();
    void UpdateTooltip(float dt);
    void FinishTooltip();
    void PlayPressSound();
    bool PressSoundPlaying() const;
    void ShowParticles(bool shown);

private:
    void Init();
};

class cPressableGUIButton : public cButtonSetButton {
public:
    QO_RTI_CONCRETE(cPressableGUIButton)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cButtonSetButton>(record, p);
    }

    static constexpr float kFirstRepeat = 0.5f;
    static constexpr float kRepeatFactor = 0.6f;
    static constexpr float kFastestRepeat = 0.08f;

    cPressableGUIButton(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                        const Qo::PureString& nodeName, int id, float delay)
        : cButtonSetButton(group, movie, nodeName, id, delay) {}
    cPressableGUIButton() {}

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void OnGesture(GUI::sGestureData& gesture) override;
    void Update(float dt) override;
    void OnTouchLeave(int touchId) override;
    void Deactivated() override;

    bool m_Pressed = false;
    int m_PressTouch = GUI::TouchId_None;
    float m_RepeatLeft = 0;
    float m_RepeatInterval = 0;
};

// A button bound in turn to the home or back node of the current screen: touches focus the node
// through the screen's layout.
class cGUIMultiScreenButton : public cButtonSetButton {
public:
    QO_RTI_CONCRETE(cGUIMultiScreenButton)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cButtonSetButton>(record, p);
    }

    // A screen's navigation node shown by the button bound to it.
    class cScreenNavNode : public GUI::cGUINavigationNode {
    public:
        bool IsNavigationActive() const override {
            return m_Enabled && m_Button && m_Button->IsNavigationActive();
        }
        bool IsFocused() const override { return m_Button && m_Button->IsFocused(); }
        bool OnButtonEvent(GUI::sButtonEventData& event) override {
            return m_Button && m_Button->OnButtonEvent(event);
        }
        void OnFocused() override {
            if (m_Button)
                m_Button->OnFocused();
        }
        void OnFocusLost() override {
            if (m_Button)
                m_Button->OnFocusLost();
        }

        bool m_Enabled = true;
        int m_StepSound = -1;
        cGUIMultiScreenButton* m_Button = nullptr;
    };

    cGUIMultiScreenButton(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                          const Qo::PureString& nodeName, int id, float delay)
        : cButtonSetButton(group, movie, nodeName, id, delay) {}
    cGUIMultiScreenButton() {}
    ~cGUIMultiScreenButton() override { ClearScreenNavNode(); }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;

    void SetScreenNavNode(cScreenNavNode* node);
    void ClearScreenNavNode();

    cScreenNavNode* m_ScreenNode = nullptr;
};

// A table's icon in the table chooser: a logo fader and a store loop of clips picked at random.
class cNQRTableIconButton : public cButtonSetButton {
public:
    QO_RTI_CONCRETE(cNQRTableIconButton)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cButtonSetButton>(record, p);
    }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void OnActivate() override;
    void Update(float dt) override;
    void OnDeactivate() override;
    void Deactivated() override;
    void ChangeState(int state) override;

    cGUIQOMovieNodeOwner m_LogoFader, m_AnimStore, m_PlaneTop, m_PlaneMid, m_PlaneBottom, m_Eggs;
    // Bound only, for the screens that show them.
    cGUIQOMovieNodeOwner m_UpdateIcon, m_AdIcon, m_IconFocus, m_CaptionTop, m_CaptionMid, m_CaptionBottom,
        m_FlashAnim, m_AnimLoop, m_EggOpen[3], m_EggClose[3];

private:
    void PlayFader(const char* clip);
};

// A tinted button: white while enabled, grey while disabled, its selection shown while focused.
class cMETROButtonComponent : public cGUIButtonComponent {
public:
    QO_RTI_CONCRETE(cMETROButtonComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIButtonComponent>(record, p);
        AddAutoNavInterface<D>(record);
    }
    static constexpr uint32_t kWhite = 0xFFFFFFFF;
    static constexpr uint32_t kDisabled = 0x88888888;

    cMETROButtonComponent() { m_Flags |= ButtonFlag_PressSound; }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void Activate() override;
    void Deactivate() override;
    void Deactivated() override;
    void Enable() override;
    void Disable() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnGesture(GUI::sGestureData& gesture) override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;

    // 0xAARRGGBB onto the icon's material "color" and the caption's text.
    void SetColor(uint32_t colour);
    const Qo::Fp::Transformable_MaxRectangle* GetAutoNavRectangle() const {
        return cGUIButtonComponent::GetAutoNavRectangle();
    }

    cGUIQOMovieNodeOwner m_Selection, m_Caption, m_Icon;
    uint32_t m_Color = kWhite;
    tKELAutoNavInterface<cMETROButtonComponent> m_AutoNav{this};

protected:
    void ClickSound();
};

class cMETROBackButton : public cMETROButtonComponent {
public:
    QO_RTI_CONCRETE(cMETROBackButton)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cMETROButtonComponent>(record, p);
    }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void Deactivate() override { Deactivated(); }
    void OnFocused() override;
    void OnFocusLost() override;
};

// A highlight-only button.
class cSimpleGUIButtonComponent : public cGUIButtonComponent {
public:
    QO_RTI_CONCRETE(cSimpleGUIButtonComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIButtonComponent>(record, p);
        AddAutoNavInterface<D>(record);
    }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void Activate() override;
    void Deactivate() override;
    void Deactivated() override;
    void OnFocused() override;
    void OnFocusLost() override;
    const Qo::Fp::Transformable_MaxRectangle* GetAutoNavRectangle() const {
        return cGUIButtonComponent::GetAutoNavRectangle();
    }

    cGUIQOMovieNodeOwner m_Selection, m_ButtonText, m_Text, m_FocusAnim;
    tKELAutoNavInterface<cSimpleGUIButtonComponent> m_AutoNav{this};

private:
    void PlayFocusClip(const char* name);
};

// A button made of model spaces (an icon, its selected look and a touch rectangle) rather than a
// movie node; it can swap its icon's texture.
class cGUIQOPlaneButton : public tBasicTouchComponent<cGUIQOSpaceTouchButton> {
public:
    static tAbstractClassRTI s_ClassRTI;

    class cTouchButtonInterface : public cGUIBasicTouchButton::cGUITouchButtonTarget {
    public:
        void OnClick(int) override { m_Owner->GenerateEvent(ButtonEvent_Click); }
        bool IsEnabled() const override { return m_Owner->IsFlagSet(GUI::ComponentFlag_Active); }
        void OnTouchOver(int, int) override { m_Owner->ShowSelected(true); }
        void OnTouchLeave(int, int) override { m_Owner->ShowSelected(false); }

        cGUIQOPlaneButton* m_Owner = nullptr;
    };

    cGUIQOPlaneButton(GUI::cGUIComponentGroup* group, int id);
    cGUIQOPlaneButton();

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    // A concrete button class publishes its touch area as its touch handler.
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicGUIComponent>(record, p);
        record->AddInterface(
            new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI, [](cObjectPtr o) {
                if (o.object == nullptr)
                    return cObjectPtr();
                GUI::cGUITouchInputHandler* area = &static_cast<D*>(o.object)->m_TouchNode;
                return cObjectPtr(area, &GUI::cGUITouchInputHandler::s_ClassRTI);
            }));
    }
    void SetupNodes() override {}
    void Activate() override;
    void Deactivate() override;
    void Deactivated() override;
    void OnGesture(GUI::sGestureData& gesture) override { m_TouchNode.OnGesture(gesture); }
    bool CheckTouch(const GUI::sTouchEventData& event) const override {
        return m_TouchNode.CheckTouch(event);
    }

    void BindToSpace(Qo::Fp::Space* icon, Qo::Fp::Space* selectedIcon, Qo::Fp::Space* touchRectangle);
    // Shows a copy of the texture on the icon once it is loaded (at once when active).
    void ChangeTexture(const cGUIQOTexture& texture);
    void ShowSelected(bool shown);

    cTouchButtonInterface m_Target;
    Qo::Fp::Space* m_IconSpace = nullptr;
    Qo::Fp::Space* m_SelectedSpace = nullptr;
    Qo::Fp::Space* m_RectangleSpace = nullptr;
    cGUIQOTexture m_DefaultTexture;
    cGUIQOTexture m_CustomTexture;
    bool m_HasCustomTexture = false;

private:
    void Init();
    void ShowIcon(bool shown);
    void RestoreDefaultTexture();
};

// The menu-set widgets' common base; its widgets come with their own classes.
class cMenuSetBasicComponent : public cGUIButtonComponent {
public:
    static tAbstractClassRTI s_ClassRTI;
    using cGUIButtonComponent::cGUIButtonComponent;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIButtonComponent>(record, p);
    }
};
