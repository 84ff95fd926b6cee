#pragma once

// The pop bumper and its interface. GLBumper owns the kicking body and keeps its initial kick
// parameters, which it takes back whenever an interface lets go and at a reset; a
// BumperInterface lets one game mode set the parameters for as long as the mode holds the
// bumper.

#include "ZIvozo/MOK/SlingShot.h"

namespace Physics {
class Bumper;
} // namespace Physics

class GLBumper : public GLProcessableTarget<GLConstants::queueElements>, public GLResource, public Tiltable {
    GL_DECLARE_TARGET(GLBumper)
public:
    GL_INTERFACE_CAST(GLBumper, GLResource)
    GL_INTERFACE_CAST(GLBumper, Tiltable)
    GL_SIGNAL_INDEX(hit)

    static constexpr float tiltedThreshold = 99999.0f;

    ~GLBumper() override;

    void AddToLoadRepository() override;
    void PreInitialize() override;
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void PostInitialize() override;
    void Reset() override;
    // A saved state is taken whole, also while tilted; the body takes the loaded values.
    void Load(DataBufferIOHandler& io, unsigned version) override;
    void AutoDump() override { GLResource::AutoDump(); }
    GLTarget* GetGLTarget() override { return this; }
    void TiltEnable() override;
    void TiltDisable() override;
    void Process(float dt) override;

    // Registers the body with the play table under the geometry name; false leaves it out.
    virtual bool AddBody(Physics::Bumper& body);

    // Only while tilt-enabled: the initial parameters back, into the body as well.
    void RestoreOriginalSettings();
    bool IsTiltEnabled() const { return tiltEnabled; }
    Physics::Bumper* GetBody() const { return body; }
    AnimationPlayer* GetPlayer() const { return player; }

    void RegisterInterface(SBInterfaceBase* face) { list.RegisterInterface(face); }
    void UnregisterInterface(SBInterfaceBase* face) { list.UnregisterInterface(face); }
    bool IsRegistered(const SBInterfaceBase* face) const { return list.IsRegistered(face); }

    void SetCallbacks(const Qo::DynamicArray<SBInterfaceBase*>& v) { list.SetCallbacks(v); }
    const Qo::DynamicArray<SBInterfaceBase*>& GetCallbacks() const { return list.callbacks; }
    void SetorigVelocity(const float& v) { origVelocity = v; }
    const float& GetorigVelocity() const { return origVelocity; }
    void SetorigStrength(const float& v) { origStrength = v; }
    const float& GetorigStrength() const { return origStrength; }
    void SetorigRandomness(const float& v) { origRandomness = v; }
    const float& GetorigRandomness() const { return origRandomness; }
    void SettiltAutoDisable(const bool& v) { tiltAutoDisable = v; }
    const bool& GettiltAutoDisable() const { return tiltAutoDisable; }
    void Setgeometry(const GLStr& v) { geometry.Set(v); }
    const GLStr& Getgeometry() const { return geometry; }
    // Ignored while tilted.
    void Setvelocity(const float& v);
    const float& Getvelocity() const { return velocity; }
    void Setstrength(const float& v);
    const float& Getstrength() const { return strength; }
    void Setrandomness(const float& v);
    const float& Getrandomness() const { return randomness; }
    void SetAnimation(const GLStr& v) { Animation.Set(v); }
    const GLStr& GetAnimation() const { return Animation; }
    void SetClipname(const GLStr& v) { Clipname.Set(v); }
    const GLStr& GetClipname() const { return Clipname; }

    // ---- fields, in this order -------------------------------------------------------------
    SBCallbackList list;
    float origVelocity = 0.0f;
    float origStrength = 0.0f;
    float origRandomness = 0.0f;
    bool tiltAutoDisable = true;
    GLStr geometry;
    float velocity = 0.01f;
    float strength = 0.3f;
    float randomness = 6.0f;
    GLStr Animation;
    GLStr Clipname;
    Physics::Bumper* body = nullptr;
    AnimationPlayer* player = nullptr;
    int clipIndex = -1;
    bool tiltEnabled = true;

private:
    // The thresholds stay closed while tilted with auto-disable.
    void ApplyThresholds();
};

GL_DECLARE_OBJECT_PVP(GLBumper, GLBumper)

class BumperInterface : public SBInterfaceBase {
    GL_DECLARE_TARGET(BumperInterface)
public:
    GL_SIGNAL_INDEX(contact)

    // The most negative float: take the bumper's value at PreInitialize.
    static constexpr float unsetValue = -3.4028235e38f;

    void PreInitialize() override;
    void Initialize() override { initialized = true; }
    void Reset() override;
    void Activated() override;
    void Contact(Physics::Contact& contact) override;
    bool HasResource() const override { return Resource != nullptr; }
    void Deallocate(GLResource* resource) override;
    void EnableProcess() override;
    void DisableProcess() override;

    void OnsetVelocity(const float& v);
    void OnsetStrength(const float& v);
    void OnsetRandomness(const float& v);

    void Setvelocity(const float& v) { velocity = v; }
    const float& Getvelocity() const { return velocity; }
    void Setstrength(const float& v) { strength = v; }
    const float& Getstrength() const { return strength; }
    void Setrandomness(const float& v) { randomness = v; }
    const float& Getrandomness() const { return randomness; }
    void SetLocked(const bool& v) { Locked = v; }
    const bool& GetLocked() const { return Locked; }
    void SetResource(GLBumper* const& v) { Resource = v; }
    GLBumper* const* GetResource() const { return &Resource; }

    // ---- fields, in this order -------------------------------------------------------------
    float velocity = unsetValue;
    float strength = unsetValue;
    float randomness = unsetValue;
    bool Locked = false;
    GLBumper* Resource = nullptr;
    float initialVelocity = 0.0f;
    float initialStrength = 0.0f;
    float initialRandomness = 0.0f;
    bool initialized = false;

private:
    // While the mode runs and the bumper is not tilted, the bumper takes the value at once.
    bool ReachesBumper();
};
