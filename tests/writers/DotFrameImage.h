#pragma once

// Test-only picture of a 128 x 32 dot buffer as a PNG: 4 x 4 pixels a dot, dark grey for
// value 0, mid grey for 1, white for 2 and magenta for anything else.

#include <string>

namespace qotest {

bool writeDotFramePng(const unsigned char* dots, const std::string& path);

} // namespace qotest
