/*
 * Holds the GLSL text of the render target filter passes as constant Source records, each a
 * pointer with a length. The fragment programs that read o_tex fit the plain filter vertex
 * program, while the 16-sample one needs the vertex program written for it, which hands over eight
 * varyings of ready-made coordinates. The attribute names pos and tex are the ones
 * ShaderProgram::create binds before linking, and its setters look uniforms up by the names used
 * in these texts. A rename therefore has to be made on both sides.
 */
#include "Qo/ShaderCode.h"

namespace Qo {
namespace ShaderCode {

namespace {

// N counts the literal's terminating zero, so a text of 3 characters arrives as char[4] and gets
// length 3. The parameter is a reference to an array because a plain pointer would lose the size.
template <int N> constexpr Source source(const char (&text)[N]) {
    return Source{text, N - 1};
}

// Texture coordinates are read at medium precision: every target of these passes is at most
// the screen's size.
const char filterVertexProgram[] = R"(attribute highp vec2 pos;
attribute mediump vec2 tex;
varying mediump vec2 o_tex;
void main() {
    o_tex = tex;
    gl_Position = vec4(pos, 0.0, 1.0);
}
)";

const char copyFragmentProgram[] = R"(precision mediump float;
uniform sampler2D TextureSampler;
varying vec2 o_tex;
void main() {
    gl_FragColor = texture2D(TextureSampler, o_tex);
}
)";

// Makes fifteen fetches: the centre, plus seven offsets that are each read on both sides. An
// offset's weight therefore counts twice, and brightness is kept when weights0.x + 2 * (sum of the
// other seven) is 1. Offsets are packed two to a vec4, from delta0.xy with weights0.y up to
// delta3.xy with weights1.w.
const char s15tapFragmentProgram[] = R"(precision mediump float;
uniform sampler2D TextureSampler;
uniform vec4 delta0;
uniform vec4 delta1;
uniform vec4 delta2;
uniform vec4 delta3;
uniform vec4 weights0;
uniform vec4 weights1;
varying vec2 o_tex;
vec4 both(vec2 d) {
    return texture2D(TextureSampler, o_tex + d) + texture2D(TextureSampler, o_tex - d);
}
void main() {
    gl_FragColor = texture2D(TextureSampler, o_tex) * weights0.x + both(delta0.xy) * weights0.y +
                   both(delta0.zw) * weights0.z + both(delta1.xy) * weights0.w + both(delta1.zw) * weights1.x +
                   both(delta2.xy) * weights1.y + both(delta2.zw) * weights1.z + both(delta3.xy) * weights1.w;
}
)";

// Stretches the range from threshold to 1 over 0 to 1: with threshold 0.6, an input of 0.8 gives
// 0.2 / 0.4 = 0.5. Darker input turns negative, which a normalised colour target stores as 0. The
// threshold has to stay below 1 to keep the divisor positive.
const char preGlowFragmentProgram[] = R"(precision mediump float;
uniform sampler2D TextureSampler;
uniform float threshold;
varying vec2 o_tex;
void main() {
    gl_FragColor = (texture2D(TextureSampler, o_tex) - threshold) / (1.0 - threshold);
}
)";

// Glow is scaled by parameters.x and the frame by parameters.y. Alpha is fixed at 1, so neither
// input's alpha reaches the target.
const char glow1FragmentProgram[] = R"(precision mediump float;
uniform sampler2D OrigTextureSampler;
uniform sampler2D GlowTextureSampler;
uniform vec4 parameters;
varying vec2 o_tex;
void main() {
    vec3 glow = texture2D(GlowTextureSampler, o_tex).rgb;
    vec3 frame = texture2D(OrigTextureSampler, o_tex).rgb;
    gl_FragColor = vec4(glow * parameters.x + frame * parameters.y, 1.0);
}
)";

// Gives the result of glow1 with parameters.y at 1, but the uniform is a single float called
// parameter, so it has to be set with the one-component setter.
const char glow1_000FragmentProgram[] = R"(precision mediump float;
uniform sampler2D OrigTextureSampler;
uniform sampler2D GlowTextureSampler;
uniform float parameter;
varying vec2 o_tex;
void main() {
    vec3 glow = texture2D(GlowTextureSampler, o_tex).rgb;
    vec3 frame = texture2D(OrigTextureSampler, o_tex).rgb;
    gl_FragColor = vec4(glow * parameter + frame, 1.0);
}
)";

