// RTI records, the configuration serializer and the script binding as the GUI uses them:
// building 1,000 configured objects that refer to each other, initialising 300 records with
// their script classes, a script reading a class's first and 60th property, and a native
// typed call of a function property.

#include <benchmark/benchmark.h>

#include "gui/support/ConfigFixtures.h"
#include "gui/support/RTITestClasses.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using qotest::cTestRoot;

// The configuration is parsed once outside the loop, so an iteration covers creating the objects
// from it and deleting them again.
void BuildThousandObjectsWithReferences(benchmark::State& state) {
    qotest::initializeRTIOnce();
    std::string text = "Templates = { T = { Class = cTestRoot\n Int = 1 } }\n";
    // The links form a ring with wrap-around: O999 links to O0, and O995 holds O2 in its array.
    // Most references therefore point to an object that comes later in the text.
    for (int i = 0; i < 1000; ++i)
        text += "O" + std::to_string(i) + " = { Template = T\n Link = O" + std::to_string((i + 1) % 1000) +
                "\n Objects = [ :O" + std::to_string((i + 7) % 1000) + " ]\n Text = t }\n";
    Qo::Config config;
    if (!qotest::loadText(config, text)) {
        state.SkipWithError("fixture does not parse");
        return;
    }
    for (auto _ : state) {
        cConfigSerializer serializer;
        serializer.Create(config);
        benchmark::DoNotOptimize(serializer.m_CreatedObjects.count);
        // Deleting within the iteration keeps the objects of earlier passes from piling up, and
        // its cost is part of the result.
        qotest::deleteRegistered(serializer);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BuildThousandObjectsWithReferences)->Unit(benchmark::kMillisecond);

// Names that live as long as the records (records keep views).
const std::vector<std::string>& names(const char* prefix, int n) {
    static std::vector<std::vector<std::string>> all;
    all.emplace_back();
    for (int i = 0; i < n; ++i)
        all.back().push_back(prefix + std::to_string(i));
    return all.back();
}

// The names are made once, but every iteration builds a new registry and new records. The registry
// is declared first and so is destroyed after the records that were given a reference to it.
void InitializeThreeHundredRecords(benchmark::State& state) {
    qotest::initializeRTIOnce();
    const std::vector<std::string>& recordNames = names("cBenchRecord", 300);
    for (auto _ : state) {
        cClassRTIRegistry registry;
        std::vector<std::unique_ptr<tClassRTI>> records;
        for (const std::string& name : recordNames)
            records.push_back(std::make_unique<tClassRTI>(Qo::PureString(name.c_str()),
                                                          &cTestRoot::InitClassRTI, &cTestRoot::CreateObject,
                                                          &cTestRoot::DestroyObject, registry));
        // Runs after the loop because the records are handed to the registry's care only as they
        // are constructed.
        registry.Initialize();
        benchmark::DoNotOptimize(records.back()->m_ScriptClass.IsNull());
    }
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(InitializeThreeHundredRecords)->Unit(benchmark::kMillisecond);

// All 64 properties, P0 to P63, are bound to this one int, so a script reads the same value
// whichever name it uses and only the lookup can differ.
struct cWide {
    int value = 3;
};

void initWide(cClassRTIBase* record) {
    static const std::vector<std::string>& propertyNames = names("P", 64);
    for (const std::string& name : propertyNames)
        record->AddProperty(new tSimpleRTIProperty<cWide, int>(Qo::PureString(name.c_str()), &cWide::value));
}
// The benchmark supplies its own object on the stack, so the record's create and destroy functions
// have nothing to make or free.
cObjectPtr createNothing() {
    return cObjectPtr();
}
void destroyNothing(cObjectPtr& p) {
    p = cObjectPtr();
}

void ScriptReadsProperty(benchmark::State& state, const char* script) {
    qotest::initializeRTIOnce();
    cClassRTIRegistry registry;
    tClassRTI record("cWide", &initWide, &createNothing, &destroyNothing, registry);
    registry.Initialize();
    cWide object;
    // The script reference points at the local object, which is declared earlier and so outlives
    // it.
    cSQRef self = gSQVM.CreateObjectRef(cObjectPtr(&object, &record));
    cSQScript compiled;
    compiled.Create(script);
    SQVM* vm = gSQVM.GetVM();
    for (auto _ : state) {
        // The closure goes on the stack first, then the object as the call's single argument. The
        // result ends up on top at -1, and popping two removes it and the closure, so the stack
        // keeps its depth between iterations.
        compiled.m_Closure.Push(vm);
        self.Push(vm);
        ScriptVM::call(vm, 1, true);
        benchmark::DoNotOptimize(PopIntFromSQStack(vm, -1));
        ScriptVM::pop(vm, 2);
    }
}
BENCHMARK_CAPTURE(ScriptReadsProperty, first, "return P0");
// Names count from P0, so P59 is the sixtieth.
BENCHMARK_CAPTURE(ScriptReadsProperty, sixtieth, "return P59");

void NativeTypedCall(benchmark::State& state) {
    qotest::initializeRTIOnce();
    cTestRoot root, other;
    other.Int = 1;
    const cObjectPtr self(&root, &cTestRoot::s_ClassRTI);
    const cObjectPtr argument(&other, &cTestRoot::s_ClassRTI);
    int result = 0;
    for (auto _ : state) {
        // The first template type is the result's, the other three are those of the arguments.
        self.CallFunction<int, int, int, cObjectPtr>("Sum", result, 1, 2, argument);
        // Emptied in each pass so that the list cannot grow over the iterations.
        root.calls.clear();
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(NativeTypedCall);

} // namespace
