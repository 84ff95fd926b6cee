/*
 * Decides which game mode may use a shared resource, by priority. Each interface's
 * InitializeResources enters it in the user list of the resources it names and in the entry list
 * of its owner. An owner's Initialize then reads those lists to find the lower-priority owners it
 * has to pause, so interfaces must be initialized before owners. From there activate, deactivate,
 * Pause and Continue drive the flags Activated, Paused, Allocated and StartSignalEmited, hand
 * resources over and emit the mode's signals. Giving resources back ends by letting the lower
 * owners continue, so one call can run through a chain of owners.
 */
#include "ZIvozo/Common/Core/GLResource.h"

#include <cstring>

#include "Qo/Hash.h"
#include "Qo/Log.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLGameModeSwitch.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"

namespace {

Qo::Log log_glresource(Qo::log, Qo::PureString("glresource", 10), Qo::LogLevel_NOTICE);

// The object an object-valued property refers to; null for other properties. Logic objects
// keep GLTarget as their first base, so a stored reference is the object's address.
GLTarget* ReferencedObject(GLTarget* target, const GLPropertyDesc& property) {
    // The storage holds an object pointer only when the provider says so; reading an int or bool
    // property this way would produce a wild pointer.
    if (!property.provider || !property.provider->IsObject())
        return nullptr;
    // The getter yields the address of the stored value, not the value, hence the extra
    // dereference.
    void* storage = property.getter._Call(target);
    return storage ? *static_cast<GLTarget**>(storage) : nullptr;
}

bool Contains(const Qo::DynamicArray<GLResourceOwnerBase*>& list, const GLResourceOwnerBase* owner) {
    for (int i = 0; i < list.count; ++i) {
        if (list[i] == owner)
            return true;
    }
    return false;
}

// Orders owners by priority for the engine list's search.
struct PriorityFunctor {
    // Compares instead of subtracting, because the difference of two 64-bit priorities can
    // overflow and flip the sign.
    static int compare(long long key, const GLResourceOwner* owner) {
        return key < owner->priority ? -1 : (key > owner->priority ? 1 : 0);
    }
};

} // namespace

// ---- GLResource ------------------------------------------------------------------------------

GLResource::~GLResource() {
    users.destroy();
}

void GLResource::AutoDump() {
    for (int i = 0; i < users.count; ++i) {
        GLResourceOwnerBase* owner = users[i] ? users[i]->GetCachedOwner() : nullptr;
        if (!owner)
            continue;
        owner->GetInterfaceForResource(this);
        if (!owner->IsRunning())
            owner->IsPausedAndActivated();
    }
}

GL_IMPLEMENT_TARGET(GLResourceTarget)

void GLResourceTarget::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ResourceTarget", &GLResourceTarget::Create,
                   false);
    // InitializeResources asks objects for this interface through GLInterfaceCast to tell
    // resources from other references.
    desc.AddInterface<GLResource>("GLResource", &GLResourceTarget::GLResourceInterfaceCastFunction);
    GLTarget::RegisterTarget(&desc);
}

// ---- interfaces ------------------------------------------------------------------------------

GLResourceOwnerBase* GLResourceInterfaceBase::GetCachedOwner() {
    // A found owner is kept and the properties are not searched again. A failed search is not
    // remembered, so an interface without an owner repeats it on the next call.
    if (cachedOwner)
        return cachedOwner;
    GLTarget* target = GetGLTarget();
    if (!target || !target->desc)
        return nullptr;
    // The last owner-valued property in descriptor order wins.
    for (int i = 0; i < target->desc->properties.count; ++i) {
        GLTarget* object = ReferencedObject(target, target->desc->properties[i]);
        // The static_cast relies on this check. It goes by the registered type name, which lacks
        // the GL prefix of the class, and 17 is that name's length.
        if (object && GLTarget::IsInstanceOf(object->desc, Qo::PureString("ResourceOwnerBase", 17)))
            cachedOwner = static_cast<GLResourceOwnerBase*>(object);
    }
    return cachedOwner;
}

