/*
 * Builds a small pinball table in memory and packs it as the demo package that tests load. The
 * rows in `nodes` become a binary model through tableModel, while static helpers make the ball,
 * score, trophy and GUI models, pictures, clips, fonts, sounds and texts. defaults() gathers all
 * of these with the composed logic into a named list, and entries() lays the caller's set() and
 * erase() calls over it. packageBytes packs the result and write() puts it on disk beside three
 * GUI packages copied from the build. A model's meshes and emitters must be built before
 * setTables, because building them is what registers their materials.
 */
#include "demo/DemoTable.h"

#include "writers/AnimationWriter.h"
#include "writers/DotMatrixWriter.h"
#include "writers/EffectMaterialWriter.h"
#include "writers/LstWriter.h"
#include "writers/OggWriter.h"
#include "writers/PackageWriter.h"
#include "writers/ShaderProgramRecordWriter.h"
#include "writers/TextureFileWriter.h"
#include "writers/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <tuple>

namespace qotest {

using namespace demo;

namespace {

// ---- materials ----

// Every demo material draws through one small effect: its surfaces in its "diffuseColor".
const char* const solidEffect = "precision mediump float;\n"
                                "uniform vec4 diffuseColor;\n"
                                "// QOBEGIN mainVS\n"
                                "attribute vec3 pos;\n"
                                "uniform mat4 worldViewProjection;\n"
                                "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; }\n"
                                "// QOEND\n"
                                "// QOBEGIN mainFS\n"
                                "void main() { gl_FragColor = diffuseColor; }\n"
                                "// QOEND\n"
                                "technique Solid {\n"
                                "  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile "
                                "ps_2_0 mainFS(); }\n"
                                "}\n";

// The HUD display's effect: its texture as it stands, blended, so that the texture's clear
// texels beyond the display's frame leave the table seen.
const char* const hudEffect =
    "precision mediump float;\n"
    "uniform sampler2D textureSampler;\n"
    "varying vec2 uv;\n"
    "// QOBEGIN mainVS\n"
    "attribute vec3 pos;\n"
    "attribute vec2 tex0;\n"
    "uniform mat4 worldViewProjection;\n"
    "void main() { uv = tex0; gl_Position = vec4(pos, 1.0) * worldViewProjection; }\n"
    "// QOEND\n"
    "// QOBEGIN mainFS\n"
    "void main() { gl_FragColor = texture2D(textureSampler, uv); }\n"
    "// QOEND\n"
    "technique Hud {\n"
    "  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile "
    "ps_2_0 mainFS();\n"
    "            BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha); BlendEnable = true; }\n"
    "  pass Restore { BlendEnable = false; }\n"
    "}\n";

// Blobs of the raw-data component every demo model carries.
enum : uint32_t { solidStatesBlob = 0, solidSourceBlob = 1, hudSourceBlob = 2 };

// A colour of the name's own, every channel within 0.25 .. 0.75: never the ball's.
std::array<float, 4> colourOf(const std::string& name) {
    // This is the 32-bit FNV-1a hash: each byte is xored in first and the product then wraps
    // modulo 2^32. The same name therefore gives the same colour in every run, and a test can
    // compute a surface's expected colour from its name alone.
    uint32_t h = 2166136261u;
    // The cast to uint8_t matters for characters above 127: a signed char would be sign-extended
    // and flip the upper 24 bits as well.
    for (char c : name)
        h = (h ^ uint8_t(c)) * 16777619u;
    // Each of the three low bytes becomes one channel. Dividing by 510 maps 0..255 to 0..0.5, so a
    // byte of 0 gives 0.25 and one of 255 gives 0.75. The hash's top byte is not used, and alpha
    // is fixed at 1.
    return {0.25f + float(h & 0xFF) / 510.0f, 0.25f + float((h >> 8) & 0xFF) / 510.0f,
            0.25f + float((h >> 16) & 0xFF) / 510.0f, 1.0f};
}

// The parameters a demo material carries, by its name: its colour (the ball its own), lamps
// and inserts an "amount", the playfield and the ball the two playfield corners, displays
// and pictures a texture sampler.
EffectMaterialRecord demoMaterial(const std::string& name) {
    // The parameter list follows from the material's name, not from the effect source. "amount",
    // the corner pair and, outside the HUD material, "textureSampler" are written although the
    // small effect declares none of them, so a new material gets them simply by taking a fitting
    // prefix.
    EffectMaterialRecord r;
    r.common.name = name;
    EffectTechniqueRecord t;
    // The HUD material alone draws with the second effect. The technique and pass names set here
    // repeat those in the effect text ("Hud" with P0 and Restore, "Solid" with P0), so a rename
    // has to be made in both places.
    const bool hud = name == "dotmatrix_hud";
    t.name = hud ? "Hud" : "Solid";
    t.passes = {{"P0", 0, 1, solidStatesBlob}};
    if (hud) {
        t.flags = 1; // the last pass restores
        t.passes.push_back({"Restore", 0, 1, solidStatesBlob});
    }
    r.techniques = {t};
    r.effectSource = hud ? hudSourceBlob : solidSourceBlob;
    // rfind with a start position of 0 can only match at the very beginning, which makes this a
    // prefix test: "lamp_red" begins with "lamp", while "my_lamp" does not.
    auto begins = [&](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    const std::array<float, 4> colour =
        name == "ball" ? std::array<float, 4>{ballColour[0], ballColour[1], ballColour[2], ballColour[3]}
                       : colourOf(name);
    r.parameters.push_back(floatsParameter("diffuseColor", 2, {colour[0], colour[1], colour[2], colour[3]}));
    if (begins("lamp") || begins("insert"))
        r.parameters.push_back(floatsParameter("amount", 1, {0}));
    if (name == "playfield" || name == "ball") {
        r.parameters.push_back(floatsParameter("topLeft", 2, {0, 0, 0, 1}));
        r.parameters.push_back(floatsParameter("bottomRight", 2, {0, 0, 0, 1}));
    }
    if (begins("pf_dotmatrix") || name == "dotmatrix_hud" || begins("screen") || begins("sign") ||
        begins("trophy") || begins("gui_") || name == "counter")
        r.parameters.push_back({"textureSampler", 8, {}});
    return r;
}

// Collects material names in first-use order and answers their indices.
class MaterialTable {
public:
    // An index is the name's position in m_names, and names are never removed, so an index already
    // written into a mesh stays valid. Asking for "a", "b" and "a" again answers 0, 1 and 0.
    uint32_t index(const std::string& name) {
        const auto found = std::find(m_names.begin(), m_names.end(), name);
        if (found != m_names.end())
            return uint32_t(found - m_names.begin());
        m_names.push_back(name);
        return uint32_t(m_names.size() - 1);
    }
    // The records come out in index order. This is a snapshot: a name first asked for after this
    // call has an index but no record in the model.
    std::vector<TypedRecord> records() const {
        std::vector<TypedRecord> out;
        for (const std::string& n : m_names)
            out.push_back(effectMaterialRecord(demoMaterial(n)));
        return out;
    }

private:
    std::vector<std::string> m_names;
};

// The material table, the meshes and the effect's components of a model.
void setTables(ModelWriter& w, const MaterialTable& materials, const std::vector<TypedRecord>& meshes) {
    // Has to run after the last materials.index call of the model, or surfaces and emitters would
    // point past the end of the material table. ballModel, for example, creates its emitters first
    // because they register "ball_fx".
    w.materials = materials.records();
    // The two shader entries hold only the entry point names, mainVS and mainFS, which both
    // effects share. The GLSL text itself goes into the raw collection below, where each
    // material's effectSource picks its blob.
    ShaderRecordEntry vertex, fragment;
    const std::string vs = "mainVS", fs = "mainFS";
    vertex.code.assign(vs.begin(), vs.end());
    fragment.code.assign(fs.begin(), fs.end());
    const std::string source = solidEffect, hudSource = hudEffect;
    // The raw collection's order must match the blob enum: the empty state list is 0, the solid
    // source 1 and the HUD source 2. Swapping two of them would make materials draw with the wrong
    // effect.
    w.components = {
        meshCollectionRecord(meshes),
        {shaderProgramsTypeId, writeShaderProgramRecord({vertex, fragment})},
        {rawCollectionTypeId, writeRawCollection({writeStatePairs({}), Bytes(source.begin(), source.end()),
                                                  Bytes(hudSource.begin(), hudSource.end())})}};
}

// ---- render meshes ----

// The ball: three crossed squares of the half size about the node's centre, each seen from
// both sides, so that the ball shows its colour however it has rolled.
TypedRecord crossedSquaresMesh(MaterialTable& materials, const std::string& surface, float h) {
    SurfaceRecord r;
    r.material = materials.index(surface);
    SurfaceStream s;
    s.stride = 12;
    s.attributes = {shortAttribute(0, 0)};
    const float square[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    // The axis stays zero for its square, and the other two coordinates take the corner. For axis
    // 0, v[1] and v[2] are filled, which gives the square in the yz plane; axis 2 wraps round to
    // v[0] and v[1] and gives the xy plane.
    for (int axis = 0; axis < 3; ++axis) {
        for (const auto& c : square) {
            float v[3] = {0, 0, 0};
            v[(axis + 1) % 3] = c[0];
            v[(axis + 2) % 3] = c[1];
            for (float f : v)
                putF32(s.data, f);
        }
        // Each square owns four vertices, so its indices start at 4 * axis. The first six indices
        // wind one way and the last six the other, which keeps a face visible from either side
        // under culling. Axis 2 starts at 8, so its first triangle is 8, 9, 10, and the mesh ends
        // with 12 vertices and 36 indices.
        const uint16_t o = uint16_t(4 * axis);
        for (uint16_t i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})
            r.indices.push_back(uint16_t(o + i));
    }
    r.streams = {s};
    // A square's corner lies at (h, h) from the centre, hence the bounding radius of h times the
    // root of 2: about 0.0191 for the ball's h of 0.0135.
    return staticMeshRecord({0, 0, 0, h * std::sqrt(2.0f)}, {r});
}

// A quad of the half sizes in the node's xz plane at height y.
SurfaceRecord quad(uint32_t material, float hx, float hz, float y) {
    // The stream holds bare positions, three 4-byte floats for each vertex, which is the stride of
    // 12. Only the x and z half sizes are drawn; a row's half height matters to its collision box
    // alone.
    SurfaceRecord r;
    r.material = material;
    SurfaceStream s;
    s.stride = 12;
    s.attributes = {shortAttribute(0, 0)};
    const float corners[4][3] = {{-hx, y, -hz}, {hx, y, -hz}, {hx, y, hz}, {-hx, y, hz}};
    for (const auto& c : corners)
        for (float v : c)
            putF32(s.data, v);
    r.streams = {s};
    // Wound to face +y (counter-clockwise seen from above), so that a culling pass draws it.
    r.indices = {0, 2, 1, 0, 3, 2};
    return r;
}

// A static mesh of one quad per material, stacked 1 mm apart.
TypedRecord quadMesh(MaterialTable& materials, const std::vector<std::string>& surfaces,
                     const std::array<float, 3>& half) {
    // The small steps in height keep quads of the same size from fighting for the same depth.
    // "insert_1" has "insert_a" at y 0 and "insert_b" at 0.001 above it.
    std::vector<SurfaceRecord> records;
    for (size_t i = 0; i < surfaces.size(); ++i)
        records.push_back(quad(materials.index(surfaces[i]), half[0], half[2], 0.001f * float(i)));
    // The 1e-6 is 0.001 squared, the height of a second quad, and it also keeps the radius above
    // zero for an empty size. For "insert_1" the sum is 0.0001 + 0.0001 + 0.000001, a radius of
    // about 0.0142.
    const float radius = std::sqrt(half[0] * half[0] + half[2] * half[2] + 1e-6f);
    return staticMeshRecord({0, 0, 0, radius}, records);
}

// The HUD display: the whole 512 x 128 display texture at 0.01 units a texel, its origin at
// the top-left corner, in the node's xz plane with z up (the way the table GUI places nodes).
TypedRecord hudMesh(MaterialTable& materials) {
    // Vertices carry position and texture coordinate, 12 + 8 = 20 bytes. The texture's v grows as
    // z falls, so the first texel row is at the top. The sphere sits in the middle of the 5.12 by
    // 1.28 rectangle, whose half diagonal is about 2.64, just inside the radius of 2.7.
    SurfaceRecord r;
    r.material = materials.index("dotmatrix_hud");
    SurfaceStream s;
    s.stride = 20;
    s.attributes = {shortAttribute(0, 0), shortAttribute(12, 2)};
    const float corners[4][5] = {
        {0, 0, 0, 0, 0}, {5.12f, 0, 0, 1, 0}, {5.12f, 0, -1.28f, 1, 1}, {0, 0, -1.28f, 0, 1}};
    for (const auto& c : corners)
        for (float v : c)
            putF32(s.data, v);
    r.streams = {s};
    // Facing -y: towards the GUI camera once the table places the node on the GUI plane.
    r.indices = {0, 2, 1, 0, 3, 2};
    return staticMeshRecord({2.56f, 0, -0.64f, 2.7f}, {r});
}

// Matrices here are stored row by row for row vectors: the x, y and z axes first and the position
// in elements 12 to 14. DemoNode::local uses the same layout.
std::array<float, 16> translation(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// The rows of the table model, as later issues use them.
std::vector<DemoNode> defaultNodes() {
    std::vector<DemoNode> n;
    // Returns a reference into the vector, which the next add may reallocate. Finish with a row
    // before adding another; the blocks below set collision, material or points straight after
    // their own add for this reason. A child's row also has to follow its parent's, because
    // removeNode finds descendants in a single pass.
    auto add = [&](const std::string& name, DemoNodeKind kind, float x, float y, float z,
                   const std::string& parent = "") -> DemoNode& {
        DemoNode node;
        node.name = name;
        node.kind = kind;
        node.parent = parent;
        node.at(x, y, z);
        n.push_back(node);
        return n.back();
    };
    auto mesh = [&](const std::string& name, float x, float y, float z, std::vector<std::string> surfaces,
                    std::array<float, 3> half, const std::string& parent = "") -> DemoNode& {
        DemoNode& node = add(name, DemoNodeKind::Mesh, x, y, z, parent);
        node.surfaces = std::move(surfaces);
        node.halfSize = half;
        return node;
    };
    // The box stands on the node's origin instead of being centred on it in y: a half height of
    // 0.015 gives a box from 0 to 0.03. Rows placed at y 0 thus stand on the playfield.
    auto box = [](const std::array<float, 3>& half, uint8_t material) {
        return collisionBox({-half[0], 0, -half[2]}, {half[0], 2 * half[1], half[2]}, material);
    };
    // The material goes in twice. A mesh's collision block carries it in each triangle, while the
    // row's own field is what tableModel writes for spheres and strips. Setting both keeps the row
    // and its triangles in agreement.
    auto solid = [&](const std::string& name, float x, float z, std::array<float, 3> half, uint8_t material,
                     const std::string& surface) -> DemoNode& {
        DemoNode& node = mesh(name, x, 0, z, {surface}, half);
        node.collision = box(half, material);
        node.material = material;
        return node;
    };

    // playfield and its insert
    DemoNode& playfield = mesh(demo::playfield, 0, 0, 0, {"playfield"}, {0.25f, 0, 0.5f});
    playfield.collision = collisionPlane(0, -0.25f, -0.5f, 0.25f, 0.5f, 2);
    playfield.material = 2;
    mesh(insert_1, 0, 0.001f, 0.1f, {"insert_a", "insert_b"}, {0.01f, 0, 0.01f}, demo::playfield);

    // Each wall starts where the one before ended, so the four close a loop along the playfield's
    // edges at x ±0.25 and z ±0.5. Their triangles are joined into one list because a node carries
    // a single collision block.
    DemoNode& wallNode = mesh(walls, 0, 0, 0, {"walls"}, {0.25f, 0.025f, 0.5f});
    for (const auto& w : {std::array<float, 4>{-0.25f, -0.5f, 0.25f, -0.5f},
                          {0.25f, -0.5f, 0.25f, 0.5f},
                          {0.25f, 0.5f, -0.25f, 0.5f},
                          {-0.25f, 0.5f, -0.25f, -0.5f}}) {
        const auto t = collisionThinWall(w[0], w[1], w[2], w[3], 0, 0.05f, 0.01f, 3);
        wallNode.collision.insert(wallNode.collision.end(), t.begin(), t.end());
    }
    wallNode.material = 3;

    // flippers: the node at the pivot, the arm pointing inwards and down the table. A flipper
    // turns about its node's z axis by a growing angle, so the left node's z points up and the
    // right one's down: both strokes swing the tip up the table. The outline is drawn on the
    // playfield around the pivot and carried into the node's frame.
    for (const auto& [name, x, angle, turn] :
         {std::tuple<const char*, float, float, float>{flipper_left, -0.07f, 0.5f, -1.5707964f},
          {flipper_right, 0.07f, 3.14159265f - 0.5f, 1.5707964f}}) {
        // The two angles mirror each other: cos(π - 0.5) is -cos(0.5) while the sines agree, so
        // the arms point towards each other from x -0.07 and 0.07 and slope down the table alike.
        DemoNode& flipper = mesh(name, x, 0, 0.4f, {"flipper"}, {0.035f, 0.015f, 0.01f});
        flipper.turnedX(turn);
        flipper.collision = collisionFlipper(0, 0, angle, 0.07f, 0.012f, 0.006f, 0, 0.03f, 4);
        // turnedX(-π/2) makes the node's z axis the row (0, 1, 0), world up; turnedX(π/2) makes it
        // (0, -1, 0). The sign decides how the outline is carried over below.
        const float up = turn < 0 ? 1.0f : -1.0f; // the node's z in world y
        // This is the inverse of the node's turn, so that the outline lands back where it was
        // drawn. For the left flipper a point (0.07, 0.03, 0.02) becomes (0.07, -0.02, 0.03), and
        // the node's axes carry that to (0.07, 0.03, 0.02) again. The new Vec3 is complete before
        // it is assigned, so each component reads the old values.
        for (CollisionTriangle& t : flipper.collision)
            for (Vec3* p : {&t.p0, &t.p1, &t.p2})
                *p = Vec3{(*p)[0], -up * (*p)[2], up * (*p)[1]};
        flipper.material = 4;
    }

    // The two slingshot halves meet at x -0.14: centres 0.02 apart, each 0.01 to either side.
    // defaults() repeats both positions in "kick.qoa", so moving a row here without the clip would
    // let the animation hold the node at the old place.
    solid(sling_left, -0.15f, 0.25f, {0.01f, 0.015f, 0.05f}, 5, "sling");
    solid(sling_left_2, -0.13f, 0.25f, {0.01f, 0.015f, 0.05f}, 5, "sling");
    solid(vari_target, 0, -0.2f, {0.02f, 0.015f, 0.005f}, 5, "target");
    solid(button_pad, 0.2f, 0.3f, {0.01f, 0.005f, 0.01f}, 2, "metal");
    solid(belt, -0.2f, -0.3f, {0.02f, 0.005f, 0.05f}, 2, "metal");
    // A flap hanging from its hinge (the node's x axis) 4.5 cm above the playfield; a ball lifts it.
    DemoNode& flap = mesh(diverter_1, 0.1f, 0.045f, -0.1f, {"metal"}, {0.03f, 0.02f, 0.004f});
    // The box reaches from the hinge downwards, so its lower edge hangs at 0.045 - 0.04 = 0.005
    // above the playfield. A ball whose centre rides at 0.0135 meets it well below the hinge and
    // swings it.
    flap.collision = collisionBox({-0.03f, -0.04f, -0.004f}, {0.03f, 0, 0.004f}, 2);
    flap.material = 2;
    solid(spinner_1, -0.1f, -0.25f, {0.02f, 0.02f, 0.002f}, 2, "metal");
    solid(spring_arm, 0.23f, 0.45f, {0.01f, 0.01f, 0.02f}, 2, "metal");

    // sensors
    solid(sensor_drain, 0, 0.48f, {0.1f, 0.01f, 0.01f}, 1, "sensor");
    solid(sensor_outlane, -0.22f, 0.35f, {0.015f, 0.01f, 0.01f}, 1, "sensor");
    solid(sensor_lane, 0.1f, -0.35f, {0.015f, 0.01f, 0.01f}, 1, "sensor");
    solid(ball_house, 0.23f, -0.45f, {0.015f, 0.015f, 0.015f}, 1, "sensor");
    solid(sensor_aura, 0, 0, {0.05f, 0.02f, 0.05f}, 1, "sensor");
    solid(poly_box, -0.1f, 0.1f, {0.04f, 0.03f, 0.04f}, 1, "sensor"); // room for a ball clear of every face
    // The wires are children of a frame that is moved and turned by 30 degrees, so their world
    // places differ from their rows. "wire_1" at local x -0.02 ends up near (0.033, 0, -0.14).
    add(wire_frame, DemoNodeKind::Plain, 0.05f, 0, -0.15f).turnedY(0.5235988f);
    for (const auto& [name, x] : {std::pair<const char*, float>{wire_1, -0.02f}, {wire_2, 0.02f}}) {
        DemoNode& wire = mesh(name, x, 0, 0, {"sensor"}, {0.001f, 0.005f, 0.02f}, wire_frame);
        wire.collision = box({0.001f, 0.005f, 0.02f}, 1);
        wire.material = 1;
    }

    // The bumper, the post and the sphere sensor in model order. The bumper and the post are
    // boxes: a body collides only through the triangles of a mesh, so a solid sphere would
    // block no ball and give the bumper no contact. The bumper stands where no other element's
    // balls run: clear of the diverter's lane, the wire gates, the ramp's start and the magnet.
    solid(bumper_1, -0.12f, -0.05f, {0.02f, 0.015f, 0.02f}, 5, "metal");
    solid(post_1, -0.18f, 0.15f, {0.02f, 0.015f, 0.02f}, 3, "walls");
    // A sphere row has no triangles; tableModel writes its radius into the node itself and only
    // the material into its block.
    DemoNode& sphere = add(poly_sphere, DemoNodeKind::Sphere, 0.15f, 0, 0.1f);
    sphere.radius = 0.02f;
    sphere.material = 1;

    // strips
    DemoNode& ramp = add(ramp_wire, DemoNodeKind::Strip, -0.12f, 0, 0);
    // Strip points are in the node's frame. With the node at x -0.12 the ramp climbs from (-0.12,
    // 0.02, -0.1) to (-0.12, 0.08, -0.4), while the guide's node is at the origin, so its points
    // are world positions already.
    ramp.points = {{0, 0.02f, -0.1f}, {0, 0.05f, -0.25f}, {0, 0.08f, -0.4f}};
    ramp.material = 2;
    DemoNode& guideNode = add(guide, DemoNodeKind::Strip, 0, 0, 0);
    guideNode.points = {{0.2f, 0.01f, 0.2f}, {0.2f, 0.01f, -0.2f}};
    guideNode.material = 0;

    DemoNode& decoNode = mesh(deco, 0, 0, -0.45f, {"walls"}, {0.05f, 0.01f, 0.02f});
    decoNode.collision = box({0.05f, 0.01f, 0.02f}, 2);
    // The row keeps its triangles, but tableModel leaves the node's application data empty. This
    // gives tests a mesh that is drawn and has no collision.
    decoNode.emptyBlock = true;

    // lamps and displays
    mesh(lamp_shoot, 0.23f, 0.001f, 0.35f, {lamp_red}, {0.008f, 0, 0.008f});
    // The same material named twice still makes two surfaces. Both carry one index, since
    // MaterialTable answers a known name with its first position.
    mesh(lamp_pair, 0, 0.001f, 0.2f, {"lamp_white", "lamp_white"}, {0.01f, 0, 0.01f});
    // All lamps of the row name the same shared mesh. The first one built adds it and the others
    // only place it, so their own surfaces and sizes are never read; changing the look of one lamp
    // means taking it out of the share.
    for (int i = 0; i < lampRowCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "lamp_%02d", i);
        mesh(name, -0.14f + 0.04f * float(i), 0.001f, 0, {"lamp_yellow"}, {0.006f, 0, 0.006f}).sharedMesh =
            "lamp_row";
    }
    mesh(pf_display, 0, 0.01f, -0.35f, {pf_dotmatrix_01}, {0.06f, 0, 0.015f});
    for (int i = 0; i < screenCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "screen_%02d", i);
        mesh(name, -0.15f + 0.1f * float(i), 0.05f, -0.49f, {"screen"}, {0.03f, 0, 0.02f});
    }
    mesh(sign_00, -0.2f, 0.03f, -0.4f, {"sign"}, {0.02f, 0, 0.01f});
    mesh(sign_01, 0.2f, 0.03f, -0.4f, {"sign"}, {0.02f, 0, 0.01f});

    // cameras: above the player's end, looking down the table
    const float look = 0.6f;
    // One pitch serves every camera. turnedX(-0.6) turns the node's -z axis to about (0, -0.565,
    // -0.825), which is downwards and away from the player's end at positive z.
    for (const auto& [name, y, z] : {std::tuple<const char*, float, float>{camera, 0.6f, 0.9f},
                                     {camera_su, 0.7f, 1.0f},
                                     {cam_start, 0.4f, 0.7f},
                                     {cam_start_su, 0.5f, 0.8f},
                                     {cam_end, 0.8f, 1.1f},
                                     {cam_pip, 0.3f, -0.2f},
                                     {Camera_01, 0.9f, 0.6f},
                                     {cam_fixed, 1.0f, 0.5f},
                                     {cam_split, 0.6f, 0.9f},
                                     {cam_dummy, 0.5f, 0.5f}})
        add(name, DemoNodeKind::Camera, 0, y, z).turnedX(-look);
    // The camera rows are found again by name, since the loop above keeps no reference that would
    // survive the later adds.
    for (DemoNode& node : n)
        if (node.name == cam_end)
            node.userText = "useOwnClipPlanes";

    // markers and plain nodes
    add(playfieldTopLeft, DemoNodeKind::Plain, -0.25f, 0, -0.5f);
    add(playfieldBottomRight, DemoNodeKind::Plain, 0.25f, 0, 0.5f);
    add(demo::gravity, DemoNodeKind::Plain, 0, 0, 0);
    add(nonnudge_apron, DemoNodeKind::Plain, 0, 0, 0.47f);
    add(deco_LOW, DemoNodeKind::Plain, -0.2f, 0.02f, -0.45f);
    add(deco_HIGH, DemoNodeKind::Plain, 0.2f, 0.02f, -0.45f);
    add(toHide, DemoNodeKind::Plain, 0, 0.1f, 0);
    add(dummy_cameraStrech, DemoNodeKind::Plain, 0, 0, 0);
    add(cam_centre, DemoNodeKind::Plain, 0, 0, 0);
    add(cam_p0, DemoNodeKind::Plain, 0, 0.3f, 0.4f);
    add(cam_p1, DemoNodeKind::Plain, 0, 0.3f, -0.4f);
    add(ball_start, DemoNodeKind::Plain, 0.23f, 0.0135f, 0.4f);
    add(toy_arm, DemoNodeKind::Plain, -0.2f, 0.02f, -0.2f);
    add(joint_1, DemoNodeKind::Plain, -0.2f, 0.04f, -0.2f);
    add(default_shadow, DemoNodeKind::Plain, 0, 0.001f, 0);
    add(explosion_centre, DemoNodeKind::Plain, 0, 0.02f, -0.1f);
    add(pendulum_anchor, DemoNodeKind::Plain, 0.1f, 0.1f, -0.3f);
    add(shadow_level, DemoNodeKind::Plain, 0, 0.05f, -0.25f);
    add(lane_start, DemoNodeKind::Plain, 0.1f, 0.0135f, -0.3f).turnedY(1.5707964f); // x up the lane
    add(spinner_start, DemoNodeKind::Plain, -0.1f, 0.0135f, -0.22f);
    add(magnet_point, DemoNodeKind::Plain, 0, 0, -0.05f);
    // under the moved and turned frame: a local copy of a position does not place it there
    add(mover_obj, DemoNodeKind::Plain, -0.2f, 0.02f, 0, wire_frame);
    // The positions run up the table in steps of 0.05 from z 0. They have no parent, so unlike
    // "mover_obj" above their rows are world positions.
    for (int i = 0; i < moverPositionCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "mover_pos_%d", i);
        add(name, DemoNodeKind::Plain, -0.2f, 0.02f, -0.05f * float(i));
    }
    add(shower_obj, DemoNodeKind::Plain, 0.15f, 0.03f, -0.3f);
    add(porszivo_head, DemoNodeKind::Plain, 0.2f, 0.0135f, -0.1f);
    add(porszivo_tail, DemoNodeKind::Plain, 0.2f, 0.0135f, 0.1f);
    return n;
}

// ---- other models ----

ModelNode camera(const std::string& name, float y, float z, const std::array<float, 16>* local = nullptr) {
    // A given matrix replaces the placement entirely, in which case y and z are ignored. quadModel
    // uses this for the GUI camera, which needs a turn as well as a position.
    TransformableFields f;
    f.space.name = name;
    std::array<float, 16> m = local ? *local : translation(0, y, z);
    std::copy(m.begin(), m.end(), f.local);
    return transformableNode(perspectiveCameraTypeId, f, writeFloats({0.8f, 0.75f, 0.05f, 5.0f}));
}

// A model of one quad mesh per entry (name, material, half width, half depth, x, y), and a
// camera first when cameraName is given.
struct QuadRow {
    std::string name, material;
    float hx, hz, x, y;
};
Bytes quadModel(const std::vector<QuadRow>& rows, const std::vector<std::string>& plain,
                const std::string& cameraName, const std::string& rootName, bool guiPlane = false,
                const std::vector<QuadRow>& rectangles = {}) {
    ModelWriter w;
    MaterialTable materials;
    std::vector<TypedRecord> meshes;
    std::vector<ModelNode> children;
    // The table GUI's camera looks along -x, up y, screen right -z.
    const std::array<float, 16> guiCamera = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};
    if (!cameraName.empty())
        children.push_back(camera(cameraName, 0, 1, guiPlane ? &guiCamera : nullptr));
    // Each row gets a mesh of its own, so the last index is always the row's. On the GUI plane the
    // dot-matrix row is the exception: hudMesh supplies fixed size and material, and that row's
    // hx, hz and material name go unread.
    for (const QuadRow& r : rows) {
        if (guiPlane && r.name == dotMatrix)
            meshes.push_back(hudMesh(materials));
        else
            meshes.push_back(quadMesh(materials, {r.material}, {r.hx, 0, r.hz}));
        // The y axis row becomes (0, 0, 1) and the z axis row (0, -1, 0). The quad's face, which
        // looks along +y, then looks along +z, and the corner (0.04, 0, 0.01) lands at (0.04,
        // -0.01, 0) before the row's offset. It is a pure rotation, so the winding still faces the
        // camera.
        std::array<float, 16> m = translation(r.x, r.y, 0);
        // quads face the camera: the xz plane turned to xy
        m[4] = 0, m[5] = 0, m[6] = 1, m[8] = 0, m[9] = -1, m[10] = 0;
        children.push_back(meshPlacement(r.name, uint32_t(meshes.size() - 1), m.data()));
    }
    for (const std::string& p : plain)
        children.push_back(transformable(p));
    // Touch rectangles over the quads' plane: drawn by nothing, hit by their own test.
    for (const QuadRow& r : rectangles) {
        TransformableFields fields;
        fields.space.name = r.name;
        const std::array<float, 16> m = translation(r.x, r.y, 0);
        std::copy(m.begin(), m.end(), fields.local);
        // The rectangle takes full sizes, not halves, and the vertical one comes first. For the
        // square touch areas used here the order makes no difference; for an oblong one it would.
        children.push_back(transformableNode(maxRectangleTypeId, fields, writeFloats({2 * r.hz, 2 * r.hx})));
    }
    // Both tables are complete only now: the loop over the rows filled the meshes and registered
    // their materials.
    setTables(w, materials, meshes);
    w.root = transformable(rootName, nullptr, std::move(children));
    return w.build();
}

