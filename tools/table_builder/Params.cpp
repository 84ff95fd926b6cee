/*
 * Reads the settings of a table source: values are checked as callers ask for them, and a bad one
 * becomes an error that names the file, the line and the entry. A SourceText splits the text into
 * lines and finds the one where a key is assigned; a Params wraps one parsed struct and the line
 * it starts on. The getters look keys up through find, which notes them in m_used, and report
 * through fail and where, which ask the SourceText for the line. A caller therefore reads its keys
 * first and calls finish last, which rejects a key left unread.
 */
#include "table_builder/Params.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tablebuilder {

// ---- SourceText ----

SourceText::SourceText(std::string fileName, std::string text)
    : m_fileName(std::move(fileName)), m_text(std::move(text)) {
    // Entry i of m_lines holds line i + 1 of the file; lineOf converts between the two.
    std::string line;
    std::istringstream in(m_text);
    while (std::getline(in, line))
        m_lines.push_back(line);
}

namespace {

// A ':' counts as part of a name, so a search for "x" does not stop at "n::x". The cast is needed
// because isalnum is undefined for negative char values.
bool nameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':';
}

// Whether the line holds `name` as a whole name followed by an assignment, outside comments
// and quotes.
bool assigns(const std::string& line, const std::string& name) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A quote after a backslash does not switch the state: in "a \" b = 1" the b stays quoted.
        if (c == '"' && (i == 0 || line[i - 1] != '\\'))
            quoted = !quoted;
        if (quoted)
            continue;
        // Reached only outside quotes, so the '#' of a quoted colour does not end the scan.
        if (c == '#')
            return false;
        if (line.compare(i, name.size(), name) != 0)
            continue;
        // Together with the test after the name, this refuses partial matches: neither
        // "inner_radius" nor "radius2" counts as "radius".
        if (i > 0 && nameChar(line[i - 1]))
            continue;
        size_t j = i + name.size();
        if (j < line.size() && nameChar(line[j]))
            continue;
        while (j < line.size() && (line[j] == ' ' || line[j] == '\t'))
            ++j;
        if (j < line.size() && (line[j] == '=' || ((line[j] == ':' || line[j] == '+') &&
                                                   j + 1 < line.size() && line[j + 1] == '=')))
            return true;
    }
    return false;
}

} // namespace

// A `from` of 1 or less searches the whole file. The first match wins, so a caller that wants a
// certain entry's key passes that entry's line. A result of 0 makes at() print the file name
// alone.
int SourceText::lineOf(const std::string& name, int from) const {
    for (size_t i = size_t(from > 1 ? from - 1 : 0); i < m_lines.size(); ++i)
        if (assigns(m_lines[i], name))
            return int(i + 1);
    return 0;
}

std::string SourceText::at(int line) const {
    return line > 0 ? m_fileName + ":" + std::to_string(line) : m_fileName;
}

// ---- Params ----

Params::Params(const SourceText& source, const Qo::ConfigValue& value, std::string what, int line)
    : m_source(&source), m_struct(value.getStruct()), m_what(std::move(what)), m_line(line) {
    // A none value is accepted and acts as an empty struct, in which lookups find nothing. The
    // call is qualified because the member fail hides the free function.
    if (!m_struct && !value.isNone())
        tablebuilder::fail(m_source->at(line),
                           m_what + ": a struct { ... } expected, found " + kindName(value));
}

std::string Params::where(const std::string& key) const {
    int line = m_line;
    // A key the entry lacks has no line of its own (the next one in the file would be another
    // entry's): the entry's line stands for it.
    if (!key.empty() && m_struct && m_struct->findNode(Qo::PureString(key.c_str(), int(key.size()))) >= 0) {
        const int found = m_source->lineOf(key, m_line > 0 ? m_line : 1);
        if (found > 0)
            line = found;
    }
    std::string text = m_source->at(line);
    if (!m_what.empty())
        text += ": " + m_what;
    return text;
}

// An empty key makes the message speak of the whole entry. Since this does not return, getters use
// their value right after the check.
void Params::fail(const std::string& key, const std::string& what) const {
    tablebuilder::fail(where(key), key.empty() ? what : "'" + key + "' " + what);
}

// Returns null for an absent key and for one whose value is none, so getters treat both as
// missing. The key is marked before the none test, so finish accepts it in the second case too.
const Qo::ConfigValue* Params::find(const std::string& key) const {
    if (!m_struct)
        return nullptr;
    const int index = m_struct->findNode(Qo::PureString(key.c_str(), int(key.size())));
    if (index < 0)
        return nullptr;
    m_used.insert(key);
    const Qo::ConfigValue& value = m_struct->nodes[index].value;
    return value.isNone() ? nullptr : &value;
}

// Unlike find, this leaves m_used alone: a key only tested here is still reported by finish unless
// a getter reads it.
bool Params::has(const std::string& key) const {
    if (!m_struct)
        return false;
    const int index = m_struct->findNode(Qo::PureString(key.c_str(), int(key.size())));
    return index >= 0 && !m_struct->nodes[index].value.isNone();
}

