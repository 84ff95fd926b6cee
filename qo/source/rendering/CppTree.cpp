/*
 * Reads preprocessor source into a tree of nodes, decides conditional groups on one name and
 * prints the tree back as text. parse feeds parse_, which calls itself through parseGroup and
 * parseLine for nested content; the unread text, the rest of the current line and the string or
 * comment state travel by reference between them. resolve replaces a decided group with its chosen
 * body, simplify joins and drops leftover nodes, and get prints. A node owns its children through
 * a doubly linked list, so a child must be unlinked before it is moved or deleted on its own.
 */
#include "Qo/CppTree.h"

#include <cstring>

namespace Qo {

namespace {

// Line ends do not count as blank here, so "#if" followed at once by a newline is a directive
// without a parameter, which parseGroup and parseOneliner reject.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int indexOf(const PureString& s, char c) {
    for (int i = 0; i < s.getLength(); ++i)
        if (s[i] == c)
            return i;
    return -1;
}

int indexOfCommentEnd(const PureString& s) {
    for (int i = 0; i + 1 < s.getLength(); ++i)
        if (s[i] == '*' && s[i + 1] == '/')
            return i;
    return -1;
}

PureString trimmed(PureString s, bool (*strip)(char)) {
    int start = 0, end = s.getLength();
    while (start < end && strip(s[start]))
        ++start;
    while (end > start && strip(s[end - 1]))
        --end;
    return s.subString(start, end - start);
}

int countNewlines(const DynamicArray<char>& data) {
    int newlines = 0;
    for (int i = 0; i < data.count; ++i)
        newlines += data.items[i] == '\n';
    return newlines;
}

void append(DynamicArray<char>& out, const char* text) {
    out.addArray(text, int(std::strlen(text)));
}

// Line counters wrap instead of overflowing: "#line" may set any number.
void nextLine(TextFileMessages& messages) {
    messages.line = int(unsigned(messages.line) + 1u);
}

struct Directive {
    const char* keyword;
    CppTree::Type type;
};

// Every keyword must be followed by a separator, so "if" never matches "#ifdef".
const Directive directives[] = {
    {"ifdef", CppTree::Type_Ifdef},   {"ifndef", CppTree::Type_Ifndef}, {"if", CppTree::Type_If},
    {"endif", CppTree::Type_Endif},   {"else", CppTree::Type_Else},     {"elif", CppTree::Type_Elif},
    {"define", CppTree::Type_Define}, {"undef", CppTree::Type_Undef},   {"warning", CppTree::Type_Warning},
    {"error", CppTree::Type_Error},   {"pragma", CppTree::Type_Pragma}, {"line", CppTree::Type_Line},
};

// The directive at the start of the line ("#" directly followed by the keyword and then a
// blank, tab, carriage return, newline or the end); null when there is none.
const Directive* findDirective(const PureString& line) {
    if (line.getLength() < 2 || line[0] != '#')
        return nullptr;
    for (const Directive& d : directives) {
        const int n = int(std::strlen(d.keyword));
        if (line.getLength() < 1 + n || std::memcmp(line.getText() + 1, d.keyword, size_t(n)) != 0)
            continue;
        // "#if(A)" has '(' at index 3, which is not white, so it is no directive and stays plain
        // text.
        if (line.getLength() == 1 + n || isWhite(line[1 + n]))
            return &d;
    }
    return nullptr;
}

} // namespace

CppTree::~CppTree() {
    deleteChildren();
}

// Copies the node with its whole subtree; the links to parent and siblings and the depth stay
// those of the target. The copies are appended to what is there, so the target must have no
// children, as is so for both uses here: a new node and the local copy in resolve.
CppTree& CppTree::operator=(const CppTree& other) {
    // Without this test the self-assignment of a node with children would not end: each copy is
    // appended to the very list the loop walks.
    if (this == &other)
        return *this;
    type = other.type;
    data = other.data;
    for (const CppTree* c = other.firstChild; c; c = c->next) {
        CppTree* copy = new CppTree;
        *copy = *c;
        appendChild(copy);
    }
    return *this;
}

void CppTree::deleteChildren() {
    CppTree* c = firstChild;
    firstChild = lastChild = nullptr;
    while (c) {
        CppTree* following = c->next;
        delete c;
        c = following;
    }
}

