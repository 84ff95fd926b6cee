#pragma once

// Test-only table-logic classes, named so that no product class shares a name:
//   FixtureScalars      one property per scalar provider (saved and unsaved), void and
//                       valued slots and signals, counters of its lifecycle calls;
//   FixtureDerived      derives from FixtureScalars and adds its own members;
//   FixtureArrays       multi-size (2, 4, 8) with arrays numbered from 0 and from 1;
//   FixtureSpinner      three arrays grouped under an anchor array, and FixtureSpinnerChild
//                       (groups are not inherited);
//   FixtureOrphanGroup  a group whose anchor does not exist;
//   FixtureVersioned    class and property version ranges, a vetoed property;
//   FixtureInterfaced   implements FixtureInterfaceA (not FixtureInterfaceB);
//   FixtureBare         no members at all.
// Create them with X::Create(&engine, X::GetDescStatic(), size, id, initialize).

#include <string>

#include "ZIvozo/Common/Core/GLBase.h"

namespace gltest {

class FixtureInterfaceA : public Interface<FixtureInterfaceA> {
public:
    virtual int Answer() { return 42; }
};
class FixtureInterfaceB : public Interface<FixtureInterfaceB> {};

class FixtureScalars : public GLTarget {
    GL_DECLARE_TARGET(FixtureScalars)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_INDEX(changed)

    void Setflag(const bool& v) { m_flag = v; }
    const bool& Getflag() const { return m_flag; }
    void Setcount(const int& v) { m_count = v; }
    const int& Getcount() const { return m_count; }
    void Settotal(const long long& v) { m_total = v; }
    const long long& Gettotal() const { return m_total; }
    void Setratio(const float& v) { m_ratio = v; }
    const float& Getratio() const { return m_ratio; }
    void Setlabel(const GLUcs2& v) { m_label = v; }
    const GLUcs2& Getlabel() const { return m_label; }
    void Setname(const GLStr& v) { m_name = v; }
    const GLStr& Getname() const { return m_name; }
    void Setnote(const int& v) { m_note = v; }
    const int& Getnote() const { return m_note; }

    void Onreset() { ++resets; }
    void OnsetCount(const long long& v) { m_count = int(v); }

    void PreInitialize() override { ++preInitializeCalls; }
    void InitializeGeometry() override { ++geometryCalls; }
    void DestroyGeometry() override { ++destroyGeometryCalls; }
    void Initialize() override { ++initializeCalls; }
    void PostInitialize() override { ++postInitializeCalls; }

    int resets = 0;
    int preInitializeCalls = 0;
    int geometryCalls = 0;
    int destroyGeometryCalls = 0;
    int initializeCalls = 0;
    int postInitializeCalls = 0;

    // The defaults the class's providers give: flag true, count 7, total 0, ratio 0.5,
    // label "", name "".
    static constexpr int defaultCount = 7;

private:
    bool m_flag = false;
    int m_count = 0;
    long long m_total = 0;
    float m_ratio = 0.0f;
    GLUcs2 m_label;
    GLStr m_name;
    int m_note = 0;
};

class FixtureDerived : public FixtureScalars {
    GL_DECLARE_TARGET(FixtureDerived)
public:
    GL_SIGNAL_INDEX(done)

    void Setextra(const int& v) { m_extra = v; }
    const int& Getextra() const { return m_extra; }
    void Onpoke(const GLVoid&) { ++pokes; }

    int pokes = 0;

private:
    int m_extra = 0;
};

class FixtureArrays : public GLTarget {
    GL_DECLARE_TARGET(FixtureArrays)
public:
    static constexpr int maxElements = 8;
    GL_SIGNAL_ARRAY_INDEX(Out_)

    void SetValue_(int i, const int& v) { m_values[i] = v; }
    const int& GetValue_(int i) const { return m_values[i]; }
    void SetPause(int i, const bool& v) { m_pauses[i] = v; }
    const bool& GetPause(int i) const { return m_pauses[i]; }
    void SlotHandlerSelect_s(int i, const int& v) {
        lastSelected = i;
        lastValue = v;
    }

