#pragma once

// A delegate is an object pointer and a trampoline that calls one member function on that
// object: two words, no allocation, copied as bytes, never owning the object.

#include <type_traits>

namespace Qo {

template <class Signature> class Delegate;

template <class R, class... A> class Delegate<R(A...)> {
public:
    typedef R (*Trampoline)(void* object, A... arguments);

    void* object;
    Trampoline function;

    Delegate() : object(nullptr), function(nullptr) {}
    Delegate(void* object, Trampoline function) : object(object), function(function) {}

    // Bound to object: calling the delegate calls object.method(arguments).
    template <class T, auto Method> static Delegate create(T& object) {
        return Delegate(const_cast<void*>(static_cast<const volatile void*>(&object)),
                        &trampoline<T, Method>);
    }

    // No object: the trampoline is called with an object supplied at call time (invoke).
    template <class T, auto Method> static Delegate createEmpty() {
        return Delegate(nullptr, &trampoline<T, Method>);
    }

    // With a null object, a void delegate does nothing and others return R's default value.
    R operator()(A... arguments) const {
        if (!object || !function) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R();
        }
        return function(object, static_cast<A&&>(arguments)...);
    }

    // Calls the trampoline on the given object (for delegates made with createEmpty).
    R invoke(void* target, A... arguments) const { return function(target, static_cast<A&&>(arguments)...); }

    void* getObject() const { return object; }
    Trampoline getFunction() const { return function; }
    bool isNull() const { return object == nullptr; }
    bool hasFunction() const { return function != nullptr; }

    bool operator==(const Delegate& other) const {
        return object == other.object && function == other.function;
    }
    bool operator!=(const Delegate& other) const { return !(*this == other); }

private:
    template <class T, auto Method> static R trampoline(void* object, A... arguments) {
        T* target = static_cast<T*>(object);
        if constexpr (std::is_void_v<R>)
            (target->*Method)(static_cast<A&&>(arguments)...);
        else
            return (target->*Method)(static_cast<A&&>(arguments)...);
    }
};

// The families by result and number of arguments.
typedef Delegate<void()> DelegateBaseVoid0;
template <class A> using DelegateBaseVoid1 = Delegate<void(A)>;
template <class A1, class A2> using DelegateBaseVoid2 = Delegate<void(A1, A2)>;
template <class R> using DelegateBase0 = Delegate<R()>;
template <class R, class A> using DelegateBase1 = Delegate<R(A)>;
template <class R, class A1, class A2> using DelegateBase2 = Delegate<R(A1, A2)>;
template <class R, class A1, class A2, class A3> using DelegateBase3 = Delegate<R(A1, A2, A3)>;

} // namespace Qo
