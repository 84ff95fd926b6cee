/*
 * Loads materials and their shaders from a model stream and applies them to the GL state. The
 * ShaderMaterial constructor reads the depth settings and then up to eight shaders, which it owns;
 * a texture shader keeps only an index until resolveReferences fetches the texture itself. For
 * drawing, begin sets the depth state and returns the number of shaders, and a shader's setOn
 * passes mode, culling and texture to Graphics. GraphicsContext remembers the blend and depth
 * state, so GL is called only on a change. The registrations at the end tie type ids to classes
 * and creators.
 */
#include "Qo/ShaderMaterial.h"

#include <cmath>

#include "Qo/BitmapManager.h"
#include "Qo/Fatal.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/GraphicsContext.h"
#include "Qo/InputStream.h"
#include "Qo/Math.h"
#include "Qo/ModelMeta.h"

namespace Qo {

Shader* Shader::create(InputStream& stream, ModelMeta& meta) {
    return createRecord<Shader_creator>(m_stypeInfo, stream, Replacement::follow, meta);
}

namespace Fp {

// ---- simple shader ----

Shader* SimpleShader_creator::create(InputStream& stream, ModelMeta&) const {
    // The caller owns the new object. A failed read is not reported here, so the caller has to ask
    // the stream, as the ShaderMaterial constructor does.
    auto* shader = new SimpleShader;
    shader->load(stream);
    return shader;
}

// The read order is the stream layout: three 32-bit words, four colours of four bytes, then a
// float. TextureShader::load continues right behind it, so a change here shifts its data too. The
// mode is stored unchecked, and later code has to cope with values above 3.
void SimpleShader::load(InputStream& stream) {
    mode = stream.fread_u32();
    modeWord = stream.fread_u32();
    culling = stream.fread_u32();
    for (ColorRgba4u8& c : colours)
        stream.fread(&c, 4);
    factor = stream.fread_float();
}

// Shared by the clone methods of this class and its subclasses. A new field has to be added here,
// or clones silently lose it.
void SimpleShader::copyTo(SimpleShader& target) const {
    target.mode = mode;
    target.modeWord = modeWord;
    target.culling = culling;
    for (int i = 0; i < 4; ++i)
        target.colours[i] = colours[i];
    target.factor = factor;
}

Shader* SimpleShader::clone() const {
    auto* copy = new SimpleShader;
    copyTo(*copy);
    return copy;
}

// Modes 0 to 3 look up 0, 2, 1 and 1; mode comes unchecked from the stream, so a value such as 7
// is kept out of the table and gives 0.
uint32_t SimpleShader::neededComponents() const {
    static constexpr uint32_t byMode[4] = {0, 2, 1, 1};
    return mode < 4 ? byMode[mode] : 0;
}

// Only mode 0 sends a colour from here, and it is colours[1]. The same choice shows in equals_,
// which compares just that colour for mode 0.
void SimpleShader::setOn_(Graphics& graphics) const {
    graphics.shadingMode = mode;
    if (mode == 0)
        graphics.setColor(colours[1]);
    GraphicsContext& ctx = *graphics.context;
    // ctx.blend mirrors the GL switch. Code that turns blending off must clear the flag as well,
    // or this test skips an Enable that is needed.
    if (!ctx.blend) {
        gl->Enable(GL_BLEND);
        ctx.blend = true;
    }
    graphics.setFaceCulling(FaceCulling(culling));
}

namespace {
bool sameColour(const ColorRgba4u8& a, const ColorRgba4u8& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
} // namespace

// Compares only the colours that count for the mode, so two mode 0 shaders that differ just in
// colours[2] are equal. If a mode starts to use another colour or the factor, its case must be
// extended, or different shaders will be taken for the same.
bool SimpleShader::equals_(const Shader& other) const {
    const auto* o = dynamic_cast<const SimpleShader*>(&other);
    if (!o || mode != o->mode || modeWord != o->modeWord || culling != o->culling)
        return false;
    switch (mode) {
    case 0:
        return sameColour(colours[1], o->colours[1]);
    case 1:
        return true;
    case 2:
        return sameColour(colours[0], o->colours[0]) && sameColour(colours[1], o->colours[1]) &&
               sameColour(colours[3], o->colours[3]);
    default:
        for (int i = 0; i < 4; ++i)
            if (!sameColour(colours[i], o->colours[i]))
                return false;
        return factor == o->factor;
    }
}

uint8_t SimpleShader::toByte(float value) {
    // nearbyint rounds ties to even in the default rounding mode; NaN counts as 0
    const float scaled = std::nearbyint(value * 255.0f);
    // Every comparison with NaN is false, so the negated test catches it along with zero and
    // negatives. The limits come before the cast because converting an out-of-range float to
    // uint8_t is undefined. For example, 0.5 gives 127.5 and rounds to 128.
    if (!(scaled > 0))
        return 0;
    return scaled >= 255 ? 255 : uint8_t(scaled);
}

// Sets the alpha of all four colours and ignores the index: 0.25 gives 63.75, stored as 64. A NaN
// passes through the clamp unchanged and becomes 0 in toByte.
void SimpleShader::animatableSet(int, float value) {
    const float clamped = value < 0 ? 0 : value > 1 ? 1 : value;
    const uint8_t alpha = toByte(clamped);
    for (ColorRgba4u8& c : colours)
        c.a = alpha;
}

void SimpleShader::animatableSet(int index, const Point3_float& value) {
    // Indices 0 to 2 pick their own colour and any other value, negative ones included, picks
    // colours[3], so the access stays within the array. Alpha is left as it was.
    ColorRgba4u8& c = colours[index >= 0 && index <= 2 ? index : 3];
    c.r = toByte(value.x);
    c.g = toByte(value.y);
    c.b = toByte(value.z);
}

// ---- solid shader ----

Shader* SolidShader_creator::create(InputStream& stream, ModelMeta&) const {
    auto* shader = new SolidShader;
    shader->load(stream);
    return shader;
}

Shader* SolidShader::clone() const {
    auto* copy = new SolidShader;
    copyTo(*copy);
    return copy;
}

void SolidShader::setOn(Graphics& graphics) const {
    setOn_(graphics);
    // Clears the texture that an earlier TextureShader may have set on the same Graphics.
    graphics.setTexture(nullptr);
}

// ---- texture shader ----

Shader* TextureShader_creator::create(InputStream& stream, ModelMeta& meta) const {
    auto* shader = new TextureShader;
    shader->load(stream, meta);
    return shader;
}

TextureShader::~TextureShader() {}

void TextureShader::load(InputStream& stream, ModelMeta& meta) {
    SimpleShader::load(stream);
    // The length is a single byte, at most 255, so it cannot overrun the 256-byte buffer. The name
    // gets no terminating zero, which is why the length travels with it.
    const int length = stream.fread_u8();
    char name[256];
    stream.fread(name, length);
    stream.fread_u32(); // reserved
    // After a failed read the name may hold unset bytes, so it must not reach the repository.
    if (stream.hasFailed())
        return;
    const String path = meta.fullPath(PureString(name, length));
    textureIndex = bitmapRepository.addTexture(path, false);
}

Shader* TextureShader::clone() const {
    auto* copy = new TextureShader;
    copyTo(*copy);
    // Index and texture are both carried over, so a clone works whether it is made before or after
    // resolveReferences.
    copy->textureIndex = textureIndex;
    copy->texture = texture;
    return copy;
}

void TextureShader::upload(GraphicsContext& context, bool freeAfterUpload) const {
    if (texture)
        texture->upload(context, freeAfterUpload);
}

void TextureShader::setOn(Graphics& graphics) const {
    setOn_(graphics);
    graphics.setTexture(texture.get());
}

// Has to run after loading and before upload and setOn: until then there is no texture, so upload
// does nothing. An index outside the repository leaves the texture as it is.
void TextureShader::resolveReferences() {
    if (textureIndex >= 0 && textureIndex < bitmapRepository.nTextures())
        texture = bitmapRepository.texture(textureIndex);
}

// Once a texture is resolved it alone decides, so different indices with the same texture are
// equal. With no texture on either side the indices are compared, which keeps unresolved shaders 3
// and 5 apart.
bool TextureShader::equals_(const Shader& other) const {
    const auto* o = dynamic_cast<const TextureShader*>(&other);
    return o && SimpleShader::equals_(other) && texture.get() == o->texture.get() &&
           (texture || textureIndex == o->textureIndex);
}

void TextureShader::animatableSet(int index, float value) {
    // Index 128 is the only one accepted here, and it sets the alpha of all four colours; other
    // indices change nothing.
    if (index == 128)
        SimpleShader::animatableSet(index, value);
}

// ---- shader material ----

Material* ShaderMaterial_creator::create(InputStream& stream, ModelMeta& meta) const {
    return new ShaderMaterial(stream, meta);
}

ShaderMaterial::ShaderMaterial(InputStream& stream, ModelMeta& meta) : Base(stream, meta) {
    depthTest = stream.fread_u8() != 0;
    depthWrite = stream.fread_u8() != 0;
    const uint32_t n = stream.fread_u32();
    if (stream.hasFailed())
        return;
    // the shader table has eight places
    if (n > uint32_t(maxShaders)) {
        // A count of 9 or more is refused before the first write to the table, and the material
        // stays valid with no shaders.
        stream.reportCorrupt();
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        Shader* shader = Shader::create(stream, meta);
        // Stored and counted before the failure test, so that the destructor also frees a shader
        // whose loading broke off. An entry may be null, which is why the other methods test for
        // it.
        shaders[count++] = shader;
        if (stream.hasFailed())
            return;
    }
}

ShaderMaterial::~ShaderMaterial() {
    for (int i = 0; i < count; ++i)
        delete shaders[i];
}

void ShaderMaterial::upload(GraphicsContext& context, bool freeAfterUpload) {
    for (int i = 0; i < count; ++i)
        if (shaders[i])
            shaders[i]->upload(context, freeAfterUpload);
}

// Makes a deep copy: each shader is cloned because both materials delete their own. Null entries
// stay in place, so every shader keeps its index.
Material* ShaderMaterial::clone() const {
    auto* copy = new ShaderMaterial;
    copyTo_(*copy);
    copy->depthTest = depthTest;
    copy->depthWrite = depthWrite;
    for (int i = 0; i < count; ++i)
        copy->shaders[i] = shaders[i] ? shaders[i]->clone() : nullptr;
    copy->count = count;
    return copy;
}

int ShaderMaterial::begin(GraphicsContext& context, int) const {
    // The flags in the context stand for the current GL state, so they must change together with
    // it; otherwise a later begin would skip a call it needs.
    if (context.depthTest != depthTest) {
        if (depthTest)
            gl->Enable(GL_DEPTH_TEST);
        else
            gl->Disable(GL_DEPTH_TEST);
        context.depthTest = depthTest;
    }
    // The mask is kept up to date even when the depth test is off, although GL then writes no
    // depth whatever the mask says.
    if (context.depthWrite != depthWrite) {
        gl->DepthMask(depthWrite ? GL_TRUE : GL_FALSE);
        context.depthWrite = depthWrite;
    }
    return count;
}

PassParameters_* ShaderMaterial::beginPass(GraphicsContext&, int) const {
    // No value is returned after this call, so fatal must not come back.
    fatal("Fp::ShaderMaterial::beginPass: not available on this platform");
}

void ShaderMaterial::setPass(Graphics&, PassParameters_*, const float*, unsigned) const {
    fatal("Fp::ShaderMaterial::setPass: not available on this platform");
}

void ShaderMaterial::addTo(ModelMeta& meta) {
    Material::addTo(meta);
    for (int i = 0; i < count; ++i)
        if (shaders[i])
            shaders[i]->addTo(meta);
}

void ShaderMaterial::resolveReferences(ModelMeta&) {
    for (int i = 0; i < count; ++i)
        if (shaders[i])
            shaders[i]->resolveReferences();
}

// Shaders are compared place by place, so the same shaders in another order make a different
// material.
bool ShaderMaterial::equals_(const Material& other) const {
    const auto* o = dynamic_cast<const ShaderMaterial*>(&other);
    if (!o || !equals__(other) || depthTest != o->depthTest || depthWrite != o->depthWrite ||
        count != o->count)
        return false;
    for (int i = 0; i < count; ++i) {
        const Shader* a = shaders[i];
        const Shader* b = o->shaders[i];
        if (!a || !b) {
            if (a != b)
                return false;
            continue;
        }
        // The type ids must match first because the casts inside equals_ also accept subclasses: a
        // SimpleShader would otherwise equal a TextureShader with the same colours.
        if (a->getTypeInfo().typeId != b->getTypeInfo().typeId || !a->equals_(*b))
            return false;
    }
    return true;
}

} // namespace Fp

// ---- vertex programs ----

void VertexProgram::run(Graphics&, VerteXX&) {
    fatal("VertexProgram::run: not available on this platform");
}

// T needs a word member and must derive from VertexProgram. The body is visible only in this file,
// so a new T has to be registered here, as below.
template <class T> VertexProgram* VertexProgram_wordCreator<T>::create(InputStream& stream) const {
    auto* program = new T;
    program->word = stream.fread_u32();
    return program;
}

} // namespace Qo

// A derived entry names its direct base first, then the class and its creator. The ids have to be
// distinct, since ShaderMaterial::equals_ tells shader classes apart by them.
QO_REGISTER_TYPE_ROOT(0x6000, Qo::Shader, Qo::Shader_creator)
QO_REGISTER_TYPE_DERIVED(0x6001, Qo::Shader, Qo::Fp::SimpleShader, Qo::Fp::SimpleShader_creator)
QO_REGISTER_TYPE_DERIVED(0x6002, Qo::Fp::SimpleShader, Qo::Fp::SolidShader, Qo::Fp::SolidShader_creator)
QO_REGISTER_TYPE_DERIVED(0x6003, Qo::Fp::SimpleShader, Qo::Fp::TextureShader, Qo::Fp::TextureShader_creator)
QO_REGISTER_TYPE_DERIVED(0x5001, Qo::Material, Qo::Fp::ShaderMaterial, Qo::Fp::ShaderMaterial_creator)
QO_REGISTER_TYPE_ROOT(0xF000, Qo::VertexProgram, Qo::VertexProgram_creator)
QO_REGISTER_TYPE_DERIVED(0xF001, Qo::VertexProgram, Qo::VertexProgram_ClipSpacePush,
                         Qo::VertexProgram_wordCreator<Qo::VertexProgram_ClipSpacePush>)
QO_REGISTER_TYPE_DERIVED(0xF002, Qo::VertexProgram, Qo::VertexProgram_ModelSpacePush,
                         Qo::VertexProgram_wordCreator<Qo::VertexProgram_ModelSpacePush>)
QO_REGISTER_TYPE_DERIVED(0xF003, Qo::VertexProgram, Qo::VertexProgram_CartoonPush,
                         Qo::VertexProgram_wordCreator<Qo::VertexProgram_CartoonPush>)
