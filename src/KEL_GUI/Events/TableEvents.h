#pragma once

// Table events: what the running table and the screens around it report (a table prepared for
// play, a game begun, paused, resumed, restarted, left or ended, an achievement, the rating
// prompt's answers, a gameplay milestone of the table logic). Every table event captures the
// running table's context when it is made (context id, UTF-8 name, the telemetry clock's time
// stamp) and reads the rest from the running table when asked. A listener hears only the class
// it registered on: the session-start, resume and achievement dispatchers raise one concrete
// variant, and the base and the abstract records have no event at all.

#include "KEL_GUI/Events/ScreenEvents.h"

#include "Qo/String.h"

#include <stdint.h>

// The base of the table events: a plain record (created by name, never raised).
class cVudavivTableEventBase {
public:
    static tClassRTI s_ClassRTI;
    static void InitClassRTI(cClassRTIBase* record) {
        InitClass(record, static_cast<cVudavivTableEventBase*>(nullptr));
    }
    static cObjectPtr CreateObject() { return cObjectPtr(new cVudavivTableEventBase(), &s_ClassRTI); }
    static void DestroyObject(cObjectPtr& p) {
        delete static_cast<cVudavivTableEventBase*>(p.object);
        p = cObjectPtr();
    }
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cVudavivTableEventBase() {}

    cVudavivTableEventBase();

    Qo::String m_TableType;
    int m_ContextID = -1;
    sTableNameUTF8 m_Name;
    long long m_TimeStamp = 0;

    const Qo::String& GetTableType() const { return m_TableType; }
    // -2 when no table runs.
    int GetGameType() const;
    // Read now; the string table's empty text when no table runs.
    Qo::Ucs2 GetTableName() const;
    Qo::PureString GetTableNameUTF8() const {
        return Qo::PureString(reinterpret_cast<const char*>(m_Name.bytes), m_Name.count);
    }
    // True unless a game is in progress on the running table.
    bool GetGameEnded() const;
    bool HasCompetition() const;
    // The platform table id of the captured context id; the running table's own when the list
    // does not know it; -1 when no table runs.
    int GetTableUID() const;
    // The last component of the running table's path, without its extension.
    Qo::String GetTableEncodedName() const;
    // The game type when it is not 0, else 1; -1 when no table runs.
    int GetPlayerNum() const;
    // The booster and multiplier flags: nothing in this game grants them.
    bool HasBSE() const { return false; }
    bool HasEBE() const { return false; }
    bool HasBNE() const { return false; }
    bool HasXPMultiplier() const { return false; }
    bool Has24HXPMultiplier() const { return false; }
    long long GetTimeStamp() const { return m_TimeStamp; }
    // The running table logic's resource-owner report and checksum; empty and 0 without one.
    Qo::String GetUsedResourceOwners() const;
    unsigned GetGLCRC() const;

    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, const Qo::String&>(
            "TableType", nullptr, &D::GetTableType));
        record->AddProperty(new tManualRTIProperty<D, int>("GameType", nullptr, &D::GetGameType));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::Ucs2&, Qo::Ucs2>("TableName", nullptr, &D::GetTableName));
        record->AddProperty(
            new tManualRTIProperty<D, Qo::PureString>("TableNameUTF8", nullptr, &D::GetTableNameUTF8));
        record->AddProperty(new tManualRTIProperty<D, bool>("GameEnded", nullptr, &D::GetGameEnded));
        record->AddProperty(new tManualRTIProperty<D, bool>("HasCompetition", nullptr, &D::HasCompetition));
    }
};

// A table event class with its own emitter record, the base's properties after its parents.
#define QO_TABLE_EVENT_CLASS(Class, Parent)                                                                  \
    class Class : public Parent {                                                                            \
    public:                                                                                                  \
        QO_SCREEN_EVENT_RTI(Class)                                                                           \
        template <class D> static void InitClass(cClassRTIBase* record, D* p) {                              \
            tChildRTIClass::AddParent<cVudavivTableEventBase>(record, p);                                    \
        }                                                                                                    \
    };

