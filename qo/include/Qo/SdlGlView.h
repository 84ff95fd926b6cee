#pragma once

// The view of the program on Linux: an SDL2 window with an OpenGL ES 2 context. The
// screen frame buffer is the window's own; presenting swaps the window.

#include "Qo/GlView.h"

struct SDL_Window;
union SDL_Event;

namespace Qo {

class SdlGlView : public GlView {
public:
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr; // SDL_GLContext
    // The accelerometer: the first SDL sensor of that kind, else the first game controller
    // that has one (SDL_Sensor*, SDL_GameController*, and their instance ids; -1: none).
    void* m_sensor = nullptr;
    int32_t m_sensorId = -1;
    void* m_controller = nullptr;
    int32_t m_controllerId = -1;

    // A window of the display's size in points; null (with the reason on the console) when
    // SDL cannot make the window or the context.
    static SdlGlView* create(Display& display, const char* title);
    ~SdlGlView() override;

    bool makeCurrent() override;
    void swap() override;
    void* getProcAddress(const char* name) override;

    // Reads the window's point and drawable sizes (scale = drawable / window size) and
    // sets the viewport; the display learns the pixel size.
    bool createSurface();
    void destroySurface() {}

    // Feeds finger and left-button events of this window to the touch handler, takes the
    // window's new bounds when its size changes and remakes the surface then (with
    // m_autoResize), and takes the accelerometer's samples (a controller that arrives while
    // there is none becomes the source; the source leaving zeroes the sample); false for
    // every other event. The GUI's keys (arrows, Enter, Backspace, Escape) of this window
    // become the pad's GUI key bits, and Escape's press its start bit for one frame.
    bool handleEvent(const SDL_Event& event);

private:
    bool m_sensorSubsystem = false;
    bool m_controllerSubsystem = false;
    uint32_t m_guiKeysHeld = 0; // bit per entry of the GUI key table

    bool handleKey(const SDL_Event& event);

    explicit SdlGlView(Display& display) : GlView(&display) {}
    void openAccelerometer();
    bool openController(int deviceIndex);
    void closeAccelerometer();
};

} // namespace Qo
