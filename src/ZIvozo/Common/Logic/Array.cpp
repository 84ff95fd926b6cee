/*
 * Implements fixed-size arrays of integers, floats and texts that objects drive through slots and
 * signals. The shared template does the work on the items and the cursor, while the concrete
 * classes add registration and conversion between the three value types. A slot first checks its
 * index or cursor against the object's size, then tests for the reserved empty value, and then
 * emits either the item or a signal saying why there is none. Cursor moves go through one routine
 * that wraps the position and reports it. Initialize takes a snapshot of the loaded items, and
 * Reset puts that snapshot back.
 */
#include "ZIvozo/Common/Logic/Array.h"

#include <cstring>

#include "Qo/Ucs2.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/Common/Logic/GLArithmetic.h"

namespace {

// Emptiness has no flag of its own; it is this value in the slot. Storing the same number through
// "set" therefore leaves an item that reads as empty.
constexpr long long emptyInt = GLConstants::invalidS64;
constexpr float emptyFloat = -3.40282346638528859812e+38f;

// Copying the bytes is the defined way to reinterpret them; reading the unsigned through a float
// pointer would break the aliasing rules.
float FloatOfBits(unsigned bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Half the lowest float: the float slots' second empty level.
const float emptyFloatLevel = FloatOfBits(GLConstants::noneFloatThresholdBits);

// Float items round half up, then truncate toward zero.
long long RoundToS64(float value) {
    // 2.5 becomes 3.0 and gives 3, -2.5 becomes -2.0 and gives -2, and -2.7 becomes -2.2 and also
    // gives -2.
    return GLArith::ToS64(value + 0.5f);
}

GLUcs2 PrintS64(long long value) {
    Qo::EmbeddedUcs2<64> text;
    text.format(Qo::PureString("%n"), Qo::fs64(value));
    GLUcs2 result;
    result.Set(text.getPureUcs2().getUnits(), unsigned(text.getLength()));
    return result;
}

GLUcs2 PrintFloat(float value) {
    Qo::EmbeddedUcs2<64> text;
    text.format(Qo::PureString("%n"), Qo::ffloat(value, "f"));
    GLUcs2 result;
    result.Set(text.getPureUcs2().getUnits(), unsigned(text.getLength()));
    return result;
}

template <class T> T EmptyItem() {
    if constexpr (std::is_same_v<T, long long>)
        return emptyInt;
    else if constexpr (std::is_same_v<T, float>)
        return emptyFloat;
    else
        return T();
}

// Every typed array: the cursor and item properties, "set" and "item".
template <class Array, class T>
void SetupTypedArray(GLTargetDesc& desc, bool* registered, const char* name, GLCreateFunction create,
                     GLPropertyValueProvider<T>* provider, const char* type) {
    // The caller still has to list its sizes and register the descriptor afterwards. The
    // provider's address is handed over here, which is why callers keep theirs in a static.
    desc.SetupFrom(*ArrayBase::GetDescStatic(), registered, name, create, false);
    // Items are saved from save version 8 on.
    desc.AddPropertyArray<&Array::SetItem, &Array::GetItem>("Item", ArrayBase::itemCount, 0, provider,
                                                            GLConstants::propertyFlagSerializable, 8);
    desc.AddSlot("set", type, GLSetter::Make<&Array::Onset>());
    desc.AddSignal("item", type, Array::SignalitemIndex());
}

} // namespace

// ---- ArrayBase -------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ArrayBase)

void ArrayBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ArrayBase", &ArrayBase::Create, false);
    // The storage: no typed array is larger, whatever sizes it lists.
    desc.SetMaxSize(itemCount);
    static GLInt64PVP p_Pointer(0);
    desc.AddProperty<&ArrayBase::SetPointer, &ArrayBase::GetPointer>("Pointer", &p_Pointer,
                                                                     GLConstants::propertyFlagSerializable);
    // These slots are bound to ArrayBase members, yet they reach the typed arrays: the members are
    // virtual, or forward to a virtual one as the SlotHandler functions do.
    desc.AddSlot<&ArrayBase::Onidx>("idx");
    desc.AddSlot<&ArrayBase::OnsetPointer>("setPointer");
    desc.AddSlot<&ArrayBase::SlotHandlerget>("get");
    desc.AddSlot<&ArrayBase::SlotHandlerpop>("pop");
    desc.AddSlot<&ArrayBase::SlotHandlershiftUp>("shiftUp");
    desc.AddSlot<&ArrayBase::SlotHandlershiftDown>("shiftDown");
    desc.AddSlot<&ArrayBase::OndeleteItem>("deleteItem");
    desc.AddSignal("noItem", "void", SignalnoItemIndex());
    desc.AddSignal("outOfRange", "void", SignaloutOfRangeIndex());
    desc.AddSignal("underflow", "void", SignalunderflowIndex());
    desc.AddSignal("overflow", "void", SignaloverflowIndex());
    desc.AddSignal("pointer", "Qo::s64", SignalpointerIndex());
    GLTarget::RegisterTarget(&desc);
}

