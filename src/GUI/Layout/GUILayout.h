#pragma once

// Layouts: rows and columns of GUI objects placed in two passes, a measure pass in which each
// object reports the size it wants under a constraint and a layout pass in which it receives
// its position and size. Sizes and positions are integers in hundredths of the area's units.

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Qo/Array.h"
#include "Qo/Log.h"

#include <cstdint>

namespace Qo::Fp {
class Transformable_MaxRectangle;
} // namespace Qo::Fp

// The "guilayout" log: layout data that is refused and layouts that cannot be laid out.
extern Qo::Log& log_guilayout;

namespace GUI {

enum eLayoutMode {
    LayoutMode_Free = 0,   // no limit; the size is a hint
    LayoutMode_Exact = 1,  // the object takes the size
    LayoutMode_AtMost = 2, // the object takes at most the size
};

enum eLayoutAlign {
    LayoutAlign_Start = 0,
    LayoutAlign_Centre = 1,
    LayoutAlign_Spread = 2, // main axis only
    LayoutAlign_End = 3,
};

// Per axis: 0 horizontal, 1 vertical.
struct sGUILayoutMeasureParam {
    struct sAxis {
        int m_Mode = LayoutMode_Free;
        int m_Size = 0;
    };
    sAxis m_Axis[2];
};

struct sGUILayoutSize {
    int m_Width = 0;
    int m_Height = 0;

    int& operator[](int axis) { return axis == 0 ? m_Width : m_Height; }
    int operator[](int axis) const { return axis == 0 ? m_Width : m_Height; }
};

struct sGUILayoutRefPosition {
    int m_X = 0;
    int m_Y = 0;
    // The area's scene node, handed down so that leaf objects can place their nodes in it.
    Qo::Fp::Transformable_MaxRectangle* m_Node = nullptr;

    int& operator[](int axis) { return axis == 0 ? m_X : m_Y; }
    int operator[](int axis) const { return axis == 0 ? m_X : m_Y; }
};

// What a parent layout reads from a child.
class cGUILayoutParam {
public:
    QO_RTI_CONCRETE(cGUILayoutParam)
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tManualRTIProperty<D, float>("Weight", &D::SetWeight, &D::GetWeight));
    }

    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUILayoutParam() {}

    // A negative or non-finite weight reads 0 (logged): shares must stay finite.
    void SetWeight(float weight);
    float GetWeight() const { return m_Weight; }

    float m_Weight = 1.0f;
};

class cGUILayoutObjectInterface {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase*, D*) {}

    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUILayoutObjectInterface() {}
    // Computes and stores m_MeasuredSize.
    virtual void OnMeasure(const sGUILayoutMeasureParam& constraint) = 0;
    // Places the object's reference corner at the position, in the given size.
    virtual void OnLayout(const sGUILayoutRefPosition& position, const sGUILayoutSize& size) = 0;
    virtual cGUILayoutParam* GetParams() const { return nullptr; }

    // The share weight a parent gives the object: 1 without params.
    float GetWeight() const {
        const cGUILayoutParam* params = GetParams();
        return params ? params->m_Weight : 1.0f;
    }

    sGUILayoutSize m_MeasuredSize;
};

// A reference to one object, owned only when the configuration created it in place (a text
// names an object that belongs to someone else).
template <class D, class T> class tOwnedObjPtrRTIProperty : public cObjPtrBaseRTIProperty {
public:
    typedef void (D::*Setter)(T* object, bool owned);
    typedef T* (D::*Getter)() const;

    tOwnedObjPtrRTIProperty(const Qo::PureString& name, Setter setter, Getter getter)
        : cObjPtrBaseRTIProperty(name, &T::s_ClassRTI), m_Setter(setter), m_Getter(getter) {}

    void SerializeFrom(cObjectPtr owner, const Qo::ConfigNode& node, cConfigSerializer* serializer) override {
        if (serializer != nullptr && node.value.isStruct()) {
            const cObjectPtr created = serializer->CreateObject(node, cRTIRequirement{m_TargetClass, false});
            if (!created.IsNull())
                (static_cast<D*>(owner.object)->*m_Setter)(static_cast<T*>(created.object), true);
            return;
        }
        cObjPtrBaseRTIProperty::SerializeFrom(owner, node, serializer);
    }
    void SetObjPtrProperty(cObjectPtr owner, cObjectPtr target) const override {
        (static_cast<D*>(owner.object)->*m_Setter)(static_cast<T*>(target.object), false);
    }
    int PushToSQStack(SQVM* vm, cObjectPtr owner) override {
        return PushObjectToSQStack(vm, (static_cast<D*>(owner.object)->*m_Getter)());
    }

    Setter m_Setter;
    Getter m_Getter;
};

// A layout object that holds others, in layout order; it does not own them.
class cGUILayoutContainer : public cGUILayoutObjectInterface {
public:
    enum { MaxObjects = 128 };

    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase* record, D* p);

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // False (logged) for a null object or past MaxObjects.
    bool AddObject(cGUILayoutObjectInterface* object);
    int GetObjectCount() const { return m_Objects.getCount(); }
    cGUILayoutObjectInterface* GetObject(int i) const { return m_Objects[i]; }

    // Every object measured once under the constraint; total sums, largest takes the maximum
    // of their sizes (the caller starts both at 0).
    void MeasureObjects(const sGUILayoutMeasureParam& constraint, sGUILayoutSize& largest,
                        sGUILayoutSize& total);

    Qo::DynamicArray<cGUILayoutObjectInterface*> m_Objects;
};

