#pragma once

// The table list of the menus: one entry per table context id, joining the installed table's
// record with the catalogue's description, sorted by GUI index. Skin variants are tables of
// their own that belong to a base table; the base table's entry lists them and remembers the
// player's choice in the profile.

#include "App/CatalogueSeams.h"
#include "App/TableInfo.h"

#include "PlatformLib/Event.h"
#include "Qo/SharedPointer.h"
#include "Qo/VSharedObject.h"

#include <cstdint>

class sTableNodeBase;

class cTableInfoBase : public Qo::VSharedObject {
public:
    typedef CatalogueSeams::PreviewTableRecord Preview;

    // Types.
    enum : signed char { kHidden = 0, kAnnounced = 1, kComingSoon = 2, kObtainable = 3, kInstalled = 6 };
    // Catalogue-only entries sort after every installed one.
    enum { kCatalogueIndexOffset = 2048 };

    int32_t contextId;
    int32_t guiIndex = -1;
    int32_t allTimeLeaderboardId = -1;
    int32_t weeklyLeaderboardId = -1;
    int32_t multiLeaderboardId = -1;
    int32_t threeMinuteLeaderboardId = -1;
    Qo::SharedPointer<Qo::Texture> icon;
    Qo::SharedPointer<Qo::Texture> iconUnlocked;
    TableInfo record;
    bool installed = false;
    Preview* preview = nullptr;
    signed char type = -1;
    uint8_t purchaseGroupId = 255;
    signed char guiCategory = -1;
    bool visible = true;
    signed char activeSkin = -1;
    signed char previousSkin = -1;
    bool skinChosen = false;
    cTableInfoBase* baseEntry = nullptr;
    Qo::DynamicArray<cTableInfoBase*> skins;

    explicit cTableInfoBase(int contextId) : contextId(contextId) {}
    ~cTableInfoBase() override {}

    void AddDataSource(const TableInfo& info);
    void AddDataSource(Preview* info);
    void InvalidatePreviewSource();
    void InvalidateTableInfoSource();
    void CheckTableInfoSource();
    void CheckSkins();
    void CheckDefaulSelectedSkin();
    void SetActiveSkin(int id);
    Qo::SharedPointer<cTableInfoBase> GetActiveSkin() const;
    // The record to start, null when none reaches minType.
    const TableInfo* GetTableInfo(int minType) const;
    int GetGUIIndex() const;
    bool IsVisible() const;

    bool IsStartable() const { return installed; }
    int GetWeeklyLeaderboardID() const { return weeklyLeaderboardId; }
    bool IsFullVersion() const { return installed; }
    bool IsBaseTable() const;
    bool IsGroup() const { return preview && preview->IsGroup; }
    bool IsFreeTable() const { return preview && preview->FreeTable; }
    bool IsTrailerDisabled() const { return preview && preview->TrailerDisabled; }
    bool IsRealGroup() const;
    bool IsPurchaseInGroup() const { return purchaseGroupId != 255; }
    bool IsUpdateAvailable() const;
    bool IsNewTable() const;
    Qo::Ucs2 GetName() const;
    Qo::Ucs2 GetDescription() const;
    Qo::PureString GetShortName() const;
    Qo::PureString GetSkinPath() const;
    const float* GetSkinColor1() const;
    const float* GetSkinColor2() const;
    int GetRequiredAppVersion() const;
    int GetPLTID() const;
    int GetNameVO() const { return installed ? record.nameSound : -1; }
    int GetAchivementNum() const;
    int GetAchivementId(int i) const;
    Qo::PureString GetDataPath() const { return record.rootPath; }
    Qo::Texture* GetIconTexture() const { return icon.get(); }
    Qo::Texture* GetIconTextureUnlocked() const {
        return iconUnlocked.get() ? iconUnlocked.get() : icon.get();
    }
    Qo::PureString GetPackageName() const;
    Qo::PureString GetPackageKey() const;
    Qo::PureString GetPackageDescription() const;
    Qo::PureString GetPackBackgroundTexture() const;
    Qo::PureString GetPackTrailerTexture() const;
    Qo::PureString GetFeatures() const;
    Qo::PureString GetTrailer() const;
    Qo::PureString GetComingSoonMsgKey() const;
    Qo::String GetFileName(bool withExtension) const;
    const CatalogueSeams::OfferID* GetOfferID(int kind) const;
    const CatalogueSeams::OfferID* GetOfferIDAt(int index) const;
    int GetOfferIDSize() const;
    void LoadTableIcons();

private:
    const CatalogueSeams::OfferIDSet* catalogueSet() const;
    void takeCatalogue();
    // The profile node of a table with a node (context id 0 to 127), else null.
    static sTableNodeBase* node(int contextId);
};

class cTableInfoHolder {
public:
    Qo::DynamicArray<Qo::SharedPointer<cTableInfoBase>> entries;
    int createdCount = 0;
    int changeCounter = 0;
    int lastStamp = 0;
    bool purchasedTable = false;
    PlatformLib::Event<void()> changed;

    // The icons of a limited device are released and loaded in turn.
    static bool releaseTableIcons;

    cTableInfoHolder() {}
    cTableInfoHolder(const cTableInfoHolder&) = delete;
    cTableInfoHolder& operator=(const cTableInfoHolder&) = delete;

    void Init();
    void Update();
    void OnPTSStampEvent();
    void OnTablesChanged();
    void OnProfileLoaded();
    void AddDataSource(const TableInfo& info);
    void AddDataSource(cTableInfoBase::Preview* info);
    Qo::SharedPointer<cTableInfoBase> GetCreateTableInfo(int id);
    Qo::SharedPointer<cTableInfoBase> FindTableInfoPtrByContextID(int id) const;
    int FindTableInfoByContextID(int id) const;
    Qo::SharedPointer<cTableInfoBase> GetTableInfo(int index) const { return entries[index]; }
    int GetTableInfoCount() const { return entries.count; }
    Qo::SharedPointer<cTableInfoBase> FindFirstGroup() const;
    Qo::SharedPointer<cTableInfoBase> FindTableInfoPtrBySKU(const Qo::PureString& productId) const;
    bool IsGroupFullyPurchased(int category) const;
    bool IsUpdateAvailableInThisGroup(int category) const;
    bool IsNewTableInThisGroup(int category) const;
    void SetupSameGroupTableContextIDsForTable(int id, Qo::DynamicArray<int>& list) const;
    void CheckForPurchasedTables();
    void HandleTableIconsForLimitedDevice();
    void OnUpload() {}
    void OnRemoveFrom() {}
    // Forgets every entry and handler (start-up of a test, the program's exit).
    void Reset();

private:
    void linkSkin(const Qo::SharedPointer<cTableInfoBase>& entry, int baseId, bool created);
    // Made on the first Init and kept to the end: the program's exit must not unregister it
    // after the platform library's dispatch stacks are gone.
    PlatformLib::EventHandler<void()>* m_catalogueHandler = nullptr;
};

extern cTableInfoHolder gTableInfoHolder;
