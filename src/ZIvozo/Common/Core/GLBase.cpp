/*
 * Describes table-logic classes at run time and builds, connects, saves and loads their objects
 * from those descriptions. A descriptor lists a class's slots, signals and properties;
 * registration sorts the properties and enters the descriptor in a registry shared by the process.
 * Creation looks up a type name, takes a size from it and calls the class's create function; Setup
 * then applies the property defaults. Saving stores the values that differ from those defaults,
 * behind a bitmap, and loading walks the same properties in the same order. A signal finds its
 * connector through the object's table of positions into the engine's connector list.
 */
#include "ZIvozo/Common/Core/GLBase.h"

#include <cstring>

#include "Qo/Fatal.h"
#include "Qo/OutputStream.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLMemStat.h"
#include "ZIvozo/Common/Core/GLRegistrationOrder.h"
#include "ZIvozo/Common/Core/GLUtils.h"

namespace {

// Both spellings of an empty argument end up as one text in slot and signal descriptors.
GLStr VoidAsVoid(const GLStr& type) {
    if (type == "GLVoid")
        return GLStr::Ref("void");
    return type;
}

// Rounds up to whole bytes: 0 properties need 0 bytes, 8 need 1 and 9 need 2.
unsigned BitmapBytes(int savedCount) {
    return unsigned(savedCount + 7) / 8;
}

} // namespace

// ---- descriptor records ------------------------------------------------------------------

GLPropertyDesc::GLPropertyDesc()
    : index(-1), arrayIndex(-1), provider(nullptr), flags(0), versionFrom(0), versionTo(0xFFFFFFFFu) {}

GLPropertyDesc::GLPropertyDesc(int index_, const GLStr& baseName_, int arrayIndex_, const GLStr& name_,
                               const GLSetter& setter_, const GLGetter& getter_,
                               GLPropertyValueProviderBase* provider_, int flags_, unsigned versionFrom_,
                               unsigned versionTo_)
    : index(index_), baseName(baseName_), arrayIndex(arrayIndex_), name(name_), setter(setter_),
      getter(getter_), provider(provider_), flags(flags_), versionFrom(versionFrom_), versionTo(versionTo_) {
    // The signature comes from the provider; a property without one keeps a default signature.
    if (provider)
        signature = provider->GetSignature();
}

GLSlotDesc::GLSlotDesc() : index(-1), arrayIndex(-1) {}

GLSlotDesc::GLSlotDesc(int index_, const GLStr& baseName_, int arrayIndex_, const GLStr& name_,
                       const GLSetter& handler_, const GLStr& argumentType_)
    : index(index_), baseName(baseName_), arrayIndex(arrayIndex_), name(name_), handler(handler_),
      argumentType(VoidAsVoid(argumentType_)) {}

GLSignalDesc::GLSignalDesc() : index(-1), arrayIndex(-1) {}

GLSignalDesc::GLSignalDesc(int index_, const GLStr& baseName_, int arrayIndex_, const GLStr& name_,
                           const GLStr& argumentType_)
    : index(index_), baseName(baseName_), arrayIndex(arrayIndex_), name(name_),
      argumentType(VoidAsVoid(argumentType_)) {}

// ---- interfaces --------------------------------------------------------------------------

int InterfaceBase::GetNextInterfaceID() {
    static int id = 0;
    // Ids are handed out from 0 and index a descriptor's interfaceCasts, so the last valid one is
    // maxInterfaces - 1.
    if (id >= GLConstants::maxInterfaces)
        Qo::fatal("InterfaceBase: more interfaces than a descriptor's cast table holds");
    return id++;
}

// ---- GLTargetDesc ------------------------------------------------------------------------

GLTargetDesc::GLTargetDesc(const GLStr& name_)
    : registeredFlag(nullptr), typeIndex(-1), versionFrom(0), versionTo(0xFFFFFFFFu), name(name_),
      createFunction(nullptr), isAbstract(1), noTypeManager(0), autoDumpOrder(0), maxSize(-1) {
    // Entries are never left null, so a cast can be called for an interface the class lacks and
    // answers null.
    for (int i = 0; i < GLConstants::maxInterfaces; ++i)
        interfaceCasts[i] = &NullInterfaceCastFunction;
}

InterfaceBase* GLTargetDesc::NullInterfaceCastFunction(GLTarget*) {
    return nullptr;
}

// Fields are copied one by one, so a field added to the descriptor needs a line here too, or
// SetupFrom will not pass it on to derived classes.
void GLTargetDesc::CopyFrom(const GLTargetDesc& other) {
    if (this == &other)
        return;
    registeredFlag = other.registeredFlag;
    typeIndex = other.typeIndex;
    versionFrom = other.versionFrom;
    versionTo = other.versionTo;
    name = other.name;
    createFunction = other.createFunction;
    isAbstract = other.isAbstract;
    noTypeManager = other.noTypeManager;
    autoDumpOrder = other.autoDumpOrder;
    multiSizes = other.multiSizes;
    classChain = other.classChain;
    slots = other.slots;
    signals = other.signals;
    properties = other.properties;
    interfaceNames = other.interfaceNames;
    propertyGroups = other.propertyGroups;
    for (int i = 0; i < GLConstants::maxInterfaces; ++i)
        interfaceCasts[i] = other.interfaceCasts[i];
    maxSize = other.maxSize;
}

