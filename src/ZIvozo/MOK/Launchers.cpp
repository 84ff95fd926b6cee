/*
 * Serves balls from the ball house to the shooter lane and sets the speed of balls and belts. A
 * launcher collects requests through its slots, and its Process turns a pending one into a signal
 * once the house holds a ball; the answering slots then move LaunchSequenceInitiated on and
 * finally back to 0, which frees the next request. The movers work apart from that: a slot
 * receives a ball number, looks up the simulated ball and writes its position and velocity from a
 * table node. Nodes are looked up in InitializeGeometry, and a missing one turns the slots that
 * need it into no-ops.
 */
#include "ZIvozo/MOK/Launchers.h"

#include "Physics/Ball.h"
#include "Qo/Log.h"
#include "Qo/Space.h"
#include "Table/Table.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/BallSavers.h"
#include "ZIvozo/MOK/Sensor.h"

#include <cmath>
#include <cstring>

namespace {

// Clears the lowest set bit per round, so the loop runs once per ball: 1011 becomes 1010, 1000,
// then 0, which gives 3.
int CountBits(uint32_t mask) {
    int n = 0;
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

void LogMissing(const GLStr& id, const char* what) {
    // Checked first so that no parameters are built for a message nobody will see.
    if (!log_table.isEnabled(Qo::LogLevel_NOTICE))
        return;
    const Qo::FormatParameter parameters[] = {Qo::fstring(id.GetText(), id.GetLength()),
                                              Qo::fstring(Qo::PureString(what))};
    log_table.logArray_(Qo::LogLevel_NOTICE, "%n: no %n", 2, parameters);
}

// The simulated ball of ball number n (its low 32 bits, signed); null outside the list.
Physics::Ball* SimulatedBall(GLTable* host, long long n) {
    if (!host)
        return nullptr;
    BallService* ball = host->GetBall(int(int32_t(n)));
    return ball ? ball->GetPhysicsBall() : nullptr;
}

// The node's world position and rotation on the ball.
void PutOnNode(Physics::Ball& ball, Qo::Fp::Space& node) {
    const Qo::Matrix_float& world = node.currentWorldMatrix();
    // Elements 12 to 14 of the world matrix hold the translation; 0 to 2, read by UnitX, hold the
    // x axis.
    ball.position = Qo::Point3_float(world.m[12], world.m[13], world.m[14]);
    world.setRotationTo(ball.orientation);
}

// The node's x axis of unit length (a scaled node launches at the same speed).
Qo::Vector3_float UnitX(Qo::Fp::Space& node) {
    const Qo::Matrix_float& world = node.currentWorldMatrix();
    const Qo::Vector3_float x(world.m[0], world.m[1], world.m[2]);
    const float length = std::sqrt(x.dot(x));
    // A node scaled to nothing has no direction; the test keeps the division from producing NaNs
    // in the ball's velocity.
    return length > 0 ? Qo::Vector3_float(x.x / length, x.y / length, x.z / length) : Qo::Vector3_float();
}

void Rumble(GLTable* host) {
    if (host && host->GetServices().controller)
        host->GetServices().controller->SetLeftVibration(0.1f, 1.0f);
}

void PlayAt(SampleBase* sound, Qo::Fp::Space* node) {
    if (sound)
        sound->PositionedPlay(node); // the play handle is let go at once
}

Qo::Fp::Space* FindNode(GLEngine* engine, const GLStr& name) {
    // A null engine, or one that is not a GLTable, casts to null and so yields no node.
    GLTable* host = dynamic_cast<GLTable*>(engine);
    // The strict look-up logs a missing node.
    return host ? host->GetSpaceByName(Qo::PureString(name.GetText(), name.GetLength())) : nullptr;
}

} // namespace

// ---- shared launcher steps ----------------------------------------------------------------------------

void LauncherCommon::FirePosition(int position, const void* value) {
    // The launcher classes share this code but declare different signals, so a position past the
    // end is normal here and simply ignored.
    if (position < 0 || position >= desc->signals.count)
        return;
    // A void signal carries no value: its receivers read a 64-bit 0.
    const GLStr& type = desc->signals[position].argumentType;
    // The length is compared first because memcmp reads four bytes. When a class declares position
    // 1 as void, the bool from OngetAutoLaunch is dropped here and the signal fires without a
    // value.
    if (value && !(type.GetLength() == 4 && std::memcmp(type.GetText(), "void", 4) == 0))
        EmitSignal(position, value);
    else
        EmitSignal(position);
}

void LauncherCommon::AddRequest(bool automatic) {
    // From 4 the count goes to 5; from 5 it reaches 6 and is set back to 5.
    if (++launchReq > maxLaunchRequests - 1)
        launchReq = maxLaunchRequests;
    // There is one flag for all pending requests, so the latest request decides whether the ones
    // before it count as automatic too.
    AutoLaunch = automatic;
}

int LauncherCommon::BallsInHouse() {
    return CountBits(BallHouseSet());
}

void LauncherCommon::FindSaver(bool& logged) {
    // The look-up is repeated at each call, while the flag below limits the messages to the first
    // one.
    ballSaver = engine
                    ? dynamic_cast<BallSaverBase*>(engine->GetSingleton(GLStr::Ref("BallSaverBase"), false))
                    : nullptr;
    if (logged)
        return;
    logged = true;
    if (!ballSaver)
        LogMissing(id, "ball saver; the saver calls do nothing");
    if (!ballHouse)
        LogMissing(id, "ballHouse; no ball is served");
}

void LauncherCommon::ProcessSaver(float dt) {
    if (ballSaver)
        ballSaver->Process(dt);
}

void LauncherCommon::SaveOnce() {
    // The saver's own default time is used; the launchers have no setting for it.
    if (ballSaver)
        ballSaver->SaveBallOnce(ballSaver->defaultTime);
}

// ---- PlungerLauncher ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(PlungerLauncher)

void PlungerLauncher::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*LauncherBase::GetDescStatic(), registered, "PlungerLauncher", &PlungerLauncher::Create,
                   false);
    desc.autoDumpOrder = 1;
    desc.AddSlot<&PlungerLauncher::OnballPrepared>("ballPrepared");
    desc.AddSlot<&PlungerLauncher::OnlaunchManual>("launchManual");
    // The slot is bound to a plain method that calls the virtual OnballLaunched, so a derived
    // launcher's version runs without binding the slot again.
    desc.AddSlot<&PlungerLauncher::OnballLaunchedSlot>("ballLaunched");
    desc.AddSlot<&PlungerLauncher::OnlaunchAuto>("launchAuto");
    desc.AddSlot<&PlungerLauncher::OngetAutoLaunch>("getAutoLaunch");
    // Keep the order of the signals: FirePosition addresses them by position, and prepareBall has
    // to be the ball request at 0.
    desc.AddSignal("prepareBall", "void", SignalprepareBallIndex());
    desc.AddSignal("AutoLaunch", "bool", SignalAutoLaunchIndex());
    desc.AddSignal("autoLaunchNeed", "void", SignalautoLaunchNeedIndex());
    desc.AddSignal("maunualLaunchNeed", "void", SignalmaunualLaunchNeedIndex());
    GLTarget::RegisterTarget(&desc);
}

