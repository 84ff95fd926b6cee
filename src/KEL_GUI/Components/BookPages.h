#pragma once

// The pages of a paged text book and the dial that turns them. BookInfo reads the pages from
// the string table (chapters "<prefix>_NN_HEAD" with pages "<prefix>_NN_1", "_2", ...);
// cBookPages keeps which page shows in which of the three page slots, which page is active and
// the texts the slots show; the book screen derives from it and draws the slots. The dial
// cBookPaneDialSwitch lays one option per page side by side and reaches the pages only through
// cBookPaneHost.

#include "GUI/Components/DialSwitchBaseComponent.h"
#include "Qo/Array.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <cstdint>

class StringTable;
class cBookPaneDialSwitch;
namespace GUI {
struct sButtonEventData;
} // namespace GUI

class BookInfo {
public:
    // Keys, picture names and the image folder hold at most this many characters; a longer key
    // found while reading the pages ends the reading like a missing one.
    enum { NameLength = 64 };
    typedef Qo::EmbeddedString<NameLength> tName;

    struct sPage {
        tName m_HeaderKey;
        tName m_TextKey;
        tName m_Picture;
    };

    tName m_ImageFolder;
    Qo::DynamicArray<sPage> m_Pages;
    int32_t m_ActivePage = -1;
    int16_t m_Align1 = 0;
    int16_t m_Align2 = 0;
    tName m_TitleKey;

    // Reads the pages of the prefix from the table (none without one); right-to-left languages
    // get them in reverse order.
    void Create(const Qo::PureString& imageFolder, const Qo::PureString& titleKey,
                const Qo::PureString& keyPrefix, const StringTable* table, int align1, int align2);
    int GetPageCount() const { return m_Pages.getCount(); }
    // The about book: its first page's text key contains "ABOUT".
    bool IsAboutBook() const;
};

// A picture name that may be loaded: no "/", "\", "|" or "..", so that a name made from a
// table's name cannot reach outside the pictures' folder.
bool IsSafeBookPictureName(const Qo::PureString& name);

// What the dial needs of the book.
class cBookPaneHost {
public:
    virtual ~cBookPaneHost() {}
    virtual int GetBookPageCount() const = 0;
    virtual int GetActiveBookPage() const = 0;
    // Orientation code of the screen (1 and 3 portrait).
    virtual int GetBookOrientation() const = 0;
    virtual void ActivatePage(int page) = 0;
    virtual void DeactivatePage(int page) = 0;
    // Places the page at t of its placement (0.5 the centre).
    virtual void SeekPage(int page, float t) = 0;
    // True when the active page changed.
    virtual bool SetActivePage(int page) = 0;
    virtual void OnBookScrollStarted() = 0;
    virtual void OnScrollFinished() = 0;
    // The node that shows the page (a model node for the animated dial), or null.
    virtual cGUIQOMovieNodeOwner* GetPageNode(int page) {
        (void)page;
        return nullptr;
    }
};

// The page bookkeeping of a book screen: at most three pages show at once, each in a slot; the
// derived screen draws the slots through the hooks.
class cBookPages : public cBookPaneHost {
public:
    enum { SlotCount = 3 };
    struct sActivePage {
        int32_t m_Page = -1;
        int32_t m_Slot = -1;
    };

    BookInfo m_Info;
    bool m_SlotInUse[SlotCount] = {false, false, false};
    sActivePage m_Records[SlotCount];
    int32_t m_RecordCount = 0;
    // The table guide announces each new page (telemetry).
    bool m_TableGuide = false;
    int32_t m_LastAnnouncedPage = -1;
    bool m_Scrolling = false;
    int32_t m_Orientation = 0;
    cBookPaneDialSwitch* m_Dial = nullptr; // not owned; the screen's dial

    // The arrows' press events: 5 back a page, 6 on a page (from two pages), 7 and 8 scroll the
    // texts.
    void OnArrow(int id);
    // The book's pad buttons (GUI codes): 4 and 7 (unless auto-navigation) and 30, 31 (as 7 and
    // 4) go to the single active page's text while not scrolling; held events end there; 5 and
    // 6 (unless auto-navigation), 29 and 28 turn from two pages on and are handled. True when
    // handled.
    bool HandleBookButton(const GUI::sButtonEventData& event, bool autoNav);

    int GetBookPageCount() const override { return m_Info.GetPageCount(); }
    int GetActiveBookPage() const override { return m_Info.m_ActivePage; }
    int GetBookOrientation() const override { return m_Orientation; }
    void ActivatePage(int page) override;
    void DeactivatePage(int page) override;
    void DeactivatePageByIndex(int record);
    void SeekPage(int page, float t) override { OnSeekSlot(SlotOfPage(page), t); }
    bool SetActivePage(int page) override;
    void OnBookScrollStarted() override { m_Scrolling = true; }
    // Every page but the active one leaves its slot.
    void OnScrollFinished() override;
    cGUIQOMovieNodeOwner* GetPageNode(int page) override { return GetSlotNode(SlotOfPage(page)); }
    // All records gone, the slots free (the screen's deactivation).
    void ReleaseAll();