void ArrayBase::Onidx(const long long&) {}
void ArrayBase::OnsetPointer(const long long&) {}
void ArrayBase::Onget() {}
void ArrayBase::Onpop() {}
void ArrayBase::OnshiftUp() {}
void ArrayBase::OnshiftDown() {}
void ArrayBase::OndeleteItem(const long long&) {}

long long ArrayBase::GetItemAsInt(unsigned) {
    return emptyInt;
}

float ArrayBase::GetItemAsFloat(unsigned) {
    return emptyFloat;
}

GLUcs2 ArrayBase::GetItemAsStr(unsigned) {
    return GLUcs2();
}

void ArrayBase::SetItemAsInt(unsigned, int) {}
void ArrayBase::SetItemAsFloat(unsigned, float) {}
void ArrayBase::SetItemAsStr(unsigned, GLUcs2) {}

// A "void" signal still carries an argument pointer, here to a zero, so it does not point at
// nothing.
void ArrayBase::FireVoid(int signalIndex) {
    long long zero = 0;
    EmitSignal(signalIndex, &zero);
}

// With N = 8, moving to 8 stores 0 and fires "pointer" and then "overflow". Moving to -1 stores -1
// and fires "pointer" and then "underflow"; the cursor is then out of range until a later move
// brings it back. Moving to -8 stores 0 but still fires "underflow", because the tests look at the
// requested value and not at the stored one.
void ArrayBase::MoveCursor(long long value) {
    const long long n = size;
    // The truncating remainder: a negative value stays negative unless it is a multiple of
    // N. An array without items has the one position 0.
    m_Pointer = n > 0 ? GLArith::Rem(value, n) : 0;
    // The signal gets a copy, so a receiver that moves the cursor does not change the value being
    // reported.
    const long long reported = m_Pointer;
    EmitSignal(SignalpointerIndex(), &reported);
    if (value < 0)
        FireVoid(SignalunderflowIndex());
    if (value >= n)
        FireVoid(SignaloverflowIndex());
}

// ---- the typed arrays' shared part ---------------------------------------------------------------

template <class Derived, class T> ArrayOf<Derived, T>::ArrayOf() {
    // Both arrays are filled over the whole storage. Plain numbers would otherwise start
    // indeterminate, and a Reset before any Initialize would bring those back.
    for (int i = 0; i < itemCount; ++i) {
        m_Items[i] = EmptyItem<T>();
        m_InitialItems[i] = EmptyItem<T>();
    }
}

// The index is not checked here, so callers must keep it below itemCount; Onset tests the cursor
// first.
template <class Derived, class T> void ArrayOf<Derived, T>::SetItem(unsigned index, const T& value) {
    if constexpr (std::is_same_v<T, GLUcs2>)
        m_Items[index].Set(value);
    else
        m_Items[index] = value;
}

template <class Derived, class T> void ArrayOf<Derived, T>::Initialize() {
    for (int i = 0; i < itemCount; ++i) {
        if constexpr (std::is_same_v<T, GLUcs2>)
            m_InitialItems[i].Set(m_Items[i]);
        else
            m_InitialItems[i] = m_Items[i];
    }
    // A "Pointer" from the logic file has no effect.
    m_Pointer = 0;
}

