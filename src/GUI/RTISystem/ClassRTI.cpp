/*
 * Records describe classes at run time, so that objects known only as a pointer and a record can
 * be read, written, called, viewed as interfaces and destroyed by name. Each record registers
 * itself when it is constructed. Initialize later has the concrete ones fill their property lists
 * and then build a script class from them, so the script VM has to be open by then. After that,
 * configuration entries and script calls take the same path: find the object's record, find the
 * property by name in it, and let the property move the value.
 */
#include "GUI/RTISystem/ClassRTI.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Qo/Config.h"
#include "Qo/Fatal.h"

#include <cstring>

// ---- cObjectPtr ----

void cObjectPtr::SerializeFrom(const Qo::ConfigNode& node, bool split, cConfigSerializer* serializer) const {
    if (rti)
        rti->SerializeFrom(*this, node, split, serializer);
}

void cObjectPtr::SerializeFrom(const Qo::ConfigValue& value, bool split,
                               cConfigSerializer* serializer) const {
    if (rti)
        rti->SerializeFrom(*this, value, split, serializer);
}

void cObjectPtr::SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) const {
    if (rti)
        rti->SerializeCustom(*this, node, serializer);
}

cRTIProperty* cObjectPtr::GetProperty(const Qo::PureString& name) const {
    return rti ? rti->GetProperty(name) : nullptr;
}

bool cObjectPtr::IsInstanceOf(const cClassRTIBase* record) const {
    return object != nullptr && rti != nullptr && rti->IsInstanceOf(record);
}

cObjectPtr cObjectPtr::GetInterface(const cClassRTIBase* record) const {
    return rti ? rti->GetInterface(*this, record) : cObjectPtr();
}

// A concrete record's destroy function clears the pair itself. Clearing it again here also covers
// a pair with just one half set, where nothing is destroyed.
void cObjectPtr::Delete() {
    if (object != nullptr && rti != nullptr)
        rti->DestroyObject(*this);
    *this = cObjectPtr();
}

// The cast to the exact value type does the type check, with no conversion: asking for an int
// fails on a float property. A missing property arrives as null, stays null through the cast and
// fails in the same test.
template <class V> static bool getValue(const cObjectPtr& p, const Qo::PureString& name, V& out) {
    auto* property = dynamic_cast<tRTIPropertyBase<V>*>(p.GetProperty(name));
    if (property == nullptr || p.object == nullptr || !property->CanGet())
        return false;
    out = property->GetProperty(p);
    return true;
}

template <class V> static bool setValue(const cObjectPtr& p, const Qo::PureString& name, V value) {
    auto* property = dynamic_cast<tRTIPropertyBase<V>*>(p.GetProperty(name));
    if (property == nullptr || p.object == nullptr || !property->CanSet())
        return false;
    property->SetProperty(p, value);
    return true;
}

bool cObjectPtr::GetValue(const Qo::PureString& name, int& out) const {
    return getValue(*this, name, out);
}
bool cObjectPtr::GetValue(const Qo::PureString& name, float& out) const {
    return getValue(*this, name, out);
}
bool cObjectPtr::SetValue(const Qo::PureString& name, int value) const {
    return setValue(*this, name, value);
}
bool cObjectPtr::SetValue(const Qo::PureString& name, float value) const {
    return setValue(*this, name, value);
}

// ---- interfaces ----

bool cInterfaceDefinitionBase::Implements(const cClassRTIBase* record) const {
    return m_InterfaceClass->IsInstanceOf(record);
}

// Two definitions conflict when either interface class is, or derives from, the other, because a
// lookup for the base one would then match both.
bool cInterfaceDefinitionBase::Conflict(const cInterfaceDefinitionBase* other) const {
    return Implements(other->m_InterfaceClass) || other->Implements(m_InterfaceClass);
}

// ---- cClassRTIBase ----

