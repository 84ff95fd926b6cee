#pragma once

// Geometric pad navigation: every navigable widget publishes an auto-navigation interface
// (its navigation node, world matrix and rectangle size); the widget with the focus scores
// the other widgets' interfaces in the pressed direction and names the next node. Groups
// hold an inner focus among their members; a screen can wrap a set of widgets into an
// artificial group with a navigation layout of its own.

#include "GUI/GUINavigationLayout.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Qo/Array.h"
#include "Qo/Math.h"

namespace Qo {
namespace Fp {
class Transformable_MaxRectangle;
} // namespace Fp
} // namespace Qo

class cKELAutoNavInterfaceBase;

// A rectangle's world matrix (recomputed first when out of date) and its width and height.
Qo::Matrix_float KELAutoNavWorldMatrix(const Qo::Fp::Transformable_MaxRectangle& rectangle);
Qo::Vector2_float KELAutoNavSize(const Qo::Fp::Transformable_MaxRectangle& rectangle);

// A candidate list: at most 256 interfaces; adds beyond that are refused with one log line
// per list.
class cKELAutoNavCandidates {
public:
    enum { Capacity = 256 };

    // False (and the interface dropped) when the list is full.
    bool Add(cKELAutoNavInterfaceBase* item);
    int GetCount() const { return m_Items.getCount(); }
    cKELAutoNavInterfaceBase* operator[](int i) const { return m_Items[i]; }
    void RemoveAll() { m_Items.removeAll(); }

    Qo::EmbeddedFenceArray<cKELAutoNavInterfaceBase*, Capacity> m_Items;
    bool m_Overflowed = false;
};

class cKELAutoNavInterfaceBase {
public:
    QO_RTI_CONCRETE(cKELAutoNavInterfaceBase)
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }

    virtual ~cKELAutoNavInterfaceBase() {}

    // A plain interface has no node and no geometry of its own; the widgets' interfaces
    // supply them.
    virtual GUI::cGUINavigationNode* GetNavNode() { return nullptr; }
    virtual void AddTo(cKELAutoNavCandidates& candidates) { candidates.Add(this); }
    virtual void SetNavigationLayout(GUI::cGUINavigationLayout*) {}
    // The next node in the direction, or none (the focus stays).
    virtual GUI::cGUINavigationNode* DoNavigation(const cKELAutoNavCandidates& candidates,
                                                  const Qo::Vector2_float& direction);
    // The best scoring candidate, or none.
    virtual cKELAutoNavInterfaceBase* DoNavigation(const cKELAutoNavCandidates& candidates,
                                                   const Qo::Vector2_float& direction, bool strictLane,
                                                   bool allowWrap);
    virtual bool IsGroup() const { return false; }
    virtual void GetSubNodes(cKELAutoNavCandidates&, bool) {}
    virtual void SetFocused(GUI::cGUINavigationNode*) {}
    virtual Qo::Matrix_float GetWorldMatrix() { return Qo::Matrix_float::identity; }
    // Width and height of the widget's rectangle in GUI units.
    virtual Qo::Vector2_float GetSize() { return Qo::Vector2_float{0.0f, 0.0f}; }

    // Wrap-around suppression, by search and axis; the widgets keep them false.
    bool m_OuterSearchHorizontal = false;
    bool m_OuterSearchVertical = false;
    bool m_InnerSearchHorizontal = false;
    bool m_InnerSearchVertical = false;

protected:
    bool OuterWrapAllowed(const Qo::Vector2_float& direction) const;
};

// The interface of one widget: its navigation node `m_NavNode` and the rectangle its
// `GetAutoNavRectangle()` names (the touch area, or the text box of a caption); a widget
// without its rectangle has no size and sits at the origin.
template <class W> class tKELAutoNavInterface : public cKELAutoNavInterfaceBase {
public:
    explicit tKELAutoNavInterface(W* widget = nullptr) : m_Widget(widget) {}

    GUI::cGUINavigationNode* GetNavNode() override { return m_Widget ? &m_Widget->m_NavNode : nullptr; }
    void SetNavigationLayout(GUI::cGUINavigationLayout* layout) override {
        if (m_Widget)
            m_Widget->m_NavNode.m_Layout = layout;
    }
    Qo::Matrix_float GetWorldMatrix() override {
        const Qo::Fp::Transformable_MaxRectangle* rectangle = Rectangle();
        return rectangle ? KELAutoNavWorldMatrix(*rectangle) : Qo::Matrix_float::identity;
    }
    Qo::Vector2_float GetSize() override {
        const Qo::Fp::Transformable_MaxRectangle* rectangle = Rectangle();
        return rectangle ? KELAutoNavSize(*rectangle) : Qo::Vector2_float{0.0f, 0.0f};
    }

    W* m_Widget;

private:
    const Qo::Fp::Transformable_MaxRectangle* Rectangle() const {
        return m_Widget ? m_Widget->GetAutoNavRectangle() : nullptr;
    }
};

class cKELAutoNavInterfaceGroupBase : public cKELAutoNavInterfaceBase {
public:
    static tAbstractClassRTI s_ClassRTI;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    bool IsGroup() const override { return true; }
    // Moves the inner focus to the next member in the lane unless an outer candidate scores
    // higher; then the outer candidate's node is returned.
    GUI::cGUINavigationNode* DoNavigation(const cKELAutoNavCandidates& candidates,
                                          const Qo::Vector2_float& direction) override;
    using cKELAutoNavInterfaceBase::DoNavigation;
    // The member with the inner focus, or none.
    virtual cKELAutoNavInterfaceBase* GetFocused(const Qo::Vector2_float& direction) = 0;
};

// A screen-made group: a rectangle of the screen's movie, a node in the screen's layout and
// an inner layout over the member widgets.
class cKELArtificalAutoNavGroupNode : public cKELAutoNavInterfaceGroupBase {
public:
    static tAbstractClassRTI s_ClassRTI;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // Detaches the previous node from its layout and replaces everything.
    void Setup(GUI::cGUINavigationLayout* innerLayout, GUI::cGUINavigationNode* navNode,
               Qo::Fp::Transformable_MaxRectangle* rectangle,
               const Qo::DynamicArray<cKELAutoNavInterfaceBase*>& members);

    GUI::cGUINavigationNode* GetNavNode() override { return m_NavNode; }
    void SetNavigationLayout(GUI::cGUINavigationLayout* layout) override;
    void GetSubNodes(cKELAutoNavCandidates& list, bool all) override;
    void SetFocused(GUI::cGUINavigationNode* node) override;
    cKELAutoNavInterfaceBase* GetFocused(const Qo::Vector2_float& direction) override;
    Qo::Matrix_float GetWorldMatrix() override;
    Qo::Vector2_float GetSize() override;

    GUI::cGUINavigationLayout* m_InnerLayout = nullptr;
    GUI::cGUINavigationNode* m_NavNode = nullptr;
    Qo::Fp::Transformable_MaxRectangle* m_Rectangle = nullptr;
    Qo::DynamicArray<cKELAutoNavInterfaceBase*> m_Members;
};
