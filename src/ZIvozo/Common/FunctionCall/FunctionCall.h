#pragma once

// Function calls of the table logic. A logic file builds a routine out of objects: a
// function object (FunctionCall_<A>_<R>) starts the routine's body with its Called signal
// and ends the call when the body signals its Return slot; caller objects
// (FunctionCaller_<A>_<R>) name one function, call it through their Call slot and pass the
// result on through their own Return signal. A function serves one call at a time; calls
// that arrive while it is busy wait in its queue.
//
// A is the argument type, R the return type, each one of VOID, BOOL, INT, FLOAT, STRING.
// The 25 function classes, the 25 caller classes and the callers' function-reference
// providers are generated from one table of type pairs (GL_FUNCTION_CALL_PAIRS).
//
// Every state change happens before the signal that may re-enter: a handler of calling,
// Called or Return may call, cancel or return again, and what it finds is consistent.

#include <type_traits>

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"

// ---- value types ------------------------------------------------------------------------------

// The C++ type and the value provider of each value-type name.
struct GLFCType_VOID {
    typedef GLVoid Type;
    typedef GLVoidPVP Provider;
};
struct GLFCType_BOOL {
    typedef bool Type;
    typedef GLBoolPVP Provider;
};
struct GLFCType_INT {
    typedef long long Type;
    typedef GLInt64PVP Provider;
};
struct GLFCType_FLOAT {
    typedef float Type;
    typedef GLFloatPVP Provider;
};
struct GLFCType_STRING {
    typedef GLUcs2 Type;
    typedef GLUcs2PVP Provider;
};

// The table of types and of pairs, A first: X(A) and X(A, R) in registration order.
#define GL_FUNCTION_CALL_TYPES(X) X(VOID) X(BOOL) X(INT) X(FLOAT) X(STRING)
#define GL_FUNCTION_CALL_PAIRS_OF(X, A) X(A, VOID) X(A, BOOL) X(A, INT) X(A, FLOAT) X(A, STRING)
#define GL_FUNCTION_CALL_PAIRS(X)                                                                            \
    GL_FUNCTION_CALL_PAIRS_OF(X, VOID)                                                                       \
    GL_FUNCTION_CALL_PAIRS_OF(X, BOOL)                                                                       \
    GL_FUNCTION_CALL_PAIRS_OF(X, INT)                                                                        \
    GL_FUNCTION_CALL_PAIRS_OF(X, FLOAT)                                                                      \
    GL_FUNCTION_CALL_PAIRS_OF(X, STRING)

namespace GLFunctionCallDetail {
// A value a queue entry keeps: texts are copied into storage of the entry's own, so that a
// waiting call keeps its argument whatever happens to the text the caller was given.
template <class T> inline void KeepCopy(T& to, const T& from) {
    to = from;
}
template <> inline void KeepCopy<GLUcs2>(GLUcs2& to, const GLUcs2& from) {
    to.Set(from.GetText(), unsigned(from.GetLength() < 0 ? 0 : from.GetLength()));
}
// Emits a value of type T. A VOID value travels as every void signal does, a pointer to a
// 64-bit zero, since the slots it reaches may read one.
template <class T> inline void Emit(GLTarget* source, int signalIndex, const void* value) {
    if constexpr (std::is_same_v<T, GLVoid>)
        source->EmitSignal(signalIndex);
    else
        source->EmitSignal(signalIndex, value);
}
// Two's complement steps of a count that a logic file or a save may have set to anything.
inline long long Step(long long value, long long delta) {
    return (long long)((unsigned long long)value + (unsigned long long)delta);
}
} // namespace GLFunctionCallDetail

// ---- caller side --------------------------------------------------------------------------

class FunctionCallBase;

class FunctionCallerBase : public GLTarget {
    GL_DECLARE_TARGET(FunctionCallerBase)
public:
    GL_SIGNAL_INDEX(maxConcurrencyReached)

    // The hot-seat rule leaves this caller out: its function's SkipHotseat.
    virtual bool GetCallSkipHotSeat() = 0;
    // Emits calling with the argument.
    virtual void CallCalling(const void* argument) = 0;
    // Emits the caller's Return with the result, uncopied.
    virtual void CallReturn(const void* result) = 0;

    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;

    // Admits one call (Called rises) or refuses it with maxConcurrencyReached.
    bool StartCall();
    // Refuses a call: maxConcurrencyReached, nothing else changes.
    void RefuseCall() { EmitSignal(SignalmaxConcurrencyReachedIndex()); }
    // One pending call of this caller is gone.
    void EndCall() { Called = GLFunctionCallDetail::Step(Called, -1); }

