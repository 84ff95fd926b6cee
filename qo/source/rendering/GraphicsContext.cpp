/*
 * Keeps a CPU-side copy of one GL context's culling, depth, blend and vertex attribute state, so
 * that setters can skip GL calls that would change nothing. The copy holds only while state
 * changes go through it; after outside GL calls, syncCachedStates writes it all back. Construction
 * makes the view current, probes extensions, pushes the defaults, then creates the managers and a
 * shared quad index buffer. Per-texture GL names come from the bitmap manager's records. When the
 * view has a colour-only frame buffer, the depth buffer and its clear are put off until
 * attachDepth or a combined clear needs them.
 */
#include "Qo/GraphicsContext.h"

#include <cstring>

#include "Qo/BitmapManager.h"
#include "Qo/Fatal.h"
#include "Qo/FrameBuffer.h"
#include "Qo/GlDispatch.h"
#include "Qo/GlView.h"
#include "Qo/MaterialManager.h"
#include "Qo/SimpleMeshSurfaceRepository.h"
#include "Qo/Texture.h"

namespace Qo {

namespace {

constexpr GLenum Gl_TextureMaxAnisotropy = 0x84FE; // EXT_texture_filter_anisotropic

// Matches whole words only, because one extension name can be the start of another: in a list
// holding just GL_EXT_texture_compression_s3tc_srgb, a search for GL_EXT_texture_compression_s3tc
// hits, sees '_' after the match and goes on. A null list, which GL returns on error, counts as no
// extensions.
bool hasExtension(const GLubyte* list, const char* name) {
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = reinterpret_cast<const char*>(list); (p = std::strstr(p, name)) != nullptr;
         p += length) {
        const bool startsWord = p == reinterpret_cast<const char*>(list) || p[-1] == ' ';
        if (startsWord && (p[length] == ' ' || p[length] == '\0'))
            return true;
    }
    return false;
}

void setEnabled(GLenum cap, bool on) {
    if (on)
        gl->Enable(cap);
    else
        gl->Disable(cap);
}

} // namespace

GraphicsContext::GraphicsContext(Display& display_, GlView* view_) : display(display_), view(view_) {
    // Safe before the context is current: registering only links this object into the list and
    // grows meshSurfaceNodes, without a GL call.
    simpleMeshSurfaceRepository.registerContext(*this);
    view->m_autoResize = true; // a window that changes size gets a new surface
    makeCurrent();

    // The extension list is read once; the entry point is looked up only when listed.
    const GLubyte* extensions = gl->GetString(GL_EXTENSIONS);
    hasTextureCompressionS3tc = hasExtension(extensions, "GL_EXT_texture_compression_s3tc");
    hasTextureCompressionPvrtc = hasExtension(extensions, "GL_IMG_texture_compression_pvrtc");
    hasTextureFilterAnisotropic = hasExtension(extensions, "GL_EXT_texture_filter_anisotropic");
    hasElementIndexUint = hasExtension(extensions, "GL_OES_element_index_uint");
    if (hasExtension(extensions, "GL_EXT_discard_framebuffer")) {
        if (!gl->DiscardFramebufferEXT)
            gl->DiscardFramebufferEXT = reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(
                view->getProcAddress("glDiscardFramebufferEXT"));
        hasDiscardFramebuffer = gl->DiscardFramebufferEXT != nullptr;
    }
    if (hasExtension(extensions, "GL_OES_mapbuffer")) {
        if (!gl->MapBufferOES)
            gl->MapBufferOES =
                reinterpret_cast<PFNGLMAPBUFFEROESPROC>(view->getProcAddress("glMapBufferOES"));
        if (!gl->UnmapBufferOES)
            gl->UnmapBufferOES =
                reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(view->getProcAddress("glUnmapBufferOES"));
        // Both entry points must exist, since a buffer that was mapped has to be unmapped again
        // before GL can draw from it.
        hasMapBuffer = gl->MapBufferOES != nullptr && gl->UnmapBufferOES != nullptr;
    }

    cullEnabled = false;
    cullFace = GL_BACK;
    depthTest = false;
    depthWrite = false;
    blend = false;
    // Source factor in the high 16 bits, destination in the low 16: GL_ONE is 1 and GL_ZERO is 0,
    // so this is 0x00010000. syncCachedStates splits it the same way.
    blendFunc = (uint32_t(GL_ONE) << 16) | GL_ZERO;
    vertexAttribMask = 0;
    currentProgram = 0;
    syncCachedStates();

    bitmapManager = new BitmapManager(*this);
    materialManager = new MaterialManager(*this);

    // Quad k, first vertex v = 4k: (v, v+1, v+2) and (v+3, v+2, v+1).
    Array<uint16_t> indices(quadCount * 6);
    // Quad 1 gives 4, 5, 6 and 7, 6, 5; with vertices in strip order both triangles wind the same
    // way, so face culling treats them alike. The highest index, 4 * quadCount - 1, must fit in 16
    // bits, which limits quadCount to 16384.
    for (int k = 0; k < quadCount; ++k) {
        const uint16_t v = uint16_t(4 * k);
        uint16_t* q = &indices[6 * k];
        q[0] = v;
        q[1] = uint16_t(v + 1);
        q[2] = uint16_t(v + 2);
        q[3] = uint16_t(v + 3);
        q[4] = uint16_t(v + 2);
        q[5] = uint16_t(v + 1);
    }
    gl->GenBuffers(1, &quadIndexBuffer);
    gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer);
    gl->BufferData(GL_ELEMENT_ARRAY_BUFFER, quadIndexBytes, indices.getItems(), GL_STATIC_DRAW);
    gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// GL deletes act on the current context, so it is made current first. The managers unlink