// The seed changes the picture by xoring each byte with seed * 37 modulo 256. As 37 is odd, two
// different seeds from 0 to 255 never give the same mask: seed 0 leaves the pattern alone, 1 gives
// 37, and 7 gives 259 - 256 = 3.
Bytes texture(int seed, int size = 4) {
    TextureBytes pixels = patternPixels(32, size, size, 1);
    for (uint8_t& b : pixels)
        b = uint8_t(b ^ uint8_t(seed * 37));
    return qotPlaneFile(22, size, size, 1, pixels);
}

// A clip per name over one node: a turn about y in each.
Bytes spinAnimation(const std::vector<std::string>& nodes, const std::vector<std::string>& clips) {
    // Clip i runs from second i to i + 1, so n clips need n + 1 keys and share the key at each
    // border. In "toy.qoa" the clip "toy_down" runs from 1 to 2 and turns its node from 0.7 to 1.4
    // radians.
    AnimationWriter w;
    w.length = float(clips.size());
    w.speed = 1;
    for (size_t i = 0; i < clips.size(); ++i)
        w.clips.push_back({clips[i], float(i), float(i + 1)});
    for (size_t k = 0; k < nodes.size(); ++k) {
        std::vector<std::vector<float>> keys;
        for (size_t i = 0; i <= clips.size(); ++i) {
            // Half the angle, as a quaternion about y needs: (0, sin, 0, cos). Every further node
            // turns 0.1 radians a second faster, so the nodes of one file can be told apart. The
            // positions are near zero and lift by 0.01 at odd keys; they do not take up the node's
            // place on the table, as holdAnimation does.
            const float half = 0.5f * float(i) * (0.7f + 0.1f * float(k));
            keys.push_back({float(i), 0, 0.01f * float(i % 2), 0, 0, std::sin(half), 0, std::cos(half)});
        }
        w.nodes.push_back({0x200000, nodes[k], 0, floatKeysRecord(channel::translationRotation, keys)});
    }
    return w.build();
}

