/*
 * Registers the pauser and mode-switch targets and evaluates the rules of the multi-switches. The
 * setup functions start from a parent descriptor, add the class's own properties, slots and
 * signals, and then register the result. The pausers do their work in Initialize, where they pass
 * their pause owners to Game. In a multi-switch, ProcessInput takes the rules in slot order, asks
 * GetControlRun whether the owner's state fits the rule's mode, and forwards the input value to
 * the output with the same index, or to Else.
 */
#include "ZIvozo/Common/Core/GLGameModeSwitch.h"

// ---- the mode list ---------------------------------------------------------------------------

bool GameModeMultiSwitchModeList::GetControlRun(unsigned int mode, GLResourceOwnerBase* owner) {
    // Without an owner even the negated modes fail, so an empty reference never counts as "not
    // running".
    if (!owner)
        return false;
    const bool running = owner->IsRunning();
    const bool paused = owner->IsPausedAndActivated();
    const bool activated = owner->IsActivated();
    // Pairs of modes (continue, stop) ask the same question; a mode outside the list (the
    // unset value included) never matches.
    switch (mode >> 1) {
    case 0:
        return running;
    case 1:
        return !running;
    case 2:
        return paused;
    case 3:
        return !paused;
    case 4:
        return activated;
    case 5:
        return !activated;
    default:
        return false;
    }
}

// ---- pausers ---------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Pauser)

void Pauser::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Pauser", &Pauser::Create, false);
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&Pauser::SetGame, &Pauser::GetGame>("Game", GLResourceOwnerProvider(), saved);
    desc.AddProperty<&Pauser::SetPause, &Pauser::GetPause>("Pause", GLResourceOwnerProvider(), saved);
    GLTarget::RegisterTarget(&desc);
}

// Registers nothing unless both references are set, so a half-configured pauser has no effect
// here.
void Pauser::Initialize() {
    if (Game && m_Pause)
        Game->RegisterPause(m_Pause);
}

GL_IMPLEMENT_TARGET(PauserX)

void PauserX::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "PauserX", &PauserX::Create, false);
    // The same limit sizes the "Pause" array below and caps the loop in Initialize, so the three
    // must change together.
    desc.SetMaxSize(maxPausers);
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&PauserX::SetGame, &PauserX::GetGame>("Game", GLResourceOwnerProvider(), saved);
    desc.AddPropertyArray<&PauserX::SetPause, &PauserX::GetPause>("Pause", maxPausers, 1,
                                                                  GLResourceOwnerProvider(), saved);
    GLTarget::RegisterTarget(&desc);
}

void PauserX::Initialize() {
    if (!Game)
        return;
    // The limit is applied before size is narrowed to int, and it keeps the loop within the
    // declared array.
    const int n = size < maxPausers ? int(size) : maxPausers;
    for (int i = 0; i < n; ++i) {
        // Empty slots are skipped rather than ending the loop: with size 3 and slot 1 empty, slots
        // 0 and 2 are still registered.
        if (m_Pause[i])
            Game->RegisterPause(m_Pause[i]);
    }
}

// ---- two- and three-way switches -------------------------------------------------------------

namespace {

// Shared by the plain and NG switches. The one type name goes to the input and all outputs, since
// the value that comes in is the one passed on. The paused branch is discarded at compile time
// when threeWay is false, so two-way classes need no SignalpausedIndex.
template <class C, bool threeWay>
void SetupSwitch(GLTargetDesc& desc, bool* registered, const char* name, const char* type, bool ownerSaved) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, name, &C::Create, false);
    desc.AddProperty<&C::Setresource_owner, &C::Getresource_owner>(
        "resource_owner", GLResourceOwnerProvider(), ownerSaved ? GLConstants::propertyFlagSerializable : 0);
    desc.AddSlot("input", type, GLSetter::Make<&C::Oninput>());
    desc.AddSignal("running", type, C::SignalrunningIndex());
    if constexpr (threeWay)
        desc.AddSignal("paused", type, C::SignalpausedIndex());
    desc.AddSignal("notRunning", type, C::SignalnotRunningIndex());
    GLTarget::RegisterTarget(&desc);
}

} // namespace

