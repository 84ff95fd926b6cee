// Script text to tree: the lexer and a recursive-descent parser. The first error stops the
// compile; every function checks `m_failed` after the calls it makes.

#include "ScriptVM/ScriptMessages.h"
#include "ScriptVM/VMInternal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ScriptVM {

namespace {

enum class Tok : uint8_t {
    End,
    Int,
    Float,
    String,
    Name,
    Local,
    If,
    Else,
    Return,
    True,
    False,
    Null,
    This,
    LParen,
    RParen,
    LBrace,
    RBrace,
    Dot,
    Comma,
    Semicolon,
    Question,
    Colon,
    Assign,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Plus,
    Minus,
    Not,
    And,
    Or,
};

// One token and its place in the source. integer counts for Int only and number for Float only; a
// String's decoded bytes are in m_string, as its source range still has the quotes and escapes.
struct Token {
    Tok kind = Tok::End;
    int line = 1;
    bool newline = false; // a line end between this token and the one before
    int start = 0;
    int length = 0;
    int64_t integer = 0;
    float number = 0;
};

struct Keyword {
    const char* text;
    Tok kind;
};

// lexName calls a word a Name first and then replaces that with the kind found here. The match is
// case-sensitive.
constexpr Keyword keywords[] = {
    {"local", Tok::Local}, {"if", Tok::If},       {"else", Tok::Else}, {"return", Tok::Return},
    {"true", Tok::True},   {"false", Tok::False}, {"null", Tok::Null}, {"this", Tok::This},
};

// A local still in scope. text points into the source without a terminator, so names are compared
// by length and bytes; scope is the block depth of the declaration.
struct LocalName {
    const char* text;
    int length;
    int slot;
    int scope;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isNameChar(char c) {
    return isNameStart(c) || isDigit(c);
}

// Parses in one pass with one token of lookahead: a parse function finds the first token of its
// construct in m_token and leaves the first token after it there. Nodes refer to each other by
// index, children before parents; -1 stands for a missing operand or, once m_failed is set, for a
// failed parse. An object serves one text, which must stay in place until run returns, because the
// locals point into it.
class Compiler {
public:
    Compiler(SQVM* vm, const char* text, int length, Program* program)
        : m_vm(vm), m_text(text), m_length(length), m_program(program) {}

    bool run() {
        if (m_length > Limits::SourceBytes)
            return fail(1, Messages::SourceTooLong);
        next();
        Qo::DynamicArray<int> statements;
        while (!m_failed && m_token.kind != Tok::End) {
            const int s = parseStatement();
            if (m_failed)
                break;
            statements.add(s);
        }
        if (m_failed)
            return false;
        m_program->localCount = m_slots;
        // The root block skips the depth check, so a statement of the full Limits::TreeDepth fits
        // although the root is one deeper.
        m_program->root = makeList(Op::Block, 1, statements, false);
        return true;
    }

private:
    // ---- errors ----
    bool fail(int line, const char* message, const char* name = "", int nameLength = -1) {
        // The first error is kept and later calls change nothing, so a caller may report again
        // without hiding the cause. The End token shows the parser no more input. Callers that
        // leave nameLength at -1 pass a zero-terminated name.
        if (!m_failed) {
            m_failed = true;
            setError(m_vm, m_program->source.getText(), line, message, name, nameLength);
            m_token.kind = Tok::End;
        }
        return false;
    }
    int failNode(int line, const char* message, const char* name = "", int nameLength = -1) {
        fail(line, message, name, nameLength);
        return -1;
    }
    int failAtToken(const char* message) {
        // End has no source text to quote, so a fixed phrase takes its place.
        if (m_token.kind == Tok::End)
            return failNode(m_token.line, message, "end of script");
        return failNode(m_token.line, message, m_text + m_token.start, m_token.length);
    }

    // ---- lexer ----
    char at(int i) const { return i < m_length ? m_text[i] : '\0'; }

