#pragma once

#include <new>

// Elements in pages of 2^B; an element never moves once created, so others may keep
// pointers to it. Pages are opened one at a time and freed all together.

#include "Qo/Array.h"

namespace Qo {

// A1 allocates the pages, A2 the page directory.
template <class T, int B = 6, class A1 = DefaultMemoryAllocator, class A2 = DefaultMemoryAllocator>
class PageArray {
public:
    static_assert(B >= 0 && B < 24, "page shift out of range");
    typedef T ElementType;
    typedef ObjectLifetimeManager<T> LifetimeManager;
    static constexpr int PageSize = 1 << B;
    static constexpr int PageMask = PageSize - 1;

    T** pages;
    T* next;
    T* pageEnd;
    int count;

    PageArray() : pages(nullptr), next(nullptr), pageEnd(nullptr), count(0) {}
    PageArray(const PageArray&) = delete;
    PageArray& operator=(const PageArray&) = delete;
    ~PageArray() { destroy(); }

    // Default-constructs a new element (plain elements stay raw) and returns it.
    T& add() {
        T* slot = nextSlot();
        LifetimeManager::constructArray(slot, 1);
        return finishAdd(slot);
    }
    T& add(const T& value) {
        T* slot = nextSlot();
        LifetimeManager::construct(slot, value);
        return finishAdd(slot);
    }
    // Constructs a new element from the arguments and returns it.
    template <class... Args> T& emplace(Args&&... args) {
        T* slot = nextSlot();
        ::new (static_cast<void*>(slot)) T(static_cast<Args&&>(args)...);
        return finishAdd(slot);
    }
    int addI() {
        add();
        return count - 1;
    }

    T& operator[](int i) { return pages[i >> B][i & PageMask]; }
    const T& operator[](int i) const { return pages[i >> B][i & PageMask]; }
    int getCount() const { return count; }
    int getPageCount() const { return (count + PageMask) >> B; }

    // Destroys every element page by page, frees the pages and the directory.
    void destroy() {
        const int pageCount = getPageCount();
        for (int p = 0; p < pageCount; ++p) {
            int live = count - (p << B);
            if (live > PageSize)
                live = PageSize;
            LifetimeManager::destructArray(pages[p], live);
            A1::free(static_cast<void*>(pages[p]));
        }
        if (pages)
            A2::free(static_cast<void*>(pages));
        pages = nullptr;
        next = nullptr;
        pageEnd = nullptr;
        count = 0;
    }

private:
    T* nextSlot() {
        if (next == pageEnd)
            openPage();
        return next;
    }
    T& finishAdd(T* slot) {
        ++next;
        ++count;
        return *slot;
    }

    void openPage() {
        if (count > INT_MAX - PageSize)
            fatal("PageArray is full");
        const int pageIndex = count >> B;
        // The directory doubles whenever the page count reaches a power of two.
        if ((pageIndex & (pageIndex - 1)) == 0) {
            const int directorySize = pageIndex == 0 ? 1 : pageIndex * 2;
            T** directory =
                static_cast<T**>(A2::allocate(sizeof(T*) * static_cast<std::size_t>(directorySize)));
            for (int p = 0; p < pageIndex; ++p)
                directory[p] = pages[p];
            if (pages)
                A2::free(static_cast<void*>(pages));
            pages = directory;
        }
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned page element");
        T* page = static_cast<T*>(A1::allocate(sizeof(T) * static_cast<std::size_t>(PageSize)));
        pages[pageIndex] = page;
        next = page;
        pageEnd = page + PageSize;
    }
};

} // namespace Qo
