#include "corpus/Corpus.h"
#include "writers/ModelWriter.h"

#include <string>
#include <vector>

namespace {

using qotest::Bytes;
using qotest::ModelWriter;
using qotest::testNode;

void seeds(const std::string& directory) {
    std::vector<Bytes> inputs;
    // a small tree with blocks, materials with an empty slot, blobs and a test component
    ModelWriter full;
    full.extension = true;
    full.extensionBlocks[0] = {1, 2, 3};
    full.materials = {qotest::testMaterialRecord("a", 1), {}, qotest::testMaterialRecord("b", 513)};
    full.components = {{qotest::rawCollectionTypeId, qotest::writeRawCollection({{9, 9}, {}})},
                       qotest::testComponentRecord(7)};
    full.root = testNode("root", {testNode("A", {testNode("A1")}), testNode("B")});
    full.root.children[0].applicationData = {5, 5, 5, 5};
    full.root.applicationData = {6};
    inputs.push_back(full.build());
    // a material library node naming the materials
    ModelWriter library;
    library.materials = {qotest::testMaterialRecord("m")};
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
