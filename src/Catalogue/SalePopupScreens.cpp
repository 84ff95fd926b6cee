/*
 * Drives the four sale popups: it binds movie nodes and buttons, fills them from the box the popup
 * layer shows, and turns presses into a purchase, a trailer or a close. OnInitialize makes the
 * buttons, SetupNodes binds the nodes, and StartActivation then reads the shown box into
 * m_Instance, on which the table, pictures and texts depend. The single-offer screens fill
 * themselves once per activation. The multi-offer screen does it in Refresh, which also runs when
 * the table list changes while the popup is up. Purchases go through BuySaleTable, which filters
 * the table before StartTablePurchase.
 */
#include "Catalogue/SalePopupScreens.h"

#include "App/PlatformUtilities.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/PushNotificationManager.h"
#include "Catalogue/StartUpMessageBoxProcess.h"
#include "GUI/GUI.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/PreloadedTexture.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxButton.h"
#include "Process/VN/VNOnlineConfig.h"

QO_RTI_DEFINE(cPushNotifUpsellScreen, "cPushNotifUpsellScreen");
QO_RTI_DEFINE(cPackSaleScreen, "cPackSaleScreen");
QO_RTI_DEFINE(cPushNotifSpecialOfferScreen, "cPushNotifSpecialOfferScreen");
QO_RTI_DEFINE(cMultiPushNotifUpsellScreen, "cMultiPushNotifUpsellScreen");

namespace {

// The shown box of the popup layer, as the screen's box class; null when it is another.
template <class T> T* ShownAs(const cPopupScreenBase& screen) {
    // The cast fails when the layer shows another kind of box, so callers test m_Instance before
    // reading from it.
    cGUIPopupScreenLayer* layer = screen.GetPopupLayer();
    return layer != nullptr ? dynamic_cast<T*>(layer->GetShownInstance()) : nullptr;
}

// An event without the ray flag, or an area the movie lacks, meets nothing. For the single-offer
// screens such a release therefore counts as outside and closes the popup.
bool TouchMeets(const cGUIQOMovieNodeOwner& area, const GUI::sTouchEventData& event) {
    return area.IsValid() && (event.flags & GUI::TouchFlag_Ray) != 0 &&
           area.IntersectSegmentMin(event.rayOrigin, event.rayDirection) < 1.5f;
}

// Null without a manager; ShowTexture then leaves the movie's own picture on the node.
cGUIQOTexture* NotificationTexture(const Qo::PureString& id, int style, bool trailer) {
    cQPPushNotificationManager* manager = cQPPushNotificationManager::Peek();
    if (manager == nullptr)
        return nullptr;
    return trailer ? manager->GetTrailerTextureForNotification(id, style)
                   : manager->GetTextureForNotification(id, style);
}

bool Pressed(int kind) {
    return kind == KELGUI::ComponentEvent_Pressed;
}

// A pack picture by name: the repository's when it has one, else read from the global files.
void LoadPackPicture(cGUIQOMovieNodeOwner& node, cGUIQOTexture& texture, const Qo::PureString& name) {
    cGUIQOPlaneNode* plane = node.AsPlane();
    if (plane == nullptr || name.getLength() == 0)
        return;
    // The plane is switched to its original texture before the member texture is destroyed,
    // because an earlier showing may have put that same object on the plane. When the load fails,
    // the plane simply stays there.
    plane->SetOriginalTexture(true);
    texture.Destroy();
    texture.Create(name, true);
    if (!texture.IsLoaded())
        return;
    texture.Upload();
    plane->SetTexture(&texture);
}

} // namespace

// True means that a purchase was asked for, not that it succeeded. The version check is off here,
// unlike for the start tip's buy button.
bool BuySaleTable(int tableId) {
    const Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(tableId);
    if (table.get() == nullptr || table->IsStartable() || table->IsBaseTable())
        return false;
    StartTablePurchase(tableId, false);
    return true;
}

// ---- common -----------------------------------------------------------------------------------

