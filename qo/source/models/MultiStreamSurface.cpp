/*
 * Turns a model file's surface record into shared vertex and index data, puts that data into GL
 * buffers, and answers questions about its shape. Loading reads the layout first, then the culling
 * tree, indices and vertex bytes, and puts everything into host byte order before the indices are
 * checked. Surfaces hold the geometry by reference count, so a clone shares the bytes while
 * keeping its own material and stream switches. Per graphics context, the geometry's slot leads to
 * a use count and buffer names: upload must come before drawing, and a removal should pair with an
 * upload. The shape queries read main memory and find nothing once it has been freed.
 */
#include "Qo/MultiStreamSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qo/Fatal.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/GraphicsContext.h"
#include "Qo/InputStream.h"
#include "Qo/Material.h"
#include "Qo/MaterialManager.h"
#include "Qo/ModelMeta.h"
#include "Qo/PassParameters.h"
#include "Qo/TypeRegistry.h"

namespace Qo {

namespace {

// The columns are code, component count, GL type, normalised flag, byte size and the number of
// 32-bit words to reverse when the file's byte order differs. Byte and half formats have 0 in the
// last column, so the repair in load leaves them as read.
constexpr VertexFormatInfo formats[] = {
    {VertexFormat::byte4Normalised, 4, GL_BYTE, true, 4, 0},
    {VertexFormat::ubyte4, 4, GL_UNSIGNED_BYTE, false, 4, 0},
    {VertexFormat::ubyte4Normalised, 4, GL_UNSIGNED_BYTE, true, 4, 0},
    {VertexFormat::half4, 4, GL_HALF_FLOAT_OES, false, 8, 0},
    {VertexFormat::float4, 4, GL_FLOAT, false, 16, 4},
    {VertexFormat::half3, 3, GL_HALF_FLOAT_OES, false, 6, 0},
    {VertexFormat::float3, 3, GL_FLOAT, false, 12, 3},
    {VertexFormat::half2, 2, GL_HALF_FLOAT_OES, false, 4, 0},
    {VertexFormat::float2, 2, GL_FLOAT, false, 8, 2},
};

// The meaning of a one-byte code in the short attribute record. The code is the position in
// shortCodes, so entries must keep their order or existing files would read differently.
struct ShortCode {
    int usage;
    uint32_t format;
};

// Codes 0-6 serve both kinds, 7-9 only the skinned one.
constexpr ShortCode shortCodes[] = {
    {VertexUsage_Position, VertexFormat::float3},
    {VertexUsage_Normal, VertexFormat::float3},
    {VertexUsage_TexCoord, VertexFormat::float2},
    {VertexUsage_TexCoord, VertexFormat::float3},
    {VertexUsage_TexCoord, VertexFormat::float4},
    {VertexUsage_Color, VertexFormat::ubyte4Normalised},
    {VertexUsage_Color, VertexFormat::colourUnused},
    {VertexUsage_BlendWeights, VertexFormat::float4},
    {VertexUsage_BlendIndices, VertexFormat::ubyte4},
    {VertexUsage_BlendIndices, VertexFormat::ubyte4Reversed},
};
constexpr int staticShortCodes = 7;
constexpr int skinnedShortCodes = 10;
constexpr int highestPlatform = 10;

// Swaps single bytes in place, so the address needs no alignment. The bytes 3F 80 00 00 become 00
// 00 80 3F, which a little-endian host reads as 1.0f.
void reverseWord(uint8_t* p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

// A record comes in two forms, told apart by the byte after the offset. Non-zero is the usage
// itself and starts the long form of 12 bytes; zero marks the short form of 5 bytes, whose code is
// looked up. The result is false just for a short code beyond those the surface kind may use. A
// long record's format is not checked here, so a format missing from the table can still come
// through.
bool readAttribute(InputStream& stream, MultiStreamSurface::Kind kind, MultiStreamAttribute& attribute) {
    attribute.offset = stream.fread_be_u16();
    const uint8_t usage = stream.fread_u8();
    if (usage != 0) {
        attribute.usage = usage;
        attribute.usageIndex = stream.fread_u8();
        attribute.format = stream.fread_be_u32();
        stream.fread_u32(); // not used
        return true;
    }
    const uint8_t code = stream.fread_u8();
    attribute.usageIndex = stream.fread_u8();
    if (code >= (kind == MultiStreamSurface::Kind_Skinned ? skinnedShortCodes : staticShortCodes))
        return false;
    attribute.usage = shortCodes[code].usage;
    attribute.format = shortCodes[code].format;
    return true;
}

// Every node's subtree must span exactly the nodes up to the next one of its parent's, with
// each range inside the index list: the culled draw walks it without further checks.
bool cullingTreeIsSound(const DynamicArray<CullingNode>& nodes, int indexCount) {
    struct Span {
        int node;
        int end;
    };
    const int n = nodes.getCount();
    // The range is tested by subtraction because firstIndex + indexCount could overflow an int.
    // With 100 indices, first 90 and count 20 fail, as 20 is more than 100 - 90.
    for (const CullingNode& node : nodes)
        if (node.firstIndex < 0 || node.indexCount < 0 || node.firstIndex > indexCount ||
            node.indexCount > indexCount - node.firstIndex)
            return false;
    if (n == 0)
        return true;
    // An explicit stack is used instead of recursion, so a deep tree cannot exhaust the call
    // stack. Each span taken off accounts for one node and splits the rest, so the loop ends after
    // at most n rounds.
    DynamicArray<Span> pending;
    pending.add(Span{0, n});
    while (pending.getCount() > 0) {
        const Span span = pending.getLast();
        pending.remove();
        const int second = nodes[span.node].secondChild;
        // A leaf has to be the whole of its span. Nodes left over would belong to no parent.
        if (second == 0) {
            if (span.end != span.node + 1)
                return false;
            continue;
        }
        // Both children need at least one node: the first starts at node + 1, so the second must
        // start later than that and before the span ends.
        if (second <= span.node + 1 || second >= span.end)
            return false;
        pending.add(Span{span.node + 1, second});
        pending.add(Span{second, span.end});
    }
    return true;
}

} // namespace

// Returns null for a code outside the table, including the two that shortCodes can yield but GL is
// not given, colourUnused and ubyte4Reversed. Callers must test for it.
const VertexFormatInfo* findVertexFormat(uint32_t code) {
    for (const VertexFormatInfo& f : formats)
        if (f.code == code)
            return &f;
    return nullptr;
}

// The two undrawn formats still take up four bytes of a vertex. An unknown code counts as 0 bytes,
// so load's stride test then checks its offset alone.
int vertexFormatBytes(uint32_t code) {
    if (const VertexFormatInfo* f = findVertexFormat(code))
        return f->bytes;
    return code == VertexFormat::colourUnused || code == VertexFormat::ubyte4Reversed ? 4 : 0;
}

// Gives -1 where there is nothing to bind: no parameters, an unhandled usage, or a texture
// coordinate set outside 0-7. The usage index matters for texture coordinates alone.
int attributeLocation(const PassParameters_* p, int usage, int usageIndex) {
    if (!p)
        return -1;
    switch (usage) {
    case VertexUsage_Position:
        return p->attributes[PassParameters_::Attribute_Pos];
    case VertexUsage_BlendWeights:
        return p->attributes[PassParameters_::Attribute_JointWeights];
    case VertexUsage_BlendIndices:
        return p->attributes[PassParameters_::Attribute_JointIndices];
    case VertexUsage_Normal:
        return p->attributes[PassParameters_::Attribute_Normal];
    case VertexUsage_TexCoord:
        // Relies on the eight texture coordinate entries following Attribute_Tex0 without gaps.
        return usageIndex >= 0 && usageIndex < 8 ? p->attributes[PassParameters_::Attribute_Tex0 + usageIndex]
                                                 : -1;
    case VertexUsage_Color:
        return p->attributes[PassParameters_::Attribute_Color];
    default:
        return -1;
    }
}

// Whatever is not float3 is read as three halves, so the format must be one that findPosition
// accepted. The bytes are copied out because a vertex offset need not be aligned for a float.
Point3_float readPosition(const uint8_t* p, uint32_t format) {
    Point3_float out;
    if (format == VertexFormat::float3) {
        std::memcpy(&out.x, p, 4);
        std::memcpy(&out.y, p + 4, 4);
        std::memcpy(&out.z, p + 8, 4);
    } else {
        unsigned short h[3];
        std::memcpy(h, p, 6);
        out = Point3_float(halfToFloat(h[0]), halfToFloat(h[1]), halfToFloat(h[2]));
    }
    return out;
}

// ---- geometry record ----

MultiStreamSurfaceData::MultiStreamSurfaceData() {
    // The slot is the index of this record's words in a context's meshSurfaceNodes, where upload
    // keeps the buffer names and the use count.
    slot = simpleMeshSurfaceRepository.addLocked(*this);
}

// Gives back the slot and nothing more; the GL buffers are deleted by removeFrom.
MultiStreamSurfaceData::~MultiStreamSurfaceData() {
    simpleMeshSurfaceRepository.removeLocked(slot);
}

// The last release destroys the record, so a caller must not touch its pointer afterwards unless
// it holds another reference.
void MultiStreamSurfaceData::release() {
    if (--referenceCount == 0)
        delete this;
}

// Type 2 is read as 32 bits and everything else as 16. Values are in host order only after load
// has repaired them, and i is not checked against the index count.
uint32_t MultiStreamSurfaceData::index(int i) const {
    const uint8_t* p = indexData.getItems() + i * indexBytes();
    if (indexType == 2) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// ---- surface ----

MultiStreamSurface::~MultiStreamSurface() {
    // A surface that was never loaded has no geometry to release.
    if (geometry)
        geometry->release();
}

// Reads in the file's own order, which cannot be rearranged: header, stream layouts, culling nodes
// for the static kind, indices, then vertex bytes. Values that were read but make no sense are
// reported as corrupt, while a stream that ran out just returns false. Counts are tested with
// holdsItems before an array is sized from them. After a false result the geometry may be partly
// filled.
bool MultiStreamSurface::load(InputStream& stream, ModelMeta& meta, Kind kind, uint32_t* skeletonIndex) {
    stream.fread_u32(); // not used
    platform = stream.fread_u8();
    uint8_t unused[3];
    stream.fread(unused, 3);
    for (int i = 0; i < 4; ++i)
        stream.fread_u32();
    const uint32_t materialIndex = stream.fread_u32();
    if (kind == Kind_Skinned) {
        // This word must be consumed even if the caller passes no pointer, or every later field
        // would be read four bytes too early.
        const uint32_t skeleton = stream.fread_u32();
        if (skeletonIndex)
            *skeletonIndex = skeleton;
    }
    if (stream.hasFailed())
        return false;
    // no byte order is known beyond the last platform code
    if (platform > highestPlatform || materialIndex >= uint32_t(meta.materials.getCount()) ||
        !meta.materials[int(materialIndex)]) {
        stream.reportCorrupt();
        return false;
    }
    setMaterial(*meta.materials[int(materialIndex)]);

    // A new record is made rather than the old one refilled, because a clone may still share the
    // old one.
    if (geometry)
        geometry->release();
    geometry = new MultiStreamSurfaceData;
    MultiStreamSurfaceData& g = *geometry;
    g.indexType = stream.fread_u8();
    const uint32_t streamCount = stream.fread_be_u32();
    if (stream.hasFailed())
        return false;
    if (streamCount > uint32_t(MultiStreamSurfaceData::maxStreams) ||
        (g.indexType != 1 && g.indexType != 2)) {
        stream.reportCorrupt();
        return false;
    }
    // The sizes stand in the layout part but the bytes come after the indices, so they are held
    // here for the second loop over the streams.
    uint32_t dataSizes[MultiStreamSurfaceData::maxStreams] = {0, 0};
    for (uint32_t j = 0; j < streamCount; ++j) {
        MultiStreamStream& s = g.streams[j];
        // The switch belongs to the surface, not to the geometry, so clones that share the data
        // can differ in it.
        streamEnabled[j] = 1;
        // Counted up stream by stream, so a load that stops halfway leaves a count covering just
        // the streams it began.
        g.streamCount = int(j + 1);
        const uint32_t stride = stream.fread_be_u32();
        const uint32_t attributeCount = stream.fread_be_u32();
        // an attribute takes at least four bytes of the record
        if (stream.hasFailed() || !stream.holdsItems(attributeCount, 4))
            return false;
        if (stride > 0x7FFFFFFFu) {
            stream.reportCorrupt();
            return false;
        }
        s.stride = int32_t(stride);
        s.attributes.resize(int(attributeCount));
        for (MultiStreamAttribute& a : s.attributes) {
            if (!readAttribute(stream, kind, a)) {
                stream.reportCorrupt();
                return false;
            }
            // a vertex holds its attributes; a stream without stride has no vertices to read
            if (stride != 0 && uint32_t(a.offset) + uint32_t(vertexFormatBytes(a.format)) > stride) {
                stream.reportCorrupt();
                return false;
            }
        }
        dataSizes[j] = stream.fread_be_u32();
        if (stream.hasFailed())
            return false;
        // whole vertices only, so no attribute reaches past the data
        if (dataSizes[j] > 0x7FFFFFFFu || (stride != 0 && dataSizes[j] % stride != 0)) {
            stream.reportCorrupt();
            return false;
        }
    }
    if (kind == Kind_Static) {
        const uint32_t nodeCount = stream.fread_be_u32();
        // A node takes 28 bytes: 16 for the sphere and three words of four bytes.
        if (stream.hasFailed() || !stream.holdsItems(nodeCount, 28))
            return false;
        g.cullingNodes.resize(int(nodeCount));
        for (uint32_t i = 0; i < nodeCount; ++i) {
            CullingNode& node = g.cullingNodes[int(i)];
            node.sphere.read_be(stream);
            const uint32_t first = stream.fread_be_u32();
            const uint32_t count = stream.fread_be_u32();
            const uint32_t second = stream.fread_be_u32();
            if (stream.hasFailed())
                return false;
            // A first test on the node alone: the values must fit an int and a second child must
            // come after its parent. The shape of the whole tree is tested once the index count is
            // known.
            if (first > 0x7FFFFFFFu || count > 0x7FFFFFFFu || second >= nodeCount ||
                (second != 0 && second <= i)) {
                stream.reportCorrupt();
                return false;
            }
            node.firstIndex = int32_t(first);
            node.indexCount = int32_t(count);
            node.secondChild = int32_t(second);
        }
    }
    const uint32_t indexCount = stream.fread_be_u32();
    if (stream.hasFailed() || !stream.holdsItems(indexCount, g.indexBytes()))
        return false;
    g.indexCount = int(indexCount);
    g.indexData.allocate(int(indexCount) * g.indexBytes());
    stream.fread(g.indexData.getItems(), g.indexData.getCount());
    // The node ranges refer to the index list, so this has to wait for indexCount. A skinned
    // surface has no nodes and passes at once.
    if (!cullingTreeIsSound(g.cullingNodes, g.indexCount)) {
        stream.reportCorrupt();
        return false;
    }

    // Platform 0 is repaired without asking isLittleEndian; other codes are repaired when they are
    // not little-endian. The header fields above need no repair, having been read in a fixed
    // order.
    const bool repair = platform == 0 || !isLittleEndian(platform);
    for (int j = 0; j < g.streamCount; ++j) {
        MultiStreamStream& s = g.streams[j];
        if (stream.hasFailed() || !stream.holdsItems(dataSizes[j], 1))
            return false;
        s.data.allocate(int(dataSizes[j]));
        stream.fread(s.data.getItems(), s.data.getCount());
        g.vertexCount = s.stride == 0 ? 0 : s.data.getCount() / s.stride;
        if (!repair || s.stride == 0)
            continue;
        for (int v = 0; v < s.data.getCount() / s.stride; ++v)
            for (const MultiStreamAttribute& a : s.attributes) {
                const VertexFormatInfo* f = findVertexFormat(a.format);
                // Walks the 32-bit words of one attribute in one vertex. For a float3 at offset 12
                // with stride 32, vertex 2 has words at bytes 76, 80 and 84. A format missing from
                // the table leaves f null and is passed over.
                for (int w = 0; f && w < f->floatWords; ++w)
                    reverseWord(s.data.getItems() + v * s.stride + a.offset + 4 * w);
            }
    }
    if (stream.hasFailed())
        return false;
    // Must come before the range check below, which reads the values through index() and would
    // otherwise judge them with their bytes reversed.
    if (repair) {
        uint8_t* p = g.indexData.getItems();
        for (int i = 0; i < g.indexCount; ++i, p += g.indexBytes()) {
            if (g.indexType == 2)
                reverseWord(p);
            else
                std::swap(p[0], p[1]);
        }
    }
    // every index names a vertex of every stream
    for (int j = 0; j < g.streamCount; ++j) {
        // A stream without stride counts as having no vertices, so beside it only an empty index
        // list passes.
        const int vertices =
            g.streams[j].stride == 0 ? 0 : g.streams[j].data.getCount() / g.streams[j].stride;
        for (int i = 0; i < g.indexCount; ++i)
            if (g.index(i) >= uint32_t(vertices)) {
                stream.reportCorrupt();
                return false;
            }
    }
    return true;
}

// The first surface to bring this geometry to a context creates the buffers, and later ones just
// raise the use count. The geometry must have been loaded.
void MultiStreamSurface::upload(GraphicsContext& context, bool freeMainMemory) {
    RenderableSurfaceBase::upload(context, freeMainMemory);
    const MultiStreamSurfaceData& g = *geometry;
    uint32_t* words = context.meshSurfaceNodes[g.slot].words;
    if (words[MultiStreamSurfaceData::useCountWord] == 0) {
        GLuint names[1 + MultiStreamSurfaceData::maxStreams] = {};
        gl->GenBuffers(1 + g.streamCount, names);
        gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[0]);
        gl->BufferData(GL_ELEMENT_ARRAY_BUFFER, g.indexData.getCount(), g.indexData.getItems(),
                       GL_STATIC_DRAW);
        for (int j = 0; j < g.streamCount; ++j) {
            gl->BindBuffer(GL_ARRAY_BUFFER, names[1 + j]);
            gl->BufferData(GL_ARRAY_BUFFER, g.streams[j].data.getCount(), g.streams[j].data.getItems(),
                           GL_STATIC_DRAW);
        }
        // The index buffer's name comes first and the stream names follow it. prepareDraw reads
        // them from firstStreamBufferWord on, so that constant must stay one above
        // indexBufferWord.
        for (int k = 0; k < 1 + g.streamCount; ++k)
            words[MultiStreamSurfaceData::indexBufferWord + k] = names[k];
        gl->BindBuffer(GL_ARRAY_BUFFER, 0);
        gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ++words[MultiStreamSurfaceData::useCountWord];
    // The span itself is not wanted here. The call makes the geometry remember it while the
    // vertices can still be read, so later queries work after the memory is freed.
    if (freeMainMemory) {
        Fp::TexCoordSpan span;
        texCoordSpan(span);
        freeFromMainMemory();
    }
}

// Undoes one upload on this context. The buffers go when the last surface using them is removed,
// so a clone that is still uploaded keeps them alive.
void MultiStreamSurface::removeFrom(GraphicsContext& context) {
    RenderableSurfaceBase::removeFrom(context);
    const MultiStreamSurfaceData& g = *geometry;
    // The context's table may be shorter than the slot when nothing with so high a slot was
    // uploaded there.
    if (g.slot >= context.meshSurfaceNodes.getCount())
        return;
    uint32_t* words = context.meshSurfaceNodes[g.slot].words;
    if (words[MultiStreamSurfaceData::useCountWord] == 0)
        return; // never uploaded here
    if (--words[MultiStreamSurfaceData::useCountWord] != 0 ||
        words[MultiStreamSurfaceData::indexBufferWord] == 0)
        return;
    GLuint names[1 + MultiStreamSurfaceData::maxStreams] = {};
    // The stored names are cleared as they are collected, so no deleted name stays behind; a later
    // upload finds a use count of 0 and creates new buffers.
    for (int k = 0; k < 1 + g.streamCount; ++k) {
        names[k] = words[MultiStreamSurfaceData::indexBufferWord + k];
        words[MultiStreamSurfaceData::indexBufferWord + k] = 0;
    }
    gl->DeleteBuffers(1 + g.streamCount, names);
}

// Shares the geometry and copies the per-surface state. The target gets either its own copy of the
// material, which also joins the repository, or the same material; with no material here the
// target's is left alone.
void MultiStreamSurface::cloneInto(bool cloneMaterial, bool cloneGeometry, MultiStreamSurface& target) const {
    if (cloneGeometry)
        fatal("MultiStreamSurface::cloneInto: copying the geometry is not supported");
    Material* own = material();
    if (cloneMaterial && own) {
        Material* clone = own->clone();
        target.setMaterial(*clone);
        materialRepository.add(*clone, false);
    } else if (own) {
        target.setMaterial(*own);
    }
    // The reference is taken before the target's old one is dropped. If both already share this
    // geometry, the other order could destroy it in between.
    geometry->addReference();
    if (target.geometry)
        target.geometry->release();
    target.geometry = geometry;
    for (int j = 0; j < MultiStreamSurfaceData::maxStreams; ++j)
        target.streamEnabled[j] = streamEnabled[j];
    target.platform = platform;
}

// Binds the buffers and attribute pointers of the enabled streams and sets the material pass; the
// draw call itself is left to the caller. False means that both streams are switched off and
// nothing was bound.
bool MultiStreamSurface::prepareDraw(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                                     unsigned flags) const {
    if (!streamEnabled[0] && !streamEnabled[1])
        return false;
    GraphicsContext& context = *graphics.context;
    const MultiStreamSurfaceData& g = *geometry;
    if (g.slot >= context.meshSurfaceNodes.getCount())
        fatal("MultiStreamSurface::render: the surface is not on this context");
    const uint32_t* words = context.meshSurfaceNodes[g.slot].words;
    unsigned mask = 0;
    for (int j = 0; j < g.streamCount; ++j) {
        if (!streamEnabled[j])
            continue;
        const MultiStreamStream& s = g.streams[j];
        // glVertexAttribPointer records the buffer bound at that moment, so the stream's buffer
        // must be bound before its attributes are set. The pointer argument is then a byte offset
        // into that buffer.
        gl->BindBuffer(GL_ARRAY_BUFFER, words[MultiStreamSurfaceData::firstStreamBufferWord + j]);
        for (const MultiStreamAttribute& a : s.attributes) {
            const int location = attributeLocation(parameters, a.usage, a.usageIndex);
            const VertexFormatInfo* f = findVertexFormat(a.format);
            // formats outside the drawn table stay unbound; the rest of the surface draws
            if (location < 0 || location >= 16 || !f)
                continue;
            gl->VertexAttribPointer(GLuint(location), f->components, f->type,
                                    f->normalised ? GL_TRUE : GL_FALSE, s.stride,
                                    reinterpret_cast<const void*>(uintptr_t(a.offset)));
            // Collects one bit per attribute location, which is why locations are limited to 0-15
            // above. Locations 0 and 3 give the mask 9.
            mask |= 1u << location;
        }
    }
    graphics.setVertexAttribArrayEnable(mask);
    if (g.indexType != 0)
        gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, words[MultiStreamSurfaceData::indexBufferWord]);
    material()->setPass(graphics, parameters, matrices, flags);
    return true;
}

// Looks in the first stream only, and its first position attribute decides. A position in a format
// other than float3 or half3 gives false, and the outputs are set only on success.
bool MultiStreamSurface::findPosition(int& offset, uint32_t& format) const {
    if (!geometry || geometry->streamCount == 0)
        return false;
    for (const MultiStreamAttribute& a : geometry->streams[0].attributes)
        if (a.usage == VertexUsage_Position) {
            if (a.format != VertexFormat::float3 && a.format != VertexFormat::half3)
                return false;
            offset = a.offset;
            format = a.format;
            return true;
        }
    return false;
}

// Counts from the bytes still held, so the result drops to 0 after the memory is freed, while
// vertexCount keeps its value.
int MultiStreamSurface::storedVertices(int stream) const {
    const MultiStreamStream& s = geometry->streams[stream];
    return s.stride == 0 ? 0 : s.data.getCount() / s.stride;
}

// Appends to points without clearing it. With indices, points come in index order and repeat: 0,
// 1, 2, 2, 1, 3 adds six points from four vertices.
void MultiStreamSurface::getGeometry(DynamicArray<Point3_float>& points) const {
    int offset;
    uint32_t format;
    if (!geometry || geometry->vertexCount == 0 || !findPosition(offset, format))
        return;
    const MultiStreamSurfaceData& g = *geometry;
    const MultiStreamStream& s = g.streams[0];
    const int vertices = storedVertices(0);
    if (g.indexType != 1 && g.indexType != 2) {
        for (int v = 0; v < vertices; ++v)
            points.add(readPosition(s.data.getItems() + v * s.stride + offset, format));
        return;
    }
    // after freeFromMainMemory the counts stay but the bytes are gone
    const int indices = std::min(g.indexCount, g.indexData.getCount() / g.indexBytes());
    for (int i = 0; i < indices; ++i) {
        const uint32_t v = g.index(i);
        if (v < uint32_t(vertices))
            points.add(readPosition(s.data.getItems() + int(v) * s.stride + offset, format));
    }
}

// Extends the box by every stored vertex, including those no index names. The box is not reset,
// and without readable positions it stays as it was.
void MultiStreamSurface::updateAabb(Aabb_float& box) const {
    int offset;
    uint32_t format;
    if (!geometry || !findPosition(offset, format))
        return;
    const MultiStreamStream& s = geometry->streams[0];
    for (int v = 0; v < storedVertices(0); ++v)
        box.extend(readPosition(s.data.getItems() + v * s.stride + offset, format));
}

// The search runs once per geometry and its answer is kept there, so clones share it: spanState is
// 0 before the search, 1 if a span was found and -1 if not. The output is written even when the
// result is false, so callers must go by the return value.
bool MultiStreamSurface::texCoordSpan(Fp::TexCoordSpan& out) const {
    if (!geometry)
        return false;
    if (geometry->spanState == 0)
        geometry->spanState = int8_t(findTexCoordSpan(geometry->span) ? 1 : -1);
    out = geometry->span;
    return geometry->spanState > 0;
}

// Accepts a flat surface at one depth whose u runs linearly with x and v linearly with y, and
// reports its edges with their texture coordinates.
bool MultiStreamSurface::findTexCoordSpan(Fp::TexCoordSpan& out) const {
    // A plane has a few vertices; a larger surface is not a picture's plane.
    constexpr int maxVertices = 16;
    int offset;
    uint32_t format;
    if (!findPosition(offset, format))
        return false;
    const MultiStreamStream& s = geometry->streams[0];
    const MultiStreamAttribute* uv = nullptr;
    for (const MultiStreamAttribute& a : s.attributes)
        if (a.usage == VertexUsage_TexCoord && a.usageIndex == 0)
            uv = &a;
    const int vertices = storedVertices(0);
    if (!uv || (uv->format != VertexFormat::float2 && uv->format != VertexFormat::half2) || vertices < 3 ||
        vertices > maxVertices)
        return false;
    Point3_float p[maxVertices];
    float u[maxVertices], v[maxVertices];
    for (int i = 0; i < vertices; ++i) {
        const uint8_t* vertex = s.data.getItems() + i * s.stride;
        p[i] = readPosition(vertex + offset, format);
        if (uv->format == VertexFormat::float2) {
            std::memcpy(&u[i], vertex + uv->offset, 4);
            std::memcpy(&v[i], vertex + uv->offset + 4, 4);
        } else {
            unsigned short h[2];
            std::memcpy(h, vertex + uv->offset, 4);
            u[i] = halfToFloat(h[0]);
            v[i] = halfToFloat(h[1]);
        }
    }
    // Starts with vertex 0 as both extremes. Each edge then takes the coordinate of the vertex
    // that sets it, so u0 is the u at the smallest x and may be larger than u1 on a mirrored
    // picture.
    out = Fp::TexCoordSpan{p[0].x, p[0].x, p[0].y, p[0].y, p[0].z, u[0], u[0], v[0], v[0]};
    for (int i = 1; i < vertices; ++i) {
        if (p[i].x < out.x0)
            out.x0 = p[i].x, out.u0 = u[i];
        if (p[i].x > out.x1)
            out.x1 = p[i].x, out.u1 = u[i];
        if (p[i].y < out.y0)
            out.y0 = p[i].y, out.v0 = v[i];
        if (p[i].y > out.y1)
            out.y1 = p[i].y, out.v1 = v[i];
    }
    // A surface without width or height is refused here, since the test below divides by both.
    if (out.x1 - out.x0 <= 0 || out.y1 - out.y0 <= 0)
        return false;
    // Every vertex on the plane and on both lines, within a part in ten thousand of the spans.
    const float du = out.u1 - out.u0, dv = out.v1 - out.v0;
    const float tolerance = 1e-4f;
    // Depth has no span of its own, so the larger side sets the scale: a plane of 200 by 100 may
    // deviate by 0.02 in z.
    const float depthTolerance = tolerance * std::max(out.x1 - out.x0, out.y1 - out.y0);
    for (int i = 0; i < vertices; ++i) {
        // a and b are the vertex's fractions of the width and height. With x from 0 to 200 and u
        // from 0.25 to 0.75, a vertex at x = 50 has a = 0.25 and needs u = 0.375, give or take
        // 0.00005. The floor of 1e-6 keeps the tolerance above zero where u or v does not change.
        const float a = (p[i].x - out.x0) / (out.x1 - out.x0), b = (p[i].y - out.y0) / (out.y1 - out.y0);
        if (std::fabs(p[i].z - out.z) > depthTolerance ||
            std::fabs(u[i] - (out.u0 + a * du)) > tolerance * std::max(std::fabs(du), 1e-6f) ||
            std::fabs(v[i] - (out.v0 + b * dv)) > tolerance * std::max(std::fabs(dv), 1e-6f))
            return false;
    }
    return true;
}

} // namespace Qo
