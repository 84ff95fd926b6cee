#pragma once

// The GUI root drawing on a headless context, for goldens: writer-made files in a temporary
// folder that is the host's font, config and GFx path, one engine scene and one movie.

#include "GUI/GUI.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GraphicsLib.h"
#include "Qo/EffectMaterial.h"
#include "Qo/FileSystem.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/Scene.h"
#include "Qo/TypeRegistry.h"

#include "gui/support/GuiData.h"
#include "gui/support/GuiTextMaterial.h"
#include "gui/support/RTITestClasses.h"
#include "gui/support/RecordingHost.h"
#include "rendering/FlowFixtures.h"
#include "support/FileSystemSupport.h"
#include "support/ModelFixture.h"
#include "support/TestSupport.h"
#include "support/gl/HeadlessGl.h"
#include "writers/GuiFontWriter.h"
#include "writers/GuiModelBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace qotest {

// A flat colour whose coverage fades by the owner's ramps in the plane's local x and y: coverage is
// 1 - clamp(M - N x) and 1 - clamp(Q - P x) per axis.
inline const char* const kFadeRampEffect =
    "precision mediump float;\n"
    "uniform vec4 color;\n"
    "uniform vec4 fadeHorizontal;\n"
    "uniform vec4 fadeVertical;\n"
    "varying vec2 lp;\n"
    "// QOBEGIN mainVS\n"
    "attribute vec3 pos;\n"
    "uniform mat4 worldViewProjection;\n"
    "void main() { lp = pos.xy; gl_Position = vec4(pos, 1.0) * worldViewProjection; }\n"
    "// QOEND\n"
    "// QOBEGIN mainFS\n"
    "float ramp(float x, vec4 f) {\n"
    "    return (1.0 - clamp(f.x - f.y * x, 0.0, 1.0)) * (1.0 - clamp(f.w - f.z * x, 0.0, 1.0));\n"
    "}\n"
    "void main() { gl_FragColor = vec4(color.rgb, ramp(lp.x, fadeHorizontal) * ramp(lp.y, fadeVertical)); }\n"
    "// QOEND\n"
    "technique Main {\n"
    "  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainFS();\n"
    "            BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha); BlendEnable = true; DepthTestEnable = false; "
    "}\n"
    "  pass Restore { BlendEnable = false; DepthTestEnable = true; }\n"
    "}\n";

class HeadlessGuiFixture : public ModelFixture {
protected:
    HeadlessGuiFixture(int width, int height, float vertexToPixelScale)
        : headless(width, height), scale(vertexToPixelScale), yStretch(float(width) / float(height)) {}

    RepositoryScope repositories;
    HeadlessGl headless;
    float scale;
    // Clip space is 2 units across the width and 2 down the height: y is stretched to keep
    // pixels square.
    float yStretch;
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

    // One renderable through every pass of its material at its world matrix.
    template <class R>
    void drawRenderable(R& renderable, Qo::EffectMaterial& m, const Qo::Matrix_float& world) {
        Qo::GraphicsContext& ctx = *headless.context;
        float matrices[48];
        for (int block = 0; block < 3; ++block)
            std::memcpy(matrices + 16 * block, world.m, sizeof world.m);
        for (int column = 0; column < 4; ++column)
            matrices[32 + 4 * column + 1] *= yStretch;
        const int n = m.begin(ctx, 0);
        ASSERT_GE(n, 1);
        for (int pass = 0; pass < n; ++pass) {
            Qo::PassParameters_* p = m.beginPass(ctx, pass);
            renderable.render(*graphics, p, matrices, unsigned(pass));
            m.endPass(ctx, pass);
        }
        m.end(ctx, n);
        ctx.setVertexAttribArrayEnable(0);
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    }

    // The kit's font and the product's text material, so that the text nodes draw.
    bool loadTextSupport() {
        const GuiFont font = dejaVuSansGuiFont(32);
        if (font.pixels.empty())
            return false;
        write("dejavu.qofnt", writeGuiFont(font));
        lib().m_FontStorage.CreateQOFont(Qo::PureString("dejavu.qofnt"));
        GuiModelDescription d;
        d.root.children = {guiTextRectangle("Text", 1, 1)};
        const GuiMaterial text = guiTextMaterial();
        d.materials = {text};
        write("text.qom", buildGuiModel(d));
        write("text.cfg", "Root = { Class = cGUIQOModelNode\n File = text.qom }\n");
        loadMovie("text.cfg");
        cGUIQOMovieNodeOwner root;
        root.Set(movie, Qo::PureString("Root"));
        Qo::Material* material = root.AsModel()->findMaterialByName(Qo::PureString("GuiText"));
        if (material == nullptr)
            return false;
        lib().m_TextMaterials.add().m_Material = material;
        return true;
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
