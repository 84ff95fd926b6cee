/*
 * Turns a laid-out table, and the fixed figures of the ball, the score glyphs and the trophies,
 * into the bytes of models and animation clips. A model function gathers materials, mesh records
 * and nodes, hands the first two to setTables and lets the ModelWriter build the result. Surfaces
 * refer to materials, and nodes to meshes, by position in their lists, so the order in which these
 * are filled is part of the data. The clip functions refer to nodes by name instead, so a renamed
 * node needs the same change in its clip.
 */
#include "table_builder/Models.h"

#include "writers/AnimationWriter.h"
#include "writers/CollisionMeshWriter.h"
#include "writers/EffectMaterialWriter.h"
#include "writers/ModelWriter.h"
#include "writers/ShaderProgramRecordWriter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

namespace tablebuilder {

using qotest::EffectMaterialRecord;
using qotest::EffectTechniqueRecord;
using qotest::ModelNode;
using qotest::ModelWriter;
using qotest::SurfaceRecord;
using qotest::SurfaceStream;
using qotest::TransformableFields;
using qotest::TypedRecord;

namespace {

// Lit surfaces: the colour, shaded by one light from above and a little towards the player.
const char* const litEffect =
    "precision mediump float;\n"
    "uniform vec4 diffuseColor;\n"
    "varying float shade;\n"
    "// QOBEGIN mainVS\n"
    "attribute vec3 pos;\n"
    "attribute vec3 normal;\n"
    "uniform mat4 world;\n"
    "uniform mat4 worldViewProjection;\n"
    "void main() {\n"
    "  vec3 n = normalize((vec4(normal, 0.0) * world).xyz);\n"
    "  shade = 0.5 + 0.5 * max(dot(n, vec3(0.27, 0.89, 0.36)), 0.0);\n"
    "  gl_Position = vec4(pos, 1.0) * worldViewProjection;\n"
    "}\n"
    "// QOEND\n"
    "// QOBEGIN mainFS\n"
    "void main() { gl_FragColor = vec4(diffuseColor.rgb * shade, diffuseColor.a); }\n"
    "// QOEND\n"
    "technique Lit {\n"
    "  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile "
    "ps_2_0 mainFS(); }\n"
    "}\n";

// Textured surfaces: the picture times the colour, shaded as above; its mipmap level moved by
// the material's bias.
const char* const texturedEffect =
    "precision mediump float;\n"
    "uniform vec4 diffuseColor;\n"
    "uniform float mipBias;\n"
    "uniform sampler2D textureSampler;\n"
    "varying float shade;\n"
    "varying vec2 uv;\n"
    "// QOBEGIN mainVS\n"
    "attribute vec3 pos;\n"
    "attribute vec3 normal;\n"
    "attribute vec2 tex0;\n"
    "uniform mat4 world;\n"
    "uniform mat4 worldViewProjection;\n"
    "void main() {\n"
    "  vec3 n = normalize((vec4(normal, 0.0) * world).xyz);\n"
    "  shade = 0.5 + 0.5 * max(dot(n, vec3(0.27, 0.89, 0.36)), 0.0);\n"
    "  uv = tex0;\n"
    "  gl_Position = vec4(pos, 1.0) * worldViewProjection;\n"
    "}\n"
    "// QOEND\n"
    "// QOBEGIN mainFS\n"
    "void main() {\n"
    "  vec4 c = texture2D(textureSampler, uv, mipBias) * diffuseColor;\n"
    "  gl_FragColor = vec4(c.rgb * shade, c.a);\n"
    "}\n"
    "// QOEND\n"
    "technique Textured {\n"
    "  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile "
    "ps_2_0 mainFS(); }\n"
    "}\n";

// Lamp inserts: dim when off, their full colour and more when lit ("amount" 0 to 1).
const char* const lampEffect =
    "precision mediump float;\n"
    "uniform vec4 diffuseColor;\n"
    "uniform float amount;\n"
    "// QOBEGIN mainVS\n"
    "attribute vec3 pos;\n"
    "uniform mat4 worldViewProjection;\n"
    "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; }\n"
    "// QOEND\n"
    "// QOBEGIN mainFS\n"
    "void main() {\n"
    "  float a = clamp(amount, 0.0, 1.0);\n"
    "  gl_FragColor = vec4(diffuseColor.rgb * (0.3 + 0.7 * a) + vec3(0.25 * a), 1.0);\n"
    "}\n"
    "// QOEND\n"
    "technique Lamp {\n"
    "  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile "
    "ps_2_0 mainFS(); }\n"
    "}\n";

// The vertex shader of the unlit surfaces with a picture or a pattern: the texture coordinates
// passed on as "uv" (a piece of effect source, joined to the rest as a literal).
#define UNLIT_UV_VERTEX_SHADER                                                                               \
    "// QOBEGIN mainVS\n"                                                                                    \
    "attribute vec3 pos;\n"                                                                                  \
    "attribute vec2 tex0;\n"                                                                                 \
    "uniform mat4 worldViewProjection;\n"                                                                    \
    "void main() { uv = tex0; gl_Position = vec4(pos, 1.0) * worldViewProjection; }\n"                       \
    "// QOEND\n"

// Inserts with a picture: the picture in place of the colour.
const char* const texturedLampEffect =
    "precision mediump float;\n"
    "uniform vec4 diffuseColor;\n"
    "uniform float amount;\n"
    "uniform sampler2D textureSampler;\n"
    "varying vec2 uv;\n" UNLIT_UV_VERTEX_SHADER "// QOBEGIN mainFS\n"
    "void main() {\n"
    "  float a = clamp(amount, 0.0, 1.0);\n"
    "  vec4 c = texture2D(textureSampler, uv) * diffuseColor;\n"
    "  gl_FragColor = vec4(c.rgb * (0.3 + 0.7 * a) + vec3(0.25 * a), 1.0);\n"
    "}\n"
    "// QOEND\n"
    "technique Lamp {\n"
    "  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile "
    "ps_2_0 mainFS(); }\n"
    "}\n";

// A soft shadow: darkest in the middle of its unit disc of texture coordinates, gone at the rim.
// Blended over the surfaces under it, writing no depth (so that it never hides what is drawn
// after it); the restoring pass puts both states back for the opaque surfaces that follow.
const char* const shadowEffect =
    "precision mediump float;\n"
    "uniform vec4 diffuseColor;\n"
    "varying vec2 uv;\n" UNLIT_UV_VERTEX_SHADER "// QOBEGIN mainFS\n"
    "void main() {\n"
    "  float fade = 1.0 - smoothstep(0.35, 1.0, length(uv));\n"
    "  gl_FragColor = vec4(diffuseColor.rgb, diffuseColor.a * fade);\n"
    "}\n"
    "// QOEND\n"
    "technique Shadow {\n"
    "  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainFS();\n"
    "            BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha); BlendEnable = true; DepthMask = false; }\n"
    "  pass Restore { BlendEnable = false; DepthMask = true; }\n"
    "}\n";
#undef UNLIT_UV_VERTEX_SHADER

// Polished steel: normals straight out from the node's origin (the ball's middle), so that the
// facets do not show; the light's diffuse shading, its sharp highlight towards the eye, and a
// darker rim where the surface turns away (the dark playfield it mirrors there).
const char* const steelEffect =
    "precision mediump float;\n"
    "uniform vec4 diffuseColor;\n"
    "uniform vec3 worldCameraPosition;\n"
    "varying vec3 normal;\n"
    "varying vec3 toEye;\n"
    "// QOBEGIN mainVS\n"
    "attribute vec3 pos;\n"
    "uniform mat4 world;\n"
    "uniform mat4 worldViewProjection;\n"
    "void main() {\n"
    "  normal = (vec4(pos, 0.0) * world).xyz;\n"
    "  toEye = worldCameraPosition - (vec4(pos, 1.0) * world).xyz;\n"
    "  gl_Position = vec4(pos, 1.0) * worldViewProjection;\n"
    "}\n"
    "// QOEND\n"
    "// QOBEGIN mainFS\n"
    "void main() {\n"
    "  vec3 n = normalize(normal);\n"
    "  vec3 l = normalize(vec3(0.27, 0.89, 0.36));\n"
    "  vec3 v = normalize(toEye);\n"
    "  float diffuse = max(dot(n, l), 0.0);\n"
    "  float highlight = pow(max(dot(n, normalize(l + v)), 0.0), 60.0);\n"
    "  float rim = 1.0 - max(dot(n, v), 0.0);\n"
    "  vec3 c = diffuseColor.rgb * (0.35 + 0.55 * diffuse) * (1.0 - 0.6 * rim * rim) + vec3(highlight);\n"
    "  gl_FragColor = vec4(c, 1.0);\n"
    "}\n"
    "// QOEND\n"
    "technique Steel {\n"
    "  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainFS(); }\n"
    "}\n";

// Positions of the blobs in the raw collection that setTables writes. The numbers and that list
// must change together: a blob put in the middle of one alone would give materials the wrong
// effect or states.
enum : uint32_t {
    statesBlob = 0,
    litBlob = 1,
    texturedBlob = 2,
    lampBlob = 3,
    texturedLampBlob = 4,
    shadowBlob = 5,
    shadowStatesBlob = 6,
    restoreStatesBlob = 7,
    steelBlob = 8,
};
// Pass state ids and values of the stored-state blobs (what a saved material reads back).
constexpr uint32_t stateDepthWrite = 3, stateBlend = 4, stateBlendFunc = 6,
                   blendOverSourceAlpha = 0x0302u << 16 | 0x0303u;
// The sampler state that sets a sampler's anisotropy.
constexpr uint32_t samplerMaxAnisotropy = 9;

// Fills a record in three parts: the colour shared by every kind, then the technique, effect and
// parameters of the kind, then the sampler. Each technique name set here must be the one declared
// in the effect's text, and each parameter name must match a uniform there.
EffectMaterialRecord materialRecord(const RenderMaterial& m) {
    EffectMaterialRecord r;
    r.common.name = m.name;
    EffectTechniqueRecord t;
    // The default is one pass with the empty state list, which leaves the render states alone.
    // Only the shadow replaces it.
    t.passes = {{"P0", 0, 1, statesBlob}};
    const std::vector<float> colour = {m.colour[0], m.colour[1], m.colour[2], m.colour[3]};
    r.parameters.push_back(qotest::floatsParameter("diffuseColor", 2, colour));
    switch (m.kind) {
    case RenderMaterial::Kind::Lit:
        t.name = "Lit";
        r.effectSource = litBlob;
        break;
    case RenderMaterial::Kind::Textured:
        t.name = "Textured";
        r.effectSource = texturedBlob;
        r.parameters.push_back(qotest::textureParameter("textureSampler", m.texture));
        r.parameters.push_back(qotest::floatsParameter("mipBias", 1, {m.mipBias}));
        break;
    case RenderMaterial::Kind::Lamp:
        t.name = "Lamp";
        r.effectSource = lampBlob;
        // A lamp starts unlit: with amount 0 the shader shows 0.3 of the colour, and with amount 1
        // the full colour plus 0.25 in each channel.
        r.parameters.push_back(qotest::floatsParameter("amount", 1, {0}));
        break;
    case RenderMaterial::Kind::TexturedLamp:
        // The same technique name as the plain lamp's, since both effect texts declare Lamp; only
        // the effect blob tells the two apart.
        t.name = "Lamp";
        r.effectSource = texturedLampBlob;
        r.parameters.push_back(qotest::floatsParameter("amount", 1, {0}));
        r.parameters.push_back(qotest::textureParameter("textureSampler", m.texture));
        break;
    case RenderMaterial::Kind::Steel:
        t.name = "Steel";
        r.effectSource = steelBlob;
        break;
    case RenderMaterial::Kind::Shadow:
        t.name = "Shadow";
        r.effectSource = shadowBlob;
        t.flags = 1; // the last pass restores
        // The two passes point at separate state blobs: the first turns blending on and depth
        // writing off, the second undoes both. Dropping the second would leave the following
        // surfaces blended and without depth.
        t.passes = {{"P0", 0, 1, shadowStatesBlob}, {"Restore", 0, 1, restoreStatesBlob}};
        // After the opaque surfaces, so that it darkens what lies under it.
        r.common.priority = 1;
        break;
    }
    // The sampler entry is added only for a material that has a picture and asks for anisotropy.
    // With a limit of 0 nothing is stored for the sampler.
    if (m.texture.size() && m.maxAnisotropy > 0)
        r.samplers.push_back({"textureSampler", {{samplerMaxAnisotropy, uint32_t(m.maxAnisotropy)}}});
    r.techniques = {t};
    return r;
}

// Copies the text without its terminating zero, so a blob is exactly as long as its source.
Bytes textBytes(const char* text) {
    return Bytes(text, text + std::char_traits<char>::length(text));
}

// The material table, the meshes and the effects' components of a model.
void setTables(ModelWriter& w, const std::vector<RenderMaterial>& materials,
               const std::vector<TypedRecord>& meshes) {
    // Keeps the order of the list, because a surface stores its material as an index into it.
    for (const RenderMaterial& m : materials)
        w.materials.push_back(qotest::effectMaterialRecord(materialRecord(m)));
    // One pair of entry points serves all the effects, as each of their texts names its shaders
    // mainVS and mainFS. A new effect has to keep these two names.
    qotest::ShaderRecordEntry vertex, fragment;
    const std::string vs = "mainVS", fs = "mainFS";
    vertex.code.assign(vs.begin(), vs.end());
    fragment.code.assign(fs.begin(), fs.end());
    // The raw collection lists its blobs in the order of the enum above, and a model gets the
    // whole list even if its materials use only a few of them. That keeps the blob numbers the
    // same in every model.
    w.components = {
        qotest::meshCollectionRecord(meshes),
        {qotest::shaderProgramsTypeId, qotest::writeShaderProgramRecord({vertex, fragment})},
        {qotest::rawCollectionTypeId,
         qotest::writeRawCollection(
             {qotest::writeStatePairs({}), textBytes(litEffect), textBytes(texturedEffect),
              textBytes(lampEffect), textBytes(texturedLampEffect), textBytes(shadowEffect),
              qotest::writeStatePairs(
                  {{stateBlend, 1}, {stateBlendFunc, blendOverSourceAlpha}, {stateDepthWrite, 0}}),
              qotest::writeStatePairs({{stateBlend, 0}, {stateDepthWrite, 1}}), textBytes(steelEffect)})}};
}

// Flat-shaded surfaces of a shape: each triangle's corners carry its normal; equal corners
// are shared. More than 65,536 corners split into further surfaces.
std::vector<SurfaceRecord> surfacesOf(const Shape& shape, uint32_t material, std::array<float, 4>& sphere,
                                      std::array<double, 6>& box) {
    // Walks the triangles once, giving each distinct corner a number the first time it is met and
    // reusing that number afterwards. A cube without texture coordinates has 8 points but ends
    // with 24 corners and 36 indices, because corners with different normals are not shared. The
    // box is only ever widened, so a caller can run several shapes through the same one; it must
    // start inverted, with its low sides above its high sides.
    std::vector<SurfaceRecord> out;
    using Key = std::tuple<float, float, float, float, float, float, float, float>;
    std::map<Key, uint16_t> index;
    SurfaceRecord* r = nullptr;
    SurfaceStream* s = nullptr;
    uint32_t count = 0;
    for (const Triangle& t : shape.triangles) {
        // Assumes that all three corners will be new. A triangle is taken while count is at most
        // 65,532, so a surface ends with 65,535 corners at most and its highest index, 65,534,
        // fits the 16 bits.
        if (!r || count + 3 > 65535) {
            out.emplace_back();
            // Growing out can move its records, so both pointers are taken afresh whenever a
            // surface is added.
            r = &out.back();
            r->material = material;
            r->streams.emplace_back();
            s = &r->streams.back();
            // Eight floats of 4 bytes make 32: the position at byte 0, the normal at 12 and the
            // texture coordinates at 24. The loop that writes a corner has to put them in this
            // order.
            s->stride = 32;
            s->attributes = {qotest::shortAttribute(0, 0), qotest::shortAttribute(12, 1),
                             qotest::shortAttribute(24, 2)};
            // Indices count from the start of their own surface's stream, so corners of the
            // previous surface cannot be shared with the new one.
            index.clear();
            count = 0;
        }
        // The normal comes from the winding, so the order of a triangle's corners decides both its
        // shading and the side it faces.
        const V3 n = normalised(cross(t.p[1] - t.p[0], t.p[2] - t.p[0]));
        for (int i = 0; i < 3; ++i) {
            // Corners are compared after rounding to float, in the form in which they are stored.
            // Two points that differ by less than a float can show therefore become one corner.
            const Key k = {float(t.p[i][0]), float(t.p[i][1]), float(t.p[i][2]),  float(n[0]),
                           float(n[1]),      float(n[2]),      float(t.uv[i][0]), float(t.uv[i][1])};
            auto found = index.find(k);
            if (found == index.end()) {
                found = index.emplace(k, uint16_t(count++)).first;
                for (float f : {std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k),
                                std::get<4>(k), std::get<5>(k), std::get<6>(k), std::get<7>(k)})
                    qotest::putF32(s->data, f);
                // Only new corners need to widen the box, since a repeated one has the same
                // position as the corner already counted.
                for (int a = 0; a < 3; ++a) {
                    box[size_t(a)] = std::min(box[size_t(a)], t.p[i][size_t(a)]);
                    box[size_t(3 + a)] = std::max(box[size_t(3 + a)], t.p[i][size_t(a)]);
                }
            }
            r->indices.push_back(found->second);
        }
    }
    (void)sphere;
    return out;
}

// The sphere around a box: its middle and half its diagonal. A box from 0,0,0 to 6,8,0 gives the
// centre 3,4,0 and the radius 5.
std::array<float, 4> sphereOf(const std::array<double, 6>& box) {
    // Still inverted, so no corner was ever added: a mesh without surfaces gets a tiny sphere at
    // its origin instead of one made from the starting values.
    if (box[0] > box[3])
        return {0, 0, 0, 0.001f};
    const double cx = (box[0] + box[3]) / 2, cy = (box[1] + box[4]) / 2, cz = (box[2] + box[5]) / 2;
    const double r = std::sqrt((box[3] - cx) * (box[3] - cx) + (box[4] - cy) * (box[4] - cy) +
                               (box[5] - cz) * (box[5] - cz));
    return {float(cx), float(cy), float(cz), float(std::max(r, 0.001))};
}

// The collision block of the node's triangles in its own space: a grid of a few cells per
// side at most.
Bytes collisionBlock(const Shape& shape, int material) {
    // Copies the triangles as floats, in the node's own space, and measures their extent on the
    // way to choose the grid's cell size. The shape must have at least one triangle, which the
    // caller checks, or the extent would come from the starting values.
    std::vector<qotest::CollisionTriangle> tris;
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const Triangle& t : shape.triangles) {
        qotest::CollisionTriangle c;
        qotest::Vec3* corners[3] = {&c.p0, &c.p1, &c.p2};
        for (int i = 0; i < 3; ++i)
            for (int a = 0; a < 3; ++a) {
                (*corners[i])[size_t(a)] = float(t.p[i][size_t(a)]);
                lo[a] = std::min(lo[a], float(t.p[i][size_t(a)]));
                hi[a] = std::max(hi[a], float(t.p[i][size_t(a)]));
            }
        // Stored in one byte, so material numbers have to lie between 0 and 255. The caller has
        // already sorted out the negative ones, which mean no collision.
        c.material = uint8_t(material);
        tris.push_back(c);
    }
    const float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    // The longest side is cut into at most 16 cells, none smaller than 0.04. An extent of 1.28
    // gives cells of 0.08, while 0.32 would give 0.02 and is raised to 0.04, which leaves 8 cells.
    const float cell = std::max(0.04f, extent / 16);
    return qotest::writeCollisionMesh(qotest::buildCollisionMesh(tris, cell));
}

} // namespace

