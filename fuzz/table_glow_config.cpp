// Untrusted table configuration text (the table.cfg a table carries) as the table flow takes
// its glow every frame: the "pe" section into the display manager's glow post effect. The
// effect never keeps a type or down-scale its set-up would refuse, however often the section
// is applied.

#include "Qo/Config.h"
#include "Qo/PostEffect_Glow.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    const Qo::ConstString text(reinterpret_cast<const char*>(data), int(size));
    Qo::TextFileMessages messages;
    messages.fileName = "table.cfg";
    Qo::Config config;
    if (config.load(text, messages) && config.findNode(Qo::PureString("pe")) >= 0)
        fuzzReached();
    Qo::PostEffect_Glow glow;
    for (int frame = 0; frame < 2; ++frame) {
        glow.setConfig(config.subConfig(Qo::PureString("pe")));
        if (glow.type != Qo::PostEffect_Glow::Type_Glow && glow.type != Qo::PostEffect_Glow::Type_GlowDoubled)
            __builtin_trap();
        // One halving buffer per step below the down-scale, within the effect's slots.
        if (glow.glowDownScale < 1 || glow.glowDownScale > 256)
            __builtin_trap();
    }
    return 0;
}
