// Movie node owners: binding and lookup, visibility, typed views of the wrong kind, fade
// borders through the inverse world matrix and their degenerate ends, render priorities; and
// model animations driving a model node through an owner.

#include "GUI/GUIModelAnimation.h"
#include "GUI/GUIQOMovieNodeOwner.h"

#include "Qo/EffectMaterial.h"
#include "Qo/Model.h"
#include "Qo/Renderable.h"
#include "Qo/Space.h"
#include "Qo/Transformable.h"
#include "Qo/TransformableKinds.h"

#include "gui/support/MovieFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace qotest;
using Movie = Qo::SharedPointer<cGUIQOMovie>;

// "owner.qom": a plane "Card" (material "CardMat", priority 5) at (2, 1) scaled by (2, 0.5),
// a 4 x 2 rectangle "Clip", a space "Deco" holding the plane "Star" ("StarMat", priority 3)
// and a dummy "Slot"; "badge.qom": a plane "Face" ("FaceMat").
class MovieOwner : public MovieFixture {
protected:
    Movie movie;

    // The movie is loaded but not shown, so a test that needs it visible calls Show itself.
    void SetUp() override {
        MovieFixture::SetUp();
        GuiModelDescription owner;
        GuiNode card = guiPlane("Card", 1, 1, 0);
        card.local[0] = 2.0f;
        card.local[5] = 0.5f;
        card.at(2, 1, 0);
        owner.root.children = {card, guiRectangle("Clip", 4, 2),
                               guiSpace("Deco", {guiPlane("Star", 1, 1, 1)}), guiDummy("Slot")};
        // The priorities in the models, 5, 3 and 2, differ from the RenderPriority values of the
        // nodes, so a test can tell which of the two ended up in a material.
        owner.materials = {movieMaterial("CardMat", 5), movieMaterial("StarMat", 3)};
        write("owner.qom", buildGuiModel(owner));
        GuiModelDescription badge;
        badge.root.children = {guiPlane("Face", 1, 1, 0)};
        badge.materials = {movieMaterial("FaceMat", 2)};
        write("badge.qom", buildGuiModel(badge));
        // Card and Tint both work on CardMat, with priorities 4 and 8, so the order in which the
        // nodes are visited decides the result. Badge is a second model nested in the first and
        // placed at the dummy Slot.
        write("owner.cfg",
              "Root = { Class = cGUIQOModelNode\n File = owner.qom\n"
              "  Card = { Class = cGUIQOPlaneNode\n Plane = Card\n RenderPriority = 4 }\n"
              "  Deco = { Class = cGUIQOSpaceOwnerNode\n SpaceName = Star\n RenderPriority = 6 }\n"
              "  Clip = { Class = cGUIQOClipAreaNode\n Rectangle = Clip }\n"
              "  Tint = { Class = cGUIQOMaterialNode\n Material = CardMat\n RenderPriority = 8 }\n"
              "  Group = { Class = cGUIQOGroupNode\n"
              "    Badge = { Class = cGUIQOModelNode\n File = badge.qom\n PosDummy = Slot\n"
              "      Face = { Class = cGUIQOPlaneNode\n Plane = Face\n RenderPriority = 1 } } }\n"
              "  Info = { Class = cGUIQODataNode\n Tooltip = hello } }\n");
        movie = load("owner.cfg");
    }
    void TearDown() override {
        movie = Movie();
        MovieFixture::TearDown();
    }

    // The path has to lead to a model node, because the result of AsModel is used unchecked.
    // Materials are looked up per model: FaceMat is found through Root.Group.Badge and not through
    // Root.
    Qo::EffectMaterial* material(const char* model, const char* name) {
        cGUIQOMovieNodeOwner o;
        o.Set(movie, Qo::PureString(model));
        return dynamic_cast<Qo::EffectMaterial*>(o.AsModel()->findMaterialByName(Qo::PureString(name)));
    }
    // Reads the four floats of one fade parameter, in the order start offset, start slope, end
    // slope, end offset. The parameter has to exist, since its index is not checked.
    static std::array<float, 4> fade(Qo::EffectMaterial* m, const char* name) {
        const int i = m->findParameterIndexByName(Qo::PureString(name));
        return {m->parameters[i].floatAt(0), m->parameters[i].floatAt(1), m->parameters[i].floatAt(2),
                m->parameters[i].floatAt(3)};
    }
};

