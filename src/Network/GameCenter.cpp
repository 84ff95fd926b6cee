/*
 * Carries sign-in, achievement and identifier requests between the game and one replaceable player
 * service. authenticateLocalPlayer installs a handler; each answer to it signs the previous player
 * out of the online state and, unless it failed, runs onLoggedIn for the current one. Only a
 * change of player loads the achievements and friends again. The achievement list is shared: a
 * load replaces it, successful reports add to it and isAchievementUnlocked searches it. Without a
 * service the calls give empty texts, false answers or a report that fails at once.
 */
#include "Network/GameCenter.h"

#include "Events/MetricSystem.h"
#include "Events/TelemetrySchema.h"
#include "Network/Net.h"
#include "PlatformLib/GameServerTelemetry.h"

#include "Qo/Log.h"
#include "Qo/SharedConstants.h"

extern Qo::Log log_playerservice;

cAppleRankingSystemHandler gRankingSystem;

bool GameCenter::authenticated = false;
// Id of the last player signed in, without its first two characters. It outlives a sign-out, which
// lets onLoggedIn tell a returning player from a new one.
Qo::String GameCenter::oldid;
Qo::DynamicArray<Qo::String> GameCenter::achievements;
bool GameCenter::achievementsLoaded = false;

namespace {

PlayerService* g_service = nullptr;
Qo::Delegate<void()> g_achievementsReset;
PlatformLib::PPtr<ciOSGameCenterNotConnectedProcess> g_notConnected;
bool g_popUpLogged = false;

void note(Qo::LogLevel level, const char* text) {
    if (log_playerservice.isEnabled(level))
        log_playerservice.log_(level, text, 0);
}

// The answers of the glue's own requests.
struct Answers {
    void OnAuthenticate(bool failed) {
        Net& n = net;
        n.OnUserLoggedOut(GameCenter::oldid);
        if (failed) {
            note(Qo::LogLevel_WARNING, "Error in authenticating local player");
            return;
        }
        GameCenter::onLoggedIn();
    }
    void OnAchievements(const PlayerServiceAnswer& answer) {
        if (!answer.ok)
            note(Qo::LogLevel_WARNING, "Error in refreshing achievements");
        g_achievementsReset();
        GameCenter::achievements.removeAll();
        // Set after a failed load as well: it means that an answer has come, and the list is then
        // simply empty.
        GameCenter::achievementsLoaded = true;
        if (answer.ok)
            GameCenter::achievements = answer.ids;
    }
    // Sent whatever came: a failed or empty list counts no friends.
    void OnFriends(const PlayerServiceAnswer& answer) {
        AppleAnalyticsEvent event(Qo::PureString("User authenticated in Game Center"));
        const unsigned friends = answer.ok ? unsigned(answer.ids.getCount()) : 0u;
        event.AddParam(Qo::PureString("Friends number"), friends);
        event.Send();
    }
};
Answers g_answers;

// One achievement report in flight: its identifier, its caller's holder and answer.
struct UnlockRequest : PlatformLib::ReferenceCountedObject {
    Qo::String identifier;
    PlayerService::Holder holder;
    Qo::Delegate<void(bool)> done;
    void OnAnswer(const PlayerServiceAnswer& answer) {
        // The identifier joins the list before done runs, so a callback that asks
        // isAchievementUnlocked already gets true.
        if (answer.ok)
            GameCenter::achievements.add(identifier);
        else
            note(Qo::LogLevel_WARNING, "Error in reporting achievements");
        done(answer.ok);
    }
};

Qo::String numbered(const char* prefix, int64_t id) {
    Qo::String text;
    text.format(Qo::PureString("%n%n"), prefix, (long long)id);
    return text;
}

} // namespace

void GameCenter::SetService(PlayerService* service) {
    g_service = service;
}

PlayerService* GameCenter::GetService() {
    return g_service;
}

void GameCenter::SetAchievementsResetHandler(const Qo::Delegate<void()>& handler) {
    g_achievementsReset = handler;
}

// Ids with a row in the constants' table take its identifier; the rest are built from the number,
// so 12 without a row becomes VN_LB_12.
Qo::String GameCenter::convertLB(int64_t id) {
    for (const Qo::Constants::PlayerServiceIdentifier& row : Qo::Constants::leaderboardIdentifiers)
        if (row.id == id)
            return Qo::String(row.identifier);
    return numbered("VN_LB_", id);
}

// No table here: 7 becomes VN_ACH_7. Reports and the search in isAchievementUnlocked both rely on
// this form, so the two must keep using the same conversion.
Qo::String GameCenter::convertACH(int64_t id) {
    return numbered("VN_ACH_", id);
}

bool GameCenter::IsLocalPlayerAuthenticated() {
    return g_service && g_service->GetLocalPlayer().authenticated;
}

void GameCenter::authenticateLocalPlayer(int) {
    if (!g_service || IsLocalPlayerAuthenticated())
        return;
    // Installing the handler again re-arms the sign-in; the service calls it on every change.
    g_service->SetAuthenticateHandler(
        PlayerService::AuthenticateDelegate::create<Answers, &Answers::OnAuthenticate>(g_answers));
}