// Links the interface to its resources and its owner. Nothing checks for existing links, so a
// second run would add them all again. CollectPausers reads both lists, so this must have run for
// the interfaces of all owners before the first owner is initialized.
void GLResourceInterfaceBase::InitializeResources() {
    RegisterProcessable();
    // Every interface starts disabled, whatever its logic file said.
    DisableProcess();
    GLTarget* target = GetGLTarget();
    if (!target || !target->desc)
        return;
    GLResourceOwnerBase* owner = GetCachedOwner();
    for (int i = 0; i < target->desc->properties.count; ++i) {
        GLResource* resource =
            GLInterfaceCast<GLResource>(ReferencedObject(target, target->desc->properties[i]));
        if (!resource)
            continue;
        // Tested only once a resource turns up, so an interface with neither owner nor resource
        // stays silent. Returning here, not going on to the next property, keeps it to one warning
        // per run.
        if (!owner) {
            // Without an owner nothing could allocate or pause it: it binds to nothing.
            if (log_glresource.isEnabled(Qo::LogLevel_WARNING))
                log_glresource.log_(Qo::LogLevel_WARNING,
                                    "resource interface %n names resources but no owner",
                                    Qo::fstring(target->id.GetText(), target->id.GetLength()));
            return;
        }
        resource->users.add(this);
        // There is one entry per resource, not per interface: an interface that names two
        // resources appears twice in its owner's list. ForEachDistinctInterface exists to even
        // this out.
        GLResourceEntry& entry = owner->resourceEntries.add();
        entry.resource = resource;
        entry.resourceInterface = this;
    }
}

// A request made while the owner is not running is dropped, not stored. Callers that want it
// remembered go through SwitchWithOwner.
void GLResourceInterfaceBase::EnableProcess() {
    if (OwnerRuns())
        EnableProcessInternal();
}

bool GLResourceInterfaceBase::OwnerRuns() {
    GLResourceOwnerBase* owner = GetCachedOwner();
    return owner && owner->IsRunning();
}

// While the owner is not running, only the wish is recorded, for the interface to act on later.
// While it runs, the switch happens at once and the wish keeps its old value. Without an owner
// neither happens.
void GLResourceInterfaceBase::SwitchWithOwner(GLResourceOwnerBase* owner, bool on, bool& wish) {
    if (!owner)
        return;
    if (!owner->IsRunning())
        wish = on;
    else if (on)
        EnableProcess();
    else
        DisableProcess();
}

// The queue state has to be read before DisableProcess changes it. For the same reason a second
// call without a resume in between would overwrite a wish of true with false.
void GLResourceInterfaceBase::PauseKeepingWish(bool& wish) {
    wish = IsQueued();
    DisableProcess();
}

GL_IMPLEMENT_TARGET(GLResourceInterface)

void GLResourceInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ResourceInterface", &GLResourceInterface::Create,
                   false);
    // The descriptor keeps pointers to the providers, so they are static and outlive this call.
    static GLBoolPVP originalProvider(false);
    static GLBoolPVP enabledProvider(false);
    static GLBoolPVP autoOnProvider(false);
    static GLBoolPVP autoOffProvider(false);
    desc.AddProperty<&GLResourceInterface::SetoriginalProcessEnabled,
                     &GLResourceInterface::GetoriginalProcessEnabled>(
        "originalProcessEnabled", &originalProvider, GLConstants::propertyFlagSerializable);
    desc.AddProperty<&GLResourceInterface::SetprocessEnabled, &GLResourceInterface::GetprocessEnabled>(
        "processEnabled", &enabledProvider, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&GLResourceInterface::OnenableProcess>("enableProcess");
    desc.AddSlot<&GLResourceInterface::OndisableProcess>("disableProcess");
    desc.AddProperty<&GLResourceInterface::SetOwner, &GLResourceInterface::GetOwner>(
        "Owner", GLResourceOwnerProvider(), 0);
    // CallAutoSlot finds AutoOn and AutoOff by these names and requires a bool signature; after a
    // rename the automatic switching would stop without an error.
    desc.AddProperty<&GLResourceInterface::SetAutoOn, &GLResourceInterface::GetAutoOn>("AutoOn",
                                                                                       &autoOnProvider, 0);
    desc.AddProperty<&GLResourceInterface::SetAutoOff, &GLResourceInterface::GetAutoOff>("AutoOff",
                                                                                         &autoOffProvider, 0);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(GLResourceInterfaceRo)

void GLResourceInterfaceRo::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceInterface::GetDescStatic(), registered, "ResourceInterfaceRo",
                   &GLResourceInterfaceRo::Create, false);
    static GLBoolPVP exclusiveProvider(false);
    desc.AddProperty<&GLResourceInterfaceRo::SetExclusive, &GLResourceInterfaceRo::GetExclusive>(
        "Exclusive", &exclusiveProvider, GLConstants::propertyFlagSerializable);
    GLTarget::RegisterTarget(&desc);
}

