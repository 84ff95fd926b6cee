/*
 * Connects spinner bodies in the physics with the table logic. The element owns a body and copies
 * its properties into it; two interfaces refer to the element and ask for its body anew on each
 * call, so they do nothing while there is none. One reports whole turns from the body's revolution
 * counter. The other follows the angle, turns the steps between two Process calls into start, stop
 * and turn signals, and switches springs, limits and the lock through the body's flag bits. A
 * switch made while the owner is not running is kept in LastProcessEnabled until Continue.
 */
#include "ZIvozo/MOK/Spinner.h"

#include <cfloat>
#include <cmath>

#include "Physics/ElementBodies.h"
#include "Qo/Log.h"
#include "Table/Table.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/GLTable.h"

Qo::Log log_spinner(Qo::log, Qo::PureString("spinner", 7), Qo::LogLevel_NOTICE);

namespace {

// The float providers' invalid value: a slot angle never given.
constexpr float unsetFloat = -FLT_MAX;
// The low 24 bits of the body's flags: eight slots with three switches each, namely the spring,
// the limit from above and the limit from below. The lock lies outside this mask.
constexpr uint32_t slotBits = 0x00FFFFFFu;

Qo::PureString Text(const GLStr& s) {
    return Qo::PureString(s.GetText(), s.GetLength());
}

// Says that an object lacks something it needs; the object itself is left as it is and its methods
// test for the missing part.
void LogInert(const GLTarget* object, const char* what) {
    if (log_spinner.isEnabled(Qo::LogLevel_WARNING))
        log_spinner.log_(Qo::LogLevel_WARNING, "%n has no %n and stays inert", Text(object->id),
                         Qo::fstring(what));
}

} // namespace

// ---- element ---------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLSpinner)

void GLSpinner::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceTarget::GetDescStatic(), registered, "Spinner", &GLSpinner::Create, false);
    desc.SetMultiSizes(maxSlots);
    // The default values are static because the descriptor receives their addresses, which must
    // outlive this call.
    static GLGeometryPVPTable p_geometry("");
    static GLFloatPVP p_mass(10.0f);
    static GLFloatPVP p_friction0(1.5f);
    static GLFloatPVP p_friction1(0.0f);
    static GLFloatPVP p_friction2(0.015f);
    static GLFloatPVP p_MomentOfInertiaInverse(20000.0f);
    static GLFloatPVP p_CenterOfMass(0.005f);
    // Shared by all four slot arrays. It lies below definedAbove, so a slot whose angle is not
    // given is skipped in InitializeGeometry.
    static GLFloatPVP p_slot(unsetFloat);
    static GLFloatPVP p_contactRegistrationVelocity(0.02f);
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&GLSpinner::Setgeometry, &GLSpinner::Getgeometry>("geometry", &p_geometry, saved);
    desc.AddProperty<&GLSpinner::Setmass, &GLSpinner::Getmass>("mass", &p_mass, saved);
    desc.AddProperty<&GLSpinner::Setfriction0, &GLSpinner::Getfriction0>("friction0", &p_friction0, saved);
    desc.AddProperty<&GLSpinner::Setfriction1, &GLSpinner::Getfriction1>("friction1", &p_friction1, saved);
    desc.AddProperty<&GLSpinner::Setfriction2, &GLSpinner::Getfriction2>("friction2", &p_friction2, saved);
    desc.AddProperty<&GLSpinner::SetMomentOfInertiaInverse, &GLSpinner::GetMomentOfInertiaInverse>(
        "MomentOfInertiaInverse", &p_MomentOfInertiaInverse, saved);
    desc.AddProperty<&GLSpinner::SetCenterOfMass, &GLSpinner::GetCenterOfMass>("CenterOfMass",
                                                                               &p_CenterOfMass, saved);
    desc.AddPropertyArray<&GLSpinner::SetSpringAngle_, &GLSpinner::GetSpringAngle_>("SpringAngle_", maxSlots,
                                                                                    0, &p_slot, saved);
    desc.AddPropertyArray<&GLSpinner::SetSpringStrength_, &GLSpinner::GetSpringStrength_>(
        "SpringStrength_", maxSlots, 0, &p_slot, saved);
    desc.AddPropertyArray<&GLSpinner::SetLimitAngle_, &GLSpinner::GetLimitAngle_>("LimitAngle_", maxSlots, 0,
                                                                                  &p_slot, saved);
    desc.AddPropertyArray<&GLSpinner::SetLimitBounce_, &GLSpinner::GetLimitBounce_>("LimitBounce_", maxSlots,
                                                                                    0, &p_slot, saved);
    desc.AddProperty<&GLSpinner::SetcontactRegistrationVelocity, &GLSpinner::GetcontactRegistrationVelocity>(
        "contactRegistrationVelocity", &p_contactRegistrationVelocity, saved);
    desc.AddSlot<&GLSpinner::OnsetFriction0>("setFriction0");
    desc.AddSlot<&GLSpinner::OnsetFriction1>("setFriction1");
    desc.AddSlot<&GLSpinner::OnsetFriction2>("setFriction2");
    // Ties the four arrays together: entry i of each one describes the same slot.
    desc.GroupProperties("SpringAngle_", "SpringStrength_");
    desc.GroupProperties("SpringAngle_", "LimitAngle_");
    desc.GroupProperties("SpringAngle_", "LimitBounce_");
    GLTarget::RegisterTarget(&desc);
}

