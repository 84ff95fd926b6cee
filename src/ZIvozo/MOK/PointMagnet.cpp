/*
 * Lets table logic drive a physics magnet. GLPointMagnet owns the body and decides whether a
 * strength gets through: a tilt can disable it, and requests are then dropped.
 * PointMagnetInterface holds what the logic wants (State, strength, ball bits) and pushes it to
 * its Resource through SwitchOn() and SwitchOff() while the owner runs. State outlives a pause, so
 * Continue() can bring the magnet back from it. Ball sets are 32-bit masks carried in 64-bit
 * properties.
 */
#include "ZIvozo/MOK/PointMagnet.h"

#include "Physics/Sensor.h"
#include "Qo/Log.h"
#include "Table/Table.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/MOK/GLTable.h"

Qo::Log log_pointmagnet(Qo::log, Qo::PureString("pointmagnet", 11), Qo::LogLevel_NOTICE);

namespace {

// Bits 0 to 7, the same set as the default of the interface's ballAttractBits.
constexpr uint32_t resetBallSet = 255;

Qo::PureString Text(const GLStr& s) {
    return Qo::PureString(s.GetText(), s.GetLength());
}

void LogInert(const GLTarget* object, const char* what) {
    if (log_pointmagnet.isEnabled(Qo::LogLevel_WARNING))
        log_pointmagnet.log_(Qo::LogLevel_WARNING, "%n has no %n and stays inert", Text(object->id),
                             Qo::fstring(what));
}

// 0xFFFFFFFF becomes -1 and 255 stays 255. Casting the result to uint32_t gives the same 32 bits
// back, so a mask survives being kept in a 64-bit property.
long long SignExtended(uint32_t bits) {
    return (long long)int32_t(bits);
}

// Ball 3 gives 8, ball 33 wraps to bit 1 and gives 2, and -1 gives bit 31. Without the mask, a
// shift by 32 or more would be undefined.
uint32_t BallBit(long long ball) {
    // Mod 32 of a two's-complement value: its low five bits.
    return 1u << (uint32_t((unsigned long long)ball) & 31u);
}

} // namespace

// ---- magnet ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLPointMagnet)

void GLPointMagnet::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateHolder::GetDescStatic(), registered, "PointMagnet", &GLPointMagnet::Create, false);
    desc.AddInterface<GLResource>("GLResource", &GLPointMagnet::GLResourceInterfaceCastFunction);
    desc.AddInterface<Tiltable>("Tiltable", &GLPointMagnet::TiltableInterfaceCastFunction);
    static GLInt64PVP p_BallAttractBitsSave(0);
    static GLBoolPVP p_tiltAutoDisable(true);
    static GLBoolPVP p_tiltAutoEnable(false);
    static GLGeometryPVPTable p_geometry("");
    desc.AddProperty<&GLPointMagnet::SetBallAttractBitsSave, &GLPointMagnet::GetBallAttractBitsSave>(
        "BallAttractBitsSave", &p_BallAttractBitsSave, 3,
        GLConstants::pointMagnetBallSet.lastVersionWithout + 1, GLConstants::pointMagnetBallSetLastVersion);
    desc.AddProperty<&GLPointMagnet::SettiltAutoDisable, &GLPointMagnet::GettiltAutoDisable>(
        "tiltAutoDisable", &p_tiltAutoDisable, 2);
    desc.AddProperty<&GLPointMagnet::SettiltAutoEnable, &GLPointMagnet::GettiltAutoEnable>(
        "tiltAutoEnable", &p_tiltAutoEnable, 2);
    desc.AddProperty<&GLPointMagnet::Setgeometry, &GLPointMagnet::Getgeometry>("geometry", &p_geometry, 2);
    GLTarget::RegisterTarget(&desc);
}

GLPointMagnet::~GLPointMagnet() {
    DestroyGeometry();
    geometry.Clear();
}

// geometry names the node the magnet is added to. False means that the table took nothing, and the
// caller still owns the magnet.
bool GLPointMagnet::AddBody(Physics::PointMagnet& magnet) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    Table* table = host ? host->GetPlayTable() : nullptr;
    if (!table || geometry.IsEmpty())
        return false;
    return table->add(Text(geometry), magnet);
}

