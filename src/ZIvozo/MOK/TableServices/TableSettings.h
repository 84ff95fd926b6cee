#pragma once

// The table logic's reach into the player's profile and a few table-wide options: storing a
// finished local high score (the last step after the high-score check and the initials
// entry), putting the table's list back to its description's defaults, the table's and the
// display's language as one of six signals, and the display and vibration options.

#include "ZIvozo/Common/Core/GLBase.h"

class GLTable;

class TableSettingsInterface : public GLTarget {
    GL_DECLARE_TARGET(TableSettingsInterface)
public:
    // The language signals; index 0 is the fallback for a text that names none of them.
    GL_SIGNAL_INDEX(lang_ENG)
    GL_SIGNAL_INDEX(lang_FR)
    GL_SIGNAL_INDEX(lang_IT)
    GL_SIGNAL_INDEX(lang_GER)
    GL_SIGNAL_INDEX(lang_SPA)
    GL_SIGNAL_INDEX(lang_JAP)

    void Initialize() override;

    void OnsetDotmatrixColorPreset(const long long& preset);
    void OnsetDetailedScoreFeedback(const bool& on);
    void OnsetDotmatrixSubtitles(const bool& on);
    void OnsetDotmatrixLocalisation(const bool& on);
    void OnregisterHighscore(const long long& score) { Score = score; }
    void OnregisterInitial(const GLUcs2& initials) { Initial.Set(initials); }
    void OnAddLocalHighScore();
    void OnresetLocalHighScores();
    void OngetSystemLanguage();
    void OngetDotmatrixLanguage();
    void OnsetBallCollisionNudgeLimit(const float& limit);

    void SetInitial(const GLUcs2& v) { Initial.Set(v); }
    const GLUcs2& GetInitial() const { return Initial; }
    void SetScore(const long long& v) { Score = v; }
    const long long& GetScore() const { return Score; }

    GLUcs2 Initial;
    long long Score = 0;

private:
    // Fires the signal whose name is the text, lang_ENG when none is.
    void FireLanguage(const GLStr& language);

    GLTable* m_Table = nullptr;
};
