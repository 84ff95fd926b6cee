#pragma once

// The button: a pad on a collider that a ball presses, animated by a toy between ready (state
// 0) and pressed (state 1), with an optional lamp list driven through the table's button lamp
// handler. A game mode owns it like a resource interface and switches it on and off.

#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/Logic/StateHolder.h"
#include "ZIvozo/MOK/GLTable.h"

namespace Physics {
class RigidBodyBase;
struct Contact;
} // namespace Physics

class GLCollider;
class MechanicsBase;
class MechanicsBaseBase;
class LampListBase;
class GlobalLampOnOffHandler;

class Button : public StateHolder, public AnimFinishedNotificationTarget, public GLResourceInterfaceBase {
    GL_DECLARE_TARGET(Button)
public:
    GL_SIGNAL_INDEX(pressed)
    GL_SIGNAL_INDEX(mechanicsSate)
    GL_SIGNAL_INDEX(stateChangeStart)
    GL_SIGNAL_INDEX(contact)

    // Entries of one contact report: one per ball, as the collider's own interface reports.
    static constexpr int maxReported = 128;
    static constexpr int animationOrder = 20;

    void PreInitialize() override;
    void Initialize() override;
    void PostInitialize() override;
    void Reset() override;
    int GetState() override;
    float GetStateF() override { return float(GetState()); }

    GLEngine* GetEngine() override { return engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    void Pause(bool deallocate) override;
    void Continue() override;
    void Deallocate(GLResource* resource) override;
    GLTarget* GetGLTarget() override { return this; }
    GLTarget* GetProcessableTarget() override { return this; }
    bool NeedAnimNotification() override { return processEnabled; }
    void AnimFinished(bool finished) override;
    void Process(float dt) override;

    // The collider element's body whose contact list holds the hits; null without a collider
    // or while it has no body.
    virtual Physics::RigidBodyBase* ColliderBody();
    // Collider and mechanics both set: otherwise the button never registers and does nothing.
    bool Complete() const { return Collider && Toy(); }
    // The toy named in "Mechanics"; null when none or not a toy with states.
    MechanicsBase* Toy() const;

    void Onset(const bool& on);
    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }
    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    void OnhitCheck(const bool& v) { HitEnabled = v; }

    void Contacted();
    void HandleContact();
    void LampOn();
    void LampBlink();
    void LampOff();
    void LampRelease();

    void SetoriginalProcessEnabled(const bool& v) { originalProcessEnabled = v; }
    const bool& GetoriginalProcessEnabled() const { return originalProcessEnabled; }
    void SetprocessEnabled(const bool& v) { processEnabled = v; }
    const bool& GetprocessEnabled() const { return processEnabled; }
    void SetOwner(GLResourceOwnerBase* const& v) { Owner = v; }
    GLResourceOwnerBase* const* GetOwner() const { return &Owner; }
    void SetCollider(GLCollider* const& v) { Collider = v; }
    GLCollider* const* GetCollider() const { return &Collider; }
    void SetMechanics(MechanicsBaseBase* const& v) { Mechanics = v; }
    MechanicsBaseBase* const* GetMechanics() const { return &Mechanics; }
    void SetLastProcessEnabled(const bool& v) { LastProcessEnabled = v; }
    const bool& GetLastProcessEnabled() const { return LastProcessEnabled; }
    void SetOn(const bool& v) { On = v; }
    const bool& GetOn() const { return On; }
    void SetLampState(const int& v) { LampState = v; }
    const int& GetLampState() const { return LampState; }
    void SetHitEnabled(const bool& v) { HitEnabled = v; }
    const bool& GetHitEnabled() const { return HitEnabled; }
    void SetAutoOut(const bool& v) { AutoOut = v; }
    const bool& GetAutoOut() const { return AutoOut; }
    void SetonLamp(const bool& v) { onLamp = v; }
    const bool& GetonLamp() const { return onLamp; }
    void SetblinkLamp(const bool& v) { blinkLamp = v; }
    const bool& GetblinkLamp() const { return blinkLamp; }
    void SetLamps(LampListBase* const& v) { Lamps = v; }
    LampListBase* const* GetLamps() const { return &Lamps; }
    void SetAutoOn(const bool& v) { AutoOn = v; }
    const bool& GetAutoOn() const { return AutoOn; }
    void SetAutoOff(const bool& v) { AutoOff = v; }
    const bool& GetAutoOff() const { return AutoOff; }

    // ---- fields, in this order -------------------------------------------------------------
    bool originalProcessEnabled = false;
    bool processEnabled = false;
    GLResourceOwnerBase* Owner = nullptr;
    GLCollider* Collider = nullptr;
    MechanicsBaseBase* Mechanics = nullptr;
    bool LastProcessEnabled = false;
    bool On = false;
    int LampState = 0;
    bool HitEnabled = false;
    bool AutoOut = false;
    bool onLamp = true;
    bool blinkLamp = true;
    LampListBase* Lamps = nullptr;
    bool AutoOn = false;
    bool AutoOff = false;
    GlobalLampOnOffHandler* lampHandler = nullptr;

private:
    // Sends the mechanics to a state and says so.
    void SendTo(int state);
};
