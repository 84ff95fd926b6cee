/*
 * Ties balls to constraints or splines and marks them captured, driven by ball numbers that arrive
 * through slots. Each object looks up the ball manager once in Initialize; each slot then goes
 * from number to logic ball to simulated ball and gives up quietly where a link is absent. The
 * pendulum alone keeps a record of its balls, as bits in Attached, which must agree with the
 * constraints added to the simulated balls. That record drives release, reset and the rebuilding
 * of constraints after a load.
 */
#include "ZIvozo/MOK/BallAttachments.h"

#include "Table/PlayTable.h"
#include "Table/Table.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/MOK/BallManager.h"

BallManager* FindBallManager(GLTarget& object) {
    GLTable* host = dynamic_cast<GLTable*>(object.engine);
    BallManagerService* service = host ? host->GetServices().ballManager : nullptr;
    BallManager* manager = service ? dynamic_cast<BallManager*>(service->GetTarget()) : nullptr;
    if (!manager && log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "%n: no BallManager; its ball slots do nothing",
                       Qo::fstring(object.id.GetText(), object.id.GetLength()));
    return manager;
}

namespace {

// The ball's simulated ball, null for a number outside the list or a ball without one.
Physics::Ball* SimulatedOf(GLBall* ball) {
    return ball ? ball->GetPhysicsBall() : nullptr;
}

} // namespace

// ---- GLPendulumBallConstraint ---------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLPendulumBallConstraint)

void GLPendulumBallConstraint::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef GLPendulumBallConstraint C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "PendulumBallConstraint", &C::Create, false);
    static GLIntPVP p_Attached(0);
    static GLGeometryPVPTable p_geometry;
    static GLObjectPVPGLBall p_ballCenter;
    // One value provider serves both lengths, so they share the default of 1.
    static GLFloatPVP p_length(1.0f);
    desc.AddProperty<&C::SetAttached, &C::GetAttached>("Attached", &p_Attached, 3);
    desc.AddProperty<&C::Setgeometry, &C::Getgeometry>("geometry", &p_geometry, 2);
    desc.AddProperty<&C::SetballCenter, &C::GetballCenter>("ballCenter", &p_ballCenter, 2);
    desc.AddProperty<&C::SetminLength, &C::GetminLength>("minLength", &p_length, 2);
    desc.AddProperty<&C::SetmaxLength, &C::GetmaxLength>("maxLength", &p_length, 2);
    desc.AddSlot<&C::Onattach>("attach");
    desc.AddSlot<&C::Ondetach>("detach");
    desc.AddSlot<&C::Onreset>("reset");
    GLTarget::RegisterTarget(&desc);
}

// After DestroyGeometry the pointer is already null and the delete does nothing.
GLPendulumBallConstraint::~GLPendulumBallConstraint() {
    delete constraint;
    constraint = nullptr;
    geometry.Clear();
}

void GLPendulumBallConstraint::InitializeGeometry() {
    DuplicateCheck(geometry);
    delete constraint;
    constraint = new Physics::PendulumBallConstraint();
    // The lengths are read once: later changes of the properties do not reach the body.
    constraint->minLength = minLength;
    constraint->maxLength = maxLength;
    // The centre ball takes precedence: with one set, the geometry name is not looked up and no
    // anchor is given. Its simulated ball may still be null here, which Onattach makes up for.
    if (ballCenter) {
        constraint->otherBall = ballCenter->GetPhysicsBall();
        return;
    }
    // The strict look-up logs a missing node; the pendulum then holds nothing.
    if (GLTable* host = dynamic_cast<GLTable*>(engine))
        constraint->anchor = host->GetSpaceByName(Qo::PureString(geometry.GetText(), geometry.GetLength()));
}

void GLPendulumBallConstraint::DestroyGeometry() {
    // Balls that outlive the body must not keep a pointer to it; the attached bits stay. (While
    // the engine itself is going the host is gone, and so are the balls.)
    GLTable* host = dynamic_cast<GLTable*>(engine);
    // Ball n is bit n of Attached, so 9 means balls 0 and 3. The bits are handled as unsigned
    // because ball 31 uses the sign bit of the int. This must run before the delete, while the
    // constraint can still be named to the balls.
    for (int n = 0; n < maxBalls && constraint && host; ++n) {
        BallService* ball = (uint32_t(Attached) & (1u << n)) ? host->GetBall(n) : nullptr;
        if (Physics::Ball* simulated = ball ? ball->GetPhysicsBall() : nullptr)
            simulated->removeConstraint(*constraint);
    }
    delete constraint;
    constraint = nullptr;
}

