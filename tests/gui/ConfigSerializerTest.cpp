// The configuration serializer: constants, templates, includes, paths, references, lists,
// loaders and the refusals of bad files.

#include "GUI/RTISystem/RTILog.h"
#include "support/ConfigFixtures.h"
#include "support/LogLines.h"
#include "support/RTITestClasses.h"

#include <gtest/gtest.h>

using namespace qotest;

namespace {

// Feeds small configuration texts to cConfigSerializer and checks the objects it builds, mostly by
// looking them up by path. The plain tests parse a string and call Create on the parsed
// configuration, leaving the objects in the fixture's serializer until TearDown deletes them. The
// file tests give Create a file name, with the contents coming from a ConfigFiles set and a loader
// that counts loads and releases; most go through run(), which copies the results out before its
// own serializer ends. Tests that count log lines update the log first and then start collecting.
cTestRoot* as(cObjectPtr p) {
    return static_cast<cTestRoot*>(p.object);
}
std::string text(const Qo::PureString& s) {
    return cTestRoot::text(s);
}

// The serializer is declared after config, so it is destroyed first, while the configuration it
// was filled from still exists.
class ConfigSerializer : public testing::Test {
protected:
    void SetUp() override { initializeRTIOnce(); }
    // Deletes what is registered in the fixture's serializer. A test that registers an object it
    // owns itself has to take it out first, as the SerializeRoot test does.
    void TearDown() override { deleteRegistered(serializer); }

    // Builds a tree from text.
    void build(const std::string& source) {
        // A failed ASSERT returns from this helper alone, so after a parse error the calling test
        // still runs on, with nothing built.
        ASSERT_TRUE(loadText(config, source)) << source;
        serializer.Create(config);
    }
    // The cast is unchecked: ask only for paths whose object is a cTestRoot or derives from it.
    cTestRoot* object(const char* path) { return as(serializer.GetObject(path)); }

