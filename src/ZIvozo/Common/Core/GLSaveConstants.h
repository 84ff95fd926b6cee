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
// The first save version that holds the ball manager's contact-relay switch.
constexpr unsigned ballsContactCalculationFrom = 14;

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
// Ball tracking: the dummy's initial matrix.
constexpr SaveVersionGate ballTrackingMatrix{"ball tracking: matrix", 3};
// The ball manager's players: the player count and each player's stored score.
constexpr SaveVersionGate playerRecordScores{"players: count and scores", 1};
// The table state: the competition record.
constexpr SaveVersionGate tableStateCompetition{"table state: competition", 4};
// The point magnet's saved ball set (up to pointMagnetBallSetLastVersion) and its interface's state.
constexpr SaveVersionGate pointMagnetBallSet{"point magnet: saved ball set, interface state", 11};
constexpr unsigned pointMagnetBallSetLastVersion = 16;
// The object shower's "State" (older records hold "Visible"); up to this version the movers'
// and showers' "skipHotseat" keeps their state out of every save, not only the hot-seat ones.
constexpr SaveVersionGate objectShowerState{"object shower: State; skipHotseat only in hot seat", 12};
// The ball manager's players: the unused byte after the current player is gone.
constexpr SaveVersionGate playerRecordWithoutPad{"players: no byte after the current player", 14};
// The tweaks: the legacy three-field record (balls addend, ball-save factor, extra balls).
constexpr SaveVersionGate tweaksLegacyRecord{"tweaks: legacy record", 15};
// The table save state: the on-screen button count (older records hold 5 buttons).
constexpr SaveVersionGate tableSaveStateButtonCount{"table save state: button count", 16};
// The table save state: the game-begin time.
constexpr SaveVersionGate tableSaveStateGameBegin{"table save state: game-begin time", 17};
// The tweaks: the current record (force factory, ball save, ball number, extra balls).
constexpr SaveVersionGate tweaksRecord{"tweaks: current record", 19};
// The tweaks: high scores, the special-end flags and the special game end.
constexpr SaveVersionGate tweaksSpecialGameEnd{"tweaks: special game end", 21};
// The table save state: the game statistics.
constexpr SaveVersionGate tableSaveStateStatistics{"table save state: game statistics", 22};
// The object mover's and shower's interfaces: the position or shown state of their mode's pause.
constexpr SaveVersionGate objectInterfacePausedState{"object mover and shower interfaces: paused state", 23};
// The table settings: the pending initials and score of a local high score.
constexpr SaveVersionGate tableSettingsPendingEntry{"table settings: pending initials and score", 29};
// The tweaks: no extra balls and instant ball out.
constexpr SaveVersionGate tweaksBalloutSwitches{"tweaks: ball-out switches", 33};
// The last-launched debug ball: its value travels with the object.
constexpr SaveVersionGate debugLastLaunchedValue{"debug last launched: value", 37};
// The table save state: the random generators' field after the game-begin time starts with
// this word; a record without it leaves the restoring table's generators as they are.
constexpr unsigned storedGeneratorsTag = 0x4E524753;
// The table save state: the stuck-ball barrier's watch after the generators starts with this
// word; a record without it leaves the restoring barrier's watch as it is.
constexpr unsigned storedBarrierWatchTag = 0x54574253;
// The smallest start words of the four components of the good generator.
constexpr unsigned goodRandomMinimums[4] = {2, 8, 16, 128};
// clang-format off
constexpr SaveVersionGate saveVersionGates[] = {
    playerRecordScores,        tableStatePictureInPicture, ballTrackingMatrix,     tableStateCompetition,
    pointMagnetBallSet,        objectShowerState,          playerRecordWithoutPad, tweaksLegacyRecord,
    tableSaveStateButtonCount, tableSaveStateGameBegin,    tweaksRecord,           tweaksSpecialGameEnd,
    tableSaveStateStatistics,  objectInterfacePausedState, tableSettingsPendingEntry,
    tweaksBalloutSwitches,     debugLastLaunchedValue};
// clang-format on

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

// Dirid version: a sensor's bag survives a second enable and a load (older logic refills it
// from the balls inside at every enable).
constexpr LogicVersionGate sensorBagKept{"sensor bag kept over a second enable", 11};
// Dirid version: a ramp's setOn and setOff act only while its owner runs (older logic
// switches it whatever the owner does).
constexpr LogicVersionGate rampSwitchNeedsRunningOwner{"ramp setOn and setOff only while its owner runs", 6};
// Dirid version: a ramp stops listening to a sensor its owner takes back.
constexpr LogicVersionGate rampLeavesDeallocatedSensor{"ramp leaves a deallocated sensor", 2};

// Dirid version: ball-to-ball contacts are relayed only while the ball manager's switch is on
// (older logic always relays them).
constexpr LogicVersionGate ballContactRelaySwitch{"ball contacts relayed only when switched on", 4};
// Dirid version: a relayed ball contact carries the approach speed (older logic gets 0).
constexpr LogicVersionGate ballContactApproachSpeed{"relayed ball contacts carry the approach speed", 13};

// Dirid version: a gadget manager shows its saved visible geometry again after a load (older
// logic leaves the last replayed gadget shown).
constexpr LogicVersionGate bigyoVisibleRestored{"gadget manager restores its visible geometry after a load",
                                                12};

// Dirid version: a camera flagged for multiball gives the fixed view of its top camera in the
// multiball camera manager (older logic follows the ball with it).
constexpr LogicVersionGate multiballCameraFixedView{"multiball cameras give a fixed view", 3};

constexpr bool logicHas(int version, const LogicVersionGate& gate) {
    return version >= gate.firstVersionWith;
}

} // namespace GLConstants
