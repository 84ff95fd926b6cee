/*
 * Tracks which achievements the current player has unlocked, announces new ones and loads the
 * social trophy groups. An id gets an entry when it is first asked about or unlocked. OnWork then
 * settles finished unlock reports and checks the entries with the service one at a time, while
 * user events decide whose state is held and restart the checks. The change counter tells readers
 * to look again, and the GameOnlineSeam methods at the end pass the shell's calls to the handler.
 */
#include "Network/AchievementHandler.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "Network/FriendsLBInfoHolder.h"
#include "Network/GameCenter.h"
#include "Network/Net.h"
#include "Network/OnlineSeams.h"

#include "Qo/BitmapManager.h"
#include "Qo/Log.h"
#include "Qo/Texture.h"

extern Qo::Log log_playerservice;

namespace {

// After a change of player the service is left alone for a moment before the checks start.
const float kCheckDelaySeconds = 1.0f;

} // namespace

cVudavivAchievementHandler::cVudavivAchievementHandler()
    : PlatformLib::Service(Qo::PureString("VudavivAchievementHandler"), true) {
    m_UserHandler.Register(
        net.m_UserEvent,
        Qo::Delegate<void(int)>::create<cVudavivAchievementHandler, &cVudavivAchievementHandler::OnUserEvent>(
            *this));
    GameCenter::SetAchievementsResetHandler(
        Qo::Delegate<void()>::create<cVudavivAchievementHandler,
                                     &cVudavivAchievementHandler::OnAchievementsLoaded>(*this));
}

// Both hooks are bound to this object, so they must be undone before it goes.
cVudavivAchievementHandler::~cVudavivAchievementHandler() {
    for (cVudavivSocialTrophyGroup* group : m_TrophyGroups)
        delete group;
    m_UserHandler.Unregister();
    GameCenter::SetAchievementsResetHandler(Qo::Delegate<void()>());
}

// The local reference keeps the handler alive while its check is cancelled and its hooks are
// removed, after the singleton has already been given up.
void cVudavivAchievementHandler::ResetForTests() {
    PlatformLib::RCOReference<cVudavivAchievementHandler> handler =
        TakeSingletonForTests<cVudavivAchievementHandler>();
    if (!handler)
        return;
    PlatformLib::CancelProcess(handler->m_RunningCheck);
    handler->m_UserHandler.Unregister();
    GameCenter::SetAchievementsResetHandler(Qo::Delegate<void()>());
    EndServiceForTests(*handler);
}

void cVudavivAchievementHandler::Init() {
    Init(Qo::PureString("game_cfg.qop|SocialTrophyList.cfg"), nullptr);
}

// Loads the groups, then builds for each a plain copy that the online seam can hand out. Call it
// once: it appends to both lists, and the second loop walks every group held, not just the new
// ones.
void cVudavivAchievementHandler::Init(const Qo::PureString& file, Qo::FileSystem* fs) {
    // The file declares trophy groups and nothing else.
    Qo::DynamicArray<cObjectPtr> created;
    CreateTopLevelObjectsOf(file, fs, &cVudavivSocialTrophyGroup::s_ClassRTI, created);
    int cut = 0;
    int skipped = 0;
    for (cObjectPtr& object : created) {
        // The cast relies on every created object being of the class passed to
        // CreateTopLevelObjectsOf.
        cVudavivSocialTrophyGroup* group = static_cast<cVudavivSocialTrophyGroup*>(object.object);
        cut += group->m_CutTexts;
        skipped += group->m_SkippedTrophies;
        m_TrophyGroups.add(group);
    }
    if ((cut || skipped) && log_playerservice.isEnabled(Qo::LogLevel_WARNING))
        log_playerservice.log_(Qo::LogLevel_WARNING,
                               "trophy list: %n texts cut to their fields, %n trophies skipped", cut,
                               skipped);
    Qo::bitmapRepository.updateBitmapManagers();
    for (cVudavivSocialTrophyGroup* group : m_TrophyGroups) {
        if (group->m_Texture)
            group->m_Texture->Upload();
        SocialTrophyGroup& seen = m_SeamGroups.add();
        seen.id = group->m_ID;
        // Null when the group has no texture or one that is not a PlaneTexture, so users of the
        // seam group must accept null.
        seen.texture = dynamic_cast<Qo::PlaneTexture*>(group->GetTexture());
        for (const cVudavivSocialTrophyGroup::sTrophyEntry& trophy : group->m_Trophies) {
            SocialTrophyGroup::Entry& entry = seen.entries.add();
            entry.achievementId = trophy.systemId;
            entry.nameKey = Qo::String(trophy.name.Get());
            entry.descriptionKey = Qo::String(trophy.description.Get());
            entry.doneKey = Qo::String(trophy.unlockedDescription.Get());
            entry.picturePath = Qo::String(trophy.textureName.Get());
        }
    }
    m_CheckDelay = 0.0f;
}

