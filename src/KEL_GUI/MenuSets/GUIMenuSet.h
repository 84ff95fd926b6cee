#pragma once

// Menu sets: the configured menus of a scripted menu screen. A set holds menus, a menu holds
// options, an option holds event handlers; all are built by the configuration serializer. The
// set places the options of one menu on the screen's pool of generic components, at position
// dummies of the movie, and routes component events back to the option placed on the
// component. Options and handlers act on a target object found from the screen's menu
// interface: the interface itself when it is of the target class, else what its RTI interface
// table offers for that class.

#include "GUI/GUIComponent.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Qo/Array.h"
#include "Qo/String.h"
#include "Squirrel/SQVM.h"

#include <cstdint>

class cGUIMenuOption;

// Fixed sizes of the menu sets: texts stored inside the objects, the collected options of one
// activation, the position dummy's name, and the highest component id an option can record.
enum {
    kMenuSetTextLength = 64,
    kMenuSetKeyLength = 32,
    kMenuSetMaxOptions = 32,
    kMenuSetDummyNameLength = 32,
    kMenuSetMaxComponentId = 127,
};

// Component event kinds the menu sets react to.
enum eMenuSetEvent {
    MenuEvent_Pressed = 0,
    MenuEvent_Focused = 1,
    MenuEvent_FocusLost = 2,
    MenuEvent_ValueChanged = 4,
    MenuEvent_ValueChanging = 5,
};

// ---- configuration property kinds of the menu sets ----

// A class name, looked up in the program's registry when the key is read; an unknown name is
// refused (logged) and leaves the member as it was.
template <class D> class tClassNameRTIProperty : public cRTIProperty {
public:
    tClassNameRTIProperty(const Qo::PureString& name, const cClassRTIBase* D::*member)
        : cRTIProperty(name), m_Member(member) {}
    void SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node,
                       cConfigSerializer* serializer) override {
        const Qo::ConfigValue& value = RTIConfigValue(node.value, serializer);
        const cClassRTIBase* record =
            value.isString() ? cClassRTIRegistry::GetInstance()->GetClass(value.getString()) : nullptr;
        if (record == nullptr)
            RTILogIgnored(this, node, "names no class");
        else
            static_cast<D*>(object.object)->*m_Member = record;
    }
    const cClassRTIBase* D::*m_Member;
};

// A text kept in a fixed string; a longer text would be a different text once cut, so it is
// refused (logged) instead.
template <class D, int N> class tFixedTextRTIProperty : public cRTIProperty {
public:
    tFixedTextRTIProperty(const Qo::PureString& name, Qo::EmbeddedString<N> D::*member)
        : cRTIProperty(name), m_Member(member) {}
    void SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node,
                       cConfigSerializer* serializer) override {
        const Qo::ConfigValue& value = RTIConfigValue(node.value, serializer);
        if (!value.isString())
            RTILogIgnored(this, node, "is not a text");
        else if (value.getString().getLength() > N)
            RTILogIgnored(this, node, "is longer than its fixed string");
        else
            (static_cast<D*>(object.object)->*m_Member).set(value.getString());
    }
    int PushToSQStack(SQVM* vm, cObjectPtr object) override {
        return ::PushToSQStack(vm, (static_cast<D*>(object.object)->*m_Member).getPureString());
    }
    Qo::EmbeddedString<N> D::*m_Member;
};

// Script source, compiled when the key is read (a compile error is logged by the VM and leaves
// no script).
template <class D> class tScriptRTIProperty : public cRTIProperty {
public:
    tScriptRTIProperty(const Qo::PureString& name, cSQScript D::*member)
        : cRTIProperty(name), m_Member(member) {}
    void SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node,
                       cConfigSerializer* serializer) override {
        const Qo::ConfigValue& value = RTIConfigValue(node.value, serializer);
        if (!value.isString())
            RTILogIgnored(this, node, "is not script text");
        else
            (static_cast<D*>(object.object)->*m_Member).Create(value.getString());
    }
    cSQScript D::*m_Member;
};

