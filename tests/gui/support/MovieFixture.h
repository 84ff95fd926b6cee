#pragma once

// GUI movies on writer-made data: loose model, animation, texture and movie cfg files in a
// temporary folder that is both the host's GUI config path and its GFx path, read through a
// counting file system; the GUI root on a recording context (or, for goldens, a headless one)
// and host, the hook doubles, one engine scene and the program's RTI registry.

#include "GUI/GUI.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "Qo/BitmapManager.h"
#include "Qo/Model.h"
#include "Qo/Scene.h"
#include "Qo/TypeRegistry.h"

#include "gui/support/RTITestClasses.h"
#include "gui/support/RecordingHost.h"
#include "rendering/FlowFixtures.h"
#include "support/FileSystemSupport.h"
#include "support/TestSupport.h"
#include "support/gl/HeadlessGl.h"
#include "support/gl/RecordedContext.h"
#include "writers/GuiModelBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace qotest {

struct HeadlessSize {
    int width, height;
};

class MovieFixture : public testing::Test {
protected:
    MovieFixture() { recorded.emplace(); }
    // Draws on a headless context of that size in place of the recording one.
    explicit MovieFixture(HeadlessSize size) { headless.emplace(size.width, size.height); }

    std::optional<RecordedContext> recorded;
    std::optional<HeadlessGl> headless;
    RepositoryScope repositories;
    TempDir dir;
    CountingFileSystem files;
    std::unique_ptr<GlobalFileSystemScope> global;
    RecordingHost* host = new RecordingHost;
    std::unique_ptr<GUIScope> gui;
    std::unique_ptr<HookRecorder> hooks;
    Qo::Fp::Scene scene;

    void SetUp() override {
        ASSERT_TRUE(!headless || headless->context);
        Qo::TypeInfo::update();
        initializeRTIOnce();
        sizeDefaultFileSystem();
        files.setNMaxOpenedFiles(8);
        global = std::make_unique<GlobalFileSystemScope>(files);
        host->context = &context();
        host->freeTextures = false;
        host->configPath = dir.path() + "/";
        host->gfxPath = dir.path() + "/";
        gui = std::make_unique<GUIScope>(host);
        hooks = std::make_unique<HookRecorder>();
    }
    void TearDown() override {
        lib().Reset();
        hooks.reset();
        gui.reset();
        global.reset();
    }

    Qo::GraphicsContext& context() { return headless ? *headless->context : recorded->context; }

    static cGraphicsLib& lib() { return GUI::gGUI.m_GraphicsLib; }

    void write(const std::string& name, const Bytes& bytes) {
        std::ofstream out(dir.file(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void write(const std::string& name, const std::string& text) {
        write(name, Bytes(text.begin(), text.end()));
    }

    // A layer made from a configuration, brought up as the program does: initialised, the
    // textures its movies named loaded and uploaded, post-initialised, then added to the GUI.
    void bringUpLayer(GUI::cGUILayer* layer) {
        layer->Initialize(host->loadRepository, &lib());
        lib().Initialize(false);
        Qo::bitmapRepository.loadTextures_(nullptr, false);
        lib().Upload();
        layer->PostInitialize();
        GUI::gGUI.AddGUILayer(layer);
    }

    // Reads the movie, loads what it named (the textures its models name after them, as the
    // flow manager does) and post-initialises it, as a screen does.
    Qo::SharedPointer<cGUIQOMovie> load(const std::string& cfg) {
        Qo::SharedPointer<cGUIQOMovie> movie(new cGUIQOMovie());
        movie->Initialize(Qo::PureString(cfg.c_str()), host->loadRepository, &lib(), &scene);
        lib().Initialize(false);
        Qo::bitmapRepository.loadTextures_(nullptr, false);
        lib().Upload();
        movie->PostInitialize();
        return movie;
    }

    // A node of the movie by path, as its class.
    template <class T> static T* node(const Qo::SharedPointer<cGUIQOMovie>& movie, const char* path) {
        return dynamic_cast<T*>(movie->GetNode(Qo::PureString(path)));
    }
};

// A material drawn by a trivial effect, with the GUI's parameters at their defaults.
inline GuiMaterial movieMaterial(const std::string& name, uint32_t priority = 0) {
    GuiMaterial m;
    m.name = name;
    m.effectSource = "technique Main { pass P0 { } pass Restore { } }\n";
    m.priority = priority;
    return m;
}

} // namespace qotest
