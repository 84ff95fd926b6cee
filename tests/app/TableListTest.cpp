// The table list: entries from installed tables and the catalogue, their types and order, the
// following of scans and catalogue changes, skins and their profile nodes, limited devices.

#include "TablesFixture.h"

#include "App/DisplayManager.h"

#include "Qo/FontManager.h"
#include "Qo/Texture.h"

#include "support/gl/GlRecorder.h"
#include "support/gl/NullView.h"

#include <filesystem>

using namespace tablestest;

namespace {

using Preview = CatalogueSeams::PreviewTableRecord;

struct ListTest : TablesTest {
    // Adds a catalogue record whose index equals its id and returns it, so that a test can go on
    // editing it. Changes made after start() reach an entry's type through catalogue.change(). An
    // offer without an icon is not enough to be shown, hence the switch.
    Preview* preview(int contextId, bool icon = true) {
        Preview* p = new Preview;
        p->ContextID = contextId;
        p->GUIIndex = contextId;
        if (icon)
            p->icon = new Qo::PlaneTexture;
        catalogue.records.push_back(p);
        return p;
    }
    // The result is null when the holder has no entry for the id.
    Qo::SharedPointer<cTableInfoBase> entry(int id) {
        return gTableInfoHolder.FindTableInfoPtrByContextID(id);
    }
    std::vector<int> order() {
        std::vector<int> ids;
        for (int i = 0; i < gTableInfoHolder.GetTableInfoCount(); ++i)
            ids.push_back(gTableInfoHolder.GetTableInfo(i)->contextId);
        return ids;
    }
    // The scan comes first, so that Init already finds the installed tables. Catalogue records and
    // profile flags must be in place before this call as well.
    void start() {
        refreshFsTableInfo();
        gTableInfoHolder.Init();
    }
    // Counts the holder's change event.
    int events = 0;
    void onChanged() { ++events; }
};

} // namespace

TEST_F(ListTest, TypesComeFromInstalledAndCatalogueState) {
    install("Installed.qop", qotest::tableCfg(1));
    preview(2)->Announced = false;
    preview(3)->ComingSoon = true;
    preview(4)->offerIDs.add(offer(1, "sku.four"));
    preview(5); // announced, no offer
    // This one has an offer but no icon, and therefore stays at type 0 like table 5.
    preview(6, false)->offerIDs.add(offer(1, "sku.six"));
    // Table 7 is put together from two sources: this set brings the offer, and the configured
    // preview below brings the icon and the index. They meet through the shared context id.
    catalogue.sets.push_back({});
    catalogue.sets.back().ContextID = 7;
    catalogue.sets.back().offerIDs.add(offer(1, "sku.seven"));
    Preview* configured = new Preview; // a preview table of the game configuration
    configured->ContextID = configured->GUIIndex = 7;
    configured->icon = new Qo::PlaneTexture;
    gGameConfig.PreviewTables.add(configured);
    // Must follow the adding of the preview and come before start(), so that the offer is already
    // attached when the holder builds its entries.
    gGameConfig.OnPTSDataChanged(); // takes the catalogue's set
    start();

    // Pairs of context id and type: 6 is installed, 3 has an offer, 2 is coming soon, 1 is not yet
    // announced and 0 is not shown.
    const std::pair<int, int> expected[] = {{1, 6}, {2, 1}, {3, 2}, {4, 3}, {5, 0}, {6, 0}, {7, 3}};
    for (const auto& e : expected) {
        ASSERT_FALSE(entry(e.first).isNull()) << e.first;
        EXPECT_EQ(entry(e.first)->type, e.second) << "table " << e.first;
    }
    EXPECT_TRUE(entry(2)->IsVisible()) << "announced-later entries are shown";
    EXPECT_FALSE(entry(5)->IsVisible());
    // The SKU stands in the set alone, so finding it through the holder proves that the offer was
    // carried over to the entry.
    EXPECT_EQ(str(gTableInfoHolder.FindTableInfoPtrBySKU(Qo::PureString("sku.seven"))->GetOfferID(1)->id),
              "sku.seven");
}

