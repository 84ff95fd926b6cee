/*
 * Moves a toy between numbered states by playing clips of one animation. AddToLoadRepository gets
 * the player, then Initialize builds the lookups between states and clips that the motion calls
 * rely on. PlayClip starts a state's clip, EnterState only sets the target, and AnimFinished
 * compares the last clip with the target's clip to decide between resting and playing on.
 * GotoState, GotoBegin and SeekPercent place the pose without playing. After a load, PostPostLoad
 * brings the pose in line with the restored state.
 */
#include "ZIvozo/MOK/Mechanics.h"

#include "Table/AnimationPlayer.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"

#include <cfloat>

// ---- MechanicsBaseBase --------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(MechanicsBaseBase)

void MechanicsBaseBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateHolder::GetDescStatic(), registered, "MechanicsBaseBase", &MechanicsBaseBase::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

// ---- MechanicsBase ------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(MechanicsBase)

void MechanicsBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The registered name differs from the class name: "MechanicsBase" belongs to MechanicsBase8
    // below. A type test that should accept the toys derived from this class has to ask for
    // "MechanicsBaseX".
    desc.SetupFrom(*MechanicsBaseBase::GetDescStatic(), registered, "MechanicsBaseX", &MechanicsBase::Create,
                   false);
    desc.SetMultiSizes(2, 4, 8, 16, 32, 64, 128, 150);
    desc.SetMaxSize(maxStates);
    desc.AddInterface<GLResource>("GLResource", &MechanicsBase::GLResourceInterfaceCastFunction);
    static GLBoolPVP p_originalProcessEnabled(false);
    static GLBoolPVP p_processEnabled(false);
    static GLFloatPVP p_OrigSpeed(1.0f);
    static GLFloatPVP p_Speed(1.0f);
    static GLInt64PVP p_ball_idx(unsetState);
    static GLStringPVP p_Animation;
    static GLStringPVP p_Geometry;
    static GLInt64PVP p_state(unsetState);
    static GLFloatPVP p_blendTime(0.0f);
    static GLBoolPVP p_totalManual(false);
    static GLBoolPVP p_skipHotseat(false);
    static GLBoolPVP p_hotseatRestoreWithAnim(false);
    static GLBoolPVP p_hotseatRestoreWithBlend(false);
    static GLStringPVP p_clip;
    const int saved = GLConstants::propertyFlagSerializable;
    typedef MechanicsBase C;
    desc.AddProperty<&C::SetoriginalProcessEnabled, &C::GetoriginalProcessEnabled>(
        "originalProcessEnabled", &p_originalProcessEnabled, saved | 1);
    desc.AddProperty<&C::SetprocessEnabled, &C::GetprocessEnabled>("processEnabled", &p_processEnabled,
                                                                   saved);
    desc.AddProperty<&C::SetOrigSpeed, &C::GetOrigSpeed>("OrigSpeed", &p_OrigSpeed, saved);
    desc.AddProperty<&C::SetSpeed, &C::GetSpeed>("Speed", &p_Speed, saved);
    desc.AddProperty<&C::Setball_idx, &C::Getball_idx>("ball_idx", &p_ball_idx, 0);
    desc.AddProperty<&C::SetAnimation, &C::GetAnimation>("Animation", &p_Animation, 0);
    desc.AddProperty<&C::SetGeometry, &C::GetGeometry>("Geometry", &p_Geometry, 0);
    desc.AddProperty<&C::Setstate, &C::Getstate>("state", &p_state, saved);
    desc.AddProperty<&C::SetblendTime, &C::GetblendTime>("blendTime", &p_blendTime, 0);
    desc.AddProperty<&C::SettotalManual, &C::GettotalManual>("totalManual", &p_totalManual, 0);
    desc.AddProperty<&C::SetskipHotseat, &C::GetskipHotseat>("skipHotseat", &p_skipHotseat, 0);
    desc.AddProperty<&C::SethotseatRestoreWithAnim, &C::GethotseatRestoreWithAnim>(
        "hotseatRestoreWithAnim", &p_hotseatRestoreWithAnim, 0);
    desc.AddProperty<&C::SethotseatRestoreWithBlend, &C::GethotseatRestoreWithBlend>(
        "hotseatRestoreWithBlend", &p_hotseatRestoreWithBlend, 0);
    // The length matches the clips array, which the accessors index directly.
    desc.AddPropertyArray<&C::Setclip, &C::Getclip>("clip", maxStates, 0, &p_clip, 0);
    desc.AddSlot<&C::OnenableProcess>("enableProcess");
    desc.AddSlot<&C::OndisableProcess>("disableProcess");
    desc.AddSignal("enteringState", "Qo::s64", C::SignalenteringStateIndex());
    desc.AddSignal("AnimFinished", "Qo::s64", C::SignalAnimFinishedIndex());
    desc.AddSignal("SpeedSetted", "float", C::SignalSpeedSettedIndex());
    desc.AddSignal("debug_unhandled", "void", C::Signaldebug_unhandledIndex());
    GLTarget::RegisterTarget(&desc);
}

