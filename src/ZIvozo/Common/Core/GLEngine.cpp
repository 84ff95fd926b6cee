/*
 * Keeps a table's objects in one array and drives them through their life. AddObject gives each
 * object its position as index and enters it in the key map and, when it has a descriptor, the
 * class and interface lists; lookups, iterators and DiscardObjectsFrom rely on these staying in
 * step. The initialization passes walk the array in index order, and PostInitialize ends by
 * building the list that Reset follows, so a Reset before that touches only the clocks. Processing
 * queues come into being when first asked for, and a depth counter bounds nested signal
 * deliveries.
 */
#include "ZIvozo/Common/Core/GLEngine.h"

#include "Qo/Fatal.h"
#include "Qo/Log.h"
#include "ZIvozo/Common/Core/GLUtils.h"

namespace {

Qo::String IdText(GLTarget* target) {
    return target ? Qo::String(target->id.GetPureString()) : Qo::String();
}

} // namespace

// ---- per-class and per-interface lists -----------------------------------------------------

GLTypeManager::GLTypeManager() {
    Reserve(GLConstants::typeManagerReserve);
}

// The registry is keyed by name, so finding a type index takes a linear scan; negative and
// unmatched indices both give the placeholder text.
Qo::String GLTypeManager::KeyToString(const int& typeIndex) {
    if (typeIndex < 0)
        return Qo::String("<Unknown type>");
    GLTypeMap& registry = GLTarget::GetRegistry();
    GLMap<GLStr, GLTargetDesc*>& map = registry.GetMap();
    map.Sort();
    for (int i = 0; i < map.GetCount(); ++i) {
        if (map[i].value->typeIndex == typeIndex)
            return Qo::String(map[i].key.GetPureString());
    }
    return Qo::String("<Unknown type>");
}

Qo::String GLTypeManager::ValueToString(GLTarget* const& target) {
    return IdText(target);
}

void GLTypeManager::Register(GLTarget* target) {
    if (!target || !target->desc)
        return;
    // One entry per class in the chain is what lets a lookup by a base class find objects of its
    // subclasses without walking any hierarchy.
    const Qo::DynamicArray<GLTargetDesc*>& chain = target->desc->classChain;
    for (int i = 0; i < chain.count; ++i)
        Add(chain[i]->typeIndex, target);
}

GLMultiMapIterator<int, GLTarget*> GLTypeManager::GetIterator(const GLStr& className) {
    const int typeIndex = GLTarget::FindTypeIndex(className);
    // An iterator without a map answers false on its first GetNext, so callers need no separate
    // test for an unknown class.
    if (typeIndex < 0)
        return GLMultiMapIterator<int, GLTarget*>();
    return GetIterator(typeIndex);
}

GLInterfaceMap::GLInterfaceMap() {
    Reserve(GLConstants::interfaceMapReserve);
}

Qo::String GLInterfaceMap::KeyToString(const GLStr& name) {
    return Qo::String(name.GetPureString());
}

Qo::String GLInterfaceMap::ValueToString(GLTarget* const& target) {
    return IdText(target);
}

// ---- construction --------------------------------------------------------------------------

GLEngine::GLEngine(int objectCapacity, int diridVersion, int debugVersion)
    : GLBlockAllocator(GLConstants::blockSize, true, false), m_ObjectCapacity(objectCapacity),
      m_DiridVersion(diridVersion), m_DebugVersion(debugVersion), m_SaveVersion(0xFFFFFFFFu), m_Time(0.0f),
      m_TotalTime(0.0f), m_SerialisationPassId(0), m_LocalizedTexts(true), m_RandomSeed(0),
      m_DeliveryDepth(0), m_DroppedDeliveries(0) {
    // A negative capacity counts as 0 here, while m_ObjectCapacity keeps the number as given. With
    // 10000, the two smaller lists reserve 100 and 1000 entries.
    const int capacity = objectCapacity > 0 ? objectCapacity : 0;
    m_Objects.reserve(capacity);
    m_Connectors.reserve(capacity);
    m_ConnectionDescs.reserve(capacity);
    m_KeyMap.Init(32);
    m_KeyMap.Init(capacity);
    m_ResourceOwners.reserve(capacity / 100);
    m_PostLoadCallbacks.reserve(capacity / 10);
    m_Random.randomize();
    GLTypeInitializer::Get().InitializeTypes();
}

