#pragma once

// The script VM and its embedding interface. A VM holds a fixed value stack; the program
// and native functions work on it through the calls below. Stack indices count from 1 at
// the bottom of the current frame (the whole stack outside a native call, the native's
// `this` inside one); negative indices count from the top (-1 is the top). The stack
// effect of each call is given in brackets.
//
// Values that live in the VM (strings, tables, classes, instances, closures, user data) are
// reference counted; there is no cycle collector, and `close` frees whatever is left.

#include <cstdint>

namespace ScriptVM {

struct SQVM;
struct Object;

enum class Type : uint8_t {
    Null,
    Bool,
    Integer,
    Float,
    String,
    Table,
    Class,
    Instance,
    Closure,
    NativeClosure,
    UserData,
};

// A value taken off the stack: its kind and payload. It holds no reference of its own
// until `addRef` is called on it.
struct Handle {
    Type type = Type::Null;
    union {
        int64_t integer = 0;
        bool boolean;
        float number;
        Object* object;
    };
};

// Sees [this, arguments..., free variable]; returns 1 (the result is its top), 0 (null)
// or -1 (an error: the text given to `raiseError`, or a default).
typedef int (*NativeFunction)(SQVM* vm);
typedef void (*OutputFunction)(SQVM* vm, const char* format, ...);

// ---- the VM ----
SQVM* open(int slots);
// Frees every object of the VM, whatever still references it.
void close(SQVM* vm);
void setHooks(SQVM* vm, OutputFunction print, OutputFunction error);
// Steps allowed per outermost call (one per statement and expression evaluated).
void setStepLimit(SQVM* vm, int64_t steps);
// VM objects alive now, and created since `open` (every creation is one allocation).
int getLiveObjectCount(SQVM* vm);
int64_t getCreatedObjectCount(SQVM* vm);

// [+1]
void pushRoot(SQVM* vm);
// [+1 closure] on success; [0] after a compile error, which becomes the last error and is
// given once to the error hook. A negative length takes the text up to its NUL.
bool compile(SQVM* vm, const char* text, int length, const char* source);
// [f, n values] -> [f] (+1 result, null when there is none, if wantResult). The n values
// are `this` and the arguments. On a runtime error it returns false leaving [f]; the error
// becomes the last error and is given once to the error hook.
bool call(SQVM* vm, int n, bool wantResult);
// [+1] the last error as a string, or null when there is none.
void pushLastError(SQVM* vm);

// ---- the stack (an index or count outside the frame is a programming error) ----
int getTop(SQVM* vm);
void setTop(SQVM* vm, int top);
void pop(SQVM* vm, int n);
void remove(SQVM* vm, int index);

// [+1] each; pushing onto a full stack is a programming error.
void pushNull(SQVM* vm);
void pushBool(SQVM* vm, bool value);
void pushInteger(SQVM* vm, int64_t value);
void pushFloat(SQVM* vm, float value);
void pushString(SQVM* vm, const char* text, int length);

// [0] each; false (out unchanged) on a wrong kind or an index outside the frame.
bool getType(SQVM* vm, int index, Type& out);
bool getBool(SQVM* vm, int index, bool& out);
// Floats truncate toward 0, saturating; NaN reads 0.
bool getInteger(SQVM* vm, int index, int64_t& out);
bool getFloat(SQVM* vm, int index, float& out);
// The bytes and their count; the text is also NUL-ended.
bool getString(SQVM* vm, int index, const char*& text, int& length);
bool getUserPointer(SQVM* vm, int index, void*& out);
// A class's tag, or the tag of an instance's class.
bool getTypeTag(SQVM* vm, int index, void*& out);
bool getUserData(SQVM* vm, int index, void*& data, int& size);

// ---- handles ----
// [0] the value at the index (null outside the frame), without a reference.
Handle handleAt(SQVM* vm, int index);
void addRef(SQVM* vm, const Handle& handle);
// Drops one reference and clears the handle.
void release(SQVM* vm, Handle& handle);
// [+1]
void pushHandle(SQVM* vm, const Handle& handle);
bool isNull(const Handle& handle);
void clearHandle(Handle& handle);

// ---- classes, instances, natives ----
// [+1] a class without base.
void newClass(SQVM* vm);
bool setTypeTag(SQVM* vm, int index, void* tag);
// [key, value] on top, a table or class at index: stores the value under the string key
// [-2]. False (nothing popped) when there is no such table, class or key.
bool storeSlot(SQVM* vm, int index);
// [+1] a zeroed block of size bytes; returns its bytes.
void* newUserData(SQVM* vm, int size);
// [-freeCount, +1]; freeCount 0 or 1 (the value on top becomes the free variable).
void newNativeClosure(SQVM* vm, NativeFunction function, int freeCount);
// A letter group per parameter, `this` first: t table, y class, x instance, s string,
// n number, b bool, "." any; "|" joins alternatives. Null means "t|y|x"; "*" checks nothing.
bool setArgumentMask(SQVM* vm, int index, const char* mask);
// [+1] an instance of the class at index, without user pointer; no constructor runs.
bool newInstance(SQVM* vm, int index);
bool setUserPointer(SQVM* vm, int index, void* pointer);
// Sets the text of the running native's error; returns -1 for it to return.
int raiseError(SQVM* vm, const char* text);

} // namespace ScriptVM
