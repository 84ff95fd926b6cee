/*
 * Finds the installed tables, describes each in a TableInfo record and manages their icons.
 * refreshFsTableInfo scans the folders into fsTableInfo through readFsTableInfo, processDir and
 * addTable, then copies the result to tableInfo, the published list. Both lists share their icon
 * textures by reference, so taking a texture off the display and dropping a reference are separate
 * steps. The first record found for a context id wins, which makes the scan order matter. The GUI
 * string table should exist before a scan, since each table's help texts are merged into it.
 */
#include "App/TableInfo.h"

#include "App/Applet.h"
#include "App/DisplayManager.h"
#include "App/ShellSeams.h"
#include "App/StringTable.h"

#include "Qo/BitmapLoader.h"
#include "Qo/BitmapManager.h"
#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/Log.h"

#include <cstring>

Qo::DynamicArray<TableInfo> fsTableInfo;
Qo::DynamicArray<TableInfo> tableInfo;
// Raised whenever tableInfo is replaced or emptied; an index into the list kept from an earlier
// stamp may no longer fit.
int tableInfoStamp = 0;
Qo::DynamicArray<Qo::String> unreadableTablePackages;
// Context id of the table whose icons eraseTableIconsForLimitedDevice leaves alone.
int gActiveTableID = -1;
int gActiveGroupID = -1;
bool gGroupSelected = false;

Qo::Log log_tables(Qo::log, "tables", Qo::LogLevel_NOTICE);

namespace {

// The unit's table that initializeTableInfo clears; nothing else uses it.
unsigned char unitTable[128];

constexpr int kMaxLine = 1024;

Qo::String formatted(const char* templ, const Qo::PureString& value) {
    Qo::String s;
    s.format(Qo::PureString(templ), value);
    return s;
}

Qo::String joined(const Qo::PureString& a, const Qo::PureString& b) {
    Qo::String s(a);
    s += b;
    return s;
}

// Numbers that are empty or not whole give 0, so that a bad value never stops the parse.
int32_t toS32(const Qo::PureString& v) {
    return v.isS32() ? v.asS32() : 0;
}
uint32_t toU32(const Qo::PureString& v) {
    return v.isU32() ? v.asU32() : 0;
}
int64_t toS64(const Qo::PureString& v) {
    return v.isS64() ? v.asS64() : 0;
}
uint64_t toU64(const Qo::PureString& v) {
    return v.isU64() ? v.asU64() : 0;
}
float toFloat(const Qo::PureString& v) {
    return v.isFloat() ? v.asFloat() : 0.0f;
}

// Text that cannot be converted leaves the field empty; for the pack name and the description
// parseTableCfg then falls back to the table name.
void setUtf8(Qo::Ucs2& out, const Qo::PureString& v) {
    if (!out.set(v.getText(), v.getLength()))
        out.clear();
}

// At most max bytes, never ending inside a UTF-8 sequence.
Qo::PureString cutUtf8(const Qo::PureString& v, int max) {
    if (v.getLength() <= max)
        return v;
    int n = max;
    // v[n] is the first byte to be cut off. While it is a continuation byte (10xxxxxx) the cut
    // would split a character, so it moves back. With max 4 and the bytes a b c C3 A9, v[4] is A9,
    // n becomes 3, C3 is a lead byte and "abc" remains.
    while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80)
        --n;
    return v.subString(0, n);
}

// The value is one number holding red, green and blue in its low three bytes: 16744448 is 0xFF8000
// and gives 1.0, about 0.5 and 0.0.
void setColor(float rgb[3], const Qo::PureString& v) {
    const uint32_t c = uint32_t(toS32(v));
    rgb[0] = float((c >> 16) & 255) / 255.0f;
    rgb[1] = float((c >> 8) & 255) / 255.0f;
    rgb[2] = float(c & 255) / 255.0f;
}