int CppTree::getChildCount() const {
    int n = 0;
    for (const CppTree* c = firstChild; c; c = c->next)
        ++n;
    return n;
}

// Puts child before following, or at the end when following is null. The child must not be in a
// list, because its links are overwritten; from here on this node deletes it.
void CppTree::linkChild(CppTree* child, CppTree* following) {
    CppTree* preceding = following ? following->previous : lastChild;
    child->parent = this;
    child->previous = preceding;
    child->next = following;
    if (preceding)
        preceding->next = child;
    else
        firstChild = child;
    if (following)
        following->previous = child;
    else
        lastChild = child;
}

void CppTree::appendChild(CppTree* child) {
    linkChild(child, nullptr);
}

void CppTree::insertFirstChild(CppTree* child) {
    linkChild(child, firstChild);
}

void CppTree::unlinkChild(CppTree* child) {
    if (child->previous)
        child->previous->next = child->next;
    else
        firstChild = child->next;
    if (child->next)
        child->next->previous = child->previous;
    else
        lastChild = child->previous;
    child->parent = child->next = child->previous = nullptr;
}

void CppTree::clearContent() {
    deleteChildren();
    data.destroy();
    type = Type_Empty;
}

// Moves type, data and children from other and leaves it empty. The old content of this node is
// deleted first, so other must not lie below it: replaceWithChild unlinks the child before the
// call. Depths are left as they were.
void CppTree::takeContent(CppTree& other) {
    clearContent();
    type = other.type;
    data = static_cast<DynamicArray<char>&&>(other.data);
    firstChild = other.firstChild;
    lastChild = other.lastChild;
    for (CppTree* c = firstChild; c; c = c->next)
        c->parent = this;
    // Otherwise the destructor of other would delete the children that now belong here.
    other.firstChild = other.lastChild = nullptr;
    other.type = Type_Empty;
}

// The old data is freed before the new text is added, so text must not point into this node.
void CppTree::setText(Type newType, ConstString text) {
    clearContent();
    type = newType;
    data.addArray(text.getText(), text.getLength());
}

CppTree* CppTree::newChildNode() {
    CppTree* node = new CppTree;
    node->depth = depth + 1;
    return node;
}

// The first content goes into the node itself; add turns the node into a list when more follows. A
// body with a single "#define" is thus one node, without a list around it.
CppTree* CppTree::contentNode() {
    return type == Type_Empty && !firstChild ? this : add();
}

// Adds two children to the group, the marker and what follows it on its line, which keeps the
// steps of three that get counts on. When the line does not parse, the marker stays in the group,
// but the whole parse then fails.
bool CppTree::addMarkerLine(CppTree* group, Type marker, ConstString& line, State& state,
                            TextFileMessages& messages) {
    CppTree* node = newChildNode();
    node->type = marker;
    group->appendChild(node);
    CppTree* lineRest = parseLine(line, state, messages);
    if (!lineRest)
        return false;
    group->appendChild(lineRest);
    // parseLine had a copy, so the line has to be emptied here; otherwise its rest would be read
    // again as the start of the next body.
    line = ConstString();
    return true;
}

void CppTree::insertNewlineFirst() {
    CppTree* newline = newChildNode();
    newline->setText(Type_Text, ConstString("\n", 1));
    insertFirstChild(newline);
}

// unlinkChild must come first: takeContent deletes the children still in the list, and the child
// would be among them.
void CppTree::replaceWithChild(CppTree* child) {
    unlinkChild(child);
    takeContent(*child);
    delete child;
}

// Makes the node a list and returns a new empty last child. Content the node holds itself moves
// into a first child: a text node "a" becomes a list of the text "a" and the new node.
CppTree* CppTree::add() {
    if (type != Type_List) {
        if (type != Type_Empty || firstChild) {
            CppTree* moved = newChildNode();
            moved->takeContent(*this);
            appendChild(moved);
        }
        type = Type_List;
    }
    CppTree* child = newChildNode();
    appendChild(child);
    return child;
}

// Joins pieces of one kind that follow each other, so a line such as x = "a"; ends up in one text
// node although parse_ adds it in four pieces.
void CppTree::addTyped(Type kind, ConstString text) {
    if (type == kind) {
        data.addArray(text.getText(), text.getLength());
        return;
    }
    if (type == Type_List && lastChild && lastChild->type == kind) {
        lastChild->data.addArray(text.getText(), text.getLength());
        return;
    }
    if (type == Type_Empty && !firstChild) {
        setText(kind, text);
        return;
    }
    add()->setText(kind, text);
}

