#pragma once

// The owner of one table's logic. Every string the readers keep and every object of the
// table lives in the engine's 64 KiB blocks and goes with the engine. The engine keeps the
// objects by index, key, class and interface, the connections between them, the reset
// order and the processing queues.

#include "PlatformLib/HashMap.h"
#include "Qo/Array.h"
#include "Qo/Delegate.h"
#include "Qo/Random.h"
#include "Qo/String.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLProcessable.h"
#include "ZIvozo/Common/Core/GLString.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"

class DataBufferIOHandler;
class PermanentStorage;
class GLResourceOwner;
class GLTextInputStream;
namespace Qo {
class InputStream;
}

// One connection as the text reader parsed it.
struct GLConnectionDesc {
    unsigned short sourceObject;
    unsigned short signal;
    unsigned short destinationObject;
    unsigned short slot;
};

template <class K, class V> struct GLMultiMapEntry {
    int sequence;
    K key;
    V value;
};

template <class K, class V> class GLMultiMap;

// The values of one key in insertion order. An insertion made while iterating sorts the map
// again; the iterator resumes by sequence number, so it repeats nothing.
template <class K, class V> class GLMultiMapIterator {
public:
    GLMultiMapIterator() : m_Map(nullptr), m_Sequence(0), m_Key() {}
    GLMultiMapIterator(GLMultiMap<K, V>* map, const K& key);

    // The next value of the key; false when they are exhausted.
    bool GetNext(V& out);

private:
    GLMultiMap<K, V>* m_Map;
    int m_Sequence;
    K m_Key;
};

// Many values per key, sorted on demand by key and then by insertion order.
template <class K, class V> class GLMultiMap {
public:
    typedef GLMultiMapEntry<K, V> Entry;

    GLMultiMap() : m_Unsorted(false) {}
    virtual Qo::String KeyToString(const K&) { return Qo::String(); }
    virtual Qo::String ValueToString(const V&) { return Qo::String(); }
    virtual ~GLMultiMap() {}

    void Reserve(int n) { m_Entries.reserve(n); }
    void Add(const K& key, const V& value) {
        Entry& entry = m_Entries.add();
        entry.sequence = m_Entries.count - 1;
        entry.key = key;
        entry.value = value;
        m_Unsorted = true;
    }
    void Sort();
    // The first position holding the key, -1 when there is none.
    int FindFirst(const K& key) { return Find(key, -0x7FFFFFFF - 1); }
    // The first position holding the key with a sequence number not below the given one,
    // -1 when there is none.
    int Find(const K& key, int sequence);
    GLMultiMapIterator<K, V> GetIterator(const K& key) { return GLMultiMapIterator<K, V>(this, key); }

    int GetCount() const { return m_Entries.count; }
    const Entry& operator[](int index) const { return m_Entries[index]; }
    void Clear() {
        m_Entries.removeAll();
        m_Unsorted = false;
    }
    // Drops every entry whose value the predicate accepts; the others keep their order and
    // sequence numbers.
    template <class F> void RemoveValues(F accept) {
        int kept = 0;
        for (int i = 0; i < m_Entries.count; ++i) {
            if (accept(m_Entries[i].value))
                continue;
            if (kept != i)
                m_Entries[kept] = m_Entries[i];
            ++kept;
        }
        m_Entries.removeArray(m_Entries.count - kept);
    }

private:
    static int Compare(const Entry& a, const Entry& b);

    Qo::DynamicArray<Entry> m_Entries;
    bool m_Unsorted;
};

// Objects by their class's typeIndex; an object is listed under its class and each
// registered base.
class GLTypeManager : public GLMultiMap<int, GLTarget*> {
public:
    GLTypeManager();
    Qo::String KeyToString(const int& typeIndex) override;
    Qo::String ValueToString(GLTarget* const& target) override;
    // One entry per descriptor of the object's class chain.
    void Register(GLTarget* target);
    using GLMultiMap<int, GLTarget*>::GetIterator;
    // Objects of the class with that name and of its registered subclasses, in
    // registration order; nothing for an unknown name.
    GLMultiMapIterator<int, GLTarget*> GetIterator(const GLStr& className);
};

