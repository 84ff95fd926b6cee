#pragma once

// The score texts' layout: which message templates the ball manager makes its score, player,
// ball, score-speed and best-minute texts from. A table may hold several and switch between
// them; the ball manager's "ScoreDisplaySetup" is the active one.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/MOK/DotMatrix/DMMessage.h"

GL_DECLARE_OBJECT_PVP(Message, Message)

class ScoreDisplaySetup : public GLTarget {
    GL_DECLARE_TARGET(ScoreDisplaySetup)
public:
    GL_SIGNAL_INDEX(setupActivating)
    GL_SIGNAL_INDEX(setupActivated)

    void Initialize() override {}
    // Becomes the table's active setup; the texts are rebuilt when the ball manager has a
    // display channel.
    void OnsetActive();

#define QO_SDS_MESSAGE(Name)                                                                                 \
    void Set##Name(Message* const& v) {                                                                      \
        Name = v;                                                                                            \
    }                                                                                                        \
    Message* const* Get##Name() const {                                                                      \
        return &Name;                                                                                        \
    }                                                                                                        \
    Message* Name = nullptr;
    QO_SDS_MESSAGE(pointsMsg)
    QO_SDS_MESSAGE(playersMsg)
    QO_SDS_MESSAGE(ScoreSpeedMessage)
    QO_SDS_MESSAGE(BestOneMinute)
    QO_SDS_MESSAGE(ballsLeftMsg)
#undef QO_SDS_MESSAGE

    // The three templates every setup needs.
    bool IsComplete() const {
        return pointsMsg && playersMsg && ballsLeftMsg;
    }
};

GL_DECLARE_OBJECT_PVP(ScoreDisplaySetup, ScoreDisplaySetup)

// Told by the ball manager each time a player's state has been loaded at a turn pass.
class HotSeatHandler : public GLTarget {
    GL_DECLARE_TARGET(HotSeatHandler)
public:
    GL_SIGNAL_INDEX(loaded)
};

// A game-flow helper that wants the table's ball manager (found by its class name
// "BallManagerInterface" at the ball manager's initialisation).
class BallManager;
class BallManagerClient {
public:
    virtual ~BallManagerClient() {}
    virtual void SetBallManager(BallManager* manager) = 0;
};
