// Untrusted game-server section data: the first byte picks one of the 25 registered
// game-server data section types, the rest is that section's binary form. A section that
// reads must write back into exactly GetDataSize bytes and read that back to the same size.

#include "PlatformLib/GameServerDataSections.h"
#include "PlatformLib/GameServerSections.h"

#include <stddef.h>
#include <stdint.h>

using namespace PlatformLib;

namespace {

const char* const kTypeNames[] = {
#define TYPE_NAME(Class, TypeName) TypeName,
    PLATFORMLIB_GAME_SERVER_DATA_SECTIONS(TYPE_NAME)
#undef TYPE_NAME
};
const int kTypeCount = int(sizeof(kTypeNames) / sizeof(kTypeNames[0]));

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const char* typeName = kTypeNames[data[0] % kTypeCount];
    RCOReference<Section> s = Section::Create(typeName, "Fuzz", true, nullptr);
    Check(s.Get() != nullptr);
    ReadBuffer rb = ReadBuffer::Attach(reinterpret_cast<const char*>(data + 1), int(size - 1));
    if (!s->Read(rb))
        return 0;
    fuzzReached();

    // Every field is written back in as many bytes as it took.
    const uint32_t dataSize = s->GetDataSize();
    Check(dataSize == uint32_t(rb.GetReadPos()));
    RCOReference<WriteBuffer> wb(new WriteBuffer(int(dataSize)));
    Check(s->Write(*wb));
    Check(wb->GetLength() == int(dataSize));

    RCOReference<Section> copy = Section::Create(typeName, "Copy", true, nullptr);
    ReadBuffer back{PPtr<WriteBuffer>(wb)};
    Check(copy->Read(back));
    Check(back.GetReadPos() == int(dataSize));
    Check(copy->GetDataSize() == dataSize);
    return 0;
}
