#pragma once

// The engine's arrays. Elements are handled according to their kind (see ElementTraits):
// plain elements are moved and copied as bytes and never constructed or destroyed,
// relocatable ones are constructed and destroyed one by one but moved as bytes, and all
// other classes are moved by copy construction followed by destruction of the original.

#include "Qo/Fatal.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace Qo {

template <int N> struct Int2Type {
    enum { value = N };
};

enum ElementKind { ElementKind_Plain = 0, ElementKind_Relocatable = 1, ElementKind_Class = 2 };

// Kind of an array element. Trivially copyable types are plain, every other class is
// moved by copy-and-destroy unless it declares itself relocatable with
// QO_DECLARE_RELOCATABLE (at global scope, after the type's definition).
template <class T> struct ElementTraits {
    static constexpr int kind = std::is_trivially_copyable_v<T> ? ElementKind_Plain : ElementKind_Class;
};

} // namespace Qo

#define QO_DECLARE_RELOCATABLE(...)                                                                          \
    template <> struct Qo::ElementTraits<__VA_ARGS__> {                                                      \
        static constexpr int kind = Qo::ElementKind_Relocatable;                                             \
    };

// QO_DECLARE_RELOCATABLE_TEMPLATE(template <class T>, Qo::SharedPointer<T>); a head with
// several parameters separates them with QO_COMMA.
#define QO_COMMA ,
#define QO_DECLARE_RELOCATABLE_TEMPLATE(head, ...)                                                           \
    head struct Qo::ElementTraits<__VA_ARGS__> { static constexpr int kind = Qo::ElementKind_Relocatable; };

namespace Qo {

// Raw bytes from the global array new; elements are constructed separately.
struct DefaultMemoryAllocator {
    static void* allocate(std::size_t bytes) { return new char[bytes]; }
    static void free(void* memory) { delete[] static_cast<char*>(memory); }
};

// Capacity 0 -> 1 -> 2 -> 4 -> ... The parameter is kept for the type's name only.
template <int N> struct ExponentialGrowth {
    static int nextCapacity(int capacity) {
        if (capacity <= 0)
            return 1;
        if (capacity > INT_MAX / 2)
            fatal("array capacity overflow");
        return capacity * 2;
    }
};

namespace detail {

template <class T, class A> T* allocateElements(int n) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned array element");
    if (n < 0 || static_cast<std::size_t>(n) > SIZE_MAX / sizeof(T))
        fatal("array size out of range");
    return static_cast<T*>(A::allocate(static_cast<std::size_t>(n) * sizeof(T)));
}

template <class T, class A> void freeElements(T* items) {
    if (items)
        A::free(static_cast<void*>(items));
}

inline bool pointsInto(const void* p, const void* begin, const void* end) {
    auto a = reinterpret_cast<std::uintptr_t>(p);
    return a >= reinterpret_cast<std::uintptr_t>(begin) && a < reinterpret_cast<std::uintptr_t>(end);
}

} // namespace detail

