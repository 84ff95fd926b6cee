// The VM's objects: creation, reference counts, destruction.

#include "ScriptVM/VMInternal.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace ScriptVM {

namespace {

// Puts a new object at the head of the VM's list with a count of 1. That reference belongs to
// whoever asked for the object; Value::adopt takes it over without adding another.
void link(SQVM* vm, Object* object, Type type) {
    object->type = type;
    object->refs = 1;
    object->vm = vm;
    object->prev = nullptr;
    object->next = vm->objects;
    if (vm->objects)
        vm->objects->prev = object;
    vm->objects = object;
    ++vm->liveObjects;
    ++vm->createdObjects;
}

// An object without a predecessor is the head of the list, so the VM's head pointer moves on
// instead.
void unlink(Object* object) {
    SQVM* vm = object->vm;
    if (object->prev)
        object->prev->next = object->next;
    else
        vm->objects = object->next;
    if (object->next)
        object->next->prev = object->prev;
    --vm->liveObjects;
}

} // namespace

// Strings (filled by the caller when text is null) and user data keep their bytes in the same allocation as
// the object.
StringObject* newString(SQVM* vm, const char* text, int length) {
    // The extra byte holds the NUL: a length of 5 takes 6 bytes behind the object. The length must
    // not be negative.
    char* memory = new char[sizeof(StringObject) + size_t(length) + 1];
    StringObject* s = new (memory) StringObject;
    link(vm, s, Type::String);
    s->length = length;
    s->text = memory + sizeof(StringObject);
    if (text && length > 0)
        std::memcpy(s->text, text, size_t(length));
    s->text[length] = '\0';
    return s;
}

TableObject* newTable(SQVM* vm) {
    TableObject* t = new TableObject;
    link(vm, t, Type::Table);
    return t;
}

ClassObject* newClassObject(SQVM* vm) {
    ClassObject* c = new ClassObject;
    link(vm, c, Type::Class);
    c->typeTag = nullptr;
    return c;
}

InstanceObject* newInstanceObject(SQVM* vm, const Value& klass) {
    InstanceObject* i = new InstanceObject;
    link(vm, i, Type::Instance);
    i->klass = klass;
    i->userPointer = nullptr;
    return i;
}

UserDataObject* newUserDataObject(SQVM* vm, int size) {
    // Rounds the header up to a multiple of 16, so that the bytes behind it are aligned like the
    // block itself: 40 would give 55 & ~15 = 48.
    constexpr size_t head = (sizeof(UserDataObject) + 15) & ~size_t(15);
    char* memory = new (std::align_val_t(16)) char[head + size_t(size)];
    UserDataObject* u = new (memory) UserDataObject;
    link(vm, u, Type::UserData);
    u->size = size;
    u->bytes = reinterpret_cast<unsigned char*>(memory + head);
    std::memset(u->bytes, 0, size_t(size));
    return u;
}

NativeClosureObject* newNativeClosureObject(SQVM* vm, NativeFunction function) {
    NativeClosureObject* n = new NativeClosureObject;
    link(vm, n, Type::NativeClosure);
    n->function = function;
    n->hasFree = false;
    n->checked = false;
    return n;
}

// The closure takes over the program; clearContents hands it to freeProgram.
ClosureObject* newClosureObject(SQVM* vm, Program* program) {
    ClosureObject* c = new ClosureObject;
    link(vm, c, Type::Closure);
    c->program = program;
    return c;
}

// Drops what the object references, leaving it empty.
static void clearContents(Object* object) {
    switch (object->type) {
    case Type::Table:
    case Type::Class:
        // A class is a TableObject too. Destroying the slots drops their keys and values, which
        // may release further objects.
        static_cast<TableObject*>(object)->slots.destroy();
        break;
    case Type::Instance:
        static_cast<InstanceObject*>(object)->klass.clear();
        break;
    case Type::NativeClosure:
        static_cast<NativeClosureObject*>(object)->free.clear();
        break;
    case Type::Closure: {
        ClosureObject* c = static_cast<ClosureObject*>(object);
        Program* program = c->program;
        c->program = nullptr;
        freeProgram(program);
        break;
    }
    default:
        break;
    }
}

