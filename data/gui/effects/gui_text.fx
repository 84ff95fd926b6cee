precision mediump float;
// GUI text. Bitmap glyphs (their vertex words are zero) come from a font texture whose red
// channel covers the letter and whose alpha covers letter and outline: the letter takes
// color, the outline outlineColor. TrueType glyphs cover one channel of the shared atlas,
// named by their mask (tex1), and take their vertex colour tinted by color. The whole text
// takes alpha. dropshadowOffsetX and dropshadowOffsetY are read by the text's drop-shadow
// draw, which places its own copy of the glyphs. fadeHorizontal and fadeVertical are the fade
// border a clip area gives the text (M, N, P, Q in the text's own units): coverage falls to 0
// where M - N x or Q - P x (and the same in y) reaches 1, and all zero leaves the text whole.
uniform vec4 color;
uniform float alpha;
uniform vec4 outlineColor;
uniform float dropshadowOffsetX;
uniform float dropshadowOffsetY;
uniform vec4 fadeHorizontal;
uniform vec4 fadeVertical;
uniform sampler2D textureSampler;
varying vec2 uv;
varying vec4 tint;
varying vec4 mask;
varying vec4 border;
// QOBEGIN mainVS
attribute vec3 pos;
attribute vec2 tex0;
attribute vec4 tex1;
attribute vec4 vcolor;
uniform mat4 worldViewProjection;
void main() {
    uv = tex0;
    tint = vcolor;
    mask = tex1;
    // linear in the position, so worked out per corner
    border = vec4(fadeHorizontal.x - fadeHorizontal.y * pos.x, fadeHorizontal.w - fadeHorizontal.z * pos.x,
                  fadeVertical.x - fadeVertical.y * pos.y, fadeVertical.w - fadeVertical.z * pos.y);
    gl_Position = vec4(pos, 1.0) * worldViewProjection;
}
// QOEND
// QOBEGIN mainFS
void main() {
    vec4 t = texture2D(textureSampler, uv);
    float trueType = step(0.5, dot(mask, vec4(1.0)));
    vec3 c = mix(mix(outlineColor.rgb, color.rgb, t.r), tint.rgb * color.rgb, trueType);
    float cover = mix(t.a, dot(t, mask) * tint.a, trueType);
    vec4 inside = vec4(1.0) - clamp(border, 0.0, 1.0);
    gl_FragColor = vec4(c, cover * alpha * inside.x * inside.y * inside.z * inside.w);
}
// QOEND
technique Main {
  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainFS();
            BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha); BlendEnable = true; DepthTestEnable = false; }
  pass Restore { BlendEnable = false; DepthTestEnable = true; }
}
