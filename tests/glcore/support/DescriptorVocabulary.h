/*
 * Turns a descriptor and a hand-written golden list into the same text form, one line for the
 * class and one per property, slot, signal and interface, and compares the two lists position by
 * position. Both VocabularyLines overloads build their lines with the detail helpers or the same
 * literal text, so a change of format has to keep the two sides alike. The descriptor side prints
 * the indices stored in its entries, while the golden side counts from 0 within each section.
 * MatchesVocabulary joins the two and puts the differences into a gtest result.
 */
#pragma once

// Compares a class descriptor with a golden list written from the class's documented
// tables: its name, version range and multi-sizes; its properties (name, base name and
// element number, signature, flags, versions), slots and signals (argument types) and
// interfaces, all in order. The list pins the logic-file vocabulary and the save layout.
// Header-only, so every suite that tests logic classes can use it.
//
//     gltest::ClassVocabulary golden;
//     golden.name = "Counter";
//     golden.properties = {{"count", "int", 2}, {"step", "int", 0}};
//     gltest::Append(golden.properties, gltest::PropertyArray("Value_", 4, 0, "int", 2));
//     golden.slots = {{"reset", "void"}};
//     golden.signals = {{"reached", "void"}};
//     EXPECT_TRUE(gltest::MatchesVocabulary(*Counter::GetDescStatic(), golden));

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ZIvozo/Common/Core/GLBase.h"

namespace gltest {

// One expected property. Arguments with defaults come last, so {"count", "int", 2} stands for a
// single property with versions 0..4294967295 and element -1.
struct PropertyLine {
    PropertyLine(std::string name_, std::string signature_, int flags_, unsigned versionFrom_ = 0,
                 unsigned versionTo_ = 0xFFFFFFFFu, std::string baseName_ = "", int arrayIndex_ = -1)
        : name(std::move(name_)), signature(std::move(signature_)), flags(flags_), versionFrom(versionFrom_),
          versionTo(versionTo_), baseName(std::move(baseName_)), arrayIndex(arrayIndex_) {}

    std::string name;
    std::string signature;
    int flags = 0;
    unsigned versionFrom = 0;
    unsigned versionTo = 0xFFFFFFFFu;
    // Empty: the name itself (a single property).
    std::string baseName;
    // Position within the array, counted from 0 whatever number the name carries; -1 for a single
    // property. It is compared as text with the descriptor's arrayIndex.
    int arrayIndex = -1;
};

// One expected slot or signal. It has no flags or versions because MemberText prints none for
// either side.
struct MemberLine {
    MemberLine(std::string name_, std::string argumentType_, std::string baseName_ = "", int arrayIndex_ = -1)
        : name(std::move(name_)), argumentType(std::move(argumentType_)), baseName(std::move(baseName_)),
          arrayIndex(arrayIndex_) {}

