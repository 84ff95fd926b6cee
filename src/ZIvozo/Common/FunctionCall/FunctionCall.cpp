/*
 * Describes the function and caller classes to the type system, giving each its properties, slots
 * and signals, and decides which pending calls a save keeps. Descriptors build up in layers: a
 * root class copies GLTarget's, a typed base copies the root's, and a pair class copies its typed
 * base's and adds the parts that depend on the return type. The macros expand over the type tables
 * of the header, so one table drives the classes, their descriptors and their registration. At run
 * time a caller admits a call here with StartCall before the header's templates start or queue it,
 * and a loading function checks its stored callers here with IsOwnCaller.
 */
#include "ZIvozo/Common/FunctionCall/FunctionCall.h"

#include <cstring>

namespace {

const int saved = GLConstants::propertyFlagSerializable;
// Saved, with bit 0 as well (counts and queues).
const int savedState = 3;

// True while the host stores or restores one player's state in a hot-seat game.
bool InHotseatSave(GLEngine* engine) {
    // Without an engine the answer is false, so the ordinary serialization rules apply.
    return engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode"));
}

} // namespace

// ---- FunctionCallerBase ------------------------------------------------------------------------

GL_IMPLEMENT_ABSTRACT_TARGET(FunctionCallerBase)

void FunctionCallerBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The last argument is true for the abstract bases and false for the concrete pairs further
    // down.
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FunctionCallerBase", &FunctionCallerBase::Create,
                   true);
    // The providers are static because the descriptor is handed their addresses, which have to
    // outlive this function. Their defaults repeat the initial values of the members; keep the two
    // in step.
    static GLInt64PVP calledProvider(0);
    static GLBoolPVP skipHotseatProvider(false);
    static GLInt64PVP maxConcurrencyProvider(1);
    // Called carries the same flags as the function's CallInProgress and Queue, the entries it
    // counts.
    desc.AddProperty<&FunctionCallerBase::SetCalled, &FunctionCallerBase::GetCalled>(
        "Called", &calledProvider, savedState);
    desc.AddProperty<&FunctionCallerBase::SetSkipHotseat, &FunctionCallerBase::GetSkipHotseat>(
        "SkipHotseat", &skipHotseatProvider, saved);
    desc.AddProperty<&FunctionCallerBase::SetmaxConcurrency, &FunctionCallerBase::GetmaxConcurrency>(
        "maxConcurrency", &maxConcurrencyProvider, saved);
    desc.AddSignal("maxConcurrencyReached", "void", SignalmaxConcurrencyReachedIndex());
    GLTarget::RegisterTarget(&desc);
}

// A caller's properties are kept or left out together with those of its function, since both sides
// consult the function's flag: a count without its queue entries, or the reverse, would not fit. A
// caller with no function set is kept, because GetCallSkipHotSeat is then false.
bool FunctionCallerBase::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!GLTarget::IsPropertySerializable(property))
        return false;
    // The caller's own SkipHotseat plays no part: it follows its function.
    if (InHotseatSave(engine))
        return !GetCallSkipHotSeat();
    return true;
}

// The limit, the flag and the function reference stay. A function's own Reset empties its queue
// without calling EndCall, so the count agrees with the queue only when both sides are reset.
void FunctionCallerBase::Reset() {
    Called = 0;
}

// With the default limit of 1, calls at Called 0 and 1 are admitted and one at 2 is refused; a
// limit of -1 refuses even at 0. Each admission has to be paid back by one EndCall, which happens
// when the call returns, is cancelled or finds the queue full.
bool FunctionCallerBase::StartCall() {
    // Equal still admits: maxConcurrency + 1 calls may be pending.
    if (Called > maxConcurrency) {
        RefuseCall();
        return false;
    }
    // Counted before OnCall hands the call to the function, because a full queue gives the count
    // back at once. Step wraps around instead of overflowing a signed value.
    Called = GLFunctionCallDetail::Step(Called, 1);
    return true;
}

// ---- FunctionCallBase ----------------------------------------------------------------------------

GL_IMPLEMENT_ABSTRACT_TARGET(FunctionCallBase)

void FunctionCallBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FunctionCallBase", &FunctionCallBase::Create,
                   true);
    static GLBoolPVP skipHotseatProvider(false);
    // Matches the initial value of queueSize.
    static GLInt64PVP queueSizeProvider(42);
    // The default is QUEUE, not the list's first label.
    static GLQueueTypePVP queueTypeProvider(QueueType_QUEUE);
    desc.AddProperty<&FunctionCallBase::SetSkipHotseat, &FunctionCallBase::GetSkipHotseat>(
        "SkipHotseat", &skipHotseatProvider, saved);
    desc.AddProperty<&FunctionCallBase::SetqueueSize, &FunctionCallBase::GetqueueSize>(
        "queueSize", &queueSizeProvider, saved);
    desc.AddProperty<&FunctionCallBase::SetqueueType, &FunctionCallBase::GetqueueType>(
        "queueType", &queueTypeProvider, saved);
    // Return emits this when no caller is attached, which includes a body that finishes after its
    // call was cancelled.
    desc.AddSignal("return_without_call", "void", Signalreturn_without_callIndex());
    GLTarget::RegisterTarget(&desc);
}

// Here the function's own flag decides, the same one its callers ask for.
bool FunctionCallBase::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!GLTarget::IsPropertySerializable(property))
        return false;
    if (InHotseatSave(engine))
        return !SkipHotseat;
    return true;
}

// Derives the caller class name from this function's class name and tests the caller against it.
// For FunctionCall_INT_BOOL the rest is the 8 characters INT_BOOL, giving FunctionCaller_INT_BOOL.
// On false, Load detaches the call in progress or drops the queue entry.
bool FunctionCallBase::IsOwnCaller(const FunctionCallerBase* caller) const {
    if (!caller || !caller->desc || !desc)
        return false;
    // FunctionCall_<A>_<R> is called by FunctionCaller_<A>_<R>.
    static const char functionPrefix[] = "FunctionCall_";
    static const char callerPrefix[] = "FunctionCaller_";
    // sizeof counts the terminating zero, hence the minus one: 13 and 15 characters.
    const int functionPrefixLength = int(sizeof(functionPrefix)) - 1;
    const int callerPrefixLength = int(sizeof(callerPrefix)) - 1;
    const GLStr& name = desc->name;
    const int rest = name.GetLength() - functionPrefixLength;
    char expected[64];
    // The length test comes first, so memcmp reads only characters the name has. The sum test
    // keeps both copies inside the buffer; exactly 64 is allowed because no terminator is written
    // and the length is passed along. The longest pair, STRING_STRING, needs 15 + 13 = 28.
    if (rest <= 0 || callerPrefixLength + rest > int(sizeof(expected)) ||
        std::memcmp(name.GetText(), functionPrefix, size_t(functionPrefixLength)) != 0)
        return false;
    std::memcpy(expected, callerPrefix, size_t(callerPrefixLength));
    std::memcpy(expected + callerPrefixLength, name.GetText() + functionPrefixLength, size_t(rest));
    return GLTarget::IsInstanceOf(caller->desc, Qo::PureString(expected, callerPrefixLength + rest));
}

// ---- the typed bases ------------------------------------------------------------------------------

