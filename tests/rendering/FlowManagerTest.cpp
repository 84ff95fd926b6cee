// The flow manager: the states of a change driven by latches in a fake flow object, its
// results, cancelling and failing, sliced uploads, the swap's order, early uploads across
// changes, and a whole change that loads textures from a package and draws them on Mesa.

#include "FlowFixtures.h"
#include "TextureFixtures.h"

#include "Qo/FileSystem.h"
#include "Qo/FlowManager.h"
#include "Qo/Qop.h"
#include "Qo/Time.h"

#include "support/FileSystemSupport.h"
#include "support/TestSupport.h"
#include "support/gl/HeadlessGl.h"
#include "support/gl/RecordedContext.h"
#include "writers/PackageWriter.h"
#include "writers/TextureFileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

using Lines = std::vector<std::string>;
using qotest::FakeFlow;
using qotest::Latch;
using qotest::runChange;
using qotest::stateOf;
using qotest::waitForState;
using Manager = Qo::FlowManager;

// The members are destroyed in reverse order: the manager first, then the scope, whose shutdown of
// the repositories can delete recording textures and materials, and the journal last, because
// those destructors still write into it. A new member that journals from its destructor has to be
// declared below the journal.
class FlowManagerTest : public testing::Test {
protected:
    qotest::Journal journal;
    qotest::RepositoryScope scope;
    Manager manager;

    // A finished change leaves its object in current for the test to free. This runs before the
    // members are destroyed, so the object's last two lines still find the journal.
    void TearDown() override { qotest::dropCurrent(manager); }

    // The raw pointer passes to the manager with change, which deletes the object if the change
    // fails, is cancelled or cannot start, and otherwise when a later change replaces it.
    FakeFlow* flow(const char* label) { return new FakeFlow(journal, label); }
    // A change run to its end; its results.
    std::vector<int> run(FakeFlow* object) {
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot stand
        // in a function that returns the results.
        EXPECT_EQ(manager.change(*object), 0);
        return runChange(manager);
    }
};

TEST_F(FlowManagerTest, WithoutAChangeProcessIsIdle) {
    EXPECT_EQ(manager.process(), Manager::Result_Idle);
    EXPECT_FALSE(manager.isChanging());
    EXPECT_EQ(manager.uploadBudget.value, 16777216);
    EXPECT_TRUE(manager.uploadFlag);
}

// Two latches hold the loader thread inside addTo and initialize, so that each state in between
// can be observed without racing the loader.
TEST_F(FlowManagerTest, AChangeThatLoadsNothingPassesEveryState) {
    Latch addTo, initialize;
    FakeFlow* a = flow("A");
    a->addToLatch = &addTo;
    a->initializeLatch = &initialize;
    ASSERT_EQ(manager.change(*a), 0);
    EXPECT_TRUE(manager.isChanging());

    ASSERT_TRUE(waitForState(manager, Manager::State_Loading));
    // With the loader held in addTo, a frame has nothing to take over and answers Busy.
    EXPECT_EQ(manager.process(), Manager::Result_Busy);
    addTo.release();
    ASSERT_TRUE(waitForState(manager, Manager::State_Loaded));
    // The loader stops at Loaded by itself; it is this process call that moves the change to
    // Initializing and lets the object be built.
    EXPECT_EQ(manager.process(), Manager::Result_Busy);
    EXPECT_EQ(stateOf(manager), Manager::State_Initializing);
    // The loader is still held in initialize, so this frame cannot move the change on.
    EXPECT_EQ(manager.process(), Manager::Result_Busy);
    initialize.release();
    ASSERT_TRUE(waitForState(manager, Manager::State_Initialized));
    EXPECT_TRUE(manager.isChanging());
    // Taking over the initialized object costs a frame of its own: this call only gets to
    // Uploading, and the next one, with nothing to upload, does the swap and answers Done.
    EXPECT_EQ(manager.process(), Manager::Result_Busy);
    EXPECT_EQ(stateOf(manager), Manager::State_Uploading);
    EXPECT_TRUE(manager.isChanging());
    EXPECT_EQ(manager.process(), Manager::Result_Done);

    EXPECT_FALSE(manager.isChanging());
    EXPECT_EQ(manager.current, a);
    EXPECT_EQ(manager.next, nullptr);
    // The first change has no old object to remove or destroy.
    EXPECT_EQ(journal.lines(), (Lines{"A addTo", "A initialize", "A upload", "A postInitialize"}));
}

