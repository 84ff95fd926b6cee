#pragma once

// Sections: versioned records of typed fields that describe themselves. Each section class
// has one static descriptor listing its properties in declaration order; writing, reading,
// hashing and the text and row-source forms are walks over that list.
//
// A section class X (directly or indirectly derived from Section) is written as:
//
//     class ScoreSection : public PlatformLib::Section {
//         PLATFORMLIB_SECTION(ScoreSection, PlatformLib::Section)
//     public:
//         ScoreSection(const Qo::PureString& name = Qo::PureString(), bool reset = true)
//             : Section(name, false) { SetupInstance(GetDescStatic(), reset); }
//         PLATFORMLIB_SECTION_FIELD(unsigned int, Points)
//     };
//
// and in its source file:
//
//     PLATFORMLIB_SECTION_IMPLEMENT(ScoreSection)
//     void ScoreSection::SetupSectionDesc(PlatformLib::SectionDesc& desc, bool* setupFlag) {
//         desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "Score", 1, &Create);
//         static PlatformLib::UInt32Property points(desc.NextIndex(), "Points", &ScoreSection::m_Points,
//                                                   &ScoreSection::SetPoints, &ScoreSection::GetPoints, 0u);
//         desc.AddProperty(&points);
//         Section::RegisterSection(&desc);
//     }
//     static bool s_scoreRegistered = ScoreSection::Register(); // creatable by type name

#include "PlatformLib/ConfigFile.h"
#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/Hash.h"
#include "PlatformLib/HashMap.h"
#include "PlatformLib/PLock.h"
#include "PlatformLib/ReferenceCountedObject.h"
#include "PlatformLib/Service.h"
#include "PlatformLib/Singleton.h"

#include "Qo/Array.h"
#include "Qo/String.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <new>

namespace PlatformLib {

class Section;
class SectionDesc;
class SectionRegistry;

// A source of rows whose columns are read by name as text. Nothing in the program
// implements one; the properties and Section::LoadFromDataSource read through it.
class DataSource {
public:
    virtual ~DataSource() {}
    virtual void MoveFirst() = 0;
    virtual void MoveNext() = 0;
    virtual int GetRowCount() = 0;
    virtual bool IsNull(const Qo::PureString& column) = 0;
    virtual Qo::PureString GetString(const Qo::PureString& column) = 0;
};

// Memory for sections made by Section::Create. A section placed in such memory gives it
// back through Free when its last reference goes.
class SerializerMemoryAllocator {
public:
    virtual void* Allocate(size_t size) = 0;
    virtual void Free(void* memory) = 0;
    virtual ~SerializerMemoryAllocator() {}
};

namespace SectionPrivate {
// Member function pointers of any class are kept in raw storage of this size.
typedef void (Section::*AnyMemberFunction)();
const int kMemberFunctionSize = sizeof(AnyMemberFunction);
} // namespace SectionPrivate

// A section class's setter for one field: a member function taking the value by const
// reference, called on a section with the value at an untyped address.
class PropertySetter {
public:
    PropertySetter() : m_call(nullptr) { memset(m_function, 0, sizeof(m_function)); }

    template <class X, class T> PropertySetter(void (X::*setter)(const T&)) {
        static_assert(sizeof(setter) <= sizeof(m_function), "member function pointer too large");
        memset(m_function, 0, sizeof(m_function));
        memcpy(m_function, &setter, sizeof(setter));
        m_call = setter ? &Call<X, T> : nullptr;
    }

    bool IsSet() const { return m_call != nullptr; }
    // Nothing happens without a setter.
    void _Call(Section* s, const void* value) const {
        if (m_call)
            m_call(m_function, s, value);
    }

private:
    template <class X, class T>
    static void Call(const unsigned char* function, Section* s, const void* value) {
        void (X::*setter)(const T&);
        memcpy(&setter, function, sizeof(setter));
        (static_cast<X*>(s)->*setter)(*static_cast<const T*>(value));
    }

