/*
 * Turns ball contacts on a collider into presses. Onset switches the pad on, with the toy in state
 * 0, or off, in state 1; while it is on, Process looks for contacts, Contacted sends the toy to
 * state 1, and AnimFinished settles On, the lamp and the pressed signal. On tells a press from a
 * commanded switch-off, as both end in state 1. While the owner is not running, requests wait in
 * LastProcessEnabled until Continue replays them. Lamp calls do nothing until Initialize has found
 * the lamp handler.
 */
#include "ZIvozo/MOK/Button.h"

#include "Physics/Contact.h"
#include "Physics/ElementBodies.h"
#include "Physics/RigidBody.h"
#include "Qo/Log.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/Collider.h"
#include "ZIvozo/MOK/Lights/ButtonLamps.h"
#include "ZIvozo/MOK/Lights/Lamps.h"
#include "ZIvozo/MOK/Mechanics.h"

Qo::Log log_button(Qo::log, Qo::PureString("button", 6), Qo::LogLevel_NOTICE);

namespace {

void LogInert(const GLTarget* object, const char* what) {
    if (log_button.isEnabled(Qo::LogLevel_WARNING))
        log_button.log_(Qo::LogLevel_WARNING, "%n has no %n and stays inert",
                        Qo::PureString(object->id.GetText(), object->id.GetLength()), Qo::fstring(what));
}

} // namespace

GL_IMPLEMENT_TARGET(Button)

void Button::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateHolder::GetDescStatic(), registered, "Button", &Button::Create, false);
    static GLBoolPVP p_false(false);
    static GLBoolPVP p_true(true);
    static GLIntPVP p_LampState(0);
    static GLObjectPVPGLResourceOwnerBase p_Owner;
    static GLObjectPVPGLCollider p_Collider;
    static GLObjectPVPMechanicsBase p_Mechanics;
    static GLObjectPVPLampListBase p_Lamps;
    desc.AddProperty<&Button::SetLastProcessEnabled, &Button::GetLastProcessEnabled>("LastProcessEnabled",
                                                                                     &p_false, 3);
    desc.AddProperty<&Button::SetoriginalProcessEnabled, &Button::GetoriginalProcessEnabled>(
        "originalProcessEnabled", &p_false, 3);
    desc.AddProperty<&Button::SetprocessEnabled, &Button::GetprocessEnabled>("processEnabled", &p_false, 2);
    desc.AddProperty<&Button::SetOn, &Button::GetOn>("On", &p_false, 3);
    desc.AddProperty<&Button::SetLampState, &Button::GetLampState>("LampState", &p_LampState, 3);
    desc.AddProperty<&Button::SetHitEnabled, &Button::GetHitEnabled>("HitEnabled", &p_false, 3);
    desc.AddProperty<&Button::SetOwner, &Button::GetOwner>("Owner", &p_Owner, 0);
    desc.AddProperty<&Button::SetCollider, &Button::GetCollider>("Collider", &p_Collider, 0);
    desc.AddProperty<&Button::SetMechanics, &Button::GetMechanics>("Mechanics", &p_Mechanics, 0);
    desc.AddProperty<&Button::SetAutoOut, &Button::GetAutoOut>("AutoOut", &p_false, 2);
    desc.AddProperty<&Button::SetonLamp, &Button::GetonLamp>("onLamp", &p_true, 2);
    desc.AddProperty<&Button::SetblinkLamp, &Button::GetblinkLamp>("blinkLamp", &p_true, 2);
    desc.AddProperty<&Button::SetLamps, &Button::GetLamps>("Lamps", &p_Lamps, 2);
    desc.AddProperty<&Button::SetAutoOn, &Button::GetAutoOn>("AutoOn", &p_false, 2);
    desc.AddProperty<&Button::SetAutoOff, &Button::GetAutoOff>("AutoOff", &p_false, 2);
    desc.AddSlot<&Button::OnsetOn>("setOn");
    desc.AddSlot<&Button::OnsetOff>("setOff");
    desc.AddSlot<&Button::Onset>("set");
    desc.AddSlot<&Button::OnenableProcess>("enableProcess");
    desc.AddSlot<&Button::OndisableProcess>("disableProcess");
    desc.AddSlot<&Button::OnhitCheck>("hitCheck");
    desc.AddSignal("pressed", "void", SignalpressedIndex());
    // The declared type has to match what EmitValue sends: SendTo and AnimFinished widen the int
    // state to long long for it.
    desc.AddSignal("mechanicsSate", "Qo::s64", SignalmechanicsSateIndex());
    desc.AddSignal("stateChangeStart", "Qo::s64", SignalstateChangeStartIndex());
    desc.AddSignal("contact", "Physics::Contact", SignalcontactIndex());
    GLTarget::RegisterTarget(&desc);
}

MechanicsBase* Button::Toy() const {
    return dynamic_cast<MechanicsBase*>(Mechanics);
}

Physics::RigidBodyBase* Button::ColliderBody() {
    return Collider ? Collider->GetBody() : nullptr;
}

// Answers 0 without a toy as well, so 0 alone does not prove the pad is ready; Contacted tests
// Toy() beside it.
int Button::GetState() {
    return Toy() ? Toy()->GetState() : 0;
}

void Button::PreInitialize() {
    if (!Complete()) {
        // Never a user of its resources: no owner can allocate, pause or release it.
        RegisterProcessable();
        DisableProcess();
        // With both parts unset, just the collider is named.
        LogInert(this, Collider ? "Mechanics" : "Collider");
        return;
    }
    InitializeResources();
}

