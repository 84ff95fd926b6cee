/*
 * Writes three catalogue packs as seeds: one with many kinds of entry filled, one with two entries
 * and one with none. Each pack is assembled through chained CataloguePack calls, then built into
 * bytes and saved by a local helper that numbers the files. The texts inside the full pack refer
 * to one another by name, so renaming an icon, a bundle or a constant in one place breaks the link
 * from another.
 */
#include "corpus/Corpus.h"
#include "writers/CataloguePackWriter.h"

#include <string>

namespace {

using qotest::CataloguePack;

void seeds(const std::string& directory) {
    int index = 0;
    // Captures the index by reference, so the packs become seed0, seed1 and seed2 in the order of
    // the calls.
    auto emit = [&](const CataloguePack& pack) {
        qotest::writeSeed(directory, "seed" + std::to_string(index++), pack.build());
    };
    CataloguePack full;
    // Links between entries: Type = KIND uses the constant set at the top of the same text, Trio
    // lists the SKU entry L beside an inline one, and the bundle promotion names Trio and
    // bundle.tga. Odd items sit among good ones: bare words in arrays, a SKU definition among the
    // promotions, ContextID 010 with a leading zero, and an extra table whose brace is never
    // closed.
    full.version("7")
        .icon("icon.tga")
        .icon("bundle.tga", 0x40)
        .previewTables(
            "KIND = 1\nA = { Class = cPreviewTableInfo\n ContextID = 3\n IconTexture = icon.tga\n"
            " SkinColor1 = 0xFF8000\n CRC = 0xDEADBEEF\n New = { Year = 2030\n Month = 2\n Day = 3 }\n"
            " OfferIDs_ = [ { Type = KIND\n ID = sku.a } { Type = x } text ] }\n"
            "G = { Class = cPreviewTableInfo\n IsGroup = 1\n GuiCategory = 2 }\n")
        .previewTables2(
            "B = { Class = cPreviewTableInfo\n ContextID = 010\n PackageID = p\n SkinPath = skin/ }\n")
        .extraTables("Broken = { Class = cPreviewTableInfo\n")
        .offerIDs("S = { Class = cOfferIDSet\n ContextID = 3\n OfferIDs_ = [ { Type = 1\n ID = s } ] }\n")
        .bundles("L = { Class = cBundleSKUDefinition\n SKU = sku.l }\n"
                 "Trio = { Class = cBundleDefinition\n Public = On\n Icon = bundle.tga\n Tables = [ 1 2 3 ]\n"
                 " SKUs = [ L { SKU = sku.two } ] }\n")
        .crossPromotion("M = { CrossPromotions = [\n"
                        " { Class = cGameCrossPromotion\n ID = g\n Texture = icon.tga\n"
                        "   StoreURL = \"https://store.example.test/g\"\n PingURL = "
                        "\"https://c.example.test/?a=%n&b=%n\" }\n"
                        " { Class = cIAPBundlePromotion\n ID = b\n Texture = bundle.tga\n BundleID = Trio }\n"
                        " { Class = cBundleSKUDefinition\n SKU = stray }\n loose ]\n"
                        " Promotions = [ { ID = p\n Texture = icon.tga } ] }\n")
        .config2("FacebookActor = \"A B\"\nServerPort = 7\nRegServerIP = \"host:1\"\n"
                 "StartTip = { Stamp = 1\n Quanty = 2\n Key = K }\n"
                 "EULA = { Stamp = 1\n Quanty = 1\n EulaLink = a\n PrivacyPolicyLink = b\n CodeOfConductLink "
                 "= c }\n")
        .servers("https://dl.example.test/a\nplain line\n")
        .texts("eng", "<UTF-8>\r\n[K]\r\n{text}\r\n");
    emit(full);
    CataloguePack small;
    // The version is not a number here, and the settings go through config, where the full pack
    // uses config2.
    small.version("x").config("AppVersion = 2\n");
    emit(small);
    CataloguePack empty;
    // Nothing was added, so this seed is whatever build gives for a pack without entries.
    emit(empty);
}

qotest::CorpusGenerator generator("catalogue_pack", seeds);

} // namespace
