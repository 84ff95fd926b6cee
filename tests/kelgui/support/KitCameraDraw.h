#pragma once

// Draws GUI renderables at their world matrices through the kit camera (3.2 x 2.4 units, depth
// 1-10), given as the one matrix the GUI effects read: golden suites that draw parts of a layer
// or widget without the layer's own render pass.

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/RenderableTextObject.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Graphics.h"
#include "Qo/GraphicsContext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qotest {

template <class R>
void drawThroughKitCamera(Qo::GraphicsContext& ctx, Qo::Graphics& graphics, R& renderable,
                          Qo::EffectMaterial& m, const Qo::Matrix_float& world) {
    float matrices[48];
    for (int block = 0; block < 3; ++block)
        std::memcpy(matrices + 16 * block, world.m, sizeof world.m);
    for (int row = 0; row < 4; ++row) {
        matrices[32 + 4 * row + 0] /= 1.6f;
        matrices[32 + 4 * row + 1] /= 1.2f;
        matrices[32 + 4 * row + 2] *= 0.1f;
    }
    const int n = m.begin(ctx, 0);
    ASSERT_GE(n, 1);
    for (int pass = 0; pass < n; ++pass) {
        Qo::PassParameters_* p = m.beginPass(ctx, pass);
        renderable.render(graphics, p, matrices, unsigned(pass));
        m.endPass(ctx, pass);
    }
    m.end(ctx, n);
    ctx.setVertexAttribArrayEnable(0);
}

inline void drawPlaneThroughKitCamera(Qo::GraphicsContext& ctx, Qo::Graphics& graphics,
                                      cGUIQOPlaneNode* plane) {
    ASSERT_NE(plane, nullptr);
    Qo::Fp::Space* space = plane->m_PlaneSpace;
    auto* m = dynamic_cast<Qo::EffectMaterial*>(space->renderable->surface(0)->material());
    ASSERT_NE(m, nullptr);
    drawThroughKitCamera(ctx, graphics, *space->renderable->surface(0), *m, space->currentWorldMatrix());
}

// Every plane of the tree that is visible with all its parents, in file order.
inline void drawShownPlanesThroughKitCamera(Qo::GraphicsContext& ctx, Qo::Graphics& graphics,
                                            cGUIQOMovieNode* node) {
    if (node == nullptr || !node->IsVisible())
        return;
    if (auto* plane = dynamic_cast<cGUIQOPlaneNode*>(node))
        if (plane->m_PlaneSpace != nullptr && plane->m_PlaneSpace->visible &&
            plane->m_PlaneSpace->renderable != nullptr)
            drawPlaneThroughKitCamera(ctx, graphics, plane);
    for (cGUIQOMovieNode* child : node->m_Children)
        drawShownPlanesThroughKitCamera(ctx, graphics, child);
}

inline void drawTextThroughKitCamera(Qo::GraphicsContext& ctx, Qo::Graphics& graphics,
                                     cRenderableTextObject* t) {
    ASSERT_NE(t, nullptr);
    drawThroughKitCamera(ctx, graphics, t->m_Renderable, *t->m_Material,
                         t->m_Renderable.currentWorldMatrix());
}

} // namespace qotest
