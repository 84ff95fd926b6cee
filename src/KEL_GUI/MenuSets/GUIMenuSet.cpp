/*
 * Puts one menu at a time onto a shared pool of GUI components and passes their events on.
 * ActivateMenu deactivates the pool, resets and filters the menu's options, then pairs each option
 * that remains with a free component and records that component's id in it. OnEvent later finds
 * the option by this id, and the base option triggers those handlers whose event kind matches.
 * Handlers and scripts reach their target through ResolveMenuTarget at the time they run.
 * ActivateMenu must therefore come before OnEvent and Refresh, which do nothing while no valid
 * menu is current.
 */
#include "KEL_GUI/MenuSets/GUIMenuSet.h"

#include "GUI/GUIBasicComponent.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/MenuSets/GUIMenuOptions.h"

tAbstractClassRTI cGUIMenuInterface::s_ClassRTI(Qo::PureString("cGUIMenuInterface"));
tAbstractClassRTI cGUIMenuOption::s_ClassRTI(Qo::PureString("cGUIMenuOption"));
tAbstractClassRTI cGUIMenuOptionEventHandler::s_ClassRTI(Qo::PureString("cGUIMenuOptionEventHandler"));
tAbstractClassRTI
    cGUIFunctionMenuOptionEventHandler::s_ClassRTI(Qo::PureString("cGUIFunctionMenuOptionEventHandler"));
QO_RTI_DEFINE(cSimpleFunctionMenuEventHandler, "cSimpleFunctionMenuEventHandler");
QO_RTI_DEFINE(cSimpleChooserMenuEventHandler, "cSimpleChooserMenuEventHandler");
QO_RTI_DEFINE(cSimpleSliderMenuEventHandler, "cSimpleSliderMenuEventHandler");
QO_RTI_MENU_DEFINE(cParamOwnerMenuEventHandler, tGUIMenuOptionEventHandlerClassRTI,
                   "cParamOwnerMenuEventHandler");
QO_RTI_DEFINE(cGUIMenuList, "cGUIMenuList");
QO_RTI_DEFINE(cGUIScriptedMenuList, "cGUIScriptedMenuList");
QO_RTI_DEFINE(cGUIMenuSet, "cGUIMenuSet");

namespace {

// An abstract record is built from its name alone, without an init function, so this parent link
// is added by hand. Static objects of one source file are constructed in order of definition, so
// both records above exist by the time the lambda runs.
const bool kAbstractParents = [] {
    cGUIFunctionMenuOptionEventHandler::s_ClassRTI.m_Parents.add(&cGUIMenuOptionEventHandler::s_ClassRTI);
    return true;
}();

constexpr float kAutoDelayStep = 0.05f;

} // namespace

// ---- targets and scripts ----

cObjectPtr ResolveMenuTarget(cGUIMenuInterface* menuInterface, const cClassRTIBase* targetClass) {
    if (menuInterface == nullptr || targetClass == nullptr)
        return cObjectPtr();
    // The cast to void* gives the address of the complete object, which is what the record from
    // GetClass describes. The cGUIMenuInterface pointer itself may differ from it under multiple
    // inheritance.
    const cObjectPtr self(dynamic_cast<void*>(menuInterface), menuInterface->GetClass());
    if (self.IsInstanceOf(targetClass))
        return self;
    return self.GetInterface(targetClass);
}

// While the VM is closed the reference stays null and a later call tries again. Once made, it is
// kept in the caller's own member and reused.
cSQRef& MenuScriptSelf(cSQRef& self, void* object, cClassRTIBase* record) {
    if (self.IsNull() && gSQVM.GetVM() != nullptr)
        self = gSQVM.CreateObjectRef(cObjectPtr(object, record));
    return self;
}

// ---- handlers ----

void cSimpleFunctionMenuEventHandler::Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface) {
    const cObjectPtr target = ResolveMenuTarget(menuInterface, m_Target);
    if (option != nullptr && !target.IsNull())
        target.CallVoidFunction<int>(m_Function, int(option->m_ComponentId));
}

// The value is read from the chooser when the event fires. A null option, an option of another
// kind or a chooser without a selection ends in no call.
void cSimpleChooserMenuEventHandler::Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface) {
    auto* chooser = dynamic_cast<cGUIMenuChooser*>(option);
    int value = 0;
    if (chooser == nullptr || !chooser->GetSelectedValue(value))
        return;
    const cObjectPtr target = ResolveMenuTarget(menuInterface, m_Target);
    if (!target.IsNull())
        target.CallVoidFunction<int>(m_Function, value);
}

