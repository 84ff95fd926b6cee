#pragma once

// Text in preprocessor line syntax as a tree of text, comment and directive nodes. Chosen
// "#ifdef"/"#ifndef" groups can be decided for a macro name; every other directive is kept
// and printed back as it was, for the next consumer to handle. Macros are never expanded.

#include "Qo/Array.h"
#include "Qo/Log.h"
#include "Qo/String.h"

namespace Qo {

class CppTree {
public:
    enum Type : int32_t {
        Type_Empty = 0,
        Type_List = 1,
        Type_Text = 2,
        Type_Comment = 3, // with its "/*", "*/" or "//" (a line comment keeps its newline)
        Type_Define = 4,  // child: the rest of the line
        Type_Undef = 5,
        Type_If = 6, // groups: condition, body, {marker, condition or rest, body}..., endif, rest
        Type_Ifdef = 7,
        Type_Ifndef = 8,
        Type_Else = 9,
        Type_Elif = 10,
        Type_Endif = 11,
        Type_Warning = 12,
        Type_Error = 13,
        Type_Line = 14, // data: the rest of the line, newline included
        Type_Pragma = 15,
    };

    enum State : int32_t {
        State_Normal = 0,
        State_BlockComment = 1,
        State_String = 2,
    };

    // Results of parse_.
    enum {
        Parse_End = 0,
        Parse_Endif = 1,
        Parse_Else = 2,
        Parse_Elif = 3,
        Parse_Failed = 4, // the message is already added
    };

    // Groups nested deeper than this fail to parse.
    static constexpr int maximumNesting = 256;

    CppTree* previous = nullptr;
    CppTree* next = nullptr;
    CppTree* parent = nullptr;
    CppTree* firstChild = nullptr;
    CppTree* lastChild = nullptr;
    Type type = Type_Empty;
    DynamicArray<char> data; // text, comment and "#line" nodes

    CppTree() = default;
    CppTree(const CppTree& other) { *this = other; }
    ~CppTree();
    // Copies type and data and appends deep copies of the other node's children; existing
    // children stay.
    CppTree& operator=(const CppTree& other);

    void deleteChildren();

    // False after the message "error" (a text ending inside a group, a stray "#endif",
    // "#else" or "#elif", an "#else" branch not ended by "#endif", nesting too deep) or after
    // a syntax message. The tree is then partial.
    bool parse(ConstString text, TextFileMessages& messages);

    // Decides every "#ifdef"/"#ifndef" group whose condition is exactly the name, keeping
    // the branch that applies. With keepLines, every removed line leaves its "\n". A
    // decided group that holds "#elif" cannot be decided: it is left as it is and the result
    // is false.
    bool resolve_asDefUndef(const String& name, bool defined, bool keepLines);

    void simplify();
    bool mergeTextNodes();
    bool removeUnnecessaryNodes();
    void removeContent(bool keepLines);
    void convertCommentsToSpace(bool keepLines);

    // Prints the tree (replacing the string's contents, or appending to the array).
    void get(String& out) const;
    void get(DynamicArray<char>& out) const;

    // Building.
    CppTree* add();
    void addText(ConstString text);
    void addComment(ConstString text);
    CppTree* parseLine(ConstString line, State& state, TextFileMessages& messages);
    bool parseOneliner(ConstString& line, State& state, int keywordLength, Type type,
                       TextFileMessages& messages);
    int parse_(ConstString& rest, ConstString& line, State& state, TextFileMessages& messages);

    PureString getData() const { return PureString(data.items ? data.items : "", data.count); }
    int getChildCount() const;

private:
    int depth = 0; // of the parse that builds this node: nested groups and directive lines

    // Links child in before following (at the end for none).
    void linkChild(CppTree* child, CppTree* following);
    void appendChild(CppTree* child);
    void insertFirstChild(CppTree* child);
    void unlinkChild(CppTree* child);
    // Moves type, data and children of other into this node (whose own are dropped);
    // other is left empty.
    void takeContent(CppTree& other);
    void clearContent();
    void setText(Type newType, ConstString text);
    void addTyped(Type kind, ConstString text);
    bool resolve(const PureString& name, bool defined, bool keepLines);
    int parseGroup(ConstString& rest, ConstString& line, State& state, TextFileMessages& messages,
                   int keywordLength, Type groupType);
    CppTree* newChildNode();
    // This node while it holds nothing, else a new last child of it (made a list).
    CppTree* contentNode();
    // Appends to group a marker node of the given type, then the rest of its line parsed
    // on its own; line is used up. False when that rest does not parse.
    bool addMarkerLine(CppTree* group, Type marker, ConstString& line, State& state,
                       TextFileMessages& messages);
    // A newline text node before the children, so that a removed group keeps its line.
    void insertNewlineFirst();
    // Takes over the content of child, which is unlinked and deleted.
    void replaceWithChild(CppTree* child);
};

} // namespace Qo
