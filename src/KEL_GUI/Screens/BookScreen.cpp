/*
 * Runs a text book on a GUI movie: components are built from named nodes, and three page slots are
 * filled, moved and emptied through hooks inherited from cBookPages. SetupPages and BindTexts join
 * slots to movie nodes, in that order, and repeat it after an orientation change. StartActivation
 * hides the slots, activates the dial and chooses which keyboard handler holds the focus. Buttons,
 * taps and keys that turn a page reach the dial through Turn or the inherited handlers. While
 * m_Scrolling is set, the shared indicator follows the dial; at rest, SetActivePage and
 * OnScrollFinished settle indicator, header and scroll bar.
 */
#include "KEL_GUI/Screens/BookScreen.h"

#include "GUI/Components/GUIScrollBar.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/Components/ScrollableTextComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIEvents.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/BookImageHolder.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/DialPageHelpers.h"
#include "KEL_GUI/Components/IndicatorComponents.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "Qo/Space.h"

QO_RTI_DEFINE(cBookScreen, "cBookScreen");

namespace {

// The order matches Id_ArrowLeft to Id_ArrowDown, because OnInitialize and ActivateArrow convert
// between index and id by adding or subtracting Id_ArrowLeft.
const char* const kArrowNodes[4] = {"Root.BookPanel.ArrowLeft", "Root.BookPanel.ArrowRight",
                                    "Root.BookPanel.ArrowUp", "Root.BookPanel.ArrowDown"};

bool IsPortrait(int orientation) {
    return orientation == 1 || orientation == 3;
}

// The translation of b relative to a (the placement spaces carry no rotation of their own).
Qo::Matrix_float Relative(const Qo::Fp::Space* a, const Qo::Fp::Space* b) {
    // Starting from the identity leaves the rotation and scale part neutral, so the result only
    // shifts.
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    const Qo::Matrix_float& wa = a->currentWorldMatrix();
    const Qo::Matrix_float& wb = b->currentWorldMatrix();
    // Elements 12 to 14 hold the translation. With a at x = 2 and b at x = 5, m[12] becomes 3.
    for (int i = 12; i < 15; ++i)
        m.m[i] = wb.m[i] - wa.m[i];
    return m;
}

} // namespace

cBookScreen::cBookScreen() {
    // This is the default dial class; the "DialSwitch" property can replace it until OnInitialize
    // creates the dial.
    m_DialSwitchClass = Qo::PureString("cBookPaneDialSwitch");
    // sBookKeys calls through this pointer without a null test, so it is set before the handler
    // can be added.
    m_BookKeysOwner.m_Screen = this;
}

cBookScreen::~cBookScreen() {
    // The handler is a member of this screen, so it must leave the keyboard list before the memory
    // goes. Deactivated clears the flag, which prevents a second removal.
    if (m_BookKeysAdded)
        RemoveKeyboardEventHandler(&m_BookKeys);
    ReleaseBackgroundPages();
}

void cBookScreen::SetInfo(const Qo::PureString& imageFolder, const Qo::PureString& keyPrefix,
                          const StringTable* table, const Qo::PureString& titleKey, int align1, int align2) {
    // Create takes the title key before the key prefix, the reverse of this method's own parameter
    // order.
    m_Info.Create(imageFolder, titleKey, keyPrefix, table, align1, align2);
    SetTitleKey(Qo::String(m_Info.m_TitleKey.getPureString()));
}

// ---- building ------------------------------------------------------------------------------------

int cBookScreen::NextPageId() const {
    // Ids start at 64, clear of the fixed ids 0 to 8, and stay distinct as long as the group grows
    // with each component made. With 9 components present the next id is 73.
    return FirstPageId + (m_ComponentGroup != nullptr ? m_ComponentGroup->GetComponentCount() : 0);
}

GUI::cGUIComponent* cBookScreen::CreateByClass(const Qo::String& className, const Qo::PureString& path,
                                               int id) {
    // Callers must accept null, since there may be no group or screen to build in.
    if (m_ComponentGroup == nullptr || m_Screen == nullptr)
        return nullptr;
    return KELWidgets::CreateComponentByClass(*m_ComponentGroup, m_Screen->m_Movie, className, path, id,
                                              Qo::PureString("book"));
}

