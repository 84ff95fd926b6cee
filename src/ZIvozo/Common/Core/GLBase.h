#pragma once

// The table-logic object model. Every logic object derives from GLTarget; every class is
// described by one static GLTargetDesc that lists its slots, signals and properties in a
// fixed order and says how to create an object. Readers, the object save and the value
// providers work through the descriptor only.
//
// A class X declares itself with GL_DECLARE_TARGET(X) and implements it with
// GL_IMPLEMENT_TARGET(X) plus its own SetupTargetDesc:
//
//     void Counter::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
//         desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Counter", &Counter::Create, false);
//         desc.AddSlot<&Counter::Onreset>("reset");
//         desc.AddSignal("reached", "void", SignalreachedIndex());
//         static GLIntPVP countProvider(0);
//         desc.AddProperty<&Counter::Setcount, &Counter::Getcount>("count", &countProvider, 2);
//         GLTarget::RegisterTarget(&desc);
//     }
//
// Objects live in their engine's blocks and are never freed one by one; the object, its
// connection table and its copied id come from the engine. Class creation goes through the
// process-wide GLTarget::m_Allocator, so objects of two engines are never created at once,
// and logic files are read one at a time.

#include <new>
#include <type_traits>

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLConstants.h"
#include "ZIvozo/Common/Core/GLMap.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/Common/Core/GLShutdownHandler.h"
#include "ZIvozo/Common/Core/GLString.h"

class DataBufferIOHandler;
class GLBlockAllocator;
class GLEngine;
class GLMemStat;
class GLTarget;
class GLTargetDesc;

// The argument type names of signals and slots, as descriptors store them.
template <class T> struct GLArgumentType;
template <> struct GLArgumentType<GLVoid> {
    static const char* Name() { return "GLVoid"; }
};
template <> struct GLArgumentType<bool> {
    static const char* Name() { return "bool"; }
};
template <> struct GLArgumentType<int> {
    static const char* Name() { return "int"; }
};
template <> struct GLArgumentType<long long> {
    static const char* Name() { return "Qo::s64"; }
};
template <> struct GLArgumentType<float> {
    static const char* Name() { return "float"; }
};
template <> struct GLArgumentType<GLUcs2> {
    static const char* Name() { return "GLUcs2"; }
};
template <> struct GLArgumentType<GLStr> {
    static const char* Name() { return "GLStr"; }
};

namespace GLDetail {

template <class T> using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

// Setters and slot handlers: void (C::*)(), (C::*)(const T&) or (C::*)(index, const T&).
template <auto M> struct SetterTraits;
template <class C, class R, R (C::*M)()> struct SetterTraits<M> {
    typedef C Class;
    typedef GLVoid Value;
    static constexpr bool indexed = false;
    static void Call(GLTarget* target, unsigned short, const void*) { (static_cast<C*>(target)->*M)(); }
};
template <class C, class R, class A, R (C::*M)(A)> struct SetterTraits<M> {
    typedef C Class;
    typedef Bare<A> Value;
    static constexpr bool indexed = false;
    static void Call(GLTarget* target, unsigned short, const void* value) {
        (static_cast<C*>(target)->*M)(*static_cast<const Value*>(value));
    }
};
template <class C, class R, class I, class A, R (C::*M)(I, A)> struct SetterTraits<M> {
    typedef C Class;
    typedef Bare<A> Value;
    static constexpr bool indexed = true;
    static void Call(GLTarget* target, unsigned short index, const void* value) {
        (static_cast<C*>(target)->*M)(I(index), *static_cast<const Value*>(value));
    }
};

// Getters answer the property's storage: (C::*)() or (C::*)(index), const or not, returning
// a reference or a pointer.
template <class R> void* StorageAddress(R&& result) {
    if constexpr (std::is_pointer_v<std::remove_reference_t<R>>) {
        return const_cast<void*>(static_cast<const void*>(result));
    } else {
        static_assert(std::is_reference_v<R>, "a getter answers a reference or a pointer to its storage");
        return const_cast<void*>(static_cast<const void*>(&result));
    }
}
template <class R> using StoredValue = Bare<std::remove_pointer_t<Bare<R>>>;

template <auto M> struct GetterTraits;
template <class C, class R, R (C::*M)() const> struct GetterTraits<M> {
    typedef StoredValue<R> Value;
    static constexpr bool indexed = false;
    static void* Call(GLTarget* target, unsigned short) {
        return StorageAddress<R>((static_cast<C*>(target)->*M)());
    }
};
template <class C, class R, R (C::*M)()> struct GetterTraits<M> {
    typedef StoredValue<R> Value;
    static constexpr bool indexed = false;
    static void* Call(GLTarget* target, unsigned short) {
        return StorageAddress<R>((static_cast<C*>(target)->*M)());
    }
};
template <class C, class R, class I, R (C::*M)(I) const> struct GetterTraits<M> {
    typedef StoredValue<R> Value;
    static constexpr bool indexed = true;
    static void* Call(GLTarget* target, unsigned short index) {
        return StorageAddress<R>((static_cast<C*>(target)->*M)(I(index)));
    }
};
template <class C, class R, class I, R (C::*M)(I)> struct GetterTraits<M> {
    typedef StoredValue<R> Value;
    static constexpr bool indexed = true;
    static void* Call(GLTarget* target, unsigned short index) {
        return StorageAddress<R>((static_cast<C*>(target)->*M)(I(index)));
    }
};

} // namespace GLDetail

