/*
 * Turns play requests from the table logic into sfxManager voices and decides whether each one
 * sounds now, later or not at all. A sample measures the time since its last accepted play against
 * its repeat interval. Group requests gather per engine in one process-wide table under
 * groupsMutex until HandleGroups plays the winners. Callouts share one channel kept in the
 * GLTable: TryPlay tests it or queues, StartPlay occupies it, and CheckStack frees it and starts
 * what waits. Initialize has to come first, because it creates the engine's group entry and reads
 * the callouts' repeat interval.
 */
#include "ZIvozo/MOK/Sound/TableSounds.h"

#include "Qo/Space.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"
#include "ZIvozo/MOK/GLTable.h"

namespace {

const GLTypeRegistrar tableSoundClasses[] = {
    GL_TYPE_REGISTRAR(Sample),
    GL_TYPE_REGISTRAR(SampleInterface),
    GL_TYPE_REGISTRAR(PositionedPlay),
    GL_TYPE_REGISTRAR(GLSfxInstance),
    GL_TYPE_REGISTRAR(JukeBox),
    GL_TYPE_REGISTRAR(GrouppedSampleInterface),
    GL_TYPE_REGISTRAR(DirectPositionedSoundBase),
    GL_TYPE_REGISTRAR(VoiceOver),
    GL_TYPE_REGISTRAR(DirectPositionedSound),
};

// This frame's winning request per group number, for one engine.
struct EngineGroups {
    // The key of the entry; compared by address only.
    GLEngine* engine = nullptr;
    // Indexed by group number, with null where a group has no request. The requests are borrowed
    // pointers and are not deleted with the entry.
    Qo::DynamicArray<GrouppedSampleInterface*> groups;
};

// Split-screen tables initialise and run their groups side by side.
Qo::Mutex groupsMutex(true);
// Owns the entries. Clear drops the pointers together with the objects, so the destructor finds
// nothing left to delete after CleanupGlobalMemory has run.
struct GroupTable {
    Qo::DynamicArray<EngineGroups*> entries;
    ~GroupTable() { Clear(); }
    void Clear() {
        for (EngineGroups* entry : entries)
            delete entry;
        entries.destroy();
    }
};
// Built on first use, so it does not depend on the order in which static objects of different
// files are constructed.
GroupTable& GroupsTable() {
    static GroupTable table;
    return table;
}
Qo::DynamicArray<EngineGroups*>& Groups() {
    return GroupsTable().entries;
}

// Linear search; null when no object of this engine has initialised since the last cleanup.
// Callers hold groupsMutex, as the array can grow on another thread.
EngineGroups* FindGroups(GLEngine* engine) {
    for (EngineGroups* entry : Groups())
        if (entry->engine == engine)
            return entry;
    return nullptr;
}

// The constant exists so that the registration runs during static initialisation; its value is not
// read.
const bool cleanupRegistered =
    GLGlobalMemoryHolderManager::Get()->Register(&GrouppedSampleInterface::CleanupGlobalMemory);

} // namespace

GL_REGISTER_TYPES(tableSoundClasses);

// ---- Sample ------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Sample)

void Sample::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*SampleBase::GetDescStatic(), registered, "Sample", &Sample::Create, false);
    // Static because the descriptor is handed their addresses, which must stay valid after this
    // function returns.
    static GLFloatPVP maxRepeat(0.0f);
    static GLBoolPVP efx(true);
    desc.AddProperty<&Sample::SetmaxRepeat, &Sample::GetmaxRepeat>("maxRepeat", &maxRepeat, 0);
    desc.AddProperty<&Sample::Setefx, &Sample::Getefx>("efx", &efx, GLConstants::propertyFlagSerializable);
    GLTarget::RegisterTarget(&desc);
}

// Asks without recording a play, so it can be called repeatedly. The bound is inclusive and
// matches Accept: with an interval of 0.5 and a last play at 10.0, 10.3 is refused and 10.5 is
// allowed.
bool Sample::CheckPlayability() {
    return Now() - GetLastPlayed() >= m_maxRepeat;
}

