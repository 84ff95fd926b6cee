// No test reaches the player's own files: each test program gets fresh data and configuration
// folders (where the keychain, profile.dat and the analytics log would go), removed at the end.
// HOME and the cache folder stay, so Mesa's shader cache keeps serving the GL suites. A fixture
// that wants a folder of its own still sets one over it.

#include "support/Environment.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TestProgramHome : public ::testing::Environment {
public:
    void SetUp() override {
        home = std::make_unique<qotest::TempDir>();
        variables = std::make_unique<qotest::Environment>();
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            variables->set(variable, home->path().c_str());
        variables->set("QO_DOCUMENT_PATH", nullptr);
    }
    void TearDown() override {
        variables.reset();
        home.reset();
    }

private:
    std::unique_ptr<qotest::TempDir> home;
    std::unique_ptr<qotest::Environment> variables;
};

const ::testing::Environment* const testProgramHome =
    ::testing::AddGlobalTestEnvironment(new TestProgramHome);

} // namespace