    int lastSelected = -1;
    int lastValue = 0;

private:
    int m_values[maxElements] = {};
    bool m_pauses[maxElements] = {};
};

class FixtureSpinner : public GLTarget {
    GL_DECLARE_TARGET(FixtureSpinner)
public:
    void SetMass(const float& v) { m_mass = v; }
    const float& GetMass() const { return m_mass; }
    void SetSpringAngle_(int i, const float& v) { m_values[0][i] = v; }
    const float& GetSpringAngle_(int i) const { return m_values[0][i]; }
    void SetSpringStrength_(int i, const float& v) { m_values[1][i] = v; }
    const float& GetSpringStrength_(int i) const { return m_values[1][i]; }
    void SetLimitAngle_(int i, const float& v) { m_values[2][i] = v; }
    const float& GetLimitAngle_(int i) const { return m_values[2][i]; }
    void SetLimitBounce_(int i, const float& v) { m_values[3][i] = v; }
    const float& GetLimitBounce_(int i) const { return m_values[3][i]; }

private:
    float m_mass = 0.0f;
    float m_values[4][2] = {};
};

class FixtureSpinnerChild : public FixtureSpinner {
    GL_DECLARE_TARGET(FixtureSpinnerChild)
public:
    void SetExtra(const float& v) { m_extra = v; }
    const float& GetExtra() const { return m_extra; }

private:
    float m_extra = 0.0f;
};

class FixtureOrphanGroup : public GLTarget {
    GL_DECLARE_TARGET(FixtureOrphanGroup)
public:
    void Seta(const int& v) { m_a = v; }
    const int& Geta() const { return m_a; }
    void Setb(const int& v) { m_b = v; }
    const int& Getb() const { return m_b; }
    void SetMember_(int i, const int& v) { m_members[i] = v; }
    const int& GetMember_(int i) const { return m_members[i]; }

private:
    int m_a = 0;
    int m_b = 0;
    int m_members[2] = {};
};

class FixtureVersioned : public GLTarget {
    GL_DECLARE_TARGET(FixtureVersioned)
public:
    // The class is saved in versions 0x10 to 0x80000010.
    static constexpr unsigned classFrom = 0x10u;
    static constexpr unsigned classTo = 0x80000010u;
    // "late" is saved from 0x80000005 on.
    static constexpr unsigned lateFrom = 0x80000005u;

    void Setplain(const int& v) { m_plain = v; }
    const int& Getplain() const { return m_plain; }
    void Setvetoed(const int& v) { m_vetoed = v; }
    const int& Getvetoed() const { return m_vetoed; }
    void Setunsaved(const int& v) { m_unsaved = v; }
    const int& Getunsaved() const { return m_unsaved; }
    void Setlate(const int& v) { m_late = v; }
    const int& Getlate() const { return m_late; }
    void SetSlot_(int i, const int& v) { m_slots[i] = v; }
    const int& GetSlot_(int i) const { return m_slots[i]; }

    // "vetoed" is kept out although flagged; "unsaved" is let through although not flagged,
    // so that the flag test stands alone.
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    using GLTarget::IsPropertySerializable;

private:
    int m_plain = 0;
    int m_vetoed = 0;
    int m_unsaved = 0;
    int m_late = 0;
    int m_slots[2] = {};
};

class FixtureInterfaced : public GLTarget, public FixtureInterfaceA {
    GL_DECLARE_TARGET(FixtureInterfaced)
public:
    GL_INTERFACE_CAST(FixtureInterfaced, FixtureInterfaceA)
};

class FixtureBare : public GLTarget {
    GL_DECLARE_TARGET(FixtureBare)
public:
    ~FixtureBare() override { ++destroyed; }
    static int destroyed;
};

// The text of a GLStr / GLUcs2 for comparisons.
std::string Text(const GLStr& s);
std::string Utf8(const GLUcs2& s);

} // namespace gltest
