/*
 * Joins the table's logic objects to the simulated balls and keeps the counts, scores and launch
 * requests of a game. A ball first registers with the host table, then waits in the manager until
 * its number is due, and only then gets its simulated ball. After that, slots, resets and loads
 * write straight into the simulated ball, and a ball without one ignores them. The host's ball
 * mask, one bit per free ball, is the state shared by both sides: the balls write it and the
 * manager counts from it. The manager also finds the launcher, the scoreboard and the outlets
 * before the game starts, and passes ball contacts and outlet triggers on to the logic.
 */
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/DotMatrix/DMInterface.h"

#include "Physics/Ball.h"
#include "Physics/GameBall.h"
#include "Physics/Scene.h"
#include "PhysicsDescriptors/PhysicsDescriptors.h"
#include "Qo/Log.h"
#include "Qo/Space.h"
#include "Table/PlayTable.h"
#include "Table/Table.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/MOK/Sensor.h"

#include <cmath>

// The range is tested on the 64-bit value before it is narrowed. Cast first, a number such as
// 4294967297 would turn into 1 and address the wrong ball; here it gives -1.
int BallNumber(long long n) {
    return n >= 0 && n < Physics::Scene::maxBalls ? int(n) : -1;
}

namespace {

// The simulated ball of ball number n of the host's list; null for a number outside the list
// or a ball without simulated ball.
Physics::Ball* SimulatedBall(GLTable* host, long long n) {
    const int number = BallNumber(n);
    // A number outside the range stops here, so the look-up below never sees -1.
    if (!host || number < 0)
        return nullptr;
    BallService* ball = host->GetBall(number);
    return ball ? ball->GetPhysicsBall() : nullptr;
}

// Mass and radius end up as divisors, so zero is refused along with negative values. The
// finiteness test is needed for infinity, which would pass v > 0 alone.
bool Positive(float v) {
    return std::isfinite(v) && v > 0;
}

void LogRefused(const GLStr& id, const char* what, float value) {
    if (!log_table.isEnabled(Qo::LogLevel_WARNING))
        return;
    // The parameters point at their records: the records must outlive the call.
    const Qo::fstring name(id.GetText(), id.GetLength());
    // The braces matter: with parentheses this line would declare a function with a parameter
    // called what instead of making a record.
    const Qo::fstring text{Qo::PureString(what)};
    const Qo::ffloat number(value);
    const Qo::FormatParameter parameters[] = {name, text, number};
    log_table.logArray_(Qo::LogLevel_WARNING, "%n: %n %n refused, the old value is kept", 3, parameters);
}

} // namespace

// ---- SlowBox ------------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(SlowBox)

void SlowBox::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "SlowBox", &SlowBox::Create, false);
    // The descriptor is handed the addresses of these default values, so they are static and stay
    // valid after the function returns. The same holds for the defaults in the other descriptor
    // set-ups below.
    static GLFloatPVP p_v0(0.0f), p_v1(0.0f), p_v2(0.0f), p_a0(0.0f), p_a1(0.0f), p_a2(0.025f);
    desc.AddProperty<&SlowBox::Setv0, &SlowBox::Getv0>("v0", &p_v0, 2);
    desc.AddProperty<&SlowBox::Setv1, &SlowBox::Getv1>("v1", &p_v1, 2);
    desc.AddProperty<&SlowBox::Setv2, &SlowBox::Getv2>("v2", &p_v2, 2);
    desc.AddProperty<&SlowBox::Setangular_v0, &SlowBox::Getangular_v0>("angular_v0", &p_a0, 2);
    desc.AddProperty<&SlowBox::Setangular_v1, &SlowBox::Getangular_v1>("angular_v1", &p_a1, 2);
    desc.AddProperty<&SlowBox::Setangular_v2, &SlowBox::Getangular_v2>("angular_v2", &p_a2, 2);
    desc.AddSlot<&SlowBox::Onsetup>("setup");
    GLTarget::RegisterTarget(&desc);
}

// Overwrites both drags of ball n at once; a number without a simulated ball changes nothing. The
// linear drag set here gives way to the ball's own defaultSlow at the next GLBall::Reset.
void SlowBox::Onsetup(const long long& n) {
    Physics::Ball* ball = SimulatedBall(dynamic_cast<GLTable*>(engine), n);
    if (!ball)
        return;
    ball->linearDrag = Qo::Vector3_float(v0, v1, v2);
    ball->angularDrag = Qo::Vector3_float(angular_v0, angular_v1, angular_v2);
}

// ---- GLBall -------------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLBall)