template <class T> class ObjectLifetimeManager {
public:
    typedef Int2Type<ElementTraits<T>::kind> Kind;

    // Copy-constructs n elements at dst from src.
    static void constructArray(T* dst, const T* src, int n) { constructArray(dst, src, n, Kind()); }
    // Default-constructs n elements at dst (plain elements with a trivial constructor stay raw).
    static void constructArray(T* dst, int n) { defaultConstruct(dst, n, Kind()); }
    static void destructArray(T* p, int n) { destructArray(p, n, Kind()); }
    // Moves n live elements from src into raw storage at dst; the ranges must not overlap.
    static void moveArray(T* src, T* dst, int n) { moveArray(src, dst, n, Kind()); }
    // As moveArray, but safe for overlapping ranges within one buffer.
    static void moveArray_overlap(T* src, T* dst, int n) { moveArray_overlap(src, dst, n, Kind()); }

    // Copy-constructs one element from value (plain elements: a byte copy), or constructs
    // it from a value of another type.
    template <class U> static void construct(T* dst, const U& value) {
        if constexpr (std::is_same_v<U, T> && ElementTraits<T>::kind == ElementKind_Plain)
            bytesCopy(dst, &value, 1);
        else
            ::new (static_cast<void*>(dst)) T(value);
    }
    static void destruct(T* p) { destructArray(p, 1); }

private:
    static void bytesCopy(T* dst, const T* src, int n) {
        if (n > 0)
            std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T) * n);
    }
    static void bytesMove(T* dst, const T* src, int n) {
        if (n > 0)
            std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T) * n);
    }
    static void copyEach(T* dst, const T* src, int n) {
        for (int i = 0; i < n; ++i)
            ::new (static_cast<void*>(dst + i)) T(src[i]);
    }
    static void destroyEach(T* p, int n) {
        for (int i = 0; i < n; ++i)
            p[i].~T();
    }
    static void relocateOne(T* src, T* dst) {
        if constexpr (std::is_copy_constructible_v<T>)
            ::new (static_cast<void*>(dst)) T(*src);
        else
            ::new (static_cast<void*>(dst)) T(static_cast<T&&>(*src));
        src->~T();
    }

    static void constructArray(T* dst, const T* src, int n, Int2Type<ElementKind_Plain>) {
        bytesCopy(dst, src, n);
    }
    template <int K> static void constructArray(T* dst, const T* src, int n, Int2Type<K>) {
        copyEach(dst, src, n);
    }

    static void defaultConstruct(T* dst, int n, Int2Type<ElementKind_Plain>) {
        if constexpr (!std::is_trivially_default_constructible_v<T>)
            for (int i = 0; i < n; ++i)
                ::new (static_cast<void*>(dst + i)) T;
    }
    template <int K> static void defaultConstruct(T* dst, int n, Int2Type<K>) {
        for (int i = 0; i < n; ++i)
            ::new (static_cast<void*>(dst + i)) T();
    }

    static void destructArray(T*, int, Int2Type<ElementKind_Plain>) {}
    template <int K> static void destructArray(T* p, int n, Int2Type<K>) { destroyEach(p, n); }

    static void moveArray(T* src, T* dst, int n, Int2Type<ElementKind_Plain>) { bytesCopy(dst, src, n); }
    static void moveArray(T* src, T* dst, int n, Int2Type<ElementKind_Relocatable>) {
        bytesCopy(dst, src, n);
    }
    static void moveArray(T* src, T* dst, int n, Int2Type<ElementKind_Class>) {
        for (int i = 0; i < n; ++i)
            relocateOne(src + i, dst + i);
    }

    static void moveArray_overlap(T* src, T* dst, int n, Int2Type<ElementKind_Plain>) {
        bytesMove(dst, src, n);
    }
    static void moveArray_overlap(T* src, T* dst, int n, Int2Type<ElementKind_Relocatable>) {
        bytesMove(dst, src, n);
    }
    static void moveArray_overlap(T* src, T* dst, int n, Int2Type<ElementKind_Class>) {
        if (dst < src) {
            for (int i = 0; i < n; ++i)
                relocateOne(src + i, dst + i);
        } else if (dst > src) {
            for (int i = n - 1; i >= 0; --i)
                relocateOne(src + i, dst + i);
        }
    }
};

