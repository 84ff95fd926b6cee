/*
 * Runs the full-screen bundle page: a carousel of bundles, their prices, the tables inside and a
 * buy button. The layer owns the movies, the components and the open/close states, which Process
 * advances as animations end; the handler owns the bundle list, the selection and the price
 * states. Activate only requests the page: it opens once the other layers have gone and no
 * orientation change is running. Component events change the handler's selection, and ShowPage
 * copies the handler's state to the movie when it differs from what was last shown.
 * DeactivateFully ends both halves together, while an orientation change keeps the handler's list
 * so the page can reopen where it was.
 */
#include "Catalogue/BundleLayer.h"

#include "App/StringTable.h"
#include "Catalogue/BundleSwitchComponent.h"
#include "Catalogue/BundleTablesData.h"
#include "Catalogue/BuyBundleProcess.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/StoreSKUInfoHandler.h"
#include "GUI/Components/GUIListBox.h"
#include "GUI/GUI.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIScreenCollection.h"
#include "KEL_GUI/Components/CollectionIconComponent.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/InfoPane/InfoPaneLayer.h"
#include "KEL_GUI/Layers/LayerMovies.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"
#include "KEL_GUI/Skin/GUISkinChangers.h"
#include "KEL_GUI/Skin/GUISkinHandler.h"
#include "KEL_GUI/VAVOZIParamHolder.h"
#include "Qo/Scene.h"

QO_GUI_LAYER_RTI_DEFINE(cBundleLayer, "cBundleLayer");

namespace {

const int kPageColour = 0xC80000;
// The clips of "Root.Anim".
const int kOpenClip = 0, kCloseClip = 1;
// ShowPage uses one index for these nodes and for the handler's PriceText, so their order has to
// follow the Price_ values.
const char* const kPriceNodes[3] = {"Root.OriginalPrice.Price", "Root.DiscountPrice.Price",
                                    "Root.YouSave.Price"};

bool hasNode(const Qo::SharedPointer<cGUIQOMovie>& movie, const char* name) {
    return movie && movie->GetNode(Qo::PureString(name)) != nullptr;
}

bool isPortrait(int orientation) {
    return orientation == 1 || orientation == 3;
}

// A node without a text node is left alone, so a movie may lack any of the text fields.
void setText(cGUIQOMovieNodeOwner& node, const Qo::PureUcs2& text) {
    if (KELWidgets::TextNodeOf(node) != nullptr)
        node.SetScaleText(text, 0, 0);
}

void startPurchase(const Qo::SharedPointer<cBundleDefinition>& bundle) {
    // The process registers itself and lives until its flow ends.
    new cMobileBuyBundleProcess(bundle);
}

// While this is null, Buy falls back to startPurchase.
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

// Takes null as well: the cast then gives null, as it does for a layer of another type, and
// nothing happens.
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
    // The screen's name is noted before the collection is deactivated, because Deactivate uses it
    // to bring that screen back. If no screen is current, a name noted by an earlier call is kept.
    if (m_Screens != nullptr) {
        if (GUI::cGUIScreen* current = m_Screens->GetCurrentScreen())
            m_PreviousScreen = current->GetName();
        m_Screens->Deactivate(0);
    }
    deactivateLayer(m_InfoPane);
    deactivateLayer(m_GroupInfoPane);
    // The enter event is sent only when coming from the inactive state, so activating again after
    // an orientation change doesn't repeat it.
    if (m_PageState == Page_Inactive) {
        cVudavivOnEnterScreenWithParamEvent(layerName, param).Trigger();
        m_PageState = Page_Idle;
    }
}

// A layer that wasn't found counts as gone, so it can't hold up the opening. Process asks this
// each time it runs while the page is waiting to open.
bool cBundleLayerHandler::OthersGone() const {
    const GUI::cGUILayer* layers[] = {m_Screens, m_InfoPane, m_GroupInfoPane};
    for (const GUI::cGUILayer* layer : layers)
        if (layer != nullptr && layer->IsActive())
            return false;
    return true;
}

