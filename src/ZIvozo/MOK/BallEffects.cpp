/*
 * Gives the table logic small objects that read or change simulated balls: collision values per
 * material pair, shadow height, trail emitters, speed correction, meters and contact converters.
 * Objects addressed by ball number resolve it through LogicBall or SimulatedBall at each call and
 * keep no ball pointer, while model nodes are looked up once and kept. The converters work from a
 * contact instead, and ContactBallNumber leads from its ball back to a number. Results leave as
 * signals, and a meter that lacks its ball or node emits nothing. WackySpeedKeeper is the one
 * object here that works in every pass, and only while its list holds balls.
 */
#include "ZIvozo/MOK/BallEffects.h"

#include "Physics/Ball.h"
#include "Physics/Scene.h"
#include "PhysicsDescriptors/SampleBase.h"
#include "Qo/Log.h"
#include "Qo/Space.h"
#include "Table/PlayTable.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/GLTable.h"

#include <cmath>
#include <cstdio>

namespace {

// Negative numbers are stopped here, while the upper end of the range is left to GetBall. The host
// hands out the ball as a service, hence the cast to the logic ball.
GLBall* LogicBall(GLEngine* engine, long long n) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    const int number = BallNumber(n);
    return host && number >= 0 ? dynamic_cast<GLBall*>(host->GetBall(number)) : nullptr;
}

// Null when either the logic ball or its simulated ball is missing, so callers need a single test.
Physics::Ball* SimulatedBall(GLEngine* engine, long long n) {
    GLBall* ball = LogicBall(engine, n);
    return ball ? ball->GetPhysicsBall() : nullptr;
}

// The callers store the result in m_Node and test that before use, so a missing node is reported
// at set-up and not at each slot call.
Qo::Fp::Space* FindNode(GLEngine* engine, const GLStr& name) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    // The strict look-up names a missing node in the log; the object then stays inert.
    return host ? host->GetSpaceByName(Qo::PureString(name.GetText(), name.GetLength())) : nullptr;
}

void LogObject(const GLStr& id, const char* what) {
    if (!log_table.isEnabled(Qo::LogLevel_WARNING))
        return;
    // The parameters point at their records: the records must outlive the call.
    const Qo::fstring name(id.GetText(), id.GetLength());
    const Qo::fstring text{Qo::PureString(what)};
    const Qo::FormatParameter parameters[] = {name, text};
    log_table.logArray_(Qo::LogLevel_WARNING, "%n: %n", 2, parameters);
}

class GLInt64ArrayPVP : public GLArrayPVP<long long, GLInt64PVP> {};

} // namespace

// ---- BallCollisionParameters ----------------------------------------------------------------

GL_IMPLEMENT_TARGET(BallCollisionParameters)

void BallCollisionParameters::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef BallCollisionParameters C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BallCollisionParameters", &C::Create, false);
    static GLInt64PVP p_m0(0), p_m1(0);
    static GLFloatPVP p_rest(0.9f), p_minV(0.05f), p_maxV(2.0f), p_minVol(0.05f);
    static GLObjectPVPSampleBase p_sfx;
    desc.AddProperty<&C::Setmaterial_0, &C::Getmaterial_0>("material_0", &p_m0, 2);
    desc.AddProperty<&C::Setmaterial_1, &C::Getmaterial_1>("material_1", &p_m1, 2);
    desc.AddProperty<&C::SetRestitutionCoefficient, &C::GetRestitutionCoefficient>("RestitutionCoefficient",
                                                                                   &p_rest, 2);
    desc.AddProperty<&C::SetSfxMinVelocity, &C::GetSfxMinVelocity>("SfxMinVelocity", &p_minV, 2);
    desc.AddProperty<&C::SetSfxMaxVelocity, &C::GetSfxMaxVelocity>("SfxMaxVelocity", &p_maxV, 2);
    desc.AddProperty<&C::SetSfxMinVolume, &C::GetSfxMinVolume>("SfxMinVolume", &p_minVol, 2);
    desc.AddProperty<&C::SetcollisionSfx, &C::GetcollisionSfx>("collisionSfx", &p_sfx, 2);
    desc.AddSlot<&C::OnsetMaterial_0>("setMaterial_0");
    desc.AddSlot<&C::OnsetMaterial_1>("setMaterial_1");
    desc.AddSlot<&C::OnsetRestitutionCoefficient>("setRestitutionCoefficient");
    desc.AddSlot<&C::OnsetSfxMinVelocity>("setSfxMinVelocity");
    desc.AddSlot<&C::OnsetSfxMaxVelocity>("setSfxMaxVelocity");
    desc.AddSlot<&C::OnsetSfxMinVolume>("setSfxMinVolume");
    desc.AddSlot("setcollisionSfx", "PSampleBase", GLSetter::Make<&C::OnsetcollisionSfx>());
    GLTarget::RegisterTarget(&desc);
}