GLTable* MechanicsBase::Table() {
    // A null engine stays null through the cast, so callers test the result.
    return static_cast<GLTable*>(engine);
}

bool MechanicsBase::HotseatMode() {
    return engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode"));
}

// Brings a state into 0..N-1: with 8 states, -3 becomes 0 and 12 becomes 7. With no states it
// answers 0, for which GetClipIndex then gives -1.
int MechanicsBase::Clamp(int s) const {
    const int n = size;
    if (s < 0)
        return 0;
    if (s >= n)
        return n > 0 ? n - 1 : 0;
    return s;
}

int MechanicsBase::CurrentClip() const {
    return player ? player->lastPlayedClip : -1;
}

bool MechanicsBase::PlayerPlaying() const {
    return player && player->playing;
}

void MechanicsBase::AddToLoadRepository() {
    GLTable* table = Table();
    if (!table)
        return;
    const Qo::PureString name(Animation.GetText(), int(Animation.GetLength()));
    // Any negative ball_idx, the unset value included, asks for a table player; 0 and up asks for
    // the player of that ball. Initialize reads the clip count from this player, so it must be
    // fetched first.
    player = ball_idx < 0 ? table->AddAnimationPlayer(*this, name)
                          : table->AddAnimationBallPlayer(*this, name, int(ball_idx));
}

void MechanicsBase::Initialize() {
    RegisterProcessable();
    postPostLoadOrder = 100;
    // An unset state starts as 0. Reset returns to this value, whatever state play has reached.
    initialState = state == unsetState ? 0 : int(state);
    OrigSpeed = Speed;
    // Indexed by clip, so sized by the animation's clips, not by the state count.
    const int clipCount = player && player->animation ? player->animation->clips.count : 0;
    // Both tables are emptied first, so running Initialize again rebuilds them and does not
    // append.
    reverseLookup.removeAll();
    for (int i = 0; i < clipCount; ++i)
        reverseLookup.add(-1);
    clipLookup.removeAll();
    // Slots naming clips 4, none and 1 give clipLookup 4, -1, 1, and reverseLookup holds 0 at
    // index 4 and 2 at index 1. If two states name the same clip, reverseLookup keeps the later
    // state.
    for (int j = 0; j < int(size) && j < maxStates; ++j) {
        int a = -1;
        if (clips[j].GetLength() > 0) {
            const Qo::PureString name(clips[j].GetText(), int(clips[j].GetLength()));
            // A clipCount above 0 also proves that player and its animation are not null.
            a = clipCount > 0 ? player->animation->findClipIndexByName(name) : -1;
            if (a < 0)
                log_table.log_(Qo::LogLevel_ERROR, "Toy %n: the animation has no clip %n",
                               Qo::PureString(id.GetText(), int(id.GetLength())), name);
            else
                reverseLookup[a] = j;
        }
        // Added for empty and unknown names too, so that the index remains the state number.
        clipLookup.add(a);
    }
    if (Table() && player) {
        MechaListKey key;
        key.player = player;
        key.value = 10;
        Table()->GetMechaList().Add(key, this);
    }
}

