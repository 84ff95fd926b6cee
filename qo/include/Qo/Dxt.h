#pragma once

// Decoders of the S3TC block formats. A colour block is 8 bytes: two 5-6-5 endpoints
// (little-endian) and sixteen 2-bit indices, texel 0 in the lowest bits, rows first. A DXT5
// alpha block is 8 bytes: endpoints a0 and a1, then sixteen 3-bit indices in a 48-bit
// little-endian number. Output texels are in row-major order.

namespace Qo {
namespace Dxt {

extern bool initialized;

// Called before decoding; later calls return at once.
void initialize();
// One 8-byte block to 4 x 4 texels of three bytes (rows of 12 bytes).
void decompressDxt1(const unsigned char* block, unsigned char* rgb);
// One 16-byte block to 4 x 4 texels of three colour bytes and 16 alpha bytes.
void decompressDxt3(const unsigned char* block, unsigned char* rgb, unsigned char* alpha);
void decompressDxt5(const unsigned char* block, unsigned char* rgb, unsigned char* alpha);
// One 8-byte alpha block to 16 values.
void decompressDxt5Alpha(const unsigned char* block, unsigned char* values);

} // namespace Dxt
} // namespace Qo
