/*
 * Shows the description of the selected table, either as plain text or in a scrollable component,
 * depending on m_Scrollable. ProcessPane notices a new table and UpdateInfo caches its description
 * and header; while the pane is inactive nothing is drawn. Activate runs UpdateInfo again to fill
 * the nodes, and Activated sets the cached header.
 */
#include "KEL_GUI/InfoPane/DescriptionPane.h"

#include "App/TableInfoHolder.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/Components/ScrollableTextComponent.h"
#include "KEL_GUI/Components/ComponentHelpers.h"

QO_RTI_DEFINE(cDescriptionPane, "cDescriptionPane");

namespace {

Qo::String RootOf(const Qo::String& contentRoot, const char* below) {
    Qo::String path = contentRoot.getLength() > 0 ? contentRoot : Qo::String("Root");
    path += Qo::PureString(below);
    return path;
}

} // namespace

// Creates one of the two text components, so the other pointer stays unset and SetDescription can
// choose by testing them.
void cDescriptionPane::OnInitialize(Qo::LoadRepository& repository) {
    cInfoPane::OnInitialize(repository);
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    const Qo::String node = RootOf(m_ContentRoot, ".Description");
    if (m_Scrollable) {
        // The layer forwards pad codes 4 and 7 to the shown pane.
        cScrollableTextComponent::sDescriptor descriptor;
        descriptor.m_NextButton = 4;
        descriptor.m_PrevButton = 7;
        descriptor.m_ScrollSpeed = 2.0f;
        // The clip and scroll areas are supplied by SetupNodes through Init.
        descriptor.m_ExternalAreas = true;
        m_Scroll = new cScrollableTextComponent(m_ComponentGroup, m_Screen->m_Movie, node, descriptor, 0);
        if (m_TouchHandler != nullptr)
            m_Scroll->AddTo(m_TouchHandler);
    } else {
        m_Text = new cDynamicTextComponent(m_ComponentGroup, m_Screen->m_Movie, node, 0);
    }
}

void cDescriptionPane::OnPostInitialize() {
    m_SlideState = Slide_Never;
    // No table yet, so the first ProcessPane with a valid index and a real table id loads its
    // texts.
    m_TableID = -1;
    SetupNodes();
}

// In the scrollable layout the text is a child node, ".Description.Text"; otherwise ".Description"
// is itself the text. OnPreRender clips whichever was chosen.
void cDescriptionPane::SetupNodes() {
    if (m_Screen != nullptr) {
        const Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
        if (m_Scrollable) {
            m_ScrollArea.Set(movie, RootOf(m_ContentRoot, ".Description.ScrollArea"));
            cGUIQOMovieNodeOwner* clip = GetContentClipArea();
            if (clip != nullptr)
                m_ClipArea = *clip;
            if (m_Scroll != nullptr)
                m_Scroll->Init(m_ClipArea, m_ScrollArea);
            m_TextNode.Set(movie, RootOf(m_ContentRoot, ".Description.Text"));
        } else {
            m_TextNode.Set(movie, RootOf(m_ContentRoot, ".Description"));
        }
    }
    cInfoPane::SetupNodes();
}

void cDescriptionPane::OnPreRender() {
    cGUIQOMovieNodeOwner* clip = GetContentClipArea();
    if (clip != nullptr && clip->IsValid() && m_TextNode.IsValid())
        m_TextNode.SetWorldBorder(*clip, 0);
}

void cDescriptionPane::Activate(int flags) {
    ActivatePane(flags);
    UpdateInfo(false);
}

void cDescriptionPane::Activated() {
    cInfoPane::Activated();
    if (m_Scrollable && m_Scroll != nullptr)
        SetScrollbarTarget(&m_Scroll->m_ScrollBarTarget);
    SetHeaderText(m_Header);
}

void cDescriptionPane::ProcessPane(bool, int tableId, int tableIndex) {
    // Index -1 or one past the holder's count leaves the current description in place, and an
    // unchanged table costs no update.
    if (tableIndex == -1 || tableId == m_TableID || tableIndex >= gTableInfoHolder.GetTableInfoCount())
        return;
    m_TableID = tableId;
    UpdateInfo(m_Active);
}

// Activate passes false because Activated sets the header from m_Header; a table change on an
// active pane passes true. An unknown table leaves the old texts untouched.
void cDescriptionPane::UpdateInfo(bool setHeader) {
    const Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableID);
    if (!table)
        return;
    Qo::Ucs2 header;
    // A table that cannot be started normally shows its package's name and description instead of
    // its own; purchase group 255 is exempt from this.
    if (table->IsStartable() || table->purchaseGroupId == 255) {
        m_Description = table->GetDescription();
        header = table->GetName();
    } else {
        m_Description = KELWidgets::Text(table->GetPackageDescription());
        header = KELWidgets::Text(table->GetPackageKey());
    }
    // Longer names are cut to MaxHeader units.
    m_Header.set(header.getUnits(), header.getLength() < MaxHeader ? header.getLength() : int(MaxHeader));
    if (m_Active) {
        SetTableIcon(m_TableID);
        SetDescription(m_Description);
        SetPanelNameText(KELWidgets::Text(Qo::PureString("INFOPANEL_DESCRIPTION")));
    }
    if (setHeader)
        SetHeaderText(m_Header);
}

void cDescriptionPane::SetDescription(const Qo::PureUcs2& text) {
    if (m_Text != nullptr)
        m_Text->SetText(text);
    else if (m_Scroll != nullptr && m_Scroll->IsFlagSet(GUI::ComponentFlag_Active))
        m_Scroll->SetText(text, 0, 0);
}
