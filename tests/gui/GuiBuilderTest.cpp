// The GUI data builder's models, clips and textures load back through the engine's readers.

#include "Qo/Animation.h"
#include "Qo/BitmapLoader.h"
#include "Qo/EffectMaterial.h"
#include "Qo/InputStream.h"
#include "Qo/Model.h"
#include "Qo/Renderable.h"
#include "Qo/Texture.h"
#include "Qo/TransformableKinds.h"

#include "support/ModelFixture.h"
#include "writers/GuiModelBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace qotest;

// Takes the length from the string instead of looking for a zero, and puts "" in place of a null
// pointer, which std::string must not be given.
std::string text(const Qo::IString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

class GuiBuilder : public ModelFixture {};

TEST_F(GuiBuilder, ModelsKeepNamesKindsSizesVisibilityAndMaterials) {
    GuiModelDescription d;
    GuiNode hidden = guiDummy("Marker");
    // The node is copied into the list of children below, so the flag has to be cleared before
    // that.
    hidden.visible = false;
    d.root.children = {
        guiSpace("Buttons", {guiRectangle("Touch", 2.5f, 0.75f), guiTextRectangle("Caption", 4, 1)}),
        guiPlane("Icon", 1, 2, 1).at(3, 4, 5), hidden};
    GuiMaterial plain;
    plain.name = "Plain";
    plain.effectSource = "technique Main { pass P0 { } pass Restore { } }\n";
    // Tinted shares the effect source of Plain and differs in name, priority and one parameter.
    GuiMaterial tinted = plain;
    tinted.name = "Tinted";
    tinted.priority = 7;
    tinted.parameters = {floatsParameter("color", 2, {0.5f, 0.25f, 1, 1})};
    // The order matters: the last argument of the Icon plane, 1, picks Tinted from this list.
    d.materials = {plain, tinted};

    Qo::Fp::Model model;
    ASSERT_TRUE(loadModel(model, buildGuiModel(d)));
    // The cast gives null both when no node has this name and when the node is of another kind, so
    // one check covers the two.
    auto* touch =
        dynamic_cast<Qo::Fp::Transformable_MaxRectangle*>(model.findSpaceByName(Qo::PureString("Touch")));
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch->width(), 2.5f);
    EXPECT_EQ(touch->height(), 0.75f);
    EXPECT_EQ(text(touch->parent->name), "Buttons");
    auto* caption =
        dynamic_cast<Qo::Fp::Transformable_MaxRectangle*>(model.findSpaceByName(Qo::PureString("Caption")));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->width(), 4.0f);
    Qo::Fp::Space* marker = model.findSpaceByName(Qo::PureString("Marker"));
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->visible);

    Qo::Fp::Space* icon = model.findSpaceByName(Qo::PureString("Icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getTypeInfo().typeId, 0x1002);
    // Both checks have to pass before surface(0) is read.
    ASSERT_NE(icon->renderable.get(), nullptr);
    ASSERT_EQ(icon->renderable->nSurfaces(), 1);
    auto* material = dynamic_cast<Qo::EffectMaterial*>(icon->renderable->surface(0)->material());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(text(material->name), "Tinted");
    EXPECT_EQ(material->priority, 7u);
    // Only color is given in the description, and the effect source declares no parameters, so the
    // other names must come from what the builder adds.
    for (const char* name : {"color", "alpha", "saturation", "textureSaturation", "fadeHorizontal",
                             "fadeVertical", "textureSampler"})
        EXPECT_GE(material->findParameterIndexByName(Qo::PureString(name)), 0) << name;
    // The plane uses Tinted, so this shows that the other material of the list is kept too.
    EXPECT_NE(model.findMaterialByName(Qo::PureString("Plain")), nullptr);
}

TEST_F(GuiBuilder, ClipsKeepTheirNamesAndFrames) {
    // Clips are numbered in the order given here: "in" is 0, "hit" 1 and "out" 2. An unknown name
    // gives -1.
    const Bytes bytes = buildGuiAnimation({{"in", 0, 10}, {"hit", 10, 20}, {"out", 20, 30}}, 30);
    Qo::Fp::Animation animation;
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(animation.loadableLoad("a.qoa", stream, nullptr));
    EXPECT_EQ(animation.findClipIndexByName(Qo::PureString("hit")), 1);
    EXPECT_EQ(animation.findClipIndexByName(Qo::PureString("out")), 2);
    EXPECT_EQ(animation.findClipIndexByName(Qo::PureString("missing")), -1);
    // Frames go in as whole numbers and come back as floats. Values this small are exact in a
    // float, so plain equality is enough.
    EXPECT_EQ(animation.clips[1].start, 10.0f);
    EXPECT_EQ(animation.clips[1].end, 20.0f);
}

TEST_F(GuiBuilder, TexturesKeepTheirPixels) {
    // Six pixels for 3 by 2, no two alike, so a swapped channel or a shifted row would show.
    const std::vector<std::array<uint8_t, 4>> pixels = {{255, 0, 0, 255}, {0, 255, 0, 128},
                                                        {0, 0, 255, 0},   {10, 20, 30, 40},
                                                        {50, 60, 70, 80}, {90, 100, 110, 120}};
    const Bytes bytes = buildGuiTexture(3, 2, pixels);
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    // The smart pointer owns the texture; the cast pointer below only borrows it.
    std::unique_ptr<Qo::Texture> loaded(Qo::BitmapLoader::sloadTexture(stream, nullptr, nullptr));
    auto* texture = dynamic_cast<Qo::PlaneTexture*>(loaded.get());
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->width, 3);
    ASSERT_EQ(texture->height, 2);
    // The loop below relies on four bytes a pixel: pixel 4, channel 2 is byte 4 * 4 + 2 = 18 and
    // must be 70.
    ASSERT_EQ(texture->format, Qo::PixelFormat_RGBA8888);
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(texture->pixels[i * 4 + size_t(c)], pixels[i][size_t(c)]) << i << " " << c;
}

} // namespace
