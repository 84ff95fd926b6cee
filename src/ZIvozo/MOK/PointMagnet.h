#pragma once

// The point magnet in the table logic. GLPointMagnet owns the physics magnet bound to a node of
// the table model and keeps the strength last switched on; PointMagnetInterface is how one game
// mode's logic switches it, chooses the attracted balls and sets the strength.

#include <cstdint>

#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/Logic/StateHolder.h"
#include "ZIvozo/MOK/Tiltable.h"

namespace Physics {
class PointMagnet;
} // namespace Physics

// A tilt switches the magnet off; the end of the tilt gives it back its strength.
class GLPointMagnet : public StateHolder, public GLResource, public Tiltable {
    GL_DECLARE_TARGET(GLPointMagnet)
public:
    GL_INTERFACE_CAST(GLPointMagnet, GLResource)
    GL_INTERFACE_CAST(GLPointMagnet, Tiltable)

    ~GLPointMagnet() override;

    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void Reset() override;
    void AutoDump() override { GLResource::AutoDump(); }
    int GetState() override { return keptStrength > 0.0f ? 1 : 0; }
    float GetStateF() override { return float(GetState()); }
    GLTarget* GetGLTarget() override { return this; }
    void TiltEnable() override;
    void TiltDisable() override;

    // Registers the body with the play table under the geometry name; false leaves the magnet
    // without a body. Tests put their own placement here.
    virtual bool AddBody(Physics::PointMagnet& magnet);
    Physics::PointMagnet* GetBody() const { return body; }
    bool IsEnabled() const { return enabled; }
    // Strength into the kept value and the body, while enabled.
    void SetStrength(float strength);

    void SetBallAttractBitsSave(const long long& v) { BallAttractBitsSave = v; }
    const long long& GetBallAttractBitsSave() const { return BallAttractBitsSave; }
    void SettiltAutoDisable(const bool& v) { tiltAutoDisable = v; }
    const bool& GettiltAutoDisable() const { return tiltAutoDisable; }
    void SettiltAutoEnable(const bool& v) { tiltAutoEnable = v; }
    const bool& GettiltAutoEnable() const { return tiltAutoEnable; }
    void Setgeometry(const GLStr& v) { geometry.Set(v); }
    const GLStr& Getgeometry() const { return geometry; }

    // ---- fields, in this order -------------------------------------------------------------
    long long BallAttractBitsSave = 0;
    bool tiltAutoDisable = true;
    bool tiltAutoEnable = false;
    GLStr geometry;
    Physics::PointMagnet* body = nullptr;
    float keptStrength = 0.0f;
    bool enabled = false;
    // The kept strength at the tilt, given back when the tilt ends (with tiltAutoEnable).
    float strengthBeforeTilt = 0.0f;
};

GL_DECLARE_OBJECT_PVP(GLPointMagnet, GLPointMagnet)

class PointMagnetInterface : public GLResourceInterface {
    GL_DECLARE_TARGET(PointMagnetInterface)
public:
    void Initialize() override;
    void PostInitialize() override;
    void Reset() override;
    void Deallocate(GLResource* resource) override;
    void Pause(bool deallocate) override;
    void Continue() override;

    void SwitchOn();
    void SwitchOff();

    void OnsetBallAttractBits(const long long& bits);
    void OnsetAttractOnBall(const long long& ball);
    void OnunsetAttractOnBall(const long long& ball);
    void OnsetStrength(const float& v);
    void Onon() { SwitchOn(); }
    void Onoff() { SwitchOff(); }

    void SetState(const bool& v) { State = v; }
    const bool& GetStateProperty() const { return State; }
    void SetballAttractBits(const long long& v) { ballAttractBits = v; }
    const long long& GetballAttractBits() const { return ballAttractBits; }
    void SetResource(GLPointMagnet* const& v) { Resource = v; }
    GLPointMagnet* const* GetResource() const { return &Resource; }
    void Setstrength(const float& v) { strength = v; }
    const float& Getstrength() const { return strength; }

    // ---- fields, in this order -------------------------------------------------------------
    bool State = false;
    long long ballAttractBits = 255;
    GLPointMagnet* Resource = nullptr;
    float strength = 1.0f;
    float initialStrength = 1.0f;
    uint32_t initialBallAttractBits = 255;

private:
    // The low 32 bits, sign-extended, then on again when the logic wants the magnet on.
    void StoreBallSet(uint32_t bits);
};
