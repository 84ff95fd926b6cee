#pragma once

// A named sound of the table logic, in the form the physics descriptors need: its four
// properties and the sound handle it was registered under. Playing comes with the sounds.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"

#include <cstdint>

class SampleBase : public GLTarget {
    GL_DECLARE_TARGET(SampleBase)
public:
    ~SampleBase() override { m_sample.Clear(); }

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

private:
    float m_LastPlayed = 0;
    bool m_skipTest = false;
    GLStr m_sample;
    float m_vol = 1.0f;
    int32_t m_Sfx = -1;
};

GL_DECLARE_OBJECT_PVP(SampleBase, SampleBase)
