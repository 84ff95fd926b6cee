/*
 * Connects the game's screens and layers to the online code. Each screen asks an abstract services
 * interface; the classes here implement those interfaces by passing the calls on to the network
 * state, the game server, the catalogue, the ranking system and the caches, and
 * installOnlineServices registers one lasting object of each. GameOnlineSeam does the same for the
 * application's start, frame step and shutdown. installPlayerService supplies the service that
 * netUpdate then drives, and the answers that update delivers move the requests and the online
 * state forward.
 */
#include "Network/OnlineSeams.h"

#include "App/SocialSeams.h"
#include "Catalogue/BundleLayer.h"
#include "Catalogue/BuyTableProcess.h"
#include "Catalogue/CatalogueSeam.h"
#include "Catalogue/CrossPromotionManager.h"
#include "Catalogue/DeleteTableProcess.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/RestoreTablesProcess.h"
#include "Events/MetricStat.h"
#include "Events/SessionEvents.h"
#include "KEL_GUI/Components/CollectionServices.h"
#include "KEL_GUI/Components/MenuServices.h"
#include "KEL_GUI/Events/DownloadEvents.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "KEL_GUI/InfoPane/InfoPaneLayer.h"
#include "KEL_GUI/KELMenuObject.h"
#include "KEL_GUI/Layers/AchievementLayers.h"
#include "KEL_GUI/Layers/InGameGUILayer.h"
#include "KEL_GUI/Screens/CollectionScreen.h"
#include "KEL_GUI/Screens/MenuScreen.h"
#include "KEL_GUI/Screens/PSP2/LBData.h"
#include "KEL_GUI/Screens/ResultServices.h"
#include "KEL_GUI/Screens/ScreenServices.h"
#include "Network/GameCenter.h"
#include "Network/GameCenterProcesses.h"
#include "Network/LocalPlayerService.h"
#include "Network/Net.h"
#include "Network/TextureManager.h"
#include "Network/VudavivKingInfoHolder.h"
#include "Network/VudavivRZTHandler.h"
#include "Network/VudavivScoreboardViewer.h"
#include "Process/OrskGameServer/OGSUserProcess.h"
#include "Process/OrskGameServer/ORSKGameServer.h"
#include "Process/VN/VNOnlineConfig.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

void GameOnlineSeam::ensureOnlineConfig() {
    cVNOnlineConfig::Get();
}

bool GameOnlineSeam::tutorialEnabled() {
    return cVNOnlineConfig::Get()->IsTutorialEnabled();
}

bool GameOnlineSeam::tutorialForced() {
    return cVNOnlineConfig::Get()->IsForceTutorialPopUp();
}

void GameOnlineSeam::disableRztDisplay() {
    gRZTHandler.DisableDisplay();
}

void GameOnlineSeam::enableRztDisplay() {
    gRZTHandler.EnableDisplay();
}

void GameOnlineSeam::netInit() {
    net.Init();
}

// Runs the player service as well as the connection poll. With no service installed only the poll
// runs.
void GameOnlineSeam::netUpdate() {
    // The service's answers first, so the online state sees a sign-in in the same step.
    if (PlayerService* service = GameCenter::GetService())
        service->Update();
    net.Update();
}

// Returns an own copy, so a later change of the name does not reach the caller's text.
Qo::Ucs2 GameOnlineSeam::userOnlineName() {
    return Qo::Ucs2(net.GetUserOnlineName());
}

void GameOnlineSeam::rankingInit() {
    gRankingSystem.Init();
}

void GameOnlineSeam::rankingDestroy() {
    gRankingSystem.Destroy();
}

void GameOnlineSeam::ensureUserProcess() {
    cQPiOSOGSUserProcess::Get();
}

void GameOnlineSeam::initGameServer() {
    gORSKGameServer.Init();
}

// The login handler is taken off first, so it hears no state event while the server is being
// destroyed.
void GameOnlineSeam::destroyGameServer() {
    m_loginChanged.Unregister();
    gORSKGameServer.Destroy();
}

bool GameOnlineSeam::isSignedIn() {
    return gORSKGameServer.IsSignedIn();
}

// The handler receives the game server's state events with their number as they come;
// m_loginChanged keeps the registration until destroyGameServer drops it.
void GameOnlineSeam::onLoginChanged(Qo::Delegate<void(int)> handler) {
    m_loginChanged.Register(gORSKGameServer.m_StateEvent, handler);
}

// Made at the first call and kept to the end of the program, so the services below can fetch it
// whenever they need it.
GameOnlineSeam& gameOnlineSeam() {
    static GameOnlineSeam instance;
    return instance;
}

