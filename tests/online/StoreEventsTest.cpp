// The store events: their order in the class registry, the purchase events' prices from the
// SKU-info list, ids and table ids, the one end event of a purchase, the trailer and features
// events of the screens, and the records the common listener makes of them.

#include "CommonListenerFixture.h"

#include "App/PlatformUtilities.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "Catalogue/StoreSKUInfoHandler.h"
#include "Events/CommonMetricEventListener.h"
#include "Events/StoreEvents.h"
#include "Events/TelemetrySeams.h"
#include "KEL_GUI/Screens/MenuScreen.h"
#include "PlatformLib/TelemetrySink.h"
#include "Qo/Random.h"
#include "netserver/TelemetryRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace onlinetest {
namespace {

using qotest::TelemetryRecord;
using qotest::TelemetryValue;
using V = TelemetryValue;

// Context id 7 is the table "Comet" with platform id 70; no other table is known.
struct CometTables : cScreenEventTables {
    // For an id other than 7 the outputs stay untouched and the answer is false. That is where the
    // -1 table ids expected below come from, for instance for the active table 3 or the trailer of
    // table 12.
    bool TableByContextID(int contextId, int& uid, Qo::Ucs2& name) override {
        if (contextId != 7)
            return false;
        uid = 70;
        name.set("Comet", 5);
        return true;
    }
};

// Message boxes the trailer shows, and the events around them, in one log.
struct BoxLog : Seams::GuiFrame {
    // Has to be set before the first box, because showMessageBox() uses it without a check; SetUp
    // points it at the fixture's log.
    std::vector<std::string>* log = nullptr;
    void showMessageBox(const Qo::PureString& textKey, const Qo::PureString&) override {
        log->push_back("box " + std::string(textKey.getText(), size_t(textKey.getLength())));
    }
};

class StoreEventsTest : public CommonListener {
protected:
    // Each global is saved before it is replaced, and TearDown puts them back in the reverse
    // order. The SKU list is a singleton too, so it is emptied at both ends: a record such as
    // "sku.new" would otherwise spoil the counts of another test.
    void SetUp() override {
        CommonListener::SetUp();
        SetScreenEventTables(&tables);
        previousActive = gActiveTableID;
        gActiveTableID = 7;
        // The whole set is copied because two of its pointers are swapped. One of them points at a
        // member of this fixture and would dangle after the test if it were not put back.
        previousSeams = Seams::current;
        Seams::current.telemetry = &gameTelemetrySeam();
        boxes.log = &log;
        Seams::current.guiFrame = &boxes;
        cStoreSKUInfoHandler::Get().RemoveAll();
    }
    void TearDown() override {
        cStoreSKUInfoHandler::Get().RemoveAll();
        Seams::current = previousSeams;
        gActiveTableID = previousActive;
        SetScreenEventTables(nullptr);
        CommonListener::TearDown();
    }

