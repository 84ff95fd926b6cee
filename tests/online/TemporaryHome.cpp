// No online test reaches the player's own files: the whole run gets a fresh home (its data,
// configuration and cache folders, where the keychain and profile.dat would go), removed at
// the end. A fixture that wants a folder of its own still sets one over it.

#include "support/Environment.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TemporaryHome : public ::testing::Environment {
public:
    void SetUp() override {
        home = std::make_unique<qotest::TempDir>();
        variables = std::make_unique<qotest::Environment>();
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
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

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new TemporaryHome);

} // namespace
