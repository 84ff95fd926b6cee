/*
 * Carries program values to and from the script stack through ScriptVM. Integer pushes of every
 * width widen into one shared 64-bit push. Reads first pass a shared index check, then ask
 * ScriptVM for the value, and fall back to a default if either step fails. No state is kept
 * between calls.
 */
#include "Squirrel/SQStack.h"

#include <cstring>

int PushToSQStack(SQVM* vm, bool value) {
    ScriptVM::pushBool(vm, value);
    return 1;
}

static int pushedInteger(SQVM* vm, int64_t value) {
    ScriptVM::pushInteger(vm, value);
    return 1;
}

int PushToSQStack(SQVM* vm, signed char value) {
    return pushedInteger(vm, value);
}
int PushToSQStack(SQVM* vm, short value) {
    return pushedInteger(vm, value);
}
int PushToSQStack(SQVM* vm, int value) {
    return pushedInteger(vm, value);
}
int PushToSQStack(SQVM* vm, unsigned char value) {
    return pushedInteger(vm, value);
}
int PushToSQStack(SQVM* vm, unsigned int value) {
    return pushedInteger(vm, value);
}
int PushToSQStack(SQVM* vm, long long value) {
    return pushedInteger(vm, value);
}
int PushToSQStack(SQVM* vm, unsigned long long value) {
    // Values above the signed 64-bit maximum turn negative: 18446744073709551615 is pushed as -1.
    return pushedInteger(vm, static_cast<int64_t>(value));
}
int PushToSQStack(SQVM* vm, float value) {
    ScriptVM::pushFloat(vm, value);
    return 1;
}
int PushToSQStack(SQVM* vm, const Qo::PureString& value) {
    // A null text pointer is swapped for an empty literal, so pushString never receives null.
    ScriptVM::pushString(vm, value.getText() ? value.getText() : "", value.getLength());
    return 1;
}
int PushToSQStack(SQVM*, const Qo::PureUcs2&) {
    return -1;
}

// Only a positive index inside the frame, or a negative one, is read.
static bool readable(SQVM* vm, int index) {
    // With a top of 3, indexes 1 to 3 pass while 0 and 4 fail.
    return index < 0 || (index > 0 && index <= ScriptVM::getTop(vm));
}

bool PopBoolFromSQStack(SQVM* vm, int index) {
    bool value = false;
    if (!readable(vm, index) || !ScriptVM::getBool(vm, index, value))
        return false;
    return value;
}

int PopIntFromSQStack(SQVM* vm, int index) {
    int64_t value = 0;
    if (!readable(vm, index) || !ScriptVM::getInteger(vm, index, value))
        return 0;
    // Keeps the low 32 bits: 4294967297 reads as 1, and 4294967295 as -1.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

float PopFloatFromSQStack(SQVM* vm, int index) {
    float value = 0.0f;
    if (!readable(vm, index) || !ScriptVM::getFloat(vm, index, value))
        return 0.0f;
    return value;
}

Qo::PureString PopStringFromSQStack(SQVM* vm, int index) {
    const char* text = nullptr;
    int length = 0;
    if (!readable(vm, index) || !ScriptVM::getString(vm, index, text, length))
        return Qo::PureString();
    // The view ends at the first zero byte, whatever length the VM reported.
    return Qo::PureString(text, int(std::strlen(text)));
}

bool PopInstanceFromSQStack(SQVM* vm, int index, void*& pointer, void*& tag) {
    void* p = nullptr;
    void* t = nullptr;
    ScriptVM::Type type;
    // The order matters: type is uninitialised until getType succeeds.
    if (!readable(vm, index) || !ScriptVM::getType(vm, index, type) || type != ScriptVM::Type::Instance ||
        !ScriptVM::getUserPointer(vm, index, p) || !ScriptVM::getTypeTag(vm, index, t) || !p || !t)
        return false;
    pointer = p;
    tag = t;
    return true;
}
