#include "GUI/GUI.h"

#include "GUI/GUIHooks.h"
#include "GUI/GUIParamHolder.h"
#include "Qo/BitmapManager.h"
#include "Qo/Config.h"

namespace GUI {

cGUI gGUI;
sGUIHooks gGUIHooks;

cGUI::cGUI() {}

cGUI::~cGUI() {
    m_ActiveLayers.removeAll();
    m_Layers.removeAll();
    delete m_Host;
    m_Host = nullptr;
}

void cGUI::Initialize(cGUIParamHolder* host) {
    m_Initialised = true;
    m_Host = host;
    m_FreeTextures = host->FreeTexturesFromMainMemory();
    m_Input.Initialize();
    m_Orientation = host->GetOrientation();
    m_OrientationChanging = false;

    // A missing or unreadable file leaves the configuration empty; its messages are dropped.
    Qo::Config config;
    const Qo::PureString name = host->GetInitCfgName();
    if (name.getLength() > 0) {
        Qo::TextFileMessages messages;
        if (!config.loadFromFile(name, messages, nullptr))
            config.nodes.removeAll();
    }
    const Qo::ConfigValue* focus = config.findConfigValue("FocusShownFromStart");
    m_FocusShownFromStart = focus != nullptr && bool(*focus);
    m_GraphicsLib.PreInit(host->GetGFxPath(), config);
    CreateStartupLayers(config);
    m_GraphicsLib.Initialize(false);
    Qo::bitmapRepository.loadTextures_(nullptr, false);
    m_GraphicsLib.Upload();
}

void cGUI::Shutdown() {
    if (!m_Initialised)
        return;
    // The host's own layers go first, while the models their movies show still live; the
    // layers and the graphics library still need the host's context to let go.
    m_Host->PreDestroy();
    m_ActiveLayers.removeAll();
    m_Layers.removeAll();
    m_GraphicsLib.Reset();
    delete m_Host;
    m_Host = nullptr;
    m_Initialised = false;
}

void cGUI::CreateStartupLayers(Qo::Config& config) {
    Qo::ConfigValue* layers = config.findConfigValue("Layers");
    if (layers == nullptr || !layers->isStruct())
        return;
    // In file order, unsorted until the first AddGUILayer.
    const int first = m_Layers.getCount();
    cGUILayer::CreateLayersFrom(*layers->getStruct(), m_Layers);
    for (int i = first; i < m_Layers.getCount(); ++i) {
        m_Layers[i]->Initialize(m_Host->GetLoadRepository(), &m_GraphicsLib);
        m_Layers[i]->Upload(m_Host->GetUploadRepository());
    }
    Qo::bitmapRepository.updateBitmapManagers();
    for (int i = first; i < m_Layers.getCount(); ++i)
        m_Layers[i]->PostInitialize();
}

void cGUI::Process(float dt) {
    m_InProcess = true;
    m_FrameTime = dt;
    if (!m_OrientationChanging && m_Host->GetOrientation() != m_Orientation) {
        // An operating system that turns the display itself needs no grace time.
        m_OrientationCountdown = m_Host->OSRotateDisplay() ? -1.0f : 1.0f;
        m_OrientationChanging = true;
        for (int i = 0; i < m_ActiveLayers.getCount(); ++i)
            m_ActiveLayers[i]->PrepareForOrientationChange();
    }
    // The list holds its references: a layer removed during its own Process lives on until
    // the list is rebuilt below.
    for (int i = 0; i < m_ActiveLayers.getCount(); ++i)
        m_ActiveLayers[i]->Process(dt);
    m_Input.Update(dt, m_Orientation, m_ActiveLayers);
    m_InProcess = false;

    m_ActiveLayers.removeAll();
    for (int i = 0; i < m_Layers.getCount(); ++i)
        if (m_Layers[i]->IsActive())
            m_ActiveLayers.add(m_Layers[i]);

    if (!m_OrientationChanging)
        return;
    m_OrientationCountdown -= dt;
    if (m_OrientationCountdown > 0.0f) {
        for (int i = 0; i < m_ActiveLayers.getCount(); ++i)
            if (!m_ActiveLayers[i]->IsReadyForOrientationChange())
                return;
    } else {
        m_Orientation = m_Host->GetOrientation();
        for (int i = 0; i < m_ActiveLayers.getCount(); ++i)
            if (!m_ActiveLayers[i]->IsReadyForOrientationChange())
                m_ActiveLayers[i]->BeReadyForOrientationChangeNow();
    }
    MakeOrientationChange();
}

void cGUI::MakeOrientationChange() {
    m_OrientationChanging = false;
    m_Orientation = m_Host->GetOrientation();
    gGUIHooks.orientationChanged(m_Orientation);
    for (int i = 0; i < m_ActiveLayers.getCount(); ++i)
        m_ActiveLayers[i]->ChangeOrientation(m_Orientation);
    m_Host->UpdateVertexToPixelScale();
}

void cGUI::PreRender() {
    for (int i = 0; i < m_ActiveLayers.getCount(); ++i)
        m_ActiveLayers[i]->PreRender();
}

void cGUI::OnResolutionChanged() {
    for (int i = 0; i < m_Layers.getCount(); ++i)
        m_Layers[i]->OnResolutionChanged();
    if (m_Host)
        m_Host->UpdateVertexToPixelScale();
}

void cGUI::AddGUILayer(cGUILayer* layer) {
    if (layer == nullptr)
        return;
    m_Layers.add(Qo::SharedPointer<cGUILayer>(layer));
    // A stable insertion sort: layers of equal priority stay in the order they were added,
    // so a menu's layers keep their file order.
    for (int i = 1; i < m_Layers.getCount(); ++i)
        for (int j = i; j > 0 && ByPriority::compare(m_Layers[j - 1], m_Layers[j]) > 0; --j)
            ByPriority::swap(m_Layers[j - 1], m_Layers[j]);
}

void cGUI::RemoveGUILayer(cGUILayer* layer) {
    if (layer == nullptr)
        return;
    RemoveGUILayer(layer->GetName());
}

void cGUI::RemoveGUILayer(const Qo::PureString& text) {
    if (text.getLength() > cGUILayer::NameLength)
        return; // no layer has such a name
    // A copy: the text may be the name of the layer whose last reference goes here.
    const Qo::EmbeddedString<cGUILayer::NameLength> copy(text);
    const Qo::PureString name = copy.getPureString();
    const int index = FindGUILayer(name);
    if (index >= 0)
        m_Layers.removeAt(index);
    if (m_InProcess)
        return;
    for (int i = 0; i < m_ActiveLayers.getCount(); ++i)
        if (m_ActiveLayers[i]->GetName() == name) {
            m_ActiveLayers.removeAt(i);
            break;
        }
}

int cGUI::FindGUILayer(const Qo::PureString& name) const {
    for (int i = 0; i < m_Layers.getCount(); ++i)
        if (m_Layers[i]->GetName() == name)
            return i;
    return -1;
}

Qo::SharedPointer<cGUILayer> cGUI::GetGUILayerByName(const Qo::PureString& name) const {
    const int index = FindGUILayer(name);
    return index >= 0 ? m_Layers[index] : Qo::SharedPointer<cGUILayer>();
}

} // namespace GUI
