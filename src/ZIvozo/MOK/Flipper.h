#pragma once

// The flipper element ("Arm"): builds the flipper's physics body on a node of the table model
// and drives it with a power value. The logic connects the player's buttons to its power
// slots; its two signals report power changes. A tilt leaves it dead, down or up.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/MOK/Tiltable.h"

namespace Physics {
class Arm;
}

class GLArm : public GLTarget, public Tiltable {
    GL_DECLARE_TARGET(GLArm)
public:
    GL_SIGNAL_INDEX(PowerOn__)
    GL_SIGNAL_INDEX(PowerOff__)
    GL_INTERFACE_CAST(GLArm, Tiltable)

    ~GLArm() override;

    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void Initialize() override;
    void Reset() override;

    // The one way the power reaches the body; never clears a started stroke.
    virtual void SetPower(float power);
    void TiltEnable() override;
    void TiltDisable() override;

    // ---- slots ----
    void OnPowerOn();
    void OnPowerOff();
    void OnsetPower(const bool& on);
    void OnforceSetPower(const bool& on);
    void OndisableRandom(const bool&) {}

    Physics::Arm* GetBody() const { return body; }
    float GetPowerValue() const { return power; }

#define QO_ARM_PROPERTY(Type, Name, Field, Default)                                                          \
    void Set##Name(const Type& v) {                                                                          \
        Field = v;                                                                                           \
    }                                                                                                        \
    const Type& Get##Name() const {                                                                          \
        return Field;                                                                                        \
    }
    QO_ARM_PROPERTY(bool, Enabled, enabled, false)
    QO_ARM_PROPERTY(float, angle, angle, 0.9599311f)
    QO_ARM_PROPERTY(float, velocityMax, velocityMax, 120.0f)
    QO_ARM_PROPERTY(float, accelerationUp, accelerationUp, 9000.0f)
    QO_ARM_PROPERTY(float, accelerationUpRandomness, accelerationUpRandomness, 0.1f)
    QO_ARM_PROPERTY(float, accelerationUpDelta, accelerationUpDelta, 6000.0f)
    QO_ARM_PROPERTY(float, accelerationDown, accelerationDown, 150.0f)
    QO_ARM_PROPERTY(float, MomentOfInertiaInverse, momentOfInertiaInverse, 6000.0f)
    QO_ARM_PROPERTY(float, MomentOfInertiaInverseRandomness, momentOfInertiaInverseRandomness, 0.0f)
    QO_ARM_PROPERTY(bool, moveUpOnTilt, moveUpOnTilt, false)
#undef QO_ARM_PROPERTY
    void Setgeometry(const GLStr& v) {
        geometry.Set(v);
    }
    const GLStr& Getgeometry() const {
        return geometry;
    }

    // ---- fields, in this order ----
    bool enabled = false;
    GLStr geometry;
    float angle = 0.9599311f;
    float velocityMax = 120.0f;
    float accelerationUp = 9000.0f;
    float accelerationUpRandomness = 0.1f;
    float accelerationUpDelta = 6000.0f;
    float accelerationDown = 150.0f;
    float momentOfInertiaInverse = 6000.0f;
    float momentOfInertiaInverseRandomness = 0.0f;
    bool moveUpOnTilt = false;
    Physics::Arm* body = nullptr;
    float power = 0.0f;
};
