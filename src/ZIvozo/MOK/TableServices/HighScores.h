#pragma once

// The table logic's view of the local high scores (the list, and whether a player's final
// score enters it), the logic-filled default entries, the achievements and the legal-versus
// test that both depend on the running game's legality, and the table guide's signals.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/MOK/MOKServices.h"

class GLTable;

class HighScoreInterface : public GLTarget {
    GL_DECLARE_TARGET(HighScoreInterface)
public:
    static constexpr int listSize = 10;

    GL_SIGNAL_INDEX(numOfHighScores)
    GL_SIGNAL_INDEX(score)
    GL_SIGNAL_INDEX(initial)
    GL_SIGNAL_INDEX(inputInitial)
    GL_SIGNAL_INDEX(notHighScore)

    // Keeps nothing: the list is read from the host at every call.
    void Reset() override {}

    void OngetNumOfHighScores();
    void Onreset() { Reset(); }
    void OngetScore(const long long& i);
    void OngetInitial(const long long& i);
    void OnevaluateHighScore(const long long& player);

private:
    GLTable* Host() const;
};

class DefaultHighScoreTable : public GLTarget {
    GL_DECLARE_TARGET(DefaultHighScoreTable)
public:
    static constexpr int entryCount = 10;

    void SetEntry(int i, const GLUcs2& v) { Entry[i].Set(v); }
    const GLUcs2* GetEntry(int i) const { return &Entry[i]; }

    GLUcs2 Entry[entryCount];
};

// Whether the running game may count: factory settings, legal, the wanted kind of game and
// not tilted out.
namespace LegalGame {
bool Test(GLTable* table, bool versus);
}

class AchievementAndTrophyBox : public GLTarget {
    GL_DECLARE_TARGET(AchievementAndTrophyBox)
public:
    GL_SIGNAL_INDEX(availailityStatus)

    void Initialize() override {}

    void Onearned();
    void OngetAvailabilityStatus();

    void Setindex(const long long& v) { index = v; }
    const long long& Getindex() const { return index; }

    // Unset: no achievement.
    long long index = GLConstants::invalidS64;

private:
    bool m_BadIndexLogged = false;
};

class LegalStateChecker : public GLTarget {
    GL_DECLARE_TARGET(LegalStateChecker)
public:
    GL_SIGNAL_INDEX(availailityStatus)

    void OngetAvailabilityStatus();
};

// The host finds the first one at initialisation and fires its signals for the table guide.
class HowToPlayInterface : public GLTarget, public HowToPlayService {
    GL_DECLARE_TARGET(HowToPlayInterface)
public:
    GL_SIGNAL_INDEX(start)
    GL_SIGNAL_INDEX(page)
    GL_SIGNAL_INDEX(finish)

    void Start() override { EmitSignal(SignalstartIndex()); }
    void Page(int page) override { EmitValue(SignalpageIndex(), (long long)page); }
    void Finish() override { EmitSignal(SignalfinishIndex()); }
};
