#pragma once

// A named sound of the table logic: it registers its file with the sound manager while the
// table loads and plays it on request. The physics descriptors copy its sound handle; the
// table's sound objects (effects, callouts, groups) derive from it and decide when a play is
// accepted.

#include "Sound/SfxManager.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"

#include <cstdint>

namespace Qo::Fp {
class Space;
}

class SampleBase : public GLTarget {
    GL_DECLARE_TARGET(SampleBase)
public:
    GL_SIGNAL_INDEX(playCheckResult)

    // LastPlayed after a reset: the first play is always accepted.
    static constexpr float resetLastPlayed = -1000000000.0f;
    static constexpr int maxSampleNameLength = 255;

    ~SampleBase() override { m_sample.Clear(); }

    void AddToLoadRepository() override;
    void Reset() override;
    // LastPlayed is saved relative to the engine clock and made absolute again on load.
    void PreSave() override;
    void PostSave() override;
    bool PostLoad() override;

    virtual bool CheckPlayability() { return true; }
    virtual SfxInstance Play() { return SfxInstance(); }
    virtual SfxInstance PositionedPlay(Qo::Fp::Space* space) {
        (void)space;
        return SfxInstance();
    }
    virtual bool IsPhysicalSound() { return false; }

    void OnplayCheck();
    void Onplay();

    void SetLastPlayed(const float& v) { m_LastPlayed = v; }
    const float& GetLastPlayed() const { return m_LastPlayed; }
    void SetskipTest(const bool& v) { m_skipTest = v; }
    const bool& GetskipTest() const { return m_skipTest; }
    void Setsample(const GLStr& v) { m_sample.Set(v); }
    const GLStr& Getsample() const { return m_sample; }
    void Setvol(const float& v) { m_vol = v; }
    const float& Getvol() const { return m_vol; }

    // The handle the sound manager gave the sound; -1 while it has none.
    int32_t GetSfx() const { return m_Sfx; }
    void SetSfx(int32_t sfx) { m_Sfx = sfx; }

    // A name from a logic file may become part of a path only when it has no "|", no "..",
    // no leading "/", no control character and at most 255 bytes.
    static bool IsSafeSampleName(const Qo::PureString& name);

protected:
    float Now() const;

private:
    float m_LastPlayed = 0;
    bool m_skipTest = false;
    GLStr m_sample;
    float m_vol = 1.0f;
    int32_t m_Sfx = -1;
    // The absolute LastPlayed across a save.
    float m_SavedLastPlayed = 0;
};

GL_DECLARE_OBJECT_PVP(SampleBase, SampleBase)
