/*
 * Converts configuration texts and script stack values into typed values, and configuration
 * entries into object references. The property templates pick an RTIConvertText or RTIPopValue
 * overload by value type. References take two steps: SerializeFrom creates a nested object at once
 * or registers a path with the serializer, and ResolveReference stores the target after a class
 * check. An entry that cannot be used is logged and skipped, with no error result for the caller.
 */
#include "GUI/RTISystem/RTIProperty.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTILog.h"
#include "Qo/Config.h"

// Lists and function properties keep this default, so scripts cannot read them as values.
int cRTIProperty::PushToSQStack(SQVM*, cObjectPtr) {
    return -1;
}
// Reference properties keep this default as well: a script can read one through its getter or
// member but cannot assign to it.
int cRTIProperty::PopFromSQStack(SQVM*, cObjectPtr) {
    return -1;
}

const Qo::ConfigValue& RTIConfigValue(const Qo::ConfigValue& value, cConfigSerializer* serializer) {
    return serializer ? serializer->GetValue(value) : value;
}

void RTILogIgnored(const cRTIProperty* property, const Qo::ConfigNode& node, const char* why) {
    // The logged text is the entry's own, before any constant lookup, so it matches what the file
    // says.
    const Qo::PureString text = node.value.getString();
    RTILogWarning("property %n: entry \"%n\" %n; ignored", property->m_Name,
                  text.isNull() ? "(no text)" : text, Qo::PureString(why));
}

// ---- configuration texts ----

// The whole text checked with is, then converted with as and cut to the width of T.
template <class T, class W>
static bool parsed(const Qo::PureString& text, T& out, bool (Qo::PureString::*is)() const,
                   W (Qo::PureString::*as)() const) {
    // The check comes first because out must stay unchanged when the text is refused.
    if (!(text.*is)())
        return false;
    // Only the full 32 or 64 bit range was checked, so a narrow T wraps: "300" read into an
    // unsigned char is stored as 300 - 256 = 44.
    out = static_cast<T>((text.*as)());
    return true;
}

// Booleans are written as numbers: 0 is false and every other integer, 2 or -1 included, is true.
bool RTIConvertText(const Qo::PureString& text, bool& out) {
    return parsed(text, out, &Qo::PureString::isS32, &Qo::PureString::asS32);
}
bool RTIConvertText(const Qo::PureString& text, signed char& out) {
    return parsed(text, out, &Qo::PureString::isS32, &Qo::PureString::asS32);
}
bool RTIConvertText(const Qo::PureString& text, unsigned char& out) {
    return parsed(text, out, &Qo::PureString::isS32, &Qo::PureString::asS32);
}
bool RTIConvertText(const Qo::PureString& text, short& out) {
    return parsed(text, out, &Qo::PureString::isS32, &Qo::PureString::asS32);
}
bool RTIConvertText(const Qo::PureString& text, int& out) {
    return parsed(text, out, &Qo::PureString::isS32, &Qo::PureString::asS32);
}
// Needs the unsigned check, since values from 2147483648 up to 4294967295 do not fit the signed
// one.
bool RTIConvertText(const Qo::PureString& text, unsigned int& out) {
    return parsed(text, out, &Qo::PureString::isU32, &Qo::PureString::asU32);
}
bool RTIConvertText(const Qo::PureString& text, long long& out) {
    return parsed(text, out, &Qo::PureString::isS64, &Qo::PureString::asS64);
}
bool RTIConvertText(const Qo::PureString& text, unsigned long long& out) {
    return parsed(text, out, &Qo::PureString::isU64, &Qo::PureString::asU64);
}
bool RTIConvertText(const Qo::PureString& text, float& out) {
    return parsed(text, out, &Qo::PureString::isFloat, &Qo::PureString::asFloat);
}
// Every text converts. A null text pointer is replaced first, so set is not given a null.
bool RTIConvertText(const Qo::PureString& text, Qo::String& out) {
    out.set(text.getText() ? text.getText() : "", text.getLength());
    return true;
}
// out is a view of the configuration's text, not a copy, so a setter that keeps the value must
// copy it.
bool RTIConvertText(const Qo::PureString& text, Qo::PureString& out) {
    out = text;
    return true;
}

// ---- script values ----

bool RTIPopValue(SQVM* vm, int index, bool& out) {
    out = PopBoolFromSQStack(vm, index);
    return true;
}

// An integer cut to the width of T.
template <class T> static bool poppedInteger(SQVM* vm, int index, T& out) {
    // Large script integers wrap like configuration ones: 70000 popped into a short becomes 70000
    // - 65536 = 4464.
    out = static_cast<T>(PopIntFromSQStack(vm, index));
    return true;
}