    void SetCalled(const long long& value) { Called = value; }
    long long& GetCalled() { return Called; }
    void SetSkipHotseat(const bool& value) { SkipHotseat = value; }
    bool& GetSkipHotseat() { return SkipHotseat; }
    void SetmaxConcurrency(const long long& value) { maxConcurrency = value; }
    long long& GetmaxConcurrency() { return maxConcurrency; }

    // Calls of this caller in progress or waiting at its function.
    long long Called = 0;
    // Kept and saved; the hot-seat rule follows the function's flag.
    bool SkipHotseat = false;
    long long maxConcurrency = 1;
};

GL_DECLARE_OBJECT_PVP(FunctionCallerBase, FunctionCallerBase)

// ---- function side ----------------------------------------------------------------------

class FunctionCallBase : public GLTarget {
    GL_DECLARE_TARGET(FunctionCallBase)
public:
    enum { QueueType_STACK = 0, QueueType_QUEUE = 1 };

    GL_SIGNAL_INDEX(return_without_call)

    // Emits Called with the argument.
    virtual void CallCalled(const void* argument) = 0;

    bool IsPropertySerializable(const GLPropertyDesc& property) override;

    // Whether a call could start now. At the signal nesting bound its calling and Called
    // would be dropped, the body would never run to its Return, and the function would stay
    // busy for good.
    bool CanStartCall() const { return !engine || engine->CanDeliver(); }

    // A call arrives: started at once when idle, else queued while there is room, else
    // dropped (the caller's count given back).
    template <class T>
    void Call(FCStackEntry<T>& inProgress, Qo::DynamicArray<FCStackEntry<T>>& queue,
              FunctionCallerBase* caller, const T& argument);
    // The body returns: the attached caller (if any) is answered, then, when the function
    // is still idle, the last waiting entry is started.
    template <class T>
    void Return(FCStackEntry<T>& inProgress, Qo::DynamicArray<FCStackEntry<T>>& queue, const void* result);
    // Removes the caller's entry that would be served last; false when it has none.
    template <class T>
    static bool CancelIfNotStarted(Qo::DynamicArray<FCStackEntry<T>>& queue, FunctionCallerBase* caller);

    void SetSkipHotseat(const bool& value) { SkipHotseat = value; }
    bool& GetSkipHotseat() { return SkipHotseat; }
    void SetqueueSize(const long long& value) { queueSize = value; }
    long long& GetqueueSize() { return queueSize; }
    void SetqueueType(const int& value) { queueType = value; }
    int& GetqueueType() { return queueType; }

    bool SkipHotseat = false;
    // Most calls that may wait; the call in progress is not counted.
    long long queueSize = 42;
    int queueType = QueueType_QUEUE;

protected:
    // Whether a caller loaded into an entry is of this function's own caller class, so that
    // its argument and result types are this function's. Base classes accept none.
    bool IsOwnCaller(const FunctionCallerBase* caller) const;
};

// The shared part of the five typed function bases.
template <class T> class FunctionCallTyped : public FunctionCallBase {
public:
    typedef T ArgumentType;
    typedef FCStackEntry<T> Entry;
    typedef Qo::DynamicArray<Entry> EntryQueue;

    void CallCalled(const void* argument) override {
        GLFunctionCallDetail::Emit<T>(this, SignalCalledIndex(), argument);
    }
    // Idle with nothing waiting; the argument of the last call stays.
    void Reset() override {
        Queue.removeAll();
        CallInProgress.caller = nullptr;
    }
    // A save names callers by index: entries whose caller is not of this function's caller
    // class would hand values of the wrong type to it, so they are dropped.
    void Load(DataBufferIOHandler& io, unsigned version) override {
        FunctionCallBase::Load(io, version);
        if (CallInProgress.caller && !IsOwnCaller(CallInProgress.caller))
            CallInProgress.caller = nullptr;
        for (int i = Queue.count - 1; i >= 0; --i) {
            if (!IsOwnCaller(Queue[i].caller))
                Queue.removeAt(i);
        }
    }

    void SetCallInProgress(const Entry& value) {
        CallInProgress.caller = value.caller;
        GLFunctionCallDetail::KeepCopy(CallInProgress.value, value.value);
    }
    Entry& GetCallInProgress() { return CallInProgress; }
    void SetQueue(const EntryQueue& value) {
        if (&value == &Queue)
            return;
        Queue.removeAll();
        Queue.reserve(value.count);
        for (int i = 0; i < value.count; ++i) {
            Entry& entry = Queue.add(Entry{value[i].caller, T()});
            GLFunctionCallDetail::KeepCopy(entry.value, value[i].value);
        }
    }
    EntryQueue& GetQueue() { return Queue; }

    static int& SignalCalledIndex() {
        static int index = -1;
        return index;
    }

    // Appends CallInProgress, Queue and Called to a copy of FunctionCallBase's descriptor.
    template <class P> static void SetupTyped(GLTargetDesc& desc);

    // The call being served; caller null when the function is idle.
    Entry CallInProgress{nullptr, T()};
    // The waiting calls; the last one is served next.
    EntryQueue Queue;
};