int cVudavivAchievementHandler::FindSocialTrophyGrp(int id) const {
    for (int i = 0; i < m_TrophyGroups.getCount(); ++i)
        if (m_TrophyGroups[i]->m_ID == id)
            return i;
    return -1;
}

// The argument is ignored. Until this has run, IsAchivementUnlocked answers false and notes no ids
// for checking.
void cVudavivAchievementHandler::InitFullGame(bool) {
    m_Enabled = true;
}

bool cVudavivAchievementHandler::AchievementsEnabled() const {
    return m_Enabled && net.IsUserOnline();
}

int cVudavivAchievementHandler::FindEntry(int32_t id) const {
    for (int i = 0; i < m_Entries.getCount(); ++i)
        if (m_Entries[i].id == id)
            return i;
    return -1;
}

// Asking has a side effect: an unknown id is added as locked, which queues it for OnWork to check.
// The first answer is therefore false even for an achievement the service knows as unlocked; a
// later call gives the checked state.
bool cVudavivAchievementHandler::IsAchivementUnlocked(int32_t id) {
    if (!m_Enabled)
        return false;
    const int i = FindEntry(id);
    if (i >= 0)
        return m_Entries[i].unlocked != 0;
    m_Entries.add().id = id;
    return false;
}

// Starts a report on every call but announces an id once per player. Two calls for id 7 create two
// reports and fire the events once. The entry is not marked unlocked here; OnWork does that when a
// report finishes without error.
void cVudavivAchievementHandler::SetUnlocked(int32_t id) {
    ++m_ChangeCounter;
    sReport& report = m_Reports.add();
    report.id = id;
    report.process = cVudavivUnlockAchievement::Create(id);
    int i = FindEntry(id);
    if (i < 0) {
        i = m_Entries.getCount();
        m_Entries.add().id = id;
    }
    if (m_Entries[i].announced)
        return;
    // Set before the events fire, so a handler that calls SetUnlocked for the same id does not
    // announce it again.
    m_Entries[i].announced = 1;
    m_UnlockEvent.Trigger(id);
    cVudavivAchievementEventBase::Trigger(id);
}

// Until a report or a check has marked the entry, each call sends another report.
void cVudavivAchievementHandler::SetUnlockedIfNot(int32_t id) {
    if (!IsAchivementUnlocked(id))
        SetUnlocked(id);
}

// Keeps the entries and clears only their unlocked marks, so every known id is checked again from
// the first. The announced marks stay; OnUserEvent clears those when the player is a new one.
void cVudavivAchievementHandler::Reset() {
    m_NextCheck = 0;
    PlatformLib::CancelProcess(m_RunningCheck);
    for (int i = 0; i < m_Entries.getCount(); ++i)
        m_Entries[i].unlocked = 0;
    ++m_ChangeCounter;
}

void cVudavivAchievementHandler::OnUserEvent(int kind) {
    if (kind == kUserLoggedOut) {
        m_Player = PlatformLib::OnlineID();
        return;
    }
    if (kind != kUserLoggedIn && kind != kUserChanged)
        return;
    // A repeated event for the player already held changes nothing, so it does not restart the
    // delay.
    if (m_Player.id == net.m_UserID.id)
        return;
    m_Player = net.m_UserID;
    m_CheckDelay = kCheckDelaySeconds;
    // m_ResetPlayer survives a logout. If player 5 leaves and returns, only the delay starts again
    // and the marks are kept; if player 6 comes instead, the marks are cleared and all checks
    // start over.
    if (m_ResetPlayer.id != m_Player.id) {
        m_ResetPlayer = m_Player;
        // A new player hears every announcement afresh.
        for (int i = 0; i < m_Entries.getCount(); ++i)
            m_Entries[i].announced = 0;
        Reset();
    }
}

