/*
 * Runs each message box as a small polled state machine. Step 0 resolves the text and hands the
 * box instance to the handler; step 1 reads m_Open and m_Result from that shared instance until
 * the box has closed. The plain box uses the result as an index into its callbacks, while the wait
 * box can also close once invalidated and past its minimum time, and takes result 0 as a cancel.
 * The progress box is a wait box whose instance formats a percentage into the text.
 */
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"

#include "App/StringTable.h"

#include <cmath>

using PlatformLib::eProcessState;

namespace {

enum { kProcessError = -1 };

} // namespace

void cGUIMsgBoxText::SetKeyOrLiteral(const Qo::PureString& text) {
    const StringTable* table = StringTable::sInstance;
    // The length test comes first, so only text that fits m_Key is looked up; anything longer is
    // taken as literal characters.
    if (table && text.getLength() <= cGUIDefaultMsgBoxInstance::kMaxKeyLength &&
        table->getIndex(Qo::ConstString(text)) != -1) {
        m_Key.set(text);
        m_IsKey = true;
        return;
    }
    m_IsKey = false;
    if (!m_Literal.set(text.getText(), text.getLength()))
        m_Literal.set(Qo::PureString("?").getText(), 1);
}

void cGUIMsgBoxText::SetLiteral(const Qo::PureUcs2& text) {
    m_IsKey = false;
    m_Literal = text;
}

void cGUIMsgBoxText::Resolve(Qo::Ucs2& out) const {
    // Looked up when the box opens, not when the text was set. If the table itself has gone by
    // then, the key's own characters are shown.
    if (m_IsKey && StringTable::sInstance)
        out = StringTable::sInstance->getData(Qo::ConstString(m_Key.getPureString()));
    else if (m_IsKey)
        out.set(m_Key.getText(), m_Key.getLength());
    else
        out = m_Literal;
}

// ---- cGUIMsgBoxProcess ----

cGUIMsgBoxProcess::cGUIMsgBoxProcess(const Qo::PureString& text, uint32_t kind, int8_t priority,
                                     uint8_t flags, cGUIDefaultMsgBoxInstance* instance)
    : Process(Qo::PureString("cGUIMsgBoxProcess"), true) {
    m_Text.SetKeyOrLiteral(text);
    Init(kind, priority, flags, instance);
}

cGUIMsgBoxProcess::cGUIMsgBoxProcess(const Qo::PureUcs2& text, uint32_t kind, int8_t priority, uint8_t flags,
                                     cGUIDefaultMsgBoxInstance* instance)
    : Process(Qo::PureString("cGUIMsgBoxProcess"), true) {
    m_Text.SetLiteral(text);
    Init(kind, priority, flags, instance);
}

void cGUIMsgBoxProcess::Init(uint32_t kind, int8_t priority, uint8_t flags,
                             cGUIDefaultMsgBoxInstance* instance) {
    m_Instance = instance ? instance : new cGUIDefaultMsgBoxInstance();
    m_Instance->m_Kind = kind;
    m_Instance->m_Priority = priority;
    m_Instance->m_Flags = flags;
}

void cGUIMsgBoxProcess::AddFunction(const Qo::PureString& captionKey, int code, Callback callback,
                                    uint8_t style) {
    // Both refusals come before the callback is stored, which keeps buttons and callbacks paired
    // by position: after two accepted calls, result 1 runs the second callback.
    if (m_CallbackCount >= kMaxCallbacks)
        return;
    if (!m_Instance->AddButton(code, captionKey, style))
        return;
    m_Callbacks[m_CallbackCount++] = callback;
}

void cGUIMsgBoxProcess::Invalidate(bool cancel) {
    for (int i = 0; i < kMaxCallbacks; ++i)
        m_Callbacks[i] = Callback();
    // With the count at 0 no result passes the range test in OnWork, so a box left open can be
    // answered but calls nothing.
    m_CallbackCount = 0;
    if (cancel)
        Cancel();
}

void cGUIMsgBoxProcess::Cancel() {
    if (m_Instance.Get())
        cGUIMsgBoxHandler::Get()->CloseMsgBox(m_Instance.Get());
    Process::Cancel();
}

int cGUIMsgBoxProcess::GetCloseEvent() const {
    return m_Instance.Get() ? int(m_Instance->m_Result) : -1;
}

bool cGUIMsgBoxProcess::OnWork(double) {
    if (m_Step == 0) {
        m_Text.Resolve(m_Instance->m_Text);
        m_Step = 1;
        cGUIMsgBoxHandler::Get()->OpenMsgBox(m_Instance.Get(), kChannel);
        return false;
    }
    if (m_Step != 1) {
        SetError(kProcessError);
        return true;
    }
    if (m_Instance->m_Open)
        return false;
    const int r = m_Instance->m_Result;
    // With two callbacks, results 0 and 1 are accepted and 2 falls through to the error. A null
    // callback still counts as a normal finish.
    if (r >= 0 && r < m_CallbackCount && r <= 5) {
        if (!m_Callbacks[r].isNull())
            m_Callbacks[r](this);
        return true;
    }
    if (r == cGUIMsgBoxInstance::kResultClosed)
        return true;
    SetError(kProcessError);
    return true;
}

// ---- cGUIWaitMsgBoxProcess ----

cGUIWaitMsgBoxProcess::cGUIWaitMsgBoxProcess(const Qo::PureString& text, float minimumTime, uint32_t kind,
                                             int8_t priority, uint8_t flags)
    : cGUIWaitMsgBoxProcess("cGUIWaitMsgBoxProcess", minimumTime, priority, flags,
                            new cGUIDefaultMsgBoxInstance()) {
    m_Instance->m_Kind = kind;
    m_Text.SetKeyOrLiteral(text);
}

