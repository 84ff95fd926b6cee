#pragma once

// The collider: one node of the table model as a solid body ("Collider", a shared playfield
// resource), and its game-mode interface ("ColliderInterface"), which reports once per ball
// and frame the fastest contact the body registered. The body blocks the ball whether or not
// an interface is on.

#include "Qo/Array.h"
#include "Qo/Color.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/Logic/StateHolder.h"

namespace Physics {
class Collider;
struct Contact;
} // namespace Physics

// A frame's contact report: one entry per ball, in the order the balls first touched; a
// strictly faster contact of the same ball takes its entry. Fills at most max entries and
// returns how many.
int BuildContactReport(const Qo::DynamicArray<Physics::Contact>& contacts, const Physics::Contact** report,
                       int max);

class GLCollider : public GLResourceTarget {
    GL_DECLARE_TARGET(GLCollider)
public:
    ~GLCollider() override;

    void InitializeGeometry() override;
    void DestroyGeometry() override;

    // The first label equal to the text, byte for byte; an unknown label changes nothing.
    void OnsetDebugRenderColor(const GLUcs2& label);

    void Setinclude_StickChecking(const bool& v) { include_StickChecking = v; }
    const bool& Getinclude_StickChecking() const { return include_StickChecking; }
    void SetdebugColor(const Qo::ColorRgb3f& v) { debugColor = v; }
    const Qo::ColorRgb3f& GetdebugColor() const { return debugColor; }
    void Setgeometry(const GLStr& v) { geometry.Set(v); }
    const GLStr& Getgeometry() const { return geometry; }
    // Reaches the body at once: it counts from the next physics step.
    void SetContactRegistrationVelocity(const float& v);
    const float& GetContactRegistrationVelocity() const { return ContactRegistrationVelocity; }

    Physics::Collider* GetBody() const { return body; }

    // ---- fields, in this order ----
    bool include_StickChecking = false;
    Qo::ColorRgb3f debugColor{0.0f, 0.0f, 0.0f};
    GLStr geometry;
    float ContactRegistrationVelocity = 0.0f;
    Physics::Collider* body = nullptr;
};

GL_DECLARE_OBJECT_PVP(GLCollider, GLCollider)

class ColliderInterface : public StateHolder, public GLResourceInterfaceBase {
    GL_DECLARE_TARGET(ColliderInterface)
public:
    // The most balls one frame reports.
    static constexpr int maxReports = 128;

    GL_SIGNAL_INDEX(contact)

    void PreInitialize() override;
    void Initialize() override {}
    void Reset() override { DisableProcess(); }

    GLEngine* GetEngine() override { return engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    virtual void Onset(const bool& on);
    void Pause(bool) override;
    void Continue() override { Onset(LastProcessEnabled); }
    virtual void Contacted();
    GLTarget* GetGLTarget() override { return this; }
    GLTarget* GetProcessableTarget() override { return this; }
    bool IsExclusive() override { return Exclusive; }
    void Process(float) override;

    // ---- slots ----
    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }

#define QO_CI_PROPERTY(Type, Name)                                                                           \
    void Set##Name(const Type& v) {                                                                          \
        Name = v;                                                                                            \
    }                                                                                                        \
    const Type& Get##Name() const {                                                                          \
        return Name;                                                                                         \
    }
    QO_CI_PROPERTY(bool, originalProcessEnabled)
    QO_CI_PROPERTY(bool, processEnabled)
    QO_CI_PROPERTY(bool, LastProcessEnabled)
    QO_CI_PROPERTY(bool, Exclusive)
    QO_CI_PROPERTY(bool, AutoOn)
    QO_CI_PROPERTY(bool, AutoOff)
#undef QO_CI_PROPERTY
    void SetOwner(GLResourceOwnerBase* const& v) {
        Owner = v;
    }
    GLResourceOwnerBase* const* GetOwner() const {
        return &Owner;
    }
    void SetResource(GLCollider* const& v) {
        Resource = v;
    }
    GLCollider* const* GetResource() const {
        return &Resource;
    }

    // ---- fields, in this order ----
    bool originalProcessEnabled = false;
    bool processEnabled = false;
    bool LastProcessEnabled = false;
    GLResourceOwnerBase* Owner = nullptr;
    bool Exclusive = false;
    GLCollider* Resource = nullptr;
    bool AutoOn = false;
    bool AutoOff = false;
};
