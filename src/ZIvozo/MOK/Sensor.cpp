/*
 * Reports which balls enter, leave and stay in a physics sensor, using 32-bit masks with one bit
 * per ball number. Process polls the body; a change is first recorded in Bag, a separate record
 * from which balls can be taken one at a time, then sent as signals, then passed to the listeners
 * through EnteredCB and LeftCB. GLSensorInterface is such a listener: switching it on or off
 * registers or unregisters it, and it re-emits the events while its owner runs. The first listener
 * starts the polling and the last one to go stops it, unless the sensor was originally enabled.
 * Two helpers at the end split a ball mask into numbers or pick the highest ball in it.
 */
#include "ZIvozo/MOK/Sensor.h"

#include <cfloat>

#include "Physics/Ball.h"
#include "Physics/Sensor.h"
#include "Qo/Log.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/MOK/GLTable.h"

Qo::Log log_sensor(Qo::log, Qo::PureString("sensor", 6), Qo::LogLevel_NOTICE);

namespace {

// The lowest set bit of the low 32 bits, -1 when none is set.
int LowestBall(uint32_t mask) {
    // Scans upwards, so the smallest number wins: mask 0x14 has bits 2 and 4 and gives 2.
    for (int n = 0; n < 32; ++n)
        if (mask & (1u << n))
            return n;
    return -1;
}

// Only the low five bits of n count, which keeps the shift in range: 33 selects bit 1 and -1
// selects bit 31.
uint32_t BallBit(long long n) {
    return 1u << unsigned(n & 31);
}

// Tests the log level first, so the strings are built only when warnings are shown.
void LogMissing(const GLTarget* object, const char* what) {
    if (log_sensor.isEnabled(Qo::LogLevel_WARNING))
        log_sensor.log_(Qo::LogLevel_WARNING, "%n has no %n and stays inert",
                        Qo::fstring(object->id.GetText(), object->id.GetLength()), Qo::fstring(what));
}

} // namespace

// ---- listener base ---------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLSensorInterfaceBase)

void GLSensorInterfaceBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceInterfaceRo::GetDescStatic(), registered, "GLSensorInterfaceBase",
                   &GLSensorInterfaceBase::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GLStr GLSensorListenerPVP::GetSignature() {
    // The signature is looked up on the first call and kept for later ones.
    static const GLStr signature = GLObjectPVPDetail::FindSignature("GLObjectPVPGLSensorInterface");
    return signature;
}

bool GLSensorListenerPVP::Accepts(const GLTargetDesc* desc) {
    // Tests against the base class, so a type derived from it is meant to qualify as a listener
    // too.
    return GLObjectPVPDetail::IsA(desc, GLStr::Ref("GLSensorInterfaceBase"));
}

// ---- sensor ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLSensor)

void GLSensor::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Sensor", &GLSensor::Create, false);
    AddProcessMembers<GLSensor>(desc);
    desc.AddInterface<GLResource>("GLResource", &GLSensor::GLResourceInterfaceCastFunction);
    // The value objects are static because the descriptor is given their addresses and outlives
    // this call.
    static GLIntPVP p_Bag(0);
    static GLArrayPVP<GLSensorInterfaceBase*, GLSensorListenerPVP> p_Listeners;
    desc.AddProperty<&GLSensor::SetBag, &GLSensor::GetBag>("Bag", &p_Bag, 3);
    desc.AddProperty<&GLSensor::SetListeners, &GLSensor::GetListeners>("Listeners", &p_Listeners, 3);
    desc.AddSlot<&GLSensor::OngetInside>("getInside");
    desc.AddSlot<&GLSensor::OngetInsideList>("getInsideList");
    desc.AddSlot<&GLSensor::OngetInsideListFirst>("getInsideListFirst");
    desc.AddSlot<&GLSensor::OngetSafeInsideListFirst>("getSafeInsideListFirst");
    desc.AddSignal("entered", "void", SignalenteredIndex());
    desc.AddSignal("enteredList", "Qo::s64", SignalenteredListIndex());
    desc.AddSignal("leaved", "void", SignalleavedIndex());
    desc.AddSignal("nothingInside", "void", SignalnothingInsideIndex());
    desc.AddSignal("leavedList", "Qo::s64", SignalleavedListIndex());
    desc.AddSignal("inside", "void", SignalinsideIndex());
    desc.AddSignal("insideList", "Qo::s64", SignalinsideListIndex());
    desc.AddSignal("empty", "void", SignalemptyIndex());
    desc.AddSignal("debug_unhandled", "void", Signaldebug_unhandledIndex());
    GLTarget::RegisterTarget(&desc);
}

