// The script VM as the GUI uses it: a compiled script run with an object as `this` and its
// result read as a bool, and compiling a script of 20 lines. Each run reports the VM
// objects it creates per call (every one an allocation; the goal is none without a
// string `+`).

#include <benchmark/benchmark.h>

#include <string>

#include "gui/support/ScriptProbe.h"

namespace {

// Pushes the closure and `this`, calls, reads the result as a bool and drops both.
bool runForBool(qotest::ScriptProbe& probe, const ScriptVM::Handle& closure) {
    ScriptVM::pushHandle(probe.vm, closure);
    ScriptVM::pushHandle(probe.vm, probe.probe);
    bool result = false;
    if (ScriptVM::call(probe.vm, 1, true)) {
        ScriptVM::getBool(probe.vm, -1, result);
        ScriptVM::pop(probe.vm, 1);
    }
    ScriptVM::pop(probe.vm, 1);
    return result;
}

void runScript(benchmark::State& state, const char* text) {
    qotest::ScriptProbe probe;
    probe.state.Count = 3;
    if (!ScriptVM::compile(probe.vm, text, -1, "bench")) {
        state.SkipWithError("compile failed");
        return;
    }
    ScriptVM::Handle closure = ScriptVM::handleAt(probe.vm, -1);
    ScriptVM::addRef(probe.vm, closure);
    ScriptVM::pop(probe.vm, 1);
    const int64_t created = ScriptVM::getCreatedObjectCount(probe.vm);
    probe.recording = false; // the counters only
    for (auto _ : state)
        benchmark::DoNotOptimize(runForBool(probe, closure));
    const double runs = double(state.iterations());
    state.counters["allocations/call"] = double(ScriptVM::getCreatedObjectCount(probe.vm) - created) / runs;
    state.counters["probe calls/call"] = double(probe.gets + probe.sets + probe.memberCalls) / runs;
    ScriptVM::release(probe.vm, closure);
}

void RunPropertyCompareAndCall(benchmark::State& state) {
    runScript(state, "return this.Count + 1 > 3 && IsOn()");
}
BENCHMARK(RunPropertyCompareAndCall);

void RunMemberCall(benchmark::State& state) {
    runScript(state, "return this.Add(1, 2)");
}
BENCHMARK(RunMemberCall);

// For comparison: a string `+` creates its result.
void RunStringAppend(benchmark::State& state) {
    runScript(state, "return \"n=\" + this.Count != \"\"");
}
BENCHMARK(RunStringAppend);

void Compile20Lines(benchmark::State& state) {
    qotest::ScriptProbe probe;
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "local v" + std::to_string(i) + " = this.Count + " + std::to_string(i) +
                " > 3 && IsOn() ? \"a\" : Add(1, 2)\n";
    for (auto _ : state) {
        if (!ScriptVM::compile(probe.vm, text.data(), int(text.size()), "bench"))
            state.SkipWithError("compile failed");
        ScriptVM::pop(probe.vm, 1);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(Compile20Lines);

} // namespace
