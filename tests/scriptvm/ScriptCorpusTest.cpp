// The script corpus (tests/gui/scripts/vm/): every script is compiled and run against the
// probe, and must end as its header states (header lines do not count as script lines):
//
//     // this: probe | object-less | root          (default probe)
//     // result: <rendered value>                  (see ScriptProbe::render)
//     // error: <line>: <message>                  (a runtime error)
//     // compile-error: <line>: <message>
//     // calls: <the probe's call record, space-separated>
//     // hooks: <error hook lines>                 (default: 1 after an error, else 0)

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "glacceptance/SourceFolder.h"
#include "gui/support/ScriptProbe.h"

namespace {

namespace fs = std::filesystem;

struct CorpusCase {
    std::string name;
    std::string text;
    std::map<std::string, std::string> header;
};

std::vector<CorpusCase> readCorpus() {
    const fs::path folder = gltest::SourceFolder(__FILE__) / ".." / "gui" / "scripts" / "vm";
    std::vector<CorpusCase> cases;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".script")
            continue;
        CorpusCase c;
        c.name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        c.text = text.str();
        // the header lines are taken off, so that lines count from the script's first
        static const std::string keys[] = {"this", "result", "error", "compile-error", "calls", "hooks"};
        for (;;) {
            const size_t colon = c.text.find(':');
            const size_t end = c.text.find('\n');
            if (c.text.rfind("// ", 0) != 0 || colon == std::string::npos || end == std::string::npos ||
                colon > end)
                break;
            const std::string key = c.text.substr(3, colon - 3);
            if (std::find(std::begin(keys), std::end(keys), key) == std::end(keys))
                break;
            std::string value = c.text.substr(colon + 1, end - colon - 1);
            value.erase(0, value.find_first_not_of(' '));
            c.header[key] = value;
            c.text.erase(0, end + 1);
        }
        cases.push_back(c);
    }
    std::sort(cases.begin(), cases.end(),
              [](const CorpusCase& a, const CorpusCase& b) { return a.name < b.name; });
    return cases;
}

qotest::ScriptProbe::This thisOf(const std::string& name) {
    if (name == "object-less")
        return qotest::ScriptProbe::This::ObjectLess;
    if (name == "root")
        return qotest::ScriptProbe::This::Root;
    EXPECT_TRUE(name.empty() || name == "probe") << "unknown this: " << name;
    return qotest::ScriptProbe::This::Probe;
}

TEST(ScriptCorpus, EveryScriptEndsAsItsHeaderStates) {
    const std::vector<CorpusCase> cases = readCorpus();
    ASSERT_GE(cases.size(), 40u);
    for (const CorpusCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = c.header;
        const int expectations = int(h.count("result") + h.count("error") + h.count("compile-error"));
        ASSERT_EQ(expectations, 1) << "a script states one of result, error or compile-error";

        qotest::ScriptProbe probe;
        const int top = ScriptVM::getTop(probe.vm);
        const int live = ScriptVM::getLiveObjectCount(probe.vm);
        const qotest::ScriptProbe::Outcome out = probe.run(c.text, thisOf(h["this"]));

        if (h.count("compile-error")) {
            EXPECT_FALSE(out.compiled);
            EXPECT_EQ(out.error, "script:" + h["compile-error"]);
        } else if (h.count("error")) {
            EXPECT_TRUE(out.compiled) << out.error;
            EXPECT_FALSE(out.ran);
            EXPECT_EQ(out.error, "script:" + h["error"]);
        } else {
            EXPECT_TRUE(out.ran) << out.error;
            EXPECT_EQ(out.result, h["result"]);
        }
        const bool failed = !out.compiled || !out.ran;
        const int hooks = h.count("hooks") ? std::stoi(h["hooks"]) : failed ? 1 : 0;
        EXPECT_EQ(int(probe.errors.size()), hooks);
        if (failed && !probe.errors.empty()) {
            EXPECT_EQ(probe.errors.back(), out.error);
        }
        EXPECT_EQ(probe.joinedCalls(), h["calls"]);

        // nothing left on the stack, every reference the run took released, and the VM
        // runs the next script as if nothing had happened
        EXPECT_EQ(ScriptVM::getTop(probe.vm), top);
        EXPECT_EQ(ScriptVM::getLiveObjectCount(probe.vm), live + (probe.lastError().empty() ? 0 : 1));
        const qotest::ScriptProbe::Outcome next = probe.run("return 1 + 1", qotest::ScriptProbe::This::Probe);
        EXPECT_TRUE(next.ran);
        EXPECT_EQ(next.result, "2");
    }
}

} // namespace