void PlungerLauncher::Initialize() {
    AutoLaunch = false;
    launchReq = 0;
    LaunchSequenceInitiated = 0;
    FindSaver(m_Logged);
}

void PlungerLauncher::Process(float dt) {
    // LaunchSequenceInitiated is 0 when idle, 1 when a ball has been requested and 2 when it is
    // prepared. Leaving 0 keeps the request from being fired again at the next step; with an empty
    // house the request stays pending.
    if (LaunchSequenceInitiated == 0 && launchReq >= 1 && BallHouseSet() != 0) {
        // Set before the signal fires, because OnballPrepared ignores state 0 and a receiver that
        // answers at once would be lost.
        LaunchSequenceInitiated = 1;
        FirePosition(0);
    }
    ProcessSaver(dt);
}

void PlungerLauncher::OnballPrepared() {
    // A prepared ball that was not asked for leaves the state at 0; a repeated report in state 2
    // changes nothing.
    if (LaunchSequenceInitiated == 1 || LaunchSequenceInitiated == 2)
        LaunchSequenceInitiated = 2;
}

void PlungerLauncher::OnballLaunched() {
    // The request is used up only now, not when the ball was served. With 3 pending, 2 remain, and
    // the return to state 0 lets Process serve the next one.
    launchReq = launchReq > 1 ? launchReq - 1 : 0;
    LaunchSequenceInitiated = 0;
    if (!AutoLaunch)
        PostManualLaunch();
}

