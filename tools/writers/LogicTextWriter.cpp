/*
 * Collects the lines of a generated build function and joins them into a file's text on request.
 * The chained calls append in call order, some through static line functions that can also be used
 * alone, and Text adds the frame and indentation. Nothing checks that a key exists or that the
 * type table precedes its use, so the caller decides the order.
 */
#include "writers/LogicTextWriter.h"

namespace qotest {

LogicTextWriter& LogicTextWriter::Types(const std::vector<std::string>& classNames) {
    m_Lines.push_back("setupTypeTable(bd, [");
    // Each name ends with a comma, the last too, and carries four extra spaces, so Text puts it at
    // eight.
    for (const std::string& name : classNames)
        m_Lines.push_back("    " + Quote(name) + ",");
    m_Lines.push_back("])");
    return *this;
}

LogicTextWriter& LogicTextWriter::Name(const std::string& name, bool quoted) {
    m_Lines.push_back("bd = " + (quoted ? Quote(name) : name));
    return *this;
}

LogicTextWriter& LogicTextWriter::Object(const std::string& key, int typeIndex, const std::string& id,
                                         int size) {
    m_Lines.push_back(ObjectLine(key, typeIndex, id, size));
    return *this;
}

LogicTextWriter& LogicTextWriter::Property(const std::string& key, const std::string& property,
                                           const std::string& value) {
    m_Lines.push_back(PropertyLine(key, property, value));
    return *this;
}

LogicTextWriter& LogicTextWriter::Connect(const std::string& key, const std::string& signal,
                                          const std::string& destination, const std::string& slot) {
    m_Lines.push_back(ConnectLine(key, signal, destination, slot));
    return *this;
}

LogicTextWriter& LogicTextWriter::Line(const std::string& line) {
    m_Lines.push_back(line);
    return *this;
}

std::string LogicTextWriter::ObjectLine(const std::string& key, int typeIndex, const std::string& id,
                                        int size) {
    return key + " = O(" + std::to_string(typeIndex) + ", " + Quote(id) + ", " + std::to_string(size) + ")";
}

std::string LogicTextWriter::PropertyLine(const std::string& key, const std::string& property,
                                          const std::string& value) {
    return key + "." + property + " = " + value;
}

// The destination stays unquoted because it is another object's key; signal and slot are quoted
// texts.
std::string LogicTextWriter::ConnectLine(const std::string& key, const std::string& signal,
                                         const std::string& destination, const std::string& slot) {
    return key + ".connect(" + Quote(signal) + ", " + destination + ", " + Quote(slot) + ")";
}

std::string LogicTextWriter::Text() const {
    // With no lines added the function still has a body, the closing return. The lines are only
    // read, so Text can be called again after adding more.
    std::string text = "# Generated logic\ndef build(bd):\n";
    for (const std::string& line : m_Lines)
        text += "    " + line + "\n";
    text += "    return bd\n";
    return text;
}

} // namespace qotest