cGUIWaitMsgBoxProcess::cGUIWaitMsgBoxProcess(const char* name, float minimumTime, int8_t priority,
                                             uint8_t flags, cGUIDefaultMsgBoxInstance* instance)
    : Process(Qo::PureString(name), true), m_MinimumTime(minimumTime) {
    m_Instance = instance;
    m_Instance->m_Priority = priority;
    m_Instance->m_Flags = flags;
}

void cGUIWaitMsgBoxProcess::SetCancelable(const Qo::PureString& captionKey, Callback callback) {
    if (m_Instance.Get()) {
        // Old buttons go first, so repeated calls leave one button, at position 0, which is the
        // result OnWork takes as a cancel.
        m_Instance->ClearButtons();
        m_Instance->AddButton(1, captionKey, 0);
        ++m_Instance->m_Revision;
    }
    m_CancelCallback = callback;
}

void cGUIWaitMsgBoxProcess::Invalidate(bool force) {
    if (force || !m_Instance.Get()) {
        Cancel();
        return;
    }
    m_Invalidated = true;
}

void cGUIWaitMsgBoxProcess::Cancel() {
    // A cancel callback may itself call Cancel, and OnWork calls it again afterwards; the flag is
    // not reset, so the second call does nothing.
    if (m_Canceling)
        return;
    m_Canceling = true;
    if (m_Instance.Get())
        cGUIMsgBoxHandler::Get()->CloseMsgBox(m_Instance.Get());
    Process::Cancel();
}

bool cGUIWaitMsgBoxProcess::OnWork(double dt) {
    if (m_Step == 0) {
        Qo::Ucs2 text;
        m_Text.Resolve(text);
        // Parameters are filled in once, here, so one added after the box has opened is not shown.
        if (m_ParamCount > 0) {
            Qo::FormatParameter_Ucs2 parameters[kMaxParams] = {m_Params[0], m_Params[1], m_Params[2]};
            m_Instance->m_Text.formatArray(text, m_ParamCount, parameters);
        } else {
            m_Instance->m_Text = text;
        }
        m_Step = 1;
        cGUIMsgBoxHandler::Get()->OpenMsgBox(m_Instance.Get(), kChannel);
        return false;
    }
    if (m_Step != 1) {
        SetError(kProcessError);
        return true;
    }
    cGUIDefaultMsgBoxInstance* box = m_Instance.Get();
    if (box->m_Open) {
        // While the box is preempted, its minimum time does not run down and an invalidated box is
        // not closed.
        if (box->m_Result == cGUIMsgBoxInstance::kResultPreempted)
            return false;
        // Counting starts on the tick after the opening one, and the test is strict: with a
        // minimum of 1.0 and ticks of 0.25 the value reaches 0 on the fourth, and an invalidated
        // box closes on the fifth.
        m_MinimumTime -= float(dt);
        if (m_MinimumTime < 0 && m_Invalidated) {
            cGUIMsgBoxHandler::Get()->CloseMsgBox(box);
            return true;
        }
        return false;
    }
    // The box is no longer open. Result 0 and kResultNone both run the cancel callback and then
    // Cancel, but only kResultNone sets the error. Other results finish without the callback.
    if (box->m_Result == 0 || box->m_Result == cGUIMsgBoxInstance::kResultNone) {
        if (box->m_Result == cGUIMsgBoxInstance::kResultNone)
            SetError(kProcessError);
        if (!m_CancelCallback.isNull())
            m_CancelCallback(this);
        Cancel();
        return false;
    }
    return true;
}

// ---- cGUIProgressWaitMsgBox ----

void cGUIProgressWaitMsgBox::cProgressMsgBoxInstance::GetDisplayText(Qo::Ucs2& out) const {
    // The conversion truncates, so 0.999 shows as 99.
    const int percent = int(m_Progress * 100.0f);
    out.format(static_cast<const Qo::PureUcs2&>(m_Text), percent);
}

cGUIProgressWaitMsgBox::cGUIProgressWaitMsgBox(const Qo::PureString& text, float minimumTime, int8_t priority,
                                               uint8_t flags)
    : cGUIWaitMsgBoxProcess("cGUIProgressWaitMsgBox", minimumTime, priority, flags,
                            new cProgressMsgBoxInstance()) {
    m_Text.SetKeyOrLiteral(text);
}

cGUIProgressWaitMsgBox::cGUIProgressWaitMsgBox(const Qo::PureUcs2& text, float minimumTime, int8_t priority,
                                               uint8_t flags)
    : cGUIWaitMsgBoxProcess("cGUIProgressWaitMsgBox", minimumTime, priority, flags,
                            new cProgressMsgBoxInstance()) {
    m_Text.SetLiteral(text);
}

void cGUIProgressWaitMsgBox::SetProgressState(float value) {
    cProgressMsgBoxInstance* box = static_cast<cProgressMsgBoxInstance*>(m_Instance.Get());
    // The comparison is with the last stored value, so small steps add up: from 0.50, 0.505 is
    // dropped, but 0.51 then differs by 0.01 and is stored.
    if (std::fabs(value - box->m_Progress) <= 0.009f)
        return;
    box->m_Progress = value;
    ++box->m_Revision;
}

float cGUIProgressWaitMsgBox::GetProgress() const {
    return static_cast<const cProgressMsgBoxInstance*>(m_Instance.Get())->m_Progress;
}
