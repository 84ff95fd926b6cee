#pragma once

// Reading a table source's settings: every value of table.cfg goes through a Params, which
// checks its kind and keeps track of the keys it was asked for, so that a key nobody asked
// for is reported as unknown. Every failure is a BuildError whose text is one line: the
// file, the line (found again in the file's text) or the element's name, and what is wrong.

#include "Qo/Config.h"
#include "table_builder/BuildError.h"

#include <array>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tablebuilder {

// The text of a source file and where its statements stand, for the messages.
class SourceText {
public:
    SourceText() = default;
    SourceText(std::string fileName, std::string text);

    const std::string& fileName() const { return m_fileName; }
    const std::string& text() const { return m_text; }
    // The line (from 1) of the first statement "name =" (or ":=", "+=") at or after the line
    // `from`; 0 when there is none.
    int lineOf(const std::string& name, int from = 1) const;
    // "file:line" or "file" without a line.
    std::string at(int line) const;

private:
    std::string m_fileName;
    std::string m_text;
    std::vector<std::string> m_lines;
};

using Point2 = std::array<double, 2>; // x across the playfield, z towards the player
using Point3 = std::array<double, 3>;

class Params {
public:
    // `value` must outlive the Params; `what` names it in messages ("element 'bumper_1'"),
    // `line` is where it starts in the source.
    Params(const SourceText& source, const Qo::ConfigValue& value, std::string what, int line);

    const std::string& what() const { return m_what; }
    int line() const { return m_line; }
    // "file:line: what" for a message about the whole entry, or about one key of it.
    std::string where(const std::string& key = "") const;
    [[noreturn]] void fail(const std::string& key, const std::string& what) const;

    bool has(const std::string& key) const;
    // The keys in their order in the file.
    std::vector<std::string> keys() const;

    // Each getter marks the key as used. A missing key without a default is an error.
    double number(const std::string& key) const;
    double number(const std::string& key, double fallback) const;
    // A number within [lo, hi].
    double number(const std::string& key, double fallback, double lo, double hi) const;
    double positive(const std::string& key) const;
    double positive(const std::string& key, double fallback) const;
    long long integer(const std::string& key, long long fallback, long long lo, long long hi) const;
    bool flag(const std::string& key, bool fallback) const;
    std::string text(const std::string& key) const;
    std::string text(const std::string& key, const std::string& fallback) const;
    // One of the words.
    std::string choice(const std::string& key, const std::vector<std::string>& words,
                       const std::string& fallback = "") const;
    Point2 point2(const std::string& key) const;
    Point2 point2(const std::string& key, Point2 fallback) const;
    Point3 point3(const std::string& key, Point3 fallback) const;
    // An array of [x z] points; at least `minimum` of them.
    std::vector<Point2> points2(const std::string& key, size_t minimum) const;
    // An array of [x y z] points (or [x z] with y from `y`); at least `minimum`.
    std::vector<Point3> points3(const std::string& key, size_t minimum, double y = 0) const;
    std::vector<double> numbers(const std::string& key) const;
    std::vector<std::string> texts(const std::string& key) const;
    // A colour "#rrggbb" (or "#rrggbbaa") as 0..1 values.
    std::array<float, 4> colour(const std::string& key, std::array<float, 4> fallback) const;
    // A struct of further settings; the caller checks it with its own Params.
    Params sub(const std::string& key) const;
    const Qo::ConfigValue* raw(const std::string& key) const;

    // Every key that no getter asked for is an unknown key.
    void finish() const;

    static bool isNumber(const Qo::ConfigValue& value, double& out);
    static std::string kindName(const Qo::ConfigValue& value);
    static std::string string(const Qo::ConfigValue& value);

private:
    const Qo::ConfigValue* find(const std::string& key) const;
    Point3 pointOf(const std::string& key, const Qo::ConfigValue& value, bool three, double y) const;

    const SourceText* m_source;
    const Qo::Config* m_struct;
    std::string m_what;
    int m_line;
    mutable std::set<std::string> m_used;
};

} // namespace tablebuilder
