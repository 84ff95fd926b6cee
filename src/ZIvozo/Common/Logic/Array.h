#pragma once

// Value arrays: a fixed number of items of one type (the object's size N, at most 256) and
// a cursor, "Pointer". "set" stores at the cursor and advances it, "get" emits the item
// there and advances, "pop" steps back, emits and empties; the cursor wraps at N with
// "overflow" / "underflow". "idx" and "deleteItem" work by index, "shiftUp" / "shiftDown"
// rotate items 0 ... N - 1. Each type has one reserved empty item; reading one fires
// "noItem". Text items are string-table keys: they are emitted as the host's text.
//
// Other objects read and write items through the typed GetItemAs* / SetItemAs*, which
// convert between the three types. Every operation keeps to items 0 ... N - 1: an index or
// cursor outside them fires "outOfRange" (slots) or changes nothing and reads as empty
// (item access), so a logic file or a save cannot reach beyond the storage.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"

class ArrayBase : public GLTarget {
    GL_DECLARE_TARGET(ArrayBase)
public:
    // The storage of every typed array, whatever its size.
    static constexpr int itemCount = 256;

    GL_SIGNAL_INDEX(noItem)
    GL_SIGNAL_INDEX(outOfRange)
    GL_SIGNAL_INDEX(underflow)
    GL_SIGNAL_INDEX(overflow)
    GL_SIGNAL_INDEX(pointer)

    void SetPointer(const long long& value) { m_Pointer = value; }
    const long long* GetPointer() const { return &m_Pointer; }

    void SlotHandlerget() { Onget(); }
    void SlotHandlerpop() { Onpop(); }
    void SlotHandlershiftUp() { OnshiftUp(); }
    void SlotHandlershiftDown() { OnshiftDown(); }

    // A plain ArrayBase holds no items: its slots do nothing and its items read as empty.
    virtual void Onidx(const long long& index);
    virtual void OnsetPointer(const long long& value);
    virtual void Onget();
    virtual void Onpop();
    virtual void OnshiftUp();
    virtual void OnshiftDown();
    virtual void OndeleteItem(const long long& index);
    virtual long long GetItemAsInt(unsigned index);
    virtual float GetItemAsFloat(unsigned index);
    virtual GLUcs2 GetItemAsStr(unsigned index);
    virtual void SetItemAsInt(unsigned index, int value);
    virtual void SetItemAsFloat(unsigned index, float value);
    virtual void SetItemAsStr(unsigned index, GLUcs2 value);

protected:
    // The slots' shared rules; the typed arrays supply the item work.
    bool InRange(long long index) const { return index >= 0 && index < (long long)size; }
    void FireVoid(int signalIndex);
    // "pointer", then "underflow" / "overflow" as the value lay outside 0 ... N - 1.
    void MoveCursor(long long value);

    long long m_Pointer = 0;
};

// References to an array ("ArrayBase" or a class derived from it).
GL_DECLARE_OBJECT_PVP(ArrayBase, ArrayBase)

// The items and the cursor slots of one value type; not a class of the logic files.
// Derived is the registered class (for its "item" signal), T the item type.
template <class Derived, class T> class ArrayOf : public ArrayBase {
public:
    ArrayOf();

    void SetItem(unsigned index, const T& value);
    const T* GetItem(unsigned index) const { return &m_Items[index]; }
    void Onset(const T& value);

    void Initialize() override;
    void Reset() override;

    void Onidx(const long long& index) override;
    void OnsetPointer(const long long& value) override { MoveCursor(value); }
    void Onget() override;
    void Onpop() override;
    void OnshiftUp() override;
    void OnshiftDown() override;
    void OndeleteItem(const long long& index) override;

protected:
    // Which floats count as empty differs between the slots (see ArrayFLOAT).
    enum class Reader { Idx, Get, Pop };
    bool IsEmptyFor(Reader reader, unsigned index) const;
    void Emit(unsigned index);
    void Empty(unsigned index);

    T m_Items[itemCount];
    T m_InitialItems[itemCount];
};

class ArrayINT : public ArrayOf<ArrayINT, long long> {
    GL_DECLARE_TARGET(ArrayINT)
public:
    GL_SIGNAL_INDEX(item)

    long long GetItemAsInt(unsigned index) override;
    float GetItemAsFloat(unsigned index) override;
    GLUcs2 GetItemAsStr(unsigned index) override;
    void SetItemAsInt(unsigned index, int value) override;
    // Rounded half up, then truncated toward zero; saturating, so -FLT_MAX gives the empty
    // item and NaN gives 0.
    void SetItemAsFloat(unsigned index, float value) override;
    void SetItemAsStr(unsigned index, GLUcs2 value) override;
};

class ArrayFLOAT : public ArrayOf<ArrayFLOAT, float> {
    GL_DECLARE_TARGET(ArrayFLOAT)
public:
    GL_SIGNAL_INDEX(item)

    long long GetItemAsInt(unsigned index) override;
    float GetItemAsFloat(unsigned index) override;
    GLUcs2 GetItemAsStr(unsigned index) override;
    void SetItemAsInt(unsigned index, int value) override;
    void SetItemAsFloat(unsigned index, float value) override;
    void SetItemAsStr(unsigned index, GLUcs2 value) override;
};

class ArraySTRING : public ArrayOf<ArraySTRING, GLUcs2> {
    GL_DECLARE_TARGET(ArraySTRING)
public:
    GL_SIGNAL_INDEX(item)

    // Announces the keys of items 0 ... N - 1 to the host first.
    void Initialize() override;

    // Texts that are not a number read as 0.
    long long GetItemAsInt(unsigned index) override;
    float GetItemAsFloat(unsigned index) override;
    // The key itself, not its localised text.
    GLUcs2 GetItemAsStr(unsigned index) override;
    void SetItemAsInt(unsigned index, int value) override;
    void SetItemAsFloat(unsigned index, float value) override;
    void SetItemAsStr(unsigned index, GLUcs2 value) override;

private:
    // Indices outside 0 ... N - 1 read as the empty text.
    const GLUcs2& ItemOrEmpty(unsigned index) const;
};
