#pragma once

// The material a modelling tool's exporter writes for an effect file (0x5010): the effect
// source, its techniques, parameter values and the per-pass annotations embedded in the
// source as "//QOPASS: " lines. It loads, registers its textures, compares, copies and
// animates; this platform does not draw it.

#include <cstdint>

#include "Qo/Animatable.h"
#include "Qo/Array.h"
#include "Qo/Material.h"
#include "Qo/SharedPointer.h"
#include "Qo/Texture.h"

namespace Qo {

namespace Fp {
class Space;
}

class MaxDxEffectMaterial_creator : public Material_creator {
public:
    Material* create(InputStream& stream, ModelMeta& meta) const override;
};

class MaxDxEffectMaterial
    : public TypeInfoableDerived<0x5010, Material, MaxDxEffectMaterial, MaxDxEffectMaterial_creator>,
      public Animatable {
public:
    static constexpr const char* m_typeName = "MaxDxEffectMaterial";
    static constexpr uint32_t category = 0x201000;

    struct Technique {
        DynamicArray<char> name;
        uint32_t word = 0;
        uint8_t bytes[16] = {};
    };

    // The value's use depends on the type: 0, 13, 14 words; 1, 2, 5 floats; 7 flag;
    // 8 a texture (slot until resolved); 9-11 a node (index until resolved); 12 wide + word.
    struct Parameter {
        DynamicArray<char> name;
        uint8_t type = 0;
        uint32_t words[3] = {};
        float floats[16] = {};
        bool flag = false;
        uint64_t wide = 0;
        int32_t textureIndex = -1;
        SharedPointer<Texture> texture;
        bool textureResolved = false;
        int32_t nodeIndex = -1;
        Fp::Space* node = nullptr;
        bool nodeResolved = false;

        // By type as the record defines; types without a value compare their names only.
        bool operator==(const Parameter& other) const;
    };

    struct PassAnnotation {
        int32_t blendMode = 0; // 1 blend, 2 add
        int32_t depthTest = 1;
        int32_t colourParameter = -1;
        int32_t colourAlphaParameter = -1;
        uint8_t bytes[4] = {255, 255, 255, 255};
        int32_t textureParameter = -1;
    };

    DynamicArray<char> source;
    bool hasSource = false;
    DynamicArray<Technique> techniques;
    uint32_t techniqueWord = 0;
    DynamicArray<Parameter> parameters;
    DynamicArray<PassAnnotation> passes;

    MaxDxEffectMaterial() {}
    // The whole record. A parameter of type 12 or a malformed annotation line leaves the
    // stream failed.
    MaxDxEffectMaterial(InputStream& stream, ModelMeta& meta);
    ~MaxDxEffectMaterial() override;

    // The position of the parameter of that name; -1 when none has it.
    int parameterIndex(const char* name, int length) const;
    // The annotation lines of the source; false for a malformed one.
    bool readPassAnnotations();

    // ---- material ----
    Material* clone() const override;
    // These draw and do not exist on this platform: programming errors.
    void upload(GraphicsContext& context, bool flag) override;
    void removeFrom(GraphicsContext& context) override;
    uint32_t sceneRenderPriority() const override;
    int nPasses(GraphicsContext& context) const override;
    int begin(GraphicsContext& context, int firstPass) const override;
    PassParameters_* beginPass(GraphicsContext& context, int pass) const override;
    void setPass(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                 unsigned passAndFlags) const override;
    void endPass(GraphicsContext&, int) const override {}
    void end(GraphicsContext&, int) const override {}
    void freeFromMainMemory() override {}
    // The animation target, the material, then every texture slot it names.
    void addTo(ModelMeta& meta) override;
    // Node parameters take the meta's nodes; an index outside them is a bad reference.
    void resolveReferences(ModelMeta& meta) override;
    void resolveBitmapReferences() override;
    // Techniques and annotations are not compared.
    bool equals_(const Material& other) const override;

    // ---- animation ----
    uint32_t animatableCategory() const override { return category; }
    const IString* animatableName() const override { return &name; }
    // Index: the parameter's position. A float drives a type 1 parameter, a Point3 the first
    // three floats of a type 2 or 5 one; anything else is ignored.
    void animatableSet(int index, float value) override;
    void animatableSet(int index, const Point3_float& value) override;
    using Animatable::animatableSet;

private:
    typedef TypeInfoableDerived<0x5010, Material, MaxDxEffectMaterial, MaxDxEffectMaterial_creator> Base;
    bool load(InputStream& stream, ModelMeta& meta);
};

} // namespace Qo
