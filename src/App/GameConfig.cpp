/*
 * Fills the global game configuration from two config files and keeps the offer ids of its preview
 * tables in step with the catalogue. Tables of names and setter functions drive the reading, and
 * the defaults pass through the same setters as the file's values. The main file is read before
 * the preview file, because the title id it sets selects which offer list a preview record reads.
 * Init appends preview records, so calling it again without a Reset in between adds them a second
 * time.
 */
#include "App/GameConfig.h"

#include "App/Applet.h"
#include "App/TableInfo.h"

#include "Qo/Config.h"
#include "Qo/FileSystem.h"
#include "Qo/Log.h"

#include <cstring>

cGameConfig gGameConfig;

Qo::Log log_gameconfig(Qo::log, "gameconfig", Qo::LogLevel_NOTICE);

namespace {

typedef CatalogueSeams::PreviewTableRecord Preview;

const Qo::PureString configFile("game_cfg.qop|Config.cfg");
const Qo::PureString previewFile("preview/Tables.qop|PreviewTables.cfg");

// Values as the class records' simple properties read them: a number that does not parse
// gives 0; bools are numbers, 0 false.
int32_t s32Of(const Qo::ConfigValue& v) {
    const Qo::PureString t = v.getString();
    return t.isS32() ? t.asS32() : 0;
}
uint32_t u32Of(const Qo::ConfigValue& v) {
    const Qo::PureString t = v.getString();
    return t.isU32() ? t.asU32() : 0;
}
// Keeps the low 16 bits of the parsed number: 70000 becomes 4464.
int16_t s16Of(const Qo::ConfigValue& v) {
    return int16_t(s32Of(v));
}
// The word "true" does not parse as a number and so reads as false; the files have to use 1.
bool boolOf(const Qo::ConfigValue& v) {
    return s32Of(v) != 0;
}
Qo::String textOf(const Qo::ConfigValue& v) {
    // A value without text becomes an empty string rather than a null one.
    return Qo::String(v.getString().isNull() ? Qo::PureString("", 0) : v.getString());
}
void ucs2Of(Qo::Ucs2& out, const Qo::PureString& utf8) {
    // Text that cannot be converted leaves the result empty, not half filled.
    if (!out.set(utf8.getText(), utf8.getLength()))
        out.clear();
}

// ---- cGameConfig's properties, in registration order ----

struct Property {
    const char* name;
    // SetFromConfig compares this with "objects" to decide whether a group or list is accepted;
    // the other kinds all expect a single value.
    const char* kind;
    const char* defaultValue; // null: empty
    // A none value sets the default.
    void (*set)(cGameConfig&, const Qo::ConfigValue&);
};

// The lambda captures nothing, which lets it convert to the plain function pointer in Property.
#define QO_GC_SIMPLE(field, conversion)                                                                      \
    [](cGameConfig& c, const Qo::ConfigValue& v) { c.field = conversion(v); }

const Property properties[] = {
    {"TitleName", "UCS-2 text", nullptr,
     [](cGameConfig& c, const Qo::ConfigValue& v) { c.SetTitleName(v.getString()); }},
    {"FacebookAppID", "unsigned 64-bit", "0xFFFFFFFFFFFFFFFF",
     [](cGameConfig& c, const Qo::ConfigValue& v) { c.SetFacebookAppID(v.getString()); }},
    {"CompanyID", "text", nullptr, QO_GC_SIMPLE(CompanyID, textOf)},
    {"TitleID", "text", nullptr, QO_GC_SIMPLE(TitleID, textOf)},
    {"AgeRating", "int", "0", QO_GC_SIMPLE(AgeRating, s32Of)},
    {"USVersion", "bool", "0", QO_GC_SIMPLE(USVersion, boolOf)},
    {"PreviewTables", "objects", nullptr,
     [](cGameConfig& c, const Qo::ConfigValue& v) {
         // Appends to the list rather than replacing it. A none value, as Reset passes it, adds no
         // record.
         for (int i = 0; i < v.getCount(); ++i) {
             const Qo::Config* group = v[i].getStruct();
             if (group == nullptr)
                 continue; // references to objects defined elsewhere need the serializer
             Preview* record = new Preview;
             setPreviewTableFrom(*record, *group);
             // The list holds raw pointers and owns the records; clearPreviewTables deletes them.
             c.PreviewTables.add(record);
         }
     }},
    {"BOSSCode", "text", nullptr,
     [](cGameConfig& c, const Qo::ConfigValue& v) { c.SetBOSSCode(v.getString()); }},
    {"BOSSMaxFileSize", "int", "0", QO_GC_SIMPLE(BOSSMaxFileSize, s32Of)},
    {"GameID", "int", "0", QO_GC_SIMPLE(GameID, s32Of)},
    {"AccessKey", "UCS-2 text", nullptr,
     [](cGameConfig& c, const Qo::ConfigValue& v) { c.SetAccessKey(v.getString()); }},
    {"StrServerIP", "text", nullptr, QO_GC_SIMPLE(StrServerIP, textOf)},
    {"ServerPort", "int", "0", QO_GC_SIMPLE(ServerPort, s32Of)},
    {"MinDisplayWidth", "short", "1024", QO_GC_SIMPLE(MinDisplayWidth, s16Of)},
    {"MinDisplayHeight", "short", "768", QO_GC_SIMPLE(MinDisplayHeight, s16Of)},
    {"CrossPromotionEnabled", "int", "0", QO_GC_SIMPLE(CrossPromotionEnabled, s32Of)},
    {"GameServerIP", "text", nullptr, QO_GC_SIMPLE(GameServerIP, textOf)},
    {"RegServerIP", "text", nullptr, QO_GC_SIMPLE(RegServerIP, textOf)},
    {"OldGameServerIP", "unsigned int", "0", QO_GC_SIMPLE(OldGameServerIP, u32Of)},
    {"OldGameServerPort", "unsigned int", "0", QO_GC_SIMPLE(OldGameServerPort, u32Of)},
    {"FeedbackMail", "text", nullptr, QO_GC_SIMPLE(FeedbackMail, textOf)},
};

#undef QO_GC_SIMPLE

// ---- the preview record's catalogue properties ----

struct PreviewProperty {
    const char* name;
    void (*set)(Preview&, const Qo::ConfigValue&);
};

// Splits a 0xRRGGBB number into three parts from 0 to 1: 16744448 is 0xFF8000 and gives 1.0, about
// 0.502 and 0. Bits above the low 24 are ignored.
void setColor(float rgb[3], int32_t value) {
    const uint32_t c = uint32_t(value);
    rgb[0] = float((c >> 16) & 255) / 255.0f;
    rgb[1] = float((c >> 8) & 255) / 255.0f;
    rgb[2] = float(c & 255) / 255.0f;
}

// The field's name is also the key looked for in the file, so renaming a field changes which key
// is read.
#define QO_PT(field, conversion)                                                                             \
    {                                                                                                        \
#field, [](Preview & p, const Qo::ConfigValue& v) { p.field = conversion(v); }                       \
    }

const PreviewProperty previewProperties[] = {
    QO_PT(PLTID, s32Of),
    QO_PT(ContextID, s32Of),
    QO_PT(GroupID, s32Of),
    QO_PT(GUIIndex, s32Of),
    {"GuiCategory",
     [](Preview& p, const Qo::ConfigValue& v) {
         p.GuiCategory = s32Of(v);
         // For a group the context id is its category. Both this setter and the one of IsGroup
         // copy it, so the two keys may come in either order: IsGroup 1 then GuiCategory 5, or the
         // reverse, both give ContextID 5. A ContextID key that follows them still overrides it.
         if (p.IsGroup)
             p.ContextID = p.GuiCategory;
     }},
    QO_PT(IconTexture, textOf),
    QO_PT(IconTextureUnlocked, textOf),
    QO_PT(PackBackgroundTexture, textOf),
    QO_PT(PackTrailerTexture, textOf),
    QO_PT(NameKey, textOf),
    QO_PT(DescriptionKey, textOf),
    QO_PT(PackageName, textOf),
    {"PackageID", [](Preview& p, const Qo::ConfigValue& v) { p.PackageName = textOf(v); }},
    QO_PT(PackageKey, textOf),
    QO_PT(FileName, textOf),
    QO_PT(PackageDesc, textOf),
    QO_PT(BuyPopupKey, textOf),
    QO_PT(UpdatetoVersion, s32Of),
    QO_PT(AllTimeLBID, s32Of),
    QO_PT(WeeklyLBID, s32Of),
    QO_PT(MultiLBID, s32Of),
    QO_PT(ExtraLBID, s32Of),
    QO_PT(FreeTable, boolOf),
    QO_PT(ComingSoon, boolOf),
    QO_PT(TrailerDisabled, boolOf),
    QO_PT(Announced, boolOf),
    {"SkinColor1", [](Preview& p, const Qo::ConfigValue& v) { setColor(p.SkinColor1, s32Of(v)); }},
    {"SkinColor2", [](Preview& p, const Qo::ConfigValue& v) { setColor(p.SkinColor2, s32Of(v)); }},
    QO_PT(SkinPath, textOf),
    QO_PT(RequiredAppVersion, s32Of),
    QO_PT(DownloadDisabledKey, textOf),
    QO_PT(DownloadSize, s32Of),
    QO_PT(CRC, u32Of),
    QO_PT(FeaturesKey, textOf),
    QO_PT(TrailerURL, textOf),
    QO_PT(DLCServer, textOf),
    QO_PT(ShortName, textOf),
    QO_PT(ComingSoonPopupKey, textOf),
    QO_PT(BaseTable, boolOf),
    {"IsGroup",
     [](Preview& p, const Qo::ConfigValue& v) {
         p.IsGroup = boolOf(v);
         if (p.IsGroup)
             p.ContextID = p.GuiCategory;
     }},
    {"SkinOfTable", [](Preview& p, const Qo::ConfigValue& v) { p.SkinOfTable = int8_t(s32Of(v)); }},
};

#undef QO_PT

// "OfferIDs_<TitleID>": a list of groups, each with "Type" and "ID"; others are skipped.
void readOffers(Preview& record, const Qo::ConfigValue& list) {
    CatalogueSeams::ReadOfferList(record.offerIDs, list, nullptr);
}

// cGUIDefaultConfigLoader's rules: a missing file and one that does not parse both give null;
// the second says so in the log.
Qo::Config* tryLoad(const Qo::PureString& name, Qo::FileSystem* fs) {
    // State 0 goes on to load. State 2 is logged as damaged, and other states return null
    // silently, so a missing file is no error.
    const int state = fs->eexists(name);
    if (state == 2 && log_gameconfig.isEnabled(Qo::LogLevel_ERROR))
        log_gameconfig.log_(Qo::LogLevel_ERROR, "%n cannot be read: its package is damaged", name);
    if (state != 0)
        return nullptr;
    Qo::Config* config = new Qo::Config;
    Qo::TextFileMessages messages;
    const bool loaded = config->eloadFromFile(Qo::ConstString(name), messages, fs);
    // A message from the parser counts as a failure even when the load itself reports success, so
    // a partly read file is not used. On success the caller owns the config and deletes it.
    if (!loaded || messages.text.getLength() > 0) {
        if (log_gameconfig.isEnabled(Qo::LogLevel_ERROR))
            log_gameconfig.log_(Qo::LogLevel_ERROR, "%n cannot be read: %n", name,
                                Qo::PureString(messages.text));
        delete config;
        return nullptr;
    }
    return config;
}

} // namespace

