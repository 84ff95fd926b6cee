// Drawing particle emitters: camera-facing quads written into a streamed vertex buffer and
// drawn with the context's shared quad indices, or the first mesh once per particle.
//
// The general fill routine evaluates every channel per particle. The specialised routines
// serve the common set-ups (no texture animation, constant or linear colour, linear or
// keyed alpha and size); they use exactly the general routine's arithmetic, only hoisting
// what is constant and reading keyed channels through the particle's key segments, so that
// they write the same bits.

#include <cmath>
#include <cstring>

#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Material.h"
#include "Qo/MultiStreamStaticMesh.h"
#include "Qo/ParticleEmitter.h"
#include "Qo/PassParameters.h"

namespace Qo {
namespace Fp {

namespace {

// 1024 divided by a full turn of 2 pi, which turns radians into steps of the 1024-entry sine
// table.
constexpr float sinIndexPerRadian = 162.97466f;
// Three floats of position, two of texture coordinates and four of colour, 36 bytes in all. The
// stride and offsets in renderSprite repeat this layout and must change with it.
constexpr int floatsPerVertex = 9;
constexpr int floatsPerParticle = 4 * floatsPerVertex;

// Corner texture coordinates (u, v) of corners 0-3: none, u, v and both mirrored.
constexpr float mirror[4][4][2] = {{{0, 0}, {0, 1}, {1, 0}, {1, 1}},
                                   {{1, 0}, {1, 1}, {0, 0}, {0, 1}},
                                   {{0, 1}, {0, 0}, {1, 1}, {1, 0}},
                                   {{1, 1}, {1, 0}, {0, 1}, {0, 0}}};

// A float truncated toward zero, then taken modulo 2^32; non-finite values give 0 (the
// plain conversion is undefined outside the int range).
uint32_t truncatedIndex(float f) {
    // Both limits are exclusive, and a NaN fails both comparisons, so it falls through to the
    // final return. A negative value wraps: -1 becomes 0xFFFFFFFF, whose low ten bits are 1023.
    if (f > -2147483648.0f && f < 2147483648.0f)
        return uint32_t(int32_t(f));
    if (std::isfinite(f))
        return uint32_t(int32_t(std::fmod(f, 1024.0f))); // only the low ten bits are used
    return 0;
}

// The frame the quads are built in.
struct Axes {
    Vector3_float right; // R' (half)
    Vector3_float up;    // U' (half)
    Vector3_float z;     // the camera's third axis
    uint32_t mirrorMask; // 4 in a mirrored local stretched emitter
};

// Starts from the camera's axes, halved because corners lie half a size either side of the
// particle. A local emitter's particles are in model space, so the axes are brought there too. The
// orientation then turns the two screen axes by quarter turns and leaves z alone.
Axes axesFor(const ParticleEmitter& e, const Matrix_float& model, const Matrix_float& camera,
             int orientation) {
    Vector3_float r = camera.getRow3(0) * 0.5f;
    Vector3_float up = camera.getRow3(1) * 0.5f;
    Vector3_float z = camera.getRow3(2);
    uint32_t mirrorMask = 0;
    if (e.isLocal()) {
        Matrix_float m = model;
        m.removeScale();
        const Vector3_float x0 = m.getRow3(0), x1 = m.getRow3(1), x2 = m.getRow3(2);
        // The dot products with the rows apply the inverse of the model's rotation. That holds
        // only for rows of unit length, hence the removal of the scale first.
        auto toLocal = [&](const Vector3_float& v) { return Vector3_float(v.dot(x0), v.dot(x1), v.dot(x2)); };
        r = toLocal(r);
        up = toLocal(up);
        z = toLocal(z);
        // A negative triple product means that the model mirrors. Turning z around reverses the
        // across axis of a stretched quad, and the mask mirrors v to match. The picture therefore
        // keeps its place on the quad while the corners run the other way round.
        if (e.kind() == 1 && x0.dot(x1.cross(x2)) < 0) {
            z = -z;
            mirrorMask = 4;
        }
    }
    switch (orientation & 3) {
    case 1:
        return {up, -r, z, mirrorMask};
    case 2:
        return {-r, -up, z, mirrorMask};
    case 3:
        return {-up, r, z, mirrorMask};
    default:
        return {r, up, z, mirrorMask};
    }
}

// The half-axes of a rotating sprite.
inline void rotatingAxes(const Axes& axes, float angle, float w, float h, Vector3_float& u,
                         Vector3_float& v) {
    // Angle 1 gives 162.97 and so entry 162; angle -1 gives -162, which the mask turns into 862,
    // the same step counted back from a full turn. The cosine is read 256 entries further on, a
    // quarter turn, and the mask is applied after the addition so that it wraps.
    const uint32_t i = truncatedIndex(angle * sinIndexPerRadian);
    const float s = psSinTable[i & 1023];
    const float c = psSinTable[(i + 256) & 1023];
    u = (axes.right * c - axes.up * s) * w;
    v = (axes.up * c + axes.right * s) * h;
}

// The half-axes of a stretched sprite: along the velocity, across it in the screen plane.
// Without a defined direction (no speed, or a velocity along the view axis) the quad is a
// point at the particle.
inline void stretchedAxes(const ParticleEmitter& e, const Axes& axes, const Vector3_float& velocity,
                          float speedOverLife, float w, float h, Vector3_float& u, Vector3_float& v) {
    // Zero speed, or a velocity along z, is caught before the two divisions below; both axes are
    // then set to zero and the four corners fall together.
    const float speed = velocity.length();
    const Vector3_float n = velocity.cross(axes.z);
    const float across = n.length();
    if (speed == 0 || across == 0) {
        u = v = Vector3_float(0, 0, 0);
        return;
    }
    // Multiplying velocity by k cancels the division by speed, so the half length is 0.5 * w *
    // (speedOverLife * stretchPerSpeed * speed + stretchBase). With w 2, speed 4, speedOverLife 1,
    // stretchPerSpeed 0.5 and stretchBase 1, k is 0.75 and the half length 3.
    const float k = 0.5f * w * (speedOverLife * e.stretchPerSpeed + e.stretchBase / speed);
    u = velocity * k;
    // Dividing by the length of n leaves an axis of exactly half the height, whatever the speed.
    v = n * (0.5f * h / across);
}

// The corner order must match the mirror table and the shared quad indices. The output may be
// memory mapped for writing only, so it is written from front to back and not read. The result
// points at the next quad.
inline float* writeQuad(float* out, const Point3_float& p, const Vector3_float& u, const Vector3_float& v,
                        const float (&uv)[4][2], float r, float g, float b, float a) {
    const Point3_float corners[4] = {p - u + v, p - u - v, p + u + v, p + u - v};
    for (int k = 0; k < 4; ++k) {
        out[0] = corners[k].x;
        out[1] = corners[k].y;
        out[2] = corners[k].z;
        out[3] = uv[k][0];
        out[4] = uv[k][1];
        out[5] = r;
        out[6] = g;
        out[7] = b;
        out[8] = a;
        out += floatsPerVertex;
    }
    return out;
}

// Bits 1 and 2 choose the variant and bit 0 is ignored. Flip bits 6 with mask 4 leave 2, which
// picks variant 1, u mirrored.
inline const float (&variantOf(uint32_t flipBits, uint32_t mirrorMask))[4][2] {
    return mirror[((flipBits ^ mirrorMask) >> 1) & 3];
}

// ---- routine 0 ----

int fillGeneral(const ParticleEmitter& e, float* out, const Axes& axes) {
    const ParticleParameter* ch = e.channels;
    const bool rotating = e.kind() == 0;
    const bool animated = e.animationMode() != 0;
    // Finds the shift that divides a frame number by the column count. This and the mask below
    // describe the texture's grid when frameColumns is a power of two.
    uint32_t columnShift = 0;
    while (columnShift < 31 && (1u << columnShift) < uint32_t(e.frameColumns))
        ++columnShift;
    for (int i = 0; i < e.particleCount; ++i) {
        const Particle& p = e.particles[i];
        const float a = p.age;
        const float w = ch[ParticleEmitter::widthOverLife].evaluate(a) * p.size;
        const float h = ch[ParticleEmitter::heightOverLife].evaluate(a) * p.size;
        const float r = ch[ParticleEmitter::redOverLife].evaluate(a);
        const float g = ch[ParticleEmitter::greenOverLife].evaluate(a);
        const float b = ch[ParticleEmitter::blueOverLife].evaluate(a);
        const float alpha = ch[ParticleEmitter::alphaOverLife].evaluate(a);
        Vector3_float u, v;
        // Rotating sprites read the rotation channel and stretched ones the speed channel;
        // setOptimizeType relies on this when it decides which channels must be linear.
        if (rotating)
            rotatingAxes(axes,
                         ch[ParticleEmitter::rotationOverLife].evaluate(a) * p.rotation + p.rotationOffset, w,
                         h, u, v);
        else
            stretchedAxes(e, axes, p.velocity, ch[ParticleEmitter::speedOverLife].evaluate(a), w, h, u, v);
        const float(&variant)[4][2] = variantOf(p.flipBits, axes.mirrorMask);
        if (!animated) {
            out = writeQuad(out, p.position, u, v, variant, r, g, b, alpha);
            continue;
        }
        // With 4 columns and 2 rows, frame 6.3 becomes 6, which is column 2 (6 & 3) and row 1 (6
        // >> 2). Its cell spans u from 0.5 to 0.75 and v from 0.5 to 1.
        const uint32_t f = truncatedIndex(std::floor(p.frame));
        const float column = float(int32_t(f & uint32_t(e.frameColumns - 1)));
        const float row = float(int32_t(f) >> columnShift);
        float cell[4][2];
        for (int k = 0; k < 4; ++k) {
            cell[k][0] = (column + variant[k][0]) / float(e.frameColumns);
            cell[k][1] = (row + variant[k][1]) / float(e.frameRows);
        }
        out = writeQuad(out, p.position, u, v, cell, r, g, b, alpha);
    }
    // Two triangles, and so six indices, for each quad.
    return 6 * e.particleCount;
}

// ---- routines 1-6 ----

// A linear channel: the general evaluation with the difference taken once.
struct Linear {
    // The sum is formed as v0 + d * t; rearranging it could change the last bits and break the
    // match with the general routine.
    float v0, d;
    explicit Linear(const ParticleParameter& c) : v0(c.value0), d(c.value1 - c.value0) {}
    float at(float t) const { return v0 + d * t; }
};

// A keyed channel read in the segment the particle's key index names. The index is checked
// against the age (it is kept up by the step); where it does not fit, the curve is searched.
struct Keyed {
    // The particle's keyIndex packs several segment numbers of eight bits each, and shift says
    // where this channel's number starts.
    const ParticleParameter& c;
    int shift;
    float at(float t, uint32_t keyIndex) const {
        const int n = c.keys.getCount();
        if (n == 1)
            return c.keys[0].value;
        // After the addition i is the key that ends the segment and i - 1 the one that starts it.
        // With keys at 0, 0.5 and 1, age 0.7 belongs to i = 2, so the stored number has to be 1.
        const int i = int((keyIndex >> shift) & 0xFF) + 1;
        // The stored number is used when the age is later than the segment's start and not past
        // its end. The start is not compared for the first segment, nor the end beyond the last
        // key.
        if (i > n || (i < n && c.keys[i].time < t) || (i > 1 && !(c.keys[i - 1].time < t)))
            return c.evaluate(t);
        // Past the last key the curve holds its final value.
        if (i == n)
            return c.keys[n - 1].value;
        const ParticleParameter::Key& ka = c.keys[i - 1];
        const ParticleParameter::Key& kb = c.keys[i];
        const float span = kb.time - ka.time;
        // Two keys at the same time would divide by zero, so the later key's value is taken.
        if (!(span > 0))
            return kb.value;
        return ka.value + (kb.value - ka.value) * ((t - ka.time) / span);
    }
};

enum class Colour { constant, linear };

// Rotating or stretched quads; alpha and size each linear or keyed; colour constant or
// linear; no texture animation.
template <bool rotating, bool keyedAlpha, bool keyedSize, Colour colour>
int fillSpecialised(const ParticleEmitter& e, float* out, const Axes& axes) {
    // The template flags decide at compile time which channel readers are used. They must agree
    // with the emitter's channels, which setOptimizeType ensures by its choice of number.
    const ParticleParameter* ch = e.channels;
    const Linear red(ch[ParticleEmitter::redOverLife]), green(ch[ParticleEmitter::greenOverLife]),
        blue(ch[ParticleEmitter::blueOverLife]);
    // A linear channel with equal ends gives its start at every finite age.
    const float r0 = red.at(0), g0 = green.at(0), b0 = blue.at(0);
    // Both readers are set up for alpha and size, but the loop uses just the one that fits; a
    // Linear built from a keyed channel is not read.
    const Linear alphaLine(ch[ParticleEmitter::alphaOverLife]);
    const Keyed alphaKeys{ch[ParticleEmitter::alphaOverLife], Particle::alphaKeyShift};
    const Linear widthLine(ch[ParticleEmitter::widthOverLife]),
        heightLine(ch[ParticleEmitter::heightOverLife]);
    const Keyed widthKeys{ch[ParticleEmitter::widthOverLife], Particle::widthKeyShift};
    const Keyed heightKeys{ch[ParticleEmitter::heightOverLife], Particle::heightKeyShift};
    // Rotation and speed have no keyed variant here, so a rotating emitter needs a linear rotation
    // channel and a stretched one a linear speed channel.
    const Linear rotationLine(ch[ParticleEmitter::rotationOverLife]);
    const Linear speedLine(ch[ParticleEmitter::speedOverLife]);
    for (int i = 0; i < e.particleCount; ++i) {
        const Particle& p = e.particles[i];
        const float a = p.age;
        float w, h;
        if constexpr (keyedSize) {
            w = widthKeys.at(a, p.keyIndex) * p.size;
            h = heightKeys.at(a, p.keyIndex) * p.size;
        } else {
            w = widthLine.at(a) * p.size;
            h = heightLine.at(a) * p.size;
        }
        float r = r0, g = g0, b = b0;
        if constexpr (colour == Colour::linear) {
            r = red.at(a);
            g = green.at(a);
            b = blue.at(a);
        }
        float alpha;
        if constexpr (keyedAlpha)
            alpha = alphaKeys.at(a, p.keyIndex);
        else
            alpha = alphaLine.at(a);
        Vector3_float u, v;
        if constexpr (rotating)
            rotatingAxes(axes, rotationLine.at(a) * p.rotation + p.rotationOffset, w, h, u, v);
        else
            stretchedAxes(e, axes, p.velocity, speedLine.at(a), w, h, u, v);
        out = writeQuad(out, p.position, u, v, variantOf(p.flipBits, axes.mirrorMask), r, g, b, alpha);
    }
    return 6 * e.particleCount;
}

typedef int (*FillRoutine)(const ParticleEmitter&, float*, const Axes&);

// The position is the optimizeType set below, so the two must change together. The flags stand for
// rotating, keyed alpha and keyed size, in that order.
constexpr FillRoutine fillRoutines[7] = {
    &fillGeneral,
    &fillSpecialised<true, false, false, Colour::constant>,
    &fillSpecialised<true, false, true, Colour::constant>,
    &fillSpecialised<true, true, false, Colour::constant>,
    &fillSpecialised<false, true, false, Colour::constant>,
    &fillSpecialised<true, true, false, Colour::linear>,
    &fillSpecialised<false, true, false, Colour::linear>,
};

} // namespace

// Picks a fill routine from the kind, the animation mode and the form of the channels. It must run
// again when one of these changes, because the specialised routines do not check that they fit.
// What matches no case keeps 0, the general routine.
void ParticleEmitter::setOptimizeType() {
    optimizeType = 0;
    // Mesh particles keep their rotation axis where sprites keep their key segments.
    if (animationMode() != 0 || kind() == 2)
        return;
    auto linear = [this](Channel c) { return !channels[c].isKeyed(); };
    auto keyed = [this](Channel c) { return channels[c].isKeyed(); };
    auto constant = [this](Channel c) {
        return !channels[c].isKeyed() && channels[c].value0 == channels[c].value1;
    };
    // Constant colour also counts as linear, so the tests below try the constant case first to
    // reach the cheaper routine.
    const bool colourLinear = linear(redOverLife) && linear(greenOverLife) && linear(blueOverLife);
    const bool colourConstant = constant(redOverLife) && constant(greenOverLife) && constant(blueOverLife);
    const bool sizeLinear = linear(widthOverLife) && linear(heightOverLife);
    const bool sizeKeyed = keyed(widthOverLife) && keyed(heightOverLife);
    const bool rotationLinear = linear(rotationOverLife);
    if (kind() == 0) {
        if (!rotationLinear)
            return;
        if (colourConstant && linear(alphaOverLife) && sizeLinear)
            optimizeType = 1;
        else if (colourConstant && linear(alphaOverLife) && sizeKeyed)
            optimizeType = 2;
        else if (colourConstant && keyed(alphaOverLife) && sizeLinear)
            optimizeType = 3;
        else if (colourLinear && keyed(alphaOverLife) && sizeLinear)
            optimizeType = 5;
        return;
    }
    if (!keyed(alphaOverLife) || !sizeLinear || !linear(speedOverLife))
        return;
    // Routine 4 does not read the rotation channel. With constant colour but keyed rotation the
    // choice falls to 6, which evaluates the colours per particle and arrives at the same values.
    if (colourConstant && rotationLinear)
        optimizeType = 4;
    else if (colourLinear)
        optimizeType = 6;
}

// The output needs room for 36 floats per live particle. Returns the number of indices to draw, 0
// when there are no particles.
int ParticleEmitter::fillSpriteVertexBuffer(void* out, const Matrix_float& modelMatrix,
                                            const Matrix_float& cameraMatrix, int orientation) const {
    if (particleCount <= 0)
        return 0;
    const Axes axes = axesFor(*this, modelMatrix, cameraMatrix, orientation);
    // A number outside the table falls back to the general routine, which handles every sprite
    // set-up.
    const int routine = optimizeType >= 0 && optimizeType < 7 ? optimizeType : 0;
    return fillRoutines[routine](*this, static_cast<float*>(out), axes);
}

void ParticleEmitter::render(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                             unsigned flags) const {
    if (particleCount <= 0)
        return;
    if (kind() == 2)
        renderMesh(graphics, parameters, matrices, flags);
    else
        renderSprite(graphics, parameters, matrices, flags);
}

// Fills one of two vertex buffers and draws from it, then switches to the other, so that the next
// frame does not write into the buffer just handed to GL. Missing material, parameters, matrices
// or buffer means that nothing is drawn.
void ParticleEmitter::renderSprite(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                                   unsigned flags) const {
    GraphicsContext& context = *graphics.context;
    Material* m = material();
    if (particleCount <= 0 || !m || !parameters || !matrices || repositorySlot < 0 ||
        repositorySlot >= context.meshSurfaceNodes.getCount())
        return;
    uint32_t* words = context.meshSurfaceNodes[repositorySlot].words;
    const int which = currentBuffer & 1;
    const GLuint buffer = words[bufferWord + which];
    const uint32_t bytes = uint32_t(particleCount) * vertexBytesPerParticle;
    if (buffer == 0)
        return; // not uploaded on this context
    Matrix_float model;
    std::memcpy(model.m, matrices, sizeof model.m);

    int indexCount = 0;
    gl->BindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > words[sizeWord + which]) {
        // More particles live than the buffer was made for: it grows with the array.
        const uint32_t grown = uint32_t(drawingRoom()) * vertexBytesPerParticle;
        // Passing no data gives the buffer new storage without contents, which the fill below
        // supplies. The size is recorded per buffer, as the two grow independently.
        gl->BufferData(GL_ARRAY_BUFFER, GLsizeiptr(grown), nullptr, GL_STREAM_DRAW);
        words[sizeWord + which] = grown;
    }
    if (context.hasMapBuffer) {
        void* mapped = gl->MapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
        // If mapping fails, indexCount stays 0 and the frame is skipped further down.
        if (mapped) {
            indexCount = fillSpriteVertexBuffer(mapped, model, graphics.cameraWorld, context.orientation);
            if (gl->UnmapBufferOES(GL_ARRAY_BUFFER) == GL_FALSE)
                indexCount = 0; // the store was lost; nothing sensible to draw this frame
        }
    } else {
        // Without buffer mapping the quads are built in main memory and then copied. The block is
        // sized for the whole drawing room and kept, so it grows rarely.
        if (m_vertexBlock.getCount() < drawingRoom() * floatsPerParticle)
            m_vertexBlock.resize(drawingRoom() * floatsPerParticle);
        indexCount = fillSpriteVertexBuffer(m_vertexBlock.getItems(), model, graphics.cameraWorld,
                                            context.orientation);
        gl->BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), m_vertexBlock.getItems());
    }
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
    if (indexCount == 0)
        return;

    gl->BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, context.quadIndexBuffer);
    const int locations[3] = {parameters->attributes[PassParameters_::Attribute_Pos],
                              parameters->attributes[PassParameters_::Attribute_Tex0],
                              parameters->attributes[PassParameters_::Attribute_Color]};
    const int sizes[3] = {3, 2, 4};
    // Byte offsets within the 36-byte vertex: texture coordinates follow three floats, colour
    // follows five.
    const uintptr_t offsets[3] = {0, 12, 20};
    unsigned mask = 0;
    for (int k = 0; k < 3; ++k) {
        if (locations[k] < 0 || locations[k] >= 16)
            continue;
        gl->VertexAttribPointer(GLuint(locations[k]), sizes[k], GL_FLOAT, GL_FALSE, 36,
                                reinterpret_cast<const void*>(offsets[k]));
        mask |= 1u << locations[k];
    }
    graphics.setVertexAttribArrayEnable(mask);
    m->setPass(graphics, parameters, matrices, flags);
    context.prepareDraw();
    // Indices of 16 bits reach vertices 0 to 65535, so one draw can cover at most 16384 quads.
    gl->DrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
    // The switch happens only after a draw; a skipped frame tries the same buffer again.
    currentBuffer = which ^ 1;
}