void cSimpleSliderMenuEventHandler::Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface) {
    auto* slider = dynamic_cast<cGUIMenuSlider*>(option);
    float value = 0;
    if (slider == nullptr || !slider->GetValue(value))
        return;
    const cObjectPtr target = ResolveMenuTarget(menuInterface, m_Target);
    if (!target.IsNull())
        target.CallVoidFunction<float>(m_Function, value);
}

void cParamOwnerMenuEventHandler::Trigger(cGUIMenuOption*, cGUIMenuInterface* menuInterface) {
    const cObjectPtr target = ResolveMenuTarget(menuInterface, m_Target);
    // The handler keeps ownership of m_Param after the call, so the called function must not
    // delete it. A missing target is passed over silently; only a refused call is logged.
    if (!target.IsNull() && !target.CallVoidFunction<cObjectPtr>(m_Function, m_Param))
        KELGUILogWarning("menu handler: %n does not take this parameter; nothing called", m_Function);
}

void cParamOwnerMenuEventHandler::SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) {
    if (node.name != "Param" || serializer == nullptr)
        return;
    if (!node.value.isStruct()) {
        KELGUILogWarning("menu handler: \"Param\" is not a group; ignored");
        return;
    }
    // a second "Param" replaces the first, which would otherwise be lost
    const cObjectPtr created = serializer->CreateObject(node);
    // Creating comes before deleting, so a group that yields no object leaves the earlier
    // parameter in place.
    if (created.IsNull())
        return;
    m_Param.Delete();
    m_Param = created;
}

// ---- options ----

void cGUIMenuOption::OnEvent(cGUIMenuInterface* menuInterface, int kind) {
    for (int i = 0; i < m_EventHandlers.count; ++i) {
        cGUIMenuOptionEventHandler* handler = m_EventHandlers[i];
        if (handler != nullptr && handler->m_Event == kind)
            handler->Trigger(this, menuInterface);
    }
}

// An option configured without a component class matches nothing here and so is not placed.
bool cGUIMenuOption::CheckComponent(GUI::cGUIComponent* component) {
    if (component == nullptr || m_Component == nullptr)
        return false;
    return component->GetClass()->IsInstanceOf(m_Component);
}

// OnEvent refuses negative ids and Refresh skips null components, so a reset option stays silent
// until it is placed again.
void cGUIMenuOption::Reset() {
    m_ComponentId = -1;
    m_ComponentPtr = nullptr;
}

// Any delay above -0.5 is used as it stands, including 0. The default of -1 selects the automatic
// delay, which for index 3 is 3 * 0.05 = 0.15.
float cGUIMenuOption::AnimationDelay(int index) const {
    return m_Delay > -0.5f ? m_Delay : kAutoDelayStep * float(index);
}

// The id is checked before it is narrowed, as 200 would become -56 in a signed char. The pointer
// is kept even then, so such an option is still refreshed but gets no events.
void cGUIMenuOption::RecordComponent(GUI::cGUIComponent* component) {
    m_ComponentPtr = component;
    const int id = component != nullptr ? component->GetID() : -1;
    m_ComponentId = static_cast<signed char>(id >= 0 && id <= kMenuSetMaxComponentId ? id : -1);
}

// ---- menus ----

void cGUIScriptedMenuList::SetInterface(cGUIMenuInterface* menuInterface) {
    m_Interface = ResolveMenuTarget(menuInterface, m_Target);
}

// The target is resolved first because the script reads it through the "Interface" property.
void cGUIScriptedMenuList::PreActivate(cGUIMenuInterface* menuInterface) {
    SetInterface(menuInterface);
    if (m_OnPreActivate.IsCompiled())
        m_OnPreActivate.Run(MenuScriptSelf(m_Self, this, GetClass()));
}

// ---- the set ----

void cGUIMenuSet::PlaceComponent(GUI::cGUIComponent* component, const Qo::PureString& dummyName) {
    auto* basic = dynamic_cast<cBasicGUIComponent*>(component);
    if (basic == nullptr)
        return;
    if (auto* model = dynamic_cast<cGUIQOModelNode*>(basic->m_NodeOwner.m_Node))
        model->SetPositionDummyName(dummyName);
}