// Two decimal digits at i and i + 1 naming an achievement slot; -1 otherwise.
int achievementSlot(const Qo::PureString& line, int i) {
    if (line.getLength() < i + 2)
        return -1;
    const char a = line[i], b = line[i + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return -1;
    const int n = (a - '0') * 10 + (b - '0');
    return n < TableInfo::kAchievements ? n : -1;
}

// A start at or past the end gives an empty string, so a key with nothing after its "=" is
// harmless to the callers.
Qo::PureString rest(const Qo::PureString& line, int from) {
    return from < line.getLength() ? line.subString(from, line.getLength() - from) : Qo::PureString("", 0);
}

// Takes "name:score", split at the first colon, so a name cannot hold one. Lines without a colon
// or beyond kMaxHighScores are ignored.
void addHighScore(TableInfo& info, const Qo::PureString& v) {
    const int colon = v.firstIndexOf(Qo::PureString(":", 1));
    if (colon < 0 || info.highScoreCount >= TableInfo::kMaxHighScores)
        return;
    TableInfo::HighScore& entry = info.highScores[info.highScoreCount++];
    entry.name = cutUtf8(v.subString(0, colon), TableInfo::kMaxHighScoreName);
    entry.score = toS64(rest(v, colon + 1));
}

// Takes "name:a:b:c:d" with up to four numbers. For "P:1:2" the first pass reads 1 and leaves "2",
// the second finds no colon, reads 2 and stops; the last two values keep their defaults.
void addPlunger(TableInfo& info, const Qo::PureString& v) {
    int colon = v.firstIndexOf(Qo::PureString(":", 1));
    if (colon < 0 || info.plungerCount >= TableInfo::kMaxPlungers)
        return;
    TableInfo::Plunger& entry = info.plungers[info.plungerCount++];
    entry.name = cutUtf8(v.subString(0, colon), TableInfo::kMaxPlungerName);
    Qo::PureString tail = rest(v, colon + 1);
    for (int i = 0; i < 4; ++i) {
        // The fourth value takes everything that is left and looks for no further colon.
        colon = i < 3 ? tail.firstIndexOf(Qo::PureString(":", 1)) : -1;
        const Qo::PureString part = colon < 0 ? tail : tail.subString(0, colon);
        entry.values[i] = toFloat(part);
        if (colon < 0)
            break;
        tail = rest(tail, colon + 1);
    }
}

// Matches by prefix and writes value only on a match. Most keys passed in include the "=", so that
// a longer key starting with the same letters is not taken for a shorter one.
bool takesKey(const Qo::PureString& line, const char* key, Qo::PureString& value) {
    const Qo::PureString k(key);
    if (!line.startsWith(k))
        return false;
    value = rest(line, k.getLength());
    return true;
}

Qo::GraphicsContext* displayContext() {
    return displayManager.graphicsContext;
}

// Removes the texture from the display only; the object lives on for whoever still refers to it.
// Does nothing before there is a graphics context or when the texture is not uploaded.
void releaseGpu(Qo::Texture* texture) {
    Qo::GraphicsContext* context = displayContext();
    if (texture && context && texture->uploadedContextCount > 0)
        texture->removeFrom(*context);
}

} // namespace

// ---- TableInfo -------------------------------------------------------------------------------

TableInfo::TableInfo() {
    setDefaults();
}

void TableInfo::setDefaults() {
    rootPath.clear();
    soundPath.clear();
    graphicsPath.clear();
    metaPath.clear();
    name.clear();
    packName.clear();
    description.clear();
    nameWithLeadingIcon.clear();
    nameWithTrailingIcon.clear();
    shortName = Qo::PureString("TABLE", 5);
    contextId = -1;
    platformTableId = -1;
    demoOfferId = 0;
    fullOfferId = 0;
    groupId = -1;
    guiIndex = -1;
    guiCategory = -1;
    leaderboardIdAllTime = -1;
    leaderboardId3Min = -1;
    appVersion = 1;
    version = 0;
    diridVersion = 1;
    debugVersion = 0;
    gfxVersion = 0;
    skinPath.clear();
    for (int i = 0; i < 3; ++i)
        skinColor1[i] = skinColor2[i] = 1.0f;
    // Drops the references without touching the display. A record whose icons may be uploaded
    // needs releaseIcons first.
    icon = nullptr;
    iconUnlocked = nullptr;
    iconsLoaded = false;
    baseTable = false;
    skinOfTable = -1;
    hideForMirror.destroy();
    for (int i = 0; i < kAchievements; ++i)
        systemAchievements[i] = friendsAchievements[i] = -1;
    nameSound = -1;
    for (HighScore& h : highScores)
        h = HighScore();
    highScoreCount = 0;
    for (Plunger& p : plungers)
        p = Plunger();
    plungerCount = 0;
}