TEST_F(MovieOwner, LookupStartsAtTheChildrenAndMissingPathsBindNothing) {
    cGUIQOMovieNodeOwner root;
    root.Set(movie, Qo::PureString("Root"));
    ASSERT_TRUE(root.IsValid());
    // The path is relative to the bound node and leaves out its own name, while GetNode on the
    // movie wants the full path from Root. That is why Root.Card finds nothing from here.
    cGUIQOMovieNode* face = root.FindNodeByName(Qo::PureString("Group.Badge.Face"));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(root.GetNodeByName(Qo::PureString("Group.Badge.Face")), face);
    EXPECT_EQ(face, movie->GetNode(Qo::PureString("Root.Group.Badge.Face")));
    EXPECT_EQ(root.FindNodeByName(Qo::PureString("Root.Card")), nullptr);

    cGUIQOMovieNodeOwner missing;
    missing.Set(movie, Qo::PureString("Root.Nothing"));
    EXPECT_FALSE(missing.IsValid());
    // A lookup through an owner that is bound to nothing gives null, so callers may chain it
    // without testing IsValid first.
    EXPECT_EQ(missing.FindNodeByName(Qo::PureString("Card")), nullptr);
    root.Invalidate();
    EXPECT_FALSE(root.IsValid());
    // Invalidate also lets go of the movie, so an owner that is no longer used does not keep it
    // alive.
    EXPECT_FALSE(root.m_Movie);
}

TEST_F(MovieOwner, IsVisibleFollowsTheMovieAndTheShownFlagNotTheVisibleFlag) {
    cGUIQOMovieNodeOwner card;
    card.Set(movie, Qo::PureString("Root.Card"));
    // The node and its owner answer different questions: the node reports its own flag, which is
    // set although the movie is still hidden.
    EXPECT_TRUE(card.m_Node->IsVisible());
    EXPECT_FALSE(card.IsVisible()); // movie hidden
    movie->Show();
    EXPECT_TRUE(card.IsVisible());
    card.Hide();
    EXPECT_FALSE(card.m_Node->IsVisible());
    // Hiding through the owner clears only the node's flag. The owner still reports true, because
    // the movie is shown.
    EXPECT_TRUE(card.IsVisible());
    card.Show();
    movie->Hide();
    EXPECT_FALSE(card.IsVisible());
}

TEST_F(MovieOwner, TypedViewsOfAnotherKindGiveNullAndKindOperationsDoNothing) {
    movie->Show();
    cGUIQOMovieNodeOwner data, card;
    data.Set(movie, Qo::PureString("Root.Info"));
    card.Set(movie, Qo::PureString("Root.Card"));
    EXPECT_EQ(data.AsPlane(), nullptr);
    EXPECT_EQ(data.AsModel(), nullptr);
    EXPECT_EQ(data.AsAnim(), nullptr);
    EXPECT_EQ(data.AsSpace(), nullptr);
    EXPECT_EQ(data.AsArea(), nullptr);
    EXPECT_EQ(data.AsMaterial(0), nullptr);
    EXPECT_EQ(data.AsText(), nullptr);
    EXPECT_EQ(card.AsData(), nullptr);
    ASSERT_NE(data.AsData(), nullptr);
    EXPECT_NE(data.AsData()->findConfigValue(Qo::ConstString("Tooltip")), nullptr);
    EXPECT_EQ(card.AsPlane(), card.m_Node);
    // A plane node can also be seen as a space, so a non-null AsSpace does not mean that the node
    // is a space owner.
    EXPECT_NE(card.AsSpace(), nullptr);
    EXPECT_EQ(card.AsMaterial(0), material("Root", "CardMat"));
    // The card has one surface, so index 1 is out of range and gives null.
    EXPECT_EQ(card.AsMaterial(1), nullptr);
    // The result is the fraction of the segment at the hit, from 0 to 1. A value of 2 lies past
    // the end and stands for no hit, both for a node without geometry and for a segment that
    // misses.
    EXPECT_FLOAT_EQ(data.IntersectSegmentMin(Qo::Point3_float(0, 0, 1), Qo::Vector3_float(0, 0, -2)), 2.0f);
    data.SetWorldMatrix(Qo::Matrix_float::identity); // nothing happens
    // The card's centre is at (2, 1): a segment through it hits half-way.
    EXPECT_NEAR(card.IntersectSegmentMin(Qo::Point3_float(2, 1, 1), Qo::Vector3_float(0, 0, -2)), 0.5f,
                1e-5f);
    EXPECT_FLOAT_EQ(card.IntersectSegmentMin(Qo::Point3_float(9, 9, 1), Qo::Vector3_float(0, 0, -2)), 2.0f);
}

