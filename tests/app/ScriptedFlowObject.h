#pragma once

// A scripted flow object: its addTo result, optional gates that hold addTo until the test
// opens them, the threads its loader operations ran on, and every call in a shared log.

#include "App/GameFlow.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shelltest {

// A gate a loader operation waits at until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

class ScriptedFlowObject : public GameFlowObject {
public:
    std::string name;
    std::vector<std::string>& log; // main-thread calls only
    int addToResult = 0;
    Gate* addToGate = nullptr;
    std::thread::id addToThread, initializeThread;
    std::atomic<int>* deletions = nullptr;

    ScriptedFlowObject(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
    ~ScriptedFlowObject() override {
        if (deletions)
            ++*deletions;
    }
    int addTo(Qo::LoadRepository&) override {
        addToThread = std::this_thread::get_id();
        if (addToGate)
            addToGate->wait();
        return addToResult;
    }
    void initialize(Qo::UploadRepository&) override { initializeThread = std::this_thread::get_id(); }
    void upload() override { log.push_back(name + " upload"); }
    void postInitialize() override { log.push_back(name + " postInitialize"); }
    void removeFrom() override { log.push_back(name + " removeFrom"); }
    void destroy() override { log.push_back(name + " destroy"); }
    void process(float) override { log.push_back(name + " process"); }
    void prerender() override { log.push_back(name + " prerender"); }
    void render() override { log.push_back(name + " render"); }
    void onPauseRequest() override { log.push_back(name + " pause"); }
    void onResolutionChanged() override { log.push_back(name + " resolutionChanged"); }
};

// Runs the flow until its change ends; the result that ended it (0 when none was running).
inline int finishChange(GameFlow& flow, int maxFrames = 100000) {
    int result = 0;
    for (int i = 0; i < maxFrames && flow.isChanging(); ++i) {
        result = flow.process(0.01f);
        if (flow.isChanging())
            std::this_thread::yield();
    }
    return result;
}

} // namespace shelltest
