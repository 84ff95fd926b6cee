/*
 * Holds configuration data as a tree and reads it from text. A ConfigValue is none, a string, an
 * array of values or a struct, and a struct is a Config, an ordered list of named values. Parser
 * walks the text, keeping its position and line in variables the caller owns, finds or creates the
 * value a path leads to and applies one of four operators to it. Loading from a file reads the
 * whole text through a FileSystem and hands it to Config::load. Parse failures come back as false,
 * with the reason added to TextFileMessages.
 */
#include "Qo/Config.h"

#include "Qo/FileSystem.h"
#include "Qo/SharedConstants.h"

#include <cstring>
#include <new>

namespace Qo {

// ---- ConfigValue storage -------------------------------------------------------------------

namespace {

// Arrays keep no capacity field: it is the smallest power of two that holds the length, so
// an append reallocates only when the length is 0 or a power of two.
int arrayCapacityFor(int length) {
    if (length <= 0)
        return 0;
    int capacity = 1;
    // Length 5 steps through 1, 2, 4 and gives 8; length 4 gives 4. The test inside the loop lets
    // the capacity reach 1 << 30 and stops before a further shift could overflow int.
    while (capacity < length) {
        if (capacity > (1 << 29))
            fatal("config array too large");
        capacity <<= 1;
    }
    return capacity;
}

// Raw memory: no constructor runs, so a slot must be filled with placement new before it is read
// or destroyed. A capacity of zero gives null, the storage of an empty array.
ConfigValue* allocateValues(int capacity) {
    if (capacity <= 0)
        return nullptr;
    return static_cast<ConfigValue*>(
        DefaultMemoryAllocator::allocate(size_t(capacity) * sizeof(ConfigValue)));
}

void freeValues(ConfigValue* values) {
    if (values)
        DefaultMemoryAllocator::free(values);
}

// The copy has no terminating zero; its length travels separately. One byte is allocated even for
// an empty text, so the pointer is never null.
char* copyBytes(const char* text, int length) {
    char* copy = new char[size_t(length > 0 ? length : 1)];
    if (length > 0)
        std::memcpy(copy, text, size_t(length));
    return copy;
}

// Folds only a, so b must be given in lower case: "TRUE" in a equals "true" in b.
bool equalsIgnoreCase(const PureString& a, const char* b) {
    const int n = int(std::strlen(b));
    if (a.isNull() || a.getLength() != n)
        return false;
    for (int i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != b[i])
            return false;
    }
    return true;
}

const ConfigValue noneValue;

} // namespace

ConfigValue::ConfigValue(const ConfigValue& other) : kind(Kind_None), length(0), text(nullptr) {
    *this = other;
}

// text, elements and structure share storage, so moving text carries whichever pointer the kind
// uses. Clearing other leaves one owner; otherwise both destructors would free the same memory.
ConfigValue::ConfigValue(ConfigValue&& other) noexcept
    : kind(other.kind), length(other.length), text(other.text) {
    other.kind = Kind_None;
    other.length = 0;
    other.text = nullptr;
}

ConfigValue& ConfigValue::operator=(const ConfigValue& other) {
    if (this == &other)
        return *this;
    // Build the copy first: other may live inside this value.
    ConfigValue copy;
    switch (other.kind) {
    case Kind_String:
        copy.text = copyBytes(other.text, other.length);
        copy.length = other.length;
        break;
    case Kind_Array: {
        ConfigValue* values = allocateValues(arrayCapacityFor(other.length));
        for (int i = 0; i < other.length; ++i)
            new (values + i) ConfigValue(other.elements[i]);
        copy.elements = values;
        copy.length = other.length;
        break;
    }
    case Kind_Struct:
        copy.structure = new Config(*other.structure);
        break;
    default:
        break;
    }
    // Set after the payload is complete. The old contents are released by the move below, when
    // other has been read in full.
    copy.kind = other.kind;
    return *this = static_cast<ConfigValue&&>(copy);
}

