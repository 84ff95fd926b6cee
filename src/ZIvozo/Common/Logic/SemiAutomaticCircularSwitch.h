#pragma once

// Moves a number over the selectable bits of a boolean field (the bits whose state equals
// selectableValue): one step per slot, to the next or previous selectable bit with
// wrap-around, or to a random one. The selectable bits are read afresh from the field at
// every step, and the position lives in the number alone, so the switch follows the field
// and the number's own reset and save. One selectable bit fires "cantStep" before the
// move; none fires "allCasesClosed" and leaves the number alone. Without a field or a
// number every slot does nothing.

#include "Qo/Array.h"
#include "ZIvozo/Common/Logic/BooleanField.h"
#include "ZIvozo/Common/Logic/VariableInterface.h"

class SemiAutomaticCircularSwitchControllOverABooleanField : public GLTarget {
    GL_DECLARE_TARGET(SemiAutomaticCircularSwitchControllOverABooleanField)
public:
    GL_SIGNAL_INDEX(cantStep)
    GL_SIGNAL_INDEX(allCasesClosed)
    GL_SIGNAL_INDEX(pointerValue)

    // Properties: plain member access; the getters answer the storage.
    void Setfiled(BooleanFieldBase* const& field) { filed = field; }
    BooleanFieldBase* const* Getfiled() const { return &filed; }
    void Setpointer(IntNumber* const& number) { pointer = number; }
    IntNumber* const* Getpointer() const { return &pointer; }
    void SetselectableValue(const bool& value) { selectableValue = value; }
    const bool& GetselectableValue() const { return selectableValue; }

    // The slots ignore their argument.
    void SlotHandlersetRandom(const long long& unused);
    void SlotHandlersetDifferentRandom(const long long& unused);
    void SlotHandlersetNext(const long long& unused);
    void SlotHandlersetPrev(const long long& unused);
    // Any selectable bit, the current one included.
    void OnsetRandom();
    // A selectable bit other than the number's value, when there is one.
    void OnsetDifferentRandom();
    // The lowest selectable bit above the number's low 32 bits, else the lowest.
    void OnsetNext();
    // The highest selectable bit below the number's low 32 bits, else the highest.
    void OnsetPrev();

    // Rebuilds selectableBits (ascending bit indices), keeping its storage.
    void UpdateList();
    // Sets the number to the bit at that position of the list, then fires "pointerValue"
    // with what the number holds after its own signals.
    void SetPointer(int position);

    const Qo::DynamicArray<int>& GetSelectableBits() const { return selectableBits; }

private:
    // Null for a missing field or number; otherwise the count of selectable bits, after
    // "allCasesClosed" (none) or "cantStep" (one). Answers false when the step ends here.
    bool BeginStep(int& count);
    int Current() const;

    BooleanFieldBase* filed = nullptr;
    IntNumber* pointer = nullptr;
    bool selectableValue = false;
    Qo::DynamicArray<int> selectableBits;
};
