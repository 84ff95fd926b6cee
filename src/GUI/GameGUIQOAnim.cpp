/*
 * Plays one clip at a time of an animation bound to a model. The activate and invert methods set
 * the clip's bounds and direction, and Update moves the iterator's time towards m_ClipEnd and
 * applies the pose. Init has to come first, and the owner must call Update for anything to move.
 */
#include "GUI/GameGUIQOAnim.h"

#include "Qo/Animation.h"
#include "Qo/Model.h"

void cGameGUIQOAnim::Init(Qo::Fp::Model& model, Qo::Fp::Animation* animation) {
    m_Animation = animation;
    if (animation)
        model.createAnimationInstance(*animation, m_Instance);
    else
        m_Instance.clear();
    // The iterator works on the instance, so it is set up again after each rebuild or clear.
    m_Iterator.initialize(m_Instance);
    Apply(0);
    m_ClipStart = 0;
    m_ClipEnd = 0;
    m_Playing = false;
    m_Backward = false;
    m_Finished = false;
    m_Loop = false;
    m_Clip = -1;
}

int cGameGUIQOAnim::GetClipCount() const {
    return m_Animation ? m_Animation->clips.getCount() : 0;
}

// Needs an animation and a valid index; the range checks against GetClipCount cover both, as it is
// 0 without an animation. At speed 30, frame 45 is 1.5 s.
float cGameGUIQOAnim::ClipStartTime(int i) const {
    return m_Animation->clips[i].start / m_Animation->speed;
}

float cGameGUIQOAnim::ClipEndTime(int i) const {
    return m_Animation->clips[i].end / m_Animation->speed;
}

void cGameGUIQOAnim::ActivateClip(int i) {
    if (i < 0 || i >= GetClipCount())
        return;
    m_ClipStart = ClipStartTime(i);
    m_ClipEnd = ClipEndTime(i);
    Apply(m_ClipStart);
    m_Finished = false;
    m_Backward = false;
    m_Clip = int8_t(i);
}

void cGameGUIQOAnim::ActivateClipReverted(int i) {
    if (i < 0 || i >= GetClipCount())
        return;
    // The bounds are swapped, so Update's target is again m_ClipEnd, now the lower time.
    m_ClipStart = ClipEndTime(i);
    m_ClipEnd = ClipStartTime(i);
    Apply(m_ClipStart);
    m_Finished = false;
    m_Backward = true;
    m_Clip = int8_t(i);
}

void cGameGUIQOAnim::InvertClip(int i, int j) {
    if (j < 0 || j >= GetClipCount())
        return;
    if (m_Playing && m_Clip == i) {
        const float startI = ClipStartTime(i);
        const float lengthI = ClipEndTime(i) - startI;
        float offset = ClipEndTime(j) - ClipStartTime(j);
        // a clip shorter than a millisecond counts as finished: j starts at its end
        if (lengthI >= 0.001f)
            offset *= 1.0f - (m_Iterator.time - startI) / lengthI;
        m_ClipStart = ClipStartTime(j);
        m_ClipEnd = ClipEndTime(j);
        m_Backward = false;
        m_Finished = false;
        m_Clip = int8_t(j);
        Apply(m_ClipStart + offset);
    } else {
        ActivateClip(j);
    }
    m_Playing = true;
}

void cGameGUIQOAnim::InvertClip(int i) {
    if (i < 0 || i >= GetClipCount())
        return;
    m_ClipStart = ClipEndTime(i);
    m_ClipEnd = ClipStartTime(i);
    m_Backward = true;
    m_Finished = false;
    // The time stays put and only the bounds and direction change; clip and playing flag are
    // already right.
    if (m_Playing && m_Clip == i)
        return; // turns round where it is
    Apply(m_ClipStart);
    m_Clip = int8_t(i);
    m_Playing = true;
}

void cGameGUIQOAnim::Update(float dt) {
    if (!m_Playing || !m_Animation)
        return;
    if (!m_Backward) {
        const float t = m_Iterator.time + dt;
        if (t < m_ClipEnd) {
            m_Iterator.forwardToAndApply(t);
        } else if (m_Loop) {
            // The overshoot carries into the next round: for a clip from 1 s to 2 s, t = 2.05
            // continues at 1.05.
            Apply(m_ClipStart + (t - m_ClipEnd));
        } else {
            m_Playing = false;
            m_Finished = true;
            // With no current clip, a later InvertClip starts its clip from the beginning or end
            // instead of mirroring this one.
            m_Clip = -1;
            Apply(m_ClipEnd);
        }
        return;
    }
    const float t = m_Iterator.time - dt;
    if (t > m_ClipEnd) {
        Apply(t);
    } else if (m_Loop) {
        // Here m_ClipStart is the higher time: with bounds 2 and 1, t = 0.95 wraps to 1.95.
        Apply(t - m_ClipEnd + m_ClipStart);
    } else {
        m_Playing = false;
        m_Backward = false;
        m_Finished = true;
        m_Clip = -1;
        Apply(m_ClipEnd);
    }
}
