// The logic objects of every library wired into small table rules (data/table_rules.py),
// read by both logic-file readers, run by a fixed script, saved and loaded mid-run.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Qo/Random.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/Common/LogicControl/DelayedCall.h"
#include "glacceptance/SourceFolder.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "writers/LogicBinWriter.h"

namespace {

// The table host's frame: the queues, then the delayed calls.
class TestEngine : public gltest::TestEngine {
public:
    TestEngine() {
        endOfFrameHooks.push_back(
            [](gltest::TestEngine& e, float) { DelayedCallBase::ProcessDelayedCalls(&e); });
    }
    // The delayed calls are handled by static functions that are told the engine, so an engine has
    // to drop its own before it goes. The tests create several engines in one process.
    ~TestEngine() override { DelayedCallBase::ResetDelayedCalls(this); }
};

const std::filesystem::path dataDir = gltest::SourceFolder(__FILE__) / "data";
// 1/64 is exact in binary, so times add up without rounding: half a second is exactly 32 frames.
constexpr float frame = 1.0f / 64.0f;
constexpr uint32_t seed = 20261214;
// The runs go up to saveFrame + 1, which is exclusive, so frame 40 is still stepped before a save
// is taken.
constexpr int saveFrame = 40;
// Exclusive as well: frame 259 is the last one stepped. The last scripted call is at frame 180,
// which leaves the rules time to play out.
constexpr int lastFrame = 260;

// Reads in binary mode so that the bytes arrive unchanged, which the kept saves need as much as
// the texts. A file that can't be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string RulesText() {
    return ReadFile(dataDir / "table_rules.py");
}