template <class T> template <class P> void FunctionCallTyped<T>::SetupTyped(GLTargetDesc& desc) {
    static GLFCStackEntryPVP<T, P> inProgressProvider;
    static GLArrayPVP<Entry, GLFCStackEntryPVP<T, P>> queueProvider;
    desc.AddProperty<&FunctionCallTyped::SetCallInProgress, &FunctionCallTyped::GetCallInProgress>(
        "CallInProgress", &inProgressProvider, 3);
    desc.AddProperty<&FunctionCallTyped::SetQueue, &FunctionCallTyped::GetQueue>("Queue", &queueProvider, 3);
    desc.AddSignal("Called", GLArgumentType<T>::Name(), SignalCalledIndex());
}

// The shared part of the five typed caller bases.
template <class T> class FunctionCallerTyped : public FunctionCallerBase {
public:
    typedef T ArgumentType;

    // The function this caller calls; null when none is set.
    virtual FunctionCallTyped<T>* GetCallFunction() = 0;

    void CallCalling(const void* argument) override {
        GLFunctionCallDetail::Emit<T>(this, SignalcallingIndex(), argument);
    }

    // Slot Call. A caller without a function does nothing. A call that would start at the
    // signal nesting bound is refused like one over the limit.
    void OnCall(const T& argument) {
        FunctionCallTyped<T>* function = GetCallFunction();
        if (!function)
            return;
        if (!function->CallInProgress.caller && !function->CanStartCall()) {
            RefuseCall();
            return;
        }
        if (!StartCall())
            return;
        function->Call(function->CallInProgress, function->Queue, this, argument);
    }
    // Slot cancelIfNotStarted.
    void SlotHandlercancelIfNotStarted() {
        FunctionCallTyped<T>* function = GetCallFunction();
        if (function)
            FunctionCallBase::CancelIfNotStarted(function->Queue, this);
    }
    // Slot cancel.
    void SlotHandlercancel() { Oncancel(); }
    // Detaches this caller's call in progress (its body runs on and later returns to no
    // one), then removes one waiting entry of this caller.
    void Oncancel() {
        FunctionCallTyped<T>* function = GetCallFunction();
        if (!function)
            return;
        if (function->CallInProgress.caller == this) {
            EndCall();
            function->CallInProgress.caller = nullptr;
        }
        FunctionCallBase::CancelIfNotStarted(function->Queue, this);
    }

    static int& SignalcallingIndex() {
        static int index = -1;
        return index;
    }

    // Appends the slots and the calling signal to a copy of FunctionCallerBase's descriptor.
    static void SetupTyped(GLTargetDesc& desc) {
        desc.AddSlot<&FunctionCallerTyped::SlotHandlercancelIfNotStarted>("cancelIfNotStarted");
        desc.AddSlot<&FunctionCallerTyped::SlotHandlercancel>("cancel");
        desc.AddSlot<&FunctionCallerTyped::OnCall>("Call");
        desc.AddSignal("calling", GLArgumentType<T>::Name(), SignalcallingIndex());
    }
};

// ---- the call machinery -------------------------------------------------------------------

template <class T>
void FunctionCallBase::Call(FCStackEntry<T>& inProgress, Qo::DynamicArray<FCStackEntry<T>>& queue,
                            FunctionCallerBase* caller, const T& argument) {
    if (!inProgress.caller) {
        inProgress.caller = caller;
        caller->CallCalling(&argument);
        // A calling handler may have cancelled the call.
        if (inProgress.caller)
            CallCalled(&argument);
        return;
    }
    if ((long long)queue.count >= queueSize) {
        // No room: the call is no longer pending.
        caller->EndCall();
        return;
    }
    FCStackEntry<T> entry{caller, T()};
    GLFunctionCallDetail::KeepCopy(entry.value, argument);
    // Calls are taken from the end: STACK serves the newest, QUEUE the oldest.
    if (queueType == QueueType_STACK)
        queue.add(entry);
    else
        queue.addAt(0, entry);
}

