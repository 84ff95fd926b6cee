#pragma once

// The game-wide settings that come with the game's data ("game_cfg.qop|Config.cfg"): the
// title's names and ids, the server endpoints, display limits, the feedback address, and the
// preview tables ("preview/Tables.qop|PreviewTables.cfg"), the catalogue descriptions known
// before any catalogue is downloaded.
//
// Until the GUI library's class records and serializer serve it, the properties are one
// explicit table (name, kind, default, setter) and a narrow loader sets them from a
// configuration's plain root values; preview tables come from inline groups only.

#include "App/CatalogueSeams.h"

#include "PlatformLib/Event.h"
#include "Qo/Array.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <cstdint>

namespace Qo {
class Config;
class ConfigValue;
class FileSystem;
class Log;
} // namespace Qo

// A configuration file that does not parse.
extern Qo::Log log_gameconfig;

class cGameConfig {
public:
    enum { kAppVersion = 68 };
    // Longest BOSS code in bytes and access key in characters kept.
    enum { kMaxBOSSCode = 19, kMaxAccessKey = 9 };

    Qo::Ucs2 TitleName;
    uint64_t FacebookAppID = UINT64_MAX;
    Qo::String CompanyID;
    Qo::String TitleID;
    int32_t AgeRating = 0;
    bool USVersion = false;
    // Owned, in file order.
    Qo::DynamicArray<CatalogueSeams::PreviewTableRecord*> PreviewTables;
    // At most 19 bytes and a terminating zero, which the length counts.
    Qo::String BOSSCode;
    int32_t BOSSMaxFileSize = 0;
    int32_t GameID = 0;
    // At most 9 characters and a terminating zero character, which the length counts.
    Qo::Ucs2 AccessKey;
    Qo::String StrServerIP;
    int32_t ServerPort = 0;
    int16_t MinDisplayWidth = 1024;
    int16_t MinDisplayHeight = 768;
    int32_t CrossPromotionEnabled = 0;
    Qo::String GameServerIP;
    Qo::String RegServerIP;
    uint32_t OldGameServerIP = 0;
    uint32_t OldGameServerPort = 0;
    Qo::String FeedbackMail;

    int32_t appVersion = 0;
    bool loaded = false;

    cGameConfig() {}
    ~cGameConfig();
    cGameConfig(const cGameConfig&) = delete;
    cGameConfig& operator=(const cGameConfig&) = delete;

    // Reads both files through the file system (the global one when null) and follows the
    // catalogue's changes.
    void Init(Qo::FileSystem* fileSystem = nullptr);
    // Every preview table takes the offer ids of the catalogue's set for its table, or none.
    void OnPTSDataChanged();

    void SetTitleName(const Qo::PureString& text);
    void SetFacebookAppID(const Qo::PureString& text);
    void SetBOSSCode(const Qo::PureString& text);
    void SetAccessKey(const Qo::PureString& text);

    // Sets every registered property that the configuration's root names; other entries are
    // ignored. (Also used by tests and by the fuzz target.)
    void SetFromConfig(const Qo::Config& config);
    // Appends a preview table for every group at the configuration's root, in file order.
    void AddPreviewTablesFrom(const Qo::Config& config);
    // Back to the construction defaults, preview tables freed, catalogue left.
    void Reset();

private:
    void clearPreviewTables();
    // Made on the first Init and kept to the end: the program's exit must not unregister it
    // after the platform library's dispatch stacks are gone.
    PlatformLib::EventHandler<void()>* m_catalogueHandler = nullptr;
};

extern cGameConfig gGameConfig;

// Sets the preview record's catalogue properties from a group's entries; "Offers" takes a list
// of groups with "Type" and "ID".
void setPreviewTableFrom(CatalogueSeams::PreviewTableRecord& record, const Qo::Config& group);
// One property of a preview record by its key (a text value; others leave it as it is). False
// when the key names no property.
bool setPreviewTableProperty(CatalogueSeams::PreviewTableRecord& record, const Qo::PureString& name,
                             const Qo::ConfigValue& value);