GLSpinner::~GLSpinner() {
    DestroyGeometry();
    geometry.Clear();
}

// False when the engine is not a GLTable, has no play table yet, or no node is named; otherwise
// the table's own answer. On false the body still belongs to the caller, which deletes it.
bool GLSpinner::AddBody(Physics::Spinner& spinnerBody) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    Table* table = host ? host->GetPlayTable() : nullptr;
    if (!table || geometry.IsEmpty())
        return false;
    return table->add(Text(geometry), static_cast<Physics::ResponsiveRigidBody&>(spinnerBody));
}

// Copies the plain properties into the body, both at creation and after a load. The slot springs
// and limits are not part of it.
void GLSpinner::ApplyParameters() {
    if (!body)
        return;
    // The property is a thousand times the body's value: the default 10 becomes 0.01.
    body->mass = mass / 1000.0f;
    body->inverseMomentOfInertia = MomentOfInertiaInverse;
    body->centreOfMassOffset = CenterOfMass;
    body->friction[0] = friction0;
    body->friction[1] = friction1;
    body->friction[2] = friction2;
    body->contactReportThreshold = contactRegistrationVelocity;
}

// Builds the body once; a repeated call returns at the first test until DestroyGeometry has run.
void GLSpinner::InitializeGeometry() {
    if (body)
        return;
    DuplicateCheck(geometry);
    Physics::Spinner* created = new Physics::Spinner();
    if (!AddBody(*created)) {
        // The table names a missing node itself; here the spinner is named once.
        delete created;
        LogInert(this, "body (its node is missing)");
        return;
    }
    // Set only after the table has accepted the body, so a non-null body is one the table knows.
    // ApplyParameters depends on it being set.
    body = created;
    ApplyParameters();
    body->initialize();
    // Slot i of the properties fills slot i of the body, so gaps are allowed. The bound on
    // maxSlots keeps a larger size from running past the arrays.
    for (int i = 0; i < int(size) && i < maxSlots; ++i) {
        // Only the angle decides whether a slot is in use; a strength given without an angle is
        // ignored. Filling a slot does not switch it on, which is left to the flag bits.
        if (SpringAngle_[i] > definedAbove) {
            body->springs[i].targetAngle = SpringAngle_[i];
            body->springs[i].stiffness = SpringStrength_[i];
        }
        if (LimitAngle_[i] > definedAbove) {
            Physics::SpinnerLimit& limit = body->limits[i];
            limit.angle = LimitAngle_[i];
            limit.bounce = LimitBounce_[i];
            // Computed once here, so the body has them ready beside the angle. The angle is in
            // radians, as std::sin and std::cos take it.
            limit.sine = std::sin(LimitAngle_[i]);
            limit.cosine = std::cos(LimitAngle_[i]);
        }
    }
}