    Qo::Config config;
    cConfigSerializer serializer;
};

// The order in the file decides. A is built above both constants, so Text keeps the word Later,
// and Int, given a word that is no number, ends as 0. B stands below Early and gets 3.
TEST_F(ConfigSerializer, ConstantsApplyOnlyAfterTheirDefinition) {
    build("A = { Class = cTestRoot\n Text = Later\n Int = Early }\n"
          "Early = 3\n"
          "B = { Class = cTestRoot\n Text = Later\n Int = Early }\n"
          "Later = word\n");
    EXPECT_EQ(text(object("A")->Text), "Later");
    EXPECT_EQ(object("A")->Int, 0);
    EXPECT_EQ(object("B")->Int, 3);
    EXPECT_EQ(serializer.m_CreatedObjects.count, 2);
}

// ByTemplate names cTestRoot itself but becomes the template's cTestLeaf. Its other entries still
// count: LeafInt 4 comes from T, Int 2 from its own group.
TEST_F(ConfigSerializer, TypeIsLookedUpAsAConstantAndTheTemplatesClassWins) {
    build("Kind = cTestMiddle\n"
          "Templates = { T = { Class = cTestLeaf\n LeafInt = 4 } }\n"
          "ByType = { Type = Kind }\n"
          "ByTemplate = { Template = T\n Class = cTestRoot\n Int = 2 }\n");
    EXPECT_EQ(serializer.GetObject("ByType").rti, &cTestMiddle::s_ClassRTI);
    const cObjectPtr templated = serializer.GetObject("ByTemplate");
    ASSERT_EQ(templated.rti, &cTestLeaf::s_ClassRTI);
    EXPECT_EQ(static_cast<cTestLeaf*>(templated.object)->LeafInt, 4);
    EXPECT_EQ(as(templated)->Int, 2);
}

TEST_F(ConfigSerializer, ColonEntriesReachSubObjectsOnlyForTemplatedObjects) {
    build("Templates = { T = { Class = cTestRoot\n Link = { Class = cTestRoot\n Text = fromTemplate } } }\n"
          "WithTemplate = { Template = T\n Link:Text = own }\n"
          "Plain = { Class = cTestRoot\n Link = { Class = cTestRoot\n Text = inner }\n Link:Text = own }\n");
    EXPECT_EQ(text(object("WithTemplate:Link")->Text), "own");
    // Both ways lead to one object, so the colon entry changed the Link made from the template and
    // did not put a second object beside it.
    EXPECT_EQ(object("WithTemplate")->Link, object("WithTemplate:Link"));
    EXPECT_EQ(text(object("Plain:Link")->Text), "inner");
}

// A leading colon drops one component from the path of the object that holds the reference. In
// Main, :Other loses the component Main and becomes the top-level Other; without a colon the path
// starts at the top. Main is built before Other exists, so its Link can be filled only later.
TEST_F(ConfigSerializer, ReferencesResolveByPathRelativeOrFromTheTopAndForward) {
    build("Main = { Class = cTestRoot\n Link = :Other\n"
          "  Panel = { Class = cTestRoot\n Link = :Other\n ManualLink = ::Other }\n"
          "  Other = { Class = cTestRoot } }\n"
          "Other = { Class = cTestRoot\n Link = Main:Panel\n ManualLink = Nowhere }\n");
    // Main's Link is the inline object "Main:Link"? No: Panel and Other are unknown entries of
    // Main and go to SerializeCustom; only Link is a property.
    EXPECT_EQ(object("Main")->Link, object("Other"));
    EXPECT_EQ(object("Other")->Link, nullptr); // Main:Panel was never created
    EXPECT_EQ(object("Other")->manualLink, nullptr);
}

// The first element points forward to its neighbour in the same list. From Main:Objects:0, the two
// colons of ::Objects:1 leave Main, which gives Main:Objects:1.
TEST_F(ConfigSerializer, RelativeReferencesInsideInlineObjects) {
    build("Main = { Class = cTestRoot\n"
          "  Objects = [ { Class = cTestRoot\n Link = ::Objects:1 } { Class = cTestRoot\n Link = :::Other } "
          "] }\n"
          "Other = { Class = cTestRoot\n Objects = [ Main:Objects:0 Main:Objects:1 Missing ] }\n");
    cTestRoot* first = object("Main:Objects:0");
    cTestRoot* second = object("Main:Objects:1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // "Objects:1" is two components of the path: two colons reach Main's children, three the top
    EXPECT_EQ(first->Link, second);
    EXPECT_EQ(second->Link, object("Other"));
    cTestRoot* other = object("Other");
    ASSERT_EQ(other->Objects.count, 3);
    EXPECT_EQ(other->Objects[0], first);
    EXPECT_EQ(other->Objects[1], second);
    // An unresolved reference keeps its slot as null, so the other elements stay at the positions
    // they have in the file.
    EXPECT_EQ(other->Objects[2], nullptr);
}

// The template's Numbers fill slots 0 and 1, so A's bare value 3, which counts as a list of one,
// lands in slot 2.
TEST_F(ConfigSerializer, ListsKeepTheTemplatesElementsFirst) {
    build("Templates = { T = { Class = cTestRoot\n Numbers = [1 2]\n Objects = { Class = cTestRoot } } }\n"
          "A = { Template = T\n Numbers = 3\n Objects = [ B ] }\n"
          "B = { Class = cTestRoot }\n");
    cTestRoot* a = object("A");
    ASSERT_EQ(a->Numbers.count, 3);
    EXPECT_EQ(a->Numbers[2], 3);
    ASSERT_EQ(a->Objects.count, 2);
    // The object written inline in the template is found under A's path, as if A had written it.
    EXPECT_EQ(a->Objects[0], object("A:Objects:0"));
    EXPECT_EQ(a->Objects[1], object("B"));
}

TEST_F(ConfigSerializer, ReferencesAndListElementsOfTheWrongClassResolveToNull) {
    Qo::Log::update();
    LogLines lines(log_rti);
    build("Root = { Class = cTestRoot }\n"
          "Leaf = { Class = cTestLeaf\n LeafInt = 1 }\n"
          "A = { Class = cTestRoot\n Answers = [ Root Leaf { Class = cTestRoot } { Class = cTestLeaf } ] }\n"
          "B = { Class = cTestRoot\n Link = Leaf }\n");
    cTestRoot* a = object("A");
    // Root is no cTestInterface: its placeholder gets nothing, so Leaf's reference takes the
    // first empty slot; the inline cTestRoot is refused before it is created
    ASSERT_EQ(a->Answers.count, 3);
    ASSERT_NE(a->Answers[0], nullptr);
    // The answers tell the leaves apart: 43 is Leaf with LeafInt 1, 42 the inline cTestLeaf that
    // sets no LeafInt.
    EXPECT_EQ(a->Answers[0]->Answer(), 43);
    EXPECT_EQ(a->Answers[1], nullptr);
    ASSERT_NE(a->Answers[2], nullptr);
    EXPECT_EQ(a->Answers[2]->Answer(), 42);
    // Path numbers do not follow the slots: slot 2 holds the inline leaf, while path number 2
    // belongs to the refused cTestRoot.
    EXPECT_TRUE(serializer.GetObject("A:Answers:2").IsNull());
    // A derived class is accepted for Link. The stored pointer is cast to its real class first and
    // then to the base, so that the compiler can apply the base's offset.
    EXPECT_EQ(object("B")->Link,
              static_cast<cTestRoot*>(static_cast<cTestLeaf*>(serializer.GetObject("Leaf").object)));
    EXPECT_EQ(lines.lines.size(), 2u); // the refused inline object and the null placeholder
}

// The caller chooses object and class, so the Class entry of First has no effect. Early stands
// above First and gives 4; Late stands below it, so Text keeps the word.
TEST_F(ConfigSerializer, SerializeRootFillsTheGivenObjectFromTheFirstGroupOnly) {
    ASSERT_TRUE(loadText(config, "Early = 4\nFirst = { Class = cTestLeaf\n Int = Early\n Text = Late }\n"
                                 "Late = word\nSecond = { Class = cTestRoot }\n"));
    cTestRoot root;
    serializer.SerializeRoot(config, cObjectPtr(&root, &cTestRoot::s_ClassRTI));
    EXPECT_EQ(root.Int, 4);
    EXPECT_EQ(text(root.Text), "Late");
    EXPECT_TRUE(serializer.GetObject("Second").IsNull());
    ASSERT_EQ(serializer.m_CreatedObjects.count, 1);
    EXPECT_EQ(serializer.m_CreatedObjects[0].object, &root);
    // root is a local variable; taking it out of the registered objects keeps TearDown from
    // deleting it.
    serializer.m_Objects.removeAll();
}

// The folder runs up to and including the last slash, backslash or bar; a name with none of them
// gives an empty folder.
TEST_F(ConfigSerializer, DefaultPathIsTheFileNamesFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"gui_cfg.qop|mirrored/screen.cfg", "gui_cfg.qop|mirrored/"},
        {"gui_cfg.qop|a\\b.cfg", "gui_cfg.qop|a\\"},
        {"pack.qop|x.cfg", "pack.qop|"},
        {"dir/x.cfg", "dir/"},
        {"plain.cfg", ""},
    };
    // One serializer takes all the names in turn, so the last case also shows that an empty folder
    // replaces the previous one.
    for (const auto& [file, folder] : cases) {
        serializer.SetupDefaultPath(file);
        EXPECT_EQ(text(serializer.GetDefaultPath()), folder) << file;
    }
}

