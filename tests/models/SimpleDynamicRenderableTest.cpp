/*
 * Drives a dynamic mesh node through layout, upload, lock, unlock, render and removal on a
 * recorded GL context, and compares the recorded calls and the context's bookkeeping words with
 * exact values. The fixture shares one context, a graphics object on top of it and a material that
 * writes its passes to a log. The layout has to be declared before the upload, because buffer
 * sizes come from it; currentSet then selects which of three buffer sets is locked or drawn. Tests
 * that upload a node finish by removing it from the same context.
 */
#include "Qo/SimpleDynamicRenderable.h"
#include "Qo/Graphics.h"
#include "support/LogLines.h"
#include "support/MeshTestKinds.h"
#include "support/ModelFixture.h"
#include "support/gl/RecordedContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace qotest;
using Qo::SimpleDynamicRenderable;

namespace {

// The game's text layout: position, two texture coordinates, colour; 28-byte vertices,
// 16-bit indices.
class DynamicRenderables : public ModelFixture {
protected:
    // With the map-buffer extension named here, locking is expected to go through glMapBufferOES.
    // The test that needs the other path builds its own context without extensions.
    RecordedContext rc{"GL_OES_mapbuffer GL_OES_element_index_uint"};
    Qo::Graphics graphics{rc.context};
    std::vector<std::string> log;
    // The log has to be declared above the material: members are built in declaration order, and
    // the material's constructor takes the log.
    Qo::SharedPointer<LoggingMaterial> material{new LoggingMaterial(log, "m")};
    float matrices[48] = {};

    void SetUp() override {
        ModelFixture::SetUp();
        // The locations skip 1 on purpose. An element's position in the layout then differs from
        // its attribute location, so a mix-up of the two shows in the expected calls.
        auto& p = material->parameters;
        p.attributes[Qo::PassParameters_::Attribute_Pos] = 0;
        p.attributes[Qo::PassParameters_::Attribute_Tex0] = 2;
        p.attributes[Qo::PassParameters_::Attribute_Tex0 + 1] = 3;
        p.attributes[Qo::PassParameters_::Attribute_Color] = 4;
    }