GLSensor::~GLSensor() {
    Listeners.destroy();
    dispatch.destroy();
}

void GLSensor::Initialize() {
    GLProcessableBase::RegisterProcessable();
}

bool GLSensor::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!(property.flags & GLConstants::propertyFlagSerializable))
        return false;
    // Bag is left out of the save while the engine has the HotseatSaveMode flag; without an
    // engine, the serializable flag alone decides.
    if (engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode")) && property.name == GLStr::Ref("Bag"))
        return false;
    return true;
}

void GLSensor::Reset() {
    Listeners.removeAll();
    Bag = 0;
    GLProcessableBase::ResetProcess();
}

// Fills Bag with the balls inside at this moment and adds the marker, which records that the
// filling has been done. When the engine's version has the sensorBagKept logic and the marker is
// already present, Bag stays as it is, so balls already taken out do not come back. Without an
// engine Bag is refilled on each call.
void GLSensor::EnableProcess() {
    const bool keep = engine && GLConstants::logicHas(engine->GetDiridVersion(), GLConstants::sensorBagKept);
    if (!keep || !(Bag & sensorBagMarker))
        Bag = int32_t(Inside() | uint32_t(sensorBagMarker));
    GLProcessableBase::EnableProcessInternal();
}

void GLSensor::DisableProcess() {
    // This drops the marker as well, so the next EnableProcess fills Bag again from the balls then
    // inside.
    Bag = 0;
    GLProcessableBase::DisableProcessInternal();
}

// Entries are handled before departures, so a ball reported in both masks of one step is added to
// Bag and then removed, and listeners hear of it entering before it leaves.
void GLSensor::Process(float) {
    const uint32_t in = Entered();
    if (in)
        HandleEntered(in);
    const uint32_t out = Leaved();
    if (out)
        HandleLeft(out);
}

// Sets bits first and clears second, so a ball in both masks ends up cleared. The marker is saved
// beforehand and put back afterwards, so neither mask can add or remove it.
void GLSensor::ApplyToBag(uint32_t set, uint32_t clear) {
    const uint32_t marker = uint32_t(Bag) & uint32_t(sensorBagMarker);
    uint32_t bag = (uint32_t(Bag) | set) & ~clear;
    Bag = int32_t((bag & ~uint32_t(sensorBagMarker)) | marker);
}

// The callbacks run over this copy because a listener may add or remove itself during its
// callback, which would shift the entries of Listeners under the loop.
void GLSensor::CopyListeners() {
    dispatch.removeAll();
    for (GLSensorInterfaceBase* listener : Listeners)
        dispatch.add(listener);
}

// Bag is updated before the first signal, so a receiver that takes a ball from it already finds
// the new ones. The plain signal comes first, then one enteredList per ball, then the listeners.
void GLSensor::HandleEntered(uint32_t mask) {
    ApplyToBag(mask, 0);
    EmitSignal(SignalenteredIndex());
    CallSignal(SignalenteredListIndex(), mask);
    CopyListeners();
    for (int i = 0; i < dispatch.count; ++i)
        dispatch[i]->EnteredCB(this, mask);
}

void GLSensor::HandleLeft(uint32_t mask) {
    ApplyToBag(0, mask);
    EmitSignal(SignalleavedIndex());
    // Asks the body for what is inside now instead of using Bag, which may have lost balls through
    // TakeFromBag. The empty signal goes out before the leavedList numbers;
    // GLSensorInterface::LeftCB sends its own after them.
    if (Inside() == 0)
        EmitSignal(SignalemptyIndex());
    CallSignal(SignalleavedListIndex(), mask);
    CopyListeners();
    for (int i = 0; i < dispatch.count; ++i)
        dispatch[i]->LeftCB(this, mask);
}

