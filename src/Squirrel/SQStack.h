#pragma once

// Typed moves between program values and the script stack. Each push returns the number
// of values pushed (1), 0 when nothing was pushed, or -1 for a kind scripts cannot take.
// Each pop reads without removing; a missing index or a value of another kind gives the
// default (false, 0, 0.0, the null view). The run-time class records add the moves of their
// objects (ClassRTI.h).

#include "Qo/Ucs2.h"
#include "Squirrel/SQVM.h"

int PushToSQStack(SQVM* vm, bool value);
int PushToSQStack(SQVM* vm, signed char value);
int PushToSQStack(SQVM* vm, short value);
int PushToSQStack(SQVM* vm, int value);
int PushToSQStack(SQVM* vm, unsigned char value);
int PushToSQStack(SQVM* vm, unsigned int value);
int PushToSQStack(SQVM* vm, long long value);
int PushToSQStack(SQVM* vm, unsigned long long value);
int PushToSQStack(SQVM* vm, float value);
int PushToSQStack(SQVM* vm, const Qo::PureString& value);
// UCS-2 text never reaches scripts: -1, nothing pushed.
int PushToSQStack(SQVM* vm, const Qo::PureUcs2& value);

bool PopBoolFromSQStack(SQVM* vm, int index);
int PopIntFromSQStack(SQVM* vm, int index);
float PopFloatFromSQStack(SQVM* vm, int index);
// Points into the VM's string.
Qo::PureString PopStringFromSQStack(SQVM* vm, int index);
// The user pointer and type tag of an instance that has both; false, both left as they were,
// for any other value.
bool PopInstanceFromSQStack(SQVM* vm, int index, void*& pointer, void*& tag);
