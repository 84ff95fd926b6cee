/*
 * Turns plain records into the bytes of a model file, each writer appending fields to a buffer in
 * stored order. The body writers return bytes, typed records or nodes that the caller places in a
 * ModelWriter's tables and tree, and build() then writes header, materials, components and nodes
 * in one pass. Counts and lengths come from the vectors unless an override is set; an override
 * changes the stored number only, so a file whose numbers disagree with its data can be built.
 * Surfaces and skeletons mix both byte orders, so the helper chosen for a field is part of the
 * format.
 */
#include "writers/ModelWriter.h"

#include <cstring>
#include <utility>

namespace qotest {

void putS32(Bytes& out, int32_t v) {
    putU32(out, uint32_t(v));
}

// Goes through memcpy because reading a float through an integer pointer is undefined; negative
// zero and infinities keep their exact bits.
void putF32(Bytes& out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(out, bits);
}

// bytes must not be out itself: vector insert does not accept a range from the vector it grows.
void putBytes(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A string may have at most 254 bytes: 255 would read as null, and 256 would wrap to length 0 with
// its bytes still following. An empty string stores 0 and so stays distinct from null.
void putShortString(Bytes& out, const std::optional<std::string>& s) {
    if (!s) {
        out.push_back(255);
        return;
    }
    out.push_back(uint8_t(s->size()));
    out.insert(out.end(), s->begin(), s->end());
}

// Empty and null stay apart here too: an empty string stores 0, a missing one -1, and no bytes
// follow either.
void putLongString(Bytes& out, const std::optional<std::string>& s) {
    if (!s) {
        putS32(out, -1);
        return;
    }
    putU32(out, uint32_t(s->size()));
    out.insert(out.end(), s->begin(), s->end());
}

Bytes writeSpaceFields(const SpaceFields& f) {
    Bytes out;
    putU32(out, f.nodeFlags);
    putU32(out, f.reserved);
    putShortString(out, f.name);
    putU32(out, f.renderFlags);
    putU32(out, f.userFlags);
    putLongString(out, f.userString);
    // User data has no null form; when empty it is just a length of 0.
    putU32(out, uint32_t(f.userData.size()));
    putBytes(out, f.userData);
    return out;
}

Bytes writeMaterialCommon(const MaterialCommon& common) {
    Bytes out;
    const int32_t length = common.name ? int32_t(common.name->size()) : -1;
    // The override replaces the length but not the bytes: name "ab" with nameLength -1 stores -1
    // and still writes the two letters, which then stand where priority is expected.
    putS32(out, common.nameLength.value_or(length));
    if (common.name)
        out.insert(out.end(), common.name->begin(), common.name->end());
    putU32(out, common.priority);
    out.push_back(common.flags);
    return out;
}

// Each blob carries its own size word. Two blobs of 3 and 0 bytes take 4 + (4 + 3) + 4 = 15 bytes.
Bytes writeRawCollection(const std::vector<Bytes>& blobs) {
    Bytes out;
    putU32(out, uint32_t(blobs.size()));
    for (const Bytes& blob : blobs) {
        putU32(out, uint32_t(blob.size()));
        putBytes(out, blob);
    }
    return out;
}

namespace {

// A count (the records' number unless given), then each record's type id and, unless the id
// is 0 (no object), its body.
void putTypedRecords(Bytes& out, const std::vector<TypedRecord>& records,
                     std::optional<uint32_t> count = {}) {
    // With two records and a count of 5, the table claims 5 entries but holds two.
    putU32(out, count.value_or(uint32_t(records.size())));
    for (const TypedRecord& record : records) {
        putU32(out, record.typeId);
        if (record.typeId != 0)
            putBytes(out, record.body);
    }
}

// The Transformable fields of a node with this name and local matrix (identity for null).
TransformableFields namedFields(const std::string& name, const float* local) {
    // local, when given, must point to 16 floats, since the whole matrix is copied.
    TransformableFields fields;
    fields.space.name = name;
    if (local)
        std::memcpy(fields.local, local, sizeof(fields.local));
    return fields;
}

} // namespace

TypedRecord testMaterialRecord(const std::optional<std::string>& name, uint32_t key, uint32_t value) {
    MaterialCommon common;
    common.name = name;
    // Key and value have to come after the common part, as they are the kind's own fields.
    Bytes body = writeMaterialCommon(common);
    putU32(body, key);
    putU32(body, value);
    return {testMaterialTypeId, body};
}

TypedRecord testComponentRecord(uint32_t tag) {
    Bytes body;
    putU32(body, tag);
    return {testComponentTypeId, body};
}

// typeId keeps ModelNode's default, which is the test node's id.
ModelNode testNode(const std::string& name, std::vector<ModelNode> children) {
    ModelNode node;
    SpaceFields fields;
    fields.name = name;
    node.body = writeSpaceFields(fields);
    node.children = std::move(children);
    return node;
}

Bytes writeTransformableFields(const TransformableFields& fields) {
    Bytes out = writeSpaceFields(fields.space);
    for (float v : fields.local)
        putF32(out, v);
    // Constraints have no count; the 0 after them is the only end mark, so a constraint with type
    // id 0 would end the list early.
    for (const TypedRecord& c : fields.constraints) {
        putU32(out, c.typeId);
        putBytes(out, c.body);
    }
    putU32(out, 0);
    return out;
}

TypedRecord lookAtRecord(uint32_t owner, uint32_t target) {
    Bytes body;
    putU32(body, owner);
    putU32(body, target);
    return {lookAtTypeId, body};
}

ModelNode transformableNode(uint32_t typeId, const TransformableFields& fields, const Bytes& own,
                            std::vector<ModelNode> children) {
    ModelNode node;
    node.typeId = typeId;
    node.body = writeTransformableFields(fields);
    // The kind's own bytes start right after the 0 that ends the constraints, so they can only be
    // appended once the transformable part is complete.
    putBytes(node.body, own);
    node.children = std::move(children);
    return node;
}

ModelNode transformable(const std::string& name, const float* local, std::vector<ModelNode> children) {
    return transformableNode(transformableTypeId, namedFields(name, local), {}, std::move(children));
}

TypedRecord meshCollectionRecord(const std::vector<TypedRecord>& meshes, std::optional<uint32_t> count) {
    Bytes body;
    putTypedRecords(body, meshes, count);
    return {meshCollectionTypeId, body};
}

// The index is stored as given and not checked against a mesh collection, so a placement may refer
// to a mesh that does not exist.
ModelNode meshPlacement(const std::string& name, uint32_t meshIndex, const float* local,
                        std::vector<ModelNode> children) {
    Bytes own;
    putU32(own, meshIndex);
    return transformableNode(meshPlacementTypeId, namedFields(name, local), own, std::move(children));
}

TypedRecord testMeshRecord(const std::array<float, 4>& sphere,
                           const std::vector<TestMeshSurfaceData>& surfaces) {
    Bytes body;
    for (float v : sphere)
        putF32(body, v);
    putU32(body, uint32_t(surfaces.size()));
    for (const TestMeshSurfaceData& surface : surfaces) {
        putS32(body, surface.material);
        putU32(body, uint32_t(surface.triangles.size()));
        for (const auto& triangle : surface.triangles)
            for (float v : triangle)
                putF32(body, v);
    }
    return {testMeshTypeId, body};
}

// usage stays 0, and that is what makes writeSurface choose the short form.
SurfaceAttribute shortAttribute(uint16_t offset, uint8_t code, uint8_t usageIndex) {
    SurfaceAttribute a;
    a.offset = offset;
    a.shortCode = code;
    a.usageIndex = usageIndex;
    return a;
}

// usage must not be 0, or writeSurface takes the short form and drops the format.
SurfaceAttribute explicitAttribute(uint16_t offset, uint8_t usage, uint32_t format, uint8_t usageIndex) {
    SurfaceAttribute a;
    a.offset = offset;
    a.usage = usage;
    a.format = format;
    a.usageIndex = usageIndex;
    return a;
}

// Little-endian are 3 to 8 and 10; other values, including those above 10, count as big-endian.
bool platformIsBigEndian(uint8_t platform) {
    return !(platform >= 3 && platform <= 8) && platform != 10;
}

namespace {

void putBeU32(Bytes& out, uint32_t v) {
    // Highest byte first: 0x01020304 is appended as 01 02 03 04.
    for (int i = 3; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void putBeF32(Bytes& out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putBeU32(out, bits);
}

// Float words per format (the short codes' formats included).
int floatWordsOf(uint32_t format) {
    // A result of 0 means that the attribute's bytes are left in the order given, which also
    // covers unknown formats.
    switch (format) {
    case 0x68804B:
        return 4;
    case 0xA8804A:
        return 3;
    case 0xB08049:
        return 2;
    default:
        return 0;
    }
}

uint32_t shortFormat(uint8_t code) {
    static const uint32_t formats[] = {0xA8804A, 0xA8804A, 0xB08049, 0xA8804A, 0x68804B,
                                       0x688033, 0x443033, 0x68804B, 0x688023, 0x053023};
    // Codes from 10 up give format 0, for which floatWordsOf returns 0. Codes 5, 6, 8 and 9 have
    // formats that it does not list either, so their data is not reversed.
    return code < 10 ? formats[code] : 0;
}

} // namespace

void putHalf(Bytes& out, uint16_t half) {
    out.push_back(uint8_t(half));
    out.push_back(uint8_t(half >> 8));
}

// Writes descriptions first and raw blocks last: header, stream layouts, culling nodes, indices,
// then the data of the streams in the same order as their layouts. The platform byte affects only
// the indices and the vertex data; the fields before them have a fixed byte order.
Bytes writeSurface(const SurfaceRecord& r, bool skinned) {
    Bytes out;
    putU32(out, 0x11111111);
    out.push_back(r.platform);
    out.insert(out.end(), {0, 0, 0});
    for (int i = 0; i < 4; ++i)
        putU32(out, 0x22222222);
    putU32(out, r.material);
    // The skeleton word exists only in the skinned form, just as the culling nodes exist only in
    // the static one; skinned must therefore match the record type that holds the surface.
    if (skinned)
        putU32(out, r.skeleton);
    out.push_back(r.indexType);
    putBeU32(out, r.streamCount.value_or(uint32_t(r.streams.size())));
    for (const SurfaceStream& s : r.streams) {
        putBeU32(out, s.stride);
        putBeU32(out, uint32_t(s.attributes.size()));
        for (const SurfaceAttribute& a : s.attributes) {
            out.push_back(uint8_t(a.offset >> 8));
            out.push_back(uint8_t(a.offset));
            out.push_back(a.usage);
            // The two forms differ in length after the shared offset and usage: the explicit one
            // adds 9 bytes, the short one 2. A usage of 0 is what tells them apart.
            if (a.usage != 0) {
                out.push_back(a.usageIndex);
                putBeU32(out, a.format);
                putU32(out, 0x33333333);
            } else {
                out.push_back(a.shortCode);
                out.push_back(a.usageIndex);
            }
        }
        // Only the stored size can be overridden; the data block further down keeps its real
        // length.
        putBeU32(out, s.dataSize.value_or(uint32_t(s.data.size())));
    }
    if (!skinned) {
        putBeU32(out, uint32_t(r.cullingNodes.size()));
        for (const SurfaceCullingNode& n : r.cullingNodes) {
            for (float v : n.sphere)
                putBeF32(out, v);
            putBeU32(out, n.first);
            putBeU32(out, n.count);
            putBeU32(out, n.second);
        }
    }
    const bool big = platformIsBigEndian(r.platform);
    // For other index types neither a count nor indices are written, even if the record holds
    // some.
    if (r.indexType == 1 || r.indexType == 2) {
        putBeU32(out, r.indexCount.value_or(uint32_t(r.indices.size())));
        for (uint32_t index : r.indices) {
            const int bytes = r.indexType == 1 ? 2 : 4;
            // Picks the shift for each output byte. Index 0x0102 with 2 bytes gives 01 02 on a
            // big-endian platform (shifts 8, 0) and 02 01 otherwise (shifts 0, 8). With type 1,
            // indices above 65535 lose their high bits.
            for (int i = 0; i < bytes; ++i)
                out.push_back(uint8_t(index >> (8 * (big ? bytes - 1 - i : i))));
        }
    }
    for (const SurfaceStream& s : r.streams) {
        // Works on a copy, so the record stays little-endian and can be written again for another
        // platform.
        Bytes data = s.data;
        // A stride of 0 would never advance the vertex loop, so such streams are copied as they
        // are. An incomplete vertex at the end is not reversed either.
        if (big && s.stride != 0)
            for (size_t v = 0; v + s.stride <= data.size(); v += s.stride)
                for (const SurfaceAttribute& a : s.attributes) {
                    const int words = floatWordsOf(a.usage != 0 ? a.format : shortFormat(a.shortCode));
                    for (int w = 0; w < words; ++w) {
                        // With stride 20 and a two-word attribute at offset 12, the second vertex
                        // (v = 20) has its words at 32 and 36. Attributes that share a word would
                        // reverse it twice and so restore it.
                        const size_t at = v + a.offset + 4 * size_t(w);
                        // An attribute reaching past the end of the data is skipped there instead
                        // of swapping bytes outside the buffer.
                        if (at + 4 <= data.size()) {
                            std::swap(data[at], data[at + 3]);
                            std::swap(data[at + 1], data[at + 2]);
                        }
                    }
                }
        putBytes(out, data);
    }
    return out;
}

namespace {

// The bounding sphere and the surfaces of a mesh record.
void putSurfaces(Bytes& out, const std::array<float, 4>& sphere, const std::vector<SurfaceRecord>& surfaces,
                 bool skinned) {
    for (float v : sphere)
        putF32(out, v);
    // This count is written by putU32, unlike the big-endian counts inside each surface.
    putU32(out, uint32_t(surfaces.size()));
    for (const SurfaceRecord& s : surfaces)
        putBytes(out, writeSurface(s, skinned));
}

} // namespace

TypedRecord staticMeshRecord(const std::array<float, 4>& sphere, const std::vector<SurfaceRecord>& surfaces) {
    Bytes body;
    putSurfaces(body, sphere, surfaces, false);
    return {staticMeshTypeId, body};
}

TypedRecord skinnedMeshRecord(uint32_t anchor, const std::array<float, 4>& sphere,
                              const std::vector<SurfaceRecord>& surfaces) {
    Bytes body;
    // These three words are fixed filler, not taken from the arguments; they keep the anchor at
    // its place in the record.
    for (int i = 0; i < 3; ++i)
        putU32(body, 0x44444444);
    putU32(body, anchor);
    putSurfaces(body, sphere, surfaces, true);
    return {skinnedMeshTypeId, body};
}

// Counts and parent indices go through putU32 while the matrices are big-endian. A joint takes 64
// + 64 + 4 = 132 bytes in total.
TypedRecord skeletonCollectionRecord(const std::vector<std::vector<SkeletonJoint>>& skeletons) {
    Bytes body;
    putU32(body, uint32_t(skeletons.size()));
    for (const std::vector<SkeletonJoint>& joints : skeletons) {
        putU32(body, uint32_t(joints.size()));
        // The offset matrices of all joints come first as one block; only then follow local matrix
        // and parent, joint by joint. Merging the two loops would change the layout.
        for (const SkeletonJoint& j : joints)
            for (float v : j.offset)
                putBeF32(body, v);
        for (const SkeletonJoint& j : joints) {
            for (float v : j.local)
                putBeF32(body, v);
            putU32(body, j.parent);
        }
    }
    return {skeletonCollectionTypeId, body};
}

// A joint carries the Space fields only, with no matrix or constraints, so it does not go through
// transformableNode.
ModelNode jointNode(const std::string& name, uint32_t skeleton, uint32_t joint,
                    std::vector<ModelNode> children) {
    SpaceFields fields;
    fields.name = name;
    ModelNode node;
    node.typeId = jointTypeId;
    node.body = writeSpaceFields(fields);
    putU32(node.body, skeleton);
    putU32(node.body, joint);
    node.children = std::move(children);
    return node;
}

Bytes writeFloats(const std::vector<float>& values) {
    Bytes out;
    for (float v : values)
        putF32(out, v);
    return out;
}

Bytes writeLineStrips(const std::vector<LineStripData>& strips, std::optional<uint32_t> count) {
    Bytes out;
    putU32(out, count.value_or(uint32_t(strips.size())));
    for (const LineStripData& strip : strips) {
        // Both counts can be overridden separately: the number of strips by count, and the points
        // of one strip by its pointCount.
        putU32(out, strip.pointCount.value_or(uint32_t(strip.points.size())));
        for (const auto& p : strip.points)
            for (float v : p)
                putF32(out, v);
        out.push_back(strip.closed ? 1 : 0);
    }
    return out;
}

Bytes writeSplineList(const std::vector<TypedRecord>& splines, std::optional<uint32_t> count) {
    Bytes out;
    putTypedRecords(out, splines, count);
    return out;
}

TypedRecord bezierSplineRecord(const std::vector<SplineSegment>& segments) {
    return {bezierSplineTypeId, writeBezierSpline(segments)};
}

Bytes writeMaterialLib(const std::vector<int32_t>& indices) {
    Bytes out;
    putU32(out, uint32_t(indices.size()));
    for (int32_t i : indices)
        putS32(out, i);
    return out;
}

namespace {

// The block is written even without data, as a length of 0, so that each node has one.
void writeBlock(Bytes& out, const ModelNode& node) {
    putU32(out, node.applicationLengthOverride.value_or(uint32_t(node.applicationData.size())));
    putBytes(out, node.applicationData);
}

// Counts the node itself and its whole subtree, so a leaf gives 1.
size_t countNodes(const ModelNode& node) {
    size_t n = 1;
    for (const ModelNode& child : node.children)
        n += countNodes(child);
    return n;
}

// The node record and its child list; the caller writes the node's own block. index: the
// node's pre-order position.
void writeNode(Bytes& out, const ModelNode& node, std::vector<size_t>& blocks, size_t index) {
    putU32(out, node.typeId);
    putBytes(out, node.body);
    // Pre-order positions: for a root with children A (which has one child) and B, A gets 1, its
    // child 2 and B 1 + countNodes(A) = 3.
    size_t childIndex = index + 1;
    for (const ModelNode& child : node.children) {
        writeNode(out, child, blocks, childIndex);
        // The offset is taken after the child's subtree and before its block, so it points at the
        // length word. blocks must already have an entry for every node.
        blocks[childIndex] = out.size();
        writeBlock(out, child);
        childIndex += countNodes(child);
    }
    // Ends the child list, also for a leaf. A child with type id 0 would be taken for this mark.
    putU32(out, 0);
}

} // namespace

// Can be called repeatedly: the output starts afresh each time and layout is replaced, so its
// offsets fit only the bytes returned last.
Bytes ModelWriter::build() {
    Bytes out(signature, signature + 4);
    putU32(out, kind);
    for (uint32_t v : reserved)
        putU32(out, v);
    // The flag word is written either way; the extension word and both blocks follow only when it
    // is 1.
    putU32(out, extension ? 1u : 0u);
    if (extension) {
        putU32(out, extensionWord);
        for (const Bytes& block : extensionBlocks) {
            putU32(out, uint32_t(block.size()));
            putBytes(out, block);
        }
    }
    for (uint32_t v : reserved2)
        putU32(out, v);
    for (float v : sphere)
        putF32(out, v);
    for (float v : box)
        putF32(out, v);

    layout = ModelLayout();
    layout.materialTable = out.size();
    putTypedRecords(out, materials);
    layout.componentTable = out.size();
    // Components do not use putTypedRecords: here the body is written whatever the type id, and
    // the count is the real one.
    putU32(out, uint32_t(components.size()));
    for (const TypedRecord& c : components) {
        putU32(out, c.typeId);
        putBytes(out, c.body);
    }
    layout.rootRecord = out.size();
    // Sized before the walk, since writeNode stores into the entries by index.
    layout.applicationBlocks.assign(countNodes(root), 0);
    writeNode(out, root, layout.applicationBlocks, 0);
    // writeNode leaves the block of the node it was called for to its caller, so the root's is
    // written here, as the last bytes of the file.
    layout.applicationBlocks[0] = out.size();
    writeBlock(out, root);
    return out;
}

// ---- particle emitters ----

EmitterChannel linearChannel(float value0, float value1) {
    // keys stays empty, which makes writeEmitter store the two values.
    EmitterChannel c;
    c.value0 = value0;
    c.value1 = value1;
    return c;
}

EmitterChannel keyedChannel(std::vector<std::array<float, 2>> keys) {
    EmitterChannel c;
    c.keys = std::move(keys);
    return c;
}

// The order of writes is the record layout. Several parts vary in length: the name, the shape
// values, the channels and the block chosen by the kind bits in flags.
Bytes writeEmitter(const EmitterRecord& r) {
    Bytes out;
    putShortString(out, r.name);
    out.insert(out.end(), {0xAB, 0xCD, 0xEF});
    putU32(out, 0x11111111);
    putU32(out, 0x22222222);
    putF32(out, r.prewarmTime);
    putF32(out, r.prewarmStep);
    putU32(out, r.seed);
    putS32(out, r.material);
    putF32(out, r.cycleDuration);
    putU32(out, r.flags);
    putS32(out, r.capacity);
    putU32(out, r.shapeTypeId);
    // The values are written without a count, so their number has to suit shapeTypeId.
    for (float v : r.shapeValues)
        putF32(out, v);
    for (const EmitterChannel& c : r.channels) {
        putU32(out, c.keyCount ? *c.keyCount : uint32_t(c.keys.size()));
        // This tests the keys themselves, not the stored count: a channel without keys but with
        // keyCount 3 stores 3 and then the two line values.
        if (c.keys.empty()) {
            putF32(out, c.value0);
            putF32(out, c.value1);
        }
        for (const auto& key : c.keys) {
            putF32(out, key[0]);
            putF32(out, key[1]);
        }
    }
    // The kind is bits 25 and 26 of flags: 0x02000000 gives 1, 0x04000000 gives 2 and 0x06000000
    // gives 3.
    const uint32_t kind = (r.flags >> 25) & 3;
    if (kind == 1) {
        putF32(out, r.stretchBase);
        putF32(out, r.stretchPerSpeed);
    } else {
        putF32(out, r.rotationOffsetMin);
        putF32(out, r.rotationOffsetMax);
    }
    // Kinds 2 and 3 have already written the rotation offsets above; the mesh list comes in
    // addition to them. For kinds 0 and 1 the meshes are left out, without even a count.
    if (kind >= 2) {
        putU32(out, uint32_t(r.meshes.size()));
        for (uint32_t m : r.meshes)
            putU32(out, m);
    }
    putS32(out, r.frameColumns);
    putS32(out, r.frameRows);
    putS32(out, r.frameCount);
    putF32(out, r.frameRate);
    putS32(out, r.frameLoopStart);
    putS32(out, r.frameCycles);
    putU32(out, uint32_t(r.forceFields.size()));
    for (uint32_t f : r.forceFields)
        putU32(out, f);
    return out;
}

Bytes writeSprite(int32_t material, float width, float height) {
    Bytes b;
    putS32(b, material);
    putF32(b, width);
    putF32(b, height);
    return b;
}

} // namespace qotest