    // Skips blanks and comments, then lexes one token into m_token. After a failure it does
    // nothing, so the parse functions can call it without testing m_failed first.
    void next() {
        if (m_failed)
            return;
        Token t;
        bool newline = false;
        for (;;) {
            const char c = at(m_pos);
            if (m_pos >= m_length)
                break;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++m_pos;
            } else if (c == '\n') {
                ++m_line;
                newline = true;
                ++m_pos;
            } else if (c == '/' && at(m_pos + 1) == '/') {
                while (m_pos < m_length && m_text[m_pos] != '\n')
                    ++m_pos;
            } else if (c == '/' && at(m_pos + 1) == '*') {
                const int startLine = m_line;
                // Both opening characters are passed first, so slash-star-slash does not close
                // itself.
                m_pos += 2;
                for (;;) {
                    if (m_pos >= m_length) {
                        fail(startLine, Messages::OpenComment);
                        return;
                    }
                    if (m_text[m_pos] == '*' && at(m_pos + 1) == '/') {
                        m_pos += 2;
                        break;
                    }
                    // A line end inside a comment counts like one outside and can end a statement.
                    if (m_text[m_pos] == '\n') {
                        ++m_line;
                        newline = true;
                    }
                    ++m_pos;
                }
            } else {
                break;
            }
        }
        t.line = m_line;
        t.newline = newline;
        t.start = m_pos;
        // Stored before lexing, as the lex functions fill in m_token directly; at the end of the
        // text it stays End with length 0.
        m_token = t;
        if (m_pos >= m_length)
            return;
        const char c = m_text[m_pos];
        if (isNameStart(c)) {
            lexName();
        } else if (isDigit(c)) {
            lexNumber();
        } else if (c == '"') {
            lexString();
        } else {
            lexPunctuation(c);
        }
        m_token.length = m_pos - m_token.start;
    }

    void lexName() {
        while (isNameChar(at(m_pos)))
            ++m_pos;
        const char* name = m_text + m_token.start;
        const size_t n = size_t(m_pos - m_token.start);
        m_token.kind = Tok::Name;
        for (const Keyword& k : keywords)
            if (std::strlen(k.text) == n && std::memcmp(k.text, name, n) == 0)
                m_token.kind = k.kind;
        // These words fail even where they are meant as plain names. The check comes after the
        // kind is set, because fail turns the kind into End and that must last.
        for (const char* k : Messages::UnsupportedKeywords)
            if (std::strlen(k) == n && std::memcmp(k, name, n) == 0)
                fail(m_line, Messages::NotSupported, name, int(n));
    }

    // A sign is not part of the literal; parseUnary makes a node of it. A literal that runs into a
    // name character or a stray dot, as in 12ab, 1. or 0X1F, is an error and not two tokens.
    void lexNumber() {
        if (m_text[m_pos] == '0' && at(m_pos + 1) == 'x') {
            m_pos += 2;
            uint64_t value = 0;
            int digits = 0;
            // Each digit shifts in four bits: 0x1F gives 1, then 1 << 4 | 15 = 31.
            for (; Qo::hexDigitValue(at(m_pos)) >= 0; ++m_pos, ++digits)
                value = (value << 4) | uint64_t(Qo::hexDigitValue(at(m_pos)));
            if (digits == 0 || isNameChar(at(m_pos)) || at(m_pos) == '.') {
                fail(m_line, Messages::BadNumber);
                return;
            }
            if (digits > 16) {
                fail(m_line, Messages::IntegerRange);
                return;
            }
            m_token.kind = Tok::Int;
            m_token.integer = int64_t(value); // two's complement: 0x8000000000000000 is the smallest
            return;
        }
        uint64_t value = 0;
        bool overflow = false;
        for (; isDigit(at(m_pos)); ++m_pos) {
            value = value * 10 + uint64_t(at(m_pos) - '0');
            if (value > uint64_t(INT64_MAX))
                overflow = true;
        }
        // The value read so far is dropped: lexFloat moves on from the dot, then converts the
        // whole text from the token's start.
        if (at(m_pos) == '.' && isDigit(at(m_pos + 1))) {
            lexFloat();
            return;
        }
        if (isNameChar(at(m_pos)) || at(m_pos) == '.') {
            fail(m_line, Messages::BadNumber);
            return;
        }
        if (overflow) {
            fail(m_line, Messages::IntegerRange);
            return;
        }
        m_token.kind = Tok::Int;
        m_token.integer = int64_t(value);
    }

