/*
 * Carries the program from start-up to exit. AppDelegate::launch clears save leftovers, starts the
 * network status, sets the screen size and calls Qo::initialize, which brings up the services
 * behind Seams::current and gives the game flow its first object. After that tick runs the main
 * queue, passes on a new window size, lets Qo::step advance and draw the game, and swaps the
 * buffers. The life-cycle handlers save the profile when the program goes to the background or
 * ends.
 */
#include "App/Application.h"
#include "App/SaveLeftovers.h"

#include "App/DisplayManager.h"
#include "App/GameFlow.h"
#include "App/InitAppObject.h"
#include "App/MainQueue.h"
#include "App/ShellSeams.h"

#include "PlatformLib/Process.h"
#include "PlatformLib/ShellServices.h"
#include "PlatformLib/System.h"

#include "Qo/FontManager.h"
#include "Qo/Graphics.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Log.h"
#include "Qo/Random.h"
#include "Qo/Time.h"

namespace {

// The uptime of a fixed-time run: one second at the start, then the ticks' time.
int64_t fixedTicks = 0;
float fixedTickTime = 0.0f;

// With ticks of 0.5 s the third frame reads 1 + 3 * 0.5 = 2.5 s. The time is worked out afresh
// from the tick count, in double, so rounding does not pile up over a long run.
int64_t fixedUptime() {
    return Qo::bigTimeUnitsPerSecond +
           int64_t(double(fixedTicks) * double(fixedTickTime) * double(Qo::bigTimeUnitsPerSecond));
}

} // namespace

namespace {

bool noOtherAudio() {
    return false;
}

// Frames longer than this are simulated as two equal halves.
constexpr float longestSubStep = 0.025f;

} // namespace

bool (*isOtherAudioPlaying)() = &noOtherAudio;
int32_t iOSOrientation = 1;
int32_t tmpRot = 1;
// No orientation yet; the first launch or size update moves tmpRot here.
int32_t oldOrientation = -1;
uint8_t oriChanged = 0;
int32_t applePlatform = 0;
AppDelegate* appDelegate = nullptr;

// The order matters: when the display fails, 1 is returned with telemetry and texts already up,
// but gamepads, sound and game flow not yet started.
int Qo::initialize(int width, int height) {
    Seams::All& s = Seams::current;
    s.telemetry->initTelemetry();
    s.text->stringBuffersInit();
    s.text->appletInit();
    Qo::log.setLevel(Qo::LogLevel_NONE);
    displayManager.reinitializeFlow =
        Qo::Delegate<void()>::create<GameFlow, &GameFlow::reinitialize>(gameFlow);
    displayManager.onResolutionChanged =
        Qo::Delegate<void()>::create<GameFlow, &GameFlow::onResolutionChanged>(gameFlow);
    // The atlas leaves a context that a second start-up would replace.
    Qo::fontManager.release();
    if (!displayManager.initialize(width, height))
        return 1;
    s.controller->initializeGamepads();
    // Takes the graphics context that displayManager.initialize made, so it cannot move above that
    // call.
    Qo::fontManager.construct(*displayManager.graphicsContext, 1024, 1024, true);
    s.tableRuntime->createInterface();
    s.gui->initScriptVM();
    s.gui->initializeClassRegistry();
    s.sound->initialize(44, 6, 4);
    Qo::fastRandom.randomize();
    Qo::random.randomize();
    gameFlow.initialize();
    s.text->localScoresInit();
    // A quit flag already set at this point leaves the flow without a first object.
    if (!gameFlow.quitFlag)
        gameFlow.changeTo(static_cast<GameFlowObject*>(InitAppObject::Create()));
    s.text->appletShowCursor();
    return 0;
}

void Qo::step(float dt) {
    Seams::All& s = Seams::current;
    s.telemetry->metricStatUpdate(dt);
    // A dt of 0.04 becomes two steps of 0.02, one of 0.02 stays whole. There are never more than
    // two, so a fixed frame time of 0.1 still gives steps of 0.05.
    const bool halve = dt > longestSubStep;
    const float h = halve ? dt * 0.5f : dt;
    for (int i = 0; i < (halve ? 2 : 1); ++i) {
        s.controller->process(h);
        gameFlow.process(h);
        s.glue->skinProcess(h);
        PlatformLib::gProcessManager.Update();
        s.online->netUpdate();
    }
    // From here on the work is done once a frame and gets the whole dt, not the sub-step.
    s.catalogue->update(dt);
    s.playerData->tableListUpdate();
    Qo::fontManager.step();
    s.sound->setMusicFactor(isOtherAudioPlaying() ? 0.0f : 1.0f, 0.5f);
    // Without graphics only the drawing is left out; the game, the profile and the sound still
    // advance.
    if (displayManager.graphics) {
        displayManager.graphics->lock();
        displayManager.release();
        s.gui->setFrameTime(dt);
        gameFlow.prerender();
        gameFlow.render();
        displayManager.graphics->unlock();
    }
    s.playerData->profileProcess(dt);
    s.sound->process(dt);
    if (displayManager.graphicsContext)
        displayManager.setUseEnhancements(false, false);
}

