/*
 * Builds the text of a table's logic file from the author's rules and the layout, and hands it out
 * after two trial loads. composeLogic finds the rules' type table, turns the materials, the
 * physics settings and the elements into generated objects, and puts their classes and lines right
 * behind that table, so the rules that follow can use them. Beside the composed lines runs a list
 * of origins with the same indexes, which lets an error name the place in the rules or in
 * table.cfg. Checker then replays the lines in order on a scratch engine with real objects, and at
 * last the engine's own reader parses the whole text.
 */
#include "table_builder/Logic.h"

#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/Common/Core/GLTextParser.h"
#include "writers/LogicTextWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace tablebuilder {

namespace {

using qotest::LogicTextWriter;

// "geometry", "Geometry", "geometry1", ...: the properties that name a node of the model.
bool isGeometry(const std::string& property) {
    // The first letter is tested on its own so that both cases pass; the other seven letters are
    // compared from position 1, which is why names shorter than eight characters drop out first.
    static const std::string word = "eometry";
    if (property.size() < 8 || (property[0] != 'g' && property[0] != 'G') ||
        property.compare(1, 7, word) != 0)
        return false;
    // Digits alone may follow the word: "geometry1" passes, "geometryName" does not. For plain
    // "geometry" the search starts at the end of the string and finds nothing, which also passes.
    return property.find_first_not_of("0123456789", 8) == std::string::npos;
}

// The token's own length bounds the copy, and a null text or a length of zero or less is meant to
// give an empty string.
std::string token(const GLToken& t) {
    return std::string(t.text ? t.text : "", size_t(t.length > 0 ? t.length : 0));
}

// For names used during a lookup. Keys and ids that an object in the engine goes on using are put
// through the engine's Allocate instead.
GLStr glRef(const std::string& s) {
    return GLStr::Ref(Qo::PureString(s.c_str(), int(s.size())));
}

// A throwaway engine to try objects in. The check, the property probe and the final parse take one
// apiece, so keys made in one are not taken in another.
class ScratchEngine : public GLEngine {
public:
    ScratchEngine() : GLEngine(10000, 20, 2) {}
};

// Where a composed line came from, for the messages.
struct Origin {
    std::string where; // "rules.py:12" or "table.cfg:40: element 'bumper_1'"
};

// Walks the composed lines once, from first to last, and stops at the first fault by throwing.
// Since objects are added as their lines come, a use before the declaration fails just as an
// unknown key does.
class Checker {
public:
    // The two vectors must have the same length: a line's index is used unchecked to find its
    // origin.
    Checker(std::vector<std::string> lines, std::vector<Origin> origins, std::set<std::string> nodes)
        : m_lines(std::move(lines)), m_origins(std::move(origins)), m_nodes(std::move(nodes)) {}

    void run();

private:
    [[noreturn]] void fail(size_t line, const std::string& what) const {
        tablebuilder::fail(m_origins[line].where, what);
    }
    // Gives a usable object or does not return, so callers need no null test.
    GLTarget* object(size_t line, const std::string& key) {
        GLTarget* o = m_engine.FindObjectByShortID(glRef(key));
        if (!o)
            fail(line, "no object '" + key + "' (objects are made before they are used)");
        return o;
    }