void CppTree::addText(ConstString text) {
    addTyped(Type_Text, text);
}

void CppTree::addComment(ConstString text) {
    addTyped(Type_Comment, text);
}

// ---- parsing ------------------------------------------------------------------------------

bool CppTree::parse(ConstString text, TextFileMessages& messages) {
    clearContent();
    ConstString rest = text;
    ConstString line;
    State state = State_Normal;
    // At the top level only the end of the text is a good result; an "#else", "#elif" or "#endif"
    // that arrives here has no open group. Parse_Failed has its message already. A string or
    // comment still open at the end is no error.
    const int result = parse_(rest, line, state, messages);
    if (result == Parse_End)
        return true;
    if (result != Parse_Failed)
        messages.add("error");
    return false;
}

CppTree* CppTree::parseLine(ConstString line, State& state, TextFileMessages& messages) {
    // Each directive line inside another costs a level: a line of "#define #define ..."
    // must not exhaust the stack.
    if (depth >= 2 * maximumNesting) {
        messages.add("error");
        return nullptr;
    }
    int n = line.getLength();
    // The line end is cut off because get prints a newline itself. A "\r\n" after such a directive
    // therefore comes back as "\n", and a last directive without a line end gains one.
    if (n > 0 && line[n - 1] == '\n')
        --n;
    if (n > 0 && line[n - 1] == '\r')
        --n;
    ConstString alone = line.subString(0, n);
    ConstString rest;
    CppTree* node = newChildNode();
    // rest is empty, so parse_ stops at the end of this line and does not move the line counter.
    // The shared state lets a comment opened here run on into the next lines.
    const int result = node->parse_(rest, alone, state, messages);
    // A group cannot open or close inside one line: "#define #endif" gives Parse_Endif here and is
    // an error.
    if (result != Parse_End) {
        if (result != Parse_Failed)
            messages.add("error");
        delete node;
        return nullptr;
    }
    return node;
}

bool CppTree::parseOneliner(ConstString& line, State& state, int keywordLength, Type oneliner,
                            TextFileMessages& messages) {
    if (line.getLength() <= keywordLength || !isBlank(line[keywordLength])) {
        messages.add("parameter expected");
        return false;
    }
    CppTree* child =
        parseLine(line.subString(keywordLength, line.getLength() - keywordLength), state, messages);
    if (!child)
        return false;
    CppTree* node = contentNode();
    node->type = oneliner;
    node->appendChild(child);
    line.advance(line.getLength());
    return true;
}

int CppTree::parseGroup(ConstString& rest, ConstString& line, State& state, TextFileMessages& messages,
                        int keywordLength, Type groupType) {
    if (line.getLength() <= keywordLength || !isBlank(line[keywordLength])) {
        messages.add("parameter expected");
        return Parse_Failed;
    }
    // A source read out of a package must not exhaust the stack.
    if (depth >= maximumNesting) {
        messages.add("error");
        return Parse_Failed;
    }
    CppTree* condition =
        parseLine(line.subString(keywordLength, line.getLength() - keywordLength), state, messages);
    if (!condition)
        return Parse_Failed;
    line = ConstString();
    CppTree* group = contentNode();
    group->type = groupType;
    // The children keep a fixed order: condition, body, then marker, rest of line and body for
    // each "#elif" or "#else", and last the "#endif" marker with its rest. get and resolve find
    // their way by these positions.
    group->appendChild(condition);

    for (;;) {
        CppTree* body = newChildNode();
        group->appendChild(body);
        int result = body->parse_(rest, line, state, messages);
        if (result == Parse_End) {
            messages.add("error");
            return Parse_Failed;
        }
        if (result == Parse_Failed)
            return Parse_Failed;
        if (result == Parse_Elif) {
            if (line.isEmpty() || !isBlank(line[0])) {
                messages.add("parameter expected");
                return Parse_Failed;
            }
            if (!addMarkerLine(group, Type_Elif, line, state, messages))
                return Parse_Failed;
            continue;
        }
        if (result == Parse_Else) {
            if (!addMarkerLine(group, Type_Else, line, state, messages))
                return Parse_Failed;
            CppTree* elseBody = newChildNode();
            group->appendChild(elseBody);
            // After "#else" only "#endif" may follow; a second "#else" or an "#elif" is an error.
            result = elseBody->parse_(rest, line, state, messages);
            if (result != Parse_Endif) {
                if (result != Parse_Failed)
                    messages.add("error");
                return Parse_Failed;
            }
        }
        // "#endif"
        if (!addMarkerLine(group, Type_Endif, line, state, messages))
            return Parse_Failed;
        return -1; // go on after the group
    }
}

