#pragma once

// The animated spring in the table logic: a mechanism of the table model moved by a mechanic
// animation. The logic sets a target; the body goes up to a higher one at once and falls to a
// lower one with constant acceleration, kicking a ball it touches while it falls.

#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLResource.h"

namespace Physics {
class AnimatedSpring;
} // namespace Physics

class GLAnimation;

GL_DECLARE_OBJECT_PVP(GLAnimation, GLAnimation)

class GLAnimatedSpring : public GLResourceTarget {
    GL_DECLARE_TARGET(GLAnimatedSpring)
public:
    ~GLAnimatedSpring() override;

    void InitializeGeometry() override;
    void DestroyGeometry() override;
    // The body finds its channel with the table's initialisation; a spring that cannot pose
    // anything says so once here.
    void PostInitialize() override;

    Physics::AnimatedSpring* GetBody() const { return body; }

    void OnsetTargetPosition(const float& p);
    void OnsetStrength(const float& v);
    void OnsetAcceleration(const float& v);

    void Setgeometry(const GLStr& v) { geometry.Set(v); }
    const GLStr& Getgeometry() const { return geometry; }
    void Setstrength(const float& v) { strength = v; }
    const float& Getstrength() const { return strength; }
    // A negative acceleration, or one that is not a finite number, is refused with a logged
    // error (here and in the slot): the spring keeps its value.
    void Setaccleration(const float& v);
    const float& Getaccleration() const { return acceleration; }
    void Setmecha(GLAnimation* const& v) { mecha = v; }
    GLAnimation* const* Getmecha() const { return &mecha; }

    // ---- fields, in this order -------------------------------------------------------------
    GLStr geometry;
    float strength = 4.0f;
    float acceleration = 16.0f;
    GLAnimation* mecha = nullptr;
    Physics::AnimatedSpring* body = nullptr;
};