// A reference to a setter or slot handler: the operation (through a thunk that adjusts the
// object pointer and may call a virtual operation) and the element index of an array member
// (0xFFFF for a single one). object is null in descriptors; GetSlot binds it.
class GLSetter {
public:
    typedef void (*Function)(GLTarget* target, unsigned short index, const void* value);

    GLSetter() : object(nullptr), function(nullptr), index(GLConstants::noIndex) {}
    explicit GLSetter(Function f, unsigned short i = GLConstants::noIndex)
        : object(nullptr), function(f), index(i) {}

    // Delivers a pointer to a value of the property's or slot's type.
    void _Call(GLTarget* target, const void* value) const {
        if (function && target)
            function(target, index, value);
    }
    // On the bound object.
    void Call(const void* value) const { _Call(object, value); }
    bool IsEmpty() const { return function == nullptr; }

    template <auto M> static GLSetter Make(unsigned short i = GLConstants::noIndex) {
        return GLSetter(&GLDetail::SetterTraits<M>::Call, i);
    }

    GLTarget* object;
    Function function;
    unsigned short index;
};

class GLGetter {
public:
    typedef void* (*Function)(GLTarget* target, unsigned short index);

    GLGetter() : object(nullptr), function(nullptr), index(GLConstants::noIndex) {}
    explicit GLGetter(Function f, unsigned short i = GLConstants::noIndex)
        : object(nullptr), function(f), index(i) {}

    // The property's storage inside the target; null without an operation or target.
    void* _Call(GLTarget* target) const { return function && target ? function(target, index) : nullptr; }

    template <auto M> static GLGetter Make(unsigned short i = GLConstants::noIndex) {
        return GLGetter(&GLDetail::GetterTraits<M>::Call, i);
    }

    GLTarget* object;
    Function function;
    unsigned short index;
};

class GLPropertyDesc {
public:
    GLPropertyDesc();
    GLPropertyDesc(int index, const GLStr& baseName, int arrayIndex, const GLStr& name,
                   const GLSetter& setter, const GLGetter& getter, GLPropertyValueProviderBase* provider,
                   int flags, unsigned versionFrom, unsigned versionTo);

    int index;
    GLStr baseName;
    // The element number of an array property, -1 for a single one.
    int arrayIndex;
    GLStr name;
    GLSetter setter;
    GLGetter getter;
    GLPropertyValueProviderBase* provider;
    int flags;
    GLStr signature;
    unsigned versionFrom;
    unsigned versionTo;
};

class GLSlotDesc {
public:
    // The empty slot: index -1, no handler.
    GLSlotDesc();
    // "GLVoid" is stored as "void".
    GLSlotDesc(int index, const GLStr& baseName, int arrayIndex, const GLStr& name, const GLSetter& handler,
               const GLStr& argumentType);

