/*
 * Exercises the loading, uploading, drawing and CPU queries of static meshes whose vertices lie in
 * one or two streams. Surface records are built in memory, spoilt or adjusted field by field,
 * serialised and read back, so a test sees what the reader accepts and what it makes of the bytes.
 * GL calls go to a recording context, while scripted frustum answers and logging materials show
 * the order of culling, passes and binding. A surface must be uploaded to a context before it is
 * drawn there, and uploads are counted per context, which is why several tests pair them with
 * removals.
 */
#include "Qo/MultiStreamStaticMesh.h"
#include "Qo/Graphics.h"
#include "Qo/Model.h"
#include "Qo/Scene.h"
#include "Qo/Space.h"
#include "Qo/Transformable.h"

#include "support/LogLines.h"
#include "support/ModelFixture.h"
#include "support/MultiStreamFixtures.h"
#include "support/gl/RecordedContext.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

using namespace qotest;
using Qo::MultiStreamStaticMesh;
using Qo::MultiStreamStaticMeshSurface;
using Qo::Point3_float;
using Strings = std::vector<std::string>;

// The material table holds "m" at position 0 and "n" at position 1, so a surface record naming
// material 2 is already out of range. Log lines carry the same letters, which tells apart the
// surfaces that use them.
class StaticMeshes : public ModelFixture {
protected:
    StaticMeshes() : graphics(rc.context) {
        meta.add(*material);
        meta.add(*second);
        graphics.frustum = &frustum;
    }

    // Serialises the records and reads them back against the two-entry material table. A refused
    // record gives a null pointer, so tests assert on the result before they dereference it.
    std::unique_ptr<MultiStreamStaticMesh> read(const std::vector<SurfaceRecord>& surfaces,
                                                std::array<float, 4> sphere = {0, 0, 0, 1}) {
        return readMesh<MultiStreamStaticMesh>(staticMeshRecord(sphere, surfaces), meta);
    }
    const MultiStreamStaticMeshSurface& surfaceOf(const MultiStreamStaticMesh& mesh, int i = 0) {
        return *mesh.surfaces[i];
    }
    // Draws surface 0 (uploaded first) with the visibility bits and identity matrices; the
    // glDrawElements calls as (count, byte offset).
    std::vector<std::pair<int, int>> draws(const MultiStreamStaticMesh& mesh, unsigned visibility) {
        // Each call adds one to the surface's upload count and nothing here takes it back. The
        // buffers therefore stay alive between draws, and the GL record is cleared afterwards so
        // that just the render's own calls remain.
        mesh.surfaces[0]->upload(rc.context, false);
        rc.gl.clear();
        log.clear();
        // Room for three 4x4 matrices of 16 floats, laid end to end as render expects them.
        float matrices[48];
        for (int k = 0; k < 3; ++k)
            std::memcpy(matrices + 16 * k, Qo::Matrix_float::identity.m, sizeof(float) * 16);
        // Visibility travels in the upper half of the pass word and the pass number in the lower
        // half. Visibility 1 with pass 0 is thus 0x10000, and visibility 3 with pass 4 is 0x30004.
        mesh.surfaces[0]->render(graphics, &material->parameters, matrices, visibility << 16);
        std::vector<std::pair<int, int>> out;
        // The GL arguments are mode, count, type and offset, so positions 1 and 3 hold the count
        // and the byte offset.
        for (const GlCall& call : rc.gl.named("glDrawElements"))
            out.emplace_back(int(call.args[1]), int(call.args[3]));
        return out;
    }

    // Members are built in declaration order: graphics needs the context and the materials need
    // the log, so rc and log must stay ahead of their users.
    RecordedContext rc;
    Qo::Graphics graphics;
    ScriptedFrustum frustum;
    Strings log;
    Qo::SharedPointer<LoggingMaterial> material{new LoggingMaterial(log, "m")};
    Qo::SharedPointer<LoggingMaterial> second{new LoggingMaterial(log, "n")};
    Qo::ModelMeta meta;
};

// ---- the surface record ----

