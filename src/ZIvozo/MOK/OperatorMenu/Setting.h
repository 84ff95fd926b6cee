#pragma once

// A table's adjustable options. Each setting is a page of the operator menu with up to ten
// labelled choices; the chosen label index lives in the table's permanent storage (the
// settings handler's group "settings") and is sent out through "setted" whenever the
// setting is applied. Five presets per setting give the choice of each difficulty level;
// "NormalFactory" is also the factory value.

#include "ZIvozo/MOK/OperatorMenu/GUIElements.h"
#include "ZIvozo/MOK/OperatorMenu/OperatorMenu.h"

class SettingsHandler;

enum ePreset { Preset_ExtraEasy = 0, Preset_Easy, Preset_NormalFactory, Preset_Hard, Preset_ExtraHard };

class Setting : public GUIFolderElement, public FactorySettingQuery {
    GL_DECLARE_TARGET(Setting)
public:
    static constexpr int labelCount = 10;
    static constexpr int presetCount = 5;
    GL_SIGNAL_INDEX(setted)
    GL_SIGNAL_INDEX(exit)

    ~Setting() override;

    void Initialize() override;
    void PostInitialize() override;
    GLUcs2 GetTag() override;
    int GetAct() override { return current; }
    bool Enter() override;
    bool Left() override;
    bool Right() override;
    bool Back() override;
    void Render(GUIDisplay& display) override;

    virtual void PresetSetting(const Qo::PureString& name);
    // Fires "setted" with the stored value (the factory value while the menu forces it).
    virtual void Apply();
    bool IsFactorySetting() override { return IsPreset(Preset_NormalFactory); }
    bool IsPreset(int preset);

    // Stores v, shows it, applies it.
    void Set(int v);
    void NextValue();
    void PreviousValue();
    // The stored value; the factory value's low half without a handler.
    long long StoredValue();
    // The preset named (one of the five property names); false for any other name.
    bool FindPreset(const Qo::PureString& name, long long& value) const;
    // The shown choice goes back to the stored one, browsing (after a loaded table state).
    void ShowStored();

    void SetLabel(unsigned index, const GLStr& v) { m_labels[index].Set(v); }
    const GLStr& GetLabel(unsigned index) const { return m_labels[index]; }
    void SetPreset(unsigned index, const long long& v) { m_presets[index] = v; }
    const long long& GetPreset(unsigned index) const { return m_presets[index]; }

    SettingsHandler* handler = nullptr;
    int storageIndex = -1;
    int current = -2147483647 - 1;
    int editState = 0;

private:
    // Steps to the next non-empty label; false (choice kept) when all ten are empty.
    bool Step(int direction);

    GLStr m_labels[labelCount];
    long long m_presets[presetCount] = {GLConstants::invalidS64, GLConstants::invalidS64,
                                        GLConstants::invalidS64, GLConstants::invalidS64,
                                        GLConstants::invalidS64};
};

// A setting outside the factory rules: always factory, never forced, changed by a preset
// only when the preset's value is 0 or more.
class FreeSetting : public Setting {
    GL_DECLARE_TARGET(FreeSetting)
public:
    void PresetSetting(const Qo::PureString& name) override;
    void Apply() override;
    bool IsFactorySetting() override { return true; }
    virtual bool IsPreset(ePreset) { return false; }
};

// Applies one preset to every setting of the table and saves.
class PreSetter : public GLTarget {
    GL_DECLARE_TARGET(PreSetter)
public:
    void OnresetExtraEasySettings() { PresetSetting(Qo::PureString("ExtraEasy")); }
    void OnresetEasySettings() { PresetSetting(Qo::PureString("Easy")); }
    void OnresetFactorySettings() { PresetSetting(Qo::PureString("NormalFactory")); }
    void OnresetHardSettings() { PresetSetting(Qo::PureString("Hard")); }
    void OnresetExtraHardSettings() { PresetSetting(Qo::PureString("ExtraHard")); }
    void PresetSetting(const Qo::PureString& name);
};
