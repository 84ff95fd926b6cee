#pragma once

// Test-only classes for references and label lists, registered at start-up:
//   HarnessMessage  a run-time object (stands in for messages and timers) held through
//                   GLPtr; counts the live instances and its load calls;
//   HarnessHolder   one property per reference kind: any object, a FixtureScalars (or
//                   derived) object, two run-time messages, and enumerations of several
//                   value types.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "glcore/support/FixtureClasses.h"

namespace gltest {

class HarnessMessage : public GLTarget {
    GL_DECLARE_TARGET(HarnessMessage)
public:
    HarnessMessage() { ++Live(); }
    ~HarnessMessage() override { --Live(); }
    static int& Live();

    void Settext(const GLStr& v) { m_text = v; }
    const GLStr& Gettext() const { return m_text; }
    void Setvalue(const int& v) { m_value = v; }
    const int& Getvalue() const { return m_value; }

    void PreLoad() override { ++preLoads; }
    bool PostLoad() override { return true; }
    void PostPostLoad() override { ++postPostLoads; }

    int preLoads = 0;
    int postPostLoads = 0;

private:
    GLStr m_text;
    int m_value = 0;
};

GL_DECLARE_DYN_OBJECT_PVP(HarnessMessage)

// References to FixtureScalars and the classes derived from it.
class FixtureScalarsPVP : public GLObjectPVP<FixtureScalars*> {
public:
    GLStr GetSignature() override { return GLStr::Ref("FixtureScalars"); }
};

enum HarnessState : int { HarnessState_Idle = 0, HarnessState_Running = 1 };

class HarnessHolder : public GLTarget {
    GL_DECLARE_TARGET(HarnessHolder)
public:
    void Setany(GLTarget* const& v) { m_any = v; }
    GLTarget* const* Getany() const { return &m_any; }
    void Setscalars(FixtureScalars* const& v) { m_scalars = v; }
    FixtureScalars* const* Getscalars() const { return &m_scalars; }
    void SetmsgA(const GLPtr<HarnessMessage>& v) { m_msgA = v; }
    const GLPtr<HarnessMessage>& GetmsgA() const { return m_msgA; }
    void SetmsgB(const GLPtr<HarnessMessage>& v) { m_msgB = v; }
    const GLPtr<HarnessMessage>& GetmsgB() const { return m_msgB; }
    void Setqueue(const int& v) { m_queue = v; }
    const int& Getqueue() const { return m_queue; }
    void Sethpos(const GLStr& v) { m_hpos = v; }
    const GLStr& Gethpos() const { return m_hpos; }
    void Setcolor(const Qo::ColorRgb3f& v) { m_color = v; }
    const Qo::ColorRgb3f& Getcolor() const { return m_color; }
    void Setosb(const long long& v) { m_osb = v; }
    const long long& Getosb() const { return m_osb; }
    void Setformat(const GLUcs2& v) { m_format = v; }
    const GLUcs2& Getformat() const { return m_format; }
    void Setstate(const HarnessState& v) { m_state = v; }
    const HarnessState& Getstate() const { return m_state; }

    static GLObjectPVPGLTarget& AnyProvider();
    static FixtureScalarsPVP& ScalarsProvider();
    static GLDynObjectPVPHarnessMessage& MessageProvider();
    static GLQueueTypePVP& QueueProvider();

private:
    GLTarget* m_any = nullptr;
    FixtureScalars* m_scalars = nullptr;
    GLPtr<HarnessMessage> m_msgA;
    GLPtr<HarnessMessage> m_msgB;
    int m_queue = 0;
    GLStr m_hpos;
    Qo::ColorRgb3f m_color = {0, 0, 0};
    long long m_osb = 0;
    GLUcs2 m_format;
    HarnessState m_state = HarnessState_Idle;
};

} // namespace gltest
