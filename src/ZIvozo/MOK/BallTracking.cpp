/*
 * Turns slot calls carrying a ball number into attach and detach requests on the play table,
 * addressed by the node name in dummy. Position and orientation are separate records, each a ball
 * number plus a mode, and a new request first releases the ball its own record holds. Initialize
 * captures the node's matrix and both smoothing values for Reset to put back, so it has to run
 * before the first Reset. Around a load, PreLoad clears the table's side and PostLoad replays the
 * loaded records through the same attach methods.
 */
#include "ZIvozo/MOK/BallTracking.h"

#include "Qo/Space.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"
#include "ZIvozo/MOK/GLTable.h"

namespace {

Qo::PureString Pure(const GLStr& s) {
    return Qo::PureString(s.GetText() ? s.GetText() : "", s.GetLength());
}

// Keeps the low 32 bits: -1 stays -1, while 4294967298 (2^32 + 2) becomes 2.
int BallNumber(long long value) {
    return int(int32_t(uint64_t(value)));
}

// The table attach mode of a stored orientation mode; -1 for none.
int TableModeOf(long long stored) {
    // The records keep this class's own mode numbers, so the table's enumerators are looked up
    // only here, at the moment of attaching.
    switch (stored) {
    case BallTracking::Orientation_Velocity:
        return Table::AttachMode_Velocity;
    case BallTracking::Orientation_LookAt:
        return Table::AttachMode_LookAt;
    case BallTracking::Orientation_HorizontalLookAt:
        return Table::AttachMode_LookAtXZ;
    // Catches the unset value and unknown numbers from a load. Code that replays a record tests
    // the result for >= 0 before it attaches.
    default:
        return -1;
    }
}

} // namespace

GL_IMPLEMENT_TARGET(BallTracking)

void BallTracking::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BallTracking", &BallTracking::Create, false);
    // Static, so that the addresses given to AddProperty stay valid after this function returns.
    // p_unset, p_zero and p_avoid repeat the field initializers of the class; a changed default
    // has to be changed in both places.
    static GLInt64PVP p_unset(GLConstants::invalidS64);
    static GLFloatPVP p_zero(0.0f);
    static GLMatrixPVP p_matrix;
    static GLGeometryPVPTable p_dummy("");
    static GLBoolPVP p_avoid(true);
    typedef BallTracking C;
    desc.AddProperty<&C::SetAttachedBallPosition, &C::GetAttachedBallPosition>("AttachedBallPosition",
                                                                               &p_unset, 3);
    desc.AddProperty<&C::SetPositionAttachMode, &C::GetPositionAttachMode>("PositionAttachMode", &p_unset, 3);
    desc.AddProperty<&C::SetAttachedBallOrientation, &C::GetAttachedBallOrientation>(
        "AttachedBallOrientation", &p_unset, 3);
    desc.AddProperty<&C::SetOrientationAttachMode, &C::GetOrientationAttachMode>("OrientationAttachMode",
                                                                                 &p_unset, 3);
    desc.AddProperty<&C::Setoriginal_smooth_orientation, &C::Getoriginal_smooth_orientation>(
        "original_smooth_orientation", &p_zero, 3);
    desc.AddProperty<&C::Setoriginal_smooth_position, &C::Getoriginal_smooth_position>(
        "original_smooth_position", &p_zero, 3);
    desc.AddProperty<&C::SetMatrix, &C::GetMatrix>(
        "Matrix", &p_matrix, 3, unsigned(GLConstants::ballTrackingMatrix.lastVersionWithout + 1));
    desc.AddProperty<&C::Setdummy, &C::Getdummy>("dummy", &p_dummy, 2);
    desc.AddProperty<&C::Setsmooth_orientation, &C::Getsmooth_orientation>("smooth_orientation", &p_zero, 2);
    desc.AddProperty<&C::Setsmooth_position, &C::Getsmooth_position>("smooth_position", &p_zero, 2);
    desc.AddProperty<&C::Setavoid_reattach, &C::Getavoid_reattach>("avoid_reattach", &p_avoid, 2);
    desc.AddSlot<&C::OnsetSmoothPosition>("setSmoothPosition");
    desc.AddSlot<&C::OnsetSmoothOrientation>("setSmoothOrientation");
    desc.AddSlot<&C::OnattachPositionToBall>("attachPositionToBall");
    desc.AddSlot<&C::OnattachOrientationToBall_velocity>("attachOrientationToBall_velocity");
    desc.AddSlot<&C::OnattachOrientationToBall_lookAt>("attachOrientationToBall_lookAt");
    desc.AddSlot<&C::OnattachOrientationToBall_horizontalLookAt>("attachOrientationToBall_horizontalLookAt");
    desc.AddSlot<&C::Ondetach_position>("detach_position");
    desc.AddSlot<&C::Ondetach_orientation>("detach_orientation");
    desc.AddSlot<&C::Ondetach_all>("detach_all");
    GLTarget::RegisterTarget(&desc);
}

BallTracking::~BallTracking() {
    dummy.Clear();
}

// Without a GLTable engine or a play table this silently does nothing. The callers write their
// record all the same, so a record alone does not prove that the table holds an attachment.
void BallTracking::Attach(int ball, int tableMode, float smoothing) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    if (host && host->GetPlayTable())
        host->GetPlayTable()->attachToBall(ball, Pure(dummy), Table::AttachMode(tableMode), smoothing);
}

void BallTracking::Detach(int ball) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    if (host && host->GetPlayTable())
        host->GetPlayTable()->detachFromBall(ball, Pure(dummy));
}

