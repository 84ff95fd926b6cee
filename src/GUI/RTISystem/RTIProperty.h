#pragma once

// Properties of RTI classes: named, typed values that configuration entries set and that
// scripts read, write or call. A class's static InitClass<D> creates them for its concrete
// class D, so member pointers and member functions always apply to a D object.

#include "GUI/RTISystem/ClassRTI.h"
#include "Qo/Config.h"
#include "Squirrel/SQStack.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

class cRTIProperty {
public:
    enum { Flag_Function = 4 };

    cRTIProperty(const Qo::PureString& name, int64_t memberOffset = 0, uint8_t flags = 0)
        : m_Name(name), m_MemberOffset(memberOffset), m_Flags(flags) {}
    virtual ~cRTIProperty() {}
    cRTIProperty(const cRTIProperty&) = delete;
    cRTIProperty& operator=(const cRTIProperty&) = delete;

    virtual void SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node,
                               cConfigSerializer* serializer) = 0;
    // The value of the object onto the script stack; -1 where scripts cannot read it.
    virtual int PushToSQStack(SQVM* vm, cObjectPtr object);
    // Stack position 3 (the assigned value) into the object; -1 where scripts cannot write it.
    virtual int PopFromSQStack(SQVM* vm, cObjectPtr object);

    bool IsFunction() const { return (m_Flags & Flag_Function) != 0; }
    const Qo::PureString& GetName() const { return m_Name; }

    Qo::PureString m_Name;
    int64_t m_MemberOffset;
    uint8_t m_Flags;
};

// ---- conversions ----

// The entry's value after the serializer's constant lookup.
const Qo::ConfigValue& RTIConfigValue(const Qo::ConfigValue& value, cConfigSerializer* serializer);
// One log line: the entry was not applied.
void RTILogIgnored(const cRTIProperty* property, const Qo::ConfigNode& node, const char* why);

// Text of a configuration entry into a value: checked first, false (out unchanged) when the
// text does not parse fully or the type is not read from files.
bool RTIConvertText(const Qo::PureString& text, bool& out);
bool RTIConvertText(const Qo::PureString& text, signed char& out);
bool RTIConvertText(const Qo::PureString& text, unsigned char& out);
bool RTIConvertText(const Qo::PureString& text, short& out);
bool RTIConvertText(const Qo::PureString& text, int& out);
bool RTIConvertText(const Qo::PureString& text, unsigned int& out);
bool RTIConvertText(const Qo::PureString& text, long long& out);
bool RTIConvertText(const Qo::PureString& text, unsigned long long& out);
bool RTIConvertText(const Qo::PureString& text, float& out);
bool RTIConvertText(const Qo::PureString& text, Qo::String& out);
bool RTIConvertText(const Qo::PureString& text, Qo::PureString& out);
template <class T> bool RTIConvertText(const Qo::PureString&, T&) {
    return false;
}

// What a value read from the script stack is kept in (texts are copied out of the VM).
template <class V> struct tRTIStored { typedef V type; };
template <> struct tRTIStored<Qo::PureString> { typedef Qo::String type; };

// A value from the script stack; false for kinds scripts cannot write (64-bit, UCS-2).
bool RTIPopValue(SQVM* vm, int index, bool& out);
bool RTIPopValue(SQVM* vm, int index, signed char& out);
bool RTIPopValue(SQVM* vm, int index, unsigned char& out);
bool RTIPopValue(SQVM* vm, int index, short& out);
bool RTIPopValue(SQVM* vm, int index, int& out);
bool RTIPopValue(SQVM* vm, int index, unsigned int& out);
bool RTIPopValue(SQVM* vm, int index, float& out);
bool RTIPopValue(SQVM* vm, int index, Qo::String& out);
bool RTIPopValue(SQVM* vm, int index, cObjectPtr& out);
template <class T> bool RTIPopValue(SQVM*, int, T&) {
    return false;
}

// An argument of a script call; an object must be set and, when a class is named, of it.
template <class T> bool RTIReadArgument(SQVM* vm, int index, T& out, const cClassRTIBase*) {
    return RTIPopValue(vm, index, out);
}
bool RTIReadArgument(SQVM* vm, int index, cObjectPtr& out, const cClassRTIBase* objectClass);
template <class T> bool RTIArgumentFits(const T&, const cClassRTIBase*) {
    return true;
}
bool RTIArgumentFits(const cObjectPtr& object, const cClassRTIBase* objectClass);

// A typed object as a script instance of its own class; the null pair for null.
template <class T> int PushObjectToSQStack(SQVM* vm, T* object) {
    if (object == nullptr)
        return PushToSQStack(vm, cObjectPtr());
    return PushToSQStack(vm, cObjectPtr(dynamic_cast<void*>(object), object->GetClass()));
}