// The element owns the body. The pointer is cleared so that the destructor can call this again
// without harm and InitializeGeometry can build a new one.
void GLSpinner::DestroyGeometry() {
    delete body;
    body = nullptr;
}

// Stops the rotation and switches off the springs and limits of all slots. The angle, the
// revolution counter and the lock are left alone.
void GLSpinner::Reset() {
    if (!body)
        return;
    body->angularVelocity = Qo::Vector3_float();
    body->flags &= ~slotBits;
}

// Loading changes only the properties, so they are passed on to the existing body here.
bool GLSpinner::PostLoad() {
    ApplyParameters();
    return false;
}

// Changes the property as well as the body: a later ApplyParameters would otherwise bring the old
// value back, and a body not built yet picks the new one up at creation.
void GLSpinner::OnsetFriction0(const float& v) {
    friction0 = v;
    if (body)
        body->friction[0] = v;
}

void GLSpinner::OnsetFriction1(const float& v) {
    friction1 = v;
    if (body)
        body->friction[1] = v;
}

void GLSpinner::OnsetFriction2(const float& v) {
    friction2 = v;
    if (body)
        body->friction[2] = v;
}

// ---- turn counter ------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(SpinnerInterface)

void SpinnerInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceInterfaceRo::GetDescStatic(), registered, "SpinnerInterface",
                   &SpinnerInterface::Create, false);
    static GLBoolPVP p_LastProcessEnabled(false);
    static GLInt64PVP p_Last(0);
    static GLObjectPVPGLSpinner p_Resource;
    desc.AddProperty<&SpinnerInterface::SetLastProcessEnabled, &SpinnerInterface::GetLastProcessEnabled>(
        "LastProcessEnabled", &p_LastProcessEnabled, 3);
    desc.AddSlot<&SpinnerInterface::OnsetOn>("setOn");
    desc.AddSlot<&SpinnerInterface::OnsetOff>("setOff");
    desc.AddSlot<&SpinnerInterface::Onset>("set");
    desc.AddProperty<&SpinnerInterface::SetLast, &SpinnerInterface::GetLast>("Last", &p_Last, 3);
    desc.AddProperty<&SpinnerInterface::SetResource, &SpinnerInterface::GetResource>("Resource", &p_Resource,
                                                                                     2);
    desc.AddSlot<&SpinnerInterface::OngetRotation>("getRotation");
    desc.AddSignal("rotate", "Qo::s64", SignalrotateIndex());
    desc.AddSignal("RotationPosition", "float", SignalRotationPositionIndex());
    GLTarget::RegisterTarget(&desc);
}

// Only reports what is missing. The body is asked for only when there is a Resource, so a missing
// Resource gives one message instead of two.
void SpinnerInterface::PostInitialize() {
    if (!Resource)
        LogInert(this, "Resource");
    else if (!Resource->GetBody())
        LogInert(this, "spinner body");
    if (!GetCachedOwner())
        LogInert(this, "Owner");
}

// While the owner is not running, processing is not touched; the wish is stored and Continue
// passes it in again.
void SpinnerInterface::Onset(const bool& on) {
    if (OwnerRuns()) {
        if (on)
            EnableProcess();
        else
            DisableProcess();
    } else {
        LastProcessEnabled = on;
    }
}

// Sends the current angle on request, whether or not processing is enabled; without a body there
// is no signal.
void SpinnerInterface::OngetRotation() {
    if (Physics::Spinner* b = Body()) {
        const float r = b->rotation();
        EmitValue(SignalRotationPositionIndex(), r);
    }
}

// Reports the turns since the last call as one signed number, negative when the counter went down.
// The subtraction also holds across the counter's wrap: from 2147483647 to -2147483648 it gives 1.
void SpinnerInterface::Process(float) {
    Physics::Spinner* b = Body();
    if (!b)
        return;
    // Wrapping 32-bit arithmetic on the low half of Last: the counter itself is 32-bit.
    const int32_t n = int32_t(uint32_t(b->revolutions) - uint32_t((unsigned long long)Last));
    if (n == 0)
        return;
    // Widened because the rotate signal is registered with a 64-bit argument.
    const long long turns = n;
    EmitValue(SignalrotateIndex(), turns);
    // Fetched again, since a handler of the signal may have removed the body that b points to.
    if (Physics::Spinner* after = Body())
        Last = after->revolutions;
}