// One clip per name, each a second long, that holds the nodes (name, x, y, z) where the table
// puts them: the kickers' clips time the kick and move nothing the physics stands on.
Bytes holdAnimation(const std::vector<std::pair<std::string, std::array<float, 3>>>& nodes,
                    const std::vector<std::string>& clips) {
    // Time is laid out as in spinAnimation, but every key repeats the same position with the
    // identity rotation. The caller passes the positions, so they must equal the model's rows.
    AnimationWriter w;
    w.length = float(clips.size());
    w.speed = 1;
    for (size_t i = 0; i < clips.size(); ++i)
        w.clips.push_back({clips[i], float(i), float(i + 1)});
    for (const auto& [name, at] : nodes) {
        std::vector<std::vector<float>> keys;
        for (size_t i = 0; i <= clips.size(); ++i)
            keys.push_back({float(i), at[0], at[1], at[2], 0, 0, 0, 1});
        w.nodes.push_back({0x200000, name, 0, floatKeysRecord(channel::translationRotation, keys)});
    }
    return w.build();
}

// ---- the dot-matrix glyphs: 3 x 5, '#' lit ----

struct Glyph3x5 {
    char code;
    const char* rows[5];
};
const Glyph3x5 glyphs3x5[] = {
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"###", "..#", "###", "#..", "###"}}, {'3', {"###", "..#", ".##", "..#", "###"}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "###", "..#", "###"}},
    {'6', {"###", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "###"}},
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}}, {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}}, {'J', {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#.#", "###", "###", "#.#", "#.#"}}, {'N', {"##.", "#.#", "#.#", "#.#", "#.#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}}, {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', {".#.", "#.#", "#.#", "##.", ".##"}}, {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}}, {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}}, {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#.#", "#.#", "###", "###", "#.#"}}, {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}}, {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'-', {"...", "...", "###", "...", "..."}}, {',', {"...", "...", "...", ".#.", "#.."}},
};

// The menu font's further codes: blank and the marks of the menu pages ("%", "«" among them).
struct MenuGlyph3x5 {
    // Wider than the char in Glyph3x5, because 0x00AB would not fit a signed char and would be
    // widened to a negative number.
    uint16_t code;
    const char* rows[5];
};
const MenuGlyph3x5 menuGlyphs3x5[] = {
    {' ', {"...", "...", "...", "...", "..."}}, {':', {"...", ".#.", "...", ".#.", "..."}},
    {'%', {"#.#", "..#", ".#.", "#..", "#.#"}}, {'.', {"...", "...", "...", "...", ".#."}},
    {'(', {"..#", ".#.", ".#.", ".#.", "..#"}}, {')', {"#..", ".#.", ".#.", ".#.", "#.."}},
    {'_', {"...", "...", "...", "...", "###"}}, {0x00AB, {"...", ".##", "##.", ".##", "..."}},
};

// The glyphs scaled by the factor; lit dots 2, the rest 0.
std::vector<DotGlyph> dotGlyphs(int scale, bool menuMarks = false) {
    // Every dot grows to scale by scale: at scale 2 the row "#.#" becomes "220022" and is pushed
    // twice, so a glyph is 6 by 10 dots. The number beside the code is one more than the drawn
    // width, 7 in this case.
    std::vector<DotGlyph> out;
    if (menuMarks)
        for (const MenuGlyph3x5& g : menuGlyphs3x5) {
            DotRows rows;
            for (const char* row : g.rows) {
                std::string line;
                for (int c = 0; c < 3; ++c)
                    line.append(size_t(scale), row[c] == '#' ? '2' : '0');
                for (int k = 0; k < scale; ++k)
                    rows.push_back(line);
            }
            out.push_back({g.code, uint16_t(3 * scale + 1), rows});
        }
    for (const Glyph3x5& g : glyphs3x5) {
        DotRows rows;
        for (const char* row : g.rows) {
            std::string line;
            for (int c = 0; c < 3; ++c)
                line.append(size_t(scale), row[c] == '#' ? '2' : '0');
            for (int k = 0; k < scale; ++k)
                rows.push_back(line);
        }
        out.push_back({uint16_t(g.code), uint16_t(3 * scale + 1), rows});
    }
    return out;
}

// The folder is created first, so tests may name one that does not exist yet. A failed open also
// leaves the stream in a failed state, so the one check after the write catches that as well as a
// failed write.
void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A grid of a few cells per side: the fixture stays quick to write and to read.
float cellSizeFor(const std::vector<CollisionTriangle>& triangles) {
    // A quarter of the longest side, but at least 0.05. The playfield's 1.0 gives cells of 0.25; a
    // slingshot half is 0.1 long, where a quarter would be 0.025, so the lower limit applies. The
    // huge start values make the first vertex set both bounds.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const CollisionTriangle& t : triangles)
        for (const Vec3* v : {&t.p0, &t.p1, &t.p2})
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], (*v)[size_t(a)]);
                hi[a] = std::max(hi[a], (*v)[size_t(a)]);
            }
    const float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    return std::max(0.05f, extent / 4);
}

