/*
 * Ramps lamp brightness toward a power pulled from a cached controller, and runs the timers behind
 * that power. A lamp keeps its chosen controller until its key is set to -1, so timed patterns
 * mark the lamp when they take or release it, while plain on/off changes arrive through the next
 * power call. SimpleLightController::initialize must run once the lights are listed, because it
 * registers each lamp under its position and sizes the timer data to match.
 */
#include "Table/Lights.h"

#include "Qo/SharedConstants.h"

#include <cstdint>

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Qo/Space.h"
#include "Table/BigEndian.h"
#include "Table/TableLog.h"

namespace {

float maxf(float a, float b) {
    return a > b ? a : b;
}

} // namespace

// ---- Light ----------------------------------------------------------------------------------

void Light::addController(LightController& controller, int key) {
    for (const Data& d : controllers)
        if (d.controller == &controller && d.key == key)
            return;
    controllers.add(Data{&controller, key});
}

// A lamp whose search found no controller returns lastPower, so it holds the last level it was
// given instead of going dark.
float Light::powerFromController() {
    if (currentKey == -1)
        updateCurrentController();
    if (currentController)
        lastPower = currentController->power(currentKey);
    return lastPower;
}

// The strict comparison lets the earliest registered controller win a tie: with priorities 5, 7,
// 7, all enabled and active, the second is chosen.
void Light::updateCurrentController() {
    currentController = nullptr;
    // Any key other than -1 ends the dirty state, so a search that finds nobody is not repeated on
    // each step; the lamp waits for the next setDirty.
    currentKey = 0;
    int32_t best = INT32_MIN;
    for (const Data& d : controllers) {
        if (d.controller->enabled && d.controller->priority > best && d.controller->isActive(d.key)) {
            currentController = d.controller;
            currentKey = d.key;
            best = d.controller->priority;
        }
    }
}

// ---- Light1 ---------------------------------------------------------------------------------

int Light1::brightnessParameter(const Qo::EffectMaterial& m) {
    for (const char* name : {"additiveAmount", "amount", "alpha"}) {
        const int index = m.findParameterIndexByName(Qo::PureString(name));
        if (index >= 0)
            return index;
    }
    log_table.log_(Qo::LogLevel_ERROR, "Lamp material %n has no brightness parameter", m.name);
    return -1;
}

void Light1::setMaterial(Qo::EffectMaterial& m) {
    material = &m;
    material2 = nullptr;
    amountParam = brightnessParameter(m);
    amount2Param = -1;
}

void Light1::setMaterial(Qo::EffectMaterial& m, Qo::EffectMaterial& m2) {
    // Must come first, since the one-material overload resets material2 and amount2Param.
    setMaterial(m);
    material2 = &m2;
    amount2Param = brightnessParameter(m2);
}

// Moves brightness by one rate step and stops it at the target. With riseRate 4, dt 0.1 and target
// 1, a brightness of 0.25 goes to 0.65, then 1.05 is cut to 1.
void Light1::process(float dt) {
    const float target = powerFromController();
    if (brightness < target) {
        brightness += riseRate * dt;
        if (brightness > target)
            brightness = target;
    } else {
        // Equal levels come here too: the subtraction drops below the target and the clamp puts it
        // back, so a steady lamp causes no material write.
        brightness -= fallRate * dt;
        if (brightness < target)
            brightness = target;
    }
    if (brightness != appliedBrightness)
        setPowerOnMaterial();
}

void Light1::setPowerOnMaterial() {
    appliedBrightness = brightness;
    const float value = offValue + brightness * (onValue - offValue);
    uint32_t bits;
    // Parameters are stored as raw words, so the float's bits are copied and compared; the hash
    // goes stale only when those bits change.
    std::memcpy(&bits, &value, 4);
    struct Target {
        Qo::EffectMaterial* material;
        int index;
    };
    for (const Target& t : {Target{material, amountParam}, Target{material2, amount2Param}}) {
        if (!t.material || t.index < 0 || t.index >= t.material->parameters.getCount())
            continue;
        Qo::EffectMaterial::Parameter& p = t.material->parameters[t.index];
        if (p.words[0] != bits) {
            p.words[0] = bits;
            t.material->setHashStale();
        }
    }
    if (hideWhenOff && space) {
        const bool shown = brightness != 0;
        if (space->visible != shown) {
            space->visible = shown;
            space->setDirty_(Qo::Fp::Space::dirtyVisibility);
        }
    }
}

void Light1::loadState(Qo::InputStream& stream) {
    const float read = stream.fread_be_float();
    if (stream.hasFailed())
        return;
    // The record holds brightness alone, so the controller is searched for again on the next step.
    setDirty();
    brightness = read;
    setPowerOnMaterial();
}

void Light1::saveState(Qo::OutputStream& stream) const {
    uint8_t record[4];
    putBeFloat(record, brightness);
    stream.writeSafe(record, 4);
}