void GameCenter::onLoggedIn() {
    const PlayerService::LocalPlayer player =
        g_service ? g_service->GetLocalPlayer() : PlayerService::LocalPlayer();
    // Also reached when the service reports a change that left nobody signed in; then just the
    // flag is cleared, since OnAuthenticate has already signed the old player out.
    if (!player.authenticated) {
        authenticated = false;
        return;
    }
    authenticated = true;
    const int idKey = 2, aliasKey = 13;
    PlatformLib::GameServerTelemetryStates::StateSYSID().GetState(idKey)->Set(player.playerID);
    PlatformLib::GameServerTelemetryStates::StateSYSID2().GetState(idKey)->Set(player.playerID);
    PlatformLib::GameServerTelemetryStates::StateSYSID().GetState(aliasKey)->Set(player.alias);
    PlatformLib::GameServerTelemetryStates::StateSYSID2().GetState(aliasKey)->Set(player.alias);

    const Qo::String shortId = GetUserIDFromLocalUser();
    // Compared before oldid is overwritten below; after that line the two would be equal and no
    // player would ever count as new.
    const bool changed = shortId != oldid;
    oldid = shortId;
    Qo::String alias(player.alias);
    alias += '\0';
    net.OnUserLoggedIn(shortId, alias.getText());
    // The same player signing in again is still announced above, but keeps the achievements
    // already held, including those reported in this run.
    if (!changed)
        return;
    // Both requests pass an empty holder: g_answers lives as long as the program, so nothing has
    // to be kept alive for the answers.
    g_service->LoadAchievements(
        PlayerService::Holder(),
        PlayerService::AnswerDelegate::create<Answers, &Answers::OnAchievements>(g_answers));
    g_service->LoadFriends(PlayerService::Holder(),
                           PlayerService::AnswerDelegate::create<Answers, &Answers::OnFriends>(g_answers));
}

void GameCenter::unlockAchievement(int64_t id, PlayerService::Holder holder,
                                   const Qo::Delegate<void(bool)>& done) {
    if (!g_service) {
        // The answer comes inside this call, before it returns, so callers must have set up their
        // own state beforehand.
        done(false);
        return;
    }
    PlatformLib::RCOReference<UnlockRequest> request = new UnlockRequest;
    request->identifier = convertACH(id);
    request->holder = holder;
    request->done = done;
    // The delegate is bound to the request object, whose local reference ends with this function.
    // Passing it as the holder keeps it, and through it the caller's holder, alive until the
    // answer.
    g_service->ReportAchievement(
        request->identifier, PlayerService::Holder(request.Get()),
        PlayerService::AnswerDelegate::create<UnlockRequest, &UnlockRequest::OnAnswer>(*request));
}

bool GameCenter::isAchievementUnlocked(int64_t id) {
    if (IsLocalPlayerAuthenticated() && !authenticated)
        authenticateLocalPlayer(0);
    // Answers from the list alone, without asking the service: until the load has answered, an
    // achievement the player holds reads as locked unless it was reported since.
    if (achievements.getCount() == 0)
        return false;
    const Qo::String identifier = convertACH(id);
    for (int i = 0; i < achievements.getCount(); ++i)
        if (achievements[i] == identifier)
            return true;
    return false;
}

Qo::String GameCenter::GetUserIDFromLocalUser() {
    if (!g_service)
        return Qo::String();
    const PlayerService::LocalPlayer player = g_service->GetLocalPlayer();
    // The first two characters are dropped unseen: G:12345 gives 12345. The length test keeps the
    // count passed to subString from going below zero.
    if (!player.authenticated || player.playerID.getLength() < 2)
        return Qo::String();
    return Qo::String(player.playerID.subString(2, player.playerID.getLength() - 2));
}

Qo::String GameCenter::GetUserName() {
    if (!g_service)
        return Qo::String();
    const PlayerService::LocalPlayer player = g_service->GetLocalPlayer();
    return player.authenticated ? player.alias : Qo::String();
}

void GameCenter::showGameCenter() {
    if (IsLocalPlayerAuthenticated()) {
        PlatformLib::GameServerGameCenterPopUpEvent::Create(true);
        // This platform has no view of the service's own.
        if (!g_popUpLogged) {
            g_popUpLogged = true;
            note(Qo::LogLevel_NOTICE, "the player service has no view of its own here");
        }
        return;
    }
    PlatformLib::GameServerGameCenterPopUpEvent::Create(false);
    authenticateLocalPlayer(0);
    // A box still on show is left alone, so repeated calls don't stack boxes; a new one is made
    // once the last has finished.
    if (!g_notConnected.Get() || g_notConnected->GetState() == PlatformLib::eProcessState::Finished)
        g_notConnected = new ciOSGameCenterNotConnectedProcess;
}

void GameCenter::ResetForTests() {
    g_service = nullptr;
    g_achievementsReset = Qo::Delegate<void()>();
    g_notConnected = nullptr;
    g_popUpLogged = false;
    authenticated = false;
    oldid = Qo::String();
    achievements.removeAll();
    achievementsLoaded = false;
}

ciOSGameCenterNotConnectedProcess::ciOSGameCenterNotConnectedProcess()
    : PlatformLib::Process(Qo::PureString("ciOSGameCenterNotConnectedProcess"), true) {}

bool ciOSGameCenterNotConnectedProcess::OnStart(double) {
    m_Box = new cGUIWaitMsgBoxProcess(Qo::PureString("SIGNIN_GAMECENTER"), 0.0f, 0, 10, 0);
    m_Box->SetCancelable(Qo::PureString("GAMECENTER_NOT_CONNECTED_ACCEPT"),
                         cGUIWaitMsgBoxProcess::Callback());
    return true;
}

bool ciOSGameCenterNotConnectedProcess::OnWork(double) {
    if (!m_Box.Get())
        return true;
    const PlatformLib::eProcessState state = m_Box->GetState();
    return state == PlatformLib::eProcessState::CancelPending ||
           state == PlatformLib::eProcessState::Cancel || state == PlatformLib::eProcessState::Finished;
}

bool ciOSGameCenterNotConnectedProcess::OnStop(double) {
    m_Box = nullptr;
    return true;
}