void PlungerLauncher::PostManualLaunch() {
    // Overridable, so that a derived launcher can start the saver some other way.
    SaveOnce();
}

GL_IMPLEMENT_TARGET(PlungerLauncer_preNG)

void PlungerLauncer_preNG::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Starts from PlungerLauncher's description, so its slots and signal positions stay valid and
    // the new signal is added to them.
    desc.SetupFrom(*PlungerLauncher::GetDescStatic(), registered, "PlungerLauncer_preNG",
                   &PlungerLauncer_preNG::Create, false);
    desc.AddSignal("startBallSaverAfterLaunch", "void", SignalstartBallSaverAfterLaunchIndex());
    GLTarget::RegisterTarget(&desc);
}

void PlungerLauncer_preNG::OnballLaunched() {
    // Differs from the base class: a ball launched with no request pending does not count as a
    // manual launch, so the saver signal stays silent. The base class starts the saver in that
    // case whenever AutoLaunch is false.
    if (launchReq >= 1) {
        --launchReq;
        if (!AutoLaunch)
            PostManualLaunch();
    } else {
        launchReq = 0;
    }
    LaunchSequenceInitiated = 0;
}

void PlungerLauncer_preNG::PostManualLaunch() {
    EmitSignal(SignalstartBallSaverAfterLaunchIndex());
}

// ---- Launcher -----------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Launcher)

void Launcher::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*LauncherBase::GetDescStatic(), registered, "Launcher", &Launcher::Create, false);
    // The defaults are static because the description is given their addresses; they repeat the
    // initial values of the fields.
    static GLBoolPVP p_handle(true);
    static GLFloatPVP p_timeOut(1.0f);
    static GLObjectPVPGLSensor p_sensor;
    desc.AddProperty<&Launcher::SethandleVisszaSzorulas, &Launcher::GethandleVisszaSzorulas>(
        "handleVisszaSzorulas", &p_handle, 2);
    desc.AddProperty<&Launcher::SetlaunchTimeOut, &Launcher::GetlaunchTimeOut>("launchTimeOut", &p_timeOut,
                                                                               2);
    desc.AddProperty<&Launcher::Setballin_sensor, &Launcher::Getballin_sensor>("ballin_sensor", &p_sensor, 2);
    desc.AddSlot<&Launcher::OnballPrepared>("ballPrepared");
    desc.AddSlot<&Launcher::OnlaunchButtonPressed>("launchButtonPressed");
    desc.AddSlot<&Launcher::OnlaunchManual>("launchManual");
    desc.AddSlot<&Launcher::OnballLaunched>("ballLaunched");
    desc.AddSlot<&Launcher::OnlaunchAuto>("launchAuto");
    desc.AddSlot<&Launcher::OngetAutoLaunch>("getAutoLaunch");
    desc.AddSignal("launch", "void", SignallaunchIndex());
    desc.AddSignal("ballLaunchedManualy", "void", SignalballLaunchedManualyIndex());
    desc.AddSignal("startBallCam", "void", SignalstartBallCamIndex());
    GLTarget::RegisterTarget(&desc);
}

