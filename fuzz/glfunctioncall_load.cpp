// Untrusted engine save records loaded into an engine of two functions and their callers
// (one caller of another pair, one object that is no caller), after which the functions
// return until idle; the first byte picks the byte order, or a queue text instead. A loaded
// queue must never hold an entry without a caller of the function's own pair.

#include "GLLogicFuzzClass.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/FunctionCall/FunctionCall.h"

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace {

template <class T> T* Make(GLEngine& engine, const char* type, const char* id) {
    GLTarget* object = GLTarget::Create(&engine, GLStr::Ref(type), GLStr::Ref(id), true);
    if (!object)
        __builtin_trap();
    engine.AddObject(object, GLStr::Ref(id));
    return static_cast<T*>(object);
}

template <class F> void CheckEntries(F* f) {
    for (int i = 0; i < f->Queue.count; ++i) {
        if (!f->Queue[i].caller || f->Queue[i].caller->desc == nullptr)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16))
        return 0;
    glcore_fuzz::FuzzEngine engine;
    engine.SetSaveVersion(38);
    auto* f = Make<FunctionCall_STRING_INT>(engine, "FunctionCall_STRING_INT", "f");
    Make<FunctionCaller_STRING_INT>(engine, "FunctionCaller_STRING_INT", "c1")->Function = f;
    Make<FunctionCaller_INT_INT>(engine, "FunctionCaller_INT_INT", "other");
    auto* g = Make<FunctionCall_VOID_VOID>(engine, "FunctionCall_VOID_VOID", "g");
    Make<FunctionCaller_VOID_VOID>(engine, "FunctionCaller_VOID_VOID", "d1")->Function = g;
    Make<FunctionCaller_STRING_INT>(engine, "FunctionCaller_STRING_INT", "c2")->Function = f;
    engine.PostInitialize();

    if (data[0] & 4) {
        // A queue text through the function's own provider.
        GLPropertyValueProviderBase* queue = f->desc->properties[4].provider;
        queue->Parse(&engine, Qo::PureString(reinterpret_cast<const char*>(data + 1), int(size - 1)));
        queue->ClearError();
        return 0;
    }
    std::vector<unsigned char> bytes(data + 1, data + size);
    DataBufferIOHandler in(bytes.empty() ? nullptr : bytes.data(), int(bytes.size()));
    in.SetByteOrder(data[0] & 1 ? 2 : 0);
    if (engine.Load(in, true))
        fuzzReached();
    CheckEntries(f);
    CheckEntries(g);
    for (int i = 0; i < engine.GetObjectCount(); ++i)
        engine.GetObject(unsigned(i))->ToString();
    // Serve what was loaded; every return takes one waiting call at most.
    for (int i = 0; i < 64 && (f->CallInProgress.caller || f->Queue.count > 0); ++i)
        f->OnReturn(7);
    for (int i = 0; i < 64 && (g->CallInProgress.caller || g->Queue.count > 0); ++i)
        g->OnReturn(GLVoid());
    std::vector<unsigned char> area(1 << 17);
    DataBufferIOHandler out(area.data(), int(area.size()));
    engine.Save(out);
    return 0;
}