cButtonSetButton* cSalePopupScreen::MakeButton(const Qo::PureString& node, int id, bool optional) {
    if (m_Screen == nullptr)
        return nullptr;
    // A throwaway owner looks the node up first, so no button is built on a node the movie lacks.
    // Without `optional` the button is made unchecked.
    if (optional) {
        cGUIQOMovieNodeOwner probe;
        probe.Set(m_Screen->m_Movie, node);
        if (!probe.IsValid())
            return nullptr;
    }
    // The group passed in owns the button; the pointers kept by the screens and panels are not to
    // be deleted.
    auto* button = new cButtonSetButton(&m_Screen->m_ComponentGroup, m_Screen->m_Movie, node, id, 0.0f);
    // Shown or not by the handler only.
    button->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
    return button;
}

void cSalePopupScreen::MakeTableButtons() {
    m_Buy = MakeButton(Qo::PureString("Root.Panel.Buttons.Buy"), BuyId);
    m_Trailer = MakeButton(Qo::PureString("Root.Panel.Buttons.Trailer"), TrailerId);
    // Null in a movie without this node, which Show accepts. The registration below comes last so
    // that the buttons already exist when it runs.
    m_BtnTrailer = MakeButton(Qo::PureString("Root.Panel.Buttons.BtnTrailer"), BtnTrailerId, true);
    if (m_Screen != nullptr)
        m_Screen->AutoRegisterTouchableComponents(false);
}

void cSalePopupScreen::Show(cButtonSetButton* button, bool shown) {
    if (button == nullptr)
        return;
    if (shown) {
        button->Activate();
        return;
    }
    // Deactivated is called directly after Deactivate, so the button is off within this call
    // instead of on a later tick, and its node is hidden with it.
    button->Deactivate();
    button->Deactivated();
    button->m_NodeOwner.Hide();
}

void cSalePopupScreen::BindPanel() {
    if (m_Screen == nullptr)
        return;
    m_Panel.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel"));
    m_Area.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel.Area"));
}

void cSalePopupScreen::ShowTexture(cGUIQOMovieNodeOwner& node, cGUIQOTexture* texture) {
    cGUIQOPlaneNode* plane = node.AsPlane();
    if (plane != nullptr && texture != nullptr && texture->GetTexture() != nullptr)
        plane->SetTexture(texture);
}

// Takes a text key, which is looked up here; a finished text would be treated as a key too.
void cSalePopupScreen::FitText(cGUIQOMovieNodeOwner& node, const Qo::PureString& key) {
    if (node.IsValid() && node.AsText() != nullptr)
        node.SetScaleText(KELWidgets::Text(key), -1.0f, 12.0f);
}

bool cSalePopupScreen::OnActivate(float dt) {
    // The base call stands first so that it gets its dt on each tick; the clip is asked about only
    // once the base reports that it is done.
    return cPopupScreenBase::OnActivate(dt) && MsgBoxClips::Finished(m_Anim);
}

// Closing also waits for the component group, so buttons still being processed are not cut off. A
// screen without a group does not wait for it.
bool cSalePopupScreen::OnDeactivate(float dt) {
    return cPopupScreenBase::OnDeactivate(dt) && MsgBoxClips::Finished(m_Anim) &&
           (m_ComponentGroup == nullptr || !m_ComponentGroup->IsProcessing());
}

// Only a release outside the area is consumed. Presses, moves and releases inside return false and
// stay available to the buttons.
bool cSalePopupScreen::OnTouchEvent(GUI::sTouchEventData& event) {
    if (event.type != GUI::TouchType_Up || TouchMeets(m_Area, event))
        return false;
    Close(0);
    return true;
}

// ---- table upsell -----------------------------------------------------------------------------

void cPushNotifUpsellScreen::OnInitialize(Qo::LoadRepository&) {
    MakeTableButtons();
}

