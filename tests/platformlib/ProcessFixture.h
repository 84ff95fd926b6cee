#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "PlatformLib/Process.h"

namespace proctest {

using PlatformLib::eProcessState;
using PlatformLib::eSubProcessFinishTask;
using PlatformLib::Process;
using PlatformLib::RCOReference;

// The process manager's clock in tests: a reading in engine time units that the test sets.
inline int64_t g_clockReading = 0;
inline Qo::BigTime TestClock() {
    return Qo::BigTime(g_clockReading);
}
inline void SetClockSeconds(double seconds) {
    g_clockReading = int64_t(seconds * double(Qo::bigTimeUnitsPerSecond));
}

// One log shared by every scripted process of a test: "name.Handler" entries in call order.
inline std::vector<std::string>* g_log = nullptr;

// A process whose phase handlers answer from scripts (one result per call, then the default)
// and log every call.
class ScriptedProcess : public Process {
public:
    ScriptedProcess(const char* name, bool autoRegister) : Process(name, autoRegister), label(name) {}

    std::string label;
    std::deque<bool> startResults, workResults, cancelResults, stopResults;
    bool defaultResult = true;    // OnWork, OnCancel, OnStop once their scripts are used up
    bool startDefault = true;     // OnStart once its script is used up
    std::function<void()> onWork; // runs inside OnWork
    std::vector<double> dts;      // dt of every phase handler call
    int starts = 0, works = 0, finishes = 0;

    bool OnStart(double dt) override { return Phase("OnStart", startResults, dt, &starts, startDefault); }
    bool OnWork(double dt) override {
        if (onWork)
            onWork();
        return Phase("OnWork", workResults, dt, &works, defaultResult);
    }
    bool OnCancel(double dt) override { return Phase("OnCancel", cancelResults, dt, nullptr, defaultResult); }
    bool OnStop(double dt) override { return Phase("OnStop", stopResults, dt, nullptr, defaultResult); }
    void OnStopped() override { Log("OnStopped"); }
    void OnCanceled() override { Log("OnCanceled"); }
    void OnFinished() override {
        ++finishes;
        Log("OnFinished");
    }

    using Process::SetRestartable;
    using Process::SetState;

    // Puts the process into a state as if it had got there itself.
    void Force(eProcessState s) { SetState(s); }

private:
    void Log(const char* what) {
        if (g_log)
            g_log->push_back(label + "." + what);
    }
    bool Phase(const char* what, std::deque<bool>& script, double dt, int* counter, bool fallback) {
        Log(what);
        dts.push_back(dt);
        if (counter)
            ++*counter;
        if (script.empty())
            return fallback;
        bool r = script.front();
        script.pop_front();
        return r;
    }
};

// A fresh manager on the test clock; every process made through Make has its links dissolved
// at the end so that nothing is left holding anything.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformLib::gProcessManager.Reset();
        g_clockReading = 0;
        PlatformLib::gProcessManager.SetClock(&TestClock);
        g_log = &log;
    }
    void TearDown() override {
        PlatformLib::gProcessManager.Reset();
        PlatformLib::gProcessManager.SetClock(nullptr);
        for (auto& p : made) {
            p->CancelWait();
            p->Unregister();
        }
        made.clear();
        g_log = nullptr;
    }

    RCOReference<ScriptedProcess> Make(const char* name, bool autoRegister = true) {
        RCOReference<ScriptedProcess> p(new ScriptedProcess(name, autoRegister));
        made.push_back(p);
        return p;
    }

    // Advances the test clock by seconds and updates the manager once.
    void UpdateAfter(double seconds) {
        g_clockReading += int64_t(seconds * double(Qo::bigTimeUnitsPerSecond));
        PlatformLib::gProcessManager.Update();
    }

    std::vector<std::string> log;
    std::vector<RCOReference<ScriptedProcess>> made;
};

} // namespace proctest
