#pragma once

// The platform library's configuration text: entries `name = "value"`, arrays
// `name = [ ... ]` and structs `name = { ... }`, read into a tree of views into the text,
// and written back with tab indentation.

#include "PlatformLib/DataBuffer.h"

#include "Qo/Array.h"
#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

enum eConfigFormat {
    // A space separates tokens; ":" is an ordinary character (section keys hold it).
    ConfigFormatDefault = 0,
    // A space is an ordinary character.
    ConfigFormatSpaces = 1,
    // Object notation: ":" is a separator like "=", lone "," tokens are skipped and the
    // root is the text's outer brace (node 1).
    ConfigFormatObject = 2,
};

enum eConfigNodeKind {
    ConfigNodeValue = 0,
    ConfigNodeArray = 1,
    ConfigNodeStruct = 2,
};

const uint16_t kConfigNoNode = 0xFFFF;
// Node indices are 16-bit and 0xFFFF means none.
const int kConfigMaxNodes = 65535;

struct ConfigNode {
    uint32_t kind;
    uint16_t parent;
    uint16_t firstChild;
    uint16_t nextSibling;
    // Views into the text; the name is empty for array elements, the value empty for arrays
    // and structs and null for the word NULL.
    Qo::PureString name;
    Qo::PureString value;
};

class ConfigFile;

// A node of a parsed file; no node for a null file or the index 0xFFFF.
class ConfigPosition {
public:
    ConfigPosition() : m_file(nullptr), m_node(kConfigNoNode) {}
    ConfigPosition(ConfigFile* file, uint16_t node) : m_file(file), m_node(node) {}

    bool HasNode() const;
    ConfigFile* GetFile() const { return m_file; }
    uint16_t GetIndex() const { return m_node; }
    // The node itself; without a node, an empty value node with no links.
    const ConfigNode& GetNode() const;

    uint32_t GetKind() const { return GetNode().kind; }
    const Qo::PureString& GetName() const { return GetNode().name; }
    const Qo::PureString& GetValue() const { return GetNode().value; }

    // Positions without a node when there is none.
    ConfigPosition GetFirstChild() const;
    ConfigPosition GetNextSibling() const;
    ConfigPosition GetParent() const;
    // The first child of that name.
    ConfigPosition FindChild(const Qo::PureString& name) const;

private:
    ConfigFile* m_file;
    uint16_t m_node;
};

class ConfigFile {
public:
    ConfigFile();

    // Reads the text from rb's read position to its end, sharing its bytes. False (and an
    // empty tree) when the text needs more nodes than the format can number.
    bool Parse(ReadBuffer& rb, eConfigFormat format);
    // Reads a plain file, or the first entry of a package file. False when the file cannot
    // be opened or read completely, or Parse refuses it.
    bool LoadFromFile(const Qo::PureString& path, eConfigFormat format);

    // No node when the tree is empty (or, in object notation, has no node 1).
    ConfigPosition GetRoot() const;

    int GetNodeCount() const { return m_nodes.count; }
    const ConfigNode& GetNode(int index) const { return m_nodes[index]; }
    int GetTokenCount() const { return m_tokens.count; }
    const Qo::PureString& GetToken(int index) const { return m_tokens[index]; }

    // Writer: text is appended to the output buffer, which the caller attaches first.
    void SetOutput(const RCOReference<WriteBuffer>& output) { m_output = output; }
    const RCOReference<WriteBuffer>& GetOutput() const { return m_output; }
    void StartLine();
    // A value holding double quotes is written between single quotes, or backquotes when it
    // holds both; one holding all three cannot be written and marks the output failed.
    void AddValue(const Qo::PureString& name, const Qo::PureString& value);
    void AddArray(const Qo::PureString& name);
    void EndArray();
    void AddStruct(const Qo::PureString& name);
    void EndStruct();
    // True once something could not be written (no output, or an unwritable value).
    bool HasWriteFailed() const { return m_writeFailed; }

    // The reader's steps.
    void Tokenize(ReadBuffer& rb);
    void AddToken(char* text, int end);
    // False when the tree would need more than kConfigMaxNodes nodes (the tree is then empty).
    bool BuildTree();

private:
    void Write(const char* text, int n);
    void WriteText(const Qo::PureString& text);
    void OpenLine(const Qo::PureString& name, char bracket);
    void CloseLine(char bracket);
    // Appends a node under parent after previous (or as parent's first child); false when
    // the node numbers are used up.
    bool AddNode(uint32_t kind, uint16_t parent, uint16_t previous, const Qo::PureString& name,
                 const Qo::PureString& value, uint16_t& index);

    RCOReference<WriteBuffer> m_output;
    ReadBuffer m_input;
    Qo::DynamicArray<Qo::PureString> m_tokens;
    Qo::DynamicArray<ConfigNode> m_nodes;
    int m_tokenStart;
    int m_indent;
    eConfigFormat m_format;
    bool m_writeFailed;
};

} // namespace PlatformLib
