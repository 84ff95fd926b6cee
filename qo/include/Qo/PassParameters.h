#pragma once

// What a drawn surface reads of one material pass on one context: the attribute locations
// its vertex streams bind to and the uniform locations it may set itself (the joint
// palette of skinned surfaces); a location is -1 when the pass's program lacks it. One
// definition for the surfaces and the effect material.

#include <cstdint>

namespace Qo {

// What one pass of one effect material needs on one graphics context. The renderable
// surfaces read the attribute locations and the "jointMatrices" location themselves.
struct PassParameters_ {
    enum Attribute {
        Attribute_Pos,
        Attribute_Normal,
        Attribute_Color, // "color", else "vcolor"
        Attribute_Tex0,
        Attribute_Tex7 = Attribute_Tex0 + 7,
        Attribute_JointWeights,
        Attribute_JointIndices,
        Attribute_Count
    };
    enum Uniform {
        Uniform_World,
        Uniform_WorldInverseTranspose,
        Uniform_WorldView,
        Uniform_WorldViewInverse,
        Uniform_WorldViewProjection,
        Uniform_WorldCameraPosition,
        Uniform_ViewInverse,
        Uniform_ViewProjection,
        Uniform_WorldViewThirdRow,
        Uniform_JointMatrices,
        Uniform_Count
    };
    static constexpr int maxParameters = 128;

    int16_t attributes[Attribute_Count]; // -1 when the program lacks it
    int16_t uniforms[Uniform_Count];     // -1 when absent
    uint32_t vertexShader = 0;           // GL names; 0 for none
    uint32_t fragmentShader = 0;
    uint32_t program = 0;
    uint8_t cull = 1;                          // 0 none, 1 back faces, 2 front faces
    int8_t blend = -1;                         // 1 on, 0 off, -1 leave
    int8_t depthTest = -1;                     // 1 on, 0 off, -1 leave
    int8_t depthWrite = -1;                    // 1 on, 0 off, -1 leave
    uint32_t blendFunc = 0xFFFFFFFFu;          // source * 65536 + destination; all ones: leave
    int16_t parameterLocations[maxParameters]; // entry k for the material's parameter k

    PassParameters_();
};
typedef PassParameters_ PassParameters;

} // namespace Qo
