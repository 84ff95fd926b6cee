#pragma once

// Save, load and dump helpers of the table-logic harness, shared by every logic suite:
//
//     std::vector<unsigned char> bytes = gltest::SaveEngine(engine);           // version 38
//     engine.Reset();
//     ASSERT_TRUE(gltest::LoadEngine(engine, bytes));                         // same engine
//     ASSERT_TRUE(gltest::LoadEngine(fresh, bytes, false));                   // clock kept
//     EXPECT_EQ(gltest::DumpEngine(fresh), gltest::DumpEngine(engine));
//
// Seeding: SeedRandom fixes the process-wide generator (serialisation pass ids) and, given
// an engine, the engine's own generator, so that two runs draw the same numbers.

#include <cstdint>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/GLEngine.h"

namespace gltest {

constexpr unsigned harnessSaveVersion = 38;

// The engine's record written at the save version (the harness's unless given) into an area of
// `room` bytes; the bytes used are answered (kept for golden checks).
std::vector<unsigned char> SaveEngine(GLEngine& engine, unsigned byteOrder = 0, size_t room = 1 << 20,
                                      unsigned version = harnessSaveVersion);
// Load at the save version; the engine's answer.
bool LoadEngine(GLEngine& engine, const std::vector<unsigned char>& bytes, bool restoreClock = true,
                unsigned byteOrder = 0, unsigned version = harnessSaveVersion);
// Every object's text form, in index order.
std::string DumpEngine(GLEngine& engine);
// Reads a binary logic file from memory, nothing more: no start-up phase runs, so objects
// that build their state in Initialize or Reset are not ready (gltest::LoadBinary is).
bool ParseBinary(GLEngine& engine, const std::vector<uint8_t>& bytes);
// Seeds Qo::goodRandom, and the engine's generator when one is given.
void SeedRandom(uint32_t seed, GLEngine* engine = nullptr);

} // namespace gltest
