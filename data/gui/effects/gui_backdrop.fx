precision mediump float;
// A picture as it is: its texture, blended, without depth test; the GUI builder turns the blend
// off for the pictures that cover their planes (the menus' backdrop and title band). The
// plainest product of a texture, which a software rasteriser draws fastest: for the pictures
// that nothing tints.
// QOBEGIN samplerStates
sampler2D textureSampler = sampler_state { MaxAnisotropy = 1; }
// QOEND
uniform sampler2D textureSampler;
varying vec2 uv;
// QOBEGIN mainVS
attribute vec3 pos;
attribute vec2 tex0;
uniform mat4 worldViewProjection;
void main() {
    uv = tex0;
    gl_Position = vec4(pos, 1.0) * worldViewProjection;
}
// QOEND
// QOBEGIN mainFS
void main() { gl_FragColor = texture2D(textureSampler, uv); }
// QOEND
technique Main {
  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainFS();
            BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha); BlendEnable = true; DepthTestEnable = false; }
  pass Restore { BlendEnable = false; DepthTestEnable = true; }
}
