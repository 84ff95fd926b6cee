/*
 * Brings a toy from state to state by choosing which of its clips to play, each clip being an edge
 * from a start state to an end state. SetUp reads the clip table and hands it to a Solution, which
 * Check later asks for the next clip towards Goal. The slots record a wish in Goal or Clip, and
 * Check answers with a signal for one hop at a time. The toy's report through _stateReached then
 * either completes the wish or starts the next hop. Clip is -1 while no particular clip is wanted.
 */
#include "ZIvozo/MOK/Resolver.h"

#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"

#include <cstdio>

namespace {

// "possibility_7_START_state" and "possibility_7_END_state".
struct ClipTableNames {
    char start[SemiAbstractResolver_::maxClips][40];
    char end[SemiAbstractResolver_::maxClips][40];
    ClipTableNames() {
        for (int k = 0; k < SemiAbstractResolver_::maxClips; ++k) {
            std::snprintf(start[k], sizeof(start[k]), "possibility_%d_START_state", k);
            std::snprintf(end[k], sizeof(end[k]), "possibility_%d_END_state", k);
        }
    }
};

const ClipTableNames& Names() {
    // Built on first use and kept until the program ends, so the texts passed to GLStr::Ref in
    // SetupTargetDesc stay valid for the descriptors.
    static const ClipTableNames names;
    return names;
}

// A clip number travels as 64 bits and is used as its low 32 bits.
int Low(long long v) {
    // A 64-bit -1 comes out as -1 again, so "no clip" survives the cut; 4294967297 comes out as 1.
    return int(uint32_t(uint64_t(v)));
}

Qo::PureString IdOf(const GLTarget& target) {
    return Qo::PureString(target.id.GetText(), int(target.id.GetLength()));
}

bool Bounded(long long s) {
    return s >= 0 && s <= GLConstants::maxResolverState;
}

} // namespace

GL_IMPLEMENT_TARGET(SemiAbstractResolver_)

void SemiAbstractResolver_::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateHolder::GetDescStatic(), registered, "SemiAbstractResolver_",
                   &SemiAbstractResolver_::Create, false);
    desc.SetMultiSizes(2, 4, 8, 16, 24, 32, 64, 128, 150);
    desc.SetMaxSize(maxClips);
    desc.AddInterface<GLResource>("GLResource", &SemiAbstractResolver_::GLResourceInterfaceCastFunction);
    static GLBoolPVP p_originalProcessEnabled(false);
    static GLBoolPVP p_processEnabled(false);
    static GLIntPVP p_Goal(0);
    static GLIntPVP p_Clip(0);
    static GLBoolPVP p_AutoOn(false);
    static GLBoolPVP p_AutoOff(false);
    static GLObjectPVPMechanicsBase p_mechanics;
    static GLObjectPVPSolution p_specialSolution;
    static GLInt64PVP p_state(unset);
    const int saved = GLConstants::propertyFlagSerializable;
    typedef SemiAbstractResolver_ C;
    desc.AddProperty<&C::SetoriginalProcessEnabled, &C::GetoriginalProcessEnabled>(
        "originalProcessEnabled", &p_originalProcessEnabled, saved | 1);
    desc.AddProperty<&C::SetprocessEnabled, &C::GetprocessEnabled>("processEnabled", &p_processEnabled,
                                                                   saved);
    desc.AddProperty<&C::SetOwner, &C::GetOwner>("Owner", GLResourceOwnerProvider(), saved);
    desc.AddProperty<&C::SetGoal, &C::GetGoal>("Goal", &p_Goal, saved);
    desc.AddProperty<&C::SetClip, &C::GetClip>("Clip", &p_Clip, saved);
    desc.AddProperty<&C::SetAutoOn, &C::GetAutoOn>("AutoOn", &p_AutoOn, saved);
    desc.AddProperty<&C::SetAutoOff, &C::GetAutoOff>("AutoOff", &p_AutoOff, saved);
    desc.AddProperty<&C::SetPauserOwner, &C::GetPauserOwner>("PauserOwner", GLResourceOwnerProvider(), saved);
    desc.AddProperty<&C::Setmechanics, &C::Getmechanics>("mechanics", &p_mechanics, saved);
    desc.AddProperty<&C::SetspecialSolution, &C::GetspecialSolution>("specialSolution", &p_specialSolution,
                                                                     0);
    // Two families with a number inside the name: "possibility_<k>_START_state".
    const GLStr startBase = GLStr::Ref("possibility_START_state");
    const GLStr endBase = GLStr::Ref("possibility_END_state");
    // Each descriptor takes the current property count as its number, so the order of these
    // additions fixes the numbering: first the run of start states, then the run of end states.
    // The bound k lets one setter and getter serve the whole family.
    for (int k = 0; k < maxClips; ++k)
        desc.properties.add(GLPropertyDesc(desc.properties.count, startBase, k, GLStr::Ref(Names().start[k]),
                                           GLSetter::Make<&C::SetStart>((unsigned short)k),
                                           GLGetter::Make<&C::GetStart>((unsigned short)k), &p_state, 0, 0,
                                           0xFFFFFFFFu));
    for (int k = 0; k < maxClips; ++k)
        desc.properties.add(GLPropertyDesc(desc.properties.count, endBase, k, GLStr::Ref(Names().end[k]),
                                           GLSetter::Make<&C::SetEnd>((unsigned short)k),
                                           GLGetter::Make<&C::GetEnd>((unsigned short)k), &p_state, 0, 0,
                                           0xFFFFFFFFu));
    desc.GroupProperties("possibility_START_state", "possibility_END_state");
    desc.AddSlot<&C::OnenableProcess>("enableProcess");
    desc.AddSlot<&C::OndisableProcess>("disableProcess");
    desc.AddSlot<&C::OnenterState>("enterState");
    desc.AddSlot<&C::On_stateReached>("_stateReached");
    desc.AddSlot<&C::OnplayClip>("playClip");
    desc.AddSlot<&C::Oninstant_playClip_withBlend>("instant_playClip_withBlend");
    desc.AddSignal("stateReady", "Qo::s64", C::SignalstateReadyIndex());
    desc.AddSignal("stateReached", "Qo::s64", C::SignalstateReachedIndex());
    desc.AddSignal("goState", "Qo::s64", C::SignalgoStateIndex());
    desc.AddSignal("rewindState", "Qo::s64", C::SignalrewindStateIndex());
    desc.AddSignal("rewindState_withBlend", "Qo::s64", C::SignalrewindState_withBlendIndex());
    desc.AddSignal("clipPlayed", "Qo::s64", C::SignalclipPlayedIndex());
    desc.AddSignal("noWay", "void", C::SignalnoWayIndex());
    GLTarget::RegisterTarget(&desc);
}

