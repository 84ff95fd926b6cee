#pragma once

// Composite properties: a field holding a section, an array of values or sections, a hash
// map or a queue of sections. Each composes the operations of the property kind of its
// parts, so the binary form, the text form and the hash follow from theirs. Binary forms are
// a u32 big-endian count and the parts back to back; no count enters the hash.
//
// Text form of sections inside arrays and queues: each element is a struct keyed ":" and
// its type name, which Section::LoadFromConfig takes back (it matches keys by their part
// before the first ':').

#include "PlatformLib/HashMap.h"
#include "PlatformLib/PLock.h"
#include "PlatformLib/Property.h"
#include "PlatformLib/Queue.h"
#include "PlatformLib/Section.h"

#include "Qo/Array.h"
#include "Qo/String.h"

#include <limits.h>
#include <stdint.h>

namespace PlatformLib {

namespace SectionPrivate {

// A count read from outside data: every element, key or value takes at least one byte, so
// a count above the bytes left cannot be right and is refused before anything is added.
inline bool CountFits(const ReadBuffer& rb, uint32_t count) {
    return rb.GetReadPos() >= 0 && count <= uint32_t(rb.GetRemaining());
}

inline bool HasBytes(const ReadBuffer& rb, int n) {
    return rb.GetReadPos() >= 0 && rb.GetRemaining() >= n;
}

// A section as an element of an array or a queue: a struct keyed ":" and its type name.
inline void SaveElementSection(ConfigFile& file, const Section& s) {
    Qo::EmbeddedString<256> key;
    key.format("%n%n", Qo::PureString(":", 1),
               s.GetDesc() ? Qo::PureString(s.GetDesc()->name) : Qo::PureString());
    file.AddStruct(key.getPureString());
    s.SaveToConfig(file, Qo::PureString());
    file.EndStruct();
}

} // namespace SectionPrivate

// A section S held by value.
template <class S> class ObjectProperty : public Property<S> {
public:
    using Property<S>::Property;
    using Property<S>::ToString;
    using Property<S>::IsValid;
    using Property<S>::SaveToConfig;
    using Property<S>::LoadFromConfig;
    using Property<S>::LoadFromDataSource;
    using Property<S>::GetSize;
    using Property<S>::Write;
    using Property<S>::Read;
    using Property<S>::AddToHash;

    Qo::PureString GetSignature() const override { return Qo::PureString("Object"); }
    Qo::String ToString(const S&) const override { return Qo::String("Object"); }

    // Named: a struct keyed "name:type"; unnamed (an element): a struct keyed ":type".
    void SaveToConfig(ConfigFile& file, const Qo::PureString& name, const S& s) const override {
        if (name.isEmpty())
            SectionPrivate::SaveElementSection(file, s);
        else
            s.SaveToConfig(file, name);
    }
    // The key must carry S's type name after the colon; s takes the name before it.
    bool LoadFromConfig(ConfigPosition pos, S& s) const override { return s.LoadFromConfig(pos); }
    // The section's properties read their own columns; the name is not used.
    bool LoadFromDataSource(DataSource* ds, const Qo::PureString&, S& s) const override {
        return ds && s.LoadFromDataSource(ds);
    }
    uint32_t GetSize(const S& s) const override { return s.GetDataSize(); }
    void Write(WriteBuffer& wb, const S& s) const override { s.Write(wb); }
    bool Read(ReadBuffer& rb, S& s) const override { return s.Read(rb); }
    void AddToHash(Hash& h, const S& s) const override { s.AddToHash(h); }
};

// An array A of elements of the property kind E, counted by the property kind P.
template <class A, class P, class E> class ArrayPropertyBase : public Property<A> {
public:
    typedef typename E::ValueType ElementType;
    using Property<A>::Property;
    using Property<A>::ToString;
    using Property<A>::IsValid;
    using Property<A>::SaveToConfig;
    using Property<A>::LoadFromConfig;
    using Property<A>::LoadFromDataSource;
    using Property<A>::GetSize;
    using Property<A>::Write;
    using Property<A>::Read;
    using Property<A>::AddToHash;

    // Called before n elements are appended.
    virtual void Reserve(A& a, int n) const = 0;

    Qo::PureString GetSignature() const override { return Qo::PureString("Array"); }
    Qo::String ToString(const A&) const override { return Qo::String("Array"); }

    void SaveToConfig(ConfigFile& file, const Qo::PureString& name, const A& a) const override {
        file.AddArray(name);
        for (int i = 0; i < a.count; ++i)
            m_element.SaveToConfig(file, Qo::PureString(), a[i]);
        file.EndArray();
    }

    // One element per child node; false at the first failure, and for more children than
    // the array can hold. The elements loaded so far stay.
    bool LoadFromConfig(ConfigPosition pos, A& a) const override {
        a.removeAll();
        if (!pos.HasNode())
            return true;
        for (ConfigPosition c = pos.GetFirstChild(); c.HasNode(); c = c.GetNextSibling()) {
            if (a.count >= GetMaxCount())
                return false;
            if (!m_element.LoadFromConfig(c, AppendDefault(a)))
                return false;
        }
        return true;
    }

    // One element per row, appended to those a holds already.
    bool LoadFromDataSource(DataSource* ds, const Qo::PureString&, A& a) const override {
        if (!ds)
            return false;
        ds->MoveFirst();
        const int rows = ds->GetRowCount();
        Reserve(a, rows);
        if (rows < 1)
            return true;
        int done = 0;
        do {
            if (a.count >= GetMaxCount())
                return false;
            if (!m_element.LoadFromDataSource(ds, Qo::PureString(), AppendDefault(a)))
                return false;
            ds->MoveNext();
            ++done;
        } while (done < ds->GetRowCount());
        return true;
    }

    uint32_t GetSize(const A& a) const override {
        uint32_t size = m_count.GetSize(uint32_t(a.count));
        for (int i = 0; i < a.count; ++i)
            size += m_element.GetSize(a[i]);
        return size;
    }

    void Write(WriteBuffer& wb, const A& a) const override {
        m_count.Write(wb, typename P::ValueType(a.count));
        for (int i = 0; i < a.count; ++i)
            m_element.Write(wb, a[i]);
    }

    // Empties a first; a failing element stays in a (as read so far, or default).
    bool Read(ReadBuffer& rb, A& a) const override {
        a.removeAll();
        typename P::ValueType count = 0;
        if (!m_count.Read(rb, count))
            return false;
        if (!SectionPrivate::CountFits(rb, uint32_t(count)) || uint64_t(count) > uint64_t(GetMaxCount()))
            return false;
        for (uint32_t i = 0; i < uint32_t(count); ++i) {
            if (!m_element.Read(rb, AppendDefault(a)))
                return false;
        }
        return true;
    }

    void AddToHash(Hash& h, const A& a) const override {
        for (int i = 0; i < a.count; ++i)
            m_element.AddToHash(h, a[i]);
    }

    const P& GetCountProperty() const { return m_count; }
    const E& GetElementProperty() const { return m_element; }

protected:
    // The most elements the array type can hold.
    virtual int GetMaxCount() const { return INT_MAX; }

    ElementType& AppendDefault(A& a) const { return a.add(m_element.GetDefault()); }

    P m_count;
    E m_element;
};

// A growable array (Qo::DynamicArray) of elements of the property kind E.
template <class E>
class ArrayProperty : public ArrayPropertyBase<Qo::DynamicArray<typename E::ValueType>, UInt32Property, E> {
public:
    typedef ArrayPropertyBase<Qo::DynamicArray<typename E::ValueType>, UInt32Property, E> Base;
    typedef typename Base::ElementType ElementType;
    using Base::Base;

