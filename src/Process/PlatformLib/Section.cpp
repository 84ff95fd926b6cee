/*
 * Keeps section types by name and handles a section (reset, size, write, read, hash, row loading)
 * as walks over its descriptor's property list. On first use GetDescFor takes the lock, lets
 * GetRegistry run the queued registrations, then calls the class's set-up if still needed. Create
 * goes from type name to descriptor to creator. GetDataSize, Write and Read must keep one order
 * and one version test, because Section writes nothing between the values to tell them apart.
 */
#include "PlatformLib/Section.h"

#include "PlatformLib/Property.h"

namespace PlatformLib {

// ---- PropertyBase ---------------------------------------------------------------------

PropertyBase::PropertyBase() : m_minVersion(0), m_maxVersion(0), m_optional(false), m_index(-1) {}

PropertyBase::PropertyBase(int index, const Qo::PureString& name, const PropertySetter& setter,
                           const PropertyGetter& getter, unsigned short minVersion, unsigned short maxVersion,
                           bool optional)
    : m_minVersion(minVersion), m_maxVersion(maxVersion), m_optional(optional), m_index(index), m_name(name),
      m_setter(setter), m_getter(getter) {}

PropertyBase::~PropertyBase() {}

void PropertyBase::GetValueList(Qo::DynamicArray<Qo::String>&) const {}

bool PropertyBase::IsSerializable(int version) const {
    if (version < 0)
        return true;
    return m_minVersion <= version && version <= m_maxVersion;
}

bool PropertyBase::IsBasicProperty() const {
    return false;
}

bool PropertyBase::IsEqual(const void*, const Qo::PureString&) const {
    return false;
}

// ---- SectionDesc ----------------------------------------------------------------------

void SectionDesc::Begin(const SectionDesc& parent, bool* flag, const Qo::PureString& typeName,
                        int typeVersion, CreateFunction creator) {
    name = parent.name;
    version = parent.version;
    create = parent.create;
    // The pointers keep their places, so with three inherited properties NextIndex gives 3 to the
    // first one this class adds.
    properties = parent.properties;

    setupFlag = flag;
    name = typeName;
    version = typeVersion;
    create = creator;
}

int SectionDesc::AddProperty(PropertyBase* property) {
    properties.add(property);
    return properties.count - 1;
}

// ---- SectionRegistry ------------------------------------------------------------------

SectionRegistry::SectionRegistry() {
    m_map.Init(32);
}

SectionRegistry::~SectionRegistry() {}

SectionDesc* SectionRegistry::Get(const Qo::PureString& typeName) const {
    SectionDesc* desc = nullptr;
    if (!m_map.Find(typeName, desc))
        return nullptr;
    return desc;
}

bool SectionRegistry::Add(SectionDesc* desc) {
    SectionDesc* existing = Get(desc->name);
    if (existing)
        return existing == desc;
    m_map.InsertElement(desc->name) = desc;
    return true;
}

void SectionRegistry::Shutdown_AtExit() {
    m_map.Destroy();
}

// ---- STypeInitializer -----------------------------------------------------------------

STypeInitializer::STypeInitializer() : m_hasRun(false), m_running(false), m_count(0), m_done(0) {
    for (int i = 0; i < kMaxFunctions; ++i)
        m_functions[i] = nullptr;
}

bool STypeInitializer::Add(RegisterFunction function) {
    // Null is refused here because RunPending calls the entries untested.
    if (!function || m_count >= kMaxFunctions)
        return false;
    m_functions[m_count++] = function;
    return true;
}

void STypeInitializer::RunPending() {
    // A registration function comes back here through GetDescFor and GetRegistry; without this
    // return the inner call would run the later functions in the middle of the first one's set-up.
    if (m_running)
        return;
    m_hasRun = true;
    m_running = true;
    while (m_done < m_count) {
        RegisterFunction function = m_functions[m_done++];
        function();
    }
    m_running = false;
}

// ---- Section --------------------------------------------------------------------------

Section::Section() : m_desc(nullptr), m_allocator(nullptr) {}

Section::Section(const Qo::PureString& name, bool) : m_name(name), m_desc(nullptr), m_allocator(nullptr) {}

Section::Section(const Section& other)
    : ReferenceCountedObject(other), m_name(other.m_name), m_desc(other.m_desc), m_allocator(nullptr) {}

Section& Section::operator=(const Section& other) {
    if (this != &other) {
        m_name = other.m_name;
        m_desc = other.m_desc;
    }
    return *this;
}

Section::~Section() {}

void Section::OnFree() {
    if (!m_allocator) {
        delete this;
        return;
    }
    SerializerMemoryAllocator* allocator = m_allocator;
    // The allocator's block begins at the most derived object, which this cast finds even if
    // Section lies further in. It has to come before the destructor, which ends the object's
    // dynamic type; m_allocator is copied out first because its life ends there too.
    void* block = dynamic_cast<void*>(this);
    this->~Section();
    allocator->Free(block);
}

bool Section::Upgrade(int) {
    return true;
}

void Section::Initialize() {}

SectionDesc* Section::GetDescStatic() {
    // Already true, since the base has nothing to set up; the chain of parent lookups made for
    // Begin ends here.
    static bool s_setupFlag = true;
    static SectionDesc s_desc;
    if (!s_desc.setupFlag)
        s_desc.setupFlag = &s_setupFlag;
    return &s_desc;
}

PLock* Section::GetLock() {
    static PLock s_lock;
    return &s_lock;
}

SectionRegistry* Section::GetRegistry() {
    // The lock must be recursive: a pending function normally reaches RegisterSection, which locks
    // again and calls back here. RunPending returns at once in that inner call, so the set-up gets
    // its registry without starting the queue again.
    ScopedLock<PLock> lock(*GetLock());
    STypeInitializer::Get()->RunPending();
    static SectionRegistry s_registry;
    return &s_registry;
}

bool Section::RegisterSection(SectionDesc* desc) {
    ScopedLock<PLock> lock(*GetLock());
    SectionRegistry* registry = GetRegistry();
    if (desc->setupFlag)
        *desc->setupFlag = true;
    return registry->Add(desc);
}

bool Section::AddRegistration(STypeInitializer::RegisterFunction function) {
    ScopedLock<PLock> lock(*GetLock());
    // This bypasses GetRegistry so that queuing a class during static initialisation does not
    // start the pending set-ups.
    return STypeInitializer::Get()->Add(function);
}

SectionDesc* Section::GetDescFor(SectionDesc& desc, bool& setupFlag, void (*setup)(SectionDesc&, bool*)) {
    if (setupFlag)
        return &desc;
    ScopedLock<PLock> lock(*GetLock());
    // The pending start-up registrations may include this class: they run first, so the
    // descriptor is built once, in table order.
    GetRegistry();
    if (!setupFlag)
        setup(desc, &setupFlag);
    // A set-up that failed to register still leaves a usable descriptor; it is not built
    // again.
    setupFlag = true;
    return &desc;
}

RCOReference<Section> Section::Create(const Qo::PureString& typeName, const Qo::PureString& name, bool reset,
                                      SerializerMemoryAllocator* alloc) {
    SectionDesc* desc = GetRegistry()->Get(typeName);
    if (!desc || !desc->create)
        return RCOReference<Section>();
    return desc->create(name, reset, alloc);
}

void Section::SetupInstance(SectionDesc* desc, bool reset) {
    // The descriptor comes first, since Reset does nothing without it. Inside a constructor
    // Initialize resolves no further down than the class being constructed, so overrides in
    // classes derived from it are not called.
    m_desc = desc;
    if (reset)
        Reset();
    Initialize();
}

int Section::FindProperty(const Qo::PureString& name, bool) const {
    if (!m_desc)
        return -1;
    const Qo::DynamicArray<PropertyBase*>& list = m_desc->properties;
    for (int i = 0; i < list.count; ++i) {
        if (Qo::PureString(list[i]->GetName()) == name)
            return i;
    }
    return -1;
}

void Section::Reset() {
    if (!m_desc)
        return;
    const Qo::DynamicArray<PropertyBase*>& list = m_desc->properties;
    for (int i = 0; i < list.count; ++i)
        list[i]->ResetToDefault(this);
}

uint32_t Section::GetDataSize() const {
    if (!m_desc)
        return 0;
    const int version = m_desc->version;
    // The version byte is counted only when Write will emit it: version 1 with two 4-byte
    // properties in range gives 1 + 4 + 4 = 9.
    uint32_t size = version >= 0 ? 1 : 0;
    const Qo::DynamicArray<PropertyBase*>& list = m_desc->properties;
    for (int i = 0; i < list.count; ++i) {
        if (list[i]->IsSerializable(version))
            size += list[i]->GetSize(list[i]->GetStorage(this));
    }
    return size;
}

bool Section::Write(WriteBuffer& wb) const {
    if (!m_desc)
        return false;
    // Signed 64-bit arithmetic keeps a negative room below the needed size, where unsigned numbers
    // would wrap to a large value.
    const int64_t room = int64_t(wb.GetMaxLength()) - wb.GetWritePos();
    if (room < int64_t(GetDataSize()))
        return false;
    const int version = m_desc->version;
    if (version >= 0)
        wb.WriteUInt8(uint8_t(version));
    const Qo::DynamicArray<PropertyBase*>& list = m_desc->properties;
    for (int i = 0; i < list.count; ++i) {
        if (list[i]->IsSerializable(version))
            list[i]->Write(wb, list[i]->GetStorage(this));
    }
    return true;
}

bool Section::Read(ReadBuffer& rb) {
    if (!m_desc)
        return false;
    // At least one byte must remain, even for an unversioned section without properties.
    if (rb.GetReadPos() < 0 || rb.GetReadPos() >= rb.GetLength())
        return false;
    int version = m_desc->version;
    if (version >= 0) {
        version = rb.ReadUInt8();
        if (version > m_desc->version)
            return false;
    }
    const Qo::DynamicArray<PropertyBase*>& list = m_desc->properties;
    for (int i = 0; i < list.count; ++i) {
        PropertyBase* p = list[i];
        // For versioned sections this is the data's version, not the descriptor's. With a
        // descriptor at 3 and data of version 1, a property that starts at version 2 is skipped
        // and keeps its present value; data of version 4 was refused above.
        if (!p->IsSerializable(version))
            continue;
        if (!p->Read(rb, p->GetStorage(this))) {
            // A failed optional property ends the loop as a success: later ones keep their values
            // and Upgrade still runs. A failed required one returns false, and the properties read
            // before it are not rolled back.
            if (p->IsOptional())
                break;
            return false;
        }
    }
    return Upgrade(version);
}

void Section::ParseName(const Qo::PureString& full, Qo::String& name, Qo::String& type) {
    const int colon = full.firstIndexOf(Qo::PureString(":", 1));
    if (colon < 0) {
        name = full;
        type = Qo::String();
        return;
    }
    // For "Main:Score:2" the colon is at 4 of 12 characters, so name is "Main" and type takes the
    // 7 characters from 5, "Score:2".
    name = full.subString(0, colon);
    type = full.subString(colon + 1, full.getLength() - colon - 1);
}

bool Section::LoadFromDataSource(DataSource* ds) {
    if (!ds || !m_desc)
        return false;
    if (ds->GetRowCount() == 0)
        return true;
    const Qo::DynamicArray<PropertyBase*>& list = m_desc->properties;
    for (int i = 0; i < list.count; ++i) {
        PropertyBase* p = list[i];
        if (!p->LoadFromDataSource(ds, p->GetName(), p->GetStorage(this)))
            return false;
    }
    return true;
}

// Version ranges are not tested here, and a hash field is included, unlike in CalcHashInternal.
void Section::AddToHash(Hash& h) const {
    if (!m_desc)
        return;
    const Qo::DynamicArray<PropertyBase*>& list = m_desc->properties;
    for (int i = 0; i < list.count; ++i)
        list[i]->AddToHash(h, list[i]->GetStorage(this));
}

void Section::CalcHashInternal(uint32_t& hash, int& hashPropertyIndex) const {
    Hash h;
    hashPropertyIndex = -1;
    if (m_desc) {
        const Qo::DynamicArray<PropertyBase*>& list = m_desc->properties;
        for (int i = 0; i < list.count; ++i) {
            PropertyBase* p = list[i];
            const Qo::String& name = p->GetName();
            if (name.getLength() == 4 && name.compareIgnoreCase("Hash") == 0 &&
                p->GetSignature() == "UInt32") {
                // The hash field must stay out, or storing the result would change the next one.
                // Each match is skipped, so with matches at 2 and 5 neither is hashed and the
                // index ends at 5.
                hashPropertyIndex = i;
                continue;
            }
            p->AddToHash(h, p->GetStorage(this));
        }
    }
    hash = h.GetAsU32();
}

void Section::SetSectionHash() {
    uint32_t hash = 0;
    int index = -1;
    CalcHashInternal(hash, index);
    if (index < 0)
        return;
    PropertyBase* p = m_desc->properties[index];
    // The hash property is a 32-bit unsigned field (its signature says so).
    const unsigned int value = hash;
    // The setter reads the untyped address as its own value type, so value has to be an unsigned
    // int. Without a setter its bytes go straight into the field.
    if (p->GetSetter().IsSet())
        p->GetSetter()._Call(this, &value);
    else if (void* storage = p->GetStorage(this))
        memcpy(storage, &value, sizeof(value));
}

// ---- Serializer -----------------------------------------------------------------------

Serializer::Serializer() {}

int Serializer::FindSection(const Qo::PureString& name) const {
    for (int i = 0; i < count; ++i) {
        // A null entry is passed over, and of two sections with one name the earlier is found.
        const Section* s = items[i].Get();
        if (s && Qo::PureString(s->GetSectionName()) == name)
            return i;
    }
    return -1;
}

RCOReference<Section> Serializer::GetSection(const Qo::PureString& name) const {
    const int i = FindSection(name);
    return i < 0 ? RCOReference<Section>() : items[i];
}

} // namespace PlatformLib
