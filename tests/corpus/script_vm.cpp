// Seeds for the script VM: every script of the VM's test corpus (tests/gui/scripts/vm/).

#include "corpus/Corpus.h"
#include "glacceptance/SourceFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void seeds(const std::string& directory) {
    namespace fs = std::filesystem;
    // Found from this source file's own place, so the working directory does not matter.
    const fs::path folder = gltest::SourceFolder(__FILE__) / ".." / "gui" / "scripts" / "vm";
    std::error_code error;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception, and no seeds are written.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".script")
            continue;
        // Binary mode keeps line ends as they are on disk.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        qotest::writeSeed(directory, entry.path().stem().string(), bytes);
    }
}

qotest::CorpusGenerator generator("script_vm", seeds);

} // namespace