// Null as long as there is no host or no play table. The scene is a member of the play table, so
// the pointer is fetched anew for each use and not kept.
Physics::Scene* BallCollisionParameters::GetScene() const {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    PlayTable* table = host ? host->GetPlayTable() : nullptr;
    return table ? &table->physicsScene : nullptr;
}

// Both numbers index a table of 4 by 4 pairs, so a value outside 0 to 3 would write to the wrong
// entry. The complaint is logged once per object, though the check runs on each change.
bool BallCollisionParameters::MaterialsValid() {
    if (material_0 >= 0 && material_0 <= 3 && material_1 >= 0 && material_1 <= 3)
        return true;
    if (!m_LoggedMaterial) {
        m_LoggedMaterial = true;
        LogObject(id, "ball material outside 0 to 3, the pair is left alone");
    }
    return false;
}

// Returns -1 without a sample; Apply and Reapply take a negative number as no sound.
int32_t BallCollisionParameters::Sound() const {
    return collisionSfx ? collisionSfx->GetSfx() : -1;
}

// Writes the values into the scene, then adds the sound. Without a scene or with invalid materials
// the scene is left as it was.
void BallCollisionParameters::Apply() {
    Physics::Scene* scene = GetScene();
    if (!scene || !MaterialsValid())
        return;
    const int a = int(material_0), b = int(material_1);
    // The pair is stored in both orders, so a look-up need not sort its materials: 1 and 2 give
    // entries 6 and 9. Two equal materials, such as 2 and 2, give entry 10 twice, which only
    // repeats the write.
    const int entries[2] = {b + 4 * a, a + 4 * b};
    for (int entry : entries) {
        Physics::BallPairProperties& pair = scene->ballPairs[entry];
        pair.restitution = RestitutionCoefficient;
        pair.sfxMinVelocity = SfxMinVelocity;
        pair.sfxMaxVelocity = SfxMaxVelocity;
        pair.sfxMinVolume = SfxMinVolume;
    }
    const int32_t sound = Sound();
    // The collision values above have already been written, so a pair without a sample still gets
    // its restitution.
    if (sound < 0)
        return; // values only: no sample to add
    if (!scene->addBallSfx(a, b, sound))
        LogObject(id, "the pair's sounds are full, the sound is not added");
}

// The sound is taken out before Apply adds it, so that a change of, say, the restitution does not
// simply add the same sample again. Without a sound or with invalid materials there is nothing to
// take out, and Apply makes its own checks.
void BallCollisionParameters::Reapply() {
    Physics::Scene* scene = GetScene();
    const int32_t sound = Sound();
    if (scene && sound >= 0 && MaterialsValid())
        scene->removeBallSfx(int(material_0), int(material_1), sound);
    Apply();
}

void BallCollisionParameters::Initialize() {
    Apply();
}

