// The VM's limits: at each one a script still works, one byte, level or step past it the
// compile or the run fails cleanly; nested runs share one evaluation budget, which bounds the
// thread's stack they need.

#include <gtest/gtest.h>

#include <functional>
#include <pthread.h>
#include <string>
#include <utility>
#include <vector>

#include "ScriptVM/ScriptLimits.h"
#include "gui/support/ScriptProbe.h"

namespace {

using qotest::ScriptProbe;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(ScriptLimits, SourceOfTheLimitCompilesOneByteMoreDoesNot) {
    ScriptProbe probe;
    const std::string atLimit = "return 1" + std::string(ScriptVM::Limits::SourceBytes - 8, ' ');
    EXPECT_TRUE(probe.run(atLimit, ScriptProbe::This::Probe).ran);
    const ScriptProbe::Outcome over = probe.run(atLimit + " ", ScriptProbe::This::Probe);
    EXPECT_FALSE(over.compiled);
    EXPECT_EQ(over.error, "script:1: the script is too long");
    EXPECT_EQ(probe.errors.size(), 1u);
}

TEST(ScriptLimits, TreeDepthOfTheLimitCompilesOneLevelMoreDoesNot) {
    // levels = n + the statement and expression around the nesting
    const struct {
        const char* name;
        std::function<std::string(int)> build;
        int around;
    } shapes[] = {
        {"parentheses", [](int n) { return "return " + repeat("(", n) + "1" + repeat(")", n); }, 2},
        {"negations", [](int n) { return "return " + repeat("-", n) + "1"; }, 2},
        {"additions", [](int n) { return "return 1" + repeat("+1", n); }, 2},
        {"blocks", [](int n) { return repeat("{", n) + repeat("}", n); }, 0},
        {"calls", [](int n) { return "return " + repeat("Add(1,", n) + "1" + repeat(")", n); }, 2},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        ScriptProbe probe;
        const int n = ScriptVM::Limits::TreeDepth - shape.around;
        const ScriptProbe::Outcome deepest = probe.run(shape.build(n), ScriptProbe::This::Probe);
        EXPECT_TRUE(deepest.ran) << deepest.error;
        const ScriptProbe::Outcome over = probe.run(shape.build(n + 1), ScriptProbe::This::Probe);
        EXPECT_FALSE(over.compiled);
        EXPECT_EQ(over.error, "script:1: the script is nested too deeply");
    }
}

TEST(ScriptLimits, SixtyFourKilobytesOfNestingFailsWithoutExhaustingTheStack) {
    for (const char* open : {"(", "-", "!", "{", "1+"}) {
        SCOPED_TRACE(open);
        ScriptProbe probe;
        const std::string text = repeat(open, ScriptVM::Limits::SourceBytes / int(std::string(open).size()));
        const ScriptProbe::Outcome out = probe.run(text, ScriptProbe::This::Probe);
        EXPECT_FALSE(out.compiled);
        EXPECT_EQ(out.error, "script:1: the script is nested too deeply");
        EXPECT_EQ(ScriptVM::getTop(probe.vm), 0);
    }
}

TEST(ScriptLimits, LocalsOfTheLimitCompileOneMoreDoesNot) {
    ScriptProbe probe;
    std::string text;
    for (int i = 0; i < ScriptVM::Limits::Locals; ++i)
        text += "local a" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    const ScriptProbe::Outcome all = probe.run(text + "return a199", ScriptProbe::This::Probe);
    EXPECT_EQ(all.result, "199") << all.error;
    const ScriptProbe::Outcome over = probe.run(text + "local b", ScriptProbe::This::Probe);
    EXPECT_EQ(over.error, "script:201: too many locals");
}

TEST(ScriptLimits, StepsOfTheLimitRunOneMoreFails) {
    ScriptProbe probe;
    // the script, its return and its value: three steps
    ScriptVM::setStepLimit(probe.vm, 3);
    EXPECT_TRUE(probe.run("return 1", ScriptProbe::This::Probe).ran);
    ScriptVM::setStepLimit(probe.vm, 2);
    EXPECT_EQ(probe.run("return 1", ScriptProbe::This::Probe).error, "script:1: the step limit is reached");

    // effects before the limit stay; every outermost call starts afresh
    ScriptVM::setStepLimit(probe.vm, 100);
    const ScriptProbe::Outcome out = probe.run(repeat("Record(1)\n", 100), ScriptProbe::This::Probe);
    EXPECT_FALSE(out.ran);
    EXPECT_GT(probe.calls.size(), 10u);
    EXPECT_LT(probe.calls.size(), 50u);
    EXPECT_TRUE(probe.run("return 1", ScriptProbe::This::Probe).ran);

    // a nested run's steps count toward the outermost call
    probe.calls.clear();
    probe.errors.clear();
    ScriptVM::setStepLimit(probe.vm, 60);
    const ScriptProbe::Outcome nested =
        probe.run("RunInner(\"" + repeat("Record(1)\\n", 40) + "\")\nRecord(2)\nRecord(3)\nRecord(4)",
                  ScriptProbe::This::Probe);
    EXPECT_EQ(nested.error, "script:2: the step limit is reached");
    EXPECT_EQ(probe.errors.size(), 2u); // the inner run's, then the outer's
}

TEST(ScriptLimits, ConcatenationOfTheLimitWorksOneByteMoreFails) {
    ScriptProbe probe;
    const std::string build =
        "local a = \"" + std::string(4096, 'x') + "\"\na = a + a\na = a + a\na = a + a\na = a + a\n";
    const ScriptProbe::Outcome atLimit = probe.run(build + "return a + \"\"", ScriptProbe::This::Probe);
    EXPECT_TRUE(atLimit.ran) << atLimit.error;
    EXPECT_EQ(atLimit.result.size(), size_t(ScriptVM::Limits::ConcatBytes) + 2);
    const ScriptProbe::Outcome over = probe.run(build + "return a + 1", ScriptProbe::This::Probe);
    EXPECT_EQ(over.error, "script:6: the string is too long");
}

TEST(ScriptLimits, ArgumentsFillTheStackUpToTheFreeSlots) {
    ScriptProbe probe; // 1024 slots
    // [closure, this] and, for the call, this, the arguments and the native's free variable
    const int most = 1024 - ScriptVM::Limits::FreeSlots - 2 - 1 - 1;
    const auto record = [](int n) { return "Record(" + repeat("1,", n - 1) + "1)"; };
    const ScriptProbe::Outcome fits = probe.run(record(most), ScriptProbe::This::Probe);
    EXPECT_TRUE(fits.ran) << fits.error;
    const ScriptProbe::Outcome over = probe.run(record(most + 1), ScriptProbe::This::Probe);
    EXPECT_EQ(over.error, "script:1: stack overflow");
    EXPECT_EQ(ScriptVM::getTop(probe.vm), 0);
    EXPECT_TRUE(probe.run("return 1", ScriptProbe::This::Probe).ran);
}

TEST(ScriptLimits, LocalsOfNestedRunsFillTheStack) {
    ScriptProbe probe;
    std::string locals;
    for (int i = 0; i < 150; ++i)
        locals += "local a" + std::to_string(i) + "\n";
    // each level holds 150 locals; the seventh level does not fit into 1024 slots
    probe.state.Name = locals + "Record(1)\nRunInner(this.Name)";
    const ScriptProbe::Outcome out = probe.run("return RunInner(this.Name)", ScriptProbe::This::Probe);
    EXPECT_EQ(out.result, "true");
    ASSERT_EQ(probe.errors.size(), 1u);
    EXPECT_EQ(probe.errors[0], "stack overflow");
    int records = 0;
    for (const std::string& c : probe.calls)
        records += c == "Record(1)";
    EXPECT_EQ(records, 6);
}

// Runs the job on a thread of its own with a stack of that many bytes.
void OnThreadWithStack(size_t bytes, const std::function<void()>& job) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    auto run = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&job)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(ScriptLimits, NestedRunsShareOneEvaluationBudget) {
    // Each run walks its block, its return and k negations down to the call that starts the next
    // run (k + 3 levels) and two more while it reads the next run's text (this.Name). With
    // k = 60 four runs reach level 3 * 63 + 65 = 254 and the fifth fails; with k = 61 the fourth
    // run reading the text would reach 3 * 64 + 66 = 258.
    static_assert(ScriptVM::Limits::EvaluationDepth == 256);
    for (const auto& [k, runs] : {std::pair{60, 4}, std::pair{61, 3}}) {
        SCOPED_TRACE(k);
        ScriptProbe probe;
        probe.state.Name = "return " + repeat("!", k) + "RunInner(this.Name)";
        const ScriptProbe::Outcome out = probe.run(probe.state.Name, ScriptProbe::This::Probe);
        EXPECT_TRUE(out.ran) << out.error;
        int started = 0;
        for (const std::string& call : probe.calls)
            started += call == "RunInner()";
        EXPECT_EQ(started, runs);
        EXPECT_EQ(probe.errors,
                  std::vector<std::string>{"inner:1: the running scripts are nested too deeply"});
        // the budget is whole again for the next outermost call
        probe.errors.clear();
        EXPECT_TRUE(
            probe
                .run("return " + repeat("!", ScriptVM::Limits::TreeDepth - 2) + "1", ScriptProbe::This::Probe)
                .ran);
        EXPECT_TRUE(probe.errors.empty());
    }
}