cClassRTIBase::cClassRTIBase(const Qo::PureString& name) : m_Name(name) {
    // The registry is a local static of GetInstance, so it is constructed on first use and is
    // ready for records in whichever order static data is set up.
    cClassRTIRegistry::GetInstance()->Register(this);
}

cClassRTIBase::cClassRTIBase(const Qo::PureString& name, cClassRTIRegistry& registry) : m_Name(name) {
    registry.Register(this);
}

cClassRTIBase::~cClassRTIBase() {
    Destroy();
}

void cClassRTIBase::SerializeCustom(cObjectPtr, const Qo::ConfigNode&, cConfigSerializer*) {}

void cClassRTIBase::PostSerialize(cObjectPtr, cConfigSerializer*) {}

void cClassRTIBase::InitSquirrelClass() {
    m_ScriptClass = gSQVM.CreateClass(this, &SQGetProperty, &SQSetProperty, &SQCallFunction);
}

// The record takes ownership of the property. Without replace, a second property of the same name
// is appended, and lookups keep finding the first one because FindProperty searches from the
// start. With replace, the new property takes over the old one's index, and the old one is
// deleted.
void cClassRTIBase::AddProperty(cRTIProperty* property, bool replace) {
    if (replace) {
        const int i = FindProperty(property->m_Name);
        if (i >= 0) {
            delete m_Properties[i];
            m_Properties[i] = property;
            return;
        }
    }
    m_Properties.add(property);
}

int cClassRTIBase::FindProperty(const Qo::PureString& name) const {
    for (int i = 0; i < m_Properties.count; ++i)
        if (m_Properties[i]->m_Name == name)
            return i;
    return -1;
}

cRTIProperty* cClassRTIBase::GetProperty(const Qo::PureString& name) const {
    const int i = FindProperty(name);
    return i >= 0 ? m_Properties[i] : nullptr;
}

// The record takes ownership of the definition, and the latest one wins: any related definition
// already present is deleted first. A class that adds a derived interface after its parent added
// the base one therefore keeps just the derived view.
void cClassRTIBase::AddInterface(cInterfaceDefinitionBase* definition, bool) {
    for (int i = 0; i < m_Interfaces.count;) {
        if (m_Interfaces[i]->Conflict(definition)) {
            delete m_Interfaces[i];
            // The index stays put after a removal, since another entry may now stand at i.
            m_Interfaces.removeAt(i);
        } else {
            ++i;
        }
    }
    m_Interfaces.add(definition);
}

// The interface asked for may be a base of the one defined, as Implements follows parents. If
// several definitions match, the first in the list is used.
cInterfaceDefinitionBase* cClassRTIBase::FindInterfaceDefinition(const cClassRTIBase* record) const {
    for (cInterfaceDefinitionBase* definition : m_Interfaces)
        if (definition->Implements(record))
            return definition;
    return nullptr;
}

// The cast function moves the pointer to the interface part, which can differ in address from the
// whole object, so the result has to be used with the record returned beside it.
cObjectPtr cClassRTIBase::GetInterface(cObjectPtr object, const cClassRTIBase* record) const {
    const cInterfaceDefinitionBase* definition = FindInterfaceDefinition(record);
    return definition ? definition->m_Cast(object) : cObjectPtr();
}

// Properties and interface definitions belong to the record and are deleted here. The parents of a
// child record are other records and are left alone.
void cClassRTIBase::Destroy() {
    for (cRTIProperty* property : m_Properties)
        delete property;
    m_Properties.destroy();
    for (cInterfaceDefinitionBase* definition : m_Interfaces)
        delete definition;
    m_Interfaces.destroy();
}

// ---- tChildRTIClass, tClassRTI, tAbstractClassRTI ----

bool tChildRTIClass::IsInstanceOf(const cClassRTIBase* record) const {
    if (record == this)
        return true;
    for (cClassRTIBase* parent : m_Parents)
        if (parent->IsInstanceOf(record))
            return true;
    return false;
}

void tClassRTI::InitClass() {
    // The properties must be in place before the script class is made, because CreateClass walks
    // the list once to bind the function properties.
    m_Init(this);
    InitSquirrelClass();
}

