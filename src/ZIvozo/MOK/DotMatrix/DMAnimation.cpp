/*
 * Turns the speed, loop and hold settings of a display movie into the movie object's playback
 * fields and a play time. AddToLoadRepository must run first: it settles the speed, which the
 * later steps multiply or divide by, and asks the device for the movie. PostInitialize then
 * derives the length from the loaded frame count, and ReInit writes the loop fields to the movie
 * before a play. Without a display or device the movie stays null, and the later steps allow for
 * that.
 */
#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"

#include "DotMatrix/dotmatrix_device.h"
#include "DotMatrix/dotmatrix_movie.h"
#include "PhysicsDescriptors/SampleBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrixHost.h"

namespace {

// Marks a loop property the table left out; zero can't serve, since it is a valid frame number.
constexpr long long unset = GLConstants::invalidS64;

// The platforms whose speed a table may set apart.
constexpr int platformAndroid = 5;
constexpr int platformPhone = 6;
constexpr int platformHandheld = 8;

// Keeps the low 32 bits as a signed number: -1 stays -1, while 4294967301 (2^32 + 5) becomes 5.
int Low32(long long v) {
    return int(unsigned(static_cast<unsigned long long>(v) & 0xFFFFFFFFu));
}

// Truncated toward zero; not a number gives 0, a value beyond the 32-bit range its bound.
int Truncate(float v) {
    // Only a NaN differs from itself. It has to go first, as converting it to int is undefined.
    if (!(v == v))
        return 0;
    // As a float this bound rounds up to 2147483648, so the test catches the first value an int
    // can't hold.
    if (v >= 2147483647.0f)
        return 0x7FFFFFFF;
    if (v <= -2147483648.0f)
        return -0x7FFFFFFF - 1;
    return int(v);
}

} // namespace

GL_IMPLEMENT_TARGET(DotmatrixAnimation)

void DotmatrixAnimation::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DotmatrixAnimation", &DotmatrixAnimation::Create,
                   false);
    // The providers are function statics, so the addresses handed to AddProperty stay valid after
    // this returns.
    static GLDotmatrixAnimationPVP fileProvider("");
    desc.AddProperty<&DotmatrixAnimation::Setfilename, &DotmatrixAnimation::Getfilename>("filename",
                                                                                         &fileProvider, 0);
    static GLIntPVP lockedProvider(0);
    desc.AddProperty<&DotmatrixAnimation::SetLockedFrame, &DotmatrixAnimation::GetLockedFrame>(
        "LockedFrame", &lockedProvider, 3);
    static GLFloatPVP moreProvider(0.0f);
    desc.AddProperty<&DotmatrixAnimation::Setmore_length, &DotmatrixAnimation::Getmore_length>(
        "more_length", &moreProvider, 0);
    static GLBoolPVP topProvider(false);
    desc.AddProperty<&DotmatrixAnimation::Settop, &DotmatrixAnimation::Gettop>("top", &topProvider, 0);
    static GLInt64PVP loopStartProvider(unset);
    desc.AddProperty<&DotmatrixAnimation::Setloop_start, &DotmatrixAnimation::Getloop_start>(
        "loop_start", &loopStartProvider, 0);
    static GLInt64PVP loopStopProvider(unset);
    desc.AddProperty<&DotmatrixAnimation::Setloop_stop, &DotmatrixAnimation::Getloop_stop>(
        "loop_stop", &loopStopProvider, 0);
    static GLInt64PVP loopCountProvider(unset);
    desc.AddProperty<&DotmatrixAnimation::Setloop_count, &DotmatrixAnimation::Getloop_count>(
        "loop_count", &loopCountProvider, 0);
    static GLFloatPVP fpsProvider(15.0f);
    desc.AddProperty<&DotmatrixAnimation::Setfps, &DotmatrixAnimation::Getfps>("fps", &fpsProvider, 0);
    // A negative default fails the "> 0" test in AddToLoadRepository, so an absent override leaves
    // fps alone.
    const float unsetFloat = -3.4028235e38f;
    static GLFloatPVP ctrProvider(unsetFloat);
    desc.AddProperty<&DotmatrixAnimation::Setctr_fps, &DotmatrixAnimation::Getctr_fps>("ctr_fps",
                                                                                       &ctrProvider, 0);
    static GLFloatPVP androidProvider(unsetFloat);
    desc.AddProperty<&DotmatrixAnimation::Setandroid_fps, &DotmatrixAnimation::Getandroid_fps>(
        "android_fps", &androidProvider, 0);
    static GLFloatPVP appleProvider(unsetFloat);
    desc.AddProperty<&DotmatrixAnimation::Setapple_fps, &DotmatrixAnimation::Getapple_fps>("apple_fps",
                                                                                           &appleProvider, 0);
    static GLObjectPVPSampleBase soundProvider;
    desc.AddProperty<&DotmatrixAnimation::Setsound, &DotmatrixAnimation::Getsound>("sound", &soundProvider,
                                                                                   0);
    static GLObjectPVPMessageBase subtitleProvider;
    desc.AddProperty<&DotmatrixAnimation::Setsubtitle, &DotmatrixAnimation::Getsubtitle>(
        "subtitle", &subtitleProvider, 0);
    static GLInt64PVP delayProvider(0);
    desc.AddProperty<&DotmatrixAnimation::Setsound_delay_idx, &DotmatrixAnimation::Getsound_delay_idx>(
        "sound_delay_idx", &delayProvider, 0);
    GLTarget::RegisterTarget(&desc);
}

