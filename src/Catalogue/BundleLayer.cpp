#include "Catalogue/BundleLayer.h"

#include "App/StringTable.h"
#include "Catalogue/BundleSwitchComponent.h"
#include "Catalogue/BuyBundleProcess.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/StoreSKUInfoHandler.h"
#include "GUI/GUI.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIScreenCollection.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/InfoPane/InfoPaneLayer.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"
#include "KEL_GUI/Skin/GUISkinChangers.h"
#include "KEL_GUI/Skin/GUISkinHandler.h"

QO_GUI_LAYER_RTI_DEFINE(cBundleLayer, "cBundleLayer");

namespace {

const int kPageColour = 0xC80000;

void startPurchase(const Qo::SharedPointer<cBundleDefinition>& bundle) {
    // The process registers itself and lives until its flow ends.
    new cMobileBuyBundleProcess(bundle);
}

tBundlePurchaseStarter gStarter = nullptr;

GUI::cGUILayer* layerNamed(const char* name) {
    return GUI::gGUI.GetGUILayerByName(Qo::PureString(name)).get();
}

cGUISkinColorChanger* colourChanger() {
    for (const auto& changer : gGUISkinHandler.GetChangers())
        if (auto* colours = dynamic_cast<cGUISkinColorChanger*>(changer.get()))
            return colours;
    return nullptr;
}

void deactivateLayer(GUI::cGUILayer* layer) {
    if (auto* pane = dynamic_cast<cInfoPaneLayer*>(layer))
        pane->Deactivate(0);
}

} // namespace

void SetBundlePurchaseStarter(tBundlePurchaseStarter starter) {
    gStarter = starter;
}

// ---- cBundleLayerHandler ----

void cBundleLayerHandler::Activate(const Qo::PureString& layerName, const Qo::PureString& param) {
    m_Screens = dynamic_cast<GUI::cGUIScreenCollection*>(layerNamed("Screens"));
    m_InfoPane = layerNamed("InfoPane");
    m_GroupInfoPane = layerNamed("GroupInfoPane");
    if (m_Screens != nullptr) {
        if (GUI::cGUIScreen* current = m_Screens->GetCurrentScreen())
            m_PreviousScreen = current->GetName();
        m_Screens->Deactivate(0);
    }
    deactivateLayer(m_InfoPane);
    deactivateLayer(m_GroupInfoPane);
    if (m_PageState == Page_Inactive) {
        cVudavivOnEnterScreenWithParamEvent(layerName, param).Trigger();
        m_PageState = Page_Idle;
    }
}

bool cBundleLayerHandler::OthersGone() const {
    const GUI::cGUILayer* layers[] = {m_Screens, m_InfoPane, m_GroupInfoPane};
    for (const GUI::cGUILayer* layer : layers)
        if (layer != nullptr && layer->IsActive())
            return false;
    return true;
}

void cBundleLayerHandler::StartActivation() {
    const Qo::SharedPointer<cBundleDefinition> previous = m_SelectedBundle;
    m_SelectedIndex = -1;
    if (m_ActiveBundles.count == 0) {
        for (const Qo::SharedPointer<cBundleDefinition>& bundle : gPTSHandler.m_Bundles) {
            if (!bundle->IsPublic())
                continue;
            if (m_SelectedIndex < 0 && !m_RequestedBundleName.isEmpty() &&
                bundle->m_ConfigName == m_RequestedBundleName)
                m_SelectedIndex = m_ActiveBundles.count;
            sActiveBundleEntry& entry = m_ActiveBundles.add();
            entry.m_Bundle = bundle;
        }
        m_RequestedBundleName = Qo::String();
    } else {
        for (int i = 0; i < m_ActiveBundles.count; ++i)
            if (m_ActiveBundles[i].m_Bundle.get() == previous.get())
                m_SelectedIndex = i;
    }
    m_PageState = Page_Idle;
    m_SelectedBundle = Qo::SharedPointer<cBundleDefinition>();
    if (m_ActiveBundles.count == 0)
        return;
    // The carousel starts on the selection, else on the first bundle.
    const int start = m_SelectedIndex >= 0 && m_SelectedIndex < m_ActiveBundles.count ? m_SelectedIndex : 0;
    SelectBundle(m_ActiveBundles[start].m_Bundle);
    if (cGUISkinColorChanger* colours = colourChanger())
        colours->SetSkinColors(kPageColour, kPageColour);
}