// Parks the old contents in old, takes over the fields and blanks other. When other is an element
// of this very array, it is already none by the time old frees the array around it.
ConfigValue& ConfigValue::operator=(ConfigValue&& other) noexcept {
    if (this != &other) {
        ConfigValue old;
        old.kind = kind;
        old.length = length;
        old.text = text;
        kind = other.kind;
        length = other.length;
        text = other.text;
        other.kind = Kind_None;
        other.length = 0;
        other.text = nullptr;
        // old goes last: other may have lived inside it.
    }
    return *this;
}

void ConfigValue::destroy() {
    switch (kind) {
    case Kind_String:
        delete[] text;
        break;
    case Kind_Array:
        for (int i = 0; i < length; ++i)
            elements[i].~ConfigValue();
        freeValues(elements);
        break;
    case Kind_Struct:
        delete structure;
        break;
    default:
        break;
    }
    kind = Kind_None;
    length = 0;
    text = nullptr;
}

PureString ConfigValue::getString() const {
    if (kind != Kind_String)
        return PureString();
    return PureString(text, length);
}

void ConfigValue::setString(const PureString& value) {
    // The new bytes are copied before the old ones are freed, so value may refer to this value's
    // own text.
    ConfigValue fresh;
    fresh.text = copyBytes(value.getText(), value.getLength());
    fresh.length = value.getLength();
    fresh.kind = Kind_String;
    *this = static_cast<ConfigValue&&>(fresh);
}

Config& ConfigValue::setStruct() {
    destroy();
    structure = new Config();
    kind = Kind_Struct;
    return *structure;
}

// destroy leaves length 0 and a null pointer, which is an empty array of capacity 0; the first
// append allocates.
void ConfigValue::setArray() {
    destroy();
    kind = Kind_Array;
}

ConfigValue& ConfigValue::append(const ConfigValue& value) {
    if (kind != Kind_Array)
        fatal("ConfigValue::append on a value that is not an array");
    // Full when the length equals its derived capacity: at length 4 both are 4 and a block for 8
    // is allocated, at length 5 the capacity is 8 and there is room. Reallocation invalidates
    // references to elements handed out before.
    if (length == arrayCapacityFor(length)) {
        // Copy first: value may be one of our own elements.
        ConfigValue copy(value);
        ConfigValue* fresh = allocateValues(arrayCapacityFor(length + 1));
        // Elements move as raw bytes. Their old block is then freed without running destructors,
        // because the new block now owns what they point to.
        if (length > 0)
            std::memcpy(static_cast<void*>(fresh), elements, size_t(length) * sizeof(ConfigValue));
        freeValues(elements);
        elements = fresh;
        new (elements + length) ConfigValue(static_cast<ConfigValue&&>(copy));
    } else {
        new (elements + length) ConfigValue(value);
    }
    return elements[length++];
}

// A string or struct counts as one, so a loop over getCount and operator[] treats a single value
// like an array of one.
int ConfigValue::getCount() const {
    switch (kind) {
    case Kind_None:
        return 0;
    case Kind_Array:
        return length;
    default:
        return 1;
    }
}

const ConfigValue& ConfigValue::operator[](int i) const {
    if (kind == Kind_Array)
        return i >= 0 && i < length ? elements[i] : noneValue;
    return i == 0 ? *this : noneValue;
}

ConfigValue& ConfigValue::operator[](int i) {
    if (kind == Kind_Array && i >= 0) {
        // Index 2 on an empty array appends three none values and returns the last. The parser
        // calls grow beforehand to limit how many are created.
        while (length <= i)
            append(noneValue);
        return elements[i];
    }
    if (kind != Kind_Array && i == 0)
        return *this;
    // Out of the contract: hand out a value that nothing keeps.
    thread_local ConfigValue scratch;
    // All such calls on a thread share this value, so it is emptied each time; a reference from an
    // earlier call sees the change.
    scratch.destroy();
    return scratch;
}

ConfigValue::operator bool() const {
    const PureString s = getString();
    return equalsIgnoreCase(s, "1") || equalsIgnoreCase(s, "true") || equalsIgnoreCase(s, "on");
}