// Saved decides whether "resource_owner" carries the serializable flag, and ThreeWay whether there
// is a "paused" output. The class name itself becomes the registered name, so renaming a class
// also renames its target.
#define GL_IMPLEMENT_SWITCH(Class, Type, Saved, ThreeWay)                                                    \
    GL_IMPLEMENT_TARGET(Class)                                                                               \
    void Class::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {                                      \
        SetupSwitch<Class, ThreeWay>(desc, registered, #Class, Type, Saved);                                 \
    }

// Only the two void variants leave the owner without the serializable flag. The NG classes are the
// three-way ones.
GL_IMPLEMENT_SWITCH(GameModeSwitchVOID, "void", false, false)
GL_IMPLEMENT_SWITCH(GameModeSwitchINT, "Qo::s64", true, false)
GL_IMPLEMENT_SWITCH(GameModeSwitchFLOAT, "float", true, false)
GL_IMPLEMENT_SWITCH(GameModeSwitchSTRING, "GLUcs2", true, false)
GL_IMPLEMENT_SWITCH(GameModeSwitchNG_VOID, "void", false, true)
GL_IMPLEMENT_SWITCH(GameModeSwitchNG_INT, "Qo::s64", true, true)
GL_IMPLEMENT_SWITCH(GameModeSwitchNG_FLOAT, "float", true, true)
GL_IMPLEMENT_SWITCH(GameModeSwitchNG_STRING, "GLUcs2", true, true)

#undef GL_IMPLEMENT_SWITCH

// ---- multi-switches --------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GameModeMultiSwitchBase)

void GameModeMultiSwitchBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "GameModeMultiSwitchBase",
                   &GameModeMultiSwitchBase::Create, false);
    desc.SetMaxSize(maxRules);
    // The descriptor receives the provider's address, so the provider must outlive this call. The
    // one instance serves all mode slots, and its default of 0 is "RUN_next".
    static GLEnumPVP<GameModeMultiSwitchModeList, int> modeProvider(0);
    desc.AddPropertyArray<&GameModeMultiSwitchBase::SetresourceOwner_,
                          &GameModeMultiSwitchBase::GetresourceOwner_>("resourceOwner_", maxRules, 1,
                                                                       GLResourceOwnerProvider(), 0);
    desc.AddPropertyArray<&GameModeMultiSwitchBase::Setmode_, &GameModeMultiSwitchBase::Getmode_>(
        "mode_", maxRules, 1, &modeProvider, 0);
    GLTarget::RegisterTarget(&desc);
}

void GameModeMultiSwitchBase::ProcessInput(void* value) {
    // Slots beyond maxRules are ignored. With a size of 0 no rule is tried and the value goes
    // straight to Else.
    const int n = size < maxRules ? int(size) : maxRules;
    bool matched = false;
    for (int i = 0; i < n; ++i) {
        // Each rule reads its owner's state when it is reached: a handler of an earlier
        // output may have changed it.
        GLResourceOwnerBase* owner = resourceOwner_[i];
        if (!owner)
            continue;
        // The conversion turns a negative mode into a large number that fits none of the cases in
        // GetControlRun, so such a rule is passed over.
        const unsigned int mode = unsigned(mode_[i]);
        if (!GameModeMultiSwitchModeList::GetControlRun(mode, owner))
            continue;
        // The output index is the slot number, not a count of matches, so a skipped slot leaves
        // its output silent without shifting the later ones. Take the modes RUN_next, NOT_run_stop
        // and RUN_next with a running, a stopped and a running owner: outputs 0 and 1 fire, and
        // the third rule is never tried.
        CallSignal(unsigned(i), value);
        // Odd modes ("_stop") end the evaluation.
        if (mode & 1u)
            return;
        matched = true;
    }
    // Reached when no stop rule matched. Else fires only if no "_next" rule matched either; a stop
    // rule that did match has already returned, so it suppresses Else too.
    if (!matched)
        CallElse(value);
}

namespace {

// Starting from the base descriptor brings in "resourceOwner_" and "mode_", so only the typed slot
// and signals are added here. The signal array has maxRules entries to give each rule slot its own
// output.
template <class C>
void SetupMultiSwitch(GLTargetDesc& desc, bool* registered, const char* name, const char* type) {
    desc.SetupFrom(*GameModeMultiSwitchBase::GetDescStatic(), registered, name, &C::Create, false);
    desc.AddSlot("input", type, GLSetter::Make<&C::Oninput>());
    desc.AddSignalArray("Signal", GameModeMultiSwitchBase::maxRules, 1, type, C::SignalSignalsIndex());
    desc.AddSignal("Else", type, C::SignalElseIndex());
    GLTarget::RegisterTarget(&desc);
}

} // namespace

#define GL_IMPLEMENT_MULTI_SWITCH(Class, Type)                                                               \
    GL_IMPLEMENT_TARGET(Class)                                                                               \
    void Class::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {                                      \
        SetupMultiSwitch<Class>(desc, registered, #Class, Type);                                             \
    }

// The five classes differ in the type name of their input and outputs and share the rule
// evaluation of the base.
GL_IMPLEMENT_MULTI_SWITCH(GameModeMultiSwitchVOID, "void")
GL_IMPLEMENT_MULTI_SWITCH(GameModeMultiSwitchBOOL, "bool")
GL_IMPLEMENT_MULTI_SWITCH(GameModeMultiSwitchINT, "Qo::s64")
GL_IMPLEMENT_MULTI_SWITCH(GameModeMultiSwitchFLOAT, "float")
GL_IMPLEMENT_MULTI_SWITCH(GameModeMultiSwitchSTRING, "GLUcs2")

#undef GL_IMPLEMENT_MULTI_SWITCH