TEST_F(ListTest, InstalledTablesSortFirstAndCatalogueEntriesAfter2048) {
    install("A.qop", qotest::tableCfg(4));                      // no guiIndex: its context id
    install("B.qop", qotest::tableCfg(9).set("guiIndex", "1")); // its own index
    preview(30)->GUIIndex = 3;                                  // 2051
    preview(31)->GUIIndex = 0;                                  // 2048
    Preview* group = preview(40);
    group->IsGroup = true;
    group->GUIIndex = 2; // a group keeps its index
    start();
    EXPECT_EQ(entry(4)->GetGUIIndex(), 4);
    EXPECT_EQ(entry(30)->GetGUIIndex(), 2051);
    // The indices behind this order are 1 for table 9, 2 for the group, 4 for table 4, then 2048 +
    // 0 for 31 and 2048 + 3 for 30. Without the offset, table 30 with its 3 would come before the
    // installed table 4.
    EXPECT_EQ(order(), (std::vector<int>{9, 40, 4, 31, 30}));
    EXPECT_EQ(gTableInfoHolder.FindFirstGroup()->contextId, 40);
}

TEST_F(ListTest, FollowsInstallationsAndDeletionsOnTheFrameAfterTheStamp) {
    preview(8)->offerIDs.add(offer(1, "sku.eight"));
    start();
    gTableInfoHolder.changed.RegisterEventHandler(
        Qo::Delegate<void()>::create<ListTest, &ListTest::onChanged>(*this));
    ASSERT_EQ(entry(8)->type, 3);
    // Init may already have moved the counter, so the checks below compare with its value from
    // here.
    const int counter = gTableInfoHolder.changeCounter;

    gTableInfoHolder.Update();
    EXPECT_EQ(gTableInfoHolder.changeCounter, counter) << "nothing changed, nothing told";

    install("Eight.qop", qotest::tableCfg(8, "Eight"));
    install("Twelve.qop", qotest::tableCfg(12));
    refreshFsTableInfo();
    EXPECT_TRUE(entry(12).isNull()) << "not before the frame";
    gTableInfoHolder.Update();
    ASSERT_FALSE(entry(12).isNull());
    EXPECT_EQ(entry(8)->type, 6);
    EXPECT_TRUE(entry(8)->IsStartable());
    EXPECT_EQ(utf8(entry(8)->GetName()), "Eight");
    // Two new tables found by one scan count as a single change, with one event.
    EXPECT_EQ(gTableInfoHolder.changeCounter, counter + 1);
    EXPECT_EQ(events, 1);

    std::filesystem::remove(dir.file("Eight.qop"));
    std::filesystem::remove(dir.file("Twelve.qop"));
    refreshFsTableInfo();
    gTableInfoHolder.Update();
    // Table 8 still has its catalogue record and offer, so it can be bought again. Table 12 was
    // known from its package alone, so its entry remains with type 0 and can still be looked up.
    EXPECT_EQ(entry(8)->type, 3) << "back to its catalogue description";
    EXPECT_FALSE(entry(8)->installed);
    EXPECT_EQ(entry(12)->type, 0) << "entries are kept, only invalidated";
    EXPECT_EQ(gTableInfoHolder.changeCounter, counter + 2);
    // The holder outlives this test object; a handler left registered would be called on a
    // destroyed fixture.
    gTableInfoHolder.changed.UnregisterEventHandler(this);
}

