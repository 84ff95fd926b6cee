#pragma once

// The rig of the routing tests (switches, state switches and diverters, constant switches):
// one router read from a logic-file snippet, optionally with a FloatNumber "holder" as its
// state holder, every signal of the router watched by a probe named after the signal, so
// that the probe log reads "Signal2 7", "Else 5" or "Signal1" (void).

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/ValueProbes.h"

namespace gltest {

using RouterProperties = std::vector<std::pair<std::string, std::string>>;

// The router "r" of the type name (which may carry a size, "SwitchINTX3") with the
// properties as logic-file texts; with a holder, "holder" is a FloatNumber and r's
// "StateHolder". Every signal of r is watched.
inline GLTarget* LoadRouter(TestEngine& engine, const std::string& type, const RouterProperties& properties,
                            bool withHolder = false) {
    Snippet snippet({type, "FloatNumber"});
    if (withHolder)
        snippet.Object("holder", "FloatNumber");
    snippet.Object("r", type);
    if (withHolder)
        snippet.Property("r", "StateHolder", "holder");
    for (const auto& p : properties)
        snippet.Property("r", p.first, p.second);
    LoadSnippet(engine, snippet);
    GLTarget* router = FindKey(engine, "r");
    if (!router)
        return nullptr;
    std::vector<std::string> signals;
    for (int i = 0; i < router->desc->signals.count; ++i) {
        const GLStr& name = router->desc->signals[i].name;
        signals.emplace_back(name.GetText(), size_t(name.GetLength()));
    }
    Watch(engine, router, signals);
    return router;
}

inline FloatNumber* Holder(TestEngine& engine) {
    return Find<FloatNumber>(engine, "holder");
}

// Sets a property through its descriptor setter, as a reader does after parsing.
template <class T> void SetProperty(GLTarget* object, const char* name, const T& value) {
    const int index = object->FindProperty(name);
    ASSERT_GE(index, 0) << "no property " << name;
    object->GetProperty(index)->setter._Call(object, &value);
}

// The object's own save record at the version, as hex.
inline std::string SavedRecord(GLTarget* object, unsigned version) {
    unsigned char area[1024] = {};
    DataBufferIOHandler io(area, int(sizeof(area)));
    object->Save(io, version);
    return ToHex(area, io.GetPosition());
}

// The engine saved and loaded again at the version; false when the load fails.
inline bool SaveAndLoad(GLEngine& engine, unsigned version, std::vector<unsigned char>* saved = nullptr) {
    std::vector<unsigned char> bytes(1 << 16, 0);
    DataBufferIOHandler out(bytes.data(), int(bytes.size()));
    engine.SetSaveVersion(version);
    engine.Save(out);
    bytes.resize(out.GetPosition());
    if (saved)
        *saved = bytes;
    DataBufferIOHandler in(bytes.data(), int(bytes.size()));
    return engine.Load(in, true);
}

} // namespace gltest
