#pragma once

// Materials: how the GPU draws a surface. A material is read from a model's material table,
// registered once in the material repository, shared by reference counting and applied pass
// by pass: begin, then beginPass / setPass (per surface) / endPass for each pass, then end.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/GraphicsResource.h"
#include "Qo/IString.h"
#include "Qo/SharedPointer.h"
#include "Qo/TypeRegistry.h"
#include "Qo/VSharedObject.h"

namespace Qo {

class Graphics;
class GraphicsContext;
class InputStream;
class Material;
class ModelMeta;
class PlaneTexture;
struct PassParameters_;

class Material_creator {
public:
    virtual ~Material_creator() {}
    // Allocates the kind and reads the whole record body.
    virtual Material* create(InputStream& stream, ModelMeta& meta) const = 0;
};

// Type id 0x5000, never in a file itself.
class Material : public GraphicsResource,
                 public TypeInfoableRoot<0x5000, Material, Material_creator>,
                 public VSharedObject {
public:
    static constexpr const char* m_typeName = "Material";
    static constexpr uint32_t flagsMask = 0xFFu;
    static constexpr uint32_t hashStaleBit = 1u << 24;

    int32_t repositoryIndex = -1; // slot in the material repository; -1 until added
    int32_t prototypeIndex = -1;  // prototype group of shared compiled programs; -1 for none
    IString name;                 // null when the record has none
    uint32_t priority = 0;
    uint32_t instanceHash = 0; // valid while hashStale is clear
    uint32_t flagWord = 0;     // flags in bits 0-7 (carried, not read), hashStale in bit 24

    // Empty, for a clone: indices -1, no name, hash not stale.
    Material() {}
    // Reads the common record; the hash starts stale.
    Material(InputStream& stream, ModelMeta& meta);
    ~Material() override;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    uint8_t flags() const { return uint8_t(flagWord & flagsMask); }
    bool hashStale() const { return (flagWord & hashStaleBit) != 0; }
    void setHashStale() { flagWord |= hashStaleBit; }

    // upload / removeFrom (GraphicsResource) count the uses on a context in its material
    // manager's entry at repositoryIndex; the first use builds the per-context objects.

    // Same kind and loaded content; reference count 0, not in the repository.
    virtual Material* clone() const = 0;
    // priority * 4; the kind may set bits 0 and 1 (surfaces then sorted by depth).
    virtual uint32_t sceneRenderPriority() const = 0;
    virtual uint32_t sortHint(GraphicsContext& ctx, unsigned pass) const {
        (void)ctx, (void)pass;
        return 0;
    }
    // The one texture the material samples at its surface's first texture coordinates as they
    // are, for the scene to measure the size its texels are drawn at; null when the material
    // does not say so (the default: a shader may tile or move its coordinates).
    virtual const PlaneTexture* textureAtTexCoords() const { return nullptr; }
    virtual int nPasses(GraphicsContext& ctx) const = 0;
    // Sets what holds for all passes; returns the number of passes to draw.
    virtual int begin(GraphicsContext& ctx, int firstPass) const = 0;
    virtual PassParameters_* beginPass(GraphicsContext& ctx, int pass) const = 0;
    // passAndFlags: the pass in bits 0-15, the surface's per-frame flag byte in bits 16-23.
    virtual void setPass(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                         unsigned passAndFlags) const = 0;
    virtual void endPass(GraphicsContext& ctx, int pass) const = 0;
    virtual void end(GraphicsContext& ctx, int passEnd) const = 0;
    // Adds the material to the meta's materials; kinds also register what they use.
    virtual void addTo(ModelMeta& meta);
    virtual void resolveReferences(ModelMeta& meta) { (void)meta; }
    virtual void resolveBitmapReferences() {}
    virtual void changeReferences(const ModelMeta& from, const ModelMeta& to) { (void)from, (void)to; }
    // Kinds store the hash, clear hashStale and return it; the base stores nothing.
    virtual uint32_t calculateInstanceHash() { return 0; }
    virtual bool equals_(const Material& other) const = 0;
    // Whether the scene may draw a surface of other in this material's run (the hashes are
    // already known equal). Only the effect material draws runs of other instances.
    virtual bool instanceEquals_hashSame(const Material& other) const {
        (void)other;
        return false;
    }

    // priority and flags equal; names, indices and hashes are not compared.
    bool equals__(const Material& other) const;
    // Copies prototypeIndex, name, priority and flags and makes target's hash stale.
    void copyTo_(Material& target) const;

    // A typed record of the material family (replacement ids followed): null for id 0 (an
    // empty slot, no body); null with the stream marked corrupt for an unknown id.
    static Material* create(InputStream& stream, ModelMeta& meta);

private:
    // The common record: name (s32 length, -1 none), priority, flag byte.
    void load(InputStream& stream);
};

// The materials a material-library node carries, in file order.
class MaterialLib {
public:
    DynamicArray<SharedPointer<Material>> materials;

    // u32 count, then count s32 indices into the meta's materials, each naming a present
    // entry. False, with the stream marked failed, for a count past the data or a bad index.
    bool load(InputStream& stream, ModelMeta& meta);
    void addTo(ModelMeta& meta);
};

} // namespace Qo
