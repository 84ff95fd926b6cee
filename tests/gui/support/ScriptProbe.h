/*
 * Runs script text against a small C++ object and keeps what happened, so that a caller can
 * compare results, errors and calls as plain strings. The constructor enters the VM in a registry
 * before it sets the hooks, because a hook gets only the VM and finds the probe there. run()
 * compiles the text, pushes `this` and calls; property access and member calls land in get(),
 * set(), member() and record(), which log through note(). The VM side holds raw addresses of the
 * probe and its state, so the probe must stay where it was built.
 */
#pragma once

// A script VM with a "Probe" class built through the embedding interface only, the way the
// GUI's script binding builds its classes: "_get"/"_set" over a few typed properties,
// function members that find their entry by an index free variable, one that finds the
// probe through a user-data free variable, and a record of every call. Used by the VM's
// tests, its fuzz target and its benchmark.
//
//     qotest::ScriptProbe probe;
//     auto r = probe.run("return this.Count + 1", qotest::ScriptProbe::This::Probe);

#include "ScriptVM/ScriptVM.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace qotest {

class ScriptProbe {
public:
    // Probe and ObjectLess are both instances of the Probe class, but ObjectLess gets no user
    // pointer, so its properties and index members fail in objectAt(). Root is the root table.
    enum class This { Probe, ObjectLess, Root };

    // The object behind the probe instance.
    struct State {
        int64_t Count = 2;
        float Volume = std::nanf("");
        std::string Name = "probe";
        bool Flag = true;
        int64_t Big = INT64_MAX;
    };

    struct Outcome {
        // compiled without ran means the script failed while running; neither means it did not
        // compile. result is filled only when ran is true, error only when it is false.
        bool compiled = false;
        bool ran = false;
        std::string result; // rendered, see render()
        std::string error;  // the last error, "source:line: message"
    };

    // Function members with an index free variable, in index order.
    static constexpr const char* indexMembers[] = {"Add", "IsOn", "Fail", "RunInner"};

    explicit ScriptProbe(int slots = 1024) : vm(ScriptVM::open(slots)) {
        registry()[vm] = this;
        ScriptVM::setHooks(vm, &printHook, &errorHook);
        ScriptVM::pushRoot(vm);
        probeClass = makeClass("Probe", &probeTag, true);
        otherClass = makeClass("Other", &otherTag, false);
        ScriptVM::pop(vm, 1);
        probe = makeInstance(probeClass, &state);
        bare = makeInstance(probeClass, nullptr);
    }
    ~ScriptProbe() {
        for (ScriptVM::Handle* h : {&probe, &bare, &probeClass, &otherClass})
            ScriptVM::release(vm, *h);
        registry().erase(vm);
        ScriptVM::close(vm);
    }
    // A copy would close the same VM twice, and the registry, the user pointer and Record's user
    // data would still point at the first object.
    ScriptProbe(const ScriptProbe&) = delete;
    ScriptProbe& operator=(const ScriptProbe&) = delete;

    void pushThis(This self) {
        if (self == This::Root)
            ScriptVM::pushRoot(vm);
        else
            ScriptVM::pushHandle(vm, self == This::Probe ? probe : bare);
    }

    // Compiles and runs text with that `this`; the stack is as before afterwards.
    Outcome run(const std::string& text, This self, const char* source = "script") {
        // With the starting state, "return this.Count + 1" makes get() push 2 and the call leave
        // 3, so result is "3" and calls gains "get:Count".
        Outcome out;
        if (!ScriptVM::compile(vm, text.data(), int(text.size()), source)) {
            out.error = lastError();
            return out;
        }
        out.compiled = true;
        pushThis(self);
        // The 1 counts `this`, the only argument, which the call takes off. The compiled function
        // stays below: success leaves function and result, failure the function alone. So the
        // result is popped only after success, the function in both cases.
        out.ran = ScriptVM::call(vm, 1, true);
        if (out.ran) {
            out.result = render(vm, -1);
            ScriptVM::pop(vm, 1);
        } else {
            out.error = lastError();
        }
        ScriptVM::pop(vm, 1);
        return out;
    }

    std::string lastError() {
        ScriptVM::pushLastError(vm);
        const char* text = nullptr;
        int length = 0;
        // The text is copied before the pop because the VM owns the characters. An error value
        // that is not a string gives an empty string.
        std::string error =
            ScriptVM::getString(vm, -1, text, length) ? std::string(text, size_t(length)) : "";
        ScriptVM::pop(vm, 1);
        return error;
    }

