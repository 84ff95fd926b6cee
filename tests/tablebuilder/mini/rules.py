# Mini's rules: one player, three balls. A new ball waits still on the plunger's node until
# the launch button is let go; a drained ball ends at once and waits beside the playfield
# (park_0 ... park_2) with the others. The flipper buttons move the flippers, the scoop
# throws a ball back out, the bumper rings and lights its lamp.
#
# The layout's objects (one per element of table.cfg, named as the element, and the physics
# descriptors material_plastic, material_rubber, material_flipper, material_metal,
# material_wood and table_physics) come right after this type table; the objects below use
# them by name.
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
    ])
    bd = "Mini"

    # ---- the player's buttons ----
    # A flipper button counts as pressed beyond half its travel (the limit is needed: without
    # it the interface reports nothing).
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
    flipper_buttons.connect("rightJustPressed", flipper_right, "PowerOn")
    flipper_buttons.connect("rightJustReleased", flipper_right, "PowerOff")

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
    launcher = O(3, "launcher", 0)
    balls = O(2, "balls", 0)

    # The start question: one player. Every ball is parked, then the first one is made ready.
    start = O(5, "start", 0)
    one_player = O(7, "one_player", 0)
    one_player.data = 1
    balls.connect("StartStartGameGame", start, "input")
    start.connect("Signal1", one_player, "cast")
    one_player.connect("signal", balls, "startGame")

    # The two balls that wait beside the playfield count as on it: the ball is out when two
    # are left.
    ball_manager = O(19, "ball_manager", 0)
    out_at = O(7, "out_at", 0)
    out_at.data = 2
    start.connect("Signal4", out_at, "cast")
    out_at.connect("signal", ball_manager, "setBallsNumberOfBallout")

    # A drain ends the ball at once.
    drain.connect("enteredList", balls, "ballout")
    balls.connect("startBallOutGame", balls, "balloutFinished")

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
    # launch button is armed once.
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
    balls.connect("autoLaunchNeed", ready, "input")

    # Letting go of the launch button gives the waiting ball its gravity and launches it.
    serve = O(5, "serve", 0)
    wake = O(8, "wake", 0)
    wake.data = 1
    serve_ball = O(7, "serve_ball", 0)
    serve_ball.data = 0
    served = O(6, "served", 0)
    launch_button.connect("launchDetected", launch_gate, "input")
    launch_gate.connect("true", serve, "input")
    serve.connect("Signal1", wake, "cast")
    wake.connect("signal", ball_0, "setGravityMultiplier")
    serve.connect("Signal2", serve_ball, "cast")
    serve_ball.connect("signal", served, "input")
    served.connect("Signal1", plunger, "move")
    served.connect("Signal2", plunger, "launch")

    # ---- the playfield ----
    # The scoop throws a ball back out the way it came.
    scoop_catch = O(6, "scoop_catch", 0)
    scoop.connect("enteredList", scoop_catch, "input")
    scoop_catch.connect("Signal1", scoop_eject, "move")
    scoop_catch.connect("Signal2", scoop_eject, "launch")

    # Sounds: the bumper rings on every contact with the bumper's plastic.
    ring = O(11, "ring", 0)
    ring.sample = "bumper"
    ring.vol = 0.8
    material_plastic.ContactSound_A = ring
    lamp_on = O(8, "lamp_on", 0)
    lamp_on.data = 1
    bumper_1.connect("hit", lamp_on, "cast")
    lamp_on.connect("signal", lamp_bumper, "setIntensity")

    # ---- the score and the display ----
    board = O(14, "board", 0)
    saver = O(18, "saver", 0)
    saver.defaultTime = 0
    small_font = O(12, "small_font", 0)
    small_font.font_file = "small.dmf"
    # A space between words is the font's space2 dots wide (none by default).
    small_font.space2 = 4
    # The score in the big font, to be read at a glance; the rest in the small one.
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
    return bd
