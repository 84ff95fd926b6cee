/*
 * Registers two element classes and implements the behaviour of the first, GLArm. Its properties
 * are copied into a Physics::Arm when InitializeGeometry builds the body; after that SetPower is
 * the link between logic and physics. The power slots pass through the enabled flag and signal a
 * change, while tilt, reset and the force slot go to SetPower directly and stay silent. For
 * TestBallShooter there is just the table of properties, slots and signals, so that data naming
 * them has something to bind to.
 */
#include "ZIvozo/MOK/Flipper.h"

#include "Physics/ElementBodies.h"
#include "Table/PlayTable.h"
#include "Table/Table.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/MOK/DotMatrix/DMText.h"
#include "ZIvozo/MOK/GLTable.h"

GL_IMPLEMENT_TARGET(GLArm)

void GLArm::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef GLArm C;
    // Registered as "Arm", not under the C++ name, so a lookup by type name has to use "Arm".
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Arm", &C::Create, false);
    // Tiltable is the second base class, so a GLArm pointer may need adjusting to reach it; the
    // cast function does that with the full type known.
    desc.AddInterface<Tiltable>("Tiltable", &C::TiltableInterfaceCastFunction);
    static GLBoolPVP p_false(false);
    static GLGeometryPVPTable p_geometry;
    // These providers are static because their addresses are handed to the descriptor and must
    // stay valid after this call. The numbers repeat the field initialisers in Flipper.h; change
    // both together.
    static GLFloatPVP p_angle(0.9599311f), p_velocityMax(120.0f), p_up(9000.0f), p_upRandom(0.1f),
        p_upDelta(6000.0f), p_down(150.0f), p_inertia(6000.0f), p_inertiaRandom(0.0f);
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&C::SetEnabled, &C::GetEnabled>("Enabled", &p_false, saved);
    desc.AddProperty<&C::Setgeometry, &C::Getgeometry>("geometry", &p_geometry, saved);
    desc.AddProperty<&C::Setangle, &C::Getangle>("angle", &p_angle, saved);
    desc.AddProperty<&C::SetvelocityMax, &C::GetvelocityMax>("velocityMax", &p_velocityMax, saved);
    desc.AddProperty<&C::SetaccelerationUp, &C::GetaccelerationUp>("accelerationUp", &p_up, saved);
    desc.AddProperty<&C::SetaccelerationUpRandomness, &C::GetaccelerationUpRandomness>(
        "accelerationUpRandomness", &p_upRandom, saved);
    desc.AddProperty<&C::SetaccelerationUpDelta, &C::GetaccelerationUpDelta>("accelerationUpDelta",
                                                                             &p_upDelta, saved);
    desc.AddProperty<&C::SetaccelerationDown, &C::GetaccelerationDown>("accelerationDown", &p_down, saved);
    desc.AddProperty<&C::SetMomentOfInertiaInverse, &C::GetMomentOfInertiaInverse>("MomentOfInertiaInverse",
                                                                                   &p_inertia, saved);
    desc.AddProperty<&C::SetMomentOfInertiaInverseRandomness, &C::GetMomentOfInertiaInverseRandomness>(
        "MomentOfInertiaInverseRandomness", &p_inertiaRandom, saved);
    desc.AddProperty<&C::SetmoveUpOnTilt, &C::GetmoveUpOnTilt>("moveUpOnTilt", &p_false, saved);
    desc.AddSlot<&C::OnPowerOn>("PowerOn");
    desc.AddSlot<&C::OnPowerOff>("PowerOff");
    desc.AddSlot<&C::OnsetPower>("setPower");
    desc.AddSlot<&C::OnforceSetPower>("forceSetPower");
    desc.AddSlot<&C::OndisableRandom>("disableRandom");
    // The trailing underscores keep the signal names apart from the PowerOn and PowerOff slots.
    desc.AddSignal("PowerOn__", "void", SignalPowerOn__Index());
    desc.AddSignal("PowerOff__", "void", SignalPowerOff__Index());
    GLTarget::RegisterTarget(&desc);
}

// The header only forward-declares Physics::Arm, so the delete has to stay in this file, where the
// full type is included. A null body, as after DestroyGeometry, can be deleted without effect.
GLArm::~GLArm() {
    delete body;
    body = nullptr;
    geometry.Clear();
}

