#pragma once

// The table's logic file: the author's rules (a text logic file with its type table, the
// objects, their values and connections, and comments) with the objects the layout makes
// (the physics descriptors and one object per placed element) put in right after the
// rules' type table. The result is checked the way the engine reads it, strictly: an unknown
// class, property, object, signal or slot, a value the property refuses, a signal connected
// twice or to a slot of another value type is a BuildError naming the rules' line (or the
// element of table.cfg whose object it is).

#include "table_builder/Layout.h"

#include <string>

namespace tablebuilder {

// The composed "skeleton_00.py".
std::string composeLogic(const Layout& layout, const std::string& folder, const SourceText& cfg);

} // namespace tablebuilder
