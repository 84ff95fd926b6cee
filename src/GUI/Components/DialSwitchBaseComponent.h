#pragma once

// Dial switches: a row or column of options seen through a window, dragged, flung or stepped
// with buttons, settling on the option nearest the window's centre. The dial is endless (the
// options repeat with the period of their total length); the linear switch bounds the
// position and the steps. Concrete classes supply the options and their visuals; the bases
// own the position, the motion, the touch handling and which option instances are visible.

#include "GUI/GUIBasicComponent.h"
#include "GUI/GUITouchArea.h"
#include "GUI/SmoothScroller.h"
#include "Qo/Array.h"

class cDialSwitchBaseComponent;

// The dial's touch area: touches pass through to other handlers until they become a drag.
class cGUIDialSwitchTouchArea : public cGUITouchArea {
public:
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnTouchEnter(int touchId) override;
    void OnGesture(GUI::sGestureData& gesture) override;
    void AddTo(GUI::cGUITouchHandler* list) override;

    cDialSwitchBaseComponent* m_Dial = nullptr;
};

class cDialSwitchBaseComponent : public tBasicNavComponent<cGUIDialSwitchTouchArea> {
public:
    static tAbstractClassRTI s_ClassRTI;

    // One visible instance of an option.
    struct sVisibleOption {
        int32_t m_OptionIndex = 0;
        float m_Size = 0.0f;
        float m_Position = 0.0f; // the option's centre plus a whole number of periods
        void* m_UserData = nullptr;
    };

    enum eStates {
        State_Idle = 0,
        State_TouchSwitch = 1,
        State_LinkedSwitch = 2,
        State_SwitchAnim = 3,
        State_FlickSwitch = 4,
        State_ButtonSwitch = 5,
        State_SizeChange = 6,
    };
    enum eAxes { Axis_Any = 0, Axis_Horizontal = 1, Axis_Vertical = 2 };

    cDialSwitchBaseComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                             const Qo::PureString& nodeName, int id);
    cDialSwitchBaseComponent();

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void Initialize() override {}
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override;
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    void OnFocused() override {}
    void OnFocusLost() override {}
    void OnTouchEnter(int) override {}
    void OnGesture(GUI::sGestureData& gesture) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override {
        return m_TouchNode.CheckTouch(event);
    }

    virtual void Next();
    virtual void Prev();
    virtual void StartButtonSwitch(float speed);
    virtual void StepButtonSwitch(int optionIndex);
    virtual void AddTo(GUI::cGUITouchHandler* list);
    virtual int GetReferenceOptionIndex() const { return -1; }
    virtual int GetUserData(int) const { return -1; }
    virtual void StartLinkedSwitch() {}
    virtual void LinkedSwitchFinished() {}
    virtual void OnFlick(GUI::sGestureData& gesture);
    virtual void OnScrollStarted() {}
    virtual void OnSwitchAnimStart() {}
    virtual void OnScrollFinished() {}
    virtual void OnSizeChangeFinished(bool) {}
    virtual void OnProcessLinkedSwitch(float) {}
    virtual void StartTouchSwitch();
    virtual void FinishTouchSwitch();
    virtual void UpdateScrollerSpeedFromTouch(float dt);
    virtual void UpdateDialAnim(const Qo::Point2_float& touchValue);
    virtual void UpdateSwitchAnim(float dt);
    virtual void UpdateFlickSwitch(float dt) { UpdateSwitchAnim(dt); }
    virtual void OnDialPositionChanged() { DefaultOnDialPositionChanged(); }
    // Builds the option list and sets the total length (and the step threshold, the
    // scroller's tuning, the linear bounds as needed).
    virtual void InitOptions() = 0;
    virtual void DeactivateVisibleOptions(bool final) = 0;
    virtual void DeactivateVisibleOption(int visibleIndex) = 0;
    // Fills size and position (the option's centre + offset) and shows its visual.
    virtual void SetupVisibleOption(sVisibleOption& option, float offset) = 0;
    virtual void UpdateVisibleOption(const sVisibleOption& option, float offsetFromCentre,
                                     float position) = 0;
    virtual int GetOptionNum() const = 0;
    // (centre, size) of the option in the first period.
    virtual Qo::Point2_float GetOptionInfo(int optionIndex) const = 0;

    // Index in the visible list of the instance nearest the position (target gets its
    // centre); -1 when none lies within 1000.
    int FindNearestTarget(float& target) const;
    void DefaultOnDialPositionChanged();
    void RemoveVisibleOptions(int first, int count);
    void AddOptionsTo(Qo::DynamicArray<sVisibleOption>& list, float start, float length);
    void AddVisibleOptionTo(Qo::DynamicArray<sVisibleOption>& list, int optionIndex, float, int period,
                            float);
    void AddVisibleOption(int optionIndex, float extraOffset, int period, float position);
    void UpdateDialPosToReference(int optionIndex, float referencePosition,
                                  const Qo::Point2_float& referenceOption);

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicGUIComponent>(record, p);
        record->AddInterface(
            new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI, &TouchCast<D>));
    }

    int32_t m_State = State_Idle;
    int32_t m_Axis = Axis_Any;
    int32_t m_TouchFilter = -1;
    int32_t m_TouchValueType = 0;
    cGUIQOMovieNodeOwner m_AreaNode;
    float m_AreaLength = 0.0f;
    float m_Position = 0.0f;
    float m_TouchStartPosition = 0.0f;
    float m_TotalLength = 0.0f;
    bool m_FirstActivation = true;
    bool m_TargetFixed = false;
    bool m_Locked = false;
    bool m_TouchSwitch = false;
    float m_StepThreshold = 0.0f;
    int32_t m_TargetOption = -1;
    float m_ButtonSwitchSpeed = 0.0f;
    cDialSwitchBaseComponent* m_LinkedSwitch = nullptr;
    Qo::DynamicArray<sVisibleOption> m_VisibleOptions;
    Qo::DynamicArray<sVisibleOption> m_ScratchOptions;
    cSmoothScroller m_Scroller;

