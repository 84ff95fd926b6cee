/*
 * Supplies tests with a self-removing temporary folder, a check for a CI run and paths for failure
 * output.
 */
#include "support/TestSupport.h"

#include "support/FailureOutput.h"
#include "support/MissingSetup.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace qotest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qotest-XXXXXX").string();
    // mkdtemp replaces the X's in this buffer, so it holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    // With an error code, remove_all reports filesystem errors instead of throwing them out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

bool inCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

std::string failureOutputPath(const std::string& fileName) {
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path folder =
        (ec ? std::filesystem::temp_directory_path() : program.parent_path()) / "golden-failures";
    std::filesystem::create_directories(folder, ec);
    return (folder / fileName).string();
}

} // namespace qotest
