/*
 * Supplies the element tests with targets that need no table, and with helpers that feed contacts
 * in and read signals out. Each harness class derives its descriptor from its parent's and
 * registers it under its own name, so a snippet can create it by that name. Contacts put into a
 * body's list by AddContact reach the button's signals during a frame. Probes and the contact tap
 * turn those signals into entries of one static log, which Lines reads and ClearLogs empties for
 * all engines at once.
 */
#include "mokelements/ElementFixtures.h"

#include <sstream>

namespace elementtest {

namespace {
// Built from text and length, so exactly the stored characters are compared.
bool Missing(const GLStr& geometry) {
    return std::string(geometry.GetText(), geometry.GetLength()) == "missing";
}
} // namespace

GL_IMPLEMENT_TARGET(HarnessPlacedMagnet)

void HarnessPlacedMagnet::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLPointMagnet::GetDescStatic(), registered, "HarnessPlacedMagnet",
                   &HarnessPlacedMagnet::Create, false);
    GLTarget::RegisterTarget(&desc);
}

// Nothing is placed; the result alone tells the caller whether the node was found.
bool HarnessPlacedMagnet::AddBody(Physics::PointMagnet&) {
    return !Missing(geometry);
}

GL_IMPLEMENT_TARGET(HarnessPlacedVariTarget)

void HarnessPlacedVariTarget::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLVariTarget::GetDescStatic(), registered, "HarnessPlacedVariTarget",
                   &HarnessPlacedVariTarget::Create, false);
    GLTarget::RegisterTarget(&desc);
}

bool HarnessPlacedVariTarget::AddBody(Physics::VariTarget&) {
    return !Missing(geometry);
}

GL_IMPLEMENT_TARGET(HarnessToy)

void HarnessToy::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*MechanicsBase::GetDescStatic(), registered, "HarnessToy", &HarnessToy::Create, false);
    GLTarget::RegisterTarget(&desc);
}

// The new state is set at once, while processEnabled marks the move as under way until Arrive
// clears it. Every request is accepted and recorded, including a repeated one.
bool HarnessToy::EnterState(int s) {
    entered.push_back(s);
    state = s;
    processEnabled = true;
    return true;
}

GL_IMPLEMENT_TARGET(HarnessButton)

void HarnessButton::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*Button::GetDescStatic(), registered, "HarnessButton", &HarnessButton::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(HarnessContactTap)

void HarnessContactTap::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HarnessContactTap", &HarnessContactTap::Create,
                   false);
    // The slot name equals the signal's type name, which is what the snippet's Connect call
    // passes.
    desc.AddSlot("Physics::Contact", "Physics::Contact", GLSetter::Make<&HarnessContactTap::OnContact>());
    GLTarget::RegisterTarget(&desc);
}

void HarnessContactTap::OnContact(const Physics::Contact& contact) {
    std::ostringstream text;
    // Stream formatting gives "3" and "0.5", the short forms the tests expect.
    text << contact.approachSpeed;
    // The speed is stored as text because the contact itself may be gone by the time the log is
    // read. The pointer serves for identity only.
    gltest::HarnessProbe::Log().push_back({gltest::IdOf(this), "contact", text.str(), &contact});
}

void AddContact(Physics::RigidBodyBase& body, Physics::Ball* ball, float approachSpeed) {
    Physics::Contact& contact = body.contacts.add();
    // Resets the entry, so the fields not set below hold their defaults.
    contact = Physics::Contact();
    contact.ball = ball;
    contact.body = &body;
    contact.approachSpeed = approachSpeed;
}

void Tap(gltest::Snippet& snippet, const std::string& source, const std::string& signal,
         const std::string& type) {
    // The tests expect this key in their log lines, as in "bt_pressed.void=0".
    const std::string key = source + "_" + signal;
    snippet.Object(key, "HarnessProbe").Connect(source, signal, key, type);
}

std::vector<std::string> Lines() {
    return gltest::HarnessProbe::LogLines();
}

void ClearLogs() {
    gltest::HarnessProbe::Log().clear();
}

namespace {
// A harness class has to be listed here to be registered along with the others.
const GLTypeRegistrar elementTestClasses[] = {
    GL_TYPE_REGISTRAR(HarnessPlacedMagnet), GL_TYPE_REGISTRAR(HarnessPlacedVariTarget),
    GL_TYPE_REGISTRAR(HarnessToy),          GL_TYPE_REGISTRAR(HarnessButton),
    GL_TYPE_REGISTRAR(HarnessContactTap),
};
} // namespace

GL_REGISTER_TYPES(elementTestClasses);

} // namespace elementtest