// A fixed-time run's manager: the loader thread does nothing while a frame runs; each step
// starts when the frame is over (awaitLoaderStep) and is done when that returns, so the change
// takes the same frames however fast the loader is.
TEST_F(FlowManagerTest, StepsBetweenFramesRunOnlyInAwaitLoaderStep) {
    // Set before change, because change already asks for the first loader step, which must be held
    // back until awaitLoaderStep.
    manager.stepsBetweenFrames = true;
    FakeFlow* a = flow("A");
    ASSERT_EQ(manager.change(*a), 0);
    EXPECT_TRUE(manager.isLoaderBusy());
    EXPECT_EQ(manager.process(), Manager::Result_Busy);
    EXPECT_TRUE(journal.lines().empty()) << "the loader started during the frame";
    manager.awaitLoaderStep();
    EXPECT_EQ(stateOf(manager), Manager::State_Loaded);
    EXPECT_EQ(journal.lines(), (Lines{"A addTo"}));
    // This frame asks for the second step. The state is Initializing from here on, but initialize
    // does not run until the next awaitLoaderStep, which the unchanged journal after another frame
    // shows.
    EXPECT_EQ(manager.process(), Manager::Result_Busy);
    EXPECT_EQ(stateOf(manager), Manager::State_Initializing);
    EXPECT_EQ(manager.process(), Manager::Result_Busy);
    EXPECT_EQ(journal.lines(), (Lines{"A addTo"})) << "the object was built during the frame";
    manager.awaitLoaderStep();
    EXPECT_EQ(stateOf(manager), Manager::State_Initialized);
    EXPECT_EQ(manager.process(), Manager::Result_Busy);
    EXPECT_EQ(manager.process(), Manager::Result_Done);
    EXPECT_EQ(manager.current, a);
    EXPECT_EQ(journal.lines(), (Lines{"A addTo", "A initialize", "A upload", "A postInitialize"}));
    // With no step asked for it returns at once.
    manager.awaitLoaderStep();
    EXPECT_FALSE(manager.isChanging());
}

// A becomes the current object first, so that the cancelled change to B has something it must
// leave alone. The change to C then shows that the manager is usable after a cancel.
TEST_F(FlowManagerTest, StopWhileLoadingCancelsAndEveryObjectIsDeletedOnce) {
    FakeFlow* a = flow("A");
    ASSERT_EQ(run(a).back(), Manager::Result_Done);

    Latch addTo;
    FakeFlow* b = flow("B");
    b->addToLatch = &addTo;
    ASSERT_EQ(manager.change(*b), 0);
    ASSERT_TRUE(waitForState(manager, Manager::State_Loading));
    // The request is made while B is held in addTo, so the loader cannot reach Loaded before it.
    // The latch is opened afterwards, as the change ends only once addTo has returned.
    manager.stopChange();
    addTo.release();
    EXPECT_EQ(runChange(manager).back(), Manager::Result_Cancelled);
    EXPECT_FALSE(manager.isChanging());
    EXPECT_EQ(manager.current, a);
    EXPECT_EQ(journal.count("B destroy"), 1);
    EXPECT_EQ(journal.count("B deleted"), 1);
    EXPECT_EQ(journal.count("B initialize"), 0);
    EXPECT_EQ(journal.count("A removeFrom"), 0);

    ASSERT_EQ(run(flow("C")).back(), Manager::Result_Done);
    const Lines lines = journal.lines();
    // The last seven lines are exactly C's change; before them stand four lines of A and three of
    // B (addTo, destroy, deleted). They show that C is built while A is still current, and that A
    // is gone before C's upload.
    const Lines tail(lines.end() - 7, lines.end());
    EXPECT_EQ(tail, (Lines{"C addTo", "C initialize", "A removeFrom", "A destroy", "A deleted", "C upload",
                           "C postInitialize"}));
    // C is dropped here and not left to TearDown, so that its deletion can be counted too.
    // TearDown then finds current null and does nothing.
    qotest::dropCurrent(manager);
    for (const char* label : {"A", "B", "C"})
        EXPECT_EQ(journal.count(std::string(label) + " deleted"), 1) << label;
}

