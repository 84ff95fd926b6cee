#pragma once

// Memory that the table logic frees all at once: the block allocator behind every table
// engine, and the registry of the process-wide holders' cleanup functions.

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLConstants.h"
#include "ZIvozo/Common/Core/GLShutdownHandler.h"

class GLStr;
class GLUcs2;

// Hands out memory from blocks by bumping a pointer (16-byte rounding, no per-allocation
// header) and frees it only all together. One thread uses an allocator at a time.
class GLBlockAllocator : public ZIvozo::Shutdownable {
public:
    // The third argument is kept for the callers' signature and has no effect.
    GLBlockAllocator(unsigned blockSize, bool terminate, bool unused);
    ~GLBlockAllocator() override;
    GLBlockAllocator(const GLBlockAllocator&) = delete;
    GLBlockAllocator& operator=(const GLBlockAllocator&) = delete;

    // 16-byte aligned memory. A request above the block size gets a block of its own.
    void* AllocateMemory(unsigned size);

    // Copies n chars (plus a zero when terminating) and refers to the copy; a null text
    // only reserves the memory.
    GLStr Allocate(const char* text, unsigned n);
    // Copies n units (plus a zero unit when terminating); a null text reserves the memory
    // and gives the empty string.
    GLUcs2 AllocateUcs2(const unsigned short* text, unsigned n);
    // Decodes n bytes of UTF-8 (a byte that starts no valid sequence stands for itself);
    // a null text gives the empty string.
    GLUcs2 AllocateUcs2(const char* text, unsigned n);

    // Frees every block and restarts the statistics; the list keeps its storage.
    void DeleteAll();
    void Shutdown() override;

    // The process-wide allocator of texts that live as long as the program.
    static GLBlockAllocator& GetGlobalAllocator();

    bool GetTerminate() const { return m_Terminate; }
    unsigned GetBlockSize() const { return m_BlockSize; }
    int GetBlockCount() const { return m_Blocks.count; }
    unsigned GetUsed() const { return m_Used; }
    unsigned GetAllocationCount() const { return m_AllocationCount; }
    unsigned GetBlockBytes() const { return m_BlockBytes; }
    unsigned GetRequestedBytes() const { return m_RequestedBytes; }
    unsigned GetRoundingBytes() const { return m_RoundingBytes; }

private:
    char* NewBlock(unsigned long long size);

    bool m_Terminate;
    Qo::DynamicArray<char*> m_Blocks;
    char* m_CurrentBlock;
    unsigned m_Used;
    unsigned m_BlockSize;
    unsigned m_AllocationCount;
    unsigned m_BlockBytes;
    unsigned m_RequestedBytes;
    unsigned m_RoundingBytes;
};

// Cleanup functions of the classes that keep process-wide memory, registered by their
// static initializers. The program never runs them; they are there for a full teardown.
class GLGlobalMemoryHolderManager : public ZIvozo::Shutdownable {
public:
    typedef void (*CleanupFunction)();

    // Created on the heap on first use.
    static GLGlobalMemoryHolderManager* Get();

    // Appends the function; more than 64 is a programming error. Returns true, so that a
    // static initializer can keep the answer in its registered flag.
    bool Register(CleanupFunction function);

    int GetCount() const { return m_Count; }
    CleanupFunction GetFunction(int index) const { return m_Functions[index]; }

    // Deletes the manager; the next Get makes a fresh one.
    void Shutdown() override;

private:
    GLGlobalMemoryHolderManager() : m_Count(0) {}
    ~GLGlobalMemoryHolderManager() override;

    static GLGlobalMemoryHolderManager* s_Instance;

    CleanupFunction m_Functions[GLConstants::maxCleanupFunctions];
    int m_Count;
};
