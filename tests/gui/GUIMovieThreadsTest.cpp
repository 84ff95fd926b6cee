// A movie file read on a loader thread (its planes' default textures loading) while the main
// thread shows, processes and hides another movie of the same models and default texture.
// Run under ThreadSanitizer by the thread stage.

#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"

#include "gui/support/MovieFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace qotest;

class GUIMovieThreads : public MovieFixture {};

TEST_F(GUIMovieThreads, AMovieReadOnALoaderThreadLeavesAShownMovieAlone) {
    GuiModelDescription panel;
    panel.root.children = {guiPlane("Icon", 1, 1, 0), guiDummy("Slot").at(2, 0, 0)};
    panel.materials = {movieMaterial("IconMat", 5)};
    write("panel.qom", buildGuiModel(panel));
    write("shared.tga", buildGuiTexture(1, 1, {{0, 255, 0, 255}}));
    write("own.tga", buildGuiTexture(2, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}));
    const std::string body =
        "  Icon = { Class = cGUIQOPlaneNode\n Plane = Icon\n DefaultTextureName = %\n }\n"
        "  Badge = { Class = cGUIQOModelNode\n File = panel.qom\n PosDummy = Slot }\n";
    auto movieText = [&](const std::string& texture, const std::string& extra) {
        std::string b = body;
        b.replace(b.find('%'), 1, texture);
        return "Root = { Class = cGUIQOModelNode\n File = panel.qom\n" + b + extra + "}\n";
    };
    // Both movies' "Icon" planes share one default texture: its count changes on both threads.
    write("shown.cfg", movieText("shared.tga", ""));
    write("loading.cfg",
          movieText("shared.tga",
                    "  Own = { Class = cGUIQOPlaneNode\n Plane = Icon\n DefaultTextureName = own.tga\n }\n"));

    Qo::SharedPointer<cGUIQOMovie> shown = load("shown.cfg");
    lib().Upload(host->uploadRepository);

    std::atomic<bool> done{false};
    std::atomic<int> read{0};
    std::thread loader([&] {
        std::vector<cGUIQOMovie*> movies;
        for (int i = 0; i < 8; ++i) {
            auto* movie = new cGUIQOMovie();
            movie->Initialize(Qo::PureString("loading.cfg"), host->loadRepository, &lib(), &scene);
            if (movie->m_Root)
                ++read;
            movies.push_back(movie);
        }
        for (cGUIQOMovie* movie : movies)
            delete movie; // never shown: leaves the pending uploads on its own thread
        done = true;
    });
    int cycles = 0;
    while (!done || cycles < 4) {
        shown->Show();
        shown->Process(0.016f);
        shown->Hide();
        ++cycles;
    }
    loader.join();
    EXPECT_EQ(read, 8);
    // the shown movie's default texture went out with the first upload; the loader's left
    EXPECT_EQ(lib().m_PendingTextureUploads.getCount(), 0);
    shown->Show();
    EXPECT_EQ(node<cGUIQOPlaneNode>(shown, "Root.Icon")->m_TextureState, 1);
    shown->Hide();
}

} // namespace
