#pragma once

// Run-time class records: one static record per class built from GUI configuration files
// or reached from scripts. Records register themselves by bare class name while static
// data is constructed; `cClassRTIRegistry::Initialize` fills them (properties, parents,
// interfaces, script class) once the script VM is open.

#include "Qo/Array.h"
#include "Qo/String.h"
#include "Squirrel/SQVM.h"

#include <cstdint>
#include <type_traits>

namespace Qo {
class ConfigNode;
class ConfigValue;
} // namespace Qo

class cClassRTIBase;
class cClassRTIRegistry;
class cConfigSerializer;
class cInterfaceDefinitionBase;
class cRTIProperty;

// An object whose type is open: its pointer and its concrete class's record.
struct cObjectPtr {
    void* object = nullptr;
    cClassRTIBase* rti = nullptr;

    cObjectPtr() {}
    cObjectPtr(void* o, cClassRTIBase* r) : object(o), rti(r) {}

    bool IsNull() const { return object == nullptr || rti == nullptr; }
    bool operator==(const cObjectPtr& other) const { return object == other.object && rti == other.rti; }

    void SerializeFrom(const Qo::ConfigNode& node, bool split, cConfigSerializer* serializer) const;
    void SerializeFrom(const Qo::ConfigValue& value, bool split, cConfigSerializer* serializer) const;
    void SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) const;
    cRTIProperty* GetProperty(const Qo::PureString& name) const;
    // False for the null pair.
    bool IsInstanceOf(const cClassRTIBase* record) const;
    cObjectPtr GetInterface(const cClassRTIBase* record) const;
    // Destroys the object through its record and clears the pair; nothing for the null pair.
    void Delete();

    // Native typed access (RTIProperty.h): a function property of exactly that signature
    // called by name; false, nothing called, for another signature or a missing property.
    template <class R, class... A>
    bool CallFunction(const Qo::PureString& name, R& result, std::type_identity_t<A>... args) const;
    template <class... A>
    bool CallVoidFunction(const Qo::PureString& name, std::type_identity_t<A>... args) const;
    // int and float properties by name; false for another value type.
    bool GetValue(const Qo::PureString& name, int& out) const;
    bool GetValue(const Qo::PureString& name, float& out) const;
    bool SetValue(const Qo::PureString& name, int value) const;
    bool SetValue(const Qo::PureString& name, float value) const;
};

// An object's moves on the script stack (beside the plain values' of Squirrel/SQStack.h).
// gSQVM.PushObject: 1 pushed, 0 for the null pair.
int PushToSQStack(SQVM* vm, cObjectPtr value);
// The object of an instance with both user pointer and type tag; the null pair otherwise.
cObjectPtr PopObjectFromSQStack(SQVM* vm, int index);

// One way of viewing objects of a class as an interface class.
class cInterfaceDefinitionBase {
public:
    typedef cObjectPtr (*CastFunction)(cObjectPtr);

    cInterfaceDefinitionBase(const cClassRTIBase& interfaceClass, CastFunction cast)
        : m_InterfaceClass(&interfaceClass), m_Cast(cast) {}
    virtual ~cInterfaceDefinitionBase() {}

    bool Implements(const cClassRTIBase* record) const;
    bool Conflict(const cInterfaceDefinitionBase* other) const;

    const cClassRTIBase* m_InterfaceClass;
    CastFunction m_Cast;
};

class cClassRTIBase {
public:
    // Registers in the program's registry, or in a registry of the caller's.
    explicit cClassRTIBase(const Qo::PureString& name);
    cClassRTIBase(const Qo::PureString& name, cClassRTIRegistry& registry);
    virtual ~cClassRTIBase();
    cClassRTIBase(const cClassRTIBase&) = delete;
    cClassRTIBase& operator=(const cClassRTIBase&) = delete;

    virtual void InitClass() = 0;
    virtual cObjectPtr CreateObject() const = 0;
    virtual void DestroyObject(cObjectPtr& object) const = 0;
    virtual bool IsInstanceOf(const cClassRTIBase* record) const = 0;
    virtual void SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node, bool split,
                               cConfigSerializer* serializer) = 0;
    virtual void SerializeFrom(cObjectPtr object, const Qo::ConfigValue& value, bool split,
                               cConfigSerializer* serializer) = 0;
    // Entries that name no property; ignored unless a record overrides it.
    virtual void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                                 cConfigSerializer* serializer);
    // Never called by the serializer; owners finish their objects themselves.
    virtual void PostSerialize(cObjectPtr object, cConfigSerializer* serializer);
    virtual void InitSquirrelClass();
    // Abstract records create, destroy and serialise nothing.
    virtual bool IsAbstract() const { return false; }

    // The program always passes replace = false.
    void AddProperty(cRTIProperty* property, bool replace = false);
    int FindProperty(const Qo::PureString& name) const;
    cRTIProperty* GetProperty(const Qo::PureString& name) const;
    void AddInterface(cInterfaceDefinitionBase* definition, bool unused = false);
    cInterfaceDefinitionBase* FindInterfaceDefinition(const cClassRTIBase* record) const;
    cObjectPtr GetInterface(cObjectPtr object, const cClassRTIBase* record) const;
    void Destroy();

    const Qo::PureString& GetName() const { return m_Name; }

    // Script entry points (the record's script class binds them).
    static int SQGetProperty(SQVM* vm);
    static int SQSetProperty(SQVM* vm);
    static int SQCallFunction(SQVM* vm);

    Qo::PureString m_Name;
    Qo::DynamicArray<cRTIProperty*> m_Properties;
    Qo::DynamicArray<cInterfaceDefinitionBase*> m_Interfaces;
    cSQRef m_ScriptClass;
};

