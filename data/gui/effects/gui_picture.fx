precision mediump float;
// A GUI picture: its texture tinted by color, with alpha, blended, without depth test. For the
// planes that show a picture and need neither desaturation nor edge fades: a software
// rasteriser draws this plain product many times faster than the plane effect.
// The sampler's states, read by the effect compiler ahead of the GLSL declaration; no shader
// takes their block. A picture facing the camera needs no anisotropic filtering, which a
// software rasteriser pays dearly for.
// QOBEGIN samplerStates
sampler2D textureSampler = sampler_state { MaxAnisotropy = 1; }
// QOEND
uniform vec4 color;
uniform float alpha;
uniform sampler2D textureSampler;
varying vec2 uv;
varying vec4 tint;
// QOBEGIN mainVS
attribute vec3 pos;
attribute vec2 tex0;
uniform mat4 worldViewProjection;
void main() {
    uv = tex0;
    tint = vec4(color.rgb, alpha);
    gl_Position = vec4(pos, 1.0) * worldViewProjection;
}
// QOEND
// QOBEGIN mainFS
void main() { gl_FragColor = texture2D(textureSampler, uv) * tint; }
// QOEND
technique Main {
  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainFS();
            BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha); BlendEnable = true; DepthTestEnable = false; }
  pass Restore { BlendEnable = false; DepthTestEnable = true; }
}