// The same logic through the binary writer: the text file's type table, objects,
// properties (grouped by object, in file order) and connections.
std::vector<uint8_t> RulesBinary(const std::string& script) {
    // These patterns cover just the way table_rules.py is laid out, one statement to a line, and
    // are no Python parser. A line like score = O(3, "score", 12) gives the variable, the index
    // into the type table and the id, while the last number is not used. Lines that match no
    // pattern are skipped, so a statement broken over two lines would be lost from the binary
    // form.
    const std::regex typeLine(R"re(^\s*"([^"]+)",\s*$)re");
    const std::regex nameLine(R"re(^\s*bd = "([^"]*)"\s*$)re");
    const std::regex objectLine(R"re(^\s*(\w+) = O\((\d+), "([^"]*)", (\d+)\)\s*$)re");
    const std::regex propertyLine(R"re(^\s*(\w+)\.(\w+) = (.*?)\s*$)re");
    const std::regex connectLine(R"re(^\s*(\w+)\.connect\("(\w+)", (\w+), "([^"]+)"\)\s*$)re");
    std::vector<std::string> types;
    std::string name;
    std::vector<std::pair<std::string, std::string>> objects; // class, id
    // Maps the variable name in the script to the object's position in the file, which is how the
    // binary form refers to objects.
    std::map<std::string, uint16_t> index;
    // Being sorted by position, the map hands out the properties object by object, while the
    // vector inside keeps the order of the lines.
    std::map<uint16_t, std::vector<std::pair<std::string, std::string>>> properties;
    struct Connection {
        uint16_t source;
        std::string signal;
        uint16_t destination;
        std::string slot;
    };
    std::vector<Connection> connections;
    std::istringstream lines(script);
    std::string line;
    std::smatch m;
    bool inTypes = false;
    while (std::getline(lines, line)) {
        if (line.find("setupTypeTable(") != std::string::npos) {
            inTypes = true;
        } else if (inTypes) {
            // The first line that is no quoted name ends the type table and is itself dropped.
            if (std::regex_match(line, m, typeLine))
                types.push_back(m[1]);
            else
                inTypes = false;
        } else if (std::regex_match(line, m, nameLine)) {
            name = m[1];
        } else if (std::regex_match(line, m, objectLine)) {
            // The size before the append is the position the new object is about to take.
            index[m[1]] = uint16_t(objects.size());
            objects.emplace_back(types.at(size_t(std::stoi(m[2]))), m[3]);
        } else if (std::regex_match(line, m, connectLine)) {
            // Both objects must have been declared on earlier lines. An unknown name makes at()
            // throw, so a bad rules file stops the test instead of giving a wrong binary.
            connections.push_back({index.at(m[1]), m[2], index.at(m[3]), m[4]});
        } else if (std::regex_match(line, m, propertyLine)) {
            properties[index.at(m[1])].emplace_back(m[2], m[3]);
        }
    }
    qotest::LogicBinWriter w;
    // The writer is fed section by section: name, objects, properties, connections, with an end
    // call to close each section after the name.
    w.Name(name);
    for (const auto& [className, id] : objects)
        w.Object(className, id);
    w.EndObjects();
    for (const auto& [object, list] : properties) {
        w.BeginProperties(object);
        for (const auto& [property, value] : list) {
            // Object names are looked up first, so a bare word that names an object becomes a
            // reference. A text with the same letters still has its quotes at this point and goes
            // on to the branch that strips them. Numbers and the like pass through as written.
            if (index.count(value))
                w.PropertyObject(property, index.at(value));
            else if (value == "None")
                w.PropertyNull(property);
            else if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                w.Property(property, value.substr(1, value.size() - 2));
            else
                w.Property(property, value);
        }
        w.EndObjectProperties();
    }
    w.EndProperties();
    for (const Connection& c : connections)
        w.Connection(c.source, c.signal, c.destination, c.slot);
    w.EndConnections();
    return w.bytes;
}

// The phases the table host runs after reading a logic file, then the reset.
void Start(GLEngine& engine) {
    engine.AddToLoadRepository(Qo::PureString(), Qo::PureString());
    engine.PreInitialize();
    engine.InitializeGeometry();
    engine.Initialize();
    engine.PostInitialize();
    // Ending with Reset brings this engine to the same point as the text form, which is loaded
    // with SnippetStop::AfterReset.
    engine.Reset();
}

std::unique_ptr<TestEngine> FromText() {
    auto engine = std::make_unique<TestEngine>();
    // Seeding before the load makes draws during loading and reset repeat too. Both forms use the
    // same seed, otherwise their random switches would part ways.
    gltest::SeedRandom(seed, engine.get());
    EXPECT_EQ(gltest::LoadScript(*engine, RulesText(), gltest::SnippetStop::AfterReset), 0);
    return engine;
}

std::unique_ptr<TestEngine> FromBinary() {
    auto engine = std::make_unique<TestEngine>();
    gltest::SeedRandom(seed, engine.get());
    // The binary is made from the rules text on the spot, so the two forms can't drift apart when
    // the rules are edited.
    EXPECT_TRUE(gltest::ParseBinary(*engine, RulesBinary(RulesText())));
    Start(*engine);
    return engine;
}

// ---- the script ----------------------------------------------------------------------------

struct SlotValue {
    // The kind tells which field counts. A Bool has no field of its own and travels in s64 as 0 or
    // 1.
    enum Kind { Void, Bool, S64, Float, Ucs2 } kind = Void;
    long long s64 = 0;
    float f = 0.0f;
    std::string text;
};

SlotValue V() {
    return {};
}
SlotValue V(bool b) {
    SlotValue v;
    v.kind = SlotValue::Bool;
    v.s64 = b;
    return v;
}
// The overloads pick the kind by the literal's type, so numbers in the script need their suffix:
// 3LL or 1.5f. A plain 3 would convert equally well to bool, long long and float, and would not
// compile.
SlotValue V(long long n) {
    SlotValue v;
    v.kind = SlotValue::S64;
    v.s64 = n;
    return v;
}
SlotValue V(float f) {
    SlotValue v;
    v.kind = SlotValue::Float;
    v.f = f;
    return v;
}
// Without this overload a string literal would quietly turn into a bool, since a pointer converts
// to one.
SlotValue V(const char* text) {
    SlotValue v;
    v.kind = SlotValue::Ucs2;
    v.text = text;
    return v;
}

// Calls the object's slot by name with a value of the slot's type.
void CallSlot(GLEngine& engine, const std::string& key, const std::string& slot, const SlotValue& value) {
    GLTarget* object = gltest::FindKey(engine, key);
    // A failed ASSERT leaves just this function. The caller goes on with its next action, and the
    // test is marked as failed.
    ASSERT_NE(object, nullptr) << key;
    const int index = object->FindSlot(Qo::PureString(slot.c_str()));
    ASSERT_GE(index, 0) << key << "." << slot;
    const GLSlotDesc desc = object->GetSlot(index);
    // The handler receives an address and no type, so each kind needs a variable of exactly the
    // type the slot reads. The value's kind has to match the slot, as nothing here compares them.
    bool b = value.s64 != 0;
    long long n = value.s64;
    float f = value.f;
    GLUcs2 text;
    text.Set(value.text.c_str());
    switch (value.kind) {
    // A slot without a value still gets a valid address, that of a 0.
    case SlotValue::Void:
    case SlotValue::S64:
        desc.handler.Call(&n);
        break;
    case SlotValue::Bool:
        desc.handler.Call(&b);
        break;
    case SlotValue::Float:
        desc.handler.Call(&f);
        break;
    case SlotValue::Ucs2:
        desc.handler.Call(&text);
        break;
    }
}

struct Action {
    int frame;
    std::string key;
    std::string slot;
    SlotValue value;
};

// Slot calls before the frame's step. Up to the save frame the rules are brought away from
// their defaults: functions called and not returned, a running and a paused timer, a
// pending delayer, a moving interpolator, an array behind a cursor, a random switch
// mid-cycle, a running and a waiting task. Afterwards everything is finished off.
const std::vector<Action>& Script() {
    // Calls with the same frame number run in the order listed here. What happens before the save
    // often ends after it: hold is paused at frame 20 and continues at 60, and the functions
    // called in frames 5 to 9 get their Return from frame 41 on.
    static const std::vector<Action> actions = {
        {0, "mode", "activate", V()},
        {0, "tick", "setAlarmDelta", V(0.5f)},
        {0, "hold", "setAlarmDelta", V(2.0f)},
        {1, "multiball", "Start", V()},
        {2, "bonus", "Start", V()},
        {3, "score", "add", V(3LL)},
        {4, "score", "add", V(2LL)},
        {5, "speedCaller", "Call", V(1.5f)},
        {5, "labelCaller", "Call", V("ball")},
        {6, "flagCaller", "Call", V(true)},
        {6, "pingCaller", "Call", V()},
        {7, "awardRight", "Call", V(11LL)},
        {8, "awardRight", "Call", V(12LL)},
        {9, "awardRight", "Call", V(13LL)},
        {10, "flipper", "setMaxDeltaPerFrame", V(0.015625f)},
        {10, "flipper", "setGoal", V(1.0f)},
        {12, "laneLight", "setRandom", V()},
        {13, "laneLight", "setNext", V()},
        {14, "jackpot", "input", V(7LL)},
        {15, "jackpot", "input", V(8LL)},
        {16, "lanes", "setOn", V(5LL)},
        {17, "chooser", "setDifferentRandom", V()},
        {18, "chooser", "setDifferentRandom", V()},
        {19, "rewards", "get", V()},
        {20, "hold", "pause", V()},
        {21, "levelLimits", "get", V()},
        {30, "score", "add", V(2LL)},
        {35, "tick", "setAlarmDelta", V(1.0f)},
        {38, "modeGate", "input", V()},
        {39, "cursor", "set", V(2LL)},
        // ---- saved after frame 40 ----
        {41, "award", "Return", V(1000LL)},
        {42, "speed", "Return", V(2.5f)},
        {43, "label", "Return", V("BALL")},
        {44, "flag", "Return", V(false)},
        {45, "ping", "Return", V()},
        {46, "award", "Return", V(2000LL)},
        {47, "award", "Return", V(3000LL)},
        {48, "award", "Return", V(4000LL)},
        {50, "jackpot", "input", V(9LL)},
        {51, "jackpot", "input", V(10LL)},
        {52, "jackpot", "input", V(11LL)},
        {55, "laneLight", "setDifferentRandom", V()},
        {56, "laneLight", "setPrev", V()},
        {57, "chooser", "setDifferentRandom", V()},
        {58, "chooser", "setDifferentRandom", V()},
        {59, "rewards", "set", V(77LL)},
        {60, "hold", "cont", V()},
        {61, "rewards", "setPointer", V(7LL)},
        {62, "rewards", "get", V()},
        {63, "rewards", "get", V()},
        {70, "multiball", "Stop", V()},
        {80, "farSend", "Send", V(0.75f)},
        {90, "score", "add", V(4LL)},
        {100, "lanes", "setAllOn", V()},
        {105, "gate", "select", V(1LL)},
        {106, "gate", "select", V(9LL)},
        {110, "bonus", "Stop", V()},
        {120, "mode", "deactivate", V()},
        {121, "modeGate", "input", V()},
        {130, "mode", "activate", V()},
        {131, "modeGate", "input", V()},
        {140, "flipper", "setGoal", V(-0.5f)},
        {150, "score", "sub", V(9LL)},
        {160, "double", "mul", V(3LL)},
        {170, "bonusFan", "input", V(5LL)},
        {180, "tasks", "stopAll", V()},
    };
    return actions;
}

// Runs frames [from, to): the frame's slot calls, then its step; the probes' signals are
// appended to the record as "frame object.slot=value".
void RunFrames(gltest::TestEngine& engine, int from, int to, std::vector<std::string>& record) {
    for (int f = from; f < to; ++f) {
        // The log is shared by the whole process and keeps growing, so the size is noted first and
        // just the entries beyond it belong to this frame. It is taken ahead of the slot calls
        // because these can already reach a probe.
        const size_t before = gltest::HarnessProbe::Log().size();
        for (const Action& a : Script())
            if (a.frame == f)
                CallSlot(engine, a.key, a.slot, a.value);
        gltest::StepFrame(engine, frame);
        const auto& log = gltest::HarnessProbe::Log();
        for (size_t i = before; i < log.size(); ++i)
            record.push_back(std::to_string(f) + " " + log[i].object + "." + log[i].slot + "=" +
                             log[i].value);
    }
}

// The record as one text, so that a mismatch shows as a diff of lines.
std::string Join(const std::vector<std::string>& record) {
    std::string text;
    for (const std::string& line : record)
        text += line + "\n";
    return text;
}

std::vector<std::string> ReadRecord() {
    std::vector<std::string> lines;
    // Empty lines are left out, so a blank line in the checked-in file makes no difference.
    std::istringstream in(ReadFile(dataDir / "table_rules_signals.txt"));
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// The rewrite switch is on for the value "1" only: "0", an empty or any other value runs
// the checks.
bool RewriteSwitchOn(const char* value) {
    // getenv gives null for an unset variable, which strcmp must not receive.
    return value && std::strcmp(value, "1") == 0;
}

// QO_WRITE_ACCEPTANCE_RECORDS=1 writes the signal record and the saves afresh (explain
// the change in the commit).
bool Rewriting() {
    return RewriteSwitchOn(std::getenv("QO_WRITE_ACCEPTANCE_RECORDS"));
}

// Whether two generators make the same draws from here on.
bool SameDraws(Qo::GoodRandom a, Qo::GoodRandom b) {
    // The generators come in by value, so these draws advance copies and leave the caller's run
    // untouched.
    for (int i = 0; i < 8; ++i)
        if (a.getU32() != b.getU32())
            return false;
    return true;
}

void CheckRecord(const std::vector<std::string>& record) {
    // Rewriting replaces the file and skips the comparison, so a run with the switch on says
    // nothing about the old record. The binary mode keeps the line ends the same on every
    // platform.
    if (Rewriting()) {
        std::ofstream out(dataDir / "table_rules_signals.txt", std::ios::binary | std::ios::trunc);
        for (const std::string& line : record)
            out << line << "\n";
        return;
    }
    EXPECT_EQ(Join(record), Join(ReadRecord()));
}

// Lines of the record from the frame on.
std::vector<std::string> From(const std::vector<std::string>& record, int first) {
    std::vector<std::string> tail;
    // stoi reads the frame number at the start of the line and stops at the space behind it.
    for (const std::string& line : record)
        if (std::stoi(line) >= first)
            tail.push_back(line);
    return tail;
}

// Every object's text form, by id.
std::map<std::string, std::string> Dumps(GLEngine& engine) {
    std::map<std::string, std::string> dumps;
    // The map is keyed by id, so objects can be compared between engines whatever their order.
    for (int i = 0; i < engine.GetObjectCount(); ++i) {
        GLTarget* object = engine.GetObject(unsigned(i));
        const GLStr text = object->ToString();
        dumps[gltest::IdOf(object)] = std::string(text.GetText(), size_t(text.GetLength()));
    }
    return dumps;
}

std::vector<unsigned> HashWords(GLEngine& engine) {
    const GLHash hash = engine.GetSaveGameHash(gltest::harnessSaveVersion);
    std::vector<unsigned> words;
    for (int i = 0; i < 8; ++i)
        words.push_back(hash.GetWord(i));
    return words;
}

// The objects that the script leaves away from their defaults at the save.
const std::vector<std::string> busyAtSave = {
    "award",   "awardLeft",  "awardRight", "speed",      "speedCaller", "label", "labelCaller",
    "flag",    "flagCaller", "ping",       "pingCaller", "tick",        "hold",  "delay._Timer",
    "flipper", "cursor",     "jackpot",    "tasks",      "score",       "lanes", "lanePointer",
    "route",   "rewards",    "recent",     "levelLimits"};

class LogicAcceptance : public ::testing::Test {
protected:
    // The probe log outlives a test, so it is emptied on both sides and no test sees the signals
    // of another.
    void SetUp() override { gltest::HarnessProbe::Log().clear(); }
    void TearDown() override { gltest::HarnessProbe::Log().clear(); }
};

} // namespace

TEST_F(LogicAcceptance, TextAndBinaryFormsLoadTheSameRules) {
    auto text = FromText();
    auto binary = FromBinary();
    // The file's objects and the delayer's own timer.
    const std::string script = RulesText();
    int objects = 0;
    // The expected number is counted in the script itself, so adding objects to the rules needs no
    // change here.
    for (size_t at = script.find(" = O("); at != std::string::npos; at = script.find(" = O(", at + 1))
        ++objects;
    ASSERT_EQ(text->GetObjectCount(), objects + 1);
    ASSERT_EQ(binary->GetObjectCount(), text->GetObjectCount());
    EXPECT_EQ(binary->GetConnectorCount(), text->GetConnectorCount());
    EXPECT_EQ(gltest::DumpEngine(*binary), gltest::DumpEngine(*text));
    EXPECT_EQ(gltest::SaveEngine(*binary), gltest::SaveEngine(*text));
}

TEST_F(LogicAcceptance, TheScriptedRunGivesTheCheckedInRecordFromBothForms) {
    // Each engine lives in its own block, so the first one is gone before the second is created
    // and seeds the generators afresh.
    std::vector<std::string> fromText;
    {
        auto engine = FromText();
        RunFrames(*engine, 0, lastFrame, fromText);
    }
    gltest::HarnessProbe::Log().clear();
    std::vector<std::string> fromBinary;
    {
        auto engine = FromBinary();
        RunFrames(*engine, 0, lastFrame, fromBinary);
    }
    // The two forms are compared with each other before the checked-in record. A mismatch here
    // points to the readers, one in the record alone to the behaviour of the rules.
    EXPECT_EQ(Join(fromBinary), Join(fromText));
    CheckRecord(fromText);
}

TEST_F(LogicAcceptance, ASaveMidRunLoadsBackAndTheRunGoesOnAsIfNeverSaved) {
    // The uninterrupted run is what both continued runs below are measured against.
    std::vector<std::string> reference;
    {
        auto engine = FromText();
        RunFrames(*engine, 0, lastFrame, reference);
    }
    // The state right after reset, taken from an engine that is gone by the end of the statement.
    // It serves as the defaults for the busy check.
    const auto untouched = Dumps(*FromText());
    for (const unsigned byteOrder : {0u, 2u}) {
        SCOPED_TRACE("byte order " + std::to_string(byteOrder));
        std::vector<std::string> head;
        auto engine = FromText();
        RunFrames(*engine, 0, saveFrame + 1, head);
        // The game-play generators are no part of the engine's save: the table's own save
        // state carries them, and a fresh engine gets them from there.
        const Qo::GoodRandom engineRandom = engine->GetRandom();
        const Qo::GoodRandom processRandom = Qo::goodRandom;
        // This first save is made for its effect on the timers, whose text shows what was last
        // saved. Its bytes are dropped.
        gltest::SaveEngine(*engine, byteOrder);
        const auto before = Dumps(*engine);
        // A field still at its default would look right after loading even if the save had left it
        // out, so the script has to move these objects first.
        for (const std::string& id : busyAtSave)
            EXPECT_NE(before.at(id), untouched.at(id)) << id << " is still at its defaults";
        const auto bytes = gltest::SaveEngine(*engine, byteOrder);
        // After the save: timers show what they saved.
        const std::string dump = gltest::DumpEngine(*engine);
        const auto hash = HashWords(*engine);

        // Save, Reset, Load on the same engine.
        engine->Reset();
        ASSERT_TRUE(gltest::LoadEngine(*engine, bytes, true, byteOrder));
        EXPECT_EQ(gltest::DumpEngine(*engine), dump);
        EXPECT_EQ(gltest::SaveEngine(*engine, byteOrder), bytes);
        EXPECT_EQ(HashWords(*engine), hash);
        // Saving and loading drew nothing from the game-play generators: the run goes on
        // with the draws it had.
        std::vector<std::string> reloaded;
        RunFrames(*engine, saveFrame + 1, lastFrame, reloaded);
        // The continued run starts at frame 41, so the reference is cut to the lines from there
        // on.
        EXPECT_EQ(Join(reloaded), Join(From(reference, saveFrame + 1)));

        // Save, Load into a fresh engine (from the binary form).
        auto fresh = FromBinary();
        ASSERT_TRUE(gltest::LoadEngine(*fresh, bytes, true, byteOrder));
        EXPECT_EQ(gltest::DumpEngine(*fresh), dump);
        EXPECT_EQ(gltest::SaveEngine(*fresh, byteOrder), bytes);
        EXPECT_EQ(HashWords(*fresh), hash);

        std::vector<std::string> continued;
        // FromBinary has seeded the generators anew, so the copies taken at the save go back in
        // after the load. Without them the random switches would draw from the start of the seed
        // and the records would differ.
        fresh->GetRandom() = engineRandom;
        Qo::goodRandom = processRandom;
        RunFrames(*fresh, saveFrame + 1, lastFrame, continued);
        EXPECT_EQ(Join(continued), Join(From(reference, saveFrame + 1)));
    }
}

TEST_F(LogicAcceptance, ASaveMidRunLeavesTheNextGamePlayDrawsUnchanged) {
    std::vector<std::string> unsaved;
    {
        auto engine = FromText();
        RunFrames(*engine, 0, lastFrame, unsaved);
    }
    gltest::HarnessProbe::Log().clear();
    std::vector<std::string> saved;
    auto engine = FromText();
    RunFrames(*engine, 0, saveFrame + 1, saved);
    // Copies from before the saves, to hold against the generators afterwards.
    const Qo::GoodRandom engineRandom = engine->GetRandom();
    const Qo::GoodRandom processRandom = Qo::goodRandom;
    for (const unsigned byteOrder : {0u, 2u})
        gltest::SaveEngine(*engine, byteOrder);
    EXPECT_TRUE(SameDraws(engine->GetRandom(), engineRandom));
    EXPECT_TRUE(SameDraws(Qo::goodRandom, processRandom));
    // The random switches and the weighted choice after the save draw what they would have.
    RunFrames(*engine, saveFrame + 1, lastFrame, saved);
    EXPECT_EQ(Join(saved), Join(unsaved));
}

TEST_F(LogicAcceptance, OnlyTheValue1TurnsTheRecordRewriteOn) {
    EXPECT_TRUE(RewriteSwitchOn("1"));
    // The cast gives the list a single element type, which a bare nullptr among string literals
    // would prevent. The null stands for an unset variable.
    for (const char* value : {static_cast<const char*>(nullptr), "", "0", "10", "yes", "true", " 1"})
        EXPECT_FALSE(RewriteSwitchOn(value)) << (value ? value : "(unset)");
}

TEST_F(LogicAcceptance, AHotSeatRestoreChangesExactlyTheObjectsNotMarkedToSkip) {
    auto engine = FromText();
    std::vector<std::string> record;
    RunFrames(*engine, 0, saveFrame + 1, record);
    // The flag stays set for the save, the other player's turn and the load.
    engine->userFlags.insert("HotseatSaveMode");
    const auto player1 = gltest::SaveEngine(*engine);
    const auto stored = Dumps(*engine);

    // Another player's turn.
    CallSlot(*engine, "hold", "cont", V());
    CallSlot(*engine, "lanes", "setAllOn", V());
    CallSlot(*engine, "lanes", "setOn", V(6LL));
    CallSlot(*engine, "label", "Return", V("OTHER"));
    CallSlot(*engine, "route", "case", V(1LL));
    CallSlot(*engine, "award", "Return", V(5LL));
    CallSlot(*engine, "score", "add", V(4LL));
    CallSlot(*engine, "flipper", "setGoal", V(-1.0f));
    CallSlot(*engine, "multiball", "Stop", V());
    CallSlot(*engine, "jackpot", "reset", V());
    // 30 frames are almost half a second, time for the continued timer and the interpolator to
    // move away from the stored state.
    for (int i = 0; i < 30; ++i)
        gltest::StepFrame(*engine, frame);
    // The stored texts were also taken right after a save, and timers show what they last saved,
    // so this save makes the two dumps comparable.
    gltest::SaveEngine(*engine);
    const auto other = Dumps(*engine);

    ASSERT_TRUE(gltest::LoadEngine(*engine, player1));
    const auto restored = Dumps(*engine);
    const std::set<std::string> skipped = {"hold", "lanes", "route"};
    int changedBack = 0;
    for (const auto& [id, text] : restored) {
        if (skipped.count(id)) {
            // If the other turn had left the object alone, the next check would pass whether or
            // not the load skipped it.
            EXPECT_NE(other.at(id), stored.at(id)) << id << " was not changed by the other turn";
            EXPECT_EQ(text, other.at(id)) << id << " is marked to skip the hot-seat save";
        } else {
            EXPECT_EQ(text, stored.at(id)) << id;
            // The comparison adds 1 for each object that the other turn changed and the load
            // brought back.
            changedBack += other.at(id) != stored.at(id);
        }
    }
    // Without a lower limit the loop would also pass if the other turn had changed nothing that is
    // restored.
    EXPECT_GE(changedBack, 5);
}

TEST_F(LogicAcceptance, TruncatedOrFlippedSavesNeverBreakTheEngine) {
    auto engine = FromText();
    std::vector<std::string> record;
    RunFrames(*engine, 0, saveFrame + 1, record);
    // One engine takes all the damaged saves in turn, so whatever a failed load leaves behind is
    // carried into the next one.
    auto target = FromText();
    // Whatever was loaded, the rules go on: frames, and the slots that work on loaded state.
    auto afterwards = [&] {
        // Plays the calls of frames 41 to 69 at once and then steps three frames, so the slots
        // meet the loaded state directly.
        for (const Action& a : Script())
            if (a.frame > saveFrame && a.frame < saveFrame + 30)
                CallSlot(*target, a.key, a.slot, a.value);
        for (int i = 0; i < 3; ++i)
            gltest::StepFrame(*target, frame);
        // With several loads for each byte of the save, the shared log would otherwise grow
        // throughout the test.
        gltest::HarnessProbe::Log().clear();
    };
    for (const unsigned byteOrder : {0u, 2u}) {
        SCOPED_TRACE("byte order " + std::to_string(byteOrder));
        const auto bytes = gltest::SaveEngine(*engine, byteOrder);
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            const std::vector<unsigned char> truncated(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
            // Each shorter length must be refused, even one that lacks just the last byte.
            EXPECT_FALSE(gltest::LoadEngine(*target, truncated, true, byteOrder)) << "cut at " << cut;
            afterwards();
        }
        // The masks turn over a whole byte, its lowest bit and its highest bit, which gives large
        // jumps as well as values off by one.
        for (const unsigned char mask : {0xFF, 0x01, 0x80}) {
            for (size_t at = 0; at < bytes.size(); ++at) {
                std::vector<unsigned char> flipped = bytes;
                flipped[at] ^= mask;
                // The result is left unchecked because a flipped byte may simply give another
                // valid value. What counts is that the engine keeps running.
                gltest::LoadEngine(*target, flipped, true, byteOrder);
                afterwards();
            }
        }
        // And a good save still loads afterwards.
        target->Reset();
        ASSERT_TRUE(gltest::LoadEngine(*target, bytes, true, byteOrder));
        EXPECT_EQ(gltest::DumpEngine(*target), gltest::DumpEngine(*engine));
    }
}

// The saves at the save frame, in both byte orders, are kept beside the logic file: they pin
// the save layout of the rules, and the seed corpus of the engine-load fuzz target takes them.
TEST_F(LogicAcceptance, TheSavesMidRunMatchTheKeptSaves) {
    std::vector<std::vector<unsigned char>> saves;
    for (const unsigned byteOrder : {0u, 2u}) {
        SCOPED_TRACE("byte order " + std::to_string(byteOrder));
        // Each byte order gets a fresh engine, so the second save can't depend on the first.
        auto engine = FromText();
        std::vector<std::string> record;
        RunFrames(*engine, 0, saveFrame + 1, record);
        const auto bytes = gltest::SaveEngine(*engine, byteOrder);
        const auto path = dataDir / ("table_rules_save_order" + std::to_string(byteOrder) + ".bin");
        if (Rewriting()) {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        } else {
            const std::string kept = ReadFile(path);
            EXPECT_EQ(std::vector<unsigned char>(kept.begin(), kept.end()), bytes);
        }
        saves.push_back(bytes);
    }
    // The byte order rearranges bytes within values but adds none, so the sizes agree. The check
    // after it makes sure that the setting has an effect at all.
    EXPECT_EQ(saves[0].size(), saves[1].size());
    EXPECT_NE(saves[0], saves[1]);
}
