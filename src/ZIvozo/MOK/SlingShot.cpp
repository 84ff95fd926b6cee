/*
 * Runs a two-sided kicking element and its link to the interfaces that listen to it. Set-up goes
 * in order: the animation player is fetched first, then the halves are built and the clip is
 * looked up in that player. Each Process call reads what the halves recorded, emits the element's
 * own signal and passes kicks and contacts to the interfaces in the list. An interface enters that
 * list through EnableProcess and leaves it through DisableProcess. ActVelocity carries the enabled
 * or disabled state through a save, and PostLoad turns it back into body thresholds.
 */
#include "ZIvozo/MOK/SlingShot.h"

#include "Physics/ElementBodies.h"
#include "Qo/Animation.h"
#include "Qo/Log.h"
#include "Table/AnimationPlayer.h"
#include "Table/Table.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/Bumper.h"
#include "ZIvozo/MOK/GLTable.h"

Qo::Log log_kickers(Qo::log, Qo::PureString("kickers", 7), Qo::LogLevel_NOTICE);

namespace {

Qo::PureString Text(const GLStr& s) {
    return Qo::PureString(s.GetText(), s.GetLength());
}

void LogInert(const GLTarget* object, const char* what) {
    if (log_kickers.isEnabled(Qo::LogLevel_WARNING))
        log_kickers.log_(Qo::LogLevel_WARNING, "%n has no %n", Text(object->id), Qo::fstring(what));
}

// Does nothing when the engine is not a GLTable or the host has no controller, so callers need no
// check of their own.
void Rumble(GLEngine* engine) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    if (host && host->GetServices().controller)
        host->GetServices().controller->SetLeftVibration(0.1f, 1.0f);
}

} // namespace

// ---- interface base --------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(SBInterfaceBase)

void SBInterfaceBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceInterfaceRo::GetDescStatic(), registered, "SBInterfaceBase",
                   &SBInterfaceBase::Create, false);
    // Static because the descriptor is given its address, which must stay valid after this
    // function returns.
    static GLBoolPVP p_LastProcessEnabled(false);
    desc.AddProperty<&SBInterfaceBase::SetLastProcessEnabled, &SBInterfaceBase::GetLastProcessEnabled>(
        "LastProcessEnabled", &p_LastProcessEnabled, 3);
    desc.AddSlot<&SBInterfaceBase::OnsetOn>("setOn");
    desc.AddSlot<&SBInterfaceBase::OnsetOff>("setOff");
    desc.AddSlot<&SBInterfaceBase::Onset>("set");
    desc.AddSignal("hit", "void", SignalhitIndex());
    GLTarget::RegisterTarget(&desc);
}

void SBInterfaceBase::PostInitialize() {
    // The owner is tested first, so an interface lacking both is logged once, for the owner.
    if (!GetCachedOwner())
        LogInert(this, "Owner and is never registered");
    else if (!HasResource())
        LogInert(this, "Resource and is never registered");
}

void SBInterfaceBase::Onset(const bool& on) {
    // A direct switch leaves LastProcessEnabled alone. The stored wish takes effect when Continue
    // passes it back here and the owner runs by then.
    if (HasResource() && OwnerRuns()) {
        if (on)
            EnableProcess();
        else
            DisableProcess();
    } else {
        LastProcessEnabled = on;
    }
}

void SBInterfaceBase::Pause(bool) {
    // The flag has to be read before DisableProcess clears it. An interface that was on stores
    // true here, and Continue then calls Onset(true).
    LastProcessEnabled = GetProcessEnabledRef();
    DisableProcess();
}

void SBInterfaceBase::Continue() {
    // Onset takes a reference and may write LastProcessEnabled itself, so it gets a local copy
    // that cannot change under it.
    const bool on = LastProcessEnabled;
    Onset(on);
}

// ---- the element's list ----------------------------------------------------------------------

bool SBCallbackList::IsRegistered(const SBInterfaceBase* face) const {
    for (int i = 0; i < callbacks.count; ++i)
        if (callbacks[i] == face)
            return true;
    return false;
}