// Builds the list on a first opening, and on a reopening keeps the list and looks up the bundle
// that was selected before. The index counts public bundles only: with A, B and C of which B is
// not public, a request for C selects index 1.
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
        // The request is used up here, so a later opening without a name doesn't land on the old
        // one.
        m_RequestedBundleName = Qo::String();
    } else {
        for (int i = 0; i < m_ActiveBundles.count; ++i)
            if (m_ActiveBundles[i].m_Bundle.get() == previous.get())
                m_SelectedIndex = i;
    }
    m_PageState = Page_Idle;
    // The selection has to be emptied before SelectBundle, which ignores a bundle that is already
    // selected. Without this, a reopened page would skip its price check.
    m_SelectedBundle = Qo::SharedPointer<cBundleDefinition>();
    // With no public bundle the selection stays empty, and StartOpening closes the page again.
    if (m_ActiveBundles.count == 0)
        return;
    // The carousel starts on the selection, else on the first bundle.
    const int start = m_SelectedIndex >= 0 && m_SelectedIndex < m_ActiveBundles.count ? m_SelectedIndex : 0;
    SelectBundle(m_ActiveBundles[start].m_Bundle);
    if (m_Switch != nullptr) {
        Qo::DynamicArray<Qo::SharedPointer<cBundleDefinition>> bundles;
        for (const sActiveBundleEntry& entry : m_ActiveBundles)
            bundles.add(entry.m_Bundle);
        m_Switch->Start(bundles, start);
    }
    if (cGUISkinColorChanger* colours = colourChanger())
        colours->SetSkinColors(kPageColour, kPageColour);
}

// Null and the current bundle are ignored, so a repeated event from the carousel doesn't restart
// the wait for prices.
void cBundleLayerHandler::SelectBundle(const Qo::SharedPointer<cBundleDefinition>& bundle) {
    if (!bundle || bundle.get() == m_SelectedBundle.get())
        return;
    m_SelectedBundle = bundle;
    m_PricesShown = false;
    m_PriceDisplayFrames = 0;
    m_PageState = Page_WaitingForPrices;
    // Registered with the first selection and kept for the later ones until Deactivate unregisters
    // it; the check prevents a second registration.
    if (m_SKUInfoHandler.IsRegistered() == false)
        m_SKUInfoHandler.Register(cStoreSKUInfoHandler::Get().mSKUInfoUpdatedEvent,
                                  Qo::Delegate<void(const Qo::PureString&, unsigned short)>::create<
                                      cBundleLayerHandler, &cBundleLayerHandler::OnSKUInfoUpdated>(*this));
    // The prices may already be known, in which case the page leaves the waiting state here
    // without any store update.
    CheckBundleInfo();
}

void cBundleLayerHandler::ReadPrices() {
    ReadBundlePrices(*m_SelectedBundle, m_Prices);
}

// Reached from a new selection and from store updates. Outside the waiting state it does nothing,
// so a late update can't restart the display countdown.
void cBundleLayerHandler::CheckBundleInfo() {
    if (m_PageState != Page_WaitingForPrices)
        return;
    if (!m_SelectedBundle) {
        m_PageState = Page_Idle;
        return;
    }
    ReadPrices();
    // An incomplete set leaves the page waiting, and the next update that came from a query tries
    // again.
    if (!m_Prices.IsComplete())
        return;
    m_PricesShown = true;
    m_PriceDisplayFrames = kPriceDisplayFrames;
    for (sActiveBundleEntry& entry : m_ActiveBundles)
        if (entry.m_Bundle.get() == m_SelectedBundle.get())
            entry.m_Shown = true;
    m_PageState = Page_ShowingPrices;
}

// Updates without the query flag are dropped. The others refresh the carousel icons in use
// whatever the page state, since those show prices of bundles besides the selected one.
void cBundleLayerHandler::OnSKUInfoUpdated(const Qo::PureString&, unsigned short flags) {
    if ((flags & sStoreSKUInfo::kFromQuery) == 0)
        return;
    if (m_Switch != nullptr)
        for (cBundleIcon* icon : m_Switch->m_Icons)
            if (icon->m_InUse)
                icon->RefreshPrices();
    CheckBundleInfo();
}

