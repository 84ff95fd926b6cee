#pragma once

// The table-logic test harness: an engine with test switches, objects that record what
// reaches their slots and fire every value type, a frame stepper that runs the queues the
// way the table host does, and processables that record their turns and act in them.
// Test classes carry names the product never uses; they are registered at start-up like
// product classes (see LogicHarness.cpp).
//
//     gltest::TestEngine engine;
//     auto* source = engine.Make<gltest::HarnessSource>("src");
//     auto* probe = engine.Make<gltest::HarnessProbe>("probe");
//     GLTarget::Connect(source, GLStr::Ref("outBool"), probe, GLStr::Ref("bool"), 0);
//     source->FireBool(true);                         // probe->Log() has one entry
//     gltest::StepFrame(engine, 1.0f / 60.0f);

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Physics/Contact.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLProcessable.h"

namespace gltest {

class TestEngine : public GLEngine {
public:
    explicit TestEngine(int diridVersion = 20, int debugVersion = 1, int capacity = 1000)
        : GLEngine(capacity, diridVersion, debugVersion) {}

    // User flags by name ("HotseatSaveMode").
    std::set<std::string> userFlags;
    bool CheckUserFlag(GLStr name) override {
        return userFlags.count(std::string(name.GetText(), size_t(name.GetLength()))) != 0;
    }

    // Runs after the queues of every StepFrame, in order (the delayed calls plug in here).
    std::vector<std::function<void(TestEngine&, float)>> endOfFrameHooks;

    // Creates an object of the class and adds it under the key (the id when no key is
    // given); not initialized.
    template <class T> T* Make(const std::string& id, const std::string& key = "", int size = 0) {
        GLStr ownedId;
        ownedId.Set(id.c_str(), unsigned(id.size()));
        GLTarget* object = T::Create(this, T::GetDescStatic(), size, ownedId, false);
        const std::string& k = key.empty() ? id : key;
        AddObject(object, Allocate(k.c_str(), unsigned(k.size())));
        return static_cast<T*>(object);
    }
};

// Advances both clocks by dt, runs the queues in the table's frame order, then the
// end-of-frame hooks.
void StepFrame(TestEngine& engine, float dt);

// ---- objects that record and fire every value type --------------------------------------

// One delivered value: which object and slot, the value as text, and the value's address.
struct ProbeEntry {
    std::string object;
    std::string slot;
    std::string value;
    const void* pointer;
};

class HarnessProbe : public GLTarget {
    GL_DECLARE_TARGET(HarnessProbe)
public:
    // Slots "void", "bool", "Qo::s64", "float", "GLUcs2", named after their value types.
    void Onvoid(const long long& v);
    void Onbool(const bool& v);
    void Ons64(const long long& v);
    void Onfloat(const float& v);
    void Onucs2(const GLUcs2& v);
    void Onstr(const GLStr& v);
    // "Physics::Contact": speed and squared distance as text; the entry's pointer is the
    // contact, whose ball the test compares.
    void Oncontact(const Physics::Contact& v);

    // Runs inside the handler after the entry is logged, with the value's pointer.
    std::map<std::string, std::function<void(HarnessProbe&, const void*)>> reactions;

    // Every probe appends to one ordered log.
    static std::vector<ProbeEntry>& Log();
    // Lines "object.slot=value" for short comparisons.
    static std::vector<std::string> LogLines();

    void AutoDump() override;

private:
    void Record(const char* slot, const std::string& value, const void* pointer);
};

class HarnessSource : public GLTarget {
    GL_DECLARE_TARGET(HarnessSource)
public:
    GL_SIGNAL_INDEX(outVoid)
    GL_SIGNAL_INDEX(outBool)
    GL_SIGNAL_INDEX(outS64)
    GL_SIGNAL_INDEX(outFloat)
    GL_SIGNAL_INDEX(outUcs2)

    void FireVoid() { EmitSignal(SignaloutVoidIndex()); }
    void FireBool(bool v) { EmitValue(SignaloutBoolIndex(), v); }
    void FireS64(long long v) { EmitValue(SignaloutS64Index(), v); }
    void FireFloat(float v) { EmitValue(SignaloutFloatIndex(), v); }
    void FireUcs2(const GLUcs2& v) { EmitValue(SignaloutUcs2Index(), v); }
    // A test-owned value: a handler may change it while the emission runs.
    void FireS64At(long long* value) { EmitSignal(SignaloutS64Index(), value); }

    void AutoDump() override;
};

// Passes an s64 on to its "out" signal, plus one; counts its deliveries. Two relays
// connected to each other make a loop.
class HarnessRelay : public GLTarget {
    GL_DECLARE_TARGET(HarnessRelay)
public:
    GL_SIGNAL_INDEX(out)
    void Onin(const long long& v);
    int calls = 0;
    long long lastValue = 0;
    int deepest = 0;
};

// Listed by the engine but never under its class in the type manager.
class HarnessHidden : public GLTarget {
    GL_DECLARE_TARGET(HarnessHidden)
};

// Records its lifecycle calls, resets and dumps into one ordered log; its reset order
// and the class's auto-dump order (3) come from the test.
class HarnessPhases : public GLTarget {
    GL_DECLARE_TARGET(HarnessPhases)
public:
    static std::vector<std::string>& Log();
    void AddToLoadRepository() override;
    void PreInitialize() override;
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void Initialize() override;
    void PostInitialize() override;
    void Reset() override;
    void AutoDump() override;

private:
    void Record(const char* what);
};

// ---- processables --------------------------------------------------------------------

// A processable of any queue (queue 4 unless set before use) that records its turns in one
// ordered log and runs its scripted action in them.
class HarnessTicker : public GLProcessableTarget<GLConstants::queueElements> {
    GL_DECLARE_TARGET(HarnessTicker)
public:
    GLProcessableType GetProcessableType() override { return queue; }
    void Process(float dt) override;
    void EnableProcess() override;

    static std::vector<std::string>& Log();
    int queue = GLConstants::queueElements;
    std::function<void(HarnessTicker&, float)> action;
    // Runs inside EnableProcess, before the object is queued.
    std::function<void(HarnessTicker&)> onEnable;
    int processCalls = 0;
    int enableCalls = 0;
};

// Class names of an object list, for comparisons.
std::vector<std::string> Ids(const std::vector<GLTarget*>& objects);
std::string IdOf(const GLTarget* object);

} // namespace gltest
