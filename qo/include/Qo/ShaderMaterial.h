#pragma once

// The fixed-function material of the model format (0x5001) and its fixed shaders (family
// 0x6000): a shading mode, colours, face culling and optionally one texture each. They load,
// register, upload their textures and animate, but this platform does not draw them.
// Also the vertex-program family (0xF000), registered so that its records read.

#include <cstdint>

#include "Qo/Animatable.h"
#include "Qo/Color.h"
#include "Qo/Material.h"
#include "Qo/SharedPointer.h"
#include "Qo/Texture.h"

namespace Qo {

struct VerteXX;

class Shader;

class Shader_creator {
public:
    virtual ~Shader_creator() {}
    virtual Shader* create(InputStream& stream, ModelMeta& meta) const = 0;
};

// Type id 0x6000. No animation category and no name: only bindings by index reach a shader.
class Shader : public Animatable, public TypeInfoableRoot<0x6000, Shader, Shader_creator> {
public:
    static constexpr const char* m_typeName = "Shader";

    Shader() {}
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    ~Shader() override {}

    uint32_t animatableCategory() const override { return 0; }
    const IString* animatableName() const override { return nullptr; }
    using Animatable::addTo;
    using Animatable::animatableSet;

    virtual Shader* clone() const = 0;
    // Vertex components needed, as a bit set.
    virtual uint32_t neededComponents() const = 0;
    virtual void upload(GraphicsContext& context, bool freeAfterUpload) const = 0;
    virtual void setOn(Graphics& graphics) const = 0;
    // The shader as an animation target of the model.
    virtual void addTo(ModelMeta& meta) { Animatable::addTo(meta); }
    virtual void resolveReferences() {}
    virtual bool equals_(const Shader& other) const = 0;

    // A typed record (replacement ids followed): null for id 0; null with the stream marked
    // corrupt for an unknown id.
    static Shader* create(InputStream& stream, ModelMeta& meta);
};

namespace Fp {

class SimpleShader_creator : public Shader_creator {
public:
    Shader* create(InputStream& stream, ModelMeta& meta) const override;
};

class SimpleShader : public TypeInfoableDerived<0x6001, Shader, SimpleShader, SimpleShader_creator> {
public:
    static constexpr const char* m_typeName = "Fp::SimpleShader";

    uint32_t mode = 0; // 0-3
    uint32_t modeWord = 0;
    uint32_t culling = 0; // a FaceCulling value
    ColorRgba4u8 colours[4] = {};
    float factor = 0;

    SimpleShader() {}
    // The fixed shader body.
    void load(InputStream& stream);

    Shader* clone() const override;
    uint32_t neededComponents() const override;
    void upload(GraphicsContext&, bool) const override {}
    void setOn(Graphics& graphics) const override { setOn_(graphics); }
    bool equals_(const Shader& other) const override;
    // The alpha of all four colours, whatever the index.
    void animatableSet(int index, float value) override;
    // Index 0-2 selects colour 0-2, any other colour 3; the alpha stays.
    void animatableSet(int index, const Point3_float& value) override;
    using Shader::animatableSet;

protected:
    // Mode, colour (mode 0), blending and culling on the render state.
    void setOn_(Graphics& graphics) const;
    void copyTo(SimpleShader& target) const;
    // clamp(value, 0, 1) x 255 rounded to the nearest, ties to even.
    static uint8_t toByte(float value);
};

class SolidShader_creator : public Shader_creator {
public:
    Shader* create(InputStream& stream, ModelMeta& meta) const override;
};

// Draws without a texture.
class SolidShader : public TypeInfoableDerived<0x6002, SimpleShader, SolidShader, SolidShader_creator> {
public:
    static constexpr const char* m_typeName = "Fp::SolidShader";

    Shader* clone() const override;
    void setOn(Graphics& graphics) const override;
};

class TextureShader_creator : public Shader_creator {
public:
    Shader* create(InputStream& stream, ModelMeta& meta) const override;
};

class TextureShader : public TypeInfoableDerived<0x6003, SimpleShader, TextureShader, TextureShader_creator> {
public:
    static constexpr const char* m_typeName = "Fp::TextureShader";

    int32_t textureIndex = -1; // the bitmap repository's slot until resolved
    SharedPointer<Texture> texture;

