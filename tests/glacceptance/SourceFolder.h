#pragma once

// The folder of a test source at run time, for the data kept beside it. __FILE__ may be
// relative to the build's root (compiler caches rewrite paths), so a relative one is tried
// against the folders above the running program, then above the working folder.

#include <filesystem>
#include <system_error>

namespace gltest {

inline std::filesystem::path SourceFolder(const char* file) {
    namespace fs = std::filesystem;
    const fs::path source(file);
    if (source.is_absolute())
        return source.parent_path();
    std::error_code error;
    const fs::path starts[] = {fs::read_symlink("/proc/self/exe", error).parent_path(),
                               fs::current_path(error)};
    for (const fs::path& start : starts) {
        for (fs::path at = start; !at.empty(); at = at.parent_path()) {
            if (fs::exists(at / source, error))
                return (at / source).lexically_normal().parent_path();
            if (at == at.root_path())
                break;
        }
    }
    return source.parent_path();
}

} // namespace gltest
