/*
 * Encodes and decodes node poses, big-endian integers and short names for the table's saved state.
 * A pose starts with a 16-bit mask that tells the reader which matrix cells follow, and a name
 * starts with its length, so neither needs an end mark. A failed read shows in the stream, which
 * the caller must test.
 */
#include "Table/TableStateRecord.h"

#include <cmath>

namespace TableState {

void writeNodePose(Qo::OutputStream& out, const Qo::Matrix_float& local, bool visible) {
    uint16_t mask = visible ? poseVisibleBit : 0;
    for (int bit = 0; bit < 12; ++bit)
        if (std::fabs(local.m[poseCells[bit]]) > poseCellEpsilon)
            mask = uint16_t(mask | (1u << bit));
    // Low byte first. A visible identity pose sets bits 0, 4, 8 and 12, so the mask is 0x1111 and
    // the record takes 2 + 3 * 4 = 14 bytes.
    const uint8_t maskBytes[2] = {uint8_t(mask), uint8_t(mask >> 8)};
    out.writeSafe(maskBytes, 2);
    for (int bit = 0; bit < 12; ++bit)
        if (mask & (1u << bit)) {
            const float cell = local.m[poseCells[bit]];
            out.writeSafe(&cell, 4);
        }
}

void readNodePose(Qo::InputStream& in, Qo::Matrix_float& local, bool& visible) {
    const uint16_t mask = in.fread_u16();
    for (float& cell : local.m)
        cell = 0;
    local.m[15] = 1;
    for (int bit = 0; bit < 12; ++bit)
        if (mask & (1u << bit))
            local.m[poseCells[bit]] = in.fread_float();
    visible = (mask & poseVisibleBit) != 0;
}

void writeBe32(Qo::OutputStream& out, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                              uint8_t(value)};
    out.writeSafe(bytes, 4);
}

void writeBe64(Qo::OutputStream& out, int64_t value) {
    // Unsigned before the shift, so a negative value keeps its bit pattern: -1 gives eight 0xFF
    // bytes.
    writeBe32(out, uint32_t(uint64_t(value) >> 32));
    writeBe32(out, uint32_t(uint64_t(value)));
}

void writeShortName(Qo::OutputStream& out, const Qo::PureString& name) {
    int length = name.getText() ? name.getLength() : 0;
    if (length > maxNameLength)
        length = maxNameLength;
    const uint8_t lengthByte = uint8_t(length);
    out.writeSafe(&lengthByte, 1);
    if (length > 0)
        out.writeSafe(name.getText(), length);
}

int readShortName(Qo::InputStream& in, char* buffer) {
    const int length = in.fread_u8();
    if (length > 0)
        in.fread(buffer, length);
    // On failure the buffer is left without a terminator, and the length is 0.
    if (in.hasFailed())
        return 0;
    buffer[length] = 0;
    return length;
}

} // namespace TableState
