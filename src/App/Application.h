#pragma once

// The program's spine: the engine-level start-up and frame (Qo::initialize, Qo::step) and
// the application object that the Linux driver runs in place of a platform app delegate:
// the launch sequence, the tick, orientation, life-cycle handlers and network status.

#include <cstdint>

#include "App/NetworkStatus.h"

#include "Qo/Time.h"

namespace Qo {
// One-time start-up of every process-wide service; 0, or 1 when no graphics context could
// be made (nothing can be drawn then).
int initialize(int width, int height);
// One frame: sub-steps, then the once-per-frame work and rendering.
void step(float dt);
} // namespace Qo

// Whether another program is playing audio (the music ducks then); Linux answers false.
extern bool (*isOtherAudioPlaying)();

// The orientation used by the game: 0 landscape, 1 portrait.
extern int32_t iOSOrientation;
extern int32_t tmpRot;
extern int32_t oldOrientation;
extern uint8_t oriChanged;
// 0: the driver's window counts as a tablet.
extern int32_t applePlatform;

class AppDelegate {
public:
    NetworkStatus networkStatus;
    bool background = false;  // no ticks while set
    uint32_t frameNumber = 0; // ticks so far
    // Positive: every tick advances the game and the uptime clock by this much, whatever the
    // time it took (the deterministic runs). Set by useFixedFrameTime before launch.
    float fixedFrameTime = 0.0f;
    void useFixedFrameTime(float dt);
    // The size the driver's window is made with (the screen of the launch sequence).
    int windowWidth = 1024;
    int windowHeight = 768;

    explicit AppDelegate(ReachabilityProbe& probe) : networkStatus(probe) {}

    // The launch sequence; the result of Qo::initialize.
    int launch();
    // One display frame: frame() then present().
    void tick();
    // Orientation, frame time, Qo::step.
    void frame();
    // Presents the frame buffer.
    void present();
    // The display's drawable size and the orientation from it.
    void updateOrientation(int& width, int& height);
    // 0 when wider than tall, else 1.
    static int orientationOf(int width, int height) { return width > height ? 0 : 1; }

    // With the quit flag set and no change running nothing further can happen: the driver
    // leaves through willTerminate.
    bool shouldLeave();

    void willResignActive();
    void didBecomeActive();
    void didEnterBackground();
    void willEnterForeground();
    void willTerminate();

    bool HasActiveInternetConnection() const { return networkStatus.hasActiveInternetConnection.load() != 0; }
    int GetNetworkType() const { return networkStatus.networkType.load(); }

private:
    Qo::DeltaTimeCalculator* m_deltaTime = nullptr; // made at the first tick
    bool m_terminated = false;

public:
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;
};

extern AppDelegate* appDelegate;
