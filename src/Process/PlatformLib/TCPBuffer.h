#pragma once

// The one ring that every TCP channel takes its send and receive buffers from.

#include "PlatformLib/DynamicRingBuffer.h"
#include "PlatformLib/ShutdownHandler.h"
#include "PlatformLib/Singleton.h"

namespace PlatformLib {

class TCPBuffer : public Singleton<TCPBuffer>, public Shutdownable {
public:
    static const int PageSize = 65536;

    // The locked GetBuffer of the ring: size bytes starting at a multiple of alignment.
    RCOReference<WriteBuffer> GetBuffer(int size, int alignment) { return m_ring.GetBuffer(size, alignment); }

    // Empties the ring at program exit; buffers still held become empty.
    void Shutdown_AtExit() override { m_ring.Clear(); }

    ThreadSafeDynamicRingBuffer<PageSize>& GetRing() { return m_ring; }

    // Empties the ring (buffers still held become empty). For tests and tools.
    static void Reset() { Get()->m_ring.Clear(); }

private:
    ThreadSafeDynamicRingBuffer<PageSize> m_ring;
};

} // namespace PlatformLib