namespace {

// Turns the menus' tutorial steps into metric events, each built on the spot and triggered at
// once, and reads the tutorial switches from the online configuration.
class OnlineMenuServices : public cMenuServices {
public:
    bool IsEnabledTutorialSkipButton() override {
        return cVNOnlineConfig::Get()->IsEnabledTutorialSkipButton();
    }
    void TutorialSkipped() override { cTutorialSkippedEvent().Trigger(); }
    void TutorialEnded(float elapsedSeconds) override { cTutorialEndEvent(elapsedSeconds).Trigger(); }
    // This is the game server's account number. The player id that Net keeps is a different one
    // and is what the result and leaderboard services hand out.
    uint64_t GetUserID() override { return gORSKGameServer.GetUserID(); }
    void TableGuidePageChanged(int page) override { cTableGuidePageChangedEvent(page).Trigger(); }
};

class OnlineCollectionServices : public cCollectionServices {
public:
    // The age limit comes as whole numbers from the screens and is turned to float for
    // friendsNodeview, the same source the result screen's GetLBData uses.
    Qo::SharedPointer<cFriendsLBNode> GetLBData(int leaderboardId, int maxAge) override {
        return friendsNodeView(leaderboardId, float(maxAge));
    }
    bool HasTournament(int contextId) override { return catalogueHasTournament(contextId); }
    bool IsInstantEnterOnTouch() override { return cVNOnlineConfig::Get()->IsInstantEnterOnTouch(); }
    int GetAchievementCounter() override { return gameOnlineSeam().achievementChangeCounter(); }
    bool IsAchivementUnlocked(int achievementId) override {
        return gameOnlineSeam().isAchievementUnlocked(achievementId);
    }
};

// The trophy pictures of the game's trophy groups.
class OnlineAchievementLayerServices : public cAchievementLayerServices {
public:
    bool GetSocialTrophyPicture(int groupId, int index, Qo::String& path) override {
        GameOnlineSeam& seam = gameOnlineSeam();
        const SocialTrophyGroup* group = seam.socialTrophyGroup(seam.findSocialTrophyGroup(groupId));
        // An unknown group and an index outside its pictures are both answered with false, and
        // path is left as it was.
        if (!group || index < 0 || index >= group->entries.getCount())
            return false;
        path = group->entries[index].picturePath;
        return true;
    }
};

class OnlineMenuScreenServices : public cMenuScreenServices {
public:
    bool IsTutorialEnabledOnline() override { return cVNOnlineConfig::Get()->IsTutorialEnabled(); }
    bool IsInternet() override { return net.IsInternet(); }
    // Passes an empty callback, so the menu learns only from the return value: true when the
    // player is already online, false when a sign-in or the offline box was started.
    bool ForceSignInIfNeeded() override { return net.ForceSignInIfNeeded(Qo::Delegate<void(bool)>()); }
    Qo::PureString GetLegalAddress(int page) override { return catalogueLegalAddress(page); }
    // No pointer is kept, so the menu can neither follow nor cancel the deletion from here.
    void StartDeleteTable(int tableId) override { new cDeleteTableProcess(tableId); }
    // The purchase runs by itself; a refusal has shown its box.
    void StartBuyTable(int tableId, bool downloadOnly, bool update, bool checkVersion) override {
        (void)cBuyTableProcess::Create(tableId, downloadOnly, update, checkVersion);
    }
};

// A read of a leaderboard's ranks through the player service's top-scores request.
class RankFetch : public cLBRangeFetch {
public:
    // Starts the request at once. The process must not be null, which FetchRanks checks before it
    // makes this object; the reference held here keeps the result readable after the process has
    // ended.
    explicit RankFetch(const PlatformLib::RCOReference<cGetHighScoresProcess>& process) : m_Process(process) {
        m_Process->Start();
    }
    ~RankFetch() override {
        // Dropped while waiting: the request is no longer wanted.
        if (!IsFinished())
            m_Process->Cancel();
    }
    // Counts Stopped as an end too, so a screen polling this does not wait on for a request that
    // ended without finishing.
    bool IsFinished() const override {
        const PlatformLib::eProcessState state = m_Process->GetState();
        return state == PlatformLib::eProcessState::Finished || state == PlatformLib::eProcessState::Stopped;
    }
    // Stays false while the request runs, so it means something only once IsFinished is true. An
    // end without a result counts as failed even when the process reports no error; an empty board
    // does not, it has a result with no entries.
    bool HasFailed() const override {
        return IsFinished() && (m_Process->HasError() || m_Process->GetResult() == nullptr);
    }
    // Gives 0 for a failed request as well as for an empty board; HasFailed tells the two apart.
    int GetCount() const override {
        const PlatformLib::ScoreboardCache* cache = HasFailed() ? nullptr : m_Process->GetResult();
        return cache != nullptr ? cache->GetCount() : 0;
    }
    // i is the position among the rows fetched, from 0, not a rank; the rank is in the entry.
    // GetCount is 0 without a result, so the range check also guards the use of GetResult below.
    // Outside the range the caller gets a default entry.
    sFriendLBEntry GetEntry(int i) const override {
        sFriendLBEntry entry;
        if (i < 0 || i >= GetCount())
            return entry;
        const PlatformLib::ScoreboardEntry& e = m_Process->GetResult()->GetEntry(i);
        entry.m_OnlineName.set(e.user.text);
        entry.m_OnlineId = e.user.id;
        entry.m_Rank = e.rank;
        entry.m_Score = e.score;
        const Qo::PureString name = e.name.Get();
        entry.m_DisplayName.setAsUtf8(name.getText(), name.getLength());
        return entry;
    }

private:
    PlatformLib::RCOReference<cGetHighScoresProcess> m_Process;
};

class OnlineResultServices : public cResultServices {
public:
    // Copies the king's state into view for the result screen. Without a holder it returns false
    // and leaves view untouched, so the caller must not read it then.
    bool GetKing(sKingView& view) override {
        const VudavivKingInfoHolder* holder = VudavivKingInfoHolder::Peek();
        if (holder == nullptr)
            return false;
        view.m_State = holder->GetKingState();
        view.m_ChangeCounter = holder->GetChangeCounter();
        view.m_KingScore = holder->GetKingScore();
        const Qo::PureUcs2 name = holder->GetKingName();
        // At most 32 units are copied, so a name of 40 units keeps its first 32. The units are
        // written straight into the buffer, which is why the length has to be set afterwards.
        const int n = name.getLength() < 32 ? name.getLength() : 32;
        for (int i = 0; i < n; ++i)
            view.m_KingName.getBuffer()[i] = name.getUnits()[i];
        view.m_KingName.setLength(n);
        view.m_KingId = holder->GetKing().id;
        const FriendsLBInfoHolder::FriendLBNode* node = holder->GetNode();
        // The node can exist before its scores do, so both are checked before the data is used.
        view.m_HasData = node != nullptr && node->m_Data.Get() != nullptr;
        view.m_OwnScore = 0;
        if (view.m_HasData) {
            // The player may have no entry on this board; the index is then out of range and the
            // own score stays 0. A 0 can therefore also mean no score at all.
            const int own = node->m_Data->GetOwnIndex();
            if (own >= 0 && own < node->m_Data->GetCount())
                view.m_OwnScore = node->m_Data->GetEntry(own).score;
        }
        return true;
    }
    Qo::SharedPointer<TextureObject> GetFriendAvatarTexture(int64_t onlineId, int kind) override {
        // Peek does not make the manager. Until one exists the screen gets an empty pointer and
        // has to do without a picture.
        TextureManager* manager = TextureManager::Peek();
        if (manager == nullptr)
            return Qo::SharedPointer<TextureObject>();
        return manager->GetFriendAvatarTexture(PlatformLib::OnlineID(onlineId), kind);
    }
    void UpdateKingIfNeed(float maxAge) override {
        if (VudavivKingInfoHolder* holder = VudavivKingInfoHolder::Peek())
            holder->UpdateIfNeed(maxAge);
    }
    // The caller owns the returned fetch, and dropping it early cancels the request. Leaderboard
    // -1 yields no process and so an empty pointer; a count of 250 is cut to 100 by Create, so
    // callers should go by the fetch's GetCount and not by the count they asked for.
    Qo::SharedPointer<cLBRangeFetch> FetchRanks(int leaderboardId, int firstRank, int count) override {
        PlatformLib::RCOReference<cGetHighScoresProcess> process =
            cGetHighScoresProcess::Create(leaderboardId, firstRank, count);
        if (!process.Get())
            return Qo::SharedPointer<cLBRangeFetch>();
        return Qo::SharedPointer<cLBRangeFetch>(new RankFetch(process));
    }
    Qo::SharedPointer<cFriendsLBNode> GetLBData(int leaderboardId, int maxAge) override {
        return friendsNodeView(leaderboardId, float(maxAge));
    }
    bool IsInternet() override { return net.IsInternet(); }
    bool IsUserOnline() override { return net.IsUserOnline(); }
    bool IsOnlineRestricted() override { return false; }
    Qo::SharedPointer<cCrossPromotionBase> FindActivePromotion() override {
        return cCrossPromotionManager::Get()->FindActivePromotion();
    }
    // name receives the text form of the id, not the display name, which GetUserDisplayName gives.
    int64_t GetUserOnlineId(Qo::EmbeddedString<64>& name) override {
        name.set(net.m_UserID.text);
        return net.m_UserID.id;
    }
    Qo::PureUcs2 GetUserDisplayName() override { return net.GetUserOnlineName(); }
    bool ForceSignInIfNeeded(const Qo::Delegate<void(bool)>& done) override {
        return net.ForceSignInIfNeeded(done);
    }
    void SetCatalogueChangedHandler(const Qo::Delegate<void()>& handler) override {
        setCatalogueChangedHandler(handler);
    }
};

class OnlineScreenServices : public cScreenServices {
public:
    bool IsUserOnline() override { return net.IsUserOnline(); }
    // Pause, loading screen and restart close the frame statistics' window.
    void FlushMetrics() override { cMetricStat::Get()->OnFlush(); }
    // Leaving a running table for the main menu ends its game session.
    void TriggerExitSession() override {
        if (GameFlowObject_Table::m_Instance != nullptr)
            cVudavivExitSessionEvent().Trigger();
    }
    // The info-pane layers wherever a layers configuration declares them.
    void ActivateInfoPane(const Qo::PureString& name) override {
        if (cInfoPaneLayer* layer = InfoPaneLayer(name))
            layer->Activate(0);
    }
    void DeactivateInfoPane(const Qo::PureString& name) override {
        if (cInfoPaneLayer* layer = InfoPaneLayer(name))
            layer->Deactivate(0);
    }
    void AddInfoPaneNavNodes(cKELAutoNavCandidates& candidates) override {
        if (cInfoPaneLayer* layer = InfoPaneLayer(Qo::PureString("InfoPane")))
            layer->GetActiveExternalNavNodes(candidates);
    }

private:
    // The cast gives null both for a missing layer and for a layer of another kind under that
    // name. The pointer carries no ownership, so callers use it at once and do not store it.
    static cInfoPaneLayer* InfoPaneLayer(const Qo::PureString& name) {
        return dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(name).get());
    }
};

