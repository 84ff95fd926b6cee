#pragma once

// Playfield lamps: a lamp follows the power of the controller that owns it (the enabled one
// of highest priority holding it active), ramping at its own rise and fall rates and writing
// the brightness into a material parameter. The one concrete controller flashes its lamps
// and builds running-light patterns from start delays.

#include <cstdint>

#include "App/Processable.h"
#include "Qo/Array.h"
#include "Qo/EffectMaterial.h"
#include "Qo/InputStream.h"
#include "Qo/Math.h"
#include "Qo/OutputStream.h"

namespace Qo::Fp {
class Space;
}

class LightController;

class Light : public Processable {
public:
    struct Data {
        LightController* controller;
        int32_t key;
    };

    Qo::Fp::Space* space = nullptr;
    Qo::DynamicArray<Data> controllers;
    float lastPower = 0;
    LightController* currentController = nullptr;
    int32_t currentKey = -1; // -1: the owner must be found again

    void addController(LightController& controller, int key);
    float powerFromController();
    void updateCurrentController();
    void setDirty() { currentKey = -1; }
};

class Light1 : public Light {
public:
    Qo::EffectMaterial* material = nullptr;
    Qo::EffectMaterial* material2 = nullptr;
    int32_t amountParam = -1; // -1: the material has no brightness parameter
    int32_t amount2Param = -1;
    bool hideWhenOff = false;
    float onValue = 1.0f;
    float offValue = 0;
    float riseRate = 0;
    float fallRate = 0;
    float brightness = 0;
    float appliedBrightness = -42; // no brightness: the first step writes

    void setMaterial(Qo::EffectMaterial& m);
    void setMaterial(Qo::EffectMaterial& m, Qo::EffectMaterial& m2);
    void process(float dt) override;
    // A cut record fails the stream and changes nothing.
    void loadState(Qo::InputStream& stream) override;
    void saveState(Qo::OutputStream& stream) const override;
    void setPowerOnMaterial();

    static int brightnessParameter(const Qo::EffectMaterial& m);
};

class LightController {
public:
    int32_t priority = 0;
    bool enabled = true;
    Qo::DynamicArray<Light*> lights; // a light's key is its position

    virtual ~LightController() {}
    virtual bool power_old(int key, float& power) const = 0;
    virtual float power(int key) const = 0;
    virtual bool isActive(int key) const = 0;
    virtual void setActive(int key) = 0;
    virtual void setActive() = 0;
    virtual bool isFinished(int key) const = 0;
    virtual bool isFinished() const = 0;
    virtual bool hasControlledLights() const = 0;

    void initialize();
    void setLightsDirty();
};

class SimpleLightController : public LightController, public Processable {
public:
    // Five words and three flag bytes.
    static constexpr int bytesPerLight = 23;

    struct Data {
        float onTime = 0;
        float offTime = 0;
        int32_t toggles = 0; // 0: finished; a negative count never gets there
        float phaseTime = 0;
        float delay = 0;
        bool on = false;
        bool active = false;
        bool keepActive = false;
    };

    Qo::DynamicArray<Data> data;
    bool busy = false;

    void initialize();
    // Keys outside the lights do nothing.
    void setFlashing(int light, float onTime, float offTime, int toggles, bool startOn, float delay,
                     bool keepActive);
    void setRunningLight_idx(float onTime, float offTime, int toggles, bool startOn, float step,
                             bool keepActive);
    // A speed of 0 starts every light at once.
    void setRunningLight_radial(float onTime, float offTime, int toggles, bool startOn,
                                const Qo::Point3_float& center, float speed, bool keepActive);
    void setRunningLight_linear(float onTime, float offTime, int toggles, bool startOn,
                                const Qo::Vector3_float& direction, float speed, bool keepActive);

    bool power_old(int key, float& power) const override;
    float power(int key) const override;
    bool isActive(int key) const override;
    void setActive(int key) override;
    void setActive() override;
    bool isFinished(int key) const override;
    bool isFinished() const override;
    bool hasControlledLights() const override;

    void process(float dt) override;
    // A cut record fails the stream and changes nothing.
    void loadState(Qo::InputStream& stream) override;
    void saveState(Qo::OutputStream& stream) const override;

private:
    bool isKey(int key) const { return key >= 0 && key < data.getCount(); }
    void markDirty(int i) {
        if (i < lights.getCount() && lights[i])
            lights[i]->setDirty();
    }
    Qo::Point3_float positionOf(int i) const;
};