void GLPointMagnet::InitializeGeometry() {
    // Keeps to one body: a repeated call leaves the existing one as it is.
    if (body)
        return;
    DuplicateCheck(geometry);
    Physics::PointMagnet* created = new Physics::PointMagnet();
    created->strength = 0.0f;
    created->positionFactor = 0.5f;
    created->ballMask = 0xFFFFFFFFu;
    if (!AddBody(*created)) {
        delete created;
        LogInert(this, "body (its node is missing)");
        return;
    }
    // Set only after the table has accepted the magnet, so a non-null body is a placed one. From
    // here this object owns it and frees it in DestroyGeometry().
    body = created;
    body->strength = 0.0f;
    enabled = true;
}

void GLPointMagnet::DestroyGeometry() {
    // The scene keeps a pointer to the magnet only while the table lives; the table goes first.
    delete body;
    // Cleared so that a second call deletes nothing and InitializeGeometry() can build a new body.
    body = nullptr;
}

void GLPointMagnet::Reset() {
    enabled = true;
    keptStrength = 0.0f;
    // Cleared too, or the end of a tilt after the reset could bring back the old pull.
    strengthBeforeTilt = 0.0f;
    if (body) {
        body->strength = 0.0f;
        body->ballMask = resetBallSet;
    }
}

void GLPointMagnet::SetStrength(float strength) {
    // While disabled, a request is dropped and not kept for later: keptStrength does not change
    // either.
    if (!enabled)
        return;
    keptStrength = strength;
    if (body)
        body->strength = strength;
}

void GLPointMagnet::TiltDisable() {
    if (!tiltAutoDisable)
        return;
    // The guard keeps a second tilt from overwriting the strength set aside. From strength 5 the
    // first call keeps 5 and sets 0; the second skips this block, and TiltEnable() can still give
    // back 5.
    if (enabled) {
        // Kept aside (not saved) so that an automatic end of the tilt gives it back.
        strengthBeforeTilt = keptStrength;
        keptStrength = 0.0f;
        if (body)
            body->strength = 0.0f;
    }
    enabled = false;
}

void GLPointMagnet::TiltEnable() {
    const bool wasDisabled = !enabled;
    enabled = true;
    // Without tiltAutoEnable the magnet accepts strengths again but stays at 0 until the next
    // SetStrength().
    if (!tiltAutoEnable)
        return;
    // A magnet that was not disabled keeps its running strength; copying strengthBeforeTilt over
    // it would lose that.
    if (wasDisabled) {
        keptStrength = strengthBeforeTilt;
        strengthBeforeTilt = 0.0f;
    }
    if (body)
        body->strength = keptStrength;
}

// ---- interface -------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(PointMagnetInterface)

void PointMagnetInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceInterface::GetDescStatic(), registered, "PointMagnetInterface",
                   &PointMagnetInterface::Create, false);
    static GLBoolPVP p_State(false);
    static GLInt64PVP p_ballAttractBits(255);
    static GLObjectPVPGLPointMagnet p_Resource;
    static GLFloatPVP p_strength(1.0f);
    using PMI = PointMagnetInterface;
    desc.AddProperty<&PMI::SetState, &PMI::GetStateProperty>(
        "State", &p_State, 3, GLConstants::pointMagnetBallSet.lastVersionWithout + 1);
    desc.AddProperty<&PMI::SetballAttractBits, &PMI::GetballAttractBits>("ballAttractBits",
                                                                         &p_ballAttractBits, 2);
    desc.AddProperty<&PMI::SetResource, &PMI::GetResource>("Resource", &p_Resource, 2);
    desc.AddProperty<&PMI::Setstrength, &PMI::Getstrength>("strength", &p_strength, 2);
    desc.AddSlot<&PMI::OnsetBallAttractBits>("setBallAttractBits");
    desc.AddSlot<&PMI::OnsetAttractOnBall>("setAttractOnBall");
    desc.AddSlot<&PMI::OnunsetAttractOnBall>("unsetAttractOnBall");
    desc.AddSlot<&PMI::OnsetStrength>("setStrength");
    desc.AddSlot<&PMI::Onon>("on");
    desc.AddSlot<&PMI::Onoff>("off");
    desc.AddSlot<&PMI::Onon>("setOn");
    desc.AddSlot<&PMI::Onoff>("setOff");
    GLTarget::RegisterTarget(&desc);
}

