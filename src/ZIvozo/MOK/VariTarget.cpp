/*
 * Ties a spring-loaded physics body to the signals and slots of the table logic. The element
 * builds the body from its properties when the geometry is set up and frees it at teardown. The
 * interface keeps no body pointer of its own: it goes through its Resource each time, so a body
 * that is gone simply reads as null. Once a frame it turns the body's contacts, hold timer and
 * travel into signals, with Hitted and Locked as its memory between frames.
 */
#include "ZIvozo/MOK/VariTarget.h"

#include "Physics/ElementBodies.h"
#include "Qo/Log.h"
#include "Table/Table.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/GLTable.h"

// The 10 is the length of the name and has to change with it.
Qo::Log log_varitarget(Qo::log, Qo::PureString("varitarget", 10), Qo::LogLevel_NOTICE);

namespace {

Qo::PureString Text(const GLStr& s) {
    return Qo::PureString(s.GetText(), s.GetLength());
}

void LogInert(const GLTarget* object, const char* what) {
    if (log_varitarget.isEnabled(Qo::LogLevel_WARNING))
        log_varitarget.log_(Qo::LogLevel_WARNING, "%n has no %n and stays inert", Text(object->id),
                            Qo::fstring(what));
}

} // namespace

// ---- element ---------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLVariTarget)

void GLVariTarget::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceTarget::GetDescStatic(), registered, "VariTarget", &GLVariTarget::Create,
                   false);
    static GLGeometryPVPTable p_geometry("");
    // These defaults equal the member initializers in the header, so a changed default belongs in
    // both places. The objects are static because the descriptor is handed their addresses.
    static GLFloatPVP p_strength(200.0f);
    static GLFloatPVP p_massInverse(2.0f);
    static GLFloatPVP p_maxDistance(1.0f);
    static GLFloatPVP p_friction(0.0f);
    static GLFloatPVP p_velocity(0.1f);
    static GLFloatPVP p_lockTime(1.0f);
    using VT = GLVariTarget;
    desc.AddProperty<&VT::Setgeometry, &VT::Getgeometry>("geometry", &p_geometry, 2);
    desc.AddProperty<&VT::Setstrength, &VT::Getstrength>("strength", &p_strength, 2);
    desc.AddProperty<&VT::SetmassInverse, &VT::GetmassInverse>("massInverse", &p_massInverse, 2);
    desc.AddProperty<&VT::SetmaxDistance, &VT::GetmaxDistance>("maxDistance", &p_maxDistance, 2);
    desc.AddProperty<&VT::Setfriction0, &VT::Getfriction0>("friction0", &p_friction, 2);
    desc.AddProperty<&VT::Setfriction1, &VT::Getfriction1>("friction1", &p_friction, 2);
    desc.AddProperty<&VT::Setfriction2, &VT::Getfriction2>("friction2", &p_friction, 2);
    desc.AddProperty<&VT::Setvelocity, &VT::Getvelocity>("velocity", &p_velocity, 2);
    desc.AddProperty<&VT::SetlockTime, &VT::GetlockTime>("lockTime", &p_lockTime, 2);
    GLTarget::RegisterTarget(&desc);
}

GLVariTarget::~GLVariTarget() {
    // In a destructor the call resolves to this class's own version. After an earlier teardown
    // body is already null and the delete does nothing.
    DestroyGeometry();
    geometry.Clear();
}

bool GLVariTarget::AddBody(Physics::VariTarget& target) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    Table* table = host ? host->GetPlayTable() : nullptr;
    // An engine that is no table host, a host without a play table and an empty node name all end
    // here, and the caller logs the same message for each.
    if (!table || geometry.IsEmpty())
        return false;
    return table->add(Text(geometry), static_cast<Physics::ResponsiveRigidBody&>(target));
}

void GLVariTarget::InitializeGeometry() {
    // A second call keeps the existing body. New property values reach the physics only after
    // DestroyGeometry and another InitializeGeometry.
    if (body)
        return;
    DuplicateCheck(geometry);
    Physics::VariTarget* created = new Physics::VariTarget();
    // The body goes into the field only after the table has accepted it, so a non-null body is one
    // that was added. On failure it is still owned here and freed at once.
    if (!AddBody(*created)) {
        delete created;
        LogInert(this, "body (its node is missing)");
        return;
    }
    body = created;
    // The properties are copied once. The element's setters change its own fields and leave a body
    // that already exists as it is.
    body->stiffness = strength;
    body->inverseMass = massInverse;
    body->maxTravel = maxDistance;
    body->damping[0] = friction0;
    body->damping[1] = friction1;
    body->damping[2] = friction2;
    body->contactReportThreshold = velocity;
    body->holdTime = lockTime;
    // Comes last, after the fields above have replaced the body's own starting values.
    body->initialize();
}

void GLVariTarget::DestroyGeometry() {
    delete body;
    body = nullptr;
}

void GLVariTarget::Reset() {
    // Position and speed stay: the spring brings the target back.
    if (body)
        body->holdTimer = -1.0f;
}

// ---- interface -------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(VariTargetInterface)

void VariTargetInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceInterface::GetDescStatic(), registered, "VariTargetInterface",
                   &VariTargetInterface::Create, false);
    static GLBoolPVP p_flag(false);
    static GLObjectPVPGLVariTarget p_Resource;
    using VTI = VariTargetInterface;
    desc.AddProperty<&VTI::SetLastProcessEnabled, &VTI::GetLastProcessEnabled>("LastProcessEnabled", &p_flag,
                                                                               3);
    desc.AddProperty<&VTI::SetLocked, &VTI::GetLocked>("Locked", &p_flag, 3);
    desc.AddProperty<&VTI::SetHitted, &VTI::GetHitted>("Hitted", &p_flag, 3);
    desc.AddProperty<&VTI::SetResource, &VTI::GetResource>("Resource", &p_Resource, 2);
    desc.AddSlot<&VTI::OnsetOn>("setOn");
    desc.AddSlot<&VTI::OnsetOff>("setOff");
    desc.AddSlot<&VTI::Onset>("set");
    desc.AddSlot<&VTI::Onunlock>("unlock");
    desc.AddSlot<&VTI::OnsetStrength>("setStrength");
    desc.AddSlot<&VTI::OnsetLockTime>("setLockTime");
    desc.AddSignal("posUpTo0", "float", SignalposUpTo0Index());
    desc.AddSignal("peek", "float", SignalpeekIndex());
    desc.AddSignal("targetLocked", "void", SignaltargetLockedIndex());
    desc.AddSignal("targetUnlocked", "void", SignaltargetUnlockedIndex());
    desc.AddSignal("hit", "void", SignalhitIndex());
    GLTarget::RegisterTarget(&desc);
}

// Reports only the first gap in the chain from Resource to body, and the owner separately. Nothing
// is switched off here: Process returns by itself while there is no body.
void VariTargetInterface::PostInitialize() {
    if (!Resource)
        LogInert(this, "Resource");
    else if (!Resource->GetBody())
        LogInert(this, "vari-target body");
    if (!GetCachedOwner())
        LogInert(this, "Owner");
}

void VariTargetInterface::Onset(const bool& on) {
    // While the owner is not running, the request is only stored, and Continue replays it. For
    // example, "setOn" during a pause leaves LastProcessEnabled true, and processing starts when
    // the game continues.
    if (!OwnerRuns()) {
        LastProcessEnabled = on;
        return;
    }
    if (on)
        EnableProcess();
    else
        DisableProcess();
}

void VariTargetInterface::EnableProcess() {
    // A hit from before the switch must not count towards a lock seen after it. Locked stays as it
    // is, so a "targetUnlocked" still due can come out of a later Process.
    Hitted = false;
    GLResourceInterface::EnableProcess();
}

void VariTargetInterface::DisableProcess() {
    Hitted = false;
    GLResourceInterface::DisableProcess();
}

void VariTargetInterface::Onunlock() {
    if (!OwnerRuns())
        return;
    // Ends the hold, since Process takes a negative timer as not held. Locked is left set: the
    // next Process that still finds the timer negative clears it and emits "targetUnlocked".
    if (Physics::VariTarget* b = Body())
        b->holdTimer = -1.0f;
    Hitted = false;
}

void VariTargetInterface::OnsetStrength(const float& v) {
    if (!OwnerRuns())
        return;
    // Changes the live body only. The element keeps its strength property, so a rebuilt body
    // starts from that value again.
    if (Physics::VariTarget* b = Body())
        b->stiffness = v;
}

void VariTargetInterface::OnsetLockTime(const float& v) {
    if (!OwnerRuns())
        return;
    if (Physics::VariTarget* b = Body())
        b->holdTime = v;
}

void VariTargetInterface::Process(float) {
    Physics::VariTarget* b = Body();
    if (!b)
        return;
    // Emitted in each processed frame that finds contacts, not just on the first touch.
    if (b->contacts.getCount() > 0) {
        EmitSignal(SignalhitIndex());
        Hitted = true;
        // A slot of "hit" may have dropped the target.
        if (!(b = Body()))
            return;
    }
    // Exactly 0: the lock has stopped the target at its farthest point.
    if (b->holdTimer >= 0 && b->velocity == 0.0f && Hitted) {
        // The state changes and the travel is read before any signal goes out, because a slot may
        // drop the body or read Locked. From here on b counts as stale until it is fetched again
        // below.
        if (!Locked) {
            Locked = true;
            Hitted = false;
            const float travel = b->position;
            EmitSignal(SignaltargetLockedIndex());
            EmitValue(SignalpeekIndex(), travel);
        }
    } else if (Locked) {
        Locked = false;
        EmitSignal(SignaltargetUnlockedIndex());
    }
    // Sends the travel in each frame in which it is above 0. With positions 0.4, 0.1 and 0 the
    // receivers get 0.4 and 0.1; the arrival at 0 sends nothing.
    if ((b = Body()) && b->position > 0) {
        const float travel = b->position;
        EmitValue(SignalposUpTo0Index(), travel);
    }
}

void VariTargetInterface::Pause(bool) {
    // Has to be read before processing is switched off, or Continue would bring back the wrong
    // state. The deallocate argument makes no difference here.
    LastProcessEnabled = GetProcessEnabledRef();
    DisableProcess();
}

void VariTargetInterface::Continue() {
    // Goes through Onset, so if the owner is still not running the value just stays stored.
    Onset(LastProcessEnabled);
}

void VariTargetInterface::Deallocate(GLResource* resource) {
    GLResourceInterface::Deallocate(resource);
    DisableProcess();
}

void VariTargetInterface::Reset() {
    // Clears the lock silently: no "targetUnlocked" follows a reset. The body's hold timer is
    // cleared by the element's own Reset.
    DisableProcess();
    Locked = false;
}

namespace {

// The vari-target unit's classes in their fixed order: the element, then its interface.
const GLTypeRegistrar variTargetClasses[] = {
    GL_TYPE_REGISTRAR(GLVariTarget),
    GL_TYPE_REGISTRAR(VariTargetInterface),
};

} // namespace

GL_REGISTER_TYPES(variTargetClasses);
