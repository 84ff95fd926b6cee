/*
 * Loads models whose meshes are bent by skeletons and follows the joints' movement to the graphics
 * calls, the deformed points, picking, the scene, copies and failed loads. writer() builds a model
 * with one skeleton collection, one mesh collection and a tree of joints and placements; after
 * loading, meshOf() fetches a mesh by its fixed place in the node table. draw() then renders its
 * first surface into a recorded context, while deformed() asks the same surface for its blended
 * points. Recorded calls are cleared before each render, so a test sees those of the latest one.
 */
#include "Qo/MultiStreamSkeletalMesh.h"
#include "Qo/Camera.h"
#include "Qo/Graphics.h"
#include "Qo/Model.h"
#include "Qo/Scene.h"
#include "Qo/Space.h"
#include "Qo/Transformable.h"

#include "support/LogLines.h"
#include "support/ModelFixture.h"
#include "support/MultiStreamFixtures.h"
#include "support/gl/RecordedContext.h"

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace qotest;
using Qo::MultiStreamSkeletalMesh;
using Qo::MultiStreamSkeletalMeshSurface;
using Qo::Point3_float;
using Qo::Fp::Skeleton;

// Only the translation, elements 12 to 14, is set. Joints made without a parent argument hang from
// joint 0.
SkeletonJoint at(float x, float y, float z, uint32_t parent = 0) {
    SkeletonJoint j;
    j.local[12] = x;
    j.local[13] = y;
    j.local[14] = z;
    j.parent = parent;
    return j;
}

// One vertex at (1, 0, 0): weights as four floats, then blend indices in the given form
// (4 bytes, or 4 floats for 0x68804B); the index list names it three times.
SurfaceRecord skinnedVertex(std::array<float, 4> weights, uint32_t indexFormat,
                            std::array<float, 4> indices) {
    SurfaceRecord r;
    SurfaceStream s;
    // The position takes bytes 0 to 11 and the four weights bytes 12 to 27, so blend indices, when
    // present, begin at byte 28.
    s.attributes = {shortAttribute(0, 0), shortAttribute(12, 7)};
    putF32(s.data, 1);
    putF32(s.data, 0);
    putF32(s.data, 0);
    for (float w : weights)
        putF32(s.data, w);
    if (indexFormat == 0x68804B) {
        s.attributes.push_back(explicitAttribute(28, 3, indexFormat));
        for (float i : indices)
            putF32(s.data, i);
    } else if (indexFormat != 0) {
        s.attributes.push_back(shortAttribute(28, indexFormat == 0x688023 ? 8 : 9));
        for (float i : indices)
            s.data.push_back(uint8_t(i));
    }
    // With a single vertex the data length is the stride: 32 bytes with byte indices, 44 with
    // float ones and 28 with none. It has to be set before the stream is copied into the record.
    s.stride = uint32_t(s.data.size());
    r.streams = {s};
    r.indices = {0, 0, 0};
    return r;
}

class SkinnedMeshes : public ModelFixture {
protected:
    SkinnedMeshes() : graphics(rc.context) { graphics.frustum = &frustum; }

    // R holds joint nodes J0 (J1, J2) and placements of the skinned meshes. Joint 1 stands at
    // (0, 2, 0), joint 2 at (0, 0, 4); offsets are identities.
    ModelWriter writer(std::vector<TypedRecord> meshes, uint32_t placements = 1) {
        ModelWriter w;
        w.materials = {testMaterialRecord("a", 1, 1)};
        // The skeletons come first: tests below replace or erase component 0 to change them.
        w.components = {skeletonCollectionRecord({{at(0, 0, 0), at(0, 2, 0), at(0, 0, 4)}}),
                        meshCollectionRecord(meshes)};
        std::vector<ModelNode> children = {
            jointNode("J0", 0, 0, {jointNode("J1", 0, 1), jointNode("J2", 0, 2)})};
        // Placement i refers to mesh i, so there must be at least as many meshes as placements.
        for (uint32_t i = 0; i < placements; ++i)
            children.push_back(meshPlacement("skin" + std::to_string(i), i));
        w.root = transformable("R", nullptr, std::move(children));
        return w;
    }
    MultiStreamSkeletalMesh& meshOf(Qo::Fp::Model& m, int placement = 0) {
        // R, J0, J1 and J2 take the first four places in the node table, so placements start at 4.
        // The reference cast throws if the renderable is of another type.
        return dynamic_cast<MultiStreamSkeletalMesh&>(*m.nodes[4 + placement]->renderable);
    }
    std::vector<Point3_float> deformed(const MultiStreamSkeletalMesh& mesh) {
        Qo::DynamicArray<Point3_float> points;
        mesh.surfaces[0]->getDeformedGeometry(points);
        return std::vector<Point3_float>(points.begin(), points.end());
    }
    // Uploads and draws surface 0 with a logging material whose palette location is 7.
    void draw(const MultiStreamSkeletalMesh& mesh) {
        MultiStreamSkeletalMeshSurface& s = *mesh.surfaces[0];
        // The material is set and uploaded on the first draw of a surface; further draws reuse it.
        if (s.material() != logging.get()) {
            s.setMaterial(*logging);
            s.upload(rc.context, false);
        }
        logging->parameters.uniforms[Qo::PassParameters_::Uniform_JointMatrices] = 7;
        logging->parameters.attributes[Qo::PassParameters_::Attribute_Pos] = 0;
        // The matrices passed in are zero, so the palette values that tests compare cannot come
        // from here.
        float matrices[48] = {};
        // Clearing after the upload leaves just the calls made by render, which lets a test check
        // which one comes first.
        rc.gl.clear();
        s.render(graphics, &logging->parameters, matrices, 0);
    }