void GLBall::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The class is registered under the name "Ball", which differs from its C++ name GLBall.
    desc.SetupFrom(*ArcadeFX::GetDescStatic(), registered, "Ball", &GLBall::Create, false);
    static GLBoolPVP p_Captured(false);
    static GLBoolPVP p_ActiveSave(true);
    static GLInt64PVP p_index(unsetIndex);
    static GLInt64PVP p_ballMaterialID(0);
    static GLFloatPVP p_restitution(1.0f);
    static GLFloatPVP p_gravity(1.0f);
    static GLObjectPVPSlowBox p_defaultSlow;
    static GLGeometryPVPBall p_Geometry;
    static GLGeometryPVPTable p_shadow("default_shadow");
    static GLBoolPVP p_defaultPhysics(true);
    static GLFloatPVP p_Mass(120.0f);
    static GLFloatPVP p_Radius(0.0135f);
    desc.AddProperty<&GLBall::SetCaptured, &GLBall::GetCaptured>("Captured", &p_Captured, 3);
    desc.AddProperty<&GLBall::SetActiveSave, &GLBall::GetActiveSave>("ActiveSave", &p_ActiveSave, 3);
    desc.AddProperty<&GLBall::Setindex, &GLBall::Getindex>("index", &p_index, 2);
    desc.AddProperty<&GLBall::SetballMaterialID, &GLBall::GetballMaterialID>("ballMaterialID",
                                                                             &p_ballMaterialID, 2);
    desc.AddProperty<&GLBall::SetdefaultRestitutionCoefficient, &GLBall::GetdefaultRestitutionCoefficient>(
        "defaultRestitutionCoefficient", &p_restitution, 2);
    desc.AddProperty<&GLBall::SetgravityMultiplier, &GLBall::GetgravityMultiplier>("gravityMultiplier",
                                                                                   &p_gravity, 2);
    desc.AddProperty<&GLBall::SetdefaultSlow, &GLBall::GetdefaultSlow>("defaultSlow", &p_defaultSlow, 2);
    desc.AddProperty<&GLBall::SetGeometry, &GLBall::GetGeometry>("Geometry", &p_Geometry, 2);
    desc.AddProperty<&GLBall::SetdefaultShadowLevel, &GLBall::GetdefaultShadowLevel>("defaultShadowLevel",
                                                                                     &p_shadow, 2);
    desc.AddProperty<&GLBall::SetdefaultPhysics, &GLBall::GetdefaultPhysics>("defaultPhysics",
                                                                             &p_defaultPhysics, 2);
    desc.AddProperty<&GLBall::SetMass, &GLBall::GetMass>("Mass", &p_Mass, 2);
    desc.AddProperty<&GLBall::SetRadius, &GLBall::GetRadius>("Radius", &p_Radius, 2);
    desc.AddSlot<&GLBall::OngetIndex>("getIndex");
    desc.AddSlot<&GLBall::Onphysics>("physics");
    desc.AddSlot<&GLBall::OngetMass>("getMass");
    desc.AddSlot<&GLBall::OnsetMass>("setMass");
    desc.AddSlot<&GLBall::OnsetGravityMultiplier>("setGravityMultiplier");
    desc.AddSignal("Index", "Qo::s64", SignalIndexIndex());
    desc.AddSignal("mass", "float", SignalmassIndex());
    desc.AddSignal("BallContact", "Physics::Contact", SignalBallContactIndex());
    GLTarget::RegisterTarget(&desc);
}

GLBall::~GLBall() {
    DestroyGeometry();
    m_CollisionDescriptors.destroy();
    Geometry.Clear();
    defaultShadowLevel.Clear();
}

// Null both when there is no engine and when the engine is not a table, so callers need just one
// test.
GLTable* GLBall::Host() {
    return dynamic_cast<GLTable*>(engine);
}

// While this user flag is set, the ball keeps its properties out of saves and PostLoad leaves the
// ball as it is; both sides must ask the same question to stay in step.
bool GLBall::HotseatSaveMode() {
    return engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode"));
}

// Stores the value for the next RegisterBall. A simulated ball that exists already keeps its mass;
// the setMass slot is the way to change that one.
void GLBall::SetMass(const float& v) {
    if (!Positive(v)) {
        LogRefused(id, "Mass", v);
        return;
    }
    Mass = v;
}

// The radius is squared and divided by when RegisterBall works out the inertia, so a refused value
// must never reach the field.
void GLBall::SetRadius(const float& v) {
    if (!Positive(v)) {
        LogRefused(id, "Radius", v);
        return;
    }
    Radius = v;
}

// Large numbers become maxBalls, one past the last valid number, before the cast to int. Narrowed
// directly, 4294967296 would come out as 0 and pose as the first ball.
int GLBall::GetBallIndex() {
    if (index < 0)
        return -1;
    // A number beyond the ball sets is refused by the host.
    return index >= GLTable::maxBalls ? GLTable::maxBalls : int(index);
}

Physics::Ball* GLBall::GetPhysicsBall() {
    return m_Ball;
}

void GLBall::AddToLoadRepository() {
    GLTable* host = Host();
    if (host && host->GetPlayTable() && !Geometry.IsEmpty())
        host->GetPlayTable()->addModelRepository(Qo::PureString(Geometry.GetText(), Geometry.GetLength()));
}

// Balls may arrive here in any order. The host has to accept the number first; the manager then
// builds this ball now or keeps it waiting until the numbers below it are done.
void GLBall::InitializeGeometry() {
    GLTable* host = Host();
    if (!host)
        return;
    host->RegisterBall(this);
    // Reading the slot back shows whether the host took the ball: if another ball holds the
    // number, or it is out of range, the slot does not return this object.
    if (index < 0 || host->GetBall(int(index)) != this)
        return; // refused by the host (logged there): the ball stays inert
    BallManager* manager = BallManager::Of(engine);
    if (!manager)
        return;
    manager->AddPendingBall(this);
    manager->RegisterBalls();
}

