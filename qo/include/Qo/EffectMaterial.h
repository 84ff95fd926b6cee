#pragma once

// The effect material's records: samplers, techniques and passes. A pass carries its render
// states as (state id, value) pairs.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/IString.h"
#include "Qo/ShaderParameter.h"

namespace Qo {

class EffectMaterial {
public:
    // Pass state ids.
    enum : uint32_t {
        PassState_CullFace = 1,   // 0 none, 1 back faces, 2 front faces
        PassState_DepthTest = 2,  // 0 off, 1 on
        PassState_DepthWrite = 3, // 0 off, 1 on
        PassState_Blend = 4,      // 0 off, 1 on
        PassState_AlphaTest = 5,  // 0 off, 1 on
        PassState_BlendFunc = 6,  // source factor * 65536 + destination factor (GL enums)
        PassState_DepthFunc = 7,  // compare index
        PassState_AlphaFunc = 8,  // compare index in bits 0-2, the reference float's bits above
    };

    // Compare index: the GL comparison enum minus 0x200.
    enum : uint32_t {
        Compare_Never = 0,
        Compare_Less = 1,
        Compare_Equal = 2,
        Compare_LEqual = 3,
        Compare_Greater = 4,
        Compare_NotEqual = 5,
        Compare_GEqual = 6,
        Compare_Always = 7,
    };

    struct StatePair {
        uint32_t id;
        uint32_t value;

        bool operator==(const StatePair& other) const { return id == other.id && value == other.value; }
    };

    // Sampler state ids are those of the effect language's sampler state table; they differ
    // from the pass state ids.
    class Sampler {
    public:
        IString name;
        DynamicArray<StatePair> states;
    };

    class Pass {
    public:
        IString name;
        // Views into the shared code pool; the material that owns the pass holds the references.
        const char* vertexProgramCode = nullptr;
        int vertexProgramCodeLength = 0;
        DynamicArray<ShaderParameter> vertexProgramParameters;
        const char* fragmentProgramCode = nullptr;
        int fragmentProgramCodeLength = 0;
        DynamicArray<ShaderParameter> fragmentProgramParameters;
        DynamicArray<StatePair> storedStates;
        IString vertexFunctionName;
        IString vertexProfile;
        IString fragmentFunctionName;
        IString fragmentProfile;
        // The states that upload applies.
        DynamicArray<StatePair> compiledStates;
    };

    class Technique {
    public:
        enum : uint32_t {
            Flag_RestorePass = 1u << 0, // the last pass puts the GL state back and has no programs
            Flag_Priority = 1u << 1,    // reported as bit 0 of the scene render priority
        };

        IString name; // null: a technique without passes
        uint32_t flags = 0;
        // Entry n: the technique used for the render selector's technique nibble n. Entry 0
        // is the technique's own index.
        uint8_t variants[16] = {};
        DynamicArray<Pass> passes;
    };
};

} // namespace Qo
