/*
 * Provides the lamps, the lists that combine them, and the registry that numbers the lamps and
 * owns their controllers. GLLight::InitializeGeometry creates the Light1, tries to bind it to a
 * table node and registers the lamp with AllLightController; this has to happen before
 * SingleLightController::GetController, which can attach only a Light1 that exists. GetController
 * enters a new controller in the lamp's priority table, in the table's processing list and in the
 * registry. SwitchOn and SetPriority mark a controller's lights dirty whenever they change it.
 */
#include "ZIvozo/MOK/Lights/Lamps.h"

#include "Qo/Model.h"
#include "Table/Table.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/MOK/Lights/LightControllers.h"

#include <cstdio>

namespace {

Qo::PureString Text(const GLStr& s) {
    return Qo::PureString(s.GetText(), s.GetLength());
}

// "Lamp_00" ... "Lamp_255": at least two digits.
const char* LampEntryName(int k) {
    // The names sit in static storage and are written on first use, so the pointers passed to
    // GLStr::Ref stay valid. "Lamp_255" needs 9 bytes with its terminator and fits the 12. The
    // index k must be below maxEntries.
    static char names[LampList::maxEntries][12];
    if (names[k][0] == 0)
        std::snprintf(names[k], sizeof names[k], "Lamp_%02d", k);
    return names[k];
}

} // namespace

LampHost* LampHost::Of(GLEngine* engine) {
    // The result is null for a null engine and for one that is not a LampHost, so callers test it
    // before use.
    return dynamic_cast<LampHost*>(engine);
}

// ---- LampListBase -------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(LampListBase)

void LampListBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "LampListBase", &LampListBase::Create, false);
    GLTarget::RegisterTarget(&desc);
}

// Binary search for the first entry whose priority is not below the given one; m_Controllers must
// be sorted ascending. With priorities 1, 7, 13, a search for 7 gives 1, for 9 gives 2, and for 20
// gives 3, one past the end.
int LampListBase::LowerBound(int priority) const {
    int low = 0, high = m_Controllers.count;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (m_Controllers[mid].priority < priority)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

SimpleLightController* LampListBase::GetController(int priority) {
    const int i = LowerBound(priority);
    // The search may stop at a higher priority or past the end, so both are ruled out. Among equal
    // priorities the latest inserted one is found, because InsertController places it in front.
    if (i < m_Controllers.count && m_Controllers[i].priority == priority)
        return m_Controllers[i].controller;
    return nullptr;
}

void LampListBase::InsertController(int priority, SimpleLightController* controller) {
    // The position is computed before the array grows, as the blank entry added at the end would
    // break the sort order the search needs.
    const int at = LowerBound(priority);
    m_Controllers.add();
    // Entries move from the back so that none is overwritten before it is copied. Inserting 9 into
    // 1, 7, 13 moves 13 from index 2 to 3 and puts 9 at 2.
    for (int i = m_Controllers.count - 1; i > at; --i)
        m_Controllers[i] = m_Controllers[i - 1];
    m_Controllers[at] = GLLightControllerEntry{priority, controller};
}

// ---- GLLight ------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLLight)

void GLLight::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*LampListBase::GetDescStatic(), registered, "Light", &GLLight::Create, false);
    static GLGeometryPVPPlayfield geometryProvider("");
    desc.AddProperty<&GLLight::Setgeometry, &GLLight::Getgeometry>("geometry", &geometryProvider, 0);
    static GLGeometryPVPTable altProvider("");
    desc.AddProperty<&GLLight::SetAltgeometry, &GLLight::GetAltgeometry>("Altgeometry", &altProvider, 0);
    static GLFloatPVP intensityProvider(1.4f);
    desc.AddProperty<&GLLight::Setintensity, &GLLight::Getintensity>("intensity", &intensityProvider, 2);
    static GLFloatPVP onTimeProvider(0.05f);
    desc.AddProperty<&GLLight::SetonTime, &GLLight::GetonTime>("onTime", &onTimeProvider, 0);
    static GLFloatPVP offTimeProvider(0.1f);
    desc.AddProperty<&GLLight::SetoffTime, &GLLight::GetoffTime>("offTime", &offTimeProvider, 0);
    static GLBoolPVP skipTestProvider(false);
    desc.AddProperty<&GLLight::SetskipTest, &GLLight::GetskipTest>("skipTest", &skipTestProvider, 0);
    static GLUcs2PVP nameProvider;
    desc.AddProperty<&GLLight::SetnameForTheOpMenu, &GLLight::GetnameForTheOpMenu>("nameForTheOpMenu",
                                                                                   &nameProvider, 0);
    static GLBoolPVP flasherProvider(false);
    desc.AddProperty<&GLLight::SetisFlasher, &GLLight::GetisFlasher>("isFlasher", &flasherProvider, 0);
    static GLBoolPVP autoHideProvider(true);
    desc.AddProperty<&GLLight::SetautoHide, &GLLight::GetautoHide>("autoHide", &autoHideProvider, 0);
    desc.AddSlot<&GLLight::OnsetIntensity>("setIntensity");
    GLTarget::RegisterTarget(&desc);
}

