#pragma once

// Edition selectors: logic objects that fire the one signal named after the platform and
// edition the game runs as, so that a logic file can branch on it. The typed selectors pass
// the value of their slot on with the signal.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/MOK/OperatorMenu/GUIElements.h"

class VersionCheckerBase : public GLTarget {
    GL_DECLARE_TARGET(VersionCheckerBase)
public:
    // The index of the signal named after the host's platform name; -1 for none (also on an
    // engine without a table host).
    void Initialize() override;
    // Emits the signal at the index with the value; the base emits nothing.
    virtual void TriggerSignal(int index, const void* value);
    void HandleInput(const void* value) { TriggerSignal(signalIndex, value); }

    int signalIndex = -1;
};

class VersionCheckerNG : public VersionCheckerBase {
    GL_DECLARE_TARGET(VersionCheckerNG)
public:
    void TriggerSignal(int index, const void* value) override;
    void SlotHandlergetPlatform() { HandleInput(nullptr); }
};

// The typed selectors: the signal carries the very value that came into "getPlatform".
#define QO_VERSION_CHECKER_TYPED(Class, Type)                                                                \
    class Class : public VersionCheckerBase {                                                                \
        GL_DECLARE_TARGET(Class)                                                                             \
    public:                                                                                                  \
        void TriggerSignal(int index, const void* value) override { EmitSignal(index, value); }              \
        void OngetPlatform(const Type& value) { HandleInput(&value); }                                       \
    };

QO_VERSION_CHECKER_TYPED(VersionCheckerNG_BOOL, bool)
QO_VERSION_CHECKER_TYPED(VersionCheckerNG_INT, long long)
QO_VERSION_CHECKER_TYPED(VersionCheckerNG_FLOAT, float)
QO_VERSION_CHECKER_TYPED(VersionCheckerNG_STRING, GLUcs2)
QO_VERSION_CHECKER_TYPED(VersionCheckerNG_Focus, Focus)

#undef QO_VERSION_CHECKER_TYPED

// One signal per platform and one per edition: the platform signal follows the device class
// (phone or tablet), the edition signal is always "version_tessal".
class VersionChceker_OnlyForWendmark : public GLTarget {
    GL_DECLARE_TARGET(VersionChceker_OnlyForWendmark)
public:
    void Initialize() override;
    void OngetPlatform() { EmitSignal(platformSignalIndex); }
    void OngetVersion() { EmitSignal(versionSignalIndex); }

    int platformSignalIndex = -1;
    int versionSignalIndex = -1;
};
