/*
 * Keeps a list of buttons, gives the active ones to the layout and animates the move when a button
 * is shown or hidden. ActivateComponent and DeactivateComponent leave a request in the entry,
 * which starts at once in Phase_Idle and otherwise waits for the running phase to end; a hide
 * during Phase_WaitHidden joins that phase. Update drives the phases: hides go before shows, and
 * SlideOthers then works out the new places that Update interpolates towards. Activate sets the
 * entry states from the buttons' flags, so it belongs before such requests.
 */
#include "KEL_GUI/Components/AnimatedButtonLayout.h"

#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/GUIButtons.h"

QO_RTI_DEFINE(cAnimatedButtonLayout, "cAnimatedButtonLayout");

cAnimatedButtonLayout::cAnimatedButtonLayout(GUI::cGUIComponentGroup* group,
                                             const Qo::SharedPointer<cGUIQOMovie>& movie,
                                             const Qo::PureString& nodeName, int id,
                                             GUI::cGUILayoutContainer* layout)
    : cGUIAreaLayoutComponent(group, movie, nodeName, id, layout) {}

void cAnimatedButtonLayout::AddComponent(cButtonSetButton* component) {
    // Null is refused here because the other methods use entry.component without a check.
    if (component == nullptr)
        return;
    sComponentEntry entry;
    entry.component = component;
    m_Entries.add(entry);
}

// The first entry with the id wins. The pointer goes into m_Entries, so do not keep it while
// entries are added.
cAnimatedButtonLayout::sComponentEntry* cAnimatedButtonLayout::Find(int id) {
    for (int i = 0; i < m_Entries.count; ++i)
        if (m_Entries[i].component->GetID() == id)
            return &m_Entries[i];
    return nullptr;
}

Qo::Matrix_float cAnimatedButtonLayout::OffsetOf(const cButtonSetButton* component) {
    const cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(component->m_NodeOwner.m_Node);
    // A button whose node is not a model node counts as unmoved.
    return model ? model->m_OffsetMatrix : Qo::Matrix_float::identity;
}

void cAnimatedButtonLayout::SetOffset(cButtonSetButton* component, const Qo::Matrix_float& m) {
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(component->m_NodeOwner.m_Node);
    if (model == nullptr)
        return;
    model->SetOffsetMatrix(m);
    // The world matrix is brought up to date here, so the button does not stand at its old place
    // until some later pass.
    model->InvalidateWorldMatrix();
    model->ValidateWorldMatrix();
}

void cAnimatedButtonLayout::RebuildObjects() {
    if (m_Layout == nullptr)
        return;
    // The layout's list is built anew in the order of m_Entries, so a button that comes back takes
    // its old rank among the others.
    m_Layout->m_Objects.removeAll();
    for (int i = 0; i < m_Entries.count; ++i) {
        cButtonSetButton* b = m_Entries[i].component;
        // An inactive button takes no room; this is what closes the gap after a hide.
        if (!b->IsFlagSet(GUI::ComponentFlag_Active))
            continue;
        if (auto* object = b->GetInterface<GUI::cGUILayoutObjectInterface>())
            m_Layout->AddObject(object);
    }
}

void cAnimatedButtonLayout::Activate() {
    if (IsFlagSet(GUI::ComponentFlag_Active))
        return;
    m_Flags |= GUI::ComponentFlag_Active;
    m_Progress = 0;
    RebuildObjects();
    UpdateLayout();
    for (int i = 0; i < m_Entries.count; ++i) {
        sComponentEntry& e = m_Entries[i];
        // The layout has just placed the buttons, so the active ones start as shown, with no
        // slide, and requests left from before are dropped.
        e.state = e.component->IsFlagSet(GUI::ComponentFlag_Active) ? Entry_Shown : Entry_Hidden;
        e.pendingShow = e.pendingHide = false;
    }
    m_Phase = Phase_Idle;
}

void cAnimatedButtonLayout::ActivateComponent(int id) {
    sComponentEntry* e = Find(id);
    if (e == nullptr)
        return;
    // The latest request wins: showing a button cancels a hide that has not started yet.
    e->pendingHide = false;
    if (e->state == Entry_Shown || e->state == Entry_Sliding)
        return;
    // A button that is still leaving gets here too; it is shown again once its out clip has ended.
    e->pendingShow = true;
    if (m_Phase == Phase_Idle)
        StartShowPhase();
}

void cAnimatedButtonLayout::DeactivateComponent(int id) {
    sComponentEntry* e = Find(id);
    if (e == nullptr)
        return;
    e->pendingShow = false;
    if (e->state == Entry_Hidden)
        return;
    // Other buttons are already leaving, so this one joins them and the slide that follows closes
    // all the gaps together.
    if (m_Phase == Phase_WaitHidden) {
        e->component->Deactivate();
        e->state = Entry_Leaving;
        return;
    }
    e->pendingHide = true;
    if (m_Phase == Phase_Idle)
        StartHidePhase();
}

