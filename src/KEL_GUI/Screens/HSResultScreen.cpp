/*
 * Ranks the players of a finished hot-seat game and brings up one panel per player, staggered in
 * time. The list filled through AddPlayer is sorted in place by Rank when the activation starts.
 * Place then turns each rank into a place number, and SetPlayer hands the panel its delays, clip
 * area and data. From there a panel runs its own phases in Update, while the screen's entering and
 * leaving are timed by the buttons' animation. The list outlives a deactivation with flags 255, so
 * the next activation can rank and place it again.
 */
#include "KEL_GUI/Screens/HSResultScreen.h"

#include "App/Applet.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELGUILog.h"
#include "Qo/EffectMaterial.h"

#include <cstring>

QO_RTI_DEFINE(cHSResultScreen, "cHSResultScreen");

namespace {

// Indexed by rank - 1, both for the screen's own textures and in the panels' SetData, so the order
// gold, silver, bronze must stay.
const char* const kRankTextures[3] = {"gui_rank_gold.qot", "gui_rank_silver.qot", "gui_rank_bronze.qot"};
// Portrait places by rank for four and three players; two stand as in landscape.
const int kPortraitPlaces[4] = {1, 2, 6, 7};

// Selects a clip by name without looping. With start false the clip is active but held, and the
// caller sets it going later through m_Playing. Without an animation or a clip of that name
// nothing changes.
void PlayIn(cGameGUIQOAnim* anim, const char* clip, bool start) {
    if (anim == nullptr)
        return;
    const int index = KELWidgets::ClipIndex(anim, clip);
    if (index < 0)
        return;
    anim->ActivateClip(index);
    anim->m_Playing = start;
    anim->m_Loop = false;
}

} // namespace

// ---- one player's panel -----------------------------------------------------------------------

cHSPlayerResultComponent::cHSPlayerResultComponent(GUI::cGUIComponentGroup* group,
                                                   Qo::SharedPointer<cGUIQOMovie>& movie,
                                                   const Qo::PureString& node, int id, float delay)
    : cBasicGUIComponent(group, movie, node, id), m_DelayIn(delay) {
    // Only the screen activates a panel.
    m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
}

void cHSPlayerResultComponent::SetupNodes() {
    KELWidgets::BindBelow(m_NodeOwner, m_Anim, "Anim");
    KELWidgets::BindBelow(m_NodeOwner, m_Panel, "Panel");
    KELWidgets::BindBelow(m_NodeOwner, m_RankIcon, "Panel.RankIcon");
    KELWidgets::BindBelow(m_NodeOwner, m_Name, "Panel.Name");
    KELWidgets::BindBelow(m_NodeOwner, m_Score, "Panel.Score");
    KELWidgets::BindBelow(m_NodeOwner, m_Material, "Panel.Material");
    if (!m_Anim.IsValid() || !m_Panel.IsValid() || !m_RankIcon.IsValid() || !m_Name.IsValid() ||
        !m_Score.IsValid())
        KELGUILogWarning("hot-seat result: player panel %n lacks Anim, Panel, RankIcon, Name or Score", m_ID);
    // A panel that is already active stays visible when its nodes are bound again.
    if (m_NodeOwner.IsValid() && (m_Flags & GUI::ComponentFlag_Active) == 0)
        m_NodeOwner.Hide();
}

void cHSPlayerResultComponent::Activate() {
    if ((m_Flags & GUI::ComponentFlag_Active) != 0)
        return;
    // ComponentFlag_Deactivating is set on the way in as well as on the way out. It marks a panel
    // whose clip has not run through yet, and Update takes it away at the end.
    m_Flags |= GUI::ComponentFlag_Active | GUI::ComponentFlag_Deactivating;
    m_NodeOwner.Show();
    // Held at first: Update starts the clip once the countdown has run out.
    PlayIn(KELWidgets::AnimOf(m_Anim), "in", false);
    m_Countdown = m_DelayIn;
    m_Phase = Phase_Waiting;
}