void GLPendulumBallConstraint::Initialize() {
    m_BallManager = FindBallManager(*this);
    // No ball carries this constraint yet, so the record starts empty.
    Attached = 0;
}

bool GLPendulumBallConstraint::HotseatSaveMode() {
    return engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode"));
}

// Goes through the table's objects of this class by their registered name, so the string must
// match the one in SetupTargetDesc. The caller must have checked that ball lies in 0 to 31, or the
// shift is undefined.
bool GLPendulumBallConstraint::HeldElsewhere(int ball) {
    if (!engine)
        return false;
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("PendulumBallConstraint"));
    GLTarget* object = nullptr;
    while (it.GetNext(object)) {
        GLPendulumBallConstraint* other = dynamic_cast<GLPendulumBallConstraint*>(object);
        if (other && other != this && (uint32_t(other->Attached) & (1u << ball)))
            return true;
    }
    return false;
}

void GLPendulumBallConstraint::Onattach(const long long& n) {
    const int ball = BallNumber(n);
    // The range test has to stand before the shift. A ball that is already attached is turned away
    // here, so the constraint is not added to it twice.
    if (ball < 0 || ball >= maxBalls || (uint32_t(Attached) & (1u << ball)) || !constraint || !m_BallManager)
        return;
    // An anchor ball registered after this pendulum's geometry gets its simulated ball now.
    if (ballCenter && !constraint->otherBall)
        constraint->otherBall = ballCenter->GetPhysicsBall();
    GLBall* logicBall = m_BallManager->GetGLBall(ball);
    Physics::Ball* simulated = SimulatedOf(logicBall);
    if (!simulated)
        return;
    // The bit is set only after the ball has accepted the constraint; a refused ball is neither
    // recorded nor captured.
    if (!simulated->addConstraint(*constraint)) {
        if (!m_RefusedLogged && log_table.isEnabled(Qo::LogLevel_WARNING)) {
            m_RefusedLogged = true;
            log_table.log_(Qo::LogLevel_WARNING, "%n: ball %n already carries four constraints; not attached",
                           Qo::fstring(id.GetText(), id.GetLength()), Qo::fs32(ball));
        }
        return;
    }
    // With ball 0 attached, adding ball 3 turns 1 into 9.
    Attached = int(uint32_t(Attached) | (1u << ball));
    logicBall->BallCaptured(true);
}

void GLPendulumBallConstraint::Ondetach(const long long& n) {
    const int ball = BallNumber(n);
    if (ball < 0 || ball >= maxBalls || !(uint32_t(Attached) & (1u << ball)))
        return;
    // The bit goes first and regardless of what follows, so the record is cleared even when the
    // ball can no longer be found.
    Attached = int(uint32_t(Attached) & ~(1u << ball));
    GLBall* logicBall = m_BallManager ? m_BallManager->GetGLBall(ball) : nullptr;
    if (Physics::Ball* simulated = SimulatedOf(logicBall))
        if (constraint)
            simulated->removeConstraint(*constraint);
    // A ball another pendulum still ties stays captured.
    if (logicBall && !HeldElsewhere(ball))
        logicBall->BallCaptured(false);
}

void GLPendulumBallConstraint::Reset() {
    // Numbers whose bit is clear return at once from Ondetach, so only attached balls are touched.
    for (int n = 0; n < maxBalls; ++n)
        Ondetach(n);
}

// The load is about to replace Attached. Releasing first, while the bits still describe the
// present balls, keeps constraints from staying on balls that the new bits leave out. In hotseat
// mode nothing of this object is saved, so the present attachments are left as they are.
void GLPendulumBallConstraint::PreLoad() {
    if (!HotseatSaveMode())
        Reset();
}

bool GLPendulumBallConstraint::PostLoad() {
    if (HotseatSaveMode())
        return false;
    // Attached now holds the loaded bits, but no constraints exist for them. They are moved aside
    // and cleared because Onattach ignores a ball whose bit is set. A loaded 5 attaches balls 0
    // and 2 again; a ball that cannot be attached ends with its bit clear.
    const uint32_t loaded = uint32_t(Attached);
    Attached = 0;
    for (int n = 0; n < maxBalls; ++n)
        if (loaded & (1u << n))
            Onattach(n);
    return false;
}

