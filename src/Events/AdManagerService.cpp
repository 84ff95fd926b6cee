/*
 * Maps network names to a fixed index and passes enable, show, check and banner calls to the
 * provider object registered at that index. A provider has to be registered before its enable
 * entry arrives, since the entry's arguments are not stored. showAd starts at the front of the
 * order and showVideoAd tries one entry per call, with m_CurrentAd holding the place between
 * calls.
 */
#include "Events/AdManagerService.h"

#include "Events/MetricSystem.h"
#include "GUI/GUI.h"
#include "KEL_GUI/Layers/PopupScreenLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxHandler.h"
#include "Network/Net.h"

namespace {

// The names must stand in eProvider's order, because FindProvider returns the position here as the
// index into m_Providers and m_Enabled.
const char* const kProviderNames[IphoneAdManagerService::Provider_Count] = {
    "AdColony", "TapJoy",   "Vdopia",   "MMedia", "MdotM",         "Vungle", "AdMob",
    "iAd",      "AppLovin", "UnityAds", "LoopMe", "SuperSonicAds", "LBAds"};

// The enable entries: the network each one enables and whether it is its banner.
struct sEnableEntry {
    const char* name;
    int provider;
    bool banner;
};
// A banner row has the same index as its network's other row, so both reach the same provider
// object and differ only in the flag.
const sEnableEntry kEnableEntries[] = {
    {"AdColony", IphoneAdManagerService::Provider_AdColony, false},
    {"TapJoy", IphoneAdManagerService::Provider_TapJoy, false},
    {"Vdopia", IphoneAdManagerService::Provider_Vdopia, false},
    {"MMedia", IphoneAdManagerService::Provider_MMedia, false},
    {"MdotM", IphoneAdManagerService::Provider_MdotM, false},
    // The catalogue's spelling of the Vungle network's entry.
    {"Vundle", IphoneAdManagerService::Provider_Vungle, false},
    {"AdMob", IphoneAdManagerService::Provider_AdMob, false},
    {"iAd", IphoneAdManagerService::Provider_iAd, false},
    {"AppLovin", IphoneAdManagerService::Provider_AppLovin, false},
    {"UnityAds", IphoneAdManagerService::Provider_UnityAds, false},
    {"LoopMe", IphoneAdManagerService::Provider_LoopMe, false},
    {"SuperSonicAds", IphoneAdManagerService::Provider_SuperSonicAds, false},
    {"LBAds", IphoneAdManagerService::Provider_LBAds, false},
    {"iAdBanner", IphoneAdManagerService::Provider_iAd, true},
    {"AdMobBanner", IphoneAdManagerService::Provider_AdMob, true},
    {"LBAdsBanner", IphoneAdManagerService::Provider_LBAds, true},
};

void split(const Qo::PureString& text, Qo::DynamicArray<Qo::String>& out) {
    out.removeAll();
    int start = 0;
    // The loop runs one step past the last character so that the end of the text closes the last
    // part. "AdMob,,iAd" gives "AdMob", an empty part and "iAd"; an empty text gives one empty
    // part.
    for (int i = 0; i <= text.getLength(); ++i)
        if (i == text.getLength() || text[i] == ',') {
            out.add(Qo::String(text.subString(start, i - start)));
            start = i + 1;
        }
}

} // namespace

IphoneAdManagerService::IphoneAdManagerService() {}

int IphoneAdManagerService::FindProvider(const Qo::PureString& name) {
    for (int i = 0; i < Provider_Count; ++i)
        if (name == kProviderNames[i])
            return i;
    return -1;
}

bool IphoneAdManagerService::RegisterProvider(const Qo::PureString& name, cAdProvider* provider) {
    const int index = FindProvider(name);
    if (index < 0)
        return false;
    // A second registration replaces the first without deleting it, and an enable entry handled
    // earlier is not repeated for the new provider.
    m_Providers[index] = provider;
    return true;
}

