/*
 * Drives button lamps through one controller per registered lamp list. AddHandler creates the
 * controller on the list's first lamp and stores it under the list's id. On, Off, Blink, Release
 * and SetState lead to Change, which finds the entry, drops repeated states and applies the
 * matching program. Saved states are replayed by PostLoad through SetState, so a list has to be
 * registered before that call for its state to come back.
 */
#include "ZIvozo/MOK/Lights/ButtonLamps.h"

#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/Lights/LightControllers.h"

namespace {

typedef GLMapPVP<GLStr, int, GLStringPVP, GLIntPVP> StatePVP;

Qo::PureString Text(const GLStr& s) {
    return Qo::PureString(s.GetText(), s.GetLength());
}

} // namespace

GL_IMPLEMENT_TARGET(GlobalLampOnOffHandler)

void GlobalLampOnOffHandler::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "GlobalLampOnOffHandler",
                   &GlobalLampOnOffHandler::Create, false);
    static StatePVP stateProvider;
    desc.AddProperty<&GlobalLampOnOffHandler::SetState_, &GlobalLampOnOffHandler::GetState_>(
        "State", &stateProvider, 3);
    static GLObjectPVPLampFx onProvider, offProvider, blinkProvider;
    desc.AddProperty<&GlobalLampOnOffHandler::SetOnFx, &GlobalLampOnOffHandler::GetOnFx>("OnFx", &onProvider,
                                                                                         2);
    desc.AddProperty<&GlobalLampOnOffHandler::SetOffFx, &GlobalLampOnOffHandler::GetOffFx>("OffFx",
                                                                                           &offProvider, 2);
    desc.AddProperty<&GlobalLampOnOffHandler::SetBlinkFx, &GlobalLampOnOffHandler::GetBlinkFx>(
        "BlinkFx", &blinkProvider, 2);
    static GLInt64PVP priorityProvider(7);
    desc.AddProperty<&GlobalLampOnOffHandler::Setpriority, &GlobalLampOnOffHandler::Getpriority>(
        "priority", &priorityProvider, 2);
    GLTarget::RegisterTarget(&desc);
}

GlobalLampOnOffHandler::LHEntry* GlobalLampOnOffHandler::FindEntry(LampListBase* list) {
    if (!list)
        return nullptr;
    // The key is the list's id, not its address, which lets a saved state find its entry again
    // after a load.
    const int i = m_Entries.Find(list->id);
    return i >= 0 ? &m_Entries[i].value : nullptr;
}

void GlobalLampOnOffHandler::AddHandler(LampListBase* list) {
    if (!list)
        return;
    GLLight* lamp = list->GetLampNum() > 0 ? list->GetLamp(0) : nullptr;
    if (!lamp) {
        log_table.log_(Qo::LogLevel_ERROR, "button lamps: the list %n has no lamp", Text(list->id));
        return;
    }
    // The low 32 bits of the priority are used. Passing a non-empty id as the name makes
    // GetController build a new controller instead of sharing one of equal priority.
    SimpleLightController* controller =
        SingleLightController::GetController(this, lamp, int(uint32_t(uint64_t(m_priority))), id);
    if (!controller)
        return;
    if (LHEntry* entry = FindEntry(list)) {
        entry->controller = controller;
        // State 0 goes with a controller that GetController leaves switched off, so an Off right
        // after registering counts as a repeat and runs no program.
        entry->state = 0;
        return;
    }
    m_Entries.Add(list->id, LHEntry{controller, 0});
}

int GlobalLampOnOffHandler::Change(LampListBase* list, int state, LampFx* program) {
    LHEntry* entry = FindEntry(list);
    if (!entry || entry->state == state)
        return state;
    entry->state = state;
    if (state == -1) {
        AllLightController::SwitchOn(entry->controller, false);
        return state;
    }
    AllLightController::SwitchOn(entry->controller, true);
    // The second argument is fixed at true here, while LampHandler derives it from autoOff and the
    // priority.
    if (program)
        program->Apply(entry->controller, true);
    return state;
}

int GlobalLampOnOffHandler::On(LampListBase* list) {
    return Change(list, 1, m_OnFx);
}

int GlobalLampOnOffHandler::Off(LampListBase* list) {
    return Change(list, 0, m_OffFx);
}

int GlobalLampOnOffHandler::Blink(LampListBase* list) {
    return Change(list, 2, m_BlinkFx);
}

int GlobalLampOnOffHandler::Release(LampListBase* list) {
    return Change(list, -1, nullptr);
}

void GlobalLampOnOffHandler::SetState(LampListBase* list, int state) {
    // Numbers outside -1 to 2 fall through to the default and do nothing, which also covers values
    // replayed from saved data.
    switch (state) {
    case 0:
        Off(list);
        break;
    case 1:
        On(list);
        break;
    case 2:
        Blink(list);
        break;
    case -1:
        Release(list);
        break;
    default:
        break;
    }
}

// Switches the controllers off directly instead of through Change, so no program runs. The entries
// stay registered.
void GlobalLampOnOffHandler::Reset() {
    for (int i = 0; i < m_Entries.GetCount(); ++i) {
        AllLightController::SwitchOn(m_Entries[i].value.controller, false);
        m_Entries[i].value.state = 0;
    }
}

void GlobalLampOnOffHandler::PreSave() {
    // m_State only carries data for the State property: it is refilled here and emptied at the end
    // of PostLoad.
    m_State.Clear();
    for (int i = 0; i < m_Entries.GetCount(); ++i)
        m_State.Add(m_Entries[i].key, m_Entries[i].value.state);
}

bool GlobalLampOnOffHandler::PostLoad() {
    for (int i = 0; i < m_State.GetCount(); ++i) {
        if (m_Entries.Find(m_State[i].key) < 0)
            continue;
        // The saved map holds ids, so the object is looked up again and its type checked before
        // the cast to LampListBase.
        GLTarget* object = engine ? engine->FindObjectByID(m_State[i].key) : nullptr;
        if (object && GLTarget::IsInstanceOf(object->desc, Qo::PureString("LampListBase")))
            SetState(static_cast<LampListBase*>(object), m_State[i].value);
    }
    m_State.Clear();
    return false;
}