// ---- owners ----------------------------------------------------------------------------------

GLObjectPVPGLResourceOwnerBase* GLResourceOwnerProvider() {
    // Created on first use, so a descriptor built during static initialization can already refer
    // to it.
    static GLObjectPVPGLResourceOwnerBase provider;
    return &provider;
}

GL_IMPLEMENT_TARGET(GLResourceOwnerBase)

void GLResourceOwnerBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // GetCachedOwner recognizes owners by this type name, so the text and its length there must
    // change together with it.
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ResourceOwnerBase", &GLResourceOwnerBase::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(FakeResourceOwner)

void FakeResourceOwner::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceOwnerBase::GetDescStatic(), registered, "FakeResourceOwner",
                   &FakeResourceOwner::Create, false);
    GLTarget::RegisterTarget(&desc);
}

// Looking up an unknown engine adds a default entry for it. The second Find locates the place Add
// gave it.
EngineData& GLResourceOwnerEngineMap::GetRef(GLEngine* engine) {
    const int index = Find(engine);
    if (index >= 0)
        return (*this)[index].value;
    Add(engine, EngineData());
    return (*this)[Find(engine)].value;
}

GL_IMPLEMENT_TARGET(GLResourceOwner)
bool GLResourceOwner::m_GMHRegistered = false;

void GLResourceOwner::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceOwnerBase::GetDescStatic(), registered, "ResourceOwner",
                   &GLResourceOwner::Create, false);
    static GLInt64PVP priorityProvider(0);
    static GLBoolPVP pausedProvider(false);
    static GLBoolPVP activatedProvider(false);
    static GLBoolPVP startSignalProvider(false);
    static GLBoolPVP allocatedProvider(false);
    static GLFloatPVP godModeProvider(99.5f);
    // The state flags are saved together because Continue decides by their combination: Activated
    // and Paused without Allocated means a start still waiting, with Allocated a mode interrupted
    // while running. The priority is passed without the flag.
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&GLResourceOwner::Setpriority, &GLResourceOwner::Getpriority>("priority",
                                                                                   &priorityProvider, 0);
    desc.AddProperty<&GLResourceOwner::SetPaused, &GLResourceOwner::GetPaused>("Paused", &pausedProvider,
                                                                               saved);
    desc.AddProperty<&GLResourceOwner::SetActivated, &GLResourceOwner::GetActivated>(
        "Activated", &activatedProvider, saved);
    desc.AddProperty<&GLResourceOwner::SetStartSignalEmited, &GLResourceOwner::GetStartSignalEmited>(
        "StartSignalEmited", &startSignalProvider, saved);
    desc.AddProperty<&GLResourceOwner::SetAllocated, &GLResourceOwner::GetAllocated>(
        "Allocated", &allocatedProvider, saved);
    desc.AddProperty<&GLResourceOwner::SetgodModeSaveChance, &GLResourceOwner::GetgodModeSaveChance>(
        "godModeSaveChance", &godModeProvider, saved);
    desc.AddSlot<&GLResourceOwner::Onactivate>("activate");
    desc.AddSlot<&GLResourceOwner::Ondeactivate>("deactivate");
    desc.AddSignal("started", "void", SignalstartedIndex());
    desc.AddSignal("delayedStart", "void", SignaldelayedStartIndex());
    desc.AddSignal("beforeStopped", "void", SignalbeforeStoppedIndex());
    desc.AddSignal("stoped", "void", SignalstopedIndex());
    desc.AddSignal("beforePause", "void", SignalbeforePauseIndex());
    desc.AddSignal("Paused", "void", SignalPausedIndex());
    desc.AddSignal("continued", "void", SignalcontinuedIndex());
    // The result is kept, so a registration that failed is tried again the next time the
    // descriptor is set up.
    if (!m_GMHRegistered)
        m_GMHRegistered = GLGlobalMemoryHolderManager::Get()->Register(&GLResourceOwner::CleanupGlobalMemory);
    GLTarget::RegisterTarget(&desc);
}