void Launcher::Initialize() {
    // Without an engine there is no timer yet, and CancelTimer accepts that.
    if (!m_Timer && engine) {
        m_Timer = MakeOwnTimer(*this, "._Timer", "the launcher has no timeout");
    } else {
        CancelTimer();
    }
    AutoLaunch = false;
    launchReq = 0;
    LaunchSequenceInitiated = 0;
    // Read before FindSaver sets m_Logged; afterwards the message about the missing sensor could
    // not appear.
    const bool first = !m_Logged;
    FindSaver(m_Logged);
    if (first && !ballin_sensor)
        LogMissing(id, "ballin_sensor; the lane counts as empty");
}

void Launcher::ArmTimer() {
    // Without a timer the launcher still works but has no timeout, so state 3 ends through a slot
    // or the sensor instead.
    if (m_Timer)
        m_Timer->OnsetAlarmDelta(launchTimeOut);
}

void Launcher::CancelTimer() {
    if (m_Timer)
        m_Timer->Oncancel();
}

void Launcher::Process(float dt) {
    // The three values are masks, read once so that all the steps below judge the same moment.
    // Without a sensor they are 0, which leaves just the serve step and the slots to move the
    // state.
    const uint32_t leaved = ballin_sensor ? ballin_sensor->Leaved() : 0;
    const uint32_t entered = ballin_sensor ? ballin_sensor->Entered() : 0;
    const uint32_t inside = ballin_sensor ? ballin_sensor->Inside() : 0;
    // 1. lane left, 2. serve, 3. lane found: one of them at most.
    if (leaved != 0 && handleVisszaSzorulas) {
        // State 2 is a ball waiting in the lane and state 3 one that has just left it, watched
        // until the timeout. Leaving in another state ends the sequence; a request still pending
        // is then served again at a later step.
        if (LaunchSequenceInitiated == 2) {
            LaunchSequenceInitiated = 3;
            ArmTimer();
        } else {
            LaunchSequenceInitiated = 0;
            CancelTimer();
        }
    } else if (LaunchSequenceInitiated == 0 && launchReq >= 1 && BallHouseSet() != 0) {
        // The state moves to 1 before the signal, as OnballPrepared accepts just 1 and 2.
        LaunchSequenceInitiated = 1;
        CancelTimer();
        FirePosition(0);
    } else if (launchReq == 0 && inside != 0) {
        // A ball lies in the lane though nobody asked for one. It is treated as prepared, and
        // counting it as one request keeps this branch from running again at the next step.
        LaunchSequenceInitiated = 2;
        ArmTimer();
        launchReq = 1;
        FirePosition(0);
    }
    // 4. fall-back: a ball back in the lane is launched again, automatically.
    if (entered != 0 && handleVisszaSzorulas && LaunchSequenceInitiated != 1) {
        // Further requests are dropped, so that the returned ball is dealt with alone: 4 pending
        // become 1. A count of 0 stays 0.
        if (launchReq > 1)
            launchReq = 1;
        AutoLaunch = true;
        FirePosition(0);
    }
    // 5. timeout
    if (m_Timer && m_Timer->Alarmed && handleVisszaSzorulas) {
        // While a ball is still in the lane the wait starts over for another launchTimeOut; once
        // the lane is empty the launch counts as done and the next request can be served.
        if (inside != 0) {
            ArmTimer();
        } else {
            LaunchSequenceInitiated = 0;
            CancelTimer();
        }
    }
    // Runs at the end of every step, whatever the lane did, so the saver gets the full dt.
    ProcessSaver(dt);
}

void Launcher::OnballPrepared() {
    if (LaunchSequenceInitiated != 1 && LaunchSequenceInitiated != 2)
        return;
    LaunchSequenceInitiated = 2;
    // An automatic launch fires the launch signal straight away. Otherwise position 2,
    // startBallCam, is fired and the ball waits for OnlaunchButtonPressed.
    FirePosition(AutoLaunch ? 0 : 2);
}

