#pragma once

// The snippet loader of the table-logic harness: a test's objects, properties and
// connections written as a text logic file (through qotest::LogicTextWriter), read by the
// real reader (GLEngine::ParseTxt over a memory stream), then taken through the lifecycle
// phases and the reset the way the table host does. Names and value texts thus pass the
// reader exactly as a table's would.
//
//     gltest::TestEngine engine;
//     gltest::Snippet snippet({"FixtureScalars", "HarnessProbe"});
//     snippet.Object("b1", "FixtureScalars", "Bumpers/Left").Property("b1", "count", "5");
//     gltest::LoadSnippet(engine, snippet);
//     auto* b1 = gltest::Find<gltest::FixtureScalars>(engine, "b1");

#include <cstdint>
#include <string>
#include <vector>

#include "glcore/support/LogicHarness.h"
#include "writers/LogicTextWriter.h"

namespace gltest {

class Snippet {
public:
    explicit Snippet(std::vector<std::string> classes, std::string name = "Table");

    // key = O(<index of the class in the type table>, "id", size); an id "" means the key.
    Snippet& Object(const std::string& key, const std::string& className, const std::string& id = "",
                    int size = 0);
    Snippet& Property(const std::string& key, const std::string& property, const std::string& value);
    // The value in double quotes.
    Snippet& Text(const std::string& key, const std::string& property, const std::string& text);
    Snippet& Connect(const std::string& key, const std::string& signal, const std::string& destination,
                     const std::string& slot);
    Snippet& Line(const std::string& line);

    // The whole skeleton_00.py text.
    std::string Script() const;

private:
    std::vector<std::string> m_Classes;
    std::string m_Name;
    std::vector<std::string> m_Lines;
};

enum class SnippetStop {
    // Nothing after the reader.
    AfterRead,
    // AddToLoadRepository, PreInitialize, InitializeGeometry, Initialize, PostInitialize.
    BeforeReset,
    // ... and Reset.
    AfterReset
};

// Reads the script into the engine and runs the phases up to the stop; answers the lines
// the reader skipped.
int LoadSnippet(GLEngine& engine, const Snippet& snippet, SnippetStop stop = SnippetStop::AfterReset);
int LoadScript(GLEngine& engine, const std::string& script, SnippetStop stop = SnippetStop::AfterReset);
// The binary logic file through the same phases; false (and no phase run) when the reader
// refuses it.
bool LoadBinary(GLEngine& engine, const std::vector<uint8_t>& bytes,
                SnippetStop stop = SnippetStop::AfterReset);

GLTarget* FindKey(GLEngine& engine, const std::string& key);
// Calls the target's slot of that exact name with the value; false when it has none.
template <class T> bool CallSlot(GLTarget* target, const char* slot, const T& value) {
    GLTargetDesc* desc = target->desc;
    for (int i = 0; i < desc->slots.count; ++i) {
        const GLStr& name = desc->slots[i].name;
        if (std::string(name.GetText(), size_t(name.GetLength())) == slot) {
            desc->slots[i].handler._Call(target, &value);
            return true;
        }
    }
    return false;
}

template <class T> T* Find(GLEngine& engine, const std::string& key) {
    return static_cast<T*>(FindKey(engine, key));
}

} // namespace gltest
