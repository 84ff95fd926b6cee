#pragma once

// A loaded model file (.qom): its materials, its node tree and the tables gathered while it
// loaded. Every node is followed in the file by an application data block, handed to an
// application loader when the caller gives one and skipped otherwise.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/Bounds.h"
#include "Qo/Loadable.h"
#include "Qo/ModelMeta.h"

namespace Qo {

class Animatable;
class GraphicsContext;
class InputStream;
class Material;
class UploadRepository;

namespace Fp {
class Animation;
class AnimationInstance;
class Processable;
class RenderableSurface;
class Space;
class Transformable;
} // namespace Fp

// Receives the application data block of every node: called once per node after its whole
// subtree, with the stream at the block's first byte. It must consume exactly length bytes
// (the loader does not reposition the stream).
template <class Tc> class tModelAppLoader {
public:
    virtual ~tModelAppLoader() {}
    virtual void load(Fp::Space& node, int length, InputStream& stream) = 0;
};

namespace Fp {

class Model : public Loadable {
public:
    // The signature "QO\x1A\xCD" and the file kind of models (animations carry 64).
    static constexpr uint8_t signature[4] = {'Q', 'O', 0x1A, 0xCD};
    static constexpr uint32_t fileKind = 32;

    Space* root = nullptr;
    DynamicArray<Space*> nodes; // owned, pre-order (the root first)
    DynamicArray<Transformable*> transformables;
    DynamicArray<Processable*> processables;
    DynamicArray<RenderableSurface*> renderableSurfaces;
    DynamicArray<int32_t> textures;
    DynamicArray<Animatable*> animatables;
    BoundingSphere_float boundingSphere; // radius -1 while empty
    Aabb_float boundingBox{};

    Model() {}
    ~Model() override;

    bool isEmpty() const { return root == nullptr; }

    // Loads with no application loader (every block skipped). The loads below all answer
    // false, leaving the model empty, for a bad signature or file kind, an unknown or
    // missing type id, a bad count, length, index or nesting, or a stream that failed.
    bool loadableLoad(const PureString& name, InputStream& stream, LoadEvents* events) override;
    // The same with an application loader.
    bool loadWithHeader(const PureString& name, InputStream& stream, tModelAppLoader<Tc>* loader,
                        LoadEvents* events);
    // From after the file kind: takes the base directory from the name.
    bool load(const PureString& name, InputStream& stream, tModelAppLoader<Tc>* loader, LoadEvents* events);
    // From the reserved words on, then the post-load steps. The model must be empty.
    bool load(InputStream& stream, ModelMeta& meta, tModelAppLoader<Tc>* loader, LoadEvents* events);
    // One node record with its subtree; null for the 0 that ends a child list (and, with
    // the stream marked failed, for bad data).
    Space* loadSpace(InputStream& stream, ModelMeta& meta, Space* parent, tModelAppLoader<Tc>* loader);
    // The model owns what it loaded until it is destroyed.
    void loadableDestroy() override {}

    // Deletes every node and empties the tables.
    void destroy();

    // ---- lookups: names compare by length and bytes; a name without text finds the first
    // node or material that has none ----
    // The first node in node order with the name, or null.
    Space* findSpaceByName(const PureString& name) const;
    // The same for a name the caller expects; null, with an error naming it logged, when the
    // model lacks it (a downloaded model may, so callers check).
    Space* getSpaceByName(const PureString& name) const;
    // The first material of a full meta (getModelMeta) with the name, or null.
    Material* findMaterialByName(const PureString& name) const;
    Material* getMaterialByName(const PureString& name) const;

    // Refills a meta from the model: every node's registration in node order, then that of
    // every component the registration created.
    void getModelMeta(ModelMeta& meta) const;
    // Copies the model into an empty target: every node cloned with the flags (bit 0: share
    // names) and linked in the same tree shape; the target's tables and bounds filled. With
    // cloneMaterials the materials are cloned into the repository and re-aimed at the copy.
    void copyTo(Model& target, unsigned flags, bool cloneMaterials) const;

    // ---- animation binding ----
    // Empties the instance, takes the animation's timing and binds its nodes.
    void createAnimationInstance(const Animation& animation, AnimationInstance& instance) const;
    // Binds every node of the animation that has a channel: an index binds that animatable
    // with the node's slot; a category binds every animatable, then every joint node, of that
    // category and interned name, through animatableForward (possibly none).
    void addToAnimationInstance(const Animation& animation, AnimationInstance& instance) const;

    // ---- the GPU side (main thread, the context current); repeatable, the tables stay ----
    // Refreshes the texture and material managers, then uploads the surfaces of the nodes
    // (in scene order), then the textures.
    void upload(GraphicsContext& context, bool flag);
    void uploadTextures(GraphicsContext& context, bool flag);
    void removeFrom(GraphicsContext& context);
    void removeTexturesFrom(GraphicsContext& context);
    // The surfaces, then the textures, for budgeted uploads.
    void addTo(UploadRepository& repository);

private:
    Space* loadSpace_(InputStream& stream, ModelMeta& meta, Space* parent, tModelAppLoader<Tc>* loader,
                      int depth);
    bool loadApplicationData(InputStream& stream, Space& node, tModelAppLoader<Tc>* loader);
    bool readTables(InputStream& stream, ModelMeta& meta);
    void runPostLoadSteps(ModelMeta& meta);
};

} // namespace Fp
} // namespace Qo