Qo::String TableInfo::gameDataPathCommon() const {
    return formatted("%ngame", rootPath);
}

// The "game" folder has precedence; "game_mobil" is returned without a check that it exists.
Qo::String TableInfo::gameDataPathPlatform() const {
    Qo::String common = gameDataPathCommon();
    if (Qo::fileSystem->exists(common))
        return common;
    return formatted("%ngame_mobil", rootPath);
}

void TableInfo::releaseIcons() {
    releaseGpu(icon.get());
    // loadIcons asks for the same name twice, so both pointers can lead to one texture, which then
    // needs removing once.
    if (iconUnlocked.get() != icon.get())
        releaseGpu(iconUnlocked.get());
    icon = nullptr;
    iconUnlocked = nullptr;
}

void TableInfo::loadIcons(Qo::FileSystem* fileSystem) {
    const Qo::String iconName = formatted("%nicon.qot", metaPath);
    icon = loadTexture(iconName, Qo::PureString(), fileSystem);
    iconUnlocked = loadTexture(iconName, Qo::PureString(), fileSystem);
}

// ---- table.cfg -------------------------------------------------------------------------------

void parseTableCfg(Qo::InputStream& stream, TableInfo& info) {
    info.setDefaults();
    bool descriptionTaken = false;
    const Qo::PureString language = gApplet.languageCode;
    const Qo::PureString second = gApplet.secondLanguageCode;
    Qo::String text;
    while (stream.readLine(text, kMaxLine)) {
        Qo::PureString line = text;
        // Strips a UTF-8 byte order mark; left in place, it would keep the key on that line from
        // matching.
        if (line.getLength() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
            static_cast<unsigned char>(line[1]) == 0xBB && static_cast<unsigned char>(line[2]) == 0xBF)
            line = rest(line, 3);
        if (line.isEmpty())
            continue;
        Qo::PureString v;
        if (takesKey(line, "name=", v)) {
            setUtf8(info.name, v);
        } else if (takesKey(line, "shortName=", v)) {
            info.shortName = v;
        } else if (takesKey(line, "packName=", v)) {
            setUtf8(info.packName, v);
        } else if (takesKey(line, "description_", v)) {
            const int equals = v.firstIndexOf(Qo::PureString("=", 1));
            if (equals < 0)
                continue;
            const Qo::PureString code = v.subString(0, equals);
            // The game language always replaces what is there; the second language counts only
            // while nothing has been taken. So the result is the same whichever of the two lines
            // comes first.
            if (code == language || (!descriptionTaken && code == second)) {
                setUtf8(info.description, rest(v, equals + 1));
                descriptionTaken = true;
            }
        } else if (takesKey(line, "contextId=", v)) {
            // A malformed number gives 0, whereas a missing line leaves the default -1. The same
            // holds for the other ids below that default to -1.
            info.contextId = toS32(v);
        } else if (takesKey(line, "PITid=", v)) {
            info.platformTableId = toS32(v);
        } else if (takesKey(line, "demoOfferId=", v)) {
            info.demoOfferId = toU64(v);
        } else if (takesKey(line, "fullOfferId=", v)) {
            info.fullOfferId = toU64(v);
        } else if (takesKey(line, "groupId=", v)) {
            info.groupId = toS32(v);
        } else if (takesKey(line, "guiIndex=", v)) {
            info.guiIndex = toS32(v);
        } else if (takesKey(line, "guiCategory=", v)) {
            info.guiCategory = toS32(v);
        } else if (takesKey(line, "leaderboardId_allTime=", v)) {
            info.leaderboardIdAllTime = toS32(v);
        } else if (takesKey(line, "leaderboardId_3min=", v)) {
            info.leaderboardId3Min = toS32(v);
        } else if (takesKey(line, "leaderboardId_weekly=", v) || takesKey(line, "leaderboardId_multi=", v) ||
                   takesKey(line, "leaderboardId_bestOneMin=", v) ||
                   takesKey(line, "leaderboardId_speed=", v)) {
            // recognised, not used
        } else if (takesKey(line, "hideForMirror=", v)) {
            info.hideForMirror.add(Qo::String(v));
        } else if (takesKey(line, "achievementNFriends", v)) {
            // In "achievementNFriends05=77" the prefix takes 19 characters, the slot digits are at
            // 19 and 20, the "=" at 21 and the value starts at 22.
            const int slot = achievementSlot(line, 19);
            if (slot >= 0)
                info.friendsAchievements[slot] = toS32(rest(line, 22));
        } else if (takesKey(line, "systemachievement", v)) {
            // Same layout with a 17-character prefix: digits at 17 and 18, the value from 20.
            const int slot = achievementSlot(line, 17);
            if (slot >= 0)
                info.systemAchievements[slot] = toS32(rest(line, 20));
        } else if (takesKey(line, "appVersion=", v)) {
            info.appVersion = toS32(v);
        } else if (takesKey(line, "version=", v)) {
            info.version = toS32(v);
        } else if (takesKey(line, "diridVersion=", v)) {
            info.diridVersion = toU32(v);
        } else if (takesKey(line, "debugVersion=", v)) {
            info.debugVersion = toU32(v);
        } else if (takesKey(line, "gfxVersion=", v)) {
            info.gfxVersion = toU32(v);
        } else if (takesKey(line, "baseTable=", v)) {
            info.baseTable = toU32(v) != 0;
        } else if (takesKey(line, "skinOfTable=", v)) {
            // Keeps the low byte as a signed number: 21 stays 21, while 255 becomes -1, which
            // addTable takes as "not a skin".
            info.skinOfTable = static_cast<signed char>(static_cast<uint8_t>(toS32(v) & 255));
        } else if (takesKey(line, "skinColor1=", v)) {
            setColor(info.skinColor1, v);
        } else if (takesKey(line, "skinColor2=", v)) {
            setColor(info.skinColor2, v);
        } else if (takesKey(line, "highScore=", v)) {
            addHighScore(info, v);
        } else if (takesKey(line, "plunger=", v)) {
            addPlunger(info, v);
        }
    }
    // Done after the loop because name= may come after the other keys or be missing.
    if (info.packName.isEmpty())
        info.packName = info.name;
    if (info.description.isEmpty())
        info.description = info.name;
}