// Finds the played table through the engine, adds a new body on the node named by geometry and
// fills it from the properties. If either step fails, body is not set and the slots go on with the
// power field alone.
void GLArm::InitializeGeometry() {
    DuplicateCheck(geometry);
    GLTable* host = dynamic_cast<GLTable*>(engine);
    Table* table = host ? host->GetPlayTable() : nullptr;
    if (!table) {
        // A host without a played table: the flipper keeps its logic and signals.
        if (log_table.isEnabled(Qo::LogLevel_NOTICE))
            log_table.log_(Qo::LogLevel_NOTICE, "%n: no played table; the flipper has no body",
                           Qo::fstring(id.GetText(), id.GetLength()));
        return;
    }
    // Until add succeeds the new object belongs to this method, which deletes it on failure. The
    // member is set afterwards, so it does not point at a rejected body.
    Physics::Arm* arm = new Physics::Arm();
    // A missing node is logged by the table; the flipper then keeps only its logic.
    if (!table->add(Qo::PureString(geometry.GetText(), geometry.GetLength()), *arm)) {
        delete arm;
        return;
    }
    body = arm;
    // A one-time copy: the property setters write the fields alone, so a later change does not
    // reach a body that already exists.
    arm->maxAngle = angle;
    arm->acceleration = accelerationUp;
    arm->accelerationRandomness = accelerationUpRandomness;
    arm->accelerationDelta = accelerationUpDelta;
    arm->deceleration = accelerationDown;
    arm->maxAngularSpeed = velocityMax;
    arm->inverseMomentOfInertia = momentOfInertiaInverse;
    // Takes no arguments and so works from what the body already holds; the inverse moment is
    // therefore written first.
    arm->setInertiaTensorInverse();
    arm->inertiaRandomness = momentOfInertiaInverseRandomness;
    arm->contactReportThreshold = 0.0f;
    // Comes last so that the parameters above are in place when it runs.
    arm->initialize();
}

// Nulling the pointer makes SetPower skip the body and lets the destructor follow without a double
// delete.
void GLArm::DestroyGeometry() {
    delete body;
    body = nullptr;
}

// Overrides whatever the Enabled property was set to; the power is left as it is.
void GLArm::Initialize() {
    enabled = true;
}

// Goes through TiltEnable, so the flipper ends enabled at power 0 and PowerOff__ is not sent.
void GLArm::Reset() {
    TiltEnable();
}

// The power is kept even without a body, because OnPowerOn and OnPowerOff compare against it to
// decide on a signal.
void GLArm::SetPower(float p) {
    power = p;
    if (body)
        body->setPower(p);
}

void GLArm::TiltEnable() {
    enabled = true;
    SetPower(0.0f);
}

// Once the flag is cleared, the PowerOn, PowerOff and setPower slots do nothing until enabled is
// set again; forceSetPower still works.
void GLArm::TiltDisable() {
    enabled = false;
    SetPower(moveUpOnTilt ? 1.0f : 0.0f);
}

// Signals a rise: from 0 the first call sends PowerOn__ and then sets 1, while a second finds 1 <
// 1 false and sends nothing. The signal precedes SetPower, so a slot reading GetPowerValue still
// gets the old value.
void GLArm::OnPowerOn() {
    if (!enabled)
        return;
    if (power < 1.0f)
        EmitSignal(SignalPowerOn__Index());
    SetPower(1.0f);
}

// Mirrors OnPowerOn: PowerOff__ goes out while the old power is still above 0, and a repeated call
// at 0 is silent.
void GLArm::OnPowerOff() {
    if (!enabled)
        return;
    if (power > 0.0f)
        EmitSignal(SignalPowerOff__Index());
    SetPower(0.0f);
}

void GLArm::OnsetPower(const bool& on) {
    if (on)
        OnPowerOn();
    else
        OnPowerOff();
}

// Skips the enabled check and both signals, so it moves the flipper even after a tilt and
// listeners to PowerOn__ and PowerOff__ do not hear of it.
void GLArm::OnforceSetPower(const bool& on) {
    SetPower(on ? 1.0f : 0.0f);
}

// ---- TestBallShooter ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(TestBallShooter)