// Called by the manager in ascending ball number, so the simulated balls join the table in that
// order. A second call does nothing, because m_Ball is already set.
void GLBall::RegisterBall() {
    GLTable* host = Host();
    Table* table = host ? host->GetPlayTable() : nullptr;
    if (!table || m_Ball)
        return;
    ::Ball* ball = new ::Ball();
    // m_Ball is set only after the table has accepted the ball. On failure it stays null, which is
    // how the other methods recognise a ball without simulation.
    if (!table->add(Qo::PureString(Geometry.GetText(), Geometry.GetLength()), *ball)) {
        delete ball;
        return;
    }
    m_Ball = ball;
    ball->radius = Radius;
    // The moment of inertia of a solid sphere per unit of mass, 2/5 r², inverted. The default
    // radius 0.0135 gives 0.4 * 0.00018225 = 0.0000729, and so about 13717.
    ball->inverseInertia = 1.0f / (0.4f * Radius * Radius);
    // The property is a thousand times the simulation's mass: the default 120 gives 1000 / 120 =
    // 8.33, the inverse of 0.12.
    ball->inverseMass = 1000.0f / Mass;
    ball->material = int32_t(ballMaterialID);
    ball->restitutionFactor = defaultRestitutionCoefficient;
    ball->gravityFactor = gravityMultiplier;

    // Row 3 of the world matrix is the position, so element (3, 1) is the node's y. It is read
    // once here and written to the ball in Reset; later movement of the node is not followed.
    if (!defaultShadowLevel.IsEmpty()) {
        // The strict look-up logs a missing node; the shadow height then stays untouched.
        if (Qo::Fp::Space* node = host->GetSpaceByName(
                Qo::PureString(defaultShadowLevel.GetText(), defaultShadowLevel.GetLength())))
            m_DefaultShadowHeight = node->currentWorldMatrix()(3, 1);
    }

    // Gives the ball one collision emitter per material: each descriptor that names a particle
    // effect claims the entry of its material index. If two descriptors share an index, the later
    // one replaces the earlier.
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("MaterialPhysicsDescriptor"));
    GLTarget* object = nullptr;
    while (it.GetNext(object)) {
        MaterialPhysicsDescriptor* descriptor = dynamic_cast<MaterialPhysicsDescriptor*>(object);
        if (!descriptor || descriptor->GetcollisionParticleFxName().IsEmpty())
            continue;
        const int slot = descriptor->materialIndex;
        // The index addresses a fixed-size array below, so a descriptor outside it is logged and
        // left out.
        if (slot < 0 || slot >= Qo::Constants::Physics::materialCount) {
            if (log_table.isEnabled(Qo::LogLevel_WARNING))
                log_table.log_(Qo::LogLevel_WARNING, "%n: %n has no material slot; no collision emitter",
                               Qo::fstring(id.GetText(), id.GetLength()),
                               Qo::fstring(descriptor->id.GetText(), descriptor->id.GetLength()));
            continue;
        }
        const GLStr& name = descriptor->GetcollisionParticleFxName();
        const int emitter = ball->particleIndex(Qo::PureString(name.GetText(), name.GetLength()));
        // Only the node and the emitter are filled in here. The threshold that decides when
        // particles appear comes from SetArcadeFXs, which walks the descriptors collected in this
        // loop.
        ball->collisionEmitters[slot].node = ball->attachedEmitters[emitter].node;
        ball->collisionEmitters[slot].emitter = ball->attachedEmitters[emitter].emitter;
        m_CollisionDescriptors.add(descriptor);
    }
}

// Also run by the destructor. Clearing the pointer makes a repeated call harmless and lets
// RegisterBall build a new simulated ball, which it refuses to do while m_Ball is set.
void GLBall::DestroyGeometry() {
    delete m_Ball;
    m_Ball = nullptr;
}

void GLBall::Initialize() {
    m_StickBarrier = engine ? engine->GetSingleton(GLStr::Ref("StickBarrier"), true) : nullptr;
    if (GLTable* host = Host()) {
        // The shift below is undefined for a negative count, so an unset number must not get that
        // far.
        if (index >= 0 && index < GLTable::maxBalls) {
            // Ball 3 owns bit 8: with a mask of 1 (ball 0 free), freeing ball 3 gives 9 and
            // capturing it again gives 1.
            const uint32_t bit = 1u << index;
            uint32_t& free = host->GetBallMask();
            free = Captured ? (free & ~bit) : (free | bit);
        }
    }
}

// Every ball starts free, whatever Captured held before. This has to follow Initialize, which
// looks up the StickBarrier that BallCaptured uses.
void GLBall::PostInitialize() {
    BallCaptured(false);
}

// The single path for both capture and release. The stuck-ball timer restarts in either case, and
// Captured must be stored before the mask is updated, since UpdateFreeMask reads it.
void GLBall::BallCaptured(bool captured) {
    Captured = captured;
    if (StickBarrierService* barrier = dynamic_cast<StickBarrierService*>(m_StickBarrier)) {
        barrier->ResetBallStickTimer(int(index));
    } else if (!m_StickBarrierLogged) {
        // Remembered per ball, so that repeated captures do not repeat the notice.
        m_StickBarrierLogged = true;
        if (log_table.isEnabled(Qo::LogLevel_NOTICE))
            log_table.log_(Qo::LogLevel_NOTICE, "%n: no StickBarrier; no stuck-ball timer is reset",
                           Qo::fstring(id.GetText(), id.GetLength()));
    }
    UpdateFreeMask();
}

// Brings the host's mask in line with Captured without touching the stuck-ball timer, which is why
// PostLoad calls this and not BallCaptured.
void GLBall::UpdateFreeMask() {
    GLTable* host = Host();
    if (host && index >= 0 && index < GLTable::maxBalls) {
        const uint32_t bit = 1u << index;
        uint32_t& free = host->GetBallMask();
        free = Captured ? (free & ~bit) : (free | bit);
    }
}

// The simulation owns the active state during play, so it is copied into the property just before
// saving. Without a simulated ball the property keeps its last value.
void GLBall::PreSave() {
    if (m_Ball)
        ActiveSave = m_Ball->active != 0;
}

bool GLBall::PostLoad() {
    // In this mode none of the ball's properties are serialised, so there is no loaded state to
    // put back.
    if (HotseatSaveMode())
        return false;
    if (m_Ball)
        m_Ball->active = ActiveSave ? 1 : 0;
    // A load neither captures nor releases the ball: its stuck-ball timer comes back with the
    // save, so only the table's set of free balls follows the loaded state.
    UpdateFreeMask();
    return false;
}

bool GLBall::IsPropertySerializable(const GLPropertyDesc& property) {
    if (HotseatSaveMode())
        return false;
    return ArcadeFX::IsPropertySerializable(property);
}

// Puts the simulated ball back to the defaults of its properties: drag, shadow height, free, and
// active or not. The free mask is updated even for a ball without a simulated ball.
void GLBall::Reset() {
    if (m_Ball) {
        m_Ball->linearDrag = defaultSlow
                                 ? Qo::Vector3_float(defaultSlow->v0, defaultSlow->v1, defaultSlow->v2)
                                 : Qo::Vector3_float();
        // Without a named node there is no default height, and the shadow keeps the one it has.
        if (!defaultShadowLevel.IsEmpty())
            m_Ball->shadowHeight = m_DefaultShadowHeight;
    }
    BallCaptured(false);
    if (m_Ball)
        m_Ball->active = defaultPhysics ? 1 : 0;
}

