/*
 * Declares a flipper with real behaviour and a shooter that just stores values. In GLArm the
 * property setters fill plain fields, InitializeGeometry turns these into a body, and the slots
 * and tilt calls meet in SetPower, which records the power and passes it on. The enabled flag,
 * shared by the tilt methods and the slots, decides whether a button press counts. TestBallShooter
 * can refer to a GLArm through its arm property but does nothing with it.
 */
#pragma once

// The flipper element ("Arm"): builds the flipper's physics body on a node of the table model
// and drives it with a power value. The logic connects the player's buttons to its power
// slots; its two signals report power changes. A tilt leaves it dead, down or up.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLProcessable.h"
#include "ZIvozo/MOK/Tiltable.h"

// Used through pointers here, so a forward declaration is enough.
class GLFont;

namespace Physics {
// The full type is included in Flipper.cpp; inline code in this header can pass the pointer on but
// must not dereference or delete it.
class Arm;
}

// Owns at most one body at a time, made by InitializeGeometry and released by DestroyGeometry or
// the destructor. Without one the slots, signals and tilt state work as usual; there is just
// nothing to move.
class GLArm : public GLTarget, public Tiltable {
    GL_DECLARE_TARGET(GLArm)
public:
    // Provides SignalPowerOn__Index(), the number used both to register the signal and to emit it.
    GL_SIGNAL_INDEX(PowerOn__)
    GL_SIGNAL_INDEX(PowerOff__)
    GL_INTERFACE_CAST(GLArm, Tiltable)

    ~GLArm() override;

    // Needs an engine that is a GLTable with a played table, and a geometry name the table
    // accepts; otherwise no body is kept.
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void Initialize() override;
    void Reset() override;

    // The one way the power reaches the body; never clears a started stroke.
    virtual void SetPower(float power);
    // Brings the flipper back at power 0, so a button held throughout has no effect until the next
    // PowerOn arrives.
    void TiltEnable() override;
    // Leaves the power at 1 when moveUpOnTilt is set and at 0 otherwise, without a signal in
    // either case.
    void TiltDisable() override;

    // ---- slots ----
    void OnPowerOn();
    void OnPowerOff();
    // Follows the same rules as OnPowerOn and OnPowerOff, including the enabled check.
    void OnsetPower(const bool& on);
    void OnforceSetPower(const bool& on);
    // Accepts the connection and ignores its value: the randomness fields stay as set.
    void OndisableRandom(const bool&) {}

    // Null before InitializeGeometry, after DestroyGeometry and when no body could be built, so
    // callers must check. The object keeps ownership.
    Physics::Arm* GetBody() const { return body; }
    float GetPowerValue() const { return power; }

// Each use makes a setter that writes the field and nothing else, and a getter that returns a
// reference into the object. SetEnabled therefore changes the flag without moving the flipper,
// unlike TiltEnable and TiltDisable.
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
    // Names the table model node on which InitializeGeometry places the body.
    GLStr geometry;
    // This and the seven floats after it are copied to the body when it is built; SetupTargetDesc
    // repeats the defaults.
    float angle = 0.9599311f;
    float velocityMax = 120.0f;
    float accelerationUp = 9000.0f;
    float accelerationUpRandomness = 0.1f;
    float accelerationUpDelta = 6000.0f;
    float accelerationDown = 150.0f;
    float momentOfInertiaInverse = 6000.0f;
    float momentOfInertiaInverseRandomness = 0.0f;
    // Read at the moment of the tilt, so it can change up to then.
    bool moveUpOnTilt = false;
    // Owned; null means there is no physics to drive.
    Physics::Arm* body = nullptr;
    // The value last given to SetPower, 0 or 1 when it comes from the slots. The two signals
    // depend on comparing with it.
    float power = 0.0f;
};

// Declares the GLObjectPVPGLArm provider used for the shooter's arm property.
GL_DECLARE_OBJECT_PVP(GLArm, GLArm)

// A debug element kept inert: logic files may create it, set its values and connect it, and
// nothing follows. It never joins its queue, so it is never processed, and it fires nothing.
class TestBallShooter : public GLProcessableTarget<GLConstants::queueElements> {
    GL_DECLARE_TARGET(TestBallShooter)
public:
    GL_SIGNAL_INDEX(testComplette)
    GL_SIGNAL_INDEX(Launch)

