#pragma once

// The models of a table package, written through the engine's model format: "table.qom"
// (the layout's nodes, their render surfaces and collision blocks), "ball.qom" and
// "score.qom" (the score pop-up's glyph nodes Text0 ... Text12).

#include "table_builder/Layout.h"

#include <cstdint>
#include <vector>

namespace tablebuilder {

using Bytes = std::vector<uint8_t>;

Bytes tableModel(const Layout& layout);
Bytes ballModel();
Bytes scoreModel();
// The table's own achievement trophy: "trophy.qom" (the nodes trophy_1 and trophy_2 before
// its camera, drawn with the table's icon until the game puts the table's pictures on them)
// and "trophy.qoa" (the clip "show", a turn of each).
Bytes trophyModel();
Bytes trophyClips();
// "<name>.qoa": the clip "kick", 0.1 s long, holding the nodes in place.
Bytes holdClip(const ClipSpec& clip);
// "<name>.qoa" of a toy: its clips one after another on the time line, on the toy's node.
Bytes toyClips(const ToySpec& toy);

} // namespace tablebuilder
