/*
 * Queues push notifications and campaign messages and shows them one at a time as popups or plain
 * boxes, with texts and pictures from a data pack. OnStart loads the local packs; OnWork then runs
 * a state machine that asks for a newer pack, waits for the main menu, shows the first queued
 * entry and waits for it to close. Queuing an entry sends the machine back to the download step.
 * Records are replaced as a whole when a pack is accepted, so pointers to them or their textures
 * must not be kept. Clock, campaigns and screens are reached through a replaceable environment.
 */
#include "Catalogue/PushNotificationManager.h"

#include "App/Applet.h"
#include "App/OSFeatures.h"
#include "App/PlatformUtilities.h"
#include "App/StringTable.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "Catalogue/BundleLayer.h"
#include "Catalogue/CatalogueLog.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/PackFiles.h"
#include "Catalogue/UpdatePushNotifDataProcess.h"
#include "Events/SessionEvents.h"
#include "Events/TelemetrySchema.h"
#include "GUI/GUI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/MainMenu/GUIMainMenu.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxHandler.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/PopupScreens.h"
#include "KEL_GUI/Screens/PushPopupScreens.h"
#include "PlatformLib/GameServerTime.h"
#include "Process/VN/VNOnlineConfig.h"

#include "Qo/Config.h"
#include "Qo/SimpleMemoryFileSystem.h"
#include "Qo/Texture.h"

namespace {

// The second argument is the length without the terminator, 17 here and 18 with the "|", and has
// to follow any change of the text. Packs are mounted under packName and their entries asked for
// with packPrefix, so the two must stay in step.
const Qo::PureString packName("PushNotifData.qop", 17);
const Qo::PureString packPrefix("PushNotifData.qop|", 18);
const char* const kCampaignDateFormat = "YYYY.MM.DD hh:mm:ss";

cPushEnvironment programEnvironment;
// Never null: SetEnvironment puts the program's own environment back when given null.
cPushEnvironment* environment = &programEnvironment;

// The text of a key of the record group; false when absent or not a text.
bool TextOf(const Qo::Config& group, const char* key, Qo::String& out) {
    const Qo::ConfigValue* value = group.findConfigValue(Qo::ConstString(key));
    if (value == nullptr || !value->isString())
        return false;
    // out is touched only on success. ReadRecord relies on that to keep the general picture name
    // when the one for the language is absent.
    out.set(value->getString());
    return true;
}

// A signed 32-bit decimal number of the group; fallback when absent or no number.
int32_t NumberOf(const Qo::Config& group, const char* key, int32_t fallback, bool* found = nullptr) {
    Qo::String text;
    const bool ok = TextOf(group, key, text) && text.isS32();
    // Lets a caller tell a real number from the fallback, for instance a "DialogType" of 0 from a
    // missing one.
    if (found)
        *found = ok;
    return ok ? text.asS32() : fallback;
}

// "PushNotifData.qop|<name>" from the repository, else read from the pack being loaded; a
// missing or unreadable picture leaves the texture empty.
void SetTexture(const Qo::PureString& name, cGUIQOTexture& texture, Qo::FileSystem* fs) {
    // The old picture goes first, so every early return below leaves the texture empty.
    texture.Destroy();
    if (name.isEmpty() || fs == nullptr)
        return;
    Qo::String fullName(packPrefix);
    fullName += name;
    Qo::SharedPointer<Qo::Texture> loaded = loadTexture(fullName, Qo::PureString(), fs);
    // Only a plane texture is accepted; a null result and any other kind of texture both end in
    // the warning.
    if (auto* plane = dynamic_cast<Qo::PlaneTexture*>(loaded.get()))
        texture.CreateRef(plane);
    else
        CatalogueLogWarning("push: the picture %n is missing or unreadable", name);
}

// A table counts as an offer only while the table list knows it and it cannot be started yet.
bool TableOffered(int tableId) {
    Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(tableId);
    return table.get() != nullptr && !table->IsStartable();
}

} // namespace

// ---- the program's environment ----------------------------------------------------------------