GLResourceOwnerEngineMap& GLResourceOwner::GetEngineMap() {
    static GLResourceOwnerEngineMap map;
    return map;
}

void GLResourceOwner::CleanupGlobalMemory() {
    // Assignment of an empty map gives the entries' storage back.
    static_cast<GLMap<GLEngine*, EngineData, GLDefaultCompare<GLEngine*>>&>(GetEngineMap()) =
        GLMap<GLEngine*, EngineData, GLDefaultCompare<GLEngine*>>();
}

GLResourceOwner::~GLResourceOwner() {
    // Initialize puts the owner into the engine's list, which holds plain pointers; it has to
    // leave before its memory goes.
    if (engine) {
        // This very owner, not merely one of equal priority.
        Qo::DynamicArray<GLResourceOwner*>& owners = engine->GetResourceOwners();
        for (int i = 0; i < owners.count; ++i) {
            if (owners[i] == this) {
                owners.removeAt(i);
                break;
            }
        }
    }
    pausers.destroy();
    pausing.destroy();
    resourceEntries.destroy();
}

// Needs the engine to be set and is meant to run once per owner, since a second run would insert
// it again.
void GLResourceOwner::Initialize() {
    Qo::DynamicArray<GLResourceOwner*>& owners = engine->GetResourceOwners();
    // Keeps the list in ascending priority: a new owner of 25 among 10, 20 and 30 goes to index 2.
    // The owner checksum and the usage report both depend on this order.
    const int position = owners.binarySearch_nearestGreaterOrEqual(priority, PriorityFunctor());
    owners.addAt(position, this);
    CollectPausers();
}

// Clears the flags without emitting signals, releasing resources or waking lower owners. The
// activation count is kept.
void GLResourceOwner::Reset() {
    Paused = false;
    Activated = false;
    StartSignalEmited = false;
    Allocated = false;
}

// Exclusiveness is asked of this owner's interface, not of the other user's. If this owner has
// priority 50 and exclusively uses a resource shared with owners of 20, 50 and 80, only the one of
// 20 is registered. The one of 80 registers this owner in its own pass if its use is exclusive.
void GLResourceOwner::CollectPausers() {
    for (int e = 0; e < resourceEntries.count; ++e) {
        const GLResourceEntry entry = resourceEntries[e];
        if (!entry.resourceInterface->IsExclusive())
            continue;
        for (int u = 0; u < entry.resource->users.count; ++u) {
            GLResourceOwnerBase* other = entry.resource->users[u]->GetCachedOwner();
            // Equal priorities never pause each other.
            if (other && other != this && other->priority < priority)
                RegisterPause(other);
        }
    }
}

// Records the pair on both sides: this owner knows whom to pause, the lower one whom to wait for.
// Both lists drop duplicates, so sharing several resources still gives one link.
void GLResourceOwner::RegisterPause(GLResourceOwnerBase* lower) {
    if (!lower)
        return;
    AddToPausing(lower);
    lower->AddToPausers(this);
}

void GLResourceOwner::AddToPausers(GLResourceOwnerBase* owner) {
    if (owner && !Contains(pausers, owner))
        pausers.add(owner);
}

// Keeps the list in descending priority: adding 30 to 40, 20 stops at 20 and gives 40, 30, 20.
// Deallocate wakes owners in this order, so the strongest waiting mode starts first and can hold
// back the weaker ones; the reverse order would start a weak mode just to pause it again.
void GLResourceOwner::AddToPausing(GLResourceOwnerBase* owner) {
    if (!owner || Contains(pausing, owner))
        return;
    int position = pausing.count;
    for (int i = 0; i < pausing.count; ++i) {
        if (pausing[i]->priority <= owner->priority) {
            position = i;
            break;
        }
    }
    pausing.addAt(position, owner);
}

