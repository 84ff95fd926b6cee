// The bitmap repository's slots: the missing texture, named slots and their reuse, loading
// by name out of a package, cleanup, the main-memory size and the search paths.

#include "FlowFixtures.h"

#include "Qo/BitmapManager.h"
#include "Qo/FileSystem.h"
#include "Qo/Loadable.h"
#include "Qo/Qop.h"
#include "Qo/TypeRegistry.h"

#include "support/FileSystemSupport.h"
#include "support/TestSupport.h"
#include "writers/PackageWriter.h"
#include "writers/TextureFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using qotest::TextureBytes;

Qo::BitmapRepository& repository = Qo::bitmapRepository;

// Writes into the same journal as the recording material, so the order of load events and material
// calls can be compared in one list.
struct RecordingEvents : Qo::LoadEvents {
    qotest::Journal& journal;
    explicit RecordingEvents(qotest::Journal& j) : journal(j) {}
    void onTextureLoadBegin(int slot) override { journal.add("begin " + std::to_string(slot)); }
    void onTextureLoadFinished(int slot) override { journal.add("finish " + std::to_string(slot)); }
};

class BitmapRepositoryTest : public testing::Test {
protected:
    qotest::Journal journal; // outlives the repositories' recording objects
    qotest::RepositoryScope scope;
    qotest::TempDir dir;

    void SetUp() override { qotest::sizeDefaultFileSystem(); }
    // Lets go of files the global file system still holds open before the temporary directory is
    // destroyed.
    void TearDown() override { Qo::fileSystem_default.closeCached(); }

    std::string path(const std::string& name) const { return dir.file(name); }
    // Reserves a slot for the name and returns its index. The texture itself is only read by a
    // later loadTextures_.
    int addTexture(const std::string& name) {
        return repository.addTexture(Qo::PureString(name.c_str()), false);
    }
    void writeFile(const std::string& name, const TextureBytes& bytes) {
        FILE* f = std::fopen(path(name).c_str(), "wb");
        // A failed ASSERT leaves only this helper, not the calling test, which would then go on
        // without the file.
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // A material in the material repository that journals "material resolve".
    void addRecordingMaterial() {
        Qo::materialRepository.add(*new qotest::RecordingMaterial(journal, "material"), false);
    }
};

// Every byte except the alphas is different, so swapped channels or texels would show in a
// comparison. The last alpha differs from the others to catch a loader that fills alpha with 255.
const TextureBytes rgbaTexels = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 128};

// 2 x 2 RGBA8888 as the engine's format, and as a 32-bit TGA (B, G, R, A in the file).
TextureBytes qotFile() {
    return qotest::qotPlaneFile(22, 2, 2, 1, rgbaTexels);
}
TextureBytes tgaFile() {
    TextureBytes bgra = rgbaTexels;
    // Swaps the first and third byte of each four-byte texel, so 10, 20, 30, 255 becomes 30, 20,
    // 10, 255. Loading has to swap them back for the result to equal rgbaTexels.
    for (size_t i = 0; i < bgra.size(); i += 4)
        std::swap(bgra[i], bgra[i + 2]);
    return qotest::TgaWriter(2, 2, 32).file(bgra);
}

TEST_F(BitmapRepositoryTest, SlotZeroHoldsTheMissingTextureAndLookupsSkipIt) {
    EXPECT_EQ(repository.nTextures(), 1);
    auto* missing = dynamic_cast<Qo::PlaneTexture*>(repository.texture(0));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing, repository.missingTexture);
    EXPECT_EQ(missing->name, "MissingTexture");
    EXPECT_EQ(missing->width, 16);
    EXPECT_EQ(missing->height, 16);
    EXPECT_EQ(missing->nMipmaps, 1);
    EXPECT_EQ(missing->format, Qo::PixelFormat_RGBA8888);
    // Size and format remain known although no pixels are held in main memory.
    EXPECT_EQ(missing->pixels, nullptr);
    EXPECT_EQ(missing->repositoryIndex, 0);
    // Both slot zero and missingTexture point at this object, yet only one reference is counted.
    EXPECT_EQ(missing->getReferenceCount(), 1);

    // Slot zero's texture does carry this name, but the search does not report it, so -1 is the
    // answer for "not found" here too.
    EXPECT_EQ(repository.findTexture("MissingTexture"), -1);
    EXPECT_EQ(addTexture("a/b.qot"), 1);
    // Adding a known name gives back its slot instead of taking a second one, which is why the
    // next new name gets 2.
    EXPECT_EQ(addTexture("a/b.qot"), 1);
    EXPECT_EQ(addTexture("a/c.qot"), 2);
    EXPECT_EQ(repository.nTextures(), 3);
    EXPECT_EQ(repository.findTexture("a/c.qot"), 2);
    EXPECT_EQ(repository.findTexture("a/d.qot"), -1);
    // A slot with only a name counts in nTextures() but has no texture until it is loaded.
    EXPECT_FALSE(repository.hasTexture(1));
}

