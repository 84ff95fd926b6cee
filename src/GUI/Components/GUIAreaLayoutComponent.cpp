/*
 * Fits a layout into the rectangle area node the component is bound to: it reads the area's size,
 * measures the layout against it and then places it there. Ownership changes go through one
 * setter, which the constructor and destructor also use, so deletion happens in one place.
 */
#include "GUI/Components/GUIAreaLayoutComponent.h"

#include "GUI/GUIQOMovieNodes.h"

QO_RTI_DEFINE(cGUIAreaLayoutComponent, "cGUIAreaLayoutComponent");

cGUIAreaLayoutComponent::cGUIAreaLayoutComponent(GUI::cGUIComponentGroup* group,
                                                 const Qo::SharedPointer<cGUIQOMovie>& movie,
                                                 const Qo::PureString& nodeName, int id,
                                                 GUI::cGUILayoutContainer* layout)
    : cBasicGUIComponent(group, movie, nodeName, id) {
    SetLayout(layout, true);
}

cGUIAreaLayoutComponent::~cGUIAreaLayoutComponent() {
    // Passing null deletes an owned layout and leaves a borrowed one alone.
    SetLayout(nullptr, false);
}

void cGUIAreaLayoutComponent::SetLayout(GUI::cGUILayoutContainer* layout, bool owned) {
    if (layout == m_Layout) {
        // Setting the same layout again can add ownership but not take it away, so the component
        // still deletes a layout it already owned.
        m_OwnsLayout = m_OwnsLayout || owned;
        return;
    }
    if (m_OwnsLayout)
        delete m_Layout;
    m_Layout = layout;
    m_OwnsLayout = owned && layout != nullptr;
}

void cGUIAreaLayoutComponent::UpdateLayout() {
    const cGUIQOMovieNode* node = m_NodeOwner.m_Node;
    if (m_Layout == nullptr || node == nullptr || node->m_TypeCode != cGUIQOMovieNode::Type_RectangleArea) {
        if (!m_Reported && log_guilayout.isEnabled(Qo::LogLevel_WARNING)) {
            const Qo::PureString name(m_NodeName);
            const Qo::FormatParameter list[] = {Qo::FormatParameter(name)};
            log_guilayout.logArray_(Qo::LogLevel_WARNING,
                                    Qo::PureString(m_Layout == nullptr
                                                       ? "area layout %n: no layout to lay out"
                                                       : "area layout %n: the node is no rectangle area"),
                                    1, list);
        }
        m_Reported = true;
        return;
    }
    const auto* area = static_cast<const cGUIQORectangleAreaNode*>(node);
    const float width = area->GetWidth();
    const float height = area->GetHeight();
    // The layout works in whole hundredths, with fractions cut off: an area of 2 by 1 gives limits
    // of 200 and 100, and below a corner at -100, -50 from the centre.
    const int w = int(width * 100.0f);
    const int h = int(height * 100.0f);
    GUI::sGUILayoutMeasureParam constraint;
    constraint.m_Axis[0] = {GUI::LayoutMode_AtMost, w};
    constraint.m_Axis[1] = {GUI::LayoutMode_AtMost, h};
    m_Layout->OnMeasure(constraint);
    GUI::sGUILayoutRefPosition corner;
    corner.m_X = int(-(width * 50.0f));
    corner.m_Y = int(-(height * 50.0f));
    corner.m_Node = area->m_Rectangle;
    GUI::sGUILayoutSize size;
    size.m_Width = w;
    size.m_Height = h;
    m_Layout->OnLayout(corner, size);
}