// ---- controllers ----------------------------------------------------------------------------

void LightController::initialize() {
    // An empty slot is skipped but still uses up its index, so the keys of later lights match
    // their positions.
    for (int i = 0; i < lights.getCount(); ++i)
        if (lights[i])
            lights[i]->addController(*this, i);
}

void LightController::setLightsDirty() {
    for (Light* light : lights)
        if (light)
            light->setDirty();
}

// Needs lights to be filled already, since isKey rejects a key without a data entry. Calling it
// again resets every pattern.
void SimpleLightController::initialize() {
    LightController::initialize();
    busy = true;
    data.removeAll();
    for (int i = 0; i < lights.getCount(); ++i)
        data.add(Data());
}

void SimpleLightController::setFlashing(int light, float onTime, float offTime, int toggles, bool startOn,
                                        float delay, bool keepActive) {
    if (!isKey(light))
        return;
    Data& d = data[light];
    d.onTime = onTime;
    d.offTime = offTime;
    d.toggles = toggles;
    // Without a delay the lamp is taken at once; with one it is released to other controllers
    // until process has counted the delay down. Only a change of active needs markDirty.
    if (delay == 0) {
        d.on = startOn;
        if (!d.active) {
            d.active = true;
            markDirty(light);
        }
        d.phaseTime = 0;
    } else {
        if (d.active) {
            d.active = false;
            markDirty(light);
        }
        // the end of the delay toggles it to startOn
        d.on = !startOn;
    }
    d.delay = delay;
    d.keepActive = keepActive;
}

// Lamp i starts i * step after lamp 0: a step of 0.1 gives delays 0, 0.1, 0.2.
void SimpleLightController::setRunningLight_idx(float onTime, float offTime, int toggles, bool startOn,
                                                float step, bool keepActive) {
    for (int i = 0; i < data.getCount(); ++i)
        setFlashing(i, onTime, offTime, toggles, startOn, float(i) * step, keepActive);
}

Qo::Point3_float SimpleLightController::positionOf(int i) const {
    if (i < lights.getCount() && lights[i] && lights[i]->space)
        return lights[i]->space->currentWorldMatrix().getTranslation();
    return Qo::Point3_float(0, 0, 0);
}

// A positive speed runs outward from center, a negative one inward from the farthest lamp. For
// distances 2 and 5, speed 1 gives delays 2 and 5, speed -1 gives 3 and 0.
void SimpleLightController::setRunningLight_radial(float onTime, float offTime, int toggles, bool startOn,
                                                   const Qo::Point3_float& center, float speed,
                                                   bool keepActive) {
    const int n = data.getCount();
    float farthest = 0;
    Qo::DynamicArray<float> distances;
    for (int i = 0; i < n; ++i) {
        const Qo::Point3_float p = positionOf(i);
        const float dx = p.x - center.x, dy = p.y - center.y, dz = p.z - center.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        distances.add(distance);
        farthest = maxf(farthest, distance);
    }
    for (int i = 0; i < n; ++i) {
        float delay = 0;
        if (speed > 0)
            delay = distances[i] / speed;
        else if (speed < 0)
            delay = maxf(0, (distances[i] - farthest) / speed);
        setFlashing(i, onTime, offTime, toggles, startOn, delay, keepActive);
    }
}

// Delays follow each lamp's projection on direction, counted from the least one: projections -1
// and 2 at speed 2 give 0 and 1.5. direction is not normalized, so its length scales the delays.
void SimpleLightController::setRunningLight_linear(float onTime, float offTime, int toggles, bool startOn,
                                                   const Qo::Vector3_float& direction, float speed,
                                                   bool keepActive) {
    const int n = data.getCount();
    Qo::DynamicArray<float> projections;
    float least = 0;
    for (int i = 0; i < n; ++i) {
        const Qo::Point3_float p = positionOf(i);
        const float projection = p.x * direction.x + p.y * direction.y + p.z * direction.z;
        projections.add(projection);
        if (i == 0 || projection < least)
            least = projection;
    }
    for (int i = 0; i < n; ++i) {
        const float delay = speed == 0 ? 0 : maxf(0, (projections[i] - least) / speed);
        setFlashing(i, onTime, offTime, toggles, startOn, delay, keepActive);
    }
}

bool SimpleLightController::power_old(int key, float& p) const {
    if (!isKey(key) || !data[key].active)
        return false;
    p = data[key].on ? 1.0f : 0.0f;
    return true;
}

float SimpleLightController::power(int key) const {
    return isKey(key) && data[key].on ? 1.0f : 0.0f;
}

bool SimpleLightController::isActive(int key) const {
    return isKey(key) && data[key].active;
}

void SimpleLightController::setActive(int key) {
    if (!isKey(key))
        return;
    data[key].active = true;
    // Without this, process would release the lamp on its next step whenever toggles is 0.
    data[key].keepActive = true;
}

