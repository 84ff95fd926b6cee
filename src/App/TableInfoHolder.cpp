/*
 * Keeps one entry per context id and merges two sources into it: the record of an installed table
 * and the catalogue's preview of it. Init fills the entries from tableInfo and then runs
 * OnPTSStampEvent for the previews; later, Update repeats the first half when tableInfoStamp has
 * moved, and the catalogue's changed event repeats the second. Either pass adds its sources first,
 * then calls CheckSkins, because a base table takes its type and icons from its skins. It ends in
 * OnTablesChanged, which sorts the entries and tells the listeners. An installed record wins over
 * a preview for type, ids, texts and icons, while a preview wins for the place in the menus.
 */
#include "App/TableInfoHolder.h"

#include "App/Applet.h"
#include "App/GameConfig.h"
#include "App/ShellSeams.h"
#include "App/StringTable.h"
#include "App/UserProfile.h"

#include <climits>

cTableInfoHolder gTableInfoHolder;
// False means the icons are loaded, so the next HandleTableIconsForLimitedDevice call drops them;
// true means the next call loads them again.
bool cTableInfoHolder::releaseTableIcons = false;

namespace {

// Skins of skins are followed at most this deep: a catalogue or table.cfg loop ends there.
constexpr int kMaxSkinDepth = 8;

// Sort order for both the entry list and a base table's skins. It goes through GetGUIIndex, not
// the raw field, so the shift for tables that are not installed takes part. The two-way comparison
// cannot overflow as a subtraction could.
struct ByGuiIndex {
    template <class P> int compare(const P& a, const P& b) const {
        const int x = a->GetGUIIndex(), y = b->GetGUIIndex();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    template <class T> void swap(T& a, T& b) const { Qo::swap(a, b); }
};

// The same bounds as TableInfo::hasProfileNode. Ids that pass also fit the signed char fields for
// skins and base nodes.
bool inNodeRange(int id) {
    return id >= 0 && id <= TableInfo::kMaxProfileContextId;
}

// Finds the installed record an entry stands for. A base table's own record is not returned, even
// when installed: the search moves on to a skin, and from there to that skin's skin if it is a
// base table too. Null means nothing suitable is installed, the type is below minType, or the
// chain went past the depth limit.
const TableInfo* skinRecord(const cTableInfoBase& entry, int minType, int depth) {
    if (entry.type < minType || depth > kMaxSkinDepth)
        return nullptr;
    if (entry.IsBaseTable() && entry.skins.count > 0) {
        const cTableInfoBase* chosen = nullptr;
        // The stored choice counts only when its type reaches minType. With activeSkin 12 too low
        // in type, the loop below picks another skin instead.
        for (int i = 0; i < entry.skins.count; ++i)
            if (entry.skins[i]->contextId == entry.activeSkin && entry.skins[i]->type >= minType)
                chosen = entry.skins[i];
        // The fallback searches from the end, so once CheckSkins has sorted the list it takes the
        // qualifying skin with the highest GUI index.
        for (int i = entry.skins.count - 1; i >= 0 && chosen == nullptr; --i)
            if (entry.skins[i]->type >= minType)
                chosen = entry.skins[i];
        return chosen ? skinRecord(*chosen, minType, depth + 1) : nullptr;
    }
    if (entry.IsBaseTable())
        return nullptr;
    // Points into the entry itself, so the next AddDataSource for an installed table changes what
    // the caller sees.
    return entry.installed ? &entry.record : nullptr;
}

Qo::PureString previewText(const cTableInfoBase::Preview* p, Qo::String cTableInfoBase::Preview::*field) {
    return p ? Qo::PureString(p->*field) : Qo::PureString("", 0);
}

// Gives an empty text while the string table does not exist yet, so names can be asked for early.
Qo::Ucs2 localised(const Qo::String& key) {
    if (key.isEmpty() || StringTable::sInstance == nullptr)
        return Qo::Ucs2();
    return Qo::Ucs2(StringTable::sInstance->getData(Qo::ConstString(key)));
}

} // namespace

// ---- cTableInfoBase --------------------------------------------------------------------------

sTableNodeBase* cTableInfoBase::node(int id) {
    // Ids without a profile node, such as -1, give null here instead of reaching the profile.
    // Callers test the result rather than the id.
    if (!inNodeRange(id))
        return nullptr;
    return userProfile.tableNodeAlt(id);
}

// Fallback source of offers for entries without a preview; null when the catalogue has no set for
// this context id.
const CatalogueSeams::OfferIDSet* cTableInfoBase::catalogueSet() const {
    CatalogueSeams::Catalogue& catalogue = CatalogueSeams::catalogue();
    const int index = catalogue.FindOfferIDSet(contextId);
    return index >= 0 ? catalogue.offerIDSet(index) : nullptr;
}

// Takes over a scanned table. Type, ids and icons come from the record, but a preview that is
// already present keeps its GUI index and purchase group.
void cTableInfoBase::AddDataSource(const TableInfo& info) {
    record = info;
    installed = true;
    contextId = info.contextId;
    allTimeLeaderboardId = info.leaderboardIdAllTime;
    threeMinuteLeaderboardId = info.leaderboardId3Min;
    // TableInfo carries no weekly or multi id, so an installed table loses a multi id that its
    // preview had set earlier.
    weeklyLeaderboardId = -1;
    multiLeaderboardId = -1;
    if (preview == nullptr) {
        // The cast wraps: a group id of -1, the default, becomes 255.
        purchaseGroupId = uint8_t(info.groupId);
        guiCategory = static_cast<signed char>(info.guiCategory);
    } else if (guiCategory == -1) {
        // A preview category of -1 counts as unset, and only then does the record's category fill
        // in.
        guiCategory = static_cast<signed char>(info.guiCategory);
    }
    type = kInstalled;
    icon = info.icon;
    iconUnlocked = info.iconUnlocked;
    // Without a GUI index of its own a table is placed by context id: guiIndex -1 with context id
    // 12 gives 12.
    if (preview == nullptr)
        guiIndex = info.guiIndex != -1 ? info.guiIndex : info.contextId;
}

// Needs preview to be set, and must not run for an installed table, whose ids, type and icons it
// would overwrite.
void cTableInfoBase::takeCatalogue() {
    const Preview& p = *preview;
    if (!p.Announced)
        type = kAnnounced;
    else if (p.ComingSoon)
        type = kComingSoon;
    else if (GetOfferID(CatalogueSeams::kOfferKindProduct))
        type = kObtainable;
    else
        type = kHidden;
    contextId = p.ContextID;
    allTimeLeaderboardId = p.AllTimeLBID;
    multiLeaderboardId = p.MultiLBID;
    threeMinuteLeaderboardId = p.ExtraLBID;
    weeklyLeaderboardId = -1;
    icon = p.icon;
    iconUnlocked = p.iconUnlocked;
    // Comes last so that it overrides whichever type was chosen above: a preview without an icon
    // stays hidden.
    if (icon.isNull())
        type = kHidden;
}

// Clears the old preview first, so passing null simply removes it. For an installed table just the
// menu position, purchase group and category are taken; the rest stays with the record.
void cTableInfoBase::AddDataSource(Preview* info) {
    InvalidatePreviewSource();
    if (info == nullptr)
        return;
    preview = info;
    guiIndex = info->GUIIndex;
    purchaseGroupId = uint8_t(info->GroupID);
    guiCategory = static_cast<signed char>(info->GuiCategory);
    if (!installed)
        takeCatalogue();
}

// An installed table falls back to the GUI index of its record, by the same rule as AddDataSource.
// One that is not installed has no source left and is hidden until a new preview arrives.
void cTableInfoBase::InvalidatePreviewSource() {
    preview = nullptr;
    if (!installed) {
        type = kHidden;
        icon = nullptr;
        iconUnlocked = nullptr;
    } else {
        guiIndex = record.guiIndex != -1 ? record.guiIndex : record.contextId;
    }
}

void cTableInfoBase::InvalidateTableInfoSource() {
    const bool was = installed;
    // Must be cleared before the preview is added again below, since AddDataSource calls
    // takeCatalogue only for a table that is not installed.
    installed = false;
    if (!was)
        return;
    icon = nullptr;
    iconUnlocked = nullptr;
    // Adding the same preview again is fine although AddDataSource clears the field first: its
    // parameter still holds the pointer.
    if (preview)
        AddDataSource(preview);
    else
        type = kHidden;
}

// Run after a new scan is published. A table that has gone from tableInfo keeps its entry and
// drops back to its preview, or is hidden if it has none.
void cTableInfoBase::CheckTableInfoSource() {
    if (installed && findTableInfoByContextId(contextId) < 0)
        InvalidateTableInfoSource();
}

// Brings an entry in line with its skins: type and icons, the base id in the profile nodes, the
// default choice, the installed count and the order. The skins must have taken their sources
// before this runs, or the entry copies outdated types.
void cTableInfoBase::CheckSkins() {
    if (skins.count > 0) {
        signed char best = skins[0]->type;
        const cTableInfoBase* bestSkin = skins[0];
        // The strict comparison keeps the earliest of several skins that share the highest type.
        for (int i = 1; i < skins.count; ++i)
            if (skins[i]->type > best) {
                best = skins[i]->type;
                bestSkin = skins[i];
            }
        if (best != type) {
            type = best;
            icon = bestSkin->icon;
            iconUnlocked = bestSkin->iconUnlocked;
        }
    }
    // Records in the profile which base table a skin belongs to; skipped unless both ids have a
    // node.
    for (int i = 0; i < skins.count; ++i)
        if (sTableNodeBase* skinNode = node(skins[i]->contextId))
            if (node(contextId))
                skinNode->baseNode = static_cast<signed char>(contextId);
    if (!IsBaseTable())
        return;
    // A skin without a profile node cannot be the stored choice.
    if (!skinChosen && skins.count > 0 && inNodeRange(skins[0]->contextId))
        activeSkin = static_cast<signed char>(skins[0]->contextId);
    int installedSkins = 0;
    for (int i = 0; i < skins.count; ++i)
        installedSkins += skins[i]->installed ? 1 : 0;
    // The stored count is only raised here: with 3 stored and 2 skins installed now, it stays 3.
    if (sTableNodeBase* own = node(contextId))
        if (own->installedSkins < installedSkins)
            own->installedSkins = static_cast<unsigned char>(installedSkins);
    ByGuiIndex order;
    Qo::quickSort(skins.getItems(), skins.count, order);
    // Comes after the default above, so that a choice kept in the profile replaces it.
    CheckDefaulSelectedSkin();
}

// Restores the chosen skin from the flag in the profile nodes. It runs from CheckSkins and again
// once a profile has loaded; after a choice is known it does nothing, so it cannot undo what the
// player picked.
void cTableInfoBase::CheckDefaulSelectedSkin() {
    if (!IsBaseTable() || skinChosen)
        return;
    for (int i = 0; i < skins.count; ++i) {
        sTableNodeBase* skinNode = node(skins[i]->contextId);
        if (skinNode && (skinNode->flags & sTableNodeBase::kFlagChosenSkin)) {
            // previousSkin is set as well, so that the next SetActiveSkin knows whose flag to
            // clear.
            activeSkin = previousSkin = static_cast<signed char>(skins[i]->contextId);
            skinChosen = true;
            return;
        }
    }
}

// Ignores an id that is not among the skins or has no profile node, since such a choice could not
// be stored.
void cTableInfoBase::SetActiveSkin(int id) {
    int found = -1;
    for (int i = 0; i < skins.count && found < 0; ++i)
        if (skins[i]->contextId == id)
            found = i;
    if (found < 0 || !inNodeRange(id))
        return;
    activeSkin = static_cast<signed char>(id);
    // The old flag is cleared before the new one is set. In the other order, choosing the same
    // skin again would leave it without its flag.
    if (sTableNodeBase* old = node(previousSkin))
        old->flags &= ~uint32_t(sTableNodeBase::kFlagChosenSkin);
    if (sTableNodeBase* chosen = node(id))
        chosen->flags |= sTableNodeBase::kFlagChosenSkin;
    previousSkin = static_cast<signed char>(id);
    skinChosen = true;
    userProfile.write();
}

Qo::SharedPointer<cTableInfoBase> cTableInfoBase::GetActiveSkin() const {
    for (int i = 0; i < skins.count; ++i)
        if (skins[i]->contextId == activeSkin)
            return Qo::SharedPointer<cTableInfoBase>(skins[i]);
    return Qo::SharedPointer<cTableInfoBase>();
}

const TableInfo* cTableInfoBase::GetTableInfo(int minType) const {
    return skinRecord(*this, minType, 0);
}

// Shifts tables that are not installed by a fixed offset, so that sorting treats them apart from
// the installed ones. Group entries are not shifted.
int cTableInfoBase::GetGUIIndex() const {
    if (IsGroup() || installed)
        return guiIndex;
    return guiIndex + kCatalogueIndexOffset;
}

bool cTableInfoBase::IsVisible() const {
    return visible && type > 0;
}

bool cTableInfoBase::IsBaseTable() const {
    if (installed)
        return record.baseTable;
    return preview && preview->BaseTable;
}

// The count includes this entry itself, hence more than one: some other entry must share the
// purchase group.
bool cTableInfoBase::IsRealGroup() const {
    int sharing = 0;
    for (int i = 0; i < gTableInfoHolder.entries.count; ++i)
        sharing += gTableInfoHolder.entries[i]->purchaseGroupId == purchaseGroupId ? 1 : 0;
    return sharing > 1;
}

// Strictly greater: a preview offering version 3 is no update for an installed version 3, but 4
// is.
bool cTableInfoBase::IsUpdateAvailable() const {
    return installed && preview && preview->UpdatetoVersion > record.version;
}

// A base table counts as new when a skin that is not installed is new. Its own preview counts even
// when the table is installed, so IsNewTableInThisGroup tests for that separately.
bool cTableInfoBase::IsNewTable() const {
    for (int i = 0; i < skins.count; ++i)
        if (!skins[i]->installed && skins[i]->preview && skins[i]->preview->IsNew())
            return true;
    return preview && preview->IsNew();
}

Qo::Ucs2 cTableInfoBase::GetName() const {
    if (installed)
        return record.name;
    return preview ? localised(preview->NameKey) : Qo::Ucs2();
}

Qo::Ucs2 cTableInfoBase::GetDescription() const {
    if (installed)
        return record.description;
    return preview ? localised(preview->DescriptionKey) : Qo::Ucs2();
}

Qo::PureString cTableInfoBase::GetShortName() const {
    return installed ? Qo::PureString(record.shortName) : previewText(preview, &Preview::ShortName);
}

Qo::PureString cTableInfoBase::GetSkinPath() const {
    return installed ? Qo::PureString(record.skinPath) : previewText(preview, &Preview::SkinPath);
}

const float* cTableInfoBase::GetSkinColor1() const {
    // Static because the caller receives a pointer, which has to outlive this call.
    static const float white[3] = {1, 1, 1};
    return installed ? record.skinColor1 : preview ? preview->SkinColor1 : white;
}

const float* cTableInfoBase::GetSkinColor2() const {
    static const float white[3] = {1, 1, 1};
    return installed ? record.skinColor2 : preview ? preview->SkinColor2 : white;
}

int cTableInfoBase::GetRequiredAppVersion() const {
    if (installed)
        return record.appVersion;
    // With no source at all the requirement is the largest int, so an ordinary app version does
    // not meet it.
    return preview ? preview->RequiredAppVersion : INT_MAX;
}

// A base table answers with the id of its active skin. Skins that are base tables themselves are
// passed over, which keeps the recursion to one step and rules out a loop.
int cTableInfoBase::GetPLTID() const {
    if (IsBaseTable()) {
        Qo::SharedPointer<cTableInfoBase> skin = GetActiveSkin();
        if (!skin.isNull() && skin.get() != this && !skin->IsBaseTable())
            return skin->GetPLTID();
    }
    if (installed && record.platformTableId != -1)
        return record.platformTableId;
    return preview ? preview->PLTID : -1;
}

// Counts up to the first -1, so ids after a gap are left out: 5, 6, -1, 8 gives 2.
int cTableInfoBase::GetAchivementNum() const {
    if (!installed)
        return 0;
    int n = 0;
    while (n < TableInfo::kAchievements && record.systemAchievements[n] != -1)
        ++n;
    return n;
}

// Checks against the array size, not against GetAchivementNum, so a slot past the counted ones can
// be read and may give -1.
int cTableInfoBase::GetAchivementId(int i) const {
    if (!installed || i < 0 || i >= TableInfo::kAchievements)
        return -1;
    return record.systemAchievements[i];
}

Qo::PureString cTableInfoBase::GetPackageName() const {
    return previewText(preview, &Preview::PackageName);
}
Qo::PureString cTableInfoBase::GetPackageKey() const {
    return previewText(preview, &Preview::PackageKey);
}
Qo::PureString cTableInfoBase::GetPackageDescription() const {
    return previewText(preview, &Preview::PackageDesc);
}
Qo::PureString cTableInfoBase::GetPackBackgroundTexture() const {
    return previewText(preview, &Preview::PackBackgroundTexture);
}
Qo::PureString cTableInfoBase::GetPackTrailerTexture() const {
    return previewText(preview, &Preview::PackTrailerTexture);
}
Qo::PureString cTableInfoBase::GetFeatures() const {
    return previewText(preview, &Preview::FeaturesKey);
}
Qo::PureString cTableInfoBase::GetTrailer() const {
    return previewText(preview, &Preview::TrailerURL);
}

Qo::PureString cTableInfoBase::GetComingSoonMsgKey() const {
    if (preview && !preview->ComingSoonPopupKey.isEmpty())
        return preview->ComingSoonPopupKey;
    return Qo::PureString("COMING_SOON_MESSAGE");
}

// The catalogue's file name, or else one built from the package name: "abc" gives "abc.qop", or
// "abc" without the extension.
Qo::String cTableInfoBase::GetFileName(bool withExtension) const {
    if (preview == nullptr)
        return Qo::String("");
    if (!preview->FileName.isEmpty()) {
        // Cuts at the first dot, not the last: "a.b.qop" without its extension is "a".
        const int dot = preview->FileName.firstIndexOf(Qo::PureString(".", 1));
        if (withExtension || dot < 0)
            return preview->FileName;
        return Qo::String(preview->FileName.subString(0, dot));
    }
    if (!withExtension)
        return preview->PackageName;
    Qo::String name;
    name.format(Qo::PureString("%n.qop"), Qo::PureString(preview->PackageName));
    return name;
}

// A preview settles the answer alone: if it lacks an offer of this kind, the catalogue's set is
// not tried.
const CatalogueSeams::OfferID* cTableInfoBase::GetOfferID(int kind) const {
    if (preview)
        return preview->GetOfferID(kind);
    const CatalogueSeams::OfferIDSet* set = catalogueSet();
    return set ? set->GetOfferID(kind) : nullptr;
}

// Chooses between preview and catalogue set as GetOfferIDSize does, so indices from 0 to that size
// minus one are valid. Others give null.
const CatalogueSeams::OfferID* cTableInfoBase::GetOfferIDAt(int index) const {
    if (preview)
        return index >= 0 && index < preview->offerIDs.count ? &preview->offerIDs[index] : nullptr;
    const CatalogueSeams::OfferIDSet* set = catalogueSet();
    return set && index >= 0 && index < set->offerIDs.count ? &set->offerIDs[index] : nullptr;
}

int cTableInfoBase::GetOfferIDSize() const {
    if (preview)
        return preview->offerIDs.count;
    const CatalogueSeams::OfferIDSet* set = catalogueSet();
    return set ? set->offerIDs.count : 0;
}

// Fetches the icons again after a release. For installed tables tableInfo must have been reloaded
// first, as the references are copied from there.
void cTableInfoBase::LoadTableIcons() {
    if (installed) {
        const int index = findTableInfoByContextId(contextId);
        if (index >= 0) {
            record.icon = tableInfo[index].icon;
            record.iconUnlocked = tableInfo[index].iconUnlocked;
        }
        icon = record.icon;
        iconUnlocked = record.iconUnlocked;
    } else if (preview) {
        icon = preview->icon;
        iconUnlocked = preview->iconUnlocked;
    }
}

// ---- cTableInfoHolder ------------------------------------------------------------------------

void cTableInfoHolder::Reset() {
    // Unregistered first, so that a catalogue change cannot call back into a list being emptied.
    if (m_catalogueHandler)
        m_catalogueHandler->Unregister();
    // Skins and base entries point at each other, so these links are cut before the entries go.
    for (int i = 0; i < entries.count; ++i) {
        entries[i]->skins.destroy();
        entries[i]->baseEntry = nullptr;
    }
    entries.destroy();
    createdCount = 0;
    changeCounter = 0;
    lastStamp = 0;
    purchasedTable = false;
    releaseTableIcons = false;
}

void cTableInfoHolder::Init() {
    createdCount = 0;
    changeCounter = 0;
    // Noted before the tables are added, so the first Update does not repeat this work unless a
    // newer scan has been published.
    lastStamp = tableInfoStamp;
    if (m_catalogueHandler == nullptr)
        m_catalogueHandler = new PlatformLib::EventHandler<void()>;
    m_catalogueHandler->Register(
        CatalogueSeams::catalogue().changed,
        Qo::Delegate<void()>::create<cTableInfoHolder, &cTableInfoHolder::OnPTSStampEvent>(*this));
    purchasedTable = false;
    for (int i = 0; i < tableInfo.count; ++i)
        AddDataSource(tableInfo[i]);
    for (int i = 0; i < entries.count; ++i)
        entries[i]->CheckSkins();
    userProfile.SetDefaultLocalHighscores();
    // Called directly to take in the previews that are already there; the event reports only later
    // changes. It also does the first sort and notification.
    OnPTSStampEvent();
    CheckForPurchasedTables();
}

// Cheap to call often: it returns at once unless a new scan has been published.
void cTableInfoHolder::Update() {
    if (tableInfoStamp == lastStamp)
        return;
    lastStamp = tableInfoStamp;
    for (int i = 0; i < tableInfo.count; ++i)
        AddDataSource(tableInfo[i]);
    // Comes after the adding, and before CheckSkins, so that a base table whose last installed
    // skin has gone sees the lowered type.
    for (int i = 0; i < entries.count; ++i)
        entries[i]->CheckTableInfoSource();
    for (int i = 0; i < entries.count; ++i)
        entries[i]->CheckSkins();
    userProfile.SetDefaultLocalHighscores();
    CheckForPurchasedTables();
    OnTablesChanged();
}

void cTableInfoHolder::OnPTSStampEvent() {
    // All previews are dropped first, so that a table no longer listed does not keep an old one.
    for (int i = 0; i < entries.count; ++i)
        entries[i]->InvalidatePreviewSource();
    for (int i = 0; i < gGameConfig.PreviewTables.count; ++i)
        AddDataSource(gGameConfig.PreviewTables[i]);
    // The catalogue follows the game configuration, so where both list a context id the
    // catalogue's preview replaces the other.
    CatalogueSeams::Catalogue& catalogue = CatalogueSeams::catalogue();
    const int n = catalogue.previewTableCount();
    for (int i = 0; i < n; ++i)
        AddDataSource(catalogue.previewTable(i));
    for (int i = 0; i < entries.count; ++i)
        entries[i]->CheckSkins();
    OnTablesChanged();
    CheckForPurchasedTables();
}

// Sorts before it triggers, so that listeners find the new order. Indices into entries taken
// before this call may now mean another table.
void cTableInfoHolder::OnTablesChanged() {
    ByGuiIndex order;
    Qo::quickSort(entries.getItems(), entries.count, order);
    ++changeCounter;
    changed.Trigger();
    Seams::current.telemetry->tablesChanged();
}

// A profile can arrive after the entries are built; base tables with no choice yet take theirs
// from it now.
void cTableInfoHolder::OnProfileLoaded() {
    for (int i = 0; i < entries.count; ++i)
        entries[i]->CheckDefaulSelectedSkin();
}

// Links a skin only when its entry has just been created, so later passes do not add it to the
// base twice. A base not seen yet gets an entry here: if table 30, a skin of 12, comes first,
// entry 12 is created and filled once its own source arrives.
void cTableInfoHolder::linkSkin(const Qo::SharedPointer<cTableInfoBase>& entry, int baseId, bool created) {
    if (!created || baseId == entry->contextId)
        return;
    Qo::SharedPointer<cTableInfoBase> base = GetCreateTableInfo(baseId);
    base->skins.add(entry.get());
    entry->baseEntry = base.get();
}

void cTableInfoHolder::AddDataSource(const TableInfo& info) {
    Qo::SharedPointer<cTableInfoBase> entry = FindTableInfoPtrByContextID(info.contextId);
    // Must be read before GetCreateTableInfo, after which the entry exists in either case.
    const bool created = entry.isNull();
    if (created)
        entry = GetCreateTableInfo(info.contextId);
    entry->AddDataSource(info);
    if (info.skinOfTable != -1)
        linkSkin(entry, info.skinOfTable, created);
}

void cTableInfoHolder::AddDataSource(cTableInfoBase::Preview* info) {
    if (info == nullptr)
        return;
    Qo::SharedPointer<cTableInfoBase> entry = FindTableInfoPtrByContextID(info->ContextID);
    const bool created = entry.isNull();
    if (created)
        entry = GetCreateTableInfo(info->ContextID);
    entry->AddDataSource(info);
    if (info->SkinOfTable != -1)
        linkSkin(entry, info->SkinOfTable, created);
}

// Looks for the id before creating, which keeps context ids unique when sources are added.
Qo::SharedPointer<cTableInfoBase> cTableInfoHolder::GetCreateTableInfo(int id) {
    Qo::SharedPointer<cTableInfoBase> entry = FindTableInfoPtrByContextID(id);
    if (entry.isNull()) {
        entry = new cTableInfoBase(id);
        entries.add(entry);
        ++createdCount;
    }
    return entry;
}

Qo::SharedPointer<cTableInfoBase> cTableInfoHolder::FindTableInfoPtrByContextID(int id) const {
    const int index = FindTableInfoByContextID(id);
    return index >= 0 ? entries[index] : Qo::SharedPointer<cTableInfoBase>();
}

// The index holds until OnTablesChanged sorts the entries again.
int cTableInfoHolder::FindTableInfoByContextID(int id) const {
    for (int i = 0; i < entries.count; ++i)
        if (entries[i]->contextId == id)
            return i;
    return -1;
}

Qo::SharedPointer<cTableInfoBase> cTableInfoHolder::FindFirstGroup() const {
    for (int i = 0; i < entries.count; ++i)
        if (entries[i]->IsGroup())
            return entries[i];
    return Qo::SharedPointer<cTableInfoBase>();
}

// Entries without a product offer are skipped; if several share the product id, the first in list
// order wins.
Qo::SharedPointer<cTableInfoBase>
cTableInfoHolder::FindTableInfoPtrBySKU(const Qo::PureString& productId) const {
    for (int i = 0; i < entries.count; ++i) {
        const CatalogueSeams::OfferID* offer = entries[i]->GetOfferID(CatalogueSeams::kOfferKindProduct);
        if (offer && Qo::PureString(offer->id) == productId)
            return entries[i];
    }
    return Qo::SharedPointer<cTableInfoBase>();
}

// Being installed stands for being purchased here. A category without tables gives true.
bool cTableInfoHolder::IsGroupFullyPurchased(int category) const {
    for (int i = 0; i < entries.count; ++i) {
        const cTableInfoBase& e = *entries[i];
        if (!e.IsGroup() && e.guiCategory == category && !e.installed)
            return false;
    }
    return true;
}

bool cTableInfoHolder::IsUpdateAvailableInThisGroup(int category) const {
    for (int i = 0; i < entries.count; ++i) {
        const cTableInfoBase& e = *entries[i];
        if (!e.IsGroup() && e.guiCategory == category && e.IsUpdateAvailable())
            return true;
    }
    return false;
}

bool cTableInfoHolder::IsNewTableInThisGroup(int category) const {
    for (int i = 0; i < entries.count; ++i) {
        const cTableInfoBase& e = *entries[i];
        if (!e.IsGroup() && e.guiCategory == category && e.IsNewTable() && !e.installed)
            return true;
    }
    return false;
}

// Puts the id itself first, even when no entry has it, then the other tables of its purchase group
// that are not installed. For table 7 in a group with 8 installed and 9 not, it adds 7 and 9.
// Earlier content of the list stays.
void cTableInfoHolder::SetupSameGroupTableContextIDsForTable(int id, Qo::DynamicArray<int>& list) const {
    list.add(id);
    Qo::SharedPointer<cTableInfoBase> table = FindTableInfoPtrByContextID(id);
    if (table.isNull() || !table->IsPurchaseInGroup())
        return;
    for (int i = 0; i < entries.count; ++i) {
        const cTableInfoBase& e = *entries[i];
        if (e.purchaseGroupId == table->purchaseGroupId && !e.installed && e.contextId != id)
            list.add(e.contextId);
    }
}

// Only raises the flag; Init and Reset are what lower it, so removing a table in between leaves it
// set.
void cTableInfoHolder::CheckForPurchasedTables() {
    for (int i = 0; i < entries.count; ++i) {
        const cTableInfoBase& e = *entries[i];
        if (e.installed && e.contextId != 21 && !e.IsFreeTable())
            purchasedTable = true;
    }
}

// Works as a switch: one call releases the icons, the next brings them back. Calls therefore have
// to come in pairs, and other devices are left alone.
void cTableInfoHolder::HandleTableIconsForLimitedDevice() {
    if (!gApplet.IsLimitedDevice())
        return;
    if (!releaseTableIcons) {
        releaseTableIcons = true;
        for (int i = 0; i < entries.count; ++i) {
            cTableInfoBase& e = *entries[i];
            if (e.contextId == gActiveTableID)
                continue;
            // The entry and its record hold separate references, and a texture stays alive while
            // either remains.
            e.icon = nullptr;
            e.iconUnlocked = nullptr;
            e.record.icon = nullptr;
            e.record.iconUnlocked = nullptr;
        }
        // The scan's own copies would keep the textures alive.
        for (int i = 0; i < fsTableInfo.count; ++i) {
            if (fsTableInfo[i].contextId == gActiveTableID)
                continue;
            fsTableInfo[i].icon = nullptr;
            fsTableInfo[i].iconUnlocked = nullptr;
        }
        eraseTableIconsForLimitedDevice(tableInfo);
    } else {
        releaseTableIcons = false;
        // The published list is loaded first, because LoadTableIcons copies the icons of installed
        // tables from it.
        loadTableIconsForLimitedDevice(tableInfo);
        for (int i = 0; i < entries.count; ++i)
            entries[i]->LoadTableIcons();
    }
}