bool ConfigValue::operator==(const ConfigValue& other) const {
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind_String:
        return length == other.length && (length == 0 || std::memcmp(text, other.text, size_t(length)) == 0);
    case Kind_Array:
        if (length != other.length)
            return false;
        for (int i = 0; i < length; ++i)
            if (elements[i] != other.elements[i])
                return false;
        return true;
    case Kind_Struct:
        return *structure == *other.structure;
    default:
        return true;
    }
}

// ---- parser --------------------------------------------------------------------------------

namespace {

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ':';
}

bool isUnquotedChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // strchr would also find the terminating zero of its list, so a zero byte is ruled out first.
    return c != '\0' && std::strchr("-+_.:/\\|%*@", c) != nullptr;
}

enum Operator { Op_None, Op_Set, Op_Update, Op_Add, Op_Remove };

// Statement_Resume means that a message was added but parsing continues, so load can return true
// with messages present.
enum StatementResult { Statement_Ok, Statement_Failed, Statement_Resume };

// Recursive descent over one text. The text and line belong to the caller, so after parsing they
// show where it stopped. Depth is not kept here but handed down as an argument, which makes it
// fall back by itself when a level ends.
class Parser {
public:
    ConstString& text;
    int& line;
    TextFileMessages& messages;

    // Elements that indexes may still create (see the budget constants).
    long long indexBudget;

    // The budget is fixed from the length of the text at this point and shared by all indexes this
    // parser reads. The cast keeps the product out of int arithmetic.
    Parser(ConstString& t, int& l, TextFileMessages& m)
        : text(t), line(l), messages(m),
          indexBudget(Constants::configIndexElementsBase +
                      (long long)Constants::configIndexElementsPerByte * t.getLength()) {}

    bool error(const PureString& message) {
        messages.line = line;
        messages.add(message);
        return false;
    }

    void skip() { text.removeLeading_wsnlhc(line); }
    bool atEnd() const { return text.getLength() == 0; }
    char peek() const { return text[0]; }

    // Every struct level, path step and array level counts; the tree stays shallow enough
    // for the recursive copy, compare and destroy.
    bool enter(int depth) { return depth <= Constants::configMaxDepth || error("syntax error"); }

    // Reads statements until the end of the text or, in a struct, the closing brace, which is
    // consumed here; the caller has consumed the opening one. The end of the text is an error
    // inside a struct and the normal finish outside.
    bool statements(Config& config, int depth, bool inStruct) {
        for (;;) {
            skip();
            if (atEnd())
                return !inStruct || error("'}' expected");
            if (inStruct && peek() == '}') {
                text.advance(1);
                return true;
            }
            if (!isNameChar(peek()))
                return error(inStruct ? "'}' expected" : "syntax error");
            // After Statement_Resume the loop goes on where no operator was found: "a b = 1" adds
            // a message at b and then still sets b.
            if (statement(config, depth) == Statement_Failed)
                return false;
        }
    }

    PureString name() {
        int n = 0;
        while (n < text.getLength() && isNameChar(text[n]))
            ++n;
        const PureString result = text.subString(0, n);
        text.advance(n);
        return result;
    }