void cBookScreen::OnInitialize(Qo::LoadRepository&) {
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    // When whole pages move, header, indicator and scroll bar belong to the slots below, and the
    // shared ones stay null.
    if (!m_MoveWholePage)
        m_Header = new cDynamicTextComponent(m_ComponentGroup, movie, Qo::PureString("Root.BookPanel.Header"),
                                             Id_Header);
    GUI::cGUIComponent* dial =
        CreateByClass(m_DialSwitchClass, Qo::PureString("Root.BookPanel.Switch"), Id_Dial);
    // A class that exists but is no book dial leaves m_Dial null. The screen then still opens, but
    // without a dial to turn pages, so uses of m_Dial test it first.
    m_Dial = dynamic_cast<cBookPaneDialSwitch*>(dial);
    if (dial != nullptr && m_Dial == nullptr)
        KELGUILogWarning("book: the dial class %n is not a book dial",
                         static_cast<const Qo::PureString&>(m_DialSwitchClass));
    if (m_Dial != nullptr) {
        m_Dial->SetBook(this, m_PageRatio, m_PageRatioP);
        // StartActivation activates the dial itself, after it has set the reference page and only
        // if the book has pages.
        m_Dial->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
    }
    if (!m_MoveWholePage) {
        m_IndicatorComponent =
            CreateByClass(m_IndicatorClass, Qo::PureString("Root.BookPanel.Indicator"), Id_Indicator);
        // The component is kept for its type, while later calls go through the interface, which is
        // null if there is no component.
        m_Indicator = m_IndicatorComponent != nullptr
                          ? m_IndicatorComponent->GetInterface<cIndicatorInterface>()
                          : nullptr;
        if (m_Indicator != nullptr)
            m_Indicator->SetSizeLimit(m_IndicatorMinSize);
    }
    // Without a picture holder OnSetActivePage returns at once, so the table guide needs no
    // special case there.
    if (!m_TableGuide)
        m_Picture = new cBookImageHolder(m_ComponentGroup, movie, Qo::PureString("Root"), Id_Picture);
    if (!m_MoveWholePage) {
        m_ScrollBar = dynamic_cast<cGUIScrollBar*>(
            CreateByClass(m_ScrollBarClass, Qo::PureString("Root.BookPanel.ScrollBar"), Id_ScrollBar));
        if (m_ScrollBar != nullptr)
            m_ScrollBar->SetPlayAnimOnDeactivate(false);
    }
    for (int i = 0; i < 4; ++i) {
        // Arrow nodes are optional. The probe looks for the node before a component is made, and a
        // missing one leaves a null entry that ActivateArrow skips.
        cGUIQOMovieNodeOwner probe;
        probe.Set(movie, Qo::PureString(kArrowNodes[i]));
        if (!probe.IsValid())
            continue;
        auto* arrow = new cPressableGUIButton(m_ComponentGroup, movie, Qo::PureString(kArrowNodes[i]),
                                              Id_ArrowLeft + i, -0.5f);
        // Left and right are the book's to activate; up and down come with the group.
        if (i < 2)
            arrow->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
        m_Arrows[i] = arrow;
    }
    for (int n = 0; n < SlotCount; ++n) {
        Qo::EmbeddedString<48> page;
        // Node names count from 1 while slots count from 0, so slot 0 uses Page1.
        page.format("Root.BookPanel.Page%n", Qo::fs32(n + 1));
        cScrollableTextComponent::sDescriptor descriptor;
        // Codes 4 and 7 are also the pair that OnBookKeyEvent passes to the slot's text.
        descriptor.m_NextButton = 4;
        descriptor.m_PrevButton = 7;
        descriptor.m_ScrollSpeed = 2.0f;
        descriptor.m_ExternalAreas = true;
        Qo::EmbeddedString<64> path;
        path.format("%n.Text", page.getPureString());
        sBookPage& slot = m_Slots[n];
        slot.m_Text = new cScrollableTextComponent(m_ComponentGroup, movie, path.getPureString(), descriptor,
                                                   NextPageId());
        // Texts wait for OnShowSlot, so a slot without a page has no active text.
        slot.m_Text->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
        if (!m_MoveWholePage)
            continue;
        path.format("%n.Indicator", page.getPureString());
        if (GUI::cGUIComponent* indicator =
                CreateByClass(m_IndicatorClass, path.getPureString(), NextPageId())) {
            indicator->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
            // If the created component offers no indicator interface this stays null, and the slot
            // hooks skip it.
            slot.m_Indicator = indicator->GetInterface<cIndicatorInterface>();
        }
        path.format("%n.ScrollBar", page.getPureString());
        if (GUI::cGUIComponent* bar = CreateByClass(m_ScrollBarClass, path.getPureString(), NextPageId())) {
            bar->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
            slot.m_ScrollBar = bar;
            // This bar stays tied to its own slot's text, whereas the shared bar is moved between
            // texts by AttachScrollBar.
            if (auto* scrollBar = dynamic_cast<cGUIScrollBar*>(bar))
                scrollBar->SetTarget(&slot.m_Text->m_ScrollBarTarget);
        }
    }
    SetupPages();
}

