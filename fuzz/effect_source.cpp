// Untrusted effect source text through the effect material compiler (preprocessing, the
// effect language parser, the cache) and through the effect language parser alone.

#include "Qo/EffectMaterialCompiler.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

// Compiles one text twice through the same compiler and aborts when the return value and the
// outputs disagree. The first parse is the reference for the second, which must come from the
// cache, so both calls need the same compiler object and arguments. Last, the parser overload that
// fills dynamic arrays runs on the same text, and its result is not checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    const Qo::ConstString text(reinterpret_cast<const char*>(data), int(size));

    Qo::EffectMaterialCompiler compiler;
    Qo::ConstString code, messages;
    Qo::StaticArrayBase<Qo::EffectMaterial::Sampler> samplers;
    Qo::StaticArrayBase<Qo::EffectMaterial::Technique> techniques;
    const bool ok = compiler.parse(text, "fuzz", Qo::ConstString(), code, samplers, techniques, &messages);
    if (ok) {
        fuzzReached();
        // Success promises non-null code and at least one technique, each with at least one pass;
        // failure promises empty arrays and a message.
        if (techniques.getCount() == 0 || code.isNull())
            abort();
        for (const Qo::EffectMaterial::Technique& technique : techniques)
            if (technique.passes.getCount() == 0)
                abort();
    } else if (samplers.getCount() != 0 || techniques.getCount() != 0 || messages.getLength() == 0) {
        abort();
    }
    // The cache answers the same way without a second compile.
    Qo::ConstString code2, messages2;
    Qo::StaticArrayBase<Qo::EffectMaterial::Sampler> samplers2;
    Qo::StaticArrayBase<Qo::EffectMaterial::Technique> techniques2;
    // Comparing the items pointers asks for the very same array, not an equal one. The count must
    // stay 1 after a failed first parse too, so failures are cached as well.
    if (compiler.parse(text, "fuzz", Qo::ConstString(), code2, samplers2, techniques2, &messages2) != ok ||
        techniques2.items != techniques.items || compiler.getCompileCount() != 1)
        abort();

    Qo::DynamicArray<Qo::EffectMaterial::Sampler> rawSamplers;
    Qo::DynamicArray<Qo::EffectMaterial::Technique> rawTechniques;
    Qo::TextFileMessages rawMessages;
    rawMessages.line = 1;
    compiler.parse(Qo::EffectMaterialCompiler::ParseMode_GlEs, text, rawSamplers, rawTechniques, rawMessages);
    return 0;
}