// Here the stop comes after the loader has reached Loaded but before any frame has taken the
// result over. That is already too late: the change runs on to Done.
TEST_F(FlowManagerTest, StopAfterLoadingHasNoEffect) {
    FakeFlow* a = flow("A");
    ASSERT_EQ(manager.change(*a), 0);
    ASSERT_TRUE(waitForState(manager, Manager::State_Loaded));
    manager.stopChange();
    EXPECT_EQ(runChange(manager).back(), Manager::Result_Done);
    EXPECT_EQ(manager.current, a);
}

// Registered by an object's addTo; its file is never there.
struct AbsentFile : Qo::Loadable {
    // Answers true, so that a failed change cannot be put down to the contents: it has to come
    // from opening the file.
    bool loadableLoad(const Qo::PureString&, Qo::InputStream&, Qo::LoadEvents*) override { return true; }
    // Frees nothing, since the object is a local of the test.
    void loadableDestroy() override {}
};

TEST_F(FlowManagerTest, AFailedPreparationOrLoadKeepsTheOldObject) {
    ASSERT_EQ(run(flow("A")).back(), Manager::Result_Done);
    FakeFlow* a = static_cast<FakeFlow*>(manager.current);

    AbsentFile file;
    // addTo refuses after registering something; then a file that does not open.
    for (int refusal : {7, 0}) {
        // With 7, addTo itself refuses although a file is already registered. With 0, addTo
        // succeeds and the change fails later, on the path that cannot be opened.
        FakeFlow* b = flow("B");
        b->addToResult = refusal;
        b->onAddTo = [&](Qo::LoadRepository& repository) { repository.add("/no/such/dir/file.bin", file); };
        EXPECT_EQ(run(b).back(), Manager::Result_Failed) << refusal;
        // Holds in both rounds: the first stores 7, and the second, whose addTo returns 0, leaves
        // the earlier value standing.
        EXPECT_EQ(manager.addToResult, 7);
        EXPECT_EQ(manager.current, a);
        EXPECT_FALSE(manager.isChanging());
        // Both failures have to empty the list, also the refusal that comes after a registration;
        // otherwise the next change would meet an entry for a local of this test.
        EXPECT_TRUE(manager.loadRepository.pending.isEmpty()) << refusal;
    }
    // One for each of the two rounds.
    EXPECT_EQ(journal.count("B destroy"), 2);
    EXPECT_EQ(journal.count("B deleted"), 2);
    EXPECT_EQ(journal.count("B initialize"), 0);
    EXPECT_EQ(journal.count("A removeFrom"), 0);
}

TEST_F(FlowManagerTest, ALoaderThatCannotStartFailsTheChangeAndDeletesTheObject) {
    // A stack no system can give: the thread is never created.
    pthread_attr_setstacksize(&manager.loaderThread.attributes, size_t(1) << 46);
    // A non-zero answer means that the object is already destroyed and deleted, so the caller must
    // not touch it again.
    EXPECT_NE(manager.change(*flow("A")), 0);
    EXPECT_FALSE(manager.isChanging());
    EXPECT_EQ(stateOf(manager), Manager::State_Idle);
    // The failure was reported by change itself, so process answers Idle and not Failed.
    EXPECT_EQ(manager.process(), Manager::Result_Idle);
    EXPECT_EQ(journal.lines(), (Lines{"A destroy", "A deleted"}));
}

