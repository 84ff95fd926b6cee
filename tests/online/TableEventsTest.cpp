// The table, download and loading events: the families' order in the class registry, the
// answers without a running table, the dispatch by game type under a table flow object, the
// encoded table name, the percentages and pane views, the timed events on an injected
// uptime, read-only properties that ignore a set, and a raise that allocates only the table
// type's text.

#include "AnalyticsFixture.h"
#include "SchemaFixture.h"

#include "App/TableInfo.h"
#include "Events/TelemetrySeams.h"
#include "KEL_GUI/Events/DownloadEvents.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "PlatformLib/TelemetrySink.h"
#include "Qo/Time.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"
#include "support/CountingNew.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace onlinetest {
namespace {

TEST(TableEventsTest, BothFamiliesRegisterInTheirOrderAndEveryEmitterIsCreatedByName) {
    cClassRTIRegistry* registry = cClassRTIRegistry::GetInstance();
    // Starts again from -1 on each call, so the order is checked within a family and not between
    // the two. A failed ASSERT leaves only this lambda.
    auto check = [&](const char* const* names, int count) {
        int previous = -1;
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(names[i]);
            const int index = registry->FindClass(Qo::PureString(names[i]));
            ASSERT_GE(index, 0);
            EXPECT_GT(index, previous);
            previous = index;
            cClassRTIBase* record = registry->GetRecord(index);
            // Records that are not emitters have had their place in the order checked, but are not
            // created.
            if (dynamic_cast<tEventEmitterRTIClass*>(record) == nullptr)
                continue;
            cObjectPtr object = record->CreateObject();
            ASSERT_NE(object.object, nullptr);
            // Returned through the record that created it, which knows the object's real type.
            record->DestroyObject(object);
        }
    };
    // The counts have to match the arrays: a larger one would read past the end, a smaller one
    // would leave the last names unchecked.
    check(gTableEventClassNames, 29);
    check(gDownloadEventClassNames, 12);
    // The base is a plain record and the dispatchers' are abstract: nothing is raised through them.
    EXPECT_EQ(dynamic_cast<tEventEmitterRTIClass*>(&cVudavivTableEventBase::s_ClassRTI), nullptr);
    EXPECT_TRUE(cVudavivStartSessionEvent::s_ClassRTI.IsAbstract());
    EXPECT_TRUE(cVudavivResumeGameEvent::s_ClassRTI.IsAbstract());
}

TEST(TableEventsTest, WithoutATableTheEventsAnswerTheirDefaultsAndTheDispatchersRaiseNothing) {
    // A flow object left over from another test would change the answers below, so its absence is
    // checked first.
    ASSERT_EQ(GameFlowObject_Table::m_Instance, nullptr);
    cVudavivPauseGameEvent e;
    EXPECT_EQ(str(e.GetTableType()), "OWNED");
    EXPECT_EQ(e.m_ContextID, -1);
    EXPECT_EQ(e.m_Name.count, 0);
    // Without a table the type is -2, which differs from the -1 that a flow object can hold in the
    // next test.
    EXPECT_EQ(e.GetGameType(), -2);
    EXPECT_EQ(e.GetTableName().getLength(), 0);
    EXPECT_TRUE(e.GetGameEnded());
    EXPECT_FALSE(e.HasCompetition());
    EXPECT_EQ(e.GetTableUID(), -1);
    EXPECT_EQ(e.GetPlayerNum(), -1);
    EXPECT_EQ(e.GetGLCRC(), 0u);
    EXPECT_EQ(e.GetUsedResourceOwners().getLength(), 0);
    EXPECT_FALSE(e.Has24HXPMultiplier());
    cVudavivContentProgressEvent progress;
    EXPECT_EQ(progress.m_CRC, 0u);
    EXPECT_EQ(progress.m_Report.getLength(), 0);

    // These listen before the dispatchers are triggered, so an event of any of the four variants
    // would be recorded.
    Heard single(cVudavivSingleGameSessionStartEvent::s_ClassRTI),
        resume(cVudavivResumeSingleGameEvent::s_ClassRTI), table(cVudavivAchievementTableEvent::s_ClassRTI),
        game(cVudavivAchievementGameEvent::s_ClassRTI);
    cVudavivStartSessionEvent::Trigger();
    cVudavivResumeGameEvent::Trigger();
    cVudavivAchievementEventBase::Trigger(4);
    EXPECT_TRUE(single.events.empty() && resume.events.empty() && table.events.empty() &&
                game.events.empty());
}

