#include "corpus/Corpus.h"
#include "writers/CataloguePackWriter.h"

#include <string>

namespace {

using qotest::CataloguePack;

// Push packs as the push manager reads them: records with pictures, a language's picture,
// groups missing keys, a broken configuration, no version.
void seeds(const std::string& directory) {
    int index = 0;
    auto emit = [&](const CataloguePack& pack) {
        qotest::writeSeed(directory, "seed" + std::to_string(index++), pack.build());
    };
    CataloguePack full;
    full.version("4")
        .icon("bg.tga")
        .icon("de.tga", 0x40)
        .config("Other = 1\nData = [ 7\n"
                "{ ID = \"a\"\n DialogType = 2\n BackgroundTexture = \"bg.tga\"\n BackgroundTexture_eng = "
                "\"de.tga\"\n TrailerTexture = \"missing.tga\"\n URL = \"https://x.test/\"\n TableID = 9\n "
                "TextKey = "
                "T\n HeaderKey = H\n Stamp = 3 }\n"
                "{ ID = \"b\"\n DialogType = x }\n{ DialogType = 1 } ]\n");
    emit(full);
    CataloguePack broken;
    broken.version("five").config("Data = [ { ID = \"c\" ");
    emit(broken);
    CataloguePack bare;
    bare.config("Data = [ ]\n");
    emit(bare);
}

qotest::CorpusGenerator generator("push_pack", seeds);

} // namespace