TEST_F(StaticMeshes, BigEndianExportsAreRepairedFloatsOnlyAndCountsAreAlwaysBigEndian) {
    // position (3 floats), texture coordinates as 2 halves, a colour of 4 bytes, 2 floats
    Bytes vertices;
    // One vertex takes 12 + 4 + 4 + 8 = 28 bytes, the stride used below. The two vertices differ
    // in the first float, the second half and the last colour byte, so swapped or shifted data
    // would show.
    for (int v = 0; v < 2; ++v) {
        putF32(vertices, 1.5f + float(v));
        putF32(vertices, -2.0f);
        putF32(vertices, 1e-3f);
        putHalf(vertices, 0x3C00);
        putHalf(vertices, uint16_t(0xC000 + v));
        vertices.insert(vertices.end(), {1, 2, 3, uint8_t(4 + v)});
        putF32(vertices, 0.25f);
        putF32(vertices, 7.0f);
    }
    // Platforms 0 to 10 are the accepted range; 11 is among the refused records further down. The
    // expected bytes are the same for each of them, so the loaded data must not depend on the
    // exporting platform.
    for (int platform = 0; platform <= 10; ++platform) {
        SurfaceRecord r;
        r.platform = uint8_t(platform);
        SurfaceStream s;
        s.stride = 28;
        // The attribute offsets 0, 12, 16 and 20 split the 28 bytes into position, half pair,
        // colour and float pair. Byte order is repaired per component, so a wrong format here
        // would swap with the wrong width, and the colour bytes must not be swapped at all.
        s.attributes = {shortAttribute(0, 0), explicitAttribute(12, 6, 0xB08045), shortAttribute(16, 5),
                        explicitAttribute(20, 6, 0xB08049, 1)};
        s.data = vertices;
        r.streams = {s};
        r.indices = {1, 0, 1};
        auto mesh = read({r});
        ASSERT_TRUE(mesh) << "platform " << platform;
        const Qo::MultiStreamSurfaceData& g = *surfaceOf(*mesh).geometry;
        EXPECT_EQ(Bytes(g.streams[0].data.begin(), g.streams[0].data.end()), vertices)
            << "platform " << platform;
        ASSERT_EQ(g.indexCount, 3);
        EXPECT_EQ(g.index(0), 1u);
        EXPECT_EQ(g.index(1), 0u);
        EXPECT_EQ(g.vertexCount, 2);
        EXPECT_EQ(surfaceOf(*mesh).platform, platform);
    }
    // Index 65537 does not fit in 16 bits, so it proves that the full 32-bit value survives. The
    // stream is grown to 65538 vertices of 12 bytes because an index must stay below the vertex
    // count.
    SurfaceRecord wide = squareSurface({3, 2, 65536 + 1});
    wide.indexType = 2;
    wide.platform = 9;
    wide.streams[0].data.resize(12 * 65538);
    auto mesh = read({wide});
    ASSERT_TRUE(mesh);
    EXPECT_EQ(surfaceOf(*mesh).geometry->index(2), 65537u) << "32-bit indices reversed whole";
}

TEST_F(StaticMeshes, VertexCountsComeFromStrideAndTheLastStream) {
    // With no indices in the record, the small vertex counts below cannot cause a refusal through
    // an index out of range.
    SurfaceRecord r = squareSurface({});
    SurfaceStream empty;
    // A stride of 0 must give a count of 0 rather than a division by zero, even though the stream
    // holds three bytes.
    empty.stride = 0;
    empty.data = {1, 2, 3};
    r.streams = {squareStream(), empty};
    auto mesh = read({r});
    ASSERT_TRUE(mesh);
    EXPECT_EQ(surfaceOf(*mesh).geometry->vertexCount, 0) << "stride 0";
    r.streams[1] = squareStream();
    // 24 bytes at stride 12 make 2 vertices, while the first stream holds 4. The result of 2 shows
    // that the last stream decides.
    r.streams[1].data.resize(24);
    mesh = read({r});
    ASSERT_TRUE(mesh);
    EXPECT_EQ(surfaceOf(*mesh).geometry->vertexCount, 2) << "the second stream's count";
    EXPECT_EQ(surfaceOf(*mesh).streamEnabled[1], 1);
}

TEST_F(StaticMeshes, ShortCodesGiveTheTabledUsageAndFormat) {
    // The row number is the short code, and each row holds the usage and the format it expands to.
    // Codes 0 to 6 are read back from here.
    const std::pair<int, uint32_t> table[] = {{1, 0xA8804A}, {4, 0xA8804A},  {6, 0xB08049},  {6, 0xA8804A},
                                              {6, 0x68804B}, {10, 0x688033}, {10, 0x443033}, {2, 0x68804B},
                                              {3, 0x688023}, {3, 0x053023}};
    for (uint8_t code = 0; code < 7; ++code) {
        SurfaceRecord r = squareSurface();
        // A stride of 16 leaves room for the widest of these formats, and 64 bytes keep the
        // square's four vertices, so its indices remain valid.
        r.streams[0].stride = 16;
        r.streams[0].data.resize(64);
        r.streams[0].attributes = {shortAttribute(0, code, 5)};
        auto mesh = read({r});
        ASSERT_TRUE(mesh) << int(code);
        const Qo::MultiStreamAttribute& a = surfaceOf(*mesh).geometry->streams[0].attributes[0];
        EXPECT_EQ(a.usage, table[code].first) << int(code);
        EXPECT_EQ(a.format, table[code].second) << int(code);
        EXPECT_EQ(a.usageIndex, 5);
    }
    // codes 7 to 9 belong to the skinned kind (see the skinned mesh tests)
    SurfaceRecord r = squareSurface();
    r.streams[0].stride = 16;
    r.streams[0].data.resize(64);
    r.streams[0].attributes = {shortAttribute(0, 7)};
    EXPECT_FALSE(read({r}));
}

