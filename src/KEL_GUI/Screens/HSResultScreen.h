#pragma once

// The hot-seat result screen ("HSResultScreen"): ranks the 2 to 4 players of a local game by
// score, gives the first three a gold, silver or bronze rank icon, shows each player's name and
// score on a panel in the player's colour at one of seven places of the panel model, and offers
// Restart and Home. The table runtime fills the player list (last player first) and activates it.

#include "GUI/GUIBasicComponent.h"
#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"

#include <cstdint>

// One player's panel: "Anim" (clips "in" and "out"), "Panel" with "RankIcon", "Name", "Score"
// and the optional "Material" that carries the panel colour.
class cHSPlayerResultComponent : public cBasicGUIComponent {
public:
    enum { Phase_Waiting = 0, Phase_Animating = 1, Phase_Idle = 2 };

    cHSPlayerResultComponent(GUI::cGUIComponentGroup* group, Qo::SharedPointer<cGUIQOMovie>& movie,
                             const Qo::PureString& node, int id, float delay);

    void SetupNodes() override;
    void PostInitialize() override { SetupNodes(); }
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;

    // Name "HOT_SEAT_PLAYER" with the number, the score, the rank's medal (1 to 3) and the colour
    // (0xRRGGBB; 0 keeps the material's own).
    void SetData(int player, int rank, long long score, int32_t colour);

    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOMovieNodeOwner m_Panel;
    cGUIQOMovieNodeOwner m_RankIcon;
    cGUIQOMovieNodeOwner m_Name;
    cGUIQOMovieNodeOwner m_Score;
    cGUIQOMovieNodeOwner m_Material;
    cGUIQOTexture m_RankTexture;
    float m_DelayIn = 0;
    float m_DelayOutBase = 0;
    float m_Countdown = 0;
    int32_t m_Phase = Phase_Idle;
    const cGUIQOMovieNodeOwner* m_ClipArea = nullptr;
};

class cHSResultScreen : public cDelayedActivationScreen {
public:
    QO_RTI_CONCRETE(cHSResultScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, int>("Color1", &D::m_Color1));
        record->AddProperty(new tSimpleRTIProperty<D, int>("Color2", &D::m_Color2));
        record->AddProperty(new tSimpleRTIProperty<D, int>("Color3", &D::m_Color3));
        record->AddProperty(new tSimpleRTIProperty<D, int>("Color4", &D::m_Color4));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { Id_Restart = 0, Id_Home = 1, Id_Player1 = 2, MaxPlayers = 4 };
    static constexpr float kDelayStep = 0.05f;

    struct sHotSeatPlayer {
        int32_t m_Player = 0;
        int64_t m_Score = 0;
    };

    void OnInitialize(Qo::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float) override {}
    void Deactivate(int flags) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;

    // The table runtime's list: cleared, then one entry per player.
    void ClearPlayers() { m_PlayerCount = 0; }
    // A fifth entry is refused (logged).
    void AddPlayer(int player, long long score);
    void SetPlayer(int rank, int place, float delay);
    void OnRestartTable();

    int GetPlayerCount() const { return m_PlayerCount; }
    const sHotSeatPlayer& GetPlayer(int i) const { return m_Players[i]; }
    cHSPlayerResultComponent* GetPanel(int rank) const;
    // The place the panel of a rank was put at; 0 none.
    int GetPlace(int rank) const { return rank >= 0 && rank < MaxPlayers ? m_Places[rank] : 0; }

    int32_t m_Color1 = 0;
    int32_t m_Color2 = 0;
    int32_t m_Color3 = 0;
    int32_t m_Color4 = 0;
    int32_t ColorOf(int player) const;

private:
    void Rank();
    void Place();

    sHotSeatPlayer m_Players[MaxPlayers];
    int32_t m_PlayerCount = 0;
    int32_t m_Places[MaxPlayers] = {0, 0, 0, 0};
    int m_DeactivateFlags = 0;
    cGUIQOMovieNodeOwner m_PanelModel;
    cGUIQOMovieNodeOwner m_ClipArea;
    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOMovieNodeOwner m_ButtonsAnim;
    cGUIQOTexture m_RankTextures[3];
};
