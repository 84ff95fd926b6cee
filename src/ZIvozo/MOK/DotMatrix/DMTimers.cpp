/*
 * Gives message instances one way to ask whether their time is over, still running, and how long
 * it is. The fixed timer compares the engine clock with its start and length, the movie timer
 * follows the playing flag of its animation's movie, and the endless one always runs. The base
 * class answers false to both questions, so a derived timer has to override them.
 */
#include "ZIvozo/MOK/DotMatrix/DMTimers.h"

#include "DotMatrix/dotmatrix_movie.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"

GL_IMPLEMENT_TARGET(TimerBase)

void TimerBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "TimerBase", &TimerBase::Create, false);
    GLTarget::RegisterTarget(&desc);
}

// ---- VideoTimer ---------------------------------------------------------------------------

GL_IMPLEMENT_POOLED_TARGET(VideoTimer)

void VideoTimer::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*TimerBase::GetDescStatic(), registered, "VideoTimer", &VideoTimer::Create, false);
    static GLObjectPVPDotmatrixAnimation animProvider;
    desc.AddProperty<&VideoTimer::SetAnim, &VideoTimer::GetAnim>("Anim", &animProvider, 2);
    GLTarget::RegisterTarget(&desc);
}

bool VideoTimer::After() {
    // The movie is looked up on each call, so the answer changes as soon as the animation gains,
    // loses or stops it.
    const DotMatrixMovie* movie = m_Anim ? m_Anim->movie : nullptr;
    return !movie || !movie->playing;
}

bool VideoTimer::Before() {
    const DotMatrixMovie* movie = m_Anim ? m_Anim->movie : nullptr;
    return movie && movie->playing;
}

float VideoTimer::Length() {
    return m_Anim && m_Anim->movie ? m_Anim->length : 0.0f;
}

// ---- SimpleTimer --------------------------------------------------------------------------

GL_IMPLEMENT_POOLED_TARGET(SimpleTimer)

void SimpleTimer::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*TimerBase::GetDescStatic(), registered, "SimpleTimer", &SimpleTimer::Create, false);
    static GLFloatPVP lengthProvider(0.0f);
    desc.AddProperty<&SimpleTimer::SetLength, &SimpleTimer::GetLength>("Length", &lengthProvider, 2);
    static GLFloatPVP startProvider(0.0f);
    desc.AddProperty<&SimpleTimer::SetStart, &SimpleTimer::GetStart>("Start", &startProvider, 2);
    GLTarget::RegisterTarget(&desc);
}

bool SimpleTimer::After() {
    // The exact end still counts as running: with start 10 and length 2.5, After is false at 12.5
    // and true just past it.
    return engine->GetTime() > m_Start + m_Length;
}

bool SimpleTimer::Before() {
    return engine->GetTime() <= m_Start + m_Length;
}

void SimpleTimer::Save(DataBufferIOHandler& io, unsigned version) {
    const float start = m_Start;
    // The start is swapped for its distance from now while the base class writes it, then
    // restored. A start of 100 saved at 103 is written as -3.
    m_Start = start - engine->GetTime();
    GLTarget::Save(io, version);
    m_Start = start;
}

bool SimpleTimer::PostLoad() {
    // Must run once per load: a stored -3 loaded at time 20 becomes 17, so the three seconds
    // already spent still count.
    m_Start += engine->GetTime();
    return false;
}

// ---- EndlessTimer -------------------------------------------------------------------------

GL_IMPLEMENT_POOLED_TARGET(EndlessTimer)

void EndlessTimer::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*TimerBase::GetDescStatic(), registered, "EndlessTimer", &EndlessTimer::Create, false);
    GLTarget::RegisterTarget(&desc);
}
