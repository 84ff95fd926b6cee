/*
 * Checks how bitmap loaders are kept in a global linked list and how a stream or file is matched
 * to one of them. Fake loaders accept a stream by its first bytes and note each call in a journal,
 * so a test can compare the exact sequence of questions and loads. The fixtures build on each
 * other: the first empties the list and later restores the engine's loaders, the second registers
 * three fakes, and the third adds real files, packages and a captured log. Because the list, the
 * file system and the log are global, each fixture has to undo its changes in TearDown.
 */
#include "Qo/BitmapLoader.h"
#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/Log.h"
#include "Qo/Qop.h"
#include "Qo/SharedPointer.h"
#include "Qo/Texture.h"

#include "support/TestSupport.h"
#include "writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A null string becomes an empty one here, so a test that cares about the difference has to ask
// isNull() itself. The text is copied by its length, without relying on a terminator.
std::string str(const Qo::PureString& s) {
    return s.isNull() ? std::string() : std::string(s.getText(), size_t(s.getLength()));
}

// Carries the name of the loader that made it and the stream position at which loading began,
// which lets a test tell from the result alone which loader was chosen.
class FakeTexture : public Qo::Texture {
public:
    std::string loadedBy;
    long long startPosition = -1;
    explicit FakeTexture(std::string by, long long position)
        : Qo::Texture(Qo::GlTarget_Texture2D), loadedBy(std::move(by)), startPosition(position) {}
    void upload(Qo::GraphicsContext&, bool) override {}
    void removeFrom(Qo::GraphicsContext&) override {}
    int sizeInMainMemory() const override { return 0; }
};

// Accepts streams that begin with its signature; may fail after accepting.
class FakeLoader : public Qo::BitmapLoader {
public:
    std::string signature;
    bool failsAfterAccepting = false;
    // Shared by several loaders, so that calls to different loaders end up in one ordered list.
    // While it is null, nothing is recorded.
    std::vector<std::string>* journal = nullptr;
    std::vector<long long> positionsSeen;

    FakeLoader(const char* loaderName, int loaderPriority, std::string sig)
        : Qo::BitmapLoader(Qo::ConstString(loaderName), loaderPriority), signature(std::move(sig)) {}

    // Puts the stream back where it was after peeking, so the answer does not move the position
    // for whoever reads next. A stream shorter than the signature is refused, because fewer bytes
    // than asked for come back.
    bool canLoad(Qo::InputStream& stream) override {
        const long long start = stream.position();
        positionsSeen.push_back(start);
        if (journal)
            journal->push_back("canLoad " + str(name));
        std::string head(signature.size(), '\0');
        const int n = stream.read(head.data(), int(head.size()));
        stream.seekSet(start);
        return n == int(signature.size()) && head == signature;
    }
    // The journal line is written before the failure check, so a load that returns null still
    // shows up. No bytes are read here, so the position given to the texture is exactly where the
    // load started.
    Qo::Texture* loadTexture(Qo::InputStream& stream, Qo::VMemoryAllocator_Raw*,
                             Qo::VMemoryAllocator_Raw*) override {
        if (journal)
            journal->push_back("load " + str(name));
        if (failsAfterAccepting)
            return nullptr;
        return new FakeTexture(str(name), stream.position());
    }
    bool reloadTexture(Qo::InputStream&, Qo::Texture&) override { return false; }
};

// Lists the loaders from head to tail as name plus priority, for example "Qo100" or "e-3".
std::vector<std::string> registeredNames() {
    std::vector<std::string> names;
    for (Qo::BitmapLoader* l = Qo::BitmapLoader::m_loaders.head; l; l = l->next)
        names.push_back(str(l->name) + std::to_string(l->priority));
    // The backward links must tell the same story.
    std::vector<std::string> backwards;
    // Walks from the tail but inserts at the front, which gives head-to-tail order again. The two
    // lists agree only if each backward link mirrors its forward link and both ends are right.
    for (Qo::BitmapLoader* l = Qo::BitmapLoader::m_loaders.tail; l; l = l->previous)
        backwards.insert(backwards.begin(), str(l->name) + std::to_string(l->priority));
    EXPECT_EQ(names, backwards);
    return names;
}

