#pragma once

// A view without GL of its own, for contexts built on the recording fake: every GL call
// goes to the recorder, and the view only keeps its frame-buffer names, sizes and touches.

#include "Qo/GlView.h"

namespace qotest {

class NullView : public Qo::GlView {
public:
    int swaps = 0;

    explicit NullView(Qo::Display* display = nullptr) : GlView(display) {}
    bool makeCurrent() override { return true; }
    void swap() override { ++swaps; }
    void* getProcAddress(const char*) override { return nullptr; }
};

} // namespace qotest
