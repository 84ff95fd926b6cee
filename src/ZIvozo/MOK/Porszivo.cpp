/*
 * Prepares two fixed points and a set of cosine and squared-distance limits once, so that the
 * per-ball test in Process needs little more than comparisons. Initialize reads the cone factor,
 * then InitPorszivo resolves the nodes and converts the limits; until that succeeds Process does
 * nothing. The two tail angles stay in degrees, which lets Reset and setFactor rebuild their
 * cosines, while the head angle and both distances are overwritten by their converted forms.
 */
#include "ZIvozo/MOK/Porszivo.h"

#include "Physics/Ball.h"
#include "Qo/Space.h"
#include "Table/PlayTable.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/Common/Core/OnlineConfigValue.h"
#include "ZIvozo/MOK/GLTable.h"

#include <cmath>

namespace {

constexpr float degrees = 3.14159265358979f / 180.0f;

Qo::PureString Text(const GLStr& s) {
    return Qo::PureString(s.GetText(), s.GetLength());
}

} // namespace

GL_IMPLEMENT_TARGET(Porszivo)

void Porszivo::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef Porszivo C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Porszivo", &C::Create, false);
    static GLInt64PVP p_priority(0);
    static GLGeometryPVPTable p_node("");
    static GLFloatPVP p_headAngle(1.75f), p_tailAngle(2.5f), p_tailAngle2(5.0f), p_speedLimit(1.5f),
        p_minDistance(10.0f), p_maxDistance(200.0f);
    static GLInt64PVP p_red(255), p_zero(0);
    static GLBoolPVP p_enabled(false);
    desc.AddProperty<&C::Setpriority, &C::Getpriority>("priority", &p_priority, 0);
    desc.AddProperty<&C::SetHead, &C::GetHead>("Head", &p_node, 0);
    desc.AddProperty<&C::SetTail, &C::GetTail>("Tail", &p_node, 0);
    desc.AddProperty<&C::SetHeadAngleThreshold, &C::GetHeadAngleThreshold>("HeadAngleThreshold", &p_headAngle,
                                                                           0);
    desc.AddProperty<&C::SetTailAngleThreshold, &C::GetTailAngleThreshold>("TailAngleThreshold", &p_tailAngle,
                                                                           0);
    desc.AddProperty<&C::SetTailAngleThreshold2, &C::GetTailAngleThreshold2>("TailAngleThreshold2",
                                                                             &p_tailAngle2, 0);
    desc.AddProperty<&C::SetSpeedLimit, &C::GetSpeedLimit>("SpeedLimit", &p_speedLimit, 0);
    desc.AddProperty<&C::SetminDistance, &C::GetminDistance>("minDistance", &p_minDistance, 0);
    desc.AddProperty<&C::SetmaxDistance, &C::GetmaxDistance>("maxDistance", &p_maxDistance, 0);
    desc.AddProperty<&C::SetRgb, &C::GetRgb>("Rgb", &p_red, 0);
    desc.AddProperty<&C::SetrGb, &C::GetrGb>("rGb", &p_zero, 0);
    desc.AddProperty<&C::SetrgB, &C::GetrgB>("rgB", &p_zero, 0);
    desc.AddProperty<&C::SetprocessEnabled, &C::GetprocessEnabled>("processEnabled", &p_enabled,
                                                                   GLConstants::propertyFlagSerializable);
    desc.AddSignal("corrected", "Qo::s64", SignalcorrectedIndex());
    desc.AddSlot<&C::OnenableProcess>("enableProcess");
    desc.AddSlot<&C::OndisableProcess>("disableProcess");
    desc.AddSlot<&C::OnsetFactor>("setFactor");
    GLTarget::RegisterTarget(&desc);
}

// A missing play table, a value of another kind and NaN, which is unequal to itself, all give 1,
// the unscaled cones. Other numbers are clamped: 1.4 gives 1 and -0.2 gives 0.
float Porszivo::ConeFactor() {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    PlayTable* play = host ? host->GetPlayTable() : nullptr;
    if (!play)
        return 1.0f;
    const OnlineConfigValue value = play->GetOnlineConfigValue(Qo::PureString("PorszivoFactor"));
    if (value.kind != OnlineConfigValue::Float || !(value.floatValue == value.floatValue))
        return 1.0f;
    if (value.floatValue > 1.0f)
        return 1.0f;
    if (value.floatValue < 0.0f)
        return 0.0f;
    return value.floatValue;
}

// Smaller angles have larger cosines, so a lower factor narrows both cones. With 2.5 degrees and
// factor 1, outerCosine is about 0.99905; at factor 0.7 the cone shrinks to 1.75 degrees, the
// default head angle, and no direction is left between the two for Process to correct.
void Porszivo::ComputeCones() {
    outerCosine = std::cos(tailAngle * factor * degrees);
    lineCosine = std::cos(tailAngle2 * factor * degrees);
}