template <class T>
void FunctionCallBase::Return(FCStackEntry<T>& inProgress, Qo::DynamicArray<FCStackEntry<T>>& queue,
                              const void* result) {
    FunctionCallerBase* caller = inProgress.caller;
    if (caller) {
        inProgress.caller = nullptr;
        caller->EndCall();
        caller->CallReturn(result);
    } else {
        EmitSignal(Signalreturn_without_callIndex());
    }
    // A call made while the result was delivered found the function idle and is now the
    // call in progress; the waiting entries wait for its return. At the nesting bound they
    // wait for the next return as well.
    if (inProgress.caller || queue.count == 0 || !CanStartCall())
        return;
    inProgress.caller = queue.getLast().caller;
    GLFunctionCallDetail::KeepCopy(inProgress.value, queue.getLast().value);
    queue.remove();
    // The signals carry a copy of their own: a handler may replace the call in progress.
    T argument{};
    GLFunctionCallDetail::KeepCopy(argument, inProgress.value);
    if (!inProgress.caller)
        return;
    inProgress.caller->CallCalling(&argument);
    if (inProgress.caller)
        CallCalled(&argument);
}

template <class T>
bool FunctionCallBase::CancelIfNotStarted(Qo::DynamicArray<FCStackEntry<T>>& queue,
                                          FunctionCallerBase* caller) {
    for (int i = 0; i < queue.count; ++i) {
        if (queue[i].caller == caller) {
            queue.removeAt(i);
            caller->EndCall();
            return true;
        }
    }
    return false;
}

// ---- the typed bases ------------------------------------------------------------------------

#define GL_FUNCTION_CALL_DECLARE_BASES(A)                                                                    \
    class FunctionCall_##A##_Base : public FunctionCallTyped<GLFCType_##A::Type> {                           \
        GL_DECLARE_TARGET(FunctionCall_##A##_Base)                                                           \
    };                                                                                                       \
    class FunctionCaller_##A##_Base : public FunctionCallerTyped<GLFCType_##A::Type> {                       \
        GL_DECLARE_TARGET(FunctionCaller_##A##_Base)                                                         \
    };

GL_FUNCTION_CALL_TYPES(GL_FUNCTION_CALL_DECLARE_BASES)

#undef GL_FUNCTION_CALL_DECLARE_BASES

// ---- the 25 functions, the 25 callers and their function references ------------------------

#define GL_FUNCTION_CALL_DECLARE_PAIR(A, R)                                                                  \
    class FunctionCall_##A##_##R : public FunctionCall_##A##_Base {                                          \
        GL_DECLARE_TARGET(FunctionCall_##A##_##R)                                                            \
    public:                                                                                                  \
        typedef GLFCType_##R::Type ResultType;                                                               \
        /* Slot Return: the result goes on to the caller uncopied. */                                        \
        void OnReturn(const ResultType& result) { Return(CallInProgress, Queue, &result); }                  \
    };                                                                                                       \
    GL_DECLARE_OBJECT_PVP(FunctionCall_##A##_##R, FunctionCall_##A##_##R)                                    \
    class FunctionCaller_##A##_##R : public FunctionCaller_##A##_Base {                                      \
        GL_DECLARE_TARGET(FunctionCaller_##A##_##R)                                                          \
    public:                                                                                                  \
        typedef GLFCType_##R::Type ResultType;                                                               \
        GL_SIGNAL_INDEX(Return)                                                                              \
        void Initialize() override {}                                                                        \
        bool GetCallSkipHotSeat() override { return Function && Function->SkipHotseat; }                     \
        void CallReturn(const void* result) override {                                                       \
            GLFunctionCallDetail::Emit<ResultType>(this, SignalReturnIndex(), result);                       \
        }                                                                                                    \
        FunctionCallTyped<GLFCType_##A::Type>* GetCallFunction() override { return Function; }               \
        void SetFunction(FunctionCall_##A##_##R* const& function) { Function = function; }                   \
        FunctionCall_##A##_##R** GetFunction() { return &Function; }                                         \
        /* Not owned; none until set. */                                                                     \
        FunctionCall_##A##_##R* Function = nullptr;                                                          \
    };

GL_FUNCTION_CALL_PAIRS(GL_FUNCTION_CALL_DECLARE_PAIR)

#undef GL_FUNCTION_CALL_DECLARE_PAIR

// The registration list of the function-call classes, in its fixed order.
const GLTypeRegistrar* GLFunctionCallRegistrars(int& count);