TEST_F(ListTest, ASkinWithoutItsBaseCreatesAndLinksTheBaseEntry) {
    qotest::TableFiles skin;
    skin.cfg = qotest::tableCfg(9, "skin").set("skinOfTable", "5").text();
    skin.baseCfg = qotest::tableCfg(5, "base").set("baseTable", "1").text();
    install("Skin.qop", skin);
    // This skin names the same base but brings no description of it. It is linked to the entry
    // that Skin.qop made possible.
    install("Other.qop", qotest::tableCfg(11).set("skinOfTable", "5"));
    start();
    auto base = entry(5);
    ASSERT_FALSE(base.isNull());
    EXPECT_TRUE(base->IsBaseTable());
    ASSERT_EQ(base->skins.count, 2);
    // The link is a plain pointer to the very entry the holder gives out for table 5, not to a
    // copy.
    EXPECT_EQ(entry(9)->baseEntry, base.get());
    EXPECT_EQ(userProfile.tableNodeAlt(9)->baseNode, 5) << "the skin shares the base's scores";
    EXPECT_EQ(userProfile.tableNodeAlt(5)->installedSkins, 2);
    EXPECT_EQ(base->activeSkin, 9) << "the first skin until one is chosen";

    // The record to start: the active skin's.
    ASSERT_NE(base->GetTableInfo(6), nullptr);
    // Asking the base for its installed record gives that of the active skin, so starting the base
    // starts the skin. Asking for a type the entry does not have gives null, as the check on 7
    // shows.
    EXPECT_EQ(base->GetTableInfo(6)->contextId, 9);
    EXPECT_EQ(entry(9)->GetTableInfo(6)->contextId, 9);
    EXPECT_EQ(entry(9)->GetTableInfo(7), nullptr);

    const bool dirty = userProfile.dirty;
    // Cleared so that the checks can tell which call marks the profile as changed. The old value
    // is put back at the end.
    userProfile.dirty = false;
    // 42 is no skin of this base: the request is ignored, and the profile is not marked for
    // saving.
    base->SetActiveSkin(42);
    EXPECT_EQ(base->activeSkin, 9);
    EXPECT_FALSE(userProfile.dirty);
    base->SetActiveSkin(11);
    EXPECT_EQ(base->activeSkin, 11);
    EXPECT_TRUE(userProfile.tableNodeAlt(11)->flags & sTableNodeBase::kFlagChosenSkin);
    EXPECT_TRUE(userProfile.dirty);
    // Choosing another skin takes the bit from the former one, so the two skins never carry it
    // together.
    base->SetActiveSkin(9);
    EXPECT_FALSE(userProfile.tableNodeAlt(11)->flags & sTableNodeBase::kFlagChosenSkin);
    EXPECT_TRUE(userProfile.tableNodeAlt(9)->flags & sTableNodeBase::kFlagChosenSkin);
    EXPECT_EQ(base->GetActiveSkin()->contextId, 9);
    EXPECT_EQ(base->GetTableInfo(6)->contextId, 9);
    userProfile.dirty = dirty;
}

TEST_F(ListTest, TheChoiceBitOfALoadedProfileSelectsTheSkin) {
    install("Base.qop", qotest::tableCfg(5).set("baseTable", "1"));
    install("S1.qop", qotest::tableCfg(6).set("skinOfTable", "5").set("guiIndex", "1"));
    install("S2.qop", qotest::tableCfg(7).set("skinOfTable", "5").set("guiIndex", "2"));
    // The bit is set before start(), as it would be in a loaded profile. S1 has the lower guiIndex
    // and would be the default, so getting 7 proves that the stored choice wins.
    userProfile.tableNodeAlt(7)->flags |= sTableNodeBase::kFlagChosenSkin;
    start();
    EXPECT_EQ(entry(5)->activeSkin, 7);
    EXPECT_TRUE(entry(5)->skinChosen);
}

TEST_F(ListTest, ContextIdsWithoutAProfileNodeNeverReachOne) {
    install("Base.qop", qotest::tableCfg(5).set("baseTable", "1"));
    install("Far.qop", qotest::tableCfg(300).set("skinOfTable", "5"));
    install("Neg.qop", qotest::tableCfg(6).set("skinOfTable", "-7"));
    // Known values everywhere, so that the loop at the end notices a write to any node, whichever
    // index a bad id might be turned into.
    for (int i = 0; i < userProfile.nTableNodes(); ++i)
        userProfile.tableNodeAlt(i)->baseNode = -1;
    start();
    auto base = entry(5);
    ASSERT_EQ(base->skins.count, 1);
    EXPECT_EQ(base->activeSkin, -1) << "300 fits no skin byte";
    // An explicit choice is refused too, although 300 is a linked skin of this base, because the
    // choice could not be stored.
    base->SetActiveSkin(300);
    EXPECT_EQ(base->activeSkin, -1);
    EXPECT_EQ(base->GetTableInfo(6)->contextId, 300) << "still startable through its base";
    // Even a negative base id gets an entry with its skin linked. It just has no profile node to
    // go with it.
    ASSERT_FALSE(entry(-7).isNull());
    EXPECT_EQ(entry(-7)->skins.count, 1);
    for (int i = 0; i < userProfile.nTableNodes(); ++i) {
        EXPECT_FALSE(userProfile.tableNodeAlt(i)->flags & sTableNodeBase::kFlagChosenSkin) << i;
        EXPECT_EQ(userProfile.tableNodeAlt(i)->baseNode, -1) << i;
    }
}