// Emits one signal per set bit in rising order: mask 0x14 sends 2, then 4.
void GLSensor::CallSignal(int signalIndex, uint32_t mask) {
    for (int n = 0; n < 32; ++n) {
        if (mask & (1u << n)) {
            const long long value = n;
            EmitValue(signalIndex, value);
        }
    }
}

bool GLSensor::HasListener(const GLSensorInterfaceBase* listener) const {
    for (const GLSensorInterfaceBase* l : Listeners)
        if (l == listener)
            return true;
    return false;
}

// Returns true only when the listener is new; a null or a repeated one changes nothing.
// GLSensorInterface::Onset relies on this to avoid announcing the balls inside twice.
bool GLSensor::AddListener(GLSensorInterfaceBase* listener) {
    if (!listener || HasListener(listener))
        return false;
    Listeners.add(listener);
    // The first listener starts the polling, which may also refill Bag. A sensor that was
    // originally enabled is left alone here.
    if (Listeners.count == 1 && !GetoriginalProcessEnabled())
        EnableProcess();
    return true;
}

void GLSensor::RemoveListener(GLSensorInterfaceBase* listener) {
    for (int i = 0; i < Listeners.count; ++i) {
        if (Listeners[i] == listener) {
            Listeners.removeAt(i);
            break;
        }
    }
    // With no listener left the polling stops, and DisableProcess empties Bag. The test also runs
    // when the given listener was not in the list.
    if (Listeners.count == 0 && !GetoriginalProcessEnabled())
        DisableProcess();
}

void GLSensor::SetListeners(const Qo::DynamicArray<GLSensorInterfaceBase*>& v) {
    // Assigning the list to itself must stop here, since removeAll would empty the source before
    // it is read.
    if (&v == &Listeners)
        return;
    Listeners.removeAll();
    // Nulls and repeats are dropped and the order is kept: A, null, A, B becomes A, B. Unlike
    // AddListener, this does not start the polling.
    for (GLSensorInterfaceBase* listener : v)
        if (listener && !HasListener(listener))
            Listeners.add(listener);
}

// Without a physics body the three masks are zero, so the sensor acts as one that is empty and
// never changes.
uint32_t GLSensor::Inside() const {
    return body ? body->inside() : 0;
}
uint32_t GLSensor::Entered() const {
    return body ? body->entered() : 0;
}
uint32_t GLSensor::Leaved() const {
    return body ? body->leaved() : 0;
}

// Hands out one ball and clears its bit, so repeated calls do not return the same ball unless it
// is put back. The ball may still lie in the sensor, as Inside is not affected. Returns -1 when
// Bag holds no ball bits.
int GLSensor::TakeFromBag() {
    if (!(Bag & sensorBagBalls))
        return -1;
    const int n = LowestBall(uint32_t(Bag));
    Bag = int32_t(uint32_t(Bag) & ~(1u << n));
    return n;
}

void GLSensor::RemoveFromBag(long long n) {
    // Numbers that reduce to 15 modulo 32, such as 15 or 47, are ignored here and in InsertToBag.
    if ((n & 31) != 15)
        ApplyToBag(0, BallBit(n));
}

void GLSensor::InsertToBag(long long n) {
    if ((n & 31) != 15)
        ApplyToBag(BallBit(n), 0);
}

void GLSensor::OngetInside() {
    EmitSignal(Inside() ? SignalinsideIndex() : SignalnothingInsideIndex());
}

void GLSensor::OngetInsideList() {
    const uint32_t mask = Inside();
    if (mask)
        CallSignal(SignalinsideListIndex(), mask);
    else
        EmitSignal(SignalnothingInsideIndex());
}

// Only looks at the body and leaves Bag alone, so repeated calls name the same ball while it stays
// the lowest one inside. OngetSafeInsideListFirst takes its ball out of Bag instead.
void GLSensor::OngetInsideListFirst() {
    const uint32_t mask = Inside();
    if (!mask) {
        EmitSignal(SignalnothingInsideIndex());
        return;
    }
    const long long first = LowestBall(mask);
    EmitValue(SignalinsideListIndex(), first);
}