void SBCallbackList::RegisterInterface(SBInterfaceBase* face) {
    // Refusing repeats means an interface that is enabled twice still hears each kick once.
    if (face && !IsRegistered(face))
        callbacks.add(face);
}

void SBCallbackList::UnregisterInterface(SBInterfaceBase* face) {
    for (int i = 0; i < callbacks.count; ++i) {
        if (callbacks[i] == face) {
            callbacks.removeAt(i);
            // Registration keeps entries unique, so one removal is enough, and leaving at once
            // avoids going on with indices that have just shifted.
            return;
        }
    }
}

void SBCallbackList::SetCallbacks(const Qo::DynamicArray<SBInterfaceBase*>& v) {
    // The list is emptied before v is read, so v must not be this same list.
    callbacks.removeAll();
    for (int i = 0; i < v.count; ++i)
        RegisterInterface(v[i]);
}

void SBCallbackList::Copy() {
    // The passes walk this copy because an interface may unregister itself while it is called.
    // That shifts callbacks, and a loop over callbacks would skip the next entry.
    dispatch.removeAll();
    for (int i = 0; i < callbacks.count; ++i)
        dispatch.add(callbacks[i]);
}

void SBCallbackList::DispatchActivated() {
    Copy();
    // A loaded list may hold none where a save named a wrong object.
    for (int i = 0; i < dispatch.count; ++i)
        if (dispatch[i])
            dispatch[i]->Activated();
    // Emptied so that no interface pointers linger here between passes.
    dispatch.removeAll();
}

void SBCallbackList::DispatchContact(Physics::Contact& contact) {
    Copy();
    for (int i = 0; i < dispatch.count; ++i)
        if (dispatch[i])
            dispatch[i]->Contact(contact);
    dispatch.removeAll();
}

// ---- slingshot -------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(SlingShot)

void SlingShot::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "SlingShot", &SlingShot::Create, false);
    AddProcessMembers<SlingShot>(desc);
    desc.AddInterface<GLResource>("GLResource", &SlingShot::GLResourceInterfaceCastFunction);
    desc.AddInterface<Tiltable>("Tiltable", &SlingShot::TiltableInterfaceCastFunction);
    static GLArrayPVPSBInterfaceBase p_Callbacks;
    // These defaults repeat the field initializers of the class, such as 0.001 for velocity and
    // 3.0 for randomness. Change both together.
    static GLFloatPVP p_ActVelocity(0.0f);
    static GLGeometryPVPTable p_geometry1("");
    static GLGeometryPVPTable p_geometry2("");
    static GLFloatPVP p_velocity(0.001f);
    static GLFloatPVP p_strength(0.8f);
    static GLFloatPVP p_base_strength(0.8f);
    static GLFloatPVP p_randomness(3.0f);
    static GLAnimationPVP p_Animation("");
    static GLClipSelectorPVPAnimation p_Clipname("");
    using C = SlingShot;
    desc.AddProperty<&C::SetCallbacks, &C::GetCallbacks>("Callbacks", &p_Callbacks, 3);
    desc.AddProperty<&C::SetActVelocity, &C::GetActVelocity>("ActVelocity", &p_ActVelocity, 3);
    desc.AddProperty<&C::Setgeometry1, &C::Getgeometry1>("geometry1", &p_geometry1, 2);
    desc.AddProperty<&C::Setgeometry2, &C::Getgeometry2>("geometry2", &p_geometry2, 2);
    desc.AddProperty<&C::Setvelocity, &C::Getvelocity>("velocity", &p_velocity, 2);
    desc.AddProperty<&C::Setstrength, &C::Getstrength>("strength", &p_strength, 2);
    desc.AddProperty<&C::Setbase_strength, &C::Getbase_strength>("base_strength", &p_base_strength, 2);
    desc.AddProperty<&C::Setrandomness, &C::Getrandomness>("randomness", &p_randomness, 2);
    desc.AddProperty<&C::SetAnimation, &C::GetAnimation>("Animation", &p_Animation, 2);
    desc.AddProperty<&C::SetClipname, &C::GetClipname>("Clipname", &p_Clipname, 2);
    desc.AddSlot<&C::Ondisable>("disable");
    desc.AddSlot<&C::Onenable>("enable");
    desc.AddSignal("hit", "void", SignalhitIndex());
    GLTarget::RegisterTarget(&desc);
}

