precision mediump float;
// A plane in one colour: color desaturated by saturation, with alpha, blended, without depth
// test. For the planes that show no picture: sampling a plain white one costs a software
// rasteriser many times more per pixel. tools/make_gui_data turns the blending off for planes in
// full colour.
uniform vec4 color;
uniform float alpha;
uniform float saturation;
varying vec4 tint;
// QOBEGIN mainVS
attribute vec3 pos;
uniform mat4 worldViewProjection;
void main() {
    // One colour for the whole plane: worked out per corner, not per pixel.
    tint = vec4(mix(vec3(dot(color.rgb, vec3(0.299, 0.587, 0.114))), color.rgb, saturation), alpha);
    gl_Position = vec4(pos, 1.0) * worldViewProjection;
}
// QOEND
// QOBEGIN mainFS
void main() { gl_FragColor = tint; }
// QOEND
technique Main {
  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainFS();
            BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha); BlendEnable = true; DepthTestEnable = false; }
  pass Restore { BlendEnable = false; DepthTestEnable = true; }
}