// The scene holds copies of these values, so storing the field alone would not change play. Each
// setter below therefore stores first and then sends the whole set again.
void BallCollisionParameters::OnsetMaterial_0(const long long& v) {
    material_0 = v;
    Reapply();
}
void BallCollisionParameters::OnsetMaterial_1(const long long& v) {
    material_1 = v;
    Reapply();
}
void BallCollisionParameters::OnsetRestitutionCoefficient(const float& v) {
    RestitutionCoefficient = v;
    Reapply();
}
void BallCollisionParameters::OnsetSfxMinVelocity(const float& v) {
    SfxMinVelocity = v;
    Reapply();
}
void BallCollisionParameters::OnsetSfxMaxVelocity(const float& v) {
    SfxMaxVelocity = v;
    Reapply();
}
void BallCollisionParameters::OnsetSfxMinVolume(const float& v) {
    SfxMinVolume = v;
    Reapply();
}
void BallCollisionParameters::OnsetcollisionSfx(SampleBase* const& v) {
    collisionSfx = v;
    Reapply();
}

// ---- ShadowBox ------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ShadowBox)

void ShadowBox::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ShadowBox", &ShadowBox::Create, false);
    static GLGeometryPVPTable p_geometry;
    desc.AddProperty<&ShadowBox::Setgeometry, &ShadowBox::Getgeometry>("geometry", &p_geometry, 2);
    desc.AddSlot<&ShadowBox::OnsetShadowLevel>("setShadowLevel");
    desc.AddSlot<&ShadowBox::OnresetShadowLevel>("resetShadowLevel");
    GLTarget::RegisterTarget(&desc);
}

void ShadowBox::InitializeGeometry() {
    m_Node = FindNode(engine, geometry);
}

void ShadowBox::Initialize() {
    m_Host = dynamic_cast<GLTable*>(engine);
}

void ShadowBox::OnsetShadowLevel(const long long& n) {
    Physics::Ball* ball = SimulatedBall(engine, n);
    if (!m_Node || !ball)
        return;
    // Row 3 of the world matrix is the node's position and column 1 its height. The height is read
    // once: if the node moves later, the ball keeps the old level until the slot is called again.
    ball->shadowHeight = m_Node->currentWorldMatrix()(3, 1);
}

// Needs the logic ball as well as the simulated one, because the default level belongs to the
// former. A ball that names no default keeps its present height.
void ShadowBox::OnresetShadowLevel(const long long& n) {
    GLBall* ball = LogicBall(engine, n);
    Physics::Ball* simulated = ball ? ball->GetPhysicsBall() : nullptr;
    if (!simulated || ball->defaultShadowLevel.IsEmpty())
        return;
    simulated->shadowHeight = ball->GetDefaultShadowHeight();
}

// ---- VapourTrail ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(VapourTrail)

void VapourTrail::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*ArcadeFX::GetDescStatic(), registered, "VapourTail", &VapourTrail::Create, false);
    static GLIntPVP p_States(0);
    static GLStringPVP p_fxname;
    static GLFloatPVP p_threshold(1.0f);
    desc.AddProperty<&VapourTrail::SetStates, &VapourTrail::GetStates>("States", &p_States, 3);
    desc.AddProperty<&VapourTrail::Setfxname, &VapourTrail::Getfxname>("fxname", &p_fxname, 2);
    desc.AddProperty<&VapourTrail::SetthresholdVelocity, &VapourTrail::GetthresholdVelocity>(
        "thresholdVelocity", &p_threshold, 2);
    desc.AddSlot<&VapourTrail::OnapplyToBall>("applyToBall");
    desc.AddSlot<&VapourTrail::OnremoveFromBall>("removeFromBall");
    GLTarget::RegisterTarget(&desc);
}

void VapourTrail::Initialize() {
    m_Host = dynamic_cast<GLTable*>(engine);
}

