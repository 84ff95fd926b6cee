/*
 * Builds the skin changers listed in a configuration file and leads them through each skin load.
 * Callers only set a requested id; Process compares it with the current one and starts a job that
 * calls the changers' OnStartLoad, OnLoad and OnLoadFinished. A later poll sees the job finished,
 * makes its id current and triggers the loaded event. The handler's state is guarded by m_Lock,
 * which must be recursive because Initialize calls Shutdown while holding it.
 */
#include "KEL_GUI/Skin/GUISkinHandler.h"

#include "App/Applet.h"
#include "App/ShellSeams.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUIHooks.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Skin/GUISkinChangers.h"

#include "Qo/BitmapManager.h"
#include "Qo/FileSystem.h"
#include "Qo/Loadable.h"
#include "Qo/MaterialManager.h"

cGUISkinHandler gGUISkinHandler;

tAbstractClassRTI cGUISkinChangerInterface::s_ClassRTI(Qo::PureString("cGUISkinChangerInterface"));

// ---- cLoadSkinJob ---------------------------------------------------------------------------

cLoadSkinJob::cLoadSkinJob(int skinId, Qo::FileSystem* fs, const tSkinChangerList& changers)
    : PlatformLib::Job(Qo::PureString("cLoadSkinJob"), CompletionDelegate()),
      m_Repository(new Qo::LoadRepository), m_FileSystem(fs), m_SkinId(skinId) {
    // The job calls the changers of this copy, so later changes to the handler's list don't alter
    // who takes part in the load.
    for (int i = 0; i < changers.getCount(); ++i)
        m_Changers.add(changers[i]);
}

cLoadSkinJob::~cLoadSkinJob() {
    delete m_Repository;
}

void cLoadSkinJob::OnStart() {
    for (int i = 0; i < m_Changers.getCount(); ++i)
        m_Changers[i]->OnStartLoad(m_SkinId, *m_Repository, m_FileSystem);
}

void cLoadSkinJob::OnRun() {
    for (int i = 0; i < m_Changers.getCount(); ++i)
        m_Changers[i]->OnLoad(*m_Repository, m_FileSystem);
    // Runs after the loop so that one pass covers whatever the changers put into the repository.
    m_Repository->load_(nullptr, true);
    Qo::bitmapRepository.loadTextures_(nullptr, false);
}

void cLoadSkinJob::OnFinished() {
    for (int i = 0; i < m_Changers.getCount(); ++i)
        m_Changers[i]->OnLoadFinished(m_SkinId);
    Qo::bitmapRepository.updateBitmapManagers();
    Qo::materialRepository.updateMaterialManagers();
}

// ---- cGUISkinHandler ------------------------------------------------------------------------

namespace {

// Without a GUI frame no flow change counts as running, so loads are not held back.
bool flowChanging() {
    return Seams::current.guiFrame && Seams::current.guiFrame->flowChangeRunning();
}

cGUISkinChangerInterface* AsChanger(cObjectPtr object) {
    if (object.IsNull())
        return nullptr;
    // The cast below starts from an untyped pointer, so the address must already be that of the
    // interface part, which GetInterface supplies.
    cObjectPtr face = object.GetInterface(&cGUISkinChangerInterface::s_ClassRTI);
    return static_cast<cGUISkinChangerInterface*>(face.object);
}

} // namespace

void cGUISkinHandler::Initialize(const Qo::PureString& path) {
    PlatformLib::ScopedLock<PlatformLib::PLock> guard(m_Lock);
    Shutdown();
    // Id 0 counts as already loaded: no load starts until another id is requested or a refresh
    // asks for one.
    m_CurrentId = m_RequestedId = m_LoadingId = 0;
    m_TableStateId = 0;
    m_TableStateStartable = false;
    m_LoadState = LoadIdle;
    m_ReloadPending = false;
    if (Qo::fileSystem == nullptr || Qo::fileSystem->eexists(path) != 0)
        return;
    cConfigSerializer serializer;
    serializer.Create(path);
    for (cObjectPtr& object : serializer.m_CreatedObjects) {
        cGUISkinChangerInterface* changer = AsChanger(object);
        if (changer == nullptr) {
            if (!object.IsNull())
                KELGUILogWarning("skin: an object of class \"%n\" is no skin changer; dropped",
                                 object.rti->GetName());
            object.Delete();
            continue;
        }
        m_Changers.add(Qo::SharedPointer<cGUISkinChangerInterface>(changer));
        changer->Initialize();
    }
    // Each object now belongs to m_Changers or has been deleted, so the serializer must not keep
    // its pointers.
    serializer.m_CreatedObjects.removeAll();
}

void cGUISkinHandler::Shutdown() {
    PlatformLib::ScopedLock<PlatformLib::PLock> guard(m_Lock);
    // A load dropped here never reaches LoadSkinFinished: m_CurrentId stays as it was and the
    // loaded event is not triggered for it.
    if (m_Job.Get() != nullptr)
        m_Job = PlatformLib::PPtr<PlatformLib::Job>();
    m_LoadState = LoadIdle;
    m_Changers.destroy();
}

