// Type registry: start-up registration, descriptors built by the first engine, numbering
// by name, splitting type names, lookups, creation by name and from a text dump.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "ZIvozo/Common/Core/GLEngine.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/LogicHarness.h"

namespace {

std::string S(const GLStr& s) {
    return gltest::Text(s);
}

// Test classes shaped like the product's type names: a multi-size class written with "X"
// and a size, a registered class whose own name ends in "X" and digits, a class sized by
// appended digits, one whose only "X" is its first letter, and an abstract base.
class TypeShelfBase : public GLTarget {
    GL_DECLARE_TARGET(TypeShelfBase)
};
class TypeShelfX : public TypeShelfBase {
    GL_DECLARE_TARGET(TypeShelfX)
public:
    // Counts the runs of SetupTargetDesc, which lets a test see that start-up stored the registrar
    // without building the descriptor.
    static int setups;
};
class TypeShelfX8 : public GLTarget {
    GL_DECLARE_TARGET(TypeShelfX8)
};
class TypeMetronome : public GLTarget {
    GL_DECLARE_TARGET(TypeMetronome)
};
class Xylophone : public GLTarget {
    GL_DECLARE_TARGET(Xylophone)
};

// A constant initializer takes effect before any dynamic initialization, so registration code
// running at start-up finds the counter at zero and cannot have its count wiped later.
int TypeShelfX::setups = 0;

GL_IMPLEMENT_ABSTRACT_TARGET(TypeShelfBase)
void TypeShelfBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The final true marks the class as abstract. It can then be found by name like the others,
    // but creating it by name gives null.
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "TypeShelfBase", &TypeShelfBase::Create, true);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(TypeShelfX)
void TypeShelfX::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    ++setups;
    // Asking for the parent's descriptor here makes the order of the registrar list harmless:
    // TypeShelfX is listed before TypeShelfBase and still gets a parent descriptor to start from.
    desc.SetupFrom(*TypeShelfBase::GetDescStatic(), registered, "TypeShelfX", &TypeShelfX::Create, false);
    // The first size, 2, is used when a name gives none, and the largest, 16, is the upper limit
    // when an object is created.
    desc.SetMultiSizes(2, 4, 16);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(TypeShelfX8)
void TypeShelfX8::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // This name also reads as TypeShelfX with size 8. It stays reachable only because lookup tries
    // the full name before splitting it.
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "TypeShelfX8", &TypeShelfX8::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(TypeMetronome)
void TypeMetronome::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // No multi-sizes are set, so a name without digits gives size 0 and a created object is
    // limited only by the general maximum of 65535.
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "TypeMetronome", &TypeMetronome::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(Xylophone)
void Xylophone::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Xylophone", &Xylophone::Create, false);
    GLTarget::RegisterTarget(&desc);
}

// The registration test finds TypeShelfX in the initializer and compares the entries from there on
// with this array, so TypeShelfX has to stay first and a new class needs a higher loop count
// there.
const GLTypeRegistrar typeRegistryClasses[] = {
    GL_TYPE_REGISTRAR(TypeShelfX),    GL_TYPE_REGISTRAR(TypeShelfBase), GL_TYPE_REGISTRAR(TypeShelfX8),
    GL_TYPE_REGISTRAR(TypeMetronome), GL_TYPE_REGISTRAR(Xylophone),
};
GL_REGISTER_TYPES(typeRegistryClasses);

// What start-up left behind, read after the list above was entered and before main.
struct StartupState {
    bool flagsSet;
    int setups;
    bool inRegistry;
};
// Objects in one source file are initialized from top to bottom, so this must stay below
// GL_REGISTER_TYPES. The values are kept as a snapshot because an engine made by an earlier test
// would already have built the descriptors by the time a test could look.
const StartupState startup = {TypeShelfX::m_TypeShelfXRegistered && Xylophone::m_XylophoneRegistered,
                              TypeShelfX::setups,
                              GLTarget::GetRegistry().Find(GLStr::Ref("TypeShelfX")) != nullptr};

