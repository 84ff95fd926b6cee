/*
 * Drives a game flow frame by frame through object changes, pauses, a quit and a resize, and reads
 * the outcome from a log shared by the scripted objects. changeTo only starts a change; repeated
 * process calls carry it on, with loading on a loader thread and upload, post-initialization and
 * the swap on the calling thread. The change ends with 2 when the new object is current, 3 when
 * its loading failed and 4 when a quit stopped it. Gates hold the loader back, so that a test can
 * act in the middle of a change.
 */
#include "ScriptedFlowObject.h"
#include "ShellRig.h"

#include "support/FileSystemSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using shelltest::Gate;
using shelltest::Rig;
using shelltest::ScriptedFlowObject;

// Matches whole entries and ignores their position.
bool contains(const std::vector<std::string>& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// Counts the closing of the cached package streams.
struct ClosingFileSystem : qotest::CountingFileSystem {
    int closeCachedCalls = 0;
    void closeCached() override {
        ++closeCachedCalls;
        // Passes the call on, so that counting does not change what the file system does.
        CountingFileSystem::closeCached();
    }
};

// A flow with the display's context and object A current.
struct FlowWithA {
    Rig& rig;
    GameFlow flow;
    ScriptedFlowObject* a;

    explicit FlowWithA(Rig& r) : rig(r) {
        // The display comes first, because the flow's initialize uses its graphics context. Object
        // A then becomes current through a real change, and the log is emptied so that tests see
        // only later entries.
        rig.initializeDisplay();
        flow.initialize();
        a = new ScriptedFlowObject("A", rig.log);
        EXPECT_EQ(flow.changeTo(a), 0);
        EXPECT_EQ(shelltest::finishChange(flow), 2);
        rig.log.clear();
    }
};

TEST(GameFlow, WithoutACurrentObjectProcessPrerenderAndPauseIdleAndRenderClears) {
    Rig rig;
    rig.initializeDisplay();
    GameFlow flow;
    flow.initialize();
    rig.gl.clear();
    EXPECT_EQ(flow.process(0.01f), 0);
    flow.prerender();
    flow.onPauseRequest(true);
    EXPECT_TRUE(rig.log.empty());
    flow.render();
    const auto clears = rig.gl.named("glClear");
    ASSERT_EQ(clears.size(), 1u);
    // One call must clear all three buffers together.
    EXPECT_EQ(clears[0].args[0], double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

TEST(GameFlow, ACompletedChangeClosesCachedStreamsAndDeletesUnusedProgramsInThatFrame) {
    Rig rig;
    ClosingFileSystem files;
    // Declared after files and so destroyed first: the global file system stops pointing at it
    // before it goes.
    qotest::GlobalFileSystemScope scope(files);
    rig.initializeDisplay();
    GameFlow flow;
    flow.initialize();
    Qo::GlslManager& glsl = displayManager.graphicsContext->glslManager;
    // The two made-up programs differ in the last field: 77 with 0 counts as unused and is
    // deleted, 78 with 1 stays.
    glsl.programs.add(Qo::GlslManager::ProgramEntry{0, 0, 77, 0});
    glsl.programs.add(Qo::GlslManager::ProgramEntry{0, 0, 78, 1});
    auto* a = new ScriptedFlowObject("A", rig.log);
    ASSERT_EQ(flow.changeTo(a), 0);
    int result = 0;
    while (flow.isChanging()) {
        // Checked before each frame, so the count may rise only in the frame that completes the
        // change.
        EXPECT_EQ(files.closeCachedCalls, 0);
        result = flow.process(0.01f);
    }
    ASSERT_EQ(result, 2);
    EXPECT_EQ(files.closeCachedCalls, 1);
    ASSERT_EQ(glsl.programs.getCount(), 1);
    EXPECT_EQ(glsl.programs[0].program, 78u);
    const auto deleted = rig.gl.named("glDeleteProgram");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].args[0], 77);
    // Loading ran on the loader thread; the swap and the frame on this one.
    EXPECT_NE(a->addToThread, std::this_thread::get_id());
    EXPECT_NE(a->initializeThread, std::this_thread::get_id());
    EXPECT_NE(a->addToThread, std::thread::id());
    // "A process" shows that the new object already gets its turn in the frame of the swap.
    EXPECT_EQ(rig.log, (shelltest::Log{"A upload", "A postInitialize", "A process"}));
    // The remaining entry is made up, so it is taken out of the shared display's context.
    glsl.programs.removeAll();
}

TEST(GameFlow, AFailedAddToKeepsTheOldObjectCurrent) {
    Rig rig;
    FlowWithA f(rig);
    std::atomic<int> deletions{0};
    auto* b = new ScriptedFlowObject("B", rig.log);
    b->addToResult = 5;
    b->deletions = &deletions;
    ASSERT_EQ(f.flow.changeTo(b), 0);
    // The caller gets the flow's own code 3, not the object's 5.
    EXPECT_EQ(shelltest::finishChange(f.flow), 3);
    // The flow deletes the object it was given, exactly once, so the test must not do it.
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_EQ(f.flow.currentObject(), f.a);
    EXPECT_FALSE(f.flow.isChanging());
    EXPECT_TRUE(contains(rig.log, "B destroy"));
    // The old object is still processed in the frame in which the change fails.
    EXPECT_EQ(rig.log.back(), "A process");
}

TEST(GameFlow, QuitDuringAChangeStopsItAndTheOldObjectStays) {
    Rig rig;
    FlowWithA f(rig);
    Gate gate;
    std::atomic<int> deletions{0};
    auto* b = new ScriptedFlowObject("B", rig.log);
    // Keeps B's addTo from returning, so that the quit surely falls into the loading.
    b->addToGate = &gate;
    b->deletions = &deletions;
    ASSERT_EQ(f.flow.changeTo(b), 0);
    f.flow.process(0.01f);
    f.flow.quit();
    // Opened only after the quit, but before finishChange, which could not end while the loader
    // waits at the gate.
    gate.open();
    EXPECT_EQ(shelltest::finishChange(f.flow), 4);
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_EQ(f.flow.currentObject(), f.a);
    EXPECT_EQ(f.flow.quitFlag, 1);
    EXPECT_FALSE(contains(rig.log, "B upload"));
}

TEST(GameFlow, APauseDuringAChangeReachesOnlyTheOldObjectAndEndsTheSessionOnce) {
    Rig rig;
    FlowWithA f(rig);
    Gate gate;
    auto* b = new ScriptedFlowObject("B", rig.log);
    b->addToGate = &gate;
    ASSERT_EQ(f.flow.changeTo(b), 0);
    f.flow.onPauseRequest(false);
    f.flow.onPauseRequest(true);
    // Both requests reach A, but only the one with true ends the session. B is still loading and
    // hears neither.
    EXPECT_EQ(rig.log, (shelltest::Log{"A pause", "A pause", "sessionEnd"}));
    gate.open();
    EXPECT_EQ(shelltest::finishChange(f.flow), 2);
    EXPECT_EQ(f.flow.currentObject(), b);
}

TEST(GameFlow, ADisplayResizeReinitialisesTheFlowAndTellsTheCurrentObject) {
    Rig rig;
    FlowWithA f(rig);
    displayManager.reinitializeFlow = Qo::Delegate<void()>::create<GameFlow, &GameFlow::reinitialize>(f.flow);
    displayManager.onResolutionChanged =
        Qo::Delegate<void()>::create<GameFlow, &GameFlow::onResolutionChanged>(f.flow);
    // Set before the resize, so that the check below can tell whether reinitialize clears it.
    f.flow.quit();
    displayManager.onDisplayResized(200, 100);
    EXPECT_EQ(rig.log, (shelltest::Log{"A resolutionChanged"}));
    EXPECT_EQ(f.flow.quitFlag, 1); // reinitialize leaves the quit flag alone
    // The context must be registered once; adding it again without dropping the old entry would
    // give 2.
    EXPECT_EQ(f.flow.incomingUploads.graphicsContextCount, 1);
}

} // namespace