void cBookScreen::SetupPages() {
    if (m_Screen == nullptr)
        return;
    // Looks up the slot nodes by path again on every call, so that an orientation change can
    // rebind them. BindTexts must follow to pass the new nodes on.
    for (int n = 0; n < SlotCount; ++n) {
        Qo::EmbeddedString<48> page;
        page.format("Root.BookPanel.Page%n", Qo::fs32(n + 1));
        sBookPage& slot = m_Slots[n];
        slot.m_Node.Set(m_Screen->m_Movie, page.getPureString());
        // These names are relative to the slot's node, so m_Node has to be set first.
        KELWidgets::BindBelow(slot.m_Node, slot.m_Header, "Header");
        KELWidgets::BindBelow(slot.m_Node, slot.m_TextText, "Text.Text");
        KELWidgets::BindBelow(slot.m_Node, slot.m_ContentClipArea, "ContentClipArea");
    }
}

void cBookScreen::BindTexts() {
    // Gives the texts and placements the nodes found earlier, and so has to run after SetupPages.
    // Slots without a text are skipped; a text exists only if OnInitialize found a screen, which
    // is why m_Screen is not tested here.
    for (int n = 0; n < SlotCount; ++n) {
        sBookPage& slot = m_Slots[n];
        if (slot.m_Text == nullptr)
            continue;
        // A page's own clip node wins; without one the clip area shared by the book is used.
        slot.m_Text->Init(slot.m_ContentClipArea.IsValid() ? slot.m_ContentClipArea : m_ClipArea, m_Area);
        if (!m_UseQOA)
            slot.m_Placement.SetTarget(m_Screen->m_Movie, cGUIQOMovieNode::AsModelNode(slot.m_Node.m_Node));
    }
}

void cBookScreen::OnPostInitialize() {
    cDelayedActivationScreen::OnPostInitialize();
    BindTexts();
}

void cBookScreen::ReleaseBackgroundPages() {
    // The array holds owners allocated in SetupNodes. Emptying it after the deletes lets
    // SetupNodes and the destructor both call this without deleting an owner twice.
    for (int i = 0; i < m_BackgroundPages.getCount(); ++i)
        delete m_BackgroundPages[i];
    m_BackgroundPages.removeAll();
}

void cBookScreen::SetupNodes() {
    if (m_Screen == nullptr)
        return;
    const Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    m_Area.Set(movie, Qo::PureString("Root.BookPanel.Area"));
    m_LeftTouchArea.Set(movie, Qo::PureString("Root.BookPanel.LeftTouchArea.Area"));
    m_RightTouchArea.Set(movie, Qo::PureString("Root.BookPanel.RightTouchArea.Area"));
    m_ClipArea.Set(movie, Qo::PureString("Root.BookPanel.ClipArea"));
    m_BookPanel.Set(movie, Qo::PureString("Root.BookPanel"));
    m_Anim.Set(movie, Qo::PureString("Root.Anim"));
    m_Selection.Set(movie, Qo::PureString("Root.BookPanel.Selection"));
    m_IndicatorAnim.Set(movie, Qo::PureString("Root.BookPanel.IndicatorAnim"));
    // SetupNodes may run again, and without this the old owners would stay in the list beside the
    // new ones.
    ReleaseBackgroundPages();
    // The search ends at the first missing number or after 16. With BGPage1, BGPage2 and BGPage4
    // in the movie, only the first two are found.
    for (int n = 1; n <= MaxBackgroundPages; ++n) {
        Qo::EmbeddedString<16> name;
        name.format("BGPage%n", Qo::fs32(n));
        cGUIQOMovieNode* node = m_BookPanel.FindNodeByName(name.getPureString());
        if (node == nullptr)
            break;
        auto* owner = new cGUIQOMovieNodeOwner;
        owner->Set(movie, node);
        m_BackgroundPages.add(owner);
    }
}

