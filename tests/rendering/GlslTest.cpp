/*
 * Checks how shaders and programs are created, shared, released and given their parameters, mostly
 * against a recording fake of GL whose call list is compared with the expected one. In the manager
 * a create call compiles or adds a reference, a delete call takes one away, and cleanup frees the
 * entries left without references. A ShaderProgram is built from one vertex and one fragment
 * program; values set before begin wait there, and between begin and end they go to GL at once.
 * Helpers clear the record after their own setup, so a test sees its own calls. Two tests run on a
 * real headless context, where compile errors and pixels are genuine.
 */
#include "Qo/GlslManager.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Log.h"
#include "Qo/ShaderProgram.h"

#include "support/gl/HeadlessGl.h"
#include "support/gl/RecordedContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using qotest::GlCall;
using Calls = std::vector<GlCall>;

Qo::ConstString text(const char* s) {
    return Qo::ConstString(s, int(std::strlen(s)));
}

// A context on the recording fake, with the construction calls cleared.
struct Recorded : qotest::RecordedContext {
    // The base class is built before its members, so context exists when this reference is bound.
    Qo::GlslManager& glsl = context.glslManager;
    Recorded() { gl.clear(); }
};

const char* const vertexSource = "attribute vec4 pos; void main() { gl_Position = pos; }\n";
const char* const fragmentSource = "void main() { gl_FragColor = vec4(1.0); }\n";

TEST(GlslManager, EqualSourcesShareOneShaderAndOneProgram) {
    Recorded r;
    const unsigned vs = r.glsl.createVertexShader(text(vertexSource));
    const unsigned again = r.glsl.createVertexShader(text(vertexSource));
    const unsigned fs = r.glsl.createFragmentShader(text(fragmentSource));
    const unsigned program = r.glsl.createProgram(int(vs), int(fs));
    const unsigned programAgain = r.glsl.createProgram(int(vs), int(fs));
    EXPECT_NE(vs, 0u);
    EXPECT_EQ(again, vs);
    EXPECT_NE(program, 0u);
    EXPECT_EQ(programAgain, program);
    EXPECT_EQ(r.gl.count("glCreateShader"), 2);
    EXPECT_EQ(r.gl.count("glCreateProgram"), 1);
    EXPECT_EQ(r.gl.count("glLinkProgram"), 1);
    ASSERT_EQ(r.glsl.vertexShaders.getCount(), 1);
    EXPECT_EQ(r.glsl.vertexShaders[0].references, 2);
    // Two createProgram calls used this shader and its count is still 1, so programs take no
    // reference on their shaders.
    EXPECT_EQ(r.glsl.fragmentShaders[0].references, 1);
    ASSERT_EQ(r.glsl.programs.getCount(), 1);
    EXPECT_EQ(r.glsl.programs[0].references, 2);
    // No attribute locations are bound by the cache.
    EXPECT_EQ(r.gl.count("glBindAttribLocation"), 0);
}

TEST(GlslManager, VertexAndFragmentShadersOfOneTextAreTwoEntries) {
    Recorded r;
    // Vertex and fragment shaders are looked up in separate lists; a common list keyed by text
    // would hand a vertex shader to the fragment request.
    const unsigned vs = r.glsl.createVertexShader(text(fragmentSource));
    const unsigned fs = r.glsl.createFragmentShader(text(fragmentSource));
    EXPECT_NE(vs, fs);
    EXPECT_EQ(r.gl.named("glCreateShader"),
              (Calls{{"glCreateShader", {GL_VERTEX_SHADER}}, {"glCreateShader", {GL_FRAGMENT_SHADER}}}));
    EXPECT_EQ(r.glsl.vertexShaders.getCount(), 1);
    EXPECT_EQ(r.glsl.fragmentShaders.getCount(), 1);
}

TEST(GlslManager, ThePrefixLineIsASeparateFirstString) {
    Recorded r;
    const char source[] = "void main() {}\nTRAILING";
    // 15 counts up to and including the newline. No zero follows it, so the text has to be passed
    // on with its length.
    const unsigned vs = r.glsl.createVertexShader(Qo::ConstString(source, 15)); // without "TRAILING"
    const Calls sources = r.gl.named("glShaderSource");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].args[0], vs);
    EXPECT_EQ(sources[0].args[1], 2);
    EXPECT_EQ(sources[0].strings,
              (std::vector<std::string>{"#define QO_NO_UNIFORM_BUFFERS\n", "void main() {}\n"}));
}

