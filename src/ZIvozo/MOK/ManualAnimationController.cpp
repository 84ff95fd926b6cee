/*
 * Turns slot requests into calls on one toy and keeps what it needs to repeat the pose later. Slot
 * calls pass through Gated(), so the toy moves only while the owner runs, whereas Pause and
 * Continue ask Toy() and work without a running owner. Pos and SavedState are two ways back to a
 * pose: a seek sets Pos to 0..1, jumps and clip plays set it to -1, and Continue seeks when Pos is
 * not negative, else goes to the state Pause stored.
 */
#include "ZIvozo/MOK/ManualAnimationController.h"

#include "Table/AnimationPlayer.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"

#include <cfloat>
#include <cstdint>

namespace {

// A state number travels as 64 bits and is used as its low 32 bits.
int Low(long long s) {
    // The upper half is dropped, so 4294967295 (0xFFFFFFFF) becomes -1.
    return int(uint32_t(uint64_t(s)));
}

} // namespace

GL_IMPLEMENT_TARGET(ManualAnimationController)

void ManualAnimationController::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceInterface::GetDescStatic(), registered, "ManualAnimationController",
                   &ManualAnimationController::Create, false);
    desc.SetMultiSizes(2, 4, 8, 16, 32, 64);
    static GLObjectPVPMechanicsBase p_Resource;
    static GLInt64PVP p_SavedState(0);
    // Continue treats every negative Pos as no seek position, so this value and the field's -1 act
    // alike.
    static GLFloatPVP p_Pos(-FLT_MAX);
    static GLFloatPVP p_speed(1.0f);
    static GLFloatPVP p_blendTime(0.0f);
    const int saved = GLConstants::propertyFlagSerializable;
    typedef ManualAnimationController C;
    // The toy reference is not flagged as saved; the four values below it are.
    desc.AddProperty<&C::SetResource, &C::GetResource>("Resource", &p_Resource, 0);
    desc.AddProperty<&C::SetSavedState, &C::GetSavedState>("SavedState", &p_SavedState, saved);
    desc.AddProperty<&C::SetPos, &C::GetPos>("Pos", &p_Pos, saved);
    desc.AddProperty<&C::Setspeed, &C::Getspeed>("speed", &p_speed, saved);
    desc.AddProperty<&C::SetblendTime, &C::GetblendTime>("blendTime", &p_blendTime, saved);
    desc.AddSlot<&C::Onplay>("play");
    desc.AddSlot<&C::Onstop>("stop");
    desc.AddSlot<&C::OnplayClip>("playClip");
    desc.AddSlot<&C::Onseek>("seek");
    desc.AddSlot<&C::OnsetSpeed>("setSpeed");
    desc.AddSlot<&C::OngotoState>("gotoState");
    desc.AddSlot<&C::OngotoBegin>("gotoBegin");
    desc.AddSlot<&C::Onrewind>("rewind");
    desc.AddSlot<&C::Onrewind_withBlend>("rewind_withBlend");
    GLTarget::RegisterTarget(&desc);
}

MechanicsBase* ManualAnimationController::Toy() const {
    // MechanicsBaseX is the name MechanicsBase registers under, so this test is what makes the
    // cast below valid. It is repeated on each call because SetResource can swap the toy after
    // Initialize.
    if (!m_Working || !Resource || !GLTarget::IsInstanceOf(Resource->desc, Qo::PureString("MechanicsBaseX")))
        return nullptr;
    return static_cast<MechanicsBase*>(Resource);
}

MechanicsBase* ManualAnimationController::Gated() {
    MechanicsBase* toy = Toy();
    return toy && Owner && Owner->IsRunning() ? toy : nullptr;
}

void ManualAnimationController::Initialize() {
    Pos = -1.0f;
    // Taken once here, so Reset returns to the configured speed and not to one set by OnsetSpeed.
    initialSpeed = speed;
    m_Working = Owner && Resource && GLTarget::IsInstanceOf(Resource->desc, Qo::PureString("MechanicsBaseX"));
    if (!m_Working)
        log_table.log_(Qo::LogLevel_WARNING,
                       "Manual animation controller %n: no owner or toy; it stays inert",
                       Qo::PureString(id.GetText(), int(id.GetLength())));
}

