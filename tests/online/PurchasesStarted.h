/*
 * Appends the context ID of each table start event to a list while an instance lives; it registers
 * itself on construction and unregisters on destruction, so a copy, which would unregister without
 * having registered, is not allowed.
 */
#pragma once

// The tables whose purchase started (the purchase's start event), while in scope.

#include "Events/SessionEvents.h"

#include <vector>

namespace qotest {

struct PurchasesStarted {
    std::vector<int> tables;
    PurchasesStarted() {
        cRestoreTableStartEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qo::Delegate<void(cObjectPtr)>::create<PurchasesStarted, &PurchasesStarted::On>(*this));
    }
    ~PurchasesStarted() { cRestoreTableStartEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    PurchasesStarted(const PurchasesStarted&) = delete;
    PurchasesStarted& operator=(const PurchasesStarted&) = delete;
    void On(cObjectPtr p) { tables.push_back(static_cast<cRestoreTableStartEvent*>(p.object)->m_ContextID); }
};

} // namespace qotest
