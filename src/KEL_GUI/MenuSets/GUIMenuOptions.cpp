/*
 * Turns menu entries described by configuration into working buttons, choosers and sliders on
 * components that can be reused. CheckComponent says whether a component fits, SetupOption takes
 * it over and fills it, and Refresh brings in the current state, from a target object or through a
 * script. OnEvent goes the other way: it runs a command, function or script, or writes the chosen
 * value to the target, before the base class gets the event. Target functions and properties are
 * found by name, so an option needs no knowledge of its target's type.
 */
#include "KEL_GUI/MenuSets/GUIMenuOptions.h"

#include "App/Applet.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/Components/GUISlider.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/KELGUILog.h"
#include "Qo/Texture.h"

tAbstractClassRTI cGUIMenuButtonBase::s_ClassRTI(Qo::PureString("cGUIMenuButtonBase"));
QO_RTI_MENU_DEFINE(cGUIMenuButton, tGUIMenuOptionClassRTI, "cGUIMenuButton");
QO_RTI_MENU_DEFINE(cComplexGUIMenuButton, tGUIMenuOptionClassRTI, "cComplexGUIMenuButton");
QO_RTI_MENU_DEFINE(cScriptedGUIMenuButton, tGUIMenuOptionClassRTI, "cScriptedGUIMenuButton");
QO_RTI_MENU_DEFINE(cGUIMenuChooser, tGUIMenuOptionClassRTI, "cGUIMenuChooser");
QO_RTI_MENU_DEFINE(cGUIMenuSlider, tGUIMenuOptionClassRTI, "cGUIMenuSlider");

namespace {

// Adds the parent class during static initialisation. It must stay below the definition of
// cGUIMenuButtonBase::s_ClassRTI: statics of one source file are built in the order of their
// definitions, and the parent list has to exist before something is added to it.
const bool kAbstractParents = [] {
    cGUIMenuButtonBase::s_ClassRTI.m_Parents.add(&cGUIMenuOption::s_ClassRTI);
    return true;
}();

// Enable or disable by the target's IsDisabled(name) when the option names that function.
void ApplyDisabled(GUI::cGUIComponent* component, const cObjectPtr& target, const Qo::PureString& function,
                   const Qo::PureString& argument) {
    // Without a function name or a target the component is enabled, which also undoes a Disable
    // left from an earlier use. Callers pass their action or property name as the argument, so one
    // function of the target can answer for several options.
    bool disabled = false;
    if (!function.isEmpty() && !target.IsNull())
        target.CallFunction<bool, const Qo::PureString&>(function, disabled, argument);
    if (disabled)
        component->Disable();
    else
        component->Enable();
}

} // namespace

void cGUIMenuButton::KELMenuLogRefused(const char* key, int value) {
    KELGUILogWarning("menu option: %n %n is outside 0 to 8; ignored", Qo::PureString(key), Qo::fs32(value));
}

// ---- button base ----

cGUIMenuButtonBase::cGUIMenuButtonBase() {
    m_Component = &cMenuButtonComponent::s_ClassRTI;
}

void cGUIMenuButtonBase::SetupOption(int index, GUI::cGUIComponent* component,
                                     cGUIMenuInterface* menuInterface) {
    m_Button = dynamic_cast<cMenuButtonComponent*>(component);
    if (m_Button != nullptr) {
        m_Button->SetCaption(m_Caption.getPureString());
        m_Button->SetTooltip(m_Tooltip.getPureString());
        m_Button->SetAnimDelay(AnimationDelay(index));
    }
    RecordComponent(component);
    Refresh(menuInterface);
}

bool cGUIMenuButtonBase::CheckComponent(GUI::cGUIComponent* component) {
    if (!cGUIMenuOption::CheckComponent(component))
        return false;
    // A value of 2 accepts either case. Otherwise the caption node must match: 1 refuses a caption
    // that is not turned to upper case, and 0 refuses one that is. A component without such a text
    // node counts as not upper case, so it fits 0 but not 1.
    if (m_UpperCase == 2)
        return true;
    auto* button = dynamic_cast<cMenuButtonComponent*>(component);
    auto* caption = button != nullptr ? dynamic_cast<cGUIQOTextNode*>(button->m_Caption.m_Node) : nullptr;
    const bool upper = caption != nullptr && caption->m_ToUpperCase;
    return upper == (m_UpperCase != 0);
}