    alignas(void*) unsigned char m_function[SectionPrivate::kMemberFunctionSize];
    void (*m_call)(const unsigned char*, Section*, const void*);
};

// A section class's getter for one field (returns the value by const reference).
class PropertyGetter {
public:
    PropertyGetter() : m_call(nullptr) { memset(m_function, 0, sizeof(m_function)); }

    template <class X, class T> PropertyGetter(const T& (X::*getter)() const) {
        static_assert(sizeof(getter) <= sizeof(m_function), "member function pointer too large");
        memset(m_function, 0, sizeof(m_function));
        memcpy(m_function, &getter, sizeof(getter));
        m_call = getter ? &Call<X, T> : nullptr;
    }

    bool IsSet() const { return m_call != nullptr; }
    // The address of the value the getter returns; null without a getter.
    const void* _Call(const Section* s) const { return m_call ? m_call(m_function, s) : nullptr; }

private:
    template <class X, class T> static const void* Call(const unsigned char* function, const Section* s) {
        const T& (X::*getter)() const;
        memcpy(&getter, function, sizeof(getter));
        return &(static_cast<const X*>(s)->*getter)();
    }

    alignas(void*) unsigned char m_function[SectionPrivate::kMemberFunctionSize];
    const void* (*m_call)(const unsigned char*, const Section*);
};

// One serialisable field of a section class. Property objects are static, built once per
// class and field; the untyped operations take the address of the field's storage.
class PropertyBase {
public:
    static const unsigned short kOpenEnded = 0xFFFF;

    // An inner property of a composite kind: no name, no index, no field, range 0 to 0.
    PropertyBase();
    PropertyBase(int index, const Qo::PureString& name, const PropertySetter& setter,
                 const PropertyGetter& getter, unsigned short minVersion, unsigned short maxVersion,
                 bool optional);
    virtual ~PropertyBase();
    PropertyBase(const PropertyBase&) = delete;
    PropertyBase& operator=(const PropertyBase&) = delete;

    virtual void GetValueList(Qo::DynamicArray<Qo::String>& list) const;
    virtual Qo::PureString GetSignature() const = 0;
    // True for a negative version; otherwise whether the version lies in the range.
    virtual bool IsSerializable(int version) const;
    virtual const void* GetDefaultValue() const = 0;
    virtual void ResetToDefault(Section* s) const = 0;
    virtual bool IsValid(const void* storage) const = 0;
    virtual bool IsBasicProperty() const;
    virtual Qo::String ToString(const void* storage) const = 0;
    // Whether text parses as a value.
    virtual bool IsValid(const Qo::PureString& text) const = 0;
    virtual bool IsEqual(const void* storage, const Qo::PureString& text) const;
    virtual void SaveToConfig(ConfigFile& file, const Qo::PureString& name, const void* storage) const = 0;
    virtual bool LoadFromConfig(ConfigPosition pos, void* storage) const = 0;
    virtual bool LoadFromDataSource(DataSource* ds, const Qo::PureString& name, void* storage) const = 0;
    // Bytes of the binary form.
    virtual uint32_t GetSize(const void* storage) const = 0;
    virtual void Write(WriteBuffer& wb, const void* storage) const = 0;
    virtual bool Read(ReadBuffer& rb, void* storage) const = 0;
    virtual void AddToHash(Hash& h, const void* storage) const = 0;
    // The field's storage inside s (a section of the property's class); null for an inner
    // property, which has no field.
    virtual void* GetStorage(Section* s) const = 0;

    const void* GetStorage(const Section* s) const { return GetStorage(const_cast<Section*>(s)); }