class OnlineCollectionScreenServices : public cCollectionScreenServices {
public:
    bool IsInternet() override { return net.IsInternet(); }
    bool ForceSignInIfNeeded(const Qo::Delegate<void(bool)>& done) override {
        return net.ForceSignInIfNeeded(done);
    }
    void OpenDashboard() override { gRankingSystem.OpenDashboard(); }
    void StartRestoreTables() override { new cMobileRestoreTablesProcess(); }
    Qo::SharedPointer<cCrossPromotionBase> FindActivePromotion() override {
        return cCrossPromotionManager::Get()->FindActivePromotion();
    }
    // The bundle button needs the page and a public bundle.
    bool HasPublicBundle() override {
        // Without the page there is nothing a button could open, so the bundles are not even
        // searched.
        if (BundlePage() == nullptr)
            return false;
        for (const Qo::SharedPointer<cBundleDefinition>& bundle : gPTSHandler.m_Bundles)
            if (bundle->IsPublic())
                return true;
        return false;
    }
    // Without the page the base class's answer is used. \"Button\" tells the page where it was
    // opened from.
    bool ActivateBundleLayer() override {
        cBundleLayer* page = BundlePage();
        if (page == nullptr)
            return cCollectionScreenServices::ActivateBundleLayer();
        page->Activate(Qo::PureString("Button"));
        return true;
    }

private:
    static cBundleLayer* BundlePage() {
        return dynamic_cast<cBundleLayer*>(GUI::gGUI.GetGUILayerByName(Qo::PureString("Bundles")).get());
    }
};