// The loader list outlives a single test, so each test starts with it empty and leaves the
// engine's own loaders registered for whatever runs next in the process.
class BitmapLoaderRegistry : public testing::Test {
protected:
    std::vector<std::string> journal;
    void SetUp() override { Qo::BitmapLoader::unregisterAll(); }
    void TearDown() override {
        Qo::BitmapLoader::unregisterAll();
        Qo::BitmapLoader::registerEngineLoaders();
    }
};

TEST_F(BitmapLoaderRegistry, TheRegistrationListDecidesTheOrderWhateverTheConstructionOrder) {
    // Construct the three in every order; register them as the engine's list does.
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& order : orders) {
        std::unique_ptr<FakeLoader> made[3];
        const char* names[3] = {"Dds", "Qo", "Tga"};
        const int priorities[3] = {0, 100, 0};
        // Only the moment of construction varies between passes; each loader still lands at its
        // fixed index, so the list handed over below has the same order every time.
        for (int k : order)
            made[k] = std::make_unique<FakeLoader>(names[k], priorities[k], "x");
        Qo::BitmapLoader* const list[] = {made[0].get(), made[1].get(), made[2].get()};
        Qo::BitmapLoader::registerLoaders(list, 3);
        // Qo leads with priority 100. Tga and Dds share priority 0, and Tga was registered after
        // Dds, so it stands in front of it.
        EXPECT_EQ(registeredNames(), (std::vector<std::string>{"Qo100", "Tga0", "Dds0"}));
        Qo::BitmapLoader::unregisterAll();
    }
}

TEST_F(BitmapLoaderRegistry, AmongEqualPrioritiesTheLaterRegistrationComesFirst) {
    FakeLoader a("a", 0, "x"), b("b", 0, "x"), c("c", 5, "x"), d("d", 0, "x"), e("e", -3, "x"),
        f("f", 5, "x");
    Qo::BitmapLoader* const list[] = {&a, &b, &c, &d, &e, &f};
    Qo::BitmapLoader::registerLoaders(list, 6);
    // Traced by hand: b goes before a, c with 5 goes to the front, d goes before b, e with -3 goes
    // to the end, and f goes before c because it has the same priority but came later.
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"f5", "c5", "d0", "b0", "a0", "e-3"}));
    {
        FakeLoader g("g", 0, "x");
        // Linking a single loader follows the same rule as registering a list: g has priority 0
        // and is the newest, so it goes before d but stays behind f and c.
        g.link();
        EXPECT_EQ(registeredNames(), (std::vector<std::string>{"f5", "c5", "g0", "d0", "b0", "a0", "e-3"}));
    }
    // A destroyed loader leaves the list.
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"f5", "c5", "d0", "b0", "a0", "e-3"}));
    // f is the head and e the tail at this point, so removing them checks that both ends of the
    // list move along.
    f.unlink();
    e.unlink();
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"c5", "d0", "b0", "a0"}));
}

TEST_F(BitmapLoaderRegistry, TheEngineListKeepsItsRegistrationOrder) {
    // DDS, then the engine's own format, then TGA: whatever of them the list holds.
    const std::string order[] = {"Dds", "Qo", "Tga"};
    size_t next = 0;
    for (int i = 0; i < Qo::engineBitmapLoaderCount; ++i) {
        const std::string name = str(Qo::engineBitmapLoaders[i]->name);
        // Moves forward only, so the names must appear in this order but may have gaps. A list of
        // Dds and Tga passes by skipping Qo, while Tga followed by Dds runs next up to 3 and
        // fails.
        while (next < 3 && order[next] != name)
            ++next;
        ASSERT_LT(next, 3u) << name << " out of order";
    }
}

class BitmapLoaderSelection : public BitmapLoaderRegistry {
protected:
    FakeLoader dds{"Dds", 0, "DDS "};
    FakeLoader qo{"Qo", 100, "QOTEXTUR"};
    FakeLoader tga{"Tga", 0, "QO"}; // accepts every engine-format stream too