// Builds the node tree from the flat list by matching parent names. The meshes and the model's box
// are filled as side effects of build, so the tree has to be complete before either of them is
// used.
Bytes tableModel(const Layout& layout) {
    std::vector<TypedRecord> meshes;
    // Turns a surface's material name into its position in layout.materials, the order setTables
    // writes. If two materials share a name, the later one is found.
    std::map<std::string, uint32_t> materialIndex;
    for (size_t i = 0; i < layout.materials.size(); ++i)
        materialIndex[layout.materials[i].name] = uint32_t(i);
    // Starts inverted, so that the first mesh sets every side.
    std::array<double, 6> box = {1e9, 1e9, 1e9, -1e9, -1e9, -1e9};

    // Makes one node without its children. For a mesh node it also appends a record to meshes and
    // widens box, so it must run exactly once for each node written.
    auto build = [&](const NodeSpec& d) {
        TransformableFields f;
        f.space.name = d.name;
        f.space.nodeFlags = d.hidden ? 1 : 0;
        if (!d.userText.empty())
            f.space.userString = d.userText;
        std::copy(d.local.begin(), d.local.end(), f.local);
        ModelNode node;
        switch (d.kind) {
        case NodeSpec::Kind::Plain:
            node = qotest::transformableNode(qotest::transformableTypeId, f);
            break;
        case NodeSpec::Kind::Camera:
            node =
                qotest::transformableNode(qotest::perspectiveCameraTypeId, f,
                                          qotest::writeFloats({d.lens[0], d.lens[1], d.lens[2], d.lens[3]}));
            break;
        case NodeSpec::Kind::Mesh: {
            std::vector<SurfaceRecord> surfaces;
            // A box for this node alone, in its own space; its sphere must not take in the meshes
            // built before it.
            std::array<double, 6> own = {1e9, 1e9, 1e9, -1e9, -1e9, -1e9};
            std::array<float, 4> sphere{};
            for (const NodeSpec::Surface& s : d.surfaces) {
                const std::vector<SurfaceRecord> made =
                    surfacesOf(s.shape, materialIndex.at(s.material), sphere, own);
                surfaces.insert(surfaces.end(), made.begin(), made.end());
            }
            // A record is made even for a node with no surfaces left, such as one whose triangles
            // were merged away but which still collides. The node can then always point at a mesh.
            meshes.push_back(qotest::staticMeshRecord(sphereOf(own), surfaces));
            Bytes mesh;
            // The node's own data is the position of the mesh just appended, so nothing may be
            // added to meshes between the two steps.
            qotest::putU32(mesh, uint32_t(meshes.size() - 1));
            node = qotest::transformableNode(qotest::meshPlacementTypeId, f, mesh);
            if (d.collisionMaterial >= 0 && !d.collision.triangles.empty())
                node.applicationData = collisionBlock(d.collision, d.collisionMaterial);
            // A mesh without corners leaves own inverted and is passed over. Otherwise its box is
            // shifted by the position in the node's local matrix and given 0.1 to spare: x from
            // -0.2 to 0.2 on a node at 1 counts as 0.7 to 1.3.
            for (int a = 0; a < 3; ++a)
                if (own[size_t(a)] <= own[size_t(a + 3)]) {
                    box[size_t(a)] = std::min(box[size_t(a)], own[size_t(a)] + d.local[size_t(12 + a)] - 0.1);
                    box[size_t(a + 3)] =
                        std::max(box[size_t(a + 3)], own[size_t(a + 3)] + d.local[size_t(12 + a)] + 0.1);
                }
            break;
        }
        }
        return node;
    };
    // A std::function, because the lambda has to call itself by name. Siblings keep the order of
    // layout.nodes. Every node needs a name of its own: an empty one would start the search at the
    // top again without end, and a shared one would give both nodes the same children.
    std::function<std::vector<ModelNode>(const std::string&)> childrenOf = [&](const std::string& parent) {
        std::vector<ModelNode> out;
        for (const NodeSpec& d : layout.nodes)
            if (d.parent == parent) {
                ModelNode node = build(d);
                node.children = childrenOf(d.name);
                out.push_back(std::move(node));
            }
        return out;
    };
    ModelWriter w;
    // Top nodes are those with an empty parent. A node whose parent name matches no node is never
    // reached and so is not written.
    std::vector<ModelNode> top = childrenOf("");
    w.root = qotest::transformable("table_root", nullptr, std::move(top));
    // Has to come after childrenOf, which fills meshes.
    setTables(w, layout.materials, meshes);
    const std::array<float, 4> sphere = sphereOf(box);
    std::copy(sphere.begin(), sphere.end(), w.sphere);
    for (int i = 0; i < 6; ++i)
        w.box[i] = float(box[size_t(i)]);
    return w.build();
}

