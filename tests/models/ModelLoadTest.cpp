/*
 * Writes model files in memory with a ModelWriter, loads them, and checks the node tree, the
 * meta's tables, the order of the post-load steps and the refusal of damaged input. A typical test
 * adjusts a writer, calls build() for the bytes, loads them and reads the results from the model,
 * the meta or a recording loader. The material repository, the type infos and the file system
 * pointer are global, so tests that change the last two put them back before a fatal assertion can
 * leave the function. The last two tests work on a ModelMeta directly, without a file.
 */
#include "Qo/Loadable.h"
#include "Qo/Model.h"
#include "Qo/SharedConstants.h"
#include "Qo/SimpleMemoryFileSystem.h"

#include "support/FakeInputStream.h"
#include "support/ModelFixture.h"
#include "support/ModelTestKinds.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using qotest::Bytes;
using qotest::ModelNode;
using qotest::ModelWriter;
using qotest::testNode;
using qotest::TypedRecord;

class ModelLoad : public qotest::ModelFixture {};

// Takes the node by value and returns the changed copy, so calls can be nested inside the child
// lists of testNode.
ModelNode withBlock(ModelNode node, Bytes block) {
    node.applicationData = std::move(block);
    return node;
}

// Follows the order of the model's node table, not the child links, so comparing the result with a
// literal list checks the table's order.
std::vector<std::string> names(const Qo::Fp::Model& model) {
    std::vector<std::string> out;
    for (Qo::Fp::Space* node : model.nodes)
        out.push_back(qotest::nameOf(node->name));
    return out;
}

// root { A { A1, A2 }, B }: the shapes the tests below share.
ModelWriter fourNodeModel() {
    ModelWriter w;
    w.root = testNode("root", {testNode("A", {testNode("A1"), testNode("A2")}), testNode("B")});
    return w;
}

TEST_F(ModelLoad, WriterModelLoadsWithItsTablesInPreOrderAndThePostLoadStepsInOrder) {
    ModelWriter w = fourNodeModel();
    w.extension = true;
    // The two blocks differ in length, so a reader that assumed one size for both would lose its
    // place in everything after them.
    w.extensionBlocks[0] = Bytes(9, 0xEE);
    w.extensionBlocks[1] = Bytes(3, 0xDD);
    // The default-constructed record in the middle stands for an empty slot: it takes index 1 in
    // the meta but puts no material into the repository.
    w.materials = {qotest::testMaterialRecord("a"), TypedRecord{}, qotest::testMaterialRecord("c")};
    w.components = {{qotest::rawCollectionTypeId, qotest::writeRawCollection({{1, 2, 3}, {}})},
                    qotest::testComponentRecord(7)};
    w.sphere[3] = 2.5f;
    const Bytes bytes = w.build();

    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    uint8_t header[8];
    // load() starts after the eight header bytes, so the test consumes them first;
    // loadWithHeader(), used further down, takes the stream from its start.
    stream.fread(header, 8);
    Qo::ModelMeta meta;
    Qo::Fp::Model model;
    ASSERT_TRUE(model.load(stream, meta, nullptr, nullptr));
    // Ending exactly at the last byte shows that the tables, extension blocks and node records
    // were each consumed with their full length.
    EXPECT_EQ(stream.position(), (long long)bytes.size());

    ASSERT_EQ(meta.materials.getCount(), 3);
    EXPECT_EQ(qotest::nameOf(meta.materials[0]->name), "a");
    EXPECT_TRUE(meta.materials[1].isNull()) << "an empty slot keeps later indices";
    EXPECT_EQ(qotest::nameOf(meta.materials[2]->name), "c");
    // Three records were written, but the empty one takes no repository slot, so the meta's
    // indices and the repository's indices differ from the second record on.
    EXPECT_EQ(Qo::materialRepository.getSlotCount(), 2);
    ASSERT_EQ(meta.components.getCount(), 2);
    auto* raw = dynamic_cast<Qo::ModelComponentRawCollection_0xb0ff*>(meta.components[0]);
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(raw->blobs.getCount(), 2);
    EXPECT_EQ(Bytes(raw->blobs[0].begin(), raw->blobs[0].end()), (Bytes{1, 2, 3}));
    EXPECT_EQ(raw->blobs[1].getCount(), 0);
    EXPECT_EQ(meta.findModelComponentByTypeId(qotest::testComponentTypeId), meta.components[1]);

    EXPECT_EQ(names(model), (std::vector<std::string>{"root", "A", "A1", "A2", "B"}));
    EXPECT_EQ(model.root, model.nodes[0]);
    EXPECT_EQ(model.nodes[2]->parent, model.nodes[1]);
    // A1 and A2 are siblings, so the table neighbours 2 and 3 are also linked through previous; B
    // at index 4 follows A2 in the table but hangs from the root.
    EXPECT_EQ(model.nodes[3]->previous, model.nodes[2]);
    EXPECT_EQ(model.nodes[4]->parent, model.root);
    EXPECT_EQ(model.animatables.getCount(), 5);
    EXPECT_EQ(model.boundingSphere.radius, 2.5f);
    EXPECT_EQ(meta.spaces.getCount(), 5) << "the registration pass lists the nodes again";

    // Nodes are added while no material or component has been resolved yet. Materials are then
    // resolved, then the component is resolved and added, and the nodes are resolved last, when
    // what they may refer to is ready. The empty material slot leaves no event.
    EXPECT_EQ(
        qotest::modelEvents(),
        (std::vector<std::string>{"node:root addTo", "node:A addTo", "node:A1 addTo", "node:A2 addTo",
                                  "node:B addTo", "material:a resolve", "material:c resolve",
                                  "component:7 resolve", "component:7 addTo", "node:root resolve",
                                  "node:A resolve", "node:A1 resolve", "node:A2 resolve", "node:B resolve"}));
}