// The state has to be read before DisableProcess changes it, or Continue would have nothing to
// restore.
void SpinnerInterface::Pause(bool) {
    LastProcessEnabled = GetProcessEnabledRef();
    DisableProcess();
}

// Last is moved up to the present counter after the switch, so turns made during the pause are not
// reported.
void SpinnerInterface::Continue() {
    Onset(LastProcessEnabled);
    if (Physics::Spinner* b = Body())
        Last = b->revolutions;
}

void SpinnerInterface::Reset() {
    DisableProcess();
    Last = 0;
    ResetProcess();
}

// ---- angle follower --------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(SpinnerInterfaceNG)

void SpinnerInterfaceNG::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceInterfaceRo::GetDescStatic(), registered, "SpinnerInterfaceNG",
                   &SpinnerInterfaceNG::Create, false);
    desc.SetMultiSizes(maxSlots);
    static GLBoolPVP p_LastProcessEnabled(false);
    static GLFloatPVP p_LastRot(0.0f);
    static GLFloatPVP p_LastDelta(0.0f);
    static GLFloatPVP p_MaxDelta(0.0f);
    static GLFloatPVP p_SummaRotation(0.0f);
    static GLObjectPVPGLSpinner p_Resource;
    static GLBoolPVP p_autoAngleReport(false);
    static GLFloatPVP p_deltaLimit(0.01f);
    static GLFloatPVP p_stopDeltaLimit(0.001f);
    // One default for all three switch arrays: every slot starts switched off.
    static GLBoolPVP p_switch(false);
    using NG = SpinnerInterfaceNG;
    desc.AddProperty<&NG::SetLastProcessEnabled, &NG::GetLastProcessEnabled>("LastProcessEnabled",
                                                                             &p_LastProcessEnabled, 3);
    desc.AddSlot<&NG::OnsetOn>("setOn");
    desc.AddSlot<&NG::OnsetOff>("setOff");
    desc.AddSlot<&NG::Onset>("set");
    desc.AddProperty<&NG::SetLastRot, &NG::GetLastRot>("LastRot", &p_LastRot, 3);
    desc.AddProperty<&NG::SetLastDelta, &NG::GetLastDelta>("LastDelta", &p_LastDelta, 3);
    desc.AddProperty<&NG::SetMaxDelta, &NG::GetMaxDelta>("MaxDelta", &p_MaxDelta, 3);
    desc.AddProperty<&NG::SetSummaRotation, &NG::GetSummaRotation>("SummaRotation", &p_SummaRotation, 3);
    desc.AddProperty<&NG::SetResource, &NG::GetResource>("Resource", &p_Resource, 2);
    desc.AddProperty<&NG::SetautoAngleReport, &NG::GetautoAngleReport>("autoAngleReport", &p_autoAngleReport,
                                                                       2);
    desc.AddProperty<&NG::SetdeltaLimit, &NG::GetdeltaLimit>("deltaLimit", &p_deltaLimit, 2);
    desc.AddProperty<&NG::SetstopDeltaLimit, &NG::GetstopDeltaLimit>("stopDeltaLimit", &p_stopDeltaLimit, 2);
    desc.AddPropertyArray<&NG::SetSpringEnable_, &NG::GetSpringEnable_>("SpringEnable_", maxSlots, 0,
                                                                        &p_switch, 2);
    desc.AddPropertyArray<&NG::SetLimitEnable0_, &NG::GetLimitEnable0_>("LimitEnable0_", maxSlots, 0,
                                                                        &p_switch, 2);
    desc.AddPropertyArray<&NG::SetLimitEnable1_, &NG::GetLimitEnable1_>("LimitEnable1_", maxSlots, 0,
                                                                        &p_switch, 2);
    desc.AddSlot<&NG::OngetAngle>("getAngle");
    desc.AddSlot<&NG::OnenableSpring>("enableSpring");
    desc.AddSlot<&NG::OndisableSpring>("disableSpring");
    desc.AddSlot<&NG::OnenableLimit0>("enableLimit0");
    desc.AddSlot<&NG::OndisableLimit0>("disableLimit0");
    desc.AddSlot<&NG::OnenableLimit1>("enableLimit1");
    desc.AddSlot<&NG::OndisableLimit1>("disableLimit1");
    desc.AddSlot<&NG::Onlock>("lock");
    desc.AddSlot<&NG::Onunlock>("unlock");
    desc.AddSlot<&NG::OnisLocked>("isLocked");
    desc.AddSignal("Angle", "float", SignalAngleIndex());
    desc.AddSignal("RotationStopped", "void", SignalRotationStoppedIndex());
    desc.AddSignal("RotationStoppedWithSpeed", "float", SignalRotationStoppedWithSpeedIndex());
    desc.AddSignal("RotationStartForward", "void", SignalRotationStartForwardIndex());
    desc.AddSignal("RotationStartBackward", "void", SignalRotationStartBackwardIndex());
    desc.AddSignal("TurnAround", "void", SignalTurnAroundIndex());
    desc.AddSignal("Contact", "Physics::Contact", SignalContactIndex());
    desc.AddSignal("Locked", "bool", SignalLockedIndex());
    desc.GroupProperties("SpringEnable_", "LimitEnable0_");
    desc.GroupProperties("SpringEnable_", "LimitEnable1_");
    GLTarget::RegisterTarget(&desc);
}