// Brings one ball's emitter in line with States and the given flags. It changes nothing but the
// emitter's threshold, so it can be called again at will with the same result.
void VapourTrail::ApplyBall(int n, unsigned flags) {
    if (n < 0 || n >= Physics::Scene::maxBalls)
        return;
    Physics::Ball* ball = SimulatedBall(engine, n);
    if (!ball)
        return;
    // The emitter is found by name on each call, since balls need not carry it at the same index.
    // An index alone is not enough: the slot must also have a node.
    const int emitter = ball->particleIndex(Qo::PureString(fxname.GetText(), fxname.GetLength()));
    if (emitter < 0 || emitter >= Physics::Ball::maxEmitters || !ball->attachedEmitters[emitter].node)
        return; // the ball has no such emitter
    // Both the table-wide flag and the ball's own bit are needed. With States at 5 and the flag
    // set, balls 0 and 2 get their trail and ball 1 is turned off.
    const bool on = (flags & trailFlag) && (uint32_t(States) & (1u << n));
    // Off is expressed through the threshold; the emitter stays attached and can be turned on
    // again by the next call.
    ball->attachedEmitters[emitter].threshold = on ? thresholdVelocity : trailOff;
}

// Applies new flags to all ball slots without touching States. A trail hidden because the flag
// went away therefore comes back when the flag does.
void VapourTrail::SetArcadeFXs(unsigned flags) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    if (!host)
        return;
    for (int i = 0; i < host->GetBallSlotCount(); ++i)
        ApplyBall(i, flags);
}

// The bits are cleared as well as the flags passed as 0: the threshold goes to off now, and a
// later change of flags does not bring the old trails back.
void VapourTrail::Reset() {
    States = 0;
    SetArcadeFXs(0);
}

void VapourTrail::OnapplyToBall(const long long& ball) {
    const int n = BallNumber(ball);
    if (n < 0)
        return;
    States = int(uint32_t(States) | (1u << n));
    GLTable* host = dynamic_cast<GLTable*>(engine);
    // The ball stays marked in States even if the flag is off at the moment; the next SetArcadeFXs
    // with the flag set will show its trail. Without a host the flags count as 0.
    ApplyBall(n, host ? host->GetArcadeFXFlags() : 0u);
}

void VapourTrail::OnremoveFromBall(const long long& ball) {
    const int n = BallNumber(ball);
    if (n < 0)
        return;
    States = int(uint32_t(States) & ~(1u << n));
    GLTable* host = dynamic_cast<GLTable*>(engine);
    // With the bit gone the trail goes off whatever the flags say.
    ApplyBall(n, host ? host->GetArcadeFXFlags() : 0u);
}

// ---- WackySpeedKeeper -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(WackySpeedKeeper)

void WackySpeedKeeper::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef WackySpeedKeeper C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "WackySpeedKeeper", &C::Create, false);
    static GLBoolPVP p_original(false), p_enabled(false);
    static GLInt64ArrayPVP p_Balls;
    static GLFloatPVP p_min(0.2f), p_speed(0.3f), p_max(5.0f), p_smooth(0.0f);
    desc.AddProperty<&C::SetoriginalProcessEnabled, &C::GetoriginalProcessEnabled>("originalProcessEnabled",
                                                                                   &p_original, 3);
    desc.AddProperty<&C::SetprocessEnabled, &C::GetprocessEnabled>("processEnabled", &p_enabled, 2);
    desc.AddProperty<&C::SetBalls, &C::GetBalls>("Balls", &p_Balls, 3);
    desc.AddProperty<&C::Setmin_speed, &C::Getmin_speed>("min_speed", &p_min, 2);
    desc.AddProperty<&C::Setspeed, &C::Getspeed>("speed", &p_speed, 2);
    desc.AddProperty<&C::Setmax_speed, &C::Getmax_speed>("max_speed", &p_max, 2);
    desc.AddProperty<&C::Setsmooth_change, &C::Getsmooth_change>("smooth_change", &p_smooth, 2);
    desc.AddSlot<&C::OnenableProcess>("enableProcess");
    desc.AddSlot<&C::OndisableProcess>("disableProcess");
    desc.AddSlot<&C::Onattach>("attach");
    desc.AddSlot<&C::Ondetach>("detach");
    GLTarget::RegisterTarget(&desc);
}

