#pragma once

#include <stdint.h>

#include <new>
#include <type_traits>

#include "Qo/String.h"

namespace PlatformLib {

// Jenkins' one-at-a-time hash; the empty input hashes to 0.
inline uint32_t OneAtATimeHash(const void* data, int length) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint32_t hash = 0;
    for (int i = 0; i < length; ++i) {
        hash += bytes[i];
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

// Strings hash their bytes; 64-bit integers and pointers hash their 8 bytes in memory
// order; narrower integers and enumerations are their own hash. Serialised maps depend on
// these values through the iteration order.
struct DefaultHasher {
    template <class K> static uint32_t Hash(const K& key) {
        if constexpr (std::is_convertible_v<const K&, Qo::PureString>) {
            Qo::PureString text(key);
            return text.getText() ? OneAtATimeHash(text.getText(), text.getLength()) : 0;
        } else if constexpr (std::is_pointer_v<K> || (std::is_integral_v<K> && sizeof(K) == 8)) {
            static_assert(sizeof(K) == 8, "pointer keys are hashed as 8 bytes");
            return OneAtATimeHash(&key, 8);
        } else if constexpr (std::is_enum_v<K>) {
            return uint32_t(std::underlying_type_t<K>(key));
        } else {
            static_assert(std::is_integral_v<K> && sizeof(K) <= 4, "no default hash for this key type");
            return uint32_t(key);
        }
    }
};

// A linear-hashing table. Entries live in one array with a free list; buckets are chains of
// entry numbers, new entries at the front. The table grows one bucket at a time (splitting
// one chain) whenever the slots handed out exceed 0.8 per bucket, and the entry array grows
// by half. Iteration goes bucket by bucket, chain order within a bucket; the order is part
// of serialised data, so the rules above are exact. Not thread-safe.
template <class K, class V, class H = DefaultHasher> class HashMap {
public:
    static constexpr uint32_t None = 0x7FFFFFFF;
    static constexpr uint32_t FreeBit = 0x80000000;

    struct Entry {
        K key;
        V value;
        uint32_t next;
    };

    class Iterator {
    public:
        Iterator(HashMap* map, uint32_t bucket, uint32_t entry)
            : m_map(map), m_bucket(bucket), m_entry(entry) {}

        bool IsValid() const { return m_entry != None; }
        const K& GetKey() const { return m_map->EntryAt(m_entry).key; }
        V& GetValue() const { return m_map->EntryAt(m_entry).value; }
        uint32_t GetEntry() const { return m_entry; }
        uint32_t GetBucket() const { return m_bucket; }

        // Along the chain, then to the head of the next non-empty bucket; false at the end.
        bool Next() {
            if (m_entry == None)
                return false;
            m_entry = m_map->EntryAt(m_entry).next;
            while (m_entry == None) {
                if (++m_bucket >= m_map->m_bucketCount)
                    return false;
                m_entry = m_map->m_buckets[m_bucket];
            }
            return true;
        }

    private:
        HashMap* m_map;
        uint32_t m_bucket;
        uint32_t m_entry;
    };

    HashMap() {
        Clear();
        Init(32);
    }

    HashMap(const HashMap& other) {
        Clear();
        CopyFrom(other);
    }

    HashMap& operator=(const HashMap& other) {
        if (this != &other) {
            Destroy();
            CopyFrom(other);
        }
        return *this;
    }

    virtual ~HashMap() { Destroy(); }

    // Empty map with room for n entries: level 5 or more, 2^level buckets.
    void Init(int n) {
        Destroy();
        uint8_t level = 5;
        while (level < 31 && (uint32_t(1) << level) < uint32_t(n > 0 ? n : 0))
            ++level;
        uint32_t size = uint32_t(1) << level;
        m_level = level;
        m_mask = size - 1;
        m_bucketCount = size;
        m_indexCapacity = size;
        m_buckets = new uint32_t[size];
        for (uint32_t i = 0; i < size; ++i)
            m_buckets[i] = None;
        m_entryCapacity = size;
        m_entries = AllocateEntries(size);
        m_elementCount = 0;
        m_entriesUsed = 0;
        m_freeHead = None;
    }

    // Every new entry gets this value.
    void SetDefault(const V& value) {
        m_default = value;
        m_hasDefault = true;
    }

    V& operator[](const K& key) {
        uint32_t position = FindPosition(key);
        if (position != None)
            return EntryAt(position).value;
        return InsertElement(key);
    }

    uint32_t FindPosition(const K& key) const { return FindIn(key, H::Hash(key)); }

    // Looks a string-keyed map up by any view, without building a key.
    template <class Q>
    requires(
        std::is_convertible_v<const K&, Qo::PureString>&& std::is_convertible_v<const Q&, Qo::PureString> &&
        !std::is_same_v<Q, K>) uint32_t FindPosition(const Q& key)
    const {
        Qo::PureString text(key);
        return FindIn(text, H::Hash(text));
    }

    template <class Q> bool Find(const Q& key, V& out) const {
        uint32_t position = FindPosition(key);
        if (position == None)
            return false;
        out = EntryAt(position).value;
        return true;
    }

    // The value stored for key, or null.
    template <class Q> V* FindValue(const Q& key) {
        uint32_t position = FindPosition(key);
        return position == None ? nullptr : &EntryAt(position).value;
    }

    // Adds an entry without looking for the key first.
    V& InsertElement(const K& key) {
        if (!m_buckets)
            Init(32);
        const unsigned char* at = reinterpret_cast<const unsigned char*>(&key);
        if (m_entries && at >= m_entries && at < m_entries + sizeof(Entry) * m_entryCapacity) {
            // The key lives in our own entries, which growing the table moves.
            K copy(key);
            return InsertElement(copy);
        }
        uint32_t bucket = Address(H::Hash(key));
        uint32_t slot = GetNextEmptySlot();
        Entry& entry = EntryAt(slot);
        ::new (&entry.key) K(key);
        ::new (&entry.value) V();
        entry.next = m_buckets[bucket];
        m_buckets[bucket] = slot;
        // Slots handed out count, live or freed: 5 * used > 4 * buckets is used > 0.8 * buckets.
        while (uint64_t(m_entriesUsed) * 5 > uint64_t(m_bucketCount) * 4)
            InsertBlock();
        ++m_elementCount;
        V& value = EntryAt(slot).value;
        if (m_hasDefault)
            value = m_default;
        return value;
    }

    bool Remove(const K& key, V& out) {
        if (m_bucketCount == 0)
            return false;
        uint32_t* link = &m_buckets[Address(H::Hash(key))];
        while (*link != None) {
            uint32_t slot = *link;
            Entry& entry = EntryAt(slot);
            if (entry.key == key) {
                *link = entry.next;
                out = entry.value;
                entry.key.~K();
                entry.value.~V();
                entry.next = m_freeHead | FreeBit;
                m_freeHead = slot;
                --m_elementCount;
                return true;
            }
            link = &entry.next;
        }
        return false;
    }

    bool Remove(const K& key) {
        V ignored;
        return Remove(key, ignored);
    }

    Iterator GetIterator() {
        for (uint32_t bucket = 0; bucket < m_bucketCount; ++bucket)
            if (m_buckets[bucket] != None)
                return Iterator(this, bucket, m_buckets[bucket]);
        return Iterator(this, m_bucketCount, None);
    }

    // Adds every element of other in its iteration order. The keys must not be in this map
    // already: a shared key would be held twice.
    void Union(const HashMap& other) {
        Iterator it = const_cast<HashMap&>(other).GetIterator();
        for (; it.IsValid(); it.Next())
            InsertElement(it.GetKey()) = it.GetValue();
    }

    // For maps of owned pointers: deletes every value, then starts over empty.
    void DeleteAll() {
        for (uint32_t slot = 0; slot < m_entriesUsed; ++slot) {
            Entry& entry = EntryAt(slot);
            if (!(entry.next & FreeBit) && entry.value)
                delete entry.value;
        }
        Destroy();
        Init(32);
    }

    // Destroys every element and frees the storage; the map is empty and holds nothing.
    void Destroy() {
        for (uint32_t slot = 0; slot < m_entriesUsed; ++slot) {
            Entry& entry = EntryAt(slot);
            if (!(entry.next & FreeBit)) {
                entry.key.~K();
                entry.value.~V();
            }
        }
        delete[] m_buckets;
        FreeEntries(m_entries);
        m_buckets = nullptr;
        m_entries = nullptr;
        m_bucketCount = 0;
        m_indexCapacity = 0;
        m_elementCount = 0;
        m_entriesUsed = 0;
        m_entryCapacity = 0;
        m_freeHead = None;
    }

    int GetCount() const { return int(m_elementCount); }
    uint32_t GetBucketCount() const { return m_bucketCount; }
    uint32_t GetIndexCapacity() const { return m_indexCapacity; }
    uint32_t GetEntriesUsed() const { return m_entriesUsed; }
    uint32_t GetEntryCapacity() const { return m_entryCapacity; }
    uint8_t GetLevel() const { return m_level; }
    uint32_t GetMask() const { return m_mask; }
    uint32_t GetBucketHead(uint32_t bucket) const { return m_buckets[bucket]; }
    // Raw slot access: a slot below GetEntriesUsed() is live when its link has bit 31 clear.
    const Entry& GetEntry(uint32_t slot) const { return EntryAt(slot); }

    // The bucket a hash value belongs to with the current bucket count.
    uint32_t Address(uint32_t hash) const {
        uint32_t a = hash & m_mask;
        if (a >= m_bucketCount)
            a -= uint32_t(1) << (m_level - 1);
        return a;
    }

private:
    void Clear() {
        m_buckets = nullptr;
        m_bucketCount = 0;
        m_indexCapacity = 0;
        m_entries = nullptr;
        m_elementCount = 0;
        m_entriesUsed = 0;
        m_entryCapacity = 0;
        m_freeHead = None;
        m_level = 5;
        m_mask = 31;
        m_hasDefault = false;
    }

    template <class Q> uint32_t FindIn(const Q& key, uint32_t hash) const {
        if (m_bucketCount == 0)
            return None;
        uint32_t slot = m_buckets[Address(hash)];
        while (slot != None) {
            const Entry& entry = EntryAt(slot);
            if (entry.key == key)
                return slot;
            slot = entry.next;
        }
        return None;
    }

    Entry& EntryAt(uint32_t slot) { return reinterpret_cast<Entry*>(m_entries)[slot]; }
    const Entry& EntryAt(uint32_t slot) const { return reinterpret_cast<const Entry*>(m_entries)[slot]; }

    uint32_t GetNextEmptySlot() {
        if (m_freeHead != None) {
            uint32_t slot = m_freeHead;
            m_freeHead = EntryAt(slot).next & ~FreeBit;
            return slot;
        }
        uint32_t slot = m_entriesUsed;
        ExpandTable();
        return slot;
    }

    void ExpandTable() {
        if (m_entriesUsed >= m_entryCapacity) {
            uint32_t capacity = m_entryCapacity * 3 / 2;
            if (capacity <= m_entryCapacity)
                capacity = m_entryCapacity + 2;
            unsigned char* entries = AllocateEntries(capacity);
            Entry* to = reinterpret_cast<Entry*>(entries);
            for (uint32_t slot = 0; slot < m_entriesUsed; ++slot) {
                Entry& from = EntryAt(slot);
                if (from.next & FreeBit) {
                    to[slot].next = from.next;
                } else {
                    ::new (&to[slot].key) K(static_cast<K&&>(from.key));
                    ::new (&to[slot].value) V(static_cast<V&&>(from.value));
                    to[slot].next = from.next;
                    from.key.~K();
                    from.value.~V();
                }
            }
            FreeEntries(m_entries);
            m_entries = entries;
            m_entryCapacity = capacity;
        }
        ++m_entriesUsed;
    }

    // Opens bucket n and moves there the entries of the bucket that splits into it.
    void InsertBlock() {
        uint32_t n = m_bucketCount;
        if (n >= m_indexCapacity)
            ExpandIndex();
        m_bucketCount = n + 1;
        m_buckets[n] = None;
        uint32_t split = n % (uint32_t(1) << (m_level - 1));
        uint32_t* link = &m_buckets[split];
        while (*link != None) {
            uint32_t slot = *link;
            Entry& entry = EntryAt(slot);
            if (Address(H::Hash(entry.key)) == n) {
                *link = entry.next;
                entry.next = m_buckets[n];
                m_buckets[n] = slot;
            } else {
                link = &entry.next;
            }
        }
    }

    void ExpandIndex() {
        uint32_t capacity = m_indexCapacity * 2;
        uint32_t* buckets = new uint32_t[capacity];
        for (uint32_t i = 0; i < m_bucketCount; ++i)
            buckets[i] = m_buckets[i];
        for (uint32_t i = m_bucketCount; i < capacity; ++i)
            buckets[i] = None;
        delete[] m_buckets;
        m_buckets = buckets;
        m_indexCapacity = capacity;
        ++m_level;
        m_mask = capacity - 1;
    }

    void CopyFrom(const HashMap& other) {
        m_level = other.m_level;
        m_mask = other.m_mask;
        m_hasDefault = other.m_hasDefault;
        if (other.m_hasDefault)
            m_default = other.m_default;
        m_bucketCount = other.m_bucketCount;
        m_indexCapacity = other.m_indexCapacity;
        m_buckets = other.m_indexCapacity ? new uint32_t[other.m_indexCapacity] : nullptr;
        for (uint32_t i = 0; i < other.m_indexCapacity; ++i)
            m_buckets[i] = other.m_buckets[i];
        m_entryCapacity = other.m_entryCapacity;
        m_entries = AllocateEntries(other.m_entryCapacity);
        for (uint32_t slot = 0; slot < other.m_entriesUsed; ++slot) {
            const Entry& from = other.GetEntry(slot);
            Entry& to = EntryAt(slot);
            if (!(from.next & FreeBit)) {
                ::new (&to.key) K(from.key);
                ::new (&to.value) V(from.value);
            }
            to.next = from.next;
        }
        m_entriesUsed = other.m_entriesUsed;
        m_elementCount = other.m_elementCount;
        m_freeHead = other.m_freeHead;
    }

    static unsigned char* AllocateEntries(uint32_t n) {
        if (n == 0)
            return nullptr;
        return static_cast<unsigned char*>(
            ::operator new(sizeof(Entry) * size_t(n), std::align_val_t(alignof(Entry))));
    }
    static void FreeEntries(unsigned char* entries) {
        if (entries)
            ::operator delete(entries, std::align_val_t(alignof(Entry)));
    }

    uint32_t* m_buckets;
    uint32_t m_bucketCount;
    uint32_t m_indexCapacity;
    unsigned char* m_entries;
    uint32_t m_elementCount;
    uint32_t m_entriesUsed;
    uint32_t m_entryCapacity;
    uint32_t m_freeHead;
    uint8_t m_level;
    uint32_t m_mask;
    V m_default{};
    bool m_hasDefault;
};

} // namespace PlatformLib
