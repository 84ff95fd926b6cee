#pragma once

// The VM's own objects, values and state, shared by the compiler, the evaluator and the
// embedding interface.

#include "ScriptVM/ScriptLimits.h"
#include "ScriptVM/ScriptVM.h"

#include "Qo/Array.h"
#include "Qo/String.h"

#include <cstdint>

namespace ScriptVM {

struct Object {
    Type type;
    int refs;
    SQVM* vm;
    // every live object of the VM, so that `close` can free what cycles or handles keep
    Object* prev;
    Object* next;
};

void retainObject(Object* object);
void releaseObject(Object* object);

inline bool isReference(Type type) {
    return type >= Type::String;
}

// A handle that owns one reference.
class Value {
public:
    Value() = default;
    explicit Value(const Handle& h) : m_h(h) { retain(); }
    Value(const Value& other) : m_h(other.m_h) { retain(); }
    Value(Value&& other) noexcept : m_h(other.m_h) { other.m_h = Handle(); }
    ~Value() { drop(); }
    Value& operator=(const Value& other) {
        if (this != &other) {
            Handle old = m_h;
            m_h = other.m_h;
            retain();
            if (isReference(old.type))
                releaseObject(old.object);
        }
        return *this;
    }
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            drop();
            m_h = other.m_h;
            other.m_h = Handle();
        }
        return *this;
    }

    static Value boolean(bool b) {
        Value v;
        v.m_h.type = Type::Bool;
        v.m_h.boolean = b;
        return v;
    }
    static Value integer(int64_t i) {
        Value v;
        v.m_h.type = Type::Integer;
        v.m_h.integer = i;
        return v;
    }
    static Value number(float f) {
        Value v;
        v.m_h.type = Type::Float;
        v.m_h.number = f;
        return v;
    }
    // Takes over a new object's first reference.
    static Value adopt(Object* object) {
        Value v;
        v.m_h.type = object->type;
        v.m_h.object = object;
        return v;
    }

    Type type() const { return m_h.type; }
    const Handle& handle() const { return m_h; }
    bool getBool() const { return m_h.boolean; }
    int64_t getInteger() const { return m_h.integer; }
    float getFloat() const { return m_h.number; }
    Object* object() const { return m_h.object; }
    void clear() { *this = Value(); }

private:
    void retain() {
        if (isReference(m_h.type))
            retainObject(m_h.object);
    }
    void drop() {
        if (isReference(m_h.type))
            releaseObject(m_h.object);
        m_h = Handle();
    }

    Handle m_h;
};

struct StringObject : Object {
    int length;
    char* text; // length bytes and a NUL, allocated with the object
};

struct Slot {
    Value key; // a string
    Value value;
};

struct TableObject : Object {
    Qo::DynamicArray<Slot> slots;
};

struct ClassObject : TableObject {
    void* typeTag;
};

struct InstanceObject : Object {
    Value klass;
    void* userPointer;
};

struct Program;
enum class Outcome { Ok, NativeFailed, Error };

struct ClosureObject : Object {
    Program* program;
};

// One parameter's accepted kinds: a bit per Type.
typedef uint32_t KindSet;

struct NativeClosureObject : Object {
    NativeFunction function;
    bool hasFree;
    Value free;
    bool checked; // false: any arguments
    Qo::DynamicArray<KindSet> parameters;
};

struct UserDataObject : Object {
    int size;
    unsigned char* bytes;
};

struct SQVM {
    Value* stack;
    int capacity;
    int top;
    int frameBase;
    Value root;
    Value lastError;
    OutputFunction print;
    OutputFunction error;
    Object* objects; // head of the list of live objects
    int liveObjects;
    int64_t createdObjects;
    bool closing;
    int callDepth;
    // the evaluator's levels in progress, across nested runs
    int evaluationDepth;
    int64_t steps;
    int64_t stepLimit;
    // the text of the running native's `raiseError`
    Qo::String raised;
    bool hasRaised;
    // the error being raised, "source:line: message"
    Qo::String errorText;
};

// Object creation; each returns its first reference.
StringObject* newString(SQVM* vm, const char* text, int length);
TableObject* newTable(SQVM* vm);
ClassObject* newClassObject(SQVM* vm);
InstanceObject* newInstanceObject(SQVM* vm, const Value& klass);

inline const StringObject* asString(const Value& v) {
    return static_cast<const StringObject*>(v.object());
}
bool sameString(const Value& a, const char* text, int length);
// The slot of that string key, or null.
Slot* findSlot(TableObject* table, const char* text, int length);
const char* typeName(Type type);

UserDataObject* newUserDataObject(SQVM* vm, int size);
NativeClosureObject* newNativeClosureObject(SQVM* vm, NativeFunction function);
ClosureObject* newClosureObject(SQVM* vm, Program* program);
void freeAllObjects(SQVM* vm);

// The compiled tree. Nodes refer to their children by index; lists of children (a block's
// statements, a call's arguments) are runs in `lists`.
enum class Op : uint8_t {
    Null,
    True,
    False,
    Int,
    Float,
    Str,
    This,
    Local,
    Name,
    Member,
    Call,
    Not,
    Neg,
    Add,
    Sub,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    And,
    Or,
    Cond,
    Block,
    If,
    Return,
    Declare,
    AssignLocal,
    AssignMember,
    Expr,
    Empty,
};

// Int: integer. Float: number. Str, Name: a = constant. Local: a = slot. Member: a = object,
// b = name constant. Call: a = callee, b = first argument in lists, c = count. Not, Neg: a.
// Binary: a, b. Cond: a ? b : c. Block: b = first statement in lists, c = count. If: a, b,
// c (-1: no else). Return: a (-1: none). Declare: a = slot, b = value (-1: none).
// AssignLocal: a = slot, b = value. AssignMember: a = object, b = name constant, c = value.
// Expr: a.
struct Node {
    Op op;
    int line;
    int a;
    int b;
    int c;
    int depth;
    int64_t integer;
    float number;
};

struct Program {
    Qo::DynamicArray<Node> nodes;
    Qo::DynamicArray<int> lists;
    Qo::DynamicArray<Value> constants;
    Qo::String source; // NUL-ended
    int localCount = 0;
    int root = -1;
};

// The tree of a script, or null with vm->errorText set.
Program* compileProgram(SQVM* vm, const char* text, int length, const char* source);
void freeProgram(Program* program);
// Runs a program with `this` at stack[base]; the locals go above it.
Outcome runProgram(SQVM* vm, const Program* program, int base, Value& result);

// Calls callee with [this, arguments...] at stack[base, top); the stack is cut back to base.
// callerSource and line place an error (a null source: the embedding's own call).
Outcome invoke(SQVM* vm, const Value& callee, int base, const char* callerSource, int line, Value& result);

// Sets vm->errorText to "source:line: " and the message with name in place of "%s".
void setError(SQVM* vm, const char* source, int line, const char* message, const char* name = "",
              int nameLength = -1);

// The stack beyond the evaluator's reserve: false (a runtime error) when n more values do
// not fit.
bool evaluationRoom(SQVM* vm, int n);

} // namespace ScriptVM

QO_DECLARE_RELOCATABLE(ScriptVM::Value)
QO_DECLARE_RELOCATABLE(ScriptVM::Slot)