    int index;
    GLStr baseName;
    int arrayIndex;
    GLStr name;
    GLSetter handler;
    GLStr argumentType;
};

class GLSignalDesc {
public:
    GLSignalDesc();
    GLSignalDesc(int index, const GLStr& baseName, int arrayIndex, const GLStr& name,
                 const GLStr& argumentType);

    int index;
    GLStr baseName;
    int arrayIndex;
    GLStr name;
    GLStr argumentType;
};

struct PropertyPair {
    GLStr first;
    GLStr second;
};

QO_DECLARE_RELOCATABLE(GLPropertyDesc)
QO_DECLARE_RELOCATABLE(GLSlotDesc)
QO_DECLARE_RELOCATABLE(GLSignalDesc)
QO_DECLARE_RELOCATABLE(PropertyPair)

// Interfaces a class implements besides GLTarget. Ids are handed out in the order of first
// use, at most eight of them (the size of every descriptor's cast table).
class InterfaceBase {
public:
    virtual ~InterfaceBase() {}
    virtual int GetInterfaceID() = 0;
    // The next free id; more interfaces than the cast table holds stop the program.
    static int GetNextInterfaceID();
};

template <class T> class Interface : public InterfaceBase {
public:
    static int StaticGetInterfaceID() {
        static const int id = GetNextInterfaceID();
        return id;
    }
    int GetInterfaceID() override { return StaticGetInterfaceID(); }
};

typedef GLTarget* (*GLCreateFunction)(GLEngine* engine, GLTargetDesc* desc, int size, const GLStr& id,
                                      bool initialize);
typedef InterfaceBase* (*GLInterfaceCastFunction)(GLTarget* target);

class GLTargetDesc {
public:
    explicit GLTargetDesc(const GLStr& name = GLStr());
    GLTargetDesc(const GLTargetDesc& other) = delete;
    GLTargetDesc& operator=(const GLTargetDesc& other) = delete;

    // Every field of the other descriptor, lists deeply.
    void CopyFrom(const GLTargetDesc& other);
    // The start of a class's set-up: a copy of the base class's descriptor without its
    // property groups, then the class's own name, creator, abstract flag and the full
    // version range.
    void SetupFrom(const GLTargetDesc& base, bool* registered, const char* className, GLCreateFunction create,
                   bool abstractClass);

    // The accepted sizes of a multi-size class; negative arguments are left out.
    void SetMultiSizes(int s1 = -1, int s2 = -1, int s3 = -1, int s4 = -1, int s5 = -1, int s6 = -1,
                       int s7 = -1, int s8 = -1, int s9 = -1, int s10 = -1, int s11 = -1, int s12 = -1,
                       int s13 = -1, int s14 = -1, int s15 = -1);
    // The largest accepted size, -1 for a class without sizes.
    int GetMaxMultiSize() const;
    // The bound of a class's fixed arrays (inherited); it wins over the listed sizes.
    void SetMaxSize(int bound) { maxSize = bound; }
    // What Create clamps a size to: the declared bound, else the largest multi-size, else
    // the 16-bit limit.
    int GetSizeLimit() const;
    void GroupProperties(const char* anchor, const char* member);
    // Orders the properties so that grouped arrays are listed element by element.
    void SortProperties();
    // Back to the state before set-up.
    void Deinit();

    static InterfaceBase* NullInterfaceCastFunction(GLTarget* target);

    // ---- declaring members (each new entry follows the inherited ones) -----------------
    int AddSlot(const char* name, const char* argumentType, const GLSetter& handler);
    // count slots named base + number (firstNumber, firstNumber + 1, ...), one handler that
    // takes the element number. Answers the index of element 0.
    int AddSlotArray(const char* baseName, int count, int firstNumber, const char* argumentType,
                     const GLSetter& handler);
    template <auto H> int AddSlot(const char* name) {
        typedef GLDetail::SetterTraits<H> Traits;
        static_assert(!Traits::indexed, "an array slot handler needs AddSlotArray");
        return AddSlot(name, GLArgumentType<typename Traits::Value>::Name(), GLSetter::Make<H>());
    }
    template <auto H> int AddSlotArray(const char* baseName, int count, int firstNumber) {
        typedef GLDetail::SetterTraits<H> Traits;
        static_assert(Traits::indexed, "an array slot handler takes the element number");
        return AddSlotArray(baseName, count, firstNumber, GLArgumentType<typename Traits::Value>::Name(),
                            GLSetter::Make<H>());
    }

