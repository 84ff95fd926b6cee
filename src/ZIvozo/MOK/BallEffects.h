#pragma once

// Small table-logic classes around the balls: the per-material-pair collision values and
// sounds, the shadow box and the vapour trail, the speed keeper and the three ball meters,
// and the converters that turn a physics contact into a ball number, a speed, a depth, a
// text or copies.

#include "Physics/Contact.h"
#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLConstants.h"
#include "ZIvozo/Common/Core/GLProcessable.h"
#include "ZIvozo/MOK/MOKScoreboard.h"

#include <cstdint>

class GLTable;
class SampleBase;

namespace Physics {
class Ball;
class Scene;
} // namespace Physics

namespace Qo::Fp {
class Space;
}

template <> struct GLArgumentType<Physics::Contact> {
    static const char* Name() { return "Physics::Contact"; }
};

// One ordered pair of ball materials: restitution and collision sound of the scene's table.
class BallCollisionParameters : public GLTarget {
    GL_DECLARE_TARGET(BallCollisionParameters)
public:
    ~BallCollisionParameters() override {}
    void Initialize() override;

    void OnsetMaterial_0(const long long& v);
    void OnsetMaterial_1(const long long& v);
    void OnsetRestitutionCoefficient(const float& v);
    void OnsetSfxMinVelocity(const float& v);
    void OnsetSfxMaxVelocity(const float& v);
    void OnsetSfxMinVolume(const float& v);
    void OnsetcollisionSfx(SampleBase* const& v);

    void Setmaterial_0(const long long& v) { material_0 = v; }
    const long long& Getmaterial_0() const { return material_0; }
    void Setmaterial_1(const long long& v) { material_1 = v; }
    const long long& Getmaterial_1() const { return material_1; }
    void SetRestitutionCoefficient(const float& v) { RestitutionCoefficient = v; }
    const float& GetRestitutionCoefficient() const { return RestitutionCoefficient; }
    void SetSfxMinVelocity(const float& v) { SfxMinVelocity = v; }
    const float& GetSfxMinVelocity() const { return SfxMinVelocity; }
    void SetSfxMaxVelocity(const float& v) { SfxMaxVelocity = v; }
    const float& GetSfxMaxVelocity() const { return SfxMaxVelocity; }
    void SetSfxMinVolume(const float& v) { SfxMinVolume = v; }
    const float& GetSfxMinVolume() const { return SfxMinVolume; }
    void SetcollisionSfx(SampleBase* const& v) { collisionSfx = v; }
    SampleBase* const* GetcollisionSfx() const { return &collisionSfx; }

    long long material_0 = 0;
    long long material_1 = 0;
    float RestitutionCoefficient = 0.9f;
    float SfxMinVelocity = 0.05f;
    float SfxMaxVelocity = 2.0f;
    float SfxMinVolume = 0.05f;
    SampleBase* collisionSfx = nullptr;

private:
    Physics::Scene* GetScene() const;
    bool MaterialsValid();
    // -1 when the object has no sample or the sample no sound.
    int32_t Sound() const;
    void Apply();
    // A slot's tail: takes the object's sound out of its (new) pair, then applies again.
    void Reapply();
    bool m_LoggedMaterial = false;
};

// Moves a ball's shadow to the height of a node and back to the ball's default.
class ShadowBox : public GLTarget {
    GL_DECLARE_TARGET(ShadowBox)
public:
    ~ShadowBox() override { geometry.Clear(); }
    void InitializeGeometry() override;
    void Initialize() override;
    void OnsetShadowLevel(const long long& ball);
    void OnresetShadowLevel(const long long& ball);

    void Setgeometry(const GLStr& v) { geometry.Set(v); }
    const GLStr& Getgeometry() const { return geometry; }
    GLStr geometry;

private:
    Qo::Fp::Space* m_Node = nullptr;
    GLTable* m_Host = nullptr;
};

// A speed-triggered particle trail on the balls named by the logic; the user's ball-trail
// flag (bit 1 of the arcade flags) suppresses every trail.
class VapourTrail : public ArcadeFX {
    GL_DECLARE_TARGET(VapourTrail)
public:
    static constexpr unsigned trailFlag = 2;
    // Above any reachable ball speed: the emitter stays quiet.
    static constexpr float trailOff = 1000.0f;

    ~VapourTrail() override { fxname.Clear(); }
    void Initialize() override;
    void Reset() override;
    void SetArcadeFXs(unsigned flags) override;
    void OnapplyToBall(const long long& ball);
    void OnremoveFromBall(const long long& ball);

    void SetStates(const int& v) { States = v; }
    const int& GetStates() const { return States; }
    void Setfxname(const GLStr& v) { fxname.Set(v); }
    const GLStr& Getfxname() const { return fxname; }
    void SetthresholdVelocity(const float& v) { thresholdVelocity = v; }
    const float& GetthresholdVelocity() const { return thresholdVelocity; }

    int States = 0;
    GLStr fxname;
    float thresholdVelocity = 1.0f;

private:
    void ApplyBall(int ball, unsigned flags);
    GLTable* m_Host = nullptr;
};