void WackySpeedKeeper::Initialize() {
    m_Host = dynamic_cast<GLTable*>(engine);
    GLProcessableBase::RegisterProcessable();
}

// Forgets the balls and works out the constant part of the correction that Process applies. With
// speed 0.3 and smooth_change 0.5, pull is 0.15; with smooth_change 0 it is the whole speed.
void WackySpeedKeeper::Reset() {
    Balls.removeAll();
    pull = speed * (1.0f - smooth_change);
    GLProcessableBase::ResetProcess();
}

// The loaded list decides whether the object runs, so the queue is brought in line with it here.
bool WackySpeedKeeper::PostLoad() {
    if (Balls.count > 0)
        EnableProcess();
    else
        DisableProcess();
    return false;
}

// Overrides the plain switch: with an empty list there is nothing to steer, so a request to start
// stops the object instead.
void WackySpeedKeeper::EnableProcess() {
    if (Balls.count > 0)
        GLProcessableBase::EnableProcessInternal();
    else
        GLProcessableBase::DisableProcessInternal();
}

// Stopping also drops the list. A later EnableProcess then finds it empty and stays off until a
// ball is attached again.
void WackySpeedKeeper::DisableProcess() {
    Balls.removeAll();
    GLProcessableBase::DisableProcessInternal();
}

void WackySpeedKeeper::Onattach(const long long& ball) {
    // A ball listed twice would be corrected twice in one pass. Numbers are compared by their low
    // 32 bits, so 4294967297 counts as ball 1.
    for (int i = 0; i < Balls.count; ++i)
        if (int32_t(Balls[i]) == int32_t(ball))
            return;
    // The ball must be in the list before EnableProcess is called, which refuses to start with an
    // empty one.
    Balls.add(ball);
    EnableProcess();
}

void WackySpeedKeeper::Ondetach(const long long& ball) {
    // Balls that stay are moved to the front in their order, then the surplus is cut from the end:
    // detaching 4 from 2, 4, 7 gives 2, 7. Cutting from the end leaves the entries just moved in
    // place.
    int kept = 0;
    for (int i = 0; i < Balls.count; ++i)
        if (Balls[i] != ball)
            Balls[kept++] = Balls[i];
    while (Balls.count > kept)
        Balls.removeAt(Balls.count - 1);
    // The last ball has gone, so the object leaves processing until the next attach.
    if (Balls.count == 0)
        DisableProcess();
}

void WackySpeedKeeper::Process(float) {
    for (int i = 0; i < Balls.count; ++i) {
        Physics::Ball* ball = SimulatedBall(engine, Balls[i]);
        if (!ball)
            continue; // a loaded number outside the list
        const Qo::Vector3_float v = ball->velocity;
        const float s = std::sqrt(v.dot(v));
        // Speeds within the band, both limits included, are left alone. The correction acts only
        // on balls that are too slow or too fast.
        if (s >= min_speed && s <= max_speed)
            continue;
        const float diagonal = 1.0f / std::sqrt(2.0f);
        // A ball at rest has no direction to scale, and dividing by its speed would be a division
        // by zero. It is pushed along a fixed diagonal of length 1 in x and y instead.
        const Qo::Vector3_float u = s > 0 ? Qo::Vector3_float(v.x / s, v.y / s, v.z / s)
                                          : Qo::Vector3_float(diagonal, diagonal, 0.0f);
        // Keeps a share of the old speed and adds pull. With smooth_change 0.5, pull 0.15 and
        // min_speed 0.2, a ball at 0.05 goes to 0.175 and in the next pass to 0.2375, where the
        // correction ends. A ball is thus brought back into the band, not necessarily to speed
        // itself; with smooth_change 0 it gets speed at once.
        const float next = s * smooth_change + pull;
        ball->velocity = Qo::Vector3_float(u.x * next, u.y * next, u.z * next);
    }
}

// ---- meters ---------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BallInformator)

void BallInformator::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BallInformator", &BallInformator::Create, false);
    desc.AddSlot<&BallInformator::OngetSpeed>("getSpeed");
    desc.AddSignal("ballSpeed", "float", SignalballSpeedIndex());
    GLTarget::RegisterTarget(&desc);
}

