/*
 * Polls one SDL game controller and turns its state into button bits and analog values. create()
 * starts SDL's game controller subsystem and the destructor stops it again. Each read() refreshes
 * SDL's state, has connect() keep or replace the controller, and then fills in the caller's mask
 * and array.
 */
#include "Qo/SdlGamepad.h"

#include "Qo/SharedConstants.h"

#include <SDL2/SDL.h>

namespace Qo {

namespace {

float axis(SDL_GameController* controller, SDL_GameControllerAxis which) {
    // SDL axes run from -32768 to 32767, so full negative travel divides to about -1.00003 and is
    // clamped to -1.
    const float value = float(SDL_GameControllerGetAxis(controller, which)) / 32767.0f;
    return value < -1.0f ? -1.0f : value;
}

} // namespace

SdlPadSource* SdlPadSource::create() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return nullptr;
    return new SdlPadSource();
}

SdlPadSource::~SdlPadSource() {
    // The controller is closed while its subsystem is still running.
    if (m_controller)
        SDL_GameControllerClose(m_controller);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlPadSource::connect() {
    if (m_controller && SDL_GameControllerGetAttached(m_controller))
        return;
    if (m_controller) {
        SDL_GameControllerClose(m_controller);
        m_controller = nullptr;
    }
    const int count = SDL_NumJoysticks();
    // The first controller that opens is taken; one that fails to open leaves the pointer null and
    // the search goes on.
    for (int i = 0; i < count && !m_controller; ++i)
        if (SDL_IsGameController(i))
            m_controller = SDL_GameControllerOpen(i);
}

void SdlPadSource::read(uint32_t& buttons, float* analog) {
    namespace P = Constants::Pad;
    SDL_GameControllerUpdate();
    connect();
    // Without a controller the caller's mask and array stay exactly as they were passed in.
    if (!m_controller)
        return;
    static const struct {
        SDL_GameControllerButton button;
        int bit;
    } map[] = {
        {SDL_CONTROLLER_BUTTON_A, P::bitA},
        {SDL_CONTROLLER_BUTTON_B, P::bitB},
        {SDL_CONTROLLER_BUTTON_X, P::bitX},
        {SDL_CONTROLLER_BUTTON_Y, P::bitY},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, P::bitDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, P::bitDpadRight},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, P::bitDpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, P::bitDpadUp},
        {SDL_CONTROLLER_BUTTON_START, P::bitStart},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, P::bitLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, P::bitRightShoulder},
    };
    // Bits are only added, so those the caller had already set survive.
    for (const auto& m : map)
        if (SDL_GameControllerGetButton(m_controller, m.button))
            buttons |= 1u << m.bit;
    // Taken from the merged mask, so a shoulder bit the caller passed in also gives 1.
    analog[Gamepad::AnalogLeftFlipper] = (buttons >> P::bitLeftShoulder) & 1 ? 1.0f : 0.0f;
    analog[Gamepad::AnalogRightFlipper] = (buttons >> P::bitRightShoulder) & 1 ? 1.0f : 0.0f;
    const float left = axis(m_controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    const float right = axis(m_controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    analog[Gamepad::AnalogLeftTrigger] = left;
    analog[Gamepad::AnalogRightTrigger] = right;
    if (left > P::triggerHeld)
        buttons |= 1u << P::bitLeftTrigger;
    if (right > P::triggerHeld)
        buttons |= 1u << P::bitRightTrigger;
    analog[Gamepad::AnalogLeftStickX] = axis(m_controller, SDL_CONTROLLER_AXIS_LEFTX);
    // SDL's stick Y grows downwards; negated, a stick pushed fully up reads 1.
    analog[Gamepad::AnalogLeftStickY] = -axis(m_controller, SDL_CONTROLLER_AXIS_LEFTY);
    analog[Gamepad::AnalogRightStickX] = axis(m_controller, SDL_CONTROLLER_AXIS_RIGHTX);
    analog[Gamepad::AnalogRightStickY] = -axis(m_controller, SDL_CONTROLLER_AXIS_RIGHTY);
}

} // namespace Qo
