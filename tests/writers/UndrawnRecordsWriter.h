#pragma once

// Test-only writer of the model records that load but are not drawn here: the shader
// material (0x5001) with its fixed shaders (0x6001-0x6003), the modelling tool's effect
// material (0x5010), the general mesh (0xC001) with its morph (0x9001) and skin (0x9002)
// modifiers, and vertex-program bodies.

#include "writers/ModelWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qotest {

constexpr uint32_t shaderMaterialTypeId = 0x5001;
constexpr uint32_t simpleShaderTypeId = 0x6001;
constexpr uint32_t solidShaderTypeId = 0x6002;
constexpr uint32_t textureShaderTypeId = 0x6003;
constexpr uint32_t maxDxEffectTypeId = 0x5010;
constexpr uint32_t generalMeshTypeId = 0xC001;
constexpr uint32_t morphModifierTypeId = 0x9001;
constexpr uint32_t skinModifierTypeId = 0x9002;

struct FixedShaderData {
    uint32_t typeId = simpleShaderTypeId; // 0: an empty entry
    uint32_t mode = 0;
    uint32_t modeWord = 0;
    uint32_t culling = 0;
    std::array<std::array<uint8_t, 4>, 4> colours = {};
    float factor = 0;
    std::string texture; // texture shader only
};
TypedRecord fixedShaderRecord(const FixedShaderData& shader);
// The material fields, the depth bytes, the count (or its override) and the shader records.
TypedRecord shaderMaterialRecord(const MaterialCommon& common, bool depthTest, bool depthWrite,
                                 const std::vector<FixedShaderData>& shaders,
                                 std::optional<uint32_t> count = {});

struct EffectParameterData {
    std::string name;
    uint8_t type = 1;
    Bytes value; // written as it stands after the type byte
};
// Values by type.
EffectParameterData effectFloat(const std::string& name, float v);
EffectParameterData effectFloat4(const std::string& name, std::array<float, 4> v);
EffectParameterData effectTexture(const std::string& name, const std::string& file);
EffectParameterData effectWords(const std::string& name, uint8_t type, const std::vector<uint32_t>& words);
struct EffectTechniqueData {
    std::string name;
    uint32_t word = 0;
    std::array<uint8_t, 16> bytes = {};
};
struct EffectMaterialData {
    MaterialCommon common;
    std::optional<std::string> source; // none: length -1
    std::vector<EffectTechniqueData> techniques;
    uint32_t techniqueWord = 0;
    std::vector<EffectParameterData> parameters;
};
TypedRecord maxDxEffectRecord(const EffectMaterialData& material);

// ---- general mesh ----
struct MorphTargetData {
    float weight = 0;
    std::vector<std::array<float, 3>> positionDeltas;
    std::vector<std::array<float, 3>> normalDeltas; // as many as positionDeltas
};
TypedRecord morphRecord(const std::vector<MorphTargetData>& targets);
struct SkinWeightData {
    float weight = 1;
    uint32_t joint = 0;
};
// Starts of vertices 1 to V - 1 are written only when there are weights.
TypedRecord skinRecord(uint32_t skeleton, const std::vector<SkinWeightData>& weights, uint32_t vertexCount,
                       const std::vector<uint32_t>& starts);

struct TexCoordSetData {
    uint8_t kind = 0;
    std::vector<float> values; // count = values / the kind's width; nothing for other kinds
};
struct GeneralSurfaceData {
    uint32_t material = 0;
    bool indexed = false;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    std::vector<TexCoordSetData> texCoordSets;
    std::vector<std::array<float, 4>> colours;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<TypedRecord> modifiers; // type id 0: an empty entry
};
TypedRecord generalMeshRecord(const std::array<float, 4>& sphere,
                              const std::vector<GeneralSurfaceData>& surfaces);

// A vertex-program body: its one word.
Bytes vertexProgramBody(uint32_t word);

} // namespace qotest
