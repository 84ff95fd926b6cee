/*
 * Shows a GL ES 2 view in an SDL window and feeds it input from SDL events. create() builds the
 * window, the context and the surface, then looks for an accelerometer in the device or in a game
 * controller. The caller passes events to handleEvent(), which returns true for those this view
 * used: keys become button bits, fingers and the left mouse button become touches, and sensor
 * samples become accelerations in g. GL calls need the context current, so createSurface() starts
 * with makeCurrent().
 */
#include "Qo/SdlGlView.h"

#include "Qo/Gamepad.h"
#include "Qo/SharedConstants.h"

#include <SDL2/SDL.h>
#include <cstdio>

#include "Qo/GlDispatch.h"
#include "Qo/GraphicsContext.h"

namespace Qo {

namespace {

// The mouse's left button stands for one more finger.
constexpr uintptr_t mouseTouch = ~uintptr_t(0);

// SDL gives the reaction to gravity in m/s^2 (a device at rest reads +1 g upwards); the
// view's samples are in g with gravity's own sign (a device lying face up reads z = -1).
void accelerate(GlView& view, const float data[3]) {
    view.accelerated(-data[0] / SDL_STANDARD_GRAVITY, -data[1] / SDL_STANDARD_GRAVITY,
                     -data[2] / SDL_STANDARD_GRAVITY);
}

} // namespace

SdlGlView* SdlGlView::create(Display& display, const char* title) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
        return nullptr;
    }
    // The GL library stays loaded for the process: otherwise the last window's destruction
    // unloads it, and the driver leaks on that path.
    static const bool libraryLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    // The load is tried once per process, so after a failure each later create() fails here too.
    if (!libraryLoaded) {
        std::fprintf(stderr, "SDL GL library: %s\n", SDL_GetError());
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SdlGlView* view = new SdlGlView(display);
    view->m_window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, display.width,
                                      display.height, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (view->m_window)
        view->m_context = SDL_GL_CreateContext(view->m_window);
    // The context is only tried with a window, so this one test covers a failure of either. The
    // destructor checks each handle, which lets it clean up a half-built view.
    if (!view->m_context || !view->createSurface()) {
        std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        delete view;
        return nullptr;
    }
    // An accelerometer is optional; the view is returned whether or not one is found.
    view->openAccelerometer();
    return view;
}

// Device sensors come first, and a game controller's sensor is tried only if none of them opens.
// The flags record which subsystems were started, so that the destructor stops just those.
// m_controllerSubsystem stays set even when no controller fits, which lets a controller plugged in
// later be picked up by handleEvent().
void SdlGlView::openAccelerometer() {
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
        m_sensorSubsystem = true;
        for (int i = 0; i < SDL_NumSensors(); ++i) {
            if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL)
                continue;
            if (SDL_Sensor* sensor = SDL_SensorOpen(i)) {
                m_sensor = sensor;
                // Sensor events name their source by instance id, not by the device index used to
                // open it.
                m_sensorId = SDL_SensorGetInstanceID(sensor);
                return;
            }
        }
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        m_controllerSubsystem = true;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (openController(i))
                return;
    }
}

// Takes a device index and returns true only if the controller was kept as the accelerometer. It
// refuses when a sensor or controller is already held, so a second one plugged in does not replace
// the first.
bool SdlGlView::openController(int deviceIndex) {
    if (m_sensor || m_controller || !SDL_IsGameController(deviceIndex))
        return false;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller)
        return false;
    if (SDL_GameControllerHasSensor(controller, SDL_SENSOR_ACCEL) &&
        SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_ACCEL, SDL_TRUE) == 0) {
        m_controller = controller;
        m_controllerId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        return true;
    }
    // SDL counts the opens of a controller, so this gives back only the open made above; another
    // user of the same controller keeps its own.
    SDL_GameControllerClose(controller);
    return false;
}

