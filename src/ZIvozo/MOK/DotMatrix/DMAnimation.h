#pragma once

// A full-display movie of the table logic ("DotmatrixAnimation"): its file, speed (with
// per-platform overrides), loop and held last frame, the sound and subtitle that go with
// it, and the display channels that currently hold it. The movie itself is the device's.

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/MOK/DotMatrix/DMMessage.h"

class DMInterfaceBase;
class DotMatrix;
class DotMatrixMovie;
class SampleBase;

class DotmatrixAnimation : public GLTarget {
    GL_DECLARE_TARGET(DotmatrixAnimation)
public:
    static constexpr float endlessLength = 100000000.0f;

    ~DotmatrixAnimation() override;

    // Takes the platform's speed and creates the movie.
    void AddToLoadRepository() override;
    void Initialize() override {}
    // Frame count and play time, once the movie is loaded.
    void PostInitialize() override;
    // Puts the timing on the movie before a play.
    void ReInit();
    void AddDMI(DMInterfaceBase* channel);
    void RemoveDMI(DMInterfaceBase* channel);

    void Setfilename(const GLStr& v) { m_filename.Set(v); }
    const GLStr& Getfilename() const { return m_filename; }
    void SetLockedFrame(const int& v) { m_LockedFrame = v; }
    const int& GetLockedFrame() const { return m_LockedFrame; }
    void Setmore_length(const float& v) { m_more_length = v; }
    const float& Getmore_length() const { return m_more_length; }
    void Settop(const bool& v) { m_top = v; }
    const bool& Gettop() const { return m_top; }
    void Setloop_start(const long long& v) { m_loop_start = v; }
    const long long& Getloop_start() const { return m_loop_start; }
    void Setloop_stop(const long long& v) { m_loop_stop = v; }
    const long long& Getloop_stop() const { return m_loop_stop; }
    void Setloop_count(const long long& v) { m_loop_count = v; }
    const long long& Getloop_count() const { return m_loop_count; }
    void Setfps(const float& v) { m_fps = v; }
    const float& Getfps() const { return m_fps; }
    void Setctr_fps(const float& v) { m_ctr_fps = v; }
    const float& Getctr_fps() const { return m_ctr_fps; }
    void Setandroid_fps(const float& v) { m_android_fps = v; }
    const float& Getandroid_fps() const { return m_android_fps; }
    void Setapple_fps(const float& v) { m_apple_fps = v; }
    const float& Getapple_fps() const { return m_apple_fps; }
    void Setsound(SampleBase* const& v) { m_sound = v; }
    SampleBase* const* Getsound() const { return &m_sound; }
    void Setsubtitle(MessageBase* const& v) { m_subtitle = v; }
    MessageBase* const* Getsubtitle() const { return &m_subtitle; }
    void Setsound_delay_idx(const long long& v) { m_sound_delay_idx = v; }
    const long long& Getsound_delay_idx() const { return m_sound_delay_idx; }

    DotMatrix* dotMatrix = nullptr;
    DotMatrixMovie* movie = nullptr;
    Qo::DynamicArray<DMInterfaceBase*> channels;
    float baseFps = 0.0f;
    int frameCount = 0;
    float length = 0.0f;

private:
    bool LoopUnset() const;

    GLStr m_filename;
    int m_LockedFrame = 0;
    float m_more_length = 0.0f;
    bool m_top = false;
    long long m_loop_start = 0;
    long long m_loop_stop = 0;
    long long m_loop_count = 0;
    float m_fps = 15.0f;
    float m_ctr_fps = 0.0f;
    float m_android_fps = 0.0f;
    float m_apple_fps = 0.0f;
    SampleBase* m_sound = nullptr;
    MessageBase* m_subtitle = nullptr;
    long long m_sound_delay_idx = 0;
};

GL_DECLARE_OBJECT_PVP(DotmatrixAnimation, DotmatrixAnimation)