// An owned list of objects: elements created in place belong to the owner; elements that are
// references to named objects are only borrowed (the run that made them owns them), so the
// owner remembers them to leave them alone when it is deleted.
template <class D, class X> class tOwnedPtrArrayRTIProperty : public tObjectListRTIPropertyImpl<D, X> {
public:
    tOwnedPtrArrayRTIProperty(const Qo::PureString& name, Qo::DynamicArray<X*> D::*member,
                              Qo::DynamicArray<X*> D::*borrowed)
        : tObjectListRTIPropertyImpl<D, X>(name, member, false), m_Borrowed(borrowed) {}
    void Fill(cObjectPtr owner, void* element) const override {
        tObjectListRTIPropertyImpl<D, X>::Fill(owner, element);
        if (element != nullptr)
            (static_cast<D*>(owner.object)->*m_Borrowed).add(static_cast<X*>(element));
    }
    Qo::DynamicArray<X*> D::*m_Borrowed;
};

// Deletes the owned elements of a list filled by tOwnedPtrArrayRTIProperty.
template <class X> void DeleteOwnedMenuObjects(Qo::DynamicArray<X*>& list, Qo::DynamicArray<X*>& borrowed) {
    for (X*& element : list) {
        bool isBorrowed = false;
        for (X* other : borrowed)
            isBorrowed = isBorrowed || other == element;
        if (!isBorrowed)
            delete element;
        element = nullptr;
    }
    list.removeAll();
    borrowed.removeAll();
}

// The record kind of options and of the parameter handler: entries that name no property go to
// the object's own SerializeCustom.
class tGUIMenuOptionClassRTI : public tClassRTI {
public:
    typedef void (*CustomFunction)(cObjectPtr, const Qo::ConfigNode&, cConfigSerializer*);
    tGUIMenuOptionClassRTI(const Qo::PureString& name, InitFunction init, CreateFunction create,
                           DestroyFunction destroy, CustomFunction custom)
        : tClassRTI(name, init, create, destroy), m_Custom(custom) {}
    void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                         cConfigSerializer* serializer) override {
        if (object.object != nullptr)
            m_Custom(object, node, serializer);
    }
    CustomFunction m_Custom;
};

class tGUIMenuOptionEventHandlerClassRTI : public tGUIMenuOptionClassRTI {
public:
    using tGUIMenuOptionClassRTI::tGUIMenuOptionClassRTI;
};

#define QO_RTI_MENU_OBJECT(Class, RecordKind)                                                                \
    static RecordKind s_ClassRTI;                                                                            \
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
    static void CustomThunk(cObjectPtr p, const Qo::ConfigNode& node, cConfigSerializer* serializer) {       \
        static_cast<Class*>(p.object)->SerializeCustom(node, serializer);                                    \
    }

#define QO_RTI_MENU_OPTION(Class) QO_RTI_MENU_OBJECT(Class, tGUIMenuOptionClassRTI)
#define QO_RTI_MENU_HANDLER(Class) QO_RTI_MENU_OBJECT(Class, tGUIMenuOptionEventHandlerClassRTI)
#define QO_RTI_MENU_DEFINE(Class, RecordKind, name)                                                          \
    RecordKind Class::s_ClassRTI(Qo::PureString(name), &Class::InitClassRTI, &Class::CreateObject,           \
                                 &Class::DestroyObject, &Class::CustomThunk)

// ---- the screen's side ----

// What options ask of the screen. The screen's interface object derives from this; the
// interface table of its class leads options to other target classes.
class cGUIMenuInterface {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase*, D*) {}

    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUIMenuInterface() {}
    virtual void SetDefaultFocused(GUI::cGUIComponent* component) = 0;
    virtual bool CheckOnline(cGUIMenuOption* option) = 0;
    virtual bool CheckTable() = 0;
    virtual void NavToScreen(const Qo::PureString& name, int flags) = 0;
    virtual void NavBack(int flags) = 0;
    virtual void StartPurchase(int flag) = 0;
    virtual void StartGame(int players) = 0;
    virtual void OpenEula() = 0;
    virtual void OpenPrivacyPolicy() = 0;
    virtual void OpenCodeOfConduct() = 0;
    virtual void RestorePurchases() = 0;
};

// The target of an option or handler: the interface object when it is of the target class,
// else the interface its class offers for it; the null pair when there is none.
cObjectPtr ResolveMenuTarget(cGUIMenuInterface* menuInterface, const cClassRTIBase* targetClass);

// A script instance of an RTI object, made on first use (the VM may open after the object is
// built from configuration).
cSQRef& MenuScriptSelf(cSQRef& self, void* object, cClassRTIBase* record);

// ---- handlers ----

class cGUIMenuOptionEventHandler {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase*, D*) {}

    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUIMenuOptionEventHandler() {}
    virtual void Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface) = 0;
    virtual void SerializeCustom(const Qo::ConfigNode&, cConfigSerializer*) {}

    int32_t m_Event = -1;
};