void cGUIMenuButtonBase::Reset() {
    cGUIMenuOption::Reset();
    m_Button = nullptr;
}

// Asks just for the checks that the option has switched on. A missing interface fails a check that
// is on, but does not matter when both are off. CheckTable is not asked once the online check has
// failed.
bool cGUIMenuButtonBase::PassesChecks(cGUIMenuInterface* menuInterface) {
    if (m_OnlineCheck && (menuInterface == nullptr || !menuInterface->CheckOnline(this)))
        return false;
    if (m_TableCheck && (menuInterface == nullptr || !menuInterface->CheckTable()))
        return false;
    return true;
}

// ---- command button ----

void cGUIMenuButton::OnEvent(cGUIMenuInterface* menuInterface, int kind) {
    if (kind == MenuEvent_Pressed) {
        // A refused press ends here, so the base class does not see it either. A press that passes
        // without an interface runs no command but still goes on to the base.
        if (!PassesChecks(menuInterface))
            return;
        if (menuInterface != nullptr)
            switch (m_Command) {
            case 0:
                menuInterface->NavToScreen(m_TargetScreen, m_Param);
                break;
            case 1:
                menuInterface->NavBack(m_Param);
                break;
            case 2:
                menuInterface->StartPurchase(m_Param);
                break;
            case 3:
                menuInterface->StartGame(m_Param);
                break;
            case 5:
                menuInterface->OpenEula();
                break;
            case 6:
                menuInterface->OpenPrivacyPolicy();
                break;
            case 7:
                menuInterface->OpenCodeOfConduct();
                break;
            case 8:
                menuInterface->RestorePurchases();
                break;
            default:
                break;
            }
    }
    cGUIMenuOption::OnEvent(menuInterface, kind);
}

// ---- complex button ----

void cComplexGUIMenuButton::SetupOption(int index, GUI::cGUIComponent* component,
                                        cGUIMenuInterface* menuInterface) {
    m_Button = dynamic_cast<cMenuButtonComponent*>(component);
    RecordComponent(component);
    if (m_Button != nullptr)
        m_Button->SetAnimDelay(AnimationDelay(index));
    if (component != nullptr)
        component->Activate();
    Refresh(menuInterface);
}

void cComplexGUIMenuButton::Refresh(cGUIMenuInterface* menuInterface) {
    if (m_Button == nullptr)
        return;
    const cObjectPtr target = ResolveMenuTarget(menuInterface, m_Target);
    ApplyDisabled(m_Button, target, m_IsDisabled, m_OnSelected);
    Qo::PureUcs2 text;
    // The target's function gets m_OnSelected as its argument, so one function can make the
    // captions of several buttons. m_Caption steps in when no function is named, there is no
    // target or the call fails.
    if (m_GetCaptionText.getLength() > 0 && !target.IsNull() &&
        target.CallFunction<Qo::PureUcs2, const Qo::PureString&>(m_GetCaptionText, text, m_OnSelected))
        m_Button->SetCaption(text, true);
    else
        m_Button->SetCaption(m_Caption.getPureString());
}

void cComplexGUIMenuButton::OnEvent(cGUIMenuInterface* menuInterface, int kind) {
    if (kind == MenuEvent_Pressed) {
        if (!PassesChecks(menuInterface))
            return;
        const cObjectPtr target = ResolveMenuTarget(menuInterface, m_Target);
        if (m_OnSelected.getLength() > 0 && !target.IsNull())
            target.CallVoidFunction<int>(m_OnSelected, int(m_Param));
    }
    cGUIMenuOption::OnEvent(menuInterface, kind);
}

// An option that names no function, or has no target, counts as active.
bool cComplexGUIMenuButton::IsActive(cGUIMenuInterface* menuInterface) {
    bool active = true;
    const cObjectPtr target = ResolveMenuTarget(menuInterface, m_Target);
    if (m_IsActive.getLength() > 0 && !target.IsNull())
        target.CallFunction<bool, const Qo::PureString&>(m_IsActive, active, m_OnSelected);
    return active;
}

// ---- scripted button ----

