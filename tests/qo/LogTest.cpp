/*
 * Checks the log tree, its levels, the delivery of messages to outputs, and the text that
 * TextFileMessages collects. Tests of the tree build a LogRoot on the stack, construct logs under
 * it and call Log::update, since links, effective levels and inherited outputs arise there and not
 * in the constructors. Messages then run from log_ past each output's minimum level into
 * RecordingOutput, whose entries are read back. One test looks at the engine's global logs
 * instead.
 */
#include "Qo/Log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// Takes the length from the string itself, so no terminator is needed. A null text becomes "" and
// must come with length 0, or the constructor would read past the literal.
std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// Keeps every message it receives; safe to call from several threads.
class RecordingOutput : public Qo::LogOutput {
public:
    // The text is an owned copy, so it can be compared after the log call has returned and its
    // message is gone.
    struct Entry {
        const Qo::Log* log;
        int level;
        std::string text;
    };
    explicit RecordingOutput(Qo::LogLevel minimum = Qo::LogLevel_DEBUG) : Qo::LogOutput(minimum) {}
    void onMessage(const Qo::LogMessage& m) override {
        // push_back may reallocate the vector, so the lock covers it. The public entries are read
        // without the lock, which is why tests read them only after the logging threads are
        // joined.
        std::lock_guard<std::mutex> lock(m_mutex);
        entries.push_back({m.log, m.level, std::string(m.text, size_t(m.length))});
    }
    std::vector<Entry> entries;

private:
    std::mutex m_mutex;
};

// Follows firstChild and then the next links, so the names come out in sibling order and the
// result checks order as well as membership.
std::vector<std::string> childNames(const Qo::Log& parent) {
    std::vector<std::string> names;
    for (const Qo::Log* c = parent.firstChild; c; c = c->next)
        names.push_back(str(c->name));
    return names;
}

} // namespace

TEST(Log, ChildBuiltBeforeItsParentIsLinkedAtUpdateInConstructionOrder) {
    Qo::LogRoot root;
    // The parent's storage exists but the parent is constructed after its children, as
    // static logs in different files may be.
    alignas(Qo::Log) unsigned char storage[sizeof(Qo::Log)];
    // The reference exists before the object does. The children may keep its address but nothing
    // they write there would last, as the parent's constructor runs over the same bytes later.
    Qo::Log& parent = *reinterpret_cast<Qo::Log*>(storage);
    {
        Qo::Log first(parent, "first", Qo::LogLevel_NOTICE);
        Qo::Log second(parent, "second", Qo::LogLevel_NOTICE);
        new (storage) Qo::Log(root, "parent", Qo::LogLevel_NOTICE);
        Qo::Log third(parent, "third", Qo::LogLevel_NOTICE);
        EXPECT_EQ(parent.firstChild, nullptr) << "nothing is linked before update";
        // -1 marks a log that has not been through update yet.
        EXPECT_EQ(first.effectiveLevel, -1);

        Qo::Log::update(root);
        EXPECT_EQ(childNames(root), std::vector<std::string>{"parent"});
        EXPECT_EQ(childNames(parent), (std::vector<std::string>{"first", "second", "third"}));
        EXPECT_EQ(first.parent, &parent);
        EXPECT_EQ(third.effectiveLevel, Qo::LogLevel_NOTICE);

        // unlinking and linking again gives the same tree
        Qo::Log::unlink(root);
        EXPECT_EQ(root.firstChild, nullptr);
        EXPECT_EQ(parent.firstChild, nullptr);
        Qo::Log::update(root);
        EXPECT_EQ(childNames(root), std::vector<std::string>{"parent"});
        EXPECT_EQ(childNames(parent), (std::vector<std::string>{"first", "second", "third"}));
    }
    // The inner block has ended, which destroyed third, second and first while the parent was
    // still alive.
    EXPECT_EQ(parent.firstChild, nullptr) << "destroyed children leave their parent";
    // Placement new has no matching delete, so the destructor is called by hand. It must run
    // before root goes out of scope, and it takes the parent out of root's list.
    parent.~Log();
    EXPECT_EQ(root.firstChild, nullptr);
}

TEST(Log, ChildrenThatOutliveTheirParentLeaveItAlone) {
    Qo::LogRoot root;
    auto* parent = new Qo::Log(root, "parent", Qo::LogLevel_NOTICE);
    auto* child = new Qo::Log(*parent, "child", Qo::LogLevel_NOTICE);
    Qo::Log::update(root);
    delete parent; // as a static log of another file may be, before its child
    delete child;  // must not touch the destroyed parent (AddressSanitizer)
    EXPECT_EQ(root.firstChild, nullptr);
}

