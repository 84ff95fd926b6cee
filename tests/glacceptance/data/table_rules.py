# Small rules of a table with one of each kind of logic object, kept for the playfield
# elements to extend. A signal drives one slot; replicators fan it out. Each probe
# (HarnessProbe) is named after the signal it records.
def build(bd):
    setupTypeTable(bd, [
        "ResourceOwner",
        "GameModeSwitchVOID",
        "DelayerVOID",
        "Timer",
        "IntRangedNumber",
        "TestINT",
        "CounterFilterINT",
        "SwitchINTX4",
        "CaseINTX4",
        "IntNumber",
        "StateArrayINTX4",
        "FunctionCall_INT_INT",
        "FunctionCaller_INT_INT",
        "FunctionCall_FLOAT_FLOAT",
        "FunctionCaller_FLOAT_FLOAT",
        "FunctionCall_STRING_STRING",
        "FunctionCaller_STRING_STRING",
        "FunctionCall_BOOL_BOOL",
        "FunctionCaller_BOOL_BOOL",
        "FunctionCall_VOID_VOID",
        "FunctionCaller_VOID_VOID",
        "TaskManager",
        "Task",
        "TaskPausable",
        "Interpolator",
        "BooleanFieldX8",
        "SemiAutomaticCircularSwitchControllOverABooleanField",
        "CircularRandomSwitchINTX4",
        "FarSendFLOAT",
        "FarReceiverFLOAT",
        "ReplicatorINT",
        "ReplicatorVOID",
        "ReplicatorFLOAT",
        "MathINT",
        "HarnessProbe",
        "Cast_INT_STRING",
        "String",
        "ConstINT",
        "VariableTesterINT_VOID",
        "DelayedCallINT",
        "DiverterX4",
        "ArrayINTX8",
        "ArrayFLOATX8",
        "WeightedChoice",
        "SetupArrayFromSwitchForLooter",
    ])
    bd = "Rules"
    mode = O(0, "mode", 0)
    modeGate = O(1, "modeGate", 0)
    delay = O(2, "delay", 0)
    tick = O(3, "tick", 0)
    hold = O(3, "hold", 0)
    score = O(4, "score", 0)
    atFive = O(5, "atFive", 0)
    everyThird = O(6, "everyThird", 0)
    level = O(7, "level", 0)
    route = O(8, "route", 0)
    cursor = O(9, "cursor", 0)
    prizes = O(10, "prizes", 0)
    award = O(11, "award", 0)
    awardLeft = O(12, "awardLeft", 0)
    awardRight = O(12, "awardRight", 0)
    speed = O(13, "speed", 0)
    speedCaller = O(14, "speedCaller", 0)
    label = O(15, "label", 0)
    labelCaller = O(16, "labelCaller", 0)
    flag = O(17, "flag", 0)
    flagCaller = O(18, "flagCaller", 0)
    ping = O(19, "ping", 0)
    pingCaller = O(20, "pingCaller", 0)
    tasks = O(21, "tasks", 0)
    multiball = O(22, "multiball", 0)
    bonus = O(23, "bonus", 0)
    flipper = O(24, "flipper", 0)
    lanes = O(25, "lanes", 0)
    laneLight = O(26, "laneLight", 0)
    lanePointer = O(9, "lanePointer", 0)
    jackpot = O(27, "jackpot", 0)
    farSend = O(28, "farSend", 0)
    farReceive = O(29, "farReceive", 0)
    delayFan = O(31, "delayFan", 0)
    tickFan = O(31, "tickFan", 0)
    scoreFan = O(30, "scoreFan", 0)
    cursorFan = O(30, "cursorFan", 0)
    prizeFan = O(30, "prizeFan", 0)
    flipperFan = O(32, "flipperFan", 0)
    lanesFan = O(31, "lanesFan", 0)
    bonusFan = O(30, "bonusFan", 0)
    double = O(33, "double", 0)
    doubled = O(9, "doubled", 0)
    mode_started = O(34, "mode_started", 0)
    mode_Paused = O(34, "mode_Paused", 0)
    mode_continued = O(34, "mode_continued", 0)
    mode_stoped = O(34, "mode_stoped", 0)
    modeGate_notRunning = O(34, "modeGate_notRunning", 0)
    delayFan_Signal1 = O(34, "delayFan_Signal1", 0)
    tickFan_Signal1 = O(34, "tickFan_Signal1", 0)
    scoreFan_Signal1 = O(34, "scoreFan_Signal1", 0)
    score_overflow = O(34, "score_overflow", 0)
    score_underflow = O(34, "score_underflow", 0)
    atFive_over = O(34, "atFive_over", 0)
    atFive_equals = O(34, "atFive_equals", 0)
    everyThird_count = O(34, "everyThird_count", 0)
    route_Signal1 = O(34, "route_Signal1", 0)
    route_Signal4 = O(34, "route_Signal4", 0)
    bonusFan_Signal1 = O(34, "bonusFan_Signal1", 0)
    prizeFan_Signal1 = O(34, "prizeFan_Signal1", 0)
    prizes_outOfRange = O(34, "prizes_outOfRange", 0)
    award_Called = O(34, "award_Called", 0)
    award_return_without_call = O(34, "award_return_without_call", 0)
    awardLeft_Return = O(34, "awardLeft_Return", 0)
    awardRight_Return = O(34, "awardRight_Return", 0)
    awardRight_maxConcurrencyReached = O(34, "awardRight_maxConcurrencyReached", 0)
    speed_Called = O(34, "speed_Called", 0)
    speedCaller_Return = O(34, "speedCaller_Return", 0)
    label_Called = O(34, "label_Called", 0)
    labelCaller_Return = O(34, "labelCaller_Return", 0)
    flag_Called = O(34, "flag_Called", 0)
    flagCaller_Return = O(34, "flagCaller_Return", 0)
    ping_Called = O(34, "ping_Called", 0)
    pingCaller_Return = O(34, "pingCaller_Return", 0)
    tasks_empty = O(34, "tasks_empty", 0)
    multiball_Started = O(34, "multiball_Started", 0)
    multiball_Stopped = O(34, "multiball_Stopped", 0)
    multiball_cannot_Start = O(34, "multiball_cannot_Start", 0)
    bonus_Started = O(34, "bonus_Started", 0)
    bonus_Stopped = O(34, "bonus_Stopped", 0)
    bonus_Pause = O(34, "bonus_Pause", 0)
    bonus_Continue = O(34, "bonus_Continue", 0)
    bonus_prioritySlotBusy = O(34, "bonus_prioritySlotBusy", 0)
    flipperFan_Signal1 = O(34, "flipperFan_Signal1", 0)
    flipper_goalReached = O(34, "flipper_goalReached", 0)
    lanes_turnOn = O(34, "lanes_turnOn", 0)
    lanes_turnOff = O(34, "lanes_turnOff", 0)
    lanesFan_Signal1 = O(34, "lanesFan_Signal1", 0)
    laneLight_allCasesClosed = O(34, "laneLight_allCasesClosed", 0)
    laneLight_cantStep = O(34, "laneLight_cantStep", 0)
    jackpot_Signal1 = O(34, "jackpot_Signal1", 0)
    jackpot_Signal2 = O(34, "jackpot_Signal2", 0)
    jackpot_Signal4 = O(34, "jackpot_Signal4", 0)
    farReceive_Receive = O(34, "farReceive_Receive", 0)
    double_output = O(34, "double_output", 0)
    double_divisionByZero = O(34, "double_divisionByZero", 0)
    scoreText = O(35, "scoreText", 0)
    scoreLabel = O(36, "scoreLabel", 0)
    holdBonus = O(37, "holdBonus", 0)
    scoreCheck = O(38, "scoreCheck", 0)
    laterAward = O(39, "laterAward", 0)
    gate = O(40, "gate", 0)
    holdFan = O(31, "holdFan", 0)
    scoreLabel_changed = O(34, "scoreLabel_changed", 0)
    holdFan_Signal1 = O(34, "holdFan_Signal1", 0)
    scoreCheck_over = O(34, "scoreCheck_over", 0)
    scoreCheck_under = O(34, "scoreCheck_under", 0)
    laterAward_delayedCall = O(34, "laterAward_delayedCall", 0)
    gate_Value_1 = O(34, "gate_Value_1", 0)
    gate_Else = O(34, "gate_Else", 0)
    rewards = O(41, "rewards", 0)
    weights = O(42, "weights", 0)
    recent = O(41, "recent", 0)
    chooser = O(43, "chooser", 0)
    levelLimits = O(42, "levelLimits", 0)
    levelCopy = O(44, "levelCopy", 0)
    chooserFan = O(30, "chooserFan", 0)
    rewards_item = O(34, "rewards_item", 0)
    rewards_noItem = O(34, "rewards_noItem", 0)
    rewards_overflow = O(34, "rewards_overflow", 0)
    chooser_option = O(34, "chooser_option", 0)
    chooser_noOtherOption = O(34, "chooser_noOtherOption", 0)
    levelLimits_item = O(34, "levelLimits_item", 0)
    mode.priority = 1
    delay.Owner = mode
    delay.timeout = 1.5
    delay.PauseMode = 0
    modeGate.resource_owner = mode
    score.Number = 0
    score.Min = 0
    score.Max = 10
    atFive.limit = 5
    everyThird.limit = 3
    level.limit_1 = 2.0
    level.limit_2 = 4.0
    level.limit_3 = 6.0
    level.limit_4 = 8.0
    prizes.StateHolder = cursor
    prizes.Item0 = 100
    prizes.Item1 = 250
    prizes.Item2 = 500
    prizes.Item3 = 1000
    awardLeft.Function = award
    awardRight.Function = award
    awardRight.maxConcurrency = 2
    speedCaller.Function = speed
    labelCaller.Function = label
    flagCaller.Function = flag
    pingCaller.Function = ping
    multiball.priority = 2
    multiball.TaskManager = tasks
    bonus.priority = 1
    bonus.TaskManager = tasks
    flipper.Position = 0.0
    flipper.Goal = 0.0
    flipper.epsilon = 0.001
    laneLight.filed = lanes
    laneLight.pointer = lanePointer
    jackpot.minDistance = 1
    farReceive.Sender = farSend
    double.number = doubled
    doubled.Number = 1
    hold.skipHotseat = True
    lanes.skipHotseat = True
    route.SkipHotseat = True
    flipper.PositionVsHotseat_SmartWorkaround = False
    holdBonus.Const = 2
    scoreCheck.Number = score
    scoreCheck.limit = 8
    laterAward.maxOncePerFrame = True
    rewards.Item0 = 10
    rewards.Item1 = 20
    rewards.Item2 = 50
    rewards.Item3 = 100
    weights.Item0 = 4.0
    weights.Item1 = 2.0
    weights.Item2 = 1.0
    weights.Item3 = 0.5
    chooser.field = weights
    chooser.memory = recent
    chooser.memoryLength = 2
    levelCopy.switch = level
    levelCopy.array = levelLimits
    mode.connect("started", mode_started, "void")
    mode.connect("Paused", mode_Paused, "void")
    mode.connect("continued", mode_continued, "void")
    mode.connect("stoped", mode_stoped, "void")
    modeGate.connect("running", delay, "input")
    modeGate.connect("notRunning", modeGate_notRunning, "void")
    delay.connect("output", delayFan, "input")
    delayFan.connect("Signal1", delayFan_Signal1, "void")
    delayFan.connect("Signal2", score, "inc1")
    tick.connect("alarm", tickFan, "input")
    tickFan.connect("Signal1", tickFan_Signal1, "void")
    tickFan.connect("Signal2", modeGate, "input")
    score.connect("changed", scoreFan, "input")
    scoreFan.connect("Signal1", scoreFan_Signal1, "Qo::s64")
    scoreFan.connect("Signal2", atFive, "test")
    scoreFan.connect("Signal3", everyThird, "input")
    scoreFan.connect("Signal4", level, "input")
    score.connect("overflow", score_overflow, "void")
    score.connect("underflow", score_underflow, "void")
    atFive.connect("over", atFive_over, "Qo::s64")
    atFive.connect("equals", atFive_equals, "Qo::s64")
    everyThird.connect("true", route, "input")
    everyThird.connect("count", everyThird_count, "Qo::s64")
    level.connect("Signal1", cursor, "set")
    level.connect("Signal2", cursor, "set")
    level.connect("Signal3", cursor, "set")
    level.connect("Signal4", cursor, "set")
    cursor.connect("changed", cursorFan, "input")
    cursorFan.connect("Signal1", route, "case")
    cursorFan.connect("Signal2", prizes, "get")
    route.connect("Signal1", route_Signal1, "Qo::s64")
    route.connect("Signal2", bonusFan, "input")
    route.connect("Signal3", double, "mul")
    route.connect("Signal4", route_Signal4, "Qo::s64")
    bonusFan.connect("Signal1", bonusFan_Signal1, "Qo::s64")
    bonusFan.connect("Signal2", score, "sub")
    prizes.connect("item", prizeFan, "input")
    prizeFan.connect("Signal1", prizeFan_Signal1, "Qo::s64")
    prizeFan.connect("Signal2", awardLeft, "Call")
    prizes.connect("outOfRange", prizes_outOfRange, "void")
    award.connect("Called", award_Called, "Qo::s64")
    award.connect("return_without_call", award_return_without_call, "void")
    awardLeft.connect("Return", awardLeft_Return, "Qo::s64")
    awardRight.connect("Return", awardRight_Return, "Qo::s64")
    awardRight.connect("maxConcurrencyReached", awardRight_maxConcurrencyReached, "void")
    speed.connect("Called", speed_Called, "float")
    speedCaller.connect("Return", speedCaller_Return, "float")
    label.connect("Called", label_Called, "GLUcs2")
    labelCaller.connect("Return", labelCaller_Return, "GLUcs2")
    flag.connect("Called", flag_Called, "bool")
    flagCaller.connect("Return", flagCaller_Return, "bool")
    ping.connect("Called", ping_Called, "void")
    pingCaller.connect("Return", pingCaller_Return, "void")
    tasks.connect("empty", tasks_empty, "void")
    multiball.connect("Started", multiball_Started, "void")
    multiball.connect("Stopped", multiball_Stopped, "void")
    multiball.connect("cannot_Start", multiball_cannot_Start, "void")
    bonus.connect("Started", bonus_Started, "void")
    bonus.connect("Stopped", bonus_Stopped, "void")
    bonus.connect("Pause", bonus_Pause, "void")
    bonus.connect("Continue", bonus_Continue, "void")
    bonus.connect("prioritySlotBusy", bonus_prioritySlotBusy, "void")
    flipper.connect("position", flipperFan, "input")
    flipperFan.connect("Signal1", flipperFan_Signal1, "float")
    flipperFan.connect("Signal2", farSend, "Send")
    flipper.connect("goalReached", flipper_goalReached, "void")
    lanes.connect("turnOn", lanes_turnOn, "Qo::s64")
    lanes.connect("turnOff", lanes_turnOff, "Qo::s64")
    lanes.connect("allTurnedOn", lanesFan, "input")
    lanesFan.connect("Signal1", lanesFan_Signal1, "void")
    lanesFan.connect("Signal2", lanes, "setAllOff")
    laneLight.connect("pointerValue", lanes, "setOn")
    laneLight.connect("allCasesClosed", laneLight_allCasesClosed, "void")
    laneLight.connect("cantStep", laneLight_cantStep, "void")
    jackpot.connect("Signal1", jackpot_Signal1, "Qo::s64")
    jackpot.connect("Signal2", jackpot_Signal2, "Qo::s64")
    jackpot.connect("Signal4", jackpot_Signal4, "Qo::s64")
    jackpot.connect("Signal3", lanes, "invert")
    farReceive.connect("Receive", farReceive_Receive, "float")
    double.connect("output", double_output, "Qo::s64")
    double.connect("divisionByZero", double_divisionByZero, "void")
    hold.connect("alarm", holdFan, "input")
    holdFan.connect("Signal1", holdFan_Signal1, "void")
    holdFan.connect("Signal2", holdBonus, "get")
    holdBonus.connect("number", score, "add")
    scoreFan.connect("Signal5", scoreText, "cast")
    scoreText.connect("signal", scoreLabel, "set")
    scoreLabel.connect("changed", scoreLabel_changed, "GLUcs2")
    tickFan.connect("Signal3", scoreCheck, "test")
    scoreCheck.connect("over", scoreCheck_over, "void")
    scoreCheck.connect("under", scoreCheck_under, "void")
    cursorFan.connect("Signal3", laterAward, "call")
    laterAward.connect("delayedCall", laterAward_delayedCall, "Qo::s64")
    gate.connect("Value_1", gate_Value_1, "void")
    gate.connect("Else", gate_Else, "void")
    chooser.connect("option", chooserFan, "input")
    chooserFan.connect("Signal1", chooser_option, "Qo::s64")
    chooserFan.connect("Signal2", rewards, "idx")
    chooser.connect("noOtherOption", chooser_noOtherOption, "void")
    rewards.connect("item", rewards_item, "Qo::s64")
    rewards.connect("noItem", rewards_noItem, "void")
    rewards.connect("overflow", rewards_overflow, "void")
    levelLimits.connect("item", levelLimits_item, "float")
    return bd
