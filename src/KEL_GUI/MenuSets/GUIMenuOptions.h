#pragma once

// The option kinds of the menu sets: command buttons, buttons driven by functions of a target
// object, buttons driven by scripts, choosers bound to an int property of a target and
// sliders bound to a float property. Each binds itself to the component the menu set gives
// it, keeps the component up to date in Refresh and turns component events into commands,
// property writes and function calls.

#include "KEL_GUI/MenuSets/GUIMenuSet.h"
#include "Qo/Ucs2.h"

class cMenuButtonComponent;
class cGUIChooserBase;
class cGUISlider;

// The native signatures of the functions options call on their targets.
typedef void tMenuSelectFunction(int);
typedef Qo::PureUcs2 tMenuCaptionFunction(const Qo::PureString&);
typedef bool tMenuQueryFunction(const Qo::PureString&);
typedef int tMenuStepFunction(int, int, cGUIChooserBase*);

class cGUIMenuButtonBase : public cGUIMenuOption {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIMenuOption>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, bool>("OnlineCheck", &D::m_OnlineCheck));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("TableCheck", &D::m_TableCheck));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("UpperCase", &D::m_UpperCase));
    }

    cGUIMenuButtonBase();
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupOption(int index, GUI::cGUIComponent* component, cGUIMenuInterface* menuInterface) override;
    void Refresh(cGUIMenuInterface*) override {}
    bool CheckComponent(GUI::cGUIComponent* component) override;
    void Reset() override;

    // False when a check the button asks for fails: the press then does nothing at all.
    bool PassesChecks(cGUIMenuInterface* menuInterface);

    bool m_OnlineCheck = false;
    bool m_TableCheck = false;
    signed char m_UpperCase = 2;
    cMenuButtonComponent* m_Button = nullptr;
};

// A button running one command of the menu interface.
class cGUIMenuButton : public cGUIMenuButtonBase {
public:
    QO_RTI_MENU_OPTION(cGUIMenuButton)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIMenuButtonBase>(record, p);
        record->AddProperty(new tCommandRTIProperty<D>("Command", &D::m_Command));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("Param", &D::m_Param));
        record->AddProperty(
            new tFixedTextRTIProperty<D, kMenuSetTextLength>("TargetScreen", &D::m_TargetScreen));
    }
    // A command outside 0 to 8 is refused when read.
    template <class D> class tCommandRTIProperty : public tSimpleRTIProperty<D, signed char> {
    public:
        using tSimpleRTIProperty<D, signed char>::tSimpleRTIProperty;
        void SetProperty(cObjectPtr object, signed char value) const override {
            if (value >= 0 && value <= 8)
                tSimpleRTIProperty<D, signed char>::SetProperty(object, value);
            else
                KELMenuLogRefused("Command", value);
        }
    };
    static void KELMenuLogRefused(const char* key, int value);

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void OnEvent(cGUIMenuInterface* menuInterface, int kind) override;

    signed char m_Command = 0;
    signed char m_Param = 0;
    Qo::EmbeddedString<kMenuSetTextLength> m_TargetScreen;
};

// A button whose press, caption, disabled state and visibility are functions of a target.
class cComplexGUIMenuButton : public cGUIMenuButtonBase {
public:
    QO_RTI_MENU_OPTION(cComplexGUIMenuButton)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIMenuButtonBase>(record, p);
        record->AddProperty(new tFixedTextRTIProperty<D, kMenuSetTextLength>("OnSelected", &D::m_OnSelected));
        record->AddProperty(
            new tFixedTextRTIProperty<D, kMenuSetTextLength>("GetCaptionText", &D::m_GetCaptionText));
        record->AddProperty(new tFixedTextRTIProperty<D, kMenuSetTextLength>("IsDisabled", &D::m_IsDisabled));
        record->AddProperty(new tFixedTextRTIProperty<D, kMenuSetTextLength>("IsActive", &D::m_IsActive));
        record->AddProperty(new tSimpleRTIProperty<D, int32_t>("Param", &D::m_Param));
        record->AddProperty(new tClassNameRTIProperty<D>("Target", &D::m_Target));
    }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupOption(int index, GUI::cGUIComponent* component, cGUIMenuInterface* menuInterface) override;
    void Refresh(cGUIMenuInterface* menuInterface) override;
    void OnEvent(cGUIMenuInterface* menuInterface, int kind) override;
    bool IsActive(cGUIMenuInterface* menuInterface) override;

    Qo::EmbeddedString<kMenuSetTextLength> m_OnSelected;
    Qo::EmbeddedString<kMenuSetTextLength> m_GetCaptionText;
    Qo::EmbeddedString<kMenuSetTextLength> m_IsDisabled;
    Qo::EmbeddedString<kMenuSetTextLength> m_IsActive;
    int32_t m_Param = 0;
    const cClassRTIBase* m_Target = nullptr;
};