TEST_F(BitmapRepositoryTest, FreedSlotsAreReusedLowestFirst) {
    Qo::SharedPointer<Qo::PlaneTexture> a(new Qo::PlaneTexture), b(new Qo::PlaneTexture),
        c(new Qo::PlaneTexture);
    EXPECT_EQ(repository.add(*a, false), 1);
    EXPECT_EQ(repository.add(*b, false), 2);
    EXPECT_EQ(repository.add(*c, false), 3);
    // Slot 3 is freed before slot 1, so getting 1 first below shows that the lowest free index
    // wins, not the one freed first or last.
    repository.remove(*c);
    repository.remove(*a);
    EXPECT_EQ(a->repositoryIndex, -1);
    EXPECT_EQ(addTexture("named.qot"), 1);
    EXPECT_EQ(repository.add(*c, false), 3);
    EXPECT_EQ(repository.nTextures(), 4);
    // Slot 1 now holds just a name, so b and c are the textures left for the repository to give
    // back.
    repository.remove(*b);
    repository.remove(*c);
}

TEST_F(BitmapRepositoryTest, CleanupFreesOnlyTexturesNobodyElseHoldsAndNeverSlotZero) {
    Qo::SharedPointer<Qo::PlaneTexture> held(new Qo::PlaneTexture);
    ASSERT_EQ(repository.add(*held, false), 1);
    // No SharedPointer is kept here, so the repository's reference is the only one and cleanup
    // deletes the texture. The held texture in slot 1 has a second reference and survives.
    auto* lone = new qotest::RecordingTexture(journal, "lone");
    ASSERT_EQ(repository.add(*lone, false), 2);
    ASSERT_EQ(addTexture("waiting.qot"), 3);

    repository.cleanup();
    EXPECT_EQ(journal.lines(), std::vector<std::string>{"lone deleted"});
    EXPECT_EQ(repository.texture(0), repository.missingTexture);
    EXPECT_EQ(repository.texture(1), held.get());
    EXPECT_FALSE(repository.hasTexture(2));
    // A slot that still waits for its texture is not free, so its name and index outlast the
    // cleanup.
    EXPECT_EQ(repository.findTexture("waiting.qot"), 3);
    EXPECT_EQ(addTexture("next.qot"), 2); // the freed slot, name and all
    repository.remove(*held);
}

TEST_F(BitmapRepositoryTest, SizeInMainMemoryCountsHeldPixelsAfterSlotZero) {
    // Gives slot zero 16 * 16 * 4 = 1024 bytes of pixels, so the sums below would be far too large
    // if that slot were counted.
    repository.missingTexture->freeFromMainMemory();
    static_cast<Qo::PlaneTexture*>(repository.missingTexture)
        ->createPixels(16, 16, Qo::PixelFormat_RGBA8888, 1);
    Qo::SharedPointer<Qo::PlaneTexture> a(new Qo::PlaneTexture), b(new Qo::PlaneTexture);
    a->createPixels(4, 4, Qo::PixelFormat_RGBA8888, 1);
    b->createPixels(8, 2, Qo::PixelFormat_RGB888, 1);
    repository.add(*a, false);
    repository.add(*b, false);
    // 4 * 4 texels of 4 bytes make 64, and 8 * 2 texels of 3 bytes make 48.
    EXPECT_EQ(repository.sizeInMainMemory(), 64 + 48);
    // The texture stays in its slot; only its pixels go, and the sum drops by its 48 bytes.
    b->freeFromMainMemory();
    EXPECT_EQ(repository.sizeInMainMemory(), 64);
    repository.remove(*a);
    repository.remove(*b);
}