void cBundleLayerHandler::SelectBundle(const Qo::SharedPointer<cBundleDefinition>& bundle) {
    if (!bundle || bundle.get() == m_SelectedBundle.get())
        return;
    m_SelectedBundle = bundle;
    m_PricesShown = false;
    m_PriceDisplayFrames = 0;
    m_PageState = Page_WaitingForPrices;
    if (m_SKUInfoHandler.IsRegistered() == false)
        m_SKUInfoHandler.Register(cStoreSKUInfoHandler::Get().mSKUInfoUpdatedEvent,
                                  Qo::Delegate<void(const Qo::PureString&, unsigned short)>::create<
                                      cBundleLayerHandler, &cBundleLayerHandler::OnSKUInfoUpdated>(*this));
    CheckBundleInfo();
}

void cBundleLayerHandler::ReadPrices() {
    ReadBundlePrices(*m_SelectedBundle, m_Prices);
}

void cBundleLayerHandler::CheckBundleInfo() {
    if (m_PageState != Page_WaitingForPrices)
        return;
    if (!m_SelectedBundle) {
        m_PageState = Page_Idle;
        return;
    }
    ReadPrices();
    if (!m_Prices.IsComplete())
        return;
    m_PricesShown = true;
    m_PriceDisplayFrames = kPriceDisplayFrames;
    for (sActiveBundleEntry& entry : m_ActiveBundles)
        if (entry.m_Bundle.get() == m_SelectedBundle.get())
            entry.m_Shown = true;
    m_PageState = Page_ShowingPrices;
}

void cBundleLayerHandler::OnSKUInfoUpdated(const Qo::PureString&, unsigned short flags) {
    if ((flags & sStoreSKUInfo::kFromQuery) != 0)
        CheckBundleInfo();
}

void cBundleLayerHandler::Update() {
    if (m_PageState == Page_ShowingPrices && --m_PriceDisplayFrames <= 0)
        m_PageState = Page_Idle;
}

void cBundleLayerHandler::PriceText(int which, Qo::StaticUcs2& out) const {
    out.setLength(0);
    if (m_PageState == Page_WaitingForPrices) {
        if (const StringTable* texts = StringTable::sInstance) {
            const Qo::PureUcs2 loading = texts->getData(Qo::ConstString("LOADING"));
            out.format(Qo::PureString("%n"), loading);
        }
        return;
    }
    if (!m_PricesShown)
        return;
    const int64_t cents = which == Price_Full     ? m_Prices.FullPrice()
                          : which == Price_Bundle ? m_Prices.BundlePrice()
                                                  : m_Prices.Saving();
    m_Prices.PriceText(cents, out);
}

void cBundleLayerHandler::Deactivate() {
    if (m_Screens != nullptr) {
        if (!m_PreviousScreen.isEmpty())
            m_Screens->ActivateLastScreenStack(m_PreviousScreen, 0);
        else
            m_Screens->Activate(Qo::PureString("CollectionScreen"), 0);
    }
    m_Screens = nullptr;
    m_InfoPane = m_GroupInfoPane = nullptr;
    m_PreviousScreen = Qo::String();
    m_ActiveBundles.removeAll();
    m_SelectedBundle = Qo::SharedPointer<cBundleDefinition>();
    m_PricesShown = false;
    m_PageState = Page_Inactive;
    m_SKUInfoHandler.Unregister();
    if (cGUISkinColorChanger* colours = colourChanger()) {
        colours->m_Override = false;
        gGUISkinHandler.RefreshGUISkin(gGUISkinHandler.GetCurrentId(), true);
    }
}

const char* cBundleLayerHandler::BuyCaption() const {
    return IsBuyEnabled() || !m_SelectedBundle ? "BUNDLE_BUY_BUNDLE" : "PURCHASED!";
}

bool cBundleLayerHandler::IsBuyEnabled() const {
    return m_SelectedBundle && !(m_SelectedBundle->m_PurchaseKnown && m_SelectedBundle->m_Purchased);
}