void cPushNotifUpsellScreen::SetupNodes() {
    cPopupScreenBase::SetupNodes();
    BindPanel();
    if (m_Screen == nullptr)
        return;
    m_Icon.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel.Icon"));
    m_TrailerIcon.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel.Buttons.Trailer.Icon"));
}

void cPushNotifUpsellScreen::StartActivation() {
    cPopupScreenBase::StartActivation();
    // Fetched anew for each showing, since the button events take their table from it. It stays
    // null for a foreign box, and OnComponentEvent then ignores presses.
    m_Instance = ShownAs<cPushNotifUpsellMsgBoxInstance>(*this);
    // A trailer popup swaps Buy for BtnTrailer, while the Trailer button stays in both forms. With
    // no box the buy form is used.
    const bool trailer = m_Instance.Get() != nullptr && m_Instance->m_Trailer;
    Show(m_Buy, !trailer);
    Show(m_BtnTrailer, trailer);
    Show(m_Trailer, true);
    if (m_Instance.Get() == nullptr)
        return;
    const Qo::SharedPointer<cTableInfoBase> table =
        gTableInfoHolder.FindTableInfoPtrByContextID(m_Instance->m_TableID);
    // A table that is not listed gets the "BUYTABLE" text.
    if (m_Buy != nullptr)
        m_Buy->SetText(KELWidgets::Text(
            Qo::PureString(table.get() != nullptr && table->IsPurchaseInGroup() ? "BUY" : "BUYTABLE")));
    const Qo::PureString id(m_Instance->m_RecordID);
    ShowTexture(m_Icon, NotificationTexture(id, m_Instance->m_Style, false));
    ShowTexture(m_TrailerIcon, NotificationTexture(id, m_Instance->m_Style, true));

    // Shown with the start tip's stamp, the popup counts as a showing of the start tip.
    const PTSHandler::sStartTip& tip = gPTSHandler.m_Config.StartTip;
    cQPPushNotificationManager* manager = cQPPushNotificationManager::Peek();
    const sUpsellData* record = manager != nullptr ? manager->GetUpsellDataByUniqueID(id) : nullptr;
    // The counted mark lives in the box, not in the screen, so activating again with the same box
    // uses up no second showing. The profile is written only when checkStartTip accepts the count.
    if (record != nullptr && record->Stamp == tip.Stamp && !m_Instance->m_StartTipCounted) {
        m_Instance->m_StartTipCounted = true;
        if (userProfile.checkStartTip(tip.Stamp, tip.Quanty))
            userProfile.forceWrite(true);
    }
}

void cPushNotifUpsellScreen::OnComponentEvent(int kind, int id) {
    if (!Pressed(kind) || m_Instance.Get() == nullptr)
        return;
    // Copied before Close, so the purchase or trailer does not depend on the box still being held
    // afterwards.
    const int tableId = m_Instance->m_TableID;
    if (id == TrailerId || id == BtnTrailerId) {
        // Only the trailer form closes here; in the buy form the popup stays up, so the table can
        // still be bought after the trailer.
        if (m_Instance->m_Trailer)
            Close(0);
        watchTrailer(tableId);
    } else if (id == BuyId) {
        Close(0);
        BuySaleTable(tableId);
    }
}

// ---- pack sale --------------------------------------------------------------------------------

void cPackSaleScreen::OnInitialize(Qo::LoadRepository&) {
    MakeTableButtons();
}

void cPackSaleScreen::SetupNodes() {
    cPopupScreenBase::SetupNodes();
    BindPanel();
    if (m_Screen == nullptr)
        return;
    m_FeatureText.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel.FeatureText"));
    m_Icon.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel.Icon"));
    m_TrailerIcon.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel.Buttons.Trailer.Icon"));
}