    int GetIndex() const { return m_index; }
    const Qo::String& GetName() const { return m_name; }
    unsigned short GetMinVersion() const { return m_minVersion; }
    unsigned short GetMaxVersion() const { return m_maxVersion; }
    bool IsOptional() const { return m_optional; }
    const PropertySetter& GetSetter() const { return m_setter; }
    const PropertyGetter& GetGetter() const { return m_getter; }

protected:
    unsigned short m_minVersion;
    unsigned short m_maxVersion;
    bool m_optional;
    int m_index;
    Qo::String m_name;
    PropertySetter m_setter;
    PropertyGetter m_getter;
};

// The description of one section class: its type name, binary version, creator and
// properties (the parent class's first).
class SectionDesc {
public:
    typedef RCOReference<Section> (*CreateFunction)(const Qo::PureString& name, bool reset,
                                                    SerializerMemoryAllocator* alloc);

    SectionDesc() : setupFlag(nullptr), version(1), create(nullptr) {}
    SectionDesc(const SectionDesc&) = delete;
    SectionDesc& operator=(const SectionDesc&) = delete;

    // The first step of a class's set-up: the parent's name, version, creator and a shallow
    // copy of its property list, then this class's flag, type name, version and creator.
    void Begin(const SectionDesc& parent, bool* flag, const Qo::PureString& typeName, int typeVersion,
               CreateFunction creator);
    // The index the next property gets.
    int NextIndex() const { return properties.count; }
    // Appends the property; returns its position.
    int AddProperty(PropertyBase* property);

    bool* setupFlag;
    Qo::String name;
    // 0 to 255; negative: no version byte.
    int version;
    CreateFunction create;
    Qo::DynamicArray<PropertyBase*> properties;
};

// Type name -> descriptor of every registered section class.
class SectionRegistry : public Shutdownable {
public:
    SectionRegistry();
    ~SectionRegistry() override;

    SectionDesc* Get(const Qo::PureString& typeName) const;
    // False (nothing added) when another descriptor has the name already.
    bool Add(SectionDesc* desc);
    int GetCount() const { return m_map.GetCount(); }

    void Shutdown_AtExit() override;

private:
    HashMap<Qo::String, SectionDesc*> m_map;
};

// The start-up table of registration functions (each a class's GetDescStatic). Classes
// add themselves during static initialisation; the first Section::GetRegistry runs them in
// the order they were added, and a later one runs any added since. Each runs once.
class STypeInitializer : public Singleton<STypeInitializer> {
public:
    typedef SectionDesc* (*RegisterFunction)();
    static const int kMaxFunctions = 512;

    STypeInitializer();

    // False (refused) when the table is full.
    bool Add(RegisterFunction function);
    // Runs the functions not run yet, in table order. A call made from inside one of them
    // returns at once.
    void RunPending();

    bool HasRun() const { return m_hasRun; }
    int GetCount() const { return m_count; }
    // The function at that place in the table; null outside it.
    RegisterFunction GetFunction(int index) const {
        return index >= 0 && index < m_count ? m_functions[index] : nullptr;
    }

private:
    bool m_hasRun;
    bool m_running;
    int m_count;
    int m_done;
    RegisterFunction m_functions[kMaxFunctions];
};

class Section : public ReferenceCountedObject {
public:
    Section();
    // The name is stored; reset is applied by the derived class's constructor.
    Section(const Qo::PureString& name, bool reset);
    // A copy is a new object: the name and descriptor are copied, the count starts at 0.
    Section(const Section& other);
    Section& operator=(const Section& other);
    ~Section() override;

    void OnFree() override;

    // Called after a binary read with the data's version (the descriptor's negative
    // version for unversioned data).
    virtual bool Upgrade(int version);
    virtual void Initialize();

    // The base description: no name, version 1, no creator, no properties. Never registered.
    static SectionDesc* GetDescStatic();
    // Runs the pending start-up registrations, then returns the one registry.
    static SectionRegistry* GetRegistry();
    // The recursive lock of registration.
    static PLock* GetLock();
    // Marks the descriptor set up and enters it under its type name; false when the name
    // belongs to another descriptor already (the descriptor is usable, not creatable).
    static bool RegisterSection(SectionDesc* desc);
    // A new section of the registered type, or null for an unknown type.
    static RCOReference<Section> Create(const Qo::PureString& typeName, const Qo::PureString& name,
                                        bool reset, SerializerMemoryAllocator* alloc);
    // Adds a class's GetDescStatic to the start-up table; false when the table is full.
    static bool AddRegistration(STypeInitializer::RegisterFunction function);