    void Reserve(Qo::DynamicArray<ElementType>& a, int n) const override {
        if (n > 0 && n <= INT_MAX - a.count)
            a.reserve(a.count + n);
    }
};

// Up to N elements of the property kind E inside the field. More than N elements in the
// binary or text form fail the read or the load.
template <class E, int N>
class EmbeddedArrayProperty
    : public ArrayPropertyBase<Qo::EmbeddedFenceArray<typename E::ValueType, N>, UInt32Property, E> {
public:
    typedef ArrayPropertyBase<Qo::EmbeddedFenceArray<typename E::ValueType, N>, UInt32Property, E> Base;
    typedef typename Base::ElementType ElementType;
    typedef Qo::EmbeddedFenceArray<ElementType, N> ArrayType;
    using Base::Base;
    using Base::LoadFromDataSource;

    void Reserve(ArrayType&, int) const override {}

    // Always N elements, from the columns name0 to name(N-1) of the current row.
    bool LoadFromDataSource(DataSource* ds, const Qo::PureString& name, ArrayType& a) const override {
        a.removeAll();
        if (!ds)
            return false;
        for (int i = 0; i < N; ++i) {
            Qo::EmbeddedString<256> column;
            column.format("%n%n", name, i);
            if (!this->m_element.LoadFromDataSource(ds, column.getPureString(), this->AppendDefault(a)))
                return false;
        }
        return true;
    }

protected:
    int GetMaxCount() const override { return N; }
};

// A hash map from values of the property kind K to values of the property kind V.
template <class K, class V>
class HashMapProperty : public Property<HashMap<typename K::ValueType, typename V::ValueType>> {
public:
    typedef typename K::ValueType KeyType;
    typedef typename V::ValueType ValueType;
    typedef HashMap<KeyType, ValueType> Map;
    using Property<Map>::Property;
    using Property<Map>::ToString;
    using Property<Map>::IsValid;
    using Property<Map>::SaveToConfig;
    using Property<Map>::LoadFromConfig;
    using Property<Map>::LoadFromDataSource;
    using Property<Map>::GetSize;
    using Property<Map>::Write;
    using Property<Map>::Read;
    using Property<Map>::AddToHash;

