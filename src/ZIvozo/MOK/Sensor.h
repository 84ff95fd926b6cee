#pragma once

// Ball sensors in the table logic. A GLSensor turns the per-frame ball masks of a physics
// sensor body into signals, keeps a bag of balls the logic can take out one at a time, and
// forwards every change to its listeners (sensor interfaces and ramps). The plain class has
// no body: its subclasses bind one. Ball masks are 32-bit words, bit n for ball n.

#include <cstdint>

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLProcessable.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"

namespace Physics {
class SensorBase;
}

class GLSensor;

// Bag bit 15: the bag has been filled since the last disable.
constexpr int32_t sensorBagMarker = 0x8000;
// The bag's ball bits a query reports.
constexpr int32_t sensorBagBalls = 0x7FFF;

// Every object that listens to a sensor.
class GLSensorInterfaceBase : public GLResourceInterfaceRo {
    GL_DECLARE_TARGET(GLSensorInterfaceBase)
public:
    virtual void EnteredCB(GLSensor* /*sensor*/, uint32_t /*mask*/) {}
    virtual void LeftCB(GLSensor* /*sensor*/, uint32_t /*mask*/) {}
};

// References to listeners: saved under the signature "SensorInterface", but every listener
// class is accepted, so that ramps among them survive a load.
class GLSensorListenerPVP : public GLObjectPVP<GLSensorInterfaceBase*> {
public:
    GLStr GetSignature() override;
    bool Accepts(const GLTargetDesc* desc) override;
};

class GLSensor : public GLProcessableTarget<GLConstants::queueSensors>, public GLResource {
    GL_DECLARE_TARGET(GLSensor)
public:
    GL_INTERFACE_CAST(GLSensor, GLResource)
    GL_SIGNAL_INDEX(entered)
    GL_SIGNAL_INDEX(enteredList)
    GL_SIGNAL_INDEX(leaved)
    GL_SIGNAL_INDEX(nothingInside)
    GL_SIGNAL_INDEX(leavedList)
    GL_SIGNAL_INDEX(inside)
    GL_SIGNAL_INDEX(insideList)
    GL_SIGNAL_INDEX(empty)
    GL_SIGNAL_INDEX(debug_unhandled)

    ~GLSensor() override;

    void Initialize() override;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;
    void AutoDump() override { GLResource::AutoDump(); }
    void EnableProcess() override;
    void DisableProcess() override;
    void Process(float) override;
    GLTarget* GetGLTarget() override { return this; }

    // False when the listener is already attached.
    bool AddListener(GLSensorInterfaceBase* listener);
    void RemoveListener(GLSensorInterfaceBase* listener);
    bool HasListener(const GLSensorInterfaceBase* listener) const;
    // Calls the signal once per set bit, lowest first.
    void CallSignal(int signalIndex, uint32_t mask);

    // The body's masks; 0 without a body.
    uint32_t Inside() const;
    uint32_t Entered() const;
    uint32_t Leaved() const;
    // The lowest bag ball taken out, -1 when the bag holds none.
    int TakeFromBag();
    // Bits n & 31, so that any number names one bit; bit 15 is the marker, never a ball.
    void RemoveFromBag(long long n);
    void InsertToBag(long long n);

    void OngetInside();
    void OngetInsideList();
    void OngetInsideListFirst();
    void OngetSafeInsideListFirst();

    void SetBag(const int& v) { Bag = v; }
    const int& GetBag() const { return Bag; }
    // Entries that are none or repeated are dropped.
    void SetListeners(const Qo::DynamicArray<GLSensorInterfaceBase*>& v);
    const Qo::DynamicArray<GLSensorInterfaceBase*>& GetListeners() const { return Listeners; }

