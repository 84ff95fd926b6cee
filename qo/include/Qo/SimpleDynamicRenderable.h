#pragma once

// A scene node whose geometry the application writes itself, typically every frame (the
// game's text objects): it declares a vertex layout, sets the counts, locks the GPU buffers
// of the current set, writes vertices and indices and names up to two ranges to draw. Per
// graphics context the node keeps three sets of buffers; the application moves to the next
// set before writing, so it never writes a buffer that an earlier draw may still read.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/Material.h"
#include "Qo/Renderable.h"
#include "Qo/SharedPointer.h"
#include "Qo/SimpleMeshSurfaceRepository.h"
#include "Qo/Transformable.h"

namespace Qo {

enum VertexElementType : uint32_t {
    VertexElementType_Float3 = 0xA8804A,
    VertexElementType_Float2 = 0xB08049,
    VertexElementType_UByte4 = 0x688033,
};

enum VertexElementUsage : uint8_t {
    VertexElementUsage_Position = 1,
    VertexElementUsage_TexCoord = 6,
    VertexElementUsage_Color = 10,
};

struct VertexElement {
    uint32_t type; // a VertexElementType
    uint32_t offset;
    uint8_t stream;
    uint8_t one;
    uint8_t usage; // a VertexElementUsage
    uint8_t usageIndex;

    // Bytes of one value of the type.
    static int sizeOf(uint32_t type);
};
static_assert(sizeof(VertexElement) == 12, "a vertex element is twelve bytes");

class SimpleDynamicRenderable : public Fp::Transformable,
                                public Fp::Renderable,
                                public Fp::RenderableSurface,
                                public SimpleMeshSurfaceManager {
public:
    static constexpr int maxElements = 16;
    static constexpr int maxStreams = 2;
    static constexpr int maxRanges = 2;
    static constexpr int setCount = 3;
    // Words of a context's manager node: use count, stream buffer names, their sizes, the
    // index buffer's name and size.
    static constexpr int useCountWord = 1;
    static constexpr int streamBufferWord = 2;
    static constexpr int streamSizeWord = 4;
    static constexpr int indexBufferWord = 13;
    static constexpr int indexSizeWord = 14;

    struct Range {
        int32_t primitive; // 0 points, 1 lines, 2 line strip, 3 triangles, 4 fan, 5 strip
        int32_t first;
        int32_t count;
    };

    VertexElement elements[maxElements] = {};
    int32_t elementCount = 0;
    int32_t vertexCount = 0;
    int32_t indexType = 0; // 0 none, 1 16-bit, 2 32-bit
    int32_t indexCount = 0;
    int32_t streamStrides[maxStreams] = {};
    int32_t streamCount = 0;
    Range ranges[maxRanges] = {};
    int32_t rangeCount = 0;
    bool drawPrevious = false;
    int32_t bufferSlots[setCount] = {-1, -1, -1};
    int32_t currentSet = 0;
    SharedPointer<Material> dynamicMaterial;

    SimpleDynamicRenderable();
    ~SimpleDynamicRenderable() override;
    SimpleDynamicRenderable(const SimpleDynamicRenderable&) = delete;
    SimpleDynamicRenderable& operator=(const SimpleDynamicRenderable&) = delete;

    // Appends an element in stream 0 after the furthest one so far; returns its offset.
    int addVertexElement(VertexElementType type, VertexElementUsage usage, int usageIndex);
    // Appends a stream; returns its index (-1 when both are in use).
    int addStream(int stride);

    using Fp::Renderable::addTo;
    using Fp::Renderable::removeFrom;
    using Fp::Transformable::addTo;
    using Fp::Transformable::removeFrom;

    // ---- surface ----
    // The first user on a context makes the three sets: per set a stream-draw buffer of
    // vertexCount x stride bytes per stream and, with indices, one of the index list. The
    // layout and counts must be set before.
    void upload(GraphicsContext& context, bool flag) override;
    // The last user on a context deletes the three sets.
    void removeFrom(GraphicsContext& context) override;
    // Write-only pointers into the current set's buffers; null when the stream or the
    // set's buffer does not exist. Without buffer mapping they point at a block that the
    // unlock sends up.
    void* lockVertexStream(GraphicsContext& context, int stream);
    void unlockVertexStream(GraphicsContext& context, int stream);
    void* lockIndexStream(GraphicsContext& context);
    void unlockIndexStream(GraphicsContext& context);
    Material* material() const override { return dynamicMaterial.get(); }
    void setMaterial(Material& material) override { dynamicMaterial = &material; }
    // The ranges of the current set (or of the one written a rotation earlier).
    void render(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                unsigned flags) const override;

    // ---- renderable ----
    int nSurfaces() const override { return 1; }
    const Fp::RenderableSurface* surface(int) const override { return this; }
    Fp::RenderableSurface* surface(int) override { return this; }
    // Not provided: the only surface cannot go (a programming error).
    void removeSurface(int i) override;
    // Not provided: an empty sphere at the origin.
    void getBoundingSphere(const Fp::Space& node, BoundingSphere_float& out) const override;
    // Always inside (1).
    int bound(const Fp::Space&, const Fp::Camera&) override { return 1; }
    int bound(const Fp::Frustum&, const Matrix_float&) const override { return 1; }
    // Not provided: never hit (2).
    float intersectSegmentMin(const Fp::Space&, const Point3_float&, const Vector3_float&,
                              const Fp::RenderableSurface*& hit) const override {
        hit = nullptr;
        return 2;
    }

private:
    uint32_t* wordsOf(GraphicsContext& context, int set) const;
    void* lock(GraphicsContext& context, unsigned target, uint32_t name, uint32_t bytes,
               DynamicArray<uint8_t>& block);
    void unlock(GraphicsContext& context, unsigned target, uint32_t name, uint32_t bytes,
                const DynamicArray<uint8_t>& block);

    DynamicArray<uint8_t> m_streamBlocks[maxStreams]; // where mapping is missing
    DynamicArray<uint8_t> m_indexBlock;
    mutable bool m_reportedLayout = false;
};

} // namespace Qo