bool RTIPopValue(SQVM* vm, int index, signed char& out) {
    return poppedInteger(vm, index, out);
}
bool RTIPopValue(SQVM* vm, int index, unsigned char& out) {
    return poppedInteger(vm, index, out);
}
bool RTIPopValue(SQVM* vm, int index, short& out) {
    return poppedInteger(vm, index, out);
}
bool RTIPopValue(SQVM* vm, int index, int& out) {
    return poppedInteger(vm, index, out);
}
bool RTIPopValue(SQVM* vm, int index, unsigned int& out) {
    return poppedInteger(vm, index, out);
}
bool RTIPopValue(SQVM* vm, int index, float& out) {
    out = PopFloatFromSQStack(vm, index);
    return true;
}
bool RTIPopValue(SQVM* vm, int index, Qo::String& out) {
    const Qo::PureString text = PopStringFromSQStack(vm, index);
    // A null text from the stack clears the value and still counts as success.
    if (text.isNull())
        out.clear();
    else
        out.set(text.getText(), text.getLength());
    return true;
}
// Takes a null object too; the null and class checks belong to RTIReadArgument.
bool RTIPopValue(SQVM* vm, int index, cObjectPtr& out) {
    out = PopObjectFromSQStack(vm, index);
    return true;
}

// A null objectClass admits an object of any class, but a null object is refused either way.
// Script calls and native typed calls both use this test.
bool RTIArgumentFits(const cObjectPtr& object, const cClassRTIBase* objectClass) {
    return !object.IsNull() && (objectClass == nullptr || object.IsInstanceOf(objectClass));
}

bool RTIReadArgument(SQVM* vm, int index, cObjectPtr& out, const cClassRTIBase* objectClass) {
    // out is written even when the object is then refused, so callers must go by the result and
    // not by out.
    out = PopObjectFromSQStack(vm, index);
    return RTIArgumentFits(out, objectClass);
}

// ---- references ----

void cObjPtrBaseRTIProperty::SerializeFrom(cObjectPtr owner, const Qo::ConfigNode& node,
                                           cConfigSerializer* serializer) {
    if (serializer == nullptr)
        return;
    if (node.value.isStruct()) {
        const cObjectPtr created = serializer->CreateObject(node, cRTIRequirement{m_TargetClass, false});
        // A failed creation leaves the member as it was, unlike a path that resolves to nothing,
        // which sets it to null.
        if (!created.IsNull())
            SetObjPtrProperty(owner, created);
        return;
    }
    // The lookup lets a named constant stand for a path. The struct test above looks at the
    // entry's own value.
    const Qo::ConfigValue& value = serializer->GetValue(node.value);
    if (!value.isString()) {
        RTILogIgnored(this, node, "is no object path");
        return;
    }
    // The member is not touched yet; ResolveReference stores the target once the path has been
    // looked up.
    serializer->AddReference(owner, this, value.getString());
}

void cObjPtrBaseRTIProperty::ResolveReference(cObjectPtr owner, cObjectPtr target) {
    if (!target.IsNull() && !target.IsInstanceOf(m_TargetClass)) {
        RTILogWarning("property %n: the referenced object is a %n, not a %n; set to null", m_Name,
                      target.rti->m_Name, m_TargetClass->m_Name);
        target = cObjectPtr();
    }
    SetObjPtrProperty(owner, target);
}

void* cObjectListRTIProperty::View(cObjectPtr target) const {
    if (target.IsNull())
        return nullptr;
    // Append and Fill cast the void pointer straight to the element type, so it must already be
    // the pointer for that type; an interface part can lie at another address than the object
    // itself.
    if (m_ViaInterface)
        return target.GetInterface(m_ElementClass).object;
    return target.IsInstanceOf(m_ElementClass) ? target.object : nullptr;
}

void cObjectListRTIProperty::SerializeFrom(cObjectPtr owner, const Qo::ConfigNode& node,
                                           cConfigSerializer* serializer) {
    if (serializer == nullptr)
        return;
    const int n = node.value.getCount();
    // Nothing empties the list first, so new elements follow those it already holds.
    Reserve(owner, n);
    for (int i = 0; i < n; ++i) {
        const Qo::ConfigValue& element = node.value[i];
        if (element.isStruct()) {
            // An element has no name of its own, so it gets the entry's name and its index: the
            // third element of "items" is "items:2". The buffer has one character to spare, so
            // that an overlong name is noticed instead of being cut to one that looks valid.
            Qo::EmbeddedString<cConfigSerializer::NameLength + 1> name;
            name.format("%n:%n", node.name, Qo::fs32(i));
            if (name.getLength() > cConfigSerializer::NameLength) {
                RTILogIgnored(this, node, "names an element past 64 characters");
                continue;
            }
            const cObjectPtr created =
                serializer->CreateObject(name, element, cRTIRequirement{m_ElementClass, m_ViaInterface});
            if (void* view = View(created))
                Append(owner, view);
        } else if (element.isString()) {
            // The null added below holds the element's place until Fill replaces it. The entry
            // [path, object, path] first gives [null, object, null], and the resolved targets then
            // go into slots 0 and 2.
            serializer->AddReference(owner, this, element.getString());
            Append(owner, nullptr);
        } else {
            RTILogIgnored(this, node, "holds an element that is neither object nor path");
        }
    }
}

void cObjectListRTIProperty::ResolveReference(cObjectPtr owner, cObjectPtr target) {
    void* view = View(target);
    if (view == nullptr && !target.IsNull())
        RTILogWarning("property %n: a listed object is a %n, not a %n; left null", m_Name, target.rti->m_Name,
                      m_ElementClass->m_Name);
    Fill(owner, view);
}

void cRTIFunctionProperty::SerializeFrom(cObjectPtr, const Qo::ConfigNode& node, cConfigSerializer*) {
    RTILogIgnored(this, node, "sets a function");
}
