#pragma once

// The screen layer's handlers: they create the layer's screens from its configuration, own the
// layer's own components (title, Home and Back buttons, background animation), route Back and
// Home to the current menu screen, send the player back when an online-only screen shows while
// offline, and keep the layer's keyboard dispatcher. cTabletScreenLayerHandler is this system's;
// the JD, KOB and DO3 variants serve other editions of the menus. The screens are
// cOrientedScreen (a landscape and a portrait movie) or cVAVOZIScreen (one movie).

#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "PlatformLib/ReferenceCountedObject.h"

#include "Qo/String.h"

class cKELScreenLayer;
class cKELScreenLayerInterface;
class cGUIMsgBoxProcess;
class cDynamicTextComponent;
class cGUIMultiScreenButton;
class cDelayedActivationScreen;

namespace GUI {
class cGUIComponentGroup;
class cGUITouchHandler;
} // namespace GUI

namespace Qo {
class ConfigNode;
}

class cKELScreenLayerHandler {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase*, D*) {}

    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cKELScreenLayerHandler() {}
    virtual void Initialize(Qo::LoadRepository&, cGraphicsLib*) {}
    virtual void PostInitialize() {}
    virtual void Activate(unsigned int flags) { (void)flags; }
    virtual void Deactivate(unsigned int flags) { (void)flags; }
    virtual void Deactivated() {}
    virtual void Destroy() {}
    virtual void Update(float dt) { (void)dt; }
    virtual bool OnButtonEvent(GUI::sButtonEventData&) { return false; }
    virtual bool OnTouchEvent(GUI::sTouchEventData&) { return false; }
    virtual void OnGestureEvent(GUI::sGestureData&) {}
    virtual void SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) { (void)movie; }
    // One sub-group of the layer's configuration: the screen of that name.
    virtual void CreateScreen(const Qo::ConfigNode& node, cConfigSerializer* serializer) = 0;
    virtual void SetResolution() {}

    void SetLayer(cKELScreenLayer* layer);
    cKELScreenLayer* GetLayer() const { return m_Layer; }

    cKELScreenLayer* m_Layer = nullptr;
    GUI::cGUIComponentGroup* m_ComponentGroup = nullptr;
    GUI::cGUITouchHandler* m_TouchHandler = nullptr;
};

class cPSScreenLayerHandler : public cKELScreenLayerHandler {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cKELScreenLayerHandler>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
};

class cTabletScreenLayerHandler : public cPSScreenLayerHandler {
public:
    QO_RTI_CONCRETE(cTabletScreenLayerHandler)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cPSScreenLayerHandler>(record, p);
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
            "ComponentPrefix", &D::SetComponentPrefix, nullptr));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { TitleId = 0, HomeId = 1, BackId = 2 };
    enum { DispatcherPriority = 10, DispatcherId = 0 };

    cTabletScreenLayerHandler();
    ~cTabletScreenLayerHandler() override;

    void CreateScreen(const Qo::ConfigNode& node, cConfigSerializer* serializer) override;
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void PostInitialize() override;
    void Activate(unsigned int flags) override;
    void Deactivated() override;
    void Destroy() override;
    void Update(float dt) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) override;

    virtual void SetTitle(const Qo::PureUcs2& text, int flags);
    virtual void HideTitle(bool clear);
    virtual void SetTooltip(const Qo::PureUcs2&) {}
    virtual void HideTooltip(bool) {}
    virtual void ShowBackButton(GUI::cGUINavigationNode* node);
    virtual void HideBackButton();
    virtual void ShowHomeButton(GUI::cGUINavigationNode* node);
    virtual void HideHomeButton();
    virtual void ShowDarkenScreen() {}
    virtual void HideDarkenScreen() {}
    virtual void ChangeBGState(unsigned int state) { m_BGState = state; }
    virtual void OnStartLoad() {}
    virtual void OnLoadEnd() {}

    // Clicks on the layer's own components.
    void OnComponentEvent(int kind, int id);
    void ComponentCallback(int kind, int id) { OnComponentEvent(kind, id); }
    void SetComponentPrefix(const Qo::String& prefix) { m_ComponentPrefix = prefix; }

    cDynamicTextComponent* Title() const;
    cGUIMultiScreenButton* Button(int id) const;
    // The current screen's handler when the screen is fully active and a base menu screen.
    cDelayedActivationScreen* ActiveMenuScreen() const;
    // The "GO_ONLINE" box of the last online-only screen sent back, kept while open.
    cGUIMsgBoxProcess* OnlineBox() const { return m_OnlineBox.Get(); }

    Qo::SharedPointer<cGUIQOMovie> m_Movie;
    cGUIQOMovieNodeOwner m_BackgroundAnim;
    cGUIQOMovieNodeOwner m_SecondNode;
    Qo::String m_ComponentPrefix;
    unsigned int m_BGState = 0;
    GUI::cGUIFocusableKeyboardEventDispatcher m_Dispatcher;

