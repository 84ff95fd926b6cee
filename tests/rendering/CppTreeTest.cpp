/*
 * Parses small preprocessor sources into a Qo::CppTree and compares the printed text, the shape of
 * the nodes and the messages of failed parses. Parsed runs the parser, while printed() and
 * messagesOf() turn its results into std::string for the comparisons. The usual path is parse,
 * resolve_asDefUndef() to decide the groups of one name, simplify() to merge what is left, then
 * print. Further tests build trees by hand, copy them, and strip comments or content.
 */
#include "Qo/CppTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A null getText() is replaced by "", so a tree that prints nothing compares equal to an empty
// string.
std::string printed(const Qo::CppTree& tree) {
    Qo::String text;
    tree.get(text);
    return std::string(text.getText() ? text.getText() : "", size_t(text.getLength()));
}

std::string messagesOf(const Qo::TextFileMessages& messages) {
    return std::string(messages.text.getText() ? messages.text.getText() : "",
                       size_t(messages.text.getLength()));
}

struct Parsed {
    Qo::CppTree tree;
    Qo::TextFileMessages messages;
    bool ok;

    // The file name "f" is the prefix of the expected messages, as in "f:3: error". When a test
    // passes a literal, the std::string made from it is gone once the constructor returns, yet the
    // tree is printed later, so the tree must hold its own copy of the text.
    explicit Parsed(const std::string& text) {
        messages.fileName = "f";
        ok = tree.parse(Qo::ConstString(text.data(), int(text.size())), messages);
    }
};

size_t newlines(const std::string& s) {
    return size_t(std::count(s.begin(), s.end(), '\n'));
}

// ---- printing back ------------------------------------------------------------------------

TEST(CppTree, PrintsUndecidedSourcesBackByteForByte) {
    // The odd entries matter most: "#definex" and a lone "#" must survive as they are, a comment
    // may open on a directive line and close on the next, and a string may run over a line end.
    // "x\r\ny\n" shows that plain text keeps its carriage return.
    const char* texts[] = {
        "   #define X 1\n",
        "#if defined(A)\nx\n#endif\n",
        "#if A\nx\n#elif B\ny\n#else\nz\n#endif\n",
        "#pragma once\n#error bad thing\n#warning careful\n#undef X\n",
        "#line 10 \"shader.fx\"\nx\n",
        "/* a\nb */ c\n",
        "s = \"// not a comment\"; // a comment\nt\n",
        "#ifdef A /* note */\nx\n#endif // end\n",
        "#ifdef A\n#ifdef B\nx\n#else\ny\n#endif\n#endif\n",
        "#ifndef A\n  #define A 2\n#endif\n",
        "x\r\ny\n",
        "no newline at the end",
        "#definex\n# define y\n#\n",
        "#ifdef A /* open\n   close */ x\n#endif\n",
        "\"a string\nover lines\" y\n",
        "",
    };
    for (const char* text : texts) {
        Parsed parsed(text);
        ASSERT_TRUE(parsed.ok) << text << messagesOf(parsed.messages);
        EXPECT_EQ(printed(parsed.tree), text);
        // With no group decided, simplify() may merge nodes but must not change a byte of the
        // output.
        parsed.tree.simplify();
        EXPECT_EQ(printed(parsed.tree), text) << "after simplify";
    }
}

TEST(CppTree, DirectiveLinesLoseTheirCarriageReturnAndGainAFinalNewline) {
    // Directives are printed with a plain "\n" whatever ended them in the source. Entries for the
    // byte-for-byte test above therefore need directive lines that already end in "\n".
    EXPECT_EQ(printed(Parsed("#define X 1\r\n").tree), "#define X 1\n");
    EXPECT_EQ(printed(Parsed("#define X 1").tree), "#define X 1\n");
}

