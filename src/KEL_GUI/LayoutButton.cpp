/*
 * Fits a game button into a layout container in two passes. OnMeasure must come first: it derives
 * one uniform scale from the container's limits and stores it, and LayoutMatrix then reads that
 * scale to build the matrix OnLayout passes to the button. Sizes are whole pixels on the layout
 * side and GUI units on the button's side.
 */
#include "KEL_GUI/LayoutButton.h"

#include "Qo/TransformableKinds.h"

#include <cmath>

void cLayoutButton::OnMeasure(const GUI::sGUILayoutMeasureParam& constraint) {
    m_Width = m_Owner ? int(m_Owner->GetWidth() * 100.0f) : 0;
    m_Height = m_Owner ? int(m_Owner->GetHeight() * 100.0f) : 0;
    const int own[2] = {m_Width, m_Height};
    m_Scaled = false;
    m_Scale = 1.0f;
    for (int axis = 0; axis < 2; ++axis) {
        const GUI::sGUILayoutMeasureParam::sAxis& limit = constraint.m_Axis[axis];
        // An empty button cannot be scaled to anything.
        if (own[axis] <= 0)
            continue;
        bool asks = false;
        if (limit.m_Mode == GUI::LayoutMode_Exact)
            asks = own[axis] != limit.m_Size;
        else if (limit.m_Mode == GUI::LayoutMode_AtMost)
            asks = own[axis] > limit.m_Size;
        if (!asks)
            continue;
        // A button of 200 x 100 asked for exactly 100 wide and at most 80 high gets factors 0.5
        // and 0.8, so m_Scale becomes 0.5 and the measured size 100 x 50.
        const float factor = float(limit.m_Size) / float(own[axis]);
        // Both axes asking: the smaller factor keeps the button inside both.
        if (!m_Scaled || factor < m_Scale)
            m_Scale = factor;
        m_Scaled = true;
    }
    if (m_Scaled) {
        m_MeasuredSize.m_Width = int(float(m_Width) * m_Scale);
        m_MeasuredSize.m_Height = int(float(m_Height) * m_Scale);
    } else {
        m_MeasuredSize.m_Width = m_Width;
        m_MeasuredSize.m_Height = m_Height;
    }
}

float cLayoutButton::Snap(float v) {
    if (std::fabs(v) < 0.0001f)
        return 0.0f;
    const float magnitude = float(int(std::fabs(v) * 100.0f + 0.5f)) / 100.0f;
    return v < 0.0f ? -magnitude : magnitude;
}

Qo::Matrix_float cLayoutButton::LayoutMatrix(int x, int y) const {
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    float tx = float(x) * 0.01f;
    // Layout y grows downwards and node y upwards, hence the sign.
    float ty = -float(y) * 0.01f;
    const bool pivot = m_Owner && m_Owner->NeedPivotCorrection();
    if (m_Scaled) {
        m(0, 0) = m_Scale;
        m(1, 1) = m_Scale;
        m(2, 2) = m_Scale;
    }
    if (pivot) {
        // The node's pivot is the rectangle's centre; the layout places its top-left corner.
        const float scale = m_Scaled ? m_Scale : 1.0f;
        // At x 100, y 50 a 2.0 x 1.0 button scaled by 0.5 moves from (1.0, -0.5) to (1.5, -0.75).
        tx += m_Owner->GetWidth() * 0.5f * scale;
        ty -= m_Owner->GetHeight() * 0.5f * scale;
    }
    if (m_Scaled || pivot) {
        tx = Snap(tx);
        ty = Snap(ty);
    }
    m.setTranslation(Qo::Vector3_float{tx, ty, 0.0f});
    return m;
}

void cLayoutButton::OnLayout(const GUI::sGUILayoutRefPosition& position, const GUI::sGUILayoutSize&) {
    if (m_Owner)
        m_Owner->SetLayoutPosition(position.m_Node, LayoutMatrix(position.m_X, position.m_Y));
}
