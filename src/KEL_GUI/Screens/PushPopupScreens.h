#pragma once

// The push notifications' and sales' popup boxes: each names its popup screen and carries
// what the screen shows (a push-data record id with its style, a table, offer ids, keys).

#include "KEL_GUI/Layers/PopupScreenLayer.h"

#include "Qo/Array.h"
#include "Qo/String.h"

// Whether a popup layer has the screen: a box naming a missing screen would hold channel 0 with
// nothing on it to close it.
bool PopupScreenAvailable(const Qo::PureString& screen);

// A dialog type outside 1..3 is shown as style 1.
inline int PushPopupStyle(int dialogType) {
    return dialogType >= 1 && dialogType <= 3 ? dialogType : 1;
}

class cPushNotifUpsellMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    enum { kFlags = 128 };
    cPushNotifUpsellMsgBoxInstance(int tableId, const Qo::PureString& recordId, int dialogType, bool trailer)
        : cGUIPopupScreenMBoxInstance(Qo::PureString("PushNotifUpsellScreen"), kFlags),
          m_Style(PushPopupStyle(dialogType)), m_TableID(tableId), m_RecordID(recordId), m_Trailer(trailer) {}

    int m_Style;
    int m_TableID;
    Qo::String m_RecordID;
    bool m_Trailer;
    // Set once the popup has counted as a start-tip showing: coming back after a turn of the
    // device or a more urgent box does not count again.
    bool m_StartTipCounted = false;
};

class cMultiPushNotifUpsellMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    enum { kFlags = 128 };
    explicit cMultiPushNotifUpsellMsgBoxInstance(const Qo::EmbeddedArray<Qo::String, 4>& offerIds)
        : cGUIPopupScreenMBoxInstance(Qo::PureString("MultiPushNotifUpsellScreen"), kFlags),
          m_OfferIDs(offerIds) {}

    Qo::EmbeddedArray<Qo::String, 4> m_OfferIDs;
};

class cPushNotifSpecialOfferMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    enum { kFlags = 128 };
    cPushNotifSpecialOfferMsgBoxInstance(const Qo::PureString& recordId, int dialogType,
                                         const Qo::PureString& headerKey, const Qo::PureString& textKey)
        : cGUIPopupScreenMBoxInstance(Qo::PureString("PushNotifSpecialOfferScreen"), kFlags),
          m_Style(PushPopupStyle(dialogType)), m_RecordID(recordId), m_HeaderKey(headerKey),
          m_TextKey(textKey) {}

    int m_Style;
    Qo::String m_RecordID;
    Qo::String m_HeaderKey;
    Qo::String m_TextKey;
};

class cPackSaleMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    enum { kFlags = 128 };
    explicit cPackSaleMsgBoxInstance(int tableId)
        : cGUIPopupScreenMBoxInstance(Qo::PureString("PackSaleScreen"), kFlags), m_TableID(tableId) {}

    int m_TableID;
};
