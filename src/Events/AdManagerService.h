#pragma once

// The ad-network dispatcher: which networks are enabled and with which ids, the order in which
// they are tried, and the show and availability checks that walk that order. The networks
// themselves are not part of the program: a build that shows ads registers one provider object
// per network name (the names below are a fixed table; a name outside it is never called).
// Nothing in the program creates the manager or registers a provider. Main thread only.

#include "Qo/Array.h"
#include "Qo/String.h"

// One ad network as the manager drives it.
class cAdProvider {
public:
    virtual ~cAdProvider() {}
    // The enable entry's further elements, as text; banner is true for a "...Banner" entry.
    virtual void Enable(bool banner, const Qo::DynamicArray<Qo::String>& arguments) = 0;
    // Shows a video ad.
    virtual void Show() = 0;
    // True when the network has an ad ready.
    virtual bool Check() = 0;
    virtual void ToggleBanner(bool show) { (void)show; }
};

class IphoneAdManagerService {
public:
    // The networks of the fixed table, by the names the orders use.
    enum eProvider {
        Provider_AdColony,
        Provider_TapJoy,
        Provider_Vdopia,
        Provider_MMedia,
        Provider_MdotM,
        Provider_Vungle,
        Provider_AdMob,
        Provider_iAd,
        Provider_AppLovin,
        Provider_UnityAds,
        Provider_LoopMe,
        Provider_SuperSonicAds,
        Provider_LBAds,
        Provider_Count
    };

    IphoneAdManagerService();
    virtual ~IphoneAdManagerService() {}

    // The provider of that table name (not owned; null unregisters). False for a name outside
    // the table.
    bool RegisterProvider(const Qo::PureString& name, cAdProvider* provider);
    // The table's provider of an order name; -1 for a name outside the table.
    static int FindProvider(const Qo::PureString& name);

    // Switching off hides the enabled banners first.
    void setAdsEnabled(bool enabled);
    bool AreAdsEnabled() const { return m_AdsEnabled; }
    // Element 0 names the enable entry ("Vundle" is the Vungle network's, "Vungle" names
    // nothing); the further elements go to the provider. An unknown entry does nothing.
    void enableProvider(const Qo::DynamicArray<Qo::String>& entry);
    // The order becomes the parts of the text between ","s (empty parts included).
    void setWifiAdOrder(const Qo::PureString& order);
    // Kept only: nothing reads the mobile-connection order.
    void set3GAdOrder(const Qo::PureString& order);
    // From the first provider of the order.
    bool showAd();
    // The next provider of the order: false with an overlay over the game (position kept), ads
    // off or no internet, past the order's end, or for an empty, unknown or unregistered name
    // (position used).
    bool showVideoAd();
    // A provider of the order that has an ad ready; false without internet or order.
    bool isAdAvailable();

    // Something is shown over the game: a message box or a popup screen.
    virtual bool IsOverlayShown() const;
    virtual bool IsInternet() const;

    bool m_AdsEnabled = false;
    bool m_Enabled[Provider_Count] = {};
    bool m_AdMobBannerEnabled = false;
    int32_t m_CurrentAd = 0;
    Qo::DynamicArray<Qo::String> m_3GAdOrder;
    Qo::DynamicArray<Qo::String> m_WifiAdOrder;

private:
    cAdProvider* m_Providers[Provider_Count] = {};
};