    std::string name;
    std::string argumentType;
    std::string baseName;
    int arrayIndex = -1;
};

// The order inside each vector is part of the expectation. A section left empty expects the
// descriptor to have no such entries; it does not switch the check off.
struct ClassVocabulary {
    std::string name;
    unsigned versionFrom = 0;
    unsigned versionTo = 0xFFFFFFFFu;
    std::vector<int> multiSizes;
    std::vector<PropertyLine> properties;
    std::vector<MemberLine> slots;
    std::vector<MemberLine> signals;
    std::vector<std::string> interfaces;
};

// count elements named base + (firstNumber + k).
inline std::vector<PropertyLine> PropertyArray(const std::string& base, int count, int firstNumber,
                                               const std::string& signature, int flags,
                                               unsigned versionFrom = 0, unsigned versionTo = 0xFFFFFFFFu) {
    std::vector<PropertyLine> lines;
    // Name and element number run separately: base "Pause", count 8 and firstNumber 1 give Pause1
    // with element 0 up to Pause8 with element 7. A count of 0 or less gives an empty list.
    for (int k = 0; k < count; ++k)
        lines.emplace_back(base + std::to_string(firstNumber + k), signature, flags, versionFrom, versionTo,
                           base, k);
    return lines;
}

// The same numbering for slots or signals: ("Out_", 2, 0, "void") gives Out_0 with element 0 and
// Out_1 with element 1.
inline std::vector<MemberLine> MemberArray(const std::string& base, int count, int firstNumber,
                                           const std::string& argumentType) {
    std::vector<MemberLine> lines;
    for (int k = 0; k < count; ++k)
        lines.emplace_back(base + std::to_string(firstNumber + k), argumentType, base, k);
    return lines;
}

// The two arguments must be different vectors, since inserting a vector's own range into itself is
// undefined.
template <class T> void Append(std::vector<T>& to, const std::vector<T>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

namespace detail {

inline std::string Text(const GLStr& s) {
    return std::string(s.GetText(), size_t(s.GetLength()));
}

// Written in decimal, so the default range reads 0..4294967295 in a report, not in the hex form of
// the source.
inline std::string Versions(unsigned from, unsigned to) {
    return std::to_string(from) + ".." + std::to_string(to);
}

// Only what is printed here gets compared. A property's default value or its grouping does not
// appear, so a change there passes unnoticed and needs its own test.
inline std::string PropertyText(int index, const std::string& name, const std::string& base, int element,
                                const std::string& signature, int flags, unsigned from, unsigned to) {
    std::ostringstream out;
    out << "property " << index << " \"" << name << "\" base \"" << base << "\" element " << element
        << " signature \"" << signature << "\" flags " << flags << " versions " << Versions(from, to);
    return out.str();
}

inline std::string MemberText(const char* kind, int index, const std::string& name, const std::string& base,
                              int element, const std::string& type) {
    std::ostringstream out;
    out << kind << " " << index << " \"" << name << "\" base \"" << base << "\" element " << element
        << " type \"" << type << "\"";
    return out.str();
}

// All multi-sizes share the class line, in stored order: sizes 2, 4 and 8 end it with "sizes 2 4
// 8", and a class without any ends with the bare word "sizes".
inline std::string ClassText(const std::string& name, unsigned from, unsigned to,
                             const std::vector<int>& sizes) {
    std::string text = "class \"" + name + "\" versions " + Versions(from, to) + " sizes";
    for (int s : sizes)
        text += " " + std::to_string(s);
    return text;
}

} // namespace detail

// The descriptor as lines of the golden form (indices as stored, so a renumbering shows).
inline std::vector<std::string> VocabularyLines(const GLTargetDesc& desc) {
    std::vector<std::string> lines;
    // Only the first count items are read; a count of 0 gives an empty list.
    std::vector<int> sizes(desc.multiSizes.items, desc.multiSizes.items + desc.multiSizes.count);
    lines.push_back(detail::ClassText(detail::Text(desc.name), desc.versionFrom, desc.versionTo, sizes));
    for (int i = 0; i < desc.properties.count; ++i) {
        const GLPropertyDesc& p = desc.properties[i];
        lines.push_back(detail::PropertyText(p.index, detail::Text(p.name), detail::Text(p.baseName),
                                             p.arrayIndex, detail::Text(p.signature), p.flags, p.versionFrom,
                                             p.versionTo));
    }
    for (int i = 0; i < desc.slots.count; ++i) {
        const GLSlotDesc& s = desc.slots[i];
        lines.push_back(detail::MemberText("slot", s.index, detail::Text(s.name), detail::Text(s.baseName),
                                           s.arrayIndex, detail::Text(s.argumentType)));
    }
    for (int i = 0; i < desc.signals.count; ++i) {
        const GLSignalDesc& s = desc.signals[i];
        lines.push_back(detail::MemberText("signal", s.index, detail::Text(s.name), detail::Text(s.baseName),
                                           s.arrayIndex, detail::Text(s.argumentType)));
    }
    // Interface lines carry no index, so their order is checked by their position in the list
    // alone.
    for (int i = 0; i < desc.interfaceNames.count; ++i)
        lines.push_back("interface \"" + detail::Text(desc.interfaceNames[i]) + "\"");
    return lines;
}

inline std::vector<std::string> VocabularyLines(const ClassVocabulary& golden) {
    std::vector<std::string> lines;
    lines.push_back(detail::ClassText(golden.name, golden.versionFrom, golden.versionTo, golden.multiSizes));
    // The index restarts at 0 for each section, so the descriptor has to number its properties,
    // slots and signals independently and without gaps to match.
    int index = 0;
    // An empty base name is replaced by the full name, so a single member matches only if its
    // descriptor entry stores its own name as baseName.
    for (const PropertyLine& p : golden.properties)
        lines.push_back(detail::PropertyText(index++, p.name, p.baseName.empty() ? p.name : p.baseName,
                                             p.arrayIndex, p.signature, p.flags, p.versionFrom, p.versionTo));
    index = 0;
    for (const MemberLine& s : golden.slots)
        lines.push_back(detail::MemberText("slot", index++, s.name, s.baseName.empty() ? s.name : s.baseName,
                                           s.arrayIndex, s.argumentType));
    index = 0;
    for (const MemberLine& s : golden.signals)
        lines.push_back(detail::MemberText("signal", index++, s.name,
                                           s.baseName.empty() ? s.name : s.baseName, s.arrayIndex,
                                           s.argumentType));
    for (const std::string& name : golden.interfaces)
        lines.push_back("interface \"" + name + "\"");
    return lines;
}

// Success when every line agrees; otherwise the differing lines (at most 25), expected
// against actual.
inline ::testing::AssertionResult MatchesVocabulary(const GLTargetDesc& desc, const ClassVocabulary& golden) {
    const std::vector<std::string> actual = VocabularyLines(desc);
    const std::vector<std::string> expected = VocabularyLines(golden);
    std::ostringstream report;
    int differences = 0;
    // Running to the longer length makes surplus or absent lines count as differences, shown
    // against "(nothing)". The lists are not realigned: one property too many near the top shifts
    // what follows, so the first reported line is usually the one to look at.
    const size_t n = actual.size() > expected.size() ? actual.size() : expected.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string a = i < actual.size() ? actual[i] : "(nothing)";
        const std::string e = i < expected.size() ? expected[i] : "(nothing)";
        if (a == e)
            continue;
        // The counter goes up for unprinted lines too: with 30 differences the message says 30 and
        // shows the first 25.
        if (++differences <= 25)
            report << "\n  line " << i << "\n    expected: " << e << "\n    actual:   " << a;
    }
    if (differences == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "descriptor of \"" << golden.name << "\" differs in " << differences << " line(s) ("
           << expected.size() << " expected, " << actual.size() << " actual):" << report.str();
}

} // namespace gltest