// themselves from their repositories as they go, and the view is deleted last because makeCurrent
// and the GL calls before it depend on it.
GraphicsContext::~GraphicsContext() {
    makeCurrent();
    if (quadIndexBuffer)
        gl->DeleteBuffers(1, &quadIndexBuffer);
    delete materialManager;
    delete bitmapManager;
    simpleMeshSurfaceRepository.unregisterContext(*this);
    delete view;
}

void GraphicsContext::makeCurrent() {
    view->makeCurrent();
}

void GraphicsContext::swap() {
    makeCurrent();
    if (hasDiscardFramebuffer) {
        // The window's own frame buffer names its depth buffer differently.
        const GLenum depth = view->m_frameBuffer ? GL_DEPTH_ATTACHMENT : GL_DEPTH_EXT;
        gl->DiscardFramebufferEXT(GL_FRAMEBUFFER, 1, &depth);
    }
    view->swap();
}

// Writes every cached value to GL without comparing, so it works whatever state GL is in. The
// program is the exception: only the cached value is reset, and no program is bound here.
void GraphicsContext::syncCachedStates() {
    setEnabled(GL_CULL_FACE, cullEnabled);
    gl->CullFace(cullFace);
    setEnabled(GL_DEPTH_TEST, depthTest);
    gl->DepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    setEnabled(GL_BLEND, blend);
    gl->BlendFunc(blendFunc >> 16, blendFunc & 0xFFFF);
    for (unsigned i = 0; i < 16; ++i) {
        if (vertexAttribMask & (1u << i))
            gl->EnableVertexAttribArray(i);
        else
            gl->DisableVertexAttribArray(i);
    }
    currentProgram = 0;
}

// Touches only the arrays whose bit differs. With 0111 cached and 0101 wanted, off is 0010 and on
// is 0, so a single disable is sent.
void GraphicsContext::setVertexAttribArrayEnable(unsigned mask) {
    const unsigned off = vertexAttribMask & ~mask;
    const unsigned on = mask & ~vertexAttribMask;
    for (unsigned i = 0; i < 16; ++i)
        if (off & (1u << i))
            gl->DisableVertexAttribArray(i);
    for (unsigned i = 0; i < 16; ++i)
        if (on & (1u << i))
            gl->EnableVertexAttribArray(i);
    vertexAttribMask = mask;
}

void GraphicsContext::setFaceCulling_(FaceCulling culling) {
    // Turning culling off leaves cullFace as it was, because GL keeps its cull face too; turning
    // it on again for the same face then needs only the enable.
    if (culling == FaceCulling_None) {
        if (cullEnabled) {
            gl->Disable(GL_CULL_FACE);
            cullEnabled = false;
        }
        return;
    }
    if (culling != FaceCulling_Back && culling != FaceCulling_Front)
        return;
    if (!cullEnabled) {
        gl->Enable(GL_CULL_FACE);
        cullEnabled = true;
    }
    const unsigned mode = culling == FaceCulling_Back ? GL_BACK : GL_FRONT;
    if (cullFace != mode) {
        gl->CullFace(mode);
        cullFace = mode;
    }
}