protected:
    // The components from the node paths; a missing title (or, where the variant says so, Back)
    // is omitted.
    void CreateComponents(const Qo::PureString& title, const Qo::PureString& home, const Qo::PureString& back,
                          bool titleAlways, bool backOnlyWhenPresent);
    virtual void CreateLayerComponents();
    void StartBackgroundLoop();

private:
    PlatformLib::RCOReference<cGUIMsgBoxProcess> m_OnlineBox;
    // The screen the box was opened for while it stays current and active.
    GUI::cGUIScreen* m_OnlineBoxScreen = nullptr;
    bool m_DispatcherAdded = false;
};

class cTabletJDScreenLayerHandler : public cTabletScreenLayerHandler {
public:
    QO_RTI_CONCRETE(cTabletJDScreenLayerHandler)
    // A tablet handler without the prefix key: its node names are fixed.
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        static_cast<tChildRTIClass*>(record)->m_Parents.add(&cTabletScreenLayerHandler::s_ClassRTI);
        tChildRTIClass::AddParent<cPSScreenLayerHandler>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) override;
    void ChangeBGState(unsigned int state) override;
    void SetResolution() override;

    cGUIQOMovieNodeOwner m_TitleBackground;

protected:
    void CreateLayerComponents() override;
    void ApplyTitleBackground();
};

class cTabletKOBScreenLayerHandler : public cTabletJDScreenLayerHandler {
public:
    QO_RTI_CONCRETE(cTabletKOBScreenLayerHandler)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cTabletJDScreenLayerHandler>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) override;
    void Activate(unsigned int flags) override;
    void ShowBackButton(GUI::cGUINavigationNode* node) override;
    void HideBackButton() override;
    void ShowHomeButton(GUI::cGUINavigationNode* node) override;
    void HideHomeButton() override;

    cGUIQOMovieNodeOwner m_AnimHome, m_AnimBack, m_AnimPanel;
    bool m_HomeShown = false;
    bool m_BackShown = false;

private:
    void ShowAnimated(cGUIQOMovieNodeOwner& anim, bool& shown, bool show);
};

class cTabletDO3ScreenLayerHandler : public cTabletScreenLayerHandler {
public:
    QO_RTI_CONCRETE(cTabletDO3ScreenLayerHandler)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        static_cast<tChildRTIClass*>(record)->m_Parents.add(&cTabletScreenLayerHandler::s_ClassRTI);
        tChildRTIClass::AddParent<cPSScreenLayerHandler>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) override;
    void UpdateBackgroundAnimation(bool show);

protected:
    void CreateLayerComponents() override;
};

// The GUI library's background-animation hook: a screen layer with a DO3 handler hands the
// flag to the handler; any other collection is left alone.
void KELScreenLayerBackgroundAnimation(GUI::cGUIScreenCollection* collection, bool play);

// The handler a screen group of a layer's configuration names under "Handler": a group the
// serializer creates, a ".cfg" file of the GUI configuration whose first object it is, or a class
// name. Null (logged) when it is none of these or not a screen handler.
GUI::cGUIScreenHandler* KELCreateScreenHandler(const Qo::Config& group, cConfigSerializer* serializer,
                                               const Qo::PureString& name);

// A screen with a landscape and a portrait movie; the handler's orientation picks one.
class cOrientedScreen : public GUI::cGUIScreen {
public:
    cOrientedScreen(GUI::cGUIScreenHandler* handler, const Qo::PureString& name, const Qo::PureString& movie,
                    const Qo::PureString& portraitMovie, cKELScreenLayer* layer);
    // In another collection that lends its background movies through the layer interface.
    cOrientedScreen(GUI::cGUIScreenHandler* handler, const Qo::PureString& name, const Qo::PureString& movie,
                    const Qo::PureString& portraitMovie, GUI::cGUIScreenCollection* collection,
                    cKELScreenLayerInterface* movies);
    ~cOrientedScreen() override;

    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics, Qo::Fp::Scene* scene) override;
    void PostInitialize() override;
    void Activate(unsigned int flags) override;
    void Update(float dt) override;

    Qo::SharedPointer<cGUIQOMovie> m_LandscapeMovie, m_PortraitMovie;
    cKELScreenLayer* m_Layer;
    cKELScreenLayerInterface* m_Movies;
};

// A screen with one movie, under the layer's background movie.
class cVAVOZIScreen : public GUI::cGUIScreen {
public:
    cVAVOZIScreen(GUI::cGUIScreenHandler* handler, const Qo::PureString& name, const Qo::PureString& movie,
                  cKELScreenLayer* layer);
    cVAVOZIScreen(GUI::cGUIScreenHandler* handler, const Qo::PureString& name, const Qo::PureString& movie,
                  GUI::cGUIScreenCollection* collection, cKELScreenLayerInterface* movies);

    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics, Qo::Fp::Scene* scene) override;

    cKELScreenLayer* m_Layer;
    cKELScreenLayerInterface* m_Movies;
};
