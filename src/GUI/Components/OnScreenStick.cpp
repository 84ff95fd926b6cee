/*
 * Turns a finger's offset on the stick's area into a deflection and hands it to the concrete
 * class. Update polls the touch area: movement starts emulation, each further frame feeds the
 * current offset through SetStickPos and OnStickPositionChanged, and a lifted finger centres the
 * stick. Driven mode bypasses all this, so StartDrivenMode and FinishDrivenMode must be paired to
 * give the stick back to the finger.
 */
#include "GUI/Components/OnScreenStick.h"

#include <cmath>

tAbstractClassRTI cOnScreenStickBaseComponent::s_ClassRTI(Qo::PureString("cOnScreenStickBaseComponent"));

bool OnScreenStickTouchArea::OnTouchEvent(GUI::sTouchEventData& event) {
    ConvertToRay(event);
    return cGUITouchArea::OnTouchEvent(event);
}

void OnScreenStickTouchArea::OnGesture(GUI::sGestureData& gesture) {
    ConvertToRay(gesture);
    cGUITouchArea::OnGesture(gesture);
}

void cOnScreenStickBaseComponent::PostInitialize() {
    m_Mode = Mode_Idle;
    SetupNodes();
}

void cOnScreenStickBaseComponent::SetupNodes() {
    m_AreaNode.Set(m_NodeOwner.m_Movie, m_NodeOwner.GetNodeByName(Qo::PureString("Area")));
    m_TouchNode.Init(m_NodeOwner.m_Movie, m_AreaNode.m_Node, cGUITouchAreaBase::Filter_Any,
                     cGUITouchAreaBase::Type_AbsoluteUnits);
    // Shown only by its own Activate.
    m_NodeOwner.Hide();
    if (m_NodeOwner.m_Node != nullptr)
        m_NodeOwner.m_Node->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
}

void cOnScreenStickBaseComponent::AddTo(GUI::cGUITouchHandler* list) {
    if (list != nullptr)
        list->AddEventHandler(&m_TouchNode);
}

void cOnScreenStickBaseComponent::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    m_NodeOwner.Show();
    m_KnobPos = Qo::Point2_float{0, 0};
    m_OutputPos = Qo::Point2_float{0, 0};
    m_TouchNode.Activate();
    m_Mode = Mode_Idle;
}

// Driven mode falls into the default branch, so a frame update leaves positions set by code alone.
void cOnScreenStickBaseComponent::Update(float) {
    switch (m_Mode) {
    case Mode_Idle:
        // A finger that rests without moving does not start the stick.
        if (m_TouchNode.IsProcessing() && m_TouchNode.m_Moved)
            StartEmulation();
        break;
    case Mode_Emulation:
        // The first frame used the start point; from here on the current offset counts.
        if (m_TouchNode.IsProcessing())
            Emulate(m_TouchNode.m_Value);
        else
            FinishEmulation();
        break;
    default:
        break;
    }
}

void cOnScreenStickBaseComponent::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | GUI::ComponentFlag_Deactivating);
    m_TouchNode.Deactivate();
}

void cOnScreenStickBaseComponent::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | GUI::ComponentFlag_Deactivating);
    // Unlike Deactivate, this also hides the node, but only while its movie is shown.
    if (m_NodeOwner.m_Movie && m_NodeOwner.m_Movie->m_Shown)
        m_NodeOwner.Hide();
    m_TouchNode.Deactivate();
}

void cOnScreenStickBaseComponent::StartEmulation() {
    m_Mode = Mode_Emulation;
    // The first deflection is where the finger came down.
    Emulate(m_TouchNode.m_StartPoint);
}

void cOnScreenStickBaseComponent::Emulate(const Qo::Point2_float& offset) {
    SetStickPos(offset);
    OnStickPositionChanged();
}

void cOnScreenStickBaseComponent::FinishEmulation() {
    m_Mode = Mode_Idle;
    m_KnobPos = Qo::Point2_float{0, 0};
    m_OutputPos = Qo::Point2_float{0, 0};
    // The centred position is reported too, otherwise the concrete class would keep passing on the
    // last deflection.
    OnStickPositionChanged();
}

// With a travel radius of 50, the offset (15, 20) gives (0.3, 0.4), while (60, 80) has length 100
// and gives (0.6, 0.8), which has length 1. An offset of zero without a radius stays at zero, so
// neither division can meet a zero.
void cOnScreenStickBaseComponent::SetStickPos(const Qo::Point2_float& p) {
    const float radius = GetTravelRadius();
    const float length = std::sqrt(p.x * p.x + p.y * p.y);
    Qo::Point2_float deflection{0, 0};
    if (radius > 0.0f && length <= radius)
        deflection = Qo::Point2_float{p.x / radius, p.y / radius};
    else if (length > 0.0f)
        // Outside the circle, or without a travel radius: full deflection toward the finger.
        deflection = Qo::Point2_float{p.x / length, p.y / length};
    m_KnobPos = deflection;
    m_OutputPos = deflection;
}

void cOnScreenStickBaseComponent::StartDrivenMode() {
    m_Mode = Mode_Driven;
    m_TouchNode.InvalidateTouch();
    m_TouchNode.Deactivate();
}

void cOnScreenStickBaseComponent::SetDrivenStickPos(const Qo::Point2_float& knob,
                                                    const Qo::Point2_float& output) {
    // Here knob and output may differ, whereas SetStickPos stores the same value in both.
    m_KnobPos = knob;
    m_OutputPos = output;
    MoveStickToPosition();
}

void cOnScreenStickBaseComponent::FinishDrivenMode() {
    m_Mode = Mode_Idle;
    m_TouchNode.InvalidateTouch();
    m_TouchNode.Activate();
    m_KnobPos = Qo::Point2_float{0, 0};
    m_OutputPos = Qo::Point2_float{0, 0};
    MoveStickToPosition();
}