// An owner nobody can pause is available at once.
bool GLResourceOwner::IsAvailable() {
    for (int i = 0; i < pausers.count; ++i) {
        if (pausers[i]->IsRunning())
            return false;
    }
    return true;
}

void GLResourceOwner::Onactivate() {
    if (Activated)
        return;
    // Counts wrap rather than overflow.
    activationCount = int(unsigned(activationCount) + 1u);
    // Set before anything is emitted, so a handler that activates the mode again returns at the
    // top.
    Activated = true;
    StartSignalEmited = false;
    if (IsAvailable()) {
        // An idle owner may still be marked paused by a higher owner that has since gone; a
        // mode that announces its start must run, or its interfaces stay shut.
        Paused = false;
        // Resources are taken before the start is announced, so handlers of the signal find them
        // in place. AutoOn comes last, after those handlers.
        Allocate();
        EmitSignal(SignalstartedIndex());
        StartSignalEmited = true;
        AutoOn();
    } else {
        // Allocated false together with Paused true marks a delayed start, which Continue later
        // turns into a real one.
        Allocated = false;
        Paused = true;
        EmitSignal(SignaldelayedStartIndex());
    }
}

// Lower owners are paused first, because Pause(true) makes them hand their resources back. If the
// own interfaces took them first, the late release would hit resources already in new hands.
void GLResourceOwner::Allocate() {
    Allocated = true;
    for (int i = 0; i < pausing.count; ++i)
        pausing[i]->Pause(true);
    for (int i = 0; i < resourceEntries.count; ++i)
        resourceEntries[i].resourceInterface->Allocate(resourceEntries[i].resource);
}

// Allocated stays true, which is how Continue tells a paused mode from a delayed one. Both callers
// change Activated or Paused before coming here, since the lower owners woken at the end ask
// whether this one is still running.
void GLResourceOwner::Deallocate() {
    for (int i = 0; i < resourceEntries.count; ++i) {
        GLResourceInterfaceBase* resourceInterface = resourceEntries[i].resourceInterface;
        resourceInterface->Deallocate(resourceEntries[i].resource);
        resourceInterface->DisableProcess();
    }
    // Another owner may still hold a lower one back, so each checks its whole pauser list before
    // it continues.
    for (int i = 0; i < pausing.count; ++i)
        pausing[i]->ContinueIfAvailable();
}

void GLResourceOwner::Ondeactivate() {
    // Activated is still true while beforeStopped is emitted, so without this guard a handler that
    // deactivates again would recurse. A deactivate from a stoped handler is ignored too.
    if (deactivateDepth != 0)
        return;
    deactivateDepth = 1;
    if (Activated) {
        EmitSignal(SignalbeforeStoppedIndex());
        // Cleared after beforeStopped, whose handlers still see an active mode, and before
        // Deallocate. AutoOff runs in between, so the setOff slots are called while the resources
        // are still held.
        Activated = false;
        AutoOff();
        Deallocate();
        EmitSignal(SignalstopedIndex());
    }
    deactivateDepth = 0;
}

void GLResourceOwner::Pause(bool deallocate) {
    if (Paused)
        return;
    // An idle owner is only marked; it has nothing to release and emits nothing.
    if (!Activated) {
        Paused = true;
        return;
    }
    EmitSignal(SignalbeforePauseIndex());
    Paused = true;
    // A handler may have deactivated the mode.
    if (!Activated)
        return;
    // Must precede Deallocate, which disables processing: an interface that keeps its state with
    // PauseKeepingWish would otherwise record false and stay off after Continue.
    PauseResources(deallocate);
    if (deallocate)
        Deallocate();
    EmitSignal(SignalPausedIndex());
}

