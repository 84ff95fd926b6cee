/*
 * Collects named logic objects with their properties and signal connections, then writes the same
 * set either as a script or as a binary file. composeDemoLogic fills an empty DemoLogic by running
 * the chosen fragments in registry order. An object must be added before a property or connection
 * can name it as owner or end, while the target of a reference is looked up only on writing.
 * Objects keep the order they were added in, and that position is their number in the binary file.
 */
#include "demo/DemoLogic.h"

#include "writers/LogicBinWriter.h"
#include "writers/LogicTextWriter.h"

#include <algorithm>
#include <stdexcept>

namespace qotest {

namespace {

// Keys are checked because script() writes them bare, as names of objects. "lamp_1" passes, while
// "1lamp", "lamp-1" and an empty key fail. The character ranges are spelled out, so the result
// does not depend on the locale.
bool isIdentifier(const std::string& key) {
    if (key.empty() || (key[0] >= '0' && key[0] <= '9'))
        return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    // the script's own names
    return key != "bd" && key != "O" && key != "None" && key != "def" && key != "return";
}

using Fragment = void (*)(DemoLogic&);

// Pairs the name a caller asks for with the function that adds that part to the logic.
struct Registered {
    const char* name;
    Fragment fragment;
};

// The registration order: fragments compose in this order. Later suites add their fragment
// at its reserved place (see DemoLogic.h).
const Registered registry[] = {
    {"physics", &demoFragment_physics},
    {"host", &demoFragment_host},
    {"controller", &demoFragment_controller},
    {"sounds", &demoFragment_sounds},
    {"lamps", &demoFragment_lamps},
    {"toys", &demoFragment_toys},
    {"dmd_messages", &demoFragment_dmd_messages},
    {"dmd_channels", &demoFragment_dmd_channels},
    {"dmd_direct", &demoFragment_dmd_direct},
    {"sensors", &demoFragment_sensors},
    {"scoring", &demoFragment_scoring},
    {"dmd_events", &demoFragment_dmd_events},
    {"balls", &demoFragment_balls},
    {"launch", &demoFragment_launch},
    {"flippers", &demoFragment_flippers},
    {"tilt", &demoFragment_tilt},
    {"game", &demoFragment_game},
    {"facades", &demoFragment_facades},
    {"ball_fx", &demoFragment_ball_fx},
    {"kickers", &demoFragment_kickers},
    {"targets", &demoFragment_targets},
    {"mechanisms", &demoFragment_mechanisms},
    {"spinner", &demoFragment_spinner},
    {"gates", &demoFragment_gates},
    {"gadgets", &demoFragment_gadgets},
    {"cameras", &demoFragment_cameras},
    {"cameras_ng", &demoFragment_cameras_ng},
    {"opmenu", &demoFragment_opmenu},
    {"settings", &demoFragment_settings},
    {"services", &demoFragment_services},
    {"testers", &demoFragment_testers},
    {"highscore", &demoFragment_highscore},
    {"acceptance", &demoFragment_acceptance},
    {"bench", &demoFragment_bench},
    {"challenges", &demoFragment_challenges},
    {"hud", &demoFragment_hud},
};

} // namespace

// Adds an object at the end, so the numbers of earlier ones stay as they are. An empty id falls
// back to the key. Both checks come before the insertion, so a refused key leaves the logic
// unchanged; a key used twice would hide the second object, as lookups stop at the first match.
DemoLogic& DemoLogic::object(const std::string& key, const std::string& className, const std::string& id,
                             int size) {
    if (!isIdentifier(key))
        throw std::invalid_argument("logic key is no plain identifier: " + key);
    if (has(key))
        throw std::invalid_argument("logic key used twice: " + key);
    m_objects.push_back(Object{key, className, id.empty() ? key : id, size, {}});
    return *this;
}

// Throws for an unknown key, so a setter with a mistyped key fails instead of creating an object.
DemoLogic::Object& DemoLogic::find(const std::string& key) {
    const int i = indexOf(key);
    if (i < 0)
        throw std::invalid_argument("no logic object " + key);
    return m_objects[size_t(i)];
}

// The index returned is also the object's number in the binary file; -1 means there is no such
// key.
int DemoLogic::indexOf(const std::string& key) const {
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].key == key)
            return int(i);
    return -1;
}

bool DemoLogic::has(const std::string& key) const {
    return indexOf(key) >= 0;
}

// The object keeps its position, id, size and properties. The list of classes is worked out on
// writing, so the old class drops out of it if no other object uses it.
DemoLogic& DemoLogic::retype(const std::string& key, const std::string& className) {
    find(key).className = className;
    return *this;
}

// The value is kept as text and not checked to be a number. Setting the same property again
// appends a second entry rather than replacing the first, and both are written in order; this
// holds for the other setters too.
DemoLogic& DemoLogic::number(const std::string& key, const std::string& property, const std::string& value) {
    find(key).properties.push_back({property, Value{Value::Number, value}});
    return *this;
}

// The value is checked first, so a bad text is refused even if the key is unknown as well.
DemoLogic& DemoLogic::text(const std::string& key, const std::string& property, const std::string& value) {
    if (value.find('"') != std::string::npos || value.find('\n') != std::string::npos)
        throw std::invalid_argument("a logic text holds no quote or line break: " + value);
    find(key).properties.push_back({property, Value{Value::Text, value}});
    return *this;
}

