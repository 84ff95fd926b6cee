/*
 * Routes a signal by mode state: an Oninput slot takes a value and hands its address on as an
 * untyped pointer, and shared code picks the signal index to emit it on. The single-owner switches
 * inherit that choice from SwitchBase, which reads the indices from the derived class at compile
 * time. In the multi-switches the untyped pointer goes through ProcessInput, and the virtual
 * CallSignal and CallElse are the hooks through which a typed class emits. Owners are held as
 * plain pointers that nothing in these classes deletes, so an owner has to outlive its use here.
 */
#pragma once

// Small logic objects placed in a signal path: each forwards its input to one of several
// outputs chosen by the state of one or more game modes, or (the pausers) declares pause
// relations between modes once, at initialisation. They ask the owners only through the
// virtual queries of GLResourceOwnerBase, so a FakeResourceOwner acts as a mode that always
// runs and is never activated.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLResource.h"

// ---- pausers ---------------------------------------------------------------------------------

class Pauser : public GLTarget {
    GL_DECLARE_TARGET(Pauser)
public:
    void Initialize() override;

    void SetGame(GLResourceOwnerBase* const& v) { Game = v; }
    // Returns the address of the field rather than the owner, so the result is non-null even while
    // no owner is set; dereference it once to get the owner.
    GLResourceOwnerBase* const* GetGame() const { return &Game; }
    void SetPause(GLResourceOwnerBase* const& v) { m_Pause = v; }
    GLResourceOwnerBase* const* GetPause() const { return &m_Pause; }

    GLResourceOwnerBase* Game = nullptr;
    GLResourceOwnerBase* m_Pause = nullptr;
};

class PauserX : public GLTarget {
    GL_DECLARE_TARGET(PauserX)
public:
    static constexpr int maxPausers = 16;

    void Initialize() override;

    void SetGame(GLResourceOwnerBase* const& v) { Game = v; }
    GLResourceOwnerBase* const* GetGame() const { return &Game; }
    // Valid i runs from 0 to maxPausers - 1, that is 0 to 15; the index goes straight into the
    // array.
    void SetPause(int i, GLResourceOwnerBase* const& v) { m_Pause[i] = v; }
    GLResourceOwnerBase* const* GetPause(int i) const { return &m_Pause[i]; }

    GLResourceOwnerBase* Game = nullptr;
    // The slots start out null, so one that was never set can be told from one in use.
    GLResourceOwnerBase* m_Pause[maxPausers] = {};
};

// ---- two- and three-way switches -------------------------------------------------------------

namespace GLGameModeSwitchDetail {

// The value a typed switch passes on: the received one, or a 64-bit zero for VOID.
template <class T> struct Passed {
    static const void* Get(const T& value) { return &value; }
};

// The members every switch shares; Derived supplies the signal indices.
template <class Derived> class SwitchBase : public GLTarget {
public:
    // Can be called again later: the routing reads the pointer afresh for every input, so a new
    // owner takes effect with the next signal.
    void Setresource_owner(GLResourceOwnerBase* const& v) { resource_owner = v; }
    GLResourceOwnerBase* const* Getresource_owner() const { return &resource_owner; }

    GLResourceOwnerBase* resource_owner = nullptr;

protected:
    // running when the owner runs, else notRunning.
    void Route(const void* value) {
        // Without an owner there is no state to choose by, so the input is dropped and neither
        // output fires.
        if (!resource_owner)
            return;
        // Only IsRunning is asked here, so a paused mode goes wherever its owner's IsRunning
        // answer sends it. The indices come from static functions of Derived, which keeps this
        // routine free of the value type.
        EmitSignal(resource_owner->IsRunning() ? Derived::SignalrunningIndex()
                                               : Derived::SignalnotRunningIndex(),
                   value);
    }
    // notRunning when not activated, paused when activated and paused, else running.
    void RouteNG(const void* value) {
        // As in Route, an unset owner swallows the input. SignalpausedIndex exists just in the NG
        // classes; the plain switches still compile because a template's member function is
        // instantiated only when it is used, so they must not call RouteNG.
        if (!resource_owner)
            return;
        // Activation is tested before pause, so a mode that is not activated gives notRunning even
        // if it also reports paused. Activated and paused gives paused, activated and not paused
        // gives running; IsRunning is not consulted. A FakeResourceOwner shows the difference:
        // Route sends its input to running, RouteNG to notRunning.
        int index = Derived::SignalrunningIndex();
        if (!resource_owner->IsActivated())
            index = Derived::SignalnotRunningIndex();
        else if (resource_owner->IsPaused())
            index = Derived::SignalpausedIndex();
        EmitSignal(index, value);
    }
};

} // namespace GLGameModeSwitchDetail

