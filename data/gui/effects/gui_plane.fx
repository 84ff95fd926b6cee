precision mediump float;
// A GUI plane: its texture, desaturated by textureSaturation, tinted by color, desaturated
// again by saturation, with alpha; fadeHorizontal and fadeVertical (left or bottom width,
// right or top width, in texture units; 0 = no fade) ramp alpha towards the edges.
uniform vec4 color;
uniform float alpha;
uniform float saturation;
uniform float textureSaturation;
uniform vec4 fadeHorizontal;
uniform vec4 fadeVertical;
uniform sampler2D textureSampler;
varying vec2 uv;
// QOBEGIN mainVS
attribute vec3 pos;
attribute vec2 tex0;
uniform mat4 worldViewProjection;
void main() { uv = tex0; gl_Position = vec4(pos, 1.0) * worldViewProjection; }
// QOEND
// QOBEGIN mainFS
float luminance(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
float edge(float t, vec4 fade) {
    float a = fade.x > 0.0 ? clamp(t / fade.x, 0.0, 1.0) : 1.0;
    float b = fade.y > 0.0 ? clamp((1.0 - t) / fade.y, 0.0, 1.0) : 1.0;
    return a * b;
}
void main() {
    vec4 t = texture2D(textureSampler, uv);
    vec3 c = mix(vec3(luminance(t.rgb)), t.rgb, textureSaturation) * color.rgb;
    c = mix(vec3(luminance(c)), c, saturation);
    float fade = edge(uv.x, fadeHorizontal) * edge(1.0 - uv.y, fadeVertical);
    gl_FragColor = vec4(c, t.a * alpha * fade);
}
// QOEND
technique Main {
  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainFS();
            BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha); BlendEnable = true; DepthTestEnable = false; }
  pass Restore { BlendEnable = false; DepthTestEnable = true; }
}
