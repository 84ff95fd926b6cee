/*
 * Supplies the spinner tests with logic classes derived from the real ones and with helpers for
 * posing the vane, faking contacts and reading the probe log. Each class copies its base's
 * descriptor under its own name, so a snippet can create it and set the inherited properties; the
 * registrar table at the end makes those names known. The contact probe writes to the same log as
 * the ordinary probes, which lets a test compare the order of contacts and other signals.
 */
#include "mokspinner/SpinnerFixtures.h"

#include <sstream>
#include <string>

namespace spinnertest {

GL_IMPLEMENT_TARGET(HarnessPlacedSpinner)

void HarnessPlacedSpinner::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLSpinner::GetDescStatic(), registered, "HarnessPlacedSpinner",
                   &HarnessPlacedSpinner::Create, false);
    GLTarget::RegisterTarget(&desc);
}

bool HarnessPlacedSpinner::AddBody(Physics::Spinner& spinnerBody) {
    // Refusing the body here makes GetBody() return null, which the missing-node test relies on.
    if (std::string(geometry.GetText(), geometry.GetLength()) == "missing")
        return false;
    spinnerBody.setGravity(Qo::Vector3_float(0, 0, -9.8f));
    return true;
}

GL_IMPLEMENT_TARGET(HarnessScaledSpinnerNG)

void HarnessScaledSpinnerNG::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*SpinnerInterfaceNG::GetDescStatic(), registered, "HarnessScaledSpinnerNG",
                   &HarnessScaledSpinnerNG::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(HarnessContactProbe)

void HarnessContactProbe::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HarnessContactProbe",
                   &HarnessContactProbe::Create, false);
    desc.AddSlot("Physics::Contact", "Physics::Contact", GLSetter::Make<&HarnessContactProbe::OnContact>());
    GLTarget::RegisterTarget(&desc);
}

void HarnessContactProbe::OnContact(const Physics::Contact& contact) {
    // The address is kept, not a copy, so it holds good only while the body's contact list stays
    // as it is.
    seen.push_back(&contact);
    std::ostringstream text;
    text << contact.approachSpeed;
    gltest::HarnessProbe::Log().push_back({gltest::IdOf(this), "contact", text.str(), &contact});
}

void Pose(Physics::Spinner& body, float rotation) {
    // Starting from the rest pose keeps calls from adding up: 0.2 followed by 0.4 gives 0.4 of a
    // turn, not 0.6.
    body.pose = body.initialPose;
    body.pose.rotateX(rotation * 6.28318531f);
}

void AddContact(Physics::Spinner& body, Physics::Ball& ball, float approachSpeed) {
    Physics::Contact& contact = body.contacts.add();
    // Assigning a fresh record first means no field depends on what add() left in the slot.
    contact = Physics::Contact();
    contact.ball = &ball;
    contact.body = &body;
    contact.approachSpeed = approachSpeed;
}

const std::vector<std::string>& SpinnerClasses() {
    static const std::vector<std::string> classes = {
        "HarnessPlacedSpinner", "SpinnerInterface", "HarnessScaledSpinnerNG", "ResourceOwner", "HarnessProbe",
        "HarnessContactProbe",  "Spinner",          "SpinnerInterfaceNG"};
    return classes;
}

void Tap(gltest::Snippet& snippet, const std::string& source, const std::string& signal,
         const std::string& type) {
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
const GLTypeRegistrar spinnerTestClasses[] = {
    GL_TYPE_REGISTRAR(HarnessPlacedSpinner),
    GL_TYPE_REGISTRAR(HarnessScaledSpinnerNG),
    GL_TYPE_REGISTRAR(HarnessContactProbe),
};
} // namespace

GL_REGISTER_TYPES(spinnerTestClasses);

} // namespace spinnertest
