#pragma once

// The keyed container of the table logic: an array of entries sorted lazily by key. Adding
// only appends (no check for an existing key); the first lookup after a change sorts
// (unstable), then halves. Keys are expected to be unique.

#include <cstring>

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLString.h"

template <class K> struct GLDefaultCompare {
    static int compare(const K& a, const K& b) {
        if (a < b)
            return -1;
        if (b < a)
            return 1;
        return 0;
    }
};

// Same text and length are equal without a look; otherwise bytes compare as signed 8-bit
// values and a prefix orders first ("Case" before "CaseBase", 0x80 and above before ASCII).
template <> struct GLDefaultCompare<GLStr> { static int compare(const GLStr& a, const GLStr& b); };

template <class K, class V> struct GLMapEntry {
    K key;
    V value;
};

// An entry moves like its key and value.
template <class K, class V> struct Qo::ElementTraits<GLMapEntry<K, V>> {
    static constexpr int kind = (Qo::ElementTraits<K>::kind == Qo::ElementKind_Class ||
                                 Qo::ElementTraits<V>::kind == Qo::ElementKind_Class)
                                    ? Qo::ElementKind_Class
                                : (Qo::ElementTraits<K>::kind == Qo::ElementKind_Plain &&
                                   Qo::ElementTraits<V>::kind == Qo::ElementKind_Plain)
                                    ? Qo::ElementKind_Plain
                                    : Qo::ElementKind_Relocatable;
};

template <class K, class V, class Compare = GLDefaultCompare<K>> class GLMap {
public:
    typedef GLMapEntry<K, V> Entry;

    GLMap() : m_Unsorted(false) {}

    void Reserve(int n) { m_Entries.reserve(n); }

    void Add(const K& key, const V& value) {
        Entry& entry = m_Entries.add();
        entry.key = key;
        entry.value = value;
        m_Unsorted = true;
    }

    void Sort() {
        if (!m_Unsorted)
            return;
        EntryFunctor functor;
        Qo::quickSort(m_Entries.items, m_Entries.count, functor);
        m_Unsorted = false;
    }

    // The position of an entry with the key, -1 when there is none.
    int Find(const K& key) {
        Sort();
        return m_Entries.lazyBinarySearch(key, KeyFunctor());
    }

    // Same entries in the same stored order.
    bool operator==(const GLMap& other) const {
        if (m_Entries.count != other.m_Entries.count)
            return false;
        for (int i = 0; i < m_Entries.count; ++i) {
            if (!(m_Entries.items[i].key == other.m_Entries.items[i].key) ||
                !(m_Entries.items[i].value == other.m_Entries.items[i].value))
                return false;
        }
        return true;
    }

    bool IsUnsorted() const { return m_Unsorted; }
    int GetCount() const { return m_Entries.count; }
    Entry& operator[](int index) { return m_Entries[index]; }
    const Entry& operator[](int index) const { return m_Entries[index]; }
    void Clear() {
        m_Entries.removeAll();
        m_Unsorted = false;
    }
    // The entries behind it move up one place; the order stays as it was.
    void RemoveAt(int index) { m_Entries.removeAt(index); }

private:
    struct EntryFunctor {
        static int compare(const Entry& a, const Entry& b) { return Compare::compare(a.key, b.key); }
        static void swap(Entry& a, Entry& b) {
            if constexpr (Qo::ElementTraits<Entry>::kind == Qo::ElementKind_Class) {
                Qo::swap(a, b);
            } else {
                // Plain and relocatable entries move as bytes: no copies of owned keys.
                alignas(Entry) unsigned char temporary[sizeof(Entry)];
                std::memcpy(temporary, static_cast<void*>(&a), sizeof(Entry));
                std::memcpy(static_cast<void*>(&a), static_cast<void*>(&b), sizeof(Entry));
                std::memcpy(static_cast<void*>(&b), temporary, sizeof(Entry));
            }
        }
    };

    struct KeyFunctor {
        static int compare(const K& key, const Entry& entry) { return Compare::compare(key, entry.key); }
    };

    Qo::DynamicArray<Entry> m_Entries;
    bool m_Unsorted;
};
