#pragma once

// The menus' per-table skins: the handler `gGUISkinHandler` keeps the skin changers made from
// "skin_handlers.cfg", loads the selected table's skin through one job within one frame and
// raises its skin-loaded event once the skin is in place. A skin is named by the context id of
// a table-list entry; -1 is no table (the GUI's own textures, the default colours).

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/Job.h"
#include "PlatformLib/PLock.h"
#include "PlatformLib/ReferenceCountedObject.h"

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"

namespace Qo {
class FileSystem;
class LoadRepository;
namespace Fp {
class Model;
} // namespace Fp
} // namespace Qo

// One kind of change a skin makes to the menus. The handler calls, per load: OnStartLoad,
// OnLoad, OnLoadFinished (all within one frame), and Process every frame.
class cGUISkinChangerInterface : public Qo::SharedObject {
public:
    static tAbstractClassRTI s_ClassRTI;
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }

    virtual ~cGUISkinChangerInterface() {}
    virtual void Initialize() {}
    // Null model: every material of the material repository.
    virtual void UpdateMaterials(Qo::Fp::Model* model, bool clear) = 0;
    virtual void Process(float dt) = 0;
    virtual void OnStartLoad(int skinId, Qo::LoadRepository& repository, Qo::FileSystem* fs) = 0;
    virtual void OnLoad(Qo::LoadRepository& repository, Qo::FileSystem* fs) = 0;
    virtual void OnLoadFinished(int skinId) = 0;
    virtual void OnRefreshSkin(int skinId) = 0;
};

// Lets every concrete changer class be viewed as the changer interface.
template <class D> void AddSkinChangerInterface(cClassRTIBase* record) {
    record->AddInterface(new cInterfaceDefinitionBase(cGUISkinChangerInterface::s_ClassRTI, [](cObjectPtr p) {
        if (p.object == nullptr)
            return cObjectPtr();
        cGUISkinChangerInterface* face = static_cast<D*>(p.object);
        return cObjectPtr(face, &cGUISkinChangerInterface::s_ClassRTI);
    }));
}

using tSkinChangerList = Qo::DynamicArray<Qo::SharedPointer<cGUISkinChangerInterface>>;

// Loads one skin: the changers queue and read their files; runs to completion inside Start.
class cLoadSkinJob : public PlatformLib::Job {
public:
    cLoadSkinJob(int skinId, Qo::FileSystem* fs, const tSkinChangerList& changers);

    void OnStart() override;
    void OnRun() override;
    void OnFinished() override;

private:
    Qo::LoadRepository* m_Repository; // owned
    Qo::FileSystem* m_FileSystem;
    int m_SkinId;
    tSkinChangerList m_Changers;

public:
    ~cLoadSkinJob() override;
};

class cGUISkinHandler {
public:
    enum { LoadIdle = 0, LoadStarted = 1 };

    cGUISkinHandler() {}
    cGUISkinHandler(const cGUISkinHandler&) = delete;
    cGUISkinHandler& operator=(const cGUISkinHandler&) = delete;

    // Ids and table state back to 0; the changers of the file (none when it is missing), each
    // initialised as it is appended. Changers of an earlier call are dropped first.
    void Initialize(const Qo::PureString& path);
    // The load state machine, then every changer's Process.
    void Process(float dt);
    // Nothing on a limited device.
    void SetGuiSkin(int id);
    // Reloads the skin when the table's entry changed since the last refresh, for another id
    // than the loaded one, or with force. Nothing on a limited device.
    void RefreshGUISkin(int id, bool force);
    // Idle and the loaded skin is the requested one.
    bool IsGuiSkinChangePrepared() const {
        PlatformLib::ScopedLock<PlatformLib::PLock> guard(m_Lock);
        return m_LoadState == LoadIdle && m_CurrentId == m_RequestedId && !m_ReloadPending;
    }
    // The first changer of that class; the null pair when none.
    cObjectPtr GetHandler(cClassRTIBase* rti) const;
    void UpdateMaterials(Qo::Fp::Model* model, bool clear);
    // The changers go (at exit, and for a fresh Initialize).
    void Shutdown();

    int GetCurrentId() const { return m_CurrentId; }
    int GetRequestedId() const { return m_RequestedId; }
    int GetLoadState() const { return m_LoadState; }
    const tSkinChangerList& GetChangers() const { return m_Changers; }

    // Handlers get the id of the skin just put in place.
    PlatformLib::Event<void(int)> m_SkinLoadedEvent;

private:
    void Process_Read();
    void StartLoadSkin();
    void LoadSkinFinished();

    int m_CurrentId = 0;
    int m_RequestedId = 0;
    int m_LoadingId = 0;
    // The table of the last refresh: its context id and startable flag, kept apart so that
    // every id compares whole.
    int m_TableStateId = 0;
    bool m_TableStateStartable = false;
    int m_LoadState = LoadIdle;
    // Set by a refresh: the current id is -1 then, which is also the id of no table, so the
    // pending reload is kept apart from it.
    bool m_ReloadPending = false;
    PlatformLib::PPtr<PlatformLib::Job> m_Job;
    tSkinChangerList m_Changers;
    // The graphics library updates the materials of models it clones, also on the flow
    // manager's loader thread; everything else runs on the main thread.
    mutable PlatformLib::PLock m_Lock;
};

extern cGUISkinHandler gGUISkinHandler;

// The shell's skin seam and the graphics library's material hook, served by gGUISkinHandler.
void InstallGUISkinHandler();
