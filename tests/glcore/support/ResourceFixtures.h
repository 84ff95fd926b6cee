#pragma once

// Test-only resources and resource interfaces for the game-mode tests and for later suites
// (delayers, element interfaces):
//   HarnessResource        a ResourceTarget subclass, the shared element;
//   HarnessResourceUser    a ResourceInterface naming up to two resources ("Resource1",
//                          "Resource2") and, optionally, a second owner ("LaterOwner", after
//                          "Owner" in descriptor order), with slots "setOn" and "setOff";
//   HarnessResourceUserRo  the same over ResourceInterfaceRo ("Exclusive" settable);
//   HarnessSignalTap       slots per value type that record its id (tap "A.started"), with
//                          the value for valued slots.
// Every call the owner makes on an interface (Allocate, Deallocate, Pause, Continue,
// EnableProcess, DisableProcess) and its setOn/setOff slots append one line to ResourceLog(),
// as "<interface id>.<call>[(argument)]"; taps append their id. A reaction keyed by the call
// name (or by "tap" for a tap) runs inside the call, after the line is logged, for
// re-entrancy.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/GLResource.h"

namespace gltest {

// The one ordered log of interface calls and tapped signals.
std::vector<std::string>& ResourceLog();

class HarnessResource : public GLResourceTarget {
    GL_DECLARE_TARGET(HarnessResource)
};

// The recording shared by both interface classes.
struct InterfaceRecorder {
    // Set, nothing is logged (for tests that count allocations).
    static bool silent;
    std::map<std::string, std::function<void()>> reactions;
    void Record(GLTarget* self, const std::string& call, const std::string& argument = "");
};

#define GLTEST_RECORDING_INTERFACE_MEMBERS                                                                   \
public:                                                                                                      \
    void Allocate(GLResource* r) override {                                                                  \
        recorder.Record(this, "Allocate", ResourceName(r));                                                  \
    }                                                                                                        \
    void Deallocate(GLResource* r) override {                                                                \
        recorder.Record(this, "Deallocate", ResourceName(r));                                                \
    }                                                                                                        \
    void Pause(bool d) override {                                                                            \
        recorder.Record(this, "Pause", d ? "1" : "0");                                                       \
    }                                                                                                        \
    void Continue() override {                                                                               \
        recorder.Record(this, "Continue");                                                                   \
    }                                                                                                        \
    void EnableProcess() override {                                                                          \
        recorder.Record(this, "EnableProcess");                                                              \
        GLResourceInterfaceBase::EnableProcess();                                                            \
    }                                                                                                        \
    void DisableProcess() override {                                                                         \
        recorder.Record(this, "DisableProcess");                                                             \
        GLResourceInterfaceBase::DisableProcess();                                                           \
    }                                                                                                        \
    void OnsetOn() {                                                                                         \
        recorder.Record(this, "setOn");                                                                      \
    }                                                                                                        \
    void OnsetOff() {                                                                                        \
        recorder.Record(this, "setOff");                                                                     \
    }                                                                                                        \
    void SetResource1(GLTarget* const& v) {                                                                  \
        Resource1 = v;                                                                                       \
    }                                                                                                        \
    GLTarget* const* GetResource1() const {                                                                  \
        return &Resource1;                                                                                   \
    }                                                                                                        \
    void SetResource2(GLTarget* const& v) {                                                                  \
        Resource2 = v;                                                                                       \
    }                                                                                                        \
    GLTarget* const* GetResource2() const {                                                                  \
        return &Resource2;                                                                                   \
    }                                                                                                        \
    void SetLaterOwner(GLResourceOwnerBase* const& v) {                                                      \
        LaterOwner = v;                                                                                      \
    }                                                                                                        \
    GLResourceOwnerBase* const* GetLaterOwner() const {                                                      \
        return &LaterOwner;                                                                                  \
    }                                                                                                        \
    static std::string ResourceName(GLResource* r);                                                          \
    InterfaceRecorder recorder;                                                                              \
    GLTarget* Resource1 = nullptr;                                                                           \
    GLTarget* Resource2 = nullptr;                                                                           \
    GLResourceOwnerBase* LaterOwner = nullptr;

class HarnessResourceUser : public GLResourceInterface {
    GL_DECLARE_TARGET(HarnessResourceUser)
    GLTEST_RECORDING_INTERFACE_MEMBERS
};

class HarnessResourceUserRo : public GLResourceInterfaceRo {
    GL_DECLARE_TARGET(HarnessResourceUserRo)
    GLTEST_RECORDING_INTERFACE_MEMBERS
};

#undef GLTEST_RECORDING_INTERFACE_MEMBERS

class HarnessSignalTap : public GLTarget {
    GL_DECLARE_TARGET(HarnessSignalTap)
public:
    // "void" logs the tap's id; "bool", "s64", "float" and "ucs2" log "<id>=<value>".
    void Onvoid(const long long&);
    void Onbool(const bool& v);
    void Ons64(const long long& v);
    void Onfloat(const float& v);
    void Onucs2(const GLUcs2& v);
    std::function<void()> reaction;
    // The address of the last value received.
    const void* lastPointer = nullptr;

private:
    void Record(const std::string& line, const void* pointer);
};

} // namespace gltest