    // Stores the new signal's index in indexStatic (the class's Signal<name>Index()::index).
    int AddSignal(const char* name, const char* argumentType, int& indexStatic);
    int AddSignalArray(const char* baseName, int count, int firstNumber, const char* argumentType,
                       int& indexStatic);

    int AddProperty(const char* name, const GLSetter& setter, const GLGetter& getter,
                    GLPropertyValueProviderBase* provider, int flags, unsigned versionFrom = 0,
                    unsigned versionTo = 0xFFFFFFFFu);
    int AddPropertyArray(const char* baseName, int count, int firstNumber, const GLSetter& setter,
                         const GLGetter& getter, GLPropertyValueProviderBase* provider, int flags,
                         unsigned versionFrom = 0, unsigned versionTo = 0xFFFFFFFFu);
    template <auto S, auto G, class T>
    int AddProperty(const char* name, GLPropertyValueProvider<T>* provider, int flags,
                    unsigned versionFrom = 0, unsigned versionTo = 0xFFFFFFFFu) {
        CheckAccessors<S, G, T, false>();
        return AddProperty(name, GLSetter::Make<S>(), GLGetter::Make<G>(), provider, flags, versionFrom,
                           versionTo);
    }
    template <auto S, auto G, class T>
    int AddPropertyArray(const char* baseName, int count, int firstNumber,
                         GLPropertyValueProvider<T>* provider, int flags, unsigned versionFrom = 0,
                         unsigned versionTo = 0xFFFFFFFFu) {
        CheckAccessors<S, G, T, true>();
        return AddPropertyArray(baseName, count, firstNumber, GLSetter::Make<S>(), GLGetter::Make<G>(),
                                provider, flags, versionFrom, versionTo);
    }

    // Lists the interface under its name and casts to it through the class's function.
    template <class I> void AddInterface(const char* interfaceName, GLInterfaceCastFunction cast) {
        AddInterface(interfaceName, I::StaticGetInterfaceID(), cast);
    }
    void AddInterface(const char* interfaceName, int interfaceId, GLInterfaceCastFunction cast);

    // ---- fields, in this order ---------------------------------------------------------
    // The class's set-up flag (its GetDescStatic's initialized); RegisterTarget sets it.
    bool* registeredFlag;
    int typeIndex;
    // Save versions in which the class's properties are saved.
    unsigned versionFrom;
    unsigned versionTo;
    GLStr name;
    GLCreateFunction createFunction;
    unsigned char isAbstract;
    unsigned char noTypeManager;
    unsigned char autoDumpOrder;
    Qo::DynamicArray<int> multiSizes;
    // The registered ancestors and the class itself, farthest first.
    Qo::DynamicArray<GLTargetDesc*> classChain;
    Qo::DynamicArray<GLSlotDesc> slots;
    Qo::DynamicArray<GLSignalDesc> signals;
    Qo::DynamicArray<GLPropertyDesc> properties;
    Qo::DynamicArray<GLStr> interfaceNames;
    // Groups of this class only; never inherited.
    Qo::DynamicArray<PropertyPair> propertyGroups;
    GLInterfaceCastFunction interfaceCasts[GLConstants::maxInterfaces];
    // -1 when the class declares no bound of its own.
    int maxSize;

private:
    template <auto S, auto G, class T, bool indexed> static void CheckAccessors() {
        typedef GLDetail::SetterTraits<S> Setter;
        typedef GLDetail::GetterTraits<G> Getter;
        static_assert(std::is_same_v<typename Setter::Value, T>,
                      "the setter takes the provider's value type");
        static_assert(std::is_same_v<typename Getter::Value, T>,
                      "the getter answers the provider's value type");
        static_assert(Setter::indexed == indexed && Getter::indexed == indexed,
                      "array properties take the element number, single ones do not");
    }
    // base + number, allocated once for the process.
    static GLStr ElementName(const char* baseName, int number);
};

