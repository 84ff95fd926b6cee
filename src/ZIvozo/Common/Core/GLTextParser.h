#pragma once

// The text form of a table's logic file: a script of lines that declare the classes used,
// create the objects, set their properties and connect signals to slots. Reading it is
// GLEngine::ParseTxt; this header holds the line reader and the tokenizer it uses.
//
// The file is outside data: a line the reader cannot use is skipped with one warning in
// log_gltext naming its line number, and the rest of the file is read.

#include "Qo/Array.h"
#include "Qo/InputStream.h"
#include "Qo/Log.h"
#include "Qo/String.h"

extern Qo::Log log_gltext;

// Lines of a text stream, one at a time, into one fixed buffer.
class GLTextInputStream {
public:
    static constexpr int bufferSize = 10240;

    explicit GLTextInputStream(Qo::InputStream& stream);
    GLTextInputStream(const GLTextInputStream&) = delete;
    GLTextInputStream& operator=(const GLTextInputStream&) = delete;

    // The next line without its line feed and with every carriage return dropped; the view
    // stays valid until the next call. The last line needs no line feed. False at the end.
    // A line longer than the buffer is cut to the buffer and IsLineTooLong tells so.
    bool ReadLine(Qo::ConstString& line);
    bool IsLineTooLong() const { return m_TooLong; }
    // 1 for the first line, 0 before it.
    int GetLineNumber() const { return m_LineNumber; }

private:
    Qo::InputStream& m_Stream;
    int m_Length;
    bool m_TooLong;
    int m_LineNumber;
    char m_Line[bufferSize];
};

// A view into a line.
struct GLToken {
    const char* text;
    int length;
    bool quoted;

    Qo::PureString GetString() const { return Qo::PureString(text, length); }
    bool Is(const char* s) const { return GetString() == s; }
};

// The tokens of one line: words, quoted texts (no escapes) and the separators , . = [ ] ( )
// and #, with numbers that "." split joined again ("-2", ".", "25" -> "-2.25").
class GLTokenizer {
public:
    GLTokenizer();
    explicit GLTokenizer(const Qo::ConstString& line);

    // Replaces the tokens by those of the line.
    void Parse(const Qo::ConstString& line);

    int GetCount() const { return m_Tokens.count; }
    // The token at the position; an empty unquoted token past the end, so that a short line
    // never shows the tokens of an earlier one.
    const GLToken& operator[](int index) const;

private:
    void PostProcess();

    Qo::DynamicArray<GLToken> m_Tokens;
};

// The name of an object index: base 52, least significant digit first, "a" to "z" then
// "A" to "Z" (0 "a", 52 "ab"). One static buffer, overwritten by the next call.
const char* GenName(int index);
