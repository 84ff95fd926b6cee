#pragma once

// A server-tuned configuration value as the table reads it: undefined, a 64-bit integer, a
// float or a text. Every constructor sets every field.

#include "ZIvozo/Common/Core/GLString.h"

#include <stdint.h>

class OnlineConfigValue {
public:
    enum Kind { Undefined = 0, Integer = 1, Float = 2, Text = 3 };

    OnlineConfigValue() {}
    explicit OnlineConfigValue(int64_t value) : kind(Integer), intValue(value) {}
    explicit OnlineConfigValue(float value) : kind(Float), floatValue(value) {}
    explicit OnlineConfigValue(const GLStr& value) : kind(Text) {
        stringValue.Set(value.GetText(), unsigned(value.GetLength()));
    }

    // The value of a parameter that is not there.
    static const OnlineConfigValue Unknown;

    int32_t kind = Undefined;
    int64_t intValue = 0;
    float floatValue = 0.0f;
    GLStr stringValue;
};