// The type registry: class name to descriptor, sorted on the next lookup after a change.
class GLTypeMap : public ZIvozo::Shutdownable {
public:
    GLTypeMap();
    ~GLTypeMap() override;

    void Add(GLTargetDesc* desc);
    // The descriptor registered under exactly the name, null when there is none.
    GLTargetDesc* Find(const GLStr& name);
    GLMap<GLStr, GLTargetDesc*>& GetMap() { return m_Map; }
    int GetCount() const { return m_Map.GetCount(); }

    // Returns every registered descriptor to its not-set-up state and empties the map.
    void Shutdown() override;

private:
    GLMap<GLStr, GLTargetDesc*> m_Map;
};

// One signal-to-slot connection, kept in the engine's connector list.
class GLConnector {
public:
    GLConnector() : target(nullptr), signal(0), slot(0) {}
    // The fourth argument is not kept.
    GLConnector(GLTarget* target_, unsigned short signal_, unsigned short slot_, unsigned = 0)
        : target(target_), signal(signal_), slot(slot_) {}

    // Runs the target's slot handler with the value, synchronously. Deliveries nest; one
    // nested deeper than the engine's bound is dropped. The sender is not used.
    void _Call(GLTarget* sender, const void* value) const;

    // No target: delivering through it does nothing.
    static GLConnector* GetEmpty();

    GLTarget* target;
    unsigned short signal;
    unsigned short slot;
};

QO_DECLARE_RELOCATABLE(GLConnector)

// A class's GetDescStatic.
typedef GLTargetDesc* (*GLTypeRegistrarFunction)();

// One entry of a source file's registration list.
struct GLTypeRegistrar {
    GLTypeRegistrarFunction getDesc;
    bool* registered;
    const char* className;
};

// GL_TYPE_REGISTRAR(Timer) in a source file's list of classes.
#define GL_TYPE_REGISTRAR(Class)                                                                             \
    GLTypeRegistrar {                                                                                        \
        &Class::GetDescStatic, &Class::m_##Class##Registered, #Class                                         \
    }

