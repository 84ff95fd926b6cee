#pragma once

// The permanent storage the storage fuzz target loads into: the host's four groups, one to
// four values each, every group's hash fed with its name and its legacy hash with the name's
// first letter. The seed generator saves through the same layout, so that its seeds pass the
// storage's hash check and reach the values.

#include "ZIvozo/Common/Core/Settings.h"

#include <cstring>

namespace qotest {

inline constexpr const char* storageGroupNames[] = {"settings", "booking", "perm_booking", "camera"};

// With `legacyAsCurrent` every group's hash is fed as its legacy hash is, so that the
// storage's own save writes the hash that the older forms are checked against.
inline void layOutFuzzStorage(PermanentStorage& storage, bool legacyAsCurrent = false) {
    for (int i = 0; i < 4; ++i) {
        const char* name = storageGroupNames[i];
        PermanentStorageGroup* group = storage.GetSettings(name);
        group->Grow(i + 1);
        group->hash.Add(name, legacyAsCurrent ? 1 : int(std::strlen(name)));
        group->legacyHash.Add(name, 1);
    }
}

} // namespace qotest
