/*
 * Gives a table sound its handle and keeps its last-played time valid across saves.
 * AddToLoadRepository checks the name in m_sample and stores the handle the sound manager returns
 * in m_Sfx, so the name has to be set first. The slots playCheck and play forward to the virtual
 * CheckPlayability and Play, which derived classes can override.
 */
#include "PhysicsDescriptors/SampleBase.h"

#include "ZIvozo/Common/Core/GLEngine.h"

Qo::Log log_sounds(Qo::log, Qo::PureString("sounds", 6), Qo::LogLevel_NOTICE);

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
    desc.AddSlot<&SampleBase::OnplayCheck>("playCheck");
    desc.AddSlot<&SampleBase::Onplay>("play");
    desc.AddSignal("playCheckResult", "bool", SignalplayCheckResultIndex());
    GLTarget::RegisterTarget(&desc);
}

float SampleBase::Now() const {
    return engine ? engine->GetTime() : 0.0f;
}

bool SampleBase::IsSafeSampleName(const Qo::PureString& name) {
    const int length = name.getLength();
    if (length > maxSampleNameLength)
        return false;
    if (length > 0 && name[0] == '/')
        return false;
    for (int i = 0; i < length; ++i) {
        // Unsigned, because a byte of 0x80 or more in a signed char would be negative and fail the
        // control-character test; such bytes pass.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '|')
            return false;
        if (c == '.' && i + 1 < length && name[i + 1] == '.')
            return false;
    }
    return true;
}

// A name without any "." is registered with ".xma", which the sound manager strips again when
// it looks for the file.
void SampleBase::AddToLoadRepository() {
    const Qo::PureString& name = m_sample;
    if (!IsSafeSampleName(name)) {
        if (log_sounds.isEnabled(Qo::LogLevel_WARNING))
            log_sounds.log_(Qo::LogLevel_WARNING, "Sample %n: sound name refused", Qo::fstring(id));
        m_Sfx = -1;
        return;
    }
    if (name.isEmpty()) {
        m_Sfx = -1;
        return;
    }
    // A dot anywhere counts, also in a folder name: "drum" becomes "drum.xma", while "kit.a/drum"
    // goes out unchanged.
    if (name.firstIndexOf(Qo::PureString(".", 1)) < 0) {
        Qo::String withExtension(name);
        withExtension += Qo::PureString(".xma", 4);
        m_Sfx = sfxManager.addWave(withExtension, SfxStyle_Game, -1);
    } else {
        m_Sfx = sfxManager.addWave(name, SfxStyle_Game, -1);
    }
}

void SampleBase::Reset() {
    m_LastPlayed = resetLastPlayed;
}

void SampleBase::PreSave() {
    m_SavedLastPlayed = m_LastPlayed;
    // With the clock at 500, a play at 480 is saved as -20; loaded at 30 it becomes 10, still 20
    // before now.
    m_LastPlayed -= Now();
}

void SampleBase::PostSave() {
    // Restored from the copy, because adding the clock back could round differently or use a later
    // time.
    m_LastPlayed = m_SavedLastPlayed;
}

bool SampleBase::PostLoad() {
    m_LastPlayed += Now();
    return false;
}

void SampleBase::OnplayCheck() {
    const bool playable = CheckPlayability();
    EmitValue(SignalplayCheckResultIndex(), playable);
}

void SampleBase::Onplay() {
    Play();
}