void TestBallShooter::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef TestBallShooter C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "TestBallShooter", &C::Create, false);
    AddProcessMembers<C>(desc);
    // The boolean and numeric defaults repeat the field initialisers in Flipper.h and have to
    // agree with them.
    static GLBoolPVP p_false(false), p_true(true);
    static GLFloatPVP p_zero(0.0f), p_speedLimit(0.5f);
    static GLObjectPVPGLArm p_arm;
    static GLInt64PVP p_ball(0), p_mindelay(30), p_minFrame(9), p_maxFrame(41), p_repeat(3);
    static GLStringPVP p_dec("1"), p_inc("2"), p_test("3"), p_fullTest("4");
    static GLObjectPVPGLFont p_font;
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&C::SetENABLED, &C::GetENABLED>("ENABLED", &p_false, saved);
    desc.AddProperty<&C::SetPos_X, &C::GetPos_X>("Pos_X", &p_zero, saved);
    desc.AddProperty<&C::SetPos_Y, &C::GetPos_Y>("Pos_Y", &p_zero, saved);
    desc.AddProperty<&C::SetPos_Z, &C::GetPos_Z>("Pos_Z", &p_zero, saved);
    desc.AddProperty<&C::SetPos_X_RND, &C::GetPos_X_RND>("Pos_X_RND", &p_zero, saved);
    desc.AddProperty<&C::SetPos_Y_RND, &C::GetPos_Y_RND>("Pos_Y_RND", &p_zero, saved);
    desc.AddProperty<&C::SetPos_Z_RND, &C::GetPos_Z_RND>("Pos_Z_RND", &p_zero, saved);
    desc.AddProperty<&C::Setarm, &C::Getarm>("arm", &p_arm, saved);
    desc.AddProperty<&C::Setball_idx, &C::Getball_idx>("ball_idx", &p_ball, saved);
    desc.AddProperty<&C::Setmindelay, &C::Getmindelay>("mindelay", &p_mindelay, saved);
    desc.AddProperty<&C::Setmin_frame, &C::Getmin_frame>("min_frame", &p_minFrame, saved);
    desc.AddProperty<&C::Setmax_frame, &C::Getmax_frame>("max_frame", &p_maxFrame, saved);
    desc.AddProperty<&C::Setdec_xbox36_key_sequence_ABXYUDLR, &C::Getdec_xbox36_key_sequence_ABXYUDLR>(
        "dec_xbox36_key_sequence_ABXYUDLR", &p_dec, saved);
    desc.AddProperty<&C::Setinc_xbox36_key_sequence_ABXYUDLR, &C::Getinc_xbox36_key_sequence_ABXYUDLR>(
        "inc_xbox36_key_sequence_ABXYUDLR", &p_inc, saved);
    desc.AddProperty<&C::Settest_xbox36_key_sequence_ABXYUDLR, &C::Gettest_xbox36_key_sequence_ABXYUDLR>(
        "test_xbox36_key_sequence_ABXYUDLR", &p_test, saved);
    desc.AddProperty<&C::SetfullTest_xbox36_key_sequence_ABXYUDLR,
                     &C::GetfullTest_xbox36_key_sequence_ABXYUDLR>("fullTest_xbox36_key_sequence_ABXYUDLR",
                                                                   &p_fullTest, saved);
    desc.AddProperty<&C::SetoverideOtherDebugKeys, &C::GetoverideOtherDebugKeys>("overideOtherDebugKeys",
                                                                                 &p_false, saved);
    desc.AddProperty<&C::SetdisableRND, &C::GetdisableRND>("disableRND", &p_false, saved);
    desc.AddProperty<&C::SetspeedLimit, &C::GetspeedLimit>("speedLimit", &p_speedLimit, saved);
    desc.AddProperty<&C::SettestRepeat, &C::GettestRepeat>("testRepeat", &p_repeat, saved);
    desc.AddProperty<&C::Setfont, &C::Getfont>("font", &p_font, saved);
    desc.AddProperty<&C::SetdisablePhysics, &C::GetdisablePhysics>("disablePhysics", &p_true, saved);
    desc.AddSlot<&C::OnfullTest>("fullTest");
    desc.AddSlot<&C::Ontest>("test");
    desc.AddSlot<&C::Oninc>("inc");
    desc.AddSlot<&C::Ondec>("dec");
    // The spelling is part of the registered name; changing it would break connections made by
    // that name.
    desc.AddSignal("testComplette", "void", SignaltestCompletteIndex());
    desc.AddSignal("Launch", "Qo::s64", SignalLaunchIndex());
    GLTarget::RegisterTarget(&desc);
}

// Clears the four key texts. The arm and font pointers are left alone, as the shooter does not own
// them.
TestBallShooter::~TestBallShooter() {
    dec_xbox36_key_sequence_ABXYUDLR.Clear();
    inc_xbox36_key_sequence_ABXYUDLR.Clear();
    test_xbox36_key_sequence_ABXYUDLR.Clear();
    fullTest_xbox36_key_sequence_ABXYUDLR.Clear();
}

namespace {

// A new element class in this file needs a row here as well as its GL_IMPLEMENT_TARGET.
const GLTypeRegistrar flipperClasses[] = {
    GL_TYPE_REGISTRAR(GLArm),
    GL_TYPE_REGISTRAR(TestBallShooter),
};

} // namespace

GL_REGISTER_TYPES(flipperClasses);
