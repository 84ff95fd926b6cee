#include "PhysicsDescriptors/SampleBase.h"

GL_IMPLEMENT_TARGET(SampleBase)

void SampleBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "SampleBase", &SampleBase::Create, false);
    static GLFloatPVP lastPlayed(0.0f);
    static GLBoolPVP skipTest(false);
    static GLSamplePVP sample;
    static GLFloatPVP vol(1.0f);
    desc.AddProperty<&SampleBase::SetLastPlayed, &SampleBase::GetLastPlayed>(
        "LastPlayed", &lastPlayed, GLConstants::propertyFlagSerializable);
    desc.AddProperty<&SampleBase::SetskipTest, &SampleBase::GetskipTest>("skipTest", &skipTest, 0);
    desc.AddProperty<&SampleBase::Setsample, &SampleBase::Getsample>("sample", &sample, 0);
    desc.AddProperty<&SampleBase::Setvol, &SampleBase::Getvol>("vol", &vol, 0);
    GLTarget::RegisterTarget(&desc);
}
