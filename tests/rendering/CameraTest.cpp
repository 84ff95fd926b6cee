/*
 * Tests the camera nodes: projection and its inverse, cached matrices, aspect ratio changes,
 * bounds, mirroring, stereo values, cloning, loading from model data and use by the graphics
 * object. Moving a camera only marks its matrices stale, and the next call that needs them
 * recomputes them. Several tests prove this by writing a wrong value into a cached matrix and
 * checking that it is used as it stands. Most expected numbers can be worked out by hand from the
 * simple frusta chosen.
 */
#include "Qo/Camera.h"
#include "Qo/Graphics.h"
#include "Qo/Model.h"

#include "support/ModelFixture.h"
#include "support/ModelMatrices.h"
#include "support/gl/RecordedContext.h"
#include "writers/ModelWriter.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace Qo::Fp;
using Qo::Matrix_float;
using Qo::Point3_float;

// 90 degrees in radians. The tangent of half of it is 1, so at distance d the view reaches d to
// either side, which keeps the expected values simple.
constexpr float quarterTurn = 1.5707964f;

// Sets the whole local matrix through the animation entry point, which also marks the cached
// matrices stale; writing to local directly would not go through that step.
void place(Transformable& node, const Matrix_float& local) {
    node.animatableSet(0, local);
}

Matrix_float matrix(const qotest::Matrix16& values) {
    Matrix_float m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = values[size_t(i)];
    return m;
}

TEST(Cameras, ProjectThenUnprojectReturnsAPointOnTheViewAxis) {
    PerspectiveCamera camera;
    camera.perspective.set(quarterTurn, 1.5f, 1, 100);
    Point3_float ndc = camera.project({0, 0, -10});
    EXPECT_EQ(ndc.x, 0);
    EXPECT_EQ(ndc.y, 0);
    Point3_float back = camera.unproject(ndc);
    EXPECT_NEAR(back.z, -10, 1e-4);

    place(camera, matrix(qotest::placed(1, 2, 3)));
    // From a camera at (1, 2, 3) this point is 23 units straight ahead. Depth loses precision with
    // distance, hence the wider tolerance for z.
    back = camera.unproject(camera.project({1, 2, -20}));
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 2, 1e-4);
    EXPECT_NEAR(back.z, -20, 1e-3);
}

TEST(Cameras, TheViewMatrixIsInvertedOncePerChange) {
    PerspectiveCamera camera;
    place(camera, matrix(qotest::placed(0, 0, 5)));
    // The result is ignored; the call is there to make the camera bring its matrices up to date.
    camera.project({0, 0, 0});
    EXPECT_EQ(camera.dirtyFlags & (Camera::dirtyView | Space::dirtyWorldMatrix), 0u);
    EXPECT_EQ(camera.view.getTranslation(), Point3_float(0, 0, -5));

    // Element 14 is the z translation. The planted -50 can only reach the projection if the view
    // matrix is not computed again.
    camera.view.m[14] = -50; // a cached view is used as it stands
    EXPECT_NEAR(camera.project({0, 0, 0}).z, camera.perspective.project({0, 0, -50}).z, 1e-6);

    place(camera, matrix(qotest::placed(0, 0, 7)));
    EXPECT_NE(camera.dirtyFlags & Camera::dirtyView, 0u) << "moving marks the view stale";
    camera.project({0, 0, 0});
    // The recomputed view has replaced the planted value: the inverse of a move by 7 is a move by
    // -7.
    EXPECT_EQ(camera.view.getTranslation(), Point3_float(0, 0, -7));
}

TEST(Cameras, AspectRatioChangesKeepTheNamedExtent) {
    PerspectiveCamera perspective;
    perspective.perspective.set(quarterTurn, 1, 1, 100);
    perspective.setAspectRatio_keepVertical(2);
    // The vertical half extent is 1 at distance 1. Keeping it while the aspect ratio becomes 2
    // makes the horizontal half extent 2, and the full angle is twice its arc tangent, about
    // 126.87 degrees.
    EXPECT_NEAR(perspective.perspective.horizontalFov(), 2 * std::atan(2.0f), 1e-6);
    EXPECT_NEAR(perspective.perspective.horizontalFov() * 180 / 3.14159265f, 126.87f, 0.01f);
    EXPECT_EQ(perspective.perspective.values.aspect, 2);
    perspective.setAspectRatio_keepHorizontal(1);
    EXPECT_NEAR(perspective.perspective.horizontalFov(), 2 * std::atan(2.0f), 1e-6);
    EXPECT_EQ(perspective.perspective.values.aspect, 1);

    OrthoCamera ortho;
    ortho.orthoFrustum.set(-2, 2, -5, 5, 1, 10);
    ortho.setAspectRatio_keepHorizontal(2);
    // The width of 4 is kept, so aspect ratio 2 gives a height of 2, from -1 to 1.
    EXPECT_EQ(ortho.orthoFrustum.bottom, -1);
    EXPECT_EQ(ortho.orthoFrustum.top, 1);
    ortho.setAspectRatio_keepVertical(3);
    // Continues from the height of 2 just set: aspect ratio 3 gives a width of 6, from -3 to 3.
    EXPECT_EQ(ortho.orthoFrustum.left, -3);
    EXPECT_EQ(ortho.orthoFrustum.right, 3);
}

