/*
 * Declares widgets that share one life cycle: SetupNodes binds their movie nodes, Activate and
 * Deactivate switch them on and off, and Deactivated puts them away at once. The two larger
 * buttons keep a state, a delay and a clip between calls of Update, while the menu-set widgets
 * react at once and leave motion to focus clips. A chooser stores an index and lets its derived
 * class draw it through three virtual methods. Presses and changed values leave the widgets as
 * component events.
 */
#pragma once

// The menu sets' widgets and the small buttons and switches of menu screens: the scripted
// menu button (caption, icon, tooltip, saturation when disabled, six script functions), the
// METRO menu button with an icon texture, and the light menu-set button, chooser base and
// two-state switch.

#include "GUI/GUIBasicComponent.h"
#include "GUI/GUIQOTexture.h"
#include "GUI/GUITouchButton.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELAutoNav.h"
#include "Qo/Array.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

class cGameGUIQOAnim;

// The widgets' delays: at or below this there is none.
constexpr float kMenuWidgetNoDelay = -0.5f;
// Caption alpha of a disabled button; an enabled one uses 1.
constexpr float kMenuWidgetDisabledAlpha = 0.4f;

// A button whose entrance and exit both run through m_AnimState, with m_Clip naming the clip to
// play. Input is refused while the busy flag is set, and focus gained meanwhile is shown when the
// clip has ended.
class cMenuButtonComponent : public cBasicNavComponent {
public:
    QO_RTI_CONCRETE(cMenuButtonComponent)
    // The script functions, in this order.
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicNavComponent>(record, p);
        AddAutoNavInterface<D>(record);
        // SetCaption has two overloads, so the cast picks the one that takes a key; without it the
        // member pointer would be ambiguous.
        record->AddProperty(
            NewRTIFunctionProperty<D, static_cast<void (D::*)(const Qo::PureString&)>(&D::SetCaption)>(
                "SetCaption"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::SetTooltip>("SetTooltip"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::SetIcon>("SetIcon"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::SetAnimDelay>("SetAnimDelay"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::ScriptEnable>("Enable"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::ScriptDisable>("Disable"));
    }

    // Delay waits before the clip, Playing waits for its end, and Idle is the one state in which
    // focus clips are started. Entrance and exit use the same values and are told apart by the
    // Active flag.
    enum eAnimStates { Anim_Delay = 0, Anim_Playing = 1, Anim_Idle = 2 };
    // The values are taken from TooltipMachine, so m_TooltipState can be handed to it without
    // conversion.
    enum eTooltipStates {
        Tooltip_Hidden = KELWidgets::TooltipMachine::Hidden,
        Tooltip_Waiting = KELWidgets::TooltipMachine::Waiting,
        Tooltip_Showing = KELWidgets::TooltipMachine::Showing,
        Tooltip_Shown = KELWidgets::TooltipMachine::Shown,
        Tooltip_Hiding = KELWidgets::TooltipMachine::Hiding,
    };

    cMenuButtonComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                         const Qo::PureString& nodeName, int id, float delay, bool autoActivate);
    cMenuButtonComponent() {}

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void Disable() override;
    void Enable() override;
    void SetupNodes() override;
    const Qo::PureUcs2& GetTooltip() override;
    Qo::PureString GetDMDClip() const override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& gesture) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    // Stores the key; shown at once while active (hidden again while waiting for the delay).
    void SetCaption(const Qo::PureString& key);
    // Shows a text; clearKey forgets the stored key so that activation keeps the text.
    void SetCaption(const Qo::PureUcs2& text, bool clearKey);
    // The text is not looked up until GetTooltip is called.
    void SetTooltip(const Qo::PureString& key) { m_TooltipKey.set(key); }
    void SetIcon(bool on);
    // Read by the next Activate or Deactivate; a delay already running keeps its remaining time.
    void SetAnimDelay(float delay) { m_Delay = delay; }
    void SetSaturation(float saturation);
    void ScriptEnable() { Enable(); }
    void ScriptDisable() { Disable(); }
    const Qo::Fp::Transformable_MaxRectangle* GetAutoNavRectangle() const;

    // m_Pressed: the pressed plate, shown while Enter or a touch holds the button.
    cGUIQOMovieNodeOwner m_Caption, m_CaptionForIcon, m_Anim, m_Btn, m_Data, m_Area, m_Touch, m_Saturation,
        m_Tooltip, m_TooltipAnim, m_Icon, m_Selection, m_Pressed;
    Qo::EmbeddedString<64> m_CaptionKey;
    Qo::EmbeddedString<64> m_TooltipKey;
    float m_Delay = kMenuWidgetNoDelay;
    // Time still to wait, in the unit of Update's dt; it has a meaning in Anim_Delay alone.
    float m_DelayLeft = 0;
    int32_t m_AnimState = Anim_Idle;
    // Index of the "in" or "out" clip chosen last, or negative if the player has no such clip.
    int32_t m_Clip = -1;
    int32_t m_TooltipState = Tooltip_Hidden;
    float m_TooltipTimer = 0;
    // Enter went down on the button and no frame has passed without its held event since.
    bool m_PadHeld = false;
    // Set by the held event and cleared by each Update, which is how a missing event is noticed.
    bool m_PadHeldSeen = false;
    tKELAutoNavInterface<cMenuButtonComponent> m_AutoNav{this};

protected:
    bool Bind(cGUIQOMovieNodeOwner& owner, const char* path);
    void PlayClip(const char* name);
    void SetCaptionAlpha(float alpha);
    void SetCaptionColor(bool selected);
    void ShowPressed(bool pressed);
    void PressSound();
    void StartTooltip();
    void UpdateTooltip(float dt);
    void FinishTooltip();
    // The comparison is strict: -0.5 and below mean no delay, while 0 counts as one and waits for
    // the next Update.
    bool HasDelay() const { return m_Delay > kMenuWidgetNoDelay; }
};

// Differs from cMenuButtonComponent in having separate states for leaving, and in handing focus to
// its navigation layout when touched. Its button handler does not test for being active or busy.
class cMETROMenuButtonComponent : public cBasicNavComponent {
public:
    QO_RTI_CONCRETE(cMETROMenuButtonComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicNavComponent>(record, p);
        AddAutoNavInterface<D>(record);
    }

    // The order matters: focus clips are allowed from State_Idle upwards, which shuts out Delay
    // and In. Out ends in OutDone after its clip, OutDelay in OutDelayDone without one.
    enum eStates {
        State_Delay = 0,
        State_In = 1,
        State_Idle = 2,
        State_Out = 32,
        State_OutDone = 33,
        State_OutDelay = 64,
        State_OutDelayDone = 65,
    };

    cMETROMenuButtonComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                              const Qo::PureString& nodeName, int id)
        : cBasicNavComponent(group, movie, nodeName, id) {}
    cMETROMenuButtonComponent() {}
    ~cMETROMenuButtonComponent() override { m_IconTexture.Destroy(); }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void Disable() override;
    void Enable() override;
    void SetupNodes() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& gesture) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    void SetIconTexture(const Qo::PureString& name);
    void SetAnimDelay(float delay) { m_Delay = delay; }
    const Qo::Fp::Transformable_MaxRectangle* GetAutoNavRectangle() const;