// Ends in a public section, so the Oninput slot written after the macro is public too. Derived
// classes need these two index functions because SwitchBase names them.
#define GL_GAME_MODE_SWITCH_COMMON(Class)                                                                    \
    GL_DECLARE_TARGET(Class)                                                                                 \
public:                                                                                                      \
    GL_SIGNAL_INDEX(running)                                                                                 \
    GL_SIGNAL_INDEX(notRunning)

class GameModeSwitchVOID : public GLGameModeSwitchDetail::SwitchBase<GameModeSwitchVOID> {
    GL_GAME_MODE_SWITCH_COMMON(GameModeSwitchVOID)
    void Oninput() {
        // A local is enough here, since its address is used just for the duration of the Route
        // call. The 64-bit type matches what GameModeSwitchINT passes.
        const long long zero = 0;
        Route(&zero);
    }
};
class GameModeSwitchINT : public GLGameModeSwitchDetail::SwitchBase<GameModeSwitchINT> {
    GL_GAME_MODE_SWITCH_COMMON(GameModeSwitchINT)
    void Oninput(const long long& value) { Route(&value); }
};
class GameModeSwitchFLOAT : public GLGameModeSwitchDetail::SwitchBase<GameModeSwitchFLOAT> {
    GL_GAME_MODE_SWITCH_COMMON(GameModeSwitchFLOAT)
    void Oninput(const float& value) { Route(&value); }
};
class GameModeSwitchSTRING : public GLGameModeSwitchDetail::SwitchBase<GameModeSwitchSTRING> {
    GL_GAME_MODE_SWITCH_COMMON(GameModeSwitchSTRING)
    void Oninput(const GLUcs2& value) { Route(&value); }
};

// Adds the third output that RouteNG needs on top of the two shared ones.
#define GL_GAME_MODE_SWITCH_NG_COMMON(Class)                                                                 \
    GL_GAME_MODE_SWITCH_COMMON(Class)                                                                        \
    GL_SIGNAL_INDEX(paused)

class GameModeSwitchNG_VOID : public GLGameModeSwitchDetail::SwitchBase<GameModeSwitchNG_VOID> {
    GL_GAME_MODE_SWITCH_NG_COMMON(GameModeSwitchNG_VOID)
    void Oninput() {
        const long long zero = 0;
        RouteNG(&zero);
    }
};
class GameModeSwitchNG_INT : public GLGameModeSwitchDetail::SwitchBase<GameModeSwitchNG_INT> {
    GL_GAME_MODE_SWITCH_NG_COMMON(GameModeSwitchNG_INT)
    void Oninput(const long long& value) { RouteNG(&value); }
};
class GameModeSwitchNG_FLOAT : public GLGameModeSwitchDetail::SwitchBase<GameModeSwitchNG_FLOAT> {
    GL_GAME_MODE_SWITCH_NG_COMMON(GameModeSwitchNG_FLOAT)
    void Oninput(const float& value) { RouteNG(&value); }
};
class GameModeSwitchNG_STRING : public GLGameModeSwitchDetail::SwitchBase<GameModeSwitchNG_STRING> {
    GL_GAME_MODE_SWITCH_NG_COMMON(GameModeSwitchNG_STRING)
    void Oninput(const GLUcs2& value) { RouteNG(&value); }
};

#undef GL_GAME_MODE_SWITCH_NG_COMMON
#undef GL_GAME_MODE_SWITCH_COMMON

// ---- multi-switches --------------------------------------------------------------------------

class GameModeMultiSwitchBase : public GLTarget {
    GL_DECLARE_TARGET(GameModeMultiSwitchBase)
public:
    // Sizes both rule arrays and bounds the index in CallSignal; it has to agree with the number
    // of signals that the typed classes declare, Signal1 to Signal32.
    static constexpr int maxRules = 32;

    // Both hooks do nothing at this level, because the base knows neither the signal indices nor
    // the value type; MultiSwitch overrides them.
    virtual void CallSignal(unsigned int /*index*/, void* /*value*/) {}
    virtual void CallElse(void* /*value*/) {}
    // Evaluates the first size rules in order (see the mode list).
    void ProcessInput(void* value);

