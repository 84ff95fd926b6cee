#pragma once

// The GUI root: the one process-wide object `GUI::gGUI` that owns the host interface and the
// GUI's shared services, and drives the per-frame update and display-orientation changes.

#include "GUI/GUIInput.h"
#include "GUI/GUILayer.h"
#include "GUI/GUITextCreator.h"
#include "GUI/GraphicsLib.h"

#include <cstdint>

namespace GUI {

class cGUIParamHolder;

class cGUI {
public:
    cGUI();
    cGUI(const cGUI&) = delete;
    cGUI& operator=(const cGUI&) = delete;
    // Deletes the host.
    virtual ~cGUI();

    // Builds the GUI around the host, which the GUI then owns: the input, the start-up
    // configuration's layers and the graphics library. Called once by the game's start-up.
    void Initialize(cGUIParamHolder* host);
    // Drops every layer and graphics resource, taking them off the host's context, and the
    // host; Initialize may follow.
    void Shutdown();
    // Per-frame update: orientation changes, the active layers, the frame's input, and the
    // active list anew.
    void Process(float dt);
    // The active layers' PreRender, lowest priority first.
    void PreRender();
    // Every registered layer, active or not, then the host's scale.
    void OnResolutionChanged();
    // Registers a layer (null is ignored) and sorts the list by priority; it joins the
    // active list at the end of the next Process.
    void AddGUILayer(cGUILayer* layer);
    void RemoveGUILayer(cGUILayer* layer);
    // The first layer of that name; during Process the active list keeps it until the end of
    // the frame.
    void RemoveGUILayer(const Qo::PureString& name);
    int FindGUILayer(const Qo::PureString& name) const;
    Qo::SharedPointer<cGUILayer> GetGUILayerByName(const Qo::PureString& name) const;
    void SetControllerDeviceIndex(int index) { m_Input.SetControllerDeviceIndex(index); }
    // Calls I's Render(flags) on every active layer whose class offers the interface I,
    // lowest priority first.
    template <class I> void RenderSpecific(int flags);

    struct ByPriority {
        static int compare(const Qo::SharedPointer<cGUILayer>& a, const Qo::SharedPointer<cGUILayer>& b) {
            return int(a->GetPriority()) - int(b->GetPriority());
        }
        static void swap(Qo::SharedPointer<cGUILayer>& a, Qo::SharedPointer<cGUILayer>& b) {
            Qo::SharedPointer<cGUILayer> t = a;
            a = b;
            b = t;
        }
    };

    // Every field is readable by the rest of the library and by the game.
    // Every registered layer, ascending by priority once AddGUILayer has run.
    tGUILayerList m_Layers;
    // The layers that were active when the last Process ended, in list order.
    tGUILayerList m_ActiveLayers;
    cGUIInput m_Input;
    cGUIParamHolder* m_Host = nullptr;
    // True from the start of Process until the frame's input has been dispatched.
    bool m_InProcess = false;
    // Seconds the layers still get to become ready for an orientation change.
    float m_OrientationCountdown = 0.0f;
    // The host's FreeTexturesFromMainMemory, read once in Initialize.
    bool m_FreeTextures = false;
    bool m_OrientationChanging = false;
    bool m_Initialised = false;
    // The dt of the current frame.
    float m_FrameTime = 0.0f;
    // The host orientation code the GUI currently shows.
    int32_t m_Orientation = 0;
    // Pad focus is drawn from the moment a screen comes in, as on a TV device, without the
    // TV device's other changes: the start-up configuration's "FocusShownFromStart", read in
    // Initialize, for a product played from the keyboard.
    bool m_FocusShownFromStart = false;
    // The store of GUI drawing resources.
    cGraphicsLib m_GraphicsLib;
    // The one text layout engine, shared by every text.
    cGUITextCreator m_TextCreator;

private:
    void MakeOrientationChange();
    void CreateStartupLayers(Qo::Config& config);
};

template <class I> void cGUI::RenderSpecific(int flags) {
    for (int i = 0; i < m_ActiveLayers.getCount(); ++i) {
        cGUILayer* layer = m_ActiveLayers[i].get();
        cClassRTIBase* record = layer->GetClass();
        const cObjectPtr view =
            record->GetInterface(cObjectPtr(dynamic_cast<void*>(layer), record), &I::s_ClassRTI);
        if (!view.IsNull())
            static_cast<I*>(view.object)->Render(flags);
    }
}

// The one GUI root.
extern cGUI gGUI;

} // namespace GUI