// ---- the toy ------------------------------------------------------------------------------------

MechanicsBase* SemiAbstractResolver_::Toy() const {
    // The type is checked by name before the cast. No mechanics, or one of another type, gives
    // null, which the callers below turn into state -1, not playing and length 0.
    if (!mechanics || !GLTarget::IsInstanceOf(mechanics->desc, Qo::PureString("MechanicsBaseX")))
        return nullptr;
    return static_cast<MechanicsBase*>(mechanics);
}

int SemiAbstractResolver_::MechanicsState() {
    MechanicsBase* toy = Toy();
    return toy ? toy->GetState() : -1;
}

bool SemiAbstractResolver_::IsPlaying() {
    MechanicsBase* toy = Toy();
    return toy && toy->PlayerPlaying();
}

float SemiAbstractResolver_::ClipLength(int k) {
    MechanicsBase* toy = Toy();
    return toy ? toy->ClipTimeByIndex(k) : 0.0f;
}

int SemiAbstractResolver_::State() {
    // The toy's own state number is used as an index into the edge list, and the resolver's state
    // is the end of that edge. Without a toy the index is -1 and so is the result.
    return EndOf(MechanicsState());
}

// ---- the clip table and the edge list -----------------------------------------------------------

bool SemiAbstractResolver_::ClipEdge(int k, int& from, int& to) const {
    // On false, from and to are left as they were, so a caller has to test the result before using
    // them.
    if (k < 0 || k >= maxClips || !Bounded(startStates[k]) || !Bounded(endStates[k]))
        return false;
    from = int(startStates[k]);
    to = int(endStates[k]);
    return true;
}

void SemiAbstractResolver_::AddEdge(int from, int to) {
    // Both ends share one int, the start in the low 16 bits and the end in the high 16: 3 to 5
    // becomes 0x00050003. A negative state is stored as 0xFFFF.
    const uint32_t low = from < 0 ? 0xFFFFu : uint32_t(from) & 0xFFFFu;
    const uint32_t high = to < 0 ? 0xFFFFu : uint32_t(to) & 0xFFFFu;
    edges.add(int(low | (high << 16)));
}