class cGUIFunctionMenuOptionEventHandler : public cGUIMenuOptionEventHandler {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIMenuOptionEventHandler>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, int32_t>("Event", &D::m_Event));
        record->AddProperty(new tClassNameRTIProperty<D>("Target", &D::m_Target));
        record->AddProperty(new tFixedTextRTIProperty<D, kMenuSetTextLength>("Function", &D::m_Function));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    const cClassRTIBase* m_Target = nullptr;
    Qo::EmbeddedString<kMenuSetTextLength> m_Function;
};

// Calls Function(component id).
class cSimpleFunctionMenuEventHandler : public cGUIFunctionMenuOptionEventHandler {
public:
    QO_RTI_CONCRETE(cSimpleFunctionMenuEventHandler)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIFunctionMenuOptionEventHandler>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface) override;
};

// Calls Function(user value of the option's chooser's selected entry).
class cSimpleChooserMenuEventHandler : public cGUIFunctionMenuOptionEventHandler {
public:
    QO_RTI_CONCRETE(cSimpleChooserMenuEventHandler)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIFunctionMenuOptionEventHandler>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface) override;
};

// Calls Function(the option's slider value).
class cSimpleSliderMenuEventHandler : public cGUIFunctionMenuOptionEventHandler {
public:
    QO_RTI_CONCRETE(cSimpleSliderMenuEventHandler)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIFunctionMenuOptionEventHandler>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface) override;
};

// Calls Function(the parameter object built from the "Param" group), which it owns.
class cParamOwnerMenuEventHandler : public cGUIFunctionMenuOptionEventHandler {
public:
    QO_RTI_MENU_HANDLER(cParamOwnerMenuEventHandler)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIFunctionMenuOptionEventHandler>(record, p);
    }
    ~cParamOwnerMenuEventHandler() override { m_Param.Delete(); }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void Trigger(cGUIMenuOption* option, cGUIMenuInterface* menuInterface) override;
    void SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) override;

    cObjectPtr m_Param;
};

// ---- options ----

class cGUIMenuOption {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, float>("Delay", &D::m_Delay));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("Size", &D::m_Size));
        record->AddProperty(new tClassNameRTIProperty<D>("Component", &D::m_Component));
        record->AddProperty(new tFixedTextRTIProperty<D, kMenuSetTextLength>("Caption", &D::m_Caption));
        record->AddProperty(new tFixedTextRTIProperty<D, kMenuSetTextLength>("Tooltip", &D::m_Tooltip));
        record->AddProperty(new tOwnedPtrArrayRTIProperty<D, cGUIMenuOptionEventHandler>(
            "EventHandlers", &D::m_EventHandlers, &D::m_BorrowedHandlers));
    }

    cGUIMenuOption() {}
    cGUIMenuOption(const cGUIMenuOption&) = delete;
    cGUIMenuOption& operator=(const cGUIMenuOption&) = delete;

    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUIMenuOption() { DeleteOwnedMenuObjects(m_EventHandlers, m_BorrowedHandlers); }
    virtual void SetupOption(int index, GUI::cGUIComponent* component, cGUIMenuInterface* menuInterface) = 0;
    virtual void Refresh(cGUIMenuInterface* menuInterface) = 0;
    virtual void OnEvent(cGUIMenuInterface* menuInterface, int kind);
    virtual void SerializeCustom(const Qo::ConfigNode&, cConfigSerializer*) {}
    virtual bool CheckComponent(GUI::cGUIComponent* component);
    virtual bool IsActive(cGUIMenuInterface*) { return true; }
    virtual void Reset();
    virtual void SetInterface(cGUIMenuInterface*) {}

    // The delay a component gets for the option's place among the placed options.
    float AnimationDelay(int index) const;
    // Records the component and its id (ids above 127 cannot be matched and record -1).
    void RecordComponent(GUI::cGUIComponent* component);
    GUI::cGUIComponent* GetComponent() const { return m_ComponentPtr; }

    float m_Delay = -1.0f;
    signed char m_Size = 2;
    const cClassRTIBase* m_Component = nullptr;
    Qo::EmbeddedString<kMenuSetTextLength> m_Caption;
    Qo::EmbeddedString<kMenuSetTextLength> m_Tooltip;
    Qo::DynamicArray<cGUIMenuOptionEventHandler*> m_EventHandlers;
    Qo::DynamicArray<cGUIMenuOptionEventHandler*> m_BorrowedHandlers;
    signed char m_ComponentId = -1;
    GUI::cGUIComponent* m_ComponentPtr = nullptr;
};

