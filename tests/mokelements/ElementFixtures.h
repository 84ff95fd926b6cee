#pragma once

// Test-only placements of the point magnet and the vari-target: their bodies are made without
// a table (the vari-target travels along world x from the origin), a geometry "missing" names
// a node the table does not have.

#include <string>
#include <vector>

#include "Physics/ElementBodies.h"
#include "Physics/Sensor.h"
#include "ZIvozo/MOK/PointMagnet.h"
#include "ZIvozo/MOK/VariTarget.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"

namespace elementtest {

class HarnessPlacedMagnet : public GLPointMagnet {
    GL_DECLARE_TARGET(HarnessPlacedMagnet)
public:
    bool AddBody(Physics::PointMagnet& magnet) override;
};

class HarnessPlacedVariTarget : public GLVariTarget {
    GL_DECLARE_TARGET(HarnessPlacedVariTarget)
public:
    bool AddBody(Physics::VariTarget& target) override;
};

// A probe keyed "<source>_<signal>" connected to the signal, on the slot of its type.
void Tap(gltest::Snippet& snippet, const std::string& source, const std::string& signal,
         const std::string& type);
std::vector<std::string> Lines();
void ClearLogs();

} // namespace elementtest