// The collision block of the triangles. Building the grid (and checking it) is the dearest
// part of the demo, and most suites write the same rows again and again: blocks are kept
// per process by their triangles.
Bytes collisionBlock(const std::vector<CollisionTriangle>& triangles) {
    // The key is the exact content: nine floats and a material byte, 37 bytes a triangle, in list
    // order. Collision is in the node's own frame, so "sling_left" and "sling_left_2" share a
    // block although they stand apart. Any change to a vertex or material makes a new key, so
    // entries never go stale.
    static std::mutex mutex;
    static std::map<Bytes, Bytes> cache;
    Bytes key;
    for (const CollisionTriangle& t : triangles) {
        for (const Vec3* v : {&t.p0, &t.p1, &t.p2})
            for (float f : *v)
                putF32(key, f);
        key.push_back(t.material);
    }
    // The lock is held through the build, so two threads asking for the same triangles build the
    // block once. The caller receives a copy and may alter it without touching the cache.
    std::lock_guard<std::mutex> lock(mutex);
    auto found = cache.find(key);
    if (found == cache.end())
        found = cache.emplace(key, writeCollisionMesh(buildCollisionMesh(triangles, cellSizeFor(triangles))))
                    .first;
    return found->second;
}

// The material number that leads a sphere's or a strip's block.
void putBigS32(Bytes& out, int32_t v) {
    // Written with the highest byte first, so material 2 becomes 0, 0, 0, 2. Going through an
    // unsigned value keeps the shifts well defined for a negative number.
    const uint32_t u = uint32_t(v);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(u >> shift));
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

} // namespace

