#pragma once

// A case forwards every input at once to the output its stored number selects; choosing the
// output is separate and emits nothing. "case" takes a number below the object's size, the
// numbered void slots "case1" ... "caseM" select output k whatever the size, and the logic
// file or a save may store any number in "Case". A selection that names no signal of the
// object, or an unconnected one, swallows the input.
//
// CaseBase keeps the selection, the hot-seat switch, the "case" slot and the reset and save
// rules. A derived case adds, after CaseBase's descriptor: its name, factory and sizes, an
// "input" slot of its value type that calls RouteInput (RouteVoid for no value), M void
// slots from AddSelectionSlots and then, as its first signals, M outputs "Signal1" ...
// "SignalM" of its value type, so that signal index k - 1 is output k.

#include "ZIvozo/Common/Core/GLEngine.h"

class CaseBase : public GLTarget {
    GL_DECLARE_TARGET(CaseBase)
public:
    // Sizes of cases that declare none of their own are clamped to this.
    static constexpr int maxCaseSize = 32;

    void SetCase(const int& selection) { m_Case = selection; }
    const int* GetCase() const { return &m_Case; }
    void SetSkipHotseat(const bool& skip) { m_SkipHotseat = skip; }
    const bool* GetSkipHotseat() const { return &m_SkipHotseat; }

    // Selects v - 0-based - when it lies below the size; any other number is ignored.
    void Oncase(const long long& v);
    // The numbered selection slots: index is k - 1 for "case" k; the argument is unused.
    void SlotHandlercases(unsigned index, const long long& unused);

    // Fires the selected output with the pointer to the received value itself.
    void RouteInput(const void* value) { GetConnection(unsigned(m_Case))->_Call(this, value); }
    // Fires the selected output as a void signal.
    void RouteVoid();

    // Appends M void slots "case1" ... "caseM" bound to SlotHandlercases.
    static void AddSelectionSlots(GLTargetDesc& desc, int count);

    void Reset() override { m_Case = 0; }
    // Under "HotseatSaveMode" a case with SkipHotseat is neither saved nor loaded.
    using GLTarget::IsPropertySerializable;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;

protected:
    int m_Case = 0;
    bool m_SkipHotseat = false;
};

class CaseVOID : public CaseBase {
    GL_DECLARE_TARGET(CaseVOID)
public:
    static constexpr int outputCount = 16;
    GL_SIGNAL_ARRAY_INDEX(Signal)
    // The argument is ignored.
    void SlotHandlerinput(const long long& unused);
};

class CaseINT : public CaseBase {
    GL_DECLARE_TARGET(CaseINT)
public:
    static constexpr int outputCount = 32;
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const long long& value) { RouteInput(&value); }
};

class CaseFLOAT : public CaseBase {
    GL_DECLARE_TARGET(CaseFLOAT)
public:
    static constexpr int outputCount = 32;
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const float& value) { RouteInput(&value); }
};

class CaseSTRING : public CaseBase {
    GL_DECLARE_TARGET(CaseSTRING)
public:
    static constexpr int outputCount = 32;
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const GLUcs2& value) { RouteInput(&value); }
};
