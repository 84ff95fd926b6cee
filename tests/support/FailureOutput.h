#pragma once

// Where a failed golden check leaves what it saw (the actual image or frame, a difference
// map): the folder "golden-failures" beside the test program, in the build tree, made when
// first needed. Never the working folder, which may be the checkout.

#include <string>

namespace qotest {

// The folder's path joined with the file name.
std::string failureOutputPath(const std::string& fileName);

} // namespace qotest
