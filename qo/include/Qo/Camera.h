#pragma once

// Camera nodes: a transformable with a frustum and a cached view matrix (the inverse of the
// world matrix, out of date while dirty bit 3 is set). Orthographic and perspective cameras
// come from model files; the mirrored (oblique) and stereo cameras are built when drawing.
// Operations a kind does not support stop the program (a programming error).

#include "Qo/Frustum.h"
#include "Qo/Transformable.h"

namespace Qo::Fp {

class Scene;

// The creator of a kind that cannot be stored in a file: it has no instance, so a record
// naming the kind fails as an unknown type.
class Camera_creator : public Space_creator {
public:
    Space* create(InputStream& stream, ModelMeta& meta) const override = 0;
};

// Type id 0x1200; abstract.
class Camera : public TypeInfoableDerived<0x1200, Transformable, Camera, Camera_creator> {
public:
    static constexpr const char* m_typeName = "Fp::Camera";
    static constexpr uint32_t dirtyView = 0x8u;

    mutable Matrix_float view;

    Camera() {}
    Camera(InputStream& stream, ModelMeta& meta) : Base(stream, meta) {}

    void addTo(Scene& scene) override;
    void removeFrom(Scene& scene) override;
    using Transformable::addTo;

    virtual const Frustum& frustum() const = 0;
    // World point to normalised device coordinates.
    virtual Point3_float project(Point3_float p) const;
    // View-space point (from normalised device coordinates) to world space.
    virtual Point3_float unproject(Point3_float p) const;
    virtual int bound(Point3_float p) const;
    virtual int bound(const BoundingSphere_float& sphere) const;
    virtual int bound(const Matrix_float& m, const BoundingSphere_float& sphere) const;
    virtual void setAspectRatio_keepHorizontal(float aspect);
    virtual void setAspectRatio_keepVertical(float aspect);

    // The view matrix, recomputed (world matrix first when stale) while bit 3 is set.
    const Matrix_float& currentViewMatrix() const;

protected:
    [[noreturn]] void unsupported(const char* operation) const;

private:
    typedef TypeInfoableDerived<0x1200, Transformable, Camera, Camera_creator> Base;
};

class OrthoCamera_creator : public Space_creator {
public:
    Space* create(InputStream& stream, ModelMeta& meta) const override;
};

// Type id 0x1201: the Transformable record, then left, right, bottom, top, near, far.
class OrthoCamera : public TypeInfoableDerived<0x1201, Camera, OrthoCamera, OrthoCamera_creator> {
public:
    static constexpr const char* m_typeName = "Fp::OrthoCamera";
    OrthoFrustum orthoFrustum;

    OrthoCamera() {}
    OrthoCamera(InputStream& stream, ModelMeta& meta);

    void set(const OrthoFrustum& f) { orthoFrustum.set(f.left, f.right, f.bottom, f.top, f.near, f.far); }
    const Frustum& frustum() const override { return orthoFrustum; }
    // bottom = left / aspect, top = right / aspect.
    void setAspectRatio_keepHorizontal(float aspect) override;
    // left = bottom * aspect, right = top * aspect.
    void setAspectRatio_keepVertical(float aspect) override;
    Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;

private:
    typedef TypeInfoableDerived<0x1201, Camera, OrthoCamera, OrthoCamera_creator> Base;
};

class ObliquePerspectiveCamera;

// The perspective family's further slot: the same frustum as frustum().
class PerspectiveCameraBase : public Camera {
public:
    using Camera::Camera;
    virtual const Frustum& perspectiveFrustum() const { return frustum(); }
};

class PerspectiveCamera_creator : public Space_creator {
public:
    Space* create(InputStream& stream, ModelMeta& meta) const override;
};

// Type id 0x1202: the Transformable record, then horizontal fov, aspect, near, far.
class PerspectiveCamera : public TypeInfoableDerived<0x1202, PerspectiveCameraBase, PerspectiveCamera,
                                                     PerspectiveCamera_creator> {
public:
    static constexpr const char* m_typeName = "Fp::PerspectiveCamera";
    static constexpr int fovTarget = 1024;
    PerspectiveFrustum perspective;

    PerspectiveCamera() {}
    PerspectiveCamera(InputStream& stream, ModelMeta& meta);

    void set(const PerspectiveFrustum& f) { perspective.values = f.values; }
    const Frustum& frustum() const override { return perspective; }
    int bound(Point3_float p) const override;
    int bound(const BoundingSphere_float& sphere) const override;
    // The sphere moved by m, its radius scaled by m's longest axis row.
    int bound(const Matrix_float& m, const BoundingSphere_float& sphere) const override;
    void setAspectRatio_keepHorizontal(float aspect) override;
    void setAspectRatio_keepVertical(float aspect) override;
    // 1024: the horizontal field of view; other targets reach the transformable.
    void animatableSet(int targetSlot, float value) override;
    using Transformable::animatableSet;
    Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;
    // The camera that sees the mirror image in the plane n.p + d = 0, its near plane the
    // mirror plane shifted by offset.
    void getMirrored(ObliquePerspectiveCamera& out, Plane plane, float offset) const;

private:
    typedef TypeInfoableDerived<0x1202, PerspectiveCameraBase, PerspectiveCamera, PerspectiveCamera_creator>
        Base;
};

// Never in files: supplies the view and the oblique projection of a reflection pass.
class ObliquePerspectiveCamera
    : public TypeInfoableDerived<0, PerspectiveCameraBase, ObliquePerspectiveCamera, Camera_creator> {
public:
    static constexpr const char* m_typeName = "Fp::ObliquePerspectiveCamera";
    ObliquePerspectiveFrustum oblique;

    const Frustum& frustum() const override { return oblique; }
    Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;
};

// The stereo cameras' common part: s and s * zero-parallax distance as skew and shift.
template <class F> class StereoCamera : public PerspectiveCameraBase {
public:
    F stereoFrustum;

    void set(const PerspectiveFrustum& f) { stereoFrustum.values = f.values; }
    const Frustum& frustum() const override { return stereoFrustum; }
    // s = farParallax * far / (far - zeroParallaxDistance); a zero-parallax distance at the
    // far distance keeps the old values (the inputs can come from the player's profile).
    void setStereo_parallaxAtFarPlane(float zeroParallaxDistance, float farParallax);
    Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;
};

// Never in files.
class StereoPerspectiveCamera : public TypeInfoableDerived<0, StereoCamera<StereoPerspectiveFrustum>,
                                                           StereoPerspectiveCamera, Camera_creator> {
public:
    static constexpr const char* m_typeName = "Fp::StereoPerspectiveCamera";
};

// Never in files.
class StereoMarginPerspectiveCamera
    : public TypeInfoableDerived<0, StereoCamera<StereoMarginPerspectiveFrustum>,
                                 StereoMarginPerspectiveCamera, Camera_creator> {
public:
    static constexpr const char* m_typeName = "Fp::StereoMarginPerspectiveCamera";
};

} // namespace Qo::Fp

namespace Qo {

// The orthographic camera of a shadow pass. Never in files; a copy stays this kind.
class ShadowOrthoCamera
    : public TypeInfoableDerived<0, Fp::OrthoCamera, ShadowOrthoCamera, Fp::Camera_creator> {
public:
    static constexpr const char* m_typeName = "ShadowOrthoCamera";

    Fp::Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;
};

} // namespace Qo
