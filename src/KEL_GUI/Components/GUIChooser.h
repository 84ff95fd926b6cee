#pragma once

// Choosers: a caption and one option out of a list, stepped with the pad's next and previous
// buttons, two arrow touch buttons or a wheel step of the pointer. The option shown fades out
// and the new one in (0.1 per update) after a change; the owner hears every change as event
// 4. Variants show the option beside the caption, under it, or as a texture. The METRO text
// switch is a linear switch that nothing fills.

#include "GUI/Components/DialSwitchBaseComponent.h"
#include "GUI/GUIBasicComponent.h"
#include "GUI/GUITouchButton.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/KELAutoNav.h"
#include "Qo/Array.h"
#include "Qo/Delegate.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

class cGameGUIQOAnim;
class cGUIChooserBase;

class cGUIChooserBase : public cBasicNavComponent {
public:
    static tAbstractClassRTI s_ClassRTI;

    // (current index, step, chooser) -> the new index, wrapped afterwards.
    typedef Qo::Delegate<int(int, int, cGUIChooserBase*)> tStepCallback;

    struct sDescriptor {
        int32_t m_NextButton = GUI::Button_Right;
        int32_t m_PrevButton = GUI::Button_Left;
        tStepCallback m_StepCallback;
        bool m_ConfirmDoesNotStep = false;
    };

    struct sOption {
        Qo::EmbeddedUcs2<64> m_Text;
        int32_t m_StringIndex = -1; // -1: the text is literal
        int32_t m_Value = 0;
    };

    enum eStates {
        State_Delay = 0,
        State_In = 1,
        State_Idle = 2,
        State_FadeOut = 3,
        State_FadeIn = 4,
        State_Out = 5,
    };
    static constexpr float kFadeStep = 0.1f;
    static constexpr float kDisabledAlpha = 0.4f;
    // A delay at or below this poses the in or out clip at its end.
    static constexpr float kNoDelay = -0.5f;
    enum { NameCapacity = 256 };

    cGUIChooserBase(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                    const Qo::PureString& nodeName, const sDescriptor& descriptor, int id, float delay);
    cGUIChooserBase();

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void PostInitialize() override;
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void Disable() override;
    void Enable() override;
    const Qo::PureUcs2& GetTooltip() override;
    Qo::PureString GetDMDClip() const override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGesture(GUI::sGestureData& gesture) override;
    // The touch ray against the caption's text box.
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    virtual void OnFocusChange();
    virtual void SetOption() = 0;
    virtual void SetOptionAlpha(float alpha) = 0;
    virtual void SetOptionPos() = 0;

    void AddOption(const Qo::PureString& key, int value);
    void RemoveOptions() { m_Options.removeAll(); }
    void SetSelected(int index);
    // The first option with that user value; nothing when none has it.
    void SetSelectedByData(int value);
    int GetSelected() const { return m_Selected; }
    int GetSelectedData() const;
    int GetOptionCount() const { return m_Options.getCount(); }
    Qo::PureUcs2 GetOptionName(int index) const;
    Qo::PureUcs2 GetNameText() const;
    void SetCaptionKey(const Qo::PureString& key) { m_CaptionKey.set(key); }
    void SetTooltipKey(const Qo::PureString& key) { m_TooltipKey.set(key); }
    // Arrow clicks: the next code steps forwards, the previous one back.
    void OnClicked(int id);
    const Qo::Fp::Transformable_MaxRectangle* GetAutoNavRectangle() const;

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicNavComponent>(record, p);
        AddAutoNavInterface<D>(record);
    }

    int32_t m_NextButton = GUI::Button_Right;
    int32_t m_PrevButton = GUI::Button_Left;
    int32_t m_AltNextButton = GUI::Button_Confirm; // -1 when confirm does not step
    tStepCallback m_StepCallback;
    float m_Delay = 0;
    float m_DelayLeft = 0;
    int32_t m_State = State_Idle;
    float m_Alpha = 1.0f;
    float m_FullAlpha = 1.0f;
    Qo::DynamicArray<sOption> m_Options;
    int32_t m_Selected = -1;
    int32_t m_Clip = -1; // the in or out clip started by the delay
    Qo::EmbeddedString<64> m_CaptionKey;
    Qo::EmbeddedString<64> m_TooltipKey;
    cGUIQOMovieNodeOwner m_Name, m_Anim, m_Btn, m_Data;
    bool m_HasArrows = false;
    cGUIAnimatedTouchButton m_NextArrow, m_PrevArrow;
    tSimpleGUITouchButtonTarget<cGUIChooserBase> m_ArrowTarget{this};
    tKELAutoNavInterface<cGUIChooserBase> m_AutoNav{this};