// Objects by the interface names of their class. Filled only.
class GLInterfaceMap : public GLMultiMap<GLStr, GLTarget*> {
public:
    GLInterfaceMap();
    Qo::String KeyToString(const GLStr& name) override;
    Qo::String ValueToString(GLTarget* const& target) override;
};

class GLEngine : public GLBlockAllocator {
public:
    // The object capacity, the compatibility version of the table's logic and its debug
    // version (above 1, object references are checked strictly).
    GLEngine(int objectCapacity, int diridVersion, int debugVersion);
    // DestroyGeometry, then every object's destructors in index order, then the blocks.
    ~GLEngine() override;

    // ---- virtual operations, in this order ---------------------------------------------
    virtual GLStr GetID();
    // Both clocks to 0, then every object's Reset in reset-list order.
    virtual void Reset();
    virtual void AddToLoadRepository(Qo::PureString, Qo::PureString);
    virtual void PreInitialize();
    virtual void InitializeGeometry();
    virtual void DestroyGeometry();
    virtual void Initialize();
    // Then builds the reset list.
    virtual void PostInitialize();
    // AutoDump of every object by class auto-dump order, then type index, then object
    // index; then Dump.
    virtual void DumpState();
    virtual void PreProcess(float) {}
    virtual void Process(float) {}
    virtual void PostProcess(float) {}
    virtual bool CheckUserFlag(GLStr) { return false; }
    virtual void Dump() {}

    // ---- objects -------------------------------------------------------------------------
    // Appends the object (its objectIndex becomes its position), keys it (overwriting),
    // lists it by class and interface. Answers the object; null, changing nothing, for a
    // null object or when the 16-bit index range is used up.
    GLTarget* AddObject(GLTarget* target, const GLStr& key);
    // Creates the object by type name and adds it; null for an unknown type.
    GLTarget* AddObject(const GLStr& type, const GLStr& key, const GLStr& id, bool initialize);
    GLTarget* FindObjectByShortID(const GLStr& key);
    GLTarget* FindObjectByID(const GLStr& id);
    GLTarget* GetObject(unsigned index) const {
        return index < unsigned(m_Objects.count) ? m_Objects[int(index)] : nullptr;
    }
    int GetObjectCount() const { return m_Objects.count; }
    // Readers: room for n objects and a key map re-initialized for n entries.
    void ReserveObjects(int n);
    // Takes back what a failed read added: destroys the objects from index firstObject on
    // (in index order, as the engine's destructor does), drops their keys and their class and
    // interface entries, and drops the connectors from firstConnector on. Their memory stays
    // in the engine's blocks until the engine goes.
    void DiscardObjectsFrom(int firstObject, int firstConnector);

    // ---- text logic file (GLTextParser.cpp) ----------------------------------------------
    // Reads the script into the engine; objects already there stay. Lines that cannot be
    // used are skipped with a warning; answers how many. No stream: nothing is read.
    int ParseTxt(Qo::InputStream& stream, bool recordConnections);
    int ParseTxt(Qo::InputStream* stream, bool recordConnections);
    // The type table up to the line "])"; answers the lines skipped.
    int ParseTypes(GLTextInputStream& in, Qo::DynamicArray<GLStr>& types);
    // Both readers' step for a value given as text (null: None): the property's provider
    // parses it, its error is cleared unread, the setter takes the result, and the provider
    // lets go of the result, which may hold a counted object of this engine.
    void ApplyPropertyText(GLTarget& object, int propertyIndex, const Qo::PureString& text);

    // ---- binary logic file (GLBinaryParser.cpp) --------------------------------------------
    // Reads the binary form into the engine. False for a cut or unreadable file, a
    // dictionary or object index out of range, an unknown class or property; the objects,
    // connections and name read until then are taken back, so a refused file leaves no
    // half-built logic. The flag has no effect.
    bool ParseBin(Qo::InputStream& stream, bool unused);
    bool ParseBin(Qo::InputStream* stream, bool unused);
    bool SetItemOwner(const GLTarget&, const GLStr&, bool) { return true; }