bool GLPendulumBallConstraint::IsPropertySerializable(const GLPropertyDesc& property) {
    return !HotseatSaveMode() && GLTarget::IsPropertySerializable(property);
}

// ---- AttachBallToSpline --------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(AttachBallToSpline)

void AttachBallToSpline::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef AttachBallToSpline C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "AttachBallToSpline", &C::Create, false);
    static GLGeometryPVPTable p_spline;
    static GLBoolPVP p_setCaptured(false);
    desc.AddProperty<&C::Setspline, &C::Getspline>("spline", &p_spline, 2);
    desc.AddProperty<&C::SetsetCaptured, &C::GetsetCaptured>("setCaptured", &p_setCaptured, 2);
    desc.AddSlot<&C::Onattach>("attach");
    desc.AddSlot<&C::Ondetach>("detach");
    GLTarget::RegisterTarget(&desc);
}

void AttachBallToSpline::Initialize() {
    m_BallManager = FindBallManager(*this);
}

void AttachBallToSpline::Onattach(const long long& n) {
    GLBall* ball = m_BallManager ? m_BallManager->GetGLBall(n) : nullptr;
    GLTable* host = m_BallManager ? m_BallManager->GetHost() : nullptr;
    // Everything is checked before the first change, so a ball is not captured when there is no
    // table to attach it to.
    if (!SimulatedOf(ball) || !host || !host->GetPlayTable())
        return;
    if (setCaptured)
        ball->BallCaptured(true);
    // The table logs a spline name it lacks.
    host->GetPlayTable()->attachBallToSpline(BallNumber(n),
                                             Qo::PureString(spline.GetText(), spline.GetLength()));
}

// Mirrors Onattach with the same checks. No list of attached balls is kept: the number passed in
// decides which ball is let go.
void AttachBallToSpline::Ondetach(const long long& n) {
    GLBall* ball = m_BallManager ? m_BallManager->GetGLBall(n) : nullptr;
    GLTable* host = m_BallManager ? m_BallManager->GetHost() : nullptr;
    if (!SimulatedOf(ball) || !host || !host->GetPlayTable())
        return;
    // The capture is ended only if this object is set to capture, so a capture made by another
    // object is left alone when setCaptured is false.
    if (setCaptured)
        ball->BallCaptured(false);
    host->GetPlayTable()->detachBallFromSpline(BallNumber(n));
}

// ---- BallCaptureInterface ------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BallCaptureInterface)

void BallCaptureInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef BallCaptureInterface C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BallCaptureInterface", &C::Create, false);
    desc.AddSlot<&C::OnsetCaptured>("setCaptured");
    desc.AddSlot<&C::OnunSetCaptured>("unSetCaptured");
    desc.AddSlot<&C::OngetCaptured>("getCaptured");
    desc.AddSignal("ballCaptured", "bool", SignalballCapturedIndex());
    GLTarget::RegisterTarget(&desc);
}

void BallCaptureInterface::Initialize() {
    m_BallManager = FindBallManager(*this);
}

void BallCaptureInterface::OnsetCaptured(const long long& n) {
    GLBall* ball = m_BallManager ? m_BallManager->GetGLBall(n) : nullptr;
    if (SimulatedOf(ball))
        ball->BallCaptured(true);
}

void BallCaptureInterface::OnunSetCaptured(const long long& n) {
    GLBall* ball = m_BallManager ? m_BallManager->GetGLBall(n) : nullptr;
    if (SimulatedOf(ball))
        ball->BallCaptured(false);
}

// Answers through the ballCaptured signal. For a ball that is not there nothing is emitted, so a
// receiver cannot take silence for false.
void BallCaptureInterface::OngetCaptured(const long long& n) {
    GLBall* ball = m_BallManager ? m_BallManager->GetGLBall(n) : nullptr;
    if (SimulatedOf(ball))
        EmitValue(SignalballCapturedIndex(), ball->Captured);
}

namespace {

// Each class defined above has its entry here, and the table is handed to GL_REGISTER_TYPES below.
const GLTypeRegistrar ballAttachmentClasses[] = {
    GL_TYPE_REGISTRAR(GLPendulumBallConstraint),
    GL_TYPE_REGISTRAR(AttachBallToSpline),
    GL_TYPE_REGISTRAR(BallCaptureInterface),
};

} // namespace

GL_REGISTER_TYPES(ballAttachmentClasses);
