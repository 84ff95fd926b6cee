/*
 * Turns the text form of a logic into engine objects, connections and property values. Characters
 * are gathered into lines in a fixed buffer, a line is cut into tokens that point back into that
 * buffer, and ParseTxt picks a line's meaning from its first few tokens. Names are looked up at
 * once, so order matters: the type table must come before the objects made from it, and an object
 * before the connections and properties that name it. A line skipped for a stated reason is
 * counted and reading goes on; that count is the result.
 */
#include "ZIvozo/Common/Core/GLTextParser.h"

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLConstants.h"
#include "ZIvozo/Common/Core/GLEngine.h"

Qo::Log log_gltext(Qo::log, Qo::PureString("gltext", 6), Qo::LogLevel_NOTICE);

// ---- GLTextInputStream -------------------------------------------------------------------

GLTextInputStream::GLTextInputStream(Qo::InputStream& stream)
    : m_Stream(stream), m_Length(0), m_TooLong(false), m_LineNumber(0) {
    m_Line[0] = 0;
}

// The returned line points into m_Line, so it and the tokens cut from it hold only until the next
// call. A last line without a newline is still returned. Carriage returns are dropped wherever
// they stand.
bool GLTextInputStream::ReadLine(Qo::ConstString& line) {
    m_Length = 0;
    m_TooLong = false;
    bool any = false;
    char c;
    while (m_Stream.read_char(c)) {
        any = true;
        if (c == '\r')
            continue;
        if (c == '\n')
            break;
        // A line past the buffer size is still read up to its newline, so the next call starts on
        // a fresh line and not in the middle of this one.
        if (m_Length < bufferSize)
            m_Line[m_Length++] = c;
        else
            m_TooLong = true;
    }
    // A lone newline also sets the flag, which tells an empty line (true, length 0) from the end
    // of the stream (false).
    if (!any) {
        line = Qo::ConstString(m_Line, 0);
        return false;
    }
    ++m_LineNumber;
    line = Qo::ConstString(m_Line, m_Length);
    return true;
}

// ---- GLTokenizer -------------------------------------------------------------------------

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

bool IsSeparator(char c) {
    switch (c) {
    case ',':
    case '.':
    case '=':
    case '[':
    case ']':
    case '(':
    case ')':
    case '#':
        return true;
    default:
        return false;
    }
}