    GLTypeManager& GetTypeManager() { return m_TypeManager; }
    GLInterfaceMap& GetInterfaceMap() { return m_InterfaceMap; }
    // Objects of the class with that name (and of its registered subclasses), in
    // registration order.
    GLMultiMapIterator<int, GLTarget*> GetIterator(const GLStr& className);
    GLTarget* GetSingleton(const GLStr& className, bool);

    // ---- connections -----------------------------------------------------------------
    Qo::DynamicArray<GLConnector>& GetConnectors() { return m_Connectors; }
    int GetConnectorCount() const { return m_Connectors.count; }
    Qo::DynamicArray<GLConnectionDesc>& GetConnectionDescs() { return m_ConnectionDescs; }
    // Signal nesting: false (and one warning per engine) when the bound is reached.
    bool EnterDelivery();
    // Whether a signal emitted now would be delivered rather than dropped at the bound.
    bool CanDeliver() const { return m_DeliveryDepth < GLConstants::maxSignalDepth; }
    void LeaveDelivery() { --m_DeliveryDepth; }
    int GetDeliveryDepth() const { return m_DeliveryDepth; }
    int GetDroppedDeliveries() const { return m_DroppedDeliveries; }

    // ---- reset ---------------------------------------------------------------------------
    // Object indices by ascending resetOrder, ties in index order.
    void CreateResetList();
    const Qo::DynamicArray<unsigned short>& GetResetList() const { return m_ResetList; }

    // ---- processing ------------------------------------------------------------------------
    // Creates queues up to n as needed. n is a queue number of the code (0 to 8).
    ProcessableQueue* GetProcessableQueue(GLProcessableType n);
    int GetProcessableQueueCount() const { return m_Queues.count; }
    void EnableProcessable(GLProcessableBase* p);
    void ProcessQueue(GLProcessableType n, float dt);
    // Every queue emptied, positions -1 (before a load).
    void ClearProcessableQueues();
    void AddPostLoadCallback(const Qo::Delegate<void()>& callback) { m_PostLoadCallbacks.add(callback); }
    Qo::DynamicArray<Qo::Delegate<void()>>& GetPostLoadCallbacks() { return m_PostLoadCallbacks; }

    // ---- resource owners -----------------------------------------------------------------
    Qo::DynamicArray<GLResourceOwner*>& GetResourceOwners() { return m_ResourceOwners; }
    unsigned GetResourceOwnerCRC();
    Qo::String GetResourceOwnerUsageReport();

    // ---- save state --------------------------------------------------------------------
    // (GLEngineSave.cpp) The record: a 32-byte hash slot, the time, every object's record.
    void Save(DataBufferIOHandler& io);
    // Runs every pass; false when the handler's failure mark is set afterwards.
    bool Load(DataBufferIOHandler& io, bool restoreClock);
    // The layout hash: per object of a class saved at the version, "NextObject" and the
    // signatures of its saved properties.
    GLHash GetSaveGameHash(unsigned saveVersion);
    // The table's permanent storage, which storage-group properties live in; the host
    // overrides it, the base has none.
    virtual PermanentStorage* GetPermanentStorage() { return nullptr; }
    unsigned long long GetSerialisationPassId() const { return m_SerialisationPassId; }
    void SetSerialisationPassId(unsigned long long id) { m_SerialisationPassId = id; }

