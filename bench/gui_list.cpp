// A list box of 5 rows over 100 and 100,000 items: a frame while a fling glides through the
// list (the rows are set up again for every item it passes), and a far jump of the selection
// from one end to the other. Both should cost the same for either count; "allocs" is the
// allocations per frame or jump.

#include <benchmark/benchmark.h>

#include "GUI/Components/GUIListBox.h"

#include "support/CountingNew.h"

namespace {

class BenchRows : public cGUIListBox::cHandlerInterface {
public:
    BenchRows(int count, int rows) : m_Count(count), m_Rows(rows) {}
    int GetDataSize() const override { return m_Count; }
    int Initialize(GUI::cGUIComponentGroup&, GUI::cGUITouchHandler&, cGUIQOMovieNodeOwner&) override {
        return m_Rows;
    }
    int OnMovieChanged(GUI::cGUIComponentGroup&, GUI::cGUITouchHandler&, cGUIQOMovieNodeOwner&) override {
        return m_Rows;
    }
    void SetupRow(GUI::cGUIComponentGroup&, int row, int index, bool focused) override {
        m_Sum += row + index + (focused ? 1 : 0);
    }
    void SetFocused(GUI::cGUIComponentGroup&, int row, int index) override { m_Sum += row + index; }

    int m_Count, m_Rows;
    long long m_Sum = 0;
};

// The descriptor of the game's animated lists.
cAbstractSelector::sDescriptor ListSelector() {
    cAbstractSelector::sDescriptor d;
    d.m_Selector.m_CruiseSpeed = 0.1f;
    d.m_Selector.m_MaxSpeed = 50.0f;
    d.m_Selector.m_ButtonImpulse = 0.3f;
    d.m_Selector.m_Acceleration = 20.0f;
    d.m_Selector.m_Braking = 8.0f;
    d.m_Selector.m_Reserved0 = 50.0f;
    d.m_Selector.m_GlideFriction = 4.5f;
    d.m_Selector.m_GlideStopSpeed = 0.2f;
    d.m_Selector.m_Reserved1 = 10;
    d.m_Vertical = true;
    return d;
}

struct List {
    explicit List(int count) {
        rows = new BenchRows(count, 5 + 2);
        list = new cGUIListBox();
        group.AddComponent(list);
        list->m_Desc.m_CursorOnlyWhenFocused = false;
        list->m_Selector.Init(ListSelector());
        list->SetLBData(Qo::SharedPointer<cGUIListBox::cHandlerInterface>(rows));
        list->Activate();
    }
    GUI::cGUIComponentGroup group;
    BenchRows* rows = nullptr;   // shared with the list box
    cGUIListBox* list = nullptr; // owned by the group
};

void ListFlingFrame(benchmark::State& state) {
    List l(int(state.range(0)));
    cGUIListBox& list = *l.list;
    const int range = list.m_Selector.m_Selector.m_Range;
    long long frames = 0;
    qotest::AllocationCounter allocations;
    for (auto _ : state) {
        // A fresh fling from the middle of the list whenever the last one has come to rest.
        if (list.m_Selector.m_Mode != cAbstractSelector::Mode_Animating) {
            list.m_Selector.m_Mode = cAbstractSelector::Mode_Animating;
            list.m_Selector.m_Selector.SetSelection(float(range / 2) + 0.5f, frames % 2 ? 40.0f : -40.0f);
        }
        list.Update(1.0f / 60.0f);
        ++frames;
        benchmark::DoNotOptimize(list.m_Top);
    }
    state.counters["allocs"] = double(allocations.allocations()) / double(frames > 0 ? frames : 1);
    benchmark::DoNotOptimize(l.rows->m_Sum);
}
BENCHMARK(ListFlingFrame)->Arg(100)->Arg(100000);

void ListFarJump(benchmark::State& state) {
    const int count = int(state.range(0));
    List l(count);
    cGUIListBox& list = *l.list;
    long long jumps = 0;
    qotest::AllocationCounter allocations;
    for (auto _ : state) {
        list.SetSelection(jumps % 2 ? 0 : count - 1);
        ++jumps;
        benchmark::DoNotOptimize(list.m_Top);
    }
    state.counters["allocs"] = double(allocations.allocations()) / double(jumps > 0 ? jumps : 1);
    benchmark::DoNotOptimize(l.rows->m_Sum);
}
BENCHMARK(ListFarJump)->Arg(100)->Arg(100000);

} // namespace
