# Gullwick Light's first rules: a plain game to play the table with, one player and three balls,
# every switch scoring. The full rules (modes, shows, callouts) come later.
#
# - A new ball waits on the plunger until the launch button is let go; the first seconds of a
#   ball are saved (a drained ball comes back and is launched by itself).
# - A ball that rolls back down the shooter lane (a weak plunge, the right orbit) is thrown up
#   again by the lane's kicker; the saucer throws its ball straight back out.
# - The ramp or a full orbit turns the lighthouse lantern (the toy, through its controller),
#   lights the magnet; an inlane switches the magnet off. The ramp's diverter holds its flap on
#   every other ramp (the ball leaves by the right wire exit) and lets it swing free on the
#   others (the ball pushes through to the left one).
# - A drained ball ends at once and waits beside the playfield (park_0 ... park_2).
# - The third ramp of a ball starts a two-ball multiball: ball 1 is auto-launched from the
#   shooter lane; the first of the two to drain goes to the trough without ending the ball.
#
# The layout's objects (one per element of table.cfg, named as the element, and the physics
# descriptors material_plastic, material_rubber, material_flipper, material_metal,
# material_wood and table_physics) come right after this type table.
def build(bd):
    setupTypeTable(bd, [
        "GLControllerInterface",
        "Ball",
        "BallManager",
        "PlungerLauncher",
        "BallMoverNG",
        "ReplicatorVOID",
        "ReplicatorINT",
        "Cast_VOID_INT",
        "Cast_VOID_FLOAT",
        "TestINT_VOID",
        "CounterFilterVOID",
        "SampleBase",
        "Font",
        "DotmatrixAnimation",
        "ScoreBoard",
        "DMInterface",
        "Message",
        "ScoreDisplaySetup",
        "BallSaver",
        "BallManagerInterface",
        "FloatNumber",
        "Score",
        "ResourceOwner",
        "SpinnerInterface",
        "VariTargetInterface",
        "ColliderInterface",
        "PointMagnetInterface",
        "DiverterInterface",
        "MechanicsController",
        "Flash",
        "SingleLightController",
        "CounterFilterINT",
        "SimpleFixedCameraInterface",
    ])
    bd = "Gullwick"

    # ---- the player's buttons ----
    # A flipper button counts as pressed beyond half its travel.
    press_limit = O(20, "press_limit", 0)
    press_limit.Number = 0.5
    flipper_buttons = O(0, "Flippers_kontroll", 0)
    flipper_buttons.pressureLimit = press_limit
    launch_button = O(0, "Launch_kontroll", 0)
    launch_button.LauncherMode = "Right"
    flipper_buttons.processEnabled = 1
    launch_button.processEnabled = 1
    flipper_buttons.connect("leftJustPressed", flipper_left, "PowerOn")
    flipper_buttons.connect("leftJustReleased", flipper_left, "PowerOff")
    # The right button moves both right flippers.
    right_down = O(5, "right_down", 0)
    right_up = O(5, "right_up", 0)
    flipper_buttons.connect("rightJustPressed", right_down, "input")
    flipper_buttons.connect("rightJustReleased", right_up, "input")
    right_down.connect("Signal1", flipper_right, "PowerOn")
    right_down.connect("Signal2", flipper_upper, "PowerOn")
    right_up.connect("Signal1", flipper_right, "PowerOff")
    right_up.connect("Signal2", flipper_upper, "PowerOff")

    # ---- the balls and the game ----
    ball_0 = O(1, "ball_0", 0)
    ball_1 = O(1, "ball_1", 0)
    ball_2 = O(1, "ball_2", 0)
    ball_0.index = 0
    ball_1.index = 1
    ball_2.index = 2
    ball_0.Geometry = "ball.qom"
    ball_1.Geometry = "ball.qom"
    ball_2.Geometry = "ball.qom"
    # The balls weigh 80 g, a real steel ball of 27 mm (the class's default is heavier).
    ball_0.Mass = 80
    ball_1.Mass = 80
    ball_2.Mass = 80
    launcher = O(3, "launcher", 0)
    balls = O(2, "balls", 0)

    # The game mode every interface below belongs to: on from the start of the game.
    play = O(22, "play", 0)
    play.priority = 1

    # The start question: one player. Every ball is parked, then the first one is made ready.
    start = O(5, "start", 0)
    one_player = O(7, "one_player", 0)
    one_player.data = 1
    balls.connect("StartStartGameGame", start, "input")
    start.connect("Signal1", one_player, "cast")
    one_player.connect("signal", balls, "startGame")
    start.connect("Signal5", play, "activate")

    # The two balls that wait beside the playfield count as on it: the ball is out when two
    # are left.
    ball_manager = O(19, "ball_manager", 0)
    out_at = O(7, "out_at", 0)
    out_at.data = 2
    start.connect("Signal4", out_at, "cast")
    out_at.connect("signal", ball_manager, "setBallsNumberOfBallout")

    # A drain ends the ball at once (unless the saver gives it back); in a multiball the first
    # drain only takes its ball to the trough. The drain gate passes the drain whose count equals
    # its limit to the trough: with the limit 0 (its own) none, with 1 (the multiball) the first.
    drain_gate = O(31, "drain_gate", 0)
    drain_gate.limit = 0
    drain.connect("enteredList", drain_gate, "input")
    drain_gate.connect("false", balls, "ballout")
    balls.connect("startBallOutGame", balls, "balloutFinished")
    # After the last ball the game ends at once (no show first): the start button plays again.
    balls.connect("prepareGameOver", balls, "gameOverPrepared")

    # A hidden ball waits on its own place beside the playfield, without gravity.
    hide = O(6, "hide", 0)
    balls.connect("hideBall", hide, "input")
    hide_0 = O(9, "hide_0", 0)
    hide_1 = O(9, "hide_1", 0)
    hide_2 = O(9, "hide_2", 0)
    hide_0.limit = 0
    hide_1.limit = 1
    hide_2.limit = 2
    hide.connect("Signal1", hide_0, "test")
    hide.connect("Signal2", hide_1, "test")
    hide.connect("Signal3", hide_2, "test")
    park_0_mover = O(4, "park_0_mover", 0)
    park_1_mover = O(4, "park_1_mover", 0)
    park_2_mover = O(4, "park_2_mover", 0)
    park_0_mover.Geometry = "park_0"
    park_1_mover.Geometry = "park_1"
    park_2_mover.Geometry = "park_2"
    park_0_fan = O(5, "park_0_fan", 0)
    park_1_fan = O(5, "park_1_fan", 0)
    park_2_fan = O(5, "park_2_fan", 0)
    park_0_no = O(7, "park_0_no", 0)
    park_1_no = O(7, "park_1_no", 0)
    park_2_no = O(7, "park_2_no", 0)
    park_0_no.data = 0
    park_1_no.data = 1
    park_2_no.data = 2
    still_0 = O(8, "still_0", 0)
    still_1 = O(8, "still_1", 0)
    still_2 = O(8, "still_2", 0)
    still_0.data = 0
    still_1.data = 0
    still_2.data = 0
    hide_0.connect("equals", park_0_fan, "input")
    hide_1.connect("equals", park_1_fan, "input")
    hide_2.connect("equals", park_2_fan, "input")
    park_0_fan.connect("Signal1", park_0_no, "cast")
    park_1_fan.connect("Signal1", park_1_no, "cast")
    park_2_fan.connect("Signal1", park_2_no, "cast")
    park_0_no.connect("signal", park_0_mover, "move")
    park_1_no.connect("signal", park_1_mover, "move")
    park_2_no.connect("signal", park_2_mover, "move")
    park_0_fan.connect("Signal2", still_0, "cast")
    park_1_fan.connect("Signal2", still_1, "cast")
    park_2_fan.connect("Signal2", still_2, "cast")
    still_0.connect("signal", ball_0, "setGravityMultiplier")
    still_1.connect("signal", ball_1, "setGravityMultiplier")
    still_2.connect("signal", ball_2, "setGravityMultiplier")
    park_all = O(5, "park_all", 0)
    park_all_0 = O(7, "park_all_0", 0)
    park_all_1 = O(7, "park_all_1", 0)
    park_all_2 = O(7, "park_all_2", 0)
    park_all_0.data = 0
    park_all_1.data = 1
    park_all_2.data = 2
    park_all.connect("Signal1", park_all_0, "cast")
    park_all.connect("Signal2", park_all_1, "cast")
    park_all.connect("Signal3", park_all_2, "cast")
    park_all_0.connect("signal", hide, "input")
    park_all_1.connect("signal", hide, "input")
    park_all_2.connect("signal", hide, "input")
    start.connect("Signal2", park_all, "input")

    # A ball made ready waits on the plunger's node (ball 0 serves every turn) and the
    # launch button is armed once. The arrows of the main shots light up. (Its fourth signal
    # resets the multiball's counters, below.)
    ready = O(5, "ready", 0)
    ready_ball = O(7, "ready_ball", 0)
    ready_ball.data = 0
    launch_gate = O(10, "launch_gate", 0)
    launch_gate.limit = 1
    ready.connect("Signal1", launch_gate, "reset")
    ready.connect("Signal2", ready_ball, "cast")
    ready_ball.connect("signal", plunger, "move")
    start.connect("Signal3", ready, "input")
    balls.connect("playerSelected", ready, "input")
    arrows = O(5, "arrows", 0)
    ready.connect("Signal3", arrows, "input")

    # Letting go of the launch button gives the waiting ball its gravity and launches it; the
    # ball saver starts with the launch.
    serve = O(5, "serve", 0)
    wake = O(8, "wake", 0)
    wake.data = 1
    serve_ball = O(7, "serve_ball", 0)
    serve_ball.data = 0
    served = O(6, "served", 0)
    launch_button.connect("launchDetected", launch_gate, "input")
    player_serve = O(5, "player_serve", 0)
    launch_gate.connect("true", player_serve, "input")
    player_serve.connect("Signal1", serve, "input")
    serve.connect("Signal1", wake, "cast")
    wake.connect("signal", ball_0, "setGravityMultiplier")
    serve.connect("Signal2", serve_ball, "cast")
    serve_ball.connect("signal", served, "input")
    served.connect("Signal1", plunger, "move")
    served.connect("Signal2", plunger, "launch")
    # Only the player's launch starts the save: a saved ball's launch does not, or a ball
    # draining again and again within the save would never end.
    saver = O(18, "saver", 0)
    saver.defaultTime = 8
    player_serve.connect("Signal2", saver, "manualLaunch")

    # A saved ball is made ready and launched at once; the launch gate is closed for it (a
    # limit of 0 passes no press) so that the launch button cannot serve it a second time.
    auto_launch = O(5, "auto_launch", 0)
    close_gate = O(7, "close_gate", 0)
    close_gate.data = 0
    balls.connect("autoLaunchNeed", auto_launch, "input")
    auto_launch.connect("Signal1", ready, "input")
    auto_launch.connect("Signal2", close_gate, "cast")
    close_gate.connect("signal", launch_gate, "setLimit")
    auto_launch.connect("Signal3", serve, "input")
    # The shoot-again insert is lit while the saver runs (its controller is below).

    # ---- kickers ----
    # The saucer throws a ball back out the way it came.
    scoop_catch = O(6, "scoop_catch", 0)
    scoop.connect("enteredList", scoop_catch, "input")
    scoop_catch.connect("Signal1", scoop_eject, "move")
    scoop_catch.connect("Signal2", scoop_eject, "launch")
    # The shooter lane's kicker: the auto-launch.
    shooter_catch = O(6, "shooter_catch", 0)
    shooter_kick.connect("enteredList", shooter_catch, "input")
    shooter_catch.connect("Signal1", shooter_kick_eject, "move")
    shooter_catch.connect("Signal2", shooter_kick_eject, "launch")

    # ---- interfaces of the game mode ----
    spin = O(23, "spin", 0)
    spin.Owner = play
    spin.Resource = spinner_1
    vari_face_1 = O(24, "vari_face_1", 0)
    vari_face_2 = O(24, "vari_face_2", 0)
    vari_face_3 = O(24, "vari_face_3", 0)
    vari_face_1.Owner = play
    vari_face_2.Owner = play
    vari_face_3.Owner = play
    vari_face_1.Resource = vari_1
    vari_face_2.Resource = vari_2
    vari_face_3.Resource = vari_3
    keeper = O(25, "keeper", 0)
    keeper.Owner = play
    keeper.Resource = target_keeper
    magnet = O(26, "magnet", 0)
    magnet.Owner = play
    magnet.Resource = magnet_1
    magnet.ballAttractBits = 1
    magnet.strength = 0.002
    magnet.AutoOn = 0
    gate = O(27, "gate", 0)
    gate.Owner = play
    gate.Resource = ramp_diverter
    lantern_control = O(28, "lantern_control", 0)
    lantern_control.Owner = play
    lantern_control.Resource = lantern

    # ---- inserts ----
    # A lamp lights through its own controller running the steady program; "activate" lights
    # it, "off" puts it out. (Light shows come with the next rules.)
    steady = O(29, "steady", 0)
    steady.count = 0
    lit_ramp = O(30, "lit_ramp", 0)
    lit_orbit = O(30, "lit_orbit", 0)
    lit_scoop = O(30, "lit_scoop", 0)
    lit_skill = O(30, "lit_skill", 0)
    lit_keeper = O(30, "lit_keeper", 0)
    lit_again = O(30, "lit_again", 0)
    lit_target_1 = O(30, "lit_target_1", 0)
    lit_target_2 = O(30, "lit_target_2", 0)
    lit_target_3 = O(30, "lit_target_3", 0)
    lit_spinner = O(30, "lit_spinner", 0)
    lit_magnet = O(30, "lit_magnet", 0)
    lit_inlane_left = O(30, "lit_inlane_left", 0)
    lit_inlane_right = O(30, "lit_inlane_right", 0)
    lit_outlane_left = O(30, "lit_outlane_left", 0)
    lit_outlane_right = O(30, "lit_outlane_right", 0)
    lit_ramp.lamp = lamp_ramp
    lit_orbit.lamp = lamp_orbit
    lit_scoop.lamp = lamp_scoop
    lit_skill.lamp = lamp_skill
    lit_keeper.lamp = lamp_keeper
    lit_again.lamp = lamp_shoot_again
    lit_target_1.lamp = lamp_target_1
    lit_target_2.lamp = lamp_target_2
    lit_target_3.lamp = lamp_target_3
    lit_spinner.lamp = lamp_spinner
    lit_magnet.lamp = lamp_magnet
    lit_inlane_left.lamp = lamp_inlane_left
    lit_inlane_right.lamp = lamp_inlane_right
    lit_outlane_left.lamp = lamp_outlane_left
    lit_outlane_right.lamp = lamp_outlane_right
    lit_ramp.prg = steady
    lit_orbit.prg = steady
    lit_scoop.prg = steady
    lit_skill.prg = steady
    lit_keeper.prg = steady
    lit_again.prg = steady
    lit_target_1.prg = steady
    lit_target_2.prg = steady
    lit_target_3.prg = steady
    lit_spinner.prg = steady
    lit_magnet.prg = steady
    lit_inlane_left.prg = steady
    lit_inlane_right.prg = steady
    lit_outlane_left.prg = steady
    lit_outlane_right.prg = steady
    lit_ramp.autoOff = 0
    lit_orbit.autoOff = 0
    lit_scoop.autoOff = 0
    lit_skill.autoOff = 0
    lit_keeper.autoOff = 0
    lit_again.autoOff = 0
    lit_target_1.autoOff = 0
    lit_target_2.autoOff = 0
    lit_target_3.autoOff = 0
    lit_spinner.autoOff = 0
    lit_magnet.autoOff = 0
    lit_inlane_left.autoOff = 0
    lit_inlane_right.autoOff = 0
    lit_outlane_left.autoOff = 0
    lit_outlane_right.autoOff = 0
    arrows.connect("Signal1", lit_ramp, "activate")
    arrows.connect("Signal2", lit_orbit, "activate")
    arrows.connect("Signal3", lit_scoop, "activate")
    arrows.connect("Signal4", lit_skill, "activate")
    arrows.connect("Signal5", lit_keeper, "activate")
    saver.connect("on", lit_again, "activate")
    saver.connect("off", lit_again, "off")

    # ---- scores: every switch scores ----
    score_bumper = O(21, "score_bumper", 0)
    score_bumper.Score = 1000
    score_sling = O(21, "score_sling", 0)
    score_sling.Score = 100
    score_spin = O(21, "score_spin", 0)
    score_spin.Score = 250
    score_vari = O(21, "score_vari", 0)
    score_vari.Score = 5000
    score_keeper = O(21, "score_keeper", 0)
    score_keeper.Score = 2500
    score_scoop = O(21, "score_scoop", 0)
    score_scoop.Score = 10000
    score_ramp = O(21, "score_ramp", 0)
    score_ramp.Score = 25000
    score_ramp_enter = O(21, "score_ramp_enter", 0)
    score_ramp_enter.Score = 500
    score_orbit = O(21, "score_orbit", 0)
    score_orbit.Score = 2000
    score_top = O(21, "score_top", 0)
    score_top.Score = 15000
    score_skill = O(21, "score_skill", 0)
    score_skill.Score = 20000
    score_lane = O(21, "score_lane", 0)
    score_lane.Score = 1000
    score_outlane = O(21, "score_outlane", 0)
    score_outlane.Score = 5000
    score_shooter = O(21, "score_shooter", 0)
    score_shooter.Score = 10

    bumper_1.connect("hit", score_bumper, "point")
    bumper_2.connect("hit", score_bumper, "point")
    bumper_3.connect("hit", score_bumper, "point")
    sling_left.connect("hit", score_sling, "point")
    sling_right.connect("hit", score_sling, "point")
    spin.connect("rotate", score_spin, "point")
    keeper.connect("contact", score_keeper, "point")
    scoop.connect("entered", score_scoop, "point")
    shooter_kick.connect("entered", score_shooter, "point")
    ramp_enter.connect("entered", score_ramp_enter, "point")
    orbit_left.connect("entered", score_orbit, "point")
    skill_shot.connect("entered", score_skill, "point")
    outlane_left.connect("entered", score_outlane, "point")
    outlane_right.connect("entered", score_outlane, "point")

    # The vari-targets score and light their inserts.
    vari_1_hit = O(5, "vari_1_hit", 0)
    vari_2_hit = O(5, "vari_2_hit", 0)
    vari_3_hit = O(5, "vari_3_hit", 0)
    vari_face_1.connect("hit", vari_1_hit, "input")
    vari_face_2.connect("hit", vari_2_hit, "input")
    vari_face_3.connect("hit", vari_3_hit, "input")
    vari_1_hit.connect("Signal1", score_vari, "point")
    vari_2_hit.connect("Signal1", score_vari, "point")
    vari_3_hit.connect("Signal1", score_vari, "point")
    vari_1_hit.connect("Signal2", lit_target_1, "activate")
    vari_2_hit.connect("Signal2", lit_target_2, "activate")
    vari_3_hit.connect("Signal2", lit_target_3, "activate")

    # The spinner's insert lights with its first turn.
    orbit_left.connect("enteredList", lit_spinner, "activate")

    # The ramp made: scores, turns the lantern, lights the magnet.
    ramp_done = O(5, "ramp_done", 0)
    ramp_made.connect("entered", ramp_done, "input")
    ramp_done.connect("Signal1", score_ramp, "point")
    ramp_done.connect("Signal2", lantern_control, "enterState_01")
    ramp_done.connect("Signal3", magnet, "on")
    # Every other ramp the diverter's flap is held, so that the ball is turned onto exit B (across
    # to the right slingshot); in between the flap swings free and the ball pushes through to
    # exit A. The ramp's switch comes before the flap: the ramp that holds it goes out by B.
    ramp_turn = O(10, "ramp_turn", 0)
    ramp_turn.expression = "Every Occurrence (mod)"
    ramp_turn.limit = 2
    ramp_done.connect("Signal4", ramp_turn, "input")
    hold_flap = O(5, "hold_flap", 0)
    free_flap = O(5, "free_flap", 0)
    ramp_turn.connect("false", hold_flap, "input")
    ramp_turn.connect("true", free_flap, "input")

    # ---- multiball ----
    # The third ramp of a ball puts a second ball in play: ball 1 leaves the trough and the
    # shooter lane's kicker launches it (the auto-launch). Until one of the two drains, a drain
    # only takes its ball to the trough; the one left plays on as the ball. Once per ball: the
    # counters start again when a ball is made ready.
    multi_count = O(10, "multi_count", 0)
    multi_count.limit = 3
    ramp_done.connect("Signal6", multi_count, "input")
    multi = O(5, "multi", 0)
    multi_count.connect("true", multi, "input")
    multi_limit = O(7, "multi_limit", 0)
    multi_limit.data = 1
    multi.connect("Signal1", drain_gate, "resetCounter")
    multi.connect("Signal2", multi_limit, "cast")
    multi_limit.connect("signal", drain_gate, "setLimit")
    wake_1 = O(8, "wake_1", 0)
    wake_1.data = 1
    multi.connect("Signal3", wake_1, "cast")
    wake_1.connect("signal", ball_1, "setGravityMultiplier")
    second_ball = O(7, "second_ball", 0)
    second_ball.data = 1
    multi.connect("Signal4", second_ball, "cast")
    second_launch = O(6, "second_launch", 0)
    second_ball.connect("signal", second_launch, "input")
    second_launch.connect("Signal1", shooter_kick_eject, "move")
    second_launch.connect("Signal2", shooter_kick_eject, "launch")
    drain_gate.connect("true", hide, "input")
    ready.connect("Signal4", multi_count, "reset")
    ready.connect("Signal5", drain_gate, "reset")
    hold_flap.connect("Signal1", gate, "side0_Block")
    hold_flap.connect("Signal2", gate, "side1_Block")
    free_flap.connect("Signal1", gate, "side0_Open")
    free_flap.connect("Signal2", gate, "side1_Open")
    # A full orbit across the top: scores, turns the lantern, lights the magnet.
    top_done = O(5, "top_done", 0)
    orbit_top.connect("entered", top_done, "input")
    top_done.connect("Signal1", score_top, "point")
    top_done.connect("Signal2", lantern_control, "enterState_01")
    top_done.connect("Signal3", magnet, "on")
    # The lantern comes back to rest when its sweep is done.
    lantern_control.connect("stateReached_01", lantern_control, "enterState_00")

    # The magnet's insert follows the magnet.
    ramp_done.connect("Signal5", lit_magnet, "activate")
    top_done.connect("Signal4", lit_magnet, "activate")

    # An inlane scores, lights its insert and lets the magnet go.
    inlane_left_done = O(5, "inlane_left_done", 0)
    inlane_right_done = O(5, "inlane_right_done", 0)
    inlane_left.connect("entered", inlane_left_done, "input")
    inlane_right.connect("entered", inlane_right_done, "input")
    inlane_left_done.connect("Signal1", score_lane, "point")
    inlane_right_done.connect("Signal1", score_lane, "point")
    inlane_left_done.connect("Signal2", lit_inlane_left, "activate")
    inlane_right_done.connect("Signal2", lit_inlane_right, "activate")
    inlane_left_done.connect("Signal3", magnet, "off")
    inlane_right_done.connect("Signal3", magnet, "off")
    inlane_left_done.connect("Signal4", lit_magnet, "off")
    inlane_right_done.connect("Signal4", lit_magnet, "off")

    # The outlane inserts warn of the drain.
    outlane_left.connect("enteredList", lit_outlane_left, "activate")
    outlane_right.connect("enteredList", lit_outlane_right, "activate")

    # ---- sounds ----
    # The rocks boom on every contact with the bumpers' plastic; the slings snap.
    boom = O(11, "boom", 0)
    boom.sample = "bumper"
    boom.vol = 0.8
    material_plastic.ContactSound_A = boom
    snap = O(11, "snap", 0)
    snap.sample = "sling"
    snap.vol = 0.6
    material_rubber.ContactSound_A = snap

    # ---- the score and the display ----
    board = O(14, "board", 0)
    small_font = O(12, "small_font", 0)
    small_font.font_file = "small.dmf"
    small_font.space2 = 4
    big_font = O(12, "big_font", 0)
    big_font.font_file = "big.dmf"
    score_channel = O(15, "score_channel", 0)
    score_channel.priorityDelta = 10
    msg_points = O(16, "msg_points", 0)
    msg_points.font = big_font
    msg_points.horizontal = "Center"
    msg_points.vertical = "Up"
    msg_player = O(16, "msg_player", 0)
    msg_player.font = small_font
    msg_player.horizontal = "Right"
    msg_player.vertical = "Down"
    msg_ball = O(16, "msg_ball", 0)
    msg_ball.font = small_font
    msg_ball.horizontal = "Left"
    msg_ball.vertical = "Down"
    msg_speed = O(16, "msg_speed", 0)
    msg_speed.font = small_font
    msg_speed.horizontal = "Right"
    msg_speed.vertical = "Down"
    msg_best = O(16, "msg_best", 0)
    msg_best.font = small_font
    msg_best.horizontal = "Left"
    msg_best.vertical = "Center"
    scores = O(17, "scores", 0)
    scores.pointsMsg = msg_points
    scores.playersMsg = msg_player
    scores.ScoreSpeedMessage = msg_speed
    scores.BestOneMinute = msg_best
    scores.ballsLeftMsg = msg_ball
    balls.DMI = score_channel
    balls.DefaultScoreDisplaySetup = scores
    title = O(13, "title", 0)
    title.filename = "title.dmm"
    title.fps = 20

    # ---- the magnet between balls ----
    # The magnet pulls from afar a ball the rules hold without gravity: left on by a ball that
    # drained before an inlane, it drew the next ball off the plunger before it was launched. A
    # ball made ready (a new one, or a saved one) puts it out.
    ready.connect("Signal6", magnet, "off")
    ready.connect("Signal7", lit_magnet, "off")

    # ---- the multiball camera ----
    # While two balls are in play the view is cam_multi, the whole playfield from higher up; a
    # ball that goes to the trough (the first of the two draining, or the ball's end) leaves at
    # most one in play and brings the player's own view back.
    multi_view = O(32, "multi_view", 0)
    multi_view.Camera = "cam_multi"
    table_view = O(32, "table_view", 0)
    table_view.Camera = "camera"
    multi.connect("Signal5", multi_view, "activate")
    hide.connect("Signal4", table_view, "activate")
    return bd