bool Sample::Accept() {
    const float now = Now();
    if (now - GetLastPlayed() < m_maxRepeat)
        return false;
    // Stamped before the sound is started, so the interval runs even if sfxManager returns no
    // voice.
    SetLastPlayed(now);
    return true;
}

// A refused play returns an empty SfxInstance, which callers test like a null pointer.
SfxInstance Sample::Play() {
    if (!Accept())
        return SfxInstance();
    return sfxManager.play(GetSfx(), Getvol(), m_efx ? SfxManager::Type_Sfx : SfxManager::Type_PhysicalSfx,
                           false);
}

// Shares the LastPlayed time with Play, so a plain play also holds back a positioned one within
// the interval.
SfxInstance Sample::PositionedPlay(Qo::Fp::Space* space) {
    if (!Accept())
        return SfxInstance();
    // Without a node the sound is placed at the origin rather than dropped.
    Qo::Point3_float position(0, 0, 0);
    if (space) {
        const Qo::Matrix_float& world = space->currentWorldMatrix();
        // Elements 12 to 14 are the translation of the world matrix. They are read once, at the
        // start; later movement of the node is not passed on from here.
        position = Qo::Point3_float(world.m[12], world.m[13], world.m[14]);
    }
    return sfxManager.playAt(GetSfx(), Getvol(), m_efx ? SfxManager::Type_Sfx : SfxManager::Type_PhysicalSfx,
                             false, position);
}

// ---- SampleInterface ---------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(SampleInterface)

void SampleInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "SampleInterface", &SampleInterface::Create,
                   false);
    AddProcessMembers<SampleInterface>(desc);
    static GLObjectPVPSampleBase sample;
    static GLBoolPVP forceInstance(false);
    desc.AddProperty<&SampleInterface::Setsample, &SampleInterface::Getsample>("sample", &sample, 0);
    desc.AddProperty<&SampleInterface::SetforceInstance, &SampleInterface::GetforceInstance>(
        "forceInstance", &forceInstance, 0);
    desc.AddSlot<&SampleInterface::Onplay>("play");
    desc.AddSlot<&SampleInterface::Onstop>("stop");
    desc.AddSlot<&SampleInterface::OnplayLooped>("playLooped");
    desc.AddSlot<&SampleInterface::OnplayCheck>("playCheck");
    desc.AddSignal("playCheckResult", "bool", SignalplayCheckResultIndex());
    GLTarget::RegisterTarget(&desc);
}

void SampleInterface::StopInstance() {
    if (m_Instance) {
        m_Instance.stop();
        m_Instance.reset();
    }
}

// Ends both a held voice and a running loop. A voice started by Onplay without forceInstance was
// not kept and plays on.
void SampleInterface::Onstop() {
    StopInstance();
    DisableProcess();
}

// Stops first, so a new play replaces the held voice and also ends a loop. The old voice is cut
// even when the sample then refuses the new play.
void SampleInterface::Onplay() {
    Onstop();
    if (!m_sample)
        return;
    if (m_forceInstance)
        m_Instance = m_sample->Play();
    else
        m_sample->Play();
}

// The restart stays armed until stop: the loop runs as long as the object is asked to loop.
void SampleInterface::OnplayLooped() {
    // Uses StopInstance rather than Onstop so that processing stays enabled when Process calls
    // this for the next round.
    StopInstance();
    if (!m_sample)
        return;
    m_Instance = m_sample->Play();
    EnableProcess();
}

// Answers false without a sample. For an ordinary Sample the question does not use up the repeat
// interval.
void SampleInterface::OnplayCheck() {
    const bool playable = m_sample && m_sample->CheckPlayability();
    EmitValue(SignalplayCheckResultIndex(), playable);
}

// Polls the held voice and starts the next round once it has finished. An empty instance means
// there is nothing to repeat.
void SampleInterface::Process(float) {
    if (m_Instance && !m_Instance.isPlaying())
        OnplayLooped();
}