TEST(Cameras, AnimationTarget1024SetsOnlyTheFieldOfView) {
    PerspectiveCamera camera;
    camera.perspective.set(1, 2, 3, 4);
    camera.animatableSet(PerspectiveCamera::fovTarget, 0.5f);
    EXPECT_EQ(camera.perspective.horizontalFov(), 0.5f);
    // The horizontal scale is 1 over the tangent of half the angle, so it has to follow the new
    // field of view of 0.5.
    EXPECT_EQ(camera.perspective.values.sx, 1 / std::tan(0.25f));
    EXPECT_EQ(camera.perspective.values.aspect, 2);
    EXPECT_EQ(camera.local, Matrix_float::identity);
    camera.animatableSet(1, 6.0f);
    EXPECT_EQ(camera.local.getTranslation(), Point3_float(0, 6, 0)) << "other targets move the node";
    EXPECT_EQ(camera.perspective.horizontalFov(), 0.5f);
}

TEST(Cameras, BoundWithAMatrixScalesTheRadiusByItsLongestAxis) {
    PerspectiveCamera camera;
    camera.perspective.set(quarterTurn, 1, 1, 100);
    const Qo::BoundingSphere_float small{{0, 0, -5}, 4};
    // The side planes are 10 / sqrt(2), about 7.07, away from the centre. A radius of 4 fits
    // inside and gives 1, a radius of 8 crosses them and gives 3, and a point behind the camera
    // gives 0.
    EXPECT_EQ(camera.bound(Matrix_float::identity, {{0, 0, -10}, 4}), 1);
    // Scaling by 2 moves the centre from -5 to -10 and doubles the radius to 8, which is the same
    // sphere as in the next check.
    EXPECT_EQ(camera.bound(matrix(qotest::placed(0, 0, 0, 2)), small), 3) << "radius 8 crosses the sides";
    EXPECT_EQ(camera.bound({{0, 0, -10}, 8}), 3);
    EXPECT_EQ(camera.bound(Point3_float(0, 0, -10)), 1);
    EXPECT_EQ(camera.bound(Point3_float(0, 0, 10)), 0);
}

TEST(Cameras, MirroredCameraSeesTheReflectionInThePlane) {
    PerspectiveCamera camera;
    camera.perspective.set(quarterTurn, 1.25f, 1, 100);
    // At (0, 5, 0) looking down -y: its z axis points along +y.
    place(camera, matrix({1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 5, 0, 1}));
    ObliquePerspectiveCamera mirrored;
    camera.getMirrored(mirrored, Qo::Plane({0, 1, 0}, 0), 0);
    const Matrix_float& frame = mirrored.currentWorldMatrix();
    // Reflection in the plane y = 0 turns the position (0, 5, 0) into (0, -5, 0) and the z axis
    // from +y to -y.
    EXPECT_EQ(frame.getTranslation(), Point3_float(0, -5, 0));
    EXPECT_EQ(frame.getRow3(2), Qo::Vector3_float(0, -1, 0));
    EXPECT_EQ(mirrored.oblique.values.aspect, 1.25f);
    EXPECT_EQ(mirrored.oblique.values.sx, camera.perspective.values.sx);

    // Points of the mirror plane lie on the clip plane in the mirrored camera's view space.
    for (Point3_float world : {Point3_float(3, 0, 2), Point3_float(-1, 0, -4)}) {
        Point3_float v = mirrored.currentViewMatrix().transform(world);
        const float* c = mirrored.oblique.clipPlane;
        // The plane equation gives 0 for points on the plane, so the clip plane must be expressed
        // in the mirrored camera's view space for this to hold.
        EXPECT_NEAR(c[0] * v.x + c[1] * v.y + c[2] * v.z + c[3], 0, 1e-4);
    }
    // The camera sees through the plane: its own position lies behind the clip plane.
    const float* c = mirrored.oblique.clipPlane;
    // The point at y = -1 lies between the mirrored camera at y = -5 and the mirror plane, which
    // fixes the sign of the plane: that side is positive.
    Point3_float below = mirrored.currentViewMatrix().transform(Point3_float(0, -1, 0));
    EXPECT_GT(c[0] * below.x + c[1] * below.y + c[2] * below.z + c[3], 0);
}

