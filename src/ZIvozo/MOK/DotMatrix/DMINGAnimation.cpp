/*
 * Turns logic slots into direct calls on the movie behind a DotmatrixAnimation. DMING_Animation is
 * painted from a DMING channel's "render" signal, which hands it the channel; it turns its
 * position texts into numbers and lets DrawAnimXY pick the frame.
 * DotmatrixAnimationManualController draws nothing: it steers the movie, sets the animation's
 * locked frame and answers queries by emitting a signal from within the asking slot. Both start
 * playback through Restart, so the animation's settings are put back before the movie runs.
 */
#include "ZIvozo/MOK/DotMatrix/DMINGAnimation.h"

#include <cstring>

#include "DotMatrix/dotmatrix_movie.h"

namespace {

// Frame numbers arrive as 64-bit logic values; only the low 32 bits count, so 4294967298 becomes
// 2.
int Low32(long long v) {
    return int(unsigned(static_cast<unsigned long long>(v) & 0xFFFFFFFFu));
}

// The animation's timing back on its movie (and its lock gone), then played from `frame`.
void Restart(DotmatrixAnimation* animation, int frame) {
    // Dereferences the animation and its movie unchecked, so callers test both first. playForward
    // comes last because the rewind before it would otherwise undo the chosen start frame.
    animation->ReInit();
    animation->movie->reset();
    animation->movie->playForward(frame);
}

} // namespace

// ---- DMING_Animation -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(DMING_Animation)

void DMING_Animation::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DMING_Animation", &DMING_Animation::Create,
                   false);
    static GLObjectPVPDotmatrixAnimation animProvider;
    desc.AddProperty<&DMING_Animation::Setanim, &DMING_Animation::Getanim>("anim", &animProvider, 3);
    // Positions are kept as texts. "setX" and "setY" below write to the same fields as these
    // properties, so a Reset also discards positions set from the logic.
    static GLStringPVP xProvider("0");
    desc.AddProperty<&DMING_Animation::Setx, &DMING_Animation::Getx>("x", &xProvider, 3);
    static GLStringPVP yProvider("0");
    desc.AddProperty<&DMING_Animation::Sety, &DMING_Animation::Gety>("y", &yProvider, 3);
    desc.AddSlot<&DMING_Animation::OnsetX>("setX");
    desc.AddSlot<&DMING_Animation::OnsetY>("setY");
    desc.AddSlot("play", "void", GLSetter::Make<&DMING_Animation::Onplay>());
    desc.AddSlot("stop", "void", GLSetter::Make<&DMING_Animation::Onstop>());
    desc.AddSlot<&DMING_Animation::Onrender>("render");
    GLTarget::RegisterTarget(&desc);
}

DMING_Animation::~DMING_Animation() {
    m_x.Clear();
    m_y.Clear();
}

// The snapshot covers the position texts and the animation reference, not the movie's progress. It
// has to be taken before Reset can restore anything.
void DMING_Animation::Initialize() {
    unsigned char bytes[1024];
    DMINGSnapshot::Take(*this, bytes, int(sizeof(bytes)), initialState);
}

// The result can be ignored: without a snapshot the object stays as it is, and no step follows the
// load.
void DMING_Animation::Reset() {
    DMINGSnapshot::Restore(*this, initialState);
}

void DMING_Animation::Onplay(const long long&) {
    if (m_anim && m_anim->movie)
        Restart(m_anim, 0);
}

void DMING_Animation::Onstop(const long long&) {
    if (m_anim && m_anim->movie)
        m_anim->movie->stop();
}

// The texts are converted anew at each paint, so a "setX" of 12 shows from the next "render" on.
// Layout letters count as 0 here. Whether the movie still plays is not passed on.
void DMING_Animation::Onrender(DMING* const& channel) {
    if (channel && m_anim)
        channel->DrawAnimXY(m_anim, DMING::PositionNumber(m_x), DMING::PositionNumber(m_y));
}

// ---- DotmatrixAnimationManualController ----------------------------------------------------

GL_IMPLEMENT_TARGET(DotmatrixAnimationManualController)

