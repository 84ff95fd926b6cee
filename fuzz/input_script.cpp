// Untrusted input scripts (the program's "--input" file): parsed with a few key names, then
// played to the end; a parsed script never holds more fingers than the limit.

#include "Qo/InputScript.h"

#include <stddef.h>
#include <stdint.h>

namespace {

const Qo::InputScript::KeyName names[] = {{"space", 0}, {"z", 1}, {"s", 2}};

struct Sink {
    int presses = 0;
    void key(int, bool) { ++presses; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    Qo::InputScript script;
    Qo::String error;
    const bool ok =
        script.parse(Qo::PureString(reinterpret_cast<const char*>(data), int(size)), names, 3, error);
    if (!ok) {
        if (script.lines.count != 0 || error.getLength() == 0)
            __builtin_trap();
        return 0;
    }
    fuzzReached();
    Sink sink;
    for (long frame = 1; frame <= 4; ++frame)
        script.play(frame, Qo::Delegate<void(int, bool)>::create<Sink, &Sink::key>(sink));
    script.play(0x7FFFFFFF, Qo::Delegate<void(int, bool)>::create<Sink, &Sink::key>(sink));
    if (script.touches.count > Qo::InputScript::maxTouches)
        __builtin_trap();
    return 0;
}