TEST(GlslManager, NamesStayUntilCleanupWhichDeletesVertexThenFragmentThenPrograms) {
    Recorded r;
    const unsigned a = r.glsl.createVertexShader(text("// a\n"));
    const unsigned b = r.glsl.createVertexShader(text("// b\n"));
    const unsigned c = r.glsl.createVertexShader(text("// c\n"));
    const unsigned f = r.glsl.createFragmentShader(text("// f\n"));
    const unsigned p = r.glsl.createProgram(int(a), int(f));
    // The next three calls bring the counts to 0, but the entries and their GL names stay in the
    // cache.
    r.glsl.deleteProgram(int(p));
    r.glsl.deleteFragmentShader(int(f));
    r.glsl.deleteVertexShader(int(a));
    // From here the re-use of a after its release is watched: its count goes from 0 to 1 and back
    // without a GL call.
    r.gl.clear();
    EXPECT_EQ(r.glsl.createVertexShader(text("// a\n")), a); // still cached, no compile
    r.glsl.deleteVertexShader(int(a));
    EXPECT_TRUE(r.gl.calls.empty());

    r.glsl.cleanup();
    // b and c still hold a reference and are left alone.
    EXPECT_EQ(r.gl.calls, (Calls{{"glDeleteShader", {double(a)}},
                                 {"glDeleteShader", {double(f)}},
                                 {"glDeleteProgram", {double(p)}}}));
    // The last entry took the freed place.
    ASSERT_EQ(r.glsl.vertexShaders.getCount(), 2);
    // Removing index 0 of a, b, c moves c there and leaves b at 1, so an index into the list is
    // not stable across cleanup.
    EXPECT_EQ(r.glsl.vertexShaders[0].shader, c);
    EXPECT_EQ(r.glsl.vertexShaders[1].shader, b);
    EXPECT_EQ(r.glsl.fragmentShaders.getCount(), 0);
    EXPECT_EQ(r.glsl.programs.getCount(), 0);

    r.gl.clear();
    // The entry is gone, so the text compiles anew. The name is not compared, because GL may give
    // out a freed name again.
    EXPECT_NE(r.glsl.createVertexShader(text("// a\n")), 0u);
    EXPECT_EQ(r.gl.count("glCompileShader"), 1);
}

// Collects the engine log's messages.
struct GlslLogLines : Qo::LogOutput {
    std::vector<std::string> lines;
    GlslLogLines() {
        Qo::Log::update();
        Qo::log_qo.addOutput(*this);
    }
    // log_qo outlives this object, so the output has to be taken off the log before it dies.
    ~GlslLogLines() override { Qo::log_qo.removeOutput(*this); }
    void onMessage(const Qo::LogMessage& m) override { lines.emplace_back(m.text, size_t(m.length)); }
};

TEST(GlslManager, ACompileOrLinkFailureFetchesTheLogAndCachesNothing) {
    Recorded r;
    GlslLogLines log;
    // Both stages fail in the same way: fetch the log, delete the GL object, answer 0 and add no
    // entry.
    r.gl.compileStatus = GL_FALSE;
    r.gl.infoLog = "0:1(1): error: syntax error";
    EXPECT_EQ(r.glsl.createVertexShader(text("broken")), 0u);
    EXPECT_EQ(r.glsl.createFragmentShader(text("broken")), 0u);
    EXPECT_EQ(r.gl.count("glGetShaderInfoLog"), 2);
    EXPECT_EQ(r.gl.count("glDeleteShader"), 2);
    EXPECT_EQ(r.glsl.vertexShaders.getCount(), 0);
    EXPECT_EQ(r.glsl.fragmentShaders.getCount(), 0);

    r.gl.linkStatus = GL_FALSE;
    EXPECT_EQ(r.glsl.createProgram(5, 6), 0u);
    EXPECT_EQ(r.gl.count("glGetProgramInfoLog"), 1);
    EXPECT_EQ(r.gl.count("glDeleteProgram"), 1);
    EXPECT_EQ(r.glsl.programs.getCount(), 0);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_NE(log.lines[0].find("Shader compile failed: 0:1(1): error: syntax error"), std::string::npos)
        << log.lines[0];
    EXPECT_NE(log.lines[2].find("Program link failed"), std::string::npos) << log.lines[2];
}