// Enters a file's list at start-up, in list order. The list is an explicit array so that
// its order (which feeds the save layout) is fixed in code:
//
//     static const GLTypeRegistrar logicObjectsA[] = {GL_TYPE_REGISTRAR(Timer), ...};
//     GL_REGISTER_TYPES(logicObjectsA);
//
// The array's name identifies the list, so that lists of several files keep one order
// whichever file's initializer runs first.
#define GL_REGISTER_TYPES(list)                                                                              \
    static const bool list##Entered =                                                                        \
        GLTypeInitializer::RegisterList(list, int(sizeof(list) / sizeof((list)[0])), #list)

// The registrars of every table-logic class, entered before main; the first engine builds
// and sorts the descriptors.
//
// Before building, the registrars are put in a fixed order that no link or initialization
// order changes: first the classes of the shared lists (GLRegistrationOrder) at their places
// there, then every other class by the name of its file's list and its place in that list.
class GLTypeInitializer {
public:
    static GLTypeInitializer& Get();

    // Appends a registrar (of no list); beyond the capacity the program stops.
    void Register(GLTypeRegistrarFunction registrar);
    // Appends each entry's registrar in order and sets its class's flag. Answers true.
    static bool RegisterList(const GLTypeRegistrar* list, int count, const char* listName = nullptr);
    // Puts the registrars in their fixed order, builds every registered class's descriptor,
    // sorts the registry and numbers the classes by name. Repeating it changes nothing.
    void InitializeTypes();

    int GetCount() const { return m_Count; }
    // In registration order until InitializeTypes, then in the fixed order.
    GLTypeRegistrarFunction GetRegistrar(int index) const {
        return index >= 0 && index < m_Count ? m_Registrars[index].getDesc : nullptr;
    }
    // The class name of a registrar entered by a list; null otherwise.
    const char* GetClassName(int index) const {
        return index >= 0 && index < m_Count ? m_Registrars[index].className : nullptr;
    }

private:
    struct Entry {
        GLTypeRegistrarFunction getDesc;
        const char* className;
        const char* listName;
        int position;
        // The place in the shared lists; -1 for none.
        int rank;
    };

    GLTypeInitializer() : m_Count(0), m_Ordered(0), m_Done(0) {}

    void Add(const Entry& entry);
    // Stable: entries with equal keys keep their registration order.
    void Order();

    Entry m_Registrars[GLConstants::maxTypeRegistrars];
    int m_Count;
    // How many of the first registrars are in the fixed order.
    int m_Ordered;
    unsigned char m_Done;
};

class GLTarget {
public:
    // Lifecycle state bits of flags.
    enum {
        Flag_PreInitialized = 1,
        Flag_GeometryInitialized = 2,
        Flag_Initialized = 4,
        Flag_PostInitialized = 8
    };

    GLTarget();
    virtual ~GLTarget();
    GLTarget(const GLTarget&) = delete;
    GLTarget& operator=(const GLTarget&) = delete;

    // Objects live in block memory: deleting one runs its destructors only.
    static void* operator new(size_t size) { return AllocateMemory(unsigned(size)); }
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void*) {}
    static void operator delete(void*, void*) {}

    virtual void AddToLoadRepository() {}
    virtual void PreInitialize() {}
    virtual void InitializeGeometry() {}
    virtual void DestroyGeometry() {}
    virtual void Initialize() {}
    virtual void PostInitialize() {}
    virtual void PreSave() {}
    virtual void GetMemStats(GLMemStat& stat, unsigned version);
    virtual void Save(DataBufferIOHandler& io, unsigned version);
    virtual void PostSave() {}
    virtual void PreLoad() {}
    virtual void Load(DataBufferIOHandler& io, unsigned version);
    // True asks the engine for PostPostLoad once all objects are loaded.
    virtual bool PostLoad() { return false; }
    virtual void PostPostLoad() {}
    // By default: flags value 2 set. Classes override it to keep properties out of saves.
    virtual bool IsPropertySerializable(const GLPropertyDesc& property);
    virtual void Reset() {}
    virtual void AutoDump() {}

    // ---- classes and memory ------------------------------------------------------------
    // The root descriptor: empty name, never registered.
    static GLTargetDesc* GetDescStatic();
    static GLBlockAllocator* m_Allocator;
    static void* AllocateMemory(unsigned size);
    // Makes the engine the allocator and takes the memory of one object from it.
    static void* AllocateFor(GLEngine* engine, unsigned size);
    template <class T> static T* Allocate(GLBlockAllocator* allocator) {
        m_Allocator = allocator;
        return ::new (AllocateMemory(unsigned(sizeof(T)))) T;
    }
    // Enters a set-up descriptor into the registry (groups applied, class chain completed).
    static bool RegisterTarget(GLTargetDesc* desc);
    static GLTypeMap& GetRegistry();

    // ---- types by name -----------------------------------------------------------------
    // Splits "DiverterX16" into Diverter / DiverterX / 16 and "Timer3" into Timer / Timer
    // / 3. The parts refer into name, or are built in the global allocator.
    static void ParseTypeName(const GLStr& name, GLStr& base, GLStr& alternative, int& count);
    // The class of a type name (full name, then alternative, then base) and its size;
    // false with desc null when none matches.
    static bool FindType(const GLStr& name, GLTargetDesc*& desc, int& count);
    // The typeIndex of exactly the name, -1 when there is none.
    static int FindTypeIndex(const GLStr& name);
    // A new object of the named type, null for an unknown or abstract type.
    static GLTarget* Create(GLEngine* engine, const GLStr& typeName, const GLStr& id, bool initialize);
    // A new initialized object from the head of a ToString text ("[type]id = ...").
    static GLTarget* Parse(GLEngine* engine, const char* text);
    static GLTarget* Parse(GLEngine* engine, const GLStr& text);
    // Offers the id to the engine's item owner.
    void DuplicateCheck(const GLStr& objectId);

    // ---- connections -------------------------------------------------------------------
    // The connector of a signal; the empty connector when it is unconnected or the index
    // is out of range. Never null.
    GLConnector* GetConnection(unsigned signalIndex);
    // Appends a connector to the source's engine and points the source's table entry at
    // connectorIndex (the number of connectors the engine had). Answers false, changing
    // nothing, for a missing object, signal or slot, or when the engine is full.
    static bool Connect(GLTarget* source, const GLSignalDesc& signal, GLTarget* target,
                        const GLSlotDesc& slot, unsigned connectorIndex);
    static bool Connect(GLTarget* source, const GLStr& signalName, GLTarget* target, const GLStr& slotName,
                        unsigned connectorIndex);
    static bool Connect(GLTarget* source, int signalIndex, GLTarget* target, int slotIndex,
                        unsigned connectorIndex);
    // Emits: the value travels as a pointer; a void signal passes a pointer to a 64-bit 0.
    void EmitSignal(int signalIndex, const void* value) {
        GetConnection(unsigned(signalIndex))->_Call(this, value);
    }
    void EmitSignal(int signalIndex);
    template <class T> void EmitValue(int signalIndex, const T& value) { EmitSignal(signalIndex, &value); }

    // True when a class of the descriptor's chain has the name.
    static bool IsInstanceOf(const GLTargetDesc* desc, const Qo::PureString& name);

    // ---- attaching a new object --------------------------------------------------------
    // Engine, descriptor, id, size (multi-sizes clamped to the class's largest), the
    // connection table (all unconnected) and every property at its default.
    void Setup(GLEngine* engine, GLTargetDesc* desc, int size, const GLStr& id);
    // Setup and, when initialize is set, pre-, main and post-initialization.
    static GLTarget* InitTarget(GLEngine* engine, GLTarget* target, GLTargetDesc* desc, int size,
                                const GLStr& id, bool initialize);
    void CheckPreInitialized();
    void CheckInitialized();
    void CheckPostInitialized();
    void CheckGeometryInitialized();
    void CheckGeometryDestroyed();

    // ---- members by name and index -----------------------------------------------------
    // Exact byte comparison of the full name; -1 when there is none. The flag has no effect.
    int FindProperty(const Qo::PureString& name, bool unused = true) const;
    int FindSignal(const Qo::PureString& name, bool unused = true) const;
    int FindSlot(const Qo::PureString& name, bool unused = true) const;
    // The caller passes a valid index.
    GLPropertyDesc* GetProperty(int index) const;
    // Null for an index outside the property list.
    void* GetPropertyPointer(int index);
    // The value of the property with the full name, a zero value of T when there is none.
    template <class T> const T& GetProperty(const Qo::PureString& name, const GLStr& = GLStr()) {
        static const T zero{};
        const int index = FindProperty(name, true);
        const void* value = index >= 0 ? GetPropertyPointer(index) : nullptr;
        return value ? *static_cast<const T*>(value) : zero;
    }
    // Copies; the empty descriptor (index -1) outside the list. The slot's handler is bound
    // to this object.
    GLSignalDesc GetSignal(int index) const;
    GLSlotDesc GetSlot(int index);

    // Every property (with the flag: every one IsPropertySerializable lets through) back to
    // its provider's default.
    void SetPropertiesToDefault(bool serializableOnly);
    // The full rule of what is saved at a version.
    bool IsPropertySerializable(const GLPropertyDesc& property, unsigned version);
    // The class-level part of the rule: flags and both version ranges.
    static bool IsPropertySerializableStatic(const GLTargetDesc* desc, const GLPropertyDesc& property,
                                             unsigned version);
    int GetSerializableProprtyNum(unsigned version);

    // The text dump, in the engine's blocks.
    GLStr ToString();

    // Lowers the reference count; at 0 the object is destroyed. Answers the new count.
    int RemoveRef();
    void AddRef() { ++refCount; }

    // ---- fields, in this order -----------------------------------------------------------
    GLEngine* engine;
    GLTargetDesc* desc;
    unsigned char flags;
    // Counted holders (GLPtr); wide enough that many holders of one object never wrap it.
    unsigned refCount;
    unsigned char postPostLoadOrder;
    unsigned char resetOrder;
    unsigned short size;
    short objectIndex;
    GLStr id;
    // One entry per signal: the connector's position in the engine, 0xFFFF for none.
    unsigned short* connections;
    int connectionCount;
};