TEST(GLTypeRegistryTest, RegistrarsAreStoredBeforeMainAndTheFirstEngineBuildsTheDescriptors) {
    EXPECT_TRUE(startup.flagsSet);
    EXPECT_EQ(startup.setups, 0);
    EXPECT_FALSE(startup.inRegistry);

    // The file's list is entered in list order, one registrar per class.
    const GLTypeInitializer& initializer = GLTypeInitializer::Get();
    // Other source files may have entered their registrars first, so the list's place is searched
    // for and not taken to be 0.
    int first = -1;
    for (int i = 0; i < initializer.GetCount(); ++i) {
        if (initializer.GetRegistrar(i) == &TypeShelfX::GetDescStatic)
            first = i;
    }
    ASSERT_GE(first, 0);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(initializer.GetRegistrar(first + k), typeRegistryClasses[k].getDesc) << k;

    gltest::TestEngine engine;
    EXPECT_GE(TypeShelfX::setups, 1);
    EXPECT_EQ(GLTarget::GetRegistry().Find(GLStr::Ref("TypeShelfX")), TypeShelfX::GetDescStatic());
}

TEST(GLTypeRegistryTest, TypeIndexIsThePositionInByteOrderAndASecondInitializationChangesNothing) {
    gltest::TestEngine engine;
    GLMap<GLStr, GLTargetDesc*>& map = GLTarget::GetRegistry().GetMap();
    // The index is compared with the position in the map, which means something only while the map
    // is in key order.
    map.Sort();
    typedef std::tuple<std::string, GLTargetDesc*, int> Row;
    // Each row copies the name and keeps the descriptor's address and index, so the comparison at
    // the end notices a descriptor that was replaced as well as one that was renumbered.
    std::vector<Row> before;
    for (int i = 0; i < map.GetCount(); ++i) {
        before.emplace_back(S(map[i].key), map[i].value, map[i].value->typeIndex);
        EXPECT_EQ(map[i].value->typeIndex, i) << S(map[i].key);
    }
    std::vector<std::string> names;
    for (const Row& row : before)
        names.push_back(std::get<0>(row));
    // std::string compares bytes as unsigned, but the registry orders them as signed. A byte such
    // as 0xE9 counts as -23 and comes before "A", which is 65, so the default comparison would be
    // the wrong check for names beyond ASCII.
    auto signedLess = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return (signed char)x < (signed char)y; });
    };
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), signedLess));
    // A name orders before the longer names it starts.
    EXPECT_LT(GLTarget::FindTypeIndex(GLStr::Ref("TypeShelfX")),
              GLTarget::FindTypeIndex(GLStr::Ref("TypeShelfX8")));

    const int registrars = GLTypeInitializer::Get().GetCount();
    // Running the initialization again must neither enter registrars twice nor build new
    // descriptors, as objects and earlier lookups hold pointers to the existing ones.
    GLTypeInitializer::Get().InitializeTypes();
    EXPECT_EQ(GLTypeInitializer::Get().GetCount(), registrars);
    ASSERT_EQ(map.GetCount(), int(before.size()));
    for (int i = 0; i < map.GetCount(); ++i)
        EXPECT_EQ(Row(S(map[i].key), map[i].value, map[i].value->typeIndex), before[size_t(i)]);
}

// Serves only to take up slots. The death test stores its address and makes no engine, so the null
// result is not used there.
GLTargetDesc* DummyRegistrar() {
    return nullptr;
}

TEST(GLTypeRegistryDeathTest, RegistrarBeyondTheCapacityStopsTheProgram) {
    // The threadsafe style starts the test program anew for the child process. The table is filled
    // up there, and the registry of the running tests keeps its entries. The printed count proves
    // that all 1024 slots were accepted and that only the next registrar ended the program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GLTypeInitializer& initializer = GLTypeInitializer::Get();
            while (initializer.GetCount() < GLConstants::maxTypeRegistrars)
                initializer.Register(&DummyRegistrar);
            fprintf(stderr, "full at %d\n", initializer.GetCount());
            initializer.Register(&DummyRegistrar);
        },
        "full at 1024\n(.|\n)*registrar");
}

