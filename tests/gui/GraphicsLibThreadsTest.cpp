// The flow manager's loader thread names new files and loads them into the graphics library
// while the main thread takes and returns models, text objects and textures of loaded nodes.
// Run under ThreadSanitizer by the thread stage.

#include "GUI/GUI.h"
#include "GUI/GUIQOTexture.h"
#include "GUI/GraphicsLib.h"
#include "GUI/RenderableTextObject.h"

#include "Qo/Config.h"
#include "Qo/TypeRegistry.h"

#include "gui/support/ConfigFixtures.h"
#include "gui/support/RecordingHost.h"
#include "rendering/FlowFixtures.h"
#include "support/FileSystemSupport.h"
#include "support/ModelTestKinds.h"
#include "support/TestSupport.h"
#include "writers/ModelWriter.h"
#include "writers/TextureFileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace graphics_lib_threads_test {

namespace {

using namespace qotest;

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(GraphicsLibThreads, ALoaderThreadLoadsNewFilesWhileTheMainThreadCyclesPooledObjects) {
    Qo::TypeInfo::update();
    sizeDefaultFileSystem();
    RepositoryScope repositories;
    TempDir dir;
    constexpr int fileCount = 12;
    ModelWriter w;
    w.root = transformable("R", nullptr, {transformable("A"), transformable("B")});
    const Bytes model = w.build();
    for (int i = 0; i < fileCount; ++i)
        writeFile(dir.file("m" + std::to_string(i) + ".qom"), model);
    writeFile(dir.file("t.qot"), qotPlaneFile(22, 2, 2, 1, TextureBytes(16, 3)));

    // no graphics context: uploads are the main thread's alone and not what is shared here
    auto* host = new RecordingHost;
    host->gfxPath = dir.path() + "/";
    GUIScope gui(host);
    cGraphicsLib& lib = GUI::gGUI.m_GraphicsLib;
    Qo::Config cfg;
    ASSERT_TRUE(loadText(cfg,
                         "Models = { File = m0.qom CopyFlags = 1 CopyMaterial = 0 NoReload = 0 Num = 2 }\n"
                         "Textures = t.qot\n"));
    lib.PreInit(Qo::PureString(host->gfxPath.c_str()), cfg);
    lib.Initialize(false);
    lib.Upload();
    lib.PostInitialize();
    ASSERT_EQ(lib.m_PreloadedTextures.getCount(), 1);
    ASSERT_TRUE(lib.m_PreloadedTextures[0]->IsLoaded());

    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 1; i < fileCount; ++i) {
            const std::string name = "m" + std::to_string(i) + ".qom";
            lib.FindModelNode(Qo::PureString(name.c_str()));
            lib.Initialize(false);
        }
        done = true;
    });

    int cycles = 0;
    int loadedSeen = 0;
    while (!done || cycles < 50) {
        // models of every node loaded so far
        const int nodes = lib.GetModelNodeCount();
        loadedSeen = 0;
        for (int node = 0; node < nodes; ++node) {
            if (!lib.IsModelNodeLoaded(node))
                continue;
            ++loadedSeen;
            cGraphicsLib::sModelRef a = lib.GetModel(node);
            cGraphicsLib::sModelRef b = lib.GetModel(node);
            ASSERT_NE(a.m_Instance, nullptr);
            ASSERT_NE(b.m_Instance, nullptr);
            ASSERT_NE(a.m_Instance, b.m_Instance);
            lib.ReleaseModel(b);
            lib.ReleaseModel(a);
        }
        // text objects
        cRenderableTextObject* text = lib.GetTextObject(cycles % 3, cycles % 2 == 0);
        ASSERT_TRUE(text->m_InUse);
        text->Release();
        // textures
        cGUIQOTexture texture;
        texture.Create(*lib.m_PreloadedTextures[0]);
        texture.Upload();
        texture.Destroy();
        ++cycles;
    }
    loader.join();
    EXPECT_EQ(lib.GetModelNodeCount(), fileCount);
    for (int node = 0; node < fileCount; ++node)
        EXPECT_TRUE(lib.IsModelNodeLoaded(node)) << node;
    EXPECT_EQ(lib.m_TextObjects.getCount(), 6);
    lib.Reset();
}

} // namespace

} // namespace graphics_lib_threads_test