PlatformLib::DateTime cPushEnvironment::ServerTime() {
    // Without the server's clock (never connected) the device's.
    if (const PlatformLib::GameServerTime* time = PlatformLib::GameServerTime::Peek())
        return time->GetUTCTime(false);
    return PlatformLib::DateTime::UtcNow();
}

double cPushEnvironment::Uptime() {
    return CataloguePacks::UptimeSeconds();
}

int cPushEnvironment::CampaignCount() {
    return cVNOnlineConfig::Get()->GetCampaignNum();
}

// Campaigns are numbered from 1 up to and including CampaignCount(), as CheckCampaigns asks for
// them.
Qo::String cPushEnvironment::CampaignStart(int n) {
    return cVNOnlineConfig::Get()->GetCampaignStart(n);
}

Qo::String cPushEnvironment::CampaignEnd(int n) {
    return cVNOnlineConfig::Get()->GetCampaignEnd(n);
}

Qo::String cPushEnvironment::CampaignID(int n) {
    return cVNOnlineConfig::Get()->GetCampaignID(n);
}

int cPushEnvironment::CampaignDialogType(int n) {
    return cVNOnlineConfig::Get()->GetCampaignDialogType(n);
}

Qo::String cPushEnvironment::StartTipKey() {
    return gPTSHandler.m_Config.StartTip.Key;
}

bool cPushEnvironment::OpenBundlePage(const Qo::PureString& param) {
    // The cast gives null both for a missing layer and for a layer of another type, so either
    // returns false.
    auto* page = dynamic_cast<cBundleLayer*>(GUI::gGUI.GetGUILayerByName(Qo::PureString("Bundles")).get());
    if (page == nullptr)
        return false;
    page->Activate(param);
    return true;
}

bool cPushEnvironment::PopupAvailable(const Qo::PureString& screen) {
    return PopupScreenAvailable(screen);
}

bool cPushEnvironment::MainMenuStarted() {
    return cGUIMainMenuObject::sMainMenuStarted;
}

// ---- the manager ------------------------------------------------------------------------------

bool CampaignShown(const Qo::PureString& shownList, const Qo::PureString& id) {
    // Each id in the list ends with ";". For "12;7;" and the id "7", i = 2 compares "12" and moves
    // start to 3, then i = 4 compares "7" and matches. Whole pieces are compared, so "1" is not
    // found in "12;", and text after the last ";" is never looked at.
    int start = 0;
    for (int i = 0; i < shownList.getLength(); ++i) {
        if (shownList[i] != ';')
            continue;
        if (shownList.subString(start, i - start) == id)
            return true;
        start = i + 1;
    }
    return false;
}

cQPPushNotificationManager::cQPPushNotificationManager()
    : Process(Qo::PureString("cQPPushNotificationManager"), true) {}

cQPPushNotificationManager::~cQPPushNotificationManager() {
    // The records are owned through plain pointers, so they have to be deleted here.
    ClearRecords();
    if (Peek() == this)
        Forget();
}

void cQPPushNotificationManager::SetEnvironment(cPushEnvironment* replacement) {
    // The replacement is not owned; it must live until another one, or null, is set.
    environment = replacement ? replacement : &programEnvironment;
}

cPushEnvironment& cQPPushNotificationManager::Environment() {
    return *environment;
}

// Appends an entry and returns it for the caller to fill. The reference points into the queue, so
// it must be used before the queue changes again.
cQPPushNotificationManager::sNotificationData& cQPPushNotificationManager::Add(const Qo::String& id,
                                                                               int kind) {
    // A flood of payloads stays within the bound: the newest replaces the last queued.
    if (m_Queue.count >= kMaxQueue)
        m_Queue.removeAt(m_Queue.count - 1);
    sNotificationData& record = m_Queue.add();
    record.id = id;
    record.kind = kind;
    // Back to the download step, so that the newest texts and pictures are asked for before the
    // entry is shown.
    m_State = 0;
    m_NotificationPending = true;
    return record;
}