TEST_F(MovieOwner, AWorldBorderIsTakenIntoTheMovedScaledNodesFrame) {
    movie->Show();
    cGUIQOMovieNodeOwner card, clip, deco;
    card.Set(movie, Qo::PureString("Root.Card"));
    clip.Set(movie, Qo::PureString("Root.Clip"));
    deco.Set(movie, Qo::PureString("Root.Deco"));
    auto* area = static_cast<cGUIQOClipAreaNode*>(clip.m_Node);
    // Brings m_WorldBorder up to date before it is used, both by SetWorldBorder and for the
    // expected values below.
    area->OnWorldMatrixChanged();
    card.SetWorldBorder(clip, 0);
    // The clip's points in the card's frame: x' = (x - 2) / 2, y' = (y - 1) / 0.5.
    float lx[4], ly[4];
    for (int i = 0; i < 4; ++i) {
        lx[i] = (area->m_WorldBorder[i].x - 2.0f) / 2.0f;
        ly[i] = (area->m_WorldBorder[i].y - 1.0f) / 0.5f;
    }
    // The first ramp rises from v[0] to v[1] and the second from v[3] to v[2], each stored as a
    // slope and an offset. With 0, 1, 3, 4 the slopes are 1 and 1 / (3 - 4) = -1, the offsets 1
    // and 4 * -1 + 1 = -3. The tolerance grows with the expected value, since a narrow ramp gives
    // large numbers.
    auto expect = [](const std::array<float, 4>& got, const float(&v)[4]) {
        const float a = 1.0f / (v[1] - v[0]), b = 1.0f / (v[2] - v[3]);
        const float want[4] = {v[0] * a + 1.0f, a, b, v[3] * b + 1.0f};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-4f * std::max(1.0f, std::fabs(want[i]))) << i;
    };
    Qo::EffectMaterial* cardMat = material("Root", "CardMat");
    expect(fade(cardMat, "fadeHorizontal"), lx);
    expect(fade(cardMat, "fadeVertical"), ly);
    EXPECT_TRUE(cardMat->flagWord & 0x1000000u);

    // A space owner uses its material 0 in its own (unmoved) frame.
    deco.SetWorldBorder(clip, 0);
    float wx[4], wy[4];
    for (int i = 0; i < 4; ++i) {
        wx[i] = area->m_WorldBorder[i].x;
        wy[i] = area->m_WorldBorder[i].y;
    }
    expect(fade(material("Root", "StarMat"), "fadeHorizontal"), wx);
    expect(fade(material("Root", "StarMat"), "fadeVertical"), wy);

    // A material without the two parameters is left alone.
    Qo::EffectMaterial* star = material("Root", "StarMat");
    const auto starBefore = fade(star, "fadeHorizontal");
    // Only one of the two parameters is renamed, so the check below shows that the other is not
    // written alone either. The flag is cleared to see whether the call sets it again.
    star->parameters[star->findParameterIndexByName(Qo::PureString("fadeVertical"))].name =
        Qo::IString(Qo::PureString("renamed"));
    star->flagWord &= ~0x1000000u;
    Qo::Matrix_float moved = Qo::Matrix_float::identity;
    // The clip is moved so that a border written by mistake would differ from the old one; with
    // the clip in place the comparison could not fail.
    moved.m[12] = 0.3f;
    area->m_Rectangle->setWorldMatrix(moved);
    area->OnWorldMatrixChanged();
    deco.SetWorldBorder(clip, 0);
    EXPECT_EQ(fade(star, "fadeHorizontal"), starBefore);
    EXPECT_FALSE(star->flagWord & 0x1000000u);
    moved.m[12] = 0.0f;
    area->m_Rectangle->setWorldMatrix(moved);
    area->OnWorldMatrixChanged();

    // A plane lacking the surface is left alone; a group passes surface 0 to each child.
    const auto before = fade(cardMat, "fadeHorizontal");
    // Surface 3 does not exist on the card, so its only material has to keep its values.
    card.SetWorldBorder(clip, 3);
    EXPECT_EQ(fade(cardMat, "fadeHorizontal"), before);
    cGUIQOMovieNodeOwner group;
    group.Set(movie, Qo::PureString("Root.Group"));
    // The same 3 still reaches the badge's face, because a group does not pass on the index it was
    // given.
    group.SetWorldBorder(clip, 3);
    EXPECT_NE(fade(material("Root.Group.Badge", "FaceMat"), "fadeHorizontal"),
              (std::array<float, 4>{0, 0, 0, 0}));
}