    // After "[": blanks and comments around optional digits, then "]".
    bool index(int& out) {
        skip();
        // No digits leave 0, so "a[]" addresses the same element as "a[0]".
        int value = 0;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            value = value * 10 + (peek() - '0');
            if (value > Constants::configMaxIndex)
                return error("syntax error");
            text.advance(1);
        }
        skip();
        if (atEnd() || peek() != ']')
            return error("syntax error");
        text.advance(1);
        out = value;
        return true;
    }

    // An index at or past the array's count creates elements up to it, within the budget.
    bool grow(const ConfigValue& array, int i) {
        if (i < array.length)
            return true;
        // With 2 elements and index 5, four are created and the jump is 3. The jump limit bounds a
        // single index, the budget the sum over the whole text.
        const int created = i + 1 - array.length;
        if (i - array.length > Constants::configMaxIndexJump || created > indexBudget)
            return error("syntax error");
        indexBudget -= created;
        return true;
    }

    Operator op() {
        // Nothing is consumed unless an operator is recognised, which lets statement resume at the
        // offending character.
        if (text.getLength() >= 2 && text[1] == '=') {
            switch (text[0]) {
            case ':':
                text.advance(2);
                return Op_Set;
            case '+':
                text.advance(2);
                return Op_Add;
            case '-':
                text.advance(2);
                return Op_Remove;
            default:
                break;
            }
        }
        if (!atEnd() && peek() == '=') {
            text.advance(1);
            return Op_Update;
        }
        return Op_None;
    }

    // Follows a path such as "a.b[2].c" and applies the operator to the value it ends at. config
    // is the struct being searched, target the value reached so far. Structs and arrays on the way
    // are created as needed, even before a "-=", since the operator is read after the path. A name
    // takes at most one index.
    StatementResult statement(Config& level, int depth) {
        Config* config = &level;
        ConfigValue* target = nullptr; // null: the final entry does not exist yet
        PureString finalName;
        for (;;) {
            finalName = name();
            const int node = config->findNode(finalName);
            target = node >= 0 ? &config->nodes[node].value : nullptr;
            skip();
            if (!atEnd() && peek() == '[') {
                text.advance(1);
                int i = 0;
                // depth keeps counting along the path and is then passed on to the value, so path
                // steps and nested values draw on the same limit.
                if (!index(i) || !enter(++depth))
                    return Statement_Failed;
                if (!target)
                    target = &(*config)[finalName];
                if (target->isNone()) {
                    target->setArray();
                } else if (!target->isArray()) {
                    // A single value becomes element 0: after "a = 1", "a[1] = 2" gives an array
                    // of 1 and 2. It is moved out first because setArray destroys the contents.
                    ConfigValue single(static_cast<ConfigValue&&>(*target));
                    target->setArray();
                    target->append(single);
                }
                if (!grow(*target, i))
                    return Statement_Failed;
                target = &(*target)[i];
                skip();
            }
            if (atEnd() || peek() != '.')
                break;
            text.advance(1);
            if (!enter(++depth))
                return Statement_Failed;
            // An absent or none step turns into a struct, while a string or array in its place
            // stops the parse instead of being overwritten.
            if (!target || target->isNone()) {
                if (!target)
                    target = &(*config)[finalName];
                config = &target->setStruct();
            } else if (target->isStruct()) {
                config = target->structure;
            } else {
                String message;
                message.format("%n is not a struct", finalName);
                error(message);
                return Statement_Failed;
            }
            // Blanks are not skipped after the dot: "a .b" is a path, "a. b" an error.
            if (atEnd() || !isNameChar(peek())) {
                error("syntax error");
                return Statement_Failed;
            }
        }

        const Operator o = op();
        if (o == Op_None) {
            // Parsing goes on at the offending character.
            error("'=' or ':=' or '+=' or '-=' expected");
            return Statement_Resume;
        }
        skip();
        if (!target) {
            if (o == Op_Remove) {
                // An absent final entry is not created; the value is still read.
                ConfigValue ignored;
                return newValue(ignored, depth) ? Statement_Ok : Statement_Failed;
            }
            // target stays valid while the value is parsed, because nested statements add entries
            // only inside it or inside a separate new value.
            target = &(*config)[finalName];
        }
        return apply(o, *target, depth) ? Statement_Ok : Statement_Failed;
    }

    bool apply(Operator o, ConfigValue& target, int depth) {
        switch (o) {
        case Op_Set:
            return set(target, depth);
        case Op_Update:
            return update(target, depth);
        case Op_Add:
            return add(target, depth);
        case Op_Remove:
            return remove(target, depth);
        default:
            return false;
        }
    }

    bool set(ConfigValue& target, int depth) {
        // Parsed into a local first, so a value that fails to parse leaves target as it was.
        ConfigValue value;
        if (!newValue(value, depth))
            return false;
        target = static_cast<ConfigValue&&>(value);
        return true;
    }

    // A brace merges into an existing struct: if a holds x, "a = { y = 2 }" leaves both x and y.
    // Other values replace the target. The merge works in place, so statements read before a
    // failure stay applied.
    bool update(ConfigValue& target, int depth) {
        if (atEnd() || peek() != '{')
            return set(target, depth);
        text.advance(1);
        if (!enter(depth + 1))
            return false;
        skip();
        if (!atEnd() && peek() == '}') {
            text.advance(1);
            // Empty braces change nothing in a struct but turn any other target into none.
            if (!target.isStruct())
                target.destroy();
            return true;
        }
        Config& config = target.isStruct() ? *target.structure : target.setStruct();
        return statements(config, depth + 1, true);
    }

    // On none the value is taken as it is: "a += 1" gives the string 1, and a following "a += 2"
    // an array of 1 and 2.
    bool add(ConfigValue& target, int depth) {
        if (target.isNone())
            return set(target, depth);
        ConfigValue value;
        if (!newValue(value, depth))
            return false;
        if (!target.isArray()) {
            ConfigValue single(static_cast<ConfigValue&&>(target));
            target.setArray();
            target.append(single);
        }
        // Arrays are joined element by element: adding "[2 3]" to 1 gives 1, 2, 3. Double
        // brackets, "[[2 3]]", add the array as one element.
        if (value.isArray()) {
            for (int i = 0; i < value.length; ++i)
                target.append(value.elements[i]);
        } else {
            target.append(value);
        }
        return true;
    }

    bool remove(ConfigValue& target, int depth) {
        ConfigValue value;
        if (!newValue(value, depth))
            return false;
        // A string also matches an array that holds just that string, so "a -= [x]" turns a into
        // none when it is x.
        if (target.isString()) {
            const ConfigValue& given = value.isArray() && value.length == 1 ? value.elements[0] : value;
            if (given == target)
                target.destroy();
        } else if (target.isStruct()) {
            if (value == target)
                target.destroy();
        } else if (target.isArray()) {
            // Drops the first equal element and no further ones: removing x from x, y, x leaves y,
            // x. An array that loses its last element stays an array, with length 0.
            for (int i = 0; i < target.length; ++i) {
                if (target.elements[i] == value) {
                    target.elements[i].~ConfigValue();
                    // Raw bytes close the gap left by the destroyed element; of 4 elements with i
                    // = 1, two are moved. The vacated last slot must not be destroyed, as its
                    // contents now live one place lower.
                    std::memmove(static_cast<void*>(target.elements + i), target.elements + i + 1,
                                 size_t(target.length - i - 1) * sizeof(ConfigValue));
                    --target.length;
                    break;
                }
            }
        }
        return true;
    }

    // A value of its own: "{}" is none, "[]" an empty array.
    bool newValue(ConfigValue& out, int depth) {
        if (atEnd())
            return error("value expected");
        const char c = peek();
        if (c == '"')
            return quoted(out);
        if (c == '{') {
            text.advance(1);
            if (!enter(depth + 1))
                return false;
            skip();
            if (!atEnd() && peek() == '}') {
                text.advance(1);
                out.destroy();
                return true;
            }
            return statements(out.setStruct(), depth + 1, true);
        }
        if (c == '[') {
            text.advance(1);
            if (!enter(depth + 1))
                return false;
            out.setArray();
            for (;;) {
                skip();
                if (atEnd())
                    return error("']' expected");
                const char e = peek();
                if (e == ']') {
                    text.advance(1);
                    return true;
                }
                // Tested before newValue so that a stray character is reported as a missing
                // bracket rather than a missing value.
                if (e != '"' && e != '{' && e != '[' && !isUnquotedChar(e))
                    return error("']' expected");
                ConfigValue element;
                if (!newValue(element, depth + 1))
                    return false;
                out.append(element);
            }
        }
        if (isUnquotedChar(c)) {
            int n = 0;
            while (n < text.getLength() && isUnquotedChar(text[n]))
                ++n;
            out.setString(text.subString(0, n));
            text.advance(n);
            return true;
        }
        return error("value expected");
    }

    bool quoted(ConfigValue& out) {
        text.advance(1);
        DynamicArray<char> bytes;
        for (;;) {
            if (atEnd())
                return error("\" expected");
            char c = peek();
            text.advance(1);
            if (c == '"')
                break;
            // A string may span lines, and skip never sees this newline, so it is counted here.
            if (c == '\n')
                ++line;
            if (c == '\\') {
                if (atEnd())
                    return error("character expected after '\\'");
                const char e = peek();
                text.advance(1);
                if (e == '"' || e == '\\') {
                    c = e;
                } else if (e == 'n') {
                    c = '\n';
                } else if (e == 'x') {
                    // Lengths are checked before either digit is read. The digits 41 give 4 * 16 +
                    // 1 = 65, the letter A.
                    const int high = text.getLength() >= 1 ? hexDigitValue(text[0]) : -1;
                    const int low = text.getLength() >= 2 ? hexDigitValue(text[1]) : -1;
                    if (high < 0 || low < 0)
                        return error("bad hex escape sequence");
                    text.advance(2);
                    c = char(high * 16 + low);
                } else {
                    if (e == '\n')
                        ++line;
                    return error("unknown escape sequence");
                }
            }
            bytes.add(c);
        }
        out.setString(PureString(bytes.count > 0 ? bytes.items : "", bytes.count));
        return true;
    }
};

