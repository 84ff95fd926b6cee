#pragma once

// The bundle store page, the GUI layer "Bundles": the public bundles of the catalogue, the
// selected one's buy button, and the page's opening and closing around the menus' "Screens"
// layer and info panes. This is the page's flow: its layer states (0 closed, 1 opening asked,
// 2 opening, 3 open, 4 closing, 5 closing for an orientation change, 6 ready for it) and page
// states (0 inactive, 1 idle, 2 waiting for prices, 3 showing prices). Opening and closing wait
// for "Root.Anim" (clip 0 opens, clip 1 closes) where the movie has it. With a movie the page
// shows the carousel ("Root.Bundles"), the selection's description, table list ("Root.Tables"),
// price texts and red line, and the buy and back buttons ("Root.BuyButton", "Root.BackButton")
// where the movie has them; without one every animation counts as ended.

#include "Catalogue/BundleDefinition.h"
#include "Catalogue/BundlePrices.h"
#include "Catalogue/BundleTablesData.h"
#include "Catalogue/CrossPromotionManager.h"
#include "GUI/GUIComponent.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUITouchInputHandler.h"
#include "KEL_GUI/KELMenuObject.h"
#include "PlatformLib/Event.h"

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"

namespace GUI {
class cGUIScreenCollection;
}
namespace Qo::Fp {
class Scene;
}
class cBundleSwitchComponent;
class cButtonSetButton;
class cGUIListBox;
class cMenuButtonComponent;

class cBundleLayerHandler {
public:
    struct sActiveBundleEntry {
        bool m_Shown = false;
        Qo::SharedPointer<cBundleDefinition> m_Bundle;
    };
    enum { Page_Inactive = 0, Page_Idle = 1, Page_WaitingForPrices = 2, Page_ShowingPrices = 3 };

    // Hides "Screens" (remembering its screen) and both info panes; the first activation of a
    // page raises the enter event with the layer's name and the param.
    void Activate(const Qo::PureString& layerName, const Qo::PureString& param);
    // None of "Screens", "InfoPane" and "GroupInfoPane" is still showing.
    bool OthersGone() const;
    // The public bundles in catalogue order (kept when the list lives on); the selection.
    void StartActivation();
    // Back to "Screens" (its remembered screen, else "CollectionScreen"); lists emptied.
    void Deactivate();
    void SelectBundle(const Qo::SharedPointer<cBundleDefinition>& bundle);
    // The buy button: "PURCHASED!" and disabled for a bundle bought in this run.
    const char* BuyCaption() const;
    bool IsBuyEnabled() const;
    // Starts the bundle purchase of the selected bundle.
    void Buy();
    // Waiting for prices: once every price of the selection is known the display starts.
    void CheckBundleInfo();
    // A frame of the open page: the price display ends 17 frames after it started.
    void Update();
    // The three price texts (full, bundle, saving): "LOADING" while waiting, empty when idle.
    void PriceText(int which, Qo::StaticUcs2& out) const;
    bool IsRedLineShown() const { return m_PricesShown; }
    void OnSKUInfoUpdated(const Qo::PureString& sku, unsigned short flags);

    enum { Price_Full = 0, Price_Bundle = 1, Price_Saving = 2, kPriceDisplayFrames = 17 };

    Qo::DynamicArray<sActiveBundleEntry> m_ActiveBundles;
    int m_SelectedIndex = -1;
    Qo::String m_RequestedBundleName;
    Qo::SharedPointer<cBundleDefinition> m_SelectedBundle;
    int m_PageState = Page_Inactive;
    Qo::String m_PreviousScreen;
    GUI::cGUIScreenCollection* m_Screens = nullptr;
    GUI::cGUILayer* m_InfoPane = nullptr;
    GUI::cGUILayer* m_GroupInfoPane = nullptr;
    cBundlePrices m_Prices;
    bool m_PricesShown = false;
    int m_PriceDisplayFrames = 0;
    PlatformLib::EventHandler<void(const Qo::PureString&, unsigned short)> m_SKUInfoHandler;
    // The page's carousel when it has a movie: its icons read their prices again on each price.
    cBundleSwitchComponent* m_Switch = nullptr;

private:
    // The selection's known prices from the store's price list.
    void ReadPrices();
};

