/*
 * Watches each ball slot frame by frame and frees a ball that has stopped moving where nothing
 * will move it again. Initialize gathers the bodies and sensors that excuse a resting ball and
 * makes one timer per slot; the timers, references and smoothed positions share the slot number as
 * index. Process first frees balls that left the Aura sensor, then builds the legal and touched
 * masks, and with them starts, cancels or acts on each timer. Both ways of freeing end in Escape,
 * which reports the ball and may hide it and signal the launcher. SaveWatch and LoadWatch carry
 * the two positions per ball, not the timers.
 */
#include "ZIvozo/MOK/StickBarrier.h"

#include "Physics/Ball.h"
#include "Physics/ElementBodies.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/Collider.h"
#include "ZIvozo/MOK/Flipper.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/Sensor.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

GL_IMPLEMENT_TARGET(StickBarrier)

void StickBarrier::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef StickBarrier C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "StickBarrier", &C::Create, false);
    // These defaults repeat the field initialisers in the header (true and 7.0), so a change to
    // one belongs in the other too.
    static GLBoolPVP p_auto(true);
    static GLFloatPVP p_timeout(7.0f);
    static GLObjectPVPGLSensor p_sensor;
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&C::SetautoEscapeHandle, &C::GetautoEscapeHandle>("autoEscapeHandle", &p_auto, saved);
    desc.AddProperty<&C::SetstickTimeOut, &C::GetstickTimeOut>("stickTimeOut", &p_timeout, saved);
    desc.AddProperty<&C::SetAura, &C::GetAura>("Aura", &p_sensor, saved);
    desc.AddProperty<&C::SetLegalSensor_1, &C::GetLegalSensor_1>("LegalSensor_1", &p_sensor, saved);
    desc.AddProperty<&C::SetLegalSensor_2, &C::GetLegalSensor_2>("LegalSensor_2", &p_sensor, saved);
    desc.AddProperty<&C::SetLegalSensor_3, &C::GetLegalSensor_3>("LegalSensor_3", &p_sensor, saved);
    desc.AddProperty<&C::SetLegalSensor_4, &C::GetLegalSensor_4>("LegalSensor_4", &p_sensor, saved);
    desc.AddSlot<&C::OnresetBallStickTimer>("resetBallStickTimer");
    desc.AddSlot<&C::OnsetStickTimeout>("setStickTimeout");
    desc.AddSignal("Escaped", "Qo::s64", SignalEscapedIndex());
    GLTarget::RegisterTarget(&desc);
}

// Needs the engine's arms, colliders and sensors to exist already, since bodies are collected once
// here and Process only walks the lists. The timeout is remembered before the engine test, so
// RestartTimer has a value to return to even without an engine.
void StickBarrier::Initialize() {
    m_Host = dynamic_cast<GLTable*>(engine);
    m_LegalSet = 0;
    m_InitialStickTimeout = stickTimeOut;
    if (!engine)
        return;
    m_Watched.removeAll();
    GLTarget* object = nullptr;
    GLMultiMapIterator<int, GLTarget*> arms = engine->GetIterator(GLStr::Ref("Arm"));
    while (arms.GetNext(object))
        if (GLArm* arm = dynamic_cast<GLArm*>(object); arm && arm->body)
            m_Watched.add(arm->body);
    GLMultiMapIterator<int, GLTarget*> colliders = engine->GetIterator(GLStr::Ref("Collider"));
    while (colliders.GetNext(object))
        if (GLCollider* collider = dynamic_cast<GLCollider*>(object);
            collider && collider->include_StickChecking && collider->body)
            m_Watched.add(collider->body);

    // Unset sensors are left out, which is why Process can use each entry of this list without a
    // null test.
    m_Legal.removeAll();
    for (GLSensor* sensor : LegalSensor)
        if (sensor)
            m_Legal.add(sensor);

    m_Timers.removeAll();
    m_Reference.removeAll();
    m_Smoothed.removeAll();
    const int balls = m_Host ? m_Host->GetBallSlotCount() : 0;
    for (int b = 0; b < balls; ++b) {
        // Each timer's name is the barrier's own id plus the slot, so a barrier "B" gets
        // "B_BallStickTimer0", "B_BallStickTimer1" and so on, and two barriers don't share names.
        char name[256];
        int length = 0;
        AppendBounded(name, int(sizeof(name)), length, id.GetText(), id.GetLength());
        char suffix[32];
        const int n = std::snprintf(suffix, sizeof(suffix), "_BallStickTimer%d", b);
        AppendBounded(name, int(sizeof(name)), length, suffix, n);
        const GLStr timerId = engine->Allocate(name, unsigned(length));
        GLTarget* created = engine->AddObject(GLStr::Ref("Timer"), timerId, timerId, true);
        // The descriptor must be exactly Timer's before the static cast; an object of another type
        // counts as no timer.
        Timer* timer =
            created && created->desc == Timer::GetDescStatic() ? static_cast<Timer*>(created) : nullptr;
        if (!timer && log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING, "Table logic: no room for %n; ball %n is not watched",
                           Qo::fstring(name, length), Qo::fs32(b));
        // A failed timer is added as null to keep the three arrays in step with the ball slots;
        // Process skips such a slot.
        m_Timers.add(timer);
        m_Reference.add(Qo::Vector3_float(0, 0, 0));
        m_Smoothed.add(Qo::Vector3_float(0, 0, 0));
    }
}

