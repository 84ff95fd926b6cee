#pragma once

// Objects whose numeric state other objects read directly, without a signal, and the
// simplest reader of such a state.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"

// The base of every object with an integer and a float state; a plain one reads 0.
class StateHolder : public GLTarget {
    GL_DECLARE_TARGET(StateHolder)
public:
    virtual int GetState() { return 0; }
    virtual float GetStateF() { return 0.0f; }
};

// References to a state holder ("StateHolder" or a class derived from it).
GL_DECLARE_OBJECT_PVP(StateHolder, StateHolder)

// Emits the integer state of its holder on request.
class StateGetter : public GLTarget {
    GL_DECLARE_TARGET(StateGetter)
public:
    GL_SIGNAL_INDEX(state)

    void SetstateHolder(StateHolder* const& holder) { m_stateHolder = holder; }
    // The property's storage, as the descriptor reaches it.
    StateHolder* const* GetstateHolder() const { return &m_stateHolder; }
    StateHolder* GetHolder() const { return m_stateHolder; }

    // Without a holder nothing is emitted.
    void OngetState();

private:
    StateHolder* m_stateHolder = nullptr;
};
