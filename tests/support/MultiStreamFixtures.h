#pragma once

// Shared pieces of the multi-stream mesh tests: surface records of small quads, a frustum
// whose sphere answers the test scripts (by radius), and reading a mesh straight from its
// record with a meta of logging materials.

#include "Qo/Frustum.h"
#include "Qo/InputStream.h"
#include "Qo/ModelMeta.h"
#include "support/MeshTestKinds.h"
#include "writers/ModelWriter.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qotest {

// Answers boundSphere by the sphere's radius (3 for radii not scripted) and lists the radii
// it was asked about.
class ScriptedFrustum : public Qo::Fp::OrthoFrustum {
public:
    std::map<float, int> answers;
    mutable std::vector<float> asked;
    int boundSphere(const Qo::Point3_float&, float radius) const override {
        asked.push_back(radius);
        auto it = answers.find(radius);
        return it == answers.end() ? 3 : it->second;
    }
};

// Four corners of the unit square at z, positions only (short code 0, stride 12).
inline SurfaceStream squareStream(float z = 0) {
    SurfaceStream s;
    s.stride = 12;
    s.attributes = {shortAttribute(0, 0)};
    const float corners[4][3] = {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
    for (const auto& c : corners)
        for (float v : c)
            putF32(s.data, v);
    return s;
}

inline SurfaceRecord squareSurface(std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3},
                                   uint32_t material = 0) {
    SurfaceRecord r;
    r.material = material;
    r.streams = {squareStream()};
    r.indices = std::move(indices);
    return r;
}

// n indices cycling over the square's corners.
inline std::vector<uint32_t> cyclingIndices(int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(uint32_t(i % 4));
    return out;
}

// The mesh read from a record body with `meta`; null (and the stream failed) when refused.
template <class MeshKind> std::unique_ptr<MeshKind> readMesh(const TypedRecord& record, Qo::ModelMeta& meta) {
    Qo::MemoryInputStream stream(record.body.data(), int(record.body.size()));
    auto mesh = std::make_unique<MeshKind>(stream, meta);
    if (stream.hasFailed())
        return nullptr;
    return mesh;
}

} // namespace qotest