GLEngine::~GLEngine() {
    // Must run while every object still exists. Inside a destructor the virtual call resolves to
    // this class's version, so an override in a derived engine is not reached from here.
    DestroyGeometry();
    // Objects give their pooled texts back in their destructors; their memory goes with
    // the blocks.
    for (int i = 0; i < m_Objects.count; ++i) {
        GLTarget* object = m_Objects[i];
        // The slot is emptied before the delete, so GetObject answers null for this index while
        // the destructor runs and afterwards.
        m_Objects[i] = nullptr;
        delete object;
    }
    m_Objects.destroy();
    // Queues go after the objects, so they still exist while the object destructors run.
    for (int i = 0; i < m_Queues.count; ++i)
        delete m_Queues[i];
    m_Queues.destroy();
    m_KeyMap.Destroy();
    m_TypeManager.Clear();
    m_InterfaceMap.Clear();
    // The name may refer into the engine's blocks, which the base frees.
    m_Name.Clear();
}

// ---- virtual operations ----------------------------------------------------------------------

GLStr GLEngine::GetID() {
    return m_Name;
}

void GLEngine::Reset() {
    GLProfiler profiler;
    profiler.Start("Reseting", false);
    m_Time = 0.0f;
    m_TotalTime = 0.0f;
    for (int i = 0; i < m_ResetList.count; ++i) {
        // Indices are checked again because DiscardObjectsFrom can shorten the object array
        // without rebuilding the reset list; an index past the end gives null and is skipped.
        GLTarget* object = GetObject(m_ResetList[i]);
        if (object)
            object->Reset();
    }
    profiler.Stop("Reseting", m_ResetList.count);
}

void GLEngine::AddToLoadRepository(Qo::PureString, Qo::PureString) {
    for (int i = 0; i < m_Objects.count; ++i)
        m_Objects[i]->AddToLoadRepository();
}

void GLEngine::PreInitialize() {
    // The count is read again on each turn, so an object appended during the pass is visited too.
    // The other passes over m_Objects work the same way.
    for (int i = 0; i < m_Objects.count; ++i)
        m_Objects[i]->CheckPreInitialized();
}

void GLEngine::InitializeGeometry() {
    for (int i = 0; i < m_Objects.count; ++i)
        m_Objects[i]->CheckGeometryInitialized();
}

void GLEngine::DestroyGeometry() {
    for (int i = 0; i < m_Objects.count; ++i) {
        // Unlike the other passes, this one tolerates empty slots.
        if (m_Objects[i])
            m_Objects[i]->CheckGeometryDestroyed();
    }
}

void GLEngine::Initialize() {
    for (int i = 0; i < m_Objects.count; ++i)
        m_Objects[i]->CheckInitialized();
}

void GLEngine::PostInitialize() {
    for (int i = 0; i < m_Objects.count; ++i)
        m_Objects[i]->CheckPostInitialized();
    // Built after the loop, so it includes objects added during the pass and reads resetOrder as
    // the pass left it.
    CreateResetList();
}