protected:
    // The "Area" node's current width (horizontal axis) or height; 0 while unbound or hidden.
    float CurrentAreaLength() const;
    // A tracked touch that has moved.
    bool IsDragging() const { return m_TouchNode.IsProcessing() && m_TouchNode.m_Moved; }
    // The settle target after a release, before any bounds.
    void AimAtNearest();

private:
    template <class D> static cObjectPtr TouchCast(cObjectPtr p) {
        if (p.object == nullptr)
            return cObjectPtr();
        GUI::cGUITouchInputHandler* area = &static_cast<D*>(p.object)->m_TouchNode;
        return cObjectPtr(area, &GUI::cGUITouchInputHandler::s_ClassRTI);
    }
    void Init();
    // Brings the position into [0, L] together with the scroller; false when there is no
    // period to wrap by.
    bool WrapPosition();
};

// The bounded variant: drags clamp to the position bounds, settles to the target bounds, and
// button steps stop at the first and last option.
class cLinearSwitchBaseComponent : public cDialSwitchBaseComponent {
public:
    static tAbstractClassRTI s_ClassRTI;

    cLinearSwitchBaseComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                               const Qo::PureString& nodeName, int id)
        : cDialSwitchBaseComponent(group, movie, nodeName, id) {}
    cLinearSwitchBaseComponent() {}

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void StartButtonSwitch(float speed) override;
    void StepButtonSwitch(int optionIndex) override;
    void FinishTouchSwitch() override;
    void UpdateDialAnim(const Qo::Point2_float& touchValue) override;
    void UpdateSwitchAnim(float dt) override;
    void UpdateFlickSwitch(float dt) override { UpdateSwitchAnim(dt); }

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDialSwitchBaseComponent>(record, p);
    }

    float m_MinTarget = 0.0f;
    float m_MinPosition = 0.0f;
    float m_MaxTarget = 0.0f;
    float m_MaxPosition = 0.0f;
    int8_t m_MinOptionIndex = 0;
    int8_t m_MaxOptionIndex = 0;
};