// An optional leading "-" and digits only; a lone "-" counts.
bool IsInteger(const GLToken& token) {
    if (token.length <= 0)
        return false;
    for (int i = 0; i < token.length; ++i) {
        const char c = token.text[i];
        // Letting a lone "-" through is what allows "-.5" to be put together again from "-", "."
        // and "5".
        if (i == 0 && c == '-')
            continue;
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The fraction of a number with an exponent, "0e38" or "5E-07": the "-" of the exponent is no
// separator, so the whole tail after the "." arrives as one token. Digits are required on both
// sides of the "e" so that names such as "e5" after a "." stay apart.
bool IsFractionWithExponent(const GLToken& token) {
    int i = 0;
    while (i < token.length && token.text[i] >= '0' && token.text[i] <= '9')
        ++i;
    if (i == 0 || i >= token.length || (token.text[i] != 'e' && token.text[i] != 'E'))
        return false;
    ++i;
    if (i < token.length && (token.text[i] == '+' || token.text[i] == '-'))
        ++i;
    // "5e" and "5e-" end here: an exponent needs at least one digit.
    if (i >= token.length)
        return false;
    for (; i < token.length; ++i) {
        if (token.text[i] < '0' || token.text[i] > '9')
            return false;
    }
    return true;
}

bool IsDot(const GLToken& token) {
    return token.length == 1 && token.text[0] == '.';
}

} // namespace

GLTokenizer::GLTokenizer() {
    m_Tokens.reserve(16);
}

GLTokenizer::GLTokenizer(const Qo::ConstString& line) : GLTokenizer() {
    Parse(line);
}

// An index out of range gives an empty, unquoted token, so callers may look at tokens[1] before
// checking the count.
const GLToken& GLTokenizer::operator[](int index) const {
    static const GLToken none = {"", 0, false};
    if (index < 0 || index >= m_Tokens.count)
        return none;
    return m_Tokens.items[index];
}

// Tokens are pointers into the line, not copies, so the line's text must outlive them. An empty
// line gives no tokens.
void GLTokenizer::Parse(const Qo::ConstString& line) {
    m_Tokens.removeAll();
    const char* p = line.getText();
    const int length = line.getLength() > 0 && p ? line.getLength() : 0;
    const char* end = p + length;
    while (p < end) {
        while (p < end && IsBlank(*p))
            ++p;
        GLToken token = {p, 0, false};
        if (p == end) {
            // Blanks at the end of a line leave one empty token: "a " gives "a" and "", and a line
            // of blanks alone has a count of 1, not 0.
            m_Tokens.add(token);
            break;
        }
        // The quotes stay out of the token and there is no escape character. Without a closing
        // quote the token runs to the end of the line. The quoted mark lets callers tell "" from
        // no text, and "None" from a bare None.
        if (IsQuote(*p)) {
            const char quote = *p++;
            const char* start = p;
            while (p < end && *p != quote)
                ++p;
            token.text = start;
            token.length = int(p - start);
            token.quoted = true;
            if (p < end)
                ++p;
        } else if (IsSeparator(*p)) {
            token.length = 1;
            ++p;
        } else {
            const char* start = p;
            // A quote inside a word is an ordinary character: ab"c d" is cut at the blank into
            // ab"c and d".
            while (p < end && !IsBlank(*p) && !IsSeparator(*p))
                ++p;
            token.length = int(p - start);
        }
        m_Tokens.add(token);
    }
    PostProcess();
}

// Rejoins numbers that the cut split at the decimal point. The pieces of "3.5" lie side by side in
// the line, so lengthening the first token covers the others without a copy. A name before the
// point is no integer, so KEY.PROPERTY stays three tokens.
void GLTokenizer::PostProcess() {
    for (int i = 0; i < m_Tokens.count; ++i) {
        bool joined = false;
        if (i > 0 && IsDot(m_Tokens.items[i]) && IsInteger(m_Tokens.items[i - 1])) {
            m_Tokens.items[i - 1].length += 1;
            m_Tokens.removeAt(i);
            // Steps back to the lengthened integer so that the next test sees its fraction at i +
            // 1. For "3.5", the token "3" grows to "3." here and to "3.5" below. "1.2.3" becomes
            // "1.2" and ".3", because "1.2" no longer counts as an integer.
            --i;
            joined = true;
        }
        // Also reached by a point with no integer before it, so ".5" becomes one token.
        if ((joined || IsDot(m_Tokens.items[i])) && i + 1 < m_Tokens.count &&
            (IsInteger(m_Tokens.items[i + 1]) || IsFractionWithExponent(m_Tokens.items[i + 1]))) {
            m_Tokens.items[i].length += m_Tokens.items[i + 1].length;
            m_Tokens.removeAt(i + 1);
        }
    }
}

// ---- GenName -----------------------------------------------------------------------------

const char* GenName(int index) {
    // The buffer is shared by all calls: the next one overwrites the name returned by the last.
    static char buffer[16];
    unsigned value = unsigned(index);
    int n = 0;
    // Writes base-52 digits, lowest first: 0 gives "a", 26 gives "A", and 52 gives "ab" (digit 0,
    // then digit 1). The body runs once even for 0, so the name is not empty.
    do {
        const unsigned digit = value % 52;
        buffer[n++] = char(digit < 26 ? 'a' + digit : 'A' + (digit - 26));
        value /= 52;
    } while (value > 0);
    buffer[n] = 0;
    return buffer;
}

// ---- GLEngine::ParseTxt ------------------------------------------------------------------

namespace {

void Skip(const GLTextInputStream& in, const char* reason, int& skipped) {
    // Counted whether or not the warning is logged, so the result does not depend on the log
    // level.
    ++skipped;
    if (log_gltext.isEnabled(Qo::LogLevel_WARNING))
        log_gltext.log_(Qo::LogLevel_WARNING, "logic file line %n skipped: %n", in.GetLineNumber(),
                        Qo::PureString(reason));
}

// Reads on to the next line that fits the line buffer and splits it into tokens; longer
// lines are skipped. False at the end of the stream.
bool ReadTokens(GLTextInputStream& in, GLTokenizer& tokens, int& skipped) {
    Qo::ConstString line;
    while (in.ReadLine(line)) {
        if (in.IsLineTooLong()) {
            Skip(in, "longer than the line buffer", skipped);
            continue;
        }
        tokens.Parse(line);
        return true;
    }
    return false;
}

// A type-table index as the editor writes it: decimal, at most nine digits so that no
// overflow can bring a huge number back into range.
bool ReadTypeIndex(const GLToken& token, int typeCount, int& index) {
    // Quoted numbers are refused, and so are signs, by the digit test below. The index is left
    // unchanged unless the digits pass.
    if (token.quoted || token.length <= 0 || token.length > 9)
        return false;
    for (int i = 0; i < token.length; ++i) {
        if (token.text[i] < '0' || token.text[i] > '9')
            return false;
    }
    index = token.GetString().asS32();
    return index >= 0 && index < typeCount;
}

} // namespace

int GLEngine::ParseTxt(Qo::InputStream* stream, bool recordConnections) {
    if (!stream)
        return 0;
    return ParseTxt(*stream, recordConnections);
}

int GLEngine::ParseTxt(Qo::InputStream& stream, bool recordConnections) {
    Qo::DynamicArray<GLStr> types;
    types.reserve(256);
    ReserveObjects(GLConstants::readerObjectReserve);

    GLTextInputStream in(stream);
    GLTokenizer tokens;
    int skipped = 0;
    while (ReadTokens(in, tokens, skipped)) {
        const int count = tokens.GetCount();
        if (count == 0)
            continue;
        const GLToken& t0 = tokens[0];
        const GLToken& t1 = tokens[1];
        if (t0.Is("#") || t0.Is("def") || t0.Is("return"))
            continue;
        if (t0.Is("setupTypeTable")) {
            // The table is read from the same stream, so this loop goes on with the line after it.
            // A second table would add to the first, not replace it.
            skipped += ParseTypes(in, types);
            continue;
        }
        // Tested before the "=" form, so a line starting with bd is not taken for an object. The
        // name is the third token, whatever the second one is.
        if (t0.Is("bd")) {
            if (count < 3) {
                Skip(in, "no logic name", skipped);
                continue;
            }
            SetName(Allocate(tokens[2].text, unsigned(tokens[2].length)));
            continue;
        }
        if (t1.Is("=")) {
            // KEY = F(N, "ID", ...)
            int typeIndex = -1;
            // In a = F(3, "x1") the tokens are a, =, F, (, 3, the comma, x1 and ), which puts the
            // type index at 4 and the id at 6. The word before the bracket is not checked.
            if (count < 7) {
                Skip(in, "an object line needs a type index and an id", skipped);
            } else if (!ReadTypeIndex(tokens[4], types.count, typeIndex)) {
                Skip(in, "the type index is not in the type table", skipped);
            } else {
                // Token text lies in the line buffer, which the next read overwrites, so the key
                // and id go through Allocate. The lookups further down pass a Ref to the token
                // itself.
                const GLStr key = Allocate(t0.text, unsigned(t0.length));
                const GLStr id = Allocate(tokens[6].text, unsigned(tokens[6].length));
                GLTarget* object = GLTarget::Create(this, types[typeIndex], id, false);
                if (!object)
                    Skip(in, "the type names no class that can be made", skipped);
                else if (!AddObject(object, key))
                    Skip(in, "the engine holds no more objects", skipped);
            }
            continue;
        }
        // Lines of any other shape are passed over without being counted as skipped.
        if (!t1.Is("."))
            continue;
        if (tokens[2].Is("connect")) {
            // KEY.connect("SIGNAL", KEY2, "SLOT")
            if (count < 9) {
                Skip(in, "a connection line needs a signal, an object and a slot", skipped);
                continue;
            }
            GLTarget* source = FindObjectByShortID(GLStr::Ref(t0.GetString()));
            GLTarget* destination = FindObjectByShortID(GLStr::Ref(tokens[6].GetString()));
            if (!source || !destination) {
                Skip(in, "a connection names no object", skipped);
                continue;
            }
            const GLStr signalName = Allocate(tokens[4].text, unsigned(tokens[4].length));
            const GLStr slotName = Allocate(tokens[8].text, unsigned(tokens[8].length));
            // Unknown signal or slot names are not reported.
            if (!GLTarget::Connect(source, signalName, destination, slotName, unsigned(GetConnectorCount())))
                continue;
            // Reached only once the connection is made. It is recorded by index, with object,
            // signal and slot numbers cut to 16 bits.
            if (recordConnections) {
                GLConnectionDesc& desc = GetConnectionDescs().add();
                desc.sourceObject = (unsigned short)source->objectIndex;
                desc.signal = (unsigned short)source->FindSignal(signalName, true);
                desc.destinationObject = (unsigned short)destination->objectIndex;
                desc.slot = (unsigned short)destination->FindSlot(slotName, true);
            }
            continue;
        }
        // KEY.PROPERTY = VALUE
        if (count < 5) {
            Skip(in, "a property line needs a value", skipped);
            continue;
        }
        GLTarget* object = FindObjectByShortID(GLStr::Ref(t0.GetString()));
        if (!object) {
            Skip(in, "a property line names no object", skipped);
            continue;
        }
        const int index = object->FindProperty(tokens[2].GetString(), true);
        if (index < 0) {
            Skip(in, "the class has no such property", skipped);
            continue;
        }
        const GLToken& value = tokens[4];
        // An unquoted value in braces that the cut split (at a blank, a comma or a point)
        // would reach its provider as its first piece only.
        // (A line that ends in blanks ends with an empty token.)
        const bool runsOn = count > 6 || (count == 6 && (tokens[5].length > 0 || tokens[5].quoted));
        // For a.b = {1, 2} the value is cut into "{1", the comma and "2}", seven tokens in all,
        // and the line is skipped. A brace value left whole, such as {1}, passes.
        if (!value.quoted && value.length > 0 && value.text[0] == '{' && runsOn) {
            Skip(in, "a value in braces must be quoted", skipped);
            continue;
        }
        // A bare None is the null text (the invalid value); a quoted "None" is four letters.
        ApplyPropertyText(*object, index,
                          !value.quoted && value.Is("None") ? Qo::PureString() : value.GetString());
    }
    return skipped;
}

// A text that fails to parse still reaches the setter, with the value the provider returns for it,
// and does not count as a skipped line.
void GLEngine::ApplyPropertyText(GLTarget& object, int propertyIndex, const Qo::PureString& text) {
    if (propertyIndex < 0 || propertyIndex >= object.desc->properties.count)
        return;
    GLPropertyDesc* property = object.GetProperty(propertyIndex);
    GLPropertyValueProviderBase* provider = property->provider;
    if (!provider)
        return;
    const void* parsed = provider->Parse(this, text);
    // Clears the failure mark, so a bad text does not carry over to the provider's next use.
    provider->ClearError();
    property->setter._Call(&object, parsed);
    // Comes last because the setter reads the provider's parse result.
    provider->ReleaseParseResult();
}

// Takes the first token of a line as a type name, up to a line starting with "])" or the end of
// the stream. A name's place in the list is the index that object lines use.
int GLEngine::ParseTypes(GLTextInputStream& in, Qo::DynamicArray<GLStr>& types) {
    GLTokenizer tokens;
    int skipped = 0;
    while (ReadTokens(in, tokens, skipped)) {
        const GLToken& t0 = tokens[0];
        if (t0.Is("]") && tokens[1].Is(")"))
            break;
        // A quoted empty name is kept and takes up an index; a line with no text is skipped and
        // takes none.
        if (t0.length == 0 && !t0.quoted) {
            Skip(in, "an empty type name", skipped);
            continue;
        }
        types.add().Set(t0.text, unsigned(t0.length));
    }
    return skipped;
}