int SemiAbstractResolver_::StartOf(int k) const {
    if (k < 0 || k >= edges.count)
        return -1;
    // Read unsigned, so a stored 0xFFFF comes back as 65535; -1 from here means that k is outside
    // the list.
    return int(uint32_t(edges[k]) & 0xFFFFu);
}

int SemiAbstractResolver_::EndOf(int k) const {
    if (k < 0 || k >= edges.count)
        return -1;
    // Read as a signed 16-bit number, so the 0xFFFF that AddEdge stores for a negative end comes
    // back as -1.
    return int(int16_t(uint16_t(uint32_t(edges[k]) >> 16)));
}

// ---- initialisation -----------------------------------------------------------------------------

void SemiAbstractResolver_::SetUp() {
    const int limit = int(size) < maxClips ? int(size) : maxClips;
    // The clips read: the leading ones with a start state.
    int e = 0;
    // m gathers the highest state number seen, and m + 1 becomes the state count. Starts 0, 1, -1
    // with ends 1, 4, -1 give two clips and five states.
    int m = 0;
    while (e < limit && startStates[e] >= 0) {
        if (Bounded(startStates[e]) && startStates[e] > m)
            m = int(startStates[e]);
        ++e;
    }
    for (int k = 0; k < limit && endStates[k] >= 0; ++k) {
        if (Bounded(endStates[k]) && endStates[k] > m)
            m = int(endStates[k]);
    }
    // Every accepted clip's states lie inside the matrix, whatever gaps the end states have.
    bool outOfBound = false;
    // The scan of end states above stops at the first gap. With starts 0, 1, 2 and ends 1, -1, 6
    // it leaves m at 2; this pass finds the end 6 of clip 2 and raises m to 6.
    for (int k = 0; k < e; ++k) {
        int from = 0;
        int to = 0;
        if (ClipEdge(k, from, to)) {
            m = to > m ? to : m;
        } else if (startStates[k] > GLConstants::maxResolverState ||
                   endStates[k] > GLConstants::maxResolverState) {
            outOfBound = true;
        }
    }
    if (outOfBound)
        log_table.log_(Qo::LogLevel_WARNING, "Resolver %n: clips with a state above %n are left out",
                       IdOf(*this), GLConstants::maxResolverState);
    for (int k = e; k < limit; ++k) {
        if (startStates[k] >= 0) {
            log_table.log_(Qo::LogLevel_WARNING,
                           "Resolver %n: clip %n has no start state; the clips after it are not read",
                           IdOf(*this), e);
            break;
        }
    }
    // A solution set through the property is kept. Otherwise one is created under the resolver's
    // id with "_Solution" added, and its type is checked before the cast. If that fails,
    // specialSolution stays null and Check does nothing.
    if (!specialSolution) {
        Qo::EmbeddedString<GLConstants::maxValueText> name;
        name.format(Qo::PureString("%n_Solution"), IdOf(*this));
        const GLStr solutionId = engine->Allocate(name.getText(), unsigned(name.getLength()));
        GLTarget* created = engine->AddObject(GLStr::Ref("Solution"), solutionId, solutionId, true);
        if (created && GLTarget::IsInstanceOf(created->desc, Qo::PureString("Solution")))
            specialSolution = static_cast<Solution*>(created);
    }
    m_ClipCount = e;
    m_StateCount = m + 1;
    edges.removeAll();
    if (specialSolution)
        specialSolution->SetupSolution(this, m_StateCount, e);
}

void SemiAbstractResolver_::Initialize() {
    RegisterProcessable();
    Clip = -1;
    m_Working = Owner && Toy();
    if (!m_Working) {
        log_table.log_(Qo::LogLevel_WARNING, "Resolver %n: no owner or toy; it stays inert", IdOf(*this));
        return;
    }
    SetUp();
    // State reads the edge list, which SetUp clears, so Goal can only be taken after that call.
    Goal = State();
    if (PauserOwner) {
        // The entry carries the interface alone, so code that walks the resourceEntries of
        // PauserOwner has to accept a null resource.
        GLResourceEntry& entry = PauserOwner->resourceEntries.add();
        entry.resource = nullptr;
        entry.resourceInterface = this;
    }
}

void SemiAbstractResolver_::Reset() {
    MechanicsBase* toy = Toy();
    // Goal comes from the toy's initial state, not from where the toy stands now, and no signal is
    // sent.
    if (m_Working && toy)
        Goal = EndOf(toy->initialState);
    Clip = -1;
    ResetProcess();
}

