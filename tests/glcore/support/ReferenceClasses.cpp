/*
 * Builds the descriptors through which two test classes expose their properties by name, and
 * registers both classes in one table. Each descriptor starts from GLTarget's, gains its
 * properties as setter, getter and provider, and is registered last. Providers are function-local
 * statics, so the addresses handed to the descriptor stay valid after setup returns.
 */
#include "glcore/support/ReferenceClasses.h"

namespace gltest {

// The constructor and destructor in the header move this counter, so a test can compare it before
// and after an action to see whether a message was released. Being function-local, it is ready
// even for an instance created during static initialisation.
int& HarnessMessage::Live() {
    static int live = 0;
    return live;
}

GL_IMPLEMENT_TARGET(HarnessMessage)

void HarnessMessage::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HarnessMessage", &HarnessMessage::Create, false);
    static GLStringPVP textProvider;
    static GLIntPVP valueProvider;
    desc.AddProperty<&HarnessMessage::Settext, &HarnessMessage::Gettext>("text", &textProvider, 2);
    desc.AddProperty<&HarnessMessage::Setvalue, &HarnessMessage::Getvalue>("value", &valueProvider, 2);
    GLTarget::RegisterTarget(&desc);
}

// This and the next three accessors return the very provider instance that the descriptor uses, so
// a test can work on the same object as the property.
GLObjectPVPGLTarget& HarnessHolder::AnyProvider() {
    static GLObjectPVPGLTarget provider;
    return provider;
}

FixtureScalarsPVP& HarnessHolder::ScalarsProvider() {
    static FixtureScalarsPVP provider;
    return provider;
}

// One instance serves both msgA and msgB, so any state it holds is common to the two properties.
GLDynObjectPVPHarnessMessage& HarnessHolder::MessageProvider() {
    static GLDynObjectPVPHarnessMessage provider;
    return provider;
}

GLQueueTypePVP& HarnessHolder::QueueProvider() {
    static GLQueueTypePVP provider(0);
    return provider;
}

GL_IMPLEMENT_TARGET(HarnessHolder)

void HarnessHolder::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HarnessHolder", &HarnessHolder::Create, false);
    // These five providers have no accessor and can be reached only through their properties.
    static HPosPVP hposProvider;
    static DebugColorPVP colorProvider(Qo::ColorRgb3f{0, 0, 0});
    static GLOSBPVP osbProvider(0);
    static FloatFormatPVP formatProvider;
    static GLIntEnumPVP<HarnessState> stateProvider;
    desc.AddProperty<&HarnessHolder::Setany, &HarnessHolder::Getany>("any", &AnyProvider(), 2);
    desc.AddProperty<&HarnessHolder::Setscalars, &HarnessHolder::Getscalars>("scalars", &ScalarsProvider(),
                                                                             2);
    desc.AddProperty<&HarnessHolder::SetmsgA, &HarnessHolder::GetmsgA>("msgA", &MessageProvider(), 2);
    desc.AddProperty<&HarnessHolder::SetmsgB, &HarnessHolder::GetmsgB>("msgB", &MessageProvider(), 2);
    desc.AddProperty<&HarnessHolder::Setqueue, &HarnessHolder::Getqueue>("queue", &QueueProvider(), 2);
    desc.AddProperty<&HarnessHolder::Sethpos, &HarnessHolder::Gethpos>("hpos", &hposProvider, 2);
    desc.AddProperty<&HarnessHolder::Setcolor, &HarnessHolder::Getcolor>("color", &colorProvider, 2);
    desc.AddProperty<&HarnessHolder::Setosb, &HarnessHolder::Getosb>("osb", &osbProvider, 2);
    desc.AddProperty<&HarnessHolder::Setformat, &HarnessHolder::Getformat>("format", &formatProvider, 2);
    desc.AddProperty<&HarnessHolder::Setstate, &HarnessHolder::Getstate>("state", &stateProvider, 2);
    GLTarget::RegisterTarget(&desc);
}

static const GLTypeRegistrar referenceTypes[] = {
    GL_TYPE_REGISTRAR(HarnessMessage),
    GL_TYPE_REGISTRAR(HarnessHolder),
};
GL_REGISTER_TYPES(referenceTypes);

} // namespace gltest