TEST_F(ModelLoad, LoadsThroughALoadRepositoryWithTheBaseDirectoryOfItsName) {
    const Bytes bytes = fourNodeModel().build();
    Qo::SimpleMemoryFileSystem files;
    files.setNMaxOpenedFiles(2);
    files.files.add(
        Qo::SimpleMemoryFileSystem::Node{Qo::String("dir/m.qom"), bytes.data(), int(bytes.size())});
    Qo::FileSystem* previous = Qo::fileSystem;
    Qo::fileSystem = &files;
    Qo::LoadRepository repository;
    Qo::Fp::Model model;
    repository.add(Qo::PureString("dir/m.qom"), model);
    // A non-fatal check is used here because a fatal one would return from the test with the
    // global file system still pointing at the local object.
    EXPECT_TRUE(repository.load_(nullptr, false));
    Qo::fileSystem = previous;
    EXPECT_EQ(names(model), (std::vector<std::string>{"root", "A", "A1", "A2", "B"}));
}

TEST_F(ModelLoad, AChildlessRootIsFollowedByItsEndMarkerThenItsBlock) {
    ModelWriter w;
    w.root = withBlock(testNode("alone"), {9, 8});
    // build() also records where it put things in w.layout, so the offsets read below belong to
    // these bytes.
    const Bytes bytes = w.build();
    // the root's child list is the single 0 word right before its block
    ASSERT_EQ(qotest::getU32(bytes, w.layout.applicationBlocks[0] - 4), 0u);
    qotest::RecordingAppLoader loader;
    Qo::Fp::Model model;
    ASSERT_TRUE(qotest::loadModel(model, bytes, &loader));
    // The count is checked fatally first because the next lines index the first call.
    ASSERT_EQ(loader.calls.size(), 1u);
    EXPECT_EQ(loader.calls[0].node, "alone");
    EXPECT_EQ(loader.calls[0].bytes, (Bytes{9, 8}));
}

TEST_F(ModelLoad, TheApplicationLoaderGetsEachBlockOnceAfterTheNodesSubtree) {
    ModelWriter w;
    // Each block length differs from the others, 1 for A1, 0 for A, 2 for B and 3 for the root, so
    // a mix-up of nodes and blocks shows in the list of calls.
    w.root = withBlock(testNode("root", {withBlock(testNode("A", {withBlock(testNode("A1"), {1})}), {}),
                                         withBlock(testNode("B"), {2, 2})}),
                       {3, 3, 3});
    qotest::RecordingAppLoader loader;
    Qo::Fp::Model model;
    ASSERT_TRUE(qotest::loadModel(model, w.build(), &loader));
    std::vector<std::pair<std::string, int>> calls;
    for (const auto& call : loader.calls)
        calls.emplace_back(call.node, call.length);
    // A node's block comes after its children's: A1 before A, and the root last. A's empty block
    // still produces a call, with length 0.
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"A1", 1}, {"A", 0}, {"B", 2}, {"root", 3}}));
    EXPECT_EQ(loader.calls[3].bytes, (Bytes{3, 3, 3}));
}

