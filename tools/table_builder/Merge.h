#pragma once

// Still meshes drawn as one: the software rasteriser pays for every draw and every triangle,
// and most of a table stands still. The surfaces of every node nothing moves, hides or names
// are gathered into one node, "static_meshes", one surface per material, in the world's space;
// the nodes keep their place and collision block. Faces no camera can see are left out of it.

#include "table_builder/Layout.h"

#include <set>
#include <string>

namespace tablebuilder {

// The name of the node that draws the merged surfaces.
extern const char* const mergedNodeName;

// The identifiers (letters, digits and _) of a text: the names rules and settings may use.
std::set<std::string> wordsOf(const std::string& text);

// Merges the surfaces of the layout's still nodes (see above). A node stays as it is when it is
// hidden, has children, is moved by a clip or a toy, is a logic object's geometry or property,
// or is one of `named`. Lamps and see-through materials stay on their nodes: a lamp lights its
// node's first surface, and see-through surfaces are drawn in their nodes' order. Nodes left
// with nothing to draw and nothing to collide with are dropped.
void mergeStillMeshes(Layout& layout, const std::set<std::string>& named);

} // namespace tablebuilder