void cBundleLayerHandler::Update() {
    // The count is lowered before it is tested, so a count of 3 ends on the third call. Only the
    // state goes idle: m_PricesShown stays set and the prices remain readable.
    if (m_PageState == Page_ShowingPrices && --m_PriceDisplayFrames <= 0)
        m_PageState = Page_Idle;
}

// Clears the output first, so the text is empty when there is nothing to show. While waiting, each
// of the three prices gives the loading text, or nothing if there is no string table.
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
    // Any index other than the full or bundle price gives the saving.
    const int64_t cents = which == Price_Full     ? m_Prices.FullPrice()
                          : which == Price_Bundle ? m_Prices.BundlePrice()
                                                  : m_Prices.Saving();
    m_Prices.PriceText(cents, out);
}

// Returns to the noted screen, or to the collection screen if none was noted. Emptying the list
// makes the next StartActivation build it anew, and the inactive state lets the next Activate send
// the enter event.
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
    // Ends the page colours set in StartActivation: the override is switched off before the
    // refresh, which then applies the current skin.
    if (cGUISkinColorChanger* colours = colourChanger()) {
        colours->m_Override = false;
        gGUISkinHandler.RefreshGUISkin(gGUISkinHandler.GetCurrentId(), true);
    }
}

// With nothing selected the caption is still the buy text, although IsBuyEnabled is false then.
// The purchased text needs a selected bundle with a recorded purchase.
const char* cBundleLayerHandler::BuyCaption() const {
    return IsBuyEnabled() || !m_SelectedBundle ? "BUNDLE_BUY_BUNDLE" : "PURCHASED!";
}

// Both purchase flags must be set to block buying; a bundle whose purchase state is unknown can be
// bought.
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
    // Has to be stored before the page is activated, because StartActivation reads it when it
    // builds the list.
    m_Handler.m_RequestedBundleName = bundleName;
    Activate(param);
}

// Acts only on a closed or closing page. A closing page still has its handler active, as
// DeactivateFully hasn't run, so turning the animation round is enough; a closed one has to wait
// for the other layers first.
void cBundleLayer::Activate(const Qo::PureString& param) {
    if (m_LayerState == Layer_Closing) {
        // The close turns round where it is and ends open.
        if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim))
            if (anim->m_Playing && anim->m_Clip >= 0)
                anim->InvertClip(anim->m_Clip);
        m_LayerState = Layer_Opening;
    } else if (m_LayerState == Layer_Closed) {
        m_Handler.Activate(GetName(), param);
        m_LayerState = Layer_OpenRequested;
    }
}

void cBundleLayer::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) {
    KELLayerMovies::Set movies = KELLayerMovies::Load(m_Scene, m_LandscapeName, m_PortraitName,
                                                      m_BackgroundName, repository, graphics);
    m_LandscapeMovie = movies.landscape;
    m_PortraitMovie = movies.portrait;
    m_BackgroundMovie = movies.background;
    // Each icon slot shows its own bundle's picture: their models get materials of their own.
    if (graphics != nullptr)
        for (const Qo::SharedPointer<cGUIQOMovie>* movie :
             {&m_LandscapeMovie, &m_PortraitMovie, &m_BackgroundMovie})
            if (*movie)
                cCollectionIconComponent::GiveClonesTheirOwnMaterials(
                    (*movie)->GetNode(Qo::PureString("Root.Bundle01")), *graphics);
    // The orientation decides the movie, and the components are built on nodes of that movie, so
    // these steps must keep their order.
    m_Orientation = GUI::gGUI.m_Orientation;
    ChooseMovie();
    CreateComponents();
    m_Group.Initialize();
    m_Group.SetEventReceiver(
        Qo::DelegateBaseVoid2<int, int>::create<cBundleLayer, &cBundleLayer::OnComponentEvent>(*this));
}

