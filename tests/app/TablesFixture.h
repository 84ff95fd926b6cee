#pragma once

// A temporary game folder as the global file system's root, with a library and a caches
// folder reached through the platform seam; the installed-table lists, the table list, the
// game configuration and the catalogue start empty and are emptied again afterwards.

#include "App/Applet.h"
#include "App/CatalogueSeams.h"
#include "App/GameConfig.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"

#include "Qo/BitmapManager.h"
#include "Qo/FileSystem.h"
#include "Qo/Log.h"
#include "Qo/Texture.h"

#include "support/FileSystemSupport.h"
#include "support/TestSupport.h"
#include "writers/TableCfgWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace tablestest {

inline std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

inline std::string utf8(const Qo::PureUcs2& s) {
    std::string out;
    for (int i = 0; i < s.getLength(); ++i) {
        const unsigned c = s[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 63));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 63));
            out += char(0x80 | (c & 63));
        }
    }
    return out;
}

struct FolderPlatform : Seams::Platform {
    std::string library, caches;
    Qo::String libraryPath() override { return Qo::String(library.c_str()); }
    Qo::String libraryCachesPath() override { return Qo::String(caches.c_str()); }
};

// The catalogue's downloaded records and offer-id sets, changed by the test.
struct CatalogueStandIn : CatalogueSeams::Catalogue {
    std::vector<CatalogueSeams::PreviewTableRecord*> records;
    std::vector<CatalogueSeams::OfferIDSet> sets;
    int previewTableCount() override { return int(records.size()); }
    CatalogueSeams::PreviewTableRecord* previewTable(int i) override { return records[size_t(i)]; }
    int FindOfferIDSet(int contextId) override {
        for (size_t i = 0; i < sets.size(); ++i)
            if (sets[i].ContextID == contextId)
                return int(i);
        return -1;
    }
    const CatalogueSeams::OfferIDSet* offerIDSet(int i) override { return &sets[size_t(i)]; }
    void change() { changed.Trigger(); }
};

inline CatalogueSeams::OfferID offer(int kind, const char* id) {
    CatalogueSeams::OfferID o;
    o.kind = kind;
    o.id = id;
    return o;
}

// Opens one log (and the root) for a scope: a program run in an earlier test may have
// silenced the root, which raised every log below it.
class LogOpen {
public:
    explicit LogOpen(Qo::Log& log) : m_log(log), m_rootLevel(Qo::log.level), m_level(log.level) {
        Qo::log.setLevel(Qo::LogLevel_NOTICE);
        log.setLevel(Qo::LogLevel_NOTICE);
    }
    ~LogOpen() {
        m_log.setLevel(m_level);
        Qo::log.setLevel(m_rootLevel);
    }
    LogOpen(const LogOpen&) = delete;
    LogOpen& operator=(const LogOpen&) = delete;

private:
    Qo::Log& m_log;
    Qo::LogLevel m_rootLevel, m_level;
};

class TablesTest : public ::testing::Test {
protected:
    qotest::TempDir dir;
    Qo::FileSystem_General fs;
    qotest::PackageManagerScope packages;
    qotest::GlobalFileSystemScope global{fs};
    FolderPlatform platform;
    CatalogueStandIn catalogue;

    void SetUp() override {
        fs.setNMaxOpenedFiles(16);
        fs.setRootPath(Qo::PureString((dir.path() + "/").c_str()));
        platform.library = dir.path() + "/Library";
        platform.caches = dir.path() + "/Library/Caches";
        std::filesystem::create_directories(platform.caches);
        Seams::current.platform = &platform;
        CatalogueSeams::setCatalogue(&catalogue);
        gApplet.languageCode.set(Qo::PureString("eng"));
        gApplet.secondLanguageCode.set(Qo::PureString("eng"));
        gApplet.limitedDevice = 0;
        gActiveTableID = -1;
        clearAll();
    }

    void TearDown() override {
        clearAll();
        for (auto* r : catalogue.records)
            delete r;
        CatalogueSeams::setCatalogue(nullptr);
        Seams::reset();
        userProfile.setDefaultValues();
    }

    static void clearAll() {
        gTableInfoHolder.Reset();
        gGameConfig.Reset();
        eraseTableInfo(fsTableInfo);
        eraseTableInfo(tableInfo);
        Qo::bitmapRepository.cleanup();
    }

    // A catalogue record of the table with one offer and an icon (the table is then listed).
    CatalogueSeams::PreviewTableRecord* addPreview(int contextId, bool free = false) {
        auto* p = new CatalogueSeams::PreviewTableRecord;
        p->ContextID = p->GUIIndex = contextId;
        p->FreeTable = free;
        p->icon = new Qo::PlaneTexture;
        p->offerIDs.add(offer(1, "sku.table"));
        catalogue.records.push_back(p);
        return p;
    }

    // A table folder or package (name ending in ".qop") at a path below the game folder.
    void install(const std::string& where, const qotest::TableFiles& files) {
        if (where.size() > 4 && where.compare(where.size() - 4, 4, ".qop") == 0) {
            qotest::writeTreeFile(dir, where, qotest::tablePackage(files));
            return;
        }
        for (const auto& e : files.entries())
            qotest::writeTreeFile(dir, where + "/" + e.first, e.second);
    }
    void install(const std::string& where, const qotest::TableCfgBuilder& cfg, bool icon = true) {
        qotest::TableFiles files;
        files.cfg = cfg.text();
        files.icon = icon;
        install(where, files);
    }

    static const TableInfo* published(int contextId) {
        const int i = findTableInfoByContextId(contextId);
        return i >= 0 ? &tableInfo[i] : nullptr;
    }
};

} // namespace tablestest