class cBundleLayer : public cVAVOZILayer, public cBundlePageOpener {
public:
    QO_GUI_LAYER_RTI(cBundleLayer)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        cVAVOZILayer::InitClass(record, p);
        record->AddProperty(
            new tSimpleRTIProperty<D, bool>("SupportOrientationChange", &D::m_SupportOrientationChange));
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
            "LandscapeMovie", &D::SetLandscapeMovieName, nullptr));
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
            "PortraitMovie", &D::SetPortraitMovieName, nullptr));
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
            "BackgroundMovie", &D::SetBackgroundMovieName, nullptr));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum {
        Layer_Closed = 0,
        Layer_OpenRequested = 1,
        Layer_Opening = 2,
        Layer_Open = 3,
        Layer_Closing = 4,
        Layer_ClosingForOrientation = 5,
        Layer_ReadyForOrientation = 6
    };

    cBundleLayer() {}
    explicit cBundleLayer(const Qo::PureString& name) : cVAVOZILayer(name) {}

    // Closes the collection screen's group info panel, asks for that bundle, then Activate(param).
    void Activate(const Qo::PureString& bundleName, const Qo::PureString& param) override;
    // Closing: reversed into opening; closed: the page opens; otherwise nothing.
    void Activate(const Qo::PureString& param);
    void Deactivate();

    void Destroy() override;
    // The movies into the layer's scene, the one for the orientation chosen, the carousel made.
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void Upload(Qo::UploadRepository&) override {}
    void PostInitialize() override;
    void PreRender() override;
    void Process(float dt) override;
    bool IsActive() const override { return m_LayerState != Layer_Closed; }
    bool HandleInput() const override { return true; }
    // Every button is handled; while open a back (kind 1 or 12) closes the page.
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    // Open: touches go, in the scene camera's terms, to the carousel and then to the page's
    // other components; outside the open state they are swallowed.
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& gesture) override;
    void PrepareForOrientationChange() override;
    bool IsReadyForOrientationChange() const override;
    void BeReadyForOrientationChangeNow() override;
    void ChangeOrientation(int orientation) override;
    void SetOwner(cKELMenuObject*) override {}
    using cVAVOZILayer::Render;
    // Drawn only in a pass whose flags hold both 0x80 and 0x04.
    void Render(int flags);

    // The back button and pad: the page closes.
    void OnBack() { Deactivate(); }

    int GetLayerState() const { return m_LayerState; }
    cBundleLayerHandler& GetHandler() { return m_Handler; }
    // The carousel's new reference (kind 4 from id 2) is the selection; an icon pressed (kind 0
    // from its id) scrolls the carousel to its bundle; the buy button (kind 0 from id 0) buys,
    // the back button (kind 0 from id 1) closes.
    void OnComponentEvent(int kind, int id);

    void SetLandscapeMovieName(const Qo::String& name) { m_LandscapeName = name; }
    void SetPortraitMovieName(const Qo::String& name) { m_PortraitName = name; }
    void SetBackgroundMovieName(const Qo::String& name) { m_BackgroundName = name; }
    // The scene the movies show in (the GUI host's when none is set before Initialize).
    void SetScene(Qo::Fp::Scene* scene) { m_Scene = scene; }

    bool m_SupportOrientationChange = true;
    Qo::String m_LandscapeName, m_PortraitName, m_BackgroundName;
    Qo::SharedPointer<cGUIQOMovie> m_LandscapeMovie, m_PortraitMovie, m_BackgroundMovie;
    int m_Orientation = 0;
    GUI::cGUIComponentGroup m_Group;
    enum { Id_Buy = 0, Id_Back = 1, Id_Switch = 2, Id_Tables = 3 };
    cBundleSwitchComponent* m_Switch = nullptr;  // owned by the group
    cMenuButtonComponent* m_BuyButton = nullptr; // owned by the group
    cButtonSetButton* m_BackButton = nullptr;    // owned by the group
    cGUIListBox* m_Tables = nullptr;             // owned by the group
    Qo::SharedPointer<cBundleTablesData> m_TablesData;
    // The carousel's own touch handler and the one of the page's other components.
    GUI::cGUITouchHandler m_SwitchTouch, m_TouchHandler;
    cGUIQOMovieNodeOwner m_Anim, m_Description, m_Prices[3], m_RedLine, m_TablesClip;

private:
    // The movie of the orientation becomes the background movie (nodes bound again).
    void ChooseMovie();
    void SetupNodes();
    // The page's components on the background movie, each where the movie has its node.
    void CreateComponents();
    // The buy button's caption and state for the selection.
    void UpdateBuyButton();
    // The description, price texts and red line of the selection, written when they change.
    void ShowPage();
    // Touches and gestures in the terms of the scene's active camera.
    template <class E> void ToCamera(E& event) const;
    Qo::Fp::Scene* m_Scene = nullptr;
    const cBundleDefinition* m_ShownBundle = nullptr;
    int m_ShownPageState = -1;
    int m_ShownBuyState = -1;

    // Group and handler off, the menus back, the skin's colours its own again.
    void DeactivateFully();
    void StartOpening();
    // "Root.Anim" clip 0 played backwards from where it is; no clip: nothing to wait for.
    void ReverseOpening();
    bool AnimEnded() const;

    int m_LayerState = Layer_Closed;
    cBundleLayerHandler m_Handler;
};

// What the Buy button starts for a bundle; tests replace it (null: the program's).
using tBundlePurchaseStarter = void (*)(const Qo::SharedPointer<cBundleDefinition>& bundle);
void SetBundlePurchaseStarter(tBundlePurchaseStarter starter);
