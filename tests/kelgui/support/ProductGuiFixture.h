#pragma once

// The product's GUI packages (built beside the test program) under the paths the game's host
// names, for suites that build the product's screens and layers from their configuration.

#include "App/StringTable.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/KELMenuObject.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxLayer.h"
#include "KEL_GUI/VAVOZIParamHolder.h"
#include "Qo/BitmapManager.h"
#include "Qo/Camera.h"
#include "Qo/Config.h"
#include "Qo/FileSystem.h"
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
        m_Layers.removeAll();
        if (m_MenuBackground)
            m_MenuBackground->Hide();
        m_MenuBackground = Qo::SharedPointer<cGUIQOMovie>();
        if (m_TextsInUse)
            StringTable::sInstance = m_SavedTexts;
        MovieFixture::TearDown();
        Qo::fontManager.release();
    }

    // The game's English texts, read from their source in the data folder into TEXTS.
    static ::testing::AssertionResult loadProductTexts(StringTable& texts) {
        Qo::FileSystem_General files;
        files.setNMaxOpenedFiles(2);
        const std::string name = std::string(QO_GUI_DATA) + "/strings/gui_eng.lst";
        Qo::InputStream* stream = files.eopen(Qo::PureString(name.data(), int(name.size())));
        if (!stream)
            return ::testing::AssertionFailure() << "cannot open " << name;
        texts.initialize();
        const bool ok = texts.load(*stream);
        files.close(*stream);
        texts.sort();
        if (!ok)
            return ::testing::AssertionFailure() << "cannot read " << name;
        return ::testing::AssertionSuccess();
    }
    // The game's English texts, read from their source in the data folder, made the game's string
    // table for the test's length (captions and choosers look their keys up in it).
    ::testing::AssertionResult useProductTexts() {
        if (::testing::AssertionResult read = loadProductTexts(host->texts); !read)
            return read;
        if (!m_TextsInUse)
            m_SavedTexts = StringTable::sInstance;
        m_TextsInUse = true;
        StringTable::sInstance = &host->texts;
        return ::testing::AssertionSuccess();
    }

    // The game's texts and start-up file, and a display of that size with the pixels per menu unit
    // (its height over the camera's 2.4 units) and the font scale the game's host works out; each
    // screen comes in with its first element lit, as the start-up file sets it.
    void useProductDisplay(HeadlessSize size) {
        ASSERT_TRUE(useProductTexts());
        preInitProduct();
        host->width = size.width;
        host->height = size.height;
        host->vertexToPixelScale = float(size.height) / 2.4f;
        host->fontScale = cVAVOZIParamHolder::FontScaleFor(host->width, host->height, 1.0f, 1.0f);
        GUI::gGUI.m_FocusShownFromStart = true;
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

    // The message-box layer the product's layers file makes, brought up as the program does and kept
    // for the test's length (the test takes it down); null (with a failure) when the file makes none.
    cGUIMsgBoxLayer* productMsgBoxLayer() {
        cGUIMsgBoxLayer* layer = productLayer<cGUIMsgBoxLayer>();
        if (layer != nullptr)
            bringUpLayer(layer);
        return layer;
    }

    // The layer of class L the product's layers file makes, kept for the test's length and not yet
    // brought up; null (with a failure) when the file makes none.
    template <class L> L* productLayer() {
        const std::string layers = host->configPath + "layers.cfg";
        GUI::cGUILayer::CreateLayersFrom(Qo::PureString(layers.c_str()), m_Layers);
        L* layer = nullptr;
        for (int i = 0; i < m_Layers.getCount(); ++i)
            if (m_Layers[i]->GetClass() == &L::s_ClassRTI)
                layer = static_cast<L*>(m_Layers[i].get());
        EXPECT_NE(layer, nullptr) << "the layers file makes no "
                                  << std::string(L::s_ClassRTI.GetName().getText(),
                                                 size_t(L::s_ClassRTI.GetName().getLength()));
        return layer;
    }

    // Loads, uploads and post-initialises a screen made on a product movie.
    void bringUp(GUI::cGUIScreen& screen) {
        screen.Initialize(host->loadRepository, &lib(), &scene);
        lib().Initialize(false);
        Qo::bitmapRepository.loadTextures_(nullptr, false);
        lib().Upload();
        screen.PostInitialize();
    }

    // The program's frame of what the GUI's scene shows (planes, texts, widget parts such as slider
    // thumbs, in the scene's own order) through the menus' camera, "Cam_GUI" of the main menu's
    // background, fitted to the host's display and the orientation as the screen layer fits it.
    void drawThroughMenuCamera(int orientation) {
        if (!m_MenuBackground) {
            // shown in a scene of its own, never drawn: its model holds the camera only once shown
            m_MenuBackground = Qo::SharedPointer<cGUIQOMovie>(new cGUIQOMovie());
            m_MenuBackground->Initialize(Qo::PureString("main_menu_bg.cfg"), host->loadRepository, &lib(),
                                         &m_BackgroundScene);
            lib().Initialize(false);
            Qo::bitmapRepository.loadTextures_(nullptr, false);
            lib().Upload();
            m_MenuBackground->PostInitialize();
            m_MenuBackground->Show();
        }
        cGUIQOModelNode* model =
            m_MenuBackground ? cGUIQOMovieNode::AsModelNode(m_MenuBackground->m_Root) : nullptr;
        auto* source = model
                           ? dynamic_cast<Qo::Fp::Camera*>(model->FindSpaceByName(Qo::PureString("Cam_GUI")))
                           : nullptr;
        ASSERT_NE(source, nullptr) << "the menu background has no camera";
        // as the program's frame: the texts laid out since the last upload get their quads and the
        // glyphs rasterised meanwhile reach the font atlas
        lib().Upload();
        Qo::fontManager.step();
        cKELRenderCamera camera;
        Qo::Fp::Camera* previous = scene.camera;
        scene.camera = camera.Setup(source, false, orientation, host->width, host->height);
        scene.updateOn(context());
        scene.render(graphics, Qo::RenderFlags());
        scene.camera = previous;
    }

private:
    std::vector<std::unique_ptr<Qo::Config>> m_Configs;
    Qo::Fp::Scene m_BackgroundScene;
    Qo::SharedPointer<cGUIQOMovie> m_MenuBackground;
    GUI::tGUILayerList m_Layers;
    StringTable* m_SavedTexts = nullptr;
    bool m_TextsInUse = false;
};

} // namespace qotest
