#pragma once

// The on-screen keyboard dialog: a process that shows a text entry through a presenter and
// hands back the text. Error 1 means the player cancelled (or the dialog was stopped or
// cancelled before the player closed it); the text then stays the initial one.

#include "PlatformLib/Process.h"

#include "Qo/Ucs2.h"

// Shows the entry field and, when polled, reports how the player left it.
class OskPresenter {
public:
    virtual ~OskPresenter() {}
    // The field starts with the caller's text.
    virtual void Show(const Qo::PureUcs2& initialText) { (void)initialText; }
    // The default cancels at once: there is no in-game field yet.
    virtual bool IsClosed() { return true; }
    virtual bool IsCancelled() { return true; }
    virtual Qo::PureUcs2 GetText() { return Qo::PureUcs2(); }
    // Takes a shown field down as cancelled: its dialog went before the player closed it.
    virtual void Hide() {}
};
// Replaces the presenter (null puts the default back); the caller keeps it. The dialog reaches
// it through the OS-feature seam's keyboard entry (GetOSFeatures().Keyboard()).
void setOskPresenter(OskPresenter* presenter);
OskPresenter& currentOskPresenter();

class cVudavivOSKDialogProcess : public PlatformLib::Process {
public:
    static PlatformLib::PPtr<cVudavivOSKDialogProcess> Create(const Qo::PureUcs2& initialText);
    const Qo::Ucs2& GetText() const { return m_text; }
    // While the field is shown, the text as the player is typing it; otherwise GetText.
    virtual Qo::PureUcs2 GetEditedText() const { return m_text; }

protected:
    explicit cVudavivOSKDialogProcess(const Qo::PureUcs2& initialText);
    Qo::Ucs2 m_text;
};

class cAppleOSKDialogProcess : public cVudavivOSKDialogProcess {
public:
    explicit cAppleOSKDialogProcess(const Qo::PureUcs2& initialText);
    bool OnWork(double dt) override;
    Qo::PureUcs2 GetEditedText() const override;
    // A dialog stopped or cancelled while its field is shown takes the field down at once: the
    // keys stop going to it (the text stays the initial one).
    void Cancel() override;
    void Stop() override;

private:
    void TakeDown();
    int m_state = 0;
};
