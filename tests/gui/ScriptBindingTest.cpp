// The script binding through real scripts on the test classes: member reads and writes,
// function properties, refusals in order, script classes, runs and the native typed path.

#include "GUI/RTISystem/RTILog.h"
#include "support/LogLines.h"
#include "support/RTITestClasses.h"
#include "support/ScriptProbe.h"

#include <gtest/gtest.h>

using namespace qotest;

namespace {

class ScriptBinding : public testing::Test {
protected:
    void SetUp() override {
        // The classes are registered a single time, while root and middle are new for each test.
        // The virtual machine is shared, so a test has to leave its stack as it found it.
        initializeRTIOnce();
        vm = gSQVM.GetVM();
        // This value is the third part of the sums below: 1 + 2 + 7 gives 10.
        middle.Int = 7;
        self = gSQVM.CreateObjectRef(cObjectPtr(&root, &cTestRoot::s_ClassRTI));
        ASSERT_FALSE(self.IsNull());
    }

    // A failed run leaves the result empty, so a comparison with an expected text fails as well.
    struct Outcome {
        bool ran = false;
        std::string result;
    };

    // Runs text with the root object as `this`; the VM's top must be as before.
    Outcome run(const std::string& text) {
        Outcome out;
        const int top = ScriptVM::getTop(vm);
        cSQRef closure = gSQVM.CompileBuffer(Qo::PureString(text.data(), int(text.size())), "test");
        // An ASSERT cannot be used here, because it returns without a value and this method
        // returns an Outcome.
        EXPECT_FALSE(closure.IsNull()) << text;
        // The closure goes first and then `this`, which is the one argument counted in the call.
        // The call removes the argument but leaves the closure below the result, so a success
        // needs two pops and a failure one.
        closure.Push(vm);
        self.Push(vm);
        out.ran = ScriptVM::call(vm, 1, true);
        if (out.ran) {
            out.result = ScriptProbe::render(vm, -1);
            ScriptVM::pop(vm, 1);
        } else {
            // This prints the error to the log, which is where the refusal test finds its one line
            // for each script.
            gSQVM.PrintLastError();
        }
        ScriptVM::pop(vm, 1);
        EXPECT_EQ(ScriptVM::getTop(vm), top) << text;
        return out;
    }

