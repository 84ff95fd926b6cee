#pragma once

// A demo game stored the way the element suites store one: the table's stored state (its
// physics and generators among it) followed by the logic's record. The state's length says
// where the logic's record starts.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/MOK/GLTable.h"
#include "glcore/support/SaveHarness.h"

namespace elementtest {

inline std::vector<unsigned char> StoreGame(GLTable& table, size_t& stateBytes) {
    std::vector<unsigned char> b(1 << 20);
    DataBufferIOHandler h(b.data(), int(b.size()));
    EXPECT_TRUE(table.GetStoredState(h, false));
    b.resize(h.GetPosition());
    stateBytes = h.GetPosition();
    const std::vector<unsigned char> logic = gltest::SaveEngine(table);
    b.insert(b.end(), logic.begin(), logic.end());
    return b;
}

// betweenParts runs after the table's state and before the logic's record.
inline bool RestoreGame(GLTable& table, const std::vector<unsigned char>& b, size_t stateBytes,
                        const std::function<void()>& betweenParts = {}) {
    std::vector<unsigned char> state(b.begin(), b.begin() + long(stateBytes));
    DataBufferIOHandler h(state.data(), int(state.size()));
    if (!table.SetStoredState(h, false))
        return false;
    if (betweenParts)
        betweenParts();
    return gltest::LoadEngine(table, std::vector<unsigned char>(b.begin() + long(stateBytes), b.end()));
}

} // namespace elementtest
