// Untrusted type names and object dump heads, as logic files and run-time object values
// carry them: each line of the input is looked up as a type name, created through the
// engine, split, and parsed as the head of a text dump.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace glcore_fuzz {

// A multi-size class whose name ends in "X", and one sized by appended digits.
class FuzzShelfX : public GLTarget {
    GL_DECLARE_TARGET(FuzzShelfX)
};

GL_IMPLEMENT_TARGET(FuzzShelfX)

void FuzzShelfX::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FuzzShelfX", &FuzzShelfX::Create, false);
    desc.SetMultiSizes(2, 4, 16);
    GLTarget::RegisterTarget(&desc);
}

class FuzzClock : public GLTarget {
    GL_DECLARE_TARGET(FuzzClock)
};

GL_IMPLEMENT_TARGET(FuzzClock)

void FuzzClock::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FuzzClock", &FuzzClock::Create, false);
    GLTarget::RegisterTarget(&desc);
}

const GLTypeRegistrar fuzzTypes[] = {GL_TYPE_REGISTRAR(FuzzShelfX), GL_TYPE_REGISTRAR(FuzzClock)};
GL_REGISTER_TYPES(fuzzTypes);

} // namespace glcore_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GLEngine engine(64, 20, 2);
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    while (start <= size && engine.GetObjectCount() < 256) {
        size_t end = start;
        while (end < size && text[end] != '\n')
            ++end;
        const GLStr line = GLStr::Ref(text + start, int(end - start));
        GLStr base;
        GLStr alternative;
        int count = 0;
        GLTarget::ParseTypeName(line, base, alternative, count);
        GLTargetDesc* desc = nullptr;
        if (GLTarget::FindType(line, desc, count) && (!desc || count < 0))
            __builtin_trap();
        GLTarget* made = engine.AddObject(line, line, line, false);
        if (made)
            fuzzReached();
        if (made && made->size > 16 && made->desc == glcore_fuzz::FuzzShelfX::GetDescStatic())
            __builtin_trap();
        GLTarget* parsed = GLTarget::Parse(&engine, line);
        if (parsed)
            engine.AddObject(parsed, GLStr());
        start = end + 1;
    }
    return 0;
}
