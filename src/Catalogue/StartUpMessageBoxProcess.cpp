/*
 * Shows the catalogue's start tip as a small state machine, and starts table purchases for the tip
 * and the sale popups. Step 0 waits for a free screen and picks the upsell popup, a message box or
 * nothing. Step 1 follows the message box until it is over, and step 2 creates the vibration
 * introduction and ends the process. Only the message box passes through step 1; the other
 * outcomes go from 0 to 2, or end at once when starting popups are switched off. The box's buttons
 * call back into this process, which reads the tip from gPTSHandler again.
 */
#include "Catalogue/StartUpMessageBoxProcess.h"

#include "App/PlatformUtilities.h"
#include "App/SmallProcesses.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "Catalogue/BuyTableProcess.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/PushNotificationManager.h"
#include "Events/SessionEvents.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxHandler.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/PushPopupScreens.h"
#include "Process/VN/VNOnlineConfig.h"

void StartTablePurchase(int tableId, bool checkVersion) {
    // A refusal has shown its box (an unknown table: none); the purchase runs by itself.
    PlatformLib::RCOReference<cMobileBuyTableProcess> purchase =
        cBuyTableProcess::Create(tableId, false, false, checkVersion);
    if (purchase.Get())
        purchase->Start();
}

namespace {

// A first-run profile that has not finished a game yet.
bool NewUser() {
    // Depends on a flag that OnStop clears. After that the profile no longer counts as new, even
    // while ratingPrompt is still 0.
    const UserProfileAAValues& values = userProfile.aaSection().values;
    return values.startupMessagePending != 0 && values.ratingPrompt == 0;
}

} // namespace

cPopUpMessageBoxAtStartUpProcess::cPopUpMessageBoxAtStartUpProcess(bool firstStart)
    : Process(Qo::PureString("cPopUpMessageBoxAtStartUpProcess"), true), m_FirstStart(firstStart) {}