    // Must run before upload. The element sizes 12, 8, 4 and 4 add up to the 28-byte stride, so
    // the vertex buffer takes vertices x 28 bytes and, with index type 1, the index buffer takes
    // indices x 2. A test may replace the index type afterwards, as long as it does so before
    // uploading.
    void textLayout(SimpleDynamicRenderable& node, int vertices = 8, int indices = 12) {
        node.addVertexElement(Qo::VertexElementType_Float3, Qo::VertexElementUsage_Position, 0);
        node.addVertexElement(Qo::VertexElementType_Float2, Qo::VertexElementUsage_TexCoord, 0);
        node.addVertexElement(Qo::VertexElementType_UByte4, Qo::VertexElementUsage_TexCoord, 1);
        node.addVertexElement(Qo::VertexElementType_UByte4, Qo::VertexElementUsage_Color, 0);
        node.addStream(28);
        node.vertexCount = vertices;
        node.indexType = 1;
        node.indexCount = indices;
        node.setMaterial(*material);
    }
    // Finds the context's record for one buffer set through the slot number kept in the node. The
    // tests read word 1 as the count of uploads, 2 and 13 as the vertex and index buffer names,
    // and 4 and 14 as their sizes in bytes.
    const uint32_t* words(const SimpleDynamicRenderable& node, int set) {
        return rc.context.meshSurfaceNodes[node.bufferSlots[set]].words;
    }
    // Both logs are emptied first, so expectations after this call see a single draw and none of
    // the upload's calls. The last argument turns up again in the material's log line.
    void render(SimpleDynamicRenderable& node) {
        rc.gl.clear();
        log.clear();
        node.render(graphics, &material->parameters, matrices, 0x10001);
    }
};

TEST_F(DynamicRenderables, ElementsFollowOneAnotherAndTakeTheirTypesSize) {
    SimpleDynamicRenderable node;
    // The returned value is the new element's byte offset, which is the sum of the sizes before
    // it: 0, then 12, then 12 + 8 = 20, then 20 + 4 = 24.
    EXPECT_EQ(node.addVertexElement(Qo::VertexElementType_Float3, Qo::VertexElementUsage_Position, 0), 0);
    EXPECT_EQ(node.addVertexElement(Qo::VertexElementType_Float2, Qo::VertexElementUsage_TexCoord, 0), 12);
    EXPECT_EQ(node.addVertexElement(Qo::VertexElementType_UByte4, Qo::VertexElementUsage_TexCoord, 1), 20);
    EXPECT_EQ(node.addVertexElement(Qo::VertexElementType_UByte4, Qo::VertexElementUsage_Color, 0), 24);
    // The return value is the stream's index. The elements were added before any stream existed
    // and still belong to stream 0.
    EXPECT_EQ(node.addStream(28), 0);
    EXPECT_EQ(node.elementCount, 4);
    const Qo::VertexElement& colour = node.elements[3];
    EXPECT_EQ(colour.stream, 0);
    EXPECT_EQ(colour.one, 1);
    EXPECT_EQ(colour.usage, Qo::VertexElementUsage_Color);
    EXPECT_EQ(node.elements[2].usageIndex, 1);
    // Other types: 4 bytes above the table's range, else components x component size.
    EXPECT_EQ(Qo::VertexElement::sizeOf(0x50), 4);
    EXPECT_EQ(Qo::VertexElement::sizeOf(0x07), 8);  // 4 x 2 bytes
    EXPECT_EQ(Qo::VertexElement::sizeOf(0x0C), 8);  // 1 x 8 bytes
    EXPECT_EQ(Qo::VertexElement::sizeOf(0x4B), 16); // 4 x 4 bytes
    // The node is its own renderable and surface.
    EXPECT_EQ(node.renderable.get(), static_cast<Qo::Fp::Renderable*>(&node));
    EXPECT_EQ(node.nSurfaces(), 1);
    EXPECT_EQ(node.surface(0), static_cast<Qo::Fp::RenderableSurface*>(&node));
    // The node has no vertices and no ranges at this point, and the bound test still answers 1.
    EXPECT_EQ(node.bound(Qo::Fp::OrthoFrustum(), Qo::Matrix_float::identity), 1);
}

TEST_F(DynamicRenderables, TheFirstUploadMakesThreeSetsAndTheLastRemovalDeletesThem) {
    SimpleDynamicRenderable node;
    // 10 vertices x 28 bytes give 280, and 30 indices x 2 bytes give 60, the sizes expected below.
    textLayout(node, 10, 30);
    // Starting from a set other than 0 shows that the first upload resets the rotation.
    node.currentSet = 2;
    rc.gl.clear();
    node.upload(rc.context, false);
    EXPECT_EQ(node.currentSet, 0);
    // Three sets with one vertex and one index buffer each, generated by separate calls.
    EXPECT_EQ(rc.gl.count("glGenBuffers"), 6);
    std::vector<GlCall> expected;
    for (int set = 0; set < 3; ++set) {
        // The 0 after the size is a null data pointer: upload reserves storage without filling it,
        // and the contents arrive later through lock and unlock.
        expected.push_back(GlCall("glBufferData", {GL_ARRAY_BUFFER, 280, 0, GL_STREAM_DRAW}));
        expected.push_back(GlCall("glBufferData", {GL_ELEMENT_ARRAY_BUFFER, 60, 0, GL_STREAM_DRAW}));
    }
    EXPECT_EQ(rc.gl.named("glBufferData"), expected);
    const std::vector<GlCall> binds = rc.gl.named("glBindBuffer");
    ASSERT_GE(binds.size(), 2u);
    // Both targets must end up unbound, otherwise a later client-side pointer or draw would be
    // read relative to a leftover buffer.
    EXPECT_EQ(binds[binds.size() - 2], GlCall("glBindBuffer", {GL_ARRAY_BUFFER, 0}));
    EXPECT_EQ(binds.back(), GlCall("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}));
    std::vector<uint32_t> names;
    for (int set = 0; set < 3; ++set) {
        const uint32_t* w = words(node, set);
        EXPECT_EQ(w[1], 1u);
        EXPECT_EQ(w[4], 280u);
        EXPECT_EQ(w[14], 60u);
        // Names are collected as vertex then index for each set, because the deletion is compared
        // in that same order.
        names.push_back(w[2]);
        names.push_back(w[13]);
    }
    // A second upload to the same context creates nothing and raises the count in word 1 to 2. The
    // first removal takes that back, and the second one frees the buffers.
    rc.gl.clear();
    node.upload(rc.context, false);
    EXPECT_EQ(rc.gl.count("glGenBuffers"), 0);
    EXPECT_EQ(words(node, 0)[1], 2u);
    node.removeFrom(rc.context);
    EXPECT_EQ(rc.gl.count("glDeleteBuffers"), 0);
    node.removeFrom(rc.context);
    std::vector<uint32_t> deleted;
    // Argument 0 of glDeleteBuffers is the number of names, so reading starts at 1. Flattening the
    // calls makes the check independent of how the names are grouped.
    for (const GlCall& call : rc.gl.named("glDeleteBuffers"))
        for (size_t i = 1; i < call.args.size(); ++i)
            deleted.push_back(uint32_t(call.args[i]));
    EXPECT_EQ(deleted, names);
    // Names, sizes and count must all return to zero; stale names would make a further removal
    // delete buffers that GL may have handed out again.
    for (int set = 0; set < 3; ++set)
        for (int word : {1, 2, 4, 13, 14})
            EXPECT_EQ(words(node, set)[word], 0u) << set << " " << word;
    rc.gl.clear();
    node.removeFrom(rc.context); // once more: nothing left to remove
    EXPECT_EQ(rc.gl.count("glDeleteBuffers"), 0);
}

TEST_F(DynamicRenderables, LockingMapsTheCurrentSetsBuffers) {
    SimpleDynamicRenderable node;
    textLayout(node, 2, 3);
    node.upload(rc.context, false);
    node.currentSet = 2;
    // Rotation is the caller's job and comes before the locks. Lock and unlock both use the set
    // that currentSet names at that moment.
    node.currentSet = (node.currentSet + 1) % 3; // the application's rotation: after 2 comes 0
    rc.gl.clear();
    auto* vertices = static_cast<unsigned char*>(node.lockVertexStream(rc.context, 0));
    auto* indices = static_cast<uint16_t*>(node.lockIndexStream(rc.context));
    ASSERT_TRUE(vertices && indices);
    // 2 vertices x 28 bytes fill the mapped vertex buffer exactly.
    std::memset(vertices, 0xAB, 56);
    indices[0] = 7;
    node.unlockVertexStream(rc.context, 0);
    node.unlockIndexStream(rc.context);
    const uint32_t* set0 = words(node, 0);
    // Unmapping acts on whatever buffer the target has bound, so each unlock binds its own buffer
    // again first and then leaves the target at 0. The two locks overlap here without disturbing
    // each other because they use different targets.
    const std::vector<GlCall> expected = {
        GlCall("glBindBuffer", {GL_ARRAY_BUFFER, double(set0[2])}),
        GlCall("glMapBufferOES", {GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES}),
        GlCall("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, double(set0[13])}),
        GlCall("glMapBufferOES", {GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY_OES}),
        GlCall("glBindBuffer", {GL_ARRAY_BUFFER, double(set0[2])}),
        GlCall("glUnmapBufferOES", {GL_ARRAY_BUFFER}),
        GlCall("glBindBuffer", {GL_ARRAY_BUFFER, 0}),
        GlCall("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, double(set0[13])}),
        GlCall("glUnmapBufferOES", {GL_ELEMENT_ARRAY_BUFFER}),
        GlCall("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}),
    };
    EXPECT_EQ(rc.gl.calls, expected);
    // The recorder keeps the mapped contents at unmap time, vertex buffer first. The index check
    // reads the low byte of the 16-bit value 7, which comes first on a little-endian machine.
    EXPECT_EQ(rc.gl.named("glUnmapBufferOES")[0].bytes, std::vector<unsigned char>(56, 0xAB));
    EXPECT_EQ(rc.gl.named("glUnmapBufferOES")[1].bytes[0], 7);
    EXPECT_EQ(node.lockVertexStream(rc.context, 1), nullptr) << "no second stream";
    node.removeFrom(rc.context);
}

TEST_F(DynamicRenderables, WithoutMappingTheUnlockSendsTheWrittenBlock) {
    // No extensions are named, so the lock hands out ordinary memory and the unlock has to copy it
    // into the buffer with glBufferSubData.
    RecordedContext plain;
    SimpleDynamicRenderable node;
    textLayout(node, 2, 3);
    node.upload(plain.context, false);
    node.currentSet = 1;
    plain.gl.clear();
    auto* vertices = static_cast<unsigned char*>(node.lockVertexStream(plain.context, 0));
    ASSERT_TRUE(vertices);
    std::memset(vertices, 0x5C, 56);
    node.unlockVertexStream(plain.context, 0);
    EXPECT_EQ(plain.gl.count("glMapBufferOES"), 0);
    const std::vector<GlCall> sent = plain.gl.named("glBufferSubData");
    ASSERT_EQ(sent.size(), 1u);
    // The whole stream is sent from offset 0, 2 x 28 = 56 bytes.
    EXPECT_EQ(sent[0].args, (std::vector<double>{GL_ARRAY_BUFFER, 0, 56}));
    EXPECT_EQ(sent[0].bytes, std::vector<unsigned char>(56, 0x5C));
    // The calls were cleared after the upload, so the first binding left in the record belongs to
    // the lock or unlock and must name set 1's vertex buffer.
    EXPECT_EQ(plain.gl.named("glBindBuffer")[0].args[1],
              plain.context.meshSurfaceNodes[node.bufferSlots[1]].words[2]);
    node.removeFrom(plain.context);
}

TEST_F(DynamicRenderables, RenderBindsTheLayoutSetsThePassAndDrawsEachRange) {
    SimpleDynamicRenderable node;
    textLayout(node);
    node.upload(rc.context, false);
    node.currentSet = 1;
    // A range is primitive code, first element and count. Starting at index 5 with 2-byte indices
    // becomes a byte offset of 10 in the draw call.
    node.ranges[0] = {3, 5, 6};
    node.ranges[1] = {5, 0, 4};
    node.rangeCount = 2;
    render(node);
    const uint32_t* set1 = words(node, 1);
    // The arguments are location, components, type, normalised, stride and offset. The byte
    // elements are normalised, so 0 to 255 reaches the shader as 0 to 1.
    const std::vector<GlCall> expected = {
        GlCall("glBindBuffer", {GL_ARRAY_BUFFER, double(set1[2])}),
        GlCall("glVertexAttribPointer", {0, 3, GL_FLOAT, GL_FALSE, 28, 0}),
        GlCall("glVertexAttribPointer", {2, 2, GL_FLOAT, GL_FALSE, 28, 12}),
        GlCall("glVertexAttribPointer", {3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 28, 20}),
        GlCall("glVertexAttribPointer", {4, 4, GL_UNSIGNED_BYTE, GL_TRUE, 28, 24}),
    };
    ASSERT_GE(rc.gl.calls.size(), expected.size());
    EXPECT_EQ(std::vector<GlCall>(rc.gl.calls.begin(), rc.gl.calls.begin() + long(expected.size())),
              expected);
    // Bits 0, 2, 3 and 4 stand for the enabled locations: 1 + 4 + 8 + 16 = 0x1D.
    EXPECT_EQ(rc.context.vertexAttribMask, 0x1Du);
    // One index buffer binding serves both ranges, and both targets are released after the last
    // draw.
    const std::vector<GlCall> tail = {
        GlCall("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, double(set1[13])}),
        GlCall("glDrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 10}),
        GlCall("glDrawElements", {GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, 0}),
        GlCall("glBindBuffer", {GL_ARRAY_BUFFER, 0}),
        GlCall("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}),
    };
    std::vector<GlCall> last;
    for (const GlCall& c : rc.gl.calls)
        if (c.name == "glBindBuffer" || c.name == "glDrawElements")
            last.push_back(c);
    last.erase(last.begin()); // the stream's binding, checked above
    EXPECT_EQ(last, tail);
    EXPECT_EQ(log, std::vector<std::string>{"m setPass 0x10001"});
    // From the first draw to the end there are four calls, two draws and two unbindings, so no
    // state is changed between the ranges.
    EXPECT_EQ(rc.gl.calls.end() - std::find_if(rc.gl.calls.begin(), rc.gl.calls.end(),
                                               [](const GlCall& c) { return c.name == "glDrawElements"; }),
              4)
        << "the draws come after the pass";

    // The set written a rotation earlier.
    node.drawPrevious = true;
    // With drawPrevious set, the set before currentSet is drawn: 1 gives 0.
    render(node);
    EXPECT_EQ(rc.gl.calls[0], GlCall("glBindBuffer", {GL_ARRAY_BUFFER, double(words(node, 0)[2])}));
    // Stepping back from 0 has to wrap round to set 2.
    node.currentSet = 0;
    render(node);
    EXPECT_EQ(rc.gl.calls[0], GlCall("glBindBuffer", {GL_ARRAY_BUFFER, double(words(node, 2)[2])}));
    node.removeFrom(rc.context);
}

TEST_F(DynamicRenderables, IndexWidthAndPrimitiveCodesChooseTheDrawCall) {
    struct Case {
        // Type 0 draws without indices, 1 uses 16-bit indices and 2 uses 32-bit ones.
        int indexType;
        int primitive, first, count;
        GlCall draw;
    };
    // For indexed draws the first index turns into bytes, 5 x 4 = 20 or 5 x 2 = 10. Without
    // indices it is passed on as a vertex number.
    const Case cases[] = {
        {2, 3, 5, 3, GlCall("glDrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_INT, 20})},
        {1, 3, 5, 3, GlCall("glDrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 10})},
        {0, 0, 2, 4, GlCall("glDrawArrays", {GL_POINTS, 2, 4})},
        {0, 1, 0, 2, GlCall("glDrawArrays", {GL_LINES, 0, 2})},
        {0, 2, 0, 3, GlCall("glDrawArrays", {GL_LINE_STRIP, 0, 3})},
        {0, 3, 0, 3, GlCall("glDrawArrays", {GL_TRIANGLES, 0, 3})},
        {0, 4, 1, 3, GlCall("glDrawArrays", {GL_TRIANGLE_FAN, 1, 3})},
        {0, 5, 0, 4, GlCall("glDrawArrays", {GL_TRIANGLE_STRIP, 0, 4})},
    };
    for (const Case& c : cases) {
        SimpleDynamicRenderable node;
        textLayout(node);
        // Replaced before the upload so that the buffers are created for the same index width that
        // the draw uses.
        node.indexType = c.indexType;
        node.upload(rc.context, false);
        node.ranges[0] = {c.primitive, c.first, c.count};
        node.rangeCount = 1;
        render(node);
        std::vector<GlCall> draws = rc.gl.named("glDrawElements");
        // Both kinds of draw go into one list, so an extra call of the wrong kind fails the
        // comparison too.
        for (const GlCall& d : rc.gl.named("glDrawArrays"))
            draws.push_back(d);
        EXPECT_EQ(draws, std::vector<GlCall>{c.draw}) << c.indexType << " " << c.primitive;
        // An indexed draw binds and releases two buffers, making 4 calls. Type 0 has no index
        // buffer to bind, which leaves 2.
        EXPECT_EQ(rc.gl.count("glBindBuffer"), c.indexType ? 4 : 2) << c.indexType;
        node.removeFrom(rc.context);
    }
}

TEST_F(DynamicRenderables, NothingToDrawMeansNoGlCall) {
    SimpleDynamicRenderable node;
    textLayout(node);
    node.upload(rc.context, false);
    render(node); // rangeCount 0
    EXPECT_TRUE(rc.gl.calls.empty());
    node.ranges[0] = {3, 0, 0};
    node.ranges[1] = {3, 4, 0};
    node.rangeCount = 2;
    render(node); // every count 0
    EXPECT_TRUE(rc.gl.calls.empty());
    // This range is now drawable, so the index type set next is the one thing left that can stop
    // the draw.
    node.ranges[1].count = 3;
    node.indexType = 3; // no such index width
    render(node);
    EXPECT_TRUE(rc.gl.calls.empty());
    // The material's pass must not be set either when nothing is drawn.
    EXPECT_TRUE(log.empty());
    node.indexType = 1;
    node.removeFrom(rc.context);
    SimpleDynamicRenderable elsewhere; // never uploaded on this context
    textLayout(elsewhere);
    elsewhere.ranges[0] = {3, 0, 3};
    elsewhere.rangeCount = 1;
    // The range is valid here; what is lacking is a set of buffers on this context.
    render(elsewhere);
    EXPECT_TRUE(rc.gl.calls.empty());
}

TEST_F(DynamicRenderables, ElementsWithoutADrawingRuleAreNeitherBoundNorEnabled) {
    LogLines lines(Qo::log_scene);
    SimpleDynamicRenderable node;
    node.addVertexElement(Qo::VertexElementType_Float3, Qo::VertexElementUsage_Position, 0);
    node.addVertexElement(Qo::VertexElementType_Float3, Qo::VertexElementUsage(3), 0); // a normal
    // This element takes 16 bytes, so the stride is 12 + 12 + 16 = 40. Its usage has a location in
    // the material, yet the combination of type and usage has no drawing rule.
    node.addVertexElement(Qo::VertexElementType(0x4B), Qo::VertexElementUsage_TexCoord, 0);
    node.addStream(40);
    node.vertexCount = 3;
    node.setMaterial(*material);
    node.upload(rc.context, false);
    node.ranges[0] = {3, 0, 3};
    node.rangeCount = 1;
    render(node);
    // The second render shows that the message is not repeated. It also clears the recorded calls,
    // so the counts below describe this render alone.
    render(node);
    EXPECT_EQ(rc.gl.named("glVertexAttribPointer"),
              std::vector<GlCall>{GlCall("glVertexAttribPointer", {0, 3, GL_FLOAT, GL_FALSE, 40, 0})});
    // Location 0 alone is enabled. Enabling an attribute without giving it a pointer would let the
    // draw read from an undefined place.
    EXPECT_EQ(rc.context.vertexAttribMask, 1u);
    EXPECT_EQ(rc.gl.count("glDrawArrays"), 1);
    ASSERT_EQ(lines.lines.size(), 1u) << "logged once";
    EXPECT_NE(lines.lines[0].find("is not drawn"), std::string::npos) << lines.lines[0];
    node.removeFrom(rc.context);
}

} // namespace