void BallTracking::OnattachPositionToBall(const long long& value) {
    const int ball = BallNumber(value);
    // A repeated request for the held ball ends here when avoid_reattach is set. Otherwise it is
    // detached and attached afresh, which also hands over the current smoothing.
    if (AttachedBallPosition == ball && avoid_reattach)
        return;
    // A ball number of 0 or more means held. With ball 2 held, a request for 3 detaches 2 first
    // and then attaches 3.
    if (AttachedBallPosition >= 0) {
        Detach(BallNumber(AttachedBallPosition));
        AttachedBallPosition = PositionAttachMode = -1;
    }
    AttachedBallPosition = ball;
    // PostLoad tests for this 1 to decide whether the position has to be attached again.
    PositionAttachMode = 1;
    Attach(ball, Table::AttachMode_Position, smooth_position);
}

void BallTracking::AttachOrientation(long long value, int storedMode) {
    const int ball = BallNumber(value);
    // Only the ball is compared, not the mode: while ball 2 is followed by velocity and
    // avoid_reattach is set, a look-at request for ball 2 changes nothing until the orientation is
    // detached.
    if (AttachedBallOrientation == ball && avoid_reattach)
        return;
    if (AttachedBallOrientation >= 0) {
        Detach(BallNumber(AttachedBallOrientation));
        AttachedBallOrientation = OrientationAttachMode = -1;
    }
    AttachedBallOrientation = ball;
    OrientationAttachMode = storedMode;
    Attach(ball, TableModeOf(storedMode), smooth_orientation);
}

void BallTracking::OnsetSmoothPosition(const float& v) {
    smooth_position = v;
    // The table receives the smoothing only as an argument of the attach call, so a held ball has
    // to be released and attached again for a new value to count.
    if (AttachedBallPosition >= 0) {
        const long long ball = AttachedBallPosition;
        Detach(BallNumber(ball));
        // The record must be cleared before the next call. Otherwise avoid_reattach would see the
        // same ball still held and return, leaving it detached.
        AttachedBallPosition = PositionAttachMode = -1;
        OnattachPositionToBall(ball);
    }
}

void BallTracking::OnsetSmoothOrientation(const float& v) {
    smooth_orientation = v;
    if (AttachedBallOrientation >= 0) {
        // Mode and ball are copied first because the record is wiped before both are needed again.
        const long long mode = OrientationAttachMode;
        const long long ball = AttachedBallOrientation;
        Detach(BallNumber(ball));
        AttachedBallOrientation = OrientationAttachMode = -1;
        // A mode with no table counterpart is not attached again; the record then stays cleared.
        if (TableModeOf(mode) >= 0)
            AttachOrientation(ball, int(mode));
    }
}

void BallTracking::Ondetach_position() {
    if (AttachedBallPosition >= 0) {
        Detach(BallNumber(AttachedBallPosition));
        AttachedBallPosition = PositionAttachMode = -1;
    }
}

void BallTracking::Ondetach_orientation() {
    if (AttachedBallOrientation >= 0) {
        Detach(BallNumber(AttachedBallOrientation));
        AttachedBallOrientation = OrientationAttachMode = -1;
    }
}

void BallTracking::Ondetach_all() {
    Ondetach_position();
    Ondetach_orientation();
}

void BallTracking::Initialize() {
    // Captured before the node lookup, so a reset restores the smoothing even when the node is
    // missing.
    original_smooth_orientation = smooth_orientation;
    original_smooth_position = smooth_position;
    GLTable* host = dynamic_cast<GLTable*>(engine);
    Qo::Fp::Space* node = host && !dummy.IsEmpty() ? host->FindSpaceByName(Pure(dummy)) : nullptr;
    if (!node || !node->localMatrix) {
        // The matrix stays the identity and a reset writes nothing back.
        if (log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING,
                           "Table logic: %n: no dummy node \"%n\"; ball tracking moves nothing",
                           Qo::fstring(id.GetText(), id.GetLength()), Qo::fstring(Pure(dummy)));
        return;
    }
    Matrix = *node->localMatrix;
}

void BallTracking::Reset() {
    // Detaching comes first, so that the attachments are released before the matrix is written
    // back.
    Ondetach_all();
    smooth_orientation = original_smooth_orientation;
    smooth_position = original_smooth_position;
    GLTable* host = dynamic_cast<GLTable*>(engine);
    Qo::Fp::Space* node = host && !dummy.IsEmpty() ? host->FindSpaceByName(Pure(dummy)) : nullptr;
    if (!node || !node->localMatrix)
        return;
    *node->localMatrix = Matrix;
    // The matrix was written directly, so the node has to be told that its transform changed. A
    // node already marked dirtyAll needs no further flag.
    if (node->dirtyFlags != Qo::Fp::Space::dirtyAll)
        node->setDirty_(Qo::Fp::Space::dirtyTransform);
}

// Releases by node name rather than by ball, so it does not depend on what the records say. The
// records themselves are left alone.
void BallTracking::PreLoad() {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    if (host && host->GetPlayTable())
        host->GetPlayTable()->detachFromAllBall(Pure(dummy));
}

bool BallTracking::PostLoad() {
    const long long p = AttachedBallPosition;
    const long long o = AttachedBallOrientation;
    // The table holds nothing after PreLoad, so the loaded records must not look held. If ball 2
    // stayed in the record, avoid_reattach would turn the replay for ball 2 into a no-op.
    AttachedBallPosition = AttachedBallOrientation = GLConstants::invalidS64;
    if (PositionAttachMode == 1)
        OnattachPositionToBall(p);
    if (TableModeOf(OrientationAttachMode) >= 0)
        AttachOrientation(o, int(OrientationAttachMode));
    return false;
}
