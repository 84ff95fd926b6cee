#pragma once

// The spinner in the table logic. GLSpinner owns the physics body and its parameters;
// SpinnerInterface counts the vane's whole turns for a game mode, SpinnerInterfaceNG follows
// its angle (starts, stops, turns, contacts) and is the one that switches the body's springs,
// limits and lock. Both interfaces reach the body only through their Resource.

#include <cstdint>

#include "PlatformLib/ReferenceCountedObject.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLResource.h"

namespace Physics {
class Spinner;
struct Contact;
} // namespace Physics

class GLSpinner : public GLResourceTarget {
    GL_DECLARE_TARGET(GLSpinner)
public:
    static constexpr int maxSlots = 8;
    // Angles at or below this count as never given.
    static constexpr float definedAbove = -1.7014117e38f;

    ~GLSpinner() override;

    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void Reset() override;
    // A loaded state brings the properties back but the body kept the parameters it was
    // built with: they are written again so that both agree.
    bool PostLoad() override;

    // Registers the body with the play table under the geometry name; false leaves the
    // spinner without a body. Tests put their own placement here.
    virtual bool AddBody(Physics::Spinner& spinnerBody);
    // Mass, inverse moment, centre of mass, frictions and registration speed into the body.
    void ApplyParameters();
    Physics::Spinner* GetBody() const { return body; }

    void OnsetFriction0(const float& v);
    void OnsetFriction1(const float& v);
    void OnsetFriction2(const float& v);

    void Setgeometry(const GLStr& v) { geometry.Set(v); }
    const GLStr& Getgeometry() const { return geometry; }
    void Setmass(const float& v) { mass = v; }
    const float& Getmass() const { return mass; }
    void Setfriction0(const float& v) { friction0 = v; }
    const float& Getfriction0() const { return friction0; }
    void Setfriction1(const float& v) { friction1 = v; }
    const float& Getfriction1() const { return friction1; }
    void Setfriction2(const float& v) { friction2 = v; }
    const float& Getfriction2() const { return friction2; }
    void SetMomentOfInertiaInverse(const float& v) { MomentOfInertiaInverse = v; }
    const float& GetMomentOfInertiaInverse() const { return MomentOfInertiaInverse; }
    void SetCenterOfMass(const float& v) { CenterOfMass = v; }
    const float& GetCenterOfMass() const { return CenterOfMass; }
    void SetcontactRegistrationVelocity(const float& v) { contactRegistrationVelocity = v; }
    const float& GetcontactRegistrationVelocity() const { return contactRegistrationVelocity; }
    // The array accessors are reached through their descriptors only (indices 0 to 7).
    void SetSpringAngle_(int i, const float& v) { SpringAngle_[i] = v; }
    const float& GetSpringAngle_(int i) const { return SpringAngle_[i]; }
    void SetSpringStrength_(int i, const float& v) { SpringStrength_[i] = v; }
    const float& GetSpringStrength_(int i) const { return SpringStrength_[i]; }
    void SetLimitAngle_(int i, const float& v) { LimitAngle_[i] = v; }
    const float& GetLimitAngle_(int i) const { return LimitAngle_[i]; }
    void SetLimitBounce_(int i, const float& v) { LimitBounce_[i] = v; }
    const float& GetLimitBounce_(int i) const { return LimitBounce_[i]; }

    // ---- fields, in this order -------------------------------------------------------------
    GLStr geometry;
    float mass = 10.0f;
    float friction0 = 1.5f;
    float friction1 = 0.0f;
    float friction2 = 0.015f;
    float MomentOfInertiaInverse = 20000.0f;
    float CenterOfMass = 0.005f;
    float contactRegistrationVelocity = 0.02f;
    float SpringAngle_[maxSlots];
    float SpringStrength_[maxSlots];
    float LimitAngle_[maxSlots];
    float LimitBounce_[maxSlots];
    Physics::Spinner* body = nullptr;
};

GL_DECLARE_OBJECT_PVP(GLSpinner, GLSpinner)

// The element's body; null without a Resource or when the element has none.
inline Physics::Spinner* SpinnerBodyOf(GLSpinner* resource) {
    return resource ? resource->GetBody() : nullptr;
}

class SpinnerInterface : public GLResourceInterfaceRo {
    GL_DECLARE_TARGET(SpinnerInterface)
public:
    GL_SIGNAL_INDEX(rotate)
    GL_SIGNAL_INDEX(RotationPosition)

    void Initialize() override {}
    void PostInitialize() override;
    void Reset() override;
    void Pause(bool deallocate) override;
    void Continue() override;
    void Process(float dt) override;

    Physics::Spinner* Body() const { return SpinnerBodyOf(Resource); }

    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }
    void Onset(const bool& on);
    void OngetRotation();

    void SetLastProcessEnabled(const bool& v) { LastProcessEnabled = v; }
    const bool& GetLastProcessEnabled() const { return LastProcessEnabled; }
    void SetLast(const long long& v) { Last = v; }
    const long long& GetLast() const { return Last; }
    void SetResource(GLSpinner* const& v) { Resource = v; }
    GLSpinner* const* GetResource() const { return &Resource; }

    // ---- fields, in this order -------------------------------------------------------------
    bool LastProcessEnabled = false;
    long long Last = 0;
    GLSpinner* Resource = nullptr;
};