// ---- DemoMeta ----

std::string DemoMeta::text() const {
    std::string t;
    t += "name=" + name + "\n";
    t += "shortName=" + shortName + "\n";
    t += "contextId=" + std::to_string(contextId) + "\n";
    // -1 stands for no leaderboard: the line is then left out, not written with the value.
    if (leaderboardId != -1)
        t += "leaderboardId_allTime=" + std::to_string(leaderboardId) + "\n";
    t += "version=" + std::to_string(version) + "\n";
    t += "diridVersion=" + std::to_string(diridVersion) + "\n";
    t += "debugVersion=" + std::to_string(debugVersion) + "\n";
    t += "gfxVersion=" + std::to_string(gfxVersion) + "\n";
    t += "appVersion=" + std::to_string(appVersion) + "\n";
    t += "systemachievement00=" + std::to_string(achievementId) + "\n";
    for (const auto& [who, score] : highScores)
        t += "highScore=" + who + ":" + std::to_string(score) + "\n";
    // The HUD's touch zone for the launchers whose id starts with the prefix.
    t += "plunger=" + std::string(demo::hudZonedPrefix);
    // Each value brings its own leading colon, so the line reads prefix, colon, value, colon,
    // value. %g drops trailing zeros, and 0.5 is written as ":0.5".
    for (float v : demo::hudZone) {
        char number[16];
        std::snprintf(number, sizeof number, ":%g", double(v));
        t += number;
    }
    t += "\n";
    // Appended as it stands, after all generated lines. The caller supplies the line breaks.
    t += extraLines;
    return t;
}

// ---- DemoNode ----

DemoNode& DemoNode::turnedY(float angle) {
    // Writes the three axes only, so a position set with at() before or after survives. It
    // replaces an earlier turn and does not add to it. With an angle of π/2 the x axis row becomes
    // (0, 0, -1), which points up the table.
    const float c = std::cos(angle), s = std::sin(angle);
    // rows: x axis, y axis, z axis, position
    local[0] = c, local[1] = 0, local[2] = -s;
    local[4] = 0, local[5] = 1, local[6] = 0;
    local[8] = s, local[9] = 0, local[10] = c;
    return *this;
}

// Like turnedY, this replaces the axes and keeps the position. With -π/2 the y axis row becomes
// (0, 0, -1) and the z axis row (0, 1, 0).
DemoNode& DemoNode::turnedX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    local[0] = 1, local[1] = 0, local[2] = 0;
    local[4] = 0, local[5] = c, local[6] = s;
    local[8] = 0, local[9] = -s, local[10] = c;
    return *this;
}

// ---- DemoTable ----

DemoTable::DemoTable() : nodes(defaultNodes()) {}

// The reference points into the nodes vector, so adding or removing rows may invalidate it. When
// two rows share a name the first one is answered, and an unknown name throws, so a test's
// misspelt name does not pass unnoticed.
DemoNode& DemoTable::node(const std::string& name) {
    for (DemoNode& n : nodes)
        if (n.name == name)
            return n;
    throw std::out_of_range("no demo node " + name);
}

// Casting const away is sound here because the other overload only searches and changes nothing.
const DemoNode& DemoTable::node(const std::string& name) const {
    return const_cast<DemoTable*>(this)->node(name);
}

bool DemoTable::hasNode(const std::string& name) const {
    for (const DemoNode& n : nodes)
        if (n.name == name)
            return true;
    return false;
}

// Takes the descendants along, since a row whose parent is gone would never be reached by
// tableModel. One pass is enough as long as children come after their parents: removing
// "wire_frame" also takes the two wires and "mover_obj", which all follow it.
void DemoTable::removeNode(const std::string& name) {
    std::vector<std::string> gone = {name};
    for (const DemoNode& n : nodes)
        if (std::find(gone.begin(), gone.end(), n.parent) != gone.end())
            gone.push_back(n.name);
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [&](const DemoNode& n) {
                                   return std::find(gone.begin(), gone.end(), n.name) != gone.end();
                               }),
                nodes.end());
}

