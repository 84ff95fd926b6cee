#pragma once

#include "Qo/MaterialManager.h"
#include "Qo/TypeRegistry.h"
#include "support/ModelTestKinds.h"

#include <gtest/gtest.h>

namespace qotest {

// Tests of models and materials: the types linked, no events recorded yet; afterwards the
// material repository holds nothing (group numbers go on counting).
class ModelFixture : public testing::Test {
protected:
    void SetUp() override {
        Qo::TypeInfo::update();
        modelEvents().clear();
    }
    void TearDown() override { Qo::materialRepository.shutdown(); }
};

} // namespace qotest
