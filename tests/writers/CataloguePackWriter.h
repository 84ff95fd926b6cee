#pragma once

// Builder of catalogue packs ("PTSData.qop"): every entry the catalogue reads, as text the test
// gives, and small TGA icons. Unset entries are left out of the package.

#include "writers/PackageWriter.h"
#include "writers/TextureFileWriter.h"

#include <map>
#include <string>

namespace qotest {

struct CataloguePack {
    std::map<std::string, std::string> entries; // entry name -> text
    std::map<std::string, Bytes> binaries;      // icons and other bytes

    CataloguePack& version(const std::string& text) { return set("version.txt", text); }
    CataloguePack& previewTables(const std::string& text) { return set("PreviewTables.cfg", text); }
    CataloguePack& previewTables2(const std::string& text) { return set("PreviewTables2.cfg", text); }
    CataloguePack& extraTables(const std::string& text) { return set("ExtraTables.cfg", text); }
    CataloguePack& offerIDs(const std::string& text) { return set("OfferIDs.cfg", text); }
    CataloguePack& bundles(const std::string& text) { return set("Bundles.cfg", text); }
    CataloguePack& crossPromotion(const std::string& text) { return set("CrossPromotion.cfg", text); }
    CataloguePack& config(const std::string& text) { return set("Config.cfg", text); }
    CataloguePack& config2(const std::string& text) { return set("Config2.cfg", text); }
    CataloguePack& servers(const std::string& text) { return set("dlc_servers.txt", text); }
    CataloguePack& texts(const std::string& language, const std::string& lst) {
        return set("PTSText_" + language + ".lst", lst);
    }
    // A 2x2 32-bit TGA icon of one colour.
    CataloguePack& icon(const std::string& name, uint8_t shade = 0x80) {
        TextureBytes texels(16, shade);
        for (size_t i = 3; i < texels.size(); i += 4)
            texels[i] = 0xFF;
        binaries[name] = TgaWriter(2, 2, 32).file(texels);
        return *this;
    }
    CataloguePack& set(const std::string& name, const std::string& text) {
        entries[name] = text;
        return *this;
    }

    Bytes build() const {
        PackageWriter writer;
        for (const auto& [name, text] : entries)
            writer.add(name, text);
        for (const auto& [name, bytes] : binaries)
            writer.add(name, bytes);
        return writer.build();
    }
};

} // namespace qotest