// "Objects": an interface list whose elements are created in place or referenced by path. A
// reference that resolves to nothing leaves no gap; entries past MaxObjects are refused.
template <class D>
class tLayoutObjectsRTIProperty : public tObjectListRTIPropertyImpl<D, cGUILayoutObjectInterface> {
    typedef tObjectListRTIPropertyImpl<D, cGUILayoutObjectInterface> tBase;

public:
    tLayoutObjectsRTIProperty(const Qo::PureString& name,
                              Qo::DynamicArray<cGUILayoutObjectInterface*> D::*member)
        : tBase(name, member, true) {}

    void Reserve(cObjectPtr, int) const override {}
    void Append(cObjectPtr owner, void* element) const override {
        if (element == nullptr) {
            // A place kept for a reference; a reference past the limit is refused when it
            // resolves.
            if (tBase::List(owner).getCount() < cGUILayoutContainer::MaxObjects)
                tBase::List(owner).add(nullptr);
            return;
        }
        Container(owner)->AddObject(static_cast<cGUILayoutObjectInterface*>(element));
    }
    void Fill(cObjectPtr owner, void* element) const override {
        Qo::DynamicArray<cGUILayoutObjectInterface*>& list = tBase::List(owner);
        for (int i = 0; i < list.getCount(); ++i)
            if (list[i] == nullptr) {
                if (element == nullptr)
                    list.removeAt(i);
                else
                    list[i] = static_cast<cGUILayoutObjectInterface*>(element);
                return;
            }
        if (element != nullptr)
            Container(owner)->AddObject(static_cast<cGUILayoutObjectInterface*>(element));
    }

private:
    static cGUILayoutContainer* Container(cObjectPtr owner) { return static_cast<D*>(owner.object); }
};

template <class D> void cGUILayoutContainer::InitClass(cClassRTIBase* record, D* p) {
    static_cast<tChildRTIClass*>(record)->m_Parents.add(&cGUILayoutObjectInterface::s_ClassRTI);
    cGUILayoutObjectInterface::InitClass(record, p);
    tChildRTIClass::AddInterfaceOf<cGUILayoutObjectInterface>(record, p);
    record->AddProperty(new tLayoutObjectsRTIProperty<D>("Objects", &D::m_Objects));
}

// A row (Orientation 0) or column (1).
class cGUILayoutLinear : public cGUILayoutContainer {
public:
    QO_RTI_CONCRETE(cGUILayoutLinear)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUILayoutContainer>(record, p);
        record->AddProperty(
            new tOwnedObjPtrRTIProperty<D, cGUILayoutParam>("Params", &D::SetParams, &D::GetParamsObject));
        record->AddProperty(
            new tManualRTIProperty<D, signed char>("Orientation", &D::SetOrientation, &D::GetOrientation));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("Padding", &D::m_Padding));
        record->AddProperty(new tManualRTIProperty<D, signed char>("VAlign", &D::SetVAlign, &D::GetVAlign));
        record->AddProperty(new tManualRTIProperty<D, signed char>("HAlign", &D::SetHAlign, &D::GetHAlign));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("FillParent", &D::m_FillParent));
    }

    cGUILayoutLinear() {}
    ~cGUILayoutLinear() override;
    cGUILayoutLinear(const cGUILayoutLinear&) = delete;
    cGUILayoutLinear& operator=(const cGUILayoutLinear&) = delete;

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void OnMeasure(const sGUILayoutMeasureParam& constraint) override;
    void OnLayout(const sGUILayoutRefPosition& position, const sGUILayoutSize& size) override;
    cGUILayoutParam* GetParams() const override { return m_Params; }

    // Shrinks the objects into the constraint's size on the main axis by their weights.
    void MeasureObjectsLinear(const sGUILayoutMeasureParam& constraint, int axis, int unused);

    // Params given in code are owned.
    void SetParams(cGUILayoutParam* params) { SetParams(params, true); }
    void SetParams(cGUILayoutParam* params, bool owned);
    cGUILayoutParam* GetParamsObject() const { return m_Params; }
    // Values out of range are refused (logged), the old value kept.
    void SetOrientation(signed char value);
    void SetVAlign(signed char value);
    void SetHAlign(signed char value);
    signed char GetOrientation() const { return m_Orientation; }
    signed char GetVAlign() const { return m_VAlign; }
    signed char GetHAlign() const { return m_HAlign; }

    cGUILayoutParam* m_Params = nullptr;
    bool m_OwnsParams = false;
    signed char m_Orientation = 1;
    signed char m_VAlign = LayoutAlign_Centre;
    signed char m_HAlign = LayoutAlign_Centre;
    signed char m_Padding = 0;
    bool m_FillParent = true;

private:
    int MainAxis() const { return m_Orientation == 0 ? 0 : 1; }
};

} // namespace GUI