TEST(GlslManager, CompileAndLinkFailuresOnMesaAnswerZero) {
    qotest::HeadlessGl headless;
    ASSERT_NE(headless.context, nullptr);
    Qo::GlslManager& glsl = headless.context->glslManager;
    EXPECT_EQ(glsl.createVertexShader(text("void main() { gl_Position = undeclared; }\n")), 0u);
    EXPECT_EQ(glsl.vertexShaders.getCount(), 0);

    // The fragment shader reads a varying that the vertex shader never declares.
    const unsigned vs = glsl.createVertexShader(text(vertexSource));
    const unsigned fs = glsl.createFragmentShader(
        text("precision mediump float; varying vec4 shade; void main() { gl_FragColor = shade; }\n"));
    // Both must compile on their own, or the 0 below would not prove a link failure.
    ASSERT_NE(vs, 0u);
    ASSERT_NE(fs, 0u);
    EXPECT_EQ(glsl.createProgram(int(vs), int(fs)), 0u);
    EXPECT_EQ(glsl.programs.getCount(), 0);
    // cleanup frees a shader once its references are gone, so both are released first, while the
    // context still exists.
    glsl.deleteVertexShader(int(vs));
    glsl.deleteFragmentShader(int(fs));
    glsl.cleanup();
}

TEST(GlslManagerDeathTest, ReleasingAnUnknownNameIsAProgrammingError) {
    Recorded r;
    // 99 was not handed out by a create call. Each death runs in a child process, so the next
    // check starts from an undamaged r.
    EXPECT_DEATH(r.glsl.deleteVertexShader(99), "unknown vertex shader");
    EXPECT_DEATH(r.glsl.deleteFragmentShader(99), "unknown fragment shader");
    EXPECT_DEATH(r.glsl.deleteProgram(99), "unknown program");
}

// A linked program on the fake whose uniforms "a" to "z" are at locations 10 and up and
// whose samplers "s0" to "s9" are at locations 40 and up.
struct RecordedProgram : Recorded {
    Qo::VertexShaderProgram vp;
    Qo::FragmentShaderProgram fp;
    Qo::ShaderProgram program;
    RecordedProgram() {
        // So c is at 12 and d at 13, and s1 is at 41, which the expected calls below use.
        for (char c = 'a'; c <= 'z'; ++c)
            gl.uniformLocations[std::string(1, c)] = 10 + (c - 'a');
        for (int i = 0; i < 10; ++i)
            gl.uniformLocations["s" + std::to_string(i)] = 40 + i;
        vp.create(context, vertexSource, int(std::strlen(vertexSource)), "main");
        fp.create(context, fragmentSource, int(std::strlen(fragmentSource)), "main");
        program.create(vp, fp);
        gl.clear();
    }
};

TEST(ShaderProgram, CreateBindsPosColorAndTexBeforeLinking) {
    RecordedProgram r;
    EXPECT_EQ(r.program.context, &r.context);
    EXPECT_NE(r.program.program, 0u);
    // RecordedProgram has already cleared its creation calls, so a second program is built here to
    // see them.
    Recorded fresh;
    Qo::VertexShaderProgram vp;
    Qo::FragmentShaderProgram fp;
    Qo::ShaderProgram program;
    // The entry name does not have to match: the source defines main and create still succeeds.
    ASSERT_TRUE(vp.create(fresh.context, vertexSource, int(std::strlen(vertexSource)), "ignored"));
    ASSERT_TRUE(fp.create(fresh.context, fragmentSource, int(std::strlen(fragmentSource)), "ignored"));
    // One string: the define line that the manager puts in front is not added here.
    EXPECT_EQ(fresh.gl.named("glShaderSource")[0].strings, (std::vector<std::string>{vertexSource}));
    fresh.gl.clear();
    ASSERT_TRUE(program.create(vp, fp));
    const double p = program.program;
    std::vector<std::string> bound;
    // GL applies attribute bindings at the next link, so they have to come first. The triangle
    // test at the end relies on pos at 0 and color at 1.
    for (const GlCall& c : fresh.gl.named("glBindAttribLocation"))
        bound.push_back(std::to_string(int(c.args[1])) + " " + c.strings[0]);
    EXPECT_EQ(bound, (std::vector<std::string>{"0 pos", "1 color", "2 tex"}));
    EXPECT_EQ(fresh.gl.calls.back(), (GlCall{"glGetProgramiv", {p, GL_LINK_STATUS}}));

    // Destroying the program also destroys both of its shader objects, so vp and fp must still be
    // alive at this point.
    program.destroy();
    EXPECT_EQ(program.program, 0u);
    EXPECT_EQ(vp.shader, 0u);
    EXPECT_EQ(fp.context, nullptr);
    EXPECT_EQ(fresh.gl.count("glDeleteShader"), 2);
}

