#include "corpus/Corpus.h"
#include "writers/ModelWriter.h"

#include <string>
#include <vector>

namespace {

using qotest::Bytes;
using qotest::ModelWriter;
using qotest::testNode;

qotest::TypedRecord testMaterial(const std::string& name, uint32_t key) {
    qotest::MaterialCommon common;
    common.name = name;
    Bytes body = qotest::writeMaterialCommon(common);
    qotest::putU32(body, key);
    qotest::putU32(body, 0);
    return {qotest::testMaterialTypeId, body};
}

void seeds(const std::string& directory) {
    std::vector<Bytes> inputs;
    // a small tree with blocks, materials with an empty slot, blobs and a test component
    ModelWriter full;
    full.extension = true;
    full.extensionBlocks[0] = {1, 2, 3};
    full.materials = {testMaterial("a", 1), {}, testMaterial("b", 513)};
    Bytes tag;
    qotest::putU32(tag, 7);
    full.components = {{qotest::rawCollectionTypeId, qotest::writeRawCollection({{9, 9}, {}})},
                       {qotest::testComponentTypeId, tag}};
    full.root = testNode("root", {testNode("A", {testNode("A1")}), testNode("B")});
    full.root.children[0].applicationData = {5, 5, 5, 5};
    full.root.applicationData = {6};
    inputs.push_back(full.build());
    // a material library node naming the materials
    ModelWriter library;
    library.materials = {testMaterial("m", 0)};
    library.root.typeId = qotest::testLibraryNodeTypeId;
    qotest::putU32(library.root.body, 2);
    qotest::putS32(library.root.body, 0);
    qotest::putS32(library.root.body, 0);
    inputs.push_back(library.build());
    // the plainest model, and one whose block length runs past the data
    inputs.push_back(ModelWriter().build());
    ModelWriter longBlock;
    longBlock.root.applicationLengthOverride = 1000;
    inputs.push_back(longBlock.build());
    int index = 0;
    for (const Bytes& input : inputs)
        qotest::writeSeed(directory, "seed" + std::to_string(index++), input);
}

qotest::CorpusGenerator generator("model_file", seeds);

} // namespace