namespace {

// A sphere around the origin, cut into rings from the +y pole down and sectors around the y axis.
// It must stay centred there, because the steel effect takes its normals from the corner
// positions.
Shape ballShape(double r, int rings, int sectors) {
    Shape s;
    auto at = [&](int i, int j) {
        const double theta = 3.14159265358979 * double(i) / rings,
                     phi = 2 * 3.14159265358979 * double(j) / sectors;
        return V3{r * std::sin(theta) * std::cos(phi), r * std::cos(theta),
                  r * std::sin(theta) * std::sin(phi)};
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sectors; ++j) {
            // The four corners of one patch, split along the diagonal from a to c. In the first
            // ring a and d are both the pole, and in the last b and c meet at the other one, so
            // one of the two triangles there has no area.
            const V3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            // The middle of the diagonal, seen from the sphere's centre, points outwards and so
            // gives both triangles their outer side.
            const V3 mid = (a + c) * 0.5;
            s.add(a, b, c, mid);
            s.add(a, c, d, mid);
        }
    return s;
}

// The ball's shadow: a square in the node's xy plane facing +z, which the ball turns to lie on
// the playfield facing up (its x along the world's x, its y along the world's -z). A soft disc
// wider than the ball, a little to its left and towards the player, so that the player's
// cameras (above the player's end) see it round the ball; texture coordinates run over the
// unit disc its effect fades.
// It lies 2.5 mm over its level (the playfield unless the rules give another), above the
// inserts' 2 mm, so that it darkens them too and never fights the playfield for depth.
Shape shadowShape() {
    // h is half the square's side, and dx and dy shift its middle, so x runs from -0.027 to 0.021
    // and y from -0.026 to 0.022.
    const double h = 0.024, dx = -0.003, dy = -0.002, lift = 0.0025;
    Shape s;
    s.add({dx - h, dy - h, lift}, {dx + h, dy - h, lift}, {dx + h, dy + h, lift}, {0, 0, 1});
    s.add({dx - h, dy - h, lift}, {dx + h, dy + h, lift}, {dx - h, dy + h, lift}, {0, 0, 1});
    // Worked out from each corner's position, so the order of the corners does not matter. The
    // left edge gives (-0.027 + 0.003) / 0.024 = -1 and the right one 1. The square's corners lie
    // about 1.41 from the middle, beyond the rim, where the shadow has already faded to nothing.
    for (Triangle& t : s.triangles)
        for (int i = 0; i < 3; ++i)
            t.uv[size_t(i)] = {(t.p[size_t(i)][0] - dx) / h, (t.p[size_t(i)][1] - dy) / h};
    return s;
}

} // namespace

