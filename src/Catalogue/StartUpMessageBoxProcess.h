#pragma once

// The start tip: on the main menu's first appearance of a run, once no push notification is
// pending and no box is up, the catalogue's "StartTip" is shown at most its "Quanty" times per
// stamp (counted in the profile), as the table upsell popup when the push data have its picture,
// else as a box whose buttons follow "TipType". Then the vibration introduction starts and the
// profile's first-run flag is cleared.

#include "PlatformLib/Process.h"

class cGUIMsgBoxProcess;

class cPopUpMessageBoxAtStartUpProcess : public PlatformLib::Process {
public:
    explicit cPopUpMessageBoxAtStartUpProcess(bool firstStart);

    bool OnWork(double dt) override;
    bool OnStop(double dt) override;

    // "WATCHTRAILER" and "BUY"/"BUYTABLE".
    void OnWatchTrailer(cGUIMsgBoxProcess* box);
    void OnBuyTable(cGUIMsgBoxProcess* box);

    int m_Step = 0;
    bool m_FirstStart;
    PlatformLib::RCOReference<cGUIMsgBoxProcess> m_Box;
    // The vibration introduction it started.
    PlatformLib::RCOReference<PlatformLib::Process> m_VibrationIntro;
};

// The table purchase, the one place that starts it for the push popups and the start tip.
// checkVersion: with the check of the application version the table requires.
void StartTablePurchase(int tableId, bool checkVersion);
