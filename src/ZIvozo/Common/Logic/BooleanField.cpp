/*
 * Keeps a row of on/off bits in one integer and turns its changes into signals. The slots bound
 * their positions by the object's size and hand each bit to Set, which stores it and fires;
 * FullCheck then compares the number of set bits with the size. Slots that write several bits hold
 * that check back until the end, so that it judges the final state and not one halfway. The
 * passive interface at the end refers to such a field and answers reads through its own signals.
 */
#include "ZIvozo/Common/Logic/BooleanField.h"

#include "ZIvozo/Common/Core/GLEngine.h"

// ---- BooleanFieldBase ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BooleanFieldBase)

void BooleanFieldBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BooleanFieldBase", &BooleanFieldBase::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

// ---- BooleanField ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BooleanField)

void BooleanField::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*BooleanFieldBase::GetDescStatic(), registered, "BooleanField", &BooleanField::Create,
                   false);
    desc.SetMultiSizes(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 18, 20);

    static GLIntPVP p_Field(0);
    static GLBoolPVP p_skipHotseat(false);
    desc.AddProperty<&BooleanField::SetField, &BooleanField::GetField>("Field", &p_Field,
                                                                       GLConstants::propertyFlagSerializable);
    desc.AddProperty<&BooleanField::SetskipHotseat, &BooleanField::GetskipHotseat>(
        "skipHotseat", &p_skipHotseat, GLConstants::propertyFlagSerializable);

    // The numbered members count from 1, while the indexed slots count from 0: "setOn1" reaches
    // bit 0, but "setOn" with the value 1 sets bit 1. All 20 elements are registered whatever the
    // size, so the handlers compare with the size themselves.
    desc.AddSlotArray("setOn", bitCount, 1, "void", GLSetter::Make<&BooleanField::SlotHandlersetOns>());
    desc.AddSlotArray("setOff", bitCount, 1, "void", GLSetter::Make<&BooleanField::SlotHandlersetOffs>());
    desc.AddSlotArray("get", bitCount, 1, "void", GLSetter::Make<&BooleanField::SlotHandlergets>());
    desc.AddSlot("setAllOn", "void", GLSetter::Make<&BooleanField::SlotHandlersetAllOn>());
    desc.AddSlot("setAllOff", "void", GLSetter::Make<&BooleanField::SlotHandlersetAllOff>());
    desc.AddSlot("setAll", "bool", GLSetter::Make<&BooleanField::OnsetAll>());
    desc.AddSlot("shiftUp", "void", GLSetter::Make<&BooleanField::SlotHandlershiftUp>());
    desc.AddSlot("shiftDown", "void", GLSetter::Make<&BooleanField::SlotHandlershiftDown>());
    desc.AddSlot("setOn", "Qo::s64", GLSetter::Make<&BooleanField::OnsetOn>());
    desc.AddSlot("setOff", "Qo::s64", GLSetter::Make<&BooleanField::OnsetOff>());
    desc.AddSlot("invert", "Qo::s64", GLSetter::Make<&BooleanField::Oninvert>());
    desc.AddSlot("get", "Qo::s64", GLSetter::Make<&BooleanField::Onget>());
    desc.AddSlot("getIntValue", "void", GLSetter::Make<&BooleanField::SlotHandlergetIntValue>());
    desc.AddSlot("setIntValue", "Qo::s64", GLSetter::Make<&BooleanField::OnsetIntValue>());

    desc.AddSignalArray("turnOn", bitCount, 1, "void", SignalturnOnsIndex());
    desc.AddSignalArray("turnOff", bitCount, 1, "void", SignalturnOffsIndex());
    desc.AddSignalArray("changed", bitCount, 1, "bool", SignalchangedsIndex());
    desc.AddSignalArray("value", bitCount, 1, "bool", SignalvaluesIndex());
    desc.AddSignal("turnOn", "Qo::s64", SignalturnOnIndex());
    desc.AddSignal("turnOff", "Qo::s64", SignalturnOffIndex());
    desc.AddSignal("allTurnedOn", "void", SignalallTurnedOnIndex());
    desc.AddSignal("allTurnedOff", "void", SignalallTurnedOffIndex());
    desc.AddSignal("intValue", "Qo::s64", SignalintValueIndex());
    GLTarget::RegisterTarget(&desc);
}

// Field is written before the first signal, so receivers already see the new word. With size 3 and
// Field 3, Set(2, true, true) uses mask 4, stores 7, fires "turnOn3", "turnOn" with 2 and
// "changed3" with true; FullCheck then counts 3 bits of 3 and fires "allTurnedOn".
void BooleanField::Set(int index, bool on, bool check) {
    // The limit here is the word's 32 bits; callers check the size. It has to come before Bit, as
    // a shift by 32 or more is undefined.
    if (index < 0 || index >= 32 || Bit(index) == on)
        return;
    const unsigned mask = 1u << unsigned(index);
    const long long number = index;
    if (on) {
        Field = int(unsigned(Field) | mask);
        EmitSignal(SignalturnOnsIndex() + index);
        EmitValue(SignalturnOnIndex(), number);
    } else {
        Field = int(unsigned(Field) & ~mask);
        EmitSignal(SignalturnOffsIndex() + index);
        EmitValue(SignalturnOffIndex(), number);
    }
    EmitValue(SignalchangedsIndex() + index, on);
    if (check)
        FullCheck();
}

