// Untrusted stored-table records restored into a logic host without logic or model (reset
// before each input); the first byte says whether the record starts with the layout hash. A
// record the table takes must store again, and what it stores must restore and store to the
// same bytes.

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "corpus/StoredStateTable.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

namespace {

std::vector<unsigned char> store(GLTable& table, bool withHash) {
    std::vector<unsigned char> area(1 << 20);
    DataBufferIOHandler out(area.data(), int(area.size()));
    if (!table.GetStoredState(out, withHash))
        __builtin_trap();
    area.resize(out.GetPosition());
    return area;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16))
        return 0;
    // One table for the whole run (building one costs more than a run), destroyed at exit
    // before the repositories it registered with; every input starts from a reset table.
    static bool installed = (qotest::StoredStateTable::installProductHost(), true);
    (void)installed;
    static qotest::StoredStateTable host;
    GLTable& table = host.table;
    table.Reset();
    const bool withHash = (data[0] & 1) != 0;
    std::vector<unsigned char> record(data + 1, data + size);
    DataBufferIOHandler in(record.empty() ? nullptr : record.data(), int(record.size()));
    if (!table.SetStoredState(in, withHash))
        return 0;
    fuzzReached();
    table.PreProcess(1 / 60.0f);
    table.Process(1 / 60.0f);
    std::vector<unsigned char> first = store(table, withHash);
    DataBufferIOHandler again(first.data(), int(first.size()));
    if (!table.SetStoredState(again, withHash))
        __builtin_trap();
    const std::vector<unsigned char> second = store(table, withHash);
    if (second != first)
        __builtin_trap();
    return 0;
}