bool SemiAbstractResolver_::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!GLTarget::IsPropertySerializable(property))
        return false;
    MechanicsBase* toy = Toy();
    // While the engine's HotseatSaveMode flag is set, a toy with skipHotseat keeps all properties
    // of its resolver out of the save.
    if (toy && toy->skipHotseat && engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode")))
        return false;
    return true;
}

void SemiAbstractResolver_::EnableProcess() {
    if (Owner && Owner->IsRunning())
        EnableProcessInternal();
}

// ---- moving -------------------------------------------------------------------------------------

void SemiAbstractResolver_::Check() {
    if (!m_Working || !specialSolution)
        return;
    // A wanted clip can only be played from its start state, so that state becomes the goal first.
    // Once there, rewindState starts the clip itself, unless the toy is still playing. For clip 4
    // from 2 to 3 with the toy in state 1, the goal is 2, and goState goes out for the hop the
    // solution names.
    if (Clip >= 0)
        Goal = StartOf(Clip);
    const int s = State();
    if (s == Goal) {
        if (Clip < 0 || IsPlaying())
            return;
        EmitValue(SignalrewindStateIndex(), (long long)Clip);
        return;
    }
    const int k = specialSolution->GetSolution(s, Goal);
    if (k >= 0)
        EmitValue(SignalgoStateIndex(), (long long)k);
    else if (GetConnection(unsigned(SignalnoWayIndex())) != GLConnector::GetEmpty())
        EmitSignal(SignalnoWayIndex());
}

void SemiAbstractResolver_::OnenterState(const long long& requested) {
    if (!m_Working)
        return;
    const int g = Low(requested);
    // A new state request cancels a clip still waiting to be played; otherwise Check would set
    // Goal back to that clip's start.
    Clip = -1;
    const int s = State();
    if (s == g) {
        Goal = s;
        if (!IsPlaying())
            EmitValue(SignalstateReadyIndex(), (long long)Goal);
        return;
    }
    const int old = Goal;
    Goal = g;
    // A hop under way towards another state: the new goal is taken up when it ends.
    if (old == s || !IsPlaying())
        Check();
}

void SemiAbstractResolver_::OnplayClip(const long long& clip) {
    if (!m_Working)
        return;
    Clip = Low(clip);
    Check();
}

void SemiAbstractResolver_::Oninstant_playClip_withBlend(const long long& clip) {
    if (!m_Working)
        return;
    Clip = Low(clip);
    // No route is sought here: Goal is at once the end of the clip, and Check is not called, so
    // the clip's start state does not matter.
    Goal = EndOf(Clip);
    EmitValue(SignalrewindState_withBlendIndex(), (long long)Clip);
}

void SemiAbstractResolver_::On_stateReached() {
    if (!m_Working)
        return;
    const int r = Clip;
    const int t = MechanicsState();
    int played = -1;
    bool forced = true;
    // The toy reports the wanted clip itself, not a hop on the way to it. Clip 4 from 2 to 3 then
    // gives Goal 3 and the signals clipPlayed 4, stateReached 3 and stateReady 3, in that order.
    if (r == t) {
        Goal = State();
        played = r;
        forced = false;
    }
    const int s = State();
    // Decided before the check, which may start the next hop.
    const int reached = s == Goal ? Goal : -1;
    // Skipped after the wanted clip has played: Clip still holds its number, so Check would take
    // the clip's start as the goal again and set off back towards it. After any other clip Check
    // runs even at the goal, because a waiting clip may now start.
    if (forced || s != Goal)
        Check();
    if (played >= 0)
        EmitValue(SignalclipPlayedIndex(), (long long)played);
    if (reached >= 0) {
        EmitValue(SignalstateReachedIndex(), (long long)reached);
        EmitValue(SignalstateReadyIndex(), (long long)reached);
    }
}

// ---- AbstractResolver_ --------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(AbstractResolver_)

void AbstractResolver_::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Adds no properties, slots or signals to those of SemiAbstractResolver_; it registers the
    // type under its own name and creator, and gives the multi sizes again.
    desc.SetupFrom(*SemiAbstractResolver_::GetDescStatic(), registered, "AbstractResolver_",
                   &AbstractResolver_::Create, false);
    desc.SetMultiSizes(2, 4, 8, 16, 24, 32, 64, 128, 150);
    GLTarget::RegisterTarget(&desc);
}