TEST(Log, LevelsAreInheritedAndOnlyRaisedDownwards) {
    Qo::LogRoot root;
    Qo::Log parent(root, "parent", Qo::LogLevel_WARNING);
    Qo::Log child(parent, "child", Qo::LogLevel_DEBUG);
    Qo::Log grandchild(child, "grandchild", Qo::LogLevel_DEBUG);
    Qo::Log::update(root);
    // The effective level is the higher of a log's own level and its parent's effective level, so
    // DEBUG under WARNING gives WARNING.
    EXPECT_EQ(child.effectiveLevel, Qo::LogLevel_WARNING);
    EXPECT_EQ(grandchild.effectiveLevel, Qo::LogLevel_WARNING);
    EXPECT_FALSE(child.isEnabled(Qo::LogLevel_INFO));
    EXPECT_TRUE(child.isEnabled(Qo::LogLevel_WARNING));

    // From here on no update is called: setLevel passes a raised level down to the descendants at
    // once.
    parent.setLevel(Qo::LogLevel_ERROR);
    EXPECT_EQ(grandchild.effectiveLevel, Qo::LogLevel_ERROR);
    parent.setLevel(Qo::LogLevel_DEBUG);
    EXPECT_EQ(parent.effectiveLevel, Qo::LogLevel_NOTICE) << "never below its parent";
    EXPECT_EQ(child.effectiveLevel, Qo::LogLevel_ERROR) << "descendants are never lowered";

    // The parent's effective level is NOTICE by now, so INFO is high enough to be taken as it is.
    // The grandchild keeps the ERROR it got earlier.
    child.setLevel(Qo::LogLevel_INFO);
    EXPECT_EQ(child.effectiveLevel, Qo::LogLevel_INFO);
    EXPECT_EQ(grandchild.effectiveLevel, Qo::LogLevel_ERROR);

    root.setLevel(Qo::LogLevel_NONE);
    const Qo::Log* all[] = {&root, &parent, &child, &grandchild};
    for (const Qo::Log* l : all)
        EXPECT_FALSE(l->isEnabled(Qo::LogLevel_ERROR)) << str(l->name);
}

TEST(Log, MessagesReachOutputsByTheirMinimumLevel) {
    Qo::LogRoot root;
    RecordingOutput info(Qo::LogLevel_INFO), error(Qo::LogLevel_ERROR);
    root.addOutput(info);
    root.addOutput(error);
    Qo::Log child(root, "child", Qo::LogLevel_DEBUG);
    Qo::Log::update(root);

    // %n stands for the next argument whatever its type, here a string and below an int; it is not
    // the %n of printf. WARNING passes the INFO output but not the ERROR one.
    child.log_(Qo::LogLevel_WARNING, "open %n", "a.qop");
    child.log_(Qo::LogLevel_ERROR, "close %n, slot: %n", "a.qop", 3);
    // NOTICE ranks below INFO in this library, so neither output accepts the message.
    child.log_(Qo::LogLevel_NOTICE, "dropped %n", 1);
    ASSERT_EQ(info.entries.size(), 2u);
    EXPECT_EQ(info.entries[0].text, "open a.qop");
    EXPECT_EQ(info.entries[0].level, Qo::LogLevel_WARNING);
    EXPECT_EQ(info.entries[0].log, &child);
    EXPECT_EQ(info.entries[1].text, "close a.qop, slot: 3");
    ASSERT_EQ(error.entries.size(), 1u);
    EXPECT_EQ(error.entries[0].text, "close a.qop, slot: 3");

    // Constructed after the update, this log was never linked and so has not inherited root's
    // outputs.
    Qo::Log silent(root, "silent", Qo::LogLevel_DEBUG); // no outputs: drops everything
    silent.log_(Qo::LogLevel_ERROR, "%n", 1);
}

TEST(Log, FurtherOutputsBeyondThreeAndLongMessages) {
    Qo::LogRoot root;
    RecordingOutput o[5];
    for (auto& out : o)
        root.addOutput(out);
    // Three outputs fit in the fixed slots, and the other two of the five go to furtherOutputs.
    EXPECT_EQ(root.furtherOutputs.getCount(), 2);
    // The finished text has 3001 characters and must reach all five outputs uncut.
    std::string big(3000, 'x');
    root.log_(Qo::LogLevel_INFO, "%n!", Qo::PureString(big.data(), int(big.size())));
    for (auto& out : o) {
        ASSERT_EQ(out.entries.size(), 1u);
        EXPECT_EQ(out.entries[0].text, big + "!");
    }
    // Removal closes the gap: the slots now hold o[0], o[2] and o[3], the last one moved up from
    // furtherOutputs, where o[4] remains.
    root.removeOutput(o[1]);
    EXPECT_EQ(root.outputs[1], &o[2]);
    EXPECT_EQ(root.outputs[2], &o[3]);
    EXPECT_EQ(root.furtherOutputs.getCount(), 1);
    root.log_(Qo::LogLevel_INFO, "%n", 2);
    EXPECT_EQ(o[1].entries.size(), 1u);
    EXPECT_EQ(o[4].entries.size(), 2u);
}

