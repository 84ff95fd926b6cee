#pragma once

// Game modes as owners of shared playfield elements.
//
// An element offered for sharing carries GLResource; a game mode (GLResourceOwner) reaches
// it only through resource interfaces (GLResourceInterfaceBase), each bound to one owner and
// naming one or more resources in its object properties. When a mode starts it pauses every
// lower-priority mode that shares a resource with one of its exclusive interfaces, then
// allocates its own interfaces; when it stops or is paused it releases them and lets the
// lower modes continue if nothing higher still runs. Resources are never handed to a single
// owner: every running owner's interfaces are allocated, and exclusivity works only by
// pausing the lower owners.

#include "Qo/Array.h"
#include "Qo/String.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLMap.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLProcessable.h"

class GLEngine;
class GLResourceInterfaceBase;
class GLResourceOwnerBase;
class GLResourceOwner;

// ---- resources -------------------------------------------------------------------------------

// The mix-in of a shared element. Every class that carries it sets its descriptor's cast
// entry for Interface<GLResource> (see GLResourceTarget), or interfaces cannot find it.
class GLResource : public Interface<GLResource> {
public:
    ~GLResource() override;
    // The logic object that carries this resource.
    virtual GLTarget* GetGLTarget() = 0;

    // Asks every user's owner about its state; a diagnostic walk without output.
    void AutoDump();

    // One entry per interface property naming this resource (an interface naming it twice is
    // listed twice), filled while the interfaces bind.
    Qo::DynamicArray<GLResourceInterfaceBase*> users;
};

// The ready-made base of an element offered as a resource.
class GLResourceTarget : public GLTarget, public GLResource {
    GL_DECLARE_TARGET(GLResourceTarget)
public:
    GL_INTERFACE_CAST(GLResourceTarget, GLResource)

    void AutoDump() override { GLResource::AutoDump(); }
    GLTarget* GetGLTarget() override { return this; }
};

// ---- interfaces ------------------------------------------------------------------------------

class GLResourceInterfaceBase : public GLProcessable<GLConstants::queueResourceInterfaces> {
public:
    // The object whose properties name the owner and the resources.
    virtual GLTarget* GetGLTarget() = 0;
    // Binds to the owner and the resources; once, from PreInitialize.
    virtual void InitializeResources();
    virtual void Allocate(GLResource*) {}
    virtual void Deallocate(GLResource*) {}
    // Whether this interface's claim on its resources pauses lower-priority owners.
    virtual bool IsExclusive() { return true; }
    virtual void Pause(bool /*deallocate*/) {}
    virtual void Continue() {}
    // Enables processing only while the owner runs; otherwise nothing changes.
    void EnableProcess() override;

    // The owner named by the last owner-valued property; null when there is none (the next
    // call searches again).
    GLResourceOwnerBase* GetCachedOwner();
    // Whether the cached owner runs; without an owner the interface counts as not running.
    bool OwnerRuns();

    GLResourceOwnerBase* cachedOwner = nullptr;

protected:
    // A switch from the logic: acts at once while the owner runs, otherwise it is kept in
    // wish for the owner's Continue. Nothing without an owner.
    void SwitchWithOwner(GLResourceOwnerBase* owner, bool on, bool& wish);
    // A pause remembers whether processing was on and stops it.
    void PauseKeepingWish(bool& wish);
};

class GLResourceInterface : public GLTarget, public GLResourceInterfaceBase {
    GL_DECLARE_TARGET(GLResourceInterface)
public:
    void PreInitialize() override { InitializeResources(); }
    void Reset() override { ResetProcess(); }
    GLEngine* GetEngine() override { return engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    GLTarget* GetGLTarget() override { return this; }
    GLTarget* GetProcessableTarget() override { return this; }

    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }

    void SetoriginalProcessEnabled(const bool& v) { originalProcessEnabled = v; }
    const bool& GetoriginalProcessEnabled() const { return originalProcessEnabled; }
    void SetprocessEnabled(const bool& v) { processEnabled = v; }
    const bool& GetprocessEnabled() const { return processEnabled; }
    void SetOwner(GLResourceOwnerBase* const& v) { Owner = v; }
    GLResourceOwnerBase* const* GetOwner() const { return &Owner; }
    void SetAutoOn(const bool& v) { AutoOn = v; }
    const bool& GetAutoOn() const { return AutoOn; }
    void SetAutoOff(const bool& v) { AutoOff = v; }
    const bool& GetAutoOff() const { return AutoOff; }

    // ---- fields, in this order -----------------------------------------------------------
    bool originalProcessEnabled = false;
    bool processEnabled = false;
    GLResourceOwnerBase* Owner = nullptr;
    bool AutoOn = false;
    bool AutoOff = false;
};

// An interface that pauses lower owners only when its logic file sets Exclusive.
class GLResourceInterfaceRo : public GLResourceInterface {
    GL_DECLARE_TARGET(GLResourceInterfaceRo)
public:
    bool IsExclusive() override { return Exclusive; }

    void SetExclusive(const bool& v) { Exclusive = v; }
    const bool& GetExclusive() const { return Exclusive; }

    bool Exclusive = false;
};

// ---- owners ----------------------------------------------------------------------------------

struct GLResourceEntry {
    GLResource* resource;
    GLResourceInterfaceBase* resourceInterface;
};