void BallInformator::OngetSpeed(const long long& n) {
    Physics::Ball* ball = SimulatedBall(engine, n);
    if (!ball)
        return;
    // The length of the velocity, without direction: (3, 4, 0) gives 5.
    const float speed = std::sqrt(ball->velocity.dot(ball->velocity));
    EmitValue(SignalballSpeedIndex(), speed);
}

GL_IMPLEMENT_TARGET(DirectionalSpeed)

void DirectionalSpeed::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DirectionalSpeed", &DirectionalSpeed::Create,
                   false);
    static GLGeometryPVPTable p_geometry;
    desc.AddProperty<&DirectionalSpeed::Setgeometry, &DirectionalSpeed::Getgeometry>("geometry", &p_geometry,
                                                                                     2);
    desc.AddSlot<&DirectionalSpeed::OngetSpeed>("getSpeed");
    desc.AddSignal("speed", "float", SignalspeedIndex());
    GLTarget::RegisterTarget(&desc);
}

void DirectionalSpeed::PostInitialize() {
    m_Node = FindNode(engine, geometry);
}

void DirectionalSpeed::OngetSpeed(const long long& n) {
    Physics::Ball* ball = SimulatedBall(engine, n);
    if (!m_Node || !ball)
        return;
    const Qo::Matrix_float& world = m_Node->currentWorldMatrix();
    // Row 0 is the node's x axis in world space. The result has a sign: with axis (1, 0, 0),
    // velocity (-2, 5, 0) gives -2. The row is used at its own length, so the node's scale enters
    // the result. It is read at each call, so a turning node measures along its present direction.
    const Qo::Vector3_float axis(world(0, 0), world(0, 1), world(0, 2));
    const float speed = ball->velocity.dot(axis);
    EmitValue(SignalspeedIndex(), speed);
}

GL_IMPLEMENT_TARGET(DistanceMeter)

void DistanceMeter::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DistanceMeter", &DistanceMeter::Create, false);
    static GLGeometryPVPTable p_geometry;
    desc.AddProperty<&DistanceMeter::Setgeometry, &DistanceMeter::Getgeometry>("geometry", &p_geometry, 2);
    desc.AddSlot<&DistanceMeter::OngetDistance>("getDistance");
    desc.AddSlot<&DistanceMeter::OngetDistanceSquared>("getDistanceSquared");
    desc.AddSignal("distance", "float", SignaldistanceIndex());
    desc.AddSignal("distanceSquared", "float", SignaldistanceSquaredIndex());
    GLTarget::RegisterTarget(&desc);
}

void DistanceMeter::InitializeGeometry() {
    m_Node = FindNode(engine, geometry);
}

// Shared by both slots below. On false, out is untouched and nothing may be emitted. A ball at (3,
// 4, 0) and a node at the origin give 25, which the distance slot turns into 5.
bool DistanceMeter::Squared(const long long& n, float& out) {
    Physics::Ball* ball = SimulatedBall(engine, n);
    if (!m_Node || !ball)
        return false;
    const Qo::Matrix_float& world = m_Node->currentWorldMatrix();
    const Qo::Vector3_float d(ball->position.x - world(3, 0), ball->position.y - world(3, 1),
                              ball->position.z - world(3, 2));
    out = d.dot(d);
    return true;
}

void DistanceMeter::OngetDistance(const long long& n) {
    float squared = 0;
    if (Squared(n, squared))
        EmitValue(SignaldistanceIndex(), std::sqrt(squared));
}

void DistanceMeter::OngetDistanceSquared(const long long& n) {
    float squared = 0;
    if (Squared(n, squared))
        EmitValue(SignaldistanceSquaredIndex(), squared);
}

// ---- contact converters ---------------------------------------------------------------------

