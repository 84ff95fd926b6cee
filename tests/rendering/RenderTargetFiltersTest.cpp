/*
 * Checks a chain of post-processing filters, first by the GL calls they make and then by the
 * pixels they produce. The recorded tests run on a fake GL that logs calls, so they can compare
 * call order, arguments and the uniform values kept in each program. The Mesa tests draw into a
 * source framebuffer, filter its colour texture to the back buffer and read the result back. In
 * both, the chain is initialized on a context before filters are added, since a filter may borrow
 * the chain's vertex program. Recorded tests clear the log after setup so that it holds just the
 * calls under test.
 */
#include "Qo/RenderTargetFilters.h"
#include "Qo/FrameBuffer.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/ShaderCode.h"

#include "support/gl/HeadlessGl.h"
#include "support/gl/RecordedContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using qotest::GlCall;
using Quad = std::array<float, 16>;

// The fake keeps pointers as addresses; the quad's vertices live in client memory only while
// the draw runs, so this draw call copies them (4 vertices of 16 bytes from attribute 0).
qotest::GlRecorder* g_recorder = nullptr;
// Four vertices in strip order, each x, y in clip space followed by its two texture coordinates.
// It is overwritten by each draw, so read it right after the filter call it belongs to.
Quad g_lastQuad = {};

void GL_APIENTRY drawArraysCopyingTheQuad(GLenum mode, GLint first, GLsizei count) {
    // Searching from the newest call backwards finds the pointer of the current draw even when the
    // log still holds earlier ones.
    for (auto it = g_recorder->calls.rbegin(); it != g_recorder->calls.rend(); ++it)
        if (it->name == "glVertexAttribPointer" && it->args[0] == 0) {
            // The recorder stores arguments as doubles, which are exact for integers up to 2^53,
            // so an ordinary user-space address survives the round trip.
            const float* vertices = reinterpret_cast<const float*>(uintptr_t(it->args[5]));
            std::copy(vertices, vertices + 16, g_lastQuad.begin());
            break;
        }
    // This function takes the place of the table's own entry, so it has to log the draw itself;
    // the call order checked below includes glDrawArrays.
    g_recorder->calls.push_back(GlCall("glDrawArrays", {double(mode), double(first), double(count)}));
}

// A fake context with the copying draw installed. The draw function has no parameter for the
// recorder and reaches it through one global, so two of these must not be alive at once.
struct Recorded : qotest::RecordedContext {
    Qo::Graphics graphics{context};
    Recorded() {
        g_recorder = &gl;
        gl.table.DrawArrays = &drawArraysCopyingTheQuad;
        // Drops whatever the construction of the context and graphics logged.
        gl.clear();
    }
    ~Recorded() { g_recorder = nullptr; }
};

// The recorded value of a uniform of the filter's program, found by the location the fake
// gave its name.
std::vector<float> uniform(const Qo::RenderTargetFilter& f, int location) {
    // Reads the program's cached values rather than the GL log. A location that is absent gives an
    // empty vector, which fails the comparison with expected components instead of passing
    // unnoticed.
    for (int i = 0; i < f.program.floatUniformCount; ++i)
        if (f.program.floatUniforms[i].location == location) {
            const auto& u = f.program.floatUniforms[i];
            return std::vector<float>(u.value, u.value + u.components);
        }
    return {};
}

// The eight weights describe 15 taps: w[0] is the centre and w[k] serves both taps at distance k,
// so 1 + 2 * 7 = 15. That is why the sum below counts every weight but the first twice.
TEST(RenderTargetFilters, GaussianWeightsSumToTheScaleAndFlattenForAVeryLargeSigma) {
    float w[8];
    Qo::gaussianWeights_s15tap(1, 1, w);
    // With sigma 1 the centre weight is close to 1 / sqrt(2 * pi) = 0.39894, because the tails cut
    // off beyond seven taps are negligible.
    EXPECT_NEAR(w[0], 0.39894f, 1e-4f);
    float sum = w[0];
    for (int k = 1; k < 8; ++k) {
        sum += 2 * w[k];
        EXPECT_NEAR(w[k], w[0] * std::exp(-0.5f * float(k * k)), 1e-6f);
    }
    EXPECT_NEAR(sum, 1, 1e-6f);

    // At distance 7 the exponent is about -2.5e-7, so all 15 taps weigh practically the same and
    // share the scale of 3: 0.2 each.
    Qo::gaussianWeights_s15tap(1e4f, 3, w);
    for (float weight : w)
        EXPECT_NEAR(weight, 3.0f / 15, 1e-5f);
}