    // ---- fields, in this order (after the processable's two flags) -------------------------
    int Bag = 0;
    Qo::DynamicArray<GLSensorInterfaceBase*> Listeners;
    // Set by the subclass that owns the body; null in the plain class.
    Physics::SensorBase* body = nullptr;
    Qo::DynamicArray<GLSensorInterfaceBase*> dispatch;

private:
    void HandleEntered(uint32_t mask);
    void HandleLeft(uint32_t mask);
    void CopyListeners();
    // A change of the ball bits that keeps the marker where it is.
    void ApplyToBag(uint32_t set, uint32_t clear);
};

GL_DECLARE_OBJECT_PVP(GLSensor, GLSensor)

class GLSensorInterface : public GLSensorInterfaceBase {
    GL_DECLARE_TARGET(GLSensorInterface)
public:
    GL_SIGNAL_INDEX(ballInside)
    GL_SIGNAL_INDEX(entered)
    GL_SIGNAL_INDEX(enteredList)
    GL_SIGNAL_INDEX(leaved)
    GL_SIGNAL_INDEX(leavedList)
    GL_SIGNAL_INDEX(inside)
    GL_SIGNAL_INDEX(insideBits)
    GL_SIGNAL_INDEX(nothingInside)
    GL_SIGNAL_INDEX(insideFirst)
    GL_SIGNAL_INDEX(empty)
    GL_SIGNAL_INDEX(bagBits)

    void Initialize() override;
    void PostInitialize() override;
    void Reset() override;
    void EnteredCB(GLSensor* sensor, uint32_t mask) override;
    void LeftCB(GLSensor* sensor, uint32_t mask) override;
    // Never processed. Disabling still clears the flag, so that a load, which applies the
    // saved flag through an inverted one, cannot leave it set.
    void EnableProcess() override {}
    void DisableProcess() override { GLProcessableBase::DisableProcessInternal(); }
    void Deallocate(GLResource* resource) override;
    void Pause(bool deallocate) override;
    void Continue() override;

    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }
    void Onset(const bool& v);
    void OngetInside();
    void OngetInsideBits();
    void OngetInsideFirst();
    void OngetSafeInsideFirst();
    void OngetBagBits();
    void OnremoveFromBag(const long long& n);
    void OninsertToBag(const long long& n);
    void OnisBallInside(const long long& n);

    void SetState(const bool& v) { State = v; }
    const bool& GetState() const { return State; }
    void SetSavedState(const bool& v) { SavedState = v; }
    const bool& GetSavedState() const { return SavedState; }
    void SetOnEntered(const bool& v) { OnEntered = v; }
    const bool& GetOnEntered() const { return OnEntered; }
    void SetOffLeaved(const bool& v) { OffLeaved = v; }
    const bool& GetOffLeaved() const { return OffLeaved; }
    void Setsensor(GLSensor* const& v) { sensor = v; }
    GLSensor* const* Getsensor() const { return &sensor; }

    // ---- fields, in this order -------------------------------------------------------------
    bool State = false;
    bool SavedState = false;
    bool OnEntered = true;
    bool OffLeaved = false;
    GLSensor* sensor = nullptr;
};

// Splits a ball mask into one signal per ball.
class Bits2Balls : public GLTarget {
    GL_DECLARE_TARGET(Bits2Balls)
public:
    GL_SIGNAL_INDEX(balls)
    GL_SIGNAL_INDEX(first)
    GL_SIGNAL_INDEX(count)
    GL_SIGNAL_INDEX(empty)

    void Onbits(const long long& v);
};

class GLTable;

// Picks the ball of a mask that lies highest along y or z.
class BallSelector : public GLTarget {
    GL_DECLARE_TARGET(BallSelector)
public:
    GL_SIGNAL_INDEX(topBall)
    GL_SIGNAL_INDEX(noBall)

    void Initialize() override;
    void OngetTopBallfromBits(const long long& v) { Select(v, false); }
    void OngetTopBallfromBitsBy_Y(const long long& v) { Select(v, false); }
    void OngetTopBallfromBitsBy_Z(const long long& v) { Select(v, true); }

    GLTable* table = nullptr;

private:
    void Select(long long v, bool byZ);
};
