/*
 * Flattens a tree of GuiNode values and a list of materials into one model file, and also wraps
 * small animations and textures. buildGuiModel converts the materials first, collecting each
 * effect source as a raw-data blob, then walks the tree through nodeOf, which appends a mesh to a
 * shared list for each plane or mesh node and stores its index in the node. Records refer to each
 * other by plain position (programs, blobs, materials, meshes), so the order in which the lists
 * are filled must match the numbers used.
 */
#include "writers/GuiModelBuilder.h"

#include "writers/ShaderProgramRecordWriter.h"
#include "writers/TextureFileWriter.h"

#include <algorithm>
#include <cmath>

namespace qotest {

// The technique is called Main to match GuiMaterial's default, and its compile statements name the
// QOBEGIN sections above it. The uniform color has the name of the parameter that
// flatColourMaterial sets.
const char* const flatColourEffect =
    "precision mediump float;\n"
    "uniform vec4 color;\n"
    "// QOBEGIN mainVS\n"
    "attribute vec3 pos;\n"
    "uniform mat4 worldViewProjection;\n"
    "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; }\n"
    "// QOEND\n"
    "// QOBEGIN mainFS\n"
    "void main() { gl_FragColor = color; }\n"
    "// QOEND\n"
    "technique Main {\n"
    "  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainFS();\n"
    "            DepthTestEnable = false; }\n"
    "  pass Restore { DepthTestEnable = true; }\n"
    "}\n";

GuiMaterial flatColourMaterial(const std::string& name, float r, float g, float b, uint32_t priority) {
    GuiMaterial m;
    m.name = name;
    m.effectSource = flatColourEffect;
    m.parameters = {floatsParameter("color", 2, {r, g, b, 1})};
    m.priority = priority;
    return m;
}

GuiNode guiSpace(const std::string& name, std::vector<GuiNode> children) {
    GuiNode n;
    n.kind = GuiNode::Space;
    n.name = name;
    n.children = std::move(children);
    return n;
}

GuiNode guiRectangle(const std::string& name, float width, float height) {
    GuiNode n;
    n.kind = GuiNode::Rectangle;
    n.name = name;
    n.width = width;
    n.height = height;
    return n;
}

GuiNode guiTextRectangle(const std::string& name, float width, float height) {
    GuiNode n = guiRectangle(name, width, height);
    n.kind = GuiNode::TextRectangle;
    return n;
}

GuiNode guiPlane(const std::string& name, float width, float height, int material) {
    GuiNode n = guiRectangle(name, width, height);
    n.kind = GuiNode::Plane;
    n.material = material;
    return n;
}

GuiNode guiOrthoCamera(const std::string& name, float width, float height) {
    GuiNode n = guiRectangle(name, width, height);
    n.kind = GuiNode::OrthoCamera;
    return n;
}

GuiNode guiDummy(const std::string& name) {
    GuiNode n;
    n.kind = GuiNode::Dummy;
    n.name = name;
    return n;
}

namespace {

// Raw-data blobs: the pass states, then one effect source per material.
enum : uint32_t { drawStatesBlob = 0, restoreStatesBlob = 1, firstSourceBlob = 2 };

EffectMaterialRecord materialRecord(const GuiMaterial& m, uint32_t sourceBlob) {
    EffectMaterialRecord r;
    r.common.name = m.name;
    r.common.priority = m.priority;
    const std::vector<std::string> samplers =
        m.samplers.empty() ? std::vector<std::string>{"textureSampler"} : m.samplers;
    for (const std::string& s : samplers) {
        r.samplers.push_back({s, {{1, 3}}});
        if (m.maxAnisotropy > 0)
            r.samplers.back().states.push_back({9, m.maxAnisotropy});
    }
    EffectTechniqueRecord t;
    t.name = m.technique;
    t.flags = 1; // the last pass restores
    // Both passes use programs 0 and 1, the vertex and fragment entries in the order buildGuiModel
    // writes them.
    t.passes = {{"P0", 0, 1, drawStatesBlob}, {"Restore", 0, 1, restoreStatesBlob}};
    r.techniques = {t};
    // Without a texture the sampler parameter is still present, but its kind word lacks bit 31 and
    // its value is empty.
    std::vector<EffectParameterRecord> parameters = {
        floatsParameter("color", 2, {1, 1, 1, 1}),
        floatsParameter("alpha", 1, {1}),
        floatsParameter("saturation", 1, {1}),
        floatsParameter("textureSaturation", 1, {1}),
        floatsParameter("fadeHorizontal", 2, {0, 0, 0, 0}),
        floatsParameter("fadeVertical", 2, {0, 0, 0, 0}),
        m.texture.empty() ? EffectParameterRecord{"textureSampler", 8, {}}
                          : textureParameter("textureSampler", m.texture),
    };
    for (const EffectParameterRecord& p : m.parameters) {
        // A match is replaced in place, so the defaults keep their order; an unknown name goes to
        // the end. If a name is given twice, the last one wins.
        auto same = std::find_if(parameters.begin(), parameters.end(),
                                 [&](const EffectParameterRecord& q) { return q.name == p.name; });
        if (same != parameters.end())
            *same = p;
        else
            parameters.push_back(p);
    }
    r.parameters = parameters;
    r.effectSource = sourceBlob;
    return r;
}

void putVertex(Bytes& out, const std::array<float, 5>& v) {
    for (float f : v)
        putF32(out, f);
}

TypedRecord meshOf(const GuiNode& node) {
    std::vector<std::array<float, 5>> vertices = node.vertices;
    std::vector<uint32_t> indices = node.indices;
    if (node.kind == GuiNode::Plane) {
        const float w = node.width / 2, h = node.height / 2;
        // Corners run counter-clockwise seen from +z, with v 1 at the bottom and 0 at the top. A 4
        // x 2 plane spans x -2 to 2 and y -1 to 1.
        vertices = {{-w, -h, 0, 0, 1}, {w, -h, 0, 1, 1}, {w, h, 0, 1, 0}, {-w, h, 0, 0, 0}};
        indices = {0, 1, 2, 0, 2, 3};
    }
    SurfaceStream stream;
    // Five floats of 4 bytes each, as putVertex writes them; the texture coordinates start after
    // three floats, at byte 12.
    stream.stride = 20;
    stream.attributes = {shortAttribute(0, 0), shortAttribute(12, 2)}; // position, texture coordinates
    float radius = 0;
    for (const auto& v : vertices) {
        putVertex(stream.data, v);
        // Farthest distance from the node's origin, where the sphere is centred: a 6 x 8 plane
        // gives sqrt(9 + 16) = 5.
        radius = std::max(radius, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    }
    SurfaceRecord surface;
    surface.material = uint32_t(node.material);
    surface.streams = {stream};
    surface.indices = indices;
    const std::array<float, 4> sphere = {0, 0, 0, radius};
    surface.cullingNodes = {{sphere, 0, uint32_t(indices.size()), 0}};
    return staticMeshRecord(sphere, {surface});
}

// Children are converted before the node adds its own mesh, so a plane holding another plane gets
// mesh 1 and its child mesh 0. All calls for a model must share one mesh list, since the stored
// index is a position in it.
ModelNode nodeOf(const GuiNode& node, std::vector<TypedRecord>& meshes) {
    TransformableFields fields;
    fields.space.name = node.name;
    fields.space.nodeFlags = node.visible ? 0 : 1;
    std::copy(std::begin(node.local), std::end(node.local), fields.local);
    std::vector<ModelNode> children;
    for (const GuiNode& child : node.children)
        children.push_back(nodeOf(child, meshes));
    switch (node.kind) {
    case GuiNode::Rectangle:
    case GuiNode::TextRectangle:
        // Height goes before width here, the reverse of the description's order.
        return transformableNode(maxRectangleTypeId, fields, writeFloats({node.height, node.width}),
                                 std::move(children));
    case GuiNode::Plane:
    case GuiNode::Mesh: {
        Bytes own;
        putU32(own, uint32_t(meshes.size()));
        meshes.push_back(meshOf(node));
        return transformableNode(meshPlacementTypeId, fields, own, std::move(children));
    }
    case GuiNode::OrthoCamera:
        // Left, right, bottom, top, near, far: 800 x 600 gives -400, 400, -300, 300, 1, 10.
        return transformableNode(
            orthoCameraTypeId, fields,
            writeFloats({-node.width / 2, node.width / 2, -node.height / 2, node.height / 2, 1, 10}),
            std::move(children));
    case GuiNode::Space:
    case GuiNode::Dummy:
        break;
    }
    return transformableNode(transformableTypeId, fields, {}, std::move(children));
}

} // namespace

Bytes buildGuiModel(const GuiModelDescription& description) {
    ModelWriter w;
    // These two must stay first, in the order of drawStatesBlob and restoreStatesBlob, because
    // each material's passes refer to them by position.
    std::vector<Bytes> blobs = {writeStatePairs({{4, 1}, {6, 0x03020303}}), writeStatePairs({{4, 0}})};
    std::vector<int32_t> library;
    for (size_t i = 0; i < description.materials.size(); ++i) {
        const GuiMaterial& m = description.materials[i];
        // The size is read before the source is pushed, so material 0 names blob 2 and material 1
        // blob 3.
        w.materials.push_back(effectMaterialRecord(materialRecord(m, uint32_t(blobs.size()))));
        blobs.push_back(Bytes(m.effectSource.begin(), m.effectSource.end()));
        library.push_back(int32_t(i));
    }
    std::vector<TypedRecord> meshes;
    std::vector<ModelNode> children;
    // Only the root's name, matrix and children are used; its kind, size and visibility have no
    // effect.
    for (const GuiNode& child : description.root.children)
        children.push_back(nodeOf(child, meshes));
    TransformableFields root;
    root.space.name = description.root.name.empty() ? std::string("root") : description.root.name;
    std::copy(std::begin(description.root.local), std::end(description.root.local), root.local);
    w.root = transformableNode(materialLibTypeId, root, writeMaterialLib(library), std::move(children));
    ShaderRecordEntry vertex, fragment;
    const std::string v = "vertex", f = "fragment";
    vertex.code.assign(v.begin(), v.end());
    fragment.code.assign(f.begin(), f.end());
    w.components.push_back({shaderProgramsTypeId, writeShaderProgramRecord({vertex, fragment})});
    w.components.push_back({rawCollectionTypeId, writeRawCollection(blobs)});
    // A tree without planes or meshes gets no mesh component at all.
    if (!meshes.empty())
        w.components.push_back(meshCollectionRecord(meshes));
    return w.build();
}

Bytes buildGuiAnimation(const std::vector<GuiClip>& clips, float length, float speed) {
    AnimationWriter w;
    w.length = length;
    w.speed = speed;
    for (const GuiClip& c : clips)
        w.clips.push_back(AnimationClip(c.name, c.first, c.last));
    w.nodes = {{0, {}, 0, constantRecord(0)}};
    return w.build();
}

Bytes buildGuiTexture(int width, int height, const std::vector<std::array<uint8_t, 4>>& pixels) {
    TextureBytes texels;
    // RGBA (255, 128, 0, 255) becomes the bytes 0, 128, 255, 255.
    for (const auto& p : pixels)
        texels.insert(texels.end(), {p[2], p[1], p[0], p[3]}); // TGA keeps blue first
    return TgaWriter(width, height, 32).file(texels);
}

} // namespace qotest