long long ContactBallNumber(GLEngine* engine, const Physics::Contact& contact) {
    // Searches the slots for the ball by address, since a contact carries the simulated ball and
    // not its number.
    GLTable* host = dynamic_cast<GLTable*>(engine);
    // The null test matters beyond the missing answer: a slot whose ball has no simulated ball
    // would otherwise compare equal to a null contact ball and be reported as the hit.
    if (!host || !contact.ball)
        return -1;
    for (int i = 0; i < host->GetBallSlotCount(); ++i) {
        BallService* ball = host->GetBall(i);
        if (ball && ball->GetPhysicsBall() == contact.ball)
            return i;
    }
    return -1;
}

namespace {

// Sets up the descriptor of the Cast_Contact classes, which differ only in names and signal type.
// The class passed in must offer Create, Oncast and a signal called signal.
template <class C>
void SetupConverter(GLTargetDesc& desc, bool* registered, const char* name, const char* slot,
                    const char* signal, const char* signalType) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, name, &C::Create, false);
    desc.AddSlot(slot, "Physics::Contact", GLSetter::Make<&C::Oncast>());
    desc.AddSignal(signal, signalType, C::SignalsignalIndex());
    GLTarget::RegisterTarget(&desc);
}

} // namespace

GL_IMPLEMENT_TARGET(Cast_Contact_VOID)
void Cast_Contact_VOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupConverter<Cast_Contact_VOID>(desc, registered, "Cast_Contact_VOID", "cast", "signal", "void");
}
// Only the fact of the contact is passed on; its contents are dropped and a 64-bit zero goes with
// the signal.
void Cast_Contact_VOID::Oncast(const Physics::Contact&) {
    const long long zero = 0;
    EmitSignal(SignalsignalIndex(), &zero);
}

GL_IMPLEMENT_TARGET(Cast_Contact_INT)
void Cast_Contact_INT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupConverter<Cast_Contact_INT>(desc, registered, "Cast_Contact_INT", "cast", "signal", "Qo::s64");
}
void Cast_Contact_INT::Oncast(const Physics::Contact& contact) {
    // Emitted even if the ball is not found, so receivers must expect -1.
    EmitValue(SignalsignalIndex(), ContactBallNumber(engine, contact));
}

GL_IMPLEMENT_TARGET(Cast_Contact_FLOAT)
void Cast_Contact_FLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupConverter<Cast_Contact_FLOAT>(desc, registered, "Cast_Contact_FLOAT", "cast", "signal", "float");
}
void Cast_Contact_FLOAT::Oncast(const Physics::Contact& contact) {
    EmitValue(SignalsignalIndex(), contact.approachSpeed);
}

GL_IMPLEMENT_TARGET(Cast_Contact_STRING)
void Cast_Contact_STRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupConverter<Cast_Contact_STRING>(desc, registered, "Cast_Contact_STRING", "cast", "signal", "GLStr");
}
void Cast_Contact_STRING::Oncast(const Physics::Contact& contact) {
    char text[64];
    const int n = std::snprintf(text, sizeof(text), "v: %.6f", double(contact.approachSpeed));
    GLStr value;
    // snprintf returns the length the text would need, or a negative number on failure, so it is
    // bounded to what the buffer holds without the closing zero. A speed of 1.5 gives "v:
    // 1.500000", 11 characters; the largest finite float needs 49, or 50 with a minus sign.
    value.Set(text, unsigned(n < 0 ? 0 : (n < int(sizeof(text)) ? n : int(sizeof(text)) - 1)));
    EmitValue(SignalsignalIndex(), value);
}

GL_IMPLEMENT_TARGET(Contact2BallIdx)
void Contact2BallIdx::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Contact2BallIdx", &Contact2BallIdx::Create,
                   false);
    desc.AddSlot("contact", "Physics::Contact", GLSetter::Make<&Contact2BallIdx::Oncontact>());
    desc.AddSignal("ballIdx", "Qo::s64", SignalballIdxIndex());
    GLTarget::RegisterTarget(&desc);
}
void Contact2BallIdx::Oncontact(const Physics::Contact& contact) {
    // As with Cast_Contact_INT, a contact without a known ball is passed on as -1.
    EmitValue(SignalballIdxIndex(), ContactBallNumber(engine, contact));
}

