#pragma once

// The caller-facing side of message boxes: processes that open a box on channel 1 on their
// first working tick, follow it until it is answered or closed, call the answer's callback
// and finish. Main thread only.

#include "KEL_GUI/MsgBox/GUIDefaultMsgBox.h"

#include "Qo/Delegate.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

// The text of a box: a string-table key when the table knows it, else the characters.
class cGUIMsgBoxText {
public:
    void SetKeyOrLiteral(const Qo::PureString& text);
    void SetLiteral(const Qo::PureUcs2& text);
    // The key's text (the table's placeholder once the key has gone) or the literal.
    void Resolve(Qo::Ucs2& out) const;

private:
    Qo::EmbeddedString<cGUIDefaultMsgBoxInstance::kMaxKeyLength> m_Key;
    bool m_IsKey = false;
    Qo::Ucs2 m_Literal;
};

class cGUIMsgBoxProcess : public PlatformLib::Process {
public:
    typedef Qo::Delegate<void(cGUIMsgBoxProcess*)> Callback;
    enum { kMaxCallbacks = 4, kChannel = 1 };

    // A null instance: a default one is made.
    cGUIMsgBoxProcess(const Qo::PureString& text, uint32_t kind, int8_t priority, uint8_t flags,
                      cGUIDefaultMsgBoxInstance* instance = nullptr);
    cGUIMsgBoxProcess(const Qo::PureUcs2& text, uint32_t kind, int8_t priority, uint8_t flags,
                      cGUIDefaultMsgBoxInstance* instance = nullptr);

    // A button answering to the pad code (0 confirm, 1 back); a callback without an object
    // only closes the box. A button the box has no room for is refused with its callback.
    void AddFunction(const Qo::PureString& captionKey, int code, Callback callback, uint8_t style = 0);
    // Forgets the callbacks (an answer then ends with error -1); with cancel, also Cancel.
    void Invalidate(bool cancel);
    void Cancel() override;
    // -1 while unanswered (or without an instance), else the box's result 0..7.
    int GetCloseEvent() const;
    cGUIDefaultMsgBoxInstance* GetInstance() const { return m_Instance.Get(); }

    bool OnWork(double dt) override;

private:
    void Init(uint32_t kind, int8_t priority, uint8_t flags, cGUIDefaultMsgBoxInstance* instance);

    PlatformLib::RCOReference<cGUIDefaultMsgBoxInstance> m_Instance;
    Callback m_Callbacks[kMaxCallbacks];
    int m_CallbackCount = 0;
    cGUIMsgBoxText m_Text;
    int m_Step = 0;
};

class cGUIWaitMsgBoxProcess : public PlatformLib::Process {
public:
    typedef Qo::Delegate<void(cGUIWaitMsgBoxProcess*)> Callback;
    enum { kMaxParams = 3, kChannel = 1 };

    cGUIWaitMsgBoxProcess(const Qo::PureString& text, float minimumTime, uint32_t kind, int8_t priority,
                          uint8_t flags);

    // One back (code 1) button with that caption; a shown box is laid out again.
    void SetCancelable(const Qo::PureString& captionKey, Callback callback);
    // Fills the next "%n" of the text when the box opens; at most three, later ones ignored.
    template <class T> void AddParam(const T& value) {
        if (m_ParamCount >= kMaxParams)
            return;
        m_Params[m_ParamCount++].format(Qo::PureString("%n"), value);
    }
    // With force (or without an instance) Cancel at once; else the box closes once its
    // minimum time has run out.
    void Invalidate(bool force);
    void Cancel() override;
    int GetCloseEvent() const { return m_Instance.Get() ? int(m_Instance->m_Result) : -1; }
    cGUIDefaultMsgBoxInstance* GetInstance() const { return m_Instance.Get(); }
    float GetRemainingTime() const { return m_MinimumTime; }

    bool OnWork(double dt) override;

protected:
    cGUIWaitMsgBoxProcess(const char* name, float minimumTime, int8_t priority, uint8_t flags,
                          cGUIDefaultMsgBoxInstance* instance);

    PlatformLib::RCOReference<cGUIDefaultMsgBoxInstance> m_Instance;
    cGUIMsgBoxText m_Text;

private:
    Qo::Ucs2 m_Params[kMaxParams];
    int m_ParamCount = 0;
    float m_MinimumTime;
    bool m_Invalidated = false;
    bool m_Canceling = false;
    Callback m_CancelCallback;
    int m_Step = 0;
};

// A wait box that also shows a percentage: the text holds one "%n" for it.
class cGUIProgressWaitMsgBox : public cGUIWaitMsgBoxProcess {
public:
    class cProgressMsgBoxInstance : public cGUIDefaultMsgBoxInstance {
    public:
        float m_Progress = 0;
        void GetDisplayText(Qo::Ucs2& out) const override;
    };

    cGUIProgressWaitMsgBox(const Qo::PureString& text, float minimumTime, int8_t priority, uint8_t flags);
    cGUIProgressWaitMsgBox(const Qo::PureUcs2& text, float minimumTime, int8_t priority, uint8_t flags);

    // Changes below 0.009 are not shown.
    void SetProgressState(float value);
    float GetProgress() const;
};
