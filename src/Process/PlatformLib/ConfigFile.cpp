/*
 * Turns configuration text into a flat array of nodes linked by 16-bit indices, and writes such
 * text line by line. Reading runs in two passes: the text is cut into tokens that point into the
 * input bytes, then the tokens are assembled into parent, first-child and next-sibling links. The
 * input buffer is kept as a member because names and values stay views into it. Callers walk the
 * result through small positions, each a file pointer and an index. Writing does not use the tree:
 * it appends to an attached output buffer, with a running indent and a failure flag.
 */
#include "PlatformLib/ConfigFile.h"

#include "PlatformLib/SaveFileJob.h"

#include "Qo/FileSystem.h"

#include <limits.h>
#include <string.h>

namespace PlatformLib {

namespace {

// Non-null and empty: the value of arrays, structs and a name with nothing after "=".
const Qo::PureString kEmpty("", 0);
const Qo::PureString kRootName("ROOT", 4);

bool isQuote(char c) {
    return c == '"' || c == '\'' || c == '`';
}

bool isSingle(const Qo::PureString& token, char c) {
    return token.getText() && token.getLength() == 1 && token[0] == c;
}

bool contains(const Qo::PureString& text, char c) {
    return text.getText() && text.getLength() > 0 && memchr(text.getText(), c, (size_t)text.getLength());
}

bool sameName(const Qo::PureString& a, const Qo::PureString& b) {
    // Lengths are compared first, and memcmp is skipped for two empty names because their pointers
    // may be null.
    return a.getLength() == b.getLength() &&
           (a.getLength() == 0 || memcmp(a.getText(), b.getText(), (size_t)a.getLength()) == 0);
}

} // namespace

// ---- ConfigPosition -------------------------------------------------------------------

bool ConfigPosition::HasNode() const {
    // The count is checked on each call, so a position kept across a later Parse that built fewer
    // nodes can turn into one without a node.
    return m_file && m_node != kConfigNoNode && m_node < m_file->GetNodeCount();
}

const ConfigNode& ConfigPosition::GetNode() const {
    // One shared constant lets a reference be returned even without a node, so chained lookups end
    // in null strings instead of a bad index.
    static const ConfigNode none = {ConfigNodeValue, kConfigNoNode,    kConfigNoNode,
                                    kConfigNoNode,   Qo::PureString(), Qo::PureString()};
    return HasNode() ? m_file->GetNode(m_node) : none;
}

ConfigPosition ConfigPosition::GetFirstChild() const {
    return HasNode() ? ConfigPosition(m_file, GetNode().firstChild) : ConfigPosition();
}

ConfigPosition ConfigPosition::GetNextSibling() const {
    return HasNode() ? ConfigPosition(m_file, GetNode().nextSibling) : ConfigPosition();
}

ConfigPosition ConfigPosition::GetParent() const {
    return HasNode() ? ConfigPosition(m_file, GetNode().parent) : ConfigPosition();
}

ConfigPosition ConfigPosition::FindChild(const Qo::PureString& name) const {
    // Siblings are visited in text order and compared byte by byte, so case matters and the
    // earliest of several equal names wins.
    for (ConfigPosition child = GetFirstChild(); child.HasNode(); child = child.GetNextSibling()) {
        if (sameName(child.GetName(), name))
            return child;
    }
    return ConfigPosition();
}

// ---- Reading --------------------------------------------------------------------------

ConfigFile::ConfigFile()
    : m_tokenStart(0), m_indent(0), m_format(ConfigFormatDefault), m_writeFailed(false) {}

bool ConfigFile::Parse(ReadBuffer& rb, eConfigFormat format) {
    m_format = format;
    // The member keeps the bytes reachable for as long as the tokens and nodes point into them.
    // The caller's own read position does not move.
    m_input = rb;
    Tokenize(m_input);
    if (BuildTree())
        return true;
    // BuildTree has already emptied the nodes when it fails, so the tokens are what is left to
    // drop.
    m_tokens.removeAll();
    return false;
}

ConfigPosition ConfigFile::GetRoot() const {
    ConfigFile* self = const_cast<ConfigFile*>(this);
    // Node 0 is the struct that BuildTree adds by itself. For `{ a: 1 }` node 1 is the outer brace
    // and node 2 is a.
    if (m_format == ConfigFormatObject)
        return m_nodes.count > 1 ? ConfigPosition(self, 1) : ConfigPosition();
    return m_nodes.count > 0 ? ConfigPosition(self, 0) : ConfigPosition();
}

void ConfigFile::Tokenize(ReadBuffer& rb) {
    m_tokens.removeAll();
    m_tokenStart = 0;
    int n = rb.GetRemaining();
    // Shorter texts give no tokens, and the check below can then read three bytes for the UTF-8
    // byte order mark.
    if (n < 3)
        return;
    char* text = const_cast<char*>(rb.GetSubBuffer().View().GetData()) + rb.GetReadPos();
    if ((unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB && (unsigned char)text[2] == 0xBF)
        m_tokenStart = 3;
    m_tokens.reserve(n / 10);

    const bool spaceSeparates = m_format != ConfigFormatSpaces;
    const bool colonIsToken = m_format == ConfigFormatObject;
    char quote = 0;
    bool comment = false;
    for (int k = m_tokenStart; k < n; ++k) {
        char c = text[k];
        // Inside quotes, separators, # and line breaks belong to the token until the same quote
        // character returns; the other two quote characters are plain text there.
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (comment) {
            if (c == '\n') {
                comment = false;
                m_tokenStart = k + 1;
            }
            continue;
        }
        if (isQuote(c)) {
            quote = c;
        } else if (c == '#') {
            // Text standing before the # is still a token: `a = 1#x` keeps the 1.
            AddToken(text, k - 1);
            comment = true;
        } else if ((c == ' ' && spaceSeparates) || c == '\t' || c == '\n' || c == ',') {
            int end = k - 1;
            // Drops the carriage return of a CR LF line end; a line holding nothing else then
            // yields an empty range, which AddToken ignores.
            if (end >= m_tokenStart && text[end] == '\r')
                --end;
            AddToken(text, end);
            m_tokenStart = k + 1;
        } else if (c == '=' || c == '[' || c == ']' || c == '{' || c == '}' || (c == ':' && colonIsToken)) {
            // The pending text goes out first, then the separator as a token of its own: `a=1`
            // gives `a`, `=` and, at the end of the text, `1`.
            AddToken(text, k - 1);
            m_tokenStart = k;
            AddToken(text, k);
        }
    }
    // A last entry without a line break is still pending here, while a text that ends inside a
    // comment has nothing left to add.
    if (!comment)
        AddToken(text, n - 1);
}

// Adds the text from m_tokenStart through end and moves m_tokenStart past it. An empty range, as
// between two spaces, adds nothing. A quoted "" does add an empty token, because the range is
// tested before the quotes come off.
void ConfigFile::AddToken(char* text, int end) {
    int start = m_tokenStart;
    if (end < start)
        return;
    m_tokenStart = end + 1;
    if (isQuote(text[start]))
        ++start;
    if (end >= start && isQuote(text[end]))
        --end;
    m_tokens.add(Qo::PureString(text + start, end >= start ? end - start + 1 : 0));
}

bool ConfigFile::AddNode(uint32_t kind, uint16_t parent, uint16_t previous, const Qo::PureString& name,
                         const Qo::PureString& value, uint16_t& index) {
    // The highest index handed out is 65534, so no node gets the number that means none.
    if (m_nodes.count >= kConfigMaxNodes)
        return false;
    index = (uint16_t)m_nodes.count;
    ConfigNode& node = m_nodes.add();
    node.kind = kind;
    node.parent = parent;
    node.firstChild = kConfigNoNode;
    node.nextSibling = kConfigNoNode;
    node.name = name;
    node.value = value;
    // A parent records just its first child; later children are reached through the sibling before
    // them.
    if (previous != kConfigNoNode)
        m_nodes[previous].nextSibling = index;
    else if (parent != kConfigNoNode)
        m_nodes[parent].firstChild = index;
    return true;
}

bool ConfigFile::BuildTree() {
    m_nodes.removeAll();
    m_nodes.reserve(m_tokens.count / 2 + 1);
    uint16_t root = 0;
    AddNode(ConfigNodeStruct, kConfigNoNode, kConfigNoNode, kRootName, kEmpty, root);

    uint16_t container = root;
    uint16_t previous = kConfigNoNode;
    // The array made of consecutive entries of one name, while its run lasts.
    uint16_t folded = kConfigNoNode;
    const int count = m_tokens.count;
    int i = 0;
    bool ok = true;
    while (ok && i < count) {
        if (m_format == ConfigFormatObject && isSingle(m_tokens[i], ',')) {
            ++i;
            continue;
        }
        Qo::PureString name;
        Qo::PureString value;
        // Name, separator and value are taken as three tokens in one step. A lone value, such as
        // an array element, takes one token and leaves the name null.
        if (i + 1 < count && (isSingle(m_tokens[i + 1], '=') || isSingle(m_tokens[i + 1], ':'))) {
            name = m_tokens[i];
            // A name and "=" at the very end stand for an empty value.
            value = i + 2 < count ? m_tokens[i + 2] : kEmpty;
            i += 3;
        } else {
            value = m_tokens[i];
            i += 1;
        }
        if (value == "NULL")
            value = Qo::PureString();
        const bool opens = isSingle(value, '{') || isSingle(value, '[');
        const bool closes = isSingle(value, '}') || isSingle(value, ']');

        // A run of equal names ends at the first entry that is not a plain value of that name. The
        // position returns to the folded array's own level before the entry is handled, so a
        // closing bracket closes the surrounding container and not the folded array.
        if (folded != kConfigNoNode) {
            bool continues = !opens && !closes && !name.isEmpty() && sameName(name, m_nodes[folded].name);
            if (!continues) {
                previous = folded;
                container = m_nodes[folded].parent;
                folded = kConfigNoNode;
            }
        }

        if (opens) {
            uint16_t node = 0;
            ok = AddNode(isSingle(value, '{') ? ConfigNodeStruct : ConfigNodeArray, container, previous, name,
                         kEmpty, node);
            container = node;
            // With no previous sibling, the next entry becomes the first child of the container
            // just opened.
            previous = kConfigNoNode;
        } else if (closes) {
            // A closing bracket with nothing open is ignored.
            if (container != root) {
                // The closed container becomes the previous sibling of whatever follows. Either
                // kind of closing bracket ends the innermost open container.
                previous = container;
                container = m_nodes[container].parent;
            }
        } else if (folded == kConfigNoNode && !name.isEmpty() && previous != kConfigNoNode &&
                   m_nodes[previous].kind == ConfigNodeValue && sameName(m_nodes[previous].name, name) &&
                   !sameName(m_nodes[container].name, name)) {
            // A repeated name: the previous value becomes an array holding both values.
            uint16_t array = previous;
            // For `a = 1`, `a = 2`, `a = 3` the node holding 1 becomes the array in place, keeping
            // its index and links. 1 and 2 become its children, still named a, and 3 is added by
            // the plain branch below because container is now the array. The old value has to be
            // copied before kEmpty replaces it.
            Qo::PureString oldValue = m_nodes[array].value;
            m_nodes[array].kind = ConfigNodeArray;
            m_nodes[array].value = kEmpty;
            uint16_t first = 0, second = 0;
            ok = AddNode(ConfigNodeValue, array, kConfigNoNode, name, oldValue, first) &&
                 AddNode(ConfigNodeValue, array, first, name, value, second);
            container = array;
            previous = second;
            folded = array;
        } else {
            uint16_t node = 0;
            ok = AddNode(ConfigNodeValue, container, previous, name, value, node);
            previous = node;
        }
    }
    // No half-built tree stays behind, so GetRoot returns a position without a node.
    if (!ok)
        m_nodes.removeAll();
    return ok;
}

bool ConfigFile::LoadFromFile(const Qo::PureString& path, eConfigFormat format) {
    // Cleared before anything can fail, so a failed load does not leave the previous file's tree
    // in place.
    m_tokens.removeAll();
    m_nodes.removeAll();
    Qo::InputStream* stream = Qo::fileSystem->eopen(path);
    if (!stream)
        return false;
    FileInfo info(path);
    RCOReference<DataBuffer> bytes;
    if (info.kind == 1 && info.size >= 0 && info.size < INT_MAX) {
        int size = (int)info.size;
        bytes = RCOReference<DataBuffer>(new DataBuffer(size, false));
        // A short read drops the bytes but does not return yet, because the stream still has to be
        // closed.
        if (size > 0 && stream->read(bytes->GetData(), size) != size)
            bytes = RCOReference<DataBuffer>();
    }
    Qo::fileSystem->close(*stream);
    if (!bytes)
        return false;

    ReadBuffer reader(bytes);
    if (reader.IsQOP()) {
        // The null name selects the first entry the package lists, and -1 takes everything from
        // the read position on.
        bytes = reader.UnQOP(Qo::PureString(), -1);
        if (!bytes)
            return false;
        reader = ReadBuffer(bytes);
    }
    // The tree's views point into these bytes, which the input keeps alive.
    return Parse(reader, format);
}

// ---- Writing --------------------------------------------------------------------------

void ConfigFile::Write(const char* text, int n) {
    if (!m_output) {
        // The flag stays set for the life of the object, so checking it once after the last call
        // is enough.
        m_writeFailed = true;
        return;
    }
    m_output->Write(n, text);
}

void ConfigFile::WriteText(const Qo::PureString& text) {
    if (text.getText() && text.getLength() > 0)
        Write(text.getText(), text.getLength());
}

void ConfigFile::StartLine() {
    for (int i = 0; i < m_indent; ++i)
        Write("\t", 1);
}

void ConfigFile::AddValue(const Qo::PureString& name, const Qo::PureString& value) {
    // The quote is chosen before anything is written, so a refused value leaves no partial line.
    // `say "hi"` goes out between single quotes.
    char quote = '"';
    if (!value.isNull() && contains(value, '"')) {
        // The reader takes any of the three quotes; pick one the value does not hold.
        quote = !contains(value, '\'') ? '\'' : !contains(value, '`') ? '`' : 0;
        if (!quote) {
            m_writeFailed = true;
            return;
        }
    }
    StartLine();
    if (!name.isEmpty()) {
        WriteText(name);
        Write(" = ", 3);
    }
    // Null is written as the bare word, which BuildTree turns back into null; an empty value is
    // written as "" and stays distinct from it.
    if (value.isNull()) {
        Write("NULL\n", 5);
        return;
    }
    Write(&quote, 1);
    WriteText(value);
    Write(&quote, 1);
    Write("\n", 1);
}

// Lines written until the matching CloseLine get one more tab. Nothing checks that the calls pair
// up, so the caller has to close what it opens, with the right bracket.
void ConfigFile::OpenLine(const Qo::PureString& name, char bracket) {
    StartLine();
    if (!name.isEmpty()) {
        WriteText(name);
        Write(" = ", 3);
    }
    Write(&bracket, 1);
    Write("\n", 1);
    ++m_indent;
}

void ConfigFile::CloseLine(char bracket) {
    // Lowered before the line starts, so the closing bracket lines up with the line that opened
    // the block.
    if (m_indent > 0)
        --m_indent;
    StartLine();
    Write(&bracket, 1);
    Write("\n", 1);
}

void ConfigFile::AddArray(const Qo::PureString& name) {
    OpenLine(name, '[');
}

void ConfigFile::EndArray() {
    CloseLine(']');
}

void ConfigFile::AddStruct(const Qo::PureString& name) {
    OpenLine(name, '{');
}

void ConfigFile::EndStruct() {
    CloseLine('}');
}

} // namespace PlatformLib