// An owner that always runs and is never activated; the base of the game modes.
class GLResourceOwnerBase : public GLTarget {
    GL_DECLARE_TARGET(GLResourceOwnerBase)
public:
    virtual void RegisterPause(GLResourceOwnerBase*) {}
    virtual bool IsRunning() { return true; }
    virtual bool IsAvailable() { return false; }
    virtual bool IsActivated() { return false; }
    virtual bool IsPaused() { return false; }
    virtual void AddToPausers(GLResourceOwnerBase*) {}
    virtual void AddToPausing(GLResourceOwnerBase*) {}
    virtual void Pause(bool /*deallocate*/) {}
    virtual void ContinueIfAvailable() {}
    virtual void Continue() {}
    virtual bool IsPausedAndActivated() { return false; }
    virtual GLResourceInterfaceBase* GetInterfaceForResource(GLResource*) { return nullptr; }
    // Diagnostic hook without output.
    virtual void Dump(bool) {}

    // ---- fields, in this order -----------------------------------------------------------
    // Larger is higher.
    long long priority = 0;
    // In the order in which the interfaces bound themselves.
    Qo::DynamicArray<GLResourceEntry> resourceEntries;
};

GL_DECLARE_OBJECT_PVP(GLResourceOwnerBase, GLResourceOwnerBase)
// The one provider of owner references, shared by every class that names owners.
GLObjectPVPGLResourceOwnerBase* GLResourceOwnerProvider();

class FakeResourceOwner : public GLResourceOwnerBase {
    GL_DECLARE_TARGET(FakeResourceOwner)
};

// The per-engine flag the ball manager clears.
struct EngineData {
    bool flag = false;
};

class GLResourceOwnerEngineMap : public GLMap<GLEngine*, EngineData, GLDefaultCompare<GLEngine*>> {
public:
    // The engine's entry; a new, cleared one when the engine has none.
    EngineData& GetRef(GLEngine* engine);
};

// A game mode.
class GLResourceOwner : public GLResourceOwnerBase {
    GL_DECLARE_TARGET(GLResourceOwner)
public:
    GL_SIGNAL_INDEX(started)
    GL_SIGNAL_INDEX(delayedStart)
    GL_SIGNAL_INDEX(beforeStopped)
    GL_SIGNAL_INDEX(stoped)
    GL_SIGNAL_INDEX(beforePause)
    GL_SIGNAL_INDEX(Paused)
    GL_SIGNAL_INDEX(continued)

    ~GLResourceOwner() override;

    void Initialize() override;
    // Idle again, silently; interfaces, lists and activationCount stay.
    void Reset() override;

    void RegisterPause(GLResourceOwnerBase* lower) override;
    bool IsRunning() override { return Activated && !Paused; }
    bool IsAvailable() override;
    bool IsActivated() override { return Activated; }
    bool IsPaused() override { return Paused; }
    void AddToPausers(GLResourceOwnerBase* owner) override;
    void AddToPausing(GLResourceOwnerBase* owner) override;
    void Pause(bool deallocate) override;
    void ContinueIfAvailable() override;
    void Continue() override;
    bool IsPausedAndActivated() override { return Paused && Activated; }
    void Dump(bool all) override;
    // The interface of the first entry naming the resource, null when there is none.
    virtual GLResourceInterfaceBase* GetInterfaceResource(GLResource* resource);

    void Onactivate();
    void Ondeactivate();

    void Allocate();
    void Deallocate();
    void CollectPausers();
    void PauseResources(bool deallocate);
    void ContinueResources();
    void AutoOn();
    void AutoOff();

    void Setpriority(const long long& v) { priority = v; }
    const long long& Getpriority() const { return priority; }
    void SetPaused(const bool& v) { Paused = v; }
    const bool& GetPaused() const { return Paused; }
    void SetActivated(const bool& v) { Activated = v; }
    const bool& GetActivated() const { return Activated; }
    void SetStartSignalEmited(const bool& v) { StartSignalEmited = v; }
    const bool& GetStartSignalEmited() const { return StartSignalEmited; }
    void SetAllocated(const bool& v) { Allocated = v; }
    const bool& GetAllocated() const { return Allocated; }
    void SetgodModeSaveChance(const float& v) { godModeSaveChance = v; }
    const float& GetgodModeSaveChance() const { return godModeSaveChance; }

    static GLResourceOwnerEngineMap& GetEngineMap();
    // Frees the engine map's storage.
    static void CleanupGlobalMemory();
    static bool m_GMHRegistered;

    // The interfaces PauseResources and ContinueResources tell apart without allocating;
    // beyond them duplicates are found by scanning the earlier entries.
    static constexpr int scratchInterfaces = 1024;

    // ---- fields, in this order -----------------------------------------------------------
    bool Paused = false;
    bool Activated = false;
    bool StartSignalEmited = false;
    bool Allocated = false;
    float godModeSaveChance = 99.5f;
    Qo::DynamicArray<GLResourceOwnerBase*> pausers;
    // Descending priority; among equals the later registered first.
    Qo::DynamicArray<GLResourceOwnerBase*> pausing;
    int deactivateDepth = 0;
    // Every activation that found the owner idle; never reset.
    int activationCount = 0;

private:
    // Calls fn once on every distinct interface of resourceEntries, in first-entry order.
    template <class F> void ForEachDistinctInterface(F&& fn);
    void CallAutoSlot(const char* propertyName, const char* slotName);
};

// The registrations of the resource classes and of the mode switches, in order.
const GLTypeRegistrar* GLResourceRegistrars(int& count);