TEST(CppTree, CommentsAndStringsBecomeTheirOwnNodes) {
    Parsed parsed("a /* b\nc */ d // e\n\"f // g\"\n");
    ASSERT_TRUE(parsed.ok);
    std::string kinds;
    for (const Qo::CppTree* c = parsed.tree.firstChild; c; c = c->next)
        kinds += c->type == Qo::CppTree::Type_Text ? 'T' : c->type == Qo::CppTree::Type_Comment ? 'C' : '?';
    // The five nodes are "a ", the block comment, " d ", the line comment, and the string with its
    // newline. The "//" inside the quotes starts no comment, so the string stays text.
    EXPECT_EQ(kinds, "TCTCT");
    const Qo::CppTree* comment = parsed.tree.firstChild->next;
    EXPECT_EQ(std::string(comment->getData().getText(), size_t(comment->getData().getLength())),
              "/* b\nc */");
    // Unlike the block comment, a line comment owns the newline that ends it, so dropping such a
    // node would also join two lines.
    const Qo::CppTree* lineComment = comment->next->next;
    EXPECT_EQ(std::string(lineComment->getData().getText(), size_t(lineComment->getData().getLength())),
              "// e\n");
}

TEST(CppTree, GroupHoldsConditionBodiesMarkersAndRests) {
    Parsed parsed("#ifdef A\nx\n#else y\nz\n#endif w\n");
    ASSERT_TRUE(parsed.ok);
    // With a single group as the whole source, the root itself is the group and there is no list
    // around it.
    const Qo::CppTree& group = parsed.tree;
    ASSERT_EQ(group.type, Qo::CppTree::Type_Ifdef);
    // In order: the condition, the body "x", the #else marker, the rest of its line, the body "z",
    // the #endif marker and the rest of its line. The count is asserted first because the loop
    // below follows next seven times without a null check.
    ASSERT_EQ(group.getChildCount(), 7);
    const Qo::CppTree* c = group.firstChild;
    const Qo::CppTree::Type expected[] = {
        Qo::CppTree::Type_Text, Qo::CppTree::Type_Text,  Qo::CppTree::Type_Else, Qo::CppTree::Type_Text,
        Qo::CppTree::Type_Text, Qo::CppTree::Type_Endif, Qo::CppTree::Type_Text};
    for (Qo::CppTree::Type type : expected) {
        EXPECT_EQ(c->type, type);
        c = c->next;
    }
}

// ---- deciding groups ----------------------------------------------------------------------

struct ResolveCase {
    const char* text;
    const char* name;
    bool defined;
    bool keepLines;
    const char* expected;
};

