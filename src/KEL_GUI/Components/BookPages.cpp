/*
 * Builds a book's pages from the keys of a string table and turns them with a dial.
 * BookInfo::Create makes the page list; cBookPages lends its few display slots to the pages in
 * view and sends button input to the dial or the page text. The dial makes one option per page
 * and, as it scrolls, tells its host which pages to activate, seek and make current. When
 * scrolling ends, the host and dial drop the pages other than the active one.
 * cBookPaneQOADialSwitch does the same but poses one shared animation and puts the pages on its
 * spaces.
 */
#include "KEL_GUI/Components/BookPages.h"

#include "App/Applet.h"
#include "App/StringTable.h"
#include "GUI/GUIEvents.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/DialPageHelpers.h"
#include "KEL_GUI/Components/MenuServices.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/VAVOZIParamHolder.h"
#include "Qo/Animation.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Space.h"

#include "Qo/Format.h"
#include <cstring>

#include <cmath>

QO_RTI_DEFINE(cBookPaneDialSwitch, "cBookPaneDialSwitch");
QO_RTI_DEFINE(cBookPaneQOADialSwitch, "cBookPaneQOADialSwitch");

namespace {

// Room for a key that is too long, so that it can be told from one that fits.
typedef Qo::EmbeddedString<256> tLongName;

bool HasKey(const StringTable* table, const tLongName& key) {
    return table->getIndex(Qo::ConstString(key.getText(), key.getLength())) >= 0;
}

// False (logged) for a key longer than a book keeps: the reading ends there.
bool Fits(const tLongName& key, const Qo::PureString& prefix) {
    if (key.getLength() <= BookInfo::NameLength)
        return true;
    KELGUILogWarning("book %n: key %n is longer than 64 characters; the book ends before it", prefix,
                     key.getPureString());
    return false;
}

// A name that is too long is dropped, not cut, since a cut name could match some other key or
// folder.
void SetName(BookInfo::tName& name, const Qo::PureString& text, const char* what) {
    if (text.getLength() > BookInfo::NameLength) {
        KELGUILogWarning("book: %n %n is longer than 64 characters and is not used", Qo::PureString(what),
                         text);
        name.set(Qo::PureString());
        return;
    }
    name.set(text);
}

bool Contains(const Qo::PureString& text, const char* part) {
    const Qo::PureString p(part);
    // The bound keeps the inner loop inside the text; a part longer than the text gives no round
    // at all and so false.
    for (int i = 0; i + p.getLength() <= text.getLength(); ++i) {
        int j = 0;
        while (j < p.getLength() && text.getText()[i + j] == p.getText()[j])
            ++j;
        if (j == p.getLength())
            return true;
    }
    return false;
}

// A key's text, or the key itself when it is not one.
Qo::Ucs2 KeyOrLiteral(const char* key) {
    const Qo::PureString k(key);
    // Lets a missing translation show its key on screen instead of nothing.
    if (KELWidgets::StringIndex(k) >= 0)
        return Qo::Ucs2(KELWidgets::Text(k));
    Qo::Ucs2 literal;
    literal.set(key, k.getLength());
    return literal;
}

} // namespace

// ---- BookInfo ----------------------------------------------------------------------------------