void cBundleLayer::CreateComponents() {
    // An existing switch means the components were already made, so a second call adds nothing.
    if (!m_BackgroundMovie || m_Switch != nullptr)
        return;
    m_Switch =
        new cBundleSwitchComponent(&m_Group, m_BackgroundMovie, Qo::PureString("Root.Bundles"), Id_Switch);
    m_Handler.m_Switch = m_Switch;
    m_Switch->AddTo(&m_SwitchTouch);
    // The buttons and the table list depend on the movie having their nodes. Where a node is
    // missing the member isn't set, which is why later code tests these pointers.
    if (hasNode(m_BackgroundMovie, "Root.BuyButton")) {
        m_BuyButton = new cMenuButtonComponent(&m_Group, m_BackgroundMovie, Qo::PureString("Root.BuyButton"),
                                               Id_Buy, kMenuWidgetNoDelay, true);
        m_BuyButton->AddTo(&m_TouchHandler);
    }
    if (hasNode(m_BackgroundMovie, "Root.BackButton")) {
        m_BackButton = new cButtonSetButton(&m_Group, m_BackgroundMovie, Qo::PureString("Root.BackButton"),
                                            Id_Back, 0.0f);
        m_BackButton->AddTo(&m_TouchHandler);
    }
    if (hasNode(m_BackgroundMovie, "Root.Tables")) {
        cGUIListBox::sDescriptor descriptor;
        // A bundle holds a few tables: the rows show them without scrolling or a cursor.
        descriptor.m_Animated = false;
        descriptor.m_NoCursor = true;
        descriptor.m_Wrap = false;
        m_TablesData = new cBundleTablesData;
        // The list box and the layer share one data object: the list box reads its rows from it,
        // and the layer changes the bundle behind them.
        Qo::SharedPointer<cGUIListBox::cHandlerInterface> source(m_TablesData.get());
        m_Tables = new cGUIListBox(&m_Group, descriptor, source, m_BackgroundMovie,
                                   Qo::PureString("Root.Tables"), Id_Tables);
        m_Tables->AddTo(&m_TouchHandler);
    }
}

void cBundleLayer::PostInitialize() {
    // The movie in use may also be the landscape or portrait one. It is skipped in the loop and
    // initialized after it, so it gets the call once.
    for (const Qo::SharedPointer<cGUIQOMovie>* movie :
         {&m_LandscapeMovie, &m_PortraitMovie, &m_BackgroundMovie})
        if (*movie && movie->get() != m_BackgroundMovie.get())
            (*movie)->PostInitialize();
    if (m_BackgroundMovie)
        m_BackgroundMovie->PostInitialize();
    m_Group.PostInitialize();
    SetupNodes();
    m_LayerState = Layer_Closed;
}

// Cuts the handler's link to the switch, so a later store update or activation passes over it.
void cBundleLayer::Destroy() {
    m_Handler.m_Switch = nullptr;
}

// Swaps to the movie for the current orientation, or keeps the present one if there is none for
// it. The old movie is hidden if it was visible; showing the new one is left to StartOpening.
void cBundleLayer::ChooseMovie() {
    if (!m_SupportOrientationChange)
        return;
    const Qo::SharedPointer<cGUIQOMovie>& oriented =
        isPortrait(m_Orientation) ? m_PortraitMovie : m_LandscapeMovie;
    if (!oriented || oriented.get() == m_BackgroundMovie.get())
        return;
    const bool shown = m_BackgroundMovie && m_BackgroundMovie->m_Shown;
    if (shown)
        m_BackgroundMovie->Hide();
    m_BackgroundMovie = oriented;
    // During Initialize there is no switch yet and only the pointer changes. Later the components
    // have to move to the new movie before they look up their nodes, or they would go on using the
    // hidden one.
    if (m_Switch != nullptr) {
        m_Switch->SetMovie(m_BackgroundMovie);
        m_Switch->SetupNodes();
        for (cBasicGUIComponent* component :
             {static_cast<cBasicGUIComponent*>(m_BuyButton), static_cast<cBasicGUIComponent*>(m_BackButton),
              static_cast<cBasicGUIComponent*>(m_Tables)})
            if (component != nullptr) {
                component->SetMovie(m_BackgroundMovie);
                component->SetupNodes();
            }
        SetupNodes();
    }
}

