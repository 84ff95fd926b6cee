// The texture states of a shown movie's planes drawn through the GUI plane effect on headless
// Mesa, against golden images: original, custom, default while a shared texture loads, the
// custom at the first Process after it loaded, and the originals back after Hide.

#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIQOTexture.h"
#include "GUI/GraphicsLib.h"

#include "Qo/BitmapManager.h"
#include "Qo/EffectMaterial.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/Renderable.h"
#include "Qo/Space.h"
#include "Qo/Texture.h"

#include "gui/support/GoldenImage.h"
#include "gui/support/GuiData.h"
#include "gui/support/MovieFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

using namespace qotest;

constexpr int width = 320, height = 240;

using Movie = Qo::SharedPointer<cGUIQOMovie>;

// Four planes in a row, 64 pixels square, each with a material of its own through the GUI
// plane effect and the original texture (red) on it; "default.tga" is green, "custom.tga"
// blue.
class MoviePlaneGolden : public MovieFixture {
protected:
    MoviePlaneGolden() : MovieFixture(HeadlessSize{width, height}) {}

    std::unique_ptr<Qo::Graphics> graphics;

    void SetUp() override {
        MovieFixture::SetUp();
        graphics = std::make_unique<Qo::Graphics>(context());
        host->graphics = graphics.get();
        const std::string effect = readGuiDataFile("effects/gui_plane.fx");
        ASSERT_FALSE(effect.empty());
        GuiModelDescription d;
        const char* const names[] = {"Plain", "Custom", "Loading", "Cleared"};
        for (int i = 0; i < 4; ++i) {
            GuiNode plane = guiPlane(names[i], 0.4f, 0.4f * width / height, i);
            plane.at(-0.75f + 0.5f * float(i), 0);
            d.root.children.push_back(plane);
            GuiMaterial m;
            m.name = std::string(names[i]) + "Mat";
            m.effectSource = effect;
            m.texture = "orig.tga";
            d.materials.push_back(m);
        }
        write("planes.qom", buildGuiModel(d));
        write("orig.tga", buildGuiTexture(1, 1, {{255, 0, 0, 255}}));
        write("default.tga", buildGuiTexture(1, 1, {{0, 255, 0, 255}}));
        write("custom.tga", buildGuiTexture(1, 1, {{0, 0, 255, 255}}));
    }
    void TearDown() override {
        graphics.reset();
        MovieFixture::TearDown();
    }

    // The planes of the shown movie, in the row's order.
    static std::vector<Qo::Fp::Space*> planesOf(const Movie& movie) {
        std::vector<Qo::Fp::Space*> spaces;
        for (const char* path : {"Root.Plain", "Root.Custom", "Root.Loading", "Root.Cleared"}) {
            auto* plane = node<cGUIQOPlaneNode>(movie, path);
            spaces.push_back(plane ? plane->m_PlaneSpace : nullptr);
        }
        return spaces;
    }

