#pragma once

// Mesh surface modifiers: they deform the vertices of a general mesh surface into another
// surface. The morph modifier adds weighted per-vertex offsets driven by animation; the skin
// modifier blends each vertex over the joints of a skeleton. A surface reads them as typed
// records of the family 0x9000.

#include <cstdint>

#include "Qo/Animatable.h"
#include "Qo/Array.h"
#include "Qo/Math.h"
#include "Qo/SharedPointer.h"
#include "Qo/Skeleton.h"
#include "Qo/TypeRegistry.h"

namespace Qo {

class InputStream;
class ModelMeta;

namespace Fp {

class GeneralMeshSurface;
class MeshSurfaceModifier;

class MeshSurfaceModifier_creator {
public:
    virtual ~MeshSurfaceModifier_creator() {}
    // Reads the body; a bad body leaves the stream failed (the object is still returned).
    virtual MeshSurfaceModifier* create(InputStream& stream, ModelMeta& meta) const = 0;
};

// Type id 0x9000, never in a file itself.
class MeshSurfaceModifier
    : public TypeInfoableRoot<0x9000, MeshSurfaceModifier, MeshSurfaceModifier_creator> {
public:
    static constexpr const char* m_typeName = "Fp::MeshSurfaceModifier";

    MeshSurfaceModifier() {}
    MeshSurfaceModifier(const MeshSurfaceModifier&) = delete;
    MeshSurfaceModifier& operator=(const MeshSurfaceModifier&) = delete;
    ~MeshSurfaceModifier() override {}

    virtual MeshSurfaceModifier* clone() const = 0;
    // A copy for a copied model: references to from's tables become references to to's.
    virtual MeshSurfaceModifier* clone(const ModelMeta& from, ModelMeta& to) const = 0;
    // Writes the deformed positions and normals of source into target.
    virtual void modify(const GeneralMeshSurface& source, GeneralMeshSurface& target) = 0;
    virtual bool transformsToWorldSpace() const { return false; }
    virtual bool areVerticesWeldable(int a, int b) = 0;
    // New vertex i takes what old vertex newToOld[i] had.
    virtual void map(const StaticArrayBase<int>& newToOld) = 0;
    virtual void addTo(ModelMeta& meta) = 0;
    virtual void resolveReferences(ModelMeta& meta) { (void)meta; }
    // Whether the modifier fits a surface of that many positions (each vertex has its data).
    virtual bool fitsVertexCount(int count) const = 0;

    // A typed record (replacement ids followed): null for id 0; null with the stream marked
    // corrupt for an unknown id.
    static MeshSurfaceModifier* create(InputStream& stream, ModelMeta& meta);
};

class MeshSurfaceModifier_Morph_creator : public MeshSurfaceModifier_creator {
public:
    MeshSurfaceModifier* create(InputStream& stream, ModelMeta& meta) const override;
};

// Type id 0x9001: weighted offsets per target. Its animation slots are the target numbers.
class MeshSurfaceModifier_Morph
    : public TypeInfoableDerived<0x9001, MeshSurfaceModifier, MeshSurfaceModifier_Morph,
                                 MeshSurfaceModifier_Morph_creator>,
      public Animatable {
public:
    static constexpr const char* m_typeName = "Fp::MeshSurfaceModifier_Morph";

    struct Node {
        float weight = 0;
        DynamicArray<Vector3_float> positionDeltas;
        DynamicArray<Vector3_float> normalDeltas;
    };
    DynamicArray<Node> targets;

    MeshSurfaceModifier_Morph() {}
    // Fails the stream for counts past the data.
    bool load(InputStream& stream);

    // A deep copy of the targets.
    MeshSurfaceModifier* clone() const override;
    MeshSurfaceModifier* clone(const ModelMeta& from, ModelMeta& to) const override;
    void modify(const GeneralMeshSurface& source, GeneralMeshSurface& target) override;
    bool areVerticesWeldable(int a, int b) override;
    void map(const StaticArrayBase<int>& newToOld) override;
    void addTo(ModelMeta& meta) override;
    bool fitsVertexCount(int count) const override;

    // No animation category and no name: only bindings by index reach it.
    uint32_t animatableCategory() const override { return 0; }
    const IString* animatableName() const override { return nullptr; }
    // The weight of that target, unclamped; another index is ignored.
    void animatableSet(int target, float weight) override;
    using Animatable::animatableSet;
};

class MeshSurfaceModifier_Skin_creator : public MeshSurfaceModifier_creator {
public:
    MeshSurfaceModifier* create(InputStream& stream, ModelMeta& meta) const override;
};

// Type id 0x9002: each vertex as the weighted sum of its joints' vertex matrices applied to it.
class MeshSurfaceModifier_Skin
    : public TypeInfoableDerived<0x9002, MeshSurfaceModifier, MeshSurfaceModifier_Skin,
                                 MeshSurfaceModifier_Skin_creator> {
public:
    static constexpr const char* m_typeName = "Fp::MeshSurfaceModifier_Skin";

    struct Weight {
        float weight = 0;
        int32_t joint = 0;
    };
    struct ByJointIndex {
        int compare(const Weight& a, const Weight& b) const {
            return a.joint < b.joint ? -1 : a.joint > b.joint ? 1 : 0;
        }
        template <class T> static void swap(T& a, T& b) { Qo::swap(a, b); }
    };

    SharedPointer<Skeleton> skeleton; // null until resolved
    uint32_t skeletonIndex = 0;       // the position in the skeleton collection until then
    bool resolved = false;
    DynamicArray<Weight> weights;
    int32_t vertexCount = 0;
    // Vertex i's weights are [starts[i], starts[i + 1]); V + 1 entries, the last the end.
    // Empty while there are no weights at all.
    DynamicArray<int32_t> starts;

    MeshSurfaceModifier_Skin() {}
    ~MeshSurfaceModifier_Skin() override;
    // Fails the stream for counts past the data or vertex starts out of order or range.
    bool load(InputStream& stream);

    int nVertices() const { return vertexCount; }
    int start(int vertex) const { return starts.isEmpty() ? 0 : starts[vertex]; }

    MeshSurfaceModifier* clone() const override;
    MeshSurfaceModifier* clone(const ModelMeta& from, ModelMeta& to) const override;
    void modify(const GeneralMeshSurface& source, GeneralMeshSurface& target) override;
    bool transformsToWorldSpace() const override { return true; }
    bool areVerticesWeldable(int a, int b) override;
    void map(const StaticArrayBase<int>& newToOld) override;
    // The skeleton into the meta's skeleton collection once.
    void addTo(ModelMeta& meta) override;
    // The skeleton at the index of the meta's collection. An index outside it, or a joint
    // index outside that skeleton, reports a bad reference (the load fails).
    void resolveReferences(ModelMeta& meta) override;
    bool fitsVertexCount(int count) const override { return nVertices() >= count; }

private:
    MeshSurfaceModifier_Skin* copy() const;
};

} // namespace Fp
} // namespace Qo