    // Members are built in this order: graphics needs the context of rc, and logging keeps writing
    // to log, so each must follow what it uses.
    RecordedContext rc;
    Qo::Graphics graphics;
    ScriptedFrustum frustum;
    std::vector<std::string> log;
    Qo::SharedPointer<LoggingMaterial> logging{new LoggingMaterial(log, "skin")};
    Qo::Fp::Model model;
};

TEST_F(SkinnedMeshes, ThePaletteHoldsThreeRowsPerJointInOneUniformCall) {
    std::vector<SkeletonJoint> joints(77);
    // Each joint lies j units along x from the one before, so joint 76 is 1 + 2 + ... + 76 = 76 *
    // 77 / 2 = 2926 units from joint 0.
    for (int j = 1; j < 77; ++j)
        joints[size_t(j)] = at(float(j), 0, 0, uint32_t(j - 1));
    ModelWriter w =
        writer({skinnedMeshRecord(0, {0, 0, 0, 1}, {skinnedVertex({1, 0, 0, 0}, 0x688023, {0, 0, 0, 0})})});
    w.components[0] = skeletonCollectionRecord({joints});
    // This smaller tree has one joint node, so the placement is node 2 and meshOf(), which expects
    // it at 4, is not used.
    w.root = transformable("R", nullptr, {jointNode("J0", 0, 0), meshPlacement("skin", 0)});
    ASSERT_TRUE(loadModel(model, w.build()));
    auto& mesh = dynamic_cast<MultiStreamSkeletalMesh&>(*model.nodes[2]->renderable);
    Skeleton& s = *mesh.skeleton();
    // Stored by columns, it turns the x axis onto y and moves by (5, 6, 7).
    const float rotated[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    Qo::Matrix_float pose;
    std::memcpy(pose.m, rotated, sizeof rotated);
    s.animatableSet(0, pose);
    draw(mesh);
    const std::vector<GlCall> uniforms = rc.gl.named("glUniform4fv");
    ASSERT_EQ(uniforms.size(), 1u);
    // The location is 7 and the count is 77 joints times 3 rows, 231 vectors.
    EXPECT_EQ(uniforms[0].args, (std::vector<double>{7, 231}));
    const std::vector<float> joint0(uniforms[0].floats.begin(), uniforms[0].floats.begin() + 12);
    // The palette stores rows: the first takes elements 0, 4, 8 and 12 of the matrix, which gives
    // 0, -1, 0, 5. The fourth row is left out.
    EXPECT_EQ(joint0, (std::vector<float>{0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7}));
    EXPECT_EQ(uniforms[0].floats[12 * 76 + 3], 5 + 0.0f) << "joint 76 is 2926 along joint 0's rotated x axis";
    // Joint 76's twelve floats start at 12 * 76, with the translation at offsets 3, 7 and 11. The
    // turn sends its 2926 along x into y, so y is 6 + 2926 while x stays 5.
    EXPECT_EQ(uniforms[0].floats[12 * 76 + 7], 6 + 2926.0f);
    ASSERT_EQ(rc.gl.count("glDrawElements"), 1);
    EXPECT_EQ(rc.gl.named("glDrawElements")[0].args,
              (std::vector<double>{GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0}));
    EXPECT_EQ(rc.gl.calls.front().name, "glUniform4fv") << "the palette goes first";
    s.removeFrom(rc.context);
    mesh.surfaces[0]->removeFrom(rc.context);

    joints.push_back(at(1, 0, 0, 76));
    w.components[0] = skeletonCollectionRecord({joints});
    Qo::Fp::Model big;
    // The collector must exist before the load so that it receives the one line the refusal logs.
    LogLines lines(Qo::log_scene);
    EXPECT_FALSE(loadModel(big, w.build())) << "78 joints do not fit the palette";
    EXPECT_EQ(lines.lines.size(), 1u);
}

TEST_F(SkinnedMeshes, TheCpuBlendFollowsEachBlendIndexForm) {
    // The vertex (1, 0, 0) lands at (1, 2, 0) on joint 1 and at (1, 0, 4) on joint 2, and half of
    // each gives (1, 1, 2). The floats 1.5 and 2.5 both round to 2, so both halves go to joint 2.
    // For the missing joint 9 the other weight is not scaled up: half of (1, 2, 0) is (0.5, 1, 0).
    const struct {
        const char* what;
        std::array<float, 4> weights;
        uint32_t format;
        std::array<float, 4> indices;
        std::vector<Point3_float> expected;
    } cases[] = {
        {"half and half on joints 1 and 2", {0, 0.5f, 0.5f, 0}, 0x688023, {0, 1, 2, 0}, {{1, 1, 2}}},
        {"reversed bytes pair weight 0 with the fourth", {1, 0, 0, 0}, 0x053023, {0, 0, 0, 2}, {{1, 0, 4}}},
        {"float indices round ties to even", {0.5f, 0.5f, 0, 0}, 0x68804B, {1.5f, 2.5f, 0, 0}, {{1, 0, 4}}},
        {"a joint the skeleton lacks adds nothing",
         {0.5f, 0.5f, 0, 0},
         0x688023,
         {1, 9, 0, 0},
         {{0.5f, 1, 0}}},
        {"no blend indices, no points", {1, 0, 0, 0}, 0, {0, 0, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        Qo::Fp::Model m;
        ASSERT_TRUE(loadModel(
            m, writer({skinnedMeshRecord(0, {0, 0, 0, 1}, {skinnedVertex(c.weights, c.format, c.indices)})})
                   .build()))
            << c.what;
        std::vector<Point3_float> expected;
        for (const Point3_float& p : c.expected)
            expected.insert(expected.end(), 3, p);
        EXPECT_EQ(deformed(meshOf(m)), expected) << c.what;
    }
}

TEST_F(SkinnedMeshes, PickingUsesTheDeformedTrianglesInTheWorld) {
    SurfaceRecord r = skinnedVertex({1, 0, 0, 0}, 0x688023, {1, 0, 0, 0});
    // a second and third vertex on joint 2 and joint 0: the triangle (1,2,0) (1,0,4) (1,0,0)
    Bytes more = r.streams[0].data;
    // Byte 28 is the first blend index, the one paired with the full weight, so changing it moves
    // the whole vertex to another joint.
    more[28] = 2;
    Bytes last = r.streams[0].data;
    last[28] = 0;
    r.streams[0].data.insert(r.streams[0].data.end(), more.begin(), more.end());
    r.streams[0].data.insert(r.streams[0].data.end(), last.begin(), last.end());
    r.indices = {0, 1, 2};
    ASSERT_TRUE(loadModel(model, writer({skinnedMeshRecord(0, {0, 0, 0, 1}, {r})}).build()));
    const Qo::Fp::RenderableSurface* hit = nullptr;
    // The segment from (0, 0.5, 1) along (2, 0, 0) meets the plane x = 1 halfway, at (1, 0.5, 1),
    // inside the deformed triangle. Undeformed, the three vertices coincide at (1, 0, 0) and there
    // would be nothing to hit.
    EXPECT_FLOAT_EQ(meshOf(model).intersectSegmentMin(*model.nodes[4], Point3_float(0, 0.5f, 1),
                                                      Qo::Vector3_float(2, 0, 0), hit),
                    0.5f);
    EXPECT_EQ(hit, meshOf(model).surface(0));
}

TEST_F(SkinnedMeshes, MeshesSharingASkeletonListItOnceAndDrawRightAfterEitherLeaves) {
    auto record = skinnedMeshRecord(1, {0, 0, 0, 1}, {skinnedVertex({1, 0, 0, 0}, 0x688023, {1, 0, 0, 0})});
    ASSERT_TRUE(loadModel(model, writer({record, record}, 2).build()));
    Qo::Fp::Scene scene;
    scene.add(model);
    ASSERT_EQ(scene.updateableResources.getCount(), 1);
    Skeleton* s = meshOf(model, 0).skeleton();
    EXPECT_EQ(scene.updateableResources[0], s);
    EXPECT_EQ(meshOf(model, 1).skeleton(), s);
    // Removing one mesh takes the shared skeleton off the list although the other mesh is still in
    // the scene, so the draw below cannot count on a scene update.
    meshOf(model, 0).removeFrom(*model.nodes[4], scene);
    EXPECT_EQ(scene.updateableResources.getCount(), 0);

    s->animatableSet(5, 3.0f); // joint 1 to (0, 3, 0)
    draw(meshOf(model, 1));
    const std::vector<GlCall> uniforms = rc.gl.named("glUniform4fv");
    ASSERT_EQ(uniforms.size(), 1u);
    // Offset 12 is the start of joint 1 and 7 its y translation.
    EXPECT_EQ(uniforms[0].floats[12 + 7], 3.0f) << "drawing brought the vertex matrices up to date";
    meshOf(model, 1).surfaces[0]->removeFrom(rc.context);
    scene.remove(model);

    // the camera never culls; the sphere follows the anchor joint (1)
    Qo::Fp::PerspectiveCamera camera;
    EXPECT_EQ(meshOf(model).bound(*model.nodes[4], camera), 3);
    Qo::BoundingSphere_float sphere;
    meshOf(model).getBoundingSphere(*model.nodes[4], sphere);
    // The record's sphere is centred on the origin, so its centre in the world is the anchor
    // joint's position.
    EXPECT_EQ(sphere.centre, Point3_float(0, 3, 0));
    Qo::Matrix_float matrix;
    EXPECT_EQ(meshOf(model).getModelMatrix(*model.nodes[4], matrix), 0u);
    EXPECT_EQ(matrix, Qo::Matrix_float::identity);
    s->animatableSet(0, Qo::Quaternion_float(0, 0, 0, 1));
    Qo::Matrix_float mirror = Qo::Matrix_float::identity;
    // Negating one axis alone turns the matrix into a mirror image, and the value returned by
    // getModelMatrix changes from 0 to 4.
    mirror.m[0] = -1;
    s->animatableSet(0, mirror);
    EXPECT_EQ(meshOf(model).getModelMatrix(*model.nodes[4], matrix), 4u);
}

TEST_F(SkinnedMeshes, CopiesRemapTheirSkeletonByPosition) {
    auto record = skinnedMeshRecord(0, {0, 0, 0, 1}, {skinnedVertex({1, 0, 0, 0}, 0x688023, {1, 0, 0, 0})});
    ASSERT_TRUE(loadModel(model, writer({record}).build()));
    Qo::Fp::Model copy;
    model.copyTo(copy, 3, false);
    auto& cloned = meshOf(copy);
    ASSERT_NE(&cloned, &meshOf(model));
    // Node 1 of the copy is J0, whose skeleton is the one that the copied mesh must refer to.
    auto* joint = dynamic_cast<Qo::Fp::Joint*>(copy.nodes[1]);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(cloned.skeleton(), joint->skeleton.get()) << "the copy's own skeleton";
    EXPECT_NE(cloned.skeleton(), meshOf(model).skeleton());
    // Only the mesh and the skeleton are new; the geometry is the one the source uses.
    EXPECT_EQ(cloned.surfaces[0]->geometry, meshOf(model).surfaces[0]->geometry);
}

TEST_F(SkinnedMeshes, BadSkinnedRecordsFailTheLoad) {
    const SurfaceRecord good = skinnedVertex({1, 0, 0, 0}, 0x688023, {1, 0, 0, 0});
    SurfaceRecord badSkeleton = good;
    // The collection holds a single skeleton, so 0 is the only valid index.
    badSkeleton.skeleton = 1;
    SurfaceRecord badCode = good;
    // Attribute 2 is the one for the blend indices; the position and the weights stay as they
    // were.
    badCode.streams[0].attributes[2] = shortAttribute(28, 10);
    SurfaceRecord badIndexType = good;
    badIndexType.indexType = 0;
    const struct {
        const char* what;
        TypedRecord mesh;
    } cases[] = {
        {"a skeleton index past the collection", skinnedMeshRecord(0, {0, 0, 0, 1}, {badSkeleton})},
        {"an anchor past the skeleton", skinnedMeshRecord(3, {0, 0, 0, 1}, {good})},
        {"short code 10", skinnedMeshRecord(0, {0, 0, 0, 1}, {badCode})},
        {"no index list", skinnedMeshRecord(0, {0, 0, 0, 1}, {badIndexType})},
    };
    // The control case: anchor 2 is the last of the three joints and loads, so the failure with 3
    // comes from the bound and not from the rest of the record.
    ASSERT_TRUE(loadModel(model, writer({skinnedMeshRecord(2, {0, 0, 0, 1}, {good})}).build()));
    for (const auto& c : cases) {
        Qo::Fp::Model m;
        EXPECT_FALSE(loadModel(m, writer({c.mesh}).build())) << c.what;
    }
    ModelWriter noSkeletons = writer({skinnedMeshRecord(0, {0, 0, 0, 1}, {good})});
    noSkeletons.components.erase(noSkeletons.components.begin());
    // The joint nodes go as well, which leaves the mesh as the one thing that asks for a skeleton.
    noSkeletons.root = transformable("R", nullptr, {meshPlacement("skin", 0)});
    Qo::Fp::Model m;
    EXPECT_FALSE(loadModel(m, noSkeletons.build())) << "no skeleton collection";
}

} // namespace
