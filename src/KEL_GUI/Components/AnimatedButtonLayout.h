#pragma once

// Lays a fixed list of buttons out in an area and animates changes: a hidden button first plays
// its out clip, then the others slide to their new places; a shown button appears at once in
// its new place while the others slide aside. A slide takes 1/6 s.

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "Qo/Math.h"

class cButtonSetButton;

class cAnimatedButtonLayout : public cGUIAreaLayoutComponent {
public:
    QO_RTI_CONCRETE(cAnimatedButtonLayout)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        cGUIAreaLayoutComponent::InitClass(record, p);
        static_cast<tChildRTIClass*>(record)->m_Parents.add(&cGUIAreaLayoutComponent::s_ClassRTI);
    }

    enum eEntryState {
        Entry_Hidden = 0,
        Entry_Shown = 1,
        Entry_Leaving = 2, // the out clip runs
        Entry_Sliding = 3,
    };
    enum ePhase {
        Phase_Idle = 0,
        Phase_SlideAfterShow = 1,
        Phase_WaitHidden = 2,
        Phase_SlideAfterHide = 3,
    };
    // Progress per second of a slide.
    static constexpr float kSlideSpeed = 6.0f;

    struct sComponentEntry {
        cButtonSetButton* component = nullptr; // not owned
        Qo::Matrix_float start = Qo::Matrix_float::identity;
        Qo::Matrix_float end = Qo::Matrix_float::identity;
        int state = Entry_Hidden;
        bool pendingShow = false;
        bool pendingHide = false;
    };

    // Takes the layout (deleted with the component).
    cAnimatedButtonLayout(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                          const Qo::PureString& nodeName, int id, GUI::cGUILayoutContainer* layout);
    cAnimatedButtonLayout() {}

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // A managed button, after the ones added before.
    void AddComponent(cButtonSetButton* component);
    void Activate() override;
    void ActivateComponent(int id);
    void DeactivateComponent(int id);
    void Update(float dt) override;
    void Deactivate() override { m_Flags &= ~uint32_t(GUI::ComponentFlag_Active); }
    void Deactivated() override { m_Flags &= ~uint32_t(GUI::ComponentFlag_Active); }

    Qo::DynamicArray<sComponentEntry> m_Entries;
    int m_Phase = Phase_Idle;
    float m_Progress = 0;

private:
    sComponentEntry* Find(int id);
    void RebuildObjects();
    bool StartHidePhase();
    bool StartShowPhase();
    // newlyShown: one flag per entry.
    void SlideOthers(const bool* newlyShown);
    static Qo::Matrix_float OffsetOf(const cButtonSetButton* component);
    static void SetOffset(cButtonSetButton* component, const Qo::Matrix_float& m);
};