// Pulls the attached balls back into a speed band, once per frame.
class WackySpeedKeeper : public GLProcessableTarget<GLConstants::queueElements> {
    GL_DECLARE_TARGET(WackySpeedKeeper)
public:
    ~WackySpeedKeeper() override {}
    void Initialize() override;
    void Reset() override;
    bool PostLoad() override;
    void EnableProcess() override;
    void DisableProcess() override;
    void Process(float dt) override;

    void Onattach(const long long& ball);
    void Ondetach(const long long& ball);

    void SetBalls(const Qo::DynamicArray<long long>& v) { Balls = v; }
    const Qo::DynamicArray<long long>& GetBalls() const { return Balls; }
    void Setmin_speed(const float& v) { min_speed = v; }
    const float& Getmin_speed() const { return min_speed; }
    void Setspeed(const float& v) { speed = v; }
    const float& Getspeed() const { return speed; }
    void Setmax_speed(const float& v) { max_speed = v; }
    const float& Getmax_speed() const { return max_speed; }
    void Setsmooth_change(const float& v) { smooth_change = v; }
    const float& Getsmooth_change() const { return smooth_change; }

    Qo::DynamicArray<long long> Balls;
    float min_speed = 0.2f;
    float speed = 0.3f;
    float max_speed = 5.0f;
    float smooth_change = 0.0f;
    float pull = 0.0f;

private:
    GLTable* m_Host = nullptr;
};

// Answers a ball's speed.
class BallInformator : public GLTarget {
    GL_DECLARE_TARGET(BallInformator)
public:
    GL_SIGNAL_INDEX(ballSpeed)
    void OngetSpeed(const long long& ball);
};

// Answers a ball's velocity along a node's x axis (the axis as it is, not normalised).
class DirectionalSpeed : public GLTarget {
    GL_DECLARE_TARGET(DirectionalSpeed)
public:
    GL_SIGNAL_INDEX(speed)
    ~DirectionalSpeed() override { geometry.Clear(); }
    void PostInitialize() override;
    void OngetSpeed(const long long& ball);

    void Setgeometry(const GLStr& v) { geometry.Set(v); }
    const GLStr& Getgeometry() const { return geometry; }
    GLStr geometry;

private:
    Qo::Fp::Space* m_Node = nullptr;
};

// Answers a ball's distance (or its square) from a node.
class DistanceMeter : public GLTarget {
    GL_DECLARE_TARGET(DistanceMeter)
public:
    GL_SIGNAL_INDEX(distance)
    GL_SIGNAL_INDEX(distanceSquared)
    ~DistanceMeter() override { geometry.Clear(); }
    void InitializeGeometry() override;
    void OngetDistance(const long long& ball);
    void OngetDistanceSquared(const long long& ball);

    void Setgeometry(const GLStr& v) { geometry.Set(v); }
    const GLStr& Getgeometry() const { return geometry; }
    GLStr geometry;

private:
    bool Squared(const long long& ball, float& out);
    Qo::Fp::Space* m_Node = nullptr;
};

// ---- contact converters ----------------------------------------------------------------

// The number of the contact's ball in the host's ball list, -1 when none matches.
long long ContactBallNumber(GLEngine* engine, const Physics::Contact& contact);

class Cast_Contact_VOID : public GLTarget {
    GL_DECLARE_TARGET(Cast_Contact_VOID)
public:
    GL_SIGNAL_INDEX(signal)
    void Oncast(const Physics::Contact& contact);
};

class Cast_Contact_INT : public GLTarget {
    GL_DECLARE_TARGET(Cast_Contact_INT)
public:
    GL_SIGNAL_INDEX(signal)
    void Oncast(const Physics::Contact& contact);
};

class Cast_Contact_FLOAT : public GLTarget {
    GL_DECLARE_TARGET(Cast_Contact_FLOAT)
public:
    GL_SIGNAL_INDEX(signal)
    void Oncast(const Physics::Contact& contact);
};

class Cast_Contact_STRING : public GLTarget {
    GL_DECLARE_TARGET(Cast_Contact_STRING)
public:
    GL_SIGNAL_INDEX(signal)
    void Oncast(const Physics::Contact& contact);
};

class Contact2BallIdx : public GLTarget {
    GL_DECLARE_TARGET(Contact2BallIdx)
public:
    GL_SIGNAL_INDEX(ballIdx)
    void Oncontact(const Physics::Contact& contact);
};

class Contact2Velocity : public GLTarget {
    GL_DECLARE_TARGET(Contact2Velocity)
public:
    GL_SIGNAL_INDEX(velocity)
    void Oncontact(const Physics::Contact& contact);
};

class Contact2Depth : public GLTarget {
    GL_DECLARE_TARGET(Contact2Depth)
public:
    GL_SIGNAL_INDEX(depth)
    void Oncontact(const Physics::Contact& contact);
};

// Copies a contact onto its first N signals, N being the object's size (at most 32).
class ReplicatorContact : public GLTarget {
    GL_DECLARE_TARGET(ReplicatorContact)
public:
    static constexpr int maxOutputs = 32;
    // The first version whose saves hold the class.
    static constexpr unsigned firstVersion = 7;
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const Physics::Contact& contact);
};