    void lexFloat() {
        ++m_pos; // '.'
        while (isDigit(at(m_pos)))
            ++m_pos;
        // An exponent is read only after a fraction: 1.5e3 is 1500, while 1e3 has already failed
        // in lexNumber.
        if (at(m_pos) == 'e' || at(m_pos) == 'E') {
            ++m_pos;
            if (at(m_pos) == '+' || at(m_pos) == '-')
                ++m_pos;
            if (!isDigit(at(m_pos))) {
                fail(m_line, Messages::BadNumber);
                return;
            }
            while (isDigit(at(m_pos)))
                ++m_pos;
        }
        if (isNameChar(at(m_pos)) || at(m_pos) == '.') {
            fail(m_line, Messages::BadNumber);
            return;
        }
        Qo::StringZeroTerminator<64> text(Qo::PureString(m_text + m_token.start, m_pos - m_token.start));
        const float value = std::strtof(text.get(), nullptr);
        // strtof gives infinity for a value beyond float, such as 1.0e39. One too small, such as
        // 1.0e-60, comes out finite and is accepted.
        if (!std::isfinite(value)) {
            fail(m_line, Messages::FloatRange);
            return;
        }
        m_token.kind = Tok::Float;
        m_token.number = value;
    }

    // Decodes the literal into m_string, which the next string token overwrites, so parsePrimary
    // has to take the bytes over before it reads on.
    void lexString() {
        ++m_pos;
        m_string.count = 0;
        for (;;) {
            if (m_pos >= m_length) {
                fail(m_line, Messages::OpenString);
                return;
            }
            const char c = m_text[m_pos];
            if (c == '"') {
                ++m_pos;
                break;
            }
            if (c == '\n' || c == '\r') {
                fail(m_line, Messages::LineEndInString);
                return;
            }
            if (c == '\\') {
                const char e = at(m_pos + 1);
                char byte;
                int used = 2;
                switch (e) {
                case '\\':
                case '"':
                case '\'':
                    byte = e;
                    break;
                case 'n':
                    byte = '\n';
                    break;
                case 'r':
                    byte = '\r';
                    break;
                case 't':
                    byte = '\t';
                    break;
                case '0':
                    byte = '\0';
                    break;
                // Takes exactly two hex digits: \x41 is 4 * 16 + 1 = 65 and uses four source
                // characters. Bytes outside ASCII can be written this way.
                case 'x': {
                    const int high = Qo::hexDigitValue(at(m_pos + 2));
                    const int low = Qo::hexDigitValue(at(m_pos + 3));
                    if (high < 0 || low < 0 || m_pos + 3 >= m_length) {
                        fail(m_line, Messages::BadEscape);
                        return;
                    }
                    byte = char(high * 16 + low);
                    used = 4;
                    break;
                }
                default:
                    fail(m_line, Messages::BadEscape);
                    return;
                }
                m_string.add(byte);
                m_pos += used;
                continue;
            }
            // Holds for signed and unsigned char: byte 0xC3 is -61 in one, below 0x20, and 195 in
            // the other, above 0x7E. A raw tab is the one control character let through.
            if (c != '\t' && (c < 0x20 || c > 0x7E)) {
                fail(m_line, Messages::BadCharacter);
                return;
            }
            m_string.add(c);
            ++m_pos;
        }
        m_token.kind = Tok::String;
    }

    void lexPunctuation(char c) {
        const char d = at(m_pos + 1);
        Tok kind = Tok::End;
        int n = 1;
        switch (c) {
        case '(':
            kind = Tok::LParen;
            break;
        case ')':
            kind = Tok::RParen;
            break;
        case '{':
            kind = Tok::LBrace;
            break;
        case '}':
            kind = Tok::RBrace;
            break;
        case '.':
            kind = Tok::Dot;
            break;
        case ',':
            kind = Tok::Comma;
            break;
        case ';':
            kind = Tok::Semicolon;
            break;
        case '?':
            kind = Tok::Question;
            break;
        case ':':
            kind = Tok::Colon;
            break;
        case '+':
            kind = Tok::Plus;
            break;
        case '-':
            kind = Tok::Minus;
            break;
        case '=':
            kind = d == '=' ? Tok::Eq : Tok::Assign;
            break;
        case '!':
            kind = d == '=' ? Tok::Ne : Tok::Not;
            break;
        case '<':
            kind = d == '=' ? Tok::Le : Tok::Lt;
            break;
        case '>':
            kind = d == '=' ? Tok::Ge : Tok::Gt;
            break;
        case '&':
            kind = d == '&' ? Tok::And : Tok::End;
            break;
        case '|':
            kind = d == '|' ? Tok::Or : Tok::End;
            break;
        default:
            break;
        }
        if ((kind == Tok::Eq || kind == Tok::Ne || kind == Tok::Le || kind == Tok::Ge || kind == Tok::And ||
             kind == Tok::Or))
            n = 2;
        // A printable character is named in the error; a control byte or one outside ASCII is not.
        if (kind == Tok::End) {
            if (c >= 0x21 && c <= 0x7E)
                fail(m_line, Messages::SyntaxError, m_text + m_pos, 1);
            else
                fail(m_line, Messages::BadCharacter);
            return;
        }
        m_token.kind = kind;
        m_pos += n;
    }

