#pragma once

// Slingshots and the interface family shared with the pop bumper. The element (SlingShot,
// GLBumper) owns its kicking bodies and, once per frame, turns what they did into its own
// "hit" and into calls on the interfaces registered with it. An interface (SBInterfaceBase)
// is one game mode's view of one element: it hears the element only while registered, and
// the mode machinery switches it on and off as the mode starts, pauses, continues and stops.

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLProcessable.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"
#include "ZIvozo/MOK/Tiltable.h"

class AnimationPlayer;

namespace Physics {
class HalfSlingShot;
struct Contact;
} // namespace Physics

class SBInterfaceBase : public GLResourceInterfaceRo {
    GL_DECLARE_TARGET(SBInterfaceBase)
public:
    GL_SIGNAL_INDEX(hit)

    void PostInitialize() override;
    // Off; the element forgets it as the subclass says.
    void Reset() override { DisableProcess(); }
    void Pause(bool deallocate) override;
    void Continue() override;

    // On or off while the owning mode runs; otherwise the wish is only kept in
    // LastProcessEnabled. Without an owner or an element the wish is only kept, too.
    virtual void Onset(const bool& on);
    // The element's kick and its reported contacts; nothing here.
    virtual void Activated() {}
    virtual void Contact(Physics::Contact&) {}
    // Whether "Resource" names an element.
    virtual bool HasResource() const { return false; }

    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }

    void SetLastProcessEnabled(const bool& v) { LastProcessEnabled = v; }
    const bool& GetLastProcessEnabled() const { return LastProcessEnabled; }

    // ---- fields, in this order -------------------------------------------------------------
    bool LastProcessEnabled = false;
};

GL_DECLARE_OBJECT_PVP(SBInterfaceBase, SBInterfaceBase)
class GLArrayPVPSBInterfaceBase : public GLArrayPVP<SBInterfaceBase*, GLObjectPVPSBInterfaceBase> {};

// The element side of the interface list, shared by the slingshot and the bumper.
class SBCallbackList {
public:
    // Appends unless already there.
    void RegisterInterface(SBInterfaceBase* face);
    // The others keep their order; an absent one changes nothing.
    void UnregisterInterface(SBInterfaceBase* face);
    bool IsRegistered(const SBInterfaceBase* face) const;
    // One pass over a copy of the list: changes made by the calls hold from the next pass.
    void DispatchActivated();
    void DispatchContact(Physics::Contact& contact);
    // Entries that are none or repeated are dropped.
    void SetCallbacks(const Qo::DynamicArray<SBInterfaceBase*>& v);
    const Qo::DynamicArray<SBInterfaceBase*>& GetCallbacks() const { return callbacks; }

    Qo::DynamicArray<SBInterfaceBase*> callbacks;
    Qo::DynamicArray<SBInterfaceBase*> dispatch;

private:
    void Copy();
};

class SlingShot : public GLProcessableTarget<GLConstants::queueElements>, public GLResource, public Tiltable {
    GL_DECLARE_TARGET(SlingShot)
public:
    GL_INTERFACE_CAST(SlingShot, GLResource)
    GL_INTERFACE_CAST(SlingShot, Tiltable)
    GL_SIGNAL_INDEX(hit)

    static constexpr float disabledKickThreshold = 9999.0f;

    ~SlingShot() override;

    void AddToLoadRepository() override;
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void PostInitialize() override;
    void Reset() override;
    // A state saved while disabled would otherwise kick: the kick threshold is not saved.
    bool PostLoad() override;
    void AutoDump() override { GLResource::AutoDump(); }
    GLTarget* GetGLTarget() override { return this; }
    void Process(float dt) override;
    void TiltEnable() override { Onenable(); }
    void TiltDisable() override { Ondisable(); }

    // Registers a half with the play table under the node name; false leaves it out.
    virtual bool AddBody(Physics::HalfSlingShot& half, const GLStr& node);

    void RegisterInterface(SBInterfaceBase* face) { list.RegisterInterface(face); }
    void UnregisterInterface(SBInterfaceBase* face) { list.UnregisterInterface(face); }
    bool IsRegistered(const SBInterfaceBase* face) const { return list.IsRegistered(face); }
    Physics::HalfSlingShot* GetHalf(int i) const { return i == 0 ? half1 : half2; }
    AnimationPlayer* GetPlayer() const { return player; }
    int GetClipIndex() const { return clipIndex; }

    void Ondisable();
    void Onenable();

    void SetCallbacks(const Qo::DynamicArray<SBInterfaceBase*>& v) { list.SetCallbacks(v); }
    const Qo::DynamicArray<SBInterfaceBase*>& GetCallbacks() const { return list.callbacks; }
    void SetActVelocity(const float& v) { ActVelocity = v; }
    const float& GetActVelocity() const { return ActVelocity; }
    void Setgeometry1(const GLStr& v) { geometry1.Set(v); }
    const GLStr& Getgeometry1() const { return geometry1; }
    void Setgeometry2(const GLStr& v) { geometry2.Set(v); }
    const GLStr& Getgeometry2() const { return geometry2; }
    void Setvelocity(const float& v) { velocity = v; }
    const float& Getvelocity() const { return velocity; }
    void Setstrength(const float& v) { strength = v; }
    const float& Getstrength() const { return strength; }
    void Setbase_strength(const float& v) { base_strength = v; }
    const float& Getbase_strength() const { return base_strength; }
    void Setrandomness(const float& v) { randomness = v; }
    const float& Getrandomness() const { return randomness; }
    void SetAnimation(const GLStr& v) { Animation.Set(v); }
    const GLStr& GetAnimation() const { return Animation; }
    void SetClipname(const GLStr& v) { Clipname.Set(v); }
    const GLStr& GetClipname() const { return Clipname; }

    // ---- fields, in this order -------------------------------------------------------------
    SBCallbackList list;
    float ActVelocity = 0.0f;
    GLStr geometry1;
    GLStr geometry2;
    float velocity = 0.001f;
    float strength = 0.8f;
    float base_strength = 0.8f;
    float randomness = 3.0f;
    GLStr Animation;
    GLStr Clipname;
    AnimationPlayer* player = nullptr;
    int clipIndex = -1;
    Physics::HalfSlingShot* half1 = nullptr;
    Physics::HalfSlingShot* half2 = nullptr;

private:
    void SetThresholds(float kick, float report);
    Physics::HalfSlingShot* MakeHalf(const GLStr& node);
};

GL_DECLARE_OBJECT_PVP(SlingShot, SlingShot)

class SlingShotInterface : public SBInterfaceBase {
    GL_DECLARE_TARGET(SlingShotInterface)
public:
    GL_SIGNAL_INDEX(contact)

    void Activated() override;
    void Contact(Physics::Contact& contact) override;
    bool HasResource() const override { return Resource != nullptr; }
    // On and registered while the mode runs; nothing otherwise.
    void EnableProcess() override;
    // Off and unregistered, whether the mode runs or not.
    void DisableProcess() override;

    void SetResource(SlingShot* const& v) { Resource = v; }
    SlingShot* const* GetResource() const { return &Resource; }

    // ---- fields, in this order -------------------------------------------------------------
    SlingShot* Resource = nullptr;
};
