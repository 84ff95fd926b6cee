#pragma once

// A graphics context built on the recording GL fake (its view a NullView), for tests that
// check the GL calls of engine code. The construction's calls stay recorded.

#include "Qo/GraphicsContext.h"
#include "support/gl/GlRecorder.h"
#include "support/gl/NullView.h"

namespace qotest {

inline Qo::DisplayConfig displayConfig(int width, int height) {
    Qo::DisplayConfig config;
    config.width = width;
    config.height = height;
    return config;
}

struct RecordedContext {
    GlRecorder gl;
    Qo::Display display;
    Qo::GraphicsContext context;

    // `extensions`: what the fake lists for GL_EXTENSIONS when the context probes it.
    explicit RecordedContext(const char* extensions = "", int width = 200, int height = 100)
        : display(displayConfig(width, height)), context(display, viewWith(extensions)) {}

private:
    NullView* viewWith(const char* extensions) {
        gl.extensions = extensions;
        return new NullView(&display);
    }
};

} // namespace qotest
