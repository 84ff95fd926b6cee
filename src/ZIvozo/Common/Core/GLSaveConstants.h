#pragma once

// Numbers of the logic save formats and the binary logic file that the engine, the
// permanent storage and the test-only writers agree on.

#include "ZIvozo/Common/Core/GLConstants.h"

namespace GLConstants {

// The save version a table writes; versions up to the legacy threshold check permanent
// storage against the older (legacy) layout hash.
constexpr unsigned saveVersion = 38;
constexpr unsigned legacyStorageVersion = 26;
// A permanent-storage buffer, enough for every group of a table.
constexpr unsigned storageBufferSize = 65536;

// Binary logic files: the class or property name that ends a section, the u16 that ends an
// index-led section or introduces a new dictionary string, and the length byte of a null
// string (nullStringLength).
constexpr const char* binEndMarker = "END";
constexpr unsigned short binSectionEnd = 0xFFFF;
constexpr unsigned short binNewString = 0xFFFF;

// Version gates of the saved records: a record of a save version at or below a gate ends
// before the fields the gate names. Later fields add their gates here, in version order.
struct SaveVersionGate {
    const char* fields;
    int lastVersionWithout;
};
// The table state: picture-in-picture flag and camera name.
constexpr SaveVersionGate tableStatePictureInPicture{"table state: picture-in-picture", 2};
// The table state: the competition record.
constexpr SaveVersionGate tableStateCompetition{"table state: competition", 4};
// The table save state: the game statistics.
constexpr SaveVersionGate tableSaveStateStatistics{"table save state: game statistics", 22};
constexpr SaveVersionGate saveVersionGates[] = {tableStatePictureInPicture, tableStateCompetition,
                                                tableSaveStateStatistics};

// Whether a record of this save version carries the fields of the gate.
constexpr bool savedWith(int version, const SaveVersionGate& gate) {
    return version > gate.lastVersionWithout;
}

} // namespace GLConstants

// ---- version gates of the table logic ------------------------------------------------------
namespace GLConstants {

// A behaviour that a table's logic gets from a compatibility (dirid) or debug version on.
struct LogicVersionGate {
    const char* behaviour;
    int firstVersionWith;
};
// Dirid version: only operator-menu modes 1 and 2 count as the operator menu being shown
// (older logic counts every mode but 0).
constexpr LogicVersionGate strictOperatorMenuMode{"operator-menu mode 1 and 2 only", 16};
// Debug version: an animation player records its owner object under its name.
constexpr LogicVersionGate animationPlayerOwner{"animation players record their owner", 4};

constexpr bool logicHas(int version, const LogicVersionGate& gate) {
    return version >= gate.firstVersionWith;
}

} // namespace GLConstants