// Draws the first mesh once for each particle, with a world matrix built from the particle's own
// rotation, size and position. The matrices passed in are not used, and a mesh of another type
// draws nothing.
void ParticleEmitter::renderMesh(Graphics& graphics, PassParameters_* parameters, const float*,
                                 unsigned flags) const {
    if (meshes.getCount() == 0)
        return;
    const auto* mesh = dynamic_cast<const MultiStreamStaticMesh*>(meshes[0].get());
    if (!mesh)
        return;
    float scratch[48];
    for (int i = 0; i < particleCount; ++i) {
        const Particle& p = particles[i];
        const float a = p.age;
        Quaternion_float q;
        q.setRotation(Vector3_float(p.axis[0], p.axis[1], p.axis[2]),
                      channels[rotationOverLife].evaluate(a) * p.rotation + p.rotationOffset);
        Matrix_float world = Matrix_float::identity;
        q.setRotationTo(world);
        const float s = channels[widthOverLife].evaluate(a) * p.size;
        // The scale is applied to the three axis rows before the position is set, so it does not
        // move the particle. Width alone gives the size, the same along all three axes.
        for (int r = 0; r < 3; ++r)
            world.setRow3(r, world.getRow3(r) * s);
        world.setTranslation(p.position);
        unsigned count = 0;
        const float* rendered = mesh->calculateRenderMatrices(count, scratch, graphics, world, flags);
        // No matrices for this particle means it is left out; the others still draw.
        if (!rendered)
            continue;
        // The matrix count travels in the upper 16 bits beside the flags, so flags must stay below
        // 65536. A count of 2 with flags 1 gives 0x20001.
        for (int k = 0; k < mesh->nSurfaces(); ++k)
            mesh->surface(k)->render(graphics, parameters, rendered, (count << 16) | flags);
    }
}

} // namespace Fp
} // namespace Qo
