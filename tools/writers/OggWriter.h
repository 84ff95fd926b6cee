#pragma once

// Writer of Ogg Vorbis files through the reference encoder: chosen channels, rates
// and lengths, and chained files of several links.

#include <cstdint>
#include <vector>

namespace qotest {

using Bytes = std::vector<uint8_t>;

// Interleaved samples in -1 .. 1 encoded at the given quality (-0.1 .. 1) as one logical
// stream of the given serial number (links of a chained file need different ones); empty
// when the encoder refuses the set-up.
Bytes encodeOgg(int channels, int rate, const std::vector<float>& interleaved, float quality = 0.2f,
                int serial = 0x5EED);
// `frames` frames of a few sines, interleaved for the channels (deterministic).
std::vector<float> oggTestSignal(int frames, int channels, int seed = 1);
// A file of `frames` frames of the test signal; the seed also picks the serial number.
Bytes oggFile(int channels, int rate, int frames, int seed = 1);

} // namespace qotest
