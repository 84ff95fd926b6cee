/*
 * Forwards guide character requests from the table logic to an interface object, and plays
 * voice-overs that do not talk over each other. The task slots hand their calls to one static
 * interface and do nothing while it is null. Voice-overs look up their sound in Initialize(), and
 * Play() then starts it only if the repeat interval has passed and the last voice played has
 * ended. That last voice is shared by all GuideCharacterVoiceOver objects and released with the
 * last of them.
 */
#include "ZIvozo/MOK3/GuideCharacter.h"

#include "Sound/SfxManager.h"

// ---- GuideCharacterTaskBase ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GuideCharacterTaskBase)

void GuideCharacterTaskBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "GuideCharacterTaskBase",
                   &GuideCharacterTaskBase::Create, false);
    desc.versionFrom = 32;
    GLTarget::RegisterTarget(&desc);
}

// ---- GuideCharacterTask ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GuideCharacterTask)

GuideCharacterInterface* GuideCharacterTask::m_Interface = nullptr;

void GuideCharacterTask::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GuideCharacterTaskBase::GetDescStatic(), registered, "GuideCharacterTask",
                   &GuideCharacterTask::Create, false);
    desc.versionFrom = 20;
    static GLStringPVP locationProvider("");
    static GLStringPVP textProvider("");
    // The default is -1 rather than 0, unlike the close event below.
    static GLInt64PVP animationProvider(-1);
    static GuideCharacterCloseEventPVP closeProvider(0);
    static GLStringPVP arrowProvider("");
    static GLStringPVP buttonProvider("");
    static GLObjectPVPGuideCharacterTaskBase continueProvider;
    desc.AddProperty<&GuideCharacterTask::SetLocationID, &GuideCharacterTask::GetLocationID>(
        "LocationID", &locationProvider, 2);
    desc.AddProperty<&GuideCharacterTask::SetMsgTextKey, &GuideCharacterTask::GetMsgTextKey>(
        "MsgTextKey", &textProvider, 2);
    desc.AddProperty<&GuideCharacterTask::SetAnimationID, &GuideCharacterTask::GetAnimationID>(
        "AnimationID", &animationProvider, 2);
    desc.AddProperty<&GuideCharacterTask::SetMsgBubbleCloseEvent,
                     &GuideCharacterTask::GetMsgBubbleCloseEvent>("MsgBubbleCloseEvent", &closeProvider, 0);
    desc.AddProperty<&GuideCharacterTask::SetArrowID, &GuideCharacterTask::GetArrowID>("ArrowID",
                                                                                       &arrowProvider, 2, 29);
    desc.AddPropertyArray<&GuideCharacterTask::SetButtonTextKey, &GuideCharacterTask::GetButtonTextKey>(
        "ButtonTextKey", buttonCount, 1, &buttonProvider, 0);
    desc.AddProperty<&GuideCharacterTask::SetContinueTask, &GuideCharacterTask::GetContinueTask>(
        "ContinueTask", &continueProvider, 0);
    desc.AddSlot<&GuideCharacterTask::SlotHandlerShow>("Show");
    desc.AddSlot<&GuideCharacterTask::SlotHandlerHide>("Hide");
    desc.AddSlot<&GuideCharacterTask::SlotHandlerCloseMsgBubble>("CloseMsgBubble");
    desc.AddSlot<&GuideCharacterTask::SlotHandlerHideArrow>("HideArrow");
    desc.AddSignal("Shown", "void", SignalShownIndex());
    desc.AddSignal("Hidden", "void", SignalHiddenIndex());
    desc.AddSignal("MsgBubbleClosed", "void", SignalMsgBubbleClosedIndex());
    desc.AddSignal("MsgBubble_Button1", "void", SignalMsgBubble_Button1Index());
    desc.AddSignal("MsgBubble_Button2", "void", SignalMsgBubble_Button2Index());
    desc.AddSignal("MsgBubble_Button3", "void", SignalMsgBubble_Button3Index());
    desc.AddSignal("ArrowClicked", "void", SignalArrowClickedIndex());
    GLTarget::RegisterTarget(&desc);
}

// Keeps 0 to 7 and turns everything else into the marker: 7 is stored as 7, while 8 and -1 both
// become invalidCloseEvent.
void GuideCharacterTask::SetMsgBubbleCloseEvent(const int& v) {
    // A binary logic file carries a number: only the labels' values and the invalid marker
    // may be stored.
    MsgBubbleCloseEvent = (v >= 0 && v < 8) ? v : invalidCloseEvent;
}