void SampleInterface::Reset() {
    Onstop();
    GLProcessableBase::ResetProcess();
}

// ---- PositionedPlay ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(PositionedPlay)

void PositionedPlay::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "PositionedPlay", &PositionedPlay::Create, false);
    static GLObjectPVPSampleBase sample;
    static GLGeometryPVPTable geometry;
    desc.AddProperty<&PositionedPlay::Setsample, &PositionedPlay::Getsample>("sample", &sample, 0);
    desc.AddProperty<&PositionedPlay::Setgeometry, &PositionedPlay::Getgeometry>("geometry", &geometry, 0);
    desc.AddSlot<&PositionedPlay::Onplay>("play");
    GLTarget::RegisterTarget(&desc);
}

// Resolves the node name once, so Onplay needs no lookup. The node stays null if the engine is no
// table factory or the name is empty; an ordinary Sample then sounds at the origin.
void PositionedPlay::InitializeGeometry() {
    TableFactoryInterface* factory = dynamic_cast<TableFactoryInterface*>(engine);
    m_node = factory && !m_geometry.isEmpty() ? factory->FindSpaceByName(m_geometry) : nullptr;
}

void PositionedPlay::Onplay() {
    if (m_sample)
        m_sample->PositionedPlay(m_node);
}

// ---- SfxInstance -------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLSfxInstance)

void GLSfxInstance::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "SfxInstance", &GLSfxInstance::Create, false);
    desc.AddSlot<&GLSfxInstance::Onset>("set");
    desc.AddSlot<&GLSfxInstance::Onstop>("stop");
    desc.AddSignal("changed", "SfxInstance", SignalchangedIndex());
    GLTarget::RegisterTarget(&desc);
}

// ---- JukeBox -----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(JukeBox)

void JukeBox::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "JukeBox", &JukeBox::Create, false);
    static GLObjectPVPSampleBase sample;
    desc.AddProperty<&JukeBox::Setsample, &JukeBox::Getsample>("sample", &sample,
                                                               GLConstants::propertyFlagSerializable);
    desc.AddSlot<&JukeBox::Onplay>("play");
    desc.AddSlot<&JukeBox::Onrestore>("restore");
    GLTarget::RegisterTarget(&desc);
}

// Does nothing unless the engine is a GLTable that already has its play table.
void JukeBox::ChangeMusic(Sfx sfx) {
    GLTable* table = dynamic_cast<GLTable*>(engine);
    if (table && table->GetPlayTable())
        table->GetPlayTable()->changeMusic(sfx);
}

void JukeBox::Onplay() {
    if (m_sample)
        ChangeMusic(m_sample->GetSfx());
}

// Needs no sample: it sends -1 in place of a sample's sound.
void JukeBox::Onrestore() {
    ChangeMusic(-1);
}

// ---- GrouppedSampleInterface -------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GrouppedSampleInterface)

void GrouppedSampleInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "GrouppedSampleInterface",
                   &GrouppedSampleInterface::Create, false);
    static GLObjectPVPSampleBase sample;
    static GLInt64PVP soundGroup(GLConstants::invalidS64);
    static GLInt64PVP priority(GLConstants::invalidS64);
    desc.AddProperty<&GrouppedSampleInterface::Setsample, &GrouppedSampleInterface::Getsample>("sample",
                                                                                               &sample, 0);
    desc.AddProperty<&GrouppedSampleInterface::SetsoundGroup, &GrouppedSampleInterface::GetsoundGroup>(
        "soundGroup", &soundGroup, 0);
    desc.AddProperty<&GrouppedSampleInterface::Setpriority, &GrouppedSampleInterface::Getpriority>(
        "priority", &priority, 0);
    desc.AddSlot<&GrouppedSampleInterface::Onplay>("play");
    desc.AddSlot<&GrouppedSampleInterface::OnplayCheck>("playCheck");
    desc.AddSignal("notPlay", "void", SignalnotPlayIndex());
    desc.AddSignal("playCheckResult", "bool", SignalplayCheckResultIndex());
    GLTarget::RegisterTarget(&desc);
}

