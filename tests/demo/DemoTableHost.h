#pragma once

// Runs the demo table the way the game does, on the test thread: writes it into a temporary
// game folder (the root of the engine's file system and the game data path), finds it with
// the real installed-table scan, loads what was registered with the game flow's load
// repository, and uploads the queued GPU resources to the recording GL fake, to a headless
// Mesa context, or nowhere.
//
// The table itself comes in through the steps: `create` makes it for the scanned table
// info and registers its files, `initialize` runs after the files loaded, `afterUpload`
// after the GPU resources went up:
//
//     qotest::DemoTableHost host;
//     std::unique_ptr<TestTable> table;
//     host.steps.create = [&](TableInfo& info) {
//         table = std::make_unique<TestTable>(&info);
//         table->addToLoadRepository(Qo::PureString("table.qom"), Qo::PureString("score.qom"));
//         return true;
//     };
//     host.steps.initialize = [&] { return table->initialize(); };
//     host.steps.afterUpload = [&] { table->upload(); table->postInitialize(false); return true; };
//     ASSERT_TRUE(host.start()) << host.error();
//     ...
//     host.steps.teardown = [&] { table->shutdown(); table->removeFrom(); table.reset(); };

#include "demo/DemoTable.h"

#include "App/ShellSeams.h"
#include "App/TableInfo.h"

#include "Qo/FileSystem.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Loadable.h"
#include "Qo/UploadRepository.h"

#include "support/FileSystemSupport.h"
#include "support/TestSupport.h"

#include <functional>
#include <memory>
#include <string>

class GameFlowObject;
class Table;

namespace qotest {

class HeadlessGl;
struct RecordedContext;

class DemoTableHost {
public:
    enum class Gpu { None, Recorded, Headless };

    struct Steps {
        std::function<bool(TableInfo&)> create;
        std::function<bool()> initialize;
        std::function<bool()> afterUpload;
        // Run first by the destructor (before the folder, the scan and the repositories go;
        // the seams are then put back as the host found them).
        std::function<void()> teardown;
    };

    explicit DemoTableHost(DemoTable demo = DemoTable(), Gpu gpu = Gpu::Recorded, int width = 160,
                           int height = 120);
    ~DemoTableHost();
    DemoTableHost(const DemoTableHost&) = delete;
    DemoTableHost& operator=(const DemoTableHost&) = delete;

    DemoTable demo; // written by scan(); change it before
    Steps steps;

    // Writes the demo and runs the installed-table scan; false when the demo's context id is
    // not listed afterwards.
    bool scan();
    // `create`, then every registered file loaded on this thread, then `initialize`; false
    // when a step or a file failed.
    bool load();
    // Every queued GPU resource onto the context (none without a GPU), then `afterUpload`.
    bool upload();
    // scan, load, upload.
    bool start() { return scan() && load() && upload(); }
    // What made the last step answer false.
    const std::string& error() const { return m_error; }

    const std::string& folder() const { return m_dir.path(); }
    // The scanned demo's record (null before scan() or when it was not listed).
    TableInfo* info() const { return m_info; }
    Qo::LoadRepository& loads() const;
    Qo::UploadRepository& uploads() const;
    // The context resources go up to; null with Gpu::None or when EGL offered none.
    Qo::GraphicsContext* context() const;
    // The recording fake (Gpu::Recorded only).
    RecordedContext* recorded() const { return m_recorded.get(); }
    Qo::FileSystem_General& fileSystem() { return m_fs; }

    // ---- the frame driver: a table's frames as the table flow object runs them ----
    // The injected clock: every frame is one fixed step.
    struct FrameClock {
        float dt = 1.0f / 60;
        double now = 0;
        long long frames = 0;
    };
    FrameClock clock;
    Table* table = nullptr; // the table frame() drives; set it in the create step
    // A flow object (the table flow) drives the frames instead when set: its process at the
    // clock's step (frame() then answers false and leaves stopped alone).
    GameFlowObject* flow = nullptr;
    // The logic host's steps around the table's (its PreProcess, and its PostProcess with
    // whether the physics ran), and the time scale a played table steps with.
    std::function<void(float)> logicBefore;
    std::function<void(float, bool)> logicAfter;
    float timeScale = 1.0f;
    // The product frame's steps at the clock's step, in the product's order: logicBefore, the
    // table's preProcess, a played table's process (the bare Table's physics step for any other
    // table, or for a held frame, skip), postProcess, logicAfter; answers whether the physics
    // ran, and tells through stopped whether the table was held.
    bool frame(bool skip = false, bool* stopped = nullptr);
    void frames(int n);

private:
    struct NoLibraryPlatform : Seams::Platform {
        Qo::String libraryPath() override { return Qo::String(); }
        Qo::String libraryCachesPath() override { return Qo::String(); }
    };

    TempDir m_dir;
    Qo::FileSystem_General m_fs;
    PackageManagerScope m_packages;
    GlobalFileSystemScope m_global{m_fs};
    NoLibraryPlatform m_platform;
    Seams::All m_previousSeams{};
    Qo::String m_previousDataPath;
    std::unique_ptr<RecordedContext> m_recorded;
    std::unique_ptr<HeadlessGl> m_headless;
    TableInfo* m_info = nullptr;
    std::string m_error;
};

} // namespace qotest