TEST(CppTree, DecidesIfdefAndIfndefGroupsOfTheName) {
    // The name must match the whole condition, so "A" does not decide "#ifdef A1", while spaces
    // and comments around it are ignored. "#if defined(A)" is left undecided too. Keep-lines
    // example: with A defined, "#ifdef A", "#else", "y" and "#endif" shrink to bare newlines
    // around "x", which gives "\nx\n\n\n\nz\n", six newlines as in the source.
    const ResolveCase cases[] = {
        {"#ifdef A\nx\n#else\ny\n#endif\n", "A", true, false, "x\n"},
        {"#ifdef A\nx\n#else\ny\n#endif\n", "A", false, false, "y\n"},
        {"#ifndef A\nx\n#endif\n", "A", true, false, ""},
        {"#ifndef A\nx\n#endif\n", "A", false, false, "x\n"},
        {"#ifdef  A /* note */\nx\n#endif\n", "A", true, false, "x\n"},
        {"#ifdef A // note\nx\n#endif\n", "A", false, false, ""},
        {"#ifdef A1\nx\n#endif\n", "A", true, false, "#ifdef A1\nx\n#endif\n"},
        {"#if defined(A)\nx\n#endif\n", "A", true, false, "#if defined(A)\nx\n#endif\n"},
        {"#if B\n#ifdef A\nx\n#endif\n#endif\n", "A", true, false, "#if B\nx\n#endif\n"},
        {"#ifdef A\n#ifdef B\nx\n#else\ny\n#endif\n#endif\n", "A", true, false,
         "#ifdef B\nx\n#else\ny\n#endif\n"},
        {"#ifdef B\n#ifdef A\nx\n#else\ny\n#endif\n#endif\n", "A", false, false, "#ifdef B\ny\n#endif\n"},
        {"#ifdef A\n#ifdef A\nx\n#endif\n#endif\n", "A", true, false, "x\n"},
        {"a\n#ifdef A\nb\n#endif\nc\n", "A", false, false, "a\nc\n"},
        {"#ifdef A\n#define X 1\n#endif\n", "A", true, false, "#define X 1\n"},
        // keep-lines: every removed line leaves its newline
        {"#ifdef A\nx\n#else\ny\n#endif\nz\n", "A", true, true, "\nx\n\n\n\nz\n"},
        {"#ifdef A\nx\n#else\ny\n#endif\nz\n", "A", false, true, "\n\n\ny\n\nz\n"},
        {"#ifndef A\nx\n#endif\n", "A", true, true, "\n\n\n"},
        {"#ifdef A\n#define X 1\n/* a\nb */\n#endif\n", "A", false, true, "\n\n\n\n\n"},
    };
    for (const ResolveCase& c : cases) {
        Parsed parsed(c.text);
        ASSERT_TRUE(parsed.ok) << c.text;
        // The result is true even when no group matches the name, as in the "A1" case; it reports
        // trouble, not whether something was decided.
        EXPECT_TRUE(parsed.tree.resolve_asDefUndef(Qo::String(c.name), c.defined, c.keepLines));
        parsed.tree.simplify();
        EXPECT_EQ(printed(parsed.tree), c.expected)
            << c.text << " / " << c.name << " " << c.defined << " " << c.keepLines;
        // Checks the expected strings as well: a keep-lines entry whose own newline count is off
        // fails here.
        if (c.keepLines) {
            EXPECT_EQ(newlines(printed(parsed.tree)), newlines(c.text)) << c.text;
        }
    }
}

TEST(CppTree, KeepLinesPreservesTheLineCountOfMixedSources) {
    const std::string text =
        "a /* x\ny */ b\n#ifdef A\n#define X \\\n#else\n\"s\n\"\n#endif\n#ifndef A\nq\n#elif\n"
        "#endif\nend\n";
    // "#elif" without a parameter: the source does not parse.
    EXPECT_FALSE(Parsed(text).ok);
    // Newlines sit inside a comment, after a backslash and inside a string, where counting them is
    // easiest to get wrong. The source has 12, and 12 must remain for both values of `defined`,
    // although each value removes different lines.
    const std::string good =
        "a /* x\ny */ b\n#ifdef A\n#define X \\\n#else\n\"s\n\"\n#endif\n#ifndef A\nq\n#endif\nend\n";
    for (bool defined : {true, false}) {
        Parsed parsed(good);
        ASSERT_TRUE(parsed.ok);
        parsed.tree.resolve_asDefUndef(Qo::String("A"), defined, true);
        parsed.tree.simplify();
        EXPECT_EQ(newlines(printed(parsed.tree)), newlines(good));
    }
}

TEST(CppTree, ElifInADecidedGroupIsReportedAndLeftAlone) {
    const char* text = "#ifdef A\nx\n#elif B\ny\n#endif\n";
    Parsed parsed(text);
    ASSERT_TRUE(parsed.ok);
    // A defined A would select "x", but the #elif makes the call give up on the group: it returns
    // false and the tree still prints the source unchanged.
    EXPECT_FALSE(parsed.tree.resolve_asDefUndef(Qo::String("A"), true, false));
    EXPECT_EQ(printed(parsed.tree), text);
    // Another name leaves the group undecided, which is fine.
    EXPECT_TRUE(parsed.tree.resolve_asDefUndef(Qo::String("B"), true, false));
}

// ---- failures -----------------------------------------------------------------------------