void GLEngine::DumpState() {
    // A counting pass by auto-dump order, then a stable insertion by type index inside
    // each order: ties stay in object-index order.
    Qo::DynamicArray<GLTarget*> sorted;
    sorted.reserve(m_Objects.count);
    for (int i = 0; i < m_Objects.count; ++i) {
        GLTarget* object = m_Objects[i];
        const unsigned order = object->desc->autoDumpOrder;
        const int typeIndex = object->desc->typeIndex;
        int j = sorted.count;
        sorted.add(object);
        while (j > 0) {
            const GLTargetDesc* previous = sorted[j - 1]->desc;
            // Stopping at an equal type index keeps ties stable. With (order, type) pairs (2,5),
            // (1,7), (2,3) at indices 0 to 2, the dump order is 1, 2, 0.
            if (previous->autoDumpOrder < order ||
                (previous->autoDumpOrder == order && previous->typeIndex <= typeIndex))
                break;
            sorted[j] = sorted[j - 1];
            --j;
        }
        sorted[j] = object;
    }
    for (int i = 0; i < sorted.count; ++i)
        sorted[i]->AutoDump();
    Dump();
}

// ---- objects --------------------------------------------------------------------------------

GLTarget* GLEngine::AddObject(GLTarget* target, const GLStr& key) {
    // The last index given out is 32766, which fits the signed 16-bit objectIndex.
    if (!target || m_Objects.count >= GLConstants::maxObjects)
        return nullptr;
    target->objectIndex = short(m_Objects.count);
    m_Objects.add(target);
    // A repeated key now finds the newer object; the older one stays in the array and is still
    // reached by index, class or id.
    m_KeyMap[key] = target;
    if (target->desc) {
        // A class marked noTypeManager is not found through GetIterator or GetSingleton, but its
        // interfaces are still listed.
        if (!target->desc->noTypeManager)
            m_TypeManager.Register(target);
        const Qo::DynamicArray<GLStr>& names = target->desc->interfaceNames;
        for (int i = 0; i < names.count; ++i)
            m_InterfaceMap.Add(names[i], target);
    }
    return target;
}

GLTarget* GLEngine::AddObject(const GLStr& type, const GLStr& key, const GLStr& id, bool initialize) {
    // Tested before creation, since AddObject would refuse the finished object and leave it with
    // no owner.
    if (m_Objects.count >= GLConstants::maxObjects)
        return nullptr;
    GLTarget* target = GLTarget::Create(this, type, id, initialize);
    if (!target)
        return nullptr;
    return AddObject(target, key);
}

GLTarget* GLEngine::FindObjectByShortID(const GLStr& key) {
    if (key.IsEmpty())
        return nullptr;
    GLTarget** found = m_KeyMap.FindValue(key);
    return found ? *found : nullptr;
}

GLTarget* GLEngine::FindObjectByID(const GLStr& id) {
    // Linear search; when ids repeat, the lowest index wins.
    for (int i = 0; i < m_Objects.count; ++i) {
        if (m_Objects[i]->id == id)
            return m_Objects[i];
    }
    return nullptr;
}

void GLEngine::ReserveObjects(int n) {
    if (n <= 0)
        return;
    if (m_Objects.capacity < n)
        m_Objects.reserve(n);
    // Re-initializing drops the keys, so it is done only before any object is keyed.
    if (m_KeyMap.GetCount() == 0)
        m_KeyMap.Init(n);
}

void GLEngine::DiscardObjectsFrom(int firstObject, int firstConnector) {
    if (firstObject < 0)
        firstObject = 0;
    if (firstConnector < 0)
        firstConnector = 0;
    if (firstObject < m_Objects.count) {
        // A target is among the discarded ones when its index is at or past the first;
        // the lists are pruned before the objects go.
        const auto discarded = [firstObject](GLTarget* const& target) {
            return target && target->objectIndex >= firstObject;
        };
        m_TypeManager.RemoveValues(discarded);
        m_InterfaceMap.RemoveValues(discarded);
        // Keys are collected first and removed afterwards, so the map does not change under its
        // own iterator.
        Qo::DynamicArray<GLStr> keys;
        for (auto it = m_KeyMap.GetIterator(); it.IsValid(); it.Next()) {
            if (discarded(it.GetValue()))
                keys.add(it.GetKey());
        }
        for (int i = 0; i < keys.count; ++i)
            m_KeyMap.Remove(keys[i]);
        for (int i = firstObject; i < m_Objects.count; ++i) {
            GLTarget* object = m_Objects[i];
            m_Objects[i] = nullptr;
            delete object;
        }
        // With 10 objects and firstObject 7, slots 7 to 9 were emptied above and 3 entries are
        // cut, so the next object added takes index 7 again.
        m_Objects.removeArray(m_Objects.count - firstObject);
    }
    if (firstConnector < m_Connectors.count)
        m_Connectors.removeArray(m_Connectors.count - firstConnector);
}

