// Reads untrusted save bytes through every read of the table logic's save-buffer handler,
// steered by the input's own bytes, and writes what it got into a small second area so the
// skipped-write paths run too. Texts go through the core's string conversions.

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLString.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"

#include <stddef.h>
#include <stdint.h>

#include <vector>

// Runs the input as a small program: each step takes one byte to choose a case, and that case
// takes its operands from the same handler. What is read goes into a running sum or on to a second
// handler over a fixed area. That output is not rewound between steps, so enough writes use it up,
// while the input's byte order and position carry over from step to step.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    DataBufferIOHandler in(bytes.data(), int(bytes.size()));
    // At four bytes a value, 75 unsigned ints fill these 300 bytes, and later writes meet a full
    // area.
    unsigned char area[300];
    DataBufferIOHandler out(area, int(sizeof area));
    uint64_t acc = 0;
    if (in.GetBytesLeft() > 0)
        fuzzReached();
    // The step cap ends the loop even if a case leaves the read position where it was.
    for (int steps = 0; steps < 4096 && in.GetBytesLeft() > 0; ++steps) {
        // A byte of 19 gives 19 % 16 = 3 and flips the byte order; remainders 13 to 15 take the
        // default case.
        switch (in.se_read<unsigned char>() % 16) {
        case 0:
            // A negative short turns into a huge unsigned value and the sum wraps: -1 plus 5 gives
            // 4.
            acc += uint64_t(in.se_read<short>()) + in.se_read<unsigned short>();
            break;
        case 1:
            acc += uint64_t(in.se_read<int>()) + in.se_read<unsigned int>();
            break;
        case 2:
            acc += uint64_t(in.se_read<long long>()) + in.se_read<unsigned long long>();
            break;
        case 3:
            // Changes how later reads from in are decoded; out keeps its own order.
            in.SetByteOrder(in.GetByteOrder() == 2 ? 0 : 2);
            break;
        case 4: {
            unsigned length = 0;
            // The returned array belongs to this function, so it is deleted once the text has gone
            // from narrow to wide and back.
            char* text = in.Read_str(length);
            GLUcs2 wide;
            wide.Set(text, length);
            GLStr back;
            back.Set(wide.GetPureUcs2());
            out.Write_str(back.GetPureString());
            acc += unsigned(wide.GetLength());
            delete[] text;
            break;
        }
        case 5: {
            unsigned count = 0;
            unsigned short* units = in.Read_ucs2(count);
            GLUcs2 wide;
            wide.Set(units, count);
            out.Write_ucs2(wide.GetPureUcs2());
            delete[] units;
            break;
        }
        case 6: {
            // Starting from null keeps the delete[] below harmless if the read sets no block.
            unsigned char* block = nullptr;
            unsigned n = 0;
            in.Read_ldata<unsigned char>(block, n);
            out.Write_ldata<unsigned char>(block, n);
            delete[] block;
            break;
        }
        case 7: {
            unsigned char* block = nullptr;
            unsigned n = 0;
            in.Read_ldata<unsigned int>(block, n);
            out.Write_ldata<unsigned int>(block, n);
            delete[] block;
            break;
        }
        case 8: {
            unsigned char block[255];
            unsigned n = 0;
            in.Read_ldata_ToBuffer<unsigned char>(block, n);
            acc += n;
            break;
        }
        case 9: {
            // The length is signed, so negative requests occur as well.
            PlatformLib::RCOReference<DataBuffer> part = in.Read(int(in.se_read<short>()));
            acc += part->GetSize();
            break;
        }
        case 10: {
            GLHash hash;
            hash.Read(in);
            hash.Write(out);
            acc += unsigned(hash.AsInt());
            break;
        }
        case 11: {
            // A position from the data, anywhere in the 32-bit range.
            const unsigned position = in.se_read<unsigned int>();
            // Taken after the operand is read, so the loop resumes behind it. Without the restore,
            // a backward jump would replay the same bytes until the step cap.
            const unsigned back = in.GetPosition();
            in.SetPosition(position);
            acc += in.se_read<unsigned int>();
            in.SetPosition(back);
            break;
        }
        case 12: {
            unsigned length = 0;
            char* text = in.Read_str(length);
            // Declared before copy, so it is destroyed after it.
            GLBlockAllocator allocator(64, true, false);
            GLUcs2 copy = allocator.AllocateUcs2(text, length);
            acc += unsigned(copy.GetLength());
            delete[] text;
            break;
        }
        default:
            out.se_write<unsigned int>(in.se_read<unsigned int>());
            break;
        }
    }
    // The sum decides a branch here, which keeps the values read above in use.
    if (acc == 0x5EED && in.HasFailed() && out.HasFailed())
        out.SetPosition(0);
    return 0;
}
