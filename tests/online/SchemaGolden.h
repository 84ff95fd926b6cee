#pragma once

// Reader of the hand-kept telemetry vocabulary (tests/online/data/telemetry_schema.golden). Rows are
// tab-separated; each row is checked as far as its own text allows (field count, number syntax, type
// names, default matching the type, registration running 1, 2, 3 … per kind, ids and names unique per
// kind), so a slip in the golden file fails loudly here instead of passing as a product fault.

#include <charconv>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace SchemaGolden {

struct Row {
    std::string kind; // "state", "param", "event"
    int registration = 0;
    int id = 0;
    std::string name, group;        // group empty for params
    std::string type;               // states/params; empty for events
    std::string defaultValue;       // raw field ("-" for none; texts keep their quotes)
    std::vector<std::string> kinds; // events; empty for "none"
};

// "\"a\\\"b\"" -> a"b. Only \" and \\ are escapes; throws when the field is not one quoted text.
inline std::string unquote(const std::string& field) {
    if (field.size() < 2 || field.front() != '"' || field.back() != '"')
        throw std::runtime_error("not a quoted text: " + field);
    std::string out;
    for (size_t i = 1; i + 1 < field.size(); ++i) {
        char c = field[i];
        if (c == '"')
            throw std::runtime_error("unescaped quote inside text: " + field);
        if (c == '\\') {
            if (i + 2 >= field.size())
                throw std::runtime_error("text ends in a lone backslash: " + field);
            char next = field[++i];
            if (next != '"' && next != '\\')
                throw std::runtime_error(std::string("unknown escape \\") + next + " in text: " + field);
            c = next;
        }
        out += c;
    }
    return out;
}

namespace detail {

inline std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = s.find(sep, start);
        parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The whole field must be one decimal integer in range.
inline bool parseInt(const std::string& s, long long& out) {
    if (s.empty() || s.front() == '+')
        return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Decimal as the tables write it: optional minus, digits, optionally a point and more digits.
inline bool isDecimal(const std::string& s) {
    size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    size_t digitsBefore = 0, digitsAfter = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++digitsBefore;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++digitsAfter;
        if (digitsAfter == 0)
            return false;
    }
    return digitsBefore > 0 && i == s.size();
}

// Empty text when the default suits the type, otherwise why not.
inline std::string checkDefault(const std::string& type, const std::string& value) {
    bool collection = type.size() > 10 && type.compare(type.size() - 10, 10, "_per_index") == 0;
    if (collection)
        return value == "-" ? "" : "a collection state has no default, expected -";
    if (value == "-")
        return "type " + type + " needs a default";
    long long ignored = 0;
    if (type == "int" || type == "enum")
        return parseInt(value, ignored) ? "" : "default is not an integer";
    if (type == "float")
        return isDecimal(value) ? "" : "default is not a decimal number";
    if (type == "bool")
        return value == "true" || value == "false" ? "" : "default is not true or false";
    try {
        unquote(value);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

} // namespace detail

// Reads the file; throws std::runtime_error naming file:line on a malformed row.
inline std::vector<Row> load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot open");

    static const std::set<std::string> stateTypes = {
        "int", "float", "bool", "text", "enum", "bool_per_index", "text_per_index", "enum_per_index"};
    static const std::set<std::string> paramTypes = {"int", "float", "bool", "text"};
    static const std::set<std::string> wireKinds = {"int", "float", "bool", "text"};

    struct Seen {
        int count = 0;
        std::set<int> ids;
        std::set<std::string> names;
    };
    Seen states, params, events;

    std::vector<Row> rows;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        auto fail = [&](const std::string& why) {
            throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": " + why);
        };
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;

        std::vector<std::string> f = detail::split(line, '\t');
        for (const std::string& field : f)
            if (field.empty())
                fail("empty field (two tabs in a row, or a tab at the end)");

        Row row;
        row.kind = f[0];
        size_t expected = row.kind == "state" ? 7 : (row.kind == "param" || row.kind == "event") ? 6 : 0;
        if (expected == 0)
            fail("unknown row kind '" + row.kind + "'");
        if (f.size() != expected)
            fail(row.kind + " row has " + std::to_string(f.size()) + " fields, expected " +
                 std::to_string(expected));

        long long number = 0;
        if (!detail::parseInt(f[1], number) || number < 1 || number > 100000)
            fail("registration '" + f[1] + "' is not a positive integer");
        row.registration = int(number);
        if (!detail::parseInt(f[2], number) || number < 0 || number > 65535)
            fail("id '" + f[2] + "' is not an integer from 0 to 65535");
        row.id = int(number);
        row.name = f[3];

        Seen& seen = row.kind == "state" ? states : row.kind == "param" ? params : events;
        if (row.kind == "state") {
            row.group = f[4];
            row.type = f[5];
            row.defaultValue = f[6];
            if (!stateTypes.count(row.type))
                fail("unknown state type '" + row.type + "'");
        } else if (row.kind == "param") {
            row.type = f[4];
            row.defaultValue = f[5];
            if (!paramTypes.count(row.type))
                fail("unknown parameter type '" + row.type + "'");
        } else {
            row.group = f[4];
            if (f[5] != "none") {
                row.kinds = detail::split(f[5], ',');
                for (const std::string& k : row.kinds)
                    if (!wireKinds.count(k))
                        fail("unknown parameter kind '" + k + "'");
            }
        }
        if (row.kind != "event") {
            std::string why = detail::checkDefault(row.type, row.defaultValue);
            if (!why.empty())
                fail(why + " (" + row.defaultValue + ")");
        }

        if (row.registration != seen.count + 1)
            fail(row.kind + " registration " + std::to_string(row.registration) +
                 " out of sequence, expected " + std::to_string(seen.count + 1));
        if (!seen.ids.insert(row.id).second)
            fail("second " + row.kind + " with id " + std::to_string(row.id));
        if (!seen.names.insert(row.name).second)
            fail("second " + row.kind + " named " + row.name);
        ++seen.count;
        rows.push_back(std::move(row));
    }
    if (in.bad())
        throw std::runtime_error(path + ": read error");
    return rows;
}

} // namespace SchemaGolden