void GLSensor::OngetSafeInsideListFirst() {
    const int n = TakeFromBag();
    if (n < 0) {
        EmitSignal(SignalnothingInsideIndex());
        return;
    }
    const long long value = n;
    EmitValue(SignalinsideListIndex(), value);
}

// ---- sensor interface ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLSensorInterface)

void GLSensorInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLSensorInterfaceBase::GetDescStatic(), registered, "SensorInterface",
                   &GLSensorInterface::Create, false);
    static GLBoolPVP p_State(false);
    static GLBoolPVP p_SavedState(false);
    static GLBoolPVP p_OnEntered(true);
    static GLBoolPVP p_OffLeaved(false);
    static GLObjectPVPGLSensor p_sensor;
    desc.AddProperty<&GLSensorInterface::SetState, &GLSensorInterface::GetState>("State", &p_State, 3);
    desc.AddProperty<&GLSensorInterface::SetSavedState, &GLSensorInterface::GetSavedState>("SavedState",
                                                                                           &p_SavedState, 3);
    desc.AddProperty<&GLSensorInterface::SetOnEntered, &GLSensorInterface::GetOnEntered>("OnEntered",
                                                                                         &p_OnEntered, 2);
    desc.AddProperty<&GLSensorInterface::SetOffLeaved, &GLSensorInterface::GetOffLeaved>("OffLeaved",
                                                                                         &p_OffLeaved, 2);
    desc.AddProperty<&GLSensorInterface::Setsensor, &GLSensorInterface::Getsensor>("sensor", &p_sensor, 0);
    desc.AddSlot<&GLSensorInterface::OnsetOn>("setOn");
    desc.AddSlot<&GLSensorInterface::OnsetOff>("setOff");
    desc.AddSlot<&GLSensorInterface::Onset>("set");
    desc.AddSlot<&GLSensorInterface::OngetInside>("getInside");
    desc.AddSlot<&GLSensorInterface::OngetInsideBits>("getInsideBits");
    desc.AddSlot<&GLSensorInterface::OngetInsideFirst>("getInsideFirst");
    desc.AddSlot<&GLSensorInterface::OngetSafeInsideFirst>("getSafeInsideFirst");
    desc.AddSlot<&GLSensorInterface::OngetBagBits>("getBagBits");
    desc.AddSlot<&GLSensorInterface::OnremoveFromBag>("removeFromBag");
    desc.AddSlot<&GLSensorInterface::OninsertToBag>("insertToBag");
    desc.AddSlot<&GLSensorInterface::OnisBallInside>("isBallInside");
    desc.AddSignal("ballInside", "bool", SignalballInsideIndex());
    desc.AddSignal("entered", "void", SignalenteredIndex());
    desc.AddSignal("enteredList", "Qo::s64", SignalenteredListIndex());
    desc.AddSignal("leaved", "void", SignalleavedIndex());
    desc.AddSignal("leavedList", "Qo::s64", SignalleavedListIndex());
    desc.AddSignal("inside", "void", SignalinsideIndex());
    desc.AddSignal("insideBits", "Qo::s64", SignalinsideBitsIndex());
    desc.AddSignal("nothingInside", "void", SignalnothingInsideIndex());
    desc.AddSignal("insideFirst", "Qo::s64", SignalinsideFirstIndex());
    desc.AddSignal("empty", "void", SignalemptyIndex());
    desc.AddSignal("bagBits", "Qo::s64", SignalbagBitsIndex());
    GLTarget::RegisterTarget(&desc);
}

void GLSensorInterface::Initialize() {
    State = false;
    SavedState = false;
}

// Only warns about a missing link; the methods below test sensor for null themselves before using
// it.
void GLSensorInterface::PostInitialize() {
    if (!sensor)
        LogMissing(this, "sensor");
    if (!Owner)
        LogMissing(this, "Owner");
}

void GLSensorInterface::Reset() {
    State = false;
    GLProcessableBase::ResetProcess();
}

