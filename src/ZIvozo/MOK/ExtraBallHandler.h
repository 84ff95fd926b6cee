#pragma once

// The extra-ball bookkeeping of a game (the ball manager's base): how many extra balls can
// still be earned (Limit), how many earned ones wait to be played (Reached) and how many a
// game allows (ExtraPerBall). Every player of a hot-seat game keeps his own counters with the
// object's stored state.

#include "ZIvozo/Common/Core/GLBase.h"

class ExtraBallHandler : public GLTarget {
    GL_DECLARE_TARGET(ExtraBallHandler)
public:
    GL_SIGNAL_INDEX(extraBall)
    GL_SIGNAL_INDEX(shootAgain)

    // Awards one extra ball when the limit allows it ("extraBall"); false changes nothing.
    bool ExtraReached();
    // Puts one earned extra ball into play ("shootAgain"); nothing when none waits.
    void UsingExtra();
    // Extra per ball and the limit become n, or 0 while the table's rules switch extra
    // balls off; the rules' bonus is added.
    void OnsetExtraPerBall(const long long& n);

    void SetLimit(const int& v) { Limit = v; }
    const int& GetLimit() const { return Limit; }
    void SetReached(const int& v) { Reached = v; }
    const int& GetReached() const { return Reached; }
    void SetExtraPerBall(const long long& v) { ExtraPerBall = v; }
    const long long& GetExtraPerBall() const { return ExtraPerBall; }

    // ---- fields, in this order ------------------------------------------------------------
    int Limit = 0;
    int Reached = 0;
    long long ExtraPerBall = 2;
};
