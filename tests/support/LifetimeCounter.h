#pragma once

// An element type that records every construction and destruction by serial number, so
// that tests can prove each object is constructed once and destroyed exactly once, and
// see how many copies a container made. Tag types give independent counters; the element
// kind is chosen by the test with QO_DECLARE_RELOCATABLE or a plain declaration.

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace qotest {

struct LifetimeStats {
    int defaults = 0;
    int copies = 0;
    int destructions = 0;
    int doubleDestructions = 0;
    int nextSerial = 1;
    std::set<int> live;
    std::vector<int> destroyedValues;

    void reset() { *this = LifetimeStats(); }
    int constructions() const { return defaults + copies; }
};

template <class Tag> class Lifetime {
public:
    static LifetimeStats& stats() {
        static LifetimeStats s;
        return s;
    }

    Lifetime() : value(0), serial(born()) { ++stats().defaults; }
    Lifetime(int v) : value(v), serial(born()) { ++stats().defaults; }
    Lifetime(const Lifetime& other) : value(other.value), serial(born()) { ++stats().copies; }
    Lifetime& operator=(const Lifetime& other) {
        value = other.value;
        return *this;
    }
    ~Lifetime() {
        ++stats().destructions;
        stats().destroyedValues.push_back(value);
        if (stats().live.erase(serial) != 1)
            ++stats().doubleDestructions;
    }

    bool operator==(const Lifetime& other) const { return value == other.value; }
    bool operator<(const Lifetime& other) const { return value < other.value; }

    int value;
    int serial;

private:
    static int born() {
        const int s = stats().nextSerial++;
        stats().live.insert(s);
        return s;
    }
};

} // namespace qotest
