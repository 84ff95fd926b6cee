#pragma once

// The effect material, the material kind the scene draws: named techniques of passes and
// named shader parameters (numbers, colours, matrices, textures, scene nodes and lights).
// Its record names the model blocks that hold its programs and states; the GLSL code comes
// from an effect source in the model's raw data, compiled when the material resolves its
// references. Upload turns each pass into a GL ES program per graphics context; the pass
// protocol (begin, beginPass, setPass, endPass, end) sets the pass states and uniforms.
//
// Also the records the compiler produces: samplers, techniques and passes. A pass carries its
// render states as (state id, value) pairs.

#include <cstdint>

#include "Qo/Animatable.h"
#include "Qo/Array.h"
#include "Qo/IString.h"
#include "Qo/Material.h"
#include "Qo/MaterialManager.h"
#include "Qo/PassParameters.h"
#include "Qo/ShaderParameter.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/Texture.h"
#include "Qo/Thread.h"

namespace Qo {

class EffectMaterial;
class EffectMaterial_creator;

namespace Fp {
class Space;
class DirectionalLight;
} // namespace Fp

// Applies the pass's cull, blend, depth test, depth write and blend function against the
// context's cached states: GL is called only where the cache differs.
void setPassState(GraphicsContext& context, const PassParameters& parameters);

class EffectMaterial_creator : public Material_creator {
public:
    Material* create(InputStream& stream, ModelMeta& meta) const override;
};

// Type id 0x5048.
class EffectMaterial : public TypeInfoableDerived<0x5048, Material, EffectMaterial, EffectMaterial_creator>,
                       public Animatable {
public:
    static constexpr const char* m_typeName = "EffectMaterial";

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
        // Indices into the model's shader programs (0xB200) and raw data (0xB0FF).
        uint32_t vertexProgramIndex = 0;
        uint32_t fragmentProgramIndex = 0;
        uint32_t storedStatesIndex = 0;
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

    enum ParameterKind : int32_t {
        Kind_Int = 0,
        Kind_Float = 1,
        Kind_Float4 = 2,
        Kind_Float3x4 = 3,
        Kind_Float3x4Other = 4,
        Kind_Float4x4 = 5,
        Kind_Float4x4Other = 6,
        Kind_Bool = 7,
        Kind_Texture = 8,
        Kind_NodeAxis = 9,           // the node's world Z axis
        Kind_LightColour = 10,       // the light's colour times its intensity
        Kind_NodePosition = 11,      // the node's world position
        Kind_ScaledLightColour = 12, // as 10, scaled by another parameter's first three words
        Kind_Float2 = 13,
        Kind_Float3 = 14,
        Kind_Last = 14,
    };

    // Words by kind: 0, 1, 7 word 0; 2 words 0-3; 3, 4 words 0-11; 5, 6 words 0-15; 13 words
    // 0-1; 14 words 0-2; 8 the texture's repository slot in word 0 (-1 none); 9 to 12 the
    // node index in word 0 (-1 none), and for 12 the other parameter's index in word 2.
    class Parameter {
    public:
        IString name;
        int32_t kind = 0;
        uint32_t words[16] = {};
        SharedPointer<Texture> texture; // kind 8 once resolved
        Fp::Space* node = nullptr;      // kinds 9 and 11; a Fp::DirectionalLight for 10 and 12
        bool resolved = false;          // kind 8

        float floatAt(int i) const;
        // The texture or node whose identity the instance hash takes.
        const void* reference() const;
    };

    struct CodeView {
        const char* bytes = nullptr;
        int length = 0;
    };
    // A block of program code held once for every pass of every effect material.
    struct PoolNode {
        int32_t useCount;
        char* bytes;
        int32_t length;
    };

    static DynamicArray<PoolNode> m_pool;
    static Mutex m_poolMutex;
    // Rewrites the type names of older effect code to GLSL built-ins while filtering.
    static bool siOS8HackEnabled;

    uint32_t tag = 0;
    DynamicArray<Sampler> samplers;
    DynamicArray<Technique> techniques;
    DynamicArray<Parameter> parameters;
    int32_t defaultTechnique = 0;
    int32_t alphaParameter = -1; // the parameter named "alpha"
    IString effectSource;        // null after loading
    IString shaderCode;          // the compiled GLSL shared by all passes; null until compiled
    int32_t effectSourceIndex = -1;
    DynamicArray<Sampler> compiledSamplers;
    uint32_t prototypeHash = 0;
    // The effect samples its textures at the surface's first texture coordinates as they are;
    // said by the owner that knows its effects (the GUI for its pictures), copied with a clone.
    bool samplesAtTexCoords = false;

    EffectMaterial() {}
    // The common record, then the material's own (load_).
    EffectMaterial(InputStream& stream, ModelMeta& meta);
    ~EffectMaterial() override;

    // The rest of the record. A parameter kind above 14 marks the stream corrupt.
    void load_(InputStream& stream, ModelMeta& meta);
    Material* clone() const override;
    void copyTo_(EffectMaterial& target) const;
    // Its one texture parameter's picture when samplesAtTexCoords; null with none or several.
    const PlaneTexture* textureAtTexCoords() const override;

    // ---- model integration ----
    void addTo(ModelMeta& meta) override;
    // Program code and states, the effect source's compilation, nodes and lights, the
    // prototype hash and group. An index that addresses nothing leaves the material
    // unresolved and reports a bad reference to the meta (the model load fails).
    void resolveReferences(ModelMeta& meta) override;
    void resolveBitmapReferences() override;
    void changeReferences(const ModelMeta& from, const ModelMeta& to) override;

    // ---- hashing ----
    uint32_t calculatePrototypeHash();
    bool prototypeEquals(const EffectMaterial& other) const;
    uint32_t calculateInstanceHash() override;
    bool instanceEquals_hashSame(const Material& other) const override;
    // Not supported for this kind: the repository compares prototypes instead.
    bool equals_(const Material& other) const override;
    static const MaterialPrototype prototype;

    // ---- parameters ----
    int findParameterIndexByName(const PureString& name) const;
    // As find: -1 for an absent name (names may come from table data).
    int getParameterIndexByName(const PureString& name) const;
    // Null allowed; an index outside the parameters does nothing.
    void setParameterValue(int index, Texture* texture);
    // The parameter's index; -1, changing nothing, when there is none of that name.
    int setParameterValue(const PureString& name, float value);
    int findTechnique(const PureString& name) const;

    // ---- animation ----
    uint32_t animatableCategory() const override { return 0x201000; }
    const IString* animatableName() const override { return &name; }
    void animatableSet(int index, bool value) override;
    // A negative index sets the priority, rounded to the nearest integer (ties to even).
    void animatableSet(int index, float value) override;
    void animatableSet(int index, const Point3_float& value) override;
    using Animatable::animatableSet;

    // ---- code pool ----
    // A view of the pooled copy of the bytes (one more use); empty for empty bytes.
    static CodeView addToPool(CodeView bytes);
    // One use less; at 0 the bytes are freed and the node kept for reuse. A block that is
    // not in the pool is a programming error.
    static void removeFromPool(CodeView bytes);
    // Nodes in the pool, used or free.
    static int getPoolNodeCount();

    // ---- graphics contexts and passes ----
    void upload(GraphicsContext& context, bool flag) override;
    void removeFrom(GraphicsContext& context) override;
    void freeFromMainMemory() override {}
    uint32_t sceneRenderPriority() const override;
    // The selected pass's program on the context; 0 when not uploaded there.
    uint32_t sortHint(GraphicsContext& context, unsigned selector) const override;
    // Not supported for this kind.
    int nPasses(GraphicsContext& context) const override;
    int begin(GraphicsContext& context, int selector) const override;
    PassParameters_* beginPass(GraphicsContext& context, int selector) const override;
    void setPass(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                 unsigned flags) const override;
    void endPass(GraphicsContext& context, int selector) const override;
    void end(GraphicsContext& context, int selector) const override;

    // The program text for one block: the lines outside every "// QOBEGIN name" ... "// QOEND"
    // block (unless blockOnly) and those of the named block; the other lines become empty,
    // so line numbers stay, except that "#line" lines go.
    static void getFilteredShaderCode(ConstString code, ConstString blockName, bool blockOnly, String& out);

private:
    typedef TypeInfoableDerived<0x5048, Material, EffectMaterial, EffectMaterial_creator> Base;

    // The technique a selector draws, -1 when it names none.
    int selectedTechnique(int selector) const;
    const PassParameters* passOn(GraphicsContext& context, int selector) const;
    void releasePassCode();
    bool resolveReferences_(ModelMeta& meta);
    void clearReferences();
};

} // namespace Qo