// ---- textures --------------------------------------------------------------------------------

Qo::SharedPointer<Qo::Texture> loadTexture(const Qo::PureString& name, const Qo::PureString& alternative,
                                           Qo::FileSystem* fileSystem) {
    if (fileSystem == nullptr)
        fileSystem = Qo::fileSystem;
    const int slot = Qo::bitmapRepository.findTexture(name);
    if (slot >= 0 && Qo::bitmapRepository.texture(slot))
        return Qo::SharedPointer<Qo::Texture>(Qo::bitmapRepository.texture(slot));

    Qo::InputStream* stream = fileSystem->eopen(name);
    if (stream == nullptr) {
        if (log_tables.isEnabled(Qo::LogLevel_WARNING))
            log_tables.log_(Qo::LogLevel_WARNING, "texture %n is missing", name);
        if (!alternative.isEmpty())
            stream = fileSystem->eopen(alternative);
        if (stream == nullptr)
            return Qo::SharedPointer<Qo::Texture>();
    }
    // The picture is registered under the requested name even when it came from the alternative,
    // so the next request finds it in the repository.
    return loadTextureStream(name, *stream, fileSystem);
}

// Takes over the stream and closes it on every path, so callers must not use it afterwards.
// fileSystem must be the one that opened it.
Qo::SharedPointer<Qo::Texture> loadTextureStream(const Qo::PureString& name, Qo::InputStream& stream,
                                                 Qo::FileSystem* fileSystem) {
    Qo::Texture* texture = Qo::BitmapLoader::sloadTexture(stream, nullptr, nullptr);
    // Asked before close, after which the stream may not be used. A texture from a failed read may
    // be incomplete and is deleted below.
    const bool failed = stream.hasFailed();
    fileSystem->close(stream);
    if (texture && failed) {
        delete texture;
        texture = nullptr;
    }
    if (texture == nullptr) {
        if (log_tables.isEnabled(Qo::LogLevel_WARNING))
            log_tables.log_(Qo::LogLevel_WARNING, "texture %n cannot be read", name);
        return Qo::SharedPointer<Qo::Texture>();
    }
    // Named before it is registered, since loadTexture looks textures up by name.
    texture->name = name;
    Qo::SharedPointer<Qo::Texture> result(texture);
    Qo::bitmapRepository.add(*texture, true);
    // Without a display the texture is still returned and registered, just not uploaded here.
    if (Qo::GraphicsContext* context = displayContext())
        texture->upload(*context, false);
    return result;
}