// ---- value kinds ----

template <class V> class tRTIPropertyBase : public cRTIProperty {
public:
    using cRTIProperty::cRTIProperty;

    virtual void SetProperty(cObjectPtr object, V value) const = 0;
    virtual V GetProperty(cObjectPtr object) const = 0;
    virtual bool CanSet() const { return true; }
    virtual bool CanGet() const { return true; }

    void SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node,
                       cConfigSerializer* serializer) override {
        const Qo::ConfigValue& value = RTIConfigValue(node.value, serializer);
        V converted{};
        if (!CanSet())
            RTILogIgnored(this, node, "has no setter");
        else if (!value.isString() || !RTIConvertText(value.getString(), converted))
            RTILogIgnored(this, node, "is not a value of the property's type");
        else
            SetProperty(object, converted);
    }
    int PushToSQStack(SQVM* vm, cObjectPtr object) override {
        if (!CanGet())
            return -1;
        return ::PushToSQStack(vm, GetProperty(object));
    }
    int PopFromSQStack(SQVM* vm, cObjectPtr object) override {
        typename tRTIStored<V>::type stored{};
        if (!CanSet() || !RTIPopValue(vm, 3, stored))
            return -1;
        SetProperty(object, stored);
        return 1;
    }
};

// A member of the object (texts: a Qo::String member).
template <class D, class V> class tSimpleRTIProperty : public tRTIPropertyBase<V> {
    static_assert(!std::is_same_v<V, Qo::PureString>, "a view member would outlive its text");

public:
    tSimpleRTIProperty(const Qo::PureString& name, V D::*member)
        : tRTIPropertyBase<V>(name), m_Member(member) {}

    void SetProperty(cObjectPtr object, V value) const override {
        static_cast<D*>(object.object)->*m_Member = value;
    }
    V GetProperty(cObjectPtr object) const override { return static_cast<D*>(object.object)->*m_Member; }

    V D::*m_Member;
};

template <class D> using tComplexRTIProperty = tSimpleRTIProperty<D, Qo::String>;

// A setter and a getter of the object; either may be null.
template <class D, class A, class G = std::remove_cvref_t<A>>
class tManualRTIProperty : public tRTIPropertyBase<std::remove_cvref_t<A>> {
public:
    typedef std::remove_cvref_t<A> V;
    typedef void (D::*Setter)(A);
    typedef G (D::*Getter)() const;

    tManualRTIProperty(const Qo::PureString& name, Setter setter, Getter getter)
        : tRTIPropertyBase<V>(name), m_Setter(setter), m_Getter(getter) {}

    bool CanSet() const override { return m_Setter != nullptr; }
    bool CanGet() const override { return m_Getter != nullptr; }
    // A read-only property ignores a set.
    void SetProperty(cObjectPtr object, V value) const override {
        if (m_Setter != nullptr)
            (static_cast<D*>(object.object)->*m_Setter)(value);
    }
    V GetProperty(cObjectPtr object) const override { return (static_cast<D*>(object.object)->*m_Getter)(); }

    Setter m_Setter;
    Getter m_Getter;
};

// ---- references and lists ----

class cReferencedRTIProperty : public cRTIProperty {
public:
    using cRTIProperty::cRTIProperty;
    // target is the null pair when the path named no object.
    virtual void ResolveReference(cObjectPtr owner, cObjectPtr target) = 0;
};

// A reference to one object of the target class (or of a class derived from it).
class cObjPtrBaseRTIProperty : public cReferencedRTIProperty {
public:
    cObjPtrBaseRTIProperty(const Qo::PureString& name, cClassRTIBase* targetClass)
        : cReferencedRTIProperty(name), m_TargetClass(targetClass) {}

    virtual void SetObjPtrProperty(cObjectPtr owner, cObjectPtr target) const = 0;
    void SerializeFrom(cObjectPtr owner, const Qo::ConfigNode& node, cConfigSerializer* serializer) override;
    // A target of another class resolves to null.
    void ResolveReference(cObjectPtr owner, cObjectPtr target) override;

    cClassRTIBase* m_TargetClass;
};

template <class D, class T> class tObjPtrRTIProperty : public cObjPtrBaseRTIProperty {
public:
    tObjPtrRTIProperty(const Qo::PureString& name, T* D::*member)
        : cObjPtrBaseRTIProperty(name, &T::s_ClassRTI), m_Member(member) {}

    void SetObjPtrProperty(cObjectPtr owner, cObjectPtr target) const override {
        static_cast<D*>(owner.object)->*m_Member = static_cast<T*>(target.object);
    }
    int PushToSQStack(SQVM* vm, cObjectPtr owner) override {
        return PushObjectToSQStack(vm, static_cast<D*>(owner.object)->*m_Member);
    }

    T* D::*m_Member;
};