TEST_F(StaticMeshes, HostileRecordsAreRefused) {
    // Each case changes one aspect of a valid square record, so a refusal can be put down to that
    // change.
    struct Case {
        const char* what;
        std::function<void(SurfaceRecord&)> spoil;
    };
    const Case cases[] = {
        {"three streams",
         [](SurfaceRecord& r) {
             r.streams = {squareStream(), squareStream(), squareStream()};
         }},
        {"a stream count past the streams", [](SurfaceRecord& r) { r.streamCount = 2; }},
        {"an unknown short code",
         [](SurfaceRecord& r) { r.streams[0].attributes = {shortAttribute(0, 12)}; }},
        {"platform 11", [](SurfaceRecord& r) { r.platform = 11; }},
        {"index type 0", [](SurfaceRecord& r) { r.indexType = 0; }},
        {"index type 3", [](SurfaceRecord& r) { r.indexType = 3; }},
        {"an attribute past its stride",
         [](SurfaceRecord& r) { r.streams[0].attributes = {shortAttribute(4, 0)}; }},
        {"a partial vertex", [](SurfaceRecord& r) { r.streams[0].data.resize(40); }},
        {"a data size past the data", [](SurfaceRecord& r) { r.streams[0].dataSize = 4800; }},
        {"an index past the vertices",
         [](SurfaceRecord& r) {
             // The square has vertices 0 to 3, so 4 is the first index out of range.
             r.indices = {0, 1, 4};
         }},
        {"an index past the second stream",
         [](SurfaceRecord& r) {
             // The second stream has 24 / 12 = 2 vertices. Indices that suit the first stream's
             // four vertices now reach past the second one.
             r.streams.push_back(squareStream());
             r.streams[1].data.resize(24);
         }},
        {"an index count past the data", [](SurfaceRecord& r) { r.indexCount = 1000000; }},
        {"a material past the table", [](SurfaceRecord& r) { r.material = 2; }},
        {"a culling child before its node",
         [](SurfaceRecord& r) {
             r.cullingNodes = {{{0, 0, 0, 1}, 0, 6, 0}, {{0, 0, 0, 1}, 0, 3, 0}};
         }},
        {"a culling child past the end",
         [](SurfaceRecord& r) {
             // A node lists its sphere, first index, index count and second child. Here the second
             // child is node 5 in a list of two.
             r.cullingNodes = {{{0, 0, 0, 1}, 0, 6, 5}, {{0, 0, 0, 1}, 0, 3, 0}};
         }},
        {"a culling child naming itself",
         [](SurfaceRecord& r) {
             r.cullingNodes = {{{0, 0, 0, 1}, 0, 6, 0}, {{0, 0, 0, 1}, 0, 3, 1}};
         }},
        {"an inner node without its first child",
         [](SurfaceRecord& r) {
             // A node's first child is stored directly after it, so the second child of node 0 can
             // be node 2 at the earliest. Naming node 1 leaves no place for the first.
             r.cullingNodes = {{{0, 0, 0, 1}, 0, 6, 1}, {{0, 0, 0, 1}, 0, 3, 0}};
         }},
        {"a culling range past the indices",
         [](SurfaceRecord& r) {
             // The last node covers 3 + 4 = 7 indices from the start, one more than the six the
             // square has.
             r.cullingNodes = {{{0, 0, 0, 1}, 0, 6, 2}, {{0, 0, 0, 1}, 0, 3, 0}, {{0, 0, 0, 1}, 3, 4, 0}};
         }},
        {"a node count past the data", [](SurfaceRecord& r) { r.cullingNodes.resize(1); }},
    };
    // The base record has to load, otherwise the refusals below would prove nothing.
    EXPECT_TRUE(read({squareSurface()})) << "the unspoilt record";
    for (const Case& c : cases) {
        SurfaceRecord r = squareSurface();
        c.spoil(r);
        TypedRecord record = staticMeshRecord({0, 0, 0, 1}, {r});
        if (std::string(c.what) == "a node count past the data") {
            // the count word of the culling nodes claims a million
            const size_t at = record.body.size() - 48 - 12 - 4 - 4 - 28;
            record.body[at] = 0x0F;
        }
        EXPECT_FALSE(readMesh<MultiStreamStaticMesh>(record, meta)) << c.what;
    }
    TypedRecord truncated = staticMeshRecord({0, 0, 0, 1}, {squareSurface()});
    // A step of 7 makes the cuts fall at each of the four positions within a 32-bit word, not just
    // on word boundaries. The cut stays below the full size, so something is missing each time.
    for (size_t cut = 0; cut < truncated.body.size(); cut += 7) {
        TypedRecord part{truncated.typeId, Bytes(truncated.body.begin(), truncated.body.begin() + long(cut))};
        EXPECT_FALSE(readMesh<MultiStreamStaticMesh>(part, meta)) << "cut at " << cut;
    }
}