cObjectPtr cScriptedGUIMenuButton::GetButtonObject() const {
    if (m_ScriptButton == nullptr)
        return cObjectPtr();
    // The cast to void* gives the address of the complete object, to go with the class from
    // GetClass. A plain cMenuButtonComponent pointer could hold another address if the real class
    // has several bases.
    return cObjectPtr(dynamic_cast<void*>(m_ScriptButton), m_ScriptButton->GetClass());
}

void cScriptedGUIMenuButton::SetInterface(cGUIMenuInterface* menuInterface) {
    m_Interface = ResolveMenuTarget(menuInterface, m_Target);
}

void cScriptedGUIMenuButton::SetupOption(int index, GUI::cGUIComponent* component,
                                         cGUIMenuInterface* menuInterface) {
    // The target and m_ScriptButton are set before Refresh, because the script it runs is given
    // this option and may ask for either.
    SetInterface(menuInterface);
    m_Button = dynamic_cast<cMenuButtonComponent*>(component);
    m_ScriptButton = m_Button;
    if (m_Button != nullptr)
        m_Button->SetAnimDelay(AnimationDelay(index));
    RecordComponent(component);
    if (component != nullptr)
        component->Activate();
    Refresh(menuInterface);
}

void cScriptedGUIMenuButton::Refresh(cGUIMenuInterface*) {
    if (m_ScriptButton != nullptr && m_OnRefresh.IsCompiled())
        m_OnRefresh.Run(Self());
}

void cScriptedGUIMenuButton::OnEvent(cGUIMenuInterface* menuInterface, int kind) {
    if (kind == MenuEvent_Pressed) {
        if (!PassesChecks(menuInterface))
            return;
        if (m_OnSelected.IsCompiled())
            m_OnSelected.Run(Self());
    }
    cGUIMenuOption::OnEvent(menuInterface, kind);
}

bool cScriptedGUIMenuButton::IsActive(cGUIMenuInterface*) {
    bool active = true;
    if (m_IsActive.IsCompiled())
        m_IsActive.Run(Self(), active);
    return active;
}

bool cScriptedGUIMenuButton::CheckComponent(GUI::cGUIComponent* component) {
    if (!cGUIMenuButtonBase::CheckComponent(component))
        return false;
    if (!m_CheckComponent.IsCompiled())
        return true;
    // The candidate takes the place of the option's button while the script runs, so
    // GetButtonObject returns the candidate. The former button is put back whatever the answer,
    // since a check must not take the component over. A candidate of another class shows up as
    // null.
    cMenuButtonComponent* kept = m_ScriptButton;
    m_ScriptButton = dynamic_cast<cMenuButtonComponent*>(component);
    bool fits = true;
    m_CheckComponent.Run(Self(), fits);
    m_ScriptButton = kept;
    return fits;
}

// ---- chooser ----

cGUIMenuChooser::cGUIMenuChooser() {
    m_Component = &cGUIChooserBase::s_ClassRTI;
}

void cGUIMenuChooser::Reset() {
    cGUIMenuOption::Reset();
    m_Chooser = nullptr;
}

void cGUIMenuChooser::AddEntry(const Qo::PureString& key, int value, const Qo::ConfigNode& node) {
    // A key of exactly the limit is kept; a longer one loses the whole entry rather than being cut
    // to a different key. An empty key passes and marks an entry that SetupOption shows as a
    // number.
    if (key.getLength() > kMenuSetKeyLength) {
        KELGUILogWarning("menu chooser: a key of \"%n\" is longer than 32 characters; entry dropped",
                         node.name);
        return;
    }
    sOption option;
    option.m_Key.set(key);
    option.m_UserData = value;
    m_Options.add(option);
}