void cBundleLayer::SetupNodes() {
    // Dropped before the movie is tested, so without a movie no node of an earlier one stays in
    // use.
    m_Anim.Invalidate();
    m_Description.Invalidate();
    m_RedLine.Invalidate();
    m_TablesClip.Invalidate();
    for (cGUIQOMovieNodeOwner& price : m_Prices)
        price.Invalidate();
    if (!m_BackgroundMovie)
        return;
    m_Anim.Set(m_BackgroundMovie, Qo::PureString("Root.Anim"));
    m_Description.Set(m_BackgroundMovie, Qo::PureString("Root.Description"));
    m_RedLine.Set(m_BackgroundMovie, Qo::PureString("Root.RedLine"));
    m_TablesClip.Set(m_BackgroundMovie, Qo::PureString("Root.Tables.ClipArea"));
    if (m_RedLine.IsValid()) {
        // Shown only across a known full price, whatever the movie shows.
        m_RedLine.m_Node->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
        m_RedLine.Hide();
    }
    for (int i = 0; i < 3; ++i)
        m_Prices[i].Set(m_BackgroundMovie, Qo::PureString(kPriceNodes[i]));
    // Forgets what was last shown, so the next ShowPage writes the texts and the button state to
    // the new nodes.
    m_ShownBundle = nullptr;
    m_ShownPageState = -1;
    m_ShownBuyState = -1;
}

// State 0 is no selection, 1 can be bought, 2 is purchased. A purchase made while the page is open
// turns 1 into 2 and disables the button; state 0 leaves the button as it was.
void cBundleLayer::UpdateBuyButton() {
    if (m_BuyButton == nullptr)
        return;
    const int state = !m_Handler.m_SelectedBundle ? 0 : (m_Handler.IsBuyEnabled() ? 1 : 2);
    if (state == m_ShownBuyState || state == 0)
        return;
    m_ShownBuyState = state;
    m_BuyButton->SetCaption(Qo::PureString(m_Handler.BuyCaption()));
    if (state == 1)
        m_BuyButton->Enable();
    else
        m_BuyButton->Disable();
}

void cBundleLayer::ShowPage() {
    // Comes before the early return below, because a purchase can change the button while bundle
    // and page state stay the same.
    UpdateBuyButton();
    const cBundleDefinition* bundle = m_Handler.m_SelectedBundle.get();
    // Once prices are shown, the showing and idle states count as one, so the end of the countdown
    // doesn't rewrite the same texts.
    const int state =
        m_Handler.m_PricesShown ? cBundleLayerHandler::Page_ShowingPrices : m_Handler.m_PageState;
    if (bundle == m_ShownBundle && state == m_ShownPageState)
        return;
    // m_Tables is created along with m_TablesData, so testing the data covers both.
    if (bundle != m_ShownBundle && m_TablesData) {
        m_TablesData->SetBundle(bundle);
        m_Tables->Refresh();
    }
    m_ShownBundle = bundle;
    m_ShownPageState = state;
    Qo::EmbeddedUcs2<512> description;
    if (bundle != nullptr)
        description.setAsUtf8(bundle->m_Desc.getText(), bundle->m_Desc.getLength());
    setText(m_Description, description.getPureUcs2());
    for (int i = 0; i < 3; ++i) {
        unsigned short units[cBundlePrices::TemplateLength + 32];
        Qo::StaticUcs2 out(units, cBundlePrices::TemplateLength + 32);
        m_Handler.PriceText(i, out);
        setText(m_Prices[i], out);
    }
    if (m_Handler.IsRedLineShown())
        m_RedLine.Show();
    else
        m_RedLine.Hide();
}

// Pressing an icon only tells the carousel to move. The handler's selection changes when the
// switch reports a new value, so the page follows the carousel's reference bundle.
void cBundleLayer::OnComponentEvent(int kind, int id) {
    if (m_Switch == nullptr)
        return;
    if (kind == KELGUI::ComponentEvent_ValueChanged && id == Id_Switch) {
        m_Handler.SelectBundle(m_Switch->GetReferenceBundle());
    } else if (kind == KELGUI::ComponentEvent_Pressed && id == Id_Buy) {
        m_Handler.Buy();
    } else if (kind == KELGUI::ComponentEvent_Pressed && id == Id_Back) {
        Deactivate();
    } else if (kind == KELGUI::ComponentEvent_Pressed && id >= cBundleIcon::kFirstId) {
        if (cBundleIcon* icon = m_Switch->IconById(id))
            m_Switch->SwitchTo(icon->m_Bundle.get());
    }
}

