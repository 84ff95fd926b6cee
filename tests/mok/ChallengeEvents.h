/*
 * Gives a test one ordered log of what challenges announce: a handler for each of the four static
 * events appends a line to the same vector, so the order across events is kept. Take hands the
 * lines over and leaves the log empty, so a second check sees just what came after the first. The
 * delegates are bound to this object's address, so it must stay in place from construction to
 * destruction.
 */
#pragma once

// A listener on the four challenge events that records each as a text line ("progress C1 2",
// "finished C1 failed", "bonus C1 20" for 2.0 s, "reset C1"); it unregisters itself.

#include "ZIvozo/MOK3/Challenge.h"

#include <cmath>
#include <string>
#include <vector>

namespace moktest {

class ChallengeEventListener {
public:
    ChallengeEventListener() {
        Challenge::ResetEvent().RegisterEventHandler(
            Qo::Delegate<void(Challenge*)>::create<ChallengeEventListener, &ChallengeEventListener::OnReset>(
                *this));
        Challenge::ProgressEvent().RegisterEventHandler(
            Qo::Delegate<void(Challenge*)>::create<ChallengeEventListener,
                                                   &ChallengeEventListener::OnProgress>(*this));
        Challenge::FinishedEvent().RegisterEventHandler(
            Qo::Delegate<void(Challenge*)>::create<ChallengeEventListener,
                                                   &ChallengeEventListener::OnFinished>(*this));
        Challenge::BonusTimeEvent().RegisterEventHandler(
            Qo::Delegate<void(Challenge*, float)>::create<ChallengeEventListener,
                                                          &ChallengeEventListener::OnBonus>(*this));
    }
    ~ChallengeEventListener() {
        // The events are static and outlive this object; a delegate left behind would call into a
        // destroyed listener at the next event.
        Challenge::ResetEvent().UnregisterEventHandler(this);
        Challenge::ProgressEvent().UnregisterEventHandler(this);
        Challenge::FinishedEvent().UnregisterEventHandler(this);
        Challenge::BonusTimeEvent().UnregisterEventHandler(this);
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
    std::vector<std::string> lines;

private:
    static std::string Name(Challenge* c) { return std::string(c->id.GetText(), size_t(c->id.GetLength())); }
    void OnReset(Challenge* c) { lines.push_back("reset " + Name(c)); }
    void OnProgress(Challenge* c) {
        lines.push_back("progress " + Name(c) + " " + std::to_string(c->progress));
    }
    void OnFinished(Challenge* c) {
        lines.push_back("finished " + Name(c) + (c->failed ? " failed" : " ok"));
    }
    void OnBonus(Challenge* c, float s) {
        // Tenths of a second, rounded to the nearest, so float noise cannot change the line:
        // 1.9999 gives 20.
        lines.push_back("bonus " + Name(c) + " " + std::to_string(int(std::lround(s * 10))));
    }
};

} // namespace moktest
