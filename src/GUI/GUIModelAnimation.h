#pragma once

// Moves a movie model node between two placements by a position from 0 to 1 played at a
// speed (negative plays backwards); screens use it for sliding and turning panels.

#include "GUI/GUIQOMovieNodeOwner.h"
#include "Qo/Math.h"

class cGUIQOModelNode;

class cGUIModelAnimation {
public:
    cGUIModelAnimation() {}
    virtual ~cGUIModelAnimation() {}

    virtual void SetTarget(Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOModelNode* node);
    virtual void Play(float speed);
    // Plays between from and to (either way round); with seek, starts at from.
    virtual void Play(float speed, float from, float to, bool seek);
    // Plays from the current position towards the target and stops there.
    virtual void PlayTo(float target, float speed);
    virtual void Seek(float position);
    virtual void Update(float dt);
    virtual void Stop() { m_Playing = false; }
    virtual void Reset();
    // The node's offset matrix at a position.
    virtual void Seek_(float position, Qo::Matrix_float& out) = 0;

    cGUIQOMovieNodeOwner m_Owner;
    bool m_Playing = false;
    float m_Position = 0.0f;
    float m_Speed = 0.0f;
    float m_Min = 0.0f;
    float m_Max = 1.0f;

private:
    void Apply();
};

// Blends between a start and an end matrix.
class cGUIBasicModelAnimation : public cGUIModelAnimation {
public:
    cGUIBasicModelAnimation() {}

    void Init(const Qo::Matrix_float& start, const Qo::Matrix_float& end) {
        m_Start = start;
        m_End = end;
    }
    // Rotation along the shorter arc, translation linear, no scale; x and y of the
    // translation cut to hundredths so that the placement lands on stable values.
    void Seek_(float position, Qo::Matrix_float& out) override;

    Qo::Matrix_float m_Start = Qo::Matrix_float::identity;
    Qo::Matrix_float m_End = Qo::Matrix_float::identity;
};