// Picks up a player who signed in before this handler was listening; OnUserEvent ignores the call
// if that player is already held.
bool cVudavivAchievementHandler::OnStart(double) {
    if (net.m_UserID.id != m_Player.id)
        OnUserEvent(kUserLoggedIn);
    return true;
}

// Settles reports on every call, even with no player or during the delay, and then takes at most
// one step of the checks. Starting a check, taking its result and passing over an unlocked entry
// each use up a call.
bool cVudavivAchievementHandler::OnWork(double dt) {
    // Reports the service accepted mark their achievement; a failed one leaves it for the next
    // time it is earned.
    for (int i = 0; i < m_Reports.getCount();) {
        cVudavivUnlockAchievement* report = m_Reports[i].process.Get();
        if (report->GetState() != PlatformLib::eProcessState::Finished) {
            ++i;
            continue;
        }
        if (!report->HasError()) {
            const int entry = FindEntry(m_Reports[i].id);
            if (entry >= 0 && !m_Entries[entry].unlocked) {
                m_Entries[entry].unlocked = 1;
                ++m_ChangeCounter;
            }
        }
        // The next report moves into this index, so i is not advanced.
        m_Reports.removeAt(i);
    }
    if (m_Player.id == -1)
        return false;
    // The call that uses up the delay still returns. With steps of 0.4 s, 1.0 falls to 0.6, 0.2
    // and -0.2, and the fourth call goes on to the checks.
    if (m_CheckDelay > 0.0f) {
        m_CheckDelay -= float(dt);
        return false;
    }
    if (m_RunningCheck) {
        if (m_RunningCheck->GetState() != PlatformLib::eProcessState::Finished)
            return false;
        // The running check belongs to the entry at m_NextCheck, so that index must not move until
        // the result is taken. An error or a negative result leaves the entry locked, and the
        // index moves on regardless: the entry is not checked again until Reset.
        if (m_NextCheck < m_Entries.getCount() && !m_RunningCheck->HasError() && m_RunningCheck->GetResult())
            m_Entries[m_NextCheck].unlocked |= 1;
        m_RunningCheck = nullptr;
        ++m_NextCheck;
        ++m_ChangeCounter;
        return false;
    }
    // Ids noted later are appended behind this index, so they are picked up even after the list
    // has been run through once.
    if (m_NextCheck < m_Entries.getCount()) {
        if (m_Entries[m_NextCheck].unlocked)
            ++m_NextCheck;
        else
            m_RunningCheck = cVudavivCheckAchiProcess::Create(m_Entries[m_NextCheck].id);
    }
    return false;
}

// ---- the online seam's achievements -----------------------------------------------------------

void GameOnlineSeam::initAchievements() {
    cVudavivAchievementHandler* handler = cVudavivAchievementHandler::Get();
    handler->Init();
    handler->InitFullGame(true);
}

// Peek may return null; this and the other queries below then answer with zero, null or false.
int GameOnlineSeam::socialTrophyGroupCount() {
    cVudavivAchievementHandler* handler = cVudavivAchievementHandler::Peek();
    return handler ? handler->GetTrophyGroupCount() : 0;
}

const SocialTrophyGroup* GameOnlineSeam::socialTrophyGroup(int index) {
    cVudavivAchievementHandler* handler = cVudavivAchievementHandler::Peek();
    if (!handler || index < 0 || index >= handler->GetTrophyGroupCount())
        return nullptr;
    return &handler->GetSeamGroup(index);
}

bool GameOnlineSeam::achievementsEnabled() {
    cVudavivAchievementHandler* handler = cVudavivAchievementHandler::Peek();
    return handler && handler->AchievementsEnabled();
}

bool GameOnlineSeam::isAchievementUnlocked(int id) {
    cVudavivAchievementHandler* handler = cVudavivAchievementHandler::Peek();
    return handler && handler->IsAchivementUnlocked(id);
}

void GameOnlineSeam::setAchievementUnlocked(int id) {
    cVudavivAchievementHandler::Get()->SetUnlocked(id);
}

// The counter also rises after a check that found nothing new, so a different value means the
// state should be read again, not that an achievement was unlocked.
int GameOnlineSeam::achievementChangeCounter() {
    cVudavivAchievementHandler* handler = cVudavivAchievementHandler::Peek();
    return handler ? handler->GetChangeCounter() : 0;
}
