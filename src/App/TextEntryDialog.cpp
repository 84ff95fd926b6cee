/*
 * Runs the on-screen keyboard as a polled process with a small state machine. The first OnWork
 * shows the field, later ones poll the presenter until it reports closed, and the call after that
 * ends the process. The edited text replaces the initial one only when the player accepts. Cancel
 * and Stop take a shown field down before the base class acts.
 */
#include "App/TextEntryDialog.h"

#include "App/OSFeatures.h"

namespace {
OskPresenter g_defaultOsk;
OskPresenter* g_osk = nullptr;

OskPresenter& osk() {
    return GetOSFeatures().Keyboard();
}
} // namespace

OskPresenter& currentOskPresenter() {
    return g_osk ? *g_osk : g_defaultOsk;
}

void setOskPresenter(OskPresenter* presenter) {
    g_osk = presenter;
}

cVudavivOSKDialogProcess::cVudavivOSKDialogProcess(const Qo::PureUcs2& initialText)
    : Process("cVudavivOSKDialogProcess", true), m_text(initialText) {}

PlatformLib::PPtr<cVudavivOSKDialogProcess>
cVudavivOSKDialogProcess::Create(const Qo::PureUcs2& initialText) {
    return PlatformLib::PPtr<cVudavivOSKDialogProcess>(new cAppleOSKDialogProcess(initialText));
}

cAppleOSKDialogProcess::cAppleOSKDialogProcess(const Qo::PureUcs2& initialText)
    : cVudavivOSKDialogProcess(initialText) {}

Qo::PureUcs2 cAppleOSKDialogProcess::GetEditedText() const {
    return m_state == 1 ? osk().GetText() : Qo::PureUcs2(m_text);
}

void cAppleOSKDialogProcess::TakeDown() {
    // A field not yet shown or already closed needs no hiding, so a repeated call does nothing.
    if (m_state != 1)
        return;
    osk().Hide();
    m_state = 3;
    SetError(1);
}

void cAppleOSKDialogProcess::Cancel() {
    TakeDown();
    cVudavivOSKDialogProcess::Cancel();
}

void cAppleOSKDialogProcess::Stop() {
    TakeDown();
    cVudavivOSKDialogProcess::Stop();
}

bool cAppleOSKDialogProcess::OnWork(double) {
    switch (m_state) {
    case 0:
        // The field starts with the caller's text, so the player can edit it.
        osk().Show(m_text);
        m_state = 1;
        return false;
    case 1:
        if (osk().IsClosed()) {
            if (osk().IsCancelled()) {
                m_state = 3;
            } else {
                m_text = osk().GetText();
                m_state = 2;
            }
        }
        // Also returned when the field has just closed: the next call reports the end, with error
        // 1 if cancelled.
        return false;
    case 2:
        return true;
    default:
        SetError(1);
        return true;
    }
}
