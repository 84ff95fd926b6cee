#pragma once

// The full-screen views of the shell as polled presenters: the licence agreement viewer
// with its process, the promotion page, and the rotation lock they share with the window.

#include "PlatformLib/Process.h"

#include <cstdint>

// The window rotates only while this is set; both start set.
extern uint8_t rotate;
extern uint8_t rotate_enabled;

class RootViewController {
public:
    static void setRotate(bool on);
    static bool shouldAutorotate() { return rotate != 0; }
};

// Shows the licence agreement and reports, when polled, that the player closed it.
class EulaPresenter {
public:
    virtual ~EulaPresenter() {}
    // The default opens "eula/eula.htm" beside the program with the launcher.
    virtual void Show();
    virtual bool IsFinished() { return true; }
};
// Replaces the presenter (null puts the default back); the caller keeps it.
void setEulaPresenter(EulaPresenter* presenter);

class ciOSViewEULAProcess : public PlatformLib::Process {
public:
    ciOSViewEULAProcess();
    bool OnWork(double dt) override;
    int GetViewState() const { return m_state; }

private:
    int m_state = 0;
};

// Opens the promotion page once per run; its address is a setting, empty by default
// (nothing opens, logged).
void showPromotion();
void setPromotionURL(const Qo::PureString& url);
// Lets a new run's promotion show again (tests).
void resetPromotionShown();
