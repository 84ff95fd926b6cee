/*
 * Fills the main frame buffer with one fixed colour whenever a graphics context exists, and
 * reports the first time it did.
 */
#include "App/FirstScreenStandIn.h"

#include <cstdio>

#include "App/Application.h"
#include "App/DisplayManager.h"

#include "Qo/Color.h"
#include "Qo/Graphics.h"
#include "Qo/GraphicsContext.h"
#include "Qo/SharedConstants.h"

void FirstScreenStandIn::render() {
    if (!displayManager.graphicsContext)
        return;
    const unsigned char* c = Qo::Constants::firstScreenColour;
    displayManager.setMainFrameBuffer();
    displayManager.graphics->setClearColor(Qo::ColorRgba4u8{c[0], c[1], c[2], c[3]});
    displayManager.graphics->clear(7);
    // Back to transparent black, so that a later clear does not inherit the screen's colour.
    displayManager.graphics->setClearColor(Qo::ColorRgba4u8{0, 0, 0, 0});
    if (!announced) {
        announced = true;
        std::printf("first screen, frame %u\n", appDelegate ? appDelegate->frameNumber + 1 : 0u);
        std::fflush(stdout);
    }
}
