/*
 * Moves the triangles of still mesh nodes out of a layout and into one world-space node, pooled by
 * material. The names that must stay are collected first and the box of possible camera positions
 * is measured next, because the face tests in the main walk need both. Each triangle then goes
 * from its node's surface through the node's world matrix and the two face tests into the shape of
 * its material. The layout is changed in place, and its node list is shortened and extended only
 * at the end, since the lookup map points into it.
 */
#include "table_builder/Merge.h"

#include "table_builder/BuildError.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace tablebuilder {

const char* const mergedNodeName = "static_meshes";

// Collects runs of word characters: the text ball_2.hit = 5 gives ball_2, hit and 5, so plain
// numbers land in the set too. Repeats collapse into one entry.
std::set<std::string> wordsOf(const std::string& text) {
    std::set<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        // std::isalnum is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(text[i])) && text[i] != '_') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
            ++i;
        out.insert(text.substr(start, i - start));
    }
    return out;
}

namespace {

using Matrix = std::array<double, 16>; // rows: x, y, z axes, position

Matrix toDouble(const std::array<float, 16>& m) {
    Matrix out;
    std::copy(m.begin(), m.end(), out.begin());
    return out;
}

// a then b: a point through a's matrix, then through b's.
Matrix then(const Matrix& a, const Matrix& b) {
    // Starts from zeros because the products are summed in place. Points are rows to the left of a
    // matrix, so a child's matrix is a and its parent's is b.
    Matrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out[size_t(r * 4 + c)] += a[size_t(r * 4 + k)] * b[size_t(k * 4 + c)];
    return out;
}

// The point counts as a row with a fourth component of 1, which brings in the position held in
// m[12] to m[14].
V3 placed(const Matrix& m, const V3& p) {
    return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12], p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
            p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

// Covers the three axes only. A placement that flips x alone gives -1, and the negative sign is
// how a mirroring one is told.
double determinant(const Matrix& m) {
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
           m[2] * (m[4] * m[9] - m[5] * m[8]);
}

bool seeThrough(const RenderMaterial& m) {
    return m.kind == RenderMaterial::Kind::Lamp || m.kind == RenderMaterial::Kind::TexturedLamp ||
           m.colour[3] < 1;
}

// Where the cameras may look from: the box around the camera nodes, widened by the playfield's
// width (cameras the rules move stay near their nodes).
struct Viewpoints {
    bool any = false;
    V3 lo = {1e9, 1e9, 1e9}, hi = {-1e9, -1e9, -1e9};

    // Whether the face (its normal by its winding) turns its back on every point of the box.
    bool facesAway(const Triangle& t) const {
        // Without a camera nothing is known about the view, so no face may be dropped.
        if (!any)
            return false;
        const V3 n = cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
        // The dot product is linear in the viewpoint, so its greatest value over the box lies at a
        // corner and eight tests settle it. A triangle without area has a zero normal and counts
        // as facing away.
        for (int corner = 0; corner < 8; ++corner) {
            const V3 c = {corner & 1 ? hi[0] : lo[0], corner & 2 ? hi[1] : lo[1], corner & 4 ? hi[2] : lo[2]};
            if (dot(n, c - t.p[0]) > 0)
                return false;
        }
        return true;
    }
};

// A face under the plate's top that looks down: the plate hides it from every camera.
bool underThePlate(const Triangle& t) {
    const V3 n = normalised(cross(t.p[1] - t.p[0], t.p[2] - t.p[0]));
    return n[1] < -0.99 && std::max({t.p[0][1], t.p[1][1], t.p[2][1]}) <= 1e-6;
}

} // namespace

