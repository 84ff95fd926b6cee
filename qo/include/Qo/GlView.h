#pragma once

// The view that owns a GL context and the screen's frame buffer, and collects touches for
// the device controller. Two kinds on Linux: a headless one (an off-screen frame buffer
// on an EGL surfaceless context) and an SDL2 window.

#include <cstdint>

#include "Qo/Array.h"

namespace Qo {

class Display;

// One finger on the screen, in the order of first contact.
struct EAGLTouch {
    uintptr_t touch; // the platform's identity of the finger, used only to recognise it
    int32_t id;      // globalTouchId when the finger went down
    float x, y;      // surface coordinates, 0-1 from the left and top edges
};

enum TouchPhase {
    TouchPhase_Began,
    TouchPhase_Moved,
    TouchPhase_Stationary,
    TouchPhase_Ended,
    TouchPhase_Cancelled
};

// A touch as the platform reports it; the location is in the view's points.
struct PlatformTouch {
    uintptr_t touch;
    TouchPhase phase;
    float x, y;
};

// Read by the device controller's gamepad: the view's touch list (null without a view)
// and the latest accelerometer sample in units of g.
extern DynamicArray<EAGLTouch>* eaglTouches;
extern float eaglAcceleration[3];
extern int32_t globalTouchId;

class GlView {
public:
    unsigned m_frameBuffer = 0;  // the screen frame buffer (0: the window's own)
    unsigned m_renderBuffer = 0; // its colour renderbuffer
    unsigned m_depthBuffer = 0;  // its depth renderbuffer
    // The screen's colour renderbuffer alone (0: none): bound while a frame draws nothing that
    // tests depth, so a software rasteriser neither clears nor carries the depth buffer.
    unsigned m_colourFrameBuffer = 0;
    int m_size[2] = {0, 0}; // surface size in points, each side rounded
    // The view's bounds in points (x, y, width, height): the window's, which can differ
    // from m_size while a resize waits for a new surface.
    float m_bounds[4] = {0, 0, 0, 0};
    float m_ootx = 0, m_ooty = 0; // scale / pixel width and height: point to 0-1 surface
    Display* m_Display = nullptr;
    DynamicArray<EAGLTouch> m_touches;
    bool m_autoResize = false;

    // Publishes the touch list in eaglTouches.
    explicit GlView(Display* display);
    virtual ~GlView();
    GlView(const GlView&) = delete;
    GlView& operator=(const GlView&) = delete;

    // Makes the view's GL context current on the calling thread; a failure is written to
    // the console and answers false.
    virtual bool makeCurrent() = 0;
    // Presents the frame.
    virtual void swap() = 0;
    // Binds the screen frame buffer.
    virtual void setBackFrameBuffer();
    // An entry point of the view's GL library, null when there is none.
    virtual void* getProcAddress(const char* name) = 0;

    // Records a new surface: m_size from the point size, m_ootx and m_ooty from the scale
    // and the pixel size, and the pixel size into the display (which is marked resized); both
    // sizes go to the engine's log as a debug line.
    void surfaceCreated(int pixelWidth, int pixelHeight, float pointWidth, float pointHeight, float scale);
    // The one touch handler of every touch event, in the order given.
    void handleTouches(const PlatformTouch* touches, int count);
    // An accelerometer sample in units of g, into eaglAcceleration.
    void accelerated(float x, float y, float z);

    // A point of the view (points) in surface points: ((x - bounds x) / bounds width *
    // m_size width, the same for y). (0, 0) while the view has no bounds.
    void convertPointFromViewToSurface(float x, float y, float& surfaceX, float& surfaceY) const;
    // A rectangle (x, y, width, height): its origin as a point, its size scaled by m_size /
    // bounds size.
    void convertRectFromViewToSurface(const float rect[4], float surface[4]) const;
};

} // namespace Qo
