#pragma once

// The demo table's logic, written from fragments. A fragment (tests/demo/fragments/<name>.cpp)
// adds objects, their values (numbers, texts, references by key, None) and connections to a
// DemoLogic; composeDemoLogic runs the requested fragments in the registration order below,
// whatever order they are asked in, so one set of fragments always gives one file. The result
// is written through both logic writers: the script "skeleton_00.py" (one type table, the
// classes in first-use order) and the binary "skeleton.bgl" (references as object indices).
//
// Fragment names in registration order (each later suite writes its own and adds it to the
// registry in DemoLogic.cpp at its place):
//   physics        descriptors for the node materials, the bumper's SampleBase (written)
//   host           nine processing recorders (t0 to t8, one per queue) and a phase recorder
//                  (written)
//   controller     flipper and plunger interfaces, a pressure limit, an owned interface (written)
//   sounds         the bumper's ding with an interface, a group and a positioned play, a
//                  callout, the music track with a jukebox, a held voice (written)
//   lamps          lights on the lamp nodes, lamp lists, light programs, button lamps, lamp
//                  handlers with two game modes, light controllers and end-signal probes
//                  (written)
//   toys           toys of every kind on "toy", a game mode with a controller, interfaces
//                  and signal probes (written)
//   dmd_messages   fonts, message templates, a scrolled message, a band and the blink
//                  animation on the display files (written)
//   dmd_channels   a score channel and a message channel with an event on it (written)
//   dmd_direct     a direct-draw channel whose replicator paints the blink animation and a
//                  text (needs dmd_messages) (written)
//   sensors        sensors on the two sensor nodes and a ramp-cancel sensor, two modes with
//                  interfaces, a ramp and the ball-mask helpers (written)
//   scoring        the score board, score texts on "bumper_1" and on a missing node, both
//                  ball savers, an extra-ball handler and signal probes (written)
//   dmd_events     the bumper's award event raised by an emitter on the bumper's hit, a score
//                  forwarder on its message end, a new-generation emitter and the display
//                  clearer (written; needs dmd_messages and dmd_channels)
//   balls          three balls, a slow box, the collision particle "spark", a launcher base
//                  with its house on "ball_house", the ball manager and probes (written)
//   launch         the table's launcher turned into a plunger launcher, a timed launcher,
//                  polygon sensors on "ball_house" and "sensor_lane", ball movers on
//                  "lane_start", a belt controller and launcher probes (written)
//   flippers       an arm on each flipper node (the right one rises at a tilt), a collider on
//                  "post_1" with an interface in its own game mode, probes (written)
//   tilt           two tilt boxes, the nudge manager, the stuck-ball barrier on the aura and
//                  lane sensors, probes (written)
//   game           two score-display setups on the score channel (their templates laid out
//                  apart on the demo fonts), a hot-seat handler, a polygon sensor on "sensor_drain" whose
//                  entries are the ball manager's ball outs, and probes on the game-flow
//                  signals; needs dmd_messages, dmd_channels, scoring and balls (written)
//   facades        a ball-manager interface and a ranking with probes on every signal, a
//                  pendulum on "pendulum_anchor" and one anchored on ball 1, spline
//                  attachments onto "ramp_wire", a capture interface, the debug ball placer,
//                  two last-launched objects and a test ball shooter (written)
//   ball_fx        collision values and sounds of two ball pairs, a shadow box, a trail, a
//                  speed keeper, the ball meters and the contact converters (written)
//   kickers        the slingshot on "sling_left" and "sling_left_2" and the pop bumper on
//                  "bumper_1", both on the "kick" clip, each with an interface in two modes of
//                  different priority, probes (written)
//   targets        the point magnet with two interfaces in two modes, the vari-target with
//                  its interface, the button on a collider with its toy and lamp list, two
//                  watches of that collider in two more modes, probes (written)
//   mechanisms     an animated spring on "spring_arm", an object mover over the "mover_pos_"
//                  rows and a shower on "shower_obj" with interfaces in two modes, two ball
//                  redirectors between the "porszivo_" rows, probes (written)
//   spinner        "spinner_1" on its node, an inert "SpinnerX3", a turn counter and two
//                  angle followers in two modes, probes (written)
//   gates          polygon sensors on "poly_sphere" and "poly_box", wire gates on "wire_1"
//                  and "wire_2", the diverter on "diverter_1" with an interface of a mode and a
//                  contact probe (written)
//   gadgets        a billboard manager on the screens with two gadgets, a gadget with its own
//                  nodes on the signs (written)
//   cameras        the camera manager (free-camera display on the message channel when
//                  dmd_channels is there), three ball-following cameras (one for multiball),
//                  the camera interfaces, the direct cameras and a ball tracker on
//                  "cam_dummy" (written)
//   cameras_ng     the same with the multiball camera manager (written)
//   opmenu         the operator menu: font, six counting sounds, the element tree with a
//                  folder of twelve items, a message, a question, a gated entry, probes
//                  (written; its sound class comes with the operator-menu suite)
//   settings       settings with label gaps, a free setting, a preset setter, bookings of
//                  every kind in a folder and the settings handler (written)
//   services       booking interfaces on the settings' bookings, one unbound, server-tuned
//                  parameters, metric events, on-screen buttons, system events (written)
//   testers        the four operator-menu testers on the main menu, with samples,
//                  animations, lamps and programs to list (written)
//   highscore      the table settings, the high-score list checked at the ball manager's
//                  game-over preparation (player 0), default entries, two achievement boxes
//                  (one unset), the legal-versus checker, the table guide, the initials
//                  console on its own channel with its page (prompt, entry, strip, underline
//                  cursor) when "dmd_messages" is there, probes (written; the check needs balls)
//   acceptance     one playable game: the start answered with one player, ball outs
//                  finished at once, the plunger's release launching the house's ball, the
//                  first bumper hit lighting the extra ball, messages for a saved ball, an
//                  extra ball and a tilt warning, the ball-out threshold kept at a tilt,
//                  bookings, game over after the high-score check of each player in turn,
//                  "acc_*" probes (written; needs balls, launch, controller, kickers,
//                  scoring, tilt, dmd_events, services, highscore)
//   bench          balls 3 to 5 (six in all), the game's start for one player, no drain that
//                  ends a ball, the drain's return across the table and six ball throwers on the
//                  "mover_pos_" rows (written; needs balls)
//   challenges     "C1" with a 10 s limit and two tasks (one with bonus time), "C2" with two
//                  tasks on one shared counter, the selector, a guide task and two guide
//                  voices on "sfx/bumper.wav", probes (written; needs no other fragment)
//   hud            two launcher interfaces (one on the "plunger=" zone of the description),
//                  an interface named "..._Launch_kontroll_...", a "Launch" on-screen button
//                  with its icon from "meta/custom_icons/"; all switched off (written; needs
//                  no other fragment)

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qotest {

class DemoLogic {
public:
    struct Value {
        enum Kind { Number, Text, Reference, None } kind = Number;
        std::string text; // the number's text, the text, or the referenced key
    };
    struct Object {
        std::string key, className, id;
        int size = 0;
        std::vector<std::pair<std::string, Value>> properties;
    };
    struct Connection {
        std::string source, signal, destination, slot;
    };

    std::string name = "Table";

    // A new object; the id defaults to the key. Throws std::invalid_argument for a key that
    // is taken or not a plain identifier.
    DemoLogic& object(const std::string& key, const std::string& className, const std::string& id = "",
                      int size = 0);
    // A later fragment turns an earlier one's object into a subclass, keeping its place (the
    // first object of a class is the table's singleton), its id and its values.
    DemoLogic& retype(const std::string& key, const std::string& className);
    DemoLogic& number(const std::string& key, const std::string& property, const std::string& value);
    DemoLogic& text(const std::string& key, const std::string& property, const std::string& value);
    DemoLogic& reference(const std::string& key, const std::string& property, const std::string& target);
    DemoLogic& none(const std::string& key, const std::string& property);
    DemoLogic& connect(const std::string& source, const std::string& signal, const std::string& destination,
                       const std::string& slot);

    bool has(const std::string& key) const;
    const std::vector<Object>& objects() const { return m_objects; }
    const std::vector<Connection>& connections() const { return m_connections; }
    // The classes in first-use order (the type table).
    std::vector<std::string> types() const;

    // "skeleton_00.py". Throws std::invalid_argument for a reference to a missing key.
    std::string script() const;
    // "skeleton.bgl". Throws as script().
    std::vector<uint8_t> binary() const;

private:
    Object& find(const std::string& key);
    int indexOf(const std::string& key) const;
    std::vector<Object> m_objects;
    std::vector<Connection> m_connections;
};

// The registered fragment names, in registration order.
const std::vector<std::string>& demoFragmentNames();
// The fragments composed in registration order; throws std::invalid_argument for a name
// that is not registered.
DemoLogic composeDemoLogic(const std::vector<std::string>& fragments);

// Which logic files the demo package holds under "game/GL/1/".
struct DemoLogicFile {
    std::vector<std::string> fragments = {"physics"};
    bool script = true;  // "skeleton_00.py"
    bool binary = false; // "skeleton.bgl" (read first when both are there)
    // Runs on the composed logic before it is written (a test's own probes).
    std::function<void(DemoLogic&)> shape;
};
inline DemoLogicFile demoLogic(const std::vector<std::string>& fragments, bool script = true,
                               bool binary = false) {
    return DemoLogicFile{fragments, script, binary, {}};
}

// ---- the fragments (tests/demo/fragments/) ----
void demoFragment_physics(DemoLogic& logic);
void demoFragment_host(DemoLogic& logic);
void demoFragment_controller(DemoLogic& logic);
void demoFragment_sounds(DemoLogic& logic);
void demoFragment_lamps(DemoLogic& logic);
void demoFragment_toys(DemoLogic& logic);
void demoFragment_dmd_messages(DemoLogic& logic);
void demoFragment_dmd_channels(DemoLogic& logic);
void demoFragment_dmd_direct(DemoLogic& logic);
void demoFragment_sensors(DemoLogic& logic);
void demoFragment_scoring(DemoLogic& logic);
void demoFragment_dmd_events(DemoLogic& logic);
void demoFragment_balls(DemoLogic& logic);
void demoFragment_launch(DemoLogic& logic);
void demoFragment_flippers(DemoLogic& logic);
void demoFragment_tilt(DemoLogic& logic);
void demoFragment_game(DemoLogic& logic);
void demoFragment_facades(DemoLogic& logic);
void demoFragment_ball_fx(DemoLogic& logic);
void demoFragment_kickers(DemoLogic& logic);
void demoFragment_targets(DemoLogic& logic);
void demoFragment_mechanisms(DemoLogic& logic);
void demoFragment_spinner(DemoLogic& logic);
void demoFragment_gates(DemoLogic& logic);
void demoFragment_gadgets(DemoLogic& logic);
void demoFragment_cameras(DemoLogic& logic);
void demoFragment_cameras_ng(DemoLogic& logic);
void demoFragment_opmenu(DemoLogic& logic);
void demoFragment_settings(DemoLogic& logic);
void demoFragment_services(DemoLogic& logic);
void demoFragment_testers(DemoLogic& logic);
void demoFragment_highscore(DemoLogic& logic);
void demoFragment_acceptance(DemoLogic& logic);
// The characters of the "highscore" fragment's initials console, in strip order.
inline constexpr const char* demoInitialsCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ#";
void demoFragment_bench(DemoLogic& logic);
void demoFragment_challenges(DemoLogic& logic);
void demoFragment_hud(DemoLogic& logic);

} // namespace qotest