    void SetresourceOwner_(int i, GLResourceOwnerBase* const& v) { resourceOwner_[i] = v; }
    GLResourceOwnerBase* const* GetresourceOwner_(int i) const { return &resourceOwner_[i]; }
    void Setmode_(int i, const int& v) { mode_[i] = v; }
    const int& Getmode_(int i) const { return mode_[i]; }

    // Valid indices for this array and mode_ are 0 to 31. Owners start out null and modes start at
    // 0.
    GLResourceOwnerBase* resourceOwner_[maxRules] = {};
    int mode_[maxRules] = {};
};

namespace GLGameModeSwitchDetail {

// Slot input, signals Signal1 to Signal32 and Else, all of the value type.
template <class Derived> class MultiSwitch : public GameModeMultiSwitchBase {
public:
    // The index counts from zero: 0 emits Signal1 and 31 emits Signal32. From 32 up nothing is
    // emitted, not even Else, and a negative number converted to unsigned is caught by the same
    // test. Without the test the sum could land on an index outside the Signal block.
    void CallSignal(unsigned int index, void* value) override {
        if (index < unsigned(maxRules))
            EmitSignal(Derived::SignalSignalsIndex() + int(index), Derived::Passed(value));
    }
    // Passed belongs to the typed class and turns the untyped pointer into the one to emit.
    void CallElse(void* value) override { EmitSignal(Derived::SignalElseIndex(), Derived::Passed(value)); }
};

} // namespace GLGameModeSwitchDetail

#define GL_GAME_MODE_MULTI_SWITCH_COMMON(Class)                                                              \
    GL_DECLARE_TARGET(Class)                                                                                 \
public:                                                                                                      \
    GL_SIGNAL_ARRAY_INDEX(Signal)                                                                            \
    GL_SIGNAL_INDEX(Else)

class GameModeMultiSwitchVOID : public GLGameModeSwitchDetail::MultiSwitch<GameModeMultiSwitchVOID> {
    GL_GAME_MODE_MULTI_SWITCH_COMMON(GameModeMultiSwitchVOID)
    void Oninput() { ProcessInput(nullptr); }
    // A void signal passes a 64-bit zero.
    static const void* Passed(void*) {
        // Static because its address is returned and must stay valid after this function ends. The
        // null pointer that Oninput hands to ProcessInput is thereby replaced before it reaches a
        // receiver.
        static const long long zero = 0;
        return &zero;
    }
};
class GameModeMultiSwitchBOOL : public GLGameModeSwitchDetail::MultiSwitch<GameModeMultiSwitchBOOL> {
    GL_GAME_MODE_MULTI_SWITCH_COMMON(GameModeMultiSwitchBOOL)
    void Oninput(const bool& value) { ProcessInput(const_cast<bool*>(&value)); }
    // The pointer still addresses the value given to Oninput, so it holds good during that call
    // only. The const_cast in the slot is there because ProcessInput takes a plain void*; const is
    // restored here.
    static const void* Passed(void* value) { return value; }
};
class GameModeMultiSwitchINT : public GLGameModeSwitchDetail::MultiSwitch<GameModeMultiSwitchINT> {
    GL_GAME_MODE_MULTI_SWITCH_COMMON(GameModeMultiSwitchINT)
    void Oninput(const long long& value) { ProcessInput(const_cast<long long*>(&value)); }
    static const void* Passed(void* value) { return value; }
};
class GameModeMultiSwitchFLOAT : public GLGameModeSwitchDetail::MultiSwitch<GameModeMultiSwitchFLOAT> {
    GL_GAME_MODE_MULTI_SWITCH_COMMON(GameModeMultiSwitchFLOAT)
    void Oninput(const float& value) { ProcessInput(const_cast<float*>(&value)); }
    static const void* Passed(void* value) { return value; }
};
class GameModeMultiSwitchSTRING : public GLGameModeSwitchDetail::MultiSwitch<GameModeMultiSwitchSTRING> {
    GL_GAME_MODE_MULTI_SWITCH_COMMON(GameModeMultiSwitchSTRING)
    void Oninput(const GLUcs2& value) { ProcessInput(const_cast<GLUcs2*>(&value)); }
    static const void* Passed(void* value) { return value; }
};

#undef GL_GAME_MODE_MULTI_SWITCH_COMMON