static void freeMemory(Object* object) {
    // Object has no virtual destructor, so the type has to pick the class to destroy.
    switch (object->type) {
    case Type::String:
        // The string was built by placement new in a char array, so its destructor runs by hand
        // and the block goes back as chars.
        static_cast<StringObject*>(object)->~StringObject();
        delete[] reinterpret_cast<char*>(object);
        break;
    case Type::UserData:
        // The block came from the aligned operator new and must go back through the delete of the
        // same alignment.
        static_cast<UserDataObject*>(object)->~UserDataObject();
        ::operator delete[](reinterpret_cast<char*>(object), std::align_val_t(16));
        break;
    case Type::Table:
        delete static_cast<TableObject*>(object);
        break;
    case Type::Class:
        delete static_cast<ClassObject*>(object);
        break;
    case Type::Instance:
        delete static_cast<InstanceObject*>(object);
        break;
    case Type::NativeClosure:
        delete static_cast<NativeClosureObject*>(object);
        break;
    case Type::Closure:
        delete static_cast<ClosureObject*>(object);
        break;
    default:
        break;
    }
}

void retainObject(Object* object) {
    ++object->refs;
}

void releaseObject(Object* object) {
    // While the VM closes, counts still fall but nothing is freed here: freeAllObjects does the
    // freeing.
    if (--object->refs > 0 || object->vm->closing)
        return;
    // The object leaves the list before its contents go, because clearContents can release other
    // objects, whose nested calls change the same list.
    unlink(object);
    clearContents(object);
    freeMemory(object);
}

// Frees every object left after the roots are gone: references no longer count, so each
// object is emptied and then freed.
void freeAllObjects(SQVM* vm) {
    vm->closing = true;
    // The whole list is emptied before anything is freed, since dropping a reference writes to the
    // target's count. If two tables hold each other, freeing the first at once would make the
    // second write into freed memory.
    for (Object* o = vm->objects; o; o = o->next)
        clearContents(o);
    while (Object* o = vm->objects) {
        unlink(o);
        freeMemory(o);
    }
}

bool sameString(const Value& a, const char* text, int length) {
    if (a.type() != Type::String)
        return false;
    const StringObject* s = asString(a);
    // Bytes are compared by count, so a NUL inside the text is significant. Empty strings match
    // without reading text.
    return s->length == length && (length == 0 || std::memcmp(s->text, text, size_t(length)) == 0);
}

// Searches linearly. The result points into the table's array, so use it before slots are added or
// removed.
Slot* findSlot(TableObject* table, const char* text, int length) {
    for (Slot& slot : table->slots)
        if (sameString(slot.key, text, length))
            return &slot;
    return nullptr;
}

const char* typeName(Type type) {
    switch (type) {
    case Type::Null:
        return "null";
    case Type::Bool:
        return "bool";
    case Type::Integer:
        return "integer";
    case Type::Float:
        return "float";
    case Type::String:
        return "string";
    case Type::Table:
        return "table";
    case Type::Class:
        return "class";
    case Type::Instance:
        return "instance";
    case Type::Closure:
        return "closure";
    case Type::NativeClosure:
        return "native closure";
    case Type::UserData:
        return "user data";
    }
    return "value";
}

void setError(SQVM* vm, const char* source, int line, const char* message, const char* name, int nameLength) {
    Qo::String& out = vm->errorText;
    out.clear();
    char number[16];
    // The longest case, ":-2147483648: ", has 14 characters and fits with its NUL.
    if (source) {
        std::snprintf(number, sizeof number, ":%d: ", line);
        out += Qo::PureString(source);
        out += Qo::PureString(number);
    }
    const char* at = std::strstr(message, "%s");
    if (!at) {
        out += Qo::PureString(message);
        return;
    }
    out += Qo::PureString(message, int(at - message));
    out += Qo::PureString(name, nameLength < 0 ? int(std::strlen(name)) : nameLength);
    out += Qo::PureString(at + 2);
}

bool evaluationRoom(SQVM* vm, int n) {
    // With a capacity of 1024 the evaluator may fill 992 slots: at top 990 two more values fit,
    // three do not.
    return vm->top + n <= vm->capacity - Limits::FreeSlots;
}

} // namespace ScriptVM
