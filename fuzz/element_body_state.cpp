// Loads untrusted bytes as the physics state of a scene holding one body of every element
// kind (flipper, vari-target, spinner, diverter, bumper, half slingshot, animated spring),
// whose records follow the two balls' in registration order, then steps it. A spring record
// the load kept never has a negative acceleration.

#include "Qo/InputStream.h"
#include "corpus/ElementBodyScene.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 14))
        return 0;
    qotest::ElementBodyScene s;
    Qo::MemoryInputStream stream(data, (int)size);
    stream.errorHandler = &Qo::nullInputStreamErrorHandler;
    if (s.scene.loadState(stream))
        fuzzReached();
    if (!(s.spring.acceleration >= 0))
        __builtin_trap();
    s.frame(1 / 60.0f);
    s.frame(0.025f);
    return 0;
}
