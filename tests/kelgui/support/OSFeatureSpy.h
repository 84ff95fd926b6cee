#pragma once

// The OS-feature seam as the screens' tests see it: the on-screen keyboard a test types into, and
// the addresses a screen asked to open (with the seam's own allow rule).

#include "App/OSFeatures.h"
#include "App/TextEntryDialog.h"
#include "Qo/Ucs2.h"

#include <string>
#include <vector>

namespace qotest {

struct KeyboardSpy : OskPresenter {
    Qo::Ucs2 shown, typed;
    bool closed = false, cancelled = false, hidden = false;
    void Show(const Qo::PureUcs2& initial) override {
        shown = initial;
        typed = initial;
    }
    bool IsClosed() override { return closed; }
    bool IsCancelled() override { return cancelled; }
    Qo::PureUcs2 GetText() override { return typed; }
    void Hide() override { hidden = true; }
};

struct OSFeatureSpy : cOSFeatures {
    KeyboardSpy keyboard;
    std::vector<std::string> opened;
    OskPresenter& Keyboard() override { return keyboard; }
    bool OpenAddress(const Qo::PureString& url) override {
        const bool allowed = IsAllowed(url);
        opened.push_back(std::string(allowed ? "open " : "refused ") +
                         std::string(url.getText(), size_t(url.getLength())));
        return allowed;
    }
};

} // namespace qotest
