#pragma once

// Table-logic objects for the benchmarks: made and added to an engine under an id, and the
// start that a loaded table goes through.

#include <string>

#include "ZIvozo/Common/Core/GLEngine.h"

namespace glbench {

template <class T> T* Make(GLEngine& engine, const std::string& id, int size = 0) {
    const GLStr key = engine.Allocate(id.c_str(), unsigned(id.size()));
    GLTarget* object = T::Create(&engine, T::GetDescStatic(), size, key, false);
    engine.AddObject(object, key);
    return static_cast<T*>(object);
}

inline void StartAll(GLEngine& engine) {
    engine.PreInitialize();
    engine.Initialize();
    engine.PostInitialize();
    engine.Reset();
}

} // namespace glbench