SpinnerInterfaceNG::~SpinnerInterfaceNG() {
    snapshot = nullptr;
}

// Records the properties as the table set them up, so that each later Reset returns to these
// values and not to the class defaults. The snapshot must be taken before Reset, which already
// loads from it.
void SpinnerInterfaceNG::Initialize() {
    // Every property together is far below the room (about 60 bytes at size 8).
    snapshot = new DataBuffer(snapshotBytes);
    {
        DataBufferIOHandler io(snapshot);
        Save(io, 0xFFFFFFFFu);
        // Cuts the buffer to the bytes written, so a load does not run on into the unused room.
        snapshot->SetSize(io.GetPosition());
    }
    Reset();
    postPostLoadOrder = postPostLoadRank;
    // Comes last because the load inside Reset can write these values.
    LastRot = LastDelta = MaxDelta = SummaRotation = 0.0f;
}

void SpinnerInterfaceNG::PostInitialize() {
    if (!Resource)
        LogInert(this, "Resource");
    else if (!Resource->GetBody())
        LogInert(this, "spinner body");
    if (!GetCachedOwner())
        LogInert(this, "Owner");
}

// Defaults first, then the snapshot over them. Before Initialize has taken a snapshot only the
// defaults apply.
void SpinnerInterfaceNG::PreReset() {
    SetPropertiesToDefault(true);
    if (!snapshot.Get())
        return;
    DataBufferIOHandler io(snapshot);
    Load(io, 0xFFFFFFFFu);
}

void SpinnerInterfaceNG::Reset() {
    PreReset();
    DisableProcess();
}

// Scales the step limits in Process, because a body moves less per step when the table's time runs
// slower. Without a GLTable the factor is 1.
float SpinnerInterfaceNG::TimeScale() {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    return host ? host->GetTimeScale() : 1.0f;
}

// Switching on also starts the tracking afresh and writes all slot switches into the body, even if
// the owner is not running yet. Switching off ends only the processing; springs and limits stay as
// they are.
void SpinnerInterfaceNG::Onset(const bool& on) {
    if (OwnerRuns()) {
        if (on)
            EnableProcess();
        else
            DisableProcess();
    } else {
        LastProcessEnabled = on;
    }
    if (!on)
        return;
    LastDelta = MaxDelta = SummaRotation = 0.0f;
    Physics::Spinner* b = Body();
    if (!b)
        return;
    // The present angle becomes the reference, so movement made while this was off or paused does
    // not appear as one large step.
    LastRot = b->rotation();
    // All eight slots whatever the size; the lock and the bits above stay.
    uint32_t flags = b->flags & ~slotBits;
    for (int i = 0; i < maxSlots; ++i) {
        if (SpringEnable_[i])
            flags |= Physics::Spinner::springBit(i);
        if (LimitEnable0_[i])
            flags |= Physics::Spinner::limitFromAboveBit(i);
        if (LimitEnable1_[i])
            flags |= Physics::Spinner::limitFromBelowBit(i);
    }
    b->flags = flags;
}

