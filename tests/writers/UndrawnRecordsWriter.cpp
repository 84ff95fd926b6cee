/*
 * Serialises model records from plain structs into a type id and a body of bytes. Nested records,
 * the shaders of a material and the modifiers of a mesh surface, are built first and then embedded
 * through one shared helper. Counts mostly come from the vectors given, and the data is not
 * checked for consistency, so the caller must keep parallel lists in step.
 */
#include "writers/UndrawnRecordsWriter.h"

namespace qotest {

namespace {
// Type id 0 stands for an empty entry: only the id is written and the body is ignored.
void putTyped(Bytes& out, const TypedRecord& r) {
    putU32(out, r.typeId);
    if (r.typeId != 0)
        putBytes(out, r.body);
}
// The length is a single byte, so a string must not exceed 255 bytes; 256 would be written as
// length 0 with all its characters after it.
void putByteString(Bytes& out, const std::string& s) {
    out.push_back(uint8_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}
// The count is of vectors, not floats: two vectors give a count of 2 and six floats.
void putVec3s(Bytes& out, const std::vector<std::array<float, 3>>& values) {
    putU32(out, uint32_t(values.size()));
    for (const auto& v : values)
        for (float f : v)
            putF32(out, f);
}
} // namespace

TypedRecord fixedShaderRecord(const FixedShaderData& s) {
    Bytes body;
    putU32(body, s.mode);
    putU32(body, s.modeWord);
    putU32(body, s.culling);
    for (const auto& c : s.colours)
        body.insert(body.end(), c.begin(), c.end());
    putF32(body, s.factor);
    // Only the texture shader has these trailing fields; a texture name set on another type is
    // dropped.
    if (s.typeId == textureShaderTypeId) {
        putByteString(body, s.texture);
        putU32(body, 0xDEADBEEF); // reserved
    }
    return {s.typeId, body};
}

TypedRecord shaderMaterialRecord(const MaterialCommon& common, bool depthTest, bool depthWrite,
                                 const std::vector<FixedShaderData>& shaders, std::optional<uint32_t> count) {
    Bytes body = writeMaterialCommon(common);
    body.push_back(depthTest ? 1 : 0);
    body.push_back(depthWrite ? 1 : 0);
    // An override changes just this number, so 5 with two shaders writes a 5 followed by two
    // records. An explicit 0 counts as an override too.
    putU32(body, count.value_or(uint32_t(shaders.size())));
    for (const FixedShaderData& s : shaders)
        putTyped(body, fixedShaderRecord(s));
    return {shaderMaterialTypeId, body};
}

EffectParameterData effectFloat(const std::string& name, float v) {
    EffectParameterData p{name, 1, {}};
    putF32(p.value, v);
    return p;
}

EffectParameterData effectFloat4(const std::string& name, std::array<float, 4> v) {
    EffectParameterData p{name, 2, {}};
    for (float f : v)
        putF32(p.value, f);
    return p;
}

EffectParameterData effectTexture(const std::string& name, const std::string& file) {
    EffectParameterData p{name, 8, {}};
    putByteString(p.value, file);
    return p;
}

// The type byte and the words are the caller's choice and are not matched against each other,
// which allows types that have no helper of their own.
EffectParameterData effectWords(const std::string& name, uint8_t type, const std::vector<uint32_t>& words) {
    EffectParameterData p{name, type, {}};
    for (uint32_t w : words)
        putU32(p.value, w);
    return p;
}

TypedRecord maxDxEffectRecord(const EffectMaterialData& m) {
    Bytes body = writeMaterialCommon(m.common);
    putLongString(body, m.source);
    putU32(body, uint32_t(m.techniques.size()));
    for (const EffectTechniqueData& t : m.techniques) {
        putByteString(body, t.name);
        putU32(body, t.word);
        // The 16 bytes are a fixed-size field, so no length goes before them.
        body.insert(body.end(), t.bytes.begin(), t.bytes.end());
    }
    putU32(body, m.techniqueWord);
    putU32(body, uint32_t(m.parameters.size()));
    for (const EffectParameterData& p : m.parameters) {
        putByteString(body, p.name);
        body.push_back(p.type);
        putBytes(body, p.value);
    }
    return {maxDxEffectTypeId, body};
}

TypedRecord morphRecord(const std::vector<MorphTargetData>& targets) {
    Bytes body;
    putU32(body, uint32_t(targets.size()));
    for (const MorphTargetData& t : targets) {
        putF32(body, t.weight);
        putVec3s(body, t.positionDeltas);
        // No count is written for the normals: a reader has only the position count to go by, so
        // both lists must be equally long.
        for (const auto& v : t.normalDeltas)
            for (float f : v)
                putF32(body, f);
    }
    return {morphModifierTypeId, body};
}

TypedRecord skinRecord(uint32_t skeleton, const std::vector<SkinWeightData>& weights, uint32_t vertexCount,
                       const std::vector<uint32_t>& starts) {
    Bytes body;
    putU32(body, skeleton);
    putU32(body, uint32_t(weights.size()));
    for (const SkinWeightData& w : weights) {
        putF32(body, w.weight);
        putU32(body, w.joint);
    }
    putU32(body, vertexCount);
    // The starts have no count of their own; it follows from the vertex count, so 3 vertices need
    // 2 starts. Without weights they are left out whatever the caller passed.
    if (!weights.empty())
        for (uint32_t s : starts)
            putU32(body, s);
    return {skinModifierTypeId, body};
}

TypedRecord generalMeshRecord(const std::array<float, 4>& sphere,
                              const std::vector<GeneralSurfaceData>& surfaces) {
    Bytes body;
    for (float v : sphere)
        putF32(body, v);
    putU32(body, uint32_t(surfaces.size()));
    for (const GeneralSurfaceData& s : surfaces) {
        putU32(body, s.material);
        body.push_back(s.indexed ? 1 : 0);
        putVec3s(body, s.positions);
        putVec3s(body, s.normals);
        putU32(body, uint32_t(s.texCoordSets.size()));
        for (const TexCoordSetData& set : s.texCoordSets) {
            body.push_back(set.kind);
            // Floats per coordinate: 2 for kind 0, 3 for kinds 1 to 3, 4 for kinds 4 and 5. Any
            // other kind has width 0 and is written as its kind byte alone, without count or
            // values.
            const int width = set.kind == 0 ? 2 : set.kind <= 3 ? 3 : set.kind <= 5 ? 4 : 0;
            if (width == 0)
                continue;
            // Twelve values of kind 0 give a count of 6. The division rounds down while every
            // value is still written, so the number of values should be a multiple of the width.
            putU32(body, uint32_t(set.values.size() / size_t(width)));
            for (float f : set.values)
                putF32(body, f);
        }
        putU32(body, uint32_t(s.colours.size()));
        for (const auto& c : s.colours)
            for (float f : c)
                putF32(body, f);
        // Triangles are written whether or not the indexed byte is set.
        putU32(body, uint32_t(s.triangles.size()));
        for (const auto& t : s.triangles)
            for (uint32_t v : t)
                putU32(body, v);
        // Empty entries count as well, each taking only its zero id.
        putU32(body, uint32_t(s.modifiers.size()));
        for (const TypedRecord& m : s.modifiers)
            putTyped(body, m);
    }
    return {generalMeshTypeId, body};
}

// Returns a bare body without a type id, unlike the record functions above.
Bytes vertexProgramBody(uint32_t word) {
    Bytes body;
    putU32(body, word);
    return body;
}

} // namespace qotest