class ConfigFilesTest : public ConfigSerializer {
protected:
    // Builds one file in a serializer of its own and keeps only counts and path texts, since the
    // objects are deleted before it returns. A second call overwrites created but appends to
    // paths.
    void run(ConfigFiles& files, const char* name) {
        LoaderScope scope(loader);
        cConfigSerializer fresh;
        fresh.SetFileSystem(&files.fs);
        fresh.SetPolicy(policy);
        fresh.Create(name);
        created = fresh.m_CreatedObjects.count;
        for (const auto& entry : fresh.m_Objects)
            paths.push_back(text(entry.path));
        deleteRegistered(fresh);
    }

    CountingLoader loader;
    cConfigPolicy policy;
    int created = 0;
    std::vector<std::string> paths;
};

TEST_F(ConfigFilesTest, IncludesFromThePackageFolderShareConstantsTemplatesAndPaths) {
    ConfigFiles files(
        {}, {{"main.cfg", "C = 1\nTemplates = { T = { Class = cTestRoot\n Int = 1 } }\n"
                          "Includes = { a = inc.cfg\n b = \"gui_cfg.qop|mirrored/inc2.cfg\" }\n"
                          "M = { Template = T\n Link = Late\n Text = C }\n"},
             {"inc.cfg", "C = 2\nTemplates = { T = { Class = cTestMiddle } }\nI = { Template = T }\n"},
             {"inc2.cfg", "Late = { Class = cTestRoot }\n"}});
    run(files, "gui_cfg.qop|mirrored/main.cfg");
    EXPECT_EQ(paths, (std::vector<std::string>{"I", "Late", "M"}));
    EXPECT_EQ(created, 3);
    EXPECT_EQ(loader.loaded, 3);
    EXPECT_EQ(loader.released, 3);
}

