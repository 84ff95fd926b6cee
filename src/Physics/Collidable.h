#pragma once

// Shapes of physics bodies and sensors: a sphere, or a mesh of triangles with a uniform grid
// that maps a point to a short list of triangles. Material numbers: 0 no physics, 1 sensor,
// 2 and up a solid material (an index into the scene's material table).

#include "Qo/Array.h"
#include "Qo/Math.h"

#include <cstdint>

namespace Qo {
class InputStream;
class OutputStream;
} // namespace Qo

namespace Physics {

// Whether a material number names an entry of the scene's material table.
bool isMaterialNumber(int32_t material);

class Collidable {
public:
    float boundingRadius = 0;  // around the shape's local origin
    float contactRadiusSq = 0; // (boundingRadius + margin)^2
    float wideRadiusSq = 0;    // (boundingRadius + 2 margin)^2

    virtual ~Collidable() {}
    virtual bool isSphere() const = 0;
    virtual bool hasNoPhysicsOrSensorMaterial() const = 0;
    virtual bool hasSolidMaterial() const = 0;
    virtual void loadState(Qo::InputStream&) {}
    virtual void saveState(Qo::OutputStream&) const {}

protected:
    void setBounds(float radius, float margin);
};

class Sphere : public Collidable {
public:
    float radius = 0;
    int32_t material = 0;

    // False, with the sphere unchanged, for a material outside the scene's table.
    bool set(float radius, int32_t material);

    bool isSphere() const override { return true; }
    bool hasNoPhysicsOrSensorMaterial() const override { return uint32_t(material) < 2; }
    bool hasSolidMaterial() const override { return material > 1; }
    // The radius (float, little-endian); loading recomputes the bounds.
    void loadState(Qo::InputStream& stream) override;
    void saveState(Qo::OutputStream& stream) const override;
};

class Mesh : public Collidable {
public:
    struct Triangle {
        Qo::Point3_float corner;  // P0
        Qo::Vector3_float e1, e2; // P1 - P0, P2 - P0
        // Dotted with p - P0: the coordinates s, t of p's projection P0 + s e1 + t e2.
        Qo::Vector3_float uRow, vRow;
        Qo::Vector3_float e1Scaled, e2Scaled, e3Scaled; // e1/|e1|^2, e2/|e2|^2, (e1-e2)/|e1-e2|^2
        int32_t material = 0;
        Qo::Vector3_float normal;
        float planeDistance = 0; // normal . P0
        Qo::Point3_float sphereCentre;
        // (bounding sphere radius + margin)^2; -1 for a triangle without area (or with
        // coordinates that are not finite numbers), which then takes part in no contact.
        float sphereRadiusSq = 0;

        // Every field after the material, from corner, e1 and e2.
        void calculate(float margin);
        bool takesPart() const { return sphereRadiusSq >= 0; }
        // The point of the triangle nearest to p (P0 for a triangle without area).
        Qo::Point3_float nearestPoint(const Qo::Point3_float& p) const;
        // Whether p lies within r of the triangle.
        bool hasContact(const Qo::Point3_float& p, float r) const;
    };

    Qo::Array<Triangle> triangles;
    int32_t triangleCount = 0;
    float cellSize = 0;
    float inverseCellSize = 0;
    int32_t gridSize[3] = {0, 0, 0};
    Qo::Point3_float gridOrigin;
    Qo::Point3_float gridMax;
    // Runs of a count n and n triangle indices; four zeros at the end (empty runs).
    Qo::Array<uint16_t> indexList;
    Qo::Array<const uint16_t*> cells; // into indexList; cell (x, y, z) at x + nx (y + ny z)
    // Differs after every load or clear of any mesh: lists made from a mesh's triangles tell by
    // it that they still describe this mesh.
    uint32_t revision = 0;

    Mesh() {}
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Reads a collision mesh stream into an empty mesh. A stream that ends early or holds a
    // bad count, grid, cell size, margin, offset, run, index or material is marked corrupt
    // and the mesh stays empty (false).
    bool load(Qo::InputStream& stream);
    // Frees everything: the mesh is empty again.
    void clear();

    // The run of the cell holding the local point l (a count, then the indices), or null
    // when the point lies outside the grid.
    const uint16_t* cellAt(const Qo::Point3_float& l) const;

    bool isSphere() const override { return false; }
    bool hasNoPhysicsOrSensorMaterial() const override;
    bool hasSolidMaterial() const override;
};

} // namespace Physics