// Common path of the enable and disable slots; kind 0 is the spring, 1 the limit from above, 2 the
// limit from below. The property is changed even while the owner is not running, and a later
// Onset(true) carries it to the body.
void SpinnerInterfaceNG::Switch(long long n, bool* property, int kind, bool on) {
    // Only the low 32 bits of n count, so 4294967299 selects slot 3 and -1 stays negative and is
    // refused.
    const int32_t index = int32_t(uint32_t((unsigned long long)n));
    if (index < 0 || index >= maxSlots) {
        if (!badIndexLogged && log_spinner.isEnabled(Qo::LogLevel_WARNING))
            log_spinner.log_(Qo::LogLevel_WARNING, "%n: slot index %n is outside 0 to 7", Text(id),
                             Qo::fs32(index));
        // Limits the warning to one per object, however often a wrong index arrives. It is set
        // even when the log level hides the message.
        badIndexLogged = true;
        return;
    }
    property[index] = on;
    if (!OwnerRuns())
        return;
    Physics::Spinner* b = Body();
    if (!b)
        return;
    const uint32_t bit = kind == 0   ? Physics::Spinner::springBit(index)
                         : kind == 1 ? Physics::Spinner::limitFromAboveBit(index)
                                     : Physics::Spinner::limitFromBelowBit(index);
    if (on)
        b->flags |= bit;
    else
        b->flags &= ~bit;
}

// Unlike the slot switches, the lock has no property behind it: a call without a running owner or
// a body is lost, not remembered.
void SpinnerInterfaceNG::SetLock(bool on) {
    if (!OwnerRuns())
        return;
    Physics::Spinner* b = Body();
    if (!b)
        return;
    if (on)
        b->flags |= Physics::Spinner::lockedBit;
    else
        b->flags &= ~Physics::Spinner::lockedBit;
}

// Reads the body's flag directly, so the answer is also given while the owner is not running;
// without a body nothing is emitted.
void SpinnerInterfaceNG::OnisLocked() {
    Physics::Spinner* b = Body();
    if (!b)
        return;
    const bool locked = (b->flags & Physics::Spinner::lockedBit) != 0;
    EmitValue(SignalLockedIndex(), locked);
}

// Brings the body's flags into line with the loaded switches. Each property is written back with
// its own value, so the calls matter only for the bits, which are cleared as well as set. Slots
// beyond size are not touched.
void SpinnerInterfaceNG::PostPostLoad() {
    if (!OwnerRuns() || size == 0)
        return;
    const int count = int(size) < maxSlots ? int(size) : maxSlots;
    for (int i = 0; i < count; ++i)
        Switch(i, SpringEnable_, 0, SpringEnable_[i]);
    for (int i = 0; i < count; ++i)
        Switch(i, LimitEnable0_, 1, LimitEnable0_[i]);
    for (int i = 0; i < count; ++i)
        Switch(i, LimitEnable1_, 2, LimitEnable1_[i]);
}

void SpinnerInterfaceNG::Pause(bool) {
    LastProcessEnabled = GetProcessEnabledRef();
    DisableProcess();
}

// Passing true goes through the fresh start in Onset, which zeroes the sums and takes the angle
// anew.
void SpinnerInterfaceNG::Continue() {
    Onset(LastProcessEnabled);
}

