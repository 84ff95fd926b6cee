/*
 * Implements bump allocation for memory that is released together, and the list of cleanup
 * callbacks. Requests up to the block size share the current block, larger ones get their own, and
 * both kinds sit in one list that DeleteAll walks. Strings from the Allocate functions point into
 * these blocks, so they must not be used after DeleteAll, Shutdown or the allocator's destruction.
 */
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"

#include <cstring>
#include <new>

#include "Qo/Fatal.h"
#include "ZIvozo/Common/Core/GLString.h"

// ---- GLBlockAllocator --------------------------------------------------------------------

GLBlockAllocator::GLBlockAllocator(unsigned blockSize, bool terminate, bool)
    : m_Terminate(terminate), m_CurrentBlock(nullptr), m_Used(0), m_BlockSize(blockSize),
      m_AllocationCount(0), m_BlockBytes(0), m_RequestedBytes(0), m_RoundingBytes(0) {
    if (blockSize == 0)
        Qo::fatal("GLBlockAllocator: zero block size");
}

GLBlockAllocator::~GLBlockAllocator() {
    DeleteAll();
    m_Blocks.destroy();
}

char* GLBlockAllocator::NewBlock(unsigned long long size) {
    // Aligned new has to be matched by the aligned delete in DeleteAll, with the same alignment.
    char* block =
        static_cast<char*>(::operator new(size_t(size), std::align_val_t(GLConstants::blockAlignment)));
    m_Blocks.add(block);
    m_BlockBytes += unsigned(size);
    return block;
}

void* GLBlockAllocator::AllocateMemory(unsigned size) {
    // Adds 15 and clears the low four bits: 20 becomes 32, 16 stays 16. The sum is made in 64 bits
    // so that a size near the unsigned limit cannot wrap to a tiny one.
    const unsigned long long rounded = ((unsigned long long)size + GLConstants::blockAlignment - 1) &
                                       ~(unsigned long long)(GLConstants::blockAlignment - 1);
    m_RoundingBytes += unsigned(rounded - size);
    m_RequestedBytes += size;
    ++m_AllocationCount;

    if (size > m_BlockSize) {
        // Texts from logic data can exceed a block: they get a block of their own, and the
        // current block keeps serving the small requests.
        return NewBlock(rounded);
    }
    // With a block size of 100 and 80 bytes used, a request for 20 still fits. Its rounded size of
    // 32 moves the used count to 112, so the next request opens a new block.
    if (!m_CurrentBlock || (unsigned long long)m_Used + size > m_BlockSize) {
        m_CurrentBlock = NewBlock(m_BlockSize);
        m_Used = 0;
    }
    // The test above uses the unrounded size, so the last allocation may end at the block's
    // end while the used count passes it; the next allocation then opens a new block.
    char* result = m_CurrentBlock + m_Used;
    // Capped rather than wrapped: a wrapped count would point back into memory already handed out.
    m_Used =
        unsigned((unsigned long long)m_Used + rounded > 0xFFFFFFFFull ? 0xFFFFFFFFull
                                                                      : (unsigned long long)m_Used + rounded);
    return result;
}

GLStr GLBlockAllocator::Allocate(const char* text, unsigned n) {
    const unsigned terminator = m_Terminate ? 1 : 0;
    char* memory = static_cast<char*>(AllocateMemory(n + terminator));
    if (text && n > 0)
        std::memcpy(memory, text, n);
    // The terminator lies outside the length: three chars take four bytes, the zero goes to
    // memory[3] and the string's length stays 3.
    if (terminator)
        memory[n] = 0;
    GLStr result;
    result.Attach(memory, n);
    return result;
}

GLUcs2 GLBlockAllocator::AllocateUcs2(const unsigned short* text, unsigned n) {
    const unsigned terminator = m_Terminate ? 1 : 0;
    unsigned short* memory = static_cast<unsigned short*>(AllocateMemory((n + terminator) * 2));
    GLUcs2 result;
    if (!text)
        return result;
    if (n > 0)
        std::memcpy(memory, text, size_t(n) * 2);
    if (terminator)
        memory[n] = 0;
    result.Attach(memory, n);
    return result;
}

GLUcs2 GLBlockAllocator::AllocateUcs2(const char* text, unsigned n) {
    GLUcs2 result;
    if (!text)
        return result;
    // Counting comes first to size the memory, then Decode fills it. Both must treat malformed
    // bytes alike, or the decoded units would not match the space reserved.
    const unsigned units = unsigned(GLUtf8::CountUnits(text, int(n)));
    const unsigned terminator = m_Terminate ? 1 : 0;
    unsigned short* memory = static_cast<unsigned short*>(AllocateMemory((units + terminator) * 2));
    GLUtf8::Decode(text, int(n), memory);
    if (terminator)
        memory[units] = 0;
    result.Attach(memory, units);
    return result;
}

void GLBlockAllocator::DeleteAll() {
    for (int i = 0; i < m_Blocks.count; ++i)
        ::operator delete(m_Blocks[i], std::align_val_t(GLConstants::blockAlignment));
    m_Blocks.removeAll();
    // A null current block makes the next allocation open a new one; a stale pointer would hand
    // out freed memory.
    m_CurrentBlock = nullptr;
    m_Used = 0;
    m_AllocationCount = 0;
    m_BlockBytes = 0;
    m_RequestedBytes = 0;
    m_RoundingBytes = 0;
}

void GLBlockAllocator::Shutdown() {
    DeleteAll();
    m_Blocks.destroy();
}

GLBlockAllocator& GLBlockAllocator::GetGlobalAllocator() {
    static GLBlockAllocator allocator(GLConstants::blockSize, true, false);
    return allocator;
}

// ---- GLGlobalMemoryHolderManager ---------------------------------------------------------

GLGlobalMemoryHolderManager* GLGlobalMemoryHolderManager::s_Instance = nullptr;

// Static initializers may call this before the ones of this source have run: the instance pointer
// has a constant initializer, so it is already null by then.
GLGlobalMemoryHolderManager* GLGlobalMemoryHolderManager::Get() {
    if (!s_Instance)
        s_Instance = new GLGlobalMemoryHolderManager;
    return s_Instance;
}

GLGlobalMemoryHolderManager::~GLGlobalMemoryHolderManager() {
    if (s_Instance == this)
        s_Instance = nullptr;
}

bool GLGlobalMemoryHolderManager::Register(CleanupFunction function) {
    // Tested before the store, because the array has exactly this many slots.
    if (m_Count >= GLConstants::maxCleanupFunctions)
        Qo::fatal("GLGlobalMemoryHolderManager: more than 64 cleanup functions");
    m_Functions[m_Count++] = function;
    return true;
}

// Relies on Get having made the object with new. The destructor clears the instance pointer; no
// member may be touched after this line, and the registered functions are not called.
void GLGlobalMemoryHolderManager::Shutdown() {
    delete this;
}