    // ---- tree ----
    int makeNode(Op op, int line, int a = -1, int b = -1, int c = -1) {
        if (m_failed)
            return -1;
        const int operands[3] = {a, b, c};
        // A node is one deeper than its deepest child and a leaf has depth 1: in a + b + c, a + b
        // has 2 and the whole 3. Only child operands are looked up, as a slot or constant number
        // would index an unrelated node.
        int depth = 0;
        for (int i = 0; i < 3; ++i)
            if (operands[i] >= 0 && isChild(op, i))
                depth =
                    depth > m_program->nodes[operands[i]].depth ? depth : m_program->nodes[operands[i]].depth;
        return addNode(op, line, a, b, c, depth + 1);
    }
    // Which operands of a node are nodes (the others are slots or constants).
    static bool isChild(Op op, int operand) {
        // A new operation with children must be listed here, or their depth goes uncounted. Call
        // and Block come from makeList, which works out the depth itself.
        switch (op) {
        case Op::Member:
        case Op::AssignMember:
            return operand != 1;
        case Op::Call:
        case Op::Expr:
        case Op::Not:
        case Op::Neg:
        case Op::Return:
            return operand == 0;
        case Op::Declare:
        case Op::AssignLocal:
            return operand == 1;
        case Op::Add:
        case Op::Sub:
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge:
        case Op::And:
        case Op::Or:
        case Op::Cond:
        case Op::If:
            return true;
        default:
            return false;
        }
    }
    int addNode(Op op, int line, int a, int b, int c, int depth, bool checkDepth = true) {
        // Catches long chains such as a.b.c or a + b + c: they are built in a loop, so the nesting
        // count in enter does not grow with them.
        if (checkDepth && depth > Limits::TreeDepth)
            return failNode(line, Messages::TooDeep);
        Node node{op, line, a, b, c, depth, 0, 0};
        m_program->nodes.add(node);
        return m_program->nodes.count - 1;
    }
    // A block or call: the children become a run in `lists`.
    int makeList(Op op, int line, const Qo::DynamicArray<int>& children, bool checkDepth, int callee = -1) {
        if (m_failed)
            return -1;
        int depth = callee >= 0 ? m_program->nodes[callee].depth : 0;
        for (int child : children)
            depth = depth > m_program->nodes[child].depth ? depth : m_program->nodes[child].depth;
        // The children come in an array of their own because nested blocks and calls append their
        // runs while being parsed. Added at once, they lie side by side: for f(g(1), 2) the run of
        // g comes first, then the two arguments of f.
        const int first = m_program->lists.addArray(children);
        // a is the callee, or -1 for a block; b is the first index in lists and c the number of
        // children.
        return addNode(op, line, callee, first, children.count, depth + 1, checkDepth);
    }
    int constant(const char* text, int length) {
        m_program->constants.add(Value::adopt(newString(m_vm, text, length)));
        return m_program->constants.count - 1;
    }
    // Limits the recursion of statements, expressions and unary operators, and so the stack they
    // use. A success is paired with --m_nesting; error paths may leave the count raised, since
    // nothing is parsed after a failure.
    bool enter() {
        if (++m_nesting > Limits::TreeDepth)
            return fail(m_token.line, Messages::TooDeep);
        return true;
    }