    Qo::PureString GetSignature() const override { return Qo::PureString("HashMap"); }
    Qo::String ToString(const Map&) const override { return Qo::String("HashMap"); }

    // Entries in the map's iteration order: value lines keyed by the key's text when both
    // kinds are basic, otherwise "Item" structs holding "Key" and "Value".
    void SaveToConfig(ConfigFile& file, const Qo::PureString& name, const Map& m) const override {
        file.AddArray(name);
        const bool lines = m_key.IsBasicProperty() && m_value.IsBasicProperty();
        for (typename Map::Iterator it = Entries(m); it.IsValid(); it.Next()) {
            if (lines) {
                file.AddValue(m_key.ToString(it.GetKey()), m_value.ToString(it.GetValue()));
            } else {
                file.AddStruct(Qo::PureString("Item"));
                m_key.SaveToConfig(file, Qo::PureString("Key"), it.GetKey());
                m_value.SaveToConfig(file, Qo::PureString("Value"), it.GetValue());
                file.EndStruct();
            }
        }
        file.EndArray();
    }

    // A value line gives the key by its name and the value by its text; a struct or array
    // gives them by its first two children, in order (their names are not checked). Fewer
    // than two children, or a key or value that does not load, fail. A key given again
    // replaces the earlier value.
    bool LoadFromConfig(ConfigPosition pos, Map& m) const override {
        m.Init(32);
        if (!pos.HasNode())
            return true;
        for (ConfigPosition c = pos.GetFirstChild(); c.HasNode(); c = c.GetNextSibling()) {
            KeyType key = m_key.GetDefault();
            ValueType value = m_value.GetDefault();
            if (c.GetKind() == ConfigNodeValue) {
                if (!m_key.ParseValue(c.GetName(), key) || !m_value.ParseValue(c.GetValue(), value))
                    return false;
            } else {
                const ConfigPosition first = c.GetFirstChild();
                const ConfigPosition second = first.GetNextSibling();
                if (!first.HasNode() || !second.HasNode())
                    return false;
                if (!m_key.LoadFromConfig(first, key) || !m_value.LoadFromConfig(second, value))
                    return false;
            }
            Put(m, key, value);
        }
        return true;
    }

    uint32_t GetSize(const Map& m) const override {
        uint32_t size = 4;
        for (typename Map::Iterator it = Entries(m); it.IsValid(); it.Next())
            size += m_key.GetSize(it.GetKey()) + m_value.GetSize(it.GetValue());
        return size;
    }

    void Write(WriteBuffer& wb, const Map& m) const override {
        wb.WriteUInt32(uint32_t(m.GetCount()));
        for (typename Map::Iterator it = Entries(m); it.IsValid(); it.Next()) {
            m_key.Write(wb, it.GetKey());
            m_value.Write(wb, it.GetValue());
        }
    }

    // A key read again replaces the earlier value.
    bool Read(ReadBuffer& rb, Map& m) const override {
        if (!SectionPrivate::HasBytes(rb, 4))
            return false;
        const uint32_t count = rb.ReadUInt32();
        m.Init(32);
        if (!SectionPrivate::CountFits(rb, count))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            KeyType key = m_key.GetDefault();
            ValueType value = m_value.GetDefault();
            if (!m_key.Read(rb, key) || !m_value.Read(rb, value))
                return false;
            Put(m, key, value);
        }
        return true;
    }

    void AddToHash(Hash& h, const Map& m) const override {
        for (typename Map::Iterator it = Entries(m); it.IsValid(); it.Next()) {
            m_key.AddToHash(h, it.GetKey());
            m_value.AddToHash(h, it.GetValue());
        }
    }

private:
    // Iteration does not change the map.
    static typename Map::Iterator Entries(const Map& m) { return const_cast<Map&>(m).GetIterator(); }

    static void Put(Map& m, const KeyType& key, const ValueType& value) {
        if (ValueType* existing = m.FindValue(key))
            *existing = value;
        else
            m.InsertElement(key) = value;
    }

    K m_key;
    V m_value;
};