void mergeStillMeshes(Layout& layout, const std::set<std::string>& named) {
    std::map<std::string, const NodeSpec*> byName;
    std::set<std::string> parents;
    for (const NodeSpec& n : layout.nodes) {
        if (n.name == mergedNodeName)
            fail("table.cfg", std::string("'") + mergedNodeName +
                                  "' is the builder's own node: name the element otherwise");
        // These pointers hold only while layout.nodes neither grows nor shrinks.
        byName[n.name] = &n;
        if (!n.parent.empty())
            parents.insert(n.parent);
    }
    std::set<std::string> kept = named;
    for (const ClipSpec& c : layout.clips)
        for (const auto& node : c.nodes)
            kept.insert(node.first);
    for (const ToySpec& t : layout.toys)
        kept.insert(t.name);
    for (const LogicObject& o : layout.objects) {
        kept.insert(o.geometry);
        for (const auto& property : o.properties)
            kept.insert(property.second);
    }
    std::map<std::string, const RenderMaterial*> materials;
    for (const RenderMaterial& m : layout.materials)
        materials[m.name] = &m;

    // Climbs by parent name, applying each parent's placement after the child's, until a name has
    // no node. The parent links must not form a circle, or the climb would not end.
    auto world = [&](const NodeSpec& n) {
        Matrix m = toDouble(n.local);
        for (auto p = byName.find(n.parent); p != byName.end(); p = byName.find(p->second->parent))
            m = then(m, toDouble(p->second->local));
        return m;
    };
    auto hidden = [&](const NodeSpec& n) {
        if (n.hidden)
            return true;
        for (auto p = byName.find(n.parent); p != byName.end(); p = byName.find(p->second->parent))
            if (p->second->hidden)
                return true;
        return false;
    };

    Viewpoints view;
    for (const NodeSpec& n : layout.nodes)
        if (n.kind == NodeSpec::Kind::Camera) {
            const V3 at = placed(world(n), {0, 0, 0});
            view.any = true;
            for (size_t a = 0; a < 3; ++a) {
                view.lo[a] = std::min(view.lo[a], at[a] - layout.width);
                view.hi[a] = std::max(view.hi[a], at[a] + layout.width);
            }
        }

    std::map<std::string, Shape> merged;
    for (NodeSpec& n : layout.nodes) {
        if (n.kind != NodeSpec::Kind::Mesh || kept.count(n.name) || parents.count(n.name) || hidden(n))
            continue;
        const Matrix m = world(n);
        const bool mirrored = determinant(m) < 0;
        std::vector<NodeSpec::Surface> stay;
        for (NodeSpec::Surface& s : n.surfaces) {
            const auto material = materials.find(s.material);
            if (material == materials.end() || seeThrough(*material->second)) {
                stay.push_back(std::move(s));
                continue;
            }
            Shape& into = merged[s.material];
            for (Triangle t : s.shape.triangles) {
                // Both face tests work in world space, so the corners are moved first.
                for (V3& p : t.p)
                    p = placed(m, p);
                // A mirroring placement turns the winding inside out.
                if (mirrored) {
                    std::swap(t.p[1], t.p[2]);
                    std::swap(t.uv[1], t.uv[2]);
                }
                if (!underThePlate(t) && !view.facesAway(t))
                    into.triangles.push_back(t);
            }
        }
        n.surfaces = std::move(stay);
    }
    if (merged.empty())
        return;
    // From here on byName's pointers are stale, so world and hidden must not be called any more.
    layout.nodes.erase(std::remove_if(layout.nodes.begin(), layout.nodes.end(),
                                      [&](const NodeSpec& n) {
                                          return n.kind == NodeSpec::Kind::Mesh && n.surfaces.empty() &&
                                                 n.collisionMaterial < 0 && !kept.count(n.name) &&
                                                 !parents.count(n.name);
                                      }),
                       layout.nodes.end());
    NodeSpec node;
    node.name = mergedNodeName;
    node.kind = NodeSpec::Kind::Mesh;
    // Following the material list gives the surfaces its order instead of the map's alphabetical
    // one. A material whose triangles were all culled still has an entry in merged and is skipped
    // here.
    for (const RenderMaterial& material : layout.materials) {
        const auto found = merged.find(material.name);
        if (found != merged.end() && !found->second.triangles.empty())
            node.surfaces.push_back({material.name, std::move(found->second)});
    }
    layout.nodes.push_back(std::move(node));
}

} // namespace tablebuilder