void cPackSaleScreen::StartActivation() {
    cPopupScreenBase::StartActivation();
    m_Instance = ShownAs<cPackSaleMsgBoxInstance>(*this);
    // Unlike the table upsell, the pack has one fixed button set; BtnTrailer is switched off in
    // case the movie has it.
    Show(m_Buy, true);
    Show(m_Trailer, true);
    Show(m_BtnTrailer, false);
    if (m_Instance.Get() == nullptr)
        return;
    const Qo::SharedPointer<cTableInfoBase> table =
        gTableInfoHolder.FindTableInfoPtrByContextID(m_Instance->m_TableID);
    if (table.get() == nullptr)
        return;
    // Both pictures are loaded into members of the screen because the planes are given their
    // addresses, which have to outlast this call.
    LoadPackPicture(m_Icon, m_IconTexture, table->GetPackBackgroundTexture());
    LoadPackPicture(m_TrailerIcon, m_TrailerTexture, table->GetPackTrailerTexture());
    FitText(m_FeatureText, table->GetPackageDescription());
}

void cPackSaleScreen::OnComponentEvent(int kind, int id) {
    if (!Pressed(kind) || m_Instance.Get() == nullptr)
        return;
    const int tableId = m_Instance->m_TableID;
    if (id == TrailerId || id == BtnTrailerId) {
        // The popup stays open behind the trailer; only Buy closes it.
        watchTrailer(tableId);
    } else if (id == BuyId) {
        Close(0);
        BuySaleTable(tableId);
    }
}

// ---- special offer ----------------------------------------------------------------------------

void cPushNotifSpecialOfferScreen::OnInitialize(Qo::LoadRepository&) {
    // The sole button of this screen, so m_Trailer and m_BtnTrailer stay null. The class has no
    // OnComponentEvent of its own, and a press goes to the inherited one.
    m_Buy = MakeButton(Qo::PureString("Root.Panel.Buttons.Buy"), BuyId);
    if (m_Screen != nullptr)
        m_Screen->AutoRegisterTouchableComponents(false);
}

void cPushNotifSpecialOfferScreen::SetupNodes() {
    cPopupScreenBase::SetupNodes();
    BindPanel();
    if (m_Screen == nullptr)
        return;
    m_Icon.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel.Icon"));
    m_SaleBadge.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel.SaleBadge"));
    m_Header.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel.Header"));
    m_Text.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel.Text"));
}

// There are just two badges: whatever is not a half-price sale gets the second picture.
const char* cPushNotifSpecialOfferScreen::BadgeName() {
    return cVNOnlineConfig::Get()->Is50PercentSale() ? "upsell_image_percent.qot"
                                                     : "upsell_image_percent_33.qot";
}

void cPushNotifSpecialOfferScreen::StartActivation() {
    cPopupScreenBase::StartActivation();
    m_Instance = ShownAs<cPushNotifSpecialOfferMsgBoxInstance>(*this);
    Show(m_Buy, true);
    if (m_Instance.Get() == nullptr)
        return;
    ShowTexture(m_Icon,
                NotificationTexture(Qo::PureString(m_Instance->m_RecordID), m_Instance->m_Style, false));
    // Header and text come as keys from the box, so no table lookup is needed here.
    FitText(m_Header, Qo::PureString(m_Instance->m_HeaderKey));
    FitText(m_Text, Qo::PureString(m_Instance->m_TextKey));
    ShowTexture(m_SaleBadge, KELWidgets::PreloadedTexture(Qo::PureString(BadgeName())));
}

// ---- multi-offer ------------------------------------------------------------------------------

namespace {

// "Root.Panel.<panel name><suffix>".
Qo::EmbeddedString<96> PanelPath(const Qo::PureString& name, const char* suffix) {
    Qo::EmbeddedString<96> path;
    path.format(Qo::PureString("Root.Panel.%n%n"), name, Qo::PureString(suffix));
    return path;
}

// Indexes count from 0 and movie names from 1: index 0 gives "Offer1", index 6 gives "Offer7".
Qo::EmbeddedString<16> PanelName(int index) {
    Qo::EmbeddedString<16> name;
    name.format(Qo::PureString("Offer%n"), index + 1);
    return name;
}

} // namespace