// Records an override for entries() and lifts an earlier erase of the same entry, so the last call
// decides. Other packages are refused because the demo never builds them; write() copies them from
// the build.
void DemoTable::set(const std::string& package, const std::string& entry, const std::vector<uint8_t>& bytes) {
    if (package != demoPackage)
        throw std::invalid_argument("the demo writes only " + std::string(demoPackage) + ", not " + package);
    m_set[package][entry] = bytes;
    m_erased.erase(package + "|" + entry);
}

void DemoTable::set(const std::string& package, const std::string& entry, const std::string& text) {
    set(package, entry, bytesOf(text));
}

// Drops an override as well as marking the entry. Together with set() this keeps an entry from
// being both set and erased, which entries() relies on when it appends the added ones without
// asking m_erased again.
void DemoTable::erase(const std::string& package, const std::string& entry) {
    if (package != demoPackage)
        throw std::invalid_argument("the demo writes only " + std::string(demoPackage) + ", not " + package);
    m_erased.insert(package + "|" + entry);
    auto found = m_set.find(package);
    if (found != m_set.end())
        found->second.erase(entry);
}

Bytes DemoTable::tableModel() const {
    MaterialTable materials;
    std::vector<TypedRecord> meshes;
    std::map<std::string, uint32_t> shared;

    auto build = [&](const DemoNode& d) {
        TransformableFields f;
        f.space.name = d.name;
        f.space.nodeFlags = d.hidden ? 1 : 0;
        if (!d.userText.empty())
            f.space.userString = d.userText;
        std::copy(d.local.begin(), d.local.end(), f.local);
        ModelNode node;
        switch (d.kind) {
        case DemoNodeKind::Plain:
            node = transformableNode(transformableTypeId, f);
            break;
        case DemoNodeKind::Mesh: {
            uint32_t index;
            // An empty share name counts as not found and gets its own mesh. With a name, the
            // first row adds the mesh and records its index: "lamp_00" builds the mesh of
            // "lamp_row", and "lamp_01" only writes the same index.
            const auto found = d.sharedMesh.empty() ? shared.end() : shared.find(d.sharedMesh);
            if (found != shared.end()) {
                index = found->second;
            } else {
                meshes.push_back(quadMesh(materials, d.surfaces, d.halfSize));
                index = uint32_t(meshes.size() - 1);
                if (!d.sharedMesh.empty())
                    shared[d.sharedMesh] = index;
            }
            Bytes own;
            putU32(own, index);
            node = transformableNode(meshPlacementTypeId, f, own);
            // Without triangles, or with emptyBlock set, the application data stays empty and the
            // node is drawn without collision.
            if (!d.collision.empty() && !d.emptyBlock)
                node.applicationData = collisionBlock(d.collision);
            break;
        }
        // The block of a sphere or a strip is just the big-endian material number. The shape
        // itself comes from the node's own data, the radius here and the points below.
        case DemoNodeKind::Sphere:
            node = transformableNode(sphereTypeId, f, writeFloats({d.radius}));
            putBigS32(node.applicationData, d.material);
            break;
        case DemoNodeKind::Strip:
            node =
                transformableNode(lineStripsTypeId, f, writeLineStrips({LineStripData{d.points, false, {}}}));
            putBigS32(node.applicationData, d.material);
            break;
        case DemoNodeKind::Camera:
            node = transformableNode(perspectiveCameraTypeId, f,
                                     writeFloats({d.lens[0], d.lens[1], d.lens[2], d.lens[3]}));
            break;
        }
        return node;
    };

    // The tree: each row under its parent, in row order.
    std::function<std::vector<ModelNode>(const std::string&)> childrenOf = [&](const std::string& parent) {
        // Looks through all rows once for each node, which is cheap for a table this small. Rows
        // keep their order among siblings. A row whose parent names no existing row is never
        // reached and is left out of the model without an error.
        std::vector<ModelNode> out;
        for (const DemoNode& d : nodes)
            if (d.parent == parent) {
                ModelNode node = build(d);
                node.children = childrenOf(d.name);
                out.push_back(std::move(node));
            }
        return out;
    };
    ModelWriter w;
    // The tree has to be built before setTables, because building the nodes is what fills the
    // meshes and materials.
    std::vector<ModelNode> top = childrenOf("");
    w.root = transformable("table_root", nullptr, std::move(top));
    setTables(w, materials, meshes);
    // The bounds are fixed numbers and do not follow the rows. The box covers the playfield's 0.5
    // by 1.0, and its farthest corner lies about 0.594 from the centre, inside the sphere of 0.6.
    w.sphere[0] = 0, w.sphere[1] = 0, w.sphere[2] = 0, w.sphere[3] = 0.6f;
    const float box[6] = {-0.25f, -0.05f, -0.5f, 0.25f, 0.2f, 0.5f};
    std::copy(box, box + 6, w.box);
    return w.build();
}

// Every glyph gets a width of its own, from 0.01 upwards in steps of 0.002, so that a layout test
// can tell which glyphs were placed: glyph 5 is 0.02 wide.
std::vector<float> DemoTable::defaultGlyphWidths() {
    std::vector<float> widths;
    for (int i = 0; i < scoreGlyphCount; ++i)
        widths.push_back(0.01f + 0.002f * float(i));
    return widths;
}

Bytes DemoTable::scoreModel() const {
    std::vector<QuadRow> rows;
    for (size_t i = 0; i < scoreGlyphWidths.size(); ++i)
        if (scoreGlyphWidths[i] >= 0)
            rows.push_back({"Text" + std::to_string(i), "score_glyph", scoreGlyphWidths[i] / 2, 0.01f,
                            0.03f * float(i), 0});
    return quadModel(rows, {}, "", "score_root");
}

Bytes DemoTable::ballModel() {
    ModelWriter w;
    MaterialTable materials;
    // The placements below refer to these meshes by position, 0 for the ball and 1 for its shadow,
    // so the order here and there must stay the same.
    std::vector<TypedRecord> meshes = {crossedSquaresMesh(materials, "ball", 0.0135f),
                                       quadMesh(materials, {"ball_shadow"}, {0.015f, 0, 0.015f})};
    // The emitters draw in a material of their own, so that only the ball shows its colour;
    // they emit nothing until a test gives them a rate.
    auto emitter = [&](const char* name) {
        EmitterRecord record;
        record.material = int32_t(materials.index("ball_fx"));
        TransformableFields fields;
        fields.space.name = name;
        return transformableNode(particleEmitterTypeId, fields, writeEmitter(record));
    };
    // Built before setTables, because the emitters' calls to index register "ball_fx"; the other
    // way round their material would have no record.
    std::vector<ModelNode> children = {meshPlacement(ball, 0), meshPlacement(shadow, 1),
                                       transformable("center"), emitter(spark), emitter(trail)};
    setTables(w, materials, meshes);
    w.root = transformable("ballRoot", nullptr, std::move(children));
    return w.build();
}

Bytes DemoTable::trophyModel(const std::vector<std::string>& nodes) {
    std::vector<QuadRow> rows;
    for (size_t i = 0; i < nodes.size(); ++i)
        rows.push_back(
            {nodes[i], "trophy_" + std::to_string(i + 1), 0.05f, 0.05f, -0.06f + 0.12f * float(i), 0});
    return quadModel(rows, {}, "trophy_camera", "trophy_root");
}