TEST(Cameras, StereoValuesFromTheParallaxAtTheFarPlane) {
    StereoPerspectiveCamera camera;
    camera.stereoFrustum.set(quarterTurn, 1, 1, 100);
    camera.setStereo_parallaxAtFarPlane(10, 0.9f);
    // The values fit parallax = skew - shift / depth, being 0 at the first argument and the second
    // argument at the far plane: 1 - 10 / 10 = 0 and 1 - 10 / 100 = 0.9.
    EXPECT_NEAR(camera.stereoFrustum.stereo.horizontalSkew, 1, 1e-6);
    EXPECT_NEAR(camera.stereoFrustum.stereo.horizontalShift, 10, 1e-5);
    // Zero parallax at the far plane contradicts a parallax of 0.5 there, so no solution exists
    // and the earlier values stay.
    camera.setStereo_parallaxAtFarPlane(100, 0.5f);
    EXPECT_NEAR(camera.stereoFrustum.stereo.horizontalSkew, 1, 1e-6) << "zero parallax at the far plane";
    EXPECT_NEAR(camera.stereoFrustum.stereo.horizontalShift, 10, 1e-5);

    StereoMarginPerspectiveCamera margin;
    margin.stereoFrustum.set(quarterTurn, 1, 1, 50);
    margin.setStereo_parallaxAtFarPlane(25, 1);
    // Same relation with the far plane at 50: 2 - 50 / 25 = 0 and 2 - 50 / 50 = 1.
    EXPECT_EQ(margin.stereoFrustum.stereo.horizontalSkew, 2);
    EXPECT_EQ(margin.stereoFrustum.stereo.horizontalShift, 50);
}

TEST(Cameras, TheShadowCameraIsAFileLessOrthographicKindThatCopiesAsItself) {
    Qo::TypeInfo::update();
    const Qo::TypeInfo& type = Qo::ShadowOrthoCamera::m_stypeInfo;
    EXPECT_STREQ(type.name, "ShadowOrthoCamera");
    EXPECT_EQ(type.typeId, 0);
    EXPECT_EQ(type.base, &OrthoCamera::m_stypeInfo);
    EXPECT_TRUE(type.isKindOf(Camera::m_stypeInfo));

    Qo::ShadowOrthoCamera camera;
    EXPECT_EQ(&camera.getTypeInfo(), &type);
    OrthoFrustum f;
    f.set(-4, 4, -1, 1, 1, 20);
    camera.set(f);
    camera.setAspectRatio_keepHorizontal(2);
    // The width of 8 divided by the aspect ratio 2 is a height of 4, so top is 2, and the copy
    // below must carry the adjusted bottom of -2.
    EXPECT_EQ(camera.orthoFrustum.top, 2);
    Qo::ModelMeta a, b;
    std::unique_ptr<Space> copy(camera.clone(0, a, b));
    auto* shadow = dynamic_cast<Qo::ShadowOrthoCamera*>(copy.get());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->orthoFrustum.bottom, -2);
    EXPECT_EQ(shadow->orthoFrustum.far, 20);
}

TEST(CamerasDeathTest, OperationsACameraLacksNameClassAndOperation) {
    OrthoCamera ortho;
    // The expected text is a regular expression, so the parentheses are escaped. It names the
    // concrete class, not the base the operation was declared in.
    EXPECT_DEATH(ortho.bound(Point3_float(0, 0, -1)),
                 "Fp::OrthoCamera::bound\\(Point3_float\\): not supported");
    StereoPerspectiveCamera stereo;
    EXPECT_DEATH(stereo.setAspectRatio_keepVertical(2),
                 "Fp::StereoPerspectiveCamera::setAspectRatio_keepVertical: not supported");
}

class CameraRecords : public qotest::ModelFixture {};