// When two points of a ramp coincide its slope would be a division by zero, so 10000 with a sign
// takes its place. For 1, 1, 3, 2 the difference x3 - x0 is 1, a becomes 10000 and the offset
// 10001. For 0, 1, 2, 2 it is 2 and b becomes -10000. At a difference of exactly 0 the second
// slope is positive.
TEST_F(MovieOwner, DegenerateRampsTakeTheirSignFromX3MinusX0) {
    movie->Show();
    cGUIQOMovieNodeOwner card;
    card.Set(movie, Qo::PureString("Root.Card"));
    Qo::EffectMaterial* m = material("Root", "CardMat");
    struct Case {
        float x0, x1, x2, x3, a, b;
    } cases[] = {
        {1, 1, 3, 2, 10000, 1.0f},                               // x3 - x0 >= 0: a = +10000
        {1, 1, 0, -1, -10000, 1.0f}, {0, 1, 2, 2, 1.0f, -10000}, // x3 - x0 > -0: b = -10000
        {0, 1, -2, -2, 1.0f, 10000}, {0, 1, 0, 0, 1.0f, 10000},  // x3 - x0 = 0 is not above -0
    };
    for (const Case& c : cases) {
        // SetBorder takes the points in the node's own frame, so the card's offset and scale play
        // no part. The y values 0 to 3 keep the vertical ramps regular.
        card.SetBorder(card.m_Node, {c.x0, 0}, {c.x1, 1}, {c.x2, 2}, {c.x3, 3}, 0);
        const auto h = fade(m, "fadeHorizontal");
        EXPECT_FLOAT_EQ(h[1], c.a) << c.x0 << " " << c.x1;
        EXPECT_FLOAT_EQ(h[2], c.b) << c.x2 << " " << c.x3;
        EXPECT_FLOAT_EQ(h[0], c.x0 * c.a + 1.0f);
        EXPECT_FLOAT_EQ(h[3], c.x3 * c.b + 1.0f);
    }
}