TEST_F(ListTest, PurchasedFlagIgnoresTable21AndFreeTables) {
    // Table 21 is exempt by its id and table 22 by the FreeTable mark of its catalogue record.
    // Table 23 below has neither, so its installation alone turns the flag on.
    install("T21.qop", qotest::tableCfg(21));
    install("Free.qop", qotest::tableCfg(22));
    preview(22)->FreeTable = true;
    start();
    EXPECT_FALSE(gTableInfoHolder.purchasedTable);
    install("Paid.qop", qotest::tableCfg(23));
    refreshFsTableInfo();
    gTableInfoHolder.Update();
    EXPECT_TRUE(gTableInfoHolder.purchasedTable);
}

TEST_F(ListTest, CatalogueChangesReplaceTheCatalogueDescriptions) {
    preview(3)->ComingSoon = true;
    start();
    EXPECT_EQ(entry(3)->type, 2);
    // The record is edited in place, which the holder does not notice by itself; change() makes it
    // read the record again.
    catalogue.records[0]->ComingSoon = false;
    catalogue.records[0]->offerIDs.add(offer(1, "sku.three"));
    const int counter = gTableInfoHolder.changeCounter;
    catalogue.change();
    // No Update() is needed here: catalogue changes are taken over within the call, unlike scans,
    // which wait for the next frame.
    EXPECT_EQ(entry(3)->type, 3);
    EXPECT_EQ(gTableInfoHolder.changeCounter, counter + 1);
    // With neither a package name nor a file name, just the extension remains.
    EXPECT_EQ(str(entry(3)->GetFileName(true)), ".qop");
    catalogue.records[0]->PackageName = "three";
    // The new name shows without another change(), so the file name is worked out from the record
    // at the time of the call.
    EXPECT_EQ(str(entry(3)->GetFileName(true)), "three.qop");
    catalogue.records[0]->FileName = "file.name.qop";
    // FileName takes precedence over PackageName. Without the extension the name ends at its first
    // dot, so file.name.qop gives file and not file.name.
    EXPECT_EQ(str(entry(3)->GetFileName(false)), "file");
}

TEST_F(ListTest, ALimitedDeviceReleasesAndReloadsIconsInTurn) {
    install("Playing.qop", qotest::tableCfg(1));
    install("Idle.qop", qotest::tableCfg(2));
    // Set before start(), so that the holder is built for a limited device.
    gApplet.limitedDevice = 1;
    start();
    gActiveTableID = 1;
    ASSERT_NE(entry(2)->GetIconTexture(), nullptr);
    const Qo::PureString idleIcon("./Idle.qop|meta/icon.qot");

    // The calls alternate: this one releases the icons of tables not being played, and the next
    // one loads them again.
    gTableInfoHolder.HandleTableIconsForLimitedDevice();
    EXPECT_EQ(entry(2)->GetIconTexture(), nullptr);
    EXPECT_FALSE(published(2)->iconsLoaded);
    EXPECT_NE(entry(1)->GetIconTexture(), nullptr) << "the table being played keeps its icon";
    EXPECT_EQ(Qo::bitmapRepository.findTexture(idleIcon), -1) << "the texture is freed";

    gTableInfoHolder.HandleTableIconsForLimitedDevice();
    EXPECT_NE(entry(2)->GetIconTexture(), nullptr);
    EXPECT_TRUE(published(2)->iconsLoaded);
    EXPECT_GE(Qo::bitmapRepository.findTexture(idleIcon), 0);
}

