#pragma once

// Drives a toy's animation by hand instead of by states: free play, stop, one state's clip,
// a seek inside the current state's clip, speed, and jumps to a clip's beginning or end.
// Its requests act only while its game mode runs; it fires no signals and does not listen
// for the end of clips.

#include "ZIvozo/MOK/Mechanics.h"

class ManualAnimationController : public GLResourceInterface {
    GL_DECLARE_TARGET(ManualAnimationController)
public:
    // ---- GLTarget ----------------------------------------------------------------------------
    void Initialize() override;
    using GLTarget::IsPropertySerializable;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;
    void Process(float) override {}

    // ---- resource interface ------------------------------------------------------------------
    void Pause(bool) override;
    void Continue() override;

    // Owner and toy are set; otherwise the controller is inert.
    bool IsWorking() const { return m_Working; }

    // ---- slots -------------------------------------------------------------------------------
    void Onplay();
    void Onstop();
    void OnplayClip(const long long& s);
    void Onseek(const float& x);
    void OnsetSpeed(const float& v);
    void OngotoState(const long long& s);
    void OngotoBegin(const long long& s);
    void Onrewind(const long long& s) { Rewind(s, 0.0f); }
    void Onrewind_withBlend(const long long& s);

    // ---- accessors -----------------------------------------------------------------------------
    void SetResource(MechanicsBaseBase* const& v) { Resource = v; }
    MechanicsBaseBase* const* GetResource() const { return &Resource; }
    void SetSavedState(const long long& v) { SavedState = v; }
    const long long& GetSavedState() const { return SavedState; }
    void SetPos(const float& v) { Pos = v; }
    const float& GetPos() const { return Pos; }
    void Setspeed(const float& v) { speed = v; }
    const float& Getspeed() const { return speed; }
    void SetblendTime(const float& v) { blendTime = v; }
    const float& GetblendTime() const { return blendTime; }

    // ---- fields, in this order -----------------------------------------------------------------
    MechanicsBaseBase* Resource = nullptr;
    long long SavedState = 0;
    // A fraction 0..1 of the current state's clip; negative: no seek position.
    float Pos = -1.0f;
    float speed = 1.0f;
    // Kept for the logic file; nothing here reads it.
    float blendTime = 0.0f;
    float initialSpeed = 1.0f;

private:
    MechanicsBase* Toy() const;
    // The toy when the controller works and its owner runs, else null.
    MechanicsBase* Gated();
    void Rewind(long long s, float blend);

    bool m_Working = false;
};
