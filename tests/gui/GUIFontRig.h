#pragma once

// The fixture of the font and text-layout suites: a GUI root whose recording host has a
// graphics context on the recording GL fake and a font path in a temporary folder, where
// font files are written.

#include "gui/support/RecordingHost.h"

#include "Qo/FileSystem.h"
#include "Qo/Graphics.h"

#include "support/FileSystemSupport.h"
#include "support/TestSupport.h"
#include "support/gl/RecordedContext.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qotest {

struct FontRig {
    RecordedContext gl;
    Qo::Graphics graphics{gl.context};
    TempDir dir;
    RecordingHost* host;
    GUIScope scope;

    explicit FontRig(float vertexToPixelScale = 1.0f)
        : host(makeHost(vertexToPixelScale)), scope(host, false) {
        sizeDefaultFileSystem();
    }
    ~FontRig() { Qo::fileSystem_default.closeCached(); }

    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        FILE* f = std::fopen(path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

private:
    RecordingHost* makeHost(float v) {
        RecordingHost* h = new RecordingHost;
        h->context = &gl.context;
        h->graphics = &graphics;
        h->fontPath = dir.path() + "/";
        h->vertexToPixelScale = v;
        return h;
    }
};

} // namespace qotest
