#pragma once

// GLSL ES 1.00 sources of the engine's own full-screen passes (the render-target filters and
// the glow composites). They are part of the program: one that does not compile is a
// programming error.

namespace Qo {
namespace ShaderCode {

struct Source {
    const char* text;
    int length; // without the terminator

    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(text); }
};

// Pass-through of "pos" (clip space) and "tex" to the varying "o_tex".
extern const Source render_target_filter_vp;
// "TextureSampler" at o_tex.
extern const Source render_target_filter_none_fp;
// 15 taps along delta0-delta3 (delta3.zw unread), weighted by weights0 and weights1.
extern const Source render_target_filter_s15tap_fp;
// (TextureSampler - threshold) / (1 - threshold), all four components.
extern const Source render_target_filter_pre_glow_fp;
// glow * parameters.x + frame * parameters.y, alpha 1.
extern const Source render_target_filter_glow1_fp;
// glow * parameter + frame, alpha 1.
extern const Source render_target_filter_glow1_000_fp;
// Eight texture-coordinate pairs o_tex0-o_tex7 = tex + delta0-delta7, and their average.
extern const Source render_target_filter_uni16_2_vp;
extern const Source render_target_filter_uni16_2_fp;
// The average of four taps at o_tex + delta0.xy, delta0.zw, delta1.xy, delta1.zw.
extern const Source render_target_filter_uni4_fp;

} // namespace ShaderCode
} // namespace Qo