TEST(TableEventsTest, TheGameTypeChoosesTheVariantAndThePlayerCount) {
    struct Case {
        int type;
        const char* variant; // "single", "hot seat" or none
        int players;
    };
    // Type 0 is the single game, and for 2 to 4 the type is also the number of players. Types -1
    // and 1 raise neither variant, though 1 still answers one player.
    const Case cases[] = {{0, "single", 1},   {2, "hot seat", 2}, {3, "hot seat", 3},
                          {4, "hot seat", 4}, {-1, "", -1},       {1, "", 1}};
    GameFlowObject_Table flow;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        flow.setGameType(c.type);
        // Made anew for each case, so the counts start at zero.
        Heard startSingle(cVudavivSingleGameSessionStartEvent::s_ClassRTI),
            startHS(cVudavivLocalHSGameSessionStartEvent::s_ClassRTI),
            resumeSingle(cVudavivResumeSingleGameEvent::s_ClassRTI),
            resumeHS(cVudavivResumeLocalHSGameEvent::s_ClassRTI);
        cVudavivStartSessionEvent::Trigger();
        cVudavivResumeGameEvent::Trigger();
        const std::string variant = c.variant;
        EXPECT_EQ(startSingle.events.size(), variant == "single" ? 1u : 0u);
        EXPECT_EQ(resumeSingle.events.size(), variant == "single" ? 1u : 0u);
        EXPECT_EQ(startHS.events.size(), variant == "hot seat" ? 1u : 0u);
        EXPECT_EQ(resumeHS.events.size(), variant == "hot seat" ? 1u : 0u);
        EXPECT_EQ(cVudavivPauseGameEvent().GetPlayerNum(), c.players);
    }
    // A flow object without a logic host: during play, so the table variant.
    Heard table(cVudavivAchievementTableEvent::s_ClassRTI), game(cVudavivAchievementGameEvent::s_ClassRTI);
    long long id = 0;
    // Copies the id while the event is being raised, so nothing is read from the event object
    // afterwards.
    table.look = [&](void* object) {
        id = static_cast<cVudavivAchievementTableEvent*>(object)->m_AchievementID;
    };
    cVudavivAchievementEventBase::Trigger(7);
    EXPECT_EQ(table.events.size(), 1u);
    EXPECT_EQ(id, 7);
    EXPECT_TRUE(game.events.empty());
}

