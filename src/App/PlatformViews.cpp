/*
 * Runs the licence agreement as a polled process and opens the promotion page through the address
 * check. The process calls the current presenter through eula(), which picks the installed one or
 * the default, and holds rotation off from showing until the presenter reports that it is
 * finished.
 */
#include "App/PlatformViews.h"

#include "App/PlatformUtilities.h"

#include "Qo/FilenameNormalizer.h"

#include <cstring>

uint8_t rotate = 1;
uint8_t rotate_enabled = 1;

namespace {

EulaPresenter g_defaultEula;
EulaPresenter* g_eula = nullptr;
Qo::String g_promotionURL;
bool g_promotionShown = false;

EulaPresenter& eula() {
    return g_eula ? *g_eula : g_defaultEula;
}

} // namespace

void RootViewController::setRotate(bool on) {
    rotate_enabled = on ? 1 : 0;
    rotate = on ? 1 : 0;
}

void EulaPresenter::Show() {
    Qo::FilenameNormalizer path(Qo::ConstString("eula/eula.htm"));
    // The launcher takes only paths that begin with "/", so a path still relative after
    // normalising ends in the log line.
    if (!urlLauncher().launchFile(path.getText()))
        log_platform.logArray_(Qo::LogLevel_ERROR, "the licence agreement cannot be shown", 0, nullptr);
}

void setEulaPresenter(EulaPresenter* presenter) {
    g_eula = presenter;
}

ciOSViewEULAProcess::ciOSViewEULAProcess() : Process("ciOSViewEULAProcess", true) {}

// Takes one step per call. With the default presenter, which is finished at once, the first call
// shows the agreement, the second restores rotation and the third returns true.
bool ciOSViewEULAProcess::OnWork(double) {
    switch (m_state) {
    case 0:
        RootViewController::setRotate(false);
        eula().Show();
        m_state = 1;
        return false;
    case 1:
        if (eula().IsFinished()) {
            RootViewController::setRotate(true);
            m_state = 2;
        }
        return false;
    default:
        return true;
    }
}

void setPromotionURL(const Qo::PureString& url) {
    g_promotionURL = url;
}

void resetPromotionShown() {
    g_promotionShown = false;
}

void showPromotion() {
    if (g_promotionShown)
        return;
    // Set before the address is looked at, so a call without a usable address also counts as this
    // run's showing.
    g_promotionShown = true;
    if (g_promotionURL.getLength() == 0 || g_promotionURL.getLength() > maxUrlLength) {
        log_platform.logArray_(Qo::LogLevel_NOTICE, "showPromotion: no promotion address is set", 0, nullptr);
        return;
    }
    char url[maxUrlLength + 1];
    memcpy(url, g_promotionURL.getText(), size_t(g_promotionURL.getLength()));
    url[g_promotionURL.getLength()] = 0;
    openURL(url);
}
