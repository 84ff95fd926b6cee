// Reads untrusted bytes through every read of the platform library's buffers: typed values,
// raw copies and the three string forms, steered by the input's own bytes.

#include "PlatformLib/DataBuffer.h"

#include <stddef.h>
#include <stdint.h>

// Each pass spends one byte modulo 16 as an opcode, and the chosen read takes its operands from
// the bytes after it. The byte 0x17 is 23, and 23 % 16 = 7, so the next byte becomes the length of
// a part to read. The 1 MiB limit also keeps the size within int for the cast.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    PlatformLib::ReadBuffer reader = PlatformLib::ReadBuffer::Attach((const char*)data, (int)size);
    PlatformLib::RCOReference<PlatformLib::WriteBuffer> sink(new PlatformLib::WriteBuffer());
    uint64_t acc = 0;
    char scratch[64];
    if (reader.GetRemaining() > 0)
        fuzzReached();
    // Without the step cap, an input of 1 MiB made of short reads could run for hundreds of
    // thousands of passes.
    for (int steps = 0; steps < 4096 && reader.GetRemaining() > 0; ++steps) {
        switch (reader.ReadUInt8() % 16) {
        case 0:
            acc += reader.ReadInt8();
            break;
        case 1:
            acc += (uint64_t)reader.ReadInt16() + reader.ReadUInt16();
            break;
        case 2:
            acc += (uint64_t)reader.ReadInt32() + reader.ReadUInt32();
            break;
        case 3:
            acc += (uint64_t)reader.ReadInt64() + reader.ReadUInt64();
            break;
        case 4:
            acc += (uint64_t)reader.ReadUInt16L() + reader.ReadUInt32L() + reader.ReadUInt64L();
            break;
        case 5:
            acc += reader.ReadFloat32() < 0.0f ? 1 : 0;
            acc += reader.ReadFloat64() < 0.0 ? 1 : 0;
            break;
        case 6:
            // Modulo 64 gives a length of 0 to 63, which stays inside the 64 bytes of scratch.
            reader.Read(reader.ReadUInt8() % 64, scratch);
            break;
        case 7: {
            PlatformLib::RCOReference<PlatformLib::DataBuffer> part = reader.Read(reader.ReadUInt8());
            acc += (uint64_t)part->GetLength();
            break;
        }
        case 8:
            sink->WriteQoString(reader.ReadQoPureString());
            break;
        case 9:
            sink->WriteQoString1L(reader.ReadQoString1L());
            break;
        case 10:
            sink->WriteQoString2L(reader.ReadQoString2L());
            break;
        case 11:
            acc += reader.IsQOP() ? 1 : 0;
            break;
        case 12: {
            PlatformLib::ReadBuffer copy = reader;
            acc += copy.ReadUInt32();
            break;
        }
        case 13: {
            // The position can be 0 to 65535 and is not compared with the view's length, so the
            // reads by position have to handle offsets past the end themselves.
            int pos = (int)reader.ReadUInt16();
            const PlatformLib::DataBuffer& view = reader.GetSubBuffer().View();
            acc += view.ReadUInt32(pos) + (uint64_t)view.ReadQoString1L(pos).getLength();
            break;
        }
        case 14:
            reader.CopyAllTo(sink);
            break;
        // Of the remainders 0 to 15, only 15 arrives here.
        default:
            acc += (uint64_t)reader.ReadQoPureString().getLength();
            break;
        }
    }
    // Keeps the reads from being optimised away.
    if (acc == 0x5EED)
        sink->WriteUInt8(0);
    return 0;
}