GLLight::~GLLight() {
    DestroyGeometry();
}

void GLLight::InitializeGeometry() {
    // The Light1 is built and registered once; a further call while it exists only refreshes the
    // intensity below.
    if (!m_Lamp) {
        // The alternative name is copied into m_geometry itself, so the duplicate check and the
        // binding below work with one name.
        if (m_geometry.IsEmpty() && !m_Altgeometry.IsEmpty())
            m_geometry.Set(m_Altgeometry);
        DuplicateCheck(m_geometry);
        m_Lamp = new Light1;
        m_Lamp->onValue = 1.0f;
        m_Lamp->offValue = 0;
        m_Lamp->hideWhenOff = false;
        m_Lamp->appliedBrightness = -42.0f;
        LampHost* host = LampHost::Of(engine);
        Table* table = host ? host->GetLampTable() : nullptr;
        // A name that no node carries leaves the lamp out of the table: it is numbered by the
        // registry and shows nothing (the table logs the missing node).
        m_Bound = false;
        if (table) {
            if (m_geometry.IsEmpty())
                log_table.log_(Qo::LogLevel_ERROR, "lamp %n: no geometry", Text(id));
            else
                m_Bound = table->add(Text(m_geometry), *m_Lamp);
        }
        // Negative times act as 0: an instant change.
        const float on = m_onTime > 0 ? m_onTime : 0;
        const float off = m_offTime > 0 ? m_offTime : 0;
        m_Lamp->brightness = 0;
        m_Lamp->appliedBrightness = -42.0f;
        // The rates are reciprocals of the times: 0.05 gives 20 and 0.1 gives 10. A time of 0
        // gives infinity with IEEE floats, which is the instant change.
        m_Lamp->riseRate = 1.0f / on;
        m_Lamp->fallRate = 1.0f / off;
        m_Lamp->hideWhenOff = m_autoHide;
        // Comes after m_Lamp is set, because RegisterLamp adds that Light1 to the base controller.
        // A lamp that failed to bind is registered as well and takes a number.
        if (AllLightController* all = host ? host->GetAllLightController() : nullptr)
            all->RegisterLamp(this);
    }
    // Wherever GLLight changes onValue or brightness it also writes -42 to appliedBrightness; keep
    // the two together when adding another setter.
    m_Lamp->onValue = m_intensity;
    m_Lamp->appliedBrightness = -42.0f;
}

void GLLight::DestroyGeometry() {
    delete m_Lamp;
    // Null marks the lamp as unbuilt: the other methods test for it, and InitializeGeometry may
    // then build a new Light1.
    m_Lamp = nullptr;
}

void GLLight::Initialize() {
    if (GLInterface* host = GLInterface::Get())
        host->RegisterStringU16(m_nameForTheOpMenu);
    if (!m_Lamp)
        return;
    m_Lamp->onValue = m_intensity;
    m_Lamp->appliedBrightness = -42.0f;
}

bool GLLight::PostLoad() {
    if (m_Lamp) {
        // Copies the intensity again, so that a value restored into m_intensity reaches the
        // Light1.
        m_Lamp->onValue = m_intensity;
        m_Lamp->appliedBrightness = -42.0f;
    }
    return false;
}

void GLLight::Reset() {
    if (!m_Lamp)
        return;
    // Drops the brightness to 0 but keeps m_intensity, so a level set through the setIntensity
    // slot outlives a reset.
    m_Lamp->brightness = 0;
    m_Lamp->appliedBrightness = -42.0f;
}

void GLLight::OnsetIntensity(const float& value) {
    // Stored before the null test, so an intensity set while there is no Light1 is picked up by
    // InitializeGeometry later.
    m_intensity = value;
    if (!m_Lamp)
        return;
    m_Lamp->onValue = value;
    m_Lamp->appliedBrightness = -42.0f;
}