// ---- preview records -------------------------------------------------------------------------

bool setPreviewTableProperty(Preview& record, const Qo::PureString& name, const Qo::ConfigValue& value) {
    // The result tells whether the name is known, not whether the value was taken: a known name
    // with a group or list as its value is skipped but still returns true. That way
    // setPreviewTableFrom tries just the unknown names as offer lists.
    for (const PreviewProperty& p : previewProperties) {
        if (name == Qo::PureString(p.name)) {
            if (value.isString())
                p.set(record, value);
            return true;
        }
    }
    return false;
}

// Applies the nodes in file order, so a repeated key ends with its last value. Meant to run once
// for a record, since a second run would put the data path in front of SkinPath again.
void setPreviewTableFrom(Preview& record, const Qo::Config& group) {
    Qo::String offersKey;
    // With the title id T1 the key is OfferIDs_T1; lists for other titles are passed over. The id
    // comes from the global configuration, so it must be set before records are read.
    offersKey.format(Qo::PureString("OfferIDs_%n"), Qo::PureString(gGameConfig.TitleID));
    for (int i = 0; i < group.nodes.count; ++i) {
        const Qo::ConfigNode& node = group.nodes[i];
        const bool known = setPreviewTableProperty(record, node.name, node.value);
        if (!known && node.name == offersKey)
            readOffers(record, node.value);
    }
    // Done after the loop, when ContextID has its final value whatever the order of the keys.
    if (record.GUIIndex == -1)
        record.GUIIndex = record.ContextID;
    if (!record.SkinPath.isEmpty()) {
        Qo::String path(gApplet.gameDataPath);
        path += record.SkinPath;
        record.SkinPath = path;
    }
    if (!record.IconTexture.isEmpty())
        record.icon = loadTexture(record.IconTexture, Qo::PureString(), nullptr);
    if (!record.IconTextureUnlocked.isEmpty())
        record.iconUnlocked = loadTexture(record.IconTextureUnlocked, Qo::PureString(), nullptr);
}

