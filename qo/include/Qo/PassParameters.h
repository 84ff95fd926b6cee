#pragma once

// What a material pass needs on one graphics context: the attribute locations the drawn
// surfaces bind their vertex streams to, the uniform locations (the skinned surfaces set the
// joint palette themselves), the GL program and the pass's render states. A location is -1
// when the pass's program lacks it.

#include <cstdint>

namespace Qo {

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

    PassParameters_() {
        for (int16_t& a : attributes)
            a = -1;
        for (int16_t& u : uniforms)
            u = -1;
        for (int16_t& p : parameterLocations)
            p = -1;
    }
};
typedef PassParameters_ PassParameters;

} // namespace Qo
