#pragma once

// Sliders: a value between 0 and 1 changed by dragging along a slide area, by holding the
// pad's increase or decrease button (one step per frame) or by wheel steps of the pointer.
// cGUISlider poses its "ScrollAnim" clip at the value; the menu-set slider places its thumb
// along a slide bar. Both raise event 4 on every change and event 5 when a slide ends.

#include "GUI/GUIBasicComponent.h"
#include "GUI/GUITouchArea.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/KELAutoNav.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

class cGUISlider;
class cGameGUIQOAnim;

// The slide area: converts its own touches and gestures into rays through the movie's camera
// and, for a slider, forwards enter, leave and gestures to it.
class cGUISliderTouchArea : public cGUITouchArea {
public:
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& gesture) override;

    cGUISlider* m_Slider = nullptr; // not owned; null for an area that only reports its value
};

// The pad slide and the value taken from an area, shared by both sliders.
struct sSliderPadSlide {
    enum { Direction_None = 0, Direction_Increase = 1, Direction_Decrease = 2 };
    int32_t m_Direction = Direction_None;
    bool m_Held = false;
    int32_t m_HeldButton = -1;

    void Clear() {
        m_Direction = Direction_None;
        m_Held = false;
        m_HeldButton = -1;
    }
    // A held event of the increase or decrease button starts a slide or renews the running one.
    void OnHeld(int button, int increase, int decrease);
    // One step: the value's change this frame; false (and the slide cleared) when the button
    // was let go, which ends the slide.
    bool Step(float step, float& delta);
};

// The value for an area position p with end margin m (the area's start gives 1 unless
// reversed).
float SliderValueFromPosition(float p, float margin, bool reversed);

class cGUISlider : public tBasicNavComponent<cGUISliderTouchArea> {
public:
    QO_RTI_CONCRETE(cGUISlider)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicGUIComponent>(record, p);
        AddAutoNavInterface<D>(record);
        record->AddInterface(
            new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI, [](cObjectPtr o) {
                if (o.object == nullptr)
                    return cObjectPtr();
                GUI::cGUITouchInputHandler* area = &static_cast<D*>(o.object)->m_TouchNode;
                return cObjectPtr(area, &GUI::cGUITouchInputHandler::s_ClassRTI);
            }));
        record->AddInterface(
            new cInterfaceDefinitionBase(GUI::cGUINavigationNode::s_ClassRTI, [](cObjectPtr o) {
                if (o.object == nullptr)
                    return cObjectPtr();
                GUI::cGUINavigationNode* node = &static_cast<D*>(o.object)->m_NavNode;
                return cObjectPtr(node, &GUI::cGUINavigationNode::s_ClassRTI);
            }));
    }

    struct sDescriptor {
        int16_t m_IncreaseButton = GUI::Button_Right;
        int16_t m_DecreaseButton = GUI::Button_Left;
        float m_Step = 0.01f;
        float m_Margin = 0.0f;
        int16_t m_GestureFilter = cGUITouchAreaBase::Filter_Horizontal;
        bool m_Reversed = false;
    };

    enum eStates {
        State_Off = -1,
        State_Delay = 0,
        State_Anim = 1,
        State_Ready = 2,
        State_Dragging = 3,
        State_Finishing = 5,
    };
    static constexpr float kWheelTime = 0.3f;
    static constexpr float kWheelFactor = 3.0f;
    static constexpr float kDisabledAlpha = 0.4f;
    static constexpr float kNoDelay = -0.5f;

    cGUISlider(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
               const Qo::PureString& nodeName, const sDescriptor& descriptor, int id, float delay);
    cGUISlider();

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void Initialize() override { m_Value = 0; }
    void PostInitialize() override;
    void SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) override;
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void Disable() override;
    void Enable() override;
    const Qo::PureUcs2& GetTooltip() override;
    Qo::PureString GetDMDClip() const override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnGesture(GUI::sGestureData& gesture) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override {
        return m_TouchNode.CheckTouch(event);
    }
    virtual void AddTo(GUI::cGUITouchHandler* list) { list->AddEventHandler(&m_TouchNode); }

    // Clamped to [0, 1]; the pose follows in Update, no event.
    void SetValue(float value);
    // Clamped, posed at once, event 4.
    void SetValue_(float value);
    float GetValue() const { return m_Value; }
    void SetCaptionKey(const Qo::PureString& key) { m_CaptionKey.set(key); }
    void SetTooltipKey(const Qo::PureString& key) { m_TooltipKey.set(key); }
    const Qo::Fp::Transformable_MaxRectangle* GetAutoNavRectangle() const;

    sDescriptor m_Descriptor;
    float m_Value = 0;
    float m_Delay = 0;
    float m_DelayLeft = 0;
    int32_t m_InClip = -1;
    int32_t m_Clip = -1; // the clip of "Anim" the delay starts
    int32_t m_State = State_Off;
    sSliderPadSlide m_Slide;
    float m_WheelTimer = -1;
    Qo::EmbeddedString<64> m_CaptionKey;
    Qo::EmbeddedString<64> m_TooltipKey;
    cGUIQOMovieNodeOwner m_Anim, m_ScrollAnim, m_Caption, m_SlideArea, m_Data;
    tKELAutoNavInterface<cGUISlider> m_AutoNav{this};

protected:
    void PoseScrollAnim();
    void SetValueFromArea();
    void InitTouchArea();
    void PlayAnimClip(const char* name);

private:
    void Init();
};

// A slider of the menu sets: its thumb is placed by code along "SlideBar".
class cMenuSetSliderComponent : public cMenuSetBasicComponent {
public:
    QO_RTI_CONCRETE(cMenuSetSliderComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cMenuSetBasicComponent>(record, p);
        AddAutoNavInterface<D>(record);
    }

    enum eStates { State_Inactive = -1, State_Ready = 0, State_Dragging = 1 };

    cMenuSetSliderComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                            const Qo::PureString& nodeName, int id);
    cMenuSetSliderComponent() { Init(); }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void PostInitialize() override;
    void SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) override;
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

    void SetValue(float value);
    void SetValue_(float value);
    float GetValue() const { return m_Value; }
    void UpdateThumbPosition();
    const Qo::Fp::Transformable_MaxRectangle* GetAutoNavRectangle() const {
        return cGUIButtonComponent::GetAutoNavRectangle();
    }

    cGUIQOMovieNodeOwner m_Caption, m_SlideArea, m_SlideBar, m_Thumb, m_Selection, m_Anim;
    cGUISliderTouchArea m_SlideTouch;
    float m_Value = 0;
    float m_DrawnValue = -1;
    // The owner may change these; they start as cGUISlider's defaults.
    int32_t m_IncreaseButton = GUI::Button_Right;
    int32_t m_DecreaseButton = GUI::Button_Left;
    int32_t m_GestureFilter = cGUITouchAreaBase::Filter_Horizontal;
    float m_Step = 0.01f;
    float m_Margin = 0.0f;
    int32_t m_State = State_Inactive;
    sSliderPadSlide m_Slide;
    tKELAutoNavInterface<cMenuSetSliderComponent> m_AutoNav{this};

private:
    void Init() {}
    void InitTouchArea();
    void SetValueFromArea();
};
