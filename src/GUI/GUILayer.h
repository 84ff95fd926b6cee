#pragma once

// A GUI layer: one independent sheet of the user interface (menu screens, message boxes, the
// in-game overlay, a splash picture). The GUI root keeps the registered layers sorted by
// priority, processes and pre-renders the active ones, gives them input from the top
// priority down and walks them through display-orientation changes. Layers are created by
// class name from GUI configuration files, or in code, and are reference counted.

#include "GUI/RTISystem/RTIProperty.h"
#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"

#include <cstdint>

namespace Qo {
class ConfigNode;
class LoadRepository;
class UploadRepository;
} // namespace Qo

class cGraphicsLib;

namespace GUI {

struct sButtonEventData;
struct sTouchEventData;
struct sGestureData;

class cGUILayer : public Qo::SharedObject {
public:
    enum { NameLength = 64 };

    static tAbstractClassRTI s_ClassRTI;

    cGUILayer() {}
    // A name longer than 64 characters is refused (logged): the layer keeps an empty name.
    explicit cGUILayer(const Qo::PureString& name);

    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUILayer() {}
    // Entries of the layer's configuration group that name no property; ignored.
    virtual void SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer);
    // Releases what Initialize built; called by the owner before the last reference goes.
    virtual void Destroy() = 0;
    virtual void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) = 0;
    virtual void Upload(Qo::UploadRepository& repository) = 0;
    virtual void PostInitialize() = 0;
    // Per frame while the layer is active.
    virtual void Process(float dt) = 0;
    virtual void PreRender() {}
    virtual void Render() {}
    // Asked once per frame, at the end of the GUI's Process: the layer's place in the active
    // list of the next frame.
    virtual bool IsActive() const = 0;
    // False: the layer gets no input of any kind (it is still processed).
    virtual bool HandleInput() const = 0;
    // True consumes the event: lower layers do not see it.
    virtual bool OnButtonEvent(sButtonEventData& event);
    virtual bool OnTouchEvent(sTouchEventData& event);
    virtual void OnGestureEvent(sGestureData& gesture);
    virtual void PrepareForOrientationChange() = 0;
    virtual bool IsReadyForOrientationChange() const = 0;
    virtual void BeReadyForOrientationChangeNow() = 0;
    virtual void ChangeOrientation(int orientation) = 0;
    virtual void OnResolutionChanged() = 0;

    // The "LayerName" property; a text longer than 64 characters is refused (logged) and the
    // name stays as it was, since a cut name would be another layer's key.
    void SetLayerName(const Qo::String& name);
    bool SetName(const Qo::PureString& name);
    Qo::PureString GetName() const { return m_Name.getPureString(); }
    short GetPriority() const { return m_Priority; }
    void SetPriority(short priority) { m_Priority = priority; }

    // Registers "LayerName" and "Priority" on the record of a layer class D.
    template <class D> static void InitClass(cClassRTIBase* record, D* p);

    // Runs a serializer over a GUI configuration file and appends every layer it created, in
    // creation order, to layers (which then hold the only references). Only layer classes
    // are made at the top level of the file; any other class is refused with a log line.
    static void CreateLayersFrom(const Qo::PureString& fileName,
                                 Qo::DynamicArray<Qo::SharedPointer<cGUILayer>>& layers);
    // The same over a parsed configuration (the GUI root's start-up "Layers" group).
    static void CreateLayersFrom(Qo::Config& config, Qo::DynamicArray<Qo::SharedPointer<cGUILayer>>& layers);
    // The layer behind an object pair; null (logged) when the object is not a layer.
    static cGUILayer* FromObject(cObjectPtr object);

    short m_Priority = 0;
    Qo::EmbeddedString<NameLength> m_Name;
};

// The class record of a concrete layer class: the key of the layer's configuration group
// becomes its name (a "LayerName" entry overrides it), and unknown entries reach the
// layer's SerializeCustom.
class tGUILayerClassRTI : public tClassRTI {
public:
    typedef cGUILayer* (*LayerCast)(void* object);

    tGUILayerClassRTI(const Qo::PureString& name, InitFunction init, CreateFunction create,
                      DestroyFunction destroy, LayerCast cast)
        : tClassRTI(name, init, create, destroy), m_Cast(cast) {}
    tGUILayerClassRTI(const Qo::PureString& name, InitFunction init, CreateFunction create,
                      DestroyFunction destroy, LayerCast cast, cClassRTIRegistry& registry)
        : tClassRTI(name, init, create, destroy, registry), m_Cast(cast) {}

    void SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node, bool split,
                       cConfigSerializer* serializer) override;
    void SerializeFrom(cObjectPtr object, const Qo::ConfigValue& value, bool split,
                       cConfigSerializer* serializer) override;
    void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                         cConfigSerializer* serializer) override;

    cGUILayer* AsLayer(void* object) const { return object ? m_Cast(object) : nullptr; }

    LayerCast m_Cast;
};

template <class D> void cGUILayer::InitClass(cClassRTIBase* record, D*) {
    record->AddProperty(
        new tManualRTIProperty<D, const Qo::String&, Qo::String>("LayerName", &D::SetLayerName, nullptr));
    record->AddProperty(new tSimpleRTIProperty<D, short>("Priority", &D::m_Priority));
}

} // namespace GUI

// The per-class members of a concrete layer class (in place of QO_RTI_CONCRETE). The class
// defines `template <class D> static void InitClass(cClassRTIBase*, D*)` that calls
// tChildRTIClass::AddParent<GUI::cGUILayer> (or a layer base) first, and a `GetClass()`
// override returning &s_ClassRTI.
#define QO_GUI_LAYER_RTI(Class)                                                                              \
    static GUI::tGUILayerClassRTI s_ClassRTI;                                                                \
    static void InitClassRTI(cClassRTIBase* record) {                                                        \
        InitClass(record, static_cast<Class*>(nullptr));                                                     \
    }                                                                                                        \
    static cObjectPtr CreateObject() {                                                                       \
        return cObjectPtr(new Class(), &s_ClassRTI);                                                         \
    }                                                                                                        \
    static void DestroyObject(cObjectPtr& p) {                                                               \
        delete static_cast<Class*>(p.object);                                                                \
        p = cObjectPtr();                                                                                    \
    }                                                                                                        \
    static GUI::cGUILayer* AsLayerObject(void* p) {                                                          \
        return static_cast<Class*>(p);                                                                       \
    }

#define QO_GUI_LAYER_RTI_DEFINE(Class, name)                                                                 \
    GUI::tGUILayerClassRTI Class::s_ClassRTI(Qo::PureString(name), &Class::InitClassRTI,                     \
                                             &Class::CreateObject, &Class::DestroyObject,                    \
                                             &Class::AsLayerObject)