void PointMagnetInterface::Initialize() {
    State = false;
    // Remembers the configured values, which Reset() restores after slots have changed them. The
    // ball set is kept as its low 32 bits.
    initialStrength = strength;
    initialBallAttractBits = uint32_t((unsigned long long)ballAttractBits);
}

void PointMagnetInterface::PostInitialize() {
    if (!Resource)
        LogInert(this, "Resource");
    if (!GetCachedOwner())
        LogInert(this, "Owner");
}

void PointMagnetInterface::SwitchOn() {
    // Recorded before the check below, so a wish made while the owner is not running is still
    // there for Continue().
    State = true;
    if (!OwnerRuns() || !Resource)
        return;
    // Also serves to push changed values to a magnet that is already on. If a tilt has disabled
    // the magnet, the strength is dropped here, but the ball set below is still written.
    Resource->SetStrength(strength);
    if (Physics::PointMagnet* body = Resource->GetBody())
        body->ballMask = uint32_t((unsigned long long)ballAttractBits);
}

void PointMagnetInterface::SwitchOff() {
    State = false;
    if (OwnerRuns() && Resource)
        Resource->SetStrength(0.0f);
}

// The three ball slots end here. When the magnet is on, the new set goes to the body at once; when
// it is off, it waits for the next SwitchOn().
void PointMagnetInterface::StoreBallSet(uint32_t bits) {
    ballAttractBits = SignExtended(bits);
    if (State)
        SwitchOn();
}

void PointMagnetInterface::OnsetBallAttractBits(const long long& bits) {
    StoreBallSet(uint32_t((unsigned long long)bits));
}

// Adding ball 9 to the set 255 gives 255 | 512 = 767.
void PointMagnetInterface::OnsetAttractOnBall(const long long& ball) {
    StoreBallSet(uint32_t((unsigned long long)ballAttractBits) | BallBit(ball));
}

// Removing ball 2 from the set 255 gives 255 & ~4 = 251.
void PointMagnetInterface::OnunsetAttractOnBall(const long long& ball) {
    StoreBallSet(uint32_t((unsigned long long)ballAttractBits) & ~BallBit(ball));
}

void PointMagnetInterface::OnsetStrength(const float& v) {
    strength = v;
    if (State)
        SwitchOn();
}

void PointMagnetInterface::Reset() {
    State = false;
    strength = initialStrength;
    ballAttractBits = SignExtended(initialBallAttractBits);
    GLResourceInterface::Reset();
}

void PointMagnetInterface::Pause(bool) {
    // SwitchOff() clears State, so the wish is saved around it; otherwise Continue() would find
    // false and leave the magnet off. The strength drops to 0 only if OwnerRuns() still holds at
    // this point.
    const bool wanted = State;
    SwitchOff();
    State = wanted;
}

// The else branch matters as well: it brings the magnet into line when the wish was changed to off
// during the pause.
void PointMagnetInterface::Continue() {
    if (State)
        SwitchOn();
    else
        SwitchOff();
}

void PointMagnetInterface::Deallocate(GLResource* resource) {
    GLResourceInterface::Deallocate(resource);
    // A magnet disabled by a tilt is passed over: TiltDisable() has already set its strength to 0,
    // and the value set aside stays for TiltEnable().
    if (Resource && Resource->IsEnabled()) {
        // Off whether the owner runs or not; the logic's wish stays in State.
        Resource->keptStrength = 0.0f;
        if (Physics::PointMagnet* body = Resource->GetBody())
            body->strength = 0.0f;
    }
}

namespace {

// The magnet unit's classes in their fixed order: the element, then its interface.
const GLTypeRegistrar pointMagnetClasses[] = {
    GL_TYPE_REGISTRAR(GLPointMagnet),
    GL_TYPE_REGISTRAR(PointMagnetInterface),
};

} // namespace

GL_REGISTER_TYPES(pointMagnetClasses);