bool cPopUpMessageBoxAtStartUpProcess::OnWork(double) {
    const PTSHandler::sStartTip& tip = gPTSHandler.m_Config.StartTip;
    switch (m_Step) {
    case 0: {
        // Ends the process before step 2, so the vibration introduction is left out as well.
        if (!cVNOnlineConfig::Get()->IsStartingPopups())
            return true;
        const cQPPushNotificationManager* push = cQPPushNotificationManager::Peek();
        // m_Step is still 0 here, so the same question is asked again on the next tick until the
        // screen is free.
        if ((push != nullptr && push->IsNotificationPending()) || cGUIMsgBoxHandler::Get()->IsActive())
            return false;
        // Set ahead of the checks: each early return below then drops the tip and goes on to the
        // vibration introduction. Only the message box path changes it to 1.
        m_Step = 2;
        if (!m_FirstStart || tip.Quanty < 1)
            return false;
        // Tested before checkStartTip, so a tip withheld from a new user uses up none of its
        // "Quanty" showings.
        if (tip.ShowToNewUsers == 0 && NewUser())
            return false;
        // Counted here, also when the table check below then suppresses the tip.
        if (!userProfile.checkStartTip(tip.Stamp, tip.Quanty))
            return false;
        Qo::SharedPointer<cTableInfoBase> table;
        // A tip without a table (-1) skips this block and becomes a plain box. For the others
        // `table` is not null afterwards, which the "RELEASE" branch relies on when it asks for
        // IsPurchaseInGroup.
        if (tip.TableID != -1) {
            table = gTableInfoHolder.FindTableInfoPtrByContextID(tip.TableID);
            if (table.get() == nullptr || table->IsStartable())
                return false;
            const int dialogType = cVNOnlineConfig::Get()->GetDialogType();
            cQPPushNotificationManager* manager = cQPPushNotificationManager::Peek();
            // Both the picture and the popup screen have to be there; otherwise the tip falls
            // through to the message box below.
            if (manager != nullptr && manager->GetTextureForNotification(tip.ID, dialogType) != nullptr &&
                cQPPushNotificationManager::Environment().PopupAvailable(
                    Qo::PureString("PushNotifUpsellScreen"))) {
                PlatformLib::RCOReference<cGUIMsgBoxInstance> popup(new cPushNotifUpsellMsgBoxInstance(
                    tip.TableID, tip.ID, dialogType, tip.TipType == Qo::PureString("TRAILER")));
                cGUIMsgBoxHandler::Get()->OpenMsgBox(popup.Get(), 0);
                cStartPopUpOpened(tip.TableID, 1).Trigger();
                // Saves the showing that checkStartTip counted. m_Step is still 2, so this process
                // does not wait for the popup to close.
                userProfile.forceWrite(true);
                return false;
            }
        }
        m_Step = 1;
        if (cQPPushNotificationManager* manager = cQPPushNotificationManager::Peek())
            manager->SetLastStartTipInfo(tip.Key);
        m_Box = PlatformLib::RCOReference<cGUIMsgBoxProcess>(new cGUIMsgBoxProcess(tip.Key, 2, 1, 0));
        cStartPopUpOpened(tip.TableID, 0).Trigger();
        const cGUIMsgBoxProcess::Callback none;
        // Any other "TipType", or a tip without a table, leaves the box with "CONTINUE" alone.
        if (tip.TableID != -1 && tip.TipType == Qo::PureString("TRAILER")) {
            m_Box->AddFunction(
                Qo::PureString("WATCHTRAILER"), 0,
                cGUIMsgBoxProcess::Callback::create<cPopUpMessageBoxAtStartUpProcess,
                                                    &cPopUpMessageBoxAtStartUpProcess::OnWatchTrailer>(
                    *this));
        } else if (tip.TableID != -1 && tip.TipType == Qo::PureString("RELEASE")) {
            m_Box->AddFunction(
                Qo::PureString(table->IsPurchaseInGroup() ? "BUY" : "BUYTABLE"), 0,
                cGUIMsgBoxProcess::Callback::create<cPopUpMessageBoxAtStartUpProcess,
                                                    &cPopUpMessageBoxAtStartUpProcess::OnBuyTable>(*this));
        }
        m_Box->AddFunction(Qo::PureString("CONTINUE"), 1, none);
        userProfile.forceWrite(true);
        // m_Step is already 1 at this point, so work resumes there after the wait. The callbacks
        // are bound to this process, which therefore has to outlive the box.
        WaitForProcess(PlatformLib::RCOReference<PlatformLib::Process>(m_Box.Get()),
                       PlatformLib::eSubProcessFinishTask::TaskNone,
                       PlatformLib::eSubProcessFinishTask::TaskNone,
                       PlatformLib::eSubProcessFinishTask::TaskCancel, PlatformLib::eProcessState::Finished);
        return false;
    }
    case 1: {
        // A missing box counts as None and moves on, so the step cannot hang on it. In a state
        // other than the three tested, step 1 is repeated.
        const PlatformLib::eProcessState state =
            m_Box.Get() ? m_Box->GetState() : PlatformLib::eProcessState::None;
        if (state == PlatformLib::eProcessState::None || state == PlatformLib::eProcessState::Finished ||
            state == PlatformLib::eProcessState::Stopped)
            m_Step = 2;
        // A box answered without a callback ends with an error the wait passed on.
        ClearError();
        return false;
    }
    case 2:
        m_VibrationIntro =
            PlatformLib::RCOReference<PlatformLib::Process>(new cIntroduceVibrationFeatureAtStartUp());
        return true;
    default:
        return true;
    }
}

bool cPopUpMessageBoxAtStartUpProcess::OnStop(double) {
    UserProfileAAValues& values = userProfile.aaSection().values;
    // Cleared whether or not a tip was shown. The test spares later runs a needless profile write.
    if (values.startupMessagePending != 0) {
        values.startupMessagePending = 0;
        userProfile.forceWrite(false);
    }
    return true;
}

void cPopUpMessageBoxAtStartUpProcess::OnWatchTrailer(cGUIMsgBoxProcess*) {
    watchTrailer(gPTSHandler.m_Config.StartTip.TableID);
}

void cPopUpMessageBoxAtStartUpProcess::OnBuyTable(cGUIMsgBoxProcess*) {
    // The active table is set before the purchase starts. BuySaleTable's filter is not used here:
    // step 0 has already dropped unlisted and installed tables, and this path asks for the version
    // check.
    gActiveTableID = gPTSHandler.m_Config.StartTip.TableID;
    StartTablePurchase(gActiveTableID, true);
}
