#pragma once

// Writer of effect material records (material type 0x5048) for the model writer's
// material table: the common record, then samplers and techniques (counts and indices
// big-endian), the default technique and the parameters (little-endian) and the effect
// source's raw-data index (big-endian).

#include "writers/ModelWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qotest {

constexpr uint32_t effectMaterialTypeId = 0x5048;
constexpr uint32_t shaderProgramsTypeId = 0xB200;

struct EffectPassRecord {
    std::string name;
    uint32_t vertexProgram = 0;   // entry of the shader-program component
    uint32_t fragmentProgram = 0; // entry of the shader-program component
    uint32_t storedStates = 0;    // blob of the raw-data component
};

struct EffectTechniqueRecord {
    std::optional<std::string> name; // none: the length byte 255 and nothing more
    std::array<uint8_t, 16> variants = {};
    uint32_t flags = 0;
    std::vector<EffectPassRecord> passes;
};

struct EffectSamplerRecord {
    std::string name;
    std::vector<std::pair<uint32_t, uint32_t>> states;
};

// kindWord: the kind in bits 0-30, bit 31 when `value` follows; value holds the bytes as
// stored (see the helpers).
struct EffectParameterRecord {
    std::string name;
    uint32_t kindWord = 0;
    Bytes value;
};

// The kind with bit 31 and these floats (kinds 1, 2, 3-6, 13, 14).
EffectParameterRecord floatsParameter(const std::string& name, uint32_t kind,
                                      const std::vector<float>& values);
// Kind 8 naming a texture file.
EffectParameterRecord textureParameter(const std::string& name, const std::string& texture);
// Kinds 9 to 11 with a node index; kind 12 with a node index and the scaling parameter.
EffectParameterRecord nodeParameter(const std::string& name, uint32_t kind, uint32_t node);
EffectParameterRecord scaledLightParameter(const std::string& name, uint32_t light, uint32_t scale);

struct EffectMaterialRecord {
    MaterialCommon common;
    uint8_t tag = 0;
    std::vector<EffectSamplerRecord> samplers;
    std::vector<EffectTechniqueRecord> techniques;
    int32_t defaultTechnique = 0;
    std::vector<EffectParameterRecord> parameters;
    uint32_t effectSource = 0xFFFFFFFFu; // blob of the raw-data component; all ones: none
};

Bytes writeEffectMaterialBody(const EffectMaterialRecord& record);
TypedRecord effectMaterialRecord(const EffectMaterialRecord& record);

// Eight bytes per pair, little-endian: a stored-state blob.
Bytes writeStatePairs(const std::vector<std::pair<uint32_t, uint32_t>>& pairs);

} // namespace qotest
