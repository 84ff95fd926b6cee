#pragma once

// Numbers that the table-logic core, its save formats and the test-only writers agree on.

namespace GLConstants {

// A layout hash is stored as 32 bytes; a hash that was never fed is all zeros.
constexpr int hashBytes = 32;
constexpr unsigned char emptyHash[hashBytes] = {};

// Byte orders of DataBufferIOHandler: 0 stores multi-byte integers as the machine does
// (little-endian); 2 reverses them.
constexpr unsigned byteOrderNative = 0;
constexpr unsigned byteOrderReversed = 2;

// Size classes of the string pool, in bytes; longer buffers come from the heap.
constexpr int poolSizeClassCount = 4;
constexpr int poolSizeClasses[poolSizeClassCount] = {16, 32, 64, 128};
constexpr int poolLargestClass = 128;

// Blocks of the table engines, the string pool and the global allocator.
constexpr unsigned blockSize = 65536;
// Block allocations are rounded up to this many bytes.
constexpr unsigned blockAlignment = 16;

// Cleanup functions the global memory holders can keep.
constexpr int maxCleanupFunctions = 64;

} // namespace GLConstants