    ~TestBallShooter() override;
    // These empty overrides stand in for the base class's own steps, so start-up and reset leave
    // the stored values untouched.
    void PreInitialize() override {}
    void Initialize() override {}
    void PostInitialize() override {}
    void Reset() override {}
    void EnableProcess() override {}
    void Process(float) override {}

    // ---- slots ----
    void OnfullTest() {}
    void Ontest() {}
    void Oninc() {}
    void Ondec() {}

#define QO_SHOOTER_PROPERTY(Type, Name)                                                                      \
    void Set##Name(const Type& v) {                                                                          \
        Name = v;                                                                                            \
    }                                                                                                        \
    const Type& Get##Name() const {                                                                          \
        return Name;                                                                                         \
    }
// Text goes through GLStr::Set, as in GLArm::Setgeometry, instead of plain assignment.
#define QO_SHOOTER_TEXT(Name)                                                                                \
    void Set##Name(const GLStr& v) {                                                                         \
        Name.Set(v);                                                                                         \
    }                                                                                                        \
    const GLStr& Get##Name() const {                                                                         \
        return Name;                                                                                         \
    }
    QO_SHOOTER_PROPERTY(bool, ENABLED)
    QO_SHOOTER_PROPERTY(float, Pos_X)
    QO_SHOOTER_PROPERTY(float, Pos_Y)
    QO_SHOOTER_PROPERTY(float, Pos_Z)
    QO_SHOOTER_PROPERTY(float, Pos_X_RND)
    QO_SHOOTER_PROPERTY(float, Pos_Y_RND)
    QO_SHOOTER_PROPERTY(float, Pos_Z_RND)
    void Setarm(GLArm* const& v) {
        // Stores the pointer without taking ownership; the destructor does not delete it.
        arm = v;
    }
    // Returns the address of the stored pointer, so reaching the flipper takes two dereferences
    // with a null check between them.
    GLArm* const* Getarm() const {
        return &arm;
    }
    QO_SHOOTER_PROPERTY(long long, ball_idx)
    QO_SHOOTER_PROPERTY(long long, mindelay)
    QO_SHOOTER_PROPERTY(long long, min_frame)
    QO_SHOOTER_PROPERTY(long long, max_frame)
    QO_SHOOTER_TEXT(dec_xbox36_key_sequence_ABXYUDLR)
    QO_SHOOTER_TEXT(inc_xbox36_key_sequence_ABXYUDLR)
    QO_SHOOTER_TEXT(test_xbox36_key_sequence_ABXYUDLR)
    QO_SHOOTER_TEXT(fullTest_xbox36_key_sequence_ABXYUDLR)
    QO_SHOOTER_PROPERTY(bool, overideOtherDebugKeys)
    QO_SHOOTER_PROPERTY(bool, disableRND)
    QO_SHOOTER_PROPERTY(float, speedLimit)
    QO_SHOOTER_PROPERTY(long long, testRepeat)
    void Setfont(GLFont* const& v) {
        font = v;
    }
    GLFont* const* Getfont() const {
        return &font;
    }
    QO_SHOOTER_PROPERTY(bool, disablePhysics)
#undef QO_SHOOTER_PROPERTY
#undef QO_SHOOTER_TEXT

    // ---- fields, in this order (after the two processing flags) ----
    bool ENABLED = false;
    float Pos_X = 0.0f;
    float Pos_Y = 0.0f;
    float Pos_Z = 0.0f;
    float Pos_X_RND = 0.0f;
    float Pos_Y_RND = 0.0f;
    float Pos_Z_RND = 0.0f;
    GLArm* arm = nullptr;
    long long ball_idx = 0;
    long long mindelay = 30;
    long long min_frame = 9;
    long long max_frame = 41;
    // The key texts get no value here; their defaults "1" to "4" stand in the providers in
    // SetupTargetDesc.
    GLStr dec_xbox36_key_sequence_ABXYUDLR;
    GLStr inc_xbox36_key_sequence_ABXYUDLR;
    GLStr test_xbox36_key_sequence_ABXYUDLR;
    GLStr fullTest_xbox36_key_sequence_ABXYUDLR;
    bool overideOtherDebugKeys = false;
    bool disableRND = false;
    float speedLimit = 0.5f;
    long long testRepeat = 3;
    GLFont* font = nullptr;
    bool disablePhysics = true;
};
