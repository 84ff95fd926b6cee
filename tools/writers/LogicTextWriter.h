#pragma once

// Writer of text logic files (skeleton_00.py), in the layout the table editor
// writes:
//
//     def build(bd):
//         setupTypeTable(bd, [
//             "FixtureScalars",
//         ])
//         bd = "Table"
//         b1 = O(0, "Bumpers/Left", 0)
//         b1.count = 5
//         b1.connect("Else", b2, "reset")
//         return bd
//
// Values are written as given (a number, None, or a text the caller quoted, see Quote), so
// tests can also write what the editor never would.

#include <string>
#include <vector>

namespace qotest {

class LogicTextWriter {
public:
    // The type table; several calls write several setupTypeTable sections.
    LogicTextWriter& Types(const std::vector<std::string>& classNames);
    // bd = "name" (or bd = name unquoted).
    LogicTextWriter& Name(const std::string& name, bool quoted = true);
    // key = O(typeIndex, "id", size)
    LogicTextWriter& Object(const std::string& key, int typeIndex, const std::string& id, int size = 0);
    // key.property = value, the value text as given.
    LogicTextWriter& Property(const std::string& key, const std::string& property, const std::string& value);
    // key.connect("signal", destination, "slot")
    LogicTextWriter& Connect(const std::string& key, const std::string& signal,
                             const std::string& destination, const std::string& slot);
    // A line as given, indented like the others.
    LogicTextWriter& Line(const std::string& line);

    // The whole file: the function frame around the lines, "\n" line ends.
    std::string Text() const;

    // The lines themselves, without indentation.
    static std::string ObjectLine(const std::string& key, int typeIndex, const std::string& id, int size = 0);
    static std::string PropertyLine(const std::string& key, const std::string& property,
                                    const std::string& value);
    static std::string ConnectLine(const std::string& key, const std::string& signal,
                                   const std::string& destination, const std::string& slot);

    // The value in double quotes (the editor has no escapes).
    static std::string Quote(const std::string& text) { return "\"" + text + "\""; }

private:
    std::vector<std::string> m_Lines;
};

} // namespace qotest
