precision mediump float;
// GUI text. Bitmap glyphs (their vertex words are zero) come from a font texture whose red
// channel covers the letter and whose alpha covers letter and outline: the letter takes
// color, the outline outlineColor. TrueType glyphs cover one channel of the shared atlas,
// named by their mask (tex1), and take their vertex colour tinted by color. The whole text
// takes alpha. dropshadowOffsetX and dropshadowOffsetY are read by the text's drop-shadow
// draw, which places its own copy of the glyphs.
uniform vec4 color;
uniform float alpha;
uniform vec4 outlineColor;
uniform float dropshadowOffsetX;
uniform float dropshadowOffsetY;
uniform sampler2D textureSampler;
varying vec2 uv;
varying vec4 tint;
varying vec4 mask;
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
    gl_Position = vec4(pos, 1.0) * worldViewProjection;
}
// QOEND
// QOBEGIN mainFS
void main() {
    vec4 t = texture2D(textureSampler, uv);
    float trueType = step(0.5, dot(mask, vec4(1.0)));
    vec3 c = mix(mix(outlineColor.rgb, color.rgb, t.r), tint.rgb * color.rgb, trueType);
    float cover = mix(t.a, dot(t, mask) * tint.a, trueType);
    gl_FragColor = vec4(c, cover * alpha);
}
// QOEND
technique Main {
  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainFS();
            BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha); BlendEnable = true; DepthTestEnable = false; }
  pass Restore { BlendEnable = false; DepthTestEnable = true; }
}
