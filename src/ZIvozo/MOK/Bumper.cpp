/*
 * Gives a bumper its kicking body and passes hits and contacts on to the interfaces registered by
 * game modes. InitializeGeometry needs the animation player from AddToLoadRepository to find the
 * clip; once the body exists, Process polls it. A mode's parameters travel from BumperInterface
 * through the bumper's Set methods, which write field and body together and refuse while tilted. A
 * tilt with auto-disable raises the body's thresholds but leaves the velocity field alone, so that
 * TiltEnable can bring the old value back.
 */
#include "ZIvozo/MOK/Bumper.h"

#include "Physics/ElementBodies.h"
#include "Qo/Animation.h"
#include "Qo/Log.h"
#include "Table/AnimationPlayer.h"
#include "Table/Table.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/GLTable.h"

extern Qo::Log log_kickers;

namespace {

Qo::PureString Text(const GLStr& s) {
    return Qo::PureString(s.GetText(), s.GetLength());
}

// The second argument completes the sentence "<id> has no ...", so it has to start with the
// missing thing.
void LogInert(const GLTarget* object, const char* what) {
    if (log_kickers.isEnabled(Qo::LogLevel_WARNING))
        log_kickers.log_(Qo::LogLevel_WARNING, "%n has no %n", Text(object->id), Qo::fstring(what));
}

} // namespace

// ---- bumper ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLBumper)

void GLBumper::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Bumper", &GLBumper::Create, false);
    AddProcessMembers<GLBumper>(desc);
    desc.AddInterface<GLResource>("GLResource", &GLBumper::GLResourceInterfaceCastFunction);
    desc.AddInterface<Tiltable>("Tiltable", &GLBumper::TiltableInterfaceCastFunction);
    static GLArrayPVPSBInterfaceBase p_Callbacks;
    static GLFloatPVP p_origVelocity(0.0f);
    static GLFloatPVP p_origStrength(0.0f);
    static GLFloatPVP p_origRandomness(0.0f);
    static GLBoolPVP p_tiltAutoDisable(true);
    static GLGeometryPVPTable p_geometry("");
    // These three defaults repeat the field initializers of the class and have to change together
    // with them.
    static GLFloatPVP p_velocity(0.01f);
    static GLFloatPVP p_strength(0.3f);
    static GLFloatPVP p_randomness(6.0f);
    static GLAnimationPVP p_Animation("");
    static GLClipSelectorPVPAnimation p_Clipname("");
    using C = GLBumper;
    desc.AddProperty<&C::SetCallbacks, &C::GetCallbacks>("Callbacks", &p_Callbacks, 3);
    desc.AddProperty<&C::SetorigVelocity, &C::GetorigVelocity>("origVelocity", &p_origVelocity, 3);
    desc.AddProperty<&C::SetorigStrength, &C::GetorigStrength>("origStrength", &p_origStrength, 3);
    desc.AddProperty<&C::SetorigRandomness, &C::GetorigRandomness>("origRandomness", &p_origRandomness, 3);
    desc.AddProperty<&C::SettiltAutoDisable, &C::GettiltAutoDisable>("tiltAutoDisable", &p_tiltAutoDisable,
                                                                     2);
    desc.AddProperty<&C::Setgeometry, &C::Getgeometry>("geometry", &p_geometry, 2);
    desc.AddProperty<&C::Setvelocity, &C::Getvelocity>("velocity", &p_velocity, 2);
    desc.AddProperty<&C::Setstrength, &C::Getstrength>("strength", &p_strength, 2);
    desc.AddProperty<&C::Setrandomness, &C::Getrandomness>("randomness", &p_randomness, 2);
    desc.AddProperty<&C::SetAnimation, &C::GetAnimation>("Animation", &p_Animation, 2);
    desc.AddProperty<&C::SetClipname, &C::GetClipname>("Clipname", &p_Clipname, 2);
    desc.AddSignal("hit", "void", SignalhitIndex());
    GLTarget::RegisterTarget(&desc);
}

GLBumper::~GLBumper() {
    // Also covers a body that was not destroyed earlier; after an earlier call the pointer is null
    // and this does nothing. The player came from the host and is not deleted here.
    DestroyGeometry();
    list.callbacks.destroy();
    list.dispatch.destroy();
    geometry.Clear();
    Animation.Clear();
    Clipname.Clear();
}

void GLBumper::ApplyThresholds() {
    // While tilted with auto-disable the thresholds must stay at tiltedThreshold. Without
    // auto-disable a tilt does not hold them back.
    if (!body || (!tiltEnabled && tiltAutoDisable))
        return;
    body->kickThreshold = velocity;
    body->contactReportThreshold = velocity;
}

// The velocity is the threshold for kicks and contact reports, not the speed of the kick; that is
// the strength. A value arriving during a tilt is dropped, not kept for later.
void GLBumper::Setvelocity(const float& v) {
    if (!tiltEnabled)
        return;
    velocity = v;
    ApplyThresholds();
}

