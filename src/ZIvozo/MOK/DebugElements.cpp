/*
 * Implements two debug helpers for table logic and registers their types. Both slots of the ball
 * placer go through Place, which checks the table, the debug gate and the ball in turn before it
 * writes to the simulated ball. The last-launched objects keep no live number of their own: they
 * read and write one entry per engine in a process-wide map, guarded by one lock. Initialize
 * counts an object as a user of that entry and the destructor gives the count back. Saving copies
 * the shared number into the object's property, and loading writes it back to the map.
 */
#include "ZIvozo/MOK/DebugElements.h"

#include "Physics/Ball.h"
#include "PlatformLib/PLock.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLMap.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"
#include "ZIvozo/MOK/BallAttachments.h"
#include "ZIvozo/MOK/BallManager.h"

// ---- DBG_BallMover ---------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(DBG_BallMover)

void DBG_BallMover::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef DBG_BallMover C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DBG_BallMover", &C::Create, false);
    static GLFloatPVP p_zero(0.0f);
    static GLBoolPVP p_false(false);
    desc.AddProperty<&C::SetPos_X, &C::GetPos_X>("Pos_X", &p_zero, 2);
    desc.AddProperty<&C::SetPos_Y, &C::GetPos_Y>("Pos_Y", &p_zero, 2);
    desc.AddProperty<&C::SetPos_Z, &C::GetPos_Z>("Pos_Z", &p_zero, 2);
    desc.AddProperty<&C::SetjustLaunch, &C::GetjustLaunch>("justLaunch", &p_false, 2);
    desc.AddProperty<&C::SetPower, &C::GetPower>("Power", &p_zero, 2);
    desc.AddSlot<&C::Onmove>("move");
    desc.AddSlot<&C::Onlaunch>("launch");
    GLTarget::RegisterTarget(&desc);
}

// Both lookups are done once and kept. If the engine is not a GLTable, m_Host is null and Place
// declines without a log entry.
void DBG_BallMover::Initialize() {
    m_Host = dynamic_cast<GLTable*>(engine);
    m_BallManager = FindBallManager(*this);
}

// The gate is tested before the ball is looked up, so a refusal is logged even for a ball number
// that does not exist.
bool DBG_BallMover::Place(long long n, const char* what) {
    if (!m_Host)
        return false;
    if (!m_Host->DebugPowersAllowed()) {
        m_Host->LogDebugPowersRefused(what);
        return false;
    }
    GLBall* ball = m_BallManager ? m_BallManager->GetGLBall(n) : nullptr;
    Physics::Ball* simulated = ball ? ball->GetPhysicsBall() : nullptr;
    if (!simulated)
        return false;
    // Reached only once there is a ball to move, so a failed request leaves the legal state alone.
    m_Host->ModifyLegalState(1);
    // Hundredths of a table unit; the orientation stays.
    simulated->velocity = Qo::Vector3_float();
    simulated->angularVelocity = Qo::Vector3_float();
    // A property value of 250 becomes 2.5 in the simulation.
    simulated->position = Qo::Point3_float(x / 100.0f, y / 100.0f, z / 100.0f);
    return true;
}

void DBG_BallMover::Onmove(const long long& n) {
    Place(n, "debug ball placer");
}

void DBG_BallMover::Onlaunch(const long long& n) {
    // Place must come first: its true result also proves m_Host is not null, which the rest of the
    // condition relies on. With a power of 0 or less the ball is placed without vibration.
    if (Place(n, "debug ball placer") && power > 0 && m_Host->GetServices().controller)
        m_Host->GetServices().controller->SetLeftVibration(0.1f, 1.0f);
}

// ---- DebugLastLaunched -----------------------------------------------------------------------------------