void GuideCharacterTask::SlotHandlerShow() {
    // The marker is replaced by 0 before the task is handed over, so the interface does not meet
    // it here. The change is permanent for this task.
    if (MsgBubbleCloseEvent == invalidCloseEvent)
        MsgBubbleCloseEvent = 0;
    if (m_Interface)
        m_Interface->Show(this);
}

// No task is passed, here or in the two slots below: the request goes to the interface as a whole,
// whichever task was shown last.
void GuideCharacterTask::SlotHandlerHide() {
    if (m_Interface)
        m_Interface->Hide();
}

void GuideCharacterTask::SlotHandlerCloseMsgBubble() {
    if (m_Interface)
        m_Interface->CloseMsgBubble();
}

void GuideCharacterTask::SlotHandlerHideArrow() {
    if (m_Interface)
        m_Interface->HideArrow();
}

// ---- GuideCharacterVoiceOver -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GuideCharacterVoiceOver)

GuideCharacterVoiceOverInterface* GuideCharacterVoiceOver::m_Interface = nullptr;
// Number of GuideCharacterVoiceOver objects alive, raised in the constructor and lowered in the
// destructor.
int GuideCharacterVoiceOver::s_Live = 0;

void GuideCharacterVoiceOver::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*VoiceOver::GetDescStatic(), registered, "GuideCharacterVoiceOver",
                   &GuideCharacterVoiceOver::Create, false);
    desc.versionFrom = 29;
    GLTarget::RegisterTarget(&desc);
}

// Holds the voice started last by any of these objects, which is what lets one of them block
// another.
SfxInstance& GuideCharacterVoiceOver::LastPlayedInstance() {
    static SfxInstance instance;
    return instance;
}

GuideCharacterVoiceOver::GuideCharacterVoiceOver() {
    ++s_Live;
}

GuideCharacterVoiceOver::~GuideCharacterVoiceOver() {
    // The last object to go replaces the shared voice with an empty one, so the static does not
    // hold on to a sound after its users are gone.
    if (--s_Live == 0)
        LastPlayedInstance() = SfxInstance();
}

void GuideCharacterVoiceOver::Initialize() {
    const GLStr& sample = Getsample();
    // Searches backward for the last dot, so "guide.hello.ext" is looked up as "guide.hello". A
    // name without a dot is used whole.
    int cut = sample.GetLength();
    for (int i = sample.GetLength() - 1; i >= 0; --i)
        if (sample.GetText()[i] == '.') {
            cut = i;
            break;
        }
    // Without an interface the handle is -1, which Play() takes as nothing to play.
    m_SoundHandle = m_Interface ? m_Interface->GetSoundID(Qo::PureString(sample.GetText(), cut)) : -1;
    VoiceOver::Initialize();
    m_MinInterval = GetRepeatInterval();
}

bool GuideCharacterVoiceOver::Blocked() const {
    const SfxInstance& last = LastPlayedInstance();
    // An empty instance means nothing was played yet, so it is tested before being asked whether
    // it plays.
    return last && last.isPlaying();
}

// The same test as in TryPlay(), but without recording a time, so asking does not use up the
// interval. With an interval of 5 and a last play at 10, the answer is no at 14.9 and yes at 15 if
// no voice is playing.
bool GuideCharacterVoiceOver::CheckPlayability() {
    return Now() - GetLastPlayed() >= m_MinInterval && !Blocked();
}

bool GuideCharacterVoiceOver::TryPlay() {
    // The clock is read once, so the time tested is also the time recorded.
    const float now = Now();
    if (now - GetLastPlayed() < m_MinInterval || Blocked())
        return false;
    // Recorded only on success; a refused attempt does not push the next allowed time back.
    SetLastPlayed(now);
    return true;
}

SfxInstance GuideCharacterVoiceOver::Play() {
    // An empty instance tells the caller that nothing was started.
    if (!TryPlay() || m_SoundHandle == -1)
        return SfxInstance();
    SfxInstance voice = sfxManager.play(m_SoundHandle, Getvol(), SfxManager::Type_Sfx, false);
    // Stored in the shared place so that Blocked() holds back every other voice-over until this
    // one ends.
    LastPlayedInstance() = voice;
    return voice;
}
