/*
 * Holds a toy's state number, its clip names and the animation player together, with the flags
 * that steer motion and restoring. Properties come in through the accessors, which mostly just
 * store; Initialize then derives the lookup tables from the clip names, and the motion calls read
 * those tables and not the names. The processEnabled flag ties the bases together: it marks a toy
 * on its way to a state and tells the player whether the toy wants to hear about clip ends.
 */
#pragma once

// Toys: playfield mechanisms that move between numbered states by playing the clips of one
// table animation, and the plain named animation other objects drive.

#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLProcessable.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/Logic/StateHolder.h"
#include "ZIvozo/MOK/GLTable.h"

class AnimationPlayer;

// Adds nothing to StateHolder but a type of its own, through which other objects refer to a toy;
// they check the registered type before casting down to MechanicsBase.
class MechanicsBaseBase : public StateHolder {
    GL_DECLARE_TARGET(MechanicsBaseBase)
};

class MechanicsBase : public MechanicsBaseBase,
                      public AnimFinishedNotificationTarget,
                      public GLProcessable<8>,
                      public GLResource {
    GL_DECLARE_TARGET(MechanicsBase)
public:
    // Also the fixed length of the clips array, so each toy carries this many name slots whatever
    // its size.
    static constexpr int maxStates = 150;
    // The lowest 64-bit value, written as a subtraction because its magnitude does not fit a long
    // long literal.
    static constexpr long long unsetState = -0x7FFFFFFFFFFFFFFFLL - 1;

    GL_SIGNAL_INDEX(enteringState)
    GL_SIGNAL_INDEX(AnimFinished)
    GL_SIGNAL_INDEX(SpeedSetted)
    GL_SIGNAL_INDEX(debug_unhandled)

    GL_INTERFACE_CAST(MechanicsBase, GLResource)

    // ---- GLTarget ----------------------------------------------------------------------------
    void AddToLoadRepository() override;
    void Initialize() override;
    // Puts the toy into its starting pose, which needs the lookups built by Initialize. An unset
    // state has low 32 bits of 0, so it becomes state 0.
    void PostInitialize() override { GotoState(GetState()); }
    void PreLoad() override;
    bool PostLoad() override;
    void PostPostLoad() override;
    using GLTarget::IsPropertySerializable;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;
    void AutoDump() override { GLResource::AutoDump(); }

    // ---- state -------------------------------------------------------------------------------
    int GetState() override { return int(state); }
    float GetStateF() override { return float(int(state)); }
    GLEngine* GetEngine() override { return engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    GLTarget* GetGLTarget() override { return this; }
    GLTarget* GetProcessableTarget() override { return this; }
    // True when the state changed and its clip is not the player's current one.
    virtual bool EnterState(int s);
    void EnableProcess() override;
    void DisableProcess() override;
    // Nothing to do per frame: the toy advances when AnimFinished is called.
    void Process(float) override {}
    bool NeedAnimNotification() override { return processEnabled; }
    void AnimFinished(bool notify) override;
    virtual int GetStateNum() { return size; }

    // A blend of 0 plays without blending; a negative one uses blendTime.
    void PlayClip(int s, float blend);
    void GotoState(int s);
    void GotoBegin(int s);
    void SeekPercent(float p);
    // True from EnableProcess until the toy rests or is placed by GotoState; with totalManual, a
    // finished clip does not clear it.
    bool Changeing() const { return processEnabled; }
    float ClipTimeByIndex(int s);
    // Serves as property setter and runtime call alike, so a changed value also sends SpeedSetted
    // and sets the player's rate.
    void SetSpeed(const float& v);
    AnimationPlayer* GetPlayer() const { return player; }
    // The clip index of a state's slot, -1 for an empty slot or a state outside 0..N-1.
    int GetClipIndex(int s) const { return s >= 0 && s < clipLookup.count ? clipLookup[s] : -1; }
    // The player's current clip: the one that last ended or that GotoState jumped to.
    int CurrentClip() const;
    bool PlayerPlaying() const;

    // ---- slots -------------------------------------------------------------------------------
    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }

    // ---- accessors -----------------------------------------------------------------------------
    void SetoriginalProcessEnabled(const bool& v) { originalProcessEnabled = v; }
    const bool& GetoriginalProcessEnabled() const { return originalProcessEnabled; }
    void SetprocessEnabled(const bool& v) { processEnabled = v; }
    const bool& GetprocessEnabled() const { return processEnabled; }
    void SetOrigSpeed(const float& v) { OrigSpeed = v; }
    const float& GetOrigSpeed() const { return OrigSpeed; }
    const float& GetSpeed() const { return Speed; }
    void Setball_idx(const long long& v) { ball_idx = v; }
    const long long& Getball_idx() const { return ball_idx; }
    void SetAnimation(const GLStr& v) { Animation = v; }
    const GLStr& GetAnimation() const { return Animation; }
    void SetGeometry(const GLStr& v) { Geometry = v; }
    const GLStr& GetGeometry() const { return Geometry; }
    // Stores the number only; the pose follows in PostInitialize or PostPostLoad.
    void Setstate(const long long& v) { state = v; }
    const long long& Getstate() const { return state; }
    void SetblendTime(const float& v) { blendTime = v; }
    const float& GetblendTime() const { return blendTime; }
    void SettotalManual(const bool& v) { totalManual = v; }
    const bool& GettotalManual() const { return totalManual; }
    void SetskipHotseat(const bool& v) { skipHotseat = v; }
    const bool& GetskipHotseat() const { return skipHotseat; }
    void SethotseatRestoreWithAnim(const bool& v) { hotseatRestoreWithAnim = v; }
    const bool& GethotseatRestoreWithAnim() const { return hotseatRestoreWithAnim; }
    void SethotseatRestoreWithBlend(const bool& v) { hotseatRestoreWithBlend = v; }
    const bool& GethotseatRestoreWithBlend() const { return hotseatRestoreWithBlend; }
    // Has an effect only before Initialize, which turns the names into clipLookup.
    void Setclip(int index, const GLStr& v) { clips[index] = v; }
    const GLStr* Getclip(int index) const { return &clips[index]; }

    // ---- fields, in this order -----------------------------------------------------------------
    bool originalProcessEnabled = false;
    bool processEnabled = false;
    // Overwritten with Speed by Initialize; Reset copies it back.
    float OrigSpeed = 1.0f;
    float Speed = 1.0f;
    long long ball_idx = unsetState;
    GLStr Animation;
    GLStr Geometry;
    // The state aimed at, which can be ahead of the visible pose while an earlier clip still runs.
    long long state = unsetState;
    float blendTime = 0.0f;
    // Set: the end of a clip is only signalled, with no automatic next clip.
    bool totalManual = false;
    // Keeps the toy's properties out of hotseat saves.
    bool skipHotseat = false;
    bool hotseatRestoreWithAnim = false;
    // Read only when hotseatRestoreWithAnim is set; otherwise the toy jumps to its restored state.
    bool hotseatRestoreWithBlend = false;
    GLStr clips[maxStates];
    // By animation clip index: the state whose slot names it, -1 for none.
    Qo::DynamicArray<int> reverseLookup;
    // By state: the animation clip index of its slot, -1 for an empty slot.
    Qo::DynamicArray<int> clipLookup;
    // Fetched by AddToLoadRepository and may be null; motion calls then change the state alone.
    AnimationPlayer* player = nullptr;
    int initialState = 0;
    // Written by PreLoad in hotseat mode only.
    int stateBeforeLoad = 0;

private:
    int Clamp(int s) const;
    bool HotseatMode();
    GLTable* Table();
};