// Fills this node until the text ends, a parse fails or a marker turns up that closes the current
// body; the marker is the result, with line standing just behind its keyword. Strings and comments
// are handled before directives, so an "#endif" inside a block comment stays comment text.
int CppTree::parse_(ConstString& rest, ConstString& line, State& state, TextFileMessages& messages) {
    type = Type_Empty;
    for (;;) {
        if (line.isEmpty()) {
            if (rest.isEmpty())
                return Parse_End;
            const int newline = indexOf(rest, '\n');
            const int n = newline >= 0 ? newline + 1 : rest.getLength();
            line = rest.subString(0, n);
            rest.advance(n);
            nextLine(messages);
        }

        if (state == State_String) {
            const int quote = indexOf(line, '"');
            const int n = quote >= 0 ? quote + 1 : line.getLength();
            addText(line.subString(0, n));
            line.advance(n);
            if (quote >= 0)
                state = State_Normal;
            continue;
        }
        if (state == State_BlockComment) {
            const int end = indexOfCommentEnd(line);
            const int n = end >= 0 ? end + 2 : line.getLength();
            addComment(line.subString(0, n));
            line.advance(n);
            if (end >= 0)
                state = State_Normal;
            continue;
        }

        int blanks = 0;
        while (blanks < line.getLength() && isBlank(line[blanks]))
            ++blanks;
        if (blanks > 0) {
            addText(line.subString(0, blanks));
            line.advance(blanks);
        }

        if (const Directive* directive = findDirective(line)) {
            const int keywordLength = 1 + int(std::strlen(directive->keyword));
            switch (directive->type) {
            case Type_If:
            case Type_Ifdef:
            case Type_Ifndef: {
                const int result = parseGroup(rest, line, state, messages, keywordLength, directive->type);
                if (result >= 0)
                    return result;
                continue;
            }
            case Type_Endif:
            case Type_Else:
            case Type_Elif:
                line.advance(keywordLength);
                return directive->type == Type_Endif  ? Parse_Endif
                       : directive->type == Type_Else ? Parse_Else
                                                      : Parse_Elif;
            case Type_Line: {
                CppTree* node = contentNode();
                // The line end stays in the data, which is why get adds none for "#line".
                const ConstString lineRest = line.subString(keywordLength, line.getLength() - keywordLength);
                node->setText(Type_Line, lineRest);
                const ConstString numberText = trimmed(lineRest, isBlank);
                ConstString after;
                const int32_t number = numberText.chopS32(after);
                PureString fileName = trimmed(after, isWhite);
                if (fileName.getLength() >= 2 && fileName[0] == '"' &&
                    fileName[fileName.getLength() - 1] == '"')
                    fileName = fileName.subString(1, fileName.getLength() - 2);
                // The number is that of the next line, which is counted when it is taken.
                messages.line = int(uint32_t(number) - 1u);
                messages.fileName = fileName.isNull() ? PureString("", 0) : fileName;
                line.advance(line.getLength());
                continue;
            }
            default:
                if (!parseOneliner(line, state, keywordLength, directive->type, messages))
                    return Parse_Failed;
                continue;
            }
        }

        // Text up to a comment or a string literal.
        int i = 0;
        const int n = line.getLength();
        for (; i < n; ++i) {
            const char c = line[i];
            if (c == '"' || (c == '/' && i + 1 < n && (line[i + 1] == '*' || line[i + 1] == '/')))
                break;
        }
        if (i > 0)
            addText(line.subString(0, i));
        line.advance(i);
        if (line.isEmpty())
            continue;
        if (line[0] == '"') {
            // The opening quote is added first; the string branch would otherwise take it for the
            // closing one.
            addText(line.subString(0, 1));
            line.advance(1);
            state = State_String;
        } else if (line[1] == '*') {
            addComment(line.subString(0, 2));
            line.advance(2);
            state = State_BlockComment;
        } else {
            addComment(line);
            line.advance(line.getLength());
        }
    }
}

