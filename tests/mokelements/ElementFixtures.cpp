#include "mokelements/ElementFixtures.h"

namespace elementtest {

namespace {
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
const GLTypeRegistrar elementTestClasses[] = {
    GL_TYPE_REGISTRAR(HarnessPlacedMagnet),
    GL_TYPE_REGISTRAR(HarnessPlacedVariTarget),
};
} // namespace

GL_REGISTER_TYPES(elementTestClasses);

} // namespace elementtest