// A group number outside 0..1023 (unset included) is named once here; its requests never
// reach the arrays.
void GrouppedSampleInterface::Initialize() {
    if (!GroupValid() && log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "GrouppedSampleInterface %n: sound group outside 0..1023",
                       Qo::fstring(id));
    // Taken after the warning, so the lock covers only the shared table.
    Qo::MutexLock lock(groupsMutex);
    if (EngineGroups* existing = FindGroups(engine)) {
        // Initialisation comes before any frame: a table whose engine sits where a departed
        // table's was starts without that table's requests.
        existing->groups.removeAll();
        return;
    }
    // The first object of an engine to initialise creates the entry; the others find it above, so
    // there is one entry per engine however many objects it has.
    EngineGroups* entry = new EngineGroups;
    entry->engine = engine;
    Groups().add(entry);
}

// Records a request instead of playing, since a later one in the same frame may have a higher
// priority. notPlay is emitted only for requests turned away here and before the lock is taken;
// one that loses to another request gets no signal.
void GrouppedSampleInterface::Onplay() {
    if (!m_sample || !m_sample->CheckPlayability() || !GroupValid()) {
        EmitSignal(SignalnotPlayIndex());
        return;
    }
    Qo::MutexLock lock(groupsMutex);
    EngineGroups* entry = FindGroups(engine);
    if (!entry)
        return;
    const int group = int(m_soundGroup);
    // Fills the gap with nulls up to the requested number: group 5 on an empty array adds six
    // slots, 0 to 5.
    while (entry->groups.count <= group)
        entry->groups.add(nullptr);
    // The reference is taken only after the array has its final size, because growing may move the
    // elements.
    GrouppedSampleInterface*& winner = entry->groups[group];
    // Strictly lower loses its place, so among equals the first request stays. With priorities 2,
    // 5 and 5 in that order, the second request wins.
    if (!winner || winner->m_priority < m_priority)
        winner = this;
}

void GrouppedSampleInterface::OnplayCheck() {
    const bool playable = m_sample && m_sample->CheckPlayability();
    EmitValue(SignalplayCheckResultIndex(), playable);
}

void GrouppedSampleInterface::HandleGroups(GLEngine* engine) {
    Qo::MutexLock lock(groupsMutex);
    EngineGroups* entry = FindGroups(engine);
    if (!entry)
        return;
    // The sample is tested again because it can be replaced between request and playback. Play
    // applies the sample's own interval once more, so two groups that share a Sample with an
    // interval sound it once.
    for (int i = 0; i < entry->groups.count; ++i)
        if (GrouppedSampleInterface* request = entry->groups[i])
            if (request->m_sample)
                request->m_sample->Play();
    // Empties the slots even where Play was refused, so no request carries over to the next frame.
    entry->groups.removeAll();
}

// Afterwards FindGroups returns null, and Onplay and HandleGroups do nothing until an Initialize
// adds an entry again.
void GrouppedSampleInterface::CleanupGlobalMemory() {
    Qo::MutexLock lock(groupsMutex);
    GroupsTable().Clear();
}

// ---- callouts ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(DirectPositionedSoundBase)

void DirectPositionedSoundBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*SampleBase::GetDescStatic(), registered, "DirectPositionedSoundBase",
                   &DirectPositionedSoundBase::Create, false);
    static GLBoolPVP playing(false);
    static GLFloatPVP maxTimeOut(2.0f);
    desc.AddProperty<&DirectPositionedSoundBase::SetPlaying, &DirectPositionedSoundBase::GetPlaying>(
        "Playing", &playing, GLConstants::propertyFlagSerializable, 25);
    desc.AddProperty<&DirectPositionedSoundBase::SetmaxTimeOut, &DirectPositionedSoundBase::GetmaxTimeOut>(
        "maxTimeOut", &maxTimeOut, GLConstants::propertyFlagSerializable);
    desc.AddSignal("startPlaying", "void", SignalstartPlayingIndex());
    desc.AddSignal("stopPlaying", "void", SignalstopPlayingIndex());
    GLTarget::RegisterTarget(&desc);
}