    // ---- statements ----
    int parseStatement() {
        if (!enter())
            return -1;
        int s = -1;
        const int line = m_token.line;
        switch (m_token.kind) {
        case Tok::Semicolon:
            next();
            s = makeNode(Op::Empty, line);
            break;
        case Tok::LBrace:
            s = parseBlock();
            break;
        case Tok::If:
            s = parseIf();
            break;
        case Tok::Local:
            s = parseLocal();
            if (s >= 0)
                endStatement();
            break;
        case Tok::Return: {
            next();
            int e = -1;
            // A value must start on the line of the return; after a line end the return has none
            // and the expression is a separate statement.
            if (!atStatementEnd())
                e = parseExpression();
            s = makeNode(Op::Return, line, e);
            if (s >= 0)
                endStatement();
            break;
        }
        default:
            s = parseAssignmentOrExpression();
            if (s >= 0)
                endStatement();
            break;
        }
        --m_nesting;
        return m_failed ? -1 : s;
    }

    // A closing brace or else ends a statement without being consumed, so if (a) b else c needs no
    // semicolon.
    bool atStatementEnd() const {
        return m_token.kind == Tok::Semicolon || m_token.kind == Tok::RBrace || m_token.kind == Tok::End ||
               m_token.kind == Tok::Else || m_token.newline;
    }

    void endStatement() {
        if (m_failed)
            return;
        if (m_token.kind == Tok::Semicolon)
            next();
        else if (!atStatementEnd())
            failAtToken(Messages::EndOfStatement);
    }

    int parseBlock() {
        const int line = m_token.line;
        next(); // '{'
        // The block's locals carry the new depth, so they may hide outer names and can be found
        // for removal at the end.
        ++m_scope;
        Qo::DynamicArray<int> statements;
        while (!m_failed && m_token.kind != Tok::RBrace) {
            if (m_token.kind == Tok::End)
                return failAtToken(Messages::SyntaxError);
            statements.add(parseStatement());
        }
        next(); // '}'
        // the block's locals go out of scope
        while (m_locals.count > 0 && m_locals.getLast().scope == m_scope)
            m_locals.remove();
        --m_scope;
        return makeList(Op::Block, line, statements, true);
    }

    int parseIf() {
        const int line = m_token.line;
        next();
        if (m_token.kind != Tok::LParen)
            return failAtToken(Messages::SyntaxError);
        next();
        // The condition may run over several lines; the count drops again before the body, whose
        // statements do end at line ends.
        ++m_parens;
        const int condition = parseExpression();
        --m_parens;
        if (!m_failed && m_token.kind != Tok::RParen)
            return failAtToken(Messages::SyntaxError);
        next();
        const int then = parseStatement();
        int otherwise = -1;
        // An else belongs to the nearest if, because the inner call sees it first; a line end
        // before it does not matter.
        if (!m_failed && m_token.kind == Tok::Else) {
            next();
            otherwise = parseStatement();
        }
        return makeNode(Op::If, line, condition, then, otherwise);
    }

    int parseLocal() {
        next(); // 'local'
        Qo::DynamicArray<int> declarations;
        for (;;) {
            if (m_token.kind != Tok::Name)
                return failAtToken(Messages::SyntaxError);
            const Token name = m_token;
            next();
            int value = -1;
            if (m_token.kind == Tok::Assign) {
                next();
                // Parsed before the name is entered, so in local x = x the right side means an
                // outer x.
                value = parseExpression();
                if (m_failed)
                    return -1;
            }
            const char* text = m_text + name.start;
            // Searches the innermost scope only, which lies at the end of m_locals because locals
            // come and go like a stack. The same name further out is hidden, not an error.
            for (int i = m_locals.count - 1; i >= 0 && m_locals[i].scope == m_scope; --i)
                if (m_locals[i].length == name.length &&
                    std::memcmp(m_locals[i].text, text, size_t(name.length)) == 0)
                    return failNode(name.line, Messages::Redeclared, text, name.length);
            // Slots are not reused when a block ends, so the limit covers all declarations of the
            // script: two blocks in a row with one local each take slots 0 and 1.
            if (m_slots >= Limits::Locals)
                return failNode(name.line, Messages::TooManyLocals);
            m_locals.add(LocalName{text, name.length, m_slots, m_scope});
            declarations.add(makeNode(Op::Declare, name.line, m_slots++, value));
            if (m_token.kind != Tok::Comma || m_token.newline)
                break;
            next();
        }
        if (declarations.count == 1)
            return declarations[0];
        // several declarations run as a block that opens no scope
        return makeList(Op::Block, declarations[0] >= 0 ? m_program->nodes[declarations[0]].line : 0,
                        declarations, true);
    }