void cBookScreen::OnOrientationChanged(int orientation) {
    cDelayedActivationScreen::OnOrientationChanged(orientation);
    // The slot nodes are renewed before BindTexts, which reads m_Node and m_ContentClipArea from
    // them.
    SetupPages();
    BindTexts();
}

// ---- activation ------------------------------------------------------------------------------------

void cBookScreen::Activate(int code) {
    cDelayedActivationScreen::Activate(code);
    // An empty title key, or no host to fetch the text from, hides the title bar's text instead.
    if (m_Info.m_TitleKey.getLength() > 0 && GUI::gGUI.m_Host != nullptr)
        SetTitle(GUI::gGUI.m_Host->GetText(m_Info.m_TitleKey.getPureString()), 0);
    else
        HideTitle(true);
    if (m_Indicator != nullptr)
        m_Indicator->SetSize(GetBookPageCount());
}

void cBookScreen::SetupAnimations() {
    if (m_UseQOA)
        return;
    // The panel's own model, else the model that holds the panel.
    cGUIQOModelNode* model = nullptr;
    // Climbs from the panel through its parents and stops at the first node that is a model, or
    // with null at the top.
    for (cGUIQOMovieNode* node = m_BookPanel.m_Node; node != nullptr && model == nullptr;
         node = node->GetParent())
        model = cGUIQOMovieNode::AsModelNode(node);
    const Qo::Fp::Space* list =
        model != nullptr ? model->FindSpaceByName(Qo::PureString("dummy_list")) : nullptr;
    const Qo::Fp::Space* right =
        model != nullptr ? model->FindSpaceByName(Qo::PureString("dummy_list_right")) : nullptr;
    const Qo::Fp::Space* left =
        model != nullptr ? model->FindSpaceByName(Qo::PureString("dummy_list_left")) : nullptr;
    // All three dummies are needed to measure both offsets; if one is missing the placements are
    // left as they were.
    if (list == nullptr || right == nullptr || left == nullptr)
        return;
    // Both offsets are measured from the list dummy. With list at x = 0, right at 10 and left at
    // -10, r shifts by 10 and l by -10.
    const Qo::Matrix_float r = Relative(list, right);
    const Qo::Matrix_float l = Relative(list, left);
    for (sBookPage& slot : m_Slots)
        slot.m_Placement.Init(r, l);
}

void cBookScreen::ActivateArrow(int id) {
    // The id must lie between Id_ArrowLeft and Id_ArrowDown, as it is not checked. Id_ArrowRight
    // gives 6 - 5 = 1.
    GUI::cGUIComponent* arrow = m_Arrows[id - Id_ArrowLeft];
    // An arrow that is already active is left alone, so its activation does not start over.
    if (arrow != nullptr && !arrow->IsFlagSet(GUI::ComponentFlag_Active))
        arrow->Activate();
}

void cBookScreen::ShowBackgroundPages(bool shown) {
    for (int i = 0; i < m_BackgroundPages.getCount(); ++i) {
        if (shown)
            m_BackgroundPages[i]->Show();
        else
            m_BackgroundPages[i]->Hide();
    }
}

bool cBookScreen::TextScrolls() const {
    // Looks only at the slots named by the current records; the others may still hold the text of
    // an earlier page.
    for (int i = 0; i < m_RecordCount; ++i) {
        const sBookPage& slot = m_Slots[m_Records[i].m_Slot];
        if (slot.m_Text != nullptr && slot.m_Text->IsScrollEnabled())
            return true;
    }
    return false;
}