void GLSensorInterface::Onset(const bool& v) {
    // While the owner is not running the request is only stored, and Continue later passes it in
    // again. Asking for the state already held sends no signals and does not register a second
    // time.
    if (!OwnerRuns() || v == State) {
        SavedState = v;
        return;
    }
    // State changes before any callback, so a receiver of the entered signals can already query
    // this object, while one told of departures at switch-off finds it off.
    State = v;
    SavedState = v;
    if (!sensor)
        return;
    if (v) {
        // Balls that were inside before the switch-on are announced as entering, but only with
        // OnEntered set and only if this object was not yet registered.
        if (sensor->AddListener(this) && OnEntered && sensor->Inside())
            EnteredCB(sensor, sensor->Inside());
    } else {
        // With OffLeaved set, balls still inside are reported as leaving although they have not
        // moved. RemoveListener comes afterwards because it may stop the sensor.
        if (OffLeaved && sensor->Inside())
            LeftCB(sensor, sensor->Inside());
        sensor->RemoveListener(this);
    }
}

void GLSensorInterface::EnteredCB(GLSensor*, uint32_t mask) {
    if (!OwnerRuns())
        return;
    EmitSignal(SignalenteredIndex());
    for (int n = 0; n < 32; ++n) {
        if (mask & (1u << n)) {
            const long long value = n;
            EmitValue(SignalenteredListIndex(), value);
        }
    }
}

void GLSensorInterface::LeftCB(GLSensor* from, uint32_t mask) {
    if (!OwnerRuns())
        return;
    EmitSignal(SignalleavedIndex());
    for (int n = 0; n < 32; ++n) {
        if (mask & (1u << n)) {
            const long long value = n;
            EmitValue(SignalleavedListIndex(), value);
        }
    }
    // Falls back to the linked sensor when the caller passes none. The test reads the present
    // contents, so with balls 2 and 5 inside, the departure of 2 alone sends no empty signal.
    GLSensor* watched = from ? from : sensor;
    if (watched && watched->Inside() == 0)
        EmitSignal(SignalemptyIndex());
}

// Unregisters and clears State directly instead of calling Onset, so no leaving signals are sent
// even with OffLeaved set. SavedState keeps its value.
void GLSensorInterface::Deallocate(GLResource* resource) {
    if (sensor)
        sensor->RemoveListener(this);
    State = false;
    GLSensorInterfaceBase::Deallocate(resource);
}

void GLSensorInterface::Pause(bool) {
    SavedState = State;
    if (sensor)
        sensor->RemoveListener(this);
}

void GLSensorInterface::Continue() {
    Onset(SavedState);
}

void GLSensorInterface::OngetInside() {
    if (!State || !sensor)
        return;
    EmitSignal(sensor->Inside() ? SignalinsideIndex() : SignalnothingInsideIndex());
}

void GLSensorInterface::OngetInsideBits() {
    if (!State || !sensor)
        return;
    // The mask is unsigned, so widening keeps it positive: ball 31 alone gives 2147483648.
    const long long bits = (long long)sensor->Inside();
    EmitValue(SignalinsideBitsIndex(), bits);
}

void GLSensorInterface::OngetInsideFirst() {
    if (!State || !sensor)
        return;
    const int n = LowestBall(sensor->Inside());
    if (n < 0) {
        EmitSignal(SignalnothingInsideIndex());
        return;
    }
    const long long value = n;
    EmitValue(SignalinsideFirstIndex(), value);
}

void GLSensorInterface::OngetSafeInsideFirst() {
    if (!sensor)
        return;
    // The ball is taken before State is tested, so a call while switched off still removes it from
    // the sensor's Bag, which is shared with the other listeners, and sends nothing.
    const int n = sensor->TakeFromBag();
    if (!State)
        return;
    if (n < 0) {
        EmitSignal(SignalnothingInsideIndex());
        return;
    }
    const long long value = n;
    EmitValue(SignalinsideFirstIndex(), value);
}

// Answers whether or not State is on, and masks the marker out so that receivers see ball bits
// only.
void GLSensorInterface::OngetBagBits() {
    if (!sensor)
        return;
    const long long bits = sensor->Bag & sensorBagBalls;
    EmitValue(SignalbagBitsIndex(), bits);
}