template <class Derived, class T> void ArrayOf<Derived, T>::Reset() {
    for (int i = 0; i < itemCount; ++i) {
        if constexpr (std::is_same_v<T, GLUcs2>)
            m_Items[i].Set(m_InitialItems[i]);
        else
            m_Items[i] = m_InitialItems[i];
    }
    // Assigned directly instead of through OnsetPointer, so a reset fires neither "pointer" nor a
    // wrap signal.
    m_Pointer = 0;
}

// The index must already be in range. For floats the slots disagree on purpose of the reader
// argument: -3e38 is emitted by "idx" but is empty for "get" and "pop", and a value exactly at the
// level is emitted by "get" but is empty for "pop". NaN fails each comparison and so counts as an
// item.
template <class Derived, class T> bool ArrayOf<Derived, T>::IsEmptyFor(Reader reader, unsigned index) const {
    const T& item = m_Items[index];
    if constexpr (std::is_same_v<T, long long>) {
        return item == emptyInt;
    } else if constexpr (std::is_same_v<T, float>) {
        switch (reader) {
        case Reader::Idx:
            return item == emptyFloat;
        case Reader::Get:
            return item < emptyFloatLevel;
        case Reader::Pop:
            // Leaves the switch for the return below it, which is the test for "pop".
            break;
        }
        return item <= emptyFloatLevel;
    } else {
        (void)reader;
        return item.IsEmpty();
    }
}

template <class Derived, class T> void ArrayOf<Derived, T>::Emit(unsigned index) {
    if constexpr (std::is_same_v<T, GLUcs2>) {
        GLInterface* host = GLInterface::Get();
        // The conditional covers the whole "and" expression: without an engine, or with its
        // localized texts off, the English text is requested; otherwise the host's localization
        // setting decides.
        const bool englishOnly =
            engine && engine->GetLocalizedTexts() ? !host->IsLocalizationEnabled() : true;
        GLUcs2 text = host->GetStringU16(m_Items[index], englishOnly);
        EmitSignal(Derived::SignalitemIndex(), &text);
    } else {
        // The stored item itself.
        EmitSignal(Derived::SignalitemIndex(), &m_Items[index]);
    }
}

template <class Derived, class T> void ArrayOf<Derived, T>::Empty(unsigned index) {
    if constexpr (std::is_same_v<T, GLUcs2>)
        m_Items[index].Clear();
    else
        m_Items[index] = EmptyItem<T>();
}

// The cursor advances even when nothing could be stored, so a cursor at -1 fires "outOfRange" and
// moves to 0. With N = 8 and the cursor at 7, item 7 is written and the cursor wraps to 0 with
// "overflow".
template <class Derived, class T> void ArrayOf<Derived, T>::Onset(const T& value) {
    if (InRange(m_Pointer))
        SetItem(unsigned(m_Pointer), value);
    else
        FireVoid(SignaloutOfRangeIndex());
    OnsetPointer(GLArith::WrapAdd(m_Pointer, 1));
}

// The range test has to come first, since the emptiness test reads the storage unchecked. The
// cursor plays no part and stays where it is.
template <class Derived, class T> void ArrayOf<Derived, T>::Onidx(const long long& index) {
    if (!InRange(index))
        FireVoid(SignaloutOfRangeIndex());
    else if (IsEmptyFor(Reader::Idx, unsigned(index)))
        FireVoid(SignalnoItemIndex());
    else
        Emit(unsigned(index));
}

// The item goes out before the cursor moves, and the move also follows "noItem" and "outOfRange".
// If a receiver sets the cursor to 3 during the emission, "get" ends at 4.
template <class Derived, class T> void ArrayOf<Derived, T>::Onget() {
    if (!InRange(m_Pointer))
        FireVoid(SignaloutOfRangeIndex());
    else if (IsEmptyFor(Reader::Get, unsigned(m_Pointer)))
        FireVoid(SignalnoItemIndex());
    else
        Emit(unsigned(m_Pointer));
    // The cursor as the receivers left it.
    OnsetPointer(GLArith::WrapAdd(m_Pointer, 1));
}