// Abstract: its static Trigger raises the variant of the running game type (0 single play,
// 2 to 4 hot seat; nothing for other types or without a table).
class cVudavivStartSessionEvent {
public:
    static tAbstractClassRTI s_ClassRTI;
    static void Trigger();
};
QO_TABLE_EVENT_CLASS(cVudavivSingleGameSessionStartEvent, cVudavivTableEventBase)
QO_TABLE_EVENT_CLASS(cVudavivLocalHSGameSessionStartEvent, cVudavivTableEventBase)
QO_TABLE_EVENT_CLASS(cVudavivGameStartedEvent, cVudavivTableEventBase)

// 100 when the best is 0 or less, else score × 100 / best, clamped to 0..100.
int HighscorePercentage(long long best, long long score);

// The buy-in, coin and extra-ball events: kept for configuration, raised by nothing.
class cVudavivBuyInTokenPurchasedEvent : public cVudavivTableEventBase {
public:
    QO_SCREEN_EVENT_RTI(cVudavivBuyInTokenPurchasedEvent)
    cVudavivBuyInTokenPurchasedEvent();
    int m_TimeLeft = -1;
    Qo::PureString m_TestGroup;
    Qo::PureString m_SKU;
    long long m_Unexposed = 0;
    Qo::PureString m_UnexposedText = Qo::PureString("UNKNOWN");
    long long m_Amount = 0;
    long long m_BestScore = 0;
    long long m_Score = 0;
    bool m_RankingEnabled = true;
    int GetHighscorePerc() const { return HighscorePercentage(m_BestScore, m_Score); }
    Qo::PureString GetSKU() const { return m_SKU; }
    Qo::PureString GetTestGroup() const { return m_TestGroup; }
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cVudavivTableEventBase>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, int>("TimeLeft", &D::m_TimeLeft));
        record->AddProperty(new tSimpleRTIProperty<D, long long>("Amount", &D::m_Amount));
        record->AddProperty(new tManualRTIProperty<D, int>("HighscorePerc", nullptr, &D::GetHighscorePerc));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("RankingEnabled", &D::m_RankingEnabled));
        record->AddProperty(new tManualRTIProperty<D, Qo::PureString>("SKU", nullptr, &D::GetSKU));
        record->AddProperty(
            new tManualRTIProperty<D, Qo::PureString>("TestGroup", nullptr, &D::GetTestGroup));
    }
};

class cVudavivFailedBuyInEvent : public cVudavivTableEventBase {
public:
    QO_SCREEN_EVENT_RTI(cVudavivFailedBuyInEvent)
    int m_TimeLeft = -1;
    long long m_Price = 0;
    Qo::String m_Currency;
    long long m_Amount = 0;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cVudavivTableEventBase>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, int>("TimeLeft", &D::m_TimeLeft));
        record->AddProperty(new tSimpleRTIProperty<D, long long>("Price", &D::m_Price));
        record->AddProperty(new tSimpleRTIProperty<D, Qo::String>("Currency", &D::m_Currency));
        record->AddProperty(new tSimpleRTIProperty<D, long long>("Amount", &D::m_Amount));
    }
};

class cBuyInTokenEarnedEvent : public cVudavivTableEventBase {
public:
    QO_SCREEN_EVENT_RTI(cBuyInTokenEarnedEvent)
    int m_Num = 0;
    int m_Type = -1;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cVudavivTableEventBase>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, int>("Num", &D::m_Num));
        record->AddProperty(new tSimpleRTIProperty<D, int>("Type", &D::m_Type));
    }
};

#define QO_EXTRA_BALL_EVENT_CLASS(Class)                                                                     \
    class Class : public cVudavivTableEventBase {                                                            \
    public:                                                                                                  \
        QO_SCREEN_EVENT_RTI(Class)                                                                           \
        long long m_BestScore = 0;                                                                           \
        long long m_Score = 0;                                                                               \
        int m_TimeLeft = 0;                                                                                  \
        int m_TokensLeft = 0;                                                                                \
        long long m_Unexposed = 0;                                                                           \
        Qo::PureString m_UnexposedText = Qo::PureString("UNKNOWN");                                          \
        bool m_RankingEnabled = true;                                                                        \
        int GetHighscorePerc() const { return HighscorePercentage(m_BestScore, m_Score); }                   \
        template <class D> static void InitClass(cClassRTIBase* record, D* p) {                              \
            tChildRTIClass::AddParent<cVudavivTableEventBase>(record, p);                                    \
            record->AddProperty(                                                                             \
                new tManualRTIProperty<D, int>("HighscorePerc", nullptr, &D::GetHighscorePerc));             \
            record->AddProperty(new tSimpleRTIProperty<D, int>("TimeLeft", &D::m_TimeLeft));                 \
            record->AddProperty(new tSimpleRTIProperty<D, int>("TokensLeft", &D::m_TokensLeft));             \
            record->AddProperty(new tSimpleRTIProperty<D, bool>("RankingEnabled", &D::m_RankingEnabled));    \
        }                                                                                                    \
    };
