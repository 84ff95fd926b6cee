/*
 * Lets a test run the played table without a real GUI, telemetry, online service or sound. The
 * doubles append readable lines to vectors and answer questions from public fields that a test
 * sets beforehand. PlayTableSeams holds them and puts their addresses into Seams::current for its
 * own lifetime, so table code reaches them only while it exists. The competition handler and the
 * score counter are made on request by the online double, which keeps plain pointers to the last
 * pair so that a test can reach them.
 */
#pragma once

// Recording doubles of the GUI, telemetry, leaderboard, sound and game-object seams the
// played table calls, installed for one test's life.

#include "App/ShellSeams.h"
#include "Table/Table.h"

#include <map>
#include <string>
#include <vector>

namespace moktest {

// The flags are the answers the table gets when it asks about the GUI; the vectors hold what it
// told the GUI, in order. Notices and sounds have their own lists, so they do not mix with the
// lines in calls.
struct GuiDouble : Seams::GuiFrame {
    std::vector<std::string> calls;
    bool messageBox = false, paused = false, menuActive = false, notifyReady = true, flowChange = false;
    // Handed back unchanged as the close event of the question box.
    int questionEvent = -1;
    std::vector<std::pair<int, unsigned long long>> hotseat;
    // The notices handed to the notice window (line break kept), as UTF-8 of plain ASCII.
    std::vector<std::string> notices;
    std::vector<std::string> sounds;
    void setNotify(const Qo::PureUcs2& text) override {
        // Each 16-bit unit is cut down to one char, which keeps the text intact only for plain
        // ASCII.
        std::string line;
        for (int i = 0; i < text.getLength(); ++i)
            line += char(text[i]);
        notices.push_back(line);
    }
    void playSfx(const Qo::PureString& name) override {
        // The length is passed along, so the copy does not depend on a terminating zero.
        sounds.push_back(std::string(name.getText(), size_t(name.getLength())));
    }
    bool messageBoxActive() override { return messageBox; }
    bool tablePaused() override { return paused; }
    bool pauseMenuActive() override { return menuActive; }
    // Opening the screen also marks the menu as active, so the table's next question finds it
    // open. A test that wants it opened again has to clear the flag itself.
    void openPauseScreen() override {
        calls.push_back("OnPause");
        menuActive = true;
    }
    void resetNotify() override { calls.push_back("ResetNotify"); }
    bool notifyWindowReady() override { return notifyReady; }
    bool flowChangeRunning() override { return flowChange; }
    int showQuestion(const Qo::PureString& text, const Qo::PureString& first,
                     const Qo::PureString& second) override {
        calls.push_back("question " + std::string(text.getText(), size_t(text.getLength())) + " " +
                        std::string(first.getText(), size_t(first.getLength())) + " " +
                        std::string(second.getText(), size_t(second.getLength())));
        // Every box gets the same number, and questionCloseEvent answers with questionEvent for
        // that number alone.
        return 7;
    }
    int questionCloseEvent(int box) override { return box == 7 ? questionEvent : kQuestionClosedOtherwise; }
    void setHotseatResults(const int* players, const unsigned long long* scores, int count) override {
        // The list shows the last call only, so a shorter result does not keep entries of a longer
        // one.
        hotseat.clear();
        for (int i = 0; i < count; ++i)
            hotseat.emplace_back(players[i], scores[i]);
    }
    void activateScreen(const Qo::PureString& layer, const Qo::PureString& screen, int flags) override {
        calls.push_back("activate " + std::string(layer.getText(), size_t(layer.getLength())) + "/" +
                        std::string(screen.getText(), size_t(screen.getLength())) + " " +
                        std::to_string(flags));
    }
};

struct TelemetryDouble : Seams::Telemetry {
    std::vector<std::string> calls;
    // One configured value. The type tells the caller which of the other fields counts; all of
    // them are handed out regardless.
    struct Parameter {
        int type;
        long long integer;
        float real;
        std::string text;
    };
    std::map<std::string, Parameter> parameters;
    static std::string S(const Qo::PureString& s) { return std::string(s.getText(), size_t(s.getLength())); }
    // Empty parameters still leave their bars, so an event with two texts reads "gameplay
    // DiridEvent|Ramp|3||".
    void gameplayEvent(const Qo::PureString& name, const Qo::PureString& p1, const Qo::PureString& p2,
                       const Qo::PureString& p3, const Qo::PureString& p4) override {
        calls.push_back("gameplay " + S(name) + "|" + S(p1) + "|" + S(p2) + "|" + S(p3) + "|" + S(p4));
    }
    // Names and values are parallel arrays of count entries, joined pairwise as "|name=value".
    void addMetricEvent(const Qo::PureString& name, const Qo::PureString* names, const Qo::PureString* values,
                        int count) override {
        std::string line = "metric " + S(name);
        for (int i = 0; i < count; ++i)
            line += "|" + S(names[i]) + "=" + S(values[i]);
        calls.push_back(line);
    }
    // For an unknown name the result is false and the output arguments are left as the caller set
    // them.
    bool telemetryParameter(const Qo::PureString& name, int& type, long long& integer, float& real,
                            Qo::String& text) override {
        auto it = parameters.find(S(name));
        if (it == parameters.end())
            return false;
        type = it->second.type;
        integer = it->second.integer;
        real = it->second.real;
        text = Qo::String(Qo::PureString(it->second.text.c_str()));
        return true;
    }
    void gameStarted() override { calls.push_back("GameStarted"); }
    // The line keeps the order of the arguments: score, play time, score speed, best, flag, legal.
    // The flag is printed as 0 or 1.
    void singleGameEnd(long long score, long long playTime, long long scoreSpeed, long long best, bool flag,
                       int legal) override {
        calls.push_back("SingleGameEnd " + std::to_string(score) + " " + std::to_string(playTime) + " " +
                        std::to_string(scoreSpeed) + " " + std::to_string(best) + " " + std::to_string(flag) +
                        " " + std::to_string(legal));
    }
    void contentProgress() override { calls.push_back("ContentProgress"); }
    void localHotseatGameEnd() override { calls.push_back("LocalHSGameEnd"); }
    void beatOwnHighscore() override { calls.push_back("BeatOwnHighscore"); }
};

// A competition whose notice lines name it, whether it was beaten and the score.
struct CompetitionDouble : Seams::Competition {
    std::string name;
    // The target and the kind are fields of the seam's base class, so they are set in the body and
    // not in the initialiser list.
    CompetitionDouble(std::string n, int64_t target, int k) : name(std::move(n)) {
        targetScore = target;
        kind = k;
    }
    static Qo::Ucs2 U(const std::string& s) {
        Qo::Ucs2 u;
        u.set(s.data(), int(s.size()));
        return u;
    }
    // With the name "own" and a score of 500 this gives "own next 500", or "own beaten 500" once
    // beaten.
    Qo::Ucs2 GetDescTop(bool beaten, long long score) override {
        return U(name + (beaten ? " beaten" : " next") + " " + std::to_string(score));
    }
    Qo::Ucs2 GetDescBottom(bool beaten, long long) override { return U(beaten ? "well done" : "go"); }
};

// Competitions in ascending target order: the next one is the first above the score, the
// beaten one the highest at or below it that was not beaten yet.
struct CompetitionHandlerDouble : Seams::CompetitionHandler {
    // The finders return pointers into this vector, so changing its size makes earlier results
    // invalid. The entries must be sorted by rising target.
    std::vector<CompetitionDouble> list;
    // Number of entries already reported as beaten; it only moves forward, so no competition is
    // reported twice.
    size_t beatenUpTo = 0;
    std::vector<long long> updates;
    // An index of -1, which stands for no current competition, gives null.
    Seams::Competition* competitionAt(int index) override {
        return index >= 0 && size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
    }
    void Update(long long score) override { updates.push_back(score); }
    Seams::Competition* FindCompetition(long long score) override {
        // The target must lie strictly above the score: at 1000 a target of 1000 is skipped. The
        // hit also becomes the current index, while a search without a hit leaves the index alone.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].targetScore > score) {
                currentIndex = int(i);
                return &list[i];
            }
        return nullptr;
    }
    Seams::Competition* FindBeatenCompetition(long long score) override {
        Seams::Competition* beaten = nullptr;
        // One call passes over all targets reached so far and returns the last. With targets 1000
        // and 5000 both open, a score of 6000 gives the second and marks both.
        while (beatenUpTo < list.size() && list[beatenUpTo].targetScore <= score)
            beaten = &list[beatenUpTo++];
        return beaten;
    }
};

