/*
 * Provides the shared behaviour of drawable objects: passing a surface's material to or from a
 * graphics context, finding a surface by its material's name, and reporting whether a node's world
 * matrix mirrors.
 */
#include "Qo/Renderable.h"

#include "Qo/GraphicsContext.h"
#include "Qo/Log.h"
#include "Qo/Material.h"
#include "Qo/ModelMeta.h"
#include "Qo/Space.h"

#include <cstring>

namespace Qo::Fp {

bool namesMatch(const IString& name, const PureString& wanted) {
    const int length = name.getLength();
    // Lengths are compared first, and two empty names match without their text pointers being
    // touched.
    return length == wanted.getLength() &&
           (length == 0 || std::memcmp(name.getText(), wanted.getText(), size_t(length)) == 0);
}

void RenderableSurfaceBase::upload(GraphicsContext& context, bool flag) {
    context.updateManagers();
    material()->upload(context, flag);
}

void RenderableSurfaceBase::removeFrom(GraphicsContext& context) {
    material()->removeFrom(context);
}

const RenderableSurface* Renderable::getSurfaceByMaterialName(const PureString& name) const {
    for (int i = 0; i < nSurfaces(); ++i) {
        const RenderableSurface* s = surface(i);
        // Null surfaces and surfaces without a material are skipped; the first match wins.
        if (s && s->material() && namesMatch(s->material()->name, name))
            return s;
    }
    log_scene.log_(LogLevel_ERROR, "No surface has the material %n", name);
    return nullptr;
}

// The cast is valid because this overload runs on a non-const object.
RenderableSurface* Renderable::getSurfaceByMaterialName(const PureString& name) {
    return const_cast<RenderableSurface*>(
        static_cast<const Renderable*>(this)->getSurfaceByMaterialName(name));
}

unsigned Renderable::getModelMatrix(const Space& node, Matrix_float& out) const {
    out = node.currentWorldMatrix();
    const float* m = out.m;
    // A negative determinant of the upper 3x3 part means that the matrix mirrors, which reverses
    // triangle winding.
    const float determinant = m[8] * (m[1] * m[6] - m[2] * m[5]) + m[9] * (m[2] * m[4] - m[0] * m[6]) +
                              m[10] * (m[0] * m[5] - m[1] * m[4]);
    return determinant < 0 ? mirrored : 0;
}

void Processable::addTo(ModelMeta& meta) {
    meta.addProcessable(*this);
}

} // namespace Qo::Fp
