/*
 * Loads the catalogue pack, keeps its records in memory and replaces them when another pack is
 * accepted. Init takes over the built-in settings, loads the pack found under its plain name and
 * then the copy in the Library folder. These two and a downloaded buffer all pass through
 * CreateFromFS, which checks the package and its version before CreateData rebuilds the records
 * and informs the listeners. Update, called repeatedly, starts a query for a newer pack at most
 * once an hour and applies its result when the game flow is not changing.
 */
#include "Catalogue/PTSHandler.h"

#include "App/GameConfig.h"
#include "App/GameFlow.h"
#include "App/OSFeatures.h"
#include "App/PlatformUtilities.h"
#include "App/StringTable.h"
#include "Catalogue/CatalogueLog.h"
#include "Catalogue/CrossPromotionManager.h"
#include "Catalogue/PackDownloader.h"
#include "Catalogue/PackFiles.h"
#include "Catalogue/UpdatePTSDataProcess.h"
#include "GUI/RTISystem/ConfigSerializer.h"

#include "Qo/Config.h"
#include "Qo/InputStream.h"
#include "Qo/SimpleMemoryFileSystem.h"
#include "Qo/Time.h"

// Allocated and never freed, so the log can still be used while static objects such as gPTSHandler
// are destroyed at exit.
Qo::Log& log_catalogue = *new Qo::Log(Qo::log, Qo::PureString("catalogue", 9), Qo::LogLevel_NOTICE);

PTSHandler gPTSHandler;

namespace {

// The number after each text is its length without the terminator and has to change with the text.
const Qo::PureString packName("PTSData.qop", 11);
const Qo::PureString packPrefix("PTSData.qop|", 12);
enum { kMaxLine = 1024 };
using CataloguePacks::EntryName;

// The objects of one configuration file of the pack, of the wanted class, in file order; a
// file that is missing or draws any parser message gives none. Other classes the file
// declares exist only while its references are resolved.
template <class T, class Take>
void createObjects(Qo::FileSystem* fs, const Qo::PureString& prefix, const char* entry,
                   const cClassRTIBase* wanted, const cClassRTIBase* helper, Take take) {
    const Qo::String name = EntryName(prefix, entry);
    cGUIDefaultConfigLoader loader;
    Qo::Config* config = nullptr;
    const int result = loader.TryLoadConfig(name, config, fs);
    if (result != cGUIConfigLoader::Result_Loaded || config == nullptr) {
        if (result == cGUIConfigLoader::Result_Messages)
            CatalogueLogWarning("catalogue: %n has parser messages; it adds nothing", Qo::PureString(name));
        return;
    }
    // Without a helper the second slot is null, and allowedCount keeps the serializer from looking
    // at it.
    const cClassRTIBase* const allowed[] = {wanted, helper};
    cConfigPolicy policy;
    policy.allowedClasses = allowed;
    policy.allowedCount = helper ? 2 : 1;
    policy.allowIncludes = false;
    policy.topLevelOnly = true;
    cConfigSerializer serializer;
    serializer.SetPolicy(policy);
    serializer.SetFileSystem(fs);
    serializer.Create(*config);
    for (cObjectPtr& created : serializer.m_CreatedObjects) {
        // Helper objects are not handed on; they exist so that take can look them up through the
        // serializer.
        if (created.rti != wanted)
            continue;
        // The group's name: the top-level entry that made this object.
        Qo::PureString groupName("UNKNOWN", 7);
        // A created object is not listed with its name, so the nodes are searched for the one that
        // resolves to the same object. Without a match the name stays "UNKNOWN".
        for (const Qo::ConfigNode& node : config->nodes)
            if (node.value.isStruct() && serializer.GetObject(node.name).object == created.object) {
                groupName = node.name;
                break;
            }
        // The object lives only until the loop below, so take has to copy whatever it wants to
        // keep.
        take(static_cast<T*>(created.object), groupName, serializer);
    }
    // Destroyed only after all of them have been taken, since one object may refer to another that
    // comes later in the list.
    for (cObjectPtr& created : serializer.m_CreatedObjects)
        created.rti->DestroyObject(created);
    serializer.m_CreatedObjects.removeAll();
    loader.ReleaseConfig(*config);
}

// Leaves out untouched when the key is missing or holds no string; ReadConfig relies on this to
// keep a setting's earlier value.
bool textOf(const Qo::Config& config, const char* key, Qo::String& out) {
    const Qo::ConfigValue* v = config.findConfigValue(Qo::ConstString(key));
    if (v == nullptr || !v->isString())
        return false;
    out = v->getString();
    return true;
}

// A missing key leaves out as it was, so callers can put a default there first.
bool numberOf(const Qo::Config& config, const char* key, int32_t& out) {
    const Qo::ConfigValue* v = config.findConfigValue(Qo::ConstString(key));
    return v != nullptr && CatalogueData::ConfigS32(*v, out);
}

const Qo::Config* groupOf(const Qo::Config& config, const char* key) {
    const Qo::ConfigValue* v = config.findConfigValue(Qo::ConstString(key));
    return v ? v->getStruct() : nullptr;
}

using CataloguePacks::UptimeSeconds;

// The host of a "host:port" address, or of an https address; empty when there is none.
Qo::PureString hostOf(const Qo::PureString& address) {
    const int colon = address.firstIndexOf(Qo::PureString(":", 1));
    return colon < 0 ? address : address.subString(0, colon);
}

} // namespace