std::atomic<int64_t> ticks{0};
// Each reading is one higher than the last (1, 2, 3), so some time has passed between any two
// readings. The counter is atomic so that this also holds for readings from different threads.
int64_t tick() {
    return ++ticks;
}

// The change is first brought to Uploading on the normal clock, and the clock is replaced only for
// the frames under test. Three resources then take three Busy frames, and the swap comes in a
// fourth.
TEST_F(FlowManagerTest, ABudgetOfZeroStillUploadsOneResourceAFrame) {
    qotest::RecordedContext r;
    manager.addGraphicsContext(r.context);
    manager.uploadBudget = 0;
    qotest::RecordingResource resources[] = {{journal, "r0"}, {journal, "r1"}, {journal, "r2"}};
    FakeFlow* a = flow("A");
    a->onInitialize = [&](Qo::UploadRepository& repository) {
        for (auto& resource : resources)
            repository.add(resource);
    };
    ASSERT_EQ(manager.change(*a), 0);
    ASSERT_TRUE(waitForState(manager, Manager::State_Loaded));
    EXPECT_EQ(manager.process(), Manager::Result_Busy);
    ASSERT_TRUE(waitForState(manager, Manager::State_Initialized));
    EXPECT_EQ(manager.process(), Manager::Result_Busy);

    // A clock that moves on with every reading: each frame's budget is over after one upload.
    Qo::BigTime::setUptimeSource(tick);
    for (const char* label : {"r0", "r1", "r2"}) {
        journal.clear();
        EXPECT_EQ(manager.process(), Manager::Result_Busy);
        EXPECT_EQ(journal.lines(), Lines{std::string(label) + " up @200"});
    }
    journal.clear();
    EXPECT_EQ(manager.process(), Manager::Result_Done);
    // Takes the counting clock out again, so that later tests do not run on it.
    Qo::BigTime::setUptimeSource(nullptr);
    EXPECT_EQ(journal.lines(), (Lines{"A upload", "A postInitialize"}));
    // The list still refers to resources and a context that are locals of this test, while the
    // manager outlives the test body. They have to be taken out before they go out of scope.
    manager.currentUploads.removeFrom(-1);
}

// A recording resource whose lines carry what the probe says at the time of the call.
struct ProbeResource : qotest::RecordingResource {
    // Called while the upload or removal is running, so the text added to the line describes the
    // state at that moment and not at the end of the frame.
    std::function<std::string()> probe;
    ProbeResource(qotest::Journal& j, std::string l, std::function<std::string()> p)
        : RecordingResource(j, std::move(l)), probe(std::move(p)) {}
    void upload(Qo::GraphicsContext& ctx, bool) override {
        journal.add(label + " up " + qotest::contextLabel(ctx) + probe());
    }
    void removeFrom(Qo::GraphicsContext& ctx) override {
        journal.add(label + " off " + qotest::contextLabel(ctx) + probe());
    }
};

