#pragma once

// Writer of model files (.qom): the header (kind, reserved words, extension block,
// bounding sphere and box), the material table (empty slots, the common record with every
// name form, kind bodies as bytes), the component table (raw blob collections, other bodies
// as bytes) and the node tree in pre-order, each child list ended by a 0 and each node's
// application block after its subtree. build() records where each node's block went.
// Later model records add their own body writers here: transformables with their
// constraints, the simple node kinds, splines and lights follow.

#include "writers/PackageWriter.h"
#include "writers/SplineWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qotest {

// Ids of the test kinds (tests/support/ModelTestKinds.h), apart from every real kind's.
constexpr uint32_t testNodeTypeId = 0x1FF0;
constexpr uint32_t testLibraryNodeTypeId = 0x1FF1;
constexpr uint32_t testMaterialTypeId = 0x50F0;
constexpr uint32_t testComponentTypeId = 0xB0F0;
constexpr uint32_t rawCollectionTypeId = 0xB0FF;

void putS32(Bytes& out, int32_t v);
void putF32(Bytes& out, float v);
void putBytes(Bytes& out, const Bytes& bytes);
// u8 length (255: null), then the bytes.
void putShortString(Bytes& out, const std::optional<std::string>& s);
// s32 length (-1: null), then the bytes.
void putLongString(Bytes& out, const std::optional<std::string>& s);

// The fields every node body starts with.
struct SpaceFields {
    uint32_t nodeFlags = 0; // bit 0: starts invisible
    uint32_t reserved = 0;
    std::optional<std::string> name; // none: length 255
    uint32_t renderFlags = 0;
    uint32_t userFlags = 0;
    std::optional<std::string> userString; // none: length -1
    Bytes userData;
};
Bytes writeSpaceFields(const SpaceFields& fields);

// The common start of every material body. nameLength overrides the stored length (for
// -1 with a name, or a length below -1).
struct MaterialCommon {
    std::optional<std::string> name; // none: length -1
    uint32_t priority = 0;
    uint8_t flags = 0;
    std::optional<int32_t> nameLength;
};
Bytes writeMaterialCommon(const MaterialCommon& common);

// The body of a raw blob collection (0xB0FF).
Bytes writeRawCollection(const std::vector<Bytes>& blobs);

// A typed record: type id 0 is an empty material slot (and the body is not written).
struct TypedRecord {
    uint32_t typeId = 0;
    Bytes body;
};

// Records of the test kinds: a material (common record, prototype key, value) and a
// component (its tag).
TypedRecord testMaterialRecord(const std::optional<std::string>& name, uint32_t key = 0, uint32_t value = 0);
TypedRecord testComponentRecord(uint32_t tag);

struct ModelNode {
    uint32_t typeId = testNodeTypeId;
    Bytes body; // everything after the type id up to the child list
    std::vector<ModelNode> children;
    Bytes applicationData;
    std::optional<uint32_t> applicationLengthOverride;
};

// A test node: the Space fields with that name, no further fields of its own.
ModelNode testNode(const std::string& name, std::vector<ModelNode> children = {});

// ---- transformables and the node kinds built on them ----
constexpr uint32_t transformableTypeId = 0x1001;
constexpr uint32_t sphereTypeId = 0x1004;
constexpr uint32_t materialLibTypeId = 0x1005;
constexpr uint32_t corneredUnitCubeTypeId = 0x1006;
constexpr uint32_t maxBoxTypeId = 0x1007;
constexpr uint32_t maxCapsuleTypeId = 0x1008;
constexpr uint32_t maxRectangleTypeId = 0x1009;
constexpr uint32_t lineStripsTypeId = 0x1020;
constexpr uint32_t splinesTypeId = 0x1021;
constexpr uint32_t lightTypeId = 0x1100;
constexpr uint32_t directionalLightTypeId = 0x1101;
constexpr uint32_t ambientLightTypeId = 0x1102;
// Cameras: the Transformable record, then floats (writeFloats): left, right, bottom, top,
// near, far / horizontal fov, aspect, near, far.
constexpr uint32_t cameraTypeId = 0x1200;
constexpr uint32_t orthoCameraTypeId = 0x1201;
constexpr uint32_t perspectiveCameraTypeId = 0x1202;
constexpr uint32_t lookAtTypeId = 0xD001;
constexpr uint32_t bezierSplineTypeId = 0x10001;

// The Transformable record after the Space fields: the local matrix row by row, then the
// constraint records and the 0 that ends them.
struct TransformableFields {
    SpaceFields space;
    float local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<TypedRecord> constraints;
};
Bytes writeTransformableFields(const TransformableFields& fields);
// A look-at constraint: the owner's transformable index, the target's node index.
TypedRecord lookAtRecord(uint32_t owner, uint32_t target);