// The avatar cache follows the menus' graphics context; no cache yet, nothing to follow.
class OnlineContextTextures : public cKELContextTextures {
public:
    void OnUpload(Qo::GraphicsContext& context) override {
        if (TextureManager* manager = TextureManager::Peek())
            manager->OnUpload(&context);
    }
    void OnRemoveFrom(Qo::GraphicsContext& context) override {
        if (TextureManager* manager = TextureManager::Peek())
            manager->OnRemoveFrom(&context);
    }
};

// A leaderboards page's scoreboard viewer; the viewer's process ends with the page's category.
// The process is made at the first use, on the frame's thread: the screens are read from their
// files on the loader's thread, and the process manager is not for that thread.
class OnlineLBScoreViewer : public cLBScoreViewer {
public:
    // Keeps only the page size; making the viewer here would create its process on the loader's
    // thread.
    explicit OnlineLBScoreViewer(int pageSize) : m_PageSize(pageSize) {}
    // Looks at m_Viewer directly, since viewer() would make a process only to cancel it when the
    // page was never used.
    ~OnlineLBScoreViewer() override {
        if (m_Viewer)
            m_Viewer->Cancel();
    }
    bool SetScoreboardID(int32_t id) override { return viewer().SetScoreboardID(id); }
    int32_t GetScoreboardID() const override { return viewer().GetScoreboardID(); }
    bool SetFilter(int filter) override { return viewer().SetFilter(filter); }
    int GetFilter() const override { return viewer().GetFilter(); }
    bool SetMyCountry(bool flag) override { return viewer().SetMyCountry(flag); }
    bool GetMyCountry() const override { return viewer().GetMyCountry(); }
    int32_t GetScoreboardSize() const override { return viewer().GetScoreboardSize(); }
    int32_t GetVersion() const override { return viewer().GetVersion(); }
    bool IsLoading() const override { return viewer().IsLoading(); }
    const PlatformLib::ScoreboardEntry* GetEntry(int position) const override {
        return viewer().GetEntry(position);
    }
    int32_t GetUserRank() const override { return viewer().GetUserRank(); }
    void Reset() override { viewer().Reset(); }

private:
    // Every call of this class except the destructor comes through here, so even a plain getter
    // can create the process and belongs on the frame's thread.
    cVudavivScoreboardViewerBase& viewer() const {
        if (!m_Viewer)
            m_Viewer = cVudavivScoreboardViewerBase::Create(m_PageSize);
        return *m_Viewer;
    }