// A button driven by scripts that run with the option as 'this' and reach the target as
// `Interface` and the component as `Button`.
class cScriptedGUIMenuButton : public cGUIMenuButtonBase {
public:
    QO_RTI_MENU_OPTION(cScriptedGUIMenuButton)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIMenuButtonBase>(record, p);
        record->AddProperty(new tScriptRTIProperty<D>("OnSelected", &D::m_OnSelected));
        record->AddProperty(new tScriptRTIProperty<D>("OnRefresh", &D::m_OnRefresh));
        record->AddProperty(new tScriptRTIProperty<D>("IsActive", &D::m_IsActive));
        record->AddProperty(new tScriptRTIProperty<D>("CheckComponent", &D::m_CheckComponent));
        record->AddProperty(new tClassNameRTIProperty<D>("Target", &D::m_Target));
        record->AddProperty(
            new tManualRTIProperty<D, cObjectPtr>("Interface", nullptr, &D::GetInterfaceObject));
        record->AddProperty(new tManualRTIProperty<D, cObjectPtr>("Button", nullptr, &D::GetButtonObject));
    }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupOption(int index, GUI::cGUIComponent* component, cGUIMenuInterface* menuInterface) override;
    void Refresh(cGUIMenuInterface* menuInterface) override;
    void OnEvent(cGUIMenuInterface* menuInterface, int kind) override;
    bool CheckComponent(GUI::cGUIComponent* component) override;
    bool IsActive(cGUIMenuInterface* menuInterface) override;
    void SetInterface(cGUIMenuInterface* menuInterface) override;

    cObjectPtr GetInterfaceObject() const { return m_Interface; }
    cObjectPtr GetButtonObject() const;
    const cSQRef& Self() { return MenuScriptSelf(m_Self, this, GetClass()); }

    cSQScript m_OnSelected, m_OnRefresh, m_IsActive, m_CheckComponent;
    const cClassRTIBase* m_Target = nullptr;
    cObjectPtr m_Interface;
    cMenuButtonComponent* m_ScriptButton = nullptr;
    cSQRef m_Self;
};

// A chooser showing a list of entries and bound to an int property of the target.
class cGUIMenuChooser : public cGUIMenuOption {
public:
    QO_RTI_MENU_OPTION(cGUIMenuChooser)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIMenuOption>(record, p);
        record->AddProperty(new tFixedTextRTIProperty<D, kMenuSetTextLength>("Property", &D::m_Property));
        record->AddProperty(new tFixedTextRTIProperty<D, kMenuSetTextLength>("IsDisabled", &D::m_IsDisabled));
        record->AddProperty(
            new tFixedTextRTIProperty<D, kMenuSetTextLength>("StepCallback", &D::m_StepCallback));
        record->AddProperty(new tClassNameRTIProperty<D>("Target", &D::m_Target));
    }

    struct sOption {
        Qo::EmbeddedString<kMenuSetKeyLength> m_Key;
        int32_t m_UserData = 0;
    };

    cGUIMenuChooser();
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupOption(int index, GUI::cGUIComponent* component, cGUIMenuInterface* menuInterface) override;
    void Refresh(cGUIMenuInterface* menuInterface) override;
    void OnEvent(cGUIMenuInterface* menuInterface, int kind) override;
    void SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) override;
    void Reset() override;

    // The user value of the chooser's selected entry; false without chooser or selection.
    bool GetSelectedValue(int& out) const;

    Qo::EmbeddedString<kMenuSetTextLength> m_Property;
    Qo::EmbeddedString<kMenuSetTextLength> m_IsDisabled;
    Qo::EmbeddedString<kMenuSetTextLength> m_StepCallback;
    const cClassRTIBase* m_Target = nullptr;
    Qo::DynamicArray<sOption> m_Options;
    cGUIChooserBase* m_Chooser = nullptr;

private:
    void AddEntry(const Qo::PureString& key, int value, const Qo::ConfigNode& node);
};

// A slider bound to a float property of the target.
class cGUIMenuSlider : public cGUIMenuOption {
public:
    QO_RTI_MENU_OPTION(cGUIMenuSlider)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIMenuOption>(record, p);
        record->AddProperty(new tFixedTextRTIProperty<D, kMenuSetTextLength>("Property", &D::m_Property));
        record->AddProperty(new tFixedTextRTIProperty<D, kMenuSetTextLength>("IsDisabled", &D::m_IsDisabled));
        record->AddProperty(new tClassNameRTIProperty<D>("Target", &D::m_Target));
    }
    static constexpr float kTouchEndMargin = 0.07f;

    cGUIMenuSlider();
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupOption(int index, GUI::cGUIComponent* component, cGUIMenuInterface* menuInterface) override;
    void Refresh(cGUIMenuInterface* menuInterface) override;
    void OnEvent(cGUIMenuInterface* menuInterface, int kind) override;
    void Reset() override;

    bool GetValue(float& out) const;

    Qo::EmbeddedString<kMenuSetTextLength> m_Property;
    Qo::EmbeddedString<kMenuSetTextLength> m_IsDisabled;
    const cClassRTIBase* m_Target = nullptr;
    cGUISlider* m_Slider = nullptr;
};
