/*
 * Compiles and runs scripts on one shared VM and keeps script objects alive through counted
 * references. Init opens the VM; without it CompileBuffer returns a null reference. A compiled
 * closure is held by a cSQRef, and RunInternal pushes it with its `this` and calls it. Values
 * travel over the VM stack: they are pushed, taken into a reference and popped, and callers of
 * RunInternal clear what it leaves there.
 */
#include "Squirrel/SQVM.h"

#include "Qo/Log.h"
#include "Squirrel/SQStack.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

cSQVM gSQVM;

Qo::Log& log_squirrel = *new Qo::Log(Qo::log, Qo::PureString("squirrel", 8), Qo::LogLevel_NOTICE);

// ---- cSQRef ----

cSQRef::cSQRef(const cSQRef& other) : m_Object(), m_VM(other.m_VM) {
    if (m_VM) {
        m_Object = other.m_Object;
        ScriptVM::addRef(m_VM, m_Object);
    }
}

cSQRef& cSQRef::operator=(const cSQRef& other) {
    // Release below would drop the reference and clear the handle before they could be copied from
    // itself.
    if (this == &other)
        return *this;
    Release();
    // A null source leaves this reference null through the cleared handle, while m_VM keeps its
    // old value.
    if (other.m_VM) {
        m_VM = other.m_VM;
        m_Object = other.m_Object;
        ScriptVM::addRef(m_VM, m_Object);
    }
    return *this;
}

void cSQRef::Set(SQVM* vm, int index) {
    Release();
    m_VM = vm;
    m_Object = ScriptVM::handleAt(vm, index);
    ScriptVM::addRef(vm, m_Object);
}

void cSQRef::Release() {
    if (m_VM)
        ScriptVM::release(m_VM, m_Object);
    ScriptVM::clearHandle(m_Object);
}

void cSQRef::Push(SQVM* vm) const {
    if (IsNull())
        ScriptVM::pushNull(vm);
    else
        ScriptVM::pushHandle(vm, m_Object);
}

// ---- cSQVM ----

cSQVM::~cSQVM() {
    m_RootTable.Release();
}

void cSQVM::Init() {
    if (m_VM)
        return;
    m_VM = ScriptVM::open(1024);
    ScriptVM::setHooks(m_VM, &PrintFunc, &ErrorFunc);
    ScriptVM::pushRoot(m_VM);
    m_RootTable.Set(m_VM, -1);
    ScriptVM::pop(m_VM, 1);
}

void cSQVM::PrintFunc(SQVM*, const char*, ...) {}

void cSQVM::ErrorFunc(SQVM*, const char* format, ...) {
    if (!log_squirrel.isEnabled(Qo::LogLevel_ERROR))
        return;
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    int n = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (n < 0)
        return;
    // vsnprintf returns the untruncated length: a 600-character message gives n = 600, but the
    // buffer holds 511 characters and the terminator.
    n = n < int(sizeof line) ? n : int(sizeof line) - 1;
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        --n;
    log_squirrel.log_(Qo::LogLevel_ERROR, "%n", Qo::PureString(line, n));
}

cSQRef cSQVM::CompileBuffer(const Qo::PureString& source, const Qo::PureString& name) {
    cSQRef closure;
    if (!m_VM)
        return closure;
    const Qo::StringZeroTerminator<256> sourceName(name);
    if (ScriptVM::compile(m_VM, source.getText() ? source.getText() : "", source.getLength(), sourceName)) {
        closure.Set(m_VM, -1);
        ScriptVM::pop(m_VM, 1);
    } else {
        PrintLastError();
    }
    return closure;
}

void cSQVM::PrintLastError() {
    if (!m_VM)
        return;
    ScriptVM::pushLastError(m_VM);
    ScriptVM::pop(m_VM, 1);
}

cSQRef cSQVM::CreateFunction(SQFUNCTION function, const char* name, const char* typeMask, void* userData,
                             int size) {
    cSQRef closure;
    // The name waits on the stack as the slot's key. User data is copied into VM memory and
    // becomes the closure's one free variable, so the caller's buffer need not outlive this call.
    ScriptVM::pushString(m_VM, name, -1);
    const bool free = userData != nullptr && size > 0;
    if (free)
        std::memcpy(ScriptVM::newUserData(m_VM, size), userData, size_t(size));
    ScriptVM::newNativeClosure(m_VM, function, free ? 1 : 0);
    closure.Set(m_VM, -1);
    if (typeMask == nullptr) {
        ScriptVM::setArgumentMask(m_VM, -1, nullptr);
    } else if (typeMask[0] == '*') {
        ScriptVM::setArgumentMask(m_VM, -1, "*");
    } else {
        // The first entry describes `this`: a table, class or instance. A typeMask of "i" gives
        // "t|y|xi".
        Qo::String mask("t|y|x");
        mask += Qo::PureString(typeMask);
        const Qo::StringZeroTerminator<64> text(mask);
        ScriptVM::setArgumentMask(m_VM, -1, text);
    }
    // The closure is at -1, its name at -2 and the receiving table or class at -3.
    ScriptVM::storeSlot(m_VM, -3);
    return closure;
}

// ---- cSQScript ----

void cSQScript::Create(const Qo::PureString& source) {
    // A compile error makes m_Closure null, dropping any earlier script, and Run then does
    // nothing.
    m_Closure = gSQVM.CompileBuffer(source, "cSQScript::Create");
}

// On success the closure stays on the stack, with the result above it if wanted; on failure the
// closure stays alone. Callers pop two entries or one to match.
bool cSQScript::RunInternal(const cSQRef& self, bool wantsResult) const {
    SQVM* vm = gSQVM.m_VM;
    m_Closure.Push(vm);
    if (self.IsNull())
        ScriptVM::pushRoot(vm);
    else
        self.Push(vm);
    if (!ScriptVM::call(vm, 1, wantsResult)) {
        gSQVM.PrintLastError();
        return false;
    }
    return true;
}

void cSQScript::Run(const cSQRef& self) const {
    if (!IsCompiled())
        return;
    RunInternal(self, false);
    ScriptVM::pop(gSQVM.m_VM, 1);
}

void cSQScript::Run(const cSQRef& self, bool& result) const {
    if (!IsCompiled())
        return;
    SQVM* vm = gSQVM.m_VM;
    if (RunInternal(self, true)) {
        result = PopBoolFromSQStack(vm, ScriptVM::getTop(vm));
        ScriptVM::pop(vm, 2);
    } else {
        ScriptVM::pop(vm, 1);
    }
}
