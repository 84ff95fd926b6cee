// Untrusted GUI movie files: the input is "movie.cfg", read into a movie (node classes only)
// that is post-initialised, shown, processed, hidden, cloned and destroyed. No model file
// exists, so every node that binds a model part stays inert; the graphics library forgets the
// names the file registered after each input.

#include "GUI/GUI.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "Qo/FileSystem.h"
#include "Qo/Loadable.h"
#include "Qo/Scene.h"
#include "Qo/SimpleMemoryFileSystem.h"
#include "gui/support/RTITestClasses.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    qotest::initializeRTIOnce();
    Qo::Log::update();
    Qo::log.setLevel(Qo::LogLevel_NONE);
    Qo::SimpleMemoryFileSystem fs;
    fs.setNMaxOpenedFiles(4);
    Qo::SimpleMemoryFileSystem::Node& node = fs.files.add();
    node.name = Qo::String("movie.cfg");
    node.data = data;
    node.length = int(size);
    Qo::FileSystem* previous = Qo::fileSystem;
    Qo::fileSystem = &fs;
    {
        Qo::Fp::Scene scene;
        Qo::LoadRepository repository;
        cGraphicsLib& lib = GUI::gGUI.m_GraphicsLib;
        Qo::SharedPointer<cGUIQOMovie> movie(new cGUIQOMovie());
        movie->Initialize(Qo::PureString("movie.cfg"), repository, &lib, &scene);
        if (movie->GetNode(Qo::PureString("Root")))
            fuzzReached();
        movie->PostInitialize();
        for (int i = 0; i < 2; ++i) {
            movie->Show();
            movie->Process(0.5f);
            movie->Hide();
        }
        Qo::SharedPointer<cGUIQOMovie> clone(movie->Clone());
        clone->Show();
        clone->Process(0.5f);
        clone = nullptr; // destroyed while shown
        movie->GetNode(Qo::PureString("Root.A.B"));
        movie = nullptr;
        lib.Reset();
    }
    Qo::fileSystem = previous;
    return 0;
}