TEST_F(CameraRecords, BothKindsLoadAndCloneWithTheirFrusta) {
    qotest::ModelWriter w;
    qotest::TransformableFields fields;
    fields.space.name = "ortho";
    qotest::TransformableFields perspectiveFields;
    perspectiveFields.space.name = "perspective";
    perspectiveFields.local[12] = 4;
    // The orthographic record lists left, right, bottom, top, near and far; the perspective record
    // lists field of view, aspect ratio, near and far.
    w.root =
        qotest::transformable("root", nullptr,
                              {qotest::transformableNode(qotest::orthoCameraTypeId, fields,
                                                         qotest::writeFloats({-1, 2, -3, 4, 5, 6})),
                               qotest::transformableNode(qotest::perspectiveCameraTypeId, perspectiveFields,
                                                         qotest::writeFloats({1, 1.5f, 0.5f, 50}))});
    Model model;
    ASSERT_TRUE(qotest::loadModel(model, w.build()));
    // Node 0 is the root, and its children follow in the order they were written.
    auto& ortho = dynamic_cast<OrthoCamera&>(*model.nodes[1]);
    EXPECT_EQ(ortho.orthoFrustum.left, -1);
    EXPECT_EQ(ortho.orthoFrustum.far, 6);
    auto& perspective = dynamic_cast<PerspectiveCamera&>(*model.nodes[2]);
    EXPECT_EQ(perspective.perspective.values.fov, 1);
    EXPECT_EQ(perspective.perspective.values.far, 50);
    // The vertical scale is not in the record; it is derived on loading as the aspect ratio over
    // the tangent of half the field of view.
    EXPECT_EQ(perspective.perspective.values.sy, 1.5f / std::tan(0.5f));
    EXPECT_EQ(perspective.local.getTranslation(), Point3_float(4, 0, 0));

    Qo::ModelMeta a, b;
    std::unique_ptr<Space> copy(perspective.clone(Space::copyName, a, b));
    auto& cloned = dynamic_cast<PerspectiveCamera&>(*copy);
    EXPECT_EQ(cloned.perspective.values.sy, perspective.perspective.values.sy);
    EXPECT_EQ(cloned.local.getTranslation(), Point3_float(4, 0, 0));
    std::unique_ptr<Space> orthoCopy(ortho.clone(0, a, b));
    EXPECT_EQ(dynamic_cast<OrthoCamera&>(*orthoCopy).orthoFrustum.top, 4);
}

TEST_F(CameraRecords, TheAbstractCameraFailsTheLoad) {
    qotest::ModelWriter w;
    w.root = qotest::transformable(
        "root", nullptr, {qotest::transformableNode(qotest::cameraTypeId, {}, qotest::writeFloats({1}))});
    Model model;
    // A record of the abstract camera type makes the whole load return false.
    EXPECT_FALSE(qotest::loadModel(model, w.build()));
}

TEST(GraphicsCamera, SetCameraTakesWorldViewAndProjectionRefreshingStaleMatricesOnce) {
    qotest::RecordedContext rc;
    Qo::Graphics graphics(rc.context);
    PerspectiveCamera camera;
    camera.perspective.set(quarterTurn, 2, 1, 11);
    place(camera, matrix(qotest::placed(1, 2, 3)));
    // Set before the camera, so setCamera has to combine this model matrix with the new view: z is
    // -4 - 3 = -7.
    graphics.setModelMatrix(matrix(qotest::placed(0, 0, -4)));

    graphics.setCamera(camera);
    EXPECT_EQ(camera.dirtyFlags & (Camera::dirtyView | Space::dirtyWorldMatrix), 0u);
    EXPECT_EQ(graphics.cameraWorld.getTranslation(), Point3_float(1, 2, 3));
    EXPECT_EQ(graphics.view.getTranslation(), Point3_float(-1, -2, -3));
    // The graphics object points at the camera's own frustum and does not copy it, so the camera
    // must outlive that use.
    EXPECT_EQ(graphics.frustum, &camera.frustum());
    Matrix_float projection;
    camera.perspective.load_openGl(projection);
    EXPECT_EQ(graphics.projection, projection);
    EXPECT_EQ(graphics.worldView.getTranslation(), Point3_float(-1, -2, -7));

    // A planted value again: it would be overwritten if setCamera inverted the world matrix
    // although nothing had changed.
    camera.view.m[12] = 9; // fresh matrices are not recomputed
    graphics.setCamera(camera);
    EXPECT_EQ(graphics.view.m[12], 9);
}

} // namespace
