#pragma once

// The on-screen stick: a virtual analog stick drawn in a GUI movie. A finger dragged on its
// "Area" child deflects it by the finger's offset from the area's centre (length at most 1); the
// concrete class draws the knob and passes the deflection on. Code can drive it instead, with
// touches switched off (a tutorial showing the stick move).

#include "GUI/GUIBasicComponent.h"
#include "GUI/GUITouchArea.h"
#include "Qo/Math.h"

// The stick's area: converts its own touches (an owned touch reaches it without a ray) and
// takes a second finger while another is down.
class OnScreenStickTouchArea : public cGUITouchArea {
public:
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGesture(GUI::sGestureData& gesture) override;
    bool HandleMultiTouch() const override { return true; }
};

class cOnScreenStickBaseComponent : public tBasicTouchComponent<OnScreenStickTouchArea> {
public:
    static tAbstractClassRTI s_ClassRTI;

    enum eMode {
        Mode_Idle = 0,
        Mode_Emulation = 1, // a finger drives the stick
        Mode_Driven = 2,    // code drives the stick
    };

    cOnScreenStickBaseComponent() {}

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void Initialize() override {}
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override;
    void OnTouchEnter(int) override {}
    void OnGesture(GUI::sGestureData&) override {}
    // The touch area does the hit test.
    bool CheckTouch(const GUI::sTouchEventData&) const override { return false; }
    void AddTo(GUI::cGUITouchHandler* list) override;

    virtual void StartDrivenMode();
    // No report: the code that drives the stick knows where it is.
    virtual void SetDrivenStickPos(const Qo::Point2_float& knob, const Qo::Point2_float& output);
    virtual void FinishDrivenMode();
    virtual void StartEmulation();
    virtual void Emulate(const Qo::Point2_float& offset);
    virtual void FinishEmulation();
    // The concrete class reads the output (and knob) position and passes the deflection on.
    virtual void OnStickPositionChanged() = 0;
    // The concrete class places the knob at the travel radius times the knob position.
    virtual void MoveStickToPosition() = 0;

    // The deflection of an offset in area units, stored as knob and output position.
    void SetStickPos(const Qo::Point2_float& offset);
    float GetTravelRadius() const { return m_OuterRadius - m_KnobRadius; }

    // Parents and the touch-handler interface (the touch area) of a concrete descendant.
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicGUIComponent>(record, p);
        record->AddInterface(
            new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI, &TouchCast<D>));
    }

    cGUIQOMovieNodeOwner m_AreaNode;
    float m_OuterRadius = 0;
    float m_KnobRadius = 0;
    Qo::Point2_float m_KnobPos{0, 0};
    Qo::Point2_float m_OutputPos{0, 0};
    int32_t m_Mode = Mode_Idle;

private:
    template <class D> static cObjectPtr TouchCast(cObjectPtr p) {
        if (p.object == nullptr)
            return cObjectPtr();
        GUI::cGUITouchInputHandler* area = &static_cast<D*>(p.object)->m_TouchNode;
        return cObjectPtr(area, &GUI::cGUITouchInputHandler::s_ClassRTI);
    }
};
