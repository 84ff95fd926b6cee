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

// Values that stand for "unset" in table-logic properties; texts write them as "None".
constexpr int invalidInt = int(0x80000000u);
constexpr long long invalidS64 = (long long)0x8000000000000000ull;
// The most negative finite float, and the largest bit pattern of a float that still prints
// as a number: every float below the threshold (-1.7014117e38) prints "None".
constexpr unsigned invalidFloatBits = 0xFF7FFFFFu;
constexpr unsigned noneFloatThresholdBits = 0xFEFFFFFFu;

// A property whose flags have this value set is saved.
constexpr int propertyFlagSerializable = 2;
// The save bitmap of one object: one bit per saved property.
constexpr int saveBitmapBytes = 128;
constexpr int maxSavedProperties = saveBitmapBytes * 8;
// Interfaces a class can be cast to.
constexpr int maxInterfaces = 8;
// Connection-table entry of a signal that is not connected; a setter without an index.
constexpr unsigned short noConnection = 0xFFFF;
constexpr unsigned short noIndex = 0xFFFF;
// A default reset order between the orders classes pick below and above it.
constexpr unsigned char defaultResetOrder = 128;
// Value texts are formatted in a buffer of this many characters.
constexpr int maxValueText = 2048;
// Length byte of a null string in logic files.
constexpr unsigned char nullStringLength = 255;
// Memory statistics measure a value in a scratch area of this size.
constexpr int memStatScratchBytes = 65536;

// ---- engine, registry, connections and queues -------------------------------------------

// Registrars the type initializer holds; one more is a programming error.
constexpr int maxTypeRegistrars = 1024;
// Room the type registry reserves.
constexpr int typeMapReserve = 256;
// Objects the table host builds its engine for, and what the logic-file readers reserve.
constexpr int engineObjectCapacity = 10000;
constexpr int readerObjectReserve = 8192;
// An object index is 16-bit signed.
constexpr int maxObjects = 32767;
// A connection-table entry is 16-bit and 0xFFFF means none.
constexpr int maxConnectors = 65535;
// Signal deliveries nested deeper than this are dropped, so a loop of connections ends.
constexpr int maxSignalDepth = 256;
// A camera's index must lie below this to take a place in the camera manager's table.
constexpr int maxCameraIndex = 256;
// The size a class without a declared maximum is clamped to.
constexpr int maxObjectSize = 65535;
// Room the engine's per-class and per-interface lists reserve.
constexpr int typeManagerReserve = 1024;
constexpr int interfaceMapReserve = 128;

// Processing queues.
constexpr int queueLightControllers = 0;
constexpr int queueDebugKeys = 1;
constexpr int queueResourceInterfaces = 2;
constexpr int queueSounds = 3;
constexpr int queueElements = 4;
constexpr int queueControllerInterfaces = 5;
constexpr int queueSensors = 6;
constexpr int queueTimers = 7;
constexpr int queueMechanics = 8;
constexpr int queueCount = 9;
// The queues a table runs each frame, in order; debug keys and mechanics are not run.
constexpr int frameQueueCount = 7;
constexpr int frameQueueOrder[frameQueueCount] = {
    queueControllerInterfaces, queueTimers, queueSensors, queueElements, queueLightControllers,
    queueResourceInterfaces,   queueSounds};

// ---- text logic files and enumerations ---------------------------------------------------

// The two on-screen button types that only one brand's tables use (labels 5 and 6).
constexpr const char* osbCustomLabel1 = "Custom1";
constexpr const char* osbCustomLabel2 = "Custom2";

// ---- toys ----------------------------------------------------------------------------------

// The largest state a goal resolver accepts: 150 clips join at most 300 states.
constexpr int maxResolverState = 299;

} // namespace GLConstants
