// The embedding interface: the stack effect of every call, reads at their edges, handles
// and object lifetimes, natives and their argument masks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ScriptVM/ScriptVM.h"
#include "gui/support/ScriptProbe.h"
#include "support/CountingNew.h"

namespace {

using namespace ScriptVM;

// Stands in where a row needs a native but no call of it: the table below only wraps it in
// closures, so its body does not run there.
int passThrough(SQVM*) {
    return 0;
}

// Each row runs on an emptied stack and measures getTop around the action alone, so the table
// fixes how many slots a caller must account for after each call, on success and on failure.
TEST(ScriptInterface, EveryCallHasItsStackEffect) {
    qotest::ScriptProbe probe;
    SQVM* vm = probe.vm;
    // What setup pushes is not part of effect; effect is the net change the action makes. The
    // storeSlot row starts with [root, "k", 1], so before is 3; key and value are popped, the
    // table stays, and the effect is -2.
    struct Row {
        const char* name;
        std::function<void()> setup;
        std::function<bool()> action;
        bool succeeds;
        int effect;
    };
    const auto compileOk = [vm] { return compile(vm, "return 1", -1, "t"); };
    // Yields a setup that leaves [function, this]. A call with one argument takes `this` off and
    // keeps the function, so the net effect is 0 with a result and -1 without one or after an
    // error. ASSERT_TRUE leaves only the inner lambda, which must therefore return void; the row's
    // action still runs after a failed compile.
    const auto pushFunctionAndThis = [vm, &probe](const char* text) {
        return [vm, &probe, text] {
            ASSERT_TRUE(compile(vm, text, -1, "t"));
            probe.pushThis(qotest::ScriptProbe::This::Probe);
        };
    };
    const auto pushClass = [vm, &probe] { pushHandle(vm, probe.probeClass); };
    const auto none = [] {};
    // Targets for the reads below, captured by reference, so they must outlive the rows. Only the
    // stack effect and the returned bool are checked here; the values read have their own tests.
    float f = 0;
    int64_t i = 0;
    bool b = false;
    const char* text = nullptr;
    int length = 0;
    void* pointer = nullptr;
    int size = 0;
    Type type;
    // Calls without a usable bool are written as `call, true`: for those rows succeeds holds by
    // construction and only the effect tests anything.
    const std::vector<Row> rows = {
        {"pushRoot", none, [vm] { return pushRoot(vm), true; }, true, 1},
        {"compile", none, compileOk, true, 1},
        {"compile error", none, [vm] { return compile(vm, "return *", -1, "t"); }, false, 0},
        {"call with result", pushFunctionAndThis("return 1"), [vm] { return call(vm, 1, true); }, true, 0},
        {"call without result", pushFunctionAndThis("return 1"), [vm] { return call(vm, 1, false); }, true,
         -1},
        {"call, runtime error", pushFunctionAndThis("return x"), [vm] { return call(vm, 1, true); }, false,
         -1},
        {"call of a number", [vm] { pushInteger(vm, 1), pushNull(vm); }, [vm] { return call(vm, 1, true); },
         false, -1},
        {"pushLastError", none, [vm] { return pushLastError(vm), true; }, true, 1},
        {"pushNull", none, [vm] { return pushNull(vm), true; }, true, 1},
        {"pushBool", none, [vm] { return pushBool(vm, true), true; }, true, 1},
        {"pushInteger", none, [vm] { return pushInteger(vm, 1), true; }, true, 1},
        {"pushFloat", none, [vm] { return pushFloat(vm, 1), true; }, true, 1},
        {"pushString", none, [vm] { return pushString(vm, "ab", 2), true; }, true, 1},
        {"getType", [vm] { pushNull(vm); }, [&] { return getType(vm, -1, type); }, true, 0},
        {"getType outside", none, [&] { return getType(vm, 1, type); }, false, 0},
        {"getBool", [vm] { pushBool(vm, true); }, [&] { return getBool(vm, -1, b); }, true, 0},
        {"getBool of an integer", [vm] { pushInteger(vm, 1); }, [&] { return getBool(vm, -1, b); }, false, 0},
        {"getInteger", [vm] { pushFloat(vm, 1); }, [&] { return getInteger(vm, -1, i); }, true, 0},
        {"getInteger of a string", [vm] { pushString(vm, "1", 1); }, [&] { return getInteger(vm, -1, i); },
         false, 0},
        {"getFloat", [vm] { pushInteger(vm, 1); }, [&] { return getFloat(vm, -1, f); }, true, 0},
        {"getFloat of a bool", [vm] { pushBool(vm, true); }, [&] { return getFloat(vm, -1, f); }, false, 0},
        {"getString", [vm] { pushString(vm, "a", 1); }, [&] { return getString(vm, -1, text, length); }, true,
         0},
        {"getString of null", [vm] { pushNull(vm); }, [&] { return getString(vm, -1, text, length); }, false,
         0},
        {"getUserPointer", [vm, &probe] { pushHandle(vm, probe.probe); },
         [&] { return getUserPointer(vm, -1, pointer); }, true, 0},
        {"getUserPointer of a class", pushClass, [&] { return getUserPointer(vm, -1, pointer); }, false, 0},
        {"getTypeTag", pushClass, [&] { return getTypeTag(vm, -1, pointer); }, true, 0},
        {"getTypeTag of a table", [vm] { pushRoot(vm); }, [&] { return getTypeTag(vm, -1, pointer); }, false,
         0},
        {"getUserData", [vm] { newUserData(vm, 4); }, [&] { return getUserData(vm, -1, pointer, size); },
         true, 0},
        {"getUserData of null", [vm] { pushNull(vm); }, [&] { return getUserData(vm, -1, pointer, size); },
         false, 0},
        {"handleAt", [vm] { pushInteger(vm, 5); }, [vm] { return handleAt(vm, -1).integer == 5; }, true, 0},
        {"pushHandle", [vm] { pushInteger(vm, 5); }, [vm] { return pushHandle(vm, handleAt(vm, -1)), true; },
         true, 1},
        {"newClass", none, [vm] { return newClass(vm), true; }, true, 1},
        {"setTypeTag", pushClass, [vm] { return setTypeTag(vm, -1, vm); }, true, 0},
        {"setTypeTag of a table", [vm] { pushRoot(vm); }, [vm] { return setTypeTag(vm, -1, nullptr); }, false,
         0},
        {"storeSlot", [vm] { pushRoot(vm), pushString(vm, "k", 1), pushInteger(vm, 1); },
         [vm] { return storeSlot(vm, -3); }, true, -2},
        {"storeSlot into a class",
         [vm, &probe] { pushHandle(vm, probe.otherClass), pushString(vm, "k", 1), pushNull(vm); },
         [vm] { return storeSlot(vm, -3); }, true, -2},
        {"storeSlot into an instance",
         [vm, &probe] { pushHandle(vm, probe.probe), pushString(vm, "k", 1), pushNull(vm); },
         [vm] { return storeSlot(vm, -3); }, false, 0},
        {"storeSlot, integer key", [vm] { pushRoot(vm), pushInteger(vm, 1), pushInteger(vm, 1); },
         [vm] { return storeSlot(vm, -3); }, false, 0},
        {"newUserData", none, [vm] { return newUserData(vm, 8) != nullptr; }, true, 1},
        {"newNativeClosure", none, [vm] { return newNativeClosure(vm, passThrough, 0), true; }, true, 1},
        {"newNativeClosure with free", [vm] { pushInteger(vm, 1); },
         [vm] { return newNativeClosure(vm, passThrough, 1), true; }, true, 0},
        {"setArgumentMask", [vm] { newNativeClosure(vm, passThrough, 0); },
         [vm] { return setArgumentMask(vm, -1, "t|y|xs"); }, true, 0},
        {"setArgumentMask of a class", pushClass, [vm] { return setArgumentMask(vm, -1, "s"); }, false, 0},
        {"newInstance", pushClass, [vm] { return newInstance(vm, -1); }, true, 1},
        {"newInstance of a table", [vm] { pushRoot(vm); }, [vm] { return newInstance(vm, -1); }, false, 0},
        {"setUserPointer", [vm, &probe] { pushHandle(vm, probe.bare); },
         [vm] { return setUserPointer(vm, -1, nullptr); }, true, 0},
        {"setUserPointer of a class", pushClass, [vm] { return setUserPointer(vm, -1, nullptr); }, false, 0},
        {"raiseError", none, [vm] { return raiseError(vm, "x") == -1; }, true, 0},
        {"pop", [vm] { pushNull(vm), pushNull(vm); }, [vm] { return pop(vm, 2), true; }, true, -2},
        {"remove", [vm] { pushNull(vm), pushNull(vm); }, [vm] { return remove(vm, 1), true; }, true, -1},
        {"setTop", [vm] { pushNull(vm); }, [vm] { return setTop(vm, 3), true; }, true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Drops what the previous row left, which differs from row to row. Only the stack is
        // reset: slots stored in the root table or a class stay for the rows that follow.
        setTop(vm, 0);
        row.setup();
        // Taken after setup, so that only the action is measured. The setTop row has one null
        // here, grows the frame to 3 and so has the effect 2.
        const int before = getTop(vm);
        // The action has to run in a statement of its own before getTop is read again; both in one
        // expression would leave their order open.
        EXPECT_EQ(row.action(), row.succeeds);
        EXPECT_EQ(getTop(vm) - before, row.effect);
    }
}

// With two values on the stack, 1 and 2 count from the bottom and -1 and -2 from the top. The loop
// takes the nearest index beyond each end, and 0, which names no slot in either direction.
TEST(ScriptInterface, IndicesOutsideTheFrameReadNothing) {
    qotest::ScriptProbe probe;
    SQVM* vm = probe.vm;
    pushInteger(vm, 10);
    pushInteger(vm, 20);
    int64_t value = -1;
    for (int index : {3, 0, -3}) {
        EXPECT_FALSE(getInteger(vm, index, value)) << index;
        // A failed read leaves its output as it was, so a caller can preset a default.
        EXPECT_EQ(value, -1);
        EXPECT_TRUE(isNull(handleAt(vm, index)));
    }
    ASSERT_TRUE(getInteger(vm, -2, value));
    EXPECT_EQ(value, 10);
    ASSERT_TRUE(getInteger(vm, 2, value));
    EXPECT_EQ(value, 20);
}

TEST(ScriptInterface, NumberReadsAtTheirEdges) {
    qotest::ScriptProbe probe;
    SQVM* vm = probe.vm;
    // Fractions are cut toward zero (-2.9 gives -2, not -3), NaN reads as 0, and values beyond the
    // 64-bit range stop at its ends. A bare C++ cast would be undefined for NaN and for 1e30.
    const struct {
        float in;
        int64_t expected;
    } truncations[] = {
        {2.9f, 2}, {-2.9f, -2}, {std::nanf(""), 0}, {1e30f, INT64_MAX}, {-1e30f, INT64_MIN}, {-0.5f, 0},
    };
    for (const auto& t : truncations) {
        pushFloat(vm, t.in);
        // 7 is none of the expected values, so a read that returns true without writing is caught.
        int64_t out = 7;
        EXPECT_TRUE(getInteger(vm, -1, out));
        EXPECT_EQ(out, t.expected) << t.in;
        pop(vm, 1);
    }
    // 2^24 + 1 is the first positive integer a float cannot hold. It lies halfway between two
    // floats and rounds to the even one, 16777216; the read still succeeds despite the loss.
    pushInteger(vm, 16777217);
    float f = 0;
    EXPECT_TRUE(getFloat(vm, -1, f));
    EXPECT_EQ(f, 16777216.0f);
    // The explicit length keeps the embedded zero; measuring up to the first zero would give 1
    // instead of 3.
    pushString(vm, "a\0b", 3);
    const char* text = nullptr;
    int length = 0;
    ASSERT_TRUE(getString(vm, -1, text, length));
    EXPECT_EQ(length, 3);
    // Reads one character past the reported length on purpose: the text must also end in a zero
    // that length does not count.
    EXPECT_EQ(std::string(text, 4), std::string("a\0b\0", 4));
}

TEST(ScriptInterface, CallLeavesTheFunctionAndPushesTheResult) {
    qotest::ScriptProbe probe;
    SQVM* vm = probe.vm;
    // The probe's Count is 2, so the result 3 shows that `this` reached the script.
    ASSERT_TRUE(compile(vm, "return this.Count + 1", -1, "t"));
    probe.pushThis(qotest::ScriptProbe::This::Probe);
    ASSERT_TRUE(call(vm, 1, true));
    int64_t result = 0;
    EXPECT_TRUE(getInteger(vm, -1, result));
    EXPECT_EQ(result, 3);
    Type type;
    // The function is still below the result, so it can be called again without compiling; the
    // caller has to pop both in the end.
    ASSERT_TRUE(getType(vm, -2, type));
    EXPECT_EQ(type, Type::Closure);
    EXPECT_EQ(getTop(vm), 2);

    // a runtime error leaves [f]; the error text is kept and reported once
    setTop(vm, 0);
    ASSERT_TRUE(compile(vm, "local a = 1\nreturn a + Missing", -1, "src"));
    probe.pushThis(qotest::ScriptProbe::This::Root);
    EXPECT_FALSE(call(vm, 1, true));
    EXPECT_EQ(getTop(vm), 1);
    EXPECT_EQ(probe.lastError(), "src:2: the index 'Missing' does not exist");
    EXPECT_EQ(probe.errors, std::vector<std::string>{"src:2: the index 'Missing' does not exist"});

    // a new compile or call clears it
    ASSERT_TRUE(compile(vm, "return 1", -1, "src"));
    EXPECT_EQ(probe.lastError(), "");
}

TEST(ScriptInterface, RunsWithoutStringAppendAllocateNothing) {
    qotest::ScriptProbe probe;
    SQVM* vm = probe.vm;
    // The calls the scripts make on the probe must not be recorded here, as a growing record would
    // add allocations of its own to the count.
    probe.recording = false;
    for (const char* text : {"return this.Count + 1 > 3 && IsOn()", "return this.Add(1, 2)",
                             "local a = \"x\"\nreturn a == \"x\" ? -1.5 : Probe()"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(compile(vm, text, -1, "t"));
        // Both counts start after compile, which has to create the function object; only the runs
        // are to be free.
        const int64_t created = getCreatedObjectCount(vm);
        qotest::AllocationCounter counter;
        // The total over three runs must be zero, so the first may not allocate either, not even
        // for something later runs would reuse.
        for (int i = 0; i < 3; ++i) {
            probe.pushThis(qotest::ScriptProbe::This::Probe);
            ASSERT_TRUE(call(vm, 1, true));
            // Takes off the result only. The function stays for the next round and is popped after
            // the loop.
            pop(vm, 1);
        }
        EXPECT_EQ(counter.allocations(), 0);
        EXPECT_EQ(getCreatedObjectCount(vm), created);
        pop(vm, 1);
    }
    // a string `+` makes its result: one object, one allocation
    ASSERT_TRUE(compile(vm, "return \"n=\" + 1", -1, "t"));
    const int64_t created = getCreatedObjectCount(vm);
    qotest::AllocationCounter counter;
    probe.pushThis(qotest::ScriptProbe::This::Probe);
    ASSERT_TRUE(call(vm, 1, true));
    EXPECT_EQ(counter.allocations(), 1);
    EXPECT_EQ(getCreatedObjectCount(vm), created + 1);
}

// A handle is a plain value: copying it counts no reference, so the two handles need an addRef
// each and a release each. The live object count shows when the instance really goes.
TEST(ScriptInterface, AddRefKeepsAPoppedInstanceAliveUntilTheLastRelease) {
    qotest::ScriptProbe probe;
    SQVM* vm = probe.vm;
    const int live = getLiveObjectCount(vm);
    pushHandle(vm, probe.probeClass);
    ASSERT_TRUE(newInstance(vm, -1));
    Handle first = handleAt(vm, -1);
    addRef(vm, first);
    Handle second = first;
    addRef(vm, second);
    // Removes instance and class from the stack. The class is still held elsewhere, so the
    // instance is the only object above the starting count.
    pop(vm, 2);
    EXPECT_EQ(getLiveObjectCount(vm), live + 1);
    release(vm, first);
    // release also nulls the handle it is given, but not its copies; second stays valid because of
    // its own reference.
    EXPECT_TRUE(isNull(first));
    EXPECT_EQ(getLiveObjectCount(vm), live + 1);
    // still usable through the other handle
    pushHandle(vm, second);
    void* tag = nullptr;
    EXPECT_TRUE(getTypeTag(vm, -1, tag));
    EXPECT_EQ(tag, &qotest::ScriptProbe::probeTag);
    // The stack holds a reference too, so this slot must go before the last release can free the
    // instance.
    pop(vm, 1);
    release(vm, second);
    EXPECT_EQ(getLiveObjectCount(vm), live);

    // clearHandle takes no VM, unlike release; here it resets a handle whose integer needs no
    // reference counting.
    Handle h;
    h.type = Type::Integer;
    h.integer = 3;
    clearHandle(h);
    EXPECT_TRUE(isNull(h));
}

TEST(ScriptInterface, CloseFreesWhatHandlesAndCyclesStillHold) {
    // LeakSanitizer checks that nothing of these survives close
    SQVM* vm = open(1024);
    pushRoot(vm);
    pushString(vm, "self", 4);
    pushRoot(vm);
    ASSERT_TRUE(storeSlot(vm, -3)); // root -> root
    newClass(vm);
    pushString(vm, "me", 2);
    // handleAt runs before the push, when the stack is [root, class, "me"], so -2 is the class.
    // After the push the class is at -3, which is the index storeSlot gets.
    pushHandle(vm, handleAt(vm, -2));
    ASSERT_TRUE(storeSlot(vm, -3)); // class -> class
    ASSERT_TRUE(newInstance(vm, -1));
    Handle kept = handleAt(vm, -1);
    addRef(vm, kept); // never released
    ASSERT_TRUE(compile(vm, "return \"text\" + 1", -1, "t"));
    // Makes sure there is something left to free: the two cycles and the kept handle hold objects
    // whose counts cannot reach zero by popping alone.
    EXPECT_GT(getLiveObjectCount(vm), 4);
    close(vm);
}

// A native that records what it saw and answers as told.
struct NativeProbe {
    // Static, because the VM calls a plain function that receives only the SQVM*. The values
    // outlast a run and a test, so each test sets the ones it relies on beforehand.
    static inline int entered = 0;
    static inline int top = 0;
    static inline int answer = 0;
    static inline const char* raised = nullptr;
    static inline std::string free;
    static int function(SQVM* vm) {
        ++entered;
        top = getTop(vm);
        // Free variables lie above the arguments, so the top slot is the free variable if the
        // closure has one, otherwise the last argument or `this`.
        free = qotest::ScriptProbe::render(vm, -1);
        if (answer == 1)
            pushString(vm, "answer", -1);
        // raiseError itself returns -1, so its value can be passed on as the native's answer.
        // Without a text the bare negative answer makes the VM use its default message.
        if (answer < 0 && raised)
            return raiseError(vm, raised);
        return answer;
    }
};

TEST(ScriptInterface, NativesCheckTheirMasksAndAnswer) {
    qotest::ScriptProbe probe;
    SQVM* vm = probe.vm;
    // A `|` joins alternatives for one position, and a letter without it opens the next; the first
    // position is `this`. So "t|y|xsn|b|s" takes `this`, a string, and then a number, bool or
    // string: 1.5 passes, null does not, and a missing argument is refused too. "*" accepts
    // everything, a null mask only a call without arguments.
    const struct {
        const char* mask;
        const char* arguments;
        bool entered;
    } cases[] = {
        {"t|y|xs", "\"name\"", true},
        {"t|y|xs", "1", false},
        {"t|y|xs", "", false},
        {"t|y|xsn|b|s", "\"n\", 1", true},
        {"t|y|xsn|b|s", "\"n\", 1.5", true},
        {"t|y|xsn|b|s", "\"n\", false", true},
        {"t|y|xsn|b|s", "\"n\", \"v\"", true},
        {"t|y|xsn|b|s", "\"n\", null", false},
        {"t|y|xsn|b|s", "\"n\"", false},
        {"t|y|x.", "null", true},
        {"*", "null, 1, \"x\", this", true},
        {nullptr, "", true},
        {nullptr, "1", false},
        // found in the root table, so `this` is the root table, not the probe
        {"xs", "\"s\"", false},
        {"ts", "\"s\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask ? c.mask : "(null)") + " / " + c.arguments);
        pushRoot(vm);
        pushString(vm, "Native", -1);
        newNativeClosure(vm, NativeProbe::function, 0);
        ASSERT_TRUE(setArgumentMask(vm, -1, c.mask));
        // Stores over the same key in each round, so the script below finds the closure with the
        // current mask.
        ASSERT_TRUE(storeSlot(vm, -3));
        pop(vm, 1);
        // The native only counts up, so without this reset an earlier case would show in the
        // check.
        NativeProbe::entered = 0;
        NativeProbe::answer = 0;
        const auto out =
            probe.run(std::string("return Native(") + c.arguments + ")", qotest::ScriptProbe::This::Probe);
        // A refused call must fail before the native is entered, so a native can rely on its mask
        // when it reads its arguments.
        EXPECT_EQ(NativeProbe::entered, c.entered ? 1 : 0);
        EXPECT_EQ(out.ran, c.entered) << out.error;
        if (!c.entered) {
            EXPECT_NE(out.error.find("argument"), std::string::npos) << out.error;
        }
    }
    // Refused are an empty mask, a separator with nothing on one side, an unknown letter, and "*"
    // combined with anything else.
    for (const char* bad : {"", "|t", "t|", "t||s", "q", "t*"}) {
        newNativeClosure(vm, NativeProbe::function, 0);
        EXPECT_FALSE(setArgumentMask(vm, -1, bad)) << bad;
        // A refused mask leaves the closure on the stack.
        pop(vm, 1);
    }
}

TEST(ScriptInterface, NativeResultsAndFreeVariables) {
    qotest::ScriptProbe probe;
    SQVM* vm = probe.vm;
    // Puts Native into the root table with no free variable (0), the integer 42 (1) or a
    // three-byte user data (2). The free variable is pushed right before newNativeClosure, which
    // takes it off again; the stack is then [root, "Native", closure] in every case and -3 is the
    // table.
    const auto install = [vm](int freeKind) {
        pushRoot(vm);
        pushString(vm, "Native", -1);
        if (freeKind == 1)
            pushInteger(vm, 42);
        if (freeKind == 2)
            std::memcpy(newUserData(vm, 3), "udb", 3);
        newNativeClosure(vm, NativeProbe::function, freeKind ? 1 : 0);
        setArgumentMask(vm, -1, "*");
        storeSlot(vm, -3);
        pop(vm, 1);
    };
    // The answer decides the outcome: 1 returns the top value, 0 returns null, a negative one is a
    // runtime error. The last row shows that a raised text is not used as a format string.
    const struct {
        int answer;
        const char* raised;
        const char* result;
        const char* error;
    } answers[] = {
        {1, nullptr, "\"answer\"", ""},
        {0, nullptr, "null", ""},
        {-1, "my own text", "", "script:2: my own text"},
        {-1, nullptr, "", "script:2: the native function failed"},
        {-1, "with %s inside", "", "script:2: with %s inside"},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answer);
        install(0);
        NativeProbe::answer = a.answer;
        NativeProbe::raised = a.raised;
        // The call stands on the script's second line, which is where the expected errors get
        // their "script:2:" from.
        const auto out = probe.run("local x = 1\nreturn Native(1, 2)", qotest::ScriptProbe::This::Probe);
        EXPECT_EQ(out.result, a.result);
        EXPECT_EQ(out.error, a.error);
        EXPECT_EQ(NativeProbe::top, 3); // this and two arguments
    }
    // The last row left -1 here, which would make the following runs fail.
    NativeProbe::answer = 0;
    install(1);
    probe.run("Native(1)", qotest::ScriptProbe::This::Probe);
    // `this`, the argument 1 and the free variable: getTop counts free variables as well, so a
    // native cannot take it for the number of arguments.
    EXPECT_EQ(NativeProbe::top, 3);
    EXPECT_EQ(NativeProbe::free, "42");
    install(2);
    probe.run("Native()", qotest::ScriptProbe::This::Probe);
    EXPECT_EQ(NativeProbe::top, 2);
    EXPECT_EQ(NativeProbe::free, "userdata");
}

TEST(ScriptInterfaceDeathTest, MisuseOfTheStackIsAProgrammingError) {
    // The threadsafe style starts the test binary afresh for each death check, so the child does
    // not inherit the state of other threads. The VMs opened in the statements below live only in
    // that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exactly as many values as open(64) has room for; these must still fit, and the one pushed
    // after them must end the process.
    const auto fill = [](SQVM* vm) {
        for (int i = 0; i < 64; ++i)
            pushNull(vm);
    };
    EXPECT_DEATH(
        {
            SQVM* vm = open(64);
            fill(vm);
            pushNull(vm);
        },
        "full stack");
    EXPECT_DEATH(
        {
            SQVM* vm = open(64);
            remove(vm, 1);
        },
        "outside the frame");
    EXPECT_DEATH(
        {
            SQVM* vm = open(64);
            pop(vm, 1);
        },
        "frame holds");
    // One value is on the stack, and it counts as the argument, so the slot below it, where the
    // function belongs, lies outside the frame.
    EXPECT_DEATH(
        {
            SQVM* vm = open(64);
            pushNull(vm);
            call(vm, 1, false);
        },
        "not in the frame");
}

} // namespace
