#pragma once

// The GUI root drawing on a headless context, for goldens: writer-made files in a temporary
// folder that is the host's font, config and GFx path, one engine scene and one movie.

#include "GUI/GUI.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GraphicsLib.h"
#include "Qo/FileSystem.h"
#include "Qo/Graphics.h"
#include "Qo/Scene.h"
#include "Qo/TypeRegistry.h"

#include "gui/support/GuiData.h"
#include "gui/support/RTITestClasses.h"
#include "gui/support/RecordingHost.h"
#include "rendering/FlowFixtures.h"
#include "support/FileSystemSupport.h"
#include "support/ModelFixture.h"
#include "support/TestSupport.h"
#include "support/gl/HeadlessGl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace qotest {

class HeadlessGuiFixture : public ModelFixture {
protected:
    HeadlessGuiFixture(int width, int height, float vertexToPixelScale)
        : headless(width, height), scale(vertexToPixelScale) {}

    RepositoryScope repositories;
    HeadlessGl headless;
    float scale;
    std::unique_ptr<Qo::Graphics> graphics;
    TempDir dir;
    std::unique_ptr<GUIScope> gui;
    RecordingHost* host = nullptr;
    Qo::Fp::Scene scene;
    Qo::SharedPointer<cGUIQOMovie> movie;

    static cGraphicsLib& lib() { return GUI::gGUI.m_GraphicsLib; }

    void write(const std::string& name, const std::string& bytes) {
        std::ofstream out(dir.file(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    void write(const std::string& name, const Bytes& bytes) {
        write(name, std::string(bytes.begin(), bytes.end()));
    }

    void SetUp() override {
        ModelFixture::SetUp();
        ASSERT_NE(headless.context, nullptr);
        Qo::TypeInfo::update();
        initializeRTIOnce();
        sizeDefaultFileSystem();
        graphics = std::make_unique<Qo::Graphics>(*headless.context);
        host = new RecordingHost;
        host->context = headless.context;
        host->graphics = graphics.get();
        host->freeTextures = false;
        host->vertexToPixelScale = scale;
        host->fontPath = dir.path() + "/";
        host->configPath = dir.path() + "/";
        host->gfxPath = dir.path() + "/";
        gui = std::make_unique<GUIScope>(host);
    }
    void TearDown() override {
        if (movie)
            movie->Hide();
        movie = Qo::SharedPointer<cGUIQOMovie>();
        lib().m_TextMaterials.removeAll();
        lib().Reset();
        gui.reset();
        Qo::fileSystem_default.closeCached();
        ModelFixture::TearDown();
    }

    // Reads, uploads, post-initialises and shows the movie.
    void loadMovie(const std::string& cfg) {
        movie = Qo::SharedPointer<cGUIQOMovie>(new cGUIQOMovie());
        movie->Initialize(Qo::PureString(cfg.c_str()), host->loadRepository, &lib(), &scene);
        lib().Initialize(false);
        lib().Upload();
        movie->PostInitialize();
        movie->Show();
    }
    // Brings the world matrices under the movie's "Root" model up to date.
    void validateRoot() {
        cGUIQOMovieNodeOwner root;
        root.Set(movie, Qo::PureString("Root"));
        static_cast<cGUIQOModelNode*>(root.m_Node)->ValidateWorldMatrix();
    }
};

} // namespace qotest
