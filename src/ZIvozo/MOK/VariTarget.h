#pragma once

// The vari-target in the table logic. GLVariTarget owns the physics body that a ball pushes
// back along the node's x axis against a spring; VariTargetInterface watches it once a frame
// and reports hits, the lock at the farthest point and the travel back.

#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLResource.h"

namespace Physics {
class VariTarget;
} // namespace Physics

class GLVariTarget : public GLResourceTarget {
    GL_DECLARE_TARGET(GLVariTarget)
public:
    ~GLVariTarget() override;

    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void Reset() override;

    // Registers the body with the play table under the geometry name; false leaves the target
    // without a body. Tests put their own placement here.
    virtual bool AddBody(Physics::VariTarget& target);
    Physics::VariTarget* GetBody() const { return body; }

    void Setgeometry(const GLStr& v) { geometry.Set(v); }
    const GLStr& Getgeometry() const { return geometry; }
    void Setstrength(const float& v) { strength = v; }
    const float& Getstrength() const { return strength; }
    void SetmassInverse(const float& v) { massInverse = v; }
    const float& GetmassInverse() const { return massInverse; }
    void SetmaxDistance(const float& v) { maxDistance = v; }
    const float& GetmaxDistance() const { return maxDistance; }
    void Setfriction0(const float& v) { friction0 = v; }
    const float& Getfriction0() const { return friction0; }
    void Setfriction1(const float& v) { friction1 = v; }
    const float& Getfriction1() const { return friction1; }
    void Setfriction2(const float& v) { friction2 = v; }
    const float& Getfriction2() const { return friction2; }
    void Setvelocity(const float& v) { velocity = v; }
    const float& Getvelocity() const { return velocity; }
    void SetlockTime(const float& v) { lockTime = v; }
    const float& GetlockTime() const { return lockTime; }

    // ---- fields, in this order -------------------------------------------------------------
    GLStr geometry;
    float strength = 200.0f;
    float massInverse = 2.0f;
    float maxDistance = 1.0f;
    float friction0 = 0.0f;
    float friction1 = 0.0f;
    float friction2 = 0.0f;
    float velocity = 0.1f;
    float lockTime = 1.0f;
    Physics::VariTarget* body = nullptr;
};

GL_DECLARE_OBJECT_PVP(GLVariTarget, GLVariTarget)

class VariTargetInterface : public GLResourceInterface {
    GL_DECLARE_TARGET(VariTargetInterface)
public:
    GL_SIGNAL_INDEX(posUpTo0)
    GL_SIGNAL_INDEX(peek)
    GL_SIGNAL_INDEX(targetLocked)
    GL_SIGNAL_INDEX(targetUnlocked)
    GL_SIGNAL_INDEX(hit)

    void PostInitialize() override;
    void Reset() override;
    void Pause(bool deallocate) override;
    void Continue() override;
    void Process(float dt) override;
    void EnableProcess() override;
    void DisableProcess() override;
    void Deallocate(GLResource* resource) override;

    Physics::VariTarget* Body() const { return Resource ? Resource->GetBody() : nullptr; }

    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }
    void Onset(const bool& on);
    void Onunlock();
    void OnsetStrength(const float& v);
    void OnsetLockTime(const float& v);

    void SetLastProcessEnabled(const bool& v) { LastProcessEnabled = v; }
    const bool& GetLastProcessEnabled() const { return LastProcessEnabled; }
    void SetLocked(const bool& v) { Locked = v; }
    const bool& GetLocked() const { return Locked; }
    void SetHitted(const bool& v) { Hitted = v; }
    const bool& GetHitted() const { return Hitted; }
    void SetResource(GLVariTarget* const& v) { Resource = v; }
    GLVariTarget* const* GetResource() const { return &Resource; }

    // ---- fields, in this order -------------------------------------------------------------
    bool LastProcessEnabled = false;
    bool Locked = false;
    bool Hitted = false;
    GLVariTarget* Resource = nullptr;
};