    cGUIQOMovieNodeOwner m_Caption, m_Area, m_Anim, m_Icon;
    cGUIQOTexture m_IconTexture;
    float m_Delay = kMenuWidgetNoDelay;
    // Also records how far the entrance got: -1 once it is complete, which lets Deactivate play
    // the "out" clip instead of waiting out the delay.
    float m_DelayLeft = 0;
    int32_t m_State = State_Idle;
    // The pad that pressed last, or -1 for a touch; written just before the pressed event.
    int32_t m_PressDevice = -1;
    tKELAutoNavInterface<cMETROMenuButtonComponent> m_AutoNav{this};

protected:
    bool Bind(cGUIQOMovieNodeOwner& owner, const char* path);
    void PlayClip(const char* name);
    void SetCaptionAlpha(float alpha);
};

// A button without delay or entrance, ready for touch as soon as it is activated. Its only motion
// is the focus clip, so Update is empty.
class cMenuSetButtonComponent : public cMenuSetBasicComponent {
public:
    QO_RTI_CONCRETE(cMenuSetButtonComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cMenuSetBasicComponent>(record, p);
        AddAutoNavInterface<D>(record);
    }

    using cMenuSetBasicComponent::cMenuSetBasicComponent;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void PostInitialize() override { SetupNodes(); }
    void SetupNodes() override;
    void Activate() override;
    void Update(float) override {}
    void Deactivate() override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnGesture(GUI::sGestureData& gesture) override;
    const Qo::Fp::Transformable_MaxRectangle* GetAutoNavRectangle() const {
        return cGUIButtonComponent::GetAutoNavRectangle();
    }