TEST(GLTypeRegistryTest, ParseTypeNameSplitsSizeAndAlternative) {
    struct Case {
        const char* name;
        const char* base;
        const char* alternative;
        int count;
    };
    // DiverterX16 is cut at its last "X": the part before it is the base, the part including it
    // the alternative, and 16 the count. An "X" without digits behind it is part of the name, so
    // FooX7X stays whole although an earlier "X" has a digit. In AX1B2 the "X" split wins and the
    // final 2 remains in the name.
    const Case cases[] = {
        {"DiverterX16", "Diverter", "DiverterX", 16},
        {"MechanicsX", "MechanicsX", "MechanicsX", 0},
        {"Timer", "Timer", "Timer", 0},
        {"Timer3", "Timer", "Timer", 3},
        // A leading "X" counts as none: the digits at the end are the size.
        {"Xylophone5", "Xylophone", "Xylophone", 5},
        {"X12", "X", "X", 12},
        {"X", "X", "X", 0},
        {"", "", "", 0},
        // Prefix, "X", digits and a tail: the tail moves before the "X".
        {"PanX12Tail", "PanTail", "PanTailX", 12},
        {"AX1B2", "AB2", "AB2X", 1},
        // The last "X" counts.
        {"XboxX4", "Xbox", "XboxX", 4},
        {"FooX7X", "FooX7X", "FooX7X", 0},
        // Digits saturate instead of overflowing.
        {"ShelfX99999999999", "Shelf", "ShelfX", 2147483647},
        {"Lamp4294967296", "Lamp", "Lamp", 2147483647},
    };
    for (const Case& c : cases) {
        GLStr base;
        GLStr alternative;
        // Starts at -1 so that a count of 0 must really have been written by the call.
        int count = -1;
        const GLStr name = GLStr::Ref(c.name);
        GLTarget::ParseTypeName(name, base, alternative, count);
        EXPECT_EQ(S(base), c.base) << c.name;
        EXPECT_EQ(S(alternative), c.alternative) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
}

TEST(GLTypeRegistryTest, FindTypeTriesFullNameAlternativeThenBase) {
    gltest::TestEngine engine;
    struct Case {
        const char* name;
        GLTargetDesc* desc;
        int count;
    };
    // TypeShelfX16 is not registered as such, so its alternative TypeShelfX is found and 16
    // becomes the count. For TypeMetronome3 the name without its digits matches. Names are
    // case-sensitive, so typeshelfx finds nothing.
    const Case cases[] = {
        {"TypeShelfX16", TypeShelfX::GetDescStatic(), 16},
        // No size: the first multi-size.
        {"TypeShelfX", TypeShelfX::GetDescStatic(), 2},
        // A size the class does not list is kept.
        {"TypeShelfX5", TypeShelfX::GetDescStatic(), 5},
        // A registered name ending in "X" and digits is found whole; its digits are the size.
        {"TypeShelfX8", TypeShelfX8::GetDescStatic(), 8},
        {"TypeMetronome3", TypeMetronome::GetDescStatic(), 3},
        {"TypeMetronome", TypeMetronome::GetDescStatic(), 0},
        {"Xylophone7", Xylophone::GetDescStatic(), 7},
        {"TypeShelfBase", TypeShelfBase::GetDescStatic(), 0},
        {"NoSuchClass", nullptr, 0},
        {"typeshelfx", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const Case& c : cases) {
        // A pointer that is neither null nor a real descriptor shows that a failed lookup sets the
        // result to null instead of leaving it as it was. It is only compared, never followed.
        GLTargetDesc* desc = reinterpret_cast<GLTargetDesc*>(1);
        int count = -1;
        EXPECT_EQ(GLTarget::FindType(GLStr::Ref(c.name), desc, count), c.desc != nullptr) << c.name;
        EXPECT_EQ(desc, c.desc) << c.name;
        if (c.desc) {
            EXPECT_EQ(count, c.count) << c.name;
        }
    }
}

TEST(GLTypeRegistryTest, FindTypeIndexDoesNotSplit) {
    gltest::TestEngine engine;
    // Only full registered names have an index. The sized forms give -1 here even though FindType
    // resolves them.
    EXPECT_EQ(GLTarget::FindTypeIndex(GLStr::Ref("TypeShelfX16")), -1);
    EXPECT_EQ(GLTarget::FindTypeIndex(GLStr::Ref("TypeMetronome3")), -1);
    EXPECT_EQ(GLTarget::FindTypeIndex(GLStr::Ref("TypeShelfX")), TypeShelfX::GetDescStatic()->typeIndex);
    EXPECT_GE(TypeShelfX::GetDescStatic()->typeIndex, 0);
}

TEST(GLTypeRegistryTest, CreateByNameSizesAndClampsTheObject) {
    gltest::TestEngine engine;
    struct Case {
        const char* name;
        GLTargetDesc* desc;
        int size;
    };
    // A size is limited in two steps. The digits of TypeShelfX99999999999 first stop at 2147483647
    // while the name is split, and creation then lowers that to 16. In the same way 70000 becomes
    // 65535.
    const Case cases[] = {
        {"TypeShelfX16", TypeShelfX::GetDescStatic(), 16},
        {"TypeShelfX", TypeShelfX::GetDescStatic(), 2},
        {"TypeShelfX8", TypeShelfX8::GetDescStatic(), 8},
        {"TypeMetronome3", TypeMetronome::GetDescStatic(), 3},
        // Above the largest multi-size, and above the 16-bit limit of a class without one.
        {"TypeShelfX99999999999", TypeShelfX::GetDescStatic(), 16},
        {"TypeShelfX17", TypeShelfX::GetDescStatic(), 16},
        {"TypeMetronome70000", TypeMetronome::GetDescStatic(), 65535},
    };
    for (const Case& c : cases) {
        GLTarget* object = GLTarget::Create(&engine, GLStr::Ref(c.name), GLStr::Ref("obj"), false);
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->desc, c.desc) << c.name;
        EXPECT_EQ(object->size, c.size) << c.name;
        EXPECT_EQ(S(object->id), "obj");
        // With false as the last argument the object is only created, so none of the
        // initialization flags may be set.
        EXPECT_EQ(object->flags, 0) << c.name;
        engine.AddObject(object, GLStr());
    }
    // Creation gives null for an unknown name, for an abstract class and for a missing engine, so
    // callers have to check the result.
    EXPECT_EQ(GLTarget::Create(&engine, GLStr::Ref("NoSuchClass"), GLStr::Ref("x"), false), nullptr);
    EXPECT_EQ(GLTarget::Create(&engine, GLStr::Ref("TypeShelfBase"), GLStr::Ref("x"), false), nullptr);
    EXPECT_EQ(GLTarget::Create(nullptr, GLStr::Ref("TypeShelfX"), GLStr::Ref("x"), false), nullptr);
}

TEST(GLTypeRegistryTest, ParseMakesAnInitializedObjectFromATextDump) {
    gltest::TestEngine engine;
    auto* original = engine.Make<gltest::FixtureScalars>("lamp 1");
    // The dump is written by the object itself, so this checks that writing and parsing agree on
    // the format, including an id that contains a blank.
    const GLStr dump = original->ToString();
    GLTarget* copy = GLTarget::Parse(&engine, dump);
    ASSERT_NE(copy, nullptr);
    engine.AddObject(copy, GLStr());
    EXPECT_EQ(copy->desc, gltest::FixtureScalars::GetDescStatic());
    EXPECT_EQ(S(copy->id), "lamp 1");
    EXPECT_EQ(static_cast<gltest::FixtureScalars*>(copy)->initializeCalls, 1);
    EXPECT_EQ(copy->flags,
              GLTarget::Flag_PreInitialized | GLTarget::Flag_Initialized | GLTarget::Flag_PostInitialized);

    struct Case {
        const char* text;
        GLTargetDesc* desc;
        const char* id;
    };
    // The type stands between the brackets, and the id is what follows up to the equals sign, with
    // outer blanks removed. Without an equals sign the rest of the text is the id, which may be
    // empty. A missing bracket on either side or an unknown type gives no object.
    const Case cases[] = {
        {"[TypeShelfX16]shelf = \n{\n}\n", TypeShelfX::GetDescStatic(), "shelf"},
        {"  [ TypeMetronome ]  tick  =", TypeMetronome::GetDescStatic(), "tick"},
        {"[TypeMetronome]no equals sign", TypeMetronome::GetDescStatic(), "no equals sign"},
        {"[TypeMetronome]", TypeMetronome::GetDescStatic(), ""},
        {"[NoSuchClass]x = ", nullptr, ""},
        {"[]x = ", nullptr, ""},
        {"TypeMetronome]x = ", nullptr, ""},
        {"[TypeMetronome x = ", nullptr, ""},
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        GLTarget* object = GLTarget::Parse(&engine, c.text);
        EXPECT_EQ(object ? object->desc : nullptr, c.desc) << c.text;
        if (object) {
            EXPECT_EQ(S(object->id), c.id) << c.text;
            engine.AddObject(object, GLStr());
        }
    }
    // The cast gives the null the same type as the texts above, so the call takes the same route
    // as they do.
    EXPECT_EQ(GLTarget::Parse(&engine, static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(GLTarget::Parse(nullptr, "[TypeMetronome]x = "), nullptr);
}

} // namespace