// ---- LampList -----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(LampList)

void LampList::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*LampListBase::GetDescStatic(), registered, "LampList", &LampList::Create, false);
    static GLObjectPVPLampListBase lampProvider;
    // The array registers its entries as consecutive properties starting at the returned index,
    // and the loop below gives them their numbered names.
    const int first = desc.AddPropertyArray<&LampList::SetLamp_, &LampList::GetLamp_>("Lamp_", maxEntries, 0,
                                                                                      &lampProvider, 0);
    for (int k = 0; k < maxEntries; ++k)
        desc.properties[first + k].name = GLStr::Ref(LampEntryName(k));
    desc.SetMultiSizes(2, 4, 8, 16, 32, 64, 128, 160, 256);
    GLTarget::RegisterTarget(&desc);
}

void LampList::Initialize() {
    Flatten();
}

void LampList::Flatten() {
    // m_Flattened makes the result a cache that is built once, while m_Flattening marks a list
    // still in progress and so ends recursion between lists that contain each other.
    if (m_Flattened || m_Flattening)
        return;
    m_Flattening = true;
    // The first pass sums the sizes for the reserve. Its GetLampNum calls also flatten the nested
    // lists, so the second pass reads finished arrays.
    int total = 0;
    for (LampListBase* entry : m_Lamp) {
        if (!entry)
            continue;
        LampList* nested = GLTarget::IsInstanceOf(entry->desc, Qo::PureString("LampList"))
                               ? static_cast<LampList*>(entry)
                               : nullptr;
        // A list in progress would answer with the count of its unfinished array, so it is left
        // out of the sum just as the second pass leaves it out. If A holds lamp x and list B, and
        // B holds lamp y and A, flattening A gives x, y.
        if (nested && nested->m_Flattening)
            continue;
        total += entry->GetLampNum();
    }
    m_Lamps.removeAll();
    m_Lamps.reserve(total);
    for (int k = 0; k < maxEntries; ++k) {
        LampListBase* entry = m_Lamp[k];
        if (!entry)
            continue;
        LampList* nested = GLTarget::IsInstanceOf(entry->desc, Qo::PureString("LampList"))
                               ? static_cast<LampList*>(entry)
                               : nullptr;
        if (nested && nested->m_Flattening) {
            // A list that contains itself: the repeating entry is left out.
            log_table.log_(Qo::LogLevel_ERROR, "lamp list %n: %n repeats a list being flattened", Text(id),
                           Text(entry->id));
            continue;
        }
        const int n = entry->GetLampNum();
        // Lamps are added in entry order without removing repeats, so a lamp reached through two
        // entries appears twice and takes two indices.
        for (int i = 0; i < n; ++i)
            m_Lamps.add(entry->GetLamp(unsigned(i)));
    }
    m_Flattening = false;
    m_Flattened = true;
}

int LampList::GetLampNum() {
    Flatten();
    return m_Lamps.count;
}

// Because the index is unsigned, a negative number cast by the caller becomes very large and fails
// the range test too.
GLLight* LampList::GetLamp(unsigned n) {
    Flatten();
    // Past the count there is no lamp.
    return n < unsigned(m_Lamps.count) ? m_Lamps[int(n)] : nullptr;
}

// ---- the per-lamp controller factory ------------------------------------------------------

SimpleLightController* SingleLightController::GetController(GLTarget* owner, GLLight* lamp, int priority,
                                                            const GLStr& name) {
    if (!owner || !lamp)
        return nullptr;
    LampHost* host = LampHost::Of(owner->engine);
    AllLightController* all = host ? host->GetAllLightController() : nullptr;
    if (!all)
        return nullptr;
    // An empty name accepts whichever controller the lamp already has at this priority. With a
    // name the lookup is skipped and a new controller is made even if the priority is taken.
    if (name.IsEmpty()) {
        if (SimpleLightController* shared = lamp->GetController(priority))
            return shared;
    }
    auto* controller = new SimpleLightController;
    // Starting at priority 0 and enabled gives the calls below a difference to act on, since both
    // return early on equal values. For priority 7, SetPriority changes 0 to 7 and SwitchOn
    // changes true to false, and each marks the lights dirty. The caller receives a controller
    // that is off.
    controller->priority = 0;
    controller->enabled = true;
    lamp->InsertController(priority, controller);
    all->AddProcessable(controller);
    // A lamp without a Light1 still gets a controller, but one that holds no light.
    if (Light1* light = lamp->GetLamp()) {
        light->setDirty();
        controller->lights.add(light);
    }
    AllLightController::SetPriority(controller, priority);
    controller->initialize();
    AllLightController::SwitchOn(controller, false);
    // From here the registry owns the controller and deletes it in its destructor; callers must
    // not delete the returned pointer.
    all->AddController(controller);
    // Makes sure the base controller exists before the next lines use it. Creating a controller
    // also re-initializes the base and leaves it off, until InitAllCtrl2 switches it on.
    all->Check();
    all->GetBaseController()->initialize();
    AllLightController::SwitchOn(all->GetBaseController(), false);
    return controller;
}

