# Gullwick Light's rules: RULES.md beside this file is their sheet, and each block below names
# the sheet's section it plays ("sheet, ..."). The first part is the table's machinery (the
# buttons, the balls and the trough, the saver, the kickers, the inserts, every switch's own
# points, the lantern, the magnet, the ramp's diverter); the sheet's rules come after it.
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
        "Sample",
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
        "Timer",
        "SwitchVOIDX5",
        "ConstMathINT",
        "Cast_INT_FLOAT",
        "ConstMathFLOAT",
        "Setting",
        "SettingsHandler",
        "Event",
        "EventEmiter",
        "OperatorMenu",
        "GUIMenu",
        "ReplicatorFocus",
        "NudgeManager",
        "IntNumber",
        "IntRangedNumber",
        "GrouppedSampleInterface",
        "JukeBox",
        "HighScoreInterface",
        "TableSettingsInterface",
        "InitialsConsole",
        "DMING",
        "DMING_Text",
        "ReplicatorDMING_Interface",
        "StringBase",
        "ReplicatorSTRING",
        "Cast_INT_VOID",
        "TestINT",
        "CaseDMING",
        "DMING_Animation",
        "Point2Str",
        "SwitchSTRINGX10",
        "CaseVOID",
        "Cast_VOID_STRING",
        "SwitchSTRINGX4",
        "SwitchINTX3",
        "SampleInterface",
        "Cast_INT_STRING",
        "BOOL2VOID",
        "CaseVOID4",
        "Cast_VOID_BOOL",
        "SimpleFixedCameraInterface",
        "BallCaptureInterface",
        "BookingINT",
        "BookingInterface_INT",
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
    left_down = O(5, "left_down", 0)
    flipper_buttons.connect("leftJustPressed", left_down, "input")
    left_down.connect("Signal1", flipper_left, "PowerOn")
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
    # Before the game starts the ball count starts from 0 (see "the ball's number" below) and
    # the game mode comes on: a hot-seat game gives every player a copy of the state of its
    # start, so what the players' own state needs (the mode and its interfaces) is on by then.
    game_begin = O(5, "game_begin", 0)
    balls.connect("StartStartGameGame", game_begin, "input")
    game_begin.connect("Signal2", play, "activate")
    game_begin.connect("Signal3", start, "input")
    start.connect("Signal1", one_player, "cast")
    one_player.connect("signal", balls, "startGame")

    # The balls that wait under the apron are held (below), so they do not count as on the
    # playfield: the ball is out when none is left.
    ball_manager = O(19, "ball_manager", 0)
    out_at = O(7, "out_at", 0)
    out_at.data = 0
    start.connect("Signal4", out_at, "cast")
    out_at.connect("signal", ball_manager, "setBallsNumberOfBallout")

    # A drain ends the ball at once (unless the saver gives it back); in a multiball the first
    # drain only takes its ball to the trough. The drain gate passes the drain whose count equals
    # its limit to the trough: with the limit 0 (its own) none, with 1 (the multiball) the first.
    drain_gate = O(31, "drain_gate", 0)
    drain_gate.limit = 0
    drain_hit = O(6, "drain_hit", 0)
    drain.connect("enteredList", drain_hit, "input")
    drain_hit.connect("Signal1", drain_gate, "input")
    drain_gate.connect("false", balls, "ballout")
    # The end of a ball counts its bonus first (sheet, "Bonus", below), then the ball is over.
    ball_end = O(5, "ball_end", 0)
    balls.connect("startBallOutGame", ball_end, "input")
    # The game's end: every player is asked for his initials (sheet, "Replay, high scores,
    # game over", below), then GAME OVER.
    game_end = O(5, "game_end", 0)
    balls.connect("prepareGameOver", game_end, "input")

    # A hidden ball waits on its own place beside the playfield, without gravity, held: an
    # award shown at the balls goes whole to those in play, none under the apron. Whatever
    # brings a ball back into play lets it go.
    hide = O(6, "hide", 0)
    holder = O(73, "holder", 0)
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
    hide.connect("Signal5", holder, "setCaptured")

    # A ball made ready waits on the plunger's node (ball 0 serves every turn) and the
    # launch button is armed once. The arrows of the main shots light up. (Its further signals
    # start the ball's share of the sheet's rules, below.)
    ready = O(5, "ready", 0)
    ready_ball = O(7, "ready_ball", 0)
    ready_ball.data = 0
    launch_gate = O(10, "launch_gate", 0)
    launch_gate.limit = 1
    ready.connect("Signal1", launch_gate, "reset")
    ready.connect("Signal2", ready_ball, "cast")
    ready_ball.connect("signal", plunger, "move")
    free_ball = O(7, "free_ball", 0)
    free_ball.data = 0
    ready.connect("Signal13", free_ball, "cast")
    free_ball.connect("signal", holder, "unSetCaptured")
    start.connect("Signal3", ready, "input")
    # A player's turn counts his ball (below) and makes it ready.
    turn = O(6, "turn", 0)
    balls.connect("playerSelected", turn, "input")
    turn.connect("Signal2", ready, "input")
    # An extra ball collected: when the ball ends the ball manager keeps the player's turn and
    # the ball's number and asks for the same player's next ball (sheet, "Extra ball").
    balls.connect("shootAgain", ready, "input")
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
    # (the saver's start goes through the BALL SAVE setting's gate, below)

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
    # The interfaces that watch their element each frame (hits, turns) are switched on with
    # the game mode.
    spin.AutoOn = 1
    vari_face_1.AutoOn = 1
    vari_face_2.AutoOn = 1
    vari_face_3.AutoOn = 1
    keeper.AutoOn = 1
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
    lit_target_1.prg = steady
    lit_target_2.prg = steady
    lit_target_3.prg = steady
    lit_spinner.prg = steady
    lit_magnet.prg = steady
    lit_inlane_left.prg = steady
    lit_inlane_right.prg = steady
    lit_outlane_left.prg = steady
    lit_outlane_right.prg = steady
    # The steady state lies under every show: the lamp follows its highest priority running,
    # and the class's own priority (7) would hide the shows (2 to 5) under it.
    lit_ramp.priority = 1
    lit_orbit.priority = 1
    lit_scoop.priority = 1
    lit_skill.priority = 1
    lit_keeper.priority = 1
    lit_target_1.priority = 1
    lit_target_2.priority = 1
    lit_target_3.priority = 1
    lit_spinner.priority = 1
    lit_magnet.priority = 1
    lit_inlane_left.priority = 1
    lit_inlane_right.priority = 1
    lit_outlane_left.priority = 1
    lit_outlane_right.priority = 1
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

    # ---- sheet, "Lights" ----
    # Two endless flashing programs over the steady one; a flashing controller on an insert
    # has a higher priority than its steady one, so that the insert flashes while it runs and
    # shows its steady state again when it goes off.
    flashing = O(29, "flashing", 0)
    flashing.onTime = 0.25
    flashing.offTime = 0.25
    flashing.count = -1
    fast = O(29, "fast", 0)
    fast.onTime = 0.08
    fast.offTime = 0.08
    fast.count = -1
    # The shoot-again insert flashes while the save runs.
    lit_again.prg = flashing
    lit_again.priority = 2
    blink_scoop = O(30, "blink_scoop", 0)
    blink_scoop.lamp = lamp_scoop
    blink_scoop.prg = flashing
    blink_scoop.priority = 2
    blink_scoop.autoOff = 0
    super_scoop = O(30, "super_scoop", 0)
    super_scoop.lamp = lamp_scoop
    super_scoop.prg = fast
    super_scoop.priority = 3
    super_scoop.autoOff = 0
    blink_ramp = O(30, "blink_ramp", 0)
    blink_ramp.lamp = lamp_ramp
    blink_ramp.prg = flashing
    blink_ramp.priority = 2
    blink_ramp.autoOff = 0
    jackpot_ramp = O(30, "jackpot_ramp", 0)
    jackpot_ramp.lamp = lamp_ramp
    jackpot_ramp.prg = fast
    jackpot_ramp.priority = 3
    jackpot_ramp.autoOff = 0
    blink_keeper = O(30, "blink_keeper", 0)
    blink_keeper.lamp = lamp_keeper
    blink_keeper.prg = fast
    blink_keeper.priority = 3
    blink_keeper.autoOff = 0
    mode_orbit = O(30, "mode_orbit", 0)
    mode_orbit.lamp = lamp_orbit
    mode_orbit.prg = flashing
    mode_orbit.priority = 2
    mode_orbit.autoOff = 0
    mode_spinner = O(30, "mode_spinner", 0)
    mode_spinner.lamp = lamp_spinner
    mode_spinner.prg = flashing
    mode_spinner.priority = 2
    mode_spinner.autoOff = 0
    mode_lane_left = O(30, "mode_lane_left", 0)
    mode_lane_left.lamp = lamp_inlane_left
    mode_lane_left.prg = flashing
    mode_lane_left.priority = 2
    mode_lane_left.autoOff = 0
    mode_lane_right = O(30, "mode_lane_right", 0)
    mode_lane_right.lamp = lamp_inlane_right
    mode_lane_right.prg = flashing
    mode_lane_right.priority = 2
    mode_lane_right.autoOff = 0
    mode_target_1 = O(30, "mode_target_1", 0)
    mode_target_1.lamp = lamp_target_1
    mode_target_1.prg = flashing
    mode_target_1.priority = 2
    mode_target_1.autoOff = 0
    mode_target_2 = O(30, "mode_target_2", 0)
    mode_target_2.lamp = lamp_target_2
    mode_target_2.prg = flashing
    mode_target_2.priority = 2
    mode_target_2.autoOff = 0
    mode_target_3 = O(30, "mode_target_3", 0)
    mode_target_3.lamp = lamp_target_3
    mode_target_3.prg = flashing
    mode_target_3.priority = 2
    mode_target_3.autoOff = 0
    mode_keeper = O(30, "mode_keeper", 0)
    mode_keeper.lamp = lamp_keeper
    mode_keeper.prg = flashing
    mode_keeper.priority = 2
    mode_keeper.autoOff = 0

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
    score_skill.Score = 1000
    score_lane = O(21, "score_lane", 0)
    score_lane.Score = 1000
    score_outlane = O(21, "score_outlane", 0)
    score_outlane.Score = 5000
    score_shooter = O(21, "score_shooter", 0)
    score_shooter.Score = 10

    # A bumper's kick scores and booms (the boom below, with the sounds).
    bumper_1_hit = O(5, "bumper_1_hit", 0)
    bumper_2_hit = O(5, "bumper_2_hit", 0)
    bumper_3_hit = O(5, "bumper_3_hit", 0)
    bumper_1.connect("hit", bumper_1_hit, "input")
    bumper_2.connect("hit", bumper_2_hit, "input")
    bumper_3.connect("hit", bumper_3_hit, "input")
    bumper_1_hit.connect("Signal1", score_bumper, "point")
    bumper_2_hit.connect("Signal1", score_bumper, "point")
    bumper_3_hit.connect("Signal1", score_bumper, "point")
    sling_left.connect("hit", score_sling, "point")
    sling_right.connect("hit", score_sling, "point")
    # The spinner, the keeper's target and the saucer also feed the rules below.
    spin_turn = O(5, "spin_turn", 0)
    spin.connect("rotate", spin_turn, "input")
    spin_turn.connect("Signal1", score_spin, "point")
    keeper_hit = O(5, "keeper_hit", 0)
    keeper.connect("contact", keeper_hit, "input")
    keeper_hit.connect("Signal1", score_keeper, "point")
    scoop_hit = O(5, "scoop_hit", 0)
    scoop.connect("entered", scoop_hit, "input")
    scoop_hit.connect("Signal1", score_scoop, "point")
    shooter_kick.connect("entered", score_shooter, "point")
    ramp_in = O(5, "ramp_in", 0)
    ramp_enter.connect("entered", ramp_in, "input")
    ramp_in.connect("Signal1", score_ramp_enter, "point")
    orbit_left.connect("entered", score_orbit, "point")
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
    # The first drain of two goes to the trough and ends the multiball (below).
    to_trough = O(6, "to_trough", 0)
    drain_gate.connect("true", to_trough, "input")
    to_trough.connect("Signal1", hide, "input")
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
    # A ball knocks on plastic (the bumpers' bodies, the targets, the plastics); the rocks boom
    # only when they kick (their hits, below); the slings snap.
    knock = O(11, "knock", 0)
    knock.sample = "knock"
    knock.vol = 0.5
    material_plastic.ContactSound_A = knock
    boom = O(11, "boom", 0)
    boom.sample = "bumper"
    boom.vol = 0.8
    boom_play = O(67, "boom_play", 0)
    boom_play.sample = boom
    bumper_1_hit.connect("Signal2", boom_play, "play")
    bumper_2_hit.connect("Signal2", boom_play, "play")
    bumper_3_hit.connect("Signal2", boom_play, "play")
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
    ready.connect("Signal11", magnet, "off")
    ready.connect("Signal12", lit_magnet, "off")

    # ==== the rule sheet's rules ====
    # Every award below is a display event: its points, its text on the award channel (above
    # the score screen), its sound and its animation, raised by its emitter.
    award_channel = O(15, "award_channel", 0)
    award_channel.priorityDelta = 20

    # ---- sheet, "Game set-up and the operator's settings" ----
    # The settings live in the operator menu's GULLWICK page; the settings handler keeps them
    # and sends each one's choice ("setted", the label's number) whenever the table is reset
    # and whenever the operator changes it.
    settings_handler = O(38, "settings_handler", 0)
    menu_font = O(12, "menu_font", 0)
    menu_font.font_file = "small.dmf"
    menu_font.space2 = 4
    operator_menu = O(41, "operator_menu", 0)
    operator_menu.font = menu_font
    menu_children = O(43, "menu_children", 0)
    operator_menu.connect("Childs", menu_children, "input")
    menu_page = O(42, "menu_page", 0)
    menu_page.tag = "G"
    menu_page.EntryName = "GULLWICK_MENU"
    menu_children.connect("Signal1", menu_page, "parent")
    page_children = O(43, "page_children", 0)
    menu_page.connect("Childs", page_children, "input")
    # BALLS: the label's number is the balls a game (3 or 5).
    set_balls = O(37, "set_balls", 0)
    set_balls.EntryName = "GULLWICK_SET_BALLS"
    set_balls.value_3 = "GULLWICK_3"
    set_balls.value_5 = "GULLWICK_5"
    set_balls.ExtraEasy = 5
    set_balls.Easy = 5
    set_balls.NormalFactory = 3
    set_balls.Hard = 3
    set_balls.ExtraHard = 3
    page_children.connect("Signal1", set_balls, "parent")
    set_balls.connect("setted", balls, "setBallPerGame")
    # BALL SAVE: off, 4, 8, 12 s (the label's number times 4).
    set_save = O(37, "set_save", 0)
    set_save.EntryName = "GULLWICK_SET_SAVE"
    set_save.value_0 = "GULLWICK_OFF"
    set_save.value_1 = "GULLWICK_4S"
    set_save.value_2 = "GULLWICK_8S"
    set_save.value_3 = "GULLWICK_12S"
    set_save.ExtraEasy = 3
    set_save.Easy = 3
    set_save.NormalFactory = 2
    set_save.Hard = 1
    set_save.ExtraHard = 0
    page_children.connect("Signal2", set_save, "parent")
    save_seconds = O(35, "save_seconds", 0)
    save_times = O(36, "save_times", 0)
    save_times.const = 4
    save_choice = O(6, "save_choice", 0)
    set_save.connect("setted", save_choice, "input")
    save_choice.connect("Signal1", save_seconds, "cast")
    save_seconds.connect("signal", save_times, "mul")
    save_times.connect("output", saver, "setDefaultTime")
    # Off: the player's launch starts no save at all (a save of no time would still save the
    # first drain).
    save_gate = O(33, "save_gate", 0)
    save_gate.limit_1 = 0
    save_gate.limit_2 = 1
    save_choice.connect("Signal2", save_gate, "intSetValue")
    player_serve.connect("Signal2", save_gate, "input")
    save_gate.connect("Signal2", saver, "manualLaunch")
    # EXTRA BALL: off (0) or on (1 a game).
    set_extra = O(37, "set_extra", 0)
    set_extra.EntryName = "GULLWICK_SET_EXTRA"
    set_extra.value_0 = "GULLWICK_OFF"
    set_extra.value_1 = "GULLWICK_ON"
    set_extra.ExtraEasy = 1
    set_extra.Easy = 1
    set_extra.NormalFactory = 1
    set_extra.Hard = 1
    set_extra.ExtraHard = 0
    page_children.connect("Signal3", set_extra, "parent")
    set_extra.connect("setted", balls, "setExtraPerBall")
    # REPLAY: the label's number times 500 000 (1 000 000 ... 3 000 000).
    set_replay = O(37, "set_replay", 0)
    set_replay.EntryName = "GULLWICK_SET_REPLAY"
    set_replay.value_2 = "GULLWICK_R10"
    set_replay.value_3 = "GULLWICK_R15"
    set_replay.value_4 = "GULLWICK_R20"
    set_replay.value_6 = "GULLWICK_R30"
    set_replay.ExtraEasy = 2
    set_replay.Easy = 2
    set_replay.NormalFactory = 3
    set_replay.Hard = 4
    set_replay.ExtraHard = 6
    page_children.connect("Signal4", set_replay, "parent")
    replay_level = O(34, "replay_level", 0)
    replay_level.const = 500000
    set_replay.connect("setted", replay_level, "mul")

    # ---- sheet, "Replay, high scores, game over": replay ----
    # The first score past the replay level in a game: REPLAY.
    replay_test = O(9, "replay_test", 0)
    replay_test.limit = 1500000
    replay_level.connect("output", replay_test, "setLimit")
    # (The score also reaches the mode's status screen: sheet, "Display".)
    board_score = O(6, "board_score", 0)
    board.connect("score", board_score, "input")
    board_score.connect("Signal1", replay_test, "test")
    replay_once = O(10, "replay_once", 0)
    replay_once.limit = 1
    replay_test.connect("over", replay_once, "input")
    replay_test.connect("equals", replay_once, "input")
    start.connect("Signal6", replay_once, "reset")

    # ---- sheet, "The ball": skill shot ----
    # The skill lane is lit (route 1) for 3 s from the player's launch; lit, it scores the skill
    # shot and goes out, unlit it scores 1 000.
    skill_route = O(33, "skill_route", 0)
    skill_route.limit_1 = 0
    skill_route.limit_2 = 1
    skill_shot.connect("entered", skill_route, "input")
    skill_route.connect("Signal1", score_skill, "point")
    skill_on = O(8, "skill_on", 0)
    skill_on.data = 1
    skill_off = O(8, "skill_off", 0)
    skill_off.data = 0
    skill_timer = O(32, "skill_timer", 0)
    skill_window = O(8, "skill_window", 0)
    skill_window.data = 3
    player_serve.connect("Signal3", skill_on, "cast")
    player_serve.connect("Signal4", skill_window, "cast")
    skill_on.connect("signal", skill_route, "setValue")
    skill_window.connect("signal", skill_timer, "setAlarmDelta")
    skill_timer.connect("alarm", skill_off, "cast")
    skill_off.connect("signal", skill_route, "setValue")
    skill_made = O(5, "skill_made", 0)
    skill_route.connect("Signal2", skill_made, "input")
    skill_made.connect("Signal1", skill_off, "cast")
    skill_made.connect("Signal2", skill_timer, "cancel")

    # ---- sheet, "Modes at the saucer" ----
    # The saucer's route: 0 a mode is lit, 1 a mode runs, 2 multiball with the super jackpot
    # lit, 3 multiball without it. A new ball lights the next mode.
    scoop_route = O(33, "scoop_route", 0)
    scoop_route.limit_1 = 0
    scoop_route.limit_2 = 1
    scoop_route.limit_3 = 2
    scoop_route.limit_4 = 3
    scoop_hit.connect("Signal2", scoop_route, "input")
    scoop_is_0 = O(8, "scoop_is_0", 0)
    scoop_is_0.data = 0
    scoop_is_1 = O(8, "scoop_is_1", 0)
    scoop_is_1.data = 1
    scoop_is_2 = O(8, "scoop_is_2", 0)
    scoop_is_2.data = 2
    scoop_is_3 = O(8, "scoop_is_3", 0)
    scoop_is_3.data = 3
    scoop_is_0.connect("signal", scoop_route, "setValue")
    scoop_is_1.connect("signal", scoop_route, "setValue")
    scoop_is_2.connect("signal", scoop_route, "setValue")
    scoop_is_3.connect("signal", scoop_route, "setValue")
    # The saucer's states with its lights: a mode lit flashes its arrow, the super jackpot lit
    # flashes it fast.
    scoop_to_0 = O(5, "scoop_to_0", 0)
    scoop_to_1 = O(5, "scoop_to_1", 0)
    scoop_to_2 = O(5, "scoop_to_2", 0)
    scoop_to_3 = O(5, "scoop_to_3", 0)
    scoop_to_0.connect("Signal1", scoop_is_0, "cast")
    scoop_to_1.connect("Signal1", scoop_is_1, "cast")
    scoop_to_2.connect("Signal1", scoop_is_2, "cast")
    scoop_to_3.connect("Signal1", scoop_is_3, "cast")
    scoop_to_0.connect("Signal2", blink_scoop, "activate")
    scoop_to_1.connect("Signal2", blink_scoop, "off")
    scoop_to_2.connect("Signal2", blink_scoop, "off")
    scoop_to_3.connect("Signal2", blink_scoop, "off")
    scoop_to_0.connect("Signal3", super_scoop, "off")
    scoop_to_1.connect("Signal3", super_scoop, "off")
    scoop_to_2.connect("Signal3", super_scoop, "activate")
    scoop_to_3.connect("Signal3", super_scoop, "off")
    ready.connect("Signal4", scoop_to_0, "input")

    # Which mode runs: 0 none, 1 STORM WATCH, 2 LIFEBOAT, 3 LAMP ROOM; every shot the modes use
    # asks its own route (below), all set together.
    mode_is = O(6, "mode_is", 0)
    mode_none = O(7, "mode_none", 0)
    mode_none.data = 0
    mode_none.connect("signal", mode_is, "input")
    # The next mode in turn: the starts counted, their number modulo 3 picks it.
    # (starts + 2) mod 3 + 1: the first start 1, then 2, 3, 1, ...
    mode_starts = O(10, "mode_starts", 0)
    mode_starts.limit = 0
    mode_shift = O(34, "mode_shift", 0)
    mode_shift.const = 2
    mode_turn = O(34, "mode_turn", 0)
    mode_turn.const = 3
    mode_next = O(34, "mode_next", 0)
    mode_next.const = 1
    mode_starts.connect("count", mode_shift, "add")
    mode_shift.connect("output", mode_turn, "mod")
    mode_turn.connect("output", mode_next, "add")
    mode_next.connect("output", mode_is, "input")
    # A mode's start: the saucer's route says a mode runs, its 30 s timer runs, its shots count
    # from 0, the intro shows; the saucer throws the ball after 2 s (its timer paused).
    mode_pick = O(33, "mode_pick", 0)
    mode_pick.limit_1 = 1
    mode_pick.limit_2 = 2
    mode_pick.limit_3 = 3
    mode_is.connect("Signal1", mode_pick, "intSetValue")
    mode_begin = O(5, "mode_begin", 0)
    scoop_route.connect("Signal1", mode_begin, "input")
    mode_begin.connect("Signal1", mode_starts, "input")
    mode_begin.connect("Signal2", scoop_to_1, "input")
    mode_begin.connect("Signal3", mode_pick, "input")
    mode_timer = O(32, "mode_timer", 0)
    mode_time = O(8, "mode_time", 0)
    mode_time.data = 30
    mode_begin.connect("Signal4", mode_time, "cast")
    mode_time.connect("signal", mode_timer, "setAlarmDelta")
    # The end of a mode, won or not: no mode runs, the saucer lights the next one.
    mode_end = O(5, "mode_end", 0)
    mode_end.connect("Signal1", mode_timer, "cancel")
    mode_end.connect("Signal2", mode_none, "cast")
    mode_end.connect("Signal3", scoop_to_0, "input")
    # The running mode's shots flash; the mode's end puts them out.
    storm_on = O(5, "storm_on", 0)
    boat_on = O(5, "boat_on", 0)
    lamproom_on = O(5, "lamproom_on", 0)
    storm_on.connect("Signal2", mode_orbit, "activate")
    storm_on.connect("Signal3", mode_spinner, "activate")
    boat_on.connect("Signal2", mode_lane_left, "activate")
    boat_on.connect("Signal3", mode_lane_right, "activate")
    lamproom_on.connect("Signal2", mode_target_1, "activate")
    lamproom_on.connect("Signal3", mode_target_2, "activate")
    lamproom_on.connect("Signal4", mode_target_3, "activate")
    lamproom_on.connect("Signal5", mode_keeper, "activate")
    modes_off = O(5, "modes_off", 0)
    mode_end.connect("Signal4", modes_off, "input")
    modes_off.connect("Signal1", mode_orbit, "off")
    modes_off.connect("Signal2", mode_spinner, "off")
    modes_off.connect("Signal3", mode_lane_left, "off")
    modes_off.connect("Signal4", mode_lane_right, "off")
    modes_off.connect("Signal5", mode_target_1, "off")
    modes_off.connect("Signal6", mode_target_2, "off")
    modes_off.connect("Signal7", mode_target_3, "off")
    modes_off.connect("Signal8", mode_keeper, "off")
    # Time out: the mode ends unwon.
    mode_timeout = O(5, "mode_timeout", 0)
    mode_timer.connect("alarm", mode_timeout, "input")
    mode_timeout.connect("Signal2", mode_end, "input")
    # A won mode: MODE WON 250 000, and it ends.
    mode_won = O(5, "mode_won", 0)
    mode_won.connect("Signal2", mode_end, "input")
    # The ball's end ends a running mode unwon, silently.
    ready.connect("Signal6", mode_end, "input")

    # The routes of the modes' shots: the replicator "mode_is" sets each one's level (0 no
    # mode, 1 STORM WATCH, 2 LIFEBOAT, 3 LAMP ROOM, 4 multiball); output n is level n - 1.
    route_top = O(33, "route_top", 0)
    route_spin = O(33, "route_spin", 0)
    route_ramp = O(33, "route_ramp", 0)
    route_inlane = O(33, "route_inlane", 0)
    route_vari = O(33, "route_vari", 0)
    route_keeper = O(33, "route_keeper", 0)
    route_top.limit_1 = 0
    route_top.limit_2 = 1
    route_top.limit_3 = 2
    route_top.limit_4 = 3
    route_top.limit_5 = 4
    route_spin.limit_1 = 0
    route_spin.limit_2 = 1
    route_spin.limit_3 = 2
    route_spin.limit_4 = 3
    route_spin.limit_5 = 4
    route_ramp.limit_1 = 0
    route_ramp.limit_2 = 1
    route_ramp.limit_3 = 2
    route_ramp.limit_4 = 3
    route_ramp.limit_5 = 4
    route_inlane.limit_1 = 0
    route_inlane.limit_2 = 1
    route_inlane.limit_3 = 2
    route_inlane.limit_4 = 3
    route_inlane.limit_5 = 4
    route_vari.limit_1 = 0
    route_vari.limit_2 = 1
    route_vari.limit_3 = 2
    route_vari.limit_4 = 3
    route_vari.limit_5 = 4
    route_keeper.limit_1 = 0
    route_keeper.limit_2 = 1
    route_keeper.limit_3 = 2
    route_keeper.limit_4 = 3
    route_keeper.limit_5 = 4
    mode_is.connect("Signal2", route_top, "intSetValue")
    mode_is.connect("Signal3", route_spin, "intSetValue")
    mode_is.connect("Signal4", route_ramp, "intSetValue")
    mode_is.connect("Signal5", route_inlane, "intSetValue")
    mode_is.connect("Signal6", route_vari, "intSetValue")
    mode_is.connect("Signal7", route_keeper, "intSetValue")
    top_done.connect("Signal5", route_top, "input")
    ramp_done.connect("Signal6", route_ramp, "input")
    spin_turn.connect("Signal2", route_spin, "input")
    inlane_left_done.connect("Signal5", route_inlane, "input")
    inlane_right_done.connect("Signal5", route_inlane, "input")
    vari_1_hit.connect("Signal3", route_vari, "input")
    vari_2_hit.connect("Signal3", route_vari, "input")
    vari_3_hit.connect("Signal3", route_vari, "input")
    keeper_hit.connect("Signal2", route_keeper, "input")

    # STORM WATCH: spinner turns 5 000, orbits across the top 50 000; won at 3 orbits.
    storm_spin = O(21, "storm_spin", 0)
    storm_spin.Score = 5000
    route_spin.connect("Signal2", storm_spin, "point")
    storm_orbit = O(21, "storm_orbit", 0)
    storm_orbit.Score = 50000
    storm_shot = O(5, "storm_shot", 0)
    route_top.connect("Signal2", storm_shot, "input")
    storm_shot.connect("Signal1", storm_orbit, "point")
    storm_count = O(10, "storm_count", 0)
    storm_count.limit = 3
    storm_shot.connect("Signal2", storm_count, "input")
    storm_count.connect("true", mode_won, "input")
    # LIFEBOAT: ramps made 75 000, inlanes 10 000; won at 3 ramps.
    boat_ramp = O(21, "boat_ramp", 0)
    boat_ramp.Score = 75000
    boat_lane = O(21, "boat_lane", 0)
    boat_lane.Score = 10000
    route_inlane.connect("Signal3", boat_lane, "point")
    boat_shot = O(5, "boat_shot", 0)
    route_ramp.connect("Signal3", boat_shot, "input")
    boat_shot.connect("Signal1", boat_ramp, "point")
    boat_count = O(10, "boat_count", 0)
    boat_count.limit = 3
    boat_shot.connect("Signal2", boat_count, "input")
    boat_count.connect("true", mode_won, "input")
    # LAMP ROOM: vari-targets 25 000, the keeper's target 50 000; won at 5 hits of them.
    lamp_vari = O(21, "lamp_vari", 0)
    lamp_vari.Score = 25000
    lamp_keep = O(21, "lamp_keep", 0)
    lamp_keep.Score = 50000
    lamp_count = O(10, "lamp_count", 0)
    lamp_count.limit = 5
    lamp_vari_shot = O(5, "lamp_vari_shot", 0)
    lamp_keep_shot = O(5, "lamp_keep_shot", 0)
    route_vari.connect("Signal4", lamp_vari_shot, "input")
    route_keeper.connect("Signal4", lamp_keep_shot, "input")
    lamp_vari_shot.connect("Signal1", lamp_vari, "point")
    lamp_keep_shot.connect("Signal1", lamp_keep, "point")
    lamp_vari_shot.connect("Signal2", lamp_count, "input")
    lamp_keep_shot.connect("Signal2", lamp_count, "input")
    lamp_count.connect("true", mode_won, "input")
    # Each mode's shots count from 0 at its start.
    mode_begin.connect("Signal5", storm_count, "reset")
    mode_begin.connect("Signal6", boat_count, "reset")
    mode_begin.connect("Signal7", lamp_count, "reset")

    # ---- sheet, "HIGH TIDE MULTIBALL" ----
    # Outside multiball every ramp made locks (LIFEBOAT's ramps as well); in multiball (level 4)
    # every ramp is a jackpot.
    lock_count = O(10, "lock_count", 0)
    lock_count.limit = 2
    route_ramp.connect("Signal1", lock_count, "input")
    route_ramp.connect("Signal2", lock_count, "input")
    boat_shot.connect("Signal3", lock_count, "input")
    route_ramp.connect("Signal4", lock_count, "input")
    multi = O(5, "multi", 0)
    lock_count.connect("true", multi, "input")
    # The second ball: the drain gate takes the first of two drains to the trough; ball 1
    # wakes and the shooter lane's kicker launches it.
    multi_limit = O(7, "multi_limit", 0)
    multi_limit.data = 1
    multi.connect("Signal1", drain_gate, "resetCounter")
    multi.connect("Signal2", multi_limit, "cast")
    multi_limit.connect("signal", drain_gate, "setLimit")
    # The second ball is the one in the trough: ball 1 at a ball's start, afterwards the one
    # that drained first in the last multiball (the other plays on). It wakes and the shooter
    # lane's kicker launches it.
    spare = O(45, "spare", 0)
    spare.Number = 1
    spare_first = O(7, "spare_first", 0)
    spare_first.data = 1
    ready.connect("Signal9", spare_first, "cast")
    spare_first.connect("signal", spare, "set")
    to_trough.connect("Signal3", spare, "set")
    multi.connect("Signal3", spare, "get")
    second_launch = O(6, "second_launch", 0)
    spare.connect("number", second_launch, "input")
    wake_pick_0 = O(9, "wake_pick_0", 0)
    wake_pick_1 = O(9, "wake_pick_1", 0)
    wake_pick_2 = O(9, "wake_pick_2", 0)
    wake_pick_0.limit = 0
    wake_pick_1.limit = 1
    wake_pick_2.limit = 2
    second_launch.connect("Signal1", wake_pick_0, "test")
    second_launch.connect("Signal2", wake_pick_1, "test")
    second_launch.connect("Signal3", wake_pick_2, "test")
    wake_0 = O(8, "wake_0", 0)
    wake_1 = O(8, "wake_1", 0)
    wake_2 = O(8, "wake_2", 0)
    wake_0.data = 1
    wake_1.data = 1
    wake_2.data = 1
    wake_pick_0.connect("equals", wake_0, "cast")
    wake_pick_1.connect("equals", wake_1, "cast")
    wake_pick_2.connect("equals", wake_2, "cast")
    wake_0.connect("signal", ball_0, "setGravityMultiplier")
    wake_1.connect("signal", ball_1, "setGravityMultiplier")
    wake_2.connect("signal", ball_2, "setGravityMultiplier")
    second_launch.connect("Signal4", shooter_kick_eject, "move")
    second_launch.connect("Signal5", shooter_kick_eject, "launch")
    second_launch.connect("Signal6", holder, "unSetCaptured")
    # A running mode ends unwon; the ramp's route becomes the jackpot, the saucer's
    # multiball without the super jackpot; the locks start again at 0.
    multi.connect("Signal5", mode_end, "input")
    jackpot_level = O(7, "jackpot_level", 0)
    jackpot_level.data = 4
    multi.connect("Signal6", jackpot_level, "cast")
    jackpot_level.connect("signal", mode_is, "input")
    multi.connect("Signal7", scoop_to_3, "input")
    multi.connect("Signal8", lock_count, "resetCounter")
    # The end: the first drain of two (the drain gate's pass) ends it.
    multi_end = O(5, "multi_end", 0)
    to_trough.connect("Signal2", multi_end, "input")
    multi_end.connect("Signal1", mode_none, "cast")
    multi_end.connect("Signal2", scoop_to_0, "input")
    multi_end.connect("Signal3", jackpot_ramp, "off")
    multi.connect("Signal10", jackpot_ramp, "activate")
    # The multiball's show, over every other show of the play (its own priority, 5): a chase
    # across the four lane inserts, left to right, 0.6 s round, while the multiball runs.
    chase_on = O(5, "chase_on", 0)
    chase_off = O(5, "chase_off", 0)
    multi.connect("Signal13", chase_on, "input")
    multi_end.connect("Signal5", chase_off, "input")
    chase_step_1 = O(29, "chase_step_1", 0)
    chase_step_1.onTime = 0.15
    chase_step_1.offTime = 0.45
    chase_step_1.count = -1
    chase_step_1.wait = 0.00
    chase_1 = O(30, "chase_1", 0)
    chase_1.lamp = lamp_outlane_left
    chase_1.prg = chase_step_1
    chase_1.priority = 5
    chase_1.autoOff = 0
    chase_on.connect("Signal1", chase_1, "activate")
    chase_off.connect("Signal1", chase_1, "off")
    chase_step_2 = O(29, "chase_step_2", 0)
    chase_step_2.onTime = 0.15
    chase_step_2.offTime = 0.45
    chase_step_2.count = -1
    chase_step_2.wait = 0.15
    chase_2 = O(30, "chase_2", 0)
    chase_2.lamp = lamp_inlane_left
    chase_2.prg = chase_step_2
    chase_2.priority = 5
    chase_2.autoOff = 0
    chase_on.connect("Signal2", chase_2, "activate")
    chase_off.connect("Signal2", chase_2, "off")
    chase_step_3 = O(29, "chase_step_3", 0)
    chase_step_3.onTime = 0.15
    chase_step_3.offTime = 0.45
    chase_step_3.count = -1
    chase_step_3.wait = 0.30
    chase_3 = O(30, "chase_3", 0)
    chase_3.lamp = lamp_inlane_right
    chase_3.prg = chase_step_3
    chase_3.priority = 5
    chase_3.autoOff = 0
    chase_on.connect("Signal3", chase_3, "activate")
    chase_off.connect("Signal3", chase_3, "off")
    chase_step_4 = O(29, "chase_step_4", 0)
    chase_step_4.onTime = 0.15
    chase_step_4.offTime = 0.45
    chase_step_4.count = -1
    chase_step_4.wait = 0.45
    chase_4 = O(30, "chase_4", 0)
    chase_4.lamp = lamp_outlane_right
    chase_4.prg = chase_step_4
    chase_4.priority = 5
    chase_4.autoOff = 0
    chase_on.connect("Signal4", chase_4, "activate")
    chase_off.connect("Signal4", chase_4, "off")
    # LOCK is lit whenever no multiball runs: the ramp's arrow flashes from each ball's start.
    ready.connect("Signal8", blink_ramp, "activate")
    # JACKPOT at the ramp lights the SUPER JACKPOT at the saucer.
    jackpot_made = O(5, "jackpot_made", 0)
    route_ramp.connect("Signal5", jackpot_made, "input")
    jackpot_made.connect("Signal2", scoop_to_2, "input")
    super_made = O(5, "super_made", 0)
    scoop_route.connect("Signal3", super_made, "input")
    super_made.connect("Signal2", scoop_to_3, "input")

    # The multiball's camera: while two balls are in play the view is cam_multi, the whole
    # playfield from higher up; a ball that goes to the trough (the first of the two draining,
    # or the ball's end) leaves at most one in play and brings the player's own view back.
    multi_view = O(72, "multi_view", 0)
    multi_view.Camera = "cam_multi"
    table_view = O(72, "table_view", 0)
    table_view.Camera = "camera"
    multi.connect("Signal12", multi_view, "activate")
    hide.connect("Signal4", table_view, "activate")

    # ---- sheet, "Extra ball" ----
    # Each vari-target counts once towards the bank; the bank's third counts it complete:
    # the targets count again, their inserts go out. The second bank lights the extra ball at
    # the keeper's target (its route's level 1); collected, it goes out (level 2).
    bank_1 = O(10, "bank_1", 0)
    bank_2 = O(10, "bank_2", 0)
    bank_3 = O(10, "bank_3", 0)
    bank_1.limit = 1
    bank_2.limit = 1
    bank_3.limit = 1
    vari_1_hit.connect("Signal4", bank_1, "input")
    vari_2_hit.connect("Signal4", bank_2, "input")
    vari_3_hit.connect("Signal4", bank_3, "input")
    bank = O(10, "bank", 0)
    bank.limit = 3
    bank_1.connect("true", bank, "input")
    bank_2.connect("true", bank, "input")
    bank_3.connect("true", bank, "input")
    bank_done = O(5, "bank_done", 0)
    bank.connect("true", bank_done, "input")
    bank_done.connect("Signal2", bank_1, "resetCounter")
    bank_done.connect("Signal3", bank_2, "resetCounter")
    bank_done.connect("Signal4", bank_3, "resetCounter")
    bank_done.connect("Signal5", bank, "resetCounter")
    bank_done.connect("Signal6", lit_target_1, "off")
    bank_done.connect("Signal7", lit_target_2, "off")
    bank_done.connect("Signal8", lit_target_3, "off")
    banks = O(10, "banks", 0)
    banks.limit = 2
    bank_done.connect("Signal9", banks, "input")
    extra_route = O(33, "extra_route", 0)
    extra_route.limit_2 = 1
    keeper_hit.connect("Signal3", extra_route, "input")
    extra_lit = O(8, "extra_lit", 0)
    extra_lit.data = 1
    extra_gone = O(8, "extra_gone", 0)
    extra_gone.data = 2
    extra_on = O(5, "extra_on", 0)
    banks.connect("true", extra_on, "input")
    extra_on.connect("Signal1", extra_lit, "cast")
    extra_on.connect("Signal2", blink_keeper, "activate")
    extra_lit.connect("signal", extra_route, "setValue")
    extra_gone.connect("signal", extra_route, "setValue")
    ball_iface = O(19, "ball_iface", 0)
    extra_take = O(5, "extra_take", 0)
    extra_route.connect("Signal2", extra_take, "input")
    extra_take.connect("Signal1", extra_gone, "cast")
    extra_take.connect("Signal2", ball_iface, "extraBallReached")
    extra_take.connect("Signal3", blink_keeper, "off")

    # ---- sheet, "Bonus" ----
    # The bonus counts in units of 2 000: a ramp made 5, an orbit across the top 5, a
    # vari-target hit 1, a mode won 25. At the ball's end it is units x 2 000 x the multiplier,
    # added to the score (a tilted ball's score board takes nothing); both start again.
    bonus_units = O(45, "bonus_units", 0)
    bonus_units.Number = 0
    bonus_five = O(7, "bonus_five", 0)
    bonus_five.data = 5
    bonus_mode = O(7, "bonus_mode", 0)
    bonus_mode.data = 25
    ramp_done.connect("Signal7", bonus_five, "cast")
    top_done.connect("Signal6", bonus_five, "cast")
    bonus_five.connect("signal", bonus_units, "add")
    vari_1_hit.connect("Signal5", bonus_units, "inc1")
    vari_2_hit.connect("Signal5", bonus_units, "inc1")
    vari_3_hit.connect("Signal5", bonus_units, "inc1")
    mode_won.connect("Signal3", bonus_mode, "cast")
    bonus_mode.connect("signal", bonus_units, "add")
    # The multiplier: 1 to 5, one up when both inlanes are lit; their inserts then go out.
    bonus_x = O(46, "bonus_x", 0)
    bonus_x.Number = 1
    bonus_x.Min = 1
    bonus_x.Max = 5
    lane_left_once = O(10, "lane_left_once", 0)
    lane_right_once = O(10, "lane_right_once", 0)
    lane_left_once.limit = 1
    lane_right_once.limit = 1
    inlane_left_done.connect("Signal6", lane_left_once, "input")
    inlane_right_done.connect("Signal6", lane_right_once, "input")
    lanes_lit = O(10, "lanes_lit", 0)
    lanes_lit.limit = 2
    lane_left_once.connect("true", lanes_lit, "input")
    lane_right_once.connect("true", lanes_lit, "input")
    lanes_done = O(5, "lanes_done", 0)
    lanes_lit.connect("true", lanes_done, "input")
    lanes_done.connect("Signal1", bonus_x, "inc1")
    lanes_done.connect("Signal2", lane_left_once, "resetCounter")
    lanes_done.connect("Signal3", lane_right_once, "resetCounter")
    lanes_done.connect("Signal4", lanes_lit, "resetCounter")
    lanes_done.connect("Signal5", lit_inlane_left, "off")
    lanes_done.connect("Signal6", lit_inlane_right, "off")
    # The count at the ball's end.
    bonus_total = O(45, "bonus_total", 0)
    bonus_scale = O(34, "bonus_scale", 0)
    bonus_scale.const = 2000
    bonus_units.connect("number", bonus_scale, "mul")
    bonus_base = O(6, "bonus_base", 0)
    bonus_scale.connect("output", bonus_base, "input")
    bonus_base.connect("Signal1", bonus_total, "set")
    bonus_times = O(6, "bonus_times", 0)
    bonus_x.connect("number", bonus_times, "input")
    bonus_times.connect("Signal1", bonus_total, "mul")
    score_bonus = O(21, "score_bonus", 0)
    score_bonus.Score = 0
    bonus_sum = O(6, "bonus_sum", 0)
    bonus_total.connect("number", bonus_sum, "input")
    bonus_sum.connect("Signal1", score_bonus, "addScore")
    bonus_zero = O(7, "bonus_zero", 0)
    bonus_zero.data = 0
    bonus_one = O(7, "bonus_one", 0)
    bonus_one.data = 1
    bonus_zero.connect("signal", bonus_units, "set")
    bonus_one.connect("signal", bonus_x, "set")
    ball_end.connect("Signal1", bonus_units, "get")
    ball_end.connect("Signal2", bonus_x, "get")
    ball_end.connect("Signal3", bonus_total, "get")
    ball_end.connect("Signal5", bonus_zero, "cast")
    ball_end.connect("Signal6", bonus_one, "cast")
    ball_end.connect("Signal7", lane_left_once, "resetCounter")
    ball_end.connect("Signal8", lane_right_once, "resetCounter")
    ball_end.connect("Signal9", lanes_lit, "resetCounter")
    ball_end.connect("Signal10", balls, "balloutFinished")

    # ---- sheet, "Replay, high scores, game over": high scores ----
    # At the game's end each player in turn (0, 1, ...) is checked against the list; a score
    # that enters it asks for three initials on the display (the flippers choose the letter,
    # the launch button takes it), then the next player; after the last the game is over.
    hs_settings = O(50, "hs_settings", 0)
    hs_list = O(49, "hs_list", 0)
    hs_player = O(45, "hs_player", 0)
    hs_check = O(58, "hs_check", 0)
    hs_check.limit = 1
    hs_first = O(7, "hs_first", 0)
    hs_first.data = 0
    game_end.connect("Signal2", hs_first, "cast")
    hs_first.connect("signal", hs_player, "set")
    game_end.connect("Signal3", ball_iface, "getNumberOfPlayers")
    ball_iface.connect("NumberOfPlayers", hs_check, "setLimit")
    game_end.connect("Signal4", hs_player, "get")
    hs_player.connect("number", hs_check, "test")
    hs_check.connect("under", hs_list, "evaluateHighScore")
    hs_over = O(5, "hs_over", 0)
    hs_check.connect("equals", hs_over, "input")
    hs_check.connect("over", hs_over, "input")
    hs_over.connect("Signal1", balls, "gameOverPrepared")
    hs_next = O(5, "hs_next", 0)
    hs_list.connect("notHighScore", hs_next, "input")
    hs_next.connect("Signal1", hs_player, "inc1")
    hs_next.connect("Signal2", hs_player, "get")
    # The initials console on its own direct-draw channel above everything: the prompt, the
    # initials so far, the strip of letters.
    hs_channel = O(52, "hs_channel", 0)
    hs_channel.priorityDelta = 70
    hs_letters = O(55, "hs_letters", 0)
    hs_letters.Value = "ABCDEFGHIJKLMNOPQRSTUVWXYZ "
    hs_console = O(51, "hs_console", 0)
    hs_console.Chars = hs_letters
    hs_console.selectableFont = small_font
    # The strip of letters under the entry line (the cursor's tail reaches row 20), a letter
    # every 10 dots, six on each side of the selected one: the selected letter at column 60,
    # under the entry line's middle, in its blinking box (the console's selector, drawn at
    # column 55).
    hs_console.selector_Y = 21
    hs_console.char_width = 10
    hs_console.selector_width = 6
    hs_select = O(13, "hs_select", 0)
    hs_select.filename = "select.dmm"
    hs_select.fps = 20
    hs_select.loop_start = 0
    hs_select.loop_stop = 19
    hs_select.loop_count = -1
    hs_console.selector = hs_select
    hs_prompt = O(53, "hs_prompt", 0)
    hs_prompt.msg = "GULLWICK_ENTER"
    hs_prompt.font = small_font
    hs_prompt.x = "C"
    hs_prompt.y = "0"
    hs_prompt.clipWidth = 128
    hs_name = O(53, "hs_name", 0)
    hs_name.msg = ""
    hs_name.font = small_font
    hs_name.x = "C"
    hs_name.y = "10"
    hs_name.clipWidth = 128
    hs_render = O(54, "hs_render", 0)
    hs_channel.connect("render", hs_render, "input")
    hs_render.connect("Signal1", hs_prompt, "render")
    hs_render.connect("Signal2", hs_name, "render")
    hs_render.connect("Signal3", hs_console, "render")
    hs_entry = O(6, "hs_entry", 0)
    hs_list.connect("inputInitial", hs_entry, "input")
    hs_console_start = O(57, "hs_console_start", 0)
    hs_entry.connect("Signal1", hs_console_start, "cast")
    hs_console_start.connect("signal", hs_console, "getInitial")
    # The entry is stored with the player's score.
    hs_entry.connect("Signal2", ball_iface, "getPlayerScore")
    # A player's score goes to the list (the gate at 0), at the game's end to the attract
    # loop's last scores (1; sheet, "Attract"), at each turn to the players' screen (2; sheet,
    # "Display").
    score_gate = O(66, "score_gate", 0)
    score_gate.limit_1 = 0
    score_gate.limit_2 = 1
    score_gate.limit_3 = 2
    ball_iface.connect("PlayerScore", score_gate, "input")
    score_gate.connect("Signal1", hs_settings, "registerHighscore")
    hs_console.connect("activated", hs_channel, "setOn")
    hs_console.connect("deactivated", hs_channel, "setOff")
    hs_initial = O(56, "hs_initial", 0)
    hs_console.connect("initial", hs_initial, "input")
    hs_initial.connect("Signal1", hs_settings, "registerInitial")
    # The entry line shows the letters taken and the cursor where the next one goes ("AB_").
    hs_console.connect("initialCrusor", hs_name, "setText")
    hs_entered = O(5, "hs_entered", 0)
    hs_console.connect("done", hs_entered, "input")
    hs_entered.connect("Signal1", hs_settings, "AddLocalHighScore")
    hs_entered.connect("Signal2", hs_next, "input")

    # ---- sheet, "Sounds" ----
    # The playfield's sounds ask their sound group to play: of the requests of one group in a
    # frame the one of the highest priority sounds. Group 1 holds the mechanisms (flippers,
    # spinner, targets, kickers), group 2 the drain; the ramp's roll loops on its own. The awards' callouts sound through
    # their display events; the music goes through the jukeboxes.
    sample_flipper = O(11, "sample_flipper", 0)
    sample_flipper.sample = "flipper"
    sfx_flipper = O(47, "sfx_flipper", 0)
    sfx_flipper.sample = sample_flipper
    sfx_flipper.soundGroup = 1
    sfx_flipper.priority = 1
    sample_spinner = O(11, "sample_spinner", 0)
    sample_spinner.sample = "spinner"
    sfx_spinner = O(47, "sfx_spinner", 0)
    sfx_spinner.sample = sample_spinner
    sfx_spinner.soundGroup = 1
    sfx_spinner.priority = 2
    sample_target = O(11, "sample_target", 0)
    sample_target.sample = "target"
    sfx_target = O(47, "sfx_target", 0)
    sfx_target.sample = sample_target
    sfx_target.soundGroup = 1
    sfx_target.priority = 3
    # The ramp's roll loops while the ball is on the ramp: from its entry until the ramp is
    # made, the ball drains or 3 s pass (a ball that rolls back down).
    sample_ramp = O(11, "sample_ramp", 0)
    sample_ramp.sample = "ramp_roll"
    ramp_roll = O(67, "ramp_roll", 0)
    ramp_roll.sample = sample_ramp
    ramp_roll.forceInstance = 1
    ramp_roll_timer = O(32, "ramp_roll_timer", 0)
    ramp_roll_time = O(8, "ramp_roll_time", 0)
    ramp_roll_time.data = 3
    ramp_roll_time.connect("signal", ramp_roll_timer, "setAlarmDelta")
    ramp_roll_on = O(5, "ramp_roll_on", 0)
    ramp_roll_on.connect("Signal1", ramp_roll, "playLooped")
    ramp_roll_on.connect("Signal2", ramp_roll_time, "cast")
    ramp_roll_off = O(5, "ramp_roll_off", 0)
    ramp_roll_off.connect("Signal1", ramp_roll, "stop")
    ramp_roll_off.connect("Signal2", ramp_roll_timer, "cancel")
    ramp_roll_timer.connect("alarm", ramp_roll_off, "input")
    ramp_done.connect("Signal8", ramp_roll_off, "input")
    drain_hit.connect("Signal3", ramp_roll_off, "input")
    sample_kicker = O(11, "sample_kicker", 0)
    sample_kicker.sample = "kicker"
    sfx_kicker = O(47, "sfx_kicker", 0)
    sfx_kicker.sample = sample_kicker
    sfx_kicker.soundGroup = 1
    sfx_kicker.priority = 5
    sample_drain = O(11, "sample_drain", 0)
    sample_drain.sample = "drain"
    sfx_drain = O(47, "sfx_drain", 0)
    sfx_drain.sample = sample_drain
    sfx_drain.soundGroup = 2
    sfx_drain.priority = 1
    left_down.connect("Signal2", sfx_flipper, "play")
    right_down.connect("Signal3", sfx_flipper, "play")
    spin_turn.connect("Signal3", sfx_spinner, "play")
    vari_1_hit.connect("Signal6", sfx_target, "play")
    vari_2_hit.connect("Signal6", sfx_target, "play")
    vari_3_hit.connect("Signal6", sfx_target, "play")
    keeper_hit.connect("Signal4", sfx_target, "play")
    ramp_in.connect("Signal2", ramp_roll_on, "input")
    scoop_hit.connect("Signal3", sfx_kicker, "play")
    shooter_catch.connect("Signal3", sfx_kicker, "play")
    drain_hit.connect("Signal2", sfx_drain, "play")
    # The music: the main loop from the game's start, the multiball's while it runs, the
    # attract loop after the game.
    music_main = O(11, "music_main", 0)
    music_main.sample = "music_main"
    music_multi = O(11, "music_multi", 0)
    music_multi.sample = "music_multiball"
    music_attract = O(11, "music_attract", 0)
    music_attract.sample = "music_attract"
    jukebox_main = O(48, "jukebox_main", 0)
    jukebox_main.sample = music_main
    jukebox_multi = O(48, "jukebox_multi", 0)
    jukebox_multi.sample = music_multi
    jukebox_attract = O(48, "jukebox_attract", 0)
    jukebox_attract.sample = music_attract
    start.connect("Signal8", jukebox_main, "play")
    multi.connect("Signal11", jukebox_multi, "play")
    multi_end.connect("Signal4", jukebox_main, "play")
    hs_over.connect("Signal3", jukebox_attract, "play")

    # ---- sheet, "Tilt" ----
    # The third warning in a ball tilts; the warnings start again with each ball.
    nudge = O(44, "nudge", 0)
    tilt_limit = O(7, "tilt_limit", 0)
    tilt_limit.data = 3
    start.connect("Signal7", tilt_limit, "cast")
    tilt_limit.connect("signal", nudge, "setTiltLimit")
    ready.connect("Signal7", nudge, "resetTiltCounter")
    # The initials console switches nudging off; it comes on again when the entry is done.
    hs_entered.connect("Signal3", nudge, "enableNudge")
    # The tilt waits for every ball in play to drain; the two in the trough count as on the
    # playfield here (see "out_at"), so the count it waits for is set back to theirs.
    tilt_hit = O(5, "tilt_hit", 0)
    nudge.connect("tiltReached", tilt_hit, "input")
    tilt_hit.connect("Signal2", out_at, "cast")

    # ---- the awards' display events (sheet: the texts, sounds and animations of each award) ----
    # Each: its text (a message of the table's strings), its points, its sound and animation,
    # and the emitter that raises it on the award channel. The animations say their award in
    # big letters: an award with one raises its text (its own event, "..._text") when the
    # animation has played to its end, so the text is never drawn over it; a newer award takes
    # the channel (the emitters' topEvent), its predecessor's animation and text cleared, and a
    # cleared animation raises no text.
    msg_skill = O(16, "msg_skill", 0)
    msg_skill.font = small_font
    msg_skill.msg = "GULLWICK_SKILL"
    msg_skill.horizontal = "Center"
    msg_skill.vertical = "Center"
    msg_skill.time = 2
    snd_skill = O(11, "snd_skill", 0)
    snd_skill.sample = "skill_shot"
    ev_skill = O(39, "ev_skill", 0)
    ev_skill.sound = snd_skill
    ev_skill.score = 100000
    anim_skill = O(13, "anim_skill", 0)
    anim_skill.filename = "skill_shot.dmm"
    anim_skill.fps = 20
    ev_skill.animation = anim_skill
    ev_skill_text = O(39, "ev_skill_text", 0)
    ev_skill_text.msg = msg_skill
    ev_skill.endReport_Only_NaturalDeath = 1
    ev_skill.connect("anim_end", ev_skill_text, "emit_on_this")
    emit_skill = O(40, "emit_skill", 0)
    emit_skill.key = ev_skill
    emit_skill.DMI = award_channel
    emit_skill.topEvent = 1
    skill_made.connect("Signal3", emit_skill, "emit")
    msg_storm = O(16, "msg_storm", 0)
    msg_storm.font = small_font
    msg_storm.msg = "GULLWICK_STORM"
    msg_storm.horizontal = "Center"
    msg_storm.vertical = "Center"
    msg_storm.time = 2
    snd_storm = O(11, "snd_storm", 0)
    snd_storm.sample = "mode_start"
    ev_storm = O(39, "ev_storm", 0)
    ev_storm.sound = snd_storm
    anim_storm = O(13, "anim_storm", 0)
    anim_storm.filename = "storm_watch.dmm"
    anim_storm.fps = 20
    ev_storm.animation = anim_storm
    ev_storm_text = O(39, "ev_storm_text", 0)
    ev_storm_text.msg = msg_storm
    ev_storm.endReport_Only_NaturalDeath = 1
    ev_storm.connect("anim_end", ev_storm_text, "emit_on_this")
    emit_storm = O(40, "emit_storm", 0)
    emit_storm.key = ev_storm
    emit_storm.DMI = award_channel
    emit_storm.topEvent = 1
    mode_pick.connect("Signal1", storm_on, "input")
    storm_on.connect("Signal1", emit_storm, "emit")
    msg_boat = O(16, "msg_boat", 0)
    msg_boat.font = small_font
    msg_boat.msg = "GULLWICK_BOAT"
    msg_boat.horizontal = "Center"
    msg_boat.vertical = "Center"
    msg_boat.time = 2
    snd_boat = O(11, "snd_boat", 0)
    snd_boat.sample = "mode_start"
    ev_boat = O(39, "ev_boat", 0)
    ev_boat.sound = snd_boat
    anim_boat = O(13, "anim_boat", 0)
    anim_boat.filename = "lifeboat.dmm"
    anim_boat.fps = 20
    ev_boat.animation = anim_boat
    ev_boat_text = O(39, "ev_boat_text", 0)
    ev_boat_text.msg = msg_boat
    ev_boat.endReport_Only_NaturalDeath = 1
    ev_boat.connect("anim_end", ev_boat_text, "emit_on_this")
    emit_boat = O(40, "emit_boat", 0)
    emit_boat.key = ev_boat
    emit_boat.DMI = award_channel
    emit_boat.topEvent = 1
    mode_pick.connect("Signal2", boat_on, "input")
    boat_on.connect("Signal1", emit_boat, "emit")
    msg_lamproom = O(16, "msg_lamproom", 0)
    msg_lamproom.font = small_font
    msg_lamproom.msg = "GULLWICK_LAMPROOM"
    msg_lamproom.horizontal = "Center"
    msg_lamproom.vertical = "Center"
    msg_lamproom.time = 2
    snd_lamproom = O(11, "snd_lamproom", 0)
    snd_lamproom.sample = "mode_start"
    ev_lamproom = O(39, "ev_lamproom", 0)
    ev_lamproom.sound = snd_lamproom
    anim_lamproom = O(13, "anim_lamproom", 0)
    anim_lamproom.filename = "lamp_room.dmm"
    anim_lamproom.fps = 20
    ev_lamproom.animation = anim_lamproom
    ev_lamproom_text = O(39, "ev_lamproom_text", 0)
    ev_lamproom_text.msg = msg_lamproom
    ev_lamproom.endReport_Only_NaturalDeath = 1
    ev_lamproom.connect("anim_end", ev_lamproom_text, "emit_on_this")
    emit_lamproom = O(40, "emit_lamproom", 0)
    emit_lamproom.key = ev_lamproom
    emit_lamproom.DMI = award_channel
    emit_lamproom.topEvent = 1
    mode_pick.connect("Signal3", lamproom_on, "input")
    lamproom_on.connect("Signal1", emit_lamproom, "emit")
    msg_won = O(16, "msg_won", 0)
    msg_won.font = small_font
    msg_won.msg = "GULLWICK_WON"
    msg_won.horizontal = "Center"
    msg_won.vertical = "Center"
    msg_won.time = 2
    snd_won = O(11, "snd_won", 0)
    snd_won.sample = "mode_won"
    ev_won = O(39, "ev_won", 0)
    ev_won.msg = msg_won
    ev_won.sound = snd_won
    ev_won.score = 250000
    emit_won = O(40, "emit_won", 0)
    emit_won.key = ev_won
    emit_won.DMI = award_channel
    emit_won.topEvent = 1
    mode_won.connect("Signal1", emit_won, "emit")
    msg_over = O(16, "msg_over", 0)
    msg_over.font = small_font
    msg_over.msg = "GULLWICK_OVER"
    msg_over.horizontal = "Center"
    msg_over.vertical = "Center"
    msg_over.time = 2
    snd_over = O(11, "snd_over", 0)
    snd_over.sample = "mode_end"
    ev_over = O(39, "ev_over", 0)
    ev_over.msg = msg_over
    ev_over.sound = snd_over
    emit_over = O(40, "emit_over", 0)
    emit_over.key = ev_over
    emit_over.DMI = award_channel
    emit_over.topEvent = 1
    mode_timeout.connect("Signal1", emit_over, "emit")
    msg_lock = O(16, "msg_lock", 0)
    msg_lock.font = small_font
    msg_lock.msg = "GULLWICK_LOCK"
    msg_lock.horizontal = "Center"
    msg_lock.vertical = "Center"
    msg_lock.time = 2
    snd_lock = O(11, "snd_lock", 0)
    snd_lock.sample = "lock"
    ev_lock = O(39, "ev_lock", 0)
    ev_lock.sound = snd_lock
    ev_lock.score = 25000
    anim_lock = O(13, "anim_lock", 0)
    anim_lock.filename = "lock.dmm"
    anim_lock.fps = 20
    ev_lock.animation = anim_lock
    ev_lock_text = O(39, "ev_lock_text", 0)
    ev_lock_text.msg = msg_lock
    ev_lock.endReport_Only_NaturalDeath = 1
    ev_lock.connect("anim_end", ev_lock_text, "emit_on_this")
    emit_lock = O(40, "emit_lock", 0)
    emit_lock.key = ev_lock
    emit_lock.DMI = award_channel
    emit_lock.topEvent = 1
    lock_count.connect("false", emit_lock, "emit")
    msg_multi = O(16, "msg_multi", 0)
    msg_multi.font = small_font
    msg_multi.msg = "GULLWICK_MULTI"
    msg_multi.horizontal = "Center"
    msg_multi.vertical = "Center"
    msg_multi.time = 2
    snd_multi = O(11, "snd_multi", 0)
    snd_multi.sample = "multiball"
    ev_multi = O(39, "ev_multi", 0)
    ev_multi.sound = snd_multi
    ev_multi.score = 25000
    anim_multi = O(13, "anim_multi", 0)
    anim_multi.filename = "multiball.dmm"
    anim_multi.fps = 20
    ev_multi.animation = anim_multi
    ev_multi_text = O(39, "ev_multi_text", 0)
    ev_multi_text.msg = msg_multi
    ev_multi.endReport_Only_NaturalDeath = 1
    ev_multi.connect("anim_end", ev_multi_text, "emit_on_this")
    emit_multi = O(40, "emit_multi", 0)
    emit_multi.key = ev_multi
    emit_multi.DMI = award_channel
    emit_multi.topEvent = 1
    multi.connect("Signal9", emit_multi, "emit")
    msg_jackpot = O(16, "msg_jackpot", 0)
    msg_jackpot.font = small_font
    msg_jackpot.msg = "GULLWICK_JACKPOT"
    msg_jackpot.horizontal = "Center"
    msg_jackpot.vertical = "Center"
    msg_jackpot.time = 2
    snd_jackpot = O(11, "snd_jackpot", 0)
    snd_jackpot.sample = "jackpot"
    ev_jackpot = O(39, "ev_jackpot", 0)
    ev_jackpot.sound = snd_jackpot
    ev_jackpot.score = 500000
    anim_jackpot = O(13, "anim_jackpot", 0)
    anim_jackpot.filename = "jackpot.dmm"
    anim_jackpot.fps = 20
    ev_jackpot.animation = anim_jackpot
    ev_jackpot_text = O(39, "ev_jackpot_text", 0)
    ev_jackpot_text.msg = msg_jackpot
    ev_jackpot.endReport_Only_NaturalDeath = 1
    ev_jackpot.connect("anim_end", ev_jackpot_text, "emit_on_this")
    emit_jackpot = O(40, "emit_jackpot", 0)
    emit_jackpot.key = ev_jackpot
    emit_jackpot.DMI = award_channel
    emit_jackpot.topEvent = 1
    jackpot_made.connect("Signal1", emit_jackpot, "emit")
    msg_super = O(16, "msg_super", 0)
    msg_super.font = small_font
    msg_super.msg = "GULLWICK_SUPER"
    msg_super.horizontal = "Center"
    msg_super.vertical = "Center"
    msg_super.time = 2
    snd_super = O(11, "snd_super", 0)
    snd_super.sample = "super_jackpot"
    ev_super = O(39, "ev_super", 0)
    ev_super.sound = snd_super
    ev_super.score = 1500000
    anim_super = O(13, "anim_super", 0)
    anim_super.filename = "super_jackpot.dmm"
    anim_super.fps = 20
    ev_super.animation = anim_super
    ev_super_text = O(39, "ev_super_text", 0)
    ev_super_text.msg = msg_super
    ev_super.endReport_Only_NaturalDeath = 1
    ev_super.connect("anim_end", ev_super_text, "emit_on_this")
    emit_super = O(40, "emit_super", 0)
    emit_super.key = ev_super
    emit_super.DMI = award_channel
    emit_super.topEvent = 1
    super_made.connect("Signal1", emit_super, "emit")
    msg_bank = O(16, "msg_bank", 0)
    msg_bank.font = small_font
    msg_bank.msg = "GULLWICK_BANK"
    msg_bank.horizontal = "Center"
    msg_bank.vertical = "Center"
    msg_bank.time = 2
    snd_bank = O(11, "snd_bank", 0)
    snd_bank.sample = "target"
    ev_bank = O(39, "ev_bank", 0)
    ev_bank.msg = msg_bank
    ev_bank.sound = snd_bank
    ev_bank.score = 20000
    emit_bank = O(40, "emit_bank", 0)
    emit_bank.key = ev_bank
    emit_bank.DMI = award_channel
    emit_bank.topEvent = 1
    bank_done.connect("Signal1", emit_bank, "emit")
    msg_extra = O(16, "msg_extra", 0)
    msg_extra.font = small_font
    msg_extra.msg = "GULLWICK_EXTRA"
    msg_extra.horizontal = "Center"
    msg_extra.vertical = "Center"
    msg_extra.time = 2
    snd_extra = O(11, "snd_extra", 0)
    snd_extra.sample = "extra_ball"
    ev_extra = O(39, "ev_extra", 0)
    ev_extra.sound = snd_extra
    anim_extra = O(13, "anim_extra", 0)
    anim_extra.filename = "extra_ball.dmm"
    anim_extra.fps = 20
    ev_extra.animation = anim_extra
    ev_extra_text = O(39, "ev_extra_text", 0)
    ev_extra_text.msg = msg_extra
    ev_extra.endReport_Only_NaturalDeath = 1
    ev_extra.connect("anim_end", ev_extra_text, "emit_on_this")
    emit_extra = O(40, "emit_extra", 0)
    emit_extra.key = ev_extra
    emit_extra.DMI = award_channel
    emit_extra.topEvent = 1
    ball_iface.connect("extraBallAccepted", emit_extra, "emit")
    msg_extra_pts = O(16, "msg_extra_pts", 0)
    msg_extra_pts.font = small_font
    msg_extra_pts.msg = "GULLWICK_EXTRA_PTS"
    msg_extra_pts.horizontal = "Center"
    msg_extra_pts.vertical = "Center"
    msg_extra_pts.time = 2
    snd_extra_pts = O(11, "snd_extra_pts", 0)
    snd_extra_pts.sample = "extra_ball"
    ev_extra_pts = O(39, "ev_extra_pts", 0)
    ev_extra_pts.msg = msg_extra_pts
    ev_extra_pts.sound = snd_extra_pts
    ev_extra_pts.score = 250000
    emit_extra_pts = O(40, "emit_extra_pts", 0)
    emit_extra_pts.key = ev_extra_pts
    emit_extra_pts.DMI = award_channel
    emit_extra_pts.topEvent = 1
    ball_iface.connect("extraBallDenied", emit_extra_pts, "emit")
    msg_replay = O(16, "msg_replay", 0)
    msg_replay.font = small_font
    msg_replay.msg = "GULLWICK_REPLAY"
    msg_replay.horizontal = "Center"
    msg_replay.vertical = "Center"
    msg_replay.time = 2
    snd_replay = O(11, "snd_replay", 0)
    snd_replay.sample = "replay"
    ev_replay = O(39, "ev_replay", 0)
    ev_replay.sound = snd_replay
    anim_replay = O(13, "anim_replay", 0)
    anim_replay.filename = "replay.dmm"
    anim_replay.fps = 20
    ev_replay.animation = anim_replay
    ev_replay_text = O(39, "ev_replay_text", 0)
    ev_replay_text.msg = msg_replay
    ev_replay.endReport_Only_NaturalDeath = 1
    ev_replay.connect("anim_end", ev_replay_text, "emit_on_this")
    emit_replay = O(40, "emit_replay", 0)
    emit_replay.key = ev_replay
    emit_replay.DMI = award_channel
    emit_replay.topEvent = 1
    # The replay level is crossed inside the award that scores past it, before that award's
    # animation starts: raised a moment later, REPLAY takes the channel from it (the two
    # animations and REPLAY's text would be drawn over each other).
    replay_delay = O(8, "replay_delay", 0)
    replay_delay.data = 0.1
    replay_timer = O(32, "replay_timer", 0)
    replay_once.connect("true", replay_delay, "cast")
    replay_delay.connect("signal", replay_timer, "setAlarmDelta")
    replay_timer.connect("alarm", emit_replay, "emit")
    msg_warning = O(16, "msg_warning", 0)
    msg_warning.font = small_font
    msg_warning.msg = "GULLWICK_WARNING"
    msg_warning.horizontal = "Center"
    msg_warning.vertical = "Center"
    msg_warning.time = 2
    snd_warning = O(11, "snd_warning", 0)
    snd_warning.sample = "tilt_warning"
    ev_warning = O(39, "ev_warning", 0)
    ev_warning.sound = snd_warning
    anim_warning = O(13, "anim_warning", 0)
    anim_warning.filename = "tilt_warning.dmm"
    anim_warning.fps = 20
    ev_warning.animation = anim_warning
    ev_warning_text = O(39, "ev_warning_text", 0)
    ev_warning_text.msg = msg_warning
    ev_warning.endReport_Only_NaturalDeath = 1
    ev_warning.connect("anim_end", ev_warning_text, "emit_on_this")
    emit_warning = O(40, "emit_warning", 0)
    emit_warning.key = ev_warning
    emit_warning.DMI = award_channel
    emit_warning.topEvent = 1
    nudge.connect("tiltWarn", emit_warning, "emit")
    msg_tilt = O(16, "msg_tilt", 0)
    msg_tilt.font = small_font
    msg_tilt.msg = "GULLWICK_TILT"
    msg_tilt.horizontal = "Center"
    msg_tilt.vertical = "Center"
    msg_tilt.time = 2
    snd_tilt = O(11, "snd_tilt", 0)
    snd_tilt.sample = "tilt"
    ev_tilt = O(39, "ev_tilt", 0)
    ev_tilt.sound = snd_tilt
    anim_tilt = O(13, "anim_tilt", 0)
    anim_tilt.filename = "tilt.dmm"
    anim_tilt.fps = 20
    ev_tilt.animation = anim_tilt
    ev_tilt_text = O(39, "ev_tilt_text", 0)
    ev_tilt_text.msg = msg_tilt
    ev_tilt.endReport_Only_NaturalDeath = 1
    ev_tilt.connect("anim_end", ev_tilt_text, "emit_on_this")
    emit_tilt = O(40, "emit_tilt", 0)
    emit_tilt.key = ev_tilt
    emit_tilt.DMI = award_channel
    emit_tilt.topEvent = 1
    tilt_hit.connect("Signal1", emit_tilt, "emit")
    msg_saved = O(16, "msg_saved", 0)
    msg_saved.font = small_font
    msg_saved.msg = "GULLWICK_SAVED"
    msg_saved.horizontal = "Center"
    msg_saved.vertical = "Center"
    msg_saved.time = 2
    snd_saved = O(11, "snd_saved", 0)
    snd_saved.sample = "ball_save"
    ev_saved = O(39, "ev_saved", 0)
    ev_saved.sound = snd_saved
    anim_saved = O(13, "anim_saved", 0)
    anim_saved.filename = "ball_saved.dmm"
    anim_saved.fps = 20
    ev_saved.animation = anim_saved
    ev_saved_text = O(39, "ev_saved_text", 0)
    ev_saved_text.msg = msg_saved
    ev_saved.endReport_Only_NaturalDeath = 1
    ev_saved.connect("anim_end", ev_saved_text, "emit_on_this")
    emit_saved = O(40, "emit_saved", 0)
    emit_saved.key = ev_saved
    emit_saved.DMI = award_channel
    emit_saved.topEvent = 1
    saver.connect("ballSaved", emit_saved, "emit")

    # The bonus count (sheet, "Bonus"): on its own channel under the awards, over the looping
    # backdrop, a line at a time, 0.8 s each with a tick: the bonus, the multiplier, the total.
    anim_bonus = O(13, "anim_bonus", 0)
    anim_bonus.filename = "bonus.dmm"
    anim_bonus.fps = 20
    anim_bonus.loop_start = 0
    anim_bonus.loop_stop = 39
    anim_bonus.loop_count = -1
    snd_bonus = O(11, "snd_bonus", 0)
    snd_bonus.sample = "bonus_tick"
    bonus_channel = O(52, "bonus_channel", 0)
    bonus_channel.priorityDelta = 19
    bonus_channel.stopProcess = 1
    bonus_back = O(60, "bonus_back", 0)
    bonus_back.anim = anim_bonus
    bonus_back.x = "0"
    bonus_back.y = "0"
    bonus_draw = O(54, "bonus_draw", 0)
    bonus_channel.connect("render", bonus_draw, "input")
    bonus_draw.connect("Signal1", bonus_back, "render")
    bonus_pages = O(59, "bonus_pages", 0)
    bonus_draw.connect("Signal2", bonus_pages, "input")
    bonus_caption = O(53, "bonus_caption", 0)
    bonus_caption.msg = "GULLWICK_BONUS"
    bonus_caption.font = small_font
    bonus_caption.x = "C"
    bonus_caption.y = "0"
    bonus_amount = O(53, "bonus_amount", 0)
    bonus_amount.msg = ""
    bonus_amount.font = big_font
    bonus_amount.x = "C"
    bonus_amount.y = "12"
    bonus_factor = O(53, "bonus_factor", 0)
    bonus_factor.msg = ""
    bonus_factor.font = big_font
    bonus_factor.x = "C"
    bonus_factor.y = "12"
    bonus_total_caption = O(53, "bonus_total_caption", 0)
    bonus_total_caption.msg = "GULLWICK_TOTAL"
    bonus_total_caption.font = small_font
    bonus_total_caption.x = "C"
    bonus_total_caption.y = "0"
    bonus_result = O(53, "bonus_result", 0)
    bonus_result.msg = ""
    bonus_result.font = big_font
    bonus_result.x = "C"
    bonus_result.y = "12"
    bonus_page_1 = O(54, "bonus_page_1", 0)
    bonus_page_2 = O(54, "bonus_page_2", 0)
    bonus_page_3 = O(54, "bonus_page_3", 0)
    bonus_pages.connect("Signal1", bonus_page_1, "input")
    bonus_pages.connect("Signal2", bonus_page_2, "input")
    bonus_pages.connect("Signal3", bonus_page_3, "input")
    bonus_page_1.connect("Signal1", bonus_caption, "render")
    bonus_page_1.connect("Signal2", bonus_amount, "render")
    bonus_page_2.connect("Signal1", bonus_factor, "render")
    bonus_page_3.connect("Signal1", bonus_total_caption, "render")
    bonus_page_3.connect("Signal2", bonus_result, "render")
    bonus_base_text = O(61, "bonus_base_text", 0)
    bonus_base_text.convertMillion = 0
    bonus_base.connect("Signal2", bonus_base_text, "point")
    bonus_base_text.connect("str", bonus_amount, "setText")
    bonus_times_text = O(68, "bonus_times_text", 0)
    bonus_times_text.formating = "%dx"
    bonus_times.connect("Signal2", bonus_times_text, "cast")
    bonus_times_text.connect("signal", bonus_factor, "setText")
    bonus_sum_text = O(61, "bonus_sum_text", 0)
    bonus_sum_text.convertMillion = 0
    bonus_sum.connect("Signal2", bonus_sum_text, "point")
    bonus_sum_text.connect("str", bonus_result, "setText")
    bonus_next = O(63, "bonus_next", 0)
    bonus_timer = O(32, "bonus_timer", 0)
    bonus_timer.connect("alarm", bonus_next, "input")
    bonus_time = O(8, "bonus_time", 0)
    bonus_time.data = 0.8
    bonus_time.connect("signal", bonus_timer, "setAlarmDelta")
    bonus_line_1 = O(5, "bonus_line_1", 0)
    bonus_line_2 = O(5, "bonus_line_2", 0)
    bonus_line_3 = O(5, "bonus_line_3", 0)
    bonus_next.connect("Signal1", bonus_line_1, "input")
    bonus_next.connect("Signal2", bonus_line_2, "input")
    bonus_next.connect("Signal3", bonus_line_3, "input")
    bonus_line_1.connect("Signal1", bonus_pages, "case1")
    bonus_line_1.connect("Signal2", bonus_next, "case2")
    bonus_line_1.connect("Signal3", bonus_time, "cast")
    bonus_line_1.connect("Signal4", snd_bonus, "play")
    bonus_line_2.connect("Signal1", bonus_pages, "case2")
    bonus_line_2.connect("Signal2", bonus_next, "case3")
    bonus_line_2.connect("Signal3", bonus_time, "cast")
    bonus_line_2.connect("Signal4", snd_bonus, "play")
    bonus_line_3.connect("Signal1", bonus_pages, "case3")
    bonus_line_3.connect("Signal2", bonus_next, "case4")
    bonus_line_3.connect("Signal3", bonus_time, "cast")
    bonus_line_3.connect("Signal4", snd_bonus, "play")
    bonus_over = O(5, "bonus_over", 0)
    bonus_next.connect("Signal4", bonus_over, "input")
    bonus_over.connect("Signal1", bonus_channel, "setOff")
    bonus_over.connect("Signal2", bonus_back, "stop")
    bonus_show = O(5, "bonus_show", 0)
    ball_end.connect("Signal4", bonus_show, "input")
    bonus_show.connect("Signal1", bonus_channel, "setOn")
    bonus_show.connect("Signal2", bonus_back, "play")
    bonus_show.connect("Signal3", bonus_line_1, "input")
    msg_gameover = O(16, "msg_gameover", 0)
    msg_gameover.font = small_font
    msg_gameover.msg = "GULLWICK_GAME_OVER"
    msg_gameover.horizontal = "Center"
    msg_gameover.vertical = "Center"
    msg_gameover.time = 3
    ev_gameover = O(39, "ev_gameover", 0)
    # Raised while the initials console still holds the display: shown when it lets go.
    ev_gameover.OnlyShowIfAvailable = 0
    anim_gameover = O(13, "anim_gameover", 0)
    anim_gameover.filename = "game_over.dmm"
    anim_gameover.fps = 20
    ev_gameover.animation = anim_gameover
    ev_gameover_text = O(39, "ev_gameover_text", 0)
    ev_gameover_text.msg = msg_gameover
    ev_gameover.endReport_Only_NaturalDeath = 1
    ev_gameover.connect("anim_end", ev_gameover_text, "emit_on_this")
    emit_gameover = O(40, "emit_gameover", 0)
    emit_gameover.key = ev_gameover
    emit_gameover.DMI = award_channel
    emit_gameover.topEvent = 1
    hs_over.connect("Signal2", emit_gameover, "emit")
    # ---- sheet, "Display": the mode's status ----
    # While a mode runs its status screen stands in for the score screen (under the awards):
    # the mode's name, the seconds left, counted down each second from 30, and the score.
    mode_channel = O(52, "mode_channel", 0)
    mode_channel.priorityDelta = 12
    mode_channel.stopProcess = 1
    mode_lines = O(54, "mode_lines", 0)
    mode_channel.connect("render", mode_lines, "input")
    mode_names = O(59, "mode_names", 0)
    mode_lines.connect("Signal1", mode_names, "input")
    name_storm = O(53, "name_storm", 0)
    name_storm.msg = "GULLWICK_STORM"
    name_boat = O(53, "name_boat", 0)
    name_boat.msg = "GULLWICK_BOAT"
    name_lamproom = O(53, "name_lamproom", 0)
    name_lamproom.msg = "GULLWICK_LAMPROOM"
    name_storm.font = small_font
    name_boat.font = small_font
    name_lamproom.font = small_font
    name_storm.x = "2"
    name_boat.x = "2"
    name_lamproom.x = "2"
    name_storm.y = "2"
    name_boat.y = "2"
    name_lamproom.y = "2"
    mode_names.connect("Signal1", name_storm, "render")
    mode_names.connect("Signal2", name_boat, "render")
    mode_names.connect("Signal3", name_lamproom, "render")
    storm_on.connect("Signal4", mode_names, "case1")
    boat_on.connect("Signal4", mode_names, "case2")
    lamproom_on.connect("Signal6", mode_names, "case3")
    mode_seconds = O(53, "mode_seconds", 0)
    mode_seconds.msg = ""
    mode_seconds.font = big_font
    mode_seconds.x = "R"
    mode_seconds.y = "0"
    mode_lines.connect("Signal2", mode_seconds, "render")
    mode_score = O(53, "mode_score", 0)
    mode_score.msg = ""
    mode_score.font = small_font
    mode_score.x = "C"
    mode_score.y = "21"
    mode_lines.connect("Signal3", mode_score, "render")
    mode_points = O(61, "mode_points", 0)
    mode_points.convertMillion = 0
    board_score.connect("Signal2", mode_points, "point")
    mode_points.connect("str", mode_score, "setText")
    mode_left = O(45, "mode_left", 0)
    mode_left_text = O(68, "mode_left_text", 0)
    mode_left_text.formating = "%d"
    mode_left.connect("setted", mode_left_text, "cast")
    mode_left_text.connect("signal", mode_seconds, "setText")
    mode_full = O(7, "mode_full", 0)
    mode_full.data = 30
    mode_full.connect("signal", mode_left, "set")
    mode_tick = O(32, "mode_tick", 0)
    mode_second = O(8, "mode_second", 0)
    mode_second.data = 1
    mode_second.connect("signal", mode_tick, "setAlarmDelta")
    mode_shown = O(5, "mode_shown", 0)
    mode_begin.connect("Signal8", mode_shown, "input")
    mode_shown.connect("Signal1", mode_full, "cast")
    mode_shown.connect("Signal2", mode_second, "cast")
    mode_shown.connect("Signal3", mode_channel, "setOn")
    mode_ticked = O(5, "mode_ticked", 0)
    mode_tick.connect("alarm", mode_ticked, "input")
    mode_ticked.connect("Signal1", mode_left, "dec1")
    mode_ticked.connect("Signal2", mode_second, "cast")
    mode_hidden = O(5, "mode_hidden", 0)
    mode_end.connect("Signal5", mode_hidden, "input")
    mode_hidden.connect("Signal1", mode_channel, "setOff")
    mode_hidden.connect("Signal2", mode_tick, "cancel")

    # ---- sheet, "Attract" ----
    # While no game runs the display plays its attract loop on its own direct-draw channel,
    # above the score screen and under the awards: the title, the high scores (two pages of
    # five), the last game's scores, 3.5 s a page, over and over; the inserts run a wave up the
    # playfield. GAME OVER starts it; the start of a game stops it. The page machine: "attract_next" holds the page after the one shown and the
    # timer moves on to it; each page selects what the channel draws and the page after it.
    attract_channel = O(52, "attract_channel", 0)
    attract_channel.priorityDelta = 15
    attract_channel.stopProcess = 1
    tiny_font = O(12, "tiny_font", 0)
    tiny_font.font_file = "tiny.dmf"
    tiny_font.space2 = 3
    attract_pages = O(59, "attract_pages", 0)
    attract_channel.connect("render", attract_pages, "input")
    attract_next = O(63, "attract_next", 0)
    attract_timer = O(32, "attract_timer", 0)
    attract_timer.connect("alarm", attract_next, "input")
    attract_time = O(8, "attract_time", 0)
    attract_time.data = 3.5
    attract_time.connect("signal", attract_timer, "setAlarmDelta")
    attract_title = O(60, "attract_title", 0)
    attract_title.anim = title
    attract_title.x = "0"
    attract_title.y = "0"
    attract_pages.connect("Signal1", attract_title, "render")
    page_title = O(5, "page_title", 0)
    attract_next.connect("Signal1", page_title, "input")
    page_title.connect("Signal1", attract_pages, "case1")
    page_title.connect("Signal2", attract_next, "case2")
    page_title.connect("Signal3", attract_time, "cast")
    page_best = O(5, "page_best", 0)
    attract_next.connect("Signal2", page_best, "input")
    page_best.connect("Signal1", attract_pages, "case2")
    page_best.connect("Signal2", attract_next, "case3")
    page_best.connect("Signal3", attract_time, "cast")
    page_rest = O(5, "page_rest", 0)
    attract_next.connect("Signal3", page_rest, "input")
    page_rest.connect("Signal1", attract_pages, "case3")
    page_rest.connect("Signal2", attract_next, "case4")
    page_rest.connect("Signal3", attract_time, "cast")
    page_last = O(5, "page_last", 0)
    attract_next.connect("Signal4", page_last, "input")
    page_last.connect("Signal1", attract_pages, "case4")
    page_last.connect("Signal2", attract_next, "case1")
    page_last.connect("Signal3", attract_time, "cast")
    page_title.connect("Signal4", attract_title, "play")
    # The high scores: the list's initials and scores, each line its rank, initials and score in
    # the tiny font, read again whenever the loop starts. An index i selects the line both
    # routes take, then asks the list for its entry i.
    hs_lines_1 = O(54, "hs_lines_1", 0)
    hs_lines_2 = O(54, "hs_lines_2", 0)
    attract_pages.connect("Signal2", hs_lines_1, "input")
    attract_pages.connect("Signal3", hs_lines_2, "input")
    hs_points = O(61, "hs_points", 0)
    hs_points.convertMillion = 0
    hs_score_to = O(62, "hs_score_to", 0)
    hs_initials_to = O(62, "hs_initials_to", 0)
    hs_list.connect("score", hs_points, "point")
    hs_points.connect("str", hs_score_to, "input")
    hs_list.connect("initial", hs_initials_to, "input")
    hs_index = O(6, "hs_index", 0)
    hs_index.connect("Signal1", hs_score_to, "intSetValue")
    hs_index.connect("Signal2", hs_initials_to, "intSetValue")
    hs_index.connect("Signal3", hs_list, "getScore")
    hs_index.connect("Signal4", hs_list, "getInitial")
    hs_read = O(5, "hs_read", 0)
    hs_score_to.limit_1 = 0
    hs_initials_to.limit_1 = 0
    hs_at_1 = O(7, "hs_at_1", 0)
    hs_at_1.data = 0
    hs_read.connect("Signal1", hs_at_1, "cast")
    hs_at_1.connect("signal", hs_index, "input")
    hs_rank_1 = O(53, "hs_rank_1", 0)
    hs_rank_1.msg = "GULLWICK_RANK_1"
    hs_rank_1.font = tiny_font
    hs_rank_1.x = "0"
    hs_rank_1.y = "1"
    hs_initials_1 = O(53, "hs_initials_1", 0)
    hs_initials_1.msg = ""
    hs_initials_1.font = tiny_font
    hs_initials_1.x = "20"
    hs_initials_1.y = "1"
    hs_score_1 = O(53, "hs_score_1", 0)
    hs_score_1.msg = ""
    hs_score_1.font = tiny_font
    hs_score_1.x = "R"
    hs_score_1.y = "1"
    hs_lines_1.connect("Signal1", hs_rank_1, "render")
    hs_lines_1.connect("Signal2", hs_initials_1, "render")
    hs_lines_1.connect("Signal3", hs_score_1, "render")
    hs_score_to.connect("Signal1", hs_score_1, "setText")
    hs_initials_to.connect("Signal1", hs_initials_1, "setText")
    hs_score_to.limit_2 = 1
    hs_initials_to.limit_2 = 1
    hs_at_2 = O(7, "hs_at_2", 0)
    hs_at_2.data = 1
    hs_read.connect("Signal2", hs_at_2, "cast")
    hs_at_2.connect("signal", hs_index, "input")
    hs_rank_2 = O(53, "hs_rank_2", 0)
    hs_rank_2.msg = "GULLWICK_RANK_2"
    hs_rank_2.font = tiny_font
    hs_rank_2.x = "0"
    hs_rank_2.y = "7"
    hs_initials_2 = O(53, "hs_initials_2", 0)
    hs_initials_2.msg = ""
    hs_initials_2.font = tiny_font
    hs_initials_2.x = "20"
    hs_initials_2.y = "7"
    hs_score_2 = O(53, "hs_score_2", 0)
    hs_score_2.msg = ""
    hs_score_2.font = tiny_font
    hs_score_2.x = "R"
    hs_score_2.y = "7"
    hs_lines_1.connect("Signal4", hs_rank_2, "render")
    hs_lines_1.connect("Signal5", hs_initials_2, "render")
    hs_lines_1.connect("Signal6", hs_score_2, "render")
    hs_score_to.connect("Signal2", hs_score_2, "setText")
    hs_initials_to.connect("Signal2", hs_initials_2, "setText")
    hs_score_to.limit_3 = 2
    hs_initials_to.limit_3 = 2
    hs_at_3 = O(7, "hs_at_3", 0)
    hs_at_3.data = 2
    hs_read.connect("Signal3", hs_at_3, "cast")
    hs_at_3.connect("signal", hs_index, "input")
    hs_rank_3 = O(53, "hs_rank_3", 0)
    hs_rank_3.msg = "GULLWICK_RANK_3"
    hs_rank_3.font = tiny_font
    hs_rank_3.x = "0"
    hs_rank_3.y = "13"
    hs_initials_3 = O(53, "hs_initials_3", 0)
    hs_initials_3.msg = ""
    hs_initials_3.font = tiny_font
    hs_initials_3.x = "20"
    hs_initials_3.y = "13"
    hs_score_3 = O(53, "hs_score_3", 0)
    hs_score_3.msg = ""
    hs_score_3.font = tiny_font
    hs_score_3.x = "R"
    hs_score_3.y = "13"
    hs_lines_1.connect("Signal7", hs_rank_3, "render")
    hs_lines_1.connect("Signal8", hs_initials_3, "render")
    hs_lines_1.connect("Signal9", hs_score_3, "render")
    hs_score_to.connect("Signal3", hs_score_3, "setText")
    hs_initials_to.connect("Signal3", hs_initials_3, "setText")
    hs_score_to.limit_4 = 3
    hs_initials_to.limit_4 = 3
    hs_at_4 = O(7, "hs_at_4", 0)
    hs_at_4.data = 3
    hs_read.connect("Signal4", hs_at_4, "cast")
    hs_at_4.connect("signal", hs_index, "input")
    hs_rank_4 = O(53, "hs_rank_4", 0)
    hs_rank_4.msg = "GULLWICK_RANK_4"
    hs_rank_4.font = tiny_font
    hs_rank_4.x = "0"
    hs_rank_4.y = "19"
    hs_initials_4 = O(53, "hs_initials_4", 0)
    hs_initials_4.msg = ""
    hs_initials_4.font = tiny_font
    hs_initials_4.x = "20"
    hs_initials_4.y = "19"
    hs_score_4 = O(53, "hs_score_4", 0)
    hs_score_4.msg = ""
    hs_score_4.font = tiny_font
    hs_score_4.x = "R"
    hs_score_4.y = "19"
    hs_lines_1.connect("Signal10", hs_rank_4, "render")
    hs_lines_1.connect("Signal11", hs_initials_4, "render")
    hs_lines_1.connect("Signal12", hs_score_4, "render")
    hs_score_to.connect("Signal4", hs_score_4, "setText")
    hs_initials_to.connect("Signal4", hs_initials_4, "setText")
    hs_score_to.limit_5 = 4
    hs_initials_to.limit_5 = 4
    hs_at_5 = O(7, "hs_at_5", 0)
    hs_at_5.data = 4
    hs_read.connect("Signal5", hs_at_5, "cast")
    hs_at_5.connect("signal", hs_index, "input")
    hs_rank_5 = O(53, "hs_rank_5", 0)
    hs_rank_5.msg = "GULLWICK_RANK_5"
    hs_rank_5.font = tiny_font
    hs_rank_5.x = "0"
    hs_rank_5.y = "25"
    hs_initials_5 = O(53, "hs_initials_5", 0)
    hs_initials_5.msg = ""
    hs_initials_5.font = tiny_font
    hs_initials_5.x = "20"
    hs_initials_5.y = "25"
    hs_score_5 = O(53, "hs_score_5", 0)
    hs_score_5.msg = ""
    hs_score_5.font = tiny_font
    hs_score_5.x = "R"
    hs_score_5.y = "25"
    hs_lines_1.connect("Signal13", hs_rank_5, "render")
    hs_lines_1.connect("Signal14", hs_initials_5, "render")
    hs_lines_1.connect("Signal15", hs_score_5, "render")
    hs_score_to.connect("Signal5", hs_score_5, "setText")
    hs_initials_to.connect("Signal5", hs_initials_5, "setText")
    hs_score_to.limit_6 = 5
    hs_initials_to.limit_6 = 5
    hs_at_6 = O(7, "hs_at_6", 0)
    hs_at_6.data = 5
    hs_read.connect("Signal6", hs_at_6, "cast")
    hs_at_6.connect("signal", hs_index, "input")
    hs_rank_6 = O(53, "hs_rank_6", 0)
    hs_rank_6.msg = "GULLWICK_RANK_6"
    hs_rank_6.font = tiny_font
    hs_rank_6.x = "0"
    hs_rank_6.y = "1"
    hs_initials_6 = O(53, "hs_initials_6", 0)
    hs_initials_6.msg = ""
    hs_initials_6.font = tiny_font
    hs_initials_6.x = "20"
    hs_initials_6.y = "1"
    hs_score_6 = O(53, "hs_score_6", 0)
    hs_score_6.msg = ""
    hs_score_6.font = tiny_font
    hs_score_6.x = "R"
    hs_score_6.y = "1"
    hs_lines_2.connect("Signal1", hs_rank_6, "render")
    hs_lines_2.connect("Signal2", hs_initials_6, "render")
    hs_lines_2.connect("Signal3", hs_score_6, "render")
    hs_score_to.connect("Signal6", hs_score_6, "setText")
    hs_initials_to.connect("Signal6", hs_initials_6, "setText")
    hs_score_to.limit_7 = 6
    hs_initials_to.limit_7 = 6
    hs_at_7 = O(7, "hs_at_7", 0)
    hs_at_7.data = 6
    hs_read.connect("Signal7", hs_at_7, "cast")
    hs_at_7.connect("signal", hs_index, "input")
    hs_rank_7 = O(53, "hs_rank_7", 0)
    hs_rank_7.msg = "GULLWICK_RANK_7"
    hs_rank_7.font = tiny_font
    hs_rank_7.x = "0"
    hs_rank_7.y = "7"
    hs_initials_7 = O(53, "hs_initials_7", 0)
    hs_initials_7.msg = ""
    hs_initials_7.font = tiny_font
    hs_initials_7.x = "20"
    hs_initials_7.y = "7"
    hs_score_7 = O(53, "hs_score_7", 0)
    hs_score_7.msg = ""
    hs_score_7.font = tiny_font
    hs_score_7.x = "R"
    hs_score_7.y = "7"
    hs_lines_2.connect("Signal4", hs_rank_7, "render")
    hs_lines_2.connect("Signal5", hs_initials_7, "render")
    hs_lines_2.connect("Signal6", hs_score_7, "render")
    hs_score_to.connect("Signal7", hs_score_7, "setText")
    hs_initials_to.connect("Signal7", hs_initials_7, "setText")
    hs_score_to.limit_8 = 7
    hs_initials_to.limit_8 = 7
    hs_at_8 = O(7, "hs_at_8", 0)
    hs_at_8.data = 7
    hs_read.connect("Signal8", hs_at_8, "cast")
    hs_at_8.connect("signal", hs_index, "input")
    hs_rank_8 = O(53, "hs_rank_8", 0)
    hs_rank_8.msg = "GULLWICK_RANK_8"
    hs_rank_8.font = tiny_font
    hs_rank_8.x = "0"
    hs_rank_8.y = "13"
    hs_initials_8 = O(53, "hs_initials_8", 0)
    hs_initials_8.msg = ""
    hs_initials_8.font = tiny_font
    hs_initials_8.x = "20"
    hs_initials_8.y = "13"
    hs_score_8 = O(53, "hs_score_8", 0)
    hs_score_8.msg = ""
    hs_score_8.font = tiny_font
    hs_score_8.x = "R"
    hs_score_8.y = "13"
    hs_lines_2.connect("Signal7", hs_rank_8, "render")
    hs_lines_2.connect("Signal8", hs_initials_8, "render")
    hs_lines_2.connect("Signal9", hs_score_8, "render")
    hs_score_to.connect("Signal8", hs_score_8, "setText")
    hs_initials_to.connect("Signal8", hs_initials_8, "setText")
    hs_score_to.limit_9 = 8
    hs_initials_to.limit_9 = 8
    hs_at_9 = O(7, "hs_at_9", 0)
    hs_at_9.data = 8
    hs_read.connect("Signal9", hs_at_9, "cast")
    hs_at_9.connect("signal", hs_index, "input")
    hs_rank_9 = O(53, "hs_rank_9", 0)
    hs_rank_9.msg = "GULLWICK_RANK_9"
    hs_rank_9.font = tiny_font
    hs_rank_9.x = "0"
    hs_rank_9.y = "19"
    hs_initials_9 = O(53, "hs_initials_9", 0)
    hs_initials_9.msg = ""
    hs_initials_9.font = tiny_font
    hs_initials_9.x = "20"
    hs_initials_9.y = "19"
    hs_score_9 = O(53, "hs_score_9", 0)
    hs_score_9.msg = ""
    hs_score_9.font = tiny_font
    hs_score_9.x = "R"
    hs_score_9.y = "19"
    hs_lines_2.connect("Signal10", hs_rank_9, "render")
    hs_lines_2.connect("Signal11", hs_initials_9, "render")
    hs_lines_2.connect("Signal12", hs_score_9, "render")
    hs_score_to.connect("Signal9", hs_score_9, "setText")
    hs_initials_to.connect("Signal9", hs_initials_9, "setText")
    hs_score_to.limit_10 = 9
    hs_initials_to.limit_10 = 9
    hs_at_10 = O(7, "hs_at_10", 0)
    hs_at_10.data = 9
    hs_read.connect("Signal10", hs_at_10, "cast")
    hs_at_10.connect("signal", hs_index, "input")
    hs_rank_10 = O(53, "hs_rank_10", 0)
    hs_rank_10.msg = "GULLWICK_RANK_10"
    hs_rank_10.font = tiny_font
    hs_rank_10.x = "0"
    hs_rank_10.y = "25"
    hs_initials_10 = O(53, "hs_initials_10", 0)
    hs_initials_10.msg = ""
    hs_initials_10.font = tiny_font
    hs_initials_10.x = "20"
    hs_initials_10.y = "25"
    hs_score_10 = O(53, "hs_score_10", 0)
    hs_score_10.msg = ""
    hs_score_10.font = tiny_font
    hs_score_10.x = "R"
    hs_score_10.y = "25"
    hs_lines_2.connect("Signal13", hs_rank_10, "render")
    hs_lines_2.connect("Signal14", hs_initials_10, "render")
    hs_lines_2.connect("Signal15", hs_score_10, "render")
    hs_score_to.connect("Signal10", hs_score_10, "setText")
    hs_initials_to.connect("Signal10", hs_initials_10, "setText")
    # The last game's scores: at the game's end, before the initials, each player's score (a
    # player who did not play has none) on its own line under "LAST GAME". The players' scores
    # reach the high-score list or these lines by the gate's setting (0 the list, 1 the lines).
    last_lines = O(54, "last_lines", 0)
    attract_pages.connect("Signal4", last_lines, "input")
    last_caption = O(53, "last_caption", 0)
    last_caption.msg = "GULLWICK_LAST"
    last_caption.font = tiny_font
    last_caption.x = "C"
    last_caption.y = "1"
    last_lines.connect("Signal1", last_caption, "render")
    last_points = O(61, "last_points", 0)
    last_points.convertMillion = 0
    last_to = O(65, "last_to", 0)
    last_points.connect("str", last_to, "input")
    last_played = O(58, "last_played", 0)
    last_played.limit = 1
    score_gate.connect("Signal2", last_played, "test")
    last_played.connect("over", last_points, "point")
    last_played.connect("equals", last_points, "point")
    last_clear = O(56, "last_clear", 0)
    last_blank = O(64, "last_blank", 0)
    last_blank.connect("signal", last_clear, "input")
    last_fill = O(5, "last_fill", 0)
    game_end.connect("Signal1", last_fill, "input")
    last_fill.connect("Signal1", last_blank, "cast")
    to_lines = O(7, "to_lines", 0)
    to_lines.data = 1
    to_list = O(7, "to_list", 0)
    to_list.data = 0
    last_fill.connect("Signal2", to_lines, "cast")
    to_lines.connect("signal", score_gate, "intSetValue")
    to_list.connect("signal", score_gate, "intSetValue")
    last_at = O(6, "last_at", 0)
    last_at.connect("Signal1", last_to, "intSetValue")
    last_at.connect("Signal2", ball_iface, "getPlayerScore")
    last_to.limit_1 = 0
    last_p1 = O(7, "last_p1", 0)
    last_p1.data = 0
    last_fill.connect("Signal3", last_p1, "cast")
    last_p1.connect("signal", last_at, "input")
    last_score_1 = O(53, "last_score_1", 0)
    last_score_1.msg = ""
    last_score_1.font = tiny_font
    last_score_1.x = "C"
    last_score_1.y = "7"
    last_lines.connect("Signal2", last_score_1, "render")
    last_to.connect("Signal1", last_score_1, "setText")
    last_clear.connect("Signal1", last_score_1, "setText")
    last_to.limit_2 = 1
    last_p2 = O(7, "last_p2", 0)
    last_p2.data = 1
    last_fill.connect("Signal4", last_p2, "cast")
    last_p2.connect("signal", last_at, "input")
    last_score_2 = O(53, "last_score_2", 0)
    last_score_2.msg = ""
    last_score_2.font = tiny_font
    last_score_2.x = "C"
    last_score_2.y = "13"
    last_lines.connect("Signal3", last_score_2, "render")
    last_to.connect("Signal2", last_score_2, "setText")
    last_clear.connect("Signal2", last_score_2, "setText")
    last_to.limit_3 = 2
    last_p3 = O(7, "last_p3", 0)
    last_p3.data = 2
    last_fill.connect("Signal5", last_p3, "cast")
    last_p3.connect("signal", last_at, "input")
    last_score_3 = O(53, "last_score_3", 0)
    last_score_3.msg = ""
    last_score_3.font = tiny_font
    last_score_3.x = "C"
    last_score_3.y = "19"
    last_lines.connect("Signal4", last_score_3, "render")
    last_to.connect("Signal3", last_score_3, "setText")
    last_clear.connect("Signal3", last_score_3, "setText")
    last_to.limit_4 = 3
    last_p4 = O(7, "last_p4", 0)
    last_p4.data = 3
    last_fill.connect("Signal6", last_p4, "cast")
    last_p4.connect("signal", last_at, "input")
    last_score_4 = O(53, "last_score_4", 0)
    last_score_4.msg = ""
    last_score_4.font = tiny_font
    last_score_4.x = "C"
    last_score_4.y = "25"
    last_lines.connect("Signal5", last_score_4, "render")
    last_to.connect("Signal4", last_score_4, "setText")
    last_clear.connect("Signal4", last_score_4, "setText")
    last_fill.connect("Signal7", to_list, "cast")
    # ---- sheet, "Display": the players' scores ----
    # In a game of 2 to 4 players the players' screen stands in for the score screen: each
    # player's score in the tiny font, player 1 top left, 2 top right, 3 bottom left, 4 bottom
    # right, the player whose turn it is blinking. At each turn every player's score is read
    # (the counter routes the n-th to line n), then the player's own follows the score.
    players_channel = O(52, "players_channel", 0)
    players_channel.priorityDelta = 11
    players_channel.stopProcess = 1
    players_lines = O(54, "players_lines", 0)
    players_channel.connect("render", players_lines, "input")
    players_points = O(61, "players_points", 0)
    players_points.convertMillion = 0
    players_to = O(65, "players_to", 0)
    players_points.connect("str", players_to, "input")
    board_score.connect("Signal3", players_points, "point")
    players_count = O(45, "players_count", 0)
    players_count.connect("setted", players_to, "intSetValue")
    players_each = O(6, "players_each", 0)
    score_gate.connect("Signal3", players_each, "input")
    players_each.connect("Signal1", players_points, "point")
    players_each.connect("Signal2", players_count, "inc1")
    players_multi = O(69, "players_multi", 0)
    ball_iface.connect("HotSeatGame", players_multi, "boolean")
    players_multi.connect("true", players_channel, "setOn")
    players_multi.connect("false", players_channel, "setOff")
    players_turn = O(70, "players_turn", 0)
    players_now = O(6, "players_now", 0)
    ball_iface.connect("ActualPlayer", players_now, "input")
    players_now.connect("Signal1", players_to, "intSetValue")
    players_now.connect("Signal2", players_turn, "case")
    players_steady = O(5, "players_steady", 0)
    players_first = O(7, "players_first", 0)
    players_first.data = 0
    players_first.connect("signal", players_count, "set")
    to_players = O(7, "to_players", 0)
    to_players.data = 2
    to_players.connect("signal", score_gate, "intSetValue")
    players_read = O(5, "players_read", 0)
    ready.connect("Signal10", players_read, "input")
    players_read.connect("Signal1", ball_iface, "isHotSeatGame")
    players_read.connect("Signal2", to_players, "cast")
    players_read.connect("Signal3", players_first, "cast")
    players_read.connect("Signal4", ball_iface, "getAllPlayersScore")
    players_read.connect("Signal5", to_list, "cast")
    players_read.connect("Signal6", players_steady, "input")
    players_read.connect("Signal7", ball_iface, "getActualPlayer")
    players_read.connect("Signal8", players_turn, "input")
    # The ball's number, under the scores (sheet, "Display"): each player counts his own balls
    # (the count is his, kept with his turn), one more at each of his turns; an extra ball
    # or a saved ball is no new turn.
    ball_no = O(45, "ball_no", 0)
    ball_zero = O(7, "ball_zero", 0)
    ball_zero.data = 0
    game_begin.connect("Signal1", ball_zero, "cast")
    ball_zero.connect("signal", ball_no, "set")
    turn.connect("Signal1", ball_no, "inc1")
    ball_no_text = O(68, "ball_no_text", 0)
    ball_no_text.formating = "BALL %d"
    ball_no.connect("setted", ball_no_text, "cast")
    players_ball = O(53, "players_ball", 0)
    players_ball.msg = ""
    players_ball.font = tiny_font
    players_ball.x = "C"
    players_ball.y = "13"
    players_lines.connect("Signal5", players_ball, "render")
    ball_no_text.connect("signal", players_ball, "setText")
    players_to.limit_1 = 0
    players_score_1 = O(53, "players_score_1", 0)
    players_score_1.msg = ""
    players_score_1.font = tiny_font
    players_score_1.x = "0"
    players_score_1.y = "1"
    players_lines.connect("Signal1", players_score_1, "render")
    players_to.connect("Signal1", players_score_1, "setText")
    steady_1 = O(71, "steady_1", 0)
    steady_1.data = 0
    players_steady.connect("Signal1", steady_1, "cast")
    steady_1.connect("signal", players_score_1, "setBlink")
    blinking_1 = O(71, "blinking_1", 0)
    blinking_1.data = 1
    players_turn.connect("Signal1", blinking_1, "cast")
    blinking_1.connect("signal", players_score_1, "setBlink")
    players_to.limit_2 = 1
    players_score_2 = O(53, "players_score_2", 0)
    players_score_2.msg = ""
    players_score_2.font = tiny_font
    players_score_2.x = "R"
    players_score_2.y = "1"
    players_lines.connect("Signal2", players_score_2, "render")
    players_to.connect("Signal2", players_score_2, "setText")
    steady_2 = O(71, "steady_2", 0)
    steady_2.data = 0
    players_steady.connect("Signal2", steady_2, "cast")
    steady_2.connect("signal", players_score_2, "setBlink")
    blinking_2 = O(71, "blinking_2", 0)
    blinking_2.data = 1
    players_turn.connect("Signal2", blinking_2, "cast")
    blinking_2.connect("signal", players_score_2, "setBlink")
    players_to.limit_3 = 2
    players_score_3 = O(53, "players_score_3", 0)
    players_score_3.msg = ""
    players_score_3.font = tiny_font
    players_score_3.x = "0"
    players_score_3.y = "26"
    players_lines.connect("Signal3", players_score_3, "render")
    players_to.connect("Signal3", players_score_3, "setText")
    steady_3 = O(71, "steady_3", 0)
    steady_3.data = 0
    players_steady.connect("Signal3", steady_3, "cast")
    steady_3.connect("signal", players_score_3, "setBlink")
    blinking_3 = O(71, "blinking_3", 0)
    blinking_3.data = 1
    players_turn.connect("Signal3", blinking_3, "cast")
    blinking_3.connect("signal", players_score_3, "setBlink")
    players_to.limit_4 = 3
    players_score_4 = O(53, "players_score_4", 0)
    players_score_4.msg = ""
    players_score_4.font = tiny_font
    players_score_4.x = "R"
    players_score_4.y = "26"
    players_lines.connect("Signal4", players_score_4, "render")
    players_to.connect("Signal4", players_score_4, "setText")
    steady_4 = O(71, "steady_4", 0)
    steady_4.data = 0
    players_steady.connect("Signal4", steady_4, "cast")
    steady_4.connect("signal", players_score_4, "setBlink")
    blinking_4 = O(71, "blinking_4", 0)
    blinking_4.data = 1
    players_turn.connect("Signal4", blinking_4, "cast")
    blinking_4.connect("signal", players_score_4, "setBlink")
    # The wave: four rows of inserts flash in turn from the shoot-again insert up to the shots.
    wave_1 = O(29, "wave_1", 0)
    wave_2 = O(29, "wave_2", 0)
    wave_3 = O(29, "wave_3", 0)
    wave_4 = O(29, "wave_4", 0)
    wave_1.onTime = 0.3
    wave_1.offTime = 0.9
    wave_1.count = -1
    wave_1.wait = 0.0
    wave_2.onTime = 0.3
    wave_2.offTime = 0.9
    wave_2.count = -1
    wave_2.wait = 0.3
    wave_3.onTime = 0.3
    wave_3.offTime = 0.9
    wave_3.count = -1
    wave_3.wait = 0.6
    wave_4.onTime = 0.3
    wave_4.offTime = 0.9
    wave_4.count = -1
    wave_4.wait = 0.9
    wave_on = O(5, "wave_on", 0)
    wave_off = O(5, "wave_off", 0)
    wave_shoot_again = O(30, "wave_shoot_again", 0)
    wave_shoot_again.lamp = lamp_shoot_again
    wave_shoot_again.prg = wave_1
    wave_shoot_again.priority = 4
    wave_shoot_again.autoOff = 0
    wave_on.connect("Signal1", wave_shoot_again, "activate")
    wave_off.connect("Signal1", wave_shoot_again, "off")
    wave_inlane_left = O(30, "wave_inlane_left", 0)
    wave_inlane_left.lamp = lamp_inlane_left
    wave_inlane_left.prg = wave_2
    wave_inlane_left.priority = 4
    wave_inlane_left.autoOff = 0
    wave_on.connect("Signal2", wave_inlane_left, "activate")
    wave_off.connect("Signal2", wave_inlane_left, "off")
    wave_inlane_right = O(30, "wave_inlane_right", 0)
    wave_inlane_right.lamp = lamp_inlane_right
    wave_inlane_right.prg = wave_2
    wave_inlane_right.priority = 4
    wave_inlane_right.autoOff = 0
    wave_on.connect("Signal3", wave_inlane_right, "activate")
    wave_off.connect("Signal3", wave_inlane_right, "off")
    wave_outlane_left = O(30, "wave_outlane_left", 0)
    wave_outlane_left.lamp = lamp_outlane_left
    wave_outlane_left.prg = wave_2
    wave_outlane_left.priority = 4
    wave_outlane_left.autoOff = 0
    wave_on.connect("Signal4", wave_outlane_left, "activate")
    wave_off.connect("Signal4", wave_outlane_left, "off")
    wave_outlane_right = O(30, "wave_outlane_right", 0)
    wave_outlane_right.lamp = lamp_outlane_right
    wave_outlane_right.prg = wave_2
    wave_outlane_right.priority = 4
    wave_outlane_right.autoOff = 0
    wave_on.connect("Signal5", wave_outlane_right, "activate")
    wave_off.connect("Signal5", wave_outlane_right, "off")
    wave_target_1 = O(30, "wave_target_1", 0)
    wave_target_1.lamp = lamp_target_1
    wave_target_1.prg = wave_3
    wave_target_1.priority = 4
    wave_target_1.autoOff = 0
    wave_on.connect("Signal6", wave_target_1, "activate")
    wave_off.connect("Signal6", wave_target_1, "off")
    wave_target_2 = O(30, "wave_target_2", 0)
    wave_target_2.lamp = lamp_target_2
    wave_target_2.prg = wave_3
    wave_target_2.priority = 4
    wave_target_2.autoOff = 0
    wave_on.connect("Signal7", wave_target_2, "activate")
    wave_off.connect("Signal7", wave_target_2, "off")
    wave_target_3 = O(30, "wave_target_3", 0)
    wave_target_3.lamp = lamp_target_3
    wave_target_3.prg = wave_3
    wave_target_3.priority = 4
    wave_target_3.autoOff = 0
    wave_on.connect("Signal8", wave_target_3, "activate")
    wave_off.connect("Signal8", wave_target_3, "off")
    wave_keeper = O(30, "wave_keeper", 0)
    wave_keeper.lamp = lamp_keeper
    wave_keeper.prg = wave_3
    wave_keeper.priority = 4
    wave_keeper.autoOff = 0
    wave_on.connect("Signal9", wave_keeper, "activate")
    wave_off.connect("Signal9", wave_keeper, "off")
    wave_spinner = O(30, "wave_spinner", 0)
    wave_spinner.lamp = lamp_spinner
    wave_spinner.prg = wave_3
    wave_spinner.priority = 4
    wave_spinner.autoOff = 0
    wave_on.connect("Signal10", wave_spinner, "activate")
    wave_off.connect("Signal10", wave_spinner, "off")
    wave_ramp = O(30, "wave_ramp", 0)
    wave_ramp.lamp = lamp_ramp
    wave_ramp.prg = wave_4
    wave_ramp.priority = 4
    wave_ramp.autoOff = 0
    wave_on.connect("Signal11", wave_ramp, "activate")
    wave_off.connect("Signal11", wave_ramp, "off")
    wave_orbit = O(30, "wave_orbit", 0)
    wave_orbit.lamp = lamp_orbit
    wave_orbit.prg = wave_4
    wave_orbit.priority = 4
    wave_orbit.autoOff = 0
    wave_on.connect("Signal12", wave_orbit, "activate")
    wave_off.connect("Signal12", wave_orbit, "off")
    wave_scoop = O(30, "wave_scoop", 0)
    wave_scoop.lamp = lamp_scoop
    wave_scoop.prg = wave_4
    wave_scoop.priority = 4
    wave_scoop.autoOff = 0
    wave_on.connect("Signal13", wave_scoop, "activate")
    wave_off.connect("Signal13", wave_scoop, "off")
    wave_skill = O(30, "wave_skill", 0)
    wave_skill.lamp = lamp_skill
    wave_skill.prg = wave_4
    wave_skill.priority = 4
    wave_skill.autoOff = 0
    wave_on.connect("Signal14", wave_skill, "activate")
    wave_off.connect("Signal14", wave_skill, "off")
    # The loop's start and stop: GAME OVER starts it, a game's start (the table starts one as
    # it is set up) stops it.
    attract_begin = O(5, "attract_begin", 0)
    attract_begin.connect("Signal1", attract_channel, "setOn")
    attract_begin.connect("Signal2", hs_read, "input")
    attract_begin.connect("Signal3", page_title, "input")
    attract_begin.connect("Signal4", wave_on, "input")
    attract_begin.connect("Signal5", jukebox_attract, "play")
    attract_begin.connect("Signal6", players_channel, "setOff")
    balls.connect("gameOver", attract_begin, "input")
    attract_stop = O(5, "attract_stop", 0)
    attract_stop.connect("Signal1", attract_channel, "setOff")
    attract_stop.connect("Signal2", attract_timer, "cancel")
    attract_stop.connect("Signal3", wave_off, "input")
    start.connect("Signal9", attract_stop, "input")

    # ---- sheet, "Statistics" ----
    # The table's counters: the operator menu's STATISTICS page and the statistics screen show
    # them (a statistics rank orders the screen's list); the settings handler keeps them.
    stats_page = O(42, "stats_page", 0)
    stats_page.tag = "S"
    stats_page.EntryName = "GULLWICK_STATS"
    menu_children.connect("Signal2", stats_page, "parent")
    stats_children = O(43, "stats_children", 0)
    stats_page.connect("Childs", stats_children, "input")
    # Games played: a game's end.
    stat_games = O(74, "stat_games", 0)
    stat_games.EntryName = "GULLWICK_STAT_GAMES"
    stat_games.statRank = 1
    stats_children.connect("Signal1", stat_games, "parent")
    count_games = O(75, "count_games", 0)
    count_games.Booking = stat_games
    game_end.connect("Signal5", count_games, "inc")
    # Balls played: a ball's end.
    stat_balls = O(74, "stat_balls", 0)
    stat_balls.EntryName = "GULLWICK_STAT_BALLS"
    stat_balls.statRank = 2
    stats_children.connect("Signal2", stat_balls, "parent")
    count_balls = O(75, "count_balls", 0)
    count_balls.Booking = stat_balls
    ball_end.connect("Signal11", count_balls, "inc")
    # HIGH TIDE MULTIBALL started.
    stat_multiballs = O(74, "stat_multiballs", 0)
    stat_multiballs.EntryName = "GULLWICK_STAT_MULTIBALLS"
    stat_multiballs.statRank = 3
    stats_children.connect("Signal3", stat_multiballs, "parent")
    count_multiballs = O(75, "count_multiballs", 0)
    count_multiballs.Booking = stat_multiballs
    multi.connect("Signal14", count_multiballs, "inc")
    # JACKPOT made.
    stat_jackpots = O(74, "stat_jackpots", 0)
    stat_jackpots.EntryName = "GULLWICK_STAT_JACKPOTS"
    stat_jackpots.statRank = 4
    stats_children.connect("Signal4", stat_jackpots, "parent")
    count_jackpots = O(75, "count_jackpots", 0)
    count_jackpots.Booking = stat_jackpots
    jackpot_made.connect("Signal3", count_jackpots, "inc")
    return bd
