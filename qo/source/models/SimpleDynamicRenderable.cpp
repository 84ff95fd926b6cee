/*
 * Draws geometry whose vertices and indices the program rewrites at run time. The layout and
 * counts are set up first, upload then creates several sets of GL buffers, and the lock and unlock
 * calls fill the set chosen by currentSet before render draws from it or from another set. Buffer
 * names, sizes and use counts live in per-context word tables reached through bufferSlots, so one
 * object can be uploaded on several contexts. Each upload needs a matching removeFrom, and the
 * last one deletes the buffers.
 */
#include "Qo/SimpleDynamicRenderable.h"

#include "Qo/Bounds.h"
#include "Qo/Fatal.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Log.h"
#include "Qo/PassParameters.h"

namespace Qo {

namespace {

// Indexed directly by a range's primitive number, so the order is fixed; render checks for 0 to 5
// before the lookup.
constexpr GLenum primitiveModes[6] = {GL_POINTS,    GL_LINES,        GL_LINE_STRIP,
                                      GL_TRIANGLES, GL_TRIANGLE_FAN, GL_TRIANGLE_STRIP};

uint32_t bytesOf(int32_t count, int32_t size) {
    if (count <= 0 || size <= 0)
        return 0;
    return uint32_t(int64_t(count) * int64_t(size));
}

} // namespace

// The low two bits hold the component count less one, and the next two the power of two of a
// component's size. Type 9 gives (1 + 1) << 2 = 8 bytes. Once the low two bits are masked off,
// values from 76 up take 4 bytes instead.
int VertexElement::sizeOf(uint32_t type) {
    if ((type & 0xFFC) > 75)
        return 4;
    return int(((type & 3) + 1) << ((type >> 2) & 3));
}

SimpleDynamicRenderable::SimpleDynamicRenderable() {
    // The node is its own renderable: the owner reference keeps the pointer below from
    // ever deleting it.
    Fp::Renderable::addOwnerReference();
    renderable = this;
    // Each buffer set gets its own slot number, which wordsOf later uses as an index into any
    // context's table.
    for (int32_t& slot : bufferSlots)
        slot = simpleMeshSurfaceRepository.addLocked(*this);
}

SimpleDynamicRenderable::~SimpleDynamicRenderable() {
    // Cleared while the owner reference is still held, so letting go of the pointer cannot delete
    // the object a second time. The owner reference is dropped last for the same reason.
    renderable = nullptr;
    for (int32_t& slot : bufferSlots) {
        if (slot >= 0)
            simpleMeshSurfaceRepository.removeLocked(slot);
        slot = -1;
    }
    dynamicMaterial = nullptr;
    Fp::Renderable::dropOwnerReference();
}

int SimpleDynamicRenderable::addVertexElement(VertexElementType type, VertexElementUsage usage,
                                              int usageIndex) {
    if (elementCount >= maxElements)
        fatal("SimpleDynamicRenderable::addVertexElement: more than 16 elements");
    // A new element starts at the furthest end of the existing ones, so elements are packed
    // without padding: after a 12-byte and a 4-byte element the next offset is 16. The offset is
    // returned for the caller to write at.
    uint32_t offset = 0;
    for (int i = 0; i < elementCount; ++i) {
        const uint32_t end = elements[i].offset + uint32_t(VertexElement::sizeOf(elements[i].type));
        if (end > offset)
            offset = end;
    }
    VertexElement& e = elements[elementCount++];
    e.type = type;
    e.offset = offset;
    e.stream = 0;
    e.one = 1;
    e.usage = usage;
    e.usageIndex = uint8_t(usageIndex);
    return int(offset);
}

// Returns the new stream's index, or -1 when the table is full. The stride is taken as given and
// is not checked against the elements.
int SimpleDynamicRenderable::addStream(int stride) {
    if (streamCount >= maxStreams)
        return -1;
    streamStrides[streamCount] = stride;
    return streamCount++;
}

// Returns null when the slot is negative or beyond this context's table, so callers must test the
// result.
uint32_t* SimpleDynamicRenderable::wordsOf(GraphicsContext& context, int set) const {
    const int slot = bufferSlots[set];
    if (slot < 0 || slot >= context.meshSurfaceNodes.getCount())
        return nullptr;
    return context.meshSurfaceNodes[slot].words;
}

// ---- buffers ----

void SimpleDynamicRenderable::upload(GraphicsContext& context, bool flag) {
    // The base upload already updates the context's managers; without a material that has to be
    // done here, before wordsOf is asked for the table entries.
    if (material())
        RenderableSurfaceBase::upload(context, flag);
    else
        context.updateManagers();
    currentSet = 0;
    bool first = false;
    for (int set = 0; set < setCount; ++set) {
        uint32_t* words = wordsOf(context, set);
        if (!words)
            return;
        // The counts of all sets rise together, so the value left by the last set speaks for all
        // of them.
        first = words[useCountWord]++ == 0;
    }
    // Later uploads on the same context only add to the use count. Changing vertexCount or
    // indexCount in between does not resize the existing buffers.
    if (!first)
        return;
    for (int set = 0; set < setCount; ++set) {
        uint32_t* words = wordsOf(context, set);
        for (int j = 0; j < streamCount; ++j) {
            GLuint name = 0;
            gl->GenBuffers(1, &name);
            const uint32_t bytes = bytesOf(vertexCount, streamStrides[j]);
            gl->BindBuffer(GL_ARRAY_BUFFER, name);
            // A null source reserves storage without filling it; the contents come later through
            // the lock and unlock pair.
            gl->BufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_DRAW);
            words[streamBufferWord + j] = name;
            words[streamSizeWord + j] = bytes;
        }
        if (indexType != 0) {
            GLuint name = 0;
            gl->GenBuffers(1, &name);
            // indexType doubles as a size factor: 1 gives 2-byte indices and 2 gives 4-byte ones.
            const uint32_t bytes = bytesOf(indexCount, 2 * indexType);
            gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
            gl->BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_DRAW);
            words[indexBufferWord] = name;
            words[indexSizeWord] = bytes;
        }
    }
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
    gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void SimpleDynamicRenderable::removeFrom(GraphicsContext& context) {
    if (material())
        RenderableSurfaceBase::removeFrom(context);
    bool last = false;
    for (int set = 0; set < setCount; ++set) {
        uint32_t* words = wordsOf(context, set);
        if (!words || words[useCountWord] == 0)
            return; // no slot, or never uploaded here
        // Mirrors the counting in upload: buffers go only when the last use on this context ends.
        last = --words[useCountWord] == 0;
    }
    if (!last)
        return;
    for (int set = 0; set < setCount; ++set) {
        uint32_t* words = wordsOf(context, set);
        const int names[3] = {streamBufferWord, streamBufferWord + 1, indexBufferWord};
        const int sizes[3] = {streamSizeWord, streamSizeWord + 1, indexSizeWord};
        for (int k = 0; k < 3; ++k) {
            const GLuint name = words[names[k]];
            if (name != 0)
                gl->DeleteBuffers(1, &name);
            // Zeroed names make lock return null and keep a buffer from being deleted twice.
            words[names[k]] = 0;
            words[sizes[k]] = 0;
        }
    }
}

