/*
 * Turns a float arriving at one of two slots into a scaled and shifted sine or cosine and sends it
 * out within the same call. Both handlers go through Apply, which reads the four properties
 * afresh, so a changed setting counts from the next input on. Those settings are the only state
 * kept between inputs.
 */
#include "ZIvozo/Common/LogicControl/SinusBox.h"

#include <cmath>

GL_IMPLEMENT_TARGET(SinusBox)

void SinusBox::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "SinusBox", &SinusBox::Create, false);
    static GLFloatPVP p_input_scale(1.0f);
    static GLFloatPVP p_input_offset(0.0f);
    static GLFloatPVP p_output_scale(1.0f);
    static GLFloatPVP p_output_offset(0.0f);
    // One flag for all four properties. The values given above match the member initialisers in
    // the header, so change both together.
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&SinusBox::Setinput_scale, &SinusBox::Getinput_scale>("input_scale", &p_input_scale,
                                                                           saved);
    desc.AddProperty<&SinusBox::Setinput_offset, &SinusBox::Getinput_offset>("input_offset", &p_input_offset,
                                                                             saved);
    desc.AddProperty<&SinusBox::Setoutput_scale, &SinusBox::Getoutput_scale>("output_scale", &p_output_scale,
                                                                             saved);
    desc.AddProperty<&SinusBox::Setoutput_offset, &SinusBox::Getoutput_offset>("output_offset",
                                                                               &p_output_offset, saved);
    desc.AddSlot<&SinusBox::Onsin>("sin");
    desc.AddSlot<&SinusBox::Oncos>("cos");
    desc.AddSignal("output", "float", SignaloutputIndex());
    GLTarget::RegisterTarget(&desc);
}

// Single precision, one rounding per step, in this order, so that tables replay bit for bit.
float SinusBox::Apply(float x, bool cosine) const {
    float angle = x * input_scale;
    angle = angle + input_offset;
    // The angle is in radians. A float argument selects the float overloads, which keeps this step
    // in single precision. With input_scale 2 and input_offset 1, an x of 3 arrives here as 7.
    float wave = cosine ? std::cos(angle) : std::sin(angle);
    wave = wave * output_scale;
    return wave + output_offset;
}

void SinusBox::Onsin(const float& x) {
    const float result = Apply(x, false);
    EmitValue(SignaloutputIndex(), result);
}

void SinusBox::Oncos(const float& x) {
    const float result = Apply(x, true);
    EmitValue(SignaloutputIndex(), result);
}