// ---- cGameConfig -----------------------------------------------------------------------------

cGameConfig::~cGameConfig() {
    clearPreviewTables();
}

void cGameConfig::clearPreviewTables() {
    // The array knows nothing of ownership, so the records are deleted one by one before it is
    // emptied.
    for (int i = 0; i < PreviewTables.count; ++i)
        delete PreviewTables[i];
    PreviewTables.destroy();
}

void cGameConfig::Reset() {
    // Catalogue changes no longer reach this object until the next Init registers it again. The
    // handler itself is kept for that.
    if (m_catalogueHandler)
        m_catalogueHandler->Unregister();
    clearPreviewTables();
    for (const Property& p : properties) {
        Qo::ConfigValue value;
        // The default is passed as text, so it is parsed like a value from the file: "1024"
        // becomes the short 1024. Without a default the setter sees a none value and gives empty
        // text.
        if (p.defaultValue)
            value.setString(Qo::PureString(p.defaultValue));
        p.set(*this, value);
    }
    appVersion = 0;
    loaded = false;
}

void cGameConfig::SetTitleName(const Qo::PureString& text) {
    ucs2Of(TitleName, text);
}

void cGameConfig::SetFacebookAppID(const Qo::PureString& text) {
    // Text that is not an unsigned 64-bit number gives the same value as the default in the table,
    // so an unreadable id and an absent one look alike.
    FacebookAppID = text.isU64() ? text.asU64() : UINT64_MAX;
}