class SpinnerInterfaceNG : public GLResourceInterfaceRo {
    GL_DECLARE_TARGET(SpinnerInterfaceNG)
public:
    GL_SIGNAL_INDEX(Angle)
    GL_SIGNAL_INDEX(RotationStopped)
    GL_SIGNAL_INDEX(RotationStoppedWithSpeed)
    GL_SIGNAL_INDEX(RotationStartForward)
    GL_SIGNAL_INDEX(RotationStartBackward)
    GL_SIGNAL_INDEX(TurnAround)
    GL_SIGNAL_INDEX(Contact)
    GL_SIGNAL_INDEX(Locked)

    static constexpr int maxSlots = 8;
    static constexpr int postPostLoadRank = 42;
    static constexpr unsigned snapshotBytes = 128;

    ~SpinnerInterfaceNG() override;

    void Initialize() override;
    void PostInitialize() override;
    bool PostLoad() override { return LastProcessEnabled; }
    void PostPostLoad() override;
    void Reset() override;
    void Pause(bool deallocate) override;
    void Continue() override;
    // The logic file's values back from the snapshot taken at initialisation.
    virtual void PreReset();
    void Process(float dt) override;

    Physics::Spinner* Body() const { return SpinnerBodyOf(Resource); }
    // The table's time scale, 1 without a table.
    virtual float TimeScale();

    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }
    void Onset(const bool& on);
    void OngetAngle() { EmitValue(SignalAngleIndex(), LastRot); }
    void OnenableSpring(const long long& n) { Switch(n, SpringEnable_, 0, true); }
    void OndisableSpring(const long long& n) { Switch(n, SpringEnable_, 0, false); }
    void OnenableLimit0(const long long& n) { Switch(n, LimitEnable0_, 1, true); }
    void OndisableLimit0(const long long& n) { Switch(n, LimitEnable0_, 1, false); }
    void OnenableLimit1(const long long& n) { Switch(n, LimitEnable1_, 2, true); }
    void OndisableLimit1(const long long& n) { Switch(n, LimitEnable1_, 2, false); }
    void Onlock() { SetLock(true); }
    void Onunlock() { SetLock(false); }
    void OnisLocked();

    void SetLastProcessEnabled(const bool& v) { LastProcessEnabled = v; }
    const bool& GetLastProcessEnabled() const { return LastProcessEnabled; }
    void SetLastRot(const float& v) { LastRot = v; }
    const float& GetLastRot() const { return LastRot; }
    void SetLastDelta(const float& v) { LastDelta = v; }
    const float& GetLastDelta() const { return LastDelta; }
    void SetMaxDelta(const float& v) { MaxDelta = v; }
    const float& GetMaxDelta() const { return MaxDelta; }
    void SetSummaRotation(const float& v) { SummaRotation = v; }
    const float& GetSummaRotation() const { return SummaRotation; }
    void SetResource(GLSpinner* const& v) { Resource = v; }
    GLSpinner* const* GetResource() const { return &Resource; }
    void SetautoAngleReport(const bool& v) { autoAngleReport = v; }
    const bool& GetautoAngleReport() const { return autoAngleReport; }
    void SetdeltaLimit(const float& v) { deltaLimit = v; }
    const float& GetdeltaLimit() const { return deltaLimit; }
    void SetstopDeltaLimit(const float& v) { stopDeltaLimit = v; }
    const float& GetstopDeltaLimit() const { return stopDeltaLimit; }
    void SetSpringEnable_(int i, const bool& v) { SpringEnable_[i] = v; }
    const bool& GetSpringEnable_(int i) const { return SpringEnable_[i]; }
    void SetLimitEnable0_(int i, const bool& v) { LimitEnable0_[i] = v; }
    const bool& GetLimitEnable0_(int i) const { return LimitEnable0_[i]; }
    void SetLimitEnable1_(int i, const bool& v) { LimitEnable1_[i] = v; }
    const bool& GetLimitEnable1_(int i) const { return LimitEnable1_[i]; }

    // ---- fields, in this order -------------------------------------------------------------
    float LastRot = 0.0f;
    float LastDelta = 0.0f;
    float MaxDelta = 0.0f;
    float SummaRotation = 0.0f;
    bool LastProcessEnabled = false;
    GLSpinner* Resource = nullptr;
    bool autoAngleReport = false;
    float deltaLimit = 0.01f;
    float stopDeltaLimit = 0.001f;
    bool SpringEnable_[maxSlots] = {};
    bool LimitEnable0_[maxSlots] = {};
    bool LimitEnable1_[maxSlots] = {};
    PlatformLib::RCOReference<DataBuffer> snapshot;
    // A bad slot index is named in the log once per object.
    bool badIndexLogged = false;

private:
    // kind 0: spring bit n, 1: limit bit 8 + 2n, 2: limit bit 9 + 2n.
    void Switch(long long n, bool* property, int kind, bool on);
    void SetLock(bool on);
};