// Bit 0 of the flags switches the collision particles. With flags 2 the bit is clear and every
// collected material gets noParticles as its threshold; with flags 3 each one gets its
// descriptor's own threshold.
void GLBall::SetArcadeFXs(unsigned flags) {
    if (!m_Ball)
        return;
    for (int i = 0; i < m_CollisionDescriptors.count; ++i) {
        MaterialPhysicsDescriptor* descriptor = m_CollisionDescriptors[i];
        const int slot = descriptor->materialIndex;
        // The index is read afresh from the descriptor, so it is checked again and not taken as
        // valid from RegisterBall.
        if (slot < 0 || slot >= Qo::Constants::Physics::materialCount)
            continue;
        m_Ball->collisionEmitters[slot].threshold =
            (flags & 1u) ? descriptor->GetcollisionParticleThresholdVelocity() : noParticles;
    }
}

void GLBall::OngetIndex() {
    EmitValue(SignalIndexIndex(), index);
}

// Switches the simulation of the ball but leaves its bit in the free mask, so BallsInGame has to
// subtract inactive balls itself.
void GLBall::Onphysics(const bool& on) {
    if (m_Ball)
        m_Ball->active = on ? 1 : 0;
}

// Answers in the simulation's unit, not in that of the Mass property: a ball built with Mass 120
// reports 0.12. Without a simulated ball no signal is sent.
void GLBall::OngetMass() {
    if (!m_Ball)
        return;
    const float mass = 1.0f / m_Ball->inverseMass;
    EmitValue(SignalmassIndex(), mass);
}

// Takes the same unit as getMass answers, so 0.12 here equals a Mass property of 120. The property
// itself stays unchanged.
void GLBall::OnsetMass(const float& m) {
    if (!Positive(m)) {
        LogRefused(id, "setMass", m);
        return;
    }
    if (m_Ball)
        m_Ball->inverseMass = 1.0f / m;
}

// Changes the simulated ball only; the gravityMultiplier property keeps its value.
void GLBall::OnsetGravityMultiplier(const float& g) {
    if (m_Ball)
        m_Ball->gravityFactor = g;
}

// ---- LauncherBase -------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(LauncherBase)

void LauncherBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "LauncherBase", &LauncherBase::Create, false);
    static GLBoolPVP p_AutoLaunch(false);
    static GLIntPVP p_launchReq(0);
    static GLIntEnumPVP<PLLaunchSequenceState> p_sequence(0);
    static GLObjectPVPGLSensor p_ballHouse;
    desc.AddProperty<&LauncherBase::SetAutoLaunch, &LauncherBase::GetAutoLaunch>("AutoLaunch", &p_AutoLaunch,
                                                                                 3);
    desc.AddProperty<&LauncherBase::SetlaunchReq, &LauncherBase::GetlaunchReq>("launchReq", &p_launchReq, 3);
    desc.AddProperty<&LauncherBase::SetLaunchSequenceInitiated, &LauncherBase::GetLaunchSequenceInitiated>(
        "LaunchSequenceInitiated", &p_sequence, 3);
    desc.AddProperty<&LauncherBase::SetballHouse, &LauncherBase::GetballHouse>("ballHouse", &p_ballHouse, 2);
    GLTarget::RegisterTarget(&desc);
}

// One bit per ball number, laid out like the host's mask, so that BallsInTable can test both with
// the same bit. Without a sensor the house counts as empty.
uint32_t LauncherBase::BallHouseSet() const {
    return ballHouse ? ballHouse->Inside() : 0;
}

// ---- outlets ------------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BalloutBase)

void BalloutBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BalloutBase", &BalloutBase::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(Ballout)

void Ballout::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*BalloutBase::GetDescStatic(), registered, "Ballout", &Ballout::Create, false);
    static GLInt64PVP p_Priority(0);
    desc.AddProperty<&Ballout::SetPriority, &Ballout::GetPriority>("Priority", &p_Priority, 2);
    desc.AddSignal("ballout", "void", SignalballoutIndex());
    GLTarget::RegisterTarget(&desc);
}

// A signal with nothing wired to it returns the shared empty connector, so comparing against that
// tells whether anyone listens.
bool Ballout::IsConnected() {
    return GetConnection(unsigned(SignalballoutIndex())) != GLConnector::GetEmpty();
}

GL_IMPLEMENT_TARGET(OwnedBallout)

void OwnedBallout::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*BalloutBase::GetDescStatic(), registered, "OwnedBallout", &OwnedBallout::Create, false);
    static GLObjectPVPGLResourceOwnerBase p_owner;
    desc.AddProperty<&OwnedBallout::Setowner, &OwnedBallout::Getowner>("owner", &p_owner, 2);
    desc.AddSignal("Ballout", "void", SignalBalloutIndex());
    GLTarget::RegisterTarget(&desc);
}

void OwnedBallout::Initialize() {
    if (!owner && log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "%n: no owner; the outlet never fires",
                       Qo::fstring(id.GetText(), id.GetLength()));
}

// The manager triggers all outlets in turn; this one passes the call on only while its owner is
// activated.
void OwnedBallout::TriggerBallout() {
    if (owner && owner->IsActivated())
        EmitSignal(SignalBalloutIndex());
}

bool OwnedBallout::IsConnected() {
    return GetConnection(unsigned(SignalBalloutIndex())) != GLConnector::GetEmpty();
}

// Keeps the low 32 bits of the owner's 64-bit priority, so 4294967301 counts as 5. Without an
// owner the result is -1, which sorts behind outlets with priority 0 or higher.
int OwnedBallout::GetBPriority() {
    return owner ? int(int32_t(uint64_t(owner->priority))) : -1;
}

// ---- Explosion ----------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Explosion)

void Explosion::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Explosion", &Explosion::Create, false);
    static GLGeometryPVPTable p_Geometry;
    static GLFloatPVP p_MaxZ(999.0f), p_Power(1.0f), p_Radius(1.0f);
    desc.AddProperty<&Explosion::SetGeometry, &Explosion::GetGeometry>("Geometry", &p_Geometry, 2);
    desc.AddProperty<&Explosion::SetMaxZ_distance, &Explosion::GetMaxZ_distance>("MaxZ_distance", &p_MaxZ, 2);
    desc.AddProperty<&Explosion::SetPower, &Explosion::GetPower>("Power", &p_Power, 2);
    desc.AddProperty<&Explosion::SetRadius, &Explosion::GetRadius>("Radius", &p_Radius, 2);
    desc.AddSlot<&Explosion::Onexplode>("explode");
    GLTarget::RegisterTarget(&desc);
}

