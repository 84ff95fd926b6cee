#include "GUI/RTISystem/RTIProperty.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTILog.h"
#include "Qo/Config.h"

int cRTIProperty::PushToSQStack(SQVM*, cObjectPtr) {
    return -1;
}
int cRTIProperty::PopFromSQStack(SQVM*, cObjectPtr) {
    return -1;
}

const Qo::ConfigValue& RTIConfigValue(const Qo::ConfigValue& value, cConfigSerializer* serializer) {
    return serializer ? serializer->GetValue(value) : value;
}

void RTILogIgnored(const cRTIProperty* property, const Qo::ConfigNode& node, const char* why) {
    const Qo::PureString text = node.value.getString();
    RTILogWarning("property %n: entry \"%n\" %n; ignored", property->m_Name,
                  text.isNull() ? "(no text)" : text, Qo::PureString(why));
}

// ---- configuration texts ----

bool RTIConvertText(const Qo::PureString& text, bool& out) {
    if (!text.isS32())
        return false;
    out = text.asS32() != 0;
    return true;
}
bool RTIConvertText(const Qo::PureString& text, signed char& out) {
    if (!text.isS32())
        return false;
    out = static_cast<signed char>(text.asS32());
    return true;
}
bool RTIConvertText(const Qo::PureString& text, unsigned char& out) {
    if (!text.isS32())
        return false;
    out = static_cast<unsigned char>(text.asS32() & 0xFF);
    return true;
}
bool RTIConvertText(const Qo::PureString& text, short& out) {
    if (!text.isS32())
        return false;
    out = static_cast<short>(text.asS32());
    return true;
}
bool RTIConvertText(const Qo::PureString& text, int& out) {
    if (!text.isS32())
        return false;
    out = text.asS32();
    return true;
}
bool RTIConvertText(const Qo::PureString& text, unsigned int& out) {
    if (!text.isU32())
        return false;
    out = text.asU32();
    return true;
}
bool RTIConvertText(const Qo::PureString& text, long long& out) {
    if (!text.isS64())
        return false;
    out = text.asS64();
    return true;
}
bool RTIConvertText(const Qo::PureString& text, unsigned long long& out) {
    if (!text.isU64())
        return false;
    out = text.asU64();
    return true;
}
bool RTIConvertText(const Qo::PureString& text, float& out) {
    if (!text.isFloat())
        return false;
    out = text.asFloat();
    return true;
}
bool RTIConvertText(const Qo::PureString& text, Qo::String& out) {
    out.set(text.getText() ? text.getText() : "", text.getLength());
    return true;
}
bool RTIConvertText(const Qo::PureString& text, Qo::PureString& out) {
    out = text;
    return true;
}

// ---- script values ----

bool RTIPopValue(SQVM* vm, int index, bool& out) {
    out = PopBoolFromSQStack(vm, index);
    return true;
}
bool RTIPopValue(SQVM* vm, int index, signed char& out) {
    out = static_cast<signed char>(PopIntFromSQStack(vm, index));
    return true;
}
bool RTIPopValue(SQVM* vm, int index, unsigned char& out) {
    out = static_cast<unsigned char>(PopIntFromSQStack(vm, index) & 0xFF);
    return true;
}
bool RTIPopValue(SQVM* vm, int index, short& out) {
    out = static_cast<short>(PopIntFromSQStack(vm, index));
    return true;
}
bool RTIPopValue(SQVM* vm, int index, int& out) {
    out = PopIntFromSQStack(vm, index);
    return true;
}
bool RTIPopValue(SQVM* vm, int index, unsigned int& out) {
    out = static_cast<unsigned int>(PopIntFromSQStack(vm, index));
    return true;
}
bool RTIPopValue(SQVM* vm, int index, float& out) {
    out = PopFloatFromSQStack(vm, index);
    return true;
}
bool RTIPopValue(SQVM* vm, int index, Qo::String& out) {
    const Qo::PureString text = PopStringFromSQStack(vm, index);
    if (text.isNull())
        out.clear();
    else
        out.set(text.getText(), text.getLength());
    return true;
}
bool RTIPopValue(SQVM* vm, int index, cObjectPtr& out) {
    out = PopObjectFromSQStack(vm, index);
    return true;
}

bool RTIArgumentFits(const cObjectPtr& object, const cClassRTIBase* objectClass) {
    return !object.IsNull() && (objectClass == nullptr || object.IsInstanceOf(objectClass));
}

bool RTIReadArgument(SQVM* vm, int index, cObjectPtr& out, const cClassRTIBase* objectClass) {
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
        if (!created.IsNull())
            SetObjPtrProperty(owner, created);
        return;
    }
    const Qo::ConfigValue& value = serializer->GetValue(node.value);
    if (!value.isString()) {
        RTILogIgnored(this, node, "is no object path");
        return;
    }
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
    if (m_ViaInterface)
        return target.GetInterface(m_ElementClass).object;
    return target.IsInstanceOf(m_ElementClass) ? target.object : nullptr;
}

void cObjectListRTIProperty::SerializeFrom(cObjectPtr owner, const Qo::ConfigNode& node,
                                           cConfigSerializer* serializer) {
    if (serializer == nullptr)
        return;
    const int n = node.value.getCount();
    Reserve(owner, n);
    for (int i = 0; i < n; ++i) {
        const Qo::ConfigValue& element = node.value[i];
        if (element.isStruct()) {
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
