/*
 * Translates the light programs set up in the table data into calls on an engine light controller.
 * The owning controller object calls Apply to start a program, IsFinished when saving, to tell a
 * running program from one that merely holds its lamps, and TurnOn after a load to hold them
 * again. Progress is kept in the engine controller and not in the program, so these methods take
 * the controller as an argument. Flash works on one lamp of the controller, the running lights on
 * the whole set. The radial and linear ones need PostInitialize before Apply, since it prepares
 * the centre or vector they pass on.
 */
#include "ZIvozo/MOK/Lights/LightPrograms.h"

#include "Qo/Model.h"
#include "Qo/Space.h"
#include "Table/Table.h"
#include "Table/TableLog.h"
#include "ZIvozo/MOK/Lights/Lamps.h"

namespace {

Qo::PureString Text(const GLStr& s) {
    return Qo::PureString(s.GetText(), s.GetLength());
}

// Called for LampFx alone; the other programs build their descriptors from LampFx's and so start
// with these four properties.
void AddCommonProperties(GLTargetDesc& desc) {
    static GLFloatPVP onTimeProvider(0.1f);
    desc.AddProperty<&LampFx::SetonTime, &LampFx::GetonTime>("onTime", &onTimeProvider, 0);
    static GLFloatPVP offTimeProvider(0.1f);
    desc.AddProperty<&LampFx::SetoffTime, &LampFx::GetoffTime>("offTime", &offTimeProvider, 0);
    static GLInt64PVP countProvider(1);
    desc.AddProperty<&LampFx::Setcount, &LampFx::Getcount>("count", &countProvider, 0);
    static GLBoolPVP onAtBeginProvider(true);
    desc.AddProperty<&LampFx::SetisOnAtBegin, &LampFx::GetisOnAtBegin>("isOnAtBegin", &onAtBeginProvider, 0);
}

} // namespace

// ---- LampFx -------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(LampFx)

void LampFx::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "LampFx", &LampFx::Create, false);
    AddCommonProperties(desc);
    GLTarget::RegisterTarget(&desc);
}

// The plain LampFx has no effect of its own: activating it switches the controller on but sets up
// no lamp.
void LampFx::Apply(SimpleLightController*, bool) {}

// With nothing to run it counts as finished, so an owner that reaches this test in PreSave saves
// stateHolding and not stateRunning.
bool LampFx::IsFinished(SimpleLightController*) {
    return true;
}

void LampFx::TurnOn(SimpleLightController*) {}

// Called without an index, in contrast to Flash::TurnOn, which names its one lamp. The null test
// here serves the three running lights, which pass their controller on unchecked.
void LampFx::HoldAll(SimpleLightController* controller) {
    if (controller)
        controller->setActive();
}

// ---- Flash --------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Flash)

void Flash::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*LampFx::GetDescStatic(), registered, "Flash", &Flash::Create, false);
    static GLInt64PVP idxProvider(0);
    desc.AddProperty<&Flash::Setidx, &Flash::Getidx>("idx", &idxProvider, 0);
    static GLFloatPVP waitProvider(0.0f);
    desc.AddProperty<&Flash::Setwait, &Flash::Getwait>("wait", &waitProvider, 0);
    GLTarget::RegisterTarget(&desc);
}

// Turns idx into a checked position in the controller's data, or -1 when there is no controller or
// no such lamp. With four records, 3 is accepted and 4 gives -1.
int Flash::Lamp(SimpleLightController* controller) const {
    if (!controller)
        return -1;
    // Keeps the low 32 bits of the 64-bit property, as Priority() does. An idx of -1 stays -1 and
    // is refused below, while 4294967296 becomes 0 and selects the first lamp.
    const int n = int(uint32_t(uint64_t(m_idx)));
    return n >= 0 && n < controller->data.getCount() ? n : -1;
}

void Flash::Apply(SimpleLightController* controller, bool hold) {
    const int n = Lamp(controller);
    if (n < 0)
        return;
    // The index counts the controller's own records, which need not match positions in the lamp
    // list, as lamps without an engine lamp are left out there.
    controller->setFlashing(n, m_onTime, m_offTime, Count(), m_isOnAtBegin, m_wait, hold);
}

bool Flash::IsFinished(SimpleLightController* controller) {
    const int n = Lamp(controller);
    // A lamp that does not exist counts as finished; otherwise a flash that could never start
    // would be saved as still running.
    return n < 0 || controller->isFinished(n);
}

void Flash::TurnOn(SimpleLightController* controller) {
    // Holds the flash's own lamp and leaves the controller's other lamps as they are.
    const int n = Lamp(controller);
    if (n >= 0)
        controller->setActive(n);
}

// ---- RunningLight_idx ---------------------------------------------------------------------

GL_IMPLEMENT_TARGET(RunningLight_idx)

void RunningLight_idx::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*LampFx::GetDescStatic(), registered, "RunningLight_idx", &RunningLight_idx::Create,
                   false);
    static GLFloatPVP deltaProvider(0.0f);
    desc.AddProperty<&RunningLight_idx::Setdelta, &RunningLight_idx::Getdelta>("delta", &deltaProvider, 0);
    GLTarget::RegisterTarget(&desc);
}

