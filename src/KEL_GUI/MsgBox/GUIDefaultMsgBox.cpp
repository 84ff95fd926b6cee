/*
 * Links the class info of the default handler-interface to its parent and fills the button records
 * of a box. AddButton appends to a fixed array and passes each caption key through MsgBoxKey
 * first, so what it stores fits the 64-character strings.
 */
#include "KEL_GUI/MsgBox/GUIDefaultMsgBox.h"

#include "KEL_GUI/KELGUILog.h"

// Must stay above s_ParentAdded: statics of one file are initialised in order of definition, and
// that one uses this object.
tAbstractClassRTI
    cGUIDefaultMsgBoxHandlerInterface::s_ClassRTI(Qo::PureString("cGUIDefaultMsgBoxHandlerInterface"));

namespace {
// A layer asked for the general handler-interface finds the message-box layer's one too.
const bool s_ParentAdded =
    (cGUIDefaultMsgBoxHandlerInterface::s_ClassRTI.m_Parents.add(&cGUIMsgBoxHandlerInterface::s_ClassRTI),
     true);
} // namespace

Qo::PureString MsgBoxKey(const Qo::PureString& key) {
    if (key.getLength() <= cGUIDefaultMsgBoxInstance::kMaxKeyLength)
        return key;
    KELGUILogWarning("message box: the key %n is longer than %n characters; cut", key,
                     int(cGUIDefaultMsgBoxInstance::kMaxKeyLength));
    return Qo::PureString(key.getText(), cGUIDefaultMsgBoxInstance::kMaxKeyLength);
}

bool cGUIDefaultMsgBoxInstance::AddButton(int code, const Qo::PureString& captionKey, uint8_t style) {
    if (m_ButtonCount >= kMaxButtons) {
        KELGUILogWarning("message box: a third button %n is refused", captionKey);
        return false;
    }
    if (code != 0 && code != 1)
        KELGUILogWarning("message box: the button %n has code %n; it gets no texture", captionKey, code);
    // ClearButtons resets only the count, so a reused record still holds its old values and each
    // field is written again here.
    Button& b = m_Buttons[m_ButtonCount++];
    b.caption.set(MsgBoxKey(captionKey));
    b.secondText.set(Qo::PureString());
    b.code = code;
    b.style = style;
    b.countdown = 0;
    return true;
}