    std::vector<std::string> m_lines;
    std::vector<Origin> m_origins;
    std::set<std::string> m_nodes; // of the table's model
    ScratchEngine m_engine;
    // A class's position here is the type index that object lines give. It is not cleared between
    // type tables, so a second table continues the numbering of the first.
    std::vector<std::string> m_types;
    // Source object and signal index, mapped to the line that connected them, so that a second
    // connection can point at the first.
    std::map<std::pair<GLTarget*, int>, size_t> m_connected;
};

// The order of the tests matters: inside a type table a line can only be a class name or the
// closing bracket, so that state is handled before the other line forms are tried.
void Checker::run() {
    bool inTypes = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const std::string& text = m_lines[i];
        // A line exactly as long as the buffer is refused too; the longest that passes is one
        // character shorter.
        if (text.size() >= size_t(GLTextInputStream::bufferSize))
            fail(i, "the line is longer than the reader's line buffer");
        GLTokenizer tokens(Qo::ConstString(text.c_str(), int(text.size())));
        const int count = tokens.GetCount();
        if (count == 0 && inTypes)
            fail(i, "the type table holds one class name a line, without blank lines");
        if (count == 0)
            continue;
        const GLToken& t0 = tokens[0];
        if (inTypes) {
            if (t0.Is("]") && tokens[1].Is(")")) {
                inTypes = false;
                continue;
            }
            if (!t0.quoted)
                fail(i, "the type table holds class names in quotes, one a line");
            const std::string name = token(t0);
            GLTargetDesc* desc = nullptr;
            int size = 0;
            // Looked up now, so that an unknown class is reported at its line in the type table
            // and not at the first object that uses it.
            if (!GLTarget::FindType(glRef(name), desc, size) || !desc)
                fail(i, "no logic class '" + name + "'");
            m_types.push_back(name);
            continue;
        }
        // Lines that neither make nor change an object are passed over.
        if (t0.Is("#") || t0.Is("def") || t0.Is("return"))
            continue;
        if (t0.Is("setupTypeTable")) {
            inTypes = true;
            continue;
        }
        if (t0.Is("bd")) {
            if (count < 3)
                fail(i, "the logic's name is missing (bd = \"Name\")");
            continue;
        }
        const GLToken& t1 = tokens[1];
        if (t1.Is("=")) {
            // KEY = O(N, "ID", SIZE)
            if (count < 7 || !tokens[3].Is("("))
                fail(i, "an object line reads key = O(type, \"id\", size)");
            const std::string key = token(t0);
            const std::string index = token(tokens[4]);
            // At most nine digits, so the largest index is 999999999, which fits an unsigned long
            // of 32 bits and keeps std::stoul from throwing.
            if (index.empty() || index.size() > 9 ||
                index.find_first_not_of("0123456789") != std::string::npos)
                fail(i, "the type index \"" + index + "\" is not a number");
            const size_t n = std::stoul(index);
            if (n >= m_types.size())
                fail(i, "the type index " + index + " is past the type table (" +
                            std::to_string(m_types.size()) + " classes)");
            // Keys share one space across the generated objects and the author's.
            if (m_engine.FindObjectByShortID(glRef(key)))
                fail(i, "the key '" + key + "' is taken");
            const std::string id = token(tokens[6]);
            // The id and, below, the key are allocated from the engine, because the local strings
            // end with this pass of the loop while the object stays for the lines after it.
            GLStr ownedId = m_engine.Allocate(id.c_str(), unsigned(id.size()));
            GLTarget* o = GLTarget::Create(&m_engine, glRef(m_types[n]), ownedId, false);
            if (!o)
                fail(i, "the class '" + m_types[n] + "' cannot be made (an abstract class?)");
            m_engine.AddObject(o, m_engine.Allocate(key.c_str(), unsigned(key.size())));
            continue;
        }
        if (!t1.Is("."))
            fail(i, "not a line of a logic file (an object, a value or a connection)");
        if (tokens[2].Is("connect")) {
            // KEY.connect("SIGNAL", KEY2, "SLOT")
            if (count < 9)
                fail(i, "a connection reads key.connect(\"signal\", other, \"slot\")");
            // Punctuation counts as tokens: in a.connect("s", b, "t") the signal is token 4, the
            // other object token 6 and the slot token 8, hence the nine tokens asked for above.
            GLTarget* source = object(i, token(t0));
            GLTarget* destination = object(i, token(tokens[6]));
            const std::string signal = token(tokens[4]), slot = token(tokens[8]);
            const int si = source->FindSignal(Qo::PureString(signal.c_str(), int(signal.size())), true);
            if (si < 0)
                fail(i, "'" + token(t0) + "' (" +
                            std::string(source->desc->name.GetText(), source->desc->name.GetLength()) +
                            ") has no signal '" + signal + "'");
            const int di = destination->FindSlot(Qo::PureString(slot.c_str(), int(slot.size())), true);
            if (di < 0)
                fail(i,
                     "'" + token(tokens[6]) + "' (" +
                         std::string(destination->desc->name.GetText(), destination->desc->name.GetLength()) +
                         ") has no slot '" + slot + "'");
            const GLSignalDesc sd = source->GetSignal(si);
            const GLSlotDesc dd = destination->GetSlot(di);
            const std::string st(sd.argumentType.GetText(), sd.argumentType.GetLength());
            const std::string dt(dd.argumentType.GetText(), dd.argumentType.GetLength());
            // The argument types must match by name unless either side is void: a signal with a
            // value may drive a slot that takes none, and the other way round.
            if (st != dt && st != "void" && dt != "void")
                fail(i,
                     "the signal '" + signal + "' carries " + st + ", the slot '" + slot + "' takes " + dt);
            const auto key = std::make_pair(source, sd.index);
            const auto earlier = m_connected.find(key);
            if (earlier != m_connected.end())
                fail(i, "the signal '" + signal + "' of '" + token(t0) + "' is connected already (" +
                            m_origins[earlier->second].where +
                            "); a signal takes one connection, a Replicator hands it on to more");
            m_connected[key] = i;
            continue;
        }
        // KEY.PROPERTY = VALUE
        if (count < 5 || !tokens[3].Is("="))
            fail(i, "a value line reads key.property = value");
        GLTarget* o = object(i, token(t0));
        const std::string property = token(tokens[2]);
        const int index = o->FindProperty(Qo::PureString(property.c_str(), int(property.size())), true);
        const std::string className(o->desc->name.GetText(), o->desc->name.GetLength());
        if (index < 0)
            fail(i, "'" + token(t0) + "' (" + className + ") has no property '" + property + "'");
        GLPropertyValueProviderBase* provider = o->GetProperty(index)->provider;
        // Without a provider there is nothing to parse the value with, so the line passes once its
        // object and property are known.
        if (!provider)
            continue;
        const GLToken& value = tokens[4];
        // Bare None means null; "None" in quotes is ordinary text.
        const bool none = !value.quoted && value.Is("None");
        const std::string valueText = token(value);
        if (provider->IsObject() && !none && !m_engine.FindObjectByShortID(glRef(valueText)))
            fail(i, "'" + property + "' names no object '" + valueText +
                        "' (objects are made before they are used)");
        // A node an object stands on is one of the table's model (a model file is a ".qom"):
        // the game would only leave the object without its body.
        if (value.quoted && isGeometry(property) && !valueText.empty() &&
            !(valueText.size() > 4 && valueText.compare(valueText.size() - 4, 4, ".qom") == 0) &&
            !m_nodes.count(valueText))
            fail(i,
                 "'" + property + "' of '" + token(t0) + "' names no node '" + valueText + "' of the layout");
        // The error state sits on the provider, so what an earlier parse left must be cleared, or
        // this value could be blamed for it.
        provider->ClearError();
        provider->Parse(&m_engine,
                        none ? Qo::PureString() : Qo::PureString(valueText.c_str(), int(valueText.size())));
        const bool bad = provider->GetErrorFlag() != 0;
        const GLStr error = provider->GetErrorText();
        // The text is copied out before the error is cleared, and the failure is thrown only after
        // the parse result is released, so the provider is tidied up for a refused value as well.
        std::string errorText(error.GetText() ? error.GetText() : "", size_t(error.GetLength()));
        provider->ClearError();
        provider->ReleaseParseResult();
        if (bad)
            fail(i, "'" + property + "' of '" + token(t0) + "' refuses \"" + valueText + "\"" +
                        (errorText.empty() ? "" : ": " + errorText));
    }
    // The table ran to the end of the text, so the last line is the one named.
    if (inTypes)
        fail(m_lines.size() - 1, "the type table is not closed with \"])\"");
}