    // Index of the first property of exactly that name; -1 when none.
    int FindProperty(const Qo::PureString& name, bool unused = false) const;
    // Every property to its default, through the setters.
    void Reset();

    // Size of the binary form: the version byte and the properties of this version.
    uint32_t GetDataSize() const;
    // False, nothing written, when the buffer's free room is smaller than GetDataSize().
    bool Write(WriteBuffer& wb) const;
    // False at the end of the data, for a version above the descriptor's, and on the first
    // failing property that is not optional (a failing optional one ends the read).
    bool Read(ReadBuffer& rb);

    // "name:type" -> name and type (cut at the first ':'); without ':' the type is empty.
    static void ParseName(const Qo::PureString& full, Qo::String& name, Qo::String& type);

    // The text form: a struct keyed "name:type" holding one entry per property (no struct
    // when name is empty).
    void SaveToConfig(ConfigFile& file, const Qo::PureString& name) const;
    // Loads the children of pos by property name; false on a type mismatch in the key or a
    // failing property. A position that is not the root renames the section.
    bool LoadFromConfig(ConfigPosition pos);
    // Each property from its column of the current row; true without rows.
    bool LoadFromDataSource(DataSource* ds);

    // Every property's hash bytes, in list order.
    void AddToHash(Hash& h) const;
    // The hash of every property except the hash property: the last one named "Hash" in
    // any letter case whose signature is "UInt32" (its index, or -1).
    void CalcHashInternal(uint32_t& hash, int& hashPropertyIndex) const;
    // Stores the hash through the hash property's setter (nothing without one).
    void SetSectionHash();

    // The instance name (named apart from the accessors of fields, which may be "Name").
    const Qo::String& GetSectionName() const { return m_name; }
    void SetSectionName(const Qo::PureString& name) { m_name = name; }
    SectionDesc* GetDesc() const { return m_desc; }

    // Builds (once) and returns a class's descriptor; used by PLATFORMLIB_SECTION_IMPLEMENT.
    static SectionDesc* GetDescFor(SectionDesc& desc, bool& setupFlag, void (*setup)(SectionDesc&, bool*));

    // Makes an X with (name, reset), in the allocator's memory when one is given.
    template <class X>
    static RCOReference<Section> CreateInstance(const Qo::PureString& name, bool reset,
                                                SerializerMemoryAllocator* alloc) {
        if (!alloc)
            return RCOReference<Section>(new X(name, reset));
        void* memory = alloc->Allocate(sizeof(X));
        if (!memory)
            return RCOReference<Section>();
        X* section = ::new (memory) X(name, reset);
        static_cast<Section*>(section)->m_allocator = alloc;
        return RCOReference<Section>(section);
    }

protected:
    // The derived constructor's last step: the descriptor, the defaults when reset, then
    // Initialize.
    void SetupInstance(SectionDesc* desc, bool reset);

private:
    Qo::String m_name;
    SectionDesc* m_desc;
    SerializerMemoryAllocator* m_allocator;
};

// Sections loaded together from configuration text, in load order. Loading keeps the text
// it read for the serializer's life, so constant-string fields stay valid.
class Serializer : public Qo::DynamicArray<RCOReference<Section>> {
public:
    Serializer();
    ~Serializer();
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    int FindSection(const Qo::PureString& name) const;
    RCOReference<Section> GetSection(const Qo::PureString& name) const;
    // No type check: the caller names a section whose class it knows.
    template <class T> RCOReference<T> GetSection(const Qo::PureString& name) const {
        RCOReference<Section> s = GetSection(name);
        return RCOReference<T>(static_cast<T*>(s.Get()));
    }