TEST_F(ModelLoad, WithoutALoaderBlocksOfAnyLengthAreSkippedAlsoPastTheBufferedWindow) {
    ModelWriter w;
    // The blocks of 5000 and 300 bytes are larger than the 64 given to the stream and the one of
    // 10 is smaller, so skipping is tried both within and beyond what is buffered.
    w.root = withBlock(testNode("root", {withBlock(testNode("A"), Bytes(5000, 0xAB)), testNode("B"),
                                         withBlock(testNode("C"), Bytes(10, 0xCD))}),
                       Bytes(300, 1));
    const Bytes bytes = w.build();
    qotest::FakeInputStream stream(bytes, 64);
    Qo::Fp::Model model;
    ASSERT_TRUE(model.loadWithHeader(Qo::PureString("m.qom"), stream, nullptr, nullptr));
    EXPECT_EQ(names(model), (std::vector<std::string>{"root", "A", "B", "C"}));
    // The root's 300 bytes end the file, so this also proves that the last block is skipped and
    // not merely left unread.
    EXPECT_EQ(stream.position(), (long long)bytes.size());
}

TEST_F(ModelLoad, ALoaderThatReadsTooFewBytesShiftsTheRecordsAfterIt) {
    // Two bytes short, the loader leaves the stream inside A's block: B's type id is then read
    // from A's last two bytes and B's first two, an id no family knows, and the load fails.
    ModelWriter w;
    w.root = testNode("root", {withBlock(testNode("A"), {0xF0, 0x1F}), testNode("B")});
    qotest::RecordingAppLoader loader;
    // A's block is two bytes long, so being two short means that the loader consumes none of it.
    loader.shortBy = 2;
    Qo::Fp::Model model;
    EXPECT_FALSE(qotest::loadModel(model, w.build(), &loader));
    // A and the root had been read before the failure, yet neither may remain in the model.
    EXPECT_TRUE(model.isEmpty());
    ASSERT_EQ(loader.calls.size(), 1u) << "the loader is trusted; nothing re-positions the stream";
    EXPECT_EQ(loader.calls[0].node, "A");
}

TEST_F(ModelLoad, ReplacementIdsAreFollowedForNodesButNotForComponents) {
    ModelWriter w;
    w.root.typeId = qotest::testLibraryNodeTypeId; // with a plain test node's body
    w.components = {qotest::testComponentRecord(5)};
    // These are references to the static type infos themselves, so the replacement ids set through
    // them are seen by later loads until they are reset.
    Qo::TypeInfo& libraryType = qotest::TestLibraryNode::m_stypeInfo;
    Qo::TypeInfo& componentType = qotest::TestComponent::m_stypeInfo;
    libraryType.replacementId = qotest::testNodeTypeId;
    componentType.replacementId = qotest::rawCollectionTypeId;
    Qo::Fp::Model model;
    // The result is kept in a variable so that both ids are back at 0 before ASSERT_TRUE gets a
    // chance to return.
    const bool loaded = qotest::loadModel(model, w.build());
    libraryType.replacementId = 0;
    componentType.replacementId = 0;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(&model.root->getTypeInfo(), &qotest::TestNode::m_stypeInfo);
    // Event 0 belongs to the root being added; with no materials in the file, the component's
    // resolve is next. Its name shows that a TestComponent was created although its type info
    // pointed to the raw collection.
    EXPECT_EQ(qotest::modelEvents()[1], "component:5 resolve");
}

