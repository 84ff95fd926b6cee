/*
 * Moves an integer number among the indices of those field entries that match a wanted value. Each
 * slot runs BeginStep, which rebuilds the list of matching indices and reports the cases of none
 * and one, then picks a position in that list and hands it to SetPointer. The list is shared by
 * all steps, and signal handlers may start another step in the middle of one, so positions and
 * references are checked again after signals.
 */
#include "ZIvozo/Common/Logic/SemiAutomaticCircularSwitch.h"

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Logic/GLArithmetic.h"

typedef SemiAutomaticCircularSwitchControllOverABooleanField SemiSwitch;

GL_IMPLEMENT_TARGET(SemiAutomaticCircularSwitchControllOverABooleanField)

void SemiSwitch::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered,
                   "SemiAutomaticCircularSwitchControllOverABooleanField", &SemiSwitch::Create, false);
    static GLObjectPVPBooleanFieldBase p_filed;
    static GLObjectPVPIntNumber p_pointer;
    static GLBoolPVP p_selectableValue(false);
    desc.AddProperty<&SemiSwitch::Setfiled, &SemiSwitch::Getfiled>("filed", &p_filed,
                                                                   GLConstants::propertyFlagSerializable);
    desc.AddProperty<&SemiSwitch::Setpointer, &SemiSwitch::Getpointer>("pointer", &p_pointer,
                                                                       GLConstants::propertyFlagSerializable);
    desc.AddProperty<&SemiSwitch::SetselectableValue, &SemiSwitch::GetselectableValue>(
        "selectableValue", &p_selectableValue, GLConstants::propertyFlagSerializable);
    desc.AddSlot("setRandom", "void", GLSetter::Make<&SemiSwitch::SlotHandlersetRandom>());
    desc.AddSlot("setDifferentRandom", "void", GLSetter::Make<&SemiSwitch::SlotHandlersetDifferentRandom>());
    desc.AddSlot("setNext", "void", GLSetter::Make<&SemiSwitch::SlotHandlersetNext>());
    desc.AddSlot("setPrev", "void", GLSetter::Make<&SemiSwitch::SlotHandlersetPrev>());
    desc.AddSignal("cantStep", "void", SignalcantStepIndex());
    desc.AddSignal("allCasesClosed", "void", SignalallCasesClosedIndex());
    desc.AddSignal("pointerValue", "Qo::s64", SignalpointerValueIndex());
    GLTarget::RegisterTarget(&desc);
}

void SemiSwitch::SlotHandlersetRandom(const long long&) {
    OnsetRandom();
}

void SemiSwitch::SlotHandlersetDifferentRandom(const long long&) {
    OnsetDifferentRandom();
}

void SemiSwitch::SlotHandlersetNext(const long long&) {
    OnsetNext();
}

void SemiSwitch::SlotHandlersetPrev(const long long&) {
    OnsetPrev();
}

void SemiSwitch::UpdateList() {
    // Emptied before the null check, so a missing field leaves no old indices behind. Entries 1,
    // 0, 1, 1 with selectableValue true give 0, 2, 3; OnsetNext and OnsetPrev rely on this
    // ascending order.
    selectableBits.removeAll();
    if (!filed)
        return;
    for (int i = 0; i < filed->GetLength(); ++i)
        if (filed->GetAt(unsigned(i)) == selectableValue)
            selectableBits.add(i);
}

bool SemiSwitch::BeginStep(int& count) {
    if (!filed || !pointer)
        return false;
    UpdateList();
    // The callers use this count as their index bound, so it must still match the list when true
    // is answered.
    count = selectableBits.count;
    if (count == 0) {
        EmitSignal(SignalallCasesClosedIndex());
        return false;
    }
    if (count == 1)
        EmitSignal(SignalcantStepIndex());
    // A handler of "cantStep" may have cleared a reference or changed the field.
    if (!pointer || selectableBits.count != count)
        return false;
    return true;
}

int SemiSwitch::Current() const {
    // Needs a pointer that BeginStep has already checked. A number holding 4294967298, which is
    // 2^32 + 2, counts as 2 here.
    return GLArith::LowS32(pointer->GetNumber());
}

void SemiSwitch::SetPointer(int position) {
    if (!pointer || position < 0 || position >= selectableBits.count)
        return;
    // Held in a local because handlers run by Onset may clear or replace the member.
    IntNumber* number = pointer;
    const long long bit = selectableBits[position];
    number->Onset(bit);
    // Read back because the number may not have kept the bit: an IntRangedNumber with maximum 5
    // that is given 7 ends at 5, and 5 is what the signal carries.
    const long long now = number->GetNumber();
    EmitValue(SignalpointerValueIndex(), now);
}

void SemiSwitch::OnsetNext() {
    int n = 0;
    if (!BeginStep(n))
        return;
    const int cur = Current();
    // Position 0 stands when no bit is higher, which gives the wrap-around. With bits 0, 2, 3 a
    // current 1 or 0 goes to 2, and 3 goes back to 0.
    int position = 0;
    for (int i = 0; i < n; ++i) {
        if (selectableBits[i] > cur) {
            position = i;
            break;
        }
    }
    SetPointer(position);
}

void SemiSwitch::OnsetPrev() {
    int n = 0;
    if (!BeginStep(n))
        return;
    const int cur = Current();
    // The mirror of OnsetNext: with bits 0, 2, 3 a current 2 goes to 0, and 0 finds nothing lower
    // and wraps to 3.
    int position = n - 1;
    for (int i = n - 1; i >= 0; --i) {
        if (selectableBits[i] < cur) {
            position = i;
            break;
        }
    }
    SetPointer(position);
}

void SemiSwitch::OnsetRandom() {
    int n = 0;
    if (!BeginStep(n))
        return;
    const int position = int(engine->GetRandom().getU32(unsigned(n - 1)));
    SetPointer(position);
}

void SemiSwitch::OnsetDifferentRandom() {
    int n = 0;
    if (!BeginStep(n))
        return;
    // A lone bit is set without drawing, since the loop below could never leave it if the number
    // already held it.
    if (n == 1) {
        SetPointer(0);
        return;
    }
    // The entries are distinct, so at most one equals the value and the draw ends.
    const long long value = pointer->GetNumber();
    Qo::GoodRandom& random = engine->GetRandom();
    int position = int(random.getU32(unsigned(n - 1)));
    // Compares the full 64-bit value, unlike Current, so a number holding 2^32 + 2 does not rule
    // out bit 2.
    while ((long long)selectableBits[position] == value)
        position = int(random.getU32(unsigned(n - 1)));
    SetPointer(position);
}