void Launcher::OnlaunchButtonPressed() {
    // The button counts just while a ball is prepared. The state is not changed here: the sensor
    // or the ballLaunched slot moves it on.
    if (LaunchSequenceInitiated != 2)
        return;
    FirePosition(0);
    FirePosition(1);
    SaveOnce();
}

void Launcher::OnballLaunched() {
    // Unlike the plunger launcher, this does not start the saver; OnlaunchButtonPressed has done
    // so for a manual launch.
    launchReq = launchReq > 1 ? launchReq - 1 : 0;
    LaunchSequenceInitiated = 0;
    CancelTimer();
}

// ---- BallMoverNG --------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BallMoverNG)

void BallMoverNG::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BallMoverNG", &BallMoverNG::Create, false);
    static GLObjectPVPSampleBase p_sound;
    static GLGeometryPVPTable p_Geometry;
    static GLBoolPVP p_move(true), p_stop(true), p_stopAngular(true), p_vibration(true);
    static GLFloatPVP p_power(1.0f);
    // Each property appears here with its setter, getter and default; a changed default has to be
    // changed in the field's initialiser too.
    desc.AddProperty<&BallMoverNG::Setsound, &BallMoverNG::Getsound>("sound", &p_sound, 0);
    desc.AddProperty<&BallMoverNG::SetGeometry, &BallMoverNG::GetGeometry>("Geometry", &p_Geometry, 0);
    desc.AddProperty<&BallMoverNG::SetautoMoveBeforeLaunch, &BallMoverNG::GetautoMoveBeforeLaunch>(
        "autoMoveBeforeLaunch", &p_move, 0);
    desc.AddProperty<&BallMoverNG::SetautoStopVelocity, &BallMoverNG::GetautoStopVelocity>("autoStopVelocity",
                                                                                           &p_stop, 0);
    desc.AddProperty<&BallMoverNG::SetautoStopAngularVelocity, &BallMoverNG::GetautoStopAngularVelocity>(
        "autoStopAngularVelocity", &p_stopAngular, 0);
    desc.AddProperty<&BallMoverNG::SetlaunchVibration, &BallMoverNG::GetlaunchVibration>("launchVibration",
                                                                                         &p_vibration, 0);
    desc.AddProperty<&BallMoverNG::SetlaunchPower, &BallMoverNG::GetlaunchPower>("launchPower", &p_power, 0);
    desc.AddSlot<&BallMoverNG::Onmove>("move");
    desc.AddSlot<&BallMoverNG::OnstopVelocity>("stopVelocity");
    desc.AddSlot<&BallMoverNG::OnstopAngularVelocity>("stopAngularVelocity");
    desc.AddSlot<&BallMoverNG::Onlaunch>("launch");
    desc.AddSlot<&BallMoverNG::OnsetLaunchPower>("setLaunchPower");
    GLTarget::RegisterTarget(&desc);
}

void BallMoverNG::InitializeGeometry() {
    // A null result is kept, and the slots test it before they touch a ball.
    m_Node = FindNode(engine, Geometry);
}

void BallMoverNG::Initialize() {
    m_Host = dynamic_cast<GLTable*>(engine);
    m_BallManager = BallManager::Of(engine);
    // Remembers the configured power, since the setLaunchPower slot overwrites launchPower.
    initialLaunchPower = launchPower;
}

void BallMoverNG::Reset() {
    // Undoes setLaunchPower. Initialize must have run before, or the power becomes the field's
    // initial 1.0 instead of the configured one.
    launchPower = initialLaunchPower;
}

Physics::Ball* BallMoverNG::BallOf(long long n) {
    return SimulatedBall(m_Host, n);
}

void BallMoverNG::Onmove(const long long& n) {
    Physics::Ball* ball = m_Node ? BallOf(n) : nullptr;
    if (!ball)
        return;
    // With the two stop flags off, the ball keeps its spin and speed and carries them on from the
    // new place.
    if (autoStopAngularVelocity)
        ball->angularVelocity = Qo::Vector3_float();
    if (autoStopVelocity)
        ball->velocity = Qo::Vector3_float();
    PutOnNode(*ball, *m_Node);
    PlayAt(sound, m_Node);
}