Bytes DemoTable::tableGuiModel() {
    // The sizes in the dot-matrix row are not used, as quadModel swaps in hudMesh for that name on
    // the GUI plane. Each "_select" icon lies exactly on its plain one, so only one of a pair is
    // meant to be seen at a time.
    std::vector<QuadRow> rows = {
        {dotMatrix, "dotmatrix_hud", 0.32f, 0.08f, 0, 0.8f},
        {PiP, "gui_pip", 0.2f, 0.15f, 0.7f, 0.6f},
        {"PiP_DRC", "gui_pip", 0.2f, 0.15f, 0.7f, 0.6f},
        {"multi_bg_line", "gui_line", 0.5f, 0.01f, 0, 0.5f},
        {"plane_multi_text", "gui_text", 0.3f, 0.05f, 0, 0.4f},
        {icon_cam, "gui_icon", 0.04f, 0.04f, -0.9f, 0.9f},
        {icon_pause, "gui_icon", 0.04f, 0.04f, 0.9f, 0.9f},
        {"icon_cam_select", "gui_icon", 0.04f, 0.04f, -0.9f, 0.9f},
        {"icon_pause_select", "gui_icon", 0.04f, 0.04f, 0.9f, 0.9f},
        {"icon_left", "gui_icon", 0.04f, 0.04f, -0.9f, 0},
        {"icon_right", "gui_icon", 0.04f, 0.04f, 0.9f, 0},
        {"icon_ok", "gui_icon", 0.04f, 0.04f, 0.8f, -0.9f},
        {"icon_cancel", "gui_icon", 0.04f, 0.04f, -0.8f, -0.9f},
        {"icon_left_select", "gui_icon", 0.04f, 0.04f, -0.9f, 0},
        {"icon_right_select", "gui_icon", 0.04f, 0.04f, 0.9f, 0},
        {"icon_ok_select", "gui_icon", 0.04f, 0.04f, 0.8f, -0.9f},
        {"icon_cancel_select", "gui_icon", 0.04f, 0.04f, -0.8f, -0.9f},
        {rectangle_counter, "counter", 0.1f, 0.1f, 0, 0},
        {"multi_arrow_red", "arrow_red", 0.02f, 0.02f, -0.3f, 0.7f},
        {"multi_arrow_green", "arrow_green", 0.02f, 0.02f, -0.1f, 0.7f},
        {"multi_arrow_blue", "arrow_blue", 0.02f, 0.02f, 0.1f, 0.7f},
        {"multi_arrow_yellow", "arrow_yellow", 0.02f, 0.02f, 0.3f, 0.7f},
        {"split_line", "gui_line", 0.005f, 1, 0, 0},
        {"dmx_back", "gui_back", 0.33f, 0.09f, 0, 0.8f},
    };
    for (int i = 0; i < 4; ++i)
        rows.push_back(
            {"videochat" + std::to_string(i), "gui_video", 0.1f, 0.08f, -0.6f + 0.4f * float(i), -0.6f});
    // Players count from 1 in the names, hence the i - 1 for the position: planes 1 to 4 stand at
    // x -0.6, -0.2, 0.2 and 0.6, under the four video quads.
    for (int i = 1; i <= 4; ++i)
        rows.push_back({"p" + std::to_string(i) + "_plane", "gui_player", 0.1f, 0.03f,
                        -0.6f + 0.4f * float(i - 1), -0.8f});
    std::vector<std::string> plain = {"dummy_icon_launch", "dummy_nudge_left", "dummy_nudge_right",
                                      "dummy_times_up_position"};
    for (int i = 1; i <= 4; ++i) {
        plain.push_back("p" + std::to_string(i) + "_tl");
        plain.push_back("p" + std::to_string(i) + "_br");
    }
    // The operator menu's touch areas, a little larger than their icons.
    const std::vector<QuadRow> rectangles = {{"rectangle_icon_left", "", 0.06f, 0.06f, -0.9f, 0},
                                             {"rectangle_icon_right", "", 0.06f, 0.06f, 0.9f, 0},
                                             {"rectangle_icon_ok", "", 0.06f, 0.06f, 0.8f, -0.9f},
                                             {"rectangle_icon_cancel", "", 0.06f, 0.06f, -0.8f, -0.9f}};
    return quadModel(rows, plain, "gui_camera", "tablegui_root", true, rectangles);
}

Bytes DemoTable::spinClips(const std::vector<std::string>& nodes, const std::vector<std::string>& clips) {
    return spinAnimation(nodes, clips);
}

Bytes DemoTable::picture(int seed) {
    return texture(seed);
}

Bytes DemoTable::fontFile() {
    return DotMatrixWriter::font(dotGlyphs(2));
}

// One dot a dot, with the blank and the punctuation of the menu pages added. The score font above
// is twice that size and has none of the added marks.
Bytes DemoTable::menuFontFile() {
    return DotMatrixWriter::font(dotGlyphs(1, true));
}

// defaults() writes these together with gameTexts into both language files. Keep the keys of the
// two lists apart: the German texts go through a map, where a repeated key keeps only the last
// text.
const std::vector<DemoTable::MenuText>& DemoTable::menuTexts() {
    static const std::vector<MenuText> texts = {
        {"OM_MAIN", "Main Menu", "Hauptmenue"},
        {"OM_ENTRY", "Start Test", "Test starten"},
        {"OM_SUB", "Empty", "Leer"},
        {"OM_FOLDER", "Items", "Posten"},
        {"OM_ITEM", "Name", "Name"},
        {"OM_MSG_1", "Saved", "Gespeichert"},
        {"OM_MSG_2", "Please wait", "Bitte warten"},
        {"OM_MSG_3", "Line3", "Zeile3"},
        {"OM_Q_1", "Reset audits", "Zaehler loeschen"},
        {"OM_Q_2", "Are you sure", "Sicher"},
        {"OM_YES", "Yes", "Ja"},
        {"OM_NO", "No", "Nein"},
        {"day", "day", "Tag"},
    };
    return texts;
}

const std::vector<std::string>& DemoTable::playableFragments() {
    static const std::vector<std::string> fragments = {
        "physics", "controller", "dmd_messages", "dmd_channels", "scoring",   "dmd_events",
        "balls",   "launch",     "flippers",     "tilt",         "game",      "kickers",
        "opmenu",  "settings",   "services",     "highscore",    "acceptance"};
    return fragments;
}