TEST_F(ModelLoad, MalformedFilesFailAndLeaveTheModelEmpty) {
    struct Case {
        const char* what;
        std::function<void(ModelWriter&)> change;
    };
    // Makes a change that gives the root a library of one entry with the given index. The material
    // table has two slots, a material at 0 and an empty one at 1, so index 1 hits the empty slot,
    // 2 lies past the end and -1 before the start. The inner lambda copies the index because the
    // parameter is gone by the time it runs.
    auto libraryRoot = [](int32_t index) {
        return [index](ModelWriter& w) {
            w.materials = {qotest::testMaterialRecord("m"), TypedRecord{}};
            w.root.typeId = qotest::testLibraryNodeTypeId;
            qotest::putU32(w.root.body, 1);
            qotest::putS32(w.root.body, index);
        };
    };
    // The loop wraps the leaf modelMaxDepth times, giving a chain of modelMaxDepth + 1 nodes, and
    // the last case puts one more on top.
    ModelNode deep = testNode("leaf");
    for (int i = 0; i < Qo::Constants::modelMaxDepth; ++i)
        deep = testNode("n", {deep});
    const std::vector<Case> cases = {
        {"bad signature", [](ModelWriter& w) { w.signature[3] = 0xCE; }},
        {"animation file kind", [](ModelWriter& w) { w.kind = 64; }},
        {"unknown node id",
         [](ModelWriter& w) { w.root.children = {testNode("x")}, w.root.children[0].typeId = 0x1FFF; }},
        {"abstract node id", [](ModelWriter& w) { w.root.typeId = 0x1000; }},
        {"root id 0", [](ModelWriter& w) { w.root.typeId = 0, w.root.body.clear(); }},
        {"unknown material id",
         [](ModelWriter& w) {
             w.materials = {TypedRecord{0x50FF, {}}};
         }},
        {"unknown component id",
         [](ModelWriter& w) {
             w.components = {TypedRecord{0xB0FE, {}}};
         }},
        {"component id 0",
         [](ModelWriter& w) {
             w.components = {TypedRecord{0, {}}};
         }},
        {"material name length -2",
         [](ModelWriter& w) {
             qotest::MaterialCommon common;
             common.nameLength = -2;
             w.materials = {{qotest::testMaterialTypeId, qotest::writeMaterialCommon(common)}};
             qotest::putU32(w.materials[0].body, 0);
             qotest::putU32(w.materials[0].body, 0);
         }},
        {"material count past the data",
         [](ModelWriter& w) { w.materials.resize(1), w.materials[0] = qotest::testMaterialRecord("m"); }},
        {"blob size past the data",
         [](ModelWriter& w) {
             Bytes body;
             qotest::putU32(body, 1);
             // The body announces one blob of the largest signed 32-bit size and then ends, so the
             // size has to be checked against the data that is there.
             qotest::putU32(body, 0x7FFFFFFF);
             w.components = {{qotest::rawCollectionTypeId, body}};
         }},
        {"block length past the data", [](ModelWriter& w) { w.root.applicationLengthOverride = 100; }},
        {"user data past the data",
         [](ModelWriter& w) {
             qotest::SpaceFields fields;
             w.root.body = qotest::writeSpaceFields(fields);
             // The length of the user data is the last word of these fields, so overwriting the
             // final four bytes announces data that does not follow.
             qotest::setU32(w.root.body, w.root.body.size() - 4, 0x10000000);
         }},
        {"library index of an empty slot", libraryRoot(1)},
        {"library index past the table", libraryRoot(2)},
        {"negative library index", libraryRoot(-1)},
        {"nesting past the bound", [&deep](ModelWriter& w) { w.root = testNode("top", {deep}); }},
    };
    for (const Case& c : cases) {
        // A fresh writer per case keeps one case's damage out of the next.
        ModelWriter w;
        c.change(w);
        Bytes bytes = w.build();
        // This count is patched into the finished bytes, claiming 1000 materials where one was
        // written. The case is picked by its text, so the literal here and the one in the table
        // must stay identical.
        if (std::string(c.what) == "material count past the data")
            qotest::setU32(bytes, w.layout.materialTable, 1000);
        Qo::Fp::Model model;
        EXPECT_FALSE(qotest::loadModel(model, bytes)) << c.what;
        EXPECT_TRUE(model.isEmpty()) << c.what;
        EXPECT_EQ(model.nodes.getCount(), 0) << c.what;
        // Materials read before a failure may still be listed in the global repository; clearing
        // them gives each case the same start.
        Qo::materialRepository.cleanup();
    }
}

TEST_F(ModelLoad, TheDeepestAllowedTreeLoads) {
    ModelNode deep = testNode("leaf");
    // The leaf counts as the first level, so starting at 1 makes a chain of exactly modelMaxDepth
    // nodes, the longest that loads.
    for (int i = 1; i < Qo::Constants::modelMaxDepth; ++i)
        deep = testNode("n", {deep});
    ModelWriter w;
    w.root = deep;
    Qo::Fp::Model model;
    ASSERT_TRUE(qotest::loadModel(model, w.build()));
    EXPECT_EQ(model.nodes.getCount(), Qo::Constants::modelMaxDepth);
}