void ManualAnimationController::Onplay() {
    MechanicsBase* toy = Gated();
    if (!toy)
        return;
    toy->SetSpeed(speed);
    AnimationPlayer* player = toy->GetPlayer();
    if (!player)
        return;
    // Free play: no stop times and no clip, so the animation runs on over clip ends.
    player->clipEnd = -1.0f;
    player->loopStart = -1.0f;
    player->clip = -1;
    player->lastPlayedClip = -1;
    player->playing = true;
    player->blend = 100.0f;
    player->blendRate = 0.0f;
}

// Only the playing flag drops; the toy's state, its process flag and Pos stay as they are.
void ManualAnimationController::Onstop() {
    MechanicsBase* toy = Gated();
    if (toy && toy->GetPlayer())
        toy->GetPlayer()->playing = false;
}

void ManualAnimationController::OnplayClip(const long long& s) {
    MechanicsBase* toy = Gated();
    if (!toy)
        return;
    // Forgets an earlier seek, which Continue would otherwise prefer to the saved state.
    Pos = -1.0f;
    toy->SetSpeed(speed);
    toy->PlayClip(Low(s), 0.0f);
}

void ManualAnimationController::Onseek(const float& x) {
    MechanicsBase* toy = Gated();
    if (!toy)
        return;
    // Written so that NaN becomes 1.0.
    float p = x <= 1.0f ? x : 1.0f;
    // Both steps keep Pos in 0..1, so a stored seek can't look like "none": 1.7 becomes 1, -0.25
    // becomes 0 and 0.4 stays.
    p = p >= 0.0f ? p : 0.0f;
    Pos = p;
    toy->SeekPercent(Pos);
}

void ManualAnimationController::OnsetSpeed(const float& v) {
    // Stored before the gate: a speed set while the mode is not running reaches the toy with the
    // next play, clip or Continue.
    speed = v;
    if (MechanicsBase* toy = Gated())
        toy->SetSpeed(speed);
}

void ManualAnimationController::OngotoState(const long long& s) {
    MechanicsBase* toy = Gated();
    if (!toy)
        return;
    Pos = -1.0f;
    toy->GotoState(Low(s));
}

void ManualAnimationController::OngotoBegin(const long long& s) {
    MechanicsBase* toy = Gated();
    if (!toy)
        return;
    Pos = -1.0f;
    // A state number outside the toy's range is ignored here, while GotoState clamps it.
    toy->GotoBegin(Low(s));
}

void ManualAnimationController::Rewind(long long s, float blend) {
    MechanicsBase* toy = Gated();
    if (!toy)
        return;
    Pos = -1.0f;
    toy->SetSpeed(speed);
    // Set ahead of PlayClip, which returns without storing the state when the slot is empty;
    // AnimFinished then already judges by the requested state.
    toy->state = Low(s);
    toy->PlayClip(Low(s), blend);
}

void ManualAnimationController::Onrewind_withBlend(const long long& s) {
    // The most negative float: the toy's own blend time.
    Rewind(s, -FLT_MAX);
}

void ManualAnimationController::Pause(bool) {
    if (MechanicsBase* toy = Toy())
        SavedState = toy->GetState();
}

void ManualAnimationController::Continue() {
    MechanicsBase* toy = Toy();
    if (!toy)
        return;
    // SeekPercent works inside the clip of the toy's current state, so Pos alone does not choose a
    // state.
    if (Pos >= 0.0f)
        toy->SeekPercent(Pos);
    else
        toy->GotoState(Low(SavedState));
    toy->SetSpeed(speed);
}

void ManualAnimationController::Reset() {
    Pos = -1.0f;
    speed = initialSpeed;
    SavedState = 0;
    ResetProcess();
}

bool ManualAnimationController::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!GLTarget::IsPropertySerializable(property))
        return false;
    // When the toy stays out of hotseat saves, its controller's values stay out too, so the two
    // can't be restored apart.
    MechanicsBase* toy = Toy();
    if (toy && toy->skipHotseat && engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode")))
        return false;
    return true;
}
