#pragma once

// The timers of message instances: a fixed span from a start time, the life of an
// animation's movie, or no end. Timers are made while the table runs, held by counted
// references, and come from their classes' pools.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/MOK/DotMatrix/DMPooled.h"

class DotmatrixAnimation;

class TimerBase : public GLTarget {
    GL_DECLARE_TARGET(TimerBase)
public:
    // The span is over.
    virtual bool After() { return false; }
    // The span is still running.
    virtual bool Before() { return false; }
    // The span's length in seconds.
    virtual float Length() { return 0.0f; }
};

class VideoTimer : public TimerBase, public PlatformLib::PooledObject<VideoTimer> {
    GL_DECLARE_TARGET(VideoTimer)
    GL_POOLED_TARGET_OPERATORS(VideoTimer)
public:
    // Without an animation or its movie the timer is over at once and has no length.
    bool After() override;
    bool Before() override;
    float Length() override;

    void SetAnim(DotmatrixAnimation* const& v) { m_Anim = v; }
    DotmatrixAnimation* const* GetAnim() const { return &m_Anim; }

private:
    DotmatrixAnimation* m_Anim = nullptr;
};

class SimpleTimer : public TimerBase, public PlatformLib::PooledObject<SimpleTimer> {
    GL_DECLARE_TARGET(SimpleTimer)
    GL_POOLED_TARGET_OPERATORS(SimpleTimer)
public:
    bool After() override;
    bool Before() override;
    float Length() override { return m_Length; }

    // Start is written relative to the engine time; the running timer keeps its own.
    void Save(DataBufferIOHandler& io, unsigned version) override;
    // Start becomes absolute again.
    bool PostLoad() override;

    void SetLength(const float& v) { m_Length = v; }
    const float& GetLength() const { return m_Length; }
    void SetStart(const float& v) { m_Start = v; }
    const float& GetStart() const { return m_Start; }

private:
    float m_Length = 0.0f;
    float m_Start = 0.0f;
};

class EndlessTimer : public TimerBase, public PlatformLib::PooledObject<EndlessTimer> {
    GL_DECLARE_TARGET(EndlessTimer)
    GL_POOLED_TARGET_OPERATORS(EndlessTimer)
public:
    static constexpr float endlessLength = 100000000.0f;

    bool After() override { return false; }
    bool Before() override { return true; }
    float Length() override { return endlessLength; }
};

GL_DECLARE_DYN_OBJECT_PVP(TimerBase)
