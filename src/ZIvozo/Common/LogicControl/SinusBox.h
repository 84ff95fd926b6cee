#pragma once

// A stateless function object: a float at "sin" or "cos" is scaled and shifted, passed
// through the sine or cosine, scaled and shifted again, and fired at once on "output".

#include "ZIvozo/Common/Core/GLBase.h"

class SinusBox : public GLTarget {
    GL_DECLARE_TARGET(SinusBox)
public:
    GL_SIGNAL_INDEX(output)

    void Onsin(const float& x);
    void Oncos(const float& x);

    // sine or cosine(x * input_scale + input_offset) * output_scale + output_offset.
    float Apply(float x, bool cosine) const;

    void Setinput_scale(const float& v) { input_scale = v; }
    const float& Getinput_scale() const { return input_scale; }
    void Setinput_offset(const float& v) { input_offset = v; }
    const float& Getinput_offset() const { return input_offset; }
    void Setoutput_scale(const float& v) { output_scale = v; }
    const float& Getoutput_scale() const { return output_scale; }
    void Setoutput_offset(const float& v) { output_offset = v; }
    const float& Getoutput_offset() const { return output_offset; }

private:
    float input_scale = 1.0f;
    float input_offset = 0.0f;
    float output_scale = 1.0f;
    float output_offset = 0.0f;
};