// The toy registered as "MechanicsBase", with eight states.
class MechanicsBase8 : public MechanicsBase {
    GL_DECLARE_TARGET(MechanicsBase8)
};

class MechanicsX : public MechanicsBase {
    GL_DECLARE_TARGET(MechanicsX)
};

class Mechanics : public MechanicsBase {
    GL_DECLARE_TARGET(Mechanics)
};

// An animation without states: it only obtains a player, for the table or for one ball, and leaves
// driving it to others.
class GLAnimation : public GLTarget {
    GL_DECLARE_TARGET(GLAnimation)
public:
    void AddToLoadRepository() override;
    void Setball_idx(const long long& v) { ball_idx = v; }
    const long long& Getball_idx() const { return ball_idx; }
    void SetAnimation(const GLStr& v) { Animation = v; }
    const GLStr& GetAnimation() const { return Animation; }

    long long ball_idx = MechanicsBase::unsetState;
    GLStr Animation;
    // Null until AddToLoadRepository has run with an engine set.
    AnimationPlayer* player = nullptr;
};

// References to a toy ("MechanicsBaseBase" or derived).
GL_DECLARE_OBJECT_PVP(MechanicsBase, MechanicsBaseBase)

// The mechanics unit's classes in registration order.
const GLTypeRegistrar* GLMechanicsRegistrars(int& count);