    // Each plane with its own world matrix, over a slate background.
    void drawPlanes(const std::vector<Qo::Fp::Space*>& planes) {
        Qo::gl->ClearColor(0.2f, 0.3f, 0.4f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
        for (Qo::Fp::Space* plane : planes) {
            ASSERT_NE(plane, nullptr);
            draw(*plane);
        }
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    }

    void draw(Qo::Fp::Space& space) {
        Qo::GraphicsContext& ctx = context();
        auto* m = dynamic_cast<Qo::EffectMaterial*>(space.renderable->surface(0)->material());
        ASSERT_NE(m, nullptr);
        float matrices[48];
        const Qo::Matrix_float& world = space.currentWorldMatrix();
        for (int block = 0; block < 3; ++block)
            std::memcpy(matrices + 16 * block, world.m, sizeof world.m);
        const int n = m->begin(ctx, 0);
        ASSERT_GE(n, 1);
        for (int pass = 0; pass < n; ++pass) {
            Qo::PassParameters_* p = m->beginPass(ctx, pass);
            space.renderable->surface(0)->render(*graphics, p, matrices, unsigned(pass));
            m->endPass(ctx, pass);
        }
        m->end(ctx, n);
        ctx.setVertexAttribArrayEnable(0);
    }
};

TEST_F(MoviePlaneGolden, PlanesDrawTheTextureOfTheirStateUntilHideRestoresTheOriginals) {
    write("planes.cfg", "Root = { Class = cGUIQOModelNode\n File = planes.qom\n"
                        "  Plain = { Class = cGUIQOPlaneNode\n Plane = Plain }\n"
                        "  Custom = { Class = cGUIQOPlaneNode\n Plane = Custom }\n"
                        "  Loading = { Class = cGUIQOPlaneNode\n Plane = Loading\n"
                        "              DefaultTextureName = default.tga }\n"
                        "  Cleared = { Class = cGUIQOPlaneNode\n Plane = Cleared } }\n");
    Movie movie = load("planes.cfg");
    // the default texture goes out with the flow manager's upload
    host->uploadRepository.addGraphicsContext(context());
    lib().Upload(host->uploadRepository);
    host->uploadRepository.upload(-1, false);
    movie->Show();
    auto* custom = node<cGUIQOPlaneNode>(movie, "Root.Custom");
    auto* loading = node<cGUIQOPlaneNode>(movie, "Root.Loading");
    auto* cleared = node<cGUIQOPlaneNode>(movie, "Root.Cleared");
    const std::vector<Qo::Fp::Space*> planes = planesOf(movie);

    cGUIQOTexture blue;
    blue.Create(Qo::PureString("custom.tga"), true);
    blue.Upload();
    const int references = blue.GetTexture()->getReferenceCount();
    custom->SetTexture(&blue);
    // a shared texture the game has not filled yet: the default meanwhile
    Qo::SharedPointer<TextureObject> object(new TextureObject);
    cGUIQOTexture pending;
    pending.Set(object);
    loading->SetTexture(&pending);
    // null without a default brings the original back
    cleared->SetTexture(&blue);
    cleared->SetTexture(nullptr);
    EXPECT_EQ(custom->m_TextureState, 2);
    EXPECT_EQ(loading->m_TextureState, 1);
    EXPECT_EQ(cleared->m_TextureState, 0);
    lib().Upload();
    drawPlanes(planes);
    ExpectImage("gui_movie_planes_shown"); // red, blue, green, red

    // filled and uploaded by the game: the custom texture at the next Process
    movie->Process(0.016f);
    EXPECT_EQ(loading->m_TextureState, 1);
    Qo::SharedPointer<Qo::PlaneTexture> yellow(new Qo::PlaneTexture);
    yellow->createPixels(1, 1, Qo::PixelFormat_RGBA8888, 1);
    const uint8_t texel[4] = {255, 255, 0, 255};
    std::memcpy(yellow->pixels, texel, sizeof texel);
    Qo::bitmapRepository.add(*yellow, true);
    Qo::bitmapRepository.updateBitmapManagers();
    yellow->upload(context(), false);
    object->m_Texture = yellow;
    object->m_Uploaded = true;
    movie->Process(0.016f);
    EXPECT_EQ(loading->m_TextureState, 2);
    drawPlanes(planes);
    ExpectImage("gui_movie_planes_loaded"); // red, blue, yellow, red

    // null with a default brings the default back; a forced original is put back over
    // whatever the material holds: the first picture again
    loading->SetTexture(nullptr);
    EXPECT_EQ(loading->m_TextureState, 1);
    blue.SetPlane(planes[3], 0);
    cleared->SetOriginalTexture(true);
    drawPlanes(planes);
    ExpectImage("gui_movie_planes_shown");

    // Hide puts every original back and lets the custom textures go (the spaces stay drawable:
    // their model instance goes back to the library's pool)
    movie->Hide();
    EXPECT_EQ(custom->m_CustomTexture, nullptr);
    EXPECT_EQ(blue.GetTexture()->getReferenceCount(), references);
    drawPlanes(planes);
    ExpectImage("gui_movie_planes_hidden"); // all red
    movie->Show();
    EXPECT_EQ(custom->m_TextureState, 0);
    EXPECT_EQ(loading->m_TextureState, 1);
    movie->Hide();
}

} // namespace
