#pragma once

// Writer of collision mesh streams (the application data of a model's mesh node):
// the triangle count and records, the cell size in both forms (positive; negative with flags,
// then an optional margin and reserved word), the grid size, the grid origin (little-endian
// amid the big-endian rest), the index list of 1-based runs each ended by 0, and the cells'
// offsets. buildCollisionMesh makes the grid from triangles; every field stays public so that
// tests can break one before write(). Builders of common shapes and the ball model follow.

#include "writers/ModelWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qotest {

using Vec3 = std::array<float, 3>;

struct CollisionTriangle {
    Vec3 p0, p1, p2;
    uint8_t material = 2;
};

struct CollisionMeshStream {
    std::vector<CollisionTriangle> triangles;
    std::optional<int32_t> triangleCount; // overrides the stored count
    float cellSize = 0.05f;
    // The negative form: the cell size is stored negated and the flags word follows; bit 0
    // of the flags writes the margin and the reserved word.
    bool negativeForm = false;
    uint32_t flags = 0;
    float margin = 0.0135f;
    uint32_t reserved = 0xDEADBEEFu;
    std::array<int32_t, 3> gridSize = {0, 0, 0};
    Vec3 gridOrigin = {0, 0, 0};
    std::vector<uint16_t> indexList;
    std::optional<int32_t> listLength; // overrides the stored length
    std::vector<int32_t> offsets;      // one per cell, in cell order
};

Bytes writeCollisionMesh(const CollisionMeshStream& mesh);

// The stream of the triangles with its grid: the box of every vertex, grown by the margin,
// is cut into cells; a cell lists every triangle whose box meets the cell grown by the margin
// (identical lists are written once; empty cells point just past the list). With a margin
// the negative form with flags 1 is used. Checks itself: a point within the margin of a
// triangle finds the triangle in its cell (throws std::logic_error otherwise).
CollisionMeshStream buildCollisionMesh(const std::vector<CollisionTriangle>& triangles,
                                       float cellSize = 0.05f, std::optional<float> margin = {});

// The cell of a point as the reader computes it, or -1 outside the grid.
int collisionCellOf(const CollisionMeshStream& mesh, const Vec3& p);
// The 0-based triangle indices the cell's run lists.
std::vector<int> collisionCellTriangles(const CollisionMeshStream& mesh, int cell);

// ---- shapes (normals face outwards, or up for the plane) ----
// A horizontal rectangle at height y.
std::vector<CollisionTriangle> collisionPlane(float y, float x0, float z0, float x1, float z1,
                                              uint8_t material = 2);
// An axis-aligned box.
std::vector<CollisionTriangle> collisionBox(const Vec3& minimum, const Vec3& maximum, uint8_t material = 2);
// A wall standing on y0, height h, thickness t, along the floor segment (x0, z0)-(x1, z1).
std::vector<CollisionTriangle> collisionThinWall(float x0, float z0, float x1, float z1, float y0, float h,
                                                 float t, uint8_t material = 2);
// A flipper lying on the floor at y0: a prism of height h around the segment from the pivot
// (x, z) of length l pointing along the angle (radians from +x toward +z), rounded with
// baseRadius at the pivot and tipRadius at the tip.
std::vector<CollisionTriangle> collisionFlipper(float x, float z, float angle, float l, float baseRadius,
                                                float tipRadius, float y0, float h, uint8_t material = 2);

// ---- the ball model ----
constexpr uint32_t particleEmitterTypeId = 0x4001;
// An emitter node with a default emitter record: the model needs a material 0.
ModelNode emitterNode(const std::string& name, std::vector<ModelNode> children = {});
// A model whose root holds the nodes "ball", "shadow" and "center" (each left out when its
// flag is false) and then the given extra nodes.
ModelNode ballModelRoot(std::vector<ModelNode> extra = {}, bool withBall = true, bool withShadow = true,
                        bool withCentre = true);

} // namespace qotest