// Each varying packs two coordinates, one in xy and one in zw, so eight of them carry 16 sample
// positions and the fragment program adds no offsets itself. Eight vec4 varyings is all that
// OpenGL ES 2 guarantees, so a ninth could fail to link on some devices.
const char uni16_2VertexProgram[] = R"(attribute highp vec2 pos;
attribute mediump vec2 tex;
uniform mediump vec4 delta0;
uniform mediump vec4 delta1;
uniform mediump vec4 delta2;
uniform mediump vec4 delta3;
uniform mediump vec4 delta4;
uniform mediump vec4 delta5;
uniform mediump vec4 delta6;
uniform mediump vec4 delta7;
varying mediump vec4 o_tex0;
varying mediump vec4 o_tex1;
varying mediump vec4 o_tex2;
varying mediump vec4 o_tex3;
varying mediump vec4 o_tex4;
varying mediump vec4 o_tex5;
varying mediump vec4 o_tex6;
varying mediump vec4 o_tex7;
void main() {
    o_tex0 = tex.xyxy + delta0;
    o_tex1 = tex.xyxy + delta1;
    o_tex2 = tex.xyxy + delta2;
    o_tex3 = tex.xyxy + delta3;
    o_tex4 = tex.xyxy + delta4;
    o_tex5 = tex.xyxy + delta5;
    o_tex6 = tex.xyxy + delta6;
    o_tex7 = tex.xyxy + delta7;
    gl_Position = vec4(pos, 0.0, 1.0);
}
)";

// The factor 0.0625 is 1/16, one share for each of the 16 samples, so an evenly coloured area
// keeps its colour.
const char uni16_2FragmentProgram[] = R"(precision mediump float;
uniform sampler2D TextureSampler;
varying vec4 o_tex0;
varying vec4 o_tex1;
varying vec4 o_tex2;
varying vec4 o_tex3;
varying vec4 o_tex4;
varying vec4 o_tex5;
varying vec4 o_tex6;
varying vec4 o_tex7;
vec4 pair(vec4 t) {
    return texture2D(TextureSampler, t.xy) + texture2D(TextureSampler, t.zw);
}
void main() {
    gl_FragColor = 0.0625 * (pair(o_tex0) + pair(o_tex1) + pair(o_tex2) + pair(o_tex3) + pair(o_tex4) +
                             pair(o_tex5) + pair(o_tex6) + pair(o_tex7));
}
)";

const char uni4FragmentProgram[] = R"(precision mediump float;
uniform sampler2D TextureSampler;
uniform vec4 delta0;
uniform vec4 delta1;
varying vec2 o_tex;
void main() {
    gl_FragColor = 0.25 * (texture2D(TextureSampler, o_tex + delta0.xy) + texture2D(TextureSampler, o_tex + delta0.zw) +
                           texture2D(TextureSampler, o_tex + delta1.xy) + texture2D(TextureSampler, o_tex + delta1.zw));
}
)";

} // namespace

// With constinit the compiler rejects an initialiser that needs run-time code, so these records
// are ready before any dynamic initialiser can ask for them.
constinit const Source render_target_filter_vp = source(filterVertexProgram);
constinit const Source render_target_filter_none_fp = source(copyFragmentProgram);
constinit const Source render_target_filter_s15tap_fp = source(s15tapFragmentProgram);
constinit const Source render_target_filter_pre_glow_fp = source(preGlowFragmentProgram);
constinit const Source render_target_filter_glow1_fp = source(glow1FragmentProgram);
constinit const Source render_target_filter_glow1_000_fp = source(glow1_000FragmentProgram);
constinit const Source render_target_filter_uni16_2_vp = source(uni16_2VertexProgram);
constinit const Source render_target_filter_uni16_2_fp = source(uni16_2FragmentProgram);
constinit const Source render_target_filter_uni4_fp = source(uni4FragmentProgram);

} // namespace ShaderCode
} // namespace Qo