// ---- scanning --------------------------------------------------------------------------------

void fill(TableInfo& info, const Qo::PureString& root, const Qo::PureString& meta,
          const Qo::PureString& soundPath, const Qo::PureString& graphicsPath, Qo::FileSystem* fileSystem) {
    info.rootPath = root;
    info.metaPath = meta;
    info.soundPath = soundPath;
    info.graphicsPath = graphicsPath;
    info.loadIcons(fileSystem);
    info.iconsLoaded = true;

    // 0xF000 lies in Unicode's private use area, so what it shows depends on the font. For the
    // name "Ab" the leading form is F000, space, A, b and the trailing form A, b, space, F000.
    static const unsigned short iconSpace[2] = {0xF000, ' '};
    const int n = info.name.getLength();
    unsigned short* leading = info.nameWithLeadingIcon.allocate(n + 2);
    leading[0] = iconSpace[0];
    leading[1] = iconSpace[1];
    // An empty name may have no units to copy from, so memcpy is skipped; the icon and space still
    // go in.
    if (n > 0)
        std::memcpy(leading + 2, info.name.getUnits(), size_t(n) * 2);
    unsigned short* trailing = info.nameWithTrailingIcon.allocate(n + 2);
    if (n > 0)
        std::memcpy(trailing, info.name.getUnits(), size_t(n) * 2);
    trailing[n] = iconSpace[1];
    trailing[n + 1] = iconSpace[0];

    info.nameSound =
        gApplet.IsLimitedDevice() ? -1 : Seams::current.sound->loadWave(joined(meta, "vo_table_name"));
    // Sorted at once so that lookups in the GUI table stay valid. Before
    // StringTable::createInstance has run, the table's help texts are skipped.
    if (StringTable::sInstance)
        StringTable::sInstance->addFile(fileSystem, joined(root, "HTP"), true);
}

namespace {

// Parses root's meta/table.cfg (or a base description) into a new last record; false, with
// the record dropped, when the file cannot be opened.
bool readRecord(const Qo::PureString& meta, Qo::FileSystem* fileSystem) {
    const Qo::String cfg = joined(meta, "table.cfg");
    Qo::InputStream* stream = fileSystem->eopen(cfg);
    if (stream == nullptr) {
        if (log_tables.isEnabled(Qo::LogLevel_ERROR))
            log_tables.log_(Qo::LogLevel_ERROR, "table description %n cannot be read; table not listed", cfg);
        return false;
    }
    TableInfo& info = fsTableInfo.add();
    parseTableCfg(*stream, info);
    fileSystem->close(*stream);
    return true;
}

// Searches only the records before the given index, which lets addTable check a new last record
// without finding itself.
int findFsRecord(int contextId, int before) {
    for (int i = 0; i < before; ++i)
        if (fsTableInfo[i].contextId == contextId)
            return i;
    return -1;
}

void dropLast() {
    fsTableInfo.resize(fsTableInfo.count - 1);
}

} // namespace