namespace {

struct LastLaunched {
    int value = 0;
    // The objects of the table that use the entry; the last one gone drops it.
    int users = 0;
};

typedef GLMap<const GLEngine*, LastLaunched> LastLaunchedMap;

// Tables of a split-screen game run on one thread, but the map is the program's: every access
// holds the lock.
PlatformLib::PLock& MapLock() {
    // A function-local static is built on first use, so the lock is ready even for callers that
    // run during static initialisation.
    static PlatformLib::PLock lock;
    return lock;
}

LastLaunchedMap*& MapPointer() {
    static LastLaunchedMap* map = nullptr;
    return map;
}

// Call with the lock held. The map is created on demand, also after CleanupGlobalMemory has
// dropped an earlier one.
LastLaunchedMap& Map() {
    LastLaunchedMap*& map = MapPointer();
    if (!map)
        map = new LastLaunchedMap();
    return *map;
}

// The entry of the engine, added when missing.
LastLaunched& EntryOf(const GLEngine* engine) {
    // Call with the lock held and drop the reference before releasing it, since another caller may
    // then change the map. The index is looked up again after Add, not assumed to be the last.
    LastLaunchedMap& map = Map();
    int index = map.Find(engine);
    if (index < 0) {
        map.Add(engine, LastLaunched());
        index = map.Find(engine);
    }
    return map[index].value;
}

void SetLast(const GLEngine* engine, int value) {
    PlatformLib::ScopedLock<PlatformLib::PLock> hold(MapLock());
    EntryOf(engine).value = value;
}

const bool cleanupRegistered =
    GLGlobalMemoryHolderManager::Get()->Register(&DebugLastLaunched::CleanupGlobalMemory);

} // namespace

GL_IMPLEMENT_TARGET(DebugLastLaunched)

void DebugLastLaunched::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef DebugLastLaunched C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DebugLastLaunched", &C::Create, false);
    static GLIntPVP p_Value(0);
    desc.AddProperty<&C::SetValue, &C::GetValue>("Value", &p_Value, 3,
                                                 GLConstants::debugLastLaunchedValue.lastVersionWithout + 1);
    desc.AddSlot<&C::Onget>("get");
    desc.AddSlot<&C::OnsetLast>("setLast");
    desc.AddSignal("ball", "Qo::s64", SignalballIndex());
    GLTarget::RegisterTarget(&desc);
    (void)cleanupRegistered;
}

// Only an object that ran Initialize gives a count back. With two users the first destructor
// leaves 1, and the second reaches 0 and removes the entry.
DebugLastLaunched::~DebugLastLaunched() {
    if (!m_Counted)
        return;
    PlatformLib::ScopedLock<PlatformLib::PLock> hold(MapLock());
    LastLaunchedMap& map = Map();
    const int index = map.Find(engine);
    if (index >= 0 && --map[index].value.users <= 0)
        map.RemoveAt(index);
}

// Sets the shared number to 0 for the whole table, whichever object runs it. m_Counted keeps a
// repeated call from counting the same object twice.
void DebugLastLaunched::Initialize() {
    PlatformLib::ScopedLock<PlatformLib::PLock> hold(MapLock());
    LastLaunched& entry = EntryOf(engine);
    entry.value = 0;
    if (!m_Counted) {
        m_Counted = true;
        ++entry.users;
    }
}

void DebugLastLaunched::PreSave() {
    value = LastOf(engine);
}

// Each object writes its saved number to the same entry, so the last one loaded decides.
bool DebugLastLaunched::PostLoad() {
    SetLast(engine, value);
    return false;
}

void DebugLastLaunched::Onget() {
    // LastOf has released the lock by the time the signal goes out, so the lock is not held while
    // receivers run.
    EmitValue(SignalballIndex(), (long long)LastOf(engine));
}

void DebugLastLaunched::OnsetLast(const long long& n) {
    // Keeps the low 32 bits: 4294967301 is stored as 5.
    SetLast(engine, int32_t(uint32_t(uint64_t(n))));
}

void DebugLastLaunched::CleanupGlobalMemory() {
    PlatformLib::ScopedLock<PlatformLib::PLock> hold(MapLock());
    delete MapPointer();
    MapPointer() = nullptr;
}

int DebugLastLaunched::LastOf(const GLEngine* engine) {
    PlatformLib::ScopedLock<PlatformLib::PLock> hold(MapLock());
    LastLaunchedMap& map = Map();
    const int index = map.Find(engine);
    return index >= 0 ? map[index].value.value : 0;
}

int DebugLastLaunched::TableCount() {
    PlatformLib::ScopedLock<PlatformLib::PLock> hold(MapLock());
    // Reads the pointer directly, because Map() would create the map just to count it.
    return MapPointer() ? MapPointer()->GetCount() : 0;
}

namespace {

const GLTypeRegistrar debugElementClasses[] = {
    GL_TYPE_REGISTRAR(DBG_BallMover),
    GL_TYPE_REGISTRAR(DebugLastLaunched),
};

} // namespace

GL_REGISTER_TYPES(debugElementClasses);