void GLBumper::Setstrength(const float& v) {
    if (!tiltEnabled)
        return;
    strength = v;
    if (body)
        body->kickSpeed = v;
}

void GLBumper::Setrandomness(const float& v) {
    if (!tiltEnabled)
        return;
    randomness = v;
    if (body)
        body->kickSpread = v;
}

void GLBumper::Load(DataBufferIOHandler& io, unsigned version) {
    // The loaded values land in the fields, tilted or not; the body follows them.
    GLTarget::Load(io, version);
    if (!body)
        return;
    // Written straight into the body, because the Set methods would refuse the values while
    // tilted.
    body->kickSpeed = strength;
    body->kickSpread = randomness;
    ApplyThresholds();
}

void GLBumper::AddToLoadRepository() {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    // If no animation is named the player stays null, and Process then emits no hit and activates
    // no interface.
    if (host && !Animation.IsEmpty())
        player = host->AddAnimationPlayer(*this, Text(Animation));
}

void GLBumper::PreInitialize() {
    RegisterProcessable();
    // Has to happen before an interface pushes its values, or a reset would return to a mode's
    // settings instead of the bumper's own.
    origVelocity = velocity;
    origStrength = strength;
    origRandomness = randomness;
}

// The caller keeps ownership: on false it deletes the body, on true it stores it.
bool GLBumper::AddBody(Physics::Bumper& bumper) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    Table* table = host ? host->GetPlayTable() : nullptr;
    if (!table || geometry.IsEmpty())
        return false;
    return table->add(Text(geometry), static_cast<Physics::Effector&>(bumper));
}

void GLBumper::InitializeGeometry() {
    if (body)
        return;
    DuplicateCheck(geometry);
    // Without a loaded animation the index is -1, which PostInitialize reports.
    if (player)
        clipIndex = player->animation ? player->animation->clipIndexByName(Text(Clipname)) : -1;
    Physics::Bumper* created = new Physics::Bumper();
    if (!AddBody(*created)) {
        delete created;
        return;
    }
    // Set only after the table took the body, so a non-null pointer also means that it is
    // registered.
    body = created;
    tiltEnabled = true;
    body->kickThreshold = velocity;
    body->contactReportThreshold = velocity;
    body->kickSpeed = strength;
    body->kickSpread = randomness;
    body->initialize();
}

void GLBumper::PostInitialize() {
    if (!body)
        LogInert(this, "body (its node is missing) and stays inert");
    // A bumper with no player at all passes without this warning.
    if (player && clipIndex < 0)
        LogInert(this, "kick clip (animation or clip missing); it fires no hit");
}

void GLBumper::DestroyGeometry() {
    delete body;
    body = nullptr;
}

void GLBumper::Reset() {
    // Interfaces are dropped here and have to register again through EnableProcess.
    list.callbacks.removeAll();
    // Must come before RestoreOriginalSettings, which returns at once while tilted.
    TiltEnable();
    ResetProcess();
    RestoreOriginalSettings();
}

void GLBumper::RestoreOriginalSettings() {
    // When an interface lets go during a tilt, nothing is restored here; the original values come
    // back with the next Reset.
    if (!tiltEnabled)
        return;
    velocity = origVelocity;
    strength = origStrength;
    randomness = origRandomness;
    if (!body)
        return;
    body->kickThreshold = velocity;
    body->contactReportThreshold = velocity;
    body->kickSpeed = strength;
    body->kickSpread = randomness;
}

void GLBumper::TiltDisable() {
    // With a velocity of 0.01 the thresholds go to 99999, and TiltEnable sets them back to 0.01.
    // Without auto-disable the body keeps its thresholds, and the tilt only blocks parameter
    // changes and the activation of interfaces.
    if (tiltAutoDisable && body) {
        body->kickThreshold = tiltedThreshold;
        body->contactReportThreshold = tiltedThreshold;
    }
    tiltEnabled = false;
}

void GLBumper::TiltEnable() {
    tiltEnabled = true;
    if (tiltAutoDisable && body) {
        body->kickThreshold = velocity;
        body->contactReportThreshold = velocity;
    }
}

void GLBumper::Process(float) {
    if (!body)
        return;
    // The running clip acts as a lock-out: a hit while it plays gives no vibration, signal or
    // activation.
    if (body->hit && player && !player->playing) {
        GLTable* host = dynamic_cast<GLTable*>(engine);
        if (host && host->GetServices().controller)
            host->GetServices().controller->SetLeftVibration(0.1f, 1.0f);
        EmitSignal(SignalhitIndex());
        player->playClip(clipIndex);
        // The bumper's own hit signal goes out even while tilted; the interfaces are activated
        // only without a tilt.
        if (tiltEnabled)
            list.DispatchActivated();
    }
    // Tested again because the signal and the dispatch above run other logic, which may have
    // destroyed the body.
    if (!body)
        return;
    // Contacts are passed on without a hit too, and do not wait for the clip.
    for (int i = 0; i < body->contacts.count; ++i)
        list.DispatchContact(body->contacts[i]);
}

