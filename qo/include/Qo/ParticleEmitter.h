#pragma once

// The particle system: an emitter owns an array of particles, a shape that places new
// ones, 24 parameter channels, the force fields that act on its particles and, for mesh
// particles, a list of meshes. It is the renderable (one surface) of the effect element
// node that places it in a model; the game also steps emitters directly.

#include <cstdint>

#include "Qo/Animatable.h"
#include "Qo/Array.h"
#include "Qo/IString.h"
#include "Qo/Material.h"
#include "Qo/Math.h"
#include "Qo/Mesh.h"
#include "Qo/Particle.h"
#include "Qo/Random.h"
#include "Qo/Renderable.h"
#include "Qo/SharedPointer.h"
#include "Qo/SimpleMeshSurfaceRepository.h"

namespace Qo {

class InputStream;
class ModelMeta;

namespace Fp {

class ForceField;
class ParticleEmitterShape;

// One turn of sines (entry i = sin(i 2 pi / 1024)), filled by the first emitter built.
extern float psSinTable[1024];
extern bool psSinTableInitialized;

class ParticleEmitter : public RenderableSurface,
                        public Renderable,
                        public Animatable,
                        public SimpleMeshSurfaceManager {
public:
    static constexpr uint32_t flagMirrorU = 0x2;
    static constexpr uint32_t flagMirrorV = 0x4;
    static constexpr uint32_t flagLooping = 0x10000;
    static constexpr uint32_t flagLocal = 0x20000;
    static constexpr uint32_t flagRotationSign = 0x40000;
    static constexpr uint32_t flagEmissionOff = 0x80000;
    static constexpr uint32_t animationModeMask = 0x300000;
    static constexpr int animationModeShift = 20;
    static constexpr uint32_t kindMask = 0x6000000;
    static constexpr int kindShift = 25;
    static constexpr uint32_t flagSpreadBirths = 0x10000000;
    static constexpr uint32_t category = 0x202000;
    // Words of the context's manager node: use count, the two buffer names, their sizes.
    static constexpr int useCountWord = 1;
    static constexpr int bufferWord = 2;
    static constexpr int sizeWord = 4;
    static constexpr int vertexBytesPerParticle = 144;
    // Records a loaded emitter starts with (fewer when its capacity is smaller); the array
    // and the vertex buffers grow from there toward the capacity as particles are emitted,
    // so that a model's capacities alone never claim memory.
    static constexpr int initialParticleRoom = 64;

    enum Channel {
        emissionRate,
        lifetimeMin,
        lifetimeMax,
        speedMin,
        speedMax,
        unused5,
        unused6,
        unused7,
        unused8,
        sizeMin,
        sizeMax,
        rotationMin,
        rotationMax,
        widthOverLife,
        heightOverLife,
        rotationOverLife,
        redOverLife,
        greenOverLife,
        blueOverLife,
        alphaOverLife,
        speedOverLife,
        accelerationX,
        accelerationY,
        accelerationZ,
        channelCount
    };

    IString name;
    SharedPointer<Material> emitterMaterial;
    uint32_t seed = 0;
    float cycleDuration = 0;
    float phase = 0;
    uint32_t flags = 0;
    int32_t loopCount = 0;
    float emissionRemainder = 0;
    Particle* particles = nullptr; // particleRoom records, owned
    int32_t particleCount = 0;
    int32_t capacity = 0;
    // Records allocated in particles: at most capacity, at least particleCount.
    int32_t particleRoom = 0;
    ParticleEmitterShape* shape = nullptr; // owned
    ParticleParameter channels[channelCount];
    float rotationOffsetMin = 0;
    float rotationOffsetMax = 0;
    float stretchBase = 0;
    float stretchPerSpeed = 0;
    float prewarmTime = 0;
    float prewarmStep = 0;
    int32_t frameColumns = 0;
    int32_t frameRows = 0;
    int32_t frameCount = 0;
    float frameRate = 0;
    int32_t frameLoopStart = 0;
    int32_t frameCycles = 0;
    // Node indices from the record until the effect element resolves them into forceFields.
    DynamicArray<uint32_t> forceFieldIndices;
    DynamicArray<ForceField*> forceFields;
    DynamicArray<SharedPointer<Mesh>> meshes;
    FastRandom random;
    Matrix_float previousMatrix = Matrix_float::identity;
    int32_t repositorySlot = -1;
    // The vertex buffer the next draw fills; drawing flips it.
    mutable int32_t currentBuffer = 0;
    // The fill routine: 0 the general one, 1-6 those for common channel set-ups.
    int32_t optimizeType = -1;

    ParticleEmitter();
    ~ParticleEmitter() override;
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // The record body. False, with the stream failed, for a truncated or malformed record: a
    // material or mesh index outside the meta's tables, an unknown shape, a negative
    // capacity, texture animation whose column count is not a power of two, looping frames
    // whose loop start is not below the frame count. A larger capacity is clamped. Room is
    // made for the first particles only (initialParticleRoom).
    bool load(InputStream& stream, ModelMeta& meta);
    // deep: the material is cloned (and the clone joins the material repository).
    void cloneInto(bool deep, ParticleEmitter& target) const;
    void reset();
    // One simulation step of dt seconds with the emitter at emitterMatrix.
    void process(float dt, const Matrix_float& emitterMatrix);
    // Node indices into the meta's nodes become fields; false (a bad reference) when one
    // names no force field.
    bool resolveForceFields(const ModelMeta& meta);

    uint32_t kind() const { return (flags & kindMask) >> kindShift; }
    uint32_t animationMode() const { return (flags & animationModeMask) >> animationModeShift; }
    bool isLocal() const { return (flags & flagLocal) != 0; }
    // Picks the fastest fill routine that writes what the general one writes for the
    // current kind, flags and channels.
    void setOptimizeType();

    // ---- drawing ----
    // The four vertices (position, u, v, r, g, b, a) of every live particle, in array order,
    // facing the camera whose world matrix is cameraMatrix, turned by orientation (0-3
    // quarter turns); modelMatrix places a local emitter. Returns 6 x the live count.
    int fillSpriteVertexBuffer(void* out, const Matrix_float& modelMatrix, const Matrix_float& cameraMatrix,
                               int orientation) const;
    // One quad per live particle through this context's current vertex buffer and one
    // indexed draw; the buffers then swap.
    void renderSprite(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                      unsigned flags) const;
    // The first mesh once per live particle, turned, scaled and placed by the particle.
    void renderMesh(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                    unsigned flags) const;

    // ---- surface ----
    // The base upload, the meshes' surfaces, then this context's two stream-draw vertex
    // buffers, made by the context's first user for drawingRoom() particles; a draw of more
    // particles grows the buffer it fills.
    void upload(GraphicsContext& context, bool flag) override;
    // The last user of a context deletes its buffers.
    void removeFrom(GraphicsContext& context) override;
    Material* material() const override { return emitterMaterial.get(); }
    void setMaterial(Material& material) override { emitterMaterial = &material; }
    // Nothing without live particles; mesh particles through renderMesh, sprites through
    // renderSprite.
    void render(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                unsigned pass) const override;

    // ---- renderable ----
    // Only an emitter with room for particles enters or leaves the scene.
    void addTo(Space& node, Scene& scene) override;
    void removeFrom(Space& node, Scene& scene) override;
    int nSurfaces() const override { return 1; }
    const RenderableSurface* surface(int) const override { return this; }
    RenderableSurface* surface(int) override { return this; }
    // An emitter's only surface cannot go (a programming error).
    void removeSurface(int i) override;
    // Centre 0, radius 1e15: never culled by its bounds.
    void getBoundingSphere(const Space& node, BoundingSphere_float& out) const override;
    // 3 (partly inside) with live particles, 0 (outside) without.
    int bound(const Space& node, const Camera& camera) override;
    int bound(const Frustum& frustum, const Matrix_float& modelView) const override;
    // Never hit: 2.
    float intersectSegmentMin(const Space& node, const Point3_float& start, const Vector3_float& direction,
                              const RenderableSurface*& hit) const override;
    // A local emitter: the node's world matrix; otherwise the identity.
    unsigned getModelMatrix(const Space& node, Matrix_float& out) const override;

    // ---- animatable ----
    uint32_t animatableCategory() const override { return category; }
    const IString* animatableName() const override { return &name; }
    // Emission off for true (or a float above 0.5), on otherwise.
    void animatableSet(int targetSlot, bool value) override;
    void animatableSet(int targetSlot, float value) override;
    using Animatable::animatableSet;
    // The emitter as an animatable, its material, and for mesh particles each mesh into the
    // model's mesh collection once.
    void addTo(ModelMeta& meta);

private:
    // Doubles the particle array (at least initialParticleRoom, at most capacity), keeping
    // the live particles; false when it is at the capacity already.
    bool growParticles();
    // Particles the vertex buffers are sized for: the array's room, at least the live count
    // and the initial room (within the capacity).
    int32_t drawingRoom() const;
    // A keyed channel's segment holding age, from key 1 on (at most 255).
    static uint32_t segmentOf(const ParticleParameter& channel, float age);
    void wrapFrame(Particle& particle) const;
    void ageParticles(float dt);
    void moveParticles(float dt);
    void createParticles(int count, float h, const Matrix_float& emitterMatrix, const Matrix_float& inverse,
                         float scale);
    void birthFrame(int k, int count, const Matrix_float& emitterMatrix, Matrix_float& out) const;
    float channelIntegral(float a, float b) const { return channels[emissionRate].integrate(a, b); }

    // Where the mapping extension is missing, vertices are written here and sent up.
    mutable DynamicArray<float> m_vertexBlock;
};

} // namespace Fp
} // namespace Qo
