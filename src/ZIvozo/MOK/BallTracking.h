/*
 * Declares a target whose fields double as the record of what is attached. The three orientation
 * slots funnel into AttachOrientation, position has a slot of its own, and both paths reach the
 * table through the private Attach and Detach. The plain property setters only store their value,
 * so changes during play belong in the slots.
 */
#pragma once

// Makes a node of the table model (a dummy, often carrying a camera) follow a ball: its
// position, its direction, or both. The table moves the node every frame; this object only
// asks for the attachments and keeps them so that it can re-attach after a change of
// smoothing or a load, and undo everything at a reset.

#include "Qo/Math.h"
#include "ZIvozo/Common/Core/GLBase.h"

// Position and orientation may follow different balls, since each has its own record and
// smoothing.
class BallTracking : public GLTarget {
    GL_DECLARE_TARGET(BallTracking)
public:
    // Stored orientation modes.
    enum { Orientation_LookAt = 1, Orientation_HorizontalLookAt = 2, Orientation_Velocity = 3 };

    ~BallTracking() override;
    void Initialize() override;
    void Reset() override;
    void PreLoad() override;
    bool PostLoad() override;

    // ---- slots ----
    void OnsetSmoothPosition(const float& v);
    void OnsetSmoothOrientation(const float& v);
    void OnattachPositionToBall(const long long& ball);
    void OnattachOrientationToBall_velocity(const long long& ball) {
        AttachOrientation(ball, Orientation_Velocity);
    }
    void OnattachOrientationToBall_lookAt(const long long& ball) {
        AttachOrientation(ball, Orientation_LookAt);
    }
    void OnattachOrientationToBall_horizontalLookAt(const long long& ball) {
        AttachOrientation(ball, Orientation_HorizontalLookAt);
    }
    void Ondetach_position();
    void Ondetach_orientation();
    void Ondetach_all();

    // Takes one of the Orientation_ values, not a Table::AttachMode; the translation happens when
    // the table is called.
    void AttachOrientation(long long ball, int storedMode);

    void SetAttachedBallPosition(const long long& v) { AttachedBallPosition = v; }
    const long long& GetAttachedBallPosition() const { return AttachedBallPosition; }
    void SetPositionAttachMode(const long long& v) { PositionAttachMode = v; }
    const long long& GetPositionAttachMode() const { return PositionAttachMode; }
    void SetAttachedBallOrientation(const long long& v) { AttachedBallOrientation = v; }
    const long long& GetAttachedBallOrientation() const { return AttachedBallOrientation; }
    void SetOrientationAttachMode(const long long& v) { OrientationAttachMode = v; }
    const long long& GetOrientationAttachMode() const { return OrientationAttachMode; }
    void Setoriginal_smooth_orientation(const float& v) { original_smooth_orientation = v; }
    const float& Getoriginal_smooth_orientation() const { return original_smooth_orientation; }
    void Setoriginal_smooth_position(const float& v) { original_smooth_position = v; }
    const float& Getoriginal_smooth_position() const { return original_smooth_position; }
    void SetMatrix(const Qo::Matrix_float& v) { Matrix = v; }
    const Qo::Matrix_float& GetMatrix() const { return Matrix; }
    void Setdummy(const GLStr& v) { dummy.Set(v); }
    const GLStr& Getdummy() const { return dummy; }
    // Stores only: the table is not told, unlike with the setSmoothOrientation slot, which
    // attaches a held ball again.
    void Setsmooth_orientation(const float& v) { smooth_orientation = v; }
    const float& Getsmooth_orientation() const { return smooth_orientation; }
    void Setsmooth_position(const float& v) { smooth_position = v; }
    const float& Getsmooth_position() const { return smooth_position; }
    void Setavoid_reattach(const bool& v) { avoid_reattach = v; }
    const bool& Getavoid_reattach() const { return avoid_reattach; }

    // Held while 0 or more; detaching sets it to -1.
    long long AttachedBallPosition = GLConstants::invalidS64;
    // 1 while a position is attached, -1 after a detach.
    long long PositionAttachMode = GLConstants::invalidS64;
    long long AttachedBallOrientation = GLConstants::invalidS64;
    // One of the Orientation_ values while attached, -1 after a detach.
    long long OrientationAttachMode = GLConstants::invalidS64;
    // Both originals are taken in Initialize and copied back by Reset.
    float original_smooth_orientation = 0.0f;
    float original_smooth_position = 0.0f;
    // The node's local matrix as Initialize found it, which Reset writes back into the node.
    Qo::Matrix_float Matrix = Qo::Matrix_float::identity;
    // Name of the node to move. When it is empty, Initialize and Reset skip the lookup.
    GLStr dummy;
    float smooth_orientation = 0.0f;
    float smooth_position = 0.0f;
    // Makes a request for the ball already held a no-op.
    bool avoid_reattach = true;

private:
    // The mode here is a Table::AttachMode value, not a stored one.
    void Attach(int ball, int tableMode, float smoothing);
    void Detach(int ball);
};
