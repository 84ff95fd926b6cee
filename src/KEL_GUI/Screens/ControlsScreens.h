#pragma once

// The controls screen: nudge type, nudge sensitivity, flipper sensitivity, vibration and its
// strength, kept in the user profile. Every change is written through to the profile at once;
// a new flipper sensitivity reaches a running table at once. A warning animation shows while
// vibration is combined with a motion nudge type.

#include "GUI/GUIQOMovieNodeOwner.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"
#include "KEL_GUI/Screens/MenuScreen.h"
#include "KEL_GUI/Screens/ProfileChangedListener.h"

class cGUIChooser;
class cGUISlider;
class cMenuButtonComponent;
class cPressableGUIButton;

namespace ControlsDefaults {
// A new profile's nudge type (stored files rely on it).
constexpr int kProfileNudge = 18;
// The controls screen's Default: its nudge-type chooser's entry 0.
constexpr int kScreenDefaultNudge = 19;
// The mobile screen's reset.
constexpr int kMobileResetNudge = 17;
constexpr int kTouchNudge = 17;
constexpr int kLegacyGyroNudge = 14;
constexpr float kNudgeSensitivity = 0.6f;
constexpr float kVibrationStrength = 0.05f;
constexpr float kArmSensitivity = 0.05f;
// The flipper sensitivity at slider 0.
constexpr float kArmRange = 0.45f;
} // namespace ControlsDefaults

namespace ControlsRules {
// Vibration with a motion nudge type.
inline bool NeedWarning(int nudgeType, bool vibration) {
    return vibration &&
           (nudgeType == ControlsDefaults::kProfileNudge || nudgeType == ControlsDefaults::kLegacyGyroNudge);
}
inline float SliderFromArm(float sensitivity) {
    return 1.0f - sensitivity / ControlsDefaults::kArmRange;
}
inline float ArmFromSlider(float slider) {
    return ControlsDefaults::kArmRange - ControlsDefaults::kArmRange * slider;
}
// The nudge-type chooser's entry for a profile value: 19, 17, then everything else.
inline int NudgeEntry(int nudgeType) {
    return nudgeType == 19 ? 0 : nudgeType == 17 ? 1 : 2;
}
} // namespace ControlsRules

class cControlsScreen : public cDelayedActivationScreen {
public:
    QO_RTI_CONCRETE(cControlsScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum {
        Id_Nudge = 0,
        Id_RumbleChooser = 1,
        Id_Rumble = 2,
        Id_NudgeType = 3,
        Id_ArmSensitivity = 4,
        Id_Default = 5,
        Id_ArrowLeft = 6,
        Id_ArrowRight = 7,
    };
    enum { Event_Pressed = 0, Event_ValueChanged = 4 };

    void OnInitialize(Qo::LoadRepository& repository) override;
    // Links the pad navigation once the base screen has its bar nodes.
    void OnPostInitialize() override;
    void SetupNodes() override;
    void StartActivation() override;
    void OnComponentEvent(int kind, int id) override;
    void Deactivate(int flags) override;
    void Deactivated() override;
    // Re-reads every control from the profile.
    void OnUserProfileChanged();

    bool NeedToShowWarningText() const;
    void RefreshWarningText();
    void RefreshNudgeTypeSetting();

    cGUIChooser* m_NudgeType = nullptr;
    cGUISlider* m_Nudge = nullptr;
    cGUISlider* m_Rumble = nullptr;
    cGUISlider* m_ArmSensitivity = nullptr;
    cGUIChooser* m_RumbleChooser = nullptr;
    cMenuButtonComponent* m_Default = nullptr;
    cPressableGUIButton* m_ArrowLeft = nullptr;
    cPressableGUIButton* m_ArrowRight = nullptr;
    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOMovieNodeOwner m_ClipArea;
    cGUIQOMovieNodeOwner m_WarningAnim;
    int m_WarningShown = 0;
    tProfileChangedListener<cControlsScreen, &cControlsScreen::OnUserProfileChanged> m_ProfileListener{*this};

private:
    bool Japanese() const;
    void OnVibrationChange();
    void OnNudgeTypeChange();
    void OnReset();
    void RefreshTopText();
    void ReadSliders();
    void ReadVibration();
};

// The scripted variant: its menu set binds options to the properties and functions below.
// It re-reads the profile only when its menu set is refreshed.
class cMobileControlsScreen : public cMenuScreen {
public:
    QO_RTI_CONCRETE(cMobileControlsScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cMenuScreen>(record, p);
        record->AddProperty(new tManualRTIProperty<D, int>("NudgeType", &D::SetNudgeType, &D::GetNudgeType));
        record->AddProperty(new tManualRTIProperty<D, float>("NudgeSensitivity", &D::SetNudgeSensitivity,
                                                             &D::GetNudgeSensitivity));
        record->AddProperty(
            new tManualRTIProperty<D, float>("ArmSensitivity", &D::SetArmSensitivity, &D::GetArmSensitivity));
        record->AddProperty(
            new tManualRTIProperty<D, int>("RumbleState", &D::SetRumbleState, &D::GetRumbleState));
        record->AddProperty(new tManualRTIProperty<D, float>("RumbleSensitivity", &D::SetRumbleSensitivity,
                                                             &D::GetRumbleSensitivity));
        record->AddProperty(
            NewRTIFunctionProperty<D, &D::IsNudgeSensitivityDisabled>("IsNudgeSensitivityDisabled"));
        record->AddProperty(
            NewRTIFunctionProperty<D, &D::IsArmSensitivityDisabled>("IsArmSensitivityDisabled"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsRumbleDisabled>("IsRumbleDisabled"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsVibratorNotAvailable>("IsVibratorNotAvailable"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OnResetToDefault>("OnResetToDefault"));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void SetupNodes() override;
    void StartActivation() override;
    void Deactivate(int flags) override;
    void Deactivated() override;

    // The menu screen's script table names its StartGame overload as a member of this class.
    void StartGame(int players) { cMenuScreen::StartGame(players); }
    void StartGame() { cMenuScreen::StartGame(); }

    int GetNudgeType() const;
    void SetNudgeType(int value);
    float GetNudgeSensitivity() const;
    void SetNudgeSensitivity(float value);
    float GetArmSensitivity() const;
    void SetArmSensitivity(float value);
    int GetRumbleState() const;
    void SetRumbleState(int value);
    float GetRumbleSensitivity() const;
    void SetRumbleSensitivity(float value);
    bool IsNudgeSensitivityDisabled(const Qo::PureString&);
    bool IsArmSensitivityDisabled(const Qo::PureString&) { return false; }
    bool IsRumbleDisabled(const Qo::PureString&);
    bool IsVibratorNotAvailable(const Qo::PureString&) { return false; }
    void OnResetToDefault(int);

    bool NeedToShowWarningText() const;
    void RefreshWarningText();

    cGUIQOMovieNodeOwner m_WarningAnim;
    int m_WarningShown = 0;

private:
    void RefreshMenuSet();
};

// Leads options whose target class is cMobileControlsScreen to the screen.
class cMobileControlsScreenInterface : public cMenuScreenInterface {
public:
    QO_RTI_CONCRETE(cMobileControlsScreenInterface)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cMenuScreenInterface>(record, p);
        record->AddInterface(new cInterfaceDefinitionBase(cMobileControlsScreen::s_ClassRTI, &ScreenCast));
    }
    static cObjectPtr ScreenCast(cObjectPtr p);
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
};