void BooleanField::FullCheck() {
    // Counted once, so whatever a receiver of "allTurnedOn" does to the field has no effect on the
    // second test.
    const int count = __builtin_popcount(unsigned(Field));
    if (count == int(size))
        EmitSignal(SignalallTurnedOnIndex());
    if (count == 0)
        EmitSignal(SignalallTurnedOffIndex());
}

void BooleanField::SlotHandlersetOns(unsigned int k, const long long&) {
    if (k < unsigned(size))
        Set(int(k), true, true);
}

void BooleanField::SlotHandlersetOffs(unsigned int k, const long long&) {
    if (k < unsigned(size))
        Set(int(k), false, true);
}

void BooleanField::SlotHandlergets(unsigned int k, const long long&) {
    Onget((long long)k);
}

void BooleanField::SlotHandlersetAllOn(const long long&) {
    OnsetAll(true);
}

void BooleanField::SlotHandlersetAllOff(const long long&) {
    OnsetAll(false);
}

void BooleanField::OnsetAll(const bool& on) {
    // Copied because signals fire between the uses, and each bit must get the same value.
    const bool value = on;
    const int before = Field;
    for (int k = 0; k < int(size); ++k)
        Set(k, value, false);
    // One check for the whole row, and none if nothing changed. With size 3 and Field 3, setting
    // all on fires for bit 2 only and then "allTurnedOn" once.
    if (Field != before)
        FullCheck();
}

void BooleanField::SlotHandlershiftUp(const long long&) {
    OnshiftUp();
}

void BooleanField::SlotHandlershiftDown(const long long&) {
    OnshiftDown();
}

// Goes from the top down so that each bit is read before it is overwritten; the top bit goes first
// and is therefore saved. Size 4 and Field 9 (1001) give 3 (0011).
void BooleanField::OnshiftUp() {
    const int n = int(size);
    if (n < 1)
        return;
    const bool top = Bit(n - 1);
    // The check stays off until the wrapped bit is in place: with size 2 and Field 1, the loop
    // passes through 3, which would count as all on, before the last step leaves 2.
    for (int k = n - 1; k >= 1; --k)
        Set(k, Bit(k - 1), false);
    Set(0, top, true);
}

// The mirror image, from the bottom up with bit 0 saved: size 4 and Field 3 (0011) give 9 (1001).
void BooleanField::OnshiftDown() {
    const int n = int(size);
    if (n < 1)
        return;
    const bool bottom = Bit(0);
    for (int k = 0; k <= n - 2; ++k)
        Set(k, Bit(k + 1), false);
    Set(n - 1, bottom, true);
}

void BooleanField::OnsetOn(const long long& index) {
    const long long k = index;
    if (InRange(k))
        Set(int(k), true, true);
}

void BooleanField::OnsetOff(const long long& index) {
    const long long k = index;
    if (InRange(k))
        Set(int(k), false, true);
}

void BooleanField::Oninvert(const long long& index) {
    const long long k = index;
    if (InRange(k))
        Set(int(k), !Bit(int(k)), true);
}

void BooleanField::Onget(const long long& index) {
    const long long k = index;
    if (!InRange(k))
        return;
    const bool state = Bit(int(k));
    EmitValue(SignalvaluesIndex() + int(k), state);
}

void BooleanField::SlotHandlergetIntValue(const long long&) {
    const long long word = Field;
    EmitValue(SignalintValueIndex(), word);
}

// Bits at or above the size keep their state, and only bits that differ fire. With size 4, the
// value 21 (10101) writes 0101, and -1 turns on all four.
void BooleanField::OnsetIntValue(const long long& value) {
    const unsigned bits = unsigned((unsigned long long)value & 0xFFFFFFFFull);
    for (int k = 0; k < int(size); ++k)
        Set(k, ((bits >> unsigned(k)) & 1u) != 0, false);
    FullCheck();
}

bool BooleanField::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!GLTarget::IsPropertySerializable(property))
        return false;
    // Without an engine there is no flag to ask for, and the base class's answer stands.
    if (skipHotseat && engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode")))
        return false;
    return true;
}

// ---- BooleanFieldPassiveInterface ------------------------------------------------------------

GL_IMPLEMENT_TARGET(BooleanFieldPassiveInterface)

void BooleanFieldPassiveInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BooleanFieldPassiveInterface",
                   &BooleanFieldPassiveInterface::Create, false);
    desc.SetMultiSizes(2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 18, 20);
    static GLObjectPVPBooleanFieldBase p_field;
    desc.AddProperty<&BooleanFieldPassiveInterface::Setfield, &BooleanFieldPassiveInterface::Getfield>(
        "field", &p_field, GLConstants::propertyFlagSerializable);
    desc.AddSlot("get", "Qo::s64", GLSetter::Make<&BooleanFieldPassiveInterface::Onget>());
    desc.AddSignalArray("value", valueCount, 1, "bool", SignalvaluesIndex());
    GLTarget::RegisterTarget(&desc);
}

void BooleanFieldPassiveInterface::Onget(const long long& v) {
    const long long index = v;
    // Has to precede GetAt, which BooleanField takes modulo 32: index 32 would read bit 0. Bits 18
    // and 19 of a 20-bit field get no answer.
    if (!field || index < 0 || index >= valueCount || index >= (long long)field->GetLength())
        return;
    const bool state = field->GetAt(unsigned(index));
    EmitValue(SignalvaluesIndex() + int(index), state);
}