// Starts from the default rows and appends those that only the playable game needs, so tests on a
// plain DemoTable do not see them.
DemoTable DemoTable::playable() {
    DemoTable table;
    table.logic = logicOf(playableFragments());
    // The gravity is the node's x row: 9.81 m/s² on a table inclined by 6.5 degrees, down
    // and towards the player.
    DemoNode node;
    node.name = demo::gravity_game;
    // The length of the x row carries the strength, so it is deliberately not a unit vector: (0,
    // -9.747, 1.111) has length 9.81. Positive z is the player's end, where the drain lies. The
    // other two rows stay at unit length.
    const float g = 9.81f, c = std::cos(0.11345f), s = std::sin(0.11345f);
    node.local = {0, -g * c, g * s, 0, 0, s, c, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    table.nodes.push_back(node);
    // Where the balls wait between their turns: beside the playfield, without gravity.
    for (int k = 0; k < 3; ++k) {
        // x 0.29 is outside the playfield, which ends at 0.25. The places are 0.04 apart, more
        // than a ball's width of 0.027, so waiting balls do not touch.
        DemoNode park;
        park.name = demo::park_ + std::to_string(k);
        park.at(0.29f, 0.0135f, -0.45f + 0.04f * float(k));
        table.nodes.push_back(park);
    }
    // The flippers at rest close the centre, so the game's drain spans the whole bottom.
    DemoNode drain;
    // Lies at the same z as "sensor_drain", which reaches only 0.1 to either side and stays in the
    // table. The box is written out here because the helpers of defaultNodes are local to it; as
    // there, it stands on the node's origin and is twice the half height tall.
    drain.name = demo::drain_wide;
    drain.kind = DemoNodeKind::Mesh;
    drain.at(0, 0, 0.48f);
    drain.surfaces = {"sensor"};
    drain.halfSize = {0.25f, 0.01f, 0.01f};
    drain.collision = collisionBox({-0.25f, 0, -0.01f}, {0.25f, 0.02f, 0.01f}, 1);
    drain.material = 1;
    table.nodes.push_back(drain);
    // The serve: below the bumper, its x axis up the table.
    DemoNode serve;
    // Shares the bumper's x of -0.12, and the turn makes its x axis point to negative z. A ball
    // sent along that axis from z 0.15 runs straight into the bumper at z -0.05.
    serve.name = demo::serve_bumper;
    serve.at(-0.12f, 0.0135f, 0.15f).turnedY(1.5707964f);
    table.nodes.push_back(serve);
    return table;
}

const std::vector<DemoTable::MenuText>& DemoTable::gameTexts() {
    static const std::vector<MenuText> texts = {
        {"pLayer", "PLAYER", "SPIELER"},
        {"BALL", "BALL", "KUGEL"},
        {"ScoreSpd", "SPD", "TEMPO"},
        {"Best1Min", "BEST", "REKORD"},
        // the "acceptance" fragment's messages
        {"DEMO_SAVED", "SAVED", "GERETTET"},
        {"DEMO_EXTRA", "EXTRA BALL", "EXTRAKUGEL"},
        {"DEMO_WARN", "WARNING", "WARNUNG"},
        // the "highscore" fragment's prompt
        {"DEMO_ENTER", "ENTER INITIALS", "INITIALEN"},
        // the statistics screen's names of the ranked bookings ("settings" fragment) and the
        // play time's unit
        {"GAMES_gui_jap", "Games", "Spiele"},
        {"PLAYTIME_gui_jap", "Play time", "Spielzeit"},
        {"UNIT_T_gui_jap", "h", "h"},
    };
    return texts;
}

// The picture is a grid of 8 by 8 dot blocks. A block is lit when its column, row and frame
// numbers add up to a multiple of 3, which happens in exactly one of the three frames: block (0,
// 0) in frame 0, block (1, 0) in frame 2. The lit level is the frame number plus 1, so a test can
// tell from any lit dot which frame is showing. The bytes are made once per process.
Bytes DemoTable::blinkMovie() {
    static const Bytes bytes = [] {
        std::vector<DotRows> frames;
        for (int f = 0; f < 3; ++f) {
            DotRows rows;
            for (int y = 0; y < 32; ++y) {
                std::string row;
                for (int x = 0; x < 128; ++x)
                    row += char('0' + ((x / 8 + y / 8 + f) % 3 == 0 ? f + 1 : 0));
                rows.push_back(row);
            }
            frames.push_back(rows);
        }
        return DotMatrixWriter::movie(frames);
    }();
    return bytes;
}

Bytes DemoTable::cursorMovie() {
    // 13 x 7: transparent (3) but for a bar of five dots on the last row but one, under the
    // character that the initials console draws 8 dots in; the second frame is empty.
    std::vector<DotRows> frames;
    for (int f = 0; f < 2; ++f) {
        DotRows rows(7, std::string(13, '3'));
        // The bar replaces five characters with five, so the row stays 13 dots wide: columns 7 to
        // 11 are lit and the last column stays transparent.
        if (f == 0)
            rows[6].replace(7, 5, "22222");
        frames.push_back(rows);
    }
    return DotMatrixWriter::movie(frames);
}

Bytes DemoTable::bumperWav() {
    // 2205 samples at 22050 Hz in one channel make a sound of a tenth of a second.
    WavWriter w;
    w.format(WavFormat::pcm16(1, 22050)).pcm16(testSignal(2205, 1));
    return w.finish();
}

Bytes DemoTable::musicOgg() {
    // Encoded once per process: the encoder is the slowest writer here.
    static const Bytes bytes = encodeOgg(2, 44100, oggTestSignal(8820, 2, 3), 0.2f, 0x0DE30068);
    return bytes;
}

// Works from the table's current fields, so changes to nodes, meta or logic show up in the next
// call. Nearly everything is made afresh each time; only the music, the blink movie and the
// collision blocks are kept.
DemoTable::Entries DemoTable::defaults(const std::string& package) const {
    Entries e;
    if (package == demoPackage) {
        std::string cfg = meta.text();
        e.push_back({"meta/table.cfg", bytesOf(cfg)});
        e.push_back({demo::tableModel, tableModel()});
        e.push_back({demo::scoreModel, scoreModel()});
        e.push_back({demo::ballModel, ballModel()});
        e.push_back({"trophy.qom", trophyModel(trophyNodes)});
        // Takes its node names from the same list as the model above, so a changed trophyNodes
        // keeps the clip and its targets together.
        e.push_back({"trophy.qoa", spinAnimation(trophyNodes, {"show"})});
        e.push_back({"toy.qoa", spinAnimation({toy_arm}, {"toy_up", "toy_down", "toy_shake"})});
        // Holds both slingshot halves at the positions of their rows in defaultNodes; the numbers
        // are repeated here and have to change with them.
        e.push_back(
            {"kick.qoa", holdAnimation({{sling_left, {-0.15f, 0, 0.25f}}, {sling_left_2, {-0.13f, 0, 0.25f}}},
                                       {"kick"})});
        e.push_back({"spring.qoa", spinAnimation({spring_arm}, {"pull", "release"})});
        // The pictures are told apart by their seeds. Those from 40 to 49 go to gadgets and icons,
        // 59 to the loading picture and 60 onwards to the skin, so a new picture needs a number
        // that is still free.
        for (int i = 0; i < pictureCount; ++i)
            e.push_back({"t" + std::to_string(i) + ".qot", texture(i)});
        e.push_back({demo::cameraTopIcon, texture(48)});
        e.push_back({std::string(demo::customIconsFolder) + demo::hudLaunchIcon, texture(49)});
        e.push_back({"gadgets/bg_0000.qot", texture(40, 8)});
        e.push_back({"gadgets/bg_0001.qot", texture(41, 8)});
        e.push_back({"gadgets/bg_0002.qot", texture(42)});
        for (int i = 0; i < 5; ++i)
            e.push_back({"gadgets/fg_000" + std::to_string(i) + ".qot", texture(43 + i)});
        for (size_t i = 0; i < skinTextures.size(); ++i)
            e.push_back({"meta/skin/" + skinTextures[i], texture(60 + int(i))});
        if (loadingPicture)
            e.push_back({"meta/loading.qot", texture(59)});
        e.push_back({"dotmatrix/font.dmf", fontFile()});
        e.push_back({"dotmatrix/menu.dmf", menuFontFile()});
        e.push_back({"dotmatrix/blink.dmm", blinkMovie()});
        e.push_back({"dotmatrix/cursor.dmm", cursorMovie()});
        // "DEMO_ENGLISH_ONLY" has no German counterpart, so the two files differ by that key. In
        // byte order capitals sort before small letters, which puts "OM_YES" ahead of "day" in the
        // German file.
        LstBuilder english, german;
        english.entry("DEMO_TITLE", "Demo Table")
            .entry("DEMO_JACKPOT", "Jackpot")
            .entry("DEMO_ENGLISH_ONLY", "Only in English");
        // The German file is read unsorted by some tests: its keys go in byte order.
        std::map<std::string, std::string> germanTexts = {{"DEMO_TITLE", "Demo-Tisch"},
                                                          {"DEMO_JACKPOT", "Jackpot"}};
        for (const auto* texts : {&menuTexts(), &gameTexts()})
            for (const MenuText& t : *texts) {
                english.entry(t.key, t.english);
                germanTexts[t.key] = t.german;
            }
        for (const auto& [key, text] : germanTexts)
            german.entry(key, text);
        e.push_back({"table_txt_eng.lst", bytesOf(english.text())});
        e.push_back({"table_txt_ger.lst", bytesOf(german.text())});
        e.push_back({"HTP_eng.lst", bytesOf(LstBuilder()
                                                .entry("HTP_DEMO_01_HEAD", "The bumper")
                                                .entry("HTP_DEMO_01", "Hit the bumper.")
                                                .text())});
        // A second, separate settings file: this one is a nested structure, while "meta/table.cfg"
        // above holds the key=value lines of DemoMeta.
        e.push_back({"table.cfg", bytesOf("table = {\n    name = \"" + meta.shortName +
                                          "\"\n    balls = 3\n}\npe = {\n    glowThreshold = 0.8\n"
                                          "    glowBlurRadius = 2\n    originalAmount = 1\n"
                                          "    glowAmount = 0.5\n}\n")});
        e.push_back({bumperSound, bumperWav()});
        e.push_back({music, musicOgg()});
        // The fragments are composed once and shape runs before either file is written, so script
        // and binary always describe the same objects. With both flags off nothing is composed and
        // shape is not called.
        if (logic.script || logic.binary) {
            DemoLogic composed = composeDemoLogic(logic.fragments);
            if (logic.shape)
                logic.shape(composed);
            if (logic.script)
                e.push_back({std::string(logicFolder) + "skeleton_00.py", bytesOf(composed.script())});
            if (logic.binary)
                e.push_back({std::string(logicFolder) + "skeleton.bgl", composed.binary()});
        }
    } else {
        throw std::invalid_argument("no demo package " + package);
    }
    return e;
}

// Applies the caller's changes to the defaults. An overridden entry keeps the default's place in
// the list, an erased one is skipped, and names the defaults do not know are appended at the end.
// Setting "toy.qoa" therefore changes its bytes only, while setting "new.bin" adds an entry.
DemoTable::Entries DemoTable::entries(const std::string& package) const {
    Entries e = defaults(package);
    Entries out;
    const auto set = m_set.find(package);
    for (auto& [name, bytes] : e) {
        if (m_erased.count(package + "|" + name))
            continue;
        if (set != m_set.end() && set->second.count(name))
            out.push_back({name, set->second.at(name)});
        else
            out.push_back({name, std::move(bytes)});
    }
    // Overrides of known entries were already placed above; the search over `out` prevents writing
    // them a second time.
    if (set != m_set.end())
        for (const auto& [name, bytes] : set->second) {
            const std::string& key = name; // a lambda may not capture a structured binding here
            const bool listed =
                std::any_of(out.begin(), out.end(), [&](const auto& entry) { return entry.first == key; });
            if (!listed)
                out.push_back({name, bytes});
        }
    return out;
}

Bytes DemoTable::packageBytes(const std::string& package) const {
    PackageWriter w;
    for (const auto& [name, bytes] : entries(package))
        w.add(name, bytes);
    return w.build();
}

// Writes the demo package alone and needs no GUI packages, which is enough for a test that loads
// only the table.
void DemoTable::writeTable(const std::string& folder) const {
    writeFile(std::filesystem::path(folder) / demoPackage, packageBytes(demoPackage));
}

// The folder is fixed when the tests are built, through the QO_GUI_PACKAGES macro.
std::string DemoTable::guiPackagesFolder() {
#ifdef QO_GUI_PACKAGES
    return QO_GUI_PACKAGES;
#else
    return std::string();
#endif
}

void DemoTable::write(const std::string& folder) const {
    writeTable(folder);
    namespace fs = std::filesystem;
    // Copying replaces older files, so a test may write into the same folder again. The error_code
    // form keeps copy_file from throwing by itself, so the message can name the source and the
    // build target to run. The demo package is already on disk if a copy fails.
    for (const char* package : {guiPackage, txtPackage, gameConfigPackage}) {
        const fs::path from = fs::path(guiPackagesFolder()) / package;
        std::error_code error;
        fs::copy_file(from, fs::path(folder) / package, fs::copy_options::overwrite_existing, error);
        if (error)
            throw std::runtime_error("cannot copy the GUI's package " + from.string() +
                                     " (build gui_packages): " + error.message());
    }
}

} // namespace qotest
