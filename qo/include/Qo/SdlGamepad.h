#pragma once

// The pad part of gamepad 0 from the first SDL game controller that is plugged in.

#include "Qo/Gamepad.h"

struct _SDL_GameController;

namespace Qo {

class SdlPadSource : public PadSource {
public:
    // Starts SDL's game-controller subsystem; null when it cannot start.
    static SdlPadSource* create();
    ~SdlPadSource() override;
    SdlPadSource(const SdlPadSource&) = delete;
    SdlPadSource& operator=(const SdlPadSource&) = delete;

    void read(uint32_t& buttons, float* analog) override;
    bool hasController() const { return m_controller != nullptr; }
    bool isGameController() const override { return hasController(); }

private:
    SdlPadSource() = default;
    // Opens the first game controller when none is open (or the open one went away).
    void connect();

    _SDL_GameController* m_controller = nullptr;
};

} // namespace Qo