// The button ids carry the panel index, which OnComponentEvent takes back out. Panel 2 gets buy id
// 2 and trailer id 2 + 8 = 10.
void cMultiPushNotifPanel::OnInitialize(const Qo::PureString& name, cMultiPushNotifUpsellScreen& screen,
                                        int index) {
    m_Buy = screen.MakeButton(PanelPath(name, ".Panel.Buttons.Buy").getPureString(), index);
    m_Trailer = screen.MakeButton(PanelPath(name, ".Panel.Buttons.Trailer").getPureString(),
                                  index + cMultiPushNotifUpsellScreen::kTrailerIdBase);
}

void cMultiPushNotifPanel::SetupNodes(const Qo::PureString& name, cMultiPushNotifUpsellScreen& screen) {
    if (screen.m_Screen == nullptr)
        return;
    const Qo::SharedPointer<cGUIQOMovie>& movie = screen.m_Screen->m_Movie;
    m_Panel.Set(movie, PanelPath(name, ".Panel").getPureString());
    m_Area.Set(movie, PanelPath(name, ".Panel.Area").getPureString());
    // The buttons have areas of their own, so a touch on a button reaching beyond ".Panel.Area"
    // still belongs to the panel.
    m_BuyArea.Set(movie, PanelPath(name, ".Panel.Buttons.Buy.Area").getPureString());
    m_TrailerArea.Set(movie, PanelPath(name, ".Panel.Buttons.Trailer.Area").getPureString());
    m_Icon.Set(movie, PanelPath(name, ".Panel.Icon").getPureString());
    m_TrailerIcon.Set(movie, PanelPath(name, ".Panel.Buttons.Trailer.Icon").getPureString());
}

// The record must not be null. Its textures are used in place, not copied here, and m_TableID is
// what a later press on this panel buys or plays.
void cMultiPushNotifPanel::Show(sUpsellData* record) {
    m_TableID = record->TableID;
    cSalePopupScreen::ShowTexture(m_Icon, &record->BackgroundTexture);
    cSalePopupScreen::ShowTexture(m_TrailerIcon, &record->TrailerTexture);
    m_Shown = true;
    m_Panel.Show();
    cSalePopupScreen::Show(m_Buy, true);
    cSalePopupScreen::Show(m_Trailer, true);
}

// m_TableID keeps its old value. The panel is out of play because its buttons are off and m_Shown
// stops it from claiming touches.
void cMultiPushNotifPanel::Hide() {
    m_Shown = false;
    m_Panel.Hide();
    cSalePopupScreen::Show(m_Buy, false);
    cSalePopupScreen::Show(m_Trailer, false);
}

bool cMultiPushNotifPanel::OnTouchEvent(const GUI::sTouchEventData& event) const {
    return m_Shown &&
           (TouchMeets(m_Area, event) || TouchMeets(m_BuyArea, event) || TouchMeets(m_TrailerArea, event));
}

// Row offers - 1 holds the places, and only its first `offers` entries count; the rest are zero
// filling, not panel 0. Two offers give {2, 4} in landscape, so Offer3 and Offer5, and {1, 5}
// upright, so Offer2 and Offer6.
const int* cMultiPushNotifUpsellScreen::PanelsFor(int offers, bool portrait) {
    static const int landscape[4][4] = {{3}, {2, 4}, {0, 3, 6}, {0, 2, 4, 6}};
    static const int upright[4][4] = {{3}, {1, 5}, {0, 2, 5}, {0, 2, 4, 6}};
    if (offers < 1 || offers > 4)
        return nullptr;
    return portrait ? upright[offers - 1] : landscape[offers - 1];
}

void cMultiPushNotifUpsellScreen::OnInitialize(Qo::LoadRepository&) {
    for (int i = 0; i < kPanels; ++i)
        m_Panels[i].OnInitialize(PanelName(i).getPureString(), *this, i);
    if (m_Screen != nullptr)
        m_Screen->AutoRegisterTouchableComponents(false);
}