void cBundleLayer::PreRender() {
    if (m_BackgroundMovie && m_BackgroundMovie->m_Shown)
        m_BackgroundMovie->Process(GUI::gGUI.m_FrameTime);
    if (m_TablesData && m_TablesClip.IsValid() && m_TablesClip.IsVisible())
        m_TablesData->ClipRows(m_TablesClip);
}

void cBundleLayer::StartOpening() {
    // Read again because the screen may have turned since Initialize or the last opening; the
    // movie has to be chosen before it is shown.
    m_Orientation = GUI::gGUI.m_Orientation;
    ChooseMovie();
    m_LayerState = Layer_Opening;
    if (m_BackgroundMovie)
        m_BackgroundMovie->Show();
    KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim), kOpenClip);
    m_Group.Activate();
    m_Handler.StartActivation();
    // The state is already opening here, so with no bundles Deactivate reverses the clip just
    // started and the page goes through the normal close.
    if (m_Handler.m_ActiveBundles.count == 0)
        Deactivate();
    else
        ShowPage();
}

// Before anything is shown the page ends at once; otherwise the closing animation runs and Process
// finishes the job. During an orientation close the clip is already running back, so only the
// state changes, and the page then ends closed instead of reopening.
void cBundleLayer::Deactivate() {
    switch (m_LayerState) {
    case Layer_OpenRequested:
    case Layer_ReadyForOrientation:
        DeactivateFully();
        break;
    case Layer_Opening:
        ReverseOpening();
        m_LayerState = Layer_Closing;
        break;
    case Layer_Open:
        KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim), kCloseClip);
        m_LayerState = Layer_Closing;
        break;
    case Layer_ClosingForOrientation:
        m_LayerState = Layer_Closing;
        break;
    default:
        break;
    }
}

// An open clip still playing turns round from where it is, which avoids a jump. If it has already
// ended, the clip is started again for the way back.
void cBundleLayer::ReverseOpening() {
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    if (anim == nullptr)
        return;
    if (anim->m_Playing && anim->m_Clip == kOpenClip)
        anim->InvertClip(kOpenClip);
    else
        KELWidgets::PlayClip(anim, kOpenClip, true);
}

// A missing animation counts as ended, so a movie without one can't leave the layer stuck in
// opening or closing.
bool cBundleLayer::AnimEnded() const {
    const cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    return anim == nullptr || !anim->m_Playing;
}

// The single end of every close. The remembered bundle is cleared with the handler's references,
// and the table data lets go of its bundle too, so neither refers to a bundle the page has given
// up.
void cBundleLayer::DeactivateFully() {
    m_Group.Deactivated();
    m_Handler.Deactivate();
    if (m_BackgroundMovie && m_BackgroundMovie->m_Shown)
        m_BackgroundMovie->Hide();
    m_ShownBundle = nullptr;
    m_ShownPageState = -1;
    m_ShownBuyState = -1;
    if (m_TablesData)
        m_TablesData->SetBundle(nullptr);
    m_LayerState = Layer_Closed;
}

void cBundleLayer::Process(float dt) {
    switch (m_LayerState) {
    case Layer_OpenRequested:
        // Waits for both conditions, so the page neither opens over another layer nor picks its
        // movie in the middle of a turn.
        if (!GUI::gGUI.m_OrientationChanging && m_Handler.OthersGone())
            StartOpening();
        break;
    case Layer_Opening:
        m_SwitchTouch.Update(dt);
        m_TouchHandler.Update(dt);
        m_Group.Update(dt);
        if (AnimEnded())
            m_LayerState = Layer_Open;
        break;
    case Layer_Open:
        m_SwitchTouch.Update(dt);
        m_TouchHandler.Update(dt);
        m_Group.Update(dt);
        // Runs only on an open page, so the price countdown doesn't use up its frames during the
        // opening animation.
        m_Handler.Update();
        ShowPage();
        break;
    case Layer_Closing:
        if (AnimEnded())
            DeactivateFully();
        break;
    case Layer_ClosingForOrientation:
        m_TouchHandler.Update(dt);
        m_Group.Update(dt);
        // Stops short of DeactivateFully: the list and selection are kept, and the layer waits for
        // ChangeOrientation to reopen the page.
        if (AnimEnded())
            m_LayerState = Layer_ReadyForOrientation;
        break;
    default:
        break;
    }
}