// Waiting counts down and then releases the held clip, Animating lasts until the clip has
// finished, Idle does nothing. The same two steps serve both directions, since Activate and
// Deactivate differ in the clip and the delay they set.
void cHSPlayerResultComponent::Update(float dt) {
    if (m_NodeOwner.m_Movie)
        m_NodeOwner.m_Movie->Process(0.0f);
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    switch (m_Phase) {
    case Phase_Waiting:
        m_Countdown -= dt;
        // The countdown has to fall below zero. With a delay of 0.05 and steps of 0.02 it goes
        // 0.03, 0.01, -0.01, so the clip starts on the third update.
        if (m_Countdown < 0) {
            if (anim != nullptr)
                anim->m_Playing = true;
            // The phase moves on even without an animation node, so such a panel does not stay in
            // Waiting.
            m_Phase = Phase_Animating;
        }
        break;
    case Phase_Animating:
        // The border is set again on each update of this phase, taken from the clip area that
        // SetPlayer handed over.
        if (m_ClipArea != nullptr && m_ClipArea->IsValid() && m_Panel.IsValid())
            m_Panel.SetWorldBorder(*m_ClipArea, 0);
        if (KELWidgets::Finished(anim)) {
            m_Phase = Phase_Idle;
            m_Flags &= ~uint32_t(GUI::ComponentFlag_Deactivating);
        }
        break;
    default:
        break;
    }
}

void cHSPlayerResultComponent::Deactivate() {
    if ((m_Flags & GUI::ComponentFlag_Active) == 0)
        return;
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    m_Flags |= GUI::ComponentFlag_Deactivating;
    // Held like the "in" clip. With four players the base is 0.20 and the delays in are 0.05,
    // 0.10, 0.15 and 0.20, so the ranks wait 0.15, 0.10, 0.05 and 0 before they leave.
    PlayIn(KELWidgets::AnimOf(m_Anim), "out", false);
    // The last panel leaves first.
    m_Countdown = m_DelayOutBase - m_DelayIn;
    m_Phase = Phase_Waiting;
}

// Ends the panel from whatever phase it is in, so it also serves when the "out" clip was cut
// short.
void cHSPlayerResultComponent::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | GUI::ComponentFlag_Deactivating);
    m_Phase = Phase_Idle;
    if (m_NodeOwner.m_Movie && m_NodeOwner.m_Movie->m_Shown) {
        // Undoes the SetTexture of SetData, so the plane goes back to its default picture before
        // the panel is hidden.
        if (cGUIQOPlaneNode* plane = m_RankIcon.IsValid() ? m_RankIcon.AsPlane() : nullptr)
            plane->SetDefaultTexture(true);
        m_NodeOwner.Hide();
    }
}

// The rank counts from 1 here, while GetPanel and SetPlayer count from 0. A missing text node or
// material skips just its own part, and the rest is still filled in.
void cHSPlayerResultComponent::SetData(int player, int rank, long long score, int32_t colour) {
    Qo::EmbeddedUcs2<128> name;
    name.format(KELWidgets::Text(Qo::PureString("HOT_SEAT_PLAYER")), player);
    if (KELWidgets::TextNodeOf(m_Name) != nullptr)
        m_Name.SetScaleText(name, 0, 0);
    unsigned short digits[64];
    Qo::StaticUcs2 text(digits, 64);
    getScoreString(score, text);
    if (KELWidgets::TextNodeOf(m_Score) != nullptr)
        m_Score.SetScaleText(text, 0, 0);
    // Rank 2 takes entry 1, the silver texture. A fourth player gets no icon, and an icon left
    // over from an earlier result is hidden.
    if (rank >= 1 && rank <= 3) {
        m_RankTexture.Create(Qo::PureString(kRankTextures[rank - 1]), true);
        m_RankTexture.Upload();
        if (cGUIQOPlaneNode* plane = m_RankIcon.IsValid() ? m_RankIcon.AsPlane() : nullptr)
            plane->SetTexture(&m_RankTexture);
        m_RankIcon.Show();
    } else {
        m_RankIcon.Hide();
    }
    if (colour == 0 || !m_Material.IsValid())
        return;
    // The cast gives null for a material of another kind; the index then stays -1 and the colour
    // is left alone.
    auto* material = dynamic_cast<Qo::EffectMaterial*>(m_Material.AsMaterial(0));
    const int index = material != nullptr ? material->findParameterIndexByName(Qo::PureString("color")) : -1;
    if (index < 0)
        return;
    // Splits 0xRRGGBB into three parts from 0 to 1: 0xFF8000 becomes 1.0, about 0.502 and 0.
    const float rgb[3] = {float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                          float(colour & 0xFF) / 255.0f};
    // Three floats are copied, so whatever follows them in the parameter keeps its value.
    std::memcpy(material->parameters[index].words, rgb, sizeof(rgb));
    // The parameter was written directly, past any setter, so the material has to be told that its
    // hash no longer fits.
    material->setHashStale();
}

// ---- the screen ----------------------------------------------------------------------------------