// Everything the swap touches is set up to leave a line in the journal, and two probes add state
// that the order of lines alone cannot show: whether the GL program was unbound, and whether the
// bitmap manager had grown.
TEST_F(FlowManagerTest, TheSwapRunsItsStepsInOrder) {
    qotest::RecordedContext r("", 200);
    manager.addGraphicsContext(r.context);

    ProbeResource oldResource(journal, "old", [&] {
        // Exactly one glUseProgram call, with program 0, counts as unbound. This relies on the GL
        // record being cleared just before the final frame; earlier calls would spoil the count.
        const std::vector<qotest::GlCall> unbinds = r.gl.named("glUseProgram");
        return unbinds.size() == 1 && unbinds[0].args == std::vector<double>{0} ? " after unbind" : " bound";
    });
    FakeFlow* a = flow("A");
    a->onInitialize = [&](Qo::UploadRepository& repository) { repository.add(oldResource); };
    ASSERT_EQ(run(a).back(), Manager::Result_Done);

    // What the old change uploaded early, and what only the repositories hold.
    Qo::SharedPointer<qotest::RecordingTexture> early(new qotest::RecordingTexture(journal, "early"));
    // The test's own pointer keeps this texture alive through the cleanup, so the journal shows it
    // leaving the context but not being deleted. The texture added below has no such holder and is
    // deleted.
    Qo::bitmapRepository.add(*early, true);
    // The list holds repository slots, not pointers. Adding the slot by hand makes the texture
    // count as uploaded early by the old change.
    manager.loadEvents.uploaded.add(early->repositoryIndex);
    Qo::bitmapRepository.add(*new qotest::RecordingTexture(journal, "texture"), true);
    Qo::materialRepository.add(*new qotest::RecordingMaterial(journal, "material"), true);

    qotest::RecordingResource newResource(journal, "new");
    ProbeResource lateResource(journal, "late", [&] {
        // Compares the context's bitmap records with the repository's slots. They differ once B's
        // postInitialize has added a slot, so "sized" proves that the records were extended before
        // the late upload.
        const bool sized = r.context.bitmapManager->records.getCount() == Qo::bitmapRepository.nTextures();
        return sized ? " sized" : " unsized";
    });
    FakeFlow* b = flow("B");
    b->onInitialize = [&](Qo::UploadRepository& repository) { repository.add(newResource); };
    // Runs inside the swap, after B's upload. What it puts into incomingUploads is therefore
    // uploaded in the same frame and ends up among the current uploads.
    b->onPostInitialize = [&] {
        Qo::bitmapRepository.addTexture("late.qot", false); // a slot the managers do not have yet
        manager.incomingUploads.add(lateResource);
    };
    ASSERT_EQ(manager.change(*b), 0);
    ASSERT_TRUE(waitForState(manager, Manager::State_Loaded));
    EXPECT_EQ(manager.process(), Manager::Result_Busy);
    ASSERT_TRUE(waitForState(manager, Manager::State_Initialized));
    EXPECT_EQ(manager.process(), Manager::Result_Busy);
    // The change is now in Uploading. Clearing both records here leaves just the final frame in
    // them.
    journal.clear();
    r.gl.clear();
    EXPECT_EQ(manager.process(), Manager::Result_Done);
    // The new resource goes up before the old one comes off. The repositories are cleaned only
    // after A is deleted, when whatever A held has been let go.
    EXPECT_EQ(journal.lines(), (Lines{"new up @200", "old off @200 after unbind", "A removeFrom", "A destroy",
                                      "A deleted", "early off @200", "material deleted", "texture deleted",
                                      "B upload", "B postInitialize", "late up @200 sized"}));

    // The list now belongs to B: its own resource and the late one, without A's. The incoming list
    // is left empty for the next change.
    EXPECT_EQ(manager.currentUploads.resources.getCount(), 2);
    EXPECT_EQ(manager.currentUploads.resources[0], &newResource);
    EXPECT_EQ(manager.currentUploads.resources[1], &lateResource);
    EXPECT_EQ(manager.currentUploads.graphicsContextCount, 1);
    EXPECT_TRUE(manager.incomingUploads.resources.isEmpty());
    EXPECT_TRUE(manager.incomingUploads.servedMasks.isEmpty());
    EXPECT_EQ(stateOf(manager), Manager::State_Idle);
    manager.currentUploads.removeFrom(-1);
    // The cleanup passed this texture over because the test holds it, so it is taken out by hand.
    Qo::bitmapRepository.remove(*early);
}