TEST(TableEventsTest, TheEncodedNameIsThePathsLastComponentWithoutItsExtension) {
    // A trailing slash does not count as an empty last component, and a backslash separates like a
    // slash. "pack.qop|tables\abc" gives "abc", so the archive's own extension does not cut the
    // name short.
    const std::pair<const char*, const char*> cases[] = {{"data/tables/abc/", "abc"},
                                                         {"data/tables/abc.qop", "abc"},
                                                         {"pack.qop|tables\\abc", "abc"},
                                                         {"abc", "abc"},
                                                         {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        GameFlowObject_Table flow;
        TableInfo info;
        info.rootPath = Qo::String(c.first);
        info.contextId = 5;
        ASSERT_TRUE(flow.setMetaInfo(info, 0, Qo::PureString(""), Qo::PureString("")));
        EXPECT_EQ(str(cVudavivExitSessionEvent().GetTableEncodedName()), c.second);
    }
}

TEST(TableEventsTest, PercentagesAndPaneViews) {
    // The first argument is the score to reach. With 0 there is nothing to divide by and the
    // answer is 100; 250 of 200 is held at 100, 50 of 200 gives 25, and a negative score gives 0.
    EXPECT_EQ(HighscorePercentage(0, 50), 100);
    EXPECT_EQ(HighscorePercentage(200, 250), 100);
    EXPECT_EQ(HighscorePercentage(200, 50), 25);
    EXPECT_EQ(HighscorePercentage(200, -50), 0);
    EXPECT_FLOAT_EQ(cRateUsNeverEvent(70, 0).GetScorePercentage(), 100.0f);
    // Here the player's score comes first, the reverse of HighscorePercentage: 70 of 200 is 35.
    EXPECT_FLOAT_EQ(cRateUsNeverEvent(70, 200).GetScorePercentage(), 35.0f);

    // The percentage is the second number's share of both together: 10 of 30 + 10 is 25, 5 of 0 +
    // 5 is 100, and 0 of 5 + 0 is 0.
    const std::pair<std::pair<int, int>, int> unlocks[] = {{{0, 5}, 100}, {{5, 0}, 0}, {{30, 10}, 25}};
    for (const auto& u : unlocks) {
        cVudavivWTUnlockTableForCoinsEvent e;
        e.m_First = u.first.first;
        e.m_Second = u.first.second;
        EXPECT_EQ(e.GetUnlockPerc(), u.second) << u.first.first << "," << u.first.second;
    }
    // The pane's name chooses the view number, and a name that is not known gives 0.
    const std::pair<const char*, int> panes[] = {
        {"LocalLBPane", 1}, {"LBPane", 2}, {"SuperscorePane", 3}, {"WizardscorePane", 4}, {"OtherPane", 0}};
    for (const auto& p : panes) {
        cLeaderboardFilterChangedEvent e(-1, Qo::PureString(p.first));
        EXPECT_EQ(e.m_View, p.second) << p.first;
        EXPECT_EQ(e.m_Filter, 99);
        EXPECT_EQ(e.GetTableUID(), -1);
    }
    // A negative legal state is stored as 0, while 2 is kept as it is.
    EXPECT_EQ(cVudavivSingleGameEndEvent(1, 2, 3, 4, false, -3).m_LegalState, 0);
    EXPECT_EQ(cVudavivSingleGameEndEvent(1, 2, 3, 4, false, 2).m_LegalState, 2);
}

// Global because the uptime source is a plain function pointer. The test moves time by assigning
// to it.
int64_t uptime = 0;
int64_t fakeUptime() {
    return uptime;
}

TEST(TableEventsTest, TimedEventsMeasureOnTheUptimeAndTheLoadIsReportedOncePerStart) {
    Qo::BigTime::setUptimeSource(&fakeUptime);
    // One second is 2 to the power of 24 units of the uptime, so half a second below is exact.
    const int64_t second = int64_t(1) << 24;
    cVudavivDownloadTableFinishedEvent download;
    EXPECT_EQ(download.GetElapsedTimeInSeconds(), 0.0f) << "not started";
    uptime = 10 * second;
    download.Start(3);
    // 22.5 seconds less the start at 10 gives the 12.5 expected below.
    uptime = 22 * second + second / 2;
    download.Finished(0);
    EXPECT_FLOAT_EQ(download.GetElapsedTimeInSeconds(), 12.5f);
    // The source is static, so it is taken out again; later code would otherwise go on reading the
    // frozen test value.
    Qo::BigTime::setUptimeSource(nullptr);

    Heard loaded(cVudavivTableLoadedEvent::s_ClassRTI);
    cVudavivTableLoadedEvent load;
    load.Start(true);
    load.Finished();
    // Finished reports only after a Start: this second call raises nothing, and the next Start,
    // with the other flag value, allows one more report.
    load.Finished();
    EXPECT_EQ(loaded.events.size(), 1u);
    load.Start(false);
    load.Finished();
    EXPECT_EQ(loaded.events.size(), 2u);
}

TEST(TableEventsTest, AReadOnlyPropertyIgnoresASetAndAFieldPropertyTakesIt) {
    cClassRTIRegistry::GetInstance()->Initialize();
    cVudavivSingleGameEndEvent e(100, 1, 1, 1, false, 0);
    cObjectPtr p(&e, &cVudavivSingleGameEndEvent::s_ClassRTI);
    // The cast gives null both when the property is missing and when its value has another type,
    // so the asserts below cover the name and the type together.
    auto* gameType = dynamic_cast<tRTIPropertyBase<int>*>(
        cVudavivSingleGameEndEvent::s_ClassRTI.GetProperty(Qo::PureString("GameType")));
    auto* score = dynamic_cast<tRTIPropertyBase<long long>*>(
        cVudavivSingleGameEndEvent::s_ClassRTI.GetProperty(Qo::PureString("Score")));
    ASSERT_NE(gameType, nullptr);
    ASSERT_NE(score, nullptr);
    gameType->SetProperty(p, 3);
    // Still the answer without a table, not the 3 just set: the value is computed on reading and
    // the set is dropped. Score is backed by a field, so its set shows in the event.
    EXPECT_EQ(gameType->GetProperty(p), -2);
    score->SetProperty(p, 250);
    EXPECT_EQ(e.m_Score, 250);
}

TEST(TableEventsTest, RaisingATableEventAllocatesOnlyItsTableTypeText) {
    GameFlowObject_Table flow;
    TableInfo info;
    // Has no terminating zero; the length of 5 is passed along with it.
    const unsigned short name[] = {'N', 'i', 'g', 'h', 't'};
    info.name = Qo::Ucs2(Qo::PureUcs2(name, 5));
    ASSERT_TRUE(flow.setMetaInfo(info, 0, Qo::PureString(""), Qo::PureString("")));
    // The first raise makes what lives for the process (the telemetry clock's sources).
    cVudavivSingleGameEndEvent(1, 2, 3, 4, false, 0).Trigger();
    cVudavivPauseGameEvent().Trigger();
    qotest::AllocationCounter counter;
    cVudavivSingleGameEndEvent(1, 2, 3, 4, false, 0).Trigger();
    cVudavivPauseGameEvent().Trigger();
    // Two events are raised while counting, so two allocations are the most allowed.
    EXPECT_LE(counter.allocations(), 2) << "one table-type text per event";
}

TEST(TableEventsTest, AGameplaySeamWithAnEmptySecondTextCarriesOnlyTheFirst) {
    Heard heard(cMOKGameplayEvent::s_ClassRTI);
    // Starts at -1, so an event that was never raised cannot be mistaken for one with no
    // parameters.
    int count = -1;
    heard.look = [&](void* object) { count = static_cast<cMOKGameplayEvent*>(object)->m_ParamCount; };
    gameTelemetrySeam().gameplayEvent(Qo::PureString("MissionStart"), Qo::PureString("first"),
                                      Qo::PureString(""), Qo::PureString("third"), Qo::PureString("fourth"));
    // The empty second text ends the list, so "third" and "fourth" are dropped although they are
    // not empty. The event's name is not counted as a parameter.
    EXPECT_EQ(count, 1);
}

} // namespace
} // namespace onlinetest