GL_IMPLEMENT_TARGET(Contact2Velocity)
void Contact2Velocity::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Contact2Velocity", &Contact2Velocity::Create,
                   false);
    desc.AddSlot("contact", "Physics::Contact", GLSetter::Make<&Contact2Velocity::Oncontact>());
    desc.AddSignal("velocity", "float", SignalvelocityIndex());
    GLTarget::RegisterTarget(&desc);
}
void Contact2Velocity::Oncontact(const Physics::Contact& contact) {
    EmitValue(SignalvelocityIndex(), contact.approachSpeed);
}

GL_IMPLEMENT_TARGET(Contact2Depth)
void Contact2Depth::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Contact2Depth", &Contact2Depth::Create, false);
    desc.AddSlot("contact", "Physics::Contact", GLSetter::Make<&Contact2Depth::Oncontact>());
    desc.AddSignal("depth", "float", SignaldepthIndex());
    GLTarget::RegisterTarget(&desc);
}
void Contact2Depth::Oncontact(const Physics::Contact& contact) {
    // The radius comes from the ball, so the depth cannot be worked out without one and no signal
    // is sent.
    if (!contact.ball)
        return; // no ball, no depth
    // How far the surface reaches into the ball: radius 0.5 and squared distance 0.16 give 0.5 -
    // 0.4 = 0.1. It is negative when the distance is greater than the radius.
    const float depth = contact.ball->radius - std::sqrt(contact.squaredDistance);
    EmitValue(SignaldepthIndex(), depth);
}

GL_IMPLEMENT_TARGET(ReplicatorContact)
void ReplicatorContact::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ReplicatorContact", &ReplicatorContact::Create,
                   false);
    desc.versionFrom = firstVersion;
    desc.SetMaxSize(maxOutputs);
    desc.AddSlot("input", "Physics::Contact", GLSetter::Make<&ReplicatorContact::Oninput>());
    // The outputs take consecutive signal indices, which Oninput relies on when it adds i to the
    // first one.
    desc.AddSignalArray("Signal", maxOutputs, 1, "Physics::Contact", SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}
void ReplicatorContact::Oninput(const Physics::Contact& contact) {
    // One copy for every output: an earlier receiver cannot change what later ones get.
    Physics::Contact copy = contact;
    // Bounds the loop by the number of signals declared in the descriptor, so that a larger size
    // does not run into indices beyond them.
    const int n = size < maxOutputs ? int(size) : maxOutputs;
    for (int i = 0; i < n; ++i)
        EmitSignal(SignalSignalsIndex() + i, &copy);
}

namespace {

// Each object class defined above needs its entry here to be part of the registration that
// follows.
const GLTypeRegistrar ballEffectClasses[] = {
    GL_TYPE_REGISTRAR(BallCollisionParameters),
    GL_TYPE_REGISTRAR(ShadowBox),
    GL_TYPE_REGISTRAR(VapourTrail),
    GL_TYPE_REGISTRAR(WackySpeedKeeper),
    GL_TYPE_REGISTRAR(BallInformator),
    GL_TYPE_REGISTRAR(DirectionalSpeed),
    GL_TYPE_REGISTRAR(DistanceMeter),
    GL_TYPE_REGISTRAR(Cast_Contact_VOID),
    GL_TYPE_REGISTRAR(Cast_Contact_INT),
    GL_TYPE_REGISTRAR(Cast_Contact_FLOAT),
    GL_TYPE_REGISTRAR(Cast_Contact_STRING),
    GL_TYPE_REGISTRAR(Contact2BallIdx),
    GL_TYPE_REGISTRAR(Contact2Velocity),
    GL_TYPE_REGISTRAR(Contact2Depth),
    GL_TYPE_REGISTRAR(ReplicatorContact),
};

} // namespace

GL_REGISTER_TYPES(ballEffectClasses);
