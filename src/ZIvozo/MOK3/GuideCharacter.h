#pragma once

// The guide character: tasks that a logic file shows and hides, drawn by a presenter outside
// the table logic that installs itself through GuideCharacterTask::m_Interface and answers
// through the tasks' signals. Without a presenter the slots only keep their own bookkeeping.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/MOK/Sound/TableSounds.h"

class GuideCharacterTask;

class GuideCharacterInterface {
public:
    virtual ~GuideCharacterInterface() {}
    virtual void Show(GuideCharacterTask* task) = 0;
    virtual void Hide() = 0;
    virtual void CloseMsgBubble() = 0;
    virtual void HideArrow() = 0;
};

class GuideCharacterTaskBase : public GLTarget {
    GL_DECLARE_TARGET(GuideCharacterTaskBase)
};

GL_DECLARE_OBJECT_PVP(GuideCharacterTaskBase, GuideCharacterTaskBase)

class GuideCharacterTask : public GuideCharacterTaskBase {
    GL_DECLARE_TARGET(GuideCharacterTask)
public:
    GL_SIGNAL_INDEX(Shown)
    GL_SIGNAL_INDEX(Hidden)
    GL_SIGNAL_INDEX(MsgBubbleClosed)
    GL_SIGNAL_INDEX(MsgBubble_Button1)
    GL_SIGNAL_INDEX(MsgBubble_Button2)
    GL_SIGNAL_INDEX(MsgBubble_Button3)
    GL_SIGNAL_INDEX(ArrowClicked)

    static constexpr int buttonCount = 3;
    static constexpr int invalidCloseEvent = -2147483647 - 1;

    // The presenter; null in the game, set only by tests.
    static GuideCharacterInterface* m_Interface;

    void SlotHandlerShow();
    void SlotHandlerHide();
    void SlotHandlerCloseMsgBubble();
    void SlotHandlerHideArrow();

    void SetLocationID(const GLStr& v) { LocationID.Set(v); }
    const GLStr& GetLocationID() const { return LocationID; }
    void SetMsgTextKey(const GLStr& v) { MsgTextKey.Set(v); }
    const GLStr& GetMsgTextKey() const { return MsgTextKey; }
    void SetAnimationID(const long long& v) { AnimationID = v; }
    const long long& GetAnimationID() const { return AnimationID; }
    void SetMsgBubbleCloseEvent(const int& v);
    const int& GetMsgBubbleCloseEvent() const { return MsgBubbleCloseEvent; }
    void SetArrowID(const GLStr& v) { ArrowID.Set(v); }
    const GLStr& GetArrowID() const { return ArrowID; }
    void SetButtonTextKey(int index, const GLStr& v) { ButtonTextKey[index].Set(v); }
    const GLStr* GetButtonTextKey(int index) const { return &ButtonTextKey[index]; }
    void SetContinueTask(GuideCharacterTaskBase* const& v) { ContinueTask = v; }
    GuideCharacterTaskBase* const* GetContinueTask() const { return &ContinueTask; }

    GLStr LocationID;
    GLStr MsgTextKey;
    long long AnimationID = -1;
    int MsgBubbleCloseEvent = 0;
    GLStr ArrowID;
    GuideCharacterTaskBase* ContinueTask = nullptr;
    GLStr ButtonTextKey[buttonCount];
};

// The source of guide voice sounds: the handle to play for a sample name without extension.
class GuideCharacterVoiceOverInterface {
public:
    virtual ~GuideCharacterVoiceOverInterface() {}
    virtual int32_t GetSoundID(const Qo::PureString& name) = 0;
};

// A spoken line of the guide. Its sound comes from the voice source, not from the table's
// samples, and it does not take the callout channel: guide voices only exclude each other.
class GuideCharacterVoiceOver : public VoiceOver {
    GL_DECLARE_TARGET(GuideCharacterVoiceOver)
public:
    // The voice source; null in the game, set only by tests.
    static GuideCharacterVoiceOverInterface* m_Interface;
    // The guide voice started last by any guide voice-over.
    static SfxInstance& LastPlayedInstance();

    GuideCharacterVoiceOver();
    ~GuideCharacterVoiceOver() override;

    void Initialize() override;
    bool CheckPlayability() override;
    SfxInstance Play() override;
    virtual bool TryPlay();

    int32_t GetSoundHandle() const { return m_SoundHandle; }

private:
    bool Blocked() const;
    int32_t m_SoundHandle = -1;
    float m_MinInterval = 0.0f;
    // Live guide voice-overs: the last one to go releases the shared voice, so that no
    // handle outlives the tables (and with them the sound manager's use).
    static int s_Live;
};