void cGUIMenuSet::ActivateMenu(int n, int orientation, GUI::cGUIComponent* const* components, int count) {
    for (int i = 0; i < count; ++i)
        if (components[i] != nullptr)
            components[i]->Deactivated();
    // The pool is already deactivated here, and m_CurrentMenu keeps its earlier value.
    if (n < 0 || n >= m_Menus.count || m_Menus[n] == nullptr) {
        if (m_Interface != nullptr)
            m_Interface->NavBack(0);
        return;
    }
    m_CurrentMenu = n;
    cGUIMenuList* menu = m_Menus[n];
    menu->PreActivate(m_Interface);

    int collected = 0;
    int sum = 0;
    for (int i = 0; i < menu->m_Options.count; ++i) {
        cGUIMenuOption* option = menu->m_Options[i];
        if (option == nullptr)
            continue;
        // Every option is reset, even one that is then left out, so that no component id from an
        // earlier activation can still match in OnEvent.
        option->Reset();
        option->SetInterface(m_Interface);
        if (option->IsActive(m_Interface) && collected < kMenuSetMaxOptions) {
            m_Collected[collected++] = option;
            sum += option->m_Size;
        }
    }

    // The configured number is one less than the count of positions: 9 gives 10.
    const int positions = ((orientation == 0 || orientation == 2) ? m_DummyNum : m_DummyNumP) + 1;
    if (sum > positions && menu->m_OverflowAllowed)
        while (collected > 0 && sum > positions)
            sum -= m_Collected[--collected]->m_Size;
    // With 10 positions and three options of size 2, centering starts (10 - 6) / 2 = 2 positions
    // after m_FirstDummy. A sum above the count moves the start before it, so the position can be
    // negative.
    int position = m_FirstDummy;
    if (m_AlignCenter)
        position += (positions - sum) / 2;

    cGUIMenuOption* focusOption = nullptr;
    int placed = 0;
    for (int i = 0; i < collected; ++i) {
        cGUIMenuOption* option = m_Collected[i];
        // The default counts collected options, not configured ones. If the first of three is
        // inactive, a default of 1 means the third.
        if (i == menu->m_DefaultSelected)
            focusOption = option;
        GUI::cGUIComponent* component = nullptr;
        for (int c = 0; c < count && component == nullptr; ++c)
            if (components[c] != nullptr && !components[c]->IsFlagSet(GUI::ComponentFlag_Active) &&
                option->CheckComponent(components[c]))
                component = components[c];
        // An option without a matching component uses up neither a position nor a setup index.
        if (component == nullptr)
            continue;
        // the position at least two digits, zero-padded
        char digits[12];
        // Digits are produced lowest first and then reversed: 5 becomes "05", 12 stays "12" and -3
        // becomes "-03".
        int length = 0;
        unsigned value = unsigned(position < 0 ? -position : position);
        char reversed[12];
        int r = 0;
        do {
            reversed[r++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        if (r < 2)
            reversed[r++] = '0';
        if (position < 0)
            digits[length++] = '-';
        while (r > 0)
            digits[length++] = reversed[--r];
        // The extra character lets a name that is too long measure above the limit instead of
        // passing as a cut one.
        Qo::EmbeddedString<kMenuSetDummyNameLength + 1> name;
        name.format(m_DummyNameFormat, Qo::PureString(digits, length));
        if (name.getLength() <= kMenuSetDummyNameLength)
            PlaceComponent(component, name);
        else
            KELGUILogWarning(
                "menu set: the dummy name for position %n is longer than 32 characters; not placed",
                Qo::fs32(position));
        option->SetupOption(placed, component, m_Interface);
        component->Activate();
        ++placed;
        position += option->m_Size;
    }
    for (int i = 0; i < collected; ++i)
        m_Collected[i] = nullptr;

    if (m_Interface == nullptr)
        return;
    GUI::cGUIComponent* focus = nullptr;
    if (focusOption != nullptr && focusOption->m_ComponentId >= 0)
        for (int c = 0; c < count && focus == nullptr; ++c)
            if (components[c] != nullptr && components[c]->GetID() == focusOption->m_ComponentId)
                focus = components[c];
    // When the default option has no recorded id, the same number is used as an index into the
    // pool.
    if (focus == nullptr && menu->m_DefaultSelected < count)
        focus = components[menu->m_DefaultSelected];
    if (focus != nullptr)
        m_Interface->SetDefaultFocused(focus);
}

// The range check also keeps the -1 of unplaced options from matching. The loop ends right after
// the option's handler returns, so the handler may activate another menu.
void cGUIMenuSet::OnEvent(int componentId, int kind) {
    if (m_CurrentMenu < 0 || m_CurrentMenu >= m_Menus.count || m_Menus[m_CurrentMenu] == nullptr)
        return;
    if (componentId < 0 || componentId > kMenuSetMaxComponentId)
        return;
    for (cGUIMenuOption* option : m_Menus[m_CurrentMenu]->m_Options)
        if (option != nullptr && option->m_ComponentId == componentId) {
            option->OnEvent(m_Interface, kind);
            return;
        }
}

void cGUIMenuSet::Refresh() {
    if (m_CurrentMenu < 0 || m_CurrentMenu >= m_Menus.count || m_Menus[m_CurrentMenu] == nullptr)
        return;
    for (cGUIMenuOption* option : m_Menus[m_CurrentMenu]->m_Options)
        if (option != nullptr && option->GetComponent() != nullptr)
            option->Refresh(m_Interface);
}