TEST(CppTree, MalformedSourcesGiveMessagesAtTheirLines) {
    const struct {
        const char* text;
        const char* messages;
    } cases[] = {
        {"#ifdef\n", "f:1: parameter expected\n"},
        {"x\n#ifndef\tA\ny\n#if\n#endif\n", "f:4: parameter expected\n"},
        {"#define\n", "f:1: parameter expected\n"},
        {"#pragma\r\n", "f:1: parameter expected\n"},
        {"#undef", "f:1: parameter expected\n"},
        {"x\n#ifdef A\ny\n", "f:3: error\n"},
        {"#ifdef A\n#ifdef B\n#endif\n", "f:3: error\n"},
        {"#endif\n", "f:1: error\n"},
        {"a\n#else\n", "f:2: error\n"},
        {"#elif X\n", "f:1: error\n"},
        {"#ifdef A\n#else\n#else\n#endif\n", "f:3: error\n"},
        {"#ifdef A\n#else\n#elif B\n#endif\n", "f:3: error\n"},
        {"#ifdef A\n#elif\n#endif\n", "f:2: parameter expected\n"},
        {"#ifdef A\n#elif\tB\n#endif\n", ""},
        {"#define X #endif\n", ""},
        {"#define #endif\n", "f:1: error\n"},
        {"#line 20 \"shader.fx\"\nx\n#ifdef\n", "shader.fx:21: parameter expected\n"},
        {"#line 7\n#endif\n", ":7: error\n"},
    };
    for (const auto& c : cases) {
        Parsed parsed(c.text);
        // An empty message text marks the sources that must parse.
        EXPECT_EQ(parsed.ok, c.messages[0] == '\0') << c.text;
        EXPECT_EQ(messagesOf(parsed.messages), c.messages) << c.text;
    }
}

// The result has 2 * depth + 1 lines, and the n-th #ifdef stands on line n.
std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "#ifdef A\n";
    text += "x\n";
    for (int i = 0; i < depth; ++i)
        text += "#endif\n";
    return text;
}

TEST(CppTree, GroupsNestDownTo256Levels) {
    Parsed deepest(nested(256));
    EXPECT_TRUE(deepest.ok) << messagesOf(deepest.messages);
    EXPECT_EQ(printed(deepest.tree), nested(256));
    // Every level tests A, so one call must unwrap all 256 of them, and the text is right even
    // without simplify().
    deepest.tree.resolve_asDefUndef(Qo::String("A"), true, false);
    EXPECT_EQ(printed(deepest.tree), "x\n");

    Parsed tooDeep(nested(257));
    EXPECT_FALSE(tooDeep.ok);
    EXPECT_EQ(messagesOf(tooDeep.messages), "f:257: error\n");
}

// Each "#define " is followed by another directive where its parameter should be. A parser that
// recursed once per directive would go 20000 calls deep, so the chain has to be cut off early. The
// single message shows that the failure is not reported again for each level.
TEST(CppTree, ChainsOfDirectivesOnOneLineFailWithoutExhaustingTheStack) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "#define ";
    Parsed parsed(text);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(messagesOf(parsed.messages), "f:1: error\n");

    std::string groups;
    for (int i = 0; i < 20000; ++i)
        groups += "#if ";
    EXPECT_FALSE(Parsed(groups).ok);
}

// ---- building and simplifying -------------------------------------------------------------

TEST(CppTree, AddMovesTheContentIntoAFirstChild) {
    Qo::CppTree tree;
    tree.addText("a");
    EXPECT_EQ(tree.type, Qo::CppTree::Type_Text);
    tree.addText("b");
    EXPECT_EQ(tree.type, Qo::CppTree::Type_Text);
    tree.addComment("/**/");
    ASSERT_EQ(tree.type, Qo::CppTree::Type_List);
    ASSERT_EQ(tree.getChildCount(), 2);
    EXPECT_EQ(tree.firstChild->type, Qo::CppTree::Type_Text);
    EXPECT_EQ(tree.firstChild->parent, &tree);
    tree.addComment("//x\n");
    tree.addText("c");
    // Two more additions raise the count only from 2 to 3, because the neighbouring comments share
    // one node.
    EXPECT_EQ(tree.getChildCount(), 3);
    EXPECT_EQ(printed(tree), "ab/**///x\nc");
}

