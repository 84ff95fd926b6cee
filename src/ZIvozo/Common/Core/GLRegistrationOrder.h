#pragma once

// The fixed start-up order of the table-logic classes whose registration lists are spread
// over several source files and libraries. Each file registers its share of a list; the
// type initializer puts every registered class at its place here before building the
// descriptors, so the order never depends on which file's static initializer ran first.

namespace GLRegistrationOrder {

struct List {
    const char* name;
    const char* const* classes;
    int count;
};

// The lists in their order, each naming its classes (C++ class names) in order.
const List* GetLists(int& count);
// The class's place over all lists (the first list's classes first); -1 for a class no list
// names.
int Rank(const char* className);

} // namespace GLRegistrationOrder
