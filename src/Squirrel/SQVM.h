#pragma once

// The program's one script VM (`gSQVM`), counted references to its objects and compiled
// scripts. The VM is used on the main thread only.

#include "Qo/String.h"
#include "ScriptVM/ScriptVM.h"

using SQVM = ScriptVM::SQVM;
typedef int (*SQFUNCTION)(SQVM* vm);

class cClassRTIBase;
struct cObjectPtr;
namespace Qo {
class Log;
}

// The "squirrel" log (script errors). Never destroyed: a log destroyed after the root log at
// exit would unlink from a dead root.
extern Qo::Log& log_squirrel;

// A counted reference to one object of a VM.
class cSQRef {
public:
    cSQRef() {}
    cSQRef(const cSQRef& other);
    cSQRef& operator=(const cSQRef& other);
    virtual ~cSQRef() { Release(); }

    // Takes the object at that stack index.
    void Set(SQVM* vm, int index);
    void Release();
    bool IsNull() const { return m_VM == nullptr || ScriptVM::isNull(m_Object); }
    // [+1]; pushes null when the reference is null.
    void Push(SQVM* vm) const;

    ScriptVM::Handle m_Object;
    SQVM* m_VM = nullptr;
};

class cSQVM {
public:
    cSQVM() {}
    ~cSQVM();
    cSQVM(const cSQVM&) = delete;
    cSQVM& operator=(const cSQVM&) = delete;

    // Opens the VM (1024 stack slots) once; later calls do nothing.
    void Init();
    SQVM* GetVM() const { return m_VM; }

    static void PrintFunc(SQVM* vm, const char* format, ...);
    // One line (source, line, message) to the "squirrel" log.
    static void ErrorFunc(SQVM* vm, const char* format, ...);

    // The compiled closure, or a null reference after a compile error; the stack is as before.
    cSQRef CompileBuffer(const Qo::PureString& source, const Qo::PureString& name);
    // Fetches the last error and drops it (the error function has logged it already).
    void PrintLastError();
    // Stores a native closure under name in the table or class on top of the stack.
    cSQRef CreateFunction(SQFUNCTION function, const char* name, const char* typeMask, void* userData,
                          int size);

    // The run-time class records' side of the VM, defined with the records
    // (GUI/RTISystem/ClassRTI.cpp), which sit above the VM: a record's script class, and an
    // object's script instance.
    cSQRef CreateClass(cClassRTIBase* record, SQFUNCTION get, SQFUNCTION set, SQFUNCTION call);
    // [+1] an instance of the record's script class over the object; false (stack as before)
    // for the null pair or a record without script class.
    bool PushObject(cObjectPtr object);
    cSQRef CreateObjectRef(cObjectPtr object);

    SQVM* m_VM = nullptr;
    cSQRef m_RootTable;
};

extern cSQVM gSQVM;

// A compiled script, run with an RTI object's script instance (or the root table) as `this`.
class cSQScript {
public:
    cSQScript() {}
    virtual ~cSQScript() {}

    void Create(const Qo::PureString& source);
    bool IsCompiled() const { return !m_Closure.IsNull(); }
    void Run(const cSQRef& self) const;
    // result is set only when the script ran; a non-bool result reads as false.
    void Run(const cSQRef& self, bool& result) const;
    bool RunInternal(const cSQRef& self, bool wantsResult) const;

    cSQRef m_Closure;
};