// A queue that copies element by element, so that a section holding one can be copied.
template <class T, class Lock = NoLock> class CopyableQueue : public QueueBase<T, Lock> {
public:
    typedef QueueBase<T, Lock> Base;

    CopyableQueue() {}
    CopyableQueue(const CopyableQueue& other) : Base() { CopyFrom(other); }
    CopyableQueue& operator=(const CopyableQueue& other) {
        if (this != &other) {
            Base::Create(16);
            CopyFrom(other);
        }
        return *this;
    }

    // The elements from head to tail.
    void GetElements(Qo::DynamicArray<const T*>& out) const {
        out.removeAll();
        typename Base::Iterator it(const_cast<CopyableQueue&>(*this));
        if (!it.Last())
            return;
        // The iterator steps back without copying: collect from the tail, then reverse.
        do
            out.add(&it.GetValue());
        while (it.Prev());
        for (int i = 0, j = out.count - 1; i < j; ++i, --j) {
            const T* t = out[i];
            out[i] = out[j];
            out[j] = t;
        }
    }

    // Every element popped without the lock.
    void RemoveAll() {
        while (!Base::IsEmpty())
            Base::PopNoLock();
    }

private:
    void CopyFrom(const CopyableQueue& other) {
        Qo::DynamicArray<const T*> elements;
        other.GetElements(elements);
        for (int i = 0; i < elements.count; ++i)
            Base::Push(*elements[i]);
    }
};

// A queue of sections; P is ObjectProperty<S>. Elements are written from head to tail.
template <class P, class Lock>
class QueuePropertyBase : public Property<CopyableQueue<typename P::ValueType, Lock>> {
public:
    typedef typename P::ValueType S;
    typedef CopyableQueue<S, Lock> Queue;
    using Property<Queue>::Property;
    using Property<Queue>::ToString;
    using Property<Queue>::IsValid;
    using Property<Queue>::SaveToConfig;
    using Property<Queue>::LoadFromConfig;
    using Property<Queue>::LoadFromDataSource;
    using Property<Queue>::GetSize;
    using Property<Queue>::Write;
    using Property<Queue>::Read;
    using Property<Queue>::AddToHash;

    Qo::PureString GetSignature() const override { return Qo::PureString("Queue"); }
    Qo::String ToString(const Queue&) const override { return Qo::String("Queue"); }

    void SaveToConfig(ConfigFile& file, const Qo::PureString& name, const Queue& q) const override {
        Qo::DynamicArray<const S*> elements;
        q.GetElements(elements);
        file.AddArray(name);
        for (int i = 0; i < elements.count; ++i)
            SectionPrivate::SaveElementSection(file, *elements[i]);
        file.EndArray();
    }

    // One section per child node, appended at the tail; false at the first failure, the
    // sections loaded so far staying.
    bool LoadFromConfig(ConfigPosition pos, Queue& q) const override {
        q.RemoveAll();
        if (!pos.HasNode())
            return true;
        for (ConfigPosition c = pos.GetFirstChild(); c.HasNode(); c = c.GetNextSibling()) {
            if (!q.Push().LoadFromConfig(c))
                return false;
        }
        return true;
    }

    uint32_t GetSize(const Queue& q) const override {
        Qo::DynamicArray<const S*> elements;
        q.GetElements(elements);
        uint32_t size = 4;
        for (int i = 0; i < elements.count; ++i)
            size += elements[i]->GetDataSize();
        return size;
    }

    void Write(WriteBuffer& wb, const Queue& q) const override {
        Qo::DynamicArray<const S*> elements;
        q.GetElements(elements);
        wb.WriteUInt32(uint32_t(elements.count));
        for (int i = 0; i < elements.count; ++i)
            elements[i]->Write(wb);
    }

    // Empties q first; a failing count leaves it empty. Each section is read into one
    // reused temporary and a copy of it is queued.
    bool Read(ReadBuffer& rb, Queue& q) const override {
        q.RemoveAll();
        if (!SectionPrivate::HasBytes(rb, 4))
            return false;
        const uint32_t count = rb.ReadUInt32();
        if (!SectionPrivate::CountFits(rb, count))
            return false;
        S element;
        for (uint32_t i = 0; i < count; ++i) {
            if (!element.Read(rb))
                return false;
            q.Push(element);
        }
        return true;
    }

    void AddToHash(Hash& h, const Queue& q) const override {
        Qo::DynamicArray<const S*> elements;
        q.GetElements(elements);
        for (int i = 0; i < elements.count; ++i)
            elements[i]->AddToHash(h);
    }
};

template <class P> class QueueProperty : public QueuePropertyBase<P, NoLock> {
public:
    using QueuePropertyBase<P, NoLock>::QueuePropertyBase;
};

} // namespace PlatformLib
