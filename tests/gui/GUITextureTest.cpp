// GUI textures on the recording GL fake: repository references, file names, the managed
// re-upload and textures shared through a TextureObject.

#include "GUI/GUI.h"
#include "GUI/GUIQOTexture.h"

#include "Qo/BitmapManager.h"
#include "Qo/FileSystem.h"
#include "Qo/Texture.h"

#include "gui/support/RecordingHost.h"
#include "rendering/FlowFixtures.h"
#include "support/FileSystemSupport.h"
#include "support/LogLines.h"
#include "support/TestSupport.h"
#include "support/gl/RecordedContext.h"
#include "writers/PackageWriter.h"
#include "writers/TextureFileWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qotest;

// Copies by the stored length, not up to a terminator. A null text becomes "", because building a
// std::string from null is undefined; that relies on the length being 0 in that case.
std::string textOf(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// A "gui.qop" with two 2 x 2 textures, the GFx path pointing into it, and the GUI root
// initialised on a recording context.
class GUITexture : public testing::Test {
protected:
    // Members are destroyed in reverse order, so the recording context declared first outlives the
    // repositories, the directory and the GUI scope, and GL calls made while those go still have a
    // context.
    RecordedContext gl;
    RepositoryScope repositories;
    TempDir dir;
    // A raw pointer that nothing in the fixture deletes. It is passed to GUIScope in SetUp, and
    // full() keeps reading gfxPath through it for the rest of the test.
    RecordingHost* host = new RecordingHost;
    std::unique_ptr<GUIScope> gui;

    void SetUp() override {
        sizeDefaultFileSystem();
        PackageWriter package;
        package.add("a.qot", qotPlaneFile(22, 2, 2, 1, TextureBytes(16, 7)));
        package.add("b.qot", qotPlaneFile(22, 2, 2, 1, TextureBytes(16, 9)));
        ASSERT_TRUE(package.write(dir.file("gui.qop")));
        host->context = &gl.context;
        host->freeTextures = false;
        // The trailing bar makes plain concatenation name an entry of the package: the path plus
        // "a.qot" gives "...gui.qop|a.qot".
        host->gfxPath = dir.file("gui.qop|");
        gui = std::make_unique<GUIScope>(host);
        // Drops the calls recorded while the GUI initialised, so each test counts glTexImage2D and
        // glDeleteTextures from 0.
        gl.gl.clear();
    }
    void TearDown() override {
        GUI::gGUI.m_GraphicsLib.Reset(); // while the context is there
        gui.reset();
        // Runs before the members are destroyed, so cached files are closed while the temporary
        // directory still exists.
        Qo::fileSystem_default.closeCached();
    }
    std::string full(const std::string& name) const { return host->gfxPath + name; }
    // A run-time texture in a repository slot, as the game makes an avatar.
    static Qo::PlaneTexture* avatar(unsigned char value) {
        auto* texture = new Qo::PlaneTexture();
        texture->createPixels(2, 2, Qo::PixelFormat_RGBA8888, 1);
        // Four RGBA8888 pixels of 4 bytes make the 16 bytes filled here. A change of size or
        // format in createPixels needs a matching count.
        std::fill(texture->pixels, texture->pixels + 16, value);
        Qo::bitmapRepository.add(*texture, true);
        return texture;
    }
    // A handle counts as registered when its resource entry names the graphics library's managed
    // list as its handler; the tests use this to see registration apart from uploading.
    static bool managed(cGUIManagedGraphicsResource* resource) {
        return resource->GetHandler() == &GUI::gGUI.m_GraphicsLib.m_ManagedResources;
    }
};

// Traces the reference count through the life of a shared slot: 3 with both handles, 2 after the
// first Destroy. The second Destroy takes the texture out of the repository too, although the
// repository held a reference of its own.
TEST_F(GUITexture, TwoHandlesShareOneRepositoryTextureUntilTheLastGoes) {
    cGUIQOTexture first, second;
    first.Create(Qo::PureString("a.qot"), true);
    second.Create(Qo::PureString("a.qot"), true);
    ASSERT_NE(first.GetTexture(), nullptr);
    Qo::Texture* texture = first.GetTexture();
    EXPECT_EQ(second.GetTexture(), texture);
    EXPECT_EQ(first.m_RepositoryIndex, second.m_RepositoryIndex);
    EXPECT_EQ(textOf(texture->name), full("a.qot"));
    EXPECT_EQ(texture->getReferenceCount(), 3); // the repository's and the two handles'

    first.Destroy();
    EXPECT_EQ(texture->getReferenceCount(), 2);
    EXPECT_GE(Qo::bitmapRepository.findTexture(Qo::PureString(full("a.qot").c_str())), 0);
    // Destroy also resets the handle's own index, so -1 means "no slot" for a handle as it does
    // for findTexture.
    EXPECT_EQ(first.m_RepositoryIndex, -1);

    second.Destroy();
    EXPECT_EQ(Qo::bitmapRepository.findTexture(Qo::PureString(full("a.qot").c_str())), -1);
    EXPECT_EQ(second.GetTexture(), nullptr);
}

// The GFx path is put in front only when the name has no slash, backslash or bar. One of these
// marks the name as a path already, and it is then looked up unchanged.
TEST_F(GUITexture, PlainNamesGetTheGFxPathAndPathsStayAsTheyAre) {
    struct Case {
        std::string name, expected;
    } cases[] = {
        {"c.qot", full("c.qot")},
        {"menu/c.qot", "menu/c.qot"},
        {"menu\\c.qot", "menu\\c.qot"},
        {"other.qop|c.qot", "other.qop|c.qot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cGUIQOTexture handle;
        handle.Create(Qo::PureString(c.name.c_str()), false); // a named slot, loaded later
        ASSERT_GE(handle.m_RepositoryIndex, 1);
        EXPECT_EQ(handle.m_RepositoryIndex,
                  Qo::bitmapRepository.findTexture(Qo::PureString(c.expected.c_str())));
        // With false as the second argument, Create reserves the slot under the resolved name but
        // reads no file, so there is an index and no texture yet.
        EXPECT_EQ(handle.GetTexture(), nullptr);
    }
}

TEST_F(GUITexture, AFileNoLoaderReadsLeavesTheHandleEmptyAndTheRepositoryAlone) {
    LogLines lines(log_guigfx);
    // The count is taken before Create so that a slot left behind by the failed load would show up
    // as a difference.
    const int before = Qo::bitmapRepository.nTextures();
    cGUIQOTexture handle;
    handle.Create(Qo::PureString("absent.qot"), true);
    EXPECT_FALSE(handle.IsLoaded());
    EXPECT_EQ(handle.m_RepositoryIndex, -1);
    EXPECT_EQ(Qo::bitmapRepository.nTextures(), before);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find("absent.qot"), std::string::npos);
    handle.Upload(); // nothing to upload, nothing registered
    EXPECT_FALSE(managed(&handle.m_ResourceInterface));
}

// Removal deletes the GL texture and clears m_Uploaded but leaves the entry in the managed list.
// That is why the library's Upload, which is not told about this handle, can bring the texture
// back; only Destroy unregisters it.
TEST_F(GUITexture, TheManagedEntryUploadsTheTextureAgainAfterARemoval) {
    cGUIQOTexture handle;
    handle.Create(Qo::PureString("a.qot"), true);
    handle.Upload();
    EXPECT_EQ(gl.gl.count("glTexImage2D"), 1);
    EXPECT_TRUE(managed(&handle.m_ResourceInterface));
    handle.Upload(); // once only
    EXPECT_EQ(gl.gl.count("glTexImage2D"), 1);

    handle.m_ResourceInterface.RemoveFrom(gl.context);
    EXPECT_EQ(gl.gl.count("glDeleteTextures"), 1);
    EXPECT_FALSE(handle.m_Uploaded);
    GUI::gGUI.m_GraphicsLib.Upload();
    EXPECT_EQ(gl.gl.count("glTexImage2D"), 2);
    EXPECT_TRUE(handle.m_Uploaded);

    handle.Destroy();
    EXPECT_EQ(gl.gl.count("glDeleteTextures"), 2);
    EXPECT_FALSE(managed(&handle.m_ResourceInterface));
}

TEST_F(GUITexture, BeforeTheGUIIsInitialisedAHandleRegistersWithoutUploading) {
    // Only the flag is cleared; the context and the library stay as SetUp left them, so the
    // missing glTexImage2D call is due to the flag alone.
    GUI::gGUI.m_Initialised = false;
    cGUIQOTexture handle;
    handle.Create(Qo::PureString("a.qot"), true);
    handle.Upload();
    EXPECT_EQ(gl.gl.count("glTexImage2D"), 0);
    EXPECT_TRUE(managed(&handle.m_ResourceInterface));
    // The entry reports itself as uploaded although no GL call was made.
    EXPECT_TRUE(handle.m_ResourceInterface.IsUploaded());
}

TEST_F(GUITexture, ASharedObjectWithoutTextureIsNotLoadedUntilTheGameFillsIt) {
    Qo::SharedPointer<TextureObject> object(new TextureObject);
    cGUIQOTexture handle;
    handle.Set(object);
    EXPECT_FALSE(handle.IsLoaded());
    handle.Upload(); // nothing yet
    EXPECT_FALSE(managed(&handle.m_ResourceInterface));

    object->m_Texture = avatar(5);
    // The game's side is played by hand: the object's texture is uploaded first and the object's
    // flag set after it, before the handle is asked anything.
    object->m_Texture->upload(gl.context, false);
    object->m_Uploaded = true;
    EXPECT_TRUE(handle.IsLoaded());
    EXPECT_EQ(handle.GetTexture(), object->m_Texture.get());
    // The handle gets no second Upload call after the object is filled, yet by now it is marked
    // uploaded and registered.
    EXPECT_TRUE(handle.m_Uploaded);
    EXPECT_TRUE(managed(&handle.m_ResourceInterface));
    handle.Destroy();
    EXPECT_TRUE(object->m_Texture); // the object still holds its texture
}

TEST_F(GUITexture, RemovingDropsASharedTextureAndTheNextUploadTakesTheCurrentOne) {
    Qo::SharedPointer<TextureObject> object(new TextureObject);
    object->m_Texture = avatar(5);
    cGUIQOTexture handle;
    handle.Set(object);
    Qo::PlaneTexture* old = object->m_Texture.get();
    EXPECT_EQ(handle.GetTexture(), old);
    EXPECT_TRUE(handle.m_Uploaded);

    // The handle has to let go of the shared texture before the object destroys it; otherwise it
    // would go on showing the old avatar after the replacement.
    handle.RemoveFrom();
    EXPECT_EQ(handle.GetTexture(), nullptr);
    // the game replaces the avatar
    object->DestroyTexture();
    object->m_Texture = avatar(6);
    handle.Upload();
    EXPECT_EQ(handle.GetTexture(), object->m_Texture.get());
    EXPECT_TRUE(handle.m_Uploaded);
    handle.Destroy();
}

TEST_F(GUITexture, ACopyTakesAReferenceAndUploadsWhenTheOriginalDid) {
    cGUIQOTexture original;
    original.Create(Qo::PureString("b.qot"), true);
    original.Upload();
    cGUIQOTexture copy(original);
    EXPECT_EQ(copy.GetTexture(), original.GetTexture());
    EXPECT_TRUE(copy.m_Uploaded);
    // The three references are those of the repository, the original and the copy.
    EXPECT_EQ(original.GetTexture()->getReferenceCount(), 3);

    // Create from another handle shares the texture but, unlike the copy constructor, does not
    // carry the upload over, so m_Uploaded stays false.
    cGUIQOTexture assigned;
    assigned.Create(original);
    EXPECT_EQ(assigned.GetTexture(), original.GetTexture());
    EXPECT_FALSE(assigned.m_Uploaded);
}

} // namespace