void Porszivo::Initialize() {
    initialEnabled = processEnabled;
    factor = ConeFactor();
}

// Has to run once for a given set of property values: a second run would take the cosine of a
// cosine and square the distances again.
void Porszivo::InitPorszivo() {
    table = dynamic_cast<GLTable*>(engine);
    inert = true;
    Qo::Fp::Space* headNode = table && !head.IsEmpty() ? table->GetSpaceByName(Text(head)) : nullptr;
    Qo::Fp::Space* tailNode = table && !tail.IsEmpty() ? table->GetSpaceByName(Text(tail)) : nullptr;
    if (headNode && tailNode) {
        const Qo::Matrix_float& h = headNode->currentWorldMatrix();
        const Qo::Matrix_float& t = tailNode->currentWorldMatrix();
        headPosition = Qo::Point3_float(h(3, 0), h(3, 1), h(3, 2));
        tailPosition = Qo::Point3_float(t(3, 0), t(3, 1), t(3, 2));
        // Process divides by the distance between the points, so coinciding points have to leave
        // the redirector inert.
        inert = headPosition == tailPosition;
    }
    if (inert && log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "Redirector %n: %n; it redirects nothing", Text(id),
                       Qo::fstring(headNode && tailNode ? "its head and tail are one point"
                                                        : "its \"Head\" or \"Tail\" node is missing"));
    // The properties hold the converted values from here on.
    headAngle = std::cos(headAngle * degrees);
    ComputeCones();
    // Dividing the square by 10000 scales the distance by 1/100: 10 becomes 0.01, the square of
    // 0.1, and 200 becomes 4, the square of 2.
    innerDistance = innerDistance * innerDistance / 10000.0f;
    outerDistance = outerDistance * outerDistance / 10000.0f;
}

// The factor is read afresh, so a value given through setFactor lasts at most until the next
// reset.
void Porszivo::Reset() {
    processEnabled = initialEnabled;
    factor = ConeFactor();
    ComputeCones();
}

void Porszivo::OnsetFactor(const float& f) {
    factor = f > 1.0f ? 1.0f : (f >= 0.0f ? f : 0.0f);
    ComputeCones();
}

bool Porszivo::Process() {
    if (inert || !table)
        return false;
    const Qo::Vector3_float line = headPosition - tailPosition;
    const float lineLength = line.length();
    const Qo::Vector3_float lineDirection(line.x / lineLength, line.y / lineLength, line.z / lineLength);
    const int count = table->GetBallSlotCount();
    for (int i = 0; i < count; ++i) {
        BallService* service = table->GetBall(i);
        Physics::Ball* ball = service ? service->GetPhysicsBall() : nullptr;
        if (!ball)
            continue;
        const Qo::Vector3_float& v = ball->velocity;
        const float s = v.length();
        // The negated test also skips a NaN speed. With a limit of 0 or more it keeps s above zero
        // for the division below.
        if (!(s > speedLimit))
            continue;
        const float q = (ball->position - tailPosition).lengthSquared();
        if (q <= innerDistance || q >= outerDistance)
            continue;
        Qo::Vector3_float toHead = headPosition - ball->position;
        const float headDistance = toHead.length();
        // A ball at the head point has no direction to turn to.
        if (!(headDistance > 0))
            continue;
        toHead = Qo::Vector3_float(toHead.x / headDistance, toHead.y / headDistance, toHead.z / headDistance);
        const Qo::Vector3_float direction(v.x / s, v.y / s, v.z / s);
        const float c1 = direction.dot(toHead);
        const float c2 = direction.dot(lineDirection);
        // The ball is already close enough to the head direction: it keeps its velocity, yet the
        // call ends with true and the later slots are not looked at.
        if (c1 >= headAngle)
            return true;
        // A turn needs two things: a heading inside the outer cone around the head direction, and
        // one inside the second cone around the tail-to-head line. With the defaults and factor 1,
        // a heading 2 degrees off the head has a cosine of about 0.99939, between 0.99905 and
        // 0.99953, and passes the first test.
        if (c1 <= outerCosine)
            continue;
        if (c2 <= lineCosine)
            continue;
        ball->velocity = toHead * s;
        EmitValue(SignalcorrectedIndex(), (long long)i);
        return true;
    }
    return false;
}

namespace {

const GLTypeRegistrar porszivoClasses[] = {
    GL_TYPE_REGISTRAR(Porszivo),
};

} // namespace

GL_REGISTER_TYPES(porszivoClasses);
