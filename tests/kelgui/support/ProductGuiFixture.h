#pragma once

// The product's GUI packages (built beside the test program) under the paths the game's host
// names, for suites that build the product's screens and layers from their configuration.

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "Qo/BitmapManager.h"
#include "Qo/Config.h"
#include "Qo/FontManager.h"
#include "Qo/Graphics.h"
#include "gui/support/MovieFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qotest {

class ProductGuiFixture : public MovieFixture {
protected:
    Qo::Graphics graphics{context()};

    ProductGuiFixture() {}
    // Draws on a headless context of that size, for goldens.
    explicit ProductGuiFixture(HeadlessSize size) : MovieFixture(size) {}

    void SetUp() override {
        host->graphics = &graphics;
        MovieFixture::SetUp();
        host->configPath = std::string(QO_GUI_PACKAGES) + "/gui_cfg.qop|";
        host->gfxPath = std::string(QO_GUI_PACKAGES) + "/gui.qop|";
        host->fontPath = host->gfxPath;
        // The product's TrueType font measures and draws through the engine's glyph atlas, which
        // the program makes before the GUI starts.
        Qo::fontManager.construct(context(), 256, 256, false);
    }
    void TearDown() override {
        MovieFixture::TearDown();
        Qo::fontManager.release();
    }

    // Creates the objects of a configuration file of the package (kept for the test's length);
    // a file that does not read fails with the reader's messages.
    ::testing::AssertionResult createFrom(const char* file, cConfigSerializer& serializer) {
        m_Configs.push_back(std::make_unique<Qo::Config>());
        Qo::TextFileMessages messages;
        const std::string name = host->configPath + file;
        if (!m_Configs.back()->loadFromFile(Qo::PureString(name.c_str()), messages, nullptr))
            return ::testing::AssertionFailure()
                   << name << ": " << std::string(messages.text.getText(), size_t(messages.text.getLength()));
        serializer.Create(*m_Configs.back());
        return ::testing::AssertionSuccess();
    }

    // The handler NAME of a handler file; every other object the file made is deleted, and the
    // screen made on the handler owns it. Null (with a failure) when the file or the name is missing.
    GUI::cGUIScreenHandler* handlerFrom(const char* file, const char* name) {
        cConfigSerializer serializer;
        const ::testing::AssertionResult read = createFrom(file, serializer);
        EXPECT_TRUE(read);
        cObjectPtr object = serializer.GetObject(Qo::PureString(name));
        EXPECT_FALSE(object.IsNull()) << name;
        for (int i = 0; i < serializer.m_CreatedObjects.getCount(); ++i)
            if (serializer.m_CreatedObjects[i].object != object.object)
                serializer.m_CreatedObjects[i].Delete();
        serializer.m_CreatedObjects.removeAll();
        return read ? static_cast<GUI::cGUIScreenHandler*>(object.object) : nullptr;
    }

    // The product's start-up file read as the GUI's start-up reads it: its fonts and text material
    // go to the GUI library, so that texts are laid out and coloured. Returns the file for the
    // caller's other settings; a file that does not read fails the test.
    const Qo::Config& preInitProduct() {
        m_Configs.push_back(std::make_unique<Qo::Config>());
        Qo::TextFileMessages messages;
        const std::string name = host->configPath + "preinit.cfg";
        EXPECT_TRUE(m_Configs.back()->loadFromFile(Qo::PureString(name.c_str()), messages, nullptr))
            << name << ": " << std::string(messages.text.getText(), size_t(messages.text.getLength()));
        lib().PreInit(Qo::PureString(host->gfxPath.c_str()), *m_Configs.back());
        return *m_Configs.back();
    }

    // Loads, uploads and post-initialises a screen made on a product movie.
    void bringUp(GUI::cGUIScreen& screen) {
        screen.Initialize(host->loadRepository, &lib(), &scene);
        lib().Initialize(false);
        Qo::bitmapRepository.loadTextures_(nullptr, false);
        lib().Upload();
        screen.PostInitialize();
    }

private:
    std::vector<std::unique_ptr<Qo::Config>> m_Configs;
};

} // namespace qotest