// Reads three ways of listing entries: keys made from a pattern, pairs of Key and UserData, and
// bare numbers. Entries add up across nodes, as nothing is cleared here. In the two lists a bad
// entry is dropped and the rest kept; a pattern with a missing part is dropped whole.
void cGUIMenuChooser::SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) {
    auto valueOf = [serializer](const Qo::ConfigValue& v) -> const Qo::ConfigValue& {
        return serializer != nullptr ? serializer->GetValue(v) : v;
    };
    auto intOf = [](const Qo::ConfigValue& v, int& out) {
        return v.isString() && RTIConvertText(v.getString(), out);
    };
    if (node.name == "OptionsPattern") {
        const Qo::Config* group = node.value.getStruct();
        int num = 0;
        const Qo::ConfigValue* key = group != nullptr ? group->findConfigValue("Key") : nullptr;
        const Qo::ConfigValue* count = group != nullptr ? group->findConfigValue("Num") : nullptr;
        if (key == nullptr || count == nullptr || !intOf(valueOf(*count), num) || !valueOf(*key).isString()) {
            KELGUILogWarning("menu chooser: \"OptionsPattern\" needs Num and Key; ignored");
            return;
        }
        // The running number goes into the key and is also the value: Num 3 with the Key "Level%n"
        // gives Level0, Level1 and Level2 with the values 0, 1 and 2. A Num of 0 or less adds
        // nothing, and the cap of 1024 bounds a mistaken count.
        for (int i = 0; i < num && i < 1024; ++i) {
            Qo::EmbeddedString<kMenuSetKeyLength + 1> formatted;
            formatted.format(valueOf(*key).getString(), Qo::fs32(i));
            AddEntry(formatted, i, node);
        }
    } else if (node.name == "Options") {
        for (int i = 0; i < node.value.getCount(); ++i) {
            const Qo::Config* group = node.value[i].getStruct();
            if (group == nullptr)
                continue;
            const Qo::ConfigValue* key = group->findConfigValue("Key");
            const Qo::ConfigValue* data = group->findConfigValue("UserData");
            int value = 0;
            if (key == nullptr || data == nullptr || !valueOf(*key).isString() ||
                !intOf(valueOf(*data), value)) {
                KELGUILogWarning(
                    "menu chooser: an entry of \"Options\" needs Key and a number as UserData; dropped");
                continue;
            }
            AddEntry(valueOf(*key).getString(), value, node);
        }
    } else if (node.name == "NumericOptions") {
        for (int i = 0; i < node.value.getCount(); ++i) {
            int value = 0;
            if (intOf(valueOf(node.value[i]), value))
                AddEntry(Qo::PureString(), value, node);
            else
                KELGUILogWarning("menu chooser: an entry of \"NumericOptions\" is not a number; dropped");
        }
    }
}

void cGUIMenuChooser::SetupOption(int index, GUI::cGUIComponent* component,
                                  cGUIMenuInterface* menuInterface) {
    m_Chooser = dynamic_cast<cGUIChooserBase*>(component);
    if (m_Chooser != nullptr) {
        // A reused chooser, or a second set-up, would otherwise collect the entries of both uses.
        m_Chooser->RemoveOptions();
        for (const sOption& entry : m_Options) {
            if (entry.m_Key.getLength() > 0) {
                m_Chooser->AddOption(entry.m_Key, entry.m_UserData);
            } else {
                // An empty key gives AddOption nothing to look up, so the entry is built here: its
                // text is what getScoreString makes of the number, and the number itself becomes
                // its value.
                cGUIChooserBase::sOption literal;
                unsigned short units[64];
                Qo::StaticUcs2 text(units, 64);
                getScoreString(entry.m_UserData, text);
                literal.m_Text.setLength(0);
                for (int u = 0; u < text.getLength() && u < literal.m_Text.getCapacity(); ++u)
                    literal.m_Text.getBuffer()[u] = text.getUnits()[u];
                literal.m_Text.setLength(text.getLength() < 64 ? text.getLength() : 64);
                literal.m_StringIndex = -1;
                literal.m_Value = entry.m_UserData;
                m_Chooser->m_Options.add(literal);
            }
        }
        m_Chooser->SetCaptionKey(m_Caption);
        m_Chooser->SetTooltipKey(m_Tooltip);
        m_Chooser->m_Delay = AnimationDelay(index);
        // Cleared first, so that a reused chooser does not go on calling an earlier option's
        // target when this option has no callback.
        m_Chooser->m_StepCallback = cGUIChooserBase::tStepCallback();
        const cObjectPtr target = ResolveMenuTarget(menuInterface, m_Target);
        if (m_StepCallback.getLength() > 0 && !target.IsNull()) {
            // The cast also checks the signature: a missing property or a function of another type
            // leaves the callback empty. The callback is bound to the target's object pointer, so
            // the target has to live as long as the chooser can step.
            auto* function =
                dynamic_cast<tRTIFunctionProperty<tMenuStepFunction>*>(target.GetProperty(m_StepCallback));
            if (function != nullptr)
                m_Chooser->m_StepCallback =
                    cGUIChooserBase::tStepCallback(target.object, function->m_Trampoline);
        }
    }
    RecordComponent(component);
    Refresh(menuInterface);
}

