#pragma once

// Constants that product code and the test-only writers must agree on.

namespace Qo {
namespace Constants {

// Start state of the global GoodRandom: four LFSR113 components at or above their
// minimums 2, 8, 16 and 128. Fixed so that its sequence is the same in every run.
constexpr unsigned goodRandomStart[4] = {0x2F6B1A23u, 0x9C1D5E47u, 0x61A4C8F3u, 0xD37B0E59u};

// Keychain service (a reverse-domain application id) that keeps the device identifier.
constexpr const char* keychainService = "org.qo.pinball";
// Keychain service of the game-server sign-in: the guest id and its name digits (accounts
// "user" and "guest-digits") and the user key with its user id (account "user-key").
constexpr const char* keychainSigninService = "org.qo.pinball.signin";

// Default of the game-server sign-in password setting (QO_SIGNIN_PASSWORD): every sign-in sends
// it as its secret, so the peer relies on it. Never log or print it.
constexpr const char* signinPassword = "qorvex";

// Largest buffer capacity a section's binary data may ask for (16 MiB): a stored capacity
// above it is refused rather than allocated.
constexpr int sectionDataLimit = 16 * 1024 * 1024;

// Largest streamed game-server result (16 MiB): a total above it ends the transaction, nothing
// is allocated for it.
constexpr int gameServerStreamLimit = 16 * 1024 * 1024;

// Largest draw count of a telemetry range rule ("$RandomRange(low,high,count)") from the
// server: a larger count leaves the value unchanged, so that a server text cannot stall a frame.
constexpr int telemetryMaxRandomCount = 10000;

// Default AES-128 key of saved files at the encrypted level (the setting's default; shared by
// every subsystem that writes such files). It ships in the program, so the level guards
// integrity, not secrecy. Never log or print it.
constexpr unsigned char fileKey[16] = {0xB0, 0xF3, 0x8B, 0x8E, 0x29, 0x19, 0xE6, 0xD0,
                                       0x9E, 0xE9, 0x5D, 0x6A, 0x6E, 0x75, 0x6C, 0x8F};

// Default AES-128 key of the game-server transport's AES layer (the setting's default), as 32
// upper-case hexadecimal digits. Peers encrypt with the same key, so changing it changes the
// wire bytes. Never log or print it.
constexpr const char* transportKey = "3C9E70B1D24A8F56E01B7C93A5D46F28";

// Leaderboards whose player-service identifiers were registered apart from the default form
// "VN_LB_<id>": the super score, the wizard score and four game-server scoreboards. The local
// player service and the tests' scripted one both use these.
struct PlayerServiceIdentifier {
    long long id;
    const char* identifier;
};
constexpr PlayerServiceIdentifier leaderboardIdentifiers[] = {
    {978836, "VN_SUPERSCORE"}, {978876, "VN_WIZARDSCORE"}, {-26, "VN_SERVERBOARD_A"},
    {-28, "VN_SERVERBOARD_B"}, {-30, "VN_SERVERBOARD_C"},  {-260, "VN_SERVERBOARD_D"},
};

// The wizard-score trophies' achievement ids, in threshold order (100, 1000, 5000), as the
// game's trophy list ("game_cfg.qop|SocialTrophyList.cfg") names them.
constexpr int wizardTrophyIds[3] = {9001, 9002, 9003};

// Package files (.qop). The reader and the test-only writer share these; changing any of
// them makes every existing package unreadable.
namespace Qop {
// Each masked copy of the directory length is the length XOR its own mask.
constexpr unsigned lengthMasks[3] = {0x5C3A96E1u, 0xA1F04B27u, 0x3E8D72C5u};
// What a writer stores in the check word (the reader does not test it).
constexpr unsigned checkWord = 0x7150A9E3u;
// Directory keystream of format 3: two 32-bit shift-register generators, each one
// x ^= x << a; x ^= x >> b; x ^= x << c with a full period (2^32 - 1) triple.
constexpr unsigned keySeeds[2] = {0x2545F491u, 0x9E3779B9u};
constexpr int keyShifts1[3] = {13, 17, 5};
constexpr int keyShifts2[3] = {6, 21, 7};
// What the writer puts in the fields a reader skips: the 32 reserved bytes and the counted
// text at the start of a format-3 directory, and the header word.
constexpr unsigned char reservedByte = 0;
constexpr const char* countedText = "qo package";
constexpr unsigned headerWord = 0x00010000u;
} // namespace Qop

// Limits of the ".cfg" parser: a larger array index or a deeper nesting of structs,
// arrays and path steps is a syntax error.
constexpr int configMaxIndex = 65535;
constexpr int configMaxDepth = 256;
// Budget of the ".cfg" parser. Downloaded catalogue and push data use this format, and an
// index grows its array with none elements up to it, so a few bytes could otherwise ask for
// megabytes. An index may lie at most configMaxIndexJump past its array's current count,
// and all the elements indexes create in one text number at most configIndexElementsBase
// plus configIndexElementsPerByte for each byte of the text; beyond either the statement is
// a syntax error. The system's own files use small indexes and stay far inside both.
constexpr int configMaxIndexJump = 1024;
constexpr int configIndexElementsBase = 4096;
constexpr int configIndexElementsPerByte = 8;

// Deepest node tree a model file may hold (the root at depth 1): a deeper one fails to
// load, so the recursive walks of a node tree stay within the stack.
constexpr int modelMaxDepth = 256;
// Joints a skinned surface's palette holds (three vec4 rows each): a skinned mesh whose
// skeleton has more fails to load.
constexpr int jointPaletteSize = 77;

// Particle emitters: the largest particle array (the reach of the shared quad index buffer,
// a larger record capacity is clamped to it) and the most particles one step creates, so
// that a huge emission rate can neither overflow nor spin.
constexpr int particleCapacityLimit = 16384;
constexpr int particlesPerStepLimit = 16384;

// DXT colour blocks: 5- and 6-bit endpoints a and b widen to 8 bits by repeating their top
// bits; the four-colour palette is (w0 a + w1 b) / divisor per entry, truncated, so the
// in-between colours are (2a + b) / 3 and (a + 2b) / 3.
namespace Dxt {
constexpr int paletteWeights[4][2] = {{3, 0}, {0, 3}, {2, 1}, {1, 2}};
constexpr int paletteDivisor = 3;
} // namespace Dxt

// Ball physics. The ball radius is also the default collision margin of meshes and spheres.
namespace Physics {
constexpr float ballRadius = 0.0135f;
constexpr float ballSpeedLimit = 4.0f;
// Below both squared speeds the drawn ball keeps its pose.
constexpr float restSpeedSq = 0.0002f;
constexpr float restSpinSq = 0.6f;
// Speed thresholds of emitter slots: the contact and one-shot slots, and the model's own
// emitters (which never emit until their owner lowers it).
constexpr float emitterThreshold = 1e-4f;
constexpr float attachedEmitterThreshold = 1e15f;
constexpr int maxAttachedEmitters = 32;
constexpr int maxBallConstraints = 4;
// Material numbers 0 (no physics), 1 (sensor) and the solid ones index a table of this size.
constexpr int materialCount = 32;
// The most contact or separation iterations of one kind per sub-step that a table may ask
// for: a resting ball keeps every blunt iteration busy, so a huge count hangs the frame.
constexpr int maxIterations = 1000;
} // namespace Physics

// The colour the first screen's stand-in clears to (RGBA, 0-255), until the GUI draws the
// first screen; the smoke test looks for it in the last frame.
constexpr unsigned char firstScreenColour[4] = {32, 96, 160, 255};

// The random seeds of the program's fixed-time runs (--fixed-dt): the fast generator's state,
// then the two words of the combined generator (each above its generator's lower bound).
constexpr unsigned fixedRunSeeds[3] = {0x1F123BB5u, 0x6C8E9CF5u, 0x4F3C1A77u};

// GUI text keys of the multiplayer host list's settings: the prefix, then the code of the
// setting (score limit, time limit, penalty), "_" and the value ("MPHOSTLIST_SL_25M",
// "MPHOSTLIST_TL_5MIN", "MPHOSTLIST_P_10").
constexpr const char* hostListKeyPrefix = "MPHOSTLIST_";
constexpr const char* scoreLimitCode = "SL";
constexpr const char* timeLimitCode = "TL";
constexpr const char* penaltyCode = "P";

// The Linux game pad in the gamepad layer: SDL game-controller buttons become these bits of
// the held-buttons mask (the device controller's mode and code tables read them), shoulders
// and triggers also analog entries; a trigger counts as held above the threshold. Stick y is
// positive up.
namespace Pad {
constexpr int bitA = 0, bitB = 1, bitX = 2, bitY = 3;
constexpr int bitDpadDown = 4, bitDpadRight = 5, bitDpadLeft = 6, bitDpadUp = 7;
constexpr int bitStart = 10;
constexpr int bitLeftShoulder = 13, bitRightShoulder = 14;
constexpr int bitLeftTrigger = 15, bitRightTrigger = 16;
constexpr float triggerHeld = 0.5f;
} // namespace Pad

// The keyboard's keys for the GUI: the pad-0 bits each adds to the word the GUI input reads
// while it is down (the table's own keys are read elsewhere and stay as they are), and the
// start bit Escape presses in its key-down frame where the device controller reads the pad,
// as a pad's start button does.
namespace GuiKeys {
constexpr unsigned up = 1u << Pad::bitDpadUp, down = 1u << Pad::bitDpadDown;
constexpr unsigned left = 1u << Pad::bitDpadLeft, right = 1u << Pad::bitDpadRight;
constexpr unsigned enter = 1u << Pad::bitA, backspace = 1u << Pad::bitB, escape = 1u << Pad::bitB;
constexpr unsigned escapeStart = 1u << Pad::bitStart;
} // namespace GuiKeys

// The platform number the game reports on Linux: the shell runs as the tablet class (6 is
// the phone class, 7 the tablet class). Every use of a platform number reads this one.
constexpr int linuxPlatform = 7;
constexpr int phonePlatform = 6;
// What the game server expects of this edition when the game object connects: its title
// code, client number and connection type.
constexpr const char* gameServerTitleCode = "VN_IOS";
constexpr int gameServerClientNumber = 2020;
constexpr int gameServerConnectionType = 3;
// The platform byte of the game server's control messages: a value of the server's protocol,
// not the platform number above.
constexpr int gameServerPlatform = 5;
// The menus' skin configuration, beside the GUI's other configuration files.
constexpr const char* skinHandlersConfig = "skin_handlers.cfg";

// The most toggles one lamp pattern record makes in one step; the rest of that phase time is
// dropped (patterns with half periods above a step's 1/1024 never reach it).
constexpr int maxLampTogglesPerStep = 1024;

// The store server ("host:port", https); empty: no store, payments are not allowed.
constexpr const char* storeAddress = "";

// Defaults of the download services' address settings (QO_CATALOGUE_URL, QO_PUSH_DATA_URL):
// https URLs on an allowed host. Empty: no update is asked for, the process ends with -1.
constexpr const char* catalogueEndpoint = "";
constexpr const char* pushDataEndpoint = "";

} // namespace Constants
} // namespace Qo