template <class D, class T> class tManualObjPtrRTIProperty : public cObjPtrBaseRTIProperty {
public:
    typedef void (D::*Setter)(T*);
    typedef T* (D::*Getter)() const;

    tManualObjPtrRTIProperty(const Qo::PureString& name, Setter setter, Getter getter)
        : cObjPtrBaseRTIProperty(name, &T::s_ClassRTI), m_Setter(setter), m_Getter(getter) {}

    void SetObjPtrProperty(cObjectPtr owner, cObjectPtr target) const override {
        if (m_Setter)
            (static_cast<D*>(owner.object)->*m_Setter)(static_cast<T*>(target.object));
    }
    int PushToSQStack(SQVM* vm, cObjectPtr owner) override {
        if (!m_Getter)
            return -1;
        return PushObjectToSQStack(vm, (static_cast<D*>(owner.object)->*m_Getter)());
    }

    Setter m_Setter;
    Getter m_Getter;
};

// A list of objects: elements created in place or referenced by path.
class cObjectListRTIProperty : public cReferencedRTIProperty {
public:
    cObjectListRTIProperty(const Qo::PureString& name, cClassRTIBase* elementClass, bool viaInterface)
        : cReferencedRTIProperty(name), m_ElementClass(elementClass), m_ViaInterface(viaInterface) {}

    void SerializeFrom(cObjectPtr owner, const Qo::ConfigNode& node, cConfigSerializer* serializer) override;
    // Into the first empty slot, else appended; a target of another class stays null.
    void ResolveReference(cObjectPtr owner, cObjectPtr target) override;

    // The element pointer for a target, or null when it is not of the element class.
    void* View(cObjectPtr target) const;
    virtual void Reserve(cObjectPtr owner, int n) const = 0;
    virtual void Append(cObjectPtr owner, void* element) const = 0;
    virtual void Fill(cObjectPtr owner, void* element) const = 0;

    cClassRTIBase* m_ElementClass;
    bool m_ViaInterface;
};

template <class D, class X> class tObjectListRTIPropertyImpl : public cObjectListRTIProperty {
public:
    tObjectListRTIPropertyImpl(const Qo::PureString& name, Qo::DynamicArray<X*> D::*member, bool viaInterface)
        : cObjectListRTIProperty(name, &X::s_ClassRTI, viaInterface), m_Member(member) {}

    Qo::DynamicArray<X*>& List(cObjectPtr owner) const { return static_cast<D*>(owner.object)->*m_Member; }
    void Reserve(cObjectPtr owner, int n) const override { List(owner).reserve(n); }
    void Append(cObjectPtr owner, void* element) const override { List(owner).add(static_cast<X*>(element)); }
    void Fill(cObjectPtr owner, void* element) const override {
        Qo::DynamicArray<X*>& list = List(owner);
        for (X*& slot : list)
            if (slot == nullptr) {
                slot = static_cast<X*>(element);
                return;
            }
        list.add(static_cast<X*>(element));
    }

    Qo::DynamicArray<X*> D::*m_Member;
};

template <class D, class T> class tPtrDynamicArrayRTIProperty : public tObjectListRTIPropertyImpl<D, T> {
public:
    tPtrDynamicArrayRTIProperty(const Qo::PureString& name, Qo::DynamicArray<T*> D::*member)
        : tObjectListRTIPropertyImpl<D, T>(name, member, false) {}
};

// Elements are kept viewed through the interface class I.
template <class D, class I>
class tInterfaceDynamicArrayRTIProperty : public tObjectListRTIPropertyImpl<D, I> {
public:
    tInterfaceDynamicArrayRTIProperty(const Qo::PureString& name, Qo::DynamicArray<I*> D::*member)
        : tObjectListRTIPropertyImpl<D, I>(name, member, true) {}
};

// A list of ints or texts, elements taken as written (no constant lookup).
template <class D, class T> class tSimpleDynamicArrayRTIProperty : public cRTIProperty {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, Qo::String>, "int or text lists");

public:
    tSimpleDynamicArrayRTIProperty(const Qo::PureString& name, Qo::DynamicArray<T> D::*member)
        : cRTIProperty(name), m_Member(member) {}

    void SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node, cConfigSerializer*) override {
        Qo::DynamicArray<T>& list = static_cast<D*>(object.object)->*m_Member;
        for (int i = 0; i < node.value.getCount(); ++i) {
            const Qo::ConfigValue& element = node.value[i];
            T value{};
            if (element.isString() && RTIConvertText(element.getString(), value))
                list.add(value);
            else
                RTILogIgnored(this, node, "holds an element of another type");
        }
    }

    Qo::DynamicArray<T> D::*m_Member;
};

