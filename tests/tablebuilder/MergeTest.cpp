// Still meshes merged into one node: one surface per material in the world's space, windings
// kept outward under a mirroring placement, and every node something moves, hides or names
// left as it was.

#include "table_builder/Merge.h"
#include "table_builder/BuildError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tablebuilder;

RenderMaterial material(const std::string& name, RenderMaterial::Kind kind = RenderMaterial::Kind::Lit,
                        float alpha = 1) {
    RenderMaterial m;
    m.name = name;
    m.kind = kind;
    m.colour = {0.5f, 0.5f, 0.5f, alpha};
    return m;
}

// A unit cube from y 0 to 1 about the node's origin, every face outward.
Shape cube() {
    return prism({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}, 0, 1);
}

NodeSpec meshNode(const std::string& name, const std::string& materialName, double x, bool collide = false) {
    NodeSpec n;
    n.name = name;
    n.kind = NodeSpec::Kind::Mesh;
    n.local = placement(x, 0, 0, 0);
    n.surfaces.push_back({materialName, cube()});
    if (collide) {
        n.collision = cube();
        n.collisionMaterial = surfaceWood;
    }
    return n;
}

const NodeSpec* find(const Layout& l, const std::string& name) {
    return findNode(l, name);
}

V3 centre(const Triangle& t) {
    return (t.p[0] + t.p[1] + t.p[2]) * (1.0 / 3);
}

// Every face of the merged shape points away from the solid's centre.
void expectOutward(const Shape& s, const V3& solidCentre) {
    for (const Triangle& t : s.triangles)
        EXPECT_GT(dot(cross(t.p[1] - t.p[0], t.p[2] - t.p[0]), centre(t) - solidCentre), 0);
}

TEST(MergeStillMeshes, GathersSurfacesByMaterialInTheWorldsSpace) {
    Layout l;
    l.width = 0.5;
    l.materials = {material("wood"), material("metal")};
    l.nodes = {meshNode("wall_a", "wood", 2, true), meshNode("wall_b", "metal", -2),
               meshNode("wall_c", "wood", 5, true)};
    mergeStillMeshes(l, {});
    const NodeSpec* merged = find(l, mergedNodeName);
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->surfaces.size(), 2u);
    EXPECT_EQ(merged->surfaces[0].material, "wood");
    EXPECT_EQ(merged->surfaces[1].material, "metal");
    // No camera: only the bottoms on the plate are left out, five faces of each cube drawn.
    EXPECT_EQ(merged->surfaces[0].shape.triangles.size(), 2 * 10u);
    EXPECT_EQ(merged->surfaces[1].shape.triangles.size(), 10u);
    double lo = 1e9, hi = -1e9;
    for (const Triangle& t : merged->surfaces[0].shape.triangles)
        for (const V3& p : t.p)
            lo = std::min(lo, p[0]), hi = std::max(hi, p[0]);
    EXPECT_DOUBLE_EQ(lo, 1.5);
    EXPECT_DOUBLE_EQ(hi, 5.5);
    // The walls that collide keep their node, place and collision, and draw nothing; the one
    // that only drew is gone.
    for (const char* name : {"wall_a", "wall_c"}) {
        const NodeSpec* n = find(l, name);
        ASSERT_NE(n, nullptr) << name;
        EXPECT_TRUE(n->surfaces.empty()) << name;
        EXPECT_EQ(n->collision.triangles.size(), 12u) << name;
    }
    EXPECT_FLOAT_EQ(find(l, "wall_c")->local[12], 5);
    EXPECT_EQ(find(l, "wall_b"), nullptr);

    // A camera high above and in front: the faces turned from it (the backs, the far sides)
    // are left out too.
    Layout seen;
    seen.width = 1;
    seen.materials = {material("wood")};
    seen.nodes = {meshNode("block", "wood", 0, true)};
    NodeSpec camera;
    camera.name = "camera";
    camera.kind = NodeSpec::Kind::Camera;
    camera.local = placement(0, 10, 10, 0);
    seen.nodes.push_back(camera);
    mergeStillMeshes(seen, {});
    const NodeSpec* drawn = find(seen, mergedNodeName);
    ASSERT_NE(drawn, nullptr);
    // The top, the front and the two sides (the camera's box reaches past them).
    EXPECT_EQ(drawn->surfaces[0].shape.triangles.size(), 8u);
    for (const Triangle& t : drawn->surfaces[0].shape.triangles)
        EXPECT_GE(cross(t.p[1] - t.p[0], t.p[2] - t.p[0])[2], 0) << "a face turned from the camera";
}

TEST(MergeStillMeshes, AMirroringPlacementKeepsFacesOutward) {
    Layout l;
    l.materials = {material("wood")};
    NodeSpec n = meshNode("mirrored", "wood", 3);
    n.local[0] = -1; // x flipped
    l.nodes = {n, meshNode("plain", "wood", -3)};
    mergeStillMeshes(l, {});
    const NodeSpec* merged = find(l, mergedNodeName);
    ASSERT_NE(merged, nullptr);
    Shape mirrored, plain;
    for (const Triangle& t : merged->surfaces[0].shape.triangles)
        (centre(t)[0] > 0 ? mirrored : plain).triangles.push_back(t);
    EXPECT_EQ(mirrored.triangles.size(), 10u);
    expectOutward(mirrored, {3, 0.5, 0});
    expectOutward(plain, {-3, 0.5, 0});
}

TEST(MergeStillMeshes, NodesSomethingMovesHidesOrNamesStayAsTheyAre) {
    Layout l;
    l.materials = {material("wood"), material("lamp", RenderMaterial::Kind::Lamp),
                   material("glass", RenderMaterial::Kind::Lit, 0.5f)};
    const char* kept[] = {"hidden",   "parent",   "child_of_hidden", "clip", "toy",
                          "geometry", "property", "named",           "lamp", "glass"};
    for (const char* name : kept)
        l.nodes.push_back(meshNode(name, "wood", 0));
    l.nodes[0].hidden = true;
    l.nodes[2].parent = "hidden";
    l.nodes.push_back(meshNode("child", "wood", 0));
    l.nodes.back().parent = "parent";
    l.nodes[8].surfaces[0].material = "lamp";
    l.nodes[9].surfaces[0].material = "glass";
    l.clips.push_back({"kick", {{"clip", placement(0, 0, 0, 0)}}});
    l.toys.push_back({"toy", {}});
    LogicObject o;
    o.key = "switch";
    o.geometry = "geometry";
    o.properties = {{"geometry2", "property"}};
    l.objects.push_back(o);
    mergeStillMeshes(l, {"named"});
    for (const char* name : kept) {
        const NodeSpec* n = find(l, name);
        ASSERT_NE(n, nullptr) << name;
        EXPECT_EQ(n->surfaces.size(), 1u) << name;
    }
    // Only the child, which nothing names, is merged: its parent does not move.
    EXPECT_EQ(find(l, "child"), nullptr);
    ASSERT_NE(find(l, mergedNodeName), nullptr);
    EXPECT_EQ(find(l, mergedNodeName)->surfaces.size(), 1u);

    // The merged node's name is the builder's own.
    Layout clash;
    clash.materials = {material("wood")};
    clash.nodes = {meshNode(mergedNodeName, "wood", 0)};
    EXPECT_THROW(mergeStillMeshes(clash, {}), BuildError);
}

} // namespace
