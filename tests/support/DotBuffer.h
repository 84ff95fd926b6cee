#pragma once

// A 128 x 32 dot buffer as text: one row per line, '.' dark (0), '+' half (1), '#' full
// (2), '?' anything else. Goldens are such text files under tests/; a mismatch shows the
// differing rows side by side and writes the actual frame under the build tree.

#include <gtest/gtest.h>

#include "support/FailureOutput.h"
#include "writers/DotFrameImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qotest {

struct DotBuffer {
    static constexpr int width = 128;
    static constexpr int height = 32;

    static std::vector<std::string> rows(const unsigned char* dots) {
        std::vector<std::string> out;
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x) {
                const unsigned char v = dots[y * width + x];
                row += v == 0 ? '.' : v == 1 ? '+' : v == 2 ? '#' : '?';
            }
            out.push_back(row);
        }
        return out;
    }
    static std::string text(const std::vector<std::string>& rows) {
        std::string all;
        for (const std::string& r : rows)
            all += r + "\n";
        return all;
    }

    // Every differing row: its number, then expected and actual.
    static std::string diff(const std::vector<std::string>& expected,
                            const std::vector<std::string>& actual) {
        std::ostringstream out;
        const size_t n = expected.size() > actual.size() ? expected.size() : actual.size();
        for (size_t y = 0; y < n; ++y) {
            const std::string e = y < expected.size() ? expected[y] : "(none)";
            const std::string a = y < actual.size() ? actual[y] : "(none)";
            if (e != a)
                out << "row " << y << "\n  expected " << e << "\n  actual   " << a << "\n";
        }
        return out.str();
    }

    static std::vector<std::string> readFile(const std::string& path) {
        std::ifstream in(path);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    // Compares with the golden file; on a mismatch writes "<name>.actual.txt" into
    // "golden-failures/" beside the test program, and with QO_UPDATE_GOLDENS=1 rewrites the golden.
    static ::testing::AssertionResult matchesGolden(const unsigned char* dots, const std::string& goldenPath,
                                                    const std::string& name) {
        const std::vector<std::string> actual = rows(dots);
        const char* update = std::getenv("QO_UPDATE_GOLDENS");
        if (update && std::string(update) == "1") {
            std::ofstream(goldenPath) << text(actual);
            return ::testing::AssertionSuccess();
        }
        const std::vector<std::string> expected = readFile(goldenPath);
        if (expected == actual)
            return ::testing::AssertionSuccess();
        const std::string actualPath = failureOutputPath(name + ".actual.txt");
        std::ofstream(actualPath) << text(actual);
        return ::testing::AssertionFailure()
               << "frame differs from " << goldenPath << " (actual written to " << actualPath << ")\n"
               << diff(expected, actual);
    }
    // A golden check that names the damage: how many dots differ and their box, then the
    // box's rows expected over actual with a marker line under the differing columns. The
    // actual frame is written as "<name>.actual.txt" and "<name>.actual.png" into
    // "golden-failures/" beside the test program. QO_UPDATE_GOLDENS=1 rewrites the golden, never under CI.
    static ::testing::AssertionResult expectFrame(const unsigned char* dots, const std::string& goldenDir,
                                                  const std::string& name) {
        const std::string goldenPath = goldenDir + "/" + name + ".txt";
        const std::vector<std::string> actual = rows(dots);
        const char* update = std::getenv("QO_UPDATE_GOLDENS");
        const char* ci = std::getenv("CI");
        const bool inCi = ci && std::string(ci) == "true";
        if (update && std::string(update) == "1" && !inCi) {
            std::ofstream(goldenPath) << text(actual);
            return ::testing::AssertionSuccess();
        }
        const std::vector<std::string> expected = readFile(goldenPath);
        if (expected == actual)
            return ::testing::AssertionSuccess();
        const std::string actualPath = failureOutputPath(name + ".actual");
        std::ofstream(actualPath + ".txt") << text(actual);
        writeDotFramePng(dots, actualPath + ".png");
        if (expected.size() != actual.size())
            return ::testing::AssertionFailure() << "golden " << goldenPath << " missing or not " << height
                                                 << " rows (actual written to " << actualPath << ".txt)";
        int count = 0, left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (size_t(x) >= expected[y].size() || expected[y][x] != actual[y][x]) {
                    ++count;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        std::ostringstream out;
        out << name << ": " << count << " dots differ in columns " << left << ".." << right << ", rows "
            << top << ".." << bottom << " (actual written to " << actualPath << ".txt/.png)\n";
        for (int y = top; y <= bottom; ++y) {
            std::string marker;
            for (int x = left; x <= right; ++x)
                marker += size_t(x) < expected[y].size() && expected[y][x] == actual[y][x] ? ' ' : '^';
            out << "row " << y << "\n  expected "
                << expected[y].substr(size_t(left), size_t(right - left + 1)) << "\n  actual   "
                << actual[y].substr(size_t(left), size_t(right - left + 1)) << "\n           " << marker
                << "\n";
        }
        return ::testing::AssertionFailure() << out.str();
    }
};

} // namespace qotest
