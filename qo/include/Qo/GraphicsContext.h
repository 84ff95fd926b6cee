#pragma once

// The display surface and the graphics context that draws on it: the GL context (through
// its view), the per-context managers of textures, materials, simple mesh surfaces and
// GLSL objects, a cache of the GL states the engine switches most and the shared quad
// index buffer.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/GlslManager.h"

namespace Qo {

class BitmapManager;
class FrameBuffer;
struct FrameBufferConfig;
class GlView;
class MaterialManager;
class Texture;

struct DisplayConfig {
    int32_t width;
    int32_t height;
    DisplayConfig() {} // the caller fills both
};

class Display {
public:
    int32_t width; // pixels, from the configuration, then from every surface the view makes
    int32_t height;
    uint8_t resized; // set whenever the view writes a new surface size; the main loop clears it

    explicit Display(const DisplayConfig& config) : width(config.width), height(config.height), resized(0) {}
};

enum FaceCulling { FaceCulling_None = 0, FaceCulling_Back = 1, FaceCulling_Front = 2 };

// Per-context GL buffers of one simple mesh surface: sixteen words whose use belongs to
// the surface kind (a use count, buffer names and sizes).
struct SimpleMeshSurfaceManagerNode {
    uint32_t words[16];
};

class GraphicsContext {
public:
    // Shared quad indices: six per quad, for this many quads.
    static constexpr int quadCount = 16384;
    static constexpr int quadIndexBytes = quadCount * 6 * 2;

    int32_t orientation = 0; // read by sprite drawing; nothing changes it after construction
    Display& display;
    BitmapManager* bitmapManager = nullptr; // owned
    MaterialManager* materialManager = nullptr;
    GraphicsContext* previous = nullptr; // the simple-mesh-surface repository's context list
    GraphicsContext* next = nullptr;
    DynamicArray<SimpleMeshSurfaceManagerNode> meshSurfaceNodes;
    FrameBuffer* currentFrameBuffer = nullptr; // null while the view's frame buffer is bound
    GlslManager glslManager;
    GlView* view; // owned

    // The state cache: every setter compares with it before calling GL.
    bool cullEnabled = false;
    unsigned cullFace = 0;
    bool depthTest = false;
    bool depthWrite = false;
    bool blend = false;
    uint32_t blendFunc = 0; // source factor in the high 16 bits, destination in the low
    uint32_t vertexAttribMask = 0;
    uint32_t currentProgram = 0;
    uint32_t quadIndexBuffer = 0;
    // The view's frame buffer is bound without its depth buffer (its colour frame buffer), and
    // a clear of that depth buffer waits for the first draw that tests depth.
    bool depthDetached = false;
    bool depthClearPending = false;
    // Set by the scene around a run of surfaces each drawn at least at its texture's size (a
    // texel covers a pixel or more), so that a material may bind its texture without mip levels.
    bool drawsMagnified = false;

    // Driver extensions, probed once at construction.
    bool hasDiscardFramebuffer = false;
    bool hasTextureCompressionS3tc = false;  // else DXT levels go up decoded
    bool hasTextureCompressionPvrtc = false; // else PVRTC levels are not sent
    bool hasTextureFilterAnisotropic = false;
    bool hasElementIndexUint = false; // else 32-bit index lists are not drawn
    bool hasMapBuffer = false;        // else streamed vertices go up with glBufferSubData

    // Takes ownership of the view, whose GL context must be usable; makes it current,
    // writes the initial states and builds the quad index buffer.
    GraphicsContext(Display& display, GlView* view);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    void makeCurrent();
    void swap();
    // Writes every cached state to GL and forgets the current program.
    void syncCachedStates();
    void setVertexAttribArrayEnable(unsigned mask);
    void setFaceCulling_(FaceCulling culling);
    // Binds the frame buffer's GL object and records it as current.
    void setFrameBuffer(FrameBuffer& frameBuffer);
    // Records no current frame buffer and binds the view's: its colour alone where the view has
    // such a frame buffer (the depth buffer is attached by the first draw that tests depth).
    void setBackFrameBuffer();
    // Called before every draw: a draw that tests depth on the view's colour frame buffer binds
    // the whole one first and does the depth clear that waits.
    void prepareDraw() {
        if (depthDetached && depthTest)
            attachDepth();
    }
    // Binds the view's whole frame buffer (colour and depth) and does a waiting depth clear.
    void attachDepth();
    // Clears the bound target's buffers (GL bits); on the view's colour frame buffer a clear of
    // depth alone waits for a draw that tests depth.
    void clear(unsigned bits);
    // An off-screen target created and initialised on this context; the caller owns it and
    // gives it back with removeFrameBuffer.
    FrameBuffer* addFrameBuffer(const FrameBufferConfig& config);
    void removeFrameBuffer(FrameBuffer& frameBuffer);
    // One zeroed mesh-surface node per registered simple mesh surface.
    void updateManagers();
    // No program in GL; the cache keeps its value until the next syncCachedStates.
    void unbind();
    // The texture's GL name on this context (its bitmap-manager record); a texture without
    // a slot on the context is a programming error.
    uint32_t textureName(const Texture& texture) const;
    // Binds the texture to the active unit with the anisotropy a sampler states (0: none, the
    // texture's own). GL hears of the anisotropy only where the GPU has the extension and the
    // object holds another one. `withoutLevels`: a mipmapped texture minifies plainly
    // (linearly from its largest level), for a surface where no pixel would reach a smaller
    // level: the same pixels without working out a level per pixel, which a software rasteriser
    // pays for on every pixel.
    void bindTexture(const Texture& texture, int maxAnisotropy, bool withoutLevels = false);
    // Pixel height of the bound target: the current frame buffer's, else the display's.
    int32_t currentTargetHeight() const;
};

} // namespace Qo
