#pragma once

// The display snippet of the channel fuzz target and of its seeds: an engine that hosts its
// DotMatrix and its events, two message channels, a display event and an animation. Saved
// states of it carry the channels' content, messages and timers among it.

#include "Qo/SharedConstants.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/DotMatrix/DMInterface.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrixHost.h"

#include <vector>

namespace dmchannels {

constexpr unsigned saveVersion = 38;

class Engine : public GLEngine, public DotMatrixHost {
public:
    Engine() : GLEngine(64, 20, 1) { SetSaveVersion(saveVersion); }
    DotMatrix* GetDotMatrix() override { return dotMatrix; }
    int GetPlatform() const override { return Qo::Constants::linuxPlatform; }
    void RegisterEvent(const GLStr&, GLTarget* registered) override { event = registered; }
    GLTarget* GetEvent(const Qo::PureString&) override { return event; }
    bool CheckUserFlag(GLStr) override { return hotseat; }

    DotMatrix* dotMatrix = nullptr;
    GLTarget* event = nullptr;
    bool hotseat = false;
};

inline GLTarget* Add(Engine& engine, const char* type, const char* id) {
    GLTarget* object = GLTarget::Create(&engine, GLStr::Ref(type), GLStr::Ref(id), false);
    if (object)
        engine.AddObject(object, GLStr::Ref(id));
    return object;
}

// The objects, initialised and linked as a table does.
inline void Build(Engine& engine) {
    engine.dotMatrix = static_cast<DotMatrix*>(Add(engine, "DotMatrix", "DotMatrix"));
    Add(engine, "DMInterface", "low");
    Add(engine, "DMInterface", "high");
    Add(engine, "Event", "E");
    Add(engine, "DotmatrixAnimation", "a");
    engine.PreInitialize();
    engine.InitializeGeometry();
    engine.Initialize();
    engine.PostInitialize();
    for (int i = 0; i < engine.GetObjectCount(); ++i) {
        GLTarget* object = engine.GetObject(unsigned(i));
        if (engine.dotMatrix && GLTarget::IsInstanceOf(object->desc, Qo::PureString("DMInterfaceBase")))
            engine.dotMatrix->LinkInterface(object);
    }
    engine.Reset();
}

inline DMInterface* Channel(Engine& engine, const char* id) {
    return static_cast<DMInterface*>(engine.FindObjectByShortID(GLStr::Ref(id)));
}

inline std::vector<unsigned char> Save(Engine& engine) {
    std::vector<unsigned char> area(1 << 17);
    DataBufferIOHandler out(area.data(), int(area.size()));
    engine.Save(out);
    area.resize(size_t(out.GetPosition()));
    return area;
}

} // namespace dmchannels