void IphoneAdManagerService::setAdsEnabled(bool enabled) {
    if (!enabled) {
        const int banners[] = {Provider_AdMob, Provider_LBAds, Provider_iAd};
        for (int provider : banners) {
            // AdMob's banner has a flag of its own. For LBAds and iAd either of their two entries
            // sets the one m_Enabled flag, so the hide call goes out for both kinds.
            const bool shown = provider == Provider_AdMob ? m_AdMobBannerEnabled : m_Enabled[provider];
            if (shown && m_Providers[provider] != nullptr)
                m_Providers[provider]->ToggleBanner(false);
        }
    }
    m_AdsEnabled = enabled;
}

void IphoneAdManagerService::enableProvider(const Qo::DynamicArray<Qo::String>& entry) {
    if (entry.count == 0)
        return;
    for (const sEnableEntry& known : kEnableEntries) {
        if (!(entry[0] == known.name))
            continue;
        if (known.banner && known.provider == Provider_AdMob)
            m_AdMobBannerEnabled = true;
        else
            m_Enabled[known.provider] = true;
        // Without a registered provider the flag above is still set, but the arguments are
        // dropped.
        if (cAdProvider* provider = m_Providers[known.provider]) {
            Qo::DynamicArray<Qo::String> arguments;
            // Starts at 1 because element 0 is the entry's name.
            for (int i = 1; i < entry.count; ++i)
                arguments.add(entry[i]);
            provider->Enable(known.banner, arguments);
        }
        return;
    }
}

void IphoneAdManagerService::setWifiAdOrder(const Qo::PureString& order) {
    // m_CurrentAd is not reset, so showVideoAd goes on from the old index in the new order until
    // showAd is called.
    split(order, m_WifiAdOrder);
}

void IphoneAdManagerService::set3GAdOrder(const Qo::PureString& order) {
    split(order, m_3GAdOrder);
}

bool IphoneAdManagerService::showAd() {
    m_CurrentAd = 0;
    return showVideoAd();
}

bool IphoneAdManagerService::showVideoAd() {
    if (IsOverlayShown())
        return false;
    if (!m_AdsEnabled || !IsInternet())
        return false;
    // Past the end the position stays put, so further calls return false until showAd goes back to
    // the front.
    if (m_CurrentAd < 0 || m_CurrentAd >= m_WifiAdOrder.count)
        return false;
    const Qo::String& name = m_WifiAdOrder[m_CurrentAd];
    // Advanced before the name is checked, so an unusable entry is passed over by the next call
    // and not tried again.
    ++m_CurrentAd;
    if (name.isEmpty())
        return false;
    const int index = FindProvider(name);
    if (index < 0 || m_Providers[index] == nullptr) {
        MetricLogWarning("ads: no provider \"%n\"; skipped", Qo::PureString(name));
        return false;
    }
    m_Providers[index]->Show();
    return true;
}

bool IphoneAdManagerService::isAdAvailable() {
    if (!IsInternet() || m_WifiAdOrder.count == 0)
        return false;
    // Looks through the whole order and leaves m_CurrentAd alone, so true does not promise that
    // the next showVideoAd call reaches the ready provider.
    for (const Qo::String& name : m_WifiAdOrder) {
        const int index = name.isEmpty() ? -1 : FindProvider(name);
        if (index >= 0 && m_Providers[index] != nullptr && m_Providers[index]->Check())
            return true;
    }
    return false;
}

bool IphoneAdManagerService::IsOverlayShown() const {
    if (cGUIMsgBoxHandler::Get()->IsActive())
        return true;
    for (int i = 0; i < GUI::gGUI.m_Layers.getCount(); ++i) {
        // The cast gives null for layers of other types, which are skipped.
        auto* popup = dynamic_cast<cGUIPopupScreenLayer*>(GUI::gGUI.m_Layers[i].get());
        if (popup != nullptr && popup->IsActive())
            return true;
    }
    return false;
}

bool IphoneAdManagerService::IsInternet() const {
    return net.IsInternet();
}
