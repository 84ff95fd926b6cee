/*
 * Turns each movie text of a fixed table into one seed file. The texts are copied byte for byte
 * and the seeds are numbered in table order, so a text added in the middle renames those behind
 * it. The generator object at the end ties the function to the corpus name.
 */
#include "corpus/Corpus.h"

#include <string>
#include <vector>

namespace {

// Movie files of every node class, nested, linked and with missing parts.
const char* const kMovies[] = {
    "Root = { Class = cGUIQOModelNode\n File = panel.qom\n"
    "  Icon = { Class = cGUIQOPlaneNode\n Plane = Icon\n DefaultTextureName = d.tga\n Hidden = 1 }\n"
    "  Badge = { Class = cGUIQOModelNode\n File = badge.qom\n PosDummy = Slot\n Abstract = 1\n"
    "    Spin = { Class = cGUIQOAnimNode\n File = a.qoa\n AutoLoop = 1\n ClipIndex = 3\n Target = panel.qom "
    "} }\n"
    "  Group = { Class = cGUIQOGroupNode\n Star = { Class = cGUIQOSpaceOwnerNode\n SpaceName = Star } }\n"
    "  Tint = { Class = cGUIQOMaterialNode\n Material = M\n Color = 0xFF8000\n Saturation = 0 }\n"
    "  Area = { Class = cGUIQORectangleAreaNode\n Rectangle = Touch }\n"
    "  Clip = { Class = cGUIQOClipAreaNode\n Rectangle = Touch\n TopLeftFromX = -1 }\n"
    "  Link = { Class = cGUIDummyLinkNode\n DummyName = D }\n"
    "  Face = { Class = cGUIModelInterfaceNode }\n"
    "  Info = { Class = cGUIQODataNode\n Tooltip = t\n Nested = { X = 1 } } }\n",
    "Root = { Class = cGUIQOLinkedGroupNode\n ParentNode = Root.A\n"
    "  P = { Class = cGUIQOPlaneNode\n Plane = P } }\n",
    "Templates = { T = { Class = cGUIQODataNode\n A = 1 } }\n"
    "Root = { Class = cGUIQOGroupNode\n D = { Template = T\n Class = cGUIQODataNode }\n"
    "  X = { Class = cNoSuchClass }\n A = { Class = cGUIQOGroupNode\n B = { Class = cGUIQOGroupNode } } }\n",
    "Top = { Class = cGUIQOGroupNode }\n",
};

void seeds(const std::string& directory) {
    int index = 0;
    for (const char* text : kMovies) {
        // Built from a C string, so the copy stops at the first NUL and the terminator stays out
        // of the seed; a text with an embedded NUL would be cut here.
        const std::string s(text);
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          std::vector<uint8_t>(s.begin(), s.end()));
    }
}

qotest::CorpusGenerator generator("gui_movie", seeds);

} // namespace