// The host has to be known before InitializeGeometry, which looks the node up through it.
void Explosion::PreInitialize() {
    m_Host = dynamic_cast<GLTable*>(engine);
    m_BallManager = BallManager::Of(engine);
}

void Explosion::InitializeGeometry() {
    // The strict look-up logs a missing node; "explode" then does nothing.
    if (m_Host)
        m_Node = m_Host->GetSpaceByName(Qo::PureString(Geometry.GetText(), Geometry.GetLength()));
}

// Pushes every simulated ball within Radius away from the node, the harder the nearer it is. The
// node's position is read at the time of the call, so a moving node works too.
void Explosion::Onexplode() {
    if (!m_Node || !m_Host)
        return;
    const Qo::Matrix_float& world = m_Node->currentWorldMatrix();
    const Qo::Vector3_float centre(world(3, 0), world(3, 1), world(3, 2));
    for (int i = 0; i < m_Host->GetBallSlotCount(); ++i) {
        Physics::Ball* ball = SimulatedBall(m_Host, i);
        if (!ball)
            continue;
        const Qo::Vector3_float d(ball->position.x - centre.x, ball->position.y - centre.y,
                                  ball->position.z - centre.z);
        const float r = std::sqrt(d.dot(d));
        // A ball exactly at the centre has no direction and would cause a division by zero, so it
        // is left out. Both limits exclude their own value: at r equal to Radius the push would be
        // zero anyway.
        if (r <= 0 || r >= Radius || std::fabs(d.z) >= MaxZ_distance)
            continue;
        // Dividing by r turns d into a unit direction, so the speed gained is (Radius - r) *
        // Power. With Radius 1, Power 1 and r 0.25 the gain is 3, and 0.25 * 3 adds a speed of
        // 0.75.
        const float gain = (Radius - r) * Power / r;
        // The push is added to the motion the ball already has, so repeated explosions build up.
        ball->velocity = Qo::Vector3_float(ball->velocity.x + d.x * gain, ball->velocity.y + d.y * gain,
                                           ball->velocity.z + d.z * gain);
        // Reached only for a ball that was pushed, so an explosion that hits nothing does not
        // start the vibration. The controller may be absent.
        if (m_Host->GetServices().controller)
            m_Host->GetServices().controller->SetLeftVibration(0.1f, 1.0f);
    }
}

// ---- TelemetryHandler ---------------------------------------------------------------------------------

TelemetryHandler& TelemetryHandler::Get() {
    // Held through a pointer, the hub has no destructor run at exit, so objects that are destroyed
    // late can still remove their handlers.
    static TelemetryHandler* hub = new TelemetryHandler(); // kept until exit
    return *hub;
}

// The user pointer is handed back to the handler and is also the key for RemoveHandlers. Nothing
// checks for duplicates: a handler added twice is called twice.
void TelemetryHandler::AddBallSearchHandler(BallSearchHandler handler, void* user) {
    m_BallSearch.add({handler, user});
}

void TelemetryHandler::AddBallOutHandler(BallOutHandler handler, void* user) {
    m_BallOut.add({handler, user});
}

// Removes every entry of this user from both lists. The loops run backwards because a removal
// moves another entry into the gap: going forwards through two matching entries, the second would
// slip to index 0 and be skipped.
void TelemetryHandler::RemoveHandlers(void* user) {
    for (int i = m_BallSearch.count - 1; i >= 0; --i)
        if (m_BallSearch[i].user == user)
            m_BallSearch.removeAt(i);
    for (int i = m_BallOut.count - 1; i >= 0; --i)
        if (m_BallOut[i].user == user)
            m_BallOut.removeAt(i);
}

// The count is read again on each turn, so a handler added by another handler during the call is
// still reached.
void TelemetryHandler::TriggerBallSearch(const Qo::Vector3_float& position) {
    for (int i = 0; i < m_BallSearch.count; ++i)
        m_BallSearch[i].handler(m_BallSearch[i].user, position);
}

void TelemetryHandler::TriggerBallOut() {
    for (int i = 0; i < m_BallOut.count; ++i)
        m_BallOut[i].handler(m_BallOut[i].user);
}

// ---- BallManager --------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BallManager)

