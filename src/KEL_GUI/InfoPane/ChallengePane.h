#pragma once

// The challenge pane: on the shown table's all-time board, the friend the player should beat
// next and how much is missing, that the player leads, or a message when there is nothing to
// show. Texts on "TopText", "BottomText" and "CenterText" ("TopBonusText" splits the top text,
// "Champion" marks the leader). Phases: 0 start, 1 waiting for the friends' view, 2 evaluated,
// 128 offline, 255 showing (evaluated again when the view changes).

#include "KEL_GUI/InfoPane/InfoPane.h"
#include "KEL_GUI/Screens/ResultServices.h"

#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <cstdint>

class cChallengePane : public cInfoPane {
public:
    QO_RTI_CONCRETE(cChallengePane)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cInfoPane>(record, p);
        record->AddProperty(new tComplexRTIProperty<D>("SignInKey", &D::m_SignInKey));
        record->AddProperty(new tComplexRTIProperty<D>("OfflineKey", &D::m_OfflineKey));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum {
        Phase_Start = 0,
        Phase_Waiting = 1,
        Phase_Evaluated = 2,
        Phase_Offline = 128,
        Phase_Showing = 255
    };
    enum {
        Type_Loading = 1,
        Type_Alone = 2,
        Type_Beat = 3,
        Type_Leader = 4,
        Type_NotRanked = 5,
        Type_SignedOut = 6,
    };
    enum { Text_Top, Text_Bottom, Text_Centre, Text_TopBonus, TextCount };
    // Friends' data older than this (seconds) is asked again while the pane is shown.
    static constexpr int kShownMaxAge = 30;
    static constexpr int kMaxAge = 300;

    void OnInitialize(Qo::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void OnPreRender() override;
    void Activate(int flags) override;
    void ProcessPane(bool online, int tableId, int tableIndex) override;
    Qo::Ucs2 GetHeaderText() const override;

    int GetPhase() const { return m_Phase; }
    int GetType() const { return m_Type; }
    int64_t GetNeeded() const { return m_Needed; }
    const Qo::Ucs2& GetText(int which) const { return m_Texts[which]; }
    bool IsChampionShown() const { return m_ChampionShown; }

    Qo::String m_SignInKey{"CHALLENGER_SIGN_IN"};
    Qo::String m_OfflineKey{"CHALLENGER_OFFLINE"};

private:
    void Reset();
    void SetType(int type, bool force = false);
    void Evaluate();
    void SetLabel(int which, const Qo::PureUcs2& text);

    uint8_t m_Phase = Phase_Start;
    uint8_t m_Type = 0;
    int32_t m_TableID = -1;
    int32_t m_Leaderboard = -1;
    Qo::SharedPointer<cFriendsLBNode> m_Node;
    uint32_t m_TimeSeen = 0;
    sFriendLBEntry m_Opponent;
    int64_t m_Needed = 0;
    Qo::Ucs2 m_Texts[TextCount];
    bool m_ChampionShown = false;
    cSimpleLabelComponent* m_Labels[3] = {nullptr, nullptr, nullptr};
    cGUIQOMovieNodeOwner m_TopBonus, m_Champion;
};