    TextureShader() {}
    ~TextureShader() override;
    // The fixed shader body, the texture name (registered under the model's folder), a
    // reserved word.
    void load(InputStream& stream, ModelMeta& meta);

    Shader* clone() const override;
    uint32_t neededComponents() const override { return SimpleShader::neededComponents() | 4; }
    void upload(GraphicsContext& context, bool freeAfterUpload) const override;
    void setOn(Graphics& graphics) const override;
    void resolveReferences() override;
    bool equals_(const Shader& other) const override;
    // Only index 128 sets the alphas.
    void animatableSet(int index, float value) override;
    using SimpleShader::animatableSet;
};

class ShaderMaterial_creator : public Material_creator {
public:
    Material* create(InputStream& stream, ModelMeta& meta) const override;
};

class ShaderMaterial : public TypeInfoableDerived<0x5001, Material, ShaderMaterial, ShaderMaterial_creator> {
public:
    static constexpr const char* m_typeName = "Fp::ShaderMaterial";
    static constexpr int maxShaders = 8;

    bool depthTest = false;
    bool depthWrite = false;
    Shader* shaders[maxShaders] = {}; // owned; an entry may be null
    int32_t count = 0;

    ShaderMaterial() {}
    // The material fields, the depth flags and the shader records. More than eight shaders
    // or an unknown shader id leave the stream failed.
    ShaderMaterial(InputStream& stream, ModelMeta& meta);
    ~ShaderMaterial() override;

    void upload(GraphicsContext& context, bool freeAfterUpload) override;
    void removeFrom(GraphicsContext&) override {}
    Material* clone() const override;
    uint32_t sceneRenderPriority() const override { return priority * 4; }
    int nPasses(GraphicsContext&) const override { return count; }
    // The depth test and write through the context's cache; answers the shader count.
    int begin(GraphicsContext& context, int firstPass) const override;
    // Not drawn here: programming errors.
    PassParameters_* beginPass(GraphicsContext& context, int pass) const override;
    void setPass(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                 unsigned passAndFlags) const override;
    void endPass(GraphicsContext&, int) const override {}
    void end(GraphicsContext&, int) const override {}
    void addTo(ModelMeta& meta) override;
    void resolveReferences(ModelMeta& meta) override;
    bool equals_(const Material& other) const override;

private:
    typedef TypeInfoableDerived<0x5001, Material, ShaderMaterial, ShaderMaterial_creator> Base;
};

} // namespace Fp

class VertexProgram;

class VertexProgram_creator {
public:
    virtual ~VertexProgram_creator() {}
    virtual VertexProgram* create(InputStream& stream) const = 0;
};

// Type id 0xF000. Only registered: nothing here creates them, and they do not run here.
class VertexProgram : public TypeInfoableRoot<0xF000, VertexProgram, VertexProgram_creator> {
public:
    static constexpr const char* m_typeName = "VertexProgram";
    uint32_t word = 0;

    // A programming error on this platform.
    virtual void run(Graphics& graphics, VerteXX& vertices);
};

// The three kinds read one word.
template <class T> class VertexProgram_wordCreator : public VertexProgram_creator {
public:
    VertexProgram* create(InputStream& stream) const override;
};

class VertexProgram_ClipSpacePush
    : public TypeInfoableDerived<0xF001, VertexProgram, VertexProgram_ClipSpacePush,
                                 VertexProgram_wordCreator<VertexProgram_ClipSpacePush>> {
public:
    static constexpr const char* m_typeName = "VertexProgram_ClipSpacePush";
};
class VertexProgram_ModelSpacePush
    : public TypeInfoableDerived<0xF002, VertexProgram, VertexProgram_ModelSpacePush,
                                 VertexProgram_wordCreator<VertexProgram_ModelSpacePush>> {
public:
    static constexpr const char* m_typeName = "VertexProgram_ModelSpacePush";
};
class VertexProgram_CartoonPush
    : public TypeInfoableDerived<0xF003, VertexProgram, VertexProgram_CartoonPush,
                                 VertexProgram_wordCreator<VertexProgram_CartoonPush>> {
public:
    static constexpr const char* m_typeName = "VertexProgram_CartoonPush";
};

} // namespace Qo