// ---- AllLightController -------------------------------------------------------------------

AllLightController::~AllLightController() {
    for (SimpleLightController* controller : m_Controllers)
        delete controller;
    m_Controllers.destroy();
    // The base controller is not in m_Controllers, as Check only hands it to the table, so it
    // needs a delete of its own.
    delete m_Base;
    m_Base = nullptr;
}

void AllLightController::SwitchOn(SimpleLightController* controller, bool on) {
    // A null controller or an unchanged flag returns before any light is marked dirty, so callers
    // can repeat a request freely.
    if (!controller || controller->enabled == on)
        return;
    controller->setLightsDirty();
    controller->enabled = on;
}

void AllLightController::SetPriority(SimpleLightController* controller, int priority) {
    if (!controller || controller->priority == priority)
        return;
    controller->setLightsDirty();
    controller->priority = priority;
}

void AllLightController::AddProcessable(Processable* processable) {
    if (m_Table && processable)
        m_Table->lamps.add(processable);
}

// Creates the base controller on first need, at priority 1. It is not entered in a lamp's own
// priority table, so LampListBase::GetController does not find it there.
void AllLightController::Check() {
    if (m_Base)
        return;
    m_Base = new SimpleLightController;
    AddProcessable(m_Base);
    SetPriority(m_Base, 1);
}

void AllLightController::RegisterLamp(GLLight* lamp) {
    if (!lamp)
        return;
    Check();
    if (Light1* light = lamp->GetLamp()) {
        light->setDirty();
        m_Base->lights.add(light);
    }
    // The number is the lamp's index in m_Lamps, so it is read before the add at the end. Lamps
    // and flashers share one sequence: registering a lamp, a flasher and a lamp puts 0 and 2 in
    // m_LampNumbers and 1 in m_FlasherNumbers. Registration order therefore decides the numbers.
    const int number = m_Lamps.count;
    if (lamp->GetisFlasher())
        m_FlasherNumbers.add(number);
    else
        m_LampNumbers.add(number);
    m_Lamps.add(lamp);
}

void AllLightController::InitAllCtrl1() {
    Check();
    m_Base->initialize();
    SwitchOn(m_Base, false);
}

void AllLightController::InitAllCtrl2() {
    Check();
    // Switching off first makes the final SwitchOn a real change. If the base were already on,
    // that call alone would return early and mark nothing dirty.
    SwitchOn(m_Base, false);
    SetPriority(m_Base, 1);
    m_Base->setRunningLight_idx(0, 0, 0, false, 0, true);
    SwitchOn(m_Base, true);
}

void AllLightController::ResetAll() {
    if (m_Engine) {
        const char* const kinds[] = {"LampHandler", "LightController"};
        for (const char* kind : kinds) {
            GLMultiMapIterator<int, GLTarget*> it = m_Engine->GetIterator(GLStr::Ref(kind));
            GLTarget* object = nullptr;
            while (it.GetNext(object))
                if (object)
                    object->Reset();
        }
    }
    // Runs after the handlers and light controllers have been reset, and also without an engine,
    // so the base controller ends up switched on either way.
    InitAllCtrl2();
}

GLLightControllerBase* AllLightController::GetLastFx(SimpleLightController* controller) {
    const int i = m_LastFx.Find(controller);
    // Null stands both for a controller with no entry and for one whose stored object is null.
    return i >= 0 ? m_LastFx[i].value : nullptr;
}

void AllLightController::SetLastFx(SimpleLightController* controller, GLLightControllerBase* object) {
    // Looking up first replaces an existing entry, which keeps one entry per controller.
    const int i = m_LastFx.Find(controller);
    if (i >= 0)
        m_LastFx[i].value = object;
    else
        m_LastFx.Add(controller, object);
}