    // Each child keyed "name:type" creates or updates the section of that name; unknown
    // types, keys without a type and keys naming a section of another type are skipped.
    bool LoadFromConfig(ConfigPosition pos);
    bool LoadFromConfigMemory(ReadBuffer& rb);
    // False when the file cannot be read.
    bool LoadFromConfigFile(const Qo::PureString& path);

private:
    Qo::DynamicArray<ConfigFile*> m_texts;
};

} // namespace PlatformLib

// Declarations every section class carries (in its class body).
#define PLATFORMLIB_SECTION(Class, Parent)                                                                   \
public:                                                                                                      \
    typedef Parent ParentSection;                                                                            \
    static PlatformLib::SectionDesc* GetDescStatic();                                                        \
    static void SetupSectionDesc(PlatformLib::SectionDesc& desc, bool* setupFlag);                           \
    static PlatformLib::RCOReference<PlatformLib::Section> Create(                                           \
        const Qo::PureString& name, bool reset, PlatformLib::SerializerMemoryAllocator* alloc);              \
    static bool Register();                                                                                  \
                                                                                                             \
private:

// The matching definitions (in the class's source file, at global scope).
#define PLATFORMLIB_SECTION_IMPLEMENT(Class)                                                                 \
    PlatformLib::SectionDesc* Class::GetDescStatic() {                                                       \
        static bool s_setupFlag = false;                                                                     \
        static PlatformLib::SectionDesc s_desc;                                                              \
        return PlatformLib::Section::GetDescFor(s_desc, s_setupFlag, &Class::SetupSectionDesc);              \
    }                                                                                                        \
    PlatformLib::RCOReference<PlatformLib::Section> Class::Create(                                           \
        const Qo::PureString& name, bool reset, PlatformLib::SerializerMemoryAllocator* alloc) {             \
        return PlatformLib::Section::CreateInstance<Class>(name, reset, alloc);                              \
    }                                                                                                        \
    bool Class::Register() {                                                                                 \
        return PlatformLib::Section::AddRegistration(&Class::GetDescStatic);                                 \
    }

// A class's SetupSectionDesc written as a list, for sections whose properties are all fields of
// the class: PLATFORMLIB_SECTION_BEGIN(Class, "TypeName"), one PLATFORMLIB_SECTION_PROPERTY(Kind,
// Name, [default, versions...]) per field (built once, appended in order), PLATFORMLIB_SECTION_END.
#define PLATFORMLIB_SECTION_BEGIN(Class, TypeName)                                                           \
    PLATFORMLIB_SECTION_IMPLEMENT(Class)                                                                     \
    void Class::SetupSectionDesc(PlatformLib::SectionDesc& desc, bool* setupFlag) {                          \
        typedef Class S;                                                                                     \
        desc.Begin(*ParentSection::GetDescStatic(), setupFlag, TypeName, 1, &Create);

#define PLATFORMLIB_SECTION_PROPERTY(Kind, Name, ...)                                                        \
    static Kind s_##Name(desc.NextIndex(), #Name, &S::m_##Name, &S::Set##Name, &S::Get##Name,                \
                         ##__VA_ARGS__);                                                                     \
    desc.AddProperty(&s_##Name);

#define PLATFORMLIB_SECTION_END                                                                              \
    PlatformLib::Section::RegisterSection(&desc);                                                            \
    }

// A field with its setter and getter: m_Name, SetName(const Type&), GetName().
#define PLATFORMLIB_SECTION_FIELD(Type, Name)                                                                \
public:                                                                                                      \
    void Set##Name(const Type& value) {                                                                      \
        m_##Name = value;                                                                                    \
    }                                                                                                        \
    const Type& Get##Name() const {                                                                          \
        return m_##Name;                                                                                     \
    }                                                                                                        \
    Type m_##Name;