GLMultiMapIterator<int, GLTarget*> GLEngine::GetIterator(const GLStr& className) {
    return m_TypeManager.GetIterator(className);
}

GLTarget* GLEngine::GetSingleton(const GLStr& className, bool) {
    GLMultiMapIterator<int, GLTarget*> iterator = GetIterator(className);
    GLTarget* result = nullptr;
    // With several objects of the class, the first registered is returned.
    return iterator.GetNext(result) ? result : nullptr;
}

// ---- connections ------------------------------------------------------------------------------

bool GLEngine::EnterDelivery() {
    // A refused delivery does not raise the depth, so LeaveDelivery may follow only a true result.
    // At depth 255 one more level is let in; at 256 it is refused.
    if (!CanDeliver()) {
        if (m_DroppedDeliveries++ == 0 && Qo::log.isEnabled(Qo::LogLevel_WARNING))
            Qo::log.log_(Qo::LogLevel_WARNING, "Table logic: signals nested deeper than %n are dropped",
                         Qo::fs32(GLConstants::maxSignalDepth));
        return false;
    }
    ++m_DeliveryDepth;
    return true;
}

// ---- reset ----------------------------------------------------------------------------------------

void GLEngine::CreateResetList() {
    const int n = m_Objects.count;
    m_ResetList.removeAll();
    m_ResetList.reserve(n);
    // Filled with placeholders so that the last loop can write to any position.
    for (int i = 0; i < n; ++i)
        m_ResetList.add((unsigned short)0);
    int position[256] = {};
    for (int i = 0; i < n; ++i)
        ++position[m_Objects[i]->resetOrder];
    // Turns the counts into the first position of each order. For reset orders 128, 10, 128, order
    // 10 starts at 0 and order 128 at 1, giving the list 1, 0, 2.
    int start = 0;
    for (int k = 0; k < 256; ++k) {
        const int count = position[k];
        position[k] = start;
        start += count;
    }
    for (int i = 0; i < n; ++i)
        m_ResetList[position[m_Objects[i]->resetOrder]++] = (unsigned short)i;
}

// ---- processing -----------------------------------------------------------------------------------

ProcessableQueue* GLEngine::GetProcessableQueue(GLProcessableType n) {
    if (n < 0 || n >= GLConstants::queueCount)
        Qo::fatal("GLEngine: no processing queue with that number");
    // Queues are stored by number, so the lower ones are created as well: asking for 3 on a new
    // engine makes 0 to 3.
    while (m_Queues.count <= n)
        m_Queues.add(new ProcessableQueue(m_Objects.count / 100));
    return m_Queues[n];
}

void GLEngine::EnableProcessable(GLProcessableBase* p) {
    if (p)
        GetProcessableQueue(p->GetProcessableType())->Add(p);
}

void GLEngine::ProcessQueue(GLProcessableType n, float dt) {
    GetProcessableQueue(n)->Process(dt);
}

void GLEngine::ClearProcessableQueues() {
    // The queues are emptied but not deleted, so pointers to them stay valid.
    for (int i = 0; i < m_Queues.count; ++i)
        m_Queues[i]->Clear();
}

// ---- random ---------------------------------------------------------------------------------------

void GLEngine::SetRandomSeed(int seed) {
    m_RandomSeed = seed;
    // A negative seed wraps to unsigned, so -1 seeds with 0xFFFFFFFF, while GetRandomSeed still
    // answers -1.
    m_Random.setSeed(uint32_t(seed));
}