QO_EXTRA_BALL_EVENT_CLASS(cVudavivExtraBallPurchasedEvent)
QO_EXTRA_BALL_EVENT_CLASS(cVudavivBuyInGiveUpEvent)

class cVudavivTryBuyInWithWatchAd : public cVudavivTableEventBase {
public:
    QO_SCREEN_EVENT_RTI(cVudavivTryBuyInWithWatchAd)
    long long m_BestScore = 0;
    long long m_Score = 0;
    int m_TimeLeft = 0;
    bool m_RankingEnabled = true;
    int GetHighscorePerc() const { return HighscorePercentage(m_BestScore, m_Score); }
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cVudavivTableEventBase>(record, p);
        record->AddProperty(new tManualRTIProperty<D, int>("HighscorePerc", nullptr, &D::GetHighscorePerc));
        record->AddProperty(new tSimpleRTIProperty<D, int>("TimeLeft", &D::m_TimeLeft));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("RankingEnabled", &D::m_RankingEnabled));
    }
};

// Raised at the end of every single-player game, before the game-over bookkeeping.
class cVudavivSingleGameEndEvent : public cVudavivTableEventBase {
public:
    QO_SCREEN_EVENT_RTI(cVudavivSingleGameEndEvent)
    long long m_Score = 0;
    long long m_Time = 0;
    long long m_ScoreSpeed = 0;
    long long m_BestOneMinute = 0;
    int m_LegalState = 0;
    bool m_BuyIn = false;
    cVudavivSingleGameEndEvent() {}
    // A negative legal state is stored as 0.
    cVudavivSingleGameEndEvent(long long score, long long time, long long scoreSpeed, long long bestOneMinute,
                               bool buyIn, int legalState)
        : m_Score(score), m_Time(time), m_ScoreSpeed(scoreSpeed), m_BestOneMinute(bestOneMinute),
          m_LegalState(legalState < 0 ? 0 : legalState), m_BuyIn(buyIn) {}
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cVudavivTableEventBase>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, long long>("Score", &D::m_Score));
        record->AddProperty(new tSimpleRTIProperty<D, long long>("Time", &D::m_Time));
        record->AddProperty(new tSimpleRTIProperty<D, long long>("ScoreSpeed", &D::m_ScoreSpeed));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("BuyIn", &D::m_BuyIn));
    }
};

QO_TABLE_EVENT_CLASS(cVudavivLocalHSGameEndEvent, cVudavivTableEventBase)
QO_TABLE_EVENT_CLASS(cVudavivRestartTableEvent, cVudavivTableEventBase)

// Abstract: its static Trigger raises the resume variant of the running game type, as the
// session start does.
class cVudavivResumeGameEvent {
public:
    static tAbstractClassRTI s_ClassRTI;
    static void Trigger();
};
QO_TABLE_EVENT_CLASS(cVudavivResumeSingleGameEvent, cVudavivTableEventBase)
QO_TABLE_EVENT_CLASS(cVudavivResumeLocalHSGameEvent, cVudavivTableEventBase)
QO_TABLE_EVENT_CLASS(cVudavivExitSessionEvent, cVudavivTableEventBase)
QO_TABLE_EVENT_CLASS(cVudavivPauseGameEvent, cVudavivTableEventBase)