TEST(Log, OutputMayBeCalledFromTwoThreads) {
    Qo::LogRoot root;
    RecordingOutput out;
    root.addOutput(out);
    Qo::Log a(root, "a", Qo::LogLevel_DEBUG), b(root, "b", Qo::LogLevel_DEBUG);
    // The tree is complete before the threads start, so they only log and do not change links.
    Qo::Log::update(root);
    auto run = [](Qo::Log* l) {
        for (int i = 0; i < 500; ++i)
            l->log_(Qo::LogLevel_INFO, "message %n from %n", i, l->name);
    };
    std::thread t1(run, &a), t2(run, &b);
    t1.join();
    t2.join();
    ASSERT_EQ(out.entries.size(), 1000u);
    int fromA = 0;
    // The threads interleave in no fixed order, so the test checks the start of each text and the
    // number of entries per log, not their sequence.
    for (const auto& e : out.entries) {
        EXPECT_EQ(e.text.rfind("message ", 0), 0u);
        fromA += e.log == &a;
    }
    EXPECT_EQ(fromA, 500);
}

TEST(Log, EngineLogsHaveTheirNamesParentsAndOrder) {
    Qo::Log::update();
    struct Case {
        const Qo::Log* log;
        const char* name;
        const Qo::Log* parent;
    } cases[] = {
        {&Qo::log_qo, "qo", &Qo::log},
        {&Qo::log_qop, "qop", &Qo::log},
        {&Qo::log_scene, "scene", &Qo::log_qo},
        {&Qo::log_bitmap, "bitmap", &Qo::log_qo},
        {&Qo::log_bitmap_qo, "qo", &Qo::log_bitmap},
        {&Qo::log_bitmap_dds, "dds", &Qo::log_bitmap},
        {&Qo::log_bitmap_tga, "tga", &Qo::log_bitmap},
        {&Qo::log_audio, "audio", &Qo::log_qo},
    };
    // The name "qo" occurs twice, under the root and under bitmap, which is allowed because names
    // need to differ only among the children of one parent.
    for (auto c : cases) {
        EXPECT_EQ(str(c.log->name), c.name);
        EXPECT_EQ(c.log->parent, c.parent) << c.name;
        EXPECT_EQ(c.log->level, Qo::LogLevel_NOTICE);
        EXPECT_GE(c.log->effectiveLevel, Qo::LogLevel_NOTICE);
    }
    EXPECT_EQ(Qo::log.parent, nullptr);
    EXPECT_TRUE(Qo::log.name.isNull());
    EXPECT_EQ(Qo::log.level, Qo::LogLevel_NOTICE);
    EXPECT_EQ(Qo::log_qo.next, &Qo::log_qop);
    EXPECT_EQ(childNames(Qo::log_qo), (std::vector<std::string>{"scene", "bitmap", "audio"}));
    EXPECT_EQ(childNames(Qo::log_bitmap), (std::vector<std::string>{"qo", "dds", "tga"}));
    EXPECT_EQ(Qo::log.outputs[0], nullptr) << "no output is attached";

    // The index runs from the lowest level to the highest, with NOTICE before INFO.
    const char* names[] = {"DEBUG", "NOTICE", "INFO", "WARNING", "ERROR"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(str(Qo::logLevelEqualWidthStrings[i]), names[i]);
}

TEST(LogDeathTest, TwoLogsWithOneNameUnderOneParentAreAProgrammingError) {
    // The block runs in a separate process that must die with "one name" in its error output, so
    // the test program itself goes on.
    EXPECT_DEATH(
        {
            Qo::LogRoot root;
            Qo::Log a(root, "same", Qo::LogLevel_NOTICE);
            Qo::Log b(root, "same", Qo::LogLevel_NOTICE);
            Qo::Log::update(root);
        },
        "one name");
}

TEST(TextFileMessages, LinesWithAndWithoutLineNumbers) {
    Qo::TextFileMessages m;
    m.fileName = "a.cfg";
    struct Case {
        int line;
        const char* message;
        const char* added;
    } cases[] = {
        {3, "syntax error", "a.cfg:3: syntax error\n"},
        {0, "syntax error", "a.cfg: syntax error\n"},
        {-1, "x", "a.cfg: x\n"},
        {12, "unknown key", "a.cfg:12: unknown key\n"},
    };
    // add appends, so the expected text grows along with the cases. A line number is printed only
    // when it is above 0; 0 and -1 both give "a.cfg: ".
    std::string expected;
    for (auto c : cases) {
        m.line = c.line;
        m.add(c.message);
        expected += c.added;
        EXPECT_EQ(str(m.text), expected);
    }
    // destroy clears the text and also resets the file name and line, so the object holds nothing
    // from the previous file.
    m.destroy();
    EXPECT_TRUE(m.text.isNull());
    EXPECT_TRUE(m.fileName.isNull());
    EXPECT_EQ(m.line, 0);
}
