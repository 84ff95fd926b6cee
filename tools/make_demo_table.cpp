// Writes the demo table's package (demo.qop) into a folder, the data the run command plays
// with "--table demo": the demo's playable fragments, every value at its default. The GUI's
// packages are the program's own (tools/make_gui_data), beside the program.
//
//     make_demo_table FOLDER

#include "demo/DemoTable.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_table FOLDER\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        qotest::DemoTable demo = qotest::DemoTable::playable();
        demo.writeTable(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_demo_table: %s\n", e.what());
        return 1;
    }
    return 0;
}