// ---- deciding groups ----------------------------------------------------------------------

bool CppTree::resolve_asDefUndef(const String& name, bool defined, bool keepLines) {
    return resolve(name, defined, keepLines);
}

// Decides the "#ifdef" and "#ifndef" groups on name, also those nested in lists and in groups on
// other conditions. False means that a matching group was left as it is because of an "#elif".
// With keepLines the removed lines leave empty ones behind, so later line numbers hold.
bool CppTree::resolve(const PureString& name, bool defined, bool keepLines) {
    bool ok = true;
    if (type == Type_Ifdef || type == Type_Ifndef) {
        bool decided = false;
        if (firstChild) {
            CppTree condition;
            condition = *firstChild;
            condition.convertCommentsToSpace(false);
            condition.simplify();
            String text;
            condition.get(text);
            const PureString word = trimmed(text, isWhite);
            decided = word.getLength() == name.getLength() &&
                      (word.getLength() == 0 ||
                       std::memcmp(word.getText(), name.getText(), size_t(word.getLength())) == 0);
        }
        if (decided) {
            for (const CppTree* c = firstChild; c; c = c->next)
                if (c->type == Type_Elif)
                    decided = false;
            // An "#elif" would need its condition evaluated: the group stays as it is.
            if (!decided)
                ok = false;
        }
        if (decided) {
            // An "#ifdef" is true for a defined name, an "#ifndef" for an undefined one: both are
            // the cases in which the two sides agree.
            const bool condition = (type == Type_Ifdef) == defined;
            CppTree* chosen = nullptr;
            if (condition) {
                chosen = firstChild->next;
            } else {
                // From the "#else" marker, one step leads to the rest of its line and two to its
                // body.
                for (CppTree* c = firstChild; c; c = c->next)
                    if (c->type == Type_Else && c->next)
                        chosen = c->next->next;
            }
            if (!keepLines) {
                if (!chosen) {
                    clearContent();
                    return ok;
                }
                replaceWithChild(chosen);
                // The body may itself be a group of the same name.
                return resolve(name, defined, keepLines) && ok;
            }
            if (!chosen) {
                removeContent(true);
                return ok;
            }
            // The group becomes a plain list, in which only the chosen body keeps its text. With A
            // defined, the lines "#ifdef A", "x", "#else", "y", "#endif" print as an empty line,
            // "x" and three empty lines.
            type = Type_List;
            for (CppTree* c = firstChild; c; c = c->next)
                if (c != chosen)
                    c->removeContent(true);
            insertNewlineFirst();
        }
    } else if (type != Type_List && type != Type_If) {
        return true;
    }
    for (CppTree* c = firstChild; c; c = c->next)
        if (!c->resolve(name, defined, keepLines))
            ok = false;
    return ok;
}

// Empties the node; with keepLines it leaves as many newlines as its text printed. A "#line" stays
// even in a removed body.
void CppTree::removeContent(bool keepLines) {
    switch (type) {
    case Type_Empty:
    case Type_Line:
        return;
    case Type_List:
        for (CppTree* c = firstChild; c; c = c->next)
            c->removeContent(keepLines);
        return;
    case Type_Text:
    case Type_Comment: {
        const int newlines = countNewlines(data);
        data.removeAll();
        if (!keepLines) {
            clearContent();
            return;
        }
        type = Type_Text;
        for (int i = 0; i < newlines; ++i)
            data.add('\n');
        return;
    }
    case Type_Else:
    case Type_Elif:
    case Type_Endif:
        // The marker's newline is printed by the group, which becomes a list, so the marker has to
        // bring its own.
        setText(Type_Text, ConstString("\n", 1));
        return;
    default:
        for (CppTree* c = firstChild; c; c = c->next)
            c->removeContent(keepLines);
        if (!keepLines) {
            clearContent();
            return;
        }
        type = Type_List;
        // Stands for the line end behind the directive or the condition, which get does not add
        // for a list.
        insertNewlineFirst();
        return;
    }
}

void CppTree::convertCommentsToSpace(bool keepLines) {
    switch (type) {
    case Type_List:
    case Type_If:
    case Type_Ifdef:
    case Type_Ifndef:
        for (CppTree* c = firstChild; c; c = c->next)
            c->convertCommentsToSpace(keepLines);
        return;
    case Type_Comment: {
        const int newlines = countNewlines(data);
        data.removeAll();
        type = Type_Text;
        if (!keepLines)
            data.add(' ');
        for (int i = 0; keepLines && i < newlines; ++i)
            data.add('\n');
        return;
    }
    default:
        return;
    }
}