DotmatrixAnimation::~DotmatrixAnimation() {
    channels.destroy();
    m_filename.Clear();
}

bool DotmatrixAnimation::LoopUnset() const {
    return m_loop_start == unset && m_loop_stop == unset && m_loop_count == unset;
}

void DotmatrixAnimation::AddToLoadRepository() {
    // Saved before the override below can replace m_fps, so the table's own speed stays known.
    baseFps = m_fps;
    float platformFps = 0.0f;
    switch (DMHost::GetPlatform(engine)) {
    case platformAndroid:
        platformFps = m_android_fps;
        break;
    case platformPhone:
        platformFps = m_apple_fps;
        break;
    case platformHandheld:
        platformFps = m_ctr_fps;
        break;
    default:
        break;
    }
    if (platformFps > 0.0f)
        m_fps = platformFps;
    dotMatrix = DMHost::GetDotMatrix(engine);
    DotMatrixDevice* device = dotMatrix ? dotMatrix->GetDevice() : nullptr;
    if (device)
        movie = device->createMovie(Qo::ConstString(m_filename.GetText(), m_filename.GetLength()), m_fps);
}

void DotmatrixAnimation::PostInitialize() {
    const int n = movie ? movie->frameCount : 0;
    frameCount = n;
    // In seconds: 30 frames at 15 fps give 2.
    length = float(n) / m_fps;
    if (m_more_length > 0.0f)
        length += m_more_length;
    if (LoopUnset())
        return;
    // A negative count means repeat without end, so a huge fixed length stands in for the play
    // time.
    if (m_loop_count < 0) {
        length = endlessLength;
        return;
    }
    int s = Low32(m_loop_start);
    // A negative start becomes n, which makes the tail after the loop, n - s, zero frames long.
    if (s < 0)
        s = n;
    int e = Low32(m_loop_stop);
    if (e < 0)
        e = n;
    // In double: a table's loop count may be far beyond 32 bits.
    const double repeated = (double(e) - double(s) + 1.0) * double(m_loop_count) + (double(n) - double(s));
    // Both loop ends count, hence the + 1. With 30 frames, loop 10 to 19, count 3 and 15 fps: 10 *
    // 3 + 20 = 50 frames, about 3.33 seconds. This replaces the length above, more_length
    // included.
    length = float(repeated / double(m_fps));
}

void DotmatrixAnimation::ReInit() {
    // Cleared ahead of the movie test, so it happens without a movie too.
    m_LockedFrame = -1;
    if (!movie)
        return;
    const int n = movie->frameCount;
    if (m_more_length != 0.0f) {
        // Holds the last frame by looping on it alone: 2 extra seconds at 15 fps give a count of
        // 30.
        movie->loopCount = Truncate(m_more_length * m_fps);
        movie->loopStart = n - 1;
        movie->loopEnd = n - 1;
    }
    if (LoopUnset())
        return;
    const int s = Low32(m_loop_start);
    int e = Low32(m_loop_stop);
    // With both bounds unset, only a count brings control here; the end is then frame 0.
    if (m_loop_start == unset && m_loop_stop == unset)
        e = 0;
    movie->loopCount = Low32(m_loop_count);
    // These overwrite the hold set above, so an explicit loop wins over more_length. A bound
    // outside the movie falls back to the last frame: with 30 frames, 45 becomes 29.
    movie->loopStart = s >= 0 && s < n ? s : n - 1;
    movie->loopEnd = e >= 0 && e < n ? e : n - 1;
}

// Keeps each channel in the list once, which lets RemoveDMI stop at its first match.
void DotmatrixAnimation::AddDMI(DMInterfaceBase* channel) {
    for (int i = 0; i < channels.count; ++i) {
        if (channels[i] == channel)
            return;
    }
    channels.add(channel);
}

void DotmatrixAnimation::RemoveDMI(DMInterfaceBase* channel) {
    for (int i = 0; i < channels.count; ++i) {
        if (channels[i] == channel) {
            channels.removeAt(i);
            return;
        }
    }
}
