precision mediump float;
// A flat colour (the uniform color), unblended, without depth test: the plain art of the
// message box and the menus.
uniform vec4 color;
uniform sampler2D textureSampler;
// QOBEGIN mainVS
attribute vec3 pos;
uniform mat4 worldViewProjection;
void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; }
// QOEND
// QOBEGIN mainFS
void main() { gl_FragColor = color; }
// QOEND
technique Main {
  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainFS();
            BlendEnable = false; DepthTestEnable = false; }
  pass Restore { DepthTestEnable = true; }
}