class cBeatOwnHighscoreEvent {
public:
    QO_SCREEN_EVENT_RTI(cBeatOwnHighscoreEvent)
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cVudavivAchievementEventBase {
public:
    QO_SCREEN_EVENT_RTI(cVudavivAchievementEventBase)
    long long m_AchievementID = -1;
    cVudavivAchievementEventBase() {}
    explicit cVudavivAchievementEventBase(long long id) : m_AchievementID(id) {}
    // Raises the game variant when the running table's game is over, the table variant
    // otherwise, nothing without a table flow object.
    static void Trigger(long long achievementId);
    // The table selected in the collection; -1 when none.
    int GetTableUID() const;
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

#define QO_ACHIEVEMENT_EVENT_CLASS(Class)                                                                    \
    class Class : public cVudavivAchievementEventBase {                                                      \
    public:                                                                                                  \
        QO_SCREEN_EVENT_RTI(Class)                                                                           \
        Class() {}                                                                                           \
        explicit Class(long long id) : cVudavivAchievementEventBase(id) {}                                   \
        template <class D> static void InitClass(cClassRTIBase* record, D* p) {                              \
            tChildRTIClass::AddParent<cVudavivAchievementEventBase>(record, p);                              \
        }                                                                                                    \
    };
QO_ACHIEVEMENT_EVENT_CLASS(cVudavivAchievementGameEvent)
QO_ACHIEVEMENT_EVENT_CLASS(cVudavivAchievementTableEvent)

// The running table logic's resource-owner checksum and usage report, captured when made.
class cVudavivContentProgressEvent : public cVudavivTableEventBase {
public:
    QO_SCREEN_EVENT_RTI(cVudavivContentProgressEvent)
    cVudavivContentProgressEvent();
    unsigned m_CRC = 0;
    Qo::String m_Report;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cVudavivTableEventBase>(record, p);
    }
};

// The rating prompt's events: this game's score, the player's best before it and the
// profile's count of result screens, read when made.
class cRateUsEvent : public cVudavivTableEventBase {
public:
    cRateUsEvent() : cRateUsEvent(0, 0) {}
    cRateUsEvent(long long score, long long previousBest);
    long long m_PreviousBest = 0;
    long long m_Score = 0;
    int m_Counter = 0;
    // score × 100 / previous best; 100 when the previous best is 0 or less.
    float GetScorePercentage() const;
};

#define QO_RATE_US_EVENT_CLASS(Class)                                                                        \
    class Class : public cRateUsEvent {                                                                      \
    public:                                                                                                  \
        QO_SCREEN_EVENT_RTI(Class)                                                                           \
        Class() {}                                                                                           \
        Class(long long score, long long previousBest) : cRateUsEvent(score, previousBest) {}                \
        template <class D> static void InitClass(cClassRTIBase* record, D* p) {                              \
            tChildRTIClass::AddParent<cVudavivTableEventBase>(record, p);                                    \
        }                                                                                                    \
    };
QO_RATE_US_EVENT_CLASS(cRateUsPopupEvent)
QO_RATE_US_EVENT_CLASS(cRateUsCompletedEvent)
QO_RATE_US_EVENT_CLASS(cRateUsLaterEvent)
QO_RATE_US_EVENT_CLASS(cRateUsNeverEvent)

// A gameplay milestone of the table logic, named after a telemetry event type: the game's
// table id, score and balls played when made, and up to four texts (stopping at the first
// absent one).
class cMOKGameplayEvent {
public:
    QO_SCREEN_EVENT_RTI(cMOKGameplayEvent)
    enum { MaxParams = 4 };
    cMOKGameplayEvent() : cMOKGameplayEvent(Qo::PureString()) {}
    // A null view is absent; an empty one is present.
    explicit cMOKGameplayEvent(const Qo::PureString& name, const Qo::PureString& p1 = Qo::PureString(),
                               const Qo::PureString& p2 = Qo::PureString(),
                               const Qo::PureString& p3 = Qo::PureString(),
                               const Qo::PureString& p4 = Qo::PureString());
    Qo::PureString m_Name;
    int m_TableID = -1;
    long long m_Score = 0;
    int m_BallNumber = -1;
    Qo::PureString m_Params[MaxParams];
    int m_ParamCount = 0;
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

// The family's class names in registration order.
extern const char* const gTableEventClassNames[29];