void MechanicsBase::PlayClip(int s, float blend) {
    s = Clamp(s);
    const int c = GetClipIndex(s);
    // With an empty slot the old state stays, and AnimFinished settles the toy without announcing
    // a finished clip.
    if (c < 0) {
        AnimFinished(false);
        return;
    }
    state = s;
    EmitValue(SignalenteringStateIndex(), (long long)s);
    // A negative blend stands for the toy's own time: -FLT_MAX with a blendTime of 0.3 blends over
    // 0.3, and with a blendTime of 0 it plays without a blend.
    if (blend < 0)
        blend = blendTime;
    if (player) {
        if (blend == 0)
            player->playClip(c);
        else
            player->playClip(c, blend);
    }
    // Has to follow playClip: EnableProcess calls AnimFinished when the player is stopped, and
    // that could request this same clip again.
    EnableProcess();
}

// Sets the target state and answers whether the toy still has to move to it. The clip is not
// started here: on a stopped player EnableProcess gets to PlayClip through AnimFinished, and a
// running clip is left to finish first.
bool MechanicsBase::EnterState(int s) {
    s = Clamp(s);
    if (state == s)
        return false;
    state = s;
    const int c = GetClipIndex(s);
    // The new state is already stored, but the player's last clip is its clip, or both are -1, so
    // the process flag is left alone.
    if (c == CurrentClip())
        return false;
    if (c >= 0)
        EnableProcess();
    else
        DisableProcess();
    return true;
}

void MechanicsBase::EnableProcess() {
    EnableProcessInternal();
    // A stopped player has no clip end to report, so the follow-up is run at once, with notify off
    // because nothing finished.
    if (!PlayerPlaying())
        AnimFinished(false);
}

void MechanicsBase::DisableProcess() {
    DisableProcessInternal();
}

void MechanicsBase::AnimFinished(bool notify) {
    const int f = CurrentClip();
    // Reports the state of the clip that ended, which need not be the current state if EnterState
    // changed the target meanwhile.
    if (notify && f >= 0 && f < reverseLookup.count && reverseLookup[f] >= 0)
        EmitValue(SignalAnimFinishedIndex(), (long long)reverseLookup[f]);
    // A fully manual toy only sends the signal; it neither starts another clip nor ends its
    // processing here.
    if (totalManual)
        return;
    const int current = GetClipIndex(int(state));
    // No last clip is recorded, as after GotoBegin, SeekPercent or free play. This branch leaves a
    // running player alone, where the code below it would start the state's clip over it.
    if (engine && engine->GetDebugVersion() >= 2 && f < 0) {
        if (PlayerPlaying())
            return;
        if (current >= 0)
            PlayClip(int(state), 0);
        return;
    }
    // The toy has arrived when its state has no clip or the last clip is that state's. If clip 4
    // ended but the state now maps to clip 1, clip 1 is played next.
    if (current < 0 || current == f)
        DisableProcess();
    else
        PlayClip(int(state), 0);
}

// Jumps to the pose at the end of the state's clip. It does not emit enteringState, unlike
// PlayClip.
void MechanicsBase::GotoState(int s) {
    s = Clamp(s);
    state = s;
    const int c = GetClipIndex(s);
    // An empty slot leaves the pose as it is.
    if (player && c >= 0) {
        player->playing = false;
        player->clipPlayed(c);
    }
    DisableProcess();
}

void MechanicsBase::GotoBegin(int s) {
    const int c = GetClipIndex(s);
    // Unlike GotoState, a state outside the range is ignored and not clamped.
    if (s < 0 || s >= int(size))
        return;
    state = s;
    if (!player || c < 0)
        return;
    // With no clip recorded, the state's clip does not count as played, so a later EnableProcess
    // on a stopped player can still play it.
    player->clip = -1;
    player->lastPlayedClip = -1;
    // Dividing by the animation's speed turns a clip position into player time: start 60 at speed
    // 30 is time 2.
    player->updateTimeTo(player->animation->clips[c].start / player->animation->speed);
    player->stamp();
}

void MechanicsBase::SeekPercent(float p) {
    const int c = GetClipIndex(int(state));
    if (!player || c < 0)
        return;
    const Qo::Fp::Animation& a = *player->animation;
    const float start = a.clips[c].start / a.speed;
    const float end = a.clips[c].end / a.speed;
    player->clip = -1;
    player->lastPlayedClip = -1;
    // p is a fraction, not 0..100, and is not limited here. A clip from 60 to 120 at speed 30
    // spans times 2 to 4, so p = 0.25 gives 2.5.
    player->updateTimeTo(start + (end - start) * p);
    player->stamp();
}

