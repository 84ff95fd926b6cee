#pragma once

// What the stored table asks of the ball manager: its players' stored game. The ball
// manager object provides it beside BallManagerService; without it the stored table holds
// no ball-manager record.

class DataBufferIOHandler;

class BallManagerStoredStateService {
public:
    virtual ~BallManagerStoredStateService() {}
    virtual void GetStoredState(DataBufferIOHandler& out) = 0;
    // Moves past a stored record without applying it; false when the record is bad.
    virtual bool SkipStoredState(DataBufferIOHandler& in) = 0;
    // False when the record is bad.
    virtual bool SetStoredState(DataBufferIOHandler& in) = 0;
};
