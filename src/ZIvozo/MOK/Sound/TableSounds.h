#pragma once

// The table's sound objects: the ordinary sample with its repeat interval, the routing
// objects around samples (play, stop, play looped, at a node of the model, a held voice, the
// music switch), the play requests of numbered sound groups of which one per group sounds
// each frame, and the callout voice, whose callouts never talk over each other.

#include "PhysicsDescriptors/SampleBase.h"
#include "ZIvozo/Common/Core/GLProcessable.h"
#include "ZIvozo/MOK/MOKServices.h"

template <> struct GLArgumentType<SfxInstance> {
    static const char* Name() { return "SfxInstance"; }
};

class GLTable;

class Sample : public SampleBase {
    GL_DECLARE_TARGET(Sample)
public:
    bool CheckPlayability() override;
    SfxInstance Play() override;
    SfxInstance PositionedPlay(Qo::Fp::Space* space) override;
    bool IsPhysicalSound() override { return !m_efx; }

    void SetmaxRepeat(const float& v) { m_maxRepeat = v; }
    const float& GetmaxRepeat() const { return m_maxRepeat; }
    void Setefx(const bool& v) { m_efx = v; }
    const bool& Getefx() const { return m_efx; }

private:
    // The repeat test and the LastPlayed update of an accepted play.
    bool Accept();
    float m_maxRepeat = 0;
    bool m_efx = true;
};

class SampleInterface : public GLProcessableTarget<GLConstants::queueSounds> {
    GL_DECLARE_TARGET(SampleInterface)
public:
    GL_SIGNAL_INDEX(playCheckResult)

    ~SampleInterface() override { m_Instance.reset(); }

    void Reset() override;
    void Process(float dt) override;

    void Onplay();
    void Onstop();
    void OnplayLooped();
    void OnplayCheck();

    void Setsample(SampleBase* const& v) { m_sample = v; }
    SampleBase* const* Getsample() const { return &m_sample; }
    SampleBase* GetSample() const { return m_sample; }
    void SetforceInstance(const bool& v) { m_forceInstance = v; }
    const bool& GetforceInstance() const { return m_forceInstance; }
    const SfxInstance& GetInstance() const { return m_Instance; }

private:
    // Stops and drops the kept voice; processing stays as it is.
    void StopInstance();
    SampleBase* m_sample = nullptr;
    bool m_forceInstance = false;
    SfxInstance m_Instance;
};

class PositionedPlay : public GLTarget {
    GL_DECLARE_TARGET(PositionedPlay)
public:
    ~PositionedPlay() override { m_geometry.Clear(); }

    void InitializeGeometry() override;
    void Onplay();

    void Setsample(SampleBase* const& v) { m_sample = v; }
    SampleBase* const* Getsample() const { return &m_sample; }
    SampleBase* GetSample() const { return m_sample; }
    void Setgeometry(const GLStr& v) { m_geometry.Set(v); }
    const GLStr& Getgeometry() const { return m_geometry; }
    Qo::Fp::Space* GetNode() const { return m_node; }

private:
    SampleBase* m_sample = nullptr;
    GLStr m_geometry;
    Qo::Fp::Space* m_node = nullptr;
};

// Registered as "SfxInstance": holds one playing voice.
class GLSfxInstance : public GLTarget {
    GL_DECLARE_TARGET(GLSfxInstance)
public:
    GL_SIGNAL_INDEX(changed)

    ~GLSfxInstance() override { m_Instance.reset(); }

    void Onset(const SfxInstance& instance) { m_Instance = instance; }
    void Onstop() { m_Instance.stop(); }
    const SfxInstance& GetInstance() const { return m_Instance; }

private:
    SfxInstance m_Instance;
};

class JukeBox : public GLTarget {
    GL_DECLARE_TARGET(JukeBox)
public:
    void Onplay();
    void Onrestore();

    void Setsample(SampleBase* const& v) { m_sample = v; }
    SampleBase* const* Getsample() const { return &m_sample; }
    SampleBase* GetSample() const { return m_sample; }

private:
    void ChangeMusic(Sfx sfx);
    SampleBase* m_sample = nullptr;
};

