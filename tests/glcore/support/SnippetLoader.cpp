/*
 * Collects logic-file lines in call order, puts the type table and name in front of them, and
 * reads the finished text into an engine through a memory stream. Text and binary files then share
 * one start-up sequence, which the stop value can cut short. Objects have to be looked up by key
 * after that, since the builder holds text and no engine objects.
 */
#include "glcore/support/SnippetLoader.h"

#include <algorithm>
#include <stdexcept>

#include "Qo/InputStream.h"

namespace gltest {

Snippet::Snippet(std::vector<std::string> classes, std::string name)
    : m_Classes(std::move(classes)), m_Name(std::move(name)) {}

Snippet& Snippet::Object(const std::string& key, const std::string& className, const std::string& id,
                         int size) {
    // The text names a class by its position in the type table: with {"A", "B"}, class "B" becomes
    // index 1. An unknown class throws here, before a line is added.
    const auto found = std::find(m_Classes.begin(), m_Classes.end(), className);
    if (found == m_Classes.end())
        throw std::invalid_argument("class not in the snippet's type table: " + className);
    const int index = int(found - m_Classes.begin());
    m_Lines.push_back(qotest::LogicTextWriter::ObjectLine(key, index, id.empty() ? key : id, size));
    return *this;
}

Snippet& Snippet::Property(const std::string& key, const std::string& property, const std::string& value) {
    m_Lines.push_back(qotest::LogicTextWriter::PropertyLine(key, property, value));
    return *this;
}

Snippet& Snippet::Text(const std::string& key, const std::string& property, const std::string& text) {
    return Property(key, property, qotest::LogicTextWriter::Quote(text));
}

Snippet& Snippet::Connect(const std::string& key, const std::string& signal, const std::string& destination,
                          const std::string& slot) {
    m_Lines.push_back(qotest::LogicTextWriter::ConnectLine(key, signal, destination, slot));
    return *this;
}

Snippet& Snippet::Line(const std::string& line) {
    // The line goes in unchecked, so a test can hand the reader text the other builders would not
    // produce.
    m_Lines.push_back(line);
    return *this;
}

std::string Snippet::Script() const {
    qotest::LogicTextWriter writer;
    writer.Types(m_Classes).Name(m_Name);
    for (const std::string& line : m_Lines)
        writer.Line(line);
    return writer.Text();
}

int LoadSnippet(GLEngine& engine, const Snippet& snippet, SnippetStop stop) {
    return LoadScript(engine, snippet.Script(), stop);
}

namespace {

void StartUp(GLEngine& engine, SnippetStop stop) {
    if (stop == SnippetStop::AfterRead)
        return;
    // The phases run in this fixed order; Reset comes last, on objects that have been through
    // PostInitialize.
    engine.AddToLoadRepository(Qo::PureString(), Qo::PureString());
    engine.PreInitialize();
    engine.InitializeGeometry();
    engine.Initialize();
    engine.PostInitialize();
    if (stop == SnippetStop::AfterReset)
        engine.Reset();
}

} // namespace

int LoadScript(GLEngine& engine, const std::string& script, SnippetStop stop) {
    Qo::MemoryInputStream stream(script.data(), int(script.size()));
    const int skipped = engine.ParseTxt(stream, true);
    // Start-up runs even when lines were skipped, so the caller has to check the count.
    StartUp(engine, stop);
    return skipped;
}

bool LoadBinary(GLEngine& engine, const std::vector<uint8_t>& bytes, SnippetStop stop) {
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    if (!engine.ParseBin(stream, true))
        return false;
    StartUp(engine, stop);
    return true;
}

GLTarget* FindKey(GLEngine& engine, const std::string& key) {
    return engine.FindObjectByShortID(GLStr::Ref(key.c_str(), int(key.size())));
}

} // namespace gltest