void cGameConfig::SetBOSSCode(const Qo::PureString& text) {
    if (text.isEmpty()) {
        BOSSCode.clear();
        return;
    }
    // Longer codes are cut to kMaxBOSSCode bytes; the extra byte allocated below holds the
    // terminator.
    const int n = text.getLength() < kMaxBOSSCode ? text.getLength() : kMaxBOSSCode;
    char* out = BOSSCode.allocate(n + 1);
    std::memcpy(out, text.getText(), size_t(n));
    out[n] = '\0';
}

void cGameConfig::SetAccessKey(const Qo::PureString& text) {
    if (text.isEmpty()) {
        AccessKey.clear();
        return;
    }
    // Converted as a whole before the cut, so that the limit counts UCS-2 units and not UTF-8
    // bytes. Text that cannot be converted gives length 0 and leaves just the terminator.
    Qo::Ucs2 whole;
    ucs2Of(whole, text);
    const int n = whole.getLength() < kMaxAccessKey ? whole.getLength() : kMaxAccessKey;
    unsigned short* out = AccessKey.allocate(n + 1);
    // Skipped for length 0, where the source may have no buffer to copy from. A unit has two
    // bytes.
    if (n > 0)
        std::memcpy(out, whole.getUnits(), size_t(n) * 2);
    out[n] = 0;
}