void BallMoverNG::OnstopVelocity(const long long& n) {
    if (Physics::Ball* ball = m_Node ? BallOf(n) : nullptr)
        ball->velocity = Qo::Vector3_float();
}

void BallMoverNG::OnstopAngularVelocity(const long long& n) {
    if (Physics::Ball* ball = m_Node ? BallOf(n) : nullptr)
        ball->angularVelocity = Qo::Vector3_float();
}

void BallMoverNG::Onlaunch(const long long& n) {
    Physics::Ball* ball = m_Node ? BallOf(n) : nullptr;
    if (!ball)
        return;
    if (autoStopAngularVelocity)
        ball->angularVelocity = Qo::Vector3_float();
    // Moving also turns the ball to the node's rotation. The launch direction does not depend on
    // it, as it is taken from the node.
    if (autoMoveBeforeLaunch)
        PutOnNode(*ball, *m_Node);
    const Qo::Vector3_float d = UnitX(*m_Node);
    const Qo::Vector3_float k(launchPower * d.x, launchPower * d.y, launchPower * d.z);
    // Replaces the old velocity or adds to it. With power 2 and a node x axis of (0, 3, 0), k is
    // (0, 2, 0); a ball moving at (1, 0, 0) ends at (0, 2, 0) with autoStopVelocity and at (1, 2,
    // 0) without.
    if (autoStopVelocity)
        ball->velocity = k;
    else
        ball->velocity =
            Qo::Vector3_float(ball->velocity.x + k.x, ball->velocity.y + k.y, ball->velocity.z + k.z);
    if (launchVibration)
        Rumble(m_Host);
    PlayAt(sound, m_Node);
}

// ---- BallMover ----------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BallMover)

void BallMover::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BallMover", &BallMover::Create, false);
    static GLObjectPVPSampleBase p_sound;
    static GLGeometryPVPTable p_Geometry;
    static GLBoolPVP p_justLaunch(false);
    // A power of 0 makes a launch a plain placement: the ball is put on the node and stopped.
    static GLFloatPVP p_Power(0.0f);
    desc.AddProperty<&BallMover::Setsound, &BallMover::Getsound>("sound", &p_sound, 0);
    desc.AddProperty<&BallMover::SetGeometry, &BallMover::GetGeometry>("Geometry", &p_Geometry, 0);
    desc.AddProperty<&BallMover::SetjustLaunch, &BallMover::GetjustLaunch>("justLaunch", &p_justLaunch, 0);
    desc.AddProperty<&BallMover::SetPower, &BallMover::GetPower>("Power", &p_Power, 0);
    desc.AddSlot<&BallMover::Onmove>("move");
    desc.AddSlot<&BallMover::Onlaunch>("launch");
    GLTarget::RegisterTarget(&desc);
}

void BallMover::InitializeGeometry() {
    m_Node = FindNode(engine, Geometry);
}

void BallMover::Initialize() {
    m_Host = dynamic_cast<GLTable*>(engine);
    m_BallManager = BallManager::Of(engine);
}

void BallMover::Move(long long n, float power) {
    Physics::Ball* ball = m_Node ? SimulatedBall(m_Host, n) : nullptr;
    if (!ball)
        return;
    // The ball stays where it lies just for a real launch with justLaunch set. A move passes power
    // 0, so it places the ball whatever the flag says.
    if (!(power != 0.0f && justLaunch))
        PutOnNode(*ball, *m_Node);
    ball->angularVelocity = Qo::Vector3_float();
    const Qo::Vector3_float d = UnitX(*m_Node);
    // Overwrites the old velocity, so power 0 brings the ball to rest.
    ball->velocity = Qo::Vector3_float(power * d.x, power * d.y, power * d.z);
}