void cHSResultScreen::OnInitialize(Qo::LoadRepository& repository) {
    cDelayedActivationScreen::OnInitialize(repository);
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    GUI::cGUIComponentGroup* group = m_ComponentGroup;
    auto* restart = new cButtonSetButton(group, movie, Qo::PureString("Root.Restart"), Id_Restart, 0.05f);
    auto* home = new cButtonSetButton(group, movie, Qo::PureString("Root.Home"), Id_Home, 0.05f);
    for (int i = 0; i < MaxPlayers; ++i) {
        Qo::EmbeddedString<32> node;
        node.format(Qo::PureString("Root.Players.Player%n"), Qo::fs32(i + 1, 2, 2));
        // The pointer is not kept: GetPanel finds the panel again in the group by its id, 2 to 5.
        // The delays given here, 0.05 to 0.20, are replaced in SetPlayer.
        new cHSPlayerResultComponent(group, movie, node.getPureString(), Id_Player1 + i,
                                     kDelayStep * float(i + 1));
    }
    // The casts give both buttons one common type, which the braced list needs.
    for (cBasicNavComponent* button :
         {static_cast<cBasicNavComponent*>(restart), static_cast<cBasicNavComponent*>(home)})
        if (m_TouchHandler != nullptr)
            button->AddTo(m_TouchHandler);
    // Restart takes the focus first, as on the single game's result.
    if (m_NavigationLayout != nullptr)
        m_NavigationLayout->m_DefaultNode = &restart->m_NavNode;
    // Created here and uploaded in OnPostInitialize; the panels create textures of the same names
    // for themselves in SetData.
    for (int i = 0; i < 3; ++i)
        m_RankTextures[i].Create(Qo::PureString(kRankTextures[i]), false);
}

void cHSResultScreen::OnPostInitialize() {
    for (cGUIQOTexture& texture : m_RankTextures)
        texture.Upload();
    cDelayedActivationScreen::OnPostInitialize();
}

void cHSResultScreen::SetupNodes() {
    if (m_Screen == nullptr)
        return;
    const Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    m_PanelModel.Set(movie, Qo::PureString("Root.Panel"));
    m_ClipArea.Set(movie, Qo::PureString("Root.Panel.ContentClipArea"));
    m_Anim.Set(movie, Qo::PureString("Root.Anim"));
    m_ButtonsAnim.Set(movie, Qo::PureString("Root.Buttons.Anim"));
}

// Takes the rank from 0. The cast also gives null when the id belongs to something other than a
// panel: rank -1 would reach the Home button and yields null.
cHSPlayerResultComponent* cHSResultScreen::GetPanel(int rank) const {
    return m_ComponentGroup != nullptr ? dynamic_cast<cHSPlayerResultComponent*>(
                                             m_ComponentGroup->GetComponent(Id_Player1 + rank, nullptr))
                                       : nullptr;
}

// Goes by the player's number and not by the rank, so players keep their colour wherever they
// finish. An unknown number gives 0, which SetData takes as "leave the material as it is".
int32_t cHSResultScreen::ColorOf(int player) const {
    switch (player) {
    case 1:
        return m_Color1;
    case 2:
        return m_Color2;
    case 3:
        return m_Color3;
    case 4:
        return m_Color4;
    default:
        return 0;
    }
}

void cHSResultScreen::AddPlayer(int player, long long score) {
    if (m_PlayerCount >= MaxPlayers) {
        KELGUILogWarning("hot-seat result: player %n refused (at most %n)", player, int(MaxPlayers));
        return;
    }
    m_Players[m_PlayerCount].m_Player = player;
    m_Players[m_PlayerCount].m_Score = score;
    ++m_PlayerCount;
}

void cHSResultScreen::Rank() {
    // The highest score of the rest goes to each position in turn; among equal scores the one
    // standing first now.
    for (int i = 0; i + 1 < m_PlayerCount; ++i) {
        // Scores 50, 80, 80 of players 1, 2, 3: the first pass swaps players 1 and 2, the second
        // swaps players 1 and 3, leaving 2, 3, 1. A list already in order is not changed, so
        // ranking again on a re-activation is harmless.
        int best = i;
        for (int j = i + 1; j < m_PlayerCount; ++j)
            if (m_Players[j].m_Score > m_Players[best].m_Score)
                best = j;
        if (best != i) {
            const sHotSeatPlayer t = m_Players[i];
            m_Players[i] = m_Players[best];
            m_Players[best] = t;
        }
    }
}

void cHSResultScreen::Place() {
    // Ranks without a player must read 0 in GetPlace, also when the last result had more players.
    for (int& place : m_Places)
        place = 0;
    const int n = m_PlayerCount;
    const int orientation = GetOrientation();
    const bool portrait = orientation == 1 || orientation == 3;
    for (int i = 0; i < n; ++i) {
        // Spreads the panels evenly around place 4: two players get 3 and 5, three get 2, 4 and 6,
        // four get 1, 3, 5 and 7. The list holds at most four, so the places stay within 1 to 7.
        if (!portrait || n == 2)
            SetPlayer(i, 2 * i - n + 5, kDelayStep * float(i + 1));
        else if (n == 3 || n == 4)
            SetPlayer(i, kPortraitPlaces[i], kDelayStep * float(i + 1));
        else
            // One player (never written by the table runtime) stands in the middle.
            SetPlayer(i, 4, kDelayStep);
    }
}

