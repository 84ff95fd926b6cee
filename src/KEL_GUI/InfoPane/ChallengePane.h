#pragma once

// Two panes about a score to reach, with texts on "TopText", "BottomText" and "CenterText"
// ("TopBonusText" splits the top text, "Champion" marks the leader). The player shown beside
// them ("AvatarIcon" on "AvatarBG", "AvatarBlack" behind it) appears once the picture has
// loaded; until then the icon keeps its default picture and the pane its loading mark.
// The challenge pane: on the shown table's all-time board, the friend the player should beat
// next and how much is missing, that the player leads, or a message when there is nothing to
// show. Phases: 0 start, 1 waiting for the friends' view, 2 evaluated, 128 offline, 255 showing
// (evaluated again when the view changes).
// The king pane: the king of the player's circle on the super-score board, how much the player
// lacks, or that the player is king; independent of the table. Phases 0, 1, 255 and 128.

#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/InfoPane/InfoPane.h"
#include "KEL_GUI/Screens/ResultServices.h"

#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <cstdint>

class cScoreGoalPane : public cInfoPane {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cInfoPane>(record, p);
        record->AddProperty(new tComplexRTIProperty<D>("SignInKey", &D::m_SignInKey));
        record->AddProperty(new tComplexRTIProperty<D>("OfflineKey", &D::m_OfflineKey));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { Text_Top, Text_Bottom, Text_Centre, Text_TopBonus, TextCount };

    void OnInitialize(Qo::LoadRepository& repository) override;
    void SetupNodes() override;
    void OnPreRender() override;

    int GetPhase() const { return m_Phase; }
    int GetType() const { return m_Type; }
    int64_t GetNeeded() const { return m_Needed; }
    const Qo::Ucs2& GetText(int which) const { return m_Texts[which]; }
    bool IsChampionShown() const { return m_ChampionShown; }
    bool IsAvatarPending() const { return m_AvatarPending; }
    const cGUIQOMovieNodeOwner& GetAvatarNode(int which) const {
        return which == 0 ? m_AvatarBG : which == 1 ? m_AvatarIcon : m_AvatarBlack;
    }

    Qo::String m_SignInKey, m_OfflineKey;

protected:
    // Shows the texts (empty ones too), the crown, the loading mark and the avatar or not.
    void ShowTexts(const Qo::Ucs2 (&texts)[TextCount], bool champion, bool loading, bool avatar);
    // The sign-in key's text with an internet connection, else the offline key's.
    Qo::Ucs2 SignedOutText() const;
    bool HasTopBonus() const { return m_TopBonus.IsValid(); }
    // The avatar of that player, asked of the services; shown by the next ShowAvatarBG.
    void SetAvatar(int64_t onlineId);
    // Shows the avatar's nodes, its picture once loaded (pending until then).
    void ShowAvatarBG();
    // Hides them; with reset the icon gets its default picture.
    void HideAvatarBG(bool reset);
    // Each frame while showing: a pending picture that has loaded goes on the icon.
    void CheckAvatar();
    // Hides the avatar, lets its picture go and forgets the pending one.
    void ResetAvatar();

    uint8_t m_Phase = 0;
    uint8_t m_Type = 0;
    int64_t m_Needed = 0;

private:
    Qo::Ucs2 m_Texts[TextCount];
    bool m_ChampionShown = false;
    cSimpleLabelComponent* m_Labels[3] = {nullptr, nullptr, nullptr};
    cGUIQOMovieNodeOwner m_TopBonus, m_Champion;
    cGUIQOMovieNodeOwner m_AvatarBG, m_AvatarIcon, m_AvatarBlack;
    Qo::SharedPointer<TextureObject> m_AvatarObject;
    cGUIQOTexture m_AvatarTexture;
    bool m_AvatarPending = false;
};

class cChallengePane : public cScoreGoalPane {
public:
    QO_RTI_CONCRETE(cChallengePane)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cScoreGoalPane>(record, p);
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
    // Friends' data older than this (seconds) is asked again while the pane is shown.
    static constexpr int kShownMaxAge = 30;
    static constexpr int kMaxAge = 300;

    cChallengePane();
    void OnInitialize(Qo::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void Activate(int flags) override;
    void ProcessPane(bool online, int tableId, int tableIndex) override;
    Qo::Ucs2 GetHeaderText() const override;

private:
    void Reset();
    // Starts over on the same table's board.
    void ResetKeepingTable();
    void SetType(int type, bool force = false);
    void Evaluate();

    int32_t m_TableID = -1;
    int32_t m_Leaderboard = -1;
    Qo::SharedPointer<cFriendsLBNode> m_Node;
    uint32_t m_TimeSeen = 0;
    sFriendLBEntry m_Opponent;
};

class cVudavivKingPane : public cScoreGoalPane {
public:
    QO_RTI_CONCRETE(cVudavivKingPane)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cScoreGoalPane>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { Phase_Start = 0, Phase_Evaluated = 1, Phase_Offline = 128, Phase_Showing = 255 };
    enum {
        Type_Loading = 1,
        Type_Alone = 2,
        Type_FriendIsKing = 3,
        Type_PlayerIsKing = 4,
        Type_NoKing = 5,
        Type_SignedOut = 7,
    };
    // The king's board is asked again once older than this (seconds) while the pane is shown.
    static constexpr float kMaxAge = 300.0f;

    cVudavivKingPane();
    void OnInitialize(Qo::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void Activate(int flags) override;
    void ProcessPane(bool online, int tableId, int tableIndex) override;
    Qo::Ucs2 GetHeaderText() const override;

private:
    void Reset();
    void SetType(int type, bool force = false);

    int32_t m_TableID = -1;
    int32_t m_CounterSeen = 0;
    sKingView m_King;
};