// A node of a transformable kind: the Transformable record, then the kind's own bytes.
ModelNode transformableNode(uint32_t typeId, const TransformableFields& fields, const Bytes& own = {},
                            std::vector<ModelNode> children = {});
// A plain transformable named name with the local matrix (identity when null).
ModelNode transformable(const std::string& name, const float* local = nullptr,
                        std::vector<ModelNode> children = {});

// Own fields: floats in order (sphere, box, capsule, rectangle: height then width, the
// directional light's 13 values).
Bytes writeFloats(const std::vector<float>& values);
struct LineStripData {
    std::vector<std::array<float, 3>> points;
    bool closed = false;
    std::optional<uint32_t> pointCount; // overrides the stored count
};
Bytes writeLineStrips(const std::vector<LineStripData>& strips, std::optional<uint32_t> count = {});
// Typed spline records (a Bezier body by writeBezierSpline; type id 0: an empty entry).
Bytes writeSplineList(const std::vector<TypedRecord>& splines, std::optional<uint32_t> count = {});
TypedRecord bezierSplineRecord(const std::vector<SplineSegment>& segments);
// A material library: the count, then the indices into the material table.
Bytes writeMaterialLib(const std::vector<int32_t>& indices);

// ---- meshes ----
constexpr uint32_t meshPlacementTypeId = 0x1002;
constexpr uint32_t meshCollectionTypeId = 0xB001;
constexpr uint32_t testMeshTypeId = 0xC0F0; // tests/support/MeshTestKinds.h
// The mesh collection component: the count (or its override), then the typed mesh records
// (type id 0: an empty entry without a body).
TypedRecord meshCollectionRecord(const std::vector<TypedRecord>& meshes, std::optional<uint32_t> count = {});
// A mesh placement node: the Transformable record, then the mesh index.
ModelNode meshPlacement(const std::string& name, uint32_t meshIndex, const float* local = nullptr,
                        std::vector<ModelNode> children = {});
// The test mesh: its sphere, then per surface the material's index in the material table
// and its pick triangles (nine floats each).
struct TestMeshSurfaceData {
    int32_t material = 0;
    std::vector<std::array<float, 9>> triangles;
};
TypedRecord testMeshRecord(const std::array<float, 4>& sphere,
                           const std::vector<TestMeshSurfaceData>& surfaces);

// ---- multi-stream meshes, skeletons and joints ----
constexpr uint32_t staticMeshTypeId = 0xC041;
constexpr uint32_t skinnedMeshTypeId = 0xC052;
constexpr uint32_t skeletonCollectionTypeId = 0xB100;
constexpr uint32_t jointTypeId = 0x1030;

// One attribute of a stream: the explicit form (usage, usage index, format), or for usage 0
// the short form (code, usage index).
struct SurfaceAttribute {
    uint16_t offset = 0;
    uint8_t usage = 0;
    uint8_t usageIndex = 0;
    uint32_t format = 0;
    uint8_t shortCode = 0;
};
// A short-form attribute.
SurfaceAttribute shortAttribute(uint16_t offset, uint8_t code, uint8_t usageIndex = 0);
// An explicit one.
SurfaceAttribute explicitAttribute(uint16_t offset, uint8_t usage, uint32_t format, uint8_t usageIndex = 0);

// data: the vertices little-endian; the writer reverses the float words of every vertex's
// attributes (by format) for a big-endian platform. dataSize overrides the stored size.
struct SurfaceStream {
    uint32_t stride = 0;
    std::vector<SurfaceAttribute> attributes;
    Bytes data;
    std::optional<uint32_t> dataSize;
};

struct SurfaceCullingNode {
    std::array<float, 4> sphere = {0, 0, 0, 1};
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t second = 0;
};

// A surface record: the little-endian header, then everything big-endian but the raw
// blocks, which are in the platform's byte order (big-endian for 0, 1, 2 and 9).
struct SurfaceRecord {
    uint8_t platform = 3;
    uint32_t material = 0;
    uint32_t skeleton = 0; // skinned kind only
    uint8_t indexType = 1;
    std::vector<SurfaceStream> streams;
    std::optional<uint32_t> streamCount;
    std::vector<SurfaceCullingNode> cullingNodes; // static kind only
    std::vector<uint32_t> indices;
    std::optional<uint32_t> indexCount;
};
bool platformIsBigEndian(uint8_t platform);
Bytes writeSurface(const SurfaceRecord& surface, bool skinned);
// A static mesh (0xC041): sphere, surfaces with culling nodes.
TypedRecord staticMeshRecord(const std::array<float, 4>& sphere, const std::vector<SurfaceRecord>& surfaces);
// A skinned mesh (0xC052): three unused words, the anchor joint, sphere, surfaces with a
// skeleton index.
TypedRecord skinnedMeshRecord(uint32_t anchor, const std::array<float, 4>& sphere,
                              const std::vector<SurfaceRecord>& surfaces);