void tClassRTI::SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node, bool split,
                              cConfigSerializer* serializer) {
    SerializeFrom(object, node.value, split, serializer);
}

// Applies the entries in file order, so a later entry for the same property is applied after an
// earlier one. A value that is not a struct changes nothing. With split set and a serializer
// given, an entry whose name has a colon may go to a sub-object instead of this object.
void tClassRTI::SerializeFrom(cObjectPtr object, const Qo::ConfigValue& value, bool split,
                              cConfigSerializer* serializer) {
    const Qo::Config* group = value.getStruct();
    if (group == nullptr)
        return;
    for (const Qo::ConfigNode& entry : group->nodes) {
        cObjectPtr target = object;
        Qo::PureString key = entry.name;
        if (split && serializer) {
            int colon = -1;
            // The search runs from the end, so the last colon splits the name: "A:B:Text" has the
            // prefix "A:B" and the property "Text".
            for (int i = key.getLength() - 1; i >= 0; --i)
                if (key[i] == ':') {
                    colon = i;
                    break;
                }
            if (colon >= 0) {
                // the sub-object registered under this object's path, a colon and the prefix
                Qo::EmbeddedString<cConfigSerializer::PathLength + 1> path;
                const Qo::PureString current = serializer->GetCurrentPath();
                // With the current path "Menu" and the key "Title:Text", colon is 5 and the length
                // is 4 + 1 + 5 = 10, for "Menu:Title". With an empty current path there is no
                // joining colon and the length is 5. It is checked before copying because the
                // buffer is fixed.
                const int length = current.getLength() + (current.isEmpty() ? 0 : 1) + colon;
                if (length <= cConfigSerializer::PathLength) {
                    char* out = path.getBuffer();
                    int n = 0;
                    if (!current.isEmpty()) {
                        std::memcpy(out, current.getText(), size_t(current.getLength()));
                        n = current.getLength();
                        out[n++] = ':';
                    }
                    std::memcpy(out + n, key.getText(), size_t(colon));
                    path.setLength(n + colon);
                    const cObjectPtr sub = serializer->GetObject(path);
                    // The key is shortened only when the sub-object exists. Otherwise the full
                    // name, colon included, is looked up on the object itself and may end in
                    // SerializeCustom.
                    if (!sub.IsNull()) {
                        target = sub;
                        key = key.subString(colon + 1, key.getLength() - colon - 1);
                    }
                }
            }
        }
        // A null object can still have entries meant for its sub-objects, so just this entry is
        // skipped and the loop goes on.
        if (target.object == nullptr)
            continue;
        // The lookup uses the target's own record, since a sub-object can be of a different class
        // from the object being read.
        if (cRTIProperty* property = target.rti->GetProperty(key))
            property->SerializeFrom(target, entry, serializer);
        else
            target.SerializeCustom(entry, serializer);
    }
}

// Files never reach these: the serializer refuses abstract classes before creating.
cObjectPtr tAbstractClassRTI::CreateObject() const {
    Qo::fatal("RTI: an abstract class cannot create objects");
}
void tAbstractClassRTI::DestroyObject(cObjectPtr&) const {
    Qo::fatal("RTI: an abstract class cannot destroy objects");
}
void tAbstractClassRTI::SerializeFrom(cObjectPtr, const Qo::ConfigNode&, bool, cConfigSerializer*) {
    Qo::fatal("RTI: an abstract class cannot serialise objects");
}
void tAbstractClassRTI::SerializeFrom(cObjectPtr, const Qo::ConfigValue&, bool, cConfigSerializer*) {
    Qo::fatal("RTI: an abstract class cannot serialise objects");
}
void tAbstractClassRTI::SerializeCustom(cObjectPtr, const Qo::ConfigNode&, cConfigSerializer*) {
    Qo::fatal("RTI: an abstract class cannot serialise objects");
}
void tAbstractClassRTI::PostSerialize(cObjectPtr, cConfigSerializer*) {
    Qo::fatal("RTI: an abstract class cannot serialise objects");
}