GLTable* DirectPositionedSoundBase::Table() const {
    return dynamic_cast<GLTable*>(engine);
}

// Read by name because the derived classes register maxRepeat with their own defaults and members,
// 120 for VoiceOver and 0 for DirectPositionedSound. The value is a copy: a later SetmaxRepeat has
// no effect on the interval until this runs again.
void DirectPositionedSoundBase::Initialize() {
    SampleBase::Initialize();
    m_RepeatInterval = GetProperty<float>(Qo::PureString("maxRepeat", 9));
}

// From currentCalloutVersion on, the channel stays taken until CheckStack clears the current
// callout, even if its voice has ended. Older tables count it as free as soon as the voice is
// silent.
bool DirectPositionedSoundBase::CanPlay() {
    GLTable* table = Table();
    if (!table)
        return false;
    if (table->GetDiridVersion() >= currentCalloutVersion)
        return table->GetCurrentDPS() == nullptr;
    const SfxInstance& voice = table->GetCurrentDPSVoice();
    return !voice || !voice.isPlaying();
}

// The same two tests as TryPlay, but without stamping the time or queuing anything.
bool DirectPositionedSoundBase::CheckPlayability() {
    return Now() - GetLastPlayed() >= m_RepeatInterval && CanPlay();
}

// True means the caller must start its voice and hand it to StartPlay. A callout inside its repeat
// interval is dropped; one that only finds the channel busy is queued with its request time.
// LastPlayed changes only on success, so waiting does not start the interval.
bool DirectPositionedSoundBase::TryPlay() {
    const float now = Now();
    if (now - GetLastPlayed() < m_RepeatInterval)
        return false;
    if (CanPlay()) {
        SetLastPlayed(now);
        return true;
    }
    GLTable* table = Table();
    // Tested before adding: with four waiting a fifth is taken, with five the request is lost.
    if (table && table->GetDPSStackSize() < maxWaiting)
        table->QueueDPS(this, now);
    return false;
}

// Occupies the channel before the signal goes out, so a handler that asks for another callout
// already sees this one as current. Called even with an empty voice; the next CheckStack then
// releases the channel.
void DirectPositionedSoundBase::StartPlay(const SfxInstance& instance) {
    GLTable* table = Table();
    if (table) {
        table->SetCurrentDPS(this);
        table->GetCurrentDPSVoice() = instance;
    }
    EmitSignal(SignalstartPlayingIndex());
    m_Playing = true;
}

// Advances the channel: returns while a voice sounds, otherwise ends the current callout and
// starts the next one waiting. This is the only place that emits stopPlaying during normal play.
void DirectPositionedSoundBase::CheckStack(GLTable* table) {
    if (!table)
        return;
    SfxInstance& voice = table->GetCurrentDPSVoice();
    if (voice && voice.isPlaying())
        return;
    if (DirectPositionedSoundBase* current = table->GetCurrentDPS()) {
        // Cleared before the signal, so a callout started by a stopPlaying handler finds the
        // channel free. The loop below then sees a current callout and leaves the queue alone.
        table->SetCurrentDPS(nullptr);
        voice.reset();
        current->m_Playing = false;
        current->EmitSignal(SignalstopPlayingIndex());
    }
    const float now = table->GetTime();
    GLTable::DPSEntry entry;
    // A successful Play sets the current callout through StartPlay and so ends the loop. Refused
    // or expired entries leave it null, and the next one is tried.
    while (!table->GetCurrentDPS() && table->GetNextDPS(entry)) {
        if (!entry.object)
            continue;
        // The end is exclusive: a request made at 10.0 with a time-out of 2.0 can start at 11.9
        // but is dropped at 12.0.
        if (now < entry.time + entry.object->m_maxTimeOut)
            entry.object->Play();
    }
}

