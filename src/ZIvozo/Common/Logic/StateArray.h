#pragma once

// A state array turns a state into a value: "get" emits item s, s being the holder's state
// at that moment, on "item"; an index outside the array's range fires "outOfRange", an
// empty item "noItem". The 32 items are constants from the logic file (and a save). The
// integer array's range is its size; the float and text arrays range over all 32 items.
// Without a holder "get" does nothing.

#include "ZIvozo/Common/Logic/StateHolder.h"

class StateArrayBase : public GLTarget {
    GL_DECLARE_TARGET(StateArrayBase)
public:
    static constexpr int itemCount = 32;

    GL_SIGNAL_INDEX(noItem)
    GL_SIGNAL_INDEX(outOfRange)

    void SetStateHolder(StateHolder* const& holder) { m_StateHolder = holder; }
    StateHolder* const* GetStateHolder() const { return &m_StateHolder; }

    void SlotHandlerget() { Onget(); }
    virtual void Onget() {}

protected:
    // The holder's state now; false without a holder.
    bool ReadState(int& state);
    // Fires "outOfRange" unless the state lies in 0 ... count - 1; answers whether it does.
    bool InRange(int state, int count);
    void FireVoid(int signalIndex);

    StateHolder* m_StateHolder = nullptr;
};

class StateArrayINT : public StateArrayBase {
    GL_DECLARE_TARGET(StateArrayINT)
public:
    GL_SIGNAL_INDEX(item)
    void SetItem(unsigned index, const long long& value) { m_Items[index] = value; }
    const long long* GetItem(unsigned index) const { return &m_Items[index]; }
    void Onget() override;

private:
    long long m_Items[itemCount] = {};
};

class StateArrayFLOAT : public StateArrayBase {
    GL_DECLARE_TARGET(StateArrayFLOAT)
public:
    GL_SIGNAL_INDEX(item)
    void SetItem(unsigned index, const float& value) { m_Items[index] = value; }
    const float* GetItem(unsigned index) const { return &m_Items[index]; }
    void Onget() override;

private:
    float m_Items[itemCount] = {};
};

class StateArraySTRING : public StateArrayBase {
    GL_DECLARE_TARGET(StateArraySTRING)
public:
    GL_SIGNAL_INDEX(item)
    void SetItem(unsigned index, const GLUcs2& value) { m_Items[index].Set(value); }
    const GLUcs2* GetItem(unsigned index) const { return &m_Items[index]; }
    // Emits the host's text for the item as a key.
    void Onget() override;

private:
    GLUcs2 m_Items[itemCount];
};
