/*
 * Passes option changes from the table logic to the objects that own them, and collects a high
 * score in two steps. The registration slots fill Initial and Score, which can also come back from
 * a saved game, and AddLocalHighScore then stores the pair in the user profile and empties it.
 * Language requests run the other way: the table's or the display's language text is matched to a
 * signal name and that signal is fired. Initialize must have found a GLTable before most of this
 * has an effect.
 */
#include "ZIvozo/MOK/TableServices/TableSettings.h"

#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/GLTable.h"

namespace {

// Signal names are looked up as GLStr text while the display language is UCS-2, so it is converted
// first. The result is returned by value and owns its text.
GLStr Utf8Of(const GLUcs2& text) {
    GLStr out;
    out.Set(text.GetPureUcs2());
    return out;
}

} // namespace

GL_IMPLEMENT_TARGET(TableSettingsInterface)

void TableSettingsInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "TableSettingsInterface",
                   &TableSettingsInterface::Create, false);
    // A pending entry travels with saved games from the version that holds it.
    const unsigned savedFrom = unsigned(GLConstants::tableSettingsPendingEntry.lastVersionWithout + 1);
    static GLUcs2PVP initial;
    static GLInt64PVP score(0);
    // Initial and Score share the same first version, so a saved game holds both halves of a
    // pending entry or neither.
    desc.AddProperty<&TableSettingsInterface::SetInitial, &TableSettingsInterface::GetInitial>(
        "Initial", &initial, GLConstants::propertyFlagSerializable, savedFrom);
    desc.AddProperty<&TableSettingsInterface::SetScore, &TableSettingsInterface::GetScore>(
        "Score", &score, GLConstants::propertyFlagSerializable, savedFrom);
    desc.AddSlot<&TableSettingsInterface::OnsetDotmatrixColorPreset>("setDotmatrixColorPreset");
    desc.AddSlot<&TableSettingsInterface::OnsetDetailedScoreFeedback>("setDetailedScoreFeedback");
    desc.AddSlot<&TableSettingsInterface::OnsetDotmatrixSubtitles>("setDotmatrixSubtitles");
    desc.AddSlot<&TableSettingsInterface::OnsetDotmatrixLocalisation>("setDotmatrixLocalisation");
    desc.AddSlot<&TableSettingsInterface::OnregisterHighscore>("registerHighscore");
    desc.AddSlot<&TableSettingsInterface::OnregisterInitial>("registerInitial");
    desc.AddSlot<&TableSettingsInterface::OnAddLocalHighScore>("AddLocalHighScore");
    desc.AddSlot<&TableSettingsInterface::OnresetLocalHighScores>("resetLocalHighScores");
    desc.AddSlot<&TableSettingsInterface::OngetSystemLanguage>("getSystemLanguage");
    desc.AddSlot<&TableSettingsInterface::OngetDotmatrixLanguage>("getDotmatrixLanguage");
    desc.AddSlot<&TableSettingsInterface::OnsetBallCollisionNudgeLimit>("setBallCollisionNudgeLimit");
    // These names are also lookup keys: FireLanguage searches for the language text among them, so
    // renaming one stops that language from being found.
    desc.AddSignal("lang_ENG", "void", Signallang_ENGIndex());
    desc.AddSignal("lang_FR", "void", Signallang_FRIndex());
    desc.AddSignal("lang_IT", "void", Signallang_ITIndex());
    desc.AddSignal("lang_GER", "void", Signallang_GERIndex());
    desc.AddSignal("lang_SPA", "void", Signallang_SPAIndex());
    desc.AddSignal("lang_JAP", "void", Signallang_JAPIndex());
    GLTarget::RegisterTarget(&desc);
}

void TableSettingsInterface::Initialize() {
    m_Table = dynamic_cast<GLTable*>(engine);
}

void TableSettingsInterface::OnsetDotmatrixColorPreset(const long long& preset) {
    // Player colours own the display's palette while a game has them.
    if (!m_Table || !m_Table->IsFollowingPlayerColour())
        return;
    if (DotMatrixService* display = m_Table->GetServices().dotMatrix)
        display->SetDMDPalette(int(preset));
}

void TableSettingsInterface::OnsetDetailedScoreFeedback(const bool& on) {
    if (!m_Table)
        return;
    // The setting belongs to the concrete BallManager, hence the cast; if another implementation
    // provides the service, the request is dropped.
    if (BallManager* balls = dynamic_cast<BallManager*>(m_Table->GetServices().ballManager))
        balls->SetDetailedScoreFeedback(on);
}

void TableSettingsInterface::OnsetDotmatrixSubtitles(const bool& on) {
    if (!m_Table)
        return;
    if (DotMatrix* display = m_Table->GetDotMatrix())
        display->SetSubtitles(on);
}

void TableSettingsInterface::OnsetDotmatrixLocalisation(const bool& on) {
    // This option lives in the engine itself, so it works even where the engine is not a GLTable.
    if (engine)
        engine->SetLocalizedTexts(on);
}

void TableSettingsInterface::OnAddLocalHighScore() {
    // Empty initials mean there is no entry to store: a Score of 5000 registered without initials
    // is dropped, and both fields are still cleared below.
    if (m_Table && !Initial.IsEmpty()) {
        if (TableInfo* info = m_Table->GetTableInfo()) {
            // The table's contextId selects which list receives the entry, and the profile is
            // written at once instead of waiting for a later save.
            userProfile.AddLocalHighScore(info->contextId, Initial.GetPureUcs2(), Score);
            userProfile.write();
        }
        m_Table->GetHighScores();
    }
    // Clearing the pair keeps a second trigger from storing the same entry twice, and keeps a
    // finished entry out of later saved games.
    Initial.Clear();
    Score = 0;
}

void TableSettingsInterface::OnresetLocalHighScores() {
    if (!m_Table)
        return;
    // The played table's reset marks the profile for saving, as a new entry does: a reset
    // list must not be lost when the game ends before the next save.
    if (PlayTable* played = m_Table->GetPlayTable())
        played->ResetLocalHighScore();
    // Called after the reset so that it works on the list as the reset left it.
    m_Table->GetHighScores();
}

void TableSettingsInterface::OngetSystemLanguage() {
    if (m_Table)
        FireLanguage(m_Table->GetLanguage());
}

void TableSettingsInterface::OngetDotmatrixLanguage() {
    if (!m_Table)
        return;
    FireLanguage(Utf8Of(m_Table->GetDMLanguage()));
}

void TableSettingsInterface::FireLanguage(const GLStr& language) {
    // The text must be a full signal name: "lang_GER" fires that signal, while a name not
    // registered above gives a negative index and falls back to lang_ENG.
    int index = FindSignal(language.GetPureString());
    if (index < 0)
        index = Signallang_ENGIndex();
    EmitSignal(index);
}

void TableSettingsInterface::OnsetBallCollisionNudgeLimit(const float& limit) {
    if (m_Table)
        m_Table->SetBallCollisionNudgeLimit(limit);
}