// A derived class starts as a copy of its base and appends its own members, so base slots and
// signals keep their indices. The base has to be registered first: RegisterTarget puts it on the
// class chain, and the chain is copied here.
void GLTargetDesc::SetupFrom(const GLTargetDesc& base, bool* registered, const char* className,
                             GLCreateFunction create, bool abstractClass) {
    CopyFrom(base);
    // The base's groups took effect when it was registered, and the copied properties already
    // stand in that order.
    propertyGroups.removeAll();
    registeredFlag = registered;
    name = GLStr::Ref(className);
    createFunction = create;
    isAbstract = abstractClass ? 1 : 0;
    // The base's version range is not inherited, whereas the ranges of the copied properties are.
    versionFrom = 0;
    versionTo = 0xFFFFFFFFu;
}

// A negative argument means no size and is left out; 0 is kept as a size. The order of the list
// matters, because FindType takes the first entry as the default.
void GLTargetDesc::SetMultiSizes(int s1, int s2, int s3, int s4, int s5, int s6, int s7, int s8, int s9,
                                 int s10, int s11, int s12, int s13, int s14, int s15) {
    const int sizes[] = {s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14, s15};
    multiSizes.removeAll();
    for (int s : sizes) {
        if (s >= 0)
            multiSizes.add(s);
    }
}

// Answers -1 when no sizes are listed, which GetSizeLimit takes as having no bound from this side.
int GLTargetDesc::GetMaxMultiSize() const {
    int result = -1;
    for (int i = 0; i < multiSizes.count; ++i) {
        if (multiSizes[i] > result)
            result = multiSizes[i];
    }
    return result;
}

// With maxSize 4 and sizes 2 and 8 the limit is 4; without maxSize it is 8. Each result is capped
// at maxObjectSize, which is also the answer when neither is given.
int GLTargetDesc::GetSizeLimit() const {
    // A declared bound is the class's storage: it holds even where the listed sizes stop
    // below it (or would go beyond it).
    if (maxSize >= 0)
        return maxSize < GLConstants::maxObjectSize ? maxSize : GLConstants::maxObjectSize;
    const int largest = GetMaxMultiSize();
    if (largest >= 0)
        return largest < GLConstants::maxObjectSize ? largest : GLConstants::maxObjectSize;
    return GLConstants::maxObjectSize;
}

// Stores the pair without looking the names up. SortProperties applies it during RegisterTarget,
// so groups must be declared before that call.
void GLTargetDesc::GroupProperties(const char* anchor, const char* member) {
    PropertyPair& pair = propertyGroups.add();
    pair.first = GLStr::Ref(anchor);
    pair.second = GLStr::Ref(member);
}

// Places element k of a member array right behind element k of its anchor array. With A1, A2, B1,
// B2 at 0 to 3 and the pair (A, B), the keys are 0, 1001, 2 and 1003, which gives A1, B1, A2, B2.
void GLTargetDesc::SortProperties() {
    const int n = properties.count;
    if (propertyGroups.count == 0 || n == 0)
        return;
    Qo::DynamicArray<long long> keys;
    keys.resize(n);
    // The step of 1001 leaves a gap between neighbours into which grouped properties fall.
    for (int i = 0; i < n; ++i)
        keys[i] = (long long)i * 1001;
    for (int g = 0; g < propertyGroups.count; ++g) {
        const PropertyPair& pair = propertyGroups[g];
        long long anchor = -1;
        for (int i = 0; i < n; ++i) {
            // Array elements share a base name, so the first match is the anchor's element 0.
            if (properties[i].baseName == pair.first) {
                anchor = 1000LL * i;
                break;
            }
        }
        long long k = 0;
        for (int i = 0; i < n; ++i) {
            if (properties[i].baseName == pair.second)
                keys[i] = anchor + k++ * 1000 + i;
        }
    }
    // Stable insertion sort of the positions by key; the lists are short and sorted once.
    Qo::DynamicArray<int> order;
    order.resize(n);
    for (int i = 0; i < n; ++i) {
        int j = i;
        // A strict comparison, so equal keys keep their order.
        while (j > 0 && keys[order[j - 1]] > keys[i]) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = i;
    }
    Qo::DynamicArray<GLPropertyDesc> sorted;
    sorted.reserve(n);
    for (int i = 0; i < n; ++i) {
        GLPropertyDesc& entry = sorted.add(properties[order[i]]);
        // The index is rewritten to the new place. A number returned by AddProperty before the
        // sort may therefore no longer name the same property.
        entry.index = i;
    }
    properties = sorted;
}

// Empties the descriptor but does not free it. Its registered flag is cleared, and the cast table
// goes back to the null casts so that it stays callable.
void GLTargetDesc::Deinit() {
    if (registeredFlag)
        *registeredFlag = false;
    multiSizes.destroy();
    classChain.destroy();
    slots.destroy();
    signals.destroy();
    properties.destroy();
    interfaceNames.destroy();
    propertyGroups.destroy();
    for (int i = 0; i < GLConstants::maxInterfaces; ++i)
        interfaceCasts[i] = &NullInterfaceCastFunction;
    maxSize = -1;
}