void cGUIMenuChooser::Refresh(cGUIMenuInterface* menuInterface) {
    if (m_Chooser == nullptr)
        return;
    const cObjectPtr target = ResolveMenuTarget(menuInterface, m_Target);
    int value = 0;
    // Selects by value, not by position: a property of 20 picks the entry whose UserData is 20. If
    // the property cannot be read, the selection is left as it was.
    if (!target.IsNull() && target.GetValue(m_Property, value))
        m_Chooser->SetSelectedByData(value);
    ApplyDisabled(m_Chooser, target, m_IsDisabled, m_Property);
}

bool cGUIMenuChooser::GetSelectedValue(int& out) const {
    if (m_Chooser == nullptr || m_Chooser->GetSelected() < 0)
        return false;
    out = m_Chooser->GetSelectedData();
    return true;
}

void cGUIMenuChooser::OnEvent(cGUIMenuInterface* menuInterface, int kind) {
    int value = 0;
    // The entry's value is written, not its index: a second entry with UserData 20 stores 20.
    // Writing needs an m_Target of the option's own, a test that Refresh does not make. The base
    // class gets the event after the write and so finds the target up to date.
    if (kind == MenuEvent_ValueChanged && m_Target != nullptr && GetSelectedValue(value)) {
        const cObjectPtr target = ResolveMenuTarget(menuInterface, m_Target);
        if (!target.IsNull())
            target.SetValue(m_Property, value);
    }
    cGUIMenuOption::OnEvent(menuInterface, kind);
}

// ---- slider ----

cGUIMenuSlider::cGUIMenuSlider() {
    m_Component = &cGUISlider::s_ClassRTI;
}

void cGUIMenuSlider::Reset() {
    cGUIMenuOption::Reset();
    m_Slider = nullptr;
}

void cGUIMenuSlider::SetupOption(int index, GUI::cGUIComponent* component, cGUIMenuInterface* menuInterface) {
    m_Slider = dynamic_cast<cGUISlider*>(component);
    if (m_Slider != nullptr) {
        m_Slider->SetCaptionKey(m_Caption);
        m_Slider->SetTooltipKey(m_Tooltip);
        m_Slider->m_Delay = AnimationDelay(index);
        m_Slider->m_Descriptor.m_Margin = kTouchEndMargin;
    }
    RecordComponent(component);
    Refresh(menuInterface);
}

void cGUIMenuSlider::Refresh(cGUIMenuInterface* menuInterface) {
    if (m_Slider == nullptr)
        return;
    const cObjectPtr target = ResolveMenuTarget(menuInterface, m_Target);
    float value = 0;
    // A property that cannot be read as a float leaves the slider where it is; whether it is
    // enabled is still brought up to date below.
    if (!target.IsNull() && target.GetValue(m_Property, value))
        m_Slider->SetValue(value);
    ApplyDisabled(m_Slider, target, m_IsDisabled, m_Property);
}

bool cGUIMenuSlider::GetValue(float& out) const {
    if (m_Slider == nullptr)
        return false;
    out = m_Slider->GetValue();
    return true;
}

void cGUIMenuSlider::OnEvent(cGUIMenuInterface* menuInterface, int kind) {
    float value = 0;
    // Unlike the chooser, this also writes while the value is still changing, so the target
    // follows the slider during a drag.
    if ((kind == MenuEvent_ValueChanged || kind == MenuEvent_ValueChanging) && m_Target != nullptr &&
        GetValue(value)) {
        const cObjectPtr target = ResolveMenuTarget(menuInterface, m_Target);
        if (!target.IsNull())
            target.SetValue(m_Property, value);
    }
    cGUIMenuOption::OnEvent(menuInterface, kind);
}