bool cAnimatedButtonLayout::StartHidePhase() {
    bool any = false;
    for (int i = 0; i < m_Entries.count; ++i) {
        sComponentEntry& e = m_Entries[i];
        if (!e.pendingHide)
            continue;
        e.pendingHide = false;
        e.component->Deactivate();
        e.state = Entry_Leaving;
        any = true;
    }
    // With nothing to hide the phase falls back to idle, so the next request can start at once.
    m_Phase = any ? Phase_WaitHidden : Phase_Idle;
    return any;
}

bool cAnimatedButtonLayout::StartShowPhase() {
    // The flags live on the stack for up to 64 entries; a longer list takes them from the heap.
    enum { Most = 64 };
    bool stack[Most] = {};
    bool* fresh = stack;
    Qo::DynamicArray<bool> heap;
    if (m_Entries.count > Most) {
        for (int i = 0; i < m_Entries.count; ++i)
            heap.add(false);
        fresh = heap.getItems();
    }
    bool any = false;
    for (int i = 0; i < m_Entries.count; ++i) {
        sComponentEntry& e = m_Entries[i];
        if (!e.pendingShow)
            continue;
        e.pendingShow = false;
        // Activation comes before SlideOthers, because RebuildObjects takes in just the buttons
        // whose Active flag is set.
        e.component->Activate();
        e.state = Entry_Shown;
        fresh[i] = true;
        any = true;
    }
    if (any) {
        SlideOthers(fresh);
        m_Phase = Phase_SlideAfterShow;
    } else {
        m_Phase = Phase_Idle;
    }
    return any;
}

// Gets both ends of the slide by running the real layout: note where the shown buttons stand, lay
// out, read the new places, then put the buttons back at the start. Newly shown buttons are left
// out and stay where the layout put them.
void cAnimatedButtonLayout::SlideOthers(const bool* newlyShown) {
    for (int i = 0; i < m_Entries.count; ++i) {
        sComponentEntry& e = m_Entries[i];
        if (e.state == Entry_Shown && !(newlyShown != nullptr && newlyShown[i])) {
            e.state = Entry_Sliding;
            // Must be read before UpdateLayout, which overwrites the offset.
            e.start = OffsetOf(e.component);
        }
    }
    RebuildObjects();
    UpdateLayout();
    for (int i = 0; i < m_Entries.count; ++i) {
        sComponentEntry& e = m_Entries[i];
        if (e.state != Entry_Sliding)
            continue;
        e.end = OffsetOf(e.component);
        SetOffset(e.component, e.start);
    }
    m_Progress = 0;
}

void cAnimatedButtonLayout::Update(float dt) {
    if (m_Phase == Phase_SlideAfterShow || m_Phase == Phase_SlideAfterHide) {
        // With dt = 1/60 a frame adds 0.1, so a slide takes about ten frames. The clamp below
        // keeps a long frame from overshooting: dt = 0.25 would give 1.5.
        m_Progress += kSlideSpeed * dt;
        if (m_Progress > 1.0f)
            m_Progress = 1.0f;
        for (int i = 0; i < m_Entries.count; ++i) {
            sComponentEntry& e = m_Entries[i];
            if (e.state != Entry_Sliding)
                continue;
            Qo::Matrix_float m;
            m.loadInterpolated_acute(e.start, e.end, m_Progress);
            SetOffset(e.component, m);
            if (m_Progress >= 1.0f)
                e.state = Entry_Shown;
        }
        if (m_Progress >= 1.0f) {
            // Requests that came in during the slide start now, hides first; waiting shows follow
            // when the hidden buttons are gone.
            bool hide = false;
            for (int i = 0; i < m_Entries.count; ++i)
                hide = hide || m_Entries[i].pendingHide;
            if (hide)
                StartHidePhase();
            else
                StartShowPhase();
        }
        return;
    }
    if (m_Phase == Phase_WaitHidden) {
        bool running = false;
        for (int i = 0; i < m_Entries.count; ++i) {
            sComponentEntry& e = m_Entries[i];
            if (e.state != Entry_Leaving)
                continue;
            cButtonSetButton* b = e.component;
            // The out clip is over when neither flag is set any more; Deactivated then completes
            // the hide.
            if (!b->IsFlagSet(GUI::ComponentFlag_Active) && !b->IsFlagSet(GUI::ComponentFlag_Deactivating)) {
                b->Deactivated();
                e.state = Entry_Hidden;
            } else {
                running = true;
            }
        }
        // StartShowPhase is called for its effect as well: if shows were waiting, its slide also
        // closes the gaps. Otherwise it has set Phase_Idle, and the slide after the hide is
        // started here.
        if (!running && !StartShowPhase()) {
            SlideOthers(nullptr);
            m_Phase = Phase_SlideAfterHide;
        }
    }
}