// Repeated names are treated in opposite ways: the included C = 2 replaces the earlier 1, while
// the template T from main.cfg stays in force against the included one.
TEST_F(ConfigFilesTest, ValuesOfIncludedConstantsAndTheFirstTemplate) {
    ConfigFiles files({{"main.cfg", "C = 1\nTemplates = { T = { Class = cTestRoot\n Int = 1 } }\n"
                                    "Includes = { a = inc.cfg }\nM = { Template = T\n Text = C }\n"},
                       {"inc.cfg", "C = 2\nTemplates = { T = { Class = cTestMiddle } }\n"}},
                      {});
    // run() would delete M before it could be examined, so the fixture's serializer gets the
    // loader and file system directly.
    serializer.m_Loader = &loader;
    serializer.SetFileSystem(&files.fs);
    serializer.Create("main.cfg"); // no folder: include names as written
    cObjectPtr m = serializer.GetObject("M");
    ASSERT_EQ(m.rti, &cTestRoot::s_ClassRTI);
    EXPECT_EQ(as(m)->Int, 1);
    EXPECT_EQ(text(as(m)->Text), "2");
    EXPECT_EQ(loader.released, 2);
}

TEST_F(ConfigFilesTest, EachBadPieceIsSkippedWithOneLineAndTheRestIsBuilt) {
    const std::string longName(65, 'n');
    // The folder has 21 characters, so 108 more make a joined name of 129.
    const std::string longInclude(129 - std::string("gui_cfg.qop|mirrored/").size(), 'i');
    // 64 + 38 * ":Link" = 254 characters fit; one level more does not
    std::string nested = std::string(64, 'P') + " = { Class = cTestRoot\n";
    for (int i = 0; i < 39; ++i)
        nested += " Link = { Class = cTestRoot\n";
    // Closes the 39 nested Link groups and the outer object.
    nested += std::string(40, '}') + "\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"missing include", "Includes = { a = nothing.cfg }\n"},
        {"unparsable include", "Includes = { a = broken.cfg }\n"},
        {"no class", "Bad = { Int = 1 }\n"},
        {"unknown class", "Bad = { Class = cNoSuchClass }\n"},
        {"abstract class", "Bad = { Class = cTestAbstract }\n"},
        {"unknown template", "Bad = { Template = Nope }\n"},
        {"long name", longName + " = { Class = cTestRoot }\n"},
        {"long include", "Includes = { a = " + longInclude + " }\n"},
        {"long path", nested},
    };
    for (const auto& c : cases) {
        ConfigFiles files(
            {}, {{"main.cfg", "Ok = { Class = cTestRoot }\n" + c.text + "Ok2 = { Class = cTestRoot }\n"},
                 {"broken.cfg", "x = {"}});
        Qo::Log::update();
        LogLines lines(log_rti);
        // run() appends, so without this an Ok2 left by the previous case would satisfy the check
        // below.
        paths.clear();
        run(files, "gui_cfg.qop|mirrored/main.cfg");
        EXPECT_EQ(lines.lines.size(), 1u) << c.what;
        // Ok2 stands after the bad piece, so finding it shows that the build went on.
        EXPECT_NE(std::find(paths.begin(), paths.end(), "Ok2"), paths.end()) << c.what;
        EXPECT_EQ(loader.released.load(), loader.loaded.load()) << c.what;
    }
}