// Calls fn once per interface, in order of first appearance: entries A, A, B give A, B. Pausing an
// interface twice would lose its remembered state, as the second call finds it already disabled.
// The fixed scratch list avoids an allocation.
template <class F> void GLResourceOwner::ForEachDistinctInterface(F&& fn) {
    GLResourceInterfaceBase* seen[scratchInterfaces];
    int seenCount = 0;
    for (int e = 0; e < resourceEntries.count; ++e) {
        GLResourceInterfaceBase* resourceInterface = resourceEntries[e].resourceInterface;
        bool called = false;
        for (int i = 0; i < seenCount && !called; ++i)
            called = seen[i] == resourceInterface;
        // Looking back through the earlier entries is enough, because the interface of each of
        // them has been called by now.
        if (!called && seenCount == scratchInterfaces) {
            // The scratch list is full: an interface not in it may still have been called
            // for an earlier entry.
            for (int i = 0; i < e && !called; ++i)
                called = resourceEntries[i].resourceInterface == resourceInterface;
        }
        if (called)
            continue;
        if (seenCount < scratchInterfaces)
            seen[seenCount++] = resourceInterface;
        fn(resourceInterface);
    }
}

void GLResourceOwner::PauseResources(bool deallocate) {
    ForEachDistinctInterface(
        [deallocate](GLResourceInterfaceBase* resourceInterface) { resourceInterface->Pause(deallocate); });
}

void GLResourceOwner::ContinueResources() {
    ForEachDistinctInterface(
        [](GLResourceInterfaceBase* resourceInterface) { resourceInterface->Continue(); });
}

void GLResourceOwner::Continue() {
    if (!Paused)
        return;
    Paused = false;
    // An owner marked while idle just loses the mark.
    if (!Activated)
        return;
    // Activated is cleared because Onactivate returns early when it is set. The activation is
    // counted again: from 0, a delayed start gives 1 and its real start 2.
    if (!Allocated) {
        // The activation had been delayed: run it again.
        Activated = false;
        Onactivate();
        return;
    }
    // Also runs after a pause that kept the resources, so an interface can see Allocate twice with
    // no Deallocate in between.
    Allocate();
    if (!StartSignalEmited) {
        EmitSignal(SignalstartedIndex());
        StartSignalEmited = true;
        AutoOn();
    }
    // Mirrors Pause: the resources are back before the interfaces resume, and continued is emitted
    // last.
    ContinueResources();
    EmitSignal(SignalcontinuedIndex());
}

void GLResourceOwner::ContinueIfAvailable() {
    if (IsAvailable())
        Continue();
}

// Works by name, so it reaches interface types this code does not know. A target without the
// property or the slot, or with the property false, is skipped silently. The loop goes over
// entries, so an interface with two resources has its slot called twice.
void GLResourceOwner::CallAutoSlot(const char* propertyName, const char* slotName) {
    const Qo::PureString property(propertyName, int(strlen(propertyName)));
    const Qo::PureString slot(slotName, int(strlen(slotName)));
    for (int i = 0; i < resourceEntries.count; ++i) {
        GLTarget* target = resourceEntries[i].resourceInterface->GetGLTarget();
        if (!target)
            continue;
        const int index = target->FindProperty(property);
        // The signature is checked before the value pointer is read as a bool.
        if (index < 0 || !(target->GetProperty(index)->signature == "bool"))
            continue;
        const void* value = target->GetPropertyPointer(index);
        if (!value || !*static_cast<const bool*>(value))
            continue;
        const int slotIndex = target->FindSlot(slot);
        if (slotIndex < 0)
            continue;
        // The handler takes its argument by address; eight zero bytes read as false or 0 for slots
        // of the small value types.
        const long long zero = 0;
        target->GetSlot(slotIndex).handler.Call(&zero);
    }
}

void GLResourceOwner::AutoOn() {
    CallAutoSlot("AutoOn", "setOn");
}

void GLResourceOwner::AutoOff() {
    CallAutoSlot("AutoOff", "setOff");
}

// With several interfaces on the same resource the first entry wins; null means this owner does
// not use it.
GLResourceInterfaceBase* GLResourceOwner::GetInterfaceResource(GLResource* resource) {
    for (int i = 0; i < resourceEntries.count; ++i) {
        if (resourceEntries[i].resource == resource)
            return resourceEntries[i].resourceInterface;
    }
    return nullptr;
}

