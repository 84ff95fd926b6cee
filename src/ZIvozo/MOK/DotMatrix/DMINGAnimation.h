#pragma once

// Painters and controls that work on a display animation's movie directly, without a message
// channel's event queue: DMING_Animation starts, stops and paints it through a direct-draw
// channel; DotmatrixAnimationManualController starts it at a frame, rewinds it, reports on
// it and locks it to one frame on the message channel that plays it. All playback state is
// the movie's, so objects naming one animation share it. Without an animation (or before its
// movie exists) every slot does nothing and fires nothing.

#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"
#include "ZIvozo/MOK/DotMatrix/DMING.h"

class DMING_Animation : public GLTarget {
    GL_DECLARE_TARGET(DMING_Animation)
public:
    ~DMING_Animation() override;

    // Keeps the properties for Reset.
    void Initialize() override;
    // The properties as at Initialize; the movie is left alone.
    void Reset() override;

    void OnsetX(const long long& x) { DMING::SetDecimal(m_x, x); }
    void OnsetY(const long long& y) { DMING::SetDecimal(m_y, y); }
    // From the first frame, with the animation's timing put back on the movie.
    void Onplay(const long long&);
    void Onstop(const long long&);
    // Draws the frame shown now at (x, y); never advances or stops the movie.
    void Onrender(DMING* const& channel);

    void Setanim(DotmatrixAnimation* const& v) { m_anim = v; }
    DotmatrixAnimation* const* Getanim() const { return &m_anim; }
    void Setx(const GLStr& v) { m_x.Set(v); }
    const GLStr& Getx() const { return m_x; }
    void Sety(const GLStr& v) { m_y.Set(v); }
    const GLStr& Gety() const { return m_y; }

private:
    DotmatrixAnimation* m_anim = nullptr;
    GLStr m_x;
    GLStr m_y;
    PlatformLib::RCOReference<DataBuffer> initialState;
};

class DotmatrixAnimationManualController : public GLTarget {
    GL_DECLARE_TARGET(DotmatrixAnimationManualController)
public:
    GL_SIGNAL_INDEX(rolls)
    GL_SIGNAL_INDEX(numFrames)
    GL_SIGNAL_INDEX(curFrameIdx)

    void Initialize() override {}

    // Registered for logic files that connect it; starting is "playAt" 0.
    void Onplay(const long long&) {}
    void Onstop(const long long&);
    void OnisRolls(const long long&);
    void OngetNumFrames(const long long&);
    void OngetCurrFrameIdx(const long long&);
    void OnplayAt(const long long& frame);
    // Rewinds; a playing movie goes on playing from frame 0.
    void OnReset(const long long&);
    void OnlockCurrentFrame(const long long&);
    void OnlockFrame(const long long& frame);
    void OnunLockCurrentFrame(const long long&);

    void Setanim(DotmatrixAnimation* const& v) { m_anim = v; }
    DotmatrixAnimation* const* Getanim() const { return &m_anim; }

private:
    DotMatrixMovie* Movie() const { return m_anim ? m_anim->movie : nullptr; }

    DotmatrixAnimation* m_anim = nullptr;
};
