// GUI movies read from movie files: the node tree and path lookup, refusals, show and hide
// without loading, cloning, model placement, animations, space owners, materials, planes,
// groups, linked movies, areas and data.

#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/RTISystem/RTILog.h"

#include "Qo/Animation.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Renderable.h"
#include "Qo/Space.h"
#include "Qo/Texture.h"
#include "Qo/Transformable.h"
#include "Qo/TransformableKinds.h"

#include "gui/support/MovieFixture.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qotest;

using Movie = Qo::SharedPointer<cGUIQOMovie>;

// A null getText() is swapped for an empty literal because std::string cannot be built from a null
// pointer. The size comes from getLength(), not from a search for a terminator.
std::string text(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// The offsets go into elements 12 to 14, the same place getTranslation() reads for position(), so
// translation(0, 0, 5) on a root space gives a position with z 5.
Qo::Matrix_float translation(float x, float y, float z) {
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

Qo::Point3_float position(const Qo::Fp::Space* space) {
    return space->currentWorldMatrix().getTranslation();
}

// The result is null when surface 0 carries some other kind of material. The space must have a
// renderable with at least one surface, since neither is checked here.
Qo::EffectMaterial* materialOf(Qo::Fp::Space* space) {
    return dynamic_cast<Qo::EffectMaterial*>(space->renderable->surface(0)->material());
}

// Looks the sampler up by parameter name and returns a raw pointer, which holds no reference, so
// calling this does not disturb the reference counts the plane test compares. Null means the
// effect has no such parameter or no texture is set on it. The space must carry an effect
// material.
Qo::Texture* samplerOf(Qo::Fp::Space* space) {
    Qo::EffectMaterial* m = materialOf(space);
    const int index = m->findParameterIndexByName(Qo::PureString("textureSampler"));
    return index >= 0 ? m->parameters[index].texture.get() : nullptr;
}

// Compares pointers, so the same plane in another instance of the model does not count as present.
// A null entry in the list does no harm, as it matches no real space.
bool inScene(const Qo::Fp::Scene& scene, const Qo::Fp::Space* space) {
    for (const Qo::Fp::Space* s : scene.renderables)
        if (s == space)
            return true;
    return false;
}

// "panel.qom": a plane "Icon" (material "IconMat", priority 5), a dummy
// "Slot" at x 2, a 2 x 1 rectangle "Touch", a space "Deco" holding the plane "Star"
// ("StarMat", priority 3), and a hidden plane "Ghost". "badge.qom": a plane "Face" and a
// dummy "Pin" at y 1. "clips.qoa": two clips over 30 frames at 30 frames a second.
class GUIMovie : public MovieFixture {
protected:
    // The base fixture is set up first because every write() below depends on it. The last
    // argument of guiPlane is the position in the materials list: Icon takes 0, IconMat, while
    // Star and Ghost both take 1 and so name the same material, StarMat.
    void SetUp() override {
        MovieFixture::SetUp();
        GuiModelDescription panel;
        GuiNode ghost = guiPlane("Ghost", 1, 1, 1);
        panel.root.children = {guiPlane("Icon", 1, 1, 0), guiDummy("Slot").at(2, 0, 0),
                               guiRectangle("Touch", 2, 1), guiSpace("Deco", {guiPlane("Star", 1, 1, 1)}),
                               ghost};
        panel.materials = {movieMaterial("IconMat", 5), movieMaterial("StarMat", 3)};
        write("panel.qom", buildGuiModel(panel));
        GuiModelDescription badge;
        badge.root.children = {guiPlane("Face", 1, 1, 0), guiDummy("Pin").at(0, 1, 0)};
        badge.materials = {movieMaterial("FaceMat", 2)};
        write("badge.qom", buildGuiModel(badge));
        // In seconds the clips are 0 to 1/3 and 1/3 to 1, the second starting on the frame where
        // the first ends. The times expected in the anim test are derived from these ranges.
        write("clips.qoa", buildGuiAnimation({{"in", 0, 10}, {"out", 10, 30}}, 30));
        write("orig.tga", buildGuiTexture(1, 1, {{255, 0, 0, 255}}));
        write("default.tga", buildGuiTexture(1, 1, {{0, 255, 0, 255}}));
        write("custom.tga", buildGuiTexture(1, 1, {{0, 0, 255, 255}}));
    }

    // The file stays under its name after the load, so a test can call load() with that name again
    // for a second movie from the same text.
    Movie loadText(const std::string& name, const std::string& cfg) {
        write(name, cfg);
        return load(name);
    }
};

// Several tests share this tree and some address its nodes by index: Icon 0, Badge 1, Group 2,
// Touch 3, Deco 4, Info 5. Reordering or inserting entries shifts those indices. Other is a second
// top-level group, so that Root has to be picked by name.
const char* const kMenu = "Root = { Class = cGUIQOModelNode\n File = panel.qom\n"
                          "  Icon = { Class = cGUIQOPlaneNode\n Plane = Icon }\n"
                          "  Badge = { Class = cGUIQOModelNode\n File = badge.qom\n PosDummy = Slot\n"
                          "    Face = { Class = cGUIQOPlaneNode\n Plane = Face } }\n"
                          "  Group = { Class = cGUIQOGroupNode\n"
                          "    Star = { Class = cGUIQOPlaneNode\n Plane = Star } }\n"
                          "  Touch = { Class = cGUIQORectangleAreaNode\n Rectangle = Touch }\n"
                          "  Deco = { Class = cGUIQOSpaceOwnerNode\n SpaceName = Deco }\n"
                          "  Info = { Class = cGUIQODataNode\n Tooltip = hello\n DMDClip = 3\n"
                          "    Nested = { Class = cGUIQOGroupNode } } }\n"
                          "Other = { Class = cGUIQOGroupNode }\n";

// ---- the tree and path lookup -------------------------------------------------------------------

TEST_F(GUIMovie, TheRootTreeIsInFileOrderWithNodesNamedByTheirGroups) {
    Movie movie = loadText("menu.cfg", kMenu);
    cGUIQOMovieNode* root = movie->m_Root;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(text(root->m_Name), "Root");
    std::vector<std::string> names;
    for (cGUIQOMovieNode* child : root->m_Children)
        names.push_back(text(child->m_Name));
    EXPECT_EQ(names, (std::vector<std::string>{"Icon", "Badge", "Group", "Touch", "Deco", "Info"}));
    // a file holds one entry per name and level; a second "Icon" comes from code
    root->m_Children.add(root->m_Children[0]->Clone(root));
    // The clone went to the end of the list, at index 6, so indices 0 to 5 still mean the nodes of
    // the file. Index 2 is the group node and index 4 the space owner.
    EXPECT_EQ(root->m_TypeCode, 1);
    EXPECT_EQ(root->m_Children[2]->m_TypeCode, 8);
    EXPECT_EQ(root->m_Children[2]->m_Flags, 5);
    EXPECT_EQ(root->m_Children[4]->m_Flags, 4);

    // Each step of a path has to match a whole name: a prefix such as Roo, a longer name such as
    // Rootx and an empty last step after the dot all give null. With the clone added, Root.Icon
    // fits two children, and the one at index 0 has to win.
    const struct {
        const char* path;
        cGUIQOMovieNode* expected;
    } cases[] = {
        {"Root", root},
        {"Root.", nullptr},
        {"Root.Missing", nullptr},
        {"Rootx.Icon", nullptr},
        {"Roo", nullptr},
        {"Root.Icon", root->m_Children[0]}, // the first of two equal names
        {"Root.Deco", root->m_Children[4]},
        {"Root.Badge.Face", root->m_Children[1]->m_Children[0]},
        {"Root.Group.Star", root->m_Children[2]->m_Children[0]},
        {"Root.Info.Nested", nullptr}, // a data node's groups stay data
    };
    for (const auto& c : cases)
        EXPECT_EQ(movie->GetNode(Qo::PureString(c.path)), c.expected) << c.path;
}

// Both failures leave a movie object whose m_Root is null, so callers may go on calling it without
// a check of their own. The second file exists and parses, but its one group is called Top.
TEST_F(GUIMovie, AMissingFileOrNoRootGivesAnEmptyMovieThatDoesNothing) {
    write("noroot.cfg", "Top = { Class = cGUIQOGroupNode }\n");
    for (const char* name : {"absent.cfg", "noroot.cfg"}) {
        // Built anew in each round and before load(), so the count of 1 covers one file's load and
        // nothing from the round before.
        LogLines lines(log_guimovie);
        Movie movie = load(name);
        EXPECT_EQ(movie->m_Root, nullptr) << name;
        EXPECT_EQ(lines.lines.size(), 1u) << name;
        movie->Show();
        movie->Process(0.1f);
        movie->Hide();
        // The list can be tested as strictly empty here because no space was ever added in this
        // test. After a real Show and Hide it may keep null entries.
        EXPECT_TRUE(scene.renderables.isEmpty());
        EXPECT_EQ(movie->GetNode(Qo::PureString("Root")), nullptr);
    }
}

// A names a class that does not exist, B one that exists but is no movie node. Plain is a value
// and not a group, so it is passed over without a line: four entries, one child, two lines.
TEST_F(GUIMovie, ChildGroupsOfUnknownOrNonNodeClassesAreSkippedWithOneLineEach) {
    LogLines lines(log_rti);
    Movie movie = loadText("odd.cfg", "Root = { Class = cGUIQOGroupNode\n"
                                      "  A = { Class = cNoSuchClass }\n"
                                      "  B = { Class = cTestRoot }\n"
                                      "  C = { Class = cGUIQOGroupNode }\n"
                                      "  Plain = 4 }\n");
    ASSERT_NE(movie->m_Root, nullptr);
    ASSERT_EQ(movie->m_Root->m_Children.getCount(), 1);
    EXPECT_EQ(text(movie->m_Root->m_Children[0]->m_Name), "C");
    EXPECT_EQ(lines.lines.size(), 2u);
}

// ---- show and hide ----------------------------------------------------------------------------

TEST_F(GUIMovie, ShowAndHideLoadNothingAndTwoMoviesHoldTwoInstances) {
    Movie first = loadText("menu.cfg", kMenu);
    Movie second = load("menu.cfg");
    // This first round lets the library create whatever instance it needs. The counts are taken
    // after it, so the three rounds below have to be served entirely from what already exists.
    first->Show();
    Qo::Fp::Model* a = node<cGUIQOModelNode>(first, "Root")->GetModel();
    first->Hide();
    // Both counters are summed so that a file opened by either route would show up as a
    // difference.
    const int opens = files.opens + files.plainOpens;
    const int instances = lib().m_ModelNodes[0].m_Instances.getCount();
    for (int i = 0; i < 3; ++i) {
        first->Show();
        first->Process(0.016f);
        first->Hide();
    }
    EXPECT_EQ(files.opens + files.plainOpens, opens);
    EXPECT_EQ(lib().m_ModelNodes[0].m_Instances.getCount(), instances);

    // With both movies shown at once they cannot share one instance: each needs its own spaces to
    // place, hide and texture. Showing them one after the other would not prove this.
    first->Show();
    second->Show();
    Qo::Fp::Model* b = node<cGUIQOModelNode>(second, "Root")->GetModel();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(node<cGUIQOModelNode>(first, "Root")->GetModel(), b);
    EXPECT_NE(a, nullptr);
    second->Hide();
    first->Hide();
    // An emptied list and a list holding nothing but nulls both pass, since removing a space may
    // leave its slot behind as null. The lambda fails on the first entry that is still a space.
    EXPECT_TRUE(scene.renderables.isEmpty() || [&] {
        for (auto* s : scene.renderables)
            if (s)
                return false;
        return true;
    }());
}

// The clone is taken from a source that is already shown, the harder case: nothing of the source's
// running state, such as its model or plane spaces, may be shared with the copy.
TEST_F(GUIMovie, AClonedMovieShowsTheSameTreeWithItsOwnInstances) {
    Movie source = loadText("menu.cfg", kMenu);
    source->Show();
    Qo::Fp::Model* sourceModel = node<cGUIQOModelNode>(source, "Root")->GetModel();
    {
        // The inner scope ends the clone's life while the source is still on screen, so the checks
        // after it see what the clone's destruction did to the source.
        Movie clone(source->Clone());
        clone->Show();
        EXPECT_NE(node<cGUIQOModelNode>(clone, "Root.Badge"), nullptr);
        EXPECT_NE(node<cGUIQOPlaneNode>(clone, "Root.Group.Star"), nullptr);
        Qo::Fp::Model* cloneModel = node<cGUIQOModelNode>(clone, "Root")->GetModel();
        ASSERT_NE(cloneModel, nullptr);
        EXPECT_NE(cloneModel, sourceModel);
        EXPECT_NE(node<cGUIQOPlaneNode>(clone, "Root.Icon")->m_PlaneSpace,
                  node<cGUIQOPlaneNode>(source, "Root.Icon")->m_PlaneSpace);
        // Hiding the clone must take its own spaces out of the scene and leave the source's Icon
        // there.
        clone->Hide();
        EXPECT_TRUE(inScene(scene, sourceModel->findSpaceByName(Qo::PureString("Icon"))));
        clone->Show(); // destroyed while shown
    }
    // The clone went away without a Hide. The source has to keep the very same model instance, its
    // place in the scene and the space its plane node points to.
    EXPECT_TRUE(source->m_Root->IsShown());
    EXPECT_EQ(node<cGUIQOModelNode>(source, "Root")->GetModel(), sourceModel);
    EXPECT_TRUE(inScene(scene, sourceModel->findSpaceByName(Qo::PureString("Icon"))));
    EXPECT_NE(node<cGUIQOPlaneNode>(source, "Root.Icon")->m_PlaneSpace, nullptr);
    source->Hide();
}

// ---- model nodes ------------------------------------------------------------------------------

TEST_F(GUIMovie, AnAbstractModelShowsItsChildrenButNotItsMeshes) {
    Movie movie =
        loadText("abstract.cfg", "Root = { Class = cGUIQOModelNode\n File = panel.qom\n Abstract = 1\n"
                                 "  Icon = { Class = cGUIQOPlaneNode\n Plane = Icon }\n"
                                 "  Badge = { Class = cGUIQOModelNode\n File = badge.qom } }\n");
    movie->Show();
    Qo::Fp::Model* panel = node<cGUIQOModelNode>(movie, "Root")->GetModel();
    Qo::Fp::Model* badge = node<cGUIQOModelNode>(movie, "Root.Badge")->GetModel();
    // The panel is still instantiated, as GetModel() and its spaces are used here, but its meshes
    // stay out of the scene. The nested badge is not abstract itself and is drawn as usual.
    EXPECT_FALSE(inScene(scene, panel->findSpaceByName(Qo::PureString("Icon"))));
    EXPECT_TRUE(inScene(scene, badge->findSpaceByName(Qo::PureString("Face"))));
    // Finding a plane does not depend on the model being in the scene, so the plane node under the
    // abstract model is bound too.
    EXPECT_NE(node<cGUIQOPlaneNode>(movie, "Root.Icon")->m_PlaneSpace, nullptr);
    movie->Hide();
}

TEST_F(GUIMovie, ANestedModelFollowsTheOuterModelAndTheOffsetAppliesInTheDummyFrame) {
    Movie movie = loadText(
        "nest.cfg", "Root = { Class = cGUIQOModelNode\n File = panel.qom\n"
                    "  Badge = { Class = cGUIQOModelNode\n File = badge.qom\n PosDummy = Slot\n"
                    "    Inner = { Class = cGUIQOModelNode\n File = badge.qom\n PosDummy = Pin } } }\n");
    movie->Show();
    auto* outer = node<cGUIQOModelNode>(movie, "Root");
    auto* badge = node<cGUIQOModelNode>(movie, "Root.Badge");
    auto* inner = node<cGUIQOModelNode>(movie, "Root.Badge.Inner");
    // Slot puts the badge at x 2, and the Pin of that badge puts the inner one at y 1 above it, so
    // the inner root stands at (2, 1, 0).
    EXPECT_FLOAT_EQ(position(badge->GetModel()->root).x, 2.0f);
    EXPECT_FLOAT_EQ(position(inner->GetModel()->root).y, 1.0f);

    // the outer model moves: both nested models follow in the same validation pass
    static_cast<Qo::Fp::Transformable*>(outer->GetModel()->root)->setWorldMatrix(translation(0, 0, 5));
    // The matrix was written straight to the space, past the movie node, so the node has to be
    // told that its placement is stale. Process(0) then updates the tree without moving time on,
    // and the inner badge ends at (2, 1, 5): Slot's x, Pin's y and the root's z.
    outer->InvalidateWorldMatrix();
    movie->Process(0);
    EXPECT_FLOAT_EQ(position(badge->GetModel()->root).z, 5.0f);
    EXPECT_FLOAT_EQ(position(inner->GetModel()->root).x, 2.0f);
    EXPECT_FLOAT_EQ(position(inner->GetModel()->root).y, 1.0f);
    EXPECT_FLOAT_EQ(position(inner->GetModel()->root).z, 5.0f);

    // offset x W: a rotated dummy turns the offset with it
    Qo::Matrix_float turned = Qo::Matrix_float::identity;
    // The quarter turn comes first and the x offset is written after it, so the rotation cannot
    // affect the offset.
    turned.rotateZ_float(1.5707963f);
    turned.m[12] = 2;
    auto* slot =
        static_cast<Qo::Fp::Transformable*>(outer->GetModel()->findSpaceByName(Qo::PureString("Slot")));
    static_cast<Qo::Fp::Transformable*>(outer->GetModel()->root)->setWorldMatrix(Qo::Matrix_float::identity);
    slot->setWorldMatrix(turned);
    // Badge's offset of 1 along x is turned by the dummy into 1 along y, which gives (2, 1) or (2,
    // -1) for the root. Applied in world axes it would give x 3. The sign depends on the sense of
    // the rotation, hence the fabs below.
    badge->SetOffsetMatrix(translation(1, 0, 0));
    movie->Process(0);
    const Qo::Point3_float p = position(badge->GetModel()->root);
    EXPECT_NEAR(p.x, 2.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(p.y), 1.0f, 1e-5f);

    // Show drops a set offset
    movie->Hide();
    movie->Show();
    EXPECT_FALSE(badge->m_OffsetMatrixSet);
    // Slot is looked up again because Hide gave the model instance back and Show may hand out
    // another. The position is compared with the slot's own, not with a fixed 2, so the check does
    // not depend on where earlier moves left that dummy.
    slot = static_cast<Qo::Fp::Transformable*>(outer->GetModel()->findSpaceByName(Qo::PureString("Slot")));
    EXPECT_NEAR(position(badge->GetModel()->root).x, position(slot).x, 1e-5f);
    EXPECT_NEAR(position(badge->GetModel()->root).y, position(slot).y, 1e-5f);
    movie->Hide();
}

TEST_F(GUIMovie, ParentRootEndsAtTheOutermostModelAndGetModelTakesTheNearestWithThatFile) {
    // The files alternate, badge, panel, badge, so a lookup by file has a wrong candidate to fall
    // for at each level.
    Movie movie = loadText("chain.cfg", "Root = { Class = cGUIQOModelNode\n File = badge.qom\n"
                                        "  Mid = { Class = cGUIQOModelNode\n File = panel.qom\n"
                                        "    Leaf = { Class = cGUIQOModelNode\n File = badge.qom } } }\n");
    movie->Show();
    auto* root = node<cGUIQOModelNode>(movie, "Root");
    auto* mid = node<cGUIQOModelNode>(movie, "Root.Mid");
    auto* leaf = node<cGUIQOModelNode>(movie, "Root.Mid.Leaf");
    // ParentRoot is a reserved name: it skips Mid and gives the root space of the outermost model.
    // Other names are searched for up the chain, so Slot, which the leaf's own badge lacks, is
    // found in the panel of Mid.
    EXPECT_EQ(leaf->FindSpaceByName(Qo::PureString("ParentRoot")), root->GetModel()->root);
    EXPECT_EQ(leaf->FindSpaceByName(Qo::PureString("Slot")),
              mid->GetModel()->findSpaceByName(Qo::PureString("Slot")));
    EXPECT_EQ(leaf->FindSpaceByName(Qo::PureString("Nowhere")), nullptr);
    const int badge = lib().FindModelNode(Qo::PureString("badge.qom"));
    const int panel = lib().FindModelNode(Qo::PureString("panel.qom"));
    // The search starts at the node itself, so the leaf answers with its own badge and not with
    // the one at the top. Mid is a panel, so the same index takes it up to Root. An index that no
    // model in the chain has gives null.
    EXPECT_EQ(leaf->GetModel(badge), leaf->GetModel());
    EXPECT_EQ(leaf->GetModel(panel), mid->GetModel());
    EXPECT_EQ(mid->GetModel(badge), root->GetModel());
    EXPECT_EQ(leaf->GetModel(99), nullptr);
    movie->Hide();
}

// ---- anim nodes -------------------------------------------------------------------------------

TEST_F(GUIMovie, AnimNodesLoopPlayAtTheirCorrectionOrStayAtZero) {
    Movie movie = loadText(
        "anim.cfg", "Root = { Class = cGUIQOModelNode\n File = panel.qom\n"
                    "  Loop = { Class = cGUIQOAnimNode\n File = clips.qoa\n AutoLoop = 1\n ClipIndex = -1 }\n"
                    "  Fast = { Class = cGUIQOAnimNode\n File = clips.qoa\n AutoLoop = 1\n"
                    "           ClipIndex = 1\n TimeCorrection = 2.0 }\n"
                    "  Still = { Class = cGUIQOAnimNode\n File = clips.qoa }\n"
                    "  Badge = { Class = cGUIQOModelNode\n File = badge.qom\n"
                    "    Up = { Class = cGUIQOAnimNode\n File = clips.qoa\n Target = panel.qom } } }\n");
    // Loop takes clip index -1, which here spans the whole animation, Fast takes the second clip
    // at double speed, and Still sets no AutoLoop and so is never started.
    movie->Show();
    auto* loop = node<cGUIQOAnimNode>(movie, "Root.Loop");
    auto* fast = node<cGUIQOAnimNode>(movie, "Root.Fast");
    auto* still = node<cGUIQOAnimNode>(movie, "Root.Still");
    auto* up = node<cGUIQOAnimNode>(movie, "Root.Badge.Up");
    ASSERT_TRUE(loop->m_Player.IsInitialized());
    EXPECT_FLOAT_EQ(loop->m_Player.m_ClipEnd, 1.0f); // 30 frames at 30 a second
    // A clip starts at its own first frame, not at zero: frame 10 at 30 frames a second.
    EXPECT_FLOAT_EQ(fast->m_Player.GetTime(), 10.0f / 30.0f);
    auto* root = node<cGUIQOModelNode>(movie, "Root");
    for (int i = 0; i < 3; ++i)
        movie->Process(0.25f);
    EXPECT_FLOAT_EQ(loop->m_Player.GetTime(), 0.75f);
    // clip 1 runs from 1/3 s to 1 s: 0.5 s steps wrap at its end
    EXPECT_NEAR(fast->m_Player.GetTime(), 0.5f, 1e-5f);
    movie->Process(0.5f);
    // 0.75 plus 0.5 is 1.25, which wraps by the full length of 1 s to 0.25. Looping keeps the
    // overshoot and does not restart at zero.
    EXPECT_NEAR(loop->m_Player.GetTime(), 0.25f, 1e-5f); // round again
    EXPECT_TRUE(loop->m_Player.m_Playing);
    EXPECT_FLOAT_EQ(still->m_Player.GetTime(), 0.0f);
    EXPECT_FALSE(still->m_Player.m_Playing);
    // "Target" binds the panel above the badge
    EXPECT_EQ(up->m_Player.m_Instance.nodes.getCount(), loop->m_Player.m_Instance.nodes.getCount());
    EXPECT_TRUE(root->m_WorldValid);
    movie->Hide();
    // Hide clears both the playing and the looping state.
    EXPECT_FALSE(loop->m_Player.m_Playing);
    EXPECT_FALSE(loop->m_Player.m_Loop);
}

// ---- space owners and materials ----------------------------------------------------------------

TEST_F(GUIMovie, HiddenSpaceOwnersStayHiddenAndPrioritiesGoBackOnHide) {
    Movie movie =
        loadText("owners.cfg",
                 "Root = { Class = cGUIQOModelNode\n File = panel.qom\n"
                 "  Star = { Class = cGUIQOSpaceOwnerNode\n SpaceName = Star\n Hidden = 1 }\n"
                 "  Icon = { Class = cGUIQOSpaceOwnerNode\n SpaceName = Icon\n RenderPriority = 9 }\n"
                 "  Deco = { Class = cGUIQOSpaceOwnerNode\n SpaceName = Deco }\n"
                 "  Free = { Class = cGUIQOSpaceOwnerNode\n SpaceName = Icon\n RenderPriority = 0 } }\n");
    // Icon and Free own the same space, and their order in the file matters: Icon writes its 9 to
    // the material before Free reads the priority from it.
    movie->Show();
    auto* model = node<cGUIQOModelNode>(movie, "Root");
    Qo::Fp::Space* star = model->GetModel()->findSpaceByName(Qo::PureString("Star"));
    Qo::Fp::Space* icon = model->GetModel()->findSpaceByName(Qo::PureString("Icon"));
    EXPECT_FALSE(star->visible);
    // Switching the whole model off and on is what could reveal Star by accident. A space owner
    // with Hidden set must survive it, while Icon has to come back.
    model->SetVisibility(false);
    model->SetVisibility(true);
    EXPECT_FALSE(star->visible);
    EXPECT_TRUE(icon->visible);

    // 9 is written; 0 is below the threshold 1, so it takes the material's (now 9)
    EXPECT_EQ(materialOf(icon)->priority, 9u);
    EXPECT_EQ(node<cGUIQOSpaceOwnerNode>(movie, "Root.Free")->m_RenderPriority, 9);
    auto* owner = node<cGUIQOSpaceOwnerNode>(movie, "Root.Icon");
    EXPECT_EQ(owner->GetMaterial(0), materialOf(icon));
    // The plane has one surface, so surface index 1 gives null, as does any index on a space
    // without a mesh.
    EXPECT_EQ(owner->GetMaterial(1), nullptr);
    EXPECT_EQ(node<cGUIQOSpaceOwnerNode>(movie, "Root.Deco")->GetMaterial(0), nullptr); // not a mesh
    materialOf(icon)->priority = 20; // code changed it while shown
    movie->Hide();
    // The value returned to is the 9 the nodes held, neither the 20 set from outside nor the 5 the
    // model file gives IconMat.
    EXPECT_EQ(materialOf(icon)->priority, 9u);
}

TEST_F(GUIMovie, MaterialNodesColourSaturateAndTakeOrWriteTheirPriority) {
    Movie movie =
        loadText("materials.cfg",
                 "Root = { Class = cGUIQOModelNode\n File = panel.qom\n"
                 "  Tint = { Class = cGUIQOMaterialNode\n Material = IconMat\n Color = 0xFF8000\n"
                 "           Saturation = 0.0\n RenderPriority = 0 }\n"
                 "  Keep = { Class = cGUIQOMaterialNode\n Material = StarMat\n Saturation = -1 } }\n");
    movie->Show();
    Qo::Fp::Model* model = node<cGUIQOModelNode>(movie, "Root")->GetModel();
    auto* icon = dynamic_cast<Qo::EffectMaterial*>(model->findMaterialByName(Qo::PureString("IconMat")));
    auto* star = dynamic_cast<Qo::EffectMaterial*>(model->findMaterialByName(Qo::PureString("StarMat")));
    // The index found by name is used unchecked, so the effect must have a parameter of that name.
    auto value = [](Qo::EffectMaterial* m, const char* name, int i) {
        return m->parameters[m->findParameterIndexByName(Qo::PureString(name))].floatAt(i);
    };
    // The colour 0xFF8000 splits into the bytes 255, 128 and 0, each divided by 255.
    EXPECT_FLOAT_EQ(value(icon, "color", 0), 1.0f);
    EXPECT_FLOAT_EQ(value(icon, "color", 1), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(value(icon, "color", 2), 0.0f);
    EXPECT_TRUE(icon->flagWord & 0x1000000u);
    // One Saturation entry drives two parameters, one for the colour and one for the texture. With
    // the entry at -1, both stay at 1 on StarMat.
    EXPECT_FLOAT_EQ(value(icon, "saturation", 0), 0.0f);
    EXPECT_FLOAT_EQ(value(icon, "textureSaturation", 0), 0.0f);
    EXPECT_FLOAT_EQ(value(star, "saturation", 0), 1.0f);
    EXPECT_FLOAT_EQ(value(star, "textureSaturation", 0), 1.0f);
    // Material nodes differ from space owners here: a space owner set to 0 takes the material's
    // priority, while a material node writes the 0 over IconMat's 5. Keep names no priority and
    // ends up with the 3 of StarMat.
    EXPECT_EQ(icon->priority, 0u);                                                // 0 is not below 0: written
    EXPECT_EQ(node<cGUIQOMaterialNode>(movie, "Root.Keep")->m_RenderPriority, 3); // taken
    movie->Hide();
}

// ---- planes -----------------------------------------------------------------------------------

TEST_F(GUIMovie, PlaneTextureStatesMoveBetweenOriginalDefaultAndCustom) {
    Movie movie = loadText("planes.cfg", "Root = { Class = cGUIQOModelNode\n File = panel.qom\n"
                                         "  Plain = { Class = cGUIQOPlaneNode\n Plane = Icon }\n"
                                         "  Ghost = { Class = cGUIQOPlaneNode\n Plane = Ghost\n Hidden = 1\n"
                                         "            DefaultTextureName = default.tga } }\n");
    // Only the default texture of Ghost is queued, as Plain names none. The queue is emptied by
    // the library's Upload and not by Show.
    EXPECT_EQ(lib().m_PendingTextureUploads.getCount(), 1);
    lib().Upload(host->uploadRepository);
    EXPECT_EQ(lib().m_PendingTextureUploads.getCount(), 0);
    // the plane's own texture, on the material every instance shares
    cGUIQOTexture own;
    own.Create(Qo::PureString("orig.tga"), true);
    auto* shared = dynamic_cast<Qo::EffectMaterial*>(
        lib().m_ModelNodes[lib().FindModelNode(Qo::PureString("panel.qom"))].m_Model->findMaterialByName(
            Qo::PureString("IconMat")));
    ASSERT_NE(shared, nullptr);
    // Set on the library's model before the first Show, so that the instance taken by Show has a
    // real original texture to return to.
    shared->setParameterValue(shared->findParameterIndexByName(Qo::PureString("textureSampler")),
                              own.GetTexture());
    // Taken after the shared material got its reference, so this baseline already includes it. The
    // check after Hide compares against this number, and a reference left behind by a plane node
    // would raise it.
    const int references = own.GetTexture()->getReferenceCount();

    movie->Show();
    auto* plain = node<cGUIQOPlaneNode>(movie, "Root.Plain");
    auto* ghost = node<cGUIQOPlaneNode>(movie, "Root.Ghost");
    Qo::Fp::Space* icon = plain->m_PlaneSpace;
    Qo::Texture* original = samplerOf(icon);
    ASSERT_NE(original, nullptr);
    // The states are 0 for the original, 1 for the default and 2 for the custom texture. Ghost
    // starts at 1 because it has a default, while Plain has none and stays on the original.
    EXPECT_EQ(plain->m_TextureState, 0);
    EXPECT_EQ(ghost->m_TextureState, 1);
    EXPECT_EQ(samplerOf(ghost->m_PlaneSpace), ghost->m_DefaultTexture->GetTexture());

    // a loaded custom texture shows at once
    cGUIQOTexture custom;
    custom.Create(Qo::PureString("custom.tga"), true);
    plain->SetTexture(&custom);
    EXPECT_EQ(plain->m_TextureState, 2);
    EXPECT_EQ(samplerOf(icon), custom.GetTexture());
    // without a default, null brings the original back; forced, it is put back again
    plain->SetTexture(nullptr);
    EXPECT_EQ(plain->m_TextureState, 0);
    EXPECT_EQ(samplerOf(icon), original);
    Qo::EffectMaterial* m = materialOf(icon);
    // The sampler is changed behind the node's back, so the node still counts itself as state 0.
    // An unforced call therefore sees nothing to do and leaves the custom texture in place; the
    // forced one writes the original whatever the state says.
    m->setParameterValue(m->findParameterIndexByName(Qo::PureString("textureSampler")), custom.GetTexture());
    plain->SetOriginalTexture(false);
    EXPECT_EQ(samplerOf(icon), custom.GetTexture());
    plain->SetOriginalTexture(true);
    EXPECT_EQ(samplerOf(icon), original);

    // a still-loading shared texture: the default first, then the custom at the next Process
    Qo::SharedPointer<TextureObject> object(new TextureObject);
    // The handle is valid but its object holds no texture yet, which is what the node sees while a
    // load is running.
    cGUIQOTexture pending;
    pending.Set(object);
    ghost->SetTexture(&pending);
    EXPECT_EQ(ghost->m_TextureState, 1);
    movie->Process(0.016f);
    EXPECT_EQ(ghost->m_TextureState, 1);
    Qo::SharedPointer<Qo::PlaneTexture> filled(new Qo::PlaneTexture);
    filled->createPixels(1, 1, Qo::PixelFormat_RGBA8888, 1);
    object->m_Texture = filled;
    // Nobody calls SetTexture again: the node looks at the pending object in each Process and
    // switches once m_Texture is filled. Filling that pointer is enough here, without any upload.
    movie->Process(0.016f);
    EXPECT_EQ(ghost->m_TextureState, 2);
    EXPECT_EQ(samplerOf(ghost->m_PlaneSpace), filled.get());
    ghost->SetTexture(nullptr);
    EXPECT_EQ(ghost->m_TextureState, 1);

    // "Hidden" planes come back with their parent
    EXPECT_FALSE(ghost->m_PlaneSpace->visible);
    // For a plane node Hidden is just the state at Show, and showing the parent overrides it. This
    // differs from a hidden space owner and from a node with the KeepsOwnVisibility flag.
    node<cGUIQOModelNode>(movie, "Root")->SetVisibility(true);
    EXPECT_TRUE(ghost->m_PlaneSpace->visible);

    // Hide puts the original back, forgets the custom texture, and the counts balance
    plain->SetTexture(&custom);
    // Hidden with the custom texture still on, so Hide itself has to restore the sampler and
    // release its reference. The icon pointer stays usable afterwards because the instance
    // outlives the Hide.
    movie->Hide();
    EXPECT_EQ(samplerOf(icon), original);
    EXPECT_EQ(plain->m_CustomTexture, nullptr);
    EXPECT_EQ(original->getReferenceCount(), references);
    EXPECT_EQ(custom.GetTexture()->getReferenceCount(), 2); // the repository's and the handle's
    // A new Show starts from the file's settings: the custom texture is not remembered, and Hidden
    // applies to Ghost again although it was made visible before.
    movie->Show();
    EXPECT_EQ(plain->m_TextureState, 0);
    EXPECT_FALSE(ghost->m_PlaneSpace->visible);
    movie->Hide();
}

// ---- groups and linked movies -----------------------------------------------------------------

TEST_F(GUIMovie, APlaneInAGroupInsideAModelFindsItsPlaneInThatModel) {
    Movie movie = loadText("menu.cfg", kMenu);
    movie->Show();
    auto* star = node<cGUIQOPlaneNode>(movie, "Root.Group.Star");
    // The parent of a node in a group is the node that holds the group, not the group. The path
    // still contains the group's name, so following m_Parent upwards does not retrace the path.
    EXPECT_EQ(star->m_Parent, movie->m_Root);
    EXPECT_EQ(star->m_PlaneSpace,
              node<cGUIQOModelNode>(movie, "Root")->GetModel()->findSpaceByName(Qo::PureString("Star")));
    movie->Hide();
}

TEST_F(GUIMovie, ALinkedMovieGraftsItsGroupIntoTheHostNodeWhileShown) {
    Movie host = loadText("menu.cfg", kMenu);
    // The root names a file that the test never writes. A linked group loads no model of its own
    // and uses that of the node it is grafted into.
    Movie linked =
        loadText("linked.cfg", "Root = { Class = cGUIQOLinkedGroupNode\n ParentNode = Root.Badge\n"
                               "  File = unused.qom\n"
                               "  Face = { Class = cGUIQOPlaneNode\n Plane = Face }\n"
                               "  Spin = { Class = cGUIQOAnimNode\n File = clips.qoa\n AutoLoop = 1 } }\n");
    EXPECT_TRUE(linked->m_RootIsLinkedGroup);
    linked->Hide(); // before any Show: nothing
    linked->Process(0.1f);
    cGUIQOMovieNode* badge = host->GetNode(Qo::PureString("Root.Badge"));
    const int before = badge->m_Children.getCount();
    // The host is shown first so that Badge has its model, where the linked Face looks for its
    // plane. The link has to be set before the linked movie's Show, which needs it to find
    // Root.Badge.
    host->Show();
    linked->m_Link = host;
    linked->Show();
    ASSERT_EQ(badge->m_Children.getCount(), before + 1);
    EXPECT_EQ(badge->m_Children.getLast(), linked->m_Root);
    EXPECT_EQ(node<cGUIQOPlaneNode>(linked, "Root.Face")->m_PlaneSpace,
              node<cGUIQOModelNode>(host, "Root.Badge")->GetModel()->findSpaceByName(Qo::PureString("Face")));

    // its own movie never processes it; the host does
    auto* spin = node<cGUIQOAnimNode>(linked, "Root.Spin");
    // If both movies processed the grafted nodes, the animation would run at double speed. The
    // time stays at 0 after the linked movie's call and becomes 0.25, not 0.5, after the host's.
    linked->Process(0.25f);
    EXPECT_FLOAT_EQ(spin->m_Player.GetTime(), 0.0f);
    host->Process(0.25f);
    EXPECT_FLOAT_EQ(spin->m_Player.GetTime(), 0.25f);

    // The linked movie is hidden before its host, while the node it hangs in is still shown. Its
    // root has to leave the child list, and the badge's own Face must remain at index 0.
    linked->Hide();
    ASSERT_EQ(badge->m_Children.getCount(), before);
    EXPECT_EQ(text(badge->m_Children[0]->m_Name), "Face");
    host->Hide();
}

// ---- areas and data ---------------------------------------------------------------------------

TEST_F(GUIMovie, AreaNodesGiveBorderPointsDistancesAndSizes) {
    Movie movie =
        loadText("areas.cfg", "Root = { Class = cGUIQOModelNode\n File = panel.qom\n"
                              "  Clip = { Class = cGUIQOClipAreaNode\n Rectangle = Touch }\n"
                              "  Area = { Class = cGUIQORectangleAreaNode\n Rectangle = Touch } }\n");
    movie->Show();
    auto* clip = node<cGUIQOClipAreaNode>(movie, "Root.Clip");
    // Touch is 2 by 1, so its corners lie at 1 and 0.5 from the centre. The two outer points are a
    // tenth further out, at 1.1 and 0.55, and the order is outer, inner, then the opposite inner
    // and outer corner.
    const float expected[4][2] = {{-1.1f, 0.55f}, {-1.0f, 0.5f}, {1.0f, -0.5f}, {1.1f, -0.55f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(clip->m_LocalBorder[i].x, expected[i][0], 1e-6f) << i;
        EXPECT_NEAR(clip->m_LocalBorder[i].y, expected[i][1], 1e-6f) << i;
        EXPECT_EQ(clip->m_LocalBorder[i].z, 0.0f) << i;
        EXPECT_NEAR(clip->m_WorldBorder[i].x, expected[i][0], 1e-6f) << i;
    }
    auto* model = node<cGUIQOModelNode>(movie, "Root");
    static_cast<Qo::Fp::Transformable*>(model->GetModel()->root)->setWorldMatrix(translation(3, 0, 1));
    model->InvalidateWorldMatrix();
    movie->Process(0);
    // The model moved by (3, 0, 1), so the first point goes from x -1.1 to 1.9 and the last from z
    // 0 to 1. The local border must not change, as it is the source the world points are computed
    // from.
    EXPECT_NEAR(clip->m_WorldBorder[0].x, 1.9f, 1e-5f);
    EXPECT_NEAR(clip->m_WorldBorder[3].z, 1.0f, 1e-6f);
    EXPECT_NEAR(clip->m_LocalBorder[0].x, -1.1f, 1e-6f);

    auto* area = node<cGUIQORectangleAreaNode>(movie, "Root.Area");
    EXPECT_EQ(area->GetWidth(), 2.0f);
    EXPECT_EQ(area->GetHeight(), 1.0f);
    // The area now lies at z 1, so the segment from z 3 down to z -1 meets it halfway, at t 0.5.
    // In the area's own frame the hit is at x 3.5 - 3 = 0.5 and y 0.25.
    const Qo::Point3_float start{3.5f, 0.25f, 3.0f};
    const Qo::Vector3_float segment{0.0f, 0.0f, -4.0f};
    const float t = area->IntersectSegmentMin(start, segment);
    // A miss is reported as 2, beyond the 0 to 1 range of a segment, so any limit between 1 and 2
    // tells a hit from a miss.
    ASSERT_LT(t, 1.5f);
    const Qo::Point3_float local = area->GetDistance(start, segment, t);
    EXPECT_NEAR(local.z, 0.0f, 1e-5f);
    EXPECT_NEAR(local.x, 0.5f, 1e-5f);
    EXPECT_NEAR(local.y, 0.25f, 1e-5f);
    EXPECT_EQ(area->IntersectSegmentMin(Qo::Point3_float{9, 9, 3}, segment), 2.0f);
    movie->Hide();
}

TEST_F(GUIMovie, ADataNodeKeepsItsGroupAsDataAndTakesNoTemplate) {
    LogLines lines(log_guimovie);
    Movie movie = loadText("data.cfg", "Templates = { T = { Class = cGUIQODataNode\n FromTemplate = 1 } }\n"
                                       "Root = { Class = cGUIQOGroupNode\n"
                                       "  Info = { Class = cGUIQODataNode\n Tooltip = hello\n DMDClip = 3\n"
                                       "    Nested = { Class = cGUIQOGroupNode } }\n"
                                       "  Tagged = { Template = T\n Class = cGUIQODataNode\n Own = 2 } }\n");
    auto* info = node<cGUIQODataNode>(movie, "Root.Info");
    ASSERT_NE(info, nullptr);
    // The node keeps its whole group as a config struct, the Class entry included, and numbers can
    // be read back as text. Nested names a node class but stays an entry of that struct and does
    // not become a child.
    const Qo::Config* data = info->m_Data.getStruct();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(text(data->findConfigValue(Qo::PureString("Class"))->getString()), "cGUIQODataNode");
    EXPECT_EQ(text(data->findConfigValue(Qo::PureString("Tooltip"))->getString()), "hello");
    EXPECT_EQ(text(data->findConfigValue(Qo::PureString("DMDClip"))->getString()), "3");
    EXPECT_TRUE(data->findConfigValue(Qo::PureString("Nested"))->isStruct());
    EXPECT_TRUE(info->m_Children.isEmpty());

    auto* tagged = node<cGUIQODataNode>(movie, "Root.Tagged");
    ASSERT_NE(tagged, nullptr);
    // The template's entry must be missing while the group's own entry is there, which shows that
    // the data was taken from the group without a merge. Tagged is the one node with a Template
    // entry, and the whole load logs a single line.
    EXPECT_EQ(tagged->m_Data.getStruct()->findConfigValue(Qo::PureString("FromTemplate")), nullptr);
    EXPECT_NE(tagged->m_Data.getStruct()->findConfigValue(Qo::PureString("Own")), nullptr);
    EXPECT_EQ(lines.lines.size(), 1u);
}

TEST_F(GUIMovie, AKeepsOwnVisibilityNodeStaysHiddenWhenItsParentIsShown) {
    Movie movie = loadText("menu.cfg", kMenu);
    movie->Show();
    auto* icon = node<cGUIQOPlaneNode>(movie, "Root.Icon");
    // The plane is hidden first and the flag set second. The flag blocks changes that come from
    // the parent, while a direct SetVisibility on the node still works, as the last check shows.
    icon->SetVisibility(false);
    icon->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
    node<cGUIQOModelNode>(movie, "Root")->SetVisibility(true);
    EXPECT_FALSE(icon->m_PlaneSpace->visible);
    icon->SetVisibility(true);
    EXPECT_TRUE(icon->m_PlaneSpace->visible);
    movie->Hide();
}

} // namespace

namespace {

using namespace qotest;

TEST_F(GUIMovie, MissingPartsAreFoundAtShowWithOneLineEachAndTheNodesStayInert) {
    // Attached before the loads, so a line logged while reading the files would be counted as well
    // and upset the total.
    LogLines lines(log_guimovie);
    Movie movie =
        loadText("missing.cfg",
                 "Root = { Class = cGUIQOModelNode\n File = panel.qom\n"
                 "  Space = { Class = cGUIQOSpaceOwnerNode\n SpaceName = NoSpace }\n"
                 "  Plane = { Class = cGUIQOPlaneNode\n Plane = NoPlane }\n"
                 "  Material = { Class = cGUIQOMaterialNode\n Material = NoMaterial\n Color = 0x102030 }\n"
                 "  Area = { Class = cGUIQORectangleAreaNode\n Rectangle = Slot }\n"
                 "  Clip = { Class = cGUIQOClipAreaNode\n Rectangle = NoRectangle }\n"
                 "  Link = { Class = cGUIDummyLinkNode\n DummyName = NoDummy }\n"
                 "  Badge = { Class = cGUIQOModelNode\n File = badge.qom\n PosDummy = NoDummy } }\n");
    Movie linked =
        loadText("stray.cfg", "Root = { Class = cGUIQOLinkedGroupNode\n ParentNode = Root.Nowhere }\n");
    linked->m_Link = movie;
    // Two full rounds with an unchanged total prove that each missing part is reported once and
    // not at every Show. Movie is shown before linked, which puts the line of stray.cfg last.
    for (int i = 0; i < 2; ++i) {
        movie->Show();
        linked->Show();
        movie->Process(0.1f);
        linked->Hide();
        movie->Hide();
    }
    // Seven children of missing.cfg each lack something and the linked movie lacks its parent
    // node, which makes 8.
    ASSERT_EQ(lines.lines.size(), 8u);
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(lines.lines[size_t(i)].find("missing.cfg"), std::string::npos) << lines.lines[size_t(i)];
    EXPECT_NE(lines.lines[7].find("stray.cfg"), std::string::npos) << lines.lines[7];
    // The lines follow the order of the children in the file: index 0 belongs to Space and index 3
    // to Area.
    EXPECT_NE(lines.lines[0].find("NoSpace"), std::string::npos) << lines.lines[0];
    EXPECT_NE(lines.lines[3].find("Slot"), std::string::npos) << lines.lines[3]; // a dummy, not a rectangle
    EXPECT_EQ(node<cGUIQORectangleAreaNode>(movie, "Root.Area")->GetWidth(), 0.0f);
    // All seven children are still in place, so a node without its part is kept and not removed,
    // and the linked root was not grafted in anywhere at this level.
    EXPECT_EQ(movie->GetNode(Qo::PureString("Root"))->m_Children.getCount(), 7);
}

} // namespace