// Gives the caller memory to write to: the mapped buffer itself, or a block in main memory when
// the context cannot map. Mapped memory is write-only, and GL does not allow drawing from a buffer
// that is still mapped, so unlock must come before render.
void* SimpleDynamicRenderable::lock(GraphicsContext& context, unsigned target, uint32_t name, uint32_t bytes,
                                    DynamicArray<uint8_t>& block) {
    if (name == 0)
        return nullptr;
    if (!context.hasMapBuffer) {
        // The block only grows, so it is reused from one lock to the next.
        if (block.getCount() < int(bytes))
            block.resize(int(bytes));
        return block.getItems();
    }
    gl->BindBuffer(target, name);
    return gl->MapBufferOES(target, GL_WRITE_ONLY_OES);
}

void SimpleDynamicRenderable::unlock(GraphicsContext& context, unsigned target, uint32_t name, uint32_t bytes,
                                     const DynamicArray<uint8_t>& block) {
    if (name == 0)
        return;
    // Bound again because other code may have changed the binding since lock.
    gl->BindBuffer(target, name);
    if (context.hasMapBuffer)
        gl->UnmapBufferOES(target);
    else if (bytes != 0 && block.getCount() >= int(bytes))
        gl->BufferSubData(target, 0, GLsizeiptr(bytes), block.getItems());
    gl->BindBuffer(target, 0);
}