// ---- cClassRTIRegistry ----

cClassRTIRegistry* cClassRTIRegistry::GetInstance() {
    static cClassRTIRegistry registry;
    return &registry;
}

void cClassRTIRegistry::Register(cClassRTIBase* record) {
    // The table holds 512 records, so the 513th registration stops the program.
    if (m_Count >= MaxRecords)
        Qo::fatal("RTI: more than 512 class records registered");
    m_Records[m_Count++] = record;
}

void cClassRTIRegistry::Initialize() {
    // a second start-up in one process must not add every property a second time
    if (m_Initialized)
        return;
    // Records registered after this point are not filled, as later calls return at once.
    m_Initialized = true;
    for (int i = 0; i < m_Count; ++i)
        m_Records[i]->InitClass();
}

// Names are not checked for duplicates on registration; the record registered first is the one
// found.
int cClassRTIRegistry::FindClass(const Qo::PureString& name) const {
    for (int i = 0; i < m_Count; ++i)
        if (m_Records[i]->m_Name == name)
            return i;
    return -1;
}

cClassRTIBase* cClassRTIRegistry::GetClass(const Qo::PureString& name) const {
    const int i = FindClass(name);
    return i >= 0 ? m_Records[i] : nullptr;
}

// ---- script entry points ----

// The object and record of the instance at stack index 1, when it has both.
static bool instanceAt1(SQVM* vm, cObjectPtr& out) {
    void* pointer = nullptr;
    void* tag = nullptr;
    if (!ScriptVM::getUserPointer(vm, 1, pointer) || !ScriptVM::getTypeTag(vm, 1, tag) || !pointer || !tag)
        return false;
    // CreateClass stored the record as the type tag and PushObject stored the object as the user
    // pointer. The tag was a cClassRTIBase pointer when stored, so it must be cast back to exactly
    // that type.
    out = cObjectPtr(pointer, static_cast<cClassRTIBase*>(tag));
    return true;
}

// Finds the property named by the string at stack index 2 and fills in the object at index 1 for
// the caller. Null covers a bad instance, a name that is no string and an unknown property alike.
static cRTIProperty* memberProperty(SQVM* vm, cObjectPtr& object) {
    const char* text = nullptr;
    int length = 0;
    if (!instanceAt1(vm, object) || !ScriptVM::getString(vm, 2, text, length))
        return nullptr;
    return object.rti->GetProperty(Qo::PureString(text, length));
}

// Returns the number of values pushed, or -1 to report an error to the VM. Function properties are
// refused here because scripts reach them through the closures stored in the class.
int cClassRTIBase::SQGetProperty(SQVM* vm) {
    cObjectPtr object;
    cRTIProperty* property = memberProperty(vm, object);
    if (property == nullptr || property->IsFunction())
        return -1;
    const int pushed = property->PushToSQStack(vm, object);
    return pushed < 0 ? -1 : pushed;
}

int cClassRTIBase::SQSetProperty(SQVM* vm) {
    cObjectPtr object;
    cRTIProperty* property = memberProperty(vm, object);
    if (property == nullptr || property->IsFunction())
        return -1;
    return property->PopFromSQStack(vm, object) < 0 ? -1 : 0;
}

// One native function serves all function properties. Each closure carries its property's index as
// a bound value, which the VM places on top of the stack after the arguments.
int cClassRTIBase::SQCallFunction(SQVM* vm) {
    cObjectPtr object;
    int64_t index = -1;
    if (!instanceAt1(vm, object) || !ScriptVM::getInteger(vm, -1, index))
        return -1;
    // The index is applied to the record of the object passed in, which need not be the record the
    // closure was made for. The range and IsFunction tests must therefore come before the cast
    // below.
    if (index < 0 || index >= object.rti->m_Properties.count ||
        !object.rti->m_Properties[int(index)]->IsFunction())
        return -1;
    // The bound index is removed so that the callee finds just the object and the script's
    // arguments on the stack.
    ScriptVM::pop(vm, 1);
    return static_cast<cRTIFunctionProperty*>(object.rti->m_Properties[int(index)])
        ->CallFromSQStack(vm, object);
}

