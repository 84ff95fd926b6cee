/*
 * Loads lights from model bytes and checks their fields, their animation targets, what they do to
 * a Graphics when set on, and what their clones become. The fixture writes a two-node model, reads
 * it back and hands out the light as a reference into that model. Loading, transforms and drawing
 * state therefore all take part: the light's world matrix comes from its parent and ends up as the
 * model matrix of the Graphics.
 */
#include "Qo/Light.h"
#include "Qo/Graphics.h"
#include "Qo/Model.h"

#include "support/ModelFixture.h"
#include "support/ModelMatrices.h"
#include "support/gl/RecordedContext.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

namespace {

using namespace Qo::Fp;
using qotest::ModelWriter;

class Lights : public qotest::ModelFixture {
protected:
    // Root transformable moved by (1, 2, 3) with one light under it.
    template <class T> T& load(uint32_t typeId, const qotest::Bytes& own) {
        ModelWriter w;
        qotest::TransformableFields fields;
        fields.space.name = "light";
        // Element 13 is the y translation, so the light sits at (0, 5, 0) under its parent and at
        // (1, 2 + 5, 3) = (1, 7, 3) in the world.
        fields.local[13] = 5;
        w.root = qotest::transformable("root", qotest::placed(1, 2, 3).data(),
                                       {qotest::transformableNode(typeId, fields, own)});
        EXPECT_TRUE(qotest::loadModel(model, w.build()));
        // Node 0 is the root and node 1 its child. A cast to a reference throws on a wrong type,
        // so a misread type id cannot pass unnoticed.
        return dynamic_cast<T&>(*model.nodes[1]);
    }

    Qo::Fp::Model model;
};

// Counting values make a misplaced field show: colour c, component i reads 4c + i + 1, so
// colours[1][3] is 8, and the thirteenth value goes to further.
const std::vector<float> directionalValues = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

TEST_F(Lights, DirectionalRecordAndItsAnimationTargets) {
    DirectionalLight& light =
        load<DirectionalLight>(qotest::directionalLightTypeId, qotest::writeFloats(directionalValues));
    EXPECT_TRUE(light.enabled);
    EXPECT_EQ(light.colours[0][0], 1);
    EXPECT_EQ(light.colours[1][3], 8);
    EXPECT_EQ(light.colours[2][0], 9);
    EXPECT_EQ(light.further, 13);

    // One three-component value goes to both the second and the third colour.
    light.animatableSet(DirectionalLight::colourTarget, Qo::Point3_float(-1, -2, -3));
    for (int c = 1; c < 3; ++c) {
        EXPECT_EQ(light.colours[c][0], -1) << c;
        EXPECT_EQ(light.colours[c][2], -3) << c;
    }
    EXPECT_EQ(light.colours[1][3], 8) << "the fourth components stay";
    EXPECT_EQ(light.colours[2][3], 12);
    EXPECT_EQ(light.colours[0][0], 1) << "the first colour stays";
    EXPECT_EQ(light.local.getTranslation(), Qo::Point3_float(0, 5, 0));

    light.animatableSet(DirectionalLight::furtherTarget, 0.75f);
    EXPECT_EQ(light.further, 0.75f);
    light.animatableSet(16, 0.25f);
    EXPECT_FALSE(light.visible) << "other targets reach the transformable";
    // Targets 0 and 7 are handled by the transformable as well, so they must leave the light's own
    // further value alone.
    light.animatableSet(0, 4.0f);
    light.animatableSet(7, Qo::Point3_float(6, 7, 8));
    EXPECT_EQ(light.local.getTranslation(), Qo::Point3_float(6, 7, 8));
    EXPECT_EQ(light.further, 0.75f);
}

TEST_F(Lights, SetOnPutsTheWorldMatrixOnTheGraphicsAndCountsEvenWhenCurrent) {
    DirectionalLight& light =
        load<DirectionalLight>(qotest::directionalLightTypeId, qotest::writeFloats(directionalValues));
    qotest::RecordedContext recorded;
    Qo::Graphics graphics(recorded.context);
    int index = 0;
    light.setOn(index, graphics);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(graphics.model.getTranslation(), Qo::Point3_float(1, 7, 3));
    EXPECT_EQ(light.dirtyFlags & Space::dirtyWorldMatrix, 0u);

    // Wiping the matrix shows that the second call sets it again even though the light has no
    // world matrix left to recompute.
    graphics.model.loadIdentity();
    light.setOn(index, graphics);
    EXPECT_EQ(index, 2) << "the world matrix was current";
    EXPECT_EQ(graphics.model.getTranslation(), Qo::Point3_float(1, 7, 3));
}

TEST_F(Lights, ClonesKeepTheDirectionalValuesAndMakeAnAmbientLightPlain) {
    DirectionalLight& light =
        load<DirectionalLight>(qotest::directionalLightTypeId, qotest::writeFloats(directionalValues));
    Qo::ModelMeta from, to;
    // The caller owns the clone, so it is put into a unique_ptr at once.
    std::unique_ptr<Space> copy(light.clone(0, from, to));
    auto* directional = dynamic_cast<DirectionalLight*>(copy.get());
    ASSERT_NE(directional, nullptr);
    EXPECT_TRUE(directional->enabled);
    EXPECT_EQ(directional->colours[2][3], 12);
    EXPECT_EQ(directional->further, 13);
    EXPECT_EQ(directional->local.getTranslation(), Qo::Point3_float(0, 5, 0));

    // The fixture has a single model, so it is emptied before the next load; the light reference
    // must not be used after this.
    model.destroy();
    qotest::Bytes value;
    qotest::putU32(value, 0xABCD);
    AmbientLight& ambient = load<AmbientLight>(qotest::ambientLightTypeId, value);
    EXPECT_EQ(ambient.value, 0xABCDu);
    int index = 0;
    qotest::RecordedContext recorded;
    Qo::Graphics graphics(recorded.context);
    // An ambient light takes no index, so the counter stays at 0, unlike with a directional light.
    ambient.setOn(index, graphics);
    EXPECT_EQ(index, 0);
    std::unique_ptr<Space> plain(ambient.clone(0, from, to));
    EXPECT_EQ(plain->getTypeInfo().typeId, int(qotest::transformableTypeId));
}

} // namespace
