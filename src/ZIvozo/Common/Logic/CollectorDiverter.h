#pragma once

// Between a choice among void signals and a number. A collector's slot "Select_" k fires
// "Output" with k, whatever its size; a DiverterX's "select" v fires the void output
// "Value_" v when v lies below its size, else "Else". Neither keeps any state.

#include "ZIvozo/Common/Core/GLBase.h"

class Collector : public GLTarget {
    GL_DECLARE_TARGET(Collector)
public:
    static constexpr int inputCount = 128;
    GL_SIGNAL_INDEX(Output)
    // The argument is ignored.
    void SlotHandlerSelect_s(unsigned index, const long long& unused);
};

class DiverterX : public GLTarget {
    GL_DECLARE_TARGET(DiverterX)
public:
    static constexpr int outputCount = 256;
    GL_SIGNAL_ARRAY_INDEX(Value_)
    GL_SIGNAL_INDEX(Else)
    void Onselect(const long long& v);
};