void DotmatrixAnimationManualController::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    using C = DotmatrixAnimationManualController;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DotmatrixAnimationManualController", &C::Create,
                   false);
    static GLObjectPVPDotmatrixAnimation animProvider;
    desc.AddProperty<&C::Setanim, &C::Getanim>("anim", &animProvider, 3);
    desc.AddSlot("play", "void", GLSetter::Make<&C::Onplay>());
    desc.AddSlot("stop", "void", GLSetter::Make<&C::Onstop>());
    desc.AddSlot("isRolls", "void", GLSetter::Make<&C::OnisRolls>());
    desc.AddSlot("getNumFrames", "void", GLSetter::Make<&C::OngetNumFrames>());
    desc.AddSlot("getCurrFrameIdx", "void", GLSetter::Make<&C::OngetCurrFrameIdx>());
    desc.AddSlot<&C::OnplayAt>("playAt");
    desc.AddSlot("Reset", "void", GLSetter::Make<&C::OnReset>());
    desc.AddSlot("lockCurrentFrame_onCurrentDMI", "void", GLSetter::Make<&C::OnlockCurrentFrame>());
    desc.AddSlot<&C::OnlockFrame>("lockFrame_onCurrentDMI");
    desc.AddSlot("unLockCurrentFrame_onCurrentDMI", "void", GLSetter::Make<&C::OnunLockCurrentFrame>());
    // EmitSignal gets only the address of a value, so the locals in the query slots must keep the
    // types named here: bool for "rolls", 64-bit integers for the other two.
    desc.AddSignal("rolls", "bool", SignalrollsIndex());
    desc.AddSignal("numFrames", "Qo::s64", SignalnumFramesIndex());
    desc.AddSignal("curFrameIdx", "Qo::s64", SignalcurFrameIdxIndex());
    GLTarget::RegisterTarget(&desc);
}

void DotmatrixAnimationManualController::Onstop(const long long&) {
    if (DotMatrixMovie* movie = Movie())
        movie->stop();
}

void DotmatrixAnimationManualController::OnisRolls(const long long&) {
    if (DotMatrixMovie* movie = Movie()) {
        const bool playing = movie->playing;
        EmitSignal(SignalrollsIndex(), &playing);
    }
}

void DotmatrixAnimationManualController::OngetNumFrames(const long long&) {
    if (DotMatrixMovie* movie = Movie()) {
        // Widened into a local first, because the signal is declared with a 64-bit value.
        const long long frames = movie->frameCount;
        EmitSignal(SignalnumFramesIndex(), &frames);
    }
}

void DotmatrixAnimationManualController::OngetCurrFrameIdx(const long long&) {
    if (DotMatrixMovie* movie = Movie()) {
        // The same frame choice DrawAnimXY paints by, so a negative answer means that it would
        // draw no image.
        const long long frame = movie->frameToShow();
        EmitSignal(SignalcurFrameIdxIndex(), &frame);
    }
}

// Unlike "play", which is registered but does nothing on this class, this slot really starts the
// movie.
void DotmatrixAnimationManualController::OnplayAt(const long long& frame) {
    if (Movie())
        Restart(m_anim, Low32(frame));
}

// The same first two steps as Restart but without playForward, so a stopped movie is not started
// by it.
void DotmatrixAnimationManualController::OnReset(const long long&) {
    if (DotMatrixMovie* movie = Movie()) {
        m_anim->ReInit();
        movie->reset();
    }
}

// Reads the frame at the moment of the call and locks to that number, so later progress of the
// movie does not move the lock.
void DotmatrixAnimationManualController::OnlockCurrentFrame(const long long&) {
    if (DotMatrixMovie* movie = Movie())
        m_anim->SetLockedFrame(movie->frameToShow());
}

// The number is not checked against the frame count. A value of -1 has the same effect as
// unlocking.
void DotmatrixAnimationManualController::OnlockFrame(const long long& frame) {
    if (Movie())
        m_anim->SetLockedFrame(Low32(frame));
}

// -1 stands for no lock; the movie is neither rewound nor started here.
void DotmatrixAnimationManualController::OnunLockCurrentFrame(const long long&) {
    if (Movie())
        m_anim->SetLockedFrame(-1);
}