GLBall* StickBarrier::BallAt(int i) const {
    return m_Host ? dynamic_cast<GLBall*>(m_Host->GetBall(i)) : nullptr;
}

void StickBarrier::ResetBallStickTimer(int ball) {
    if (Timer* timer = GetStickTimer(ball))
        timer->Oncancel();
}

// Timers that are running or have gone off are set again with the full new time. Idle ones need
// nothing, as Process starts them with stickTimeOut.
void StickBarrier::OnsetStickTimeout(const float& seconds) {
    stickTimeOut = seconds;
    for (int i = 0; i < m_Timers.count; ++i) {
        Timer* timer = m_Timers[i];
        if (timer && (timer->IsActive() || timer->Alarmed))
            timer->OnsetAlarmDelta(stickTimeOut);
    }
}

void StickBarrier::Resolve() {
    // The flag is set before the search, so a missing ball manager is looked for and logged once.
    // Without an engine the flag stays clear and a later call tries again.
    if (m_Resolved || !engine)
        return;
    // At the first frame: the host makes the service objects a logic file lacks after the
    // logic's own have initialised.
    m_Resolved = true;
    m_BallManager = BallManager::Of(engine);
    if (!m_BallManager && log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "%n finds no BallManager: an escape only reports",
                       Qo::fstring(id.GetText(), id.GetLength()));
}

void StickBarrier::Process() {
    Resolve();
    const int balls = m_Timers.count;
    if (Aura) {
        const uint32_t left = Aura->Leaved();
        // The sensor masks hold one bit per ball slot, hence the stop at 32; an empty mask ends
        // the loop at once.
        for (int i = 0; i < balls && i < 32 && left; ++i) {
            if (!(left & (1u << i)))
                continue;
            GLBall* ball = BallAt(i);
            Physics::Ball* simulated = ball ? ball->GetPhysicsBall() : nullptr;
            if (simulated && simulated->active)
                Escape(i);
        }
    }

    // Rebuilt from nothing each frame, so LegalRestingBalls reports the balls that were inside a
    // legal sensor at the last Process.
    m_LegalSet = 0;
    for (int s = 0; s < m_Legal.count; ++s) {
        const uint32_t inside = m_Legal[s]->Inside();
        for (int i = 0; i < balls && i < 32; ++i) {
            if (!(inside & (1u << i)))
                continue;
            m_LegalSet |= 1u << i;
            // Entering a legal sensor drops the pending time, so a ball that stops again outside
            // it starts with a full timeout.
            if (m_Timers[i] && m_Timers[i]->alarmTime != 0.0f)
                m_Timers[i]->Oncancel();
        }
    }

    uint32_t touched = 0;
    for (int w = 0; w < m_Watched.count; ++w) {
        const Qo::DynamicArray<Physics::Contact>& contacts = m_Watched[w]->contacts;
        for (int c = 0; c < contacts.count; ++c) {
            for (int i = 0; i < balls && i < 32; ++i) {
                GLBall* ball = BallAt(i);
                // The contact's ball is tested for null first, otherwise an empty contact would
                // match a ball that has no simulated body.
                if (ball && contacts[c].ball && contacts[c].ball == ball->GetPhysicsBall())
                    touched |= 1u << i;
            }
        }
    }

    for (int i = 0; i < balls; ++i) {
        GLBall* ball = BallAt(i);
        Physics::Ball* simulated = ball ? ball->GetPhysicsBall() : nullptr;
        Timer* timer = m_Timers[i];
        if (!simulated || !timer)
            continue;
        Qo::Vector3_float& smoothed = m_Smoothed[i];
        const Qo::Point3_float& p = simulated->position;
        // Low-pass filter: each frame takes 30% of the new position and keeps 70% of the old
        // value, so jitter does not pass for movement. A single jolt of 0.01 shifts the result by
        // 0.003, whose square 0.000009 is still under restDistanceSq.
        smoothed = Qo::Vector3_float(0.3f * p.x + 0.7f * smoothed.x, 0.3f * p.y + 0.7f * smoothed.y,
                                     0.3f * p.z + 0.7f * smoothed.z);
        // The distance is taken from the last reference, not from the last frame, so slow creep
        // adds up. At 0.001 a frame, three frames give 0.000009 and still count as rest; the
        // fourth gives 0.000016 and counts as a move.
        const Qo::Vector3_float d(smoothed.x - m_Reference[i].x, smoothed.y - m_Reference[i].y,
                                  smoothed.z - m_Reference[i].z);
        const float distanceSq = d.dot(d);
        // Shifting a 32-bit value by 32 or more is undefined, so higher slots get an empty bit.
        const uint32_t bit = i < 32 ? 1u << i : 0u;
        // Only a free, active ball has its timer driven here. For a touched or captured ball the
        // timer is left as it stands, while a legal one was already cancelled above.
        if (!(m_LegalSet & bit) && !(touched & bit) && !ball->Captured && simulated->active) {
            // Three cases: a moving ball loses its timer, a still ball whose timer has gone off is
            // freed, and a still ball with no running timer gets one. A running timer is not
            // restarted, or it would never reach its end.
            if (distanceSq > restDistanceSq) {
                if (timer->alarmTime != 0.0f)
                    timer->Oncancel();
            } else if (timer->Alarmed) {
                Escape(i);
            } else if (!timer->IsActive()) {
                timer->OnsetAlarmDelta(stickTimeOut);
            }
        }
        // Outside the test above, so the reference also follows a ball that is legal, touched or
        // captured, and rest is measured from its latest place once it is free.
        if (distanceSq > restDistanceSq)
            m_Reference[i] = smoothed;
    }
}