// Records whether the table let the counter follow a competition or made it start over; an update
// names the target first, then the score.
struct ScoreCounterDouble : Seams::CompetitionScoreCounter {
    std::vector<std::string> calls;
    void Reset() override { calls.push_back("Reset"); }
    void Update(const Seams::Competition& c, long long score) override {
        calls.push_back("Update " + std::to_string(c.targetScore) + " " + std::to_string(score));
    }
};

// The hot-seat interface the played table tells about the game.
struct HotSeatDouble : Table::HotSeatInterface {
    // The log belongs to the test and not to this object, because the table deletes the object and
    // the lines must still be readable afterwards.
    std::vector<std::string>* calls;
    int penalty = 0;
    explicit HotSeatDouble(std::vector<std::string>* log) : calls(log) {}
    bool isValid() const override { return true; }
    void setScore(long long score) override { calls->push_back("SetScore " + std::to_string(score)); }
    void onGameStarted() override { calls->push_back("OnGameStarted"); }
    // The legal flag comes first here, unlike in the telemetry and glue calls, where it is the
    // last argument.
    void onSingleGameEnd(bool legal, long long score, long long best, long long speed) override {
        calls->push_back("OnSingleGameEnd " + std::to_string(legal) + " " + std::to_string(score) + " " +
                         std::to_string(best) + " " + std::to_string(speed));
    }
    int multiplayPenalty() const override { return penalty; }
};