SlingShot::~SlingShot() {
    // The halves belong to this object. Inside the destructor this virtual call reaches
    // SlingShot's own version, so a subclass with bodies of its own must release them itself.
    DestroyGeometry();
    list.callbacks.destroy();
    list.dispatch.destroy();
    geometry1.Clear();
    geometry2.Clear();
    Animation.Clear();
    Clipname.Clear();
}

void SlingShot::AddToLoadRepository() {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    // Asked for also with an empty name: the player is there either way.
    if (host)
        player = host->AddAnimationPlayer(*this, Text(Animation));
}

bool SlingShot::AddBody(Physics::HalfSlingShot& half, const GLStr& node) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    Table* table = host ? host->GetPlayTable() : nullptr;
    if (!table || node.IsEmpty())
        return false;
    // The table's answer is the result, and on false MakeHalf deletes the body.
    return table->add(Text(node), static_cast<Physics::Effector&>(half));
}

// Returns a body owned by the caller, or null when the table did not take it. The tuning values
// are copied here, so a later change to strength or randomness does not reach an existing half;
// velocity does, through Onenable.
Physics::HalfSlingShot* SlingShot::MakeHalf(const GLStr& node) {
    Physics::HalfSlingShot* half = new Physics::HalfSlingShot();
    if (!AddBody(*half, node)) {
        delete half;
        return nullptr;
    }
    half->kickThreshold = velocity;
    half->contactReportThreshold = velocity;
    half->kickSpeed = base_strength;
    half->kickSpeedPerUnit = strength;
    half->kickSpread = randomness;
    half->initialize();
    return half;
}

void SlingShot::InitializeGeometry() {
    // One existing half is enough to stop a second build, which would overwrite the pointers and
    // leak the bodies. DestroyGeometry must run before building again.
    if (half1 || half2)
        return;
    DuplicateCheck(geometry1);
    DuplicateCheck(geometry2);
    // The clip is resolved once by name; -1 stands for a missing player, animation or clip.
    clipIndex = player && player->animation ? player->animation->clipIndexByName(Text(Clipname)) : -1;
    half1 = MakeHalf(geometry1);
    half2 = MakeHalf(geometry2);
    // Matches the thresholds MakeHalf has just set, so a state saved from here loads as enabled.
    ActVelocity = velocity;
}

void SlingShot::PostInitialize() {
    if (!half1)
        LogInert(this, "body for geometry1 (its node is missing); that half stays inert");
    if (!half2)
        LogInert(this, "body for geometry2 (its node is missing); that half stays inert");
    if (clipIndex < 0)
        LogInert(this, "kick clip (animation or clip missing); no clip is played");
}

void SlingShot::DestroyGeometry() {
    delete half1;
    // Nulling both pointers makes a second call harmless and lets the other methods skip the
    // missing halves.
    half1 = nullptr;
    delete half2;
    half2 = nullptr;
}

void SlingShot::SetThresholds(float kick, float report) {
    Physics::HalfSlingShot* const halves[] = {half1, half2};
    for (Physics::HalfSlingShot* half : halves) {
        if (!half)
            continue;
        half->kickThreshold = kick;
        half->contactReportThreshold = report;
    }
}

void SlingShot::Ondisable() {
    // Only the kick threshold goes up to 9999; the report threshold drops to 0. Recording 9999 in
    // ActVelocity is what lets PostLoad recognise the disabled state.
    SetThresholds(disabledKickThreshold, 0.0f);
    ActVelocity = disabledKickThreshold;
}