void cBookScreen::StartActivation() {
    SetupAnimations();
    // Begin with all slots hidden and placements at 0; OnShowSlot brings back those that receive a
    // page.
    for (sBookPage& slot : m_Slots) {
        slot.m_Node.Hide();
        if (!m_UseQOA && slot.m_Placement.m_Owner.IsValid())
            slot.m_Placement.Seek(0.0f);
    }
    const int pages = GetBookPageCount();
    if (pages > 0 && m_Dial != nullptr) {
        // The old page must be read before the next line resets it. If page 3 was active and the
        // flags equal KeepPageCode, the dial gets 3 as reference and m_ActivePage becomes -1; with
        // other flags the reference is -1 too.
        m_Dial->m_ReferencePage = m_ActivationFlags == KeepPageCode ? m_Info.m_ActivePage : -1;
        m_Info.m_ActivePage = -1;
        m_Dial->Activate();
    }
    // A book of one page or none has nothing to turn to, so its side arrows and background pages
    // stay away.
    if (pages > 1) {
        ShowBackgroundPages(true);
        ActivateArrow(Id_ArrowLeft);
        ActivateArrow(Id_ArrowRight);
    } else {
        ShowBackgroundPages(false);
    }
    if (m_Indicator != nullptr)
        m_Indicator->SetSelected(m_Info.m_ActivePage);
    ActivateButtonLayer();
    KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim), KELWidgets::ClipIndex(KELWidgets::AnimOf(m_Anim), "in"));
    // The last frame of clip 0 stands for a book with several pages, that of clip 1 for one page
    // or none.
    KELWidgets::PoseAtEnd(KELWidgets::AnimOf(m_IndicatorAnim), pages > 1 ? 0 : 1);
    m_Selection.Hide();
    // The page takes the keyboard if it can be turned, or if a single page scrolls beside a shared
    // bar. A single page in whole-page mode does not qualify, since m_ScrollBar is null there.
    const bool bookKeys = pages > 1 || (pages == 1 && TextScrolls() && m_ScrollBar != nullptr);
    if (bookKeys) {
        // The flag keeps the handler from being added twice before Deactivated removes it.
        if (!m_BookKeysAdded) {
            AddKeyboardEventHandler(&m_BookKeys, false);
            m_BookKeysAdded = true;
        }
        // The page alone is lit (its rim); Up reaches the title bar's buttons.
        m_BookKeys.SetFocused();
        // OnBookKeysFocused can clear the layout's focus, so the dial's node is focused after the
        // handler and not before.
        if (m_NavigationLayout != nullptr && m_Dial != nullptr)
            m_NavigationLayout->SetFocused(&m_Dial->m_NavNode);
        return;
    }
    // With no use for page keys the screen's own handler takes the focus, and the back button is
    // preferred to the home button.
    m_KeyHandler.SetFocused();
    if (m_UseAutoNav && m_NavigationLayout != nullptr) {
        if (m_UseBackButton)
            m_NavigationLayout->SetFocused(&m_BackNode);
        else if (m_UseHomeButton)
            m_NavigationLayout->SetFocused(&m_HomeNode);
    }
}

bool cBookScreen::OnActivate(float) {
    return KELWidgets::Finished(KELWidgets::AnimOf(m_Anim));
}

void cBookScreen::OnUpdate(float) {
    // Between the start and end of a scroll the indicator shows the dial's position; SetActivePage
    // leaves it alone during that time.
    if (m_Scrolling && m_Indicator != nullptr && m_Dial != nullptr)
        m_Indicator->SetPosition(m_Dial->m_Position, m_Dial->m_TotalLength);
}

void cBookScreen::Deactivate(int code) {
    cDelayedActivationScreen::Deactivate(code);
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    KELWidgets::PlayClip(anim, KELWidgets::ClipIndex(anim, "out"));
    if (m_ComponentGroup != nullptr)
        m_ComponentGroup->Deactivate();
}

bool cBookScreen::OnDeactivate(float dt) {
    // The base class gets its turn only once the "out" clip has finished; until then the screen
    // reports that it is still closing.
    if (!KELWidgets::Finished(KELWidgets::AnimOf(m_Anim)))
        return false;
    return cDelayedActivationScreen::OnDeactivate(dt);
}

void cBookScreen::Deactivated() {
    if (m_BookKeysAdded)
        RemoveKeyboardEventHandler(&m_BookKeys);
    m_BookKeysAdded = false;
    m_BookKeysFocused = false;
    cDelayedActivationScreen::Deactivated();
    // Slot nodes are touched only while the movie is shown. Showing them again undoes the hiding
    // done by StartActivation and OnHideSlot.
    if (m_Screen != nullptr && m_Screen->m_Movie.get() != nullptr && m_Screen->m_Movie->m_Shown) {
        for (int i = 0; i < SlotCount; ++i) {
            m_SlotInUse[i] = false;
            m_Slots[i].m_InUse = false;
            m_Slots[i].m_Node.Show();
        }
    }
    // Records point at slots, so they are cleared together with the slots' use and the next
    // activation starts with none.
    m_RecordCount = 0;
    for (sActivePage& record : m_Records)
        record = sActivePage();
    m_Scrolling = false;
}