// Parses a bare value, with no name in front, at depth 0. Reading stops after the value, and what
// follows is left in text for the caller.
bool parseOperator(ConfigValue& target, ConstString& text, int& line, TextFileMessages& messages,
                   Operator o) {
    Parser parser(text, line, messages);
    parser.skip();
    return parser.apply(o, target, 0);
}

} // namespace

// This method and the three below differ in the operator alone. On failure set, add and remove
// leave the value as it was, while update may have applied part of a struct.
bool ConfigValue::set(ConstString& text, int& line, TextFileMessages& messages) {
    return parseOperator(*this, text, line, messages, Op_Set);
}

bool ConfigValue::update(ConstString& text, int& line, TextFileMessages& messages) {
    return parseOperator(*this, text, line, messages, Op_Update);
}

bool ConfigValue::add(ConstString& text, int& line, TextFileMessages& messages) {
    return parseOperator(*this, text, line, messages, Op_Add);
}

bool ConfigValue::remove(ConstString& text, int& line, TextFileMessages& messages) {
    return parseOperator(*this, text, line, messages, Op_Remove);
}

// ---- Config --------------------------------------------------------------------------------

Config::Config(const Config& other) : nodes(other.nodes) {}

Config& Config::operator=(const Config& other) {
    if (this != &other)
        nodes = other.nodes;
    return *this;
}