#define GL_FUNCTION_CALL_IMPLEMENT_BASES(A)                                                                  \
    GL_IMPLEMENT_ABSTRACT_TARGET(FunctionCall_##A##_Base)                                                    \
    void FunctionCall_##A##_Base::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {                    \
        desc.SetupFrom(*FunctionCallBase::GetDescStatic(), registered, "FunctionCall_" #A "_Base",           \
                       &FunctionCall_##A##_Base::Create, true);                                              \
        SetupTyped<GLFCType_##A::Provider>(desc);                                                            \
        GLTarget::RegisterTarget(&desc);                                                                     \
    }                                                                                                        \
    GL_IMPLEMENT_ABSTRACT_TARGET(FunctionCaller_##A##_Base)                                                  \
    void FunctionCaller_##A##_Base::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {                  \
        desc.SetupFrom(*FunctionCallerBase::GetDescStatic(), registered, "FunctionCaller_" #A "_Base",       \
                       &FunctionCaller_##A##_Base::Create, true);                                            \
        SetupTyped(desc);                                                                                    \
        GLTarget::RegisterTarget(&desc);                                                                     \
    }

// Ten classes, two for each type. Only the function base passes a value provider to SetupTyped,
// since it stores arguments as properties while a caller base merely passes them on.
GL_FUNCTION_CALL_TYPES(GL_FUNCTION_CALL_IMPLEMENT_BASES)

#undef GL_FUNCTION_CALL_IMPLEMENT_BASES

// ---- the pairs ----------------------------------------------------------------------------------------

#define GL_FUNCTION_CALL_IMPLEMENT_PAIR(A, R)                                                                \
    GL_IMPLEMENT_TARGET(FunctionCall_##A##_##R)                                                              \
    void FunctionCall_##A##_##R::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {                     \
        desc.SetupFrom(*FunctionCall_##A##_Base::GetDescStatic(), registered, "FunctionCall_" #A "_" #R,     \
                       &FunctionCall_##A##_##R::Create, false);                                              \
        desc.AddSlot<&FunctionCall_##A##_##R::OnReturn>("Return");                                           \
        GLTarget::RegisterTarget(&desc);                                                                     \
    }                                                                                                        \
    GL_IMPLEMENT_TARGET(FunctionCaller_##A##_##R)                                                            \
    void FunctionCaller_##A##_##R::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {                   \
        desc.SetupFrom(*FunctionCaller_##A##_Base::GetDescStatic(), registered, "FunctionCaller_" #A "_" #R, \
                       &FunctionCaller_##A##_##R::Create, false);                                            \
        static GLObjectPVPFunctionCall_##A##_##R functionProvider;                                           \
        desc.AddProperty<&FunctionCaller_##A##_##R::SetFunction, &FunctionCaller_##A##_##R::GetFunction>(    \
            "Function", &functionProvider, saved);                                                           \
        desc.AddSignal("Return", GLArgumentType<ResultType>::Name(), SignalReturnIndex());                   \
        GLTarget::RegisterTarget(&desc);                                                                     \
    }

GL_FUNCTION_CALL_PAIRS(GL_FUNCTION_CALL_IMPLEMENT_PAIR)

#undef GL_FUNCTION_CALL_IMPLEMENT_PAIR

// ---- registration --------------------------------------------------------------------------------------

namespace {

// Each entry macro ends in its own comma, so the table expansions can stand side by side in the
// array below.
#define GL_FUNCTION_BASE_REGISTRAR(A) GL_TYPE_REGISTRAR(FunctionCall_##A##_Base),
#define GL_CALLER_BASE_REGISTRAR(A) GL_TYPE_REGISTRAR(FunctionCaller_##A##_Base),
#define GL_FUNCTION_REGISTRAR(A, R) GL_TYPE_REGISTRAR(FunctionCall_##A##_##R),
#define GL_CALLER_REGISTRAR(A, R) GL_TYPE_REGISTRAR(FunctionCaller_##A##_##R),

// The order feeds the type indices and the save layout: the two roots, the function bases,
// the functions, the caller bases, the callers.
// clang-format off
const GLTypeRegistrar functionCallRegistrars[] = {
    GL_TYPE_REGISTRAR(FunctionCallerBase),
    GL_TYPE_REGISTRAR(FunctionCallBase),
    GL_FUNCTION_CALL_TYPES(GL_FUNCTION_BASE_REGISTRAR)
    GL_FUNCTION_CALL_PAIRS(GL_FUNCTION_REGISTRAR)
    GL_FUNCTION_CALL_TYPES(GL_CALLER_BASE_REGISTRAR)
    GL_FUNCTION_CALL_PAIRS(GL_CALLER_REGISTRAR)
};
// clang-format on
GL_REGISTER_TYPES(functionCallRegistrars);

#undef GL_FUNCTION_BASE_REGISTRAR
#undef GL_CALLER_BASE_REGISTRAR
#undef GL_FUNCTION_REGISTRAR
#undef GL_CALLER_REGISTRAR

} // namespace

// The count follows from the array: 2 roots, 5 function bases, 25 functions, 5 caller bases and 25
// callers make 62. The array is static, so the pointer stays valid and the caller must not free
// it.
const GLTypeRegistrar* GLFunctionCallRegistrars(int& count) {
    count = int(sizeof(functionCallRegistrars) / sizeof(functionCallRegistrars[0]));
    return functionCallRegistrars;
}
