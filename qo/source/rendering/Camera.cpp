/*
 * Moves points between world space and a camera's projection, and tests points and spheres against
 * its frustum. The base class goes through the view matrix, a cached inverse of the world matrix,
 * and then through the frustum that the derived camera supplies. Operations that a camera type
 * does not override end in a fatal error. Orthographic and perspective cameras are read from a
 * stream or cloned, while mirrored and stereo cameras are set up from other values and refuse to
 * be cloned.
 */
#include "Qo/Camera.h"

#include <cmath>

#include "Qo/Fatal.h"
#include "Qo/InputStream.h"
#include "Qo/Scene.h"
#include <algorithm>
#include <cstdio>

namespace Qo::Fp {

// ---- Camera ----

void Camera::addTo(Scene& scene) {
    scene.add(*this);
}
void Camera::removeFrom(Scene& scene) {
    scene.remove(*this);
}

// The inverse is computed only when dirtyView is set, so repeated calls are cheap. Code that
// changes the transform must set the flag, or the old matrix is returned.
const Matrix_float& Camera::currentViewMatrix() const {
    if (dirtyFlags & dirtyView) {
        currentWorldMatrix().getInverse(view);
        dirtyFlags &= ~dirtyView;
    }
    return view;
}

Point3_float Camera::project(Point3_float p) const {
    return frustum().project(currentViewMatrix().transform(p));
}

// The steps of project in reverse order: out of the frustum into camera space, then into the
// world.
Point3_float Camera::unproject(Point3_float p) const {
    return currentWorldMatrix().transform(frustum().unproject(p));
}

void Camera::unsupported(const char* operation) const {
    // snprintf cuts a longer text to fit. The type name comes from getTypeInfo, so the message can
    // name the derived camera.
    char reason[160];
    snprintf(reason, sizeof reason, "%s::%s: not supported", getTypeInfo().name, operation);
    fatal(reason);
}

// This and the overloads below have no return statement: they rely on unsupported not coming back.
int Camera::bound(Point3_float) const {
    unsupported("bound(Point3_float)");
}
int Camera::bound(const BoundingSphere_float&) const {
    unsupported("bound(BoundingSphere_float)");
}
int Camera::bound(const Matrix_float&, const BoundingSphere_float&) const {
    unsupported("bound(Matrix_float, BoundingSphere_float)");
}
void Camera::setAspectRatio_keepHorizontal(float) {
    unsupported("setAspectRatio_keepHorizontal");
}
void Camera::setAspectRatio_keepVertical(float) {
    unsupported("setAspectRatio_keepVertical");
}

// ---- OrthoCamera ----

OrthoCamera::OrthoCamera(InputStream& stream, ModelMeta& meta) : Base(stream, meta) {
    // Base has taken its part of the stream first; the six floats go to set in file order.
    float v[6];
    for (float& f : v)
        f = stream.fread_float();
    orthoFrustum.set(v[0], v[1], v[2], v[3], v[4], v[5]);
}

Space* OrthoCamera_creator::create(InputStream& stream, ModelMeta& meta) const {
    return new OrthoCamera(stream, meta);
}

// Derives the vertical extent from the horizontal one and discards the old: left -4, right 4 and
// aspect 2 give bottom -2 and top 2. The aspect must not be 0.
void OrthoCamera::setAspectRatio_keepHorizontal(float aspect) {
    orthoFrustum.bottom = orthoFrustum.left / aspect;
    orthoFrustum.top = orthoFrustum.right / aspect;
}

// The other way round: bottom -1, top 1 and aspect 1.5 give left -1.5 and right 1.5.
void OrthoCamera::setAspectRatio_keepVertical(float aspect) {
    orthoFrustum.left = orthoFrustum.bottom * aspect;
    orthoFrustum.right = orthoFrustum.top * aspect;
}

// copyTo_ handles the inherited part according to flags; the frustum has to be copied separately.
// The caller receives a new object.
Space* OrthoCamera::clone(unsigned flags, const ModelMeta&, ModelMeta&) const {
    auto* copy = new OrthoCamera;
    copyTo_(*copy, flags);
    copy->set(orthoFrustum);
    return copy;
}

// ---- PerspectiveCamera ----

PerspectiveCamera::PerspectiveCamera(InputStream& stream, ModelMeta& meta) : Base(stream, meta) {
    float v[4];
    for (float& f : v)
        f = stream.fread_float();
    perspective.set(v[0], v[1], v[2], v[3]);
}

Space* PerspectiveCamera_creator::create(InputStream& stream, ModelMeta& meta) const {
    return new PerspectiveCamera(stream, meta);
}

int PerspectiveCamera::bound(Point3_float p) const {
    return perspective.bound(currentViewMatrix().transform(p));
}

// The radius is passed on unchanged, which takes the view matrix to preserve lengths.
int PerspectiveCamera::bound(const BoundingSphere_float& s) const {
    return perspective.boundSphere(currentViewMatrix().transform(s.centre), s.radius);
}

// For a sphere in the space of m. The radius grows by the longest row of m, so with scales 1, 2
// and 3 the squares are 1, 4 and 9 and the factor is 3. Comparing squares leaves one square root
// for the end.
int PerspectiveCamera::bound(const Matrix_float& m, const BoundingSphere_float& s) const {
    float longest = 0;
    for (int r = 0; r < 3; ++r) {
        Vector3_float axis = m.getRow3(r);
        longest = std::max(longest, axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    }
    Point3_float centre = currentViewMatrix().transform(m.transform(s.centre));
    return perspective.boundSphere(centre, s.radius * std::sqrt(longest));
}

void PerspectiveCamera::setAspectRatio_keepHorizontal(float aspect) {
    perspective.setAspectRatio(aspect);
}

void PerspectiveCamera::setAspectRatio_keepVertical(float aspect) {
    // The stored angle is the horizontal one, so the vertical one must be worked out before the
    // aspect changes and set again afterwards. With 90 degrees and aspect 2, tan 45 / 2 is 0.5,
    // which gives about 53 degrees. The code works in radians.
    float vertical = 2 * std::atan(std::tan(perspective.values.fov / 2) / perspective.values.aspect);
    perspective.setAspectRatio(aspect);
    perspective.setVerticalFov(vertical);
}

void PerspectiveCamera::animatableSet(int targetSlot, float value) {
    if (targetSlot == fovTarget)
        perspective.setHorizontalFov(value);
    else
        Transformable::animatableSet(targetSlot, value);
}

Space* PerspectiveCamera::clone(unsigned flags, const ModelMeta&, ModelMeta&) const {
    auto* copy = new PerspectiveCamera;
    copyTo_(*copy, flags);
    copy->set(perspective);
    return copy;
}

// Fills out with this camera reflected in the plane, and with a clip plane along the mirror in
// out's camera space.
void PerspectiveCamera::getMirrored(ObliquePerspectiveCamera& out, Plane plane, float offset) const {
    const Vector3_float& n = plane.normal;
    Matrix_float reflection;
    // Negating both normal and d describes the same plane, so the reflection is the same.
    reflection.loadReflection(-n, -plane.d);
    // The camera's frame first, the reflection last.
    multiply(&out.local, &reflection, &currentWorldMatrix());
    // local was written directly, so what is derived from it must be marked stale before
    // currentViewMatrix is called below.
    if ((out.dirtyFlags & dirtyTransform) != dirtyTransform)
        out.setDirty_(dirtyTransform);
    out.oblique.values = perspective.values;

    Matrix_float normal;
    out.currentViewMatrix().getNormalMatrix(normal);
    // The negated plane, moved by offset: normal (0, 1, 0), d 0 and offset 0.1 give (0, -1, 0,
    // 0.1). As a row vector it is multiplied by the normal matrix, since planes do not transform
    // like points.
    const float row[4] = {-n.x, -n.y, -n.z, offset - plane.d};
    for (int c = 0; c < 4; ++c) {
        float sum = 0;
        for (int r = 0; r < 4; ++r)
            sum += row[r] * normal.m[4 * r + c];
        out.oblique.clipPlane[c] = sum;
    }
}

// ---- cameras built when drawing ----

Space* ObliquePerspectiveCamera::clone(unsigned, const ModelMeta&, ModelMeta&) const {
    unsupported("clone");
}

template <class F>
void StereoCamera<F>::setStereo_parallaxAtFarPlane(float zeroParallaxDistance, float farParallax) {
    float far = stereoFrustum.values.far;
    // Equal distances would divide by zero below; the earlier skew and shift stay in force.
    if (far == zeroParallaxDistance)
        return;
    // With far 100, zero parallax at 20 and far parallax 4, s is 400 / 80 = 5 and the shift is
    // 100. Then s - shift / z is 0 at z = 20 and 4 at z = 100.
    float s = farParallax * far / (far - zeroParallaxDistance);
    stereoFrustum.stereo.horizontalSkew = s;
    stereoFrustum.stereo.horizontalShift = s * zeroParallaxDistance;
}

template <class F> Space* StereoCamera<F>::clone(unsigned, const ModelMeta&, ModelMeta&) const {
    this->unsupported("clone");
}

// The member templates are defined in this source file, so a further frustum type needs its own
// instantiation here.
template class StereoCamera<StereoPerspectiveFrustum>;
template class StereoCamera<StereoMarginPerspectiveFrustum>;

// Only the type record exists: nothing creates such a camera.
namespace {
TypeInfo_WithCreatorDerived<Camera_creator, Camera>
    obliqueStereoPerspectiveCameraType(0, "Fp::ObliqueStereoPerspectiveCamera", nullptr);
}

} // namespace Qo::Fp

namespace Qo {

// Overridden so that a copy keeps this type; the inherited clone would make a plain OrthoCamera.
Fp::Space* ShadowOrthoCamera::clone(unsigned flags, const ModelMeta&, ModelMeta&) const {
    auto* copy = new ShadowOrthoCamera;
    copyTo_(*copy, flags);
    copy->set(orthoFrustum);
    return copy;
}

} // namespace Qo

// Each entry gives an id, the base, the type and its creator. OrthoCamera and PerspectiveCamera
// name their own creators, which build from a stream; the others name Camera_creator.
QO_REGISTER_TYPE_DERIVED(0x1200, Qo::Fp::Transformable, Qo::Fp::Camera, Qo::Fp::Camera_creator)
QO_REGISTER_TYPE_DERIVED(0x1201, Qo::Fp::Camera, Qo::Fp::OrthoCamera, Qo::Fp::OrthoCamera_creator)
QO_REGISTER_TYPE_DERIVED(0x1202, Qo::Fp::PerspectiveCameraBase, Qo::Fp::PerspectiveCamera,
                         Qo::Fp::PerspectiveCamera_creator)
QO_REGISTER_TYPE_DERIVED(0, Qo::Fp::PerspectiveCameraBase, Qo::Fp::ObliquePerspectiveCamera,
                         Qo::Fp::Camera_creator)
QO_REGISTER_TYPE_DERIVED(0, Qo::Fp::StereoCamera<Qo::Fp::StereoPerspectiveFrustum>,
                         Qo::Fp::StereoPerspectiveCamera, Qo::Fp::Camera_creator)
QO_REGISTER_TYPE_DERIVED(0, Qo::Fp::StereoCamera<Qo::Fp::StereoMarginPerspectiveFrustum>,
                         Qo::Fp::StereoMarginPerspectiveCamera, Qo::Fp::Camera_creator)
QO_REGISTER_TYPE_DERIVED(0, Qo::Fp::OrthoCamera, Qo::ShadowOrthoCamera, Qo::Fp::Camera_creator)
