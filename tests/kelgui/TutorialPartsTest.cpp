// The tutorial's companions without the layer: the background blend (0.05 a frame, textures in
// parameters 4, 3 and 2, weights in 5, 6 and 7), the highlight changer (out, in, loop) and the
// hint dummies under an orthographic and a perspective camera.

#include "KEL_GUI/Layers/TutorialParts.h"

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Texture.h"

#include "gui/support/TouchFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace qotest;

// Parameters keep floats as raw words, so the bits are copied out; a numeric conversion of the
// word would give a different value.
float valueAt(const Qo::EffectMaterial& m, int index) {
    float v = 0.0f;
    std::memcpy(&v, m.parameters[index].words, sizeof v);
    return v;
}

// A material with the blender's eight parameters: textures at 2, 3 and 4, floats at 5, 6, 7.
void addParameters(Qo::EffectMaterial& m) {
    // Slots 0 and 1 are plain floats that no check reads; they are there so that the tested
    // indices 2 to 7 exist.
    for (int i = 0; i < 8; ++i) {
        Qo::EffectMaterial::Parameter& p = m.parameters.add();
        p.kind = i >= 2 && i <= 4 ? Qo::EffectMaterial::Kind_Texture : Qo::EffectMaterial::Kind_Float;
        if (p.kind == Qo::EffectMaterial::Kind_Texture)
            p.words[0] = uint32_t(-1);
    }
}

TEST(TutorialBlender, FadesByAStepPerFrameIntoTheMaterialsParameters) {
    Qo::EffectMaterial material;
    addParameters(material);
    cGUIQOTexture table, plunger;
    // Two separate texture objects, so the pointer checks can tell which one landed in which slot.
    table.m_Texture = new Qo::PlaneTexture();
    plunger.m_Texture = new Qo::PlaneTexture();
    cTextureBlender blender;
    // A new blender starts at full weight and heads downwards, so the first update already fades
    // without a call to SetDirection().
    EXPECT_EQ(blender.m_Weight, 1.0f);
    EXPECT_EQ(blender.m_Direction, -1.0f);
    blender.Init(&material, table, plunger);
    blender.Update();
    EXPECT_NEAR(blender.m_Weight, 0.95f, 1e-6f);
    // The first texture given to Init() fills both slots 4 and 3, the second fills slot 2. The
    // weights in 5 and 6 add up to 1: after one step of 0.05 they are 0.95 and 0.05.
    EXPECT_EQ(material.parameters[4].texture.get(), table.GetTexture());
    EXPECT_EQ(material.parameters[3].texture.get(), table.GetTexture());
    EXPECT_EQ(material.parameters[2].texture.get(), plunger.GetTexture());
    EXPECT_NEAR(valueAt(material, 5), 0.95f, 1e-6f);
    EXPECT_NEAR(valueAt(material, 6), 0.05f, 1e-6f);
    EXPECT_EQ(valueAt(material, 7), 0.0f);
    // Starts at 1 because one update has already run; 19 more steps of 0.05 bring the weight to 0.
    // The limit of 100 ends the loop if the weight never gets there.
    int frames = 1;
    while (blender.m_Weight > 0.0f && frames < 100) {
        blender.Update();
        ++frames;
    }
    EXPECT_EQ(frames, 20) << "a full fade takes 20 frames";
    blender.Update();
    EXPECT_EQ(blender.m_Weight, 0.0f) << "held at the end";
    blender.SetDirection(1.0f);
    // Five updates more than the 20 a full fade needs, to show that the weight also stops at 1 on
    // the way up. Slot 6 then holds 1 - 1 = 0.
    for (int i = 0; i < 25; ++i)
        blender.Update();
    EXPECT_EQ(blender.m_Weight, 1.0f);
    EXPECT_EQ(valueAt(material, 6), 0.0f);

    // Destroy() has to empty both sides: the material's texture slots and the blender's own
    // textures.
    blender.Destroy();
    for (int i : {2, 3, 4})
        EXPECT_EQ(material.parameters[i].texture.get(), nullptr) << i;
    EXPECT_EQ(blender.m_Textures[0].GetTexture(), nullptr);
}

