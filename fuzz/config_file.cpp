// Parses untrusted configuration text in the three formats (the first byte picks one), walks
// the tree and writes it back through the writer. Bytes that start like a package are
// unpacked first, as when a configuration file is loaded.

#include "PlatformLib/ConfigFile.h"
#include "PlatformLib/DataBuffer.h"

#include "Qo/Qop.h"

#include <stddef.h>
#include <stdint.h>

namespace {

// Copies the children of a position to the writer, depth first, and returns how many nodes it
// visited. Nested totals are added to the count, so a very large subtree also ends the loops of
// the levels above it.
int walk(PlatformLib::ConfigFile& out, const PlatformLib::ConfigPosition& position, int depth) {
    int visited = 0;
    for (PlatformLib::ConfigPosition child = position.GetFirstChild(); child.HasNode() && visited < 200000;
         child = child.GetNextSibling()) {
        ++visited;
        if (child.GetParent().GetIndex() != position.GetIndex())
            __builtin_trap();
        switch (child.GetKind()) {
        case PlatformLib::ConfigNodeValue:
            out.AddValue(child.GetName(), child.GetValue());
            break;
        case PlatformLib::ConfigNodeArray:
            out.AddArray(child.GetName());
            // A container at depth 64 is still opened and closed but its children are skipped, so
            // recursion is bounded and the output stays balanced.
            if (depth < 64)
                visited += walk(out, child, depth + 1);
            out.EndArray();
            break;
        default:
            out.AddStruct(child.GetName());
            if (depth < 64)
                visited += walk(out, child, depth + 1);
            out.EndStruct();
            break;
        }
    }
    return visited;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    PlatformLib::eConfigFormat format = (PlatformLib::eConfigFormat)(data[0] % 3);
    PlatformLib::ReadBuffer reader = PlatformLib::ReadBuffer::Attach((const char*)data + 1, (int)size - 1);
    if (reader.IsQOP()) {
        // The flag outlives the call, so the package manager is sized once per process, and only
        // when an input first needs it.
        static bool sized = false;
        if (!sized) {
            Qo::qopManager.setSize(16);
            sized = true;
        }
        PlatformLib::RCOReference<PlatformLib::DataBuffer> entry = reader.UnQOP(Qo::PureString(), -1);
        if (!entry)
            return 0;
        // From here the parser sees the unpacked entry instead of the raw bytes, while the format
        // picked by the first byte still applies.
        reader = PlatformLib::ReadBuffer(entry);
    }
    PlatformLib::ConfigFile file;
    bool ok = file.Parse(reader, format);
    // A failed parse must leave no tree behind. A successful one may still have no root, so the
    // next test asks for both.
    if (!ok && file.GetRoot().HasNode())
        __builtin_trap();
    if (ok && file.GetRoot().HasNode())
        fuzzReached();
    PlatformLib::ConfigFile writer;
    writer.SetOutput(PlatformLib::RCOReference<PlatformLib::WriteBuffer>(new PlatformLib::WriteBuffer()));
    PlatformLib::ConfigPosition root = file.GetRoot();
    if (root.HasNode())
        walk(writer, root, 0);
    return 0;
}
