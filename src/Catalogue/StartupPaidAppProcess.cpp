/*
 * Brings the GUI to an entry screen in a process that waits for nothing: OnStart sets the state
 * OnWork tests, so the work is done at its first call. OnStop and OnCancel both go through Finish,
 * which navigates only when there was no cancel and no error. The shared ONPROGRESS is cleared on
 * each way out.
 */
#include "Catalogue/StartupPaidAppProcess.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreenCollection.h"

bool cStartupPaidAppProcess::ONPROGRESS = false;

namespace {

enum { kFinalState = 1, kEntryFlags = 128 };

} // namespace

cStartupPaidAppProcess::cStartupPaidAppProcess()
    : PlatformLib::Process(Qo::PureString("cKOBStartupAppProcess"), true) {
    ONPROGRESS = true;
}

bool cStartupPaidAppProcess::OnStart(double) {
    m_State = kFinalState;
    return true;
}

bool cStartupPaidAppProcess::OnWork(double) {
    return m_State == kFinalState;
}

bool cStartupPaidAppProcess::OnStop(double) {
    Finish();
    return true;
}

bool cStartupPaidAppProcess::OnCancel(double) {
    Finish();
    return true;
}

void cStartupPaidAppProcess::OnFinished() {
    ONPROGRESS = false;
}

void cStartupPaidAppProcess::Finish() {
    if (!IsCancelled() && !HasError()) {
        Qo::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qo::PureString("Screens"));
        // The cast gives null for a missing layer as well as for one of another type, and then
        // nothing is navigated.
        if (auto* screens = dynamic_cast<GUI::cGUIScreenCollection*>(layer.get())) {
            const char* entry = "TableScreen";
            // The first screen found wins; TableScreen is the fallback and is not looked up here.
            if (screens->FindScreenByName(Qo::PureString("CollectionScreen")) >= 0)
                entry = "CollectionScreen";
            else if (screens->FindScreenByName(Qo::PureString("NQRTableCollectionScreen")) >= 0)
                entry = "NQRTableCollectionScreen";
            screens->NavToEntryPoint(Qo::PureString(entry), kEntryFlags, 0);
        }
    }
    ONPROGRESS = false;
}
