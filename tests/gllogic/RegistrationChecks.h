#pragma once

// Checks of the value library's registration: the class names of a registration list, the
// order of some of them, and objects made by their registered names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Core/GLEngine.h"

namespace gltest {

// The class names of a registration list, in its order.
inline std::vector<std::string> Names(const GLTypeRegistrar* list, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(list[i].className);
    return names;
}

// Keeps the listed names, in the list's order (other helpers' classes sit between).
inline std::vector<std::string> OnlyOf(const std::vector<std::string>& names,
                                       const std::vector<std::string>& keep) {
    std::vector<std::string> result;
    for (const std::string& name : names)
        for (const std::string& k : keep)
            if (name == k)
                result.push_back(name);
    return result;
}

// The object made and added under its registered class name, as a logic file makes it;
// null (and a failure) when the name makes nothing or an object of another class.
inline GLTarget* MakeByName(GLEngine& engine, const char* name) {
    GLTarget* object = engine.AddObject(GLStr::Ref(name), GLStr::Ref(name), GLStr::Ref(name), true);
    EXPECT_NE(object, nullptr) << name;
    if (!object)
        return nullptr;
    EXPECT_EQ(std::string(object->desc->name.GetText(), size_t(object->desc->name.GetLength())), name);
    return object;
}

} // namespace gltest
