#pragma once

// The ball redirector: a fast ball that comes from the region of a tail point and is heading
// almost, but not quite, at a head point is turned straight at the head, keeping its speed.
// The table host runs the redirectors itself, in ascending priority, before the logic's
// processing queues.

#include "Qo/Math.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/MOK/MOKServices.h"

class GLTable;

class Porszivo : public GLTarget, public PorszivoService {
    GL_DECLARE_TARGET(Porszivo)
public:
    GL_SIGNAL_INDEX(corrected)

    void Initialize() override;
    void Reset() override;

    // PorszivoService
    int GetPriority() override { return int(uint32_t((unsigned long long)priority)); }
    bool IsProcessEnabled() override { return processEnabled; }
    void InitPorszivo() override;
    bool Process() override;

    void OnenableProcess() { processEnabled = true; }
    void OndisableProcess() { processEnabled = false; }
    void OnsetFactor(const float& f);

    // The server-tuned cone factor, limited to [0, 1]; 1 when there is none.
    float ConeFactor();
    float GetFactor() const { return factor; }

    void Setpriority(const long long& v) { priority = v; }
    const long long& Getpriority() const { return priority; }
    void SetHead(const GLStr& v) { head.Set(v); }
    const GLStr& GetHead() const { return head; }
    void SetTail(const GLStr& v) { tail.Set(v); }
    const GLStr& GetTail() const { return tail; }
    void SetHeadAngleThreshold(const float& v) { headAngle = v; }
    const float& GetHeadAngleThreshold() const { return headAngle; }
    void SetTailAngleThreshold(const float& v) { tailAngle = v; }
    const float& GetTailAngleThreshold() const { return tailAngle; }
    void SetTailAngleThreshold2(const float& v) { tailAngle2 = v; }
    const float& GetTailAngleThreshold2() const { return tailAngle2; }
    void SetSpeedLimit(const float& v) { speedLimit = v; }
    const float& GetSpeedLimit() const { return speedLimit; }
    void SetminDistance(const float& v) { innerDistance = v; }
    const float& GetminDistance() const { return innerDistance; }
    void SetmaxDistance(const float& v) { outerDistance = v; }
    const float& GetmaxDistance() const { return outerDistance; }
    void SetRgb(const long long& v) { red = v; }
    const long long& GetRgb() const { return red; }
    void SetrGb(const long long& v) { green = v; }
    const long long& GetrGb() const { return green; }
    void SetrgB(const long long& v) { blue = v; }
    const long long& GetrgB() const { return blue; }
    void SetprocessEnabled(const bool& v) { processEnabled = v; }
    const bool& GetprocessEnabled() const { return processEnabled; }

    // ---- fields, in this order -------------------------------------------------------------
    long long priority = 0;
    GLStr head;
    GLStr tail;
    float headAngle = 1.75f;
    float tailAngle = 2.5f;
    float tailAngle2 = 5.0f;
    float speedLimit = 1.5f;
    float innerDistance = 10.0f;
    float outerDistance = 200.0f;
    long long red = 255;
    long long green = 0;
    long long blue = 0;
    bool processEnabled = false;
    GLTable* table = nullptr;
    bool initialEnabled = false;
    Qo::Point3_float headPosition;
    Qo::Point3_float tailPosition;
    float outerCosine = 1.0f;
    float lineCosine = 1.0f;
    float factor = 1.0f;
    // Without both points, apart, the redirector handles nothing.
    bool inert = true;

private:
    void ComputeCones();
};
