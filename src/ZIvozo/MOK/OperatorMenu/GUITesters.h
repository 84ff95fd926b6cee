#pragma once

// The operator menu's hardware testers, pages of the menu's tree: the sound tester plays each
// sample, the animation tester each display animation, the flasher tester tells the logic
// which flasher to fire (it drives no lamp itself) and the light tester runs a lamp program
// on a chosen lamp. With nothing listed a tester shows its page head and refuses every key
// but Back.

#include "Sound/SfxManager.h"
#include "ZIvozo/MOK/OperatorMenu/GUIElements.h"

class DotmatrixAnimation;
class Flash;
class GLLight;
class SampleBase;

class GUISoundTester : public GUIElement {
    GL_DECLARE_TARGET(GUISoundTester)
public:
    ~GUISoundTester() override { held.reset(); }

    // The samples, sounds of the logic that are not physical sounds nor marked skipTest,
    // are listed again at every focus.
    void TakeFocus() override;
    // Plays the sample under the cursor, stopping the voice of the last Enter first. The
    // menu plays its failure sound for Enter, Left and Right (they answer false).
    bool Enter() override;
    bool Left() override;
    bool Right() override;
    bool Back() override;
    GLUcs2 GetTag() override;
    // The page head, the cursor and the sample's id split at its first dot: the head on
    // row 12, the rest right-aligned on row 20.
    void Render(GUIDisplay& display) override;
    int Len() const { return samples.count; }

    int cursor = 0;
    SfxInstance held;
    Qo::DynamicArray<SampleBase*> samples;
};

class GUIDotmatrixAnimTester : public GUIElement {
    GL_DECLARE_TARGET(GUIDotmatrixAnimTester)
public:
    // Lists every animation once, sorted by short name.
    void Initialize() override;
    void TakeFocus() override;
    // Starts the animation under the cursor (false), or goes back to the text page (true).
    bool Enter() override;
    bool Left() override;
    bool Right() override;
    bool Back() override;
    GLUcs2 GetTag() override;
    void Render(GUIDisplay& display) override;
    void Play();
    // The page head, the cursor with the short name, and the speed, frames and sound line.
    void DrawTxt(GUIDisplay& display);
    // The id's last part, or the part before a last ".Animation"; empty without a dot there.
    static GLStr GetAnimName(DotmatrixAnimation* animation);

    bool soundPlayed = false;
    Qo::DynamicArray<DotmatrixAnimation*> animations;
    int cursor = 0;
    int playing = 0;
};

// The order of the animation tester's list: byte-wise by short name.
struct GLDMACompare {
    static int compare(DotmatrixAnimation* const& a, DotmatrixAnimation* const& b);
};

class GUIFlasherTester : public GUIElement {
    GL_DECLARE_TARGET(GUIFlasherTester)
public:
    GL_SIGNAL_INDEX(activatedFlasherIdx)
    GL_SIGNAL_INDEX(leave)

    void TakeFocus() override;
    // With no flasher listed every key but Back is refused and nothing fires.
    bool Enter() override;
    bool Left() override;
    bool Right() override;
    bool Back() override;
    // The parent's current item in at least two digits.
    GLUcs2 GetTag() override;
    // The page head, then the flasher under the cursor and its wire.
    void Render(GUIDisplay& display) override;
    void OnsortFlashers() {}

    Qo::DynamicArray<GLLight*> flashers;
    int cursor = 0;
};

class GUILightTester : public GUIElement {
    GL_DECLARE_TARGET(GUILightTester)
public:
    GL_SIGNAL_INDEX(leave)
    GL_SIGNAL_INDEX(apply_prg)
    GL_SIGNAL_INDEX(selected_light)

    // Lists the flasher lamps, or the other lamps, once (skipTest ones left out).
    void PostInitialize() override;
    void TakeFocus() override;
    // Enter steps the program, Left and Right the lamp; each applies the program again.
    bool Enter() override;
    bool Left() override;
    bool Right() override;
    bool Back() override;
    GLUcs2 GetTag() override;
    void Render(GUIDisplay& display) override;
    // Runs the program under the program cursor on the lamp under the lamp cursor; nothing
    // without a lamp or a program.
    void Apply();

    void Setflasher(const bool& v) { flasher = v; }
    const bool& Getflasher() const { return flasher; }
    template <int I> void Setprg(Flash* const& v) { prg[I] = v; }
    template <int I> Flash* const* Getprg() const { return &prg[I]; }

    bool flasher = false;
    Flash* prg[3] = {nullptr, nullptr, nullptr};
    Qo::DynamicArray<int> lamps;
    Qo::DynamicArray<Flash*> programs;
    int lampCursor = 0;
    int programCursor = 0;

private:
    bool m_Listed = false;
};