// Textures reported as loaded while A is still loading are uploaded by the next frame, before A is
// even initialized. They belong to A and leave the contexts when B replaces it.
TEST_F(FlowManagerTest, EarlyUploadsOfOneChangeLeaveEveryContextAtTheNextSwap) {
    qotest::RecordedContext first("", 200), second("", 300);
    manager.addGraphicsContext(first.context);
    manager.addGraphicsContext(second.context);
    manager.loadEvents.mainMemoryLimit = 1 << 20;
    std::vector<Qo::SharedPointer<qotest::RecordingTexture>> textures;
    // Starts at 1 because slot 0 holds the missing texture, so that label and slot agree: t3 is in
    // slot 3, but at index 2 of the vector.
    for (int i = 1; i <= 7; ++i) {
        textures.emplace_back(new qotest::RecordingTexture(journal, "t" + std::to_string(i)));
        textures.back()->createPixels(2, 2, Qo::PixelFormat_RGBA8888, 1);
        ASSERT_EQ(Qo::bitmapRepository.add(*textures.back(), false), i);
    }

    Latch addTo;
    std::atomic<bool> finished{false};
    FakeFlow* a = flow("A");
    a->addToLatch = &addTo;
    // Runs on the loader thread, which then waits at the latch, so the change is still in Loading
    // when the frame below runs. The flag is set last: once it is seen, all three slots have been
    // reported.
    a->onAddTo = [&](Qo::LoadRepository&) {
        for (int slot : {3, 5, 7})
            manager.loadEvents.onTextureLoadFinished(slot);
        finished = true;
    };
    ASSERT_EQ(manager.change(*a), 0);
    while (!finished)
        std::this_thread::yield();
    journal.clear();
    EXPECT_EQ(manager.process(), Manager::Result_Busy);
    // The last texture reported goes up first, and each one reaches both contexts before the next
    // begins.
    EXPECT_EQ(journal.lines(),
              (Lines{"t7 up @200", "t7 up @300", "t5 up @200", "t5 up @300", "t3 up @200", "t3 up @300"}));
    // Index 6 is t7, whose pixels are freed once it has been uploaded. Index 5 is t6, which was
    // not reported and keeps its pixels.
    EXPECT_EQ(textures[6]->pixels, nullptr);
    EXPECT_NE(textures[5]->pixels, nullptr);
    addTo.release();
    ASSERT_EQ(runChange(manager).back(), Manager::Result_Done);

    journal.clear();
    ASSERT_EQ(run(flow("B")).back(), Manager::Result_Done);
    // The same order as the uploads, each texture leaving both contexts in turn.
    const Lines expected = {"t7 off @200", "t7 off @300", "t5 off @200",
                            "t5 off @300", "t3 off @200", "t3 off @300"};
    Lines removals;
    for (const std::string& line : journal.lines())
        if (line.find(" off ") != std::string::npos)
            removals.push_back(line);
    EXPECT_EQ(removals, expected);

    // Removed once: the change after that has nothing left to remove.
    journal.clear();
    ASSERT_EQ(run(flow("C")).back(), Manager::Result_Done);
    for (const std::string& line : journal.lines())
        EXPECT_EQ(line.find(" off "), std::string::npos) << line;
    for (auto& t : textures)
        Qo::bitmapRepository.remove(*t);
}

// The latch is never opened, so the first change is certain to be running when the second is asked
// for. Everything is created inside the statement, which gtest runs in a child process, so the
// blocked loader thread ends with that child.
TEST(FlowManagerDeathTest, ChangingDuringAChangeIsAProgrammingError) {
    EXPECT_DEATH(
        {
            qotest::Journal journal;
            Manager manager;
            Latch never;
            FakeFlow* a = new FakeFlow(journal, "A");
            a->addToLatch = &never;
            manager.change(*a);
            manager.change(*new FakeFlow(journal, "B"));
        },
        "while a change runs");
}

// ---- a whole change on Mesa ----