void cBookScreen::TriggerActivationEvent() {
    if (m_Screen == nullptr)
        return;
    cVudavivOnEnterScreenWithParamEvent event(m_Screen->GetName(), m_Info.m_TitleKey.getPureString());
    event.Trigger();
}

// ---- page slots ------------------------------------------------------------------------------------

void cBookScreen::OnShowSlot(int slot, int page) {
    // The slot index is not checked here, so the caller must pass 0 to SlotCount - 1. The page may
    // be out of range, which leaves the slot's header hidden.
    sBookPage& s = m_Slots[slot];
    s.m_InUse = true;
    s.m_Node.Show();
    if (s.m_Text != nullptr) {
        // The text is activated first and then filled, with the alignments given to SetInfo.
        s.m_Text->Activate();
        Qo::Ucs2 text;
        BuildPageText(page, text);
        s.m_Text->SetText(text, m_Info.m_Align1, m_Info.m_Align2);
    }
    if (s.m_ScrollBar != nullptr)
        s.m_ScrollBar->Activate();
    if (s.m_Indicator != nullptr) {
        s.m_Indicator->SetSize(GetBookPageCount());
        s.m_Indicator->SetSelected(page);
        s.m_Indicator->Activate();
    }
    // Only whole-page mode uses the slot's header. Otherwise the shared header, which
    // SetActivePage fills, stays in place while the pages move.
    if (m_MoveWholePage && page >= 0 && page < GetBookPageCount()) {
        s.m_Header.Show();
        s.m_Header.SetScaleText(KELWidgets::Text(m_Info.m_Pages[page].m_HeaderKey.getPureString()), 0.0f,
                                0.0f);
    } else {
        s.m_Header.Hide();
    }
}

void cBookScreen::OnHideSlot(int slot) {
    sBookPage& s = m_Slots[slot];
    if (s.m_Text != nullptr)
        s.m_Text->Deactivate();
    if (s.m_ScrollBar != nullptr)
        s.m_ScrollBar->Deactivate();
    if (s.m_Indicator != nullptr)
        s.m_Indicator->Deactivated();
    // The old heading is emptied while the node is still shown, so the slot does not come back
    // with it.
    if (s.m_Header.IsVisible())
        s.m_Header.SetScaleText(KELWidgets::EmptyText(), 0.0f, 0.0f);
    s.m_InUse = false;
    s.m_Node.Hide();
}

void cBookScreen::OnSeekSlot(int slot, float t) {
    // Callers may pass a slot of -1 for a page not in view. With m_UseQOA set the placements have
    // no target, so nothing is moved.
    if (slot < 0 || slot >= SlotCount || m_UseQOA)
        return;
    sBookPage& s = m_Slots[slot];
    if (s.m_Placement.m_Owner.IsValid())
        s.m_Placement.Seek(t);
    if (s.m_TextText.IsValid()) {
        // The border is set after the seek because the text has moved. The clip node is chosen as
        // in BindTexts: the slot's own first, then the shared one.
        const cGUIQOMovieNodeOwner& clip = s.m_ContentClipArea.IsValid() ? s.m_ContentClipArea : m_ClipArea;
        if (clip.IsValid())
            s.m_TextText.SetWorldBorder(clip, 0);
    }
}

cGUIQOMovieNodeOwner* cBookScreen::GetSlotNode(int slot) {
    return slot >= 0 && slot < SlotCount ? &m_Slots[slot].m_Node : nullptr;
}

bool cBookScreen::PassToSlotText(int slot, GUI::sButtonEventData& event) {
    if (slot < 0 || slot >= SlotCount || m_Slots[slot].m_Text == nullptr)
        return false;
    return m_Slots[slot].m_Text->OnButtonEvent(event);
}

void cBookScreen::ScrollTextUp() {
    // More than one slot can be in use during a turn, so the step goes to each of them.
    for (sBookPage& s : m_Slots)
        if (s.m_InUse && s.m_Text != nullptr)
            s.m_Text->OnPrev();
}

void cBookScreen::ScrollTextDown() {
    for (sBookPage& s : m_Slots)
        if (s.m_InUse && s.m_Text != nullptr)
            s.m_Text->OnNext();
}