// A counted holder of an object made while the table runs.
template <class T> class GLPtr {
public:
    GLPtr() : m_Object(nullptr) {}
    explicit GLPtr(T* object) : m_Object(nullptr) { Set(object); }
    GLPtr(const GLPtr& other) : m_Object(nullptr) { Set(other.m_Object); }
    ~GLPtr() { Set(nullptr); }
    GLPtr& operator=(const GLPtr& other) {
        Set(other.m_Object);
        return *this;
    }

    void Set(T* object) {
        if (object == m_Object)
            return;
        if (object)
            object->AddRef();
        T* previous = m_Object;
        m_Object = object;
        if (previous)
            previous->RemoveRef();
    }
    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    bool operator==(const GLPtr& other) const { return m_Object == other.m_Object; }

private:
    T* m_Object;
};

// The class's interface cast: GL_INTERFACE_CAST(Counter, GLResource) inside the class
// defines GLResourceInterfaceCastFunction.
#define GL_INTERFACE_CAST(Class, InterfaceClass)                                                             \
    static InterfaceBase* InterfaceClass##InterfaceCastFunction(GLTarget* target) {                          \
        return static_cast<InterfaceClass*>(static_cast<Class*>(target));                                    \
    }

// An interface of the object as its class's cast table gives it; null when the class does
// not implement it.
template <class I> I* GLInterfaceCast(GLTarget* target) {
    if (!target || !target->desc)
        return nullptr;
    InterfaceBase* result = target->desc->interfaceCasts[I::StaticGetInterfaceID()](target);
    return static_cast<I*>(result);
}