// Steps back before reading, so it undoes the advance made by "set": after a store at 4 the cursor
// is 5, and "pop" returns to 4, emits that item and empties it. From cursor 0 it goes to -1,
// firing "pointer", "underflow" and "outOfRange", and no item is touched.
template <class Derived, class T> void ArrayOf<Derived, T>::Onpop() {
    OnsetPointer(GLArith::WrapSub(m_Pointer, 1));
    if (!InRange(m_Pointer)) {
        FireVoid(SignaloutOfRangeIndex());
        return;
    }
    if (IsEmptyFor(Reader::Pop, unsigned(m_Pointer))) {
        FireVoid(SignalnoItemIndex());
        return;
    }
    Emit(unsigned(m_Pointer));
    OndeleteItem(m_Pointer);
}

// Items are relocatable (GLUcs2 included), so the rotations move bytes and allocate nothing.
template <class Derived, class T> void ArrayOf<Derived, T>::OnshiftUp() {
    const int n = size;
    // Fewer than two items have nothing to rotate, and with none the index and byte count below
    // would go negative.
    if (n < 2)
        return;
    // Raw bytes instead of a T, so no destructor runs on the saved item; after the last copy each
    // item's bytes sit in exactly one slot. Items a, b, c become c, a, b, while the cursor keeps
    // its number and so faces a different item.
    alignas(T) unsigned char last[sizeof(T)];
    std::memcpy(last, static_cast<void*>(&m_Items[n - 1]), sizeof(T));
    std::memmove(static_cast<void*>(&m_Items[1]), static_cast<void*>(&m_Items[0]), sizeof(T) * size_t(n - 1));
    std::memcpy(static_cast<void*>(&m_Items[0]), last, sizeof(T));
}

template <class Derived, class T> void ArrayOf<Derived, T>::OnshiftDown() {
    const int n = size;
    if (n < 2)
        return;
    // The mirror image of OnshiftUp, with the same raw buffer for the same reason: a, b, c become
    // b, c, a.
    alignas(T) unsigned char first[sizeof(T)];
    std::memcpy(first, static_cast<void*>(&m_Items[0]), sizeof(T));
    std::memmove(static_cast<void*>(&m_Items[0]), static_cast<void*>(&m_Items[1]), sizeof(T) * size_t(n - 1));
    std::memcpy(static_cast<void*>(&m_Items[n - 1]), first, sizeof(T));
}

// An index out of range is ignored without a signal. The slot is only emptied; later items do not
// close up.
template <class Derived, class T> void ArrayOf<Derived, T>::OndeleteItem(const long long& index) {
    if (InRange(index))
        Empty(unsigned(index));
}

// The template bodies live in this source file, so each typed array needs its instantiation here
// for other units to link against.
template class ArrayOf<ArrayINT, long long>;
template class ArrayOf<ArrayFLOAT, float>;
template class ArrayOf<ArraySTRING, GLUcs2>;

// ---- ArrayINT --------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ArrayINT)

void ArrayINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLInt64PVP p_Item(emptyInt);
    SetupTypedArray<ArrayINT>(desc, registered, "ArrayINT", &ArrayINT::Create, &p_Item, "Qo::s64");
    desc.SetMultiSizes(8, 16, 24, 32, 64);
    GLTarget::RegisterTarget(&desc);
}

long long ArrayINT::GetItemAsInt(unsigned index) {
    return InRange(index) ? m_Items[index] : emptyInt;
}

// An empty or out-of-range item yields the empty integer converted to float, which is far above
// the float arrays' empty levels and so does not count as empty there.
float ArrayINT::GetItemAsFloat(unsigned index) {
    return float(GetItemAsInt(index));
}

GLUcs2 ArrayINT::GetItemAsStr(unsigned index) {
    return PrintS64(GetItemAsInt(index));
}

void ArrayINT::SetItemAsInt(unsigned index, int value) {
    if (InRange(index))
        m_Items[index] = value;
}

