#pragma once

// The per-context GLSL cache: shaders keyed by a hash and a CRC-32 of their source, and
// programs keyed by their two shaders, each shared by reference count. Nothing leaves GL
// before cleanup(), which the game flow runs after each flow change.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/String.h"

namespace Qo {

class GlslManager {
public:
    struct ShaderEntry {
        uint32_t hash[3];
        uint32_t crc;
        unsigned shader; // GL name
        int32_t references;
    };
    struct ProgramEntry {
        unsigned vertexShader;
        unsigned fragmentShader;
        unsigned program;
        int32_t references;
    };

    DynamicArray<ShaderEntry> vertexShaders;
    DynamicArray<ShaderEntry> fragmentShaders;
    DynamicArray<ProgramEntry> programs;

    GlslManager() {}
    GlslManager(const GlslManager&) = delete;
    GlslManager& operator=(const GlslManager&) = delete;

    // The GL name of a compiled shader of this source; 0 when it does not compile (the
    // info log goes to the log and nothing is cached).
    unsigned createVertexShader(ConstString source);
    unsigned createFragmentShader(ConstString source);
    // The GL name of a linked program of the two shaders; 0 when it does not link.
    unsigned createProgram(int vertexShader, int fragmentShader);

    // One reference less; GL keeps the object until cleanup(). A name that is not in the
    // cache is a programming error.
    void deleteVertexShader(int shader);
    void deleteFragmentShader(int shader);
    void deleteProgram(int program);

    // Deletes from GL and removes every entry without references: vertex shaders, then
    // fragment shaders, then programs; the table's last entry fills each hole.
    void cleanup();
};

} // namespace Qo
