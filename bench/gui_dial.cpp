// A dial switch's frame with 10 and 10,000 options of size 1 in a window of 3: a dragging
// frame (the position moves and the window's instances follow) and a settling frame (the
// scroller steps and the target is re-aimed at the nearest option).

#include <benchmark/benchmark.h>

#include "GUI/Components/DialSwitchBaseComponent.h"

namespace {

class BenchDial : public cDialSwitchBaseComponent {
public:
    explicit BenchDial(int options) : m_Options(options) {}
    void InitOptions() override { m_TotalLength = float(m_Options); }
    void DeactivateVisibleOptions(bool) override {}
    void DeactivateVisibleOption(int) override {}
    void SetupVisibleOption(sVisibleOption& option, float offset) override {
        option.m_Size = 1.0f;
        option.m_Position = float(option.m_OptionIndex) + 0.5f + offset;
    }
    void UpdateVisibleOption(const sVisibleOption&, float offset, float) override {
        benchmark::DoNotOptimize(offset);
    }
    int GetOptionNum() const override { return m_Options; }
    Qo::Point2_float GetOptionInfo(int index) const override {
        return Qo::Point2_float{float(index) + 0.5f, 1.0f};
    }

    int m_Options;
};

void Prepare(BenchDial& dial) {
    dial.m_Axis = cDialSwitchBaseComponent::Axis_Horizontal;
    dial.PostInitialize();
    dial.Activate();
    dial.m_AreaLength = 3.0f;
    dial.m_Scroller.m_MaxSpeed = 15.0f;
    dial.m_Scroller.m_Acceleration = 50.0f;
    dial.m_Scroller.m_Deceleration = 50.0f;
}

void DialDraggingFrame(benchmark::State& state) {
    BenchDial dial(int(state.range(0)));
    Prepare(dial);
    float position = float(state.range(0)) * 0.5f;
    for (auto _ : state) {
        // A finger moving a fifth of an option a frame, round the whole dial.
        position += 0.2f;
        dial.m_Position = position;
        dial.OnDialPositionChanged();
        position = dial.m_Position;
        benchmark::DoNotOptimize(dial.m_VisibleOptions.getCount());
    }
}
BENCHMARK(DialDraggingFrame)->Arg(10)->Arg(10000);

void DialSettlingFrame(benchmark::State& state) {
    BenchDial dial(int(state.range(0)));
    Prepare(dial);
    for (auto _ : state) {
        // Each pass starts a fresh settle from a fling between two options.
        if (dial.m_State == cDialSwitchBaseComponent::State_Idle) {
            dial.m_Position = dial.m_Position + 0.3f;
            dial.OnDialPositionChanged();
            dial.m_Scroller.m_Speed = 12.0f;
            dial.FinishTouchSwitch();
        }
        dial.UpdateSwitchAnim(1.0f / 60.0f);
        benchmark::DoNotOptimize(dial.m_Position);
    }
}
BENCHMARK(DialSettlingFrame)->Arg(10)->Arg(10000);

} // namespace
