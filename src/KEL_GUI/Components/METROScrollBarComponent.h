#pragma once

// The menus' scroll bar: an "Indicator" sliding along an "Area", sized to the part of the
// content in view (its "SizeAnim" posed by the drawn length) and shown with the indicator's
// "Anim" clip 0. The target, the drag and the follow-up are those of cGUIScrollBar.

#include "GUI/Components/GUIScrollBar.h"

class cMETROScrollBarComponent : public cGUIScrollBar {
public:
    QO_RTI_CONCRETE(cMETROScrollBarComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIScrollBar>(record, p);
    }

    // The indicator is never drawn longer than this nor shorter than the minimum (GUI units).
    static constexpr float kMaxLength = 5.0f;
    static constexpr float kMinLength = 0.5f;

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    using cGUIScrollBar::Disable;
    using cGUIScrollBar::Enable;
    void Enable(bool instant) override;
    void Disable(bool instant) override;
    void SetTarget(cScrollableInterface* target) override;
    void SetScrollPos(float position) override;
    float GetTouchPosFromArea() const override;

    // Places the indicator at position p of r along the area.
    void SetPosition(float position, float range);

    cGUIQOMovieNodeOwner m_SizeAnim;
    float m_LastPosition = -1.0f;
    float m_DrawnLength = 0.0f;

private:
    float AreaHeight() const;
};
