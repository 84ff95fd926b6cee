#pragma once

// Every bound of the script VM in one place. Each one is checked, and going past it is a
// compile or runtime error, never a crash.

#include <cstdint>

namespace ScriptVM::Limits {

// Bytes of one script text.
inline constexpr int SourceBytes = 65536;
// Depth of a script's tree; bounds the parser's and the evaluator's recursion.
inline constexpr int TreeDepth = 128;
// Locals declared in one script.
inline constexpr int Locals = 200;
// Stack slots the evaluator leaves free for natives and the embedding.
inline constexpr int FreeSlots = 32;
// Calls in progress at once (embedding calls, script calls, natives).
inline constexpr int NestedCalls = 32;
// Levels of the evaluator's walk in progress at once, the runs nested through natives and the
// embedding together: every run draws on the one budget of its outermost call, so the thread's
// stack holds what a single script of the greatest tree depth needs, twice over, and no more.
inline constexpr int EvaluationDepth = 2 * TreeDepth;
// Bytes of a string made by `+`.
inline constexpr int ConcatBytes = 65536;
// Steps of one outermost call, unless the embedding sets another number.
inline constexpr int64_t Steps = 1000000;

} // namespace ScriptVM::Limits