    int m_PageSize;
    // Mutable because the const getters may be the first use and then have to fill it.
    mutable PlatformLib::RCOReference<cVudavivScoreboardViewerBase> m_Viewer;
};

class OnlineLBScreenServices : public cLBScreenServices {
public:
    // Cheap to call while a screen is being read: no process exists until the viewer is first
    // asked something.
    Qo::SharedPointer<cLBScoreViewer> CreateViewer(int pageSize) override {
        return Qo::SharedPointer<cLBScoreViewer>(new OnlineLBScoreViewer(pageSize));
    }
    PlatformLib::OnlineID GetUserOnlineID() override { return net.m_UserID; }
};

// Forwards to the same RZT handler as GameOnlineSeam's two display calls, so the switch is shared
// between the table and the application.
class OnlineInGameServices : public cInGameServices {
public:
    void EnableRZTDisplay() override { gRZTHandler.EnableDisplay(); }
    void DisableRZTDisplay() override { gRZTHandler.DisableDisplay(); }
    void SetDashboardOrientation(int orientation) override {
        gRankingSystem.SetDashboardOrientation(orientation);
    }
};

} // namespace

// Reachable on its own besides being installed below; both ways give the same object.
cMenuServices& onlineMenuServices() {
    static OnlineMenuServices menu;
    return menu;
}

cScreenServices& onlineScreenServices() {
    static OnlineScreenServices screen;
    return screen;
}

// The setters are given bare addresses, so the objects are static and outlive the screens that use
// them. Calling this again registers the same objects once more and makes no new ones.
void installOnlineServices() {
    static OnlineCollectionServices collection;
    static OnlineMenuScreenServices menuScreen;
    static OnlineInGameServices inGame;
    static OnlineResultServices result;
    static OnlineCollectionScreenServices collectionScreen;
    static OnlineAchievementLayerServices achievementLayer;
    static OnlineContextTextures contextTextures;
    static OnlineLBScreenServices leaderboards;
    SetLBScreenServices(&leaderboards);
    SetAchievementLayerServices(&achievementLayer);
    SetKELContextTextures(&contextTextures);
    SetResultServices(&result);
    SetScreenServices(&onlineScreenServices());
    SetCollectionScreenServices(&collectionScreen);
    SetMenuServices(&onlineMenuServices());
    SetCollectionServices(&collection);
    SetMenuScreenServices(&menuScreen);
    SetInGameServices(&inGame);
}

// The service is built at the first call, which reads the alias setting and the scores file; a
// change of the setting after that has no effect until the next start. It signs nobody in by
// itself: that waits for an authenticate handler and the next netUpdate.
void installPlayerService() {
    static LocalPlayerService service(LocalPlayerService::DefaultFolder(),
                                      LocalPlayerService::AliasSetting());
    GameCenter::SetService(&service);
}