// Length at the animation's own speed, without the toy's Speed: 60 to 120 at speed 30 gives 2. An
// empty slot or a missing player gives 0.
float MechanicsBase::ClipTimeByIndex(int s) {
    const int c = GetClipIndex(s);
    if (!player || c < 0)
        return 0.0f;
    const Qo::Fp::Animation& a = *player->animation;
    return a.clips[c].end / a.speed - a.clips[c].start / a.speed;
}

void MechanicsBase::SetSpeed(const float& v) {
    // An equal value sends no signal and leaves the player's rate untouched.
    if (v == Speed)
        return;
    Speed = v;
    EmitValue(SignalSpeedSettedIndex(), v);
    if (player)
        player->rate = v;
}

void MechanicsBase::Reset() {
    state = initialState;
    Speed = OrigSpeed;
    GotoState(initialState);
    ResetProcess();
}

bool MechanicsBase::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!GLTarget::IsPropertySerializable(property))
        return false;
    if (HotseatMode() && skipHotseat)
        return false;
    return true;
}

void MechanicsBase::PreLoad() {
    // Kept before loaded values replace the state, so PostPostLoad can tell whether the state
    // changed.
    if (HotseatMode())
        stateBeforeLoad = int(state);
}

bool MechanicsBase::PostLoad() {
    // Written directly, since SetSpeed would skip a value equal to Speed even if the player's rate
    // differed.
    if (player)
        player->rate = Speed;
    return HotseatMode() && !skipHotseat;
}

void MechanicsBase::PostPostLoad() {
    if (!hotseatRestoreWithAnim) {
        GotoState(int(state));
        return;
    }
    // The toy already stands in the restored state, so no clip is replayed.
    if (int(state) == stateBeforeLoad)
        return;
    // The most negative float makes PlayClip use the toy's own blendTime; 0 plays without a blend.
    PlayClip(int(state), hotseatRestoreWithBlend ? -FLT_MAX : 0.0f);
}

// ---- the registered toys ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(MechanicsBase8)

void MechanicsBase8::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Takes the plain name "MechanicsBase" for the eight-state toy; behaviour is wholly inherited.
    desc.SetupFrom(*MechanicsBase::GetDescStatic(), registered, "MechanicsBase", &MechanicsBase8::Create,
                   false);
    desc.SetMultiSizes(8);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(MechanicsX)

void MechanicsX::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*MechanicsBase::GetDescStatic(), registered, "MechanicsX", &MechanicsX::Create, false);
    desc.SetMultiSizes(2, 4, 8, 16, 32, 64, 128, 150);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(Mechanics)

void Mechanics::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*MechanicsBase::GetDescStatic(), registered, "Mechanics", &Mechanics::Create, false);
    desc.SetMultiSizes(8);
    GLTarget::RegisterTarget(&desc);
}

// ---- GLAnimation --------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLAnimation)

void GLAnimation::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Animation", &GLAnimation::Create, false);
    static GLInt64PVP p_ball_idx(MechanicsBase::unsetState);
    static GLStringPVP p_Animation;
    const int saved = GLConstants::propertyFlagSerializable;
    // Both properties are flagged as saved here, while the toy's properties of the same names are
    // not.
    desc.AddProperty<&GLAnimation::Setball_idx, &GLAnimation::Getball_idx>("ball_idx", &p_ball_idx, saved);
    desc.AddProperty<&GLAnimation::SetAnimation, &GLAnimation::GetAnimation>("Animation", &p_Animation,
                                                                             saved);
    GLTarget::RegisterTarget(&desc);
}

void GLAnimation::AddToLoadRepository() {
    GLTable* table = static_cast<GLTable*>(engine);
    if (!table)
        return;
    const Qo::PureString name(Animation.GetText(), int(Animation.GetLength()));
    // Same rule as for toys: a negative index means a table player, otherwise that ball's.
    player = ball_idx < 0 ? table->AddAnimationPlayer(*this, name)
                          : table->AddAnimationBallPlayer(*this, name, int(ball_idx));
}
