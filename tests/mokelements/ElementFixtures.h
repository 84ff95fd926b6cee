#pragma once

// Test-only placements of the point magnet and the vari-target: their bodies are made without
// a table (the vari-target travels along world x from the origin), a geometry "missing" names
// a node the table does not have.

#include <string>
#include <vector>

#include "Physics/ElementBodies.h"
#include "Physics/Sensor.h"
#include "ZIvozo/MOK/Button.h"
#include "ZIvozo/MOK/Mechanics.h"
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

// A toy without an animation: entering a state starts a move that the test ends with Arrive.
class HarnessToy : public MechanicsBase {
    GL_DECLARE_TARGET(HarnessToy)
public:
    // Not on a table: nothing to look up or register with.
    void AddToLoadRepository() override {}
    void Initialize() override { RegisterProcessable(); }
    bool EnterState(int s) override;
    // A loaded move stays under way, so a save taken mid-move continues it.
    void EnableProcess() override { EnableProcessInternal(); }
    void PostPostLoad() override {}
    void Arrive() { processEnabled = false; }
    std::vector<int> entered;
};

// A button whose collider element has no table to place a body in: the pad stands in for that
// body, its contact list is the test's.
class HarnessButton : public Button {
    GL_DECLARE_TARGET(HarnessButton)
public:
    Physics::RigidBodyBase* ColliderBody() override { return Collider ? &pad : nullptr; }
    Physics::Collider pad;
};

// Slot "Physics::Contact": logs "<id>.contact=<approach speed>" into the probe log.
class HarnessContactTap : public GLTarget {
    GL_DECLARE_TARGET(HarnessContactTap)
public:
    void OnContact(const Physics::Contact& contact);
};

// Appends a contact of the ball with the approach speed to the body's list.
void AddContact(Physics::RigidBodyBase& body, Physics::Ball* ball, float approachSpeed);

// A probe keyed "<source>_<signal>" connected to the signal, on the slot of its type.
void Tap(gltest::Snippet& snippet, const std::string& source, const std::string& signal,
         const std::string& type);
std::vector<std::string> Lines();
void ClearLogs();

} // namespace elementtest
