#pragma once

// The product's GUI data folder, read by tests that draw with its effects and fonts.

#include <fstream>
#include <sstream>
#include <string>

namespace qotest {

inline std::string readGuiDataFile(const std::string& relative) {
    std::ifstream in(std::string(QO_GUI_DATA) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace qotest
