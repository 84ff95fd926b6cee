#pragma once

// The table's one display object ("DotMatrix"): the device the channels draw into, its
// palette, the subtitles setting and the layout of texts in fonts. The table creates it
// with the identifier "DotMatrix" and attaches its device before the load work.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/MOK/DotMatrix/DMText.h"
#include "ZIvozo/MOK/MOKServices.h"

class DMInterfaceBase;
class DotMatrixDevice;
class DotMatrixPalette;

// The order of the running channels: highest Priority first.
struct DMICompare {
    static int Priority(DMInterfaceBase* channel);
};

// A list kept in the order of C (descending C::Priority) with the searches of the channel
// list. Inserting checks nothing: callers insert only what is not in the list.
template <class T, class C> class GLSortedArray {
public:
    int GetCount() const { return items.count; }
    T* operator[](int index) const { return items[index]; }

    // Leftmost index whose priority is the wanted one; -1 for an empty list (the index it
    // answers does not hold that priority when none does).
    int FindFirstOf(int priority) const {
        if (items.count == 0)
            return -1;
        int lo = 0;
        int hi = items.count - 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (C::Priority(items[mid]) > priority)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    // The index of exactly this object, -1 when it is not in the list.
    int ExactFind(T* object) const {
        const int priority = C::Priority(object);
        int i = FindFirstOf(priority);
        if (i < 0)
            return -1;
        for (; i < items.count && C::Priority(items[i]) == priority; ++i) {
            if (items[i] == object)
                return i;
        }
        return -1;
    }
    // Where a newcomer goes: at an equal one the search meets, else after the last higher.
    int InsertPosition(int priority) const {
        const int n = items.count;
        if (n == 0)
            return 0;
        int lo = 0;
        int hi = n - 1;
        for (;;) {
            const int mid = lo + (hi - lo) / 2;
            const int p = C::Priority(items[mid]);
            if (p == priority)
                return mid;
            if (p > priority) {
                lo = mid + 1;
                if (hi > mid)
                    continue;
                int position = mid + 1;
                while (position < n && C::Priority(items[position]) > priority)
                    ++position;
                return position;
            }
            hi = mid - 1;
            if (mid > lo)
                continue;
            return lo;
        }
    }
    int Insert(T* object) {
        const int position = InsertPosition(C::Priority(object));
        items.addAt(position, object);
        return position;
    }
    bool Remove(T* object) {
        const int i = ExactFind(object);
        if (i < 0)
            return false;
        items.removeAt(i);
        return true;
    }
    // Stable, so that equal priorities keep their order from run to run.
    void Sort() {
        for (int i = 1; i < items.count; ++i) {
            T* object = items[i];
            const int priority = C::Priority(object);
            int j = i;
            for (; j > 0 && C::Priority(items[j - 1]) < priority; --j)
                items[j] = items[j - 1];
            items[j] = object;
        }
    }
    void RemoveAll() { items.removeAll(); }

    Qo::DynamicArray<T*> items;
};

class DotMatrix : public GLTarget, public DotMatrixService {
    GL_DECLARE_TARGET(DotMatrix)
public:
    static constexpr int presetCount = 8;

    // Attaches the device: a palette of its own with preset 0, the display's size.
    void SetDMD(DotMatrixDevice* device) override;
    // Preset max(0, min(preset, 7)) into the palette, which the device then draws with.
    void SetDMDPalette(int preset) override;
    // A display channel (an object of "DMInterfaceBase" or derived) links itself: DMInit.
    void LinkInterface(GLTarget* channel) override;
    // Every running channel advances, the buffer is cleared, the channels draw.
    void Process() override;
    // The drawing pass: from the top until a channel covers the display; the channels put
    // aside for a delayed paint after that.
    void DisplayInterfaces() override;
    // The running channels' debug listings, which go nowhere.
    void Dump() override;
    // The top channel is forgotten.
    void Reset() override;
    // Out of the running list, the priority stored, back in when it runs.
    void SetPriority(DMInterfaceBase* channel, int priority);
    // The ball manager's call at the start of a game: nothing (the priority directory stays
    // empty).
    void EnablePriorityCheck() {}
    void SetSubtitles(bool on) { m_Subtitles = on; }
    bool GetSubtitles() const { return m_Subtitles; }

    // A counted text from the pool with the string laid out in the font (empty without one).
    static GLDotMatrixTextRef Text(GLFont* font, const GLUcs2& string);

    DotMatrixDevice* GetDevice() const { return device; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }

    DotMatrixDevice* device = nullptr;
    DotMatrixPalette* palette = nullptr;
    GLSortedArray<DMInterfaceBase, DMICompare> runningChannels;
    Qo::DynamicArray<DMInterfaceBase*> delayedChannels;
    DMInterfaceBase* topChannel = nullptr;
    int width = 0;
    int height = 0;

private:
    bool m_Subtitles = false;
    // The channels a pass processes: those running when it begins.
    Qo::DynamicArray<DMInterfaceBase*> m_Processed;
};