protected:
    cGameGUIQOAnim* Anim() const;
    int ClipIndex(const char* name) const;
    void PlayClip(const char* name);
    bool Bind(cGUIQOMovieNodeOwner& owner, const char* path);
    void SetupNameText();
    // The caption's text object, null while hidden or missing.
    cRenderableTextObject* NameText() const;
    void Step(int step);
    void PlayStepSound();
    void SetCaptionAlpha(float alpha);
    template <class F> void ForArrows(F f) {
        if (m_HasArrows) {
            f(m_NextArrow);
            f(m_PrevArrow);
        }
    }

private:
    void Init(const sDescriptor& descriptor);
};

// The option beside the caption, with an optional blinking "TopText".
class cGUIChooser : public cGUIChooserBase {
public:
    QO_RTI_CONCRETE(cGUIChooser)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIChooserBase>(record, p);
    }

    using cGUIChooserBase::cGUIChooserBase;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void Update(float dt) override;
    void OnFocusChange() override;
    void SetOption() override;
    void SetOptionAlpha(float alpha) override;
    void SetOptionPos() override;

    void SetTopTextVisibility(bool visible) { m_TopTextVisible = visible; }

    cGUIQOMovieNodeOwner m_Option, m_TopText;
    bool m_TopTextVisible = false;
    float m_TopTextTime = 0;
};

// The option under the caption.
class cMETROChooser : public cGUIChooserBase {
public:
    QO_RTI_CONCRETE(cMETROChooser)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIChooserBase>(record, p);
    }

    using cGUIChooserBase::cGUIChooserBase;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void SetOption() override;
    void SetOptionAlpha(float alpha) override;
    void SetOptionPos() override;

    cGUIQOMovieNodeOwner m_Option;
};

// A texture on "Btn" for options naming a ".qot" file, else the option's text.
class cGUITextureChooser : public cGUIChooserBase {
public:
    QO_RTI_CONCRETE(cGUITextureChooser)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIChooserBase>(record, p);
    }
    static constexpr float kIconWidth = 0.64f;

    using cGUIChooserBase::cGUIChooserBase;
    ~cGUITextureChooser() override { m_Texture.Destroy(); }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void Activate() override;
    void Deactivated() override;
    void SetOption() override;
    void SetOptionAlpha(float alpha) override;
    void SetOptionPos() override;

    // The selected option names a texture.
    bool ShowsTexture() const;

    cGUIQOMovieNodeOwner m_Option;
    cGUIQOTexture m_Texture;
    Qo::Material* m_PlaneMaterial = nullptr; // remembered while active
};

// Text options side by side on a linear switch; nothing fills them, so it has none.
class cMETROTextSwitch : public cLinearSwitchBaseComponent {
public:
    QO_RTI_CONCRETE(cMETROTextSwitch)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cLinearSwitchBaseComponent>(record, p);
    }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void InitOptions() override { m_TotalLength = 0; }
    void DeactivateVisibleOptions(bool) override {}
    void DeactivateVisibleOption(int) override {}
    void SetupVisibleOption(sVisibleOption& option, float offset) override { option.m_Position = offset; }
    void UpdateVisibleOption(const sVisibleOption&, float, float) override {}
    int GetOptionNum() const override { return 0; }
    Qo::Point2_float GetOptionInfo(int) const override { return Qo::Point2_float{0, 0}; }
};
