/*
 * Checks the classes of the function-call library against the names, properties, slots and signals
 * their descriptors should list. The tables and the two vocabulary builders produce the expected
 * lists, which the tests compare with real descriptors through gltest::MatchesVocabulary. The
 * first test creates a function and a caller object for each argument and return type pair by
 * loading one snippet, the second reads the base classes' descriptors statically, and the third
 * walks the registration list. Class names are put together from the same type names throughout,
 * so the tables, the builders and the order of the list must stay in step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/FunctionCall/FunctionCall.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/SnippetLoader.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace function_call_vocabulary_test {

namespace {

// Copies by the stored length, so the result does not depend on a terminating zero.
std::string Str(const GLStr& s) {
    return std::string(s.GetText(), size_t(s.GetLength()));
}

// Names along the class chain, from the root class to the class itself. For the VOID and BOOL pair
// that is FunctionCallBase, FunctionCall_VOID_Base, FunctionCall_VOID_BOOL.
std::vector<std::string> Chain(const GLTargetDesc& desc) {
    std::vector<std::string> names;
    for (int i = 0; i < desc.classChain.count; ++i)
        names.push_back(Str(desc.classChain[i]->name));
    return names;
}

// One function class and its caller class: the argument and return types as descriptors
// store them ("GLVoid" is stored as "void").
struct PairRow {
    // The parts a and r build class names, while the two type strings are compared with
    // descriptors. They differ: INT in a name goes with "Qo::s64" in a slot or signal.
    const char* a;
    const char* r;
    const char* argumentType;
    const char* returnType;
};

// The full product of five argument and five return types, 25 rows. A new type needs rows for each
// combination here and an entry in typeNames.
const PairRow pairs[] = {
    {"VOID", "VOID", "void", "void"},         {"VOID", "BOOL", "void", "bool"},
    {"VOID", "INT", "void", "Qo::s64"},       {"VOID", "FLOAT", "void", "float"},
    {"VOID", "STRING", "void", "GLUcs2"},     {"BOOL", "VOID", "bool", "void"},
    {"BOOL", "BOOL", "bool", "bool"},         {"BOOL", "INT", "bool", "Qo::s64"},
    {"BOOL", "FLOAT", "bool", "float"},       {"BOOL", "STRING", "bool", "GLUcs2"},
    {"INT", "VOID", "Qo::s64", "void"},       {"INT", "BOOL", "Qo::s64", "bool"},
    {"INT", "INT", "Qo::s64", "Qo::s64"},     {"INT", "FLOAT", "Qo::s64", "float"},
    {"INT", "STRING", "Qo::s64", "GLUcs2"},   {"FLOAT", "VOID", "float", "void"},
    {"FLOAT", "BOOL", "float", "bool"},       {"FLOAT", "INT", "float", "Qo::s64"},
    {"FLOAT", "FLOAT", "float", "float"},     {"FLOAT", "STRING", "float", "GLUcs2"},
    {"STRING", "VOID", "GLUcs2", "void"},     {"STRING", "BOOL", "GLUcs2", "bool"},
    {"STRING", "INT", "GLUcs2", "Qo::s64"},   {"STRING", "FLOAT", "GLUcs2", "float"},
    {"STRING", "STRING", "GLUcs2", "GLUcs2"},
};

// The order matters: the registration test runs its nested loops over this array to build the
// expected list.
const char* const typeNames[] = {"VOID", "BOOL", "INT", "FLOAT", "STRING"};

// The first three belong to the root FunctionCallBase. CallInProgress and Queue join at the
// FunctionCall_..._Base level, so the root's golden list is written out separately in the second
// test.
std::vector<gltest::PropertyLine> FunctionProperties() {
    return {{"SkipHotseat", "bool", 2},
            {"queueSize", "s64", 2},
            {"queueType", "int", 2},
            {"CallInProgress", "FCStackEntry", 3},
            {"Queue", "[FCStackEntry]", 3}};
}

// Unlike the function side, the root FunctionCallerBase already has all of these, so one list
// serves root, bases and concrete classes.
std::vector<gltest::PropertyLine> CallerProperties() {
    return {{"Called", "s64", 3}, {"SkipHotseat", "bool", 2}, {"maxConcurrency", "s64", 2}};
}

// Pass a null returnType for a FunctionCall_..._Base class: the return type is not known at that
// level, so no "Return" slot is expected.
gltest::ClassVocabulary FunctionVocabulary(const std::string& name, const std::string& argumentType,
                                           const char* returnType) {
    gltest::ClassVocabulary golden;
    golden.name = name;
    golden.properties = FunctionProperties();
    if (returnType)
        golden.slots = {{"Return", returnType}};
    golden.signals = {{"return_without_call", "void"}, {"Called", argumentType}};
    return golden;
}

// Pass null for both r and returnType to describe a FunctionCaller_..._Base class. It then has
// neither the "Function" property nor the "Return" signal, since both depend on the return type.
gltest::ClassVocabulary CallerVocabulary(const std::string& name, const std::string& argumentType,
                                         const std::string& a, const char* r, const char* returnType) {
    gltest::ClassVocabulary golden;
    golden.name = name;
    golden.properties = CallerProperties();
    // Appended after the three shared properties, so "Function" has index 3, which the first test
    // uses to fetch its provider.
    if (r)
        golden.properties.emplace_back("Function", "FunctionCall_" + a + "_" + r, 2);
    golden.slots = {{"cancelIfNotStarted", "void"}, {"cancel", "void"}, {"Call", argumentType}};
    golden.signals = {{"maxConcurrencyReached", "void"}, {"calling", argumentType}};
    if (returnType)
        golden.signals.emplace_back("Return", returnType);
    return golden;
}

} // namespace

TEST(FunctionCallVocabularyTest, EveryFunctionAndCallerClassIsCreatedByNameWithItsVocabulary) {
    std::vector<std::string> classes;
    for (const PairRow& row : pairs) {
        classes.push_back(std::string("FunctionCall_") + row.a + "_" + row.r);
        classes.push_back(std::string("FunctionCaller_") + row.a + "_" + row.r);
    }
    // The snippet is given the class names first, then objects of those classes. All 50 objects go
    // into one load, so a class that cannot be created by name shows up in the load result.
    gltest::Snippet snippet(classes);
    for (const PairRow& row : pairs) {
        const std::string pair = std::string(row.a) + "_" + row.r;
        snippet.Object("f_" + pair, "FunctionCall_" + pair);
        // The caller's "Function" property names the function object by its key; the test later
        // checks that this text has become a pointer to that object.
        snippet.Object("c_" + pair, "FunctionCaller_" + pair).Property("c_" + pair, "Function", "f_" + pair);
    }
    gltest::TestEngine engine;
    EXPECT_EQ(gltest::LoadSnippet(engine, snippet), 0);

    for (const PairRow& row : pairs) {
        const std::string pair = std::string(row.a) + "_" + row.r;
        SCOPED_TRACE(pair);
        GLTarget* function = gltest::FindKey(engine, "f_" + pair);
        GLTarget* caller = gltest::FindKey(engine, "c_" + pair);
        // Both are dereferenced below, so a missing object has to end the test here rather than be
        // recorded and passed over.
        ASSERT_TRUE(function && caller);

        const std::string functionName = "FunctionCall_" + pair;
        const std::string callerName = "FunctionCaller_" + pair;
        EXPECT_TRUE(gltest::MatchesVocabulary(
            *function->desc, FunctionVocabulary(functionName, row.argumentType, row.returnType)));
        EXPECT_TRUE(gltest::MatchesVocabulary(
            *caller->desc, CallerVocabulary(callerName, row.argumentType, row.a, row.r, row.returnType)));
        // Exactly three levels are expected, and the middle one depends on the argument type
        // alone.
        EXPECT_EQ(Chain(*function->desc),
                  (std::vector<std::string>{"FunctionCallBase",
                                            std::string("FunctionCall_") + row.a + "_Base", functionName}));
        EXPECT_EQ(Chain(*caller->desc),
                  (std::vector<std::string>{"FunctionCallerBase",
                                            std::string("FunctionCaller_") + row.a + "_Base", callerName}));

        // The function reference: its provider and the object the snippet named.
        GLPropertyValueProviderBase* provider = caller->desc->properties[3].provider;
        // The same definition is expected for both arguments, 0 and 7, and the selector names the
        // exact function class of the pair, not a base.
        EXPECT_EQ(Str(provider->GetDefinition(0)), "ObjectSelector(" + functionName + ",True)");
        EXPECT_EQ(Str(provider->GetDefinition(7)), "ObjectSelector(" + functionName + ",True)");
        EXPECT_EQ(Str(provider->GetSignature()), functionName);
        EXPECT_TRUE(provider->IsObject());
        // The number passed with the name is its length: 8 letters for "Function", 9 for
        // "queueType" below.
        EXPECT_EQ(caller->GetProperty<GLTarget*>(Qo::PureString("Function", 8)), function);

        // queueType prints as its label; the default is QUEUE, not the first label.
        const int queueType = function->FindProperty(Qo::PureString("queueType", 9));
        GLPropertyDesc* property = function->GetProperty(queueType);
        EXPECT_EQ(Str(property->provider->ToString(&engine, function->GetPropertyPointer(queueType))),
                  "\"QUEUE\"");
    }
}

TEST(FunctionCallVocabularyTest, TheBasesCarryTheSharedVocabularyAndCannotBeCreated) {
    // The lambda is called on the spot and only builds the golden list. The root has no slots and
    // no "Called" signal, as those depend on the argument type.
    EXPECT_TRUE(gltest::MatchesVocabulary(*FunctionCallBase::GetDescStatic(), [] {
        gltest::ClassVocabulary golden;
        golden.name = "FunctionCallBase";
        golden.properties = {{"SkipHotseat", "bool", 2}, {"queueSize", "s64", 2}, {"queueType", "int", 2}};
        golden.signals = {{"return_without_call", "void"}};
        return golden;
    }()));
    EXPECT_TRUE(gltest::MatchesVocabulary(*FunctionCallerBase::GetDescStatic(), [] {
        gltest::ClassVocabulary golden;
        golden.name = "FunctionCallerBase";
        golden.properties = CallerProperties();
        // "calling" and the three slots are absent here, although "cancel" takes no argument: they
        // appear from the FunctionCaller_..._Base classes on.
        golden.signals = {{"maxConcurrencyReached", "void"}};
        return golden;
    }()));

    struct BaseRow {
        GLTargetDesc* function;
        GLTargetDesc* caller;
        const char* a;
        const char* argumentType;
    };
    // Descriptors are taken from the static accessors, as these classes cannot be created to
    // obtain one from an object.
    const BaseRow bases[] = {
        {FunctionCall_VOID_Base::GetDescStatic(), FunctionCaller_VOID_Base::GetDescStatic(), "VOID", "void"},
        {FunctionCall_BOOL_Base::GetDescStatic(), FunctionCaller_BOOL_Base::GetDescStatic(), "BOOL", "bool"},
        {FunctionCall_INT_Base::GetDescStatic(), FunctionCaller_INT_Base::GetDescStatic(), "INT", "Qo::s64"},
        {FunctionCall_FLOAT_Base::GetDescStatic(), FunctionCaller_FLOAT_Base::GetDescStatic(), "FLOAT",
         "float"},
        {FunctionCall_STRING_Base::GetDescStatic(), FunctionCaller_STRING_Base::GetDescStatic(), "STRING",
         "GLUcs2"},
    };
    gltest::TestEngine engine;
    for (const BaseRow& row : bases) {
        SCOPED_TRACE(row.a);
        const std::string functionBase = std::string("FunctionCall_") + row.a + "_Base";
        const std::string callerBase = std::string("FunctionCaller_") + row.a + "_Base";
        EXPECT_TRUE(gltest::MatchesVocabulary(*row.function,
                                              FunctionVocabulary(functionBase, row.argumentType, nullptr)));
        EXPECT_TRUE(gltest::MatchesVocabulary(
            *row.caller, CallerVocabulary(callerBase, row.argumentType, row.a, nullptr, nullptr)));
        // Creating a base by its name has to give null, although its descriptor exists and is
        // registered.
        EXPECT_EQ(GLTarget::Create(&engine, GLStr::Ref(functionBase.c_str()), GLStr::Ref("x"), false),
                  nullptr);
        EXPECT_EQ(GLTarget::Create(&engine, GLStr::Ref(callerBase.c_str()), GLStr::Ref("x"), false), nullptr);
    }
    EXPECT_EQ(GLTarget::Create(&engine, GLStr::Ref("FunctionCallBase"), GLStr::Ref("x"), false), nullptr);
    EXPECT_EQ(GLTarget::Create(&engine, GLStr::Ref("FunctionCallerBase"), GLStr::Ref("x"), false), nullptr);
}

// The caller root comes before the function root, but the function classes come before the caller
// classes. Within each group the argument type changes slowest: VOID_VOID, VOID_BOOL and so on up
// to STRING_STRING.
TEST(FunctionCallVocabularyTest, RegistrationListFollowsTheRootsBasesFunctionsAndCallersOrder) {
    std::vector<std::string> expected = {"FunctionCallerBase", "FunctionCallBase"};
    for (const char* a : typeNames)
        expected.push_back(std::string("FunctionCall_") + a + "_Base");
    for (const char* a : typeNames)
        for (const char* r : typeNames)
            expected.push_back(std::string("FunctionCall_") + a + "_" + r);
    for (const char* a : typeNames)
        expected.push_back(std::string("FunctionCaller_") + a + "_Base");
    for (const char* a : typeNames)
        for (const char* r : typeNames)
            expected.push_back(std::string("FunctionCaller_") + a + "_" + r);

    int count = 0;
    // The call fills in count, which then bounds the walk over the returned list.
    const GLTypeRegistrar* list = GLFunctionCallRegistrars(count);
    std::vector<std::string> actual;
    for (int i = 0; i < count; ++i) {
        actual.push_back(list[i].className);
        // The name in the list and the name in the descriptor are separate strings and have to
        // agree.
        EXPECT_EQ(Str(list[i].getDesc()->name), list[i].className);
        EXPECT_TRUE(*list[i].registered) << list[i].className;
    }
    // 2 roots, 5 function bases, 25 functions, 5 caller bases and 25 callers make 62. The literal
    // also catches a type name dropped from typeNames, which would shorten the expected list.
    EXPECT_EQ(actual.size(), 62u);
    EXPECT_EQ(actual, expected);
}

} // namespace function_call_vocabulary_test
