#pragma once

// A component bound to a rectangle area node of its movie that lays its layout out in that
// area, centred on it, whenever it is activated.

#include "GUI/GUIBasicComponent.h"
#include "GUI/Layout/GUILayout.h"

class cGUIAreaLayoutComponent : public cBasicGUIComponent {
public:
    QO_RTI_CONCRETE(cGUIAreaLayoutComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicGUIComponent>(record, p);
        record->AddProperty(new GUI::tOwnedObjPtrRTIProperty<D, GUI::cGUILayoutContainer>(
            "Layout", &D::SetLayout, &D::GetLayout));
    }

    // Takes the layout (deleted with the component).
    cGUIAreaLayoutComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                            const Qo::PureString& nodeName, int id, GUI::cGUILayoutContainer* layout);
    cGUIAreaLayoutComponent() {}
    ~cGUIAreaLayoutComponent() override;
    cGUIAreaLayoutComponent(const cGUIAreaLayoutComponent&) = delete;
    cGUIAreaLayoutComponent& operator=(const cGUIAreaLayoutComponent&) = delete;

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void Activate() override { UpdateLayout(); }
    void Deactivate() override {}
    void Deactivated() override {}
    void SetupNodes() override {}

    // Measures the layout against the area (hundredths of its units) and places it with its
    // reference corner at the area's lower-left corner. Without a layout or a rectangle area
    // nothing happens (logged once).
    void UpdateLayout();
    // The next UpdateLayout uses the other owner's node as the area.
    void SetArea(const cGUIQOMovieNodeOwner& area) { m_NodeOwner.Set(area.m_Movie, area.m_Node); }

    // A layout given in code is owned; one referenced from a configuration belongs elsewhere.
    void SetLayout(GUI::cGUILayoutContainer* layout) { SetLayout(layout, true); }
    void SetLayout(GUI::cGUILayoutContainer* layout, bool owned);
    GUI::cGUILayoutContainer* GetLayout() const { return m_Layout; }

    GUI::cGUILayoutContainer* m_Layout = nullptr;
    bool m_OwnsLayout = false;

private:
    bool m_Reported = false;
};
