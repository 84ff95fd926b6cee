/*
 * Computes the CRC-32 of the next length bytes of a stream in pieces of up to 4096; a short read
 * returns false with crc zeroed.
 */
#include "Qo/Hash.h"
#include "Qo/InputStream.h"

namespace Qo {

bool crc32(InputStream& stream, int length, uint32_t& crc) {
    Crc32 register_;
    unsigned char piece[4096];
    while (length > 0) {
        int n = length < int(sizeof(piece)) ? length : int(sizeof(piece));
        int got = stream.read(piece, n);
        if (got != n) {
            crc = 0;
            return false;
        }
        register_.add(piece, n);
        length -= n;
    }
    crc = register_.getValue();
    return true;
}

} // namespace Qo