void* SimpleDynamicRenderable::lockVertexStream(GraphicsContext& context, int stream) {
    // An out-of-range currentSet is treated like a missing upload and gives null.
    const uint32_t* words = currentSet >= 0 && currentSet < setCount ? wordsOf(context, currentSet) : nullptr;
    if (!words || stream < 0 || stream >= streamCount)
        return nullptr;
    return lock(context, GL_ARRAY_BUFFER, words[streamBufferWord + stream], words[streamSizeWord + stream],
                m_streamBlocks[stream]);
}

void SimpleDynamicRenderable::unlockVertexStream(GraphicsContext& context, int stream) {
    const uint32_t* words = currentSet >= 0 && currentSet < setCount ? wordsOf(context, currentSet) : nullptr;
    if (!words || stream < 0 || stream >= streamCount)
        return;
    unlock(context, GL_ARRAY_BUFFER, words[streamBufferWord + stream], words[streamSizeWord + stream],
           m_streamBlocks[stream]);
}

void* SimpleDynamicRenderable::lockIndexStream(GraphicsContext& context) {
    const uint32_t* words = currentSet >= 0 && currentSet < setCount ? wordsOf(context, currentSet) : nullptr;
    if (!words)
        return nullptr;
    // With indexType 0, upload creates no index buffer, and a buffer name of 0 makes lock return
    // null.
    return lock(context, GL_ELEMENT_ARRAY_BUFFER, words[indexBufferWord], words[indexSizeWord], m_indexBlock);
}

void SimpleDynamicRenderable::unlockIndexStream(GraphicsContext& context) {
    const uint32_t* words = currentSet >= 0 && currentSet < setCount ? wordsOf(context, currentSet) : nullptr;
    if (!words)
        return;
    unlock(context, GL_ELEMENT_ARRAY_BUFFER, words[indexBufferWord], words[indexSizeWord], m_indexBlock);
}

// ---- drawing ----

