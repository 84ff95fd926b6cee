// Untrusted ".cfg" text through the parser, then through every reader of the tree: deep
// copy and comparison, the element view, lookups and conversions, and a second layer
// loaded over the first.

#include "Qo/Config.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

static volatile uint64_t g_sink;

static uint64_t walk(const Qo::ConfigValue& value) {
    uint64_t sum = uint64_t(value.kind) + uint64_t(value.getCount());
    sum += bool(value);
    if (value.isString())
        sum += uint32_t(value.getString().asS32());
    for (int i = 0; i < value.getCount(); ++i)
        if (value.isArray())
            sum += walk(value[i]);
    if (const Qo::Config* config = value.getStruct()) {
        for (int i = 0; i < config->getCount(); ++i) {
            sum += uint64_t(config->nodes[i].name.getLength());
            sum += walk(config->nodes[i].value);
        }
    }
    return sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parser's budget bounds what indexes create by the text's length; short texts keep
    // the tree and its two copies quick to walk.
    if (size > 4096)
        return 0;
    const Qo::ConstString text(reinterpret_cast<const char*>(data), int(size));

    Qo::TextFileMessages messages;
    messages.fileName = "fuzz.cfg";
    Qo::Config config;
    const bool ok = config.load(text, messages);
    if (!ok && config.getCount() != 0)
        abort();
    if (config.getCount() != 0)
        fuzzReached();

    Qo::Config copy(config);
    if (!(copy == config))
        abort();

    uint64_t sink = 0;
    for (int i = 0; i < config.getCount(); ++i) {
        const Qo::ConfigNode& node = config.nodes[i];
        sink += walk(node.value);
        if (config.findConfigValue(node.name) == nullptr)
            abort();
        int n = 0;
        float f = 0;
        config.getl(node.name, n);
        config.getl(node.name, f);
        sink += uint32_t(n) + (f < 0);
    }

    // The same text layered over what it produced.
    Qo::TextFileMessages again;
    copy.load(text, again);
    for (int i = 0; i < copy.getCount(); ++i)
        sink += walk(copy.nodes[i].value);

    g_sink = sink + messages.text.getLength();
    return 0;
}
