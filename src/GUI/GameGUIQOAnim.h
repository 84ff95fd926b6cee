#pragma once

// The clip player of a GUI model animation: binds a shared animation to one model and plays
// its named clips forwards, backwards or mirrored from another clip ("in" and "out" clips
// that may turn round halfway). Times are seconds: a clip's frames divided by the speed.

#include <cstdint>

#include "Qo/AnimationInstance.h"

namespace Qo::Fp {
class Animation;
class Model;
} // namespace Qo::Fp

class cGameGUIQOAnim {
public:
    Qo::Fp::Animation* m_Animation = nullptr; // shared from the graphics library, not owned
    Qo::Fp::AnimationInstance m_Instance;
    Qo::Fp::AnimationIterator m_Iterator; // its time is the current time
    // Forwards start < end; backwards the start holds the clip's end and the end its start.
    float m_ClipStart = 0;
    float m_ClipEnd = 0;
    bool m_Playing = false;
    bool m_Backward = false;
    bool m_Finished = false;
    bool m_Loop = false;
    int8_t m_Clip = -1;

    cGameGUIQOAnim() {}
    cGameGUIQOAnim(const cGameGUIQOAnim&) = delete;
    cGameGUIQOAnim& operator=(const cGameGUIQOAnim&) = delete;

    // Binds the animation's channels to the model's nodes and applies time 0; idle, no clip.
    void Init(Qo::Fp::Model& model, Qo::Fp::Animation* animation);
    bool IsInitialized() const { return m_Animation != nullptr; }

    // Put clip i at its start (or, reverted, at its end, running backwards). Neither starts
    // playing: the caller sets playing and loop.
    void ActivateClip(int i);
    void ActivateClipReverted(int i);
    // Plays clip j forwards; when clip i is playing, j starts at i's progress mirrored, so an
    // "out" clip started halfway through its "in" clip plays its last half.
    void InvertClip(int i, int j);
    // Plays clip i backwards; when clip i is the one playing it turns round where it is.
    void InvertClip(int i);

    void Update(float dt);

    float GetTime() const { return m_Iterator.time; }
    int GetClipCount() const;

private:
    float ClipStartTime(int i) const;
    float ClipEndTime(int i) const;
    void Apply(float t) { m_Iterator.setToAndApply(t); }
};