TEST(FlowManagerGl, TexturesOfAPackageLoadOnTheLoaderThreadAndDrawAfterTheSwap) {
    // The manager is declared after the headless context and the repository scope, and is
    // therefore destroyed before them.
    qotest::Journal journal;
    qotest::RepositoryScope scope;
    qotest::TempDir dir;
    qotest::sizeDefaultFileSystem();

    const qotest::TextureBytes qotTexels = {255, 0, 0,   255, 0,   255, 0,   255,
                                            0,   0, 255, 255, 255, 255, 255, 255};
    const qotest::TextureBytes tgaTexels = {10, 20, 30, 255, 40,  50,  60,  255,
                                            70, 80, 90, 255, 100, 110, 120, 255};
    // TGA stores its pixels as blue, green, red, alpha, so the first texel 10, 20, 30, 255 is
    // written as 30, 20, 10, 255. The drawn result is compared with the unswapped texels, which
    // checks that the loader turns them back.
    qotest::TextureBytes bgra = tgaTexels;
    for (size_t i = 0; i < bgra.size(); i += 4)
        std::swap(bgra[i], bgra[i + 2]);
    qotest::PackageWriter package;
    package.add("tex/a.qot", qotest::qotPlaneFile(22, 2, 2, 1, qotTexels));
    package.addCompressed("tex/b.tga", qotest::TgaWriter(2, 2, 32).file(bgra), 2);
    ASSERT_TRUE(package.write(dir.file("table.qop")));
    const std::string names[] = {dir.file("table.qop|tex/a.qot"), dir.file("table.qop|tex/b.tga")};

    qotest::HeadlessGl headless(16, 16);
    ASSERT_NE(headless.context, nullptr);
    Qo::GraphicsContext& ctx = *headless.context;
    Manager manager;
    manager.addGraphicsContext(ctx);
    manager.uploadBudget = 0; // one texture a frame

    int slots[2] = {-1, -1};
    FakeFlow* table = new FakeFlow(journal, "table");
    // Only the slots are obtained here, on the loader thread. The textures are looked up from them
    // in initialize, which runs after loading.
    table->onAddTo = [&](Qo::LoadRepository&) {
        for (int i = 0; i < 2; ++i)
            slots[i] = Qo::bitmapRepository.addTexture(Qo::PureString(names[i].c_str()), false);
    };
    // The object holds its textures, as its models would; the swap's cleanup frees the rest.
    Qo::SharedPointer<Qo::Texture> held[2];
    table->onInitialize = [&](Qo::UploadRepository& repository) {
        for (int i = 0; i < 2; ++i) {
            held[i] = Qo::bitmapRepository.texture(slots[i]);
            repository.add(*held[i]);
        }
    };
    ASSERT_EQ(manager.change(*table), 0);
    const std::vector<int> results = runChange(manager);
    ASSERT_EQ(results.back(), Manager::Result_Done);
    // A change with nothing to upload needs at least three frames: to start initializing, to start
    // uploading, and to swap. A fourth means that uploading took a frame of its own.
    EXPECT_GE(results.size(), 4u);

    const qotest::TextureBytes* texels[] = {&qotTexels, &tgaTexels};
    for (int i = 0; i < 2; ++i) {
        auto* texture = dynamic_cast<Qo::PlaneTexture*>(Qo::bitmapRepository.texture(slots[i]));
        ASSERT_NE(texture, nullptr) << names[i];
        // A slot can also answer with the missing texture, so a non-null pointer alone would not
        // prove that the file was loaded.
        ASSERT_NE(texture, Qo::bitmapRepository.missingTexture) << names[i];
        EXPECT_EQ(texture->pixels, nullptr) << "freed after the upload";
        std::vector<qotest::Rgba> expected;
        // Sixteen bytes in steps of four give the four texels of a 2 by 2 image.
        for (size_t t = 0; t < 16; t += 4)
            expected.push_back(
                {(*texels[i])[t], (*texels[i])[t + 1], (*texels[i])[t + 2], (*texels[i])[t + 3]});
        qotest::expectDrawn(ctx, *texture, 2, 2, expected, names[i].c_str());
    }
    // The uploads are removed while the GL context still exists and before the object is dropped.
    // The cached files are closed last, before the temporary directory with the package goes out
    // of scope.
    manager.currentUploads.removeFrom(-1);
    qotest::dropCurrent(manager);
    Qo::fileSystem_default.closeCached();
}

} // namespace
