#pragma once

// The settings screens: scripted menu screens whose menus (configured menu sets) bind to the
// properties and functions offered here. The audio and visual screens write through to the user
// profile at once; the effects screen works on member copies until it is left. All three save
// the profile when left, except when the screen layer takes them down for a device turn (the
// flags 255), and refresh their menus when the profile is reloaded while they are shown.

#include "KEL_GUI/Screens/MenuScreen.h"
#include "Process/PlatformLib/Event.h"

class cGUIChooserBase;

// Refreshes the menus on the profile handler's loaded event between activation and deactivation.
class cSettingsMenuScreen : public cMenuScreen {
public:
    QO_RTI_CONCRETE(cSettingsMenuScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cMenuScreen>(record, p);
    }
    ~cSettingsMenuScreen() override;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void StartActivation() override;
    void Deactivated() override;
    // The profile was replaced or reloaded.
    virtual void OnProfileChanged() { RefreshMenus(); }
    void RefreshMenus() {
        if (m_MenuSet != nullptr)
            m_MenuSet->Refresh();
    }
    // The profile is saved when the screen is left, but not for a device turn.
    virtual void SaveOnLeave();
    bool IsTurnDeactivation() const;

protected:
    void ListenToProfile(bool on);
    bool m_Listening = false;
};

class cAudioSettingsScreen : public cSettingsMenuScreen {
public:
    QO_RTI_CONCRETE(cAudioSettingsScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cSettingsMenuScreen>(record, p);
        record->AddProperty(
            new tManualRTIProperty<D, float>("SFXVolume", &D::SetSFXVolume, &D::GetSFXVolume));
        record->AddProperty(new tManualRTIProperty<D, float>("PhysicalSFXVolume", &D::SetPhysicalSFXVolume,
                                                             &D::GetPhysicalSFXVolume));
        record->AddProperty(
            new tManualRTIProperty<D, float>("MusicVolume", &D::SetMusicVolume, &D::GetMusicVolume));
        record->AddProperty(NewRTIFunctionProperty<D, &D::PlaySFXSample>("PlaySFXSample"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::PlayPhysicalSFXSample>("PlayPhysicalSFXSample"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OnSliderFocused>("OnSliderFocused"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OnResetFocused>("OnResetFocused"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OnResetToDefault>("OnResetToDefault"));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void StartActivation() override;

    float GetSFXVolume() const;
    void SetSFXVolume(float v);
    float GetPhysicalSFXVolume() const;
    void SetPhysicalSFXVolume(float v);
    float GetMusicVolume() const;
    void SetMusicVolume(float v);
    void PlaySFXSample(int);
    void PlayPhysicalSFXSample(int);
    void OnSliderFocused(int);
    void OnResetFocused(int);
    void OnResetToDefault(int);

    // Shown while a volume slider has the focus: no buttons.
    cButtonLayer::cButtonSet m_SliderButtonSet;
};

class cPSP2VisualSettingsScreen : public cSettingsMenuScreen {
public:
    QO_RTI_CONCRETE(cPSP2VisualSettingsScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cSettingsMenuScreen>(record, p);
        record->AddProperty(new tManualRTIProperty<D, int>("DMSize", &D::SetDMSize, &D::GetDMSize));
        record->AddProperty(new tManualRTIProperty<D, int>("ScreenOrientation", &D::SetScreenOrientation,
                                                           &D::GetScreenOrientation));
        record->AddProperty(
            new tManualRTIProperty<D, int>("GFXQuality", &D::SetGFXQuality, &D::GetGFXQuality));
        record->AddProperty(new tManualRTIProperty<D, int>("DayNight", &D::SetDayNight, &D::GetDayNight));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OnResetToDefault>("OnResetToDefault"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::ScriptIsPauseMenu>("IsPauseMenu"));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    int GetDMSize() const;
    // Sizes outside 0-3 are refused (logged).
    void SetDMSize(int size);
    int GetScreenOrientation() const;
    void SetScreenOrientation(int v);
    // Neither has a setting behind it: reads give 0, writes are dropped.
    int GetGFXQuality() const { return 0; }
    void SetGFXQuality(int) {}
    int GetDayNight() const { return 0; }
    void SetDayNight(int) {}
    void OnResetToDefault(int);
    bool ScriptIsPauseMenu(const Qo::PureString&) { return IsPauseMenu(); }
};

class cAFXSettingScreen : public cSettingsMenuScreen {
public:
    QO_RTI_CONCRETE(cAFXSettingScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cSettingsMenuScreen>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, bool>("SetIGC", &D::m_SetIGC));
        record->AddProperty(new tSimpleRTIProperty<D, int32_t>("PopupScore", &D::m_PopupScore));
        record->AddProperty(new tSimpleRTIProperty<D, int32_t>("PopupScoreMajor", &D::m_PopupScoreMajor));
        record->AddProperty(new tSimpleRTIProperty<D, int32_t>("BallTrail", &D::m_BallTrail));
        record->AddProperty(new tSimpleRTIProperty<D, int32_t>("IGC", &D::m_IGC));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OnPopupScoreStep>("OnPopupScoreStep"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OnMajorPopupScoreStep>("OnMajorPopupScoreStep"));
        record->AddProperty(
            NewRTIFunctionProperty<D, &D::IsMajorPopupScoreDisabled>("IsMajorPopupScoreDisabled"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OnResetToDefault>("OnResetToDefault"));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void StartActivation() override;
    void OnProfileChanged() override { RefreshMenus(); }
    void SaveOnLeave() override { SaveToProfile(); }

    void LoadFromProfile();
    void SaveToProfile();
    int OnPopupScoreStep(int current, int step, cGUIChooserBase* chooser);
    int OnMajorPopupScoreStep(int current, int step, cGUIChooserBase* chooser);
    bool IsMajorPopupScoreDisabled(const Qo::PureString&) { return m_PopupScore == 0; }
    void OnResetToDefault(int);

    bool m_SetIGC = false;
    int32_t m_PopupScore = 0;
    int32_t m_PopupScoreMajor = 0;
    int32_t m_BallTrail = 0;
    int32_t m_IGC = 0;
    bool m_Loaded = false;
};

// The menu interfaces: the scripted menu screen's operations, and options whose target is the
// screen class reach the screen.
template <class S> class tSettingsScreenInterface : public cMenuScreenInterface {
public:
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cMenuScreenInterface>(record, p);
        record->AddInterface(new cInterfaceDefinitionBase(S::s_ClassRTI, &ScreenCast));
    }
    static cObjectPtr ScreenCast(cObjectPtr p) {
        auto* self = static_cast<tSettingsScreenInterface*>(p.object);
        if (self == nullptr || self->m_Screen == nullptr ||
            !self->m_Screen->GetClass()->IsInstanceOf(&S::s_ClassRTI))
            return cObjectPtr();
        return cObjectPtr(static_cast<S*>(self->m_Screen), &S::s_ClassRTI);
    }
};

class cAudioSettingsScreenInterface : public tSettingsScreenInterface<cAudioSettingsScreen> {
public:
    QO_RTI_CONCRETE(cAudioSettingsScreenInterface)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
};

class cPSP2VisualSettingsScreenInterface : public tSettingsScreenInterface<cPSP2VisualSettingsScreen> {
public:
    QO_RTI_CONCRETE(cPSP2VisualSettingsScreenInterface)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
};

class cAFXSettingScreenInterface : public tSettingsScreenInterface<cAFXSettingScreen> {
public:
    QO_RTI_CONCRETE(cAFXSettingScreenInterface)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
};
