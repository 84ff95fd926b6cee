/*
 * Builds an off-screen render target on one graphics context: a GL framebuffer with a colour
 * texture and a depth renderbuffer, either of which may be absent. The colour and depth objects
 * are embedded here but registered in bitmapRepository, and their repositoryIndex selects their
 * record in the context's bitmapManager. Construction only registers them; initialize creates the
 * GL objects, and resize and the destructor take them down through deleteGlObjects.
 */
#include "Qo/FrameBuffer.h"

#include "Qo/BitmapManager.h"
#include "Qo/Fatal.h"
#include "Qo/GlDispatch.h"
#include "Qo/GraphicsContext.h"

namespace Qo {

namespace {

// The depth record holds a renderbuffer name, not a texture name. It is returned by reference so
// that initialize can store the name and deleteGlObjects can zero it.
BitmapManager::Record& depthRecord(GraphicsContext& ctx, const PlaneTexture& depth) {
    BitmapManager::Record* record = ctx.bitmapManager->find(depth.repositoryIndex);
    if (!record)
        fatal("FrameBuffer: the depth buffer has no slot on this context");
    return *record;
}

} // namespace

FrameBuffer::FrameBuffer() {
    // The frame buffer's own references keep the embedded textures from being deleted
    // through the repository's.
    colour.addOwnerReference();
    depth.addOwnerReference();
    bitmapRepository.add(colour, true);
    bitmapRepository.add(depth, true);
}

FrameBuffer::~FrameBuffer() {
    // The GL objects go first, while repositoryIndex still leads to their records. Without a
    // context, initialize has never run and there is nothing to delete.
    if (context) {
        deleteGlObjects();
        if (context->currentFrameBuffer == this)
            context->currentFrameBuffer = nullptr;
    }
    bitmapRepository.remove(colour);
    bitmapRepository.remove(depth);
    colour.dropOwnerReference();
    depth.dropOwnerReference();
}

void FrameBuffer::initialize(GraphicsContext& ctx, const FrameBufferConfig& config) {
    context = &ctx;
    width = config.width;
    height = config.height;
    ctx.makeCurrent();
    gl->GenFramebuffers(1, &name);
    gl->BindFramebuffer(GL_FRAMEBUFFER, name);
    ctx.depthDetached = false;
    colour.width = width;
    colour.height = height;
    colour.nMipmaps = 1;
    colour.format = PixelFormat(config.colourFormat);
    if (config.colourFormat != PixelFormat_None) {
        colour.createOn(ctx);
        const GLuint texture = ctx.bitmapManager->records[colour.repositoryIndex].name;
        // GL's default minifying filter expects a mipmap chain, and this texture has one level, so
        // a filter without mipmaps must be set before it can be sampled.
        gl->BindTexture(GL_TEXTURE_2D, texture);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    depth.width = width;
    depth.height = height;
    depth.nMipmaps = 1;
    depth.format = PixelFormat(config.depthFormat);
    if (config.depthFormat != PixelFormat_None) {
        GLuint renderbuffer = 0;
        gl->GenRenderbuffers(1, &renderbuffer);
        gl->BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        // Whatever the recorded code, the buffer is 16-bit depth.
        gl->RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
        gl->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
        depthRecord(ctx, depth).name = renderbuffer;
    }
}

void FrameBuffer::deleteGlObjects() {
    context->makeCurrent();
    gl->DeleteFramebuffers(1, &name);
    name = 0;
    if (colour.format != PixelFormat_None)
        colour.removeFrom(*context);
    if (depth.format != PixelFormat_None) {
        GLuint& renderbuffer = depthRecord(*context, depth).name;
        gl->DeleteRenderbuffers(1, &renderbuffer);
        renderbuffer = 0;
    }
}

// The formats are read back from the two textures, since the config is not kept. The pixels are
// lost. Before initialize the call does nothing and does not record the new size.
void FrameBuffer::resize(int newWidth, int newHeight) {
    if (!context)
        return;
    deleteGlObjects();
    FrameBufferConfig config;
    config.width = newWidth;
    config.height = newHeight;
    config.colourFormat = colour.format;
    config.depthFormat = depth.format;
    initialize(*context, config);
}

// The caller receives a heap object and ends its life with removeFrameBuffer, which deletes it.
FrameBuffer* GraphicsContext::addFrameBuffer(const FrameBufferConfig& config) {
    FrameBuffer* frameBuffer = new FrameBuffer;
    frameBuffer->initialize(*this, config);
    return frameBuffer;
}

void GraphicsContext::removeFrameBuffer(FrameBuffer& frameBuffer) {
    delete &frameBuffer;
}

} // namespace Qo
