/*
 * Serialises an effect material: the common material part, the samplers, the techniques with their
 * passes, then the parameters. The parameter builders prepare each value as bytes, which
 * writeEffectMaterialBody later places behind the name and kind word. Word writers differ by
 * section, with putBe32 for samplers and techniques and putU32 or putS32 for the parameter part,
 * so a moved field must keep its own writer.
 */
#include "writers/EffectMaterialWriter.h"

namespace qotest {

namespace {

void putBe32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// The length is a single byte, so a name may have at most 255 characters; a longer one would store
// a wrapped length before all its characters.
void putName(Bytes& out, const std::string& s) {
    out.push_back(uint8_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

} // namespace

EffectParameterRecord floatsParameter(const std::string& name, uint32_t kind,
                                      const std::vector<float>& values) {
    // The builders set the top bit of the kind word themselves; callers pass the plain kind.
    EffectParameterRecord p{name, kind | 0x80000000u, {}};
    for (float f : values)
        putF32(p.value, f);
    return p;
}

EffectParameterRecord textureParameter(const std::string& name, const std::string& texture) {
    // The value is itself a length byte and the texture's name.
    EffectParameterRecord p{name, 8u | 0x80000000u, {}};
    putName(p.value, texture);
    return p;
}

EffectParameterRecord nodeParameter(const std::string& name, uint32_t kind, uint32_t node) {
    EffectParameterRecord p{name, kind | 0x80000000u, {}};
    putU32(p.value, node);
    return p;
}

EffectParameterRecord scaledLightParameter(const std::string& name, uint32_t light, uint32_t scale) {
    EffectParameterRecord p{name, 12u | 0x80000000u, {}};
    // The order is fixed: the light first, then the scale.
    putU32(p.value, light);
    putU32(p.value, scale);
    return p;
}

Bytes writeEffectMaterialBody(const EffectMaterialRecord& r) {
    Bytes out = writeMaterialCommon(r.common);
    out.push_back(r.tag);
    // Together with the tag byte these 19 bytes make a block of 20.
    out.insert(out.end(), 3 + 16, 0xEE); // reserved
    putBe32(out, uint32_t(r.samplers.size()));
    for (const EffectSamplerRecord& s : r.samplers) {
        putName(out, s.name);
        putBe32(out, uint32_t(s.states.size()));
        for (const auto& [id, value] : s.states) {
            putBe32(out, id);
            putBe32(out, value);
        }
    }
    putBe32(out, uint32_t(r.techniques.size()));
    for (const EffectTechniqueRecord& t : r.techniques) {
        // A length of 255 stands for a missing name and ends the entry: no variants, flags or
        // passes follow, though the entry still counts in the total. A real technique name must
        // therefore stay below 255 characters.
        if (!t.name) {
            out.push_back(255);
            continue;
        }
        putName(out, *t.name);
        out.insert(out.end(), t.variants.begin(), t.variants.end());
        putBe32(out, t.flags);
        putBe32(out, uint32_t(t.passes.size()));
        for (const EffectPassRecord& p : t.passes) {
            putName(out, p.name);
            putBe32(out, p.vertexProgram);
            putBe32(out, p.fragmentProgram);
            putBe32(out, p.storedStates);
        }
    }
    putS32(out, r.defaultTechnique);
    putU32(out, uint32_t(r.parameters.size()));
    for (const EffectParameterRecord& p : r.parameters) {
        putName(out, p.name);
        putU32(out, p.kindWord);
        putBytes(out, p.value);
    }
    // Back to putBe32 for this last word, after the parameters.
    putBe32(out, r.effectSource);
    return out;
}

TypedRecord effectMaterialRecord(const EffectMaterialRecord& record) {
    return {effectMaterialTypeId, writeEffectMaterialBody(record)};
}

// No count is written, so an empty list gives no bytes. The words go through putU32, unlike the
// sampler states in the material body.
Bytes writeStatePairs(const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    Bytes out;
    for (const auto& [id, value] : pairs) {
        putU32(out, id);
        putU32(out, value);
    }
    return out;
}

} // namespace qotest