// The digits are collected last first and then copied in reverse: 12 is gathered as 2, 1 and
// appended as 12. At most 240 characters of the base name and 10 digits fit the 256-byte buffer. A
// negative number is taken as 0.
GLStr GLTargetDesc::ElementName(const char* baseName, int number) {
    char buffer[256];
    int n = 0;
    for (const char* p = baseName; *p && n < 240; ++p)
        buffer[n++] = *p;
    char digits[12];
    int d = 0;
    unsigned value = unsigned(number < 0 ? 0 : number);
    do {
        digits[d++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (d > 0)
        buffer[n++] = digits[--d];
    return GLBlockAllocator::GetGlobalAllocator().Allocate(buffer, unsigned(n));
}

// The array index -1 marks a single member; its base name and name are the same text.
int GLTargetDesc::AddSlot(const char* slotName, const char* argumentType, const GLSetter& handler) {
    const int index = slots.count;
    const GLStr text = GLStr::Ref(slotName);
    slots.add(GLSlotDesc(index, text, -1, text, handler, GLStr::Ref(argumentType)));
    return index;
}

// Names count from firstNumber but the handler's index counts from 0: three elements from number 1
// are named 1 to 3 and carry the indices 0 to 2. Answers the index of the first element.
int GLTargetDesc::AddSlotArray(const char* baseName, int count, int firstNumber, const char* argumentType,
                               const GLSetter& handler) {
    const int first = slots.count;
    const GLStr base = GLStr::Ref(baseName);
    for (int k = 0; k < count; ++k) {
        GLSetter element = handler;
        element.index = (unsigned short)k;
        slots.add(GLSlotDesc(slots.count, base, k, ElementName(baseName, firstNumber + k), element,
                             GLStr::Ref(argumentType)));
    }
    return first;
}

// The index also goes into the caller's static, so the class can emit the signal without a search
// by name.
int GLTargetDesc::AddSignal(const char* signalName, const char* argumentType, int& indexStatic) {
    const int index = signals.count;
    indexStatic = index;
    const GLStr text = GLStr::Ref(signalName);
    signals.add(GLSignalDesc(index, text, -1, text, GLStr::Ref(argumentType)));
    return index;
}

// The static receives the first index; element k is the signal at that index plus k.
int GLTargetDesc::AddSignalArray(const char* baseName, int count, int firstNumber, const char* argumentType,
                                 int& indexStatic) {
    const int first = signals.count;
    indexStatic = first;
    const GLStr base = GLStr::Ref(baseName);
    for (int k = 0; k < count; ++k)
        signals.add(GLSignalDesc(signals.count, base, k, ElementName(baseName, firstNumber + k),
                                 GLStr::Ref(argumentType)));
    return first;
}

// The returned index holds until SortProperties runs, which may move the property.
int GLTargetDesc::AddProperty(const char* propertyName, const GLSetter& setter, const GLGetter& getter,
                              GLPropertyValueProviderBase* provider, int propertyFlags, unsigned from,
                              unsigned to) {
    const int index = properties.count;
    const GLStr text = GLStr::Ref(propertyName);
    properties.add(GLPropertyDesc(index, text, -1, text, setter, getter, provider, propertyFlags, from, to));
    return index;
}

int GLTargetDesc::AddPropertyArray(const char* baseName, int count, int firstNumber, const GLSetter& setter,
                                   const GLGetter& getter, GLPropertyValueProviderBase* provider,
                                   int propertyFlags, unsigned from, unsigned to) {
    const int first = properties.count;
    const GLStr base = GLStr::Ref(baseName);
    for (int k = 0; k < count; ++k) {
        GLSetter elementSetter = setter;
        GLGetter elementGetter = getter;
        // Setter and getter must carry the same element index, or a load would write another
        // element than a save reads. The provider is shared by the whole array.
        elementSetter.index = (unsigned short)k;
        elementGetter.index = (unsigned short)k;
        properties.add(GLPropertyDesc(properties.count, base, k, ElementName(baseName, firstNumber + k),
                                      elementSetter, elementGetter, provider, propertyFlags, from, to));
    }
    return first;
}

void GLTargetDesc::AddInterface(const char* interfaceName, int interfaceId, GLInterfaceCastFunction cast) {
    // The id is used as an array index below, so a bad one has to stop the program here.
    if (interfaceId < 0 || interfaceId >= GLConstants::maxInterfaces)
        Qo::fatal("GLTargetDesc: interface id outside the cast table");
    interfaceNames.add(GLStr::Ref(interfaceName));
    interfaceCasts[interfaceId] = cast ? cast : &NullInterfaceCastFunction;
}

// ---- GLTypeMap ---------------------------------------------------------------------------

GLTypeMap::GLTypeMap() {
    m_Map.Reserve(256);
}

GLTypeMap::~GLTypeMap() {}

void GLTypeMap::Add(GLTargetDesc* desc) {
    m_Map.Add(desc->name, desc);
}

GLTargetDesc* GLTypeMap::Find(const GLStr& name) {
    const int index = m_Map.Find(name);
    return index >= 0 ? m_Map[index].value : nullptr;
}

// Descriptors are emptied while the map can still reach them, then the map is cleared. The map
// does not delete them.
void GLTypeMap::Shutdown() {
    for (int i = 0; i < m_Map.GetCount(); ++i)
        m_Map[i].value->Deinit();
    m_Map.Clear();
}

// ---- GLTarget: classes and memory --------------------------------------------------------

GLBlockAllocator* GLTarget::m_Allocator = nullptr;

// The root descriptor, with no members of its own; the base of a class chain can start from it.
GLTargetDesc* GLTarget::GetDescStatic() {
    static GLTargetDesc desc;
    return &desc;
}

// The allocator is a static shared by all objects, so it must have been set, as AllocateFor does,
// before the first object is made.
void* GLTarget::AllocateMemory(unsigned bytes) {
    if (!m_Allocator)
        Qo::fatal("GLTarget: an object is made without an engine");
    return m_Allocator->AllocateMemory(bytes);
}

void* GLTarget::AllocateFor(GLEngine* owner, unsigned bytes) {
    // The engine stays the current allocator after this call, so later calls of AllocateMemory
    // also draw from it until another owner is set.
    m_Allocator = owner;
    return AllocateMemory(bytes);
}

// Built on first use, so it is ready even when static initializers in other source files register
// classes.
GLTypeMap& GLTarget::GetRegistry() {
    static GLTypeMap registry;
    return registry;
}

// Completes a descriptor: its members, groups and flags must be set before this call. The class
// adds itself at the end of the copied chain, so the chain runs from the base to the class itself.
bool GLTarget::RegisterTarget(GLTargetDesc* target) {
    GLTypeMap& registry = GetRegistry();
    if (target->registeredFlag)
        *target->registeredFlag = true;
    int saved = 0;
    // Counted whatever the versions of the properties are, so the bound holds for a save of each
    // version.
    for (int i = 0; i < target->properties.count; ++i) {
        if (target->properties[i].flags & GLConstants::propertyFlagSerializable)
            ++saved;
    }
    // The save bitmap has one bit per saved property.
    if (saved > GLConstants::maxSavedProperties)
        Qo::fatal("GLTarget: a class saves more properties than the save bitmap holds");
    target->SortProperties();
    target->classChain.add(target);
    registry.Add(target);
    return true;
}

// The chain holds the class and its registered bases, so a derived object also answers true to a
// base's name.
bool GLTarget::IsInstanceOf(const GLTargetDesc* target, const Qo::PureString& className) {
    if (!target)
        return false;
    for (int i = 0; i < target->classChain.count; ++i) {
        if (target->classChain[i]->name == className)
            return true;
    }
    return false;
}

// ---- GLTarget: objects -------------------------------------------------------------------

GLTarget::GLTarget()
    : engine(nullptr), desc(nullptr), flags(0), refCount(0), postPostLoadOrder(0),
      resetOrder(GLConstants::defaultResetOrder), size(0), objectIndex(-1), connections(nullptr),
      connectionCount(0) {}

GLTarget::~GLTarget() {
    // The table lives in the engine's blocks and goes with them.
    connections = nullptr;
    connectionCount = 0;
    id.Clear();
}

// Fills in an object that has been allocated but not yet set up. The class descriptor must be
// complete, since the size limit, the connection table and the defaults are taken from it.
void GLTarget::Setup(GLEngine* owner, GLTargetDesc* classDesc, int objectSize, const GLStr& objectId) {
    if (!owner || !classDesc)
        Qo::fatal("GLTarget::Setup: an object needs an engine and a class");
    engine = owner;
    desc = classDesc;
    // Owned ids are copied into the engine; references (readers copy into the engine
    // already, or name literals) are kept.
    if (objectId.GetMode() == GLStr::Mode_Owned)
        id = owner->Allocate(objectId.GetText(), unsigned(objectId.GetLength()));
    else
        id = objectId;
    // A size never exceeds its class's limit, so the save layout stays defined.
    const int limit = desc->GetSizeLimit();
    // Clamped in two steps before the narrowing below; a negative size becomes 0.
    if (objectSize > limit)
        objectSize = limit;
    if (objectSize < 0)
        objectSize = 0;
    size = (unsigned short)objectSize;

    connectionCount = desc->signals.count;
    connections = nullptr;
    // One 16-bit entry per signal, all starting as unconnected. A class without signals keeps a
    // null table and a count of 0.
    if (connectionCount > 0) {
        connections = static_cast<unsigned short*>(owner->AllocateMemory(unsigned(connectionCount) * 2));
        for (int i = 0; i < connectionCount; ++i)
            connections[i] = GLConstants::noConnection;
    }
    // Defaults go in last, when the engine, the size and the connection table are already in place
    // for the setters.
    for (int i = 0; i < desc->properties.count; ++i) {
        const GLPropertyDesc& property = desc->properties[i];
        if (property.provider)
            property.setter._Call(this, property.provider->GetDefaultValue());
    }
}

// The three stages run in this order on the one object. With initialize false they are left to the
// caller, who can then set up several objects before running them.
GLTarget* GLTarget::InitTarget(GLEngine* owner, GLTarget* target, GLTargetDesc* classDesc, int objectSize,
                               const GLStr& objectId, bool initialize) {
    target->Setup(owner, classDesc, objectSize, objectId);
    if (initialize) {
        target->CheckPreInitialized();
        target->CheckInitialized();
        target->CheckPostInitialized();
    }
    return target;
}

namespace {

// A set-up stage runs once: its flag is set when the stage returns.
template <class Stage> void RunStageOnce(unsigned char& flags, unsigned char flag, Stage stage) {
    if (flags & flag)
        return;
    // The flag is still clear while the stage runs, so a stage must not reach its own Check
    // function again, or it would run once more inside itself.
    stage();
    flags |= flag;
}

} // namespace

void GLTarget::CheckPreInitialized() {
    RunStageOnce(flags, Flag_PreInitialized, [this] { PreInitialize(); });
}

void GLTarget::CheckInitialized() {
    RunStageOnce(flags, Flag_Initialized, [this] { Initialize(); });
}

void GLTarget::CheckPostInitialized() {
    RunStageOnce(flags, Flag_PostInitialized, [this] { PostInitialize(); });
}

void GLTarget::CheckGeometryInitialized() {
    RunStageOnce(flags, Flag_GeometryInitialized, [this] { InitializeGeometry(); });
}

// Unlike the other stages, geometry can be undone: clearing the flag lets CheckGeometryInitialized
// build it again.
void GLTarget::CheckGeometryDestroyed() {
    if (!(flags & Flag_GeometryInitialized))
        return;
    DestroyGeometry();
    flags &= (unsigned char)~Flag_GeometryInitialized;
}

// ---- GLTarget: members -------------------------------------------------------------------

int GLTarget::FindProperty(const Qo::PureString& propertyName, bool) const {
    // Compares the full name with its element number, not the base name. The unnamed bool has no
    // effect here.
    for (int i = 0; i < desc->properties.count; ++i) {
        if (desc->properties[i].name == propertyName)
            return i;
    }
    return -1;
}

int GLTarget::FindSignal(const Qo::PureString& signalName, bool) const {
    for (int i = 0; i < desc->signals.count; ++i) {
        if (desc->signals[i].name == signalName)
            return i;
    }
    return -1;
}

int GLTarget::FindSlot(const Qo::PureString& slotName, bool) const {
    for (int i = 0; i < desc->slots.count; ++i) {
        if (desc->slots[i].name == slotName)
            return i;
    }
    return -1;
}

// The index must be valid; GetPropertyPointer is the variant that checks it. The result is the
// class's own record, so a change through it affects every object of the class.
GLPropertyDesc* GLTarget::GetProperty(int index) const {
    return &desc->properties[index];
}

void* GLTarget::GetPropertyPointer(int index) {
    if (index < 0 || index >= desc->properties.count)
        return nullptr;
    return desc->properties[index].getter._Call(this);
}

// A bad index, such as the -1 of a failed search, gives a record whose own index is -1, which
// Connect refuses.
GLSignalDesc GLTarget::GetSignal(int index) const {
    if (index < 0 || index >= desc->signals.count)
        return GLSignalDesc();
    return desc->signals[index];
}

GLSlotDesc GLTarget::GetSlot(int index) {
    if (index < 0 || index >= desc->slots.count)
        return GLSlotDesc();
    GLSlotDesc slot(desc->slots[index]);
    // Only the copy is bound to this object; the class's record is shared and stays unbound.
    slot.handler.object = this;
    return slot;
}

// With serializableOnly the flag alone decides; the object's size and the versions play no part.
void GLTarget::SetPropertiesToDefault(bool serializableOnly) {
    for (int i = 0; i < desc->properties.count; ++i) {
        const GLPropertyDesc& property = desc->properties[i];
        if (!property.provider)
            continue;
        if (serializableOnly && !IsPropertySerializable(property))
            continue;
        property.setter._Call(this, property.provider->GetDefaultValue());
    }
}

bool GLTarget::IsPropertySerializable(const GLPropertyDesc& property) {
    return (property.flags & GLConstants::propertyFlagSerializable) != 0;
}

// The size limits arrays: size 3 saves elements 0 to 2. A single property has the array index -1
// and passes at size 0 too.
bool GLTarget::IsPropertySerializable(const GLPropertyDesc& property, unsigned version) {
    return IsPropertySerializable(property) && property.arrayIndex < int(size) &&
           IsPropertySerializableStatic(desc, property, version);
}

// Needs no object. Both ends of a range count as inside, and the version must lie in the range of
// the class as well as that of the property.
bool GLTarget::IsPropertySerializableStatic(const GLTargetDesc* classDesc, const GLPropertyDesc& property,
                                            unsigned version) {
    return (property.flags & GLConstants::propertyFlagSerializable) != 0 &&
           classDesc->versionFrom <= version && version <= classDesc->versionTo &&
           property.versionFrom <= version && version <= property.versionTo;
}

// Must apply the same test as the loops in Save and Load, since it decides where the bitmap ends
// and the values begin.
int GLTarget::GetSerializableProprtyNum(unsigned version) {
    int count = 0;
    for (int i = 0; i < desc->properties.count; ++i) {
        if (IsPropertySerializable(desc->properties[i], version))
            ++count;
    }
    return count;
}

// ---- GLTarget: save, load, statistics ----------------------------------------------------

void GLTarget::Save(DataBufferIOHandler& io, unsigned version) {
    const unsigned bitmapBytes = BitmapBytes(GetSerializableProprtyNum(version));
    unsigned char bitmap[GLConstants::saveBitmapBytes] = {};
    const unsigned start = io.GetPosition();
    // Leaves room for the bitmap, whose bits are known only after the values are written. With 10
    // saved properties it takes 2 bytes; if the third and tenth differ from their defaults, these
    // are 0x04 and 0x02, followed by two values.
    io.SetPosition(start + bitmapBytes);
    int bit = 0;
    for (int i = 0; i < desc->properties.count; ++i) {
        const GLPropertyDesc& property = desc->properties[i];
        if (!IsPropertySerializable(property, version))
            continue;
        // The bit is used up before the checks below, so a property that is not written still
        // keeps its place in the bitmap.
        const int k = bit++;
        void* value = property.getter._Call(this);
        if (!value || !property.provider)
            continue;
        // A value equal to its default is left out, and Load puts the default back. Changing a
        // default therefore changes what existing saves load as.
        if (property.provider->Compare(value, property.provider->GetDefaultValue()) == 0)
            continue;
        bitmap[k / 8] |= (unsigned char)(1u << (k % 8));
        property.provider->SaveValue(io, value, version);
    }
    // The end is remembered and restored after the bitmap is filled in; otherwise the next record
    // would overwrite these values.
    const unsigned end = io.GetPosition();
    io.SetPosition(start);
    io.WriteBytes(bitmap, bitmapBytes);
    io.SetPosition(end);
}

// version is the one the data was saved with, as it decides which properties have bits. Outside
// the class's range nothing is read, which matches Save: it then counts no properties and writes
// no bytes.
void GLTarget::Load(DataBufferIOHandler& io, unsigned version) {
    if (version < desc->versionFrom || version > desc->versionTo)
        return;
    const unsigned bitmapBytes = BitmapBytes(GetSerializableProprtyNum(version));
    unsigned char bitmap[GLConstants::saveBitmapBytes] = {};
    // Missing bytes of a short record read as 0: those properties take their defaults.
    io.ReadBytes(bitmap, bitmapBytes);
    int bit = 0;
    for (int i = 0; i < desc->properties.count; ++i) {
        const GLPropertyDesc& property = desc->properties[i];
        if (!IsPropertySerializable(property, version))
            continue;
        const int k = bit++;
        if (!property.provider)
            continue;
        // A set bit makes the provider load straight into the storage that the getter gives,
        // without the setter; a clear bit passes the default through the setter.
        if (bitmap[k / 8] & (1u << (k % 8))) {
            void* value = property.getter._Call(this);
            if (value)
                property.provider->LoadValue(engine, io, value, version);
        } else {
            property.setter._Call(this, property.provider->GetDefaultValue());
        }
    }
}

// Follows the choices of Save but writes each value by itself to measure it. The class node gets
// the bitmap's bytes, and a child per property name gets the bytes of its values.
void GLTarget::GetMemStats(GLMemStat& stat, unsigned version) {
    const unsigned bitmapBytes = BitmapBytes(GetSerializableProprtyNum(version));
    GLMemStat* classNode = stat.GetChild(desc->name);
    classNode->Add(1, bitmapBytes);
    // One scratch area for the process: statistics are taken on one thread at a time.
    static unsigned char scratch[GLConstants::memStatScratchBytes];
    for (int i = 0; i < desc->properties.count; ++i) {
        const GLPropertyDesc& property = desc->properties[i];
        if (!IsPropertySerializable(property, version) || !property.provider)
            continue;
        void* value = property.getter._Call(this);
        if (!value || property.provider->Compare(value, property.provider->GetDefaultValue()) == 0)
            continue;
        // A new handler for each value starts at position 0, so its position afterwards is the
        // value's size.
        DataBufferIOHandler io(scratch, int(sizeof(scratch)));
        property.provider->SaveValue(io, value, version);
        classNode->GetChild(property.name)->Add(1, io.GetPosition());
    }
}

// ---- GLTarget: text and references -------------------------------------------------------

GLStr GLTarget::ToString() {
    // Writes the class name in brackets, the id and " = ", then one "name = value" line per
    // property between braces. ParseText can read the head line back.
    Qo::ArrayOutputStream<Qo::CompoundCharArray, char> out;
    out.writeSafe("[", 1);
    out.writeSafe(desc->name.GetText(), desc->name.GetLength());
    out.writeSafe("]", 1);
    out.writeSafe(id.GetText(), id.GetLength());
    out.writeSafe(" = \n{\n", 6);
    for (int i = 0; i < desc->properties.count; ++i) {
        const GLPropertyDesc& property = desc->properties[i];
        // Elements beyond the object's size are left out, as they are in a save.
        if (property.arrayIndex >= int(size))
            continue;
        out.writeSafe(property.name.GetText(), property.name.GetLength());
        out.writeSafe(" = ", 3);
        void* value = property.getter._Call(this);
        if (value && property.provider) {
            const GLStr text = property.provider->ToString(engine, value);
            out.writeSafe(text.GetText(), text.GetLength());
        }
        out.writeSafe("\n", 1);
    }
    out.writeSafe("}\n", 2);
    const int n = out.array.getCount();
    // The output is gathered into one run of characters before the engine copies it, so the
    // returned text does not depend on these local arrays.
    Qo::DynamicArray<char> text;
    text.resize(n);
    out.array.copyTo(text.items);
    return engine->Allocate(text.items, unsigned(n));
}

// The count is kept in a local, because refCount is gone once the object has deleted itself. After
// a result of 0 the pointer must not be used.
int GLTarget::RemoveRef() {
    const int count = int(--refCount);
    if (count == 0)
        delete this;
    return count;
}

// ---- type initializer --------------------------------------------------------------------

GLTypeInitializer& GLTypeInitializer::Get() {
    static GLTypeInitializer initializer;
    return initializer;
}

// The table has a fixed number of slots, so a class too many stops the program instead of being
// dropped.
void GLTypeInitializer::Add(const Entry& entry) {
    if (m_Count >= GLConstants::maxTypeRegistrars)
        Qo::fatal("GLTypeInitializer: more table-logic classes than registrar slots");
    m_Registrars[m_Count++] = entry;
}

// An entry of this kind has no list and no rank, so Order places it after the ranked classes.
void GLTypeInitializer::Register(GLTypeRegistrarFunction registrar) {
    Add(Entry{registrar, nullptr, nullptr, 0, -1});
}

// Only queues the classes; the descriptors are asked for later, in InitializeTypes. The position
// in the list is kept for ordering.
bool GLTypeInitializer::RegisterList(const GLTypeRegistrar* list, int count, const char* listName) {
    GLTypeInitializer& initializer = Get();
    for (int i = 0; i < count; ++i) {
        initializer.Add(Entry{list[i].getDesc, list[i].className, listName, i,
                              GLRegistrationOrder::Rank(list[i].className)});
        // Set on queueing, before the descriptor function has been called from here.
        if (list[i].registered)
            *list[i].registered = true;
    }
    return true;
}

namespace {

// Before: shared-list classes by their place; then the others by list name and position.
template <class E> bool OrdersBefore(const E& a, const E& b) {
    // If either class has a rank, ranks decide: 2 comes before 5, and a ranked class comes before
    // an unranked one.
    if (a.rank >= 0 || b.rank >= 0)
        return b.rank < 0 || (a.rank >= 0 && a.rank < b.rank);
    // Going by the list's name makes the result independent of the order in which the lists were
    // queued.
    const int byList = std::strcmp(a.listName ? a.listName : "", b.listName ? b.listName : "");
    if (byList != 0)
        return byList < 0;
    return a.position < b.position;
}

} // namespace

void GLTypeInitializer::Order() {
    // Nothing to do if no registrar has been added since the last sort; a later addition makes the
    // counts differ and sorts again.
    if (m_Ordered == m_Count)
        return;
    // Insertion sort, run once after start-up: stable and without allocation.
    for (int i = 1; i < m_Count; ++i) {
        const Entry entry = m_Registrars[i];
        int at = i;
        while (at > 0 && OrdersBefore(entry, m_Registrars[at - 1])) {
            m_Registrars[at] = m_Registrars[at - 1];
            --at;
        }
        m_Registrars[at] = entry;
    }
    m_Ordered = m_Count;
}

// Runs the queued descriptor functions in the sorted order and then numbers the types, so the
// classes must be queued beforehand for their type index to be set here.
void GLTypeInitializer::InitializeTypes() {
    if (m_Done)
        return;
    GLProfiler profiler;
    profiler.Start("Initializing types", false);
    Order();
    for (int i = 0; i < m_Count; ++i) {
        if (m_Registrars[i].getDesc)
            m_Registrars[i].getDesc();
    }
    GLMap<GLStr, GLTargetDesc*>& map = GLTarget::GetRegistry().GetMap();
    // Sorting must come before the numbering below, since the place in the map becomes the index
    // that FindTypeIndex answers.
    map.Sort();
    // Type indices follow the names' byte order, not the registration order.
    for (int i = 0; i < map.GetCount(); ++i)
        map[i].value->typeIndex = i;
    profiler.Stop("Types", m_Count);
}

// ---- types by name -----------------------------------------------------------------------

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits saturate instead of overflowing; sizes are clamped on creation anyway.
int DigitsValue(const char* text, int n) {
    int value = 0;
    for (int i = 0; i < n; ++i) {
        const int digit = text[i] - '0';
        // Tested before the multiplication: 214748364 followed by 7 gives 2147483647, the largest
        // int, while a following 8 would pass it and stays at that value.
        value = value > (0x7FFFFFFF - digit) / 10 ? 0x7FFFFFFF : value * 10 + digit;
    }
    return value;
}

} // namespace

// Splits a size out of a type name. FooX4 gives the base Foo, the alternative FooX and 4; FooX4Bar
// gives FooBar, FooBarX and 4; Foo12 gives Foo for both and 12. A name without a size is returned
// whole in both, with the count 0.
void GLTarget::ParseTypeName(const GLStr& name, GLStr& base, GLStr& alternative, int& count) {
    const char* text = name.GetText();
    const int n = name.GetLength();
    int x = -1;
    // Searches from the end, so the last X counts. An X in first place has no prefix and is not
    // taken as the size mark, so X5 goes through the plain digits branch below.
    for (int i = n - 1; i >= 0; --i) {
        if (text[i] == 'X') {
            x = i;
            break;
        }
    }
    count = 0;
    if (x >= 1) {
        int end = x + 1;
        while (end < n && IsDigit(text[end]))
            ++end;
        // An X without digits behind it is an ordinary letter of the name.
        if (end == x + 1) {
            base = name;
            alternative = name;
            return;
        }
        count = DigitsValue(text + x + 1, end - x - 1);
        if (end == n) {
            // Both refer into the text of name, so they must not be used after it is gone.
            base = GLStr::Ref(text, x);
            alternative = GLStr::Ref(text, x + 1);
            return;
        }
        // Prefix, tail, "X".
        const int tail = n - end;
        // For FooX4Bar the prefix and the tail have 3 characters each, so the buffer holds the 7
        // characters of FooBarX. The base is the same text without its last character.
        const int length = x + tail + 1;
        Qo::DynamicArray<char> buffer;
        buffer.resize(length);
        std::memcpy(buffer.items, text, size_t(x));
        std::memcpy(buffer.items + x, text + end, size_t(tail));
        buffer[length - 1] = 'X';
        alternative.Clear();
        // The buffer is local, so these two results own their text instead of referring to it.
        alternative.Set(buffer.items, unsigned(length));
        base.Clear();
        base.Set(buffer.items, unsigned(length - 1));
        return;
    }
    int start = n;
    while (start > 0 && IsDigit(text[start - 1]))
        --start;
    if (start == n) {
        base = name;
        alternative = name;
        return;
    }
    count = DigitsValue(text + start, n - start);
    base = GLStr::Ref(text, start);
    alternative = base;
}

// The full name is tried first, so a class whose own name ends in digits is found under it; the
// count still carries those digits. Next come the form with X and the bare base. On failure found
// is null.
bool GLTarget::FindType(const GLStr& name, GLTargetDesc*& found, int& count) {
    GLStr base;
    GLStr alternative;
    ParseTypeName(name, base, alternative, count);
    GLTypeMap& registry = GetRegistry();
    found = registry.Find(name);
    if (!found)
        found = registry.Find(alternative);
    if (!found)
        found = registry.Find(base);
    if (!found)
        return false;
    // A name without a size, or with size 0, takes the first size the class lists; a class that
    // lists none keeps 0.
    if (count == 0 && found->multiSizes.count > 0)
        count = found->multiSizes[0];
    return true;
}

int GLTarget::FindTypeIndex(const GLStr& name) {
    GLTargetDesc* found = GetRegistry().Find(name);
    return found ? found->typeIndex : -1;
}

// Answers null without an engine, for an unknown name and for a class without a create function,
// so callers must test the result.
GLTarget* GLTarget::Create(GLEngine* owner, const GLStr& typeName, const GLStr& objectId, bool initialize) {
    if (!owner)
        return nullptr;
    GLTargetDesc* found = nullptr;
    int count = 0;
    if (!FindType(typeName, found, count) || !found->createFunction)
        return nullptr;
    return found->createFunction(owner, found, count, objectId, initialize);
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result refers into text and lives no longer than it; a blank range gives an empty text.
GLStr Trimmed(const char* text, int begin, int end) {
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return GLStr::Ref(text + begin, end - begin);
}

// Uses the head line alone: "[FooX4] lamp = " makes an object of type FooX4 with the id lamp. The
// first "]" ends the search, so a "]" ahead of the first "[" gives null, as does a type that is
// blank.
GLTarget* ParseText(GLEngine* owner, const char* text, int n) {
    if (!owner || !text)
        return nullptr;
    int open = -1;
    int close = -1;
    for (int i = 0; i < n; ++i) {
        if (text[i] == '[' && open < 0)
            open = i;
        if (text[i] == ']') {
            close = i;
            break;
        }
    }
    if (open < 0 || close < 0)
        return nullptr;
    // The id runs from "]" to the "=" of the head line (or to the line's end).
    int end = close + 1;
    while (end < n && text[end] != '=' && text[end] != '\n')
        ++end;
    const GLStr type = Trimmed(text, open + 1, close);
    const GLStr idRef = Trimmed(text, close + 1, end);
    if (type.IsEmpty())
        return nullptr;
    // An owned id: the new object copies it into the engine.
    GLStr objectId;
    // idRef refers into the caller's text, and Setup would keep a reference as it is; an owned
    // copy makes it allocate the id in the engine.
    objectId.Set(idRef.GetText(), unsigned(idRef.GetLength()));
    return GLTarget::Create(owner, type, objectId, true);
}

} // namespace

GLTarget* GLTarget::Parse(GLEngine* owner, const char* text) {
    return text ? ParseText(owner, text, int(std::strlen(text))) : nullptr;
}

GLTarget* GLTarget::Parse(GLEngine* owner, const GLStr& text) {
    return ParseText(owner, text.GetText(), text.GetLength());
}

void GLTarget::DuplicateCheck(const GLStr& objectId) {
    if (engine)
        engine->SetItemOwner(*this, objectId, engine->GetDiridVersion() < 7);
}

// ---- connections -------------------------------------------------------------------------

GLConnector* GLConnector::GetEmpty() {
    // One shared connector without a target, whose _Call does nothing. GetConnection returns it
    // where there is no connection, so its callers need no null check.
    static GLConnector empty;
    return &empty;
}

void GLConnector::_Call(GLTarget*, const void* value) const {
    if (!target)
        return;
    const GLTargetDesc* classDesc = target->desc;
    if (!classDesc || slot >= unsigned(classDesc->slots.count))
        return;
    GLEngine* owner = target->engine;
    // A refused delivery is dropped without calling the slot. A successful EnterDelivery must be
    // matched by LeaveDelivery, so no return may be added between the two.
    if (owner && !owner->EnterDelivery())
        return;
    // The target is passed in, so the class's shared handler serves its objects without the bound
    // copy that GetSlot makes.
    classDesc->slots.items[slot].handler._Call(target, value);
    if (owner)
        owner->LeaveDelivery();
}

GLConnector* GLTarget::GetConnection(unsigned signalIndex) {
    // As an unsigned number a negative index becomes very large and fails this test too.
    if (signalIndex >= unsigned(connectionCount) || !engine)
        return GLConnector::GetEmpty();
    const unsigned short position = connections[signalIndex];
    Qo::DynamicArray<GLConnector>& connectors = engine->GetConnectors();
    if (position == GLConstants::noConnection || position >= unsigned(connectors.count))
        return GLConnector::GetEmpty();
    return &connectors.items[position];
}

void GLTarget::EmitSignal(int signalIndex) {
    // Signals without a value still pass a pointer. Eight zero bytes let a slot read an argument
    // of up to that width and get 0.
    static const long long zero = 0;
    GetConnection(unsigned(signalIndex))->_Call(this, &zero);
}

// connectorIndex is stored as given, so it must be the place the new connector takes in the
// engine's list, which is the list's count before the call. The table holds one position per
// signal, so the latest Connect for a signal decides which connector is called.
bool GLTarget::Connect(GLTarget* source, const GLSignalDesc& signal, GLTarget* target, const GLSlotDesc& slot,
                       unsigned connectorIndex) {
    if (!source || !target || !source->engine || signal.index < 0 || slot.index < 0)
        return false;
    // The signal must fit the source's table and the slot the target's class, because both indices
    // are stored and used later for lookup.
    if (signal.index >= source->connectionCount || !target->desc || slot.index >= target->desc->slots.count)
        return false;
    Qo::DynamicArray<GLConnector>& connectors = source->engine->GetConnectors();
    // The table entries are 16-bit and 0xFFFF means none.
    if (connectors.count >= GLConstants::maxConnectors)
        return false;
    connectors.add(GLConnector(target, (unsigned short)signal.index, (unsigned short)slot.index));
    source->connections[signal.index] = (unsigned short)connectorIndex;
    return true;
}

bool GLTarget::Connect(GLTarget* source, const GLStr& signalName, GLTarget* target, const GLStr& slotName,
                       unsigned connectorIndex) {
    if (!source || !target || !source->desc || !target->desc)
        return false;
    // An unknown name becomes -1 in the search and then a record with index -1, which the Connect
    // below refuses, so the names need no check here.
    const GLSignalDesc signal = source->GetSignal(source->FindSignal(signalName));
    const GLSlotDesc slot = target->GetSlot(target->FindSlot(slotName));
    return Connect(source, signal, target, slot, connectorIndex);
}

bool GLTarget::Connect(GLTarget* source, int signalIndex, GLTarget* target, int slotIndex,
                       unsigned connectorIndex) {
    if (!source || !target || !source->desc || !target->desc)
        return false;
    // Indices outside the class are caught the same way: GetSignal and GetSlot answer empty
    // records for them.
    return Connect(source, source->GetSignal(signalIndex), target, target->GetSlot(slotIndex),
                   connectorIndex);
}