// Builds the ball from fixed numbers. The positions in materials matter: the ball's surface uses
// 0, the shadow's 1 and both emitters 2, so a new material belongs at the end.
Bytes ballModel() {
    std::vector<RenderMaterial> materials(3);
    materials[0].name = "ball";
    materials[0].kind = RenderMaterial::Kind::Steel;
    materials[0].colour = {0.85f, 0.86f, 0.9f, 1};
    materials[1].name = "ball_shadow";
    materials[1].kind = RenderMaterial::Kind::Shadow;
    materials[1].colour = {0.02f, 0.03f, 0.06f, 0.8f};
    materials[2].name = "ball_fx";
    std::array<double, 6> box = {1e9, 1e9, 1e9, -1e9, -1e9, -1e9};
    std::array<float, 4> sphere{};
    // The bounding spheres are given by hand. The shadow's 0.04 covers its farthest corner, which
    // lies about 0.0376 from the node's origin.
    std::vector<TypedRecord> meshes = {
        qotest::staticMeshRecord({0, 0, 0, 0.0135f}, surfacesOf(ballShape(0.0135, 8, 12), 0, sphere, box)),
        qotest::staticMeshRecord({0, 0, 0, 0.04f}, surfacesOf(shadowShape(), 1, sphere, box))};
    auto emitter = [&](const char* name) {
        qotest::EmitterRecord record;
        record.material = 2;
        TransformableFields fields;
        fields.space.name = name;
        return qotest::transformableNode(qotest::particleEmitterTypeId, fields, qotest::writeEmitter(record));
    };
    // The numbers 0 and 1 are positions in meshes, so the two lists have to be kept in step.
    std::vector<ModelNode> children = {qotest::meshPlacement("ball", 0), qotest::meshPlacement("shadow", 1),
                                       qotest::transformable("center"), emitter("spark"), emitter("trail")};
    ModelWriter w;
    setTables(w, materials, meshes);
    w.root = qotest::transformable("ballRoot", nullptr, std::move(children));
    // The model's own bounds are fixed too; the box filled by surfacesOf is not used for them.
    w.sphere[3] = 0.03f;
    const float b[6] = {-0.02f, -0.02f, -0.02f, 0.02f, 0.02f, 0.02f};
    std::copy(b, b + 6, w.box);
    return w.build();
}