// Sets up and starts the panel of one rank, counted from 0. It reads m_Players by rank, so Rank
// must have run before.
void cHSResultScreen::SetPlayer(int rank, int place, float delay) {
    cHSPlayerResultComponent* panel = GetPanel(rank);
    if (panel == nullptr)
        return;
    // The panel keeps this pointer into the screen and reads it in Update, so the screen has to
    // outlive the panel's updates.
    panel->m_ClipArea = &m_ClipArea;
    // The delays have to be in place before Activate, which copies m_DelayIn into its countdown.
    // On a panel that is still active Activate does nothing, and just the data and the place
    // change.
    panel->m_DelayIn = delay;
    panel->m_DelayOutBase = float(m_PlayerCount) * kDelayStep;
    panel->Activate();
    const sHotSeatPlayer& player = m_Players[rank];
    const int32_t colour = ColorOf(player.m_Player);
    panel->SetData(player.m_Player, rank + 1, player.m_Score, colour);
    m_Places[rank] = place;
    Qo::EmbeddedString<32> name;
    name.format(Qo::PureString("dummy_pos%n"), Qo::fs32(place, 2, 2));
    auto* root = dynamic_cast<cGUIQOModelNode*>(panel->m_NodeOwner.m_Node);
    auto* model = dynamic_cast<cGUIQOModelNode*>(m_PanelModel.m_Node);
    if (root == nullptr || model == nullptr)
        return;
    // The panel is hung below the panel model first, because the dummy named next is one of that
    // model's places.
    root->SetParent(model);
    root->SetPositionDummyName(name.getPureString());
}

void cHSResultScreen::StartActivation() {
    ActivateButtonLayer();
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim))
        KELWidgets::PoseAtEnd(anim, 0);
    PlayIn(KELWidgets::AnimOf(m_ButtonsAnim), "in", true);
    // Rank comes before Place, which takes the position in the list as the rank.
    Rank();
    Place();
    cGUISFXInterface& sfx = GetGUISFX();
    sfx.PlaySFX(sfx.GetSound(KELGUI::SFX_PageTurn));
}

// Entering is over when the buttons have come in; the panels may still be moving then.
bool cHSResultScreen::OnActivate(float) {
    return KELWidgets::Finished(KELWidgets::AnimOf(m_ButtonsAnim));
}

// The flags are kept because Deactivated, which gets none, needs them to decide about the player
// list.
void cHSResultScreen::Deactivate(int flags) {
    m_DeactivateFlags = flags;
    cDelayedActivationScreen::Deactivate(flags);
    PlayIn(KELWidgets::AnimOf(m_ButtonsAnim), "out", true);
}

// The base class is not asked until the buttons have gone out.
bool cHSResultScreen::OnDeactivate(float dt) {
    if (!KELWidgets::Finished(KELWidgets::AnimOf(m_ButtonsAnim)))
        return false;
    return cDelayedActivationScreen::OnDeactivate(dt);
}

void cHSResultScreen::Deactivated() {
    cDelayedActivationScreen::Deactivated();
    // With 255 the list is kept for the re-activation; otherwise it is emptied, and the next
    // result has to be filled in anew.
    if (m_DeactivateFlags != 255)
        m_PlayerCount = 0;
}

// The table restarts only when OnResumeGame agrees.
void cHSResultScreen::OnRestartTable() {
    if (OnResumeGame())
        RestartTable(true);
}

void cHSResultScreen::OnComponentEvent(int event, int id) {
    if (event != 0)
        return;
    if (id == Id_Restart)
        OnRestartTable();
    else if (id == Id_Home)
        ChangeToMainMenu();
}

bool cHSResultScreen::OnButtonEvent(GUI::sButtonEventData& event) {
    // Anything but a plain press is passed on as not handled, and so is a press of a button other
    // than 0 and 1.
    if (event.flags != GUI::ButtonFlag_Press)
        return false;
    if (event.button == 0) {
        // Enter answers the lit button; with none lit it restarts.
        if (m_NavigationLayout == nullptr || !m_NavigationLayout->OnButtonEvent(event))
            OnRestartTable();
        return true;
    }
    if (event.button == 1) {
        ChangeToMainMenu();
        return true;
    }
    return false;
}
