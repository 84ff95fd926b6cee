#include "corpus/Corpus.h"
#include "corpus/StorageLayout.h"

#include <string>
#include <vector>

namespace {

GLUcs2 Text(const std::string& text) {
    GLUcs2 result;
    result.Set(text.c_str());
    return result;
}

// Every type, the extremes of each, the empty text and the longest one a count byte holds.
void fill(PermanentStorage& storage) {
    const BookingValue values[] = {
        BookingValue(5LL),
        BookingValue(-1LL),
        BookingValue(1.5f),
        BookingValue(Text("ab")),
        BookingValue(Text("")),
        BookingValue(9223372036854775807LL),
        BookingValue(-3.4028235e38f),
        BookingValue(Text(std::string(255, 'w'))),
        BookingValue((long long)(-9223372036854775807LL - 1)),
        BookingValue(0.0f),
    };
    int k = 0;
    for (const char* name : qotest::storageGroupNames) {
        PermanentStorageGroup* group = storage.GetSettings(name);
        for (int i = 0; i < group->values.count; ++i)
            group->values[i] = values[k++ % 10];
    }
}

std::vector<uint8_t> saved(PermanentStorage& storage, int version) {
    PlatformLib::RCOReference<DataBuffer> buffer;
    storage.Save(version, buffer);
    return std::vector<uint8_t>(buffer->GetData(), buffer->GetData() + buffer->GetSize());
}

// Storage buffers saved by the storage itself in the fuzz target's layout, so that they pass
// its hash check: the current form with the values a new layout starts with and with values
// of every type; the version-26 form and the older form without a version, both checked
// against the legacy hash.
void seeds(const std::string& directory) {
    PermanentStorage fresh;
    qotest::layOutFuzzStorage(fresh);
    qotest::writeSeed(directory, "fresh", saved(fresh, 38));
    PermanentStorage current;
    qotest::layOutFuzzStorage(current);
    fill(current);
    qotest::writeSeed(directory, "every_type", saved(current, 38));
    PermanentStorage legacy;
    qotest::layOutFuzzStorage(legacy, true);
    fill(legacy);
    qotest::writeSeed(directory, "version_26", saved(legacy, 26));
    std::vector<uint8_t> older = saved(legacy, 38);
    older.erase(older.begin(), older.begin() + 2);
    qotest::writeSeed(directory, "without_version", older);
}

qotest::CorpusGenerator generator("glcore_storage", &seeds);

} // namespace