TEST(RenderTargetFilters, DeltaAndWeightSettersFillTheirUniformsAsTabled) {
    Recorded r;
    // Locations are fixed by name before any filter is added, so uniform() can later look up
    // delta0 to delta7 as 20 to 27.
    for (int i = 0; i < 8; ++i)
        r.gl.uniformLocations["delta" + std::to_string(i)] = 20 + i;
    r.gl.uniformLocations["weights0"] = 30;
    r.gl.uniformLocations["weights1"] = 31;
    Qo::RenderTargetFilters chain;
    chain.initialize(r.context);
    // One call adds both passes and returns the horizontal one; the vertical pass is the next
    // entry of the chain.
    Qo::RenderTargetFilter& horizontal = Qo::addGaussianBlur_sep15x15(chain);
    Qo::RenderTargetFilter& vertical = chain[1];
    EXPECT_EQ(chain.count, 2);
    Qo::setBlurHorizontalDeltas_s15tap(horizontal, 0.5f);
    Qo::setBlurVerticalDeltas_s15tap(vertical, 0.25f);
    // Each vector packs two tap offsets, (2i + 1) and (2i + 2) steps along the axis. For i = 1 and
    // a step of 0.5 that gives 1.5 and 2. The steps are powers of two, so exact comparison is
    // sound.
    const std::vector<std::vector<float>> horizontalDeltas = {
        {0.5f, 0, 1, 0}, {1.5f, 0, 2, 0}, {2.5f, 0, 3, 0}, {3.5f, 0, 4, 0}};
    const std::vector<std::vector<float>> verticalDeltas = {
        {0, 0.25f, 0, 0.5f}, {0, 0.75f, 0, 1}, {0, 1.25f, 0, 1.5f}, {0, 1.75f, 0, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(uniform(horizontal, 20 + i), horizontalDeltas[size_t(i)]) << "delta" << i;
        EXPECT_EQ(uniform(vertical, 20 + i), verticalDeltas[size_t(i)]) << "delta" << i;
    }
    Qo::setGaussianBlurSigma_s15tap(horizontal, 1, 1);
    float w[8];
    Qo::gaussianWeights_s15tap(1, 1, w);
    EXPECT_EQ(uniform(horizontal, 30), std::vector<float>(w, w + 4));
    EXPECT_EQ(uniform(horizontal, 31), std::vector<float>(w + 4, w + 8));

    // Box filters with c = 2, e = 3.
    Qo::RenderTargetFilter& box4 = Qo::addBoxFilter_4x4(chain, 2, 3);
    // Taps sit at odd multiples of the steps: x at -6, -2, 2, 6 and y at -9, -3, 3, 9. Each vector
    // holds the outer and the inner tap of one side in one row, so eight vectors cover the 16
    // taps.
    const std::vector<std::vector<float>> box4Deltas = {{-6, -9, -2, -9}, {6, -9, 2, -9}, {-6, -3, -2, -3},
                                                        {6, -3, 2, -3},   {-6, 3, -2, 3}, {6, 3, 2, 3},
                                                        {-6, 9, -2, 9},   {6, 9, 2, 9}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(uniform(box4, 20 + i), box4Deltas[size_t(i)]) << "delta" << i;
    EXPECT_NE(box4.vertexProgram.shader, 0u); // its own vertex program
    EXPECT_EQ(box4.program.vertexProgram, &box4.vertexProgram);
    Qo::RenderTargetFilter& box2 = Qo::addBoxFilter_2x2(chain, 2, 3);
    EXPECT_EQ(uniform(box2, 20), (std::vector<float>{-2, -3, 2, -3}));
    EXPECT_EQ(uniform(box2, 21), (std::vector<float>{-2, 3, 2, 3}));
    // Two delta vectors suffice for four taps, and this filter uses the chain's vertex program,
    // unlike the 4x4 one above.
    EXPECT_EQ(box2.program.vertexProgram, &chain.vertexProgram);
}

TEST(RenderTargetFilters, FilterDrawsTheViewportQuadWithDepthAndBlendingOffOnlyWhenOn) {
    Recorded r;
    Qo::RenderTargetFilters chain;
    chain.initialize(r.context);
    Qo::RenderTargetFilter& copy = Qo::addNone(chain);
    EXPECT_EQ(copy.owner, &chain);
    EXPECT_EQ(copy.context, &r.context);
    // The flags are set in the context's cached state without any GL call; the filter consults
    // that state, so this is enough to make it switch all three off.
    r.context.depthTest = true;
    r.context.blend = true;
    r.context.cullEnabled = true;
    r.gl.clear();
    copy.filter(r.graphics, 0, 0, 1, 1);

    std::vector<std::string> names;
    for (const GlCall& c : r.gl.writes())
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "glUseProgram", "glDisable", "glDisable", "glDisable", "glVertexAttribPointer",
                         "glVertexAttribPointer", "glEnableVertexAttribArray", "glEnableVertexAttribArray",
                         "glDrawArrays", "glDisableVertexAttribArray", "glDisableVertexAttribArray"}));
    const std::vector<GlCall> w = r.gl.writes();
    EXPECT_EQ(w[0], (GlCall{"glUseProgram", {double(copy.program.program)}}));
    EXPECT_EQ(w[1], (GlCall{"glDisable", {GL_DEPTH_TEST}}));
    EXPECT_EQ(w[2], (GlCall{"glDisable", {GL_BLEND}}));
    EXPECT_EQ(w[3], (GlCall{"glDisable", {GL_CULL_FACE}}));
    // Attributes 0 and 2: two floats each, 16 bytes apart, the coordinates 8 bytes in.
    for (int i = 0; i < 2; ++i) {
        const std::vector<double>& a = w[size_t(4 + i)].args;
        // The last argument is a client address that differs from run to run, so it is left out
        // here and just the distance between the two pointers is checked.
        EXPECT_EQ(std::vector<double>(a.begin(), a.end() - 1),
                  (std::vector<double>{double(2 * i), 2, GL_FLOAT, GL_FALSE, 16}));
    }
    EXPECT_EQ(w[5].args[5] - w[4].args[5], 8);
    EXPECT_EQ(w[6], (GlCall{"glEnableVertexAttribArray", {0}}));
    EXPECT_EQ(w[7], (GlCall{"glEnableVertexAttribArray", {2}}));
    EXPECT_EQ(w[8], (GlCall{"glDrawArrays", {GL_TRIANGLE_STRIP, 0, 4}}));
    EXPECT_EQ(g_lastQuad, (Quad{-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(r.context.vertexAttribMask, 0u);
    EXPECT_FALSE(copy.program.active);

    // Already off: the cache spares the calls. A part of the viewport maps into clip space.
    r.gl.clear();
    copy.filter(r.graphics, 0.25f, 0.5f, 0.5f, 0.25f);
    EXPECT_EQ(r.gl.count("glDisable"), 0);
    // The program was marked inactive after the first draw, yet it is still the one bound in GL,
    // so drawing with it again needs no new bind.
    EXPECT_EQ(r.gl.count("glUseProgram"), 0);
    // Positions are 2 * v - 1: x runs from 0.25 to 0.25 + 0.5 = 0.75, giving -0.5 to 0.5, and y
    // from 0.5 to 0.75, giving 0 to 0.5. The texture coordinates keep the unmapped values, so the
    // filter reads the same part it writes.
    EXPECT_EQ(g_lastQuad, (Quad{-0.5f, 0, 0.25f, 0.5f, 0.5f, 0, 0.75f, 0.5f, -0.5f, 0.5f, 0.25f, 0.75f, 0.5f,
                                0.5f, 0.75f, 0.75f}));

    // An empty filter draws nothing.
    Qo::RenderTargetFilter& empty = Qo::addEmpty(chain);
    EXPECT_EQ(empty.context, nullptr);
    EXPECT_EQ(empty.owner, nullptr);
    r.gl.clear();
    empty.filter(r.graphics, 0, 0, 1, 1);
    EXPECT_TRUE(r.gl.calls.empty());
}

TEST(RenderTargetFilters, DestroyDeletesEveryProgramAndTheSharedVertexProgramOnce) {
    Recorded r;
    Qo::RenderTargetFilters chain;
    chain.initialize(r.context);
    Qo::addNone(chain);
    Qo::addGaussianBlur_sep15x15(chain);
    Qo::addEmpty(chain);
    Qo::addBoxFilter_4x4(chain, 1, 1);
    // Noted before destroy() so that the shared shader can still be told apart in the log
    // afterwards.
    const unsigned shared = chain.vertexProgram.shader;
    r.gl.clear();
    chain.destroy();
    // One program for the copy, two for the blur and one for the box filter; the empty filter has
    // none.
    EXPECT_EQ(r.gl.count("glDeleteProgram"), 4);
    // Four fragment programs, the box filter's vertex program and the shared one.
    EXPECT_EQ(r.gl.count("glDeleteShader"), 6);
    int sharedDeletes = 0;
    for (const GlCall& c : r.gl.named("glDeleteShader"))
        sharedDeletes += c.args[0] == shared;
    EXPECT_EQ(sharedDeletes, 1);
    EXPECT_EQ(chain.count, 0);
    EXPECT_EQ(chain.context, nullptr);
    r.gl.clear();
    chain.destroy(); // and the destructor after it: nothing more
    EXPECT_TRUE(r.gl.calls.empty());
}

TEST(RenderTargetFiltersDeathTest, A17thFilterIsAProgrammingError) {
    Recorded r;
    Qo::RenderTargetFilters chain;
    chain.initialize(r.context);
    // Empty filters take up slots like the others, so they fill the chain without compiling
    // anything.
    for (int i = 0; i < Qo::RenderTargetFilters::maxFilters; ++i)
        Qo::addEmpty(chain);
    EXPECT_DEATH(Qo::addNone(chain), "at most 16 filters");
    // The death test runs its statement in a child process, so the parent's chain still holds 16.
    EXPECT_EQ(chain.count, 16);
}

TEST(RenderTargetFiltersDeathTest, OurOwnSourceFailingToCompileIsFatalWithTheLog) {
    Recorded r;
    // The failure is set up before initialize(), which already compiles the shared vertex program
    // and so is the call that dies.
    r.gl.compileStatus = GL_FALSE;
    r.gl.infoLog = "0:3(1): error: syntax error";
    Qo::RenderTargetFilters chain;
    EXPECT_DEATH(chain.initialize(r.context), "does not compile: 0:3\\(1\\): error: syntax error");
}

// ---- on headless Mesa ----

struct Headless {
    // Declared first because graphics and the chain are built on its context and must be gone
    // before it is.
    qotest::HeadlessGl gl;
    Qo::Graphics graphics;
    Qo::FrameBuffer* source;
    Qo::RenderTargetFilters chain;

    Headless(int width, int height) : gl(width, height), graphics(*gl.context) {
        Qo::FrameBufferConfig config;
        config.width = width;
        config.height = height;
        config.colourFormat = Qo::PixelFormat_RGBA8888;
        source = gl.context->addFrameBuffer(config);
        // Test drawing lands in the source until intoScreen() switches to the back buffer, so draw
        // the input first.
        gl.context->setFrameBuffer(*source);
        graphics.lock();
        chain.initialize(*gl.context);
    }
    ~Headless() {
        // The chain releases its GL objects while the context is alive; its own destructor then
        // finds nothing left to delete.
        chain.destroy();
        gl.context->removeFrameBuffer(*source);
    }
    // Test drawing goes past the context's cache: realign it afterwards.
    void drawn() { gl.context->syncCachedStates(); }
    // The viewport takes the source's size, so one screen pixel matches one source texel. The
    // pixel expectations of the tests below depend on this.
    void intoScreen() {
        gl.context->setBackFrameBuffer();
        graphics.setViewport(0, 0, source->width, source->height);
    }
};

TEST(RenderTargetFiltersGl, TheCopyReproducesItsInput) {
    Headless h(256, 128);
    ASSERT_NE(h.gl.context, nullptr);
    // The three areas differ under either flip, and one has an alpha of 128, so a mirrored image
    // or a lost alpha would show.
    qotest::drawQuad({200, 40, 10, 255});
    qotest::drawQuad({20, 90, 250, 128}, -1, -1, 0, 0);
    qotest::drawQuad({255, 255, 255, 255}, 0.5f, 0, 1, 1);
    h.drawn();
    // Must be read before intoScreen(), while the source is still the bound framebuffer.
    const std::vector<qotest::Rgba> input = qotest::readPixels(0, 0, 256, 128);

    Qo::RenderTargetFilter& copy = Qo::addNone(h.chain);
    copy.program.setParameterw("TextureSampler", h.source->colour);
    h.intoScreen();
    copy.filter(h.graphics, 0, 0, 1, 1);
    EXPECT_EQ(qotest::readPixels(0, 0, 256, 128), input);
}

TEST(RenderTargetFiltersGl, TheBlurSpreadsOneBrightTexelByTheWeights) {
    // At 32 pixels a side one clip unit is 16 pixels, so a quad from 0 to 1/16 covers exactly the
    // pixel at 16.
    Headless h(32, 32);
    ASSERT_NE(h.gl.context, nullptr);
    qotest::drawQuad({0, 0, 0, 255});
    // One white texel at (16, 16).
    qotest::drawQuad({255, 255, 255, 255}, 0, 0, 1.0f / 16, 1.0f / 16);
    h.drawn();

    Qo::RenderTargetFilter& horizontal = Qo::addGaussianBlur_sep15x15(h.chain);
    Qo::RenderTargetFilter& vertical = h.chain[1];
    Qo::setBlurHorizontalDeltas_s15tap(horizontal, 1.0f / 32);
    Qo::setBlurVerticalDeltas_s15tap(vertical, 1.0f / 32);
    Qo::setGaussianBlurSigma_s15tap(horizontal, 2, 1);
    horizontal.program.setParameterw("TextureSampler", h.source->colour);
    h.intoScreen();
    horizontal.filter(h.graphics, 0, 0, 1, 1);

    float w[8];
    Qo::gaussianWeights_s15tap(2, 1, w);
    for (int x = 0; x < 32; ++x) {
        const int k = std::abs(x - 16);
        // k is the distance from the bright texel. With sigma 2, w[0] is about 0.1995 and gives
        // 51, w[3] gives 17, and from distance 8 on no tap reaches the texel.
        const uint8_t expected = k < 8 ? uint8_t(std::lround(255 * w[k])) : 0;
        EXPECT_TRUE(qotest::pixelsNear(x, 16, 1, 1, {expected, expected, expected, 255}, 2)) << "x " << x;
    }
    // The rows above and below stay black, so the horizontal pass takes nothing from neighbouring
    // rows.
    EXPECT_TRUE(qotest::pixelsNear(0, 17, 32, 15, {0, 0, 0, 255}, 0));
    EXPECT_TRUE(qotest::pixelsNear(0, 0, 32, 16, {0, 0, 0, 255}, 0));

    // The vertical pass spreads it along the column instead (alpha is filtered too: 1 stays 1).
    Qo::setGaussianBlurSigma_s15tap(vertical, 2, 1);
    vertical.program.setParameterw("TextureSampler", h.source->colour);
    // This pass reads the unblurred source again, not the horizontal result, so the expected image
    // is a single column. It replaces the earlier picture because the quad covers the viewport
    // with blending off.
    vertical.filter(h.graphics, 0, 0, 1, 1);
    const uint8_t three = uint8_t(std::lround(255 * w[3]));
    EXPECT_TRUE(qotest::pixelsNear(16, 13, 1, 1, {three, three, three, 255}, 2));
    // The horizontal pass left about 17 here; zero shows that the vertical pass replaced it.
    EXPECT_TRUE(qotest::pixelsNear(13, 16, 1, 1, {0, 0, 0, 255}, 0));
}

TEST(RenderTargetFiltersGl, BoxFiltersAverageTheirTapsAroundEachPixel) {
    Headless h(32, 32);
    ASSERT_NE(h.gl.context, nullptr);
    // The background is transparent, so alpha has to average exactly like the colours.
    qotest::drawQuad({0, 0, 0, 0});
    qotest::drawQuad({255, 255, 255, 255}, 0, 0, 1.0f / 16, 1.0f / 16); // one texel at (16, 16)
    h.drawn();
    const float texel = 1.0f / 32;
    Qo::RenderTargetFilter& box4 = Qo::addBoxFilter_4x4(h.chain, texel, texel);
    Qo::RenderTargetFilter& box2 = Qo::addBoxFilter_2x2(h.chain, texel, texel);
    h.intoScreen();

    // 2x2: taps one texel away diagonally, so (15, 15) sees a quarter of the texel and
    // (16, 16) none of it.
    box2.program.setParameterw("TextureSampler", h.source->colour);
    box2.filter(h.graphics, 0, 0, 1, 1);
    // One of four taps hits the white texel: 255 / 4 = 63.75, rounded to 64.
    EXPECT_TRUE(qotest::pixelsNear(15, 15, 1, 1, {64, 64, 64, 64}, 1));
    EXPECT_TRUE(qotest::pixelsNear(17, 17, 1, 1, {64, 64, 64, 64}, 1));
    EXPECT_TRUE(qotest::pixelsNear(16, 16, 1, 1, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(qotest::pixelsNear(15, 16, 1, 1, {0, 0, 0, 0}, 0));

    // 4x4: taps at odd offsets up to 3 texels, each a sixteenth.
    box4.program.setParameterw("TextureSampler", h.source->colour);
    box4.filter(h.graphics, 0, 0, 1, 1);
    // These are the pixels at distance 1 or 3 from 16 on both axes. One of their 16 taps hits the
    // texel: 255 / 16 is about 16.
    for (const int x : {13, 15, 17, 19})
        for (const int y : {13, 15, 17, 19})
            EXPECT_TRUE(qotest::pixelsNear(x, y, 1, 1, {16, 16, 16, 16}, 1)) << x << ", " << y;
    // An even distance, zero included, falls between the taps, and column 11 on the next line is
    // five texels away, out of reach.
    EXPECT_TRUE(qotest::pixelsNear(16, 16, 1, 1, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(qotest::pixelsNear(11, 15, 1, 1, {0, 0, 0, 0}, 0));
}

} // namespace