// Unknown names are ignored and absent ones keep their present value, so defaults have to be in
// place beforehand. For a repeated simple property the last value wins, while repeated
// PreviewTables add up.
void cGameConfig::SetFromConfig(const Qo::Config& config) {
    for (int i = 0; i < config.nodes.count; ++i) {
        const Qo::ConfigNode& node = config.nodes[i];
        for (const Property& p : properties) {
            if (node.name != Qo::PureString(p.name))
                continue;
            const bool objects = std::strcmp(p.kind, "objects") == 0;
            // A group or list where a single value belongs (or the reverse) leaves the value.
            if (objects ? (node.value.isStruct() || node.value.isArray()) : node.value.isString())
                p.set(*this, node.value);
            // Property names are unique in the table, so the search ends at the first match,
            // whether or not the value was accepted.
            break;
        }
    }
}

void cGameConfig::AddPreviewTablesFrom(const Qo::Config& config) {
    for (int i = 0; i < config.nodes.count; ++i) {
        // A group becomes a record whatever its name is; single values and lists at the top level
        // are skipped.
        const Qo::Config* group = config.nodes[i].value.getStruct();
        // Template and include lists are the serializer's, which this reading does not do.
        if (group == nullptr || config.nodes[i].name == Qo::PureString("Templates") ||
            config.nodes[i].name == Qo::PureString("Includes"))
            continue;
        Preview* record = new Preview;
        setPreviewTableFrom(*record, *group);
        PreviewTables.add(record);
    }
}

void cGameConfig::Init(Qo::FileSystem* fileSystem) {
    // Null selects the global file system.
    Qo::FileSystem* fs = fileSystem ? fileSystem : Qo::fileSystem;
    appVersion = kAppVersion;
    if (Qo::Config* config = tryLoad(configFile, fs)) {
        SetFromConfig(*config);
        delete config;
    }
    // Set even when the main file was missing or unreadable: it says that Init has read what there
    // was, not that a file was found.
    loaded = true;
    if (Qo::Config* config = tryLoad(previewFile, fs)) {
        AddPreviewTablesFrom(*config);
        delete config;
    }
    // Created once and reused by later calls, since Reset unregisters it without deleting it.
    if (m_catalogueHandler == nullptr)
        m_catalogueHandler = new PlatformLib::EventHandler<void()>;
    m_catalogueHandler->Register(
        CatalogueSeams::catalogue().changed,
        Qo::Delegate<void()>::create<cGameConfig, &cGameConfig::OnPTSDataChanged>(*this));
    // Called directly because the catalogue may already hold its offers, in which case no change
    // event would bring them to the new records.
    OnPTSDataChanged();
}

void cGameConfig::OnPTSDataChanged() {
    CatalogueSeams::Catalogue& catalogue = CatalogueSeams::catalogue();
    for (int i = 0; i < PreviewTables.count; ++i) {
        Preview& record = *PreviewTables[i];
        // Emptied first, so a record whose context id has no set in the catalogue ends without
        // offers, including those read from its own file group.
        record.offerIDs.destroy();
        const int index = catalogue.FindOfferIDSet(record.ContextID);
        const CatalogueSeams::OfferIDSet* set = index >= 0 ? catalogue.offerIDSet(index) : nullptr;
        if (set)
            record.offerIDs = set->offerIDs;
    }
}
