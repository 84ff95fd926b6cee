/*
 * Reads a particle emitter from a stream, keeps its particle array, copies it, and holds its
 * vertex buffers separately for each graphics context. load() fills the settings, the owned shape
 * and the parameter curves; resolveForceFields() then turns the stored force field indices into
 * pointers. The particle array starts small and growParticles() enlarges it up to capacity, while
 * drawingRoom() sizes both a clone's array and the vertex buffers. upload() and the matching
 * removeFrom() count uses per context, so their calls must be paired.
 */
#include "Qo/ParticleEmitter.h"

#include <cstring>

#include "Qo/Bounds.h"
#include "Qo/Fatal.h"
#include "Qo/ForceField.h"
#include "Qo/GlDispatch.h"
#include "Qo/GraphicsContext.h"
#include "Qo/InputStream.h"
#include "Qo/Material.h"
#include "Qo/MaterialManager.h"
#include "Qo/Mesh.h"
#include "Qo/ModelMeta.h"
#include "Qo/ParticleEmitterShape.h"
#include "Qo/SharedConstants.h"
#include "Qo/Space.h"

namespace Qo {
namespace Fp {

// One full turn of sine in 1024 steps, shared by all emitters and filled by the first one
// constructed; entry 256 is a quarter turn and holds 1.
float psSinTable[1024];
bool psSinTableInitialized = false;

// ---- parameter channels ----

float ParticleParameter::evaluate(float t) const {
    // Keys must be in ascending time, since the search stops at the first key not before t. With
    // keys (0, 2) and (1, 6), t = 0.25 gives 2 + 4 * 0.25 = 3.
    const int n = keys.getCount();
    if (n == 0)
        return value0 + (value1 - value0) * t;
    if (n == 1)
        return keys[0].value;
    // Starting at 1 guarantees a left neighbour. A t before the first key therefore uses the first
    // pair too, extending its line backwards.
    int i = 1;
    while (i < n && keys[i].time < t)
        ++i;
    if (i == n)
        return keys[n - 1].value; // past the last key its value holds
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    const float span = b.time - a.time;
    // With ordered keys only the first pair can get here with equal times, because any later pair
    // has its left key strictly before t. The test avoids a division by zero.
    if (!(span > 0))
        return b.value;
    return a.value + (b.value - a.value) * ((t - a.time) / span);
}

float ParticleParameter::integrate(float a, float b) const {
    if (isKeyed())
        return integrate_(a, b);
    // For a straight line the integral is the width times the value at the midpoint. From 0 to 4
    // over [0, 0.5] that is 0.5 * (4 * 0.5 / 2) = 0.5.
    return (b - a) * (value0 + (value1 - value0) * (a + b) / 2);
}

float ParticleParameter::integrate_(float a, float b) const {
    if (a == b)
        return 0;
    // Reversed limits swap and change sign, so the loop below can rely on a < b.
    if (b < a)
        return -integrate_(b, a);
    const int n = keys.getCount();
    // The curve is linear between its breakpoints (the key times), so each piece of [a, b]
    // between two breakpoints is a trapezoid.
    float sum = 0;
    float from = a;
    // The extra round at i == n uses b itself as the edge and so covers the stretch after the last
    // key. With keys (0, 0) and (1, 2) over [0.5, 2], the pieces are 0.5 * (1 + 2) / 2 = 0.75 and
    // 1 * (2 + 2) / 2 = 2, together 2.75.
    for (int i = 0; i <= n && from < b; ++i) {
        const float edge = i < n ? keys[i].time : b;
        // Keys at or before the current start add no area, and skipping them also absorbs
        // duplicate times.
        if (edge <= from)
            continue;
        const float to = edge < b ? edge : b;
        sum += (to - from) * (evaluate(from) + evaluate(to)) / 2;
        from = to;
    }
    return sum;
}

bool ParticleParameter::load(InputStream& stream) {
    const uint32_t n = stream.fread_u32();
    // The leading count selects the form: zero means two plain end values follow, anything else
    // that many time and value pairs.
    if (n == 0) {
        // A constant from value0 to value1: no keys, and their storage freed.
        keys.destroy();
        value0 = stream.fread_float();
        value1 = stream.fread_float();
        return !stream.hasFailed();
    }
    // A key takes 8 bytes, two floats. Checking the count against the stream before resize() keeps
    // a damaged count from causing a huge allocation.
    if (stream.hasFailed() || !stream.holdsItems(n, 8))
        return false;
    keys.removeAll();
    keys.resize(int(n));
    for (Key& key : keys) {
        key.time = stream.fread_float();
        key.value = stream.fread_float();
    }
    return !stream.hasFailed();
}

// ---- construction ----

ParticleEmitter::ParticleEmitter() {
    // The slot stays with this emitter until destruction and is the index of its words in every
    // context's meshSurfaceNodes.
    repositorySlot = simpleMeshSurfaceRepository.addLocked(*this);
    if (!psSinTableInitialized) {
        for (int i = 0; i < 1024; ++i)
            psSinTable[i] = float(std::sin(double(i) * (2 * 3.14159265358979323846 / 1024)));
        psSinTableInitialized = true;
    }
}

ParticleEmitter::~ParticleEmitter() {
    simpleMeshSurfaceRepository.removeLocked(repositorySlot);
    // The emitter owns its shape and its particle array, which is why cloneInto() copies both
    // rather than sharing the pointers.
    delete shape;
    delete[] particles;
}

namespace {

bool isPowerOfTwo(int32_t v) {
    // A power of two has a single bit set, so clearing its lowest set bit leaves zero: 8 & 7 is 0,
    // but 6 & 5 is 4. Zero and negative values are refused first.
    return v > 0 && (v & (v - 1)) == 0;
}

// Marks the stream as corrupt and returns false, so that a caller can reject a bad value in one
// return statement.
bool fail(InputStream& stream) {
    stream.reportCorrupt();
    return false;
}

} // namespace

bool ParticleEmitter::load(InputStream& stream, ModelMeta& meta) {
    // The reads follow the record's layout, so their order and widths must not change. The three
    // bytes and two words after the name are consumed but not kept.
    stream.fread_1ln(name);
    uint8_t ignored[3];
    stream.fread(ignored, 3);
    stream.fread_u32();
    stream.fread_u32();
    prewarmTime = stream.fread_float();
    prewarmStep = stream.fread_float();
    seed = stream.fread_u32();
    const int32_t materialIndex = stream.fread_s32();
    cycleDuration = stream.fread_float();
    flags = stream.fread_u32();
    const int32_t storedCapacity = stream.fread_s32();
    if (stream.hasFailed())
        return false;
    // The index has to name an existing, non-null entry, because setMaterial() below receives a
    // dereferenced pointer.
    if (materialIndex < 0 || materialIndex >= meta.materials.getCount() || !meta.materials[materialIndex])
        return fail(stream);
    if (storedCapacity < 0)
        return fail(stream);
    setMaterial(*meta.materials[materialIndex]);

    delete shape;
    // The result is stored even when it is null, so the member does not keep pointing at the shape
    // just deleted.
    shape = ParticleEmitterShape::create(stream);
    if (!shape)
        return false;
    for (ParticleParameter& channel : channels)
        if (!channel.load(stream))
            return false;

    const uint32_t k = kind();
    // The same two floats in the record mean different things by kind: stretch values for kind 1,
    // rotation offsets otherwise. Kind 1 clears the offsets so that none linger from an earlier
    // load.
    if (k == 1) {
        stretchBase = stream.fread_float();
        stretchPerSpeed = stream.fread_float();
        rotationOffsetMin = 0;
        rotationOffsetMax = 0;
    } else {
        rotationOffsetMin = stream.fread_float();
        rotationOffsetMax = stream.fread_float();
    }
    meshes.removeAll();
    if (k >= 2) {
        const uint32_t m = stream.fread_u32();
        if (stream.hasFailed() || !stream.holdsItems(m, 4))
            return false;
        // The collection may be absent. That is accepted while the mesh list is empty, and the
        // first index read then makes the load fail.
        auto* collection =
            dynamic_cast<ModelComponentCollection_Mesh*>(meta.findModelComponentByTypeId(0xB001));
        for (uint32_t i = 0; i < m; ++i) {
            const uint32_t index = stream.fread_u32();
            if (stream.hasFailed())
                return false;
            if (!collection || index >= uint32_t(collection->meshes.getCount()) ||
                !collection->meshes[int(index)])
                return fail(stream);
            meshes.add(collection->meshes[int(index)]);
        }
    }

    frameColumns = stream.fread_s32();
    frameRows = stream.fread_s32();
    frameCount = stream.fread_s32();
    frameRate = stream.fread_float();
    frameLoopStart = stream.fread_s32();
    frameCycles = stream.fread_s32();
    const uint32_t fieldCount = stream.fread_u32();
    if (stream.hasFailed() || !stream.holdsItems(fieldCount, 4))
        return false;
    // Only indices are kept here; forceFields stays empty until resolveForceFields() looks them up
    // in the model's spaces.
    forceFieldIndices.removeAll();
    forceFields.removeAll();
    for (uint32_t i = 0; i < fieldCount; ++i)
        forceFieldIndices.add(stream.fread_u32());
    if (stream.hasFailed())
        return false;
    const uint32_t mode = animationMode();
    if (mode != 0 && !isPowerOfTwo(frameColumns))
        return fail(stream);
    if (mode == 1 && frameLoopStart >= frameCount)
        return fail(stream);

    // From here on the run state starts afresh with the same values reset() uses, so a loaded
    // emitter and a reset one begin with the same random sequence.
    random = FastRandom(seed);
    phase = 0;
    loopCount = 0;
    emissionRemainder = 0;
    capacity =
        storedCapacity < Constants::particleCapacityLimit ? storedCapacity : Constants::particleCapacityLimit;
    // Room for the first particles only: a record's capacity is a bound, not a need (a model
    // of a thousand emitters of the largest capacity would otherwise claim over a GiB).
    particleRoom = capacity < initialParticleRoom ? capacity : initialParticleRoom;
    delete[] particles;
    // At least one element is allocated, so particles is a valid array even for a capacity of 0.
    particles = new Particle[particleRoom > 0 ? particleRoom : 1];
    std::memset(static_cast<void*>(particles), 0,
                sizeof(Particle) * size_t(particleRoom > 0 ? particleRoom : 1));
    particleCount = 0;
    setOptimizeType();
    return true;
}

bool ParticleEmitter::resolveForceFields(const ModelMeta& meta) {
    forceFields.removeAll();
    for (uint32_t index : forceFieldIndices) {
        // An index out of range and a space that is not a ForceField both give null and end the
        // call with false. Fields found before that point stay in the list.
        ForceField* field = index < uint32_t(meta.spaces.getCount())
                                ? dynamic_cast<ForceField*>(meta.spaces[int(index)])
                                : nullptr;
        if (!field)
            return false;
        forceFields.add(field);
    }
    return true;
}

// The target must be another emitter, since its particles and shape are deleted before this one's
// are copied. A deep copy gets its own material, a shallow one shares it; without a material here
// the target keeps what it has.
void ParticleEmitter::cloneInto(bool deep, ParticleEmitter& target) const {
    if (Material* own = material()) {
        if (deep) {
            Material* clone = own->clone();
            target.setMaterial(*clone);
            materialRepository.add(*clone, false);
        } else {
            target.setMaterial(*own);
        }
    }
    target.name = name;
    target.seed = seed;
    target.cycleDuration = cycleDuration;
    target.phase = phase;
    target.flags = flags;
    target.loopCount = loopCount;
    target.emissionRemainder = emissionRemainder;
    delete[] target.particles;
    // The same room as this array (the live particles at least), never the whole capacity.
    const int room = drawingRoom();
    target.particles = new Particle[room > 0 ? room : 1];
    std::memset(static_cast<void*>(target.particles), 0, sizeof(Particle) * size_t(room > 0 ? room : 1));
    // Only live particles are copied; the elements behind them stay zero from the memset.
    std::memcpy(static_cast<void*>(target.particles), particles, sizeof(Particle) * size_t(particleCount));
    target.capacity = capacity;
    target.particleRoom = room;
    target.particleCount = particleCount;
    delete target.shape;
    target.shape = shape ? shape->clone() : nullptr;
    for (int c = 0; c < channelCount; ++c) {
        target.channels[c].value0 = channels[c].value0;
        target.channels[c].value1 = channels[c].value1;
        target.channels[c].keys = channels[c].keys;
    }
    target.rotationOffsetMin = rotationOffsetMin;
    target.rotationOffsetMax = rotationOffsetMax;
    target.stretchBase = stretchBase;
    target.stretchPerSpeed = stretchPerSpeed;
    target.prewarmTime = prewarmTime;
    target.prewarmStep = prewarmStep;
    target.frameColumns = frameColumns;
    target.frameRows = frameRows;
    target.frameCount = frameCount;
    target.frameRate = frameRate;
    target.frameLoopStart = frameLoopStart;
    target.frameCycles = frameCycles;
    target.forceFieldIndices = forceFieldIndices;
    target.forceFields = forceFields;
    target.random = random;
    target.meshes = meshes;
    // The clone goes on from where the source stands, so that both continue alike.
    target.previousMatrix = previousMatrix;
    target.setOptimizeType();
}

bool ParticleEmitter::growParticles() {
    // Returning false means the emitter is full. On success the array has moved, so pointers into
    // the old one are no longer valid.
    if (particleRoom >= capacity)
        return false;
    // Room doubles from initialParticleRoom, which keeps repeated copying cheap, and the last step
    // is cut to capacity. If the initial room were 64 and capacity 150, the sizes would be 64,
    // 128, 150.
    int32_t room = particleRoom < initialParticleRoom ? initialParticleRoom : 2 * particleRoom;
    if (room < particleCount + 1)
        room = particleCount + 1;
    if (room > capacity)
        room = capacity;
    Particle* grown = new Particle[room];
    std::memset(static_cast<void*>(grown), 0, sizeof(Particle) * size_t(room));
    if (particles)
        std::memcpy(static_cast<void*>(grown), particles, sizeof(Particle) * size_t(particleCount));
    delete[] particles;
    particles = grown;
    particleRoom = room;
    return true;
}

int32_t ParticleEmitter::drawingRoom() const {
    // The larger of the allocated room and the live count, but at least the room load() would give
    // a new emitter of this capacity.
    int32_t room = particleRoom > particleCount ? particleRoom : particleCount;
    const int32_t first = capacity < initialParticleRoom ? capacity : initialParticleRoom;
    return room > first ? room : first;
}

void ParticleEmitter::reset() {
    // Restarting from the stored seed makes the run repeat. The particle array and its room are
    // kept, and only the count drops to zero.
    random = FastRandom(seed);
    phase = 0;
    loopCount = 0;
    emissionRemainder = 0;
    particleCount = 0;
}

// ---- GPU ----

void ParticleEmitter::upload(GraphicsContext& context, bool flag) {
    RenderableSurfaceBase::upload(context, flag);
    for (SharedPointer<Mesh>& mesh : meshes)
        for (int s = 0; s < mesh->nSurfaces(); ++s)
            mesh->surface(s)->upload(context, flag);
    currentBuffer = 0;
    uint32_t* words = context.meshSurfaceNodes[repositorySlot].words;
    // Only the first use in a context creates the buffers. The base class and mesh surfaces above
    // are uploaded on every call, just as removeFrom() releases them on every call.
    if (words[useCountWord]++ != 0)
        return;
    GLuint names[2] = {};
    gl->GenBuffers(2, names);
    const uint32_t bytes = uint32_t(drawingRoom()) * vertexBytesPerParticle;
    for (int b = 0; b < 2; ++b) {
        gl->BindBuffer(GL_ARRAY_BUFFER, names[b]);
        // A null pointer reserves storage without filling it.
        gl->BufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_DRAW);
        words[bufferWord + b] = names[b];
        words[sizeWord + b] = bytes;
    }
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleEmitter::removeFrom(GraphicsContext& context) {
    RenderableSurfaceBase::removeFrom(context);
    for (SharedPointer<Mesh>& mesh : meshes)
        for (int s = 0; s < mesh->nSurfaces(); ++s)
            mesh->surface(s)->removeFrom(context);
    if (repositorySlot >= context.meshSurfaceNodes.getCount())
        return;
    uint32_t* words = context.meshSurfaceNodes[repositorySlot].words;
    // Without this test the unsigned count would wrap around on the decrement below.
    if (words[useCountWord] == 0)
        return; // never uploaded here
    if (--words[useCountWord] != 0)
        return;
    const GLuint names[2] = {words[bufferWord], words[bufferWord + 1]};
    gl->DeleteBuffers(2, names);
    for (int b = 0; b < 2; ++b) {
        // Cleared names and sizes keep the words from referring to deleted buffers.
        words[bufferWord + b] = 0;
        words[sizeWord + b] = 0;
    }
}

// ---- renderable ----

void ParticleEmitter::addTo(Space& node, Scene& scene) {
    // An emitter without capacity does not enter the scene. The removal below tests the same
    // value, so capacity must not change while the emitter is in a scene.
    if (capacity != 0)
        Renderable::addTo(node, scene);
}

void ParticleEmitter::removeFrom(Space& node, Scene& scene) {
    if (capacity != 0)
        Renderable::removeFrom(node, scene);
}

void ParticleEmitter::removeSurface(int) {
    fatal("ParticleEmitter::removeSurface: an emitter keeps its only surface");
}

void ParticleEmitter::getBoundingSphere(const Space&, BoundingSphere_float& out) const {
    // The radius is practically unlimited, so this sphere says nothing about where the particles
    // are.
    out = BoundingSphere_float(Point3_float(0, 0, 0), 1e15f);
}

int ParticleEmitter::bound(const Space&, const Camera&) {
    // Both overloads look only at whether particles are alive; the camera or frustum has no
    // influence.
    return particleCount > 0 ? 3 : 0;
}

int ParticleEmitter::bound(const Frustum&, const Matrix_float&) const {
    return particleCount > 0 ? 3 : 0;
}

float ParticleEmitter::intersectSegmentMin(const Space&, const Point3_float&, const Vector3_float&,
                                           const RenderableSurface*& hit) const {
    // Segments do not hit an emitter: hit is null for any input.
    hit = nullptr;
    return 2;
}

unsigned ParticleEmitter::getModelMatrix(const Space& node, Matrix_float& out) const {
    // A non-local emitter ignores its node and draws with the identity, for which the mirroring
    // result is 0.
    if (!isLocal()) {
        out = Matrix_float::identity;
        return 0;
    }
    out = node.currentWorldMatrix();
    return mirroring(out);
}

// ---- animatable ----

void ParticleEmitter::animatableSet(int, bool value) {
    // True sets the emission-off bit and so stops emission; the other bits of flags are untouched.
    if (value)
        flags |= flagEmissionOff;
    else
        flags &= ~flagEmissionOff;
}

void ParticleEmitter::animatableSet(int targetSlot, float value) {
    // The float form is a threshold: 0.5 still counts as false, 0.6 as true.
    animatableSet(targetSlot, value > 0.5f);
}

void ParticleEmitter::addTo(ModelMeta& meta) {
    Animatable::addTo(meta);
    if (Material* own = material())
        meta.add(*own);
    if (kind() != 2)
        return;
    auto* collection = static_cast<ModelComponentCollection_Mesh*>(meta.addModelComponent(0xB001));
    if (!collection)
        return;
    for (SharedPointer<Mesh>& mesh : meshes)
        if (collection->indexOf(*mesh) < 0)
            collection->meshes.add(mesh);
}

} // namespace Fp
} // namespace Qo