TEST_F(ListTest, IconsGoOnTheDisplaysContextAndLeaveItOnALimitedDevice) {
    qotest::GlRecorder gl;
    // The recorder and the empty view let the display be initialized without a real window, so
    // uploads and deletions can be counted.
    displayManager.viewMaker = [](Qo::Display& display) -> Qo::GlView* {
        return new qotest::NullView(&display);
    };
    ASSERT_TRUE(displayManager.initialize(64, 64));
    install("Playing.qop", qotest::tableCfg(1));
    install("Idle.qop", qotest::tableCfg(2));
    gApplet.limitedDevice = 1;
    start();
    gActiveTableID = 1;
    Qo::Texture* idle = entry(2)->GetIconTexture();
    ASSERT_NE(idle, nullptr);
    // One context is in use, so a count of 1 means that the icon is uploaded and 0 that it is not.
    EXPECT_EQ(idle->uploadedContextCount, 1u);
    const int deletesBefore = gl.count("glDeleteTextures");

    gTableInfoHolder.HandleTableIconsForLimitedDevice();
    EXPECT_GT(gl.count("glDeleteTextures"), deletesBefore);
    EXPECT_EQ(entry(1)->GetIconTexture()->uploadedContextCount, 1u);
    gTableInfoHolder.HandleTableIconsForLimitedDevice();
    EXPECT_EQ(entry(2)->GetIconTexture()->uploadedContextCount, 1u);

    // A deleted table's icon leaves the context with the scan that no longer finds it; the
    // icons of the tables that stay are kept as they are.
    Qo::Texture* playing = entry(1)->GetIconTexture();
    // Fetched again, because the release and reload above may have put another texture in place of
    // the first.
    idle = entry(2)->GetIconTexture();
    std::filesystem::remove(dir.file("Idle.qop"));
    // Update() is not called before the checks, so it is the scan itself that takes the icon off
    // the context.
    refreshFsTableInfo();
    EXPECT_EQ(idle->uploadedContextCount, 0u);
    EXPECT_EQ(playing->uploadedContextCount, 1u);
    EXPECT_EQ(published(1)->icon.get(), playing);

    // The tables with their textures go first, then the fonts, and the display last, since
    // releasing textures needs its context. The view maker is reset because the display manager is
    // global.
    clearAll();
    Qo::fontManager.release();
    displayManager.destroy();
    displayManager.viewMaker = nullptr;
}

TEST_F(ListTest, AtExitTheIconsLeaveTheDisplayOnceAndBothListsEmpty) {
    qotest::GlRecorder gl;
    displayManager.viewMaker = [](Qo::Display& display) -> Qo::GlView* {
        return new qotest::NullView(&display);
    };
    ASSERT_TRUE(displayManager.initialize(64, 64));
    install("One.qop", qotest::tableCfg(1));
    install("Two.qop", qotest::tableCfg(2));
    // A second scan: the published list and the scan's own hold the same textures.
    refreshFsTableInfo();
    refreshFsTableInfo();
    // These shared pointers keep the textures alive past the release, so that their upload counts
    // can still be read afterwards.
    const Qo::SharedPointer<Qo::Texture> icons[] = {published(1)->icon, published(2)->icon};
    for (const auto& icon : icons)
        ASSERT_EQ(icon->uploadedContextCount, 1u);
    const int deletesBefore = gl.count("glDeleteTextures");

    releaseTableInfo();
    // Two icons held by two lists give two deletions, not four: an icon already taken off the
    // context is not deleted again through the second list.
    EXPECT_EQ(gl.count("glDeleteTextures") - deletesBefore, 2);
    for (const auto& icon : icons)
        EXPECT_EQ(icon->uploadedContextCount, 0u);
    EXPECT_EQ(tableInfo.count, 0);
    EXPECT_EQ(fsTableInfo.count, 0);

    clearAll();
    Qo::fontManager.release();
    displayManager.destroy();
    displayManager.viewMaker = nullptr;
}
