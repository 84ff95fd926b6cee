#pragma once

// Installed tables: every table package (".qop") or folder in the scanned folders that holds
// "meta/table.cfg", described by one TableInfo record read from that file. The latest scan
// is fsTableInfo; tableInfo is the published copy the rest of the program reads, and
// tableInfoStamp rises each time it is replaced.

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/Texture.h"
#include "Qo/Ucs2.h"

#include <cstdint>

namespace Qo {
class FileSystem;
class InputStream;
class Log;
} // namespace Qo

// Tables that cannot be read, ignored duplicates, missing icons.
extern Qo::Log log_tables;

class TableInfo {
public:
    enum { kAchievements = 15, kMaxHighScores = 10, kMaxPlungers = 10 };
    // Longest high-score name (UTF-8 bytes) and plunger name kept; longer ones are cut on a
    // character boundary.
    enum { kMaxHighScoreName = 4, kMaxPlungerName = 128 };
    // The context ids that have a profile node.
    enum { kMaxProfileContextId = 127 };

    struct HighScore {
        Qo::String name; // UTF-8
        int64_t score = 0;
    };
    struct Plunger {
        Qo::String name;
        float values[4] = {0, 0, 0, 0};
    };

    Qo::String rootPath;
    Qo::String soundPath;
    Qo::String graphicsPath;
    Qo::String metaPath;
    Qo::Ucs2 name;
    Qo::Ucs2 packName;
    Qo::Ucs2 description;
    Qo::Ucs2 nameWithLeadingIcon;
    Qo::Ucs2 nameWithTrailingIcon;
    Qo::String shortName;
    int32_t contextId = -1;
    int32_t platformTableId = -1;
    uint64_t demoOfferId = 0;
    uint64_t fullOfferId = 0;
    int32_t groupId = -1;
    int32_t guiIndex = -1;
    int32_t guiCategory = -1;
    int32_t leaderboardIdAllTime = -1;
    int32_t leaderboardId3Min = -1;
    int32_t appVersion = 1;
    int32_t version = 0;
    uint32_t diridVersion = 1;
    uint32_t debugVersion = 0;
    uint32_t gfxVersion = 0;
    Qo::String skinPath;
    float skinColor1[3] = {1, 1, 1};
    float skinColor2[3] = {1, 1, 1};
    Qo::SharedPointer<Qo::Texture> icon;
    Qo::SharedPointer<Qo::Texture> iconUnlocked;
    bool iconsLoaded = false;
    bool baseTable = false;
    signed char skinOfTable = -1;
    Qo::DynamicArray<Qo::String> hideForMirror;
    int32_t systemAchievements[kAchievements];
    int32_t friendsAchievements[kAchievements];
    int32_t nameSound = -1;
    HighScore highScores[kMaxHighScores];
    int highScoreCount = 0;
    Plunger plungers[kMaxPlungers];
    int plungerCount = 0;

    TableInfo();

    // Every field back to the table.cfg defaults (paths and icons included).
    void setDefaults();
    // "%ngame" with the root path.
    Qo::String gameDataPathCommon() const;
    // The common path when it exists, else "%ngame_mobil" with the root path.
    Qo::String gameDataPathPlatform() const;
    // True when the context id can index a profile node (0 to 127).
    bool hasProfileNode() const { return contextId >= 0 && contextId <= kMaxProfileContextId; }
    // Drops the GPU data of the icons on the display's context, then the references.
    void releaseIcons();
    // Both icons from "<meta path>icon.qot"; a missing file leaves them empty.
    void loadIcons(Qo::FileSystem* fileSystem);
};

extern Qo::DynamicArray<TableInfo> fsTableInfo;
extern Qo::DynamicArray<TableInfo> tableInfo;
extern int tableInfoStamp;
// The packages (their paths) the last scan found but could not read, so that a table asked for
// by name can name its package rather than be "not installed".
extern Qo::DynamicArray<Qo::String> unreadableTablePackages;
// The context id of the table being played; its icons stay when a limited device releases
// the others. -1 while none is played.
extern int gActiveTableID;
// The GUI category of the pack group the menus browse (-1: the top level), and whether the
// menus' current choice is a pack group entry.
extern int gActiveGroupID;
extern bool gGroupSelected;

// Scans again and publishes the result (raising tableInfoStamp).
void refreshFsTableInfo();
// The game data folder ("." when none is set), then the library folder and the library
// caches folder.
void readFsTableInfo();
// Lists the tables of one folder into fsTableInfo (and its unreadable packages into
// unreadableTablePackages).
void processDir(const Qo::PureString& dir);
// Reads the table at root (a folder path ending in "/" or a package path ending in "|").
void addTable(const Qo::PureString& root, Qo::FileSystem* fileSystem);
// Reads one table.cfg into the record, from its defaults. The stream's lines are the only
// input: unknown keys, bad numbers and surplus lines never fail the parse.
void parseTableCfg(Qo::InputStream& stream, TableInfo& info);
void fill(TableInfo& info, const Qo::PureString& root, const Qo::PureString& meta,
          const Qo::PureString& soundPath, const Qo::PureString& graphicsPath, Qo::FileSystem* fileSystem);
// The texture of that name from the bitmap repository, else read from name (else from
// alternative), named, added to the repository and uploaded. Null when neither loads.
Qo::SharedPointer<Qo::Texture> loadTexture(const Qo::PureString& name, const Qo::PureString& alternative,
                                           Qo::FileSystem* fileSystem);
// The texture read from an open stream of fileSystem (which takes it back), named, added to
// the repository and uploaded. Null when no loader reads it.
Qo::SharedPointer<Qo::Texture> loadTextureStream(const Qo::PureString& name, Qo::InputStream& stream,
                                                 Qo::FileSystem* fileSystem);
// The index in tableInfo, or -1.
int findTableInfoByContextId(int contextId);
void eraseTableInfo(Qo::DynamicArray<TableInfo>& list);
// At exit, before the display goes: the icons the scans uploaded leave the display and both
// lists are emptied. Left behind, they would keep GL names and repository slots of a context
// and a repository that are gone.
void releaseTableInfo();
void eraseTableIconsForLimitedDevice(Qo::DynamicArray<TableInfo>& list);
void loadTableIconsForLimitedDevice(Qo::DynamicArray<TableInfo>& list);
void initializeTableInfo();
void enumerateTables_process();