TEST_F(BitmapRepositoryTest, LoadsNamedSlotsFromAPackageByDirectoryExtensionAndName) {
    qotest::PackageWriter package;
    package.add("a/y.qot", qotFile());
    package.addCompressed("a/z.qot", qotFile(), 2);
    package.add("a/y.tga", tgaFile());
    package.addCompressed("b/x.tga", tgaFile(), 1);
    ASSERT_TRUE(package.write(path("pkg.qop")));
    addRecordingMaterial();

    // The names are added in the reverse of the expected loading order, so loading by slot number
    // would give a different journal.
    const std::string names[] = {"pkg.qop|b/x.tga", "pkg.qop|a/y.tga", "pkg.qop|a/z.qot", "pkg.qop|a/y.qot"};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(addTexture(path(names[i])), i + 1);
    RecordingEvents events(journal);
    EXPECT_TRUE(repository.loadTextures_(&events, false));
    // Directory a comes before b, then .qot before .tga, then y before z. That gives a/y.qot in
    // slot 4, a/z.qot in slot 3, a/y.tga in slot 2 and b/x.tga in slot 1. Sorting by plain name
    // would have put a/y.tga ahead of a/z.qot. The materials are told once, after the last
    // texture.
    EXPECT_EQ(journal.lines(),
              (std::vector<std::string>{"begin 4", "finish 4", "begin 3", "finish 3", "begin 2", "finish 2",
                                        "begin 1", "finish 1", "material resolve"}));
    for (int slot = 1; slot <= 4; ++slot) {
        auto* texture = dynamic_cast<Qo::PlaneTexture*>(repository.texture(slot));
        ASSERT_NE(texture, nullptr) << slot;
        EXPECT_EQ(texture->repositoryIndex, slot);
        EXPECT_EQ(std::string(texture->name.getText(), size_t(texture->name.getLength())),
                  path(names[slot - 1]));
        ASSERT_EQ(texture->format, Qo::PixelFormat_RGBA8888) << slot;
        // 2 * 2 texels of 4 bytes are 16 bytes. All four files hold the same picture, so format,
        // byte order and compression must make no difference.
        EXPECT_EQ(TextureBytes(texture->pixels, texture->pixels + 16), rgbaTexels) << slot;
        // Once loaded, the name still finds the slot.
        EXPECT_EQ(addTexture(path(names[slot - 1])), slot);
    }

    // Nothing named is left: no load, but the materials are still told.
    journal.clear();
    EXPECT_TRUE(repository.loadTextures_(&events, false));
    EXPECT_EQ(journal.lines(), std::vector<std::string>{"material resolve"});
}

TEST_F(BitmapRepositoryTest, ACancelledLoadGivesEmptyTexturesThatNoLaterLoadReplaces) {
    writeFile("t.qot", qotFile());
    addRecordingMaterial();
    // Only t.qot exists on disk. With the cancel already requested, the missing u.qot does not
    // turn the result into a failure, and both slots are treated alike.
    const int slots[] = {addTexture(path("t.qot")), addTexture(path("u.qot"))};
    RecordingEvents events(journal);
    events.requestCancel();
    EXPECT_TRUE(repository.loadTextures_(&events, false));
    // No begin or finish line appears, so no single load was announced, but the materials are
    // still told.
    EXPECT_EQ(journal.lines(), std::vector<std::string>{"material resolve"});
    std::vector<Qo::Texture*> placed;
    for (int slot : slots) {
        // Each slot gets a texture object of its own, with width 0 and its own index, and not the
        // shared missing texture.
        auto* empty = dynamic_cast<Qo::PlaneTexture*>(repository.texture(slot));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->width, 0);
        EXPECT_EQ(empty->pixels, nullptr);
        EXPECT_EQ(empty->repositoryIndex, slot);
        placed.push_back(empty);
    }

    journal.clear();
    events.requestCancel(false);
    EXPECT_TRUE(repository.loadTextures_(&events, false));
    EXPECT_EQ(journal.lines(), std::vector<std::string>{"material resolve"});
    // Even with the cancel withdrawn, the same objects stay in place: a slot that has received an
    // empty texture no longer counts as waiting.
    EXPECT_EQ(repository.texture(slots[0]), placed[0]);
    EXPECT_EQ(repository.texture(slots[1]), placed[1]);
}