void BallMover::Onlaunch(const long long& n) {
    // Move reports nothing back, so the ball is checked here first; otherwise a bad number would
    // still rumble and play the sound.
    if (!m_Node || !SimulatedBall(m_Host, n))
        return;
    Move(n, Power);
    if (Power != 0.0f) {
        Rumble(m_Host);
        PlayAt(sound, m_Node);
    }
}

// ---- RawVelocityController ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(RawVelocityController)

void RawVelocityController::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "RawVelocityController",
                   &RawVelocityController::Create, false);
    static GLGeometryPVPTable p_geometry;
    static GLFloatPVP p_maxVelocity(0.0f);
    desc.AddProperty<&RawVelocityController::Setgeometry, &RawVelocityController::Getgeometry>(
        "geometry", &p_geometry, 2);
    desc.AddProperty<&RawVelocityController::SetmaxVelocity, &RawVelocityController::GetmaxVelocity>(
        "maxVelocity", &p_maxVelocity, 2);
    desc.AddSlot<&RawVelocityController::OnsetVelocity>("setVelocity");
    desc.AddSlot<&RawVelocityController::Onreset>("reset");
    GLTarget::RegisterTarget(&desc);
}

RawVelocityController::~RawVelocityController() {
    // DestroyGeometry may have run before; it leaves a null pointer, which delete accepts.
    delete body;
    geometry.Clear();
}

void RawVelocityController::InitializeGeometry() {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    Table* table = host ? host->GetPlayTable() : nullptr;
    // An existing body is kept, so a second call neither leaks it nor adds another one to the
    // table.
    if (!table || body)
        return;
    body = new Physics::Collider();
    // The table names a missing node in its log; the slots then do nothing.
    if (!table->add(Qo::PureString(geometry.GetText(), geometry.GetLength()), *body)) {
        // A body that found no node is dropped at once, and the null pointer is what the slots and
        // PostLoad test.
        delete body;
        body = nullptr;
    }
}

void RawVelocityController::DestroyGeometry() {
    delete body;
    // Cleared so that InitializeGeometry can build a new body and the destructor does not delete
    // this one twice.
    body = nullptr;
}

void RawVelocityController::Reset() {
    if (!body)
        return;
    body->linearVelocity = Qo::Vector3_float();
    // Hands the velocity back to the node, undoing what OnsetVelocity switched off.
    body->tracksNode = 1;
}

bool RawVelocityController::PostLoad() {
    if (body) {
        const Qo::Vector3_float& v = body->linearVelocity;
        // A velocity of exactly zero leaves tracksNode as it is.
        if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f)
            body->tracksNode = 0;
    }
    return GLTarget::PostLoad();
}

void RawVelocityController::OnsetVelocity(const float& v) {
    if (!body)
        return;
    // The body's own x axis gives the direction, so the belt runs along it however the node is
    // turned.
    const Qo::Vector3_float x = body->column(0);
    const float length = std::sqrt(x.dot(x));
    // v is a factor of maxVelocity and is not clamped: 0.5 with a maximum of 4 gives 2, and a
    // negative v runs the belt backwards. The axis is divided by its length below, so a scaled
    // node has the same speed.
    const float speed = v * maxVelocity;
    body->linearVelocity =
        length > 0 ? Qo::Vector3_float(speed * x.x / length, speed * x.y / length, speed * x.z / length)
                   : Qo::Vector3_float();
    // From here on the body keeps the set velocity instead of taking it from its node, until
    // Reset.
    body->tracksNode = 0;
}

namespace {

// A new element class in this file needs an entry here besides its GL_IMPLEMENT_TARGET, as this
// list is what gets registered below.
const GLTypeRegistrar launcherClasses[] = {
    GL_TYPE_REGISTRAR(PlungerLauncher), GL_TYPE_REGISTRAR(PlungerLauncer_preNG),
    GL_TYPE_REGISTRAR(Launcher),        GL_TYPE_REGISTRAR(BallMoverNG),
    GL_TYPE_REGISTRAR(BallMover),       GL_TYPE_REGISTRAR(RawVelocityController),
};

} // namespace

GL_REGISTER_TYPES(launcherClasses);