void SlingShot::Onenable() {
    SetThresholds(velocity, velocity);
    ActVelocity = velocity;
}

void SlingShot::Reset() {
    // Interfaces have to register again after a reset, which they do through EnableProcess.
    list.callbacks.removeAll();
    Onenable();
    ResetProcess();
    if (player && clipIndex >= 0)
        player->seek(Text(Clipname));
}

bool SlingShot::PostLoad() {
    // An exact float comparison works because Ondisable stores this very constant. A saved 9999
    // disables again; a saved 0.001 enables with the current velocity.
    if (ActVelocity == disabledKickThreshold)
        Ondisable();
    else
        Onenable();
    return false;
}

void SlingShot::Process(float) {
    const bool kicked = (half1 && half1->hit) || (half2 && half2->hit);
    // While a clip is playing, further kicks cause no rumble, signal or Activated call. Both
    // halves kicking in one frame count as a single hit. Without a player nothing holds kicks
    // back.
    if (kicked && !(player && player->playing)) {
        Rumble(engine);
        EmitSignal(SignalhitIndex());
        if (player)
            player->playClip(clipIndex);
        list.DispatchActivated();
    }
    // Half 2's contacts before half 1's.
    Physics::HalfSlingShot* const halves[] = {half2, half1};
    // Contacts go out even when no kick was counted. With two contacts on half 2 and one on half
    // 1, the interfaces get half 2's first, its second, then half 1's.
    for (Physics::HalfSlingShot* half : halves) {
        if (!half)
            continue;
        for (int i = 0; i < half->contacts.count; ++i)
            list.DispatchContact(half->contacts[i]);
    }
}

// ---- slingshot interface ---------------------------------------------------------------------

GL_IMPLEMENT_TARGET(SlingShotInterface)

void SlingShotInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Starting from the base descriptor brings in the hit signal, the three switching slots and
    // LastProcessEnabled, so only the additions follow.
    desc.SetupFrom(*SBInterfaceBase::GetDescStatic(), registered, "SlingShotInterface",
                   &SlingShotInterface::Create, false);
    static GLObjectPVPSlingShot p_Resource;
    desc.AddProperty<&SlingShotInterface::SetResource, &SlingShotInterface::GetResource>("Resource",
                                                                                         &p_Resource, 2);
    desc.AddSignal("contact", "Physics::Contact", SignalcontactIndex());
    GLTarget::RegisterTarget(&desc);
}

void SlingShotInterface::Activated() {
    EmitSignal(SignalhitIndex());
}

void SlingShotInterface::Contact(Physics::Contact& contact) {
    // The signal carries the address of the half's own contact, not a copy, so a receiver that
    // needs it later must copy it.
    EmitSignal(SignalcontactIndex(), &contact);
}

void SlingShotInterface::EnableProcess() {
    // Registering outside a running mode would let the interface hear kicks meant for another
    // mode.
    if (!Resource || !OwnerRuns())
        return;
    GLResourceInterfaceBase::EnableProcess();
    Resource->RegisterInterface(this);
}

void SlingShotInterface::DisableProcess() {
    // There is no OwnerRuns test here, so an interface can still leave the list after its mode has
    // stopped. Unregistering one that is absent changes nothing.
    DisableProcessInternal();
    if (Resource)
        Resource->UnregisterInterface(this);
}

// ---- registration ----------------------------------------------------------------------------

namespace {

// The slingshot and bumper family in its fixed order: the interface base, the slingshot and
// its interface, the bumper and its interface.
const GLTypeRegistrar kickerClasses[] = {
    GL_TYPE_REGISTRAR(SBInterfaceBase),    GL_TYPE_REGISTRAR(SlingShot),
    GL_TYPE_REGISTRAR(SlingShotInterface), GL_TYPE_REGISTRAR(GLBumper),
    GL_TYPE_REGISTRAR(BumperInterface),
};

} // namespace

GL_REGISTER_TYPES(kickerClasses);