// ---- GPU life ----

TEST_F(StaticMeshes, BuffersAreMadeOnTheFirstUploadAndDeletedWithTheLastRemoval) {
    SurfaceRecord r = squareSurface();
    // Two streams and the index data need three buffers, so the recorded glGenBuffers call has
    // four arguments: the count and three names.
    r.streams.push_back(squareStream(1));
    auto mesh = read({r});
    ASSERT_TRUE(mesh);
    MultiStreamStaticMeshSurface& s = *mesh->surfaces[0];
    rc.gl.clear();
    s.upload(rc.context, false);
    ASSERT_EQ(rc.gl.count("glGenBuffers"), 1);
    const GlCall gen = rc.gl.named("glGenBuffers")[0];
    ASSERT_EQ(gen.args.size(), 4u) << "S + 1 names";
    // The index buffer takes the first name and the streams follow in order. Sizes are 6 indices x
    // 2 bytes = 12 and 4 vertices x 12 bytes = 48, and both targets are unbound at the end.
    const std::vector<GlCall> expected = {
        {"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, gen.args[1]}},
        {"glBufferData", {GL_ELEMENT_ARRAY_BUFFER, 12, 1, GL_STATIC_DRAW}},
        {"glBindBuffer", {GL_ARRAY_BUFFER, gen.args[2]}},
        {"glBufferData", {GL_ARRAY_BUFFER, 48, 1, GL_STATIC_DRAW}},
        {"glBindBuffer", {GL_ARRAY_BUFFER, gen.args[3]}},
        {"glBufferData", {GL_ARRAY_BUFFER, 48, 1, GL_STATIC_DRAW}},
        {"glBindBuffer", {GL_ARRAY_BUFFER, 0}},
        {"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}},
    };
    // The first call is glGenBuffers, checked above, so the comparison starts after it. Comparing
    // the whole remainder also catches surplus calls.
    EXPECT_EQ(std::vector<GlCall>(rc.gl.calls.begin() + 1, rc.gl.calls.end()), expected);
    EXPECT_EQ(log, Strings{"m upload 0"});

    rc.gl.clear();
    s.upload(rc.context, false);
    EXPECT_TRUE(rc.gl.calls.empty()) << "a second upload only counts";
    // Two uploads were counted, so the first removal must leave the buffers alone and the second
    // deletes them.
    s.removeFrom(rc.context);
    EXPECT_TRUE(rc.gl.calls.empty());
    s.removeFrom(rc.context);
    ASSERT_EQ(rc.gl.count("glDeleteBuffers"), 1);
    EXPECT_EQ(rc.gl.named("glDeleteBuffers")[0].args, gen.args);
    // Word 1 of the context's node holds the index buffer name. It has to go back to 0, since a
    // stale name would refer to a deleted buffer.
    EXPECT_EQ(rc.context.meshSurfaceNodes[s.geometry->slot].words[1], 0u);
}

TEST_F(StaticMeshes, FreeingMainMemoryAfterUploadLeavesNothingForAnotherContext) {
    auto mesh = read({squareSurface()});
    ASSERT_TRUE(mesh);
    // The second argument asks for the main memory copy to be released once the data has been
    // sent. The counts must survive it, because drawing still needs the index count.
    mesh->surfaces[0]->upload(rc.context, true);
    EXPECT_EQ(mesh->surfaces[0]->geometry->streams[0].data.getCount(), 0);
    EXPECT_EQ(mesh->surfaces[0]->geometry->indexCount, 6) << "counts stay";
    RecordedContext other;
    other.gl.clear();
    mesh->surfaces[0]->upload(other.context, false);
    for (const GlCall& call : other.gl.named("glBufferData"))
        EXPECT_EQ(call.args[1], 0) << "nothing left to send";
    Qo::DynamicArray<Point3_float> points;
    mesh->surfaces[0]->getGeometry(points);
    EXPECT_EQ(points.getCount(), 0) << "no bytes, no points";
    // Uploads are counted per context, so each context needs its own removal. The local context is
    // destroyed before the mesh and is therefore released here.
    mesh->surfaces[0]->removeFrom(other.context);
    mesh->surfaces[0]->removeFrom(rc.context);
}

TEST_F(StaticMeshes, DrawPreparationBindsWhatThePassLocatesThenSetsThePass) {
    SurfaceRecord r = squareSurface();
    r.streams[0].stride = 24;
    r.streams[0].data.resize(96);
    r.streams[0].attributes = {shortAttribute(0, 0), shortAttribute(12, 1), shortAttribute(20, 6)};
    auto mesh = read({r});
    ASSERT_TRUE(mesh);
    // These are the shader locations of the attributes. GL uses -1 for an attribute the shader
    // does not have, so the normal must be skipped, while the position goes to location 3.
    material->parameters.attributes[Qo::PassParameters_::Attribute_Pos] = 3;
    material->parameters.attributes[Qo::PassParameters_::Attribute_Normal] = -1;
    material->parameters.attributes[Qo::PassParameters_::Attribute_Color] = 5;
    // Returns the complete GL record of one draw, not just its glDrawElements calls, so the
    // bindings and their order can be compared.
    auto calls = [&] {
        draws(*mesh, 1);
        std::vector<GlCall> out;
        for (const GlCall& call : rc.gl.calls)
            out.push_back(call);
        return out;
    };
    std::vector<GlCall> got = calls();
    // Read after the first draw, because the upload inside it fills the node. Word 1 is the index
    // buffer and word 2 the buffer of the first stream.
    const uint32_t* node = rc.context.meshSurfaceNodes[mesh->surfaces[0]->geometry->slot].words;
    const std::vector<GlCall> expected = {
        {"glBindBuffer", {GL_ARRAY_BUFFER, double(node[2])}},
        {"glVertexAttribPointer", {3, 3, GL_FLOAT, 0, 24, 0}},
        {"glEnableVertexAttribArray", {3}},
        {"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, double(node[1])}},
        {"glDrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 0}},
    };
    EXPECT_EQ(got, expected) << "the normal's location is negative; the unused colour format is not bound";
    EXPECT_EQ(log.back(), "m setPass 0x10000") << "the pass is set after the binding, before the draw";

    mesh->surfaces[0]->streamEnabled[0] = 0;
    log.clear();
    EXPECT_TRUE(calls().empty()) << "no enabled stream: no GL call";
    EXPECT_TRUE(log.empty()) << "and no setPass";
}

// ---- drawing ----

SurfaceRecord culledSurface(std::vector<SurfaceCullingNode> nodes, int indices = 900) {
    SurfaceRecord r = squareSurface(cyclingIndices(indices));
    r.cullingNodes = std::move(nodes);
    return r;
}

// Node i has radius i + 1, so that the frustum's script can name it.
SurfaceCullingNode cnode(int i, uint32_t first, uint32_t count, uint32_t second = 0) {
    // A second child of 0 marks a leaf. For example, cnode(2, 300, 300) is a leaf of radius 3 over
    // indices 300 to 599.
    return {{0, 0, 0, float(i + 1)}, first, count, second};
}

TEST_F(StaticMeshes, CulledDrawsMergeAdjacentVisibleRanges) {
    using Draws = std::vector<std::pair<int, int>>;
    auto two = read({culledSurface({cnode(0, 0, 600, 2), cnode(1, 0, 300), cnode(2, 300, 300)})});
    ASSERT_TRUE(two);
    // Visibility 3 makes render walk the tree. The leaf ranges touch at 300, so they merge into
    // one call of 600 indices.
    EXPECT_EQ(draws(*two, 3), (Draws{{600, 0}})) << "[0, 300) and [300, 600): one draw";
    EXPECT_EQ(frustum.asked, (std::vector<float>{2, 3})) << "the root itself is not tested";

    auto gap = read({culledSurface({cnode(0, 0, 600, 2), cnode(1, 0, 300), cnode(2, 330, 270)})});
    ASSERT_TRUE(gap);
    // The second range starts at index 330, which is byte 660 with 16-bit indices. The 30 skipped
    // indices prevent a merge.
    EXPECT_EQ(draws(*gap, 3), (Draws{{300, 0}, {270, 660}})) << "[0, 300) and [330, 600): two";

    // Answers are keyed by radius, so this one concerns node 1. Answer 0 means outside, 1 fully
    // inside and 3 partly inside, where a node's children have to be tested too.
    frustum.answers[2] = 0;
    EXPECT_EQ(draws(*two, 3), (Draws{{300, 600}})) << "an outside leaf is skipped";
    frustum.answers[2] = 3;

    frustum.asked.clear();
    EXPECT_EQ(draws(*two, 1), (Draws{{900, 0}})) << "visibility 1: whole, no node tested";
    EXPECT_TRUE(frustum.asked.empty());
    auto single = read({culledSurface({cnode(0, 0, 600)})});
    ASSERT_TRUE(single);
    EXPECT_EQ(draws(*single, 3), (Draws{{900, 0}})) << "a single node: whole";

    // root (second child 4) -> node 1 [0, 600) (children 2 and 3), node 4 [600, 900)
    auto deep = read({culledSurface({cnode(0, 0, 900, 4), cnode(1, 0, 600, 3), cnode(2, 0, 300),
                                     cnode(3, 300, 300), cnode(4, 600, 300)})});
    ASSERT_TRUE(deep);
    frustum.asked.clear();
    // Node 1 is fully inside, so its range [0, 600) is taken at once and radii 3 and 4 are never
    // asked. Node 4 adds [600, 900), which touches it, giving a single draw of 900.
    frustum.answers[2] = 1;
    EXPECT_EQ(draws(*deep, 3), (Draws{{900, 0}}));
    EXPECT_EQ(frustum.asked, (std::vector<float>{2, 5})) << "an inside node is emitted unvisited";
}

TEST_F(StaticMeshes, WideIndicesDrawOnlyWhereTheDriverHasThem) {
    SurfaceRecord r = culledSurface({cnode(0, 0, 6, 2), cnode(1, 0, 3), cnode(2, 3, 3)}, 6);
    r.indexType = 2;
    auto mesh = read({r});
    ASSERT_TRUE(mesh);
    // Captures the scene log, so the two refused draws can be shown to produce one line between
    // them.
    LogLines lines(Qo::log_scene);
    EXPECT_TRUE(draws(*mesh, 3).empty());
    EXPECT_TRUE(draws(*mesh, 3).empty());
    EXPECT_EQ(lines.lines.size(), 1u) << "logged once";

    // OpenGL ES 2 accepts GL_UNSIGNED_INT indices when this extension is present, so the same mesh
    // becomes drawable here.
    RecordedContext withUint("GL_OES_element_index_uint");
    Qo::Graphics g(withUint.context);
    g.frustum = &frustum;
    // Radius 3 is node 2, so indices 3 to 5 are culled and the draw covers the first three. This
    // shows that culling also works with 32-bit indices.
    frustum.answers[3] = 0;
    mesh->surfaces[0]->upload(withUint.context, false);
    // Two identity matrices are written out; the remaining 16 floats are zero by initialisation.
    float matrices[48] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                          1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    withUint.gl.clear();
    mesh->surfaces[0]->render(g, &material->parameters, matrices, 3u << 16);
    const std::vector<GlCall> expected = {{"glDrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_INT, 0}}};
    EXPECT_EQ(withUint.gl.named("glDrawElements"), expected);
    // This context is destroyed before the mesh, so the surface has to leave it first.
    mesh->surfaces[0]->removeFrom(withUint.context);
}

TEST_F(StaticMeshes, RenderRunsThePassProtocolPerSurfaceUnlessOutside) {
    auto mesh = read({squareSurface(), squareSurface({0, 1, 2}, 1)}, {0, 0, -5, 1});
    ASSERT_TRUE(mesh);
    for (int s = 0; s < 2; ++s)
        mesh->surfaces[s]->upload(rc.context, false);
    // Passes are numbered from the selector: with selector 4 and two passes, "m" runs passes 4 and
    // 5 and ends with 6. "n" has one pass and ends with 5.
    material->passes = 2;
    Qo::RenderFlags flags;
    flags.passSelector = 4;
    log.clear();
    // The mesh's bounding sphere has radius 1, so this answer is for the mesh as a whole. It
    // reappears in the upper half of the setPass word, as 0x30004.
    frustum.answers[1] = 3;
    mesh->render(graphics, Qo::Matrix_float::identity, flags);
    EXPECT_EQ(log, (Strings{"m begin 4", "m beginPass 4", "m setPass 0x30004", "m endPass 4", "m beginPass 5",
                            "m setPass 0x30005", "m endPass 5", "m end 6", "n begin 4", "n beginPass 4",
                            "n setPass 0x30004", "n endPass 4", "n end 5"}));
    log.clear();
    frustum.answers[1] = 0;
    mesh->render(graphics, Qo::Matrix_float::identity, flags);
    EXPECT_TRUE(log.empty()) << "outside: no begin";
    for (int s = 0; s < 2; ++s)
        mesh->surfaces[s]->removeFrom(rc.context);
}

// ---- geometry on the CPU ----

TEST_F(StaticMeshes, GeometryAndBoxesComeFromTheFirstStreamsPositions) {
    // A mesh without surfaces must give an empty box, recognisable by a half extent of -1, and not
    // a box around the origin.
    MultiStreamStaticMesh none;
    Qo::Aabb_float box;
    none.calculateAabb(box);
    EXPECT_EQ(box.halfExtentX(), -1);
    EXPECT_TRUE(box.isEmpty());

    // The points follow the indices: vertex 2 is (1, 1, 0), vertex 1 is (1, 0, 0) and vertex 3 is
    // (0, 1, 0).
    auto mesh = read({squareSurface({2, 1, 3})});
    ASSERT_TRUE(mesh);
    Qo::DynamicArray<Point3_float> points;
    mesh->surfaces[0]->getGeometry(points);
    ASSERT_EQ(points.getCount(), 3) << "index-count points";
    EXPECT_EQ(points[0], Point3_float(1, 1, 0));
    EXPECT_EQ(points[2], Point3_float(0, 1, 0));
    // The reader refuses index type 0, so it is set on the loaded geometry. It stays set, and the
    // box computed at the end of this test therefore covers the four vertices in order.
    mesh->surfaces[0]->geometry->indexType = 0;
    points.resize(0);
    mesh->surfaces[0]->getGeometry(points);
    ASSERT_EQ(points.getCount(), 4) << "without indices: the vertices in order";
    EXPECT_EQ(points[1], Point3_float(1, 0, 0));

    SurfaceRecord halves = squareSurface({0, 1});
    halves.streams[0].stride = 8;
    // The position starts at byte 2 of an 8-byte vertex, so the first half of each vertex is
    // skipped. Vertex 0 then reads 0x3C00, 0xC000 and 0x3800, which are 1, -2 and 0.5; in vertex
    // 1, 0x7BFF is 65504, the largest finite half.
    halves.streams[0].attributes = {explicitAttribute(2, 1, 0xA88046)};
    halves.streams[0].data.clear();
    for (uint16_t h : {0, 0x3C00, 0xC000, 0x3800, 0, 0, 0x7BFF, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        putHalf(halves.streams[0].data, h);
    auto halfMesh = read({halves});
    ASSERT_TRUE(halfMesh);
    points.resize(0);
    halfMesh->surfaces[0]->getGeometry(points);
    ASSERT_EQ(points.getCount(), 2);
    EXPECT_EQ(points[0], Point3_float(1, -2, 0.5f));
    EXPECT_EQ(points[1], Point3_float(0, 65504, 0));

    mesh->calculateAabb(box);
    EXPECT_EQ(box.minimum, Qo::Tuple3_float(0, 0, 0));
    EXPECT_EQ(box.maximum, Qo::Tuple3_float(1, 1, 0));
}

TEST_F(StaticMeshes, PickingAScaledNodeAnswersInTheCallersSegment) {
    // Both surfaces lie in the same plane, and the second covers the triangle 0, 1, 2. The picked
    // point is (0.75, 0.25) in mesh space, inside that triangle, so both are hit at the same
    // distance.
    auto mesh = read({squareSurface(), squareSurface({0, 1, 2}, 1)});
    ASSERT_TRUE(mesh);
    Qo::Fp::Transformable node;
    node.animatableSet(0, Qo::Scale3_float(2, 2, 2));
    node.animatableSet(0, Point3_float(0, 0, 1));
    const Qo::Fp::RenderableSurface* hit = nullptr;
    // the square lies at z = 1 in the world, x and y in [0, 2]
    EXPECT_FLOAT_EQ(
        mesh->intersectSegmentMin(node, Point3_float(1.5f, 0.5f, 5), Qo::Vector3_float(0, 0, -8), hit), 0.5f);
    EXPECT_EQ(hit, mesh->surface(0)) << "an equal hit keeps the earlier surface";
    hit = nullptr;
    // A miss answers 2, outside the 0 to 1 range of a hit, and leaves the hit pointer untouched.
    EXPECT_EQ(mesh->intersectSegmentMin(node, Point3_float(3, 3, 5), Qo::Vector3_float(0, 0, -8), hit), 2.0f);
    EXPECT_EQ(hit, nullptr);
}

TEST_F(StaticMeshes, RemovingASurfaceKeepsTheOthersAndTheirReferences) {
    auto mesh = read({squareSurface(), squareSurface({0, 1, 2}, 1), squareSurface({0, 1, 2, 3, 2, 1})});
    ASSERT_TRUE(mesh);
    // Plain pointers and counts taken before the removal. They show that the surface from position
    // 2 moves to position 1 as the same object, without its material or geometry being released or
    // taken again.
    const MultiStreamStaticMeshSurface* last = mesh->surfaces[2];
    Qo::MultiStreamSurfaceData* geometry = last->geometry;
    const int materialUses = material->getReferenceCount();
    const int secondUses = second->getReferenceCount();
    mesh->removeSurface(1);
    ASSERT_EQ(mesh->nSurfaces(), 2);
    EXPECT_EQ(mesh->surface(1), last);
    EXPECT_EQ(mesh->surfaces[1]->geometry, geometry);
    EXPECT_EQ(mesh->surfaces[1]->material(), material.get());
    EXPECT_EQ(material->getReferenceCount(), materialUses);
    EXPECT_EQ(second->getReferenceCount(), secondUses - 1) << "the removed surface released its material";
}

TEST_F(StaticMeshes, ClonesShareTheGeometryAndASurfacelessMeshStaysOutOfTheScene) {
    auto mesh = read({squareSurface()});
    ASSERT_TRUE(mesh);
    std::unique_ptr<Qo::Fp::Mesh> copy(mesh->clone(false, false));
    auto& c = static_cast<MultiStreamStaticMesh&>(*copy);
    // The clone has its own surface objects but points to the same geometry, hence the reference
    // count of 2.
    EXPECT_EQ(c.surfaces[0]->geometry, mesh->surfaces[0]->geometry);
    EXPECT_EQ(mesh->surfaces[0]->geometry->referenceCount, 2);
    EXPECT_EQ(c.surfaces[0]->material(), material.get());
    EXPECT_TRUE(mesh->equals(*copy) == false) << "surfaces: not known equal";
    MultiStreamStaticMesh a, b;
    EXPECT_TRUE(a.equals(b));
    // A true second argument is not supported for this kind of mesh and stops the process, so
    // callers must pass false.
    EXPECT_DEATH(mesh->clone(false, true), "geometry");

    Qo::Fp::Scene scene;
    Qo::Fp::Transformable node;
    a.addTo(node, scene);
    EXPECT_EQ(scene.renderables.getCount(), 0);
    mesh->addTo(node, scene);
    EXPECT_EQ(scene.renderables.getCount(), 1);
    mesh->removeFrom(node, scene);
}

TEST_F(StaticMeshes, ModelsLoadDrawAndCopyTheirStaticMeshes) {
    ModelWriter w;
    w.materials = {testMaterialRecord("a", 1, 1)};
    w.components = {meshCollectionRecord({staticMeshRecord({0, 0, 0, 2}, {squareSurface()})})};
    // The placement refers to mesh 0 of the collection. It is the root's first child and so
    // becomes node 1 of the model.
    w.root = transformable("root", nullptr, {meshPlacement("p", 0)});
    Qo::Fp::Model model;
    ASSERT_TRUE(loadModel(model, w.build()));
    EXPECT_EQ(model.renderableSurfaces.getCount(), 1);
    Qo::Fp::Model copy;
    // Flag value 3 sets bits 0 and 1, and the last argument asks for cloned materials. Even so,
    // the cloned mesh keeps sharing the source's geometry.
    model.copyTo(copy, 3, true);
    auto* mesh = dynamic_cast<MultiStreamStaticMesh*>(copy.nodes[1]->renderable.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_NE(mesh, model.nodes[1]->renderable.get()) << "bit 1 clones the mesh";
    EXPECT_EQ(mesh->surfaces[0]->geometry,
              static_cast<MultiStreamStaticMesh&>(*model.nodes[1]->renderable).surfaces[0]->geometry);
    EXPECT_NE(mesh->surfaces[0]->material(), model.renderableSurfaces[0]->material()) << "materials cloned";

    // Index 9 is past the square's four vertices. One bad surface must fail the whole model load,
    // not just drop the mesh.
    w.components = {meshCollectionRecord({staticMeshRecord({0, 0, 0, 2}, {squareSurface({0, 9, 1})})})};
    Qo::Fp::Model bad;
    EXPECT_FALSE(loadModel(bad, w.build()));
}

} // namespace
