#pragma once

// The GPU-ready surface geometry that the static and the skinned multi-stream meshes share:
// up to two interleaved vertex streams described attribute by attribute and one 16- or
// 32-bit index list, as the exporter laid them out. One geometry record per loaded surface,
// shared by its copies and registered in the simple-mesh-surface registry; each graphics
// context keeps the GL buffers of a record in its node of the record's slot.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/Bounds.h"
#include "Qo/Mesh.h"
#include "Qo/SimpleMeshSurfaceRepository.h"

namespace Qo {

class Graphics;
class GraphicsContext;
class InputStream;
class ModelMeta;
struct PassParameters_;

// Usages of vertex attributes.
enum VertexUsage {
    VertexUsage_Position = 1,
    VertexUsage_BlendWeights = 2,
    VertexUsage_BlendIndices = 3,
    VertexUsage_Normal = 4,
    VertexUsage_TexCoord = 6,
    VertexUsage_Color = 10,
};

// Format codes of vertex attributes.
namespace VertexFormat {
constexpr uint32_t byte4Normalised = 0x688013;
constexpr uint32_t ubyte4 = 0x688023;
constexpr uint32_t ubyte4Normalised = 0x688033;
constexpr uint32_t half4 = 0x688047;
constexpr uint32_t float4 = 0x68804B;
constexpr uint32_t half3 = 0xA88046;
constexpr uint32_t float3 = 0xA8804A;
constexpr uint32_t half2 = 0xB08045;
constexpr uint32_t float2 = 0xB08049;
// Given by short codes only and never drawn: a colour nothing reads, and four blend
// indices in reverse byte order (read by the skinned kind's CPU deformation).
constexpr uint32_t colourUnused = 0x443033;
constexpr uint32_t ubyte4Reversed = 0x053023;
} // namespace VertexFormat

// How a drawable format goes to glVertexAttribPointer, and how many of its 4-byte words
// are floats to byte-reverse for a big-endian export.
struct VertexFormatInfo {
    uint32_t code;
    int components;
    unsigned type;
    bool normalised;
    int bytes;
    int floatWords;
};

// The drawable format of that code, or null.
const VertexFormatInfo* findVertexFormat(uint32_t code);
// Bytes of an attribute of that format (the two undrawn codes included); 0 for a code
// outside both tables.
int vertexFormatBytes(uint32_t code);

struct MultiStreamAttribute {
    int32_t offset;
    uint32_t format;
    int32_t usage;
    int32_t usageIndex;
};

struct MultiStreamStream {
    int32_t stride = 0;
    DynamicArray<MultiStreamAttribute> attributes;
    Array<uint8_t> data;
};

// A bounding sphere over a range of the index list (static kind). In depth-first order: an
// inner node's first child follows it, its second child stands at secondChild (0 for a
// leaf).
struct CullingNode {
    BoundingSphere_float sphere;
    int32_t firstIndex;
    int32_t indexCount;
    int32_t secondChild;
};

class MultiStreamSurfaceData : public SimpleMeshSurfaceManager {
public:
    static constexpr int maxStreams = 2;
    // Words of a context's node: use count, index buffer, then one buffer per stream.
    static constexpr int useCountWord = 0;
    static constexpr int indexBufferWord = 1;
    static constexpr int firstStreamBufferWord = 2;

    int referenceCount = 1;
    int slot = -1;
    int vertexCount = 0; // of the last stream
    int indexCount = 0;
    int indexType = 0; // 1: 16-bit, 2: 32-bit
    MultiStreamStream streams[maxStreams];
    int streamCount = 0;
    Array<uint8_t> indexData;
    DynamicArray<CullingNode> cullingNodes;
    // The texture coordinates' span (MultiStreamSurface::texCoordSpan), worked out once, before
    // the vertex bytes may leave main memory: 0 not yet, 1 known, -1 none.
    int8_t spanState = 0;
    Fp::TexCoordSpan span{};

    // Takes a slot in the registry.
    MultiStreamSurfaceData();
    // Gives the slot back.
    ~MultiStreamSurfaceData() override;
    MultiStreamSurfaceData(const MultiStreamSurfaceData&) = delete;
    MultiStreamSurfaceData& operator=(const MultiStreamSurfaceData&) = delete;

    void addReference() { ++referenceCount; }
    // The last release deletes the record.
    void release();
    int indexBytes() const { return indexType == 2 ? 4 : 2; }
    // Index i of the list (which must hold it).
    uint32_t index(int i) const;
};

// The surface part both kinds share: material, geometry, stream switches, export platform.
class MultiStreamSurface : public Fp::MeshSurface {
public:
    enum Kind { Kind_Static, Kind_Skinned };

    MultiStreamSurfaceData* geometry = nullptr;
    uint8_t streamEnabled[MultiStreamSurfaceData::maxStreams] = {0, 0};
    int32_t platform = 0;

    MultiStreamSurface() {}
    ~MultiStreamSurface() override;
    MultiStreamSurface(const MultiStreamSurface&) = delete;
    MultiStreamSurface& operator=(const MultiStreamSurface&) = delete;

    // The surface record. skeletonIndex receives item 6 for the skinned kind. False, with
    // the stream marked failed, for a record the engine cannot draw safely.
    bool load(InputStream& stream, ModelMeta& meta, Kind kind, uint32_t* skeletonIndex = nullptr);

    // The material, then on the context's first use the index buffer and one vertex buffer
    // per stream; freeMainMemory then calls freeFromMainMemory().
    void upload(GraphicsContext& context, bool freeMainMemory) override;
    // The last use on the context deletes the buffers.
    void removeFrom(GraphicsContext& context) override;

    // The target shares the geometry and takes the material, or a clone of it added to the
    // material repository. Copying the geometry does not exist (a programming error).
    void cloneInto(bool cloneMaterial, bool cloneGeometry, MultiStreamSurface& target) const;

    // Binds the enabled streams' attributes and the index buffer and sets the material's
    // pass; false (and nothing done) when no stream is enabled.
    bool prepareDraw(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                     unsigned flags) const;

    // Positions of the first stream (first attribute of usage 1, three floats or halves) in
    // index order, or in vertex order without an index list; nothing without positions.
    void getGeometry(DynamicArray<Point3_float>& points) const;
    // Grows the box by every vertex position of the first stream.
    void updateAabb(Aabb_float& box) const;
    // From the positions and first texture coordinates of stream 0, for a small surface (a
    // picture's plane): every vertex checked, so a bent or skewed mapping gives false. Kept
    // with the geometry (an upload that frees the vertices works it out first).
    bool texCoordSpan(Fp::TexCoordSpan& out) const override;

protected:
    // Offset and format of the first position attribute of stream 0; false without one.
    bool findPosition(int& offset, uint32_t& format) const;
    // Vertices of stream 0 whose bytes are in main memory.
    int storedVertices(int stream) const;
    // texCoordSpan from the vertex bytes in main memory.
    bool findTexCoordSpan(Fp::TexCoordSpan& out) const;
};

// The location of an attribute of that usage in the pass; -1 for none.
int attributeLocation(const PassParameters_* parameters, int usage, int usageIndex);
// A position of either stored format at p.
Point3_float readPosition(const uint8_t* p, uint32_t format);

} // namespace Qo
