/*
 * Saves a variable's state before its first change; the destructor walks the saved map and sets or
 * unsets each name.
 */
#pragma once

#include <cstdlib>
#include <map>
#include <string>

namespace qotest {

// Sets environment variables for one test and puts the old values back afterwards.
class Environment {
public:
    ~Environment() {
        for (auto& [name, value] : m_saved) {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void set(const char* name, const char* value) {
        save(name);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    void save(const char* name) {
        // Only the first state counts: after setting a name to "1" and then "2", the value from
        // before both returns.
        if (m_saved.count(name))
            return;
        const char* old = getenv(name);
        m_saved[name] = {old != nullptr, old ? old : ""};
    }
    // The flag tells a variable that was unset from one that was empty.
    std::map<std::string, std::pair<bool, std::string>> m_saved;
};

} // namespace qotest