class tChildRTIClass : public cClassRTIBase {
public:
    using cClassRTIBase::cClassRTIBase;

    bool IsInstanceOf(const cClassRTIBase* record) const override;

    // Appends Base's record to the parents and lets Base add its parents and properties to
    // the record, for objects of the concrete class D.
    template <class Base, class D> static void AddParent(cClassRTIBase* record, D* p) {
        static_cast<tChildRTIClass*>(record)->m_Parents.add(&Base::s_ClassRTI);
        Base::InitClass(record, p);
    }
    // Lets the objects of D be viewed as I.
    template <class I, class D> static void AddInterfaceOf(cClassRTIBase* record, D*);

    Qo::DynamicArray<cClassRTIBase*> m_Parents;
};

// The record of a concrete class.
class tClassRTI : public tChildRTIClass {
public:
    typedef void (*InitFunction)(cClassRTIBase*);
    typedef cObjectPtr (*CreateFunction)();
    typedef void (*DestroyFunction)(cObjectPtr&);

    tClassRTI(const Qo::PureString& name, InitFunction init, CreateFunction create, DestroyFunction destroy)
        : tChildRTIClass(name), m_Init(init), m_Create(create), m_Destroy(destroy) {}
    tClassRTI(const Qo::PureString& name, InitFunction init, CreateFunction create, DestroyFunction destroy,
              cClassRTIRegistry& registry)
        : tChildRTIClass(name, registry), m_Init(init), m_Create(create), m_Destroy(destroy) {}

    void InitClass() override;
    cObjectPtr CreateObject() const override { return m_Create(); }
    void DestroyObject(cObjectPtr& object) const override { m_Destroy(object); }
    void SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node, bool split,
                       cConfigSerializer* serializer) override;
    void SerializeFrom(cObjectPtr object, const Qo::ConfigValue& value, bool split,
                       cConfigSerializer* serializer) override;

    InitFunction m_Init;
    CreateFunction m_Create;
    DestroyFunction m_Destroy;
};

// The record of an abstract class or interface: a name to test against, nothing more.
class tAbstractClassRTI : public tChildRTIClass {
public:
    using tChildRTIClass::tChildRTIClass;

    void InitClass() override {}
    cObjectPtr CreateObject() const override;
    void DestroyObject(cObjectPtr& object) const override;
    void SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node, bool split,
                       cConfigSerializer* serializer) override;
    void SerializeFrom(cObjectPtr object, const Qo::ConfigValue& value, bool split,
                       cConfigSerializer* serializer) override;
    void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                         cConfigSerializer* serializer) override;
    void PostSerialize(cObjectPtr object, cConfigSerializer* serializer) override;
    void InitSquirrelClass() override {}
    bool IsAbstract() const override { return true; }
};

// Converts a pair of class D into the pair (I part, I's record).
template <class D, class I> struct GetInterfaceStaticImpl {
    static cObjectPtr Cast(cObjectPtr p) {
        if (p.object == nullptr)
            return cObjectPtr();
        return cObjectPtr(static_cast<I*>(static_cast<D*>(p.object)), &I::s_ClassRTI);
    }
};

template <class I, class D> void tChildRTIClass::AddInterfaceOf(cClassRTIBase* record, D*) {
    record->AddInterface(new cInterfaceDefinitionBase(I::s_ClassRTI, &GetInterfaceStaticImpl<D, I>::Cast),
                         false);
}

class cClassRTIRegistry {
public:
    enum { MaxRecords = 512 };

    cClassRTIRegistry() {}
    ~cClassRTIRegistry() { m_Count = 0; }
    cClassRTIRegistry(const cClassRTIRegistry&) = delete;
    cClassRTIRegistry& operator=(const cClassRTIRegistry&) = delete;

    static cClassRTIRegistry* GetInstance();

    // A registration past the table's size is a build error: Qo::fatal.
    void Register(cClassRTIBase* record);
    // Fills every record in table order, once (later calls do nothing); the script VM must be
    // open.
    void Initialize();
    int FindClass(const Qo::PureString& name) const;
    cClassRTIBase* GetClass(const Qo::PureString& name) const;
    int GetCount() const { return m_Count; }
    cClassRTIBase* GetRecord(int i) const { return m_Records[i]; }

    cClassRTIBase* m_Records[MaxRecords] = {};
    int m_Count = 0;
    bool m_Initialized = false;
};

// The per-class members of a concrete RTI class. The class also defines
//     template <class D> static void InitClass(cClassRTIBase* record, D* p);
// and a virtual `GetClass() const` returning &s_ClassRTI.
#define QO_RTI_CONCRETE(Class)                                                                               \
    static tClassRTI s_ClassRTI;                                                                             \
    static void InitClassRTI(cClassRTIBase* record) {                                                        \
        InitClass(record, static_cast<Class*>(nullptr));                                                     \
    }                                                                                                        \
    static cObjectPtr CreateObject() {                                                                       \
        return cObjectPtr(new Class(), &s_ClassRTI);                                                         \
    }                                                                                                        \
    static void DestroyObject(cObjectPtr& p) {                                                               \
        delete static_cast<Class*>(p.object);                                                                \
        p = cObjectPtr();                                                                                    \
    }

// The record's definition, under the bare class name.
#define QO_RTI_DEFINE(Class, name)                                                                           \
    tClassRTI Class::s_ClassRTI(Qo::PureString(name), &Class::InitClassRTI, &Class::CreateObject,            \
                                &Class::DestroyObject)
