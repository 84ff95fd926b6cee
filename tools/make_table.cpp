// Builds a table's source folder (data/tables/<name>/, see docs/table-authoring.md) into the
// package the game installs, OUT_FOLDER/<name>.qop. Nothing is done when the package is newer
// than every file of the source and than this program (--force builds anyway). A bad source
// stops the build with one line on standard error naming the file, the line or element and
// what is wrong, and leaves OUT_FOLDER as it was.
//
//     make_table [--force] SOURCE_FOLDER OUT_FOLDER
//
// With --preview it writes no package: the display's animations and fonts as PNG sheets and the
// sounds as WAV files go into PREVIEW_FOLDER, with a line of figures each on standard output.
//
//     make_table --preview SOURCE_FOLDER PREVIEW_FOLDER

#include "table_builder/Build.h"
#include "table_builder/Preview.h"

#include <iostream>

#include <cstdio>
#include <exception>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    bool force = false;
    int first = 1;
    if (argc == 4 && std::string(argv[1]) == "--preview") {
        try {
            tablebuilder::writePreview(argv[2], argv[3], std::cout);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "make_table: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--force") {
        force = true;
        first = 2;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: make_table [--force] SOURCE_FOLDER OUT_FOLDER\n"
                             "       make_table --preview SOURCE_FOLDER PREVIEW_FOLDER\n");
        return 2;
    }
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string tool = n > 0 ? std::string(self, size_t(n)) : std::string();
    try {
        const tablebuilder::BuildResult r =
            tablebuilder::buildTable(argv[first], argv[first + 1], force, tool);
        std::printf("%s: %s\n",
                    (std::string(argv[first + 1]) + "/" + tablebuilder::packageName(argv[first])).c_str(),
                    r == tablebuilder::BuildResult::Built ? "built" : "up to date");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_table: %s\n", e.what());
        return 1;
    }
    return 0;
}
