#pragma once

// A logic host built from product code alone for the stored-table record: no logic file and
// no model, initialised, with the game's own host interface. The fuzz target restores records
// into it and the seed generator stores its records; both install the process-wide host
// pieces once with installProductHost (tests install their own).

#include "App/TableInfo.h"
#include "Qo/FileSystem.h"
#include "Table/TableLog.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/MOK.h"

namespace qotest {

class StoredStateTable {
public:
    static constexpr int contextId = 0;

    // An empty file system (the host finds no logic file), the game's host interface, and
    // the table's log quiet.
    static void installProductHost() {
        static Qo::FileSystem_General* empty = [] {
            auto* fs = new Qo::FileSystem_General;
            fs->setNMaxOpenedFiles(2);
            fs->setPlainFilesDisabled(true);
            return fs;
        }();
        Qo::fileSystem = empty;
        GLInterface::CreateInterface<MOKInterface>();
        log_table.setLevel(Qo::LogLevel_NONE);
    }

    StoredStateTable() : table(prepared(m_Info), 0, MOKTweaks(), 20, 2, 1) { table.Initialize(); }

private:
    static TableInfo* prepared(TableInfo& info) {
        info.contextId = contextId;
        info.version = 1;
        return &info;
    }
    TableInfo m_Info;

public:
    GLTable table;
};

} // namespace qotest
