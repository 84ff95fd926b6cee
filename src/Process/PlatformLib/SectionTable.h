#pragma once

// Start-up registration of section classes from one table in code. The rows are added to
// the start-up table together and in row order, so the order in which the classes are set
// up and enter the registry is the table's, whatever order the linker puts units in.
//
// A unit registers its classes with
//
//     static const PlatformLib::SectionTableEntry kRows[] = {
//         PLATFORMLIB_SECTION_TABLE_ROW(ScoreSection, "Score"),
//         ...
//     };
//     static bool s_registered = PlatformLib::RegisterSectionTable(kRows, int(sizeof(kRows) /
//     sizeof(kRows[0])));

#include "PlatformLib/Section.h"

namespace PlatformLib {

struct SectionTableEntry {
    // The type name the class registers under (its descriptor's name).
    const char* typeName;
    STypeInitializer::RegisterFunction getDesc;
};

// Adds every row's GetDescStatic to the start-up table, in row order. False when a row has
// no function or the start-up table cannot take all rows (then nothing is added).
bool RegisterSectionTable(const SectionTableEntry* rows, int count);

// Builds every row's descriptor and returns the first row whose descriptor's name differs
// from the row's type name, or -1 when all agree.
int FindSectionTableMismatch(const SectionTableEntry* rows, int count);

} // namespace PlatformLib

#define PLATFORMLIB_SECTION_TABLE_ROW(Class, TypeName)                                                       \
    { TypeName, &Class::GetDescStatic }
