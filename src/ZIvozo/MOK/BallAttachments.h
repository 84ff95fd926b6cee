#pragma once

// Objects through which the table logic takes a ball out of free play and gives it back: a
// pendulum that ties balls to a model node or to another ball, a spline attachment that
// makes a ball follow a ball spline of the table model, and a plain capture interface. Ball
// numbers outside the table's ball list, or of balls without a simulated ball, do nothing.

#include "Physics/Ball.h"
#include "ZIvozo/Common/Core/GLBase.h"

class BallManager;
class GLBall;

class GLPendulumBallConstraint : public GLTarget {
    GL_DECLARE_TARGET(GLPendulumBallConstraint)
public:
    // The highest ball number a pendulum addresses, plus one.
    static constexpr int maxBalls = 32;

    ~GLPendulumBallConstraint() override;
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void Initialize() override;
    // Releases every attached ball.
    void Reset() override;
    void PreLoad() override;
    bool PostLoad() override;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;

    // ---- slots ----
    void Onattach(const long long& ball);
    void Ondetach(const long long& ball);
    void Onreset() { Reset(); }

    void SetAttached(const int& v) { Attached = v; }
    const int& GetAttached() const { return Attached; }
    void Setgeometry(const GLStr& v) { geometry.Set(v); }
    const GLStr& Getgeometry() const { return geometry; }
    void SetballCenter(GLBall* const& v) { ballCenter = v; }
    GLBall* const* GetballCenter() const { return &ballCenter; }
    void SetminLength(const float& v) { minLength = v; }
    const float& GetminLength() const { return minLength; }
    void SetmaxLength(const float& v) { maxLength = v; }
    const float& GetmaxLength() const { return maxLength; }
    Physics::PendulumBallConstraint* GetConstraint() const { return constraint; }

    // ---- fields, in this order ----
    int Attached = 0;
    GLStr geometry;
    GLBall* ballCenter = nullptr;
    float minLength = 1.0f;
    float maxLength = 1.0f;
    Physics::PendulumBallConstraint* constraint = nullptr;

private:
    bool HotseatSaveMode();
    // Whether another pendulum of the table still holds the ball.
    bool HeldElsewhere(int ball);

    BallManager* m_BallManager = nullptr;
    bool m_RefusedLogged = false;
};

class AttachBallToSpline : public GLTarget {
    GL_DECLARE_TARGET(AttachBallToSpline)
public:
    ~AttachBallToSpline() override { spline.Clear(); }
    void Initialize() override;

    // ---- slots ----
    void Onattach(const long long& ball);
    void Ondetach(const long long& ball);

    void Setspline(const GLStr& v) { spline.Set(v); }
    const GLStr& Getspline() const { return spline; }
    void SetsetCaptured(const bool& v) { setCaptured = v; }
    const bool& GetsetCaptured() const { return setCaptured; }

    GLStr spline;
    bool setCaptured = false;

private:
    BallManager* m_BallManager = nullptr;
};

class BallCaptureInterface : public GLTarget {
    GL_DECLARE_TARGET(BallCaptureInterface)
public:
    GL_SIGNAL_INDEX(ballCaptured)

    void Initialize() override;

    // ---- slots ----
    void OnsetCaptured(const long long& ball);
    void OnunSetCaptured(const long long& ball);
    void OngetCaptured(const long long& ball);

private:
    BallManager* m_BallManager = nullptr;
};

// The table's ball manager (the host's service); null, with one log line naming the object,
// when the table has none.
BallManager* FindBallManager(GLTarget& object);
