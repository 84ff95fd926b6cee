#pragma once

// The flow state of a running table: it builds the table's logic host (two in local split
// screen) on the loader thread, drives the pause menu and the frame of its table(s) in a
// fixed order on the main thread, runs the second table's physics on its own thread in
// lock-step with the main thread, and cross-fades the table music. At most one exists; while
// it does, m_Instance points to it.

#include "App/GameFlow.h"
#include "App/TableInfo.h"
#include "PlatformLib/DataBuffer.h"
#include "Qo/Config.h"
#include "Qo/String.h"
#include "Qo/Thread.h"
#include "Sound/SfxManager.h"
#include "ZIvozo/MOK/HotSeatMetaGame.h"

class GLTable;
class MOKServiceResolver;

class GameFlowObject_Table : public GameFlowObject {
public:
    static GameFlowObject_Table* m_Instance;
    static constexpr float musicFadeRate = 2.0f;
    // The friends leaderboard view fetched for every table, and how old its data may be.
    static constexpr int friendsView = 978836;
    static constexpr float leaderboardMaxAge = 300.0f;

    GameFlowObject_Table();
    ~GameFlowObject_Table() override;
    GameFlowObject_Table(const GameFlowObject_Table&) = delete;
    GameFlowObject_Table& operator=(const GameFlowObject_Table&) = delete;

    // Once, before the flow change. A game type outside -1 to 4 is refused with a log line
    // (false); nothing else is done then.
    bool setMetaInfo(TableInfo& info, int gameType, Qo::PureString tableModel, Qo::PureString scoreModel);
    void setGameType(int type);
    // Hot-seat play: the meta game, owned from now on (set after setMetaInfo).
    void setMetaGame(cVudavivMetaGame* game);
    // The slot of the first table, which a hot-seat meta game follows.
    GLTable* const* GetTableSlot() const { return &m_Table; }
    // The table guide's saved logic state, handed over while the guide runs; null when none.
    void SetGuideState(const PlatformLib::RCOReference<PlatformLib::DataBuffer>& state) {
        m_GuideState = state;
    }
    const PlatformLib::RCOReference<PlatformLib::DataBuffer>& GetGuideState() const { return m_GuideState; }

    // ---- flow operations ----
    int addTo(Qo::LoadRepository& repository) override;
    void initialize(Qo::UploadRepository& repository) override;
    void upload() override;
    void postInitialize() override;
    void removeFrom() override;
    void destroy() override;
    void process(float dt) override;
    void prerender() override;
    void render() override;
    void onPauseRequest() override;
    void onResume() override {}
    void onResolutionChanged() override;

    // From the pause menu: the running game starts over.
    void Restart();
    void ResetBoosters();
    bool hasActiveBooster();

    static void physicsThreadWrapper(void* object);
    void physicsThread();

    // ---- what the rest of the game reads ----
    GLTable* GetTable() const { return m_Table; }
    GLTable* GetSecondTable() const { return m_SecondTable; }
    cVudavivMetaGame* GetMetaGame() const { return m_MetaGame; }
    int GetGameType() const { return m_GameType; }
    const TableInfo& GetTableInfo() const { return m_TableInfo; }
    const Qo::Config& GetConfig() const { return m_Config; }
    Sfx GetMusicSound() const { return m_MusicSound; }
    const SfxInstance& GetBaseMusic() const { return m_BaseMusic; }
    const SfxInstance& GetCurrentMusic() const { return m_CurrentMusic; }
    const SfxInstance& GetPreviousMusic() const { return m_PreviousMusic; }
    const SfxInstance& GetOldestMusic() const { return m_OldestMusic; }
    bool IsInitialized() const { return m_Initialized; }
    bool IsPostInitialized() const { return m_PostInitialized; }
    bool IsPhysicsThreadRunning() const { return m_PhysicsThread.isRunning(); }

    // The logic hosts' service resolver (tests put doubles in; null in the game).
    MOKServiceResolver* resolver = nullptr;

#ifdef QO_TEST_HOOKS
    // Test builds only: the second table's physics runs on the main thread after the
    // first's, the reference a threaded run is compared with. Set before initialize.
    void TestRunSecondTableInline(bool on) {
        m_SecondInline = on;
    }
#endif

private:
    GLTable* buildTable(int mode);
    void hookMetaGame(GLTable& table, const char* layerName, int layer);
    void processMusic();
    void renderTables(int& flags);

    TableInfo m_TableInfo;
    Qo::String m_TableModel;
    Qo::String m_ScoreModel;
    int m_GameType = 0;
    GLTable* m_Table = nullptr;
    GLTable* m_SecondTable = nullptr;
    Qo::Config m_Config;
    Sfx m_MusicSound = -1;
    SfxInstance m_BaseMusic;
    SfxInstance m_CurrentMusic;
    SfxInstance m_PreviousMusic;
    SfxInstance m_OldestMusic;
    cVudavivMetaGame* m_MetaGame = nullptr;
    PlatformLib::RCOReference<PlatformLib::DataBuffer> m_GuideState;
    // The table GUI's view of the meta game.
    class MetaGameView : public Table::MetaGameView {
    public:
        bool isValid() override { return game && game->IsValid(); }
        bool isMultiplay() override { return game && game->IsMultiplay(); }
        int memberCount() override { return game ? game->GetMemberNum() : 0; }
        int colourOf(int player) override { return game ? game->GetColorOf(player) : player; }
        long long scoreOf(int player) override { return game ? game->GetScoreOf(player) : 0; }
        long long leaderScore() override { return game ? game->GetLeaderScore() : 0; }
        cVudavivMetaGame* game = nullptr;
    };
    MetaGameView m_MetaGameView;
    bool m_Initialized = false;
    Qo::SimpleSyncEvent m_PhysicsStart;
    Qo::SimpleSyncEvent m_PhysicsDone;
    Qo::Thread m_PhysicsThread;
    // The mailbox: written before the start event, read after the done event.
    bool m_PhysicsStop = false;
    float m_PhysicsFrameTime = 0;
    float m_SecondTimeScale = 1;
    bool m_SecondResult = false;
    bool m_PostInitialized = false;
    bool m_SecondInline = false;
};
