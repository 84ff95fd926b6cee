#pragma once

// Object movers and showers in the table logic. A mover puts a node of the table model at one
// of up to 32 positions (other named nodes) and shows or hides it by position; a shower shows
// or hides one node. Each has a resource interface through which one game mode drives it and
// which puts it back as it was when that mode resumes after a pause.

#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLResource.h"

namespace Qo::Fp {
class Space;
class Transformable;
} // namespace Qo::Fp

class ObjectMoverBase : public GLTarget {
    GL_DECLARE_TARGET(ObjectMoverBase)
public:
    virtual void Move(int) {}

    void SetPos(const int& v) { Pos = v; }
    const int& GetPos() const { return Pos; }
    void Setgeometry(const GLStr& v) { geometry.Set(v); }
    const GLStr& Getgeometry() const { return geometry; }
    void Setdefault(const long long& v) { defaultPosition = v; }
    const long long& Getdefault() const { return defaultPosition; }
    void SetskipHotseat(const bool& v) { skipHotseat = v; }
    const bool& GetskipHotseat() const { return skipHotseat; }
    void SetskipSave(const bool& v) { skipSave = v; }
    const bool& GetskipSave() const { return skipSave; }
    void SetmoveLocaly(const bool& v) { moveLocaly = v; }
    const bool& GetmoveLocaly() const { return moveLocaly; }

    // The save rule of movers and of their interfaces: what the serialisable flag lets
    // through, unless skipped as a whole or, in hot-seat saves and old saves, per table.
    static bool SerializableFor(GLTarget* object, const GLPropertyDesc& property, bool skipSave,
                                bool skipHotseat);

    // ---- fields, in this order -------------------------------------------------------------
    int Pos = 0;
    GLStr geometry;
    long long defaultPosition = 0;
    bool skipHotseat = false;
    bool skipSave = false;
    bool moveLocaly = true;
};

GL_DECLARE_OBJECT_PVP(ObjectMoverBase, ObjectMoverBase)

class ObjectMover : public ObjectMoverBase, public GLResource {
    GL_DECLARE_TARGET(ObjectMover)
public:
    GL_INTERFACE_CAST(ObjectMover, GLResource)

    static constexpr int maxPositions = 32;
    // Movers are reset after the objects of the default order.
    static constexpr unsigned char moverResetOrder = 129;

    ObjectMover();
    ~ObjectMover() override;

    void InitializeGeometry() override;
    bool PostLoad() override;
    using GLTarget::IsPropertySerializable;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;
    void AutoDump() override { GLResource::AutoDump(); }
    void Move(int index) override;
    GLTarget* GetGLTarget() override { return this; }

    Qo::Fp::Transformable* GetMovedNode() const { return moved; }

    void Setposition_(int i, const GLStr& v) { positionNames[i].Set(v); }
    const GLStr& Getposition_(int i) const { return positionNames[i]; }
    void Setvisible_(int i, const bool& v) { visibilities[i] = v; }
    const bool& Getvisible_(int i) const { return visibilities[i]; }

    // ---- fields, in this order -------------------------------------------------------------
    GLStr positionNames[maxPositions];
    bool visibilities[maxPositions];
    Qo::Fp::Space* positionNodes[maxPositions];
    Qo::Fp::Transformable* moved = nullptr;
    // A move outside the 32 positions is told once per mover.
    bool outsideLogged = false;
};

class ObjectMoverInterface : public GLResourceInterface {
    GL_DECLARE_TARGET(ObjectMoverInterface)
public:
    static constexpr int noPause = -1;

    void PostInitialize() override;
    void Reset() override;
    using GLTarget::IsPropertySerializable;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Pause(bool deallocate) override;
    void Continue() override;

    void Onmove(const long long& position);

    void SetPausedState(const int& v) { PausedState = v; }
    const int& GetPausedState() const { return PausedState; }
    void SetResource(ObjectMoverBase* const& v) { Resource = v; }
    ObjectMoverBase* const* GetResource() const { return &Resource; }

    // ---- fields, in this order -------------------------------------------------------------
    int PausedState = noPause;
    ObjectMoverBase* Resource = nullptr;
};

class ObjectShower : public GLResourceTarget {
    GL_DECLARE_TARGET(ObjectShower)
public:
    ~ObjectShower() override;

    void InitializeGeometry() override;
    bool PostLoad() override;
    using GLTarget::IsPropertySerializable;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;

    // Shows or hides the node and records it.
    void Visible(bool shown);
    Qo::Fp::Space* GetNode() const { return node; }

    void SetState(const long long& v) { State = v; }
    const long long& GetState() const { return State; }
    void SetVisible(const bool& v) { VisibleFlag = v; }
    const bool& GetVisible() const { return VisibleFlag; }
    void Setgeometry(const GLStr& v) { geometry.Set(v); }
    const GLStr& Getgeometry() const { return geometry; }
    void SetdefaultVisible(const bool& v) { defaultVisible = v; }
    const bool& GetdefaultVisible() const { return defaultVisible; }
    void SetskipHotseat(const bool& v) { skipHotseat = v; }
    const bool& GetskipHotseat() const { return skipHotseat; }

    // ---- fields, in this order -------------------------------------------------------------
    long long State = 0;
    bool VisibleFlag = true;
    GLStr geometry;
    bool defaultVisible = true;
    bool skipHotseat = false;
    Qo::Fp::Space* node = nullptr;
};

GL_DECLARE_OBJECT_PVP(ObjectShower, ObjectShower)

class ObjectShowerInterface : public GLResourceInterface {
    GL_DECLARE_TARGET(ObjectShowerInterface)
public:
    static constexpr int noPause = -1;

    void PostInitialize() override;
    void Reset() override;
    using GLTarget::IsPropertySerializable;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Pause(bool deallocate) override;
    void Continue() override;

    void Onshow();
    void Onhide();
    void Onvisible(const bool& shown);

    void SetPausedState(const int& v) { PausedState = v; }
    const int& GetPausedState() const { return PausedState; }
    void SetResource(ObjectShower* const& v) { Resource = v; }
    ObjectShower* const* GetResource() const { return &Resource; }

    // ---- fields, in this order -------------------------------------------------------------
    int PausedState = noPause;
    ObjectShower* Resource = nullptr;
};
