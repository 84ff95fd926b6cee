#pragma once

// The table logic's lamps: a "Light" binds a node of the table model to an engine lamp, a
// "LampList" flattens lamps and nested lists into one numbered list, and every lamp set keeps
// the engine controllers made for it by priority. AllLightController is the running table's
// registry of every lamp and controller, with the base layer that holds every lamp dark.

#include "Qo/Array.h"
#include "Table/Lights.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLMap.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/MOK/MOKServices.h"

class AllLightController;
class GLEngine;
class GLLight;
class GLLightControllerBase;
class Table;

// What the lamps need of the running table: its play table (model nodes, lamp binding, the
// processable list) and its all-lamps registry. The table host implements it; tests plug in
// their own engines.
class LampHost {
public:
    virtual ~LampHost() {}
    virtual Table* GetLampTable() = 0;
    virtual AllLightController* GetAllLightController() = 0;

    // The engine's host, null for an engine that is none.
    static LampHost* Of(GLEngine* engine);
};

class LampListBase : public GLTarget {
    GL_DECLARE_TARGET(LampListBase)
public:
    struct GLLightControllerEntry {
        int priority;
        SimpleLightController* controller;
    };

    virtual int GetLampNum() { return 0; }
    virtual GLLight* GetLamp(unsigned) { return nullptr; }

    // The registry's controller at that priority; among equal ones the lowest entry.
    SimpleLightController* GetController(int priority);
    // Keeps the registry sorted: before the first entry of the same priority.
    void InsertController(int priority, SimpleLightController* controller);
    const Qo::DynamicArray<GLLightControllerEntry>& GetControllers() const { return m_Controllers; }

private:
    // The first entry whose priority is not below the given one.
    int LowerBound(int priority) const;
    Qo::DynamicArray<GLLightControllerEntry> m_Controllers;
};

class GLLight : public LampListBase {
    GL_DECLARE_TARGET(GLLight)
public:
    ~GLLight() override;

    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void Initialize() override;
    bool PostLoad() override;
    void Reset() override;
    int GetLampNum() override { return 1; }
    GLLight* GetLamp(unsigned) override { return this; }
    virtual Light1* GetLamp() { return m_Lamp; }

    void OnsetIntensity(const float& value);

    void Setgeometry(const GLStr& v) { m_geometry.Set(v); }
    const GLStr& Getgeometry() const { return m_geometry; }
    void SetAltgeometry(const GLStr& v) { m_Altgeometry.Set(v); }
    const GLStr& GetAltgeometry() const { return m_Altgeometry; }
    void Setintensity(const float& v) { m_intensity = v; }
    const float& Getintensity() const { return m_intensity; }
    void SetonTime(const float& v) { m_onTime = v; }
    const float& GetonTime() const { return m_onTime; }
    void SetoffTime(const float& v) { m_offTime = v; }
    const float& GetoffTime() const { return m_offTime; }
    void SetskipTest(const bool& v) { m_skipTest = v; }
    const bool& GetskipTest() const { return m_skipTest; }
    void SetnameForTheOpMenu(const GLUcs2& v) { m_nameForTheOpMenu.Set(v); }
    const GLUcs2& GetnameForTheOpMenu() const { return m_nameForTheOpMenu; }
    void SetisFlasher(const bool& v) { m_isFlasher = v; }
    const bool& GetisFlasher() const { return m_isFlasher; }
    void SetautoHide(const bool& v) { m_autoHide = v; }
    const bool& GetautoHide() const { return m_autoHide; }

    // Whether the table bound the lamp to its node.
    bool IsBound() const { return m_Bound; }

private:
    GLStr m_geometry;
    GLStr m_Altgeometry;
    float m_intensity = 1.4f;
    float m_onTime = 0.05f;
    float m_offTime = 0.1f;
    bool m_skipTest = false;
    GLUcs2 m_nameForTheOpMenu;
    bool m_isFlasher = false;
    bool m_autoHide = true;
    Light1* m_Lamp = nullptr;
    bool m_Bound = false;
};

class LampList : public LampListBase {
    GL_DECLARE_TARGET(LampList)
public:
    static constexpr int maxEntries = 256;

    void Initialize() override;
    int GetLampNum() override;
    // n is not checked: callers stay below GetLampNum().
    GLLight* GetLamp(unsigned n) override;

    void SetLamp_(int index, LampListBase* const& v) { m_Lamp[index] = v; }
    LampListBase* const* GetLamp_(int index) const { return &m_Lamp[index]; }

private:
    void Flatten();

    LampListBase* m_Lamp[maxEntries] = {};
    Qo::DynamicArray<GLLight*> m_Lamps;
    bool m_Flattened = false;
    // Set while the list is being flattened: meeting it again is a cycle.
    bool m_Flattening = false;
};

GL_DECLARE_OBJECT_PVP(LampListBase, LampListBase)
GL_DECLARE_OBJECT_PVP(GLLight, GLLight)

// The per-lamp controller factory is SingleLightController::GetController
// (LightControllers.h).
class SingleLightController;

class AllLightController : public LightsService {
public:
    AllLightController(GLEngine* engine = nullptr, Table* table = nullptr)
        : m_Engine(engine), m_Table(table) {}
    ~AllLightController() override;
    AllLightController(const AllLightController&) = delete;
    AllLightController& operator=(const AllLightController&) = delete;

    void SetEngine(GLEngine* engine) { m_Engine = engine; }
    void SetTable(Table* table) { m_Table = table; }
    Table* GetTable() const { return m_Table; }

    void Check();
    void RegisterLamp(GLLight* lamp);
    void InitAllCtrl1() override;
    void InitAllCtrl2() override;
    // Every "LampHandler" and "LightController" object of the engine reset, then the base
    // layer back.
    void ResetAll() override;
    GLLightControllerBase* GetLastFx(SimpleLightController* controller);
    void SetLastFx(SimpleLightController* controller, GLLightControllerBase* object);

    // A controller made for a logic object: the registry owns it.
    void AddController(SimpleLightController* controller) { m_Controllers.add(controller); }
    // Joins the table's per-frame list (nothing without a table).
    void AddProcessable(Processable* processable);

    SimpleLightController* GetBaseController() const { return m_Base; }
    const Qo::DynamicArray<int>& GetLampNumbers() const { return m_LampNumbers; }
    const Qo::DynamicArray<int>& GetFlasherNumbers() const { return m_FlasherNumbers; }
    const Qo::DynamicArray<GLLight*>& GetLamps() const { return m_Lamps; }
    const Qo::DynamicArray<SimpleLightController*>& GetControllers() const { return m_Controllers; }

    // "On" and "Off" of a controller: its lamps are marked first; the same value changes
    // nothing.
    static void SwitchOn(SimpleLightController* controller, bool on);
    static void SetPriority(SimpleLightController* controller, int priority);

private:
    GLEngine* m_Engine;
    Table* m_Table;
    SimpleLightController* m_Base = nullptr;
    Qo::DynamicArray<int> m_LampNumbers;
    Qo::DynamicArray<int> m_FlasherNumbers;
    Qo::DynamicArray<GLLight*> m_Lamps;
    Qo::DynamicArray<SimpleLightController*> m_Controllers;
    GLMap<SimpleLightController*, GLLightControllerBase*> m_LastFx;
};
