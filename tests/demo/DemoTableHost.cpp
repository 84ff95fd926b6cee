/*
 * Sets up a temporary game folder with its own file system, then takes the demo through scan, load
 * and upload, stopping at the first stage that answers false and keeping the reason in m_error.
 * The load repository, upload repository, table lists and applet settings it works on are globals,
 * so the constructor empties or saves them and the destructor cleans up after itself. Two hosts
 * alive at once would clear each other's queues.
 */
#include "demo/DemoTableHost.h"

#include "App/Applet.h"
#include "App/GameFlow.h"
#include "App/TableInfoHolder.h"

#include "Qo/BitmapManager.h"
#include "Qo/Loadable.h"
#include "Qo/MaterialManager.h"
#include "Qo/UploadRepository.h"

#include "support/gl/HeadlessGl.h"
#include "support/gl/RecordedContext.h"

#include <string>
#include <utility>

namespace qotest {

DemoTableHost::DemoTableHost(DemoTable table, Gpu gpu, int width, int height) : demo(std::move(table)) {
    m_fs.setNMaxOpenedFiles(16);
    m_fs.setRootPath(Qo::PureString((m_dir.path() + "/").c_str()));
    // Put back on destruction, so the seams a fixture installed outlive one host.
    m_previousSeams = Seams::current;
    Seams::current.platform = &m_platform;
    // The folder is the file system's root: the game data path is empty, as on a device.
    m_previousDataPath = gApplet.gameDataPath;
    gApplet.gameDataPath = Qo::PureString();
    // Only an empty code is filled in, so a language the test chose before building the host
    // stays.
    if (gApplet.languageCode.getLength() == 0)
        gApplet.languageCode.set(Qo::PureString("eng"));
    if (gApplet.secondLanguageCode.getLength() == 0)
        gApplet.secondLanguageCode.set(Qo::PureString("eng"));
    // Leftovers of an earlier host would otherwise be loaded or uploaded along with this table's
    // files.
    gameFlow.loadRepository.removeAll();
    gameFlow.incomingUploads.removeAll();
    gameFlow.incomingUploads.removeAllGraphicsContexts();
    if (gpu == Gpu::Recorded)
        m_recorded = std::make_unique<RecordedContext>("", width, height);
    else if (gpu == Gpu::Headless)
        m_headless = std::make_unique<HeadlessGl>(width, height);
    if (context())
        gameFlow.incomingUploads.addGraphicsContext(*context());
}

// The teardown step comes first, while the table record, the queues and the graphics context still
// exist. The context objects are members, destroyed after this body, so they are unregistered
// before they die.
DemoTableHost::~DemoTableHost() {
    if (steps.teardown)
        steps.teardown();
    gameFlow.loadRepository.removeAll();
    gameFlow.incomingUploads.removeAll();
    gameFlow.incomingUploads.removeAllGraphicsContexts();
    // Points into the global table list, so it is dropped before that list is erased.
    m_info = nullptr;
    gTableInfoHolder.Reset();
    eraseTableInfo(fsTableInfo);
    eraseTableInfo(::tableInfo);
    Qo::bitmapRepository.cleanup();
    m_fs.closeCached();
    gApplet.gameDataPath = m_previousDataPath;
    // The current seams point at m_platform, a member about to be destroyed.
    Seams::current = m_previousSeams;
}

Qo::LoadRepository& DemoTableHost::loads() const {
    return gameFlow.loadRepository;
}

Qo::UploadRepository& DemoTableHost::uploads() const {
    return gameFlow.incomingUploads;
}

Qo::GraphicsContext* DemoTableHost::context() const {
    if (m_recorded)
        return &m_recorded->context;
    if (m_headless)
        return m_headless->context;
    return nullptr;
}

bool DemoTableHost::scan() {
    demo.write(m_dir.path());
    refreshFsTableInfo();
    const int index = findTableInfoByContextId(demo.meta.contextId);
    m_info = index >= 0 ? &::tableInfo[index] : nullptr;
    if (m_info == nullptr)
        m_error =
            "the table scan did not list the demo (context id " + std::to_string(demo.meta.contextId) + ")";
    return m_info != nullptr;
}

// Scans only when no record is held: after start() has scanned, the folder is not written twice,
// and later changes to the demo need another scan().
bool DemoTableHost::load() {
    if (m_info == nullptr && !scan())
        return false;
    if (steps.create && !steps.create(*m_info)) {
        m_error = "the create step failed";
        return false;
    }
    if (!loads().load_(nullptr, false)) {
        m_error = "a file registered by the table did not load";
        return false;
    }
    if (steps.initialize && !steps.initialize()) {
        m_error = "the initialize step failed";
        return false;
    }
    return true;
}

bool DemoTableHost::upload() {
    // As the flow manager does before uploading: the managers learn the new bitmaps and
    // materials.
    Qo::bitmapRepository.updateBitmapManagers();
    Qo::materialRepository.updateMaterialManagers();
    // Without a context the queue is left as it is, and afterUpload still runs.
    if (context() != nullptr && !uploads().upload(-1, true)) {
        m_error = "the uploads did not finish";
        return false;
    }
    if (steps.afterUpload && !steps.afterUpload()) {
        m_error = "the afterUpload step failed";
        return false;
    }
    return true;
}

} // namespace qotest
