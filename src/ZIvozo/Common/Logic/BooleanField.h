#pragma once

// Rows of on/off flags. BooleanField keeps up to 20 bits in one 32-bit word and reports
// every change of a bit through the bit's own signals ("turnOnK"/"turnOffK", "changedK")
// and through shared signals carrying the bit's index, and reports when all bits are on or
// off. BooleanFieldBase is the read interface other objects use without knowing the
// field's class; BooleanFieldPassiveInterface answers queries for single bits through
// numbered signals of its own, so a field's own signals stay wired to their consumers.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"

class BooleanFieldBase : public GLTarget {
    GL_DECLARE_TARGET(BooleanFieldBase)
public:
    // The number of bits; 0 for a bare base.
    virtual int GetLength() { return 0; }
    virtual bool GetAt(unsigned int) { return false; }
};

// References to a field ("BooleanFieldBase" or a class derived from it).
GL_DECLARE_OBJECT_PVP(BooleanFieldBase, BooleanFieldBase)

class BooleanField : public BooleanFieldBase {
    GL_DECLARE_TARGET(BooleanField)
public:
    // The numbered slots and signals registered per group; the largest size.
    static constexpr int bitCount = 20;

    GL_SIGNAL_ARRAY_INDEX(turnOn)
    GL_SIGNAL_ARRAY_INDEX(turnOff)
    GL_SIGNAL_ARRAY_INDEX(changed)
    GL_SIGNAL_ARRAY_INDEX(value)
    GL_SIGNAL_INDEX(turnOn)
    GL_SIGNAL_INDEX(turnOff)
    GL_SIGNAL_INDEX(allTurnedOn)
    GL_SIGNAL_INDEX(allTurnedOff)
    GL_SIGNAL_INDEX(intValue)

    // Properties: storing fires nothing.
    void SetField(const int& field) { Field = field; }
    const int& GetField() const { return Field; }
    void SetskipHotseat(const bool& skip) { skipHotseat = skip; }
    const bool& GetskipHotseat() const { return skipHotseat; }

    int GetLength() override { return int(size); }
    // The index is taken modulo 32.
    bool GetAt(unsigned int index) override { return ((unsigned(Field) >> (index & 31u)) & 1u) != 0; }

    // The one operation that changes a bit: nothing when the bit already holds `on`;
    // otherwise the bit changes, then its signals fire, then (with check) the all-test.
    void Set(int index, bool on, bool check);
    // "allTurnedOn" when the set bits among all 32 number the length, then "allTurnedOff"
    // when none is set.
    void FullCheck();

    // Per-bit slots: k is the element number (bit k); bits at or above the length are
    // left alone.
    void SlotHandlersetOns(unsigned int k, const long long& unused);
    void SlotHandlersetOffs(unsigned int k, const long long& unused);
    void SlotHandlergets(unsigned int k, const long long& unused);
    void SlotHandlersetAllOn(const long long& unused);
    void SlotHandlersetAllOff(const long long& unused);
    void OnsetAll(const bool& on);
    void SlotHandlershiftUp(const long long& unused);
    void SlotHandlershiftDown(const long long& unused);
    // Rotations by one place within the length, towards the higher or the lower bits.
    void OnshiftUp();
    void OnshiftDown();
    void OnsetOn(const long long& index);
    void OnsetOff(const long long& index);
    void Oninvert(const long long& index);
    void Onget(const long long& index);
    void SlotHandlergetIntValue(const long long& unused);
    // The low bits of the value overwrite the field's bits; the all-test always runs.
    void OnsetIntValue(const long long& value);

    // Under "HotseatSaveMode" a field with skipHotseat is neither saved nor loaded.
    using GLTarget::IsPropertySerializable;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    // Every bit off, without signals.
    void Reset() override { Field = 0; }

private:
    bool Bit(int index) const { return ((unsigned(Field) >> unsigned(index)) & 1u) != 0; }
    bool InRange(long long index) const { return index >= 0 && index < (long long)size; }

    int Field = 0;
    bool skipHotseat = false;
};

class BooleanFieldPassiveInterface : public GLTarget {
    GL_DECLARE_TARGET(BooleanFieldPassiveInterface)
public:
    // Value signals registered; bits above them have nothing to answer with.
    static constexpr int valueCount = 18;

    GL_SIGNAL_ARRAY_INDEX(value)

    void Setfield(BooleanFieldBase* const& f) { field = f; }
    // The property's storage, as the descriptor reaches it.
    BooleanFieldBase* const* Getfield() const { return &field; }

    // Fires "value" number v with the field's bit v, when the field has that bit and a
    // signal for it; otherwise (no field included) nothing.
    void Onget(const long long& v);

    void Initialize() override {}

private:
    BooleanFieldBase* field = nullptr;
};
