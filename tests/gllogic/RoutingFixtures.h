#pragma once

// Helpers of the routing-object tests: objects made from a logic-file type name (so that the
// name's size goes through the same split as in a table), and an integer number used as the
// state holder.

#include <gtest/gtest.h>

#include <string>

#include "ZIvozo/Common/Logic/Numbers.h"
#include "glcore/support/LogicHarness.h"

namespace gltest {

// typeName as a logic file writes it ("CaseINT4", "DiverterX", "StateArrayFLOAT"); the object
// is added under the key and not initialised.
template <class T = GLTarget> T* MakeNamed(TestEngine& engine, const char* typeName, const char* key) {
    GLTarget* object = GLTarget::Create(&engine, GLStr::Ref(typeName), GLStr::Ref(key), false);
    EXPECT_NE(object, nullptr) << typeName;
    if (!object)
        return nullptr;
    engine.AddObject(object, GLStr::Ref(key));
    return static_cast<T*>(object);
}

// A number whose value is the state.
inline IntNumber* MakeHolder(TestEngine& engine, long long state, const std::string& key = "holder") {
    IntNumber* holder = engine.Make<IntNumber>(key);
    holder->SetNumber(state);
    return holder;
}

} // namespace gltest
