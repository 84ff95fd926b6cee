#pragma once

// The acceptance records under tests/acceptance/data: a run's lines against the kept file, a
// mismatch shown as a line diff; and the roads' frames against their goldens under
// tests/acceptance/golden. QO_WRITE_ACCEPTANCE_RECORDS=1 (exactly) rewrites the files and fails
// the run; under CI=true the rewrite is refused.

#include "gui/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace acceptance {

inline bool Writing() {
    const char* write = std::getenv("QO_WRITE_ACCEPTANCE_RECORDS");
    return write && std::string(write) == "1";
}
inline bool InCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// A line diff: "-" expected only, "+" actual only, with two lines of context.
inline std::string LineDiff(const std::vector<std::string>& expected,
                            const std::vector<std::string>& actual) {
    const size_t n = expected.size(), m = actual.size();
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = expected[i] == actual[j] ? common[i + 1][j + 1] + 1
                                                    : std::max(common[i + 1][j], common[i][j + 1]);
    std::vector<std::string> lines;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && expected[i] == actual[j]) {
            lines.push_back("  " + expected[i]);
            ++i, ++j;
        } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
            lines.push_back("+ " + actual[j++]);
        } else {
            lines.push_back("- " + expected[i++]);
        }
    }
    std::ostringstream out;
    for (size_t k = 0; k < lines.size(); ++k) {
        bool near = false;
        for (size_t d = (k >= 2 ? k - 2 : 0); d <= k + 2 && d < lines.size(); ++d)
            near = near || lines[d][0] != ' ';
        if (near)
            out << lines[k] << "\n";
    }
    return out.str();
}

// The record against its file (or the file rewritten, see above).
inline void ExpectRecord(const std::vector<std::string>& record, const std::string& name) {
    const std::string path = std::string(QO_ACCEPTANCE_DATA) + "/" + name;
    if (Writing()) {
        if (InCi()) {
            ADD_FAILURE() << "QO_WRITE_ACCEPTANCE_RECORDS is refused under CI";
            return;
        }
        std::ofstream out(path);
        for (const std::string& line : record)
            out << line << "\n";
        ADD_FAILURE() << path << " rewritten; commit it with the reason for the change";
        return;
    }
    const std::vector<std::string> expected = ReadLines(path);
    EXPECT_TRUE(expected == record) << "the record differs from " << path << ":\n"
                                    << LineDiff(expected, record);
}

// The program's 320x240 frame on screen now against the golden `name` (or the golden rewritten,
// with the records).
inline void ExpectRoadFrame(const std::string& name, long frame) {
    // Opaque, as the screen shows it (blending leaves the buffer's alpha anything).
    qotest::Image image = qotest::readBackImage(320, 240);
    for (qotest::Rgba& pixel : image.pixels)
        pixel.a = 255;
    if (Writing()) {
        if (!InCi())
            qotest::writePng(std::string(QO_ACCEPTANCE_GOLDENS) + "/" + name + ".png", image);
        return;
    }
    EXPECT_TRUE(qotest::matchesGoldenImage(image, QO_ACCEPTANCE_GOLDENS, name)) << "frame " << frame;
}

} // namespace acceptance