// ---- simplifying --------------------------------------------------------------------------

void CppTree::simplify() {
    // Each step can make work for the other. Take text "a", an empty node and text "b" in a list:
    // the first round drops the empty node, the second merges to "ab" and replaces the list with
    // it, the third finds nothing.
    for (;;) {
        const bool merged = mergeTextNodes();
        const bool removed = removeUnnecessaryNodes();
        if (!merged && !removed)
            return;
    }
}

bool CppTree::mergeTextNodes() {
    bool changed = false;
    switch (type) {
    case Type_If:
    case Type_Ifdef:
    case Type_Ifndef:
        for (CppTree* c = firstChild; c; c = c->next)
            changed |= c->mergeTextNodes();
        return changed;
    case Type_List:
        for (CppTree* c = firstChild; c; c = c->next) {
            // Stays on c until the next node is no text, so a run of any length ends up in one
            // node.
            while (c->type == Type_Text && c->next && c->next->type == Type_Text) {
                CppTree* following = c->next;
                c->data.addArray(following->data.items, following->data.count);
                unlinkChild(following);
                delete following;
                changed = true;
            }
        }
        for (CppTree* c = firstChild; c; c = c->next)
            changed |= c->mergeTextNodes();
        return changed;
    default:
        return false;
    }
}

bool CppTree::removeUnnecessaryNodes() {
    bool changed = false;
    switch (type) {
    case Type_If:
    case Type_Ifdef:
    case Type_Ifndef:
        // A group's children keep their places: printing relies on them.
        for (CppTree* c = firstChild; c; c = c->next)
            changed |= c->removeUnnecessaryNodes();
        return changed;
    case Type_List: {
        if (!firstChild) {
            type = Type_Empty;
            return true;
        }
        if (firstChild == lastChild) {
            replaceWithChild(firstChild);
            return true;
        }
        CppTree* c = firstChild;
        while (c) {
            CppTree* following = c->next;
            if (c->type == Type_Empty) {
                unlinkChild(c);
                delete c;
                changed = true;
            } else {
                changed |= c->removeUnnecessaryNodes();
            }
            c = following;
        }
        return changed;
    }
    default:
        return false;
    }
}

// ---- printing -----------------------------------------------------------------------------

void CppTree::get(String& out) const {
    DynamicArray<char> text;
    get(text);
    out.set(text.items ? text.items : "", text.count);
}

void CppTree::get(DynamicArray<char>& out) const {
    const char* keyword = nullptr;
    switch (type) {
    case Type_Empty:
        return;
    case Type_List:
        for (const CppTree* c = firstChild; c; c = c->next)
            c->get(out);
        return;
    case Type_Text:
    case Type_Comment:
        out.addArray(data.items, data.count);
        return;
    case Type_Line:
        append(out, "#line");
        out.addArray(data.items, data.count);
        return;
    case Type_Else:
        append(out, "#else");
        return;
    case Type_Elif:
        append(out, "#elif");
        return;
    case Type_Endif:
        append(out, "#endif");
        return;
    case Type_If:
    case Type_Ifdef:
    case Type_Ifndef: {
        append(out, type == Type_If ? "#if" : type == Type_Ifdef ? "#ifdef" : "#ifndef");
        // A newline after the condition and after each rest of a marker's line.
        int i = 0;
        // Indexes 0, 3 and 6 of a group with "#else" are the condition, the rest of the "#else"
        // line and the rest of the "#endif" line.
        for (const CppTree* c = firstChild; c; c = c->next, ++i) {
            c->get(out);
            if (i % 3 == 0)
                out.add('\n');
        }
        return;
    }
    case Type_Define:
        keyword = "#define";
        break;
    case Type_Undef:
        keyword = "#undef";
        break;
    case Type_Warning:
        keyword = "#warning";
        break;
    case Type_Error:
        keyword = "#error";
        break;
    case Type_Pragma:
        keyword = "#pragma";
        break;
    }
    if (!keyword)
        return;
    append(out, keyword);
    for (const CppTree* c = firstChild; c; c = c->next)
        c->get(out);
    out.add('\n');
}

} // namespace Qo
