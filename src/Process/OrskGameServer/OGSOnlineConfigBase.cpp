/*
 * Answers the game's questions about its tunable settings from telemetry parameters. Fixed
 * settings go through the generated-style Parameter accessors, while campaign settings build a
 * name from the campaign number and look it up. When no telemetry object exists, the campaign
 * getters return the same fallback they would pass to the lookup, so callers need not check for
 * it.
 */
#include "Process/OrskGameServer/OGSOnlineConfigBase.h"

#include "App/Applet.h"
#include "Events/TelemetrySchema.h"
#include "PlatformLib/GameServerTelemetry.h"

#include <cstdio>

using namespace PlatformLib::GameServerTelemetryParameters;

namespace {

// Stands for both the start and the end of a campaign without dates, so the two come out equal.
const char* const kNoDate = "1900.01.01 00:00:00";

// "Campaign<n><field>".
Qo::EmbeddedString<64> campaignName(int n, const char* field) {
    // Campaign 2 with "Start" gives "Campaign2Start". A name that fails to format or does not fit
    // in 63 characters becomes empty rather than being cut, since a cut name could match another
    // parameter.
    char text[64];
    const int length = std::snprintf(text, sizeof text, "Campaign%d%s", n, field);
    return Qo::EmbeddedString<64>(Qo::PureString(text, length > 0 && length < int(sizeof text) ? length : 0));
}

// Peek may give null, and the fallback is then returned without a lookup.
Qo::String textByName(int n, const char* field, const char* fallback) {
    PlatformLib::GameServerTelemetry* telemetry = PlatformLib::GameServerTelemetry::Peek();
    const Qo::EmbeddedString<64> name = campaignName(n, field);
    if (!telemetry)
        return Qo::String(fallback);
    return telemetry->GetStrParameterValue(name.getPureString(), Qo::PureString(fallback));
}

} // namespace

bool cOGSOnlineConfigBase::IsBannerEnabled() const {
    return ParameterBannerEnabled().Get();
}

Qo::String cOGSOnlineConfigBase::GetBannerID() {
    return ParameterBannerID().Get();
}

Qo::String cOGSOnlineConfigBase::GetCampaignStart(int n) {
    return textByName(n, "Start", kNoDate);
}

Qo::String cOGSOnlineConfigBase::GetCampaignEnd(int n) {
    return textByName(n, "End", kNoDate);
}

Qo::String cOGSOnlineConfigBase::GetCampaignID(int n) {
    return textByName(n, "ID", "");
}

int cOGSOnlineConfigBase::GetCampaignDialogType(int n) {
    PlatformLib::GameServerTelemetry* telemetry = PlatformLib::GameServerTelemetry::Peek();
    // Type 1 is the answer both without telemetry and for a campaign that has no such parameter.
    if (!telemetry)
        return 1;
    const Qo::EmbeddedString<64> name = campaignName(n, "DialogType");
    return int(telemetry->GetIntParameterValue(name.getPureString(), 1));
}

bool cOGSOnlineConfigBase::IsTutorialEnabled() const {
    // The device check comes first, so the server's value cannot turn the tutorial on for a TV.
    if (gApplet.IsTVDevice())
        return false;
    return ParameterTutorialEnabled().Get();
}

bool cOGSOnlineConfigBase::IsEnabledTutorialSkipButton() const {
    return ParameterEnableTutorialSkipButton().Get();
}

int cOGSOnlineConfigBase::GetDialogType() const {
    return int(ParameterDialogType().Get());
}

bool cOGSOnlineConfigBase::IsInstantEnterOnTouch() const {
    return ParameterInstantEnterOnTouch().Get();
}

bool cOGSOnlineConfigBase::IsStartingPopups() const {
    return ParameterStartingPopups().Get();
}

bool cOGSOnlineConfigBase::IsForceTutorialPopUp() const {
    return ParameterTutorialPopUp().Get();
}

float cOGSOnlineConfigBase::GetPlungerHelperAppaerTimer() const {
    return ParameterPlungerHelperAppaerTimer().Get();
}
