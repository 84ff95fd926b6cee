/*
 * Runs the tutorial as a small state machine in m_Step. Showing a page opens its message box,
 * records the page in m_PreviousStep and its successor in m_NextStep, and parks m_Step at
 * Step_Waiting, where Update opens nothing more. A button callback moves m_Step on and the next
 * Update acts on it. Start has to come before each run, since the end of a run resets m_Step but
 * not m_Closed or m_Elapsed.
 */
#include "KEL_GUI/Layers/TutorialPages.h"

#include "KEL_GUI/Components/MenuServices.h"
#include "Qo/Texture.h"

namespace {

struct sPage {
    int highlight;
    const char* text;
    float direction;
};

// Steps 1 to 6; towards the plunger picture only on the plunger page.
const sPage kPages[6] = {
    {cTutorialPages::Highlight_Plunger, "TUTORIAL_DESC_01_2", -1.0f},
    {cTutorialPages::Highlight_Flippers, "TUTORIAL_DESC_01_3", 1.0f},
    {cTutorialPages::Highlight_Nudge, "TUTORIAL_DESC_01_4", 1.0f},
    {cTutorialPages::Highlight_LaunchButton, "TUTORIAL_DESC_01_5", 1.0f},
    {cTutorialPages::Highlight_Camera, "TUTORIAL_DESC_01_6", 1.0f},
    {cTutorialPages::Highlight_Pause, "TUTORIAL_DESC_01_7", 1.0f},
};

} // namespace

cTutorialPages::~cTutorialPages() {
    DropBox(true);
}

void cTutorialPages::Start() {
    m_Step = m_PreviousStep = m_NextStep = Step_First;
    m_Elapsed = 0.0f;
    m_Closed = false;
}

// The member is emptied before Invalidate runs, so code reached from there finds no open box,
// while the local reference keeps the process alive until the call returns.
void cTutorialPages::DropBox(bool cancel) {
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box = m_Box;
    m_Box = PlatformLib::RCOReference<cGUIMsgBoxProcess>();
    if (box.Get() != nullptr)
        box->Invalidate(cancel);
}

void cTutorialPages::OpenBox(const char* text, const char* button, bool skipButton) {
    DropBox(true);
    m_Box =
        PlatformLib::RCOReference<cGUIMsgBoxProcess>(new cGUIMsgBoxProcess(Qo::PureString(text), 0, 1, 0));
    m_Box->AddFunction(
        Qo::PureString(button), 0,
        cGUIMsgBoxProcess::Callback::create<cTutorialPages, &cTutorialPages::OnContinue>(*this));
    if (skipButton)
        m_Box->AddFunction(
            Qo::PureString("TUTORIAL_BUTTON_SKIP"), 1,
            cGUIMsgBoxProcess::Callback::create<cTutorialPages, &cTutorialPages::OnSkip>(*this));
}

void cTutorialPages::ShowState(float direction, int highlight, const char* text, int next) {
    m_Blender.SetDirection(direction);
    m_Changer.SetTarget(GetHighlight(highlight));
    OpenBox(text, "TUTORIAL_BUTTON_GOTIT", false);
    // Saved before m_Step is overwritten; OnOrientationChanged needs it to show this page again.
    m_PreviousStep = m_Step;
    m_NextStep = next;
    m_Step = Step_Waiting;
}

// Only m_Step changes here; the following page is opened by the next Update, outside the box's own
// callback.
void cTutorialPages::OnContinue(cGUIMsgBoxProcess*) {
    m_Box = PlatformLib::RCOReference<cGUIMsgBoxProcess>();
    m_Step = m_NextStep;
}

void cTutorialPages::OnSkip(cGUIMsgBoxProcess*) {
    m_Box = PlatformLib::RCOReference<cGUIMsgBoxProcess>();
    m_Step = Step_Finish;
    GetMenuServices().TutorialSkipped();
}

void cTutorialPages::Update(float dt) {
    m_Elapsed += dt;
    // A box closed without an answer (a tap outside it) ends the tutorial as skipped.
    if (!m_Closed && m_Box.Get() != nullptr && m_Box->GetCloseEvent() == cGUIMsgBoxInstance::kResultClosed) {
        DropBox(false);
        m_Closed = true;
        // The switch below handles Step_Finish in this same call, so OnFinished runs in the frame
        // that noticed the close.
        m_Step = Step_Finish;
        GetMenuServices().TutorialSkipped();
    }
    switch (m_Step) {
    case Step_First:
        m_Blender.SetDirection(1.0f);
        m_Changer.SetTarget(nullptr);
        OnFirstPage();
        OpenBox("TUTORIAL_DESC_01_1", "TUTORIAL_BUTTON_GOTIT",
                GetMenuServices().IsEnabledTutorialSkipButton());
        m_PreviousStep = m_Step;
        m_NextStep = 1;
        m_Step = Step_Waiting;
        break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
        if (m_Step == 3)
            OnNudgePage();
        // Steps count from 1 and the table from 0: step 3 reads kPages[2], the nudge page, and
        // step 6 passes 7, which is Step_Last, as its successor.
        const sPage& page = kPages[m_Step - 1];
        ShowState(page.direction, page.highlight, page.text, m_Step + 1);
        break;
    }
    case Step_Last:
        m_Changer.SetTarget(nullptr);
        OpenBox("TUTORIAL_DESC_01_8", "TUTORIAL_BUTTON_PLAY", false);
        m_PreviousStep = m_Step;
        m_NextStep = Step_End;
        m_Step = Step_Waiting;
        break;
    // Only a run played to its last button reports its time through TutorialEnded; skips set
    // Step_Finish directly and share just the cleanup below.
    case Step_End:
        GetMenuServices().TutorialEnded(m_Elapsed);
        [[fallthrough]];
    case Step_Finish:
        m_Step = Step_First;
        m_Changer.SetTarget(nullptr);
        OnFinished();
        break;
    default:
        break;
    }
    m_Blender.Update();
    m_Changer.Update();
}

void cTutorialPages::OnOrientationChanged() {
    // Dropped before it is cancelled, so that its close code is not taken for a tap outside it.
    DropBox(true);
    if (m_Step == Step_Waiting)
        m_Step = m_PreviousStep;
}

void cTutorialPages::Release() {
    DropBox(true);
    m_Changer.SetTarget(nullptr);
    m_Blender.Destroy();
}