    // Registered by address, so TearDown has to withdraw it before the fixture goes.
    CometTables tables;
    int previousActive = -1;
    Seams::All previousSeams;
    BoxLog boxes;
    std::vector<std::string> log;
};

TEST_F(StoreEventsTest, TwelveRecordsRegisterInOrderAndEveryOneIsCreatedByName) {
    cClassRTIRegistry* registry = cClassRTIRegistry::GetInstance();
    // Starting at -1 lets the first class sit at any valid index. After that each index must only
    // be greater than the last, so other classes may stand in between.
    int previous = -1;
    const char* const order[] = {"cVudavivPlayStoreEventsEventBase", "cVudavivViewTableFeaturesEvent",
                                 "cPurchaseIAPStartEvent",           "cIAPPurchaseSuccessEvent",
                                 "cIAPPurchaseFailedEvent",          "cPurchaseIAPCancelEvent",
                                 "cVudavivWatchTrailerEvent",        "cVudavivBuyTableFromStoreEvent",
                                 "cVudavivBuyBundleFromStoreEvent",  "cVudavivRestoreTransactionsEvent",
                                 "cVudavivBuyBoosterEventBase",      "cGetSKUInfoSuccessEvent"};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_STREQ(gStoreEventClassNames[i], order[i]);
    for (const char* name : order) {
        SCOPED_TRACE(name);
        const int index = registry->FindClass(Qo::PureString(name));
        ASSERT_GE(index, 0);
        EXPECT_GT(index, previous);
        previous = index;
        cClassRTIBase* record = registry->GetRecord(index);
        // The test has to give the object back to the same record that created it, or it would
        // stay allocated.
        cObjectPtr object = record->CreateObject();
        ASSERT_NE(object.object, nullptr);
        record->DestroyObject(object);
    }
    // The purchase end events list the start event and then the store base as parents.
    for (tChildRTIClass* end : {static_cast<tChildRTIClass*>(&cIAPPurchaseSuccessEvent::s_ClassRTI),
                                static_cast<tChildRTIClass*>(&cIAPPurchaseFailedEvent::s_ClassRTI),
                                static_cast<tChildRTIClass*>(&cPurchaseIAPCancelEvent::s_ClassRTI)}) {
        ASSERT_EQ(end->m_Parents.count, 2);
        EXPECT_EQ(end->m_Parents[0], &cPurchaseIAPStartEvent::s_ClassRTI);
        EXPECT_EQ(end->m_Parents[1], &cVudavivPlayStoreEventsEventBase::s_ClassRTI);
    }
}

TEST_F(StoreEventsTest, PurchaseEventsCarryTheListPriceOneIdAndTheirTableAndEndOnce) {
    cStoreSKUInfoHandler::Get().UpdateSKUInfo(Qo::PureString("sku.p"), Qo::Ucs2(), 0.99f,
                                              Qo::PureString("USD"), 0.99f, Qo::PureString("USD"));
    // With fixed seeds the id can be foretold. The copy is taken before NewPurchaseID() moves the
    // shared generator on, so one step of the copy, shifted right by 16 and cut to 16 bits, must
    // give the same id.
    Qo::random.z1 = 0x12345678u;
    Qo::random.z2 = 0x9abcdef0u;
    Qo::Random copy = Qo::random;
    const unsigned short id = NewPurchaseID();
    EXPECT_EQ(id, (unsigned short)(copy.step() >> 16));

    struct Case {
        const char* name;
        // Picks the end event in TriggerPurchaseEnd(): 0 gives the success,
        // kPurchaseCancelledError the cancel, and another code such as 7 the failure.
        int error;
        bool table;
        std::vector<std::string> types;
        std::vector<V> end;
    };
    const V sku = V::Text("sku.p"), price = V::Float(0.99f), usd = V::Text("USD");
    // The three end records differ in shape. The cancel carries one price and currency, the other
    // two carry the pair twice; the failure puts its code before the purchase id, and the success
    // has one more value after the table id.
    const std::vector<Case> cases = {
        {"cancel",
         kPurchaseCancelledError,
         true,
         {"PurchaseIAPStart", "PurchaseIAPCancel"},
         {sku, price, usd, V::Int(id), V::Int(70)}},
        {"failed 7",
         7,
         true,
         {"PurchaseIAPStart", "IAPPurchaseFailed"},
         {sku, price, usd, price, usd, V::Int(7), V::Int(id), V::Int(70)}},
        {"success of a bundle",
         0,
         false,
         {"PurchaseIAPStart", "IAPPurchaseSuccess"},
         {sku, price, usd, price, usd, V::Int(id), V::Int(-2), V::Int(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cPurchaseIAPStartEvent start(Qo::String("sku.p"), id, c.table);
        EXPECT_EQ(start.GetPLTID(), c.table ? 70 : -2);
        start.Trigger();
        TriggerPurchaseEnd(Qo::String("sku.p"), id, c.error, c.table);
        const auto records = take();
        // Exactly two records, the start and one end: a second end event for the same purchase
        // would show up here.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].first, c.types[0]);
        // The start record is the same in each case but for the table id: 70 for the selected
        // table 7, -2 when the purchase is not one of a table.
        EXPECT_EQ(records[0].second.values, (std::vector<V>{sku, price, usd, price, usd, V::Int(id),
                                                            V::Int(c.table ? 70 : -2), V::Text("")}));
        EXPECT_EQ(records[1].first, c.types[1]);
        EXPECT_EQ(records[1].second.values, c.end);
    }

    // No table selected: a table purchase names none.
    gActiveTableID = 3;
    EXPECT_EQ(cPurchaseIAPStartEvent(Qo::String("sku.p"), id, true).GetPLTID(), -1);
}

TEST_F(StoreEventsTest, UnpricedSkuGivesZeroAndUnknownAndJoinsTheList) {
    // No Trigger() is needed: building the event looks the SKU up, and that alone leaves a record
    // with flags 0 in the list that SetUp emptied. IsCheckNeeded() then answers true.
    cPurchaseIAPStartEvent start(Qo::String("sku.new"), 5, true);
    EXPECT_EQ(start.m_Price, 0.0f);
    EXPECT_EQ(std::string(start.m_Currency.getText(), size_t(start.m_Currency.getLength())), "UNKNOWN");
    EXPECT_EQ(start.m_SecondPrice, 0.0f);
    EXPECT_EQ(std::string(start.m_SecondCurrency.getText(), size_t(start.m_SecondCurrency.getLength())),
              "UNKNOWN");
    const auto& records = cStoreSKUInfoHandler::Get().GetRecords();
    ASSERT_EQ(records.count, 1);
    EXPECT_TRUE(records[0].sku == Qo::PureString("sku.new"));
    EXPECT_EQ(records[0].flags, 0);
    EXPECT_TRUE(cStoreSKUInfoHandler::Get().IsCheckNeeded());
}

TEST_F(StoreEventsTest, TrailerFeaturesAndBoughtTableReachTheListener) {
    // The selected table has no trailer: its event comes first, then the coming-soon box.
    struct TrailerLog {
        std::vector<std::string>* log;
        void On(cObjectPtr p) {
            log->push_back("trailer " +
                           std::to_string(static_cast<cVudavivWatchTrailerEvent*>(p.object)->m_ContextID));
        }
    } heard{&log};
    PlatformLib::EventHandler<void(cObjectPtr)> trailer;
    trailer.Register(cVudavivWatchTrailerEvent::s_ClassRTI.GetEvent(),
                     Qo::Delegate<void(cObjectPtr)>::create<TrailerLog, &TrailerLog::On>(heard));
    // An id of -1 falls back to the selected table, so the event carries 7.
    watchTrailer(-1);
    EXPECT_EQ(log, (std::vector<std::string>{"trailer 7", "box COMING_SOON_MESSAGE"}));
    // From here on only the common listener is watched. Its records, taken further down, still
    // include the trailer event of the call above.
    trailer.Unregister();

    cMenuScreenServices services;
    services.WatchTrailer();
    services.ShowTableFeatures(7);
    cVudavivBuyTableFromStoreEvent(7).Trigger();
    cVudavivWatchTrailerEvent(12).Trigger();
    const auto records = take();
    // Two trailer records come first, one from watchTrailer(-1) and one from the screen service,
    // both for the selected table. The last one is for context 12, which is unknown and therefore
    // recorded as -1.
    const std::vector<std::pair<std::string, std::vector<V>>> expected = {{"WatchTrailer", {V::Int(70)}},
                                                                          {"WatchTrailer", {V::Int(70)}},
                                                                          {"ViewTableFeatures", {V::Int(70)}},
                                                                          {"BuyTableFromStore", {V::Int(70)}},
                                                                          {"WatchTrailer", {V::Int(-1)}}};
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(records[i].first, expected[i].first) << i;
        EXPECT_EQ(records[i].second.values, expected[i].second) << i;
    }
    // The event captured the selected table's name.
    cVudavivViewTableFeaturesEvent features(7);
    EXPECT_EQ(
        std::string(features.GetTableNameUTF8().getText(), size_t(features.GetTableNameUTF8().getLength())),
        "Comet");
}

} // namespace
} // namespace onlinetest