// Makes 13 glyph meshes, one node for each, with the glyph number serving as mesh index and as the
// end of the node's name, from Text0 to Text12.
Bytes scoreModel() {
    // The digits as seven-segment figures of flat bars, so that a score pop-up reads without a
    // font picture; glyph 10 is the point, 11 only gives the gap between glyphs (its width),
    // 12 the comma.
    std::vector<RenderMaterial> materials(1);
    materials[0].name = "score_glyph";
    materials[0].colour = {1.0f, 0.86f, 0.25f, 1};
    // A figure is 0.012 wide and 0.02 high, centred on the origin for now, and a bar is 2 * t =
    // 0.0026 thick.
    const double hw = 0.006, hh = 0.01, t = 0.0013; // half width, half height, half a bar
    // Segments a (top), b, c (right, top to bottom), d (bottom), e, f (left, bottom to top), g.
    const std::array<std::array<double, 4>, 7> bars = {{{-hw, hh - 2 * t, hw, hh},
                                                        {hw - 2 * t, 0, hw, hh},
                                                        {hw - 2 * t, -hh, hw, 0},
                                                        {-hw, -hh, hw, -hh + 2 * t},
                                                        {-hw, -hh, -hw + 2 * t, 0},
                                                        {-hw, 0, -hw + 2 * t, hh},
                                                        {-hw, -t, hw, t}}};
    // The segments lit for each digit, as letters that index bars: 1 is bc, the two right-hand
    // bars, and 8 uses all seven. Only the letters a to g are valid here.
    static const char* const lit[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                        "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
    // Two triangles facing +z for one bar. Bars overlap where they meet at a corner, which does
    // not show, as they lie in one plane and have one opaque colour.
    auto bar = [](Shape& q, double x0, double y0, double x1, double y1) {
        q.add({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {0, 0, 1});
        q.add({x0, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {0, 0, 1});
    };
    std::vector<TypedRecord> meshes;
    std::vector<ModelNode> children;
    for (int i = 0; i < 13; ++i) {
        Shape q;
        if (i < 10) {
            for (const char* c = lit[i]; *c; ++c) {
                const auto& b = bars[size_t(*c - 'a')];
                bar(q, b[0], b[1], b[2], b[3]);
            }
        } else if (i == 10) {
            // The point sits on the base line, from -0.01 up to -0.0074, and is as wide as a bar
            // is thick.
            bar(q, -t, -hh, t, -hh + 2 * t);
        } else if (i == 11) {
            bar(q, -0.0015, -t, 0.0015, t);
        } else {
            // The comma is the point drawn longer: it starts 2 * t lower, at -0.0126, and so hangs
            // below the base line.
            bar(q, -t, -hh - 2 * t, t, -hh + 2 * t);
        }
        // Each glyph starts at its node's origin: the pop-up advances by the glyphs' widths.
        double left = 1e9;
        for (const Triangle& tri : q.triangles)
            for (const V3& p : tri.p)
                left = std::min(left, p[0]);
        // Moves the whole glyph so that its leftmost corner is at 0. The bars of digit 1 start at
        // 0.0034, so without this step it would stand away from the glyph before it.
        for (Triangle& tri : q.triangles)
            for (V3& p : tri.p)
                p[0] -= left;
        std::array<double, 6> box = {1e9, 1e9, 1e9, -1e9, -1e9, -1e9};
        std::array<float, 4> sphere{};
        // The radius of 0.016 holds for every glyph after the shift: the farthest corner of a
        // full-width digit, at 0.012 and 0.01, is about 0.0156 from the origin.
        meshes.push_back(qotest::staticMeshRecord({0, 0, 0, float(hw + hh)}, surfacesOf(q, 0, sphere, box)));
        // At rest the nodes stand 0.03 apart, more than the widest glyph's 0.012.
        std::array<float, 16> local = placement(0.03 * i, 0, 0, 0);
        children.push_back(qotest::meshPlacement("Text" + std::to_string(i), uint32_t(i), local.data()));
    }
    ModelWriter w;
    setTables(w, materials, meshes);
    w.root = qotest::transformable("score_root", nullptr, std::move(children));
    return w.build();
}

namespace {

// The turn of a placement (its columns the node's axes) as a unit quaternion x, y, z, w.
std::array<float, 4> rotationOf(const std::array<float, 16>& m) {
    // The matrix stores one axis after another, so m[1] is row 1 of column 0. The axes must be of
    // unit length, at right angles and not mirrored, as a quaternion can hold nothing but a turn.
    const double r00 = m[0], r10 = m[1], r20 = m[2], r01 = m[4], r11 = m[5], r21 = m[6], r02 = m[8],
                 r12 = m[9], r22 = m[10];
    const double trace = r00 + r11 + r22;
    double x, y, z, w;
    // Each branch takes the square root for a component that is large enough to divide by, and
    // gets the other three from it. No turn has the trace 3, so s is 4 and w is 1. A half turn
    // about y has the trace -1 and goes to the r11 branch, where s is 4, y is 1 and w is 0.
    if (trace > 0) {
        const double s = 2 * std::sqrt(trace + 1);
        w = s / 4, x = (r21 - r12) / s, y = (r02 - r20) / s, z = (r10 - r01) / s;
    } else if (r00 > r11 && r00 > r22) {
        const double s = 2 * std::sqrt(1 + r00 - r11 - r22);
        w = (r21 - r12) / s, x = s / 4, y = (r01 + r10) / s, z = (r02 + r20) / s;
    } else if (r11 > r22) {
        const double s = 2 * std::sqrt(1 + r11 - r00 - r22);
        w = (r02 - r20) / s, x = (r01 + r10) / s, y = s / 4, z = (r12 + r21) / s;
    } else {
        const double s = 2 * std::sqrt(1 + r22 - r00 - r11);
        w = (r10 - r01) / s, x = (r02 + r20) / s, y = (r12 + r21) / s, z = s / 4;
    }
    return {float(x), float(y), float(z), float(w)};
}

} // namespace

// Makes a clip named kick that holds each listed node at one placement for its whole length of
// 0.1.
Bytes holdClip(const ClipSpec& clip) {
    qotest::AnimationWriter w;
    w.length = 0.1f;
    w.speed = 1;
    w.clips.push_back({"kick", 0, 0.1f});
    for (const auto& [name, at] : clip.nodes) {
        const std::array<float, 4> q = rotationOf(at);
        std::vector<std::vector<float>> keys;
        // Two equal keys, at the start and the end, so that there is nothing to move between. A
        // key is the time, the position from the placement's last row, then the quaternion x, y,
        // z, w.
        for (float t : {0.0f, 0.1f})
            keys.push_back({t, at[12], at[13], at[14], q[0], q[1], q[2], q[3]});
        w.nodes.push_back(
            {0x200000, name, 0, qotest::floatKeysRecord(qotest::channel::translationRotation, keys)});
    }
    return w.build();
}

// Puts all of a toy's clips one after another on a single timeline, with one track of keys for the
// toy's node. Each clip is then a named stretch of that line.
Bytes toyClips(const ToySpec& toy) {
    qotest::AnimationWriter w;
    w.speed = 1;
    std::vector<std::vector<float>> keys;
    double start = 0;
    for (const ToyClip& clip : toy.clips) {
        // The times in a clip's keys count from its own start, so start is added to them. The keys
        // of a clip should be in rising order and end by clip.time, or they would run into the
        // next clip's stretch.
        w.clips.push_back({clip.name, float(start), float(start + clip.time)});
        for (const auto& k : clip.keys) {
            // k[4] is a turn about y in degrees, and a quaternion needs half the angle in radians,
            // hence 360 and not 180. For 90 degrees half is 0.785, and both the y and the w part
            // come to 0.707.
            const double half = k[4] * 3.14159265358979323846 / 360;
            keys.push_back({float(start + k[0]), float(k[1]), float(k[2]), float(k[3]), 0,
                            float(std::sin(half)), 0, float(std::cos(half))});
        }
        // A short still gap between clips keeps the last key of one apart from the next's first.
        start += clip.time + 0.05;
    }
    // Two clips of 1 second lie at 0 to 1 and 1.05 to 2.05, and the length is 2.1, as the gap
    // after the last clip is counted too.
    w.length = float(start);
    w.nodes.push_back(
        {0x200000, toy.name, 0, qotest::floatKeysRecord(qotest::channel::translationRotation, keys)});
    return w.build();
}

// Two squares side by side with the same picture, and a camera of their own to look at them. Each
// has its own material and its own node, so that they can be changed and turned separately.
Bytes trophyModel() {
    std::vector<RenderMaterial> materials(2);
    for (int i = 0; i < 2; ++i) {
        materials[size_t(i)].name = "trophy_" + std::to_string(i + 1);
        materials[size_t(i)].kind = RenderMaterial::Kind::Textured;
        materials[size_t(i)].texture = "meta/icon.qot";
    }
    std::vector<TypedRecord> meshes;
    std::vector<ModelNode> children;
    TransformableFields camera;
    camera.space.name = "trophy_camera";
    const std::array<float, 16> eye = placement(0, 0, 1, 0);
    std::copy(eye.begin(), eye.end(), camera.local);
    children.push_back(qotest::transformableNode(qotest::perspectiveCameraTypeId, camera,
                                                 qotest::writeFloats({0.8f, 0.75f, 0.05f, 5.0f})));
    for (int i = 0; i < 2; ++i) {
        // A square facing the camera, its picture upright.
        Shape q;
        const double h = 0.05;
        // Filled in by hand because each corner needs its own texture coordinates. The winding
        // runs counterclockwise seen from +z, which makes that the front, and v is 0 at the top
        // edge and 1 at the bottom.
        Triangle a, b;
        a.p[0] = {-h, -h, 0}, a.p[1] = {h, -h, 0}, a.p[2] = {h, h, 0};
        a.uv[0] = {0, 1}, a.uv[1] = {1, 1}, a.uv[2] = {1, 0};
        b.p[0] = {-h, -h, 0}, b.p[1] = {h, h, 0}, b.p[2] = {-h, h, 0};
        b.uv[0] = {0, 1}, b.uv[1] = {1, 0}, b.uv[2] = {0, 0};
        q.triangles = {a, b};
        std::array<double, 6> box = {1e9, 1e9, 1e9, -1e9, -1e9, -1e9};
        std::array<float, 4> sphere{};
        // The radius is half the diagonal of a square with sides of 0.1, about 0.0707, rounded up.
        meshes.push_back(
            qotest::staticMeshRecord({0, 0, 0, 0.071f}, surfacesOf(q, uint32_t(i), sphere, box)));
        // The middles lie at -0.06 and 0.06, which leaves a gap of 0.02 between the squares.
        const std::array<float, 16> local = placement(-0.06 + 0.12 * i, 0, 0, 0);
        children.push_back(
            qotest::meshPlacement("trophy_" + std::to_string(i + 1), uint32_t(i), local.data()));
    }
    ModelWriter w;
    setTables(w, materials, meshes);
    w.root = qotest::transformable("trophy_root", nullptr, std::move(children));
    return w.build();
}

// Turns both trophies once about y in one second. The node names and the x positions repeat those
// of trophyModel, because the keys hold the position as well as the turn; if the squares move
// there, these numbers must follow.
Bytes trophyClips() {
    qotest::AnimationWriter w;
    w.length = 1;
    w.speed = 1;
    w.clips.push_back({"show", 0, 1});
    for (int i = 0; i < 2; ++i) {
        std::vector<std::vector<float>> keys;
        // Five keys in steps of 90 degrees, with half the angle going into the quaternion. The
        // last key has w = -1, which is the same attitude as the first, so these two alone would
        // show no turn; the three keys between them carry it round in one direction.
        for (int k = 0; k <= 4; ++k) {
            const float half = 3.14159265f * float(k) / 4;
            keys.push_back(
                {float(k) / 4, -0.06f + 0.12f * float(i), 0, 0, 0, std::sin(half), 0, std::cos(half)});
        }
        w.nodes.push_back({0x200000, "trophy_" + std::to_string(i + 1), 0,
                           qotest::floatKeysRecord(qotest::channel::translationRotation, keys)});
    }
    return w.build();
}

} // namespace tablebuilder