    // The base SetUp has to come first, because it empties the list that is filled here. The
    // loaders are members of the fixture, so they are still alive when TearDown unregisters them.
    void SetUp() override {
        BitmapLoaderRegistry::SetUp();
        for (FakeLoader* l : {&dds, &qo, &tga})
            l->journal = &journal;
        Qo::BitmapLoader* const list[] = {&dds, &qo, &tga};
        Qo::BitmapLoader::registerLoaders(list, 3);
    }

    std::unique_ptr<FakeTexture> load(const std::string& bytes, int start = 0) {
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        stream.seekSet(start);
        // The downcast holds because only fake loaders are registered in this fixture, and a null
        // result stays null. The texture arrives with no references counted, so the unique_ptr can
        // be its sole owner.
        return std::unique_ptr<FakeTexture>(
            static_cast<FakeTexture*>(Qo::BitmapLoader::sloadTexture(stream, nullptr, nullptr)));
    }
};

TEST_F(BitmapLoaderSelection, TheEngineFormatIsAskedFirstAndTgaBeforeDds) {
    auto texture = load("QOTEXTUR....");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->loadedBy, "Qo");
    EXPECT_EQ(journal, (std::vector<std::string>{"canLoad Qo", "load Qo"}));
    // A bare stream has no file name to pass on, so the texture stays unnamed; the tests that load
    // by file name expect the opposite.
    EXPECT_TRUE(texture->name.isNull());
    EXPECT_EQ(texture->getReferenceCount(), 0);

    journal.clear();
    texture = load("DDS ....");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->loadedBy, "Dds");
    // Tga looks for "QO" and refuses these bytes, so the question moves on to Dds, the last in the
    // list.
    EXPECT_EQ(journal, (std::vector<std::string>{"canLoad Qo", "canLoad Tga", "canLoad Dds", "load Dds"}));
}

TEST_F(BitmapLoaderSelection, TheFirstLoaderThatAcceptsDecidesEvenWhenItFails) {
    qo.failsAfterAccepting = true;
    EXPECT_EQ(load("QOTEXTUR...."), nullptr);
    // Tga would accept these bytes as well. That it is not even asked shows that a failed load
    // does not fall through to the next loader.
    EXPECT_EQ(journal, (std::vector<std::string>{"canLoad Qo", "load Qo"}));
}

TEST_F(BitmapLoaderSelection, UnrecognisedBytesGiveNullAfterAskingEveryLoaderOnce) {
    EXPECT_EQ(load("nothing known"), nullptr);
    EXPECT_EQ(load(""), nullptr);
    // Two loads with three questions each and not one "load" line; the empty stream is treated
    // like the unknown one.
    EXPECT_EQ(journal, (std::vector<std::string>{"canLoad Qo", "canLoad Tga", "canLoad Dds", "canLoad Qo",
                                                 "canLoad Tga", "canLoad Dds"}));
}

TEST_F(BitmapLoaderSelection, EveryLoaderSeesTheStreamWhereTheCallerLeftIt) {
    auto texture = load("skipDDS ....", 4);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->loadedBy, "Dds");
    EXPECT_EQ(texture->startPosition, 4);
    // One entry per loader, equal to 4, shows both that each was asked once and that no earlier
    // loader had moved the stream.
    for (FakeLoader* l : {&qo, &tga, &dds})
        EXPECT_EQ(l->positionsSeen, std::vector<long long>{4}) << str(l->name);
}

// Captures what the bitmap log passes on.
class RecordingOutput : public Qo::LogOutput {
public:
    std::mutex mutex;
    std::vector<std::string> lines;
    void onMessage(const Qo::LogMessage& m) override {
        // Guards the list in case messages arrive from more than one thread.
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back((m.log == &Qo::log_bitmap ? "bitmap " : "other ") + std::to_string(m.level) + " " +
                        std::string(m.text, size_t(m.length)));
    }
};

class BitmapLoaderFiles : public BitmapLoaderSelection {
protected:
    qotest::TempDir dir;
    RecordingOutput output;