void cGUISkinHandler::Process(float dt) {
    PlatformLib::ScopedLock<PlatformLib::PLock> guard(m_Lock);
    Process_Read();
    for (int i = 0; i < m_Changers.getCount(); ++i)
        m_Changers[i]->Process(dt);
}

// Expects m_Lock to be held. Requests made during a load wait, and only the last counts: with 5
// loading, requests for 7 and then 9 leave 5 to finish, and the next call starts 9.
void cGUISkinHandler::Process_Read() {
    if (m_LoadState == LoadIdle) {
        if ((m_CurrentId == m_RequestedId && !m_ReloadPending) || flowChanging())
            return;
        m_LoadingId = m_RequestedId;
        // Cleared before the start, so a refresh arriving during this load sets it again and
        // causes another one.
        m_ReloadPending = false;
        StartLoadSkin();
    }
    if (m_LoadState == LoadStarted && m_Job.Get() != nullptr && m_Job->IsFinished())
        LoadSkinFinished();
}

void cGUISkinHandler::StartLoadSkin() {
    // With no changers the request completes at once, without a job, and the event still fires.
    if (m_Changers.getCount() == 0) {
        LoadSkinFinished();
        return;
    }
    m_Job = PlatformLib::PPtr<PlatformLib::Job>(new cLoadSkinJob(m_LoadingId, Qo::fileSystem, m_Changers));
    m_LoadState = LoadStarted;
    m_Job->Start(Qo::PureString("FileIO"));
}

void cGUISkinHandler::LoadSkinFinished() {
    m_Job = PlatformLib::PPtr<PlatformLib::Job>();
    m_CurrentId = m_LoadingId;
    m_LoadState = LoadIdle;
    // Triggered last, so listeners already find the new current id and an idle state.
    m_SkinLoadedEvent.Trigger(m_CurrentId);
}

void cGUISkinHandler::SetGuiSkin(int id) {
    PlatformLib::ScopedLock<PlatformLib::PLock> guard(m_Lock);
    if (gApplet.IsLimitedDevice())
        return;
    m_RequestedId = id;
}

void cGUISkinHandler::RefreshGUISkin(int id, bool force) {
    PlatformLib::ScopedLock<PlatformLib::PLock> guard(m_Lock);
    if (gApplet.IsLimitedDevice())
        return;
    const Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(id);
    const bool startable = entry && entry->IsStartable();
    // A table whose startable state differs from the remembered one reloads even under the same
    // id. An id without table info never counts as changed.
    const bool changed = entry && (m_TableStateId != id || m_TableStateStartable != startable);
    if (!changed && id == m_CurrentId && !force)
        return;
    for (int i = 0; i < m_Changers.getCount(); ++i)
        m_Changers[i]->OnRefreshSkin(id);
    // If a load is running, its end overwrites this -1, so m_ReloadPending is what guarantees the
    // reload.
    m_CurrentId = -1;
    m_ReloadPending = true;
    m_RequestedId = id;
    if (entry) {
        m_TableStateId = id;
        m_TableStateStartable = startable;
    }
    Process_Read();
}

cObjectPtr cGUISkinHandler::GetHandler(cClassRTIBase* rti) const {
    PlatformLib::ScopedLock<PlatformLib::PLock> guard(m_Lock);
    for (int i = 0; i < m_Changers.getCount(); ++i) {
        cGUISkinChangerInterface* changer = m_Changers[i].get();
        if (rti == &cGUISkinChangerInterface::s_ClassRTI)
            return cObjectPtr(changer, rti);
        // The concrete class needs the address of the whole object, which dynamic_cast to void*
        // gives; the interface part may lie elsewhere in it.
        if (changer->GetClass()->IsInstanceOf(rti))
            return cObjectPtr(dynamic_cast<void*>(changer), rti);
    }
    return cObjectPtr();
}

void cGUISkinHandler::UpdateMaterials(Qo::Fp::Model* model, bool clear) {
    PlatformLib::ScopedLock<PlatformLib::PLock> guard(m_Lock);
    for (int i = 0; i < m_Changers.getCount(); ++i)
        m_Changers[i]->UpdateMaterials(model, clear);
}

// ---- the shell's seam and the GUI hook -------------------------------------------------------

namespace {

struct sSkinTargets {
    void OnUpdateMaterials(Qo::Fp::Model* model) { gGUISkinHandler.UpdateMaterials(model, false); }
};
sSkinTargets skinTargets;

} // namespace

void InstallGUISkinHandler() {
    GUI::gGUIHooks.skinUpdateMaterials =
        Qo::Delegate<void(Qo::Fp::Model*)>::create<sSkinTargets, &sSkinTargets::OnUpdateMaterials>(
            skinTargets);
}