Config::~Config() {}

void Config::destroy() {
    nodes.destroy();
}

// Order counts: the same entries in another order make a different Config.
bool Config::operator==(const Config& other) const {
    if (nodes.count != other.nodes.count)
        return false;
    for (int i = 0; i < nodes.count; ++i)
        if (nodes[i].name != other.nodes[i].name || nodes[i].value != other.nodes[i].value)
            return false;
    return true;
}

// Merges into the entries already present, so several texts can be loaded one after another. A
// failure empties the whole Config, including entries from earlier loads.
bool Config::load(ConstString text, TextFileMessages& messages) {
    int n = text.getLength();
    while (n > 0) {
        const char c = text[n - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            break;
        --n;
    }
    ConstString rest(text.getText(), n);
    int line = 1;
    Parser parser(rest, line, messages);
    if (!parser.statements(*this, 0, false)) {
        destroy();
        return false;
    }
    return true;
}

namespace {

// The whole file as text; false after adding the reason to messages. With mustSucceed the
// file system's error handler hears of the failure first.
bool readWholeFile(ConstString name, TextFileMessages& messages, FileSystem* fs, bool mustSucceed,
                   DynamicArray<char>& text) {
    FileSystem& files = fs ? *fs : *fileSystem;
    messages.fileName = name;
    messages.line = 0;

    FileSystemEntryInformation information;
    files.getInformation(name, information);
    // Text lengths are int, so a larger file is refused before the size is narrowed below.
    if (information.kind != 1 || information.size < 0 || information.size > 0x7FFFFFFF) {
        if (mustSucceed && files.errorHandler)
            files.errorHandler->onError();
        messages.add("cannot get size of file");
        return false;
    }
    InputStream* stream = mustSucceed ? files.open(name) : files.eopen(name);
    if (!stream) {
        messages.add("cannot open file");
        return false;
    }
    const int size = int(information.size);
    text.resize_tight(size);
    int got = 0;
    if (mustSucceed) {
        stream->fread(text.items, size);
        got = stream->hasFailed() ? 0 : size;
    } else {
        // read may return fewer bytes than asked, so it is repeated until the size is reached or
        // nothing more comes.
        while (got < size) {
            const int n = stream->read(text.items + got, size - got);
            if (n <= 0)
                break;
            got += n;
        }
    }
    // Closed before the outcome is judged, so that a short read releases the stream too.
    files.close(*stream);
    if (got < size) {
        messages.add("cannot read file");
        return false;
    }
    return true;
}

} // namespace

// A file that cannot be read leaves the Config unchanged; a text that does not parse empties it,
// as load does.
bool Config::loadFromFile(ConstString name, TextFileMessages& messages, FileSystem* fs) {
    DynamicArray<char> text;
    if (!readWholeFile(name, messages, fs, true, text))
        return false;
    return load(ConstString(text.items, text.count), messages);
}

bool Config::eloadFromFile(ConstString name, TextFileMessages& messages, FileSystem* fs) {
    DynamicArray<char> text;
    if (!readWholeFile(name, messages, fs, false, text))
        return false;
    return load(ConstString(text.items, text.count), messages);
}

// Linear search by exact bytes, with a dot treated like any other character. The length test keeps
// memcmp within both names.
int Config::findNode(const PureString& name) const {
    for (int i = 0; i < nodes.count; ++i) {
        const String& n = nodes[i].name;
        if (n.getLength() == name.getLength() &&
            (name.getLength() == 0 ||
             std::memcmp(n.getText(), name.getText(), size_t(name.getLength())) == 0))
            return i;
    }
    return -1;
}

// The name is taken whole: "a.b" is one entry here, while the const overload reads it as b inside
// a. A missing entry is added.
ConfigValue& Config::operator[](ConstString name) {
    const int i = findNode(name);
    if (i >= 0)
        return nodes[i].value;
    return nodes.add(ConfigNode(name)).value;
}

const ConfigValue& Config::operator[](ConstString key) const {
    const ConfigValue* value = findConfigValue(key);
    return value ? *value : noneValue;
}

const ConfigValue* Config::findConfigValue(ConstString key) const {
    const int dot = key.firstIndexOf(".");
    if (dot < 0) {
        const int i = findNode(key);
        return i >= 0 ? &nodes[i].value : nullptr;
    }
    // For "a.b.c" the dot is at 1: a is looked up here, and "b.c", 5 - 1 - 1 = 3 characters, in
    // its struct. A step that is absent or not a struct ends the search with null.
    const int i = findNode(key.subString(0, dot));
    if (i < 0 || !nodes[i].value.isStruct())
        return nullptr;
    return nodes[i].value.structure->findConfigValue(key.subString(dot + 1, key.getLength() - dot - 1));
}

ConfigValue* Config::findConfigValue(ConstString key) {
    return const_cast<ConfigValue*>(static_cast<const Config*>(this)->findConfigValue(key));
}

// out keeps its value when the name is absent or not a string, so callers can preset a default.
// The float version follows the same rule.
void Config::getl(ConstString name, int& out) const {
    const ConfigValue* value = findConfigValue(name);
    if (value && value->isString())
        out = value->getString().asS32();
}

void Config::getl(ConstString name, float& out) const {
    const ConfigValue* value = findConfigValue(name);
    if (value && value->isString())
        out = value->getString().asFloat();
}

// Adds a missing name as an empty struct. An existing entry of another kind, none included, is
// left as it is and the scratch struct is returned.
Config& Config::subConfig(PureString name) {
    const int i = findNode(name);
    if (i < 0)
        return nodes.add(ConfigNode(name)).value.setStruct();
    if (nodes[i].value.isStruct())
        return *nodes[i].value.structure;
    // Out of the contract: an empty struct that nothing keeps.
    thread_local Config scratch;
    scratch.destroy();
    return scratch;
}

} // namespace Qo