void BallManager::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*ExtraBallHandler::GetDescStatic(), registered, "BallManager", &BallManager::Create,
                   false);
    desc.autoDumpOrder = 100;
    typedef BallManager B;
    static GLIntPVP p_LegalState(0);
    static GLBoolPVP p_DotmatrixVisible(false);
    static GLFloatPVP p_Nudge(0.0f);
    static GLIntPVP p_BallsLeft(0), p_Players(0), p_Player(0), p_PlayerChange(0);
    static GLBoolPVP p_Run(false), p_Spec(false), p_contacts(false);
    // The fixed ball count is in force only when it is 0 or more; GetBallsLeftOnThePlayfield
    // counts for itself otherwise.
    static GLIntPVP p_Fixed(notFixed), p_BalloutAt(0);
    static GLObjectPVPScoreDisplaySetup p_Setup, p_DefaultSetup;
    static DotmatrixPositionPVP p_Position;
    static GLInt64PVP p_noBalls(3), p_replay(0);
    static GLObjectPVPDMInterface p_DMI;
    desc.AddProperty<&B::SetLegalState, &B::GetLegalState>("LegalState", &p_LegalState, 3);
    desc.AddProperty<&B::SetDotmatrixVisible, &B::GetDotmatrixVisible>("DotmatrixVisible",
                                                                       &p_DotmatrixVisible, 3);
    desc.AddProperty<&B::SetBallCollisionNudgeLimit, &B::GetBallCollisionNudgeLimit>(
        "BallCollisionNudgeLimit", &p_Nudge, 3);
    desc.AddProperty<&B::SetBallsLeft, &B::GetBallsLeft>("BallsLeft", &p_BallsLeft, 3);
    desc.AddProperty<&B::SetPlayers, &B::GetPlayers>("Players", &p_Players, 3);
    desc.AddProperty<&B::SetPlayer, &B::GetPlayer>("Player", &p_Player, 3);
    desc.AddProperty<&B::SetRunProperty, &B::GetRun>("Run", &p_Run, 3);
    desc.AddProperty<&B::SetSpec, &B::GetSpec>("Spec", &p_Spec, 3);
    desc.AddProperty<&B::SetPlayerChange, &B::GetPlayerChange>("PlayerChange", &p_PlayerChange, 3);
    desc.AddProperty<&B::SetActualyCalculatedBallsLeftOnThePlayfiled,
                     &B::GetActualyCalculatedBallsLeftOnThePlayfiled>(
        "ActualyCalculatedBallsLeftOnThePlayfiled", &p_Fixed, 3);
    desc.AddProperty<&B::SetBalloutAt, &B::GetBalloutAt>("BalloutAt", &p_BalloutAt, 3);
    desc.AddProperty<&B::SetScoreDisplaySetup, &B::GetScoreDisplaySetup>("ScoreDisplaySetup", &p_Setup, 3);
    desc.AddProperty<&B::SetballsContactCalculation, &B::GetballsContactCalculation>(
        "ballsContactCalculation", &p_contacts, 2, GLConstants::ballsContactCalculationFrom);
    desc.AddProperty<&B::SetdotmatrixDefaultPosition, &B::GetdotmatrixDefaultPosition>(
        "dotmatrixDefaultPosition", &p_Position, 2);
    desc.AddProperty<&B::SetnoBalls, &B::GetnoBalls>("noBalls", &p_noBalls, 2);
    desc.AddProperty<&B::SetDMI, &B::GetDMI>("DMI", &p_DMI, 2);
    desc.AddProperty<&B::SetreplayValue, &B::GetreplayValue>("replayValue", &p_replay, 2);
    desc.AddProperty<&B::SetDefaultScoreDisplaySetup, &B::GetDefaultScoreDisplaySetup>(
        "DefaultScoreDisplaySetup", &p_DefaultSetup, 2);
    desc.AddSlot<&B::Onballout>("ballout");
    desc.AddSlot<&B::OnstartGame>("startGame");
    desc.AddSlot<&B::OndebugBallReset>("debugBallReset");
    desc.AddSlot<&B::OnballoutFinished>("balloutFinished");
    desc.AddSlot<&B::OnpenaltyFinished>("penaltyFinished");
    desc.AddSlot<&B::OnsetBallPerGame>("setBallPerGame");
    desc.AddSlot<&B::OngameOverPrepared>("gameOverPrepared");
    desc.AddSlot<&B::OnsetBallsContactCalculation>("setBallsContactCalculation");
    desc.AddSignal("penalty", "Qo::s64", SignalpenaltyIndex());
    desc.AddSignal("startBallOutGame", "void", SignalstartBallOutGameIndex());
    desc.AddSignal("manualLaunchNeed", "void", SignalmanualLaunchNeedIndex());
    desc.AddSignal("gameOver", "void", SignalgameOverIndex());
    desc.AddSignal("StartStartGameGame", "void", SignalStartStartGameGameIndex());
    desc.AddSignal("networkWaitingMessage", "void", SignalnetworkWaitingMessageIndex());
    desc.AddSignal("autoLaunchNeed", "void", SignalautoLaunchNeedIndex());
    desc.AddSignal("hideBall", "Qo::s64", SignalhideBallIndex());
    desc.AddSignal("ballsLeftOnThePlayfield", "Qo::s64", SignalballsLeftOnThePlayfieldIndex());
    desc.AddSignal("playerSelected", "Qo::s64", SignalplayerSelectedIndex());
    desc.AddSignal("shutdownSequenceInitiated", "void", SignalshutdownSequenceInitiatedIndex());
    desc.AddSignal("prepareGameOver", "void", SignalprepareGameOverIndex());
    desc.AddSignal("RESET", "void", SignalRESETIndex());
    desc.AddSignal("PIP_Config_Changed", "Qo::s64", SignalPIP_Config_ChangedIndex());
    GLTarget::RegisterTarget(&desc);
}

// Finds the partners of the manager before any geometry is initialised. Launcher and scoreboard
// may both be absent, so later code tests for them.
void BallManager::PreInitialize() {
    // Keeps the property's starting value, which Reset restores after the
    // setBallsContactCalculation slot may have changed it.
    m_ResetContactCalculation = ballsContactCalculation;
    m_Host = dynamic_cast<GLTable*>(engine);
    if (!engine)
        return;
    m_Launcher = dynamic_cast<LauncherBase*>(engine->GetSingleton(GLStr::Ref("LauncherBase"), false));
    m_ScoreBoard = dynamic_cast<ScoreBoard*>(engine->GetSingleton(GLStr::Ref("ScoreBoard"), false));
    // Emptied first, so that a second run does not list the outlets twice.
    m_Outlets.removeAll();
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("BalloutBase"));
    GLTarget* object = nullptr;
    while (it.GetNext(object))
        if (BalloutBase* outlet = dynamic_cast<BalloutBase*>(object))
            m_Outlets.add(outlet);
    struct ByPriority : Qo::DefaultFunctor {
        // Sorts the highest priority first: 5, -1 and 0 become 5, 0, -1. Comparing instead of
        // subtracting avoids overflow with priorities far apart.
        static int compare(BalloutBase* a, BalloutBase* b) {
            const int pa = a->GetBPriority(), pb = b->GetBPriority();
            return pa > pb ? -1 : (pa < pb ? 1 : 0);
        }
    };
    m_Outlets.quickSort(ByPriority());
    if (!m_Launcher && log_table.isEnabled(Qo::LogLevel_NOTICE))
        log_table.log_(Qo::LogLevel_NOTICE, "%n: no LauncherBase; launch requests and ball house count 0",
                       Qo::fstring(id.GetText(), id.GetLength()));
    m_Interfaces.removeAll();
    GLMultiMapIterator<int, GLTarget*> clients = engine->GetIterator(GLStr::Ref("BallManagerInterface"));
    while (clients.GetNext(object))
        if (BallManagerClient* client = dynamic_cast<BallManagerClient*>(object)) {
            m_Interfaces.add(object);
            // The client learns of its manager here, so it can use it from its later
            // initialisation steps on.
            client->SetBallManager(this);
        }
    // The buffers belong to the manager and are allocated once; a second run reuses them and only
    // marks them empty. The destructor frees them.
    for (Slot& slot : m_Slots) {
        if (!slot.data)
            slot.data = new unsigned char[slotCapacity];
        slot.size = 0;
    }
}

