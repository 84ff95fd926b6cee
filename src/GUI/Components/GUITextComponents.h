#pragma once

// Small text components of the game's screens, built in code by the screens that own them:
// a caption that cross-fades when its text changes (with an optional soft background and
// in/out animation), a label whose text shrinks to fit, and a label whose alpha pulses.

#include "GUI/GUIBasicComponent.h"
#include "Qo/Ucs2.h"

class cDynamicTextComponent : public cBasicGUIComponent {
public:
    enum eFadeState { Fade_Idle = 0, Fade_Out = 1, Fade_In = 2 };
    // A fade steps per frame, whatever the frame's time: 10 frames across the full range.
    static constexpr float FadeStep = 0.1f;
    static constexpr float FadeResidue = 1e-4f;

    cDynamicTextComponent(GUI::cGUIComponentGroup* group, Qo::SharedPointer<cGUIQOMovie>& movie,
                          const Qo::PureString& node, int id);

    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override;

    // A new text fades the old one out first while active; the same text does nothing.
    void SetText(const Qo::PureUcs2& text);
    // Shown at once, without a fade.
    void ForceText(const Qo::PureUcs2& text);

    const Qo::PureUcs2& GetText() const { return m_Text; }
    int GetFadeState() const { return m_FadeState; }
    float GetAlpha() const { return m_Alpha; }

    Qo::Ucs2 m_Text;
    int32_t m_FadeState = Fade_Idle;
    float m_Alpha = 0.0f;
    float m_TargetAlpha = 0.0f;
    cGUIQOMovieNodeOwner m_Background;
    cGUIQOMovieNodeOwner m_TextNode;
    cGUIQOMovieNodeOwner m_InOutAnim;

private:
    void ApplyText();
    void ApplyAlpha();
};

class cSimpleLabelComponent : public cBasicGUIComponent {
public:
    cSimpleLabelComponent(GUI::cGUIComponentGroup* group, Qo::SharedPointer<cGUIQOMovie>& movie,
                          const Qo::PureString& node, int id, bool keepOwnVisibility);

    // The label never shows or hides its node itself.
    void Activate() override { m_Flags |= GUI::ComponentFlag_Active; }
    void Deactivate() override { m_Flags &= ~uint32_t(GUI::ComponentFlag_Active); }
    void Deactivated() override { m_Flags &= ~uint32_t(GUI::ComponentFlag_Active); }
    void SetupNodes() override;

    void SetText(const Qo::PureUcs2& text);

    bool m_KeepOwnVisibility;
};

class cBlinkingLabelComponent : public cBasicGUIComponent {
public:
    struct sDescriptor {
        float m_AlphaFrom;
        float m_AlphaTo;
        float m_Speed; // radians per second of the pulse's sine
    };

    cBlinkingLabelComponent(GUI::cGUIComponentGroup* group, Qo::SharedPointer<cGUIQOMovie>& movie,
                            const Qo::PureString& node, sDescriptor& descriptor, int id);

    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override { m_Flags &= ~uint32_t(GUI::ComponentFlag_Active); }
    void Deactivated() override;
    void SetupNodes() override {}

    float m_AlphaFrom;
    float m_AlphaTo;
    float m_Speed;
    float m_Time = 0.0f;

private:
    void ApplyAlpha(float alpha);
};