// After willTerminate this is the second call of stop, so stop has to bear being repeated. The
// global is cleared only while it still points here, since another object's launch may have
// replaced it.
AppDelegate::~AppDelegate() {
    networkStatus.stop();
    delete m_deltaTime;
    if (appDelegate == this)
        appDelegate = nullptr;
}

int AppDelegate::launch() {
    appDelegate = this;
    // Before anything is loaded or saved: what saves of an earlier run that was killed or
    // crashed left behind goes.
    removeSaveLeftovers();
    networkStatus.reset();
    networkStatus.start();
    Seams::current.catalogue->storeInit();
    applePlatform = 0;
    Seams::current.playerData->resetScreenOrientation();
    // The window does not exist yet: the screen is the size it will be made with.
    const int width = windowWidth, height = windowHeight;
    oldOrientation = tmpRot;
    tmpRot = orientationOf(width, height);
    setScreenMetrics(float(width), float(height), 1);
    const int result = Qo::initialize(width, height);
    if (result != 0)
        return result;
    Seams::current.telemetry->startAnalyticsSession();
    // No advertising identifier on Linux.
    Seams::current.telemetry->setSystemIds(Qo::PureString("-1", 2));
    networkStatus.testInternetConnection();
    return 0;
}

// Each call shifts tmpRot into oldOrientation, so two calls at the same size make both equal. A
// square window counts as portrait.
void AppDelegate::updateOrientation(int& width, int& height) {
    oldOrientation = tmpRot;
    width = displayManager.display ? displayManager.display->width : windowWidth;
    height = displayManager.display ? displayManager.display->height : windowHeight;
    tmpRot = orientationOf(width, height);
}

void AppDelegate::tick() {
    frame();
    present();
}

void AppDelegate::frame() {
    mainQueue.drain();
    Qo::Display* display = displayManager.display;
    // oriChanged starts at 0, so the first frame with a display passes its size on even without a
    // resize.
    if (display && (oriChanged != 1 || display->resized)) {
        oriChanged = 1;
        int width = 0, height = 0;
        updateOrientation(width, height);
        iOSOrientation = tmpRot;
        displayManager.onDisplayResized(width, height);
        display->resized = 0;
    }
    if (fixedFrameTime > 0.0f) {
        // Counted before the step, so the uptime read during the step already includes this tick.
        ++fixedTicks;
        Qo::step(fixedFrameTime);
        ++frameNumber;
        return;
    }
    if (!m_deltaTime)
        m_deltaTime = new Qo::DeltaTimeCalculator;
    m_deltaTime->minimum = 0.01f;
    m_deltaTime->maximum = 0.05f;
    Qo::step(m_deltaTime->calculate());
    ++frameNumber;
}

// Restarts the tick count, so the uptime begins again at one second. Zero or less returns to
// measured frame times.
void AppDelegate::useFixedFrameTime(float dt) {
    fixedFrameTime = dt;
    fixedTickTime = dt;
    fixedTicks = 0;
    Qo::BigTime::setUptimeSource(dt > 0.0f ? &fixedUptime : nullptr);
}

void AppDelegate::present() {
    if (displayManager.graphicsContext)
        displayManager.graphicsContext->swap();
}

bool AppDelegate::shouldLeave() {
    return gameFlow.quitFlag && !gameFlow.isChanging();
}

void AppDelegate::willResignActive() {
    gameFlow.onPauseRequest(false);
}

void AppDelegate::didBecomeActive() {
    networkStatus.becameActive();
}

void AppDelegate::didEnterBackground() {
    Seams::current.telemetry->sessionEnd();
    // The program may be ended without another frame: a change waiting for the autosave
    // would be lost.
    Seams::current.playerData->profileWriteNow();
    background = true;
    PlatformLib::System::Get()->EnterBackgroundEvent.Trigger();
    networkStatus.threadPaused.store(1);
}

void AppDelegate::willEnterForeground() {
    Seams::current.telemetry->sessionBegin();
    background = false;
    PlatformLib::System::Get()->EnterForegroundEvent.Trigger();
}

// The flag makes a second call do nothing. The profile is written before the online side and the
// network status are shut down.
void AppDelegate::willTerminate() {
    if (m_terminated)
        return;
    m_terminated = true;
    Seams::current.telemetry->sessionEnd();
    Seams::current.playerData->profileWriteNow();
    Seams::current.online->rankingDestroy();
    networkStatus.stop();
}
