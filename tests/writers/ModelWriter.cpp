/*
 * Serialises a model, with its material and component tables and its node tree, into one byte
 * buffer. The small put functions append primitives, the record and node builders turn field
 * structs into finished bodies, and build() strings these together in file order. While it writes,
 * build() notes the offsets of the tables, the root record and the application blocks in layout,
 * so layout describes the latest build. Several writers take an optional count or length that
 * replaces the real one without changing the data after it.
 */
#include "writers/ModelWriter.h"

#include <cstring>

namespace qotest {

void putS32(Bytes& out, int32_t v) {
    putU32(out, uint32_t(v));
}

void putF32(Bytes& out, float v) {
    // Copies the bit pattern instead of converting the value: 1.0f goes out as the word
    // 0x3F800000, where a cast would give 1.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(out, bits);
}

void putBytes(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A length byte of 255 stands for null, while an empty string writes 0. The length keeps only the
// low 8 bits of the size, so a name should stay under 255 bytes: 255 would look like null, and 256
// would write 0 with the characters still following.
void putShortString(Bytes& out, const std::optional<std::string>& s) {
    if (!s) {
        out.push_back(255);
        return;
    }
    out.push_back(uint8_t(s->size()));
    out.insert(out.end(), s->begin(), s->end());
}

// Null is the length -1, written as 0xFFFFFFFF, which keeps it distinct from an empty string's 0.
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
    putU32(out, uint32_t(f.userData.size()));
    putBytes(out, f.userData);
    return out;
}

Bytes writeMaterialCommon(const MaterialCommon& common) {
    Bytes out;
    const int32_t length = common.name ? int32_t(common.name->size()) : -1;
    // nameLength replaces only the number; the name's own bytes still follow, so the two can
    // disagree on purpose.
    putS32(out, common.nameLength.value_or(length));
    if (common.name)
        out.insert(out.end(), common.name->begin(), common.name->end());
    putU32(out, common.priority);
    out.push_back(common.flags);
    return out;
}

Bytes writeRawCollection(const std::vector<Bytes>& blobs) {
    Bytes out;
    putU32(out, uint32_t(blobs.size()));
    for (const Bytes& blob : blobs) {
        putU32(out, uint32_t(blob.size()));
        putBytes(out, blob);
    }
    return out;
}

TypedRecord testMaterialRecord(const std::optional<std::string>& name, uint32_t key, uint32_t value) {
    MaterialCommon common;
    common.name = name;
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
    // The constraints carry no count: the zero word after the loop ends the list, so a constraint
    // with type id 0 would read as that end.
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

// The bytes in own follow the complete transformable fields, constraint terminator included, so
// they begin right after that zero word.
ModelNode transformableNode(uint32_t typeId, const TransformableFields& fields, const Bytes& own,
                            std::vector<ModelNode> children) {
    ModelNode node;
    node.typeId = typeId;
    node.body = writeTransformableFields(fields);
    putBytes(node.body, own);
    node.children = std::move(children);
    return node;
}

ModelNode transformable(const std::string& name, const float* local, std::vector<ModelNode> children) {
    TransformableFields fields;
    fields.space.name = name;
    // A null local keeps the defaults of TransformableFields; otherwise it must point to as many
    // floats as fields.local holds.
    if (local)
        std::memcpy(fields.local, local, sizeof(fields.local));
    return transformableNode(transformableTypeId, fields, {}, std::move(children));
}

Bytes writeFloats(const std::vector<float>& values) {
    Bytes out;
    for (float v : values)
        putF32(out, v);
    return out;
}

Bytes writeLineStrips(const std::vector<LineStripData>& strips, std::optional<uint32_t> count) {
    Bytes out;
    // A given count changes only this number; every strip is still written. The same holds for
    // each strip's pointCount below.
    putU32(out, count.value_or(uint32_t(strips.size())));
    for (const LineStripData& strip : strips) {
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
    putU32(out, count.value_or(uint32_t(splines.size())));
    for (const TypedRecord& spline : splines) {
        putU32(out, spline.typeId);
        // Type id 0 is an empty slot: the id alone is written and any body is dropped.
        if (spline.typeId != 0)
            putBytes(out, spline.body);
    }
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

void writeBlock(Bytes& out, const ModelNode& node) {
    putU32(out, node.applicationLengthOverride.value_or(uint32_t(node.applicationData.size())));
    putBytes(out, node.applicationData);
}

// Size of the subtree including the node itself, so a leaf gives 1.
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
    size_t childIndex = index + 1;
    for (const ModelNode& child : node.children) {
        // The child's whole record, with its descendants and their blocks, comes before the
        // child's own block, so the block's offset is known only once this call returns.
        writeNode(out, child, blocks, childIndex);
        blocks[childIndex] = out.size();
        writeBlock(out, child);
        // Skips the child's whole subtree to keep pre-order numbering: if the root has children A
        // and C, and A has a child B, then A is 1, B is 2 and C is 1 + 2 = 3.
        childIndex += countNodes(child);
    }
    // A zero type id closes the child list; a leaf writes it straight after its body.
    putU32(out, 0);
}

} // namespace

Bytes ModelWriter::build() {
    Bytes out(signature, signature + 4);
    putU32(out, kind);
    for (uint32_t v : reserved)
        putU32(out, v);
    putU32(out, extension ? 1u : 0u);
    if (extension) {
        putU32(out, extensionWord);
        // Each block is preceded by its length, but the number of blocks is not written by this
        // loop.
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

    // Starting from a fresh layout keeps offsets of an earlier build out of this one. Offsets
    // count from the first signature byte.
    layout = ModelLayout();
    layout.materialTable = out.size();
    putU32(out, uint32_t(materials.size()));
    for (const TypedRecord& m : materials) {
        putU32(out, m.typeId);
        // An empty material slot is its zero id alone, whereas the component loop below writes the
        // body whatever the id.
        if (m.typeId != 0)
            putBytes(out, m.body);
    }
    layout.componentTable = out.size();
    putU32(out, uint32_t(components.size()));
    for (const TypedRecord& c : components) {
        putU32(out, c.typeId);
        putBytes(out, c.body);
    }
    layout.rootRecord = out.size();
    // Must be sized for the whole tree before writeNode, which stores offsets by pre-order index
    // and never grows the vector.
    layout.applicationBlocks.assign(countNodes(root), 0);
    writeNode(out, root, layout.applicationBlocks, 0);
    // writeNode leaves a node's own block to its caller, so the root's, at index 0, is written
    // here and ends the file.
    layout.applicationBlocks[0] = out.size();
    writeBlock(out, root);
    return out;
}

} // namespace qotest