// Accepts "host:port" when the host equals the given one, ignoring ASCII case, and the port is 1
// to 65535. For the host "abc", "ABC:80" passes, while "abc", "abc:0" and "x.abc:80" are refused.
bool IsAcceptedServerAddress(const Qo::PureString& address, const Qo::PureString& host) {
    const int colon = address.firstIndexOf(Qo::PureString(":", 1));
    if (colon <= 0 || host.isEmpty())
        return false;
    const Qo::PureString name = address.subString(0, colon);
    const Qo::PureString port = address.subString(colon + 1, address.getLength() - colon - 1);
    // At most five digits keep the value at 99999 or below, so it cannot overflow before the range
    // check. A second colon ends up in this part and fails the digit test.
    if (port.isEmpty() || port.getLength() > 5)
        return false;
    int32_t value = 0;
    for (int i = 0; i < port.getLength(); ++i) {
        if (port[i] < '0' || port[i] > '9')
            return false;
        value = value * 10 + (port[i] - '0');
    }
    // Equal lengths are required before the loop, which uses one index for both names.
    if (value < 1 || value > 65535 || name.getLength() != host.getLength())
        return false;
    for (int i = 0; i < name.getLength(); ++i) {
        char a = name[i], b = host[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

PTSHandler::~PTSHandler() {
    ClearRecords();
}

// Frees what CreateData fills. Preview tables and offer sets are owned through plain pointers, so
// those handed out earlier are invalid afterwards; a bundle lives on while somebody holds its
// shared pointer.
void PTSHandler::ClearRecords() {
    for (int i = 0; i < m_PreviewTables.count; ++i)
        delete m_PreviewTables[i];
    m_PreviewTables.removeAll();
    for (int i = 0; i < m_OfferIDSets.count; ++i)
        delete m_OfferIDSets[i];
    m_OfferIDSets.removeAll();
    m_Bundles.removeAll();
}

void PTSHandler::Reset() {
    ClearRecords();
    for (int i = 0; i < m_Tournaments.count; ++i)
        delete m_Tournaments[i];
    m_Tournaments.removeAll();
    m_DLCServers.removeAll();
    m_Version = -1;
    // No real uptime gets this far, so Update starts no query until Init sets the time to 0.
    m_NextUpdateTime = 1e10;
    m_UpdateProcess = PlatformLib::PPtr<cUpdatePTSDataProcess>();
    m_Config = sConfig();
    m_AllowedRegServerHost = Qo::String();
}

void PTSHandler::Init() {
    // These values are the starting point: a pack's configuration later replaces only the settings
    // whose keys it contains.
    m_Config = sConfig();
    m_Config.CrossPromotionEnabled = gGameConfig.CrossPromotionEnabled;
    m_Config.StrServerIP = gGameConfig.StrServerIP;
    m_Config.ServerPort = gGameConfig.ServerPort;
    m_Config.GameServerIP = gGameConfig.GameServerIP;
    m_Config.RegServerIP = gGameConfig.RegServerIP;
    m_Config.OldGameServerIP = gGameConfig.OldGameServerIP;
    m_Config.OldGameServerPort = gGameConfig.OldGameServerPort;
    CreateDefault();
    // Set after the packs are loaded, so the first query from Update carries the version that is
    // really in use.
    m_NextUpdateTime = 0;
}

// The order matters: the first load accepts any version, the second only one that is not older.
// With version 5 loaded first, a Library copy of version 4 is ignored and one of version 7
// replaces it.
void PTSHandler::CreateDefault() {
    LoadFromFile(packName, false);
    TryLoadCached();
}

bool PTSHandler::TryLoadCached() {
    Qo::fileSystem->closeCached();
    const Qo::String library = getLibraryPath();
    if (library.isEmpty())
        return false;
    Qo::String path(library);
    path += "/PTSData.qop";
    return LoadFromFile(path, true);
}

bool PTSHandler::LoadFromFile(const Qo::PureString& name, bool newerOnly) {
    return CataloguePacks::WithPackFile(
        name, packName, [&](Qo::FileSystem& files) { return CreateFromFS(files, packPrefix, newerOnly); });
}

// A refused buffer leaves the current records alone, because CreateFromFS does its checks before
// CreateData clears anything.
void PTSHandler::CreateFromBuffer(const unsigned char* data, int size) {
    if (data == nullptr || size <= 0)
        return;
    CataloguePacks::WithMountedPack(
        packName, data, size, [&](Qo::FileSystem& files) { return CreateFromFS(files, packPrefix, true); });
}

bool PTSHandler::CreateFromFS(Qo::FileSystem& fs, const Qo::PureString& prefix, bool newerOnly) {
    // A pack whose bytes are no package has no entries at all: it is refused, not loaded empty.
    Qo::DynamicArray<Qo::String> names;
    if (fs.getFileList(prefix, names, 0) != 0 || names.count == 0) {
        CatalogueLogWarning("catalogue: %n is no package", prefix);
        return false;
    }
    const int32_t version = CataloguePacks::ReadVersion(fs, prefix);
    // Only a lower version is refused; a pack with the same version is loaded again.
    if (newerOnly && version < m_Version)
        return false;
    m_Version = version;
    CreateData(&fs, prefix);
    return true;
}

// Rebuilds the records from scratch. A record file that is missing or has parser messages leaves
// out only its own entries, and the remaining files are still read.
void PTSHandler::CreateData(Qo::FileSystem* fs, const Qo::PureString& prefix) {
    ClearRecords();
    if (StringTable* texts = StringTable::sInstance) {
        const Qo::String name = EntryName(prefix, "PTSText");
        texts->addFile(fs, Qo::ConstString(name), true);
    }
    const char* const previewFiles[] = {"PreviewTables.cfg", "PreviewTables2.cfg", "ExtraTables.cfg"};
    // The three files feed one list in this order, so indexes into m_PreviewTables run through
    // them in turn.
    for (const char* file : previewFiles)
        createObjects<cPreviewTableInfo>(
            fs, prefix, file, &CatalogueData::PreviewTableInfoClass(), nullptr,
            [&](cPreviewTableInfo* record, const Qo::PureString&, cConfigSerializer&) {
                cPreviewTableInfo* owned = new cPreviewTableInfo(*record);
                CatalogueData::FinishPreviewTable(*owned, fs, prefix);
                m_PreviewTables.add(owned);
            });
    createObjects<cOfferIDSet>(fs, prefix, "OfferIDs.cfg", &CatalogueData::OfferIDSetClass(), nullptr,
                               [&](cOfferIDSet* set, const Qo::PureString&, cConfigSerializer&) {
                                   m_OfferIDSets.add(new cOfferIDSet(*set));
                               });
    createObjects<cBundleDefinition>(
        fs, prefix, "Bundles.cfg", &cBundleDefinition::Class(), &cBundleDefinition::SKUClass(),
        [&](cBundleDefinition* read, const Qo::PureString& groupName, cConfigSerializer& serializer) {
            Qo::SharedPointer<cBundleDefinition> bundle(new cBundleDefinition());
            bundle->m_Public = read->m_Public;
            bundle->m_Name = read->m_Name;
            bundle->m_Desc = read->m_Desc;
            bundle->m_Icon = read->m_Icon;
            bundle->m_Tables = read->m_Tables;
            bundle->m_SKUs = read->m_SKUs;
            // The group's name in the file, not m_Name, is what FindBundle searches by.
            bundle->m_ConfigName = groupName;
            // Each reference that leads to a SKU object puts its text into the first empty slot,
            // and SKUs given directly keep their places. Slots "a", "", "" with references to "b"
            // and "c" end as "a", "b", "c"; once no slot is empty, further references have no
            // effect.
            for (const Qo::String& path : read->m_SKUReferences) {
                const cObjectPtr target = serializer.GetObject(path);
                if (target.object == nullptr || target.rti != &cBundleDefinition::SKUClass())
                    continue;
                const Qo::String& sku = static_cast<cBundleSKUDefinition*>(target.object)->m_SKU;
                for (Qo::String& slot : bundle->m_SKUs)
                    if (slot.isEmpty()) {
                        slot = sku;
                        break;
                    }
            }
            bundle->PostSerialize(fs, prefix);
            m_Bundles.add(bundle);
        });
    cCrossPromotionManager::Get()->LoadFrom(EntryName(prefix, "CrossPromotion.cfg"), fs);

    Qo::Config config;
    Qo::TextFileMessages messages;
    // A file with any parser message counts as unreadable, just like a missing one, and Config.cfg
    // is tried instead.
    bool haveConfig = config.eloadFromFile(Qo::ConstString(EntryName(prefix, "Config2.cfg")), messages, fs) &&
                      messages.text.getLength() == 0;
    if (!haveConfig) {
        // A failed read can leave some nodes behind, so the second file starts from an empty
        // configuration.
        config = Qo::Config();
        Qo::TextFileMessages second;
        haveConfig = config.eloadFromFile(Qo::ConstString(EntryName(prefix, "Config.cfg")), second, fs) &&
                     second.text.getLength() == 0;
    }
    // If neither file is readable, the settings and the server list from before this load stay in
    // force.
    if (haveConfig) {
        ReadConfig(config);
        ReadServers(fs, prefix);
    }

    // Triggered while the pack is still mounted, so listeners can read entries of their own from
    // it; they must not keep the file system after the call.
    m_Loaded.Trigger(prefix, *fs);
    changed.Trigger();
}

// Lays the pack's keys over the present settings. A missing key keeps the value from Init or from
// an earlier pack.
void PTSHandler::ReadConfig(const Qo::Config& config) {
    sConfig& c = m_Config;
    textOf(config, "GameHTTPLink", c.GameHTTPLink);
    textOf(config, "GameHTTPIcon", c.GameHTTPIcon);
    textOf(config, "FacebookActor", c.FacebookActor);
    if (const Qo::Config* group = groupOf(config, "StartTip")) {
        // Filled on the side and copied only when the required keys are there, so an incomplete
        // group leaves the earlier tip whole. The optional keys fall back to the values set here.
        // The EULA group below is also taken entirely or not at all.
        sStartTip tip;
        tip.ID = "NONE";
        tip.ShowToNewUsers = 1;
        if (numberOf(*group, "Stamp", tip.Stamp) && numberOf(*group, "Quanty", tip.Quanty) &&
            textOf(*group, "Key", tip.Key)) {
            textOf(*group, "TipType", tip.TipType);
            numberOf(*group, "TableID", tip.TableID);
            textOf(*group, "ID", tip.ID);
            numberOf(*group, "ShowToNewUsers", tip.ShowToNewUsers);
            c.StartTip = tip;
        } else {
            CatalogueLogWarning("catalogue: \"StartTip\" lacks \"Stamp\", \"Quanty\" or \"Key\"; ignored");
        }
    }
    if (const Qo::Config* group = groupOf(config, "EULA")) {
        sEula eula;
        if (numberOf(*group, "Stamp", eula.Stamp) && numberOf(*group, "Quanty", eula.Quanty) &&
            textOf(*group, "EulaLink", eula.EulaLink) &&
            textOf(*group, "PrivacyPolicyLink", eula.PrivacyPolicyLink) &&
            textOf(*group, "CodeOfConductLink", eula.CodeOfConductLink))
            c.EULA = eula;
        else
            CatalogueLogWarning("catalogue: \"EULA\" lacks one of its five keys; ignored");
    }
    numberOf(config, "AppVersion", c.AppVersion);
    numberOf(config, "BuyPopupQuanty", c.BuyPopupQuanty);
    textOf(config, "StrServerIP", c.StrServerIP);
    numberOf(config, "ServerPort", c.ServerPort);
    textOf(config, "GameServerIP", c.GameServerIP);
    Qo::String reg;
    if (textOf(config, "RegServerIP", reg))
        TakeRegServerIP(reg);
    // Read as a signed 32-bit number and then converted, so the upper half of the unsigned range
    // appears as negative numbers: -1 becomes 4294967295.
    int32_t number = 0;
    if (numberOf(config, "OldGameServerIP", number))
        c.OldGameServerIP = uint32_t(number);
    if (numberOf(config, "OldGameServerPort", number))
        c.OldGameServerPort = uint32_t(number);
    numberOf(config, "CrossPromotionEnabled", c.CrossPromotionEnabled);
    numberOf(config, "GameVersion", c.GameVersion);
    textOf(config, "BuyInSKU", c.BuyInSKU);
}

// The host must be m_AllowedRegServerHost or, while that is empty, the one in the built-in
// address. A pack can thus change the port but not the host, and a refused address leaves the
// current one in use.
void PTSHandler::TakeRegServerIP(const Qo::PureString& address) {
    const Qo::PureString allowed = m_AllowedRegServerHost.isEmpty() ? hostOf(gGameConfig.RegServerIP)
                                                                    : Qo::PureString(m_AllowedRegServerHost);
    if (!IsAcceptedServerAddress(address, allowed)) {
        CatalogueLogWarning("catalogue: the game-server address \"%n\" is refused; \"%n\" kept", address,
                            Qo::PureString(m_Config.RegServerIP));
        return;
    }
    m_Config.RegServerIP = address;
}

// Replaces the whole list. Without the file it stays empty, and a table download then fails at
// once for want of a server.
void PTSHandler::ReadServers(Qo::FileSystem* fs, const Qo::PureString& prefix) {
    m_DLCServers.removeAll();
    Qo::InputStream* stream = fs->open(EntryName(prefix, "dlc_servers.txt"));
    if (stream == nullptr)
        return;
    Qo::String line;
    while (stream->readLine(line, kMaxLine)) {
        if (line.getLength() == 0)
            continue;
        // As every download service's address: https on an allowed host, a port allowed.
        if (IsAllowedServiceAddress(line))
            m_DLCServers.add(line);
        else
            CatalogueLogWarning("catalogue: the download server \"%n\" is refused", Qo::PureString(line));
    }
    fs->close(*stream);
}

void PTSHandler::Update(float) {
    if (!m_UpdateProcess) {
        const double now = UptimeSeconds();
        if (m_NextUpdateTime < now) {
            m_UpdateProcess = cUpdatePTSDataProcess::Create(m_Version);
            // Counted from the start of the query and not from its end, so one that fails is also
            // repeated only after an hour.
            m_NextUpdateTime = now + 3600.0;
        }
        return;
    }
    // While a process is held here no second one is started.
    if (m_UpdateProcess->GetState() != PlatformLib::eProcessState::Finished)
        return;
    // The finished result simply waits for a later call, since applying it frees records that
    // other code may be using during the change.
    if (gameFlow.isChanging())
        return;
    PlatformLib::PPtr<cUpdatePTSDataProcess> process = m_UpdateProcess;
    // Cleared before the result is examined, so the next query can start whether this one brought
    // a pack, nothing or an error.
    m_UpdateProcess = PlatformLib::PPtr<cUpdatePTSDataProcess>();
    // The announced version must be strictly higher, although CreateFromFS would take an equal
    // one; this avoids rebuilding everything for the same pack. The version inside the pack is
    // checked again during loading.
    if (!process->HasError() && process->m_NewVersion > m_Version && process->m_Data.count > 0) {
        CreateFromBuffer(process->m_Data.items, process->m_Data.count);
        changed.Trigger();
    }
}

// Gives the index of the first match, or -1, which offerIDSet turns into null, so the two calls
// can be chained without a check between them.
int PTSHandler::FindOfferIDSet(int contextID) {
    for (int i = 0; i < m_OfferIDSets.count; ++i)
        if (m_OfferIDSets[i]->ContextID == contextID)
            return i;
    return -1;
}

const cOfferIDSet* PTSHandler::offerIDSet(int index) {
    return index >= 0 && index < m_OfferIDSets.count ? m_OfferIDSets[index] : nullptr;
}

// The record belongs to the handler and is freed by the next accepted pack, so callers should
// fetch it anew instead of keeping it.
cPreviewTableInfo* PTSHandler::previewTable(int index) {
    return index >= 0 && index < m_PreviewTables.count ? m_PreviewTables[index] : nullptr;
}

cTournamentInfo* PTSHandler::GetTournamentOfTable(int) const {
    return nullptr; // no catalogue file fills tournaments
}

// Returns an empty pointer for an unknown name. A bundle that was found stays valid for its holder
// after a reload, but then shows the old pack's data.
Qo::SharedPointer<cBundleDefinition> PTSHandler::FindBundle(const Qo::PureString& name) const {
    for (const Qo::SharedPointer<cBundleDefinition>& bundle : m_Bundles)
        if (Qo::PureString(bundle->m_ConfigName) == name)
            return bundle;
    return Qo::SharedPointer<cBundleDefinition>();
}
