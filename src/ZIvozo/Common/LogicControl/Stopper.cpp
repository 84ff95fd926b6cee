#include "ZIvozo/Common/LogicControl/Stopper.h"

#include "ZIvozo/Common/Core/GLEngine.h"

GL_IMPLEMENT_TARGET(Stopper)

void Stopper::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Stopper", &Stopper::Create, false);
    static GLFloatPVP p_Paused(0.0f);
    desc.AddProperty<&Stopper::SetPaused, &Stopper::GetPaused>("Paused", &p_Paused,
                                                               GLConstants::propertyFlagSerializable);
    desc.AddSlot("start", "void", GLSetter::Make<&Stopper::SlotHandlerstart>());
    desc.AddSlot("getTime", "void", GLSetter::Make<&Stopper::SlotHandlergetTime>());
    desc.AddSignal("time", "float", SignaltimeIndex());
    GLTarget::RegisterTarget(&desc);
}

void Stopper::Initialize() {
    startTime = 0.0f;
    initialPaused = Paused;
}

// The table resets its logic once before play: a Paused that the logic file gives must
// survive it, so a reset goes back to that value rather than to 0.
void Stopper::Reset() {
    Paused = initialPaused;
    startTime = 0.0f;
}

void Stopper::SlotHandlerstart(const long long&) {
    startTime = engine ? engine->GetTime() : 0.0f;
}

void Stopper::SlotHandlergetTime(const long long&) {
    OngetTime();
}

float Stopper::GetReading() const {
    if (Paused > 0.0f)
        return Paused;
    if (startTime > 0.0f && engine) {
        // The start time is not saved: after a load it may lie past the loaded clock.
        const float elapsed = engine->GetTime() - startTime;
        return elapsed > 0.0f ? elapsed : 0.0f;
    }
    return 0.0f;
}

void Stopper::OngetTime() {
    const float reading = GetReading();
    EmitValue(SignaltimeIndex(), reading);
}