TEST(CppTree, SimplifyMergesTextsAndCollapsesSingleChildLists) {
    // The texts lie one, two and three levels deep. Nested lists with one child must collapse
    // first, then the neighbouring texts merge, and at last the root takes over the remaining text
    // and has no children.
    Qo::CppTree tree;
    tree.add()->addText("a");
    tree.add()->add()->addText("b");
    tree.add(); // an empty child goes
    tree.add()->add()->add()->addText("c");
    tree.simplify();
    EXPECT_EQ(tree.type, Qo::CppTree::Type_Text);
    EXPECT_EQ(tree.firstChild, nullptr);
    EXPECT_EQ(printed(tree), "abc");

    // Deciding the group leaves "y" between "x" and "z", so three pieces merge into a single text
    // node.
    Parsed parsed("x\n#ifdef A\ny\n#endif\nz\n");
    parsed.tree.resolve_asDefUndef(Qo::String("A"), true, false);
    parsed.tree.simplify();
    EXPECT_EQ(parsed.tree.type, Qo::CppTree::Type_Text);
    EXPECT_EQ(printed(parsed.tree), "x\ny\nz\n");

    // Once its empty child is removed, a list with nothing in it becomes an empty node.
    Qo::CppTree emptyList;
    emptyList.add();
    emptyList.simplify();
    EXPECT_EQ(emptyList.type, Qo::CppTree::Type_Empty);
}

// Covers assignment and the copy constructor. The source is changed after the first copy, and the
// children of the first copy are deleted after the second, so any shared node would show up in the
// printed text.
TEST(CppTree, CopiesAreDeepAndIndependent) {
    Parsed parsed("#ifdef A\nx\n#else\ny\n#endif\n");
    Qo::CppTree copy;
    copy = parsed.tree;
    parsed.tree.resolve_asDefUndef(Qo::String("A"), true, false);
    EXPECT_EQ(printed(parsed.tree), "x\n");
    EXPECT_EQ(printed(copy), "#ifdef A\nx\n#else\ny\n#endif\n");
    Qo::CppTree second(copy);
    copy.deleteChildren();
    EXPECT_EQ(printed(second), "#ifdef A\nx\n#else\ny\n#endif\n");
}

TEST(CppTree, CommentsBecomeBlanksOrTheirNewlines) {
    Parsed oneLine("a/* x\ny */b// z\n");
    // Each comment becomes one blank. The line comment takes its newline with it, so the output
    // ends in a blank and not in a line end.
    oneLine.tree.convertCommentsToSpace(false);
    EXPECT_EQ(printed(oneLine.tree), "a b ");
    Parsed kept("a/* x\ny */b// z\n");
    // Here a comment leaves its newlines and no blank: one from the middle of the block comment
    // and one from the end of the line comment.
    kept.tree.convertCommentsToSpace(true);
    EXPECT_EQ(printed(kept.tree), "a\nb\n");
}

TEST(CppTree, RemoveContentKeepsLineDirectivesAndNewlines) {
    Parsed parsed("a\n#line 5 \"x\"\n#define Y\nb /* c\n*/\n");
    parsed.tree.removeContent(true);
    // The #line directive stays because the line numbers after it depend on it. The other four
    // lines, counting the two spanned by the comment, leave a newline each, so the source's five
    // lines remain five.
    EXPECT_EQ(printed(parsed.tree), "\n#line 5 \"x\"\n\n\n\n");
    Parsed gone("a\n#define Y\n");
    gone.tree.removeContent(false);
    gone.tree.simplify();
    EXPECT_EQ(printed(gone.tree), "");
}

} // namespace