void SimpleLightController::setActive() {
    for (int i = 0; i < data.getCount(); ++i)
        setActive(i);
}

bool SimpleLightController::isFinished(int key) const {
    return isKey(key) && data[key].toggles == 0;
}

bool SimpleLightController::isFinished() const {
    for (const Data& d : data)
        if (d.toggles > 0)
            return false;
    return true;
}

bool SimpleLightController::hasControlledLights() const {
    for (const Data& d : data)
        if (d.active || d.delay != 0)
            return true;
    return false;
}

void SimpleLightController::process(float dt) {
    if (enabled) {
        busy = true;
    } else {
        // A disabled controller keeps stepping until no lamp is active or waiting, so running
        // patterns can play out.
        if (!busy)
            return;
        busy = hasControlledLights();
        if (!busy)
            return;
    }
    for (int i = 0; i < data.getCount(); ++i) {
        Data& d = data[i];
        if (d.delay > 0) {
            d.delay -= dt;
            if (d.delay > 0)
                continue;
            // The overshoot carries into the first phase: delay 0.05 and dt 0.08 leave -0.03,
            // phaseTime becomes -0.05, and adding dt below gives 0.03, the time since the delay
            // ended.
            d.phaseTime = -d.delay - dt;
            d.delay = 0;
            d.on = !d.on;
            if (!d.active) {
                d.active = true;
                markDirty(i);
            }
        } else if (d.delay != 0) {
            continue;
        }
        if (d.toggles != 0) {
            d.phaseTime += dt;
            // A phase of 0, a tiny one or one that is not a number would toggle without end
            // (an endless pattern counts its toggles below 0): a step toggles a bounded number
            // of times and starts the phase afresh when it reaches the bound.
            constexpr int maxTogglesPerStep = Qo::Constants::maxLampTogglesPerStep;
            // One step can cross several phases: a lamp just lit with onTime 0.1, offTime 0.2 and
            // dt 0.35 toggles off, then on, and keeps 0.05 of the new phase.
            for (int toggled = 0;; ++toggled) {
                if (toggled == maxTogglesPerStep) {
                    d.phaseTime = 0;
                    break;
                }
                const float phase = d.on ? d.onTime : d.offTime;
                if (d.phaseTime < phase)
                    break;
                d.phaseTime -= phase;
                d.on = !d.on;
                if (d.toggles != INT32_MIN) // endless patterns stay below 0
                    --d.toggles;
                if (d.toggles == 0)
                    break;
            }
        }
        // A spent pattern either holds the lamp in its final state or gives it up; the mark makes
        // the lamp search for its owner again.
        if (d.toggles == 0 && d.active != d.keepActive) {
            d.active = d.keepActive;
            markDirty(i);
        }
    }
}

void SimpleLightController::loadState(Qo::InputStream& stream) {
    const bool wasEnabled = enabled;
    const bool readEnabled = stream.fread_u8() != 0;
    if (stream.hasFailed())
        return;
    if (readEnabled) {
        // Records go to a temporary list first, so a cut stream leaves data as it was. Their
        // number comes from data, so the set-up must have as many lights as when saving.
        Qo::DynamicArray<Data> read;
        for (int i = 0; i < data.getCount(); ++i) {
            Data d;
            d.onTime = stream.fread_be_float();
            d.offTime = stream.fread_be_float();
            d.toggles = stream.fread_be_s32();
            d.phaseTime = stream.fread_be_float();
            d.delay = stream.fread_be_float();
            d.on = stream.fread_u8() != 0;
            d.active = stream.fread_u8() != 0;
            d.keepActive = stream.fread_u8() != 0;
            if (stream.hasFailed())
                return;
            read.add(d);
        }
        for (int i = 0; i < data.getCount(); ++i)
            data[i] = read[i];
        if (!wasEnabled) {
            setLightsDirty();
            enabled = true;
        }
    } else if (wasEnabled) {
        setLightsDirty();
        enabled = false;
    }
}

// Writes one flag byte, plus 23 bytes per light when enabled: 3 lights take 70 bytes. The field
// order must match loadState.
void SimpleLightController::saveState(Qo::OutputStream& stream) const {
    const uint8_t flag = enabled ? 1 : 0;
    stream.writeSafe(&flag, 1);
    if (!enabled)
        return;
    for (const Data& d : data) {
        uint8_t record[bytesPerLight];
        putBeFloat(record, d.onTime);
        putBeFloat(record + 4, d.offTime);
        putBe32(record + 8, uint32_t(d.toggles));
        putBeFloat(record + 12, d.phaseTime);
        putBeFloat(record + 16, d.delay);
        record[20] = d.on ? 1 : 0;
        record[21] = d.active ? 1 : 0;
        record[22] = d.keepActive ? 1 : 0;
        stream.writeSafe(record, bytesPerLight);
    }
}