    // Clip 0 is played on gaining focus and clip 1 on losing it.
    cGUIQOMovieNodeOwner m_Anim;
    int32_t m_PressSound = KELGUI::SFX_ButtonPress; // "gomb_megnyomas"
    tKELAutoNavInterface<cMenuSetButtonComponent> m_AutoNav{this};
};

// Holds a list of entries and the chosen index, stepped by pad, by Confirm or by touch buttons.
// The index changes at once, while the picture follows when the old option has faded out.
class cMenuSetChooserBaseComponent : public cMenuSetBasicComponent {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cMenuSetBasicComponent>(record, p);
    }

    enum eFades { Fade_None = 0, Fade_Out = 1, Fade_In = 2 };
    // Alpha change per Update call, whatever the frame time.
    static constexpr float kFadeStep = 0.2f;

    cMenuSetChooserBaseComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                                 const Qo::PureString& nodeName, int id);
    cMenuSetChooserBaseComponent();

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void PostInitialize() override;
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGesture(GUI::sGestureData& gesture) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    // Draws the entry m_Selected points to. It is also called before a change, to restore the old
    // entry, so it must work from m_Selected alone and bear being repeated.
    virtual void SetOption() = 0;
    // Receives values from 0 up to m_FullAlpha during a fade.
    virtual void SetOptionAlpha(float alpha) = 0;
    // Called by Activate ahead of SetOption, once m_Selected is no longer -1.
    virtual void SetOptionPos() = 0;

    void AddEntry(const Qo::PureString& text) { m_Entries.add(Qo::String(text)); }
    void SetSelected(int index);
    // Gives -1 until an index is stored or the widget is first activated.
    int GetSelected() const { return m_Selected; }
    // Touch-button clicks: the next id steps forwards, the previous one back.
    void OnClicked(int id);
    const Qo::Fp::Transformable_MaxRectangle* GetAutoNavRectangle() const {
        return cGUIButtonComponent::GetAutoNavRectangle();
    }

    cGUIQOMovieNodeOwner m_Name, m_Anim;
    Qo::DynamicArray<Qo::String> m_Entries;
    int32_t m_Selected = -1;
    int32_t m_Fade = Fade_None;
    float m_Alpha = 1.0f;
    // Upper end of the fade, read again from the "Name" text at each activation.
    float m_FullAlpha = 1.0f;
    // Serves both as the pad button that steps forwards and as the id that OnClicked compares, so
    // a touch button must carry the same code.
    int32_t m_NextButton = GUI::Button_Right;
    int32_t m_PrevButton = GUI::Button_Left;
    cGUIAnimatedTouchButton* m_PrevTouch = nullptr; // owned; a derived class may create them
    cGUIAnimatedTouchButton* m_NextTouch = nullptr;
    tSimpleGUITouchButtonTarget<cMenuSetChooserBaseComponent> m_TouchTarget{this};

    ~cMenuSetChooserBaseComponent() override;

protected:
    void Step(int step);
    // Calls f for those touch buttons that exist, the previous one first; with none created it
    // does nothing.
    template <class F> void ForTouchButtons(F f) {
        if (m_PrevTouch != nullptr)
            f(*m_PrevTouch);
        if (m_NextTouch != nullptr)
            f(*m_NextTouch);
    }
};

// Two entries (0 off, 1 on) shown as a light on the previous or the next side.
class cMenuSetSwitchComponent : public cMenuSetChooserBaseComponent {
public:
    QO_RTI_CONCRETE(cMenuSetSwitchComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cMenuSetChooserBaseComponent>(record, p);
        AddAutoNavInterface<D>(record);
    }

    cMenuSetSwitchComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                            const Qo::PureString& nodeName, int id);
    cMenuSetSwitchComponent();

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void SetOption() override;
    // Lights do not fade, but the base class still counts the fade, so the lights change over when
    // its outward half is done.
    void SetOptionAlpha(float) override {}
    void SetOptionPos() override {}

    cGUIQOMovieNodeOwner m_PrevButtonNode, m_NextButtonNode;
    tKELAutoNavInterface<cMenuSetSwitchComponent> m_AutoNav{this};

private:
    // Both constructors call this, so "off" is index 0 and "on" index 1 however the switch is
    // created.
    void AddEntries();
};
