#pragma once

// The tutorial's page sequence: eight message boxes walking through the controls, each page with
// its highlight animation and background blend. The tutorial layer runs it every frame and
// gives it the highlights, the nudge hints and its own end through the hooks; the boxes go
// through the message-box processes, the skip-button flag and the telemetry through the menus'
// services seam.

#include "KEL_GUI/Layers/TutorialParts.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"

class cTutorialPages {
public:
    enum eSteps {
        Step_First = 0,
        Step_Waiting = 8,
        Step_Finish = 9,
        Step_End = 10,
        Step_Last = 7,
    };
    // The highlights of steps 1 to 6.
    enum eHighlights {
        Highlight_None = -1,
        Highlight_Plunger = 0,
        Highlight_Flippers,
        Highlight_Nudge,
        Highlight_LaunchButton,
        Highlight_Camera,
        Highlight_Pause,
    };

    virtual ~cTutorialPages();

    // From the first page: elapsed time 0, not closed.
    void Start();
    // Once per frame while the tutorial runs.
    void Update(float dt);
    // A turn of the device: the open box is dropped (it does not count as an answer) and the page
    // shown again.
    void OnOrientationChanged();
    // Drops the open box and the textures (the layer's end).
    void Release();

    int32_t m_Step = Step_First;
    int32_t m_PreviousStep = Step_First;
    int32_t m_NextStep = Step_First;
    bool m_Closed = false;
    float m_Elapsed = 0.0f;
    PlatformLib::RCOReference<cGUIMsgBoxProcess> m_Box;
    cTextureBlender m_Blender;
    cAnimationChanger m_Changer;

protected:
    // The clip player of a highlight ("Root.PlungerAnim", ... by eHighlights), or null.
    virtual cGameGUIQOAnim* GetHighlight(int highlight) {
        (void)highlight;
        return nullptr;
    }
    // First page: the left nudge hints go.
    virtual void OnFirstPage() {}
    // Before the nudge page: the hint of the orientation.
    virtual void OnNudgePage() {}
    // The tutorial is over (skipped or finished): the layer deactivates.
    virtual void OnFinished() {}

private:
    void OpenBox(const char* text, const char* button, bool skipButton);
    void ShowState(float direction, int highlight, const char* text, int next);
    void OnContinue(cGUIMsgBoxProcess*);
    void OnSkip(cGUIMsgBoxProcess*);
    void DropBox(bool cancel);
};