    // ---- fields ----------------------------------------------------------------------------
    const GLStr& GetName() const { return m_Name; }
    void SetName(const GLStr& name) { m_Name = name; }
    int GetObjectCapacity() const { return m_ObjectCapacity; }
    int GetDiridVersion() const { return m_DiridVersion; }
    int GetDebugVersion() const { return m_DebugVersion; }
    unsigned GetSaveVersion() const { return m_SaveVersion; }
    void SetSaveVersion(unsigned version) { m_SaveVersion = version; }
    // Read by the score and number texts: set, they follow the player's localization
    // setting; clear, they ask for English.
    bool GetLocalizedTexts() const { return m_LocalizedTexts; }
    void SetLocalizedTexts(bool localized) { m_LocalizedTexts = localized; }
    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetTotalTime() const { return m_TotalTime; }
    void SetTotalTime(float time) { m_TotalTime = time; }
    // Both clocks forward by dt.
    void AdvanceTime(float dt) {
        m_Time += dt;
        m_TotalTime += dt;
    }
    Qo::GoodRandom& GetRandom() { return m_Random; }
    void SetRandomSeed(int seed);
    // 1, 2, 3 ... for the objects the table makes while it runs: an order that repeats from
    // run to run, where addresses would not.
    unsigned long long NextCreationNumber() { return ++m_CreationCount; }
    int GetRandomSeed() const { return m_RandomSeed; }

private:
    GLStr m_Name;
    int m_ObjectCapacity;
    int m_DiridVersion;
    int m_DebugVersion;
    unsigned m_SaveVersion;
    GLTypeManager m_TypeManager;
    Qo::DynamicArray<GLTarget*> m_Objects;
    Qo::DynamicArray<unsigned short> m_ResetList;
    PlatformLib::HashMap<GLStr, GLTarget*> m_KeyMap;
    Qo::DynamicArray<GLConnector> m_Connectors;
    GLInterfaceMap m_InterfaceMap;
    // Owned; pointers so that a queue stays put while another is created during a walk.
    Qo::DynamicArray<ProcessableQueue*> m_Queues;
    Qo::DynamicArray<GLResourceOwner*> m_ResourceOwners;
    Qo::DynamicArray<GLConnectionDesc> m_ConnectionDescs;
    Qo::DynamicArray<Qo::Delegate<void()>> m_PostLoadCallbacks;
    float m_Time;
    float m_TotalTime;
    unsigned long long m_SerialisationPassId;
    bool m_LocalizedTexts;
    Qo::GoodRandom m_Random;
    int m_RandomSeed;
    int m_DeliveryDepth;
    int m_DroppedDeliveries;
    unsigned long long m_CreationCount = 0;
};

// ---- GLMultiMap ----------------------------------------------------------------------------

template <class K, class V> int GLMultiMap<K, V>::Compare(const Entry& a, const Entry& b) {
    const int c = GLDefaultCompare<K>::compare(a.key, b.key);
    if (c != 0)
        return c;
    return a.sequence < b.sequence ? -1 : (a.sequence > b.sequence ? 1 : 0);
}

template <class K, class V> void GLMultiMap<K, V>::Sort() {
    if (!m_Unsorted)
        return;
    // Sequence numbers are unique, so the order is total and an unstable sort is exact.
    struct Functor {
        static int compare(const Entry& a, const Entry& b) { return Compare(a, b); }
        static void swap(Entry& a, Entry& b) { Qo::swap(a, b); }
    };
    Qo::quickSort(m_Entries.items, m_Entries.count, Functor());
    m_Unsorted = false;
}

template <class K, class V> int GLMultiMap<K, V>::Find(const K& key, int sequence) {
    Sort();
    int lo = 0;
    int hi = m_Entries.count;
    while (lo < hi) {
        const int mid = lo + ((hi - lo) >> 1);
        const Entry& entry = m_Entries[mid];
        const int c = GLDefaultCompare<K>::compare(entry.key, key);
        if (c < 0 || (c == 0 && entry.sequence < sequence))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < m_Entries.count && GLDefaultCompare<K>::compare(m_Entries[lo].key, key) == 0)
        return lo;
    return -1;
}

template <class K, class V>
GLMultiMapIterator<K, V>::GLMultiMapIterator(GLMultiMap<K, V>* map, const K& key)
    : m_Map(map), m_Sequence(0), m_Key(key) {
    const int first = map ? map->FindFirst(key) : -1;
    if (first < 0)
        m_Map = nullptr;
    else
        m_Sequence = (*map)[first].sequence;
}

template <class K, class V> bool GLMultiMapIterator<K, V>::GetNext(V& out) {
    if (!m_Map)
        return false;
    // By sequence number, not position: an insertion since the last call may have moved
    // the entries.
    const int i = m_Map->Find(m_Key, m_Sequence);
    if (i < 0) {
        m_Map = nullptr;
        return false;
    }
    out = (*m_Map)[i].value;
    m_Sequence = (*m_Map)[i].sequence + 1;
    return true;
}
