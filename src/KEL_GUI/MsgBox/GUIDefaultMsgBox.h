#pragma once

// The channel-1 boxes: a text with up to two buttons, shown by the message-box layer through
// the default handler-interface.

#include "KEL_GUI/MsgBox/GUIMsgBoxHandler.h"

#include "Qo/String.h"

// The handler-interface of the message-box layer.
class cGUIDefaultMsgBoxHandlerInterface : public cGUIMsgBoxHandlerInterface {
public:
    static tAbstractClassRTI s_ClassRTI;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
};

class cGUIDefaultMsgBoxInstance : public cGUIMsgBoxInstance {
public:
    enum { kMaxButtons = 2, kMaxKeyLength = 64 };
    struct Button {
        Qo::EmbeddedString<kMaxKeyLength> caption;
        Qo::EmbeddedString<kMaxKeyLength> secondText;
        int code = 0;
        uint8_t style = 0;
        int32_t countdown = 0;
    };

    Button m_Buttons[kMaxButtons];
    int m_ButtonCount = 0;

    cGUIDefaultMsgBoxInstance() { m_HandlerInterfaceClass = &cGUIDefaultMsgBoxHandlerInterface::s_ClassRTI; }

    // False, logged, when both records are taken. A key past 64 characters is cut.
    bool AddButton(int code, const Qo::PureString& captionKey, uint8_t style);
    void ClearButtons() { m_ButtonCount = 0; }
    // What the layer writes into the message node.
    virtual void GetDisplayText(Qo::Ucs2& out) const { out = m_Text; }
};

// The text is laid out as a bulleted list.
class cGUIMsgBoxListInstance : public cGUIDefaultMsgBoxInstance {};

// Cuts a key to the 64 characters a box keeps, logged.
Qo::PureString MsgBoxKey(const Qo::PureString& key);