void GLResourceOwner::Dump(bool all) {
    GLResourceOwnerBase::Dump(all);
    for (int i = 0; i < pausers.count; ++i)
        pausers[i]->IsRunning();
}

// ---- the engine's owner summary --------------------------------------------------------------

unsigned GLEngine::GetResourceOwnerCRC() {
    if (m_ResourceOwners.count == 0)
        return 0;
    Qo::Crc32 crc;
    for (int i = 0; i < m_ResourceOwners.count; ++i) {
        // Only the low 16 bits count, low byte first: priority 300 adds 0x2C, then 0x01. The
        // unsigned conversion gives negative priorities defined bits. Adding, removing or
        // renumbering an owner changes the input, but priorities 65536 apart look the same.
        const unsigned long long priority = (unsigned long long)m_ResourceOwners[i]->priority;
        crc.add_u8((unsigned char)(priority & 0xFF));
        crc.add_u8((unsigned char)((priority >> 8) & 0xFF));
    }
    return crc.getValue();
}

// One bit per owner in list order, lowest bit first, set when the owner has been activated. With
// ten owners of which 0 and 9 were used, the bytes are 0x01 and 0x02. Owners beyond the first 1024
// are left out.
Qo::String GLEngine::GetResourceOwnerUsageReport() {
    constexpr int maxOwners = 1024;
    const int n = m_ResourceOwners.count < maxOwners ? m_ResourceOwners.count : maxOwners;
    char bytes[maxOwners / 8] = {};
    for (int i = 0; i < n; ++i) {
        if (m_ResourceOwners[i]->activationCount > 0)
            bytes[i / 8] = char((unsigned char)bytes[i / 8] | (1u << (i % 8)));
    }
    // The length is given explicitly because the bytes may be zero; a partly filled last byte is
    // included.
    return Qo::String(bytes, (n + 7) / 8);
}

// ---- registration ----------------------------------------------------------------------------

namespace {

// The order feeds the type indices and the save layout.
const GLTypeRegistrar resourceRegistrars[] = {
    GL_TYPE_REGISTRAR(GLResourceTarget),
    GL_TYPE_REGISTRAR(GLResourceInterface),
    GL_TYPE_REGISTRAR(GLResourceInterfaceRo),
    GL_TYPE_REGISTRAR(GLResourceOwnerBase),
    GL_TYPE_REGISTRAR(FakeResourceOwner),
    GL_TYPE_REGISTRAR(GLResourceOwner),
    GL_TYPE_REGISTRAR(Pauser),
    GL_TYPE_REGISTRAR(PauserX),
    GL_TYPE_REGISTRAR(GameModeSwitchNG_VOID),
    GL_TYPE_REGISTRAR(GameModeSwitchNG_INT),
    GL_TYPE_REGISTRAR(GameModeSwitchNG_FLOAT),
    GL_TYPE_REGISTRAR(GameModeSwitchNG_STRING),
    GL_TYPE_REGISTRAR(GameModeSwitchVOID),
    GL_TYPE_REGISTRAR(GameModeSwitchINT),
    GL_TYPE_REGISTRAR(GameModeSwitchFLOAT),
    GL_TYPE_REGISTRAR(GameModeSwitchSTRING),
    GL_TYPE_REGISTRAR(GameModeMultiSwitchBase),
    GL_TYPE_REGISTRAR(GameModeMultiSwitchVOID),
    GL_TYPE_REGISTRAR(GameModeMultiSwitchBOOL),
    GL_TYPE_REGISTRAR(GameModeMultiSwitchINT),
    GL_TYPE_REGISTRAR(GameModeMultiSwitchFLOAT),
    GL_TYPE_REGISTRAR(GameModeMultiSwitchSTRING),
};
GL_REGISTER_TYPES(resourceRegistrars);

} // namespace

// Hands out the same static array that is registered above, so both follow one order; the caller
// must not free it.
const GLTypeRegistrar* GLResourceRegistrars(int& count) {
    count = int(sizeof(resourceRegistrars) / sizeof(resourceRegistrars[0]));
    return resourceRegistrars;
}
