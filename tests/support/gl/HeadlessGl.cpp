/*
 * Creates a small off-screen GL context for a test, draws quads into the bound frame buffer and
 * compares the pixels read back. Drawing and reading go through Qo::gl, so a context must be
 * current first. Both quad functions share draw(), which builds and deletes a program on each
 * call, and the pixel checks all rest on readPixels().
 */
#include "support/gl/HeadlessGl.h"

#include "Qo/HeadlessGlView.h"
#include "support/gl/RecordedContext.h"

#include <cstdlib>
#include <string>

namespace qotest {

namespace {

GLuint compile(GLenum kind, const char* source) {
    GLuint shader = Qo::gl->CreateShader(kind);
    Qo::gl->ShaderSource(shader, 1, &source, nullptr);
    Qo::gl->CompileShader(shader);
    return shader;
}

// A null colour or a zero texture skips that uniform; each caller passes just the one its fragment
// shader declares.
void draw(const char* fragmentSource, float x0, float y0, float x1, float y1, const float* colour,
          GLuint texture) {
    static const char* vertexSource = "attribute vec2 pos; attribute vec2 tex; varying vec2 uv;\n"
                                      "void main() { uv = tex; gl_Position = vec4(pos, 0.0, 1.0); }\n";
    Qo::GlDispatch& gl = *Qo::gl;
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    // Attribute bindings take effect at the next link, so they must come before LinkProgram.
    gl.BindAttribLocation(program, 0, "pos");
    gl.BindAttribLocation(program, 2, "tex");
    gl.LinkProgram(program);
    gl.UseProgram(program);
    if (colour)
        gl.Uniform4fv(gl.GetUniformLocation(program, "colour"), 1, colour);
    if (texture) {
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.Uniform1i(gl.GetUniformLocation(program, "image"), 0);
    }
    // Corners run bottom left, bottom right, top left, top right (for x0 < x1 and y0 < y1), the
    // order in which a strip of four vertices covers the rectangle.
    const float positions[] = {x0, y0, x1, y0, x0, y1, x1, y1};
    const float coordinates[] = {0, 0, 1, 0, 0, 1, 1, 1};
    // With no array buffer bound, the attribute pointers are read as addresses of these local
    // arrays rather than as offsets into a buffer.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.EnableVertexAttribArray(0);
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
    gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.DisableVertexAttribArray(0);
    gl.DisableVertexAttribArray(2);
    gl.UseProgram(0);
    gl.DeleteProgram(program);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
}

} // namespace

// The casts make the channels print as numbers; a uint8_t would print as a character.
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ')';
}

HeadlessGl::HeadlessGl(int width, int height, float scale) : display(displayConfig(width, height)) {
    // The limit applies to the scaled size: 200 x 100 at scale 2 is 400 wide and is refused. Both
    // early returns leave context null with a failure recorded, and the test body still runs on,
    // so it must check context before using it.
    if (width * scale > maxWidth || height * scale > maxHeight) {
        ADD_FAILURE() << "GL test targets stay within " << maxWidth << "x" << maxHeight;
        return;
    }
    Qo::HeadlessGlView* view = Qo::HeadlessGlView::create(display, scale);
    if (!view) {
        ADD_FAILURE() << "no headless OpenGL ES 2 context (Mesa's EGL surfaceless platform)";
        return;
    }
    context = new Qo::GraphicsContext(display, view);
}

HeadlessGl::~HeadlessGl() {
    delete context;
}

std::vector<Rgba> readPixels(int x, int y, int width, int height) {
    std::vector<Rgba> pixels(size_t(width) * size_t(height));
    // Rows then follow each other without padding, matching the vector. An alignment of 8 would
    // pad a row of 3 pixels from 12 to 16 bytes. The setting stays in force afterwards.
    Qo::gl->PixelStorei(GL_PACK_ALIGNMENT, 1);
    Qo::gl->ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Rgba readPixel(int x, int y) {
    return readPixels(x, y, 1, 1)[0];
}

::testing::AssertionResult pixelsNear(int x, int y, int width, int height, Rgba expected, int tolerance) {
    const std::vector<Rgba> pixels = readPixels(x, y, width, height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const Rgba& p = pixels[size_t(row) * size_t(width) + size_t(column)];
            const int channels[4][2] = {
                {p.r, expected.r}, {p.g, expected.g}, {p.b, expected.b}, {p.a, expected.a}};
            // The tolerance is inclusive: an expected 128 with a tolerance of 2 accepts 126 to
            // 130. The first channel outside it ends the search.
            for (const auto& c : channels)
                if (std::abs(c[0] - c[1]) > tolerance)
                    return ::testing::AssertionFailure()
                           << "pixel (" << x + column << ", " << y + row << ") is " << p << ", expected "
                           << expected << " within " << tolerance;
        }
    return ::testing::AssertionSuccess();
}

void drawQuad(Rgba colour, float x0, float y0, float x1, float y1) {
    // Maps bytes to GL's 0 to 1 range, so 255 becomes exactly 1.
    const float c[4] = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f};
    draw("precision mediump float; uniform vec4 colour; void main() { gl_FragColor = colour; }\n", x0, y0, x1,
         y1, c, 0);
}

void drawTexturedQuad(GLuint texture, float x0, float y0, float x1, float y1) {
    draw("precision mediump float; uniform sampler2D image; varying vec2 uv;\n"
         "void main() { gl_FragColor = texture2D(image, uv); }\n",
         x0, y0, x1, y1, nullptr, texture);
}

} // namespace qotest
