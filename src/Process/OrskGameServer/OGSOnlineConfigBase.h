#pragma once

// The game's server-tuned settings (tutorial, start-up pop-ups, the cross-promotion banner,
// push campaigns, the plunger's hint), each read from a telemetry parameter with a fixed name
// and default: a value the server never sent reads as its default. Campaign values are looked
// up by name ("Campaign<n>Start"), so a campaign the schema lacks reads its default.

#include "Qo/String.h"

class cOGSOnlineConfigBase {
public:
    virtual ~cOGSOnlineConfigBase() {}
    virtual Qo::String GetDownloadConfig() { return Qo::String(); }
    virtual Qo::String GetAdSystemConfig() { return Qo::String(); }
    virtual int GetAdProviderPriority(const Qo::String& provider) {
        (void)provider;
        return 0;
    }
    virtual Qo::String GetBuyInMesssageKeyPostfix() { return Qo::String(); }
    virtual bool Is50PercentSale() { return false; }

    bool IsBannerEnabled() const;
    Qo::String GetBannerID();
    int GetCampaignNum() const { return 3; }
    Qo::String GetCampaignStart(int n);
    Qo::String GetCampaignEnd(int n);
    Qo::String GetCampaignID(int n);
    int GetCampaignDialogType(int n);
    // Always false on a TV device.
    bool IsTutorialEnabled() const;
    bool IsEnabledTutorialSkipButton() const;
    int GetDialogType() const;
    bool IsInstantEnterOnTouch() const;
    bool IsStartingPopups() const;
    bool IsForceTutorialPopUp() const;
    float GetPlungerHelperAppaerTimer() const;
};