// The index of a signal, filled in by the class's SetupTargetDesc.
#define GL_SIGNAL_INDEX(Name)                                                                                \
    static int& Signal##Name##Index() {                                                                      \
        static int index = -1;                                                                               \
        return index;                                                                                        \
    }
// The index of element 0 of an array of signals.
#define GL_SIGNAL_ARRAY_INDEX(Name)                                                                          \
    static int& Signal##Name##sIndex() {                                                                     \
        static int index = -1;                                                                               \
        return index;                                                                                        \
    }

// Inside the class: the per-class statics. m_<Class>Registered is set by the start-up
// registration of the class's source file.
#define GL_DECLARE_TARGET(Class)                                                                             \
public:                                                                                                      \
    static GLTargetDesc* GetDescStatic();                                                                    \
    static void SetupTargetDesc(GLTargetDesc& desc, bool* registered);                                       \
    static GLTarget* Create(GLEngine* engine, GLTargetDesc* desc, int size, const GLStr& id,                 \
                            bool initialize);                                                                \
    static bool m_##Class##Registered;

// In the class's source file: the registered flag and the descriptor built on first use.
// Every way of implementing a class (engine blocks, abstract, pooled) shares this half.
#define GL_IMPLEMENT_TARGET_DESC(Class)                                                                      \
    bool Class::m_##Class##Registered = false;                                                               \
    GLTargetDesc* Class::GetDescStatic() {                                                                   \
        static GLTargetDesc desc;                                                                            \
        static bool initialized = false;                                                                     \
        if (!initialized)                                                                                    \
            Class::SetupTargetDesc(desc, &initialized);                                                      \
        return &desc;                                                                                        \
    }

// In the class's source file: the descriptor and the creator of an object in engine blocks.
#define GL_IMPLEMENT_TARGET(Class)                                                                           \
    GL_IMPLEMENT_TARGET_DESC(Class)                                                                          \
    GLTarget* Class::Create(GLEngine* engine, GLTargetDesc* desc, int size, const GLStr& id,                 \
                            bool initialize) {                                                               \
        Class* object = ::new (GLTarget::AllocateFor(engine, unsigned(sizeof(Class)))) Class;                \
        return GLTarget::InitTarget(engine, object, desc, size, id, initialize);                             \
    }

// For classes that are only bases and cannot be made: Create answers null.
#define GL_IMPLEMENT_ABSTRACT_TARGET(Class)                                                                  \
    GL_IMPLEMENT_TARGET_DESC(Class)                                                                          \
    GLTarget* Class::Create(GLEngine*, GLTargetDesc*, int, const GLStr&, bool) {                             \
        return nullptr;                                                                                      \
    }