void SimpleDynamicRenderable::render(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                                     unsigned flags) const {
    // Clamped to the array's bounds, since rangeCount may hold any value.
    const int ranged = rangeCount < 0 ? 0 : rangeCount > maxRanges ? maxRanges : rangeCount;
    bool anything = false;
    for (int r = 0; r < ranged; ++r)
        anything = anything || ranges[r].count != 0;
    Material* m = material();
    if (!anything || indexType < 0 || indexType > 2 || !m || !parameters)
        return;
    GraphicsContext& context = *graphics.context;
    if (currentSet < 0 || currentSet >= setCount)
        return;
    // Adding 2 with three sets is one step back: set 0 reads set 2 and set 1 reads set 0.
    const int set = drawPrevious ? (currentSet + 2) % setCount : currentSet;
    const uint32_t* words = wordsOf(context, set);
    if (!words || words[useCountWord] == 0)
        return; // not uploaded on this context

    // Collects one bit per shader attribute location that receives data;
    // setVertexAttribArrayEnable then takes the finished mask.
    unsigned mask = 0;
    for (int j = 0; j < streamCount; ++j) {
        gl->BindBuffer(GL_ARRAY_BUFFER, words[streamBufferWord + j]);
        for (int i = 0; i < elementCount; ++i) {
            const VertexElement& e = elements[i];
            if (e.stream != j)
                continue;
            int location = -1, size = 0;
            GLenum type = GL_FLOAT;
            GLboolean normalised = GL_FALSE;
            // Colours are always read as four normalised bytes and positions as three floats,
            // whatever e.type says. Only texture coordinates choose their format by type.
            if (e.usage == VertexElementUsage_Color) {
                location = parameters->attributes[PassParameters_::Attribute_Color];
                size = 4;
                type = GL_UNSIGNED_BYTE;
                normalised = GL_TRUE;
            } else if (e.usage == VertexElementUsage_TexCoord && e.usageIndex <= 7 &&
                       (e.type == VertexElementType_UByte4 || e.type == VertexElementType_Float2)) {
                location = parameters->attributes[PassParameters_::Attribute_Tex0 + e.usageIndex];
                const bool bytes = e.type == VertexElementType_UByte4;
                size = bytes ? 4 : 2;
                type = bytes ? GL_UNSIGNED_BYTE : GL_FLOAT;
                normalised = bytes ? GL_TRUE : GL_FALSE;
            } else if (e.usage == VertexElementUsage_Position) {
                location = parameters->attributes[PassParameters_::Attribute_Pos];
                size = 3;
            } else {
                // The warning is logged once per object, not on each frame.
                if (!m_reportedLayout)
                    log_scene.log_(LogLevel_WARNING,
                                   "A dynamic renderable's vertex element (type %n, usage %n) is not drawn",
                                   unsigned(e.type), int(e.usage));
                m_reportedLayout = true;
                continue;
            }
            // A negative location means that the pass has no such attribute. From 32 on, the bit
            // would not fit in the mask.
            if (location < 0 || location >= 32)
                continue;
            // With a buffer bound, GL takes the last argument as a byte offset into it, so the
            // stream must be bound before this call.
            gl->VertexAttribPointer(GLuint(location), size, type, normalised, streamStrides[j],
                                    reinterpret_cast<const void*>(uintptr_t(e.offset)));
            mask |= 1u << location;
        }
    }
    graphics.setVertexAttribArrayEnable(mask);
    if (indexType != 0)
        gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, words[indexBufferWord]);
    m->setPass(graphics, parameters, matrices, flags);
    graphics.context->prepareDraw();
    for (int r = 0; r < ranged; ++r) {
        const Range& range = ranges[r];
        // A bad or empty range is skipped on its own and the others are still drawn.
        if (range.primitive < 0 || range.primitive > 5 || range.count <= 0 || range.first < 0)
            continue;
        const GLenum mode = primitiveModes[range.primitive];
        // range.first counts vertices here but indices in the branches below, where it becomes a
        // byte offset: 6 turns into 12 for 16-bit and 24 for 32-bit indices. 32-bit ranges are
        // drawn only where the context supports them.
        if (indexType == 0)
            gl->DrawArrays(mode, range.first, range.count);
        else if (indexType == 1)
            gl->DrawElements(mode, range.count, GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(range.first) * 2));
        else if (context.hasElementIndexUint)
            gl->DrawElements(mode, range.count, GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(uintptr_t(range.first) * 4));
    }
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
    if (indexType != 0)
        gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// ---- renderable ----

void SimpleDynamicRenderable::removeSurface(int) {
    fatal("SimpleDynamicRenderable::removeSurface: the node keeps its only surface");
}

void SimpleDynamicRenderable::getBoundingSphere(const Fp::Space&, BoundingSphere_float& out) const {
    // The vertices are not examined, so the result is a point at the origin and does not enclose
    // the geometry.
    out = BoundingSphere_float(Point3_float(0, 0, 0), 0);
}

} // namespace Qo
