/*
 * Keeps two labels, penalty and goal, in step with the running meta game while the in-game GUI is
 * up. The host's shown and hidden events, registered in PostInitialize, drive Activate and
 * Deactivate; between them Process works out the visibility again and lets WriteTexts refresh the
 * texts. m_TextsSet links these steps: while false, the next WriteTexts sets up both labels, and
 * once true it leaves only the clock to update. Initialize has to run before PostInitialize, which
 * works on the movie and labels made there.
 */
#include "KEL_GUI/Layers/MetaGameInfoLayer.h"

#include "App/Applet.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "KEL_GUI/VAVOZIParamHolder.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

#include <climits>
#include <cmath>

QO_GUI_LAYER_RTI_DEFINE(cMetaGameInfoLayer, "cMetaGameInfoLayer");

namespace {
cVAVOZIParamHolder* GameHost() {
    return dynamic_cast<cVAVOZIParamHolder*>(GUI::gGUI.m_Host);
}

// Null stands for three cases alike: no flow object, no meta game, or a game that is not
// multiplay-like. WriteTexts then switches the labels off.
cVudavivMetaGame* MultiplayLikeGame() {
    GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
    cVudavivMetaGame* game = flow != nullptr ? flow->GetMetaGame() : nullptr;
    return game != nullptr && game->IsMultiplayLike() ? game : nullptr;
}
} // namespace

cMetaGameInfoLayer::cMetaGameInfoLayer(const Qo::PureString& name, short priority, GLTable* table)
    : cVAVOZILayer(name), m_Table(table) {
    SetPriority(priority);
}

cMetaGameInfoLayer::~cMetaGameInfoLayer() {
    // The delegates are bound to this object, so they must leave the host's events before it goes,
    // even if Destroy was not called.
    m_ShownHandler.Unregister();
    m_HiddenHandler.Unregister();
}

void cMetaGameInfoLayer::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) {
    m_Movie = new cGUIQOMovie();
    m_Movie->Initialize(Qo::PureString("meta_game_gui.cfg"), repository, graphics, nullptr);
    m_Labels[0] =
        new cSimpleLabelComponent(&m_Group, m_Movie, Qo::PureString("Root.MultiplayPenalty"), 0, false);
    m_Labels[1] =
        new cSimpleLabelComponent(&m_Group, m_Movie, Qo::PureString("Root.MultiplayGoal"), 1, false);
    // WriteTexts activates the labels itself, once it knows that a multiplay-like game is running,
    // so their automatic activation is taken off.
    for (cSimpleLabelComponent* label : m_Labels)
        label->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
    m_Group.Initialize();
}

void cMetaGameInfoLayer::PostInitialize() {
    m_PlayTable = m_Table != nullptr ? m_Table->GetPlayTable() : nullptr;
    if (m_Movie) {
        m_Movie->PostInitialize();
        // Initialize passed a null scene because the play table is only looked up here; the labels
        // belong in that table's GUI scene.
        if (m_PlayTable != nullptr)
            m_Movie->SetScene(&m_PlayTable->guiScene);
    }
    // With a host of another type no event is registered, and the layer stays inactive until
    // Activate is called directly.
    if (cVAVOZIParamHolder* host = GameHost()) {
        m_ShownHandler.Register(
            host->InGameGUIShown,
            Qo::Delegate<void()>::create<cMetaGameInfoLayer, &cMetaGameInfoLayer::Activate>(*this));
        m_HiddenHandler.Register(
            host->InGameGUIHidden,
            Qo::Delegate<void()>::create<cMetaGameInfoLayer, &cMetaGameInfoLayer::Deactivate>(*this));
    }
    m_Group.PostInitialize();
}

void cMetaGameInfoLayer::Destroy() {
    m_ShownHandler.Unregister();
    m_HiddenHandler.Unregister();
    if (m_Movie)
        m_Movie->Hide();
}

// A display size below 2 hides the labels whatever else holds. At size 2 they show while the dot
// matrix is visible, and also without it as long as a game runs.
bool cMetaGameInfoLayer::ComputeShown() const {
    if (m_PlayTable == nullptr)
        return false;
    return m_PlayTable->GetDMSize() >= 2 && (m_PlayTable->dotMatrixVisible || m_PlayTable->gameRunning);
}

// Touches only the nodes, skipping labels not bound to one; activation and texts stay with
// WriteTexts.
void cMetaGameInfoLayer::ShowLabels(bool shown) {
    for (cSimpleLabelComponent* label : m_Labels) {
        if (label == nullptr || !label->m_NodeOwner.IsValid())
            continue;
        if (shown)
            label->m_NodeOwner.Show();
        else
            label->m_NodeOwner.Hide();
    }
}

