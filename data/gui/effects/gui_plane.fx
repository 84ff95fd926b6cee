precision mediump float;
// A GUI plane: its texture, desaturated by textureSaturation, tinted by color, desaturated
// again by saturation, with alpha; fadeHorizontal and fadeVertical are the fade border a clip
// area gives the plane (M, N, P, Q in the plane's own units; all zero: none): alpha falls to 0
// where M - N x or Q - P x (the same in y) reaches 1.
uniform vec4 color;
uniform float alpha;
uniform float saturation;
uniform float textureSaturation;
uniform vec4 fadeHorizontal;
uniform vec4 fadeVertical;
uniform sampler2D textureSampler;
varying vec2 uv;
varying vec4 border;
// QOBEGIN mainVS
attribute vec3 pos;
attribute vec2 tex0;
uniform mat4 worldViewProjection;
void main() {
    uv = tex0;
    // linear in the position, so worked out per corner
    border = vec4(fadeHorizontal.x - fadeHorizontal.y * pos.x, fadeHorizontal.w - fadeHorizontal.z * pos.x,
                  fadeVertical.x - fadeVertical.y * pos.y, fadeVertical.w - fadeVertical.z * pos.y);
    gl_Position = vec4(pos, 1.0) * worldViewProjection;
}
// QOEND
// QOBEGIN mainFS
float luminance(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec4 t = texture2D(textureSampler, uv);
    vec3 c = mix(vec3(luminance(t.rgb)), t.rgb, textureSaturation) * color.rgb;
    c = mix(vec3(luminance(c)), c, saturation);
    vec4 inside = vec4(1.0) - clamp(border, 0.0, 1.0);
    float fade = inside.x * inside.y * inside.z * inside.w;
    gl_FragColor = vec4(c, t.a * alpha * fade);
}
// QOEND
technique Main {
  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainFS();
            BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha); BlendEnable = true; DepthTestEnable = false; }
  pass Restore { BlendEnable = false; DepthTestEnable = true; }
}