void cQPPushNotificationManager::TableReleased(const Qo::String& id, int tableId, int dialogType,
                                               const Qo::String& textKey, const Qo::String& upsellId) {
    // upsellId and dialogType together pick the picture; textKey is for the plain box used when
    // there is no picture or no popup screen.
    sNotificationData& record = Add(id, 0);
    record.tableId = tableId;
    record.dialogType = dialogType;
    record.textKey = textKey;
    record.upsellId = upsellId;
}

void cQPPushNotificationManager::OpenURL(const Qo::String& id, const Qo::String& textKey,
                                         const Qo::String& upsellId) {
    // The address itself is not stored here: ShowNotification looks it up in the records by
    // upsellId, so a pack that arrives in between still counts.
    sNotificationData& record = Add(id, 1);
    record.textKey = textKey;
    record.upsellId = upsellId;
}

void cQPPushNotificationManager::Inform(const Qo::String& id, const Qo::String& textKey) {
    Add(id, 2).textKey = textKey;
}

void cQPPushNotificationManager::MultiTableReleased(const Qo::String& id, const Qo::String& textKey,
                                                    const Qo::EmbeddedArray<Qo::String, 4>& offerIds) {
    sNotificationData& record = Add(id, 3);
    record.textKey = textKey;
    record.offerIds = offerIds;
}

void cQPPushNotificationManager::ShowBundle(const Qo::String& id, const Qo::String& param) {
    // For this kind textKey carries the parameter of the bundle page, not a key of the string
    // table.
    Add(id, 4).textKey = param;
}

void cQPPushNotificationManager::StartSkillzGame(const Qo::String& id) {
    Add(id, 5);
}

void cQPPushNotificationManager::TexturedInform(const Qo::String& id, const Qo::String& upsellId,
                                                int dialogType) {
    // No text is passed along; it comes from the record that matches both upsellId and dialogType.
    sNotificationData& record = Add(id, 6);
    record.upsellId = upsellId;
    record.dialogType = dialogType;
}

// Returns the first record with the id, whatever its dialog type. Records may share an id and
// differ in type; use Find where the type matters.
sUpsellData* cQPPushNotificationManager::GetUpsellDataByUniqueID(const Qo::PureString& id) {
    for (sUpsellData* record : m_Records)
        if (record->ID == id)
            return record;
    return nullptr;
}

sUpsellData* cQPPushNotificationManager::Find(const Qo::PureString& id, int dialogType) {
    for (sUpsellData* record : m_Records)
        if (record->ID == id && record->DialogType == dialogType)
            return record;
    return nullptr;
}

cGUIQOTexture* cQPPushNotificationManager::GetTextureForNotification(const Qo::PureString& id,
                                                                     int dialogType) {
    sUpsellData* record = Find(id, dialogType);
    // Null also when the record exists but has no picture, which callers take as the sign to use a
    // plain box or drop the entry. The pointer leads into the record and dies with it in
    // ClearRecords.
    return record && record->BackgroundTexture.GetTexture() ? &record->BackgroundTexture : nullptr;
}

cGUIQOTexture* cQPPushNotificationManager::GetTrailerTextureForNotification(const Qo::PureString& id,
                                                                            int dialogType) {
    sUpsellData* record = Find(id, dialogType);
    return record && record->TrailerTexture.GetTexture() ? &record->TrailerTexture : nullptr;
}

Qo::String cQPPushNotificationManager::GetTextKeyForNotification(const Qo::PureString& id, int dialogType) {
    sUpsellData* record = Find(id, dialogType);
    // An empty key stands for no record; ShowNotification does not tell it apart from a record
    // without a text.
    return record ? record->TextKey : Qo::String();
}

Qo::String cQPPushNotificationManager::GetHeaderKeyForNotification(const Qo::PureString& id, int dialogType) {
    sUpsellData* record = Find(id, dialogType);
    return record ? record->HeaderKey : Qo::String();
}

