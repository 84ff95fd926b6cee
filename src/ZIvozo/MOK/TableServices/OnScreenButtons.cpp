/*
 * Carries button commands from the table logic to the touch controls by two routes. In
 * OnScreenButtons a changed state, enabled flag or texture is first stored in the object and then
 * sent to the host that Reporting finds: SetState sends the object's whole set of values, while
 * the enabled and texture setters replace only their own part of the host's record. Before
 * initialisation such values are only stored, and Initialize keeps the enabled flag and textures
 * as what Reset returns to. SysEvent takes the other route and writes the launch button straight
 * into the GUI.
 */
#include "ZIvozo/MOK/TableServices/OnScreenButtons.h"

#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/MOK/GLTable.h"

namespace {
// The "Launch" label of the button list.
constexpr OSBComponent launchButton = 2;
} // namespace

// ---- SysEvent -----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(SysEvent)

void SysEvent::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef SysEvent C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "SysEvent", &C::Create, false);
    static GLStringPVP typeProvider("");
    desc.AddProperty<&C::Settype, &C::Gettype>("type", &typeProvider, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&C::Ontrigger>("trigger");
    GLTarget::RegisterTarget(&desc);
}

void SysEvent::Ontrigger() {
    OSBInterface* gui =
        GLInterface::Get() ? GLInterface::Get()->GetComponentInterface<OSBInterface>() : nullptr;
    if (!gui)
        return;
    // Exactly two event names are acted on; an object with a different text ignores its trigger.
    const Qo::PureString name = type.GetPureString();
    const bool start = name == Qo::PureString("launchbutton_start");
    if (!start && !(name == Qo::PureString("launchbutton_stop")))
        return;
    // Straight to the GUI: the host's record of the launch button stays as it was.
    OSBState launch;
    // Start gives state true and stop gives state false; enabled is true for both, so stop does
    // not disable the button.
    launch.state = start;
    launch.enabled = true;
    gui->SetOSBComponentState(engine, launchButton, launch);
}

// ---- OnScreenButtons ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(OnScreenButtons)

void OnScreenButtons::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef OnScreenButtons C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "OnScreenButtons", &C::Create, false);
    // These defaults repeat the member initialisers in the header (State false, Enabled true, Type
    // 2, Position 0), so change both together.
    static GLBoolPVP stateProvider(false);
    static GLBoolPVP enabledProvider(true);
    static GLOSBPVP typeProvider(2);
    static GLOSBPosPVP positionProvider(0);
    static GLStringPVP textureProvider("");
    const int saved = GLConstants::propertyFlagSerializable;
    // Current saves carry the buttons in the host's records; only old ones held these two.
    desc.AddProperty<&C::SetState, &C::GetState>("State", &stateProvider, saved, 0, 5);
    desc.AddProperty<&C::SetEnabled, &C::GetEnabled>("Enabled", &enabledProvider, 0);
    desc.AddProperty<&C::SetType, &C::GetType>("Type", &typeProvider, saved, 0, 5);
    desc.AddProperty<&C::SetPosition, &C::GetPosition>("Position", &positionProvider, 0);
    desc.AddProperty<&C::SetTexture, &C::GetTexture>("Texture", &textureProvider, 0);
    desc.AddProperty<&C::SetDisabledTexture, &C::GetDisabledTexture>("DisabledTexture", &textureProvider, 0);
    desc.AddSlot<&C::OnOn>("On");
    desc.AddSlot<&C::OnOff>("Off");
    desc.AddSlot<&C::OnSet>("Set");
    desc.AddSlot<&C::OnGet>("Get");
    desc.AddSlot<&C::OnEnable>("Enable");
    desc.AddSlot<&C::OnDisable>("Disable");
    desc.AddSlot<&C::OnSetEnabled>("SetEnabled");
    desc.AddSlot<&C::OnSetTexture>("SetTexture");
    desc.AddSlot<&C::OnSetDisabledTexture>("SetDisabledTexture");
    desc.AddSignal("State", "bool", SignalStateIndex());
    desc.AddSignal("Enabled", "bool", SignalEnabledIndex());
    desc.AddSignal("Pressed", "void", SignalPressedIndex());
    GLTarget::RegisterTarget(&desc);
}

GLTable* OnScreenButtons::Reporting() {
    if (!(flags & Flag_Initialized))
        return nullptr;
    // Type comes from the logic as a 64-bit number, and the callers cast it to a button only after
    // this range check.
    if (Type < 0 || Type >= GLTable::osbCount) {
        if (!m_LoggedType && log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING,
                           "Table logic: on-screen button %n has type %n; it does nothing", id,
                           Qo::fs64(Type));
        // Set even when the warning level is off, so turning logging on later does not bring the
        // message back.
        m_LoggedType = true;
        return nullptr;
    }
    return dynamic_cast<GLTable*>(engine);
}

// Replaces the host's entire record of the button. A Position that was merely stored by its setter
// reaches the host here.
void OnScreenButtons::SetState(const bool& v) {
    State = v;
    if (GLTable* table = Reporting())
        table->SetOSBState(OSBComponent(Type), State, Enabled, OSBPosition(Position), Texture,
                           DisabledTexture);
}

// A null pointer means "leave the host's value", which keeps an unchanged item distinct from a
// real false or an empty text. The state and position are carried over from the host.
void OnScreenButtons::ReportOverHost(const bool* enabled, const GLStr* texture,
                                     const GLStr* disabledTexture) {
    GLTable* table = Reporting();
    if (!table)
        return;
    // Copies: the host overwrites the record these would point into.
    const OSBState held = table->GetOSBState(int(Type));
    table->SetOSBState(OSBComponent(Type), held.state, enabled ? *enabled : held.enabled, held.position,
                       texture ? *texture : held.texture,
                       disabledTexture ? *disabledTexture : held.disabledTexture);
}

void OnScreenButtons::SetEnabled(const bool& v) {
    Enabled = v;
    ReportOverHost(&Enabled, nullptr, nullptr);
}

void OnScreenButtons::SetTexture(const GLStr& v) {
    Texture.Set(v);
    ReportOverHost(nullptr, &Texture, nullptr);
}

void OnScreenButtons::SetDisabledTexture(const GLStr& v) {
    DisabledTexture.Set(v);
    ReportOverHost(nullptr, nullptr, &DisabledTexture);
}

// Answers with the host's state, not the State member, which may differ if the host's record was
// changed elsewhere. With no host to ask, nothing is emitted.
void OnScreenButtons::OnGet() {
    if (GLTable* table = Reporting()) {
        const bool state = table->GetOSBState(int(Type)).state;
        EmitValue(SignalStateIndex(), state);
    }
}

void OnScreenButtons::Initialize() {
    GLTarget::Initialize();
    initialEnabled = Enabled;
    initialTexture.Set(Texture);
    initialDisabledTexture.Set(DisabledTexture);
}

void OnScreenButtons::Reset() {
    GLTarget::Reset();
    // The members are assigned directly so that the single SetState below reports them together;
    // the setters would send a report for each one.
    Enabled = initialEnabled;
    Texture.Set(initialTexture);
    DisabledTexture.Set(initialDisabledTexture);
    SetState(false);
}