class GrouppedSampleInterface : public GLTarget {
    GL_DECLARE_TARGET(GrouppedSampleInterface)
public:
    GL_SIGNAL_INDEX(notPlay)
    GL_SIGNAL_INDEX(playCheckResult)

    // The largest group number a table may use.
    static constexpr long long maxSoundGroup = 1023;

    void Initialize() override;
    void Onplay();
    void OnplayCheck();

    // Plays and forgets this frame's winner of every group of the engine, in group order.
    static void HandleGroups(GLEngine* engine);
    // The engine's groups, to be released with the table-logic system's global memory.
    static void CleanupGlobalMemory();

    void Setsample(SampleBase* const& v) { m_sample = v; }
    SampleBase* const* Getsample() const { return &m_sample; }
    SampleBase* GetSample() const { return m_sample; }
    void SetsoundGroup(const long long& v) { m_soundGroup = v; }
    const long long& GetsoundGroup() const { return m_soundGroup; }
    void Setpriority(const long long& v) { m_priority = v; }
    const long long& Getpriority() const { return m_priority; }

private:
    bool GroupValid() const { return m_soundGroup >= 0 && m_soundGroup <= maxSoundGroup; }
    SampleBase* m_sample = nullptr;
    long long m_soundGroup = 0;
    long long m_priority = 0;
};

class DirectPositionedSoundBase : public SampleBase {
    GL_DECLARE_TARGET(DirectPositionedSoundBase)
public:
    GL_SIGNAL_INDEX(startPlaying)
    GL_SIGNAL_INDEX(stopPlaying)

    // The logic version from which the channel is free only without a current callout.
    static constexpr int currentCalloutVersion = 15;
    static constexpr int maxWaiting = 5;

    void Initialize() override;
    // The callout channel is not saved: a load leaves it idle.
    void PreLoad() override;
    bool PostLoad() override;
    void PostPostLoad() override;
    bool CheckPlayability() override;
    bool IsPhysicalSound() override { return false; }

    bool TryPlay();
    void StartPlay(const SfxInstance& instance);
    bool CanPlay();
    static void CheckStack(GLTable* table);

    void SetPlaying(const bool& v) { m_Playing = v; }
    const bool& GetPlaying() const { return m_Playing; }
    void SetmaxTimeOut(const float& v) { m_maxTimeOut = v; }
    const float& GetmaxTimeOut() const { return m_maxTimeOut; }
    float GetRepeatInterval() const { return m_RepeatInterval; }

protected:
    GLTable* Table() const;

private:
    bool m_Playing = false;
    float m_maxTimeOut = 2.0f;
    float m_RepeatInterval = 0;
};

class VoiceOver : public DirectPositionedSoundBase {
    GL_DECLARE_TARGET(VoiceOver)
public:
    SfxInstance Play() override;

    void SetmaxRepeat(const float& v) { m_maxRepeat = v; }
    const float& GetmaxRepeat() const { return m_maxRepeat; }

private:
    float m_maxRepeat = 120.0f;
};

class DirectPositionedSound : public DirectPositionedSoundBase {
    GL_DECLARE_TARGET(DirectPositionedSound)
public:
    static constexpr int channelCount = 8;

    SfxInstance Play() override;

    void SetmaxRepeat(const float& v) { m_maxRepeat = v; }
    const float& GetmaxRepeat() const { return m_maxRepeat; }
    void SetChannel(int i, const float& v) { m_Channels[i] = v; }
    const float& GetChannel(int i) const { return m_Channels[i]; }

private:
    float m_maxRepeat = 0;
    float m_Channels[channelCount] = {1, 1, 1, 0, 0, 0, 0, 0};
};

// The host's sound steps: the groups' winners and the callout channel of a table.
class TableSoundServices : public SoundGroupsService, public CalloutService {
public:
    void HandleGroups(GLEngine* engine) override { GrouppedSampleInterface::HandleGroups(engine); }
    void CheckStack(GLTable* table) override { DirectPositionedSoundBase::CheckStack(table); }
    static TableSoundServices& Get();
};
