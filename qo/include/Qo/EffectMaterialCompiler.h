#pragma once

// Turns an effect source text into what an effect material needs for the GL ES target: the
// GLSL code shared by all passes, the samplers, and the techniques with their passes. Every
// result is kept, so each distinct source is compiled once per process.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/EffectMaterial.h"
#include "Qo/IString.h"
#include "Qo/Log.h"
#include "Qo/String.h"
#include "Qo/Thread.h"

namespace Qo {

class EffectMaterialCompiler {
public:
    enum ParseMode : int {
        ParseMode_GlEs = 1, // the only mode in use
    };

    class ParserNode {
    public:
        // Key: the three words of the source's Jenkins hash and its CRC-32.
        uint32_t hash[3] = {0, 0, 0};
        uint32_t crc = 0;
        IString code;
        DynamicArray<EffectMaterial::Sampler> samplers;
        DynamicArray<EffectMaterial::Technique> techniques;
        // A source that did not compile keeps its messages, and no results.
        bool failed = false;
        String messages;
    };

    EffectMaterialCompiler() = default;
    ~EffectMaterialCompiler() { destroy(); }
    EffectMaterialCompiler(const EffectMaterialCompiler&) = delete;
    EffectMaterialCompiler& operator=(const EffectMaterialCompiler&) = delete;

    // Compiles the source, or finds it in the cache, and returns views of the results, valid
    // until destroy(): nodes never move. The name is the file name of the messages; the
    // third argument is not used. False when the source failed to preprocess or parse: the
    // views are then empty and, when asked for, `messages` views the collected lines. May be
    // called from several threads.
    bool parse(ConstString source, ConstString name, ConstString unused, ConstString& code,
               StaticArrayBase<EffectMaterial::Sampler>& samplers,
               StaticArrayBase<EffectMaterial::Technique>& techniques, ConstString* messages = nullptr);

    // The effect language parser; appends to the arrays. False after a message.
    bool parse(ParseMode mode, ConstString text, DynamicArray<EffectMaterial::Sampler>& samplers,
               DynamicArray<EffectMaterial::Technique>& techniques, TextFileMessages& messages);

    // Frees the cache; earlier results are gone.
    void destroy();

    // Start-up and exit steps.
    void initialize() {}
    void shutdown() { destroy(); }

    int getNodeCount();
    // Sources preprocessed and parsed so far (cache misses).
    int getCompileCount();

private:
    Mutex m_mutex;
    DynamicArray<ParserNode*> m_cache; // in insertion order
    int m_compileCount = 0;

    void compile(ParserNode& node, ConstString source, ConstString name);
};

extern EffectMaterialCompiler effectMaterialCompiler;

} // namespace Qo
