#pragma once

// Builder of GUI data from a node description: models (.qom) of spaces, flat
// rectangles (0x1009, the rectangles texts and touch areas use), planes (a textured unit
// quad mesh scaled to width x height), meshes, text rectangles and dummies, with GUI effect
// materials; animations (.qoa) of named clips; textures (.tga, RGBA). Built on the model,
// effect-material, animation and texture writers.

#include "writers/AnimationWriter.h"
#include "writers/EffectMaterialWriter.h"
#include "writers/ModelWriter.h"
#include "writers/TextureBlockWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

struct GuiNode {
    enum Kind {
        Space,         // a plain transformable that groups its children
        Rectangle,     // a flat rectangle node (0x1009) of width x height
        Plane,         // a quad mesh of width x height in x and y, texture coordinates 0-1
        Mesh,          // the triangles given
        TextRectangle, // a rectangle a text is laid out in (0x1009)
        Dummy,         // a transformable that only marks a place
        OrthoCamera,   // an orthographic camera: left -width/2 to width/2, bottom -height/2 to height/2
    };
    Kind kind = Space;
    std::string name;
    float local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // row by row, translation in row 3
    bool visible = true;
    float width = 1, height = 1; // Rectangle, Plane, TextRectangle
    int material = 0;            // Plane, Mesh: index into GuiModelDescription::materials
    // Mesh: positions with texture coordinates (x, y, z, u, v) and triangle indices.
    std::vector<std::array<float, 5>> vertices;
    std::vector<uint32_t> indices;
    std::vector<GuiNode> children;

    GuiNode& at(float x, float y, float z = 0) {
        local[12] = x;
        local[13] = y;
        local[14] = z;
        return *this;
    }
};

GuiNode guiSpace(const std::string& name, std::vector<GuiNode> children = {});
GuiNode guiRectangle(const std::string& name, float width, float height);
GuiNode guiTextRectangle(const std::string& name, float width, float height);
GuiNode guiPlane(const std::string& name, float width, float height, int material = 0);
GuiNode guiDummy(const std::string& name);
// An orthographic camera over width x height (near 1, far 10), looking down -z from its place.
GuiNode guiOrthoCamera(const std::string& name, float width, float height);

// A GUI effect material: the effect's source and the technique that draws, with the
// parameters the GUI writes at their defaults unless given.
struct GuiMaterial {
    std::string name;
    std::string effectSource;
    std::string technique = "Main";
    uint32_t priority = 0;
    // Samplers of the effect ("textureSampler" when empty).
    std::vector<std::string> samplers;
    // Added to (or replacing by name) the defaults: "color" (1, 1, 1, 1), "alpha" 1,
    // "saturation" 1, "textureSaturation" 1, "fadeHorizontal" and "fadeVertical" (0, 0, 0, 0),
    // "textureSampler" (a texture file when set).
    std::vector<EffectParameterRecord> parameters;
    std::string texture; // the "textureSampler" file; empty: none
    // The samplers' MaxAnisotropy state; 0: none stated (the texture keeps its upload's).
    uint32_t maxAnisotropy = 0;
};

// A flat colour without depth test (headless goldens): the effect's "color" only, no texture.
extern const char* const flatColourEffect;
GuiMaterial flatColourMaterial(const std::string& name, float r, float g, float b, uint32_t priority = 0);

struct GuiModelDescription {
    GuiNode root = GuiNode{};
    std::vector<GuiMaterial> materials;
};

// The model file; the materials form the root's material library, the effect sources and
// pass states its raw data.
Bytes buildGuiModel(const GuiModelDescription& description);

struct GuiClip {
    std::string name;
    float first, last;
};
// An animation of that length (frames at the given rate) with the named clips and a
// constant channel on node 0, so that the file is a complete animation.
Bytes buildGuiAnimation(const std::vector<GuiClip>& clips, float length, float speed = 30);

// An uncompressed RGBA TGA (top-left origin) of the pixels, row by row from the top.
Bytes buildGuiTexture(int width, int height, const std::vector<std::array<uint8_t, 4>>& pixels);

} // namespace qotest