TEST_F(BitmapRepositoryTest, AFailedLoadLeavesTheMissingTextureAndTheNameWithEitherFlag) {
    qotest::PackageWriter package;
    package.add("good.qot", qotFile());
    TextureBytes truncated = tgaFile();
    // The entry can be found and opened, but its data ends five bytes early.
    truncated.resize(truncated.size() - 5);
    package.add("short.tga", truncated);
    ASSERT_TRUE(package.write(path("pkg.qop")));
    for (bool substitute : {false, true}) {
        // Three places to fail: an entry that is not in the package, an entry that is cut short,
        // and a package that does not exist.
        const std::string failing[] = {path("pkg.qop|absent.qot"), path("pkg.qop|short.tga"),
                                       path("none.qop|a.qot")};
        const int good = addTexture(path("pkg.qop|good.qot"));
        std::vector<int> slots;
        for (const std::string& name : failing)
            slots.push_back(addTexture(name));
        // One failed name is enough for false, yet the good texture in the same run is still
        // loaded.
        EXPECT_FALSE(repository.loadTextures_(nullptr, substitute));
        EXPECT_NE(repository.texture(good), repository.missingTexture);
        for (size_t i = 0; i < slots.size(); ++i) {
            EXPECT_EQ(repository.texture(slots[i]), repository.missingTexture) << failing[i];
            EXPECT_EQ(addTexture(failing[i]), slots[i]);
        }
        // The missing texture now sits in several slots at once, so placing it must not change its
        // index away from slot zero.
        EXPECT_EQ(repository.missingTexture->repositoryIndex, 0);
        // Nothing is retried.
        EXPECT_TRUE(repository.loadTextures_(nullptr, substitute));
        // Starts the second pass with a fresh repository, since the names above are still in their
        // slots and would not be loaded again.
        repository.shutdown();
        repository.initialize();
    }
}

struct CountingHandler : Qo::InputStreamErrorHandler {
    int calls = 0;
    void onError() override { ++calls; }
};

TEST_F(BitmapRepositoryTest, SearchPathsFindFilesAndAnUnknownNameAnswersTheMissingTexture) {
    writeFile("t.qot", qotFile());
    // The first search path does not exist, so the file is found only if the search moves on to
    // the second.
    repository.searchPaths.add(Qo::String((path("none") + "/").c_str()));
    repository.searchPaths.add(Qo::String((dir.path() + "/").c_str()));

    const int slot = repository.addTexture_searchPath("t.qot", false);
    // The slot is stored under the full path that was found, not under the short name that was
    // asked for.
    EXPECT_EQ(repository.findTexture(Qo::PureString(path("t.qot").c_str())), slot);
    EXPECT_EQ(repository.addTexture_searchPath("t.qot", false), slot);
    // A path that does not exist falls back to the short name under the search paths.
    EXPECT_EQ(repository.addTexture("/no/such/dir/t.qot", "t.qot", false), slot);
    // Here the full path exists, so it is used and the short name, for which there is no file,
    // does not matter.
    EXPECT_EQ(repository.addTexture(Qo::PureString(path("t.qot").c_str()), "other.qot", false), slot);

    CountingHandler handler;
    Qo::InputStreamErrorHandler* previous = Qo::fileSystem_default.errorHandler;
    // The handler is a local object set into a global file system, so the previous one has to be
    // put back before the test ends.
    Qo::fileSystem_default.errorHandler = &handler;
    const int slots = repository.nTextures();
    EXPECT_EQ(repository.addTexture_searchPath("absent.qot", false), 0);
    // Without a handler the miss is answered the same way.
    Qo::fileSystem_default.errorHandler = nullptr;
    EXPECT_EQ(repository.addTexture_searchPath("absent.qot", false), 0);
    Qo::fileSystem_default.errorHandler = previous;
    // Two misses but one call, because the second search ran with no handler set.
    EXPECT_EQ(handler.calls, 1);
    // A miss answers slot zero and must not leave a reserved slot behind.
    EXPECT_EQ(repository.nTextures(), slots);
}

TEST(BitmapRepositoryRegistration, StartsAt200AndShutsDownAt1000) {
    // Finds the repository's entry by the address it is registered with. A missing entry gives -1,
    // which matches neither expected priority.
    auto priorityIn = [](const Qo::StartExitEntry* table, int count) {
        for (int i = 0; i < count; ++i)
            if (table[i].argument == &Qo::bitmapRepository)
                return table[i].priority;
        return -1;
    };
    EXPECT_EQ(priorityIn(Qo::getStartTable(), Qo::getStartTableCount()), 200);
    EXPECT_EQ(priorityIn(Qo::getExitTable(), Qo::getExitTableCount()), 1000);
}

} // namespace