// Compares the angle with the last one and runs a small state machine: LastDelta 0 means at rest,
// any other value means turning, with its sign as the direction. Contacts are passed on first, so
// they are reported at rest too.
void SpinnerInterfaceNG::Process(float) {
    Physics::Spinner* b = Body();
    if (!b)
        return;
    const float r = b->rotation();
    float d = r - LastRot;
    // The list is the body's own; a handler sees each record only while it is emitted.
    for (int i = 0; i < b->contacts.count; ++i) {
        EmitSignal(SignalContactIndex(), &b->contacts[i]);
        // A handler may remove or replace the body, and with it the contact list being walked; b
        // must not be used after that.
        if (Body() != b)
            return;
    }
    const float s = TimeScale();
    // LastRot is deliberately left alone here, so a slow creep adds up over several calls until it
    // passes the limit. Written as a negation so that a NaN step also counts as standing still.
    if (!(std::fabs(d) > stopDeltaLimit * s)) {
        if (LastDelta != 0.0f) {
            EmitSignal(SignalRotationStoppedIndex());
            // Carries the largest single step since the start. MaxDelta is kept afterwards and
            // cleared only when the next movement starts.
            EmitValue(SignalRotationStoppedWithSpeedIndex(), MaxDelta);
            LastDelta = 0.0f;
            SummaRotation = 0.0f;
        }
        return;
    }
    // The angle jumps by one at the end of a turn, so the step is brought into -0.5 to 0.5: from
    // 0.95 to 0.05 the difference -0.9 becomes 0.1. Rotation beyond half a turn per call would be
    // read as the opposite direction.
    while (d > 0.5f)
        d -= 1.0f;
    while (d < -0.5f)
        d += 1.0f;
    LastRot = r;
    // Starting takes a larger step than continuing, by default 0.01 against 0.001, which keeps a
    // trembling spinner from starting and stopping over and over. LastRot has already moved on, so
    // these small steps do not add up.
    if (LastDelta == 0.0f && std::fabs(d) <= deltaLimit * s)
        return;
    // The sum must be zero too, as it is after a stop. A reversal in mid-movement normally finds
    // part of a turn in it and gives no new start signal.
    if (d > 0.0f && LastDelta <= 0.0f && SummaRotation == 0.0f) {
        MaxDelta = 0.0f;
        EmitSignal(SignalRotationStartForwardIndex());
    }
    if (d < 0.0f && LastDelta >= 0.0f && SummaRotation == 0.0f) {
        MaxDelta = 0.0f;
        EmitSignal(SignalRotationStartBackwardIndex());
    }
    const float size_ = std::fabs(d);
    if (!(MaxDelta > size_))
        MaxDelta = size_;
    SummaRotation = SummaRotation + d;
    // Counts net movement: turning back reduces the sum. The remainder is kept, so 0.95 plus 0.1
    // signals once and goes on from 0.05. One test per direction is enough, as a step is at most
    // half a turn.
    if (SummaRotation >= 1.0f) {
        EmitSignal(SignalTurnAroundIndex());
        SummaRotation = SummaRotation - 1.0f;
    }
    if (SummaRotation <= -1.0f) {
        EmitSignal(SignalTurnAroundIndex());
        SummaRotation = SummaRotation + 1.0f;
    }
    // Smooths the step, one part new to three parts old: 0.08 after 0.04 gives (0.08 + 0.12) / 4 =
    // 0.05.
    const float g = d + 3.0f * LastDelta;
    const float quarter = g / 4.0f;
    // The result takes the direction of the latest step even if the old value outweighs it: -0.02
    // after 0.04 averages to 0.025 and is stored as -0.025.
    LastDelta = d * quarter < 0.0f ? -quarter : quarter;
    if (autoAngleReport)
        EmitValue(SignalAngleIndex(), LastRot);
}

// ---- registration ----------------------------------------------------------------------------

namespace {

// The spinner unit's classes in their fixed order: the element, then its two interfaces.
const GLTypeRegistrar spinnerClasses[] = {
    GL_TYPE_REGISTRAR(GLSpinner),
    GL_TYPE_REGISTRAR(SpinnerInterface),
    GL_TYPE_REGISTRAR(SpinnerInterfaceNG),
};

} // namespace

GL_REGISTER_TYPES(spinnerClasses);