TEST_F(ConfigFilesTest, AMissingOrUnparsableFileBuildsNothing) {
    ConfigFiles files({{"broken.cfg", "x = ["}}, {});
    Qo::Log::update();
    LogLines lines(log_rti);
    run(files, "absent.cfg");
    run(files, "broken.cfg");
    EXPECT_EQ(created, 0);
    EXPECT_EQ(loader.missing, 1);
    EXPECT_EQ(loader.unparsable, 1);
    // Neither file was loaded successfully, so there is nothing to give back.
    EXPECT_EQ(loader.released, 0);
    EXPECT_EQ(lines.lines.size(), 2u);
}

TEST_F(ConfigFilesTest, AFileIncludingItselfStopsAtTheNestingBound) {
    ConfigFiles files({{"self.cfg", "Includes = { a = self.cfg }\nS = { Class = cTestRoot }\n"}}, {});
    Qo::Log::update();
    LogLines lines(log_rti);
    run(files, "self.cfg");
    // All 17 objects have the path S; the count is of objects created, not of different paths.
    EXPECT_EQ(created, 17); // the file and 16 nested includes
    EXPECT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(loader.released.load(), loader.loaded.load());
}

// Files that include each other twice at every level stop after 256 includes in all, not
// after 2^16 of them.
TEST_F(ConfigFilesTest, RepeatedNestedIncludesStopAtTheIncludeBudget) {
    ConfigFiles files(
        {{"main.cfg", "Includes = { a = inc.cfg\n b = main.cfg }\nM = { Class = cTestRoot }\n"},
         {"inc.cfg", "Includes = { a = main.cfg\n b = inc.cfg }\nI = { Class = cTestMiddle }\n"}},
        {});
    serializer.m_Loader = &loader;
    serializer.SetFileSystem(&files.fs);
    serializer.Create("main.cfg");
    EXPECT_EQ(serializer.GetObject("M").rti, &cTestRoot::s_ClassRTI);
    EXPECT_EQ(serializer.GetObject("I").rti, &cTestMiddle::s_ClassRTI);
    // The file passed to Create is not charged to the budget of 256.
    EXPECT_EQ(loader.loaded, 1 + 256);
}

TEST_F(ConfigFilesTest, AFolderPastSixtyFourCharactersIsRefusedWithItsIncludes) {
    const std::string folder = std::string(70, 'f') + "/";
    ConfigFiles files({{folder + "main.cfg", "Includes = { a = inc.cfg }\nM = { Class = cTestRoot }\n"},
                       {"inc.cfg", "I = { Class = cTestRoot }\n"}},
                      {});
    Qo::Log::update();
    LogLines lines(log_rti);
    run(files, (folder + "main.cfg").c_str());
    EXPECT_EQ(paths, (std::vector<std::string>{"M"}));
    EXPECT_EQ(lines.lines.size(), 2u); // the folder, then the skipped includes
}

TEST_F(ConfigFilesTest, APolicyNarrowsClassesAndIncludes) {
    ConfigFiles files(
        {{"main.cfg",
          "Includes = { a = inc.cfg }\nR = { Class = cTestRoot }\n"
          "M = { Class = cTestMiddle\n Link = { Class = cTestRoot } }\nL = { Class = cTestLeaf }\n"},
         {"inc.cfg", "I = { Class = cTestMiddle }\n"}},
        {});
    // The policy keeps a pointer to this local array, which therefore has to live until run()
    // returns.
    const cClassRTIBase* allowed[] = {&cTestMiddle::s_ClassRTI};
    policy.allowedClasses = allowed;
    policy.allowedCount = 1;
    policy.allowIncludes = false;
    Qo::Log::update();
    LogLines lines(log_rti);
    run(files, "main.cfg");
    // L is a cTestLeaf, which the list does not name, so an entry admits more than its exact
    // class.
    EXPECT_EQ(paths, (std::vector<std::string>{"M", "L"}));
    EXPECT_EQ(lines.lines.size(), 3u); // the includes, R and M's inline cTestRoot
    // The refused include is not even loaded.
    EXPECT_EQ(loader.loaded, 1);
}

} // namespace