void cBookScreen::AttachScrollBar(int slot) {
    if (m_ScrollBar == nullptr)
        return;
    // A page without a slot or text detaches the bar, which would otherwise keep pointing at the
    // text of the previous page.
    if (slot < 0 || slot >= SlotCount || m_Slots[slot].m_Text == nullptr)
        m_ScrollBar->SetTarget(nullptr);
    else
        m_ScrollBar->SetTarget(&m_Slots[slot].m_Text->m_ScrollBarTarget);
}

bool cBookScreen::SetActivePage(int page) {
    // If the base class refuses the page, header, indicator and scroll bar keep their state.
    if (!cBookPages::SetActivePage(page))
        return false;
    // The hook ran first; the shared header and indicator follow.
    if (!m_MoveWholePage && m_Header != nullptr) {
        // A page of -1, meaning none, empties the header and avoids indexing m_Pages out of range.
        if (page >= 0 && page < GetBookPageCount())
            m_Header->SetText(KELWidgets::Text(m_Info.m_Pages[page].m_HeaderKey.getPureString()));
        else
            m_Header->SetText(KELWidgets::EmptyText());
    }
    // During a scroll OnUpdate moves the indicator and the bar is detached; OnScrollFinished sets
    // both at the end.
    if (!m_Scrolling && m_Indicator != nullptr)
        m_Indicator->SetSelected(page);
    if (!m_Scrolling)
        AttachScrollBar(SlotOfPage(page));
    return true;
}

void cBookScreen::OnSetActivePage(int page) {
    if (m_Picture == nullptr || page < 0 || page >= GetBookPageCount())
        return;
    const Qo::PureString picture = m_Info.m_Pages[page].m_Picture.getPureString();
    // The length test keeps the subtraction of 4 below from going negative.
    if (m_UseOrientationForImageName && IsPortrait(GetOrientation()) && picture.getLength() >= 4) {
        BookInfo::tName portrait;
        // The last four characters make way for the portrait ending: "map1.qot" has 8, the first 4
        // are kept, and the result is "map1_p.qot".
        portrait.format("%n_p.qot", Qo::PureString(picture.getText(), picture.getLength() - 4));
        m_Picture->ChangeTexture(m_Info.m_ImageFolder.getPureString(), portrait.getPureString());
        return;
    }
    m_Picture->ChangeTexture(m_Info.m_ImageFolder.getPureString(), picture);
}

void cBookScreen::OnBookScrollStarted() {
    cBookPages::OnBookScrollStarted();
    // A single page stays in its slot, so its bar may remain attached while the dial moves.
    if (GetBookPageCount() > 1 && m_ScrollBar != nullptr)
        m_ScrollBar->SetTarget(nullptr);
}

void cBookScreen::OnScrollFinished() {
    cBookPages::OnScrollFinished();
    const int active = m_Info.m_ActivePage;
    const int slot = SlotOfPage(active);
    // Position 0.5 is where the active page rests, so the slot is put exactly there whatever the
    // last seek gave.
    if (!m_UseQOA && slot >= 0)
        OnSeekSlot(slot, 0.5f);
    AttachScrollBar(slot);
    if (m_Indicator != nullptr && m_Dial != nullptr) {
        // The final position is sent before the indicator is told that scrolling has ended, as
        // OnUpdate may not run again with m_Scrolling set.
        m_Indicator->SetPosition(m_Dial->m_Position, m_Dial->m_TotalLength);
        m_Indicator->OnScrollFinished();
    }
}

// ---- input -----------------------------------------------------------------------------------------

void cBookScreen::Turn(bool next) {
    // Arrows, taps and keys can arrive for a book with one page, and then nothing moves.
    if (m_Dial == nullptr || GetBookPageCount() <= 1)
        return;
    if (next)
        m_Dial->Next();
    else
        m_Dial->Prev();
}

void cBookScreen::OnComponentEvent(int kind, int id) {
    if (kind == 0)
        OnArrow(id);
}

