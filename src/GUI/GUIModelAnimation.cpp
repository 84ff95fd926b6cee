/*
 * Drives a node's offset matrix from a position that Update advances by speed times dt. Play and
 * PlayTo set the speed, limits and playing flag, while Seek and Update change the position and
 * pass it through Seek_ to the target node. Without a model node as target the matrix is computed
 * and dropped.
 */
#include "GUI/GUIModelAnimation.h"

#include "GUI/GUIQOMovieNodes.h"

#include <cmath>

void cGUIModelAnimation::SetTarget(Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOModelNode* node) {
    m_Owner.Set(movie, static_cast<cGUIQOMovieNode*>(node));
}

// Keeps the limits of the last ranged Play or PlayTo; Reset leaves them alone too.
void cGUIModelAnimation::Play(float speed) {
    m_Speed = speed;
    m_Playing = true;
}

void cGUIModelAnimation::Play(float speed, float from, float to, bool seek) {
    m_Speed = speed;
    m_Playing = true;
    // Keeps m_Min the lower limit: speed -2 from 1 to 0 gives limits 0 and 1.
    m_Min = speed > 0.0f ? from : to;
    m_Max = speed > 0.0f ? to : from;
    if (seek)
        Seek(from);
}

void cGUIModelAnimation::PlayTo(float target, float speed) {
    // Speed is given as a positive amount and the sign is chosen here: from 0.8 to 0.3 at speed 2
    // plays at -2 with limits 0.3 and 1.
    if (m_Position > target) {
        m_Min = target;
        m_Max = 1.0f;
        m_Speed = -speed;
    } else {
        m_Min = 0.0f;
        m_Max = target;
        m_Speed = speed;
    }
    m_Playing = true;
}

void cGUIModelAnimation::Apply() {
    cGUIQOModelNode* node = cGUIQOMovieNode::AsModelNode(m_Owner.m_Node);
    Qo::Matrix_float offset;
    Seek_(m_Position, offset);
    if (node != nullptr)
        node->SetOffsetMatrix(offset);
}

void cGUIModelAnimation::Seek(float position) {
    m_Position = position;
    Apply();
}

void cGUIModelAnimation::Update(float dt) {
    if (std::fabs(dt) < 1e-6f || !m_Playing)
        return;
    m_Position += m_Speed * dt;
    if (m_Position >= m_Max) {
        m_Position = m_Max;
        m_Playing = false;
    } else if (m_Position <= m_Min) {
        m_Position = m_Min;
        m_Playing = false;
    }
    Apply();
    if (cGUIQOModelNode* node = cGUIQOMovieNode::AsModelNode(m_Owner.m_Node))
        node->ValidateWorldMatrix();
}

void cGUIModelAnimation::Reset() {
    m_Owner.Invalidate();
    m_Position = 0.0f;
    m_Speed = 0.0f;
    m_Playing = false;
}

void cGUIBasicModelAnimation::Seek_(float position, Qo::Matrix_float& out) {
    out.loadInterpolated_acute_noscale(m_Start, m_End, position);
    // Truncation goes towards zero: 1.239 becomes 1.23 and -1.239 becomes -1.23.
    out.m[12] = std::trunc(100.0f * out.m[12]) / 100.0f;
    out.m[13] = std::trunc(100.0f * out.m[13]) / 100.0f;
}