// The most the limits let nested runs put on the thread's stack: each run starts the next from
// the deepest point of its tree (negations, or calls nested in calls' arguments, the walk's
// costliest level) until the budget or the calls run out; the next run's text is compiled at
// that depth. Half a megabyte of stack holds it in the AddressSanitizer build, twice that under
// ThreadSanitizer (without the shared budget, sixteen runs of the deepest negations need about
// three times as much).
#if defined(__SANITIZE_THREAD__)
constexpr size_t kThreadSanitizerFrames = 2; // its frames are about twice as large
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr size_t kThreadSanitizerFrames = 2;
#else
constexpr size_t kThreadSanitizerFrames = 1;
#endif
#else
constexpr size_t kThreadSanitizerFrames = 1;
#endif
constexpr size_t kHalfMegabyte = 512 * 1024;

TEST(ScriptLimits, TheDeepestLegalNestingFitsAHalfMegabyteStack) {
    const int deepest = ScriptVM::Limits::TreeDepth - 4;
    const struct {
        const char* open;
        const char* close;
        int k;
        const char* error;
    } cases[] = {
        {"!", "", deepest, "inner:1: the running scripts are nested too deeply"},
        {"Add(1,", ")", 0, "too many nested calls"},
        {"Add(1,", ")", 13, "inner:1: the running scripts are nested too deeply"},
        {"Add(1,", ")", deepest, "inner:1: the running scripts are nested too deeply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.open) + " " + std::to_string(c.k));
        ScriptProbe::Outcome out;
        std::vector<std::string> errors;
        OnThreadWithStack(kHalfMegabyte * kThreadSanitizerFrames, [&] {
            ScriptProbe probe;
            probe.state.Name = "return " + repeat(c.open, c.k) + "RunInner(this.Name)" + repeat(c.close, c.k);
            out = probe.run(probe.state.Name, ScriptProbe::This::Probe);
            errors = probe.errors;
        });
        EXPECT_TRUE(out.ran) << out.error;
        EXPECT_EQ(errors, std::vector<std::string>{c.error});
    }
}

} // namespace