    // The slot showing the page, -1 for none.
    int SlotOfPage(int page) const;
    // The text a page shows: empty outside the book; the last page of an about book adds the
    // information line.
    void BuildPageText(int page, Qo::Ucs2& out) const;
    // "USER_ID" with the version code and the signed-in id (or "NOT_AVAILABLE"), then "/" and
    // the device id.
    static void BuildInfoLine(Qo::Ucs2& out);

protected:
    virtual void OnShowSlot(int slot, int page) {
        (void)slot;
        (void)page;
    }
    virtual void OnHideSlot(int slot) { (void)slot; }
    virtual void OnSeekSlot(int slot, float t) {
        (void)slot;
        (void)t;
    }
    virtual void OnSetActivePage(int page) { (void)page; }
    virtual cGUIQOMovieNodeOwner* GetSlotNode(int slot) {
        (void)slot;
        return nullptr;
    }
    // The button for the text of the slot (the screen's scrollable text); true when handled.
    virtual bool PassToSlotText(int slot, GUI::sButtonEventData& event) {
        (void)slot;
        (void)event;
        return false;
    }
    // Every slot in use scrolls its text one step back or on.
    virtual void ScrollTextUp() {}
    virtual void ScrollTextDown() {}
};

class cBookPaneDialSwitch : public cDialSwitchBaseComponent {
public:
    QO_RTI_CONCRETE(cBookPaneDialSwitch)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDialSwitchBaseComponent>(record, p);
    }

    struct sOption {
        float m_Position = 0.0f;
        float m_Size = 0.0f;
        int32_t m_Page = 0;
    };

    // Faster than this (units per second) a page change sounds.
    static constexpr float kSoundSpeed = 15.0f;

    cBookPaneDialSwitch();
    cBookPaneDialSwitch(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                        const Qo::PureString& nodeName, int id);

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetBook(cBookPaneHost* host, float pageRatio, float pageRatioP) {
        m_Host = host;
        m_PageRatio = pageRatio;
        m_PageRatioP = pageRatioP;
    }

    void InitOptions() override;
    void OnDialPositionChanged() override;
    void SetupVisibleOption(sVisibleOption& option, float offset) override;
    void UpdateVisibleOption(const sVisibleOption& option, float offset, float position) override;
    void DeactivateVisibleOption(int visibleIndex) override;
    void DeactivateVisibleOptions(bool final) override;
    int GetOptionNum() const override { return m_Options.getCount(); }
    Qo::Point2_float GetOptionInfo(int index) const override;
    int GetReferenceOptionIndex() const override { return m_ReferencePage; }
    void OnScrollStarted() override;
    void OnSwitchAnimStart() override {}
    void OnScrollFinished() override;

    Qo::DynamicArray<sOption> m_Options;
    cBookPaneHost* m_Host = nullptr; // not owned
    // The page shown on activation; -1 the first.
    int32_t m_ReferencePage = -1;
    bool m_ScrollStarted = false;
    float m_PageRatio = 0.65f;
    float m_PageRatioP = 0.75f;

protected:
    // The option lies within half its size of the dial position (around the dial's period).
    bool IsAtDial(const sVisibleOption& option, float position) const;
    // Makes the page active; a change plays the page-turn sound on a fast button switch or the
    // first change of a touch scroll.
    void MakeActive(int page);

private:
    void Init();
};

namespace Qo {
class Material;
namespace Fp {
class Space;
} // namespace Fp
} // namespace Qo

// The dial of a book whose pages a model animation places: the page at the dial poses "Anim"
// by its offset, the pages in view sit on the placement spaces "dummy_info_page01", "02", ... of
// the model that holds the dial, and the materials "ColorMat01", "02", ... under the dial take
// the GUI colours from the active page on.
class cBookPaneQOADialSwitch : public cBookPaneDialSwitch {
public:
    QO_RTI_CONCRETE(cBookPaneQOADialSwitch)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBookPaneDialSwitch>(record, p);
    }

    enum { MaxNodes = 99 };

    cBookPaneQOADialSwitch() {}
    cBookPaneQOADialSwitch(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                           const Qo::PureString& nodeName, int id)
        : cBookPaneDialSwitch(group, movie, nodeName, id) {}

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void Activate() override;
    void UpdateVisibleOption(const sVisibleOption& option, float offset, float position) override;
    void OnScrollFinished() override;

    // Material i takes colour (first + i) modulo min(colours, pages).
    void SetColors(int first);

    cGUIQOMovieNodeOwner m_Anim;
    Qo::DynamicArray<Qo::Fp::Space*> m_Spaces;
    Qo::DynamicArray<Qo::Material*> m_Materials;
    // 0xRRGGBB; the game host's colour list at activation when there is one.
    Qo::DynamicArray<int32_t> m_Colors;

private:
    void Place(int visibleIndex, int space);
};