void cQPPushNotificationManager::SetLastStartTipInfo(const Qo::PureString& key) {
    // For the length of kStartTipLifetime, ShowNotification opens no plain box with this same key,
    // so the player does not get the start tip twice in a row. OnWork counts the time down and
    // clears the key.
    m_LastStartTipKey.set(key);
    m_LastStartTipLifetime = kStartTipLifetime;
}

bool cQPPushNotificationManager::LastMessageKeyIsStartTipKey() {
    return m_LastMessageKey == environment->StartTipKey();
}

// ---- loading ----------------------------------------------------------------------------------

bool cQPPushNotificationManager::LoadFromFile(const Qo::PureString& path, bool newerOnly) {
    // Whatever the path, the bytes are mounted under packName, so packPrefix fits the library's
    // copy as well.
    return CataloguePacks::WithPackFile(
        path, packName, [&](Qo::FileSystem& files) { return CreateFromFS(files, packPrefix, newerOnly); });
}

void cQPPushNotificationManager::TryLoadCached() {
    Qo::fileSystem->closeCached();
    const Qo::String library = getLibraryPath();
    // Without a library folder there is no cached copy, and the records already loaded stay.
    if (library.isEmpty())
        return;
    Qo::String path(library);
    path += Qo::PureString("/");
    path += packName;
    // newerOnly keeps a cached pack of a lower version from replacing what OnStart has just
    // loaded.
    LoadFromFile(path, true);
}

bool cQPPushNotificationManager::CreateFromFS(Qo::FileSystem& fs, const Qo::PureString& prefix,
                                              bool newerOnly) {
    const int32_t version = CataloguePacks::ReadVersion(fs, prefix);
    // Equal versions pass: with 5 loaded, a pack of 4 is refused and one of 5 is read again. A
    // pack without a readable version counts as -1 and so is refused once a version of 0 or more
    // is loaded. With newerOnly off, any version is taken.
    if (newerOnly && version < m_DataVersion)
        return false;
    // Taken over before the configuration is read, so a result of true means that the version was
    // accepted, not that records were found.
    m_DataVersion = version;
    PlatformLib::GameServerTelemetryStates::StatePushNotificationDataVersion().Set(version);
    CreateData(&fs, prefix);
    return true;
}

void cQPPushNotificationManager::ClearRecords() {
    for (sUpsellData* record : m_Records)
        delete record;
    m_Records.removeAll();
}

void cQPPushNotificationManager::CreateData(Qo::FileSystem* fs, const Qo::PureString& prefix) {
    const Qo::String name = CataloguePacks::EntryName(prefix, "Config.cfg");
    cGUIDefaultConfigLoader loader;
    Qo::Config* config = nullptr;
    // On any result but a loaded configuration the existing records stay in use; only parser
    // messages are logged.
    const int result = loader.TryLoadConfig(name, config, fs);
    if (result != cGUIConfigLoader::Result_Loaded || config == nullptr) {
        if (result == cGUIConfigLoader::Result_Messages)
            CatalogueLogWarning("push: %n has parser messages; the records stay", Qo::PureString(name));
        return;
    }
    // Only a "Data" list replaces the records; every other entry is ignored.
    for (const Qo::ConfigNode& node : config->nodes) {
        if (!(node.name == "Data") || !node.value.isArray())
            continue;
        // Runs once for each "Data" list, so if there are several, the last one wins. An empty
        // list leaves no records.
        ClearRecords();
        for (int i = 0; i < node.value.length; ++i)
            if (const Qo::Config* group = node.value.elements[i].getStruct())
                ReadRecord(*group, fs);
    }
    loader.ReleaseConfig(*config);
}