// Only the owner must exist here. The target is checked by script() and binary(), so a fragment
// can point at an object that a later fragment adds.
DemoLogic& DemoLogic::reference(const std::string& key, const std::string& property,
                                const std::string& target) {
    find(key).properties.push_back({property, Value{Value::Reference, target}});
    return *this;
}

DemoLogic& DemoLogic::none(const std::string& key, const std::string& property) {
    find(key).properties.push_back({property, Value{Value::None, ""}});
    return *this;
}

// The two lookups are there for their exceptions: both ends must exist already, unlike a
// reference's target. binary() relies on this when it turns the keys into numbers.
DemoLogic& DemoLogic::connect(const std::string& source, const std::string& signal,
                              const std::string& destination, const std::string& slot) {
    find(source);
    find(destination);
    m_connections.push_back({source, signal, destination, slot});
    return *this;
}

// Lists each class once, in order of first use. Objects of classes A, B and A give A, B, and
// script() uses the positions 0 and 1 as type numbers.
std::vector<std::string> DemoLogic::types() const {
    std::vector<std::string> out;
    for (const Object& o : m_objects)
        if (std::find(out.begin(), out.end(), o.className) == out.end())
            out.push_back(o.className);
    return out;
}

// Writes the types, the name, all objects, their properties and last the connections. With every
// object written before the first property, a reference can point forward in the list.
std::string DemoLogic::script() const {
    const std::vector<std::string> classes = types();
    LogicTextWriter w;
    w.Types(classes);
    w.Name(name);
    for (const Object& o : m_objects) {
        // The search always succeeds, as classes was built from these same objects; the distance
        // from the start is the type number.
        const long type = std::find(classes.begin(), classes.end(), o.className) - classes.begin();
        w.Object(o.key, int(type), o.id, o.size);
    }
    for (const Object& o : m_objects)
        for (const auto& [property, value] : o.properties) {
            switch (value.kind) {
            case Value::Number:
                w.Property(o.key, property, value.text);
                break;
            case Value::Text:
                // Only texts are quoted. Numbers and the keys of referenced objects go out bare.
                w.Property(o.key, property, LogicTextWriter::Quote(value.text));
                break;
            case Value::Reference:
                if (!has(value.text))
                    throw std::invalid_argument("reference to no logic object " + value.text);
                w.Property(o.key, property, value.text);
                break;
            case Value::None:
                w.Property(o.key, property, "None");
                break;
            }
        }
    for (const Connection& c : m_connections)
        w.Connect(c.source, c.signal, c.destination, c.slot);
    return w.Text();
}

// Holds the same content as script(), but names objects by position instead of key; the keys
// themselves are not written. Each section is closed by its End call before the next begins.
std::vector<uint8_t> DemoLogic::binary() const {
    LogicBinWriter w;
    w.Name(name);
    for (const Object& o : m_objects) {
        // A size cannot be expressed here, so it is refused rather than silently lost.
        if (o.size != 0)
            throw std::invalid_argument("the binary logic file has no object sizes: " + o.key);
        w.Object(o.className, o.id);
    }
    w.EndObjects();
    // Objects without properties are skipped but still counted: if only the first and third have
    // some, the numbers written are 0 and 2.
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const Object& o = m_objects[i];
        if (o.properties.empty())
            continue;
        w.BeginProperties(uint16_t(i));
        for (const auto& [property, value] : o.properties) {
            switch (value.kind) {
            // Numbers and texts are written alike, the text without the quotes it gets in the
            // script.
            case Value::Number:
            case Value::Text:
                w.Property(property, value.text);
                break;
            case Value::Reference: {
                // The number must be checked before the cast, as -1 would turn into 65535.
                const int target = indexOf(value.text);
                if (target < 0)
                    throw std::invalid_argument("reference to no logic object " + value.text);
                w.PropertyObject(property, uint16_t(target));
                break;
            }
            case Value::None:
                w.PropertyNull(property);
                break;
            }
        }
        w.EndObjectProperties();
    }
    w.EndProperties();
    // No check for -1 is needed: connect() made sure both ends exist, and nothing here removes an
    // object or changes its key.
    for (const Connection& c : m_connections)
        w.Connection(uint16_t(indexOf(c.source)), c.signal, uint16_t(indexOf(c.destination)), c.slot);
    w.EndConnections();
    return w.bytes;
}

// The list is built on the first call and kept for the rest of the program, so the returned
// reference stays valid.
const std::vector<std::string>& demoFragmentNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Registered& r : registry)
            out.push_back(r.name);
        return out;
    }();
    return names;
}

// Every name is checked before a fragment runs, so an unknown one throws without any work done.
// The caller's order and repeats do not matter, because the second loop walks the registry: asking
// for "lamps", "physics", "lamps" runs physics and then lamps, once each. Fragments not asked for
// are not added, so a reference into one of them throws on writing.
DemoLogic composeDemoLogic(const std::vector<std::string>& fragments) {
    for (const std::string& name : fragments) {
        bool known = false;
        for (const Registered& r : registry)
            known = known || name == r.name;
        if (!known)
            throw std::invalid_argument("no demo logic fragment " + name);
    }
    DemoLogic logic;
    for (const Registered& r : registry)
        if (std::find(fragments.begin(), fragments.end(), r.name) != fragments.end())
            r.fragment(logic);
    return logic;
}

} // namespace qotest
