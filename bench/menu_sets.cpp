// A menu set showing a menu of 32 options on a pool of 32 components, as a menu screen does on
// every menu switch; the allocations per activation are reported (the goal is none).

#include <benchmark/benchmark.h>

#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/MenuSets/GUIMenuSet.h"

#include "gui/support/ConfigFixtures.h"
#include "gui/support/RTITestClasses.h"
#include "support/CountingNew.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Pool entry that the menu set switches on and off. All three overrides touch nothing but the
// Active bit, and Deactivate clears it at once instead of leaving that to Deactivated, so the
// components add next to no work of their own to the measured activation.
class cBenchMenuComponent : public GUI::cGUIComponent {
public:
    QO_RTI_CONCRETE(cBenchMenuComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<GUI::cGUIComponent>(record, p);
    }
    cBenchMenuComponent() {}
    explicit cBenchMenuComponent(int id) { m_ID = id; }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void Activate() override { m_Flags |= GUI::ComponentFlag_Active; }
    void Deactivate() override { m_Flags &= ~uint32_t(GUI::ComponentFlag_Active); }
    void Deactivated() override { m_Flags &= ~uint32_t(GUI::ComponentFlag_Active); }
};

class cBenchMenuOption : public cGUIMenuOption {
public:
    QO_RTI_MENU_OPTION(cBenchMenuOption)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIMenuOption>(record, p);
    }
    // Points the option at the RTI record of cBenchMenuComponent, the class of the whole pool
    // built below.
    cBenchMenuOption() { m_Component = &cBenchMenuComponent::s_ClassRTI; }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupOption(int, GUI::cGUIComponent* component, cGUIMenuInterface*) override {
        RecordComponent(component);
    }
    void Refresh(cGUIMenuInterface*) override {}
};

} // namespace

QO_RTI_DEFINE(cBenchMenuComponent, "cBenchMenuComponent");
// The fixture text below refers to the option by this string in its "Class =" line, so the two
// must stay the same.
QO_RTI_MENU_DEFINE(cBenchMenuOption, tGUIMenuOptionClassRTI, "cBenchMenuOption");

namespace {

void ActivateMenuOf32Options(benchmark::State& state) {
    qotest::initializeRTIOnce();
    std::string text =
        "Set = { Class = cGUIMenuSet\n DummyNum = 63\n AlignCenter = 1\n DummyNameFormat = Pos%n\n"
        " Menu = [ { Class = cGUIMenuList\n Options = [ ";
    for (int i = 0; i < 32; ++i)
        text += "{ Class = cBenchMenuOption\n Size = 2 }\n";
    text += "] } ] }\n";
    Qo::Config config;
    if (!qotest::loadText(config, text)) {
        state.SkipWithError("fixture does not parse");
        return;
    }
    cGUIMenuSet set;
    cConfigSerializer serializer;
    serializer.SerializeRoot(config, cObjectPtr(&set, &cGUIMenuSet::s_ClassRTI));
    serializer.m_Objects.removeAll();
    serializer.m_CreatedObjects.removeAll();
    // `owned` keeps the components alive while `components` holds bare pointers to them, so
    // nothing may be taken out of `owned` before the loop has ended. The ids run from 0 to 31.
    std::vector<std::unique_ptr<cBenchMenuComponent>> owned;
    Qo::DynamicArray<GUI::cGUIComponent*> components;
    for (int i = 0; i < 32; ++i) {
        owned.push_back(std::make_unique<cBenchMenuComponent>(i));
        components.add(owned.back().get());
    }
    // Created after the parsing and the pool set-up, so that their allocations stay out of the
    // count.
    qotest::AllocationCounter counter;
    for (auto _ : state) {
        set.ActivateMenu(0, 0, components);
        benchmark::DoNotOptimize(set.m_CurrentMenu);
    }
    // kAvgIterations divides the total by the passes: 32 allocations made by the first activation
    // alone would show as 0.032 over 1,000 passes, not as zero.
    state.counters["allocations"] =
        benchmark::Counter(double(counter.allocations()), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(ActivateMenuOf32Options);

} // namespace