BallManager::~BallManager() {
    for (Slot& slot : m_Slots)
        delete[] slot.data;
}

// Ball numbers must run without gaps. With balls 0, 1 and 3 the next number due stays 2, so ball 3
// is still pending here and is reported as waiting for ball 2.
void BallManager::Initialize() {
    // Every ball has initialised its geometry: a ball still waiting sits above a gap.
    for (int i = 0; i < m_Pending.count; ++i) {
        if (!log_table.isEnabled(Qo::LogLevel_WARNING))
            continue;
        const Qo::FormatParameter parameters[] = {
            Qo::fstring(m_Pending[i]->id.GetText(), m_Pending[i]->id.GetLength()),
            Qo::fs64(m_Pending[i]->index), Qo::fs32(m_NextBallIndex)};
        log_table.logArray_(Qo::LogLevel_WARNING, "%n: ball %n waits for ball %n and gets no simulated ball",
                            3, parameters);
    }
}

// Ends the running game and clears the counters and the saved scores. The base class resets first,
// so the values written below are the ones that stand.
void BallManager::Reset() {
    ExtraBallHandler::Reset();
    Run = false;
    BalloutAt = 0;
    BallsLeft = 0;
    ballsContactCalculation = m_ResetContactCalculation;
    for (Slot& slot : m_Slots)
        slot.score = 0;
}

// The table holds these values during play; they are copied into properties so that the save
// contains them. PostLoad hands them back in the other direction.
void BallManager::PreSave() {
    if (!m_Host)
        return;
    if (m_Host->GetPlayTable())
        DotmatrixVisible = m_Host->GetPlayTable()->dotMatrixVisible;
    LegalState = m_Host->GetLegalState();
    BallCollisionNudgeLimit = m_Host->GetBallCollisionNudgeLimit();
}

bool BallManager::PostLoad() {
    if (m_Host) {
        if (m_Host->GetPlayTable())
            m_Host->GetPlayTable()->dotMatrixVisible = DotmatrixVisible;
        m_Host->SetLegalState(LegalState);
        m_Host->SetBallCollisionNudgeLimit(BallCollisionNudgeLimit);
    }
    return false;
}

// Sends each entry of a ball's contact list through that ball's BallContact signal. Two balls that
// touch are each reported from their own list, if their signals are wired.
void BallManager::RelayBallContacts() {
    if (!m_Host)
        return;
    // Logic of a version without this feature receives 0 as approach speed, whatever the
    // simulation measured.
    const bool withSpeed =
        engine && GLConstants::logicHas(engine->GetDiridVersion(), GLConstants::ballContactApproachSpeed);
    for (int i = 0; i < m_Host->GetBallSlotCount(); ++i) {
        GLBall* ball = dynamic_cast<GLBall*>(m_Host->GetBall(i));
        Physics::Ball* simulated = ball ? ball->GetPhysicsBall() : nullptr;
        // Balls with no listener are passed over before any contact is put together.
        if (!simulated ||
            ball->GetConnection(unsigned(GLBall::SignalBallContactIndex())) == GLConnector::GetEmpty())
            continue;
        for (int c = 0; c < simulated->ballContacts.count; ++c) {
            const Physics::BallContact& entry = simulated->ballContacts[c];
            Physics::Contact contact;
            // The contact names the other ball, not the one that sends the signal: if ball 0 has
            // an entry for ball 2, a converter to a ball number behind ball 0's signal answers 2.
            contact.ball = entry.other;
            contact.normal = entry.normal;
            contact.squaredDistance = entry.squaredDistance;
            contact.approachSpeed = withSpeed ? entry.approachSpeed : 0.0f;
            ball->EmitValue(GLBall::SignalBallContactIndex(), contact);
        }
    }
}

// Runs in the priority order made in PreInitialize and does not stop at the first outlet that
// fires, so several may fire in one call.
void BallManager::TriggerOutlets() {
    for (int i = 0; i < m_Outlets.count; ++i)
        m_Outlets[i]->TriggerBallout();
}

// Null for a number out of range, for an empty slot and for a ball service that is not a GLBall.
GLBall* BallManager::GetGLBall(long long number) {
    const int n = BallNumber(number);
    return m_Host && n >= 0 ? dynamic_cast<GLBall*>(m_Host->GetBall(n)) : nullptr;
}

// Builds waiting balls strictly in number order, searching afresh after each one. If 0 is due and
// the balls arrive as 1, 0, 2, ball 1 waits, the arrival of 0 builds 0 and then 1, and 2 is built
// at once.
void BallManager::RegisterBalls() {
    for (;;) {
        int found = -1;
        for (int i = 0; i < m_Pending.count; ++i)
            if (m_Pending[i]->index == m_NextBallIndex) {
                found = i;
                break;
            }
        if (found < 0)
            return;
        // The pointer is taken before removeAt, after which the index no longer belongs to this
        // ball.
        GLBall* ball = m_Pending[found];
        ball->RegisterBall();
        m_Pending.removeAt(found);
        // Advances even when RegisterBall could not build the ball, so one missing model does not
        // hold up the numbers above it.
        ++m_NextBallIndex;
    }
}

