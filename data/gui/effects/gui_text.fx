precision mediump float;
// GUI text: glyphs from a font texture whose red channel covers the letter and whose alpha
// covers letter and outline; the letter takes the vertex colour tinted by color, the outline
// outlineColor, the whole alpha. dropshadowOffsetX and dropshadowOffsetY are read by the
// text's drop-shadow draw, which places its own copy of the glyphs.
uniform vec4 color;
uniform float alpha;
uniform vec4 outlineColor;
uniform float dropshadowOffsetX;
uniform float dropshadowOffsetY;
uniform sampler2D textureSampler;
varying vec2 uv;
varying vec4 tint;
// QOBEGIN mainVS
attribute vec3 pos;
attribute vec2 tex0;
attribute vec4 vcolor;
uniform mat4 worldViewProjection;
void main() {
    uv = tex0;
    tint = vcolor;
    gl_Position = vec4(pos, 1.0) * worldViewProjection;
}
// QOEND
// QOBEGIN mainFS
void main() {
    vec4 t = texture2D(textureSampler, uv);
    vec3 c = mix(outlineColor.rgb, tint.rgb * color.rgb, t.r);
    gl_FragColor = vec4(c, t.a * tint.a * alpha);
}
// QOEND
technique Main {
  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainFS();
            BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha); BlendEnable = true; DepthTestEnable = false; }
  pass Restore { BlendEnable = false; DepthTestEnable = true; }
}