struct OnlineDouble : Seams::Online {
    bool enabled = true;
    std::vector<int> unlocked;
    // The last handler and counter made (the table owns them).
    CompetitionHandlerDouble* competitions = nullptr;
    ScoreCounterDouble* counter = nullptr;
    // Each call makes a new object and passes its ownership to the caller.
    Seams::CompetitionHandler* createCompetitionHandler() override {
        return competitions = new CompetitionHandlerDouble;
    }
    Seams::CompetitionScoreCounter* createCompetitionScoreCounter() override {
        return counter = new ScoreCounterDouble;
    }
    bool achievementsEnabled() override { return enabled; }
    bool isAchievementUnlocked(int id) override {
        for (int u : unlocked)
            if (u == id)
                return true;
        return false;
    }
    // Repeated ids are stored again, so a test can see if the table unlocks the same achievement
    // twice.
    void setAchievementUnlocked(int id) override { unlocked.push_back(id); }
};

// Keeps the sound type in the line, so pauses and resumes can be counted for each type.
struct SoundDouble : Seams::Sound {
    std::vector<std::string> calls;
    void pauseAllByType(int type) override { calls.push_back("pause " + std::to_string(type)); }
    void resumeAllByType(int type) override { calls.push_back("resume " + std::to_string(type)); }
};

struct GlueDouble : Seams::GameGlue {
    std::vector<std::string> calls;
    // The table info is not recorded; the four numbers keep the order in which they arrive.
    void onSingleGameEnd(TableInfo*, long long score, long long best, long long speed, int legal) override {
        calls.push_back("OnSingleGameEnd " + std::to_string(score) + " " + std::to_string(best) + " " +
                        std::to_string(speed) + " " + std::to_string(legal));
    }
};

// Installs the doubles; the inert defaults come back afterwards.
struct PlayTableSeams {
    GuiDouble gui;
    TelemetryDouble telemetry;
    OnlineDouble online;
    SoundDouble sound;
    GlueDouble glue;
    // A copy of the whole set of seams, taken before the constructor body replaces the pointers.
    Seams::All saved;
    PlayTableSeams() : saved(Seams::current) {
        Seams::current.guiFrame = &gui;
        Seams::current.telemetry = &telemetry;
        Seams::current.online = &online;
        Seams::current.sound = &sound;
        Seams::current.glue = &glue;
    }
    // The destructor body runs before the members are destroyed, so Seams::current never points to
    // a double that is gone.
    ~PlayTableSeams() { Seams::current = saved; }
};

} // namespace moktest
