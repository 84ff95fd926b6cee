#pragma once

// Fixtures of the game-server data section tests: one filled instance per type (the values
// of the hand-written vectors in writers/GameServerSectionVectors.h), the set-up time of a
// type's descriptor, and the binary and text forms of a section.

#include "PlatformLib/GameServerSections.h"
#include "writers/GameServerSectionVectors.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gstest {

using PlatformLib::RCOReference;
using PlatformLib::Section;

std::string Str(const Qo::PureString& s);

// A view of text copied into a buffer the tests keep for the whole run.
Qo::ConstString Kept(const char* text);

// The engine time that the dates of the type's descriptor default to (the moment it was
// built); fails the test and gives 0 for a type without dates.
uint64_t SetupTimeOf(const std::string& typeName);

// The bytes of a hand-written vector, its <Type> dates set to those set-up times.
std::vector<uint8_t> VectorBytes(const char* text);

// A new section of the type with its defaults; null for an unknown type.
RCOReference<Section> Make(const std::string& typeName);
// A new section of the type with every field set (arrays hold a filled and a default
// element), as the type's filled vector shows it.
RCOReference<Section> MakeFilled(const std::string& typeName);

// The binary form, written into a buffer of exactly GetDataSize bytes.
std::vector<uint8_t> Written(const Section& s);
// The text form as a section keyed name.
std::string Text(const Section& s, const char* name);

// A read buffer over a copy of the bytes; the copy lives as long as the reader.
PlatformLib::ReadBuffer Reader(const std::vector<uint8_t>& bytes);

// 2024.05.06 07:08:09, 2025.01.02 03:04:05 and 2030.12.31 23:59:59.
PlatformLib::DateTime D1();
PlatformLib::DateTime D2();
PlatformLib::DateTime D3();

} // namespace gstest