TEST(ShaderProgram, AnOptimisedAwayUniformAnswersFalseAndRecordsNothing) {
    RecordedProgram r;
    r.gl.uniformLocations.erase("b");
    // A refused uniform must not take a place, since the program has room for 12 float uniforms
    // and 8 samplers.
    EXPECT_FALSE(r.program.setParameterw("b", 1.0f));
    EXPECT_FALSE(r.program.setParameterw("b", 1, 2, 3, 4));
    EXPECT_FALSE(r.program.setTextureParameterw("b", GL_TEXTURE_2D, 3));
    EXPECT_FALSE(r.program.setLinearFilterw("b"));
    EXPECT_EQ(r.program.floatUniformCount, 0);
    EXPECT_EQ(r.program.samplerCount, 0);
}

TEST(ShaderProgram, ValuesWaitForBeginUnlessActiveOneEntryPerUniformTheNewestValue) {
    RecordedProgram r;
    EXPECT_TRUE(r.program.setParameterw("a", 1, 2, 3, 4));
    EXPECT_TRUE(r.program.setParameterw("c", 0.5f));
    // Replaces the waiting value in its place: a stays first in the order and is now sent with
    // three components instead of four.
    EXPECT_TRUE(r.program.setParameterw("a", 5, 6, 7));
    EXPECT_EQ(r.gl.count("glUniform4fv") + r.gl.count("glUniform3fv") + r.gl.count("glUniform1fv"), 0);
    ASSERT_EQ(r.program.floatUniformCount, 2);

    r.gl.clear();
    r.program.begin();
    const double p = r.program.program;
    EXPECT_EQ(r.gl.writes(),
              (Calls{{"glUseProgram", {p}}, {"glUniform3fv", {10, 1}}, {"glUniform1fv", {11 + 1, 1}}}));
    EXPECT_EQ(r.gl.named("glUniform3fv")[0].floats, (std::vector<float>{5, 6, 7}));
    EXPECT_EQ(r.context.currentProgram, r.program.program);

    // Active: sent at once.
    r.gl.clear();
    EXPECT_TRUE(r.program.setParameterw("d", 1, 0, 0, 1));
    EXPECT_EQ(r.gl.writes(), (Calls{{"glUniform4fv", {13, 1}}}));

    // Ended: waiting again; the cache knows the program is current, so no glUseProgram.
    r.program.end();
    r.gl.clear();
    EXPECT_TRUE(r.program.setParameterw("d", 2, 0, 0, 1));
    EXPECT_TRUE(r.gl.writes().empty());
    r.program.begin();
    EXPECT_EQ(r.gl.count("glUseProgram"), 0);
    EXPECT_EQ(r.gl.count("glUniform4fv"), 1);
}

TEST(ShaderProgram, SamplersDefaultToNearestAndRepeatAndTakeTheirUnitInOrder) {
    RecordedProgram r;
    EXPECT_TRUE(r.program.setTextureParameterw("s0", GL_TEXTURE_2D, 7));
    EXPECT_TRUE(r.program.setTextureParameterw("s1", GL_TEXTURE_CUBE_MAP, 8));
    EXPECT_TRUE(r.program.setLinearFilterw("s1"));
    EXPECT_TRUE(r.program.setClampWrapw("s1"));
    EXPECT_TRUE(r.gl.writes().empty());
    r.program.begin();
    const Calls expected = {
        {"glUseProgram", {double(r.program.program)}},
        {"glActiveTexture", {GL_TEXTURE0}},
        {"glBindTexture", {GL_TEXTURE_2D, 7}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT}},
        {"glUniform1i", {40, 0}},
        {"glActiveTexture", {GL_TEXTURE0 + 1}},
        {"glBindTexture", {GL_TEXTURE_CUBE_MAP, 8}},
        {"glTexParameteri", {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR}},
        {"glTexParameteri", {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR}},
        {"glTexParameteri", {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}},
        {"glTexParameteri", {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}},
        {"glUniform1i", {41, 1}},
    };
    // s0 was given no filter or wrap and gets the defaults; each sampler's unit is its position in
    // the order of first use.
    EXPECT_EQ(r.gl.writes(), expected);

    // Active: a new texture for unit 1 is bound at once.
    r.gl.clear();
    EXPECT_TRUE(r.program.setTextureParameterw("s1", GL_TEXTURE_CUBE_MAP, 9));
    // Filter and wrap calls are absent: a change while active sends the binding and the unit, not
    // the texture parameters.
    EXPECT_EQ(r.gl.writes(), (Calls{{"glActiveTexture", {GL_TEXTURE0 + 1}},
                                    {"glBindTexture", {GL_TEXTURE_CUBE_MAP, 9}},
                                    {"glUniform1i", {41, 1}}}));
}