TEST(TutorialDummies, OrthographicCameraPlacesByDisplayPixelsAndTheHudLayout) {
    TableHudLayoutData hud;
    hud.launchX = 300, hud.launchY = 200;
    hud.camX = 20, hud.camY = 10;
    hud.pauseX = 60, hud.pauseY = 12;
    hud.dmdX = 160, hud.dmdY = 5;
    // For an orthographic camera the scale is 1 whatever the distance and field of view, so the
    // positions below are plain display pixels.
    const float c = TutorialCameraScale(true, 10.0f, 1.0f, 320.0f);
    EXPECT_EQ(c, 1.0f);
    const sTutorialDummies d = PlaceTutorialDummies(320, 240, c, false, hud);
    EXPECT_EQ(d.launch.x, 300.0f);
    EXPECT_EQ(d.launch.y, 200.0f);
    // The places not taken from the layout derive from the display size: the plunger sits at
    // (width, height), the left flipper at (0, height) and the centre nudge at half the width, 320
    // / 2 = 160.
    EXPECT_EQ(d.plunger.x, 320.0f);
    EXPECT_EQ(d.plunger.y, 240.0f);
    EXPECT_EQ(d.rightFlipper.x, 320.0f);
    EXPECT_EQ(d.leftFlipper.x, 0.0f);
    EXPECT_EQ(d.leftFlipper.y, 240.0f);
    EXPECT_EQ(d.centreNudge.x, 160.0f);
    EXPECT_EQ(d.centreNudge.y, 0.0f);
    EXPECT_EQ(d.rightNudge.x, 320.0f);
    EXPECT_EQ(d.background.x, 160.0f);
    EXPECT_EQ(d.background.y, 240.0f);
    EXPECT_EQ(d.camera.x, 20.0f);
    EXPECT_EQ(d.pause.y, 12.0f);
    // Portrait ignores the layout's launch position of 300, 200 and works from the display: x is
    // 240 / 2 = 120 and y is 0.84 * 320 = 268.8.
    const sTutorialDummies p = PlaceTutorialDummies(240, 320, c, true, hud);
    EXPECT_EQ(p.launch.x, 120.0f) << "portrait: low in the middle";
    EXPECT_NEAR(p.launch.y, 0.84f * 320.0f, 1e-4f);

    // Translations: the display centre is the origin, a corner half the display away.
    const Qo::Point2_float centre = TutorialNodeTranslation(320, 240, Qo::Point2_float{160, 120});
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.y, 0.0f);
    // The axes are crossed: the x translation follows the display's y, and the y translation its
    // x. On this display a pixel is 0.01 units, so the corner gives (120 - 0) * 0.01 = 1.2 and
    // (160 - 0) * 0.01 = 1.6.
    const Qo::Point2_float corner = TutorialNodeTranslation(320, 240, Qo::Point2_float{0, 0});
    EXPECT_NEAR(corner.x, 1.2f, 1e-6f);
    EXPECT_NEAR(corner.y, 1.6f, 1e-6f);
}

TEST(TutorialDummies, APerspectiveCameraScalesTheDisplayAndTheButtonsButNotTheDotMatrix) {
    TableHudLayoutData hud;
    hud.launchX = 300, hud.launchY = 200;
    hud.camX = 20, hud.camY = 10;
    hud.dmdX = 160, hud.dmdY = 5;
    // The angle is in radians, here 60 degrees. Half of it has a tangent of about 0.577, so the
    // scale is 10 * 200 * 0.577 / 320, about 3.61, and the plunger's x comes to about 1155.
    const float fov = 3.14159265f / 3.0f;
    const float c = TutorialCameraScale(false, 10.0f, fov, 320.0f);
    EXPECT_NEAR(c, 10.0f * 200.0f * std::tan(fov / 2) / 320.0f, 1e-5f);
    const sTutorialDummies d = PlaceTutorialDummies(320, 240, c, false, hud);
    EXPECT_NEAR(d.plunger.x, 320.0f * c, 1e-3f);
    EXPECT_NEAR(d.plunger.y, 240.0f * c, 1e-3f);
    EXPECT_NEAR(d.centreNudge.x, 160.0f * c, 1e-3f);
    EXPECT_NEAR(d.launch.x, 300.0f * c, 1e-3f);
    EXPECT_NEAR(d.camera.y, 10.0f * c, 1e-4f);
    // The dot matrix keeps its layout position unscaled, unlike the launch and camera buttons
    // above.
    EXPECT_EQ(d.dotMatrix.x, 160.0f);
    EXPECT_EQ(d.dotMatrix.y, 5.0f);
}