// Lists the table at root, which must end in "/" or "|" because paths are appended directly. If
// the table is a skin whose base table is not listed yet, the base description packed with it,
// when there is one, becomes a second record.
void addTable(const Qo::PureString& root, Qo::FileSystem* fileSystem) {
    if (fileSystem == nullptr)
        fileSystem = Qo::fileSystem;
    const Qo::String meta = formatted("%nmeta/", root);
    if (!readRecord(meta, fileSystem))
        return;
    const int index = fsTableInfo.count - 1;
    // Two descriptions without a contextId both hold -1 and so count as duplicates as well.
    if (findFsRecord(fsTableInfo[index].contextId, index) >= 0) {
        if (log_tables.isEnabled(Qo::LogLevel_NOTICE))
            log_tables.log_(Qo::LogLevel_NOTICE, "table %n: context id %n listed already; ignored", root,
                            fsTableInfo[index].contextId);
        dropLast();
        return;
    }
    fsTableInfo[index].skinPath = formatted("%nmeta/skin/", root);
    Qo::String graphics;
    graphics.format(Qo::PureString("%n%n/"), root, Qo::PureString("gfx", 3));
    fill(fsTableInfo[index], root, meta, formatted("%nsfx/", root), graphics, fileSystem);

    // Copied out before readRecord adds another record, since growing the array can move the
    // existing ones; for the same reason the code above goes by index.
    const int base = fsTableInfo[index].skinOfTable;
    if (base == -1 || findFsRecord(base, fsTableInfo.count) >= 0)
        return;
    const Qo::String baseMeta = formatted("%nmeta/base/", root);
    // Checked first so that a package without a base description is passed over without
    // readRecord's error message.
    if (!fileSystem->exists(joined(baseMeta, "table.cfg")) || !readRecord(baseMeta, fileSystem))
        return;
    TableInfo& baseInfo = fsTableInfo[fsTableInfo.count - 1];
    baseInfo.skinPath = formatted("%nmeta/skin/", root);
    // The base record has its own meta folder but shares root, sounds and graphics with the skin's
    // package.
    fill(baseInfo, root, baseMeta, formatted("%nsfx/", root), graphics, fileSystem);
}

void processDir(const Qo::PureString& dir) {
    Qo::FileSystem* fs = Qo::fileSystem;
    Qo::DynamicArray<Qo::String> names;
    if (fs->getFileList(dir, names, 0) != 0) {
        if (log_tables.isEnabled(Qo::LogLevel_WARNING))
            log_tables.log_(Qo::LogLevel_WARNING, "folder %n cannot be listed", dir);
        return;
    }
    for (int i = 0; i < names.count; ++i) {
        Qo::String path;
        path.format(Qo::PureString("%n/%n"), dir, names[i]);
        if (path.endsWith(Qo::PureString(".qop", 4))) {
            // "|" separates a package from the path inside it: "./T1.qop" gives the root
            // "./T1.qop|" and the description "./T1.qop|meta/table.cfg".
            const Qo::String root = joined(path, "|");
            bool listed = false;
            // A package whose root is listed is not opened again, which also avoids the duplicate
            // notice from addTable.
            for (int j = 0; j < fsTableInfo.count && !listed; ++j)
                listed = fsTableInfo[j].rootPath == root;
            if (listed)
                continue;
            // 0 means the description is there and 2 that the package cannot be read; on other
            // results the package is passed over silently.
            const int state = fs->eexists(joined(root, "meta/table.cfg"));
            if (state == 0) {
                addTable(root, fs);
            } else if (state == 2) {
                unreadableTablePackages.add(path);
                if (log_tables.isEnabled(Qo::LogLevel_ERROR))
                    log_tables.log_(Qo::LogLevel_ERROR, "table package %n cannot be read; not listed", path);
            }
        } else if (fs->exists(joined(path, "/meta/table.cfg"))) {
            addTable(joined(path, "/"), fs);
        }
    }
}

// Appends to fsTableInfo without emptying it, which refreshFsTableInfo does beforehand. The game's
// own folder comes first, then the library and the caches, so on equal context ids the game's own
// table is the one listed.
void readFsTableInfo() {
    unreadableTablePackages.destroy();
    // The game's own tables lie in its data folder: the program's folder (".") unless a data
    // folder was given.
    Qo::String own = gApplet.gameDataPath;
    // processDir puts its own "/" after the folder: "data//" becomes "data". A lone "/" is kept
    // because it names the root folder.
    while (own.getLength() > 1 && own[own.getLength() - 1] == '/')
        own = Qo::String(Qo::PureString(own.getText(), own.getLength() - 1));
    processDir(own.isEmpty() ? Qo::PureString(".", 1) : Qo::PureString(own));
    const Qo::String library = Seams::current.platform->libraryPath();
    if (!library.isEmpty())
        processDir(library);
    const Qo::String caches = Seams::current.platform->libraryCachesPath();
    if (!caches.isEmpty())
        processDir(caches);
    Qo::bitmapRepository.cleanup();
    Qo::fileSystem->closeCached();
}

