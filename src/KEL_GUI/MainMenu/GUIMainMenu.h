#pragma once

// The main menu: a menu object built from "main_menu.cfg" that finds the main screen layer,
// opens its first screen, plays the menu music and draws the menu in two passes around the
// display's post effect; and the flow object that runs it. The flow object made at start-up
// gets a loaded menu object and the default layers from the splash; one made on leaving a
// table builds its own menu object (and loads the default layers only if they never were).

#include "KEL_GUI/KELMenuObject.h"
#include "PlatformLib/Event.h"

class cGUIMsgBoxProcess;
namespace GUI {
class cGUIScreenCollection;
}

class cGUIMainMenuObject : public cKELMenuObject {
public:
    static tKELMenuObjectClassRTI s_ClassRTI;
    static void InitClassRTI(cClassRTIBase* record);
    static cObjectPtr CreateObject() { return cObjectPtr(new cGUIMainMenuObject(false), &s_ClassRTI); }
    static void DestroyObject(cObjectPtr& p) {
        delete static_cast<cGUIMainMenuObject*>(p.object);
        p = cObjectPtr();
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    bool m_FirstStart = false;
    Qo::SharedPointer<GUI::cGUILayer> m_MainScreenLayer;
    // A main menu has been set up once this run (the push notifications wait for it).
    static bool sMainMenuStarted;
    // Made at every set-up: the start-up message box's process (installed by the catalogue;
    // none: nothing). firstStart: the first main menu of the run.
    static void (*sStartUpBox)(bool firstStart);

    explicit cGUIMainMenuObject(bool firstStart) : m_FirstStart(firstStart) {}
    ~cGUIMainMenuObject() override;

    void postInitialize() override;
    void destroy() override;
    void process(float dt) override;
    void render() override;
    void RenderGUIToPrimaryAfterPost(int flags);
    Qo::Fp::Space* Get3DCameraSpace() override;

    void OnTIHDataStampEvent();
    void OnProfileCorruptOK(cGUIMsgBoxProcess* box);

    // The first screen a main menu opens, and with which flags, for a collection.
    static Qo::PureString FirstScreen(GUI::cGUIScreenCollection* collection, bool firstStart,
                                      unsigned& flags);

private:
    PlatformLib::EventHandler<void()> m_DataStampHandler;
};

class cGUIMainMenuGameFlowObject : public GameFlowObject {
public:
    cGUIMainMenuObject* m_MenuObject = nullptr;         // owned
    cKELDefaultLayersHolder* m_DefaultLayers = nullptr; // the host's; null when none to load
    bool m_LoadsMenu = false;

    // With a menu object: that one and the given holder. Without: a new menu object for the
    // start flag, and the host's default layers unless they are registered already.
    cGUIMainMenuGameFlowObject(cGUIMainMenuObject* menu, cKELDefaultLayersHolder* layers, bool firstStart);
    ~cGUIMainMenuGameFlowObject() override;
    cGUIMainMenuGameFlowObject(const cGUIMainMenuGameFlowObject&) = delete;
    cGUIMainMenuGameFlowObject& operator=(const cGUIMainMenuGameFlowObject&) = delete;

    int addTo(Qo::LoadRepository& repository) override;
    void initialize(Qo::UploadRepository& repository) override;
    void upload() override;
    void postInitialize() override;
    void removeFrom() override;
    void destroy() override;
    void process(float dt) override;
    void prerender() override;
    void render() override;
    void onResolutionChanged() override;
};

// Said once on standard output when a main menu has opened its first screen (the frame
// number and the screen's name): the program's runs and their tests look for it.
void AnnounceMainMenu(const Qo::PureString& screen);