    void SetUp() override {
        BitmapLoaderSelection::SetUp();
        // Sizes the global tables only when they have no room yet, so a size set earlier in the
        // same process is kept.
        if (Qo::fileSystem_default.fileInputNodes.count == 0)
            Qo::fileSystem_default.setNMaxOpenedFiles(16);
        if (Qo::qopManager.nodes.count == 0)
            Qo::qopManager.setSize(16);
        Qo::Log::update();
        Qo::log_bitmap.addOutput(output);
    }
    void TearDown() override {
        // The output is a member of this fixture, so the global log must let go of it before it is
        // destroyed. Cached files are closed while the temporary directory still exists.
        Qo::log_bitmap.removeOutput(output);
        Qo::fileSystem_default.closeCached();
        BitmapLoaderSelection::TearDown();
    }
    // Opens in binary mode so that the bytes reach the disk unchanged, and returns the full path,
    // which is also the name the texture is expected to get.
    std::string writeFile(const std::string& name, const std::string& bytes) {
        FILE* f = fopen(dir.file(name).c_str(), "wb");
        EXPECT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return dir.file(name);
    }
    // Returns the raw pointer with no reference taken; tests that expect a texture put it into a
    // SharedPointer, which then destroys it.
    Qo::Texture* loadFile(const std::string& name) {
        return Qo::BitmapLoader::sloadTexture(Qo::PureString(name.c_str()), nullptr, nullptr);
    }
};

TEST_F(BitmapLoaderFiles, ALoadedTextureIsNamedAfterTheFileAndBothLinesAreLogged) {
    const std::string path = writeFile("a.tga", "QOTEXTUR....");
    Qo::SharedPointer<Qo::Texture> texture(loadFile(path));
    ASSERT_FALSE(texture.isNull());
    EXPECT_EQ(str(texture->name), path);
    EXPECT_EQ(static_cast<FakeTexture*>(texture.get())->loadedBy,
              "Qo"); // the name's extension counts for nothing
    EXPECT_EQ(output.lines, (std::vector<std::string>{"bitmap 2 Load texture: " + path,
                                                      "bitmap 2 Texture loaded: " + path}));
}

TEST_F(BitmapLoaderFiles, ATextureFromAPackageCarriesTheFullNameWithThePackagePart) {
    qotest::PackageWriter package;
    package.add("tex/b.dds", std::string("DDS ....."));
    package.addCompressed("tex/c.qot", qotest::Bytes({'Q', 'O', 'T', 'E', 'X', 'T', 'U', 'R', 1, 2, 3}), 1);
    ASSERT_TRUE(package.write(dir.file("textures.qop")));
    for (const char* entry : {"tex/b.dds", "tex/c.qot"}) {
        // The name is the package's path, a bar, and the entry's path inside the package. One
        // entry is stored and the other compressed, and the same rule has to hold for both.
        const std::string name = dir.file("textures.qop") + "|" + entry;
        Qo::SharedPointer<Qo::Texture> texture(loadFile(name));
        ASSERT_FALSE(texture.isNull()) << entry;
        EXPECT_EQ(str(texture->name), name);
    }
}

TEST_F(BitmapLoaderFiles, UnrecognisedOrMissingFilesGiveNullAndOnlyTheFirstLine) {
    const std::string unknown = writeFile("u.bin", "garbage bytes");
    EXPECT_EQ(loadFile(unknown), nullptr);
    const std::string missing = dir.file("missing.qot");
    EXPECT_EQ(loadFile(missing), nullptr);
    qo.failsAfterAccepting = true;
    const std::string failing = writeFile("f.qot", "QOTEXTUR");
    EXPECT_EQ(loadFile(failing), nullptr);
    // Three different failures look the same in the log: no loader accepts the bytes, the file
    // does not exist, or the accepting loader returns null. In each case the second line, "Texture
    // loaded", is absent.
    EXPECT_EQ(output.lines, (std::vector<std::string>{"bitmap 2 Load texture: " + unknown,
                                                      "bitmap 2 Load texture: " + missing,
                                                      "bitmap 2 Load texture: " + failing}));
}

} // namespace