TEST_F(MovieOwner, RenderPriorityShiftsTheSubtreeAndRestoresEachNodesOwn) {
    movie->Show();
    cGUIQOMovieNodeOwner root;
    root.Set(movie, Qo::PureString("Root"));
    Qo::EffectMaterial* card = material("Root", "CardMat");
    Qo::EffectMaterial* star = material("Root", "StarMat");
    Qo::EffectMaterial* face = material("Root.Group.Badge", "FaceMat");
    // The shift is added to each node's own priority and does not build up along the path: 6 + 5
    // for the star and 1 + 5 for the face, which lies two levels deeper.
    root.SetRenderPriority(5);
    EXPECT_EQ(star->priority, 11u);
    EXPECT_EQ(face->priority, 6u);
    // "Card" and "Tint" share the card material; the material node comes later and wins.
    EXPECT_EQ(card->priority, 13u);
    // Restoring brings back the values of the nodes and not those of the model files, so the star
    // returns to 6 and not to 3. The shared material is written twice again and ends at Tint's 8.
    root.RestoreRenderPriority();
    EXPECT_EQ(star->priority, 6u);
    EXPECT_EQ(face->priority, 1u);
    EXPECT_EQ(card->priority, 8u);
}

TEST_F(MovieOwner, AModelAnimationPlaysToItsTargetAndMovesTheNode) {
    movie->Show();
    cGUIBasicModelAnimation anim;
    auto* badge = node<cGUIQOModelNode>(movie, "Root.Group.Badge");
    anim.SetTarget(movie, badge);
    Qo::Matrix_float end = Qo::Matrix_float::identity;
    end.m[12] = 0.12345f;
    end.m[13] = 1.0f;
    anim.Init(Qo::Matrix_float::identity, end);

    Qo::Matrix_float at;
    anim.Seek_(0.5f, at);
    // Half of 0.12345 is about 0.0617 but comes back as 0.06, so the position is kept to two
    // decimals.
    EXPECT_FLOAT_EQ(at.m[12], 0.06f);
    EXPECT_FLOAT_EQ(at.m[13], 0.5f);

    anim.Seek(0.8f);
    // The speed is given without a direction. The target 0.3 lies below the current 0.8, so PlayTo
    // makes it negative.
    anim.PlayTo(0.3f, 2.0f);
    EXPECT_FLOAT_EQ(anim.m_Speed, -2.0f);
    anim.Update(1e-7f); // too small: nothing
    EXPECT_FLOAT_EQ(anim.m_Position, 0.8f);
    // 0.1 seconds at a speed of -2 move the position from 0.8 to 0.6, still short of the target.
    anim.Update(0.1f);
    EXPECT_NEAR(anim.m_Position, 0.6f, 1e-6f);
    EXPECT_TRUE(anim.m_Playing);
    // Each step brings the model's placement up to date.
    Qo::Fp::Space* root = badge->GetModel()->root;
    // The end matrix moves by 1 in y, so the model's y equals the position of the animation and
    // can be compared with it directly.
    EXPECT_NEAR(root->currentWorldMatrix().getTranslation().y, 0.6f, 1e-5f);
    // A full second would lead to -1.4. The position stops at the target instead, and the
    // animation ends.
    anim.Update(1.0f);
    EXPECT_FLOAT_EQ(anim.m_Position, 0.3f);
    EXPECT_FALSE(anim.m_Playing);
    EXPECT_NEAR(root->currentWorldMatrix().getTranslation().y, 0.3f, 1e-5f);

    anim.PlayTo(0.9f, 2.0f);
    EXPECT_FLOAT_EQ(anim.m_Speed, 2.0f);
    anim.Update(1.0f);
    EXPECT_FLOAT_EQ(anim.m_Position, 0.9f);

    // The ends are stored by direction and not by size: at a negative speed the starting point 0.2
    // goes to m_Max and the other end 0.7 to m_Min, so m_Min may be the larger of the two.
    anim.Play(-1.0f, 0.2f, 0.7f, true);
    EXPECT_FLOAT_EQ(anim.m_Position, 0.2f);
    EXPECT_FLOAT_EQ(anim.m_Min, 0.7f);
    EXPECT_FLOAT_EQ(anim.m_Max, 0.2f);
    anim.Reset();
    EXPECT_FALSE(anim.m_Owner.IsValid());
    EXPECT_FLOAT_EQ(anim.m_Position, 0.0f);
}

} // namespace