// Matrices row by row as the engine stores them; written big-endian.
struct SkeletonJoint {
    std::array<float, 16> offset = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 16> local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32_t parent = 0;
};
// The skeleton collection (0xB100).
TypedRecord skeletonCollectionRecord(const std::vector<std::vector<SkeletonJoint>>& skeletons);
// A joint node of that skeleton and joint.
ModelNode jointNode(const std::string& name, uint32_t skeleton, uint32_t joint,
                    std::vector<ModelNode> children = {});

// Little-endian vertex bytes.
void putHalf(Bytes& out, uint16_t half);

// ---- particle emitters and force fields ----
constexpr uint32_t omniZShapeTypeId = 0x2001;
constexpr uint32_t planeZShapeTypeId = 0x2002;
constexpr uint32_t diskJetZShapeTypeId = 0x2003;
constexpr uint32_t cylinderShapeTypeId = 0x2004; // cap flags as radius signs
constexpr uint32_t sphereShapeTypeId = 0x2005;
constexpr uint32_t constantFieldTypeId = 0xA001;    // vector x, y, z (writeFloats)
constexpr uint32_t quadraticFieldTypeId = 0xA002;   // strength
constexpr uint32_t exponentialFieldTypeId = 0xA003; // strength, decay

// A channel: keyed when it has keys, else the line value0 -> value1. keyCount overrides
// the stored count.
struct EmitterChannel {
    float value0 = 0;
    float value1 = 0;
    std::vector<std::array<float, 2>> keys; // (time, value)
    std::optional<uint32_t> keyCount;
};
EmitterChannel linearChannel(float value0, float value1);
EmitterChannel keyedChannel(std::vector<std::array<float, 2>> keys);

// The emitter record (the body after the transformable fields). The kind block follows the
// kind in flags: kind 1 writes stretchBase and stretchPerSpeed, the others the rotation
// offsets, kinds 2 and 3 then the mesh indices.
struct EmitterRecord {
    std::optional<std::string> name = std::string("emitter");
    float prewarmTime = 0;
    float prewarmStep = 0;
    uint32_t seed = 1;
    int32_t material = 0;
    float cycleDuration = 1;
    uint32_t flags = 0;
    int32_t capacity = 16;
    uint32_t shapeTypeId = omniZShapeTypeId;
    std::vector<float> shapeValues = {0, 0};
    std::array<EmitterChannel, 24> channels;
    float rotationOffsetMin = 0, rotationOffsetMax = 0;
    float stretchBase = 0, stretchPerSpeed = 0;
    std::vector<uint32_t> meshes;
    int32_t frameColumns = 1, frameRows = 1, frameCount = 1;
    float frameRate = 0;
    int32_t frameLoopStart = 0, frameCycles = 0;
    std::vector<uint32_t> forceFields;
};
Bytes writeEmitter(const EmitterRecord& record);

// ---- effect elements ----
constexpr uint32_t emitterNodeTypeId = 0x4001; // writeEmitter's record
constexpr uint32_t spriteNodeTypeId = 0x4002;  // writeSprite's record
// The sprite record: material index, width, height.
Bytes writeSprite(int32_t material, float width, float height);

struct ModelLayout {
    // Per node in pre-order: the offset of its application block's length word.
    std::vector<size_t> applicationBlocks;
    size_t materialTable = 0;
    size_t componentTable = 0;
    size_t rootRecord = 0;
};

class ModelWriter {
public:
    uint8_t signature[4] = {'Q', 'O', 0x1A, 0xCD};
    uint32_t kind = 32;
    uint32_t reserved[5] = {1, 2, 3, 4, 5};
    bool extension = false;
    uint32_t extensionWord = 0;
    Bytes extensionBlocks[2];
    uint32_t reserved2[2] = {6, 7};
    float sphere[4] = {0, 0, 0, 1};
    float box[6] = {-1, -1, -1, 1, 1, 1};
    std::vector<TypedRecord> materials;
    std::vector<TypedRecord> components;
    ModelNode root = testNode("root");
    ModelLayout layout; // of the last build()

    Bytes build();
};

} // namespace qotest