void ArrayINT::SetItemAsFloat(unsigned index, float value) {
    if (InRange(index))
        m_Items[index] = RoundToS64(value);
}

// A text that is not a number stores 0, which is an ordinary item and not the empty one.
void ArrayINT::SetItemAsStr(unsigned index, GLUcs2 value) {
    if (InRange(index))
        m_Items[index] = value.GetPureUcs2().asS32();
}

// ---- ArrayFLOAT ------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ArrayFLOAT)

void ArrayFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLFloatPVP p_Item(emptyFloat);
    SetupTypedArray<ArrayFLOAT>(desc, registered, "ArrayFLOAT", &ArrayFLOAT::Create, &p_Item, "float");
    // The largest size uses the storage completely. InRange compares with the object's size and
    // not with itemCount, so a size above 256 would let indices run past the items.
    desc.SetMultiSizes(8, 16, 24, 32, 64, 128, 256);
    GLTarget::RegisterTarget(&desc);
}

// Empty and out-of-range items survive this conversion: the lowest float saturates to the integer
// arrays' empty value.
long long ArrayFLOAT::GetItemAsInt(unsigned index) {
    return RoundToS64(GetItemAsFloat(index));
}

float ArrayFLOAT::GetItemAsFloat(unsigned index) {
    return InRange(index) ? m_Items[index] : emptyFloat;
}

GLUcs2 ArrayFLOAT::GetItemAsStr(unsigned index) {
    return PrintFloat(GetItemAsFloat(index));
}

// Large integers lose precision in a float: 16777217 is stored as 16777216.
void ArrayFLOAT::SetItemAsInt(unsigned index, int value) {
    if (InRange(index))
        m_Items[index] = float(value);
}

void ArrayFLOAT::SetItemAsFloat(unsigned index, float value) {
    if (InRange(index))
        m_Items[index] = value;
}

void ArrayFLOAT::SetItemAsStr(unsigned index, GLUcs2 value) {
    if (InRange(index))
        m_Items[index] = value.GetPureUcs2().asFloat();
}

// ---- ArraySTRING -----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ArraySTRING)

void ArraySTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLUcs2PVP p_Item;
    SetupTypedArray<ArraySTRING>(desc, registered, "ArraySTRING", &ArraySTRING::Create, &p_Item, "GLUcs2");
    desc.SetMultiSizes(8, 16, 24, 32, 64);
    GLTarget::RegisterTarget(&desc);
}

void ArraySTRING::Initialize() {
    GLInterface* host = GLInterface::Get();
    // Covers the items within the object's size, as loaded; keys stored later by "set" do not pass
    // through here.
    for (int i = 0; i < int(size); ++i)
        host->RegisterStringU16(m_Items[i].GetPureUcs2());
    // The base version must still run, since it takes the snapshot for Reset and puts the cursor
    // at 0.
    ArrayOf<ArraySTRING, GLUcs2>::Initialize();
}

const GLUcs2& ArraySTRING::ItemOrEmpty(unsigned index) const {
    // Static because a reference is returned; a local text would be gone by the time the caller
    // reads it.
    static const GLUcs2 empty;
    return InRange(index) ? m_Items[index] : empty;
}

long long ArraySTRING::GetItemAsInt(unsigned index) {
    return ItemOrEmpty(index).GetPureUcs2().asS32();
}

float ArraySTRING::GetItemAsFloat(unsigned index) {
    return ItemOrEmpty(index).GetPureUcs2().asFloat();
}

GLUcs2 ArraySTRING::GetItemAsStr(unsigned index) {
    return ItemOrEmpty(index);
}

// The printed number becomes the item's key, so "get" or "idx" later passes it through the host's
// text lookup like any other key.
void ArraySTRING::SetItemAsInt(unsigned index, int value) {
    if (InRange(index))
        m_Items[index].Set(PrintS64(value));
}

void ArraySTRING::SetItemAsFloat(unsigned index, float value) {
    if (InRange(index))
        m_Items[index].Set(PrintFloat(value));
}

void ArraySTRING::SetItemAsStr(unsigned index, GLUcs2 value) {
    if (InRange(index))
        m_Items[index].Set(value);
}