void cQPPushNotificationManager::ReadRecord(const Qo::Config& group, Qo::FileSystem* fs) {
    Qo::String id, background, trailer;
    bool hasDialogType = false;
    // The fallback 0 is never stored for a missing type, because hasDialogType is checked right
    // below.
    const int32_t dialogType = NumberOf(group, "DialogType", 0, &hasDialogType);
    // The picture keys must be present but may hold an empty text; SetTexture then leaves the
    // picture empty without a warning.
    if (!TextOf(group, "ID", id) || !hasDialogType || !TextOf(group, "BackgroundTexture", background) ||
        !TextOf(group, "TrailerTexture", trailer)) {
        CatalogueLogWarning("push: a record without \"ID\", \"DialogType\", \"BackgroundTexture\" or "
                            "\"TrailerTexture\" is skipped");
        return;
    }
    // Tested after the required keys, so incomplete records do not use up the bound.
    if (m_Records.count >= kMaxRecords) {
        CatalogueLogWarning("push: records beyond %n are skipped", int(kMaxRecords));
        return;
    }
    // A picture for the player's language replaces the general one: with the code "de" the key is
    // "BackgroundTexture_de". If that key is absent, background keeps the value read above.
    Qo::String language("BackgroundTexture_");
    language += gApplet.languageCode.getPureString();
    Qo::StringZeroTerminator<48> languageKey(language);
    TextOf(group, languageKey.get(), background);

    // Owned by m_Records from the add at the end on, and deleted by ClearRecords.
    sUpsellData* record = new sUpsellData;
    record->DialogType = dialogType;
    TextOf(group, "URL", record->URL);
    record->TableID = NumberOf(group, "TableID", -1);
    TextOf(group, "TextKey", record->TextKey);
    TextOf(group, "HeaderKey", record->HeaderKey);
    record->Stamp = NumberOf(group, "Stamp", 0);
    // A limited device keeps no id (no lookup finds the record) and loads no picture.
    if (!gApplet.IsLimitedDevice()) {
        record->ID = id;
        SetTexture(background, record->BackgroundTexture, fs);
        SetTexture(trailer, record->TrailerTexture, fs);
    }
    m_Records.add(record);
}

// ---- work -------------------------------------------------------------------------------------

bool cQPPushNotificationManager::OnStart(double) {
    if (!m_PopupsEnabled)
        return false;
    // The order matters: the first load takes its pack whatever the version and so sets the number
    // that the cached pack is measured against.
    LoadFromFile(packName, false);
    TryLoadCached();
    return true;
}