// ---- bumper interface ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BumperInterface)

void BumperInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*SBInterfaceBase::GetDescStatic(), registered, "BumperInterface", &BumperInterface::Create,
                   false);
    // The unset marker is the default, so a parameter left alone can be told from one deliberately
    // set to 0.
    static GLFloatPVP p_velocity(unsetValue);
    static GLFloatPVP p_strength(unsetValue);
    static GLFloatPVP p_randomness(unsetValue);
    static GLBoolPVP p_Locked(false);
    static GLObjectPVPGLBumper p_Resource;
    using C = BumperInterface;
    desc.AddProperty<&C::Setvelocity, &C::Getvelocity>("velocity", &p_velocity, 2);
    desc.AddProperty<&C::Setstrength, &C::Getstrength>("strength", &p_strength, 2);
    desc.AddProperty<&C::Setrandomness, &C::Getrandomness>("randomness", &p_randomness, 2);
    desc.AddProperty<&C::SetLocked, &C::GetLocked>("Locked", &p_Locked, 2);
    desc.AddProperty<&C::SetResource, &C::GetResource>("Resource", &p_Resource, 2);
    desc.AddSlot<&C::OnsetVelocity>("setVelocity");
    desc.AddSlot<&C::OnsetStrength>("setStrength");
    desc.AddSlot<&C::OnsetRandomness>("setRandomness");
    desc.AddSignal("contact", "Physics::Contact", SignalcontactIndex());
    GLTarget::RegisterTarget(&desc);
}

void BumperInterface::PreInitialize() {
    if (Resource) {
        // Each value is resolved by itself: with only strength set to 0.5, velocity and randomness
        // come from the bumper. The exact comparison works because the marker is assigned, never
        // calculated.
        if (velocity == unsetValue)
            velocity = Resource->velocity;
        if (strength == unsetValue)
            strength = Resource->strength;
        if (randomness == unsetValue)
            randomness = Resource->randomness;
    }
    // Taken after the markers are resolved, so Reset returns to usable numbers.
    initialVelocity = velocity;
    initialStrength = strength;
    initialRandomness = randomness;
    SBInterfaceBase::PreInitialize();
}

bool BumperInterface::ReachesBumper() {
    return Resource && OwnerRuns() && Resource->IsTiltEnabled();
}

void BumperInterface::OnsetVelocity(const float& v) {
    // The value is kept even when it cannot reach the bumper now; EnableProcess hands it over
    // later.
    velocity = v;
    if (ReachesBumper())
        Resource->Setvelocity(v);
}

void BumperInterface::OnsetStrength(const float& v) {
    strength = v;
    if (ReachesBumper())
        Resource->Setstrength(v);
}

void BumperInterface::OnsetRandomness(const float& v) {
    randomness = v;
    if (ReachesBumper())
        Resource->Setrandomness(v);
}

void BumperInterface::EnableProcess() {
    GLResourceInterfaceBase::EnableProcess();
    if (!Resource || !OwnerRuns())
        return;
    // Registration happens during a tilt as well; only the parameters are held back then.
    Resource->RegisterInterface(this);
    if (Resource->IsTiltEnabled()) {
        Resource->Setvelocity(velocity);
        Resource->Setstrength(strength);
        Resource->Setrandomness(randomness);
    }
}

void BumperInterface::DisableProcess() {
    DisableProcessInternal();
    if (!Resource || !OwnerRuns())
        return;
    Resource->UnregisterInterface(this);
    // Before Initialize has run, the bumper may not have captured its original values yet, and
    // restoring would write their 0 defaults into it.
    if (initialized)
        Resource->RestoreOriginalSettings();
}

// Unlike DisableProcess, this lets go of the bumper without asking whether the owner runs.
void BumperInterface::Deallocate(GLResource*) {
    if (!Resource)
        return;
    Resource->UnregisterInterface(this);
    if (initialized)
        Resource->RestoreOriginalSettings();
}

void BumperInterface::Reset() {
    // Runs first so that the interface is unregistered before its values change. The slots below
    // still push the initial values to the bumper if the owner runs and there is no tilt.
    DisableProcess();
    OnsetVelocity(initialVelocity);
    OnsetStrength(initialStrength);
    OnsetRandomness(initialRandomness);
}

void BumperInterface::Activated() {
    EmitSignal(SignalhitIndex());
}

void BumperInterface::Contact(Physics::Contact& contact) {
    // The signal carries the address of the contact, not a copy.
    EmitSignal(SignalcontactIndex(), &contact);
}