namespace {

bool usedBy(const Qo::DynamicArray<TableInfo>& list, const Qo::Texture* texture) {
    for (int i = 0; i < list.count; ++i)
        if (list[i].icon.get() == texture || list[i].iconUnlocked.get() == texture)
            return true;
    return false;
}

} // namespace

// During the scan tableInfo still holds the old textures, so unchanged tables can get theirs from
// the repository instead of reading them again. The release loop must come before the assignment,
// which drops the old references.
void refreshFsTableInfo() {
    Qo::fileSystem->closeCached();
    eraseTableInfo(fsTableInfo);
    readFsTableInfo();
    // Icons of tables that are gone leave the display now: once freed, their repository slot
    // would otherwise pass its context record on to the next texture put there.
    for (int i = 0; i < tableInfo.count; ++i) {
        TableInfo& old = tableInfo[i];
        if (!usedBy(fsTableInfo, old.icon.get()))
            releaseGpu(old.icon.get());
        if (old.iconUnlocked.get() != old.icon.get() && !usedBy(fsTableInfo, old.iconUnlocked.get()))
            releaseGpu(old.iconUnlocked.get());
    }
    tableInfo = fsTableInfo;
    ++tableInfoStamp;
}

// The index holds only until the next refresh or release of the lists.
int findTableInfoByContextId(int contextId) {
    for (int i = 0; i < tableInfo.count; ++i)
        if (tableInfo[i].contextId == contextId)
            return i;
    return -1;
}

void eraseTableInfo(Qo::DynamicArray<TableInfo>& list) {
    // Only the references go: the published copy may still show the same textures.
    for (int i = 0; i < list.count; ++i) {
        list[i].icon = nullptr;
        list[i].iconUnlocked = nullptr;
    }
    list.destroy();
}

void releaseTableInfo() {
    // The published list is a copy of the scan's and a table's two icons may be one texture:
    // each texture leaves the display once.
    Qo::DynamicArray<Qo::Texture*> released;
    auto release = [&released](Qo::Texture* texture) {
        if (!texture)
            return;
        // Comparing bare pointers is valid here because both lists keep their references until the
        // loops are done; they are emptied only afterwards.
        for (const Qo::Texture* done : released)
            if (done == texture)
                return;
        released.add(texture);
        releaseGpu(texture);
    };
    for (Qo::DynamicArray<TableInfo>* list : {&tableInfo, &fsTableInfo})
        for (int i = 0; i < list->count; ++i) {
            release((*list)[i].icon.get());
            release((*list)[i].iconUnlocked.get());
        }
    eraseTableInfo(fsTableInfo);
    eraseTableInfo(tableInfo);
    ++tableInfoStamp;
}

// Frees the icons of every table but the active one and marks them as not loaded, so
// loadTableIconsForLimitedDevice brings them back. Records in the other list keep their own
// references and flags.
void eraseTableIconsForLimitedDevice(Qo::DynamicArray<TableInfo>& list) {
    for (int i = 0; i < list.count; ++i) {
        if (list[i].contextId == gActiveTableID)
            continue;
        list[i].releaseIcons();
        list[i].iconsLoaded = false;
    }
    Qo::bitmapRepository.cleanup();
}

void loadTableIconsForLimitedDevice(Qo::DynamicArray<TableInfo>& list) {
    for (int i = 0; i < list.count; ++i) {
        if (list[i].iconsLoaded)
            continue;
        list[i].loadIcons(Qo::fileSystem);
        // Set even when no icon was found, so a missing file is not tried again until the flag is
        // cleared.
        list[i].iconsLoaded = true;
    }
}

void initializeTableInfo() {
    std::memset(unitTable, 0, sizeof unitTable);
}

void enumerateTables_process() {}