namespace detail {

// Element by element with the element type's own ==.
template <class T> bool equalElements(const T* a, const T* b, int n) {
    for (int i = 0; i < n; ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// A new buffer holding copies of n elements of source; null, and n 0, for none.
template <class T, class A> T* allocateCopy(const T* source, int& n) {
    if (!source || n <= 0) {
        n = 0;
        return nullptr;
    }
    T* fresh = allocateElements<T, A>(n);
    ObjectLifetimeManager<T>::constructArray(fresh, source, n);
    return fresh;
}

// Appends of the fence arrays, whose room is fixed: running out of it is a programming error.
template <class T> T& fenceAdd(T* items, int& count, int capacity, const T& value, const char* full) {
    if (count >= capacity)
        fatal(full);
    ObjectLifetimeManager<T>::construct(items + count, value);
    return items[count++];
}
template <class T> T& fenceAdd(T* items, int& count, int capacity, const char* full) {
    if (count >= capacity)
        fatal(full);
    ObjectLifetimeManager<T>::constructArray(items + count, 1);
    return items[count++];
}
template <class T>
int fenceAddArray(T* items, int& count, int capacity, const T* source, int n, const char* full) {
    const int oldCount = count;
    if (n < 0 || n > capacity - count)
        fatal(full);
    ObjectLifetimeManager<T>::constructArray(items + count, source, n);
    count += n;
    return oldCount;
}

// Index of an element equal to key in [lo, hi], -1 if none; lo is then the position that
// keeps the order.
template <class T, class K, class F>
int binarySearchIn(const T* items, const K& key, int& lo, int hi, F& functor) {
    while (lo <= hi) {
        const int mid = (lo + hi) >> 1;
        const int c = functor.compare(key, items[mid]);
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

} // namespace detail

// Exchanges two elements through a temporary copy.
template <class T> void swap(T& a, T& b) {
    T temporary(a);
    a = b;
    b = temporary;
}

// Orders by the element type's own == and <.
struct DefaultFunctor {
    template <class A, class B> static int compare(const A& a, const B& b) {
        if (a == b)
            return 0;
        if (a < b)
            return -1;
        return 1;
    }
    template <class T> static void swap(T& a, T& b) { Qo::swap(a, b); }
};

namespace detail {

template <class T, class F> bool sortLess(F& functor, const T& a, const T& b) {
    return functor.compare(a, b) < 0;
}

// Unstable quicksort of the inclusive range [first, last]: median-of-three pivot that
// also leaves sentinels at both ends, selection sort below 8 elements.
template <class T, class F> void quickSortRange(T* a, int first, int last, F& f) {
    while (last - first + 1 >= 8) {
        const int q1 = static_cast<int>((3LL * first + last + 1) / 4);
        const int q3 = static_cast<int>((static_cast<long long>(first) + 3LL * last + 3) / 4);

        // median of first, q1, q3 into first; then of last, q1, q3 into last
        for (int side = 0; side < 2; ++side) {
            const int end = side == 0 ? first : last;
            if (sortLess(f, a[end], a[q1]) && sortLess(f, a[end], a[q3])) {
                f.swap(a[end], sortLess(f, a[q3], a[q1]) ? a[q3] : a[q1]);
            } else if (sortLess(f, a[q1], a[end]) && sortLess(f, a[q3], a[end])) {
                f.swap(a[end], sortLess(f, a[q1], a[q3]) ? a[q3] : a[q1]);
            }
        }

        const int mid = static_cast<int>((static_cast<long long>(first) + last + 1) / 2);
        if (sortLess(f, a[last], a[mid]))
            f.swap(a[last], a[mid]);
        if (sortLess(f, a[last], a[first]))
            f.swap(a[last], a[first]);
        if (sortLess(f, a[first], a[mid]))
            f.swap(a[first], a[mid]);
        // a[mid] <= a[first] <= a[last]; a[first] is the pivot.
        f.swap(a[first + 1], a[mid]);

        int i = first + 1;
        int j = last;
        for (;;) {
            do
                ++i;
            while (sortLess(f, a[i], a[first]));
            do
                --j;
            while (sortLess(f, a[first], a[j]));
            if (i > j)
                break;
            f.swap(a[i], a[j]);
        }
        f.swap(a[first], a[j]);

        // The two sides are sorted independently, so the order does not change the result;
        // recursing into the smaller one bounds the stack depth.
        if (j - first < last - j) {
            quickSortRange(a, first, j - 1, f);
            first = j + 1;
        } else {
            quickSortRange(a, j + 1, last, f);
            last = j - 1;
        }
    }
    for (int p = first; p < last; ++p) {
        int smallest = p;
        for (int k = p + 1; k <= last; ++k)
            if (sortLess(f, a[k], a[smallest]))
                smallest = k;
        if (smallest != p)
            f.swap(a[smallest], a[p]);
    }
}

} // namespace detail

template <class T, class F> void quickSort(T* items, int count, F&& functor) {
    if (count > 1)
        detail::quickSortRange(items, 0, count - 1, functor);
}

template <class T> void quickSort(T* items, int count) {
    DefaultFunctor functor;
    quickSort(items, count, functor);
}

// A view of a contiguous run of live elements; base of the heap arrays.
template <class T> class StaticArrayBase {
public:
    typedef T ElementType;
    typedef ObjectLifetimeManager<T> LifetimeManager;

    T* items;
    int count;

    StaticArrayBase() : items(nullptr), count(0) {}
    StaticArrayBase(T* items, int count) : items(items), count(count) {}

    T& operator[](int i) { return items[i]; }
    const T& operator[](int i) const { return items[i]; }
    T* getItems() { return items; }
    const T* getItems() const { return items; }
    int getCount() const { return count; }
    bool isEmpty() const { return count == 0; }
    T& getLast() { return items[count - 1]; }
    const T& getLast() const { return items[count - 1]; }

    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    // Destroys element i and moves the tail down; the buffer is kept.
    void removeAt(int i) {
        LifetimeManager::destructArray(items + i, 1);
        LifetimeManager::moveArray_overlap(items + i + 1, items + i, count - i - 1);
        --count;
    }
    void remove() { removeArray(1); }
    void removeArray(int n) {
        LifetimeManager::destructArray(items + count - n, n);
        count -= n;
    }
    void removeAll() {
        LifetimeManager::destructArray(items, count);
        count = 0;
    }

    // Arrays of pointers: deletes every pointee; the pointers and the count stay.
    void deleteAll() {
        static_assert(std::is_pointer_v<T>, "deleteAll needs an array of pointers");
        for (int i = 0; i < count; ++i)
            if (items[i])
                delete items[i];
    }

    bool operator==(const StaticArrayBase& other) const {
        return count == other.count && detail::equalElements(items, other.items, count);
    }
    bool operator!=(const StaticArrayBase& other) const { return !(*this == other); }

    template <class K, class F> int lazyLinearSearch(const K& key, F&& functor) const {
        for (int i = 0; i < count; ++i)
            if (functor.compare(key, items[i]) == 0)
                return i;
        return -1;
    }
    template <class K> int lazyLinearSearch(const K& key) const {
        return lazyLinearSearch(key, DefaultFunctor());
    }

    // Sorts the inclusive range [first, last].
    template <class F> void quickSort(int first, int last, F&& functor) {
        if (last > first)
            detail::quickSortRange(items, first, last, functor);
    }
    template <class F> void quickSort(F&& functor) { quickSort(0, count - 1, functor); }
    void quickSort() { quickSort(0, count - 1, DefaultFunctor()); }

    // Index of an element equal to key in [lo, hi] (any of several equal ones), -1 if none.
    template <class K, class F> int lazyBinarySearch(const K& key, int lo, int hi, F&& functor) const {
        return detail::binarySearchIn(items, key, lo, hi, functor);
    }
    template <class K, class F> int lazyBinarySearch(const K& key, F&& functor) const {
        return lazyBinarySearch(key, 0, count - 1, functor);
    }
    template <class K> int lazyBinarySearch(const K& key) const {
        return lazyBinarySearch(key, 0, count - 1, DefaultFunctor());
    }
    template <class K> int lazyBinarySearch_nf(const K& key, int lo, int hi) const {
        return lazyBinarySearch(key, lo, hi, DefaultFunctor());
    }

    // For keys known to be present; an absent key gives -1.
    template <class K, class F> int binarySearch(const K& key, F&& functor) const {
        return lazyBinarySearch(key, 0, count - 1, functor);
    }
    template <class K> int binarySearch(const K& key) const { return binarySearch(key, DefaultFunctor()); }

    // First of the elements equal to key. For an absent key the result is -1 or a
    // neighbouring index, so callers compare the element at the result with the key.
    template <class K, class F> int binarySearchFirst(const K& key, F&& functor) const {
        int lo = 0;
        int hi = count - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) >> 1;
            const int c = functor.compare(key, items[mid]);
            if (c == 0)
                hi = mid;
            else if (c < 0)
                hi = mid - 1;
            else
                lo = mid + 1;
            if (lo == hi)
                return lo;
        }
        return -1;
    }
    template <class K> int binarySearchFirst(const K& key) const {
        return binarySearchFirst(key, DefaultFunctor());
    }

    // An index holding key, else the insertion position that keeps the order (hi + 1 when
    // every element of [lo, hi] is smaller).
    template <class K, class F>
    int binarySearch_nearestGreaterOrEqual(const K& key, int lo, int hi, F&& functor) const {
        const int found = detail::binarySearchIn(items, key, lo, hi, functor);
        return found >= 0 ? found : lo;
    }
    template <class K, class F> int binarySearch_nearestGreaterOrEqual(const K& key, F&& functor) const {
        return binarySearch_nearestGreaterOrEqual(key, 0, count - 1, functor);
    }
    template <class K> int binarySearch_nearestGreaterOrEqual(const K& key) const {
        return binarySearch_nearestGreaterOrEqual(key, 0, count - 1, DefaultFunctor());
    }
};

// Growable heap array: [0, count) live, [count, capacity) raw. Grows 0, 1, 2, 4, ... and
// never shrinks except through destroy(), assignment and destruction.
template <class T, class G = ExponentialGrowth<512>, class A = DefaultMemoryAllocator>
class DynamicArray : public StaticArrayBase<T> {
public:
    typedef StaticArrayBase<T> Base;
    typedef ObjectLifetimeManager<T> LifetimeManager;
    using Base::count;
    using Base::items;

    int capacity;

    DynamicArray() : capacity(0) {}
    DynamicArray(const DynamicArray& other) : Base(), capacity(0) { copyFrom(other.items, other.count); }
    explicit DynamicArray(const Base& other) : Base(), capacity(0) { copyFrom(other.items, other.count); }
    DynamicArray(DynamicArray&& other) noexcept : Base(other.items, other.count), capacity(other.capacity) {
        other.items = nullptr;
        other.count = 0;
        other.capacity = 0;
    }
    ~DynamicArray() { release(); }

    DynamicArray& operator=(const DynamicArray& other) {
        copyFrom(other.items, other.count);
        return *this;
    }
    DynamicArray& operator=(const Base& other) {
        copyFrom(other.items, other.count);
        return *this;
    }
    DynamicArray& operator=(DynamicArray&& other) noexcept {
        if (this != &other) {
            release();
            items = other.items;
            count = other.count;
            capacity = other.capacity;
            other.items = nullptr;
            other.count = 0;
            other.capacity = 0;
        }
        return *this;
    }

    int getCapacity() const { return capacity; }

    T& add(const T& value) { return add<T>(value); }

    // Constructs a T from value at the end (a String from a literal, for example).
    template <class U> T& add(const U& value) {
        if (count == capacity) {
            // The value may live in the old buffer: build it in the new one first.
            const int newCapacity = G::nextCapacity(capacity);
            T* fresh = detail::allocateElements<T, A>(newCapacity);
            LifetimeManager::construct(fresh + count, value);
            adopt(fresh, newCapacity);
        } else {
            LifetimeManager::construct(items + count, value);
        }
        return items[count++];
    }

    // Default-constructs the new last element (plain elements stay raw).
    T& add() {
        if (count == capacity)
            grow();
        LifetimeManager::constructArray(items + count, 1);
        return items[count++];
    }

    int addI(const T& value) {
        add(value);
        return count - 1;
    }

    T& addAt(int i, const T& value) {
        if (detail::pointsInto(&value, items, items + count)) {
            T copy(value);
            return addAt(i, copy);
        }
        if (count == capacity)
            grow();
        LifetimeManager::moveArray_overlap(items + i, items + i + 1, count - i);
        LifetimeManager::construct(items + i, value);
        ++count;
        return items[i];
    }

    // Appends every element of other; returns the old count.
    int addArray(const Base& other) { return addArray(other.items, other.count); }
    int addArray(const T* source, int n) {
        const int oldCount = count;
        if (n <= 0)
            return oldCount;
        if (n > INT_MAX - count)
            fatal("array capacity overflow");
        if (count + n > capacity) {
            int newCapacity = capacity;
            while (newCapacity < count + n)
                newCapacity = G::nextCapacity(newCapacity);
            T* fresh = detail::allocateElements<T, A>(newCapacity);
            LifetimeManager::constructArray(fresh + count, source, n);
            adopt(fresh, newCapacity);
        } else {
            LifetimeManager::constructArray(items + count, source, n);
        }
        count += n;
        return oldCount;
    }

    void reserve(int n) {
        if (capacity < n)
            resizeTo(n);
    }

    void resize(int n) {
        if (n > count) {
            while (count < n)
                add();
        } else if (n < count) {
            Base::removeArray(count - n);
        }
    }

    void resize_tight(int n) {
        if (n > capacity)
            resizeTo(n);
        resize(n);
    }

    void grow() {
        if (!items) {
            items = detail::allocateElements<T, A>(1);
            capacity = 1;
        } else {
            resizeTo(G::nextCapacity(capacity));
        }
    }

    // Moves the live elements to a buffer of exactly n elements.
    void resizeTo(int n) {
        if (n < count)
            fatal("DynamicArray::resizeTo below the count");
        adopt(detail::allocateElements<T, A>(n), n);
    }

    void destroy() {
        release();
        items = nullptr;
        count = 0;
        capacity = 0;
    }

private:
    // Moves the live elements into fresh (room for newCapacity) and frees the old buffer.
    void adopt(T* fresh, int newCapacity) {
        LifetimeManager::moveArray(items, fresh, count);
        detail::freeElements<T, A>(items);
        items = fresh;
        capacity = newCapacity;
    }

    void release() {
        LifetimeManager::destructArray(items, count);
        detail::freeElements<T, A>(items);
    }

    // The new buffer is filled before the old one goes, so a source inside this array works.
    void copyFrom(const T* source, int n) {
        T* fresh = detail::allocateCopy<T, A>(source, n);
        release();
        items = fresh;
        count = n;
        capacity = n;
    }
};

// Heap array whose size is set by allocate(n); every element is live.
template <class T, class A = DefaultMemoryAllocator> class Array : public StaticArrayBase<T> {
public:
    typedef StaticArrayBase<T> Base;
    typedef ObjectLifetimeManager<T> LifetimeManager;
    using Base::count;
    using Base::items;

    Array() {}
    explicit Array(int n) { allocate(n); }
    Array(const Array& other) : Base() { copyFrom(other.items, other.count); }
    Array(Array&& other) noexcept : Base(other.items, other.count) {
        other.items = nullptr;
        other.count = 0;
    }
    ~Array() { free(); }

    Array& operator=(const Array& other) {
        copyFrom(other.items, other.count);
        return *this;
    }
    Array& operator=(Array&& other) noexcept {
        if (this != &other) {
            free();
            items = other.items;
            count = other.count;
            other.items = nullptr;
            other.count = 0;
        }
        return *this;
    }

    // n equal to the count resets class elements to their default state in place.
    void allocate(int n) {
        if (n == count && items) {
            if constexpr (ElementTraits<T>::kind != ElementKind_Plain) {
                LifetimeManager::destructArray(items, count);
                LifetimeManager::constructArray(items, count);
            }
            return;
        }
        free();
        if (n > 0) {
            items = detail::allocateElements<T, A>(n);
            LifetimeManager::constructArray(items, n);
            count = n;
        }
    }

    // Reuses the buffer when n equals the count.
    void copyFrom(const T* source, int n) {
        if (source == items && n == count)
            return;
        if (n == count && items && !detail::pointsInto(source, items, items + count)) {
            for (int i = 0; i < n; ++i)
                items[i] = source[i];
            return;
        }
        T* fresh = detail::allocateCopy<T, A>(source, n);
        free();
        items = fresh;
        count = n;
    }

    void free() {
        LifetimeManager::destructArray(items, count);
        detail::freeElements<T, A>(items);
        items = nullptr;
        count = 0;
    }
};

// Heap array with a capacity fixed by allocate(n); it never grows.
template <class T, class A = DefaultMemoryAllocator> class FenceArray : public StaticArrayBase<T> {
public:
    typedef StaticArrayBase<T> Base;
    typedef ObjectLifetimeManager<T> LifetimeManager;
    using Base::count;
    using Base::items;

    int capacity;

    FenceArray() : capacity(0) {}
    explicit FenceArray(int n) : capacity(0) { allocate(n); }
    FenceArray(const FenceArray& other) : Base(), capacity(0) { copyFrom(other); }
    ~FenceArray() { free(); }

    FenceArray& operator=(const FenceArray& other) {
        if (this != &other)
            copyFrom(other);
        return *this;
    }

    int getCapacity() const { return capacity; }
    bool isFull() const { return count == capacity; }

    // Drops the old elements and buffer; room for n elements, count 0.
    void allocate(int n) {
        free();
        if (n > 0) {
            items = detail::allocateElements<T, A>(n);
            capacity = n;
        }
    }

    T& add(const T& value) { return detail::fenceAdd(items, count, capacity, value, "FenceArray is full"); }
    T& add() { return detail::fenceAdd(items, count, capacity, "FenceArray is full"); }
    int addArray(const T* source, int n) {
        return detail::fenceAddArray(items, count, capacity, source, n, "FenceArray is full");
    }

    void free() {
        LifetimeManager::destructArray(items, count);
        detail::freeElements<T, A>(items);
        items = nullptr;
        count = 0;
        capacity = 0;
    }

private:
    void copyFrom(const FenceArray& other) {
        allocate(other.capacity);
        LifetimeManager::constructArray(items, other.items, other.count);
        count = other.count;
    }
};

// Exactly N live elements inside the object.
template <class T, int N> class EmbeddedArray {
public:
    static_assert(N > 0, "EmbeddedArray needs at least one element");
    typedef T ElementType;

    T items[N];

    T& operator[](int i) { return items[i]; }
    const T& operator[](int i) const { return items[i]; }
    T* getItems() { return items; }
    const T* getItems() const { return items; }
    static constexpr int getCount() { return N; }
    T* begin() { return items; }
    T* end() { return items + N; }
    const T* begin() const { return items; }
    const T* end() const { return items + N; }

    bool operator==(const EmbeddedArray& other) const { return detail::equalElements(items, other.items, N); }
    bool operator!=(const EmbeddedArray& other) const { return !(*this == other); }
};

// Up to N elements inside the object; [0, count) are live, the rest is raw.
template <class T, int N> class EmbeddedFenceArray {
public:
    static_assert(N > 0, "EmbeddedFenceArray needs at least one slot");
    typedef T ElementType;
    typedef ObjectLifetimeManager<T> LifetimeManager;
    static constexpr int Capacity = N;

    union {
        T items[N];
    };
    int count;

    EmbeddedFenceArray() : count(0) {}
    EmbeddedFenceArray(const EmbeddedFenceArray& other) : count(0) {
        LifetimeManager::constructArray(items, other.items, other.count);
        count = other.count;
    }
    ~EmbeddedFenceArray() { LifetimeManager::destructArray(items, count); }

    EmbeddedFenceArray& operator=(const EmbeddedFenceArray& other) {
        if (this != &other) {
            removeAll();
            LifetimeManager::constructArray(items, other.items, other.count);
            count = other.count;
        }
        return *this;
    }

    T& operator[](int i) { return items[i]; }
    const T& operator[](int i) const { return items[i]; }
    T* getItems() { return items; }
    const T* getItems() const { return items; }
    int getCount() const { return count; }
    static constexpr int getCapacity() { return N; }
    bool isFull() const { return count == N; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    T& add(const T& value) { return detail::fenceAdd(items, count, N, value, "EmbeddedFenceArray is full"); }
    T& add() { return detail::fenceAdd(items, count, N, "EmbeddedFenceArray is full"); }
    int addArray(const T* source, int n) {
        return detail::fenceAddArray(items, count, N, source, n, "EmbeddedFenceArray is full");
    }
    void remove() {
        --count;
        LifetimeManager::destructArray(items + count, 1);
    }
    void removeAll() {
        LifetimeManager::destructArray(items, count);
        count = 0;
    }

    bool operator==(const EmbeddedFenceArray& other) const {
        return count == other.count && detail::equalElements(items, other.items, count);
    }
};

// A sequence whose first elements fill the embedded fence array and whose rest goes to the
// dynamic array (formatted text: the first 1,024 bytes stay off the heap).
template <class E, class D> class CompoundArray {
public:
    typedef typename D::ElementType ElementType;
    typedef ElementType T;

    E embedded;
    D dynamic;

    int getCount() const { return embedded.count + dynamic.count; }

    void add(const T& value) { addArray(&value, 1); }

    void addArray(const T* data, int n) {
        if (n <= 0)
            return;
        int inEmbedded = E::Capacity - embedded.count;
        if (inEmbedded > n)
            inEmbedded = n;
        if (inEmbedded > 0)
            embedded.addArray(data, inEmbedded);
        if (n > inEmbedded)
            dynamic.addArray(data + inEmbedded, n - inEmbedded);
    }

    // Writes getCount() elements: the embedded ones first.
    void copyTo(T* destination) const {
        for (int i = 0; i < embedded.count; ++i)
            destination[i] = embedded.items[i];
        T* rest = destination + embedded.count;
        for (int i = 0; i < dynamic.count; ++i)
            rest[i] = dynamic.items[i];
    }

    const T& operator[](int i) const {
        return i < embedded.count ? embedded.items[i] : dynamic.items[i - embedded.count];
    }

    void removeAll() {
        embedded.removeAll();
        dynamic.removeAll();
    }
};

} // namespace Qo

// The heap arrays hold nothing that points into themselves.
QO_DECLARE_RELOCATABLE_TEMPLATE(template <class T QO_COMMA class G QO_COMMA class A>,
                                Qo::DynamicArray<T, G, A>);
QO_DECLARE_RELOCATABLE_TEMPLATE(template <class T QO_COMMA class A>, Qo::Array<T, A>);
QO_DECLARE_RELOCATABLE_TEMPLATE(template <class T QO_COMMA class A>, Qo::FenceArray<T, A>);