void Button::Initialize() {
    // On the first run lampHandler is still null here, so a lamp call made during the reset
    // returns early.
    Reset();
    if (!Lamps || !engine)
        return;
    lampHandler = dynamic_cast<GlobalLampOnOffHandler*>(
        engine->GetSingleton(GLStr::Ref("GlobalLampOnOffHandler"), false));
    if (lampHandler)
        lampHandler->AddHandler(Lamps);
}

void Button::PostInitialize() {
    if (!GetCachedOwner())
        LogInert(this, "Owner");
    GLTable* table = dynamic_cast<GLTable*>(engine);
    // Complete() has to come before the GetPlayer() call, since it proves that Toy() is not null.
    if (!Complete() || !table || !Toy()->GetPlayer())
        return;
    MechaListKey key;
    key.player = Toy()->GetPlayer();
    key.value = animationOrder;
    table->GetMechaList().Add(key, this);
}

void Button::Reset() {
    DisableProcess();
    LastProcessEnabled = false;
    On = false;
    // Clears the record without calling the handler, so the next LampOn or LampBlink is not
    // skipped as already done.
    LampState = 0;
    HitEnabled = true;
    if (Complete())
        ResetProcess();
}

// The signal goes out even without a toy.
void Button::SendTo(int state) {
    if (MechanicsBase* toy = Toy())
        toy->EnterState(state);
    const long long s = state;
    EmitValue(SignalstateChangeStartIndex(), s);
}

void Button::Onset(const bool& on) {
    if (!Complete())
        return;
    if (!OwnerRuns()) {
        LastProcessEnabled = on;
        return;
    }
    if (on) {
        On = true;
        // A toy already in state 0 blinks at once; one coming back from state 1 gets its blink
        // when AnimFinished sees state 0.
        if (GetState() == 0)
            LampBlink();
        SendTo(0);
        EnableProcess();
    } else {
        // Cleared before SendTo(1), so an AnimFinished for state 1 returns early and no press is
        // counted.
        On = false;
        LampOn();
        SendTo(1);
        DisableProcess();
    }
}

void Button::Process(float) {
    if (!Complete())
        return;
    // While Changeing() is true contacts are not looked at; the toy's state goes to AnimFinished
    // instead, which therefore has to bear repeated calls.
    if (Toy()->Changeing()) {
        AnimFinished(false);
        return;
    }
    Physics::RigidBodyBase* body = ColliderBody();
    if (body && body->contacts.getCount() > 0)
        Contacted();
}

void Button::Contacted() {
    if (!Toy() || Toy()->Changeing() || GetState() != 0 || !HitEnabled)
        return;
    // Contacts are reported first, so receivers get them ahead of stateChangeStart. Once the toy
    // reports state 1, later contacts fail the state test above.
    HandleContact();
    SendTo(1);
}

void Button::HandleContact() {
    Physics::RigidBodyBase* body = ColliderBody();
    if (!body)
        return;
    const Physics::Contact* report[maxReported];
    const int count = BuildContactReport(body->contacts, report, maxReported);
    for (int k = 0; k < count; ++k)
        EmitValue(SignalcontactIndex(), *report[k]);
}

void Button::AnimFinished(bool) {
    if (!Toy())
        return;
    const long long state = Toy()->GetState();
    EmitValue(SignalmechanicsSateIndex(), state);
    // A receiver of the signal may have changed Mechanics, so the toy is looked up again; state
    // keeps the value already reported.
    if (!Toy())
        return;
    if (state == 1) {
        if (!On)
            return;
        // Cleared before the rest, so a repeated call for state 1 emits no second pressed. With
        // AutoOut, Onset(true) can set it again and send the toy back to 0.
        On = false;
        if (AutoOut) {
            Onset(true);
        } else {
            LampOn();
            DisableProcess();
        }
        // Sent last, so a receiver that calls setOff overrides the automatic return to ready.
        EmitSignal(SignalpressedIndex());
    } else if (state == 0) {
        On = true;
        LampBlink();
    }
}

void Button::Pause(bool deallocate) {
    // Worked out before SendTo(1) can change the state. State 0 gives true, state 1 gives false,
    // and state 1 with Changeing() true gives true again.
    LastProcessEnabled = true;
    if (GetState() == 1)
        LastProcessEnabled = false;
    if (Toy() && Toy()->Changeing() && GetState() == 1)
        LastProcessEnabled = true;
    if (deallocate)
        SendTo(1);
    LampOff();
    DisableProcess();
}

void Button::Continue() {
    Onset(LastProcessEnabled);
}

void Button::Deallocate(GLResource*) {
    LampRelease();
}

void Button::LampOn() {
    if (!lampHandler || LampState == 1)
        return;
    if (onLamp) {
        LampState = lampHandler->On(Lamps);
    } else {
        // The state still says lit: the logic reads what it asked for.
        LampState = 1;
        lampHandler->Off(Lamps);
    }
}

void Button::LampBlink() {
    if (!lampHandler || LampState == 2)
        return;
    if (blinkLamp) {
        LampState = lampHandler->Blink(Lamps);
    } else {
        // Recorded as blinking though the lamps are sent off, so a later LampOff still passes its
        // test and reaches the handler.
        LampState = 2;
        lampHandler->Off(Lamps);
    }
}

void Button::LampOff() {
    if (!lampHandler || LampState == 0)
        return;
    LampState = lampHandler->Off(Lamps);
}

void Button::LampRelease() {
    // -1 stands for already released; 0 passes, so lamps that are merely off are released too.
    if (!lampHandler || LampState == -1)
        return;
    LampState = lampHandler->Release(Lamps);
}

namespace {

const GLTypeRegistrar buttonClasses[] = {
    GL_TYPE_REGISTRAR(Button),
};

} // namespace

GL_REGISTER_TYPES(buttonClasses);
