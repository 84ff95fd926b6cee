/*
 * Holds an effect as a material: its record, its shader code per technique and pass, its
 * parameters, and the GL objects built from it. load_ reads references as indexes;
 * resolveReferences turns them into code, states and nodes and compiles the effect source, and
 * resolveBitmapReferences supplies the textures. upload then builds a counted table of programs
 * per context, which begin, beginPass, setPass and end use in that order to draw, and removeFrom
 * frees it. Program code lies in a pool shared by all materials. One hash covers what materials
 * have in common, another the parameter values.
 */
#include "Qo/EffectMaterial.h"

#include <cmath>
#include <cstring>

#include "Qo/BitmapManager.h"
#include "Qo/EffectMaterialCompiler.h"
#include "Qo/Fatal.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Hash.h"
#include "Qo/InputStream.h"
#include "Qo/Light.h"
#include "Qo/Log.h"
#include "Qo/MaterialManager.h"
#include "Qo/ModelComponentCollection_ShaderProgram.h"
#include "Qo/ModelMeta.h"
#include "Qo/Space.h"
#include "Qo/Texture.h"

QO_REGISTER_TYPE_DERIVED(0x5048, Qo::Material, Qo::EffectMaterial, Qo::EffectMaterial_creator)

namespace Qo {

namespace {

constexpr unsigned shaderProgramsTypeId = 0xB200;
constexpr unsigned rawDataTypeId = 0xB0FF;

// The words of a parameter kind that the instance hash and the instance equality cover;
// kinds 8 to 12 compare their reference instead.
int valueWords(int kind) {
    switch (kind) {
    case EffectMaterial::Kind_Int:
    case EffectMaterial::Kind_Float:
    case EffectMaterial::Kind_Bool:
        return 1;
    case EffectMaterial::Kind_Float4:
        return 4;
    case EffectMaterial::Kind_Float3x4:
    case EffectMaterial::Kind_Float3x4Other:
        return 12;
    case EffectMaterial::Kind_Float4x4:
    case EffectMaterial::Kind_Float4x4Other:
        return 16;
    case EffectMaterial::Kind_Float2:
        return 2;
    case EffectMaterial::Kind_Float3:
        return 3;
    // Reference kinds end here, so the loops over words skip them. load_ uses the same counts to
    // know how many words a number has in the stream.
    default:
        return 0;
    }
}

// The range tests here and below rely on the enumerators from Kind_Texture to
// Kind_ScaledLightColour being consecutive; a new kind placed among them would be treated as a
// reference.
bool isReferenceKind(int kind) {
    return kind >= EffectMaterial::Kind_Texture && kind <= EffectMaterial::Kind_ScaledLightColour;
}

bool isNodeKind(int kind) {
    return kind >= EffectMaterial::Kind_NodeAxis && kind <= EffectMaterial::Kind_ScaledLightColour;
}

bool isLightKind(int kind) {
    return kind == EffectMaterial::Kind_LightColour || kind == EffectMaterial::Kind_ScaledLightColour;
}

// Values are stored and compared as bits: a NaN then equals itself and setting it again marks
// nothing as changed, while 0.0 and -0.0 differ.
uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

void addName(JenkinsHasher& hasher, const IString& name) {
    if (!name.isNull())
        hasher.add(name.getText(), name.getLength());
}

// Two empty blocks are equal without a look at the pointers, which may be null then.
bool sameBytes(const char* a, int aLength, const char* b, int bLength) {
    return aLength == bLength && (aLength == 0 || std::memcmp(a, b, size_t(aLength)) == 0);
}

// Compares the name and words 0, 1, 4 and 5; entries that differ only in words 2 and 3 count as
// the same.
bool sameProgramParameters(const DynamicArray<ShaderParameter>& a, const DynamicArray<ShaderParameter>& b) {
    if (a.getCount() != b.getCount())
        return false;
    for (int i = 0; i < a.getCount(); ++i) {
        const uint32_t* x = a[i].words;
        const uint32_t* y = b[i].words;
        if (a[i].name != b[i].name || x[0] != y[0] || x[1] != y[1] || x[4] != y[4] || x[5] != y[5])
            return false;
    }
    return true;
}

bool sameStates(const DynamicArray<EffectMaterial::StatePair>& a,
                const DynamicArray<EffectMaterial::StatePair>& b) {
    if (a.getCount() != b.getCount())
        return false;
    for (int i = 0; i < a.getCount(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// Puts the bytes together by hand so that the result does not depend on the byte order of the
// machine; addTo writes the states in the same order.
uint32_t littleWord(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The per-context table of one material: per technique its passes (none for a technique
// without a name). A pass whose programs did not build makes the material draw nothing.
struct ContextTable {
    Array<Array<PassParameters>> techniques;
    // By parameter: the MaxAnisotropy its sampler states (0: none).
    Array<int> maxAnisotropy;
    bool unusable = false;
};

// Null means that the context has no manager or the index is outside its entries, as with a
// negative index. The callers here look the entry up anew on each call and keep no pointer.
MaterialManager::Entry* entryOn(GraphicsContext& context, int repositoryIndex) {
    MaterialManager* manager = context.materialManager;
    if (!manager || repositoryIndex < 0 || repositoryIndex >= manager->entries.getCount())
        return nullptr;
    return &manager->entries[repositoryIndex];
}

const ContextTable* tableOn(GraphicsContext& context, int repositoryIndex) {
    MaterialManager::Entry* entry = entryOn(context, repositoryIndex);
    return entry && entry->useCount > 0 ? static_cast<const ContextTable*>(entry->data) : nullptr;
}

// Older effect code named its types through typedefs that this GL ES compiler rejects in
// constructor position; the pairs give the built-in for each form met in shipped code.
struct Rewrite {
    const char* found;
    const char* replacement;
};
// A sweep goes through the pairs in this order, so " = color4_t(color3_t(1.0" must stand before
// the short " = color4_t(". The short pair would replace the outer name alone, and no pair matches
// the color3_t that is left behind the bracket.
const Rewrite rewrites[] = {
    {"mul(pos4_t(", "mul(vec4("},
    {" = normal_t(mul(normal4_t(", " = vec3(mul(vec4("},
    {" = mul(pos4_t(", " = mul(vec4("},
    {"o_view = view_t(wpos", "o_view = vec3(wpos"},
    {" = normal_t(normalize", " = vec3(normalize"},
    {" = view_t(normalize", " = vec3(normalize"},
    {" = lightDir_t(reflect", " = vec3(reflect"},
    {" = color1_t(saturate", " = float(saturate"},
    {" = color4_t(tex2D", " = vec4(tex2D"},
    {" = view2_t(2.0*", " = vec2(2.0*"},
    {" = color3_t(0.0", " = vec3(0.0"},
    {" = color4_t(  (", " = vec4(  ("},
    {" = view_t(reflect", " = vec3(reflect"},
    {" = color4_t(o_color", " = vec4(o_color"},
    {" = color3_t(1,", "= vec3(1,"},
    {" = color3_t(lightDiffuseColor", " = vec3(lightDiffuseColor"},
    {" = color3_t(light2DiffuseColor", " = vec3(light2DiffuseColor"},
    {" += color3_t(light2DiffuseColor", " += vec3(light2DiffuseColor"},
    {" = color4_t(ambientColor", " = vec4(ambientColor"},
    {" += tex2_t(deltaU", " += vec2(deltaU"},
    {" = color3_t(0,", " = vec3(0,"},
    {"*color4_t(ambientColor", "*vec4(ambientColor"},
    {" = color4_t(color3_t(1.0", " = vec4(vec3(1.0"},
    {" = color4_t(diffuse", " = vec4(diffuse"},
    {" *= color4_t(tex2D", " *= vec4(tex2D"},
    {"lowp ivec4 vm_indices = lowp ivec4(jointIndices);", "ivec4 vm_indices = ivec4(jointIndices);"},
    {"vertexMatrix[3] = lowp vec4(0, 0, 0, 1);", "vertexMatrix[3] = vec4(0, 0, 0, 1);"},
    {"pos4_t(pos, 1.0)", "vec4(pos, 1.0)"},
    {"normal4_t(normal, 0.0)", "vec4(normal, 0.0)"},
    {"alpha_t(tex2D", "float(tex2D"},
    {" = alpha_t(saturate", " = float(saturate"},
    {" = color3_t(edgeColor", " = vec3(edgeColor"},
    {"tex2_t(0.5,", "vec2(0.5,"},
    {"tex_t(sin", "float(sin"},
    {"tex_t(cos", "float(cos"},
    {"tex2_t(ptex0.x", "vec2(ptex0.x"},
    {"+tex2_t(deltaU2", "+vec2(deltaU2"},
    {"+tex2_t(ptex1tx", "+vec2(ptex1tx"},
    {"/tex2_t(tileU2", "/vec2(tileU2"},
    {"/tex2_t(tileU", "/vec2(tileU"},
    {"+tex2_t(ptex0tx", "+vec2(ptex0tx"},
    {"+tex2_t(deltaU", "+vec2(deltaU"},
    {" = color4_t(o_pcolor", " = vec4(o_pcolor"},
    {" = color3_t(1.0", " = vec3(1.0"},
    {" = color4_t(1.0", " = vec4(1.0"},
    {" = color4_t(vcolorAndAlpha", " = vec4(vcolorAndAlpha"},
    {" = tex_t(floor(", " = float(floor("},
    {" = tex2_t(ptex1.", " = vec2(ptex1."},
    {"*color4_t(color3_t(1.0", "*vec4(vec3(1.0"},
    {" = tex2_t(deltaU,", " = vec2(deltaU,"},
    {" += color3_t(rimLightColor", " += vec3(rimLightColor"},
    {"*color4_t(diffuse", "*vec4(diffuse"},
    {" += color3_t(1.0", " += vec3(1.0"},
    {" += color3_t((lightSpecularColor*", " += vec3((lightSpecularColor*"},
    {" = color3_t(ambientColor+", " = vec3(ambientColor+"},
    {" = color3_t(color3_t(1.0", " = vec3(vec3(1.0"},
    {" = color4_t(o_pcolor", " = vec4(o_pcolor"},
    {" = color4_t(", " = vec4("},
    {" = color4_t(o_pcolor*", " = vec4(o_pcolor*"},
    {" *= alpha_t(saturate", " *= float(saturate"},
    {" = envDir_t(reflect", " = vec3(reflect"},
    {" = color3_t(texCUBE", " = vec3(texCUBE"},
};
static_assert(sizeof(rewrites) / sizeof(rewrites[0]) == 62);

// Sweeps over the pairs until one makes no replacement. Every replacement removes a
// typedef name or a "lowp" without making a new one, so the sweeps end.
void rewriteLine(DynamicArray<char>& line) {
    for (bool replaced = true; replaced;) {
        replaced = false;
        for (const Rewrite& r : rewrites) {
            const int foundLength = int(std::strlen(r.found));
            const int count = line.getCount();
            for (int at = 0; at + foundLength <= count; ++at) {
                if (std::memcmp(line.getItems() + at, r.found, size_t(foundLength)) != 0)
                    continue;
                const int replacementLength = int(std::strlen(r.replacement));
                DynamicArray<char> next;
                next.reserve(count - foundLength + replacementLength);
                for (int i = 0; i < at; ++i)
                    next.add(line[i]);
                for (int i = 0; i < replacementLength; ++i)
                    next.add(r.replacement[i]);
                for (int i = at + foundLength; i < count; ++i)
                    next.add(line[i]);
                line = static_cast<DynamicArray<char>&&>(next);
                replaced = true;
                // count and at belong to the old line, so the search for this pair stops; a second
                // occurrence in the line is found by the next sweep.
                break;
            }
        }
    }
}

// minimum must be no smaller than the prefix, because memcmp reads the prefix's full length from
// the line.
bool startsWith(const char* line, int length, const char* prefix, int minimum) {
    const int n = int(std::strlen(prefix));
    return length >= minimum && std::memcmp(line, prefix, size_t(n)) == 0;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void setEnabled(GLenum cap, bool on) {
    if (on)
        gl->Enable(cap);
    else
        gl->Disable(cap);
}

// Shared by all materials, hence the mutex. A node with useCount 0 is a free slot whose bytes are
// gone; among the nodes in use no two hold the same bytes.
struct Pool {
    Mutex mutex;
    DynamicArray<EffectMaterial::PoolNode> nodes;
};

// Never destroyed: materials may still give their code back while the program exits.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

} // namespace

bool EffectMaterial::siOS8HackEnabled = false;

// The first function returns the stored hash, so calculatePrototypeHash has to run before the
// repository asks for it, as resolveReferences_ does before setPrototypeIndexOn.
const MaterialPrototype EffectMaterial::prototype{
    [](const Material& m) { return static_cast<const EffectMaterial&>(m).prototypeHash; },
    [](const Material& a, const Material& b) {
        return static_cast<const EffectMaterial&>(a).prototypeEquals(static_cast<const EffectMaterial&>(b));
    }};

void MaterialRepository::setPrototypeIndexOn(EffectMaterial& material) {
    setPrototypeIndexOn(material, EffectMaterial::prototype);
}

// ---- parameters ----

float EffectMaterial::Parameter::floatAt(int i) const {
    float f;
    std::memcpy(&f, &words[i], 4);
    return f;
}

// Meant for the reference kinds. Hash and equality use the address, so two parameters are the same
// if they point to the same object, whatever it contains.
const void* EffectMaterial::Parameter::reference() const {
    return kind == Kind_Texture ? static_cast<const void*>(texture.get()) : static_cast<const void*>(node);
}

// ---- construction and the record ----

Material* EffectMaterial_creator::create(InputStream& stream, ModelMeta& meta) const {
    return new EffectMaterial(stream, meta);
}

EffectMaterial::EffectMaterial(InputStream& stream, ModelMeta& meta) : Base(stream, meta) {
    load_(stream, meta);
}

EffectMaterial::~EffectMaterial() {
    releasePassCode();
}

// Each pass holds one use of its two blocks in the pool. Pointers and lengths are cleared, so a
// second call does nothing: removeFromPool ignores a length of 0.
void EffectMaterial::releasePassCode() {
    for (Technique& t : techniques)
        for (Pass& p : t.passes) {
            removeFromPool(CodeView{p.vertexProgramCode, p.vertexProgramCodeLength});
            removeFromPool(CodeView{p.fragmentProgramCode, p.fragmentProgramCodeLength});
            p.vertexProgramCode = p.fragmentProgramCode = nullptr;
            p.vertexProgramCodeLength = p.fragmentProgramCodeLength = 0;
        }
}

// Reads the record in stream order. Before an array is resized, holdsItems checks the count
// against the smallest size an item can have, which keeps a damaged count from asking for more
// memory than the stream could fill. An early return leaves the rest of the material unread.
void EffectMaterial::load_(InputStream& stream, ModelMeta& meta) {
    if (stream.hasFailed())
        return;
    tag = stream.fread_u8();
    stream.fskip(3 + 16); // reserved

    const uint32_t samplerCount = stream.fread_be_u32();
    // A sampler takes at least one byte for its name and four for its pair count.
    if (stream.hasFailed() || !stream.holdsItems(samplerCount, 1 + 4))
        return;
    samplers.resize(int(samplerCount));
    for (Sampler& s : samplers) {
        stream.fread_1l(s.name);
        const uint32_t pairCount = stream.fread_be_u32();
        if (stream.hasFailed() || !stream.holdsItems(pairCount, 8))
            return;
        s.states.resize(int(pairCount));
        for (StatePair& pair : s.states) {
            pair.id = stream.fread_be_u32();
            pair.value = stream.fread_be_u32();
        }
    }

    const uint32_t techniqueCount = stream.fread_be_u32();
    if (stream.hasFailed() || !stream.holdsItems(techniqueCount, 1))
        return;
    techniques.resize(int(techniqueCount));
    for (int i = 0; i < techniques.getCount(); ++i) {
        Technique& t = techniques[i];
        stream.fread_1ln(t.name);
        if (stream.hasFailed())
            return;
        // For a technique without a name nothing but the name is stored. Its variants all point
        // back to itself, and it has no passes.
        if (t.name.isNull()) {
            for (uint8_t& v : t.variants)
                v = uint8_t(i);
            continue;
        }
        uint8_t stored[16];
        // All sixteen bytes are read to keep the stream in step. Entry 0 is the technique itself
        // and the stored bytes 0 to 14 go to entries 1 to 15.
        stream.fread(stored, 16);
        t.variants[0] = uint8_t(i);
        for (int k = 0; k < 15; ++k) // the sixteenth stored byte has no entry
            t.variants[k + 1] = stored[k];
        t.flags = stream.fread_be_u32();
        const uint32_t passCount = stream.fread_be_u32();
        if (stream.hasFailed() || !stream.holdsItems(passCount, 1 + 12))
            return;
        t.passes.resize(int(passCount));
        for (Pass& p : t.passes) {
            stream.fread_1l(p.name);
            p.vertexProgramIndex = stream.fread_be_u32();
            p.fragmentProgramIndex = stream.fread_be_u32();
            p.storedStatesIndex = stream.fread_be_u32();
        }
    }

    defaultTechnique = stream.fread_s32();
    const uint32_t parameterCount = stream.fread_u32();
    if (stream.hasFailed() || !stream.holdsItems(parameterCount, 1 + 4))
        return;
    parameters.resize(int(parameterCount));
    for (int index = 0; index < parameters.getCount(); ++index) {
        Parameter& p = parameters[index];
        stream.fread_1l(p.name);
        const uint32_t kindWord = stream.fread_u32();
        if (stream.hasFailed())
            return;
        // The top bit says whether a value follows and the other bits are the kind: 0x80000003 is
        // kind 3 with a value. The mask keeps the kind from being negative, so testing against
        // Kind_Last is enough.
        p.kind = int32_t(kindWord & 0x7FFFFFFFu);
        const bool hasValue = (kindWord & 0x80000000u) != 0;
        if (p.kind > Kind_Last) {
            stream.reportCorrupt();
            return;
        }
        switch (p.kind) {
        case Kind_Texture:
            // Word 0 is the slot in the bitmap repository, or -1 for none. resolveBitmapReferences
            // turns it into a texture later.
            p.words[0] = uint32_t(-1);
            if (hasValue) {
                IString textureName;
                stream.fread_1l(textureName);
                if (stream.hasFailed())
                    return;
                const String path = meta.fullPath(textureName);
                p.words[0] = uint32_t(bitmapRepository.addTexture(path, textureName, false));
            }
            break;
        case Kind_NodeAxis:
        case Kind_LightColour:
        case Kind_NodePosition:
            // An index into the spaces of the model, or -1 for none; resolveReferences_ turns it
            // into a pointer.
            p.words[0] = hasValue ? stream.fread_u32() : uint32_t(-1);
            break;
        case Kind_ScaledLightColour:
            p.words[0] = hasValue ? stream.fread_u32() : uint32_t(-1);
            // This word is in the stream with or without a value. It is the index of the parameter
            // whose first three numbers scale the light colour in beginPass.
            p.words[2] = stream.fread_u32();
            break;
        case Kind_Bool:
            // The flag is itself the value; no word follows.
            p.words[0] = hasValue ? 1 : 0;
            break;
        default: // numbers: the words the kind holds, zero without a value
            for (int w = 0; w < valueWords(p.kind); ++w)
                p.words[w] = hasValue ? stream.fread_u32() : 0;
            break;
        }
        // begin reads this parameter to leave out a material that cannot be seen. If the name
        // occurs twice, the last one counts.
        if (p.name == "alpha")
            alphaParameter = index;
    }

    const uint32_t source = stream.fread_be_u32();
    effectSourceIndex = source == 0xFFFFFFFFu ? -1 : int32_t(source);
}

Material* EffectMaterial::clone() const {
    EffectMaterial* copy = new EffectMaterial;
    copyTo_(*copy);
    return copy;
}

void EffectMaterial::copyTo_(EffectMaterial& target) const {
    Material::copyTo_(target);
    // The target's passes are about to be overwritten, and with them the only record of which pool
    // blocks it uses, so those uses are given back first.
    target.releasePassCode();
    target.tag = tag;
    target.samplers = samplers;
    target.techniques = techniques; // shares the pooled code: one more use of each below
    target.defaultTechnique = defaultTechnique;
    target.parameters = parameters; // one more reference to every resolved texture
    target.alphaParameter = alphaParameter;
    target.effectSource = effectSource;
    target.shaderCode = shaderCode;
    target.effectSourceIndex = effectSourceIndex;
    target.compiledSamplers = compiledSamplers;
    target.prototypeHash = prototypeHash;
    target.samplesAtTexCoords = samplesAtTexCoords;
    // The copied pointers stay valid because this material still holds its uses. addToPool finds
    // the same bytes and returns the same block, so its result can be ignored.
    for (Technique& t : target.techniques)
        for (Pass& p : t.passes) {
            addToPool(CodeView{p.vertexProgramCode, p.vertexProgramCodeLength});
            addToPool(CodeView{p.fragmentProgramCode, p.fragmentProgramCodeLength});
        }
}

// ---- model integration ----

void EffectMaterial::addTo(ModelMeta& meta) {
    Animatable::addTo(meta);
    Material::addTo(meta);
    auto* programs =
        dynamic_cast<ModelComponentCollection_ShaderProgram*>(meta.addModelComponent(shaderProgramsTypeId));
    auto* raw = dynamic_cast<ModelComponentRawCollection_0xb0ff*>(meta.addModelComponent(rawDataTypeId));
    if (!programs || !raw)
        fatal("EffectMaterial::addTo: the model component types are not registered");
    for (const Technique& t : techniques)
        for (const Pass& p : t.passes) {
            // A pass without code and states adds nothing. Any other adds two programs, the vertex
            // program first, even when one of them is empty, and one block of states.
            if (!p.vertexProgramCodeLength && !p.fragmentProgramCodeLength && !p.storedStates.getCount())
                continue;
            Array<unsigned char> code(p.vertexProgramCodeLength);
            if (p.vertexProgramCodeLength)
                std::memcpy(code.getItems(), p.vertexProgramCode, size_t(p.vertexProgramCodeLength));
            Array<ShaderParameter> parametersCopy;
            parametersCopy.allocate(p.vertexProgramParameters.getCount());
            for (int i = 0; i < p.vertexProgramParameters.getCount(); ++i)
                parametersCopy[i] = p.vertexProgramParameters[i];
            programs->add(code, parametersCopy);

            code.allocate(p.fragmentProgramCodeLength);
            if (p.fragmentProgramCodeLength)
                std::memcpy(code.getItems(), p.fragmentProgramCode, size_t(p.fragmentProgramCodeLength));
            parametersCopy.allocate(p.fragmentProgramParameters.getCount());
            for (int i = 0; i < p.fragmentProgramParameters.getCount(); ++i)
                parametersCopy[i] = p.fragmentProgramParameters[i];
            programs->add(code, parametersCopy);

            // Eight bytes per pair, id then value, lowest byte first: id 0x00000102 is stored as
            // 2, 1, 0, 0. littleWord reads them back.
            Array<uint8_t> states(p.storedStates.getCount() * 8);
            for (int i = 0; i < p.storedStates.getCount(); ++i)
                for (int b = 0; b < 4; ++b) {
                    states[8 * i + b] = uint8_t(p.storedStates[i].id >> (8 * b));
                    states[8 * i + 4 + b] = uint8_t(p.storedStates[i].value >> (8 * b));
                }
            raw->add(states);
        }
    Array<uint8_t> source(effectSource.getLength());
    if (effectSource.getLength())
        std::memcpy(source.getItems(), effectSource.getText(), size_t(effectSource.getLength()));
    raw->add(source);
    for (const Parameter& p : parameters) {
        if (p.kind != Kind_Texture)
            continue;
        // Once resolved, the texture pointer counts, since setParameterValue may have replaced it;
        // before that there is only the slot in word 0.
        if (p.resolved) {
            if (p.texture)
                meta.addTexture(p.texture->repositoryIndex);
        } else if (int32_t(p.words[0]) != -1) {
            meta.addTexture(int32_t(p.words[0]));
        }
    }
}

// A single bad index makes the material give up its pooled code and all its nodes, also those
// resolved before it, and is reported to the model.
void EffectMaterial::resolveReferences(ModelMeta& meta) {
    if (!resolveReferences_(meta)) {
        clearReferences();
        meta.reportBadReference();
    }
}

void EffectMaterial::clearReferences() {
    releasePassCode();
    for (Parameter& p : parameters)
        if (isNodeKind(p.kind))
            p.node = nullptr;
}

// Turns the indexes read by load_ into program code, states, effect code and nodes, and returns
// false at the first index that addresses nothing. It may run again: pooled code is released and
// nodes are set to null before they are filled.
bool EffectMaterial::resolveReferences_(ModelMeta& meta) {
    auto* programs = dynamic_cast<ModelComponentCollection_ShaderProgram*>(
        meta.findModelComponentByTypeId(shaderProgramsTypeId));
    auto* raw =
        dynamic_cast<ModelComponentRawCollection_0xb0ff*>(meta.findModelComponentByTypeId(rawDataTypeId));
    auto bad = [&](const char* what, int64_t index) {
        String text;
        text.format("%n %n", PureString(what), int(index));
        log_qo.log_(LogLevel_ERROR, "Effect material %n: %n addresses nothing", name, text);
        return false;
    };

    releasePassCode();
    for (Technique& t : techniques)
        for (Pass& p : t.passes) {
            // Without the component the count is 0 and any index fails. The indexes are unsigned,
            // so one test covers both ends of the range.
            const int programCount = programs ? programs->entries.getCount() : 0;
            if (p.vertexProgramIndex >= uint32_t(programCount))
                return bad("vertex program", p.vertexProgramIndex);
            if (p.fragmentProgramIndex >= uint32_t(programCount))
                return bad("fragment program", p.fragmentProgramIndex);
            if (!raw || p.storedStatesIndex >= uint32_t(raw->blobs.getCount()))
                return bad("stored states", p.storedStatesIndex);
            const ModelComponent_ShaderProgram& vertex = programs->entries[int(p.vertexProgramIndex)];
            const ModelComponent_ShaderProgram& fragment = programs->entries[int(p.fragmentProgramIndex)];
            // The pool keeps its own copy of the bytes, so the pass does not depend on the model
            // component for them afterwards.
            const CodeView v = addToPool(
                CodeView{reinterpret_cast<const char*>(vertex.code.getItems()), vertex.code.getCount()});
            p.vertexProgramCode = v.bytes;
            p.vertexProgramCodeLength = v.length;
            p.vertexProgramParameters = vertex.parameters;
            const CodeView f = addToPool(
                CodeView{reinterpret_cast<const char*>(fragment.code.getItems()), fragment.code.getCount()});
            p.fragmentProgramCode = f.bytes;
            p.fragmentProgramCodeLength = f.length;
            p.fragmentProgramParameters = fragment.parameters;
            const Array<uint8_t>& block = raw->blobs[int(p.storedStatesIndex)];
            // Bytes after the last full group of eight are ignored: a block of 20 gives two pairs.
            p.storedStates.resize(block.getCount() / 8);
            for (int i = 0; i < p.storedStates.getCount(); ++i)
                p.storedStates[i] = StatePair{littleWord(&block[8 * i]), littleWord(&block[8 * i + 4])};
        }

    if (effectSourceIndex != -1) {
        if (!raw || effectSourceIndex < 0 || effectSourceIndex >= raw->blobs.getCount())
            return bad("effect source", effectSourceIndex);
        const Array<uint8_t>& block = raw->blobs[effectSourceIndex];
        // An empty block means there is no source to compile; the reference itself is still valid.
        if (block.getCount() > 0) {
            ConstString code;
            StaticArrayBase<Sampler> compiledS;
            StaticArrayBase<Technique> compiledT;
            ConstString messages;
            const ConstString source(reinterpret_cast<const char*>(block.getItems()), block.getCount());
            // A source that does not compile is logged but is not a bad reference, so the nodes
            // below are still resolved.
            if (!effectMaterialCompiler.parse(source, name.getPureString(), ConstString(""), code, compiledS,
                                              compiledT, &messages)) {
                // The material stays without compiled code: it draws nothing.
                log_qo.log_(LogLevel_ERROR, "Effect material %n: the effect source does not compile: %n",
                            name, messages);
            } else {
                compiledSamplers = compiledS;
                shaderCode = code.isNull() ? IString() : IString(code);
                // Matched by position; what only one side has is left alone.
                for (int i = 0; i < techniques.getCount() && i < compiledT.getCount(); ++i) {
                    Technique& t = techniques[i];
                    const Technique& c = compiledT[i];
                    if (t.name.isNull())
                        continue;
                    for (int j = 0; j < t.passes.getCount() && j < c.passes.getCount(); ++j) {
                        Pass& p = t.passes[j];
                        const Pass& cp = c.passes[j];
                        // upload uses these function names to pick the blocks out of shaderCode,
                        // and compiledStates for the GL state of the pass.
                        p.vertexFunctionName = cp.vertexFunctionName;
                        p.vertexProfile = cp.vertexProfile;
                        p.fragmentFunctionName = cp.fragmentFunctionName;
                        p.fragmentProfile = cp.fragmentProfile;
                        p.compiledStates = cp.compiledStates;
                    }
                }
            }
        }
    }

    for (Parameter& p : parameters) {
        if (!isNodeKind(p.kind))
            continue;
        p.node = nullptr;
        const int32_t index = int32_t(p.words[0]);
        if (index != -1) {
            if (index < 0 || index >= meta.spaces.getCount())
                return bad("node", index);
            Fp::Space* node = meta.spaces[index];
            // beginPass casts the node of a light kind with static_cast, so the type has to be
            // established here; changeReferences repeats the test for the same reason.
            if (isLightKind(p.kind) && !dynamic_cast<Fp::DirectionalLight*>(node))
                return bad("light", index);
            p.node = node;
        }
        if (p.kind == Kind_ScaledLightColour && p.words[2] >= uint32_t(parameters.getCount()))
            return bad("parameter", int32_t(p.words[2]));
    }

    // The hash covers the code and states of the passes, so it comes after they are filled, and
    // before the repository call, which reads it. A negative repositoryIndex skips that call.
    calculatePrototypeHash();
    if (repositoryIndex >= 0)
        materialRepository.setPrototypeIndexOn(*this);
    return true;
}

void EffectMaterial::resolveBitmapReferences() {
    for (Parameter& p : parameters) {
        if (p.kind != Kind_Texture || p.resolved)
            continue;
        // Word 0 may have been animated: a slot the repository does not have is no texture.
        const int32_t slot = int32_t(p.words[0]);
        p.texture =
            slot < 0 || slot >= bitmapRepository.nTextures() ? nullptr : bitmapRepository.texture(slot);
        // Set even when there is no texture, so the slot is not looked up again and a texture set
        // later by hand is not overwritten.
        p.resolved = true;
    }
}

void EffectMaterial::changeReferences(const ModelMeta& from, const ModelMeta& to) {
    for (Parameter& p : parameters) {
        if (!isNodeKind(p.kind) || !p.node)
            continue;
        // The two models are expected to list their spaces in the same order: node number 3 of the
        // first becomes node number 3 of the second. With no counterpart the pointer becomes null
        // and beginPass leaves the uniform as it is.
        const int index = from.indexOfSpace(*p.node);
        Fp::Space* node = index >= 0 && index < to.spaces.getCount() ? to.spaces[index] : nullptr;
        if (node && isLightKind(p.kind) && !dynamic_cast<Fp::DirectionalLight*>(node))
            node = nullptr;
        p.node = node;
    }
}

// ---- hashing ----

uint32_t EffectMaterial::calculatePrototypeHash() {
    // Covers what materials of one prototype share: the code, the techniques with their passes,
    // and the names of the parameters but not their values. Kinds are left to prototypeEquals; a
    // hash may be equal for different materials but must not differ for equal ones, so a field
    // added here must be compared there too.
    JenkinsHasher h;
    addName(h, shaderCode);
    h.add_u32(uint32_t(techniques.getCount()));
    h.add_u32(uint32_t(parameters.getCount()));
    for (const Parameter& p : parameters)
        addName(h, p.name);
    for (const Technique& t : techniques) {
        addName(h, t.name);
        h.add_u32(t.flags);
        for (uint8_t v : t.variants)
            h.add_u8(v);
        h.add_u32(uint32_t(t.passes.getCount()));
        for (const Pass& p : t.passes) {
            addName(h, p.name);
            if (p.vertexProgramCodeLength)
                h.add(p.vertexProgramCode, p.vertexProgramCodeLength);
            for (const ShaderParameter& sp : p.vertexProgramParameters)
                add(h, sp);
            if (p.fragmentProgramCodeLength)
                h.add(p.fragmentProgramCode, p.fragmentProgramCodeLength);
            for (const ShaderParameter& sp : p.fragmentProgramParameters)
                add(h, sp);
            h.add_u32(uint32_t(p.storedStates.getCount()));
            for (const StatePair& s : p.storedStates) {
                h.add_u32(s.id);
                h.add_u32(s.value);
            }
        }
    }
    prototypeHash = h.getValue();
    return prototypeHash;
}

bool EffectMaterial::prototypeEquals(const EffectMaterial& other) const {
    if (shaderCode != other.shaderCode || techniques.getCount() != other.techniques.getCount() ||
        parameters.getCount() != other.parameters.getCount())
        return false;
    // The values are not compared; those belong to the instance.
    for (int i = 0; i < parameters.getCount(); ++i)
        if (parameters[i].name != other.parameters[i].name || parameters[i].kind != other.parameters[i].kind)
            return false;
    for (int i = 0; i < techniques.getCount(); ++i) {
        const Technique& a = techniques[i];
        const Technique& b = other.techniques[i];
        if (a.name != b.name || a.flags != b.flags || std::memcmp(a.variants, b.variants, 16) != 0 ||
            a.passes.getCount() != b.passes.getCount())
            return false;
        for (int j = 0; j < a.passes.getCount(); ++j) {
            const Pass& p = a.passes[j];
            const Pass& q = b.passes[j];
            if (p.name != q.name ||
                !sameBytes(p.vertexProgramCode, p.vertexProgramCodeLength, q.vertexProgramCode,
                           q.vertexProgramCodeLength) ||
                !sameProgramParameters(p.vertexProgramParameters, q.vertexProgramParameters) ||
                !sameBytes(p.fragmentProgramCode, p.fragmentProgramCodeLength, q.fragmentProgramCode,
                           q.fragmentProgramCodeLength) ||
                !sameProgramParameters(p.fragmentProgramParameters, q.fragmentProgramParameters) ||
                !sameStates(p.storedStates, q.storedStates))
                return false;
        }
    }
    return true;
}

uint32_t EffectMaterial::calculateInstanceHash() {
    JenkinsHasher h;
    for (const Parameter& p : parameters) {
        // Addresses go into the hash, so it is valid only within one run of the program and
        // changes when a reference is resolved.
        if (isReferenceKind(p.kind)) {
            h.add_u64(uint64_t(reinterpret_cast<uintptr_t>(p.reference())));
            continue;
        }
        for (int w = 0; w < valueWords(p.kind); ++w)
            h.add_u32(p.words[w]);
    }
    instanceHash = h.getValue();
    // Clears the mark that the setters leave through setHashStale.
    flagWord &= ~hashStaleBit;
    return instanceHash;
}

bool EffectMaterial::instanceEquals_hashSame(const Material& material) const {
    const EffectMaterial* other = dynamic_cast<const EffectMaterial*>(&material);
    if (!other || other->parameters.getCount() != parameters.getCount())
        return false;
    for (int i = 0; i < parameters.getCount(); ++i) {
        const Parameter& a = parameters[i];
        const Parameter& b = other->parameters[i];
        // Only this material's kinds are looked at. Equal kinds are what prototypeEquals checks,
        // so the test makes sense for two materials of one prototype.
        if (isReferenceKind(a.kind)) {
            if (a.reference() != b.reference())
                return false;
            continue;
        }
        for (int w = 0; w < valueWords(a.kind); ++w)
            if (a.words[w] != b.words[w])
                return false;
    }
    return true;
}

bool EffectMaterial::equals_(const Material&) const {
    return false;
}

// ---- parameters ----

int EffectMaterial::findParameterIndexByName(const PureString& wanted) const {
    for (int i = 0; i < parameters.getCount(); ++i)
        if (parameters[i].name == wanted)
            return i;
    return -1;
}

int EffectMaterial::getParameterIndexByName(const PureString& wanted) const {
    const int index = findParameterIndexByName(wanted);
    if (index < 0)
        log_qo.log_(LogLevel_ERROR, "Effect material %n has no parameter %n", name, wanted);
    return index;
}

void EffectMaterial::setParameterValue(int index, Texture* texture) {
    if (index < 0 || index >= parameters.getCount())
        return;
    Parameter& p = parameters[index];
    if (p.texture.get() == texture)
        return;
    p.texture = texture;
    // Keeps resolveBitmapReferences from putting the stored texture back.
    p.resolved = true;
    setHashStale();
}

int EffectMaterial::setParameterValue(const PureString& wanted, float value) {
    const int index = getParameterIndexByName(wanted);
    if (index < 0)
        return -1;
    const uint32_t bits = floatBits(value);
    // Setting the value that is already there leaves the hash valid.
    if (parameters[index].words[0] != bits) {
        parameters[index].words[0] = bits;
        setHashStale();
    }
    return index;
}

int EffectMaterial::findTechnique(const PureString& wanted) const {
    for (int i = 0; i < techniques.getCount(); ++i)
        if (techniques[i].name == wanted)
            return i;
    return -1;
}

// ---- animation ----

void EffectMaterial::animatableSet(int index, bool value) {
    if (index < 0 || index >= parameters.getCount())
        return;
    const uint32_t bits = floatBits(value ? 1.0f : 0.0f);
    if (parameters[index].words[0] != bits) {
        parameters[index].words[0] = bits;
        setHashStale();
    }
}

void EffectMaterial::animatableSet(int index, float value) {
    if (index < 0) {
        // The default rounding mode rounds ties to even.
        const float rounded = std::nearbyint(value);
        // Converting a float outside the int range is undefined, and a NaN fails both comparisons,
        // so such values give 0. 2.5 becomes 2 and 3.5 becomes 4; -1 is stored as 0xFFFFFFFF.
        priority = rounded >= -2147483648.0f && rounded < 2147483648.0f ? uint32_t(int32_t(rounded)) : 0;
        setHashStale();
        return;
    }
    if (index >= parameters.getCount())
        return;
    const uint32_t bits = floatBits(value);
    if (parameters[index].words[0] != bits) {
        parameters[index].words[0] = bits;
        setHashStale();
    }
}

// Writes three words whatever the kind of the parameter and marks the hash stale without a
// comparison. Words outside the kind's count do not enter the hash.
void EffectMaterial::animatableSet(int index, const Point3_float& value) {
    if (index < 0 || index >= parameters.getCount())
        return;
    uint32_t* w = parameters[index].words;
    w[0] = floatBits(value.x);
    w[1] = floatBits(value.y);
    w[2] = floatBits(value.z);
    setHashStale();
}

// ---- code pool ----

EffectMaterial::CodeView EffectMaterial::addToPool(CodeView bytes) {
    // An empty block is not pooled; the empty view returned for it is one that removeFromPool
    // ignores.
    if (bytes.length <= 0)
        return CodeView{};
    Pool& p = pool();
    MutexLock lock(p.mutex);
    // The caller gets one more use of a block that is there already. Each use needs one
    // removeFromPool, or the bytes stay in the pool.
    for (PoolNode& node : p.nodes)
        if (node.useCount > 0 && sameBytes(node.bytes, node.length, bytes.bytes, bytes.length)) {
            ++node.useCount;
            return CodeView{node.bytes, node.length};
        }
    PoolNode* target = nullptr;
    for (PoolNode& node : p.nodes)
        if (node.useCount == 0) {
            target = &node;
            break;
        }
    // Adding may move the nodes but not the bytes they point to, so views given out earlier remain
    // valid.
    if (!target)
        target = &p.nodes.add(PoolNode{0, nullptr, 0});
    target->useCount = 1;
    target->bytes = new char[size_t(bytes.length)];
    std::memcpy(target->bytes, bytes.bytes, size_t(bytes.length));
    target->length = bytes.length;
    return CodeView{target->bytes, target->length};
}

void EffectMaterial::removeFromPool(CodeView bytes) {
    if (bytes.length <= 0)
        return;
    Pool& p = pool();
    MutexLock lock(p.mutex);
    // The search goes by content. As equal blocks are not in use twice, the node found is the one
    // the view came from.
    for (PoolNode& node : p.nodes)
        if (node.useCount > 0 && sameBytes(node.bytes, node.length, bytes.bytes, bytes.length)) {
            if (--node.useCount == 0) {
                delete[] node.bytes;
                node.bytes = nullptr;
                node.length = 0;
            }
            return;
        }
    // A block that is not found was given back once too often or did not come from addToPool.
    fatal("EffectMaterial::removeFromPool: the block is not in the pool");
}

// Free slots are counted too, so the number does not fall when code is released.
int EffectMaterial::getPoolNodeCount() {
    Pool& p = pool();
    MutexLock lock(p.mutex);
    return p.nodes.getCount();
}

// ---- graphics contexts ----

void EffectMaterial::getFilteredShaderCode(ConstString code, ConstString blockName, bool blockOnly,
                                           String& out) {
    // Returns the code for one shader: the lines outside the marked blocks and those of the block
    // called blockName. With blockOnly, lines outside are left out unless blockName is empty.
    // Lines left out this way become empty lines, so those after them keep their place.
    DynamicArray<char> output;
    DynamicArray<char> line;
    const char* text = code.getText();
    const int length = text ? code.getLength() : 0;
    const char* block = nullptr; // the open block's name
    int blockLength = 0;
    const char* wanted = blockName.getText();
    const int wantedLength = wanted ? blockName.getLength() : 0;
    // Rewriting never lengthens a line: the output fits the code and one last line end.
    output.reserve(length + 1);

    for (int start = 0; start < length;) {
        int end = start;
        while (end < length && text[end] != '\n')
            ++end;
        // A last line without a newline gets one in the output; this is the extra character
        // reserved above.
        const int next = end < length ? end + 1 : end;
        int lineLength = end - start;
        if (end < length && lineLength > 0 && text[end - 1] == '\r')
            --lineLength;
        const char* l = text + start;
        start = next;

        // These lines vanish without an empty line in their place, unlike the other lines left
        // out.
        if (startsWith(l, lineLength, "#line", 5))
            continue;
        // Blocks do not nest: a second begin marker just replaces the open name, and one end
        // marker closes it.
        if (startsWith(l, lineLength, "// QOBEGIN ", 11)) {
            int b = 11, e = lineLength;
            while (b < e && isBlank(l[b]))
                ++b;
            while (e > b && isBlank(l[e - 1]))
                --e;
            block = l + b;
            blockLength = e - b;
            output.add('\n');
            continue;
        }
        if (startsWith(l, lineLength, "// QOEND", 8)) {
            block = nullptr;
            blockLength = 0;
            output.add('\n');
            continue;
        }
        // Outside a block and without blockOnly, the line is copied. Inside one, or with
        // blockOnly, the names must match, where no open block counts as the empty name. For a
        // wanted "vs" the lines of a block "ps" are not copied.
        const bool copied = (blockOnly || block) ? sameBytes(block ? block : "", blockLength,
                                                             wanted ? wanted : "", wantedLength)
                                                 : true;
        if (!copied) {
            output.add('\n');
            continue;
        }
        if (siOS8HackEnabled) {
            line.resize(0);
            for (int i = 0; i < lineLength; ++i)
                line.add(l[i]);
            rewriteLine(line);
            for (char c : line)
                output.add(c);
        } else {
            for (int i = 0; i < lineLength; ++i)
                output.add(l[i]);
        }
        output.add('\n');
    }
    out.set(output.getItems() ? output.getItems() : "", output.getCount());
}

// The MaxAnisotropy state of the sampler named `name`, at least 1: the compiled effect's, else
// the stored record's (a sampler declared in GLSL states nothing); 0 when neither states one.
static int samplerMaxAnisotropy(const DynamicArray<EffectMaterial::Sampler>& compiled,
                                const DynamicArray<EffectMaterial::Sampler>& stored, const IString& name) {
    enum : uint32_t { SamplerState_MaxAnisotropy = 9 };
    for (const DynamicArray<EffectMaterial::Sampler>* list : {&compiled, &stored})
        for (const EffectMaterial::Sampler& sampler : *list)
            if (sampler.name == name)
                for (const EffectMaterial::StatePair& state : sampler.states)
                    if (state.id == SamplerState_MaxAnisotropy)
                        return int(state.value) > 1 ? int(state.value) : 1;
    return 0;
}

const PlaneTexture* EffectMaterial::textureAtTexCoords() const {
    if (!samplesAtTexCoords)
        return nullptr;
    const Texture* found = nullptr;
    for (const Parameter& parameter : parameters)
        if (parameter.kind == Kind_Texture) {
            // The answer is a single texture or none: a further texture parameter after one that
            // holds a texture ends the search with null.
            if (found)
                return nullptr;
            found = parameter.texture.get();
        }
    return dynamic_cast<const PlaneTexture*>(found);
}

// Sends only what differs from the state recorded in the context, so GL state changed elsewhere
// without updating that record would go unnoticed. Blend, depth test and depth write change for 0
// and 1 alone; another value, like 0xFFFFFFFF for the blend function, leaves the current state.
// Culling is set for each pass.
void setPassState(GraphicsContext& context, const PassParameters& p) {
    const bool cull = p.cull != 0;
    if (cull != context.cullEnabled) {
        setEnabled(GL_CULL_FACE, cull);
        context.cullEnabled = cull;
    }
    if (p.blend == 1 && !context.blend) {
        gl->Enable(GL_BLEND);
        context.blend = true;
    } else if (p.blend == 0 && context.blend) {
        gl->Disable(GL_BLEND);
        context.blend = false;
    }
    if ((p.depthTest == 0 || p.depthTest == 1) && (p.depthTest == 1) != context.depthTest) {
        setEnabled(GL_DEPTH_TEST, p.depthTest == 1);
        context.depthTest = p.depthTest == 1;
    }
    if ((p.depthWrite == 0 || p.depthWrite == 1) && (p.depthWrite == 1) != context.depthWrite) {
        gl->DepthMask(p.depthWrite == 1 ? GL_TRUE : GL_FALSE);
        context.depthWrite = p.depthWrite == 1;
    }
    if (p.blendFunc != 0xFFFFFFFFu && p.blendFunc != context.blendFunc) {
        // The source factor is in the upper half and the destination factor in the lower one:
        // 0x03020303 is GL_SRC_ALPHA with GL_ONE_MINUS_SRC_ALPHA.
        gl->BlendFunc(p.blendFunc >> 16, p.blendFunc & 0xFFFF);
        context.blendFunc = p.blendFunc;
    }
}

// Builds the GL programs at the first use on a context; later calls only raise the count, and each
// needs its own removeFrom. The material must already have an entry in the context's manager.
void EffectMaterial::upload(GraphicsContext& context, bool) {
    MaterialManager::Entry* entry = entryOn(context, repositoryIndex);
    if (!entry)
        fatal("EffectMaterial::upload: the material has no entry on the context");
    if (entry->useCount++ > 0)
        return;
    // Shaders and programs are made in the current context, so this has to come before the first
    // GL call.
    context.makeCurrent();

    // The order must be that of the Attribute_ enumerators, as the index of a name is the index of
    // its location; the same holds for the uniform names below.
    static const char* const attributeNames[PassParameters::Attribute_Count] = {
        "pos",  "normal", "color", "tex0", "tex1",         "tex2",        "tex3",
        "tex4", "tex5",   "tex6",  "tex7", "jointWeights", "jointIndices"};
    static const char* const uniformNames[PassParameters::Uniform_Count] = {"world",
                                                                            "worldInverseTranspose",
                                                                            "worldView",
                                                                            "worldViewInverse",
                                                                            "worldViewProjection",
                                                                            "worldCameraPosition",
                                                                            "viewInverse",
                                                                            "viewProjection",
                                                                            "worldViewThirdRow",
                                                                            "jointMatrices"};

    ContextTable* table = new ContextTable;
    table->techniques.allocate(techniques.getCount());
    table->maxAnisotropy.allocate(parameters.getCount());
    for (int k = 0; k < parameters.getCount(); ++k)
        table->maxAnisotropy[k] = parameters[k].kind == Kind_Texture
                                      ? samplerMaxAnisotropy(compiledSamplers, samplers, parameters[k].name)
                                      : 0;
    if (parameters.getCount() > PassParameters::maxParameters)
        log_qo.log_(LogLevel_ERROR, "Effect material %n: parameters from %n on get no uniform", name,
                    PassParameters::maxParameters);
    String vertexCode, fragmentCode;
    for (int t = 0; t < techniques.getCount(); ++t) {
        const Technique& technique = techniques[t];
        if (technique.name.isNull())
            continue;
        Array<PassParameters>& passes = table->techniques[t];
        passes.allocate(technique.passes.getCount());
        for (int j = 0; j < technique.passes.getCount(); ++j) {
            const Pass& pass = technique.passes[j];
            PassParameters& p = passes[j];
            // With Flag_RestorePass the last pass is not drawn. It gets no program, just the
            // states that end applies after the drawing.
            const bool restore =
                j == technique.passes.getCount() - 1 && (technique.flags & Technique::Flag_RestorePass);
            if (!restore) {
                // The name of the function is also the name of its block, so each shader gets the
                // common lines and its own block alone.
                getFilteredShaderCode(shaderCode.getPureString(), pass.vertexFunctionName.getPureString(),
                                      false, vertexCode);
                getFilteredShaderCode(shaderCode.getPureString(), pass.fragmentFunctionName.getPureString(),
                                      false, fragmentCode);
                p.vertexShader = context.glslManager.createVertexShader(vertexCode);
                p.fragmentShader = context.glslManager.createFragmentShader(fragmentCode);
                if (p.vertexShader && p.fragmentShader)
                    p.program = context.glslManager.createProgram(int(p.vertexShader), int(p.fragmentShader));
                // One failed pass makes begin return 0 for the whole material. The loop goes on,
                // and shaders that did compile are recorded, so removeFrom can delete them.
                if (!p.program) {
                    table->unusable = true;
                } else {
                    for (int a = 0; a < PassParameters::Attribute_Count; ++a) {
                        // A name the program does not use gives -1, which is kept. The colour
                        // attribute has a second name to try.
                        GLint location = gl->GetAttribLocation(p.program, attributeNames[a]);
                        if (a == PassParameters::Attribute_Color && location < 0)
                            location = gl->GetAttribLocation(p.program, "vcolor");
                        p.attributes[a] = int16_t(location);
                    }
                    for (int u = 0; u < PassParameters::Uniform_Count; ++u)
                        p.uniforms[u] = int16_t(gl->GetUniformLocation(p.program, uniformNames[u]));
                    for (int k = 0; k < parameters.getCount() && k < PassParameters::maxParameters; ++k) {
                        // Interned text has no terminator.
                        const StringZeroTerminator<128> n(parameters[k].name.getPureString());
                        p.parameterLocations[k] = int16_t(gl->GetUniformLocation(p.program, n.get()));
                    }
                }
            }
            // Outside the test above, since the restore pass needs its states too. Later pairs
            // with the same id replace earlier ones.
            for (const StatePair& s : pass.compiledStates) {
                switch (s.id) {
                case PassState_CullFace:
                    p.cull = uint8_t(s.value);
                    break;
                case PassState_DepthTest:
                    p.depthTest = int8_t(s.value);
                    break;
                case PassState_DepthWrite:
                    p.depthWrite = int8_t(s.value);
                    break;
                case PassState_Blend:
                    p.blend = int8_t(s.value);
                    break;
                case PassState_BlendFunc:
                    p.blendFunc = s.value;
                    break;
                default: // alpha test and depth function have no effect on this target
                    break;
                }
            }
        }
    }
    if (table->unusable)
        log_qo.log_(LogLevel_ERROR, "Effect material %n: a pass did not build; the material draws nothing",
                    name);
    // Stored last and also for an unusable table: tableOn hands it out from here on, and
    // removeFrom needs it to free the objects.
    entry->data = table;
}

void EffectMaterial::removeFrom(GraphicsContext& context) {
    MaterialManager::Entry* entry = entryOn(context, repositoryIndex);
    if (!entry || entry->useCount <= 0)
        fatal("EffectMaterial::removeFrom: the material is not on the context");
    // Only the last use frees the table and its GL objects.
    if (--entry->useCount > 0)
        return;
    ContextTable* table = static_cast<ContextTable*>(entry->data);
    for (Array<PassParameters>& passes : table->techniques)
        for (PassParameters& p : passes) {
            // The restore pass has no objects and a failed pass may lack some of them, hence the
            // tests.
            if (p.program)
                context.glslManager.deleteProgram(int(p.program));
            if (p.fragmentShader)
                context.glslManager.deleteFragmentShader(int(p.fragmentShader));
            if (p.vertexShader)
                context.glslManager.deleteVertexShader(int(p.vertexShader));
        }
    delete table;
    entry->data = nullptr;
}

uint32_t EffectMaterial::sceneRenderPriority() const {
    // The factor leaves room below each priority for the flag: priority 3 gives 12, or 13 with
    // Flag_Priority on the default technique.
    uint32_t p = priority * 4;
    if (defaultTechnique >= 0 && defaultTechnique < techniques.getCount() &&
        (techniques[defaultTechnique].flags & Technique::Flag_Priority))
        p += 1;
    return p;
}

int EffectMaterial::selectedTechnique(int selector) const {
    if (defaultTechnique < 0 || defaultTechnique >= techniques.getCount())
        return -1;
    // Bits 4 to 7 of the selector pick the variant and bits 0 to 3 the pass: 0x21 means variant 2,
    // pass 1. A variant may name a technique that does not exist, since load_ takes the bytes as
    // they are; the next line turns that into -1.
    const int t = techniques[defaultTechnique].variants[(unsigned(selector) >> 4) & 15];
    return t < techniques.getCount() ? t : -1;
}

// Null covers each gap on the way: not uploaded, no such technique, no passes for it or a pass
// number past the end.
const PassParameters* EffectMaterial::passOn(GraphicsContext& context, int selector) const {
    const ContextTable* table = tableOn(context, repositoryIndex);
    const int t = selectedTechnique(selector);
    if (!table || t < 0 || t >= table->techniques.getCount())
        return nullptr;
    const Array<PassParameters>& passes = table->techniques[t];
    const int pass = selector & 15;
    return pass < passes.getCount() ? &passes[pass] : nullptr;
}

uint32_t EffectMaterial::sortHint(GraphicsContext& context, unsigned selector) const {
    const PassParameters* p = passOn(context, int(selector));
    // Draws with the same program get the same number, and 0 stands for no pass.
    return p ? p->program : 0;
}

int EffectMaterial::nPasses(GraphicsContext&) const {
    return 0;
}

int EffectMaterial::begin(GraphicsContext& context, int selector) const {
    if (alphaParameter >= 0 && alphaParameter < parameters.getCount()) {
        const float alpha = parameters[alphaParameter].floatAt(0);
        // Written as a negation so that a NaN is skipped as well.
        if (!(std::fabs(alpha) >= 0.001f))
            return 0;
    }
    const ContextTable* table = tableOn(context, repositoryIndex);
    const int t = selectedTechnique(selector);
    if (!table || table->unusable || t < 0)
        return 0;
    const Technique& technique = techniques[t];
    // Three passes with a restore pass leave two to draw; a selector that starts at pass 1 then
    // gives 1.
    int n = technique.passes.getCount();
    if (n > 0 && (technique.flags & Technique::Flag_RestorePass))
        --n;
    // A selector that starts past the first pass draws the passes from there on.
    n -= selector & 15;
    return n > 0 ? n : 0;
}

// Prepares the pass in the order state, program, parameters; glUniform calls act on the program in
// use, so UseProgram must come before them. A null result means there is nothing to draw, and
// setPass accepts it.
PassParameters_* EffectMaterial::beginPass(GraphicsContext& context, int selector) const {
    const PassParameters* found = passOn(context, selector);
    if (!found)
        return nullptr;
    const PassParameters& p = *found;
    const ContextTable* table = tableOn(context, repositoryIndex);
    setPassState(context, p);
    if (context.currentProgram != p.program) {
        gl->UseProgram(p.program);
        context.currentProgram = p.program;
    }
    // Counts the textures bound so far, so a parameter without a texture uses up no unit.
    int unit = 0;
    for (int k = 0; k < parameters.getCount() && k < PassParameters::maxParameters; ++k) {
        const GLint location = p.parameterLocations[k];
        // A location of -1 means the program has no such uniform.
        if (location < 0)
            continue;
        const Parameter& parameter = parameters[k];
        float values[4];
        switch (parameter.kind) {
        case Kind_Float:
            values[0] = parameter.floatAt(0);
            gl->Uniform1fv(location, 1, values);
            break;
        case Kind_Float4:
        case Kind_Float2:
        case Kind_Float3: {
            const int n = parameter.kind == Kind_Float4 ? 4 : parameter.kind == Kind_Float2 ? 2 : 3;
            for (int i = 0; i < n; ++i)
                values[i] = parameter.floatAt(i);
            if (n == 4)
                gl->Uniform4fv(location, 1, values);
            else if (n == 2)
                gl->Uniform2fv(location, 1, values);
            else
                gl->Uniform3fv(location, 1, values);
            break;
        }
        case Kind_Texture:
            if (const Texture* texture = parameter.texture.get()) {
                gl->ActiveTexture(GL_TEXTURE0 + unsigned(unit));
                // The texture object holds the anisotropy: each bind gives it what this sampler
                // states, or the texture's own where it states none, so a texture that two
                // effects share filters as each one says whichever drew before. The scene
                // measured the texture of a material that samples at the coordinates as they are.
                context.bindTexture(*texture,
                                    k < table->maxAnisotropy.getCount() ? table->maxAnisotropy[k] : 0,
                                    samplesAtTexCoords && context.drawsMagnified);
                gl->Uniform1i(location, unit);
                ++unit;
            }
            break;
        case Kind_NodeAxis:
        case Kind_NodePosition:
            // Without a node nothing is sent and the uniform keeps the value it had in the
            // program.
            if (parameter.node) {
                const Matrix_float& world = parameter.node->currentWorldMatrix();
                // Rows of four: elements 8 to 10 are the third axis of the node, 12 to 14 its
                // position.
                gl->Uniform3fv(location, 1, &world.m[parameter.kind == Kind_NodeAxis ? 8 : 12]);
            }
            break;
        case Kind_LightColour:
        case Kind_ScaledLightColour:
            if (parameter.node) {
                // resolveReferences_ and changeReferences let no other type through for these
                // kinds, so the cast needs no test.
                const auto& light = static_cast<const Fp::DirectionalLight&>(*parameter.node);
                for (int i = 0; i < 3; ++i)
                    values[i] = light.colours[1][i] * light.further;
                // The scaled kind multiplies by the first three numbers of another parameter,
                // component by component: a light of 2, 1, 1 and a scale of 0.5, 1, 0 give 1, 1,
                // 0.
                if (parameter.kind == Kind_ScaledLightColour &&
                    parameter.words[2] < uint32_t(parameters.getCount())) {
                    const Parameter& scale = parameters[int(parameter.words[2])];
                    for (int i = 0; i < 3; ++i)
                        values[i] *= scale.floatAt(i);
                }
                gl->Uniform3fv(location, 1, values);
            }
            break;
        default: // integers, booleans and matrices have no uniform form on this target
            break;
        }
    }
    // The caller gets the entry of the context table itself, valid until removeFrom frees the
    // table.
    return const_cast<PassParameters*>(found);
}

// Sends the face to cull, two matrices and the camera position. beginPass must have put the
// program in use, because the uniforms go to the current one. matrices holds the world matrix from
// float 0 and the world-view-projection matrix from float 32.
void EffectMaterial::setPass(Graphics& graphics, PassParameters_* parameters_, const float* matrices,
                             unsigned flags) const {
    if (!parameters_)
        return;
    const PassParameters& p = *parameters_;
    GraphicsContext& context = *graphics.context;
    if (p.cull != 0) {
        const bool mirrored = (flags & 0x40000u) != 0;
        // cull 1 gives 0x405 (GL_BACK) and cull 2 gives 0x404 (GL_FRONT); mirroring turns the
        // triangles round, so the two change places.
        const unsigned face = mirrored ? 0x403u + p.cull : 0x406u - p.cull;
        if (context.cullFace != face) {
            gl->CullFace(face);
            context.cullFace = face;
        }
    }
    float transposed[16];
    const int matrixUniforms[2][2] = {{PassParameters::Uniform_World, 0},
                                      {PassParameters::Uniform_WorldViewProjection, 32}};
    for (const auto& u : matrixUniforms) {
        const GLint location = p.uniforms[u[0]];
        if (location < 0)
            continue;
        const float* m = matrices + u[1];
        // Rows and columns are swapped by hand, since OpenGL ES 2.0 accepts only GL_FALSE for the
        // transpose argument: m[12] lands in transposed[3].
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                transposed[4 * c + r] = m[4 * r + c];
        gl->UniformMatrix4fv(location, 1, GL_FALSE, transposed);
    }
    if (p.uniforms[PassParameters::Uniform_WorldCameraPosition] >= 0)
        gl->Uniform3fv(p.uniforms[PassParameters::Uniform_WorldCameraPosition], 1,
                       &graphics.cameraWorld.m[12]);
}

void EffectMaterial::endPass(GraphicsContext&, int) const {}

// Applies the states of the restore pass, if the technique has one, so that the draws that follow
// do not inherit those of its other passes. It takes the same selector as begin; the pass bits do
// not matter here.
void EffectMaterial::end(GraphicsContext& context, int selector) const {
    const ContextTable* table = tableOn(context, repositoryIndex);
    const int t = selectedTechnique(selector);
    if (!table || t < 0 || t >= table->techniques.getCount())
        return;
    const Technique& technique = techniques[t];
    const Array<PassParameters>& passes = table->techniques[t];
    if ((technique.flags & Technique::Flag_RestorePass) && passes.getCount() > 0)
        setPassState(context, passes[passes.getCount() - 1]);
}

} // namespace Qo