// ---- the records' side of the script VM ----

cSQRef cSQVM::CreateClass(cClassRTIBase* record, SQFUNCTION get, SQFUNCTION set, SQFUNCTION call) {
    cSQRef klass;
    if (!m_VM)
        return klass;
    const int top = ScriptVM::getTop(m_VM);
    const Qo::StringZeroTerminator<256> className(record->m_Name);
    ScriptVM::pushRoot(m_VM);
    ScriptVM::pushString(m_VM, className, -1);
    ScriptVM::newClass(m_VM);
    // The reference is taken now because storing the slot removes the name and the class from the
    // stack.
    klass.Set(m_VM, -1);
    ScriptVM::setTypeTag(m_VM, -1, record);
    if (!ScriptVM::storeSlot(m_VM, -3)) {
        ScriptVM::setTop(m_VM, top);
        klass.Release();
        return klass;
    }
    // Back on the stack, the class is what slot -3 means in the loop below, under each function's
    // name and closure.
    klass.Push(m_VM);
    CreateFunction(set, "_set", "sn|b|s", nullptr, 0);
    CreateFunction(get, "_get", "s", nullptr, 0);
    for (int i = 0; i < record->m_Properties.count; ++i) {
        cRTIProperty* property = record->m_Properties[i];
        if (!property->IsFunction())
            continue;
        const Qo::StringZeroTerminator<256> name(property->m_Name);
        ScriptVM::pushString(m_VM, name, -1);
        // The closure remembers the position in m_Properties, not the property, so the list must
        // keep its order once the script class exists.
        ScriptVM::pushInteger(m_VM, i);
        ScriptVM::newNativeClosure(m_VM, call, 1);
        ScriptVM::setArgumentMask(m_VM, -1, "*");
        static_cast<cRTIFunctionProperty*>(property)->m_ScriptFunction.Set(m_VM, -1);
        ScriptVM::storeSlot(m_VM, -3);
    }
    ScriptVM::setTop(m_VM, top);
    return klass;
}

// Each call makes a new script instance around the bare object pointer, so pushing one object
// twice gives two instances. Abstract records have no script class, so a pair viewed as an
// interface is refused. On failure nothing is left on the stack.
bool cSQVM::PushObject(cObjectPtr object) {
    if (!m_VM || object.IsNull() || object.rti->m_ScriptClass.IsNull())
        return false;
    const int top = ScriptVM::getTop(m_VM);
    object.rti->m_ScriptClass.Push(m_VM);
    if (!ScriptVM::newInstance(m_VM, -1) || !ScriptVM::setUserPointer(m_VM, -1, object.object)) {
        ScriptVM::setTop(m_VM, top);
        return false;
    }
    // Drops the class from beneath the instance, so that a successful call adds exactly one value.
    ScriptVM::remove(m_VM, -2);
    return true;
}

// The reference keeps the instance, so the stack copy can be popped; a failed push gives a null
// reference.
cSQRef cSQVM::CreateObjectRef(cObjectPtr object) {
    cSQRef instance;
    if (PushObject(object)) {
        instance.Set(m_VM, -1);
        ScriptVM::pop(m_VM, 1);
    }
    return instance;
}

// The instance goes onto the stack of gSQVM's own VM; the vm argument is not used.
int PushToSQStack(SQVM*, cObjectPtr value) {
    return gSQVM.PushObject(value) ? 1 : 0;
}

cObjectPtr PopObjectFromSQStack(SQVM* vm, int index) {
    void* pointer = nullptr;
    void* tag = nullptr;
    if (!PopInstanceFromSQStack(vm, index, pointer, tag))
        return cObjectPtr();
    return cObjectPtr(pointer, static_cast<cClassRTIBase*>(tag));
}
