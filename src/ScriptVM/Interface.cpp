// The embedding interface: the stack, compiling and calling, handles, classes and natives.

#include "ScriptVM/ScriptMessages.h"
#include "ScriptVM/VMInternal.h"

#include "Qo/Fatal.h"

#include <cmath>
#include <cstring>

namespace ScriptVM {

namespace {

// The absolute slot of a frame index, or -1 outside the frame.
int slotIndex(SQVM* vm, int index) {
    // With frameBase 10 and top 13, indexes 1 to 3 give slots 10 to 12, and -1 to -3 give 12 down
    // to 10. Indexes 4, -4 and 0 give -1.
    if (index > 0) {
        const int at = vm->frameBase + index - 1;
        return at < vm->top ? at : -1;
    }
    if (index < 0) {
        const int at = vm->top + index;
        return at >= vm->frameBase ? at : -1;
    }
    return -1;
}

// The pointer leads into the stack itself, so it is good only until that cell is popped or
// overwritten.
const Value* valueAt(SQVM* vm, int index) {
    const int at = slotIndex(vm, index);
    return at < 0 ? nullptr : &vm->stack[at];
}

const Value* valueAt(SQVM* vm, int index, Type type) {
    const Value* v = valueAt(vm, index);
    return v && v->type() == type ? v : nullptr;
}

// A full stack is fatal here, unlike in the evaluator, which checks for room and raises a script
// error.
void push(SQVM* vm, Value&& v) {
    if (vm->top >= vm->capacity)
        Qo::fatal("script stack overflow: push onto a full stack");
    vm->stack[vm->top++] = static_cast<Value&&>(v);
}

// Clears the popped cells, so that those above top stay empty.
void cutTo(SQVM* vm, int top) {
    while (vm->top > top)
        vm->stack[--vm->top].clear();
}

// The error in vm->errorText becomes the last error and goes once to the error hook.
void reportError(SQVM* vm) {
    // The hook gets a fixed format with the message as its argument, so a percent sign in the
    // message is printed and not interpreted.
    vm->lastError = Value::adopt(newString(vm, vm->errorText.getText(), vm->errorText.getLength()));
    if (vm->error)
        vm->error(vm, "%s\n", asString(vm->lastError)->text);
}

// One mask letter as a set of type bits. `n` stands for integer and float together and `.` for
// every type. Zero means an unknown letter, which setArgumentMask rejects.
KindSet letterKinds(char c) {
    switch (c) {
    case 't':
        return 1u << unsigned(Type::Table);
    case 'y':
        return 1u << unsigned(Type::Class);
    case 'x':
        return 1u << unsigned(Type::Instance);
    case 's':
        return 1u << unsigned(Type::String);
    case 'n':
        return (1u << unsigned(Type::Integer)) | (1u << unsigned(Type::Float));
    case 'b':
        return 1u << unsigned(Type::Bool);
    case '.':
        return ~0u;
    default:
        return 0;
    }
}

} // namespace

SQVM* open(int slots) {
    if (slots < 2 * Limits::FreeSlots)
        Qo::fatal("ScriptVM::open: too few stack slots");
    SQVM* vm = new SQVM;
    vm->stack = new Value[size_t(slots)];
    vm->capacity = slots;
    vm->top = 0;
    vm->frameBase = 0;
    vm->print = nullptr;
    vm->error = nullptr;
    vm->objects = nullptr;
    vm->liveObjects = 0;
    vm->createdObjects = 0;
    vm->closing = false;
    vm->callDepth = 0;
    vm->evaluationDepth = 0;
    vm->steps = 0;
    vm->stepLimit = Limits::Steps;
    vm->hasRaised = false;
    // Made last, when the object list and counters already have their starting values.
    vm->root = Value::adopt(newTable(vm));
    return vm;
}

// Stack, root table and last error let go of their objects while the VM is still whole. The array
// must be empty before freeAllObjects, because delete[] destroys its Values after the objects are
// gone.
void close(SQVM* vm) {
    cutTo(vm, 0);
    vm->root.clear();
    vm->lastError.clear();
    freeAllObjects(vm);
    delete[] vm->stack;
    delete vm;
}

void setHooks(SQVM* vm, OutputFunction print, OutputFunction error) {
    vm->print = print;
    vm->error = error;
}

// Takes effect from the next step; the steps already counted are kept.
void setStepLimit(SQVM* vm, int64_t steps) {
    vm->stepLimit = steps;
}
int getLiveObjectCount(SQVM* vm) {
    return vm->liveObjects;
}
int64_t getCreatedObjectCount(SQVM* vm) {
    return vm->createdObjects;
}

void pushRoot(SQVM* vm) {
    push(vm, Value(vm->root));
}

// Pushes a closure on success and nothing on failure, when the message is left in lastError and
// sent to the hook. A negative length means zero-terminated text. The program is not run: call()
// does that.
bool compile(SQVM* vm, const char* text, int length, const char* source) {
    vm->lastError.clear();
    if (length < 0)
        length = int(std::strlen(text));
    Program* program = compileProgram(vm, text, length, source ? source : "");
    if (!program) {
        reportError(vm);
        return false;
    }
    push(vm, Value::adopt(newClosureObject(vm, program)));
    return true;
}

// n counts `this`, so a call without arguments has n = 1. The arguments are removed either way,
// but the function stays on the stack below them. A wanted result is pushed above it, and after a
// failure nothing is.
bool call(SQVM* vm, int n, bool wantResult) {
    vm->lastError.clear();
    // The function has to lie in the frame too: with three values there, n = 2 is accepted and n =
    // 3 is fatal.
    if (n < 1 || vm->top - n - 1 < vm->frameBase)
        Qo::fatal("ScriptVM::call: the function and its arguments are not in the frame");
    const int base = vm->top - n;
    // Only an outermost call gets a fresh budget. A native calling back into a script goes on
    // using the one it was started under.
    if (vm->callDepth == 0)
        vm->steps = 0;
    // A copy, so that the callee does not depend on its stack cell during the run.
    const Value callee = vm->stack[base - 1];
    Value result;
    if (invoke(vm, callee, base, nullptr, 0, result) != Outcome::Ok) {
        reportError(vm);
        return false;
    }
    if (wantResult)
        push(vm, static_cast<Value&&>(result));
    return true;
}

void pushLastError(SQVM* vm) {
    push(vm, Value(vm->lastError));
}

int getTop(SQVM* vm) {
    // Equal to the index of the top value, or 0 for an empty frame.
    return vm->top - vm->frameBase;
}

// Shrinks or grows the frame to exactly top values; new cells are null.
void setTop(SQVM* vm, int top) {
    if (top < 0 || vm->frameBase + top > vm->capacity)
        Qo::fatal("ScriptVM::setTop: outside the frame");
    cutTo(vm, vm->frameBase + top);
    while (vm->top < vm->frameBase + top)
        vm->stack[vm->top++].clear();
}

void pop(SQVM* vm, int n) {
    if (n < 0 || n > vm->top - vm->frameBase)
        Qo::fatal("ScriptVM::pop: more values than the frame holds");
    cutTo(vm, vm->top - n);
}

void remove(SQVM* vm, int index) {
    const int at = slotIndex(vm, index);
    if (at < 0)
        Qo::fatal("ScriptVM::remove: outside the frame");
    // Values above the removed one move down by one, so their positive indexes drop by one. The
    // last cell is then cleared and popped.
    for (int i = at; i + 1 < vm->top; ++i)
        vm->stack[i] = static_cast<Value&&>(vm->stack[i + 1]);
    vm->stack[--vm->top].clear();
}

void pushNull(SQVM* vm) {
    push(vm, Value());
}
void pushBool(SQVM* vm, bool value) {
    push(vm, Value::boolean(value));
}
void pushInteger(SQVM* vm, int64_t value) {
    push(vm, Value::integer(value));
}
void pushFloat(SQVM* vm, float value) {
    push(vm, Value::number(value));
}

void pushString(SQVM* vm, const char* text, int length) {
    if (length < 0)
        length = text ? int(std::strlen(text)) : 0;
    // Tested before the string is created; push tests again.
    if (vm->top >= vm->capacity)
        Qo::fatal("script stack overflow: push onto a full stack");
    push(vm, Value::adopt(newString(vm, text, length)));
}

bool getType(SQVM* vm, int index, Type& out) {
    const Value* v = valueAt(vm, index);
    if (!v)
        return false;
    out = v->type();
    return true;
}

bool getBool(SQVM* vm, int index, bool& out) {
    const Value* v = valueAt(vm, index, Type::Bool);
    if (!v)
        return false;
    out = v->getBool();
    return true;
}

// Accepts floats as well, dropping the fraction: 2.9 gives 2 and -2.9 gives -2. Bools and strings
// are refused, and out is then left alone.
bool getInteger(SQVM* vm, int index, int64_t& out) {
    const Value* v = valueAt(vm, index);
    if (!v)
        return false;
    if (v->type() == Type::Integer) {
        out = v->getInteger();
        return true;
    }
    if (v->type() != Type::Float)
        return false;
    const float f = v->getFloat();
    // Converting NaN or an out-of-range float to an integer is undefined, so these are settled
    // first. 2^63 itself is one too large and gives INT64_MAX, while -2^63 still fits, hence `>=`
    // above and `<` below.
    if (std::isnan(f))
        out = 0;
    else if (f >= 9223372036854775808.0f)
        out = INT64_MAX;
    else if (f < -9223372036854775808.0f)
        out = INT64_MIN;
    else
        out = int64_t(f);
    return true;
}

bool getFloat(SQVM* vm, int index, float& out) {
    const Value* v = valueAt(vm, index);
    if (!v || (v->type() != Type::Float && v->type() != Type::Integer))
        return false;
    // An integer beyond 2^24 may be rounded.
    out = v->type() == Type::Float ? v->getFloat() : float(v->getInteger());
    return true;
}

bool getString(SQVM* vm, int index, const char*& text, int& length) {
    const Value* v = valueAt(vm, index, Type::String);
    if (!v)
        return false;
    // Points into the string object and is not a copy, so it must not be used after the string is
    // freed.
    text = asString(*v)->text;
    length = asString(*v)->length;
    return true;
}

bool getUserPointer(SQVM* vm, int index, void*& out) {
    const Value* v = valueAt(vm, index, Type::Instance);
    if (!v)
        return false;
    out = static_cast<InstanceObject*>(v->object())->userPointer;
    return true;
}

bool getTypeTag(SQVM* vm, int index, void*& out) {
    const Value* v = valueAt(vm, index);
    if (!v)
        return false;
    // An instance has no tag of its own and answers with its class's, so a native can check what
    // kind of instance it was given.
    if (v->type() == Type::Instance)
        v = &static_cast<InstanceObject*>(v->object())->klass;
    if (v->type() != Type::Class)
        return false;
    out = static_cast<ClassObject*>(v->object())->typeTag;
    return true;
}

bool getUserData(SQVM* vm, int index, void*& data, int& size) {
    const Value* v = valueAt(vm, index, Type::UserData);
    if (!v)
        return false;
    data = static_cast<UserDataObject*>(v->object())->bytes;
    size = static_cast<UserDataObject*>(v->object())->size;
    return true;
}

Handle handleAt(SQVM* vm, int index) {
    const Value* v = valueAt(vm, index);
    return v ? v->handle() : Handle();
}

void addRef(SQVM*, const Handle& handle) {
    // Other types carry no object to count. Each reference taken here needs its own release().
    if (isReference(handle.type))
        retainObject(handle.object);
}

void release(SQVM*, Handle& handle) {
    if (isReference(handle.type))
        releaseObject(handle.object);
    // Reset so that the caller does not keep a pointer to an object that may have just been freed.
    handle = Handle();
}

void pushHandle(SQVM* vm, const Handle& handle) {
    push(vm, Value(handle));
}
bool isNull(const Handle& handle) {
    return handle.type == Type::Null;
}
void clearHandle(Handle& handle) {
    // Forgets the object without dropping a reference, unlike release().
    handle = Handle();
}

void newClass(SQVM* vm) {
    push(vm, Value::adopt(newClassObject(vm)));
}

bool setTypeTag(SQVM* vm, int index, void* tag) {
    const Value* v = valueAt(vm, index, Type::Class);
    if (!v)
        return false;
    static_cast<ClassObject*>(v->object())->typeTag = tag;
    return true;
}

// Expects the key at -2 and the value at -1, with the target below them, so a table directly
// beneath is at -3. An existing key gets the new value, a new one is added. The pair is popped on
// success only; after false it is still there.
bool storeSlot(SQVM* vm, int index) {
    const int at = slotIndex(vm, index);
    if (at < 0 || at >= vm->top - 2)
        return false;
    // These refer to stack cells, so the pair may be popped only after the slot is written.
    const Value& target = vm->stack[at];
    const Value& key = vm->stack[vm->top - 2];
    if ((target.type() != Type::Table && target.type() != Type::Class) || key.type() != Type::String)
        return false;
    TableObject* table = static_cast<TableObject*>(target.object());
    if (Slot* slot = findSlot(table, asString(key)->text, asString(key)->length)) {
        slot->value = vm->stack[vm->top - 1];
    } else {
        Slot& added = table->slots.add();
        added.key = key;
        added.value = vm->stack[vm->top - 1];
    }
    cutTo(vm, vm->top - 2);
    return true;
}

// The bytes belong to the object just pushed, and the pointer lasts only as long as that object
// does.
void* newUserData(SQVM* vm, int size) {
    if (size < 0)
        Qo::fatal("ScriptVM::newUserData: negative size");
    if (vm->top >= vm->capacity)
        Qo::fatal("script stack overflow: push onto a full stack");
    UserDataObject* u = newUserDataObject(vm, size);
    push(vm, Value::adopt(u));
    return u->bytes;
}

// Supports at most one free value, taken from the top of the stack and replaced there by the
// closure. callNative pushes it again on each call.
void newNativeClosure(SQVM* vm, NativeFunction function, int freeCount) {
    if (freeCount < 0 || freeCount > 1 || freeCount > vm->top - vm->frameBase)
        Qo::fatal("ScriptVM::newNativeClosure: free variables not on the stack");
    NativeClosureObject* native = newNativeClosureObject(vm, function);
    Value closure = Value::adopt(native);
    if (freeCount == 1) {
        native->hasFree = true;
        native->free = vm->stack[vm->top - 1];
        cutTo(vm, vm->top - 1);
    }
    push(vm, static_cast<Value&&>(closure));
}

// Letters joined by `|` form one parameter, and a letter without it starts the next: `t|xsn` gives
// {table, instance}, {string}, {integer, float}. The first entry is for `this`. `*` turns checking
// off, and a null mask allows only `this`, as a table, class or instance.
bool setArgumentMask(SQVM* vm, int index, const char* mask) {
    const Value* v = valueAt(vm, index, Type::NativeClosure);
    if (!v)
        return false;
    NativeClosureObject* native = static_cast<NativeClosureObject*>(v->object());
    if (mask && std::strcmp(mask, "*") == 0) {
        native->checked = false;
        native->parameters.removeAll();
        return true;
    }
    if (!mask)
        mask = "t|y|x";
    // Built apart from the closure, so a bad mask returns false and leaves the earlier check in
    // force.
    Qo::DynamicArray<KindSet> groups;
    KindSet current = 0;
    bool needLetter = true; // at the start and after "|"
    for (const char* c = mask; *c; ++c) {
        if (*c == '|') {
            if (needLetter)
                return false;
            needLetter = true;
            continue;
        }
        const KindSet kinds = letterKinds(*c);
        if (!kinds)
            return false;
        // The previous letter was not followed by `|`, so its parameter is complete.
        if (!needLetter) {
            groups.add(current);
            current = 0;
        }
        current |= kinds;
        needLetter = false;
    }
    // Rejects a mask that has no letters or ends in `|`.
    if (needLetter)
        return false;
    groups.add(current);
    native->checked = true;
    native->parameters = static_cast<Qo::DynamicArray<KindSet>&&>(groups);
    return true;
}

bool newInstance(SQVM* vm, int index) {
    const Value* v = valueAt(vm, index, Type::Class);
    if (!v)
        return false;
    Value klass = *v;
    push(vm, Value::adopt(newInstanceObject(vm, klass)));
    return true;
}

bool setUserPointer(SQVM* vm, int index, void* pointer) {
    const Value* v = valueAt(vm, index, Type::Instance);
    if (!v)
        return false;
    // Only the pointer is stored; what it leads to stays with the host.
    static_cast<InstanceObject*>(v->object())->userPointer = pointer;
    return true;
}

// Returns -1 so that a native can end with `return raiseError(...)`. Nothing is thrown: the text
// counts only if the native does return a negative number.
int raiseError(SQVM* vm, const char* text) {
    vm->raised.set(text ? text : Messages::NativeFailed);
    vm->hasRaised = true;
    return -1;
}

} // namespace ScriptVM