void SdlGlView::closeAccelerometer() {
    if (m_sensor)
        SDL_SensorClose(static_cast<SDL_Sensor*>(m_sensor));
    if (m_controller)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(m_controller));
    m_sensor = m_controller = nullptr;
    // SDL's instance ids are never negative for a real device, so -1 marks that none is open, and
    // handleEvent() tests for it.
    m_sensorId = m_controllerId = -1;
    // A zero sample follows the device's last reading, so that reading is not the last one the
    // view was given.
    accelerated(0, 0, 0);
}

SdlGlView::~SdlGlView() {
    // Devices are closed before their subsystems stop, and the context is deleted before the
    // window it was made for.
    closeAccelerometer();
    if (m_controllerSubsystem)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (m_sensorSubsystem)
        SDL_QuitSubSystem(SDL_INIT_SENSOR);
    if (m_context)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window)
        SDL_DestroyWindow(m_window);
}

bool SdlGlView::makeCurrent() {
    if (SDL_GL_GetCurrentContext() == m_context)
        return true;
    if (SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)) == 0)
        return true;
    std::fprintf(stderr, "Failed to set current context %p in %s\n", m_context, __func__);
    return false;
}

void SdlGlView::swap() {
    SDL_GL_SwapWindow(m_window);
}

void* SdlGlView::getProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

bool SdlGlView::createSurface() {
    if (!makeCurrent())
        return false;
    int pointWidth = 0, pointHeight = 0, pixelWidth = 0, pixelHeight = 0;
    SDL_GetWindowSize(m_window, &pointWidth, &pointHeight);
    SDL_GL_GetDrawableSize(m_window, &pixelWidth, &pixelHeight);
    // A window without a drawable area gets no surface, and the point width must not be zero
    // because it divides below.
    if (pointWidth <= 0 || pixelWidth <= 0 || pixelHeight <= 0)
        return false;
    // Pixels per point, taken from the widths: a window 800 points wide with a 1600 pixel drawable
    // gives 2.
    const float scale = float(pixelWidth) / float(pointWidth);
    gl->Viewport(0, 0, pixelWidth, pixelHeight);
    gl->Scissor(0, 0, pixelWidth, pixelHeight);
    surfaceCreated(pixelWidth, pixelHeight, float(pointWidth), float(pointHeight), scale);
    return true;
}

namespace {

// An entry's position in guiKeys is also its bit number in m_guiKeysHeld, while bits is what the
// key adds to keyButtons. The table must therefore stay within 32 entries.
struct GuiKey {
    SDL_Keycode key;
    uint32_t bits;
};
const GuiKey guiKeys[] = {
    {SDLK_UP, Constants::GuiKeys::up},
    {SDLK_DOWN, Constants::GuiKeys::down},
    {SDLK_LEFT, Constants::GuiKeys::left},
    {SDLK_RIGHT, Constants::GuiKeys::right},
    {SDLK_RETURN, Constants::GuiKeys::enter},
    {SDLK_KP_ENTER, Constants::GuiKeys::enter},
    {SDLK_BACKSPACE, Constants::GuiKeys::backspace},
    {SDLK_ESCAPE, Constants::GuiKeys::escape},
};

} // namespace

// Tracks which keys of the table are down and rebuilds the first gamepad's key bits from that.
// Keys outside the table are left to the caller by returning false.
bool SdlGlView::handleKey(const SDL_Event& event) {
    int index = -1;
    for (int i = 0; i < int(sizeof guiKeys / sizeof guiKeys[0]); ++i)
        if (guiKeys[i].key == event.key.keysym.sym)
            index = i;
    if (index < 0)
        return false;
    const bool down = event.type == SDL_KEYDOWN;
    // Key repeats of a held key change nothing.
    if (down && !event.key.repeat && event.key.keysym.sym == SDLK_ESCAPE && !(m_guiKeysHeld & 1u << index))
        gamepads[0].pulseButtons |= Constants::GuiKeys::escapeStart;
    // The held bit is set only after the escape test above, which needs the state from before this
    // press; set earlier, it would stop the pulse from ever being raised.
    if (down)
        m_guiKeysHeld |= 1u << index;
    else
        m_guiKeysHeld &= ~(1u << index);
    // The bits are rebuilt from all held keys because two keys can share them: with Return and
    // keypad Enter both down, releasing one must leave enter set.
    uint32_t bits = 0;
    for (int i = 0; i < int(sizeof guiKeys / sizeof guiKeys[0]); ++i)
        if (m_guiKeysHeld & 1u << i)
            bits |= guiKeys[i].bits;
    gamepads[0].keyButtons = bits;
    return true;
}