    // Assignment is a statement, not an expression: a = b = c fails at the second =. The left side
    // is parsed as an ordinary expression and then judged by its operation.
    int parseAssignmentOrExpression() {
        const int line = m_token.line;
        const int target = parseExpression();
        if (m_failed)
            return -1;
        if (m_token.kind != Tok::Assign || m_token.newline)
            return makeNode(Op::Expr, line, target);
        next();
        // A copy, since parsing the value adds nodes and can move the array.
        const Node node = m_program->nodes[target];
        if (node.op == Op::Name) {
            const StringObject* name = asString(m_program->constants[node.a]);
            return failNode(node.line, Messages::AssignNonLocal, name->text, name->length);
        }
        if (node.op != Op::Local && node.op != Op::Member)
            return failNode(node.line, Messages::BadAssignment);
        const int value = parseExpression();
        if (node.op == Op::Local)
            return makeNode(Op::AssignLocal, line, node.a, value);
        return makeNode(Op::AssignMember, line, node.a, node.b, value);
    }

    // ---- expressions ----
    // At statement level a line end after a complete expression ends it; inside
    // parentheses line ends do not count.
    bool continues() const { return m_parens > 0 || !m_token.newline; }

    int parseExpression() {
        if (!enter())
            return -1;
        int e = parseBinary(0);
        // The last part is a full expression again, so a ? b : c ? d : e groups as a ? b : (c ? d
        // : e). A line end matters before the question mark but not before the colon.
        if (!m_failed && m_token.kind == Tok::Question && continues()) {
            const int line = m_token.line;
            next();
            const int a = parseExpression();
            if (!m_failed && m_token.kind != Tok::Colon)
                return failAtToken(Messages::SyntaxError);
            next();
            const int b = parseExpression();
            e = makeNode(Op::Cond, line, e, a, b);
        }
        --m_nesting;
        return m_failed ? -1 : e;
    }

    // Binary operators by level, loosest first; all associate to the left.
    static Op binaryOp(int level, Tok t) {
        // Op::Empty, elsewhere the empty statement, means here that the token is no operator of
        // this level.
        switch (level) {
        case 0:
            return t == Tok::Or ? Op::Or : Op::Empty;
        case 1:
            return t == Tok::And ? Op::And : Op::Empty;
        case 2:
            return t == Tok::Eq ? Op::Eq : t == Tok::Ne ? Op::Ne : Op::Empty;
        case 3:
            return t == Tok::Lt   ? Op::Lt
                   : t == Tok::Gt ? Op::Gt
                   : t == Tok::Le ? Op::Le
                   : t == Tok::Ge ? Op::Ge
                                  : Op::Empty;
        default:
            return t == Tok::Plus ? Op::Add : t == Tok::Minus ? Op::Sub : Op::Empty;
        }
    }
    // Must match binaryOp: cases 0 to 3, and the default as level 4.
    static constexpr int binaryLevels = 5;

    int parseBinary(int level) {
        if (level == binaryLevels)
            return parseUnary();
        int left = parseBinary(level + 1);
        // Looping groups to the left: in a - b - c, a - b becomes the left side of the next round.
        // The right side starts one level tighter, so a || b && c keeps b && c together.
        for (;;) {
            // Outside parentheses an operator must stand on the line where its left side ends:
            // with - b on a new line, a and -b are two statements. A line end after the operator
            // is fine.
            if (m_failed || !continues())
                return m_failed ? -1 : left;
            const Op op = binaryOp(level, m_token.kind);
            if (op == Op::Empty)
                return left;
            const int line = m_token.line;
            next();
            const int right = parseBinary(level + 1);
            left = makeNode(op, line, left, right);
        }
    }

    // Binds tighter than the binary operators and looser than member access and calls: -a.b is
    // -(a.b), and !a == b is (!a) == b.
    int parseUnary() {
        if (m_token.kind == Tok::Not || m_token.kind == Tok::Minus) {
            const Op op = m_token.kind == Tok::Not ? Op::Not : Op::Neg;
            const int line = m_token.line;
            next();
            if (!enter())
                return -1;
            const int operand = parseUnary();
            --m_nesting;
            return makeNode(op, line, operand);
        }
        return parsePostfix();
    }