void GLSensorInterface::OnremoveFromBag(const long long& n) {
    if (sensor)
        sensor->RemoveFromBag(n);
}

void GLSensorInterface::OninsertToBag(const long long& n) {
    if (sensor)
        sensor->InsertToBag(n);
}

// Sends the answer either way, true or false. The number wraps at 32, so 33 asks about ball 1.
void GLSensorInterface::OnisBallInside(const long long& n) {
    if (!State || !sensor)
        return;
    const bool inside = (sensor->Inside() & BallBit(n)) != 0;
    EmitValue(SignalballInsideIndex(), inside);
}

// ---- ball-mask helpers -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Bits2Balls)

void Bits2Balls::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Bits2Balls", &Bits2Balls::Create, false);
    desc.AddSlot<&Bits2Balls::Onbits>("bits");
    desc.AddSignal("balls", "Qo::s64", SignalballsIndex());
    desc.AddSignal("first", "Qo::s64", SignalfirstIndex());
    desc.AddSignal("count", "Qo::s64", SignalcountIndex());
    desc.AddSignal("empty", "void", SignalemptyIndex());
    GLTarget::RegisterTarget(&desc);
}

// Bits above the low 32 are ignored. For the value 10, bits 1 and 3, it sends balls 1, first 1,
// balls 3 and count 2. Zero sends count 0, then empty.
void Bits2Balls::Onbits(const long long& v) {
    const uint32_t mask = uint32_t(uint64_t(v) & 0xFFFFFFFFu);
    long long k = 0;
    for (int n = 0; n < 32; ++n) {
        if (!(mask & (1u << n)))
            continue;
        const long long value = n;
        EmitValue(SignalballsIndex(), value);
        if (k == 0)
            EmitValue(SignalfirstIndex(), value);
        ++k;
    }
    EmitValue(SignalcountIndex(), k);
    if (k == 0)
        EmitSignal(SignalemptyIndex());
}

GL_IMPLEMENT_TARGET(BallSelector)

void BallSelector::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BallSelector", &BallSelector::Create, false);
    desc.AddSlot<&BallSelector::OngetTopBallfromBits>("getTopBallfromBits");
    desc.AddSlot<&BallSelector::OngetTopBallfromBitsBy_Y>("getTopBallfromBitsBy_Y");
    desc.AddSlot<&BallSelector::OngetTopBallfromBitsBy_Z>("getTopBallfromBitsBy_Z");
    desc.AddSignal("topBall", "Qo::s64", SignaltopBallIndex());
    desc.AddSignal("noBall", "void", SignalnoBallIndex());
    GLTarget::RegisterTarget(&desc);
}

void BallSelector::Initialize() {
    // Gives null when the engine is not a GLTable; Select then finds no balls at all.
    table = dynamic_cast<GLTable*>(engine);
}

// Picks the ball with the greatest y or z among the low 32 bits of the mask. Only a zero mask
// sends noBall; a mask whose balls are all skipped sends topBall with -1.
void BallSelector::Select(long long v, bool byZ) {
    if (v == 0) {
        EmitSignal(SignalnoBallIndex());
        return;
    }
    // Starts at the lowest finite float, so balls at negative coordinates can still win.
    float best = -FLT_MAX;
    long long chosen = -1;
    for (int n = 0; n < 32; ++n) {
        if (!(uint64_t(v) & (uint64_t(1) << n)))
            continue;
        // Balls the table lacks, or without a physics ball, are skipped.
        BallService* ball = table ? table->GetBall(n) : nullptr;
        Physics::Ball* physics = ball ? ball->GetPhysicsBall() : nullptr;
        if (!physics)
            continue;
        const float value = byZ ? physics->position.z : physics->position.y;
        // The strict comparison lets the lower number win a tie: with heights 0.2 for ball 1 and
        // 0.5 for balls 4 and 6, ball 4 is chosen.
        if (value > best) {
            best = value;
            chosen = n;
        }
    }
    EmitValue(SignaltopBallIndex(), chosen);
}