// ---- menus ----

class cGUIMenuList {
public:
    QO_RTI_CONCRETE(cGUIMenuList)
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(
            new tSimpleRTIProperty<D, unsigned char>("DefaultSelected", &D::m_DefaultSelected));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("OverflowAllowed", &D::m_OverflowAllowed));
        record->AddProperty(new tOwnedPtrArrayRTIProperty<D, cGUIMenuOption>("Options", &D::m_Options,
                                                                             &D::m_BorrowedOptions));
    }

    cGUIMenuList() {}
    cGUIMenuList(const cGUIMenuList&) = delete;
    cGUIMenuList& operator=(const cGUIMenuList&) = delete;
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUIMenuList() { DeleteOwnedMenuObjects(m_Options, m_BorrowedOptions); }
    virtual void PreActivate(cGUIMenuInterface*) {}

    unsigned char m_DefaultSelected = 0;
    bool m_OverflowAllowed = false;
    Qo::DynamicArray<cGUIMenuOption*> m_Options;
    Qo::DynamicArray<cGUIMenuOption*> m_BorrowedOptions;
};

// A menu that runs a script with its resolved target before it is shown.
class cGUIScriptedMenuList : public cGUIMenuList {
public:
    QO_RTI_CONCRETE(cGUIScriptedMenuList)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIMenuList>(record, p);
        record->AddProperty(new tClassNameRTIProperty<D>("Target", &D::m_Target));
        record->AddProperty(
            new tManualRTIProperty<D, cObjectPtr>("Interface", nullptr, &D::GetInterfaceObject));
        record->AddProperty(new tScriptRTIProperty<D>("OnPreActivate", &D::m_OnPreActivate));
    }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void PreActivate(cGUIMenuInterface* menuInterface) override;
    void SetInterface(cGUIMenuInterface* menuInterface);
    cObjectPtr GetInterfaceObject() const { return m_Interface; }

    const cClassRTIBase* m_Target = nullptr;
    cObjectPtr m_Interface;
    cSQScript m_OnPreActivate;
    cSQRef m_Self;
};

// ---- the set ----

class cGUIMenuSet {
public:
    QO_RTI_CONCRETE(cGUIMenuSet)
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(
            new tOwnedPtrArrayRTIProperty<D, cGUIMenuList>("Menu", &D::m_Menus, &D::m_BorrowedMenus));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("FirstDummy", &D::m_FirstDummy));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("DummyNum", &D::m_DummyNum));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("DummyNumP", &D::m_DummyNumP));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("AlignCenter", &D::m_AlignCenter));
        record->AddProperty(
            new tFixedTextRTIProperty<D, kMenuSetDummyNameLength>("DummyNameFormat", &D::m_DummyNameFormat));
    }

    cGUIMenuSet() {}
    cGUIMenuSet(const cGUIMenuSet&) = delete;
    cGUIMenuSet& operator=(const cGUIMenuSet&) = delete;
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUIMenuSet() { DeleteOwnedMenuObjects(m_Menus, m_BorrowedMenus); }

    void SetInterface(cGUIMenuInterface* menuInterface) { m_Interface = menuInterface; }
    // Shows menu n on the component pool (creation order); an index outside the menus goes back.
    void ActivateMenu(int n, int orientation, GUI::cGUIComponent* const* components, int count);
    void ActivateMenu(int n, int orientation, const Qo::DynamicArray<GUI::cGUIComponent*>& components) {
        ActivateMenu(n, orientation, components.items, components.count);
    }
    void OnEvent(int componentId, int kind);
    void Refresh();
    int GetCurrentMenu() const { return m_CurrentMenu; }

    // Attaches the component's movie node to the named position dummy.
    virtual void PlaceComponent(GUI::cGUIComponent* component, const Qo::PureString& dummyName);

    Qo::DynamicArray<cGUIMenuList*> m_Menus;
    Qo::DynamicArray<cGUIMenuList*> m_BorrowedMenus;
    signed char m_FirstDummy = 0;
    signed char m_DummyNum = 0;
    signed char m_DummyNumP = 0;
    bool m_AlignCenter = false;
    Qo::EmbeddedString<kMenuSetDummyNameLength> m_DummyNameFormat;
    int32_t m_CurrentMenu = -1;
    cGUIMenuInterface* m_Interface = nullptr;

private:
    cGUIMenuOption* m_Collected[kMenuSetMaxOptions] = {};
};