TEST_F(ModelLoad, AFileCutAtEveryByteFails) {
    // The file combines an extension, an empty material slot, two kinds of component and an
    // application block, so the cuts fall inside each of these sections.
    ModelWriter w = fourNodeModel();
    w.extension = true;
    w.extensionBlocks[0] = {1, 2};
    w.materials = {qotest::testMaterialRecord("a"), TypedRecord{}};
    w.components = {{qotest::rawCollectionTypeId, qotest::writeRawCollection({{4, 5}})},
                    qotest::testComponentRecord(1)};
    w.root.children[1].applicationData = {7, 7};
    const Bytes bytes = w.build();
    // n runs from an empty file to one that lacks just its last byte. The complete file is left
    // out, since that one would load.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Bytes cut(bytes.begin(), bytes.begin() + long(n));
        Qo::Fp::Model model;
        qotest::RecordingAppLoader loader;
        // Odd lengths use a loader and even ones none, so cuts are met both while a block is read
        // and while it is skipped.
        EXPECT_FALSE(qotest::loadModel(model, cut, n % 2 ? &loader : nullptr)) << n;
        EXPECT_TRUE(model.isEmpty()) << n;
    }
    Qo::materialRepository.cleanup();
    for (const auto& entry : Qo::materialRepository.entries)
        EXPECT_TRUE(entry.material.isNull()) << "only the repository held the materials of failed loads";
}

TEST(ModelMetaPaths, BaseDirectoryAndFullPath) {
    // The base directory runs up to and including the last separator, which may be a slash or a
    // '|'. A name with neither has a null base, and fullPath then returns its argument unchanged.
    EXPECT_EQ(Qo::ModelMeta(Qo::PureString("p.qop|dir/m.qom")).baseDirectory, Qo::PureString("p.qop|dir/"));
    EXPECT_EQ(Qo::ModelMeta(Qo::PureString("a\\b|c")).baseDirectory, Qo::PureString("a\\b|"));
    const Qo::ModelMeta bare(Qo::PureString("m.qom"));
    EXPECT_TRUE(bare.baseDirectory.isNull());
    EXPECT_EQ(bare.fullPath(Qo::PureString("t.qot")), Qo::PureString("t.qot"));

    const Qo::ModelMeta meta(Qo::PureString("p.qop|dir/m.qom"));
    // A name that contains '|' or starts with '/' stands on its own and is returned as it is.
    // Others are put behind the base, so an empty name yields the base itself.
    const std::pair<const char*, const char*> cases[] = {
        {"tex/t.qot", "p.qop|dir/tex/t.qot"},
        {"other.qop|t.qot", "other.qop|t.qot"},
        {"x|", "x|"},
        {"/abs/t.qot", "/abs/t.qot"},
        {"", "p.qop|dir/"},
    };
    for (auto [name, expected] : cases)
        EXPECT_EQ(meta.fullPath(Qo::PureString(name)), Qo::PureString(expected)) << name;
}

} // namespace

namespace {

TEST(ModelMetaTables, AddsAppendOnlyWhatIsAbsentAlsoAfterATableWasTakenOrGrown) {
    // The nodes are declared before the meta and held by pointer, so their addresses stay fixed
    // and they outlive the tables that point at them.
    std::vector<std::unique_ptr<qotest::TestNode>> nodes;
    for (int i = 0; i < 300; ++i)
        nodes.push_back(std::make_unique<qotest::TestNode>());
    Qo::ModelMeta meta;
    // The first round appends and must return each new index; the second must find the same nodes
    // and return the same indices without adding to the table.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(meta.addSpace(*nodes[size_t(i)]), i) << round;
    EXPECT_EQ(meta.spaces.getCount(), 300);

    // Moving the array out leaves the meta's table empty, so the indices start again: node 7 gets
    // 0 although it was 7 before, and node 3 gets 1.
    Qo::DynamicArray<Qo::Fp::Space*> taken = static_cast<Qo::DynamicArray<Qo::Fp::Space*>&&>(meta.spaces);
    EXPECT_EQ(meta.addSpace(*nodes[7]), 0);
    EXPECT_EQ(meta.addSpace(*nodes[3]), 1);
    EXPECT_EQ(meta.addSpace(*nodes[7]), 0);
    meta.spaces.add(nodes[9].get()); // from outside the add operations
    // The node was put at index 2 behind the meta's back, and it must be found there and not
    // appended a second time.
    EXPECT_EQ(meta.addSpace(*nodes[9]), 2);
    EXPECT_EQ(meta.indexOfSpace(*nodes[3]), 1);
    EXPECT_EQ(meta.indexOfSpace(*nodes[4]), -1);
    // Spaces and animatables are separate tables: node 4 is absent from the first and gets index 0
    // in the second.
    EXPECT_EQ(meta.addAnimatable(*nodes[4]), 0);
    EXPECT_EQ(meta.addAnimatable(*nodes[4]), 0);
    EXPECT_EQ(meta.addTexture(12), 0);
    EXPECT_EQ(meta.addTexture(12), 0);
}

} // namespace