void cMultiPushNotifUpsellScreen::SetupNodes() {
    cPopupScreenBase::SetupNodes();
    BindPanel();
    for (int i = 0; i < kPanels; ++i)
        m_Panels[i].SetupNodes(PanelName(i).getPureString(), *this);
}

void cMultiPushNotifUpsellScreen::Activate(int flags) {
    cPopupScreenBase::Activate(flags);
    // The delegate is bound to this screen, so the registration has to be paired with the
    // Unregister in Deactivated. While it stands, a table installed meanwhile drops out of the
    // popup.
    m_TablesChanged.Register(
        gTableInfoHolder.changed,
        Qo::Delegate<void()>::create<cMultiPushNotifUpsellScreen, &cMultiPushNotifUpsellScreen::Refresh>(
            *this));
}

void cMultiPushNotifUpsellScreen::Deactivated() {
    cPopupScreenBase::Deactivated();
    m_TablesChanged.Unregister();
}

void cMultiPushNotifUpsellScreen::StartActivation() {
    cPopupScreenBase::StartActivation();
    // Must be set before Refresh, which would otherwise find no offers and close the popup.
    m_Instance = ShownAs<cMultiPushNotifUpsellMsgBoxInstance>(*this);
    Refresh();
}

void cMultiPushNotifUpsellScreen::Refresh() {
    // Everything is hidden first because the places depend on the count: when three landscape
    // offers become two, they move from places 0, 3, 6 to 2, 4.
    for (cMultiPushNotifPanel& panel : m_Panels)
        panel.Hide();
    sUpsellData* offers[4] = {};
    int count = 0;
    cQPPushNotificationManager* manager = cQPPushNotificationManager::Peek();
    if (m_Instance.Get() != nullptr && manager != nullptr)
        for (int i = 0; i < m_Instance->m_OfferIDs.getCount() && count < 4; ++i) {
            sUpsellData* record = manager->GetUpsellDataByUniqueID(Qo::PureString(m_Instance->m_OfferIDs[i]));
            if (record == nullptr)
                continue;
            const Qo::SharedPointer<cTableInfoBase> table =
                gTableInfoHolder.FindTableInfoPtrByContextID(record->TableID);
            if (table.get() != nullptr && !table->IsStartable())
                offers[count++] = record;
        }
    const int orientation = GUI::gGUI.m_Orientation;
    // Orientations 1 and 3 use the upright places. The value is read at each refresh, not followed
    // in between.
    const int* places = PanelsFor(count, orientation == 1 || orientation == 3);
    // The count never exceeds 4, so null means zero offers, also when the box or the manager is
    // missing.
    if (places == nullptr) {
        Close(0);
        return;
    }
    for (int i = 0; i < count; ++i)
        m_Panels[places[i]].Show(offers[i]);
}

bool cMultiPushNotifUpsellScreen::OnTouchEvent(GUI::sTouchEventData& event) {
    // A touch on a shown panel stays with the panel's buttons.
    for (const cMultiPushNotifPanel& panel : m_Panels)
        if (panel.OnTouchEvent(event))
            return false;
    // This replaces the common test against "Root.Panel.Area": a release between the panels closes
    // the popup too. The event is not consumed even then.
    if (event.type == GUI::TouchType_Up)
        Close(0);
    return false;
}

void cMultiPushNotifUpsellScreen::OnComponentEvent(int kind, int id) {
    if (!Pressed(kind))
        return;
    // Ids 0 to 6 buy and 8 to 14 play a trailer; 7 lies between the ranges and matches neither.
    // Neither press closes the popup, so the other offers stay available.
    if (id >= 0 && id < kPanels) {
        BuySaleTable(m_Panels[id].m_TableID);
    } else if (id >= kTrailerIdBase && id < kTrailerIdBase + kPanels) {
        watchTrailer(m_Panels[id - kTrailerIdBase].m_TableID);
    }
}