// Asks a real object, since properties are found through an instance. A class that cannot be made
// counts as not having the property.
bool hasProperty(const std::string& className, const std::string& property) {
    ScratchEngine engine;
    GLTarget* o = GLTarget::Create(&engine, glRef(className), GLStr::Ref("probe"), false);
    if (!o)
        return false;
    engine.AddObject(o, GLStr::Ref("probe"));
    return o->FindProperty(Qo::PureString(property.c_str(), int(property.size())), true) >= 0;
}

// Gives the value as it stands in a property line: None stays bare so that it reads as null, and
// other text goes in quotes. Quotes and line breaks are refused because a value has to stay one
// quoted token on one line.
std::string quoted(const std::string& where, const std::string& value) {
    if (value == "None")
        return value;
    if (value.find('"') != std::string::npos || value.find('\n') != std::string::npos)
        fail(where, "a logic value cannot hold a double quote or a line break: " + value);
    return LogicTextWriter::Quote(value);
}

} // namespace

std::string composeLogic(const Layout& layout, const std::string& folder, const SourceText& cfg) {
    // Has to come before the class lookups and the objects made further down, which find their
    // classes by name.
    GLTypeInitializer::Get().InitializeTypes();
    const fs::path file = fs::path(folder) / layout.meta.rules;
    // Named as table.cfg is: the folder as given, then the file.
    const std::string rulesName = file.string();
    // Opened as binary, so line ends arrive as they are in the file and the carriage return is
    // taken off by hand below, the same on every platform.
    std::ifstream in(file, std::ios::binary);
    // A stream may open on a folder on some systems, hence the second test.
    if (!in || !fs::is_regular_file(file))
        fail(cfg.at(cfg.lineOf("rules")),
             "table: the rules file \"" + layout.meta.rules + "\" is not in the table's folder");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    {
        std::istringstream s(text);
        std::string line;
        while (std::getline(s, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }
    // The end of the rules' type table: generated classes follow it.
    size_t typesStart = lines.size(), typesEnd = lines.size(), authorTypes = 0;
    std::set<std::string> authorKeys;
    // One pass in three stages: look for the start of the type table, count its classes up to the
    // closing bracket, then collect the keys of the object lines. An index still equal to
    // lines.size() means not found yet.
    for (size_t i = 0; i < lines.size(); ++i) {
        GLTokenizer tokens(Qo::ConstString(lines[i].c_str(), int(lines[i].size())));
        if (typesStart == lines.size()) {
            if (tokens.GetCount() > 0 && tokens[0].Is("setupTypeTable"))
                typesStart = i;
            continue;
        }
        // Blank and comment lines are left out of authorTypes, because the count becomes the index
        // of the first generated class.
        if (typesEnd == lines.size()) {
            if (tokens[0].Is("]") && tokens[1].Is(")"))
                typesEnd = i;
            else if (tokens.GetCount() > 0 && !tokens[0].Is("#"))
                ++authorTypes;
            continue;
        }
        // The bd line has the same shape as an object line but names the logic, so it is no key.
        if (tokens.GetCount() >= 2 && tokens[1].Is("=") && !tokens[0].Is("bd"))
            authorKeys.insert(token(tokens[0]));
    }
    if (typesStart == lines.size())
        fail(rulesName, "no type table (setupTypeTable(bd, [ ... ])) in the rules");
    if (typesEnd == lines.size())
        fail(rulesName + ":" + std::to_string(typesStart + 1), "the type table is not closed with \"])\"");

    // The layout's objects: the physics descriptors first, then one per element.
    struct Generated {
        std::string key, className, id, where;
        std::vector<std::pair<std::string, std::string>> properties;
    };
    std::vector<Generated> generated;
    const std::string cfgWhere = cfg.fileName();
    // Both lists and layout.materialValues go by the same index. slotKeys are the properties of
    // table_physics, slotNames the settings in table.cfg and the ends of the material keys: at
    // index 2, "Arms" is given "material_flipper".
    const char* const slotKeys[5] = {"Plastic", "Rubber", "Arms", "Metal", "Wood"};
    const char* const slotNames[5] = {"plastic", "rubber", "flipper", "metal", "wood"};
    for (int k = 0; k < 5; ++k) {
        Generated g;
        g.key = std::string("material_") + slotNames[k];
        g.className = "MaterialPhysicsDescriptor";
        g.id = g.key;
        g.where = cfg.at(cfg.lineOf(slotNames[k])) + ": materials";
        // Nine significant digits in place of the stream's usual six: 0.12345678 stays whole where
        // six would write 0.123457.
        auto number = [](double v) {
            std::ostringstream s;
            s.precision(9);
            s << v;
            return s.str();
        };
        g.properties = {{"RestitutionCoefficient", number(layout.materialValues[k][0])},
                        {"KineticFriction", number(layout.materialValues[k][1])},
                        {"StaticFriction", number(layout.materialValues[k][2])}};
        generated.push_back(g);
    }
    {
        Generated g;
        g.key = "table_physics";
        g.className = "TablePyhicsDescriptor";
        g.id = g.key;
        g.where = cfg.at(cfg.lineOf("materials")) + ": materials";
        std::ostringstream slice;
        slice.precision(9);
        slice << layout.physicsSlice;
        g.properties = {{"gravity", "gravity"}, {"PhysicsSlice", slice.str()}};
        for (int k = 0; k < 5; ++k)
            g.properties.push_back({slotKeys[k], std::string("material_") + slotNames[k]});
        for (const char* n : {"NSnappingIterations", "NBluntIterations", "NSeparationIterations"})
            g.properties.push_back({n, std::to_string(layout.iterations)});
        generated.push_back(g);
    }
    for (const LogicObject& o : layout.objects) {
        Generated g;
        g.key = o.key;
        g.className = o.className;
        g.id = o.id;
        g.where = cfg.at(o.line) + ": element '" + o.key + "'";
        g.properties = o.properties;
        // A geometry property the layout has set itself wins over the element's node.
        bool named = false;
        for (const auto& [name, value] : g.properties)
            named = named || name == "geometry" || name == "Geometry" || name == "geometry1";
        GLTargetDesc* desc = nullptr;
        int size = 0;
        // The type table's lines carry just the name of table.cfg as their origin, so testing here
        // lets the message name the element.
        if (!GLTarget::FindType(glRef(g.className), desc, size) || !desc)
            fail(g.where, "no logic class '" + g.className + "'");
        // Classes spell the property either way, so the lower case is tried first, then the
        // capital. With neither, the object gets no such property and no error.
        if (!named && !o.geometry.empty()) {
            if (hasProperty(g.className, "geometry"))
                g.properties.insert(g.properties.begin(), {"geometry", o.geometry});
            else if (hasProperty(g.className, "Geometry"))
                g.properties.insert(g.properties.begin(), {"Geometry", o.geometry});
        }
        generated.push_back(g);
    }
    // A clash would also stop the check later, but there it would only say that the key is taken;
    // here the message names the author's line and the element that owns the key.
    for (const Generated& g : generated)
        if (authorKeys.count(g.key))
            for (size_t i = typesEnd; i < lines.size(); ++i) {
                GLTokenizer tokens(Qo::ConstString(lines[i].c_str(), int(lines[i].size())));
                if (tokens.GetCount() >= 2 && tokens[1].Is("=") && token(tokens[0]) == g.key)
                    fail(rulesName + ":" + std::to_string(i + 1),
                         "the key '" + g.key + "' is the layout's own object (" + g.where + ")");
            }

    // The composed file: the rules up to their type table's end, the layout's classes and
    // objects, then the rest of the rules.
    std::vector<std::string> out;
    // Runs parallel to out: a line pushed to one needs its entry in the other.
    std::vector<Origin> origins;
    for (size_t i = 0; i <= typesEnd; ++i) {
        out.push_back(lines[i]);
        origins.push_back({rulesName + ":" + std::to_string(i + 1)});
    }
    // Unique among the generated classes only. A class that the rules list as well is entered a
    // second time under a new index, which leaves the author's numbers alone.
    std::vector<std::string> classes;
    for (const Generated& g : generated)
        if (std::find(classes.begin(), classes.end(), g.className) == classes.end())
            classes.push_back(g.className);
    // Pushes the line and its origin together, and indents it by four spaces.
    auto add = [&](const std::string& line, const std::string& where) {
        out.push_back("    " + line);
        origins.push_back({where});
    };
    add("# the layout's objects (made by the table builder from table.cfg)", cfgWhere);
    add("setupTypeTable(bd, [", cfgWhere);
    for (const std::string& c : classes)
        add("    \"" + c + "\",", cfgWhere);
    add("])", cfgWhere);
    for (const Generated& g : generated) {
        // Generated classes count on from the author's: with 12 classes in the rules, the third
        // generated class has position 2 and index 14.
        const int index = int(
            authorTypes + size_t(std::find(classes.begin(), classes.end(), g.className) - classes.begin()));
        add(LogicTextWriter::ObjectLine(g.key, index, g.id), g.where);
    }
    // Properties are written after all the generated objects are declared, so a value may name a
    // generated object whatever their order in the layout.
    for (const Generated& g : generated)
        for (const auto& [name, value] : g.properties)
            add(LogicTextWriter::PropertyLine(g.key, name, quoted(g.where, value)), g.where);
    // Starts past the closing bracket, which the first loop has copied already. Line numbers in
    // origins count from 1.
    for (size_t i = typesEnd + 1; i < lines.size(); ++i) {
        out.push_back(lines[i]);
        origins.push_back({rulesName + ":" + std::to_string(i + 1)});
    }

    std::set<std::string> nodes;
    for (const NodeSpec& n : layout.nodes)
        nodes.insert(n.name);
    // Runs first because it can name the line at fault; the engine's reader below gives no more
    // than a count of skipped lines.
    Checker(out, origins, nodes).run();

    std::string composed;
    for (const std::string& l : out)
        composed += l + "\n";
    // And the engine's own reader takes every line.
    {
        // A fresh engine, since the one in the check already holds these keys.
        ScratchEngine engine;
        Qo::MemoryInputStream stream(composed.data(), int(composed.size()));
        const int skipped = engine.ParseTxt(stream, false);
        if (skipped != 0)
            fail(rulesName,
                 "the engine's reader skips " + std::to_string(skipped) + " line(s) of the composed logic");
    }
    // Reached only when the check threw nothing and the reader skipped no line.
    return composed;
}

} // namespace tablebuilder