bool SdlGlView::handleEvent(const SDL_Event& event) {
    const Uint32 window = SDL_GetWindowID(m_window);
    PlatformTouch touch{};
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // SDL gives window id 0 when no window has keyboard focus; such key events are accepted as
        // well.
        if (event.key.windowID != window && event.key.windowID != 0)
            return false;
        return handleKey(event);
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        if (event.tfinger.windowID != window)
            return false;
        touch.touch = uintptr_t(event.tfinger.fingerId);
        touch.phase = event.type == SDL_FINGERDOWN ? TouchPhase_Began
                      : event.type == SDL_FINGERUP ? TouchPhase_Ended
                                                   : TouchPhase_Moved;
        // SDL's finger positions are fractions of the window, so they are scaled by the view's
        // size: 0.5 across a width of 800 gives 400. Mouse positions already come in window
        // coordinates and are not scaled.
        touch.x = event.tfinger.x * float(m_size[0]);
        touch.y = event.tfinger.y * float(m_size[1]);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Touches also arrive as synthesised mouse events; they are taken as fingers.
        if (event.button.windowID != window || event.button.which == SDL_TOUCH_MOUSEID ||
            event.button.button != SDL_BUTTON_LEFT)
            return false;
        touch.touch = mouseTouch;
        touch.phase = event.type == SDL_MOUSEBUTTONDOWN ? TouchPhase_Began : TouchPhase_Ended;
        touch.x = float(event.button.x);
        touch.y = float(event.button.y);
        break;
    case SDL_WINDOWEVENT: {
        if (event.window.windowID != window || event.window.event != SDL_WINDOWEVENT_SIZE_CHANGED)
            return false;
        int pointWidth = 0, pointHeight = 0;
        SDL_GetWindowSize(m_window, &pointWidth, &pointHeight);
        // The bounds follow the window even when m_autoResize is off; only the surface is then
        // left as it was.
        m_bounds[2] = float(pointWidth);
        m_bounds[3] = float(pointHeight);
        if (m_autoResize) {
            destroySurface();
            createSurface();
        }
        return true;
    }
    case SDL_SENSORUPDATE:
        if (m_sensorId < 0 || event.sensor.which != m_sensorId)
            return false;
        accelerate(*this, event.sensor.data);
        return true;
    case SDL_CONTROLLERSENSORUPDATE:
        if (m_controllerId < 0 || event.csensor.which != m_controllerId ||
            event.csensor.sensor != SDL_SENSOR_ACCEL)
            return false;
        accelerate(*this, event.csensor.data);
        return true;
    case SDL_CONTROLLERDEVICEADDED:
        // For an added controller SDL sends a device index, which is what openController() takes;
        // for a removed one it sends an instance id, so the case below compares with
        // m_controllerId.
        return m_controllerSubsystem && openController(event.cdevice.which);
    case SDL_CONTROLLERDEVICEREMOVED:
        if (m_controllerId < 0 || event.cdevice.which != m_controllerId)
            return false;
        // This frees the slot but leaves the subsystem running, so a controller added afterwards
        // can take over.
        closeAccelerometer();
        return true;
    case SDL_MOUSEMOTION:
        // Motion counts only while the left button is held, as a finger reports movement only
        // while it touches.
        if (event.motion.windowID != window || event.motion.which == SDL_TOUCH_MOUSEID ||
            !(event.motion.state & SDL_BUTTON_LMASK))
            return false;
        touch.touch = mouseTouch;
        touch.phase = TouchPhase_Moved;
        touch.x = float(event.motion.x);
        touch.y = float(event.motion.y);
        break;
    default:
        return false;
    }
    handleTouches(&touch, 1);
    return true;
}

} // namespace Qo