// Tells whether any simulated ball is moving while a game runs. During the first second of table
// time the answer is false, whatever the balls do.
bool BallManager::IsActive() {
    if (!Run || !m_Host || m_Host->GetTime() < 1.0f)
        return false;
    for (int i = 0; i < m_Host->GetBallSlotCount(); ++i) {
        BallService* ball = m_Host->GetBall(i);
        Physics::Ball* simulated = ball ? ball->GetPhysicsBall() : nullptr;
        // Compares squares to save the root: 0.0004 is a speed of 0.02. A ball at 0.03 gives
        // 0.0009 and counts as moving, one at 0.01 gives 0.0001 and does not.
        if (simulated && simulated->velocity.dot(simulated->velocity) >= 0.0004f)
            return true;
    }
    return false;
}

// Returns a set, not a count: bit i stands for ball i if it is simulated, not captured and not in
// the ball house. With balls 0 to 2 free and ball 0 in the house (1), the result is 6.
uint32_t BallManager::BallsInTable() {
    if (!m_Host)
        return 0;
    const uint32_t house = m_Launcher ? m_Launcher->BallHouseSet() : 0;
    uint32_t set = 0;
    for (int i = 0; i < m_Host->GetBallSlotCount() && i < GLTable::maxBalls; ++i) {
        GLBall* ball = dynamic_cast<GLBall*>(m_Host->GetBall(i));
        if (!ball || !ball->GetPhysicsBall() || ball->Captured)
            continue;
        const uint32_t bit = 1u << i;
        if (!(house & bit))
            set |= bit;
    }
    return set;
}

// Counts free balls, less those in the house and those whose simulation is switched off. Of four
// free balls with one in the house and another inactive, two remain. Pending launch requests are
// not included, unlike in GetBallsLeftOnThePlayfield.
int BallManager::BallsInGame() {
    if (!m_Host)
        return 0;
    const uint32_t free = m_Host->GetBallMask();
    int count = __builtin_popcount(free);
    if (m_Launcher)
        count -= m_Launcher->BallsInHouse();
    for (int i = 0; i < GLTable::maxBalls; ++i) {
        if (!(free & (1u << i)))
            continue;
        Physics::Ball* simulated = SimulatedBall(m_Host, i);
        if (simulated && !simulated->active)
            --count;
    }
    return count;
}

// A fixed value of 0 or more overrides the count. Otherwise requested launches count as balls
// already on the playfield, in addition to the free balls outside the house.
int BallManager::GetBallsLeftOnThePlayfield() {
    if (ActualyCalculatedBallsLeftOnThePlayfiled >= 0)
        return ActualyCalculatedBallsLeftOnThePlayfiled;
    int count = m_Host ? __builtin_popcount(m_Host->GetBallMask()) : 0;
    if (m_Launcher) {
        int requests = m_Launcher->launchReq;
        // In state 2 one request is left out. With 4 free balls, 3 in the house and 2 requests,
        // the result is 4 + 1 - 3 = 2 in that state and 3 in the others.
        if (requests >= 1 && m_Launcher->LaunchSequenceInitiated == 2)
            --requests;
        count += requests;
        count -= m_Launcher->BallsInHouse();
    }
    return count;
}

// The current player's score is live in the scoreboard, while the others' are in their slots. With
// 2 players and player 0 active, 0 reads the scoreboard, 1 reads slot 1, and 2 gives 0.
int64_t BallManager::GetPlayerScore(unsigned player) {
    if (player >= unsigned(Players))
        return 0;
    if (player == unsigned(Player))
        return m_ScoreBoard ? m_ScoreBoard->GetScore() : 0;
    // The number of players is a loaded property and may exceed the slots, so the array bound is
    // checked on its own.
    return player < unsigned(playerSlots) ? int64_t(m_Slots[player].score) : 0;
}

// Scores are compared as unsigned values, and the result is 0 when there are no players.
int64_t BallManager::GetMaxScore() {
    uint64_t best = 0;
    for (int i = 0; i < Players; ++i) {
        const uint64_t score = uint64_t(GetPlayerScore(unsigned(i)));
        if (score > best)
            best = score;
    }
    return int64_t(best);
}

// Caps the requests at 5: from 4 the increment gives 5, and from 5 it gives 6, which is set back
// to 5.
void BallManager::IncLaunchReq() {
    if (m_Launcher && ++m_Launcher->launchReq > 4)
        m_Launcher->launchReq = 5;
}

void BallManager::SetAutoLaunch(bool on) {
    if (m_Launcher)
        m_Launcher->AutoLaunch = on;
}

// Sends hideBall once for each slot number, empty slots included. The loop variable is 64 bits
// wide to match the type of the signal.
void BallManager::OndebugBallReset() {
    const int count = m_Host ? m_Host->GetBallSlotCount() : 0;
    for (long long i = 0; i < count; ++i)
        EmitValue(SignalhideBallIndex(), i);
}

// With a host, the table's ball-number tweak turns the requested number into the one used; without
// a host the request is taken as it is.
void BallManager::OnsetBallPerGame(const long long& n) {
    noBalls = m_Host ? m_Host->GetTweaks().ballNumber.GetBallNum(int32_t(n)) : n;
}

namespace {

// Lists the target classes to be registered together, including two whose descriptors are set up
// elsewhere. TelemetryHandler has no entry because it is a plain object and not a target.
const GLTypeRegistrar ballManagerClasses[] = {
    GL_TYPE_REGISTRAR(SlowBox),        GL_TYPE_REGISTRAR(GLBall),
    GL_TYPE_REGISTRAR(LauncherBase),   GL_TYPE_REGISTRAR(BalloutBase),
    GL_TYPE_REGISTRAR(Ballout),        GL_TYPE_REGISTRAR(OwnedBallout),
    GL_TYPE_REGISTRAR(Explosion),      GL_TYPE_REGISTRAR(ScoreDisplaySetup),
    GL_TYPE_REGISTRAR(HotSeatHandler), GL_TYPE_REGISTRAR(BallManager),
};

} // namespace

GL_REGISTER_TYPES(ballManagerClasses);