void cMetaGameInfoLayer::Activate() {
    if (m_Movie)
        m_Movie->Show();
    m_Group.Activate();
    // The game or its limit may differ from last time, so both labels are set up afresh. Hiding
    // comes after this, so that it has the last word over the activation done in WriteTexts.
    m_TextsSet = false;
    WriteTexts();
    m_Active = true;
    m_LargeDisplay = m_PlayTable != nullptr && m_PlayTable->GetDMSize() > 1;
    m_Shown = ComputeShown();
    if (!m_Shown)
        ShowLabels(false);
}

void cMetaGameInfoLayer::Deactivate() {
    if (m_Movie && m_Movie->m_Shown)
        m_Movie->Hide();
    m_Active = false;
}

void cMetaGameInfoLayer::Process(float dt) {
    if (!m_Active)
        return;
    m_Group.Update(dt);
    const bool shown = ComputeShown();
    // A change in either direction asks for a full rewrite. After hiding, that rewrite waits until
    // the labels show again, since WriteTexts below runs only while m_Shown is set.
    if (shown != m_Shown) {
        m_Shown = shown;
        m_TextsSet = false;
        ShowLabels(shown);
    }
    if (m_Shown) {
        WriteTexts();
        if (m_Movie)
            m_Movie->Process(dt);
    }
}

// Puts the value into the host's text for the key. The result stays in the label's own member
// buffer, so it outlives this call.
void cMetaGameInfoLayer::SetLabel(int index, const char* key, const Qo::PureUcs2& value) {
    if (GUI::gGUI.m_Host == nullptr)
        return;
    Qo::EmbeddedUcs2<256>& text = m_LabelTexts[index];
    text.format(GUI::gGUI.m_Host->GetText(Qo::PureString(key)), value);
    if (m_Labels[index] != nullptr)
        m_Labels[index]->SetText(text.getPureUcs2());
}

// Expects seconds of zero or more; WriteTexts sends negative ones elsewhere. Minutes are collected
// lowest digit first, then copied in reverse: 125 gives 2 minutes and 5 seconds, digits "2" and a
// padding "0", read back as "02:05". The largest int gives eight minute digits, which still fit
// the buffer.
void cMetaGameInfoLayer::FormatClock(int seconds, Qo::EmbeddedUcs2<16>& out) {
    char buffer[16];
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    int n = 0;
    char digits[12];
    int d = 0;
    int m = minutes;
    do {
        digits[d++] = char('0' + m % 10);
        m /= 10;
    } while (m > 0 && d < 11);
    if (d < 2)
        digits[d++] = '0';
    while (d > 0)
        buffer[n++] = digits[--d];
    buffer[n++] = ':';
    buffer[n++] = char('0' + rest / 10);
    buffer[n++] = char('0' + rest % 10);
    buffer[n] = '\0';
    out = Qo::EmbeddedUcs2<16>(buffer);
}

void cMetaGameInfoLayer::WriteTexts() {
    cVudavivMetaGame* game = MultiplayLikeGame();
    if (game == nullptr) {
        // Without a game the labels are deactivated once; the flag keeps later frames from
        // repeating it.
        if (!m_TextsSet) {
            for (cSimpleLabelComponent* label : m_Labels)
                if (label != nullptr)
                    label->Deactivated();
            m_TextsSet = true;
        }
        return;
    }
    const long long limit = game->GetLimit();
    if (!m_TextsSet) {
        if (m_Labels[0] != nullptr)
            m_Labels[0]->Activate();
        SetLabel(0, "INGAME_PENALTY", getPenaltyString(game->GetPenalty()));
        if (m_Labels[1] != nullptr)
            m_Labels[1]->Activate();
        // A negative limit marks a time game, zero or more a score limit. INT_MAX serves as a last
        // value that differs from any expected clock reading, so the following call replaces the
        // empty time.
        if (limit < 0) {
            m_LastSeconds = INT_MAX;
            SetLabel(1, "INGAME_TIMELIMIT", Qo::PureUcs2());
        } else {
            SetLabel(1, "INGAME_SCORELIMIT", getScoreLimitString(int(limit)));
        }
        m_TextsSet = true;
        return;
    }
    // A score limit is written once and needs no further updates; only time games go on from here.
    if (limit >= 0)
        return;
    // Half-seconds round away from zero.
    const int seconds = int(std::lround(double(game->GetTimeLeft())));
    // Process comes here each frame, but the text changes only with the rounded second: 60.4 and
    // 59.6 both give 60, so "01:00" is written once.
    if (seconds == m_LastSeconds)
        return;
    // At -0.4 the time still rounds to 0 and reads "00:00"; from -0.5 it rounds to -1 and the
    // label changes to the score-limit text, given the negative limit.
    if (seconds < 0) {
        SetLabel(1, "INGAME_SCORELIMIT", getScoreLimitString(int(limit)));
    } else {
        Qo::EmbeddedUcs2<16> clock;
        FormatClock(seconds, clock);
        SetLabel(1, "INGAME_TIMELIMIT", clock.getPureUcs2());
    }
    m_LastSeconds = seconds;
}