TEST(ShaderProgram, AThirteenthUniformAndANinthSamplerAreRefused) {
    RecordedProgram r;
    // a to l fill the 12 places, so m fails although it has a location.
    for (char c = 'a'; c < 'a' + 12; ++c)
        EXPECT_TRUE(r.program.setParameterw(std::string(1, c).c_str(), 1.0f));
    EXPECT_FALSE(r.program.setParameterw("m", 1.0f));
    EXPECT_TRUE(r.program.setParameterw("a", 2.0f)); // an existing one still changes
    EXPECT_EQ(r.program.floatUniformCount, 12);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(r.program.setTextureParameterw(("s" + std::to_string(i)).c_str(), GL_TEXTURE_2D, 1));
    EXPECT_FALSE(r.program.setTextureParameterw("s8", GL_TEXTURE_2D, 1));
    EXPECT_FALSE(r.program.setLinearFilterw("s9"));
    EXPECT_EQ(r.program.samplerCount, 8);
}

TEST(ShaderProgram, DestroyingTheCurrentProgramClearsTheCache) {
    RecordedProgram r;
    r.program.begin();
    r.program.destroy();
    // If the cache kept the name, begin on a later program that GL gave the same name would skip
    // glUseProgram.
    EXPECT_EQ(r.context.currentProgram, 0u);
}

TEST(ShaderProgram, ATriangleDrawnThroughAProgramReadsBackRight) {
    qotest::HeadlessGl headless(64, 64);
    ASSERT_NE(headless.context, nullptr);
    const char* vertex = "attribute vec2 pos; attribute vec4 color; varying vec4 shade;\n"
                         "void main() { shade = color; gl_Position = vec4(pos, 0.0, 1.0); }\n";
    const char* fragment = "precision mediump float; varying vec4 shade; uniform vec4 tint;\n"
                           "void main() { gl_FragColor = shade * tint; }\n";
    Qo::VertexShaderProgram vp;
    Qo::FragmentShaderProgram fp;
    Qo::ShaderProgram program;
    ASSERT_TRUE(vp.create(*headless.context, vertex, int(std::strlen(vertex)), "main"));
    ASSERT_TRUE(fp.create(*headless.context, fragment, int(std::strlen(fragment)), "main"));
    ASSERT_TRUE(program.create(vp, fp));
    EXPECT_FALSE(program.setParameterw("unused", 1.0f));
    // Waits for begin. White vertices times this tint give 255 * 0.5, about 128, in green.
    ASSERT_TRUE(program.setParameterw("tint", 1, 0.5f, 1, 1));

    Qo::gl->ClearColor(0, 0, 0, 1);
    Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
    program.begin();
    // The lower-left half of the target: (-1,-1), (1,-1), (-1,1).
    const float positions[] = {-1, -1, 1, -1, -1, 1};
    const float colours[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // 3 is bits 0 and 1, the locations of pos and color.
    headless.context->setVertexAttribArrayEnable(3);
    // With no buffer bound, the pointers below are read as client memory instead of offsets into a
    // buffer.
    Qo::gl->BindBuffer(GL_ARRAY_BUFFER, 0);
    Qo::gl->VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
    Qo::gl->VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 0, colours);
    Qo::gl->DrawArrays(GL_TRIANGLES, 0, 3);
    program.end();
    // The arrays are locals, so their attributes are switched off before the pointers dangle.
    headless.context->setVertexAttribArrayEnable(0);

    // The two squares keep clear of the diagonal: x + y is below 64 throughout the first and above
    // it in the second.
    EXPECT_TRUE(qotest::pixelsNear(2, 2, 20, 20, {255, 128, 255, 255}));
    EXPECT_TRUE(qotest::pixelsNear(44, 44, 18, 18, {0, 0, 0, 255}));
    program.destroy();
}

} // namespace
