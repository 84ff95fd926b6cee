precision mediump float;
// A GUI picture: its texture tinted by color, with alpha, blended, without depth test. For the
// planes that show a picture and need no desaturation: a software rasteriser draws this plain
// product many times faster than the plane effect. fadeHorizontal and fadeVertical are the fade
// border a clip area gives the plane (M, N, P, Q in the plane's own units; all zero: none): alpha
// falls to 0 where M - N x or Q - P x (the same in y) reaches 1. The four ramps are linear, so
// they are worked out per corner.
// The sampler's states, read by the effect compiler ahead of the GLSL declaration; no shader
// takes their block. A picture facing the camera needs no anisotropic filtering, which a
// software rasteriser pays dearly for.
// QOBEGIN samplerStates
sampler2D textureSampler = sampler_state { MaxAnisotropy = 1; }
// QOEND
uniform vec4 color;
uniform float alpha;
uniform vec4 fadeHorizontal;
uniform vec4 fadeVertical;
uniform sampler2D textureSampler;
varying vec2 uv;
varying vec4 tint;
varying vec4 border;
// QOBEGIN mainVS
attribute vec3 pos;
attribute vec2 tex0;
uniform mat4 worldViewProjection;
void main() {
    uv = tex0;
    tint = vec4(color.rgb, alpha);
    border = vec4(fadeHorizontal.x - fadeHorizontal.y * pos.x, fadeHorizontal.w - fadeHorizontal.z * pos.x,
                  fadeVertical.x - fadeVertical.y * pos.y, fadeVertical.w - fadeVertical.z * pos.y);
    gl_Position = vec4(pos, 1.0) * worldViewProjection;
}
// QOEND
// QOBEGIN mainFS
void main() {
    vec4 inside = vec4(1.0) - clamp(border, 0.0, 1.0);
    gl_FragColor = texture2D(textureSampler, uv) * tint * vec4(1.0, 1.0, 1.0, inside.x * inside.y * inside.z * inside.w);
}
// QOEND
technique Main {
  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainFS();
            BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha); BlendEnable = true; DepthTestEnable = false; }
  pass Restore { BlendEnable = false; DepthTestEnable = true; }
}
