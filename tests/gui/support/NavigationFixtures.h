#pragma once

// Test navigation nodes: activity set by the test, focus state kept like a component keeps
// it, and every focus and button call written to a shared log as "<name> focused",
// "<name> lost", "<name> button <code>".

#include "GUI/GUINavigationLayout.h"

#include <string>
#include <vector>

namespace qotest {

class TestNavNode : public GUI::cGUINavigationNode {
public:
    std::string name;
    std::vector<std::string>* log;
    bool active = true;
    bool focused = false;
    // Button codes the node consumes itself.
    std::vector<int> consumes;

    TestNavNode(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}

    bool IsNavigationActive() const override { return active; }
    bool IsFocused() const override { return focused; }
    bool OnButtonEvent(GUI::sButtonEventData& event) override {
        log->push_back(name + " button " + std::to_string(event.button));
        for (int code : consumes)
            if (code == event.button)
                return true;
        return false;
    }
    void OnFocused() override {
        focused = true;
        log->push_back(name + " focused");
    }
    void OnFocusLost() override {
        focused = false;
        log->push_back(name + " lost");
    }
};

inline GUI::sButtonEventData PadButton(int code, uint16_t flags = GUI::ButtonFlag_Press) {
    GUI::sButtonEventData e;
    e.button = code;
    e.flags = flags;
    return e;
}

} // namespace qotest
