#pragma once

// Test-only spinner pieces: an element whose body is placed without a table (the vane turns
// about world x at the origin, gravity along -z), an angle follower with a settable time
// scale, a probe that records contact records, and the helpers that pose the vane and write
// into its contact list.

#include <string>
#include <vector>

#include "Physics/Ball.h"
#include "Physics/ElementBodies.h"
#include "ZIvozo/MOK/Spinner.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"

namespace spinnertest {

class HarnessPlacedSpinner : public GLSpinner {
    GL_DECLARE_TARGET(HarnessPlacedSpinner)
public:
    // A geometry "missing" is a node the table does not have.
    bool AddBody(Physics::Spinner& spinnerBody) override;
};

class HarnessScaledSpinnerNG : public SpinnerInterfaceNG {
    GL_DECLARE_TARGET(HarnessScaledSpinnerNG)
public:
    float TimeScale() override { return scale; }
    float scale = 1.0f;
};

// Slot "Physics::Contact": logs "<id>.contact=<approach speed>" into the probe log and keeps
// the record's address.
class HarnessContactProbe : public GLTarget {
    GL_DECLARE_TARGET(HarnessContactProbe)
public:
    void OnContact(const Physics::Contact& contact);
    std::vector<const Physics::Contact*> seen;
};

// Puts the vane at the rotation (a fraction of a turn from rest).
void Pose(Physics::Spinner& body, float rotation);
// Appends a contact of the ball with the approach speed to the body's list.
void AddContact(Physics::Spinner& body, Physics::Ball& ball, float approachSpeed);

const std::vector<std::string>& SpinnerClasses();
// A probe keyed "<source>_<signal>" connected to the signal, on the slot of its type.
void Tap(gltest::Snippet& snippet, const std::string& source, const std::string& signal,
         const std::string& type);
std::vector<std::string> Lines();
void ClearLogs();

} // namespace spinnertest