// "Root.Hint1" and "Root.Hint2" are model nodes with in, out and loop clips of 0.2 s.
class TutorialMovie : public TouchRig {
protected:
    // The model and animation files are written before build() loads the movie that names them.
    // Both hints use the same files but are separate nodes, each with its own player.
    void SetUp() override {
        TouchRig::SetUp();
        GuiModelDescription base;
        base.root.children = {guiDummy("Driven"), guiPlane("P", 0.5f, 0.5f)};
        base.materials = {movieMaterial("M")};
        write("base.qom", buildGuiModel(base));
        GuiModelDescription hint;
        hint.root.children = {guiDummy("Driven"), guiPlane("H", 0.2f, 0.2f)};
        hint.materials = {movieMaterial("M")};
        write("hint.qom", buildGuiModel(hint));
        // The order of this list sets the clip numbers the tests compare with: 0 is in, 1 is out
        // and 2 is loop. Six frames in 0.2 s make 30 frames a second.
        write("hint.qoa", buildGuiAnimation({{"in", 0, 6}, {"out", 6, 12}, {"loop", 12, 18}}, 18));
        const std::string hintNode = "Class = cGUIQOModelNode\n File = hint.qom\n"
                                     "    Anim = { Class = cGUIQOAnimNode\n File = hint.qoa } ";
        write("t.cfg", "Root = { Class = cGUIQOModelNode\n File = base.qom\n"
                       "  Hint1 = { " +
                           hintNode + "}\n  Hint2 = { " + hintNode + "} }\n");
        build({{"A", "t.cfg"}});
    }
    // Gives null for a player that was not initialised, so the test can stop with an assertion.
    // The node itself must exist, as it is dereferenced first.
    cGameGUIQOAnim* anim(const char* path) {
        return static_cast<cGUIQOAnimNode*>(node("A", path))->m_Player.IsInitialized()
                   ? &static_cast<cGUIQOAnimNode*>(node("A", path))->m_Player
                   : nullptr;
    }
    void run(cAnimationChanger& changer, int n) {
        for (int i = 0; i < n; ++i) {
            // The movie advances before the changer looks, so a clip that ends in this frame is
            // noticed in the same round.
            frames(1);
            changer.Update();
        }
    }
    // Returns -1 for a stopped player, so a clip number counts only while it is playing.
    static int clip(const cGameGUIQOAnim* a) { return a->m_Playing ? a->m_Clip : -1; }
};

TEST_F(TutorialMovie, TheChangerPlaysTheOldHighlightOutAndTheNewOneInThenLoops) {
    cGameGUIQOAnim* one = anim("Root.Hint1.Anim");
    cGameGUIQOAnim* two = anim("Root.Hint2.Anim");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    cAnimationChanger changer;
    changer.SetTarget(one);
    changer.Update();
    // With no earlier highlight there is nothing to play out, so the changer goes straight to the
    // in clip.
    EXPECT_EQ(changer.m_State, cAnimationChanger::State_In);
    EXPECT_EQ(clip(one), 0);
    run(changer, 20);
    EXPECT_EQ(changer.m_State, cAnimationChanger::State_Idle);
    EXPECT_EQ(clip(one), 2);
    EXPECT_TRUE(one->m_Loop);

    changer.SetTarget(two);
    changer.Update();
    EXPECT_EQ(changer.m_State, cAnimationChanger::State_Out);
    EXPECT_EQ(clip(one), 1);
    EXPECT_EQ(clip(two), -1) << "the new one waits for the old one's out";
    // The first run outlasts the old highlight's out clip and makes the new one current; the
    // second outlasts its in clip, leaving it in the loop.
    run(changer, 20);
    EXPECT_EQ(changer.m_Current, two);
    run(changer, 20);
    EXPECT_EQ(clip(two), 2);

    // A null target still plays the current highlight out, but no in clip follows and the changer
    // comes to rest with nothing playing.
    changer.SetTarget(nullptr);
    run(changer, 30);
    EXPECT_EQ(changer.m_State, cAnimationChanger::State_Idle);
    EXPECT_EQ(changer.m_Current, nullptr) << "no highlight";
    EXPECT_EQ(clip(two), -1);
}

TEST_F(TutorialMovie, ANodeIsPlacedOnTheScreenAxesKeepingItsDepthOnlyWhenAsked) {
    cGUIQOMovieNodeOwner owner;
    owner.Set(screen("A")->m_Movie, Qo::PureString("Root.Hint1"));
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(owner.m_Node);
    ASSERT_NE(model, nullptr);
    // Elements 12, 13 and 14 hold the x, y and depth of the translation; the depth of -3 is set
    // first to see whether placing the node preserves it.
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    m.m[14] = -3.0f;
    model->SetOffsetMatrix(m);
    // With the crossed axes, the point (0, 240) gives x = (120 - 240) * 0.01 = -1.2 and y = (160 -
    // 0) * 0.01 = 1.6.
    PlaceTutorialNode(owner, 320, 240, Qo::Point2_float{0, 240}, true);
    EXPECT_NEAR(model->m_OffsetMatrix.m[12], -1.2f, 1e-6f);
    EXPECT_NEAR(model->m_OffsetMatrix.m[13], 1.6f, 1e-6f);
    EXPECT_EQ(model->m_OffsetMatrix.m[14], -3.0f) << "the background keeps its depth";
    // The last argument decides about the depth: false resets it to 0, even though the node still
    // held -3 from the call before.
    PlaceTutorialNode(owner, 320, 240, Qo::Point2_float{320, 0}, false);
    EXPECT_NEAR(model->m_OffsetMatrix.m[12], 1.2f, 1e-6f);
    EXPECT_NEAR(model->m_OffsetMatrix.m[13], -1.6f, 1e-6f);
    EXPECT_EQ(model->m_OffsetMatrix.m[14], 0.0f);
}

} // namespace