    // The reference is declared last and so is destroyed first, before the objects it points to.
    SQVM* vm = nullptr;
    cTestRoot root;
    cTestMiddle middle;
    cSQRef self;
};

TEST_F(ScriptBinding, MembersReadAndWriteThroughTheProperties) {
    root.Int = 3;
    root.Float = 1.5f;
    root.Text = "hi";
    root.label = "lab";
    root.Flag = true;
    // The value needs more than 32 bits, so a read that narrowed it would not give 1099511627776.
    root.Big = 1LL << 40;
    const struct {
        const char* script;
        const char* result;
    } reads[] = {
        {"return Int", "3"},       {"return this.Float", "float 1.5"},
        {"return Text", "\"hi\""}, {"return Label", "\"lab\""},
        {"return Flag", "true"},   {"return Big", "1099511627776"},
        {"return Link", "null"},   {"return Level + 1", "1"},
        {"return BaseInt", "0"},
    };
    for (const auto& r : reads) {
        const Outcome out = run(r.script);
        EXPECT_TRUE(out.ran) << r.script;
        EXPECT_EQ(out.result, r.result) << r.script;
    }
    // Numbers are converted to the member's type: fractions are cut off, and larger values wrap,
    // so 70000 - 65536 leaves 4464 in Short and 300 - 256 leaves 44 in Byte. A string written to
    // Int gives 0.
    const struct {
        const char* script;
        std::function<long long()> value;
        long long expected;
    } writes[] = {
        {"this.Int = 2.9", [&] { return root.Int; }, 2},
        {"this.Int = 3.7", [&] { return root.Int; }, 3},
        {"this.Int = \"x\"", [&] { return root.Int; }, 0},
        {"this.Short = 70000", [&] { return root.Short; }, 4464},
        {"this.Byte = 300", [&] { return root.Byte; }, 44},
        {"this.Flag = false", [&] { return root.Flag; }, 0},
        {"this.Flag = 1", [&] { return root.Flag; }, 0}, // only bools are bools
        {"this.Level = 12", [&] { return root.level; }, 12},
        {"this.Label = \"new\"", [&] { return root.label == "new"; }, 1},
    };
    for (const auto& w : writes) {
        // The flag is raised again before each script. Otherwise the row that writes 1 would find
        // the false left by the row before it and prove nothing.
        root.Flag = true;
        EXPECT_TRUE(run(w.script).ran) << w.script;
        EXPECT_EQ(w.value(), w.expected) << w.script;
    }
}

TEST_F(ScriptBinding, FunctionMembersCallWithTheirArgumentsAndResults) {
    root.label = "abc";
    root.Flag = true;
    EXPECT_TRUE(run("Reset()\nSay(\"x\")\nSayN(\"y\", 2)\nSetFlag(true)\nSetFloat(0.5)\nSetInt(4)").ran);
    // The log of calls is compared as a whole, so it checks the order and the converted arguments
    // too; the float appears with six decimals.
    EXPECT_EQ(root.calls, (std::vector<std::string>{"Reset()", "Say(x)", "SayN(y,2)", "SetFlag(true)",
                                                    "SetFloat(0.500000)", "SetInt(4)"}));
    EXPECT_EQ(run("return IsOn()").result, "true");
    EXPECT_EQ(run("return Has(\"abc\")").result, "true");
    EXPECT_EQ(run("return Name()").result, "\"abc\"");
    EXPECT_EQ(run("return this.Reset").result, "native"); // a class member, not a "_get" read
}

TEST_F(ScriptBinding, RefusedAccessesFailInOrderAndCallNothing) {
    // The counts below are exact, so the log is brought up to date before the collector starts.
    Qo::Log::update();
    LogLines lines(log_squirrel);
    // The scripts cover unknown names, wrong argument counts, members that cannot be read or
    // written this way, and arguments of the wrong kind. An object made by calling a class in a
    // script is refused too, even where its class would fit, as in Adopt(cTestMiddle()).
    const char* refused[] = {
        "return NoSuchMember",
        "this.NoSuchMember = 1",
        "return this._get(\"Reset\")",
        "SetInt()",
        "SetInt(1, 2)",
        "Reset(1)",
        "this.Big = 1",
        "this.UBig = 1",
        "this.Link = this",
        "this.Objects = 1",
        "return Objects",
        "return Numbers",
        "return Wide",
        "return WriteOnly",
        "return ManualLink",
        "this.Wide = \"w\"",
        "return Widen(\"a\")",
        "this.Reset = 1",
        "Adopt(this)",
        "Adopt(cTestMiddle())",
        "Adopt(null)",
        "Adopt(3)",
        "return cTestRoot().Int",
        "cTestRoot().Int = 1",
        "cTestRoot().Reset()",
        "return Sum(1, 2, cTestRoot())",
        "return this._get(1)",
        "this._set(\"Int\", null)",
    };
    for (const char* script : refused) {
        // Both lists are emptied for each script, so a line or call left by one cannot be counted
        // for the next.
        lines.lines.clear();
        root.calls.clear();
        const int level = root.level;
        EXPECT_FALSE(run(script).ran) << script;
        EXPECT_TRUE(root.calls.empty()) << script;
        EXPECT_EQ(root.level, level) << script;
        EXPECT_EQ(lines.lines.size(), 1u) << script;
    }
}

TEST_F(ScriptBinding, ObjectArgumentsMustBeOfTheNamedClass) {
    cSQRef other = gSQVM.CreateObjectRef(cObjectPtr(&middle, &cTestMiddle::s_ClassRTI));
    // The stack holds the object, the root table, the key and the value, which puts the table at
    // -3. Storing takes the key and value off, and the pop of two removes the table and the
    // object. Scripts can then use the name `other`.
    other.Push(vm);
    ScriptVM::pushRoot(vm);
    ScriptVM::pushString(vm, "other", -1);
    ScriptVM::pushHandle(vm, other.m_Object);
    ASSERT_TRUE(ScriptVM::storeSlot(vm, -3));
    ScriptVM::pop(vm, 2);
    EXPECT_TRUE(run("Adopt(other)").ran);
    EXPECT_EQ(root.calls, (std::vector<std::string>{"Adopt(cTestMiddle)"}));
    EXPECT_EQ(run("return Sum(1, 2, other)").result, "10");
    // The native side receives the address of the very object that was wrapped, not a copy.
    EXPECT_EQ(root.adopted.object, &middle);
}

TEST_F(ScriptBinding, ScriptClassesStandForEveryConcreteRecord) {
    const cClassRTIRegistry* registry = cClassRTIRegistry::GetInstance();
    for (int i = 0; i < registry->GetCount(); ++i) {
        cClassRTIBase* record = registry->GetRecord(i);
        // Abstract classes are passed over, so the checks on script classes below apply to
        // concrete records only.
        if (record->IsAbstract())
            continue;
        ASSERT_FALSE(record->m_ScriptClass.IsNull());
        record->m_ScriptClass.Push(vm);
        void* tag = nullptr;
        EXPECT_TRUE(ScriptVM::getTypeTag(vm, -1, tag));
        // The tag is the address of the record itself, which leads from a script class back to its
        // native description.
        EXPECT_EQ(tag, record);
        ScriptVM::pop(vm, 1);
        for (int p = 0; p < record->m_Properties.count; ++p) {
            cRTIProperty* property = record->m_Properties[p];
            if (property->IsFunction()) {
                EXPECT_FALSE(static_cast<cRTIFunctionProperty*>(property)->m_ScriptFunction.IsNull());
            }
        }
    }
    EXPECT_EQ(run("return cTestLeaf").result, "class");
    const int top = ScriptVM::getTop(vm);
    // A null pointer pushes nothing and returns 0, so a caller must not pop a value after it.
    EXPECT_EQ(PushToSQStack(vm, cObjectPtr()), 0);
    EXPECT_EQ(ScriptVM::getTop(vm), top);
    EXPECT_TRUE(gSQVM.CreateObjectRef(cObjectPtr()).IsNull());
}

TEST_F(ScriptBinding, ScriptsRunWithTheirSelfOrTheRootTableAndBoolResultsKeepDefaults) {
    Qo::Log::update();
    LogLines lines(log_squirrel);
    const int top = ScriptVM::getTop(vm);
    cSQScript script;
    script.Create("return Flag");
    // The result starts as the opposite of what is expected, so the check proves that it was
    // written. The failing scripts below start with the value that has to survive.
    bool result = true;
    root.Flag = false;
    script.Run(self, result);
    EXPECT_FALSE(result);

    cSQScript fails;
    fails.Create("return NoSuchMember");
    result = true;
    fails.Run(self, result);
    EXPECT_TRUE(result);
    ASSERT_EQ(lines.lines.size(), 1u);
    // The message names the buffer the script was compiled from and the line in it, here the
    // first.
    EXPECT_NE(lines.lines[0].find("cSQScript::Create:1"), std::string::npos) << lines.lines[0];

    cSQScript number;
    number.Create("return 1");
    result = true;
    // This script runs without error, so the result is overwritten with false. A script that fails
    // leaves it alone.
    number.Run(self, result);
    EXPECT_FALSE(result); // only bools are read

    cSQScript atRoot;
    atRoot.Create("return this.cTestRoot != null");
    result = false;
    // An empty reference makes the root table `this`, and the script classes are members of that
    // table.
    atRoot.Run(cSQRef(), result);
    EXPECT_TRUE(result);

    cSQScript broken;
    lines.lines.clear();
    broken.Create("return (");
    EXPECT_FALSE(broken.IsCompiled());
    EXPECT_EQ(lines.lines.size(), 1u);
    result = true;
    // Running a script that did not compile does nothing, so the result keeps its true.
    broken.Run(self, result); // nothing runs
    broken.Run(self);
    EXPECT_TRUE(result);

    cSQScript action;
    action.Create("Reset()");
    action.Run(self);
    EXPECT_EQ(root.calls.back(), "Reset()");
    // One check at the end covers the runs above, failed ones included: none may leave a value on
    // the stack.
    EXPECT_EQ(ScriptVM::getTop(vm), top);
}

TEST_F(ScriptBinding, PopsGiveDefaultsOutsideTheStackOrForOtherKinds) {
    const int top = ScriptVM::getTop(vm);
    ScriptVM::pushInteger(vm, 5);
    ScriptVM::pushString(vm, "s", -1);
    // Positions are absolute: the integer is at top + 1 and the string at top + 2, so top + 3 lies
    // past the end and gives the default.
    EXPECT_EQ(PopIntFromSQStack(vm, top + 3), 0);
    EXPECT_EQ(PopIntFromSQStack(vm, top + 1), 5);
    EXPECT_EQ(PopFloatFromSQStack(vm, top + 1), 5.0f);
    // An integer is accepted as a float but not as a bool, so 5 gives false here.
    EXPECT_FALSE(PopBoolFromSQStack(vm, top + 1));
    EXPECT_TRUE(PopStringFromSQStack(vm, top + 1).isNull());
    EXPECT_EQ(cTestRoot::text(PopStringFromSQStack(vm, top + 2)), "s");
    EXPECT_TRUE(PopObjectFromSQStack(vm, top + 2).IsNull());
    ScriptVM::setTop(vm, top);
}

TEST_F(ScriptBinding, NativeTypedCallsNeedTheExactSignature) {
    const cObjectPtr object(&root, &cTestRoot::s_ClassRTI);
    const cObjectPtr other(&middle, &cTestMiddle::s_ClassRTI);
    int sum = 0;
    // The template arguments are the result type and then the parameter types. The extra
    // parentheses keep their commas from splitting the macro's argument.
    EXPECT_TRUE((object.CallFunction<int, int, int, cObjectPtr>("Sum", sum, 1, 2, other)));
    EXPECT_EQ(sum, 10);
    Qo::Ucs2 wide;
    // The native path can call this function, although the script call to Widen is among the
    // refused ones above.
    EXPECT_TRUE((object.CallFunction<Qo::Ucs2, const Qo::PureString&>("Widen", wide, Qo::PureString("ab"))));
    EXPECT_EQ(wide.getLength(), 2);
    EXPECT_TRUE(object.CallVoidFunction<int>("SetInt", 3));
    EXPECT_TRUE(object.CallVoidFunction<>("Reset"));
    EXPECT_TRUE(object.CallVoidFunction<cObjectPtr>("Adopt", other));
    root.calls.clear();

    // Types are compared without conversion, so a float does not pass for an int, even with a
    // whole value.
    EXPECT_FALSE(object.CallVoidFunction<float>("SetInt", 3.0f));
    EXPECT_FALSE((object.CallFunction<int, int, int>("Sum", sum, 1, 2)));
    EXPECT_FALSE(object.CallVoidFunction<cObjectPtr>("Adopt", object)); // not a cTestMiddle
    EXPECT_FALSE(object.CallVoidFunction<int>("Int", 1));               // not a function
    EXPECT_FALSE(cObjectPtr().CallVoidFunction<>("Reset"));
    EXPECT_TRUE(root.calls.empty());

    EXPECT_TRUE(object.SetValue("Int", 9));
    EXPECT_TRUE(object.SetValue("Float", 0.25f));
    int i = 0;
    float f = 0;
    EXPECT_TRUE(object.GetValue("Int", i));
    EXPECT_TRUE(object.GetValue("Float", f));
    EXPECT_EQ(i, 9);
    EXPECT_EQ(f, 0.25f);
    EXPECT_FALSE(object.GetValue("Float", i));
    // An int is refused for the Short member, whereas a script write to it is converted and
    // wrapped.
    EXPECT_FALSE(object.SetValue("Short", 1));
    EXPECT_FALSE(object.GetValue("Text", i));
    EXPECT_FALSE(object.GetValue("WriteOnly", i));
    EXPECT_TRUE(object.SetValue("Level", 5));
}

} // namespace
