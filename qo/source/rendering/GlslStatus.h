#pragma once

// Compile and link results of GLSL objects. A failure is an error of the program's data
// (effect code comes from packages): its info log goes to the engine log and the caller
// drops the object; the program goes on.

#include "Qo/GlDispatch.h"
#include "Qo/Log.h"

namespace Qo {

// True when the shader compiled; otherwise the info log is fetched and logged.
bool shaderCompiled(GLuint shader);
// True when the program linked; otherwise the info log is fetched and logged.
bool programLinked(GLuint program);
// The info log of the last compile or link that failed on this thread, cut to 1023 bytes,
// for the callers to whom a failure is a programming error.
const char* lastGlslFailureLog();

} // namespace Qo
