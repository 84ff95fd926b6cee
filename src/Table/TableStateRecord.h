#pragma once

// The pieces of a table's saved state that are the table's own: a node's pose as a mask of
// its non-zero matrix cells, short names led by a length byte, and the big-endian counts.

#include "Qo/InputStream.h"
#include "Qo/Math.h"
#include "Qo/OutputStream.h"
#include "Qo/String.h"

#include <cstdint>

namespace TableState {

// Mask bits 0 to 11 stand for these cells of the 4 x 4 matrix (the three rotation rows and
// the translation row without the fourth column); bit 12 is the visible flag.
constexpr int poseCells[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
constexpr uint16_t poseVisibleBit = 0x1000;
// A cell no larger than this is not written and reads back as 0.
constexpr float poseCellEpsilon = 1e-8f;
// The longest name a length byte can lead.
constexpr int maxNameLength = 255;

void writeNodePose(Qo::OutputStream& out, const Qo::Matrix_float& local, bool visible);
// The cells whose bits are clear are 0, the fourth column is (0, 0, 0, 1).
void readNodePose(Qo::InputStream& in, Qo::Matrix_float& local, bool& visible);

void writeBe32(Qo::OutputStream& out, uint32_t value);
void writeBe64(Qo::OutputStream& out, int64_t value);

// A length byte, then the bytes; a longer text is cut to 255 bytes.
void writeShortName(Qo::OutputStream& out, const Qo::PureString& name);
// Reads a length byte and that many bytes into buffer (256 bytes); answers the length.
int readShortName(Qo::InputStream& in, char* buffer);

} // namespace TableState