    // null, true, 3, float 2.5, "text" (bytes outside printable ASCII as \xHH), instance Probe,
    // instance Other, instance, class, table, closure, native, userdata.
    static std::string render(ScriptVM::SQVM* vm, int index) {
        ScriptVM::Type type;
        if (!ScriptVM::getType(vm, index, type))
            return "?";
        char buffer[64];
        switch (type) {
        case ScriptVM::Type::Null:
            return "null";
        case ScriptVM::Type::Bool: {
            bool b = false;
            ScriptVM::getBool(vm, index, b);
            return b ? "true" : "false";
        }
        case ScriptVM::Type::Integer: {
            int64_t i = 0;
            ScriptVM::getInteger(vm, index, i);
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(i));
            return buffer;
        }
        case ScriptVM::Type::Float: {
            float f = 0;
            ScriptVM::getFloat(vm, index, f);
            // The prefix keeps a float apart from an integer of the same value: 3 renders as 3,
            // but 3.0 as float 3. %g keeps six significant digits.
            std::snprintf(buffer, sizeof buffer, "float %g", double(f));
            return buffer;
        }
        case ScriptVM::Type::String: {
            const char* text = nullptr;
            int length = 0;
            ScriptVM::getString(vm, index, text, length);
            std::string out = "\"";
            for (int i = 0; i < length; ++i) {
                const unsigned char c = static_cast<unsigned char>(text[i]);
                // Quotes and backslashes are escaped too, so the closing quote is unambiguous: a"b
                // renders as "a\x22b". The loop goes by length, so a zero byte shows as \x00 and
                // does not end the text.
                if (c < 0x20 || c > 0x7E || c == '\\' || c == '"') {
                    std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
                    out += buffer;
                } else {
                    out += char(c);
                }
            }
            return out + "\"";
        }
        case ScriptVM::Type::Instance: {
            void* tag = nullptr;
            ScriptVM::getTypeTag(vm, index, tag);
            return tag == &probeTag ? "instance Probe" : tag == &otherTag ? "instance Other" : "instance";
        }
        case ScriptVM::Type::Class:
            return "class";
        case ScriptVM::Type::Table:
            return "table";
        case ScriptVM::Type::Closure:
            return "closure";
        case ScriptVM::Type::NativeClosure:
            return "native";
        case ScriptVM::Type::UserData:
            return "userdata";
        }
        return "?";
    }

    std::string joinedCalls() const {
        std::string out;
        for (const std::string& c : calls)
            out.append(out.empty() ? "" : " ").append(c);
        return out;
    }

    ScriptVM::SQVM* vm;
    State state;
    State otherState;
    ScriptVM::Handle probeClass, otherClass;
    ScriptVM::Handle probe; // the instance over state
    ScriptVM::Handle bare;  // an instance without object
    // "get:Name", "set:Name", "Add(1,2)", "IsOn()", "Fail()", "RunInner()", "Record(...)";
    // kept only while recording is on, the counters always
    std::vector<std::string> calls;
    bool recording = true;
    int gets = 0;
    int sets = 0;
    int memberCalls = 0;
    std::vector<std::string> errors; // error hook lines
    std::vector<std::string> prints;

    // Only the addresses of these two matter. Each class is marked with one, and objectAt() and
    // render() recognise instances by comparing it.
    static inline char probeTag;
    static inline char otherTag;