// Only a fully open page closes on a button, but true is returned in every state, as OnTouchEvent
// does.
bool cBundleLayer::OnButtonEvent(GUI::sButtonEventData& event) {
    if (m_LayerState == Layer_Open && event.flags == 0 && (event.button == 1 || event.button == 12))
        Deactivate();
    return true;
}

// Without a host or a valid active camera the event keeps its own coordinates.
template <class E> void cBundleLayer::ToCamera(E& event) const {
    const Qo::Fp::Scene* scene = m_Scene;
    if (scene != nullptr && scene->activeCameraIndex >= 0 &&
        scene->activeCameraIndex < scene->cameras.getCount() && GUI::gGUI.m_Host != nullptr)
        GUI::cGUIInput::ConvertTouchTo(event, *scene->cameras[scene->activeCameraIndex],
                                       GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
}

bool cBundleLayer::OnTouchEvent(GUI::sTouchEventData& event) {
    if (m_LayerState != Layer_Open)
        return true;
    // Converted once, before both touch handlers, so the switch and the buttons see the same
    // position.
    ToCamera(event);
    m_SwitchTouch.OnTouch(event);
    m_TouchHandler.OnTouch(event);
    // The page covers the screen: nothing below it sees the touch.
    return true;
}

void cBundleLayer::OnGestureEvent(GUI::sGestureData& gesture) {
    if (m_LayerState != Layer_Open) {
        // There is no return value to stop a gesture, so while the page isn't open the flag marks
        // it as used.
        gesture.flags |= GUI::GestureFlag_Consumed;
        return;
    }
    ToCamera(gesture);
    m_SwitchTouch.OnGesture(gesture);
    m_TouchHandler.OnGesture(gesture);
}

// A page that is only requested has shown nothing yet, and one already closing just finishes; both
// keep their state. An open or opening page plays back and then waits for the turn.
void cBundleLayer::PrepareForOrientationChange() {
    if (m_LayerState == Layer_Opening || m_LayerState == Layer_Open)
        ReverseOpening();
    if (m_LayerState != Layer_OpenRequested && m_LayerState != Layer_Closing && m_LayerState != Layer_Closed)
        m_LayerState = Layer_ClosingForOrientation;
}

// A closing page isn't ready until its animation ends and the state becomes closed.
bool cBundleLayer::IsReadyForOrientationChange() const {
    return m_LayerState == Layer_OpenRequested || m_LayerState == Layer_ReadyForOrientation ||
           m_LayerState == Layer_Closed;
}

// Gives the result without waiting for the animation: a closing page is ended on the spot, and a
// visible one is marked ready for ChangeOrientation.
void cBundleLayer::BeReadyForOrientationChangeNow() {
    if (m_LayerState == Layer_Closing)
        DeactivateFully();
    else if (m_LayerState != Layer_OpenRequested && m_LayerState != Layer_Closed)
        m_LayerState = Layer_ReadyForOrientation;
}

// The comparison relies on the order of the layer states: those before Layer_Opening are left as
// they are. Activate sends the other layers away again, and StartOpening then picks the movie for
// the new orientation.
void cBundleLayer::ChangeOrientation(int) {
    // The handler keeps its list and selection; the page opens again without a second enter
    // event (its page state is not inactive).
    if (m_LayerState >= Layer_Opening) {
        m_Handler.Activate(GetName(), Qo::PureString());
        m_LayerState = Layer_OpenRequested;
    }
}

// Draws only when both bits are set: 0x84 passes, while 0x80 or 0x04 alone does not.
void cBundleLayer::Render(int flags) {
    if ((flags & 0x80) == 0 || (flags & 0x04) == 0)
        return;
    cVAVOZILayer::Render();
}