void cBundleLayerHandler::Buy() {
    if (!IsBuyEnabled())
        return;
    (gStarter != nullptr ? gStarter : &startPurchase)(m_SelectedBundle);
}

// ---- cBundleLayer ----

void cBundleLayer::Activate(const Qo::PureString& bundleName, const Qo::PureString& param) {
    if (auto* screens = dynamic_cast<GUI::cGUIScreenCollection*>(layerNamed("Screens")))
        if (GUI::cGUIScreen* collection = screens->GetScreenByName(Qo::PureString("CollectionScreen")))
            if (auto* handler = dynamic_cast<cDelayedActivationScreen*>(collection->GetHandler()))
                handler->DeactivateGroupInfoPanel();
    m_Handler.m_RequestedBundleName = bundleName;
    Activate(param);
}

void cBundleLayer::Activate(const Qo::PureString& param) {
    if (m_LayerState == Layer_Closing) {
        // Without a movie the reversed closing has nothing left to play.
        m_LayerState = Layer_Opening;
    } else if (m_LayerState == Layer_Closed) {
        m_Handler.Activate(GetName(), param);
        m_LayerState = Layer_OpenRequested;
    }
}

void cBundleLayer::StartOpening() {
    m_LayerState = Layer_Opening;
    m_Handler.StartActivation();
    if (m_Handler.m_ActiveBundles.count == 0)
        Deactivate();
}

void cBundleLayer::Deactivate() {
    switch (m_LayerState) {
    case Layer_OpenRequested:
    case Layer_ReadyForOrientation:
        DeactivateFully();
        break;
    case Layer_Opening:
    case Layer_Open:
    case Layer_ClosingForOrientation:
        m_LayerState = Layer_Closing;
        break;
    default:
        break;
    }
}

void cBundleLayer::DeactivateFully() {
    m_Handler.Deactivate();
    m_LayerState = Layer_Closed;
}

void cBundleLayer::Process(float) {
    switch (m_LayerState) {
    case Layer_OpenRequested:
        if (!GUI::gGUI.m_OrientationChanging && m_Handler.OthersGone())
            StartOpening();
        break;
    case Layer_Opening:
        // The opening animation has ended.
        m_LayerState = Layer_Open;
        break;
    case Layer_Open:
        m_Handler.Update();
        break;
    case Layer_Closing:
        DeactivateFully();
        break;
    case Layer_ClosingForOrientation:
        m_LayerState = Layer_ReadyForOrientation;
        break;
    default:
        break;
    }
}

bool cBundleLayer::OnButtonEvent(GUI::sButtonEventData& event) {
    if (m_LayerState == Layer_Open && event.flags == 0 && (event.button == 1 || event.button == 12))
        Deactivate();
    return true;
}

bool cBundleLayer::OnTouchEvent(GUI::sTouchEventData&) {
    return true;
}

void cBundleLayer::OnGestureEvent(GUI::sGestureData& gesture) {
    if (m_LayerState != Layer_Open)
        gesture.flags |= GUI::GestureFlag_Consumed;
}

void cBundleLayer::PrepareForOrientationChange() {
    if (m_LayerState != Layer_OpenRequested && m_LayerState != Layer_Closing && m_LayerState != Layer_Closed)
        m_LayerState = Layer_ClosingForOrientation;
}

bool cBundleLayer::IsReadyForOrientationChange() const {
    return m_LayerState == Layer_OpenRequested || m_LayerState == Layer_ReadyForOrientation ||
           m_LayerState == Layer_Closed;
}

void cBundleLayer::BeReadyForOrientationChangeNow() {
    if (m_LayerState == Layer_Closing)
        DeactivateFully();
    else if (m_LayerState != Layer_OpenRequested && m_LayerState != Layer_Closed)
        m_LayerState = Layer_ReadyForOrientation;
}

void cBundleLayer::ChangeOrientation(int) {
    // The handler keeps its list and selection; the page opens again without a second enter
    // event (its page state is not inactive).
    if (m_LayerState >= Layer_Opening) {
        m_Handler.Activate(GetName(), Qo::PureString());
        m_LayerState = Layer_OpenRequested;
    }
}

void cBundleLayer::Render(int flags) {
    if ((flags & 0x80) == 0 || (flags & 0x04) == 0)
        return;
    cVAVOZILayer::Render();
}