private:
    static std::map<ScriptVM::SQVM*, ScriptProbe*>& registry() {
        static std::map<ScriptVM::SQVM*, ScriptProbe*> probes;
        return probes;
    }
    static ScriptProbe* of(ScriptVM::SQVM* vm) { return registry()[vm]; }

    void note(int& counter, const std::string& entry) {
        ++counter;
        if (recording)
            calls.push_back(entry);
    }

    static std::string format(const char* format, va_list args) {
        char buffer[1024];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
    static void printHook(ScriptVM::SQVM* vm, const char* f, ...) {
        va_list args;
        va_start(args, f);
        of(vm)->prints.push_back(format(f, args));
        va_end(args);
    }
    static void errorHook(ScriptVM::SQVM* vm, const char* f, ...) {
        va_list args;
        va_start(args, f);
        of(vm)->errors.push_back(format(f, args));
        va_end(args);
    }

    // [root] -> [root]; the class is stored in the root table under its name.
    ScriptVM::Handle makeClass(const char* name, void* tag, bool members) {
        // The name is pushed before the class because storeSlot() at -3 needs table, key, value in
        // that order. Members are added in between, while the class is on top.
        ScriptVM::pushString(vm, name, -1);
        ScriptVM::newClass(vm);
        ScriptVM::setTypeTag(vm, -1, tag);
        ScriptVM::Handle h = ScriptVM::handleAt(vm, -1);
        ScriptVM::addRef(vm, h);
        if (members) {
            addMember("_set", &set, "t|y|xsn|b|s", Free::None);
            addMember("_get", &get, "t|y|xs", Free::None);
            // i becomes the free variable that member() switches on, so the order of indexMembers
            // must match the cases there: "Fail" is entry 2 and runs case 2.
            for (int i = 0; i < int(std::size(indexMembers)); ++i)
                addMember(indexMembers[i], &member, "*", Free::Index, i);
            addMember("Record", &record, "*", Free::Probe);
        }
        ScriptVM::storeSlot(vm, -3);
        return h;
    }

    // What a native closure carries besides its arguments. At a call the free variable lies above
    // the arguments, so member() and record() read it at -1.
    enum class Free { None, Index, Probe };

    // [class] -> [class]
    void addMember(const char* name, ScriptVM::NativeFunction function, const char* mask, Free free,
                   int64_t index = 0) {
        ScriptVM::pushString(vm, name, -1);
        if (free == Free::Index) {
            ScriptVM::pushInteger(vm, index);
        } else if (free == Free::Probe) {
            ScriptProbe* self = this;
            // The block holds the bytes of the pointer, not the probe itself. memcpy makes no
            // demand on the block's alignment, and record() reads it back the same way.
            std::memcpy(ScriptVM::newUserData(vm, sizeof self), &self, sizeof self);
        }
        ScriptVM::newNativeClosure(vm, function, free == Free::None ? 0 : 1);
        ScriptVM::setArgumentMask(vm, -1, mask);
        ScriptVM::storeSlot(vm, -3);
    }

    // The instance only points at the object, which must outlive it. The reference is taken before
    // the pop, which removes the instance and its class together.
    ScriptVM::Handle makeInstance(const ScriptVM::Handle& klass, State* object) {
        ScriptVM::pushHandle(vm, klass);
        ScriptVM::newInstance(vm, -1);
        if (object)
            ScriptVM::setUserPointer(vm, -1, object);
        ScriptVM::Handle h = ScriptVM::handleAt(vm, -1);
        ScriptVM::addRef(vm, h);
        ScriptVM::pop(vm, 2);
        return h;
    }

    // The probe's object when index 1 is a probe instance with one.
    static State* objectAt(ScriptVM::SQVM* vm) {
        void* tag = nullptr;
        void* pointer = nullptr;
        // The tag is checked before the cast, so a pointer set on some other class is not read as
        // a State. An Other instance is refused as well.
        if (!ScriptVM::getTypeTag(vm, 1, tag) || tag != &probeTag ||
            !ScriptVM::getUserPointer(vm, 1, pointer))
            return nullptr;
        return static_cast<State*>(pointer);
    }

    static std::string stringAt(ScriptVM::SQVM* vm, int index) {
        const char* text = nullptr;
        int length = 0;
        return ScriptVM::getString(vm, index, text, length) ? std::string(text, size_t(length)) : "";
    }

    static int get(ScriptVM::SQVM* vm) {
        State* s = objectAt(vm);
        if (!s)
            return -1;
        const std::string name = stringAt(vm, 2);
        // Noted before the name is looked up, so reading an unknown property is counted and logged
        // too. A `this` without an object is not.
        of(vm)->note(of(vm)->gets, std::string("get:").append(name));
        if (name == "Count")
            ScriptVM::pushInteger(vm, s->Count);
        else if (name == "Volume")
            ScriptVM::pushFloat(vm, s->Volume);
        else if (name == "Name")
            ScriptVM::pushString(vm, s->Name.data(), int(s->Name.size()));
        else if (name == "Flag")
            ScriptVM::pushBool(vm, s->Flag);
        else if (name == "Big")
            ScriptVM::pushInteger(vm, s->Big);
        else if (name == "Other") {
            ScriptProbe* p = of(vm);
            ScriptVM::pushHandle(vm, p->otherClass);
            ScriptVM::newInstance(vm, -1);
            ScriptVM::setUserPointer(vm, -1, &p->otherState);
        } else
            return -1;
        return 1;
    }

    static int set(ScriptVM::SQVM* vm) {
        State* s = objectAt(vm);
        if (!s)
            return -1;
        const std::string name = stringAt(vm, 2);
        of(vm)->note(of(vm)->sets, std::string("set:").append(name));
        // When a getter refuses the value, the property becomes zero, false or an empty string and
        // the assignment still succeeds. Only an unknown name or a missing object fails.
        int64_t i = 0;
        float f = 0;
        bool b = false;
        if (name == "Count")
            s->Count = ScriptVM::getInteger(vm, 3, i) ? i : 0;
        else if (name == "Volume")
            s->Volume = ScriptVM::getFloat(vm, 3, f) ? f : 0.0f;
        else if (name == "Name")
            s->Name = stringAt(vm, 3);
        else if (name == "Flag")
            s->Flag = ScriptVM::getBool(vm, 3, b) && b;
        else if (name == "Big")
            s->Big = ScriptVM::getInteger(vm, 3, i) ? i : 0;
        else
            return -1;
        return 0;
    }

    // [this, arguments..., index]
    static int member(ScriptVM::SQVM* vm) {
        State* s = objectAt(vm);
        int64_t index = -1;
        if (!s || !ScriptVM::getInteger(vm, -1, index))
            return -1;
        // With the index gone, only `this` and the arguments remain: Add(1, 2) arrives as [this,
        // 1, 2, 0], and after the pop the top is 3 and argc is 2.
        ScriptVM::pop(vm, 1);
        ScriptProbe* p = of(vm);
        const int argc = ScriptVM::getTop(vm) - 1;
        switch (index) {
        case 0: { // Add(i, i)
            int64_t a = 0, b = 0;
            if (argc != 2)
                return -1;
            ScriptVM::getInteger(vm, 2, a);
            ScriptVM::getInteger(vm, 3, b);
            p->note(p->memberCalls, std::string("Add(")
                                        .append(std::to_string(a))
                                        .append(",")
                                        .append(std::to_string(b))
                                        .append(")"));
            // Added as unsigned because signed overflow is undefined in C++. INT64_MAX and 1 wrap
            // to INT64_MIN.
            ScriptVM::pushInteger(vm, int64_t(uint64_t(a) + uint64_t(b)));
            return 1;
        }
        case 1: // IsOn()
            if (argc != 0)
                return -1;
            p->note(p->memberCalls, "IsOn()");
            ScriptVM::pushBool(vm, s->Flag);
            return 1;
        case 2: // Fail()
            p->note(p->memberCalls, "Fail()");
            return ScriptVM::raiseError(vm, "Fail was called");
        case 3: { // RunInner(s): runs the text with the same `this`; true when it ran
            if (argc != 1)
                return -1;
            // Noted before the text runs, so the calls it makes come later in the log: text that
            // calls this.Fail() gives "RunInner() Fail()".
            p->note(p->memberCalls, "RunInner()");
            const std::string text = stringAt(vm, 2);
            bool ran = false;
            if (ScriptVM::compile(vm, text.data(), int(text.size()), "inner")) {
                // Slot 1 is `this`, and pushing its handle puts it on top as the inner call's only
                // argument. No result is asked for, so one pop removes the function whether it ran
                // or failed. A text that does not compile also gives false.
                ScriptVM::pushHandle(vm, ScriptVM::handleAt(vm, 1));
                ran = ScriptVM::call(vm, 1, false);
                ScriptVM::pop(vm, 1);
            }
            ScriptVM::pushBool(vm, ran);
            return 1;
        }
        default:
            return -1;
        }
    }

    // Record(anything...): [this, arguments..., user data holding the probe]
    static int record(ScriptVM::SQVM* vm) {
        void* data = nullptr;
        int size = 0;
        ScriptProbe* p = nullptr;
        if (!ScriptVM::getUserData(vm, -1, data, size) || size != sizeof p)
            return -1;
        std::memcpy(&p, data, sizeof p);
        std::string entry = "Record(";
        // Starts after `this` and stops before the user data on top: for Record(1, "a") the top is
        // 4, so slots 2 and 3 are rendered. objectAt() is not asked, so an instance without an
        // object can record too.
        for (int i = 2; i < ScriptVM::getTop(vm); ++i)
            entry.append(i > 2 ? "," : "").append(render(vm, i));
        p->note(p->memberCalls, entry + ")");
        return 0;
    }
};

} // namespace qotest