void GraphicsContext::setFrameBuffer(FrameBuffer& frameBuffer) {
    gl->BindFramebuffer(GL_FRAMEBUFFER, frameBuffer.name);
    currentFrameBuffer = &frameBuffer;
    // The detached state belongs to the window's frame buffer alone. depthClearPending is left as
    // it is, so a depth clear waiting for the window survives a detour through another target.
    depthDetached = false;
}

// A null currentFrameBuffer stands for the window. While depthDetached is set, attachDepth has to
// run before a draw that tests or writes depth.
void GraphicsContext::setBackFrameBuffer() {
    currentFrameBuffer = nullptr;
    if (view->m_colourFrameBuffer) {
        gl->BindFramebuffer(GL_FRAMEBUFFER, view->m_colourFrameBuffer);
        depthDetached = true;
        return;
    }
    depthDetached = false;
    view->setBackFrameBuffer();
}

void GraphicsContext::attachDepth() {
    view->setBackFrameBuffer();
    // Must be reset before the clear below, or clear would find depth still detached and merely
    // put the request off again.
    depthDetached = false;
    if (depthClearPending)
        clear(GL_DEPTH_BUFFER_BIT);
}

void GraphicsContext::clear(unsigned bits) {
    if ((bits & GL_DEPTH_BUFFER_BIT) && depthDetached) {
        // Draws that do not test depth neither read nor write it: a clear of depth alone waits
        // for one that does, and a frame without one never pays for it.
        if (bits == GL_DEPTH_BUFFER_BIT) {
            depthClearPending = true;
            return;
        }
        // Dropped before attaching so that attachDepth does not clear depth on its own; the
        // combined clear further down covers it in one call.
        depthClearPending = false;
        attachDepth();
    }
    GLboolean depthWrites = GL_TRUE;
    if (bits & GL_DEPTH_BUFFER_BIT) {
        // Only a clear of the window's depth settles the waiting one; clearing another frame
        // buffer's depth must not cancel it.
        if (!currentFrameBuffer)
            depthClearPending = false;
        // GL's clear obeys the depth write mask, so a masked depth buffer would stay uncleared.
        // The mask is opened for the clear and closed again, which keeps the cached depthWrite
        // true to GL.
        gl->GetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    }
    if (!depthWrites)
        gl->DepthMask(GL_TRUE);
    gl->Clear(bits);
    if (!depthWrites)
        gl->DepthMask(GL_FALSE);
}

void GraphicsContext::unbind() {
    gl->UseProgram(0);
}

uint32_t GraphicsContext::textureName(const Texture& texture) const {
    const BitmapManager::Record* record = bitmapManager->find(texture.repositoryIndex);
    if (!record)
        fatal("GraphicsContext: the texture has no slot on this context");
    return record->name;
}

void GraphicsContext::bindTexture(const Texture& texture, int maxAnisotropy, bool withoutLevels) {
    BitmapManager::Record* record = bitmapManager->find(texture.repositoryIndex);
    if (!record)
        fatal("GraphicsContext: the texture has no slot on this context");
    gl->BindTexture(texture.target, record->name);
    // Name 0 means there is no GL texture in this slot; the parameters below would land on GL's
    // default texture object instead.
    if (record->name == 0)
        return;
    // Textures without mipmaps keep their filter: switching one back later would give it a mipmap
    // filter, and GL treats a texture that lacks the levels as incomplete.
    withoutLevels = withoutLevels && record->mipmapped;
    if (withoutLevels != record->levelsSkipped) {
        gl->TexParameteri(texture.target, GL_TEXTURE_MIN_FILTER,
                          withoutLevels ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
        record->levelsSkipped = withoutLevels;
    }
    if (!hasTextureFilterAnisotropic)
        return;
    const auto atLeastOne = [](int value) { return value > 1 ? value : 1; };
    // A request of 0 or less falls back to the texture's own setting, and the result is at least
    // 1, the lowest value GL accepts. A zeroed record counts as 1, so a request for 1 on a new
    // texture sends nothing.
    const int wanted = atLeastOne(maxAnisotropy > 0 ? maxAnisotropy : record->ownMaxAnisotropy);
    if (wanted == atLeastOne(record->maxAnisotropy))
        return;
    gl->TexParameteri(texture.target, Gl_TextureMaxAnisotropy, wanted);
    record->maxAnisotropy = int16_t(wanted);
}

int32_t GraphicsContext::currentTargetHeight() const {
    return currentFrameBuffer ? currentFrameBuffer->height : display.height;
}

} // namespace Qo