std::vector<std::string> Params::keys() const {
    std::vector<std::string> out;
    if (m_struct)
        for (int i = 0; i < m_struct->nodes.count; ++i)
            out.emplace_back(m_struct->nodes[i].name.getText(), size_t(m_struct->nodes[i].name.getLength()));
    return out;
}

std::string Params::string(const Qo::ConfigValue& value) {
    const Qo::PureString s = value.getString();
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// A text is shown with its content, so a message reads: must be a number, not "abc".
std::string Params::kindName(const Qo::ConfigValue& value) {
    if (value.isString())
        return "\"" + string(value) + "\"";
    if (value.isStruct())
        return "a struct";
    if (value.isArray())
        return "an array";
    return "nothing";
}

bool Params::isNumber(const Qo::ConfigValue& value, double& out) {
    if (!value.isString())
        return false;
    const std::string text = string(value);
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old error would otherwise
    // refuse a good number.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // "12px" fails because `end` stops at the 'p', "1e999" through errno, and "inf" or "nan"
    // through isfinite, since strtod reads those two without an error. `out` is untouched on
    // failure.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

double Params::number(const std::string& key) const {
    const Qo::ConfigValue* value = find(key);
    if (!value)
        fail(key, "is missing (a number)");
    double v = 0;
    if (!isNumber(*value, v))
        fail(key, "must be a number, not " + kindName(*value));
    return v;
}

double Params::number(const std::string& key, double fallback) const {
    // The fallback replaces a missing value only; a value that is present but not a number is
    // still an error.
    return find(key) ? number(key) : fallback;
}

double Params::number(const std::string& key, double fallback, double lo, double hi) const {
    // The fallback passes through the range test as well, so a default outside lo .. hi fails even
    // when the key is absent.
    const double v = number(key, fallback);
    if (v < lo || v > hi) {
        std::ostringstream range;
        range << "must lie within " << lo << " .. " << hi << ", not " << v;
        fail(key, range.str());
    }
    return v;
}

double Params::positive(const std::string& key) const {
    const double v = number(key);
    if (!(v > 0))
        fail(key, "must be above 0");
    return v;
}

double Params::positive(const std::string& key, double fallback) const {
    return find(key) ? positive(key) : fallback;
}

long long Params::integer(const std::string& key, long long fallback, long long lo, long long hi) const {
    // Here the fallback is returned before the range test, unlike in the ranged number().
    if (!find(key))
        return fallback;
    const double v = number(key);
    // The value was read as a double, so "3.0" and "1e3" pass as whole numbers and "2.5" does not.
    if (v != std::floor(v))
        fail(key, "must be a whole number");
    // Tested before the cast, because casting a double that long long cannot hold is undefined.
    if (v < double(lo) || v > double(hi))
        fail(key, "must lie within " + std::to_string(lo) + " .. " + std::to_string(hi));
    return (long long)v;
}

bool Params::flag(const std::string& key, bool fallback) const {
    const Qo::ConfigValue* value = find(key);
    if (!value)
        return fallback;
    // A value that is not a text becomes "", matches neither list of words and so reaches the fail
    // at the end.
    std::string text = value->isString() ? string(*value) : "";
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (text == "1" || text == "true" || text == "on" || text == "yes")
        return true;
    if (text == "0" || text == "false" || text == "off" || text == "no")
        return false;
    fail(key, "must be true or false, not " + kindName(*value));
}

std::string Params::text(const std::string& key) const {
    const Qo::ConfigValue* value = find(key);
    if (!value)
        fail(key, "is missing");
    if (!value->isString())
        fail(key, "must be a text, not " + kindName(*value));
    return string(*value);
}

std::string Params::text(const std::string& key, const std::string& fallback) const {
    return find(key) ? text(key) : fallback;
}

std::string Params::choice(const std::string& key, const std::vector<std::string>& words,
                           const std::string& fallback) const {
    // An empty fallback makes the key required: text() then reports it as missing. The fallback
    // itself is not compared with the words.
    if (!find(key) && !fallback.empty())
        return fallback;
    const std::string v = text(key);
    for (const std::string& w : words)
        if (v == w)
            return v;
    std::string list;
    for (const std::string& w : words)
        list += (list.empty() ? "" : ", ") + w;
    fail(key, "must be one of " + list + ", not \"" + v + "\"");
}

Point3 Params::pointOf(const std::string& key, const Qo::ConfigValue& value, bool three, double y) const {
    // A value that is no array counts as 0 numbers and is refused together with arrays of a wrong
    // length.
    const int n = value.isArray() ? value.getCount() : 0;
    if (n != 2 && n != 3)
        fail(key, std::string("must be a point [x z]") + (three ? " or [x y z]" : "") + ", not " +
                      (value.isArray() ? "an array of " + std::to_string(n) : kindName(value)));
    if (n == 3 && !three)
        fail(key, "must be a point [x z] on the playfield");
    double c[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i)
        if (!isNumber(value[i], c[i]))
            fail(key, "must hold numbers, not " + kindName(value[i]));
    // Two numbers are x and z, with the height taken from `y`: [3 7] with y = 2 gives {3, 2, 7},
    // while [3 5 7] stays as it is.
    return n == 2 ? Point3{c[0], y, c[1]} : Point3{c[0], c[1], c[2]};
}

Point2 Params::point2(const std::string& key) const {
    const Qo::ConfigValue* value = find(key);
    if (!value)
        fail(key, "is missing (a point [x z])");
    const Point3 p = pointOf(key, *value, false, 0);
    return {p[0], p[2]};
}

Point2 Params::point2(const std::string& key, Point2 fallback) const {
    return find(key) ? point2(key) : fallback;
}

Point3 Params::point3(const std::string& key, Point3 fallback) const {
    const Qo::ConfigValue* value = find(key);
    // A point written as [x z] takes its height from the fallback; the other two coordinates of
    // the fallback matter only when the key is missing.
    return value ? pointOf(key, *value, true, fallback[1]) : fallback;
}

std::vector<Point2> Params::points2(const std::string& key, size_t minimum) const {
    std::vector<Point2> out;
    // Unlike point2, this accepts [x y z] too and drops the y.
    for (const Point3& p : points3(key, minimum))
        out.push_back({p[0], p[2]});
    return out;
}

std::vector<Point3> Params::points3(const std::string& key, size_t minimum, double y) const {
    const Qo::ConfigValue* value = find(key);
    if (!value)
        fail(key, "is missing (a list of points [[x z] [x z] ...])");
    if (!value->isArray())
        fail(key, "must be a list of points [[x z] [x z] ...], not " + kindName(*value));
    std::vector<Point3> out;
    for (int i = 0; i < value->getCount(); ++i)
        out.push_back(pointOf(key, (*value)[i], true, y));
    // Counted after all points are read, so a malformed point is reported before a list that is
    // too short.
    if (out.size() < minimum)
        fail(key, "needs at least " + std::to_string(minimum) + " points, has " + std::to_string(out.size()));
    return out;
}

std::vector<double> Params::numbers(const std::string& key) const {
    const Qo::ConfigValue* value = find(key);
    std::vector<double> out;
    // The list is optional: a missing key gives an empty one, not an error.
    if (!value)
        return out;
    for (int i = 0; i < value->getCount(); ++i) {
        double v = 0;
        if (!isNumber((*value)[i], v))
            fail(key, "must hold numbers, not " + kindName((*value)[i]));
        out.push_back(v);
    }
    return out;
}

std::vector<std::string> Params::texts(const std::string& key) const {
    const Qo::ConfigValue* value = find(key);
    std::vector<std::string> out;
    if (!value)
        return out;
    for (int i = 0; i < value->getCount(); ++i) {
        if (!(*value)[i].isString())
            fail(key, "must hold texts, not " + kindName((*value)[i]));
        out.push_back(string((*value)[i]));
    }
    return out;
}

std::array<float, 4> Params::colour(const std::string& key, std::array<float, 4> fallback) const {
    if (!find(key))
        return fallback;
    const std::string v = text(key);
    const bool shape = (v.size() == 7 || v.size() == 9) && v[0] == '#';
    std::array<float, 4> out = {0, 0, 0, 1};
    for (size_t i = 1; shape && i < v.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(v[i])))
            fail(key, "must be a colour \"#rrggbb\", not \"" + v + "\"");
    if (!shape)
        fail(key, "must be a colour \"#rrggbb\", not \"" + v + "\"");
    // "#ff8000" runs c = 0 .. 2 and gives 1, 0.502 and 0, leaving alpha at its preset 1; nine
    // characters add c = 3 for alpha. The digits were checked above because stoi throws on "zz"
    // and reads "1g" as 1.
    for (size_t c = 0; c * 2 + 1 < v.size(); ++c)
        out[c] = float(std::stoi(v.substr(1 + 2 * c, 2), nullptr, 16)) / 255.0f;
    return out;
}

Params Params::sub(const std::string& key) const {
    // Stands for a missing struct: getters with a fallback return it, and required keys fail at
    // the parent's line.
    static const Qo::ConfigValue none;
    const Qo::ConfigValue* value = find(key);
    const int line = value ? m_source->lineOf(key, m_line > 0 ? m_line : 1) : 0;
    if (value && !value->isStruct())
        fail(key, "must be a struct { ... }, not " + kindName(*value));
    // The result has its own m_used, so it needs its own finish(); this object only records that
    // the struct itself was read.
    return Params(*m_source, value ? *value : none, m_what.empty() ? key : m_what + " " + key,
                  line > 0 ? line : m_line);
}

// Hands out the value unchecked, but still marks the key as used.
const Qo::ConfigValue* Params::raw(const std::string& key) const {
    return find(key);
}

// Must come after the last getter. As fail does not return, the first unread key in file order is
// the one reported.
void Params::finish() const {
    for (const std::string& key : keys())
        if (!m_used.count(key))
            fail(key, "is not a known setting here");
}

} // namespace tablebuilder