    int parsePostfix() {
        int e = parsePrimary();
        // Each round wraps the expression so far: a.b(1) is a Member, then a Call with it as
        // callee. At statement level a parenthesis on a new line starts a new statement, not a
        // call.
        for (;;) {
            if (m_failed || !continues())
                return m_failed ? -1 : e;
            const int line = m_token.line;
            if (m_token.kind == Tok::Dot) {
                next();
                if (m_token.kind != Tok::Name)
                    return failAtToken(Messages::SyntaxError);
                const int name = constant(m_text + m_token.start, m_token.length);
                next();
                e = makeNode(Op::Member, line, e, name);
            } else if (m_token.kind == Tok::LParen) {
                next();
                ++m_parens;
                Qo::DynamicArray<int> arguments;
                while (!m_failed && m_token.kind != Tok::RParen) {
                    if (arguments.count > 0) {
                        if (m_token.kind != Tok::Comma)
                            return failAtToken(Messages::SyntaxError);
                        next();
                    }
                    // After a comma an argument must follow, so f(a,) fails in parsePrimary.
                    arguments.add(parseExpression());
                }
                --m_parens;
                next();
                e = makeList(Op::Call, line, arguments, true, e);
            } else {
                return e;
            }
        }
    }

    int parsePrimary() {
        const Token t = m_token;
        switch (t.kind) {
        case Tok::Int: {
            next();
            const int n = makeNode(Op::Int, t.line);
            // next may have failed on the following token, and then there is no node to write to.
            if (n >= 0)
                m_program->nodes[n].integer = t.integer;
            return n;
        }
        case Tok::Float: {
            next();
            const int n = makeNode(Op::Float, t.line);
            if (n >= 0)
                m_program->nodes[n].number = t.number;
            return n;
        }
        case Tok::String: {
            // Taken before next, because a string token right behind this one would overwrite
            // m_string.
            const int c = constant(m_string.items, m_string.count);
            next();
            return makeNode(Op::Str, t.line, c);
        }
        case Tok::True:
            next();
            return makeNode(Op::True, t.line);
        case Tok::False:
            next();
            return makeNode(Op::False, t.line);
        case Tok::Null:
            next();
            return makeNode(Op::Null, t.line);
        case Tok::This:
            next();
            return makeNode(Op::This, t.line);
        case Tok::Name: {
            next();
            const char* text = m_text + t.start;
            // Searched from the end, so the innermost declaration wins. A name not declared up to
            // this point becomes a Name node, even if a local of that name follows.
            for (int i = m_locals.count - 1; i >= 0; --i)
                if (m_locals[i].length == t.length &&
                    std::memcmp(m_locals[i].text, text, size_t(t.length)) == 0)
                    return makeNode(Op::Local, t.line, m_locals[i].slot);
            return makeNode(Op::Name, t.line, constant(text, t.length));
        }
        case Tok::LParen: {
            next();
            ++m_parens;
            const int e = parseExpression();
            --m_parens;
            if (!m_failed && m_token.kind != Tok::RParen)
                return failAtToken(Messages::SyntaxError);
            next();
            // Parentheses leave no node of their own, so (x) = 1 counts as an assignment to x.
            return e;
        }
        default:
            return failAtToken(Messages::SyntaxError);
        }
    }

    SQVM* m_vm;
    const char* m_text;
    int m_length;
    Program* m_program;
    int m_pos = 0;
    int m_line = 1;
    Token m_token;
    bool m_failed = false;
    Qo::DynamicArray<char> m_string;
    Qo::DynamicArray<LocalName> m_locals;
    int m_scope = 0;
    // The next free slot; it only grows, while m_locals shrinks when a block ends.
    int m_slots = 0;
    int m_nesting = 0;
    // Open parentheses around the current expression; while above 0, line ends do not end it.
    int m_parens = 0;
};

} // namespace

// The caller gets a program to hand to freeProgram later, or null after an error, which fail has
// passed to setError. source must not be null.
Program* compileProgram(SQVM* vm, const char* text, int length, const char* source) {
    Program* program = new Program;
    // Set before the compiler runs, as fail reads it; the + 1 stores the terminator too.
    program->source.set(source, int(std::strlen(source)) + 1);
    Compiler compiler(vm, text, length, program);
    if (!compiler.run()) {
        freeProgram(program);
        return nullptr;
    }
    return program;
}

void freeProgram(Program* program) {
    delete program;
}

} // namespace ScriptVM
