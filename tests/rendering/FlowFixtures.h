#pragma once

// Fixtures of the bitmap-repository and flow-manager tests: the repository started for one
// test, a journal that both threads of a flow change write into, textures and resources
// that record their uploads and removals instead of calling GL, a material that records
// what the repositories ask of it, and a flow object driven by latches.

#include "Qo/BitmapManager.h"
#include "Qo/FlowManager.h"
#include "Qo/GraphicsContext.h"
#include "Qo/GraphicsResource.h"
#include "Qo/MaterialManager.h"
#include "Qo/Texture.h"

#include "support/ModelTestKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qotest {

// Slot 0 with the missing texture for the test's life; both repositories are empty again
// afterwards, as the other suites expect them.
struct RepositoryScope {
    RepositoryScope() {
        Qo::bitmapRepository.shutdown();
        Qo::bitmapRepository.initialize();
    }
    ~RepositoryScope() {
        Qo::materialRepository.shutdown();
        Qo::bitmapRepository.shutdown();
    }
    RepositoryScope(const RepositoryScope&) = delete;
    RepositoryScope& operator=(const RepositoryScope&) = delete;
};

// Lines in the order they happened, from any thread.
class Journal {
public:
    void add(const std::string& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    int count(const std::string& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(std::count(m_lines.begin(), m_lines.end(), line));
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Contexts are told apart by their display width: "@200".
inline std::string contextLabel(const Qo::GraphicsContext& context) {
    return "@" + std::to_string(context.display.width);
}

struct RecordingTexture : Qo::PlaneTexture {
    Journal& journal;
    std::string label;
    RecordingTexture(Journal& j, std::string l) : journal(j), label(std::move(l)) {}
    ~RecordingTexture() override { journal.add(label + " deleted"); }
    void upload(Qo::GraphicsContext& ctx, bool) override { journal.add(label + " up " + contextLabel(ctx)); }
    void removeFrom(Qo::GraphicsContext& ctx) override { journal.add(label + " off " + contextLabel(ctx)); }
};

struct RecordingResource : Qo::GraphicsResource {
    Journal& journal;
    std::string label;
    RecordingResource(Journal& j, std::string l) : journal(j), label(std::move(l)) {}
    void upload(Qo::GraphicsContext& ctx, bool) override { journal.add(label + " up " + contextLabel(ctx)); }
    void removeFrom(Qo::GraphicsContext& ctx) override { journal.add(label + " off " + contextLabel(ctx)); }
};

// Stands in for the materials of the material repository: records when the repository
// lets it fetch its textures again and when its cleanup destroys it.
class RecordingMaterial : public TestMaterial {
public:
    Journal& journal;
    std::string label;
    RecordingMaterial(Journal& j, std::string l) : journal(j), label(std::move(l)) {}
    ~RecordingMaterial() override { journal.add(label + " deleted"); }
    void resolveBitmapReferences() override { journal.add(label + " resolve"); }
};

// Opened once; wait blocks until then.
class Latch {
public:
    void wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_open; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_condition.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

// A flow object that journals every call ("A addTo", ..., "A deleted"), runs optional hooks
// in its calls and waits at the end of addTo and in initialize while its latches are closed.
class FakeFlow : public Qo::FlowObject {
public:
    Journal& journal;
    std::string label;
    int addToResult = 0;
    Latch* addToLatch = nullptr;
    Latch* initializeLatch = nullptr;
    std::function<void(Qo::LoadRepository&)> onAddTo;
    std::function<void(Qo::UploadRepository&)> onInitialize;
    std::function<void()> onPostInitialize;

    FakeFlow(Journal& j, std::string l) : journal(j), label(std::move(l)) {}
    ~FakeFlow() override { journal.add(label + " deleted"); }

    int addTo(Qo::LoadRepository& repository) override {
        journal.add(label + " addTo");
        if (onAddTo)
            onAddTo(repository);
        if (addToLatch)
            addToLatch->wait();
        return addToResult;
    }
    void initialize(Qo::UploadRepository& repository) override {
        journal.add(label + " initialize");
        if (initializeLatch)
            initializeLatch->wait();
        if (onInitialize)
            onInitialize(repository);
    }
    void upload() override { journal.add(label + " upload"); }
    void postInitialize() override {
        journal.add(label + " postInitialize");
        if (onPostInitialize)
            onPostInitialize();
    }
    void removeFrom() override { journal.add(label + " removeFrom"); }
    void destroy() override { journal.add(label + " destroy"); }
};

inline int stateOf(Qo::FlowManager& manager) {
    Qo::MutexLock lock(manager.stateMutex);
    return manager.state;
}

// Waits (at most 20 s) until the loader thread has brought the change to that state.
inline bool waitForState(Qo::FlowManager& manager, int state) {
    for (int i = 0; i < 20000; ++i) {
        if (stateOf(manager) == state)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Frames until process answers something other than busy; the answers in order.
inline std::vector<int> runChange(Qo::FlowManager& manager, int maxFrames = 20000) {
    std::vector<int> results;
    for (int i = 0; i < maxFrames; ++i) {
        results.push_back(manager.process());
        if (results.back() != Qo::FlowManager::Result_Busy)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return results;
}

// The current object as the flow manager leaves it: destroyed and deleted by the test.
inline void dropCurrent(Qo::FlowManager& manager) {
    if (manager.current) {
        manager.current->destroy();
        delete manager.current;
        manager.current = nullptr;
    }
}

} // namespace qotest
