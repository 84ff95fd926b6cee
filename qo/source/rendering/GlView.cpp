/*
 * Receives surface, touch and accelerometer events from the platform and keeps them in the form
 * the rest of the engine reads. Touches stay in m_touches from begin to end, and Gamepad::process
 * copies them through the global eaglTouches. surfaceCreated has to come before the first touch,
 * because it sets the factors that scale touch positions.
 */
#include "Qo/GlView.h"

#include <cmath>
#include <cstdio>

#include "Qo/GlDispatch.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Log.h"

namespace Qo {

DynamicArray<EAGLTouch>* eaglTouches = nullptr;
float eaglAcceleration[3] = {0, 0, 0};
int32_t globalTouchId = 0;

// The view created last supplies the touches; the destructor clears the pointer only if it still
// refers to its own list.
GlView::GlView(Display* display) : m_Display(display) {
    eaglTouches = &m_touches;
}

GlView::~GlView() {
    if (eaglTouches == &m_touches)
        eaglTouches = nullptr;
}

void GlView::setBackFrameBuffer() {
    gl->BindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
}

void GlView::surfaceCreated(int pixelWidth, int pixelHeight, float pointWidth, float pointHeight,
                            float scale) {
    m_size[0] = int(std::lround(pointWidth));
    m_size[1] = int(std::lround(pointHeight));
    m_bounds[0] = m_bounds[1] = 0;
    m_bounds[2] = pointWidth;
    m_bounds[3] = pointHeight;
    // Turns points into a fraction of the surface: at scale 2 and 640 pixels, x = 160 becomes 160
    // * 2 / 640 = 0.5. An empty surface gives factor 0 instead of a division by zero.
    m_ootx = pixelWidth > 0 ? scale / float(pixelWidth) : 0;
    m_ooty = pixelHeight > 0 ? scale / float(pixelHeight) : 0;
    if (m_Display) {
        m_Display->width = pixelWidth;
        m_Display->height = pixelHeight;
        m_Display->resized = 1;
    }
    if (log_qo.isEnabled(LogLevel_DEBUG)) {
        char size[96];
        std::snprintf(size, sizeof size, "%gx%g points, %dx%d pixels", double(pointWidth),
                      double(pointHeight), pixelWidth, pixelHeight);
        log_qo.log_(LogLevel_DEBUG, "view surface: %n", size);
    }
}

void GlView::handleTouches(const PlatformTouch* touches, int count) {
    for (int i = 0; i < count; ++i) {
        const PlatformTouch& t = touches[i];
        int entry = 0;
        while (entry < m_touches.getCount() && m_touches[entry].touch != t.touch)
            ++entry;
        const bool known = entry < m_touches.getCount();
        switch (t.phase) {
        case TouchPhase_Began:
            // A fresh id for each new contact lets Gamepad match touches between snapshots even if
            // the platform reuses its touch handle. A touch that begins and ends between two
            // Gamepad::process calls is not seen there.
            m_touches.add(EAGLTouch{t.touch, globalTouchId++, t.x * m_ootx, t.y * m_ooty});
            break;
        case TouchPhase_Moved:
            if (known) {
                m_touches[entry].x = t.x * m_ootx;
                m_touches[entry].y = t.y * m_ooty;
            }
            break;
        case TouchPhase_Ended:
        case TouchPhase_Cancelled:
            if (known)
                m_touches.removeAt(entry);
            break;
        case TouchPhase_Stationary:
            break;
        }
    }
}

// Stored in the device's axes; Gamepad::process does the turning.
void GlView::accelerated(float x, float y, float z) {
    eaglAcceleration[0] = x;
    eaglAcceleration[1] = y;
    eaglAcceleration[2] = z;
}

void GlView::convertPointFromViewToSurface(float x, float y, float& surfaceX, float& surfaceY) const {
    surfaceX = m_bounds[2] > 0 ? (x - m_bounds[0]) / m_bounds[2] * float(m_size[0]) : 0;
    surfaceY = m_bounds[3] > 0 ? (y - m_bounds[1]) / m_bounds[3] * float(m_size[1]) : 0;
}

void GlView::convertRectFromViewToSurface(const float rect[4], float surface[4]) const {
    convertPointFromViewToSurface(rect[0], rect[1], surface[0], surface[1]);
    // A size is only scaled, whereas a position also has the origin of the bounds subtracted.
    surface[2] = m_bounds[2] > 0 ? rect[2] * float(m_size[0]) / m_bounds[2] : 0;
    surface[3] = m_bounds[3] > 0 ? rect[3] * float(m_size[1]) / m_bounds[3] : 0;
}

} // namespace Qo
