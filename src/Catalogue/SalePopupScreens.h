#pragma once

// The sale popups' screen handlers, made by the popup layer's configuration by class name: the
// table upsell popup (one table, its picture, buy and trailer buttons), the multi-offer popup
// (up to four tables on seven panel places), the special offer (picture, header, text, sale
// badge) and the pack sale (a purchase group's table with its pack picture and feature text).
// Each reads the box the popup layer shows (KEL_GUI/Screens/PushPopupScreens.h). A buy press
// starts the table purchase only for a listed table that is neither installed nor a base table.

#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/Layers/PopupScreenLayer.h"
#include "KEL_GUI/Screens/PushPopupScreens.h"
#include "PlatformLib/Event.h"

#include "Qo/String.h"

struct sUpsellData;

// Buys the table when it is listed, not installed and not a base table; false when it did not.
bool BuySaleTable(int tableId);

// What the four handlers share: the buttons they make, completion of the in and out clips, and
// a touch ending outside "Root.Panel.Area" closing the popup.
class cSalePopupScreen : public cPopupScreenBase {
public:
    enum { BuyId = 0, TrailerId = 1, BtnTrailerId = 2 };

    bool OnActivate(float dt) override;
    bool OnDeactivate(float dt) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;

    // A button on the node, activated only by the handler; null when the movie lacks the node
    // and `optional` is set.
    cButtonSetButton* MakeButton(const Qo::PureString& node, int id, bool optional = false);
    static void Show(cButtonSetButton* button, bool shown);
    // The texture on the plane node; a missing or empty texture leaves the node's own.
    static void ShowTexture(cGUIQOMovieNodeOwner& node, cGUIQOTexture* texture);

    cGUIQOMovieNodeOwner m_Panel, m_Area;
    // Those the screen has (the screen's group owns them).
    cButtonSetButton* m_Buy = nullptr;
    cButtonSetButton* m_Trailer = nullptr;
    cButtonSetButton* m_BtnTrailer = nullptr;

protected:
    // Buy, Trailer and, when the movie has it, "BtnTrailer" below "Root.Panel.Buttons".
    void MakeTableButtons();
    void BindPanel();
    static void FitText(cGUIQOMovieNodeOwner& node, const Qo::PureString& key);
};

class cPushNotifUpsellScreen : public cSalePopupScreen {
public:
    QO_RTI_CONCRETE(cPushNotifUpsellScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cPopupScreenBase>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void OnInitialize(Qo::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void OnComponentEvent(int kind, int id) override;

    cGUIQOMovieNodeOwner m_Icon, m_TrailerIcon;
    PlatformLib::RCOReference<cPushNotifUpsellMsgBoxInstance> m_Instance;
};

class cPackSaleScreen : public cSalePopupScreen {
public:
    QO_RTI_CONCRETE(cPackSaleScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cPopupScreenBase>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void OnInitialize(Qo::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void OnComponentEvent(int kind, int id) override;

    cGUIQOMovieNodeOwner m_FeatureText, m_Icon, m_TrailerIcon;
    // The pack's pictures, held while shown.
    cGUIQOTexture m_IconTexture, m_TrailerTexture;
    PlatformLib::RCOReference<cPackSaleMsgBoxInstance> m_Instance;
};

class cPushNotifSpecialOfferScreen : public cSalePopupScreen {
public:
    QO_RTI_CONCRETE(cPushNotifSpecialOfferScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cPopupScreenBase>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void OnInitialize(Qo::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;

    // The badge's preloaded picture: the half-price one when the online configuration says so.
    static const char* BadgeName();

    cGUIQOMovieNodeOwner m_Icon, m_SaleBadge, m_Header, m_Text;
    PlatformLib::RCOReference<cPushNotifSpecialOfferMsgBoxInstance> m_Instance;
};

class cMultiPushNotifUpsellScreen;

// One of the multi-offer popup's seven places, "Root.Panel.Offer<n>" for n = 1..7.
class cMultiPushNotifPanel {
public:
    void OnInitialize(const Qo::PureString& name, cMultiPushNotifUpsellScreen& screen, int index);
    void SetupNodes(const Qo::PureString& name, cMultiPushNotifUpsellScreen& screen);
    void Show(sUpsellData* record);
    void Hide();
    // A shown panel claims a touch that meets its panel, buy or trailer area.
    bool OnTouchEvent(const GUI::sTouchEventData& event) const;

    bool m_Shown = false;
    int m_TableID = -1;
    cButtonSetButton* m_Buy = nullptr;
    cButtonSetButton* m_Trailer = nullptr;
    cGUIQOMovieNodeOwner m_Panel, m_Area, m_BuyArea, m_TrailerArea, m_Icon, m_TrailerIcon;
};

class cMultiPushNotifUpsellScreen : public cSalePopupScreen {
public:
    QO_RTI_CONCRETE(cMultiPushNotifUpsellScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cPopupScreenBase>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    enum { kPanels = 7, kTrailerIdBase = 8 };

    void OnInitialize(Qo::LoadRepository& repository) override;
    void SetupNodes() override;
    void Activate(int flags) override;
    void StartActivation() override;
    void Deactivated() override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnComponentEvent(int kind, int id) override;
    // Shows the offers still for sale on the places their count and the orientation give;
    // closes the popup when none is left.
    void Refresh();

    // The panel places of n offers (1..4); null for any other count.
    static const int* PanelsFor(int offers, bool portrait);

    cMultiPushNotifPanel m_Panels[kPanels];
    PlatformLib::RCOReference<cMultiPushNotifUpsellMsgBoxInstance> m_Instance;
    PlatformLib::EventHandler<void()> m_TablesChanged;
};