void DirectPositionedSoundBase::PreLoad() {
    SampleBase::PreLoad();
    GLTable* table = Table();
    if (!table)
        return;
    table->SetCurrentDPS(nullptr);
    table->GetCurrentDPSVoice().reset();
    GLTable::DPSEntry entry;
    // GetNextDPS takes one entry off at each call, so the empty body drains the queue.
    while (table->GetNextDPS(entry)) {
    }
}

// Returns the Playing flag as loaded, the same flag PostPostLoad acts on; the base class's result
// is not used.
bool DirectPositionedSoundBase::PostLoad() {
    SampleBase::PostLoad();
    return m_Playing;
}

// A callout saved while sounding has no voice after the load, because PreLoad emptied the channel.
// stopPlaying is sent so that listeners which saw startPlaying before the save get its
// counterpart.
void DirectPositionedSoundBase::PostPostLoad() {
    if (m_Playing)
        EmitSignal(SignalstopPlayingIndex());
    m_Playing = false;
}

GL_IMPLEMENT_TARGET(VoiceOver)

void VoiceOver::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*DirectPositionedSoundBase::GetDescStatic(), registered, "VoiceOver", &VoiceOver::Create,
                   false);
    static GLFloatPVP maxRepeat(120.0f);
    desc.AddProperty<&VoiceOver::SetmaxRepeat, &VoiceOver::GetmaxRepeat>("maxRepeat", &maxRepeat, 0);
    GLTarget::RegisterTarget(&desc);
}

// Also called by CheckStack for a queued callout, so TryPlay runs a second time then. An empty
// result means refused or queued; the caller cannot tell which.
SfxInstance VoiceOver::Play() {
    if (!TryPlay())
        return SfxInstance();
    SfxInstance voice = sfxManager.play(GetSfx(), Getvol(), SfxManager::Type_Sfx, false);
    StartPlay(voice);
    return voice;
}

GL_IMPLEMENT_TARGET(DirectPositionedSound)

void DirectPositionedSound::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*DirectPositionedSoundBase::GetDescStatic(), registered, "DirectPositionedSound",
                   &DirectPositionedSound::Create, false);
    static GLFloatPVP maxRepeat(0.0f);
    desc.AddProperty<&DirectPositionedSound::SetmaxRepeat, &DirectPositionedSound::GetmaxRepeat>(
        "maxRepeat", &maxRepeat, 0);
    // The position in this list is the index into m_Channels, so the order must match the order
    // sfxManager.play expects.
    static const char* const names[channelCount] = {
        "volume_Chanel_FrontLeft",     "volume_Chanel_FrontRight", "volume_Chanel_FrontCenter",
        "volume_Chanel_LowFreqEmiter", "volume_Chanel_RearLeft",   "volume_Chanel_RearRight",
        "volume_Chanel_XtraLeft",      "volume_Chanel_XtraRight"};
    static GLFloatPVP full(1.0f);
    static GLFloatPVP silent(0.0f);
    // The index is bound into the accessors, so one setter and getter serve all eight. The first
    // three default to 1 and the rest to 0, matching the initialiser of m_Channels.
    for (int i = 0; i < channelCount; ++i)
        desc.AddProperty(names[i], GLSetter::Make<&DirectPositionedSound::SetChannel>((unsigned short)i),
                         GLGetter::Make<&DirectPositionedSound::GetChannel>((unsigned short)i),
                         i < 3 ? &full : &silent, GLConstants::propertyFlagSerializable);
    GLTarget::RegisterTarget(&desc);
}

// The stereo output does not use the channel volumes: these callouts sound at full own
// volume whatever vol says.
SfxInstance DirectPositionedSound::Play() {
    if (!TryPlay())
        return SfxInstance();
    SfxInstance voice = sfxManager.play(GetSfx(), 1.0f, SfxManager::Type_Sfx, false, m_Channels);
    StartPlay(voice);
    return voice;
}

// One shared instance, built at the first call; it has no state of its own and forwards to the
// static methods.
TableSoundServices& TableSoundServices::Get() {
    static TableSoundServices services;
    return services;
}
