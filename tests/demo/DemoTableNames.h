#pragma once

// Names inside the demo table: the nodes of "table.qom", of the table GUI model, of the ball,
// score and trophy models, the material names they use and the entries of the packages.
// Tests name nodes through these constants so that a renamed row breaks at compile time.

namespace qotest::demo {

// ---- table.qom: meshes with collision blocks (material number in brackets) ----
inline constexpr const char* playfield = "playfield";         // flat plane y = 0, material 2
inline constexpr const char* insert_1 = "insert_1";           // child of playfield, two lamp surfaces
inline constexpr const char* walls = "walls";                 // 3
inline constexpr const char* flipper_left = "flipper_left";   // 4
inline constexpr const char* flipper_right = "flipper_right"; // 4
inline constexpr const char* sling_left = "sling_left";       // 5
inline constexpr const char* sling_left_2 = "sling_left_2";   // 5
inline constexpr const char* vari_target = "vari_target";     // 5
inline constexpr const char* button_pad = "button_pad";       // 2
inline constexpr const char* belt = "belt";                   // 2
inline constexpr const char* diverter_1 = "diverter_1";       // 2
inline constexpr const char* spinner_1 = "spinner_1";         // 2
inline constexpr const char* spring_arm = "spring_arm";       // 2
// sensors (1)
inline constexpr const char* sensor_drain = "sensor_drain";
inline constexpr const char* sensor_outlane = "sensor_outlane";
inline constexpr const char* sensor_lane = "sensor_lane";
inline constexpr const char* ball_house = "ball_house";
inline constexpr const char* sensor_aura = "sensor_aura";
inline constexpr const char* poly_box = "poly_box";
inline constexpr const char* wire_frame = "wire_frame"; // moved and turned; parent of the wires
inline constexpr const char* wire_1 = "wire_1";
inline constexpr const char* wire_2 = "wire_2";
// box meshes 0.04 square, 0.03 high, and a sphere of radius 0.02
inline constexpr const char* bumper_1 = "bumper_1";       // 5
inline constexpr const char* post_1 = "post_1";           // 3
inline constexpr const char* poly_sphere = "poly_sphere"; // 1: the sphere
// line strips
inline constexpr const char* ramp_wire = "ramp_wire"; // 2: a ball spline
inline constexpr const char* guide = "guide";         // 0: none
// a mesh with an empty application block
inline constexpr const char* deco = "deco";

// ---- lamps and displays ----
inline constexpr const char* lamp_shoot = "lamp_shoot"; // one "lamp_red" surface
inline constexpr const char* lamp_pair = "lamp_pair";   // two surfaces of one material
inline constexpr const char* lamp_00 = "lamp_00";       // lamp_00 ... lamp_07 share one mesh
inline constexpr int lampRowCount = 8;
inline constexpr const char* pf_display = "pf_display"; // material "pf_dotmatrix_01"
inline constexpr const char* screen_00 = "screen_00";   // screen_00 ... screen_03
inline constexpr int screenCount = 4;
inline constexpr const char* sign_00 = "sign_00";
inline constexpr const char* sign_01 = "sign_01";

// ---- cameras ----
inline constexpr const char* camera = "camera";
inline constexpr const char* camera_su = "camera_su";
inline constexpr const char* cam_start = "cam_start";
inline constexpr const char* cam_start_su = "cam_start_su";
inline constexpr const char* cam_end = "cam_end"; // user text "useOwnClipPlanes"
inline constexpr const char* cam_pip = "cam_pip";
inline constexpr const char* Camera_01 = "Camera_01";
inline constexpr const char* cam_fixed = "cam_fixed";
inline constexpr const char* cam_split = "cam_split";
inline constexpr const char* cam_dummy = "cam_dummy";

// ---- markers and plain nodes ----
inline constexpr const char* playfieldTopLeft = "playfieldTopLeft";
inline constexpr const char* playfieldBottomRight = "playfieldBottomRight";
inline constexpr const char* gravity = "gravity";
inline constexpr const char* gravity_game = "gravity_game"; // DemoTable::playable() only
inline constexpr const char* park_ = "park_";               // park_0 ... park_2, playable() only
inline constexpr const char* drain_wide = "drain_wide";     // playable() only
inline constexpr const char* serve_bumper = "serve_bumper"; // playable() only
inline constexpr const char* nonnudge_apron = "nonnudge_apron";
inline constexpr const char* deco_LOW = "deco_LOW";
inline constexpr const char* deco_HIGH = "deco_HIGH";
inline constexpr const char* toHide = "toHide";
inline constexpr const char* dummy_cameraStrech = "dummy_cameraStrech";
inline constexpr const char* cam_centre = "cam_centre";
inline constexpr const char* cam_p0 = "cam_p0";
inline constexpr const char* cam_p1 = "cam_p1";
inline constexpr const char* ball_start = "ball_start";
inline constexpr const char* toy_arm = "toy_arm";
inline constexpr const char* joint_1 = "joint_1";
inline constexpr const char* default_shadow = "default_shadow";
inline constexpr const char* explosion_centre = "explosion_centre";
inline constexpr const char* pendulum_anchor = "pendulum_anchor";
inline constexpr const char* shadow_level = "shadow_level";
inline constexpr const char* lane_start = "lane_start";
inline constexpr const char* spinner_start = "spinner_start";
inline constexpr const char* magnet_point = "magnet_point";
inline constexpr const char* mover_obj = "mover_obj";     // child of wire_frame
inline constexpr const char* mover_pos_0 = "mover_pos_0"; // mover_pos_0 ... mover_pos_5
inline constexpr int moverPositionCount = 6;
inline constexpr const char* shower_obj = "shower_obj";
inline constexpr const char* porszivo_head = "porszivo_head";
inline constexpr const char* porszivo_tail = "porszivo_tail";

// ---- material names of table.qom ----
inline constexpr const char* lamp_red = "lamp_red";
inline constexpr const char* pf_dotmatrix_01 = "pf_dotmatrix_01";

// ---- ball.qom ----
inline constexpr const char* ball = "ball";
inline constexpr const char* shadow = "shadow";
inline constexpr const char* spark = "spark";
inline constexpr const char* trail = "trail";
// The ball's own colour (red, green, blue, alpha of its "diffuseColor"): no other material of
// the demo and no dot-matrix preset uses it, so a read-back finds the ball by it.
inline constexpr float ballColour[4] = {0.1f, 0.9f, 0.8f, 1.0f};

// ---- score.qom: Text0 ... Text12 ----
inline constexpr int scoreGlyphCount = 13;

// ---- trophy models ----
inline constexpr const char* trophy_1 = "trophy_1";
inline constexpr const char* trophy_2 = "trophy_2";

// ---- gui.qop|tablegui.qom ----
inline constexpr const char* dotMatrix = "dotMatrix";
inline constexpr const char* rectangle_counter = "rectangle_counter";
inline constexpr const char* PiP = "PiP";
inline constexpr const char* icon_pause = "icon_pause";
inline constexpr const char* icon_cam = "icon_cam";

// ---- package entries ----
inline constexpr const char* demoPackage = "demo.qop";
inline constexpr const char* guiPackage = "gui.qop";
inline constexpr const char* txtPackage = "txt.qop";
inline constexpr const char* gameConfigPackage = "game_cfg.qop";
inline constexpr const char* tableModel = "table.qom";
inline constexpr const char* scoreModel = "score.qom";
inline constexpr const char* ballModel = "ball.qom";
inline constexpr const char* bumperSound = "sfx/bumper.wav";
inline constexpr const char* music = "sfx/music.ogg";
inline constexpr const char* logicFolder = "game/GL/1/";
// The in-game HUD's pictures from the table folder: the camera icon for cameras named
// "...:top", and the "Launch" button's own icon (its name as the logic gives it, the file
// under "meta/custom_icons/").
inline constexpr const char* cameraTopIcon = "camera_top.qot";
inline constexpr const char* hudLaunchIcon = "hud_launch.qot";
inline constexpr const char* customIconsFolder = "meta/custom_icons/";
// The "plunger=" line's name prefix, and its zone (x, y, width, height): left of the middle.
inline constexpr const char* hudZonedPrefix = "HudZoned";
inline constexpr float hudZone[4] = {0.1f, 0.3f, 0.3f, 0.6f};

// The demo's context id and its all-time leaderboard's id (overridable in DemoTable::Meta).
inline constexpr int contextId = 5;
inline constexpr int leaderboardId = 100005;

} // namespace qotest::demo