// Reports come first and the action last: telemetry and the Escaped signal go out even when the
// logic handles the ball itself or there is no ball manager. A slot without a simulated ball does
// nothing.
void StickBarrier::Escape(int i) {
    GLBall* ball = BallAt(i);
    Physics::Ball* simulated = ball ? ball->GetPhysicsBall() : nullptr;
    if (!ball || !simulated)
        return;
    // Escape is public and may be called before the first Process, so the ball manager is looked
    // up here too.
    Resolve();
    const Qo::Vector3_float position(simulated->position.x, simulated->position.y, simulated->position.z);
    TelemetryHandler::Get().TriggerBallSearch(position);
    // The signals carry the ball's own index, not the slot number; the copy is taken before
    // handlers run.
    const long long index = ball->index;
    EmitValue(SignalEscapedIndex(), index);
    if (!autoEscapeHandle || !m_BallManager)
        return;
    m_BallManager->EmitValue(BallManager::SignalhideBallIndex(), index);
    if (LauncherBase* launcher = m_BallManager->GetLauncher())
        launcher->EmitSignal(2);
}

namespace {

void WriteVector(DataBufferIOHandler& out, const Qo::Vector3_float& v) {
    for (float f : {v.x, v.y, v.z}) {
        // The float's bits are copied into an integer of the same size, so the stored value comes
        // back exactly, with no rounding.
        uint32_t bits = 0;
        memcpy(&bits, &f, 4);
        out.se_write<uint32_t>(bits);
    }
}

float ReadFloat(DataBufferIOHandler& in) {
    const uint32_t bits = in.se_read<uint32_t>();
    float value = 0;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// One statement per component keeps the reads in the order x, y, z.
Qo::Vector3_float ReadVector(DataBufferIOHandler& in) {
    const float x = ReadFloat(in);
    const float y = ReadFloat(in);
    const float z = ReadFloat(in);
    return Qo::Vector3_float(x, y, z);
}

} // namespace

// The field: its tag, the ball count, then per ball the reference and the smoothed position
// (three floats each, as their bits).
void StickBarrier::SaveWatch(DataBufferIOHandler& out) {
    out.se_write<uint32_t>(GLConstants::storedBarrierWatchTag);
    out.se_write<uint32_t>(uint32_t(m_Reference.count));
    for (int i = 0; i < m_Reference.count; ++i) {
        WriteVector(out, m_Reference[i]);
        WriteVector(out, m_Smoothed[i]);
    }
}

// Reads what SaveWatch wrote, in the same order. On false the current watch is unchanged, but the
// bytes already read stay consumed.
bool StickBarrier::LoadWatch(DataBufferIOHandler& in) {
    if (in.se_read<uint32_t>() != GLConstants::storedBarrierWatchTag)
        return false;
    const uint32_t count = in.se_read<uint32_t>();
    // The count must equal this table's number of slots, and 24 is the size of one ball's record:
    // two vectors of three 4-byte floats. Three balls therefore need 72 bytes after the count.
    if (in.HasFailed() || count != uint32_t(m_Reference.count) || count > in.GetBytesLeft() / 24)
        return false;
    // Read into temporaries first, so a stream that fails halfway can't leave some balls with
    // stored positions and others with their own.
    Qo::DynamicArray<Qo::Vector3_float> reference, smoothed;
    for (uint32_t i = 0; i < count; ++i) {
        reference.add(ReadVector(in));
        smoothed.add(ReadVector(in));
    }
    if (in.HasFailed())
        return false;
    for (int i = 0; i < m_Reference.count; ++i) {
        m_Reference[i] = reference[i];
        m_Smoothed[i] = smoothed[i];
    }
    return true;
}

namespace {

const GLTypeRegistrar barrierClasses[] = {
    GL_TYPE_REGISTRAR(StickBarrier),
};

} // namespace

GL_REGISTER_TYPES(barrierClasses);
