#pragma once

// A table source's table.cfg read into what the package is built from: the playfield, the
// physics materials, the nodes of "table.qom" (meshes with their collision, lamps, cameras,
// plain nodes), the logic objects the layout's elements need, and the pictures, sounds and
// dot-matrix files to make. Reading checks every setting (unknown keys, kinds, ranges, a
// wall with one point, elements that overlap) and throws BuildError with one line.

#include "table_builder/Geometry.h"
#include "table_builder/Params.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Qo {
class Config;
}

namespace tablebuilder {

// Collision material numbers as the physics descriptor's slots give them.
enum Surface : int {
    surfaceNone = 0,
    surfaceSensor = 1,
    surfacePlastic = 2,
    surfaceRubber = 3,
    surfaceFlipper = 4,
    surfaceMetal = 6,
    surfaceWood = 11,
};

struct RenderMaterial {
    // Shadow: unlit, its colour's alpha fading out from the middle of its texture coordinates'
    // unit disc, blended over what is drawn before it without writing depth. Steel: a polished
    // round body about its node's origin, lit per pixel with the light's highlight.
    enum class Kind { Lit, Textured, Lamp, TexturedLamp, Shadow, Steel };
    std::string name;
    Kind kind = Kind::Lit;
    std::array<float, 4> colour = {1, 1, 1, 1};
    std::string texture; // package path of a picture (Textured, and Lamp with art)
    // Textured and lamps with art: their sampler's anisotropy; 0 keeps the picture's own (2). One
    // sample: the software rasteriser's anisotropic filter costs several times a plain sample.
    int maxAnisotropy = 1;
    float mipBias = 0; // Textured: added to the mipmap level the picture is sampled at
    bool operator==(const RenderMaterial& o) const {
        return name == o.name && kind == o.kind && colour == o.colour && texture == o.texture &&
               maxAnisotropy == o.maxAnisotropy && mipBias == o.mipBias;
    }
};

struct NodeSpec {
    enum class Kind { Plain, Mesh, Camera };
    std::string name;
    std::string parent; // empty: under the model's root
    Kind kind = Kind::Plain;
    std::array<float, 16> local = {1, 0, 0, 0, 0, 1, 0, 0,
                                   0, 0, 1, 0, 0, 0, 0, 1}; // rows: x, y, z axes, position
    bool hidden = false;
    std::string userText;
    struct Surface {
        std::string material; // a RenderMaterial's name
        Shape shape;
    };
    std::vector<Surface> surfaces;
    Shape collision;                                        // in the node's space
    int collisionMaterial = -1;                             // -1: no collision block
    std::array<float, 4> lens = {0.8f, 0.75f, 0.05f, 5.0f}; // fov (radians), aspect, near, far
};

struct LogicObject {
    std::string key;
    std::string className;
    std::string id;
    int line = 0;                                                // in table.cfg
    std::vector<std::pair<std::string, std::string>> properties; // name, value text (None: null)
    std::string geometry;                                        // the node the object stands on
};

struct PictureSpec {
    std::string source; // path relative to the source folder
    std::string entry;  // package entry (".qot")
    int width = 0, height = 0;
    std::string where; // for messages
};

struct SoundSpec {
    std::string name; // sfx/<name>.ogg or .wav
    std::string file; // a WAV or Ogg file taken as it is (relative), or empty
    std::shared_ptr<Params> recipe;
    std::string where;
};

struct DotFontSpec {
    std::string name; // dotmatrix/<name>.dmf
    std::string fontFile;
    int height = 0;
    std::string characters;
    int shades = 2;
    int capitals = 0;  // the capitals' height in dots (0: the font's own ascent fills the cell)
    std::string drawn; // a font drawn in a text file (its path), in place of fontFile
    std::string where;
};

struct DotAnimationSpec {
    std::string name;                // dotmatrix/<name>.dmm
    std::vector<std::string> frames; // SVG files (relative)
    std::shared_ptr<Params> recipe;
    std::string where;
};

// An element's animation "<name>.qoa" with one clip, "kick", that holds its nodes where the
// table puts them: the kickers' clips time the kick and move nothing the physics stands on.
struct ClipSpec {
    std::string name;
    std::vector<std::pair<std::string, std::array<float, 16>>> nodes; // each node's placement
};

// A toy's animation "<name>.qoa": its clips one after another, each a list of keys that place
// the toy's node (a position on the playfield and a turn about the vertical, in degrees).
struct ToyClip {
    std::string name;
    double time = 0;
    std::vector<std::array<double, 5>> keys; // t from the clip's start, x, y, z, yaw
};

struct ToySpec {
    std::string name; // its node and its animation
    std::vector<ToyClip> clips;
};

struct Meta {
    std::string name, shortName, description;
    int contextId = 0;
    int leaderboard = -1; // the all-time leaderboard's id; -1: none
    int balls = 3;
    std::string rules = "rules.py";
    std::vector<std::string> highScores;
    std::map<std::string, std::map<std::string, std::string>> strings; // language -> key -> text
    std::vector<std::string> stringOrder;                              // keys in file order
};

struct Layout {
    Meta meta;
    double width = 0, length = 0, slope = 0;
    std::array<double, 4> materialValues[5]; // restitution, friction, static friction, used
    std::vector<RenderMaterial> materials;
    std::vector<NodeSpec> nodes; // parents first
    std::vector<LogicObject> objects;
    std::vector<PictureSpec> pictures;
    std::vector<SoundSpec> sounds;
    std::vector<DotFontSpec> fonts;
    std::vector<DotAnimationSpec> animations;
    std::vector<ClipSpec> clips;
    std::vector<ToySpec> toys;
    std::string runtimeConfig; // the package's own table.cfg
    double physicsSlice = 0.0012;
    int iterations = 3;
    // Every file the source is made of (for the rebuild check), relative.
    std::vector<std::string> files;
};

// Reads `folder`/table.cfg. `config` keeps the parsed file alive for the Params the layout
// holds (sound and animation recipes).
Layout readLayout(const std::string& folder, std::shared_ptr<Qo::Config>& config, SourceText& source);

// The node of that name, or null.
const NodeSpec* findNode(const Layout& layout, const std::string& name);

// Row-major helpers for node matrices.
std::array<float, 16> placement(double x, double y, double z, double yawDegrees);

} // namespace tablebuilder
