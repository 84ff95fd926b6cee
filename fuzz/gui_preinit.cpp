// Untrusted pre-initialisation configuration text (the GUI package's "preinit.cfg") read by
// the graphics library: its models, text materials and animations. The font and texture
// lists read files at once, so they are dropped first; nothing is loaded.

#include "GUI/GUI.h"
#include "GUI/GraphicsLib.h"
#include "Qo/Config.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    Qo::Config config;
    Qo::TextFileMessages messages;
    if (!config.load(Qo::ConstString(reinterpret_cast<const char*>(data), int(size)), messages))
        return 0;
    for (int i = config.getCount() - 1; i >= 0; --i) {
        const Qo::PureString name = config.nodes[i].name;
        if (name == "Fonts" || name == "Textures")
            config.nodes.removeAt(i);
    }
    cGraphicsLib& lib = GUI::gGUI.m_GraphicsLib;
    lib.PreInit(Qo::PureString("gui.qop|"), config);
    const int nodes = lib.GetModelNodeCount();
    if (nodes > 0 || lib.m_TextMaterials.count > 0)
        fuzzReached();
    for (const cGraphicsLib::sTextMaterial& entry : lib.m_TextMaterials)
        if (entry.m_ModelNodeIndex < -1 || entry.m_ModelNodeIndex >= nodes)
            __builtin_trap(); // a text material names a node that exists, or none
    for (int i = 0; i < nodes; ++i)
        if (lib.FindModelNode(lib.m_ModelNodes[i].m_FileName) > i)
            __builtin_trap(); // a listed name finds its first node
    if (lib.GetModelNodeCount() != nodes)
        __builtin_trap(); // finding a listed name adds nothing
    lib.Reset();
    return 0;
}
