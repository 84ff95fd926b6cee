/*
 * Flattens shader entries into one unpadded byte vector. Code, names and the parameter list each
 * carry their size or count in front, so a field can be found only by walking the ones before it.
 */
#include "writers/ShaderProgramRecordWriter.h"
#include "writers/PackageWriter.h"

namespace qotest {

std::vector<uint8_t> writeShaderProgramRecord(const std::vector<ShaderRecordEntry>& entries, int64_t count) {
    std::vector<uint8_t> out;
    putU32(out, uint32_t(count < 0 ? int64_t(entries.size()) : count));
    for (const ShaderRecordEntry& e : entries) {
        putU32(out, uint32_t(e.code.size()));
        out.insert(out.end(), e.code.begin(), e.code.end());
        putU32(out, uint32_t(e.parameters.size()));
        for (const ShaderRecordParameter& p : e.parameters) {
            if (p.named) {
                // The length takes one byte and 255 marks an unnamed parameter, so names must stay
                // within 254 bytes.
                out.push_back(uint8_t(p.name.size()));
                out.insert(out.end(), p.name.begin(), p.name.end());
            } else {
                out.push_back(255);
            }
            for (uint32_t w : p.words)
                putU32(out, w);
            for (uint32_t w : p.reserved)
                putU32(out, w);
        }
        putU32(out, e.flags);
        if (e.flags & 1)
            for (uint32_t w : e.extra)
                putU32(out, w);
    }
    return out;
}

} // namespace qotest