bool cQPPushNotificationManager::OnWork(double dt) {
    // Counted down in every state, so the start tip also expires while a download or a popup is
    // being waited for.
    if (m_LastStartTipLifetime > 0.0f) {
        m_LastStartTipLifetime -= float(dt);
        if (m_LastStartTipLifetime <= 0.0f) {
            m_LastStartTipLifetime = 0.0f;
            m_LastStartTipKey.clear();
        }
    }
    // States: 0 starts the download, 1 takes its result, 2 waits for the main menu, 3 looks for
    // campaigns or shows the first entry, 4 waits until the popup or box is closed.
    switch (m_State) {
    case 0:
        m_Download = cUpdatePushNotifDataProcess::Create(m_DataVersion);
        // Moved on before the wait begins, so the next run after it reads the result instead of
        // starting another download.
        m_State = 1;
        WaitForProcess(PlatformLib::RCOReference<PlatformLib::Process>(m_Download.Get()),
                       PlatformLib::eSubProcessFinishTask::TaskNone,
                       PlatformLib::eSubProcessFinishTask::TaskNone,
                       PlatformLib::eSubProcessFinishTask::TaskCancel, PlatformLib::eProcessState::Finished);
        break;
    case 1:
        if (m_Download.Get() == nullptr || m_Download->HasError()) {
            // A failed download changes nothing.
            ClearError();
        } else if (m_Download->m_NewVersion > m_DataVersion && m_Download->m_Data.count > 0) {
            // The mounted bytes belong to m_Download, which is still held during the call. The
            // pack's own version entry is checked once more by CreateFromFS, apart from the number
            // the download reported.
            CataloguePacks::WithMountedPack(
                packName, m_Download->m_Data.items, m_Download->m_Data.count,
                [&](Qo::FileSystem& files) { return CreateFromFS(files, packPrefix, true); });
        }
        // Reached after a failure too, so queued entries are shown even without a connection.
        m_State = 2;
        break;
    case 2:
        if (environment->MainMenuStarted())
            m_State = 3;
        break;
    case 3:
        // Campaigns are looked for only while nothing is queued, so received notifications go
        // first.
        if (m_Queue.count == 0) {
            CheckCampaigns();
        } else if (m_Queue[0].kind >= 0 && !cGUIMsgBoxHandler::Get()->IsActive()) {
            // The delay runs only while an entry waits and no message box is active; time spent
            // behind another box does not count.
            m_ShowDelay -= float(dt);
            if (m_ShowDelay <= 0.0f) {
                // Set again before showing, so the next entry has to wait its own full delay. With
                // popups disabled the entry stays queued.
                m_ShowDelay = kShowDelay;
                if (m_PopupsEnabled)
                    ShowNotification();
            }
        }
        break;
    case 4: {
        // ShowNotification clears both references before it opens anything, so at most one is set
        // here. With neither set, the state ends at once.
        bool shown = false;
        if (m_OpenedPopup.Get() != nullptr)
            shown = m_OpenedPopup->m_Shown;
        if (m_OpenedBox.Get() != nullptr) {
            const PlatformLib::eProcessState state = m_OpenedBox->GetState();
            // A box process that has not started, has finished or was stopped counts as closed.
            shown = state != PlatformLib::eProcessState::None &&
                    state != PlatformLib::eProcessState::Finished &&
                    state != PlatformLib::eProcessState::Stopped;
        }
        if (!shown) {
            m_NotificationPending = false;
            // Further entries may still be queued; state 3 takes up the next one.
            m_State = 3;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void cQPPushNotificationManager::CheckCampaigns() {
    const double uptime = environment->Uptime();
    // Strictly less: a check is not repeated at the very uptime stored as the next one.
    if (!(m_NextCampaignCheck < uptime))
        return;
    const PlatformLib::DateTime now = environment->ServerTime();
    const Qo::BigTime nowTime = now.ToExactQoTime();
    // Set when at least one campaign is queued. The next check time then stays as it is, so the
    // campaigns are looked at again as soon as the queue is empty.
    bool due = false;
    const int count = environment->CampaignCount();
    for (int n = 1; n <= count; ++n) {
        const Qo::String startText = environment->CampaignStart(n);
        if (startText.isEmpty())
            continue;
        const Qo::String endText = environment->CampaignEnd(n);
        if (endText.isEmpty())
            continue;
        PlatformLib::DateTime start, end;
        // Both dates must match the format; a campaign with one bad date is passed over and the
        // others still get their turn.
        if (!start.Parse(startText, Qo::PureString(kCampaignDateFormat)) ||
            !end.Parse(endText, Qo::PureString(kCampaignDateFormat)))
            continue;
        const Qo::String id = environment->CampaignID(n);
        auto& shownState = PlatformLib::GameServerTelemetryStates::StateShowedCampaigns();
        // Read afresh for each campaign, because an earlier pass of the loop may have extended the
        // list. Two campaigns with the same id are therefore queued once.
        Qo::String shown = shownState.Get();
        // The id must not contain the list's separator, or it could never be matched again.
        if (id.isEmpty() || id.firstIndexOf(Qo::PureString(";")) >= 0 || CampaignShown(shown, id))
            continue;
        // Both ends are included: a campaign is due at exactly its start and still at exactly its
        // end.
        if (!(start.ToExactQoTime() <= nowTime && nowTime <= end.ToExactQoTime()))
            continue;
        // Counted as shown once queued.
        shown += id;
        // Each id is closed by a separator, so "A;" becomes "A;B;", the form CampaignShown needs
        // to find the last id as well.
        shown += ';';
        shownState.Set(shown);
        // The campaign's id serves as upsellId. If no record has that id and dialog type, the text
        // is empty and ShowNotification drops the entry.
        TexturedInform(Qo::String("GENERATED"), id, environment->CampaignDialogType(n));
        due = true;
    }
    if (!due) {
        // Nothing was due: wait a full interval before the next check, and go back to the download
        // step, which also asks for a newer pack about once per interval.
        m_NextCampaignCheck = uptime + kCampaignInterval;
        m_State = 0;
    }
}

// ---- showing ----------------------------------------------------------------------------------

void cQPPushNotificationManager::Drop() {
    // Removes the entry being shown. ShowNotification holds a reference to it, so that reference
    // must not be used after this call.
    if (m_Queue.count > 0)
        m_Queue.removeAt(0);
}

void cQPPushNotificationManager::OpenPlainBox(const Qo::PureString& key,
                                              const cGUIMsgBoxProcess::Callback& onContinue) {
    // The reference is kept so that state 4 can ask the process whether the box is still open. An
    // empty onContinue leaves the clean-up to that state.
    m_OpenedBox = PlatformLib::RCOReference<cGUIMsgBoxProcess>(new cGUIMsgBoxProcess(key, 2, 1, 0));
    m_OpenedBox->AddFunction(Qo::PureString("CONTINUE"), 0, onContinue);
    m_State = 4;
}

void cQPPushNotificationManager::OpenPopup(cGUIMsgBoxInstance* instance) {
    // Keeps a reference of its own, so m_Shown can still be read in state 4 after the handler has
    // let the popup go.
    m_OpenedPopup = PlatformLib::RCOReference<cGUIMsgBoxInstance>(instance);
    cGUIMsgBoxHandler::Get()->OpenMsgBox(instance, 0);
    m_State = 4;
}

void cQPPushNotificationManager::OnURLDialogClosed(cGUIMsgBoxProcess*) {
    m_State = 3;
    // The start-up box waits for this flag; the box's own close never reaches state 4 now.
    m_NotificationPending = false;
    // Checked again, because the queue can change while the box is open. The address must be
    // opened before Drop, which removes the entry holding it.
    if (m_Queue.count > 0 && m_Queue[0].kind == 1) {
        GetOSFeatures().OpenAddress(m_Queue[0].url);
        Drop();
    }
}

void cQPPushNotificationManager::OnInformDialogClosed(cGUIMsgBoxProcess*) {
    // The entry was already dropped when its box opened, so only the state and the flag are left
    // to reset.
    m_State = 3;
    m_NotificationPending = false;
}

void cQPPushNotificationManager::ShowNotification() {
    if (m_Queue.count == 0)
        return;
    // Forget the previous popup and box, or state 4 could judge the new one by the state of an old
    // one.
    m_OpenedPopup = PlatformLib::RCOReference<cGUIMsgBoxInstance>();
    m_OpenedBox = PlatformLib::RCOReference<cGUIMsgBoxProcess>();
    sNotificationData& record = m_Queue[0];
    // Sent for each attempt to show, so also for entries dropped below and again for an address
    // entry that is shown a second time. The started-by flag goes with the first event only.
    cPushNotificationReceivedEvent(record.id, m_StartedByNotification).Trigger();
    m_StartedByNotification = false;
    switch (record.kind) {
    case 0: {
        Qo::SharedPointer<cTableInfoBase> table =
            gTableInfoHolder.FindTableInfoPtrByContextID(record.tableId);
        // By now the table may be unknown or already startable; there is nothing left to offer
        // then. A base table is never offered.
        if (table.get() == nullptr || table->IsStartable() || table->IsBaseTable()) {
            Drop();
        } else if (GetTextureForNotification(record.upsellId, record.dialogType) &&
                   environment->PopupAvailable(Qo::PureString("PushNotifUpsellScreen"))) {
            // The popup takes its values from the entry, so the entry is dropped only afterwards.
            OpenPopup(new cPushNotifUpsellMsgBoxInstance(record.tableId, record.upsellId, record.dialogType,
                                                         false));
            Drop();
        } else if (!(record.textKey == m_LastStartTipKey)) {
            // Remembered for LastMessageKeyIsStartTipKey, which compares it with the start tip.
            m_LastMessageKey = record.textKey;
            OpenPlainBox(record.textKey, cGUIMsgBoxProcess::Callback());
            Drop();
        } else {
            Drop();
        }
        break;
    }
    case 1: {
        // An entry shown before may still hold an address; it is looked up anew, and without a
        // record the entry is dropped.
        record.url.clear();
        if (sUpsellData* data = GetUpsellDataByUniqueID(record.upsellId))
            record.url = data->URL;
        if (record.url.isEmpty())
            Drop();
        else
            // Stays first until "CONTINUE": closed any other way it is shown again.
            OpenPlainBox(
                record.textKey,
                cGUIMsgBoxProcess::Callback::create<cQPPushNotificationManager,
                                                    &cQPPushNotificationManager::OnURLDialogClosed>(*this));
        break;
    }
    case 2: {
        const StringTable* texts = StringTable::sInstance;
        // A key that the string table lacks, or that has an empty text, would give an empty box,
        // so the entry is dropped without one.
        const bool hasText = texts != nullptr && texts->getIndex(Qo::ConstString(record.textKey)) >= 0 &&
                             texts->getData(Qo::ConstString(record.textKey)).getLength() > 0;
        if (hasText && !(record.textKey == m_LastStartTipKey)) {
            m_LastMessageKey = record.textKey;
            OpenPlainBox(
                record.textKey,
                cGUIMsgBoxProcess::Callback::create<cQPPushNotificationManager,
                                                    &cQPPushNotificationManager::OnInformDialogClosed>(
                    *this));
        }
        Drop();
        break;
    }
    case 3: {
        // Counts the tables that can still be offered; empty ids and ids without a record add
        // nothing. One is enough: if the first table is startable and the second is not, offers is
        // 1 and the popup opens with all the ids.
        int offers = 0;
        for (const Qo::String& offerId : record.offerIds)
            if (sUpsellData* data = offerId.isEmpty() ? nullptr : GetUpsellDataByUniqueID(offerId))
                offers += TableOffered(data->TableID) ? 1 : 0;
        if (offers > 0 && environment->PopupAvailable(Qo::PureString("MultiPushNotifUpsellScreen")))
            OpenPopup(new cMultiPushNotifUpsellMsgBoxInstance(record.offerIds));
        Drop();
        break;
    }
    case 4:
        // No popup or box is tracked for a page, so the state stays 3. The entry is dropped
        // whether or not the page was found.
        environment->OpenBundlePage(record.textKey);
        Drop();
        break;
    case 6: {
        // The text is required in both forms, picture popup and plain box; without it nothing
        // opens.
        const Qo::String text = GetTextKeyForNotification(record.upsellId, record.dialogType);
        if (text.isEmpty()) {
            Drop();
        } else if (GetTextureForNotification(record.upsellId, record.dialogType) &&
                   environment->PopupAvailable(Qo::PureString("TexturedInformScreen"))) {
            OpenPopup(new cTexturedInformMsgBoxInstance(record.upsellId, record.dialogType, text));
            Drop();
        } else {
            if (!(text == m_LastStartTipKey))
                OpenPlainBox(text, cGUIMsgBoxProcess::Callback());
            Drop();
        }
        break;
    }
    case 7: {
        const Qo::String text = GetTextKeyForNotification(record.upsellId, record.dialogType);
        const Qo::String header = GetHeaderKeyForNotification(record.upsellId, record.dialogType);
        // Text, header, picture and screen are all needed; this kind has no plain box to fall back
        // on.
        if (!text.isEmpty() && !header.isEmpty() &&
            GetTextureForNotification(record.upsellId, record.dialogType) &&
            environment->PopupAvailable(Qo::PureString("PushNotifSpecialOfferScreen")))
            OpenPopup(
                new cPushNotifSpecialOfferMsgBoxInstance(record.upsellId, record.dialogType, header, text));
        Drop();
        break;
    }
    default:
        // A kind without a case, such as 5, is removed so that it cannot hold up the entries
        // behind it.
        Drop();
        break;
    }
}
