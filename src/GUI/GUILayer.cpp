/*
 * Supplies the default behaviour of a layer and the path from a GUI configuration to live layers.
 * CreateLayersFrom runs a serializer under a policy that admits only layer classes at the top
 * level; takeLayers then converts each created object through FromObject and hands it to a shared
 * pointer. While a layer is being filled, tGUILayerClassRTI names it after its group key and
 * forwards custom entries to it.
 */
#include "GUI/GUILayer.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTILog.h"
#include "Qo/Config.h"

namespace GUI {

tAbstractClassRTI cGUILayer::s_ClassRTI(Qo::PureString("cGUILayer"));

cGUILayer::cGUILayer(const Qo::PureString& name) {
    SetName(name);
}

void cGUILayer::SerializeCustom(const Qo::ConfigNode&, cConfigSerializer*) {}

bool cGUILayer::OnButtonEvent(sButtonEventData&) {
    return false;
}

bool cGUILayer::OnTouchEvent(sTouchEventData&) {
    return false;
}

void cGUILayer::OnGestureEvent(sGestureData&) {}

bool cGUILayer::SetName(const Qo::PureString& name) {
    if (name.getLength() > NameLength) {
        RTILogWarning("layer: the name \"%n\" is longer than 64 characters; refused", name);
        return false;
    }
    m_Name.set(name);
    return true;
}

void cGUILayer::SetLayerName(const Qo::String& name) {
    SetName(name);
}

cGUILayer* cGUILayer::FromObject(cObjectPtr object) {
    if (object.IsNull())
        return nullptr;
    // The cast gives null for a record of another type, so the ancestry check and AsLayer run only
    // on a record that carries a layer cast.
    tGUILayerClassRTI* record = dynamic_cast<tGUILayerClassRTI*>(object.rti);
    if (record == nullptr || !record->IsInstanceOf(&s_ClassRTI)) {
        RTILogWarning("layer: an object of class \"%n\" is not a layer; dropped", object.rti->GetName());
        return nullptr;
    }
    // The object is a void pointer, so it takes its own class's cast to find the cGUILayer part,
    // which may lie at another address under multiple inheritance.
    return record->AsLayer(object.object);
}

namespace {

// Top-level objects must be layers; what they contain is the layer classes' own business.
const cClassRTIBase* const layerClasses[] = {&cGUILayer::s_ClassRTI};

void takeLayers(cConfigSerializer& serializer, Qo::DynamicArray<Qo::SharedPointer<cGUILayer>>& layers) {
    for (cObjectPtr& object : serializer.m_CreatedObjects) {
        if (cGUILayer* layer = cGUILayer::FromObject(object))
            layers.add(Qo::SharedPointer<cGUILayer>(layer));
        else
            object.Delete();
    }
    // Each object is now held by layers or deleted, so the serializer must not keep pointers to
    // them.
    serializer.m_CreatedObjects.removeAll();
}

cConfigPolicy layerPolicy() {
    cConfigPolicy policy;
    policy.allowedClasses = layerClasses;
    // The length of layerClasses; change both together.
    policy.allowedCount = 1;
    policy.topLevelOnly = true;
    return policy;
}

} // namespace

void cGUILayer::CreateLayersFrom(const Qo::PureString& fileName,
                                 Qo::DynamicArray<Qo::SharedPointer<cGUILayer>>& layers) {
    cConfigSerializer serializer;
    serializer.SetPolicy(layerPolicy());
    serializer.Create(fileName);
    takeLayers(serializer, layers);
}

void cGUILayer::CreateLayersFrom(Qo::Config& config, Qo::DynamicArray<Qo::SharedPointer<cGUILayer>>& layers) {
    cConfigSerializer serializer;
    serializer.SetPolicy(layerPolicy());
    serializer.Create(config);
    takeLayers(serializer, layers);
}

void tGUILayerClassRTI::SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node, bool split,
                                      cConfigSerializer* serializer) {
    // The key goes in before the properties, so a "LayerName" entry wins: key "Menu" with
    // LayerName "Main" ends as "Main".
    if (cGUILayer* layer = AsLayer(object.object))
        layer->SetName(node.name);
    // The qualified call runs the base version directly, not the value overload below.
    tClassRTI::SerializeFrom(object, node.value, split, serializer);
}

// The serializer applies a group through this overload with the group's key on top of its
// object stack; a template is applied first (split false), the group itself second.
void tGUILayerClassRTI::SerializeFrom(cObjectPtr object, const Qo::ConfigValue& value, bool split,
                                      cConfigSerializer* serializer) {
    // The key is applied in the template pass only, so a "LayerName" set by the template survives
    // the group's own pass.
    if (!split && serializer && serializer->m_ObjectStack.getCount() > 0)
        if (cGUILayer* layer = AsLayer(object.object))
            layer->SetName(serializer->m_ObjectStack.getLast().name.getPureString());
    tClassRTI::SerializeFrom(object, value, split, serializer);
}

// Reaches the layer's virtual SerializeCustom; a layer class that does not override it ignores the
// entry.
void tGUILayerClassRTI::SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                                        cConfigSerializer* serializer) {
    if (cGUILayer* layer = AsLayer(object.object))
        layer->SerializeCustom(node, serializer);
}

} // namespace GUI