bool cBookScreen::OnButtonEvent(GUI::sButtonEventData& event) {
    // The flags must equal Press exactly, so a held button does not move the focus between page
    // and title bar.
    const bool press = event.flags == GUI::ButtonFlag_Press;
    if (m_BookKeysFocused) {
        // The lit page takes Left and Right (turning it) and its text's scrolling; Up then lights the
        // title bar instead.
        if (HandleBookButton(event, false))
            return true;
        if (event.button == GUI::Button_Up && press && m_UseAutoNav && (m_UseBackButton || m_UseHomeButton)) {
            m_KeyHandler.SetFocused();
            // OnGainKeyboardFocus clears this flag. If it is still set, focusing the handler did
            // not call it, so the change is completed by hand.
            if (m_BookKeysFocused)
                OnGainKeyboardFocus();
            return true;
        }
        // No arrow moves another focus while the page holds it.
        return event.button >= GUI::Button_Down && event.button <= GUI::Button_Up;
    }
    // From the title bar (or with nothing lit) Down comes back to the page.
    const GUI::cGUINavigationNode* lit =
        m_NavigationLayout != nullptr ? m_NavigationLayout->GetFocusedNode() : nullptr;
    // Down needs the book handler to be registered, as there is no page focus to return to
    // otherwise. A focus on some other node is left where it is.
    if (event.button == GUI::Button_Down && press && m_BookKeysAdded &&
        (lit == nullptr || lit == &m_BackNode || lit == &m_HomeNode)) {
        m_BookKeys.SetFocused();
        // The same completion as for Up: the method is called directly if focusing did not reach
        // it.
        if (!m_BookKeysFocused)
            OnBookKeysFocused();
        return true;
    }
    return HandleBookButton(event, m_UseAutoNav);
}

bool cBookScreen::TouchesArea(const cGUIQOMovieNodeOwner& area, const GUI::sGestureData& gesture) const {
    // The validity test comes first because m_Node is dereferenced after it. Both owner and node
    // must be visible, so a hidden side area takes no taps.
    return area.IsValid() && area.IsVisible() && area.m_Node->IsVisible() &&
           area.IntersectSegmentMin(gesture.rayOrigin, gesture.rayDirection) < 1.5f;
}

void cBookScreen::OnGestureEvent(GUI::sGestureData& gesture) {
    // Taps only: a drag over a side area belongs to the dial.
    if ((gesture.flags & GUI::GestureFlag_Consumed) != 0 || gesture.kind != GUI::Gesture_Tap)
        return;
    // Left is tested first, so a tap that hits both areas turns one page back and no more.
    if (TouchesArea(m_LeftTouchArea, gesture))
        Turn(false);
    else if (TouchesArea(m_RightTouchArea, gesture))
        Turn(true);
}

bool cBookScreen::OnKeyEvent(GUI::sButtonEventData& event) {
    // The screen's default handler: the keys the menus know, but not back.
    return PassKeyAsButton(event, false);
}

bool cBookScreen::OnBookKeyEvent(GUI::sButtonEventData& event) {
    const int code = event.button;
    // Codes 4 to 7 belong to the book; any other key goes to the layer, or is reported unhandled
    // if there is none.
    if (code < 4 || code > 7) {
        cKELScreenLayer* layer = GetLayer();
        return layer != nullptr && layer->OnButtonEvent(event);
    }
    if (code == 4 || code == 7) {
        // Scrolling needs exactly one page in view and at rest; during a turn it would be unclear
        // which text is meant.
        if (m_RecordCount == 1 && !m_Scrolling)
            return PassToSlotText(m_Records[0].m_Slot, event);
        return false;
    }
    // A key held down does not go on turning pages.
    if (event.flags == GUI::ButtonFlag_Held)
        return false;
    // Code 5 turns forward, and 6, the only code left here, turns back.
    Turn(code == 5);
    return true;
}

void cBookScreen::OnBookKeysFocused() {
    // The flag is set even if the movie is not shown, since OnButtonEvent relies on it; only the
    // visible changes below need the movie.
    m_BookKeysFocused = true;
    if (m_Screen == nullptr || m_Screen->m_Movie.get() == nullptr || !m_Screen->m_Movie->m_Shown)
        return;
    if (m_NavigationLayout != nullptr)
        m_NavigationLayout->SetFocused(nullptr);
    m_Selection.Show();
}

void cBookScreen::OnGainKeyboardFocus() {
    // The counterpart of OnBookKeysFocused: the page gives up the focus, a title bar button is lit
    // if there is one, and the selection rim goes.
    m_BookKeysFocused = false;
    if (m_Screen == nullptr || m_Screen->m_Movie.get() == nullptr || !m_Screen->m_Movie->m_Shown)
        return;
    if (m_UseAutoNav && m_NavigationLayout != nullptr) {
        if (m_UseBackButton)
            m_NavigationLayout->SetFocused(&m_BackNode);
        else if (m_UseHomeButton)
            m_NavigationLayout->SetFocused(&m_HomeNode);
    }
    m_Selection.Hide();
}