// ---- function properties ----

class cRTIFunctionProperty : public cRTIProperty {
public:
    cRTIFunctionProperty(const Qo::PureString& name, uint8_t flags = 0)
        : cRTIProperty(name, 0, uint8_t(flags | Flag_Function)) {}

    virtual int CallFromSQStack(SQVM*, cObjectPtr) { return -1; }
    // Configuration files cannot set a function: ignored, logged.
    void SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node, cConfigSerializer* serializer) override;

    cSQRef m_ScriptFunction;
};

template <class Signature> class tRTIFunctionProperty;

template <class R, class... A> class tRTIFunctionProperty<R(A...)> : public cRTIFunctionProperty {
public:
    typedef R (*Trampoline)(void* object, A... args);
    static constexpr bool resultIsUcs2 = std::is_base_of_v<Qo::PureUcs2, std::remove_cvref_t<R>>;

    // objectClass: the class an object argument must be of (null: any object).
    tRTIFunctionProperty(const Qo::PureString& name, Trampoline trampoline, const cClassRTIBase* objectClass)
        : cRTIFunctionProperty(name), m_Trampoline(trampoline), m_ObjectClass(objectClass) {}

    // The stack holds the instance and one value per parameter; anything else, an object
    // argument that does not fit, or a result scripts cannot take: -1, nothing called.
    int CallFromSQStack(SQVM* vm, cObjectPtr object) override {
        return CallFromSQStack(vm, object, std::index_sequence_for<A...>());
    }

    bool ArgumentsFit(const A&... args) const { return (RTIArgumentFits(args, m_ObjectClass) && ...); }

    Trampoline m_Trampoline;
    const cClassRTIBase* m_ObjectClass;

private:
    template <size_t... I> int CallFromSQStack(SQVM* vm, cObjectPtr object, std::index_sequence<I...>) {
        if (ScriptVM::getTop(vm) != 1 + int(sizeof...(A)) || object.object == nullptr || resultIsUcs2)
            return -1;
        std::tuple<typename tRTIStored<std::remove_cvref_t<A>>::type...> args;
        if (!(RTIReadArgument(vm, int(I) + 2, std::get<I>(args), m_ObjectClass) && ...))
            return -1;
        if constexpr (std::is_void_v<R>) {
            m_Trampoline(object.object, std::get<I>(args)...);
            return 0;
        } else if constexpr (resultIsUcs2) {
            return -1;
        } else {
            return ::PushToSQStack(vm, m_Trampoline(object.object, std::get<I>(args)...));
        }
    }
};

template <class M> struct tRTIMethodTraits;
template <class C, class R, class... A> struct tRTIMethodTraits<R (C::*)(A...)> {
    using Signature = R(A...);
};
template <class C, class R, class... A> struct tRTIMethodTraits<R (C::*)(A...) const> {
    using Signature = R(A...);
};

template <class D, auto Method, class Signature> struct tRTITrampoline;
template <class D, auto Method, class R, class... A> struct tRTITrampoline<D, Method, R(A...)> {
    static R Call(void* object, A... args) {
        return (static_cast<D*>(object)->*Method)(std::forward<A>(args)...);
    }
};

// A function property calling Method on objects of D.
template <class D, auto Method>
cRTIFunctionProperty* NewRTIFunctionProperty(const Qo::PureString& name,
                                             const cClassRTIBase* objectClass = nullptr) {
    using Signature = typename tRTIMethodTraits<decltype(Method)>::Signature;
    return new tRTIFunctionProperty<Signature>(name, &tRTITrampoline<D, Method, Signature>::Call,
                                               objectClass);
}

// ---- native typed access ----

template <class R, class... A>
bool cObjectPtr::CallFunction(const Qo::PureString& name, R& result, std::type_identity_t<A>... args) const {
    auto* property = dynamic_cast<tRTIFunctionProperty<R(A...)>*>(GetProperty(name));
    if (property == nullptr || object == nullptr || !property->ArgumentsFit(args...))
        return false;
    result = property->m_Trampoline(object, std::forward<A>(args)...);
    return true;
}

template <class... A>
bool cObjectPtr::CallVoidFunction(const Qo::PureString& name, std::type_identity_t<A>... args) const {
    auto* property = dynamic_cast<tRTIFunctionProperty<void(A...)>*>(GetProperty(name));
    if (property == nullptr || object == nullptr || !property->ArgumentsFit(args...))
        return false;
    property->m_Trampoline(object, std::forward<A>(args)...);
    return true;
}