void RunningLight_idx::Apply(SimpleLightController* controller, bool hold) {
    // Takes no geometry, unlike the radial and linear programs, so it needs no PostInitialize;
    // delta goes to the controller as set.
    if (controller)
        controller->setRunningLight_idx(m_onTime, m_offTime, Count(), m_isOnAtBegin, m_delta, hold);
}

bool RunningLight_idx::IsFinished(SimpleLightController* controller) {
    // Asks about the controller as a whole, where Flash asks about a single lamp.
    return !controller || controller->isFinished();
}

void RunningLight_idx::TurnOn(SimpleLightController* controller) {
    HoldAll(controller);
}

// ---- RunningLight_radial ------------------------------------------------------------------

GL_IMPLEMENT_TARGET(RunningLight_radial)

void RunningLight_radial::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*LampFx::GetDescStatic(), registered, "RunningLight_radial", &RunningLight_radial::Create,
                   false);
    static GLGeometryPVPTable centerProvider("");
    desc.AddProperty<&RunningLight_radial::Setcenter, &RunningLight_radial::Getcenter>("center",
                                                                                       &centerProvider, 0);
    static GLFloatPVP speedProvider(0.0f);
    desc.AddProperty<&RunningLight_radial::Setspeed, &RunningLight_radial::Getspeed>("speed", &speedProvider,
                                                                                     0);
    GLTarget::RegisterTarget(&desc);
}

// Looks up the centre node once and keeps its world position, so a node that moves later does not
// move the centre of the effect.
void RunningLight_radial::PostInitialize() {
    // Cleared first so that a failed lookup on a repeated run cannot leave an earlier centre in
    // use.
    m_HasCentre = false;
    LampHost* host = LampHost::Of(engine);
    Table* table = host ? host->GetLampTable() : nullptr;
    Qo::Fp::Space* node =
        table && !m_center.IsEmpty() ? table->tableModel.findSpaceByName(Text(m_center)) : nullptr;
    // A missing host, a missing table, an empty name and an unknown node all end here with the
    // same log line, and the program stays without effect.
    if (!node) {
        log_table.log_(Qo::LogLevel_ERROR, "running light %n: the table model has no centre node \"%n\"",
                       Text(id), Text(m_center));
        return;
    }
    m_Centre = node->currentWorldMatrix().getTranslation();
    m_HasCentre = true;
}

void RunningLight_radial::Apply(SimpleLightController* controller, bool hold) {
    // Without a centre no lamp is set up, although the owner has already switched the controller
    // on and still records itself as the last to start a program.
    if (!controller || !m_HasCentre)
        return;
    controller->setRunningLight_radial(m_onTime, m_offTime, Count(), m_isOnAtBegin, m_Centre, m_speed, hold);
}

bool RunningLight_radial::IsFinished(SimpleLightController* controller) {
    return !controller || controller->isFinished();
}

void RunningLight_radial::TurnOn(SimpleLightController* controller) {
    HoldAll(controller);
}

// ---- RunningLight_linear ------------------------------------------------------------------

GL_IMPLEMENT_TARGET(RunningLight_linear)

void RunningLight_linear::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*LampFx::GetDescStatic(), registered, "RunningLight_linear", &RunningLight_linear::Create,
                   false);
    static GLGeometryPVPTable directionProvider("");
    desc.AddProperty<&RunningLight_linear::Setdirection, &RunningLight_linear::Getdirection>(
        "direction", &directionProvider, 0);
    static GLFloatPVP xProvider(0.0f), yProvider(0.0f), zProvider(0.0f), speedProvider(0.0f);
    desc.AddProperty<&RunningLight_linear::SetX, &RunningLight_linear::GetX>("X", &xProvider, 0);
    desc.AddProperty<&RunningLight_linear::SetY, &RunningLight_linear::GetY>("Y", &yProvider, 0);
    desc.AddProperty<&RunningLight_linear::SetZ, &RunningLight_linear::GetZ>("Z", &zProvider, 0);
    desc.AddProperty<&RunningLight_linear::Setspeed, &RunningLight_linear::Getspeed>("speed", &speedProvider,
                                                                                     0);
    GLTarget::RegisterTarget(&desc);
}

void RunningLight_linear::PostInitialize() {
    // The vector is taken as given and not normalised: X 3, Y 4, Z 0 is passed on with length 5,
    // and the defaults give a zero vector.
    m_Vector = Qo::Vector3_float(m_X, m_Y, m_Z);
}

void RunningLight_linear::Apply(SimpleLightController* controller, bool hold) {
    // Passes the vector built in PostInitialize, not X, Y and Z themselves, so that step must have
    // run before the first activation.
    if (controller)
        controller->setRunningLight_linear(m_onTime, m_offTime, Count(), m_isOnAtBegin, m_Vector, m_speed,
                                           hold);
}

bool RunningLight_linear::IsFinished(SimpleLightController* controller) {
    return !controller || controller->isFinished();
}

void RunningLight_linear::TurnOn(SimpleLightController* controller) {
    HoldAll(controller);
}