void BookInfo::Create(const Qo::PureString& imageFolder, const Qo::PureString& titleKey,
                      const Qo::PureString& keyPrefix, const StringTable* table, int align1, int align2) {
    // Chapters and pages are found by asking for keys in turn, counting from 1, until one is
    // missing; a gap in the numbers therefore ends the chapter or the book. For prefix "BOOK",
    // chapter 3 has the header "BOOK_03_HEAD", the pages "BOOK_03_1", "BOOK_03_2" and so on, and
    // the picture "book_03.qot" for each of them.
    m_Pages.removeAll();
    m_ActivePage = -1;
    SetName(m_ImageFolder, imageFolder, "image folder");
    SetName(m_TitleKey, titleKey, "title key");
    m_Align1 = int16_t(align1);
    m_Align2 = int16_t(align2);
    if (table == nullptr)
        return;
    for (int chapter = 1;; ++chapter) {
        tLongName header;
        // Two digits with a leading zero.
        if (chapter < 10)
            header.format("%n_0%n_HEAD", keyPrefix, Qo::fs32(chapter));
        else
            header.format("%n_%n_HEAD", keyPrefix, Qo::fs32(chapter));
        if (!Fits(header, keyPrefix) || !HasKey(table, header))
            break;
        // Cuts the 5 characters of "_HEAD". A header has at most 64, so the id has at most 59 and
        // the picture name, with ".qot", at most 63: it fits a tName.
        const Qo::PureString id(header.getText(), header.getLength() - 5);
        tName picture;
        picture.format("%n.qot", id);
        for (int i = 0; i < picture.getLength(); ++i) {
            char& c = picture.getBuffer()[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        // A header without a first page adds nothing, but the search goes on with the next
        // chapter.
        for (int page = 1;; ++page) {
            tLongName text;
            text.format("%n_%n", id, Qo::fs32(page));
            if (!Fits(text, keyPrefix) || !HasKey(table, text))
                break;
            sPage& entry = m_Pages.add();
            entry.m_HeaderKey.set(header.getPureString());
            entry.m_TextKey.set(text.getPureString());
            entry.m_Picture = picture;
        }
    }
    // For right-to-left text the whole list is turned round, so moving forward on the dial goes
    // back in reading order. With five pages 0 and 4 change places, then 1 and 3; page 2 stays.
    if (!gApplet.IsTextFromLeftToRight()) {
        const int n = m_Pages.getCount();
        for (int i = 0; i < n / 2; ++i) {
            const sPage swap = m_Pages[i];
            m_Pages[i] = m_Pages[n - 1 - i];
            m_Pages[n - 1 - i] = swap;
        }
    }
}

bool BookInfo::IsAboutBook() const {
    return m_Pages.getCount() > 0 && Contains(m_Pages[0].m_TextKey.getPureString(), "ABOUT");
}

// Refuses names that could lead out of the picture folder: separators, '|', an embedded zero and
// "..". A single dot is accepted, as in "book_03.qot", while "a..b" is refused.
bool IsSafeBookPictureName(const Qo::PureString& name) {
    for (int i = 0; i < name.getLength(); ++i) {
        const char c = name.getText()[i];
        if (c == '/' || c == '\\' || c == '|' || c == '\0')
            return false;
    }
    return !Contains(name, "..");
}

// ---- cBookPages --------------------------------------------------------------------------------

int cBookPages::SlotOfPage(int page) const {
    for (int i = 0; i < m_RecordCount; ++i)
        if (m_Records[i].m_Page == page)
            return m_Records[i].m_Slot;
    return -1;
}

// Gives the page the first free slot. Nothing happens if the page already has one or none is left,
// so the dial may call this repeatedly. m_Records is kept dense from 0 to m_RecordCount - 1 in
// order of activation, and a page's slot number need not equal its record index.
void cBookPages::ActivatePage(int page) {
    if (SlotOfPage(page) >= 0 || m_RecordCount >= SlotCount)
        return;
    int slot = 0;
    while (slot < SlotCount && m_SlotInUse[slot])
        ++slot;
    if (slot == SlotCount)
        return;
    // The table guide hears of a page once, even if the page loses its slot and gets it back
    // before another is announced.
    if (m_TableGuide && page != m_LastAnnouncedPage) {
        GetMenuServices().TableGuidePageChanged(page);
        m_LastAnnouncedPage = page;
    }
    m_Records[m_RecordCount].m_Page = page;
    m_Records[m_RecordCount].m_Slot = slot;
    ++m_RecordCount;
    m_SlotInUse[slot] = true;
    // Called last, so the hook finds the record and the slot already entered.
    OnShowSlot(slot, page);
}

void cBookPages::DeactivatePage(int page) {
    for (int i = 0; i < m_RecordCount; ++i)
        if (m_Records[i].m_Page == page) {
            DeactivatePageByIndex(i);
            return;
        }
}

void cBookPages::DeactivatePageByIndex(int record) {
    if (record < 0 || record >= m_RecordCount)
        return;
    const int slot = m_Records[record].m_Slot;
    // Closes the gap and keeps the order: with pages 3, 4, 5 recorded, removing record 0 leaves 4,
    // 5. Each record carries its slot along, so the pages that stay do not change slots.
    for (int i = record; i + 1 < m_RecordCount; ++i)
        m_Records[i] = m_Records[i + 1];
    --m_RecordCount;
    m_Records[m_RecordCount] = sActivePage();
    if (slot >= 0 && slot < SlotCount) {
        m_SlotInUse[slot] = false;
        OnHideSlot(slot);
    }
}

// True just when the page changes; the dial relies on this to avoid repeating the page-turn sound.
bool cBookPages::SetActivePage(int page) {
    if (page == m_Info.m_ActivePage)
        return false;
    m_Info.m_ActivePage = page;
    OnSetActivePage(page);
    return true;
}

void cBookPages::OnScrollFinished() {
    m_Scrolling = false;
    // Runs backwards because a removal moves the later records down; those have been checked by
    // then.
    for (int i = m_RecordCount - 1; i >= 0; --i)
        if (m_Records[i].m_Page != m_Info.m_ActivePage)
            DeactivatePageByIndex(i);
}

void cBookPages::ReleaseAll() {
    while (m_RecordCount > 0)
        DeactivatePageByIndex(m_RecordCount - 1);
}

void cBookPages::OnArrow(int id) {
    // Turning needs a dial and a second page; text scrolling below needs neither.
    const bool turns = m_Dial != nullptr && GetBookPageCount() > 1;
    switch (id) {
    // These are ids, not the button codes of HandleBookButton, where 5 turns forward and 6 turns
    // back.
    case 5:
        if (turns)
            m_Dial->Prev();
        break;
    case 6:
        if (turns)
            m_Dial->Next();
        break;
    case 7:
        ScrollTextUp();
        break;
    case 8:
        ScrollTextDown();
        break;
    default:
        break;
    }
}

bool cBookPages::HandleBookButton(const GUI::sButtonEventData& event, bool autoNav) {
    const int code = event.button;
    // Text input needs one clear target: a single page on display and no scroll running.
    const bool toText = m_RecordCount == 1 && !m_Scrolling;
    // Comes before the check for held buttons, so holding a button keeps scrolling the text but
    // does not keep turning pages. Codes 30 and 31 work with autoNav too and are passed on as 7
    // and 4.
    if (toText && ((!autoNav && (code == 4 || code == 7)) || code == 30 || code == 31)) {
        GUI::sButtonEventData passed = event;
        passed.button = code == 30 ? 7 : (code == 31 ? 4 : code);
        return PassToSlotText(m_Records[0].m_Slot, passed);
    }
    if (event.flags == GUI::ButtonFlag_Held)
        return false;
    const bool next = (code == 5 && !autoNav) || code == 29;
    const bool prev = (code == 6 && !autoNav) || code == 28;
    if (!next && !prev)
        return false;
    if (m_Dial != nullptr && GetBookPageCount() > 1) {
        if (next)
            m_Dial->Next();
        else
            m_Dial->Prev();
    }
    // The turn button counts as handled even when the book has a single page and nothing moves.
    return true;
}

void cBookPages::BuildPageText(int page, Qo::Ucs2& out) const {
    if (page < 0 || page >= m_Info.GetPageCount()) {
        out = KELWidgets::EmptyText();
        return;
    }
    const Qo::PureUcs2 text = KELWidgets::Text(m_Info.m_Pages[page].m_TextKey.getPureString());
    // Just the last entry of an about book gets the version and id lines, set off by a blank line.
    if (!m_Info.IsAboutBook() || page != m_Info.GetPageCount() - 1) {
        out = text;
        return;
    }
    Qo::Ucs2 info;
    BuildInfoLine(info);
    const Qo::EmbeddedUcs2<8> templ("%n\n\n%n");
    out.format(templ.getPureUcs2(), text, static_cast<const Qo::PureUcs2&>(info));
}

void cBookPages::BuildInfoLine(Qo::Ucs2& out) {
    cMenuServices& services = GetMenuServices();
    // An id of 0 means there is no user, and a replacement text takes its place.
    const uint64_t id = services.GetUserID();
    Qo::Ucs2 user;
    if (id != 0) {
        unsigned short units[64];
        Qo::StaticUcs2 grouped(units, 64);
        getUserIDString(id, grouped);
        user = static_cast<const Qo::PureUcs2&>(grouped);
    } else {
        user = KeyOrLiteral("NOT_AVAILABLE");
    }
    const Qo::String version = services.GetVersionCode();
    Qo::Ucs2 line;
    // The USER_ID text is itself the format: it receives the version first and the user id second,
    // so a translation has to take them in that order.
    line.format(KELWidgets::Text(Qo::PureString("USER_ID")), version, static_cast<const Qo::PureUcs2&>(user));
    const Qo::EmbeddedUcs2<8> templ("%n/\n%n");
    out.format(templ.getPureUcs2(), static_cast<const Qo::PureUcs2&>(line), Qo::fu64(services.GetDeviceID()));
}

// ---- cBookPaneDialSwitch -----------------------------------------------------------------------

cBookPaneDialSwitch::cBookPaneDialSwitch() {
    Init();
}

cBookPaneDialSwitch::cBookPaneDialSwitch(GUI::cGUIComponentGroup* group,
                                         const Qo::SharedPointer<cGUIQOMovie>& movie,
                                         const Qo::PureString& nodeName, int id)
    : cDialSwitchBaseComponent(group, movie, nodeName, id) {
    Init();
}

void cBookPaneDialSwitch::Init() {
    m_Axis = Axis_Horizontal;
    m_ButtonSwitchSpeed = 25.0f;
    m_Scroller.m_MaxSpeed = 40.0f;
    m_Scroller.m_Acceleration = 50.0f;
    m_Scroller.m_Deceleration = 50.0f;
}

// Lays the pages in a row, with each position at the centre of its page. For three pages of width
// 400 the positions are 200, 600 and 1000, the total is 1200 and the area 600.
void cBookPaneDialSwitch::InitOptions() {
    m_Options.removeAll();
    const int n = m_Host != nullptr ? m_Host->GetBookPageCount() : 0;
    const float w = CurrentAreaLength();
    for (int i = 0; i < n; ++i) {
        sOption& option = m_Options.add();
        option.m_Position = (float(i) + 0.5f) * w;
        option.m_Size = w;
        option.m_Page = i;
    }
    m_TotalLength = float(n) * w;
    // At most three pages are in view: the centre one and parts of its neighbours.
    m_AreaLength = 1.5f * w;
    if (n > 0) {
        // A reference page outside the book falls back to the first page.
        const int reference = m_ReferencePage >= 0 && m_ReferencePage < n ? m_ReferencePage : 0;
        m_Position = m_Options[reference].m_Position;
        // Position and target are set together, so the dial starts at rest on the page instead of
        // scrolling to it.
        m_Scroller.m_Pos = m_Scroller.m_Target = m_Position;
        m_FirstActivation = false;
    }
}

void cBookPaneDialSwitch::OnDialPositionChanged() {
    // A single page does not move.
    if (m_Options.getCount() == 1)
        m_Position = m_Options[0].m_Position;
    DefaultOnDialPositionChanged();
}

Qo::Point2_float cBookPaneDialSwitch::GetOptionInfo(int index) const {
    // The zero size marks an option that cannot be shown; UpdateVisibleOption skips sizes that are
    // not above zero.
    if (index < 0 || index >= m_Options.getCount())
        return Qo::Point2_float{0.0f, 0.0f};
    return Qo::Point2_float{m_Options[index].m_Position, m_Options[index].m_Size};
}

void cBookPaneDialSwitch::SetupVisibleOption(sVisibleOption& option, float offset) {
    const Qo::Point2_float info = GetOptionInfo(option.m_OptionIndex);
    option.m_Position = info.x + offset;
    option.m_Size = info.y;
    // A page gets its display slot as soon as its option comes into view, so it can be filled
    // before it is current.
    if (m_Host != nullptr && option.m_OptionIndex < m_Options.getCount())
        m_Host->ActivatePage(m_Options[option.m_OptionIndex].m_Page);
}

// Tells the host to free the page's slot; the entry in m_VisibleOptions is left for the caller to
// remove.
void cBookPaneDialSwitch::DeactivateVisibleOption(int visibleIndex) {
    if (m_Host == nullptr || visibleIndex < 0 || visibleIndex >= m_VisibleOptions.getCount())
        return;
    const int index = m_VisibleOptions[visibleIndex].m_OptionIndex;
    if (index >= 0 && index < m_Options.getCount())
        m_Host->DeactivatePage(m_Options[index].m_Page);
}

void cBookPaneDialSwitch::DeactivateVisibleOptions(bool) {
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i)
        DeactivateVisibleOption(i);
}

// The row is a ring, so the distance is taken the short way round. With total 1200, an option at
// 1000 and position -150, d is 1150 and becomes -50, which is within half of a page of 400. A
// position exactly on the border belongs to neither page, so the active page stays.
bool cBookPaneDialSwitch::IsAtDial(const sVisibleOption& option, float position) const {
    float d = option.m_Position - position;
    if (m_TotalLength > 0.0f) {
        d = std::fmod(d, m_TotalLength);
        if (d > m_TotalLength / 2)
            d -= m_TotalLength;
        else if (d < -m_TotalLength / 2)
            d += m_TotalLength;
    }
    return std::fabs(d) < option.m_Size / 2;
}

void cBookPaneDialSwitch::MakeActive(int page) {
    // Called on many updates for the same page; SetActivePage lets just a real change through to
    // the sound.
    if (m_Host == nullptr || !m_Host->SetActivePage(page))
        return;
    const float speed = m_Scroller.m_Speed;
    // A button switch sounds at each page change that is fast enough, but another scroll sounds
    // once, as m_ScrollStarted is then cleared. The sign of the speed picks the sound for the
    // direction.
    if (std::fabs(speed) > kSoundSpeed && (m_State == State_ButtonSwitch || m_ScrollStarted)) {
        KELWidgets::PlaySound(speed < 0.0f ? KELGUI::SFX_PageTurn4 : KELGUI::SFX_PageTurn4R);
        m_ScrollStarted = false;
    }
}

void cBookPaneDialSwitch::UpdateVisibleOption(const sVisibleOption& option, float offset, float position) {
    // The negated test also turns away a size that is not a number, and it protects the division
    // by the size below.
    if (m_Host == nullptr || option.m_OptionIndex < 0 || option.m_OptionIndex >= m_Options.getCount() ||
        !(option.m_Size > 0.0f))
        return;
    const int page = m_Options[option.m_OptionIndex].m_Page;
    const int orientation = m_Host->GetBookOrientation();
    const float ratio = orientation == 1 || orientation == 3 ? m_PageRatioP : m_PageRatio;
    // Maps the offset to a place in the page's animation, with 0.5 for a centred page. At ratio 1,
    // an offset of one page size gives 0 and minus one page size gives 1; a greater ratio makes
    // the page move faster.
    m_Host->SeekPage(page, 0.5f - ratio * offset / (2.0f * option.m_Size));
    if (IsAtDial(option, position))
        MakeActive(page);
}

void cBookPaneDialSwitch::OnScrollStarted() {
    m_ScrollStarted = true;
    if (m_Host != nullptr)
        m_Host->OnBookScrollStarted();
}

void cBookPaneDialSwitch::OnScrollFinished() {
    // The host goes first and frees the slots of the other pages; the dial then removes their
    // options, from the end so that the indices still to be visited stay valid.
    if (m_Host != nullptr)
        m_Host->OnScrollFinished();
    const int active = m_Host != nullptr ? m_Host->GetActiveBookPage() : -1;
    for (int i = m_VisibleOptions.getCount() - 1; i >= 0; --i) {
        const int index = m_VisibleOptions[i].m_OptionIndex;
        const int page = index >= 0 && index < m_Options.getCount() ? m_Options[index].m_Page : -1;
        if (page != active)
            RemoveVisibleOptions(i, 1);
    }
    m_State = State_Idle;
}

// ---- cBookPaneQOADialSwitch --------------------------------------------------------------------

void cBookPaneQOADialSwitch::SetupNodes() {
    cBookPaneDialSwitch::SetupNodes();
    KELWidgets::BindBelow(m_NodeOwner, m_Anim, "Anim");
}

void cBookPaneQOADialSwitch::Activate() {
    // With another kind of host the colours stay as they were.
    if (auto* host = dynamic_cast<cVAVOZIParamHolder*>(GUI::gGUI.m_Host))
        m_Colors = host->m_Colors;
    cGUIQOMovieNode* holder = m_NodeOwner.IsValid() ? m_NodeOwner.m_Node->GetParent() : nullptr;
    // A linked group in between is skipped, so that the search starts at the model node above it.
    if (holder != nullptr && dynamic_cast<cGUIQOLinkedGroupNode*>(holder) != nullptr)
        holder = holder->GetParent();
    // Collected before the base class activates, since Place and SetColors work from these lists.
    KELWidgets::CollectPageNodes(cGUIQOMovieNode::AsModelNode(holder), m_NodeOwner, true, m_Spaces,
                                 m_Materials);
    cBookPaneDialSwitch::Activate();
}

void cBookPaneQOADialSwitch::SetColors(int first) {
    const int pages = m_Options.getCount();
    if (first < 0)
        return;
    // The colours used are limited to the number of pages: five colours and three pages give
    // three.
    KELWidgets::SetColourMaterials(m_Materials, m_Colors,
                                   m_Colors.getCount() < pages ? m_Colors.getCount() : pages, first);
}

void cBookPaneQOADialSwitch::Place(int visibleIndex, int space) {
    const int index = m_VisibleOptions[visibleIndex].m_OptionIndex;
    if (m_Host == nullptr || index < 0 || index >= m_Options.getCount())
        return;
    cGUIQOMovieNodeOwner* node = m_Host->GetPageNode(m_Options[index].m_Page);
    if (node == nullptr)
        return;
    // The nth visible option goes on the nth space; pages beyond the last space are hidden.
    if (space >= m_Spaces.getCount()) {
        if (cGUIQOMovieNode::AsModelNode(node->m_Node) != nullptr)
            node->Hide();
        return;
    }
    // The last argument drops by 10 per space: 0, -10, -20.
    KELWidgets::PlaceOnSpace(*node, m_Spaces[space], -10 * space);
}

void cBookPaneQOADialSwitch::UpdateVisibleOption(const sVisibleOption& option, float, float position) {
    // Work is done for the option at the dial alone, and it then places the whole stack. IsAtDial
    // cannot hold for a size of zero, so the division below is sound.
    if (m_Host == nullptr || !IsAtDial(option, position) || option.m_OptionIndex < 0 ||
        option.m_OptionIndex >= m_Options.getCount())
        return;
    const int page = m_Options[option.m_OptionIndex].m_Page;
    MakeActive(page);
    // The same way round the ring as in IsAtDial, so b / size lies between -0.5 and 0.5. With size
    // 400, an option at 200 and position 300 the animation is posed at -0.25.
    float b = option.m_Position - position;
    if (m_TotalLength > 0.0f) {
        b = std::fmod(b, m_TotalLength);
        if (b > m_TotalLength / 2)
            b -= m_TotalLength;
        else if (b < -m_TotalLength / 2)
            b += m_TotalLength;
    }
    KELWidgets::PosePageAnim(KELWidgets::AnimOf(m_Anim), b / option.m_Size);
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i)
        Place(i, i);
    SetColors(page);
}

void cBookPaneQOADialSwitch::OnScrollFinished() {
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim)) {
        // The animation goes back to its start, so the spaces rest in their first pose before the
        // active page is put on one.
        anim->m_Playing = false;
        anim->m_Iterator.setToAndApply(0.0f);
    }
    const int active = m_Host != nullptr ? m_Host->GetActiveBookPage() : -1;
    if (active >= 0) {
        if (cGUIQOMovieNodeOwner* node = m_Host->GetPageNode(active)) {
            // Undoes the priority the page had in the stack; it now lies alone on the first space.
            node->RestoreRenderPriority();
            if (m_Spaces.getCount() > 0)
                KELWidgets::PlaceOnSpace(*node, m_Spaces[0], 0);
        }
        SetColors(active);
    }
    // The base class comes last: it releases the other pages and sets the dial idle after the
    // active page has been put in place.
    cBookPaneDialSwitch::OnScrollFinished();
}
